/*
 * Drives the profile screen, its cards and its sheets the way a user would, with clicks and keys,
 * against a local store and a fake service. ProfileWorld signs a user in to a business; a test
 * then opens a whole screen or a single card or sheet on it, acts, waits until runningActions() is
 * back at 0, and checks labels, toasts, the store or the requests received. Scripted replies stand
 * for failures: in these tests a 503 leaves a change waiting, while a 400 settles it as refused.
 * Widgets keep using the world, so tests declare it before them.
 */
#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/providers/sync_engine.h"
#include "core/storage/device_settings.h"
#include "core/storage/sync_runs.h"
#include "features/profile/business_settings_cards.h"
#include "features/profile/change_pin_sheet.h"
#include "features/profile/printer_card.h"
#include "features/profile/profile_rules.h"
#include "features/profile/profile_screen.h"
#include "features/profile/reset_business_sheet.h"
#include "features/profile/sync_card.h"
#include "features/screens.h"
#include "core/router/app_shell.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/helpers.h"
#include "core/reports/thermal_printer.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "core/storage/background.h"
#include "core/storage/sale_recording.h"
#include "core/storage/transaction.h"
#include "support/key_ring.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/store_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;

namespace {

// The demo business on a store of its own, its owner signed in, and the
// shared state the screens read wired to it.
struct ProfileWorld
{
    // Has to stay the first member: the reference below binds to a part of it, and members are
    // initialised in the order they are declared.
    ScreenFixture s;
    StoreFixture &f = s.f;
    // The messages heard so far, oldest first. It is filled through follow(), so a toast shown on
    // a window before that call is not in it.
    QStringList toasts;

    // Stores the business and the user, opens the session, lets background work settle and only
    // then starts the screen side, so screens find a signed-in user. The default is an owner with
    // an empty permission list; tests about other roles pass their own.
    explicit ProfileWorld(UserRole role = UserRole::owner, const QStringList &permissions = {})
    {
        Business business = Business::fromJson(f.fake.business());
        // A single module is the starting point that several tests build on: with it Locations and
        // the remove link are hidden, and four modules are left to add.
        business.modules = {QStringLiteral("inventory")};
        f.db->saveBusiness(business);
        AppUser user;
        user.id = f.ownerId;
        user.bizId = f.bizId;
        user.name = QStringLiteral("Ada Obi");
        user.phone = StoreFixture::ownerPhone;
        user.pin = StoreFixture::ownerPin;
        user.role = role;
        user.permissions = permissions;
        user.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        f.db->saveUser(user);
        f.db->setSession(user.id);
        // Tests start from a pending count of 0, so the user written just above must not count as
        // a change still to be sent.
        f.db->markSynced(QStringLiteral("users"), user.id);
        f.waitForBackground();
        s.start();
    }
    // Waits for running actions and background work to end while the fixture is still alive, since
    // both may still use the store that goes away with it. The members are destroyed after this
    // body.
    ~ProfileWorld()
    {
        QTRY_COMPARE(runningActions(), 0);
        f.waitForBackground();
    }

    SharedData &data() { return *s.data; }
    SyncEngine &engine() { return *s.engine; }
    ScreenArgs args() { return s.args(); }

    // The window is the context object of the connection, so the connection ends with the window.
    // The lambda writes into this world, which therefore has to outlive it. Call it once per
    // window, as a second call would record each message twice.
    void follow(QWidget *window)
    {
        QObject::connect(ToastHost::forWindow(window), &ToastHost::shown, window,
                         [this](const QString &message) { toasts << message; });
    }
    // Reads the store afresh on each call and returns a copy: changing it has no effect until it
    // is saved, and a copy taken earlier does not follow later saves. It needs the business the
    // constructor stored.
    Business business() { return *f.db->getBusiness(); }

    // A plain window for the sheets, shown, its toasts followed.
    QWidget &window(QSize size)
    {
        // Replaces the window of an earlier call, which deletes that window along with its
        // children, so references handed out before are no longer valid.
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        m_window->show();
        follow(m_window.get());
        return *m_window;
    }

private:
    // Declared last and so destroyed first: the window and the cards or sheets parented to it are
    // gone before the fixture they use.
    std::unique_ptr<QWidget> m_window;
};

// Sends a left click to the middle of the widget. QVERIFY can stand here because the function
// returns void; on a null widget it records the failure and leaves this helper, not the test that
// called it.
void tap(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Resizes the widget, gives layout and painting 50 ms to settle, then saves the picture. The new
// size stays afterwards, so what follows in a test runs at the size of its last shot.
void shoot(QWidget *widget, const QString &name, QSize size)
{
    widget->resize(size);
    QTest::qWait(50);
    QVERIFY(shots::save(*widget, name));
}

// Searches the whole tree below the widget for both the type and the object name, so a widget of
// another type with that name is not found. The warning names what was looked for, as callers
// often use the pointer at once without a check.
template<typename T>
T *child(QWidget *in, const QString &name)
{
    auto *found = in->findChild<T *>(name);
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// Everything a test opens lands on the top-level window of the screen.
QWidget *openSheet(QWidget *window, const QString &name)
{
    QWidget *sheet = nullptr;
    // Sheets are opened by running actions and may not exist yet when the click returns, so the
    // lookup is repeated at each poll. On a timeout the last lookup's result is returned, null if
    // nothing had that name; callers verify it.
    QTest::qWaitFor([&] {
        sheet = window->findChild<QWidget *>(name);
        return sheet && sheet->isVisible();
    });
    return sheet;
}

} // namespace

// Each test builds a world of its own, so changes to modules, PINs or scripted replies do not
// carry over. What is global, such as the clock or the printer lister, is put back by the test
// that sets it.
class TestProfileScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. The theme comes first because many checks
    // measure sizes, which depend on the style and fonts in use.
    void initTestCase()
    {
        theme::apply(*qApp);
        // Toasts are shown for 30 ms only. Tests read the messages from the signal through
        // follow(), not from the toast widget, so they lose nothing by its short life.
        ToastHost::setDisplayTime(30ms);
    }

    // The header's avatar, name and role line stand one under the other,
    // none over another, and the role line takes the card's width (a
    // cashier's "🛒 Cashier · Mama Put Kitchen" on one line), at both sizes.
    void theHeaderStacksAvatarNameAndRole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    void theHeaderStacksAvatarNameAndRole()
    {
        QFETCH(QSize, size);
        ProfileWorld w(UserRole::cashier);
        Business business = w.business();
        business.name = QStringLiteral("Mama Put Kitchen");
        w.f.db->saveBusiness(business);
        // The new name went straight into the store, so the shared state is initialised again
        // before the screen is built; the role line below expects that name.
        w.s.state->init();
        ProfileScreen screen(w.args());
        screen.resize(size);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::qWait(50);
        auto *avatar = child<QLabel>(&screen, QStringLiteral("profileAvatar"));
        auto *name = child<QLabel>(&screen, QStringLiteral("profileName"));
        auto *subline = child<QLabel>(&screen, QStringLiteral("profileSubline"));
        QVERIFY(avatar && name && subline);
        QCOMPARE(subline->text(), QStringLiteral("🛒 Cashier · Mama Put Kitchen"));
        // The labels may sit in different parents, so their positions are mapped to the screen
        // before they are compared.
        const auto box = [&screen](const QWidget *widget) {
            return QRect(widget->mapTo(&screen, QPoint(0, 0)), widget->size());
        };
        // QRect's bottom() is top + height - 1, so two labels that just touch still pass: an
        // avatar from 10 with height 40 ends at 49, and a name starting at 50 lies below it.
        QVERIFY2(box(avatar).bottom() < box(name).top(),
                 qPrintable(QStringLiteral("avatar %1, name %2").arg(box(avatar).bottom()).arg(box(name).top())));
        // A label squeezed by the layout could still be stacked in the right order; its height
        // must also hold its own text.
        QVERIFY(name->height() >= name->sizeHint().height());
        QVERIFY(box(name).bottom() < box(subline).top());
        QVERIFY2(subline->height() < 2 * subline->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("%1 x %2").arg(subline->width()).arg(subline->height())));
        shoot(&screen, QStringLiteral("profile_cashier_%1x%2").arg(size.width()).arg(size.height()), size);
    }

