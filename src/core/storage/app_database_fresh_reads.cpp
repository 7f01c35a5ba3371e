#include "core/storage/app_database.h"

#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/storage/background.h"
#include "core/storage/own_connection.h"
#include "core/storage/prepared_rows.h"
#include "core/storage/remote_rows.h"
#include "core/storage/service_lists.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_runs.h"
#include "core/storage/sync_state.h"
#include "core/storage/transaction.h"
#include "shared/models/json_read.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QSqlDatabase>

#include <chrono>
#include <functional>
#include <memory>

// A few lists read from the service on demand, just before an operation
// acts on them, so that it acts on what the service holds rather than on
// this computer's older copy. The pages are read, mapped and compared with
// the file on the client's page thread; the store's thread writes the few
// rows that differ.

namespace {

using remote_rows::Row;

struct ListOf
{
    QString path;
    remote_rows::ListMapper map;
};

// The list as the table of the service's lists has it (its path and rows
// as the pull and the restore read them).
ListOf listOf(AppDatabase::FreshList list)
{
    const char *kind = nullptr;
    switch (list) {
    case AppDatabase::FreshList::DayLines:
        kind = "restaurant_day_lines";
        break;
    case AppDatabase::FreshList::Employees:
        kind = "employees";
        break;
    case AppDatabase::FreshList::Payslips:
        kind = "payslips";
        break;
    case AppDatabase::FreshList::Combos:
        kind = "combos";
        break;
    case AppDatabase::FreshList::DishRecipes:
        kind = "dish_recipes";
        break;
    case AppDatabase::FreshList::Proformas:
        kind = "proforma_invoices";
        break;
    case AppDatabase::FreshList::Waybills:
        kind = "waybills";
        break;
    }
    for (const service_lists::ServiceList &entry : service_lists::all()) {
        if (kind && qstrcmp(entry.kind, kind) == 0)
            return {QString::fromLatin1(entry.path), entry.map};
    }
    Q_ASSERT_X(false, "listOf", "a list the table of the service's lists does not name");
    return {};
}

// What the page thread hands over: per list, the objects' rows that differ
// from the file (each object's rows together).
struct FreshRows
{
    QList<QList<QList<Row>>> lists;
};

// The objects of one list as rows, without those the file already holds as
// they are. An object that cannot become rows is left out and logged.
QList<QList<Row>> changedRows(const QString &filePath, const QList<QJsonObject> &objects,
                              remote_rows::ListMapper map, const remote_rows::Context &context)
{
    QList<QList<Row>> rows;
    const QList<remote_rows::MappedObject> mapped = remote_rows::mapList(objects, map, context);
    for (const remote_rows::MappedObject &object : mapped) {
        if (!object.error.isEmpty())
            qWarning() << "fresh read left out an object:" << object.error;
        else
            rows << object.rows;
    }
    onOwnConnection(
        filePath, QStringLiteral("fresh_reader"),
        [&](const QSqlDatabase &db) {
            try {
                PreparedRows statements(db);
                rows.removeIf([&](const QList<Row> &object) {
                    for (const Row &row : object) {
                        if (remote_rows::differsFromStored(statements, row, context))
                            return false;
                    }
                    return true;
                });
            } catch (const std::exception &) {
                // Kept whole: the store's writer compares each row again.
            }
        },
        OwnConnection::readOnly);
    return rows;
}

// The slot of a pull, when no pull is going (nor the sync held): a row the
// service takes while a read is on its way keeps what it holds here, as the
// read may be older than that push or call.
std::unique_ptr<SyncRunSlot> pullSlotNow(AppDatabase &database)
{
    auto slot = std::make_unique<SyncRunSlot>(database, SyncRun::Pull);
    if (!*slot)
        return {};
    const std::shared_ptr<SyncState> state = database.syncState();
    state->settledRows.clear();
    state->settledCallIds.clear();
    return slot;
}

// The slot of a pull (pullSlotNow), taken once the pull going now (if any)
// has ended. None when the background sync is held, or the store went
// while it waited.
QCoro::Task<std::unique_ptr<SyncRunSlot>> holdAsAPull(AppDatabase &database)
{
    using namespace std::chrono_literals;
    const std::shared_ptr<SyncState> state = database.syncState();
    std::unique_ptr<SyncRunSlot> slot;
    while (!(slot = pullSlotNow(database))) {
        if (syncPaused(database))
            co_return std::unique_ptr<SyncRunSlot>();
        co_await QCoro::sleepFor(20ms);
        if (state->storeGone())
            co_return std::unique_ptr<SyncRunSlot>();
    }
    co_return slot;
}

// Writes what one record read from the service says, in one transaction, as
// a pull would (rows with changes still on their way keep them); false when
// it could not be written.
bool writeReadBack(AppDatabase &db, const SyncState &sync, const QString &bizId, const char *what,
                   const std::function<void(StoreSql &, const remote_rows::Context &)> &write)
{
    remote_rows::Context context;
    context.bizId = bizId;
    context.readBack = true;
    try {
        Transaction tx(db);
        StoreSql sql(db);
        context.settledRows = remote_rows::withFiguresOf(sql, sync.settledRows);
        context.settledCallIds = sync.settledCallIds;
        write(sql, context);
        tx.commit();
    } catch (const std::exception &error) {
        qWarning() << what << "read from the service not written:" << error.what();
        return false;
    }
    return true;
}

// An item read from the service, with its batches, written as the pull
// writes it; its rows. An item kept as it is here still holds the sum of
// its batches, of which the service's figures may just have been written.
QList<Row> writeItemRead(StoreSql &sql, const QJsonObject &object, const QString &itemId,
                         const remote_rows::Context &context)
{
    remote_rows::ListWriter writer(sql, context);
    const QList<Row> rows = remote_rows::inventoryItem(object, context);
    writer.writeObject(rows);
    const QString sum = QStringLiteral("(SELECT COALESCE(SUM(b.qty), 0) FROM inventory_batches b "
                                       "WHERE b.item_id = inventory.id)");
    sql.exec(
        QStringLiteral("UPDATE inventory SET qty = %1 WHERE id = ? AND is_serialized = 0 AND qty IS NOT %1").arg(sum),
        {itemId});
    return rows;
}

// How one record is read from the service, and written here.
using FetchOne = std::function<QCoro::Task<QJsonObject>(ApiClient &)>;
using WriteOne = std::function<void(StoreSql &, const QJsonObject &, const remote_rows::Context &)>;

// One record read from the service now (`fetch`) and written here by
// `write` as writeReadBack writes it; false when it could not be read or
// written, or the sync is held back. (The callers pass their functions as
// locals: a temporary in a co_await expression is not safe with GCC 12.)
QCoro::Task<bool> readOneBack(AppDatabase &db, QString bizId, QString id, const char *what, FetchOne fetch,
                              WriteOne write)
{
    if (id.isEmpty() || syncPaused(db))
        co_return false;
    const std::shared_ptr<SyncState> state = db.syncState();
    const std::unique_ptr<SyncRunSlot> slot = co_await holdAsAPull(db);
    if (!slot)
        co_return false;
    QJsonObject object;
    try {
        object = co_await fetch(db.api());
    } catch (const std::exception &error) {
        qInfo() << what << "not read from the service:" << error.what();
        co_return false;
    }
    if (state->storeGone() || syncPaused(db))
        co_return false;
    co_return writeReadBack(db, *state, bizId, what,
                            [&write, &object](StoreSql &sql, const remote_rows::Context &context) {
                                write(sql, object, context);
                            });
}

} // namespace

