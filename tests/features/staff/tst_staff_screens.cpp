/*
 * Drives the staff and positions screens and the sheets they open through synthetic clicks and
 * keys, then checks the visible widgets, the toasts, the stored rows, the audit log and what the
 * fake service received. A test builds a Team, seeds rows straight into its database, calls
 * start() and only then creates a screen, or a bare host widget for a sheet opened directly.
 * Screens and sheets work asynchronously, so results are polled with the QTRY macros, and a press
 * is repeated only once the previous action has ended. Tests that open a sheet finish by waiting
 * for runningActions() to reach zero, because the tasks refer to objects on the test's stack. The
 * clock is fixed before each test and released after it.
 */
#include "core/storage/app_database.h"
#include "core/storage/pin_hash.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "features/staff/positions_screen.h"
#include "features/staff/staff_pages.h"
#include "features/staff/staff_rules.h"
#include "features/staff/staff_screen.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/business.h"
#include "shared/models/employee.h"
#include "shared/models/location.h"
#include "support/record_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/wheel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QTest>

namespace {

// The moment init() fixes the clock at. It lies after the literal stamps used for seeding: January
// 2025 for accounts, employees and locations, and 1 March for the pay date in grantAppAccess().
const char *const kStaffNow = "2025-03-05T10:00:00.000";

// The fixture of one business, with helpers that write directly to the database and so bypass the
// screens under test. Rows are seeded between construction and start(), except where a test wants
// a later change, as grantAppAccess() does.
struct Team : ScreenFixture
{
    // By default an owner is signed in and only the inventory module is on. Tests that need a
    // warehouse pass both modules, and signedIn = false leaves the session without a current user
    // while the business still exists.
    explicit Team(UserRole role = UserRole::owner, const QStringList &permissions = {},
                  const QStringList &modules = {QStringLiteral("inventory")}, bool signedIn = true)
    {
        saveBusiness(QStringLiteral("retail"), modules, f.ownerId, at("2025-01-02T09:30:00.000"));
        if (signedIn)
            signIn(role, permissions, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
    }

    // Stores a login without setting a PIN. The permissions follow from the role alone, as no list
    // of its own is passed to permissionsFor(). The returned copy is what tests hand to
    // openManageLogin().
    AppUser account(const QString &id, const QString &name, const QString &phone, UserRole role = UserRole::cashier,
                    const std::optional<QString> &locationId = std::nullopt, bool active = true)
    {
        AppUser u;
        u.id = id;
        u.bizId = f.bizId;
        u.name = name;
        u.phone = phone;
        u.role = role;
        u.isActive = active;
        u.locationId = locationId;
        u.permissions = AppUser::permissionsFor(role, std::nullopt);
        u.createdAt = at("2025-01-03T09:00:00.000");
        f.db->saveConfirmedUser(u);
        return u;
    }

    // The linked id decides how the person is listed: linked to an account, the employee and the
    // login form one entry; with nullopt the employee has no login, which is the starting point
    // for granting access.
    Employee employee(const QString &id, const QString &name, const std::optional<QString> &linked,
                      double salary = 0)
    {
        Employee e;
        e.id = id;
        e.bizId = f.bizId;
        e.name = name;
        e.linkedUserId = linked;
        e.basicSalary = salary;
        e.dateJoined = e.createdAt = e.updatedAt = at("2025-01-03T09:00:00.000");
        f.db->upsertEmployee(e);
        return e;
    }

    void location(const QString &id, const QString &name, bool warehouse)
    {
        Location l;
        l.id = id;
        l.bizId = f.bizId;
        l.name = name;
        l.type = warehouse ? Location::typeWarehouse : Location::typeBranch;
        l.createdAt = l.updatedAt = at("2025-01-03T09:00:00.000");
        f.db->upsertLocation(l);
    }

    // Prepending reverses the order in which getAuditLog() returns its entries. Tests that expect
    // two actions sort the result, so they check which actions were logged and how often, not
    // their order.
    QStringList auditActions()
    {
        QStringList actions;
        for (const AuditLogEntry &entry : f.db->getAuditLog(f.bizId))
            actions.prepend(entry.action);
        return actions;
    }
};

// A failed QVERIFY leaves only the function it stands in. The failure is recorded, but the calling
// test goes on to its next line; the same holds for click() and typeInto().
void showAt(QWidget &screen, QSize size = QSize(1280, 800))
{
    screen.resize(size);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
}

// Returns the first visible descendant with this object name, or null. Hidden matches are passed
// over, including those hidden through a parent, so the result also serves to check that something
// is not on display.
template<typename W = QWidget>
W *shown(QWidget *root, const QString &name)
{
    for (W *widget : root->findChildren<W *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Presses the middle of the widget, looked up by name among the visible ones. When none is found
// the check fails by name and returns before the null pointer is used.
void click(QWidget *root, const QString &name)
{
    auto *widget = shown(root, name);
    QVERIFY2(widget, qPrintable(name));
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Returns null until a matching sheet reports itself open, so callers put the call and its
// assignment inside QTRY_VERIFY: each poll searches again and the pointer keeps the last result.
// Without a name, the type alone selects the sheet.
template<typename Sheet>
Sheet *openSheet(QWidget *window, const QString &name = {})
{
    for (Sheet *sheet : window->findChildren<Sheet *>(name)) {
        if (sheet->isOpen())
            return sheet;
    }
    return nullptr;
}

QString toast(QWidget *window)
{
    return ToastHost::forWindow(window)->currentMessage();
}

// Clears the field before sending real key events, so a second call replaces the first text: "123"
// followed by "4821" leaves "4821", not "1234821".
void typeInto(QWidget *root, const QString &name, const QString &text)
{
    auto *edit = shown<QLineEdit>(root, name);
    QVERIFY2(edit, qPrintable(name));
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The click goes to the viewport, which is where an item view receives mouse events and whose
// coordinates visualRect() uses. Nothing scrolls here, so the row must exist and be in view
// already.
void tapRow(CardList *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
}

// Reduces entries to their keys so that content and order are compared at once. In the expected
// lists "e:" precedes an employee's id and "u:" the id of a login without an employee row.
QStringList keysOf(const QList<staff::StaffEntry> &entries)
{
    QStringList keys;
    for (const staff::StaffEntry &e : entries)
        keys << e.key();
    return keys;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. A slot ending in _data only supplies rows to the test of the same name.
class TestStaffScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }
    void init() { fixClock(at(kStaffNow)); }
    void cleanup()
    {
        setClockForTesting(nullptr);
        // A page a test left open answers from the event loop once its
        // window goes: let it, so that no task waiting on it outlives the test.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents();
    }

    // The list, its search, and a new member added with a login and payroll.
    void listAndAddStaff()
    {
        Team s;
        s.account(QStringLiteral("u-kemi"), QStringLiteral("Kemi"), QStringLiteral("08031110000"));
        s.account(QStringLiteral("u-tunde"), QStringLiteral("Tunde"), QStringLiteral("08032220000"),
                  UserRole::stockController, std::nullopt, false);
        s.employee(QStringLiteral("e-kemi"), QStringLiteral("Kemi"), QStringLiteral("u-kemi"), 85000);
        s.start();
        StaffScreen screen(s.args());
        showAt(screen);
        // Three entries come from three logins and one employee row: Kemi's login is folded into
        // her employee entry, and Tunde is listed although his account is inactive. The list fills
        // after the screen is shown, hence the polling.
        QTRY_COMPARE(keysOf(screen.shown()), (QStringList{"u:u-1", "e:e-kemi", "u:u-tunde"}));
        // A login's card names its phone and its role as people read it.
        auto *list = screen.findChild<CardList *>(QStringLiteral("staffList"));
        QCOMPARE(list->cardDelegate()->contentOf(list->model()->index(2, 0)).lines.value(1).text,
                 QStringLiteral("08032220000 · Stock Controller"));
        QVERIFY(shown(&screen, QStringLiteral("runPayrollButton")));
        // These digits begin only Tunde's number, 08032220000. Kemi's starts 0803111 and the
        // owner's 0803000, so a single entry must remain.
        typeInto(&screen, QStringLiteral("staffSearch"), QStringLiteral("0803222"));
        QCOMPARE(keysOf(screen.shown()), QStringList{"u:u-tunde"});
        typeInto(&screen, QStringLiteral("staffSearch"), QStringLiteral("nobody"));
        QCOMPARE(screen.findChild<ListStateView *>()->state(), ListStateView::State::empty);
        // The filter has to go before a member is added, since the count of four further down is
        // taken from the filtered list.
        screen.findChild<QLineEdit *>(QStringLiteral("staffSearch"))->clear();
        shots::take(screen, QStringLiteral("staff"));

        screen.findChild<QAction *>(QStringLiteral("addStaffAction"))->trigger();
        // A QPointer turns null if the sheet is deleted when it closes. Waiting for "gone or not
        // open" therefore covers both outcomes without touching a dead object.
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addStaffSheet"))));
        // Pressed with the form still blank, the button reports the name first. The later press
        // with a name, a phone and a three-digit PIN gets as far as the PIN check.
        click(sheet, QStringLiteral("addStaffButton"));
        QTRY_COMPARE(toast(&screen), QStringLiteral("Enter name"));
        typeInto(sheet, QStringLiteral("staffName"), QStringLiteral("Ngozi Eze"));
        typeInto(sheet, QStringLiteral("staffPhone"), QStringLiteral("08045556666"));
        typeInto(sheet, QStringLiteral("staffPin"), QStringLiteral("123"));
        // The toast can appear while the button's action is still finishing. Waiting here keeps
        // the next press from arriving during the previous one.
        QTRY_VERIFY(!actionRunning(sheet));
        click(sheet, QStringLiteral("addStaffButton"));
        QTRY_COMPARE(toast(&screen), QStringLiteral("Enter a 4-digit PIN"));
        typeInto(sheet, QStringLiteral("staffPin"), QStringLiteral("4821"));
        click(sheet, QStringLiteral("roleChips_manager"));
        click(sheet, QStringLiteral("trackPayrollSwitch"));
        typeInto(sheet, QStringLiteral("staffJobTitle"), QStringLiteral("Floor Lead"));
        typeInto(sheet, QStringLiteral("staffSalary"), QStringLiteral("120000"));
        QTRY_VERIFY(!actionRunning(sheet));
        shots::take(screen, QStringLiteral("add_staff_sheet"));
        click(sheet, QStringLiteral("addStaffButton"));
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        QTRY_COMPARE(toast(&screen), QStringLiteral("Ngozi Eze added!"));

        // One employee row for the new member, linked to the new account.
        QTRY_COMPARE(screen.shown().size(), 4);
        // The three earlier entries plus Ngozi make four; an account and employee left unlinked
        // would show as two entries and make five. She takes index 2, where Tunde stood before.
        const QList<staff::StaffEntry> rows = screen.shown();
        QCOMPARE(rows.at(2).name(), QStringLiteral("Ngozi Eze"));
        QVERIFY(rows.at(2).employee);
        const Employee added = *rows.at(2).employee;
        QCOMPARE(added.basicSalary, 120000.0);
        QCOMPARE(added.position, QStringLiteral("Floor Lead"));
        const auto account = s.f.db->getUserById(*added.linkedUserId);
        QVERIFY(account);
        QCOMPARE(account->role, UserRole::manager);
        QCOMPARE(account->permissions, defaultRolePermissions().value(UserRole::manager));
        // The PIN exists in two forms: the local users row holds a hash, while the account at the
        // fake service carries the digits. The service is reached in the background, so that work
        // must finish before its account is read.
        QVERIFY(isPinHash(s.f.value(QStringLiteral("users"), account->id, QStringLiteral("pin")).toString()));
        QVERIFY(s.f.waitForBackground());
        QCOMPARE(s.f.fake.account(account->id)->pin, QStringLiteral("4821"));
        // The sheet's task must have ended before the screen and the fixture are destroyed at the
        // end of this scope. The other tests that open sheets close with the same wait.
        QTRY_COMPARE(runningActions(), 0);
    }

    // The wheel turned over Add Staff's drop-downs, in a window of 1024x700
    // where the sheet scrolls, leaves the permissions and the home location
    // as they were. (That it then scrolls the sheet is seen in the running
    // app: on the offscreen platform no wheel scrolls a scroll area.)
    void theWheelOverAddStaffScrollsTheSheet()
    {
        // Each drop-down needs a second entry, or the wheel could not change it and the test would
        // prove nothing. The position fills positionBox and Main Shop fills homeLocationBox; the
        // loop below checks that both counts exceed one.
        Team s(UserRole::owner, {}, {QStringLiteral("inventory"), QStringLiteral("warehouse")});
        s.location(QStringLiteral("b-main"), QStringLiteral("Main Shop"), false);
        Position supervisor;
        supervisor.id = QStringLiteral("p-1");
        supervisor.bizId = s.f.bizId;
        supervisor.name = QStringLiteral("Shift Supervisor");
        supervisor.createdAt = supervisor.updatedAt = at("2025-01-03T09:00:00.000");
        s.f.db->upsertPosition(std::nullopt, supervisor, s.f.ownerId, QStringLiteral("Bola"));
        s.start();
        StaffScreen screen(s.args());
        showAt(screen, QSize(1024, 700));
        screen.findChild<QAction *>(QStringLiteral("addStaffAction"))->trigger();
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addStaffSheet"))));
        QTRY_VERIFY(!actionRunning(sheet));
        auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("staffSheetScroll"));
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Focus is parked in the name field, so the later check on the box shows that turning the
        // wheel over it does not draw focus to it.
        sheet->findChild<QLineEdit *>(QStringLiteral("staffName"))->setFocus();
        for (const char *name : {"positionBox", "homeLocationBox"}) {
            auto *box = shown<QComboBox>(sheet, QString::fromLatin1(name));
            QVERIFY2(box && box->count() > 1, name);
            scroll->ensureWidgetVisible(box);
            // The direction matters. At index 0 a plain combo box can step only to a later entry;
            // a turn the other way would leave the index at 0 whatever the box did with the wheel.
            turnWheel(box, -1);
            QCoreApplication::processEvents();
            QCOMPARE(box->currentIndex(), 0);
            QVERIFY(!box->hasFocus());
        }
        // The loop ended at the home location, so the view is moved back to the position box
        // before the picture is taken.
        scroll->ensureWidgetVisible(shown<QComboBox>(sheet, QStringLiteral("positionBox")));
        shots::take(screen, QStringLiteral("add_staff_drop_downs"));
        click(sheet, QStringLiteral("staffCancel"));
        QTRY_COMPARE(runningActions(), 0);
    }

    // The ⋮ menu leads to the positions and the payroll history.
    void moreMenuLeadsOn()
    {
        Team s;
        s.start();
        // Declared before the screen, the router is destroyed after it, so the pointer given to
        // the screen stays valid for the screen's whole life.
        auto router = s.makeRouter();
        StaffScreen screen(s.args(router.get()));
        QStringList names;
        for (QAction *a : screen.moreMenu()->actions())
            names << a->text();
        QCOMPARE(names, (QStringList{"Positions", "Payroll History"}));
        for (QAction *a : screen.moreMenu()->actions()) {
            if (a->objectName() == QLatin1String("positionsMenuItem"))
                a->trigger();
        }
        QTRY_COMPARE(router->location(), QStringLiteral("/positions"));
    }

    void ownerAccessOnly_data()
    {
        // The role travels as an int and is cast back to UserRole in the test. "positions" selects
        // which of the two screens is built.
        QTest::addColumn<bool>("positions");
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("allowed");

        const QStringList manager = defaultRolePermissions().value(UserRole::manager);
        QTest::newRow("staff, manager's default set") << false << int(UserRole::manager) << manager << false;
        QTest::newRow("positions, manager's default set") << true << int(UserRole::manager) << manager << false;
        // Set against the row above, this shows that for positions the manage_staff permission
        // counts and not the rank: a manager with the default set is refused, a cashier holding
        // the key gets in.
        QTest::newRow("positions, cashier with manage_staff")
            << true << int(UserRole::cashier) << QStringList{PermissionKey::manageStaff} << true;
        QTest::newRow("staff, owner") << false << int(UserRole::owner) << QStringList() << true;
    }

    void ownerAccessOnly()
    {
        QFETCH(bool, positions);
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, allowed);
        Team s(UserRole(role), permissions);
        s.start();
        // The casts give both branches one type, as the two screens have only the base class in
        // common here. Declared after the fixture, the screen is destroyed before it.
        std::unique_ptr<QWidget> screen(positions ? static_cast<QWidget *>(new PositionsScreen(s.args()))
                                                  : static_cast<QWidget *>(new StaffScreen(s.args())));
        showAt(*screen);
        // The denial label and the screen's column must be opposites: with allowed = true the
        // label is absent and the column visible, with false the reverse. Neither check polls, so
        // the verdict must be in place once the window is exposed.
        QCOMPARE(shown<QLabel>(screen.get(), QStringLiteral("staffDenied")) != nullptr, !allowed);
        QCOMPARE(shown(screen.get(), positions ? QStringLiteral("positionsColumn") : QStringLiteral("staffColumn")) != nullptr,
                 allowed);
        if (!allowed && !positions)
            shots::take(*screen, QStringLiteral("staff_denied"));
    }

    // A login-only card opens "Manage Login": a short PIN is refused; a role
    // and PIN change is written, audited and reported.
    void manageLogin()
    {
        Team s;
        s.account(QStringLiteral("u-kemi"), QStringLiteral("Kemi"), QStringLiteral("08031110000"));
        s.start();
        StaffScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(keysOf(screen.shown()), (QStringList{"u:u-1", "u:u-kemi"}));
        // Row 1 is Kemi because the wait above has settled the order with the owner at 0. She has
        // no employee row, so the tap leads to the login sheet.
        tapRow(screen.findChild<CardList *>(QStringLiteral("staffList")), 1);
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("manageLoginSheet"))));
        QVERIFY(shown(sheet, QStringLiteral("activeSwitch")));
        typeInto(sheet, QStringLiteral("newPinField"), QStringLiteral("123"));
        click(sheet, QStringLiteral("saveLoginButton"));
        QTRY_COMPARE(toast(&screen), QStringLiteral("New PIN must be 4 digits"));
        QVERIFY(sheet->isOpen());
        QTRY_VERIFY(!actionRunning(sheet));
        typeInto(sheet, QStringLiteral("newPinField"), QStringLiteral("9876"));
        // The chips read the roles' labels, not their stored names.
        QStringList chips;
        for (const QString &key : {QStringLiteral("cashier"), QStringLiteral("manager"), QStringLiteral("stockController")})
            chips << sheet->findChild<QPushButton *>(QStringLiteral("roleChips_") + key)->text();
        QCOMPARE(chips, (QStringList{"Cashier", "Manager", "Stock Controller"}));
        click(sheet, QStringLiteral("roleChips_manager"));
        shots::take(screen, QStringLiteral("manage_login_sheet"));
        click(sheet, QStringLiteral("saveLoginButton"));
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        QTRY_COMPARE(toast(&screen), QStringLiteral("Kemi updated!"));
        const auto stored = s.f.db->getUserById(QStringLiteral("u-kemi"));
        QCOMPARE(stored->role, UserRole::manager);
        QVERIFY(verifyPin(QStringLiteral("9876"),
                          s.f.value(QStringLiteral("users"), QStringLiteral("u-kemi"), QStringLiteral("pin")).toString()));
        // One save that changes both role and PIN logs two entries, one for each change. The exact
        // list also proves that the refused attempt with "123" logged nothing.
        QStringList actions = s.auditActions();
        actions.sort();
        QCOMPARE(actions, (QStringList{"staff_pin_reset", "staff_role_change"}));
        QTRY_COMPARE(runningActions(), 0);
    }

