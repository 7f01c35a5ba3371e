/*
 * Checks the menu from its rules up to the running shell, and the refresh gesture on seven screens
 * with lists. The rule tests fill a MenuInputs by hand and compare what menuEntries returns,
 * headings and order included. The others build a setup with its data, make a router from it,
 * register the screens, show the router's view and only then navigate, as the screens read what
 * the setup holds. Taps and keys go through real widgets, found by object name, and the outcome is
 * read from the router's location, depth and current screen.
 */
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
#include "support/focus_frame.h"
#include "support/key_ring.h"
#include "support/wheel.h"
#include "support/sale_rows.h"
#include "support/stock_rows.h"
#include "core/storage/app_database.h"
#include "core/widgets/list_state_view.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/student.h"
#include "shared/utils/helpers.h"

#include <QAbstractScrollArea>
#include <QSignalSpy>
#include <QWheelEvent>

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// Used both as the user's pin and as the warehouse's id; the two must agree for the pinned
// warehouse to be the user's own.
const QString kStore = QStringLiteral("loc-store");

// Labels as "[TEXT]", tiles by title.
QStringList describe(const QList<MenuEntry> &entries)
{
    QStringList out;
    for (const MenuEntry &e : entries)
        out << (e.kind == MenuEntry::Kind::label ? QLatin1Char('[') + e.title + QLatin1Char(']') : e.title);
    return out;
}

// What the tile tests mean by every module. The refresh test switches on "pos" as well, which is
// not in this list.
const QStringList kAllModules{QStringLiteral("inventory"), QStringLiteral("production"), QStringLiteral("warehouse"),
                              QStringLiteral("services")};

// A null widget ends this helper with a failure noted, but the test that called it carries on with
// its next line.
void tap(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// One record of what the screen at `path` lists.
void addRowFor(menutest::Setup &s, const QString &path)
{
    // A path without a branch below adds nothing and raises no failure. A screen added to
    // listsRefreshWhenPulled_data therefore needs a branch here too, or its "rows" case runs on an
    // empty list.
    AppDatabase &db = *s.f.db;
    const QString biz = s.f.bizId;
    if (path == QLatin1String("/stock")) {
        // The batch below refers to this item by its id, so the two ids have to stay the same.
        db.upsertInventoryItem(stockrows::item(biz, QStringLiteral("item-rice"), QStringLiteral("Rice"), 1000));
        db.addBatch(stockrows::batch(QStringLiteral("b-rice"), QStringLiteral("item-rice"), 4));
    } else if (path == QLatin1String("/sales")) {
        Sale sale = salerows::sale(biz, QStringLiteral("s-1"), {salerows::stockLine(QStringLiteral("item-rice"), 1, 1500, 1000)});
        // Dated now, so the sale is a current one on whatever day the test runs.
        sale.createdAt = nowLocal();
        db.addSale(sale);
    } else if (path == QLatin1String("/customers")) {
        db.upsertCustomer(salerows::customer(biz, QStringLiteral("c-1")));
    } else if (path == QLatin1String("/credit")) {
        // What sets this customer apart from the plain one for /customers is the 2500 and a debt
        // that began three days ago.
        Customer owes = salerows::customer(biz, QStringLiteral("c-1"), 2500);
        owes.debtSince = nowLocal().addDays(-3);
        db.upsertCustomer(owes);
    } else if (path == QLatin1String("/students")) {
        Student student;
        student.id = QStringLiteral("st-1");
        student.bizId = biz;
        student.name = QStringLiteral("Chioma");
        student.program = QStringLiteral("Tailoring");
        student.totalFee = 60000;
        // The start lies ten days back, and the created and updated times copy it, so the three
        // dates agree and none is left unset.
        student.startDate = nowLocal().addDays(-10);
        student.createdAt = student.startDate;
        student.updatedAt = student.startDate;
        db.upsertStudent(student);
    } else if (path == QLatin1String("/pos")) {
        POSTransaction t;
        t.id = generateId();
        t.bizId = biz;
        t.ref = QStringLiteral("QV1");
        t.type = POSTransaction::typeWithdrawal;
        t.amount = 5000;
        t.commission = 100;
        t.staffId = QStringLiteral("u-1");
        t.createdAt = nowLocal();
        db.recordPOSTransaction(t, QStringLiteral("POS Withdrawal commission"));
    } else if (path == QLatin1String("/accounts")) {
        // This sale is never saved; it only serves to build the income record, whose 1500 repeats
        // the figure in the sale's line.
        Sale sale = salerows::sale(biz, generateId(), {salerows::stockLine(QStringLiteral("item-rice"), 1, 1500, 1000)});
        sale.createdAt = nowLocal();
        db.addIncome(salerows::saleIncome(sale, 1500));
    }
}

} // namespace

