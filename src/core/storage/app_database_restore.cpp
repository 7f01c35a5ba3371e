#include "core/storage/app_database.h"
#include "core/storage/sync_result.h"

#include "core/api/api_client.h"
#include "core/storage/background.h"
#include "core/storage/device_settings.h"
#include "core/storage/own_connection.h"
#include "core/storage/pin_hash.h"
#include "core/storage/remote_rows.h"
#include "core/storage/service_lists.h"
#include "core/storage/sql_query.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_runs.h"
#include "core/storage/sync_state.h"
#include "core/storage/transaction.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QWaitCondition>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// The restore of a whole business: the local tables are emptied and refilled
// from the service's lists. It holds the background sync back while it runs
// and refuses to destroy records of the business that the service has not
// received yet.

namespace {

// Emptied by a restore, in this order. positions keep their rows, and so
// do those of keptPushedTables() that the service has.
const QStringList &wipedTables()
{
    static const QStringList tables{
        QStringLiteral("business"),
        QStringLiteral("users"),
        QStringLiteral("session"),
        QStringLiteral("inventory"),
        QStringLiteral("inventory_batches"),
        QStringLiteral("services"),
        QStringLiteral("sales"),
        QStringLiteral("pos_transactions"),
        QStringLiteral("pos_settings"),
        QStringLiteral("debtors"),
        QStringLiteral("suppliers"),
        QStringLiteral("income"),
        QStringLiteral("expenses"),
        QStringLiteral("notifications"),
        QStringLiteral("audit_log"),
        QStringLiteral("proforma_invoices"),
        QStringLiteral("app_meta"),
        QStringLiteral("customers"),
        QStringLiteral("invoices"),
        QStringLiteral("students"),
        QStringLiteral("employees"),
        QStringLiteral("payslips"),
        QStringLiteral("pos_options"),
        QStringLiteral("pos_day_sessions"),
        QStringLiteral("inventory_categories"),
        QStringLiteral("inventory_units"),
        QStringLiteral("expense_heads"),
        QStringLiteral("device_units"),
        QStringLiteral("device_unit_events"),
        QStringLiteral("device_returns"),
        QStringLiteral("product_returns"),
        QStringLiteral("locations"),
        QStringLiteral("inventory_batch_events"),
        QStringLiteral("production_batches"),
        QStringLiteral("waybills"),
        QStringLiteral("combos"),
        QStringLiteral("dish_recipes"),
        // The outbox: calls for rows that are gone, or for another business
        // (but see wipeStatement: the refused calls of this one stay).
        QStringLiteral("pending_calls"),
    };
    return tables;
}

// Kept by a restore, which cannot read them back whole, but pushed again
// while they wait: a restore drops the waiting ones (counted as lost before
// it began), a reset all of them (the service has none any more).
const QStringList &keptPushedTables()
{
    static const QStringList tables{
        QStringLiteral("restaurant_day_lines"),
        QStringLiteral("customer_credits"),
        QStringLiteral("customer_payments"),
    };
    return tables;
}

QString restoreRunningMessage()
{
    return QStringLiteral("A restore is already running.");
}

QString pendingMessage(int count)
{
    if (count == 1)
        return QStringLiteral("1 record has not reached the cloud yet. Connect to the internet and sync before "
                              "restoring.");
    return QStringLiteral("%1 records have not reached the cloud yet. Connect to the internet and sync before "
                          "restoring.")
        .arg(count);
}

// Gives what waits one chance to reach the service (the rows' pushes and
// the outbox) before the sync is held back; what is still waiting is counted
// next, so a failure here is no reason to stop.
QCoro::Task<> sendWaitingOnce(AppDatabase &db, QString bizId)
{
    // The store may be gone when this ends: `db` is not used after.
    try {
        co_await db.retryPendingSync(bizId);
    } catch (...) {
    }
}

// The restore waits on the service and on workers; when it resumes after
// the store went (Tovra closing) it stops there. Its record stays, so the
// next start runs it again.
void stopIfStoreGone(const SyncState &state)
{
    if (state.storeGone())
        throw AppError(QStringLiteral("The restore stopped: the data file was closed."));
}

// The lists the restore reads after the staff and the business settings, in
// the order they are read. Nothing is read `since` a time: every list comes
// whole, fetched whole or, the largest, in parts (each part written while
// the next pages come), mapped to rows and written, each object with its
// rows, on workers.
using ListStep = service_lists::ServiceList;
const std::vector<const ListStep *> &listSteps()
{
    static const std::vector<const ListStep *> steps = [] {
        std::vector<const ListStep *> restored;
        for (const ListStep &list : service_lists::all()) {
            if (list.restored && list.map)
                restored.push_back(&list);
        }
        return restored;
    }();
    return steps;
}

// While the restore writes, each commit is not flushed to the disk
// (synchronous=NORMAL keeps the file whole, only the last commits can be
// lost on a power cut); the level the connection had comes back at the
// end. Commits stay in order, so a restore cut short still finds its record
// (written before, removed last) at the next start and runs again.
class RelaxedFlush
{
public:
    explicit RelaxedFlush(AppDatabase &database) : m_sql(database), m_state(database.syncState())
    {
        m_level = m_sql.scalar(QStringLiteral("PRAGMA synchronous")).toInt();
        if (m_level > 1)
            m_sql.exec(QStringLiteral("PRAGMA synchronous = 1"));
        // Nor does a commit here copy the write-ahead log into the file (a
        // stall of its own each time the log has grown): the restore has
        // that done on a worker at its end.
        m_autoCheckpoint = m_sql.scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt();
        m_sql.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    }
    ~RelaxedFlush()
    {
        if (m_state->storeGone())
            return; // its connection went with it
        try {
            m_sql.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(m_autoCheckpoint));
            if (m_level > 1)
                m_sql.exec(QStringLiteral("PRAGMA synchronous = %1").arg(m_level));
        } catch (const std::exception &e) {
            qWarning() << "restore: the flush level could not be set back:" << e.what();
        }
    }
    RelaxedFlush(const RelaxedFlush &) = delete;
    RelaxedFlush &operator=(const RelaxedFlush &) = delete;

private:
    StoreSql m_sql;
    std::shared_ptr<SyncState> m_state;
    int m_level = 0;
    int m_autoCheckpoint = 1000;
};

