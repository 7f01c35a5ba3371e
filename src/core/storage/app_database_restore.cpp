#include "core/storage/app_database.h"
#include "core/storage/sync_result.h"

#include "core/api/api_client.h"
#include "core/storage/background.h"
#include "core/storage/device_settings.h"
#include "core/storage/pin_hash.h"
#include "core/storage/remote_rows.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_runs.h"
#include "core/storage/sync_state.h"
#include "core/storage/transaction.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <vector>

// The restore of a whole business: the local tables are emptied and refilled
// from the service's lists. It holds the background sync back while it runs
// and refuses to destroy records of the business that the service has not
// received yet.

namespace {

// Emptied by a restore, in this order. positions, restaurant_day_lines,
// customer_credits, customer_payments and waybills keep their rows.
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

// One list of the restore: fetched whole, then each object written as its
// row, all of the list in one transaction.
using FetchList = std::function<QCoro::Task<QList<QJsonObject>>(ApiClient &)>;
using WriteObject = std::function<void(StoreSql &, const QJsonObject &, const remote_rows::Context &)>;

struct ListStep
{
    FetchList fetch;
    WriteObject write;
};

template <typename Result>
WriteObject each(Result (*write)(StoreSql &, const QJsonObject &, const remote_rows::Context &))
{
    return [write](StoreSql &sql, const QJsonObject &object, const remote_rows::Context &context) {
        write(sql, object, context);
    };
}

// The lists after the staff and the business settings, in the order they
// are read. Nothing is read `since` a time: every list comes whole.
const std::vector<ListStep> &listSteps()
{
    using namespace remote_rows;
    static const std::vector<ListStep> steps{
        {[](ApiClient &c) { return c.fetchLocations(); }, each(writeLocation)},
        {[](ApiClient &c) { return c.fetchPositions(); }, each(writePosition)},
        {[](ApiClient &c) { return c.fetchInventory(); }, each(writeInventoryItem)},
        {[](ApiClient &c) { return c.fetchDeviceReturns(); }, each(writeDeviceReturn)},
        {[](ApiClient &c) { return c.fetchSales(std::nullopt); }, each(writeSale)},
        {[](ApiClient &c) { return c.fetchIncome(std::nullopt); }, each(writeIncome)},
        {[](ApiClient &c) { return c.fetchExpenses(std::nullopt); }, each(writeExpense)},
        {[](ApiClient &c) { return c.fetchDebtors(); }, each(writeDebtor)},
        {[](ApiClient &c) { return c.fetchStudents(); }, each(writeStudent)},
        {[](ApiClient &c) { return c.fetchServices(); }, each(writeService)},
        {[](ApiClient &c) { return c.fetchDayLines(); }, each(writeDayLine)},
        {[](ApiClient &c) { return c.fetchInventoryCategories(); }, each(writeInventoryCategory)},
        {[](ApiClient &c) { return c.fetchInventoryUnits(); }, each(writeInventoryUnit)},
        {[](ApiClient &c) { return c.fetchEmployees(); }, each(writeEmployee)},
        {[](ApiClient &c) { return c.fetchPayslips(); }, each(writePayslip)},
        {[](ApiClient &c) { return c.fetchPOSTransactions(std::nullopt); }, each(writePosTransaction)},
        {[](ApiClient &c) { return c.fetchAuditLog(); }, each(writeAuditEntry)},
        {[](ApiClient &c) { return c.fetchProforma(); }, each(writeProforma)},
        {[](ApiClient &c) { return c.fetchProductionBatches(); }, each(writeProductionBatch)},
        {[](ApiClient &c) { return c.fetchCombos(); }, each(writeCombo)},
        {[](ApiClient &c) { return c.fetchDishRecipes(); }, each(writeDishRecipe)},
        {[](ApiClient &c) { return c.fetchSuppliers(); }, each(writeSupplier)},
    };
    return steps;
}

} // namespace

