/*
 * Rates the state of the business from its records and words the result for display.
 * calcHealthScore adds up five parts of at most 20 points each and turns the sum into a letter
 * through healthGrade. getInsights walks the same kinds of records and collects short messages in
 * a fixed order, with a fallback when nothing else applies. Both share the stock tests, the 60-day
 * debt limit and the month profit after the batch cost adjustment, so a change to one of these
 * rules usually concerns both. No state is kept between calls, but results depend on the current
 * time.
 */
#include "shared/models/business_health.h"
#include "shared/utils/number_text.h"

#include "shared/models/analytics.h"
#include "shared/models/customer.h"
#include "shared/models/dashboard_figures.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/server_records.h"
#include "shared/utils/helpers.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Limits a part to 0 to 20 before rounding, so neither a heavy penalty nor strong growth can push
// the total outside 0 to 100. Halves round up here: 12.5 becomes 13.
int roundedPoints(double value)
{
    return int(std::round(std::clamp(value, 0.0, 20.0)));
}

// Whole periods of 24 hours from `then` to now, truncated.
qint64 wholeDaysSince(const DateTime &then, const DateTime &now)
{
    // Both times are in microseconds. The cast makes the product 64-bit, as 86,400,000,000 does
    // not fit in 32 bits. A gap of 59 days and 23 hours gives 59, so a 60-day limit is not yet
    // reached.
    return (now.toUsecsSinceEpoch() - then.toUsecsSinceEpoch()) / (qint64(86400) * 1000000);
}

// "1 item", "3 items".
// The first three names joined by ", ", with "…" after the third when
// there are more.
QString firstNames(const QStringList &names)
{
    QString text = names.mid(0, 3).join(QStringLiteral(", "));
    if (names.size() > 3)
        text += QStringLiteral("…");
    return text;
}

bool isOutOfStock(const InventoryItem &item)
{
    return item.qty == 0;
}

// The lower bound of 1 keeps this apart from the out-of-stock test, so no item is counted under
// both. With an alert level of 5, quantities 1 to 5 are low and 6 is not.
bool isLowStock(const InventoryItem &item)
{
    return item.qty >= 1 && item.qty <= item.lowAlert;
}

} // namespace

// Each limit belongs to the better grade: 80 is an A, 79 a B, and anything under 35 an F. The
// tests must run from high to low, because the first match wins.
QString healthGrade(int score)
{
    if (score >= 80)
        return QStringLiteral("A");
    if (score >= 65)
        return QStringLiteral("B");
    if (score >= 50)
        return QStringLiteral("C");
    if (score >= 35)
        return QStringLiteral("D");
    return QStringLiteral("F");
}

