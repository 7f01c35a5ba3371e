#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <utility>

#include <functional>

class AppDatabase;

// Server calls that a store operation starts after its local write and never
// waits for. They never report to the user and never block the interface: a
// failure leaves the row unsynced (or the call unsent) for the retry queue.
//
// Both take a factory rather than a started task, because a coroutine runs
// as soon as it is made: the factory is called only once the enclosing
// transaction (if any) has committed, and never when it rolls back.
namespace background {

using TaskFactory = std::function<QCoro::Task<>()>;

struct PushOptions
{
    // Further rows (table, id) that the same call brings up to date on the
    // service (a customer's balance moved by a credit); each is marked synced
    // on success under the same rule as the pushed row.
    QList<std::pair<QString, QString>> alsoMark;
    // Told once how the push ended: true when the service took it and the
    // marking went through, false otherwise.
    std::function<void(bool)> onOutcome;
};

// Pushes row `id` of `table`. On success the row is marked synced, unless it
// changed while the push was in flight: then the newer content still waits
// for its own push.
void push(AppDatabase &database, const QString &table, const QString &id, TaskFactory send,
          PushOptions options = {});

// A call the service must receive (a void, a delete, a status change) that
// marks no row. Every such call goes through here, so the retry queue has
// one place to keep what failed.
void call(AppDatabase &database, TaskFactory send);

// Background work started and not yet finished (tests wait for 0).
int inFlight();

} // namespace background
