/*
 * Keeps the local side of syncing: it counts the rows that still wait, marks rows as synced once
 * they are settled, and lists or dismisses the calls that were refused. A call in pending_calls
 * counts as waiting while refused_at is null; after that it shows up in the refused lines until
 * dismissRefusedCalls deletes it. Free functions turn exceptions into the text of failure lines.
 * The last part runs a write with a lighter flush and moves the copying of SQLite's write-ahead
 * log to a worker, with the flag copyingLog in the shared SyncState keeping it to one copy at a
 * time.
 */
#include "core/storage/app_database.h"

#include "core/api/api_error.h"
#include "core/storage/background.h"
#include "core/storage/own_connection.h"
#include "core/storage/sqlite_direct.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_state.h"
#include "core/storage/transaction.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/number_text.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace {

// The counts of rows waiting to be pushed, over the tables the retry queue
// reads and with its conditions. Each statement takes the business id and
// reads only the entries of a pending-row index (schema_pending_indexes), so
// its cost follows what waits, not the size of the business. The rows
// counted through their parent start from the child's pending index (CROSS
// JOIN keeps that order) and look the parent up by its key; the planner would
// otherwise walk every item or customer of the business and probe each.
const QStringList &pendingCountStatements()
{
    // Built once, on the first call. Each statement must keep exactly one placeholder, since
    // getPendingSyncCount binds a single value to every one of them.
    static const QStringList statements = [] {
        // Only the table name is filled in here, from the literals below; the business id stays a
        // bound value.
        auto plain = [](const char *table) {
            return QStringLiteral("SELECT COUNT(*) as c FROM %1 WHERE biz_id = ? AND synced = 0")
                .arg(QLatin1String(table));
        };
        return QStringList{
            plain("expenses"),
            plain("income"),
            plain("sales"),
            plain("inventory"),
            QStringLiteral("SELECT COUNT(*) as c FROM inventory_batches b CROSS JOIN inventory i "
                           "ON i.id = b.item_id WHERE i.biz_id = ? AND b.synced = 0"),
            plain("pos_transactions"),
            plain("debtors"),
            plain("users"),
            plain("audit_log"),
            plain("proforma_invoices"),
            plain("students"),
            plain("services"),
            plain("employees"),
            plain("payslips"),
            QStringLiteral("SELECT COUNT(*) as c FROM device_units u CROSS JOIN inventory i ON i.id = u.item_id "
                           "WHERE i.biz_id = ? AND u.synced = 0"),
            plain("locations"),
            plain("customers"),
            QStringLiteral("SELECT COUNT(*) as c FROM customer_payments p CROSS JOIN customers c2 "
                           "ON c2.id = p.customer_id WHERE c2.biz_id = ? AND p.synced = 0"),
            QStringLiteral("SELECT COUNT(*) as c FROM customer_credits cr CROSS JOIN customers c2 "
                           "ON c2.id = cr.customer_id WHERE c2.biz_id = ? AND cr.synced = 0"),
            plain("production_batches"),
            plain("suppliers"),
            plain("inventory_categories"),
            plain("inventory_units"),
            plain("waybills"),
            plain("combos"),
            plain("dish_recipes"),
            plain("restaurant_day_lines"),
            // Acts asked of the service whose answer was never stored here.
            QStringLiteral("SELECT COUNT(*) as c FROM service_intents WHERE biz_id = ? OR biz_id IS NULL"),
            // A call kept before the business was stored has no business
            // of its own; there is only the one business on the device.
            QStringLiteral("SELECT COUNT(*) as c FROM pending_calls WHERE (biz_id = ? OR biz_id IS NULL) AND refused_at IS NULL"),
        };
    }();
    return statements;
}

// A decoded reply written out: text as it is, maps as {key: value, ...},
// lists as [a, b], nested values the same way.
QString replyText(const QJsonValue &value)
{
    // Calls itself for nested values. An object with error "full" and left 3 becomes {error: full,
    // left: 3}: texts get no quotes at any depth, and null or undefined becomes the word null.
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // toInteger() gives 0 for a number that is not whole, so 2.5 fails the comparison and goes
        // to decimalText, while 3.0 gives 3 and is written without a fraction.
        const qint64 whole = value.toInteger();
        if (static_cast<double>(whole) == d)
            return QString::number(whole);
        return decimalText(d);
    }
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items << replyText(item);
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList pairs;
        for (auto it = object.begin(); it != object.end(); ++it)
            pairs << it.key() + QStringLiteral(": ") + replyText(it.value());
        return u'{' + pairs.join(QStringLiteral(", ")) + u'}';
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

} // namespace

