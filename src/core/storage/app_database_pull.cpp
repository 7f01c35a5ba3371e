#include "core/storage/app_database.h"

#include "core/api/api_client.h"
#include "core/storage/device_settings.h"
#include "core/storage/remote_rows.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_runs.h"
#include "core/storage/transaction.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QSet>
#include <QSqlDatabase>
#include <QtConcurrent/QtConcurrentRun>

#include <QAtomicInteger>
#include <algorithm>

// The pull of what other computers of the business recorded. The service's
// lists are mapped to rows on a worker thread, which also reads the file
// through a read-only connection of its own and keeps only the rows that
// differ from what is stored; the store's thread then writes those few rows.

namespace {

using remote_rows::Context;
using remote_rows::Row;
using Mapper = QList<Row> (*)(const QJsonObject &, const Context &);

template <Row (*map)(const QJsonObject &, const Context &)>
QList<Row> one(const QJsonObject &object, const Context &context)
{
    return {map(object, context)};
}

// What the worker hands back: the rows to write, or why the list could not
// be read.
struct Planned
{
    QList<Row> rows;
    bool failed = false;
    QString error;
};

QAtomicInteger<quint64> g_readers;

// Drops the rows that the file already holds as they are. Without a
// connection (a file that cannot be opened for reading) every row is kept:
// the store's thread compares again before it writes.
void dropUnchanged(const QString &filePath, QList<Row> &rows, const Context &context)
{
    const QString name = QStringLiteral("tovra_pull_reader_%1").arg(++g_readers);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(filePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            try {
                QList<Row> changed;
                for (const Row &row : std::as_const(rows)) {
                    if (remote_rows::differsFromStored(db, row, context))
                        changed << row;
                }
                rows = std::move(changed);
            } catch (const std::exception &) {
                // Left whole: the store's own write reports what is wrong.
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

Planned plan(QString filePath, QList<QJsonObject> objects, Mapper map, Context context)
{
    Planned out;
    try {
        for (const QJsonObject &object : std::as_const(objects))
            out.rows += map(object, context);
    } catch (const std::exception &e) {
        out.failed = true;
        out.error = QString::fromUtf8(e.what());
        return out;
    }
    dropUnchanged(filePath, out.rows, context);
    return out;
}

// Writes a step's rows in one transaction; the tables written go into `changed`.
void apply(AppDatabase &database, const QList<Row> &rows, const Context &context, QSet<QString> &changed)
{
    Transaction tx(database);
    StoreSql sql(database);
    QSet<QString> written;
    for (const Row &row : rows) {
        if (remote_rows::write(sql, row, context) == remote_rows::Outcome::Written)
            written.insert(row.table);
    }
    tx.commit();
    changed.unite(written);
}

// One step: the fetched list is mapped and compared off this thread, then
// the rows that changed are written here.
QCoro::Task<> runStep(AppDatabase &database, QCoro::Task<QList<QJsonObject>> fetch, Mapper map,
                      const Context &context, QSet<QString> &changed)
{
    QList<QJsonObject> objects = co_await std::move(fetch);
    if (objects.isEmpty())
        co_return;
    QFuture<Planned> future = QtConcurrent::run(plan, database.filePath(), std::move(objects), map, context);
    const Planned planned = co_await future;
    if (planned.failed)
        throw remote_rows::ReadError(planned.error);
    if (!planned.rows.isEmpty())
        apply(database, planned.rows, context, changed);
}

} // namespace

QCoro::Task<AppDatabase::PullResult> AppDatabase::pullRecentChanges(QString bizId)
{
    PullResult result;
    SyncRunSlot slot(*this, SyncRun::Pull);
    if (!slot)
        co_return result;
    result.ran = true;

    // Opening the file and reading the setting fail the pull with their error.
    std::optional<DateTime> since;
    if (const std::optional<QString> stored = getMeta(DeviceSettings::lastPullAt))
        since = DateTime::parse(*stored); // unreadable text: a full pull, which rewrites it
    const DateTime start = nowLocal();

    Context context;
    context.bizId = bizId;
    QSet<QString> changed;
    ApiClient &client = api();
    try {
        co_await runStep(*this, client.fetchSales(since), &one<remote_rows::sale>, context, changed);
        co_await runStep(*this, client.fetchInventory(), &remote_rows::inventoryItem, context, changed);
        co_await runStep(*this, client.fetchInventoryCategories(), &one<remote_rows::inventoryCategory>, context,
                         changed);
        co_await runStep(*this, client.fetchInventoryUnits(), &one<remote_rows::inventoryUnit>, context, changed);

        const QList<QJsonObject> staffList = co_await client.fetchStaffList();
        if (upsertStaffFromRemote(staffList) > 0)
            changed.insert(QStringLiteral("users"));

        const QJsonObject settings = co_await client.fetchBusinessSettings();
        {
            // Two writes of their own: the agent desk settings stay when the
            // business update fails.
            StoreSql sql(*this);
            const Row desk = remote_rows::posSettings(settings, context);
            if (remote_rows::write(sql, desk, context) == remote_rows::Outcome::Written)
                changed.insert(desk.table);
            const Row business = remote_rows::businessSettings(settings, context);
            if (remote_rows::write(sql, business, context) == remote_rows::Outcome::Written)
                changed.insert(business.table);
        }

        co_await runStep(*this, client.fetchLocations(), &one<remote_rows::location>, context, changed);
        co_await runStep(*this, client.fetchPositions(), &one<remote_rows::position>, context, changed);
        co_await runStep(*this, client.fetchIncome(since), &one<remote_rows::income>, context, changed);
        co_await runStep(*this, client.fetchExpenses(since), &one<remote_rows::expense>, context, changed);
        co_await runStep(*this, client.fetchPOSTransactions(since), &one<remote_rows::posTransaction>, context,
                         changed);
        co_await runStep(*this, client.fetchCustomers(since), &one<remote_rows::customer>, context, changed);
        co_await runStep(*this, client.fetchInvoices(since), &one<remote_rows::invoice>, context, changed);
        co_await runStep(*this, client.fetchCustomerPayments(since), &one<remote_rows::customerPayment>, context,
                         changed);
        result.complete = true;
    } catch (const std::exception &error) {
        // A failed step ends the pull quietly for the user: what earlier
        // steps wrote stays, and the next pull asks for the same changes
        // again. The log says which step stopped it.
        qWarning() << "pull stopped:" << error.what();
    }

    if (result.complete)
        setMeta(DeviceSettings::lastPullAt, start.toIso());
    result.changedTables = QStringList(changed.begin(), changed.end());
    std::sort(result.changedTables.begin(), result.changedTables.end());
    co_return result;
}

int AppDatabase::upsertStaffFromRemote(const QList<QJsonObject> &staff)
{
    Transaction tx(*this);
    StoreSql sql(*this);
    int written = 0;
    for (const QJsonObject &member : staff) {
        if (remote_rows::writeStaff(sql, member) == remote_rows::Outcome::Written)
            ++written;
    }
    tx.commit();
    return written;
}
