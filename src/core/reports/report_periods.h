#pragma once

// The kinds and periods of the period reports, and what every report
// shares: the period test of a record's time, the window the store reads,
// the period text of the page header, the file name and the preview title.
//
//     const ReportChoice choice{ReportType::salesReport, ReportPeriod::month, std::nullopt};
//     reportFilename(choice.type, choice.period, choice.range);   // "Tovra_Sales_Monthly_20250305"
//     periodLabel(choice.period, choice.range);                   // "Month: Mar 2025"

#include "shared/utils/date_time.h"
#include "shared/utils/period_bounds.h"

#include <QDate>
#include <QString>

#include <optional>

enum class ReportType { salesReport, profitLoss, cashFlow, customerReport, stockReport, expenseReport, productionReport,
                        posReport };
enum class ReportPeriod { today, week, month, year, custom };

// A custom range of whole days, both included.
struct ReportRange
{
    QDate start;
    QDate end;
    friend bool operator==(const ReportRange &, const ReportRange &) = default;
};

// "today", "week", "month", "year", "custom".
QString periodName(ReportPeriod period);
// "Daily", "Weekly", "Monthly", "Yearly", "Custom".
QString periodWord(ReportPeriod period);

// Whether a record's time belongs to the period: with a range, from 00:00
// of its first day to the last millisecond of its last day; otherwise the
// named period up to today's end ("custom" without a range holds nothing).
bool periodMatches(const DateTime &time, ReportPeriod period, const std::optional<ReportRange> &range);
// The same test with its bounds worked out once, for many records.
PeriodBounds reportBounds(ReportPeriod period, const std::optional<ReportRange> &range);

// The times the store reads for the period, both included; every record
// that periodMatches accepts lies inside. Empty (from after to) for
// "custom" without a range.
struct ReportWindow
{
    DateTime from;
    DateTime to;
};
ReportWindow reportWindow(ReportPeriod period, const std::optional<ReportRange> &range);

// The period text of a report's header ("Month: Mar 2025", "Week of 2 Mar
// 2025 — 5 Mar 2025", "1 Mar 2025 — 7 Mar 2025").
QString periodLabel(ReportPeriod period, const std::optional<ReportRange> &range);

// Whether the report has a form with a section per location.
bool hasCascadedForm(ReportType type);
// Whether the report is made for one location when one is chosen.
bool takesLocation(ReportType type);

// "Tovra_", the report's stem and the date part (today, or the range's
// first and last day), without extension: "Tovra_PL_Statement_20250301-20250331".
QString reportFilename(ReportType type, ReportPeriod period, const std::optional<ReportRange> &range);
// The title the preview shows.
QString reportPreviewTitle(ReportType type, ReportPeriod period, const std::optional<ReportRange> &range,
                           bool cascaded);
