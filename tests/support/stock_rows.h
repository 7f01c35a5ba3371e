/*
 * Builds stock rows for a test and reads back what the store and the fake service made of them.
 * The item and batch builders only fill a model in memory, so the test has to save it itself,
 * while locations go straight into the fixture's database. The readers query the tables or the
 * recorded requests directly, so they show what was stored or sent and not what a model object
 * still holds.
 */
#pragma once

// Items, locations and batches for the stock store tests. Header-only; use
// with StoreFixture.

#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "support/record_rows.h"
#include "support/store_fixture.h"

#include <QJsonObject>

#include <optional>

namespace stockrows {

inline InventoryItem item(const QString &bizId, const QString &id, const QString &name, double cost = 0)
{
    InventoryItem i;
    i.id = id;
    i.bizId = bizId;
    i.name = name;
    i.unit = QStringLiteral("Pack");
    i.qty = 0;
    i.costPrice = cost;
    // A cost of 250 sells at 500; with the default cost of 0 the selling price is 0 too.
    i.sellingPrice = cost * 2;
    i.createdAt = at("2025-01-01T08:00:00.000");
    i.updatedAt = i.createdAt;
    return i;
}

inline void addLocation(StoreFixture &f, const QString &id, bool isDefault = false,
                        const QString &type = Location::typeBranch)
{
    Location l;
    l.id = id;
    l.bizId = f.bizId;
    l.name = id;
    l.type = type;
    l.isDefault = isDefault;
    l.createdAt = at("2025-01-01T08:00:00.000");
    l.updatedAt = l.createdAt;
    f.db->upsertLocation(l);
}

inline InventoryBatch batch(const QString &id, const QString &itemId, int qty,
                            const std::optional<QString> &locationId = std::nullopt,
                            const char *expiry = nullptr, std::optional<double> cost = std::nullopt,
                            const char *created = "2025-01-02T08:00:00.000")
{
    InventoryBatch b;
    b.id = id;
    b.itemId = itemId;
    b.locationId = locationId;
    b.qty = qty;
    // Null leaves the batch with no expiry date; other text must parse, since at() dereferences
    // the result unchecked.
    if (expiry)
        b.expiryDate = at(expiry);
    b.costPrice = cost;
    b.createdAt = at(created);
    b.updatedAt = b.createdAt;
    return b;
}

inline int count(StoreFixture &f, const QString &table, const QString &where = QStringLiteral("1"),
                 const QVariantList &args = {})
{
    // `table` and `where` become part of the SQL text, and `args` fill the ? marks in order: "qty
    // > ?" with {0} counts rows above zero. The default "1" is true for every row, so the whole
    // table is counted.
    return f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), args).toInt();
}

inline int itemQty(StoreFixture &f, const QString &itemId)
{
    // Reads the item row's own qty column, not a sum over its batches.
    return f.value(QStringLiteral("inventory"), itemId, QStringLiteral("qty")).toInt();
}

inline int batchQty(StoreFixture &f, const QString &batchId)
{
    return f.value(QStringLiteral("inventory_batches"), batchId, QStringLiteral("qty")).toInt();
}

// The bodies the fake service received on `path` (POST unless told).
inline QList<QJsonObject> bodiesTo(StoreFixture &f, const QString &path, const QByteArray &method = "POST")
{
    QList<QJsonObject> bodies;
    for (const auto &request : f.fake.requestsTo(path, method))
        bodies << request.jsonObject();
    return bodies;
}

// The newest audit entry's detail, or empty when there is none.
inline QString lastAuditDetail(StoreFixture &f, const QString &action)
{
    return f.sql().scalar(QStringLiteral("SELECT detail FROM audit_log WHERE action = ? ORDER BY created_at DESC LIMIT 1"),
                        {action})
        .toString();
}

} // namespace stockrows
