/*
 * Checks that the home and analytics figures come out the same from two sources: the store's own
 * dashboard read, and its plain lists filtered and ranked by the test. FigureBusiness fills a
 * store with records set around a fixed clock; for each scope a request is built, read by the
 * store and rebuilt by recordsFromTheLists. Both sets then go through the same figures function
 * with the same products, customers and batches, so a difference can only come from the records.
 * Lists are flattened to lines of text before they are compared. No expected amounts are written
 * down: a change to a shared rule moves both sides alike.
 */
#include "core/storage/app_database.h"
#include "features/home/home_figures.h"
#include "features/home/home_rules.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/server_records.h"
#include "support/sale_rows.h"
#include "support/store_fixture.h"

#include <QTest>

using salerows::sale;
using salerows::stockLine;

namespace {

// The two branches share the records between them, so a scope that mixes them up changes the
// totals of a single-branch row.
const QString kFigIkeja = QStringLiteral("loc-ikeja");
const QString kFigLekki = QStringLiteral("loc-lekki");

// The application's clock for these figures: a Monday evening, the last
// day of the month (Lagos time, as every test runs).
const char *const kFigNow = "2025-03-31T20:00:00.000";

// A month of a business at two branches, with what changes the figures at
// their edges: sales one millisecond either side of midnight and of the
// month's start, voided sales and income, credit, split, card and transfer
// sales, an item renamed part-way, two items sold under one name, the
// income a sale or an agent transaction books beside the income of its
// own, debt repaid today and yesterday, spending up on last month, voided
// agent transactions, a sale dated tomorrow, and a customer and items that
// have gone quiet.
struct FigureBusiness
{
    // Kept in the order they were added, because the income below is derived from this list once
    // all the sales are complete.
    QList<Sale> sales;

