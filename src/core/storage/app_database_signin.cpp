/*
 * Checks a PIN as an awaitable task, refusing an unknown account or an empty PIN on either side.
 */
#include "core/storage/app_database.h"

#include "core/storage/pin_hash.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

QCoro::Task<bool> AppDatabase::verifyUserPinOffThread(QString id, QString pin)
{
    const auto row = selectOne(QStringLiteral("SELECT pin FROM users WHERE id = ? LIMIT 1"), {id});
    if (!row)
        co_return false;
    const QString stored = row->value(QStringLiteral("pin")).toString();
    if (stored.isEmpty() || pin.isEmpty())
        co_return false;
    // Digits stored unhashed go through verifyUserPin, which also tries to replace them with a
    // hash once they match.
    if (!isPinHash(stored))
        co_return verifyUserPin(id, pin);
    co_return co_await verifyPinOffThread(pin, stored);
}