    // With nobody signed in a change is refused: nothing is written and
    // nothing is reported as updated.
    void loginChangeWithNobodySignedInIsRefused()
    {
        Team s(UserRole::owner, {}, {QStringLiteral("inventory")}, false);
        const AppUser kemi = s.account(QStringLiteral("u-kemi"), QStringLiteral("Kemi"), QStringLiteral("08031110000"));
        s.start();
        QVERIFY(!s.data->currentUserProvider());
        QWidget host;
        showAt(host);
        // The fixture and the host are captured by reference, so the test may not return while
        // this task is waiting on the sheet. The cancel and the wait at the end make sure of that.
        runAction(&host, [&s, &host, kemi](QPointer<QWidget>) -> QCoro::Task<> {
            co_await staff::openManageLogin(&host, *s.data, kemi);
        });
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&host, QStringLiteral("manageLoginSheet"))));
        click(sheet, QStringLiteral("roleChips_manager"));
        typeInto(sheet, QStringLiteral("newPinField"), QStringLiteral("9876"));
        click(sheet, QStringLiteral("saveLoginButton"));
        QTRY_COMPARE(toast(&host), QStringLiteral("Sign in again to change this login."));
        QVERIFY(sheet->isOpen());
        QCOMPARE(s.f.db->getUserById(kemi.id)->role, UserRole::cashier);
        QVERIFY(s.auditActions().isEmpty());
        // A refusal leaves the sheet open and its task waiting, so it has to be cancelled before
        // runningActions() can fall to zero.
        click(sheet, QStringLiteral("staffCancel"));
        QTRY_COMPARE(runningActions(), 0);
    }

    // A cashier whose home is an active warehouse sees it by its name.
    void warehouseHomeIsNotCalledInactive()
    {
        Team s(UserRole::owner, {}, {QStringLiteral("inventory"), QStringLiteral("warehouse")});
        s.location(QStringLiteral("b-main"), QStringLiteral("Main Shop"), false);
        s.location(QStringLiteral("w-depot"), QStringLiteral("Depot"), true);
        const AppUser kemi = s.account(QStringLiteral("u-kemi"), QStringLiteral("Kemi"), QStringLiteral("08031110000"),
                                       UserRole::cashier, QStringLiteral("w-depot"));
        s.start();
        QWidget host;
        showAt(host);
        runAction(&host, [&s, &host, kemi](QPointer<QWidget>) -> QCoro::Task<> {
            co_await staff::openManageLogin(&host, *s.data, kemi);
        });
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&host, QStringLiteral("manageLoginSheet"))));
        auto *box = shown<QComboBox>(sheet, QStringLiteral("homeLocationBox"));
        QVERIFY(box);
        QCOMPARE(box->currentText(), QStringLiteral("Depot"));
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        // Comparing the whole list rules out an additional entry standing in for the home
        // location: the warehouse appears once, after "All locations" and the branch.
        QCOMPARE(items, (QStringList{"All locations", "Main Shop", "Depot"}));
        click(sheet, QStringLiteral("staffCancel"));
        QTRY_COMPARE(runningActions(), 0);
    }

    // "Grant App Access" makes the account and links the stored employee.
    void grantAppAccess()
    {
        Team s;
        Employee kemi = s.employee(QStringLiteral("e-kemi"), QStringLiteral("Kemi"), std::nullopt, 50000);
        s.start();
        // Paid meanwhile: the link must not put back the older record.
        Employee paid = kemi;
        paid.lastPaidAt = at("2025-03-01T00:00:00.000");
        s.f.db->upsertEmployee(paid);
        QWidget host;
        showAt(host);
        // The sheet gets the older copy, which has no pay date, while the database already holds
        // the paid one under the same id. Writing this copy back whole would lose 1 March, which
        // the lastPaidAt check at the end would catch.
        runAction(&host, [&s, &host, kemi](QPointer<QWidget>) -> QCoro::Task<> {
            co_await staff::openGrantAppAccess(&host, *s.data, kemi);
        });
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&host, QStringLiteral("grantAccessSheet"))));
        // The PIN is valid and the phone has only seven digits, so the phone is the one thing left
        // to refuse.
        typeInto(sheet, QStringLiteral("staffPhone"), QStringLiteral("0803111"));
        typeInto(sheet, QStringLiteral("staffPin"), QStringLiteral("2468"));
        click(sheet, QStringLiteral("addLoginButton"));
        QTRY_COMPARE(toast(&host), QStringLiteral("Enter valid phone"));
        QTRY_VERIFY(!actionRunning(sheet));
        typeInto(sheet, QStringLiteral("staffPhone"), QStringLiteral("08031110000"));
        shots::take(host, QStringLiteral("grant_access_sheet"));
        click(sheet, QStringLiteral("addLoginButton"));
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        QTRY_COMPARE(toast(&host), QStringLiteral("Kemi added!"));
        const QList<Employee> employees = s.f.db->getEmployees(s.f.bizId);
        // Still one employee: granting access fills in the link on the stored row and does not add
        // a second row for the same person.
        QCOMPARE(employees.size(), 1);
        QVERIFY(employees.first().linkedUserId);
        QCOMPARE(employees.first().lastPaidAt, paid.lastPaidAt);
        QCOMPARE(s.f.db->getUserById(*employees.first().linkedUserId)->phone, QStringLiteral("08031110000"));
        QTRY_COMPARE(runningActions(), 0);
    }

    // Positions: refused without a name, saved with a group, counted on its
    // card, then deleted; both audited.
    void positionsSaveAndDelete()
    {
        Team s;
        s.start();
        PositionsScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.findChild<ListStateView *>()->state(), ListStateView::State::empty);
        shots::take(screen, QStringLiteral("positions_empty"));

        screen.findChild<QAction *>(QStringLiteral("addPositionAction"))->trigger();
        QPointer<PositionSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<PositionSheet>(&screen)));
        click(sheet, QStringLiteral("savePositionButton"));
        QTRY_COMPARE(toast(&screen), QStringLiteral("Enter a position name"));
        QTRY_VERIFY(!actionRunning(sheet));
        typeInto(sheet, QStringLiteral("positionName"), QStringLiteral("Floor Supervisor"));
        auto *salesToggle = sheet->findChild<QPushButton *>(QStringLiteral("groupToggle_sales"));
        QCOMPARE(salesToggle->text(), QStringLiteral("Select all"));
        QTest::mouseClick(salesToggle, Qt::LeftButton);
        QCOMPARE(salesToggle->text(), QStringLiteral("Clear"));
        sheet->findChild<QCheckBox *>(QStringLiteral("permission_view_reports"))->click();
        // The group toggle contributes the three sales permissions and the single box adds
        // viewReports, making the four that the saved position must report below.
        // QCheckBox::click() needs no mouse position, so the box may be scrolled out of sight.
        QCOMPARE(sheet->chosen(), (QStringList{PermissionKey::voidSale, PermissionKey::overrideCheckoutPrice,
                                               PermissionKey::processReturns, PermissionKey::viewReports}));
        auto *all = sheet->findChild<QPushButton *>(QStringLiteral("selectAllPermissions"));
        // With only some permissions chosen the overall button still offers to select. Its label
        // has a capital A, unlike the group toggle's "Select all", and the comparison is
        // case-sensitive.
        QCOMPARE(all->text(), QStringLiteral("Select All"));
        shots::take(screen, QStringLiteral("position_sheet"));
        click(sheet, QStringLiteral("savePositionButton"));
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        QTRY_COMPARE(toast(&screen), QStringLiteral("Position saved!"));
        QTRY_COMPARE(screen.shown().size(), 1);
        QCOMPARE(screen.shown().first().permissions.size(), 4);
        shots::take(screen, QStringLiteral("positions"));

        tapRow(screen.findChild<CardList *>(QStringLiteral("positionList")), 0);
        QTRY_VERIFY((sheet = openSheet<PositionSheet>(&screen)));
        click(sheet, QStringLiteral("deletePositionButton"));
        ConfirmDialog *dialog = nullptr;
        // Pressing delete must return while the question is still open, because the test itself
        // has to find the dialog and press its confirm button.
        QTRY_VERIFY((dialog = openSheet<ConfirmDialog>(&screen)));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("Anyone assigned \"Floor Supervisor\" falls back to their role's normal access. "
                                "This can't be undone."));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(toast(&screen), QStringLiteral("Position deleted."));
        QTRY_COMPARE(screen.shown().size(), 0);
        QStringList actions = s.auditActions();
        actions.sort();
        QCOMPARE(actions, (QStringList{"position_delete", "position_save"}));
        QTRY_COMPARE(runningActions(), 0);
    }

    // A position holding a key this version does not show (granted through
    // the service by a newer version) keeps it through ticked boxes, "Select
    // All" and "Clear All", and the save.
    void positionKeepsKeysTheScreenDoesNotShow()
    {
        Team s;
        const QString unknown = QStringLiteral("approve_credit_limits");
        Position lead;
        lead.id = QStringLiteral("pos-lead");
        lead.bizId = s.f.bizId;
        lead.name = QStringLiteral("Lead");
        lead.permissions = {PermissionKey::voidSale, unknown};
        lead.createdAt = lead.updatedAt = nowLocal();
        s.f.db->upsertPosition(std::nullopt, lead, s.f.ownerId, QStringLiteral("Ada"));
        // Reads the raw column anew on each call, so the check does not depend on what the screen
        // chooses to display.
        const auto storedKeys = [&s] {
            return decodeStoredPermissionList(
                s.f.sql().scalar(QStringLiteral("SELECT permissions FROM positions WHERE id = 'pos-lead'")).toString());
        };
        // Confirms the starting point: seeding has kept the unknown key, so a loss found later
        // must come from the sheet or its save.
        QCOMPARE(storedKeys(), (QStringList{PermissionKey::voidSale, unknown}));
        s.start();
        PositionsScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.shown().size(), 1);
        tapRow(screen.findChild<CardList *>(QStringLiteral("positionList")), 0);
        QPointer<PositionSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<PositionSheet>(&screen)));
        // The choices run from void_sale alone, to two with view_reports, to all shown, to none,
        // and back to void_sale. The sheet's chosen() never lists the hidden key, so the save has
        // to add it again: one chosen key, two stored.
        sheet->findChild<QCheckBox *>(QStringLiteral("permission_view_reports"))->click();
        auto *all = sheet->findChild<QPushButton *>(QStringLiteral("selectAllPermissions"));
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(all->text(), QStringLiteral("Clear All"));
        QTest::mouseClick(all, Qt::LeftButton);
        sheet->findChild<QCheckBox *>(QStringLiteral("permission_void_sale"))->click();
        QCOMPARE(sheet->chosen(), QStringList{PermissionKey::voidSale});
        click(sheet, QStringLiteral("savePositionButton"));
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        QTRY_COMPARE(toast(&screen), QStringLiteral("Position saved!"));
        QCOMPARE(storedKeys(), (QStringList{PermissionKey::voidSale, unknown}));
        // The service is sent the key too.
        QTRY_VERIFY(!s.f.fake.requestsTo(QStringLiteral("/api/staff/positions/pos-lead/"), "PATCH").isEmpty());
        // The last PATCH is the one compared, and a JSON array compares by order too, so the
        // service must receive void_sale first and the unknown key after it.
        QCOMPARE(s.f.fake.requestsTo(QStringLiteral("/api/staff/positions/pos-lead/"), "PATCH").last().jsonObject().value("permissions"),
                 QJsonValue(QJsonArray{PermissionKey::voidSale, unknown}));
        QTRY_COMPARE(runningActions(), 0);
    }
};

// In a widgets test this macro creates the QApplication that initTestCase() passes to the theme.
// The .moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestStaffScreens)
#include "tst_staff_screens.moc"