// Objects mapped at a time: the next part is mapped on another thread
// while this one is written.
constexpr qsizetype kMapPart = 2000;
// The mapping's threads: with the page thread and the writer they keep the
// restore's own work to a few cores, so that on a busy computer the
// interface thread and the shared pool's workers (the screens' reads) still
// get theirs.
constexpr int kMappingThreads = 2;

// The statement that empties one wiped table: the record of a restore that
// has begun outlives the wipe it announces. The calls the service refused
// for good stay in the outbox: they are never sent again and hold nothing
// back, and the user still learns that those changes never reached the
// service (the restored records are the service's, without them) until
// dismissing them. Those of other businesses go next (otherBusinessCalls);
// after a reset, the copy they were refused against is gone, and they too.
QString wipeStatement(const QString &table, bool afterServerReset)
{
    if (table == QLatin1String("app_meta"))
        return QStringLiteral("DELETE FROM app_meta WHERE key <> ?");
    if (table == QLatin1String("pending_calls") && !afterServerReset)
        return QStringLiteral("DELETE FROM pending_calls WHERE refused_at IS NULL");
    return QStringLiteral("DELETE FROM %1").arg(table);
}

// Removes the refused calls a wipe kept that belong to another business
// than the restored one (bound).
const QString kOtherBusinessCalls = QStringLiteral("DELETE FROM pending_calls WHERE biz_id <> ?");

QVariantList wipeArguments(const QString &table)
{
    if (table == QLatin1String("app_meta"))
        return {DeviceSettings::restoreBegun};
    return {};
}

// The kept tables lose the rows that wait (all of them after a reset).
QString keptTableStatement(const QString &table, bool afterServerReset)
{
    return (afterServerReset ? QStringLiteral("DELETE FROM %1") : QStringLiteral("DELETE FROM %1 WHERE synced = 0"))
        .arg(table);
}

