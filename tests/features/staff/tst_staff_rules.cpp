/*
 * Checks the rules behind staff management: who may open it, how employees and login accounts
 * merge into one list, which records a new hire produces, and which edits to a login or position
 * count as changes. Small builders make employees, accounts and locations with just the fields a
 * test needs, and one constant list of positions is shared by the permission, hiring and login
 * tests. Ids and the current time are passed into the build functions as arguments, so expected
 * records can be compared exactly. Refused input surfaces as an AppError, which tests catch to
 * compare its message or simply require to be thrown.
 */
#include "features/staff/staff_rules.h"

#include "shared/utils/app_error.h"

#include <QTest>

namespace {

// Defaults give an active employee with no title and no linked account. In calls that pass {}
// twice, the first is an empty title and the second an empty optional, meaning no login.
Employee staffEmployee(const QString &id, const QString &name, const QString &title = {},
                       const std::optional<QString> &linked = std::nullopt, bool active = true)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.position = title;
    e.linkedUserId = linked;
    e.isActive = active;
    return e;
}

// Permissions, position, home location and the active flag stay at AppUser's own defaults; tests
// that depend on other values set them afterwards. The login-change rows rely on the default being
// active, since a form with active set to true must report no change.
AppUser staffAccount(const QString &id, const QString &name, const QString &phone,
                     UserRole role = UserRole::cashier)
{
    AppUser u;
    u.id = id;
    u.name = name;
    u.phone = phone;
    u.role = role;
    return u;
}

// The flag picks between the two location types, which is what decides whether a cashier may have
// the place as a home location.
Location place(const QString &id, const QString &name, bool warehouse, bool active = true)
{
    Location l;
    l.id = id;
    l.name = name;
    l.type = warehouse ? Location::typeWarehouse : Location::typeBranch;
    l.isActive = active;
    return l;
}

// One position grants two keys and the other grants none, so tests can tell a position with an
// empty set from having no position at all. An id outside this list, such as pos-gone, plays a
// deleted position. Designated initializers must follow the field order of Position, and fields
// left out keep their defaults.
const QList<Position> kPositions{
    Position{.id = QStringLiteral("pos-till"), .name = QStringLiteral("Till Lead"),
             .permissions = {PermissionKey::voidSale, PermissionKey::processReturns}},
    Position{.id = QStringLiteral("pos-none"), .name = QStringLiteral("Trainee"), .permissions = {}},
};

// Reduces entries to their keys in list order, so a single comparison covers membership, sort
// order and duplicates. Keys start with e: for an employee and u: for an account, as the expected
// rows show.
QStringList keysOf(const QList<staff::StaffEntry> &entries)
{
    QStringList keys;
    for (const staff::StaffEntry &e : entries)
        keys << e.key();
    return keys;
}

} // namespace

