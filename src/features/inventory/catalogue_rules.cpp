/*
 * Derives the category options from a list of items and tests an item's category or name against
 * the user's choice.
 */
#include "features/inventory/catalogue_rules.h"

#include "shared/models/inventory_item.h"

#include <QSet>

namespace catalogue {

namespace {

// `of` turns a list entry into a reference to its item. `seen` starts with "All", so categories
// Phones, All, Phones give "All", "Phones".
template<typename Items, typename Of>
QStringList categoriesOf(const Items &items, Of of)
{
    QStringList out{allCategories};
    QSet<QString> seen{allCategories};
    for (const auto &entry : items) {
        const InventoryItem &item = of(entry);
        if (!seen.contains(item.category)) {
            seen.insert(item.category);
            out << item.category;
        }
    }
    return out;
}

} // namespace

QStringList categoryOptions(const QList<InventoryItem> &items)
{
    return categoriesOf(items, [](const InventoryItem &item) -> const InventoryItem & { return item; });
}

QStringList categoryOptions(const QList<std::shared_ptr<const InventoryItem>> &items)
{
    // The explicit reference return type avoids copying each item. The pointers must not be null.
    return categoriesOf(items, [](const std::shared_ptr<const InventoryItem> &item) -> const InventoryItem & {
        return *item;
    });
}

bool inCategory(const InventoryItem &item, const QString &category)
{
    return category == allCategories || item.category == category;
}

bool nameMatches(const QString &name, const QString &search)
{
    return search.isEmpty() || name.contains(search, Qt::CaseInsensitive);
}

} // namespace catalogue
