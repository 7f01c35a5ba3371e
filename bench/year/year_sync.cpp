// The sync runs on the business of one year, against the fake service on
// 127.0.0.1 (built with TOVRA_BENCH_SYNC=ON; see bench/README.md). The
// service runs in this process on a thread of its own, so the interface
// thread's CPU time counts only our work; the wall times include waiting
// for the service's answers.

#include "year_sync.h"

#include "bare_sql.h"
#include "harness.h"
#include "screen_timing.h"
#include "store_side.h"

#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/remote_rows.h"
#include "core/storage/sql_query.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/models/sale.h"
#include "core/storage/sync_result.h"
#include "shared/utils/helpers.h"
#include "support/fake_service.h"
#include "support/wait_task.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <sqlite3.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

const QString kSection = QStringLiteral("sync runs, fake service on 127.0.0.1 (median run)");

using screenbench::StallWatch;

// CPU time of the calling thread, in microseconds.
double threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// CPU time of the whole process, in microseconds.
double processCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double serviceCpuUs(FakeService *fake)
{
    double cpu = 0;
    onService(fake, [&cpu] { cpu = threadCpuUs(); });
    return cpu;
}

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

// The number in the first column of the first row of `sql` on a plain
// connection to `path` (what a run wrote, counted untimed).
qint64 countOn(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the file");
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *s = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    const std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (n < 0)
        throw std::runtime_error("cannot count: " + message);
    return n;
}

// The rows of `sql` on `db` as maps of column name to value, as the service
// sends a record's stored fields.
QList<QJsonObject> rowMaps(sqlite3 *db, const char *sql, const std::string &arg = {})
{
    QList<QJsonObject> rows;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot read: ") + sqlite3_errmsg(db));
    if (!arg.empty())
        sqlite3_bind_text(s, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) {
        QJsonObject row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(s, c));
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: row.insert(name, qint64(sqlite3_column_int64(s, c))); break;
            case SQLITE_FLOAT: row.insert(name, sqlite3_column_double(s, c)); break;
            case SQLITE_NULL: row.insert(name, QJsonValue::Null); break;
            default:
                row.insert(name, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)),
                                                   sqlite3_column_bytes(s, c)));
            }
        }
        rows << row;
    }
    sqlite3_finalize(s);
    return rows;
}

// Renames a stored column to the service's key (location_id -> location).
void serviceKey(QJsonObject &row, const char *column, const char *key)
{
    row.insert(QLatin1String(key), row.take(QLatin1String(column)));
}

// The business's items as the service holds and sends them: each item with
// its batches and its device units, read from the store's file as it is
// now (so a pull finds them unchanged).
QList<QJsonObject> serviceItems(const QString &path, const QString &bizId)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the file");
    sqlite3_busy_timeout(db, 5000);
    const std::string biz = bizId.toStdString();
    QHash<QString, QJsonArray> batches, units;
    for (QJsonObject b : rowMaps(db,
                                 "SELECT b.* FROM inventory_batches b JOIN inventory i ON i.id = b.item_id "
                                 "WHERE i.biz_id = ? ORDER BY b.id",
                                 biz)) {
        const QString item = b.value(QStringLiteral("item_id")).toString();
        serviceKey(b, "location_id", "location");
        batches[item].append(b);
    }
    for (QJsonObject u : rowMaps(db,
                                 "SELECT u.* FROM device_units u JOIN inventory i ON i.id = u.item_id "
                                 "WHERE i.biz_id = ? ORDER BY u.id",
                                 biz)) {
        const QString item = u.value(QStringLiteral("item_id")).toString();
        serviceKey(u, "location_id", "location");
        serviceKey(u, "sale_id", "sale");
        u.insert(QStringLiteral("specs"),
                 QJsonDocument::fromJson(u.value(QStringLiteral("specs")).toString().toUtf8()).object());
        units[item].append(u);
    }
    QList<QJsonObject> items = rowMaps(db, "SELECT * FROM inventory WHERE biz_id = ? ORDER BY id", biz);
    sqlite3_close(db);
    for (QJsonObject &item : items) {
        const QString id = item.value(QStringLiteral("id")).toString();
        serviceKey(item, "biz_id", "business");
        item.insert(QStringLiteral("batches"), batches.value(id));
        item.insert(QStringLiteral("units"), units.value(id));
    }
    return items;
}

