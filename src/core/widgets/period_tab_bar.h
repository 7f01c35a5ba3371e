#pragma once

// The period switch of the reports and dashboards: "Today", "Week" and
// "Month" (keys "today", "week", "month") as a segment toggle with a 16 px
// gap below it. A tap emits changed(key); the caller answers with
// setSelected(). What a period means is the caller's.

#include "core/widgets/segment_toggle.h"

class PeriodTabBar : public SegmentToggle
{
    Q_OBJECT
public:
    explicit PeriodTabBar(const QString &selected, QWidget *parent = nullptr);

    static QStringList keys();
};
