#pragma once

// The one save of the restaurant's menu item form: the item, its recipe and
// its stock (one figure, or portions cooked from the recipe) in one
// transaction of the store.

#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class AppDatabase;
struct DishRecipe;

namespace menustore {

// The stock of a counted item as one figure (AppDatabase::setItemQty).
struct StockFigure
{
    int qty = 0;
    std::optional<double> costPrice;
    std::optional<QString> batchNo;
    std::optional<DateTime> batchDate;
};

// Portions cooked from the recipe (AppDatabase::produceBatch).
struct Cooking
{
    std::optional<QString> locationId;
    QList<std::pair<InventoryItem, double>> materials;
    QString note;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    double otherCost = 0;
    int portions = 0;
};

// Writes those of the form's fields of the item (name, category, unit,
// pieces per carton, prices) that it changed from `opened` (all of them
// without one) over the stored one, whose quantity stays the sum of its
// batches and whose cost and other fields stay as stored (a new item is
// written as given, with no stock), then
// its recipe when given (the lines and name changed from `openedRecipe`, all
// of them without one, over the recipe as stored now), then either its stock as one figure or the portions
// cooked. Without either the item's batches stay as they are. A shortage
// while cooking raises InsufficientMaterialException and leaves the store
// as it was.
void saveMenuItem(AppDatabase &db, const std::optional<InventoryItem> &opened, const InventoryItem &item,
                  const std::optional<DishRecipe> &openedRecipe, const std::optional<DishRecipe> &recipe,
                  const std::optional<StockFigure> &stock, const std::optional<Cooking> &cook);

} // namespace menustore
