/*
 * Drives the onboarding, calendar, leads and service request screens as a user would, then checks
 * both what they show and what they sent. Each test that opens a screen prepares the fake server's
 * replies first, clicks a named widget or a card action, waits for a toast or a list change, and
 * reads the recorded requests back. Card actions are not widgets, so helpers ask the list's
 * delegate where they are and what they contain. PlatformAnswers takes the place of the file
 * picker and of links opened outside the program. Emoji and status choices are checked as static
 * functions.
 */
#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/list_state_view.h"
#include "features/marketing/leads_screen.h"
#include "features/marketing/marketing_calendar_screen.h"
#include "features/marketing/marketing_lists.h"
#include "features/marketing/marketing_onboarding_screen.h"
#include "features/marketing/marketing_test_setup.h"
#include "features/screens.h"
#include "shared/models/marketing.h"
#include "support/platform_answers.h"
#include "support/screen_shots.h"
#include "support/wheel.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace marketingtest;

namespace {

// The trailing slash is part of each path. Paths of single entries are made by appending to it, so
// kCalendar + "c1" + "/" gives "/api/marketing/calendar/c1/".
const QString kProfile = QStringLiteral("/api/marketing/profile/");
const QString kSocial = QStringLiteral("/api/marketing/social-accounts/");
const QString kCalendar = QStringLiteral("/api/marketing/calendar/");
const QString kLeads = QStringLiteral("/api/marketing/leads/");
const QString kRequests = QStringLiteral("/api/marketing/service-requests/");
const QString kUpload = QStringLiteral("/api/marketing/upload-image/");

// Clicks an action by its position, since a card's actions have no widget to click. It first waits
// for a non-empty rectangle, so it can be called while the list is still reloading. A failed check
// here returns from this helper only: the failure is recorded, but the calling test goes on.
void tapCardAction(CardList *list, int row, const QString &action)
{
    QVERIFY(list);
    QTRY_VERIFY(!list->actionRect(row, action).isEmpty());
    // The rectangle is asked for again at the click because the layout may have moved while
    // waiting. The click goes to the viewport, which is the widget that receives a scroll area's
    // mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(row, action).center());
}

// Reads the text from the content the delegate makes for the row, not from the painted picture. A
// card without a pill gives an empty string.
QString cardPill(CardList *list, int row)
{
    const CardContent card = list->cardDelegate()->contentOf(list->model()->index(row, 0));
    return card.pill ? card.pill->text : QString();
}

// Keeps the order in which the card lists its actions, so a comparison with a whole list checks
// the order as well as the names.
QStringList cardActions(CardList *list, int row)
{
    QStringList names;
    for (const CardAction &a : list->cardDelegate()->contentOf(list->model()->index(row, 0)).actions)
        names << a.name;
    return names;
}

// The leads screen, or the calendar.
std::unique_ptr<QWidget> calendarOrLeads(bool leads, const ScreenArgs &args)
{
    // Both screens hold a ListStateView, so the tests that run over the two can share their steps
    // through a plain QWidget.
    if (leads)
        return std::make_unique<LeadsScreen>(args);
    return std::make_unique<MarketingCalendarScreen>(args);
}

} // namespace

