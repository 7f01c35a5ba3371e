#pragma once

// The location scope of stock, one rule for the shared lists and for the
// stock screens that read the stock off the interface thread.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

struct InventoryBatch;
struct InventoryItem;

namespace stockscope {

// The batches held at `location`; with none (all locations), every batch
// except those held at one of `warehouseIds` (batches without a location
// stay).
QList<InventoryBatch> inScope(QList<InventoryBatch> batches, const std::optional<QString> &location,
                              const QSet<QString> &warehouseIds);
// The items, each that is not serialized carrying as its quantity the sum
// of its batches among `scopedBatches` (0 without one); serialized items
// carry their units in stock in the scope, by item id, when `unitsInScope`
// is given (0 without one), and keep their stored quantity (every unit in
// stock) otherwise.
QList<InventoryItem> scopedItems(QList<InventoryItem> items, const QList<InventoryBatch> &scopedBatches,
                                const QMap<QString, int> *unitsInScope = nullptr);

} // namespace stockscope
