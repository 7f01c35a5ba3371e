#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/router/app_shell.h"
#include "core/router/router.h"
#include "core/router/stock_or_menu_gate.h"
#include "shared/models/location.h"
#include "shared/widgets/placeholder_screen.h"
#include "support/account_rows.h"
#include "support/store_fixture.h"

#include <QTest>
#include <QWidget>

namespace {

Business businessOfType(const QString &type)
{
    return accounts::business(type);
}

AppUser userWith(const QString &id, UserRole role)
{
    return accounts::user(id, role);
}

// A store, its state holder and a router over them.
struct RouterFixture
{
    StoreFixture f;
    AppStateNotifier appState{*f.db};
    Router router{appState};
    std::unique_ptr<QWidget> view{router.view()};

    // A signed-in user of a business of `type`.
    void signedIn(UserRole role, const QString &type = QStringLiteral("pharmacy"))
    {
        f.db->saveBusiness(businessOfType(type));
        f.db->saveUser(userWith(QStringLiteral("u-1"), role));
        f.db->setSession(QStringLiteral("u-1"));
        appState.init();
    }
};

// A screen that keeps what its route handed it.
QWidget *recordingScreen(const ScreenArgs &args)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("recorded"));
    w->setProperty("extra", args.extra);
    w->setProperty("path", args.path);
    return w;
}

} // namespace

