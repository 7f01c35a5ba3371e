// The stock lists read on a worker thread, for the stock screens.

#include "core/storage/app_database.h"
#include "core/storage/sql_query.h"
#include "shared/models/inventory_item.h"

#include <QAtomicInteger>
#include <QHash>
#include <QJsonObject>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QSqlDatabase>
#include <QSqlError>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using StockLists = std::pair<QList<InventoryItem>, QList<InventoryBatch>>;

// What the worker hands back. A failure travels as text in error, so getStockOffThread has to look
// at error before it uses lists.
struct StockListsRead
{
    StockLists lists;
    std::optional<QString> error;
};

// The statement must have exactly one placeholder, which takes the business id. One RowFields over
// the query serves all rows, so each record is built before the next query.next().
template<typename Record>
QList<Record> recordsOf(const QSqlDatabase &db, const QString &statement, const QString &bizId)
{
    QSqlQuery query = sql::exec(db, statement, {bizId});
    QList<Record> out;
    sql::RowFields fields(query);
    fields.shareRepeatedTexts();
    while (query.next())
        out << Record::fromFields(fields);
    return out;
}

// A serialized item's units in stock at one location, by item.
const QString kUnitsInStockAt =
    QStringLiteral("SELECT u.item_id, COUNT(*) AS n FROM device_units u JOIN inventory i ON i.id = u.item_id "
                   "WHERE i.biz_id = ? AND u.status = 'in_stock' AND u.location_id = ? GROUP BY u.item_id");

// Both lists in one read transaction, on a read-only connection of this
// (worker) thread's own.
StockListsRead readStockFile(const QString &filePath, const QString &bizId, const std::optional<QString> &unitsAt)
{
    StockListsRead out;
    out.error = sql::readOnOwnConnection(filePath, QStringLiteral("the stock"), [&out, &bizId,
                                                                                 &unitsAt](const QSqlDatabase &db) {
        // SQLite fixes the snapshot at the first read after BEGIN, so items, unit counts and
        // batches show the same state even if another connection commits between the three
        // statements.
        sql::exec(db, QStringLiteral("BEGIN"));
        out.lists.first = recordsOf<InventoryItem>(
            db, QStringLiteral("SELECT * FROM inventory WHERE biz_id = ? AND archived = 0 ORDER BY name ASC"), bizId);
        if (unitsAt) {
            QHash<QString, int> units;
            QSqlQuery counted = sql::exec(db, kUnitsInStockAt, {bizId, *unitsAt});
            while (counted.next())
                units.insert(counted.value(0).toString(), counted.value(1).toInt());
            // GROUP BY yields no row for an item without units there, hence the default 0. A
            // serialized item stored with qty 7 that has two units in stock at the location leaves
            // with qty 2; other items keep their stored qty.
            for (InventoryItem &item : out.lists.first) {
                if (item.isSerialized)
                    item.qty = units.value(item.id, 0);
            }
        }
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

// An item with no unit in stock at the location is absent from the map rather than present with 0,
// so a lookup needs its own default.
QMap<QString, int> AppDatabase::inStockUnitsAt(const QString &bizId, const QString &locationId)
{
    QMap<QString, int> out;
    for (const QJsonObject &row : select(kUnitsInStockAt, {bizId, locationId}))
        out.insert(row.value(QStringLiteral("item_id")).toString(), row.value(QStringLiteral("n")).toInt());
    return out;
}

QCoro::Task<StockLists> AppDatabase::getStockOffThread(QString bizId, std::optional<QString> unitsAt)
{
    db(); // the file exists and its schema is current before a reader opens it
    // The task gets its own file path and arguments and uses nothing of this object while it runs
    // on the worker.
    QFuture<StockListsRead> future =
        QtConcurrent::run(readStockFile, filePath(), std::move(bizId), std::move(unitsAt));
    StockListsRead done = co_await future;
    // The worker's error text becomes an exception again here, for whoever awaits the task.
    if (done.error)
        throw std::runtime_error(done.error->toStdString());
    co_return std::move(done.lists);
}