// Tests share no data: each one makes its own setup and its own screen. Only the theme, the styles
// and the toast time are common to all.
class TestMarketingScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
        // Toasts are cut to 150 ms so that waiting for actions stays quick; the setting holds for
        // the whole process and is set to 3000 ms at the end.
        ToastHost::setDisplayTime(std::chrono::milliseconds(150));
    }
    void cleanupTestCase() { ToastHost::setDisplayTime(std::chrono::milliseconds(3000)); }
    // Waits after each test and data row for running actions to end, so that none reaches into the
    // next one.
    void cleanup() { QTRY_COMPARE(runningActions(), 0); }

    void onboardingFillsOnceAndSavesTrimmed()
    {
        MarketingSetup s;
        // The profile has no category, which the form shows as "Other" and later saves as "other".
        s.f.fake.setObject(kProfile, {{"display_name", "Ada Stores"}, {"logo_url", "https://cdn.example/logo.png"}});
        s.f.fake.setCollection(kSocial, {{{"id", "s1"}, {"platform", "whatsapp"}, {"handle_or_url", "08031112222"}},
                                         {{"id", "s2"}, {"platform", "youtube"}, {"handle_or_url", "ada"}}});
        // The accounts are loaded before the screen is opened, so the social fields can be checked
        // below without a wait of their own.
        marketing::socialAccountsList(*s.data).value();
        QTRY_COMPARE(marketing::socialAccountsList(*s.data).status(), LoadStatus::loaded);
        MarketingOnboardingScreen screen(s.args());
        showAt(screen);
        auto *name = visibleChild<QLineEdit>(&screen, "nameField");
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("Ada Stores"));
        QCOMPARE(screen.findChild<QComboBox *>("categoryBox")->currentText(), QStringLiteral("Other"));
        QCOMPARE(screen.findChild<QLineEdit *>("social_whatsapp")->text(), QStringLiteral("08031112222"));
        QCOMPARE(screen.findChild<QLineEdit *>("social_facebook")->text(), QString());
        QVERIFY(screen.findChild<QLabel *>("socialClearNote")->isVisible());
        shots::take(screen, "marketing_onboarding");

        // A refresh meanwhile leaves what is typed alone.
        name->setText(QStringLiteral("  Ada Super Stores  "));
        marketing::refreshMarketing(*s.data);
        QTRY_COMPARE(marketing::profileList(*s.data).status(), LoadStatus::loaded);
        QCOMPARE(name->text(), QStringLiteral("  Ada Super Stores  "));

        screen.findChild<QLineEdit *>("social_whatsapp")->clear();
        screen.findChild<QLineEdit *>("social_instagram")->setText(QStringLiteral(" https://instagram.com/ada "));
        // Drops what was recorded while loading, so first() and size() below speak of this save
        // alone.
        s.f.fake.clearRequests();
        clickNamed(&screen, "saveProfileButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Marketing profile saved."));
        const QJsonObject body = s.f.fake.requestsTo(kProfile, "POST").first().jsonObject();
        QCOMPARE(body.value("display_name").toString(), QStringLiteral("Ada Super Stores"));
        QCOMPARE(body.value("category").toString(), QStringLiteral("other"));
        QCOMPARE(body.value("logo_url").toString(), QStringLiteral("https://cdn.example/logo.png"));
        // The whole profile is sent, not just the name that was changed; the logo address checked
        // above was never touched in the form.
        QCOMPARE(body.keys().size(), 9);
        // Only the filled platform; the emptied WhatsApp field is not cleared.
        const auto accounts = s.f.fake.requestsTo(kSocial, "POST");
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts.first().jsonObject(),
                 (QJsonObject{{"platform", "instagram"}, {"handle_or_url", "https://instagram.com/ada"}}));
    }

    void onboardingKeepsAnUnknownCategoryAndTheLogoWhenAnUploadFails()
    {
        MarketingSetup s;
        // "bakery" is not among the choices of the box, which therefore selects nothing (index
        // -1). The value must still survive a save, so the form cannot take the category from the
        // box alone.
        s.f.fake.setObject(kProfile, {{"category", "bakery"}, {"logo_url", "https://cdn.example/old.png"}});
        QTemporaryDir dir;
        const QString picture = dir.filePath("logo.png");
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes need not form a real picture: the cover upload further down succeeds with this
        // same file.
        file.write("not really a png");
        file.close();
        // Declared before the screen, so it is destroyed after it and can answer for as long as
        // the screen lives. openPath is the file the picker returns, and an empty path means the
        // user cancelled.
        PlatformAnswers answers;
        answers.openPath = picture;
        MarketingOnboardingScreen screen(s.args());
        showAt(screen);
        QVERIFY(visibleChild<QLineEdit>(&screen, "nameField"));
        QCOMPARE(screen.findChild<QComboBox *>("categoryBox")->currentIndex(), -1);

        // Given without a count, the reply serves this one upload; the later cover upload goes to
        // the same path and gets through.
        s.f.fake.scriptReply(kUpload, {500, QJsonObject{{"detail", "disk full"}}});
        clickNamed(&screen, "logoBox");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Something went wrong. Tap to retry."));
        // The address changes only once an upload has succeeded, so a failure leaves the old logo
        // to be saved.
        QCOMPARE(screen.logoUrl(), QStringLiteral("https://cdn.example/old.png"));

        // A cancelled picker asks nothing.
        answers.openPath.clear();
        s.f.fake.clearRequests();
        clickNamed(&screen, "coverBox");
        // A cancelled picker shows no toast to wait for. The end of the action is the signal that
        // a request, had there been one, would have been recorded by now.
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(s.f.fake.requestsTo(kUpload).isEmpty());

        answers.openPath = picture;
        clickNamed(&screen, "coverBox");
        // The address ends in the name of the chosen file, which is logo.png here even though it
        // was picked for the cover.
        QTRY_VERIFY(screen.coverUrl().endsWith("/media/logo.png"));
        clickNamed(&screen, "saveProfileButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Marketing profile saved."));
        const QJsonObject body = s.f.fake.requestsTo(kProfile, "POST").first().jsonObject();
        QCOMPARE(body.value("category").toString(), QStringLiteral("bakery"));
        QCOMPARE(body.value("logo_url").toString(), QStringLiteral("https://cdn.example/old.png"));
        QVERIFY(body.value("cover_image_url").toString().endsWith("/media/logo.png"));
    }

    // Shows that a save merges instead of sending the form as it was loaded. Fields the user did
    // not edit must come from the server's present profile, or an older form would undo changes
    // made elsewhere.
    void onboardingSavesOverWhatAnotherComputerChanged()
    {
        MarketingSetup s;
        s.f.fake.setObject(kProfile, {{"display_name", "Ada Stores"}, {"address", "1 Old Road"}, {"phone", "0801"}});
        MarketingOnboardingScreen screen(s.args());
        showAt(screen);
        auto *phone = visibleChild<QLineEdit>(&screen, "phoneField");
        QVERIFY(phone);
        QCOMPARE(screen.findChild<QLineEdit *>("addressField")->text(), QStringLiteral("1 Old Road"));

        // Another computer moves the shop while this form is open; here only the phone is changed.
        s.f.fake.setObject(kProfile, {{"display_name", "Ada Stores"}, {"address", "9 New Street"}, {"phone", "0801"}});
        phone->setText(QStringLiteral("0809"));
        s.f.fake.clearRequests();
        clickNamed(&screen, "saveProfileButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Marketing profile saved."));
        const QJsonObject body = s.f.fake.requestsTo(kProfile, "POST").first().jsonObject();
        QCOMPARE(body.value("phone").toString(), QStringLiteral("0809"));
        // The form still holds "1 Old Road" from when it was opened, so "9 New Street" can only
        // come from a fresh read made during the save. The edited phone wins over the server's
        // 0801.
        QCOMPARE(body.value("address").toString(), QStringLiteral("9 New Street"));
        QCOMPARE(body.value("display_name").toString(), QStringLiteral("Ada Stores"));
        QCOMPARE(body.keys().size(), 9);
    }

    void onboardingShowsAFailedProfile()
    {
        MarketingSetup s;
        // The failure is limited to one GET, so the read started by the retry button succeeds and
        // the form appears.
        s.f.fake.scriptReply(kProfile, {500, QJsonObject{}}, 1, "GET");
        MarketingOnboardingScreen screen(s.args());
        showAt(screen);
        QVERIFY(visibleChild<QPushButton>(&screen, "profileRetry"));
        clickNamed(&screen, "profileRetry");
        QVERIFY(visibleChild<QLineEdit>(&screen, "nameField"));
    }

    void calendarGeneratesTogglesAndOrders()
    {
        MarketingSetup s;
        MarketingCalendarScreen screen(s.args());
        showAt(screen);
        auto *state = screen.findChild<ListStateView *>();
        QTRY_COMPARE(state->state(), ListStateView::State::empty);
        // An empty week offers just the generate button; the refresh button appears once there are
        // entries, as checked below.
        QVERIFY(!screen.findChild<QWidget *>("refreshWeekButton")->isVisible());
        clickNamed(&screen, "generateWeekButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("This week's suggestions are ready."));
        QTRY_COMPARE(state->state(), ListStateView::State::list);
        QCOMPARE(screen.list()->model()->rowCount(), 3);
        QVERIFY(screen.findChild<QWidget *>("refreshWeekButton")->isVisible());
        const auto &entries = marketing::calendarList(*s.data).current();
        // Checks that neighbours are in order rather than fixed days, since the dates come from
        // the generated entries. Equal dates are allowed.
        QVERIFY(entries.at(0).date <= entries.at(1).date && entries.at(1).date <= entries.at(2).date);
        QCOMPARE(cardActions(screen.list(), 0), (QStringList{"create", "toggle"}));
        shots::take(screen, "marketing_calendar");

        // Done: sent as the opposite, shown after the list is read again.
        const QString id = entries.at(0).id;
        // The entry is open, so the tap sends completed = true. Once the list has been read again
        // the card drops "create" and keeps "toggle", and that change is what the test waits for.
        tapCardAction(screen.list(), 0, "toggle");
        QTRY_COMPARE(cardActions(screen.list(), 0), QStringList{"toggle"});
        QCOMPARE(s.f.fake.requestsTo(kCalendar + id + "/", "PATCH").last().jsonObject(),
                 (QJsonObject{{"completed", true}}));
        tapCardAction(screen.list(), 0, "toggle");
        QTRY_COMPARE(cardActions(screen.list(), 0), (QStringList{"create", "toggle"}));
        // Both taps send a PATCH to the same path, so last() is needed to get the second one.
        QCOMPARE(s.f.fake.requestsTo(kCalendar + id + "/", "PATCH").last().jsonObject(),
                 (QJsonObject{{"completed", false}}));

        // A failed generation keeps what is shown.
        s.f.fake.scriptReply(kCalendar + "generate/", {500, QJsonObject{}});
        clickNamed(&screen, "refreshWeekButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Something went wrong. Tap to retry."));
        QCOMPARE(screen.list()->model()->rowCount(), 3);
        // The flag must drop after a failure too, not only after a success.
        QVERIFY(!screen.generating());
    }

    // The calendar and the leads are pulled down in every state: failed,
    // empty and with rows alike, by the wheel turned on up and by F5; each
    // pull reads the list again and the ring shows, then ends.
    void calendarAndLeadsPulledInEveryState_data()
    {
        QTest::addColumn<bool>("leads");
        QTest::addColumn<QString>("start"); // "failed", "empty" or "rows"
        // Two screens times three starting states make six rows, named for example "leads, empty".
        for (const bool leads : {false, true}) {
            for (const char *start : {"failed", "empty", "rows"})
                QTest::addRow("%s, %s", leads ? "leads" : "calendar", start) << leads << QString::fromLatin1(start);
        }
    }
    void calendarAndLeadsPulledInEveryState()
    {
        QFETCH(bool, leads);
        QFETCH(QString, start);
        MarketingSetup s;
        const QString path = leads ? kLeads : kCalendar;
        // Fails each GET until the scripts are cleared, so the screen stays in the failed state
        // until the pull. The "empty" start needs no preparation because nothing is stored under
        // the path.
        if (start == QLatin1String("failed"))
            s.f.fake.scriptReply(path, {500, QJsonObject{}}, -1, "GET");
        else if (start == QLatin1String("rows") && leads)
            s.f.fake.setCollection(kLeads, {{{"id", "l1"}, {"name", "Chidi"}, {"phone", "0803 111 2222"}, {"status", "new"}}});
        else if (start == QLatin1String("rows"))
            s.f.fake.setCollection(kCalendar, {{{"id", "c1"}, {"date", "2025-03-05"}, {"suggestion_type", "promo"},
                                                {"suggestion_text", "Weekend promo"}, {"completed", false}}});
        std::unique_ptr<QWidget> screen = calendarOrLeads(leads, s.args());
        showAt(*screen);
        // Qt matches shortcuts only in the active window, so the window is activated before F5 is
        // pressed below.
        QApplication::setActiveWindow(screen.get());
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        auto *state = screen->findChild<ListStateView *>();
        const ListStateView::State expected = start == QLatin1String("failed") ? ListStateView::State::failed
                                              : start == QLatin1String("empty") ? ListStateView::State::empty
                                                                                : ListStateView::State::list;
        QTRY_COMPARE(state->state(), expected);
        auto *ring = screen->findChild<QWidget *>(QStringLiteral("pullIndicator"));
        // The ring exists from the start but is hidden, so seeing it later is an effect of the
        // pull.
        QVERIFY(ring && ring->isHidden());
        // Lifts the scripted failure while the screen still shows it. Nothing is stored for the
        // "failed" start, so its pull ends in the empty state and not in a list.
        s.f.fake.clearScripts();
        // Counts the GETs recorded so far. The checks ask for more than before, not for exactly
        // one more, so the number of requests a read takes does not matter.
        const auto reads = [&s, &path] { return s.f.fake.requestsTo(path, "GET").size(); };

        qsizetype before = reads();
        turnWheel(state, 3);
        // Checked without waiting: the ring has to appear as part of the pull itself, before the
        // reply arrives.
        QVERIFY(ring->isVisible());
        shots::take(*screen, QStringLiteral("marketing_%1_pulled_%2").arg(leads ? QStringLiteral("leads") : QStringLiteral("calendar"), start));
        QTRY_VERIFY(reads() > before);
        QTRY_COMPARE(state->state(), start == QLatin1String("rows") ? ListStateView::State::list
                                                                    : ListStateView::State::empty);
        QTRY_VERIFY(ring->isHidden());
        // Counted anew, so that the read caused by the wheel cannot pass for the one F5 must
        // cause.
        before = reads();
        QTest::keyClick(screen.get(), Qt::Key_F5);
        QVERIFY(ring->isVisible());
        QTRY_VERIFY(reads() > before);
        QTRY_VERIFY(ring->isHidden());
    }

    // A list that cannot be read says why in the screen's own words: the
    // calendar asks to be pulled down (its pull reads it again), the leads
    // offer "Retry", which reads them again.
    void calendarAndLeadsSayWhyTheyFailed_data()
    {
        QTest::addColumn<bool>("leads");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("retry");
        // The expected text has two lines: the general sentence, then the hint to pull down. The
        // leads row has the sentence alone, because its button says how to retry.
        QTest::newRow("calendar") << false << "Something went wrong. Tap to retry.\nPull down to retry." << false;
        QTest::newRow("leads") << true << "Something went wrong. Tap to retry." << true;
    }
    void calendarAndLeadsSayWhyTheyFailed()
    {
        QFETCH(bool, leads);
        QFETCH(QString, text);
        QFETCH(bool, retry);
        MarketingSetup s;
        const QString path = leads ? kLeads : kCalendar;
        s.f.fake.scriptReply(path, {500, QJsonObject{}}, -1, "GET");
        std::unique_ptr<QWidget> screen = calendarOrLeads(leads, s.args());
        showAt(*screen);
        auto *state = screen->findChild<ListStateView *>();
        QTRY_COMPARE(state->state(), ListStateView::State::failed);
        auto *said = visibleChild<QLabel>(screen.get(), "listFailedText");
        QVERIFY(said);
        QCOMPARE(said->text(), text);
        // Gathers the other visible labels to make sure the general wording of the list view does
        // not stand beside the screen's own. The joined texts are printed if the check fails.
        QStringList shown;
        for (QLabel *label : screen->findChildren<QLabel *>())
            if (label->isVisible() && label != said && !label->text().isEmpty())
                shown << label->text();
        QVERIFY2(!shown.contains(QStringLiteral("Could not load this list")), qPrintable(shown.join(QStringLiteral(" | "))));
        shots::take(*screen, leads ? QStringLiteral("marketing_leads_failed") : QStringLiteral("marketing_calendar_failed"));
        auto *button = screen->findChild<QPushButton *>(QStringLiteral("listRetry"));
        // A missing button and a hidden one both count as no retry. For the leads row, passing
        // this check also proves that the pointer is not null, which the lines below need.
        QCOMPARE(button && button->isVisible(), retry);
        if (!retry)
            return;
        QCOMPARE(button->text(), QStringLiteral("Retry"));
        s.f.fake.clearScripts();
        s.f.fake.setCollection(kLeads, {{{"id", "l1"}, {"name", "Chidi"}, {"phone", "0803 111 2222"}, {"status", "new"}}});
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(state->state(), ListStateView::State::list);
        // A successful read must clear the old failure text as well as change the state.
        QCOMPARE(state->failure(), QString());
    }

    void calendarEmoji_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("emoji");
        QTest::newRow("best seller") << "best_seller" << "🏆";
        QTest::newRow("appreciation") << "appreciation" << "🙏";
        QTest::newRow("new stock") << "new_stock" << "📦";
        QTest::newRow("promo") << "promo" << "🎉";
        QTest::newRow("custom") << "custom" << "📝";
        // "holiday" is not a known type and gets the same sign as "custom", so a new type from the
        // server still shows something.
        QTest::newRow("other") << "holiday" << "📝";
    }
    void calendarEmoji()
    {
        QFETCH(QString, type);
        QFETCH(QString, emoji);
        QCOMPARE(MarketingCalendarScreen::emojiOf(type), emoji);
    }

    // The result is the fixed order new, contacted, converted, lost without the current status.
    // "spam" is not one of the four, so nothing is taken out and all four are offered.
    void leadStatuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("next");
        QTest::newRow("new") << "new" << QStringList{"contacted", "converted", "lost"};
        QTest::newRow("contacted") << "contacted" << QStringList{"new", "converted", "lost"};
        QTest::newRow("spam") << "spam" << QStringList{"new", "contacted", "converted", "lost"};
    }
    void leadStatuses()
    {
        QFETCH(QString, status);
        QFETCH(QStringList, next);
        QCOMPARE(LeadsScreen::nextStatuses(status), next);
    }

    void leadsChangeStatusAndReachOut()
    {
        MarketingSetup s;
        // The first id is a number and the second a string, and both must load. The number 42
        // becomes the text "42" in the path of the status change below.
        s.f.fake.setCollection(kLeads, {{{"id", 42}, {"name", "Chidi"}, {"phone", "0803 111 2222"}, {"status", "new"},
                                         {"product_interest", "Rice"}, {"message", "Do you deliver?"}},
                                        {{"id", "l2"}, {"name", "Bisi"}, {"phone", "+234 805 000 1111"},
                                         {"status", "spam"}}});
        PlatformAnswers answers;
        LeadsScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.list()->model()->rowCount(), 2);
        QCOMPARE(cardPill(screen.list(), 0), QStringLiteral("New"));
        // A status without a label of its own is shown as the server sent it, in lower case.
        QCOMPARE(cardPill(screen.list(), 1), QStringLiteral("spam"));
        const CardContent plain = screen.list()->cardDelegate()->contentOf(screen.list()->model()->index(1, 0));
        QCOMPARE(plain.lines.size(), 2); // no interest, no message
        shots::take(screen, "marketing_leads");

        // The action's name carries the target status after the colon, so each status chip can be
        // found by name.
        tapCardAction(screen.list(), 0, "status:contacted");
        QTRY_COMPARE(cardPill(screen.list(), 0), QStringLiteral("Contacted"));
        QCOMPARE(s.f.fake.requestsTo(kLeads + "42/status/", "POST").first().jsonObject(),
                 (QJsonObject{{"status", "contacted"}}));
        // The status just left becomes a choice again, as nextStatuses leaves out only the current
        // one.
        QVERIFY(cardActions(screen.list(), 0).contains("status:new"));

        tapCardAction(screen.list(), 0, "call");
        tapCardAction(screen.list(), 0, "whatsapp");
        QCOMPARE(answers.opened.size(), 2);
        // The dialler gets the number as it was entered, with each space encoded as %20.
        QCOMPARE(answers.opened.at(0).toString(QUrl::FullyEncoded), QStringLiteral("tel:0803%20111%202222"));
        // The WhatsApp link needs an international number made of digits alone: "0803 111 2222"
        // loses its spaces and its leading 0 is replaced by 234, giving 2348031112222.
        QCOMPARE(answers.opened.at(1).toString(), QStringLiteral("https://wa.me/2348031112222"));

        // A refused change says so and brings the chips back.
        s.f.fake.scriptReply(kLeads + "l2/status/", {500, QJsonObject{}});
        tapCardAction(screen.list(), 1, "status:lost");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Something went wrong. Tap to retry."));
        // Six actions are the call and WhatsApp ones plus all four statuses, since the lead is
        // still "spam" after the refusal.
        QTRY_COMPARE(cardActions(screen.list(), 1).size(), 6);
    }

    void serviceRequestsSendAndList()
    {
        MarketingSetup s;
        s.f.fake.setCollection(kRequests, {{{"id", "r1"}, {"status", "in_progress"}, {"notes", "Facebook page"},
                                            {"assigned_staff_name", "Tola"}, {"created_at", "2025-02-01T08:00:00"}}});
        MarketingServiceRequestScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.findChildren<QFrame *>("requestCard").size(), 1);
        shots::take(screen, "marketing_setup_help");
        clickNamed(&screen, "requestSetupButton");
        QTRY_COMPARE(toastOf(&screen), QStringLiteral("Request sent — our team will reach out to you."));
        // With nothing typed, notes is sent as an empty string and not left out.
        QCOMPARE(s.f.fake.requestsTo(kRequests, "POST").first().jsonObject(), (QJsonObject{{"notes", ""}}));
        // One request was there and one was sent, so two cards show that the list was read again
        // after sending.
        QTRY_COMPARE(screen.findChildren<QFrame *>("requestCard").size(), 2);

        // A failed list reads its sentence once, with the way to retry.
        s.f.fake.scriptReply(kRequests, {500, QJsonObject{}}, 1, "GET");
        marketing::refreshMarketing(*s.data);
        auto *link = visibleChild<QPushButton>(&screen, "listFailureLink");
        QVERIFY(link);
        QCOMPARE(link->text(), QStringLiteral("Something went wrong. Tap to retry."));
        // The scripted failure covered a single GET, so the read started by this click brings both
        // requests back.
        QTest::mouseClick(link, Qt::LeftButton);
        QTRY_COMPARE(screen.findChildren<QFrame *>("requestCard").size(), 2);
    }
};

// Supplies main() and the application object. The include below brings in the moc code for the
// Q_OBJECT class defined in this source file.
QTEST_MAIN(TestMarketingScreens)
#include "tst_marketing_screens.moc"