// The restored account's rows: the business, the user with the PIN in its
// stored form and nothing to push, and the session.
QJsonObject restoredUserRow(const AppUser &user, const QString &pinHash)
{
    QJsonObject row = user.toJson();
    row.insert(QStringLiteral("pin"), pinHash);
    row.insert(QStringLiteral("synced"), 1);
    return row;
}

const QString kRestoredSession = QStringLiteral("INSERT OR REPLACE INTO session (id, user_id) VALUES (1, ?)");

// Names the restore's own connections.
const QString kRestorePurpose = QStringLiteral("restore");

// What the wipe on a connection of its own came to.
struct WipeOutcome
{
    bool opened = false;          // false: the store's own connection must do it
    std::optional<QString> error; // the wipe or the account failed: nothing changed
};

// Empties the wiped tables (and the waiting rows of the kept ones) and
// stores the account, in one transaction on a connection of its own, on a
// worker: the largest tables take a second or more to free their pages.
// Without the store's row triggers on this connection SQLite empties each
// table at once.
WipeOutcome wipeOnOwnConnection(QString filePath, bool afterServerReset, QJsonObject business, QJsonObject user,
                                QString userId)
{
    WipeOutcome outcome;
    outcome.opened = onOwnConnection(filePath, kRestorePurpose, [&](const QSqlDatabase &db) {
        try {
            // As the restore's own commits: the file stays whole, only the
            // last commit could be lost on a power cut.
            sql::exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
            sql::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
            try {
                for (const QString &table : wipedTables())
                    sql::exec(db, wipeStatement(table, afterServerReset), wipeArguments(table));
                sql::exec(db, kOtherBusinessCalls, {business.value(QLatin1String("id")).toString()});
                for (const QString &table : keptPushedTables())
                    sql::exec(db, keptTableStatement(table, afterServerReset));
                sql::exec(db, QStringLiteral("DELETE FROM pending_form_keys"));
                sql::exec(db, QStringLiteral("DELETE FROM student_fee_links"));
                sql::exec(db, QStringLiteral("DELETE FROM student_days_marked"));
                sql::insertOrReplace(db, QStringLiteral("business"), business);
                sql::insertOrReplace(db, QStringLiteral("users"), user);
                sql::exec(db, kRestoredSession, {userId});
                sql::exec(db, QStringLiteral("COMMIT"));
            } catch (...) {
                sql::exec(db, QStringLiteral("ROLLBACK"));
                throw;
            }
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
        }
    });
    return outcome;
}

QString restoredObjectId(const QJsonObject &object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    return id.isString() ? id.toString() : id.toVariant().toString();
}

// A part of a list as it arrived from the service (a list read whole is
// one part): its step, its objects, the mapping of its first objects
// (begun as it arrived), and whether the list ends with it or failed.
struct ArrivedPart
{
    std::size_t step = 0;
    QList<QJsonObject> objects;
    QFuture<QList<remote_rows::MappedObject>> firstMapped;
    bool last = true;
    bool failed = false; // the list did not arrive whole: nothing of it stays
};

// The parts handed from the threads that read the lists to the worker that
// writes them, in the order they arrived, and mapped meanwhile on threads
// of their own.
class ArrivingLists
{
public:
    explicit ArrivingLists(remote_rows::Context context) : m_context(std::move(context))
    {
        m_mapping.setMaxThreadCount(kMappingThreads);
    }
    // Waits for the mapping still running (the writer calls it at its end,
    // so that whoever lets these lists go does not).
    ~ArrivingLists() { m_mapping.waitForDone(); }
    void waitForMapping() { m_mapping.waitForDone(); }

    // The objects of `objects` from `from`, a part at a time, mapped on the
    // mapping's threads.
    QFuture<QList<remote_rows::MappedObject>> mapPart(const QList<QJsonObject> &objects, qsizetype from,
                                                       remote_rows::ListMapper map)
    {
        return QtConcurrent::run(&m_mapping, &remote_rows::mapList, objects.mid(from, kMapPart), map, m_context);
    }

