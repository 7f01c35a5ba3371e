/*
 * Turns lists of sales, returns, income, expenses, agent transactions and menu batches into
 * totals; apart from the groups of a TopItemTally, nothing is kept between calls. Small helpers
 * filter by period and category and add up. costOfGoodsSold takes the result of returnedCogs, and
 * pnlForPeriod and dailyFinance both build on these helpers, so a change to one moves both
 * figures. Voided sales and transactions are skipped function by function, but saleTotals adds
 * whatever it is given.
 */
#include "shared/models/analytics.h"

#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/server_records.h"
#include "shared/utils/helpers.h"
#include "shared/utils/period_bounds.h"

#include <QHash>

#include <algorithm>

namespace analytics {

// Works by exclusion: a category that is not one of these four counts as other income. A new
// category that mirrors another record must be added here, or otherIncomeOf counts the same money
// a second time.
bool countsAsOtherIncome(const QString &incomeCategory)
{
    return incomeCategory != IncomeRecord::categorySales && incomeCategory != IncomeRecord::categoryPosCommission
           && incomeCategory != IncomeRecord::categoryCreditReceived
           && incomeCategory != IncomeRecord::categoryRefusedPayment;
}

bool isPosFloat(const QString &expenseCategory)
{
    return expenseCategory == ExpenseRecord::categoryPosFloat;
}

} // namespace analytics

namespace {

double otherIncomeOf(const QList<IncomeRecord> &income, const QString &period)
{
    double sum = 0;
    const PeriodBounds in(period);
    for (const IncomeRecord &record : income) {
        if (in.holds(record.date) && analytics::countsAsOtherIncome(record.category))
            sum += record.amount;
    }
    return sum;
}

double costlyExpensesOf(const QList<ExpenseRecord> &expenses, const QString &period)
{
    double sum = 0;
    const PeriodBounds in(period);
    for (const ExpenseRecord &record : expenses) {
        if (in.holds(record.date) && !analytics::isPosFloat(record.category))
            sum += record.amount;
    }
    return sum;
}

// Does not look at voided, so the caller has to pass a filtered list; pnlForPeriod and
// dailyFinance pass what salesForPeriod returns.
double saleTotals(const QList<Sale> &sales)
{
    double sum = 0;
    for (const Sale &sale : sales)
        sum += sale.total;
    return sum;
}

} // namespace

DateTime periodStart(const QString &period)
{
    const QDate today = nowLocal().date();
    if (period == u"today")
        return DateTime::fromDate(today);
    // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 is the days since Sunday: 3 on a
    // Wednesday, 0 on a Sunday, which keeps today.
    if (period == u"week")
        return DateTime::fromDate(today.addDays(-(today.dayOfWeek() % 7)));
    if (period == u"year")
        return DateTime::fromDate(QDate(today.year(), 1, 1));
    return DateTime::fromDate(QDate(today.year(), today.month(), 1));
}

double costOfGoodsSold(const QList<Sale> &sales, double returnedCost)
{
    double cost = 0;
    for (const Sale &sale : sales) {
        if (sale.voided)
            continue;
        for (const SaleItem &line : sale.items)
            cost += double(line.qty) * line.costPrice;
    }
    // Returns are picked by their own date, so one made now for an older sale lowers this period's
    // cost: 40 sold and 100 returned gives -60.
    return cost - returnedCost;
}

double returnedCogs(const QList<DeviceReturn> &deviceReturns, const QList<ProductReturn> &productReturns,
                    const QString &period)
{
    double sum = 0;
    const PeriodBounds in(period);
    for (const DeviceReturn &r : deviceReturns) {
        if (in.holds(r.createdAt))
            sum += r.costReversed;
    }
    for (const ProductReturn &r : productReturns) {
        if (in.holds(r.createdAt))
            sum += r.costReversed;
    }
    return sum;
}

double closedBatchCostUsed(const QList<MenuBatchValue> &batches, const QString &period)
{
    double sum = 0;
    const PeriodBounds in(period);
    for (const MenuBatchValue &batch : batches) {
        // A closed batch without a closing time is left out. One without valueLeft counts as used
        // up: a cost of 100 with 30 left adds 70, with none recorded 100.
        if (batch.status == MenuBatchValue::statusClosed && batch.closedAt && in.holds(*batch.closedAt))
            sum += batch.totalCost - batch.valueLeft.value_or(0);
    }
    return sum;
}

