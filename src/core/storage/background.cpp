#include "core/storage/background.h"

#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/storage/app_database.h"
#include "core/storage/pending_pin.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_state.h"
#include "core/storage/transaction.h"
#include "shared/models/device_unit.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"
#include "shared/utils/object_wait.h"

#include <QCoro/QCoroSignal>

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

int g_inFlight = 0;

struct InFlightGuard
{
    InFlightGuard() { ++g_inFlight; }
    ~InFlightGuard() { --g_inFlight; }
    InFlightGuard(const InFlightGuard &) = delete;
    InFlightGuard &operator=(const InFlightGuard &) = delete;
};

// A push's hold on one row: the generation it saw when it was registered.
// While any push holds a row, its writes are followed; the last hold to go
// stops that.
class Watch
{
public:
    Watch(std::shared_ptr<SyncState> state, QString key) : m_state(std::move(state)), m_key(std::move(key))
    {
        auto it = m_state->rows.find(m_key);
        if (it == m_state->rows.end()) {
            it = m_state->rows.insert(m_key, {});
            it->generation = ++m_state->counter;
        }
        ++it->watchers;
        m_generation = it->generation;
    }
    ~Watch()
    {
        const auto it = m_state->rows.find(m_key);
        if (it != m_state->rows.end() && --it->watchers <= 0)
            m_state->rows.erase(it);
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    const QString &key() const { return m_key; }
    // Whether the row was not written since the push was registered.
    bool unchanged() const
    {
        const auto it = m_state->rows.constFind(m_key);
        return it != m_state->rows.constEnd() && it->generation == m_generation;
    }

private:
    std::shared_ptr<SyncState> m_state;
    QString m_key;
    quint64 m_generation = 0;
};

} // namespace

namespace background {

struct PushJob
{
    QString key; // the pushed row
    // The pushed row first, then the linked rows, each with its watch.
    QList<std::pair<QString, QString>> rows;
    QList<std::shared_ptr<Watch>> watches;
    QJsonObject payload;
    // Builds the payload when it is sent (the map of pushRecord).
    std::function<QJsonObject()> makePayload;
    Send send;
    bool changesOnly = false;
    bool rowWasSynced = false;
    // Rows the service must hold before this push is sent (PushOptions::after).
    QList<std::pair<QString, QString>> after;
    // Counted among its row's starts until its queued start runs, and among
    // its row's followers of another row while it waits there.
    bool starting = false;
    bool following = false;
    QList<std::function<void(bool)>> listeners;
    // A later push of the same row, registered in the same outer
    // transaction, that sends instead of this one (unless it rolled back).
    std::weak_ptr<PushJob> replacedBy;
    bool scheduled = false;
    std::shared_ptr<InFlightGuard> inFlight;
    // How it ended, for one who awaits it.
    std::exception_ptr error;
    std::shared_ptr<Notifier> done;
};

} // namespace background

