/*
 * Reads and writes a business's stock items, categories and units in the local database, and
 * registers the matching messages for the service. Item changes, archiving and deletions run
 * inside a Transaction, so the row and the message about it are committed together. A form save
 * goes through saveItemDetails, which merges the form over the stored row and then hands the
 * result to upsertInventoryItem for the write, the audit entry and a first push. Transactions are
 * therefore opened inside one another, and the outer commit comes last.
 */
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/storage/sql_query.h"
#include "core/storage/store_sql.h"
#include "shared/models/field_patch.h"
#include "shared/models/inventory_item.h"
#include "core/storage/background.h"
#include "shared/utils/helpers.h"

namespace {

// These names serve both as the table written and as the key of the push for the same row. The SQL
// below spells the tables out again, so a rename has to reach both.
const QString kInventory = QStringLiteral("inventory");
const QString kCategories = QStringLiteral("inventory_categories");
const QString kUnits = QStringLiteral("inventory_units");

// The readable list of what an edit changed, for the fields an owner checks
// when reviewing edits; empty when none of them changed.
QString describeItemEdit(const InventoryItem &before, const InventoryItem &after)
{
    static const QString arrow = QStringLiteral(" → ");
    QStringList changes;
    if (before.name != after.name)
        changes << QStringLiteral("Name: \"") + before.name + QStringLiteral("\"") + arrow + QStringLiteral("\"")
                       + after.name + QStringLiteral("\"");
    if (before.category != after.category)
        changes << QStringLiteral("Category: ") + before.category + arrow + after.category;
    if (before.unit != after.unit)
        changes << QStringLiteral("Unit: ") + before.unit + arrow + after.unit;
    if (before.costPrice != after.costPrice)
        changes << QStringLiteral("Cost: ") + formatNaira(before.costPrice) + arrow + formatNaira(after.costPrice);
    if (before.sellingPrice != after.sellingPrice)
        changes << QStringLiteral("Selling price: ") + formatNaira(before.sellingPrice) + arrow
                       + formatNaira(after.sellingPrice);
    if (before.lowAlert != after.lowAlert)
        changes << QStringLiteral("Low stock alert: ") + QString::number(before.lowAlert) + arrow
                       + QString::number(after.lowAlert);
    // A rename from Rice to Basmati with the alert moved from 5 to 10 gives: Name: "Rice" →
    // "Basmati"; Low stock alert: 5 → 10.
    return changes.join(QStringLiteral("; "));
}

} // namespace

QList<InventoryItem> AppDatabase::getInventory(const QString &bizId)
{
    return sql::records<InventoryItem>(
        query(QStringLiteral("SELECT * FROM inventory WHERE biz_id = ? AND archived = 0 ORDER BY name ASC"), {bizId}));
}

// Archived items are found too, unlike in the list and name lookups. upsertInventoryItem relies on
// this: an archived item must count as stored, or it would be inserted afresh.
std::optional<InventoryItem> AppDatabase::getInventoryItemById(const QString &id)
{
    return sql::firstRecord<InventoryItem>(rows(QStringLiteral("SELECT * FROM inventory WHERE id = ? LIMIT 1"), {id}));
}

namespace {

// The first item of the business, not archived (a raw material when asked),
// named `name` whatever its spaces around and the case of A to Z.
std::optional<InventoryItem> findNamed(AppDatabase &db, const QString &bizId, const QString &name,
                                       bool rawMaterialsOnly)
{
    const QString wanted = name.trimmed();
    // A blank name would otherwise match an item whose stored name is blank.
    if (wanted.isEmpty())
        return std::nullopt;
    // The last parameter switches the raw material test: 0 makes "? = 0" true for every row, while
    // 1 leaves the decision to is_raw_material. A search for " rice " finds "Rice".
    return sql::firstRecord<InventoryItem>(
        StoreSql(db).rows(QStringLiteral("SELECT * FROM inventory WHERE biz_id = ? AND archived = 0 "
                                         "AND LOWER(TRIM(name)) = LOWER(?) AND (? = 0 OR is_raw_material = 1) LIMIT 1"),
                          {bizId, wanted, rawMaterialsOnly ? 1 : 0}));
}

} // namespace

std::optional<InventoryItem> AppDatabase::findItemByName(const QString &bizId, const QString &name)
{
    return findNamed(*this, bizId, name, false);
}

std::optional<InventoryItem> AppDatabase::findRawMaterialByName(const QString &bizId, const QString &name)
{
    return findNamed(*this, bizId, name, true);
}

