#include "core/api/api_call.h"
#include "core/api/push_payloads.h"
#include "core/storage/background.h"
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/storage/sql_query.h"
#include "shared/models/business.h"
#include "shared/models/json_read.h"

#include <QJsonDocument>

std::optional<QString> AppDatabase::getMeta(const QString &key)
{
    const auto row = selectOne(QStringLiteral("SELECT value FROM app_meta WHERE key = ? LIMIT 1"), {key});
    if (!row)
        return std::nullopt;
    return row->value(QStringLiteral("value")).toString();
}

void AppDatabase::setMeta(const QString &key, const QString &value)
{
    // The column refuses null: a cleared setting is the empty text.
    exec(QStringLiteral("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)"),
         {key, value.isNull() ? QStringLiteral("") : value});
}

std::optional<QString> AppDatabase::getSessionUserId()
{
    const auto row = selectOne(QStringLiteral("SELECT user_id FROM session WHERE id = 1 LIMIT 1"));
    if (!row || row->value(QStringLiteral("user_id")).isNull())
        return std::nullopt;
    return row->value(QStringLiteral("user_id")).toString();
}

void AppDatabase::setSession(const QString &userId)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO session (id, user_id) VALUES (1, ?)"), {userId});
}

void AppDatabase::clearSession()
{
    exec(QStringLiteral("DELETE FROM session WHERE id = 1"));
}

std::optional<Business> AppDatabase::getBusiness()
{
    return sql::firstRecord<Business>(rows(QStringLiteral("SELECT * FROM business LIMIT 1")), {"modules"});
}

QJsonObject AppDatabase::businessRow(const Business &business)
{
    QJsonObject row = business.toJson();
    row.insert(QStringLiteral("modules"),
               QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(business.modules)).toJson(QJsonDocument::Compact)));
    return row;
}

void AppDatabase::saveBusiness(const Business &business)
{
    const QJsonObject row = businessRow(business);
    // One transaction, so no read between the two finds the computer
    // without a business.
    Transaction tx(*this);
    // WHERE 1: row by row, so the change counters see it.
    exec(QStringLiteral("DELETE FROM business WHERE 1"));
    insertOrReplace(QStringLiteral("business"), row);
    tx.commit();
}

namespace {

// The business as stored now with `changes` made, so that a setting saved
// from a copy a screen held never puts back what another setting, a
// sign-in or a pull wrote meanwhile; the given copy stands in when none is
// stored. In the caller's transaction.
Business storedWith(AppDatabase &db, const Business &given, const Business::Changes &changes)
{
    const std::optional<Business> stored = db.getBusiness();
    return (stored && stored->id == given.id ? *stored : given).copyWith(changes);
}

// Saves the change over the stored business and keeps the call that tells
// the service, together; then the caller waits while the outbox is sent. A
// failed call stays in the outbox for a later run; the local change stands
// either way.
QCoro::Task<> saveAndTell(AppDatabase &db, Business given, Business::Changes changes, ApiCall call)
{
    {
        Transaction tx(db);
        const Business changed = storedWith(db, given, changes);
        db.saveBusiness(changed);
        background::call(db, call, changed.id);
        tx.commit();
    }
    co_await background::sendPendingCalls(db);
}

} // namespace

QCoro::Task<> AppDatabase::saveBusinessInfo(Business business, QString address)
{
    return saveAndTell(*this, std::move(business), {.address = address}, apicall::updateBusinessInfo(address));
}

QCoro::Task<> AppDatabase::saveAllowPriceOverride(Business business, bool allow)
{
    return saveAndTell(*this, std::move(business), {.allowPriceOverride = allow},
                       apicall::businessSettings(allowPriceOverrideSettings(allow)));
}

QCoro::Task<> AppDatabase::saveStockFieldConfig(Business business, QMap<QString, bool> config)
{
    return saveAndTell(*this, std::move(business), {.stockFieldConfig = config},
                       apicall::businessSettings(stockFieldConfigSettings(config)));
}

Business AppDatabase::saveVatSettings(const Business &business, std::optional<bool> enabled,
                                      std::optional<double> rate)
{
    Transaction tx(*this);
    const Business changed = storedWith(*this, business, {.vatEnabled = enabled, .vatRate = rate});
    saveBusiness(changed);
    tx.commit();
    return changed;
}

Business AppDatabase::saveModule(const Business &business, const QString &key, bool enabled)
{
    Transaction tx(*this);
    const std::optional<Business> stored = getBusiness();
    QStringList modules = (stored && stored->id == business.id ? *stored : business).modules;
    if (!enabled)
        modules.removeAll(key);
    else if (!modules.contains(key))
        modules.append(key);
    const Business changed = storedWith(*this, business, {.modules = modules});
    saveBusiness(changed);
    tx.commit();
    return changed;
}
