/*
 * Runs the reporting and advice calculations on small hand-made records and compares the results
 * with figures worked out by hand. Builders in the anonymous namespace fill in records in memory,
 * the tests pass lists of them to the calculations, and nothing is stored between tests but a
 * counter for sale ids. The clock is shared state: init pins it before a test and cleanup lets go
 * of it, so the literal dates keep their meaning of today, week and month. Table-driven tests come
 * in pairs, where the slot ending in _data supplies rows and its partner runs once per row.
 */
#include "shared/models/analytics.h"
#include "shared/models/business_health.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/server_records.h"
#include "shared/utils/helpers.h"
#include "support/record_rows.h"

#include <QTest>

namespace {

// Saturday 15 March 2025, mid-morning: the seven days run from Sunday 9 March.
const char *const kAnalyticsNow = "2025-03-15T10:00:00";

// The total is for the whole line while unitCost is for one unit, so 2 of Rice at 3,000 cost
// 6,000. Without an id the name serves as one, which matches stockItem, where id and name are also
// the same.
SaleItem analyticsLine(const QString &name, qint64 qty, double total, double unitCost = 0, const QString &id = {})
{
    SaleItem line;
    line.id = id.isEmpty() ? name : id;
    line.name = name;
    line.qty = qty;
    line.total = total;
    line.costPrice = unitCost;
    return line;
}

// The total is taken as given and not added up from the items, so a caller that passes both must
// keep them in agreement. Voiding, customer and split payments are set by the test afterwards.
Sale analyticsSale(const DateTime &createdAt, double total, const QString &type = PaymentMode::cash,
                   QList<SaleItem> items = {})
{
    // The counter lives as long as the process, so sales get distinct ids across tests too. The
    // number a sale gets depends on which tests ran before it, so no expected value may rest on
    // it.
    static int next = 0;
    Sale s;
    s.id = QStringLiteral("sale-%1").arg(++next);
    s.ref = s.id;
    s.createdAt = createdAt;
    s.total = total;
    s.type = type;
    s.items = items;
    return s;
}

// The default creation date is 14 days before the fixed clock, well short of the sixty days at
// which an unsold item is reported. Tests of stock levels therefore don't set off that insight by
// accident.
InventoryItem stockItem(const QString &name, int qty, int lowAlert = 5, const DateTime &created = at("2025-03-01T09:00:00"))
{
    InventoryItem item;
    item.id = name;
    item.name = name;
    item.qty = qty;
    item.lowAlert = lowAlert;
    item.createdAt = created;
    return item;
}

// Id and name are the same, so a sale is tied to this customer by setting its customerId to the
// name. An empty since means a debt with no known start, which is not the same as no debt.
Customer debtor(const QString &name, double owed, std::optional<DateTime> since)
{
    Customer c;
    c.id = name;
    c.name = name;
    c.totalOwed = owed;
    c.debtSince = since;
    return c;
}

ExpenseRecord spent(const DateTime &date, double amount, const QString &category = QStringLiteral("Rent"))
{
    ExpenseRecord e;
    e.id = generateId();
    e.date = date;
    e.amount = amount;
    e.category = category;
    return e;
}

IncomeRecord earned(const DateTime &date, double amount, const QString &category)
{
    IncomeRecord r;
    r.id = generateId();
    r.date = date;
    r.amount = amount;
    r.category = category;
    return r;
}

// The default time is the day before the fixed clock, which falls in both the week and the month
// that the tests ask for.
POSTransaction agentTxn(const QString &type, double amount, double commission, bool voided = false,
                        const DateTime &created = at("2025-03-14T12:00:00"))
{
    POSTransaction t;
    t.id = generateId();
    t.type = type;
    t.amount = amount;
    t.commission = commission;
    t.voided = voided;
    t.createdAt = created;
    return t;
}

// Only the date and the cost taken back are set, since the tests use returns to lower the cost of
// goods in a period.
ProductReturn productReturn(const DateTime &created, double costReversed)
{
    ProductReturn r;
    r.createdAt = created;
    r.costReversed = costReversed;
    return r;
}

// One cash sale a day on the seven days, amounts from six days ago to today.
QList<Sale> takings(const QList<double> &amounts)
{
    QList<Sale> sales;
    for (int i = 0; i < amounts.size(); ++i) {
        // A zero makes no sale at all, so that day is truly without a record. The consistency test
        // depends on this, as it counts days that have takings. Index 0 is 9 March and index 6 is
        // 15 March.
        if (amounts[i] > 0)
            sales << analyticsSale(at("2025-03-09T12:00:00").addDays(i), amounts[i]);
    }
    return sales;
}

// The parts of the score are read by position in the tests: 0 momentum, 1 stock, 2 debtors, 3
// margin, 4 days recorded. A change in that order breaks them even when the points are right.
HealthScore healthOf(const QList<Sale> &sales, const QList<InventoryItem> &items = {},
                     const QList<Customer> &customers = {}, const QList<ExpenseRecord> &expenses = {})
{
    return calcHealthScore(sales, items, customers, {}, expenses, {}, {}, {});
}

// The parameters are in another order than in healthOf: items and customers come before sales
// here. The lists not offered as parameters go in empty.
QList<Insight> insightsOf(const QList<InventoryItem> &items, const QList<Customer> &customers = {},
                          const QList<Sale> &sales = {}, const QList<ExpenseRecord> &expenses = {})
{
    return getInsights(items, customers, sales, {}, expenses, {}, {}, {});
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test needs no registration, but a
// _data slot must keep exactly the name of its partner plus the suffix.
class TestAnalytics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of a table, so a test
    // that moves the clock itself does not affect the next one.
    void init() { fixClock(at(kAnalyticsNow)); }
    void cleanup() { setClockForTesting(nullptr); }

    // Empty input must give usable results and not an error: a full week of zero days, a profit of
    // zero and a score of 50. The score is not zero because a part such as stock has nothing to
    // mark down.
    void emptyRecordsGiveZerosAndTheNeutralScore()
    {
        QCOMPARE(costOfGoodsSold({}, 0), 0.0);
        QCOMPARE(posSummary({}, QStringLiteral("month")).count, 0);
        const QList<DaySales> days = last7DaysSales({});
        QCOMPARE(days.size(), 7);
        for (const DaySales &day : days)
            QCOMPARE(day.amount, 0.0);
        // The chart runs from the oldest day to today, so the first label belongs to 9 March and
        // the last to 15 March.
        QCOMPARE(days.first().label, QStringLiteral("Sun"));
        QCOMPARE(days.last().label, QStringLiteral("Sat"));
        const PnlSummary pnl = pnlForPeriod({}, {}, {}, {}, {}, {});
        QCOMPARE(pnl.netProfit, 0.0);
        QVERIFY(topItems({}, 10).isEmpty());

        const HealthScore health = healthOf({});
        QCOMPARE(health.breakdown.size(), 5);
        QCOMPARE(health.score, 50);
        QCOMPARE(health.grade, QStringLiteral("C"));
        QCOMPARE(health.breakdown[0].message, QStringLiteral("Try to increase daily sales."));
        QCOMPARE(health.breakdown[1].message, QStringLiteral("Stock levels healthy!"));
        QCOMPARE(health.breakdown[3].message, QStringLiteral("Margins thin — review pricing."));

        // When there is nothing to report, the list still holds one general tip. Later tests use
        // this: a list of one with that title means that no real insight was raised.
        const QList<Insight> insights = insightsOf({});
        QCOMPARE(insights.size(), 1);
        QCOMPARE(insights[0].title, QStringLiteral("Tovra Agent"));
        QCOMPARE(insights[0].body, QStringLiteral("No sales yet today. Ready to record your first sale?"));
    }

    // A day holds its own midnight: a sale stamped at 00:00 is on that day
    // in the chart, as it is in "today".
    void sevenDaysCountMidnightOnItsOwnDay()
    {
        // Only the cash part of a split sale reaches the chart. 13 March therefore shows 3,000:
        // the 2,000 on credit is left out, and so is the voided 900 of the same day.
        Sale split = analyticsSale(at("2025-03-13T09:00:00"), 5000, PaymentMode::split);
        split.payments = {{PaymentMode::cash, 3000}, {PaymentMode::credit, 2000}};
        Sale voided = analyticsSale(at("2025-03-13T10:00:00"), 900);
        voided.voided = true;
        const QList<Sale> sales = {
            analyticsSale(at("2025-03-15T00:00:00"), 100),         // today's midnight
            analyticsSale(at("2025-03-09T00:00:00"), 200),         // six days ago, at its midnight
            analyticsSale(at("2025-03-08T23:59:59.999"), 400),     // seven days ago: outside
            analyticsSale(at("2025-03-16T00:00:00"), 800),         // tomorrow: outside
            analyticsSale(at("2025-03-14T12:00:00"), 700, PaymentMode::credit),
            split,
            voided,
        };
        // Index i stands for 9 March plus i days. The amounts differ, so a sale put on the wrong
        // day shows up in the sum: 600 on the first day would mean that the 400 from just before
        // midnight had slipped in.
        const QList<DaySales> days = last7DaysSales(sales);
        QCOMPARE(days[6].amount, 100.0);
        QCOMPARE(days[0].amount, 200.0);
        QCOMPARE(days[4].amount, 3000.0);
        // The 700 of 14 March was sold on credit and no cash came in, so the day stays at zero.
        QCOMPARE(days[5].amount, 0.0);
        QVERIFY(isInPeriod(at("2025-03-15T00:00:00"), QStringLiteral("today")));
    }

    // Profit and loss counts a sale when it is made, paid or not: the 10,000 on credit is full
    // revenue here, although the seven-day chart would leave it out. The February records must not
    // reach the March figures.
    void profitAndLossOfTheMonth()
    {
        const QList<Sale> sales = {
            analyticsSale(at("2025-03-10T10:00:00"), 10000, PaymentMode::credit,
                          {analyticsLine("Rice", 2, 10000, 3000)}),
            analyticsSale(at("2025-02-27T10:00:00"), 5000, PaymentMode::cash, {analyticsLine("Oil", 1, 5000, 4000)}),
        };
        // Only the training fees count as other income. The 9,999 entries are there to expose a
        // leak: if one were counted, revenue would be 21,299 and not 11,300.
        const QList<IncomeRecord> income = {
            earned(at("2025-03-02T09:00:00"), 1000, QStringLiteral("Training Fees")),
            earned(at("2025-03-02T09:00:00"), 9999, IncomeRecord::categorySales),
            earned(at("2025-03-02T09:00:00"), 9999, IncomeRecord::categoryCreditReceived),
            earned(at("2025-03-02T09:00:00"), 9999, IncomeRecord::categoryPosCommission),
            // Money to hand back or keep as credit, in the month and the week.
            earned(at("2025-03-12T09:00:00"), 9999, IncomeRecord::categoryRefusedPayment),
        };
        // Money put into the agent float is not a cost, so the 50,000 must stay out. That leaves
        // 2,000, as the 7,000 belongs to February.
        const QList<ExpenseRecord> expenses = {spent(at("2025-03-03T00:00:00"), 2000),
                                               spent(at("2025-03-03T00:00:00"), 50000, ExpenseRecord::categoryPosFloat),
                                               spent(at("2025-02-03T00:00:00"), 7000)};
        // The commission of 300 is the revenue, not the 20,000 handed over, and the voided copy
        // adds nothing.
        const QList<POSTransaction> txns = {agentTxn(POSTransaction::typeWithdrawal, 20000, 300),
                                            agentTxn(POSTransaction::typeWithdrawal, 20000, 300, true)};
        const QList<ProductReturn> returns = {productReturn(at("2025-03-11T10:00:00"), 1500),
                                              productReturn(at("2025-02-11T10:00:00"), 9999)};

        // Worked through: revenue is 10,000 + 300 + 1,000 = 11,300. Goods cost 2 x 3,000 = 6,000,
        // less 1,500 for the return, plus 2,000 rent, which makes 6,500, so the net profit is
        // 4,800.
        const PnlSummary pnl = pnlForPeriod(sales, income, expenses, {}, txns, returns);
        QCOMPARE(pnl.revenue, 10000.0 + 300 + 1000);
        QCOMPARE(pnl.costs, (6000.0 - 1500) + 2000);
        QCOMPARE(pnl.netProfit, pnl.revenue - pnl.costs);
        // This summary is given no agent transactions, so its revenue is lower by the 300
        // commission.
        QCOMPARE(monthSummary(sales, income, expenses, {}, returns).revenue, 11000.0);

        // The week takes in the sale of 10 March, the return of 11 March and the commission of 14
        // March, but not the rent and fees from the start of the month. The refused payment of 12
        // March does lie in the week and still must not count as income. Gross profit is 5,500 and
        // net 5,800.
        const DailyFinance week = dailyFinance(sales, txns, expenses, QStringLiteral("week"), {}, income, returns);
        QCOMPARE(week.sales, 10000.0);
        QCOMPARE(week.grossProfit, 10000.0 - (6000 - 1500));
        QCOMPARE(week.posCommission, 300.0);
        QCOMPARE(week.otherIncome, 0.0);
        QCOMPARE(week.expenses, 0.0);
        QCOMPARE(week.net, week.grossProfit + 300);
        // This function does not filter by date, so the February sale is in the sum as well. Nor
        // does it stop at zero: returns worth more than the goods sold give -10,000.
        QCOMPARE(costOfGoodsSold(sales, 20000), 6000.0 + 4000 - 20000);
    }

    // A type without a list of its own, here lottery, still counts in the totals: 50 + 10 in
    // commission and 1,000 + 500 in volume. The voided airtime and the bill paid in February are
    // left out of the totals and of their lists.
    void agentDeskSummary()
    {
        const QList<POSTransaction> txns = {
            agentTxn(POSTransaction::typeTransfer, 1000, 50), agentTxn(QStringLiteral("lottery"), 500, 10),
            agentTxn(POSTransaction::typeAirtime, 200, 5, true),
            agentTxn(POSTransaction::typeBills, 300, 20, false, at("2025-02-01T10:00:00"))};
        const POSSummary summary = posSummary(txns, QStringLiteral("month"));
        QCOMPARE(summary.count, 2);
        QCOMPARE(summary.commission, 60.0);
        QCOMPARE(summary.volume, 1500.0);
        QCOMPARE(summary.transfers.size(), 1);
        QVERIFY(summary.airtime.isEmpty() && summary.bills.isEmpty());
    }

    // A closed batch is charged in the period in which it closes: its cost of 5,000, less the
    // value left, so 5,000 - 1,200 = 3,800. Closed in another month, or with no closing time to
    // place it by, it charges nothing.
    void menuBatchCost_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("openedAt");
        QTest::addColumn<QString>("closedAt"); // empty: none
        QTest::addColumn<double>("valueLeft"); // below 0: none
        QTest::addColumn<double>("expected");
        // Rice earns 3,000 on 20 Feb and 4,000 on 10 March.
        QTest::newRow("closed, no value left") << "closed" << "2025-02-01T00:00:00" << "2025-03-05T00:00:00" << -1.0 << 5000.0;
        QTest::newRow("closed with value left") << "closed" << "2025-02-01T00:00:00" << "2025-03-05T00:00:00" << 1200.0 << 3800.0;
        QTest::newRow("closed last month") << "closed" << "2025-02-01T00:00:00" << "2025-02-25T00:00:00" << -1.0 << 0.0;
        QTest::newRow("closed without a closing time") << "closed" << "2025-02-01T00:00:00" << "" << -1.0 << 0.0;
        // An open batch is charged as its sales earn the cost back. The 3,000 of February covers
        // part of the 5,000, so March bears only the remaining 2,000 although it sold for 4,000.
        QTest::newRow("open, partly covered before") << "open" << "2025-02-01T00:00:00" << "" << -1.0 << 2000.0;
        // Opened on 2 March, the batch gets nothing from the February sale. The 4,000 sold since
        // is below the cost of 5,000, so all of it is charged.
        QTest::newRow("open inside the period") << "open" << "2025-03-02T00:00:00" << "" << -1.0 << 4000.0;
    }
    void menuBatchCost()
    {
        QFETCH(QString, status);
        QFETCH(QString, openedAt);
        QFETCH(QString, closedAt);
        QFETCH(double, valueLeft);
        QFETCH(double, expected);
        MenuBatchValue batch;
        // The batch finds its sales by item id: the lines below carry the id rice, while their
        // name is spelled Rice.
        batch.itemId = QStringLiteral("rice");
        batch.status = status;
        batch.totalCost = 5000;
        // The parsed value is used without a check, so each row must hold a valid opening time.
        // The closing time may be empty and then stays unset.
        batch.openedAt = *DateTime::parse(openedAt);
        if (!closedAt.isEmpty())
            batch.closedAt = DateTime::parse(closedAt);
        // A table column of doubles cannot hold a missing value, so a negative number stands for
        // it. Zero would be a real value left and is passed on.
        if (valueLeft >= 0)
            batch.valueLeft = valueLeft;
        const QList<Sale> sales = {
            analyticsSale(at("2025-02-20T10:00:00"), 3000, PaymentMode::cash, {analyticsLine("Rice", 1, 3000, 0, "rice")}),
            analyticsSale(at("2025-03-10T10:00:00"), 4000, PaymentMode::cash, {analyticsLine("Rice", 1, 4000, 0, "rice")}),
        };
        QCOMPARE(batchCostAdjustment({batch}, sales, QStringLiteral("month")), expected);
    }

