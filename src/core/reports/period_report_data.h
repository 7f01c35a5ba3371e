#pragma once

// The figures of each period report, gathered from the store for a period
// and a location (or the whole business) on the interface thread, as plain
// values that the documents lay out on a worker. Each gather reads only the
// records of its period (never the whole history) and fails with the
// store's error.
//
//     ReportRequest request{business, ReportPeriod::month};
//     request.locationId = shopId;
//     const SalesReportData data = gatherSalesReport(store, request);

#include "core/reports/pdf_layout.h"
#include "core/reports/report_periods.h"
#include "shared/models/analytics.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/models/sale.h"

#include <QList>
#include <QString>

#include <optional>

class AppDatabase;

struct ReportRequest
{
    Business business;
    ReportPeriod period = ReportPeriod::month;
    // The custom range; only used while the period is custom.
    std::optional<ReportRange> range;
    // The location the report is limited to (none: the whole business).
    std::optional<QString> locationId;
    // That location's record when it is still in the list (its name,
    // address and phone for the header).
    std::optional<Location> location;
    // The signed-in user is the owner: staff sections are shown.
    bool owner = false;
    // The sheet the report is laid out on (the preview's A4/Letter and
    // Portrait/Landscape).
    pdf::PageShape page;

    std::optional<ReportRange> rangeInUse() const
    {
        return period == ReportPeriod::custom ? range : std::nullopt;
    }
};

// What every report's page header shows.
struct ReportHeader
{
    QString title;
    QString periodText;
    QString businessName;
    std::optional<QString> businessAddress;
    // The owner's phone, when the owner's account is stored here.
    std::optional<QString> phone;
    std::optional<QString> locationName;
    std::optional<QString> locationAddress;
    std::optional<QString> locationPhone;
    pdf::PageShape page;
};

// An amount under a label: a category's sum, a line of a statement.
struct ReportAmount
{
    QString label;
    double amount = 0;
    friend bool operator==(const ReportAmount &, const ReportAmount &) = default;
};

// --- sales report ---

struct ReportSaleLine
{
    DateTime time;
    QString ref;
    QString itemsText; // "Rice ×2, Oil ×1…"
    double total = 0;
    QString paymentType;
    QList<SalePayment> payments;
    // The other sale that holds one of its phones (sold on two computers
    // out of reach of the service), until one of them is voided.
    std::optional<QString> doubledWith;
};

struct ReportStaffStat
{
    QString staff;
    int transactions = 0;
    double amount = 0; // revenue received, or commission earned
};

struct SalesReportData
{
    ReportHeader header;
    bool owner = false;
    double cashTotal = 0;
    double creditTotal = 0;
    double totalRevenue = 0;
    int salesCount = 0;
    std::optional<double> agentCommission; // only when above 0
    std::optional<int> agentTransactions;  // only when not 0
    QList<ReportStaffStat> staff;          // owner only, highest revenue first
    QList<TopItem> topItems;               // at most 10
    QList<ReportSaleLine> ledger;          // newest first
    int doubledSales = 0;                  // ledger lines marked doubledWith
};
SalesReportData gatherSalesReport(AppDatabase &store, const ReportRequest &request);

// --- profit and loss ---

struct ProfitLossData
{
    ReportHeader header;
    double salesRevenue = 0;
    double costOfGoods = 0; // net of the period's returns; may be below 0
    double otherIncome = 0;
    double agentCommission = 0;
    QList<ReportAmount> expensesByCategory; // in order of first appearance, newest expense first

    double totalRevenue() const { return salesRevenue + agentCommission + otherIncome; }
    double grossProfit() const { return totalRevenue() - costOfGoods; }
    double operatingExpenses() const;
    double netProfit() const { return grossProfit() - operatingExpenses(); }
    double grossMargin() const { return totalRevenue() > 0 ? grossProfit() / totalRevenue() * 100 : 0; }
    double netMargin() const { return totalRevenue() > 0 ? netProfit() / totalRevenue() * 100 : 0; }
};
ProfitLossData gatherProfitLoss(AppDatabase &store, const ReportRequest &request);

// --- cash flow ---

struct CashFlowData
{
    ReportHeader header;
    double cashSales = 0;
    double creditPayments = 0;
    double agentCommission = 0;
    double otherIncome = 0;
    QList<ReportAmount> expensesByCategory;

    double totalIn() const { return cashSales + creditPayments + agentCommission + otherIncome; }
    double totalOut() const;
    double net() const { return totalIn() - totalOut(); }
};
CashFlowData gatherCashFlow(AppDatabase &store, const ReportRequest &request);

// --- stock ---

struct ReportStockLine
{
    QString name;
    QString category;
    int qty = 0;
    QString unit;
    double costPrice = 0;
    double sellingPrice = 0;
};

