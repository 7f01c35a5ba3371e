/*
 * Holds the report choices and derives from them what the screen shows and what a report is made
 * with. Choices are stored as picked and mostly left alone when another one changes. The query
 * methods filter them instead, so a range, location or tick that does not apply now is ignored and
 * comes back when it applies again. checkReady is to be called before a report is made, as it
 * refuses a custom period that lacks its range.
 */
#include "features/reports/reports_rules.h"

#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

QList<ReportCard> reportCards(const QStringList &modules)
{
    QList<ReportCard> cards = {
        {ReportType::salesReport, QStringLiteral("📊"), QStringLiteral("Sales Report"),
         QStringLiteral("All transactions for the period with summary,\ntop items, and staff breakdown."),
         QStringLiteral("salesReportCard")},
        {ReportType::profitLoss, QStringLiteral("📈"), QStringLiteral("Profit & Loss"),
         QStringLiteral("Revenue vs COGS vs Operating Expenses.\nGross and Net Profit with margin %."),
         QStringLiteral("profitLossCard")},
        {ReportType::cashFlow, QStringLiteral("💰"), QStringLiteral("Cash Flow"),
         QStringLiteral("Cash actually received vs cash paid out.\nSimplified operating cash flow statement."),
         QStringLiteral("cashFlowCard")},
        {ReportType::customerReport, QStringLiteral("👥"), QStringLiteral("Customer / Debt Report"),
         QStringLiteral("Who owes what, aging breakdown, and every\npayment received from customers in the period."),
         QStringLiteral("customerReportCard")},
        {ReportType::stockReport, QStringLiteral("📦"), QStringLiteral("Stock / Inventory List"),
         QStringLiteral("Current stock list with quantities, cost &\nselling price, and total stock value."),
         QStringLiteral("stockReportCard")},
        {ReportType::expenseReport, QStringLiteral("🧾"), QStringLiteral("Expenses Report"),
         QStringLiteral("Every expense logged in the period, broken\ndown by category, plus the full ledger."),
         QStringLiteral("expenseReportCard")},
    };
    // Optional cards go after the six fixed ones, so those keep their places: with only "pos"
    // enabled the list has seven cards and the POS one is last.
    if (modules.contains(QStringLiteral("production")))
        cards.append({ReportType::productionReport, QStringLiteral("⚙️"), QStringLiteral("Production Report"),
                      QStringLiteral("Every batch's materials cost, plus production\ncost vs sales revenue by product."),
                      QStringLiteral("productionReportCard")});
    if (modules.contains(QStringLiteral("pos")))
        cards.append({ReportType::posReport, QStringLiteral("💳"), QStringLiteral("POS Transaction Report"),
                      QStringLiteral("Commission and volume by transaction type\nand by staff, plus the full ledger."),
                      QStringLiteral("posReportCard")});
    return cards;
}

QList<ReportPeriod> reportPeriods()
{
    return {ReportPeriod::today, ReportPeriod::week, ReportPeriod::month, ReportPeriod::year, ReportPeriod::custom};
}

void ReportChoices::choosePeriod(ReportPeriod period)
{
    m_period = period;
}

void ReportChoices::chooseRange(const ReportRange &range)
{
    // Period and range are set together, so choosing a range cannot leave a custom period without
    // one.
    m_period = ReportPeriod::custom;
    m_range = range;
}

void ReportChoices::chooseLocation(const std::optional<QString> &locationId)
{
    m_locationId = locationId;
    // Picking one location and then all locations again therefore leaves the tick off.
    if (locationId)
        m_cascade = false;
}

bool ReportChoices::showsLocations(int activeLocations) const
{
    return takesLocation(m_type) && activeLocations >= 2;
}

bool ReportChoices::showsCascadeRow() const
{
    return !m_locationId && hasCascadedForm(m_type);
}

QString ReportChoices::periodCaption(ReportPeriod period) const
{
    switch (period) {
    case ReportPeriod::today:
        return QStringLiteral("Today");
    case ReportPeriod::week:
        return QStringLiteral("This Week");
    case ReportPeriod::month:
        return QStringLiteral("This Month");
    case ReportPeriod::year:
        return QStringLiteral("This Year");
    case ReportPeriod::custom:
        // The custom period leaves the switch because its caption depends on the stored range.
        break;
    }
    // Both conditions matter: after a range is picked and then "This Week" chosen, the range is
    // still stored but the chip reads "Custom Range" again.
    if (m_period == ReportPeriod::custom && m_range)
        return formatDate(DateTime::fromDate(m_range->start)) + QStringLiteral(" — ")
               + formatDate(DateTime::fromDate(m_range->end));
    return QStringLiteral("Custom Range");
}

std::optional<ReportRange> ReportChoices::rangeInUse() const
{
    // Hides a stored range while another period is chosen, so a weekly report is not given old
    // custom dates.
    return m_period == ReportPeriod::custom ? m_range : std::nullopt;
}

bool ReportChoices::cascaded() const
{
    // The tick alone is not enough, since it survives a change of report type. It counts only
    // while no location is chosen and the type has a cascaded form.
    return m_cascade && !m_locationId && hasCascadedForm(m_type);
}

std::optional<QString> ReportChoices::reportLocationId() const
{
    // The chosen location is kept, so switching to a type that takes none and back restores the
    // limit.
    return takesLocation(m_type) ? m_locationId : std::nullopt;
}

void ReportChoices::checkReady() const
{
    if (m_type != ReportType::stockReport && m_period == ReportPeriod::custom && !m_range)
        throw AppError(QStringLiteral("Pick a start and end date first"));
}

QDate earliestReportDay(QDate today)
{
    // On 15 June 2024 this gives 1 January 2019: five whole calendar years before the current one.
    return QDate(today.year() - 5, 1, 1);
}
