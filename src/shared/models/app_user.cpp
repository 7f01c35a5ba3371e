/*
 * Reads and writes staff users and positions, and holds the role texts and the catalogue of
 * permission keys they rely on. permissionLabels decides which keys exist: isPermissionKey is
 * built from it, and parsePermissionSet uses that check to drop other keys whenever a user or
 * position is read. The groups, the role defaults and the legacy replacements repeat the keys by
 * hand and must be kept in step with it. A user's rights are then answered by has from the user's
 * own list, while permissionsFor works out the list that a role or position gives.
 */
#include "shared/models/app_user.h"

#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace UserRoleExt {

// Matches the storedText spellings exactly, case included. Any other text gives cashier, a role
// whose default permission list is empty.
UserRole fromString(const QString &text)
{
    if (text == u"owner")
        return UserRole::owner;
    if (text == u"manager")
        return UserRole::manager;
    if (text == u"stockController")
        return UserRole::stockController;
    return UserRole::cashier;
}

QString label(UserRole role)
{
    // There is no default branch, so a compiler can warn when a new role is not handled. Cashier
    // leaves the switch and shares the final return, which also covers a value outside the enum.
    switch (role) {
    case UserRole::owner:
        return QStringLiteral("Owner");
    case UserRole::manager:
        return QStringLiteral("Manager");
    case UserRole::stockController:
        return QStringLiteral("Stock Controller");
    case UserRole::cashier:
        break;
    }
    return QStringLiteral("Cashier");
}

QString storedText(UserRole role)
{
    switch (role) {
    case UserRole::owner:
        return QStringLiteral("owner");
    case UserRole::manager:
        return QStringLiteral("manager");
    case UserRole::stockController:
        return QStringLiteral("stockController");
    case UserRole::cashier:
        break;
    }
    return QStringLiteral("cashier");
}

// Differs from storedText for the stock controller alone; a new role gets its stored spelling here
// unless it is given a case of its own.
QString serverText(UserRole role)
{
    if (role == UserRole::stockController)
        return QStringLiteral("stock_controller");
    return storedText(role);
}

} // namespace UserRoleExt

// A key missing from this list is unknown to isPermissionKey and is dropped when a user or
// position is read, so removing or renaming one takes it from whoever holds it. A renamed key
// needs an entry in migrateLegacyPermissionKeys to be carried over.
const QList<std::pair<QString, QString>> &permissionLabels()
{
    static const QList<std::pair<QString, QString>> labels = {
        {QStringLiteral("void_sale"), QStringLiteral("Cancel a sale after it's done")},
        {QStringLiteral("override_checkout_price"), QStringLiteral("Change the price at checkout")},
        {QStringLiteral("process_returns"), QStringLiteral("Accept returns or exchanges")},
        {QStringLiteral("edit_inventory_item"), QStringLiteral("Edit an item's details")},
        {QStringLiteral("delete_inventory_item"), QStringLiteral("Delete an item from stock")},
        {QStringLiteral("adjust_stock"), QStringLiteral("Correct stock counts, record damage or loss")},
        {QStringLiteral("edit_expense"), QStringLiteral("Edit an expense")},
        {QStringLiteral("void_expense"), QStringLiteral("Delete an expense")},
        {QStringLiteral("edit_income"), QStringLiteral("Edit an income entry")},
        {QStringLiteral("void_income"), QStringLiteral("Delete an income entry")},
        {QStringLiteral("delete_supplier"), QStringLiteral("Delete a supplier")},
        {QStringLiteral("manage_pos_settings"), QStringLiteral("Change POS settings (fees, float, accounts)")},
        {QStringLiteral("manage_pos_day"), QStringLiteral("Open or close the POS day")},
        {QStringLiteral("void_pos_transaction"), QStringLiteral("Cancel a withdrawal/airtime/bills transaction")},
        {QStringLiteral("delete_raw_material"), QStringLiteral("Delete a raw material")},
        {QStringLiteral("manage_production_batches"), QStringLiteral("Cancel a production batch")},
        {QStringLiteral("manage_staff"), QStringLiteral("Add or edit staff, reset PINs")},
        {QStringLiteral("manage_locations"), QStringLiteral("Add or edit branches/warehouses")},
        {QStringLiteral("manage_modules"), QStringLiteral("Turn business features on or off")},
        {QStringLiteral("manage_business_settings"),
         QStringLiteral("Change VAT, pricing rules, and marketing settings")},
        {QStringLiteral("view_reports"), QStringLiteral("See sales, profit, and business reports")},
        {QStringLiteral("view_audit_log"), QStringLiteral("See the staff activity history")},
    };
    return labels;
}

