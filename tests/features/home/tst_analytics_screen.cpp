/*
 * Drives the analytics screen through a real fixture store and reads the result back from its
 * visible labels. AnalyticsSetup saves a business, signs a user in and can seed a small month of
 * sales and rent; a test then starts the fixture, builds the screen from its arguments, shows it
 * and waits for reading to end before it looks at any figure. Cards are found by their title
 * property and compared as ordered lists of texts, so wording, order and amounts are pinned
 * together. The sales are dated in the current month because the screen runs on the real clock
 * here.
 */
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/screen_page.h"
#include "features/home/analytics_screen.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/wheel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// isHidden is true only for a label hidden itself, not for one whose parent has yet to be shown,
// so texts can be collected before the window is exposed.
QStringList analyticsTexts(const QWidget *root)
{
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (!label->isHidden())
            out << label->text();
    return out;
}

// The texts of the card with this title, in order.
QStringList cardTexts(const QWidget *screen, const QString &title)
{
    for (const QFrame *card : screen->findChildren<QFrame *>(QStringLiteral("analyticsCard")))
        if (card->property("title").toString() == title)
            return analyticsTexts(card);
    // A marker instead of an empty list lets a test assert that a card is absent, and makes a
    // failed comparison say why.
    return {QStringLiteral("(no card)")};
}

// This month's day `day` at 10:00, as the store writes it; today when the
// month has not reached that day yet.
QByteArray thisMonth(int day)
{
    const QDate today = QDate::currentDate();
    // Capping the day keeps the date inside the current month: on the 1st, day 2 becomes day 1, so
    // both seeded dates fall together.
    const QDate date(today.year(), today.month(), std::min(day, today.day()));
    return DateTime::fromDate(date).addSecs(10 * 3600).toIso().toUtf8();
}

struct AnalyticsSetup : ScreenFixture
{
    AnalyticsSetup(UserRole role, const QStringList &modules, const QStringList &permissions = {})
    {
        // The business is saved before the sign-in, with its own modules, so each test decides
        // which parts of the screen have a reason to appear.
        saveBusiness(QStringLiteral("pharmacy"), modules, QStringLiteral("u-1"), at("2025-01-02T09:30:00"));
        signIn(role, permissions, QStringLiteral("08031110001"), at("2025-01-02T09:30:00"));
    }

    // Two sales this month to Mama Chidi (one on credit), one cash sale
    // without a customer; rent of 2,000.
    void seedMonth()
    {
        using namespace salerows;
        Customer chidi = customer(f.bizId, QStringLiteral("c-1"), 3000);
        f.db->upsertCustomer(chidi);
        // The two byte arrays stay alive to the end of the method, since sale is handed bare
        // pointers into them.
        const QByteArray first = thisMonth(1), second = thisMonth(2);
        Sale a = sale(f.bizId, "s-a", {stockLine(QStringLiteral("Rice"), 2, 2500, 1500)}, PaymentMode::cash,
                      first.constData());
        // The customer has to be set before addSale, as the sale is stored from this object.
        a.customerId = chidi.id;
        f.db->addSale(a);
        Sale b = sale(f.bizId, "s-b", {stockLine(QStringLiteral("Oil"), 1, 3000, 2000)}, PaymentMode::credit,
                      second.constData());
        b.customerId = chidi.id;
        f.db->addSale(b);
        f.db->addSale(sale(f.bizId, "s-c", {stockLine(QStringLiteral("Sugar"), 1, 1000, 800)}, PaymentMode::cash,
                           second.constData()));
        ExpenseRecord rent;
        rent.id = QStringLiteral("e-rent");
        rent.bizId = f.bizId;
        rent.category = QStringLiteral("Rent");
        rent.description = QStringLiteral("Shop rent");
        rent.amount = 2000;
        // The rent reuses the first sale's timestamp, so both fall in the same month on whatever
        // day the test runs.
        rent.date = *DateTime::parse(QString::fromUtf8(first));
        rent.createdAt = rent.date;
        f.db->addExpense(rent);
    }
};

} // namespace

class TestAnalyticsScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this once before the first test, so theme and styles are in place before a screen
    // is built.
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
    }

    // The test is the role alone: a manager who may see reports is still
    // refused, and nothing is read.
    void lockedToAnyoneButTheOwner_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::newRow("manager with report access") << int(UserRole::manager) << QStringList{"view_reports"};
        QTest::newRow("stock controller") << int(UserRole::stockController) << QStringList{};
    }
    void lockedToAnyoneButTheOwner()
    {
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        AnalyticsSetup s(UserRole(role), {"inventory", "pos"}, permissions);
        // With the month seeded there are real figures to show, so a missing NET PROFIT label
        // comes from the lock and not from an empty store.
        s.seedMonth();
        s.start();
        // Declared after the fixture, the screen is destroyed first and so doesn't outlive the
        // data it was given.
        AnalyticsScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        // Checked straight after show without waiting: the refusal has to stand from the start,
        // not appear once a read has finished.
        QVERIFY(screen.locked());
        QVERIFY(!screen.pdfAction());
        const QStringList all = analyticsTexts(&screen);
        QVERIFY(all.contains(QStringLiteral("Analytics & Forecast")));
        QVERIFY(all.contains(QStringLiteral("Owner Access Only")));
        QVERIFY(all.contains(QStringLiteral("Only the business owner can see analytics and profit forecasts.")));
        QVERIFY(!all.contains(QStringLiteral("NET PROFIT")));
        if (role == int(UserRole::manager))
            shots::take(screen, QStringLiteral("analytics_locked"));
    }

    void theOwnersMonth_data()
    {
        // The agent card is expected exactly when the modules include pos; the owner and the
        // seeded month are the same in both rows.
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<bool>("agentCard");
        QTest::newRow("with the agent desk") << QStringList{"inventory", "pos"} << true;
        QTest::newRow("without it") << QStringList{"inventory"} << false;
    }
    void theOwnersMonth()
    {
        QFETCH(QStringList, modules);
        QFETCH(bool, agentCard);
        AnalyticsSetup s(UserRole::owner, modules);
        s.seedMonth();
        s.start();
        AnalyticsScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(!screen.reading());
        // The headline is waited for as well, so labels filled shortly after reading ends don't
        // fail the checks below.
        QTRY_VERIFY(analyticsTexts(&screen).contains(QStringLiteral("📈 This month, you are in profit")));

        // 9,000 sold at a cost of 5,800, and 2,000 rent.
        const QStringList all = analyticsTexts(&screen);
        QVERIFY2(all.contains(QStringLiteral("You made ₦9,000 and spent ₦7,800, leaving you ₦1,200 in profit.")),
                 qPrintable(all.join(" | ")));
        QVERIFY(all.contains(QStringLiteral("+₦1,200")));
        // Ranked by money: Rice 2 x 2,500 = 5,000, then Oil 3,000 and Sugar 1,000.
        QCOMPARE(cardTexts(&screen, "Your Best-Selling Items"),
                 (QStringList{"Your Best-Selling Items", "By money earned, all time", "🥇", "Rice", "₦5,000", "🥈",
                              "Oil", "₦3,000", "🥉", "Sugar", "₦1,000"}));
        // The credit sale counts as spending too, 5,000 + 3,000 over 2 sales, while the sale
        // without a customer adds no row.
        QCOMPARE(cardTexts(&screen, "Your Top Customers"),
                 (QStringList{"Your Top Customers", "By money spent, all time", "🥇", "Mama Chidi (2)", "₦8,000"}));
        // Title and subtitle, then medal, day and average for three days, 11 texts. The weekdays
        // depend on the date of the run, so only the number is checked.
        QCOMPARE(cardTexts(&screen, "Your Busiest Days").size(), 2 + 3 * 3);
        // Comparing the two booleans covers both rows: the card must be there with pos and absent
        // without it.
        QCOMPARE(cardTexts(&screen, "POS Activity This Month") != QStringList{"(no card)"}, agentCard);
        const QStringList health = cardTexts(&screen, "Business Health Report Card");
        QVERIFY(health.contains(QStringLiteral("Revenue Momentum")));
        QVERIFY(health.contains(QStringLiteral("Daily Consistency")));
        QVERIFY(health.contains(QStringLiteral("Good")) || health.contains(QStringLiteral("Fair")) ||
                health.contains(QStringLiteral("Needs Work")));
        if (agentCard)
            shots::take(screen, QStringLiteral("analytics_owner"));
    }

    // No sales at all: Sunday, Monday and Tuesday at ₦0 avg, no best
    // sellers or top customers, and 0 net counts as profit.
    void aBusinessWithoutSales()
    {
        AnalyticsSetup s(UserRole::owner, {"inventory"});
        s.start();
        AnalyticsScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QTRY_VERIFY(!screen.reading());
        QTRY_COMPARE(cardTexts(&screen, "Your Busiest Days"),
                     (QStringList{"Your Busiest Days", "Prepare more stock/staff for these", "🥇", "Sunday", "₦0 avg",
                                  "🥈", "Monday", "₦0 avg", "🥉", "Tuesday", "₦0 avg"}));
        QCOMPARE(cardTexts(&screen, "Your Best-Selling Items"), QStringList{"(no card)"});
        QCOMPARE(cardTexts(&screen, "Your Top Customers"), QStringList{"(no card)"});
        QVERIFY(analyticsTexts(&screen).contains(QStringLiteral("+₦0")));
        shots::take(screen, QStringLiteral("analytics_empty"));

        // The wheel turned on up over the page refreshes it; the ring turns
        // until the figures are read again.
        QSignalSpy refreshed(s.data.get(), &SharedData::refreshed);
        auto *ring = screen.findChild<QWidget *>(QStringLiteral("pullIndicator"));
        // Seeing the ring hidden first proves that the wheel is what shows it.
        QVERIFY(ring && ring->isHidden());
        turnWheel(screen.findChild<QScrollArea *>(QStringLiteral("homeScroll"))->viewport(), 3);
        QCOMPARE(refreshed.size(), 1);
        QVERIFY(ring->isVisible());
        QTRY_VERIFY(!screen.reading());
        QTRY_VERIFY(ring->isHidden());
    }

    // "Generate & View PDF" opens this month's profit and loss statement
    // in the preview.
    void generatesTheMonthsStatement()
    {
        AnalyticsSetup s(UserRole::owner, {"inventory"});
        s.seedMonth();
        s.start();
        AnalyticsScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(!screen.reading());
        QVERIFY(screen.pdfAction());
        screen.pdfAction()->trigger();
        ReportPreviewPage *preview = nullptr;
        // The search is repeated until the page exists and is visible, which also leaves the
        // pointer set for the checks that follow.
        QTRY_VERIFY((preview = screen.findChild<ReportPreviewPage *>()) && preview->isVisible());
        QVERIFY(preview->fileName().startsWith(QStringLiteral("Tovra_PL")));
        // The seeded expense category appears in the text, so the statement was built from the
        // stored records.
        QVERIFY(preview->text().contains(QStringLiteral("Rent")));
        QTest::mouseClick(preview->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        // Going back ends the preview; the test then waits for the running actions to reach 0
        // before the screen and fixture are destroyed.
        QTRY_COMPARE(runningActions(), 0);
    }
};

// The class is declared in a .cpp file, so the moc output must be included below it, or the
// definitions behind Q_OBJECT would be missing at link time.
QTEST_MAIN(TestAnalyticsScreen)
#include "tst_analytics_screen.moc"
