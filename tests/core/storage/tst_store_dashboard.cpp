#include "core/storage/app_database.h"
#include "shared/models/customer.h"
#include "core/storage/money_books.h"
#include "shared/models/dashboard_records.h"
#include "shared/models/device_unit.h"
#include "support/sale_rows.h"
#include "support/wait_task.h"

#include <QTest>

using salerows::customer;
using salerows::sale;
using salerows::stockLine;

namespace {

const QString kIkeja = QStringLiteral("loc-ikeja");
const QString kLekki = QStringLiteral("loc-lekki");

// Sales over two weeks of March 2025 at two branches: cash, transfer,
// credit and split sales, customers named in the list, only on the sale or
// nowhere, one voided sale, and lines whose names repeat.
QList<Sale> dashboardSales(const QString &bizId)
{
    QList<Sale> out;
    const auto add = [&](const char *id, QList<SaleItem> lines, const QString &type, const char *when,
                         const QString &location, std::optional<QString> customerId = {},
                         std::optional<QString> customerName = {}) {
        Sale s = sale(bizId, QString::fromLatin1(id), lines, type, when);
        s.locationId = location;
        s.customerId = customerId;
        s.customerName = customerName;
        out << s;
        return &out.last();
    };
    add("s1", {stockLine("Rice", 2, 2500, 1500), stockLine("Oil", 1, 1800, 1200)}, PaymentMode::cash,
        "2025-03-03T09:00:00.000", kIkeja, QStringLiteral("c-1"), QStringLiteral("Old name"));
    add("s2", {stockLine("Rice", 1, 2500, 1500)}, PaymentMode::transfer, "2025-03-03T15:30:00.000", kIkeja);
    add("s3", {stockLine("Beans", 4, 900, 600)}, PaymentMode::credit, "2025-03-04T10:00:00.000", kLekki,
        QStringLiteral("c-2"));
    Sale *split = add("s4", {stockLine("Oil", 3, 1800, 1200)}, PaymentMode::split, "2025-03-10T11:00:00.000", kLekki,
                      QStringLiteral("c-9"), QStringLiteral("Walk-in Kemi"));
    split->payments = {SalePayment{PaymentMode::cash, 4000}, SalePayment{PaymentMode::credit, 1400}};
    add("s5", {stockLine("Sugar", 1, 700, 500)}, PaymentMode::pos, "2025-03-10T18:00:00.000", kIkeja,
        QStringLiteral("c-1"));
    Sale *voided = add("s6", {stockLine("Gold", 1, 900000, 1)}, PaymentMode::cash, "2025-03-11T12:00:00.000", kIkeja,
                       QStringLiteral("c-3"));
    voided->voided = true;
    add("s7", {stockLine("Salt", 1, 300, 100), stockLine("Rice", 1, 2500, 1500)}, PaymentMode::cash,
        "2025-03-17T08:00:00.000", kIkeja, {}, QStringLiteral("No id"));
    add("s8", {stockLine("Tea", 2, 400, 200)}, PaymentMode::cash, "2025-03-14T08:00:00.000", kLekki,
        QStringLiteral("c-4"));
    return out;
}

DashboardRequest wholeMarch(const QString &bizId, const std::optional<QString> &location)
{
    DashboardRequest r;
    r.bizId = bizId;
    r.locationId = location;
    r.salesFrom = at("2025-03-01T00:00:00.000");
    r.recordsFrom = r.salesFrom;
    r.to = at("2025-03-31T23:59:59.999999");
    r.soldSince = at("2025-03-10T00:00:00.000");
    r.rankings = true;
    return r;
}

QList<Sale> inBranch(const QList<Sale> &sales, const std::optional<QString> &location)
{
    QList<Sale> kept;
    for (const Sale &s : sales) {
        if (!location || s.locationId == location)
            kept << s;
    }
    return kept;
}

// The all-time best sellers and the recent line names the store worked out
// are what every stored sale, read back and summed here, gives.
void compareWithEveryStoredSale(StoreFixture &f, const std::optional<QString> &location)
{
    const DashboardRequest request = wholeMarch(f.bizId, location);
    const DashboardRecords got = f.db->getDashboardRecords(request);
    const QList<Sale> scoped = inBranch(f.db->getSales(f.bizId, at("2025-01-01T00:00:00.000"), request.to), location);
    const QList<TopItem> items = topItems(scoped, 5);
    QCOMPARE(got.bestSellers.size(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(got.bestSellers[i].name, items[i].name);
        QCOMPARE(got.bestSellers[i].qty, items[i].qty);
        QCOMPARE(got.bestSellers[i].revenue, items[i].revenue);
    }
    QList<Sale> recent = scoped;
    recent.removeIf([&](const Sale &s) { return s.createdAt < request.soldSince; });
    QCOMPARE(got.recency.lastSoldByName, salesRecency(recent).lastSoldByName);
}

} // namespace

class TestStoreDashboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What the database works out over all time is what the figures would
    // be over every sale loaded, for the whole business and for a branch.
    void aggregatesMatchTheFiguresOfEverySale_data()
    {
        QTest::addColumn<std::optional<QString>>("location");
        QTest::newRow("whole business") << std::optional<QString>();
        QTest::newRow("one branch") << std::optional<QString>(kIkeja);
        QTest::newRow("the other branch") << std::optional<QString>(kLekki);
    }
    void aggregatesMatchTheFiguresOfEverySale()
    {
        QFETCH(std::optional<QString>, location);
        StoreFixture f;
        Customer known = customer(f.bizId, QStringLiteral("c-1"));
        known.name = QStringLiteral("Mama Chidi");
        f.db->upsertCustomer(known);
        const QList<Sale> sales = dashboardSales(f.bizId);
        for (const Sale &s : sales)
            f.sql().insertOrReplace(QStringLiteral("sales"), s.toJson());

        const DashboardRecords got = waitTask(f.db->getDashboardRecordsOffThread(wholeMarch(f.bizId, location)));
        const QList<Sale> scoped = inBranch(sales, location);

        QList<Sale> live = scoped;
        live.removeIf([](const Sale &s) { return s.voided; });
        QCOMPARE(got.sales.size(), live.size());

        const QList<TopItem> items = topItems(scoped, 5);
        QCOMPARE(got.bestSellers.size(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(got.bestSellers[i].name, items[i].name);
            QCOMPARE(got.bestSellers[i].qty, items[i].qty);
            QCOMPARE(got.bestSellers[i].revenue, items[i].revenue);
        }
        const QList<TopCustomer> customers = topCustomers(scoped, {known});
        QCOMPARE(got.topCustomers.size(), customers.size());
        for (int i = 0; i < customers.size(); ++i) {
            QCOMPARE(got.topCustomers[i].name, customers[i].name);
            QCOMPARE(got.topCustomers[i].salesCount, customers[i].salesCount);
            QCOMPARE(got.topCustomers[i].totalSpent, customers[i].totalSpent);
        }
        QCOMPARE(peakDaysFrom(got.weekTakings), peakDayForecast(scoped));

        const SalesRecency all = salesRecency(scoped);
        QCOMPARE(got.recency.lastSaleByCustomer, all.lastSaleByCustomer);
        // Line names only from soldSince on.
        QList<Sale> recent = scoped;
        recent.removeIf([](const Sale &s) { return s.createdAt < at("2025-03-10T00:00:00.000"); });
        QCOMPARE(got.recency.lastSoldByName, salesRecency(recent).lastSoldByName);
    }

    // The figures over the sales' lines follow every way a stored sale
    // changes: a void, a second write of the same sale with other lines (as
    // INSERT OR REPLACE and as the pull's upsert), a move to another branch,
    // a removal (the restore's wipe); a sale whose lines are not readable
    // is stored all the same and, once removed, leaves nothing behind.
    void lineFiguresFollowEveryWriteOfASale_data()
    {
        QTest::addColumn<QString>("write");
        for (const char *write : {"void", "replace", "upsert", "move", "delete", "unreadable", "synced"})
            QTest::newRow(write) << QString::fromLatin1(write);
    }
    void lineFiguresFollowEveryWriteOfASale()
    {
        QFETCH(QString, write);
        StoreFixture f;
        for (const Sale &s : dashboardSales(f.bizId))
            f.db->addSale(s);
        AppDatabaseTestAccess sql = f.sql();
        if (write == u"void") {
            sql.exec(QStringLiteral("UPDATE sales SET voided = 1 WHERE id = 's1'"));
        } else if (write == u"replace") {
            Sale again = sale(f.bizId, QStringLiteral("s2"), {stockLine("Beans", 10, 950, 600)}, PaymentMode::cash,
                              "2025-03-12T15:30:00.000");
            again.locationId = kLekki;
            sql.insertOrReplace(QStringLiteral("sales"), again.toJson());
        } else if (write == u"upsert") {
            const QString lines = QStringLiteral(R"([{"id":"Oil","name":"Oil","qty":7,"total":12601,"cost_price":1200}])");
            sql.exec(QStringLiteral("INSERT INTO sales (id, biz_id, ref, items, staff_id, location_id, created_at) "
                                    "VALUES ('s5', ?, 'R5', ?, 'u', ?, '2025-03-12T09:00:00.000') ON CONFLICT(id) "
                                    "DO UPDATE SET items = excluded.items, created_at = excluded.created_at"),
                     {f.bizId, lines, kIkeja});
        } else if (write == u"move") {
            sql.exec(QStringLiteral("UPDATE sales SET location_id = ? WHERE id = 's7'"), {kLekki});
        } else if (write == u"delete") {
            sql.exec(QStringLiteral("DELETE FROM sales WHERE id IN ('s1', 's8')"));
        } else if (write == u"unreadable") {
            sql.exec(QStringLiteral("INSERT INTO sales (id, biz_id, ref, items, staff_id, created_at) "
                                    "VALUES ('s10', ?, 'R10', 'not a list', 'u', '2025-03-12T09:00:00.000')"),
                     {f.bizId});
            QCOMPARE(sql.scalar(QStringLiteral("SELECT COUNT(*) FROM sales WHERE id = 's10'")).toInt(), 1);
            // The month's read cannot take it; gone, it leaves the figures as they were.
            sql.exec(QStringLiteral("DELETE FROM sales WHERE id = 's10'"));
        } else {
            sql.exec(QStringLiteral("UPDATE sales SET synced = 1"));
        }
        for (const std::optional<QString> &location : {std::optional<QString>(), std::optional<QString>(kIkeja),
                                                       std::optional<QString>(kLekki)})
            compareWithEveryStoredSale(f, location);
    }

    // The split sale takes its cash part on its weekday, the credit sale
    // nothing; the voided sale and its customer are nowhere; a customer
    // not in the list is named from the sale, one with no name at all
    // "Customer"; at most five of each ranking.
    void rankingsOfTheWholeBusiness()
    {
        StoreFixture f;
        const QList<Sale> sales = dashboardSales(f.bizId);
        for (const Sale &s : sales)
            f.db->addSale(s);
        Sale nameless = sale(f.bizId, QStringLiteral("s9"), {stockLine("Tea", 1, 400, 200)}, PaymentMode::cash,
                             "2025-03-19T08:00:00.000");
        nameless.customerId = QStringLiteral("c-8");
        f.db->addSale(nameless);

        const DashboardRecords got = f.db->getDashboardRecords(wholeMarch(f.bizId, std::nullopt));
        QCOMPARE(got.bestSellers.size(), 5);
        QCOMPARE(got.bestSellers.first().name, QStringLiteral("Rice"));
        QCOMPARE(got.bestSellers.first().qty, 4);
        QCOMPARE(got.bestSellers.first().revenue, 10000.0);
        QStringList names;
        for (const TopCustomer &c : got.topCustomers)
            names << c.name;
        QCOMPARE(names, (QStringList{"Old name", "Walk-in Kemi", "Customer", "Customer", "Customer"}));
        // Mondays: 3 March 6,800 + 2,500; 10 March the split's cash 4,000
        // and the card sale's 700; 17 March 2,800.
        QCOMPARE(got.weekTakings[1].received, 6800.0 + 2500 + 4000 + 700 + 2800);
        QCOMPARE(got.weekTakings[1].tradingDates, 3);
        // Tuesday 4 March sold only on credit.
        QCOMPARE(got.weekTakings[2].received, 0.0);
        QCOMPARE(got.weekTakings[2].tradingDates, 0);
        QVERIFY(!got.recency.lastSaleByCustomer.contains(QStringLiteral("c-3")));
    }

    // Income, expenses and agent transactions of the window and the
    // branch; returns of the window for the whole business.
    void recordsOfTheWindow()
    {
        StoreFixture f;
        const auto income = [&](const char *id, const char *when, const QString &location) {
            IncomeRecord r;
            r.id = QString::fromLatin1(id);
            r.bizId = f.bizId;
            r.locationId = location;
            r.category = QStringLiteral("Other");
            r.description = QStringLiteral("Rent of the hall");
            r.amount = 1000;
            r.date = at(when);
            r.createdAt = r.date;
            f.db->addIncome(r);
        };
        income("i-in", "2025-03-02T10:00:00.000", kIkeja);
        income("i-other-branch", "2025-03-02T10:00:00.000", kLekki);
        income("i-before", "2025-02-28T23:59:59.999", kIkeja);
        ExpenseRecord e;
        e.id = QStringLiteral("e-1");
        e.bizId = f.bizId;
        e.locationId = kIkeja;
        e.category = QStringLiteral("Fuel");
        e.description = QStringLiteral("Diesel");
        e.amount = 5000;
        e.date = at("2025-03-31T20:00:00.000");
        e.createdAt = e.date;
        f.db->addExpense(e);

        const DashboardRecords branch = f.db->getDashboardRecords(wholeMarch(f.bizId, kIkeja));
        QCOMPARE(branch.income.size(), 1);
        QCOMPARE(branch.income.first().id, QStringLiteral("i-in"));
        QCOMPARE(branch.expenses.size(), 1);
        const DashboardRecords all = f.db->getDashboardRecords(wholeMarch(f.bizId, std::nullopt));
        QCOMPARE(all.income.size(), 2);
        QCOMPARE(all.bestSellers.size(), 0);
        QCOMPARE(peakDaysFrom(all.weekTakings).first().average, 0.0);
    }

    // A refund that came off a credit sale's debt booked no expense, yet the
    // figures count it with the refunds paid out, at its sale's branch; a
    // refund paid out counts once, as its expense.
    void aRefundTakenOffADebtCountsWithTheRefunds()
    {
        StoreFixture f;
        fixClock(at("2025-03-20T10:00:00.000"));
        f.db->upsertCustomer(customer(f.bizId, QStringLiteral("c-1")));
        Sale credit = sale(f.bizId, generateId(), {stockLine(salerows::kRice, 5, 1000, 400)}, PaymentMode::credit);
        credit.locationId = kLekki;
        credit.customerId = QStringLiteral("c-1");
        f.db->addSale(credit);
        f.db->addCustomerCredit(QStringLiteral("c-1"), credit.id, credit.total, credit.ref);
        Sale cash = sale(f.bizId, generateId(), {stockLine(salerows::kRice, 3, 1000, 400)});
        cash.locationId = kIkeja;
        f.db->addSale(cash);
        for (const auto &[s, refund] : {std::pair{credit, 2000.0}, std::pair{cash, 1000.0}}) {
            AppDatabase::ProductReturnRequest r;
            r.bizId = f.bizId;
            r.itemId = salerows::kRice;
            r.itemName = QStringLiteral("Rice");
            r.saleId = s.id;
            r.lineIndex = 0;
            r.qty = 1;
            r.refundAmount = refund;
            f.db->recordProductReturn(r);
        }

        const auto refunds = [&f](const std::optional<QString> &location) {
            QList<double> amounts;
            for (const ExpenseRecord &e : f.db->getDashboardRecords(wholeMarch(f.bizId, location)).expenses) {
                if (e.category == ExpenseRecord::categoryCustomerRefunds)
                    amounts << e.amount;
            }
            std::sort(amounts.begin(), amounts.end());
            return amounts;
        };
        QCOMPARE(refunds(std::nullopt), (QList<double>{1000, 2000}));
        QCOMPARE(refunds(kLekki), QList<double>{2000});
        QCOMPARE(refunds(kIkeja), QList<double>{1000});

        // A branch takes back the cost of its own sales' returns only: the
        // returns are those of the sales made there.
        const auto returnedSales = [&f](const std::optional<QString> &location) {
            QStringList ids;
            for (const ProductReturn &r : f.db->getDashboardRecords(wholeMarch(f.bizId, location)).productReturns)
                ids << r.originalSaleId.value_or(QString());
            ids.sort();
            return ids;
        };
        QStringList both{credit.id, cash.id};
        both.sort();
        QCOMPARE(returnedSales(std::nullopt), both);
        QCOMPARE(returnedSales(kLekki), QStringList{credit.id});
        QCOMPARE(returnedSales(kIkeja), QStringList{cash.id});
        QCOMPARE(returnedSales(QStringLiteral("loc-ajah")), QStringList());

        // The accounts' books hold it for their figures, apart from the
        // expenses they list.
        const MoneyBooks books = waitTask(f.db->getMoneyBooksOffThread(f.bizId, at("2025-03-01T00:00:00.000"),
                                                                       at("2025-03-31T23:59:59.999")));
        QCOMPARE(books.refundsOffDebts.size(), 1);
        QCOMPARE(books.refundsOffDebts.first().amount, 2000.0);
        QCOMPARE(books.refundsOffDebts.first().locationId, std::optional<QString>(kLekki));
        QCOMPARE(books.refundsOffDebts.first().category, ExpenseRecord::categoryCustomerRefunds);
        QCOMPARE(books.expenses.size(), 1);
        QCOMPARE(books.expenses.first().amount, 1000.0);
        setClockForTesting(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestStoreDashboard)
#include "tst_store_dashboard.moc"