// The year's lists a pull reads whole (employees, payslips, students,
// proformas, combos, recipes, production runs, debtors), as the service
// holds and sends them: read from the store's file as it is now, each
// stored column under the service's key, lists as lists and flags as
// true or false.
struct WholeList
{
    const char *path;
    const char *table;
    std::vector<std::pair<const char *, const char *>> keys; // column -> the service's key
    std::vector<const char *> lists;
    std::vector<const char *> flags;
    bool everyFewPulls; // read every third pull
};
const std::vector<WholeList> &wholeLists()
{
    static const std::vector<WholeList> lists{
        {"/api/payroll/employees/", "employees", {}, {"allowances", "deductions"}, {"is_active", "tax_enabled"}, false},
        {"/api/students/", "students", {}, {"payments", "attendance_dates"}, {}, false},
        {"/api/restaurant/combos/", "combos", {}, {"components"}, {"active"}, false},
        {"/api/restaurant/dish-recipes/", "dish_recipes", {{"finished_item_id", "finished_item"}}, {"lines"}, {}, false},
        {"/api/credit/", "debtors", {}, {"payments"}, {}, false},
        {"/api/payroll/payslips/", "payslips", {{"employee_id", "employee"}}, {"allowances", "deductions"}, {"paid"},
         true},
        {"/api/proforma/", "proforma_invoices", {}, {"items"}, {"converted"}, true},
        {"/api/production/batches/", "production_batches", {{"finished_item_id", "finished_item"}, {"staff_id", "staff"}},
         {"materials"}, {"voided"}, true},
    };
    return lists;
}

QList<QJsonObject> serviceRows(const QString &path, const QString &bizId, const WholeList &list)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the file");
    sqlite3_busy_timeout(db, 5000);
    QList<QJsonObject> rows = rowMaps(db, ("SELECT * FROM " + std::string(list.table) + " WHERE biz_id = ? ORDER BY id").c_str(),
                                      bizId.toStdString());
    sqlite3_close(db);
    for (QJsonObject &row : rows) {
        row.remove(QStringLiteral("synced"));
        serviceKey(row, "biz_id", "business");
        for (const auto &[column, key] : list.keys)
            serviceKey(row, column, key);
        for (const char *column : list.lists)
            row.insert(QLatin1String(column),
                       QJsonDocument::fromJson(row.value(QLatin1String(column)).toString().toUtf8()).array());
        for (const char *column : list.flags)
            row.insert(QLatin1String(column), row.value(QLatin1String(column)).toInteger() == 1);
    }
    return rows;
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
    onService(w.fake, [] {});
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

// `count` income rows recorded on another computer, in the service's form.
QList<QJsonObject> newIncome(const QString &bizId, int count, int round)
{
    QList<QJsonObject> rows;
    // Recorded now: the pull asks for what changed since its last run.
    const QString at = nowLocal().toIso();
    for (int i = 0; i < count; ++i) {
        rows << QJsonObject{{"id", generateId()},
                            {"business", bizId},
                            {"description", QStringLiteral("Sale on the other till %1-%2").arg(round).arg(i)},
                            {"category", "Sales"},
                            {"amount", 1500.0 + i},
                            {"date", at},
                            {"voided", false},
                            {"created_at", at}};
    }
    return rows;
}

