// The rows of a shared list by id: what a list reads again after a write,
// instead of the whole list. Each statement keeps to what the list's own
// read holds (app_database_inventory.cpp, app_database_stock.cpp,
// app_database_customers.cpp) and orders as it does.

#include "core/storage/app_database.h"
#include "core/storage/sql_query.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The ids as one JSON text, read back by json_each: one statement for any
// number of ids.
QString idArray(const QStringList &ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

} // namespace

QList<InventoryItem> AppDatabase::getInventoryRows(const QString &bizId, const QStringList &ids)
{
    if (ids.isEmpty())
        return {};
    return sql::records<InventoryItem>(
        query(QStringLiteral("SELECT * FROM inventory WHERE biz_id = ? AND archived = 0 "
                             "AND id IN (SELECT value FROM json_each(?)) ORDER BY name ASC"),
              {bizId, idArray(ids)}));
}

QList<InventoryBatch> AppDatabase::getBatchRows(const QString &bizId, const QStringList &ids,
                                                const QStringList &itemIds)
{
    if (ids.isEmpty() && itemIds.isEmpty())
        return {};
    return sql::records<InventoryBatch>(
        query(QStringLiteral("SELECT b.* FROM inventory_batches b JOIN inventory i ON i.id = b.item_id "
                             "WHERE i.biz_id = ? AND b.qty > 0 AND i.archived = 0 "
                             "AND (b.id IN (SELECT value FROM json_each(?)) "
                             "OR b.item_id IN (SELECT value FROM json_each(?))) ORDER BY b.item_id, b.id"),
              {bizId, idArray(ids), idArray(itemIds)}));
}

QList<Customer> AppDatabase::getCustomerRows(const QString &bizId, const QStringList &ids)
{
    if (ids.isEmpty())
        return {};
    return sql::records<Customer>(
        query(QStringLiteral("SELECT * FROM customers WHERE biz_id = ? AND id IN (SELECT value FROM json_each(?)) "
                             "ORDER BY name ASC"),
              {bizId, idArray(ids)}));
}
