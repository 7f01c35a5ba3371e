/*
 * Holds the staff decisions that need no widgets: who appears in the list, which roles and
 * locations are offered, and what records a form turns into. The functions work on the values
 * passed in, including ids and the current time, and return new ones without writing to the store.
 * Form checks throw AppError with the sentence to show, so callers should run them before they
 * write. A sheet gathers input, calls one of the builders or loginChanges(), and stores the
 * result.
 */
#include "features/staff/staff_rules.h"

#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace staff {

bool mayManageStaff(const std::optional<AppUser> &user)
{
    return user && user->has(PermissionKey::manageStaff);
}

// --- the staff list ---

QString StaffEntry::key() const
{
    // The prefix keeps an employee and a login with equal ids apart. An entry must hold one of the
    // two, since user is dereferenced whenever employee is empty.
    return employee ? QStringLiteral("e:") + employee->id : QStringLiteral("u:") + user->id;
}

// Compares whole records through their JSON form, so an edit to any field written there makes two
// entries unequal even though their keys match.
bool operator==(const StaffEntry &a, const StaffEntry &b)
{
    if (a.employee)
        return b.employee && a.employee->toJson() == b.employee->toJson();
    return !b.employee && b.user && a.user->toJson() == b.user->toJson();
}

// Shows each person once: a login linked from an employee is represented by the employee's entry.
// Three employees and two logins, one of them linked, give four entries. The sort is stable, so
// among equal names employees stay ahead of bare logins.
QList<StaffEntry> staffEntries(const QList<Employee> &employees, const QList<AppUser> &users, const QString &search)
{
    QSet<QString> linked;
    for (const Employee &e : employees) {
        if (e.linkedUserId)
            linked.insert(*e.linkedUserId);
    }
    QList<StaffEntry> entries;
    for (const Employee &e : employees)
        entries.append(StaffEntry{e, std::nullopt});
    for (const AppUser &u : users) {
        if (!linked.contains(u.id))
            entries.append(StaffEntry{std::nullopt, u});
    }
    // Code by code: every upper-case initial before every lower-case one.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StaffEntry &a, const StaffEntry &b) { return a.name() < b.name(); });
    if (search.isEmpty())
        return entries;

    const QString needle = search.toLower();
    QList<StaffEntry> kept;
    for (const StaffEntry &entry : entries) {
        // The second text searched depends on the entry: the job title for an employee, the phone
        // for a bare login. Searching by phone therefore does not find someone listed as an
        // employee.
        const QString second = entry.employee ? entry.employee->position : entry.user->phone;
        if (entry.name().toLower().contains(needle) || (!second.isEmpty() && second.toLower().contains(needle)))
            kept.append(entry);
    }
    return kept;
}

bool offersRunPayroll(const QList<Employee> &employees)
{
    return std::any_of(employees.begin(), employees.end(), [](const Employee &e) { return e.isActive; });
}

QString cardName(const QString &name, bool active)
{
    return active ? name : name + QStringLiteral(" (inactive)");
}

QString employeeTitleLine(const Employee &employee)
{
    return employee.position.isEmpty() ? QStringLiteral("No position set") : employee.position;
}

// Each part appears only when its amount is above zero, so the line is empty when neither is set.
// A frequency that is neither monthly nor weekly reads as two-weekly. Commission is rounded to a
// whole number, so 2.5 shows as 3.
QString employeePayLine(const Employee &employee)
{
    QStringList parts;
    if (employee.basicSalary > 0) {
        const QString per = employee.payFrequency == Employee::frequencyMonthly  ? QStringLiteral("mo")
                            : employee.payFrequency == Employee::frequencyWeekly ? QStringLiteral("wk")
                                                                                 : QStringLiteral("2wk");
        parts << formatNaira(employee.basicSalary) + QLatin1Char('/') + per;
    }
    if (employee.commissionPercent > 0)
        parts << QLatin1Char('+') + QString::number(std::llround(employee.commissionPercent)) + QStringLiteral("% comm");
    return parts.join(QStringLiteral(" · "));
}

QString loginLine(const AppUser &user)
{
    // The role as people read it ("Stock Controller"), not as it is stored.
    const QString role = UserRoleExt::label(user.role);
    return user.phone.trimmed().isEmpty() ? role : user.phone.trimmed() + QStringLiteral(" · ") + role;
}

// --- accounts ---

QList<UserRole> offeredRoles()
{
    // Owner is left out, so that role cannot be picked on a form. The order here is the order of
    // the chips.
    return {UserRole::cashier, UserRole::manager, UserRole::stockController};
}