// Splits the live takings of each open batch's item at the period start. Takings between the
// opening and the start pay off the cost first, and only the rest can be recovered in the period:
// with a cost of 100, 70 taken before and 50 since, 30 is still uncovered, so 30 is added, not 50.
double openBatchCostRecovered(const QList<MenuBatchValue> &batches, const QList<Sale> &sales, const QString &period)
{
    const DateTime start = periodStart(period);
    double sum = 0;
    for (const MenuBatchValue &batch : batches) {
        if (batch.status != MenuBatchValue::statusOpen)
            continue;
        double before = 0;
        double since = 0;
        for (const Sale &sale : sales) {
            if (sale.voided)
                continue;
            const bool afterStart = sale.createdAt >= start;
            const bool beforeWindow = !afterStart && sale.createdAt >= batch.openedAt;
            if (!afterStart && !beforeWindow)
                continue;
            for (const SaleItem &line : sale.items) {
                if (line.id != batch.itemId)
                    continue;
                (afterStart ? since : before) += line.total;
            }
        }
        // std::clamp is undefined when its low bound exceeds its high one, so the high bound is
        // kept at 0 or more for a negative cost. Earlier takings of 120 on a cost of 100 leave 0,
        // not -20.
        const double remaining = std::clamp(batch.totalCost - before, 0.0, std::max(batch.totalCost, 0.0));
        sum += std::min(since, remaining);
    }
    return sum;
}

// A batch has one status, so it adds to one of the two parts at most. pnlForPeriod and
// dailyFinance do not include this sum.
double batchCostAdjustment(const QList<MenuBatchValue> &batches, const QList<Sale> &sales, const QString &period)
{
    return closedBatchCostUsed(batches, period) + openBatchCostRecovered(batches, sales, period);
}

// Uses the same parts as dailyFinance, so on the same records netProfit equals that function's net
// for "month", floating-point rounding aside.
PnlSummary pnlForPeriod(const QList<Sale> &sales, const QList<IncomeRecord> &income,
                        const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                        const QList<POSTransaction> &posTransactions, const QList<ProductReturn> &productReturns)
{
    const QString month = QStringLiteral("month");
    const QList<Sale> monthSales = salesForPeriod(sales, month);
    const double revenue = saleTotals(monthSales) + posSummary(posTransactions, month).commission
                           + otherIncomeOf(income, month);
    const double costs = costOfGoodsSold(monthSales, returnedCogs(deviceReturns, productReturns, month))
                         + costlyExpensesOf(expenses, month);
    return {revenue, costs, revenue - costs};
}

MonthSummary monthSummary(const QList<Sale> &sales, const QList<IncomeRecord> &income,
                          const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                          const QList<ProductReturn> &productReturns, const QList<POSTransaction> &posTxns)
{
    return pnlForPeriod(sales, income, expenses, deviceReturns, posTxns, productReturns);
}

POSSummary posSummary(const QList<POSTransaction> &transactions, const QString &period)
{
    POSSummary summary;
    const PeriodBounds in(period);
    for (const POSTransaction &t : transactions) {
        if (t.voided || !in.holds(t.createdAt))
            continue;
        // Counted before the type is looked at. A new type needs a list in POSSummary and a branch
        // below, or it shows in the totals alone.
        ++summary.count;
        summary.commission += t.commission;
        summary.volume += t.amount;
        if (t.type == POSTransaction::typeTransfer)
            summary.transfers << t;
        else if (t.type == POSTransaction::typeCardTransfer)
            summary.cardTransfers << t;
        else if (t.type == POSTransaction::typeWithdrawal)
            summary.withdrawals << t;
        else if (t.type == POSTransaction::typeAtm)
            summary.atm << t;
        else if (t.type == POSTransaction::typeAirtime)
            summary.airtime << t;
        else if (t.type == POSTransaction::typeBills)
            summary.bills << t;
    }
    return summary;
}

DailyFinance dailyFinance(const QList<Sale> &sales, const QList<POSTransaction> &posTransactions,
                          const QList<ExpenseRecord> &expenses, const QString &period,
                          const QList<DeviceReturn> &deviceReturns, const QList<IncomeRecord> &income,
                          const QList<ProductReturn> &productReturns)
{
    DailyFinance f;
    const QList<Sale> periodSales = salesForPeriod(sales, period);
    f.sales = saleTotals(periodSales);
    f.grossProfit = f.sales - costOfGoodsSold(periodSales, returnedCogs(deviceReturns, productReturns, period));
    f.posCommission = posSummary(posTransactions, period).commission;
    f.otherIncome = otherIncomeOf(income, period);
    f.expenses = costlyExpensesOf(expenses, period);
    f.net = f.grossProfit + f.posCommission + f.otherIncome - f.expenses;
    return f;
}

