#include "core/storage/app_database.h"
#include "core/storage/sync_result.h"

#include "core/api/api_client.h"
#include "core/storage/background.h"
#include "core/storage/device_settings.h"
#include "core/storage/pin_hash.h"
#include "core/storage/remote_rows.h"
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
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

#include <functional>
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
        QStringLiteral("combos"),
        QStringLiteral("dish_recipes"),
        // The outbox: calls for rows that are gone, or for another business.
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
        QStringLiteral("waybills"),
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
    try {
        co_await db.retryPendingSync(bizId);
    } catch (...) {
    }
}

// One list of the restore: fetched whole, mapped to rows off this thread,
// then each object written with its rows.
using FetchList = std::function<QCoro::Task<QList<QJsonObject>>(ApiClient &)>;

struct ListStep
{
    const char *kind; // how the user calls these records
    FetchList fetch;
    remote_rows::ListMapper map;
    // A production run names its finished item as the file stores it.
    bool namesFinishedItem = false;
};

// The lists after the staff and the business settings, in the order they
// are read. Nothing is read `since` a time: every list comes whole.
const std::vector<ListStep> &listSteps()
{
    using namespace remote_rows;
    static const std::vector<ListStep> steps{
        {"locations", [](ApiClient &c) { return c.fetchLocations(); }, &oneRow<location>},
        {"positions", [](ApiClient &c) { return c.fetchPositions(); }, &oneRow<position>},
        {"stock", [](ApiClient &c) { return c.fetchInventory(); }, &inventoryItem},
        {"device returns", [](ApiClient &c) { return c.fetchDeviceReturns(); }, &oneRow<deviceReturn>},
        {"sales", [](ApiClient &c) { return c.fetchSales(std::nullopt); }, &oneRow<sale>},
        {"income", [](ApiClient &c) { return c.fetchIncome(std::nullopt); }, &oneRow<income>},
        {"expenses", [](ApiClient &c) { return c.fetchExpenses(std::nullopt); }, &oneRow<expense>},
        {"debtors", [](ApiClient &c) { return c.fetchDebtors(); }, &oneRow<debtor>},
        {"students", [](ApiClient &c) { return c.fetchStudents(); }, &oneRow<student>},
        {"services", [](ApiClient &c) { return c.fetchServices(); }, &oneRow<service>},
        {"day lines", [](ApiClient &c) { return c.fetchDayLines(); }, &oneRow<dayLine>},
        {"categories", [](ApiClient &c) { return c.fetchInventoryCategories(); }, &oneRow<inventoryCategory>},
        {"unit types", [](ApiClient &c) { return c.fetchInventoryUnits(); }, &oneRow<inventoryUnit>},
        {"employees", [](ApiClient &c) { return c.fetchEmployees(); }, &oneRow<employee>},
        {"payslips", [](ApiClient &c) { return c.fetchPayslips(); }, &oneRow<payslip>},
        {"agent transactions", [](ApiClient &c) { return c.fetchPOSTransactions(std::nullopt); },
         &oneRow<posTransaction>},
        {"activity log", [](ApiClient &c) { return c.fetchAuditLog(); }, &oneRow<auditEntry>},
        {"proforma invoices", [](ApiClient &c) { return c.fetchProforma(); }, &oneRow<proforma>},
        {"production runs", [](ApiClient &c) { return c.fetchProductionBatches(); }, &oneRow<productionBatch>, true},
        {"combos", [](ApiClient &c) { return c.fetchCombos(); }, &oneRow<combo>},
        {"recipes", [](ApiClient &c) { return c.fetchDishRecipes(); }, &oneRow<dishRecipe>},
        {"suppliers", [](ApiClient &c) { return c.fetchSuppliers(); }, &oneRow<supplier>},
    };
    return steps;
}

// How long the restore writes before it commits and lets the interface
// thread paint and the next pages arrive.
constexpr std::chrono::milliseconds kRestoreSlice{20};

// While the restore writes, each commit is not flushed to the disk
// (synchronous=NORMAL keeps the file whole, only the last commits can be
// lost on a power cut); the level the connection had comes back at the
// end. Commits stay in order, so a restore cut short still finds its record
// (written before, removed last) at the next start and runs again.
class RelaxedFlush
{
public:
    explicit RelaxedFlush(AppDatabase &database) : m_sql(database)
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
    int m_level = 0;
    int m_autoCheckpoint = 1000;
};

// Objects mapped at a time: the next part is mapped off this thread while
// this one is written.
constexpr qsizetype kMapPart = 2000;

QFuture<QList<remote_rows::MappedObject>> mapPart(const QList<QJsonObject> &objects, qsizetype from,
                                                   remote_rows::ListMapper map, const remote_rows::Context &context)
{
    return QtConcurrent::run(&remote_rows::mapList, objects.mid(from, kMapPart), map, context);
}

// The statement that empties one wiped table: the record of a restore that
// has begun outlives the wipe it announces.
QString wipeStatement(const QString &table)
{
    if (table == QLatin1String("app_meta"))
        return QStringLiteral("DELETE FROM app_meta WHERE key <> ?");
    return QStringLiteral("DELETE FROM %1").arg(table);
}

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

QAtomicInteger<quint64> g_restoreConnections;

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