// Places each key of permissionLabels in exactly one group. Nothing checks this at run time, so a
// key added there has to be added here by hand.
const QList<std::pair<QString, QStringList>> &permissionGroups()
{
    static const QList<std::pair<QString, QStringList>> groups = {
        {QStringLiteral("Sales"),
         {QStringLiteral("void_sale"), QStringLiteral("override_checkout_price"), QStringLiteral("process_returns")}},
        {QStringLiteral("Stock"),
         {QStringLiteral("edit_inventory_item"), QStringLiteral("delete_inventory_item"),
          QStringLiteral("adjust_stock")}},
        {QStringLiteral("Money"),
         {QStringLiteral("edit_expense"), QStringLiteral("void_expense"), QStringLiteral("edit_income"),
          QStringLiteral("void_income"), QStringLiteral("delete_supplier")}},
        {QStringLiteral("POS Agent Services"),
         {QStringLiteral("manage_pos_settings"), QStringLiteral("manage_pos_day"),
          QStringLiteral("void_pos_transaction")}},
        {QStringLiteral("Production"),
         {QStringLiteral("delete_raw_material"), QStringLiteral("manage_production_batches")}},
        {QStringLiteral("Team & Business"),
         {QStringLiteral("manage_staff"), QStringLiteral("manage_locations"), QStringLiteral("manage_modules"),
          QStringLiteral("manage_business_settings")}},
        {QStringLiteral("Reports"), {QStringLiteral("view_reports"), QStringLiteral("view_audit_log")}},
    };
    return groups;
}

// The manager gets every key except view_reports and the four that manage staff, locations,
// modules and business settings. The owner has no entry because AppUser::has lets that role
// through without looking at the list.
const QMap<UserRole, QStringList> &defaultRolePermissions()
{
    static const QMap<UserRole, QStringList> defaults = {
        {UserRole::manager,
         {QStringLiteral("void_sale"), QStringLiteral("override_checkout_price"), QStringLiteral("process_returns"),
          QStringLiteral("edit_inventory_item"), QStringLiteral("delete_inventory_item"),
          QStringLiteral("adjust_stock"), QStringLiteral("edit_expense"), QStringLiteral("void_expense"),
          QStringLiteral("edit_income"), QStringLiteral("void_income"), QStringLiteral("delete_supplier"),
          QStringLiteral("manage_pos_settings"), QStringLiteral("manage_pos_day"),
          QStringLiteral("void_pos_transaction"), QStringLiteral("delete_raw_material"),
          QStringLiteral("manage_production_batches"), QStringLiteral("view_audit_log")}},
        {UserRole::cashier, {}},
        {UserRole::stockController, {}},
    };
    return defaults;
}

bool isPermissionKey(const QString &key)
{
    // Built once, on the first call, so that later checks are a hash lookup and not a walk over
    // the labels.
    static const QSet<QString> known = [] {
        QSet<QString> keys;
        for (const auto &[k, label] : permissionLabels())
            keys.insert(k);
        return keys;
    }();
    return known.contains(key);
}

namespace {

const char *const kPermissionsField = "permissions";

// The ordinary text form of a decoded JSON element.
QString elementText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers are printed without a fraction or exponent: 3.0 gives "3", while 2.5 goes
        // to the line below. The limit is 2 to the power 53, from which a double no longer tells
        // neighbouring whole numbers apart; it also keeps the cast within qint64.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    // QJsonDocument takes only an array or an object at its top level, which is why the simple
    // values above are turned into text one by one.
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

// Keeps the first occurrence of each key, in the order given. For ["void_sale", "x", "void_sale"]
// the result is void_sale alone with knownOnly, and void_sale, x without it. An element that is
// not a string is compared by its text, so a number is dropped with knownOnly and kept as text
// without.
QStringList readPermissionList(const QJsonValue &raw, bool knownOnly)
{
    // arrayOrJsonText looks a value up by field name, so the bare value is wrapped in an object
    // under the name that the next line asks for.
    const QJsonObject holder{{QLatin1StringView(kPermissionsField), raw}};
    const QJsonArray elements = jsonread::arrayOrJsonText(holder, {kPermissionsField});
    QStringList keys;
    for (const QJsonValue &e : elements) {
        const QString text = elementText(e);
        if (knownOnly && !isPermissionKey(text))
            continue;
        if (!keys.contains(text))
            keys << text;
    }
    return keys;
}

void addOnce(QStringList &keys, const QString &key)
{
    if (!keys.contains(key))
        keys << key;
}

} // namespace

// Legacy keys such as "manage_records" are not in permissionLabels, so they are dropped here and
// not expanded. A list that may hold them has to go through decodeStoredPermissionList and
// migrateLegacyPermissionKeys first.
QStringList parsePermissionSet(const QJsonValue &raw)
{
    return readPermissionList(raw, true);
}

QStringList decodeStoredPermissionList(const QJsonValue &raw)
{
    return readPermissionList(raw, false);
}

