/*
 * Turns the restaurant's records and typed text into what the menu screens show, through free
 * functions that keep no state and only read what they are given. Services and items are first
 * converted to one row type, then sorted and filtered together for the list. Typed text goes
 * through a few parsing functions, and the unit cost calculation and its display line build on
 * those. The rest works out ingredient needs for cooking, compares and offers lines for recipes
 * and combos, and words the messages.
 */
#include "features/restaurant/menu_rules.h"

#include "shared/utils/number_text.h"
#include "shared/utils/helpers.h"

#include "shared/models/business.h"
#include "shared/models/stock_field_config.h"


#include <algorithm>
#include <cmath>
#include <limits>

// A service has no unit, so its category fills that place. isItem and qty keep their defaults of
// false and 0, and rowSubtitle relies on isItem to tell the two kinds of row apart.
MenuRow MenuRow::fromService(const Service &service)
{
    MenuRow row;
    row.id = service.id;
    row.name = service.name;
    row.unit = service.category;
    row.price = service.price;
    row.service = service;
    return row;
}

MenuRow MenuRow::fromInventory(const InventoryItem &item)
{
    MenuRow row;
    row.id = item.id;
    row.name = item.name;
    row.unit = item.unit;
    row.price = item.sellingPrice;
    row.isItem = true;
    row.qty = item.qty;
    row.item = item;
    return row;
}