QCoro::Task<bool> AppDatabase::readFromServiceNow(QString bizId, QList<FreshList> lists)
{
    if (lists.isEmpty() || syncPaused(*this))
        co_return false;
    const std::shared_ptr<SyncState> state = m_sync;
    const std::unique_ptr<SyncRunSlot> slot = co_await holdAsAPull(*this);
    if (!slot)
        co_return false;
    remote_rows::Context context;
    context.bizId = bizId;
    context.readBack = true;

    QList<ApiClient::ListRead> reads;
    QList<remote_rows::ListMapper> mappers;
    for (const FreshList list : std::as_const(lists)) {
        const ListOf of = listOf(list);
        reads.append({of.path, std::nullopt, ApiClient::ListRead::Shape::Pages});
        mappers.append(of.map);
    }
    auto fresh = std::make_shared<FreshRows>();
    const QString file = filePath();
    std::function<void(qsizetype, QList<QJsonObject>)> arrived = [fresh, mappers, context,
                                                                  file](qsizetype index, QList<QJsonObject> objects) {
        fresh->lists.append(changedRows(file, objects, mappers.at(index), context));
    };
    try {
        co_await api().readListsOffThread(reads, std::move(arrived));
    } catch (const std::exception &error) {
        qInfo() << "fresh read not made:" << error.what();
        co_return false;
    }
    if (state->storeGone() || syncPaused(*this))
        co_return false;

    {
        StoreSql sql(*this);
        context.settledRows = remote_rows::withFiguresOf(sql, m_sync->settledRows);
        context.settledCallIds = m_sync->settledCallIds;
    }
    for (const QList<QList<Row>> &objects : std::as_const(fresh->lists)) {
        if (objects.isEmpty())
            continue;
        Transaction tx(*this);
        StoreSql sql(*this);
        remote_rows::ListWriter writer(sql, context);
        for (const QList<Row> &rows : objects) {
            try {
                writer.writeObject(rows);
            } catch (const std::exception &error) {
                qWarning() << "fresh read left out" << rows.first().table << rows.first().values.value("id")
                           << error.what();
            }
        }
        tx.commit();
    }
    co_return true;
}

