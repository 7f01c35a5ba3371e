#pragma once

// The catalogue rules the till and the stock screen share: the category
// options of a list of items, and whether an item is in a category and
// matches a name search.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct InventoryItem;

namespace catalogue {

inline const QString allCategories = QStringLiteral("All");

// "All", then each distinct category of `items` in the order first seen (an
// empty category is an option too).
QStringList categoryOptions(const QList<InventoryItem> &items);
// The same of items held by pointer (shared/utils/record_ref.h).
QStringList categoryOptions(const QList<std::shared_ptr<const InventoryItem>> &items);
// The category is "All" or exactly the item's.
bool inCategory(const InventoryItem &item, const QString &category);
// The search is empty or the item's name holds it, ignoring case (the name
// only: no trimming, no barcode, no category).
bool nameMatches(const QString &name, const QString &search);

} // namespace catalogue
