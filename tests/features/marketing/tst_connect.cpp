/*
 * Drives the nearby search screen, the chat screen, the listing card and the location back ends,
 * with a fake service and scripted platform answers behind them. The screen tests create their
 * MarketingSetup and PlatformAnswers first, then the screen, and wait on its load state or sending
 * flag, because searches and replies finish on the event loop. They check both what is displayed
 * and which requests the fake service recorded. Recorded requests and location counters add up
 * within a test, so the expected numbers depend on the order of the steps.
 */
#include "core/theme/theme.h"
#include "core/widgets/platform_location.h"
#include "core/widgets/action.h"
#include "features/marketing/connect_chat_screen.h"
#include "features/marketing/connect_rules.h"
#include "features/marketing/connect_screen.h"
#include "features/marketing/listing_card.h"
#include "features/marketing/marketing_test_setup.h"
#include "features/screens.h"
#include "support/platform_answers.h"
#include "support/screen_shots.h"
#include "support/wait_task.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace marketingtest;

namespace {

const QString kSearch = QStringLiteral("/api/discover/search/");
const QString kChat = QStringLiteral("/api/discover/chat/");

// Keys from more go in last, so one named "name" or "category" would replace the argument.
QJsonObject listing(const QString &name, const QString &category, const QJsonObject &more = {})
{
    QJsonObject o{{"name", name}, {"category", category}};
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), *it);
    return o;
}

