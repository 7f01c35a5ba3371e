#include "core/storage/app_database.h"

#include "core/api/api_client.h"
#include "core/storage/device_settings.h"
#include "core/storage/own_connection.h"
#include "core/storage/prepared_rows.h"
#include "core/storage/remote_rows.h"
#include "core/storage/service_lists.h"
#include "core/storage/store_reader.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_runs.h"
#include "core/storage/sync_state.h"
#include "core/storage/transaction.h"
#include "shared/models/json_read.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QDebug>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <optional>

#include <sqlite3.h>

// The pull of what other computers of the business recorded. The service's
// lists are mapped to rows on a worker thread, which also reads the file
// through a read-only connection of its own and keeps only the rows that
// differ from what is stored; the store's thread then writes those few rows.

namespace {

using remote_rows::Context;
using remote_rows::Row;
using service_lists::ServiceList;

// One object of a list and the rows it became; `name` ("sales s1") names
// it in failure lines.
struct PulledObject
{
    QString name;
    QList<Row> rows;
    QString itemId; // the stock list: the item the object is
};

// What the worker hands back: the objects whose rows need writing, the
// objects that could not become rows, and, for the stock list, the
// batches the service holds of each item it sent and the stored batches
// it no longer names.
struct Planned
{
    QList<PulledObject> objects;
    QStringList failures;
    QHash<QString, QSet<QString>> serviceBatches;
    QHash<QString, QStringList> unnamedBatches; // item -> stored batches (synced, with stock) the service left out
    // A hash of the list's objects, and whether it is the one the last
    // pull stored whole (nothing to compare then).
    QString hash;
    bool unchanged = false;
    QSet<QString> tables; // every table the list's rows go to
    QList<QJsonObject> raw; // a list without a mapper, as it came
    // Rows of a list whose removals reach here: those held as synced that
    // the whole list no longer names (the store's thread removes those the
    // read before left out too, each checked again), and those it removed.
    QStringList unlisted;
    QStringList removed;
    // An object of such a list could not be read: which row it stood for
    // is not known, so none of the list's rows is taken for removed.
    bool unreadable = false;
    // The service refused the list to this account: nothing of it is known.
    bool passedOver = false;
};

// What the last pull that stored a list whole left to compare it with: the
// list's hash, and the rows of its tables written here since (by
// SyncState::keyOf), when there are any and they are known. An empty hash:
// the list is compared whole.
struct StoredList
{
    QString hash;
    std::optional<QSet<QString>> writtenRows;
};

QString pulledObjectName(const QString &kind, const QJsonObject &object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    QString idText = id.isString() ? id.toString() : QString();
    if (id.isDouble())
        idText = QString::number(id.toDouble(), 'g', 17);
    return kind + u' ' + (idText.isEmpty() ? QStringLiteral("(no id)") : idText);
}

QString listHash(const QString &bizId, const QList<QJsonObject> &objects)
{
    // The objects as one CBOR list: the same content always gives the same
    // bytes (a map's keys are kept in order), and writing CBOR costs a
    // fraction of writing JSON text.
    QCborArray all;
    for (const QJsonObject &object : objects)
        all.append(QCborMap::fromJsonObject(object));
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(bizId.toUtf8());
    hash.addData(QCborValue(std::move(all)).toCbor());
    return QString::fromLatin1(hash.result().toHex());
}

// Runs `work` on a read-only connection of its own to `filePath`; false
// when the file cannot be opened for reading.
bool withReader(const QString &filePath, const std::function<void(const QSqlDatabase &)> &work)
{
    return onOwnConnection(filePath, QStringLiteral("pull_reader"), work, OwnConnection::readOnly);
}

// The rows of `list`'s table of the business held as synced that the whole
// list `objects` does not name: removed at the service. Without a reader
// (a file that cannot be opened for reading) none: the next pull looks again.
QStringList unlistedRows(const QString &filePath, const ServiceList &list, const QString &bizId,
                         const QList<QJsonObject> &objects)
{
    QSet<QString> named;
    named.reserve(objects.size());
    for (const QJsonObject &object : objects) {
        const QJsonValue id = object.value(QLatin1String("id"));
        named.insert(id.isString() ? id.toString() : id.toVariant().toString());
    }
    QStringList unlisted;
    withReader(filePath, [&](const QSqlDatabase &db) {
        try {
            PreparedRows statements(db);
            statements.select(QStringLiteral("SELECT id FROM %1 WHERE biz_id = ? AND synced = 1")
                                  .arg(QLatin1String(list.table)),
                              {QJsonValue(bizId)}, [&](const PreparedRows::Row &row) {
                                  const QString id = row.value(0).toString();
                                  if (!named.contains(id))
                                      unlisted << id;
                              });
        } catch (const std::exception &) {
            unlisted.clear();
        }
    });
    return unlisted;
}

// Drops the rows that the file already holds as they are, and the objects
// left with none; for the stock list, finds the stored batches of each
// item that the service no longer names among those held as synced before
// the list was asked for (`syncedBefore`: batch -> item; the store's
// thread checks each again before it empties one). Without a connection
// (a file that cannot be opened for reading) every row is kept: the
// store's thread compares again before it writes.
void dropUnchanged(const QString &filePath, Planned &planned, const Context &context,
                   const std::optional<QHash<QString, QString>> &syncedBefore, bool namesFinishedItem)
{
    if (syncedBefore) {
        for (auto it = syncedBefore->cbegin(); it != syncedBefore->cend(); ++it) {
            const auto named = planned.serviceBatches.constFind(it.value());
            if (named != planned.serviceBatches.cend() && !named->contains(it.key()))
                planned.unnamedBatches[it.value()] << it.key();
        }
    }
    if (planned.objects.isEmpty())
        return;
    withReader(filePath, [&](const QSqlDatabase &db) {
        try {
            PreparedRows statements(db);
            QList<PulledObject> changed;
            for (PulledObject &object : planned.objects) {
                // A production run is compared with the name of its
                // finished item as stored here (the store's thread names it
                // again when it writes the run).
                if (namesFinishedItem && !object.rows.isEmpty())
                    remote_rows::nameFinishedItem(statements, object.rows.first());
                PulledObject kept{object.name, {}, object.itemId};
                for (const Row &row : std::as_const(object.rows)) {
                    if (remote_rows::differsFromStored(statements, row, context))
                        kept.rows << row;
                }
                if (!kept.rows.isEmpty())
                    changed << std::move(kept);
            }
            planned.objects = std::move(changed);
        } catch (const std::exception &) {
            // Left whole: the store's own write reports what is wrong.
        }
    });
}

// The batches of the business held as synced with stock at one moment,
// read only if they are wanted: a read-only connection of its own holds a
// read of the file from `hold()` on (in WAL mode the store's writes go on
// meanwhile), so what the file held then is read later on a worker, and
// never when the stock list comes again the same. A file not in WAL mode
// (a held read would hold the store's writes back) is read at once. Used
// from one thread at a time.
class SyncedBatchesBefore
{
public:
    SyncedBatchesBefore(const SyncedBatchesBefore &) = delete;
    SyncedBatchesBefore &operator=(const SyncedBatchesBefore &) = delete;
    ~SyncedBatchesBefore() { close(); }