// Keeps current keys, swaps each legacy key for its replacements and drops the rest, without
// duplicates. ["void_sales", "manage_records"] gives void_sale first, then the 13 other keys of
// manage_records, 14 in all. The replacements are current keys themselves, so a second run over
// the result changes nothing.
QStringList migrateLegacyPermissionKeys(const QStringList &keys)
{
    static const QList<std::pair<QString, QStringList>> legacy = {
        {QStringLiteral("manage_records"),
         {QStringLiteral("void_sale"), QStringLiteral("edit_inventory_item"), QStringLiteral("delete_inventory_item"),
          QStringLiteral("adjust_stock"), QStringLiteral("edit_expense"), QStringLiteral("void_expense"),
          QStringLiteral("edit_income"), QStringLiteral("void_income"), QStringLiteral("delete_supplier"),
          QStringLiteral("manage_pos_settings"), QStringLiteral("manage_pos_day"),
          QStringLiteral("void_pos_transaction"), QStringLiteral("delete_raw_material"),
          QStringLiteral("manage_production_batches")}},
        {QStringLiteral("void_sales"), {QStringLiteral("void_sale")}},
        {QStringLiteral("override_price"), {QStringLiteral("override_checkout_price")}},
    };
    QStringList out;
    for (const QString &key : keys) {
        if (isPermissionKey(key)) {
            addOnce(out, key);
            continue;
        }
        for (const auto &[old, replacements] : legacy) {
            if (old == key) {
                for (const QString &r : replacements)
                    addOnce(out, r);
                break;
            }
        }
    }
    return out;
}

QString permissionSetToJsonText(const QStringList &keys)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

// A missing role reads as cashier and a missing is_active as true. The permissions are the
// record's own; the position's set is not looked up here, only its id is kept.
AppUser AppUser::fromFields(const jsonread::FieldSource &src)
{
    AppUser u;
    u.id = jsonread::requireString(src, {"id"});
    u.bizId = jsonread::string(src, {"biz_id", "bizId"});
    u.name = jsonread::requireString(src, {"name"});
    u.phone = jsonread::requireString(src, {"phone"});
    u.pin = jsonread::string(src, {"pin"});
    u.role = UserRoleExt::fromString(jsonread::string(src, {"role"}, QStringLiteral("cashier")));
    u.isActive = jsonread::flag(src, {"is_active"}, true);
    u.locationId = jsonread::optString(src, {"location_id", "location", "locationId"});
    u.positionId = jsonread::optString(src, {"position_id", "position", "positionId"});
    u.permissions = parsePermissionSet(jsonread::pick(src, {"permissions"}));
    u.createdAt = jsonread::requireDateTime(src, {"created_at", "createdAt"});
    return u;
}

AppUser AppUser::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

// The role goes out as storedText because that is the spelling fromString reads back. The
// permissions go out as JSON text inside a string, not as a nested array, and readPermissionList
// takes them in that form.
QJsonObject AppUser::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("biz_id"), bizId},
        {QStringLiteral("name"), name},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("pin"), pin},
        {QStringLiteral("role"), UserRoleExt::storedText(role)},
        {QStringLiteral("is_active"), jsonwrite::flag(isActive)},
        {QStringLiteral("location_id"), jsonwrite::optString(locationId)},
        {QStringLiteral("position_id"), jsonwrite::optString(positionId)},
        {QStringLiteral("permissions"), permissionSetToJsonText(permissions)},
        {QStringLiteral("created_at"), jsonwrite::dateTime(createdAt)},
    };
}

// The owner passes for any key, even one that isPermissionKey does not know; other roles need the
// key in their own list, and the role defaults are not consulted.
bool AppUser::has(const QString &key) const
{
    return role == UserRole::owner || permissions.contains(key);
}

// A position's set replaces the role's defaults and is not merged with them, so a position with an
// empty set gives no permissions, even to a manager. Without one, a role that has no entry, such
// as the owner, gets an empty list.
QStringList AppUser::permissionsFor(UserRole role, const std::optional<QStringList> &positionSet)
{
    if (positionSet)
        return *positionSet;
    return defaultRolePermissions().value(role);
}

// Unknown permission keys are lost on reading, so writing the result back with toJson no longer
// holds them.
Position Position::fromFields(const jsonread::FieldSource &src)
{
    Position p;
    p.id = jsonread::requireString(src, {"id"});
    p.bizId = jsonread::string(src, {"biz_id", "bizId"});
    p.name = jsonread::requireString(src, {"name"});
    p.permissions = parsePermissionSet(jsonread::pick(src, {"permissions"}));
    p.createdAt = jsonread::requireDateTime(src, {"created_at", "createdAt"});
    p.updatedAt = jsonread::requireDateTime(src, {"updated_at", "updatedAt"});
    return p;
}

Position Position::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject Position::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("biz_id"), bizId},
        {QStringLiteral("name"), name},
        {QStringLiteral("permissions"), permissionSetToJsonText(permissions)},
        {QStringLiteral("created_at"), jsonwrite::dateTime(createdAt)},
        {QStringLiteral("updated_at"), jsonwrite::dateTime(updatedAt)},
    };
}