// The bare work 1,000 new rows stand on: their inserts in one transaction.
void bareInsertIncome(sqlite3 *db, const QList<QJsonObject> &rows)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO income (id, biz_id, location_id, description, category, amount, "
                       "date, voided, voided_at, synced, created_at) VALUES (?, ?, NULL, ?, ?, ?, ?, 0, NULL, 1, ?)",
                       -1, &s, nullptr);
    for (const QJsonObject &row : rows) {
        int i = 0;
        for (const char *key : {"id", "business", "description", "category"}) {
            const QByteArray text = row.value(QLatin1String(key)).toString().toUtf8();
            sqlite3_bind_text(s, ++i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_double(s, ++i, row.value("amount").toDouble());
        for (const char *key : {"date", "created_at"}) {
            const QByteArray text = row.value(QLatin1String(key)).toString().toUtf8();
            sqlite3_bind_text(s, ++i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Rows the store's own connection has written since it opened.
qint64 rowsWrittenBy(const QString &path)
{
    const QVariant handle = connectionOf(path).driver()->handle();
    sqlite3 *db = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.data()) : nullptr;
    if (!db)
        throw std::runtime_error("no SQLite handle on the store's connection");
    return sqlite3_total_changes64(db);
}

// One item and one of its batches written here (to the values they hold)
// through the store's own connection, as a sale or an edit here writes
// them: the store sees its stock list's tables written since the last pull.
void writeStockHere(const QString &path)
{
    QSqlQuery query(connectionOf(path));
    for (const char *statement :
         {"UPDATE inventory SET updated_at = updated_at WHERE id = (SELECT item_id FROM inventory_batches "
          "ORDER BY id LIMIT 1)",
          "UPDATE inventory_batches SET qty = qty WHERE id = (SELECT id FROM inventory_batches ORDER BY id LIMIT 1)"}) {
        if (!query.exec(QString::fromLatin1(statement)) || query.numRowsAffected() != 1)
            throw std::runtime_error("the stock write here failed");
    }
}

// One pull: with `count` new income rows waiting at the service (0: nothing
// new since the last complete pull), and with one item and its batch
// written here before it when `stockWritten`. The service holds the
// business's items with their batches and units and the year's rows of the
// lists a pull reads whole, as the real one does (a list the service gives
// empty would have the pull remove those of them that go when the service
// no longer lists them). With `countLists`, the pulls that read the lists
// read every third pull are told apart from the others.
void pullRun(benchmark::State &state, int count, bool stockWritten, bool countLists)
{
    const YearWorld w = yearWorld();
    harness::drainBackground();
    const QString itemsPath = QStringLiteral("/api/inventory/");
    const QList<QJsonObject> items = serviceItems(w.oursPath, w.bizId);
    std::vector<QList<QJsonObject>> whole;
    qint64 wholeRows = 0;
    for (const WholeList &list : wholeLists()) {
        whole.push_back(serviceRows(w.oursPath, w.bizId, list));
        wholeRows += whole.back().size();
    }
    onService(w.fake, [&] {
        for (std::size_t i = 0; i < whole.size(); ++i)
            w.fake->setCollection(QLatin1String(wholeLists()[i].path), whole[i]);
        w.fake->setCollection(itemsPath, items);
        // What the earlier benchmarks pushed is not the service's form (it
        // has no time of recording): the income list starts empty.
        w.fake->setCollection(QStringLiteral("/api/finance/income/"), {});
    });
    // A first complete pull, so the ones measured ask for changes since it.
    if (!waitTask(w.store->pullRecentChanges(w.bizId)).complete)
        throw std::runtime_error("the first pull did not complete");
    std::vector<double> ours, bare, interfaceCpu, otherCpu;
    // With every list: the interface thread's CPU of the pulls that read
    // the lists read every few pulls, and of the others.
    std::vector<double> fewListsCpu, otherPullsCpu;
    qint64 wholeObjectsRead = 0;
    int round = 0;
    bool complete = true;
    qint64 written = 0;
    qint64 newRows = 0;
    for (auto _ : state) {
        if (countLists)
            onService(w.fake, [&] { w.fake->clearRequests(); });
        const QList<QJsonObject> rows = newIncome(w.bizId, count, ++round);
        onService(w.fake, [&] { w.fake->setCollection(QStringLiteral("/api/finance/income/"), rows); });
        if (stockWritten)
            writeStockHere(w.oursPath);
        const qint64 before = rowsWrittenBy(w.oursPath);
        const double serviceBefore = serviceCpuUs(w.fake);
        const double processBefore = processCpuUs();
        const double cpuBefore = threadCpuUs();
        const double a = harness::timeUs([&] { complete = waitTask(w.store->pullRecentChanges(w.bizId)).complete && complete; });
        const double interfaceUs = threadCpuUs() - cpuBefore;
        const double processUs = processCpuUs() - processBefore;
        interfaceCpu.push_back(interfaceUs);
        // The workers' and the network's threads: all but this thread and
        // the service's.
        otherCpu.push_back(processUs - interfaceUs - (serviceCpuUs(w.fake) - serviceBefore));
        written = rowsWrittenBy(w.oursPath) - before;
        if (countLists) {
            // Which of the lists were read, and what they held, counted
            // untimed: a pull that read none of them measured nothing.
            bool readFew = false;
            qint64 objects = 0;
            onService(w.fake, [&] {
                for (std::size_t i = 0; i < whole.size(); ++i) {
                    const WholeList &list = wholeLists()[i];
                    if (w.fake->requestsTo(QLatin1String(list.path), "GET").isEmpty())
                        continue;
                    objects += whole[i].size();
                    readFew = readFew || list.everyFewPulls;
                }
            });
            wholeObjectsRead += objects;
            (readFew ? fewListsCpu : otherPullsCpu).push_back(interfaceUs);
        }
        // What the pull stored of the new rows, counted untimed.
        newRows = countOn(w.oursPath, QStringLiteral("SELECT COUNT(*) FROM income WHERE description LIKE "
                                                     "'Sale on the other till %1-%'")
                                          .arg(round));
        if (newRows != count)
            throw std::runtime_error(QStringLiteral("the pull stored %1 of %2 new income rows")
                                         .arg(newRows)
                                         .arg(count)
                                         .toStdString());
        const double b = count > 0 ? harness::timeUs([&] { bareInsertIncome(w.bare, rows); }) : 0;
        ours.push_back(a);
        bare.push_back(b);
        state.SetIterationTime(a / 1e6);
    }
    onService(w.fake, [&] {
        w.fake->setCollection(QStringLiteral("/api/finance/income/"), {});
        w.fake->setCollection(itemsPath, {});
    });
    QString wholeNote;
    if (countLists) {
        // The rows of those lists the file still holds, counted untimed: the
        // quiet pulls removed none of them and read them all.
        qint64 held = 0;
        for (const WholeList &list : wholeLists())
            held += countOn(w.oursPath, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE biz_id = '%2'")
                                            .arg(QLatin1String(list.table), w.bizId));
        if (held != wholeRows)
            throw std::runtime_error(QStringLiteral("the file holds %1 of the %2 rows of the lists read whole")
                                         .arg(held)
                                         .arg(wholeRows)
                                         .toStdString());
        if (fewListsCpu.empty() || otherPullsCpu.empty())
            throw std::runtime_error("the lists read every few pulls were read at every pull or never");
        state.counters["whole_list_objects_read"] = double(wholeObjectsRead);
        state.counters["interface_cpu_us_few_lists_read"] = harness::median(fewListsCpu);
        state.counters["interface_cpu_us_few_lists_not_read"] = harness::median(otherPullsCpu);
        wholeNote = QStringLiteral("; %1 rows of 8 lists read whole at the service (%2 objects read in all), "
                                   "interface thread %3 when the 3 lists read every third pull came (%4 pulls), "
                                   "%5 otherwise (%6 pulls)")
                        .arg(wholeRows)
                        .arg(wholeObjectsRead)
                        .arg(harness::formatUs(harness::median(fewListsCpu)))
                        .arg(fewListsCpu.size())
                        .arg(harness::formatUs(harness::median(otherPullsCpu)))
                        .arg(otherPullsCpu.size());
    }
    state.counters["new_rows_stored"] = double(newRows);
    state.counters["rows_written"] = double(written);
    // The interface thread's CPU time of the pull (the service runs on its
    // own thread), and the other threads' (workers, network).
    const double cpu = harness::median(interfaceCpu);
    const double other = harness::median(otherCpu);
    state.counters["interface_cpu_us"] = cpu;
    state.counters["worker_cpu_us"] = other;
    QString what = count > 0 ? QStringLiteral("%1 new income rows").arg(count) : QStringLiteral("nothing new");
    if (stockWritten)
        what += QStringLiteral(" after an item and a batch written here");
    reportRow(kSection,
              QStringLiteral("pullRecentChanges, %1, %2 items at the service (%3 rows written; CPU: interface "
                             "thread %4, workers and network %5%6%7)")
                  .arg(what)
                  .arg(items.size())
                  .arg(written)
                  .arg(harness::formatUs(cpu))
                  .arg(harness::formatUs(other))
                  .arg(wholeNote)
                  .arg(complete ? QString() : QStringLiteral(", INCOMPLETE")),
              harness::median(ours), harness::median(bare));
}

// The rows of a table as the bare side binds them again.
struct Value
{
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string text;
};
using Rows = std::vector<std::vector<Value>>;

Rows readRows(sqlite3 *db, const std::string &table)
{
    Rows rows;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<Value> row(size_t(sqlite3_column_count(s)));
        for (int c = 0; c < int(row.size()); ++c) {
            Value &v = row[size_t(c)];
            v.type = sqlite3_column_type(s, c);
            if (v.type == SQLITE_INTEGER)
                v.integer = sqlite3_column_int64(s, c);
            else if (v.type == SQLITE_FLOAT)
                v.real = sqlite3_column_double(s, c);
            else if (v.type != SQLITE_NULL)
                v.text.assign(reinterpret_cast<const char *>(sqlite3_column_text(s, c)), size_t(sqlite3_column_bytes(s, c)));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return rows;
}

// The bare inserts of the same rows: one prepared statement per table, one
// transaction.
void bareInsertRows(sqlite3 *db, const std::vector<std::pair<std::string, Rows>> &tables)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto &[table, rows] : tables) {
        if (rows.empty())
            continue;
        std::string sql = "INSERT OR REPLACE INTO " + table + " VALUES (?";
        for (size_t c = 1; c < rows.front().size(); ++c)
            sql += ", ?";
        sql += ")";
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        for (const auto &row : rows) {
            for (int c = 0; c < int(row.size()); ++c) {
                const Value &v = row[size_t(c)];
                if (v.type == SQLITE_INTEGER)
                    sqlite3_bind_int64(s, c + 1, v.integer);
                else if (v.type == SQLITE_FLOAT)
                    sqlite3_bind_double(s, c + 1, v.real);
                else if (v.type == SQLITE_NULL)
                    sqlite3_bind_null(s, c + 1);
                else
                    sqlite3_bind_text(s, c + 1, v.text.data(), int(v.text.size()), SQLITE_STATIC);
            }
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// An income or expense entry as the service sends it back: what was pushed,
// with the business, the void and the time of recording that it keeps.
template <typename Entry>
QJsonObject served(QJsonObject payload, const Entry &entry)
{
    payload.insert(QStringLiteral("business"), entry.bizId);
    payload.insert(QStringLiteral("voided"), entry.voided);
    payload.insert(QStringLiteral("voided_at"), entry.voidedAt ? QJsonValue(entry.voidedAt->toIso()) : QJsonValue());
    payload.insert(QStringLiteral("created_at"), entry.createdAt.toIso());
    return payload;
}

// The year's sales, income and expenses as the service holds them (with
// the business, the void and the time of recording it keeps), read once from
// the store's file; the restore and its page reads serve them.
struct ServedLists
{
    QList<QJsonObject> sales, income, expenses;
};

const ServedLists &servedLists(const YearWorld &w)
{
    static const ServedLists lists = [&w] {
        ServedLists l;
        for (const Sale &sale : w.store->getSalesPage(w.bizId, 1000000)) {
            QJsonObject o = salePushPayload(sale);
            o.insert("voided", false);
            l.sales << o;
        }
        for (const IncomeRecord &r : w.store->getIncome(w.bizId))
            l.income << served(incomePushPayload(r), r);
        for (const ExpenseRecord &r : w.store->getExpenses(w.bizId))
            l.expenses << served(expensePushPayload(r), r);
        return l;
    }();
    return lists;
}

void serveYearLists(const YearWorld &w)
{
    const ServedLists &lists = servedLists(w);
    onService(w.fake, [&] {
        w.fake->setCollection(QStringLiteral("/api/sales/"), lists.sales);
        w.fake->setCollection(QStringLiteral("/api/finance/income/"), lists.income);
        w.fake->setCollection(QStringLiteral("/api/finance/expenses/"), lists.expenses);
    });
}

// CPU time of another thread of this process (its clock id), in microseconds.
double cpuUsOf(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The client's page thread's clock, known once a part has arrived on it
// (the thread lives as long as the client).
std::optional<clockid_t> pageThreadClock;

// The restore's reading of the service's pages alone: the three lists the
// restore reads, through the client's call the restore uses
// (readPagesInParts, parts of 2,000 as the restore asks), nothing mapped or
// written. Each list's objects are counted; a list that comes back short
// stops the program. Beside the wall time: the CPU time of the client's page
// thread, of the fake service's thread and of every other thread but this
// one (the network's), so the side that bounds the reads is seen.
void restorePagesRun(benchmark::State &state)
{
    const YearWorld w = yearWorld();
    harness::drainBackground();
    serveYearLists(w);
    const ServedLists &lists = servedLists(w);
    const std::vector<std::pair<QString, qsizetype>> paths{
        {QStringLiteral("/api/sales/"), lists.sales.size()},
        {QStringLiteral("/api/finance/income/"), lists.income.size()},
        {QStringLiteral("/api/finance/expenses/"), lists.expenses.size()}};
    ApiClient &client = w.store->api();
    // The page thread's clock, taken on that thread when a part arrives.
    std::atomic<bool> clockKnown = false;
    clockid_t pageClock{};
    std::atomic<qsizetype> counted = 0;
    const auto readList = [&](const QString &path) {
        counted = 0;
        std::function<void(QList<QJsonObject>)> arrived = [&](QList<QJsonObject> part) {
            if (!clockKnown && QThread::currentThread() != qApp->thread()) {
                pthread_getcpuclockid(pthread_self(), &pageClock);
                clockKnown = true;
            }
            counted += part.size();
        };
        waitTask(client.readPagesInParts(path, 2000, std::move(arrived)), std::chrono::minutes(5));
        return qsizetype(counted);
    };
    // Once untimed: the connections are open and the page thread's clock known.
    readList(paths.back().first);
    if (!clockKnown)
        throw std::runtime_error("no part came from the page thread");
    pageThreadClock = pageClock;

    struct Stage
    {
        std::vector<double> wall, page, service, network;
    };
    std::vector<Stage> stages(paths.size());
    for (auto _ : state) {
        double whole = 0;
        for (std::size_t at = 0; at < paths.size(); ++at) {
            const auto &[path, expected] = paths[at];
            const double serviceBefore = serviceCpuUs(w.fake);
            const double processBefore = processCpuUs();
            const double pageBefore = cpuUsOf(pageClock);
            const double mainBefore = threadCpuUs();
            qsizetype n = 0;
            const double a = harness::timeUs([&] { n = readList(path); });
            const double mainUs = threadCpuUs() - mainBefore;
            const double pageUs = cpuUsOf(pageClock) - pageBefore;
            const double serviceUs = serviceCpuUs(w.fake) - serviceBefore;
            const double processUs = processCpuUs() - processBefore;
            if (n != expected)
                throw std::runtime_error(QStringLiteral("the pages of %1 held %2 of its %3 objects")
                                             .arg(path)
                                             .arg(n)
                                             .arg(expected)
                                             .toStdString());
            stages[at].wall.push_back(a);
            stages[at].page.push_back(pageUs);
            stages[at].service.push_back(serviceUs);
            stages[at].network.push_back(processUs - mainUs - pageUs - serviceUs);
            whole += a;
        }
        state.SetIterationTime(whole / 1e6);
    }
    qsizetype objects = 0;
    double wallUs = 0;
    for (std::size_t at = 0; at < paths.size(); ++at) {
        const Stage &s = stages[at];
        const double wall = harness::median(s.wall);
        objects += paths[at].second;
        wallUs += wall;
        const QString key = paths[at].first.section(QLatin1Char('/'), -2, -2);
        state.counters[(key + QStringLiteral("_objects_per_s")).toStdString()] = paths[at].second / (wall / 1e6);
        state.counters[(key + QStringLiteral("_page_cpu_ms")).toStdString()] = harness::median(s.page) / 1e3;
        state.counters[(key + QStringLiteral("_service_cpu_ms")).toStdString()] = harness::median(s.service) / 1e3;
        reportRow(kSection,
                  QStringLiteral("the restore's pages of %1: %2 objects (%3 objects/s; CPU: page thread %4, "
                                 "service %5, network and others %6)")
                      .arg(paths[at].first)
                      .arg(paths[at].second)
                      .arg(qint64(paths[at].second / (wall / 1e6)))
                      .arg(harness::formatUs(harness::median(s.page)))
                      .arg(harness::formatUs(harness::median(s.service)))
                      .arg(harness::formatUs(harness::median(s.network))),
                  wall, 0);
    }
    state.counters["objects"] = double(objects);
    state.counters["objects_per_s"] = objects / (wallUs / 1e6);
}

// The restore's writes alone, no network: the same lists mapped as the
// restore maps them (untimed) and handed to the same writer on the same kind
// of connection (one of its own, flushed as the restore's, each list in one
// transaction), on a copy of the store's file with the three tables emptied;
// beside them the bare inserts of the rows it wrote, on the same copy.
void restoreWritesRun(benchmark::State &state)
{
    const YearWorld w = yearWorld();
    harness::drainBackground();
    const ServedLists &lists = servedLists(w);
    const QString copyPath = w.oursPath + QStringLiteral(".writes");
    QFile::remove(copyPath);
    execOn(w.oursPath, QStringLiteral("VACUUM INTO '%1'").arg(copyPath).toUtf8().constData());
    execOn(copyPath, "PRAGMA journal_mode = WAL");

    remote_rows::Context context{
        .bizId = w.bizId, .fallbackStaffId = w.ownerId, .dedupBatchEvents = false, .readBack = true};
    // As the restore: the mapping checks each row as a new row of the
    // file's tables.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("restore_tables"));
        db.setDatabaseName(copyPath);
        if (!db.open())
            throw std::runtime_error("cannot open the copy through QtSql");
        context.newRowTables = remote_rows::newRowTables(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("restore_tables"));
    struct Step
    {
        const char *table;
        const QList<QJsonObject> *objects;
        remote_rows::ListMapper map;
        QList<remote_rows::MappedObject> mapped;
        std::vector<double> oursUs, bareUs;
        double mapUs = 0;
    };
    std::vector<Step> steps;
    steps.push_back({"sales", &lists.sales, &remote_rows::oneRow<remote_rows::sale>, {}, {}, {}});
    steps.push_back({"income", &lists.income, &remote_rows::oneRow<remote_rows::income>, {}, {}, {}});
    steps.push_back({"expenses", &lists.expenses, &remote_rows::oneRow<remote_rows::expense>, {}, {}, {}});
    // Untimed in the figure (the restore maps on workers beside the
    // writer), but given beside it: the mapping's share moved there.
    double mapWhole = 0;
    for (Step &step : steps) {
        step.mapUs = harness::timeUs([&] { step.mapped = remote_rows::mapList(*step.objects, step.map, context); });
        mapWhole += step.mapUs;
    }
    qint64 checked = 0;
    for (const Step &step : steps) {
        for (const remote_rows::MappedObject &one : step.mapped) {
            for (const auto &ready : one.readableAsNew)
                checked += ready ? 1 : 0;
        }
    }

    sqlite3 *bareDb = nullptr;
    if (sqlite3_open_v2(copyPath.toUtf8().constData(), &bareDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the copy");
    sqlite3_busy_timeout(bareDb, 5000);
    // As the writer's connection (remote_rows::readyOwnConnection): commits
    // not flushed one by one, the log copied into the file between the runs,
    // the same page cache.
    sqlite3_exec(bareDb,
                 "PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0; PRAGMA temp_store = MEMORY; "
                 "PRAGMA cache_size = -32768",
                 nullptr, nullptr, nullptr);
    const auto emptyTables = [&] {
        for (const Step &step : steps)
            sqlite3_exec(bareDb, (std::string("DELETE FROM ") + step.table).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(bareDb, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    };

    qint64 written = 0;
    for (auto _ : state) {
        emptyTables();
        double whole = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("restore_writes"));
            db.setDatabaseName(copyPath);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (!db.open())
                throw std::runtime_error("cannot open the copy through QtSql");
            remote_rows::readyOwnConnection(db);
            remote_rows::ListWriter writer(db, context);
            for (Step &step : steps) {
                const double us = harness::timeUs([&] {
                    sql::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
                    writer.forgetWaiting();
                    for (const remote_rows::MappedObject &one : step.mapped)
                        writer.writeObject(one);
                    sql::exec(db, QStringLiteral("COMMIT"));
                });
                step.oursUs.push_back(us);
                whole += us;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("restore_writes"));
        written = 0;
        // One table each, so that each list has its own bare time.
        std::vector<std::vector<std::pair<std::string, Rows>>> tables;
        for (const Step &step : steps) {
            Rows rows = readRows(bareDb, step.table);
            if (qsizetype(rows.size()) != step.objects->size())
                throw std::runtime_error(QStringLiteral("the writer wrote %1 of the %2 rows of %3")
                                             .arg(rows.size())
                                             .arg(step.objects->size())
                                             .arg(QLatin1String(step.table))
                                             .toStdString());
            written += qint64(rows.size());
            tables.emplace_back();
            tables.back().emplace_back(step.table, std::move(rows));
        }
        emptyTables();
        double bareWhole = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const double us = harness::timeUs([&] { bareInsertRows(bareDb, tables[i]); });
            steps[i].bareUs.push_back(us);
            bareWhole += us;
        }
        state.SetIterationTime(whole / 1e6);
        state.counters["ours_ms"] = whole / 1e3;
        state.counters["bare_ms"] = bareWhole / 1e3;
    }
    sqlite3_close(bareDb);
    QFile::remove(copyPath);

    QStringList perRow;
    double ours = 0, bare = 0;
    for (const Step &step : steps) {
        const double a = harness::median(step.oursUs);
        const double b = harness::median(step.bareUs);
        ours += a;
        bare += b;
        const double n = double(step.objects->size());
        state.counters[std::string(step.table) + "_us_per_row"] = a / n;
        state.counters[std::string(step.table) + "_bare_us_per_row"] = b / n;
        perRow << QStringLiteral("%1 %2 / %3 us").arg(QLatin1String(step.table)).arg(a / n, 0, 'f', 1).arg(b / n, 0, 'f', 1);
    }
    state.counters["rows"] = double(written);
    state.counters["map_ms"] = mapWhole / 1e3;
    state.counters["rows_checked_as_new"] = double(checked);
    reportRow(kSection,
              QStringLiteral("restore's writes alone, %1 rows of sales, income, expenses (a row, ours / bare: %2; "
                             "mapped beforehand on one thread in %3, %4 rows found readable as new rows)")
                  .arg(written)
                  .arg(perRow.join(QStringLiteral(", ")))
                  .arg(harness::formatUs(mapWhole))
                  .arg(checked),
              ours, bare);
}

// The restore of the year's sales, income and expenses (the largest lists)
// from the service into the store's file; the other lists arrive empty.
// It empties the file first, so it runs last.
void restoreRun(benchmark::State &state)
{
    const YearWorld w = yearWorld();
    harness::drainBackground();
    serveYearLists(w);
    const QList<QJsonObject> &sales = servedLists(w).sales;
    const QList<QJsonObject> &income = servedLists(w).income;
    const QList<QJsonObject> &expenses = servedLists(w).expenses;
    const Business business = *w.store->getBusiness();
    const AppUser user = *w.store->getUserById(w.ownerId);

    // The bare side: the same tables' rows, read from its file and written
    // back into emptied tables.
    std::vector<std::pair<std::string, Rows>> tables;
    for (const char *table : {"sales", "income", "expenses"})
        tables.emplace_back(table, readRows(w.bare, table));

    // What the restore must write of each list; a list that comes back
    // short was refused, and the rate would count rows never written.
    const std::vector<std::pair<QString, qsizetype>> served{
        {QStringLiteral("sales"), sales.size()},
        {QStringLiteral("income"), income.size()},
        {QStringLiteral("expenses"), expenses.size()}};
    qint64 written = 0;

    // When the service was last asked for a page of the three lists, from
    // the restore's start: the pages' share of the whole time.
    QElapsedTimer restoreClock;
    std::atomic<qint64> lastPageMs = 0;
    const QMetaObject::Connection asked = QObject::connect(
        w.fake, &FakeService::requestReceived, w.fake,
        [&](const QString &path) {
            for (const auto &listPath : {QStringLiteral("/api/sales/"), QStringLiteral("/api/finance/income/"),
                                         QStringLiteral("/api/finance/expenses/")}) {
                if (path == listPath)
                    lastPageMs = restoreClock.elapsed();
            }
        },
        Qt::DirectConnection);

    // CPU time over the restore: the page thread's (when the page benchmark
    // ran before and found it), the service's, and every other thread's
    // but this one (the writer, the mapping workers, the network's).
    std::vector<double> ours, bare, pagesMs, pageCpu, serviceCpu, otherCpu;
    qint64 longestStallMs = 0;
    int turns = 0;
    for (auto _ : state) {
        // What the benchmarks before wrote (a copy of the year's file, a
        // hundred megabytes and more) is put on the disk first: otherwise the
        // restore's first write waits for that writeback in the kernel, on
        // whichever thread makes it.
        ::sync();
        StallWatch watch;
        const double serviceBefore = serviceCpuUs(w.fake);
        const double pageBefore = pageThreadClock ? cpuUsOf(*pageThreadClock) : 0;
        const double processBefore = processCpuUs();
        const double mainBefore = threadCpuUs();
        restoreClock.start();
        const double a = harness::timeUs(
            [&] { waitTask(w.store->restoreFromCloud(business, user, true), std::chrono::minutes(10)); });
        const double mainUs = threadCpuUs() - mainBefore;
        const double processUs = processCpuUs() - processBefore;
        const double pageUs = pageThreadClock ? cpuUsOf(*pageThreadClock) - pageBefore : 0;
        const double serviceUs = serviceCpuUs(w.fake) - serviceBefore;
        pageCpu.push_back(pageUs);
        serviceCpu.push_back(serviceUs);
        otherCpu.push_back(processUs - mainUs - pageUs - serviceUs);
        pagesMs.push_back(double(lastPageMs));
        watch.stop();
        longestStallMs = std::max(longestStallMs, watch.longestMs);
        turns = watch.turns;
        written = 0;
        for (const auto &[table, expected] : served) {
            const qint64 n = countOn(w.oursPath, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
            if (n != expected)
                throw std::runtime_error(QStringLiteral("the restore wrote %1 of the %2 rows of %3")
                                             .arg(n)
                                             .arg(expected)
                                             .arg(table)
                                             .toStdString());
            written += n;
        }
        for (const auto &[table, unused] : tables)
            sqlite3_exec(w.bare, ("DELETE FROM " + table).c_str(), nullptr, nullptr, nullptr);
        ::sync(); // the same for the bare side: the restore's own writes are on the disk first
        const double b = harness::timeUs([&] { bareInsertRows(w.bare, tables); });
        ours.push_back(a);
        bare.push_back(b);
        state.SetIterationTime(a / 1e6);
    }
    QObject::disconnect(asked);
    const double a = harness::median(ours);
    const double b = harness::median(bare);
    const qint64 rows = written;
    state.counters["last_page_asked_ms"] = harness::median(pagesMs);
    state.counters["page_cpu_ms"] = harness::median(pageCpu) / 1e3;
    state.counters["service_cpu_ms"] = harness::median(serviceCpu) / 1e3;
    state.counters["other_cpu_ms"] = harness::median(otherCpu) / 1e3;
    qint64 bareRows = 0;
    for (const auto &[table, tableRows] : tables)
        bareRows += qint64(tableRows.size());
    state.counters["rows"] = double(rows);
    state.counters["ours_rows_per_s"] = rows / (a / 1e6);
    state.counters["bare_rows_per_s"] = bareRows / (b / 1e6);
    state.counters["longest_stall_ms"] = double(longestStallMs);
    reportRow(kSection,
              QStringLiteral("restoreFromCloud, %1 rows written of sales, income, expenses (ours %2 rows/s, bare %3 "
                             "rows/s, %4% of the bare rate; interface thread: longest wait between event-loop turns "
                             "%5 ms, %6 turns of a 5 ms timer; the last page asked for after %7 s; CPU: page thread %8, "
                             "service %9, writer, workers and network %10)")
                  .arg(rows)
                  .arg(qint64(rows / (a / 1e6)))
                  .arg(qint64(bareRows / (b / 1e6)))
                  .arg(100.0 * (rows / a) / (bareRows / b), 0, 'f', 0)
                  .arg(longestStallMs)
                  .arg(turns)
                  .arg(harness::median(pagesMs) / 1e3, 0, 'f', 2)
                  .arg(harness::formatUs(harness::median(pageCpu)))
                  .arg(harness::formatUs(harness::median(serviceCpu)))
                  .arg(harness::formatUs(harness::median(otherCpu))),
              // The bare time scaled to the rows ours wrote, so the ratio is the ratio of the rates.
              a, b * double(rows) / double(bareRows));
}

} // namespace

void finishSyncBenchmarks()
{
    serviceBack(yearWorld().fake);
}

void registerSyncBenchmarks()
{
    benchmark::RegisterBenchmark("sync/retryPendingSync/1000", retryRun)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sync/pullRecentChanges/nothing new", pullRun, 0, false, false)
        ->UseManualTime()
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    // 21 pulls: 7 of them read the lists read every third pull.
    benchmark::RegisterBenchmark("sync/pullRecentChanges/nothing new, lists read whole told apart", pullRun, 0, false, true)
        ->UseManualTime()
        ->Iterations(21)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sync/pullRecentChanges/nothing new, stock written here", pullRun, 0, true, false)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sync/pullRecentChanges/1000 new", pullRun, 1000, false, false)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sync/restorePages/year", restorePagesRun)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sync/restoreWrites/year", restoreWritesRun)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    // Last: it empties the store's file.
    benchmark::RegisterBenchmark("sync/restoreFromCloud/year", restoreRun)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}
