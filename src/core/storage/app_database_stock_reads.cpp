// The stock lists read on a worker thread, for the stock screens.

#include "core/storage/app_database.h"
#include "core/storage/sql_query.h"
#include "shared/models/inventory_item.h"

#include <QAtomicInteger>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QSqlDatabase>
#include <QSqlError>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using StockLists = std::pair<QList<InventoryItem>, QList<InventoryBatch>>;

struct StockListsRead
{
    StockLists lists;
    std::optional<QString> error;
};

template<typename Record>
QList<Record> recordsOf(const QSqlDatabase &db, const QString &statement, const QString &bizId)
{
    QSqlQuery query = sql::exec(db, statement, {bizId});
    QList<Record> out;
    const sql::RowFields fields(query);
    while (query.next())
        out << Record::fromFields(fields);
    return out;
}

// Both lists in one read transaction, on a read-only connection of this
// (worker) thread's own.
StockListsRead readStockFile(const QString &filePath, const QString &bizId)
{
    StockListsRead out;
    out.error = sql::readOnOwnConnection(filePath, QStringLiteral("the stock"), [&out, &bizId](const QSqlDatabase &db) {
        sql::exec(db, QStringLiteral("BEGIN"));
        out.lists.first = recordsOf<InventoryItem>(
            db, QStringLiteral("SELECT * FROM inventory WHERE biz_id = ? AND archived = 0 ORDER BY name ASC"), bizId);
        out.lists.second = recordsOf<InventoryBatch>(
            db,
            QStringLiteral("SELECT b.* FROM inventory_batches b JOIN inventory i ON i.id = b.item_id "
                           "WHERE i.biz_id = ? AND b.qty > 0 AND i.archived = 0 ORDER BY b.item_id, b.id"),
            bizId);
        sql::exec(db, QStringLiteral("COMMIT"));
    });
    return out;
}

} // namespace

QCoro::Task<StockLists> AppDatabase::getStockOffThread(QString bizId)
{
    db(); // the file exists and its schema is current before a reader opens it
    QFuture<StockListsRead> future = QtConcurrent::run(readStockFile, filePath(), std::move(bizId));
    StockListsRead done = co_await future;
    if (done.error)
        throw std::runtime_error(done.error->toStdString());
    co_return std::move(done.lists);
}
