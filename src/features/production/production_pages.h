#pragma once

// The producer's pages that other areas open (the restaurant's kitchen and
// menu form use the same raw materials, suppliers and history pages). Each
// opens a full page over the screen holding `from` and returns when it goes.

#include "shared/models/inventory_item.h"

#include <QCoro/QCoroFwd>

#include <optional>

class QWidget;
struct ScreenArgs;
class SharedData;

namespace production {

QCoro::Task<void> openRawMaterials(QWidget *from, const ScreenArgs &args);
QCoro::Task<void> openSuppliers(QWidget *from, const ScreenArgs &args);
QCoro::Task<void> openProductionHistory(QWidget *from, const ScreenArgs &args);

// The receive sheet: a new raw material (no item) or a delivery of one.
// Answers the stored raw material, or nothing when closed without saving.
QCoro::Task<std::optional<InventoryItem>> openReceiveRawMaterial(QWidget *from, SharedData &data,
                                                                 std::optional<InventoryItem> item = std::nullopt);

} // namespace production
