/*
 * Narrows stock batches to one location, or drops the warehouse ones when no location is chosen,
 * and recomputes item quantities from the batches passed on. Both functions work on lists taken by
 * value, so the caller's own lists keep their contents.
 */
#include "core/providers/stock_scope.h"

#include "shared/models/inventory_item.h"

#include <QHash>

namespace stockscope {

QList<InventoryBatch> inScope(QList<InventoryBatch> batches, const std::optional<QString> &location,
                              const QSet<QString> &warehouseIds)
{
    if (location) {
        // A batch without a location differs from a set location, so it is dropped here too.
        batches.removeIf([&location](const InventoryBatch &batch) { return batch.locationId != location; });
        return batches;
    }
    if (!warehouseIds.isEmpty()) {
        batches.removeIf([&warehouseIds](const InventoryBatch &batch) {
            return batch.locationId && warehouseIds.contains(*batch.locationId);
        });
    }
    return batches;
}

QList<InventoryItem> scopedItems(QList<InventoryItem> items, const QList<InventoryBatch> &scopedBatches,
                                const QMap<QString, int> *unitsInScope)
{
    QHash<QString, qint64> stock;
    stock.reserve(items.size());
    for (const InventoryBatch &batch : scopedBatches)
        stock[batch.itemId] += batch.qty;
    for (InventoryItem &item : items) {
        // Batches of 3 and 4 units give 7; an item without a batch gets 0, not its stored
        // quantity.
        if (!item.isSerialized)
            item.qty = static_cast<int>(stock.value(item.id, 0));
        else if (unitsInScope)
            item.qty = unitsInScope->value(item.id, 0);
    }
    return items;
}

} // namespace stockscope
