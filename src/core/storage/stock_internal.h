#pragma once

// Small pieces shared by the stock store's source files.

#include "shared/models/inventory_item.h"
#include "shared/utils/helpers.h"

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <optional>

// Stock leaves in whole pieces: a recipe line of 2.5 kg or a combo part of
// 0.5 takes the smallest whole number not below it. A product such as
// 0.7 × 10, which floating point makes 7.000000000000001, still takes 7.
inline qint64 wholePiecesFor(double qty)
{
    return qint64(std::ceil(qty - 1e-9));
}

// A new batch (new id) of stock arriving now; no expiry date or batch number.
inline InventoryBatch arrivingBatch(const QString &itemId, const std::optional<QString> &locationId, int qty,
                                    const std::optional<double> &costPrice, const DateTime &createdAt,
                                    const DateTime &now)
{
    InventoryBatch batch;
    batch.id = generateId();
    batch.itemId = itemId;
    batch.locationId = locationId;
    batch.qty = qty;
    batch.costPrice = costPrice;
    batch.createdAt = createdAt;
    batch.updatedAt = now;
    return batch;
}

// The stock movement log's statement: the events with their item, of the
// items that `condition` keeps (on e, b and i), and of batches at the
// location when one is given (a value bound after the condition's), in
// `order`.
inline QString stockMovementStatement(const QString &condition, bool atLocation, const char *order)
{
    QString statement = QStringLiteral("SELECT e.*, i.id AS item_id, i.name AS item_name, i.unit AS item_unit "
                                       "FROM inventory_batch_events e "
                                       "JOIN inventory_batches b ON e.batch_id = b.id "
                                       "JOIN inventory i ON b.item_id = i.id WHERE ")
        + condition;
    if (atLocation)
        statement += QStringLiteral(" AND b.location_id = ?");
    return statement + QLatin1String(order);
}

// The conditions of the business's log and of its log between two times.
inline const char *const kMovementsOfBusiness = "i.biz_id = ?";
inline const char *const kMovementsBetween = "i.biz_id = ? AND e.created_at >= ? AND e.created_at < ?";
inline const char *const kNewestMovementsFirst = " ORDER BY e.created_at DESC LIMIT ?";
