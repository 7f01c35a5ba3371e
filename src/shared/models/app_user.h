#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace jsonread {
class FieldSource;
}

// The role of a sign-in account. The order is fixed: it is also the order in
// which the staff screens list the roles.
enum class UserRole { owner, manager, cashier, stockController };

namespace UserRoleExt {
// The role whose stored text is exactly `text` (case counts); every other
// text, the server's "stock_controller" and the empty text included, is a
// cashier. The pull turns the server's text into the stored one first.
UserRole fromString(const QString &text);
// What the staff screens show: "Owner", "Manager", "Cashier", "Stock Controller".
QString label(UserRole role);
// The text kept in the local row: "owner", "manager", "cashier", "stockController".
QString storedText(UserRole role);
// The text the service uses: as stored, except "stock_controller".
QString serverText(UserRole role);
} // namespace UserRoleExt

// The permission keys a position or an account may hold.
namespace PermissionKey {
inline const QString voidSale = QStringLiteral("void_sale");
inline const QString overrideCheckoutPrice = QStringLiteral("override_checkout_price");
inline const QString processReturns = QStringLiteral("process_returns");
inline const QString editInventoryItem = QStringLiteral("edit_inventory_item");
inline const QString deleteInventoryItem = QStringLiteral("delete_inventory_item");
inline const QString adjustStock = QStringLiteral("adjust_stock");
inline const QString editExpense = QStringLiteral("edit_expense");
inline const QString voidExpense = QStringLiteral("void_expense");
inline const QString editIncome = QStringLiteral("edit_income");
inline const QString voidIncome = QStringLiteral("void_income");
inline const QString deleteSupplier = QStringLiteral("delete_supplier");
inline const QString managePosSettings = QStringLiteral("manage_pos_settings");
inline const QString managePosDay = QStringLiteral("manage_pos_day");
inline const QString voidPosTransaction = QStringLiteral("void_pos_transaction");
inline const QString deleteRawMaterial = QStringLiteral("delete_raw_material");
inline const QString manageProductionBatches = QStringLiteral("manage_production_batches");
inline const QString manageStaff = QStringLiteral("manage_staff");
inline const QString manageLocations = QStringLiteral("manage_locations");
inline const QString manageModules = QStringLiteral("manage_modules");
inline const QString manageBusinessSettings = QStringLiteral("manage_business_settings");
inline const QString viewReports = QStringLiteral("view_reports");
inline const QString viewAuditLog = QStringLiteral("view_audit_log");
} // namespace PermissionKey

// Every known key with the label shown beside its check box, in the order
// the position editor lists them. A text is a known key exactly when it is a
// key here.
const QList<std::pair<QString, QString>> &permissionLabels();
// The position editor's groups, from title to keys, in display order; every
// key appears once.
const QList<std::pair<QString, QStringList>> &permissionGroups();
// The set each role holds when the account has no position. The owner has no
// entry: `AppUser::has` lets the owner through without looking at the set.
const QMap<UserRole, QStringList> &defaultRolePermissions();

bool isPermissionKey(const QString &key);

// The permission set of a stored or received value: none or empty text gives
// the empty set; text must be JSON of an array; otherwise it must be an
// array. Each element is taken as text and only known keys are kept, in the
// order first met, without repeats. Any other value throws ReadError.
QStringList parsePermissionSet(const QJsonValue &raw);
// The same reading without the filter: every element kept as text (repeats
// dropped), so that keys of older versions reach migrateLegacyPermissionKeys.
QStringList decodeStoredPermissionList(const QJsonValue &raw);
// Translates keys of older versions into today's keys: known keys stay,
// legacy keys become their replacements, anything else is dropped; no repeats.
QStringList migrateLegacyPermissionKeys(const QStringList &keys);
// The JSON text a permission set is stored as: an array in the set's order.
QString permissionSetToJsonText(const QStringList &keys);

// One sign-in account of the business.
struct AppUser
{
    QString id;
    QString bizId;
    QString name;
    QString phone;
    QString pin; // four digits as typed; never logged or shown
    UserRole role = UserRole::cashier;
    bool isActive = true;
    std::optional<QString> locationId; // none: all locations
    std::optional<QString> positionId;
    QStringList permissions; // a set kept in insertion order
    DateTime createdAt;

    static AppUser fromJson(const QJsonObject &json);

    static AppUser fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;

    // The owner passes every check, also for texts that are no key.
    bool has(const QString &key) const;

    bool canVoidSale() const { return has(PermissionKey::voidSale); }
    bool canOverrideCheckoutPrice() const { return has(PermissionKey::overrideCheckoutPrice); }
    bool canProcessReturns() const { return has(PermissionKey::processReturns); }
    bool canEditInventoryItem() const { return has(PermissionKey::editInventoryItem); }
    bool canDeleteInventoryItem() const { return has(PermissionKey::deleteInventoryItem); }
    bool canAdjustStock() const { return has(PermissionKey::adjustStock); }
    // The stock permission: any of editing or deleting an item and
    // adjusting stock (a cashier's Stock tab and "/stock" routes).
    bool hasStockPermission() const { return canEditInventoryItem() || canDeleteInventoryItem() || canAdjustStock(); }
    bool canEditExpense() const { return has(PermissionKey::editExpense); }
    bool canVoidExpense() const { return has(PermissionKey::voidExpense); }
    bool canVoidIncome() const { return has(PermissionKey::voidIncome); }
    bool canDeleteSupplier() const { return has(PermissionKey::deleteSupplier); }
    bool canManagePosSettings() const { return has(PermissionKey::managePosSettings); }
    bool canManagePosDay() const { return has(PermissionKey::managePosDay); }
    bool canVoidPosTransaction() const { return has(PermissionKey::voidPosTransaction); }
    bool canDeleteRawMaterial() const { return has(PermissionKey::deleteRawMaterial); }
    bool canManageProductionBatches() const { return has(PermissionKey::manageProductionBatches); }
    bool canManageStaff() const { return has(PermissionKey::manageStaff); }
    bool canManageLocations() const { return has(PermissionKey::manageLocations); }
    bool canManageModules() const { return has(PermissionKey::manageModules); }
    bool canManageBusinessSettings() const { return has(PermissionKey::manageBusinessSettings); }
    bool canViewReports() const { return has(PermissionKey::viewReports); }
    bool canViewAuditLog() const { return has(PermissionKey::viewAuditLog); }

    // The set to store for a user: the set of the user's position when one
    // is given (even an empty one), otherwise the role's default set.
    static QStringList permissionsFor(UserRole role, const std::optional<QStringList> &positionSet);
};

// A named set of permission keys the business gives to staff.
struct Position
{
    QString id;
    QString bizId;
    QString name;
    QStringList permissions;
    DateTime createdAt;
    DateTime updatedAt;

    static Position fromJson(const QJsonObject &json);

    static Position fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};
