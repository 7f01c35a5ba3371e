#include "core/providers/app_state.h"
#include "core/providers/sync_engine.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "features/auth/login_flow.h"
#include "features/auth/login_screen.h"
#include "features/auth/sign_out.h"
#include "features/start/app_window.h"
#include "shared/models/business.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/num_pad.h"
#include "core/widgets/tovra_toast.h"
#include "support/demo_records.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/store_fixture.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

void tap(QWidget *widget)
{
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

template <typename T = QWidget>
T *find(QWidget *root, const QString &name)
{
    T *widget = nullptr;
    // Only the shown one when several share a name.
    for (T *candidate : root->findChildren<T *>(name)) {
        if (candidate->isVisible())
            return candidate;
        if (!widget)
            widget = candidate;
    }
    return widget;
}

void typePin(QWidget *screen, const QString &padName, const QString &pin)
{
    auto *pad = find<NumPad>(screen, padName);
    QVERIFY(pad);
    for (const QChar digit : pin)
        tap(pad->keyButton(QString(digit)));
}

QString toastOf(QWidget *window)
{
    return ToastHost::forWindow(window)->currentMessage();
}

// A key to the widget with the focus, as the keyboard gives it.
void pressKey(QWidget *window, Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key);
}

bool tabUntil(QWidget *window, QWidget *wanted)
{
    for (int i = 0; i < 8 && QApplication::focusWidget() != wanted; ++i)
        pressKey(window, Qt::Key_Tab);
    return QApplication::focusWidget() == wanted;
}

// The screen at both sizes (the screenshot helper).
void shot(QWidget *widget, const QString &name)
{
    shots::take(*widget, name, {QSize(1280, 800), QSize(1024, 700)}, 0);
}

// The service's business on this computer with its owner "Ada Obi", PIN 2580.
void storeOwner(StoreFixture &f)
{
    f.db->saveBusiness(Business::fromJson(f.fake.business()));
    AppUser owner;
    owner.id = f.ownerId;
    owner.bizId = f.bizId;
    owner.name = QStringLiteral("Ada Obi");
    owner.phone = StoreFixture::ownerPhone;
    owner.pin = QStringLiteral("2580");
    owner.role = UserRole::owner;
    owner.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
    f.db->saveUser(owner);
}

// Answers the sign-out dialog that `from` has opened.
void answerSignOut(QWidget *window, bool confirm)
{
    ConfirmDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = find<ConfirmDialog>(window, QStringLiteral("confirmDialog"))) && dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Sign out?"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
             QStringLiteral("You will need your PIN to sign back in."));
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Sign Out"));
    tap(confirm ? static_cast<QWidget *>(dialog->confirmButton()) : dialog->cancelButton());
}

// The sync runs the tab shell started must end before the window, the
// store and the client go: a pull resumed after them would use them.
void endSyncRuns(AppWindow &window)
{
    SyncEngine *engine = window.syncEngine();
    if (!engine)
        return;
    const auto hold = engine->hold();
    QTRY_VERIFY_WITH_TIMEOUT(!engine->pushRunning() && !engine->pullRunning(), 15000);
}

} // namespace

class TestLoginScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareApplication(*qApp);
        ToastHost::setDisplayTime(std::chrono::milliseconds(200));
    }

    void cleanup() { setRestartHandler({}); }

    // Landing, sign in with the PIN, home, sign out.
    void signInThenSignOut()
    {
        StoreFixture f;
        storeOwner(f);
        f.db->setMeta(QStringLiteral("app_mode_choice"), QStringLiteral("business"));

        const auto window = startApplication(*f.db);
        Router *router = window->router();
        QTRY_COMPARE(router->location(), QStringLiteral("/landing"));
        tap(find(router->currentScreen(), QStringLiteral("signInButton")));
        QCOMPARE(router->location(), QStringLiteral("/login"));
        auto *screen = qobject_cast<LoginScreen *>(router->currentScreen());
        QVERIFY(screen);

        // A wrong number first: the field error, gone at the next key.
        auto *phone = find<QLineEdit>(screen, QStringLiteral("phoneField"));
        QTest::keyClicks(phone, QStringLiteral("08099999999"));
        QTest::keyClick(phone, Qt::Key_Return);
        QTRY_VERIFY(find(screen, QStringLiteral("phoneError"))->isVisible());
        phone->clear();
        QTest::keyClicks(phone, QStringLiteral("+234 803 000 0001"));
        QVERIFY(!find(screen, QStringLiteral("phoneError"))->isVisible());
        tap(find(screen, QStringLiteral("continueButton")));
        QVERIFY(find(screen, QStringLiteral("numPad"))->isVisible());
        QCOMPARE(find<QLabel>(screen, QStringLiteral("loginAvatar"))->text(), QStringLiteral("AO"));

        // A wrong PIN: refused, the dots empty again.
        typePin(screen, QStringLiteral("numPad"), QStringLiteral("1111"));
        QTRY_COMPARE(toastOf(window.get()), QStringLiteral("Wrong PIN. Try again."));
        QTRY_COMPARE(screen->flow().pin().filled(), 0);
        QTRY_VERIFY(!screen->flow().pin().checking());

        // The keyboard's digits type on the pad too.
        QTest::keyClicks(screen, QStringLiteral("2589"));
        QTest::keyClick(screen, Qt::Key_Backspace);
        QCOMPARE(screen->flow().pin().filled(), 4);
        QTRY_COMPARE(toastOf(window.get()), QStringLiteral("Wrong PIN. Try again."));
        QTRY_VERIFY(!screen->flow().pin().checking());
        QTest::keyClicks(screen, QStringLiteral("258"));
        QTest::keyClick(screen, Qt::Key_Backspace);
        QTest::keyClicks(screen, QStringLiteral("80"));
        QTRY_COMPARE(router->location(), QStringLiteral("/home"));
        QCOMPARE(window->appState()->state().user->id, f.ownerId);
        QTRY_COMPARE(toastOf(window.get()), QStringLiteral("Welcome back, Ada! 👋"));

        // Sign out: "Cancel" leaves everything as it was.
        int restarts = 0;
        setRestartHandler([&restarts] { ++restarts; });
        QWidget *home = router->currentScreen();
        QCoro::Task<> cancelled = confirmSignOut(home, *f.db);
        answerSignOut(window.get(), false);
        waitTask(std::move(cancelled));
        QCOMPARE(restarts, 0);
        QCOMPARE(f.db->getSessionUserId(), std::optional<QString>(f.ownerId));

        // A session that cannot be deleted: an error, no restart.
        f.sql().exec(QStringLiteral("CREATE TRIGGER keep_session BEFORE DELETE ON session "
                                    "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        QCoro::Task<> refused = confirmSignOut(home, *f.db);
        answerSignOut(window.get(), true);
        waitTask(std::move(refused));
        QCOMPARE(restarts, 0);
        QTRY_COMPARE(toastOf(window.get()), sign_out::failedText());
        f.sql().exec(QStringLiteral("DROP TRIGGER keep_session"));

        // The service client holds the tokens it read from the key store.
        // Only the token's reads are counted: the retry queue may look for a
        // waiting account's PIN in the store meanwhile.
        const auto tokenReads = [&f] {
            return f.keys->readCount(QStringLiteral("tovra_active_user_id"))
                + f.keys->readCount(ApiClient::tokenKeyFor(f.ownerId));
        };
        waitTask(f.api->getMe());
        const int keyReadsWhileHeld = tokenReads();
        waitTask(f.api->getMe());
        QCOMPARE(tokenReads(), keyReadsWhileHeld);

        // "Sign Out": the session goes, then the restart.
        QCoro::Task<> signedOut = confirmSignOut(home, *f.db);
        answerSignOut(window.get(), true);
        waitTask(std::move(signedOut));
        QCOMPARE(restarts, 1);
        QVERIFY(!f.db->getSessionUserId());
        // Nothing of the person's tokens stays in memory: the next request
        // reads the key store again.
        waitTask(f.api->getMe());
        QVERIFY(tokenReads() > keyReadsWhileHeld);
        // The next process starts at the landing; the device settings stay.
        AppStateNotifier next(*f.db);
        next.init();
        QCOMPARE(next.state().status, AuthStatus::unauthenticated);
        QCOMPARE(f.db->getMeta(QStringLiteral("app_mode_choice")), std::optional<QString>(QStringLiteral("business")));
        endSyncRuns(*window);
    }

    // A new computer: the demo owner (08012345678, PIN 1234) restores the
    // demo business through "Restore Account" and reaches the home screen.
    void demoOwnerRestoresOnANewComputer()
    {
        ApiTestFixture api(StoreFixture::shortTimeouts());
        const QString ownerId = api.service.seedDemoBusiness(QStringLiteral("08012345678"), QStringLiteral("1234"));
        seedDemoRecords(api.service, ownerId);
        QTemporaryDir dir;
        AppDatabase store(dir.filePath(QStringLiteral("tovra.db")));
        store.setApiClient(api.client.get());

        const auto window = startApplication(store);
        Router *router = window->router();
        QTRY_COMPARE(router->location(), QStringLiteral("/mode-choice"));
        tap(find(router->currentScreen(), QStringLiteral("businessModeCard")));
        QCOMPARE(router->location(), QStringLiteral("/landing"));
        tap(find(router->currentScreen(), QStringLiteral("signInButton")));
        auto *screen = qobject_cast<LoginScreen *>(router->currentScreen());
        QVERIFY(screen);
        QCOMPARE(find<QLabel>(screen, QStringLiteral("loginSubtitle"))->text(),
                 QStringLiteral("No accounts on this device yet — if you already have one, use \"Restore Account\" "
                                "below."));

        tap(find(screen, QStringLiteral("restoreLink")));
        QCOMPARE(find<QLabel>(screen, QStringLiteral("titleBarText"))->text(), QStringLiteral("Restore Account"));
        // Too short a number stays on step 1.
        auto *phone = find<QLineEdit>(screen, QStringLiteral("restorePhoneField"));
        QTest::keyClicks(phone, QStringLiteral("0801234"));
        tap(find(screen, QStringLiteral("restoreContinueButton")));
        QTRY_COMPARE(toastOf(window.get()), QStringLiteral("Enter a valid phone number"));
        QCOMPARE(screen->flow().restoreStep(), 1);
        QTest::keyClicks(phone, QStringLiteral("5678"));
        tap(find(screen, QStringLiteral("restoreContinueButton")));
        QCOMPARE(screen->flow().restoreStep(), 2);

        typePin(screen, QStringLiteral("restoreNumPad"), QStringLiteral("1234"));
        QTRY_VERIFY_WITH_TIMEOUT(router->location() == QStringLiteral("/home"), 60000);
        QCOMPARE(window->appState()->state().status, AuthStatus::authenticated);
        QCOMPARE(window->appState()->state().user->id, ownerId);
        QCOMPARE(window->appState()->state().business->name, QStringLiteral("Demo Shop"));
        QTRY_COMPARE(toastOf(window.get()), QStringLiteral("Welcome back! Your business has been restored 🎉"));
        // The demo records arrived.
        QVERIFY(!store.getInventory(window->appState()->state().business->id).isEmpty());
        QVERIFY(!store.getUsers().isEmpty());
        QTRY_VERIFY(!LoginFlow::restoreRunning());
        endSyncRuns(*window);
    }

    // The demo's storekeeper (08034567890, PIN 2468), a stock controller
    // bound to the warehouse, lands on the warehouse's home the first time
    // too: signing in on a computer that holds the business (the service
    // checks the PIN of an account without one here) and restoring on a new
    // one both read the role from the service's reply.
    void storekeeperLandsOnTheWarehouse_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("sign in") << false;
        QTest::newRow("restore") << true;
    }

    void storekeeperLandsOnTheWarehouse()
    {
        QFETCH(bool, restore);
        ApiTestFixture api(StoreFixture::shortTimeouts());
        const QString ownerId = api.service.seedDemoBusiness(QStringLiteral("08012345678"), QStringLiteral("1234"));
        seedDemoRecords(api.service, ownerId);
        QTemporaryDir dir;
        AppDatabase store(dir.filePath(QStringLiteral("tovra.db")));
        store.setApiClient(api.client.get());
        if (!restore) {
            // The owner restored this computer earlier and signed out.
            AppUser owner;
            owner.id = ownerId;
            owner.bizId = api.service.business().value(QStringLiteral("id")).toString();
            owner.name = QStringLiteral("Demo Owner");
            owner.phone = QStringLiteral("08012345678");
            owner.pin = QStringLiteral("1234");
            owner.role = UserRole::owner;
            owner.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
            waitTask(api.client->loginPin(owner.phone, owner.pin));
            waitTask(store.restoreFromCloud(Business::fromJson(api.service.business()), owner, false));
            store.clearSession();
        }
        store.setMeta(QStringLiteral("app_mode_choice"), QStringLiteral("business"));

        const auto window = startApplication(store);
        Router *router = window->router();
        QTRY_COMPARE(router->location(), QStringLiteral("/landing"));
        tap(find(router->currentScreen(), QStringLiteral("signInButton")));
        auto *screen = qobject_cast<LoginScreen *>(router->currentScreen());
        QVERIFY(screen);
        if (restore) {
            tap(find(screen, QStringLiteral("restoreLink")));
            QTest::keyClicks(find<QLineEdit>(screen, QStringLiteral("restorePhoneField")), QStringLiteral("08034567890"));
            tap(find(screen, QStringLiteral("restoreContinueButton")));
            typePin(screen, QStringLiteral("restoreNumPad"), QStringLiteral("2468"));
        } else {
            QTest::keyClicks(find<QLineEdit>(screen, QStringLiteral("phoneField")), QStringLiteral("08034567890"));
            tap(find(screen, QStringLiteral("continueButton")));
            typePin(screen, QStringLiteral("numPad"), QStringLiteral("2468"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(window->appState()->state().status == AuthStatus::authenticated, 60000);
        QCOMPARE(window->appState()->state().user->id, QStringLiteral("demo-staff-3"));
        QCOMPARE(window->appState()->state().user->role, UserRole::stockController);
        QTRY_COMPARE(router->location(), QStringLiteral("/home"));
        QTRY_VERIFY(router->currentScreen()->findChild<QWidget *>(QStringLiteral("homeWarehouseCard")));
        QCOMPARE(store.getUserById(QStringLiteral("demo-staff-3"))->role, UserRole::stockController);
        QTRY_VERIFY(!LoginFlow::restoreRunning());
        endSyncRuns(*window);
    }

    // The phone step from the keyboard: a refused number leaves the focus
    // in the field, so what is typed next is not lost; Continue and
    // "Restore Account" take Enter.
    void thePhoneStepWorksFromTheKeyboard()
    {
        ScreenFixture s;
        storeOwner(s.f);
        s.start();
        LoginScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *phone = find<QLineEdit>(&screen, QStringLiteral("phoneField"));
        QTRY_COMPARE(QApplication::focusWidget(), phone);

        QTest::keyClicks(phone, QStringLiteral("0801"));
        tap(find(&screen, QStringLiteral("continueButton")));
        QCOMPARE(toastOf(&screen), QStringLiteral("Enter a valid phone number"));
        QCOMPARE(QApplication::focusWidget(), phone);

        QVERIFY(tabUntil(&screen, find(&screen, QStringLiteral("continueButton"))));
        pressKey(&screen, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), phone);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2345678"));
        QCOMPARE(phone->text(), QStringLiteral("08012345678"));

        QVERIFY(tabUntil(&screen, find(&screen, QStringLiteral("restoreLink"))));
        pressKey(&screen, Qt::Key_Return);
        QVERIFY(screen.flow().restoreMode());
        QTRY_COMPARE(QApplication::focusWidget(), find<QLineEdit>(&screen, QStringLiteral("restorePhoneField")));

        // On the restore pad a toast keeps clear of "← Change phone number".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("08012345678"));
        pressKey(&screen, Qt::Key_Return);
        QWidget *changePhone = find(&screen, QStringLiteral("changePhoneButton"));
        QTRY_VERIFY(changePhone->isVisible());
        for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
            screen.resize(size);
            QApplication::processEvents();
            TovraToast::show(&screen, QStringLiteral("Phone or PIN not recognized."), ToastType::Error);
            ToastHost *toast = ToastHost::forWindow(&screen);
            QTRY_COMPARE(toast->currentMessage(), QStringLiteral("Phone or PIN not recognized."));
            const QRect link(changePhone->mapTo(&screen, QPoint(0, 0)), changePhone->size());
            QVERIFY2(!toast->geometry().intersects(link), "the toast covers the link");
            QTRY_VERIFY(!toast->isVisible());
        }
        TovraToast::show(&screen, QStringLiteral("Phone or PIN not recognized."), ToastType::Error);
        shot(&screen, QStringLiteral("login_restore_pin_toast"));
    }

    // Each face of the screen, drawn.
    void faces()
    {
        ScreenFixture s;
        StoreFixture &f = s.f;
        storeOwner(f);
        s.start();
        LoginScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        shot(&screen, QStringLiteral("login_phone"));

        screen.flow().setPhoneText(QStringLiteral("08099999999"));
        screen.flow().lookupPhone();
        QVERIFY(screen.flow().phoneNotFound());
        shot(&screen, QStringLiteral("login_phone_not_found"));

        screen.flow().setPhoneText(StoreFixture::ownerPhone);
        screen.flow().lookupPhone();
        QVERIFY(screen.flow().selected());
        screen.flow().handleKey(QStringLiteral("1"));
        screen.flow().handleKey(QStringLiteral("2"));
        shot(&screen, QStringLiteral("login_pin"));

        // Locked: the red countdown and the faded pad.
        PinLockout lockout(*f.db);
        for (int i = 0; i < PinLockout::maxAttempts; ++i)
            lockout.recordFailedPinAttempt(f.ownerId);
        screen.flow().selectUser(*screen.flow().selected());
        QVERIFY(screen.flow().pin().isLocked());
        QVERIFY(!find(&screen, QStringLiteral("numPad"))->isEnabled());
        shot(&screen, QStringLiteral("login_pin_locked"));

        screen.flow().changeAccount();
        screen.flow().startRestore();
        shot(&screen, QStringLiteral("login_restore_phone"));
        screen.flow().setRestorePhoneText(QStringLiteral("08012345678"));
        screen.flow().restorePhoneNext();
        shot(&screen, QStringLiteral("login_restore_pin"));
    }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