QList<DaySales> last7DaysSales(const QList<Sale> &sales)
{
    static const char *const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const DateTime now = nowLocal();
    QList<DaySales> days;
    days.reserve(7);
    DateTime starts[7];
    for (int i = 0; i < 7; ++i) {
        // Index 0 goes six days back and 6 stays on today; starts and days share the index.
        // dayOfWeek begins at 1 for Monday, hence the - 1.
        const QDate day = now.addSecs(-qint64(6 - i) * 86400).date();
        starts[i] = DateTime::fromDate(day);
        days.append({QString::fromLatin1(names[day.dayOfWeek() - 1]), 0});
    }
    for (const Sale &sale : sales) {
        if (sale.voided || sale.type == PaymentMode::credit)
            continue;
        // A sale older than the first day or later than today matches no day and is left out.
        for (int i = 0; i < 7; ++i) {
            // A day holds its own midnight and ends just before the next
            // day's, so a sale stamped at 00:00 falls on its own day.
            const DateTime end = starts[i].addSecs(86400);
            if (sale.createdAt >= starts[i] && sale.createdAt < end) {
                days[i].amount += receivedAmount(sale);
                break;
            }
        }
    }
    return days;
}

RevenueForecast revenueForecast(const QList<Sale> &sales)
{
    double received = 0;
    const PeriodBounds month(QStringLiteral("month"));
    for (const Sale &sale : sales) {
        if (!sale.voided && sale.type != PaymentMode::credit && month.holds(sale.createdAt))
            received += receivedAmount(sale);
    }
    const QDate today = nowLocal().date();
    RevenueForecast f;
    f.daysElapsed = today.day();
    f.daysInMonth = today.daysInMonth();
    // Today counts as a whole day and day() is at least 1, so this never divides by 0. 30000
    // received by the 10th of a 30-day month gives 3000 a day and 90000 projected.
    f.dailyAverage = received / f.daysElapsed;
    f.projected = received / f.daysElapsed * f.daysInMonth;
    return f;
}

void TopItemTally::add(const Sale &sale)
{
    if (sale.voided)
        return;
    for (const SaleItem &line : sale.items) {
        // m_at holds each name's position in m_groups. Positions survive a reallocation by append,
        // but hold only while groups are neither removed nor reordered. The size is read before
        // the append, which makes it the new group's index.
        auto found = m_at.constFind(line.name);
        if (found == m_at.constEnd()) {
            found = m_at.insert(line.name, m_groups.size());
            m_groups.append({line.name, 0, 0});
        }
        TopItem &group = m_groups[*found];
        group.qty += line.qty;
        group.revenue += line.total;
    }
}

QList<TopItem> TopItemTally::top(int n) const
{
    // Sorts a copy, since reordering m_groups would break the positions in m_at. Equal revenues
    // keep the order in which the names were first met, and an n of 0 or less gives an empty list.
    QList<TopItem> groups = m_groups;
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TopItem &a, const TopItem &b) { return a.revenue > b.revenue; });
    if (groups.size() > n)
        groups.resize(std::max(n, 0));
    return groups;
}

QList<TopItem> topItems(const QList<Sale> &sales, int n)
{
    TopItemTally tally;
    for (const Sale &sale : sales)
        tally.add(sale);
    return tally.top(n);
}

QList<TopCustomer> topCustomers(const QList<Sale> &sales, const QList<Customer> &customers)
{
    QHash<QString, QString> names;
    for (const Customer &c : customers)
        names.insert(c.id, c.name);
    QList<TopCustomer> groups;
    QHash<QString, qsizetype> at;
    for (const Sale &sale : sales) {
        if (sale.voided || !sale.customerId)
            continue;
        // Grouped by id, so two customers with the same name stay apart.
        auto found = at.constFind(*sale.customerId);
        if (found == at.constEnd()) {
            found = at.insert(*sale.customerId, groups.size());
            groups.append(TopCustomer{});
        }
        TopCustomer &group = groups[*found];
        ++group.salesCount;
        group.totalSpent += sale.total;
        const auto known = names.constFind(*sale.customerId);
        // Set again at each sale: a customer missing from the list takes the name on the last of
        // their sales handed in, or "Customer" when that sale has none.
        group.name = known != names.constEnd() ? *known : sale.customerName.value_or(QStringLiteral("Customer"));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TopCustomer &a, const TopCustomer &b) { return a.totalSpent > b.totalSpent; });
    if (groups.size() > 5)
        groups.resize(5);
    return groups;
}