void AppDatabase::wipeAll()
{
    // Called with no push on its way (the restore holds the sync and waits
    // for it), so nothing needs the rows' triggers while the tables empty:
    // without them SQLite empties a table at once instead of row by row,
    // index by index. They come back in the same transaction.
    Transaction tx(*this);
    const QSqlDatabase connection = db();
    for (const QString &table : wipedTables()) {
        dropRowTracking(connection, table);
        // The record of a restore that has begun outlives the wipe it
        // announces.
        if (table == QLatin1String("app_meta"))
            exec(QStringLiteral("DELETE FROM app_meta WHERE key <> ?"), {DeviceSettings::restoreBegun});
        else
            exec(QStringLiteral("DELETE FROM %1").arg(table));
        createRowTracking(connection, table);
    }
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

QCoro::Task<> AppDatabase::finishUnfinishedRestore(bool discardPending)
{
    const std::optional<QString> begun = getMeta(DeviceSettings::restoreBegun);
    if (!begun)
        co_return;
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
        co_return;
    }
    // The account's PIN was recorded in its stored form.
    const QString pinHash = user->pin;
    co_await restoreWithPinHash(*business, *user, pinHash, discardPending, afterServerReset);
}

QCoro::Task<> AppDatabase::restoreFromCloud(Business business, AppUser user, bool discardPending,
                                            bool afterServerReset)
{
    if (syncPaused(*this))
        throw AppError(restoreRunningMessage());
    const QString pinHash = co_await storedPinFormOffThread(user.pin);
    co_await restoreWithPinHash(std::move(business), std::move(user), pinHash, discardPending, afterServerReset);
}

void AppDatabase::storeRestoredAccount(const Business &business, const AppUser &user, const QString &pinHash)
{
    Transaction tx(*this);
    wipeAll();
    saveBusiness(business);
    // Written directly, not through saveUser: the service has just accepted
    // this account with this PIN, so nothing of it waits to be sent.
    QJsonObject row = user.toJson();
    row.insert(QStringLiteral("pin"), pinHash);
    row.insert(QStringLiteral("synced"), 1);
    insertOrReplace(QStringLiteral("users"), row);
    setSession(user.id);
    tx.commit();
}

QCoro::Task<> AppDatabase::restoreWithPinHash(Business business, AppUser user, QString pinHash, bool discardPending,
                                              bool afterServerReset)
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
    try {
        storeRestoredAccount(business, user, pinHash);
    } catch (...) {
        // Nothing was wiped: there is nothing to finish.
        try {
            exec(QStringLiteral("DELETE FROM app_meta WHERE key = ?"), {DeviceSettings::restoreBegun});
        } catch (const std::exception &) {
        }
        throw;
    }

    // The lists, each on its own: a failure (no connection, a refusal, a
    // reply or a value of the wrong shape, a row the table refuses) leaves
    // nothing of its list, and the next list runs.
    ApiClient &client = api();
    StoreSql sql(*this);
    const remote_rows::Context context{
        .bizId = business.id, .fallbackStaffId = user.id, .dedupBatchEvents = false};

    try {
        const QList<QJsonObject> staff = co_await client.fetchStaffList();
        upsertStaffFromRemote(staff);
    } catch (...) {
    }

    try {
        // Two writes without a transaction: the agent desk row stays when
        // the business's columns cannot be written.
        const QJsonObject settings = co_await client.fetchBusinessSettings();
        remote_rows::writeBusinessSettings(sql, settings, context);
    } catch (...) {
    }

    for (const ListStep &step : listSteps()) {
        try {
            const QList<QJsonObject> objects = co_await step.fetch(client);
            Transaction tx(*this);
            for (const QJsonObject &object : objects)
                step.write(sql, object, context);
            tx.commit();
        } catch (...) {
        }
    }

    exec(QStringLiteral("DELETE FROM app_meta WHERE key = ?"), {DeviceSettings::restoreBegun});
}