QCoro::Task<bool> AppDatabase::readInvoiceFromServiceNow(QString bizId, QString invoiceId)
{
    FetchOne fetch = [invoiceId](ApiClient &client) { return client.fetchInvoice(invoiceId); };
    WriteOne write = [](StoreSql &sql, const QJsonObject &object, const remote_rows::Context &context) {
        remote_rows::write(sql, remote_rows::invoice(object, context), context);
    };
    const bool read = co_await readOneBack(*this, bizId, invoiceId, "invoice", std::move(fetch), std::move(write));
    co_return read;
}

void AppDatabase::storeItemAsTheServiceHolds(const QString &bizId, const QJsonObject &item)
{
    remote_rows::Context context;
    context.bizId = bizId;
    context.readBack = true;
    Transaction tx(*this);
    StoreSql sql(*this);
    writeItemRead(sql, item, jsonread::textOf(item, {"id"}), context);
    tx.commit();
}

QCoro::Task<bool> AppDatabase::readItemFromServiceNow(QString bizId, QString itemId)
{
    FetchOne fetch = [itemId](ApiClient &client) { return client.fetchInventoryItem(itemId); };
    WriteOne write = [itemId](StoreSql &sql, const QJsonObject &object, const remote_rows::Context &context) {
        writeItemRead(sql, object, itemId, context);
    };
    const bool read = co_await readOneBack(*this, bizId, itemId, "stock item", std::move(fetch), std::move(write));
    co_return read;
}

QCoro::Task<std::optional<AppDatabase::StockAtService>> AppDatabase::readStockForUndo(QString bizId,
                                                                                      QStringList itemIds)
{
    if (itemIds.isEmpty() || syncPaused(*this))
        co_return std::nullopt;
    const std::shared_ptr<SyncState> state = m_sync;
    StockAtService stock;
    stock.bizId = bizId;
    // A pull going is not waited for: the undo is kept from it.
    stock.pullSlot = pullSlotNow(*this);
    try {
        for (const QString &itemId : std::as_const(itemIds)) {
            const QJsonObject item = co_await api().fetchInventoryItem(itemId);
            stock.items.insert(itemId, item);
        }
    } catch (const std::exception &error) {
        qInfo() << "the stock of a refused call was not read from the service:" << error.what();
        co_return std::nullopt;
    }
    if (state->storeGone() || syncPaused(*this))
        co_return std::nullopt;
    co_return stock;
}

void AppDatabase::writeStockAtService(const StockAtService &stock)
{
    remote_rows::Context context;
    context.bizId = stock.bizId;
    context.readBack = true;
    Transaction tx(*this);
    StoreSql sql(*this);
    context.settledRows = remote_rows::withFiguresOf(sql, m_sync->settledRows);
    context.settledCallIds = m_sync->settledCallIds;
    QMap<QString, QStringList> read;
    for (auto it = stock.items.cbegin(); it != stock.items.cend(); ++it) {
        for (const Row &row : writeItemRead(sql, it.value(), it.key(), context))
            read[row.table] << row.values.value(QStringLiteral("id")).toVariant().toString();
    }
    // A pull going read the service before this: every row of these items
    // stays as the service holds it now, written or already so here.
    tx.afterCommit([state = m_sync, read] {
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            state->settledWhilePulling(it.key(), it.value());
    });
    tx.commit();
}

