#include "core/storage/background.h"

#include "core/storage/app_database.h"
#include "core/storage/store_sql.h"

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
    auto row = StoreSql(database).selectOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
    if (row)
        row->remove(QStringLiteral("synced"));
    return row;
}

QCoro::Task<> runPush(AppDatabase *database, QList<std::pair<QString, QString>> rows, background::TaskFactory send,
                      std::function<void(bool)> onOutcome)
{
    InFlightGuard guard;
    bool ok = false;
    try {
        QList<std::optional<QJsonObject>> before;
        for (const auto &[table, id] : rows)
            before << snapshot(*database, table, id);
        co_await send();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (snapshot(*database, rows.at(i).first, rows.at(i).second) == before.at(i))
                database->markSynced(rows.at(i).first, rows.at(i).second);
        }
        ok = true;
    } catch (const std::exception &) {
        // Left unsynced: the retry queue pushes it again.
    } catch (...) {
    }
    if (onOutcome) {
        try {
            onOutcome(ok);
        } catch (...) {
            // A listener's failure must not escape a background push.
        }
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

void push(AppDatabase &database, const QString &table, const QString &id, TaskFactory send, PushOptions options)
{
    QList<std::pair<QString, QString>> rows{{table, id}};
    rows += options.alsoMark;
    for (const auto &row : rows) {
        if (!AppDatabase::syncedTables().contains(row.first))
            throw std::invalid_argument("not a synced table: " + row.first.toStdString());
    }
    database.runAfterCommit([&database, rows, send = std::move(send), onOutcome = std::move(options.onOutcome)]() mutable {
        // The task object may go: the coroutine runs on and frees itself.
        runPush(&database, rows, std::move(send), std::move(onOutcome));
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
