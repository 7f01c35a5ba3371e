#include "core/storage/app_database.h"

#include "core/api/api_client.h"
#include "core/storage/background.h"
#include "core/storage/pin_hash.h"
#include "core/storage/sync_runs.h"
#include "core/storage/transaction.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/json_read.h"
#include "shared/utils/app_error.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QThread>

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

// The stored form of the signed-in user's PIN, worked out on a thread of its
// own (a hash takes a noticeable moment).
QCoro::Task<QString> storedPinOffThread(QString pin)
{
    auto result = std::make_shared<QString>();
    std::unique_ptr<QThread> worker(QThread::create([result, pin] { *result = storedPinForm(pin); }));
    worker->start();
    co_await qCoro(worker.get()).waitForFinished();
    co_return *result;
}

// Sends once what waits to be sent, before the sync is held back.
// TODO(lead): when the retry run is merged, call it here instead
// (`co_await db.retryPendingSync(...)`): it pushes the waiting rows as well as
// the outbox. This is the restore's only call of it.
QCoro::Task<> sendWaitingOnce(AppDatabase &db)
{
    try {
        co_await background::sendPendingCalls(db);
    } catch (...) {
        // What is still waiting is counted next.
    }
}

// The JSON text of a list or map value.
QString jsonText(const QJsonValue &value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // A scalar as its JSON text ("\"x\"", "3", "true").
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

void AppDatabase::wipeAll()
{
    Transaction tx(*this);
    for (const QString &table : wipedTables())
        exec(QStringLiteral("DELETE FROM %1").arg(table));
    tx.commit();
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

void AppDatabase::writeRestoredSettings(const QString &bizId, const QJsonObject &settings)
{
    const QJsonValue accounts = jsonread::pick(settings, {"accounts"});
    insertOrReplace(QStringLiteral("pos_settings"),
                    QJsonObject{
                        {QStringLiteral("id"), 1},
                        {QStringLiteral("biz_id"), bizId},
                        {QStringLiteral("commission_rate"), jsonread::number(settings, {"pos_commission"}, 1.5)},
                        {QStringLiteral("flat_withdrawal"), jsonread::number(settings, {"flat_withdrawal"}, 100)},
                        {QStringLiteral("flat_airtime"), jsonread::number(settings, {"flat_airtime"}, 50)},
                        {QStringLiteral("flat_bills"), jsonread::number(settings, {"flat_bills"}, 150)},
                        {QStringLiteral("flat_atm"), jsonread::number(settings, {"flat_atm"}, 100)},
                        {QStringLiteral("current_float"), jsonread::number(settings, {"current_float"}, 0)},
                        {QStringLiteral("accounts"),
                         accounts.isUndefined() ? QStringLiteral("[\"Cash Float\"]") : jsonText(accounts)},
                    });
    // A second statement of its own: the settings row stays when the
    // business's configuration cannot be read.
    const QMap<QString, bool> config = Business::parseStockFieldConfig(settings.value(QStringLiteral("stock_field_config")));
    QJsonObject configJson;
    for (auto it = config.cbegin(); it != config.cend(); ++it)
        configJson.insert(it.key(), it.value());
    exec(QStringLiteral("UPDATE business SET stock_field_config = ?, allow_price_override = ? WHERE id = ?"),
         {jsonText(configJson), jsonread::flagTrueOnly(settings, {"allow_price_override"}) ? 1 : 0, bizId});
}

QCoro::Task<> AppDatabase::restoreFromCloud(Business business, AppUser user, bool discardPending)
{
    if (syncPaused(*this))
        throw AppError(restoreRunningMessage());

    // Whatever waits is given one chance to reach the service while the
    // sync still runs; then the sync is held back for the whole restore.
    co_await sendWaitingOnce(*this);
    SyncPause pause(*this);
    if (!pause)
        throw AppError(restoreRunningMessage());
    co_await pause.settled();

    db();
    if (!discardPending) {
        const int pending = getPendingSyncCount(business.id);
        if (pending > 0)
            throw AppError(pendingMessage(pending));
    }

    const QString pinHash = co_await storedPinOffThread(user.pin);
    storeRestoredAccount(business, user, pinHash);

    // The lists, each on its own: a failure is dropped and the next runs.
    ApiClient &client = api();
    const QString bizId = business.id;
    try {
        const QJsonObject settings = co_await client.fetchBusinessSettings();
        writeRestoredSettings(bizId, settings);
    } catch (...) {
    }
}
