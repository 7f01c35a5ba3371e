#include "core/storage/app_database.h"

#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/background.h"
#include "core/storage/own_connection.h"
#include "core/storage/prepared_rows.h"
#include "core/storage/sql_query.h"
#include "core/storage/stock_import.h"
#include "core/storage/stock_internal.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_state.h"
#include "shared/utils/app_error.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMutex>
#include <QSqlDatabase>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <memory>
#include <vector>

// The import of a list of products: its rows written on a worker's own
// connection, the store's lists told part by part, and the pushes
// registered once the rows are all stored.

namespace {

const QString kInventoryTable = QStringLiteral("inventory");

// A part is committed after about this long: the store's own connection
// waits at most that long for a write of its own meanwhile.
constexpr qint64 kPartMs = 25;
// The pushes are registered this long at a time between two turns.
constexpr qint64 kRegisterSliceMs = 8;

// One committed part: its rows and the rows it wrote in each table.
struct WrittenPart
{
    int rows = 0;
    QList<qint64> itemRows;
    QList<qint64> batchRows;
};

// Parts committed on the worker and not yet told on the store's thread.
struct CommittedParts
{
    QMutex mutex;
    std::vector<WrittenPart> parts;
};

// The new item's row: its row map as the store inserts it.
QString insertItemStatement(const QJsonObject &row)
{
    QStringList columns;
    QStringList marks;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        columns << it.key();
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT OR REPLACE INTO inventory (%1) VALUES (%2) RETURNING rowid")
        .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

qint64 insertReturningRow(PreparedRows &statements, const QString &statement, const QJsonValue *values, int count)
{
    qint64 rowid = -1;
    statements.select(statement, values, count,
                      [&rowid](const PreparedRows::Row &row) { rowid = row.value(0).toInteger(-1); });
    return rowid;
}

// Writes one row in the open transaction; throws what SQLite refuses.
void writeRow(PreparedRows &statements, const StockImportRow &row, const QString &now, WrittenPart &written)
{
    if (row.newItem) {
        const QJsonObject item = row.newItem->toJson();
        QList<QJsonValue> values;
        values.reserve(item.size());
        for (auto it = item.constBegin(); it != item.constEnd(); ++it)
            values << it.value();
        written.itemRows << insertReturningRow(statements, insertItemStatement(item), values.constData(),
                                               int(values.size()));
    }
    if (row.batch) {
        const std::array<QJsonValue, 9> batch = insertedBatchValues(*row.batch);
        written.batchRows << insertReturningRow(statements, kInsertBatch + QStringLiteral(" RETURNING rowid"),
                                                batch.data(), int(batch.size()));
        const QJsonValue itemId(row.batch->itemId);
        const auto figures = recomputeItemBinds<QJsonValue>(itemId, QJsonValue(now));
        const qint64 itemRow = insertReturningRow(statements, kRecomputeItemFigures + QStringLiteral(" RETURNING rowid"),
                                                  figures.data(), int(figures.size()));
        if (!row.newItem)
            written.itemRows << itemRow;
    }
}

// Writes `rows` in parts on a connection of its own to `filePath` (this
// worker's), each part one transaction and each row a savepoint; hands each
// committed part to `committed`. False when the file could not be opened.
bool writeImportOnOwnConnection(const QString &filePath, const QList<StockImportRow> &rows, const QString &now,
                                StockImportResult &result, const std::function<void(WrittenPart)> &committed)
{
    return onOwnConnection(filePath, QStringLiteral("import"), [&](const QSqlDatabase &db) {
        try {
            // The rows' savepoints are kept in memory, not in a file.
            sql::exec(db, QStringLiteral("PRAGMA temp_store = MEMORY"));
        } catch (const std::exception &e) {
            qWarning() << "import: savepoints stay in temporary files:" << e.what();
        }
        try {
            // No part's commit copies the write-ahead log into the file (two
            // waits for the disk each time the log has grown): the log is
            // copied once, at the import's end, here.
            sql::exec(db, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        } catch (const std::exception &e) {
            qWarning() << "import: the parts copy the log into the file:" << e.what();
        }
        // A part's commit does not wait for the disk (synchronous=NORMAL
        // keeps the file whole; a power cut can take only the last parts,
        // whose rows are then not imported and none of them pushed). The
        // last row goes in a part of its own whose commit waits for the
        // disk, and so flushes every part before it.
        bool relaxed = false;
        try {
            sql::exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
            relaxed = true;
        } catch (const std::exception &e) {
            qWarning() << "import: each part waits for the disk:" << e.what();
        }
        PreparedRows statements(db);
        const QString savepoint = QStringLiteral("SAVEPOINT import_row");
        const QString release = QStringLiteral("RELEASE import_row");
        const QString rollBackRow = QStringLiteral("ROLLBACK TO import_row");
        qsizetype at = 0;
        while (at < rows.size() && !result.error) {
            WrittenPart part;
            QElapsedTimer clock;
            clock.start();
            try {
                if (relaxed && at + 1 >= rows.size()) {
                    sql::exec(db, QStringLiteral("PRAGMA synchronous = FULL"));
                    relaxed = false;
                }
                statements.exec(QStringLiteral("BEGIN IMMEDIATE"), {});
            } catch (const std::exception &e) {
                result.error = QString::fromUtf8(e.what());
                break;
            }
            try {
                while (at + part.rows < rows.size()) {
                    if (relaxed && at + part.rows + 1 == rows.size())
                        break; // the last row, flushed
                    statements.exec(savepoint, {});
                    try {
                        writeRow(statements, rows.at(at + part.rows), now, part);
                        statements.exec(release, {});
                    } catch (const std::exception &e) {
                        statements.exec(rollBackRow, {});
                        statements.exec(release, {});
                        result.error = QString::fromUtf8(e.what());
                        break;
                    }
                    ++part.rows;
                    if (clock.elapsed() >= kPartMs)
                        break;
                }
                statements.exec(QStringLiteral("COMMIT"), {});
            } catch (const std::exception &e) {
                // Nothing of the part is stored.
                try {
                    statements.exec(QStringLiteral("ROLLBACK"), {});
                } catch (const std::exception &) {
                }
                result.error = QString::fromUtf8(e.what());
                break;
            }
            at += part.rows;
            result.rows = int(at);
            if (part.rows > 0)
                committed(std::move(part));
        }
        if (relaxed && at > 0) {
            // Stopped before a last part could be committed: the parts
            // stored are flushed through the log's copy into the file.
            try {
                sql::exec(db, QStringLiteral("PRAGMA synchronous = FULL"));
                sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
            } catch (const std::exception &e) {
                qWarning() << "import: the parts stored could not be flushed:" << e.what();
            }
        }
        if (at > 0) {
            // The parts' log copied into the file as far as no reader needs
            // it, so that no commit of the store's own connection has it to
            // do.
            copyLogIntoFile(db, QStringLiteral("import"));
        }
    });
}

// Pushes the rows an import stored. Each new item is pushed as stored
// when it is sent, its figures following its batch; its batch goes once the
// service has the item. The pushes are registered a slice at a time so that
// the window keeps painting.
QCoro::Task<> pushImported(AppDatabase *store, std::shared_ptr<SyncState> sync,
                           std::shared_ptr<const QList<StockImportRow>> rows)
{
    QElapsedTimer slice;
    slice.start();
    for (qsizetype at = 0; at < rows->size(); ++at) {
        if (sync->storeGone())
            co_return;
        const StockImportRow &row = rows->at(at);
        if (row.newItem) {
            const QString itemId = row.newItem->id;
            const std::optional<InventoryBatch> batch = row.batch;
            background::PushOptions options;
            if (batch) {
                options.onOutcome = [store, batch](bool ok) {
                    if (ok)
                        pushBatch(*store, *batch, std::nullopt);
                };
            }
            background::pushRecord(
                *store, kInventoryTable, itemId,
                [store, itemId] {
                    const std::optional<InventoryItem> item = store->getInventoryItemById(itemId);
                    if (!item)
                        throw std::runtime_error("the imported item is no longer stored");
                    return inventoryItemPushPayload(*item);
                },
                &ApiClient::pushInventoryItem, std::move(options));
        } else if (row.batch) {
            pushBatch(*store, *row.batch, std::nullopt);
        }
        if (slice.elapsed() >= kRegisterSliceMs && at + 1 < rows->size()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            slice.restart();
        }
    }
}

} // namespace

QCoro::Task<StockImportResult> importStock(AppDatabase &store, QString bizId, QList<StockImportRow> rows,
                                           std::function<void(int)> committed)
{
    const QVariant defaultLocation = StoreSql(store).scalar(kDefaultLocationOf, {bizId});
    const std::optional<QString> location = defaultLocation.isValid() && !defaultLocation.isNull()
        ? std::optional<QString>(defaultLocation.toString())
        : std::nullopt;
    for (StockImportRow &row : rows) {
        if (row.batch && !row.batch->locationId)
            row.batch->locationId = location;
    }
    const QString now = nowLocal().toIso();

    // The parts committed are told here, on the store's thread: the rows
    // came through another connection, which the store's change hooks do
    // not see, so each part's rows go into the store's record of rows
    // written, and the lists read those again.
    auto waiting = std::make_shared<CommittedParts>();
    auto told = std::make_shared<int>(0);
    const std::shared_ptr<SyncState> sync = store.syncState();
    const auto tellParts = [sync, waiting, told, committed] {
        std::vector<WrittenPart> parts;
        {
            QMutexLocker lock(&waiting->mutex);
            parts.swap(waiting->parts);
        }
        if (parts.empty())
            return;
        for (const WrittenPart &part : parts) {
            for (const qint64 rowid : part.itemRows)
                sync->tableChanged("inventory", false, rowid);
            for (const qint64 rowid : part.batchRows)
                sync->tableChanged("inventory_batches", false, rowid);
            *told += part.rows;
        }
        if (committed)
            committed(*told);
    };
    QObject *context = sync->context.get();
    const std::function<void(WrittenPart)> onPart = [waiting, context, tellParts](WrittenPart part) {
        {
            QMutexLocker lock(&waiting->mutex);
            waiting->parts.push_back(std::move(part));
        }
        QMetaObject::invokeMethod(context, tellParts, Qt::QueuedConnection);
    };

    auto result = std::make_shared<StockImportResult>();
    QFuture<bool> writing = QtConcurrent::run([filePath = store.filePath(), rows, now, result, onPart] {
        return writeImportOnOwnConnection(filePath, rows, now, *result, onPart);
    });
    const bool opened = co_await writing;
    // The rows written stay; when the store went meanwhile (Tovra closing),
    // their pushes wait for the retry queue of the next start.
    if (sync->storeGone())
        co_return *result;
    tellParts(); // the parts whose call has not come yet
    if (!opened)
        throw AppError(QStringLiteral("The products could not be saved: the data file could not be opened."));

    // The pushes are registered in the background: the import ends once
    // its rows are stored.
    auto stored = std::make_shared<const QList<StockImportRow>>(rows.mid(0, result->rows));
    background::afterCommit(store, [store = &store, sync, stored] { return pushImported(store, sync, stored); });
    co_return *result;
}
