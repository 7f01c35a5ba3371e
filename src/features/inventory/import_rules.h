#pragma once

// The rules of the import screen without pixels: what the preview says of
// the rows read, and what the ready rows store.
//
//     InventoryImporter importer(business.id, data.inventoryProvider().value(), nowLocal());
//     const StockImportResult result = co_await importStock(store, business.id, importer.plan(ready), progress);
//     importrules::successText(importer.outcome(result.rows));

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "shared/utils/date_time.h"

struct ImportRow;
struct InventoryItem;
struct StockImportRow;

namespace importrules {

// What an import did: items made, rows that added stock to an item already
// there, and rows that added nothing to one (an item counted unit by unit
// takes no quantity; a negative quantity is no restock).
struct Outcome
{
    int added = 0;
    int restocked = 0;
    int skippedSerialized = 0;
    int skippedNegative = 0;

    int skipped() const { return skippedSerialized + skippedNegative; }
    int rows() const { return added + restocked + skipped(); }
};

// What a row that can be imported does to a product already there: the
// rows of one file, matched by name (trimmed, any case) against the items in
// stock that are not archived and against the rows above them.
struct RowTarget
{
    enum class Kind {
        restock,           // adds its quantity to a product in stock
        restockNew,        // adds its quantity to the product an earlier row makes
        skippedSerialized, // a product counted unit by unit: nothing is added
        skippedNegative,   // a negative quantity is no restock
    };
    Kind kind = Kind::restock;
    QString product; // as the product is named in stock (or by the earlier row)
    int inStock = 0; // its quantity now (restock)
    QString unit;
    int madeByRow = 0; // restockNew: the row that makes the product
};
// Row number -> what it does, for each valid row that makes no new product.
using RowTargets = QHash<int, RowTarget>;
// `shown` is the stock as the Stock list shows it for the location in scope
// (warehouses left out of all locations): a restock's "in stock" is its
// quantity there, 0 for a product it does not hold.
RowTargets matchRows(const QList<ImportRow> &rows, const QList<InventoryItem> &items,
                     const QList<InventoryItem> &shown);

// The rows that can be imported (those without a problem), and how many.
QList<ImportRow> readyRows(const QList<ImportRow> &rows);
int readyCount(const QList<ImportRow> &rows);

// What a row that can be imported leaves to look at first: a price that
// reads as nothing (no column for it, or an empty or 0 cell). None for a
// row with both prices, and for a row that needs fixing.
// A row that adds to a product already there (`target`) has none: its
// prices are not the product's.
std::optional<QString> rowWarning(const ImportRow &row, const RowTarget *target = nullptr);
// How many rows can be imported and have a warning.
int toCheckCount(const QList<ImportRow> &rows, const RowTargets &targets = {});
// What a row that makes no new product does, in a sentence:
//   Restocks "Test Rice": 8 Bags in stock, 18 after; it keeps its name, category and prices.
QString targetText(const ImportRow &row, const RowTarget &target);

// The valid rows that would make a new product without a selling price
// (it would sell for ₦0): the import asks before it makes them.
QList<ImportRow> unpricedNewRows(const QList<ImportRow> &rows, const RowTargets &targets);
// The question's title, its message naming those rows, and its answer.
QString unpricedTitle(int count);
QString unpricedMessage(const QList<ImportRow> &unpriced);
QString unpricedConfirmText();

// "N ready" (the rows to import with nothing to look at), "N to check",
// "N need fixing".
QString readyText(int count);
QString toCheckText(int count);
QString needFixingText(int count);
// "Import N Products" ("Import 1 Product"), or "No valid rows to import".
QString importButtonText(int ready);
// "Importing 3 of 10…"
QString importingText(int done, int total);
// The file's name as the preview heads it ("Imported file" when unknown).
QString fileTitle(const QString &fileName);
// The text after the last "." of the name (the whole name without one).
QString extensionOf(const QString &fileName);

// A row's card: the first line ("Rice" for a ready row, "Row 4 — Rice" for
// one that needs fixing) and the line below (the row's details joined with
// " · ", or its problem).
QString rowTitle(const ImportRow &row);
// A row that adds to a product already there shows only what it adds (its
// quantity, and the cost of that stock when the file gives one).
QString rowDetail(const ImportRow &row, const RowTarget *target = nullptr);

// The audit entry's detail, the toast of a finished import, and the error
// of one that stopped after `done` of `total` rows.
QString auditDetail(const Outcome &outcome, int rows);
QString successText(const Outcome &outcome);
QString stoppedText(int done, int total);

} // namespace importrules

// Turns the ready rows into what the store writes (importStock)
// and counts what they did.
class InventoryImporter
{
public:
    // `items`: the business's items that are not archived; a row whose name
    // (trimmed, any case) is one of theirs adds stock to it. `now`: the
    // time the new items and batches are made.
    InventoryImporter(QString bizId, const QList<InventoryItem> &items, const DateTime &now);

    // One stored row for each of `rows`, in order, each decided as though
    // the rows before it were stored: a new name makes its item (and a
    // later row of the same name adds stock to it), an item counted unit
    // by unit takes no quantity, a negative quantity is no restock. Stock
    // above 0 comes as a batch. An invalid row adds nothing.
    QList<StockImportRow> plan(const QList<ImportRow> &rows);

    // What the first `stored` rows of the plan did.
    importrules::Outcome outcome(int stored) const;

private:
    enum class Kind { nothing, added, restocked, skippedSerialized, skippedNegative };
    struct Known
    {
        QString id;
        bool serialized = false;
    };

    QString m_bizId;
    DateTime m_now;
    QHash<QString, Known> m_known; // name trimmed and lower-cased -> item
    QList<Kind> m_kinds;           // of the planned rows
};