    // A part of step `step`'s list; its mapping begins now on another
    // worker. Any thread.
    void add(std::size_t step, QList<QJsonObject> objects, bool last)
    {
        ArrivedPart part;
        part.step = step;
        part.last = last;
        if (!objects.isEmpty())
            part.firstMapped = mapPart(objects, 0, listSteps()[step]->map);
        part.objects = std::move(objects);
        push(std::move(part));
    }
    // Step `step`'s list ends here without arriving whole.
    void fail(std::size_t step)
    {
        ArrivedPart part;
        part.step = step;
        part.failed = true;
        push(std::move(part));
    }
    // No part comes after the ones added.
    void close()
    {
        const QMutexLocker lock(&m_mutex);
        m_closed = true;
        m_changed.wakeAll();
    }
    // The next part, waiting for it; none once closed and every part taken.
    std::optional<ArrivedPart> next()
    {
        QMutexLocker lock(&m_mutex);
        while (m_parts.empty() && !m_closed)
            m_changed.wait(&m_mutex);
        if (m_parts.empty())
            return std::nullopt;
        ArrivedPart part = std::move(m_parts.front());
        m_parts.pop_front();
        return part;
    }

private:
    void push(ArrivedPart part)
    {
        const QMutexLocker lock(&m_mutex);
        m_parts.push_back(std::move(part));
        m_changed.wakeAll();
    }

    const remote_rows::Context m_context;
    QThreadPool m_mapping;
    QMutex m_mutex;
    QWaitCondition m_changed;
    std::deque<ArrivedPart> m_parts;
    bool m_closed = false;
};

// Closes the lists however the reading ends, so the writer never waits
// for a part that will not come.
struct ListsClosed
{
    std::shared_ptr<ArrivingLists> lists;
    ~ListsClosed() { lists->close(); }
};

// Writes one part's objects (in the open transaction of the writer's
// connection), the next objects mapped on another worker while these are
// written; each object with its rows or not at all. False when an object
// was left out.
bool writeRestoredPart(remote_rows::ListWriter &writer, const ListStep &step, ArrivedPart &part,
                       ArrivingLists &lists)
{
    const QString kind = QString::fromUtf8(step.label);
    bool whole = true;
    QFuture<QList<remote_rows::MappedObject>> mapping = part.firstMapped;
    for (qsizetype from = 0; from < part.objects.size(); from += kMapPart) {
        QList<remote_rows::MappedObject> mapped = mapping.result();
        if (from + kMapPart < part.objects.size())
            mapping = lists.mapPart(part.objects, from + kMapPart, step.map);
        for (qsizetype i = 0; i < mapped.size(); ++i) {
            remote_rows::MappedObject &one = mapped[i];
            try {
                if (!one.error.isEmpty())
                    throw remote_rows::ReadError(one.error);
                if (step.namesFinishedItem) {
                    writer.nameFinishedItem(one.rows.first());
                    one.readableAsNew.clear(); // checked without the name
                }
                writer.writeObject(one);
            } catch (const std::exception &error) {
                qWarning() << "restore: left out" << kind << restoredObjectId(part.objects.at(from + i)) << ":"
                           << error.what();
                whole = false;
            }
        }
    }
    return whole;
}

// What the writer of the lists came to.
struct WrittenLists
{
    bool opened = false;        // false: the file could not be opened
    std::vector<bool> notWhole; // by step: objects left out, or the list not written
};

