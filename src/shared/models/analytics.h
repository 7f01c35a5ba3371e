#pragma once

// The figures a business owner reads, as pure functions over records: what
// the sales of a period brought in, the cost of what was sold net of
// returns, the month's profit and loss, the agent desk's summary, the last
// seven days, the month-end forecast and the best sellers. Nothing is read
// from the store or the network and nothing is rounded here; a period is
// read against the local clock (nowLocal) at the moment of the call.
// What one sale brought in and still owes (receivedAmount, owedAmount) and
// the period filter of sales are in sale_figures.h.

#include "shared/models/pos_transaction.h"
#include "shared/models/sale_figures.h"

#include <QHash>
#include <QList>
#include <QString>

struct Customer;
struct DeviceReturn;
struct ExpenseRecord;
struct IncomeRecord;
struct MenuBatchValue;
struct ProductReturn;

struct PnlSummary
{
    double revenue = 0;
    double costs = 0;
    double netProfit = 0;
};
using MonthSummary = PnlSummary;

struct POSSummary
{
    int count = 0;
    double commission = 0;
    double volume = 0;
    QList<POSTransaction> transfers;
    QList<POSTransaction> cardTransfers;
    QList<POSTransaction> withdrawals;
    QList<POSTransaction> atm;
    QList<POSTransaction> airtime;
    QList<POSTransaction> bills;
};

struct DailyFinance
{
    double sales = 0;
    double grossProfit = 0;
    double posCommission = 0;
    double otherIncome = 0;
    double expenses = 0;
    double net = 0;
};

struct DaySales
{
    QString label; // "Sun" .. "Sat"
    double amount = 0;
};

struct RevenueForecast
{
    double projected = 0;
    int daysElapsed = 0;
    int daysInMonth = 0;
    double dailyAverage = 0;
};

struct TopItem
{
    QString name;
    qint64 qty = 0;
    double revenue = 0;
};

struct TopCustomer
{
    QString name;
    int salesCount = 0;
    double totalSpent = 0;
};

namespace analytics {

// Whether income of this category counts as other income (and so as
// profit). Those that mirror other records (sales, the agent desk's
// commission, debt payments) never do, nor does a refused payment: money
// the customer gets back or keeps as credit.
bool countsAsOtherIncome(const QString &incomeCategory);
// Float moved into the agent desk is no cost: profit figures leave it out.
bool isPosFloat(const QString &expenseCategory);

} // namespace analytics

// The start of "today", "week" (the latest Sunday), "year"; any other key,
// "month" included, gives the 1st of this month. Local midnight.
DateTime periodStart(const QString &period);

// Over the sales that are not voided: quantity x unit cost of every line,
// less the returned cost. May be below 0.
double costOfGoodsSold(const QList<Sale> &sales, double returnedCost);
// The cost reversed by the returns of the period.
double returnedCogs(const QList<DeviceReturn> &deviceReturns, const QList<ProductReturn> &productReturns,
                    const QString &period);

// The cost of restaurant menu batches recognised in the period: the used
// value of batches closed in it, plus for each open batch the part of its
// cost its item's takings since the period start cover (what the takings
// between its opening and the period start covered already is not counted
// again).
double closedBatchCostUsed(const QList<MenuBatchValue> &batches, const QString &period);
double openBatchCostRecovered(const QList<MenuBatchValue> &batches, const QList<Sale> &sales, const QString &period);
double batchCostAdjustment(const QList<MenuBatchValue> &batches, const QList<Sale> &sales, const QString &period);

// This calendar month: revenue is sales (credit included) + the agent
// commission + other income; costs are the cost of goods net of the
// month's returns + the expenses but the agent float.
PnlSummary pnlForPeriod(const QList<Sale> &sales, const QList<IncomeRecord> &income,
                        const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                        const QList<POSTransaction> &posTransactions, const QList<ProductReturn> &productReturns);
// pnlForPeriod with the agent transactions last (none: no commission).
MonthSummary monthSummary(const QList<Sale> &sales, const QList<IncomeRecord> &income,
                          const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                          const QList<ProductReturn> &productReturns,
                          const QList<POSTransaction> &posTxns = {});

// The live (not voided) agent transactions of the period, counted, summed
// and listed by type; an unknown type counts in the sums only.
POSSummary posSummary(const QList<POSTransaction> &transactions, const QString &period);

// pnlForPeriod for any period, split into its parts.
DailyFinance dailyFinance(const QList<Sale> &sales, const QList<POSTransaction> &posTransactions,
                          const QList<ExpenseRecord> &expenses, const QString &period,
                          const QList<DeviceReturn> &deviceReturns, const QList<IncomeRecord> &income,
                          const QList<ProductReturn> &productReturns);

// Money received on each of the last seven days (index 0 six days ago,
// index 6 today) from the sales that are neither voided nor on credit. A
// day runs from its midnight (included) to the next (excluded).
QList<DaySales> last7DaysSales(const QList<Sale> &sales);

// This month's takings (credit sales left out) spread over the days so far
// and projected to the month's end.
RevenueForecast revenueForecast(const QList<Sale> &sales);

// Lines of the live sales grouped by name, highest revenue first, at most n.
QList<TopItem> topItems(const QList<Sale> &sales, int n);
// The same grouping told one sale at a time (a period's sales never held
// together).
class TopItemTally
{
public:
    void add(const Sale &sale);
    QList<TopItem> top(int n) const;

private:
    QList<TopItem> m_groups;
    QHash<QString, qsizetype> m_at;
};
// Live sales with a customer grouped by customer, highest spend first, at
// most 5; named from the customer list, else the sale, else "Customer".
QList<TopCustomer> topCustomers(const QList<Sale> &sales, const QList<Customer> &customers);
