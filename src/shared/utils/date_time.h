#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <functional>
#include <optional>

// A point in time with microsecond precision. QDateTime keeps milliseconds
// only, but times arrive from the service with microseconds and some
// comparisons (commission periods, "changed while in flight") must see them.
//
// The system writes times as local time without a zone, in the form
// 2025-03-05T09:07:00.000 (milliseconds always, three more digits only when
// the microseconds are not zero) and reads any ISO-8601 text: a date alone is
// local midnight, a text with "Z" or an offset is that instant.
class DateTime
{
public:
    DateTime() = default; // not valid

    static DateTime fromUsecsSinceEpoch(qint64 usecs);
    static DateTime fromMSecsSinceEpoch(qint64 msecs) { return fromUsecsSinceEpoch(msecs * 1000); }
    // Local calendar fields; an invalid QDateTime gives an invalid DateTime.
    static DateTime fromQDateTime(const QDateTime &value, int extraMicros = 0);
    static DateTime fromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int msec = 0, int usec = 0);
    static DateTime fromDate(QDate date) { return fromLocal(date.year(), date.month(), date.day()); }

    // Any ISO-8601 date or date-time text; nothing when it cannot be read.
    static std::optional<DateTime> parse(QStringView text);

    bool isValid() const { return m_valid; }
    qint64 toUsecsSinceEpoch() const { return m_usecs; }
    qint64 toMSecsSinceEpoch() const;
    // Local calendar value, millisecond precision.
    QDateTime toLocal() const;
    QDate date() const;
    int microsecond() const; // 0..999, the part below the millisecond

    // 2025-03-05T09:07:00.000 or 2025-03-05T09:07:00.000123
    QString toIso() const;
    // 2025-03-05
    QString toIsoDate() const;

    DateTime addUsecs(qint64 usecs) const { return fromUsecsSinceEpoch(m_usecs + usecs); }
    DateTime addSecs(qint64 secs) const { return addUsecs(secs * 1000000); }
    // Calendar days in local time (keeps the wall-clock time).
    DateTime addDays(int days) const;
    // Local midnight of the same calendar day.
    DateTime startOfDay() const { return fromDate(date()); }

    friend bool operator==(const DateTime &a, const DateTime &b)
    {
        return a.m_valid == b.m_valid && (!a.m_valid || a.m_usecs == b.m_usecs);
    }
    friend std::strong_ordering operator<=>(const DateTime &a, const DateTime &b)
    {
        if (a.m_valid != b.m_valid)
            return a.m_valid <=> b.m_valid;
        return a.m_usecs <=> b.m_usecs;
    }

private:
    qint64 m_usecs = 0;
    bool m_valid = false;
};

// The current local time. Tests fix it with setClockForTesting; nullptr
// goes back to the real clock.
DateTime nowLocal();
void setClockForTesting(std::function<DateTime()> clock);
