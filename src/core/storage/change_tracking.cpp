#include "core/storage/sync_state.h"

#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/schema.h"
#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace {

const char *const kFunction = "tovra_row_changed";

QString textOf(sqlite3_value *value)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return bytes ? QString::fromUtf8(bytes, sqlite3_value_bytes(value)) : QString();
}

// tovra_row_changed(table, id): the row was inserted, updated or deleted.
void rowChangedFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    auto *state = static_cast<SyncState *>(sqlite3_user_data(context));
    if (argc == 2 && sqlite3_value_type(argv[1]) != SQLITE_NULL) {
        const bool watched = !state->marking && !state->lowering && !state->rows.isEmpty();
        // While a pull is going, every row written is noted: the transaction
        // may turn out to be one whose rows that pull keeps.
        if (watched || state->pulling) {
            const QString key = SyncState::keyOf(textOf(argv[0]), textOf(argv[1]));
            if (state->pulling)
                state->writtenInTransaction.insert(key);
            if (watched)
                state->rowChanged(key);
        }
    }
    sqlite3_result_null(context);
}

// SQLite's update hook: one call per row inserted, updated or deleted in a
// table of the connection, before the statement finishes. Only counts and
// notes the row.
void tableChangedHook(void *data, int operation, const char *database, const char *table, sqlite3_int64 rowid)
{
    auto *state = static_cast<SyncState *>(data);
    ++state->hookCalls;
    if (database && table && qstrcmp(database, "main") == 0)
        state->tableChanged(table, operation == SQLITE_DELETE, rowid);
}

using sqlite_direct::handleOf;

} // namespace

SyncState::SyncState() = default;
SyncState::~SyncState() = default;

void SyncState::rowChanged(const QString &key)
{
    const auto it = rows.find(key);
    if (it != rows.end())
        it->generation = ++counter;
}

void SyncState::tableChanged(const char *table, bool deleted, qint64 rowid)
{
    if (marking)
        return;
    const qsizetype length = qstrlen(table);
    auto it = tableGenerations.find(QByteArray::fromRawData(table, length));
    if (it == tableGenerations.end())
        it = tableGenerations.insert(QByteArray(table, length), 0);
    *it = ++tableCounter;
    if (rowLog.size() >= rowLogLimit) {
        rowLogForgotten = rowLog.front().generation;
        rowLog.pop_front();
    }
    rowLog.push_back({tableCounter, it.key(), rowid, deleted});
}

