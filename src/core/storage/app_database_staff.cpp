#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/storage/sql_query.h"
#include "shared/models/app_user.h"
#include "shared/models/location.h"

#include "core/api/api_client.h"
#include "core/storage/background.h"
#include "core/storage/pending_pin.h"
#include "core/storage/pin_hash.h"

#include <QJsonArray>

// Sign-in accounts, the named permission sets given to staff, and the
// branches and warehouses. Each change is written locally in one
// transaction (with its audit entry, where the change is to an existing
// account); the service is told after the commit, in the background.

namespace {

const QString kUsers = QStringLiteral("users");
const QString kPositions = QStringLiteral("positions");
const QString kLocations = QStringLiteral("locations");
const QString kStaff = QStringLiteral("staff");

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

QJsonValue optJson(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The role a stored row names; a missing role counts as a cashier.
UserRole roleOf(const QJsonObject &row)
{
    const QJsonValue v = row.value(QStringLiteral("role"));
    return UserRoleExt::fromString(v.isString() ? v.toString() : QStringLiteral("cashier"));
}

// What `users.pin` holds for a PIN handed to the store: a hash of typed
// digits, a hash handed back unchanged (a record read from the store and
// saved again), or nothing for an account that has no PIN on this device.
QString storedPinForm(const QString &pin)
{
    if (pin.isEmpty() || isPinHash(pin))
        return pin;
    return hashPin(pin);
}

QCoro::Task<> holdPendingPin(ApiClient *api, QString userId, QString pin)
{
    co_await keepPendingPin(api->secureStore(), userId, pin);
}

// A new PIN travels to the service through the key store: the digits wait
// there until the service has accepted them, so that a failed call leaves
// them for the account's next push.
QCoro::Task<> sendPin(ApiClient *api, QString userId, QString pin, background::TaskFactory send)
{
    co_await keepPendingPin(api->secureStore(), userId, pin);
    co_await send();
    co_await forgetPendingPin(api->secureStore(), userId, pin);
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
        query(QStringLiteral("SELECT * FROM locations WHERE biz_id = ? AND is_active = 1 ORDER BY name ASC"), {bizId}));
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
        background::call(*this, [api = &api(), id = user.id, pin = user.pin] { return holdPendingPin(api, id, pin); });
    }
    tx.commit();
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
            background::call(*this, [api = &api(), id, pin] { return holdPendingPin(api, id, pin); });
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
    ApiClient *client = &api();
    background::call(*this, [client, id, pin] {
        return sendPin(client, id, pin, [client, pin] { return client->changeMyPin(pin); });
    });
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
    ApiClient *client = &api();
    const QJsonObject body{{QStringLiteral("pin"), pin}};
    background::call(*this, [client, id, pin, body] {
        return sendPin(client, id, pin, [client, id, body] { return client->updateStaffMember(id, body); });
    });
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
    const QJsonObject body{{QStringLiteral("location"), optJson(locationId)}};
    background::push(*this, kUsers, id, [api = &api(), id, body] { return api->updateStaffMember(id, body); });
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
    const QJsonObject body{{QStringLiteral("position"), optJson(positionId)}};
    background::push(*this, kUsers, id, [api = &api(), id, body] { return api->updateStaffMember(id, body); });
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
    const QJsonObject body{{QStringLiteral("is_active"), active}};
    background::push(*this, kUsers, id, [api = &api(), id, body] { return api->updateStaffMember(id, body); });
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
    const QJsonObject body{{QStringLiteral("role"), UserRoleExt::serverText(role)}};
    background::push(*this, kUsers, id, [api = &api(), id, body] { return api->updateStaffMember(id, body); });
    tx.commit();
}

// --- positions ---

void AppDatabase::upsertPosition(const Position &position, bool isNew)
{
    const QJsonObject body{
        {QStringLiteral("id"), position.id},
        {QStringLiteral("name"), position.name},
        {QStringLiteral("permissions"), QJsonArray::fromStringList(position.permissions)},
    };

    Transaction tx(*this);
    insertOrReplace(kPositions, position.toJson());
    // Every holder's copy becomes the position's set, whatever the holder's
    // role; the holders' push state is left alone.
    exec(QStringLiteral("UPDATE users SET permissions = ? WHERE position_id = ?"),
         {permissionSetToJsonText(position.permissions), position.id});
    background::push(*this, kPositions, position.id, [api = &api(), id = position.id, body, isNew] {
        return isNew ? api->pushPosition(body) : api->updatePositionRemote(id, body);
    });
    tx.commit();
}

void AppDatabase::deletePosition(const QString &id)
{
    Transaction tx(*this);
    // Holders fall back to their role's default set.
    for (const QJsonObject &holder :
         select(QStringLiteral("SELECT id, role FROM users WHERE position_id = ?"), {id})) {
        exec(QStringLiteral("UPDATE users SET position_id = NULL, permissions = ? WHERE id = ?"),
             {permissionSetToJsonText(AppUser::permissionsFor(roleOf(holder), std::nullopt)), text(holder, "id")});
    }
    exec(QStringLiteral("DELETE FROM positions WHERE id = ?"), {id});
    // Sent even when no row was here: the service may hold the position
    // although this computer no longer does.
    background::call(*this, [api = &api(), id] { return api->deletePositionRemote(id); });
    tx.commit();
}

// --- locations ---

void AppDatabase::upsertLocation(const Location &location)
{
    const QJsonObject body{
        {QStringLiteral("id"), location.id},
        {QStringLiteral("name"), location.name},
        {QStringLiteral("address"), location.address.value_or(QString())},
        {QStringLiteral("phone"), location.phone.value_or(QString())},
        {QStringLiteral("type"), location.type},
        {QStringLiteral("is_active"), location.isActive},
    };

    Transaction tx(*this);
    insertOrReplace(kLocations, location.toJson());
    background::push(*this, kLocations, location.id, [api = &api(), body] { return api->pushLocation(body); });
    tx.commit();
}
