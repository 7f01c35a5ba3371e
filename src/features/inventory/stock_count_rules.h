#pragma once

// The rules of the stock count screen, without widgets: which branches and
// items are counted, each item's figure at the chosen branch, what a typed
// count says against it, and the tally that is submitted.

#include "core/storage/app_database.h"
#include "shared/utils/record_ref.h"

#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

struct Location;

namespace stockcount {

// Every location that is not a warehouse, active or not, in the given order.
QList<Location> branches(const QList<Location> &all);
// One branch: it; several: the effective location when it is one of them.
std::optional<QString> defaultLocation(const QList<Location> &branches, const std::optional<QString> &effective);
// Neither serialized nor raw materials, by name in plain character order:
// the records of `items` themselves, by pointer (not copies).
QList<RecordRef<InventoryItem>> countable(const QList<InventoryItem> &items);
// Those whose name contains the search text (any case).
QList<RecordRef<InventoryItem>> shown(const QList<RecordRef<InventoryItem>> &items, const QString &search);
// The stock of each item at the location, from batches of every location.
QHash<QString, int> figuresAt(const QList<InventoryBatch> &allBatches, const std::optional<QString> &locationId);

// A typed count: a whole number, else none.
std::optional<int> countOf(const QString &text);
struct Verdict
{
    QString text; // "Matches", "3 missing", "+2 extra"; empty without a count
    QRgb colour = 0;
};
Verdict verdict(int system, const QString &typed);

struct Tally
{
    QList<AppDatabase::CountedItem> corrections;
    QList<AppDatabase::CountedItem> counted; // every counted item, matching or not
    int matched = 0;
    int total() const { return int(counted.size()); }
};
// Every item with a count typed, hidden by the search or not.
Tally tally(const QList<RecordRef<InventoryItem>> &items, const QHash<QString, QString> &typed,
            const QHash<QString, int> &figures);
QString confirmText(const Tally &tally);
// Matched over counted, in percent, halves rounded up.
int accuracy(int matched, int total);
QString resultText(int matched, int total);

} // namespace stockcount