// The table names markSynced accepts. A table missing here makes markSynced throw, and since the
// names end up in SQL text, only fixed literals belong in the list.
const QStringList &AppDatabase::syncedTables()
{
    static const QStringList tables{
        QStringLiteral("expenses"),           QStringLiteral("income"),
        QStringLiteral("sales"),              QStringLiteral("inventory"),
        QStringLiteral("inventory_batches"),  QStringLiteral("pos_transactions"),
        QStringLiteral("debtors"),            QStringLiteral("users"),
        QStringLiteral("audit_log"),          QStringLiteral("proforma_invoices"),
        QStringLiteral("students"),           QStringLiteral("services"),
        QStringLiteral("employees"),          QStringLiteral("payslips"),
        QStringLiteral("device_units"),       QStringLiteral("locations"),
        QStringLiteral("customers"),          QStringLiteral("customer_payments"),
        QStringLiteral("customer_credits"),   QStringLiteral("production_batches"),
        QStringLiteral("suppliers"),          QStringLiteral("inventory_categories"),
        QStringLiteral("inventory_units"),    QStringLiteral("waybills"),
        QStringLiteral("combos"),             QStringLiteral("dish_recipes"),
        QStringLiteral("invoices"),           QStringLiteral("positions"),
        QStringLiteral("restaurant_day_lines"),
    };
    return tables;
}

void AppDatabase::markSynced(const QString &table, const QString &id)
{
    markSynced(table, QStringList{id});
}

// An unknown table throws even when ids is empty. An empty list then returns before the
// transaction, so last_sync_at does not move. Otherwise the marks, the removal of waiting form
// keys and the new time are written in one transaction.
void AppDatabase::markSynced(const QString &table, const QStringList &ids)
{
    // The name is spliced into the statement, so only known names pass.
    if (!syncedTables().contains(table))
        throw std::invalid_argument(("not a synced table: " + table).toStdString());
    if (ids.isEmpty())
        return;
    // The ids travel as one bound JSON list, whatever their number.
    Transaction tx(*this);
    {
        // Marking is no change of the row's content.
        m_sync->marking = true;
        // The guard clears the flag even if a statement throws. The block ends before
        // settledWhilePulling and setMeta, so those already run with marking off.
        const auto done = qScopeGuard([this] { m_sync->marking = false; });
        const QString idList =
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
        // json_each turns the list into one row per id: ["a","b"] marks the rows a and b, and an
        // id that is not in the table simply matches nothing.
        exec(QStringLiteral("UPDATE %1 SET synced = 1 WHERE id IN (SELECT value FROM json_each(?))").arg(table),
             {idList});
        // The fields form saves left waiting have reached the service.
        if (m_sync->formKeysMayWait != 0)
            exec(QStringLiteral("DELETE FROM pending_form_keys WHERE table_name = ? "
                                "AND row_id IN (SELECT value FROM json_each(?))"),
                 {table, idList});
    }
    m_sync->settledWhilePulling(table, ids);
    setMeta(QStringLiteral("last_sync_at"), nowLocal().toIso());
    tx.commit();
}

// Has an effect only while a transaction is open, where it leaves a flag in the sync state;
// outside one the call does nothing.
void AppDatabase::keepFromPullGoing()
{
    if (m_txDepth > 0)
        m_sync->transactionSettlesAct = true;
}

// Rows of service_intents and pending_calls without a business id are counted whichever business
// is asked for. Refused calls are left out; refusedCallLines lists them.
int AppDatabase::getPendingSyncCount(const QString &bizId)
{
    qint64 total = 0;
    for (const QString &statement : pendingCountStatements())
        total += scalar(statement, {bizId}).toLongLong(); // no value counts as 0
    return static_cast<int>(total);
}

namespace {

// The common source of most of the line lists below, oldest seq first. Calls without a business id
// are included for every bizId, as in the pending count.
QList<QJsonObject> refusedCalls(StoreSql &sql, const QString &bizId)
{
    return sql.select(QStringLiteral("SELECT kind, path, label, body, last_error, touches FROM pending_calls "
                                     "WHERE (biz_id = ? OR biz_id IS NULL) AND refused_at IS NOT NULL ORDER BY seq"),
                      {bizId});
}

} // namespace

QStringList AppDatabase::refusedCallLines(const QString &bizId)
{
    StoreSql sql(*this);
    QStringList lines;
    for (const QJsonObject &row : refusedCalls(sql, bizId))
        lines << background::refusedRowLine(*this, row);
    return lines;
}

// Whether a row is a possible double sale comes out of the same call that words the line, so each
// line is built before it is known whether it is kept. The flag starts at false again for every
// row.
QStringList AppDatabase::possibleDoubleSaleLines(const QString &bizId)
{
    StoreSql sql(*this);
    QStringList lines;
    for (const QJsonObject &row : refusedCalls(sql, bizId)) {
        bool doubleSale = false;
        const QString line = background::refusedRowLine(*this, row, &doubleSale);
        if (doubleSale)
            lines << line;
    }
    return lines;
}