    static std::shared_ptr<SyncedBatchesBefore> hold(const QString &filePath, const QString &bizId)
    {
        std::shared_ptr<SyncedBatchesBefore> held(new SyncedBatchesBefore(bizId));
        if (sqlite3_open_v2(filePath.toUtf8().constData(), &held->m_db, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            held->close();
            return held;
        }
        sqlite3_busy_timeout(held->m_db, 5000);
        bool wal = false;
        sqlite3_stmt *mode = nullptr;
        if (sqlite3_prepare_v2(held->m_db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK
            && sqlite3_step(mode) == SQLITE_ROW)
            wal = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal") == 0;
        sqlite3_finalize(mode);
        // The read begins with the transaction's first read.
        if (wal && sqlite3_exec(held->m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_exec(held->m_db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
            held->m_inTransaction = true;
        else
            held->readNow();
        return held;
    }

    // Each batch with its item, read from the held read (once); nothing
    // when the file could not be read.
    std::optional<QHash<QString, QString>> ids()
    {
        if (m_db)
            readNow();
        return m_ids;
    }

private:
    explicit SyncedBatchesBefore(QString bizId) : m_bizId(std::move(bizId)) {}

    void readNow()
    {
        QHash<QString, QString> ids;
        sqlite3_stmt *select = nullptr;
        const QByteArray biz = m_bizId.toUtf8();
        bool read = sqlite3_prepare_v2(m_db,
                                       "SELECT b.id, b.item_id FROM inventory_batches b JOIN inventory i ON i.id = "
                                       "b.item_id "
                                       "WHERE i.biz_id = ? AND b.synced = 1 AND b.qty > 0",
                                       -1, &select, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(select, 1, biz.constData(), int(biz.size()), SQLITE_STATIC) == SQLITE_OK;
        int step = SQLITE_DONE;
        const auto text = [&select](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, column)),
                                     sqlite3_column_bytes(select, column));
        };
        while (read && (step = sqlite3_step(select)) == SQLITE_ROW)
            ids.insert(text(0), text(1));
        sqlite3_finalize(select);
        if (read && step == SQLITE_DONE)
            m_ids = std::move(ids);
        close();
    }

    void close()
    {
        if (!m_db)
            return;
        if (m_inTransaction)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
        m_inTransaction = false;
    }

    QString m_bizId;
    sqlite3 *m_db = nullptr;
    bool m_inTransaction = false;
    std::optional<QHash<QString, QString>> m_ids;
};

// Maps each object on its own: one that cannot become rows is reported and
// the others go on. A list whose hash is `storedHash` is not mapped at all;
// nor is one without a mapper (the staff and the settings, which the
// store's thread merges as they came).
Planned plan(QString filePath, QList<QJsonObject> objects, const ServiceList *list, Context context,
             StoredList stored, std::shared_ptr<SyncedBatchesBefore> batchesBefore)
{
    const remote_rows::ListMapper map = list->map;
    const QString kind = QString::fromLatin1(list->kind);
    Planned out;
    out.hash = listHash(context.bizId, objects);
    const bool same = !stored.hash.isEmpty() && out.hash == stored.hash;
    if (same && !stored.writtenRows) {
        out.unchanged = true;
        return out;
    }
    // The list as the last pull stored it whole: only the rows written here
    // since can differ from it.
    const std::optional<QSet<QString>> onlyRows = same ? std::move(stored.writtenRows) : std::nullopt;
    std::optional<QHash<QString, QString>> syncedBefore;
    if (batchesBefore)
        syncedBefore = std::exchange(batchesBefore, nullptr)->ids();
    if (!map) {
        out.raw = std::move(objects);
        return out;
    }
    out.tables.insert(QString::fromLatin1(list->table));
    const QList<remote_rows::MappedObject> mapped = remote_rows::mapList(objects, map, context);
    // Rows the list leaves out, only when every object of it was read.
    if (list->removedWhenUnlisted) {
        out.unreadable = std::any_of(mapped.cbegin(), mapped.cend(),
                                     [](const remote_rows::MappedObject &object) { return !object.error.isEmpty(); });
        if (!out.unreadable)
            out.unlisted = unlistedRows(filePath, *list, context.bizId, objects);
    }
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        const QJsonObject &object = objects.at(i);
        if (!mapped.at(i).error.isEmpty()) {
            out.failures << pulledObjectName(kind, object) + QStringLiteral(": ") + mapped.at(i).error;
            continue;
        }
        PulledObject planned{pulledObjectName(kind, object), mapped.at(i).rows, QString()};
        for (const Row &row : std::as_const(planned.rows)) {
            out.tables.insert(row.table);
            if (row.table == QLatin1String("inventory")) {
                planned.itemId = row.values.value(QStringLiteral("id")).toString();
                // Only an item that says which batches it holds.
                if (object.value(QStringLiteral("batches")).isArray())
                    out.serviceBatches[planned.itemId];
            } else if (row.table == QLatin1String("inventory_batches")) {
                out.serviceBatches[row.values.value(QStringLiteral("item_id")).toString()].insert(
                    row.values.value(QStringLiteral("id")).toString());
            }
        }
        if (onlyRows) {
            planned.rows.removeIf([&onlyRows](const Row &row) {
                return !onlyRows->contains(SyncState::keyOf(row.table, row.values.value(QLatin1String("id")).toString()));
            });
            if (planned.rows.isEmpty())
                continue;
        }
        out.objects << std::move(planned);
    }
    dropUnchanged(filePath, out, context, syncedBefore, list->namesFinishedItem);
    return out;
}

// Removes the rows of `table` that the whole list no longer names, each
// checked again here: still synced, waiting for no push or call, and not
// taken by the service while the list was on its way. The ids removed;
// `kept` counts those that stay because they wait.
QStringList removeUnlisted(StoreSql &sql, const QString &table, const QStringList &ids, const Context &context,
                           int &kept)
{
    QStringList removed;
    for (const QString &id : ids) {
        const QVariant synced = sql.scalar(QStringLiteral("SELECT synced FROM %1 WHERE id = ? AND biz_id = ?").arg(table),
                                           {id, context.bizId});
        if (!synced.isValid())
            continue; // gone already
        if (synced.toInt() != 1 || remote_rows::waitsForPush(sql, table, id)
            || remote_rows::settledMeanwhile(context, table, id)) {
            ++kept;
            continue;
        }
        sql.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
        removed << id;
    }
    return removed;
}

// Writes a step's objects in one transaction, each object's rows together
// or not at all (one the table or the app's reader refuses is reported),
// then removes the rows of `list` the service no longer lists; the tables
// written go into `changed`, the refused objects into `failures`. False
// when a row was kept because it waits for its push here.
bool apply(AppDatabase &database, const ServiceList &list, Planned &planned, const Context &context,
           QSet<QString> &changed, QStringList &failures, const std::function<void(const Planned &)> &finish)
{
    Transaction tx(database);
    StoreSql sql(database);
    remote_rows::ListWriter writer(sql, context);
    QSet<QString> written;
    for (PulledObject &object : planned.objects) {
        try {
            if (list.namesFinishedItem && !object.rows.isEmpty())
                writer.nameFinishedItem(object.rows.first());
            written.unite(writer.writeObject(object.rows));
        } catch (const std::exception &e) {
            planned.failures << object.name + QStringLiteral(": ") + QString::fromUtf8(e.what());
            // Its item keeps the batches it had: none of the service's came.
            if (!object.itemId.isEmpty()) {
                planned.serviceBatches.remove(object.itemId);
                planned.unnamedBatches.remove(object.itemId);
            }
        }
    }
    int kept = 0;
    if (!planned.unlisted.isEmpty()) {
        planned.removed = removeUnlisted(sql, QString::fromLatin1(list.table), planned.unlisted, context, kept);
        if (!planned.removed.isEmpty())
            written.insert(QString::fromLatin1(list.table));
    }
    if (finish)
        finish(planned);
    tx.commit();
    changed.unite(written);
    failures << planned.failures;
    return writer.keptLocal() == 0 && kept == 0;
}

// What the page thread hands over as the lists arrive: each list's plan
// (made on a worker) and the batches held as synced before the stock list
// was asked for (handed on to the stock list's plan).
struct PullArrivals
{
    QList<QFuture<Planned>> plans;
    std::shared_ptr<SyncedBatchesBefore> syncedBefore;
};

// Tables whose rows written here a pull compares one by one when their
// list comes again the same: not the events, whose copies from the service
// replace local events (the rows to compare are then others), nor the
// accounts and settings, which are merged whole.
bool comparedRowByRow(const QString &table)
{
    return table != QLatin1String("inventory_batch_events") && table != QLatin1String("device_unit_events")
        && table != QLatin1String("users") && table != QLatin1String("pos_settings")
        && table != QLatin1String("business");
}

// What the last pull stored `kind` whole with, and which of its rows were
// written here since; an empty hash when that is not known (the list is
// then compared whole).
StoredList storedList(AppDatabase &database, const QString &kind)
{
    const SyncState &state = *database.syncState();
    const auto last = state.pulledLists.constFind(kind);
    if (last == state.pulledLists.constEnd())
        return {};
    const QStringList written = database.tablesChangedSince(last->counter);
    if (written.contains(QStringLiteral("*")))
        return {};
    StoredList stored{last->hash, std::nullopt};
    for (const QString &table : last->tables) {
        if (!written.contains(table))
            continue;
        const std::optional<QStringList> ids =
            comparedRowByRow(table) ? database.rowsWrittenSince(table, last->counter) : std::nullopt;
        if (!ids)
            return {};
        if (!stored.writtenRows)
            stored.writtenRows.emplace();
        for (const QString &id : *ids)
            stored.writtenRows->insert(SyncState::keyOf(table, id));
    }
    return stored;
}

// The change counter a list stored now is remembered with: the present one,
// unless this computer wrote one of its `tables` after `readAt` (the counter
// before the pull read its lists) and before the list's own write. The read
// may have found such a row as it stood before that write and passed it over
// as unchanged; remembered as of `readAt`, the next pull compares the rows
// written since, that one among them, instead of passing the list over.
// Asked before the list's own write, which is no write in between.
std::optional<quint64> writtenSinceRead(AppDatabase &database, const QSet<QString> &tables, quint64 readAt)
{
    const QStringList written = database.tablesChangedSince(readAt);
    const bool meanwhile = written.contains(QStringLiteral("*"))
        || std::any_of(tables.cbegin(), tables.cend(), [&written](const QString &table) { return written.contains(table); });
    return meanwhile ? std::optional<quint64>(readAt) : std::nullopt;
}

// Remembers `kind` as stored whole with `planned`'s hash, or forgets it;
// `since` (writtenSinceRead) the counter it is remembered with, when not
// the present one. (The staff and the settings are merged on this thread
// from the list as it came, never passed over row by row off it.)
void rememberList(AppDatabase &database, const QString &kind, const Planned &planned, bool whole,
                  std::optional<quint64> since = std::nullopt)
{
    SyncState &state = *database.syncState();
    if (whole)
        state.pulledLists.insert(kind, {planned.hash, QStringList(planned.tables.begin(), planned.tables.end()),
                                        since.value_or(database.changeCounter())});
    else
        state.pulledLists.remove(kind);
}

// The store's thread's part of a mapped list: the rows that changed are
// written (`finish` runs in the same transaction after them). A list
// stored whole is remembered so, and passed over while it comes again the
// same and nothing here wrote its tables (with only the rows written here
// compared when those are known).
//
// Of the rows a list whose removals reach here leaves out, only those the
// read before left out too are removed; the others are remembered for the
// next read. A read with an object it could not read removes nothing and
// forgets what the read before left out: the next two whole reads decide.
void writeStep(AppDatabase &database, const ServiceList &list, Planned &planned, const Context &context,
               QSet<QString> &changed, QStringList &failures, const std::function<void(const Planned &)> &finish,
               quint64 readAt)
{
    if (planned.unchanged)
        return;
    const std::optional<quint64> since = writtenSinceRead(database, planned.tables, readAt);
    const QString kind = QString::fromLatin1(list.kind);
    QSet<QString> *missedBefore = nullptr;
    QStringList missed;
    if (list.removedWhenUnlisted) {
        missedBefore = &database.syncState()->unlistedOnce[kind];
        if (planned.unreadable)
            missedBefore->clear();
        missed = std::exchange(planned.unlisted, {});
        for (const QString &id : std::as_const(missed)) {
            if (missedBefore->contains(id))
                planned.unlisted << id;
        }
    }
    bool whole = planned.failures.isEmpty();
    if (!planned.objects.isEmpty() || !planned.unnamedBatches.isEmpty() || !planned.unlisted.isEmpty())
        whole = apply(database, list, planned, context, changed, failures, finish) && whole;
    else
        failures << planned.failures;
    if (missedBefore) {
        const QSet<QString> removed(planned.removed.cbegin(), planned.removed.cend());
        missedBefore->clear();
        for (const QString &id : std::as_const(missed)) {
            if (!removed.contains(id))
                missedBefore->insert(id);
        }
        // Read whole again next time (not passed over as unchanged), so that
        // a row left out once is looked for again.
        whole = whole && missedBefore->isEmpty();
    }
    whole = whole && planned.failures.isEmpty();
    rememberList(database, kind, planned, whole, since);
}

// The lists this pull reads, in order: with those read every few pulls or
// without them.
std::vector<const ServiceList *> pulledLists(bool withFewLists)
{
    std::vector<const ServiceList *> lists;
    for (const ServiceList &list : service_lists::all()) {
        if (list.pull == service_lists::Pull::No || (list.pull == service_lists::Pull::WholeEveryFew && !withFewLists))
            continue;
        lists.push_back(&list);
    }
    return lists;
}

// The time of a complete pull, written without waiting for the disk: a
// power cut that loses it only has the next pull ask for a little more.
// The service answered: "Last synced" on the Cloud Sync card moves on too,
// as after a push.
void writePullTime(AppDatabase &database, const DateTime &start)
{
    withRelaxedFlush(database, [&database, &start] {
        database.setMeta(DeviceSettings::lastPullAt, start.toIso());
        database.setMeta(DeviceSettings::lastSyncAt, nowLocal().toIso());
    });
}

// The service's staff list merged into `users` in one transaction (the
// pull passes its context, the restore none); the number of accounts
// written.
int writeStaffList(AppDatabase &database, const QList<QJsonObject> &staff, const Context *context)
{
    Transaction tx(database);
    StoreSql sql(database);
    int written = 0;
    for (const QJsonObject &member : staff) {
        if (remote_rows::writeStaff(sql, member, context) == remote_rows::Outcome::Written)
            ++written;
    }
    tx.commit();
    return written;
}

} // namespace

QCoro::Task<AppDatabase::PullResult> AppDatabase::pullRecentChanges(QString bizId)
{
    PullResult result;
    SyncRunSlot slot(*this, SyncRun::Pull);
    if (!slot)
        co_return result;
    result.ran = true;
    // The pull waits on the service and its workers: when it resumes after
    // the store went (Tovra closing), it ends there, having written nothing.
    const std::shared_ptr<SyncState> state = m_sync;
    // What the service takes from here on may be newer than the lists.
    m_sync->settledRows.clear();
    m_sync->settledCallIds.clear();

    // Opening the file and reading the setting fail the pull with their error.
    std::optional<DateTime> since;
    if (const std::optional<QString> stored = getMeta(DeviceSettings::lastPullAt))
        since = DateTime::parse(*stored); // unreadable text: a full pull, which rewrites it
    const std::optional<QString> wholeAsked = getMeta(DeviceSettings::pullWholeAsked);
    if (wholeAsked && !wholeAsked->isEmpty())
        since.reset();
    const DateTime start = nowLocal();

    Context context;
    context.bizId = bizId;
    context.readBack = true;
    QSet<QString> changed;
    QStringList &failures = result.failures;
    ApiClient &client = api();

    // Every list is read, mapped and compared off this thread: the page
    // thread reads them one after another and hands each to a worker as it
    // comes, and this thread wakes when all have come, to write the few
    // rows that changed. A list the last pull stored whole and that comes
    // again the same is not compared, or only in the rows written here since.
    // The lists that grow all year come every few pulls, the others every
    // time.
    const bool readsFewLists = state->pullsBeforeFewLists <= 0;
    const std::vector<const ServiceList *> steps = pulledLists(readsFewLists);
    // Invoices the service holds as they are here that were never marked
    // so: they are marked with this pull's invoices, read whole this once,
    // since what other computers did to them may be older than `since`.
    // Looked for by a reader of the file on a worker: it visits every
    // invoice not synced, and the pull starts in a turn of the interface
    // thread that has enough to do (the sign-in's).
    auto settling = std::make_shared<bool>(false);
    std::function<void(AppDatabase &)> look = [bizId, settling](AppDatabase &reader) {
        StoreSql sql(reader);
        *settling = !remote_rows::invoicesToSettle(sql, bizId).isEmpty();
    };
    co_await readOffThread(*this, std::move(look));
    if (state->storeGone()) {
        result.ran = false; // as if it never ran: nothing was written
        co_return result;
    }
    const bool settlesInvoices = *settling;
    QList<ApiClient::ListRead> reads;
    QList<StoredList> storedLists;
    // What this computer writes from here on may land after a list's read
    // and before its write (writtenSinceRead).
    const quint64 readAt = changeCounter();
    for (const ServiceList *list : steps) {
        const bool withSince = list->pull == service_lists::Pull::Since
            && !(settlesInvoices && qstrcmp(list->kind, "invoices") == 0);
        // A list read whole that the service refuses to this account (a
        // cashier and the payroll, say) does not hold the others back.
        reads << ApiClient::ListRead{QString::fromLatin1(list->path), withSince ? since : std::nullopt, list->shape,
                                     list->pull != service_lists::Pull::Since};
        storedLists << storedList(*this, QString::fromLatin1(list->kind));
    }
    auto arrivals = std::make_shared<PullArrivals>();
    const QString file = filePath();
    const auto isStock = [](const ServiceList *list) { return qstrcmp(list->kind, "inventory") == 0; };
    if (!steps.empty() && isStock(steps.front()))
        arrivals->syncedBefore = SyncedBatchesBefore::hold(file, context.bizId);
    std::function<void(qsizetype, QList<QJsonObject>)> arrived = [arrivals, storedLists, context, file, steps,
                                                                  isStock](qsizetype index, QList<QJsonObject> objects) {
        // The service keeps its own batch for stock moved between locations
        // (and may drop one); the stock list holds every batch it has. A
        // batch this computer holds as synced that the list does not name
        // holds nothing on the service, so it holds nothing here either,
        // unless a call that changes it is still waiting or it was marked
        // synced while the list was on its way: the batches held as synced
        // are read before the stock list is asked for.
        const ServiceList *list = steps[std::size_t(index)];
        if (std::size_t(index) + 1 < steps.size() && isStock(steps[std::size_t(index) + 1]))
            arrivals->syncedBefore = SyncedBatchesBefore::hold(file, context.bizId);
        // An empty list is no step (the settings always come as one
        // object), unless its rows go when the service no longer lists them.
        if (objects.isEmpty() && list->map && !list->removedWhenUnlisted) {
            if (isStock(list))
                arrivals->syncedBefore.reset();
            Planned none;
            none.unchanged = true;
            arrivals->plans << QtFuture::makeReadyFuture(none);
            return;
        }
        std::shared_ptr<SyncedBatchesBefore> syncedBefore;
        if (isStock(list))
            syncedBefore = std::exchange(arrivals->syncedBefore, nullptr);
        arrivals->plans << QtConcurrent::run(plan, file, std::move(objects), list, context, storedLists.at(index),
                                             std::move(syncedBefore));
    };
    std::function<void(qsizetype)> passedOver = [arrivals, context, file, steps, isStock](qsizetype index) {
        if (std::size_t(index) + 1 < steps.size() && isStock(steps[std::size_t(index) + 1]))
            arrivals->syncedBefore = SyncedBatchesBefore::hold(file, context.bizId);
        if (isStock(steps[std::size_t(index)]))
            arrivals->syncedBefore.reset();
        Planned none;
        none.passedOver = true;
        arrivals->plans << QtFuture::makeReadyFuture(none);
    };
    std::exception_ptr stopped;
    try {
        co_await client.readListsOffThread(reads, std::move(arrived), std::move(passedOver));
    } catch (...) {
        // The lists that came before the failing one are still written.
        stopped = std::current_exception();
    }
    // A read held for a stock list that never came ends here.
    arrivals->syncedBefore.reset();
    QList<QFuture<Planned>> plans = arrivals->plans;
    // Each plan is awaited in turn through a watcher, whose signal comes
    // on this thread. (A continuation attached here to a future a worker
    // is finishing at that moment, as whenAll attaches them, races with
    // the worker in this Qt and once crashed it.) A plan that failed
    // says so when its result is read below.
    for (const QFuture<Planned> &each : std::as_const(plans)) {
        if (state->storeGone())
            break;
        if (each.isFinished())
            continue;
        try {
            co_await each;
        } catch (...) {
        }
    }
    if (state->storeGone()) {
        result.ran = false; // as if it never ran: nothing was written
        co_return result;
    }

    qsizetype stored = 0; // the lists written (or passed over), in order
    bool refused = false; // a list was passed over
    qsizetype lastSinceStep = -1;
    for (std::size_t at = 0; at < steps.size(); ++at) {
        if (steps[at]->pull == service_lists::Pull::Since)
            lastSinceStep = qsizetype(at);
    }
    try {
        // A row the service took after its list was read keeps what it
        // holds here (the push or call that went is newer than the list);
        // nothing runs between here and the last write.
        {
            StoreSql sql(*this);
            context.settledRows = remote_rows::withFiguresOf(sql, m_sync->settledRows);
            context.settledCallIds = m_sync->settledCallIds;
        }
        for (qsizetype index = 0; index < plans.size(); ++index) {
            stored = index;
            const ServiceList &list = *steps[std::size_t(index)];
            const QString kind = QString::fromLatin1(list.kind);
            Planned planned = plans.at(index).result();
            if (planned.passedOver) {
                qWarning() << "pull: the service refused" << list.path;
                refused = true;
                continue;
            }
            if (kind == QLatin1String("staff")) {
                if (planned.unchanged)
                    continue;
                if (writeStaffList(*this, planned.raw, &context) > 0)
                    changed.insert(QStringLiteral("users"));
                // Passed over while it comes again the same, unless an
                // account kept its own values (it waits for its push, or
                // the service took it after the list was read).
                StoreSql sql(*this);
                const bool whole =
                    std::none_of(planned.raw.cbegin(), planned.raw.cend(), [&sql, &context](const QJsonObject &member) {
                        const QString id = jsonread::textOf(member, {"id"});
                        return remote_rows::waitsForPush(sql, QStringLiteral("users"), id)
                            || remote_rows::settledMeanwhile(context, QStringLiteral("users"), id);
                    });
                planned.tables = {QStringLiteral("users")};
                rememberList(*this, kind, planned, whole);
            } else if (kind == QLatin1String("settings")) {
                if (planned.unchanged)
                    continue;
                // Two writes of their own: the agent desk settings stay when
                // the business update fails.
                StoreSql sql(*this);
                const QJsonObject settings = planned.raw.value(0);
                bool whole = true;
                for (const Row &row : {remote_rows::posSettings(settings, context),
                                       remote_rows::businessSettings(settings, context)}) {
                    planned.tables.insert(row.table);
                    const remote_rows::Outcome outcome = remote_rows::write(sql, row, context);
                    if (outcome == remote_rows::Outcome::Written)
                        changed.insert(row.table);
                    whole = whole && outcome != remote_rows::Outcome::KeptLocal;
                }
                rememberList(*this, kind, planned, whole);
            } else if (kind == QLatin1String("inventory")) {
                if (planned.unchanged)
                    continue;
                // The batches to empty were found off this thread among those
                // held as synced before the list was asked for; each is
                // checked again here.
                auto keepServiceBatches = [this, &changed, &context](const Planned &planned) {
                    StoreSql sql(*this);
                    const QString now = nowLocal().toIso();
                    for (auto it = planned.unnamedBatches.begin(); it != planned.unnamedBatches.end(); ++it) {
                        const QSet<QString> named = planned.serviceBatches.value(it.key());
                        bool emptied = false;
                        for (const QJsonObject &row :
                             select(QStringLiteral("SELECT id FROM inventory_batches WHERE item_id = ? AND "
                                                   "synced = 1 AND qty > 0"),
                                    {it.key()})) {
                            const QString id = row.value(QStringLiteral("id")).toString();
                            // One the service took while the list was on its
                            // way (a receipt's or a move's new batch, whose call
                            // went meanwhile) is not in the list yet.
                            if (named.contains(id) || !it.value().contains(id)
                                || remote_rows::waitsForPush(sql, QStringLiteral("inventory_batches"), id)
                                || remote_rows::settledMeanwhile(context, QStringLiteral("inventory_batches"), id))
                                continue;
                            exec(QStringLiteral("UPDATE inventory_batches SET qty = 0, updated_at = ? WHERE id = ?"),
                                 {now, id});
                            emptied = true;
                        }
                        if (!emptied)
                            continue;
                        changed.insert(QStringLiteral("inventory_batches"));
                        // An item the pull wrote carries the service's
                        // figures; one that waits for its push follows its
                        // batches here.
                        if (remote_rows::waitsForPush(sql, QStringLiteral("inventory"), it.key())) {
                            recomputeItemQty(it.key());
                            changed.insert(QStringLiteral("inventory"));
                        }
                    }
                    // An item kept as it is here (it waits for its push, or
                    // one of its batches does) still holds the sum of its
                    // batches, of which the pull may just have written the
                    // service's figures.
                    if (planned.serviceBatches.isEmpty())
                        return;
                    QJsonArray items;
                    for (auto it = planned.serviceBatches.begin(); it != planned.serviceBatches.end(); ++it)
                        items.append(it.key());
                    const QString sum =
                        QStringLiteral("(SELECT COALESCE(SUM(b.qty), 0) FROM inventory_batches b WHERE b.item_id = inventory.id)");
                    exec(QStringLiteral("UPDATE inventory SET qty = %1 WHERE id IN (SELECT value FROM json_each(?)) "
                                        "AND is_serialized = 0 AND qty IS NOT %1 AND (synced = 0 OR id IN "
                                        "(SELECT item_id FROM inventory_batches WHERE synced = 0))")
                             .arg(sum),
                         {QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact))});
                    if (scalar(QStringLiteral("SELECT changes()")).toInt() > 0)
                        changed.insert(QStringLiteral("inventory"));
                };
                writeStep(*this, list, planned, context, changed, failures, keepServiceBatches, readAt);
            } else if (kind == QLatin1String("invoices") && settlesInvoices) {
                // The whole list came: those still as they were are marked,
                // and the service's copies of them are written over them.
                {
                    Transaction tx(*this);
                    StoreSql sql(*this);
                    const QStringList settled = remote_rows::invoicesToSettle(sql, bizId);
                    if (!settled.isEmpty())
                        markSynced(QStringLiteral("invoices"), settled);
                    tx.commit();
                }
                writeStep(*this, list, planned, context, changed, failures, {}, readAt);
            } else if (kind == QLatin1String("students")) {
                writeStep(*this, list, planned, context, changed, failures, {}, readAt);
                // What the service's students lack of this computer's fees
                // and days goes to the service again.
                try {
                    if (sendStudentEntriesAgain(bizId))
                        changed.insert(QStringLiteral("students"));
                } catch (const std::exception &error) {
                    qWarning() << "pull: the students' entries taken here were not sent again:" << error.what();
                }
            } else {
                writeStep(*this, list, planned, context, changed, failures, {}, readAt);
            }
            if (planned.unreadable)
                result.incompleteLists << QString::fromLatin1(list.label);
        }
        stored = plans.size();
        if (stopped)
            std::rethrow_exception(stopped);
        result.complete = !refused && result.incompleteLists.isEmpty();
    } catch (const std::exception &error) {
        // A failed step ends the pull quietly for the user: what earlier
        // steps wrote stays, and the next pull asks for the same changes
        // again. The log says which step stopped it.
        qWarning() << "pull stopped:" << error.what();
    }
    // Objects of a list that could not be stored; the rest of it was.
    for (const QString &failure : std::as_const(failures))
        qWarning() << "pull left out" << failure;

    // The next pull asks for the changes since this one once every list
    // read with a "since" is stored (a whole list that failed after them is
    // read again whole anyway).
    if (stored > lastSinceStep) {
        writePullTime(*this, start);
        // Asked again while this pull ran: the next one reads whole too.
        if (wholeAsked && !wholeAsked->isEmpty() && getMeta(DeviceSettings::pullWholeAsked) == wholeAsked)
            setMeta(DeviceSettings::pullWholeAsked, QString());
    }
    // The lists read every few pulls come again after a few more, once they
    // were all stored; until then every pull reads them.
    if (!readsFewLists)
        --state->pullsBeforeFewLists;
    else if (stored == qsizetype(steps.size()))
        state->pullsBeforeFewLists = service_lists::kWholeEveryFewPulls - 1;
    result.changedTables = QStringList(changed.begin(), changed.end());
    std::sort(result.changedTables.begin(), result.changedTables.end());
    co_return result;
}

int AppDatabase::upsertStaffFromRemote(const QList<QJsonObject> &staff)
{
    return writeStaffList(*this, staff, nullptr);
}