void AppDatabase::upsertInventoryItem(const InventoryItem &item, const std::optional<QString> &actorId,
                                      const std::optional<QString> &actorName)
{
    Transaction tx(*this);
    // Read before the write, since the old values choose between update and insert and are what
    // the audit text compares against.
    const auto stored = getInventoryItemById(item.id);
    const QJsonObject row = item.toJson();
    if (stored) {
        // Only the columns of the item's form are rewritten: replacing the
        // whole row would bring an archived item back into the lists and
        // forget that its cost was already booked.
        QStringList assignments;
        QVariantList values;
        // The JSON keys become column names as they are, so toJson must use the names of the
        // table's columns. Each placeholder is added together with its value to keep the two lists
        // in step.
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            if (it.key() == QStringLiteral("id"))
                continue;
            assignments << it.key() + QStringLiteral(" = ?");
            values << sql::toSqlValue(it.value());
        }
        // The id is bound last because its placeholder stands in the WHERE clause, after all the
        // assignments.
        values << item.id;
        exec(QStringLiteral("UPDATE inventory SET %1, synced = 0 WHERE id = ?")
                 .arg(assignments.join(QStringLiteral(", "))),
             values);
    } else {
        insertOrReplace(kInventory, row);
    }

    // A new item, or a save without both the actor's id and name, leaves no audit entry.
    if (stored && actorId && actorName) {
        const QString detail = describeItemEdit(*stored, item);
        // An edit that touches only the barcode or brand, for example, gives no text and is not
        // logged.
        if (!detail.isEmpty())
            addAuditLog(QStringLiteral("inventory_edit"), *actorId, *actorName, item.bizId, detail,
                        QStringLiteral("inventory"), item.name);
    }

    // The callback holds its own copy of the item, so it does not depend on the caller's reference
    // staying alive.
    background::pushRecord(*this, kInventory, item.id, [item] { return inventoryItemPushPayload(item); },
                           &ApiClient::pushInventoryItem);
    tx.commit();
}

// Returns the item as merged and stored, which can differ from what the form held.
InventoryItem AppDatabase::saveItemDetails(const InventoryItem &opened, const InventoryItem &edited,
                                           const std::optional<QString> &actorId,
                                           const std::optional<QString> &actorName)
{
    Transaction tx(*this);
    const std::optional<InventoryItem> stored = getInventoryItemById(edited.id);
    // If the form opened with a price of 500 and left it alone while the stored price became 600,
    // 600 stays; a name the form changed is written. Quantity is not among the form's fields, so a
    // stored item keeps its own.
    const InventoryItem item =
        formSave(stored, std::optional<InventoryItem>(opened), edited,
                 {"name", "category", "brand", "type", "size", "color", "barcode", "description", "pieces_per_carton",
                  "unit", "cost_price", "selling_price", "wholesale_price", "low_alert", "updated_at"});
    std::optional<QStringList> changed;
    // Compares the payloads before and after the merge. For a new item the list stays unset, and
    // the whole push made by the upsert stands.
    if (stored)
        changed = background::formPushKeys(*this, kInventory, item.id, inventoryItemPushPayload(*stored),
                                           inventoryItemPushPayload(item));
    upsertInventoryItem(item, actorId, actorName);
    // The service is told the fields the form changed and keeps the rest:
    // this push replaces the whole one just registered in this transaction.
    if (changed)
        background::push(*this, kInventory, item.id, inventoryItemPushPayload(item), &ApiClient::pushInventoryItem,
                         {.formKeys = std::move(changed)});
    tx.commit();
    return item;
}

void AppDatabase::archiveInventoryItem(const QString &id, const QString &actorId, const QString &actorName)
{
    Transaction tx(*this);
    const auto item = getInventoryItemById(id);
    // An unknown id ends here with nothing written, logged or sent.
    if (!item)
        return;
    // The row is kept and only marked, so it leaves the lists but can still be read by id.
    exec(QStringLiteral("UPDATE inventory SET archived = 1, archived_at = ? WHERE id = ?"), {nowLocal().toIso(), id});
    // With 12 in stock and the unit "bag" the entry reads "12 bag(s) in stock at time of removal".
    addAuditLog(QStringLiteral("inventory_archive"), actorId, actorName, item->bizId,
                QString::number(item->qty) + QStringLiteral(" ") + item->unit
                    + QStringLiteral("(s) in stock at time of removal"),
                QStringLiteral("inventory"), item->name);
    background::call(*this, apicall::archiveInventoryItem(id), item->bizId);
    tx.commit();
}

QList<InventoryCategory> AppDatabase::getInventoryCategories(const QString &bizId)
{
    return sql::records<InventoryCategory>(
        query(QStringLiteral("SELECT * FROM inventory_categories WHERE biz_id = ? ORDER BY name ASC"), {bizId}));
}

void AppDatabase::addInventoryCategory(const InventoryCategory &category)
{
    insertOrReplace(kCategories, category.toJson());
    background::push(*this, kCategories, category.id, inventoryCategoryPushPayload(category),
                     &ApiClient::pushInventoryCategory);
}

void AppDatabase::deleteInventoryCategory(const QString &id)
{
    Transaction tx(*this);
    // Only the category's row goes; items carry their category as text and are not touched here.
    exec(QStringLiteral("DELETE FROM inventory_categories WHERE id = ?"), {id});
    background::call(*this, apicall::deleteInventoryCategory(id));
    tx.commit();
}

QList<InventoryUnit> AppDatabase::getInventoryUnits(const QString &bizId)
{
    return sql::records<InventoryUnit>(
        query(QStringLiteral("SELECT * FROM inventory_units WHERE biz_id = ? ORDER BY name ASC"), {bizId}));
}

void AppDatabase::addInventoryUnit(const InventoryUnit &unit)
{
    // A unit whose id is already stored replaces that row.
    insertOrReplace(kUnits, unit.toJson());
    background::push(*this, kUnits, unit.id, inventoryUnitPushPayload(unit), &ApiClient::pushInventoryUnit);
}

void AppDatabase::deleteInventoryUnit(const QString &id)
{
    Transaction tx(*this);
    exec(QStringLiteral("DELETE FROM inventory_units WHERE id = ?"), {id});
    // Registered before the commit, so the local deletion is not kept without the call that tells
    // the service.
    background::call(*this, apicall::deleteInventoryUnit(id));
    tx.commit();
}
