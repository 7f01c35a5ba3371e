/*
 * Builds a SegmentToggle from three fixed key and label pairs, shown in that order. keys() lists
 * the same keys separately, so a period added or renamed must change in both places.
 */
#include "core/widgets/period_tab_bar.h"

#include "core/theme/theme.h"

PeriodTabBar::PeriodTabBar(const QString &selected, QWidget *parent)
    : SegmentToggle({{QStringLiteral("today"), QStringLiteral("Today")},
                     {QStringLiteral("week"), QStringLiteral("Week")},
                     {QStringLiteral("month"), QStringLiteral("Month")}},
                    selected, theme::periodAnimMs, theme::periodGapBelow, parent)
{
    setObjectName(QStringLiteral("periodTabBar"));
}

QStringList PeriodTabBar::keys()
{
    return {QStringLiteral("today"), QStringLiteral("week"), QStringLiteral("month")};
}
