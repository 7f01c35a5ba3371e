// What following every table's writes costs the store: per row written,
// SQLite's update hook (what the store uses) against no following at all
// and against a TEMP trigger per table calling a function (the way pushed
// rows are followed); and per whole-table delete, the row-by-row delete the
// store forces (so the hook sees it) against SQLite's truncation.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QHash>

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

enum class Following { none, updateHook, tempTrigger };

struct Counters
{
    QHash<QByteArray, quint64> tables;
    quint64 counter = 0;

    void changed(const char *table)
    {
        const qsizetype length = qstrlen(table);
        auto it = tables.find(QByteArray::fromRawData(table, length));
        if (it == tables.end())
            it = tables.insert(QByteArray(table, length), 0);
        *it = ++counter;
    }
};

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void exec(sqlite3 *db, const char *sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

void hook(void *data, int, const char *, const char *table, sqlite3_int64)
{
    static_cast<Counters *>(data)->changed(table);
}

void rowChanged(sqlite3_context *context, int, sqlite3_value **argv)
{
    static_cast<Counters *>(sqlite3_user_data(context))
        ->changed(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    sqlite3_result_null(context);
}

int rowByRowDeletes(void *, int action, const char *table, const char *, const char *, const char *)
{
    return action == SQLITE_DELETE && table && std::strncmp(table, "sqlite_", 7) != 0 ? SQLITE_IGNORE : SQLITE_OK;
}

// An in-memory database with a table shaped like the store's rows.
sqlite3 *openDatabase(Following following, Counters &counters)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(":memory:", &db), db);
    exec(db, "CREATE TABLE sales (id TEXT PRIMARY KEY, biz_id TEXT, ref TEXT, total REAL, items TEXT, "
             "synced INTEGER DEFAULT 0, created_at TEXT)");
    if (following == Following::updateHook)
        sqlite3_update_hook(db, hook, &counters);
    if (following == Following::tempTrigger) {
        check(sqlite3_create_function_v2(db, "row_changed", 2, SQLITE_UTF8, &counters, rowChanged, nullptr, nullptr,
                                         nullptr),
              db);
        exec(db, "CREATE TEMP TRIGGER t_ins AFTER INSERT ON main.sales BEGIN SELECT row_changed('sales', NEW.id); END");
        exec(db, "CREATE TEMP TRIGGER t_upd AFTER UPDATE ON main.sales BEGIN SELECT row_changed('sales', NEW.id); END");
        exec(db, "CREATE TEMP TRIGGER t_del AFTER DELETE ON main.sales BEGIN SELECT row_changed('sales', OLD.id); END");
    }
    return db;
}

void insertRows(sqlite3 *db, int first, int count)
{
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO sales (id, biz_id, ref, total, items, created_at) "
                             "VALUES (?, 'biz-1', 'QV12345678ABC', 2500.0, '[{\"id\":\"item-1\",\"qty\":2}]', "
                             "'2025-03-05T09:07:00.000')",
                             -1, &insert, nullptr),
          db);
    exec(db, "BEGIN");
    for (int i = first; i < first + count; ++i) {
        const std::string id = "sale-" + std::to_string(i);
        sqlite3_bind_text(insert, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    exec(db, "COMMIT");
    sqlite3_finalize(insert);
}

// Inserting 1,000 sales in one transaction.
void BM_InsertRows(benchmark::State &state)
{
    const auto following = static_cast<Following>(state.range(0));
    Counters counters;
    sqlite3 *db = openDatabase(following, counters);
    int next = 0;
    for (auto _ : state) {
        insertRows(db, next, 1000);
        next += 1000;
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    sqlite3_close(db);
}
BENCHMARK(BM_InsertRows)->Arg(int(Following::none))->Arg(int(Following::updateHook))->Arg(int(Following::tempTrigger));

// Emptying a table of 20,000 sales: truncation (no following) against the
// row-by-row delete the store forces so that the update hook sees it.
void BM_DeleteWholeTable(benchmark::State &state)
{
    const bool rowByRow = state.range(0) != 0;
    Counters counters;
    sqlite3 *db = openDatabase(rowByRow ? Following::updateHook : Following::none, counters);
    if (rowByRow)
        sqlite3_set_authorizer(db, rowByRowDeletes, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        insertRows(db, 0, 20000);
        state.ResumeTiming();
        exec(db, "DELETE FROM sales");
    }
    if (rowByRow && counters.tables.value("sales") == 0)
        state.SkipWithError("the delete was not seen");
    sqlite3_close(db);
}
BENCHMARK(BM_DeleteWholeTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
