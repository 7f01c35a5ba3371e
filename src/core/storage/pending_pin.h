#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class SecureStore;

// The service must receive a new PIN as its digits, but the local file keeps
// only a hash. So the digits of an account whose PIN the service has not yet
// received wait in the secure key store, under pendingPinKey(user id), until
// a push that carried them succeeds; then they are removed. A staff payload
// carries "pin" only while such digits wait, and otherwise leaves the key
// out, so a hash never reaches the service.

// "tovra_pending_pin_" followed by the user id.
QString pendingPinKey(const QString &userId);

// Keeps the digits until the service has them. A store that cannot be
// written is not fatal: the push that follows still carries the digits it
// was given.
QCoro::Task<> keepPendingPin(SecureStore &store, QString userId, QString pin);

// The waiting digits, if any; none also when the store cannot be read.
QCoro::Task<std::optional<QString>> pendingPin(SecureStore &store, QString userId);

// After a push that carried `pin` succeeded: removes the waiting digits,
// unless they have meanwhile been replaced by a newer PIN that still has to
// reach the service. Failures of the store are swallowed.
QCoro::Task<> forgetPendingPin(SecureStore &store, QString userId, QString pin);
