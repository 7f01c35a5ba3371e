// The restore's own work on a list of sales, without the network: the
// mapping of the service's objects (a part of 2,000 at a time, each row
// checked as a new row of the file's tables, as the restore maps them) and
// the writer's inserts on a connection of its own in one transaction,
// beside the same rows inserted bare. Meant to be read under callgrind as
// well (instruction counts hold whatever the machine's load):
//
//   valgrind --tool=callgrind build-bench/bench/bench_storage_restore_rows \
//       --benchmark_filter=/2000
//
// then `callgrind_annotate --inclusive=yes` for remote_rows::mapList and
// remote_rows::ListWriter::writeObject.

#include "core/storage/app_database.h"
#include "core/storage/own_connection.h"
#include "core/storage/remote_rows.h"
#include "core/storage/sql_query.h"
#include "support/app_database_test_access.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <stdexcept>

namespace {

const QString kBiz = QStringLiteral("biz-1");
constexpr qsizetype kPart = 2000;

// A sale as the service lists it: two lines, one payment, texts of a few
// kinds.
QJsonObject servedSale(int i)
{
    const double price = 50 + i % 7;
    QJsonArray items{
        QJsonObject{{"id", QStringLiteral("it-%1").arg(i % 500)}, {"name", QStringLiteral("Rice %1").arg(i % 500)},
                    {"qty", 2}, {"price", price}, {"total", 2 * price}},
        QJsonObject{{"id", QStringLiteral("it-%1").arg((i + 7) % 500)}, {"name", QStringLiteral("Garri Ìjẹ̀bú")},
                    {"qty", 1}, {"price", 12.5}, {"total", 12.5}}};
    const double total = 2 * price + 12.5;
    return QJsonObject{{"id", QStringLiteral("sale-%1").arg(i)},
                       {"ref", QStringLiteral("QV%1").arg(i)},
                       {"items", items},
                       {"total", total},
                       {"type", i % 5 == 0 ? "transfer" : "cash"},
                       {"payments", QJsonArray{QJsonObject{{"mode", "cash"}, {"amount", total}}}},
                       {"staff", "u1"},
                       {"staff_name", "Ada"},
                       {"customer_name", i % 3 == 0 ? QJsonValue("Bola Adé") : QJsonValue(QJsonValue::Null)},
                       {"synced", 1},
                       {"voided", false},
                       {"created_at", QStringLiteral("2025-03-%1T09:07:00.000").arg(1 + i % 28, 2, 10, QLatin1Char('0'))}};
}

// A fresh store file of the current layout, and the restore's context for it.
struct File
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("tovra.db"));
    remote_rows::Context context{.bizId = kBiz, .fallbackStaffId = QStringLiteral("u1"), .dedupBatchEvents = false,
                                 .readBack = true};
    QList<QJsonObject> objects;

    explicit File(int rows)
    {
        AppDatabase store(path);
        AppDatabaseTestAccess access(store);
        context.newRowTables = remote_rows::newRowTables(access.connection());
        context.rowChecks = std::make_shared<remote_rows::RowChecks>();
        for (int i = 0; i < rows; ++i)
            objects << servedSale(i);
    }

    QList<remote_rows::MappedObject> mapped() const
    {
        QList<remote_rows::MappedObject> all;
        for (qsizetype from = 0; from < objects.size(); from += kPart)
            all << remote_rows::mapList(objects.mid(from, kPart), &remote_rows::oneRow<remote_rows::sale>, context);
        return all;
    }

    // Work on a connection of its own, as the restore's writer has it.
    void onOwn(const std::function<void(const QSqlDatabase &)> &work) const
    {
        if (!onOwnConnection(path, QStringLiteral("bench"), work))
            throw std::runtime_error("cannot open the file");
    }

    qint64 sales() const
    {
        qint64 n = 0;
        onOwn([&](const QSqlDatabase &db) { n = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM sales")).toLongLong(); });
        return n;
    }
    // The sales in the file, untimed; fewer than the benchmark's rows fail it.
    qint64 countWritten(benchmark::State &state, const char *failure) const
    {
        state.PauseTiming();
        const qint64 n = sales();
        if (n != state.range(0))
            throw std::runtime_error(failure);
        state.ResumeTiming();
        return n;
    }
    void emptySales() const
    {
        onOwn([](const QSqlDatabase &db) { sql::exec(db, QStringLiteral("DELETE FROM sales")); });
    }
};

void BM_RestoreMapSales(benchmark::State &state)
{
    const File file(int(state.range(0)));
    qint64 readable = 0;
    for (auto _ : state) {
        const QList<remote_rows::MappedObject> mapped = file.mapped();
        readable = 0;
        for (const remote_rows::MappedObject &one : mapped) {
            for (const auto &ready : one.readableAsNew)
                readable += ready ? 1 : 0;
        }
    }
    state.counters["rows_readable_as_new"] = double(readable);
}
BENCHMARK(BM_RestoreMapSales)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestoreWriteSales(benchmark::State &state)
{
    const File file(int(state.range(0)));
    const QList<remote_rows::MappedObject> mapped = file.mapped();
    qint64 written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        file.emptySales();
        state.ResumeTiming();
        file.onOwn([&](const QSqlDatabase &db) {
            remote_rows::readyOwnConnection(db);
            remote_rows::ListWriter writer(db, file.context);
            sql::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
            for (const remote_rows::MappedObject &one : mapped)
                writer.writeObject(one);
            sql::exec(db, QStringLiteral("COMMIT"));
        });
        written = file.countWritten(state, "the writer did not write every sale");
    }
    state.counters["rows"] = double(written);
}
BENCHMARK(BM_RestoreWriteSales)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows (as mapped) inserted through the SQLite C API: one prepared
// INSERT of the mapped columns, in one transaction.
void BM_BareInsertSales(benchmark::State &state)
{
    const File file(int(state.range(0)));
    const QList<remote_rows::MappedObject> mapped = file.mapped();
    const QStringList columns = mapped.first().rows.first().values.keys();
    const QByteArray insert = QStringLiteral("INSERT INTO sales (%1) VALUES (%2)")
                                  .arg(columns.join(QStringLiteral(", ")),
                                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")))
                                  .toUtf8();
    qint64 written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        file.emptySales();
        state.ResumeTiming();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, insert.constData(), int(insert.size()), &s, nullptr);
        for (const remote_rows::MappedObject &one : mapped) {
            int i = 0;
            for (const remote_rows::RowValues::Column &column : one.rows.first().values) {
                const QJsonValue &v = column.value;
                ++i;
                if (v.isNull())
                    sqlite3_bind_null(s, i);
                else if (v.isDouble())
                    sqlite3_bind_double(s, i, v.toDouble());
                else if (v.isBool())
                    sqlite3_bind_int(s, i, v.toBool() ? 1 : 0);
                else {
                    const QByteArray text = v.toString().toUtf8();
                    sqlite3_bind_text(s, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        written = file.countWritten(state, "the bare inserts did not write every sale");
    }
    state.counters["rows"] = double(written);
}
BENCHMARK(BM_BareInsertSales)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the SQL drivers need an application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
