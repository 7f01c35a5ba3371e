/*
 * Pins down how users, roles, positions and permission keys are read, checked and written. Two
 * minimal JSON rows and fixed key lists serve as the reference. Data-driven slots change one thing
 * per case, pass the row through fromJson and usually back through toJson, and compare the stored
 * field. Permission lists are followed through decoding, legacy translation, filtering and the
 * checks on AppUser. Order counts in nearly every list comparison, so reordering a reference list
 * changes what is demanded of the models.
 */
#include "shared/models/app_user.h"
#include "shared/models/json_read.h"

#include "support/record_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Holds just the four fields a user row cannot do without; userReaderRefuses removes each in turn
// and expects a ReadError. Optional fields are left out on purpose, so a case that changes nothing
// shows the reader's default. Adding an optional field here would break those default cases.
const QJsonObject userRow{
    {"id", "usr-1"},
    {"name", "Ada Obi"},
    {"phone", "08031234567"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// The same idea for a position: id, name and both timestamps are required. The two times differ,
// so a reader that mixed up created_at and updated_at would be noticed.
const QJsonObject positionRow{
    {"id", "pos-1"},
    {"name", "Supervisor"},
    {"created_at", "2025-03-05T09:07:00.000"},
    {"updated_at", "2025-03-06T10:00:00.000"},
};

// All 22 current keys in the order that both permissionLabels() and the flattened
// permissionGroups() must give. A new key belongs here at its place in its group, and also needs a
// row in keysAndLabels_data and, if a getter tests it, an entry in getters.
const QStringList allKeys = {
    "void_sale",           "override_checkout_price", "process_returns",      "edit_inventory_item",
    "delete_inventory_item", "adjust_stock",          "edit_expense",         "void_expense",
    "edit_income",         "void_income",             "delete_supplier",      "manage_pos_settings",
    "manage_pos_day",      "void_pos_transaction",    "delete_raw_material",  "manage_production_batches",
    "manage_staff",        "manage_locations",        "manage_modules",       "manage_business_settings",
    "view_reports",        "view_audit_log",
};

// 17 of the 22 keys: the first 16 of allKeys plus "view_audit_log". A manager gets neither the
// four "Team & Business" keys nor "view_reports" by default. The comparison is between lists, so
// the order must match too.
const QStringList managerDefaults = {
    "void_sale",           "override_checkout_price", "process_returns",     "edit_inventory_item",
    "delete_inventory_item", "adjust_stock",          "edit_expense",        "void_expense",
    "edit_income",         "void_income",             "delete_supplier",     "manage_pos_settings",
    "manage_pos_day",      "void_pos_transaction",    "delete_raw_material", "manage_production_batches",
    "view_audit_log",
};

// What "manage_records" of older versions stands for, in its order.
const QStringList manageRecords = {
    "void_sale",    "edit_inventory_item", "delete_inventory_item", "adjust_stock",
    "edit_expense", "void_expense",        "edit_income",           "void_income",
    "delete_supplier", "manage_pos_settings", "manage_pos_day",    "void_pos_transaction",
    "delete_raw_material", "manage_production_batches",
};

using Getter = bool (AppUser::*)() const;

// Each getter with the key it must test; "edit_income" has none.
const QList<std::pair<QString, Getter>> getters = {
    {"void_sale", &AppUser::canVoidSale},
    {"override_checkout_price", &AppUser::canOverrideCheckoutPrice},
    {"process_returns", &AppUser::canProcessReturns},
    {"edit_inventory_item", &AppUser::canEditInventoryItem},
    {"delete_inventory_item", &AppUser::canDeleteInventoryItem},
    {"adjust_stock", &AppUser::canAdjustStock},
    {"edit_expense", &AppUser::canEditExpense},
    {"void_expense", &AppUser::canVoidExpense},
    {"void_income", &AppUser::canVoidIncome},
    {"delete_supplier", &AppUser::canDeleteSupplier},
    {"manage_pos_settings", &AppUser::canManagePosSettings},
    {"manage_pos_day", &AppUser::canManagePosDay},
    {"void_pos_transaction", &AppUser::canVoidPosTransaction},
    {"delete_raw_material", &AppUser::canDeleteRawMaterial},
    {"manage_production_batches", &AppUser::canManageProductionBatches},
    {"manage_staff", &AppUser::canManageStaff},
    {"manage_locations", &AppUser::canManageLocations},
    {"manage_modules", &AppUser::canManageModules},
    {"manage_business_settings", &AppUser::canManageBusinessSettings},
    {"view_reports", &AppUser::canViewReports},
    {"view_audit_log", &AppUser::canViewAuditLog},
};

// Turns an array into the text form in which a row stores its permissions, so one array can be
// tried both as text and as a decoded list.
QString jsonText(const QJsonArray &a)
{
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// The permissions are stored exactly as given; no role defaults are filled in. That lets a test
// give a manager an empty set and see what the set alone allows.
AppUser userWith(UserRole role, const QStringList &permissions)
{
    AppUser u;
    u.id = "usr-1";
    u.role = role;
    u.permissions = permissions;
    return u;
}

// Keeps the order and any repeats of the pairs, so comparing the result with allKeys also catches
// a key that is listed twice.
QStringList keysOf(const QList<std::pair<QString, QString>> &pairs)
{
    QStringList keys;
    for (const auto &p : pairs)
        keys << p.first;
    return keys;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row. The column names and
// types given to addColumn must match the QFETCH lines.
class TestUsers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // ---- roles ---------------------------------------------------------------

    void roleFromText_data()
    {
        // Roles travel through the tables as int and are cast back in the test, here and in the
        // later tables.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("role");
        QTest::newRow("owner") << "owner" << int(UserRole::owner);
        QTest::newRow("manager") << "manager" << int(UserRole::manager);
        QTest::newRow("cashier") << "cashier" << int(UserRole::cashier);
        QTest::newRow("stockController") << "stockController" << int(UserRole::stockController);
        // From here down each text falls back to cashier, whose default permission set is empty,
        // so an unreadable role gains nothing. Matching is exact: "stock_controller" is what
        // serverText writes, yet only the stored spelling "stockController" is read.
        QTest::newRow("server text is not read") << "stock_controller" << int(UserRole::cashier);
        QTest::newRow("capitalised Manager") << "Manager" << int(UserRole::cashier);
        QTest::newRow("upper-case OWNER") << "OWNER" << int(UserRole::cashier);
        QTest::newRow("padded") << " owner" << int(UserRole::cashier);
        QTest::newRow("empty") << "" << int(UserRole::cashier);
        QTest::newRow("unknown") << "admin" << int(UserRole::cashier);
    }
    void roleFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, role);
        QCOMPARE(int(UserRoleExt::fromString(text)), role);
    }

    void roleTexts_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("label");
        // For the first three roles the stored and the server text agree. Only the stock
        // controller tells them apart, so it is the row that would catch a mix-up of storedText
        // and serverText.
        QTest::newRow("owner") << int(UserRole::owner) << "owner" << "owner" << "Owner";
        QTest::newRow("manager") << int(UserRole::manager) << "manager" << "manager" << "Manager";
        QTest::newRow("cashier") << int(UserRole::cashier) << "cashier" << "cashier" << "Cashier";
        QTest::newRow("stock controller") << int(UserRole::stockController) << "stockController"
                                          << "stock_controller" << "Stock Controller";
    }
    void roleTexts()
    {
        QFETCH(int, role);
        QFETCH(QString, stored);
        QFETCH(QString, server);
        QFETCH(QString, label);
        const auto r = UserRole(role);
        QCOMPARE(UserRoleExt::storedText(r), stored);
        QCOMPARE(UserRoleExt::serverText(r), server);
        QCOMPARE(UserRoleExt::label(r), label);
        // Only the stored text has to lead back to the role. The same check with the server text
        // would fail for the stock controller, which would come back as cashier.
        QCOMPARE(UserRoleExt::fromString(stored), r);
    }

    // Inserting or moving an enumerator ahead of another would shift these numbers without any
    // compile error, and this test is what notices it. A new role can go after stockController
    // without changing them.
    void roleOrderIsFixed()
    {
        QCOMPARE(int(UserRole::owner), 0);
        QCOMPARE(int(UserRole::manager), 1);
        QCOMPARE(int(UserRole::cashier), 2);
        QCOMPARE(int(UserRole::stockController), 3);
    }

    // ---- permission keys --------------------------------------------------------

    void keysAndLabels_data()
    {
        // The labels and group titles are compared letter by letter, so a change of wording in the
        // models needs the same change here. The rows follow the order of allKeys.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("group");
        QTest::newRow("void_sale") << "void_sale" << "Cancel a sale after it's done" << "Sales";
        QTest::newRow("override_checkout_price")
            << "override_checkout_price" << "Change the price at checkout" << "Sales";
        QTest::newRow("process_returns") << "process_returns" << "Accept returns or exchanges" << "Sales";
        QTest::newRow("edit_inventory_item") << "edit_inventory_item" << "Edit an item's details" << "Stock";
        QTest::newRow("delete_inventory_item") << "delete_inventory_item" << "Delete an item from stock" << "Stock";
        QTest::newRow("adjust_stock") << "adjust_stock" << "Correct stock counts, record damage or loss" << "Stock";
        QTest::newRow("edit_expense") << "edit_expense" << "Edit an expense" << "Money";
        QTest::newRow("void_expense") << "void_expense" << "Delete an expense" << "Money";
        QTest::newRow("edit_income") << "edit_income" << "Edit an income entry" << "Money";
        QTest::newRow("void_income") << "void_income" << "Delete an income entry" << "Money";
        QTest::newRow("delete_supplier") << "delete_supplier" << "Delete a supplier" << "Money";
        QTest::newRow("manage_pos_settings")
            << "manage_pos_settings" << "Change POS settings (fees, float, accounts)" << "POS Agent Services";
        QTest::newRow("manage_pos_day") << "manage_pos_day" << "Open or close the POS day" << "POS Agent Services";
        QTest::newRow("void_pos_transaction")
            << "void_pos_transaction" << "Cancel a withdrawal/airtime/bills transaction" << "POS Agent Services";
        QTest::newRow("delete_raw_material") << "delete_raw_material" << "Delete a raw material" << "Production";
        QTest::newRow("manage_production_batches")
            << "manage_production_batches" << "Cancel a production batch" << "Production";
        QTest::newRow("manage_staff") << "manage_staff" << "Add or edit staff, reset PINs" << "Team & Business";
        QTest::newRow("manage_locations")
            << "manage_locations" << "Add or edit branches/warehouses" << "Team & Business";
        QTest::newRow("manage_modules") << "manage_modules" << "Turn business features on or off" << "Team & Business";
        QTest::newRow("manage_business_settings")
            << "manage_business_settings" << "Change VAT, pricing rules, and marketing settings" << "Team & Business";
        QTest::newRow("view_reports") << "view_reports" << "See sales, profit, and business reports" << "Reports";
        QTest::newRow("view_audit_log") << "view_audit_log" << "See the staff activity history" << "Reports";
    }
    void keysAndLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(QString, group);
        QVERIFY(isPermissionKey(key));
        // Stays empty if the key has no label, and the comparison then fails because each row
        // expects some text.
        QString foundLabel;
        for (const auto &[k, l] : permissionLabels())
            if (k == key)
                foundLabel = l;
        QCOMPARE(foundLabel, label);
        // Collects the titles of all groups that hold the key instead of stopping at the first. A
        // key placed in two groups gives two titles, one in no group gives none, and both differ
        // from the single title expected.
        QStringList groupsHolding;
        for (const auto &[title, keys] : permissionGroups())
            if (keys.contains(key))
                groupsHolding << title;
        QCOMPARE(groupsHolding, QStringList{group});
    }

    void keyTablesKeepTheirOrder()
    {
        // Equality with allKeys proves more than order: no key is missing, extra or repeated in
        // the label table.
        QCOMPARE(keysOf(permissionLabels()), allKeys);
        QStringList titles;
        QStringList grouped;
        // Joining the keys of the groups one after another must give allKeys again. The groups
        // therefore split the keys without gaps or overlaps, and label order and group order
        // cannot drift apart.
        for (const auto &[title, keys] : permissionGroups()) {
            titles << title;
            grouped << keys;
        }
        QCOMPARE(titles, (QStringList{"Sales", "Stock", "Money", "POS Agent Services", "Production",
                                      "Team & Business", "Reports"}));
        QCOMPARE(grouped, allKeys);
    }

    void unknownTextsAreNoKeys()
    {
        // A legacy key is not a current key, which is why parsePermissionSet drops
        // "manage_records" while migrateLegacyPermissionKeys can still translate it. Case matters,
        // and the empty text is no key.
        QVERIFY(!isPermissionKey("manage_records"));
        QVERIFY(!isPermissionKey("VOID_SALE"));
        QVERIFY(!isPermissionKey(""));
    }

    void roleDefaults()
    {
        const auto &defaults = defaultRolePermissions();
        QCOMPARE(defaults.value(UserRole::manager), managerDefaults);
        // Looking up a role that has no entry also gives an empty list, so contains() is needed to
        // tell "has an entry with no keys" from "has no entry". Cashier and stock controller are
        // the first case, the owner the second.
        QVERIFY(defaults.contains(UserRole::cashier));
        QVERIFY(defaults.value(UserRole::cashier).isEmpty());
        QVERIFY(defaults.contains(UserRole::stockController));
        QVERIFY(defaults.value(UserRole::stockController).isEmpty());
        QVERIFY(!defaults.contains(UserRole::owner));
    }

    // ---- has and the getters -------------------------------------------------------

    void eachGetterTestsItsOwnKey()
    {
        // 21 is the 22 keys less "edit_income". The fixed count stops an entry from being dropped
        // from the table unnoticed, since the loops below would simply test fewer getters.
        QCOMPARE(getters.size(), 21);
        for (const auto &[key, getter] : getters) {
            // A cashier holding a single key, so nothing but that key can make a getter true. An
            // owner would pass everything and prove nothing here.
            const AppUser u = userWith(UserRole::cashier, {key});
            // Each of the 21 users is put to all 21 getters, 441 checks in all. Exactly the getter
            // paired with the key may answer true, so two getters with swapped keys fail, and the
            // message names both keys.
            for (const auto &[otherKey, otherGetter] : getters)
                QVERIFY2((u.*otherGetter)() == (otherKey == key), qPrintable(key + " vs " + otherKey));
        }
        // edit_income is stored and granted but no getter tests it.
        const AppUser income = userWith(UserRole::cashier, {"edit_income"});
        QVERIFY(income.has("edit_income"));
        // Shows that the key has no side effect: holding "edit_income" must not open, for example,
        // canEditExpense or canVoidIncome.
        for (const auto &[key, getter] : getters)
            QVERIFY(!(income.*getter)());
    }

    void ownerPassesEveryCheck()
    {
        // The set is empty, so each true below comes from the role alone.
        const AppUser owner = userWith(UserRole::owner, {});
        for (const QString &key : allKeys)
            QVERIFY(owner.has(key));
        // For an owner, has() answers before it matters whether the key exists. A misspelt key in
        // calling code therefore goes unnoticed when tried as owner and shows only with another
        // role.
        QVERIFY(owner.has("no_such_key"));
        QVERIFY(owner.has(""));
        for (const auto &[key, getter] : getters)
            QVERIFY((owner.*getter)());
    }

    void othersPassOnlyWhatTheirSetHolds()
    {
        const AppUser manager = userWith(UserRole::manager, {"void_sale"});
        QVERIFY(manager.has("void_sale"));
        QVERIFY(!manager.has("adjust_stock")); // the set counts, not the role's defaults
        QVERIFY(!manager.has("no_such_key"));
        // An empty set stays empty for a manager. The defaults enter through permissionsFor when
        // the set is worked out, not when a permission is checked.
        const AppUser empty = userWith(UserRole::manager, {});
        QVERIFY(!empty.canVoidSale());
    }

    void stockPermission_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("stock");
        // Any one of the three keys of the "Stock" group is enough, and a key from another group
        // is not. The manager row shows that the role alone gives nothing, since only
        // "view_reports" is in the set; the owner passes with no keys at all.
        QTest::newRow("cashier, none") << int(UserRole::cashier) << QStringList{"void_sale"} << false;
        QTest::newRow("cashier, edit an item") << int(UserRole::cashier) << QStringList{"edit_inventory_item"} << true;
        QTest::newRow("cashier, delete an item") << int(UserRole::cashier) << QStringList{"delete_inventory_item"}
                                                 << true;
        QTest::newRow("cashier, adjust stock") << int(UserRole::cashier) << QStringList{"adjust_stock"} << true;
        QTest::newRow("manager, reports only") << int(UserRole::manager) << QStringList{"view_reports"} << false;
        QTest::newRow("owner") << int(UserRole::owner) << QStringList() << true;
    }
    // One rule says who holds a stock permission (the cashier's Stock tab
    // and the "/stock" routes both ask it).
    void stockPermission()
    {
        QFETCH(int, role);
        QFETCH(QStringList, keys);
        QFETCH(bool, stock);
        QCOMPARE(userWith(UserRole(role), keys).hasStockPermission(), stock);
    }

    // Follows the whole path from a position's keys through permissionsFor into the user's set and
    // on to the getter. The same role without a position falls back to the cashier defaults, which
    // are empty, and is refused.
    void cashierWithPositionMayVoidSales()
    {
        const QStringList positionSet{"void_sale"};
        AppUser withPosition = userWith(UserRole::cashier, AppUser::permissionsFor(UserRole::cashier, positionSet));
        // The keys are already in the user's set at this point; the id only records which position
        // they belong to.
        withPosition.positionId = "pos-1";
        QVERIFY(withPosition.canVoidSale());
        const AppUser without = userWith(UserRole::cashier, AppUser::permissionsFor(UserRole::cashier, std::nullopt));
        QVERIFY(!without.canVoidSale());
    }

    void permissionsFor_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<QStringList>("positionSet");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        // An empty position set is still a position and leaves the manager with no keys, while the
        // next row, with no position, gives all 17 defaults. Treating empty as absent would hand a
        // manager rights that the position withholds.
        QTest::newRow("manager, empty position set") << int(UserRole::manager) << true << none << none;
        QTest::newRow("manager, no position") << int(UserRole::manager) << false << none << managerDefaults;
        QTest::newRow("cashier, no position") << int(UserRole::cashier) << false << none << none;
        QTest::newRow("stock controller, no position") << int(UserRole::stockController) << false << none << none;
        QTest::newRow("owner has no entry") << int(UserRole::owner) << false << none << none;
        // The two keys stand in the opposite order to allKeys, so a version that sorted or rebuilt
        // the list from the key table would fail.
        QTest::newRow("position set unchanged, order kept")
            << int(UserRole::cashier) << true << QStringList{"view_reports", "void_sale"}
            << QStringList{"view_reports", "void_sale"};
        QTest::newRow("position set wins over manager defaults")
            << int(UserRole::manager) << true << QStringList{"manage_staff"} << QStringList{"manage_staff"};
    }
    void permissionsFor()
    {
        QFETCH(int, role);
        QFETCH(bool, hasPosition);
        QFETCH(QStringList, positionSet);
        QFETCH(QStringList, expected);
        // An empty list alone could mean either "position without keys" or "no position", so the
        // table carries a separate flag. It is turned here into an optional that is either set,
        // perhaps to an empty list, or nullopt.
        const std::optional<QStringList> given = hasPosition ? std::optional(positionSet) : std::nullopt;
        QCOMPARE(AppUser::permissionsFor(UserRole(role), given), expected);
    }

    // ---- stored permission lists --------------------------------------------------------

    void permissionLists_data()
    {
        // Each raw value is read in two ways: "known" is what parsePermissionSet gives, filtered
        // to current keys, and "everything" is what decodeStoredPermissionList gives, with legacy
        // and unknown texts still in it.
        QTest::addColumn<QJsonValue>("raw");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("everything");
        const QStringList none;
        const QJsonArray mixed{"void_sale", "manage_records", "bogus"};
        // Undefined is what QJsonObject::value() returns for a key that is not there, so this
        // stands for a row without the field. Absent, null and empty text all mean an empty list,
        // not an error.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << none << none;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << none << none;
        QTest::newRow("empty text") << QJsonValue("") << none << none;
        QTest::newRow("empty array text") << QJsonValue("[]") << none << none;
        QTest::newRow("text with legacy and unknown keys")
            << QJsonValue(jsonText(mixed)) << QStringList{"void_sale"}
            << QStringList{"void_sale", "manage_records", "bogus"};
        QTest::newRow("decoded list") << QJsonValue(mixed) << QStringList{"void_sale"}
                                      << QStringList{"void_sale", "manage_records", "bogus"};
        // The second "view_reports" is dropped and the first keeps its place, in both readings.
        // The result is in order of first appearance, not in the order of allKeys.
        QTest::newRow("first met order, no repeats")
            << QJsonValue(QJsonArray{"view_reports", "void_sale", "view_reports"})
            << QStringList{"view_reports", "void_sale"} << QStringList{"view_reports", "void_sale"};
        // A stray element does not spoil the list. The number 1 becomes "1" and null becomes the
        // four-letter text "null"; the filter then drops them because they are no keys, leaving
        // only "adjust_stock".
        QTest::newRow("elements of other kinds become text")
            << QJsonValue(QJsonArray{1, true, QJsonValue::Null, "adjust_stock", 2.5})
            << QStringList{"adjust_stock"} << QStringList{"1", "true", "null", "adjust_stock", "2.5"};
        // Neither case nor spaces are tidied up: both texts survive decoding unchanged, and
        // neither passes the filter.
        QTest::newRow("keys are exact") << QJsonValue(QJsonArray{"Void_Sale", " void_sale"}) << none
                                        << QStringList{"Void_Sale", " void_sale"};
    }
    void permissionLists()
    {
        QFETCH(QJsonValue, raw);
        QFETCH(QStringList, known);
        QFETCH(QStringList, everything);
        QCOMPARE(parsePermissionSet(raw), known);
        QCOMPARE(decodeStoredPermissionList(raw), everything);
    }

    void unreadablePermissionLists_data()
    {
        // Each of these values is present but is not a list, and must raise ReadError. Reading
        // them as an empty list would silently take away a user's permissions. Note the contrast
        // with the empty text in permissionLists_data, which is accepted.
        QTest::addColumn<QJsonValue>("raw");
        QTest::newRow("number") << QJsonValue(5);
        QTest::newRow("boolean") << QJsonValue(true);
        QTest::newRow("map") << QJsonValue(QJsonObject{{"void_sale", true}});
        QTest::newRow("text that is no JSON") << QJsonValue("void_sale");
        // Valid JSON is not enough: the text must hold an array. This row and the next parse as
        // JSON in themselves but hold a map and a single text.
        QTest::newRow("JSON text of a map") << QJsonValue("{\"void_sale\": true}");
        QTest::newRow("JSON text of a scalar") << QJsonValue("\"void_sale\"");
        QTest::newRow("cut-off JSON text") << QJsonValue("[\"void_sale\"");
    }
    void unreadablePermissionLists()
    {
        QFETCH(QJsonValue, raw);
        QVERIFY_THROWS_EXCEPTION(ReadError, parsePermissionSet(raw));
        // The unfiltered reading must refuse the same values, so the upgrade path fails loudly as
        // well instead of migrating a damaged list to an empty one.
        QVERIFY_THROWS_EXCEPTION(ReadError, decodeStoredPermissionList(raw));
    }

    void migrateLegacyKeys_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("migrated");
        // "manage_records" expands to 14 keys that begin with "void_sale". That key is already in
        // the result, so it is not added again, and "bogus" has no replacement and vanishes. What
        // remains is exactly manageRecords.
        QTest::newRow("known, manage_records, unknown")
            << QStringList{"void_sale", "manage_records", "bogus"} << manageRecords;
        // A legacy key can also stand for a single current key under an older spelling.
        QTest::newRow("renamed keys") << QStringList{"void_sales", "override_price"}
                                      << QStringList{"void_sale", "override_checkout_price"};
        QTest::newRow("known keys unchanged") << QStringList{"view_reports", "manage_staff"}
                                              << QStringList{"view_reports", "manage_staff"};
        // The 14 replacements follow "view_reports" because "manage_records" did, so the result
        // has 15 keys.
        QStringList afterReports{"view_reports"};
        afterReports << manageRecords;
        QTest::newRow("replacements come at the legacy key's place")
            << QStringList{"view_reports", "manage_records"} << afterReports;
        // "adjust_stock" was met first and keeps the front place, so the expansion adds only the
        // other 13 keys. The "void_sales" that follows becomes "void_sale", which the expansion
        // has already brought in, and adds nothing: 14 keys in total.
        QStringList adjustFirst{"adjust_stock"};
        for (const QString &k : manageRecords)
            if (k != "adjust_stock")
                adjustFirst << k;
        QTest::newRow("repeats ignored") << QStringList{"adjust_stock", "manage_records", "void_sales"} << adjustFirst;
        QTest::newRow("empty") << QStringList{} << QStringList{};
        QTest::newRow("only unknown") << QStringList{"bogus", "1", ""} << QStringList{};
    }
    void migrateLegacyKeys()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, migrated);
        QCOMPARE(migrateLegacyPermissionKeys(keys), migrated);
    }

    void upgradeReadsLegacyKeysFromStoredText()
    {
        // The upgrade path: decode without the filter, translate, write back.
        const QString stored = R"(["manage_records","override_price","gone"])";
        // The order of calls matters. parsePermissionSet in place of the plain decoding would drop
        // "manage_records" and "override_price" before they could be translated, and the user
        // would lose all 15 keys that come out here.
        const QStringList migrated = migrateLegacyPermissionKeys(decodeStoredPermissionList(stored));
        QStringList expected = manageRecords;
        expected << "override_checkout_price";
        QCOMPARE(migrated, expected);
        // After migration the filter has nothing left to remove, so writing the list as text and
        // reading it the normal way returns it whole and in order.
        QCOMPARE(parsePermissionSet(permissionSetToJsonText(migrated)), expected);
    }

    // ---- AppUser rows ------------------------------------------------------------------

    void userReader_data()
    {
        // A case names fields to put into userRow and fields to take out, then one field of the
        // written row and its value. Expectations are therefore in stored form: 1 and 0 for
        // is_active, JSON text for permissions, full timestamps.
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QStringList keep;
        const QJsonValue null(QJsonValue::Null);

        QTest::newRow("biz default") << none << keep << "biz_id" << QJsonValue("");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        QTest::newRow("biz_id before bizId")
            << QJsonObject{{"biz_id", "b1"}, {"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b1");
        // A null under the first name counts as absent, so the next name is tried. Checking only
        // whether the key exists would stop at the null and lose "b2".
        QTest::newRow("null biz_id falls to bizId")
            << QJsonObject{{"biz_id", null}, {"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        QTest::newRow("pin default") << none << keep << "pin" << QJsonValue("");
        // The PIN is text throughout; as a number "0042" would shrink to 42.
        QTest::newRow("pin kept as typed") << QJsonObject{{"pin", "0042"}} << keep << "pin" << QJsonValue("0042");

        QTest::newRow("role default") << none << keep << "role" << QJsonValue("cashier");
        QTest::newRow("role null") << QJsonObject{{"role", null}} << keep << "role" << QJsonValue("cashier");
        QTest::newRow("role manager") << QJsonObject{{"role", "manager"}} << keep << "role" << QJsonValue("manager");
        QTest::newRow("role stockController")
            << QJsonObject{{"role", "stockController"}} << keep << "role" << QJsonValue("stockController");
        // The reader goes through the stored spelling only, so a row carrying the server's text
        // for this role turns into a cashier without any error.
        QTest::newRow("role stock_controller reads cashier")
            << QJsonObject{{"role", "stock_controller"}} << keep << "role" << QJsonValue("cashier");
        QTest::newRow("role Manager reads cashier")
            << QJsonObject{{"role", "Manager"}} << keep << "role" << QJsonValue("cashier");

        // Missing and null mean active. Once a value is present, only 1 and true count as active:
        // the text "1" and the number 2 both give 0, with no ReadError.
        QTest::newRow("active missing") << none << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active null") << QJsonObject{{"is_active", null}} << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active 1") << QJsonObject{{"is_active", 1}} << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active true") << QJsonObject{{"is_active", true}} << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active 0") << QJsonObject{{"is_active", 0}} << keep << "is_active" << QJsonValue(0);
        QTest::newRow("active false") << QJsonObject{{"is_active", false}} << keep << "is_active" << QJsonValue(0);
        QTest::newRow("active text 1") << QJsonObject{{"is_active", "1"}} << keep << "is_active" << QJsonValue(0);
        QTest::newRow("active 2") << QJsonObject{{"is_active", 2}} << keep << "is_active" << QJsonValue(0);
        // Unlike bizId, locationId and positionId, the camel-case name is ignored here. The 0 has
        // no effect and the default 1 is written.
        QTest::newRow("isActive is not read")
            << QJsonObject{{"isActive", 0}} << keep << "is_active" << QJsonValue(1);

        QTest::newRow("location absent") << none << keep << "location_id" << null;
        QTest::newRow("location_id") << QJsonObject{{"location_id", "l1"}} << keep << "location_id" << QJsonValue("l1");
        QTest::newRow("server location") << QJsonObject{{"location", "l2"}} << keep << "location_id" << QJsonValue("l2");
        QTest::newRow("locationId") << QJsonObject{{"locationId", "l3"}} << keep << "location_id" << QJsonValue("l3");
        // The order of preference is location_id, location, locationId. All three are given with
        // different values, so the result shows which one was taken.
        QTest::newRow("location_id before location")
            << QJsonObject{{"location_id", "l1"}, {"location", "l2"}, {"locationId", "l3"}} << keep << "location_id"
            << QJsonValue("l1");
        QTest::newRow("location before locationId")
            << QJsonObject{{"location", "l2"}, {"locationId", "l3"}} << keep << "location_id" << QJsonValue("l2");
        QTest::newRow("null location_id falls through")
            << QJsonObject{{"location_id", null}, {"location", null}, {"locationId", "l3"}} << keep << "location_id"
            << QJsonValue("l3");

        QTest::newRow("position absent") << none << keep << "position_id" << null;
        QTest::newRow("position_id before position")
            << QJsonObject{{"position_id", "p1"}, {"position", "p2"}} << keep << "position_id" << QJsonValue("p1");
        QTest::newRow("server position") << QJsonObject{{"position", "p2"}} << keep << "position_id" << QJsonValue("p2");
        QTest::newRow("positionId") << QJsonObject{{"positionId", "p3"}} << keep << "position_id" << QJsonValue("p3");

        QTest::newRow("permissions missing") << none << keep << "permissions" << QJsonValue("[]");
        QTest::newRow("permissions empty text") << QJsonObject{{"permissions", ""}} << keep << "permissions"
                                                << QJsonValue("[]");
        // An ordinary read filters but does not translate: "manage_records" is lost here rather
        // than expanded. Old rows therefore have to pass through migrateLegacyPermissionKeys
        // before they are read and written back as users.
        QTest::newRow("permissions text, legacy and unknown dropped")
            << QJsonObject{{"permissions", R"(["void_sale","manage_records","bogus"])"}} << keep << "permissions"
            << QJsonValue(R"(["void_sale"])");
        QTest::newRow("permissions from a server list")
            << QJsonObject{{"permissions", QJsonArray{"view_reports", "adjust_stock"}}} << keep << "permissions"
            << QJsonValue(R"(["view_reports","adjust_stock"])");

        // created_at has to be removed as well, because userRow already holds one and it would win
        // over createdAt, as the next case shows.
        QTest::newRow("createdAt") << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << QStringList{"created_at"}
                                   << "created_at" << QJsonValue("2025-01-02T03:04:05.000");
        QTest::newRow("created_at before createdAt")
            << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << keep << "created_at"
            << QJsonValue("2025-03-05T09:07:00.000");
        // A date without a time is read as midnight, and the written form gains the time and three
        // decimals.
        QTest::newRow("null created_at falls to createdAt")
            << QJsonObject{{"created_at", null}, {"createdAt", "2025-01-02"}} << keep << "created_at"
            << QJsonValue("2025-01-02T00:00:00.000");
        // Six decimals are written only when there are microseconds to keep; the cases above,
        // without any, get three.
        QTest::newRow("microseconds kept")
            << QJsonObject{{"created_at", "2025-01-02T03:04:05.123456"}} << keep << "created_at"
            << QJsonValue("2025-01-02T03:04:05.123456");
    }
    void userReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        // Reading and writing in one go means a failure may lie in either fromJson or toJson. The
        // round-trip test below looks at the members as well and helps to tell which.
        const QJsonObject written = AppUser::fromJson(changedRow(userRow, set, removed)).toJson();
        // value() gives Undefined for a missing key, which is not equal to null. The cases that
        // expect null therefore also demand that toJson writes the key.
        QCOMPARE(written.value(field), expected);
    }

    void userReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        const QJsonObject none;
        const QJsonValue null(QJsonValue::Null);
        // The four fields of userRow are each required. Null does not help: an id that is present
        // but null is refused like a missing one.
        QTest::newRow("id missing") << none << QStringList{"id"};
        QTest::newRow("name missing") << none << QStringList{"name"};
        QTest::newRow("phone missing") << none << QStringList{"phone"};
        QTest::newRow("created_at missing") << none << QStringList{"created_at"};
        QTest::newRow("id null") << QJsonObject{{"id", null}} << QStringList{};
        // Fields of the wrong kind are refused, not converted, unlike the elements inside a
        // permission list. For a phone number conversion would do harm, since the number form has
        // already lost the leading zero of "08031234567".
        QTest::newRow("id a number") << QJsonObject{{"id", 7}} << QStringList{};
        QTest::newRow("phone a number") << QJsonObject{{"phone", 8031234567.0}} << QStringList{};
        QTest::newRow("pin a number") << QJsonObject{{"pin", 1234}} << QStringList{};
        QTest::newRow("role a number") << QJsonObject{{"role", 1}} << QStringList{};
        QTest::newRow("biz_id a number") << QJsonObject{{"biz_id", 3}} << QStringList{};
        // The server name "location" must hold the id itself; an embedded object with an id inside
        // is not unpacked.
        QTest::newRow("location a map") << QJsonObject{{"location", QJsonObject{{"id", "l1"}}}} << QStringList{};
        QTest::newRow("permissions a number") << QJsonObject{{"permissions", 3}} << QStringList{};
        QTest::newRow("permissions text no JSON") << QJsonObject{{"permissions", "void_sale"}} << QStringList{};
        // Only a readable date text is taken. There is no fallback to the present time, and a
        // plain number is not interpreted as a time.
        QTest::newRow("created_at unreadable") << QJsonObject{{"created_at", "yesterday"}} << QStringList{};
        QTest::newRow("created_at a number") << QJsonObject{{"created_at", 1741165620}} << QStringList{};
    }
    void userReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, AppUser::fromJson(changedRow(userRow, set, removed)));
    }

    void userRoundTrip()
    {
        // Each member gets a value that differs from the reader's default, such as false for
        // isActive and a role other than cashier. A field forgotten by either toJson or fromJson
        // then shows as a difference.
        AppUser u;
        u.id = "usr-9";
        u.bizId = "biz-1";
        u.name = "Tunde Bakare";
        u.phone = "08098765432";
        u.pin = "0907";
        u.role = UserRole::stockController;
        u.isActive = false;
        u.locationId = "loc-2";
        u.positionId = "pos-3";
        u.permissions = {"view_reports", "adjust_stock"};
        u.createdAt = DateTime::fromLocal(2025, 3, 5, 9, 7, 0, 0, 123);

        const QJsonObject row = u.toJson();
        // QJsonObject returns its keys sorted, so the list is alphabetical whatever order toJson
        // writes in. Comparing the whole list also catches a field that is added or renamed.
        QCOMPARE(row.keys(), (QStringList{"biz_id", "created_at", "id", "is_active", "location_id", "name", "permissions",
                                          "phone", "pin", "position_id", "role"}));
        QCOMPARE(row.value("role"), QJsonValue("stockController"));
        QCOMPARE(row.value("is_active"), QJsonValue(0));
        QCOMPARE(row.value("permissions"), QJsonValue(R"(["view_reports","adjust_stock"])"));
        // The last two arguments of fromLocal are milliseconds and microseconds, so 0 and 123 give
        // the decimals 000123.
        QCOMPARE(row.value("created_at"), QJsonValue("2025-03-05T09:07:00.000123"));

        const AppUser back = AppUser::fromJson(row);
        // Comparing rows covers all written fields at once, but a value that toJson alters the
        // same way each time would slip through. The members compared below close that gap for
        // role, permissions, time and PIN.
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.role, UserRole::stockController);
        QCOMPARE(back.permissions, u.permissions);
        QCOMPARE(back.createdAt, u.createdAt);
        QCOMPARE(back.pin, u.pin);
    }

    void userWithoutOptionalsWritesNulls()
    {
        const AppUser u = AppUser::fromJson(userRow);
        QVERIFY(u.isActive);
        QVERIFY(u.permissions.isEmpty());
        QCOMPARE(u.role, UserRole::cashier);
        const QJsonObject row = u.toJson();
        // An unset location or position is written as an explicit null rather than left out, so a
        // row always has the same keys. Reading that row again must give the same row, which the
        // last line checks.
        QVERIFY(row.contains("location_id") && row.value("location_id").isNull());
        QVERIFY(row.contains("position_id") && row.value("position_id").isNull());
        QCOMPARE(AppUser::fromJson(row).toJson(), row);
    }

    // ---- Position rows -------------------------------------------------------------------

    void positionReader_data()
    {
        // Works like userReader_data, with positionRow as the base. The unchanged row has no
        // biz_id and no permissions, so these show their defaults.
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QStringList keep;
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("biz default") << none << keep << "biz_id" << QJsonValue("");
        QTest::newRow("biz_id before bizId")
            << QJsonObject{{"biz_id", "b1"}, {"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b1");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        QTest::newRow("permissions missing") << none << keep << "permissions" << QJsonValue("[]");
        QTest::newRow("permissions null") << QJsonObject{{"permissions", null}} << keep << "permissions"
                                          << QJsonValue("[]");
        // The legacy key is dropped without being expanded, and the repeated "manage_staff" is
        // kept once, so three elements become a list of one.
        QTest::newRow("permissions filtered")
            << QJsonObject{{"permissions", QJsonArray{"manage_records", "manage_staff", "manage_staff"}}} << keep
            << "permissions" << QJsonValue(R"(["manage_staff"])");
        QTest::newRow("createdAt") << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << QStringList{"created_at"}
                                   << "created_at" << QJsonValue("2025-01-02T03:04:05.000");
        // As with created_at, the snake-case field must go first, or its value from positionRow
        // would win.
        QTest::newRow("updatedAt") << QJsonObject{{"updatedAt", "2025-01-03T03:04:05"}} << QStringList{"updated_at"}
                                   << "updated_at" << QJsonValue("2025-01-03T03:04:05.000");
        QTest::newRow("updated_at before updatedAt")
            << QJsonObject{{"updatedAt", "2025-01-03T03:04:05"}} << keep << "updated_at"
            << QJsonValue("2025-03-06T10:00:00.000");
    }
    void positionReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = Position::fromJson(changedRow(positionRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    void positionReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        const QJsonObject none;
        // updated_at is required in addition to created_at, and there is no fallback from one to
        // the other: removing updated_at raises ReadError although created_at is still there.
        QTest::newRow("id missing") << none << QStringList{"id"};
        QTest::newRow("name missing") << none << QStringList{"name"};
        QTest::newRow("created_at missing") << none << QStringList{"created_at"};
        QTest::newRow("updated_at missing") << none << QStringList{"updated_at"};
        QTest::newRow("name a number") << QJsonObject{{"name", 5}} << QStringList{};
        // An empty map is refused too. It is the kind of value that counts, not whether there is
        // anything in it.
        QTest::newRow("permissions a map") << QJsonObject{{"permissions", QJsonObject{}}} << QStringList{};
        // The text has the shape of a date, but there is no month 13. The reader must refuse it
        // rather than roll over into the next year.
        QTest::newRow("updated_at unreadable") << QJsonObject{{"updated_at", "2025-13-01"}} << QStringList{};
    }
    void positionReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Position::fromJson(changedRow(positionRow, set, removed)));
    }

    void positionRoundTrip()
    {
        Position p;
        p.id = "pos-2";
        p.bizId = "biz-1";
        p.name = "Senior cashier";
        p.permissions = {"void_sale", "process_returns"};
        p.createdAt = DateTime::fromLocal(2025, 1, 2, 3, 4, 5);
        // Differs from createdAt in every part and has 789 milliseconds but no microseconds, so it
        // must be written with exactly three decimals.
        p.updatedAt = DateTime::fromLocal(2025, 2, 3, 4, 5, 6, 789);
        const QJsonObject row = p.toJson();
        QCOMPARE(row.keys(), (QStringList{"biz_id", "created_at", "id", "name", "permissions", "updated_at"}));
        QCOMPARE(row.value("permissions"), QJsonValue(R"(["void_sale","process_returns"])"));
        QCOMPARE(row.value("updated_at"), QJsonValue("2025-02-03T04:05:06.789"));
        const Position back = Position::fromJson(row);
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.permissions, p.permissions);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include below it brings in
// the meta-object code for TestUsers; with Q_OBJECT in a .cpp file, that has to come after the
// class definition.
QTEST_GUILESS_MAIN(TestUsers)
#include "tst_users.moc"
