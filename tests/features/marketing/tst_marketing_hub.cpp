/*
 * Runs the marketing lists and the hub screen against a fake server that answers the
 * /api/marketing paths with prepared replies. A test that needs data builds its own MarketingSetup
 * and fills s.f.fake before the first read. The test and the screen reach the same list objects
 * through *s.data, so a test can wait on a list's status and then look at the widgets. Later
 * server changes show up only after refreshMarketing, and the checks wait with the QTRY_ macros
 * because reads finish in the event loop. Score colours and error sentences are checked as plain
 * functions, row by row.
 */
#include "core/api/api_error.h"
#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "features/marketing/marketing_hub_screen.h"
#include "features/marketing/marketing_lists.h"
#include "features/marketing/marketing_style.h"
#include "features/screens.h"
#include "shared/models/json_read.h"
#include "shared/models/marketing.h"
#include "shared/models/server_records.h"
#include "support/screen_shots.h"
#include "features/marketing/marketing_test_setup.h"
#include "features/marketing/marketing_widgets.h"

#include <QLabel>
#include <QTest>

using namespace marketingtest;

namespace {

const QString kScorePath = QStringLiteral("/api/marketing/readiness-score/");
const QString kStatsPath = QStringLiteral("/api/marketing/stats/");
const QString kLeadsPath = QStringLiteral("/api/marketing/leads/");

// The name is built from the id, so leadOf("1", "new") is called "Lead 1". The phone is the same
// for each lead; the hub test varies just the id and the status.
QJsonObject leadOf(const QString &id, const QString &status)
{
    return {{"id", id}, {"name", "Lead " + id}, {"phone", "0803 000 0000"}, {"status", status}};
}

// Goes through the property system, so the test does not need the ring's own class. The result of
// findChild is used directly, so the screen must already hold a child named scoreRing.
QString ringText(QWidget &screen)
{
    return screen.findChild<QWidget *>("scoreRing")->property("scoreText").toString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once for each row.
class TestMarketingHub : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so the theme and the area styles are in place before a
    // screen is built.
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
        // The display time is a process-wide setting. Short toasts keep the waits short, and
        // cleanupTestCase sets 3000 ms at the end.
        ToastHost::setDisplayTime(std::chrono::milliseconds(150));
    }
    void cleanupTestCase() { ToastHost::setDisplayTime(std::chrono::milliseconds(3000)); }
    // Runs after each test and each data row, and waits until no action is running, so work begun
    // in one test cannot spill into the next.
    void cleanup() { QTRY_COMPARE(runningActions(), 0); }

