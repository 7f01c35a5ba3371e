#include "core/storage/pending_pin.h"

#include "core/api/secure_store.h"
#include "core/storage/pin_hash.h"

QString pendingPinKey(const QString &userId)
{
    return QStringLiteral("tovra_pending_pin_") + userId;
}

QCoro::Task<> keepPendingPin(SecureStore &store, QString userId, QString pin)
{
    try {
        co_await store.write(pendingPinKey(userId), pin);
    } catch (const SecureStoreError &) {
        // Nowhere safe to keep them: they are not written anywhere else.
    }
}

QCoro::Task<std::optional<QString>> pendingPin(SecureStore &store, QString userId)
{
    try {
        co_return co_await store.read(pendingPinKey(userId));
    } catch (const SecureStoreError &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> forgetPendingPin(SecureStore &store, QString userId, QString pin)
{
    try {
        const auto waiting = co_await store.read(pendingPinKey(userId));
        if (waiting && constantTimeEquals(waiting->toUtf8(), pin.toUtf8()))
            co_await store.remove(pendingPinKey(userId));
    } catch (const SecureStoreError &) {
        // Left waiting: the next push of the account sends the same digits.
    }
}