namespace menurules {

QStringList defaultUnits()
{
    return {QStringLiteral("Piece"), QStringLiteral("Portion"), QStringLiteral("Plate"), QStringLiteral("Wrap"),
            QStringLiteral("Pack")};
}

bool isAdvanced(const std::optional<Business> &business)
{
    // The optional is tested first because both later tests dereference it; with no business the
    // mode is off.
    return business && business->type == QStringLiteral("restaurant") && isRestaurantAdvanced(*business);
}

QStringList tabs(bool advanced)
{
    QStringList list{tabMenu, tabCombos};
    if (advanced)
        list << tabKitchen;
    list << tabOrders;
    return list;
}

QString shownTab(const QString &selected, bool advanced)
{
    // A selection can outlast its tab: with "Kitchen" selected and advanced mode off, the list no
    // longer holds it and "Menu" is shown.
    return tabs(advanced).contains(selected) ? selected : tabMenu;
}

QList<MenuRow> rows(const QList<Service> &services, const QList<InventoryItem> &items, const QString &search)
{
    // Each row travels with its lower-cased name, so sorting and searching share one key and the
    // row keeps the name as written.
    QList<std::pair<QString, MenuRow>> keyed;
    for (const Service &service : services) {
        if (service.active)
            keyed.append({service.name.toLower(), MenuRow::fromService(service)});
    }
    for (const InventoryItem &item : items) {
        if (!item.isRawMaterial)
            keyed.append({item.name.toLower(), MenuRow::fromInventory(item)});
    }
    // Stable, so entries whose names differ only in case keep the order they were added in:
    // services before items.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const QString needle = search.toLower();
    QList<MenuRow> result;
    for (const auto &[lowered, row] : keyed) {
        if (needle.isEmpty() || lowered.contains(needle))
            result << row;
    }
    return result;
}

QHash<QString, DishRecipe> recipesByItem(const QList<DishRecipe> &recipes, bool advanced)
{
    QHash<QString, DishRecipe> map;
    if (!advanced)
        return map;
    for (const DishRecipe &recipe : recipes)
        map.insert(recipe.finishedItemId, recipe);
    return map;
}

QString rowSubtitle(const MenuRow &row)
{
    if (!row.isItem)
        return QStringLiteral("Always available");
    return (row.unit.isEmpty() ? QStringLiteral("Qty") : row.unit) + QStringLiteral(": ") + QString::number(row.qty);
}

QString priceText(double price)
{
    return formatNaira(price);
}

double lineQty(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

int wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Text with a decimal part, such as "2.5", and values beyond the range of int fail the
    // conversion and give 0 instead of being rounded or cut.
    return ok ? value : 0;
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = withoutGrouping(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Unlike lineQty, this keeps a typed 0 apart from no number at all, which computedUnitCost
    // needs.
    return value;
}

std::optional<double> computedUnitCost(const QString &batchCost, const QString &qty)
{
    const auto cost = number(batchCost);
    const int count = wholeNumber(qty);
    // A count of 0 also stands for unreadable text, so this one test covers an empty quantity and
    // prevents division by zero. A cost of 4500 over 12 gives 375; over "2.5" it gives none.
    if (!cost || count <= 0)
        return std::nullopt;
    return *cost / count;
}

QString unitCostLine(const QString &batchCost, const QString &qty, double existingCost)
{
    // Figures typed now win over the stored cost, which is shown only when no new cost can be
    // worked out and it is above 0.
    if (const auto computed = computedUnitCost(batchCost, qty))
        return QStringLiteral("Unit cost: ₦") + QString::number(*computed, 'f', 2);
    if (existingCost > 0)
        return QStringLiteral("Unit cost: ₦") + QString::number(existingCost, 'f', 2)
               + QStringLiteral(" (unchanged — fill both fields above to recalculate)");
    return QStringLiteral("Unit cost: — (fill quantity + batch cost above to calculate)");
}

QList<CookNeed> cookNeeds(const DishRecipe &recipe, int portions, const QList<InventoryItem> &items)
{
    QHash<QString, int> stock;
    for (const InventoryItem &item : items)
        stock.insert(item.id, item.qty);
    QList<CookNeed> needs;
    for (const DishRecipeLine &line : recipe.lines) {
        CookNeed need;
        need.name = line.name;
        need.unit = line.unit;
        // Negative portions count as 0. A line of 0.5 for 10 portions needs 5.
        need.need = line.qty * std::max(portions, 0);
        // An ingredient missing from the items counts as 0 in stock, so any need above 0 marks it
        // short.
        need.inStock = stock.value(line.itemId, 0);
        // Needing exactly what is in stock is not a shortage: 5 against 5 passes, 5 against 4 does
        // not.
        need.short_ = need.need > need.inStock;
        needs << need;
    }
    return needs;
}

QString shortageText(const QString &material, qint64 needed, qint64 available)
{
    return QStringLiteral("Not enough ") + material + QStringLiteral(" — need ") + QString::number(needed)
           + QStringLiteral(", only ") + QString::number(available) + QStringLiteral(" in stock");
}

QString missingIngredientText(const QString &name)
{
    return QLatin1Char('"') + name
           + QStringLiteral("\" is no longer in your Raw Materials — edit this dish's recipe first.");
}

InventoryItem placeholderItem(const ComboComponent &line)
{
    InventoryItem item;
    // Only the identity and unit come from the line. Its quantity is left out because qty here
    // means stock, which is 0 for an item that is gone.
    item.id = line.itemId;
    item.name = line.name;
    item.unit = line.unit;
    item.category.clear();
    item.qty = 0;
    item.lowAlert = 0;
    item.piecesPerCarton = 1;
    return item;
}

bool sameLines(const QList<ComboComponent> &a, const QList<ComboComponent> &b)
{
    // Passing both end iterators makes lists of different lengths unequal, with no read past the
    // shorter one.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const ComboComponent &x, const ComboComponent &y) {
        return x.itemId == y.itemId && x.qty == y.qty;
    });
}

QList<InventoryItem> pickerCandidates(const QList<InventoryItem> &items, const QStringList &onLines,
                                      bool rawMaterials)
{
    QList<InventoryItem> offered;
    for (const InventoryItem &item : items) {
        if (item.isRawMaterial == rawMaterials && !onLines.contains(item.id))
            offered << item;
    }
    // Capitals sort before small letters here, so "Zobo" comes before "apple", unlike in rows,
    // which compares lower-cased names.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const InventoryItem &a, const InventoryItem &b) { return a.name < b.name; });
    return offered;
}

QString comboComponentsText(const Combo &combo)
{
    if (combo.components.isEmpty())
        return QStringLiteral("No components yet");
    QStringList names;
    for (const ComboComponent &component : combo.components)
        names << component.name;
    return names.join(QStringLiteral(" + "));
}

} // namespace menurules