// Writes the lists as their parts arrive, on a connection of its own to
// `filePath` (this worker's), each list in one transaction: a list that
// fails part way leaves nothing. The store's connection sees the rows once
// they are committed; its change hooks do not see them.
WrittenLists writeListsOnOwnConnection(QString filePath, std::shared_ptr<ArrivingLists> lists,
                                       remote_rows::Context context)
{
    WrittenLists outcome;
    outcome.notWhole.assign(listSteps().size(), false);
    outcome.opened = onOwnConnection(filePath, kRestorePurpose, [&](const QSqlDatabase &db) {
        std::optional<remote_rows::ListWriter> writer;
        try {
            // As the restore's other commits: not flushed one by one, and
            // the log copied into the file once at the end.
            remote_rows::readyOwnConnection(db);
            writer.emplace(db, context);
        } catch (const std::exception &e) {
            qWarning() << "restore: the lists cannot be written:" << e.what();
        }
        // The step whose transaction is open, if any, and the lists given
        // up part way (their later parts are passed over).
        std::optional<std::size_t> open;
        std::vector<bool> abandoned(listSteps().size(), false);
        const auto rollBack = [&] {
            open.reset();
            try {
                sql::exec(db, QStringLiteral("ROLLBACK"));
            } catch (const std::exception &) {
            }
        };
        while (std::optional<ArrivedPart> part = lists->next()) {
            const ListStep &step = *listSteps()[part->step];
            if (!writer || part->failed || abandoned[part->step]) {
                // A list that failed before its end: nothing of it stays.
                if (open == part->step)
                    rollBack();
                abandoned[part->step] = true;
                outcome.notWhole[part->step] = true;
                continue;
            }
            try {
                if (open != part->step) {
                    sql::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
                    open = part->step;
                    // Which rows wait for their push is read once for the list.
                    writer->forgetWaiting();
                }
                if (!writeRestoredPart(*writer, step, *part, *lists))
                    outcome.notWhole[part->step] = true;
                if (part->last) {
                    sql::exec(db, QStringLiteral("COMMIT"));
                    open.reset();
                }
            } catch (const std::exception &e) {
                qWarning() << "restore:" << step.label << "not restored:" << e.what();
                if (open)
                    rollBack();
                abandoned[part->step] = true;
                outcome.notWhole[part->step] = true;
            }
        }
        if (open)
            rollBack();
    });
    // Whatever was not taken is freed here, off the interface thread.
    while (lists->next()) {
    }
    lists->waitForMapping();
    return outcome;
}

} // namespace

void AppDatabase::wipeAll(bool afterServerReset)
{
    // Called with no push on its way (the restore holds the sync and waits
    // for it), so nothing needs the rows' triggers while the tables empty:
    // without them SQLite empties a table at once instead of row by row,
    // index by index. They come back in the same transaction.
    Transaction tx(*this);
    const QSqlDatabase connection = db();
    for (const QString &table : wipedTables()) {
        dropRowTracking(connection, table);
        exec(wipeStatement(table, afterServerReset), wipeArguments(table));
        createRowTracking(connection, table);
    }
    for (const QString &table : keptPushedTables())
        exec(keptTableStatement(table, afterServerReset));
    exec(QStringLiteral("DELETE FROM pending_form_keys"));
    exec(QStringLiteral("DELETE FROM student_fee_links"));
    exec(QStringLiteral("DELETE FROM student_days_marked"));
    tx.commit();
}

std::optional<QString> AppDatabase::unfinishedRestoreBizId()
{
    const std::optional<QString> begun = getMeta(DeviceSettings::restoreBegun);
    if (!begun)
        return std::nullopt;
    const QJsonObject business =
        QJsonDocument::fromJson(begun->toUtf8()).object().value(QLatin1String("business")).toObject();
    const QJsonValue id = business.value(QLatin1String("id"));
    // A record that cannot be read still says a restore did not finish.
    return id.isString() ? id.toString() : QString();
}

QCoro::Task<QStringList> AppDatabase::finishUnfinishedRestore(bool discardPending)
{
    const std::optional<QString> begun = getMeta(DeviceSettings::restoreBegun);
    if (!begun)
        co_return QStringList{};
    std::optional<Business> business;
    std::optional<AppUser> user;
    bool afterServerReset = false;
    try {
        const QJsonObject record = QJsonDocument::fromJson(begun->toUtf8()).object();
        business = Business::fromJson(record.value(QLatin1String("business")).toObject());
        user = AppUser::fromJson(record.value(QLatin1String("user")).toObject());
        afterServerReset = record.value(QLatin1String("after_server_reset")).toBool();
    } catch (const std::exception &e) {
        // Nothing can run it again; asking at every start would not help.
        qWarning() << "the record of an unfinished restore cannot be read:" << e.what();
        exec(QStringLiteral("DELETE FROM app_meta WHERE key = ?"), {DeviceSettings::restoreBegun});
        co_return QStringList{};
    }
    // The account's PIN was recorded in its stored form.
    const QString pinHash = user->pin;
    co_return co_await restoreWithPinHash(*business, *user, pinHash, discardPending, afterServerReset);
}

