/*
 * Works out what a stock count covers and what it says, as plain functions without state.
 * Locations are narrowed to branches and items to countable ones, and batches are summed into a
 * figure per item id. verdict() judges one typed text against its figure, while tally() does so
 * for all items and feeds the texts shown to the user.
 */
#include "features/inventory/stock_count_rules.h"

#include "shared/models/location.h"
#include "shared/utils/number_text.h"

#include <algorithm>
#include <cmath>

namespace stockcount {

QList<Location> branches(const QList<Location> &all)
{
    QList<Location> out;
    for (const Location &l : all) {
        if (!l.isWarehouse())
            out << l;
    }
    return out;
}

// A single branch wins whatever the effective location is. With several, an effective id that is
// not in the list, such as a warehouse, gives no default, and the user has to choose.
std::optional<QString> defaultLocation(const QList<Location> &branchList, const std::optional<QString> &effective)
{
    if (branchList.isEmpty())
        return std::nullopt;
    if (branchList.size() == 1)
        return branchList.first().id;
    if (effective) {
        for (const Location &l : branchList) {
            if (l.id == *effective)
                return l.id;
        }
    }
    return std::nullopt;
}

QList<RecordRef<InventoryItem>> countable(const QList<InventoryItem> &items)
{
    QList<RecordRef<InventoryItem>> out = records::refsWhere(
        items, [](const InventoryItem &item) { return !item.isSerialized && !item.isRawMaterial; });
    // The stable sort keeps items of the same name in their given order. The comparison is
    // case-sensitive, so "Zebra" comes before "apple".
    std::stable_sort(out.begin(), out.end(), [](const RecordRef<InventoryItem> &a, const RecordRef<InventoryItem> &b) {
        return a->name < b->name;
    });
    return out;
}

QList<RecordRef<InventoryItem>> shown(const QList<RecordRef<InventoryItem>> &items, const QString &search)
{
    const QString needle = search.toLower();
    if (needle.isEmpty())
        return items;
    QList<RecordRef<InventoryItem>> out;
    for (const RecordRef<InventoryItem> &item : items) {
        if (item->name.toLower().contains(needle))
            out << item;
    }
    return out;
}

QHash<QString, int> figuresAt(const QList<InventoryBatch> &allBatches, const std::optional<QString> &locationId)
{
    QHash<QString, int> figures;
    if (!locationId)
        return figures;
    for (const InventoryBatch &b : allBatches) {
        // Batches at zero or below are left out rather than subtracted: 5, -2 and 3 at the
        // location give 8.
        if (b.qty > 0 && b.locationId == locationId)
            figures[b.itemId] += b.qty;
    }
    return figures;
}

std::optional<int> countOf(const QString &text)
{
    return digitsNumber(text);
}

Verdict verdict(int system, const QString &typed)
{
    const auto c = countOf(typed);
    if (!c)
        return {};
    if (*c == system)
        return {QStringLiteral("Matches"), 0xFF059669};
    // With 10 in the system, typing 7 gives "3 missing" and typing 12 gives "+2 extra".
    if (*c < system)
        return {QStringLiteral("%1 missing").arg(system - *c), 0xFFEF4444};
    return {QStringLiteral("+%1 extra").arg(*c - system), 0xFFD97706};
}

Tally tally(const QList<RecordRef<InventoryItem>> &items, const QHash<QString, QString> &typed,
            const QHash<QString, int> &figures)
{
    Tally t;
    for (const RecordRef<InventoryItem> &ref : items) {
        const InventoryItem &item = *ref;
        const auto c = countOf(typed.value(item.id));
        if (!c)
            continue;
        const AppDatabase::CountedItem counted{item.id, item.name, *c};
        t.counted << counted;
        // An item without a batch at the branch has no entry and counts as 0, so a typed 0 matches
        // it.
        if (*c == figures.value(item.id, 0))
            ++t.matched;
        else
            t.corrections << counted;
    }
    return t;
}

QString confirmText(const Tally &t)
{
    return QStringLiteral("%1 counted — %2 matched, %3 will be corrected to match what you counted.")
        .arg(countedNoun(t.total(), QStringLiteral("item")))
        .arg(t.matched)
        .arg(t.corrections.size());
}

int accuracy(int matched, int total)
{
    if (total <= 0)
        return 0;
    // Adding 0.5 before the floor rounds halves up: 1 of 8 is 12.5, which becomes 13, and 2 of 3
    // is 66.67, which becomes 67.
    return int(std::floor(double(matched) * 100.0 / double(total) + 0.5));
}

QString resultText(int matched, int total)
{
    // "0 of 1 item matched", "2 of 3 items matched": the noun follows the total.
    return QStringLiteral("%1 of %2 matched — %3% accurate this count.")
        .arg(matched)
        .arg(countedNoun(total, QStringLiteral("item")))
        .arg(accuracy(matched, total));
}

} // namespace stockcount