// An id that matches no position leaves the set empty, which gives the same result as having no
// position at all.
QStringList permissionsFor(UserRole role, const std::optional<QString> &positionId, const QList<Position> &positions)
{
    std::optional<QStringList> set;
    if (positionId) {
        for (const Position &p : positions) {
            if (p.id == *positionId)
                set = p.permissions;
        }
    }
    return AppUser::permissionsFor(role, set);
}

// Only cashiers are kept from warehouses. Activity is tested here as well, so an inactive location
// in the given list is still dropped.
QList<Location> homeLocationChoices(const QList<Location> &active, UserRole role)
{
    QList<Location> out;
    for (const Location &l : active) {
        if (l.isActive && !(role == UserRole::cashier && l.isWarehouse()))
            out.append(l);
    }
    return out;
}

// Clears the location only when it is known to be a warehouse and the role is cashier. An id
// missing from the list is kept, because nothing here shows what kind of place it is.
std::optional<QString> homeLocationAfterRole(UserRole role, const std::optional<QString> &locationId,
                                             const QList<Location> &active)
{
    if (role != UserRole::cashier || !locationId)
        return locationId;
    for (const Location &l : active) {
        if (l.id == *locationId && l.isWarehouse())
            return std::nullopt;
    }
    return locationId;
}

QString unlistedLocationLabel(const QString &locationId, const QList<Location> &all)
{
    for (const Location &l : all) {
        if (l.id == locationId)
            return l.isActive ? l.name : l.name + QStringLiteral(" (inactive)");
    }
    return QStringLiteral("(unavailable location)");
}

// --- adding staff ---

