#include "features/inventory/catalogue_rules.h"

#include "shared/models/inventory_item.h"

#include <QSet>

namespace catalogue {

QStringList categoryOptions(const QList<InventoryItem> &items)
{
    QStringList out{allCategories};
    QSet<QString> seen{allCategories};
    for (const InventoryItem &item : items) {
        if (!seen.contains(item.category)) {
            seen.insert(item.category);
            out << item.category;
        }
    }
    return out;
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