// The tiles share one object name and are told apart by their category property; null when none
// matches.
QPushButton *categoryTile(QWidget &screen, const QString &category)
{
    for (QPushButton *tile : screen.findChildren<QPushButton *>("categoryTile")) {
        if (tile->property("category").toString() == category)
            return tile;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in order of declaration. initTestCase and cleanupTestCase run
// once around them all, cleanup runs after each test, and listingCards_data supplies the rows for
// listingCards.
class TestConnect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
        // The display time is static and so outlives any one screen; cleanupTestCase sets it to
        // 3000 ms again.
        ToastHost::setDisplayTime(std::chrono::milliseconds(150));
    }
    void cleanupTestCase() { ToastHost::setDisplayTime(std::chrono::milliseconds(3000)); }
    void cleanup()
    {
        // Waits for actions still under way, so that work begun in one test does not finish during
        // the next.
        QTRY_COMPARE(runningActions(), 0);
    }

    // Each row pairs a listing as the service sends it with what the card should make of it. An
    // empty distance stands for none.
    void listingCards_data()
    {
        QTest::addColumn<QJsonObject>("listing");
        QTest::addColumn<QString>("categoryLine");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<bool>("claimed");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("icon");
        // The trade tag joins the category after a dot, and 2.36 km is rounded to one decimal,
        // giving "2.4 km". The actions are compared in order: call, whatsapp, website.
        QTest::newRow("full") << listing("Ada Pharmacy", "Pharmacy",
                                         {{"trade_tag", "24 hours"}, {"distance_km", 2.36}, {"is_claimed", true},
                                          {"phone", "0803"}, {"whatsapp_number", "0803"}, {"website", "ada.ng"}})
                              << "Pharmacy · 24 hours" << "2.4 km" << true << QStringList{"call", "whatsapp", "website"}
                              << "💊";
        // Only a JSON true counts as claimed; the number 1 does not.
        QTest::newRow("whatsapp only, claimed as 1")
            << listing("Bola Tailor", "Fashion & Tailoring", {{"whatsapp_number", "0805"}, {"is_claimed", 1}})
            << "Fashion & Tailoring" << "" << false << QStringList{"whatsapp"} << "👗";
        QTest::newRow("unknown category") << listing("Kiosk", "Kiosks") << "Kiosks" << "" << false << QStringList{}
                                          << "🏪";
        // A numeric phone and a distance given as text are ignored, not converted, so there is no
        // call action and no distance. An empty category gets the same icon as an unknown one.
        QTest::newRow("wrong kinds are absent")
            << listing("Odd", "", {{"phone", 803}, {"distance_km", "2"}}) << "" << "" << false << QStringList{} << "🏪";
    }
    void listingCards()
    {
        QFETCH(QJsonObject, listing);
        QFETCH(QString, categoryLine);
        QFETCH(QString, distance);
        QFETCH(bool, claimed);
        QFETCH(QStringList, actions);
        QFETCH(QString, icon);
        const connectrules::ListingView v = connectrules::listingView(listing);
        QCOMPARE(v.categoryLine, categoryLine);
        // value_or turns a missing distance into the empty string that the rows use for it.
        QCOMPARE(v.distance.value_or(QString()), distance);
        QCOMPARE(v.claimed, claimed);
        QCOMPARE(v.actions(), actions);
        QCOMPARE(v.style.icon, icon);
        ListingCard card(listing);
        int buttons = 0;
        // Button names are built from the action, so "call" is looked up as "callListingButton".
        for (const QString &action : actions)
            buttons += card.findChild<QPushButton *>(action + "ListingButton") ? 1 : 0;
        QCOMPARE(buttons, actions.size());
    }

    void listingWhatsAppSaysHello()
    {
        PlatformAnswers answers;
        ListingCard card(listing("Bola Tailor", "Fashion & Tailoring", {{"whatsapp_number", "0805 123 4567"}}));
        QTest::mouseClick(card.findChild<QPushButton *>("whatsappListingButton"), Qt::LeftButton);
        QCOMPARE(answers.opened.size(), 1);
        // The spaces go and the leading 0 becomes 234, so "0805 123 4567" turns into
        // 2348051234567. FullyEncoded keeps the greeting's spaces and comma as %20 and %2C for the
        // comparison.
        QCOMPARE(answers.opened.first().toString(QUrl::FullyEncoded),
                 QStringLiteral("https://wa.me/2348051234567?text=Hi%20Bola%20Tailor%2C%20I%20found%20you%20on%20Tovra%20Connect."));
    }

    void searchFollowsCategoryAndText()
    {
        MarketingSetup s;
        s.f.fake.setCollection(kSearch, {listing("Ada Pharmacy", "Pharmacy", {{"distance_km", 1.2}, {"phone", "0803"}}),
                                         listing("Mama Put", "Restaurant & Food", {{"is_verified", true}})});
        PlatformAnswers answers;
        ConnectScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.loadState(), ConnectScreen::LoadState::ready);
        QCOMPARE(screen.resultCount(), 2);
        QCOMPARE(visibleChild<QLabel>(&screen, "connectCount")->text(), QStringLiteral("2 found nearby"));
        const auto first = s.f.fake.requestsTo(kSearch).first();
        // The radius is compared as a number, so "15" and "15.0" would both do; the latitude must
        // match as text.
        QCOMPARE(first.queryValue("radius_km").value_or(QString()).toDouble(), 15.0);
        QCOMPARE(first.queryValue("lat"), std::optional<QString>("6.5244"));
        // Without a filter the keys are left out altogether, not sent empty.
        QVERIFY(!first.queryValue("category") && !first.queryValue("q"));
        shots::take(screen, "connect_search");

        QTest::mouseClick(categoryTile(screen, "Pharmacy"), Qt::LeftButton);
        QTRY_COMPARE(screen.resultCount(), 1);
        QCOMPARE(s.f.fake.requestsTo(kSearch).last().queryValue("category"), std::optional<QString>("Pharmacy"));
        QCOMPARE(visibleChild<QLabel>(&screen, "connectCount")->text(), QStringLiteral("1 found nearby"));
        // The chosen tile again: every category.
        QTest::mouseClick(categoryTile(screen, "Pharmacy"), Qt::LeftButton);
        QTRY_COMPARE(screen.resultCount(), 2);
        QVERIFY(!s.f.fake.requestsTo(kSearch).last().queryValue("category"));

        auto *field = screen.findChild<QLineEdit *>("connectSearch");
        field->setText("   ");
        QTest::keyClick(field, Qt::Key_Return);
        // The fourth search, after opening, choosing the tile and clearing it. The result count
        // stays at 2 throughout, so only the number of requests shows that this search has run.
        QTRY_COMPARE(s.f.fake.requestsTo(kSearch).size(), 4);
        QVERIFY(!s.f.fake.requestsTo(kSearch).last().queryValue("q"));
        // The text is trimmed before it is sent: " barber " arrives as "barber".
        field->setText(" barber ");
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(screen.resultCount(), 0);
        QCOMPARE(s.f.fake.requestsTo(kSearch).last().queryValue("q"), std::optional<QString>("barber"));
        // Plain findChild, because visibleChild would wait for a hidden label and then return
        // null.
        QVERIFY(screen.findChild<QLabel *>("connectCount")->isHidden());

        // A failed search says so.
        s.f.fake.scriptReply(kSearch, {500, QJsonObject{}});
        // Return searches again even though the text has not changed.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(screen.loadState(), ConnectScreen::LoadState::error);
        QCOMPARE(screen.findChild<QLabel *>("connectMessageText")->text(),
                 QStringLiteral("Search failed. Check your connection and try again."));
    }

    // Each block builds a new screen over the same service and answers, so settingsOpened,
    // requests and the recorded searches carry over from one block to the next.
    void locationStates()
    {
        MarketingSetup s;
        PlatformAnswers answers;
        auto &location = answers.location;
        location.enabled = false;
        {
            ConnectScreen screen(s.args());
            showAt(screen);
            QTRY_COMPARE(screen.loadState(), ConnectScreen::LoadState::needsService);
            QCOMPARE(screen.findChild<QLabel *>("connectMessageTitle")->text(), QStringLiteral("Location is off"));
            shots::take(screen, "connect_location_off");
            // The same screen goes on from the settings to a finished search; it need not be
            // reopened.
            clickNamed(&screen, "connectMessageButton");
            QTRY_COMPARE(screen.loadState(), ConnectScreen::LoadState::ready);
            QCOMPARE(location.settingsOpened, 1);
        }
        // Where the settings cannot be opened, the way to them is said.
        location.enabled = false;
        location.settingsDirections = QStringLiteral("Turn on Location Services in your system settings.");
        {
            ConnectScreen screen(s.args());
            showAt(screen);
            QTRY_COMPARE(screen.loadState(), ConnectScreen::LoadState::needsService);
            clickNamed(&screen, "connectMessageButton");
            // Checked before the load state, since a toast lasts only 150 ms here and could be
            // gone by then.
            QTRY_COMPARE(toastOf(&screen), location.settingsDirections);
            QTRY_COMPARE(screen.loadState(), ConnectScreen::LoadState::ready);
        }
        location.permission = platform::LocationPermission::deniedForever;
        {
            ConnectScreen screen(s.args());
            showAt(screen);
            QTRY_COMPARE(screen.loadState(), ConnectScreen::LoadState::needsPermission);
            // A permanent refusal is not asked about again, whereas the plain denial in the next
            // block leads to one request.
            QCOMPARE(location.requests, 0);
        }
        location.permission = platform::LocationPermission::denied;
        // The answer the user gives when asked; the permission set above is only the state before
        // that.
        location.afterRequest = platform::LocationPermission::denied;
        {
            ConnectScreen screen(s.args());
            showAt(screen);
            QTRY_COMPARE(screen.loadState(), ConnectScreen::LoadState::needsPermission);
            QCOMPARE(location.requests, 1);
            // One search from each of the first two blocks; the refused screens added none.
            QCOMPARE(s.f.fake.requestsTo(kSearch).size(), 2); // only those after the settings
            screen.search(); // no position: nothing
            QCOMPARE(s.f.fake.requestsTo(kSearch).size(), 2);
        }
        location.permission = platform::LocationPermission::granted;
        // Permission without a position is an error, not a permission state, and the reason
        // follows the fixed sentence in the message.
        location.position.reset();
        {
            ConnectScreen screen(s.args());
            showAt(screen);
            QTRY_COMPARE(screen.loadState(), ConnectScreen::LoadState::error);
            QCOMPARE(screen.findChild<QLabel *>("connectMessageText")->text(),
                     QStringLiteral("Could not get your location. timed out"));
        }
    }

    // This computer's service: the settings it opens or the way it names,
    // and the fixed position a demonstration gives it.
    void systemLocation()
    {
        PlatformAnswers answers;
        const auto windows = platform::systemLocation(platform::System::windows);
        // An empty result means the settings were opened; otherwise the text tells the user the
        // way there.
        QCOMPARE(waitTask(windows->openSettings()), QString());
        QCOMPARE(answers.opened, QList<QUrl>{QUrl(QStringLiteral("ms-settings:privacy-location"))});
        answers.openSucceeds = false;
        QVERIFY(waitTask(windows->openSettings()).contains(QStringLiteral("Privacy & security › Location")));

        // Cleared so that the isEmpty check below speaks for the other system alone.
        answers.opened.clear();
        const auto other = platform::systemLocation(platform::System::other);
        QVERIFY(waitTask(other->openSettings()).contains(QStringLiteral("Location Services")));
        QVERIFY(answers.opened.isEmpty());

        // Latitude comes first, then longitude, and the space after the comma is accepted. The
        // variable is set before the service is created and stays until the position has been
        // read.
        qputenv("TOVRA_LOCATION", "9.0765, 7.3986");
        const auto named = platform::systemLocation(platform::System::other);
        QVERIFY(waitTask(named->isEnabled()));
        QCOMPARE(waitTask(named->permission()), platform::LocationPermission::granted);
        const platform::Position p = waitTask(named->currentPosition(platform::positionLimit));
        // Unset ahead of the comparisons, because a failing QCOMPARE leaves the test at once and
        // the variable would remain for later tests.
        qunsetenv("TOVRA_LOCATION");
        QCOMPARE(p.latitude, 9.0765);
        QCOMPARE(p.longitude, 7.3986);
    }

    void chatSendsTheConversation()
    {
        MarketingSetup s;
        s.f.fake.setCollection(kSearch, {listing("Ada Pharmacy", "Pharmacy"), listing("Best Pharmacy", "Pharmacy"),
                                         listing("Pharmacy Plus", "Pharmacy")});
        PlatformAnswers answers;
        answers.location.enabled = false; // no position
        ConnectChatScreen screen(s.args());
        showAt(screen);
        // The conversation begins with one message of the screen's own, which is counted and sent
        // like the rest.
        QCOMPARE(screen.conversation().size(), 1);
        QVERIFY(visibleChild<QWidget>(&screen, "starterQuestions"));

        // Blank: nothing.
        auto *field = screen.findChild<QLineEdit *>("chatField");
        field->setText("   ");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(screen.conversation().size(), 1);

        // Text left in the field shows that a starter question clears it and is sent in its place.
        field->setText("typed first");
        QPushButton *starter = nullptr;
        for (QPushButton *chip : screen.findChildren<QPushButton *>("starterQuestion")) {
            // Only the end is matched, as the chip may show something before the question; the
            // message sent holds the question alone.
            if (chip->text().endsWith("Pharmacy near me"))
                starter = chip;
        }
        QTest::mouseClick(starter, Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        // Read before the event loop runs again, so the flag has to be set during the click
        // itself.
        QVERIFY(screen.sending());
        QVERIFY(!screen.findChild<QWidget *>("starterQuestions")->isVisible());
        QTRY_VERIFY(!screen.sending());
        const QJsonObject firstBody = s.f.fake.requestsTo(kChat, "POST").first().jsonObject();
        // With location off the body has no lat or lon key at all.
        QCOMPARE(firstBody.keys(), QStringList{"messages"});
        QCOMPARE(firstBody.value("messages").toArray().size(), 2);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(firstBody.value("messages").toArray().at(1).toObject(),
                 (QJsonObject{{"role", "user"}, {"content", "Pharmacy near me"}}));
        QCOMPARE(screen.conversation().last().listings.size(), 3);
        QCOMPARE(screen.findChildren<ListingCard *>().size(), 3);
        shots::take(screen, "connect_chat");

        // A failure is an assistant message, sent along next time.
        s.f.fake.scriptReply(kChat, {500, QJsonObject{}});
        screen.send(QStringLiteral("anything else?"));
        QTRY_VERIFY(!screen.sending());
        QCOMPARE(screen.conversation().last().content, connectrules::chatUnreachable);
        // A successful reply with empty text gets the "not understood" message instead of a blank
        // one, which keeps it apart from the failed request above.
        s.f.fake.setHandler("POST", kChat, [](const FakeService::Request &) {
            return FakeService::Reply{200, QJsonObject{{"reply", ""}}};
        });
        screen.send(QStringLiteral("hello"));
        QTRY_VERIFY(!screen.sending());
        QCOMPARE(screen.conversation().last().content, connectrules::chatNotUnderstood);
        const QJsonArray last = s.f.fake.requestsTo(kChat, "POST").last().jsonObject().value("messages").toArray();
        // The opening message, the starter and its answer, the second question and its failure,
        // then "hello" make six, so the failure sits at index 4. The reply to "hello" came after
        // this request.
        QCOMPARE(last.size(), 6);
        QCOMPARE(last.at(4).toObject().value("content").toString(), connectrules::chatUnreachable);
    }

    void chatCarriesThePosition()
    {
        MarketingSetup s;
        PlatformAnswers answers;
        ConnectChatScreen screen(s.args());
        showAt(screen);
        // Gives the screen time to obtain its position; a message sent before that would have none
        // to carry.
        QTest::qWait(50);
        screen.send(QStringLiteral("Where can I eat?"));
        QTRY_VERIFY(!screen.sending());
        const QJsonObject body = s.f.fake.requestsTo(kChat, "POST").first().jsonObject();
        QCOMPARE(body.value("lat").toDouble(), 6.5244);
        QCOMPARE(body.value("lon").toDouble(), 3.3792);
    }
};

// Creates the application object that theme::apply and the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestConnect)
#include "tst_connect.moc"
