/*
 * Checks the sale arithmetic (owed and received amounts, period filtering, commission base) and
 * the reading of a marketing context from JSON. Small builders at the top make sales and lines
 * with known amounts, and the table-driven tests compare each result with a figure worked out by
 * hand. Period filtering depends on the current time, so that test replaces the clock and puts it
 * back at the end. The commission tests share one March period and one staff id, "u1". The JSON
 * tests separate absent values, which are accepted, from values of the wrong type, which must
 * throw.
 */
#include "shared/models/json_read.h"
#include "support/record_rows.h"
#include "shared/models/marketing_business_context.h"
#include "shared/models/sale_figures.h"

#include <QTest>

#include <cmath>

namespace {

SalePayment part(const QString &mode, double amount)
{
    return SalePayment{mode, amount};
}

// Leaves isService and staffId at their defaults, so the line adds to the sum of the lines but
// earns no commission. Tests mix it with service lines to make the service a known fraction of the
// sale.
SaleItem stockLine(double total)
{
    SaleItem line;
    line.id = "item-1";
    line.name = "Shampoo";
    line.total = total;
    return line;
}

// Commission needs both isService and a matching staffId. Passing std::nullopt builds a service
// that nobody is credited with.
SaleItem serviceLine(double total, std::optional<QString> staffId)
{
    SaleItem line;
    line.id = "svc-1";
    line.name = "Braiding";
    line.total = total;
    line.isService = true;
    line.staffId = staffId;
    return line;
}

// The total is passed separately from the items, so a test can make them differ to express VAT or
// a discount. Each sale gets the same id, so the expected counts and sums hold only if entries are
// not merged by id.
Sale sale(const DateTime &createdAt, double total, double vat, QList<SaleItem> items)
{
    Sale s;
    s.id = "sale";
    s.ref = "QV1";
    s.createdAt = createdAt;
    s.total = total;
    s.vatAmount = vat;
    s.items = items;
    return s;
}

const DateTime periodStart = at("2025-03-01T00:00:00");
// Six fractional digits put the end on the last microsecond of March, so adding one microsecond
// lands exactly on 1 April.
const DateTime periodEnd = at("2025-03-31T23:59:59.999999");

} // namespace