struct StockReportData
{
    ReportHeader header;
    QList<ReportStockLine> lines; // by name, capitals first
    QList<ReportStockLine> low;
    QList<ReportStockLine> out;

    qint64 totalUnits() const;
    double valueAtCost() const;
    double valueAtSelling() const;
};
// With a location: plain items count their batches there, serialized items
// their units in stock there.
StockReportData gatherStockReport(AppDatabase &store, const ReportRequest &request);

// --- cascaded forms: a section per location and a grand total ---

struct ReportFigure
{
    QString label;
    double value = 0;
    bool money = true; // else a count
    friend bool operator==(const ReportFigure &, const ReportFigure &) = default;
};

struct ReportSection
{
    QString name;
    std::optional<QString> subLine;
    QList<ReportFigure> figures;

    // The figure of that label, or nothing.
    std::optional<double> figure(const QString &label) const;
};

struct CascadedReportData
{
    ReportHeader header;
    QList<ReportSection> sections;
    QList<ReportFigure> grandTotal;

    std::optional<double> grand(const QString &label) const;
};

// The name of the section of records that belong to no branch (none, a
// warehouse, a closed location).
QString noBranchSectionName();

// Sales, profit and loss and cash flow take a section per active branch,
// plus one for what belongs to no branch when the period has any, so the
// grand total is the whole business's. Stock takes every active location.
CascadedReportData gatherCascadedSales(AppDatabase &store, const ReportRequest &request);
CascadedReportData gatherCascadedProfitLoss(AppDatabase &store, const ReportRequest &request);
CascadedReportData gatherCascadedCashFlow(AppDatabase &store, const ReportRequest &request);
CascadedReportData gatherCascadedStock(AppDatabase &store, const ReportRequest &request);

// --- customer debt ---

struct ReportDebtorLine
{
    QString name;
    std::optional<QString> phone;
    double owed = 0;
    qint64 days = 0;
    QString status; // "Critical", "Warning" or "Fresh"
};

struct ReportCustomerPaymentLine
{
    DateTime time;
    QString customerName;
    double amount = 0;
    QString mode;
};

struct ReportBucket
{
    QString label;
    int customers = 0;
    double amount = 0;
};

struct CustomerReportData
{
    ReportHeader header;
    QList<ReportDebtorLine> debtors;            // oldest debt first
    QList<ReportBucket> buckets;                // fresh, warning, critical
    QList<ReportCustomerPaymentLine> payments;  // of the period, newest first
    double totalOutstanding = 0;
    double paymentsReceived = 0;
};
CustomerReportData gatherCustomerReport(AppDatabase &store, const ReportRequest &request);

// --- expenses ---

struct ReportExpenseLine
{
    DateTime date;
    QString description;
    QString category;
    double amount = 0;
};

struct ExpenseReportData
{
    ReportHeader header;
    QList<ReportExpenseLine> lines;  // newest date first
    QList<ReportAmount> categories;  // largest first
    double total = 0;
};
ExpenseReportData gatherExpenseReport(AppDatabase &store, const ReportRequest &request);

// --- production ---

struct ReportProductionRunLine
{
    QString batchNo;
    DateTime date;
    QString itemName;
    std::optional<int> qtyProduced; // none while awaiting output
    double materialsCost = 0;
    double otherCost = 0;
    QString status; // "Voided", "Awaiting Output" or "Completed"

    double costPerUnit() const;
};

struct ReportProductCostLine
{
    QString name;
    qint64 unitsProduced = 0;
    double productionCost = 0;
    qint64 unitsSold = 0;
    double revenue = 0;
    double costOfGoods = 0;

    double marginPercent() const { return revenue > 0 ? (revenue - costOfGoods) / revenue * 100 : 0; }
};

struct ProductionReportData
{
    ReportHeader header;
    QList<ReportProductionRunLine> runs;       // newest first, voided and awaiting included
    QList<ReportProductCostLine> products;     // largest revenue first
    qint64 unitsProduced = 0;
    double materials = 0;
    double other = 0;

    double productionCost() const { return materials + other; }
    double totalRevenue() const;
    double grossProfit() const;
};
ProductionReportData gatherProductionReport(AppDatabase &store, const ReportRequest &request);

// --- agent transactions ---

struct ReportPosLine
{
    DateTime time;
    QString typeLabel;
    std::optional<QString> detail;
    double amount = 0;
    double commission = 0;
};

struct ReportPosTypeStat
{
    QString label;
    int count = 0;
    double volume = 0;
    double commission = 0;
};

struct PosReportData
{
    ReportHeader header;
    bool owner = false;
    QList<ReportPosLine> lines;         // newest first
    QList<ReportPosTypeStat> types;     // largest commission first
    QList<ReportStaffStat> staff;       // owner only, largest commission first
    double volume = 0;
    double commission = 0;
};
PosReportData gatherPosReport(AppDatabase &store, const ReportRequest &request);