// The same lines as refusedCallLines gives, narrowed to refused customer payments and still in seq
// order.
QStringList AppDatabase::refusedPaymentLines(const QString &bizId)
{
    StoreSql sql(*this);
    QStringList lines;
    for (const QJsonObject &row : refusedCalls(sql, bizId)) {
        if (row.value(QStringLiteral("kind")).toString() == QLatin1String("customer_payment"))
            lines << background::refusedRowLine(*this, row);
    }
    return lines;
}

// Narrows the refused calls to three kinds: batch transfers, and the dispatch and the receipt of
// waybills.
QStringList AppDatabase::refusedTransferLines(const QString &bizId)
{
    StoreSql sql(*this);
    QStringList lines;
    static const QStringList kinds{QStringLiteral("transfer_batch"), QStringLiteral("dispatch_waybill"),
                                   QStringLiteral("receive_waybill")};
    for (const QJsonObject &row : refusedCalls(sql, bizId)) {
        if (kinds.contains(row.value(QStringLiteral("kind")).toString()))
            lines << background::refusedRowLine(*this, row);
    }
    return lines;
}

// Filters by kind in its own statement and words the rows with refusedStockLine, which may give no
// line. The result can therefore be shorter than the number of refused stock calls.
QStringList AppDatabase::refusedStockLines(const QString &bizId)
{
    StoreSql sql(*this);
    QStringList lines;
    for (QJsonObject row : sql.select(QStringLiteral("SELECT kind, label, path, body, last_error FROM pending_calls "
                                                    "WHERE (biz_id = ? OR biz_id IS NULL) AND refused_at IS NOT NULL "
                                                    "AND kind IN ('deduct_fefo', 'record_loss') ORDER BY seq"),
                                     {bizId})) {
        if (const std::optional<QString> line = background::refusedStockLine(*this, row))
            lines << *line;
    }
    return lines;
}

QStringList AppDatabase::soldElsewhereLines(const QString &bizId)
{
    StoreSql sql(*this);
    QStringList lines;
    for (const QJsonObject &row : refusedCalls(sql, bizId)) {
        if (row.value(QStringLiteral("kind")).toString() == QLatin1String("unit_sold_elsewhere"))
            lines << background::refusedRowLine(*this, row);
    }
    return lines;
}

// Count and delete use the same condition inside one transaction, so the number returned is the
// number of rows removed. Calls not yet refused stay in the queue.
int AppDatabase::dismissRefusedCalls(const QString &bizId)
{
    Transaction tx(*this);
    const int count = scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE (biz_id = ? OR biz_id IS NULL) "
                                            "AND refused_at IS NOT NULL"),
                             {bizId})
                          .toInt();
    exec(QStringLiteral("DELETE FROM pending_calls WHERE (biz_id = ? OR biz_id IS NULL) AND refused_at IS NOT NULL"),
         {bizId});
    tx.commit();
    return count;
}

// Any exception other than an ApiError gives its what() text. An ApiError gives its status and
// reply, or, when it has no status, its message or failing that the name of its kind.
QString describeSyncError(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiError *>(&error);
    if (!api)
        return QString::fromUtf8(error.what());
    if (!api->status()) {
        if (!api->message().isEmpty())
            return api->message();
        return ApiError::kindName(api->kind());
    }
    const QJsonValue &body = api->body();
    // A missing or null body falls back to the message. Status 409 with a body whose error is
    // "gone" reads 409 {error: gone}; status 502 with neither body nor message reads 502, as
    // trimmed() drops the space left behind.
    const QString bodyText = (body.isUndefined() || body.isNull()) ? api->message() : replyText(body);
    return (QString::number(*api->status()) + u' ' + bodyText).trimmed();
}

// Only an AppError's own message is passed on; other exceptions get the fixed wording. Full stops
// at the end are removed so the words can stand inside a longer sentence, and a message of nothing
// but full stops also falls through to the fixed wording.
QString recordingFailureInWords(const std::exception &error)
{
    if (const auto *refusal = dynamic_cast<const AppError *>(&error)) {
        QString words = refusal->message().trimmed();
        while (words.endsWith(u'.'))
            words.chop(1);
        if (!words.isEmpty())
            return words;
    }
    return QStringLiteral("this computer could not write it into its records");
}

// A record without a name is shown as "null" in the quotes, which looks the same as one really
// named null.
QString syncFailureLine(const QString &label, const std::optional<QString> &name, const QString &errorText)
{
    return label + QStringLiteral(" \"") + name.value_or(QStringLiteral("null")) + QStringLiteral("\": ")
        + errorText;
}

