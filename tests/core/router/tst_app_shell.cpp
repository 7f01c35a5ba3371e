/*
 * Runs the application shell against a real local store and a fake service, and checks its tabs,
 * its branches and their screens, and what it does by itself on opening. ShellFixture brings up
 * the signed-in state; makeShell then builds the shell, gives it its services and chooses branch
 * 0, and showShell shows it. Rows, settings and the fixed clock have to be in place before that,
 * because opening the shell sets off the expiry check, the restored location and the sync. Results
 * that come through the event loop are waited for, while those due at once are compared directly.
 */
#include "core/router/app_shell.h"
#include "core/router/shell_tabs.h"
#include "core/theme/theme.h"
#include "shared/models/app_notification.h"
#include "shared/utils/helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/expiry_alert_dialog.h"
#include "core/widgets/reconnect_dialog.h"
#include "core/widgets/tovra_toast.h"
#include "support/account_rows.h"
#include "support/picture_compare.h"
#include "support/record_rows.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"
#include "support/store_fixture.h"
#include "support/synced_app.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDriver>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <utility>

namespace {

// Every SQL text the store's own connection runs while this lives.
struct StoreStatements
{
    explicit StoreStatements(StoreFixture &f)
        : m_handle(*static_cast<sqlite3 *const *>(f.sql().db().driver()->handle().constData()))
    {
        // SQLite keeps the address of this object and calls back with it at each statement, so the
        // object must stay where it is while the trace is on.
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StoreStatements::traced, this);
    }
    // An empty mask and no callback switch the trace off, so the connection cannot call into a
    // dead object. The connection must still be open at this point, so declare this after the
    // fixture.
    ~StoreStatements() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    // A copy would not be the object SQLite calls, and its destructor would end the trace of the
    // first.
    StoreStatements(const StoreStatements &) = delete;
    StoreStatements &operator=(const StoreStatements &) = delete;

    // Static because SQLite takes a plain C function; the object comes back as the second
    // argument. sqlite3_sql returns the text as prepared, with its placeholders not filled in.
    static int traced(unsigned, void *self, void *statement, void *)
    {
        static_cast<StoreStatements *>(self)->texts.append(
            QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))));
        return 0;
    }
    // The reads run of whole rows of `table` ("SELECT b.* FROM table b").
    QStringList rowsRead(const QString &table) const
    {
        QStringList found;
        for (const QString &text : texts) {
            // The blank after the name keeps a table whose name merely starts the same from
            // matching. "SELECT b.* FROM inventory_batches b" is found, while "SELECT COUNT(*)
            // FROM inventory_batches b" is not, as a bracket follows its star.
            if (text.startsWith(QLatin1String("SELECT")) && text.contains(QStringLiteral("* FROM ") + table + u' '))
                found.append(text);
        }
        return found;
    }

    // Borrowed from the Qt driver, which opens and closes it.
    sqlite3 *m_handle;
    QStringList texts;
};

// A signed-in owner of the fake service's business, with the state, the
// shared lists and the engine wired as the window wires them, and a shell
// whose branches are plain named widgets.
struct ShellFixture : SyncedApp
{
    std::unique_ptr<AppShell> shell;
    // The shell asks for this through a lambda instead of getting a copy, so a test may set it
    // after the fixture is made.
    bool pinned = false;

    explicit ShellFixture(const QStringList &modules = {QStringLiteral("inventory")}) : SyncedApp(true, modules) {}
    // The shell has to go first: its pin lambda reads a member declared after it, which would
    // otherwise be gone before the shell is. It also holds plain pointers to the data and the
    // engine that the base class owns.
    ~ShellFixture() { shell.reset(); }

    AppShell &makeShell()
    {
        // Each branch's screen gets a name made from its number, such as "branch2", by which tests
        // tell which screen is on top.
        shell = std::make_unique<AppShell>(
            [](int branch) {
                auto *screen = new QWidget;
                screen->setObjectName(QStringLiteral("branch%1").arg(branch));
                return screen;
            },
            *state, [this] { return pinned; });
        shell->setServices(data.get(), engine.get());
        shell->setBranch(0);
        return *shell;
    }

    // Uses the shell already made, if there is one, so a test can call makeShell, connect to its
    // signals and show it afterwards.
    AppShell &showShell(int width = 1280, int height = 800)
    {
        AppShell &s = shell ? *shell : makeShell();
        s.resize(width, height);
        s.show();
        // Waiting for the window lets events run, so work queued by the opening may already have
        // happened when this returns. A window that is not exposed gives just a warning, and the
        // test's own checks decide.
        if (!QTest::qWaitForWindowExposed(&s))
            qWarning("the shell was not exposed");
        return s;
    }

