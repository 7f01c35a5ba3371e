#pragma once

// The import of a list of products into the store: its rows written off
// the interface thread.

#include "shared/models/inventory_item.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;

struct StockImportRow
{
    // A new item, stored first with no stock; its quantity and cost then
    // follow its batch.
    std::optional<InventoryItem> newItem;
    // The stock the row brings, as a new batch of the new item or of an
    // item already stored (at the business's default location when it
    // names none). A row without either adds nothing and is only counted.
    std::optional<InventoryBatch> batch;
};

struct StockImportResult
{
    // Rows stored, counted from the first.
    int rows = 0;
    // Why the row after them was refused; nothing of that row is stored
    // and the rows after it were not tried.
    std::optional<QString> error;
};

// Stores the rows of an import in order, off this thread on a connection of
// its own, in transactions of a few hundredths of a second, each row (its
// new item, its batch and the item's figures from its batches) in a
// savepoint of its own: a process killed part way leaves whole rows. The
// first row refused rolls back alone and ends the import; the rows before
// it stay. After each committed part the store's lists are told of its rows
// and `committed(rows stored so far)` runs on this thread. Once all are
// written it returns, and in the background each new item is pushed with
// its final figures and then its batch; a restocking row pushes its batch.
// Throws AppError when the file cannot be opened for the import.
QCoro::Task<StockImportResult> importStock(AppDatabase &store, QString bizId, QList<StockImportRow> rows,
                                           std::function<void(int)> committed);
