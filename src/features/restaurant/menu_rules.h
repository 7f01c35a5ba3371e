#pragma once

// The rules of the restaurant menu, without widgets: the entries listed
// (services and items together), the advanced menu mode, the tabs, the
// texts of rows and quantities, and what the menu item form, the cook sheet
// and the combo form read from what was typed.

#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Business;

// One entry of the menu, made from a service (not counted) or an item.
struct MenuRow
{
    QString id;
    QString name;
    QString unit;
    double price = 0;
    bool isItem = false;
    int qty = 0;
    std::optional<Service> service;
    std::optional<InventoryItem> item;

    static MenuRow fromService(const Service &service);
    static MenuRow fromInventory(const InventoryItem &item);

    // The same entry showing the same figures.
    friend bool operator==(const MenuRow &a, const MenuRow &b)
    {
        return a.id == b.id && a.name == b.name && a.unit == b.unit && a.price == b.price && a.isItem == b.isItem
               && a.qty == b.qty;
    }
};

// One line of the cook sheet: what the portions typed need of an ingredient.
struct CookNeed
{
    QString name;
    QString unit;
    double need = 0;
    int inStock = 0;
    bool short_ = false;
};

namespace menurules {

inline const QString tabMenu = QStringLiteral("Menu");
inline const QString tabCombos = QStringLiteral("Combos");
inline const QString tabKitchen = QStringLiteral("Kitchen");
inline const QString tabOrders = QStringLiteral("Orders");

inline const QString kindCountable = QStringLiteral("Countable");
inline const QString kindNotCountable = QStringLiteral("Not Countable");
inline const QString costCooked = QStringLiteral("Cooked");
inline const QString costBought = QStringLiteral("Bought");

// The unit chips the menu item form always offers.
QStringList defaultUnits();

// On for a restaurant whose stock-field settings switch "restaurantAdvanced" on.
bool isAdvanced(const std::optional<Business> &business);
// "Menu", "Combos", "Kitchen" (advanced mode only), "Orders".
QStringList tabs(bool advanced);
// The tab shown: `selected` when offered, else "Menu".
QString shownTab(const QString &selected, bool advanced);

// Active services and the items that are not raw materials, by lower-cased
// name, keeping those whose name contains `search` (ignoring case).
QList<MenuRow> rows(const QList<Service> &services, const QList<InventoryItem> &items, const QString &search);
// The recipe of each finished item (a later one for an item wins); empty
// out of advanced mode.
QHash<QString, DishRecipe> recipesByItem(const QList<DishRecipe> &recipes, bool advanced);
// "Plate: 12" ("Qty: 0" without a unit) for an item, "Always available" for a service.
QString rowSubtitle(const MenuRow &row);
// "₦2,500": the one money format.
QString priceText(double price);

// The number typed on a line ("", "." or "1.2.3" read as 0).
double lineQty(const QString &text);
// A whole number typed ("" or anything unreadable read as 0).
int wholeNumber(const QString &text);
// A number typed; none when empty or unreadable.
std::optional<double> number(const QString &text);

// The unit cost of a cooked batch: its cost over a whole quantity above 0.
std::optional<double> computedUnitCost(const QString &batchCost, const QString &qty);
// The line under the batch cost of a countable entry.
QString unitCostLine(const QString &batchCost, const QString &qty, double existingCost);

// What each recipe line needs for `portions`, against every location's stock.
QList<CookNeed> cookNeeds(const DishRecipe &recipe, int portions, const QList<InventoryItem> &items);
// The refusal of a shortage: "Not enough <m> — need n, only m in stock".
QString shortageText(const QString &material, qint64 needed, qint64 available);
// "\"<name>\" is no longer in your Raw Materials — edit this dish's recipe first."
QString missingIngredientText(const QString &name);

// The stand-in item of a recipe line or combo component whose item is gone.
InventoryItem placeholderItem(const ComboComponent &line);
// Whether two lists of lines hold the same items at the same quantities in
// the same order, whatever the names and units they carry: a form's lines
// left as they opened, although an item was renamed since.
bool sameLines(const QList<ComboComponent> &a, const QList<ComboComponent> &b);
// The items a picker offers: not yet on a line, by name (case-sensitive).
QList<InventoryItem> pickerCandidates(const QList<InventoryItem> &items, const QStringList &onLines,
                                      bool rawMaterials);

// Combo list texts: the component names joined by " + ", or "No components yet".
QString comboComponentsText(const Combo &combo);

} // namespace menurules