QCoro::Task<bool> AppDatabase::readRunFromServiceNow(QString bizId, QString runId)
{
    if (runId.isEmpty() || syncPaused(*this))
        co_return false;
    const std::shared_ptr<SyncState> state = m_sync;
    const std::unique_ptr<SyncRunSlot> slot = co_await holdAsAPull(*this);
    if (!slot)
        co_return false;
    QJsonObject run;
    QJsonObject item;
    QString itemId;
    try {
        run = co_await api().fetchProductionBatch(runId);
        itemId = jsonread::textOf(run, {"finished_item_id", "finished_item"});
        if (!itemId.isEmpty())
            item = co_await api().fetchInventoryItem(itemId);
    } catch (const std::exception &error) {
        qInfo() << "production run not read from the service:" << error.what();
        co_return false;
    }
    if (state->storeGone() || syncPaused(*this))
        co_return false;

    co_return writeReadBack(*this, *state, bizId, "production run",
                            [&run, &item, &itemId](StoreSql &sql, const remote_rows::Context &context) {
                                remote_rows::writeProductionBatch(sql, run, context);
                                if (!item.isEmpty())
                                    writeItemRead(sql, item, itemId, context);
                            });
}

QCoro::Task<AppDatabase::StudentAtService> AppDatabase::readStudentFromServiceNow(QString bizId, QString studentId)
{
    if (studentId.isEmpty() || syncPaused(*this))
        co_return StudentAtService::NotRead;
    const std::shared_ptr<SyncState> state = m_sync;
    const std::unique_ptr<SyncRunSlot> slot = co_await holdAsAPull(*this);
    if (!slot)
        co_return StudentAtService::NotRead;
    QJsonObject object;
    bool missing = false;
    try {
        object = co_await api().fetchStudent(studentId);
    } catch (const std::exception &error) {
        const auto *apiError = dynamic_cast<const ApiError *>(&error);
        missing = apiError && apiError->status() && *apiError->status() == 404;
        if (!missing)
            qInfo() << "student not read from the service:" << error.what();
    }
    if (state->storeGone() || syncPaused(*this))
        co_return StudentAtService::NotRead;
    if (missing) {
        // The service held this student when this computer's copy came from
        // it or reached it: a synced row, or one whose changes wait to be
        // sent as a form's fields (one no longer stored was removed here
        // too). A student made here and not sent yet is simply not there.
        co_return background::awaitsFirstPush(*this, QStringLiteral("students"), studentId)
            ? StudentAtService::NotRead
            : StudentAtService::Removed;
    }
    if (object.isEmpty())
        co_return StudentAtService::NotRead;

    const bool written = writeReadBack(*this, *state, bizId, "student",
                                       [&object](StoreSql &sql, const remote_rows::Context &context) {
                                           remote_rows::write(sql, remote_rows::student(object, context), context);
                                       });
    co_return written ? StudentAtService::Read : StudentAtService::NotRead;
}

QCoro::Task<bool> AppDatabase::readExpenseFromServiceNow(QString bizId, QString expenseId)
{
    FetchOne fetch = [expenseId](ApiClient &client) { return client.fetchExpense(expenseId); };
    WriteOne write = [this, expenseId](StoreSql &sql, const QJsonObject &object, const remote_rows::Context &context) {
        remote_rows::write(sql, remote_rows::expense(object, context), context);
        // A void is never undone: it stands over an edit still waiting
        // here, which the service will not take.
        if (object.value(QStringLiteral("voided")).toBool())
            exec(QStringLiteral("UPDATE expenses SET voided = 1, voided_at = COALESCE(voided_at, ?) "
                                "WHERE id = ? AND voided = 0"),
                 {nowLocal().toIso(), expenseId});
    };
    const bool read = co_await readOneBack(*this, bizId, expenseId, "expense", std::move(fetch), std::move(write));
    co_return read;
}