    // The rows sit on both sides of each limit: 80 is still green and 79 is amber, 50 is still
    // amber and 49 is red. Both limits therefore belong to the better colour, and moving one by a
    // single point fails a row.
    void scoreColours_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("100") << 100 << marketingStyle::green;
        QTest::newRow("80") << 80 << marketingStyle::green;
        QTest::newRow("79") << 79 << marketingStyle::amber;
        QTest::newRow("50") << 50 << marketingStyle::amber;
        QTest::newRow("49") << 49 << marketingStyle::red;
        QTest::newRow("0") << 0 << marketingStyle::red;
    }
    void scoreColours()
    {
        QFETCH(int, score);
        QFETCH(QRgb, colour);
        QCOMPARE(MarketingHubScreen::scoreColour(score), colour);
    }

    // The kind travels as an int so that -1 can stand for an error that is not an ApiError at all.
    // The three time-outs share one sentence, a lost connection has its own, and the other rows
    // fall back to the general one.
    void friendlyErrors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const QString slow = "Your connection is too slow right now. Try again on better signal.";
        const QString offline = "No internet connection. Check your signal and try again.";
        const QString other = "Something went wrong. Tap to retry.";
        QTest::newRow("connect time-out") << int(ApiError::Kind::ConnectTimeout) << slow;
        QTest::newRow("send time-out") << int(ApiError::Kind::SendTimeout) << slow;
        QTest::newRow("receive time-out") << int(ApiError::Kind::ReceiveTimeout) << slow;
        QTest::newRow("no connection") << int(ApiError::Kind::ConnectionError) << offline;
        QTest::newRow("error status") << int(ApiError::Kind::BadResponse) << other;
        QTest::newRow("cancelled") << int(ApiError::Kind::Cancelled) << other;
        QTest::newRow("reader") << -1 << other;
    }
    void friendlyErrors()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        // Wrapped as an exception_ptr because that is what friendlyNetworkError takes. Only
        // BadResponse carries an HTTP status, here 500; the other kinds have none.
        std::exception_ptr error = kind < 0
            ? std::make_exception_ptr(ReadError("page_views: expected a number"))
            : std::make_exception_ptr(ApiError(ApiError::Kind(kind), "raw", kind == int(ApiError::Kind::BadResponse)
                                                                                 ? std::optional<int>(500)
                                                                                 : std::nullopt));
        QCOMPARE(marketing::friendlyNetworkError(error), text);
        // The general sentence already ends in "Tap to retry." while the slow and offline ones do
        // not. A count of exactly 1 shows that the words are added where they are absent and not
        // doubled where they are present.
        QCOMPARE(marketing::withTapToRetry(text).count("Tap to retry."), 1);
    }

    void listsReadSortAndFail()
    {
        MarketingSetup s;
        // With two entries to a page, the three calendar entries need two pages, so a size of 3 is
        // reached only when the second page is read as well.
        s.f.fake.setPageSize(2);
        // The dates are out of order on purpose: sorted by date they give c1, c3, c2, which moves
        // the first entry served to the end.
        s.f.fake.setCollection("/api/marketing/calendar/",
                               {{{"id", "c2"}, {"date", "2025-03-07"}}, {{"id", "c1"}, {"date", "2025-03-05"}},
                                {{"id", "c3"}, {"date", "2025-03-06"}}});
        s.f.fake.setCollection("/api/marketing/service-requests/",
                               {{{"id", "r1"}, {"created_at", "2025-01-01T08:00:00"}},
                                {{"id", "r2"}, {"created_at", "2025-02-01T08:00:00"}}});
        auto &calendar = marketing::calendarList(*s.data);
        auto &requests = marketing::serviceRequestsList(*s.data);
        // Called to set off the read; the returned value is not used, and the status is polled
        // below.
        calendar.value();
        requests.value();
        QTRY_COMPARE(calendar.status(), LoadStatus::loaded);
        QTRY_COMPARE(requests.status(), LoadStatus::loaded);
        // Every page, earliest first; requests newest first.
        QCOMPARE(calendar.current().size(), 3);
        QCOMPARE(calendar.current().at(0).id, QStringLiteral("c1"));
        QCOMPARE(calendar.current().at(2).id, QStringLiteral("c2"));
        QCOMPARE(requests.current().at(0).id, QStringLiteral("r2"));

        // refreshAll leaves them alone; refreshMarketing reads again.
        const int loads = calendar.loads();
        s.data->refreshAll();
        // A reload that should not happen cannot be waited for, so the event loop gets 50 ms in
        // which one could start before the counter is compared.
        QTest::qWait(50);
        QCOMPARE(calendar.loads(), loads);
        QVERIFY(!calendar.isStale());

        // A wrong value anywhere fails the whole list with the sentence.
        s.f.fake.addToCollection("/api/marketing/calendar/", {{"id", "c4"}, {"completed", 1}});
        // The new entry has the number 1 where a boolean belongs. As the fourth entry it falls on
        // the second page, so a good first page does not save the read.
        marketing::refreshMarketing(*s.data);
        calendar.value();
        QTRY_COMPARE(calendar.status(), LoadStatus::failed);
        QCOMPARE(calendar.error(), QStringLiteral("Something went wrong. Tap to retry."));
        QCOMPARE(calendar.current().size(), 3); // the last value stays readable

        // A failure on a later page fails the list too.
        s.f.fake.setCollection("/api/marketing/calendar/",
                               {{{"id", "c1"}}, {{"id", "c2"}}, {{"id", "c3"}}});
        s.f.fake.scriptReply("/api/marketing/calendar/", {500, QJsonObject{{"detail", "boom"}}}, 1);
        marketing::refreshMarketing(*s.data);
        calendar.value();
        QTRY_COMPARE(calendar.status(), LoadStatus::failed);
        // The scripted 500 does not outlast the read it failed: after this refresh the same path
        // serves the three entries again, and the list goes from failed back to loaded.
        marketing::refreshMarketing(*s.data);
        calendar.value();
        QTRY_COMPARE(calendar.status(), LoadStatus::loaded);
        QCOMPARE(calendar.current().size(), 3);
    }

    void hubShowsScoreStatsAndBadge()
    {
        MarketingSetup s;
        // The breakdown has one check the screen knows and one it does not. The list still has six
        // rows with only the logo done, so an unknown key adds no row and an absent one counts as
        // not done.
        s.f.fake.setObject(kScorePath, {{"score", 80}, {"breakdown", QJsonObject{{"logo_uploaded", true},
                                                                                {"unknown_check", true}}}});
        // An empty object is a valid answer: the row is shown and each number reads 0.
        s.f.fake.setObject(kStatsPath, {});
        // The badge counts only leads with the status "new", so these three leads give 2.
        s.f.fake.setCollection(kLeadsPath, {leadOf("1", "new"), leadOf("2", "new"), leadOf("3", "contacted")});
        MarketingHubScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(ringText(screen), QStringLiteral("80%"));
        QList<QLabel *> checks = screen.findChildren<QLabel *>("checkLabel");
        QCOMPARE(checks.size(), 6);
        QStringList done;
        for (QLabel *check : checks) {
            if (check->property("kind").toString() == QLatin1String("done"))
                done << check->text();
        }
        QCOMPARE(done, QStringList{"Logo uploaded"});
        QTRY_VERIFY(screen.findChild<QWidget *>("statsRow")->isVisible());
        for (QLabel *number : screen.findChildren<QLabel *>("statNumber"))
            QCOMPARE(number->text(), QStringLiteral("0"));
        QTRY_VERIFY(screen.findChild<QLabel *>("leadsBadge")->isVisible());
        QCOMPARE(screen.findChild<QLabel *>("leadsBadge")->text(), QStringLiteral("2"));
        shots::take(screen, "marketing_hub");

        // The leads read again after a change: the badge follows.
        s.f.fake.setCollection(kLeadsPath, {leadOf("1", "contacted"), leadOf("2", "lost")});
        s.f.fake.setObject(kScorePath, {{"score", 49}});
        s.f.fake.setObject(kStatsPath, {{"page_views", 1234}, {"whatsapp_clicks", 5}, {"leads_7d", 2}});
        // The open screen is not told anything directly; it follows the lists in s.data. None of
        // the two leads is "new" now, so the badge disappears instead of showing 0.
        marketing::refreshMarketing(*s.data);
        QTRY_VERIFY(!screen.findChild<QLabel *>("leadsBadge")->isVisible());
        QTRY_COMPARE(ringText(screen), QStringLiteral("49%"));
        QCOMPARE(screen.findChildren<QLabel *>("checkLabel").size(), 0); // no breakdown, no checklist
        // Relies on the page views being the first number found in the widget tree. The figure is
        // written without a thousands separator.
        QTRY_COMPARE(screen.findChildren<QLabel *>("statNumber").first()->text(), QStringLiteral("1234"));
    }

    void hubWithoutService()
    {
        MarketingSetup s;
        // The count of -1 keeps the 503 in place for as long as the test runs, so a repeated read
        // fails too.
        for (const QString &path : {kScorePath, kStatsPath, kLeadsPath})
            s.f.fake.scriptReply(path, {503, QJsonObject{{"detail", "down"}}}, -1);
        MarketingHubScreen screen(s.args());
        showAt(screen);
        // All three lists must have failed before the widgets are checked, since a screen that is
        // still loading could pass the hidden checks for the wrong reason.
        QTRY_COMPARE(marketing::readinessScoreList(*s.data).status(), LoadStatus::failed);
        QTRY_COMPARE(marketing::leadsList(*s.data).status(), LoadStatus::failed);
        QTRY_COMPARE(marketing::statsList(*s.data).status(), LoadStatus::failed);
        // An unknown score is not shown as 0 %.
        QCOMPARE(ringText(screen), QStringLiteral("–"));
        QVERIFY(screen.findChild<QLabel *>("scoreNote")->text().contains("Something went wrong."));
        QVERIFY(!screen.findChild<QWidget *>("statsRow")->isVisible());
        QVERIFY(!screen.findChild<QLabel *>("leadsBadge")->isVisible());
        // The six cards are there although all three reads failed, so the hub can still be used to
        // go on to other screens.
        QCOMPARE(screen.findChildren<marketingui::TapCard *>().size(), 6);
        shots::take(screen, "marketing_hub_offline");
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestMarketingHub)
#include "tst_marketing_hub.moc"
