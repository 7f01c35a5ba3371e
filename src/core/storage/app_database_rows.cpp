// The rows of a shared list by id: what a list reads again after a write,
// instead of the whole list. Each statement keeps to what the list's own
// read holds (app_database_inventory.cpp, app_database_stock.cpp,
// app_database_customers.cpp) and orders as it does; saleTimeAt gives the
// edge of the newest sales getSalesPage reads (app_database_sales.cpp).

#include "core/storage/app_database.h"
#include "core/storage/sql_query.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/sale.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The ids as one JSON text, read back by json_each: one statement for any
// number of ids. The statements start from the ids (CROSS JOIN keeps that
// order), so each row is found by its key, never by a scan of the list.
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
        query(QStringLiteral("SELECT i.* FROM json_each(?) j CROSS JOIN inventory i ON i.id = j.value "
                             "WHERE i.biz_id = ? AND i.archived = 0 ORDER BY i.name ASC"),
              {idArray(ids), bizId}));
}

QList<InventoryBatch> AppDatabase::getBatchRows(const QString &bizId, const QStringList &ids,
                                                const QStringList &itemIds)
{
    if (ids.isEmpty() && itemIds.isEmpty())
        return {};
    return sql::records<InventoryBatch>(
        query(QStringLiteral("SELECT b.* FROM json_each(?) j CROSS JOIN inventory_batches b ON b.id = j.value "
                             "CROSS JOIN inventory i ON i.id = b.item_id "
                             "WHERE i.biz_id = ? AND b.qty > 0 AND i.archived = 0 "
                             "UNION "
                             "SELECT b.* FROM json_each(?) j CROSS JOIN inventory_batches b ON b.item_id = j.value "
                             "CROSS JOIN inventory i ON i.id = b.item_id "
                             "WHERE i.biz_id = ? AND b.qty > 0 AND i.archived = 0 ORDER BY item_id, id"),
              {idArray(ids), bizId, idArray(itemIds), bizId}));
}

QMap<QString, int> AppDatabase::inStockUnitsAt(const QString &bizId, const QString &locationId,
                                               const QStringList &itemIds)
{
    QMap<QString, int> out;
    if (itemIds.isEmpty())
        return out;
    for (const QJsonObject &row :
         select(QStringLiteral("SELECT u.item_id, COUNT(*) AS n FROM json_each(?) j "
                               "CROSS JOIN device_units u ON u.item_id = j.value AND u.status = 'in_stock' "
                               "CROSS JOIN inventory i ON i.id = u.item_id "
                               "WHERE u.location_id = ? AND i.biz_id = ? GROUP BY u.item_id"),
                {idArray(itemIds), locationId, bizId}))
        out.insert(row.value(QStringLiteral("item_id")).toString(), row.value(QStringLiteral("n")).toInt());
    return out;
}

QStringList AppDatabase::getItemIdsOfUnits(const QStringList &unitIds)
{
    QStringList itemIds;
    if (unitIds.isEmpty())
        return itemIds;
    for (const QJsonObject &row :
         select(QStringLiteral("SELECT DISTINCT u.item_id FROM json_each(?) j CROSS JOIN device_units u ON u.id = j.value"),
                {idArray(unitIds)}))
        itemIds.append(row.value(QStringLiteral("item_id")).toString());
    return itemIds;
}

QList<Customer> AppDatabase::getCustomerRows(const QString &bizId, const QStringList &ids)
{
    if (ids.isEmpty())
        return {};
    return sql::records<Customer>(
        query(QStringLiteral("SELECT c.* FROM json_each(?) j CROSS JOIN customers c ON c.id = j.value "
                             "WHERE c.biz_id = ? ORDER BY c.name ASC"),
              {idArray(ids), bizId}));
}

std::optional<QString> AppDatabase::saleTimeAt(const QString &bizId, int offset)
{
    const QVariant time = scalar(QStringLiteral("SELECT created_at FROM sales WHERE biz_id = ? AND voided = 0 "
                                                "ORDER BY created_at DESC LIMIT 1 OFFSET ?"),
                                 {bizId, std::max(offset, 0)});
    return time.isValid() && !time.isNull() ? std::optional<QString>(time.toString()) : std::nullopt;
}

QList<Sale> AppDatabase::getSaleRows(const QStringList &ids)
{
    QList<Sale> sales;
    for (const QString &id : ids) {
        if (std::optional<Sale> sale = getSaleById(id))
            sales.append(std::move(*sale));
    }
    return sales;
}
