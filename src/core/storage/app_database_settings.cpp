#include "core/api/api_client.h"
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
    auto row = selectOne(QStringLiteral("SELECT * FROM business LIMIT 1"));
    if (!row)
        return std::nullopt;
    const QJsonValue modules = row->value(QStringLiteral("modules"));
    if (modules.isString()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(modules.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw ReadError(QStringLiteral("Cannot read \"modules\": expected JSON text"));
        row->insert(QStringLiteral("modules"), doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    }
    return Business::fromJson(*row);
}

void AppDatabase::saveBusiness(const Business &business)
{
    QJsonObject row = business.toJson();
    row.insert(QStringLiteral("modules"),
               QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(business.modules)).toJson(QJsonDocument::Compact)));
    // One transaction, so no read between the two finds the computer
    // without a business.
    Transaction tx(*this);
    exec(QStringLiteral("DELETE FROM business"));
    insertOrReplace(QStringLiteral("business"), row);
    tx.commit();
}

QCoro::Task<> AppDatabase::saveBusinessInfo(Business business, QString address)
{
    saveBusiness(business.copyWith({.address = address}));
    try {
        co_await api().updateBusinessInfo(address);
    } catch (const std::exception &) {
        // The local address stands; the service hears of it on a later edit.
    }
}

QCoro::Task<> AppDatabase::saveAllowPriceOverride(Business business, bool allow)
{
    saveBusiness(business.copyWith({.allowPriceOverride = allow}));
    // Built before the await: GCC 12 cannot compile QStringLiteral inside a
    // co_await expression.
    const QJsonObject settings{{QStringLiteral("allow_price_override"), allow}};
    try {
        co_await api().pushBusinessSettings(settings);
    } catch (const std::exception &) {
        // The pull of business settings brings the service's value back.
    }
}

QCoro::Task<> AppDatabase::saveStockFieldConfig(Business business, QMap<QString, bool> config)
{
    saveBusiness(business.copyWith({.stockFieldConfig = config}));
    QJsonObject sent;
    for (auto it = config.cbegin(); it != config.cend(); ++it)
        sent.insert(it.key(), it.value());
    const QJsonObject settings{{QStringLiteral("stock_field_config"), sent}};
    try {
        co_await api().pushBusinessSettings(settings);
    } catch (const std::exception &) {
    }
}