void installChangeTracking(const QSqlDatabase &db, SyncState &state)
{
    sqlite3 *handle = handleOf(db);
    sqlite3_update_hook(handle, tableChangedHook, &state);
    // A new connection counts its changes from 0.
    state.seenTotalChanges = sqlite3_total_changes64(handle);
    state.seenHookCalls = state.hookCalls;

    const int rc = sqlite3_create_function_v2(handle, kFunction, 2, SQLITE_UTF8, &state, rowChangedFunction,
                                              nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot register the change function");

    QSet<QString> present;
    for (const QJsonObject &row : sql::select(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        present.insert(row.value(QStringLiteral("name")).toString());

    // Table names come from our own list, never from data.
    for (const QString &table : AppDatabase::syncedTables()) {
        if (present.contains(table))
            createRowTracking(db, table);
    }
}

void createRowTracking(const QSqlDatabase &db, const QString &table)
{
    if (!AppDatabase::syncedTables().contains(table))
        return;
    const QString prefix = QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS tovra_track_%1_%2 AFTER %3 ON main.%1 BEGIN ");
    sql::exec(db, prefix.arg(table, QStringLiteral("insert"), QStringLiteral("INSERT"))
                      + QStringLiteral("SELECT %1('%2', NEW.id); END").arg(QLatin1String(kFunction), table));
    sql::exec(db, prefix.arg(table, QStringLiteral("update"), QStringLiteral("UPDATE"))
                      + QStringLiteral("SELECT %1('%2', NEW.id), %1('%2', OLD.id); END")
                            .arg(QLatin1String(kFunction), table));
    sql::exec(db, prefix.arg(table, QStringLiteral("delete"), QStringLiteral("DELETE"))
                      + QStringLiteral("SELECT %1('%2', OLD.id); END").arg(QLatin1String(kFunction), table));
}

void dropRowTracking(const QSqlDatabase &db, const QString &table)
{
    if (!AppDatabase::syncedTables().contains(table))
        return;
    for (const char *event : {"insert", "update", "delete"})
        sql::exec(db, QStringLiteral("DROP TRIGGER IF EXISTS temp.tovra_track_%1_%2").arg(table, QLatin1String(event)));
}

void createOutbox(const QSqlDatabase &db)
{
    // Calls the service must receive, in the order they were made. The body
    // is JSON text (NULL: no body); a PIN call names its account and never
    // holds the digits. request_id is the call's own id, sent with every
    // attempt so that the service carries it out once.
    sql::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS pending_calls ("
                                 "seq INTEGER PRIMARY KEY, "
                                 "biz_id TEXT, "
                                 "kind TEXT NOT NULL, "
                                 "method TEXT NOT NULL, "
                                 "path TEXT NOT NULL, "
                                 "body TEXT, "
                                 "label TEXT NOT NULL, "
                                 "pin_account TEXT, "
                                 "attempts INTEGER NOT NULL DEFAULT 0, "
                                 "last_error TEXT, "
                                 "created_at TEXT NOT NULL, "
                                 "touches TEXT, request_id TEXT, refused_at TEXT)"));
    // touches: the rows (JSON text list of "table/id") the call changes on
    // the service besides what its path names; an outbox of an older build
    // gains the column empty.
    QSqlDatabase handle = db;
    if (!schema::columnExists(handle, QStringLiteral("pending_calls"), QStringLiteral("touches")))
        sql::exec(db, QStringLiteral("ALTER TABLE pending_calls ADD COLUMN touches TEXT"));
    // request_id: the call's own id, sent with each attempt so the service
    // applies a call delivered twice once. An outbox kept by an earlier
    // build: its calls get their ids now.
    if (!schema::columnExists(handle, QStringLiteral("pending_calls"), QStringLiteral("request_id")))
        sql::exec(db, QStringLiteral("ALTER TABLE pending_calls ADD COLUMN request_id TEXT"));
    sql::exec(db, QStringLiteral("UPDATE pending_calls SET request_id = lower(hex(randomblob(16))) "
                                 "WHERE request_id IS NULL"));
    // refused_at: when the service refused the call for good (a 4xx); it is
    // then settled and kept only to be shown until the user dismisses it.
    if (!schema::columnExists(handle, QStringLiteral("pending_calls"), QStringLiteral("refused_at")))
        sql::exec(db, QStringLiteral("ALTER TABLE pending_calls ADD COLUMN refused_at TEXT"));
    // The fields a form's save changed on a row the service holds, whose
    // push has not reached it yet (background::PushOptions::formKeys):
    // the retry queue sends those fields again and no others. `keys` is a
    // JSON text list of keys of the row's push map; `saved` the whole map
    // as the save left the row (JSON text), by which the retry knows that
    // nothing else wrote the row since.
    sql::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS pending_form_keys ("
                                 "table_name TEXT NOT NULL, "
                                 "row_id TEXT NOT NULL, "
                                 "keys TEXT NOT NULL, "
                                 "saved TEXT NOT NULL, "
                                 "PRIMARY KEY (table_name, row_id))"));
    // The student of each fee income this computer booked (a payment's id
    // is its income's id), and whether a push of the student that carried
    // it has reached the service (`held`): what a student has paid follows
    // the fee income, and a fee that the service's student never held is
    // named when that student turns out removed there.
    sql::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS student_fee_links ("
                                 "student_id TEXT NOT NULL, "
                                 "income_id TEXT NOT NULL, "
                                 "held INTEGER NOT NULL DEFAULT 0, "
                                 "PRIMARY KEY (student_id, income_id))"));
    // The days present this computer marked (year-month-day): a day the
    // service's student lacks (another computer's list sent over it in the
    // same instant) is sent again, as a fee booked here is.
    sql::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS student_days_marked ("
                                 "student_id TEXT NOT NULL, "
                                 "day TEXT NOT NULL, "
                                 "PRIMARY KEY (student_id, day))"));
}