// Qt Test pairs a slot with the one of the same name plus "_data": the data slot fills the table,
// then the test slot runs once per row. Rename both together, or the test loses its rows and
// QFETCH finds no columns.
class TestSaleFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The sale type decides first: "credit" owes the whole total, "split" owes the sum of its
    // "credit" parts, and the other types here owe nothing. Values in a row must follow the order
    // and types of the columns.
    void owed_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<SalePayment>>("payments");
        QTest::addColumn<double>("owed");
        const QList<SalePayment> none;
        QTest::newRow("cash") << "cash" << 5000.0 << none << 0.0;
        QTest::newRow("pos") << "pos" << 5000.0 << none << 0.0;
        QTest::newRow("transfer") << "transfer" << 5000.0 << none << 0.0;
        QTest::newRow("credit owes the total") << "credit" << 5000.0 << none << 5000.0;
        QTest::newRow("split owes its credit part")
            << "split" << 5000.0 << QList<SalePayment>{part("cash", 3000), part("credit", 2000)} << 2000.0;
        QTest::newRow("split with two credit parts")
            << "split" << 5000.0 << QList<SalePayment>{part("credit", 1000), part("pos", 2500), part("credit", 1500)}
            << 2500.0;
        QTest::newRow("split without credit") << "split" << 5000.0
                                              << QList<SalePayment>{part("cash", 2000), part("pos", 3000)} << 0.0;
        // Without parts a split sale owes 0; it does not fall back to the total of 5,000.
        QTest::newRow("split without parts") << "split" << 5000.0 << none << 0.0;
        // Parts are ignored outside a split sale, and modes compare exactly.
        QTest::newRow("credit parts of a cash sale")
            << "cash" << 5000.0 << QList<SalePayment>{part("credit", 5000)} << 0.0;
        QTest::newRow("capitalised Credit") << "Credit" << 5000.0 << none << 0.0;
        QTest::newRow("split part Credit")
            << "split" << 5000.0 << QList<SalePayment>{part("Credit", 5000)} << 0.0;
    }
    void owed()
    {
        QFETCH(QString, type);
        QFETCH(double, total);
        QFETCH(QList<SalePayment>, payments);
        QFETCH(double, owed);
        Sale s;
        s.type = type;
        s.total = total;
        s.payments = payments;
        // QCOMPARE on doubles allows a tiny relative error, which shrinks to nothing when one side
        // is 0, so the rows expecting 0.0 need an exact zero.
        QCOMPARE(owedAmount(s), owed);
    }

    // The total is 10,000 in each row and is set in the test slot. The last three columns add up
    // to "received", which is why an unknown type has to land in one of them, here cash.
    void receivedSplit_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<SalePayment>>("payments");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("pos");
        QTest::addColumn<double>("transfer");
        const QList<SalePayment> none;
        QTest::newRow("cash") << "cash" << none << 10000.0 << 10000.0 << 0.0 << 0.0;
        QTest::newRow("pos") << "pos" << none << 10000.0 << 0.0 << 10000.0 << 0.0;
        QTest::newRow("transfer") << "transfer" << none << 10000.0 << 0.0 << 0.0 << 10000.0;
        QTest::newRow("credit receives nothing") << "credit" << none << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("unknown type counts as cash") << "voucher" << none << 10000.0 << 10000.0 << 0.0 << 0.0;
        // The credit part of 3,000 is left out: 4,000 by pos plus 3,000 by transfer gives 7,000
        // received.
        QTest::newRow("split by its parts")
            << "split" << QList<SalePayment>{part("pos", 4000), part("transfer", 3000), part("credit", 3000)}
            << 7000.0 << 0.0 << 4000.0 << 3000.0;
        // Parts that miss the total: only the parts count.
        QTest::newRow("split short of its total")
            << "split" << QList<SalePayment>{part("cash", 2000), part("credit", 1000)} << 2000.0 << 2000.0 << 0.0
            << 0.0;
    }
    void receivedSplit()
    {
        QFETCH(QString, type);
        QFETCH(QList<SalePayment>, payments);
        Sale s;
        s.type = type;
        s.total = 10000;
        s.payments = payments;
        QTEST(receivedAmount(s), "received");
        QTEST(receivedVia(s, "cash"), "cash");
        QTEST(receivedVia(s, "pos"), "pos");
        QTEST(receivedVia(s, "transfer"), "transfer");
        // Received and owed together cover what the parts or the total say.
        QCOMPARE(cashTotal({s, s}), 2 * receivedAmount(s));
        // Passing the same sale twice shows that the totals add up entry by entry. For the row
        // "split by its parts" the credit total is 2 × 3,000 = 6,000, while cashTotal gives 2 ×
        // 7,000 = 14,000, so it covers pos and transfer as well as cash.
        QCOMPARE(creditTotal({s, s}), 2 * owedAmount(s));
    }

    // Periods run from their first moment to the end of the current day, not to the current time.
    // With the clock at 10:00, a sale at 23:59:59.999 still counts as today, while one at the next
    // midnight is in no period, although it falls in the same week and month.
    void periodKeepsLiveSalesOfThePeriod()
    {
        // Wednesday 5 March 2025, 10:00.
        setClockForTesting([] { return at("2025-03-05T10:00:00"); });
        const auto make = [](const char *created, bool voided = false) {
            Sale s = sale(at(created), 100, 0, {});
            s.voided = voided;
            return s;
        };
        // Counting down the list: two sales are today's, yesterday's and Sunday's bring the week
        // to 4, and Saturday's brings the month to 5. The voided sale would otherwise raise each
        // of these by one.
        const QList<Sale> sales{make("2025-03-06T00:00:00"),           // tomorrow: no period
                                make("2025-03-05T23:59:59.999"),       // today
                                make("2025-03-05T00:00:00"),           // today's first moment
                                make("2025-03-05T09:00:00", true),     // voided
                                make("2025-03-04T23:59:59.999"),       // yesterday
                                make("2025-03-02T00:00:00"),           // Sunday: this week
                                make("2025-03-01T23:59:59"),           // Saturday: this month
                                make("2025-02-28T12:00:00")};          // last month
        QCOMPARE(salesForPeriod(sales, "today").size(), 2);
        QCOMPARE(salesForPeriod(sales, "week").size(), 4);
        QCOMPARE(salesForPeriod(sales, "month").size(), 5);
        // An unknown period name yields an empty list, not the unfiltered sales.
        QCOMPARE(salesForPeriod(sales, "decade").size(), 0);
        QCOMPARE(salesForPeriod(sales, "today").first().createdAt, at("2025-03-05T23:59:59.999"));
        // On a Sunday the week is that day alone.
        setClockForTesting([] { return at("2025-03-02T08:00:00"); });
        QCOMPARE(salesForPeriod(sales, "week").size(), 1);
        // Ends the fixed time so that it does not carry over into the tests that run later in the
        // same process.
        setClockForTesting(nullptr);
    }

    // The window excludes its start and includes its end. The rows one microsecond either side of
    // the limits catch a swapped < and <=, and also any rounding to milliseconds.
    void commissionWindow_data()
    {
        QTest::addColumn<DateTime>("createdAt");
        QTest::addColumn<bool>("counted");
        QTest::newRow("at the start") << periodStart << false;
        QTest::newRow("a microsecond after the start") << periodStart.addUsecs(1) << true;
        QTest::newRow("inside") << at("2025-03-15T12:00:00") << true;
        QTest::newRow("at the end") << periodEnd << true;
        QTest::newRow("a microsecond after the end") << periodEnd.addUsecs(1) << false;
        QTest::newRow("before the start") << periodStart.addSecs(-3600) << false;
    }
    void commissionWindow()
    {
        QFETCH(DateTime, createdAt);
        QFETCH(bool, counted);
        // One service line makes up the whole sale and there is no VAT, so the result is either
        // the full 4,000 or 0 and depends on the date alone.
        const QList<Sale> sales{sale(createdAt, 4000, 0, {serviceLine(4000, "u1")})};
        QCOMPARE(serviceCommissionBase(sales, periodStart, "u1", periodEnd), counted ? 4000.0 : 0.0);
    }

    // The base is the staff member's service lines as a share of all lines, applied to the total
    // less VAT. In the discount row that is 4,000 / 10,000 × (9,675 − 675) = 3,600.
    void commissionBase_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("vat");
        QTest::addColumn<QList<SaleItem>>("items");
        QTest::addColumn<double>("base");
        QTest::newRow("own service alone") << 5000.0 << 0.0 << QList<SaleItem>{serviceLine(5000, "u1")} << 5000.0;
        QTest::newRow("VAT taken out") << 10750.0 << 750.0 << QList<SaleItem>{stockLine(6000), serviceLine(4000, "u1")}
                                       << 4000.0;
        // Discount 1,000 on lines of 10,000, VAT 7.5 % of the rest: the
        // service's share of the discounted amount.
        QTest::newRow("discount spread over the lines")
            << 9675.0 << 675.0 << QList<SaleItem>{stockLine(6000), serviceLine(4000, "u1")} << 3600.0;
        QTest::newRow("another's service") << 5000.0 << 0.0 << QList<SaleItem>{serviceLine(5000, "u2")} << 0.0;
        QTest::newRow("service without performer") << 5000.0 << 0.0
                                                   << QList<SaleItem>{serviceLine(5000, std::nullopt)} << 0.0;
        // Setting staffId on a stock line shows that a matching staff id is not enough: the line
        // must also be a service.
        QTest::newRow("stock line of the same staff")
            << 5000.0 << 0.0 << QList<SaleItem>{[] { SaleItem l = stockLine(5000); l.staffId = "u1"; return l; }()}
            << 0.0;
        QTest::newRow("two services, one own")
            << 8000.0 << 0.0 << QList<SaleItem>{serviceLine(3000, "u1"), serviceLine(5000, "u2")} << 3000.0;
        // The share would be 0 / 0 here, so a line sum of zero has to give 0 before any division.
        QTest::newRow("lines add up to 0") << 0.0 << 0.0 << QList<SaleItem>{serviceLine(0, "u1")} << 0.0;
        // The lines sum to −1,000, and a plain division would give 2,000 / −1,000 × 500 = −1,000.
        // The expected result is 0, not a negative base.
        QTest::newRow("lines add up below 0")
            << 500.0 << 0.0 << QList<SaleItem>{serviceLine(2000, "u1"), stockLine(-3000)} << 0.0;
        QTest::newRow("no lines") << 5000.0 << 0.0 << QList<SaleItem>{} << 0.0;
    }
    void commissionBase()
    {
        QFETCH(double, total);
        QFETCH(double, vat);
        QFETCH(QList<SaleItem>, items);
        QFETCH(double, base);
        const QList<Sale> sales{sale(at("2025-03-10T10:00:00"), total, vat, items)};
        const double result = serviceCommissionBase(sales, periodStart, "u1", periodEnd);
        // A NaN or infinity from dividing by the line sum is reported here, apart from an ordinary
        // wrong amount.
        QVERIFY(std::isfinite(result));
        QCOMPARE(result, base);
    }

    // The expected 6,000 is 3,000 + 2,000 from the voided sale + 1,000 from the sale whose total
    // of 1,075 includes 75 VAT. The 9,000 sale of 2 April lies past the period end.
    void commissionAddsUpSalesAndIgnoresVoided()
    {
        Sale voided = sale(at("2025-03-12T10:00:00"), 2000, 0, {serviceLine(2000, "u1")});
        voided.voided = true; // the caller filters voids; this sum does not
        const QList<Sale> sales{
            sale(at("2025-03-10T10:00:00"), 3000, 0, {serviceLine(3000, "u1")}),
            sale(at("2025-04-02T10:00:00"), 9000, 0, {serviceLine(9000, "u1")}),
            voided,
            sale(at("2025-03-20T10:00:00"), 1075, 75, {serviceLine(1000, "u1")}),
        };
        QCOMPARE(serviceCommissionBase(sales, periodStart, "u1", periodEnd), 6000.0);
        QCOMPARE(serviceCommissionBase({}, periodStart, "u1", periodEnd), 0.0);
    }

    // The best seller is kept as the whole JSON object, extra keys included. For the other two
    // keys this test shows only that a list of maps, a map, null or a missing key is read without
    // throwing.
    void businessContext()
    {
        const QJsonObject best{{"name", "Agege bread"}, {"qty_sold", 140}};
        const MarketingBusinessContext full = MarketingBusinessContext::fromJson(
            {{"best_seller", best},
             {"low_stock_items", QJsonArray{QJsonObject{{"name", "Butter"}}}},
             {"recently_restocked", QJsonObject{{"name", "Flour"}}}});
        QCOMPARE(full.bestSeller, std::optional<QJsonObject>(best));

        QCOMPARE(MarketingBusinessContext::fromJson({}).bestSeller, std::nullopt);
        // An explicit null reads the same as a missing key.
        const MarketingBusinessContext nulls = MarketingBusinessContext::fromJson(
            {{"best_seller", QJsonValue::Null}, {"low_stock_items", QJsonValue::Null}, {"recently_restocked", QJsonValue::Null}});
        QCOMPARE(nulls.bestSeller, std::nullopt);
    }

    // Each row holds a single key, and missing keys are accepted, so the throw can come only from
    // the value given. Empty lists and maps are refused too, which shows that the kind of value
    // matters and not its content.
    void businessContextRefuses_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("best seller as text") << QJsonObject{{"best_seller", "bread"}};
        QTest::newRow("best seller as list") << QJsonObject{{"best_seller", QJsonArray()}};
        QTest::newRow("low stock as map") << QJsonObject{{"low_stock_items", QJsonObject()}};
        QTest::newRow("low stock element not a map") << QJsonObject{{"low_stock_items", QJsonArray{"Butter"}}};
        QTest::newRow("restocked as list") << QJsonObject{{"recently_restocked", QJsonArray()}};
        QTest::newRow("restocked as text") << QJsonObject{{"recently_restocked", "Flour"}};
    }
    void businessContextRefuses()
    {
        QFETCH(QJsonObject, reply);
        // Passes only when a ReadError is thrown; a normal return or an unrelated exception type
        // fails the row.
        QVERIFY_THROWS_EXCEPTION(ReadError, MarketingBusinessContext::fromJson(reply));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc include has to follow
// the class, because the class is defined in this source file and the generated code needs its
// full definition.
QTEST_GUILESS_MAIN(TestSaleFigures)
#include "tst_sale_figures.moc"