// Runs `work` on a connection of its own to `filePath` (on the calling
// worker), removed afterwards; false when the file could not be opened.
bool onOwnConnection(const QString &filePath, const std::function<void(const QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("tovra_restore_%1").arg(++g_restoreConnections);
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(filePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            opened = true;
            work(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

// Copies the write-ahead log into the file as far as no reader needs it.
void copyLogIntoFile(QString filePath)
{
    onOwnConnection(filePath, [](const QSqlDatabase &db) {
        try {
            sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        } catch (const std::exception &e) {
            qWarning() << "restore: the write-ahead log was not copied into the file:" << e.what();
        }
    });
}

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
    outcome.opened = onOwnConnection(filePath, [&](const QSqlDatabase &db) {
        try {
            // As the restore's own commits: the file stays whole, only the
            // last commit could be lost on a power cut.
            sql::exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
            sql::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
            try {
                for (const QString &table : wipedTables())
                    sql::exec(db, wipeStatement(table), wipeArguments(table));
                for (const QString &table : keptPushedTables())
                    sql::exec(db, keptTableStatement(table, afterServerReset));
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
        exec(wipeStatement(table), wipeArguments(table));
        createRowTracking(connection, table);
    }
    for (const QString &table : keptPushedTables())
        exec(keptTableStatement(table, afterServerReset));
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
    const QString pinHash = co_await storedPinFormOffThread(user.pin);
    co_return co_await restoreWithPinHash(std::move(business), std::move(user), pinHash, discardPending,
                                          afterServerReset);
}

void AppDatabase::storeRestoredAccount(const Business &business, const AppUser &user, const QString &pinHash,
                                       bool afterServerReset)
{
    Transaction tx(*this);
    wipeAll(afterServerReset);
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

    // Whatever waits is given one chance to reach the service while the
    // sync still runs; then the sync is held back for the whole restore.
    // After a reset of the service's copy it would only bring back there
    // what the reset deleted.
    if (!afterServerReset)
        co_await sendWaitingOnce(*this, business.id);
    SyncPause pause(*this);
    if (!pause)
        throw AppError(restoreRunningMessage());
    co_await pause.settled();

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
    const remote_rows::Context context{
        .bizId = business.id, .fallbackStaffId = user.id, .dedupBatchEvents = false, .readBack = true};
    QStringList incomplete;

    try {
        const QList<QJsonObject> staff = co_await client.fetchStaffList();
        upsertStaffFromRemote(staff);
    } catch (const std::exception &error) {
        qWarning() << "restore: staff not restored:" << error.what();
        incomplete << QStringLiteral("staff");
    }

    try {
        // Two writes without a transaction: the agent desk row stays when
        // the business's columns cannot be written.
        const QJsonObject settings = co_await client.fetchBusinessSettings();
        remote_rows::writeBusinessSettings(sql, settings, context);
    } catch (const std::exception &error) {
        qWarning() << "restore: settings not restored:" << error.what();
        incomplete << QStringLiteral("settings");
    }

    // Each list is asked for while the one before it is written.
    const std::vector<ListStep> &steps = listSteps();
    std::optional<QCoro::Task<QList<QJsonObject>>> nextFetch;
    if (!steps.empty())
        nextFetch.emplace(steps.front().fetch(client));
    for (std::size_t at = 0; at < steps.size(); ++at) {
        const ListStep &step = steps[at];
        const QString kind = QString::fromUtf8(step.kind);
        QList<QJsonObject> objects;
        std::optional<QCoro::Task<QList<QJsonObject>>> fetch = std::move(nextFetch);
        nextFetch.reset();
        try {
            objects = co_await std::move(*fetch);
        } catch (const std::exception &error) {
            qWarning() << "restore:" << kind << "not restored:" << error.what();
            incomplete << kind;
        }
        if (at + 1 < steps.size())
            nextFetch.emplace(steps[at + 1].fetch(client));
        if (objects.isEmpty())
            continue;

        // Mapped part by part off this thread, the next part while this
        // one is written; written in slices, each committed, so the
        // interface keeps painting. Which rows wait for their push is read
        // again after each pause.
        bool whole = true;
        remote_rows::ListWriter writer(sql, context);
        QFuture<QList<remote_rows::MappedObject>> mapping = mapPart(objects, 0, step.map, context);
        for (qsizetype from = 0; from < objects.size(); from += kMapPart) {
            const QList<remote_rows::MappedObject> mapped = co_await mapping;
            if (from + kMapPart < objects.size())
                mapping = mapPart(objects, from + kMapPart, step.map, context);
            qsizetype next = 0;
            while (next < mapped.size()) {
                QElapsedTimer slice;
                slice.start();
                Transaction tx(*this);
                writer.forgetWaiting();
                for (; next < mapped.size() && slice.elapsed() < kRestoreSlice.count(); ++next) {
                    remote_rows::MappedObject one = mapped.at(next);
                    try {
                        if (!one.error.isEmpty())
                            throw remote_rows::ReadError(one.error);
                        if (step.namesFinishedItem)
                            remote_rows::nameFinishedItem(sql, one.rows.first());
                        writer.writeObject(one.rows);
                    } catch (const std::exception &error) {
                        qWarning() << "restore: left out" << kind << restoredObjectId(objects.at(from + next))
                                   << ":" << error.what();
                        whole = false;
                    }
                }
                tx.commit();
                if (next < mapped.size() || from + kMapPart < objects.size())
                    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            }
        }
        if (!whole)
            incomplete << kind;
    }

    {
        QFuture<void> copied = QtConcurrent::run(&copyLogIntoFile, filePath());
        co_await copied;
    }
    // The last commit is flushed as the connection's own were.
    relaxed.reset();
    exec(QStringLiteral("DELETE FROM app_meta WHERE key = ?"), {DeviceSettings::restoreBegun});
    co_return incomplete;
}
