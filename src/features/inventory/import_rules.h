#pragma once

// The rules of the import screen without pixels: what the preview says of
// the rows read, and the writing of the ready rows into the store: many rows
// in one transaction, each row's item and opening batch in a savepoint of
// its own.
//
//     InventoryImporter importer(store, business.id, data.inventoryProvider().value());
//     for (qsizetype done = 0; done < ready.size();) {
//         const auto part = importer.importRows(ready, done, stillInSlice);
//         done += part.rows;           // committed
//         if (part.failure) break;     // that row left nothing; the rows before it stand
//     }
//     importrules::successText(importer.outcome());

#include <QHash>
#include <QList>
#include <QString>

#include <exception>
#include <functional>

class AppDatabase;
struct ImportRow;
struct InventoryItem;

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

QList<ImportRow> readyRows(const QList<ImportRow> &rows);
int readyCount(const QList<ImportRow> &rows);

// "N ready", "N need fixing".
QString readyText(int count);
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
QString rowDetail(const ImportRow &row);

// The audit entry's detail, the toast of a finished import, and the error
// of one that stopped after `done` of `total` rows.
QString auditDetail(const Outcome &outcome, int rows);
QString successText(const Outcome &outcome);
QString stoppedText(int done, int total);

} // namespace importrules

class InventoryImporter
{
public:
    // `items`: the business's items that are not archived; a row whose name
    // (trimmed, any case) is one of theirs adds stock to it.
    InventoryImporter(AppDatabase &store, QString bizId, const QList<InventoryItem> &items);

    // Writes one ready row: its item when it is new, then its opening stock
    // as a batch at the business's default location when its quantity is
    // above 0, in one transaction. Throws what the store throws, and then
    // nothing of the row is written.
    void importRow(const ImportRow &row);

    // What one call of importRows wrote.
    struct Part
    {
        // Rows committed, counted from `from` (a skipped row counts).
        int rows = 0;
        // The error of the row after them, which left nothing; null when
        // the part ended because `goOn` said so or the rows ran out.
        std::exception_ptr failure;
    };
    // Writes `rows` from `from` on in one transaction, each row as
    // importRow in a savepoint of its own, while `goOn()` says so (asked
    // after each row; at least one row is written). A row that fails rolls
    // back its own savepoint only: the rows before it are committed and its
    // error is handed back. When the commit itself fails nothing of the part
    // is stored or counted, and that error is thrown.
    Part importRows(const QList<ImportRow> &rows, qsizetype from, const std::function<bool()> &goOn);

    const importrules::Outcome &outcome() const { return m_outcome; }

private:
    struct Known
    {
        QString id;
        bool serialized = false;
    };

    static QString keyOf(const ImportRow &row);

    AppDatabase &m_store;
    QString m_bizId;
    QHash<QString, Known> m_known; // name trimmed and lower-cased -> item
    importrules::Outcome m_outcome;
};
