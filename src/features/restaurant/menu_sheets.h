#pragma once

// The sheets of the restaurant menu screen. Each opens over the window of
// `from`, returns when it closes and refreshes the shared lists itself
// after a change.

#include <QCoro/QCoroFwd>

#include <optional>

class QString;
class QWidget;
class SharedData;
struct Combo;
struct DishRecipe;
struct InventoryItem;
struct MenuRow;
struct ScreenArgs;

namespace restaurant {

// "Add Menu Item" (no row) or "Edit Menu Item".
QCoro::Task<void> openMenuItemForm(QWidget *from, ScreenArgs args, std::optional<MenuRow> existing);
// "New Combo" (no combo) or "Edit Combo".
QCoro::Task<void> openComboForm(QWidget *from, SharedData &data, std::optional<Combo> existing);
// "Cook <dish>" from the dish's recipe.
QCoro::Task<void> openCookSheet(QWidget *from, SharedData &data, DishRecipe recipe, InventoryItem dish);
// "Restock <item>": one more batch at the default location.
QCoro::Task<void> openRestockMenuItem(QWidget *from, SharedData &data, InventoryItem item);

// Where cooking takes and stocks: the signed-in user's own location, else
// the selling location chosen, else the location in scope (none: all).
std::optional<QString> cookingLocation(SharedData &data);

} // namespace restaurant
