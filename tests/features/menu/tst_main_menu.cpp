#include "core/router/app_shell.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "features/menu/menu_rules.h"
#include "features/menu/menu_screen.h"
#include "features/home/warehouse_hub.h"
#include "core/widgets/screen_page.h"
#include "features/screens.h"
#include "menu_setup.h"
#include "core/widgets/placeholder_screen.h"
#include "core/providers/shared_data.h"
#include "support/wheel.h"

#include <QAbstractScrollArea>
#include <QSignalSpy>
#include <QWheelEvent>

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

const QString kStore = QStringLiteral("loc-store");

// Labels as "[TEXT]", tiles by title.
QStringList describe(const QList<MenuEntry> &entries)
{
    QStringList out;
    for (const MenuEntry &e : entries)
        out << (e.kind == MenuEntry::Kind::label ? QLatin1Char('[') + e.title + QLatin1Char(']') : e.title);
    return out;
}

const QStringList kAllModules{QStringLiteral("inventory"), QStringLiteral("production"), QStringLiteral("warehouse"),
                              QStringLiteral("services")};

void tap(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

class TestMainMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }

    // Every list that can be pulled down refreshes the same way: F5,
    // Ctrl+R, or the wheel turned on up while the list is at its top.
    void listsRefreshWhenPulled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("list");
        // The wheel goes to the list's own viewport rather than to the
        // widget under its middle.
        QTest::addColumn<bool>("direct");
        QTest::newRow("stock") << "/stock" << "stockList" << false;
        QTest::newRow("sales") << "/sales" << "salesList" << false;
        QTest::newRow("customers") << "/customers" << "customerList" << false;
        QTest::newRow("students") << "/students" << "studentList" << false;
        QTest::newRow("agent desk") << "/pos" << "deskTransactions" << false;
        // The page's middle is its ledger search, and here a wheel sent to a
        // control inside the page is not passed on to the page (in the
        // running application it is).
        QTest::newRow("accounts") << "/accounts" << "accountsScroll" << true;
    }

    void listsRefreshWhenPulled()
    {
        QFETCH(QString, path);
        QFETCH(QString, list);
        QFETCH(bool, direct);
        menutest::Setup s({QStringLiteral("inventory"), QStringLiteral("services"), QStringLiteral("pos")},
                          menutest::user(QString(), UserRole::owner));
        const std::unique_ptr<Router> routerOwner = s.makeRouter();
        Router &router = *routerOwner;
        registerScreens(router);
        const std::unique_ptr<QWidget> viewOwner(router.view());
        QWidget *view = viewOwner.get();
        view->resize(1280, 800);
        view->show();
        QApplication::setActiveWindow(view);
        QVERIFY(QTest::qWaitForWindowActive(view));
        router.go(path);
        QWidget *screen = router.currentScreen();
        QVERIFY(screen);
        // The list itself; while it is empty its empty view stands in its place.
        QAbstractScrollArea *scroll = nullptr;
        for (auto *area : screen->findChildren<QAbstractScrollArea *>(list)) {
            if (!scroll || area->isVisible())
                scroll = area;
        }
        QVERIFY(scroll);
        QCoreApplication::processEvents();
        QSignalSpy refreshed(s.data.get(), &SharedData::refreshed);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_F5);
        QCOMPARE(refreshed.size(), 1);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_R,
                        Qt::ControlModifier);
        QCOMPARE(refreshed.size(), 2);
        if (!scroll->isVisible())
            return;
        QWidget *viewport = scroll->viewport();
        const auto turn = [viewport, direct](int notches) {
            if (!direct)
                return turnWheel(viewport, notches);
            const QPointF middle = viewport->rect().center();
            QWheelEvent event(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
        };
        turn(3);
        QCOMPARE(refreshed.size(), 3);
        // Turned down, it only scrolls.
        turn(-3);
        QCOMPARE(refreshed.size(), 3);
    }

    void tilesFollowRolePermissionsModulesAndPin_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("permissions"); // invalid: the role's default set
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<bool>("hasBusiness");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QStringList>("expected");

        const QVariant defaults;
        const auto only = [](std::initializer_list<QString> keys) { return QVariant(QStringList(keys)); };
        const QStringList profile{QStringLiteral("Profile & Settings")};
        const QStringList notCashier{QStringLiteral("Credit"), QStringLiteral("Customers"),
                                     QStringLiteral("Promotions"), QStringLiteral("Digital Marketing")};

        QTest::newRow("owner, every module")
            << int(UserRole::owner) << defaults << kAllModules << true << false
            << (QStringList{"[PRODUCTION]", "Manufacturing / Production", "[LOCATIONS]", "Branches & Warehouses",
                            "[MONEY]", "Accounts", "Financial Reports"}
                << notCashier
                << QStringList{"Students", "[RECORDS]", "Stock / Inventory", "Returns & Damages", "Daily Sales Book"}
                << profile);
        QTest::newRow("owner without the warehouse module")
            << int(UserRole::owner) << defaults << QStringList{"inventory"} << true << false
            << (QStringList{"[MONEY]", "Accounts", "Financial Reports"} << notCashier
                << QStringList{"[RECORDS]", "Stock / Inventory", "Returns & Damages", "Daily Sales Book"} << profile);
        QTest::newRow("cashier without permissions")
            << int(UserRole::cashier) << defaults << QStringList{"inventory", "services"} << true << false << profile;
        QTest::newRow("cashier sees production by module alone")
            << int(UserRole::cashier) << defaults << kAllModules << true << false
            << (QStringList{"[PRODUCTION]", "Manufacturing / Production"} << profile);
        QTest::newRow("cashier holding void_income")
            << int(UserRole::cashier) << only({"void_income"}) << QStringList{"inventory"} << true << false
            << (QStringList{"[MONEY]", "Accounts"} << profile);
        QTest::newRow("cashier holding view_reports")
            << int(UserRole::cashier) << only({"view_reports"}) << QStringList{"inventory"} << true << false
            << (QStringList{"[MONEY]", "Financial Reports"} << profile);
        QTest::newRow("manager, default set")
            << int(UserRole::manager) << defaults << QStringList{"inventory", "warehouse"} << true << false
            << (QStringList{"[MONEY]", "Accounts"} << notCashier
                << QStringList{"[RECORDS]", "Stock / Inventory", "Returns & Damages", "Daily Sales Book"} << profile);
        QTest::newRow("manager holding only view_reports and manage_locations")
            << int(UserRole::manager) << only({"view_reports", "manage_locations"})
            << QStringList{"inventory", "warehouse"} << true << false
            << (QStringList{"[LOCATIONS]", "Branches & Warehouses", "[MONEY]", "Financial Reports"} << notCashier
                << QStringList{"[RECORDS]", "Stock / Inventory", "Daily Sales Book"} << profile);
        // Without Accounts or Reports, Credit and the customer pages keep
        // their MONEY heading and never fall under the section before.
        QTest::newRow("stock controller without permissions: no accounts, no returns")
            << int(UserRole::stockController) << defaults << QStringList{"inventory", "services"} << true << false
            << (QStringList{"[MONEY]"} << notCashier
                << QStringList{"Students", "[RECORDS]", "Stock / Inventory", "Daily Sales Book"} << profile);
        QTest::newRow("stock controller with production")
            << int(UserRole::stockController) << defaults << QStringList{"inventory", "production", "services"} << true
            << false
            << (QStringList{"[PRODUCTION]", "Manufacturing / Production", "[MONEY]"} << notCashier
                << QStringList{"Students", "[RECORDS]", "Stock / Inventory", "Daily Sales Book"} << profile);
        QTest::newRow("manager pinned to a warehouse")
            << int(UserRole::manager) << only({}) << QStringList{"inventory", "warehouse"} << true << true
            << (QStringList{"[WAREHOUSE]", "Main Store", "[MONEY]"} << notCashier
                << QStringList{"[RECORDS]", "Stock / Inventory", "Daily Sales Book"} << profile);
        QTest::newRow("pinned cashier")
            << int(UserRole::cashier) << defaults << QStringList{"inventory", "warehouse"} << true << true
            << (QStringList{"[WAREHOUSE]", "Main Store"} << profile);
        QTest::newRow("no business: role tiles only")
            << int(UserRole::owner) << defaults << QStringList{} << false << false
            << (QStringList{"[MONEY]", "Accounts", "Financial Reports"} << notCashier
                << QStringList{"[RECORDS]", "Stock / Inventory", "Returns & Damages", "Daily Sales Book"} << profile);
    }

    void tilesFollowRolePermissionsModulesAndPin()
    {
        QFETCH(int, role);
        QFETCH(QVariant, permissions);
        QFETCH(QStringList, modules);
        QFETCH(bool, hasBusiness);
        QFETCH(bool, pinned);
        QFETCH(QStringList, expected);

        MenuInputs in;
        in.user = menutest::user(QStringLiteral("biz-1"), UserRole(role),
                                 permissions.isValid() ? std::optional<QStringList>(permissions.toStringList())
                                                       : std::nullopt,
                                 pinned ? std::optional<QString>(kStore) : std::nullopt);
        in.hasBusiness = hasBusiness;
        in.modules = modules;
        if (pinned)
            in.pinnedWarehouse = menutest::warehouse(kStore, QStringLiteral("Main Store"));
        QCOMPARE(describe(menuEntries(in)), expected);
    }

    void sectionsOpenWithAGapAndTilesSixToTenHaveNone()
    {
        MenuInputs in;
        in.user = menutest::user(QStringLiteral("biz-1"), UserRole::owner);
        in.hasBusiness = true;
        in.modules = kAllModules;
        QStringList gaps;
        for (const MenuEntry &e : menuEntries(in)) {
            if (e.gapBefore)
                gaps << e.title;
        }
        QCOMPARE(gaps, (QStringList{"LOCATIONS", "MONEY", "RECORDS", "Profile & Settings"}));

        // Alone, the profile tile has no gap above it.
        in.user = menutest::user(QStringLiteral("biz-1"), UserRole::cashier);
        in.modules = {};
        const QList<MenuEntry> cashier = menuEntries(in);
        QCOMPARE(cashier.size(), 1);
        QVERIFY(!cashier.first().gapBefore);
        QCOMPARE(cashier.first().route, QStringLiteral("/profile"));
    }

    void aTilePushesItsRouteOverTheShell()
    {
        menutest::Setup s({QStringLiteral("inventory")}, menutest::user(QString(), UserRole::owner));
        const std::unique_ptr<Router> routerOwner = s.makeRouter();
        Router &router = *routerOwner;
        registerScreens(router);
        // The window's view: owned here, gone before the router.
        const std::unique_ptr<QWidget> viewOwner(router.view());
        QWidget *view = viewOwner.get();
        view->resize(1280, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        router.go(QStringLiteral("/menu"));
        auto *menu = qobject_cast<MenuScreen *>(router.currentScreen());
        QVERIFY(menu);
        QCOMPARE(menu->findChild<QLabel *>(QStringLiteral("titleBarText"))->text(), QStringLiteral("Menu"));
        QVERIFY(!menu->findChild<QWidget *>(QStringLiteral("menuTile_locations")));

        tap(menu->findChild<QWidget *>(QStringLiteral("menuTile_credit")));
        QTRY_COMPARE(router.location(), QStringLiteral("/credit"));
        QCOMPARE(router.depth(), 2);
        QWidget *placeholder = router.currentScreen();
        QVERIFY(placeholder);
        // Its back arrow returns to the menu.
        tap(placeholder->findChild<QWidget *>(QStringLiteral("titleBarBack")));
        QCOMPARE(router.location(), QStringLiteral("/menu"));

        // A module switched on shows its tile at once.
        s.f.db->saveBusiness(menutest::business(s.f.bizId, {QStringLiteral("inventory"), QStringLiteral("warehouse")}));
        s.state->refresh();
        QVERIFY(menu->findChild<QWidget *>(QStringLiteral("menuTile_locations")));
        menutest::shoot(*view, QStringLiteral("menu_owner"));
    }

    void thePinnedWarehouseTileOpensItsHubInsideTheTab()
    {
        menutest::Setup s({QStringLiteral("inventory"), QStringLiteral("warehouse")},
                          menutest::user(QString(), UserRole::manager, QStringList{}, kStore),
                          {menutest::warehouse(kStore, QStringLiteral("Main Store"))});
        const std::unique_ptr<Router> routerOwner = s.makeRouter();
        Router &router = *routerOwner;
        registerScreens(router);
        const std::unique_ptr<QWidget> viewOwner(router.view());
        QWidget *view = viewOwner.get();
        view->resize(1024, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        router.go(QStringLiteral("/menu"));
        auto *menu = qobject_cast<MenuScreen *>(router.currentScreen());
        QVERIFY(menu);
        QCOMPARE(describe(menu->entries()).mid(0, 2), (QStringList{"[WAREHOUSE]", "Main Store"}));
        tap(menu->findChild<QWidget *>(QStringLiteral("menuTileWarehouse")));
        auto *hub = qobject_cast<WarehouseHubScreen *>(router.currentScreen());
        QVERIFY(hub);
        QCOMPARE(hub->objectName(), QStringLiteral("warehouseHub"));
        QCOMPARE(hub->findChild<ScreenPage *>()->title(), QStringLiteral("Main Store"));
        QVERIFY(hub->isVisible());
        // On the Menu tab's own stack, under the shell's tabs.
        QVERIFY(router.shell());
        QCOMPARE(router.shell()->branchDepth(3), 2);
        QCOMPARE(router.location(), QStringLiteral("/menu"));
        menutest::shoot(*view, QStringLiteral("menu_pinned_hub"));
        tap(hub->findChild<QWidget *>(QStringLiteral("titleBarBack")));
        QCOMPARE(router.currentScreen(), menu);
        QCOMPARE(router.depth(), 1);
        QVERIFY(menu->findChild<QWidget *>(QStringLiteral("menuTileWarehouse"))->isVisible());
        menutest::shoot(*view, QStringLiteral("menu_pinned"));
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_main_menu.moc"