    void forecastOnTheFirst()
    {
        // Replaces the time set by init for this test. On the first of a month only one day has
        // passed, the smallest number that the average can be divided by.
        fixClock(at("2025-04-01T18:00:00"));
        const QList<Sale> sales = {analyticsSale(at("2025-04-01T09:00:00"), 2000),
                                   analyticsSale(at("2025-04-01T10:00:00"), 9000, PaymentMode::credit),
                                   analyticsSale(at("2025-03-31T10:00:00"), 9000)};
        // Only the cash sale of 1 April counts, not the credit sale or the one of the day before:
        // 2,000 / 1 day x 30 days = 60,000.
        const RevenueForecast f = revenueForecast(sales);
        QCOMPARE(f.daysElapsed, 1);
        QCOMPARE(f.daysInMonth, 30);
        QCOMPARE(f.dailyAverage, 2000.0);
        QCOMPARE(f.projected, 60000.0);
    }

    // Best sellers are grouped by name and not by id: Rice is sold under r1 and r2 and comes out
    // as one entry, with 2 + 1 = 3 sold for 2,000 + 1,500 = 3,500. The large voided sale would top
    // both lists if it were counted.
    void bestSellersAndCustomers()
    {
        Sale voided = analyticsSale(at("2025-03-10T10:00:00"), 99999, PaymentMode::cash, {analyticsLine("Salt", 9, 99999)});
        voided.voided = true;
        voided.customerId = QStringLiteral("c1");
        Sale a = analyticsSale(at("2025-03-10T10:00:00"), 3000, PaymentMode::credit,
                               {analyticsLine("Rice", 2, 2000, 0, "r1"), analyticsLine("Oil", 1, 1000)});
        a.customerId = QStringLiteral("c1");
        Sale b = analyticsSale(at("2025-03-11T10:00:00"), 1500, PaymentMode::cash,
                               {analyticsLine("Rice", 1, 1500, 0, "r2")});
        b.customerId = QStringLiteral("gone");
        b.customerName = QStringLiteral("Walk-in Ada");
        const QList<TopItem> items = topItems({a, b, voided}, 10);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].name, QStringLiteral("Rice"));
        QCOMPARE(items[0].qty, 3);
        QCOMPARE(items[0].revenue, 3500.0);
        QCOMPARE(topItems({a, b}, 1).size(), 1);

        // Neither customer id is on the list passed in. The name then comes from the sale, and if
        // that is empty too, from a general word. The order is by amount spent, 3,000 before
        // 1,500, with credit sales included.
        const QList<TopCustomer> customers = topCustomers({a, b, voided}, {debtor("Chidi", 0, std::nullopt)});
        QCOMPARE(customers.size(), 2);
        // c1 is on no list and its sale names nobody; the voided sale is left out.
        QCOMPARE(customers[0].name, QStringLiteral("Customer"));
        QCOMPARE(customers[0].salesCount, 1);
        QCOMPARE(customers[0].totalSpent, 3000.0);
        QCOMPARE(customers[1].name, QStringLiteral("Walk-in Ada"));
    }

    // The first three days are compared with the next three, and today, the seventh amount, is
    // left out: the 999 in one row changes nothing. The rows fit 10 points plus 10 times the
    // relative change.
    void momentum_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("message");
        QTest::newRow("doubled") << QList<double>{100, 100, 100, 200, 200, 200, 0} << 20 << "Sales growing! Keep it up.";
        // 400 before and 500 after is a rise of 0.25, so 10 + 2.5 = 12.5, which must round up to
        // 13.
        QTest::newRow("a quarter up, half rounds up") << QList<double>{100, 100, 200, 150, 150, 200, 0} << 13
                                                      << "Sales growing! Keep it up.";
        QTest::newRow("all gone") << QList<double>{100, 100, 100, 0, 0, 0, 999} << 0 << "Try to increase daily sales.";
        // With no earlier sales there is nothing to divide by, so the part stays at the middle
        // value of 10 and the growth is not praised.
        QTest::newRow("nothing before") << QList<double>{0, 0, 0, 500, 500, 500, 0} << 10 << "Try to increase daily sales.";
    }
    void momentum()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(int, points);
        QFETCH(QString, message);
        const HealthBreakdown part = healthOf(takings(amounts)).breakdown[0];
        QCOMPARE(part.label, QStringLiteral("Revenue Momentum"));
        QCOMPARE(part.points, points);
        QCOMPARE(part.message, message);
    }

    // From 20 points, a low item takes 2 and an item that is out takes 5, so one of each leaves
    // 13. A quantity equal to the alert level is already low. The message about empty stock goes
    // before the one about low stock.
    void stockPoints_data()
    {
        QTest::addColumn<QList<int>>("quantities"); // each with a low alert of 5
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("message");
        QTest::newRow("healthy") << QList<int>{6, 100} << 20 << "Stock levels healthy!";
        QTest::newRow("two low") << QList<int>{1, 5, 6} << 16 << "Some items running low.";
        QTest::newRow("one out, one low") << QList<int>{0, 3} << 13 << "Restock 1 out-of-stock item urgently.";
        QTest::newRow("four out") << QList<int>{0, 0, 0, 0, 9} << 0 << "Restock 4 out-of-stock items urgently.";
        // Below zero is neither out of stock nor low, so such an item costs no points.
        QTest::newRow("negative counts nowhere") << QList<int>{-2} << 20 << "Stock levels healthy!";
    }
    void stockPoints()
    {
        QFETCH(QList<int>, quantities);
        QFETCH(int, points);
        QFETCH(QString, message);
        QList<InventoryItem> items;
        for (int qty : quantities)
            items << stockItem(QStringLiteral("item %1").arg(items.size()), qty);
        const HealthBreakdown part = healthOf({}, items).breakdown[1];
        QCOMPARE(part.points, points);
        QCOMPARE(part.message, message);
    }

    // A debt of 30 to 59 days takes 2 points and one of 60 days or more takes 6, so one of each
    // leaves 12. Four old debts would take 24, and the part stops at 0. The message changes only
    // for debts of 60 days or more.
    void debtorPoints_data()
    {
        QTest::addColumn<QList<int>>("daysOwed"); // -1: owes without a start date; -2: owes nothing, 90 days
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("message");
        QTest::newRow("fresh and undated") << QList<int>{10, -1, -2} << 20 << "Credit customers well managed.";
        QTest::newRow("warning at 30 and 59") << QList<int>{30, 59} << 16 << "Credit customers well managed.";
        QTest::newRow("critical at 60") << QList<int>{60, 30} << 12 << "1 customer owes 60+ days — collect urgently!";
        QTest::newRow("four critical") << QList<int>{61, 70, 80, 90} << 0 << "4 customers owe 60+ days — collect urgently!";
    }
    void debtorPoints()
    {
        QFETCH(QList<int>, daysOwed);
        QFETCH(int, points);
        QFETCH(QString, message);
        QList<Customer> customers;
        // Turns the two marker values of the table into customers. Other values count back whole
        // days from the fixed clock, so 30 and 60 land exactly on the limits.
        for (int days : daysOwed) {
            const QString name = QStringLiteral("c%1").arg(customers.size());
            if (days == -1)
                customers << debtor(name, 500, std::nullopt);
            else if (days == -2)
                customers << debtor(name, 0, at(kAnalyticsNow).addDays(-90));
            else
                customers << debtor(name, 500, at(kAnalyticsNow).addDays(-days));
        }
        const HealthBreakdown part = healthOf({}, {}, customers).breakdown[2];
        QCOMPARE(part.points, points);
        QCOMPARE(part.message, message);
    }

    // The rows fit 40 points times the margin, held between 0 and 20: 0.3 gives 12, 0.15 gives 6
    // and a loss of 0.2 gives 0 rather than -8. The message has its own limits, and at exactly
    // 0.15 it still calls the margin thin.
    void marginPoints_data()
    {
        QTest::addColumn<double>("unitCost"); // of a sale of 10,000
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("message");
        QTest::newRow("half") << 5000.0 << 20 << "Excellent margins!";
        QTest::newRow("exactly 0.3") << 7000.0 << 12 << "Decent margins.";
        QTest::newRow("exactly 0.15") << 8500.0 << 6 << "Margins thin — review pricing.";
        QTest::newRow("a loss") << 12000.0 << 0 << "Margins thin — review pricing.";
    }
    void marginPoints()
    {
        QFETCH(double, unitCost);
        QFETCH(int, points);
        QFETCH(QString, message);
        // 3 March lies before the seven days of the chart, so this sale also shows that the margin
        // is not limited to them.
        const QList<Sale> sales = {analyticsSale(at("2025-03-03T10:00:00"), 10000, PaymentMode::cash,
                                                 {analyticsLine("Fan", 1, 10000, unitCost)})};
        const HealthBreakdown part = healthOf(sales).breakdown[3];
        QCOMPARE(part.points, points);
        QCOMPARE(part.message, message);
    }

    void consistency_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("message");
        // Points are 20 x days / 7, rounded to the nearest whole: 4 days give 11.43, so 11, and 5
        // days give 14.29, so 14.
        const int expected[] = {0, 3, 6, 9, 11, 14, 17, 20};
        for (int days = 0; days <= 7; ++days) {
            const QString message = days == 7  ? QStringLiteral("Perfect — every day recorded!")
                                    : days < 5 ? QStringLiteral("Record sales daily for better data.")
                                               : QStringLiteral("Good — try to record every day.");
            QTest::addRow("%d days", days) << days << expected[days] << message;
        }
    }
    void consistency()
    {
        QFETCH(int, days);
        QFETCH(int, points);
        QFETCH(QString, message);
        QList<double> amounts(7, 0);
        // Fills the week backwards from today, so with 3 days the takings fall on 13, 14 and 15
        // March.
        for (int i = 0; i < days; ++i)
            amounts[6 - i] = 100;
        QList<Sale> sales = takings(amounts);
        // If credit sales counted as recorded, this one would add 9 March as a further day, and
        // the row for 0 days would score 3.
        sales << analyticsSale(at("2025-03-09T08:00:00"), 5000, PaymentMode::credit); // credit: not recorded
        const HealthBreakdown part = healthOf(sales).breakdown[4];
        QCOMPARE(part.points, points);
        QCOMPARE(part.message, message);
    }

    // The lower limit belongs to the better grade: 80 is an A, 65 a B, 50 a C and 35 a D. The rows
    // for 79 and 34 sit just below a limit.
    void grade_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("grade");
        QTest::newRow("80") << 80 << "A";
        QTest::newRow("79") << 79 << "B";
        QTest::newRow("65") << 65 << "B";
        QTest::newRow("50") << 50 << "C";
        QTest::newRow("35") << 35 << "D";
        QTest::newRow("34") << 34 << "F";
    }
    void grade()
    {
        QFETCH(int, score);
        QFETCH(QString, grade);
        QCOMPARE(healthGrade(score), grade);
    }

    // At most three names are listed, and the ellipsis appears only when there are more: three
    // items show without it, five show A, B, C and then the mark.
    void outOfStockInsight_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("one") << 1 << "1 item out of stock" << "A — you may be losing sales right now.";
        QTest::newRow("three") << 3 << "3 items out of stock" << "A, B, C — you may be losing sales right now.";
        QTest::newRow("five") << 5 << "5 items out of stock" << "A, B, C… — you may be losing sales right now.";
    }
    void outOfStockInsight()
    {
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QList<InventoryItem> items;
        for (int i = 0; i < count; ++i)
            items << stockItem(QString(QChar('A' + i)), 0);
        const QList<Insight> insights = insightsOf(items);
        // One insight in all: an empty item is not reported again as low, although 0 is below its
        // alert level, and the general tip stays away once there is something to say.
        QCOMPARE(insights.size(), 1);
        QCOMPARE(insights[0].emoji, QStringLiteral("🔴"));
        QCOMPARE(insights[0].title, title);
        QCOMPARE(insights[0].body, body);
        QCOMPARE(insights[0].action, std::optional<QString>(QStringLiteral("stock")));
    }

    // All four items are low, Rice because 5 equals its alert level, but only the first three are
    // named, in the order given. Ada, at 60 days, is the one old debt, so the amount is her 3,000
    // without the 2,000 Bola has owed for 59 days.
    void stockAndDebtInsights()
    {
        const QList<InventoryItem> items = {stockItem("Oil", 2), stockItem("Rice", 5), stockItem("Salt", 1),
                                            stockItem("Soap", 3)};
        const QList<Customer> customers = {debtor("Ada", 3000, at(kAnalyticsNow).addDays(-60)),
                                           debtor("Bola", 2000, at(kAnalyticsNow).addDays(-59))};
        const QList<Insight> insights = insightsOf(items, customers);
        QCOMPARE(insights.size(), 2);
        QCOMPARE(insights[0].title, QStringLiteral("Low stock alert"));
        QCOMPARE(insights[0].body, QStringLiteral("Oil (2 left), Rice (5 left), Salt (1 left) — consider restocking soon."));
        QCOMPARE(insights[1].title, QStringLiteral("1 customer owes 60+ days"));
        QCOMPARE(insights[1].body, QStringLiteral("₦3,000 outstanding. Send reminders today."));
        QCOMPARE(insights[1].action, std::optional<QString>(QStringLiteral("credit")));
    }

    // An item never sold is judged by its creation date, and 60 days is the first that counts. An
    // item with sales is judged by the latest one: the sale 3 days ago, though on credit,
    // outweighs both the one 100 days ago and an age of 300 days.
    void notMovingAfterSixtyDays()
    {
        const QList<InventoryItem> items = {stockItem("Old", 9, 5, at(kAnalyticsNow).addDays(-60)),
                                            stockItem("Newer", 9, 5, at(kAnalyticsNow).addDays(-59)),
                                            stockItem("Sold lately", 9, 5, at(kAnalyticsNow).addDays(-300))};
        const QList<Sale> sales = {analyticsSale(at(kAnalyticsNow).addDays(-100), 10, PaymentMode::cash,
                                                 {analyticsLine("Sold lately", 1, 10)}),
                                   analyticsSale(at(kAnalyticsNow).addDays(-3), 10, PaymentMode::credit,
                                                 {analyticsLine("Sold lately", 1, 10)})};
        const QList<Insight> insights = insightsOf(items, {}, sales);
        QCOMPARE(insights[0].title, QStringLiteral("1 item not moving"));
        QCOMPARE(insights[0].body,
                 QStringLiteral("Old — hasn't sold in 60+ days. Consider a discount or replacing it."));
    }

    // 4,000 to 5,000 is a rise of exactly 25 percent and is reported. 5,000 to 6,000 rises by the
    // same 1,000 but only by 20 percent, so it is not. 5,030 gives 25.75 percent, shown as 26.
    // Without spending last month there is no percentage to give.
    void expenseRise_data()
    {
        QTest::addColumn<double>("lastMonth");
        QTest::addColumn<double>("thisMonth");
        QTest::addColumn<QString>("title"); // empty: no insight
        QTest::newRow("rise under 1,000") << 4000.0 << 4900.0 << "";
        QTest::newRow("rise under 25 %") << 5000.0 << 6000.0 << "";
        QTest::newRow("exactly 25 %") << 4000.0 << 5000.0 << "Rent spending is up 25%";
        QTest::newRow("rounded to a whole") << 4000.0 << 5030.0 << "Rent spending is up 26%";
        QTest::newRow("nothing last month") << 0.0 << 5000.0 << "";
    }
    void expenseRise()
    {
        QFETCH(double, lastMonth);
        QFETCH(double, thisMonth);
        QFETCH(QString, title);
        QList<ExpenseRecord> expenses = {spent(at("2025-03-02T00:00:00"), thisMonth)};
        if (lastMonth > 0)
            expenses << spent(at("2025-02-01T00:00:00"), lastMonth);
        // If this were counted as last month, the base would be 104,000 and no row would show a
        // rise. In the row with nothing last month it must not serve as the base either.
        expenses << spent(at("2025-01-31T23:00:00"), 100000); // before last month: not counted
        QList<Insight> insights = insightsOf({}, {}, {}, expenses);
        QCOMPARE(insights.size(), 1);
        if (title.isEmpty()) {
            QCOMPARE(insights[0].title, QStringLiteral("Tovra Agent"));
        } else {
            QCOMPARE(insights[0].title, title);
            QCOMPARE(insights[0].body, formatNaira(thisMonth) + QStringLiteral(" this month vs ")
                                           + formatNaira(lastMonth) + QStringLiteral(" last month — worth a closer look."));
        }
    }

    // Ada last bought 61 days ago and is named. Bola's single sale was voided, so it counts as no
    // visit at all and there is nothing to come back from. The profit is 8,000 - 3,000 = 5,000, as
    // Ada's sale falls in January.
    void customersNotBackAndMonthProfit()
    {
        Sale ada = analyticsSale(at(kAnalyticsNow).addDays(-61), 100);
        ada.customerId = QStringLiteral("Ada");
        Sale onlyVoided = analyticsSale(at(kAnalyticsNow).addDays(-90), 100);
        onlyVoided.customerId = QStringLiteral("Bola");
        onlyVoided.voided = true;
        Sale profit = analyticsSale(at("2025-03-14T10:00:00"), 8000, PaymentMode::cash, {analyticsLine("Fan", 1, 8000, 3000)});
        const QList<Insight> insights = insightsOf({}, {debtor("Ada", 0, std::nullopt), debtor("Bola", 0, std::nullopt)},
                                                   {ada, onlyVoided, profit});
        QCOMPARE(insights.size(), 2);
        QCOMPARE(insights[0].title, QStringLiteral("1 customer hasn't been back in a while"));
        QCOMPARE(insights[0].body, QStringLiteral("Ada — a reminder message could bring them back."));
        QCOMPARE(insights[1].title, QStringLiteral("Month profit: ₦5,000"));
        QCOMPARE(insights[1].body, QStringLiteral("You earned ₦5,000 more than you spent this month."));

        // A month at a loss says nothing of profit; one sale today is "1 sale".
        Sale loss = analyticsSale(at("2025-03-15T08:00:00"), 1000, PaymentMode::credit, {analyticsLine("Fan", 1, 1000, 3000)});
        // The sale loses 2,000, so no profit insight appears and the general tip is left alone in
        // the list. Its total for today includes the credit sale, unlike the seven-day chart.
        const QList<Insight> closing = insightsOf({}, {}, {loss});
        QCOMPARE(closing.size(), 1);
        QCOMPARE(closing[0].body, QStringLiteral("Today so far: ₦1,000 across 1 sale. Keep going! 💪"));
    }

    // The greeting changes on the hour, at 12:00 and at 17:00, so the rows hold the minute before
    // each change and the change itself.
    void greeting_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("11:59") << "2025-03-15T11:59:00" << "Good morning";
        QTest::newRow("12:00") << "2025-03-15T12:00:00" << "Good afternoon";
        QTest::newRow("16:59") << "2025-03-15T16:59:00" << "Good afternoon";
        QTest::newRow("17:00") << "2025-03-15T17:00:00" << "Good evening";
    }
    void greeting()
    {
        QFETCH(QString, time);
        QFETCH(QString, greeting);
        fixClock(*DateTime::parse(time));
        QCOMPARE(greetingText(), greeting);
    }
};

// The guiless form starts a core application without a window system, which is enough for
// calculations. The include after it is needed because the Q_OBJECT class is defined in a source
// file, and its generated code must be compiled along with it.
QTEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
