#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/storage/sql_query.h"
#include "shared/models/app_user.h"
#include "shared/models/employee.h"
#include "shared/models/field_patch.h"
#include "shared/models/location.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/background.h"
#include "core/storage/pending_pin.h"
#include "core/storage/pin_hash.h"
#include "core/storage/store_sql.h"

#include <QJsonArray>

#include <algorithm>

// Sign-in accounts, the named permission sets given to staff, and the
// branches and warehouses. Each change is written locally in one
// transaction (with its audit entry, where the change is to an existing
// account); the service is told after the commit, in the background.

namespace {

const QString kUsers = QStringLiteral("users");
const QString kPositions = QStringLiteral("positions");
const QString kLocations = QStringLiteral("locations");
const QString kStaff = QStringLiteral("staff");
const QString kPositionEntity = QStringLiteral("position");

QString text(const QJsonObject &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

// The row's location, none when the column is null.
std::optional<QString> locationOf(const QJsonObject &row)
{
    const QJsonValue v = row.value(QStringLiteral("location_id"));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QVariant optVariant(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// The role a stored row names; a missing role counts as a cashier.
UserRole roleOf(const QJsonObject &row)
{
    const QJsonValue v = row.value(QStringLiteral("role"));
    return UserRoleExt::fromString(v.isString() ? v.toString() : QStringLiteral("cashier"));
}

QCoro::Task<> holdPendingPin(ApiClient *api, QString userId, QString pin)
{
    co_await keepPendingPin(api->secureStore(), userId, pin);
}

// A one-field change of an account, sent as a PATCH of the member. It brings
// the service up to date only when the account held nothing else unsent.
void pushAccountChange(AppDatabase &db, const QString &id, const std::optional<QJsonObject> &row, QJsonObject body)
{
    const bool wasSynced = row && row->value(QStringLiteral("synced")).toInt() == 1;
    background::push(db, kUsers, id, std::move(body),
                     [id](ApiClient &client, QJsonObject changes) {
                         return client.updateStaffMember(id, std::move(changes));
                     },
                     {.changesOnly = true, .rowWasSynced = wasSynced});
}

// The first push of a new account. The digits wait in the key store first
// (for the retry queue, should this push fail), then go along as the key
// store holds them, else as they were typed, and leave the key store once
// the service has them: one road, in this order, so nothing is left behind.
QCoro::Task<> pushNewStaffAccount(ApiClient &client, QString id, QString typedPin, QJsonObject body)
{
    std::optional<QString> pin;
    if (!typedPin.isEmpty()) {
        co_await keepPendingPin(client.secureStore(), id, typedPin);
        pin = co_await pendingPin(client.secureStore(), id);
        if (!pin)
            pin = typedPin;
        body.insert(QStringLiteral("pin"), *pin);
    }
    co_await client.pushStaff(std::move(body));
    if (pin)
        co_await forgetPendingPin(client.secureStore(), id, *pin);
}

std::optional<QString> bizOf(const std::optional<QJsonObject> &row)
{
    return row ? std::optional<QString>(text(*row, "biz_id")) : std::nullopt;
}

void refuseTakenPhone(StoreSql sql, const AppUser &user)
{
    // Sign-in finds an account by its number, so one number is one account
    // of the business: 080..., +234 80... and the bare ten digits are the
    // same number.
    const QString number = normalizedPhone(user.phone);
    if (number.isEmpty())
        return;
    for (const QJsonObject &row :
         sql.select(QStringLiteral("SELECT id, name, phone FROM users WHERE biz_id = ? AND id != ?"), {user.bizId, user.id})) {
        if (normalizedPhone(text(row, "phone")) == number)
            throw AppError(QStringLiteral("This phone number already belongs to %1's account. Use another number.")
                               .arg(text(row, "name")));
    }
}

} // namespace

// --- reads ---

QList<AppUser> AppDatabase::getUsers()
{
    return sql::records<AppUser>(query(QStringLiteral("SELECT * FROM users WHERE biz_id = (SELECT id FROM business LIMIT 1) "
                                                      "ORDER BY role DESC, name ASC")));
}

std::optional<AppUser> AppDatabase::getUserById(const QString &id)
{
    return sql::firstRecord<AppUser>(query(QStringLiteral("SELECT * FROM users WHERE id = ? LIMIT 1"), {id}));
}

QList<Position> AppDatabase::getPositions(const QString &bizId)
{
    return sql::records<Position>(
        query(QStringLiteral("SELECT * FROM positions WHERE biz_id = ? ORDER BY name ASC"), {bizId}));
}

QList<Location> AppDatabase::getLocations(const QString &bizId)
{
    return sql::records<Location>(
        rows(QStringLiteral("SELECT * FROM locations WHERE biz_id = ? AND is_active = 1 ORDER BY name ASC"), {bizId}));
}

QList<Location> AppDatabase::getAllLocations(const QString &bizId)
{
    return sql::records<Location>(
        query(QStringLiteral("SELECT * FROM locations WHERE biz_id = ? ORDER BY name ASC"), {bizId}));
}

std::optional<Location> AppDatabase::getLocationById(const QString &id)
{
    return sql::firstRecord<Location>(query(QStringLiteral("SELECT * FROM locations WHERE id = ? LIMIT 1"), {id}));
}

// --- accounts ---

void AppDatabase::saveUser(const AppUser &user)
{
    QJsonObject row = user.toJson();
    const bool newDigits = !user.pin.isEmpty() && !isPinHash(user.pin);
    row.insert(QStringLiteral("pin"), storedPinForm(user.pin));

    Transaction tx(*this);
    insertOrReplace(kUsers, row);
    if (newDigits) {
        // The retry queue sends the account with these digits.
        background::afterCommit(*this, [this, id = user.id, pin = user.pin] { return holdPendingPin(&api(), id, pin); });
    }
    tx.commit();
}

void AppDatabase::addStaffMember(const std::optional<AppUser> &user, const std::optional<Employee> &employee)
{
    Transaction tx(*this);
    if (user) {
        refuseTakenPhone(StoreSql(*this), *user);
        const bool newDigits = !user->pin.isEmpty() && !isPinHash(user->pin);
        // As saveUser stores it, with the digits kept by the push itself.
        QJsonObject row = user->toJson();
        row.insert(QStringLiteral("pin"), storedPinForm(user->pin));
        insertOrReplace(kUsers, row);
        AppUser sent = *user;
        sent.pin.clear();
        background::push(*this, kUsers, user->id, staffPushPayload(sent, std::nullopt),
                         [id = user->id, typed = newDigits ? user->pin : QString()](ApiClient &client,
                                                                                    QJsonObject body) {
                             return pushNewStaffAccount(client, id, typed, std::move(body));
                         });
    }
    if (employee)
        upsertEmployee(*employee);
    tx.commit();
}

void AppDatabase::saveConfirmedUser(const AppUser &user)
{
    QJsonObject row = user.toJson();
    row.insert(QStringLiteral("pin"), storedPinForm(user.pin));
    // The service holds this account and its PIN already: a push would only
    // send it back (without the digits, which are never kept).
    row.insert(QStringLiteral("synced"), 1);
    insertOrReplace(kUsers, row);
}

void AppDatabase::updateUserPin(const QString &id, const QString &pin)
{
    exec(QStringLiteral("UPDATE users SET pin = ? WHERE id = ?"), {storedPinForm(pin), id});
}

bool AppDatabase::verifyUserPin(const QString &id, const QString &pin)
{
    const auto row = selectOne(QStringLiteral("SELECT pin, synced FROM users WHERE id = ? LIMIT 1"), {id});
    if (!row)
        return false;
    const QString stored = text(*row, "pin");
    if (!verifyPin(pin, stored))
        return false;
    if (isPinHash(stored))
        return true;

    // An older file keeps the digits: replace them now that they are known
    // to be right. A failure here leaves them for the next sign-in and does
    // not turn a correct PIN into a refusal.
    try {
        Transaction tx(*this);
        exec(QStringLiteral("UPDATE users SET pin = ? WHERE id = ? AND pin = ?"), {hashPin(pin), id, stored});
        // An account the service has not received yet still needs the digits.
        if (row->value(QStringLiteral("synced")).toInt() == 0)
            background::afterCommit(*this, [this, id, pin] { return holdPendingPin(&api(), id, pin); });
        tx.commit();
    } catch (const std::exception &) {
    }
    return true;
}

void AppDatabase::changeMyPin(const QString &id, const QString &pin, const QString &name)
{
    Transaction tx(*this);
    const auto row = selectOne(QStringLiteral("SELECT * FROM users WHERE id = ? LIMIT 1"), {id});
    updateUserPin(id, pin);
    if (row) {
        addAuditLog(QStringLiteral("staff_pin_change"), id, name, text(*row, "biz_id"),
                    QStringLiteral("Changed their own PIN"), kStaff, text(*row, "name"),
                    locationOf(*row));
    }
    background::callWithPin(*this, apicall::changeMyPin(id), pin, bizOf(row));
    tx.commit();
}

void AppDatabase::resetUserPin(const QString &id, const QString &pin, const QString &actorId,
                               const QString &actorName)
{
    Transaction tx(*this);
    const auto row = selectOne(QStringLiteral("SELECT * FROM users WHERE id = ? LIMIT 1"), {id});
    updateUserPin(id, pin);
    if (row) {
        addAuditLog(QStringLiteral("staff_pin_reset"), actorId, actorName, text(*row, "biz_id"),
                    QStringLiteral("PIN reset by ") + actorName, kStaff, text(*row, "name"),
                    locationOf(*row));
    }
    // Marks nothing: the row's push state is left as it was.
    background::callWithPin(*this, apicall::resetStaffPin(id), pin, bizOf(row));
    tx.commit();
}

void AppDatabase::updateUserLocation(const QString &id, const std::optional<QString> &locationId,
                                     const QString &actorId, const QString &actorName)
{
    Transaction tx(*this);
    const auto row = selectOne(QStringLiteral("SELECT * FROM users WHERE id = ? LIMIT 1"), {id});
    exec(QStringLiteral("UPDATE users SET location_id = ?, synced = 0 WHERE id = ?"), {optVariant(locationId), id});
    if (row) {
        addAuditLog(QStringLiteral("staff_location_change"), actorId, actorName, text(*row, "biz_id"),
                    QStringLiteral("Location assignment updated"), kStaff, text(*row, "name"), locationId);
    }
    pushAccountChange(*this, id, row, staffLocationPayload(locationId));
    tx.commit();
}

void AppDatabase::updateUserPosition(const QString &id, const std::optional<QString> &positionId,
                                     const std::optional<QStringList> &positionPermissions, const QString &actorId,
                                     const QString &actorName)
{
    Transaction tx(*this);
    const auto row = selectOne(QStringLiteral("SELECT * FROM users WHERE id = ? LIMIT 1"), {id});
    const UserRole role = row ? roleOf(*row) : UserRole::cashier;
    const QStringList permissions = AppUser::permissionsFor(role, positionPermissions);
    exec(QStringLiteral("UPDATE users SET position_id = ?, permissions = ?, synced = 0 WHERE id = ?"),
         {optVariant(positionId), permissionSetToJsonText(permissions), id});
    if (row) {
        addAuditLog(QStringLiteral("staff_position_change"), actorId, actorName, text(*row, "biz_id"),
                    QStringLiteral("Position assignment updated"), kStaff, text(*row, "name"),
                    locationOf(*row));
    }
    // The service hears of the position only; it knows the position's set.
    pushAccountChange(*this, id, row, staffPositionPayload(positionId));
    tx.commit();
}

void AppDatabase::setUserActive(const QString &id, bool active, const QString &actorId, const QString &actorName)
{
    Transaction tx(*this);
    const auto row = selectOne(QStringLiteral("SELECT * FROM users WHERE id = ? LIMIT 1"), {id});
    exec(QStringLiteral("UPDATE users SET is_active = ?, synced = 0 WHERE id = ?"), {active ? 1 : 0, id});
    if (row) {
        addAuditLog(QStringLiteral("staff_status_change"), actorId, actorName, text(*row, "biz_id"),
                    active ? QStringLiteral("Reactivated") : QStringLiteral("Deactivated"), kStaff,
                    text(*row, "name"),
                    locationOf(*row));
    }
    pushAccountChange(*this, id, row, staffActivePayload(active));
    tx.commit();
}

void AppDatabase::updateUserRole(const QString &id, UserRole role, const QString &actorId, const QString &actorName)
{
    const QString newText = UserRoleExt::storedText(role);

    Transaction tx(*this);
    const auto row = selectOne(QStringLiteral("SELECT * FROM users WHERE id = ? LIMIT 1"), {id});
    const bool hasPosition = row && row->value(QStringLiteral("position_id")).isString();
    if (hasPosition) {
        // The position's set stays: it does not depend on the role.
        exec(QStringLiteral("UPDATE users SET role = ? WHERE id = ?"), {newText, id});
    } else {
        exec(QStringLiteral("UPDATE users SET role = ?, permissions = ? WHERE id = ?"),
             {newText, permissionSetToJsonText(AppUser::permissionsFor(role, std::nullopt)), id});
    }
    if (row && text(*row, "role") != newText) {
        addAuditLog(QStringLiteral("staff_role_change"), actorId, actorName, text(*row, "biz_id"),
                    QStringLiteral("Role: ") + text(*row, "role") + QStringLiteral(" → ") + newText, kStaff,
                    text(*row, "name"),
                    locationOf(*row));
    }
    exec(QStringLiteral("UPDATE users SET synced = 0 WHERE id = ?"), {id});
    pushAccountChange(*this, id, row, staffRolePayload(role));
    tx.commit();
}

// --- positions ---

void AppDatabase::upsertPosition(const std::optional<Position> &opened, const Position &position,
                                 const QString &actorId, const QString &actorName)
{
    Transaction tx(*this);
    const bool isNew = !opened;
    const auto stored = selectOne(QStringLiteral("SELECT * FROM positions WHERE id = ?"), {position.id});
    const std::optional<Position> storedPosition =
        stored ? std::optional<Position>(Position::fromJson(*stored)) : std::nullopt;
    Position saved = formSave(storedPosition, opened, position, {"name", "permissions", "updated_at"});
    // The form holds the keys this version knows; a key it does not know
    // (granted through the service by a newer version) stays as the stored
    // row has it.
    if (stored) {
        for (const QString &key : decodeStoredPermissionList(stored->value(QStringLiteral("permissions")))) {
            if (!isPermissionKey(key) && !saved.permissions.contains(key))
                saved.permissions << key;
        }
    }
    // The service is told the fields the form changed and keeps the rest.
    std::optional<QStringList> changed;
    if (storedPosition)
        changed = background::formPushKeys(*this, kPositions, saved.id, positionPushPayload(*storedPosition),
                                           positionPushPayload(saved));
    insertOrReplace(kPositions, saved.toJson());
    const int count = int(std::count_if(saved.permissions.cbegin(), saved.permissions.cend(),
                                        [](const QString &key) { return isPermissionKey(key); }));
    addAuditLog(QStringLiteral("position_save"), actorId, actorName, saved.bizId,
                (isNew ? QStringLiteral("Position created with ") : QStringLiteral("Position saved with "))
                    + QString::number(count) + (count == 1 ? QStringLiteral(" permission") : QStringLiteral(" permissions")),
                kPositionEntity, saved.name);
    // Every holder's copy becomes the position's set, whatever the holder's
    // role; the holders' push state is left alone.
    exec(QStringLiteral("UPDATE users SET permissions = ? WHERE position_id = ?"),
         {permissionSetToJsonText(saved.permissions), position.id});
    background::push(*this, kPositions, position.id, positionPushPayload(saved),
                     [id = position.id, isNew](ApiClient &client, QJsonObject body) {
                         return isNew ? client.pushPosition(std::move(body))
                                      : client.updatePositionRemote(id, std::move(body));
                     },
                     {.formKeys = std::move(changed)});
    tx.commit();
}

void AppDatabase::deletePosition(const QString &id, const QString &actorId, const QString &actorName)
{
    Transaction tx(*this);
    if (const auto row = selectOne(QStringLiteral("SELECT biz_id, name FROM positions WHERE id = ?"), {id})) {
        addAuditLog(QStringLiteral("position_delete"), actorId, actorName, text(*row, "biz_id"),
                    QStringLiteral("Holders fall back to their role's normal access"), kPositionEntity,
                    text(*row, "name"));
    }
    // Holders fall back to their role's default set.
    for (const QJsonObject &holder :
         select(QStringLiteral("SELECT id, role FROM users WHERE position_id = ?"), {id})) {
        exec(QStringLiteral("UPDATE users SET position_id = NULL, permissions = ? WHERE id = ?"),
             {permissionSetToJsonText(AppUser::permissionsFor(roleOf(holder), std::nullopt)), text(holder, "id")});
    }
    exec(QStringLiteral("DELETE FROM positions WHERE id = ?"), {id});
    // Sent even when no row was here: the service may hold the position
    // although this computer no longer does.
    background::call(*this, apicall::deletePosition(id));
    tx.commit();
}

// --- locations ---

void AppDatabase::upsertLocation(const Location &location)
{
    Transaction tx(*this);
    insertOrReplace(kLocations, location.toJson());
    background::push(*this, kLocations, location.id, locationPushPayload(location), &ApiClient::pushLocation);
    tx.commit();
}

Location AppDatabase::saveLocationDetails(const std::optional<Location> &opened, const Location &edited)
{
    Transaction tx(*this);
    // Which location is the default is not the form's to say, nor when it
    // was created.
    const std::optional<Location> stored = getLocationById(edited.id);
    Location location = formSave(stored, opened, edited,
                                 {"name", "address", "phone", "type", "is_active", "updated_at"});
    if (location.isDefault)
        location.isActive = true;
    // The service is told the fields the form changed and keeps the rest.
    std::optional<QStringList> changed;
    if (stored)
        changed = background::formPushKeys(*this, kLocations, location.id, locationPushPayload(*stored),
                                           locationPushPayload(location));
    insertOrReplace(kLocations, location.toJson());
    background::push(*this, kLocations, location.id, locationPushPayload(location), &ApiClient::pushLocation,
                     {.formKeys = std::move(changed)});
    tx.commit();
    return location;
}