void SyncState::settledWhilePulling(const QString &table, const QStringList &ids)
{
    if (!pulling)
        return;
    for (const QString &id : ids)
        settledRows.insert(keyOf(table, id));
}

void SyncState::outermostTransactionEdge(bool committed)
{
    if (committed && transactionSettlesAct && pulling)
        settledRows.unite(writtenInTransaction);
    writtenInTransaction.clear();
    transactionSettlesAct = false;
}

// Rows changed that the update hook did not see: a DELETE without WHERE
// empties a table without calling it (SQLite's truncate optimisation), and
// a table WITHOUT ROWID never calls it. SQLite's count of changed rows then
// runs ahead of the hook's calls; when it does, nothing tells which table it
// was, so every table counts as changed. The store's own deletes of whole
// tables say WHERE 1 and are seen row by row.
void SyncState::noteTotalChanges(qint64 total)
{
    const qint64 rows = total - seenTotalChanges;
    const quint64 calls = hookCalls - seenHookCalls;
    if (rows > 0 && static_cast<quint64>(rows) > calls)
        everythingGeneration = ++tableCounter;
    seenTotalChanges = total;
    seenHookCalls = hookCalls;
}

qint64 totalRowChanges(const QSqlDatabase &db)
{
    return sqlite3_total_changes64(handleOf(db));
}

quint64 AppDatabase::changeCounter() const
{
    catchUpUnseenChanges();
    return m_sync->tableCounter;
}

quint64 AppDatabase::tableGeneration(const QString &table) const
{
    catchUpUnseenChanges();
    return std::max(m_sync->tableGenerations.value(table.toUtf8(), 0), m_sync->everythingGeneration);
}

std::optional<QStringList> AppDatabase::rowsWrittenSince(const QString &table, quint64 generation)
{
    catchUpUnseenChanges();
    if (!sql::isIdentifier(table))
        throw std::invalid_argument("not a table name");
    if (m_sync->everythingGeneration > generation || m_sync->rowLogForgotten > generation)
        return std::nullopt;
    const QByteArray name = table.toUtf8();
    QJsonArray rowids;
    for (auto it = m_sync->rowLog.crbegin(); it != m_sync->rowLog.crend() && it->generation > generation; ++it) {
        if (it->table != name)
            continue;
        // A deleted row no longer says which record it was.
        if (it->deleted)
            return std::nullopt;
        rowids.append(it->rowid);
    }
    QStringList ids;
    if (rowids.isEmpty())
        return ids;
    // A row written and then rolled back is not there any more; neither is
    // it in a list read before it was written.
    sql::Statement rows =
        query(QStringLiteral("SELECT DISTINCT t.id FROM json_each(?) j CROSS JOIN %1 t ON t.rowid = j.value").arg(table),
              {QString::fromUtf8(QJsonDocument(rowids).toJson(QJsonDocument::Compact))});
    while (rows.next())
        ids.append(rows.query().value(0).toString());
    return ids;
}

QStringList AppDatabase::tablesChangedSince(quint64 generation) const
{
    catchUpUnseenChanges();
    QStringList tables;
    if (m_sync->everythingGeneration > generation)
        tables.append(QStringLiteral("*"));
    for (auto it = m_sync->tableGenerations.cbegin(); it != m_sync->tableGenerations.cend(); ++it) {
        if (it.value() > generation)
            tables.append(QString::fromUtf8(it.key()));
    }
    tables.sort();
    return tables;
}
