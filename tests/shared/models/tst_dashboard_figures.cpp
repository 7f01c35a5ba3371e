/*
 * Checks the dashboard's figures: takings ranked by weekday, the tip for a date, the latest sale
 * of goods and to customers, and credit repaid today. Small builders make the records, and each
 * table slot fills the rows for the slot of the same name without _data, which Qt Test runs once
 * per row. The ranking, recency and dated tip cases use fixed dates, while the credit case and the
 * undated tip check read the current date.
 */
#include "shared/models/dashboard_figures.h"
#include "support/record_rows.h"

#include <QTest>

namespace {

// All sales share one id and ref; the cases tell them apart by time, type, total, parts and the
// voided flag.
Sale takings(const char *createdAt, const QString &type, double total, QList<SalePayment> parts = {},
             bool voided = false)
{
    Sale s;
    s.id = "sale";
    s.ref = "QV1";
    s.createdAt = at(createdAt);
    s.type = type;
    s.total = total;
    s.payments = parts;
    s.voided = voided;
    return s;
}

IncomeRecord income(const QString &category, double amount, const DateTime &date)
{
    IncomeRecord r;
    r.id = "inc";
    r.category = category;
    r.amount = amount;
    r.date = date;
    return r;
}

// Reduces the forecast to day names in list order, so a ranking can be compared as one string
// list.
QStringList order(const QList<PeakDay> &days)
{
    QStringList names;
    for (const PeakDay &d : days)
        names << d.day;
    return names;
}

} // namespace

class TestDashboardFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // 2025-03-03 and 2025-03-10 are Mondays, 2025-03-08 a Saturday,
    // 2025-03-09 a Sunday.
    void peakDays_data()
    {
        QTest::addColumn<QList<Sale>>("sales");
        QTest::addColumn<QStringList>("firstThree");
        QTest::addColumn<QList<double>>("averages");
        const QStringList week = {"Sunday", "Monday", "Tuesday"};
        // With nothing sold all averages tie at 0, and ties keep the Sunday-first order.
        QTest::newRow("no sales keep Sunday to Saturday") << QList<Sale>{} << week << QList<double>{0, 0, 0};
        // 3000 over two distinct Mondays gives 1500; dividing by the three sales would give 1000.
        // Sunday and Tuesday follow because days tied at 0 stay in week order.
        QTest::newRow("three Monday sales on two Mondays average per date")
            << QList<Sale>{takings("2025-03-03T09:00:00", "cash", 1000), takings("2025-03-03T18:00:00", "pos", 1000),
                           takings("2025-03-10T10:00:00", "transfer", 1000)}
            << QStringList{"Monday", "Sunday", "Tuesday"} << QList<double>{1500, 0, 0};
        // Had either 9000 counted, Saturday would lead the list.
        QTest::newRow("credit and voided sales do not count")
            << QList<Sale>{takings("2025-03-08T09:00:00", "credit", 9000),
                           takings("2025-03-08T10:00:00", "cash", 9000, {}, true),
                           takings("2025-03-09T10:00:00", "cash", 500)}
            << QStringList{"Sunday", "Monday", "Tuesday"} << QList<double>{500, 0, 0};
        // The 3000 cash part counts and the 2000 credit part does not, so Saturday averages 3000
        // instead of 5000. The sale one second before midnight still belongs to Monday.
        QTest::newRow("a split sale counts its non-credit parts")
            << QList<Sale>{takings("2025-03-08T09:00:00", "split", 5000,
                                   {SalePayment{"cash", 3000}, SalePayment{"credit", 2000}}),
                           takings("2025-03-03T23:59:59", "cash", 2500)}
            << QStringList{"Saturday", "Monday", "Sunday"} << QList<double>{3000, 2500, 0};
        QTest::newRow("midnight belongs to the new day")
            << QList<Sale>{takings("2025-03-09T00:00:00", "cash", 700)}
            << QStringList{"Sunday", "Monday", "Tuesday"} << QList<double>{700, 0, 0};
    }
    void peakDays()
    {
        QFETCH(QList<Sale>, sales);
        QFETCH(QStringList, firstThree);
        QFETCH(QList<double>, averages);
        const QList<PeakDay> days = peakDayForecast(sales);
        // A failed QCOMPARE leaves the slot, so the indexing below runs only when seven days came
        // back.
        QCOMPARE(days.size(), 7);
        QCOMPARE(order(days).mid(0, 3), firstThree);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(days[i].average, averages[i]);
        // Sorting drops the rank, which leaves a check that each weekday appears exactly once.
        QStringList all = order(days);
        all.sort();
        QCOMPARE(all, (QStringList{"Friday", "Monday", "Saturday", "Sunday", "Thursday", "Tuesday", "Wednesday"}));
    }

    void dailyTip_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("tip");
        // Qt's dayOfWeek gives 7, 1 and 6 for these three days, so a slip around the turn of the
        // week would show here.
        QTest::newRow("Sunday") << QDate(2025, 3, 9)
                                << "Ask customers: \"Do you need anything else?\" — small upsells add up over the month.";
        QTest::newRow("Monday") << QDate(2025, 3, 10)
                                << "If your top 3 items are low in stock, restock today — these are your money makers.";
        QTest::newRow("Saturday")
            << QDate(2025, 3, 15)
            << "Record every expense — small ones add up. Knowing real profit changes how you spend.";
    }
    void dailyTip()
    {
        QFETCH(QDate, day);
        QFETCH(QString, tip);
        QCOMPARE(dailyTipFor(day), tip);
        QCOMPARE(getDailyTip(), dailyTipFor(QDate::currentDate()));
    }

    // The newest live sale for each line name and customer; voided sales
    // are not there.
    void whenThingsLastSold()
    {
        Sale first = takings("2025-03-03T09:00:00.000", PaymentMode::cash, 100);
        first.items = {SaleItem{}, SaleItem{}};
        first.items[0].name = "Rice";
        first.items[1].name = "Oil";
        first.customerId = QStringLiteral("c-1");
        Sale later = takings("2025-03-09T09:00:00.000", PaymentMode::credit, 100);
        later.items = {SaleItem{}};
        later.items[0].name = "Rice";
        later.customerId = QStringLiteral("c-1");
        // The newest of the three sales and the only one for c-2: if it counted, Oil would move to
        // 20 March and c-2 would appear.
        Sale voided = takings("2025-03-20T09:00:00.000", PaymentMode::cash, 100, {}, true);
        voided.items = {SaleItem{}};
        voided.items[0].name = "Oil";
        voided.customerId = QStringLiteral("c-2");
        // The sales go in newest first, so letting the last one read win would leave Rice at 3
        // March. The credit sale counts here, although weekday takings leave credit out.
        const SalesRecency recency = salesRecency({later, voided, first});
        QCOMPARE(recency.lastSoldByName.value("Rice"), at("2025-03-09T09:00:00.000"));
        QCOMPARE(recency.lastSoldByName.value("Oil"), at("2025-03-03T09:00:00.000"));
        QCOMPARE(recency.lastSaleByCustomer.value("c-1"), at("2025-03-09T09:00:00.000"));
        QVERIFY(!recency.lastSaleByCustomer.contains("c-2"));
    }

    // 2500 from now and 1500 from exactly midnight make 4000. One second before midnight is
    // already yesterday, and the category must match exactly, so the lower-case spelling adds
    // nothing.
    void debtCollectedToday()
    {
        const DateTime now = nowLocal();
        const DateTime midnight = DateTime::fromDate(QDate::currentDate());
        const QList<IncomeRecord> list = {
            income(IncomeRecord::categoryCreditReceived, 2500, now),
            income(IncomeRecord::categoryCreditReceived, 1500, midnight),
            income(IncomeRecord::categoryCreditReceived, 9000, midnight.addSecs(-1)), // yesterday
            income(IncomeRecord::categorySales, 7000, now),
            income(QStringLiteral("credit received"), 600, now),
        };
        QCOMPARE(debtCollected(list), 4000.0);
        QCOMPARE(debtCollected({}), 0.0);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestDashboardFigures)
#include "tst_dashboard_figures.moc"