    explicit FigureBusiness(StoreFixture &f)
    {
        // Returns a reference into the list so the caller can add payments or a voided mark. It
        // holds only until the next add, which may move the list's storage, so each use comes
        // straight after the call.
        const auto add = [&](const char *id, QList<SaleItem> lines, const QString &type, const char *when,
                             const QString &location, std::optional<QString> customerId = {}) -> Sale & {
            Sale s = sale(f.bizId, QString::fromLatin1(id), lines, type, when);
            s.locationId = location;
            s.customerId = customerId;
            sales << s;
            return sales.last();
        };
        // Overwrites only the name of the line, so one item id can appear under several names and
        // two ids under one name.
        const auto renamed = [](const char *id, const char *name, qint64 qty, double price, double cost) {
            SaleItem line = stockLine(QString::fromLatin1(id), qty, price, cost);
            line.name = QString::fromLatin1(name);
            return line;
        };
        // The only sale of c-gone, 70 days before the clock's date, which makes this the customer
        // who has gone quiet.
        add("s-january", {stockLine("rice", 1, 2500, 1500)}, PaymentMode::cash, "2025-01-20T10:00:00.000", kFigIkeja,
            QStringLiteral("c-gone"));
        // The last millisecond of February; the next sale falls on the first instant of March, so
        // a month boundary off by one millisecond moves one of them.
        add("s-feb-last", {stockLine("rice", 2, 2500, 1500)}, PaymentMode::cash, "2025-02-28T23:59:59.999",
            kFigIkeja, QStringLiteral("c-1"));
        add("s-march-first", {stockLine("beans", 3, 900, 600)}, PaymentMode::transfer, "2025-03-01T00:00:00.000",
            kFigLekki, QStringLiteral("c-1"));
        // The same rice id is sold as Rice here and as Rice 50kg on 20 March, the name the product
        // list also uses.
        add("s-renamed-old", {renamed("rice", "Rice", 4, 2500, 1500)}, PaymentMode::cash, "2025-03-05T12:00:00.000",
            kFigIkeja);
        add("s-renamed-new", {renamed("rice", "Rice 50kg", 1, 60000, 40000)}, PaymentMode::credit,
            "2025-03-20T12:00:00.000", kFigLekki, QStringLiteral("c-1"));
        // Two ids under the single name Oil: 2 x 1,800 + 1 x 2,100 = 5,700, which grouping by id
        // would split into 3,600 and 2,100.
        add("s-one-name", {renamed("oil-a", "Oil", 2, 1800, 1200), renamed("oil-b", "Oil", 1, 2100, 1300)},
            PaymentMode::pos, "2025-03-25T09:30:00.000", kFigIkeja, QStringLiteral("c-2"));
        Sale &split = add("s-split", {stockLine("rice", 2, 2500, 1500), stockLine("salt", 5, 300, 100)},
                          PaymentMode::split, "2025-03-28T16:00:00.000", kFigLekki, QStringLiteral("c-2"));
        // The parts add up to the lines: 2 x 2,500 + 5 x 300 = 6,500, of which 4,000 is cash and
        // 2,500 is owed.
        split.payments = {SalePayment{PaymentMode::cash, 4000}, SalePayment{PaymentMode::credit, 2500}};
        // One millisecond before today begins; s-midnight is the first instant of today.
        add("s-before-midnight", {stockLine("salt", 2, 300, 100)}, PaymentMode::cash, "2025-03-30T23:59:59.999",
            kFigIkeja);
        add("s-midnight", {stockLine("beans", 1, 900, 600)}, PaymentMode::cash, "2025-03-31T00:00:00.000", kFigIkeja);
        add("s-today-credit", {stockLine("rice", 3, 2500, 1500)}, PaymentMode::credit, "2025-03-31T11:00:00.000",
            kFigLekki, QStringLiteral("c-1"));
        Sale &todaySplit = add("s-today-split", {stockLine("tea", 4, 400, 200)}, PaymentMode::split,
                               "2025-03-31T13:00:00.000", kFigIkeja, QStringLiteral("c-2"));
        // Again the parts match the lines, 4 x 400 = 1,600, with 1,000 paid today and 600 left on
        // credit.
        todaySplit.payments = {SalePayment{PaymentMode::transfer, 1000}, SalePayment{PaymentMode::credit, 600}};
        add("s-today-card", {stockLine("oil-a", 1, 1800, 1200)}, PaymentMode::pos, "2025-03-31T18:00:00.000",
            kFigLekki);
        // The price is far above everything else sold, so a voided sale that slipped into a total
        // or a ranking would be plain to see.
        add("s-today-voided", {stockLine("gold", 1, 900000, 1)}, PaymentMode::cash, "2025-03-31T19:00:00.000",
            kFigIkeja, QStringLiteral("c-3"))
            .voided = true;
        // Stamped by a computer whose clock runs ahead.
        add("s-tomorrow", {stockLine("soap", 1, 800, 500)}, PaymentMode::cash, "2025-04-01T09:00:00.000", kFigLekki,
            QStringLiteral("c-2"));
        add("s-voided-month", {stockLine("gold", 1, 500000, 1)}, PaymentMode::transfer, "2025-03-12T19:00:00.000",
            kFigLekki)
            .voided = true;
        // Stored only now, after the payments and voided marks were set; writing inside add would
        // have saved the sales without them.
        for (const Sale &s : sales)
            f.db->addSale(s);

        // One counter runs through income, expenses and agent transactions, so a number is not
        // used twice whatever the prefix.
        int n = 0;
        const auto income = [&](const QString &category, double amount, const char *when, const QString &location,
                                bool voided = false) {
            IncomeRecord r;
            r.id = QStringLiteral("i-%1").arg(++n);
            r.bizId = f.bizId;
            r.locationId = location;
            r.category = category;
            r.description = category;
            r.amount = amount;
            r.date = at(when);
            r.createdAt = r.date;
            r.voided = voided;
            f.db->addIncome(r);
        };
        // A sales income record for each sale not wholly on credit, dated today whatever the
        // sale's own day, and booked for voided sales too. January's sale thus has income dated 31
        // March. Two of the 15 sales are credit, so n is 13 afterwards. The location can be
        // dereferenced because add sets it on each sale.
        for (const Sale &s : sales) {
            if (s.type != PaymentMode::credit)
                income(IncomeRecord::categorySales, s.total, "2025-03-31T00:00:00.000", *s.locationId);
        }
        // Equals the commissions of today's two agent transactions that stand, 100 + 50.
        income(IncomeRecord::categoryPosCommission, 150, "2025-03-31T10:00:00.000", kFigIkeja);
        income(IncomeRecord::categoryCreditReceived, 3000, "2025-03-31T09:00:00.000", kFigLekki);
        // Debt repaid in the last millisecond of yesterday, against 3,000 repaid today: only a day
        // boundary keeps the two apart.
        income(IncomeRecord::categoryCreditReceived, 1000, "2025-03-30T23:59:59.999", kFigLekki);
        // Income of an ordinary category on each edge: the first instant of today, the first of
        // the month, the last millisecond of February, and one voided record inside the month.
        income(QStringLiteral("Hall rent"), 7000, "2025-03-31T00:00:00.000", kFigIkeja);
        income(QStringLiteral("Hall rent"), 5000, "2025-03-01T00:00:00.000", kFigLekki);
        income(QStringLiteral("Hall rent"), 9000, "2025-02-28T23:59:59.999", kFigLekki);
        income(QStringLiteral("Hall rent"), 8000, "2025-03-15T12:00:00.000", kFigIkeja, true);

        // Date and creation time are set alike, so a record falls in the same window whichever of
        // the two is used to select it.
        const auto expense = [&](const QString &category, double amount, const char *when, const QString &location,
                                 bool voided = false) {
            ExpenseRecord e;
            e.id = QStringLiteral("e-%1").arg(++n);
            e.bizId = f.bizId;
            e.locationId = location;
            e.category = category;
            e.description = category;
            e.amount = amount;
            e.date = at(when);
            e.createdAt = e.date;
            e.voided = voided;
            f.db->addExpense(e);
        };
        // Fuel goes from 2,000 in February to 6,000 + 4,000 = 10,000 in March, the rise in
        // spending on last month.
        expense(QStringLiteral("Fuel"), 2000, "2025-02-10T08:00:00.000", kFigIkeja);
        expense(QStringLiteral("Fuel"), 6000, "2025-03-31T08:00:00.000", kFigIkeja);
        expense(QStringLiteral("Fuel"), 4000, "2025-03-03T08:00:00.000", kFigLekki);
        expense(ExpenseRecord::categoryPosFloat, 50000, "2025-03-31T07:00:00.000", kFigIkeja);
        expense(QStringLiteral("Rent"), 30000, "2025-03-01T00:00:00.000", kFigLekki);
        // The last millisecond of January, just outside the month that March is compared with.
        expense(QStringLiteral("Rent"), 30000, "2025-01-31T23:59:59.999", kFigLekki);
        expense(QStringLiteral("Rent"), 90000, "2025-03-20T08:00:00.000", kFigIkeja, true);

        // The reference repeats the id, which the shared counter keeps distinct.
        const auto agent = [&](const QString &type, double amount, double commission, const char *when,
                               const QString &location, bool voided = false) {
            POSTransaction t;
            t.id = QStringLiteral("p-%1").arg(++n);
            t.bizId = f.bizId;
            t.locationId = location;
            t.ref = t.id;
            t.type = type;
            t.amount = amount;
            t.commission = commission;
            t.staffId = QStringLiteral("staff-1");
            t.voided = voided;
            t.createdAt = at(when);
            f.db->addPOSTransaction(t);
        };
        // The March transactions that stand carry 100 + 50 + 20 = 170 in commission over both
        // branches. The voided one would add 200, and the one in the last millisecond of February
        // 40.
        agent(POSTransaction::typeTransfer, 20000, 100, "2025-03-31T10:00:00.000", kFigIkeja);
        agent(POSTransaction::typeWithdrawal, 10000, 50, "2025-03-31T00:00:00.000", kFigLekki);
        agent(POSTransaction::typeWithdrawal, 30000, 200, "2025-03-31T12:00:00.000", kFigIkeja, true);
        agent(POSTransaction::typeAirtime, 1000, 20, "2025-03-14T12:00:00.000", kFigLekki);
        agent(POSTransaction::typeTransfer, 5000, 40, "2025-02-28T23:59:59.999", kFigIkeja);
    }
};

// These products are handed to the figures directly and not written to the store. Beans stand
// below their alert level and salt is at zero, while rice, oil and soap are above theirs. Tea,
// gold and oil-b are sold without a product here.
QList<InventoryItem> figureProducts(const QString &bizId)
{
    QList<InventoryItem> out;
    const auto add = [&](const char *id, const char *name, qint64 qty, qint64 lowAlert) {
        InventoryItem i = stockrows::item(bizId, QString::fromLatin1(id), QString::fromLatin1(name), 1000);
        i.qty = qty;
        i.lowAlert = lowAlert;
        out << i;
    };
    add("rice", "Rice 50kg", 40, 5);
    add("beans", "beans", 3, 5);
    add("salt", "salt", 0, 5);
    add("oil-a", "Oil", 12, 2);
    add("soap", "Soap", 9, 2); // sold only on a date still to come
    return out;
}

// Only c-1 owes anything, 12,000 since 15 January, 75 days before the clock's date. The c-3 of the
// voided sale is left out of the list.
QList<Customer> figureCustomers(const QString &bizId)
{
    QList<Customer> out;
    for (const char *id : {"c-1", "c-2", "c-gone"}) {
        Customer c = salerows::customer(bizId, QString::fromLatin1(id));
        c.name = QString::fromLatin1(id).toUpper();
        out << c;
    }
    out[0].totalOwed = 12000;
    out[0].debtSince = at("2025-01-15T10:00:00.000");
    return out;
}

// One batch opened before the month and still open, one opened in March and closed on the first
// instant of today with 1,500 of its 4,000 left. The open one keeps its default status and has no
// closing time.
QList<MenuBatchValue> figureBatches()
{
    MenuBatchValue open;
    open.id = QStringLiteral("b-open");
    open.itemId = QStringLiteral("rice");
    open.totalCost = 9000;
    open.openedAt = at("2025-02-20T08:00:00.000");
    MenuBatchValue closed;
    closed.id = QStringLiteral("b-closed");
    closed.itemId = QStringLiteral("beans");
    closed.totalCost = 4000;
    closed.valueLeft = 1500;
    closed.status = MenuBatchValue::statusClosed;
    closed.openedAt = at("2025-03-02T08:00:00.000");
    closed.closedAt = at("2025-03-31T00:00:00.000");
    return {open, closed};
}

// The records as the store's own lists of the window give them, kept to
// the request's scope here, and the all-time figures worked out over
// every stored sale: what the figures were computed from before the store
// worked any of it out itself. The returns and the weekdays' takings are
// the read's own (the weekdays are checked against every sale apart).
DashboardRecords recordsFromTheLists(AppDatabase &db, const DashboardRequest &r, const QList<Customer> &customers,
                                     const DashboardRecords &read)
{
    // Without a location each record that isn't voided passes; with one, a record must carry the
    // same location, so one without any is dropped.
    const auto inScope = [&](const auto &record) {
        return !record.voided && (!r.locationId || record.locationId == r.locationId);
    };
    DashboardRecords out;
    for (const Sale &s : db.getSales(r.bizId, r.salesFrom, r.to))
        if (inScope(s))
            out.sales << s;
    for (const IncomeRecord &i : db.getIncome(r.bizId, r.salesFrom, r.to))
        if (inScope(i))
            out.income << i;
    // Expenses start at recordsFrom, the other three lists at salesFrom, as the request keeps
    // separate starts for them.
    for (const ExpenseRecord &e : db.getExpenses(r.bizId, r.recordsFrom, r.to))
        if (inScope(e))
            out.expenses << e;
    // The voided check is left out here on purpose of the comparison: voided agent transactions
    // stay in the records, and the figures decide what they count for.
    for (const POSTransaction &t : db.getPOSTransactions(r.bizId, r.salesFrom, r.to))
        if (!r.locationId || t.locationId == r.locationId)
            out.posTransactions << t;
    out.deviceReturns = read.deviceReturns;
    out.productReturns = read.productReturns;

    QList<Sale> every;
    // The range is wide enough for every sale of the fixture, the one dated tomorrow included.
    for (const Sale &s : db.getSales(r.bizId, at("2000-01-01T00:00:00.000"), at("2100-01-01T00:00:00.000")))
        if (inScope(s))
            every << s;
    QList<Sale> recent = every;
    // Last sales by item name look back only to soldSince, but last sales by customer use the
    // whole history, so a customer's old sale is still found.
    recent.removeIf([&](const Sale &s) { return s.createdAt < r.soldSince; });
    out.recency.lastSoldByName = salesRecency(recent).lastSoldByName;
    out.recency.lastSaleByCustomer = salesRecency(every).lastSaleByCustomer;
    // Without rankings these lists stay empty, as they are only worked out for a request that asks
    // for them.
    if (r.rankings) {
        out.bestSellers = topItems(every, 5);
        out.topCustomers = topCustomers(every, customers);
        out.weekTakings = read.weekTakings;
        // QCOMPARE leaves its function with a bare return, which a function returning records
        // can't contain, so it runs inside a lambda returning nothing. A failure leaves only the
        // lambda; the caller has to ask currentTestFailed afterwards.
        [&] { QCOMPARE(peakDaysFrom(read.weekTakings), peakDayForecast(every)); }();
    }
    return out;
}

// Ids in list order, so a comparison catches a different order as well as a missing sale.
QStringList idsOf(const QList<Sale> &sales)
{
    QStringList ids;
    for (const Sale &s : sales)
        ids << s.id;
    return ids;
}

// One line per insight, health part and ranking, so a difference names itself.
QStringList insightLines(const QList<Insight> &insights)
{
    QStringList out;
    // An insight without an action ends in an empty field, which keeps the number of fields the
    // same on each line.
    for (const Insight &i : insights)
        out << i.emoji + u'|' + i.title + u'|' + i.body + u'|' + i.action.value_or(QString());
    return out;
}

// The total score and grade come first, then one line for each part, so a changed total can be
// traced to the part behind it.
QStringList healthLines(const HealthScore &h)
{
    QStringList out{QString::number(h.score) + u'|' + h.grade};
    for (const HealthBreakdown &b : h.breakdown)
        out << b.label + u'|' + QString::number(b.points) + u'|' + QString::number(b.maxPoints) + u'|' + b.message;
    return out;
}

// Four lists in one, each line opening with its kind, so a row missing from one list can't pass
// for a row of the next. Money is written to two decimals and the daily averages to four; smaller
// differences don't count.
QStringList rankingLines(const QList<TopItem> &items, const QList<TopCustomer> &customers,
                         const QList<PeakDay> &days, const QList<DaySales> &week)
{
    QStringList out;
    for (const TopItem &i : items)
        out << QStringLiteral("item %1 %2 %3").arg(i.name).arg(i.qty).arg(i.revenue, 0, 'f', 2);
    for (const TopCustomer &c : customers)
        out << QStringLiteral("customer %1 %2 %3").arg(c.name).arg(c.salesCount).arg(c.totalSpent, 0, 'f', 2);
    for (const PeakDay &d : days)
        out << QStringLiteral("day %1 %2").arg(d.day).arg(d.average, 0, 'f', 4);
    for (const DaySales &d : week)
        out << QStringLiteral("week %1 %2").arg(d.label).arg(d.amount, 0, 'f', 2);
    return out;
}

} // namespace

class TestHomeFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this after each data row, even a failed one, so the fixed clock doesn't carry
    // over into the next.
    void cleanup() { setClockForTesting(nullptr); }

    // Every figure the home and the analytics screen show is the same from
    // the store's read as from the records of the plain lists, for the
    // whole business and for each branch, for the owner with the agent desk
    // and for a manager without it.
    void figuresFromTheReadAreThoseOfTheRecords_data()
    {
        // An unset location stands for the whole business.
        QTest::addColumn<std::optional<QString>>("location");
        // One flag feeds both of the last two arguments of homeFigures, so the owner and the agent
        // desk are switched together.
        QTest::addColumn<bool>("ownerWithDesk");
        QTest::newRow("whole business, owner") << std::optional<QString>() << true;
        QTest::newRow("whole business, manager") << std::optional<QString>() << false;
        QTest::newRow("one branch, owner") << std::optional<QString>(kFigIkeja) << true;
        QTest::newRow("the other branch, owner") << std::optional<QString>(kFigLekki) << true;
    }
    void figuresFromTheReadAreThoseOfTheRecords()
    {
        QFETCH(std::optional<QString>, location);
        QFETCH(bool, ownerWithDesk);
        StoreFixture f;
        // Building the object fills the store; its own list of sales isn't needed again.
        const FigureBusiness business(f);
        // Fixed before the requests are made, since they are given no date of their own. Today is
        // then 31 March and the month began on the 1st.
        fixClock(at(kFigNow));
        const QList<InventoryItem> products = figureProducts(f.bizId);
        const QList<Customer> customers = figureCustomers(f.bizId);
        // The store gets the same customers that are passed to the figures, so both sides can put
        // the same names in their rankings.
        for (const Customer &c : customers)
            f.db->upsertCustomer(c);
        const QList<MenuBatchValue> batches = figureBatches();

        const DashboardRequest homeRequest = home::dashboardRequest(f.bizId, location, false);
        const DashboardRecords read = f.db->getDashboardRecords(homeRequest);
        const DashboardRecords listed = recordsFromTheLists(*f.db, homeRequest, customers, read);
        // Stops here if the check inside recordsFromTheLists failed, as that failure didn't end
        // this test by itself.
        QVERIFY(!QTest::currentTestFailed());
        // Two empty sets of records would compare equal and prove nothing.
        QVERIFY(!listed.sales.isEmpty());
        QCOMPARE(read.recency.lastSoldByName, listed.recency.lastSoldByName);
        QCOMPARE(read.recency.lastSaleByCustomer, listed.recency.lastSaleByCustomer);

        const home::HomeFigures want =
            home::homeFigures(listed, location, products, customers, batches, ownerWithDesk, ownerWithDesk);
        const home::HomeFigures got =
            home::homeFigures(read, location, products, customers, batches, ownerWithDesk, ownerWithDesk);
        // Guards the day's figures in the same way: the scope must have sales today, which both
        // branches do.
        QVERIFY(!want.todaySales.isEmpty());
        QCOMPARE(idsOf(got.todaySales), idsOf(want.todaySales));
        QCOMPARE(got.paidToday, want.paidToday);
        QCOMPARE(got.cashToday, want.cashToday);
        QCOMPARE(got.agentToday, want.agentToday);
        QCOMPARE(got.daySales, want.daySales);
        QCOMPARE(got.netToday, want.netToday);
        QCOMPARE(got.collected, want.collected);
        QCOMPARE(insightLines(got.insights), insightLines(want.insights));
        // Whether a score exists is compared first, so both optionals hold a value when they are
        // dereferenced.
        QCOMPARE(got.health.has_value(), want.health.has_value());
        if (want.health)
            QCOMPARE(healthLines(*got.health), healthLines(*want.health));
        QCOMPARE(got.monthProfit, want.monthProfit);

        const DashboardRequest analyticsRequest = home::dashboardRequest(f.bizId, location, true);
        const DashboardRecords readAll = f.db->getDashboardRecords(analyticsRequest);
        const DashboardRecords listedAll = recordsFromTheLists(*f.db, analyticsRequest, customers, readAll);
        QVERIFY(!QTest::currentTestFailed());
        // Here a comes from the lists and b from the read. No location is passed, so the branch is
        // decided by the records alone.
        const home::AnalyticsFigures a = home::analyticsFigures(listedAll, products, customers, batches);
        const home::AnalyticsFigures b = home::analyticsFigures(readAll, products, customers, batches);
        // Shows that this request did ask for rankings, without which the comparison of the
        // ranking lines would be between empty lists.
        QVERIFY(!a.bestSellers.isEmpty());
        QCOMPARE(b.month.revenue, a.month.revenue);
        QCOMPARE(b.month.costs, a.month.costs);
        QCOMPARE(b.month.netProfit, a.month.netProfit);
        QCOMPARE(b.net, a.net);
        QCOMPARE(b.forecast.projected, a.forecast.projected);
        QCOMPARE(b.forecast.dailyAverage, a.forecast.dailyAverage);
        QCOMPARE(b.forecast.daysElapsed, a.forecast.daysElapsed);
        QCOMPARE(rankingLines(b.bestSellers, b.topCustomers, b.busiest, b.week),
                 rankingLines(a.bestSellers, a.topCustomers, a.busiest, a.week));
        QCOMPARE(b.agentCommission, a.agentCommission);
        QCOMPARE(b.agentVolume, a.agentVolume);
        QCOMPARE(b.transfers, a.transfers);
        QCOMPARE(b.withdrawals, a.withdrawals);
        QCOMPARE(healthLines(b.health), healthLines(a.health));
    }
};

QTEST_MAIN(TestHomeFigures)
#include "tst_home_figures.moc"
