#include "core/storage/background.h"

#include "core/storage/app_database.h"

#include <QDebug>

namespace {

int g_inFlight = 0;

struct InFlightGuard
{
    InFlightGuard() { ++g_inFlight; }
    ~InFlightGuard() { --g_inFlight; }
};

// The row as it stands, without its push state: what was sent must still be
// what is stored for the push to count.
std::optional<QJsonObject> snapshot(AppDatabase &database, const QString &table, const QString &id)
{
    auto row = database.selectOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
    if (row)
        row->remove(QStringLiteral("synced"));
    return row;
}

QCoro::Task<> runPush(AppDatabase *database, QString table, QString id, background::TaskFactory send)
{
    InFlightGuard guard;
    try {
        const auto before = snapshot(*database, table, id);
        co_await send();
        if (snapshot(*database, table, id) == before)
            database->markSynced(table, id);
    } catch (const std::exception &) {
        // Left unsynced: the retry queue pushes it again.
    } catch (...) {
    }
}

QCoro::Task<> runCall(background::TaskFactory send)
{
    InFlightGuard guard;
    try {
        co_await send();
    } catch (const std::exception &) {
        // Not reported to the user; the service hears of it on a later run.
    } catch (...) {
    }
}

} // namespace

namespace background {

void push(AppDatabase &database, const QString &table, const QString &id, TaskFactory send)
{
    if (!AppDatabase::syncedTables().contains(table))
        throw std::invalid_argument("not a synced table: " + table.toStdString());
    database.runAfterCommit([&database, table, id, send = std::move(send)]() mutable {
        // The task object may go: the coroutine runs on and frees itself.
        runPush(&database, table, id, std::move(send));
    });
}

void call(AppDatabase &database, TaskFactory send)
{
    database.runAfterCommit([send = std::move(send)]() mutable { runCall(std::move(send)); });
}

int inFlight()
{
    return g_inFlight;
}

} // namespace background
