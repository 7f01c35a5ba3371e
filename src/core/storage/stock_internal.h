#pragma once

// Small pieces shared by the stock store's source files.

#include "shared/models/inventory_item.h"
#include "shared/utils/helpers.h"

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