namespace {

// Does no checking of its own; both callers validate name, phone and PIN first. The permissions
// are worked out once and stored with the account.
AppUser newAccount(const NewStaffInput &input, const QString &id, const QString &bizId,
                   const QList<Position> &positions, const DateTime &now)
{
    AppUser user;
    user.id = id;
    user.bizId = bizId;
    user.name = input.name.trimmed();
    user.phone = input.phone.trimmed();
    user.pin = input.pin;
    user.role = input.role;
    user.isActive = true;
    user.locationId = input.locationId;
    user.positionId = input.positionId;
    user.permissions = permissionsFor(input.role, input.positionId, positions);
    user.createdAt = now;
    return user;
}

bool isFourDigits(const QString &pin)
{
    // The length test comes first because all_of is true for an empty text. The PIN stays text, so
    // "0123" passes with its leading zero, while "123" fails.
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

// The first failed check decides the message. Phone and PIN are checked only with app access, so
// payroll alone needs just a name.
NewStaff buildNewStaff(const NewStaffInput &input, const NewStaffIds &ids, const QString &bizId,
                       const QList<Position> &positions, const DateTime &now)
{
    const QString name = input.name.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("Enter name"));
    if (!input.appAccess && !input.trackPayroll)
        throw AppError(QStringLiteral("Turn on app access, payroll tracking, or both"));
    if (input.appAccess) {
        if (input.phone.trimmed().size() < 10)
            throw AppError(QStringLiteral("Enter a valid phone number"));
        if (!isFourDigits(input.pin))
            throw AppError(QStringLiteral("Enter a 4-digit PIN"));
    }

    NewStaff out;
    if (input.appAccess)
        out.user = newAccount(input, ids.userId, bizId, positions, now);
    if (input.trackPayroll) {
        Employee e;
        e.id = ids.employeeId;
        e.bizId = bizId;
        e.name = name;
        // With both switches on, the employee takes the login's phone and points to ids.userId,
        // which is what later joins the two in the list. With payroll alone both stay empty,
        // whatever was typed in the hidden fields.
        e.phone = input.appAccess ? std::optional<QString>(input.phone.trimmed()) : std::nullopt;
        e.position = input.jobTitle.trimmed();
        e.isActive = true;
        e.dateJoined = now;
        e.linkedUserId = input.appAccess ? std::optional<QString>(ids.userId) : std::nullopt;
        e.payFrequency = input.payFrequency;
        e.basicSalary = parseAmount(input.salaryText);
        e.employmentType = Employee::typeFullTime;
        e.createdAt = now;
        e.updatedAt = now;
        out.employee = e;
    }
    return out;
}

// The checks do not use the business id or the positions, so it can be called with both empty just
// to validate. The employee is copied and changes only in its link and update time.
NewStaff buildGrantedAccess(const NewStaffInput &input, const QString &userId, const Employee &employee,
                            const QString &bizId, const QList<Position> &positions, const DateTime &now)
{
    if (input.name.trimmed().isEmpty())
        throw AppError(QStringLiteral("Enter name"));
    if (input.phone.trimmed().size() < 10)
        throw AppError(QStringLiteral("Enter valid phone"));
    if (!isFourDigits(input.pin))
        throw AppError(QStringLiteral("Enter 4-digit PIN"));

    NewStaff out;
    out.user = newAccount(input, userId, bizId, positions, now);
    Employee linked = employee;
    linked.linkedUserId = userId;
    linked.updatedAt = now;
    out.employee = linked;
    return out;
}

// --- managing a login ---

LoginChanges loginChanges(const AppUser &account, const LoginForm &form, const QList<Position> &positions)
{
    // An empty PIN means keep the current one. The check precedes every comparison, so a malformed
    // PIN yields no changes at all.
    if (!form.pin.isEmpty() && !isFourDigits(form.pin))
        throw AppError(QStringLiteral("New PIN must be 4 digits"));

    LoginChanges out;
    // For an owner, differences in role, active state and position are ignored even if the form
    // carries them; location and PIN can still change.
    if (account.role != UserRole::owner) {
        if (form.role != account.role)
            out.role = form.role;
        if (form.active != account.isActive)
            out.active = form.active;
        if (form.positionId != account.positionId) {
            // A flag is needed because an empty id is itself a valid new value: going from a
            // position to none sets position to true with positionId empty. positionSet stays
            // unset then, and also when the id is not found.
            out.position = true;
            out.positionId = form.positionId;
            if (form.positionId) {
                for (const Position &p : positions) {
                    if (p.id == *form.positionId)
                        out.positionSet = p.permissions;
                }
            }
        }
    }
    if (form.locationId != account.locationId) {
        out.location = true;
        out.locationId = form.locationId;
    }
    if (!form.pin.isEmpty())
        out.pin = form.pin;
    return out;
}

// --- positions ---

QString permissionCountText(int count)
{
    if (count == 0)
        return QStringLiteral("No permissions granted");
    return QString::number(count) + (count == 1 ? QStringLiteral(" permission") : QStringLiteral(" permissions"));
}

bool allChosen(const QStringList &chosen, const QStringList &keys)
{
    // True for an empty list of keys, since there is nothing missing.
    return std::all_of(keys.begin(), keys.end(), [&chosen](const QString &k) { return chosen.contains(k); });
}

// Flattens the groups in their order, which withKeys() uses as the order of its result.
QStringList allPermissionKeys()
{
    QStringList keys;
    for (const auto &group : permissionGroups())
        keys << group.second;
    return keys;
}

QStringList withKeys(const QStringList &chosen, const QStringList &keys, bool on)
{
    QStringList out;
    // The editor's order, whatever order the keys were ticked in.
    const QStringList shown = allPermissionKeys();
    for (const QString &k : shown) {
        const bool was = chosen.contains(k);
        // Keys being switched take the new state and the others keep theirs. If a, b, c are shown
        // and c, a are chosen, switching b on gives a, b, c, and then switching a off gives b, c.
        if (keys.contains(k) ? on : was)
            out << k;
    }
    // Keys the editor does not show (granted by a newer version, through
    // the service) stay as they were, after the shown ones.
    for (const QString &k : chosen) {
        // A key in keys that is neither shown nor already chosen is not added. The second test
        // drops repeats.
        if (!shown.contains(k) && !out.contains(k))
            out << k;
    }
    return out;
}

Position buildPosition(const QString &name, const QStringList &chosen, const std::optional<Position> &editing,
                       const QString &bizId, const QString &newId, const DateTime &now)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw AppError(QStringLiteral("Enter a position name"));
    Position p;
    // Editing keeps the id, business and creation time, so accounts that refer to the position
    // still find it. Only the name, permissions and update time are replaced.
    p.id = editing ? editing->id : newId;
    p.bizId = editing ? editing->bizId : bizId;
    p.name = trimmed;
    p.permissions = chosen;
    p.createdAt = editing ? editing->createdAt : now;
    p.updatedAt = now;
    return p;
}

QString deletePositionQuestion(const QString &name)
{
    return QStringLiteral("Anyone assigned \"") + name +
           QStringLiteral("\" falls back to their role's normal access. This can't be undone.");
}

} // namespace staff