HealthScore calcHealthScore(const QList<Sale> &sales, const QList<InventoryItem> &items,
                            const QList<Customer> &customers, const QList<IncomeRecord> &income,
                            const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                            const QList<MenuBatchValue> &menuBatches, const QList<ProductReturn> &productReturns)
{
    const MonthSummary month = monthSummary(sales, income, expenses, deviceReturns, productReturns);
    const double adjustment = batchCostAdjustment(menuBatches, sales, QStringLiteral("month"));
    // The code below relies on seven entries, oldest first with today last: it reads indexes 0 to
    // 5 by position and later compares the count of days with 7.
    const QList<DaySales> days = last7DaysSales(sales);

    HealthScore result;

    // Today does not count: the last three full days against the three before.
    const double earlier = days[0].amount + days[1].amount + days[2].amount;
    const double recent = days[3].amount + days[4].amount + days[5].amount;
    // Without earlier sales there is nothing to divide by, so growth counts as 0 and the part gets
    // its middle value of 10. Going from 100 to 150 is growth of 0.5 and gives 15 points; doubling
    // gives the full 20, and falling to nothing gives 0.
    const double growth = earlier > 0 ? (recent - earlier) / earlier : 0;
    result.breakdown.append({QStringLiteral("Revenue Momentum"), roundedPoints(10 + 10 * growth), 20,
                             growth > 0 ? QStringLiteral("Sales growing! Keep it up.")
                                        : QStringLiteral("Try to increase daily sales.")});

    int out = 0;
    int low = 0;
    for (const InventoryItem &item : items) {
        out += isOutOfStock(item) ? 1 : 0;
        low += isLowStock(item) ? 1 : 0;
    }
    QString stockMessage = QStringLiteral("Stock levels healthy!");
    // Out-of-stock items take precedence in the message, though low ones still cost points: one
    // item out and two low give 20 - 5 - 4 = 11.
    if (out >= 1)
        stockMessage = QStringLiteral("Restock ") + countedNoun(out, QStringLiteral("out-of-stock item")) + QStringLiteral(" urgently.");
    else if (low >= 1)
        stockMessage = QStringLiteral("Some items running low.");
    result.breakdown.append({QStringLiteral("Stock Management"), roundedPoints(20 - 5 * out - 2 * low), 20,
                             stockMessage});

    int critical = 0;
    int warning = 0;
    for (const Customer &customer : customers) {
        if (customer.totalOwed <= 0)
            continue;
        // A customer without a day count is treated as day 0 and costs no points. The two ranges
        // do not overlap: 30 to 59 days is a warning, 60 or more is critical. Two critical
        // customers and one warning leave 20 - 12 - 2 = 6 points.
        const qint64 days = customer.daysSince().value_or(0);
        critical += days >= 60 ? 1 : 0;
        warning += days >= 30 && days < 60 ? 1 : 0;
    }
    result.breakdown.append(
        {QStringLiteral("Debtor Control"), roundedPoints(20 - 6 * critical - 2 * warning), 20,
         critical >= 1 ? countedNoun(critical, QStringLiteral("customer")) + (critical == 1 ? QStringLiteral(" owes") : QStringLiteral(" owe"))
                             + QStringLiteral(" 60+ days — collect urgently!")
                       : QStringLiteral("Credit customers well managed.")});

    // The batch adjustment is taken off the net profit first, and a month without revenue has
    // margin 0. With revenue 200,000, net profit 60,000 and adjustment 10,000 the margin is 0.25,
    // which gives 10 points and the middle message; a margin of 0.5 already earns all 20.
    const double margin = month.revenue > 0 ? (month.netProfit - adjustment) / month.revenue : 0;
    QString marginMessage = QStringLiteral("Margins thin — review pricing.");
    if (margin > 0.3)
        marginMessage = QStringLiteral("Excellent margins!");
    else if (margin > 0.15)
        marginMessage = QStringLiteral("Decent margins.");
    result.breakdown.append({QStringLiteral("Profit Margin"), roundedPoints(40 * margin), 20, marginMessage});

    int recorded = 0;
    // Unlike the momentum part, this one includes today. Dividing by 7.0 keeps the fraction: five
    // days with sales give 14.29, rounded to 14.
    for (const DaySales &day : days)
        recorded += day.amount > 0 ? 1 : 0;
    QString dailyMessage = QStringLiteral("Good — try to record every day.");
    if (recorded == 7)
        dailyMessage = QStringLiteral("Perfect — every day recorded!");
    else if (recorded < 5)
        dailyMessage = QStringLiteral("Record sales daily for better data.");
    result.breakdown.append({QStringLiteral("Daily Consistency"), roundedPoints(recorded / 7.0 * 20), 20,
                             dailyMessage});

    // The score is the sum of the rounded parts, so the figures shown in the breakdown always add
    // up to it.
    for (const HealthBreakdown &part : result.breakdown)
        result.score += part.points;
    result.grade = healthGrade(result.score);
    return result;
}

// Works out the recency tables from the given sales and hands everything to the overload below,
// which holds all the rules.
QList<Insight> getInsights(const QList<InventoryItem> &items, const QList<Customer> &customers,
                           const QList<Sale> &sales, const QList<IncomeRecord> &income,
                           const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                           const QList<MenuBatchValue> &menuBatches, const QList<ProductReturn> &productReturns)
{
    return getInsights(items, customers, salesRecency(sales), sales, income, expenses, deviceReturns, menuBatches,
                       productReturns);
}

