#pragma once

// The rules of the staff list, the staff sheets and the positions screen
// without widgets: who may open them, the list's rows, order and search,
// what a new member or a changed login writes, and a position's texts.
// Refusals are AppErrors with the sentence the user reads.

#include "shared/models/app_user.h"
#include "shared/models/employee.h"
#include "shared/models/location.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace staff {

// Holders of manage_staff (the owner always); nobody when no one is signed in.
bool mayManageStaff(const std::optional<AppUser> &user);

// --- the staff list ---

// One row: an employee, or an account no employee is linked to.
struct StaffEntry
{
    std::optional<Employee> employee;
    std::optional<AppUser> user; // only for a login-only row

    QString name() const { return employee ? employee->name : user->name; }
    QString key() const;
    // The same record with the same content.
    friend bool operator==(const StaffEntry &a, const StaffEntry &b);
};

// Every employee, then every account that no employee (active or not)
// links to, sorted by name case-sensitively; with a search, the rows whose
// name, or else whose phone (accounts) or job title (employees), holds the
// text, ignoring case (the text as typed, not trimmed).
QList<StaffEntry> staffEntries(const QList<Employee> &employees, const QList<AppUser> &users,
                               const QString &search);
// "💰 Run Payroll" shows while any employee is active.
bool offersRunPayroll(const QList<Employee> &employees);

// The name on a card: " (inactive)" after it when not active.
QString cardName(const QString &name, bool active);
// The employee card's line under the name: the job title or "No position set".
QString employeeTitleLine(const Employee &employee);
// The employee card's amber line ("₦85,000/mo · +10% comm"); empty when
// there is no salary and no commission.
QString employeePayLine(const Employee &employee);
// The login-only card's grey line: the phone, " · " and the role's label
// ("0803… · Stock Controller"); the label alone without a phone.
QString loginLine(const AppUser &user);

// --- accounts: roles, positions, home locations ---

// The roles a sheet offers, in order: cashier, manager, stock controller.
QList<UserRole> offeredRoles();
// The set an account gets: the chosen position's (found by id among
// `positions`) when there is one, else the role's default set.
QStringList permissionsFor(UserRole role, const std::optional<QString> &positionId,
                           const QList<Position> &positions);
// The home locations a sheet lists: the active ones, less warehouses for a
// cashier.
QList<Location> homeLocationChoices(const QList<Location> &active, UserRole role);
// The home location once the role changes: none when a cashier would be
// left on a warehouse (looked up among the active locations).
std::optional<QString> homeLocationAfterRole(UserRole role, const std::optional<QString> &locationId,
                                             const QList<Location> &active);
// The label of a stored home location that the list leaves out: its name,
// with " (inactive)" only when it is switched off; "(unavailable location)"
// when it is not on this computer.
QString unlistedLocationLabel(const QString &locationId, const QList<Location> &all);

// --- adding staff ---

struct NewStaffInput
{
    QString name;
    bool appAccess = true;
    QString phone;
    QString pin;
    UserRole role = UserRole::cashier;
    std::optional<QString> positionId;
    std::optional<QString> locationId;
    bool trackPayroll = false;
    QString jobTitle;
    QString salaryText;
    QString payFrequency = Employee::frequencyMonthly;
};

// The ids a sheet keeps for its whole life, so that trying again after a
// failure writes the same rows.
struct NewStaffIds
{
    QString userId;
    QString employeeId;
};

struct NewStaff
{
    std::optional<AppUser> user;
    std::optional<Employee> employee;
};

// "Add Staff": the account, the employee or both (the employee linked to
// the account). Refuses "Enter name", "Turn on app access, payroll tracking,
// or both", "Enter a valid phone number", "Enter a 4-digit PIN".
NewStaff buildNewStaff(const NewStaffInput &input, const NewStaffIds &ids, const QString &bizId,
                       const QList<Position> &positions, const DateTime &now);

// "Grant App Access": the account for `employee` (as stored now) and the
// employee linked to it, its own name and phone unchanged. Refuses "Enter
// name", "Enter valid phone", "Enter 4-digit PIN".
NewStaff buildGrantedAccess(const NewStaffInput &input, const QString &userId, const Employee &employee,
                            const QString &bizId, const QList<Position> &positions, const DateTime &now);

// --- managing a login ---

struct LoginForm
{
    UserRole role = UserRole::cashier;
    bool active = true;
    std::optional<QString> positionId;
    std::optional<QString> locationId;
    QString pin;
};

// What "Save Changes" writes, in this order: role, active flag, position
// (never for the owner), home location, PIN.
struct LoginChanges
{
    std::optional<UserRole> role;
    std::optional<bool> active;
    bool position = false;
    std::optional<QString> positionId;
    std::optional<QStringList> positionSet;
    bool location = false;
    std::optional<QString> locationId;
    std::optional<QString> pin;

    bool any() const { return role || active || position || location || pin; }
};

// The changes against the account as it was when the sheet opened. Refuses
// "New PIN must be 4 digits".
LoginChanges loginChanges(const AppUser &account, const LoginForm &form, const QList<Position> &positions);

// --- positions ---

// "No permissions granted", "1 permission", "3 permissions".
QString permissionCountText(int count);
// Whether every one of `keys` is chosen.
bool allChosen(const QStringList &chosen, const QStringList &keys);
// `chosen` with `keys` added (in the editor's order) or taken out; keys of
// `chosen` that the editor does not show are kept, after the others.
QStringList withKeys(const QStringList &chosen, const QStringList &keys, bool on);
// Every key the editor shows, in its order.
QStringList allPermissionKeys();
// The position to store: the edited one's id and created time, or `newId`
// and now. Refuses "Enter a position name".
Position buildPosition(const QString &name, const QStringList &chosen, const std::optional<Position> &editing,
                       const QString &bizId, const QString &newId, const DateTime &now);
// The question before a delete.
QString deletePositionQuestion(const QString &name);

} // namespace staff
