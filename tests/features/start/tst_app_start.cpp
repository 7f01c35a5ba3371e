/*
 * Starts the whole application on a throwaway store and checks where it takes the user: splash,
 * mode choice, landing, home or counter, or the error screen. Most tests share one path: fill a
 * StoreFixture, call startApplication, wait on the router's location, then click or press keys and
 * look at the window, the app state and the stored rows. The window-fit tests call the geometry
 * functions directly with plain rectangles. The store is declared before the window so that it
 * outlives it, and tests that start the sync wait for its push and pull to end before both go.
 * Some tests also save pictures for a person to look at.
 */
#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/providers/sync_engine.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "features/start/app_window.h"
#include "features/start/landing_screen.h"
#include "features/start/mode_choice_screen.h"
#include "features/start/splash_screen.h"
#include "features/start/window_fit.h"
#include "shared/models/finance.h"
#include "shared/models/location.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/placeholder_screen.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "support/account_rows.h"
#include "support/stopped_restore.h"
#include "support/store_fixture.h"
#include "support/screen_shots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {

Business makeBusiness()
{
    return accounts::business();
}

// The id is fixed at "u-1", so a test that signs this user in must pass the same id to setSession.
// Because the id does not vary, a store can hold one such user at a time.
AppUser makeUser(UserRole role)
{
    return accounts::user(QStringLiteral("u-1"), role);
}

// Clicks the middle of the widget. Callers pass the result of findChild straight in, so the null
// check turns a missing widget into a test failure. QVERIFY returns from this helper alone: the
// calling test carries on with its next line.
void tap(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A key as the keyboard gives it: to the widget with the focus.
void press(QWidget *window, Qt::Key key)
{
    // The focus is looked up again at each press, so a run of Tabs follows the focus from widget
    // to widget. With nothing focused the window itself gets the key.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key);
}

// A picture of where the focus is, for a person to look at.
void lookAtFocus(QWidget *window, const QString &name)
{
    // The smaller size comes last, so the window is left at 1024 x 700 for whatever the test does
    // next. A name such as "landing-focus" gives the pictures "landing-focus_1280x800" and
    // "landing-focus_1024x700".
    for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
        window->resize(size);
        // Lets the event loop handle the resize and repaint before the picture is taken.
        QTest::qWait(50);
        shots::save(*window, QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
    }
}

// The application started on `store`, its window shown at `size` and
// active.
std::unique_ptr<AppWindow> shownActive(AppDatabase &store, QSize size)
{
    // The returned pointer owns the window while `store` is taken by reference, so the caller must
    // keep the store alive longer than the window.
    auto window = startApplication(store);
    window->resize(size);
    window->show();
    // Qt reports a focus widget while one of the application's windows is active, so the keyboard
    // tests depend on this step. The wait's result is dropped here; callers check isActiveWindow()
    // themselves, where a failure ends the test.
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get());
    return window;
}

