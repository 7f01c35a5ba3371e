#pragma once

#include "shared/utils/date_time.h"

#include <QString>

// The period test of isInPeriod (shared/utils/helpers.h) with the period's
// bounds worked out once (local midnights take the time-zone rules each
// time), for testing many records:
//
//     const PeriodBounds month(QStringLiteral("month"));
//     for (const Sale &sale : sales)
//         if (month.holds(sale.createdAt)) ...
//
// Made from the period's name as of nowLocal(); another name holds nothing.
class PeriodBounds
{
public:
    explicit PeriodBounds(const QString &period);
    PeriodBounds(const DateTime &from, const DateTime &until) : m_from(from), m_until(until) {}
    // From `from` up to (not including) `until`.
    bool holds(const DateTime &value) const { return value >= m_from && value < m_until; }
    const DateTime &from() const { return m_from; }
    const DateTime &until() const { return m_until; }

private:
    DateTime m_from;
    DateTime m_until;
};