// Takes the recency tables separately from the sales, so the last-sold dates need not come from
// the same list. The sales themselves feed only the month profit and the fallback message. The
// order of the blocks is the order of the returned messages.
QList<Insight> getInsights(const QList<InventoryItem> &items, const QList<Customer> &customers,
                           const SalesRecency &recency, const QList<Sale> &sales, const QList<IncomeRecord> &income,
                           const QList<ExpenseRecord> &expenses, const QList<DeviceReturn> &deviceReturns,
                           const QList<MenuBatchValue> &menuBatches, const QList<ProductReturn> &productReturns)
{
    const DateTime now = nowLocal();
    const QString stock = QStringLiteral("stock");
    const QString credit = QStringLiteral("credit");
    QList<Insight> insights;

    QStringList outNames;
    QStringList lowTexts;
    for (const InventoryItem &item : items) {
        if (isOutOfStock(item))
            outNames << item.name;
        else if (isLowStock(item))
            lowTexts << item.name + QStringLiteral(" (") + QString::number(item.qty) + QStringLiteral(" left)");
    }
    if (!outNames.isEmpty())
        insights.append({QStringLiteral("🔴"), countedNoun(outNames.size(), QStringLiteral("item")) + QStringLiteral(" out of stock"),
                         firstNames(outNames) + QStringLiteral(" — you may be losing sales right now."), stock});
    if (!lowTexts.isEmpty())
        insights.append({QStringLiteral("⚠️"), QStringLiteral("Low stock alert"),
                         lowTexts.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" — consider restocking soon."),
                         stock});

    int overdue = 0;
    double overdueOwed = 0;
    for (const Customer &customer : customers) {
        // Only customers who still owe count, and a missing day count is read as 0, so such a debt
        // is not reported as overdue.
        if (customer.totalOwed > 0 && customer.daysSince().value_or(0) >= 60) {
            ++overdue;
            overdueOwed += customer.totalOwed;
        }
    }
    if (overdue > 0)
        insights.append({QStringLiteral("💸"), countedNoun(overdue, QStringLiteral("customer"))
                                                    + (overdue == 1 ? QStringLiteral(" owes") : QStringLiteral(" owe"))
                                                    + QStringLiteral(" 60+ days"),
                         formatNaira(overdueOwed) + QStringLiteral(" outstanding. Send reminders today."), credit});

    const QHash<QString, DateTime> &lastSoldByName = recency.lastSoldByName;
    const QHash<QString, DateTime> &lastSaleByCustomer = recency.lastSaleByCustomer;

    QStringList still;
    for (const InventoryItem &item : items) {
        if (item.qty <= 0)
            continue;
        // An item without a recorded sale is measured from its creation, so a new one is not
        // called slow before it is 60 days old. The lookup is by name, so items with the same name
        // share one last-sold date.
        const DateTime last = lastSoldByName.value(item.name, item.createdAt);
        if (wholeDaysSince(last, now) >= 60)
            still << item.name;
    }
    if (!still.isEmpty())
        insights.append({QStringLiteral("🐌"), countedNoun(still.size(), QStringLiteral("item")) + QStringLiteral(" not moving"),
                         firstNames(still) + QStringLiteral(" — hasn't sold in 60+ days. Consider a discount or replacing it."),
                         stock});

    // This month's spending by category against last month's.
    const QDate today = now.date();
    const DateTime thisMonth = DateTime::fromDate(QDate(today.year(), today.month(), 1));
    // Stepping back from the first of the month lands on the first of the month before, also
    // across a year: from 1 January to 1 December.
    const DateTime lastMonth = DateTime::fromDate(QDate(today.year(), today.month(), 1).addMonths(-1));
    QStringList categories;
    QHash<QString, double> thisTotals;
    QHash<QString, double> lastTotals;
    for (const ExpenseRecord &expense : expenses) {
        if (expense.voided)
            continue;
        // Categories are listed in the order first met this month, which gives the search below a
        // steady order that the hash could not. One seen only last month is left out, as it cannot
        // have risen. Anything older than last month is ignored.
        if (expense.date >= thisMonth) {
            if (!thisTotals.contains(expense.category))
                categories << expense.category;
            thisTotals[expense.category] += expense.amount;
        } else if (expense.date >= lastMonth) {
            lastTotals[expense.category] += expense.amount;
        }
    }
    std::optional<QString> risen;
    double bestRise = 0;
    for (const QString &category : categories) {
        const double before = lastTotals.value(category);
        const double after = thisTotals.value(category);
        // A category with no spending last month has no percentage to compare and would divide by
        // zero. The minimum rise of 1000 keeps small sums quiet: 2000 to 2900 is up 45% but is
        // skipped, while 4000 to 5000 passes both limits at exactly 25%.
        if (!(before > 0) || after - before < 1000)
            continue;
        const double rise = (after - before) / before * 100;
        // Only the steepest rise is reported; on a tie the category met first stays.
        if (rise >= 25 && (!risen || rise > bestRise)) {
            risen = category;
            bestRise = rise;
        }
    }
    if (risen)
        insights.append({QStringLiteral("📈"),
                         *risen + QStringLiteral(" spending is up ") + QString::number(qint64(std::round(bestRise)))
                             + QStringLiteral("%"),
                         formatNaira(thisTotals.value(*risen)) + QStringLiteral(" this month vs ")
                             + formatNaira(lastTotals.value(*risen)) + QStringLiteral(" last month — worth a closer look."),
                         std::nullopt});

    QStringList gone;
    for (const Customer &customer : customers) {
        const auto last = lastSaleByCustomer.constFind(customer.id);
        // Customers absent from the table are passed over, so this speaks only of people with a
        // known last sale. The lookup is by id, so two customers with the same name stay apart.
        if (last != lastSaleByCustomer.constEnd() && wholeDaysSince(*last, now) >= 60)
            gone << customer.name;
    }
    if (!gone.isEmpty())
        insights.append({QStringLiteral("👋"),
                         countedNoun(gone.size(), QStringLiteral("customer"))
                             + (gone.size() == 1 ? QStringLiteral(" hasn't") : QStringLiteral(" haven't"))
                             + QStringLiteral(" been back in a while"),
                         firstNames(gone) + QStringLiteral(" — a reminder message could bring them back."), credit});

    // The same figure as the numerator of the profit margin in calcHealthScore; a loss or an even
    // month adds no message.
    const double profit = monthSummary(sales, income, expenses, deviceReturns, productReturns).netProfit
                          - batchCostAdjustment(menuBatches, sales, QStringLiteral("month"));
    if (profit > 0)
        insights.append({QStringLiteral("📈"), QStringLiteral("Month profit: ") + formatNaira(profit),
                         QStringLiteral("You earned ") + formatNaira(profit) + QStringLiteral(" more than you spent this month."),
                         std::nullopt});

    // Reached only when no block above added anything, so the list returned is never empty. Voided
    // sales are left out of both the sum and the count.
    if (insights.isEmpty()) {
        double total = 0;
        int count = 0;
        for (const Sale &sale : sales) {
            if (!sale.voided && isInPeriod(sale.createdAt, QStringLiteral("today"))) {
                total += sale.total;
                ++count;
            }
        }
        const QString body = total > 0 ? QStringLiteral("Today so far: ") + formatNaira(total) + QStringLiteral(" across ")
                                             + countedNoun(count, QStringLiteral("sale")) + QStringLiteral(". Keep going! 💪")
                                       : QStringLiteral("No sales yet today. Ready to record your first sale?");
        insights.append({QStringLiteral("🤖"), QStringLiteral("Tovra Agent"), body, std::nullopt});
    }
    return insights;
}

QString greetingText()
{
    // The hour is taken in local time. Midnight to 11:59 is morning, 12:00 to 16:59 afternoon, and
    // the rest of the day evening.
    const int hour = nowLocal().toLocal().time().hour();
    if (hour < 12)
        return QStringLiteral("Good morning");
    if (hour < 17)
        return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}