// Tab until `wanted` has the focus, at most `limit` times.
bool tabTo(QWidget *window, QWidget *wanted, int limit = 6)
{
    // Looks before it presses, so a widget that already has the focus costs no Tab and the focus
    // stays where it is.
    for (int i = 0; i <= limit; ++i) {
        if (QApplication::focusWidget() == wanted)
            return true;
        press(window, Qt::Key_Tab);
    }
    // The loop ends on a key press, so the place that last Tab reached still has to be looked at.
    return QApplication::focusWidget() == wanted;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the test of the same name. Apart from the first start, which uses
// the process-wide store, the tests that start the application build their own store, so they do
// not see each other's data. The temporary data folder is a member because it has to last for the
// whole run; it is removed with the object.
class TestAppStart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dataHome;

private Q_SLOTS:
    // Qt Test calls this once, before the first test and with the QApplication already made. The
    // order inside matters: QStandardPaths reads XDG_DATA_HOME when it is asked for a path, so the
    // variable has to be set before the store's path is worked out.
    void initTestCase()
    {
        // The process-wide store lives in the per-user data folder: point
        // that folder at a temporary one before anything asks for it.
        QVERIFY(m_dataHome.isValid());
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        prepareApplication(*qApp);
    }

    // Follows a new user from an empty data folder to the sign-in screen and back. It has to be
    // the first test to touch AppDatabase::instance(), since it begins by checking that the data
    // file does not exist yet.
    void aFirstStartMakesTheStoreAndReachesTheLanding()
    {
        const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Stops before the store is opened if the redirection did not take, so that a run cannot
        // create or change a data file in the real user's folder.
        QVERIFY2(dataDir.startsWith(m_dataHome.path()), qPrintable(dataDir));
        const QString file = QDir(dataDir).filePath(QStringLiteral("tovra.db"));
        QVERIFY(!QFile::exists(file));

        const auto window = startApplication(AppDatabase::instance());
        // The file is there as soon as startApplication returns, without the event loop having run
        // in this test.
        QVERIFY(QFile::exists(file));
        QVERIFY(window->startError().isEmpty());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tovra"));
        // 1280 x 800 and at least 1024 x 700, wholly on the screen with its
        // frame: less on a screen whose free area is smaller (the test
        // screen's), by the allowance for a frame not known before it shows.
        const QRect available = window->screen()->availableGeometry();
        // The expected sizes are worked out from the screen the test runs on, not written down. On
        // a free area of 1024 x 700 the allowance leaves 1008 x 652, so both the minimum and the
        // opening size would be that; on a large screen they stay 1024 x 700 and 1280 x 800.
        const QSize inside = available.marginsRemoved(windowfit::frameAllowance()).size();
        QCOMPARE(window->minimumSize(), QSize(1024, 700).boundedTo(inside));
        QCOMPARE(window->size(), QSize(1280, 800).boundedTo(inside));
        // frameGeometry() takes in the title bar and borders where the platform reports them, so
        // this is stricter than checking the window's inside. The message gives the place and
        // size, without which a failure on another screen would be hard to understand.
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window->x())
                                .arg(window->y())
                                .arg(window->width())
                                .arg(window->height())));
        // Compares addresses: started on the process-wide store, the window must use the
        // process-wide notifier and not a second one with a state of its own.
        QCOMPARE(&AppStateNotifier::instance(), window->appState());
        Router *router = window->router();
        // Read at once, with no waiting, because the splash has to be the first screen. Later
        // moves come from the event loop and are therefore polled.
        QCOMPARE(router->location(), QStringLiteral("/splash"));
        QVERIFY(qobject_cast<SplashScreen *>(router->currentScreen()));

        // No business and no mode chosen: the mode choice, then the landing.
        QTRY_COMPARE(router->location(), QStringLiteral("/mode-choice"));
        QTRY_VERIFY(window->isVisible());
        auto *choice = qobject_cast<ModeChoiceScreen *>(router->currentScreen());
        QVERIFY(choice);
        // The choice is stored and the route changed within the click itself, so the lines after
        // it can compare directly.
        tap(choice->findChild<QWidget *>(QStringLiteral("businessModeCard")));
        QCOMPARE(router->location(), QStringLiteral("/landing"));
        QVERIFY(qobject_cast<LandingScreen *>(router->currentScreen()));
        QCOMPARE(AppDatabase::instance().getMeta(QStringLiteral("app_mode_choice")),
                 std::optional<QString>(QStringLiteral("business")));

        // "Sign In" opens the sign-in screen over the landing.
        tap(router->currentScreen()->findChild<QPushButton *>(QStringLiteral("signInButton")));
        QCOMPARE(router->location(), QStringLiteral("/login"));
        // Depth 2 shows that the sign-in screen was pushed on top of the landing and did not
        // replace it, which is what gives the back arrow somewhere to return to. After the arrow
        // the depth is 1 again.
        QCOMPARE(router->depth(), 2);
        // Its back arrow returns to the landing.
        tap(router->currentScreen()->findChild<QWidget *>(QStringLiteral("titleBarBack")));
        QCOMPARE(router->location(), QStringLiteral("/landing"));
        QCOMPARE(router->depth(), 1);
    }

    // The window's place on the screen it opens on: never larger than the
    // screen's free area, and wholly inside it.
    void theWindowFitsTheScreenItOpensOn_data()
    {
        // `wanted` is the place asked for, `available` the screen's free area and `fitted` the
        // expected result. The recurring -128,-50 is a 1280 x 800 window centred on 1024 x 700:
        // (1024 - 1280) / 2 = -128 and (700 - 800) / 2 = -50.
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        QTest::newRow("fits: left alone") << QRect(100, 50, 1280, 800) << QRect(0, 0, 1920, 1040)
                                          << QRect(100, 50, 1280, 800);
        QTest::newRow("a small screen: shrunk to it, centred")
            << QRect(-128, -50, 1280, 800) << QRect(0, 0, 1024, 700) << QRect(0, 0, 1024, 700);
        // The panel takes the top 28 pixels, so the free area starts at y 28 and is 672 high. The
        // height shrinks from 800 to 672 and the top moves from -50 to 28.
        QTest::newRow("a panel on top: below it") << QRect(-128, -50, 1280, 800) << QRect(0, 28, 1024, 672)
                                                  << QRect(0, 28, 1024, 672);
        // The two directions are handled apart. Across, 1280 does not fit in 1080, so the width
        // shrinks and x becomes 0; down, 40 + 800 = 840 fits in 1040, so y and the height are
        // kept.
        QTest::newRow("wider only: shrunk across, kept down")
            << QRect(-100, 40, 1280, 800) << QRect(0, 0, 1080, 1040) << QRect(0, 40, 1080, 800);
        // The size fits, so the window is moved and not shrunk, and by the least that brings it
        // inside: x = 1920 - 1280 = 640 and y = 1040 - 800 = 240.
        QTest::newRow("off the right and bottom: moved back")
            << QRect(1500, 900, 1280, 800) << QRect(0, 0, 1920, 1040) << QRect(640, 240, 1280, 800);
        // The free area need not start at 0,0. The width of 1280 fits in 1366 and is kept, with x
        // brought up from 1700 to the screen's left edge at 1920; the height is cut from 800 to
        // 728 and y goes from -20 to 0.
        QTest::newRow("a second screen to the right")
            << QRect(1700, -20, 1280, 800) << QRect(1920, 0, 1366, 728) << QRect(1920, 0, 1280, 728);
        // An empty rectangle stands for no known screen. There is nothing to fit into, so the
        // wanted place comes back unchanged, even with its negative corner.
        QTest::newRow("no screen: as wanted") << QRect(-128, -50, 1280, 800) << QRect() << QRect(-128, -50, 1280, 800);
    }
    void theWindowFitsTheScreenItOpensOn()
    {
        QFETCH(QRect, wanted);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(windowfit::fitted(wanted, available), fitted);
        // Checked apart from the exact result, so that a new row with a mistaken expectation
        // cannot pass a window lying partly off the screen. It is skipped for the empty area,
        // which contains no rectangle.
        if (!available.isEmpty())
            QVERIFY(available.contains(windowfit::fitted(wanted, available)));
    }

    // The least size of the window's inside leaves room for the frame the
    // window manager draws (a title bar of 19 on a 1024 x 700 screen: the
    // inside is 681 high, and with its title bar the window ends at the
    // screen's foot); before the window shows, the frame is not known and
    // the allowance stands for it.
    void theLeastSizeLeavesRoomForTheFrame_data()
    {
        // `known` is the frame as reported and `shown` says whether the window is on the screen
        // yet. Both are needed because empty margins mean two things: no frame at all once it
        // shows, or a frame still unknown before that.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("known");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QSize>("least");
        const QRect small(0, 0, 1024, 700);
        const QMargins titleBar(0, 19, 0, 0);
        QTest::newRow("1024x700, a title bar of 19") << small << titleBar << true << QSize(1024, 681);
        // Margins run left, top, right, bottom. Across, 1024 - 4 - 4 = 1016; down, 700 - 28 - 4 =
        // 668.
        QTest::newRow("1024x700, title bar and borders")
            << small << QMargins(4, 28, 4, 4) << true << QSize(1016, 668);
        QTest::newRow("1024x700, no frame (shown)") << small << QMargins() << true << QSize(1024, 700);
        // The same empty margins as the row above, with `shown` false. The allowance then takes 16
        // off the width and 48 off the height: 1024 - 16 = 1008 and 700 - 48 = 652.
        QTest::newRow("1024x700, before it shows: the allowance")
            << small << QMargins() << false << QSize(1008, 652);
        // The panel has already been taken off the free area, so the title bar comes off what
        // remains: 672 - 19 = 653.
        QTest::newRow("a panel of 28 on top, a title bar of 19")
            << QRect(0, 28, 1024, 672) << titleBar << true << QSize(1024, 653);
        // Without its frame the area is still 1904 x 992, more than the wanted 1024 x 700. The
        // wanted size is an upper limit, so spare room does not raise the minimum.
        QTest::newRow("a large screen: 1024x700 whatever the frame")
            << QRect(0, 0, 1920, 1040) << QMargins(8, 40, 8, 8) << true << QSize(1024, 700);
        QTest::newRow("a large screen before it shows") << QRect(0, 0, 1920, 1040) << QMargins() << false
                                                       << QSize(1024, 700);
    }
    void theLeastSizeLeavesRoomForTheFrame()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, known);
        QFETCH(bool, shown);
        QFETCH(QSize, least);
        // Two steps: frameToFit settles which frame to count, the reported one or the allowance,
        // and leastFitting takes it off the free area and caps the result at 1024 x 700. The same
        // `frame` is used again below to rebuild the outer rectangle.
        const QMargins frame = windowfit::frameToFit(known, shown);
        const QSize got = windowfit::leastFitting(QSize(1024, 700), available, frame);
        QCOMPARE(got, least);
        // The window at that size with its frame lies on the free area.
        if (shown) {
            // Adding the margins pushes the corner up and left by the frame, and the translation
            // brings it back to the corner of the free area. With a title bar of 19 the inside 0,0
            // 1024 x 681 becomes 0,-19 1024 x 700 and then 0,0 1024 x 700, which just fits.
            const QRect outer = QRect(available.topLeft(), got).marginsAdded(frame).translated(frame.left(), frame.top());
            QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                               .arg(outer.x())
                                                               .arg(outer.y())
                                                               .arg(outer.width())
                                                               .arg(outer.height())));
        }
    }

    // Back from maximised, the window and its frame lie on the free area:
    // a restored size as large as the screen (the inside 1024x700 at 0,0
    // under a title bar of 19) is shrunk and moved so the title bar shows.
    void theRestoredWindowFitsWithItsFrame_data()
    {
        // `inner` and `fitted` are the window's inside, without its frame, while `available` has
        // to hold the inside and the frame together.
        QTest::addColumn<QRect>("inner");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("fitted");
        const QRect small(0, 0, 1024, 700);
        // The frame takes 1 + 1 across and 20 + 1 down, so the inside shrinks to 1024 - 2 = 1022
        // by 700 - 21 = 679. It moves to 1,20, which puts the frame's own corner at 0,0.
        QTest::newRow("as large as the screen, a title bar of 19 and borders of 1")
            << QRect(0, 0, 1024, 700) << small << QMargins(1, 20, 1, 1) << QRect(1, 20, 1022, 679);
        // With the title bar the height is 600 + 19 = 619, which fits in 700, so the size stays
        // and the window just moves down by 19.
        QTest::newRow("the right size, the title bar above the top")
            << QRect(0, 0, 1000, 600) << small << QMargins(0, 19, 0, 0) << QRect(0, 19, 1000, 600);
        // With its frame the window covers 96,52 to a size of 1032 x 632, well inside the screen,
        // so neither place nor size changes.
        QTest::newRow("fits: left alone") << QRect(100, 80, 1024, 600) << QRect(0, 0, 1920, 1040)
                                          << QMargins(4, 28, 4, 4) << QRect(100, 80, 1024, 600);
        // Panel and title bar add up: the inside starts at 28 + 19 = 47 and is 672 - 19 = 653
        // high, so it ends at 700, the foot of the free area.
        QTest::newRow("a panel on top") << QRect(0, 0, 1024, 700) << QRect(0, 28, 1024, 672)
                                        << QMargins(0, 19, 0, 0) << QRect(0, 47, 1024, 653);
    }
    void theRestoredWindowFitsWithItsFrame()
    {
        QFETCH(QRect, inner);
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QRect, fitted);
        const QRect got = windowfit::insideFitted(inner, available, frame);
        QCOMPARE(got, fitted);
        // The result is an inside rectangle, so the frame has to be added back before asking
        // whether the window lies on the screen.
        QVERIFY(available.contains(got.marginsAdded(frame)));
    }

    // The window itself: left maximised for a size the window manager made
    // as large as the screen, it comes back wholly on the free area, its
    // frame included.
    void theWindowLeftMaximisedComesBackOnTheScreen()
    {
        StoreFixture f;
        const auto window = startApplication(*f.db);
        // On this store the window opens maximised. Both conditions are polled together, so that
        // the restore below does not begin before the maximised state is there.
        QTRY_VERIFY(window->isVisible() && window->isMaximized());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect available = window->screen()->availableGeometry();
        // setGeometry places the inside of the window, not its frame. Given the whole free area,
        // it leaves the title bar and borders hanging over the edge, which is the state the window
        // has to correct.
        window->showNormal();
        // What the manager restores.
        window->setGeometry(available);
        // Gives the frame's place and size beside the free area for the failure message. It
        // measures when called, so the text describes the window as it is then.
        const auto place = [&] {
            const QRect outer = window->frameGeometry();
            return QStringLiteral("%1,%2 %3x%4 on %5x%6")
                .arg(outer.x())
                .arg(outer.y())
                .arg(outer.width())
                .arg(outer.height())
                .arg(available.width())
                .arg(available.height());
        };
        // Guards the meaning of this test: if frame and inside were the same rectangle, the window
        // would fit with no correction and the next check would prove nothing.
        QVERIFY2(window->frameGeometry() != window->geometry(), "the platform draws no frame");
        // Polled because the window system and the window itself handle the change of geometry
        // through events, after setGeometry has returned.
        QTRY_VERIFY2(available.contains(window->frameGeometry()), qPrintable(place()));
        QVERIFY(!window->isMaximized());
    }

    // Gives the start a file that is not a database. The start must still return a window, one
    // that holds a message in place of the application.
    void aStoreThatCannotOpenShowsWhy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tovra.db"));
        QVERIFY(accounts::writeGarbage(path));
        AppDatabase store(path);

        const auto window = startApplication(store);
        // After a failed start the window has no router and no app state. Code that may run on
        // such a window has to check both for null before using them.
        QVERIFY(!window->router());
        QVERIFY(!window->appState());
        auto *screen = qobject_cast<PlaceholderScreen *>(window->centralWidget());
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QStringLiteral("startErrorScreen"));
        QCOMPARE(screen->title(), QStringLiteral("Tovra cannot start"));
        QVERIFY(screen->line().startsWith(QStringLiteral("Tovra could not open its data file:")));
        // The message names the file, so that the user can tell which one could not be opened.
        QVERIFY(screen->line().contains(path));
        // Closing it does not touch the broken file.
        QVERIFY(window->close());
    }

    // The rows differ in session and role. A business is stored in each of them, which is why
    // "nobody signed in" leads to the landing although no mode was chosen; without a business the
    // same start ends at the mode choice.
    void theSplashMovesOnOnceTheStateHasLoaded_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nobody signed in") << false << int(UserRole::owner) << "/landing";
        QTest::newRow("owner") << true << int(UserRole::owner) << "/home";
        QTest::newRow("cashier") << true << int(UserRole::cashier) << "/counter";
    }

    void theSplashMovesOnOnceTheStateHasLoaded()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, role);
        QFETCH(QString, expected);
        StoreFixture f;
        f.db->saveBusiness(makeBusiness());
        // The user is stored in the signed-out row too, so the session alone decides between the
        // landing and the signed-in pages.
        f.db->saveUser(makeUser(UserRole(role)));
        if (signedIn)
            f.db->setSession(QStringLiteral("u-1"));

        const auto window = startApplication(*f.db);
        Router *router = window->router();
        QCOMPARE(router->location(), QStringLiteral("/splash"));
        QTRY_COMPARE(router->location(), expected);
        // The route and the state are checked separately: a signed-in page must go with an
        // authenticated state, and the landing with an unauthenticated one.
        QCOMPARE(window->appState()->state().status,
                 signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated);
    }

    // The last run stopped half way through a restore: the start runs it
    // again to its end before it reads the state, the splash saying so, and
    // records here that the cloud lacks are only given up after the
    // question a restore asks.
    void anUnfinishedRestoreIsFinishedAtStart_data()
    {
        // `recordWaiting` puts an unsent record in the store, which brings up the question.
        // `restoreAnyway` says whether the restore is carried through to its end, so it is also
        // false in the unreachable row, where no question is asked and nothing is restored.
        QTest::addColumn<bool>("recordWaiting");
        QTest::addColumn<bool>("restoreAnyway");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("nothing waiting") << false << true << true;
        QTest::newRow("a record waiting, restore anyway") << true << true << true;
        QTest::newRow("a record waiting, cancelled") << true << false << true;
        // It waits for a start that can reach the service.
        QTest::newRow("service unreachable") << false << false << false;
    }
    void anUnfinishedRestoreIsFinishedAtStart()
    {
        using namespace std::chrono_literals;
        QFETCH(bool, recordWaiting);
        QFETCH(bool, restoreAnyway);
        QFETCH(bool, reachable);
        StoreFixture f;
        const QString sales = QStringLiteral("/api/sales/");
        // One sale exists on the service. It marks how far the restore got: the copied store holds
        // 0 sales before the start and 1 after a finished restore.
        f.fake.setCollection(sales, {QJsonObject{{QStringLiteral("id"), QStringLiteral("sale-1")},
                                                 {QStringLiteral("ref"), QStringLiteral("QV1")},
                                                 {QStringLiteral("items"), QJsonArray{}},
                                                 {QStringLiteral("total"), 1500},
                                                 {QStringLiteral("type"), QStringLiteral("cash")},
                                                 {QStringLiteral("staff"), f.ownerId},
                                                 {QStringLiteral("created_at"), QStringLiteral("2025-03-05T09:07:00.000")}}});
        // The id, business, phone and PIN come from the same fixture as the service's data, and
        // the sale above names the same owner as its staff, so the records belong together.
        AppUser owner = accounts::user(f.ownerId, UserRole::owner);
        owner.bizId = f.bizId;
        owner.phone = StoreFixture::ownerPhone;
        owner.pin = StoreFixture::ownerPin;
        QTemporaryDir stopped;
        const QString copy = stopped.filePath(QStringLiteral("tovra.db"));
        // Leaves at `copy` the data file of a store whose restore stopped at the sales list. The
        // application is then started on this file and not on the fixture's own store.
        QVERIFY(restoreStoppedAt(f, Business::fromJson(f.fake.business()), owner, sales, copy));

        {
            // The inner block makes this store go before the fixture whose API client it uses, and
            // before the temporary folder that holds its file.
            AppDatabase next(copy);
            next.setApiClient(f.api.get());
            const auto salesHere = [&next] {
                return AppDatabaseTestAccess(next).scalar(QStringLiteral("SELECT COUNT(*) FROM sales")).toInt();
            };
            // Confirms the starting point: with the sale already here, the count of 1 at the end
            // would say nothing about the restore.
            QCOMPARE(salesHere(), 0);
            if (recordWaiting) {
                // An expense recorded here that the service keeps refusing.
                f.fake.scriptReply(QStringLiteral("/api/finance/expenses/"), {.status = 503}, -1, "POST");
                ExpenseRecord expense;
                expense.id = QStringLiteral("e-1");
                expense.bizId = f.bizId;
                expense.description = QStringLiteral("Fuel");
                expense.category = QStringLiteral("Transport");
                expense.amount = 2000;
                expense.date = DateTime::fromLocal(2025, 3, 5, 9, 7);
                expense.createdAt = expense.date;
                next.addExpense(expense);
                // Adding the expense sets off work in the background. The count below is steady
                // once that work has ended with the service's refusal.
                QVERIFY(QTest::qWaitFor([] { return background::inFlight() == 0; }, 10000));
                // Exactly one record must be waiting, because the dialog text compared further
                // down says "1 record".
                QCOMPARE(next.getPendingSyncCount(f.bizId), 1);
            }
            // The income list's answer is held, so the restore is still
            // going when the splash's own limit passes, however fast the
            // machine.
            const QString income = QStringLiteral("/api/finance/income/");
            // Has to be set before the start, since the start is what sends the request. The other
            // two kinds of row, cancelled and unreachable, do not wait for held answers.
            if (restoreAnyway)
                f.fake.holdAnswers(income);

            if (!reachable)
                f.fake.scriptReply(QStringLiteral("/"), {.status = 503}, -1);
            // Not const, unlike in most tests, because the window is destroyed by hand at the end
            // of the block, before the store.
            auto window = startApplication(next);
            Router *router = window->router();
            QCOMPARE(router->location(), QStringLiteral("/splash"));
            if (recordWaiting) {
                // Assigned inside the polled condition: the dialog appears some time after the
                // start, so each try looks for it again, and the pointer is ready to use once the
                // wait succeeds.
                ConfirmDialog *dialog = nullptr;
                QTRY_VERIFY((dialog = window->findChild<ConfirmDialog *>(QStringLiteral("confirmDialog"))) && dialog->isVisible());
                QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
                         QStringLiteral("Replace this computer's data?"));
                QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                         QStringLiteral("1 record on this computer has not reached the cloud yet. Restoring replaces "
                                        "this computer's data with the cloud's copy, and it will be lost."));
                // The cast gives both sides of the choice a common type; the other button's
                // pointer then converts to QWidget by itself.
                tap(restoreAnyway ? static_cast<QWidget *>(dialog->confirmButton()) : dialog->cancelButton());
            }
            if (restoreAnyway) {
                // Past the splash's 3 seconds it still waits, and says why.
                QTRY_VERIFY_WITH_TIMEOUT(f.fake.heldAnswers() >= 1, 20000);
                // Goes 300 ms past the limit, so that a splash which gave up at the limit would
                // have left by now and the location check would catch it.
                QTest::qWait(SplashScreen::loadingLimitMs + 300);
                QCOMPARE(router->location(), QStringLiteral("/splash"));
                auto *note = router->currentScreen()->findChild<QLabel *>(QStringLiteral("startFootnote"));
                QVERIFY(note);
                QVERIFY(note->text().startsWith(QStringLiteral("Restoring your business…")));
                // Confirms that the restore was still stuck for the whole pause, so the splash
                // stayed because of it. The answers are then released; otherwise the restore could
                // not end and the wait for Home would time out.
                QVERIFY(f.fake.heldAnswers() >= 1);
                f.fake.releaseAnswers();
            }
            // Home is reached in all four rows: a cancelled or unreachable restore does not keep
            // the owner out, nor does it end the session.
            QTRY_COMPARE_WITH_TIMEOUT(router->location(), QStringLiteral("/home"), 20000);
            QCOMPARE(window->appState()->state().user->id, f.ownerId);
            // (A cancelled one leaves what the file holds to the sync.)
            if (restoreAnyway)
                QCOMPARE(salesHere(), 1);
            // The mark of an unfinished restore goes once the restore has run to its end. After a
            // cancel or with the service out of reach it stays, so a later start can find it.
            QCOMPARE(next.unfinishedRestoreBizId().has_value(), !restoreAnyway);
            // Restoring replaces the local data, so the waiting expense is gone and the count is
            // 0. After a cancel it is still queued and the count is 1. In the unreachable row
            // nothing was waiting, so the count is 0 there too.
            QCOMPARE(next.getPendingSyncCount(f.bizId), recordWaiting && !restoreAnyway ? 1 : 0);

            // The tab shell's sync ends before the window and the store go.
            if (SyncEngine *engine = window->syncEngine()) {
                // Kept in a local so that the hold lasts through the wait for the running push and
                // pull.
                const auto hold = engine->hold();
                QTRY_VERIFY_WITH_TIMEOUT(!engine->pushRunning() && !engine->pullRunning(), 15000);
            }
            // The window goes first, while the store it works on still exists; then the background
            // work is given time to end before the store is destroyed in turn.
            window.reset();
            QVERIFY(QTest::qWaitFor([] { return background::inFlight() == 0; }, 10000));
        }
    }

    // Two conditions must hold together for the sales page to be closed to the user: the location
    // is a warehouse and it is active. The second and third rows drop one condition each, and the
    // page opens.
    void aUserPinnedToAWarehouseIsKeptFromSales_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("expected");
        QTest::newRow("active warehouse") << Location::typeWarehouse << true << "/home";
        QTest::newRow("inactive warehouse") << Location::typeWarehouse << false << "/sales";
        QTest::newRow("branch") << Location::typeBranch << true << "/sales";
    }

    void aUserPinnedToAWarehouseIsKeptFromSales()
    {
        QFETCH(QString, type);
        QFETCH(bool, active);
        QFETCH(QString, expected);
        StoreFixture f;
        f.db->saveBusiness(makeBusiness());
        Location place;
        place.id = QStringLiteral("loc-1");
        place.bizId = QStringLiteral("biz-1");
        place.name = QStringLiteral("Back store");
        place.type = type;
        place.isActive = active;
        place.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 30);
        place.updatedAt = place.createdAt;
        f.db->upsertLocation(place);
        AppUser user = makeUser(UserRole::manager);
        // This link is what pins the user; the location must be stored under the same id for its
        // type and active flag to be found.
        user.locationId = place.id;
        f.db->saveUser(user);
        f.db->setSession(user.id);

        const auto window = startApplication(*f.db);
        Router *router = window->router();
        // The start's own move to Home has to be over before the test asks for another page, or
        // the two moves could mix.
        QTRY_COMPARE(router->location(), QStringLiteral("/home"));
        router->go(QStringLiteral("/sales"));
        // Compared with no wait: the refusal takes place within go() itself, and the router still
        // says "/home" when the call returns.
        QCOMPARE(router->location(), expected);
    }

    // The cashier works on the counter page outside the tab shell: the sync
    // (retries and the pull every few seconds) runs there too, and stops
    // once nobody is signed in.
    void theSyncRunsWhileSomeoneIsSignedIn_data()
    {
        // The two roles start on different pages, and the engine must run on both; a sync tied to
        // the tab shell alone would fail the cashier row.
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<QString>("firstPage");
        QTest::newRow("owner, tab shell") << UserRole::owner << "/home";
        QTest::newRow("cashier, counter page") << UserRole::cashier << "/counter";
    }

    void theSyncRunsWhileSomeoneIsSignedIn()
    {
        QFETCH(UserRole, role);
        QFETCH(QString, firstPage);
        StoreFixture f;
        f.db->saveBusiness(makeBusiness());
        f.db->saveUser(makeUser(role));
        f.db->setSession(QStringLiteral("u-1"));
        const auto window = startApplication(*f.db);
        QTRY_COMPARE(window->router()->location(), firstPage);
        QVERIFY(window->syncEngine()->isStarted());

        // Clearing the session changes the store alone. The running notifier learns of it through
        // refresh(), after which the state is compared at once, while the engine's stop is polled.
        f.db->clearSession();
        window->appState()->refresh();
        QCOMPARE(window->appState()->state().status, AuthStatus::unauthenticated);
        QTRY_VERIFY(!window->syncEngine()->isStarted());
        // A stopped engine may still have a push or pull on its way. The test waits for these to
        // end before the window and the fixture are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!window->syncEngine()->pushRunning() && !window->syncEngine()->pullRunning(), 15000);
    }

    // The computer was set to operate as a branch, then the app started
    // again (a sign-out restarts it): whoever signs in works there, a
    // cashier on the counter page outside the tab shell too, whose grid and
    // booking follow it before she opens any tab.
    void theSignedInUserWorksWhereTheComputerOperates_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<QString>("firstPage");
        QTest::newRow("cashier, counter page") << UserRole::cashier << "/counter";
        QTest::newRow("owner, tab shell") << UserRole::owner << "/home";
    }

    void theSignedInUserWorksWhereTheComputerOperates()
    {
        QFETCH(UserRole, role);
        QFETCH(QString, firstPage);
        StoreFixture f;
        Business business = makeBusiness();
        business.modules = {QStringLiteral("inventory"), QStringLiteral("warehouse")};
        f.db->saveBusiness(business);
        // The main shop is marked as the default and the Lekki branch is not. The computer is then
        // set to the branch, so falling back to the default location would give a different answer
        // and be noticed.
        for (const auto &[id, name, isDefault] : {std::tuple{"loc-main", "Main Shop", true},
                                                   std::tuple{"loc-lekki", "Lekki Branch", false}}) {
            Location place;
            place.id = QString::fromLatin1(id);
            place.bizId = business.id;
            place.name = QString::fromLatin1(name);
            place.type = Location::typeBranch;
            place.isDefault = isDefault;
            place.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 30);
            place.updatedAt = place.createdAt;
            f.db->upsertLocation(place);
        }
        // Stored before the start and left for the application to read, as a setting from an
        // earlier run would be.
        f.db->setMeta(QStringLiteral("active_location_id"), QStringLiteral("loc-lekki"));
        f.db->saveUser(makeUser(role));
        f.db->setSession(QStringLiteral("u-1"));

        const auto window = startApplication(*f.db);
        Router *router = window->router();
        QTRY_COMPARE(router->location(), firstPage);
        QCOMPARE(window->sharedData()->effectiveLocationIdProvider(), std::optional<QString>(QStringLiteral("loc-lekki")));
        // The location button is looked for on the counter page. In the owner's row the shared
        // data's location above is the whole check.
        if (firstPage == QStringLiteral("/counter")) {
            auto *place = router->currentScreen()->findChild<QPushButton *>(QStringLiteral("locationButton"));
            QVERIFY(place);
            // Polled because the name may be filled in after the page is shown; on failure the
            // message gives the text the button had.
            QTRY_VERIFY2(place->text().contains(QStringLiteral("Selling from: Lekki Branch")), qPrintable(place->text()));
        }
        const auto hold = window->syncEngine()->hold();
        QTRY_VERIFY_WITH_TIMEOUT(!window->syncEngine()->pushRunning() && !window->syncEngine()->pullRunning(), 15000);
    }

    // The counter's back arrow leads somewhere: none for a cashier, who
    // starts there; back to Home for an owner who opened it.
    void theCounterShowsBackOnlyWithSomewhereToGo_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("backShown");
        QTest::newRow("cashier") << UserRole::cashier << false;
        QTest::newRow("owner") << UserRole::owner << true;
    }

    void theCounterShowsBackOnlyWithSomewhereToGo()
    {
        QFETCH(UserRole, role);
        QFETCH(bool, backShown);
        StoreFixture f;
        f.db->saveBusiness(makeBusiness());
        f.db->saveUser(makeUser(role));
        f.db->setSession(QStringLiteral("u-1"));
        const auto window = startApplication(*f.db);
        Router *router = window->router();
        // The role decides which page comes first, so the wait accepts either. The owner, who
        // arrives at Home, then pushes the counter on top of it, which leaves Home underneath to
        // go back to.
        QTRY_VERIFY(router->location() == QStringLiteral("/counter") || router->location() == QStringLiteral("/home"));
        if (router->location() != QStringLiteral("/counter"))
            router->push(QStringLiteral("/counter"));
        QTRY_COMPARE(router->location(), QStringLiteral("/counter"));
        QWidget *screen = router->currentScreen();
        QVERIFY(screen);
        auto *back = screen->findChild<QAbstractButton *>(QStringLiteral("titleBarBack"));
        // The button exists for both roles and differs in being visible, so finding it proves
        // nothing about whether it shows.
        QVERIFY(back);
        QTRY_COMPARE(back->isVisible(), backShown);
        if (backShown) {
            tap(back);
            // The arrow must also work, not just show: it takes the owner back to the page that
            // lay under the counter.
            QTRY_COMPARE(router->location(), QStringLiteral("/home"));
        }
        const auto hold = window->syncEngine()->hold();
        QTRY_VERIFY_WITH_TIMEOUT(!window->syncEngine()->pushRunning() && !window->syncEngine()->pullRunning(), 15000);
    }

    // The second row closes the window with no session in the store, which must go through just as
    // smoothly.
    void closingTheWindowSignsOut_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("nobody signed in") << false;
    }

    void closingTheWindowSignsOut()
    {
        QFETCH(bool, signedIn);
        StoreFixture f;
        f.db->saveBusiness(makeBusiness());
        f.db->saveUser(makeUser(UserRole::owner));
        if (signedIn)
            f.db->setSession(QStringLiteral("u-1"));
        const auto window = startApplication(*f.db);
        QTRY_VERIFY(window->isVisible());
        // The state has to be loaded before the window is closed; otherwise the signed-in row
        // could pass without anybody having been signed in.
        QTRY_COMPARE(window->appState()->state().status,
                     signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated);

        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        QVERIFY(!f.db->getSessionUserId());
        // The next start asks for a PIN again.
        AppStateNotifier next(*f.db);
        next.init();
        QCOMPARE(next.state().status, AuthStatus::unauthenticated);
    }

    // The tap on the screen covers storing the choice and moving on. The rule that a second choice
    // is refused is tested on ModeChoice directly, since the screen has been left by then.
    void theModeChoiceTakesTheFirstTapOnly()
    {
        StoreFixture f;
        const auto window = startApplication(*f.db);
        Router *router = window->router();
        QTRY_COMPARE(router->location(), QStringLiteral("/mode-choice"));
        QWidget *screen = router->currentScreen();
        auto *business = screen->findChild<ModeCard *>(QStringLiteral("businessModeCard"));
        auto *connectCard = screen->findChild<ModeCard *>(QStringLiteral("connectModeCard"));
        // Stay on the screen to see the cards after the choice.
        router->setScreen(QStringLiteral("/connect"), [](const ScreenArgs &) { return new QWidget; });
        tap(connectCard);
        QCOMPARE(router->location(), QStringLiteral("/connect"));
        QCOMPARE(f.db->getMeta(QStringLiteral("app_mode_choice")), std::optional<QString>(QStringLiteral("connect")));

        ModeChoice rules;
        // The first choice is accepted and the second refused, and `chosen()` still gives
        // "connect": a refused call must not overwrite the earlier choice.
        QVERIFY(rules.choose(QStringLiteral("connect")));
        QVERIFY(!rules.choose(QStringLiteral("business")));
        QCOMPARE(rules.chosen(), std::optional<QString>(QStringLiteral("connect")));
        QCOMPARE(ModeChoice::routeFor(QStringLiteral("business")), QStringLiteral("/landing"));
        Q_UNUSED(business);
    }

    // "/connect" is the marketplace search, with its way to the landing for
    // people who run a business; a restart with "connect" stored opens it
    // again.
    void theConnectModeOpensTheMarketplace()
    {
        // The fixture spans both blocks, so the second start finds what the first one stored,
        // while the first window is already destroyed when the second is made.
        StoreFixture f;
        {
            const auto window = startApplication(*f.db);
            Router *router = window->router();
            QTRY_COMPARE(router->location(), QStringLiteral("/mode-choice"));
            tap(router->currentScreen()->findChild<ModeCard *>(QStringLiteral("connectModeCard")));
            QTRY_COMPARE(router->location(), QStringLiteral("/connect"));
            QCOMPARE(router->currentScreen()->objectName(), QStringLiteral("connectScreen"));
            tap(router->currentScreen()->findChild<QPushButton *>(QStringLiteral("haveBusinessButton")));
            // Going on to the landing does not change the stored mode. It is still "connect",
            // which is why the second start opens the marketplace and not the landing.
            QTRY_COMPARE(router->location(), QStringLiteral("/landing"));
        }
        {
            const auto window = startApplication(*f.db);
            Router *router = window->router();
            QTRY_COMPARE(router->location(), QStringLiteral("/connect"));
            QCOMPARE(router->currentScreen()->objectName(), QStringLiteral("connectScreen"));
            QCOMPARE(f.db->getMeta(QStringLiteral("app_mode_choice")),
                     std::optional<QString>(QStringLiteral("connect")));
        }
    }

    // The start screens from the keyboard alone: Tab reaches each mode
    // card and Enter chooses it; the way back and the landing's "Sign In"
    // take Enter too, the landing's at once.
    void theStartScreensWorkFromTheKeyboard()
    {
        StoreFixture f;
        const auto window = shownActive(*f.db, QSize(1024, 700));
        QVERIFY(window->isActiveWindow());
        Router *router = window->router();
        QTRY_COMPARE(router->location(), QStringLiteral("/mode-choice"));
        QWidget *choice = router->currentScreen();
        auto *business = choice->findChild<ModeCard *>(QStringLiteral("businessModeCard"));
        auto *connectCard = choice->findChild<ModeCard *>(QStringLiteral("connectModeCard"));
        // The first card is found by pressing Tab several times if needed, but from there exactly
        // one Tab must lead to the second card, which fixes their order.
        QVERIFY(tabTo(window.get(), business));
        press(window.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), connectCard);
        lookAtFocus(window.get(), QStringLiteral("mode-choice-focus"));
        press(window.get(), Qt::Key_Return);
        QTRY_COMPARE(router->location(), QStringLiteral("/connect"));

        QWidget *connectScreen = router->currentScreen();
        QVERIFY(tabTo(window.get(), connectScreen->findChild<QPushButton *>(QStringLiteral("haveBusinessButton"))));
        press(window.get(), Qt::Key_Return);
        QTRY_COMPARE(router->location(), QStringLiteral("/landing"));
        // The landing's one action has the keyboard at once, no Tab needed.
        QTRY_COMPARE(QApplication::focusWidget(),
                     router->currentScreen()->findChild<QPushButton *>(QStringLiteral("signInButton")));
        lookAtFocus(window.get(), QStringLiteral("landing-focus"));
        // No Tab comes before this Enter, so it reaches the sign-in button only because the
        // landing gave it the focus itself.
        press(window.get(), Qt::Key_Return);
        QTRY_COMPARE(router->location(), QStringLiteral("/login"));
    }

    // The mode choice opens with no card holding the keys unseen: the
    // first Tab reaches the first card with its ring, Backtab the last.
    void theFirstTabReachesTheFirstCard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("card");
        QTest::newRow("tab") << int(Qt::Key_Tab) << "businessModeCard";
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << "connectModeCard";
        // The word "window" in this row's name is read by the test: it makes the test hand the
        // first card the focus before the key is pressed. Changing the name would turn this row
        // into a repeat of the first.
        QTest::newRow("tab after the window handed the first card the keys") << int(Qt::Key_Tab) << "businessModeCard";
    }
    void theFirstTabReachesTheFirstCard()
    {
        QFETCH(int, key);
        QFETCH(QString, card);
        StoreFixture f;
        const auto window = shownActive(*f.db, QSize(1280, 800));
        QVERIFY(window->isActiveWindow());
        Router *router = window->router();
        QTRY_COMPARE(router->location(), QStringLiteral("/mode-choice"));
        QWidget *choice = router->currentScreen();
        // The focus must have settled on the screen or on something inside it, so that the key
        // pressed later is delivered there.
        QTRY_VERIFY(QApplication::focusWidget() == choice || choice->isAncestorOf(QApplication::focusWidget()));
        // A window made active with nothing focused gives the first card the
        // keys itself, as a desktop does when it shows the window.
        if (QByteArray(QTest::currentDataTag()).contains("window"))
            choice->findChild<ModeCard *>(QStringLiteral("businessModeCard"))->setFocus(Qt::ActiveWindowFocusReason);
        // Polled because a card that was handed the focus may give it up a little later, through
        // the event loop. No card may keep it, or the first Tab would step past the first card.
        for (ModeCard *each : choice->findChildren<ModeCard *>())
            QTRY_VERIFY2(!each->hasFocus(), qPrintable(each->objectName() + QStringLiteral(" holds the keys unseen")));
        press(window.get(), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), choice->findChild<ModeCard *>(card));
        // Having the focus is not enough: this property must be set as well, so that the user can
        // see where the keys go.
        QVERIFY(QApplication::focusWidget()->property("keyboardFocus").toBool());
        lookAtFocus(window.get(), QStringLiteral("mode-choice-first-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // Whether the business mode is chosen by a click or from the keyboard,
    // the landing's "Sign In" has the keyboard at once: Enter signs in.
    void theLandingTakesTheKeyboardAfterTheChoice_data()
    {
        // The click row matters most: with a mouse choice no key has been pressed yet, but the
        // landing must still take the keyboard and show it.
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("keyboard") << true;
    }
    void theLandingTakesTheKeyboardAfterTheChoice()
    {
        QFETCH(bool, byKeyboard);
        StoreFixture f;
        const auto window = shownActive(*f.db, QSize(1280, 800));
        QVERIFY(window->isActiveWindow());
        Router *router = window->router();
        QTRY_COMPARE(router->location(), QStringLiteral("/mode-choice"));
        auto *business = router->currentScreen()->findChild<ModeCard *>(QStringLiteral("businessModeCard"));
        if (byKeyboard) {
            QVERIFY(tabTo(window.get(), business));
            press(window.get(), Qt::Key_Return);
        } else {
            tap(business);
        }
        QTRY_COMPARE(router->location(), QStringLiteral("/landing"));
        auto *signIn = router->currentScreen()->findChild<QPushButton *>(QStringLiteral("signInButton"));
        QTRY_COMPARE(QApplication::focusWidget(), signIn);
        // Holding the keys (Enter signs in), it shows the ring, also after
        // a click chose the mode.
        QTRY_VERIFY(signIn->property("keyboardFocus").toBool());
        // Compares the button with and without the ring as it is drawn. A property that is set but
        // that the style ignores would pass the check above and fail here.
        const QImage ringed = signIn->grab().toImage();
        signIn->setProperty("keyboardFocus", false);
        // A changed property does not restyle a widget by itself. Unpolish and polish make the
        // style look at it again, so the second picture really shows the button without the ring.
        signIn->style()->unpolish(signIn);
        signIn->style()->polish(signIn);
        QVERIFY2(signIn->grab().toImage() != ringed, "Sign In holds the keys with no ring");
        // Puts the ring back, so that the saved picture and the Enter below see the button as the
        // application left it.
        signIn->setProperty("keyboardFocus", true);
        signIn->style()->unpolish(signIn);
        signIn->style()->polish(signIn);
        lookAtFocus(window.get(), QStringLiteral("landing-after-choice"));
        press(window.get(), Qt::Key_Return);
        QTRY_COMPARE(router->location(), QStringLiteral("/login"));
    }

    // A choice that could not be stored says so and lets the user tap again.
    void aFailedModeChoiceCanBeTappedAgain()
    {
        StoreFixture f;
        const auto window = startApplication(*f.db);
        Router *router = window->router();
        QTRY_COMPARE(router->location(), QStringLiteral("/mode-choice"));
        QWidget *screen = router->currentScreen();
        auto *business = screen->findChild<ModeCard *>(QStringLiteral("businessModeCard"));
        auto *connectCard = screen->findChild<ModeCard *>(QStringLiteral("connectModeCard"));
        // The trigger refuses one key in app_meta and lets the others through, so storing the mode
        // fails while the rest of the store keeps working.
        f.sql().exec(QStringLiteral("CREATE TRIGGER refuse_mode BEFORE INSERT ON app_meta "
                                    "WHEN NEW.key = 'app_mode_choice' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

        tap(business);
        QCOMPARE(router->location(), QStringLiteral("/mode-choice"));
        QCOMPARE(ToastHost::forWindow(window.get())->currentMessage(), QStringLiteral("Failed."));
        // Both cards have to be usable again, not just the one tapped, so that the user can also
        // change to the other mode after the failure.
        QVERIFY(business->isEnabled() && connectCard->isEnabled());
        QVERIFY(!business->isBusy());

        // With the trigger gone the same tap succeeds. This shows that the failed attempt was not
        // remembered as the first and only choice.
        f.sql().exec(QStringLiteral("DROP TRIGGER refuse_mode"));
        tap(business);
        QTRY_COMPARE(router->location(), QStringLiteral("/landing"));
        QCOMPARE(f.db->getMeta(QStringLiteral("app_mode_choice")), std::optional<QString>(QStringLiteral("business")));
    }

    // Pictures of the start screens for a person to look at.
    // The start screens are the page frame without its title bar, its body
    // the brand page filling it.
    void theStartScreensAreTheirBrandBodyInThePageFrame_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("splash") << QStringLiteral("/splash");
        QTest::newRow("landing") << QStringLiteral("/landing");
        QTest::newRow("mode choice") << QStringLiteral("/mode-choice");
    }

    void theStartScreensAreTheirBrandBodyInThePageFrame()
    {
        QFETCH(QString, route);
        StoreFixture f;
        // Declared before the screen, which gets a pointer to it through `args`, so the state is
        // destroyed after the screen.
        AppStateNotifier state(*f.db);
        ScreenArgs args;
        args.appState = &state;
        args.path = route;
        std::unique_ptr<QWidget> screen;
        // The screens are built directly from their arguments, with no window or router around
        // them, so what is measured is the layout of the screen alone.
        if (route == QLatin1String("/splash"))
            screen = std::make_unique<SplashScreen>(args);
        else if (route == QLatin1String("/landing"))
            screen = std::make_unique<LandingScreen>(args);
        else
            screen = std::make_unique<ModeChoiceScreen>(args);
        screen->resize(1024, 700);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));

        // Just the direct children are searched, so a page nested deeper inside the screen cannot
        // be taken for its frame.
        auto *frame = screen->findChild<ScreenPage *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(frame);
        QCOMPARE(frame->geometry(), screen->rect());
        // The title bar still exists in the frame and is hidden, so the check is on its visibility
        // and not on its absence.
        const auto *bar = frame->findChild<QFrame *>(QStringLiteral("titleBar"));
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        QCOMPARE(frame->body()->objectName(), QStringLiteral("startPage"));
        // The body's rectangle is given in the frame's coordinates, so equality means that it
        // starts at 0,0 and that the hidden title bar leaves no gap above it.
        QCOMPARE(frame->body()->geometry(), frame->rect());
    }

    // Saves pictures and compares none of them; the failures it can report are about reaching the
    // screens and writing the broken store.
    void renderTheStartScreens()
    {
        StoreFixture f;
        const auto window = startApplication(*f.db);
        Router *router = window->router();
        const QList<QSize> sizes{{1280, 800}, {1024, 700}};
        // The window may be maximised from the start, so it is brought back to normal before each
        // resize for the requested size to take hold.
        auto shoot = [&](const QString &name) {
            for (const QSize &size : sizes) {
                window->showNormal();
                window->resize(size);
                QTest::qWait(50);
                shots::save(*window, QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
            }
        };
        QTRY_COMPARE(router->location(), QStringLiteral("/mode-choice"));
        shoot(QStringLiteral("mode-choice"));
        window->appState()->setAppModeChoice(QStringLiteral("business"));
        router->go(QStringLiteral("/landing"));
        shoot(QStringLiteral("landing"));
        // The picture's name differs from the route: "placeholder" shows the sign-in screen, and
        // "connect-placeholder" further down shows the marketplace.
        router->push(QStringLiteral("/login"));
        shoot(QStringLiteral("placeholder"));
        window->appState()->setAppModeChoice(QStringLiteral("connect"));
        router->go(QStringLiteral("/connect"));
        shoot(QStringLiteral("connect-placeholder"));

        // The splash while the state is still loading, its animation done;
        // then while the start finishes a restore.
        for (const QString name : {QStringLiteral("splash"), QStringLiteral("splash-restore")}) {
            // Writes the mark of a begun restore before the notifier and the splash are made, so
            // the second round shows the splash as it looks during a restore. The mark stays in
            // the store afterwards.
            if (name == QLatin1String("splash-restore"))
                f.db->setMeta(QStringLiteral("restore_begun"), QStringLiteral("{}"));
            // This notifier is not given an init() call here, so its state stays at loading and
            // the splash stays up to be photographed.
            AppStateNotifier loading(*f.db);
            Router splashRouter(loading);
            // Takes ownership of the router's view. Being declared after the router, it is
            // destroyed before it.
            const std::unique_ptr<QWidget> view(splashRouter.view());
            splashRouter.setScreen(QStringLiteral("/splash"), [](const ScreenArgs &args) { return new SplashScreen(args); });
            splashRouter.start();
            for (const QSize &size : sizes) {
                view->resize(size);
                view->show();
                QTest::qWait(1600);
                shots::save(*view, QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
                splashRouter.go(QStringLiteral("/splash"));
            }
        }

        QTemporaryDir dir;
        AppDatabase broken(dir.filePath(QStringLiteral("tovra.db")));
        // Must come before startApplication, which then finds a file it cannot open and returns
        // the window with the error screen.
        QVERIFY(accounts::writeGarbage(broken.filePath()));
        const auto errorWindow = startApplication(broken);
        errorWindow->resize(1024, 700);
        errorWindow->show();
        QTest::qWait(50);
        shots::save(*errorWindow, QStringLiteral("start_error_1024x700"));
    }
};

// Creates the QApplication and then runs the slots of the class. The moc file is included below
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestAppStart)
#include "tst_app_start.moc"
