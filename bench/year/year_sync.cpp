// The sync runs on the business of one year, against the fake service on
// 127.0.0.1 (built with TOVRA_BENCH_SYNC=ON; see bench/README.md). The
// service runs in this process and on this thread, so its own work is in
// our figures too: they are an upper bound of the interface thread's share.

#include "year_sync.h"

#include "bare_sql.h"
#include "harness.h"

#include "core/storage/app_database.h"
#include "core/storage/sync_result.h"
#include "support/fake_service.h"
#include "support/wait_task.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <stdexcept>
#include <vector>

namespace {

const QString kSection = QStringLiteral("sync runs, fake service on 127.0.0.1 (median run)");

// Runs `sql` on a plain connection to `path` (the store's file is shared:
// this is how rows are put back to pending between runs, untimed).
void execOn(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the file");
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message);
}

// 1,000 sales of the year waiting for their push again.
const char kMakePending[] =
    "UPDATE sales SET synced = 0 WHERE id IN (SELECT id FROM sales WHERE voided = 0 ORDER BY id LIMIT 1000)";

// The bare work a retry run of the pending sales stands on: the pending rows
// read, then each row marked pushed with the time of the last push, one
// transaction per row (as each push is marked when its reply comes).
void bareRetry(sqlite3 *db)
{
    std::vector<std::string> ids;
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM sales WHERE synced = 0", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(s);
            for (int c = 0; c < columns; ++c)
                bare::text(s, c);
            ids.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
    }
    sqlite3_stmt *mark = nullptr;
    sqlite3_stmt *meta = nullptr;
    sqlite3_prepare_v2(db, "UPDATE sales SET synced = 1 WHERE id = ?", -1, &mark, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO app_meta (key, value) VALUES ('last_sync_at', ?)", -1, &meta,
                       nullptr);
    for (const std::string &id : ids) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(mark, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(mark);
        sqlite3_reset(mark);
        const std::string now = bare::nowText();
        sqlite3_bind_text(meta, 1, now.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(meta);
        sqlite3_reset(meta);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(mark);
    sqlite3_finalize(meta);
}

void retryRun(benchmark::State &state)
{
    const YearWorld w = yearWorld();
    std::vector<double> ours, bare;
    int pushed = 0;
    for (auto _ : state) {
        harness::drainBackground();
        execOn(w.oursPath, kMakePending);
        execOn(w.barePath, kMakePending);
        const double a = harness::timeUs([&] { pushed = waitTask(w.store->retryPendingSync(w.bizId)).pushed; });
        const double b = harness::timeUs([&] { bareRetry(w.bare); });
        ours.push_back(a);
        bare.push_back(b);
        state.SetIterationTime(a / 1e6);
    }
    state.counters["pushed"] = pushed;
    reportRow(kSection, QStringLiteral("retryPendingSync, 1,000 pending sales (%1 pushed)").arg(pushed),
              harness::median(ours), harness::median(bare));
}

} // namespace

void registerSyncBenchmarks()
{
    benchmark::RegisterBenchmark("sync/retryPendingSync/1000", retryRun)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
}