namespace {

using background::PushJob;

void tell(const QList<std::function<void(bool)>> &listeners, bool ok)
{
    for (const auto &listener : listeners) {
        try {
            if (listener)
                listener(ok);
        } catch (...) {
            // A listener's failure must not escape a background push.
        }
    }
}

// The rows of a push that were not written since it was registered.
QList<std::pair<QString, QString>> unchangedRows(const PushJob &job)
{
    QList<std::pair<QString, QString>> unchanged;
    for (qsizetype i = 0; i < job.rows.size(); ++i) {
        if (i == 0 && job.changesOnly && !job.rowWasSynced)
            continue; // the service holds only part of what waits
        if (job.watches.at(i)->unchanged())
            unchanged << job.rows.at(i);
    }
    return unchanged;
}

void startPush(AppDatabase *database, std::shared_ptr<SyncState> state, std::shared_ptr<PushJob> job);
void requestSend(AppDatabase &database);
bool namedByCalls(const QString &table);
QCoro::Task<> runPush(AppDatabase *database, std::shared_ptr<SyncState> state, std::shared_ptr<PushJob> job);
void sendInTurn(AppDatabase *database, const std::shared_ptr<SyncState> &state, std::shared_ptr<PushJob> job);

// What a push that ended after its store went ends with.
std::exception_ptr storeGoneError()
{
    return std::make_exception_ptr(AppError(QStringLiteral("The data file was closed before the push ended.")));
}

// What a push that waited for rows the service did not take ends with.
std::exception_ptr followedRowWaitsError()
{
    return std::make_exception_ptr(
        AppError(QStringLiteral("waits until the service has taken an earlier change to it")));
}

// The pushes that follow row `key` (PushOptions::after), taken when no
// push of it is on its way or about to start: they go now, or end unsent
// when it did not reach the service. Taken before the last push of the row
// lets go of it (its state goes with its last watch).
std::vector<std::shared_ptr<PushJob>> takeFollowers(SyncState &state, const QString &key)
{
    const auto it = state.rows.find(key);
    if (it == state.rows.end() || it->sending || it->starting > 0)
        return {};
    return std::exchange(it->followers, {});
}

// A push of row `key` has ended: calls of the outbox that wait for its
// first push (background::awaitsFirstPush) are sent now, or wait on.
void callsMayGo(AppDatabase *database, SyncState &state, const QString &key)
{
    if (state.callsAwaitPush.remove(key) && !state.storeGone())
        requestSend(*database);
}

// A push that ends before it was ever sent (it held no place of its row):
// its listeners hear it, one who awaits it wakes, and the pushes that
// follow its row go on.
void endUnsent(AppDatabase *database, const std::shared_ptr<SyncState> &state, std::shared_ptr<PushJob> job,
               std::exception_ptr error)
{
    job->error = std::move(error);
    if (!state->storeGone())
        tell(job->listeners, false);
    if (job->done)
        Q_EMIT job->done->finished(0);
    std::vector<std::shared_ptr<PushJob>> followers = takeFollowers(*state, job->key);
    const QString key = job->key;
    job.reset();
    for (auto &follower : followers)
        startPush(database, state, std::move(follower));
    callsMayGo(database, *state, key);
}

// How a push ended: its listeners hear it, one who awaits it wakes, and the
// next push of the same row, if one waits, goes. Once the store has gone,
// only one who awaits a push hears of it, and the pushes waiting behind it
// end unsent.
void finishPush(AppDatabase *database, const std::shared_ptr<SyncState> &state, std::shared_ptr<PushJob> job, bool ok)
{
    const bool gone = state->storeGone();
    if (!gone)
        tell(job->listeners, ok);
    if (job->done)
        Q_EMIT job->done->finished(ok ? 1 : 0);

    const QString key = job->key;
    auto it = state->rows.find(key);
    std::shared_ptr<PushJob> next;
    std::vector<std::shared_ptr<PushJob>> followers;
    if (it != state->rows.end()) {
        if (!it->waiting.empty()) {
            next = it->waiting.front();
            it->waiting.pop_front();
        } else {
            it->sending = false;
            followers = takeFollowers(*state, key);
        }
    }
    job.reset(); // lets go of its rows
    if (next && gone) {
        next->error = storeGoneError();
        finishPush(database, state, std::move(next), false);
    } else if (next) {
        sendInTurn(database, state, std::move(next));
    }
    for (auto &follower : followers)
        startPush(database, state, std::move(follower));
    if (!next)
        callsMayGo(database, *state, key);
}

// Starts the pushes waiting for their turn while fewer than the most are
// sending; once the store has gone, they end unsent. A send that ends at
// once (and so lets the next one go) does not start it from inside itself:
// the loop here does, so a long queue never nests.
void startWaitingPushes(AppDatabase *database, const std::shared_ptr<SyncState> &state)
{
    if (state->startingPushes)
        return;
    state->startingPushes = true;
    while (!state->pushesWaiting.empty()
           && (state->storeGone() || state->pushesSending < background::kMostPushesSending)) {
        std::shared_ptr<PushJob> job = std::move(state->pushesWaiting.front());
        state->pushesWaiting.pop_front();
        if (state->storeGone()) {
            job->error = storeGoneError();
            finishPush(database, state, std::move(job), false);
            continue;
        }
        ++state->pushesSending;
        runPush(database, state, std::move(job));
    }
    state->startingPushes = false;
}

// A push whose row is free goes when its turn comes: at once while fewer
// than the most are sending, else as soon as one of them has its answer.
void sendInTurn(AppDatabase *database, const std::shared_ptr<SyncState> &state, std::shared_ptr<PushJob> job)
{
    state->pushesWaiting.push_back(std::move(job));
    startWaitingPushes(database, state);
}

// The success step, for every push the service took since the last turn
// of the event loop: their rows that were not written since each push was
// registered are marked synced together, in one transaction (a burst of
// answers would otherwise commit once per row). Then each push ends.
void markAnswered(AppDatabase *database, const std::shared_ptr<SyncState> &state,
                  std::vector<std::shared_ptr<PushJob>> &answered)
{
    // Pushes answered from here on wait for the next marking.
    state->answered.reset();
    std::vector<std::shared_ptr<PushJob>> jobs = std::exchange(answered, {});
    std::exception_ptr failure;
    try {
        QMap<QString, QStringList> idsByTable;
        for (const auto &job : jobs) {
            for (const auto &[table, id] : unchangedRows(*job))
                idsByTable[table] << id;
        }
        // A mark lost to a power cut only has its row sent again: the
        // commit does not wait for the disk, which would hold this thread
        // once per turn while a burst of answers comes in.
        if (!idsByTable.isEmpty()) {
            withRelaxedFlush(*database, [database, &idsByTable] {
                Transaction tx(*database);
                for (auto it = idsByTable.cbegin(); it != idsByTable.cend(); ++it)
                    database->markSynced(it.key(), it.value());
                tx.commit();
            });
        }
    } catch (...) {
        // Left unsynced: the retry queue pushes them again.
        failure = std::current_exception();
    }
    for (auto &job : jobs) {
        if (failure)
            job->error = failure;
        // The service holds the row now, whatever was written here since.
        else if (namedByCalls(job->rows.constFirst().first))
            state->delivered.insert(job->key);
        finishPush(database, state, std::move(job), !failure);
    }
}

// Keeps a push the service took for the next marking (markAnswered).
void queueMark(AppDatabase *database, const std::shared_ptr<SyncState> &state, std::shared_ptr<PushJob> job)
{
    std::shared_ptr<std::vector<std::shared_ptr<PushJob>>> answered = state->answered.lock();
    if (!answered) {
        // The list belongs to the queued call: when the store goes first,
        // the call and the pushes in it go with it.
        answered = std::make_shared<std::vector<std::shared_ptr<PushJob>>>();
        state->answered = answered;
        QMetaObject::invokeMethod(
            state->context.get(), [database, state, answered] { markAnswered(database, state, *answered); },
            Qt::QueuedConnection);
    }
    answered->push_back(std::move(job));
}

QCoro::Task<> runPush(AppDatabase *database, std::shared_ptr<SyncState> state, std::shared_ptr<PushJob> job)
{
    std::exception_ptr failure;
    try {
        try {
            if (job->makePayload)
                job->payload = std::exchange(job->makePayload, nullptr)();
            co_await job->send(database->api(), job->payload);
        } catch (const std::exception &error) {
            // An answer that the service holds this row already: an earlier
            // push reached it, though its answer never came back here.
            if (!background::alreadyDelivered(error))
                throw;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The request has ended: the next push waiting for its turn goes.
    --state->pushesSending;
    startWaitingPushes(database, state);
    if (failure) {
        // Left unsynced: the retry queue pushes it again.
        job->error = failure;
        finishPush(database, state, std::move(job), false);
        co_return;
    }
    if (state->storeGone()) {
        // Answered after the store went: nothing can be marked.
        job->error = storeGoneError();
        finishPush(database, state, std::move(job), false);
        co_return;
    }
    queueMark(database, state, std::move(job));
}

// Whether every row of `rows` is synced, or absent; false when the file
// cannot be read.
bool allSynced(AppDatabase &database, const QList<std::pair<QString, QString>> &rows)
{
    try {
        StoreSql sql(database);
        for (const auto &[table, id] : rows) {
            const QVariant synced = sql.scalar(QStringLiteral("SELECT synced FROM %1 WHERE id = ?").arg(table), {id});
            if (synced.isValid() && !synced.isNull() && synced.toLongLong() == 0)
                return false;
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void startPush(AppDatabase *database, std::shared_ptr<SyncState> state, std::shared_ptr<PushJob> job)
{
    auto it = state->rows.find(job->key);
    if (it == state->rows.end())
        return; // cannot happen: the job holds the row
    if (job->starting) {
        job->starting = false;
        --it->starting;
    }
    if (job->following) {
        job->following = false;
        --it->following;
    }
    if (state->storeGone()) {
        endUnsent(database, state, std::move(job), storeGoneError());
        return;
    }
    if (!job->after.isEmpty()) {
        // A push of a row it follows is on its way (or about to start): it
        // goes when that one has ended.
        for (const auto &[table, id] : std::as_const(job->after)) {
            const auto before = state->rows.find(SyncState::keyOf(table, id));
            if (before != state->rows.end() && (before->sending || before->starting > 0)) {
                job->following = true;
                ++it->following;
                before->followers.push_back(std::move(job));
                return;
            }
        }
        // The service does not have one of them: sent now, this push would
        // reach it before what it depends on. It waits for the retry queue.
        if (!allSynced(*database, job->after)) {
            endUnsent(database, state, std::move(job), followedRowWaitsError());
            return;
        }
        job->after.clear();
    }
    if (it->sending) {
        it->waiting.push_back(std::move(job));
        return;
    }
    it->sending = true;
    sendInTurn(database, state, std::move(job));
}

// After the commit: hands the push to an earlier registered replacement, or
// queues its start on the event loop.
void schedule(AppDatabase &database, const std::shared_ptr<SyncState> &state, const std::shared_ptr<PushJob> &job)
{
    job->scheduled = true;
    if (const auto later = job->replacedBy.lock()) {
        // The later push sends the final content; whoever listened to this
        // one hears its outcome, and rows only this one brought up to date
        // keep the generation this one saw.
        later->listeners = job->listeners + later->listeners;
        for (qsizetype i = 1; i < job->rows.size(); ++i) {
            if (!later->rows.contains(job->rows.at(i))) {
                later->rows << job->rows.at(i);
                later->watches << job->watches.at(i);
            }
        }
        for (const auto &row : std::as_const(job->after)) {
            if (!later->after.contains(row))
                later->after << row;
        }
        return;
    }
    job->inFlight = std::make_shared<InFlightGuard>();
    // Until its start runs, a push that follows this row waits for it.
    if (const auto it = state->rows.find(job->key); it != state->rows.end()) {
        ++it->starting;
        job->starting = true;
    }
    // A posted call rather than a zero timer: a transaction of many rows
    // schedules thousands of pushes at once, and each timer would be sorted
    // into the loop's list of timers.
    QMetaObject::invokeMethod(
        state->context.get(), [database = &database, state, job] { startPush(database, state, job); },
        Qt::QueuedConnection);
}

// --- the outbox ---

ApiCall callOf(const QJsonObject &row)
{
    ApiCall call;
    call.kind = row.value(QStringLiteral("kind")).toString();
    call.method = row.value(QStringLiteral("method")).toString().toLatin1();
    call.path = row.value(QStringLiteral("path")).toString();
    const QJsonValue body = row.value(QStringLiteral("body"));
    if (body.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(body.toString().toUtf8());
        call.body = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    call.label = row.value(QStringLiteral("label")).toString();
    const QJsonValue account = row.value(QStringLiteral("pin_account"));
    if (account.isString())
        call.pinAccount = account.toString();
    return call;
}

QVariant bodyText(const ApiCall &call)
{
    if (call.body.isUndefined())
        return QVariant();
    if (call.body.isArray())
        return QString::fromUtf8(QJsonDocument(call.body.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(call.body.toObject()).toJson(QJsonDocument::Compact));
}

QVariant touchesText(const QList<std::pair<QString, QString>> &touches)
{
    if (touches.isEmpty())
        return QVariant();
    QStringList texts;
    for (const auto &[table, id] : touches)
        texts << background::touchedRowText(table, id);
    return QStringLiteral("[") + texts.join(QLatin1Char(',')) + QStringLiteral("]");
}

void keep(AppDatabase &database, const ApiCall &call, const std::optional<QString> &bizId,
          const QList<std::pair<QString, QString>> &touches = {}, const QString &requestKey = {})
{
    StoreSql(database).exec(
        QStringLiteral("INSERT INTO pending_calls (biz_id, kind, method, path, body, label, pin_account, "
                       "created_at, touches, request_id) VALUES (COALESCE(?, (SELECT id FROM business LIMIT 1)), "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {bizId ? QVariant(*bizId) : QVariant(), call.kind, QString::fromLatin1(call.method), call.path,
         bodyText(call), call.label, call.pinAccount.isEmpty() ? QVariant() : QVariant(call.pinAccount),
         nowLocal().toIso(), touchesText(touches), requestKey.isEmpty() ? generateId() : requestKey});
}

enum class Outcome {
    Sent,
    Refused, // the service will never take it as it stands: settled, later calls go on
    Failed,  // worth trying again: later calls wait behind it
};

// A call the service took or refused for good while a pull runs: the rows
// it changed (its path's ids, the rows it touches) keep their local values
// in that pull, whose lists may be older.
void settledWhilePulling(SyncState &state, const QJsonObject &row)
{
    if (!state.pulling)
        return;
    const QStringList parts = row.value(QStringLiteral("path")).toString().split(u'/');
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        if (!parts.at(i).isEmpty())
            state.settledCallIds.insert(parts.at(i));
    }
    const QJsonValue touches = row.value(QStringLiteral("touches"));
    if (!touches.isString())
        return;
    for (const QJsonValue &entry : QJsonDocument::fromJson(touches.toString().toUtf8()).array()) {
        const QString text = entry.toString();
        const qsizetype split = text.indexOf(u'/');
        if (split > 0)
            state.settledRows.insert(SyncState::keyOf(text.left(split), text.mid(split + 1)));
    }
}

// The rows (table, id) a kept call touches besides its path's.
QList<std::pair<QString, QString>> touchedRowsOf(const QJsonObject &row)
{
    QList<std::pair<QString, QString>> rows;
    const QJsonValue touches = row.value(QStringLiteral("touches"));
    if (!touches.isString())
        return rows;
    for (const QJsonValue &entry : QJsonDocument::fromJson(touches.toString().toUtf8()).array()) {
        const QString text = entry.toString();
        const qsizetype split = text.indexOf(u'/');
        if (split > 0)
            rows << std::pair{text.left(split), text.mid(split + 1)};
    }
    return rows;
}

// Whether a refusal of a call of `kind` is undone here in its stock
// (AppDatabase::undoRefusedCall).
bool undoesStock(const QString &kind)
{
    return kind == QLatin1String("transfer_batch") || kind == QLatin1String("dispatch_waybill")
        || kind == QLatin1String("receive_waybill");
}

// The stock items a kept call touches.
QStringList itemsTouched(const QJsonObject &row)
{
    QStringList items;
    for (const auto &[table, id] : touchedRowsOf(row)) {
        if (table == QLatin1String("inventory") && !items.contains(id))
            items << id;
    }
    return items;
}

// Whether a push of row `key` is on its way, or committed and about to go.
bool pushGoing(const SyncState &state, const QString &key)
{
    const auto it = state.rows.constFind(key);
    return it != state.rows.constEnd() && (it->sending || it->starting > 0 || it->following > 0);
}

// The record a kind of call is about, named by its path: its table, and
// whether its id stands before the call's action ("/api/sales/<id>/void/")
// or last ("/api/payroll/payslips/<id>/"). The stock calls name their
// batches in `touches` instead; a PIN reset goes by the PIN's own rules
// (an account's first push carries the digits that wait).
struct PathRecord
{
    const char *kind;
    const char *table;
    bool beforeAction;
};

constexpr PathRecord kPathRecords[] = {
    {"confirm_payslip_paid", "payslips", false},
    {"convert_proforma", "proforma_invoices", false},
    {"void_sale", "sales", true},
    {"void_expense", "expenses", true},
    {"void_income", "income", true},
    {"void_pos_transaction", "pos_transactions", true},
    {"delete_supplier", "suppliers", false},
    {"delete_student", "students", false},
    {"delete_position", "positions", false},
    {"delete_combo", "combos", false},
    {"close_day_line", "restaurant_day_lines", true},
    {"void_production_batch", "production_batches", true},
    {"complete_production_batch", "production_batches", true},
    {"delete_production_batch", "production_batches", false},
    {"delete_category", "inventory_categories", false},
    {"delete_unit", "inventory_units", false},
    {"sell_unit", "device_units", true},
    {"restock_unit", "device_units", true},
    {"write_off_unit", "device_units", true},
    {"mark_unit_damaged", "device_units", true},
    {"transfer_unit", "device_units", true},
    {"receive_waybill", "waybills", true},
};

// The records a call's body names by their ids (the sale that paid a tab,
// the phone a return brings back).
constexpr std::pair<const char *, const char *> kBodyRecords[] = {
    {"sale_id", "sales"},           {"converted_sale_id", "sales"}, {"original_sale", "sales"},
    {"exchange_sale", "sales"},     {"original_unit", "device_units"}, {"replacement_unit", "device_units"},
};

// Whether calls name rows of `table` (kPathRecords, kBodyRecords).
bool namedByCalls(const QString &table)
{
    static const QSet<QString> tables = [] {
        QSet<QString> named;
        for (const PathRecord &record : kPathRecords)
            named.insert(QString::fromLatin1(record.table));
        for (const auto &[key, table] : kBodyRecords)
            named.insert(QString::fromLatin1(table));
        return named;
    }();
    return tables.contains(table);
}

// The records (table, id) a kept call is about: the one its path names and
// those its body names.
QList<std::pair<QString, QString>> namedRecordsOf(const QJsonObject &row)
{
    QList<std::pair<QString, QString>> records;
    const QString kind = row.value(QStringLiteral("kind")).toString();
    const QStringList parts = row.value(QStringLiteral("path")).toString().split(u'/', Qt::SkipEmptyParts);
    for (const PathRecord &record : kPathRecords) {
        if (kind != QLatin1String(record.kind))
            continue;
        const qsizetype at = parts.size() - (record.beforeAction ? 2 : 1);
        if (at >= 0 && !parts.at(at).isEmpty())
            records << std::pair{QString::fromLatin1(record.table), parts.at(at)};
        break;
    }
    const QJsonValue bodyText = row.value(QStringLiteral("body"));
    if (!bodyText.isString())
        return records;
    const QJsonObject body = QJsonDocument::fromJson(bodyText.toString().toUtf8()).object();
    for (const auto &[key, table] : kBodyRecords) {
        const QString id = body.value(QLatin1String(key)).toVariant().toString();
        if (!id.isEmpty())
            records << std::pair{QString::fromLatin1(table), id};
    }
    return records;
}

// What a call waits for, in its failure line: "the payslip it is about".
QString waitedRecordText(const QString &table)
{
    static const QHash<QString, QString> nouns{
        {QStringLiteral("payslips"), QStringLiteral("payslip")},
        {QStringLiteral("proforma_invoices"), QStringLiteral("proforma")},
        {QStringLiteral("sales"), QStringLiteral("sale")},
        {QStringLiteral("expenses"), QStringLiteral("expense")},
        {QStringLiteral("income"), QStringLiteral("income")},
        {QStringLiteral("pos_transactions"), QStringLiteral("POS transaction")},
        {QStringLiteral("suppliers"), QStringLiteral("supplier")},
        {QStringLiteral("students"), QStringLiteral("student")},
        {QStringLiteral("positions"), QStringLiteral("position")},
        {QStringLiteral("combos"), QStringLiteral("combo")},
        {QStringLiteral("restaurant_day_lines"), QStringLiteral("day line")},
        {QStringLiteral("production_batches"), QStringLiteral("production run")},
        {QStringLiteral("inventory_categories"), QStringLiteral("category")},
        {QStringLiteral("inventory_units"), QStringLiteral("unit of measure")},
        {QStringLiteral("device_units"), QStringLiteral("phone")},
        {QStringLiteral("waybills"), QStringLiteral("waybill")},
    };
    if (table == QLatin1String("inventory_batches"))
        return QStringLiteral("the stock batch it changes");
    return QStringLiteral("the ") + nouns.value(table, QStringLiteral("record")) + QStringLiteral(" it is about");
}

// The failure line of a call that waits for a row's first push.
QString waitsLine(const QString &label, const QString &table)
{
    return label + QStringLiteral(": waits until ") + waitedRecordText(table) +
           QStringLiteral(" has reached the service");
}

// Whether a call waits before it goes: for the first push of each row it
// touches or names, and for a push on its way of a record it names (one
// removed here while its first push went). `unsent` names the table of the
// first row waited for with no push on its way (the retry queue sends
// it); those on their way start the outbox again when they end.
struct CallWait
{
    bool waits = false;
    std::optional<QString> unsent;
};

CallWait callWaits(AppDatabase &database, SyncState &state, const QJsonObject &row)
{
    CallWait wait;
    const QList<std::pair<QString, QString>> named = namedRecordsOf(row);
    const QList<std::pair<QString, QString>> touched = touchedRowsOf(row);
    for (qsizetype i = 0; i < touched.size() + named.size(); ++i) {
        const bool isNamed = i >= touched.size();
        const auto &[table, id] = isNamed ? named.at(i - touched.size()) : touched.at(i);
        const QString key = SyncState::keyOf(table, id);
        const bool going = pushGoing(state, key);
        if (!background::awaitsFirstPush(database, table, id) && !(isNamed && going))
            continue;
        wait.waits = true;
        // On its way: its end starts the outbox again.
        if (going)
            state.callsAwaitPush.insert(key);
        else if (!wait.unsent)
            wait.unsent = table;
    }
    return wait;
}

// Every row a call waits behind (callWaits), as keys: a later call about
// one of them waits behind it.
QList<QString> waitedKeysOf(const QJsonObject &row)
{
    QList<QString> keys;
    for (const auto &[table, id] : touchedRowsOf(row) + namedRecordsOf(row))
        keys << SyncState::keyOf(table, id);
    return keys;
}

// How a failed call ended. A delete of something the service no longer has
// has done its work. Any other refusal of the request itself (a 4xx other
// than an expired session, a time-out or a rate limit) will not change on a
// retry: it is settled. It stays in the outbox, refused, with the service's
// reason until the user dismisses it, but is not sent again, holds back no
// call and no row, and no longer counts as waiting.
Outcome outcomeOf(const ApiCall &call, const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiError *>(&error);
    if (!api || !api->status())
        return Outcome::Failed;
    const int status = *api->status();
    // A one-time act on one record (a phone sold, a run's output, a
    // proforma converted, a shipment dispatched or received) carries its own
    // key: a 409 to it is the service holding that record as another
    // computer left it, not this call.
    const bool oneTimeAct = call.kind == QLatin1String("sell_unit") || call.kind == QLatin1String("convert_proforma")
        || call.kind == QLatin1String("complete_production_batch") || call.kind == QLatin1String("dispatch_waybill")
        || call.kind == QLatin1String("receive_waybill");
    if ((status == 404 && call.method == "DELETE") || (background::alreadyDelivered(error) && !oneTimeAct))
        return Outcome::Sent;
    if (api->refusedAsItStands())
        return Outcome::Refused;
    return Outcome::Failed;
}

// Whether a refused call's error (describeSyncError) is the service saying
// it no longer has what the call names.
bool refusedAsGone(const QString &error)
{
    return error.startsWith(QLatin1String("404")) || error.startsWith(QLatin1String("410"));
}

// A refusal that says the service holds the record as another computer
// left it (a 400 or 409 to a one-time act).
bool refusedAsHeld(const QString &error)
{
    return error.startsWith(QLatin1String("400")) || error.startsWith(QLatin1String("409"));
}

// The id a call's path names before its action ("/api/x/<id>/complete/").
QString idBeforeAction(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
}

// What a refused one-time act leaves here is undone where it can be, in
// the transaction that marks it refused: a run's output the service did
// not take leaves the stock; a refused move, dispatch or receipt leaves
// its stock as the service holds it (`stock`, read just before). An undo
// that fails leaves the call marked refused all the same.
void settleRefusedCall(AppDatabase &database, const QJsonObject &row, const QString &error,
                       const std::optional<AppDatabase::StockAtService> &stock)
{
    // The undo stands over a pull that read the service before the
    // refusal; one that could not read the service's stock writes no
    // figure that pull should not write over.
    const QString kind = row.value(QStringLiteral("kind")).toString();
    if (!undoesStock(kind) || stock)
        database.keepFromPullGoing();
    try {
        if (kind == QLatin1String("complete_production_batch"))
            database.settleRefusedRunOutput(idBeforeAction(row.value(QStringLiteral("path")).toString()),
                                            refusedAsGone(error));
        else
            database.undoRefusedCall(row, stock);
    } catch (const std::exception &failure) {
        qWarning() << "a refused call was not undone here:" << failure.what();
    }
}

QCoro::Task<background::OutboxRun> runOutbox(AppDatabase *database, std::shared_ptr<SyncState> state,
                                             QSet<qint64> skip = {})
{
    InFlightGuard guard;
    state->sending = true;
    state->startQueued = false;
    int sent = 0;
    QStringList failures;
    QMap<qint64, QString> refused;
    bool stopped = false;
    try {
        do {
            state->again = false;
            // Only the last pass counts: a call that failed before may have
            // gone through since.
            failures.clear();
            const QList<QJsonObject> rows = StoreSql(*database).select(
                QStringLiteral("SELECT * FROM pending_calls WHERE refused_at IS NULL ORDER BY seq"));
            // The rows of the calls passed over in this pass (awaitsFirstPush).
            QSet<QString> waitingRows;
            for (const QJsonObject &row : rows) {
                const qint64 seq = row.value(QStringLiteral("seq")).toInteger();
                // Refused once already in this run: it waits for the next.
                if (skip.contains(seq) || refused.contains(seq))
                    continue;
                ApiCall call = callOf(row);
                // A call waits for the first push of each row it touches or
                // names; a later call about one of its rows waits behind it.
                const QList<QString> waited = waitedKeysOf(row);
                const bool behind = std::any_of(waited.cbegin(), waited.cend(),
                                                [&waitingRows](const QString &key) { return waitingRows.contains(key); });
                const CallWait wait = behind ? CallWait{true, std::nullopt} : callWaits(*database, *state, row);
                if (wait.waits) {
                    for (const QString &key : waited)
                        waitingRows.insert(key);
                    if (wait.unsent)
                        failures << waitsLine(call.label, *wait.unsent);
                    continue;
                }
                std::optional<QString> pin;
                if (!call.pinAccount.isEmpty()) {
                    if (state->keepingPin.contains(call.pinAccount)) {
                        // The digits are still on their way into the key
                        // store; that step asks for a new run when done.
                        stopped = true;
                        break;
                    }
                    pin = co_await pendingPin(database->api().secureStore(), call.pinAccount);
                    if (state->storeGone()) {
                        stopped = true;
                        break;
                    }
                    if (!pin && state->pinInMemory.contains(call.pinAccount))
                        pin = state->pinInMemory.value(call.pinAccount);
                    if (!pin) {
                        // Nothing can ever send it: the digits are gone.
                        qWarning() << "dropping a" << call.label << "call: its PIN is no longer available";
                        StoreSql(*database).exec(QStringLiteral("DELETE FROM pending_calls WHERE seq = ?"), {seq});
                        continue;
                    }
                    call = apicall::withPin(call, *pin);
                }
                // Every attempt carries the call's own id: a call the service
                // carried out whose answer never came back (or whose row
                // outlived the process) is not carried out twice.
                const QString requestId = row.value(QStringLiteral("request_id")).toString();
                std::optional<QString> failure;
                Outcome outcome = Outcome::Sent;
                try {
                    co_await database->api().perform(call, requestId);
                } catch (const std::exception &error) {
                    outcome = outcomeOf(call, error);
                    if (outcome != Outcome::Sent)
                        failure = describeSyncError(error);
                }
                // The store went while the call was on its way (its client
                // closing ends the call as cancelled): nothing is recorded.
                if (state->storeGone()) {
                    stopped = true;
                    break;
                }
                // "Not found" for a record whose first push has still not
                // reached the service is no refusal: the call waits for it.
                if (failure && outcome == Outcome::Refused && refusedAsGone(*failure)) {
                    if (const CallWait wait = callWaits(*database, *state, row); wait.waits) {
                        StoreSql(*database).exec(QStringLiteral("UPDATE pending_calls SET attempts = attempts + 1, "
                                                                "last_error = ? WHERE seq = ?"),
                                                 {*failure, seq});
                        for (const QString &key : waitedKeysOf(row))
                            waitingRows.insert(key);
                        if (wait.unsent)
                            failures << waitsLine(call.label, *wait.unsent);
                        continue;
                    }
                }
                if (failure && outcome == Outcome::Refused) {
                    QJsonObject refusedRow = row;
                    refusedRow.insert(QStringLiteral("last_error"), *failure);
                    const QString bizId = row.value(QStringLiteral("biz_id")).toString();
                    // A move, dispatch or receipt undone here leaves the
                    // items it touched as the service holds them, never this
                    // computer's copy (which the act that won may have
                    // changed) with the stock put back: they are read first,
                    // while the call still holds their rows against a pull.
                    std::optional<AppDatabase::StockAtService> stock;
                    if (undoesStock(call.kind) && !bizId.isEmpty()) {
                        const QStringList items = itemsTouched(row);
                        stock = co_await database->readStockForUndo(bizId, items);
                        if (state->storeGone()) {
                            stopped = true;
                            break;
                        }
                    }
                    {
                        // Marked refused together with what it undoes here.
                        Transaction tx(*database);
                        StoreSql(*database).exec(QStringLiteral("UPDATE pending_calls SET attempts = attempts + 1, "
                                                                "last_error = ?, refused_at = ? WHERE seq = ?"),
                                                 {*failure, nowLocal().toIso(), seq});
                        settleRefusedCall(*database, refusedRow, *failure, stock);
                        tx.commit();
                    }
                    stock.reset();
                    refused.insert(seq, background::refusedRowLine(*database, refusedRow));
                    // The undo of a move, dispatch or receipt keeps from a
                    // pull going only the service's rows it wrote: the rest
                    // of this computer's copy is no newer than that pull.
                    if (!undoesStock(call.kind))
                        settledWhilePulling(*state, row);
                    // A run's output recorded on another computer: the
                    // service just answered, so the run as it holds it (that
                    // output, its item's stock) is read and stored now,
                    // rather than the run waiting for its output here until
                    // the next pull.
                    if (call.kind == QLatin1String("complete_production_batch") && refusedAsHeld(*failure)
                        && !bizId.isEmpty()) {
                        const QString runId = idBeforeAction(call.path);
                        co_await database->readRunFromServiceNow(bizId, runId);
                        if (state->storeGone()) {
                            stopped = true;
                            break;
                        }
                    }
                    continue;
                }
                if (failure) {
                    StoreSql(*database).exec(QStringLiteral("UPDATE pending_calls SET attempts = attempts + 1, "
                                                            "last_error = ? WHERE seq = ?"),
                                             {*failure, seq});
                    failures << call.label + QStringLiteral(": ") + *failure;
                    stopped = true;
                    break;
                }
                StoreSql(*database).exec(QStringLiteral("DELETE FROM pending_calls WHERE seq = ?"), {seq});
                settledWhilePulling(*state, row);
                ++sent;
                if (pin) {
                    co_await forgetPendingPin(database->api().secureStore(), call.pinAccount, *pin);
                    if (state->pinInMemory.value(call.pinAccount) == *pin)
                        state->pinInMemory.remove(call.pinAccount);
                    if (state->storeGone()) {
                        stopped = true;
                        break;
                    }
                }
            }
        } while (state->again && !stopped);
    } catch (const std::exception &error) {
        qWarning() << "sending the outbox failed:" << error.what();
        failures << QStringLiteral("calls waiting to be sent: ") + QString::fromUtf8(error.what());
    }
    // The refused calls, in their order, before the one that stopped the run.
    QStringList lines = refused.values();
    lines << failures;
    state->sending = false;
    state->again = false;
    state->lastRunFailures = lines;
    state->lastRunRefused = refused;
    Q_EMIT state->runner.finished(sent);
    co_return background::OutboxRun{sent, lines, refused};
}

// A run from the event loop, unless one is going (then it goes round again)
// or already queued.
void requestSend(AppDatabase &database)
{
    const std::shared_ptr<SyncState> &state = database.syncState();
    if (state->sending) {
        state->again = true;
        return;
    }
    if (state->startQueued)
        return;
    state->startQueued = true;
    QTimer::singleShot(0, state->context.get(),
                       [database = &database, state, guard = std::make_shared<InFlightGuard>()] {
                           // A run started meanwhile by a caller took these calls.
                           if (!state->startQueued)
                               return;
                           background::sendPendingCalls(*database);
                       });
}

QCoro::Task<> keepPinThenSend(AppDatabase *database, std::shared_ptr<SyncState> state, QString account,
                              QString pin)
{
    InFlightGuard guard;
    co_await keepPendingPin(database->api().secureStore(), account, pin);
    state->keepingPin.remove(account);
    if (!state->storeGone())
        requestSend(*database);
}

QString keysText(const QStringList &keys)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

QString mapText(const QJsonObject &map)
{
    return QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
}

} // namespace

// What a push registered for row `id` of `table` leaves for the retry
// queue: the keys of a form's save, or (a whole push) none.
void background::keepFormKeys(AppDatabase &database, const QString &table, const QString &id,
                              const std::optional<QStringList> &keys, const QJsonObject &savedMap)
{
    StoreSql sql(database);
    SyncState &state = *database.syncState();
    if (keys) {
        sql.exec(QStringLiteral("INSERT OR REPLACE INTO pending_form_keys (table_name, row_id, keys, saved) "
                                "VALUES (?, ?, ?, ?)"),
                 {table, id, keysText(*keys), mapText(savedMap)});
        state.formKeysMayWait = 1;
        return;
    }
    if (state.formKeysMayWait < 0)
        state.formKeysMayWait = sql.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pending_form_keys)")).toInt();
    if (state.formKeysMayWait != 0)
        sql.exec(QStringLiteral("DELETE FROM pending_form_keys WHERE table_name = ? AND row_id = ?"), {table, id});
}

namespace {

// The map of a form's save: its id and the keys given, a key the map lacks
// as null.
QJsonObject onlyFormKeys(const QJsonObject &payload, const QStringList &keys)
{
    QJsonObject sent{{QStringLiteral("id"), payload.value(QLatin1String("id"))}};
    for (const QString &key : keys)
        sent.insert(key, payload.contains(key) ? payload.value(key) : QJsonValue(QJsonValue::Null));
    return sent;
}

std::shared_ptr<PushJob> makeJob(AppDatabase &database, const QString &table, const QString &id, QJsonObject payload,
                                 background::Send send, background::PushOptions options)
{
    QList<std::pair<QString, QString>> rows{{table, id}};
    rows += options.alsoMark;
    for (const auto &row : rows + options.after) {
        if (!AppDatabase::syncedTables().contains(row.first))
            throw std::invalid_argument("not a synced table: " + row.first.toStdString());
    }

    // A map built when it is sent (pushRecord) is kept empty: its retry
    // then goes whole.
    background::keepFormKeys(database, table, id, options.formKeys, payload);
    if (options.formKeys && !payload.isEmpty())
        payload = onlyFormKeys(payload, *options.formKeys);

    const std::shared_ptr<SyncState> &state = database.syncState();
    auto job = std::make_shared<PushJob>();
    job->key = SyncState::keyOf(table, id);
    job->rows = rows;
    for (const auto &[rowTable, rowId] : rows)
        job->watches << std::make_shared<Watch>(state, SyncState::keyOf(rowTable, rowId));
    job->payload = std::move(payload);
    job->send = std::move(send);
    job->changesOnly = options.changesOnly;
    job->rowWasSynced = options.rowWasSynced;
    job->after = std::move(options.after);
    if (options.onOutcome)
        job->listeners << std::move(options.onOutcome);
    return job;
}

} // namespace

namespace background {

namespace {

void registerPush(AppDatabase &database, const std::shared_ptr<PushJob> &job);

} // namespace

void push(AppDatabase &database, const QString &table, const QString &id, QJsonObject payload, Send send,
          PushOptions options)
{
    registerPush(database, makeJob(database, table, id, std::move(payload), std::move(send), std::move(options)));
}

void pushRecord(AppDatabase &database, const QString &table, const QString &id,
                std::function<QJsonObject()> payload, Send send, PushOptions options)
{
    std::optional<QStringList> formKeys = options.formKeys;
    const auto job = makeJob(database, table, id, QJsonObject(), std::move(send), std::move(options));
    if (formKeys) {
        job->makePayload = [payload = std::move(payload), keys = std::move(*formKeys)] {
            return onlyFormKeys(payload(), keys);
        };
    } else {
        job->makePayload = std::move(payload);
    }
    registerPush(database, job);
}

std::optional<QStringList> formPushKeys(AppDatabase &database, const QString &table, const QString &id,
                                        const QJsonObject &storedMap, const QJsonObject &savedMap)
{
    if (!AppDatabase::syncedTables().contains(table))
        throw std::invalid_argument("not a synced table: " + table.toStdString());
    StoreSql sql(database);
    const QVariant synced = sql.scalar(QStringLiteral("SELECT synced FROM %1 WHERE id = ?").arg(table), {id});
    if (!synced.isValid() || synced.isNull())
        return std::nullopt;
    QStringList keys;
    if (synced.toLongLong() == 0) {
        // Unsent: only what earlier saves changed waits, or the whole row.
        std::optional<QStringList> waiting = waitingFormKeys(database, table, id, storedMap);
        if (!waiting)
            return std::nullopt;
        keys = std::move(*waiting);
    }
    const auto note = [&keys](const QString &key) {
        if (key != QLatin1String("id") && !keys.contains(key))
            keys << key;
    };
    for (auto it = savedMap.begin(); it != savedMap.end(); ++it) {
        if (storedMap.value(it.key()) != it.value())
            note(it.key());
    }
    for (auto it = storedMap.begin(); it != storedMap.end(); ++it) {
        if (!savedMap.contains(it.key()))
            note(it.key());
    }
    return keys;
}

std::optional<QStringList> waitingFormKeys(AppDatabase &database, const QString &table, const QString &id,
                                           const QJsonObject &currentMap)
{
    const std::optional<QJsonObject> kept = StoreSql(database).selectOne(
        QStringLiteral("SELECT keys, saved FROM pending_form_keys WHERE table_name = ? AND row_id = ?"), {table, id});
    if (!kept)
        return std::nullopt;
    // Written since by something other than a form: the whole row waits.
    if (kept->value(QLatin1String("saved")).toString() != mapText(currentMap))
        return std::nullopt;
    QStringList keys;
    for (const QJsonValue &key :
         QJsonDocument::fromJson(kept->value(QLatin1String("keys")).toString().toUtf8()).array()) {
        if (key.isString())
            keys << key.toString();
    }
    return keys;
}

namespace {

void registerPush(AppDatabase &database, const std::shared_ptr<PushJob> &job)
{
    const std::shared_ptr<SyncState> &state = database.syncState();
    if (!database.inTransaction())
        state->openPushes.clear(); // left by transactions that rolled back
    else if (!job->changesOnly) {
        auto &registered = state->openPushes[job->key];
        registered.removeIf([](const std::weak_ptr<PushJob> &w) {
            const auto earlier = w.lock();
            return !earlier || earlier->scheduled;
        });
        for (const auto &w : std::as_const(registered)) {
            const auto earlier = w.lock();
            if (!earlier->changesOnly && earlier->replacedBy.expired())
                earlier->replacedBy = job;
        }
        registered << job;
    }

    database.runAfterCommit([database = &database, state, job] {
        schedule(*database, state, job);
        // Jobs of committed transactions are no longer replaceable.
        const auto it = state->openPushes.find(job->key);
        if (it != state->openPushes.end() && !database->inTransaction())
            state->openPushes.erase(it);
    });
}

} // namespace

QCoro::Task<> pushAndWait(AppDatabase &database, QString table, QString id, QJsonObject payload, Send send,
                          PushOptions options)
{
    const std::shared_ptr<SyncState> state = database.syncState();
    const auto job = makeJob(database, table, id, std::move(payload), std::move(send), std::move(options));
    const auto done = std::make_shared<Notifier>();
    job->done = done;
    database.runAfterCommit([database = &database, state, job] { schedule(*database, state, job); });
    co_await qCoro(done.get(), &Notifier::finished);
    if (job->error)
        std::rethrow_exception(job->error);
}

bool awaitsFirstPush(AppDatabase &database, const QString &table, const QString &id)
{
    if (table == QLatin1String("inventory_batches"))
        return StoreSql(database)
            .scalar(QStringLiteral("SELECT 1 FROM inventory_batches b WHERE b.id = ? AND b.synced = 0 AND NOT EXISTS "
                                   "(SELECT 1 FROM inventory_batch_events e WHERE e.batch_id = b.id)"),
                    {id})
            .isValid();
    // An item's figures move with the stock calls themselves, which leave
    // it unsent: it is not told apart.
    if (table == QLatin1String("inventory") || !AppDatabase::syncedTables().contains(table)
        || database.syncState()->delivered.contains(SyncState::keyOf(table, id)))
        return false;
    return StoreSql(database)
        .scalar(QStringLiteral("SELECT 1 FROM %1 r WHERE r.id = ? AND r.synced = 0 AND NOT EXISTS "
                               "(SELECT 1 FROM pending_form_keys k WHERE k.table_name = ? AND k.row_id = r.id)")
                    .arg(table),
                {id, table})
        .isValid();
}

QString touchedRowText(const QString &table, const QString &id)
{
    // One JSON text, quotes included, so that a search for it matches whole.
    // Plain text (our table names and ids) needs no escape: quoted as it is.
    const auto plain = [](const QString &text) {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('"') && c != QLatin1Char('\\');
        });
    };
    if (plain(table) && plain(id))
        return QLatin1Char('"') + table + QLatin1Char('/') + id + QLatin1Char('"');
    const QByteArray list = QJsonDocument(QJsonArray{table + QLatin1Char('/') + id}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

void call(AppDatabase &database, const ApiCall &description, const std::optional<QString> &bizId,
          const QList<std::pair<QString, QString>> &touches)
{
    if (!description.pinAccount.isEmpty())
        throw std::invalid_argument("a PIN call goes through callWithPin");
    keep(database, description, bizId, touches);
    database.runAfterCommit([database = &database] { requestSend(*database); });
}

void callKeyed(AppDatabase &database, const ApiCall &description, const QString &requestKey,
               const std::optional<QString> &bizId, const QList<std::pair<QString, QString>> &touches)
{
    if (!description.pinAccount.isEmpty())
        throw std::invalid_argument("a PIN call goes through callWithPin");
    keep(database, description, bizId, touches, requestKey);
    database.runAfterCommit([database = &database] { requestSend(*database); });
}

void callWithPin(AppDatabase &database, const ApiCall &description, const QString &pin,
                 const std::optional<QString> &bizId)
{
    if (description.pinAccount.isEmpty())
        throw std::invalid_argument("a PIN call names its account");
    keep(database, description, bizId);
    const QString account = description.pinAccount;
    database.runAfterCommit([database = &database, account, pin] {
        const std::shared_ptr<SyncState> &state = database->syncState();
        state->keepingPin.insert(account);
        state->pinInMemory.insert(account, pin);
        QTimer::singleShot(0, state->context.get(), [database, state, account, pin, guard = std::make_shared<InFlightGuard>()] {
            keepPinThenSend(database, state, account, pin);
        });
    });
}

void afterCommit(AppDatabase &database, TaskFactory work)
{
    database.runAfterCommit([state = database.syncState(), work = std::move(work)] {
        QTimer::singleShot(0, state->context.get(), [work, guard = std::make_shared<InFlightGuard>()] {
            [](TaskFactory run) -> QCoro::Task<> {
                InFlightGuard running;
                try {
                    co_await run();
                } catch (...) {
                    // Local follow-up work never fails the committed change.
                }
            }(work);
        });
    });
}

QCoro::Task<OutboxRun> drainPendingCalls(AppDatabase &database, QSet<qint64> skip)
{
    const std::shared_ptr<SyncState> state = database.syncState();
    if (state->sending) {
        state->again = true;
        // The run going on may end, and another start and end, within one
        // turn of the event loop: the count of the first end is this one's.
        std::optional<int> sent;
        ObjectWait::Listen listen = [runner = &state->runner, &sent](QObject *context,
                                                                     std::function<void()> arrived) {
            return QObject::connect(
                runner, &Notifier::finished, context,
                [&sent, arrived](int count) {
                    if (!sent)
                        sent = count;
                    arrived();
                },
                Qt::DirectConnection);
        };
        co_await ObjectWait(&state->runner, std::move(listen));
        co_return OutboxRun{sent.value_or(0), state->lastRunFailures, state->lastRunRefused};
    }
    co_return co_await runOutbox(&database, state, std::move(skip));
}

QCoro::Task<int> sendPendingCalls(AppDatabase &database)
{
    const OutboxRun run = co_await drainPendingCalls(database);
    co_return run.sent;
}

QString refusedCallLine(const QString &label, const QString &reason)
{
    return label + QStringLiteral(" — refused by the service: ") + reason;
}

namespace {

QJsonObject refusedBody(const QJsonObject &row)
{
    return QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
}

// The id the call's path names just before `action` (".../units/<id>/sell/").
QString refusedPathId(const QJsonObject &row, const QString &action)
{
    const QStringList parts = row.value(QStringLiteral("path")).toString().split(u'/', Qt::SkipEmptyParts);
    const qsizetype at = parts.lastIndexOf(action);
    return at > 0 ? parts.at(at - 1) : QString();
}

QString textOf(AppDatabase &database, const QString &statement, const QString &id)
{
    return id.isEmpty() ? QString() : StoreSql(database).scalar(statement, {id}).toString().trimmed();
}

QString locationName(AppDatabase &database, const QString &locationId, const QString &otherwise)
{
    const QString name = textOf(database, QStringLiteral("SELECT name FROM locations WHERE id = ?"), locationId);
    return name.isEmpty() ? otherwise : name;
}

// A sale of a unit the service held sold already (by a sale of another
// computer): both sales hold the same phone. The sale the service kept is
// named once the pull has brought it (the unit names it then).
QString refusedUnitSaleLine(AppDatabase &database, const QJsonObject &row, const QString &saleId)
{
    const QString unitId = refusedPathId(row, QStringLiteral("sell"));
    const QString serial =
        textOf(database, QStringLiteral("SELECT serial_no FROM device_units WHERE id = ?"), unitId);
    const QString ref = textOf(database, QStringLiteral("SELECT ref FROM sales WHERE id = ?"), saleId);
    const QString phone = serial.isEmpty() ? QString() : QStringLiteral(" (phone ") + serialTail(serial) + u')';
    const auto kept = unitId.isEmpty() ? std::optional<QJsonObject>()
                                       : StoreSql(database).selectOne(
                                             QStringLiteral("SELECT t.ref FROM device_units u JOIN sales t "
                                                            "ON t.id = u.sale_id WHERE u.id = ? AND t.id <> ?"),
                                             {unitId, saleId});
    const QString keptRef = kept ? kept->value(QStringLiteral("ref")).toString().trimmed() : QString();
    const QString soldThere = keptRef.isEmpty() ? QStringLiteral("had already sold that phone")
                                                : QStringLiteral("had already sold that phone in sale ") + keptRef;
    return QStringLiteral("Possible double sale: sale ") + (ref.isEmpty() ? saleId : ref) + phone +
           QStringLiteral(" was recorded on this computer, but the service ") + soldThere +
           QStringLiteral(", probably on another computer. Compare the phone's sales and void one if the customer "
                          "paid only once.");
}

// A phone the service would not sell here, another computer having sold
// it (AppDatabase::nameUnitSoldElsewhere): that computer's sale is named
// once the pull has brought it.
QString unitSoldElsewhereLine(AppDatabase &database, const QJsonObject &row)
{
    const QString unitId = refusedPathId(row, QStringLiteral("sell"));
    const QString serial =
        textOf(database, QStringLiteral("SELECT serial_no FROM device_units WHERE id = ?"), unitId);
    const QString phone = serial.isEmpty() ? QStringLiteral("A phone") : QStringLiteral("Phone ") + serialTail(serial);
    const QString ref = textOf(database,
                               QStringLiteral("SELECT t.ref FROM device_units u JOIN sales t ON t.id = u.sale_id "
                                              "WHERE u.id = ?"),
                               unitId);
    if (ref.isEmpty())
        return phone + QStringLiteral(" was already sold on another computer, so it was not sold here and nothing "
                                      "was charged. That sale is named here once it reaches this computer.");
    return phone + QStringLiteral(" was already sold on another computer, in sale ") + ref +
           QStringLiteral(", so it was not sold here and nothing was charged.");
}

// " Its waybill WB-… is cancelled." for each waybill a refused call names
// among the rows it touches (cancelled with it); empty without one.
QString cancelledWaybillsText(AppDatabase &database, const QJsonObject &row)
{
    QString text;
    const QJsonArray touches =
        QJsonDocument::fromJson(row.value(QStringLiteral("touches")).toString().toUtf8()).array();
    for (const QJsonValue &touched : touches) {
        if (!touched.toString().startsWith(QLatin1String("waybills/")))
            continue;
        const QString id = touched.toString().mid(9);
        const QString ref = textOf(database, QStringLiteral("SELECT ref FROM waybills WHERE id = ?"), id);
        text += QStringLiteral(" Its waybill ") + (ref.isEmpty() ? id : ref) + QStringLiteral(" is cancelled.");
    }
    return text;
}

// A transfer the service refused, undone here (AppDatabase::undoRefusedCall).
QString refusedTransferLine(AppDatabase &database, const QJsonObject &row)
{
    const QJsonObject body = refusedBody(row);
    const auto source = StoreSql(database).selectOne(
        QStringLiteral("SELECT b.location_id, i.name FROM inventory_batches b LEFT JOIN inventory i "
                       "ON i.id = b.item_id WHERE b.id = ? LIMIT 1"),
        {refusedPathId(row, QStringLiteral("transfer"))});
    const QString item = source ? source->value(QStringLiteral("name")).toString().trimmed() : QString();
    const QString from = locationName(
        database, source ? source->value(QStringLiteral("location_id")).toString() : QString(),
        QStringLiteral("its branch"));
    const QString to = locationName(database, body.value(QStringLiteral("to_location_id")).toString(),
                                    QStringLiteral("the other branch"));
    return QStringLiteral("Transfer undone: the service refused to move %1 %2 from %3 to %4, probably because that "
                          "stock was sold or moved on another computer meanwhile. Nothing was moved: check what %3 "
                          "holds now and transfer again if it is still needed.")
               .arg(QString::number(body.value(QStringLiteral("qty")).toInteger()),
                    item.isEmpty() ? QStringLiteral("of the item") : item, from, to)
        + cancelledWaybillsText(database, row);
}

// A dispatch from a warehouse the service refused, undone here
// (AppDatabase::undoRefusedDispatch).
QString refusedDispatchLine(AppDatabase &database, const QJsonObject &row)
{
    const QJsonObject body = refusedBody(row);
    QStringList lines;
    for (const QJsonValue &line : body.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = line.toObject();
        lines << QString::number(item.value(QStringLiteral("qty")).toInteger()) + u' '
                + item.value(QStringLiteral("name")).toString().trimmed();
    }
    const QString from = locationName(database, body.value(QStringLiteral("from_location")).toString(),
                                      QStringLiteral("the warehouse"));
    const QString to = locationName(database, body.value(QStringLiteral("to_location")).toString(),
                                    QStringLiteral("the other branch"));
    return QStringLiteral("Dispatch undone: the service refused waybill %1 (%2 from %3 to %4), probably because %3 "
                          "no longer held that stock (dispatched or sold on another computer meanwhile). Nothing was "
                          "dispatched and the waybill is cancelled: check what %3 holds now and dispatch again if it "
                          "is still needed.")
        .arg(body.value(QStringLiteral("ref")).toString(), lines.join(QStringLiteral(", ")), from, to);
}

// A receipt of a waybill the service refused (received on another
// computer, or cancelled), undone here (AppDatabase::undoRefusedReceipt).
QString refusedReceiptLine(AppDatabase &database, const QJsonObject &row)
{
    const QString waybillId = refusedPathId(row, QStringLiteral("receive"));
    const auto waybill = StoreSql(database).selectOne(
        QStringLiteral("SELECT ref, to_location_id, status FROM waybills WHERE id = ? LIMIT 1"), {waybillId});
    const QString ref = waybill ? waybill->value(QStringLiteral("ref")).toString() : waybillId;
    const QString to = locationName(database, waybill ? waybill->value(QStringLiteral("to_location_id")).toString() : QString(),
                                    QStringLiteral("its destination"));
    // Its dispatch undone here, or the service's word for it.
    const bool cancelled =
        (waybill && waybill->value(QStringLiteral("status")).toString() == QLatin1String("cancelled"))
        || row.value(QStringLiteral("last_error")).toString().contains(QLatin1String("cancel"), Qt::CaseInsensitive);
    return QStringLiteral("Receipt undone: waybill %1 %2, so the stock this computer added for it at %3 was taken "
                          "back out. Check what %3 holds.")
        .arg(ref,
             cancelled ? QStringLiteral("was cancelled")
                       : QStringLiteral("was already received on another computer"),
             to);
}

} // namespace

QString serviceReasonInWords(const QString &error)
{
    // Kept as "<status> <body>" (describeSyncError), the body written out
    // as "{detail: ...}".
    static const QRegularExpression statusAndBody(QStringLiteral("^(\\d{3})(?:\\s+(.*))?$"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    const QString text = error.trimmed();
    const QRegularExpressionMatch kept = statusAndBody.match(text);
    const int status = kept.hasMatch() ? kept.captured(1).toInt() : 0;
    const QString body = kept.hasMatch() ? kept.captured(2).trimmed() : text;
    static const QRegularExpression said(
        QStringLiteral("(?:^\\{|, )(?:detail|message|error|non_field_errors): \\[?(.*?)\\]?(?=, [A-Za-z_]+: |\\}$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch words = said.match(body);
    QString reason = words.hasMatch() ? words.captured(1).trimmed() : QString();
    // A plain sentence (not a status and a body) is a reason already.
    if (reason.isEmpty() && !kept.hasMatch() && !body.startsWith(u'{') && !body.startsWith(u'['))
        reason = body;
    if (!reason.isEmpty()) {
        while (reason.endsWith(u'.'))
            reason.chop(1);
        return reason;
    }
    switch (status) {
    case 403:
        return QStringLiteral("this account is not allowed to do it");
    case 404:
    case 410:
        return QStringLiteral("it no longer has that record");
    case 409:
        return QStringLiteral("it clashes with a change made on another computer");
    default:
        return QStringLiteral("it would not take it as it was sent");
    }
}

QString refusedRowLine(AppDatabase &database, const QJsonObject &row, bool *doubleSale)
{
    const QString label = row.value(QStringLiteral("label")).toString();
    const QString kind = row.value(QStringLiteral("kind")).toString();
    const QString error = row.value(QStringLiteral("last_error")).toString();
    if (doubleSale)
        *doubleSale = false;
    if (kind == QLatin1String("close_tab")) {
        const QString saleId = refusedBody(row).value(QStringLiteral("sale_id")).toString();
        if (!saleId.isEmpty()) {
            if (doubleSale)
                *doubleSale = true;
            const QString ref =
                StoreSql(database).scalar(QStringLiteral("SELECT ref FROM sales WHERE id = ?"), {saleId}).toString();
            // A close kept by an older build has the call's own label, not its table.
            const QString table = label.startsWith(QLatin1String("Table "))
                                      ? QStringLiteral(" (") + label + QStringLiteral(")")
                                      : QString();
            return QStringLiteral("Possible double sale: sale ") + (ref.isEmpty() ? saleId : ref) + table +
                   QStringLiteral(" was recorded on this computer, but the service had already closed that "
                                  "table, probably checked out on another computer. Compare the table's sales "
                                  "and void one if the customer paid only once.");
        }
    } else if (kind == QLatin1String("sell_unit")) {
        const QString saleId = refusedBody(row).value(QStringLiteral("sale_id")).toString();
        if (!saleId.isEmpty()) {
            if (doubleSale)
                *doubleSale = true;
            return refusedUnitSaleLine(database, row, saleId);
        }
    } else if (kind == QLatin1String("transfer_batch")) {
        return refusedTransferLine(database, row);
    } else if (kind == QLatin1String("dispatch_waybill")) {
        return refusedDispatchLine(database, row);
    } else if (kind == QLatin1String("receive_waybill")) {
        return refusedReceiptLine(database, row);
    } else if (kind == QLatin1String("complete_production_batch") && label.startsWith(QLatin1String("Run "))
               && (refusedAsHeld(error) || refusedAsGone(error))) {
        // A run's output refused because of what another computer did to
        // the run (labelled "Run <number> (<item>)").
        const qint64 qty = refusedBody(row).value(QStringLiteral("qty_produced")).toInteger();
        if (refusedAsGone(error))
            return label + QStringLiteral(" was deleted on another computer, so the %1 recorded here were taken "
                                          "back out of stock and the run removed.")
                               .arg(qty);
        return label + QStringLiteral(": its output was already recorded on another computer, so the %1 recorded "
                                      "here were taken back out of stock.")
                           .arg(qty);
    } else if (kind == QLatin1String("delete_production_batch") && label.startsWith(QLatin1String("Run "))
               && refusedAsHeld(error)) {
        return label + QStringLiteral(": its output was already recorded on another computer, so it was not "
                                      "deleted. Its materials, put back here when it was deleted, are still in "
                                      "stock: count them again.");
    } else if (kind == QLatin1String("convert_proforma")) {
        const QString saleId = refusedBody(row).value(QStringLiteral("converted_sale_id")).toString();
        // The proforma's id is the path's last segment.
        const QStringList parts = row.value(QStringLiteral("path")).toString().split(u'/', Qt::SkipEmptyParts);
        const QString proformaId = parts.isEmpty() ? QString() : parts.constLast();
        if (!saleId.isEmpty() && !proformaId.isEmpty()) {
            if (doubleSale)
                *doubleSale = true;
            StoreSql sql(database);
            const QString saleRef = sql.scalar(QStringLiteral("SELECT ref FROM sales WHERE id = ?"), {saleId}).toString();
            const QString proformaRef =
                sql.scalar(QStringLiteral("SELECT ref FROM proforma_invoices WHERE id = ?"), {proformaId}).toString();
            return QStringLiteral("Possible double sale: sale ") + (saleRef.isEmpty() ? saleId : saleRef) +
                   QStringLiteral(" was recorded on this computer from proforma ") +
                   (proformaRef.isEmpty() ? proformaId : proformaRef) +
                   QStringLiteral(", but the service had already converted that proforma, probably on another "
                                  "computer. Compare the sales made from it and void one if the customer bought "
                                  "only once.");
        }
    } else if (kind == QLatin1String("unit_sold_elsewhere")) {
        return unitSoldElsewhereLine(database, row);
    } else if (kind == QLatin1String("unsettled_act")) {
        // An act asked of the service that could not be settled afterwards
        // (AppDatabase::nameUnsettledAct): its label says it all.
        return label;
    } else if (kind == QLatin1String("student_fee")) {
        // A fee for a student removed on another computer: the service refused
        // nothing, it had no student to add the fee to.
        return label + QStringLiteral(" — not recorded: ") + error;
    } else if (kind == QLatin1String("expense_edit")) {
        // An edit undone here (settleRefusedExpenseEdit): its reason is the
        // whole sentence.
        return error;
    } else if (kind == QLatin1String("customer_payment")) {
        // Its label names the payment and its reason says what to do.
        return refusedCallLine(label, error);
    }
    if (const std::optional<QString> stock = refusedStockLine(database, row))
        return *stock;
    // Any other call: what it was, the service's reason, what to do.
    return QStringLiteral("The service refused the ") + (label.isEmpty() ? QStringLiteral("change") : label) +
           QStringLiteral(": ") + serviceReasonInWords(error) +
           QStringLiteral(". Nothing more is sent for it; check it on this computer and do it again if it is "
                          "still needed.");
}

std::optional<QString> refusedStockLine(AppDatabase &database, const QJsonObject &row)
{
    const QString kind = row.value(QStringLiteral("kind")).toString();
    const bool loss = kind == QLatin1String("record_loss");
    if (!loss && kind != QLatin1String("deduct_fefo"))
        return std::nullopt;
    // The path is "/api/inventory/<item>/deduct/" (or ".../record-loss/").
    const QStringList parts = row.value(QStringLiteral("path")).toString().split(u'/', Qt::SkipEmptyParts);
    const QString itemId = parts.size() >= 3 ? parts.at(2) : QString();
    const QJsonObject body =
        QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
    QString item = StoreSql(database)
                       .scalar(QStringLiteral("SELECT name FROM inventory WHERE id = ?"), {itemId})
                       .toString()
                       .trimmed();
    if (item.isEmpty())
        item = QStringLiteral("the item");
    // What the stock went to: the sale ("Sale TV-0012"), the cook, the
    // dispatch, or the loss and its reason.
    QString what = body.value(QStringLiteral("note")).toString().trimmed();
    if (loss) {
        QStringList named;
        for (const QString &part : {body.value(QStringLiteral("reason")).toString().trimmed(), what}) {
            if (!part.isEmpty())
                named << part;
        }
        what = named.isEmpty() ? QStringLiteral("a loss")
                               : QStringLiteral("a loss (") + named.join(QStringLiteral(": ")) + u')';
    } else if (what.isEmpty()) {
        what = QStringLiteral("a stock deduction");
    } else {
        what[0] = what.at(0).toLower();
    }
    const qint64 qty = body.value(QStringLiteral("qty")).toInteger();
    return QStringLiteral("Stock count may be wrong: %1 x %2 went out for %3 on this computer, but the service "
                          "refused to take them off its stock. Count the stock of %2 and set it.")
        .arg(QString::number(qty), item, what);
}

bool alreadyDelivered(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiError *>(&error);
    return api && api->status() && *api->status() == 409;
}

bool pushOnItsWay(const AppDatabase &database, const QString &table, const QString &id)
{
    const SyncState &state = *database.syncState();
    const auto it = state.rows.constFind(SyncState::keyOf(table, id));
    return it != state.rows.constEnd() && (it->sending || it->following > 0);
}

int inFlight()
{
    return g_inFlight;
}

} // namespace background