    void ownerSeesEveryRowAndTheScreenRenders()
    {
        ProfileWorld w;
        ProfileScreen screen(w.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        // isVisibleTo(&screen) asks whether the widget would show with the screen, so entries
        // below the fold count as visible. The same call in the negative checks finds widgets that
        // exist but are hidden.
        for (const char *name : {"changePinEntry", "analyticsEntry", "staffEntry", "stockMovementEntry",
                                 "auditTrailEntry", "assistantEntry", "resetButton", "signOutButton", "addressLink",
                                 "addModuleLink"})
            QVERIFY2(child<QWidget>(&screen, QLatin1String(name))->isVisibleTo(&screen), name);
        // No warehouse: no Locations; one module: no remove link.
        QVERIFY(!child<QWidget>(&screen, QStringLiteral("locationsEntry"))->isVisibleTo(&screen));
        QVERIFY(!child<QWidget>(&screen, QStringLiteral("removeModuleLink"))->isVisibleTo(&screen));
        QVERIFY(screen.findChild<VatSettingsCard *>()->isVisibleTo(&screen));
        // The restaurant card is not built at all here, unlike the Locations entry, which exists
        // and is hidden. That is why this check looks for a null pointer.
        QVERIFY(!screen.findChild<RestaurantAdvancedModeCard *>());
        QVERIFY(!child<QWidget>(&screen, QStringLiteral("titleBarBack"))->isVisibleTo(&screen));
        // The count is an optional; holding 0 means that the card has loaded by itself and found
        // nothing waiting, which an empty optional would not say.
        QCOMPARE(screen.syncCard()->pendingCount(), std::optional<int>(0));
        QCOMPARE(child<QLabel>(&screen, QStringLiteral("syncLastSynced"))->text(),
                 QStringLiteral("Last synced: Just now"));

        const QString subline = child<QLabel>(&screen, QStringLiteral("profileSubline"))->text();
        QCOMPARE(subline, QStringLiteral("👑 Owner · ") + w.business().name);

        shoot(&screen, QStringLiteral("profile_1280"), {1280, 800});
        shoot(&screen, QStringLiteral("profile_1024"), {1024, 700});
        // The whole list, cards below the fold included.
        QVERIFY(shots::save(*child<QWidget>(&screen, QStringLiteral("profileContent")), QStringLiteral("profile_list")));

        // A refresh with the warehouse module shows Locations and the remove link at once.
        Business business = w.business();
        business.modules = {QStringLiteral("inventory"), QStringLiteral("warehouse")};
        w.f.db->saveBusiness(business);
        // The store alone does not reach a screen that is already open; refreshAll() is what makes
        // it read the new modules.
        w.data().refreshAll();
        // Waits for the refresh to arrive. The two checks after it do not wait, because the links
        // have to change in the same update as the Locations entry.
        QTRY_VERIFY(child<QWidget>(&screen, QStringLiteral("locationsEntry"))->isVisibleTo(&screen));
        QVERIFY(child<QWidget>(&screen, QStringLiteral("removeModuleLink"))->isVisibleTo(&screen));
        QVERIFY(child<QWidget>(&screen, QStringLiteral("moduleDot"))->isVisibleTo(&screen));
    }

    // Tab goes down the page as it shows: the sync and printer cards, the
    // address and module links, the VAT, custom price and stock form
    // cards, then Change PIN and the entries; every stop shows the
    // keyboard's ring and none the style's square box.
    void tabFollowsThePageDown()
    {
        ProfileWorld w;
        Business business = w.business();
        business.modules = {QStringLiteral("inventory"), QStringLiteral("warehouse")};
        w.f.db->saveBusiness(business);
        w.data().refreshAll();
        ProfileScreen screen(w.args());
        screen.resize(1024, 700);
        screen.show();
        // Keyboard focus goes to the active window, so the screen has to be active before Tab can
        // be followed.
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTRY_VERIFY(child<QWidget>(&screen, QStringLiteral("removeModuleLink"))->isVisible());
        auto *content = child<QWidget>(&screen, QStringLiteral("profileContent"));
        QWidget *address = child<QWidget>(&screen, QStringLiteral("addressLink"));
        // The focus reason is Tab, as if the user had come by keyboard; the ring checked at the
        // end belongs to that kind of focus.
        address->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), address);
        // The address link is stop 0. The round may also pass widgets outside the page's content
        // and come back to the link itself; both are left out, so the list holds the content's
        // stops in Tab order.
        QList<QWidget *> stops{address};
        for (QWidget *stop : keyring::tabRound(60))
            if (content->isAncestorOf(stop) && stop != address)
                stops << stop;
        // Gives the index of the first stop inside a card, or -1 if Tab never enters it.
        const auto place = [&](const auto *card) {
            for (qsizetype i = 0; i < stops.size(); ++i)
                if (card->isAncestorOf(stops.at(i)))
                    return i;
            return qsizetype(-1);
        };
        QStringList names;
        for (QWidget *stop : stops)
            names << keyring::nameOf(stop);
        const QString order = names.join(QStringLiteral(", "));
        const qsizetype vat = place(screen.findChild<VatSettingsCard *>());
        const qsizetype price = place(screen.findChild<PriceOverrideSettingsCard *>());
        const qsizetype form = place(screen.findChild<StockFieldSettingsCard *>());
        const qsizetype pin = stops.indexOf(child<QWidget>(&screen, QStringLiteral("changePinEntry")));
        const qsizetype remove = stops.indexOf(child<QWidget>(&screen, QStringLiteral("removeModuleLink")));
        // The chain also catches a stop that is absent, since both lookups give -1 for it. Indexes
        // 2, 3, 5, 7 and 12 pass; if the price card had no stop, -1 > 3 would fail. The link must
        // be above 0 because the address link holds that place. The message prints the order
        // found.
        QVERIFY2(remove > 0 && vat > remove && price > vat && form > price && pin > form, qPrintable(order));
        const QStringList faults = keyring::faults(stops);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Opened over another screen (from the Menu tab, or over the till) the
    // profile shows its back arrow at once, and the arrow and Escape lead
    // back; gone to directly it has none.
    void theBackArrowShowsOnTheFirstPush_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("viaEscape");
        QTest::newRow("from the Menu tab, back arrow") << "/menu" << false;
        QTest::newRow("from the Menu tab, Escape") << "/menu" << true;
        QTest::newRow("over the till") << "/counter" << false;
    }

    // The first visit goes to the profile directly and expects no arrow. The second pushes it over
    // another page, so the arrow has to appear even though a profile was shown before without one.
    void theBackArrowShowsOnTheFirstPush()
    {
        QFETCH(QString, from);
        QFETCH(bool, viaEscape);
        ProfileWorld w;
        const std::unique_ptr<Router> routerOwner = w.s.makeRouter();
        Router &router = *routerOwner;
        // Done before the first go(), so that the router knows the paths the test visits.
        registerScreens(router);
        // The test owns the view. It is declared after the router and therefore destroyed before
        // it.
        const std::unique_ptr<QWidget> view(router.view());
        view->resize(1280, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        router.go(QStringLiteral("/profile"));
        QVERIFY(!child<QWidget>(router.currentScreen(), QStringLiteral("titleBarBack"))->isVisible());

        router.go(from);
        // Kept so the end of the test can tell whether going back returns to this same widget.
        QWidget *beneath = router.currentScreen();
        router.push(QStringLiteral("/profile"));
        auto *profile = qobject_cast<ProfileScreen *>(router.currentScreen());
        QVERIFY(profile);
        auto *back = child<QWidget>(profile, QStringLiteral("titleBarBack"));
        QVERIFY(back->isVisible());
        // The screenshots are needed once, so just one row takes them. They leave the view 780
        // wide, which means the arrow is then clicked in the narrow layout.
        if (from == QLatin1String("/menu") && !viaEscape) {
            shoot(view.get(), QStringLiteral("profile_in_menu_tab_1280"), {1280, 800});
            shoot(view.get(), QStringLiteral("profile_in_menu_tab_1024"), {1024, 700});
            shoot(view.get(), QStringLiteral("profile_in_menu_tab_780"), {780, 700});
        }
        // The key goes to a plain label inside the page. A label does not use Escape, so Qt passes
        // the event up through its parents until the page's handling takes it, wherever the focus
        // is.
        if (viaEscape)
            QTest::keyClick(child<QWidget>(profile, QStringLiteral("profileSubline")), Qt::Key_Escape);
        else
            QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(router.location(), from);
        // The path alone would also match a page built anew; comparing pointers shows that the one
        // beneath was kept.
        QCOMPARE(router.currentScreen(), beneath);
    }

    // Pushed over the Menu tab, the page keeps its back arrow when another
    // tab was shown meanwhile and its tab comes back.
    void theBackArrowStaysAfterATabSwitch()
    {
        ProfileWorld w;
        const std::unique_ptr<Router> routerOwner = w.s.makeRouter();
        Router &router = *routerOwner;
        registerScreens(router);
        const std::unique_ptr<QWidget> view(router.view());
        view->resize(1280, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        router.go(QStringLiteral("/menu"));
        router.push(QStringLiteral("/profile"));
        auto *profile = qobject_cast<ProfileScreen *>(router.currentScreen());
        QVERIFY(profile);
        auto *back = child<QWidget>(profile, QStringLiteral("titleBarBack"));
        QVERIFY(back->isVisible());
        AppShell *shell = router.shell();
        QVERIFY(shell);
        const int menuBranch = shell->currentBranch();
        // Picks some other tab: from branch 0 it goes to 1, from any other branch to 0. The next
        // check makes sure the switch really hid the profile.
        shell->setBranch(menuBranch == 0 ? 1 : 0);
        QVERIFY(!profile->isVisible());
        shell->setBranch(menuBranch);
        // Coming back must give the same pushed page, not the tab's root, with its arrow still
        // there without another push.
        QCOMPARE(router.currentScreen(), profile);
        QVERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(router.location(), QStringLiteral("/menu"));
    }

    // The bar's 🚪 sits where Home's avatar was: the second click of a
    // double-click on the avatar, landing on it as the page shows, asks
    // nothing; a tap after that asks as ever.
    void aDoubleClickOnTheAvatarIsNoSignOut()
    {
        ProfileWorld w;
        const std::unique_ptr<Router> routerOwner = w.s.makeRouter();
        Router &router = *routerOwner;
        registerScreens(router);
        const std::unique_ptr<QWidget> view(router.view());
        view->resize(1280, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        router.go(QStringLiteral("/menu"));
        router.push(QStringLiteral("/profile"));
        auto *profile = qobject_cast<ProfileScreen *>(router.currentScreen());
        QVERIFY(profile);
        // The action is triggered directly, so the test does not depend on where the bar places
        // its button.
        auto *signOut = profile->findChild<QAction *>(QStringLiteral("signOutAction"));
        QVERIFY(signOut);
        // The dialog is searched for on the view, since it opens on the top-level window and not
        // inside the profile page.
        const auto asked = [&view] {
            auto *question = view->findChild<QWidget *>(QStringLiteral("confirmDialog"));
            return question && question->isVisible();
        };
        // Stands for the second click of the double-click, so it must follow the push at once; a
        // wait put in between would turn it into an ordinary tap.
        signOut->trigger();
        QVERIFY(!asked());
        // The comma expression triggers the action again on each poll until the question shows.
        // The test therefore needs no figure for how long the page ignores early clicks.
        QTRY_VERIFY((signOut->trigger(), asked()));
        // Answers the question so that the sign-out action can end; left open, it would keep the
        // running count from reaching 0 on the next line.
        tap(child<QWidget>(view->findChild<QWidget *>(QStringLiteral("confirmDialog")), QStringLiteral("confirmCancel")));
        QTRY_COMPARE(runningActions(), 0);
    }

    // Turning VAT on shows its rate row: the page grows at once, and no
    // card below is squeezed (clipped text, a cut-off Save).
    void turningVatOnGrowsThePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }

    void turningVatOnGrowsThePage()
    {
        QFETCH(QSize, size);
        ProfileWorld w;
        ProfileScreen screen(w.args());
        screen.resize(size);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *content = child<QWidget>(&screen, QStringLiteral("profileContent"));
        auto *card = screen.findChild<VatSettingsCard *>();
        auto *scroll = child<QScrollArea>(&screen, QStringLiteral("profileScroll"));
        // Scrolls the card into view and lets pending layout and paint events run before the
        // picture is taken. The size is part of the file name, so the two data rows do not
        // overwrite each other's shots.
        const auto look = [&](const QString &name) {
            scroll->ensureWidgetVisible(card, 0, 0);
            QCoreApplication::processEvents();
            QVERIFY(shots::save(screen, QStringLiteral("profile_%1_%2x%3").arg(name).arg(size.width()).arg(size.height())));
        };
        look(QStringLiteral("vat_off"));
        // Measured with the rate row still hidden; it is the height the page has to exceed once
        // the switch is on.
        const int before = content->height();

        tap(child<ToggleSwitch>(card, QStringLiteral("vatSwitch")));
        QVERIFY(child<QWidget>(card, QStringLiteral("vatRateField"))->isVisibleTo(card));
        // The new height comes with a later layout pass, so both height checks wait, while the
        // rate field above must show right after the click.
        QTRY_VERIFY(content->height() > before);
        QTRY_VERIFY(content->height() >= content->minimumSizeHint().height());
        // The page may be tall enough as a whole while one card is still squeezed, so the visible
        // cards are also measured one by one against their own minimum.
        for (SettingsCard *each : screen.findChildren<SettingsCard *>()) {
            if (each->isVisibleTo(&screen))
                QVERIFY2(each->height() >= each->minimumSizeHint().height(), qPrintable(each->objectName()));
        }
        look(QStringLiteral("vat_on"));
    }

    void cashierSeesOnlyTheCommonRows()
    {
        ProfileWorld w(UserRole::cashier);
        ProfileScreen screen(w.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // These entries are built for a cashier too and only hidden, so the check looks them up
        // and asks for their visibility. The VAT card further down is not built at all.
        for (const char *name : {"analyticsEntry", "staffEntry", "locationsEntry", "stockMovementEntry",
                                 "auditTrailEntry", "resetButton", "addressLink", "addModuleLink"})
            QVERIFY2(!child<QWidget>(&screen, QLatin1String(name))->isVisibleTo(&screen), name);
        for (const char *name : {"changePinEntry", "assistantEntry", "signOutButton"})
            QVERIFY2(child<QWidget>(&screen, QLatin1String(name))->isVisibleTo(&screen), name);
        QVERIFY(!screen.findChild<VatSettingsCard *>());
        QVERIFY(child<QLabel>(&screen, QStringLiteral("profileSubline"))->text().startsWith(QStringLiteral("🛒 Cashier")));
    }

    void vatSaveTakesTheRateOrRefusesItsRange()
    {
        ProfileWorld w;
        Business start = w.business();
        // The card stands alone here, without the profile screen, and works on the business copy
        // it is given plus the shared data.
        VatSettingsCard card(w.data(), start);
        card.show();
        w.follow(&card);
        auto *rate = child<QLineEdit>(&card, QStringLiteral("vatRateField"));
        QCOMPARE(rate->text(), QStringLiteral("7.5"));
        // Turning the switch shows the rate field but stores nothing by itself: after the refused
        // save below, VAT is still off in the store.
        tap(child<ToggleSwitch>(&card, QStringLiteral("vatSwitch")));
        QVERIFY(rate->isVisibleTo(&card));

        // A refused rate stops the whole save. The switch is on at this point, yet vatEnabled must
        // stay false, so the two values are never half stored.
        rate->setText(QStringLiteral("150"));
        tap(child<QWidget>(&card, QStringLiteral("vatSave")));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(w.toasts, QStringList{QStringLiteral("VAT rate must be between 0 and 100.")});
        QCOMPARE(w.business().vatEnabled, false);

        // Letters are no error: the save goes through with the old 7.5, and this time the switch's
        // state is stored as well.
        rate->setText(QStringLiteral("abc"));
        tap(child<QWidget>(&card, QStringLiteral("vatSave")));
        QTRY_COMPARE(runningActions(), 0);
        // The toast may arrive a little after the action has ended, hence a wait of its own.
        QTRY_COMPARE(w.toasts.size(), 2);
        QCOMPARE(w.toasts.last(), QStringLiteral("VAT settings saved"));
        QCOMPARE(w.business().vatEnabled, true);
        QCOMPARE(w.business().vatRate, 7.5);

        // Off with 12 in the hidden field: off and 12 are stored.
        rate->setText(QStringLiteral("12"));
        tap(child<ToggleSwitch>(&card, QStringLiteral("vatSwitch")));
        QVERIFY(!rate->isVisibleTo(&card));
        tap(child<QWidget>(&card, QStringLiteral("vatSave")));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(w.business().vatEnabled, false);
        QCOMPARE(w.business().vatRate, 12.0);
    }

    void vatSaveKeepsARateAnotherComputerChanged()
    {
        ProfileWorld w;
        VatSettingsCard card(w.data(), w.business());
        card.show();
        w.follow(&card);
        // While the card is open, the pull brings a rate set on another computer.
        w.data().store().saveVatSettings(w.business(), std::nullopt, 10.0);

        // The card was built while the stored rate was the old one, and its rate field is not
        // touched here. Only the switch is the user's change.
        tap(child<ToggleSwitch>(&card, QStringLiteral("vatSwitch")));
        tap(child<QWidget>(&card, QStringLiteral("vatSave")));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(w.toasts.last(), QStringLiteral("VAT settings saved"));
        QCOMPARE(w.business().vatEnabled, true);
        // Writing back the field's old content would have undone the other computer's 10, so a
        // save has to leave out a rate the user did not edit.
        QCOMPARE(w.business().vatRate, 10.0);
    }

    void aSettingTheServiceCouldNotTakeSaysItWillBeSent()
    {
        ProfileWorld w;
        PriceOverrideSettingsCard card(w.data(), w.business());
        card.show();
        w.follow(&card);
        // The 503 is given with -1, which keeps it in force for repeated calls until
        // clearScripts(), so retries in the background fail too.
        w.f.fake.scriptReply(QStringLiteral("/api/business/settings/"), FakeService::Reply{503}, -1);
        tap(child<ToggleSwitch>(&card, QStringLiteral("priceOverrideSwitch")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts.size(), 1);
        QCOMPARE(w.toasts.first(), profile::willBeSentText());
        // The setting is stored on this computer although the service did not take it, and the
        // call is kept waiting to be sent later.
        QCOMPARE(w.business().allowPriceOverride, true);
        QVERIFY(w.f.db->waitingCalls(QStringLiteral("business_settings")) > 0);

        // Once the service answers, the next change is reported saved.
        w.f.fake.clearScripts();
        tap(child<ToggleSwitch>(&card, QStringLiteral("priceOverrideSwitch")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts.size(), 2);
        // The second tap turns the setting off again, so the text is the one for disabling.
        QCOMPARE(w.toasts.last(), QStringLiteral("Custom pricing disabled"));
        QCOMPARE(w.business().allowPriceOverride, false);
        // The count is back at 0, so the call left over from the failed attempt has gone as well
        // as the new one.
        QCOMPARE(w.f.db->waitingCalls(QStringLiteral("business_settings")), 0);
    }

    void changePinChecksTheCurrentPinThenChangesIt()
    {
        ProfileWorld w;
        QWidget &window = w.window({1024, 700});
        auto *sheet = new ChangePinSheet(&window, w.data());
        // The result of open() is held and not waited for, because the test itself has to fill in
        // and submit the sheet while it is open.
        auto answer = sheet->open();
        child<QLineEdit>(sheet, QStringLiteral("currentPin"))->setText(QStringLiteral("9999"));
        child<QLineEdit>(sheet, QStringLiteral("newPin"))->setText(QStringLiteral("5678"));
        child<QLineEdit>(sheet, QStringLiteral("confirmPin"))->setText(QStringLiteral("5678"));
        // The field already holds four digits; the typed letters must neither be added nor replace
        // them.
        QTest::keyClicks(child<QLineEdit>(sheet, QStringLiteral("newPin")), QStringLiteral("ab"));
        QCOMPARE(child<QLineEdit>(sheet, QStringLiteral("newPin"))->text(), QStringLiteral("5678"));
        shoot(&window, QStringLiteral("change_pin_1024"), {1024, 700});

        tap(child<QWidget>(sheet, QStringLiteral("changePinButton")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts, QStringList{QStringLiteral("Current PIN is incorrect")});
        // A wrong current PIN leaves the sheet open for another try.
        QVERIFY(sheet->isOpen());

        // Only the current PIN is filled in again, so the success that follows also shows that the
        // refused attempt kept the other two fields.
        child<QLineEdit>(sheet, QStringLiteral("currentPin"))->setText(StoreFixture::ownerPin);
        tap(child<QWidget>(sheet, QStringLiteral("changePinButton")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts.size(), 2);
        QCOMPARE(w.toasts.last(), QStringLiteral("PIN changed!"));
        QVERIFY(!sheet->isOpen());
        // The change is checked from both sides: the store accepts the new PIN and rejects the old
        // one, and the account on the fake service holds the new one.
        QVERIFY(w.f.db->verifyUserPin(w.f.ownerId, QStringLiteral("5678")));
        QVERIFY(!w.f.db->verifyUserPin(w.f.ownerId, StoreFixture::ownerPin));
        QCOMPARE(w.f.fake.account(w.f.ownerId)->pin, QStringLiteral("5678"));
        const auto log = w.f.db->getAuditLog(w.f.bizId);
        // Exactly one entry is expected, so the refused first attempt must not have logged a
        // change.
        QCOMPARE(std::count_if(log.begin(), log.end(),
                               [](const AuditLogEntry &e) { return e.action == QStringLiteral("staff_pin_change"); }),
                 1);
        // Deleting a child also takes it out of its parent's list, so the window does not delete
        // it a second time.
        delete sheet;
    }

    void aPinChangeOfflineSaysItWillBeSent()
    {
        ProfileWorld w;
        QWidget &window = w.window({1024, 700});
        w.f.fake.scriptReply(QStringLiteral("/api/staff/pin/change/"), FakeService::Reply{503}, -1);
        auto *sheet = new ChangePinSheet(&window, w.data());
        auto answer = sheet->open();
        child<QLineEdit>(sheet, QStringLiteral("currentPin"))->setText(StoreFixture::ownerPin);
        child<QLineEdit>(sheet, QStringLiteral("newPin"))->setText(QStringLiteral("4321"));
        child<QLineEdit>(sheet, QStringLiteral("confirmPin"))->setText(QStringLiteral("4321"));
        tap(child<QWidget>(sheet, QStringLiteral("changePinButton")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts.size(), 1);
        // Only the beginning is compared. It has to differ from the plain "PIN changed!", so the
        // user learns that the service does not have the PIN yet.
        QVERIFY(w.toasts.first().startsWith(QStringLiteral("PIN changed on this computer")));
        QVERIFY(w.f.db->verifyUserPin(w.f.ownerId, QStringLiteral("4321")));
        // The new PIN already works here, and exactly one call waits to bring it to the service.
        QCOMPARE(w.f.db->waitingCalls(QStringLiteral("pin_change")), 1);
        delete sheet;
    }

    void resetWithAWrongPinSendsNothing()
    {
        ProfileWorld w;
        QWidget &window = w.window({1280, 800});
        auto *sheet = new ResetBusinessSheet(&window, w.data(), w.engine(), w.business(), *w.data().currentUserProvider());
        auto answer = sheet->open();
        auto *submit = child<AppButton>(sheet, QStringLiteral("resetSubmit"));
        auto *confirmation = child<QLineEdit>(sheet, QStringLiteral("resetConfirmation"));
        auto *pin = child<QLineEdit>(sheet, QStringLiteral("resetPin"));
        // Lower-case letters with a complete PIN, then the right word with three digits: each
        // field on its own has to keep the button off. Spaces around RESET are accepted, as in
        // profile::resetCanSubmit().
        QTest::keyClicks(confirmation, QStringLiteral("reset"));
        QTest::keyClicks(pin, QStringLiteral("1111"));
        QVERIFY(!submit->isEnabledByCaller());
        confirmation->setText(QStringLiteral(" RESET "));
        QVERIFY(submit->isEnabledByCaller());
        pin->setText(QStringLiteral("111"));
        QVERIFY(!submit->isEnabledByCaller());
        pin->setText(QStringLiteral("1111"));
        shoot(&window, QStringLiteral("reset_1280"), {1280, 800});

        // Forgets the requests made while the world was set up, so the check below looks only at
        // what the submit caused.
        w.f.fake.clearRequests();
        tap(submit);
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts, QStringList{QStringLiteral("Incorrect PIN")});
        // No request on the reset path means that the PIN was checked on this computer before the
        // service was asked for anything.
        QVERIFY(w.f.fake.requestsTo(QStringLiteral("/api/staff/business/reset/")).isEmpty());
        QVERIFY(sheet->isOpen());
        delete sheet;
    }

    void resetHoldsTheSyncAndRebuildsClean()
    {
        ProfileWorld w;
        QWidget &window = w.window({1280, 800});
        // A setting of this device, stored to see whether the reset wipes it; it is expected to be
        // gone at the end.
        w.f.db->setMeta(DeviceSettings::thermalPrinterMac, QStringLiteral("AA:BB"));
        // A change that has not reached the service yet goes before the reset.
        const QString pinChange = QStringLiteral("/api/staff/pin/change/");
        // Answers 503 for one call only. The first attempt leaves the change waiting, and the next
        // one can get through.
        w.f.fake.scriptReply(pinChange, FakeService::Reply{503}, 1);
        // The new PIN is the same as the old one, so a call is queued while the owner's PIN typed
        // into the sheet below stays valid.
        w.f.db->changeMyPin(w.f.ownerId, StoreFixture::ownerPin, QStringLiteral("Ada Obi"));
        // Waits until the one scripted failure has been used up; otherwise it could hit the
        // attempt that the reset itself makes. The next check confirms that the change is still
        // waiting.
        QTRY_VERIFY(!w.f.fake.requestsTo(pinChange).isEmpty());
        QVERIFY(w.f.db->getPendingSyncCount(w.f.bizId) > 0);
        bool heldDuringReset = false;
        // Starts at -1, a count that cannot occur, so the comparison with 0 fails if the handler
        // never ran.
        int waitingAtReset = -1;
        // The handler captures this pointer by reference and needs it for the Escape key, so it is
        // declared first and set before the submit is tapped.
        ResetBusinessSheet *sheet = nullptr;
        // Runs at the moment the service receives the reset, which is the one point where the hold
        // on the sync and the waiting count can be observed from outside.
        w.f.fake.setHandler("POST", QStringLiteral("/api/staff/business/reset/"), [&](const FakeService::Request &) {
            heldDuringReset = w.engine().isHeld();
            waitingAtReset = w.f.db->getPendingSyncCount(w.f.bizId);
            // Escape while the reset runs does not close the sheet.
            QTest::keyClick(sheet, Qt::Key_Escape);
            return FakeService::Reply{200, QJsonObject{{QStringLiteral("ok"), true}}};
        });
        sheet = new ResetBusinessSheet(&window, w.data(), w.engine(), w.business(), *w.data().currentUserProvider());
        auto answer = sheet->open();
        child<QLineEdit>(sheet, QStringLiteral("resetConfirmation"))->setText(QStringLiteral("RESET"));
        child<QLineEdit>(sheet, QStringLiteral("resetPin"))->setText(StoreFixture::ownerPin);
        tap(child<QWidget>(sheet, QStringLiteral("resetSubmit")));
        // A reset first sends what is waiting and then rebuilds the local data, so it is given 15
        // seconds instead of the usual timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isOpen(), 15000);
        QVERIFY(sheet->wasReset());
        QVERIFY(heldDuringReset);
        // Nothing was waiting when the request arrived, so the queued PIN change had been sent
        // ahead of it.
        QCOMPARE(waitingAtReset, 0);
        // The hold has to end with the reset, or later syncs would be skipped.
        QVERIFY(!w.engine().isHeld());
        // The local data starts anew, so the printer setting is gone, but the owner stays signed
        // in and can still use the same PIN.
        QCOMPARE(w.f.db->getMeta(DeviceSettings::thermalPrinterMac), std::nullopt);
        QCOMPARE(w.f.db->getSessionUserId(), std::optional<QString>(w.f.ownerId));
        QVERIFY(w.f.db->verifyUserPin(w.f.ownerId, StoreFixture::ownerPin));
        delete sheet;
    }

    // A restore still running would write the old records again: the
    // reset does not start, and the service hears nothing.
    void resetWaitsForARunningRestore()
    {
        ProfileWorld w;
        QWidget &window = w.window({1280, 800});
        auto *sheet = new ResetBusinessSheet(&window, w.data(), w.engine(), w.business(), *w.data().currentUserProvider());
        auto answer = sheet->open();
        child<QLineEdit>(sheet, QStringLiteral("resetConfirmation"))->setText(QStringLiteral("RESET"));
        child<QLineEdit>(sheet, QStringLiteral("resetPin"))->setText(StoreFixture::ownerPin);
        w.f.fake.clearRequests();
        {
            // Stands for a restore in progress by taking the pause that one would hold. The check
            // after it makes sure the pause was really obtained, without which the test would
            // prove nothing.
            SyncPause restoreRunning(*w.f.db);
            QVERIFY(restoreRunning);
            tap(child<QWidget>(sheet, QStringLiteral("resetSubmit")));
            // The action has to end inside this block. Once the pause is released at the closing
            // brace, a reset still starting could go through.
            QTRY_COMPARE(runningActions(), 0);
        }
        QTRY_COMPARE(w.toasts, QStringList{QStringLiteral("A restore is already running.")});
        QVERIFY(w.f.fake.requestsTo(QStringLiteral("/api/staff/business/reset/")).isEmpty());
        QVERIFY(sheet->isOpen());
        // After the refusal the sheet is usable again and not stuck in its busy state.
        QVERIFY(child<QWidget>(sheet, QStringLiteral("resetCancel"))->isEnabled());
        delete sheet;
    }

    void syncNowReportsOfflineAndCaughtUp()
    {
        ProfileWorld w;
        SyncCard card(w.data(), w.engine());
        card.show();
        w.follow(&card);
        // A card on its own is loaded by hand in these tests; inside the profile screen it is
        // filled without this call.
        card.load();
        QCOMPARE(card.pendingCount(), std::optional<int>(0));
        tap(child<QWidget>(&card, QStringLiteral("syncNowButton")));
        QTRY_COMPARE(runningActions(), 0);
        // The toast heard here comes without the tick that ends the text of profile::syncReport().
        QTRY_COMPARE(w.toasts, QStringList{QStringLiteral("All caught up — everything is synced")});
        QCOMPARE(child<QLabel>(&card, QStringLiteral("syncStatus"))->text(), QStringLiteral("All synced"));

        // The path "/" is meant to cover whatever the sync calls, so the service as a whole seems
        // out of reach, not a single endpoint.
        w.f.fake.scriptReply(QStringLiteral("/"), FakeService::Reply{503}, -1);
        tap(child<QWidget>(&card, QStringLiteral("syncNowButton")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts.size(), 2);
        QCOMPARE(w.toasts.last(), QStringLiteral("No internet connection right now."));
        // A failed sync must also end the busy state, or the card could not be used for another
        // try.
        QVERIFY(!card.isSyncing());
    }

    // A change the service refused is settled: the card says so, its head
    // reads "1 refused" (not "All synced"), "Why some items are stuck" gives
    // the service's reason, and the user dismisses it there.
    void aRefusedChangeIsShownAndDismissed()
    {
        ProfileWorld w;
        // A 400 is a final answer, unlike the 503 used elsewhere: the call is not kept for another
        // try, which is why the card below counts 0 pending and 1 refused.
        w.f.fake.scriptReply(QStringLiteral("/api/inventory/categories/cat-1/"),
                             {.status = 400, .body = QJsonObject{{"detail", "Category is in use."}}}, -1, "DELETE");
        w.f.db->deleteInventoryCategory(QStringLiteral("cat-1"));
        QVERIFY(w.f.waitForBackground());

        QWidget &window = w.window({1280, 800});
        // The card is a child of the window, so dialogs it opens land on that window, where
        // openSheet() looks for them.
        auto *card = new SyncCard(w.data(), w.engine(), &window);
        card->setGeometry(0, 0, 520, 360);
        card->show();
        card->load();
        QCOMPARE(card->pendingCount(), std::optional<int>(0));
        QCOMPARE(child<QLabel>(card, QStringLiteral("syncStatus"))->text(), QStringLiteral("1 refused"));
        // A refusal of this kind gets the count and the dialog only; the label that spells
        // problems out on the card stays hidden.
        QVERIFY(!child<QLabel>(card, QStringLiteral("syncDoubleSales"))->isVisibleTo(card));
        auto *note = child<QLabel>(card, QStringLiteral("syncRefused"));
        QVERIFY(note->isVisibleTo(card));
        QCOMPARE(note->text(), QStringLiteral("1 change was refused by the service"));
        shoot(&window, QStringLiteral("sync_card_refused_1280"), {1280, 800});
        shoot(&window, QStringLiteral("sync_card_refused_1024"), {1024, 700});

        tap(child<QWidget>(card, QStringLiteral("syncWhyButton")));
        QWidget *dialog = openSheet(&window, QStringLiteral("textDialog"));
        QVERIFY(dialog);
        QCOMPARE(child<QLabel>(dialog, QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("The service refused the category delete: Category is in use. Nothing more is sent "
                                "for it; check it on this computer and do it again if it is still needed."));
        shoot(&window, QStringLiteral("sync_stuck_refused_1280"), {1280, 800});
        // The dialog's button is what settles the matter: it clears the refused line from the
        // store, and with it the note, the "why" button and the count in the head.
        tap(child<QWidget>(dialog, QStringLiteral("dialogAction")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts, QStringList{QStringLiteral("Refused changes dismissed")});
        QVERIFY(!note->isVisibleTo(card));
        QVERIFY(!child<QWidget>(card, QStringLiteral("syncWhyButton"))->isVisibleTo(card));
        QVERIFY(w.f.db->refusedCallLines(w.f.bizId).isEmpty());
        QCOMPARE(child<QLabel>(card, QStringLiteral("syncStatus"))->text(), QStringLiteral("All synced"));
    }

    // A table's close refused after its sale was recorded here (the table
    // checked out on another computer meanwhile): the profile's Cloud Sync
    // card names the sale as a possible double sale, with its reference and
    // table, in plain words; its head never says "All synced" beside it, nor
    // does Sync Now say everything is synced.
    void aPossibleDoubleSaleIsNamedOnTheCard()
    {
        ProfileWorld w;
        // On the service the table is already closed, as if it had been checked out on another
        // computer, so the close queued below is bound to be refused.
        w.f.fake.setCollection(QStringLiteral("/api/restaurant/tabs/"),
                               {QJsonObject{{"id", "tab-5"}, {"table_number", "5"}, {"status", "closed"}}});
        SaleRecording recording;
        recording.sale = salerows::sale(w.f.bizId, QStringLiteral("a0000000000000000000000000000077"), {salerows::serviceLine("svc-1", 5200)});
        recording.sale.ref = QStringLiteral("TV-0077");
        recording.received = 5200;
        {
            // Sale and table close are committed together, so neither can be stored, or sent,
            // without the other.
            Transaction tx(*w.f.db);
            w.f.db->recordSale(recording);
            w.f.db->queueTabClose(QStringLiteral("tab-5"), recording.sale.id, QStringLiteral("5"));
            tx.commit();
        }
        QVERIFY(w.f.waitForBackground());
        // Drains the waiting calls explicitly after the background run, so the refusal has been
        // received before its line is checked.
        waitTask(background::drainPendingCalls(*w.f.db));
        const QString line = QStringLiteral(
            "Possible double sale: sale TV-0077 (Table 5 checkout) was recorded on this computer, but the service "
            "had already closed that table, probably checked out on another computer. Compare the table's sales "
            "and void one if the customer paid only once.");
        QCOMPARE(w.f.db->refusedCallLines(w.f.bizId), QStringList{line});

        // A new screen is built for each size. Both read the same refused line from the store, so
        // showing it on the first must not use it up.
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            ProfileScreen screen(w.args());
            screen.resize(size);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen));
            w.follow(&screen);
            SyncCard *card = screen.syncCard();
            // The screen's own card loads by itself, so the test waits for the count instead of
            // calling load().
            QTRY_COMPARE(card->pendingCount(), std::optional<int>(0));
            QCOMPARE(child<QLabel>(card, QStringLiteral("syncStatus"))->text(), QStringLiteral("1 refused"));
            QCOMPARE(child<QLabel>(card, QStringLiteral("syncRefused"))->text(),
                     QStringLiteral("1 change was refused by the service"));
            auto *named = child<QLabel>(card, QStringLiteral("syncDoubleSales"));
            QVERIFY(named->isVisibleTo(card));
            QCOMPARE(named->text(), line);
            child<QScrollArea>(&screen, QStringLiteral("profileScroll"))->ensureWidgetVisible(card, 0, 0);
            QCoreApplication::processEvents();
            QVERIFY(shots::save(screen, QStringLiteral("profile_double_sale_%1x%2").arg(size.width()).arg(size.height())));
            // The sync part runs in the last pass only, after both sizes have been checked and
            // saved.
            if (size.width() != 1024)
                continue;
            // Sync Now: nothing waits, and still not "everything is synced".
            w.toasts.clear();
            // Nothing is waiting, so this sync has nothing to send, and the earlier refusal still
            // has to show in its toast and in the head afterwards.
            tap(child<QWidget>(card, QStringLiteral("syncNowButton")));
            QTRY_COMPARE(runningActions(), 0);
            QTRY_VERIFY(!w.toasts.isEmpty());
            QCOMPARE(w.toasts.first(), QStringLiteral("Synced, but 1 change was refused by the service"));
            QCOMPARE(child<QLabel>(card, QStringLiteral("syncStatus"))->text(), QStringLiteral("1 refused"));
        }
    }

    // A customer payment the service refused (paid meanwhile on another
    // computer) is named on the card itself in plain words, with its amount
    // and what to do, never as the service's raw answer nor beside "All
    // synced".
    void aRefusedPaymentIsNamedOnTheCard()
    {
        ProfileWorld w;
        Customer customer;
        customer.id = generateId();
        customer.bizId = w.f.bizId;
        customer.name = QStringLiteral("Bola Ade");
        // The figures fit the refusal: 2,500 is owed here and 2,000 is being paid, while the
        // service answers that just 500 is left.
        customer.totalOwed = 2500;
        customer.createdAt = nowLocal();
        customer.updatedAt = customer.createdAt;
        w.f.db->upsertCustomer(customer);
        // Lets the customer reach the service first, so that the refusal below concerns the
        // payment and not an unknown customer.
        QVERIFY(w.f.waitForBackground());
        w.f.fake.scriptReply(QStringLiteral("/api/messaging/customers/%1/payment/").arg(customer.id),
                             {.status = 400,
                              .body = QJsonObject{{"detail", "Only ₦500 is still owed by this customer."}}},
                             -1, "POST");
        CustomerPayment payment;
        payment.id = generateId();
        payment.customerId = customer.id;
        payment.amount = 2000;
        payment.mode = QStringLiteral("cash");
        payment.createdAt = nowLocal();
        // The payment is accepted on this computer, whose own figures allow it; the refusal comes
        // later from the service.
        QVERIFY(w.f.db->recordCustomerPayment(payment));
        QVERIFY(w.f.waitForBackground());
        QTRY_COMPARE(w.f.db->refusedCallLines(w.f.bizId).size(), 1);

        QWidget &window = w.window({1024, 700});
        auto *card = new SyncCard(w.data(), w.engine(), &window);
        card->setGeometry(0, 0, 520, 420);
        card->show();
        card->load();
        QCOMPARE(card->pendingCount(), std::optional<int>(0));
        QCOMPARE(child<QLabel>(card, QStringLiteral("syncStatus"))->text(), QStringLiteral("1 refused"));
        // The label named for double sales also carries refused payments, and refused takes of
        // stock in a later test.
        auto *named = child<QLabel>(card, QStringLiteral("syncDoubleSales"));
        QVERIFY(named->isVisibleTo(card));
        // Checks the parts that matter to the cashier: which payment it was, the service's reason,
        // and what to do with the money. The wording between them is left free.
        for (const QString &part : {QStringLiteral("Payment of ₦2,000 from Bola Ade"),
                                    QStringLiteral("Only ₦500 is still owed by this customer."),
                                    QStringLiteral("Hand the ₦2,000 back to Bola Ade")})
            QVERIFY2(named->text().contains(part), qPrintable(named->text()));
        // The status code must not leak into the text. No amount in this test contains "400", so
        // finding it would mean that the raw answer was shown.
        QVERIFY2(!named->text().contains(QStringLiteral("400")), qPrintable(named->text()));
        shoot(&window, QStringLiteral("sync_card_refused_payment_1024"), {1024, 700});
    }

    // Acts asked as Tovra closed and completed when it opened again are
    // named on the card, newest first, each in its sentence, beside the
    // figures ("All synced": nothing waits and nothing was refused); a week
    // later they are no longer listed.
    void actsCompletedAtAStartAreNamedOnTheCard()
    {
        ProfileWorld w;
        const QString transfer = QStringLiteral("Transfer of 4 Dettol Soap 110g from Main Shop to Lekki, asked as "
                                                "Tovra closed, was completed when it opened again.");
        const QString payment = QStringLiteral("Payment of ₦8,000 from Ada Obi (invoice TV-0042), asked as Tovra "
                                               "closed, was completed when it opened again.");
        // The transfer is stored first and the payment second, each in a transaction of its own,
        // so the payment is the newer one and is expected on top.
        for (const QString &line : {transfer, payment}) {
            Transaction tx(*w.f.db);
            w.f.db->nameActCompletedAtStart(w.f.bizId, line);
            tx.commit();
        }
        QVERIFY(w.f.waitForBackground());

        QWidget &window = w.window({1280, 800});
        auto *card = new SyncCard(w.data(), w.engine(), &window);
        card->setGeometry(0, 0, 520, 520);
        card->show();
        card->load();
        QCOMPARE(child<QLabel>(card, QStringLiteral("syncStatus"))->text(), QStringLiteral("All synced"));
        auto *named = child<QLabel>(card, QStringLiteral("syncCompletedAtStart"));
        QVERIFY(named->isVisibleTo(card));
        QCOMPARE(named->text(),
                 QStringLiteral("Completed when Tovra opened again:\n\n") + payment + QStringLiteral("\n\n") + transfer);
        // The card's list and its label must agree: the label is the heading followed by the same
        // lines, parted by blank lines.
        QCOMPARE(card->completedAtStart(), (QStringList{payment, transfer}));
        shoot(&window, QStringLiteral("sync_card_completed_at_start"), {1280, 800});
        shoot(&window, QStringLiteral("sync_card_completed_at_start_1024"), {1024, 700});

        const DateTime now = nowLocal();
        // The clock is set to a fixed moment 8 days on, one day past the week during which these
        // lines are shown.
        setClockForTesting([now] { return now.addDays(8); });
        card->load();
        // The real clock is put back before the checks, because a failing check leaves the
        // function at once and the later tests would run 8 days ahead.
        setClockForTesting(nullptr);
        QVERIFY(!named->isVisibleTo(card));
        QVERIFY(card->completedAtStart().isEmpty());
    }

    // A pull that reached the service moves "Last synced" on, with no push
    // and no tap: the card reads again after each background run.
    void aPullMovesLastSyncedOn()
    {
        ProfileWorld w;
        QWidget &window = w.window({1024, 700});
        auto *card = new SyncCard(w.data(), w.engine(), &window);
        card->setGeometry(0, 0, 500, 260);
        card->show();
        // Two hours in microseconds: 2 x 3600 x 1,000,000 is 7,200,000,000, more than a 32-bit int
        // can hold, hence the LL on the first factor.
        w.f.db->setMeta(DeviceSettings::lastSyncAt, nowLocal().addUsecs(-2LL * 3600 * 1000000).toIso());
        card->load();
        auto *said = child<QLabel>(card, QStringLiteral("syncLastSynced"));
        QCOMPARE(said->text(), QStringLiteral("Last synced: 2 hours ago"));
        // Nothing waits to be sent, so whatever moves the time on below cannot be a push.
        QCOMPARE(w.f.db->getPendingSyncCount(w.f.bizId), 0);
        // The card is not loaded again by the test after this run; the label has to change because
        // the card itself follows the engine.
        w.engine().runNow();
        QTRY_COMPARE(said->text(), QStringLiteral("Last synced: Just now"));
    }

    // A take of stock the service refused (a sale's deduction, a loss) is
    // named on the card itself: what it was for, the item and the quantity,
    // and that the stock wants counting, never the service's raw answer.
    void aRefusedTakeOfStockIsNamedOnTheCard_data()
    {
        QTest::addColumn<bool>("loss");
        QTest::addColumn<QString>("line");
        QTest::newRow("a sale") << false
                                << QStringLiteral("Stock count may be wrong: 3 x Rice went out for sale TV-0081 on this "
                                                  "computer, but the service refused to take them off its stock. Count "
                                                  "the stock of Rice and set it.");
        QTest::newRow("a loss") << true
                                << QStringLiteral("Stock count may be wrong: 3 x Rice went out for a loss (Expired) on "
                                                  "this computer, but the service refused to take them off its stock. "
                                                  "Count the stock of Rice and set it.");
    }
    void aRefusedTakeOfStockIsNamedOnTheCard()
    {
        // Both rows take 3 bags from the same item and differ in the way they leave, as a sale or
        // as a loss, which also decides the service path that refuses them.
        QFETCH(bool, loss);
        QFETCH(QString, line);
        ProfileWorld w;
        InventoryItem rice;
        rice.id = salerows::kRice;
        rice.bizId = w.f.bizId;
        rice.name = QStringLiteral("Rice");
        rice.unit = QStringLiteral("Bag");
        rice.costPrice = 100;
        rice.sellingPrice = 300;
        rice.createdAt = nowLocal();
        rice.updatedAt = rice.createdAt;
        w.f.db->upsertInventoryItem(rice);
        QVERIFY(w.f.waitForBackground()); // the service holds the item before its batch comes
        InventoryBatch batch;
        batch.id = generateId();
        batch.itemId = rice.id;
        // Ten bags are in stock here, so taking 3 works on this computer; the shortage exists only
        // in the service's scripted answer.
        batch.qty = 10;
        batch.costPrice = 100;
        batch.createdAt = nowLocal();
        batch.updatedAt = batch.createdAt;
        w.f.db->addBatch(batch);
        QVERIFY(w.f.waitForBackground());
        // A loss is sent to "record-loss" and a sale's stock to "deduct"; a refusal scripted on
        // the other path would not be met.
        const QString path = QStringLiteral("/api/inventory/%1/%2/").arg(rice.id, QLatin1String(loss ? "record-loss" : "deduct"));
        w.f.fake.scriptReply(path, {.status = 400, .body = QJsonObject{{"detail", "Not enough stock."}}}, -1, "POST");
        if (loss) {
            w.f.db->recordInventoryLoss(rice.id, 3, w.f.ownerId, QStringLiteral("Ada Obi"), w.f.bizId, 100,
                                        rice.name, QString(), QStringLiteral("Expired"));
        } else {
            SaleRecording recording;
            recording.sale = salerows::sale(w.f.bizId, generateId(), {salerows::stockLine(rice.id, 3, 300, 100)});
            recording.sale.ref = QStringLiteral("TV-0081");
            recording.received = recording.sale.total;
            // The stock to take off is listed apart from the sale's lines: 3 of the rice item, the
            // quantity the message has to repeat.
            recording.stock = {{rice.id, 3}};
            w.f.db->recordSale(recording);
        }
        QVERIFY(w.f.waitForBackground());
        QTRY_COMPARE(w.f.db->refusedCallLines(w.f.bizId), QStringList{line});
        // The stock list holds the same line as the general list of refusals, so the card can tell
        // this kind from the others.
        QCOMPARE(w.f.db->refusedStockLines(w.f.bizId), QStringList{line});

        QWidget &window = w.window({1024, 700});
        auto *card = new SyncCard(w.data(), w.engine(), &window);
        card->setGeometry(0, 0, 520, 420);
        card->show();
        card->load();
        // One refusal in total: for the sale, that means the sale itself went through and only its
        // take of stock was turned down.
        QCOMPARE(child<QLabel>(card, QStringLiteral("syncStatus"))->text(), QStringLiteral("1 refused"));
        QCOMPARE(child<QLabel>(card, QStringLiteral("syncRefused"))->text(),
                 QStringLiteral("1 change was refused by the service"));
        auto *named = child<QLabel>(card, QStringLiteral("syncDoubleSales"));
        QVERIFY(named->isVisibleTo(card));
        QCOMPARE(named->text(), line);
        if (!loss)
            shoot(&window, QStringLiteral("sync_card_refused_stock_1024"), {1024, 700});
    }

    void anExpiredSessionAsksForThePinAgain()
    {
        ProfileWorld w;
        QWidget &window = w.window({1024, 700});
        auto *card = new SyncCard(w.data(), w.engine(), &window);
        card->setGeometry(0, 0, 500, 260);
        card->show();
        card->load();
        // Something waits, and the service refuses both tokens.
        w.f.db->setMeta(DeviceSettings::lastSyncAt, QStringLiteral("not a time"));
        // Queues a change, so the sync has something to send and has to use its tokens.
        w.f.db->changeMyPin(w.f.ownerId, QStringLiteral("2468"), QStringLiteral("Ada Obi"));
        w.f.fake.expireAccessTokens();
        // With the access tokens expired alone, the refresh token could fetch new ones unnoticed.
        // Revoking it too leaves the PIN as the way back in.
        w.f.fake.revokeRefreshTokens();
        tap(child<QWidget>(card, QStringLiteral("syncNowButton")));
        QWidget *dialog = openSheet(&window, QStringLiteral("reconnectDialog"));
        QVERIFY(dialog);
        // The dialog takes the place of a toast, matching the empty toast of the Reconnect report.
        // Putting it off with "later" must not bring one up either.
        QVERIFY(w.toasts.isEmpty());
        tap(child<QWidget>(dialog, QStringLiteral("reconnectLater")));
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(w.toasts.isEmpty());
        // Choosing "later" ends the sync like any other outcome, so the button does not stay busy.
        QVERIFY(!card->isSyncing());
    }

    void printerCardKeepsWidthAndPicksADevice()
    {
        ProfileWorld w;
        QWidget window;
        window.resize(1024, 700);
        auto *card = new PrinterCard(*w.f.db, &window);
        card->setGeometry(0, 0, 500, 200);
        window.show();
        w.follow(&window);
        card->load();
        QCOMPARE(child<QLabel>(card, QStringLiteral("profileStrong"))->text(), QStringLiteral("Not set up on this device"));
        // The choice is made as "80mm", stored as the text "80" and read back as the number 80, so
        // the unit has to be cut off on the way.
        card->choosePaperWidth(QStringLiteral("80mm"));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(w.f.db->getMeta(DeviceSettings::thermalPrinterWidthMm), std::optional<QString>(QStringLiteral("80")));
        QCOMPARE(card->paperWidth(), 80);

        // This computer has no Bluetooth: the card says so.
        ThermalPrinterService::setDeviceLister([]() -> QCoro::Task<PairedDevices> { co_return PairedDevices{}; });
        // The lister set above returns a default PairedDevices, which the card takes as no
        // Bluetooth. A picker would have nothing to offer, so a toast is all that follows.
        tap(child<QWidget>(card, QStringLiteral("pairPrinterButton")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts, QStringList{QStringLiteral("Printers over Bluetooth are not available on this computer.")});

        // Now Bluetooth is there and has one paired device. The lister is a coroutine, so the
        // picker opens only after its answer, and the test waits for it.
        ThermalPrinterService::setDeviceLister([]() -> QCoro::Task<PairedDevices> {
            co_return PairedDevices{true, {{QStringLiteral("POS-58"), QStringLiteral("11:22:33:44:55:66")}}};
        });
        tap(child<QWidget>(card, QStringLiteral("pairPrinterButton")));
        QWidget *sheet = openSheet(&window, QStringLiteral("printerPickerSheet"));
        QVERIFY(sheet);
        // The picker's entries carry the same object name as the cards of the add-module sheet, so
        // the search starts from this sheet. With a single device the first match is the right
        // one.
        tap(child<QWidget>(sheet, QStringLiteral("moduleCard")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts.size(), 2);
        QCOMPARE(w.toasts.last(), QStringLiteral("POS-58 set as receipt printer"));
        // The choice has to be in the card itself as well as in the store, where the next start
        // would find it.
        QCOMPARE(card->printer()->address, QStringLiteral("11:22:33:44:55:66"));
        QCOMPARE(w.f.db->getMeta(DeviceSettings::thermalPrinterName), std::optional<QString>(QStringLiteral("POS-58")));
        // The lister is shared by the whole process, so it is cleared here and does not reach into
        // later tests.
        ThermalPrinterService::setDeviceLister({});
    }

    void addingAModuleAsksThenStoresTheNewList()
    {
        ProfileWorld w;
        ProfileScreen screen(w.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        w.follow(&screen);
        tap(child<QWidget>(&screen, QStringLiteral("addModuleLink")));
        QWidget *sheet = openSheet(&screen, QStringLiteral("addModuleSheet"));
        QVERIFY(sheet);
        shoot(&screen, QStringLiteral("add_module_1280"), {1280, 800});
        QList<QPushButton *> cards;
        for (QPushButton *card : sheet->findChildren<QPushButton *>(QStringLiteral("moduleCard")))
            cards << card;
        // The business has inventory alone, so the four other switchable modules are on offer,
        // with pos first, in the order profile::addableModules() gives.
        QCOMPARE(cards.size(), 4);
        // All cards share one object name; the "module" property tells which module a card stands
        // for.
        QCOMPARE(cards.first()->property("module").toString(), QStringLiteral("pos"));
        // Choosing a card changes nothing yet. It opens a question, and the module list is written
        // after that is confirmed.
        tap(cards.first());
        QWidget *question = openSheet(&screen, QStringLiteral("confirmDialog"));
        QVERIFY(question);
        tap(child<QWidget>(question, QStringLiteral("confirmButton")));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(w.toasts, QStringList{QStringLiteral("POS / Agent Banking enabled!")});
        // The new module is added at the end and the existing one keeps its place.
        QCOMPARE(w.business().modules, (QStringList{QStringLiteral("inventory"), QStringLiteral("pos")}));
        // With two modules there is one that can be taken away, so the remove link appears on the
        // open screen without a refresh from the test.
        QTRY_VERIFY(child<QWidget>(&screen, QStringLiteral("removeModuleLink"))->isVisibleTo(&screen));
    }
};

QTEST_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