// Each test builds its own setup or MenuInputs, so none relies on what another left behind.
class TestMainMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }

    // Every list that can be pulled down refreshes the same way, with rows
    // and empty alike: F5, Ctrl+R, or the wheel turned on up over the page
    // (the list at its top, or the empty view standing in its place); the
    // pull's ring shows and ends. Turned down, the wheel only scrolls.
    void listsRefreshWhenPulled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("rows");
        // Pairs of a path and the object name of the scroll area on its screen. They are plain C
        // strings because addRow formats its row name in printf style with %s. Seven screens, each
        // with rows and empty, give 14 cases.
        const QList<std::pair<const char *, const char *>> screens{
            {"/stock", "stockList"},          {"/sales", "salesList"},     {"/customers", "customerList"},
            {"/credit", "debtorList"},        {"/students", "studentList"}, {"/pos", "deskTransactions"},
            {"/accounts", "accountsScroll"}};
        for (const auto &[path, list] : screens) {
            QTest::addRow("%s, rows", path) << QString::fromLatin1(path) << QString::fromLatin1(list) << true;
            QTest::addRow("%s, empty", path) << QString::fromLatin1(path) << QString::fromLatin1(list) << false;
        }
    }

    void listsRefreshWhenPulled()
    {
        QFETCH(QString, path);
        QFETCH(QString, list);
        QFETCH(bool, rows);
        // The modules cover the screens in the table: Students, for one, is offered in the menu
        // only with "services" on.
        menutest::Setup s({QStringLiteral("inventory"), QStringLiteral("services"), QStringLiteral("pos")},
                          menutest::user(QString(), UserRole::owner));
        // Done before the router and the screen exist, so that the first load already finds the
        // row.
        if (rows)
            addRowFor(s, path);
        const std::unique_ptr<Router> routerOwner = s.makeRouter();
        Router &router = *routerOwner;
        registerScreens(router);
        const std::unique_ptr<QWidget> viewOwner(router.view());
        QWidget *view = viewOwner.get();
        view->resize(1280, 800);
        view->show();
        // Keyboard focus needs an active window; without one focusWidget() is null and the keys
        // sent below would not take the path a user's keys take.
        QApplication::setActiveWindow(view);
        QVERIFY(QTest::qWaitForWindowActive(view));
        router.go(path);
        QWidget *screen = router.currentScreen();
        QVERIFY(screen);
        // This finds the list even while it is hidden behind the empty view, so finding it says
        // nothing yet about what is on show.
        auto *scroll = screen->findChild<QAbstractScrollArea *>(list);
        QVERIFY(scroll);
        // Where the wheel is turned: the middle of what stands for the list
        // (the list, or its empty view); the accounts page is one scroll.
        QWidget *over = scroll;
        // Where a ListStateView holds the list, the wheel is turned over that parent, since in the
        // empty case the list itself is not showing. The accounts scroll area has no such parent
        // and takes the other branch.
        if (auto *state = qobject_cast<ListStateView *>(scroll->parentWidget())) {
            over = state;
            // Waits for loading to end first, because the exact state compared on the next line is
            // checked only once.
            QTRY_VERIFY(state->state() != ListStateView::State::loading);
            QCOMPARE(state->state(), rows ? ListStateView::State::list : ListStateView::State::empty);
        } else {
            QVERIFY(scroll->isVisible());
        }
        // Lets pending events, such as layout work, finish before the ring is looked up and the
        // wheel is aimed.
        QCoreApplication::processEvents();
        // A screen may hold more than one pullIndicator. The ring is hidden until a pull starts,
        // so the right one is told by its parent being visible, not by its own state.
        QWidget *ring = nullptr;
        for (QWidget *candidate : screen->findChildren<QWidget *>(QStringLiteral("pullIndicator")))
            if (candidate->parentWidget()->isVisible())
                ring = candidate;
        QVERIFY(ring);
        QVERIFY(ring->isHidden());

        // Counted around each step alone: the store's background work may
        // refresh the lists too while the pictures are taken.
        QSignalSpy refreshed(s.data.get(), &SharedData::refreshed);
        // Returns how many refreshes a step caused, whatever came before it: with 4 signals
        // recorded before and 5 after, the answer is 1. It reads the count as soon as the step
        // returns, so the signal has to be sent during the step and not later from the event loop.
        const auto refreshes = [&refreshed](const std::function<void()> &step) {
            const qsizetype before = refreshed.size();
            step();
            return refreshed.size() - before;
        };
        // Sends the key to the widget that has focus, as a real press would go, and to the window
        // when nothing has it.
        const auto key = [view](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, k, modifiers);
        };
        // Exactly one: if both the list and the page around it answered the key, the count would
        // be 2.
        QCOMPARE(refreshes([&] { key(Qt::Key_F5); }), 1);
        QVERIFY(ring->isVisible());
        // Replaces the slash so the path can be part of a picture's name: "/stock" with rows gives
        // "pull_stock_rows". It works on a copy because replace() changes the string in place.
        menutest::shoot(*view, QStringLiteral("pull%1_%2").arg(QString(path).replace(QLatin1Char('/'), QLatin1Char('_')),
                                                               rows ? QStringLiteral("rows") : QStringLiteral("empty")));
        QCOMPARE(refreshes([&] { key(Qt::Key_R, Qt::ControlModifier); }), 1);
        // A turn of 3 upwards is still one pull, so it must not refresh once for each step.
        QCOMPARE(refreshes([&] { turnWheel(over, 3); }), 1);
        // Turned down, it only scrolls.
        QCOMPARE(refreshes([&] { turnWheel(over, -3); }), 0);
        // The pull ends in its own time, hence the wait; the wheel turned down must not keep the
        // ring up either.
        QTRY_VERIFY(ring->isHidden());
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
        // Wraps an explicit permission list. only({}) is a valid QVariant holding an empty list,
        // so it means no permissions at all, while the invalid one in defaults means the role's
        // own set.
        const auto only = [](std::initializer_list<QString> keys) { return QVariant(QStringList(keys)); };
        // Ends every expected list, as the profile tile is there for each role, with or without a
        // business.
        const QStringList profile{QStringLiteral("Profile & Settings")};
        // These four come together under MONEY for owners, managers and stock controllers, and in
        // no cashier row.
        const QStringList notCashier{QStringLiteral("Credit"), QStringLiteral("Customers"),
                                     QStringLiteral("Promotions"), QStringLiteral("Digital Marketing")};

        // The whole menu in its order. Students follows the four shared tiles only when "services"
        // is on, and a heading appears only when something stands under it.
        QTest::newRow("owner, every module")
            << int(UserRole::owner) << defaults << kAllModules << true << false
            << (QStringList{"[PRODUCTION]", "Manufacturing / Production", "[LOCATIONS]", "Branches & Warehouses",
                            "[MONEY]", "Accounts", "Financial Reports"}
                << notCashier
                << QStringList{"Students", "[RECORDS]", "Stock / Inventory", "Returns & Damages", "Daily Sales Book"}
                << profile);
        // With only "inventory" on, PRODUCTION and LOCATIONS go, headings included, and Students
        // goes with "services".
        QTest::newRow("owner without the warehouse module")
            << int(UserRole::owner) << defaults << QStringList{"inventory"} << true << false
            << (QStringList{"[MONEY]", "Accounts", "Financial Reports"} << notCashier
                << QStringList{"[RECORDS]", "Stock / Inventory", "Returns & Damages", "Daily Sales Book"} << profile);
        QTest::newRow("cashier without permissions")
            << int(UserRole::cashier) << defaults << QStringList{"inventory", "services"} << true << false << profile;
        // A cashier sees no tile the router would turn to the counter.
        QTest::newRow("cashier: production needs its key")
            << int(UserRole::cashier) << defaults << kAllModules << true << false << profile;
        // It takes both the module and this key: the row above has the same modules but not the
        // key, and gets only the profile tile.
        QTest::newRow("cashier holding manage_production_batches")
            << int(UserRole::cashier) << only({"manage_production_batches"}) << kAllModules << true << false
            << (QStringList{"[PRODUCTION]", "Manufacturing / Production"} << profile);
        QTest::newRow("cashier holding void_income: Accounts is not a cashier's")
            << int(UserRole::cashier) << only({"void_income"}) << QStringList{"inventory"} << true << false
            << profile;
        QTest::newRow("cashier holding view_reports")
            << int(UserRole::cashier) << only({"view_reports"}) << QStringList{"inventory"} << true << false
            << (QStringList{"[MONEY]", "Financial Reports"} << profile);
        // The default set brings Accounts and Returns & Damages, but neither Financial Reports
        // nor, even with the warehouse module on, Branches & Warehouses.
        QTest::newRow("manager, default set")
            << int(UserRole::manager) << defaults << QStringList{"inventory", "warehouse"} << true << false
            << (QStringList{"[MONEY]", "Accounts"} << notCashier
                << QStringList{"[RECORDS]", "Stock / Inventory", "Returns & Damages", "Daily Sales Book"} << profile);
        // The given keys replace the default set instead of adding to it: Reports and Locations
        // come in, while Accounts and Returns & Damages drop out.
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
        // The production tile comes with this role's default set once the module is on, whereas a
        // cashier needs the key as well.
        QTest::newRow("stock controller with production")
            << int(UserRole::stockController) << defaults << QStringList{"inventory", "production", "services"} << true
            << false
            << (QStringList{"[PRODUCTION]", "Manufacturing / Production", "[MONEY]"} << notCashier
                << QStringList{"Students", "[RECORDS]", "Stock / Inventory", "Daily Sales Book"} << profile);
        // A pin puts a WAREHOUSE section at the very top, its tile titled with the warehouse's
        // name. The permission list is empty rather than default, so Accounts and Returns &
        // Damages are missing.
        QTest::newRow("manager pinned to a warehouse")
            << int(UserRole::manager) << only({}) << QStringList{"inventory", "warehouse"} << true << true
            << (QStringList{"[WAREHOUSE]", "Main Store", "[MONEY]"} << notCashier
                << QStringList{"[RECORDS]", "Stock / Inventory", "Daily Sales Book"} << profile);
        QTest::newRow("pinned cashier")
            << int(UserRole::cashier) << defaults << QStringList{"inventory", "warehouse"} << true << true
            << (QStringList{"[WAREHOUSE]", "Main Store"} << profile);
        // With neither a business nor modules, the tiles that depend on a module are gone: no
        // production, locations or Students.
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
        // An invalid QVariant turns into nullopt, which leaves the role its default permissions; a
        // valid one passes its list on, even an empty one.
        in.user = menutest::user(QStringLiteral("biz-1"), UserRole(role),
                                 permissions.isValid() ? std::optional<QStringList>(permissions.toStringList())
                                                       : std::nullopt,
                                 pinned ? std::optional<QString>(kStore) : std::nullopt);
        in.hasBusiness = hasBusiness;
        in.modules = modules;
        // The warehouse is filled in only for a pinned user, with the same id as the pin given
        // above.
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
        // PRODUCTION is missing because it is the first entry and has nothing above it to stand
        // apart from. The profile tile is no heading, yet it gets a gap to set it off from
        // RECORDS.
        QCOMPARE(gaps, (QStringList{"LOCATIONS", "MONEY", "RECORDS", "Profile & Settings"}));

        // Alone, the profile tile has no gap above it.
        in.user = menutest::user(QStringLiteral("biz-1"), UserRole::cashier);
        // hasBusiness is still true from above; a cashier with no modules is left with the profile
        // tile alone, which makes it the first entry.
        in.modules = {};
        const QList<MenuEntry> cashier = menuEntries(in);
        QCOMPARE(cashier.size(), 1);
        QVERIFY(!cashier.first().gapBefore);
        QCOMPARE(cashier.first().route, QStringLiteral("/profile"));
    }

    void aTilePushesItsRouteOverTheShell()
    {
        // The warehouse module is left off on purpose: the locations tile must be absent at first
        // and appear when the module is switched on at the end.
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
        // The tile's route becomes the location, with the menu still beneath it, which is why the
        // depth is 2.
        QTRY_COMPARE(router.location(), QStringLiteral("/credit"));
        QCOMPARE(router.depth(), 2);
        // Any screen registered for /credit will do, as the test needs nothing from it but its
        // back arrow.
        QWidget *placeholder = router.currentScreen();
        QVERIFY(placeholder);
        // Its back arrow returns to the menu.
        tap(placeholder->findChild<QWidget *>(QStringLiteral("titleBarBack")));
        QCOMPARE(router.location(), QStringLiteral("/menu"));

        // Back on the menu, every stop Tab reaches in the window shows the
        // keyboard's ring, and none the style's square box.
        QApplication::setActiveWindow(view);
        QVERIFY(QTest::qWaitForWindowActive(view));
        // One Tab first, so that focus has been moved by the keyboard before the round over the
        // window's stops begins.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Tab);
        const QStringList faults = keyring::faults(keyring::tabRound());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));

        // A module switched on shows its tile at once.
        s.f.db->saveBusiness(menutest::business(s.f.bizId, {QStringLiteral("inventory"), QStringLiteral("warehouse")}));
        s.state->refresh();
        // Looked up on the menu found at the start and without waiting, so the open menu has to
        // rebuild its tiles within refresh().
        QVERIFY(menu->findChild<QWidget *>(QStringLiteral("menuTile_locations")));
        menutest::shoot(*view, QStringLiteral("menu_owner"));
    }

    void thePinnedWarehouseTileOpensItsHubInsideTheTab()
    {
        // The warehouse is given to the setup as well as the user's pin, so that the id can be
        // turned into the name shown on the tile. The empty permission list shows that the pin
        // alone is enough for this tile.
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
        // Only the first two entries matter here; the tiles below them are covered by the table
        // test.
        QCOMPARE(describe(menu->entries()).mid(0, 2), (QStringList{"[WAREHOUSE]", "Main Store"}));
        tap(menu->findChild<QWidget *>(QStringLiteral("menuTileWarehouse")));
        auto *hub = qobject_cast<WarehouseHubScreen *>(router.currentScreen());
        QVERIFY(hub);
        QCOMPARE(hub->objectName(), QStringLiteral("warehouseHub"));
        QCOMPARE(hub->findChild<ScreenPage *>()->title(), QStringLiteral("Main Store"));
        QVERIFY(hub->isVisible());
        // On the Menu tab's own stack, under the shell's tabs.
        QVERIFY(router.shell());
        // Branch 3 is the Menu tab, and its depth of 2 is the menu with the hub on top. The
        // location stays at /menu because the hub opens without a route of its own, unlike the
        // credit tile, which changes it.
        QCOMPARE(router.shell()->branchDepth(3), 2);
        QCOMPARE(router.location(), QStringLiteral("/menu"));
        menutest::shoot(*view, QStringLiteral("menu_pinned_hub"));
        tap(hub->findChild<QWidget *>(QStringLiteral("titleBarBack")));
        // Compares pointers: going back must uncover the same menu object, not build a new one,
        // and the lookup below still relies on that pointer.
        QCOMPARE(router.currentScreen(), menu);
        QCOMPARE(router.depth(), 1);
        QVERIFY(menu->findChild<QWidget *>(QStringLiteral("menuTileWarehouse"))->isVisible());
        menutest::shoot(*view, QStringLiteral("menu_pinned"));
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_main_menu.moc"