class TestRouter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnTheSplashAndFollowsEveryNewState()
    {
        RouterFixture r;
        r.router.start();
        QCOMPARE(r.router.location(), QStringLiteral("/splash"));
        // An empty computer: the first load sends the window to the mode choice.
        r.appState.init();
        QCOMPARE(r.router.location(), QStringLiteral("/mode-choice"));
        r.appState.setAppModeChoice(QStringLiteral("business"));
        QCOMPARE(r.router.location(), QStringLiteral("/mode-choice"));
        r.router.go(QStringLiteral("/home?tab=1"));
        QCOMPARE(r.router.location(), QStringLiteral("/landing"));
    }

    void signInOnTheLoginScreenMovesByItself_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("owner") << int(UserRole::owner) << "/home";
        QTest::newRow("cashier") << int(UserRole::cashier) << "/counter";
    }

    void signInOnTheLoginScreenMovesByItself()
    {
        QFETCH(int, role);
        QFETCH(QString, expected);
        RouterFixture r;
        r.f.db->saveBusiness(businessOfType(QStringLiteral("pharmacy")));
        const AppUser user = userWith(r.f.ownerId, UserRole(role));
        r.f.db->saveUser(user);
        r.appState.init();
        r.router.go(QStringLiteral("/landing"));
        r.router.push(QStringLiteral("/login"));
        QCOMPARE(r.router.location(), QStringLiteral("/login"));
        QCOMPARE(r.router.depth(), 2);

        waitTask(r.appState.signIn(user, businessOfType(QStringLiteral("pharmacy"))));
        QCOMPARE(r.router.location(), expected);
        QCOMPARE(r.router.depth(), 1);
    }

    void shellBranchesKeepTheirScreensUnderPushedPages()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.router.go(QStringLiteral("/home"));
        AppShell *shell = r.router.shell();
        QVERIFY(shell);
        QWidget *home = r.router.currentScreen();
        QVERIFY(home);

        r.router.go(QStringLiteral("/sales"));
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));
        QCOMPARE(r.router.shell(), shell);
        QCOMPARE(shell->branchScreen(0), home);

        r.router.push(QStringLiteral("/credit"));
        QCOMPARE(r.router.location(), QStringLiteral("/credit"));
        QCOMPARE(r.router.depth(), 2);
        QCOMPARE(r.router.shell(), shell);
        auto *credit = qobject_cast<PlaceholderScreen *>(r.router.currentScreen());
        QVERIFY(credit);
        QCOMPARE(credit->title(), QStringLiteral("Credit"));

        r.router.pop(QStringLiteral("done"));
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));

        r.router.push(QStringLiteral("/customers"));
        r.router.go(QStringLiteral("/home"));
        QCOMPARE(r.router.depth(), 1);
        QCOMPARE(r.router.shell(), shell);
        QCOMPARE(r.router.currentScreen(), home);

        // A path outside the shell removes it.
        r.router.go(QStringLiteral("/profile"));
        QVERIFY(!r.router.shell());
        QCOMPARE(r.router.depth(), 1);
        r.router.pop();
        QCOMPARE(r.router.location(), QStringLiteral("/profile"));
    }

    void aRedirectedPushGoesInstead()
    {
        RouterFixture r;
        r.signedIn(UserRole::cashier);
        r.router.go(QStringLiteral("/sales"));
        r.router.push(QStringLiteral("/expenses"));
        QCOMPARE(r.router.location(), QStringLiteral("/counter"));
        QCOMPARE(r.router.depth(), 1);
    }

    void theExtraValueReachesOnlyItsKind_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<bool>("kept");
        Location shop;
        shop.id = QStringLiteral("loc-1");
        shop.name = QStringLiteral("Main shop");
        QTest::newRow("reports: a location id") << "/reports" << QVariant(QStringLiteral("loc-1")) << true;
        QTest::newRow("reports: a number") << "/reports" << QVariant(7) << false;
        QTest::newRow("waybills: a location id") << "/waybills" << QVariant(QStringLiteral("loc-1")) << true;
        QTest::newRow("audit log: a location") << "/audit-log" << QVariant::fromValue(shop) << true;
        QTest::newRow("audit log: a location id") << "/audit-log" << QVariant(QStringLiteral("loc-1")) << false;
        QTest::newRow("credit takes none") << "/credit" << QVariant(QStringLiteral("loc-1")) << false;
    }

    void theExtraValueReachesOnlyItsKind()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, extra);
        QFETCH(bool, kept);
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.router.setScreen(path, recordingScreen);
        r.router.go(QStringLiteral("/home"));
        r.router.push(path, extra);
        QWidget *screen = r.router.currentScreen();
        QCOMPARE(screen->objectName(), QStringLiteral("recorded"));
        QCOMPARE(screen->property("path").toString(), path);
        const QVariant got = screen->property("extra");
        QCOMPARE(got.isValid(), kept);
        if (kept && path == QLatin1String("/audit-log"))
            QCOMPARE(got.value<Location>().id, QStringLiteral("loc-1"));
        else if (kept)
            QCOMPARE(got.toString(), QStringLiteral("loc-1"));
        QCOMPARE(Router::of(screen), &r.router);
    }

    // The services the window gives the router reach every screen it
    // builds, a tab's first screen and a screen pushed over it alike, with
    // the router and the state its own and the path the route's.
    void everyScreenGetsTheWindowsServices()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        SharedData data(*r.f.db, *r.f.api);
        ScreenArgs services;
        services.data = &data;
        services.store = r.f.db.get();
        services.api = r.f.api.get();
        services.path = QStringLiteral("/elsewhere");
        r.router.setServices(services);
        QList<ScreenArgs> seen;
        const auto keep = [&seen](const ScreenArgs &args) {
            seen << args;
            return new QWidget;
        };
        r.router.setScreen(QStringLiteral("/home"), keep);
        r.router.setScreen(QStringLiteral("/credit"), keep);
        r.view->resize(1280, 800);
        r.view->show();
        r.router.go(QStringLiteral("/home"));
        r.router.push(QStringLiteral("/credit"));
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).path, QStringLiteral("/home"));
        QCOMPARE(seen.at(1).path, QStringLiteral("/credit"));
        for (const ScreenArgs &args : std::as_const(seen)) {
            QCOMPARE(args.data, &data);
            QCOMPARE(args.store, r.f.db.get());
            QCOMPARE(args.api, r.f.api.get());
            QCOMPARE(args.router, &r.router);
            QCOMPARE(args.appState, &r.appState);
        }
    }

    void anUnknownPathShowsThePageNotFound()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.router.go(QStringLiteral("/nowhere"));
        QVERIFY(r.router.showsErrorPage());
        QCOMPARE(r.router.currentScreen()->objectName(), QStringLiteral("routerErrorPage"));
        r.router.go(QStringLiteral("/home"));
        QVERIFY(!r.router.showsErrorPage());
        QCOMPARE(r.router.location(), QStringLiteral("/home"));

        // A new state still moves the window off the page.
        r.router.go(QStringLiteral("/nowhere"));
        r.appState.refreshUser();
        QVERIFY(r.router.showsErrorPage());
        r.f.db->clearSession();
        r.appState.refresh();
        QVERIFY(!r.router.showsErrorPage());
        QCOMPARE(r.router.location(), QStringLiteral("/landing"));
    }

    void thePinnedWarehouseKeepsTheUserFromSales()
    {
        RouterFixture r;
        r.signedIn(UserRole::manager);
        r.router.setPinnedWarehouseQuery([] { return true; });
        r.router.go(QStringLiteral("/sales"));
        QCOMPARE(r.router.location(), QStringLiteral("/home"));
    }

    void theStockBranchFollowsTheBusinessType()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner, QStringLiteral("restaurant"));
        r.router.go(QStringLiteral("/stock"));
        auto *gate = qobject_cast<StockOrMenuGate *>(r.router.currentScreen());
        QVERIFY(gate);
        QVERIFY(gate->showsRestaurantMenu());
        QCOMPARE(qobject_cast<PlaceholderScreen *>(gate->screen())->title(), QStringLiteral("Restaurant Menu"));

        r.f.db->saveBusiness(businessOfType(QStringLiteral("pharmacy")));
        r.appState.refresh();
        QVERIFY(!gate->showsRestaurantMenu());
        QCOMPARE(qobject_cast<PlaceholderScreen *>(gate->screen())->title(), QStringLiteral("Stock"));
    }

    void signingOutOfTheShellGoesToTheLanding()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.router.go(QStringLiteral("/menu"));
        r.f.db->clearSession();
        r.appState.refresh();
        QCOMPARE(r.router.location(), QStringLiteral("/landing"));
        QVERIFY(!r.router.shell());
    }
};

QTEST_MAIN(TestRouter)
#include "tst_router.moc"