// Qt Test runs the private slots as tests in declaration order. A slot ending in _data is not a
// test itself: it fills a table first, and the slot of the same name then runs once per row. The
// class has no member state, so a test can be run alone. A failed QCOMPARE or QVERIFY returns from
// its slot, which lets later lines rely on earlier checks.
class TestStaffRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- who may open the staff screens ---

    void mayManageStaff_data()
    {
        // Roles travel through the table as int and are cast back in the test. The type given to
        // addColumn must match the one in QFETCH, or Qt Test aborts the run.
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("allowed");

        // An owner needs no key: the permission list is empty and access is still granted.
        QTest::newRow("owner") << int(UserRole::owner) << QStringList() << true << true;
        QTest::newRow("manager with the key") << int(UserRole::manager) << QStringList{PermissionKey::manageStaff}
                                              << true << true;
        // The manager's default set does not include manageStaff, so a manager gets in only when
        // that key has been granted.
        QTest::newRow("manager's default set") << int(UserRole::manager)
                                               << defaultRolePermissions().value(UserRole::manager) << true << false;
        // The key counts whatever the role, so a cashier who holds it is let in.
        QTest::newRow("cashier by position") << int(UserRole::cashier) << QStringList{PermissionKey::manageStaff}
                                             << true << true;
        // Uses the owner role, which would pass if signed in, so the refusal can come only from
        // the missing user.
        QTest::newRow("nobody signed in") << int(UserRole::owner) << QStringList() << false << false;
    }

    void mayManageStaff()
    {
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, signedIn);
        QFETCH(bool, allowed);
        AppUser u = staffAccount(QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("08000000000"), UserRole(role));
        u.permissions = permissions;
        QCOMPARE(staff::mayManageStaff(signedIn ? std::optional<AppUser>(u) : std::nullopt), allowed);
    }

    // --- the list ---

    void staffEntries_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("keys");

        // Upper-case names before lower-case ones; a linked account (even of
        // an inactive employee) is not listed again; an employee linked to
        // a missing account is listed once.
        QTest::newRow("all") << QString()
                             << QStringList{"u:u-owner", "e:e-bola", "u:u-chidi", "e:e-ghost", "e:e-ade"};
        QTest::newRow("name, any case") << QStringLiteral("BOLA") << QStringList{"e:e-bola"};
        // The numbers of u-ade, u-bola and u-chidi all contain 0803, but the first two belong to
        // linked employees and have no entry of their own. A linked account's phone does not bring
        // up its employee either, so one key remains.
        QTest::newRow("phone finds accounts only") << QStringLiteral("0803") << QStringList{"u:u-chidi"};
        // Matches inside the title Senior Stylist, so the search is a case-insensitive substring
        // test on job titles too.
        QTest::newRow("job title") << QStringLiteral("stylist") << QStringList{"e:e-bola"};
        // The leading space is part of the search text, and no name, title or phone here contains
        // a space followed by bola.
        QTest::newRow("not trimmed") << QStringLiteral(" bola") << QStringList();
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList();
    }

    void staffEntries()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, keys);
        const QList<Employee> employees{
            staffEmployee(QStringLiteral("e-ade"), QStringLiteral("ade"), {}, QStringLiteral("u-ade"), false),
            staffEmployee(QStringLiteral("e-bola"), QStringLiteral("Bola"), QStringLiteral("Senior Stylist"),
                          QStringLiteral("u-bola")),
            staffEmployee(QStringLiteral("e-ghost"), QStringLiteral("Dayo"), {}, QStringLiteral("u-missing")),
        };
        // Three employees and four accounts make seven records. Two accounts, u-ade and u-bola,
        // are absorbed by the employees linked to them, which leaves the five entries of the
        // unfiltered row.
        const QList<AppUser> users{
            staffAccount(QStringLiteral("u-owner"), QStringLiteral("Ada Owner"), QStringLiteral("08012345678"),
                         UserRole::owner),
            staffAccount(QStringLiteral("u-ade"), QStringLiteral("ade"), QStringLiteral("08030000001")),
            staffAccount(QStringLiteral("u-bola"), QStringLiteral("Bola"), QStringLiteral("08030000002")),
            staffAccount(QStringLiteral("u-chidi"), QStringLiteral("Chidi"), QStringLiteral("08039999999")),
        };
        QCOMPARE(keysOf(staff::staffEntries(employees, users, search)), keys);
    }

    void runPayrollNeedsAnActiveEmployee()
    {
        // An empty staff list offers no payroll run, nor does a list holding just an inactive
        // employee; one active employee among inactive ones is enough.
        QVERIFY(!staff::offersRunPayroll({}));
        QVERIFY(!staff::offersRunPayroll({staffEmployee(QStringLiteral("e"), QStringLiteral("E"), {}, {}, false)}));
        QVERIFY(staff::offersRunPayroll({staffEmployee(QStringLiteral("e"), QStringLiteral("E"), {}, {}, false),
                                         staffEmployee(QStringLiteral("f"), QStringLiteral("F"))}));
    }

    void cardTexts_data()
    {
        QTest::addColumn<double>("salary");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<double>("commission");
        QTest::addColumn<QString>("line");

        QTest::newRow("monthly") << 85000.0 << Employee::frequencyMonthly << 0.0 << QStringLiteral("₦85,000/mo");
        // The commission is rounded to a whole percent for display, so 9.6 shows as 10. The
        // separator appears because both the salary and the commission part are present.
        QTest::newRow("weekly with commission") << 20000.0 << Employee::frequencyWeekly << 9.6
                                                << QStringLiteral("₦20,000/wk · +10% comm");
        QTest::newRow("biweekly") << 40000.0 << Employee::frequencyBiweekly << 0.0 << QStringLiteral("₦40,000/2wk");
        // A zero salary drops its part together with the separator, leaving the commission alone.
        // With both at zero the line is empty rather than a zero amount.
        QTest::newRow("commission only") << 0.0 << Employee::frequencyMonthly << 5.0 << QStringLiteral("+5% comm");
        QTest::newRow("nothing") << 0.0 << Employee::frequencyMonthly << 0.0 << QString();
    }

    void cardTexts()
    {
        QFETCH(double, salary);
        QFETCH(QString, frequency);
        QFETCH(double, commission);
        QFETCH(QString, line);
        Employee e = staffEmployee(QStringLiteral("e"), QStringLiteral("E"));
        e.basicSalary = salary;
        e.payFrequency = frequency;
        e.commissionPercent = commission;
        QCOMPARE(staff::employeePayLine(e), line);
        // The remaining checks do not depend on the row's values. This employee was built without
        // a title, so the placeholder text is expected.
        QCOMPARE(staff::employeeTitleLine(e), QStringLiteral("No position set"));
        QCOMPARE(staff::cardName(QStringLiteral("Bola"), false), QStringLiteral("Bola (inactive)"));
        QCOMPARE(staff::loginLine(staffAccount(QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("0801"),
                                               UserRole::stockController)),
                 QStringLiteral("0801 · Stock Controller"));
        // Without a phone number the line is just the role name, with no leading separator.
        QCOMPARE(staff::loginLine(staffAccount(QStringLiteral("u"), QStringLiteral("U"), QString(), UserRole::owner)),
                 QStringLiteral("Owner"));
    }

    // --- permission sets and home locations ---

    void permissionsByRoleAndPosition_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("positionId");
        QTest::addColumn<QStringList>("expected");

        const QStringList manager = defaultRolePermissions().value(UserRole::manager);
        const QStringList till{PermissionKey::voidSale, PermissionKey::processReturns};
        // An empty position id in the table stands for no position; the role's default set then
        // applies, which is empty for cashiers and stock controllers.
        QTest::newRow("manager, no position") << int(UserRole::manager) << QString() << manager;
        QTest::newRow("cashier, no position") << int(UserRole::cashier) << QString() << QStringList();
        QTest::newRow("stock controller, no position") << int(UserRole::stockController) << QString() << QStringList();
        QTest::newRow("cashier with a position") << int(UserRole::cashier) << QStringLiteral("pos-till") << till;
        // A position replaces the role's defaults instead of adding to them: the manager ends up
        // with exactly the two till keys.
        QTest::newRow("manager with a position") << int(UserRole::manager) << QStringLiteral("pos-till") << till;
        // An existing position with no permissions still replaces the defaults, so this manager
        // gets nothing. Falling back whenever the set is empty would break this case.
        QTest::newRow("manager with an empty position") << int(UserRole::manager) << QStringLiteral("pos-none")
                                                        << QStringList();
        // The id matches nothing in kPositions, so the lookup falls back to the role's defaults as
        // if no position were set.
        QTest::newRow("deleted position") << int(UserRole::manager) << QStringLiteral("pos-gone") << manager;
    }

    void permissionsByRoleAndPosition()
    {
        QFETCH(int, role);
        QFETCH(QString, positionId);
        QFETCH(QStringList, expected);
        // The table column is a plain QString, so the empty string is turned into an empty
        // optional here, the form permissionsFor takes for no position.
        const auto id = positionId.isEmpty() ? std::nullopt : std::optional<QString>(positionId);
        QCOMPARE(staff::permissionsFor(UserRole(role), id, kPositions), expected);
    }

    void homeLocations()
    {
        const QList<Location> active{place(QStringLiteral("b1"), QStringLiteral("Main"), false),
                                     place(QStringLiteral("w1"), QStringLiteral("Depot"), true)};
        // Of one branch and one warehouse, a cashier is offered one place and a manager both.
        QCOMPARE(staff::homeLocationChoices(active, UserRole::cashier).size(), 1);
        QCOMPARE(staff::homeLocationChoices(active, UserRole::manager).size(), 2);
        // A cashier is never left on a warehouse; a branch stays.
        QCOMPARE(staff::homeLocationAfterRole(UserRole::cashier, QStringLiteral("w1"), active), std::nullopt);
        QCOMPARE(staff::homeLocationAfterRole(UserRole::cashier, QStringLiteral("b1"), active),
                 std::optional<QString>(QStringLiteral("b1")));
        // The same warehouse that is cleared for a cashier is kept for a manager, so the outcome
        // depends on the new role and not on the location alone.
        QCOMPARE(staff::homeLocationAfterRole(UserRole::manager, QStringLiteral("w1"), active),
                 std::optional<QString>(QStringLiteral("w1")));
    }

    void unlistedLocationLabel_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");

        // A cashier's warehouse is left out of the list, yet it is active.
        QTest::newRow("active warehouse") << QStringLiteral("w1") << QStringLiteral("Depot");
        QTest::newRow("switched off") << QStringLiteral("b2") << QStringLiteral("Old Shop (inactive)");
        QTest::newRow("not here") << QStringLiteral("x") << QStringLiteral("(unavailable location)");
    }

    void unlistedLocationLabel()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        // Holds an active warehouse and an inactive branch. The first gets its bare name, the
        // second gets the suffix, and the id x, found in neither, gets the fallback text.
        const QList<Location> all{place(QStringLiteral("w1"), QStringLiteral("Depot"), true),
                                  place(QStringLiteral("b2"), QStringLiteral("Old Shop"), false, false)};
        QCOMPARE(staff::unlistedLocationLabel(id, all), label);
    }

    // --- adding staff ---

    void addStaffRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("payroll");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("blank name") << QStringLiteral("  ") << true << false << QStringLiteral("08012345678")
                                    << QStringLiteral("1234") << QStringLiteral("Enter name");
        // Phone and PIN are blank too, yet the refusal is about the two switches, since neither
        // field matters without app access.
        QTest::newRow("both off") << QStringLiteral("Kemi") << false << false << QString() << QString()
                                  << QStringLiteral("Turn on app access, payroll tracking, or both");
        QTest::newRow("9-digit phone") << QStringLiteral("Kemi") << true << false << QStringLiteral("080123456")
                                       << QStringLiteral("1234") << QStringLiteral("Enter a valid phone number");
        QTest::newRow("3-digit PIN") << QStringLiteral("Kemi") << true << false << QStringLiteral("08012345678")
                                     << QStringLiteral("123") << QStringLiteral("Enter a 4-digit PIN");
        // The text 12a4 has four characters, so checking the length alone would let it through.
        QTest::newRow("PIN not digits") << QStringLiteral("Kemi") << true << true << QStringLiteral("08012345678")
                                        << QStringLiteral("12a4") << QStringLiteral("Enter a 4-digit PIN");
        // An empty refusal means the build must succeed. Without app access no login is made, so a
        // blank phone and PIN are accepted.
        QTest::newRow("payroll only skips phone and PIN") << QStringLiteral("Kemi") << false << true << QString()
                                                          << QString() << QString();
    }

    void addStaffRefusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, access);
        QFETCH(bool, payroll);
        QFETCH(QString, phone);
        QFETCH(QString, pin);
        QFETCH(QString, refusal);
        staff::NewStaffInput input;
        input.name = name;
        input.appAccess = access;
        input.trackPayroll = payroll;
        input.phone = phone;
        input.pin = pin;
        // Stays empty when nothing is thrown, so one comparison covers both outcomes: a missing
        // refusal fails as surely as a wrong message.
        QString thrown;
        try {
            staff::buildNewStaff(input, {QStringLiteral("u-1"), QStringLiteral("e-1")}, QStringLiteral("biz"),
                                 kPositions, DateTime::fromLocal(2025, 3, 1, 9, 0));
        } catch (const AppError &e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, refusal);
    }

    void addStaffBuildsLinkedRecords_data()
    {
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("payroll");

        QTest::newRow("login only") << true << false;
        QTest::newRow("payroll only") << false << true;
        QTest::newRow("both") << true << true;
    }

    void addStaffBuildsLinkedRecords()
    {
        QFETCH(bool, access);
        QFETCH(bool, payroll);
        staff::NewStaffInput input;
        // Name, phone and job title carry outer spaces, and the salary has a thousands separator.
        // The built records must hold the trimmed texts and the number 150000.
        input.name = QStringLiteral("  Kemi Ade ");
        input.appAccess = access;
        input.trackPayroll = payroll;
        input.phone = QStringLiteral(" 08051112222 ");
        input.pin = QStringLiteral("4821");
        input.role = UserRole::manager;
        input.positionId = QStringLiteral("pos-till");
        input.locationId = QStringLiteral("b1");
        input.jobTitle = QStringLiteral(" Cashier Lead ");
        input.salaryText = QStringLiteral("150,000");
        input.payFrequency = Employee::frequencyWeekly;
        const DateTime now = DateTime::fromLocal(2025, 3, 1, 9, 0);
        const staff::NewStaff built =
            staff::buildNewStaff(input, {QStringLiteral("u-1"), QStringLiteral("e-1")}, QStringLiteral("biz"),
                                 kPositions, now);

        // These two checks come first because a failure ends the test here, so the guarded blocks
        // below do not read an empty optional.
        QCOMPARE(built.user.has_value(), access);
        QCOMPARE(built.employee.has_value(), payroll);
        if (access) {
            QCOMPARE(built.user->id, QStringLiteral("u-1"));
            QCOMPARE(built.user->name, QStringLiteral("Kemi Ade"));
            QCOMPARE(built.user->phone, QStringLiteral("08051112222"));
            QCOMPARE(built.user->pin, QStringLiteral("4821"));
            // The role is manager, but the chosen position decides the set, by the same rule that
            // permissionsFor is tested for.
            QCOMPARE(built.user->permissions,
                     (QStringList{PermissionKey::voidSale, PermissionKey::processReturns}));
            QCOMPARE(built.user->locationId, std::optional<QString>(QStringLiteral("b1")));
            QVERIFY(built.user->isActive);
        }
        if (payroll) {
            // The employee points at the new account only when one was made in the same step; a
            // payroll-only record has no link.
            QCOMPARE(built.employee->linkedUserId,
                     access ? std::optional<QString>(QStringLiteral("u-1")) : std::nullopt);
            // The form always carries a phone here, yet a payroll-only employee is stored without
            // it.
            QCOMPARE(built.employee->phone,
                     access ? std::optional<QString>(QStringLiteral("08051112222")) : std::nullopt);
            QCOMPARE(built.employee->position, QStringLiteral("Cashier Lead"));
            QCOMPARE(built.employee->basicSalary, 150000.0);
            QCOMPARE(built.employee->payFrequency, Employee::frequencyWeekly);
            QCOMPARE(built.employee->createdAt, now);
        }
    }

    void grantedAccessKeepsTheEmployeesOwnFields()
    {
        // An employee already on payroll who is now given a login. The form's name and phone
        // differ from the stored ones, which shows which record takes which value.
        Employee stored = staffEmployee(QStringLiteral("e-1"), QStringLiteral("Kemi"), QStringLiteral("Stylist"));
        stored.phone = QStringLiteral("0805");
        stored.lastPaidAt = DateTime::fromLocal(2025, 2, 28, 0, 0);
        staff::NewStaffInput input;
        input.name = QStringLiteral("Kemi A.");
        input.phone = QStringLiteral("08051112222");
        input.pin = QStringLiteral("4821");
        const DateTime now = DateTime::fromLocal(2025, 3, 1, 9, 0);
        const staff::NewStaff built =
            staff::buildGrantedAccess(input, QStringLiteral("u-9"), stored, QStringLiteral("biz"), kPositions, now);
        QCOMPARE(built.user->name, QStringLiteral("Kemi A."));
        // Of the stored employee, the link and the update time change. Its name, its phone and its
        // last payment date stay as they were, while the account takes the name typed in the form.
        QCOMPARE(built.employee->linkedUserId, std::optional<QString>(QStringLiteral("u-9")));
        QCOMPARE(built.employee->name, QStringLiteral("Kemi"));
        QCOMPARE(built.employee->phone, std::optional<QString>(QStringLiteral("0805")));
        QCOMPARE(built.employee->lastPaidAt, stored.lastPaidAt);
        QCOMPARE(built.employee->updatedAt, now);

        // The short number that is kept untouched on the employee record is refused when it is
        // entered as the phone of the new login.
        input.phone = QStringLiteral("0805");
        QVERIFY_THROWS_EXCEPTION(AppError, staff::buildGrantedAccess(input, QStringLiteral("u-9"), stored,
                                                                      QStringLiteral("biz"), kPositions, now));
    }

    // --- managing a login ---

    void loginChanges_data()
    {
        QTest::addColumn<int>("accountRole");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QStringList>("written");

        const int cashier = int(UserRole::cashier);
        const int manager = int(UserRole::manager);
        const int owner = int(UserRole::owner);
        // The account: a cashier, active, on "pos-till", at "b1".
        QTest::newRow("nothing changed") << cashier << cashier << true << "pos-till" << "b1" << "" << QStringList();
        QTest::newRow("role") << cashier << manager << true << "pos-till" << "b1" << "" << QStringList{"role"};
        // An empty position or location in the form clears the stored one, which reads as the
        // field name with nothing after the colon. The rest of the row shows the fixed order in
        // which changes are listed.
        QTest::newRow("all, in order") << cashier << manager << false << "" << "" << "9876"
                                       << QStringList{"role", "active", "position:", "location:", "pin"};
        QTest::newRow("position untouched") << cashier << cashier << true << "pos-till" << "b1" << ""
                                               << QStringList();
        QTest::newRow("other position") << cashier << cashier << true << "pos-none" << "b1" << ""
                                        << QStringList{"position:pos-none"};
        // The form asks for a new role, deactivation and no position, but for an owner's account
        // those are dropped and just the PIN is reported.
        QTest::newRow("owner: role, active and position ignored")
            << owner << manager << false << "" << "b1" << "1111" << QStringList{"pin"};
    }

    void loginChanges()
    {
        QFETCH(int, accountRole);
        QFETCH(int, role);
        QFETCH(bool, active);
        QFETCH(QString, position);
        QFETCH(QString, location);
        QFETCH(QString, pin);
        QFETCH(QStringList, written);
        AppUser account = staffAccount(QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("0801"),
                                       UserRole(accountRole));
        account.positionId = QStringLiteral("pos-till");
        account.locationId = QStringLiteral("b1");
        staff::LoginForm form;
        form.role = UserRole(role);
        form.active = active;
        form.positionId = position.isEmpty() ? std::nullopt : std::optional<QString>(position);
        form.locationId = location.isEmpty() ? std::nullopt : std::optional<QString>(location);
        form.pin = pin;
        const staff::LoginChanges c = staff::loginChanges(account, form, kPositions);
        // Turns the flags into a list of words so a row can state exactly which fields are
        // written. The ids are appended because a flag alone would not show whether a position was
        // replaced or cleared.
        QStringList got;
        if (c.role)
            got << QStringLiteral("role");
        if (c.active)
            got << QStringLiteral("active");
        if (c.position)
            got << QStringLiteral("position:") + c.positionId.value_or(QString());
        if (c.location)
            got << QStringLiteral("location:") + c.locationId.value_or(QString());
        if (c.pin)
            got << QStringLiteral("pin");
        QCOMPARE(got, written);
        // The summary must agree with the individual flags, so it is true exactly when the row
        // expects at least one change.
        QCOMPARE(c.any(), !written.isEmpty());
        // Moving to a position without permissions must yield a set that is present but empty. An
        // absent optional would not compare equal to it.
        if (c.position && c.positionId == QStringLiteral("pos-none"))
            QCOMPARE(c.positionSet, std::optional<QStringList>(QStringList()));
    }

    void newPinMustBeFourDigits_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("refused");
        // A blank PIN field means no change and is not an error, unlike when staff are added with
        // app access.
        QTest::newRow("blank keeps the PIN") << QString() << false;
        // Contains a zero in front, which must count as one of the four digits.
        QTest::newRow("four digits") << QStringLiteral("0420") << false;
        QTest::newRow("three digits") << QStringLiteral("123") << true;
        QTest::newRow("letters") << QStringLiteral("12ab") << true;
    }

    void newPinMustBeFourDigits()
    {
        QFETCH(QString, pin);
        QFETCH(bool, refused);
        const AppUser account = staffAccount(QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("0801"));
        staff::LoginForm form;
        form.pin = pin;
        QString thrown;
        try {
            staff::loginChanges(account, form, kPositions);
        } catch (const AppError &e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, refused ? QStringLiteral("New PIN must be 4 digits") : QString());
    }

    // --- positions ---

    void permissionCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QStringLiteral("No permissions granted");
        QTest::newRow("one") << 1 << QStringLiteral("1 permission");
        QTest::newRow("three") << 3 << QStringLiteral("3 permissions");
    }

    void permissionCount()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(staff::permissionCountText(count), text);
    }

    void choosingKeys()
    {
        const QStringList all = staff::allPermissionKeys();
        // Ties the test to the size of the full key list, so adding or removing a permission key
        // means updating this number and the count of 19 below.
        QCOMPARE(all.size(), 22);
        const QStringList sales = permissionGroups().first().second;
        // Ticked in any order, kept in the editor's order.
        QStringList chosen = staff::withKeys({}, {PermissionKey::processReturns}, true);
        chosen = staff::withKeys(chosen, {PermissionKey::voidSale}, true);
        QCOMPARE(chosen, (QStringList{PermissionKey::voidSale, PermissionKey::processReturns}));
        QVERIFY(!staff::allChosen(chosen, sales));
        // Two of the three sales keys were ticked already; adding the whole group completes it
        // while the other groups stay unticked.
        chosen = staff::withKeys(chosen, sales, true);
        QVERIFY(staff::allChosen(chosen, sales));
        QVERIFY(!staff::allChosen(chosen, all));
        // Adds every key singly on top of the chosen sales keys. Matching the full list afterwards
        // shows that a key already present is not added twice.
        for (const QString &key : all)
            chosen = staff::withKeys(chosen, {key}, true);
        QCOMPARE(chosen, all);
        QVERIFY(staff::allChosen(chosen, all));
        // Unticking the three sales keys leaves 22 - 3 = 19.
        QCOMPARE(staff::withKeys(chosen, sales, false).size(), 19);
        QVERIFY(staff::withKeys(chosen, all, false).isEmpty());
        // A key the editor does not show stays, after the shown ones.
        const QString unknown = QStringLiteral("approve_credit_limits");
        QCOMPARE(staff::withKeys({unknown, PermissionKey::processReturns}, {PermissionKey::voidSale}, true),
                 (QStringList{PermissionKey::voidSale, PermissionKey::processReturns, unknown}));
        // Clearing everything the editor shows still leaves the unknown key, so saving a position
        // does not silently drop it.
        QCOMPARE(staff::withKeys({unknown, PermissionKey::voidSale}, all, false), QStringList{unknown});
    }

    void buildPosition()
    {
        const DateTime then = DateTime::fromLocal(2025, 1, 1, 9, 0);
        const DateTime now = DateTime::fromLocal(2025, 3, 1, 9, 0);
        // A name of spaces alone is refused, since it is empty once trimmed.
        QVERIFY_THROWS_EXCEPTION(AppError, staff::buildPosition(QStringLiteral("  "), {}, std::nullopt,
                                                                 QStringLiteral("biz"), QStringLiteral("p"), now));
        // With no existing position given, the passed id is used and the creation time is the
        // current time.
        const Position fresh = staff::buildPosition(QStringLiteral(" Floor Supervisor "), {}, std::nullopt,
                                                    QStringLiteral("biz"), QStringLiteral("p-new"), now);
        QCOMPARE(fresh.id, QStringLiteral("p-new"));
        QCOMPARE(fresh.name, QStringLiteral("Floor Supervisor"));
        QCOMPARE(fresh.createdAt, now);
        const Position old{.id = QStringLiteral("p-1"), .bizId = QStringLiteral("biz"), .name = QStringLiteral("Old"),
                           .permissions = {}, .createdAt = then, .updatedAt = then};
        // An existing position is given, so its id and creation time win: the passed p-new is
        // ignored, the record stays p-1, and just the update time moves to the current time.
        const Position edited = staff::buildPosition(QStringLiteral("New"), {PermissionKey::viewReports}, old,
                                                     QStringLiteral("biz"), QStringLiteral("p-new"), now);
        QCOMPARE(edited.id, QStringLiteral("p-1"));
        QCOMPARE(edited.createdAt, then);
        QCOMPARE(edited.updatedAt, now);
        QCOMPARE(edited.permissions, QStringList{PermissionKey::viewReports});
    }
};

// Supplies a main function that runs the tests under QCoreApplication, so no display is needed.
// The moc include after it is required because a class with Q_OBJECT is declared in a source file,
// and it must follow the class definition.
QTEST_GUILESS_MAIN(TestStaffRules)
#include "tst_staff_rules.moc"