// Identifies the record by its item id, for entries that are not told apart by a name.
QString syncItemFailureLine(const QString &label, const QString &itemId, const QString &errorText)
{
    return label + QStringLiteral(" (item ") + itemId + QStringLiteral("): ") + errorText;
}

// The amount goes through decimalText, as fractions do in replyText.
QString syncAmountFailureLine(const QString &label, double amount, const QString &errorText)
{
    return label + u' ' + decimalText(amount) + QStringLiteral(": ") + errorText;
}

QString syncAuditFailureLine(const QString &errorText)
{
    return QStringLiteral("activity log entry: ") + errorText;
}

namespace {

// The frames the write-ahead log holds after a commit, noted instead of
// copied into the file there and then.
int noteLogFrames(void *frames, sqlite3 *, const char *, int count)
{
    *static_cast<int *>(frames) = count;
    // Any other result would make the statement that committed report an error, although its
    // commit had already happened.
    return SQLITE_OK;
}

// Both parameters are copies held in the coroutine, so the shared state lives until the copy has
// finished.
QCoro::Task<> copyLog(std::shared_ptr<SyncState> state, QString filePath)
{
    {
        QFuture<void> copied = QtConcurrent::run([filePath] { copyLogIntoFile(filePath, QStringLiteral("log_copy")); });
        co_await copied;
    }
    // Until this is cleared, copyLogOffThread starts no further copy.
    state->copyingLog = false;
}

// Copies the write-ahead log into the file on a worker's connection of its
// own, unless a copy is going already; counted as background work.
void copyLogOffThread(AppDatabase &database)
{
    const std::shared_ptr<SyncState> state = database.syncState();
    if (state->copyingLog)
        return;
    // Set before the work is queued, so a second call made before the copy starts already returns
    // above.
    state->copyingLog = true;
    // The work may run after this function has returned, so it carries the shared state and the
    // path instead of the database reference.
    background::afterCommit(database, [state, filePath = database.filePath()] { return copyLog(state, filePath); });
}

} // namespace

// Runs write with SQLite's synchronous level lowered to 1 at most and with no log copy inside its
// commits, then puts both settings back. In write-ahead mode level 1 does not flush at each
// commit: a power cut can lose the latest commits, but the file stays consistent.
void withRelaxedFlush(AppDatabase &database, const std::function<void()> &write)
{
    // SQLite does not allow the level to change inside a transaction, and here the commit belongs
    // to the outer transaction, so the write runs with the settings as they are.
    if (database.inTransaction()) {
        write();
        return;
    }
    StoreSql sql(database);
    const int level = sql.scalar(QStringLiteral("PRAGMA synchronous")).toInt();
    // The log's length at which SQLite copies it within a commit (none
    // while a restore holds that back).
    const int copyAt = sql.scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt();
    // The hook belongs to one connection, so the handle must be that of the connection the write
    // commits on.
    sqlite3 *handle = sqlite_direct::handleOf(sql.connection());
    // The hook keeps this variable's address. It is declared outside the block below so that it
    // outlives the guard that takes the hook off again.
    int frames = 0;
    // Levels 0 and 1 are already as light or lighter and stay untouched, which is why the guard
    // sets back only a level above 1.
    if (level > 1)
        sql.exec(QStringLiteral("PRAGMA synchronous = 1"));
    // A connection has a single such hook, and SQLite's automatic copying uses it too. Installing
    // noteLogFrames therefore switches that copying off until the guard calls
    // sqlite3_wal_autocheckpoint, which puts its own hook back.
    if (copyAt > 0)
        sqlite3_wal_hook(handle, noteLogFrames, &frames);
    {
        // Runs also when write throws. The hook is put back first, because the early return for a
        // low level would otherwise skip it.
        const auto restore = qScopeGuard([&sql, handle, level, copyAt] {
            if (copyAt > 0)
                sqlite3_wal_autocheckpoint(handle, copyAt);
            if (level <= 1)
                return;
            // An exception leaving the guard's destructor would end the program, so a failure here
            // is only logged.
            try {
                sql.exec(QStringLiteral("PRAGMA synchronous = %1").arg(level));
            } catch (const std::exception &e) {
                qWarning() << "the flush level could not be set back:" << e.what();
            }
        });
        write();
    }
    // frames holds the log's length after the last commit and stays 0 if nothing was committed.
    // With copyAt 1000, a log of 1200 frames starts a copy on the worker and one of 300 is left to
    // grow. A write that throws never gets here.
    if (copyAt > 0 && frames >= copyAt)
        copyLogOffThread(database);
}