QCoro::Task<QStringList> AppDatabase::restoreFromCloud(Business business, AppUser user, bool discardPending,
                                                       bool afterServerReset)
{
    if (syncPaused(*this))
        throw AppError(restoreRunningMessage());
    const std::shared_ptr<SyncState> state = syncState();
    const QString pinHash = co_await storedPinFormOffThread(user.pin);
    stopIfStoreGone(*state);
    co_return co_await restoreWithPinHash(std::move(business), std::move(user), pinHash, discardPending,
                                          afterServerReset);
}

void AppDatabase::storeRestoredAccount(const Business &business, const AppUser &user, const QString &pinHash,
                                       bool afterServerReset)
{
    Transaction tx(*this);
    wipeAll(afterServerReset);
    exec(kOtherBusinessCalls, {business.id});
    saveBusiness(business);
    // Written directly, not through saveUser: the service has just accepted
    // this account with this PIN, so nothing of it waits to be sent.
    insertOrReplace(QStringLiteral("users"), restoredUserRow(user, pinHash));
    exec(kRestoredSession, {user.id});
    tx.commit();
}

QCoro::Task<QStringList> AppDatabase::restoreWithPinHash(Business business, AppUser user, QString pinHash,
                                                         bool discardPending, bool afterServerReset)
{
    if (syncPaused(*this))
        throw AppError(restoreRunningMessage());
    const std::shared_ptr<SyncState> state = syncState();

    // Whatever waits is given one chance to reach the service while the
    // sync still runs; then the sync is held back for the whole restore.
    // After a reset of the service's copy it would only bring back there
    // what the reset deleted.
    if (!afterServerReset)
        co_await sendWaitingOnce(*this, business.id);
    stopIfStoreGone(*state);
    SyncPause pause(*this);
    if (!pause)
        throw AppError(restoreRunningMessage());
    co_await pause.settled();
    stopIfStoreGone(*state);

    // From the count to the end of the wipe nothing waits, so no push can
    // start in between and lose its row.
    db();
    if (!discardPending && !afterServerReset) {
        const int pending = getPendingSyncCount(business.id);
        if (pending > 0)
            throw AppError(pendingMessage(pending));
    }
    // From here to the last list the restore is on record: a process that
    // stops half way finds it at its next start and runs it again.
    {
        QJsonObject account = user.toJson();
        account.insert(QStringLiteral("pin"), pinHash);
        const QJsonObject record{{QStringLiteral("business"), business.toJson()},
                                 {QStringLiteral("user"), account},
                                 {QStringLiteral("after_server_reset"), afterServerReset}};
        setMeta(DeviceSettings::restoreBegun,
                QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    }
    std::optional<RelaxedFlush> relaxed;
    relaxed.emplace(*this);
    // The wipe and the account run in one transaction on a connection of
    // its own, off this thread, so the interface keeps painting; the store's
    // own connection does it when that connection cannot be opened.
    {
        QFuture<WipeOutcome> wiping =
            QtConcurrent::run(&wipeOnOwnConnection, filePath(), afterServerReset, businessRow(business),
                              restoredUserRow(user, pinHash), user.id);
        const WipeOutcome wiped = co_await wiping;
        stopIfStoreGone(*state);
        try {
            if (wiped.error)
                throw std::runtime_error(wiped.error->toStdString());
            if (wiped.opened)
                syncState()->everythingChanged();
            else
                storeRestoredAccount(business, user, pinHash, afterServerReset);
        } catch (...) {
            // Nothing was wiped: there is nothing to finish.
            try {
                exec(QStringLiteral("DELETE FROM app_meta WHERE key = ?"), {DeviceSettings::restoreBegun});
            } catch (const std::exception &) {
            }
            throw;
        }
    }

    // The lists, each on its own: a list that does not arrive (no
    // connection, a refusal, a reply of the wrong shape) leaves nothing of
    // it, and the next list runs. Within a list each object is stored with
    // its rows or not at all: one the table or the app's reader refuses is
    // logged and left out, and the rest of the list is stored.
    ApiClient &client = api();
    StoreSql sql(*this);
    remote_rows::Context context{
        .bizId = business.id, .fallbackStaffId = user.id, .dedupBatchEvents = false, .readBack = true};
    // The mapping workers check each row as a new row of the file's tables,
    // so that the writer need not read its rows back.
    context.newRowTables = remote_rows::newRowTables(sql.connection());
    context.rowChecks = std::make_shared<remote_rows::RowChecks>();
    QStringList incomplete;

    try {
        const QList<QJsonObject> staff = co_await client.fetchStaffList();
        stopIfStoreGone(*state);
        upsertStaffFromRemote(staff);
    } catch (const std::exception &error) {
        qWarning() << "restore: staff not restored:" << error.what();
        incomplete << QStringLiteral("staff");
    }
    stopIfStoreGone(*state);

    try {
        // Two writes without a transaction: the agent desk row stays when
        // the business's columns cannot be written.
        const QJsonObject settings = co_await client.fetchBusinessSettings();
        stopIfStoreGone(*state);
        remote_rows::writeBusinessSettings(sql, settings, context);
    } catch (const std::exception &error) {
        qWarning() << "restore: settings not restored:" << error.what();
        incomplete << QStringLiteral("settings");
    }
    stopIfStoreGone(*state);

    // The lists are read here one after another (their pages on the
    // client's own thread) and handed as they arrive, the largest a part
    // at a time, to a worker that writes them on a connection of its own;
    // this thread only waits.
    const std::vector<const ListStep *> &steps = listSteps();
    std::vector<bool> notWhole(steps.size(), false);
    auto arriving = std::make_shared<ArrivingLists>(context);
    // The writer waits for the lists for the whole restore, so it has a
    // thread of its own: on a computer with one or two cores it would
    // otherwise hold a thread of the shared pool that the mapping and the
    // screens' reads need. Its end waits for the writer, which ends once
    // the lists below are closed.
    QThreadPool writerThread;
    writerThread.setMaxThreadCount(1);
    QFuture<WrittenLists> writing =
        QtConcurrent::run(&writerThread, &writeListsOnOwnConnection, filePath(), arriving, context);
    {
        const ListsClosed closed{arriving};
        for (std::size_t at = 0; at < steps.size(); ++at) {
            const ListStep &step = *steps[at];
            const QString path = QString::fromLatin1(step.path);
            try {
                if (step.restoredInParts) {
                    std::function<void(QList<QJsonObject>)> arrived = [arriving, at](QList<QJsonObject> part) {
                        arriving->add(at, std::move(part), false);
                    };
                    co_await client.readPagesInParts(path, kMapPart, std::move(arrived));
                    arriving->add(at, {}, true);
                } else {
                    // Handed once, whole, when its last page has come.
                    auto objects = std::make_shared<QList<QJsonObject>>();
                    std::function<void(QList<QJsonObject>)> gathered = [objects](QList<QJsonObject> part) {
                        *objects += std::move(part);
                    };
                    co_await client.readPagesInParts(path, std::numeric_limits<qsizetype>::max(), std::move(gathered));
                    if (!objects->isEmpty())
                        arriving->add(at, std::move(*objects), true);
                }
            } catch (const std::exception &error) {
                qWarning() << "restore:" << step.label << "not restored:" << error.what();
                arriving->fail(at);
                notWhole[at] = true;
            }
            stopIfStoreGone(*state);
        }
    }
    const WrittenLists written = co_await writing;
    stopIfStoreGone(*state);
    // The rows came through another connection: the store's change hooks
    // did not see them, so every list is read again.
    syncState()->everythingChanged();
    if (!written.opened)
        throw AppError(QStringLiteral("The restored records could not be saved on this computer. Restart Tovra to "
                                      "finish the restore."));
    for (std::size_t at = 0; at < steps.size(); ++at) {
        if (notWhole[at] || written.notWhole[at])
            incomplete << QString::fromUtf8(steps[at]->label);
    }

    {
        QFuture<void> copied = QtConcurrent::run([path = filePath()] { copyLogIntoFile(path, kRestorePurpose); });
        co_await copied;
    }
    stopIfStoreGone(*state);
    // The last commit is flushed as the connection's own were.
    relaxed.reset();
    exec(QStringLiteral("DELETE FROM app_meta WHERE key = ?"), {DeviceSettings::restoreBegun});
    co_return incomplete;
}