    // A closed dialog can remain a child of the shell for a while, so the open one is chosen by
    // its state and not by being found. Null means that none is open; the shell must exist.
    ReconnectDialog *openReconnect() const
    {
        for (auto *dialog : shell->findChildren<ReconnectDialog *>()) {
            if (dialog->isOpen())
                return dialog;
        }
        return nullptr;
    }
    int openReconnects() const
    {
        int open = 0;
        for (auto *dialog : shell->findChildren<ReconnectDialog *>())
            open += dialog->isOpen() ? 1 : 0;
        return open;
    }

    // The labels come in the order of the bar's child buttons, so comparing the list checks the
    // order of the tabs too. A bar that has not been filled yet gives an empty list, which the
    // first-frame test relies on. Buttons nested deeper are left out.
    QStringList labelsIn(const char *bar) const
    {
        QStringList labels;
        auto *frame = shell->findChild<QWidget *>(QLatin1String(bar));
        for (auto *button : frame->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
            labels << button->accessibleName();
        return labels;
    }
};

// A branch's first screen that runs `atFirstPaint` when it is first drawn.
class FirstPaintProbe : public QWidget
{
public:
    std::function<void()> atFirstPaint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The function is taken out of the member before it runs, so a later paint, or one caused
        // by the function itself, finds nothing to run.
        if (auto run = std::exchange(atFirstPaint, nullptr))
            run();
    }
};

// Icon and label are joined without a blank and the tabs with one, as in "💰Sales ☰Menu". A single
// comparison then covers icons, labels and order.
QString labelsOf(const QList<ShellTab> &tabs)
{
    QStringList parts;
    for (const ShellTab &tab : tabs)
        parts << tab.icon + tab.label;
    return parts.join(u' ');
}

} // namespace

class TestAppShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabsByRolePermissionsPinAndModules_data()
    {
        QTest::addColumn<int>("role"); // -1: nobody signed in
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QString>("expected");

        const QStringList inventory{QStringLiteral("inventory")};
        const int cashier = int(UserRole::cashier), manager = int(UserRole::manager), owner = int(UserRole::owner),
                  stock = int(UserRole::stockController);
        QTest::newRow("owner") << owner << QStringList() << false << inventory << "🏠Home 📦Stock 💰Sales ☰Menu";
        // With nobody signed in and an empty module list all four tabs are there, with the 📦 icon.
        // The 📋 icon of the last row appears for a signed-in owner whose list has neither services
        // nor inventory.
        QTest::newRow("nobody") << -1 << QStringList() << false << QStringList() << "🏠Home 📦Stock 💰Sales ☰Menu";
        // A cashier gets Stock through any one of the rights to edit, delete or adjust, as the
        // next three rows show. The right to void a sale does not bring it.
        QTest::newRow("cashier without stock rights") << cashier << QStringList{QStringLiteral("void_sale")} << false
                                                      << inventory << "💰Sales ☰Menu";
        QTest::newRow("cashier who edits items") << cashier << QStringList{QStringLiteral("edit_inventory_item")}
                                                 << false << inventory << "📦Stock 💰Sales ☰Menu";
        QTest::newRow("cashier who deletes items") << cashier << QStringList{QStringLiteral("delete_inventory_item")}
                                                   << false << inventory << "📦Stock 💰Sales ☰Menu";
        // The pin leaves a cashier's Sales tab alone, while the manager in the next row loses it.
        QTest::newRow("cashier who adjusts, pinned") << cashier << QStringList{QStringLiteral("adjust_stock")} << true
                                                     << inventory << "📦Stock 💰Sales ☰Menu";
        QTest::newRow("manager pinned to a warehouse") << manager << QStringList() << true << inventory
                                                       << "🏠Home 📦Stock ☰Menu";
        QTest::newRow("stock controller") << stock << QStringList() << false << inventory
                                          << "🏠Home 📦Stock 💰Sales ☰Menu";
        QTest::newRow("services only") << owner << QStringList() << false << QStringList{QStringLiteral("services")}
                                       << "🏠Home 🍽️Services 💰Sales ☰Menu";
        // When both modules are on, inventory decides the second tab: it reads Stock, not
        // Services.
        QTest::newRow("services and inventory") << owner << QStringList() << false
                                                << QStringList{QStringLiteral("services"), QStringLiteral("inventory")}
                                                << "🏠Home 📦Stock 💰Sales ☰Menu";
        QTest::newRow("neither") << owner << QStringList() << false << QStringList{QStringLiteral("pos")}
                                 << "🏠Home 📋Stock 💰Sales ☰Menu";
    }

    void tabsByRolePermissionsPinAndModules()
    {
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, pinned);
        QFETCH(QStringList, modules);
        QFETCH(QString, expected);

        std::optional<AppUser> user;
        // For -1 the optional stays empty, which is how a missing user reaches shellTabs. No shell
        // or store is needed, as the tabs follow from the three arguments.
        if (role >= 0) {
            user = accounts::user(QStringLiteral("u-1"), UserRole(role));
            user->permissions = permissions;
        }
        QCOMPARE(labelsOf(shellTabs(user, modules, pinned)), expected);
    }

    // The shell shows the tabs of its state, in the rail and (a turn after
    // the first frame) in the bar not shown.
    void shellShowsTheTabsOfItsState()
    {
        ShellFixture s({QStringLiteral("services")});
        s.pinned = true;
        AppShell &shell = s.showShell();
        // Sales is missing because of the pin, and the second tab reads Services because inventory
        // is off.
        const QStringList expected{QStringLiteral("Home"), QStringLiteral("Services"), QStringLiteral("Menu")};
        QCOMPARE(s.labelsIn("tabRail"), expected);
        // The rail is compared at once and this bar with retries, because at this width the bar is
        // the hidden one and gets its buttons later.
        QTRY_COMPARE(s.labelsIn("tabBar"), expected);
        QCOMPARE(shell.highlightedPosition(), 0);
    }

    // The first frame holds the first branch's screen and the bar shown;
    // the other bar gets its buttons after it, and the other branches'
    // screens are built when chosen, by the keyboard or the mouse, in
    // either bar, also before the other bar had its buttons.
    void theFirstFrameComesBeforeWhatIsNotShown_data()
    {
        QTest::addColumn<bool>("narrowAtOnce");
        QTest::newRow("the bar shown after the first frame") << false;
        QTest::newRow("the bar shown before it had its buttons") << true;
    }

    void theFirstFrameComesBeforeWhatIsNotShown()
    {
        QFETCH(bool, narrowAtOnce);
        ShellFixture s;
        QStringList railAtFirstPaint, barAtFirstPaint;
        QList<int> branchesBuiltAtFirstPaint;
        bool painted = false;
        // Built here and not by makeShell, because the first branch needs a screen that reports
        // its first paint.
        s.shell = std::make_unique<AppShell>(
            [&](int branch) -> QWidget * {
                auto *screen = new FirstPaintProbe;
                screen->setObjectName(QStringLiteral("branch%1").arg(branch));
                // The labels and the built branches are read inside the paint event, so they show
                // what existed at the first frame and not what was added after it. branchScreen
                // gives null for a branch not built yet.
                if (branch == 0)
                    screen->atFirstPaint = [&] {
                        painted = true;
                        railAtFirstPaint = s.labelsIn("tabRail");
                        barAtFirstPaint = s.labelsIn("tabBar");
                        for (int other = 0; other < AppShell::branchCount; ++other) {
                            if (s.shell->branchScreen(other))
                                branchesBuiltAtFirstPaint << other;
                        }
                    };
                return screen;
            },
            *s.state, [] { return false; });
        AppShell &shell = *s.shell;
        shell.setServices(s.data.get(), s.engine.get());
        shell.setBranch(0);
        shell.resize(1280, 800);
        shell.show();
        const QStringList all{QStringLiteral("Home"), QStringLiteral("Stock"), QStringLiteral("Sales"),
                              QStringLiteral("Menu")};
        QCOMPARE(s.labelsIn("tabRail"), all);
        // Checked before any event has run, so the hidden bar cannot have had its later turn.
        QVERIFY(!shell.hiddenBarFilled());
        if (narrowAtOnce) {
            // Narrowed before any frame: the bar has the tabs as it shows.
            shell.resize(700, 800);
            QVERIFY(!shell.usesRail());
            // No event runs between the resize and this line: a bar that becomes visible must fill
            // itself straight away and not wait for its later turn.
            QCOMPARE(s.labelsIn("tabBar"), all);
            QVERIFY(QTest::qWaitForWindowExposed(&shell));
            QTRY_VERIFY(painted);
            QCOMPARE(barAtFirstPaint, all);
        } else {
            QVERIFY(QTest::qWaitForWindowExposed(&shell));
            QTRY_VERIFY(painted);
            QCOMPARE(railAtFirstPaint, all);
            // At the first frame the hidden bar is still empty, and of the branches just the first
            // is built.
            QCOMPARE(barAtFirstPaint, QStringList());
            QCOMPARE(branchesBuiltAtFirstPaint, QList<int>{0});
            QTRY_VERIFY(shell.hiddenBarFilled());
            QCOMPARE(s.labelsIn("tabBar"), all);
            shell.resize(700, 800);
            QVERIFY(!shell.usesRail());
        }
        // Both cases arrive here 700 wide with the bottom bar showing, so the rest is the same for
        // them.
        auto *bar = shell.findChild<QWidget *>(QStringLiteral("tabBar"));
        QVERIFY(bar->isVisible());
        auto *home = bar->findChild<QPushButton *>(QStringLiteral("tabHome"));
        QTRY_VERIFY(home && home->isVisible());
        QVERIFY(home->property("selected").toBool());

        // Stock by the keyboard, then Sales by the mouse: each built then.
        QVERIFY(!shell.branchScreen(1));
        auto *stock = bar->findChild<QPushButton *>(QStringLiteral("tabStock"));
        stock->setFocus(Qt::TabFocusReason);
        // A push button is triggered by releasing Space, and keyClick sends the press and the
        // release.
        QTest::keyClick(stock, Qt::Key_Space);
        QCOMPARE(shell.currentBranch(), 1);
        QCOMPARE(shell.currentScreen()->objectName(), QStringLiteral("branch1"));
        QVERIFY(shell.currentScreen()->isVisible());
        QVERIFY(stock->property("selected").toBool());
        QVERIFY(!home->property("selected").toBool());
        // Choosing Stock must not build the next branch in advance.
        QVERIFY(!shell.branchScreen(2));
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("tabSales")), Qt::LeftButton);
        QCOMPARE(shell.currentScreen()->objectName(), QStringLiteral("branch2"));
        QVERIFY(shell.currentScreen()->isVisible());

        // Back to the rail: it shows the branch chosen in the bar.
        shell.resize(1280, 800);
        // The rail was hidden while Sales was clicked in the other bar, so this shows that the
        // choice is kept by the shell and not by the bar clicked.
        auto *rail = shell.findChild<QWidget *>(QStringLiteral("tabRail"));
        QVERIFY(rail->findChild<QPushButton *>(QStringLiteral("tabSales"))->property("selected").toBool());
        QVERIFY(!rail->findChild<QPushButton *>(QStringLiteral("tabHome"))->property("selected").toBool());
    }

    // A module switched on another computer reaches this one at its next
    // pull, and the tabs follow.
    void aModuleSwitchedElsewhereReachesTheTabs()
    {
        ShellFixture s({QStringLiteral("services")});
        s.pinned = true;
        s.showShell(640, 700);
        QCOMPARE(s.labelsIn("tabBar"),
                 (QStringList{QStringLiteral("Home"), QStringLiteral("Services"), QStringLiteral("Menu")}));
        // The service's own record is taken, changed in one field and put back, so that the pull
        // brings a change of modules and nothing else.
        QJsonObject business = s.f.fake.business();
        business.insert(QStringLiteral("modules"), QJsonArray{QStringLiteral("services"), QStringLiteral("inventory")});
        s.f.fake.setBusiness(business);
        s.engine->runNow();
        // Inventory now decides the second tab, so Services turns into Stock. Sales stays away
        // because the shell is still pinned.
        QTRY_COMPARE(s.labelsIn("tabBar"),
                     (QStringList{QStringLiteral("Home"), QStringLiteral("Stock"), QStringLiteral("Menu")}));
        QVERIFY(s.data->businessProvider()->modules.contains(QStringLiteral("inventory")));
    }

    // A cashier's shell on the home branch highlights the first tab shown,
    // and the home screen stays.
    void branchNotShownHighlightsTheFirstTab()
    {
        ShellFixture s;
        // The copy needs a signed-in user, which the fixture provides.
        AppUser cashier = *s.state->state().user;
        cashier.role = UserRole::cashier;
        s.f.db->saveUser(cashier);
        // The role was changed in the store alone. The state has to be read again before the shell
        // is made from it.
        s.state->init();
        AppShell &shell = s.showShell();
        QCOMPARE(shell.tabs().size(), 2);
        QCOMPARE(shell.currentBranch(), 0);
        // A cashier's two tabs are Sales and Menu, and the current branch, Home, has no tab among
        // them. The highlight falls back to position 0, which is Sales, so a position counts the
        // tabs shown and is not a branch number.
        QCOMPARE(shell.highlightedPosition(), 0);
        QCOMPARE(shell.currentScreen()->objectName(), QStringLiteral("branch0"));
        auto *sales = shell.findChild<QWidget *>(QStringLiteral("tabRail"))->findChild<QPushButton *>(QStringLiteral("tabSales"));
        QVERIFY(sales->property("selected").toBool());
    }

    void railAndBottomBarSwitchAcross800()
    {
        ShellFixture s;
        AppShell &shell = s.showShell(1024, 700);
        auto *rail = shell.findChild<QWidget *>(QStringLiteral("tabRail"));
        auto *bar = shell.findChild<QWidget *>(QStringLiteral("tabBar"));
        QVERIFY(shell.usesRail());
        QVERIFY(rail->isVisible());
        QVERIFY(!bar->isVisible());
        // 799 gives the bottom bar and 800 the rail, so the limit belongs to the rail. The switch
        // happens within the resize, with no waiting before the checks.
        shell.resize(799, 700);
        QVERIFY(!shell.usesRail());
        QVERIFY(!rail->isVisible());
        QVERIFY(bar->isVisible());
        shell.resize(800, 700);
        QVERIFY(shell.usesRail());
        QVERIFY(rail->isVisible());
        QVERIFY(!bar->isVisible());
    }

    // Choosing the current tab again returns its branch to the first
    // screen; choosing another keeps each branch's screens.
    void reselectingTheCurrentTabPopsToTheFirstScreen()
    {
        ShellFixture s;
        AppShell &shell = s.showShell();
        auto *rail = shell.findChild<QWidget *>(QStringLiteral("tabRail"));
        QTest::mouseClick(rail->findChild<QPushButton *>(QStringLiteral("tabSales")), Qt::LeftButton);
        QCOMPARE(shell.currentBranch(), 2);
        // The screen goes onto the current branch, Sales, whose depth grows from 1 to 2. The shell
        // has it from here on.
        shell.pushScreen(new QWidget);
        QCOMPARE(shell.branchDepth(2), 2);

        QTest::mouseClick(rail->findChild<QPushButton *>(QStringLiteral("tabHome")), Qt::LeftButton);
        QCOMPARE(shell.currentBranch(), 0);
        QCOMPARE(shell.branchDepth(2), 2);
        // Coming from Home, this click just returns to Sales and its pushed screen stays. The next
        // click finds Sales already current and takes the branch back to its first screen.
        QTest::mouseClick(rail->findChild<QPushButton *>(QStringLiteral("tabSales")), Qt::LeftButton);
        QCOMPARE(shell.branchDepth(2), 2);
        QTest::mouseClick(rail->findChild<QPushButton *>(QStringLiteral("tabSales")), Qt::LeftButton);
        QCOMPARE(shell.branchDepth(2), 1);
        QCOMPARE(shell.currentScreen()->objectName(), QStringLiteral("branch2"));
        QCOMPARE(shell.highlightedPosition(), 2);
    }

    // One check per shell: it writes the notifications, refreshes their
    // list and shows the alert; showing the shell again checks nothing. The
    // batches are read by a reader on a worker, never on the store's own
    // connection (the interface thread's).
    void expiryCheckRunsOncePerShell()
    {
        ShellFixture s;
        // Now is 10 June, 10:00. The first batch expired 2 days and 10 hours ago, and the second
        // expires in 2 days and 14 hours. Both texts say 2 days, so whole spans of 24 hours are
        // counted and not calendar dates, which would make the second 3.
        fixClock(at("2025-06-10T10:00:00.000"));
        s.f.db->upsertInventoryItem(stockrows::item(s.f.bizId, QStringLiteral("it-1"), QStringLiteral("Paracetamol")));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-old"), QStringLiteral("it-1"), 5, std::nullopt,
                                          "2025-06-08T00:00:00.000"));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-soon"), QStringLiteral("it-1"), 3, std::nullopt,
                                          "2025-06-13T00:00:00.000"));
        // The rows must be settled before the trace starts, so that what it records comes from the
        // opening shell and not from this setup.
        QVERIFY(s.f.waitForBackground());

        StoreStatements run(s.f);
        AppShell &shell = s.showShell();
        QTRY_VERIFY(shell.expiryChecked());
        // Taken before the test reads anything itself.
        const QStringList batchReads = run.rowsRead(QStringLiteral("inventory_batches"));
        QVERIFY2(batchReads.isEmpty(), qPrintable(batchReads.join(u'\n')));
        const QList<AppNotification> notes = s.f.db->getNotifications(s.f.bizId);
        QCOMPARE(notes.size(), 2);
        QStringList bodies;
        for (const AppNotification &n : notes)
            bodies << n.id + QLatin1Char('|') + n.body;
        bodies.sort();
        QCOMPARE(bodies, (QStringList{QStringLiteral("batch_b-old_expired|Paracetamol — 5 unit(s) expired 2 day(s) ago."),
                                      QStringLiteral("batch_b-soon_expiring|Paracetamol — 3 unit(s) expires in 2 day(s).")}));
        ExpiryAlertDialog *alert = nullptr;
        // The assignment is repeated at each try, so the pointer is set as soon as the dialog
        // exists and the wait goes on until it is open.
        QTRY_VERIFY((alert = shell.findChild<ExpiryAlertDialog *>()) && alert->isOpen());
        QCOMPARE(alert->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("⏰ Expiry Alert"));
        QCOMPARE(alert->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("1 item batch expired and 1 item batch expiring soon. Check your stock to avoid losses."));
        QTest::mouseClick(alert->dismissButton(), Qt::LeftButton);
        // Waits until the dialog is gone as a child, so that any alert found later must be a new
        // one.
        QTRY_VERIFY(!shell.findChild<ExpiryAlertDialog *>());

        // With the table emptied, a second check would write its notifications again, and the
        // count of 0 below would fail.
        s.f.sql().exec(QStringLiteral("DELETE FROM notifications WHERE 1"));
        shell.hide();
        shell.show();
        // Gives a wrongly repeated check time to show itself.
        QTest::qWait(50);
        QCOMPARE(s.f.db->getNotifications(s.f.bizId).size(), 0);
        QVERIFY(!shell.findChild<ExpiryAlertDialog *>());
    }

    // A move of stock asked of the service as the program ended, before
    // the service got it: when the shell opens, its sync asks it again with
    // its key, the service takes it, it is recorded here, and the shell
    // says so in a toast that stays until read (and only once).
    void anActCompletedWhenTheShellOpensIsTold()
    {
        ShellFixture s;
        stockrows::addLocation(s.f, QStringLiteral("loc-main"), true);
        stockrows::addLocation(s.f, QStringLiteral("loc-lekki"));
        s.f.db->upsertInventoryItem(stockrows::item(s.f.bizId, QStringLiteral("it-soap"), QStringLiteral("Dettol Soap 110g")));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-soap"), QStringLiteral("it-soap"), 44, QStringLiteral("loc-main")));
        QVERIFY(s.f.waitForBackground());
        // Sends the rows set up above first, so that the sync at the shell's opening finds the
        // leftover request as its remaining work.
        waitTask(s.data->store().retryPendingSync(s.f.bizId));
        QVERIFY(s.f.waitForBackground());
        // What was asked, together with its key. Sending the same key again lets the service
        // recognise the request as the one it may already know.
        const QJsonObject record{{QStringLiteral("to_location_id"), QStringLiteral("loc-lekki")},
                                 {QStringLiteral("qty"), 4},
                                 {QStringLiteral("note"), QString()},
                                 {QStringLiteral("key"), generateId()}};
        // Written straight into the table to look like a request stored just before the program
        // ended. The row's id is generated separately from the key in the record.
        s.f.sql().exec(QStringLiteral("INSERT INTO service_intents (id, biz_id, kind, target_id, record, created_at) "
                                      "VALUES (?, ?, 'transfer', 'b-soap', ?, ?)"),
                       {generateId(), s.f.bizId, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)),
                        nowLocal().toIso()});

        AppShell &shell = s.makeShell();
        QStringList told;
        // Connected before the shell is shown, because the toast may come while showShell is still
        // waiting for the window.
        QObject::connect(ToastHost::forWindow(&shell), &ToastHost::shown, &shell,
                         [&told](const QString &message) { told << message; });
        s.showShell();
        const QString line = QStringLiteral("Transfer of 4 Dettol Soap 110g from loc-main to loc-lekki, asked as "
                                            "Tovra closed, was completed when it opened again.");
        QTRY_COMPARE(told, QStringList{line});
        // The request must have gone out exactly once.
        QCOMPARE(s.f.fake.requestsTo(QStringLiteral("/api/inventory/batches/b-soap/transfer/"), "POST").size(), 1);
        // The stored request is removed once it has been carried out; a row left here would be
        // asked again.
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM service_intents")).toInt(), 0);
        // The line is still listed after it was told, so showing the toast does not empty this
        // list. The direct call at the end must nevertheless add no second toast.
        QCOMPARE(s.data->store().actsCompletedAtStart(s.f.bizId), QStringList{line});
        QTRY_COMPARE(s.data->unreadNotifCountProvider().value(), 1);
        shots::take(shell, QStringLiteral("shell_act_completed_at_start"));

        // Told once: the next runs say nothing more.
        s.engine->runNow();
        QTRY_VERIFY(s.settled());
        shell.announceCompletedActs();
        QCOMPARE(told, QStringList{line});
    }

    // A check that fails (the batches cannot be read) ends quietly: the
    // shell stays, no alert, and it is not tried again.
    void failedExpiryCheckShowsNothing()
    {
        ShellFixture s;
        // Dropped before the shell exists, so the check's first read of the batches fails.
        s.f.sql().exec(QStringLiteral("DROP TABLE inventory_batches"));
        AppShell &shell = s.showShell();
        // The flag means that the check has ended, not that it succeeded. It is set after a
        // failure too, which is what keeps the check from being tried again.
        QTRY_VERIFY(shell.expiryChecked());
        QTest::qWait(50);
        QVERIFY(!shell.findChild<ExpiryAlertDialog *>());
        QVERIFY(shell.isVisible());
        QCOMPARE(s.f.db->getNotifications(s.f.bizId).size(), 0);
    }

    void expiryAlertTexts()
    {
        // The argument is the number of expired batches. With none the icon is ⏳, while the alert
        // above with one expired batch has ⏰.
        QCOMPARE(ExpiryAlertDialog::titleFor(0), QStringLiteral("⏳ Expiry Alert"));
        // Each count chooses its own singular or plural. In the next case the count of 0 drops the
        // expired part together with its "and".
        QCOMPARE(ExpiryAlertDialog::textFor(2, 1),
                 QStringLiteral("2 item batches expired and 1 item batch expiring soon. Check your stock to avoid losses."));
        QCOMPARE(ExpiryAlertDialog::textFor(0, 3),
                 QStringLiteral("3 item batches expiring soon. Check your stock to avoid losses."));
    }

    void activeLocationRestore_data()
    {
        // "-" cannot be mistaken for the empty string, which is a stored value of its own here.
        QTest::addColumn<QString>("stored"); // "-": no setting
        QTest::addColumn<QString>("expected"); // "-": stays none
        QTest::newRow("a location") << QStringLiteral("loc-2") << QStringLiteral("loc-2");
        QTest::newRow("empty keeps all locations") << QString() << QStringLiteral("-");
        QTest::newRow("no setting") << QStringLiteral("-") << QStringLiteral("-");
    }

    void activeLocationRestore()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        ShellFixture s;
        if (stored != QLatin1String("-"))
            s.f.db->setMeta(QStringLiteral("active_location_id"), stored);
        s.showShell();
        // Read without retries, so the setting must have been restored by the time showShell
        // returns.
        const std::optional<QString> active = s.data->activeLocationProvider().value();
        // An active location that held an empty string would come out as "" and not "-", so the
        // second row fails if the stored empty text is taken for a location id.
        QCOMPARE(active.value_or(QStringLiteral("-")), expected);
    }

    // The shell starts the engine while it lives; a push run that finds the
    // session expired asks for the PIN, at most once every 10 minutes,
    // "Later" included.
    void expiredSessionAsksAtMostOncePerTenMinutes()
    {
        ShellFixture s;
        const DateTime t0 = at("2025-06-10T10:00:00.000");
        fixClock(t0);
        AppShell &shell = s.showShell();
        QVERIFY(s.engine->isStarted());
        // The runs started by the opening must be over, so that the next run is the one that meets
        // the expired session.
        QTRY_VERIFY(!s.engine->pushRunning() && !s.engine->pullRunning());

        // Gives the push something to send; the run has to talk to the service to learn that the
        // session has ended.
        s.addPendingExpense(QStringLiteral("exp-1"));
        s.f.fake.expireAccessTokens();
        // Both kinds of token have to fail. With a working refresh token the session could be
        // renewed and nobody would be asked.
        s.f.fake.revokeRefreshTokens();
        s.engine->runNow();
        QTRY_VERIFY(s.openReconnect());
        QVERIFY(shell.reconnectDialogOpen());

        // While it is open, another expiry opens nothing more.
        emit s.engine->sessionExpired();
        // The signal is sent by hand here and below, which tests the shell's limit without another
        // failing sync.
        QCOMPARE(s.openReconnects(), 1);
        QTest::mouseClick(s.openReconnect()->laterButton(), Qt::LeftButton);
        QTRY_VERIFY(!shell.reconnectDialogOpen());
        QCOMPARE(s.openReconnects(), 0);

        // The clock stood at t0 when the question was asked and when "Later" was clicked, so this
        // is one second short of ten minutes.
        fixClock(t0.addSecs(9 * 60 + 59));
        emit s.engine->sessionExpired();
        QTest::qWait(20);
        QCOMPARE(s.openReconnects(), 0);

        // Exactly ten minutes is enough. The refused signal a second earlier did not start the
        // wait again, or this one would be refused as well.
        fixClock(t0.addSecs(10 * 60));
        emit s.engine->sessionExpired();
        QTRY_VERIFY(s.openReconnect());
        QTest::mouseClick(s.openReconnect()->laterButton(), Qt::LeftButton);
        QTRY_VERIFY(!shell.reconnectDialogOpen());
    }

    // "Reconnect" signs in with the typed PIN: a wrong or empty one gives
    // the error toast, the right one the success toast.
    void reconnectSignsInWithTheTypedPin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reconnected");
        QTest::newRow("right PIN") << StoreFixture::ownerPin << true;
        QTest::newRow("wrong PIN") << QStringLiteral("9999") << false;
        // An empty PIN may be submitted and ends like a wrong one, with an answer of false and the
        // error toast.
        QTest::newRow("empty PIN") << QString() << false;
    }

    void reconnectSignsInWithTheTypedPin()
    {
        QFETCH(QString, typed);
        QFETCH(bool, reconnected);
        ShellFixture s;
        AppShell &shell = s.makeShell();
        shell.resize(1024, 700);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // Empty until the question is answered, so an answer of false can be told from none.
        std::optional<bool> answer;
        QCoro::connect(askToReconnect(&shell, *s.data), &shell, [&answer](bool ok) { answer = ok; });
        QTRY_VERIFY(s.openReconnect());
        ReconnectDialog *dialog = s.openReconnect();
        QCOMPARE(dialog->pinField()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->pinField()->maxLength(), 4);
        // The field has the focus as the dialog opens, so the PIN can be typed without a click.
        QVERIFY(dialog->pinField()->hasFocus());
        QTest::keyClicks(dialog->pinField(), typed);
        QTest::mouseClick(dialog->reconnectButton(), Qt::LeftButton);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, reconnected);
        ToastHost *host = ToastHost::forWindow(&shell);
        // The toast must already be up when the answer arrives, as this is compared without
        // waiting.
        QCOMPARE(host->currentMessage(), reconnected ? reconnect::successText() : reconnect::failureText());
    }

    // The bottom bar's shadow is made once for the bar's size and place,
    // and looks as Qt's own effect draws it, again after a resize.
    void theBarsKeptShadowLooksAsQtsEffect()
    {
        // The sheet makes the bar opaque white, as in the application.
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        theme::apply(*app);
        // The sheet applies to the whole application. The guard takes it off on every way out,
        // failed checks included, so that later tests run without it.
        const auto plainSheet = qScopeGuard([app] { app->setStyleSheet(QString()); });
        ShellFixture s;
        AppShell &shell = s.showShell(480, 800);
        auto *bar = shell.findChild<QWidget *>(QStringLiteral("tabBar"));
        QVERIFY(bar && bar->isVisible());
        auto *kept = qobject_cast<QGraphicsDropShadowEffect *>(bar->graphicsEffect());
        QVERIFY(kept);
        // Both sides are brought to one pixel format, so that a difference found lies in the
        // drawing.
        const auto picture = [&shell] { return shell.grab().toImage().convertToFormat(QImage::Format_ARGB32); };
        const QImage keptTall = picture();
        // Grabbing again at the same size must give the identical picture, now that the shadow has
        // been made.
        QCOMPARE(picture(), keptTall);
        // A new size calls for a new shadow; one kept from the old size would differ from Qt's in
        // the comparison below.
        shell.resize(640, 700);
        const QImage keptWide = picture();

        auto *plain = new QGraphicsDropShadowEffect;
        plain->setBlurRadius(kept->blurRadius());
        plain->setOffset(kept->offset());
        plain->setColor(kept->color());
        // The bar takes the new effect and deletes the one it had, so `kept` must not be used from
        // here on. Its blur, offset and colour are read above for that reason.
        bar->setGraphicsEffect(plain);
        // A difference of 1 is allowed for rounding. The shell is still at the second size, so
        // that picture is compared first, and one resize back is then enough for the other.
        QVERIFY(pictures::largestDifference(picture(), keptWide) <= 1);
        shell.resize(480, 800);
        QVERIFY(pictures::largestDifference(picture(), keptTall) <= 1);
    }

    // Offscreen pictures of the shell at the window's sizes and below 800.
    void looks()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        theme::apply(*app);
        ShellFixture s;
        AppShell &shell = s.showShell();
        shots::take(shell, QStringLiteral("app_shell"), {QSize(1280, 800), QSize(1024, 700), QSize(640, 700)}, 30);
        shell.setBranch(2);
        // Sent by hand, so the dialog opens for its picture without a session that has really
        // expired.
        emit s.engine->sessionExpired();
        QTRY_VERIFY(s.openReconnect());
        shell.resize(1024, 700);
        QTest::qWait(30);
        QVERIFY(shots::save(shell, QStringLiteral("reconnect_dialog_1024x700")));
        // The callback has nothing to do, as the picture is all that is wanted. The reconnect
        // dialog was not closed, so the alert opens while that one is still up.
        QCoro::connect(showExpiryAlertDialog(&shell, 2, 1), &shell, [] {});
        QTest::qWait(30);
        QVERIFY(shots::save(shell, QStringLiteral("expiry_alert_1024x700")));
        // The theme was set on the application and not on this shell, so it would otherwise remain
        // after the shell is gone.
        app->setStyleSheet(QString());
    }
};

QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
