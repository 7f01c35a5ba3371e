// How long the first open of an older file takes (it runs on the interface
// thread, inside the exclusive lock that any other program opening the file
// waits for), and how long marking pushed rows synced takes, one by one and
// many at once.

#include "core/storage/app_database.h"
#include "core/storage/sql_query.h"
#include "shared/utils/helpers.h"
#include "support/app_database_test_access.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <functional>

namespace {

const QString kBiz = QStringLiteral("biz-1");
const QString kTime = QStringLiteral("2025-03-05T09:07:00.000");

// Writes to a file through a connection of its own, in one transaction.
void withFile(const QString &path, const std::function<void(const QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("bench-raw");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        sql::exec(db, QStringLiteral("BEGIN"));
        work(db);
        sql::exec(db, QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A file of the current layout holding `items` items and `expenses`
// expenses, a quarter of them naming an item's initial stock or restock,
// labelled version 4. Every step after 4 accepts the current layout, so the
// open runs steps 5 to 63 over all those rows.
void makeVersion4File(const QString &path, int items, int expenses)
{
    {
        AppDatabase store(path);
        AppDatabaseTestAccess(store).db();
    }
    withFile(path, [&](const QSqlDatabase &db) {
        for (int i = 0; i < items; ++i)
            sql::exec(db,
                      QStringLiteral("INSERT INTO inventory (id, biz_id, name, created_at, updated_at) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {generateId(), kBiz, QStringLiteral("Item %1").arg(i), kTime, kTime});
        for (int e = 0; e < expenses; ++e) {
            QString description;
            switch (e % 8) {
            case 0: description = QStringLiteral("Initial stock \u2014 Item %1").arg(e % (items + items / 5)); break;
            case 1: description = QStringLiteral("Restock \u2014 Item %1").arg(e % (items + items / 5)); break;
            default: description = QStringLiteral("Fuel %1").arg(e); break;
            }
            sql::exec(db,
                      QStringLiteral("INSERT INTO expenses (id, biz_id, description, category, amount, date, "
                                     "created_at) VALUES (?, ?, ?, 'Other', 500, ?, ?)"),
                      {generateId(), kBiz, description, kTime, kTime});
        }
        sql::exec(db, QStringLiteral("PRAGMA user_version = 4"));
    });
}

void BM_OpenUpgradesFromVersion4(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.db"));
    makeVersion4File(original, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("copy-%1.db").arg(++round));
        QFile::copy(original, path);
        state.ResumeTiming();
        AppDatabase store(path);
        benchmark::DoNotOptimize(AppDatabaseTestAccess(store).db());
    }
}
BENCHMARK(BM_OpenUpgradesFromVersion4)->Args({5000, 20000})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MarkSynced(benchmark::State &state)
{
    const bool together = state.range(1) != 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tovra.db"));
    AppDatabase store(path);
    AppDatabaseTestAccess(store).db();
    for (auto _ : state) {
        state.PauseTiming();
        QStringList ids;
        withFile(path, [&](const QSqlDatabase &db) {
            sql::exec(db, QStringLiteral("DELETE FROM sales"));
            for (int i = 0; i < state.range(0); ++i) {
                ids << generateId();
                sql::exec(db,
                          QStringLiteral("INSERT INTO sales (id, biz_id, ref, items, total, staff_id, created_at) "
                                         "VALUES (?, ?, 'QV1', '[]', 500, 'u1', ?)"),
                          {ids.last(), kBiz, kTime});
            }
        });
        state.ResumeTiming();
        if (together) {
            store.markSynced(QStringLiteral("sales"), ids);
        } else {
            for (const QString &id : ids)
                store.markSynced(QStringLiteral("sales"), id);
        }
    }
}
BENCHMARK(BM_MarkSynced)->ArgNames({"rows", "together"})->Args({1000, 0})->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the SQL drivers need an application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
