/*
 * Turns a report's type, its period and an optional range of days into the times to read, the test
 * of a record's time, and the texts for header, file name and preview title. A given range takes
 * precedence over the named period wherever times are worked out; the period then only supplies a
 * word for names and titles. Without a range the functions read the local clock at each call, so
 * results move on at midnight. reportWindow and reportBounds work out their limits separately and
 * must be changed together. Nothing is kept between calls.
 */
#include "core/reports/report_periods.h"

#include "shared/utils/helpers.h"

namespace {

// Year first and zero-padded, so names with the same stem sort by date: 5 March 2025 gives
// "20250305".
QString dateTag(QDate date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// Brings its own leading space and is empty without a range, so a title can append it
// unconditionally.
QString rangeText(const std::optional<ReportRange> &range)
{
    if (!range)
        return {};
    return QStringLiteral(" (") + formatDate(DateTime::fromDate(range->start)) + QStringLiteral(" — ")
           + formatDate(DateTime::fromDate(range->end)) + QStringLiteral(")");
}

// Weeks begin on Sunday. Qt numbers Monday 1 to Sunday 7, and the remainder turns Sunday into 0:
// Wednesday 5 March 2025 is day 3, so it goes back three days to 2 March, while a Sunday stays
// where it is.
QDate weekStart(QDate today)
{
    return today.addDays(-(today.dayOfWeek() % 7));
}

} // namespace

// reportBounds hands this text to PeriodBounds to select the period, so the spelling matters
// beyond display.
QString periodName(ReportPeriod period)
{
    switch (period) {
    case ReportPeriod::today:
        return QStringLiteral("today");
    case ReportPeriod::week:
        return QStringLiteral("week");
    case ReportPeriod::month:
        return QStringLiteral("month");
    case ReportPeriod::year:
        return QStringLiteral("year");
    case ReportPeriod::custom:
        break;
    }
    return QStringLiteral("custom");
}

QString periodWord(ReportPeriod period)
{
    switch (period) {
    case ReportPeriod::today:
        return QStringLiteral("Daily");
    case ReportPeriod::week:
        return QStringLiteral("Weekly");
    case ReportPeriod::month:
        return QStringLiteral("Monthly");
    case ReportPeriod::year:
        return QStringLiteral("Yearly");
    case ReportPeriod::custom:
        break;
    }
    return QStringLiteral("Custom");
}

ReportWindow reportWindow(ReportPeriod period, const std::optional<ReportRange> &range)
{
    // The end is the midnight after the last day less one microsecond, which keeps the whole last
    // day inside a window that includes both ends.
    if (range)
        return {DateTime::fromDate(range->start), DateTime::fromDate(range->end.addDays(1)).addUsecs(-1)};
    // The clock is read once, so start and end come from the same day even if midnight passes
    // meanwhile.
    const QDate today = nowLocal().date();
    const DateTime end = DateTime::fromDate(today.addDays(1)).addUsecs(-1);
    switch (period) {
    case ReportPeriod::today:
        return {DateTime::fromDate(today), end};
    case ReportPeriod::week:
        return {DateTime::fromDate(weekStart(today)), end};
    case ReportPeriod::month:
        return {DateTime::fromDate(QDate(today.year(), today.month(), 1)), end};
    case ReportPeriod::year:
        return {DateTime::fromDate(QDate(today.year(), 1, 1)), end};
    case ReportPeriod::custom:
        break;
    }
    // The day's end comes first and its midnight second, so no time can lie between them.
    return {end, DateTime::fromDate(today)};
}

PeriodBounds reportBounds(ReportPeriod period, const std::optional<ReportRange> &range)
{
    if (!range)
        return PeriodBounds(periodName(period));
    // From the first day's midnight up to the midnight after the last day
    // (the window's end, its last microsecond, is the same instant).
    return PeriodBounds(DateTime::fromDate(range->start), DateTime::fromDate(range->end.addDays(1)));
}

bool periodMatches(const DateTime &time, ReportPeriod period, const std::optional<ReportRange> &range)
{
    return reportBounds(period, range).holds(time);
}

QString periodLabel(ReportPeriod period, const std::optional<ReportRange> &range)
{
    if (range)
        return formatDate(DateTime::fromDate(range->start)) + QStringLiteral(" — ")
               + formatDate(DateTime::fromDate(range->end));
    const DateTime now = nowLocal();
    const QDate today = now.date();
    switch (period) {
    case ReportPeriod::today:
        return QStringLiteral("Date: ") + formatDate(now);
    case ReportPeriod::week:
        return QStringLiteral("Week of ") + formatDate(DateTime::fromDate(weekStart(today))) + QStringLiteral(" — ")
               + formatDate(now);
    case ReportPeriod::month:
        // Drops everything up to the first space: "5 Mar 2025" becomes "Mar 2025". This relies on
        // formatDate putting the day first.
        return QStringLiteral("Month: ") + formatDate(now).section(QLatin1Char(' '), 1);
    case ReportPeriod::year:
        return QStringLiteral("Year: ") + QString::number(today.year());
    case ReportPeriod::custom:
        break;
    }
    return QStringLiteral("Custom Range");
}

// The same four types carry the "(Cascaded)" mark in reportPreviewTitle; keep the two in step.
bool hasCascadedForm(ReportType type)
{
    return type == ReportType::salesReport || type == ReportType::stockReport || type == ReportType::profitLoss
           || type == ReportType::cashFlow;
}

// Lists the exceptions, so a newly added type takes a location unless it is named here.
bool takesLocation(ReportType type)
{
    return type != ReportType::customerReport && type != ReportType::productionReport
           && type != ReportType::posReport;
}

QString reportFilename(ReportType type, ReportPeriod period, const std::optional<ReportRange> &range)
{
    // Only the sales, expense and POS stems use this word.
    const QString word = periodWord(period);
    QString stem;
    switch (type) {
    case ReportType::salesReport:
        stem = QStringLiteral("Sales_") + word;
        break;
    case ReportType::profitLoss:
        stem = QStringLiteral("PL_Statement");
        break;
    case ReportType::cashFlow:
        stem = QStringLiteral("Cash_Flow");
        break;
    case ReportType::customerReport:
        stem = QStringLiteral("Customer_Debt_Report");
        break;
    case ReportType::stockReport:
        stem = QStringLiteral("Stock_Inventory_List");
        break;
    case ReportType::expenseReport:
        stem = QStringLiteral("Expenses_") + word;
        break;
    case ReportType::productionReport:
        stem = QStringLiteral("Production_Report");
        break;
    case ReportType::posReport:
        stem = QStringLiteral("POS_Transactions_") + word;
        break;
    }
    // A range gives both days, even when they are equal: "20250301-20250301".
    const QString date = range ? dateTag(range->start) + QLatin1Char('-') + dateTag(range->end)
                               : dateTag(nowLocal().date());
    return QStringLiteral("Tovra_") + stem + QLatin1Char('_') + date;
}

QString reportPreviewTitle(ReportType type, ReportPeriod period, const std::optional<ReportRange> &range,
                           bool cascaded)
{
    const QString word = periodWord(period);
    const QString mark = cascaded ? QStringLiteral(" (Cascaded)") : QString();
    const QString dash = QStringLiteral(" — ");
    // The stock list's title leaves out both period and range.
    const QString ranged = rangeText(range);
    switch (type) {
    case ReportType::salesReport:
        return word + QStringLiteral(" Sales Report") + mark + ranged;
    case ReportType::profitLoss:
        return QStringLiteral("Profit & Loss") + mark + dash + word + ranged;
    case ReportType::cashFlow:
        return QStringLiteral("Cash Flow") + mark + dash + word + ranged;
    case ReportType::customerReport:
        return QStringLiteral("Customer / Debt Report — ") + word + ranged;
    case ReportType::stockReport:
        return QStringLiteral("Stock / Inventory List") + mark;
    case ReportType::expenseReport:
        return QStringLiteral("Expenses Report — ") + word + ranged;
    case ReportType::productionReport:
        return QStringLiteral("Production Report — ") + word + ranged;
    case ReportType::posReport:
        return QStringLiteral("POS Transaction Report — ") + word + ranged;
    }
    return {};
}
