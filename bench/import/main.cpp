// The import of a product list on the business of one year: a CSV file of
// 5,000 new products, each with its opening stock (5,000 items and 5,000
// batches), read by the import screen and imported from its button, as a
// user does. Measured: the wall time from the tap to the import's end (its
// rows written, its audit entry, the lists told), the interface thread's
// CPU time over it (its share of that time) and its longest wait between
// two turns of its event loop, how often the count on the screen moved;
// then the pushes of the new rows to the fake service (on a thread of its
// own, so its work is not ours) until none is on its way: their wall time,
// the interface thread's CPU and longest wait, what the service received
// (requests, rows, rows delivered on their first send) and the new rows
// still waiting for the retry queue. Beside it, the same rows written bare
// (the SQLite C API, prepared statements, one transaction) on a copy of the
// same file, before and after ours. The run checks its work: the rows
// stored on both sides. With TOVRA_BENCH_TURNS=<ms>, the turns of the
// interface thread that took that long or more, from the tap until the last
// push was answered, are printed after the run (turn_trace.h). See
// bench/README.md.

#include "screen_timing.h"
#include "seed.h"
#include "store_side.h"
#include "turn_trace.h"
#include "year_app.h"

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "features/inventory/import_inventory_screen.h"
#include "features/screens.h"
#include "shared/utils/date_time.h"
#include "support/platform_answers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kImportSeed = 20261215;
constexpr int kRows = 5000;
const DateTime kNow = DateTime::fromLocal(2024, 12, 31, 20, 0, 0, 0);

using namespace screenbench;

QString productName(int i)
{
    return QStringLiteral("Imported Product %1").arg(i, 5, 10, QLatin1Char('0'));
}

QByteArray productCsv()
{
    QByteArray csv = "Name,Category,Unit,Qty,Cost Price,Selling Price,Low Alert\n";
    for (int i = 0; i < kRows; ++i) {
        csv += productName(i).toUtf8() + ",Imported,Carton," + QByteArray::number(1 + i % 40) + ","
               + QByteArray::number(100 + i % 900) + "," + QByteArray::number(150 + i % 1200) + ",5\n";
    }
    return csv;
}

void run(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "";
        sqlite3_free(error);
        throw std::runtime_error("bare: " + message);
    }
}

// How many of `rows` ("i/<item id>" or "b/<batch id>") are not marked sent.
qint64 countUnsynced(const QString &path, const QStringList &rows)
{
    QStringList items, batches;
    for (const QString &row : rows)
        (row.startsWith(QLatin1String("i/")) ? items : batches) << row.mid(2);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the file to count");
    sqlite3_busy_timeout(db, 5000);
    qint64 total = 0;
    for (const auto &[table, ids] : {std::pair{"inventory", items}, std::pair{"inventory_batches", batches}}) {
        const std::string sql = std::string("SELECT COUNT(*) FROM ") + table
                                + " WHERE synced = 0 AND id IN (SELECT value FROM json_each(?))";
        const QByteArray list = QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
        sqlite3_stmt *statement = nullptr;
        qint64 n = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_bind_text(statement, 1, list.constData(), int(list.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            n = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        check(n >= 0, "the count of unsent rows failed");
        total += n;
    }
    sqlite3_close(db);
    return total;
}

// The same rows written bare in one transaction: each item, its batch at
// the default branch, and the item's quantity and cost from its batches.
// Returns the microseconds taken.
double bareImport(const QString &path, const QString &bizId, const QString &locationId)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the bare copy");
    sqlite3_busy_timeout(db, 5000);
    run(db, "PRAGMA journal_mode = WAL");
    run(db, "PRAGMA synchronous = FULL");
    sqlite3_stmt *item = nullptr, *batch = nullptr, *sums = nullptr, *update = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO inventory (id, biz_id, name, category, unit, qty, cost_price, selling_price, "
                       "low_alert, created_at, updated_at) VALUES (?, ?, ?, 'Imported', 'Carton', 0, ?, ?, 5, ?, ?)",
                       -1, &item, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO inventory_batches (id, item_id, location_id, qty, cost_price, created_at, "
                       "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       -1, &batch, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT COALESCE(SUM(qty), 0), COALESCE(SUM(CASE WHEN cost_price IS NOT NULL THEN qty * "
                       "cost_price END), 0), COALESCE(SUM(CASE WHEN cost_price IS NOT NULL THEN qty END), 0) FROM "
                       "inventory_batches WHERE item_id = ?",
                       -1, &sums, nullptr);
    sqlite3_prepare_v2(db, "UPDATE inventory SET qty = ?, cost_price = ?, updated_at = ?, synced = 0 WHERE id = ?", -1,
                       &update, nullptr);
    check(item && batch && sums && update, "bare: a statement did not prepare");
    const std::string biz = bizId.toStdString();
    const std::string location = locationId.toStdString();
    const std::string now = kNow.toIso().toStdString();
    QElapsedTimer clock;
    clock.start();
    run(db, "BEGIN IMMEDIATE");
    for (int i = 0; i < kRows; ++i) {
        const std::string itemId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        const std::string batchId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        const std::string name = productName(i).toStdString();
        const int qty = 1 + i % 40;
        const double cost = 100 + i % 900;
        sqlite3_bind_text(item, 1, itemId.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(item, 2, biz.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(item, 3, name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(item, 4, cost);
        sqlite3_bind_double(item, 5, 150 + i % 1200);
        sqlite3_bind_text(item, 6, now.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(item, 7, now.c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(item) == SQLITE_DONE, "bare: the item was not written");
        sqlite3_reset(item);
        sqlite3_bind_text(batch, 1, batchId.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(batch, 2, itemId.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(batch, 3, location.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(batch, 4, qty);
        sqlite3_bind_double(batch, 5, cost);
        sqlite3_bind_text(batch, 6, now.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(batch, 7, now.c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(batch) == SQLITE_DONE, "bare: the batch was not written");
        sqlite3_reset(batch);
        sqlite3_bind_text(sums, 1, itemId.c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(sums) == SQLITE_ROW, "bare: no sums");
        const int total = sqlite3_column_int(sums, 0);
        const double value = sqlite3_column_double(sums, 1);
        const double costed = sqlite3_column_double(sums, 2);
        sqlite3_reset(sums);
        sqlite3_bind_int(update, 1, total);
        sqlite3_bind_double(update, 2, costed > 0 ? value / costed : cost);
        sqlite3_bind_text(update, 3, now.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(update, 4, itemId.c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(update) == SQLITE_DONE, "bare: the item's quantity was not written");
        sqlite3_reset(update);
    }
    run(db, "COMMIT");
    const double us = double(clock.nsecsElapsed()) / 1e3;
    for (sqlite3_stmt *s : {item, batch, sums, update})
        sqlite3_finalize(s);
    sqlite3_close(db);
    return us;
}

// Copies of the seeded file for the bare side, made before the store opens
// it: the one before the import and the one after.
QString bareCopy(const QString &seeded, int which)
{
    return QFileInfo(seeded).dir().filePath(QStringLiteral("bare%1.db").arg(which));
}

struct Bench : YearApp
{
    QString bareBefore = bareCopy(file, 1);
    QString bareAfter = bareCopy(file, 2);

    Bench()
        : YearApp(kImportSeed, [](const QString &seeded) {
              check(QFile::copy(seeded, bareCopy(seeded, 1)) && QFile::copy(seeded, bareCopy(seeded, 2)),
                    "the seeded file was not copied");
          })
    {
        // As the application does at its start: the trusted roots are read
        // on a worker, not by the first push on the interface thread.
        service.client->prepare();
        check(data->inventoryProvider().value().size() >= 4000, "the year's items were not read");
        // From here the service answers on its own thread.
        onService(&service.fake, [] {});
    }

    ~Bench() { serviceBack(&service.fake); }

    ScreenArgs args() const
    {
        ScreenArgs a;
        a.appState = state.get();
        a.data = data.get();
        a.store = store.get();
        a.api = service.client.get();
        return a;
    }

    void run()
    {
        const QString csvPath = dir.filePath(QStringLiteral("products.csv"));
        {
            QFile csv(csvPath);
            check(csv.open(QIODevice::WriteOnly) && csv.write(productCsv()) > 0, "the CSV was not written");
        }
        const QString location = seeded.locationIds.value(0);
        check(!location.isEmpty(), "no default branch in the seed");

        const double bare1 = bareImport(bareBefore, bizId, location);

        PlatformAnswers answers;
        answers.openPath = csvPath;
        ImportInventoryScreen screen(args());
        screen.resize(1280, 800);
        screen.show();
        screen.pickFile();
        waitUntil([&] { return screen.view() == ImportInventoryScreen::View::preview && runningActions() == 0; });
        check(screen.rows().size() == kRows, "the file's rows were not all read");

        const qint64 itemsBefore = countOn(file, "SELECT COUNT(*) FROM inventory");
        const qint64 batchesBefore = countOn(file, "SELECT COUNT(*) FROM inventory_batches");
        QElapsedTimer wall;
        StallWatch watch;
        const double cpuStart = threadMs();
        wall.start();
        TracingApplication::instance()->startTracing();
        screen.confirmImport();
        // A slow import is measured, not given up on. The count the screen
        // shows is looked at on every turn: each new text is a move.
        constexpr qint64 kLongWaitMs = 15 * 60 * 1000;
        int countMoves = 0;
        QPointer<QLabel> progress = screen.findChild<QLabel *>(QStringLiteral("importProgress"));
        QString lastCount = progress ? progress->text() : QString();
        waitUntil(
            [&] {
                if (progress && progress->text() != lastCount) {
                    lastCount = progress->text();
                    ++countMoves;
                }
                return runningActions() == 0;
            },
            kLongWaitMs);
        const double importMs = double(wall.nsecsElapsed()) / 1e6;
        const double importCpu = threadMs() - cpuStart;
        watch.stop();
        const qint64 importStall = watch.longestMs;

        // The pushes of the new rows, from the import's end until none is on
        // its way (they begin while the import registers them).
        StallWatch pushWatch;
        const double pushCpuStart = threadMs();
        wall.restart();
        waitUntil([] { return background::inFlight() == 0; }, kLongWaitMs);
        const double pushMs = double(wall.nsecsElapsed()) / 1e6;
        const double pushCpu = threadMs() - pushCpuStart;
        pushWatch.stop();
        const double tapToPushesMs = importMs + pushMs;
        const std::vector<TracingApplication::Turn> turns = TracingApplication::instance()->stopTracing();

        const qint64 items = countOn(file, "SELECT COUNT(*) FROM inventory") - itemsBefore;
        const qint64 batches = countOn(file, "SELECT COUNT(*) FROM inventory_batches") - batchesBefore;
        check(items == kRows && batches == kRows, "the import stored fewer rows than the file holds");
        // The new rows not marked sent: what the retry queue would still send.
        const qint64 waiting =
            countOn(file, "SELECT (SELECT COUNT(*) FROM inventory WHERE synced = 0 AND name LIKE 'Imported Product %') "
                          "+ (SELECT COUNT(*) FROM inventory_batches b JOIN inventory i ON i.id = b.item_id "
                          "WHERE b.synced = 0 AND i.name LIKE 'Imported Product %')");

        // What the service received for the new rows (their items and
        // batches), counted on its own thread: the requests, and per row how
        // many came. A row delivered on its first send came once and is
        // marked sent here; a request that ran out of time on our side may
        // still have reached the service.
        qint64 pushesSent = 0;
        QHash<QString, int> sendsOfRow; // item or batch id -> requests
        onService(&service.fake, [this, &pushesSent, &sendsOfRow] {
            for (const FakeService::Request &request : service.fake.requests()) {
                if (request.method != "POST")
                    continue;
                const bool item = request.path == QLatin1String("/api/inventory/");
                if (!item && !request.path.endsWith(QLatin1String("/batches/")))
                    continue;
                const QJsonObject body = request.jsonObject();
                if (item && !body.value(QStringLiteral("name")).toString().startsWith(QLatin1String("Imported Product ")))
                    continue;
                ++pushesSent;
                ++sendsOfRow[(item ? QStringLiteral("i/") : QStringLiteral("b/")) + body.value(QStringLiteral("id")).toString()];
            }
        });
        QStringList sentOnce;
        qint64 rowsSentAgain = 0;
        for (auto it = sendsOfRow.cbegin(); it != sendsOfRow.cend(); ++it) {
            if (it.value() == 1)
                sentOnce << it.key();
            else
                ++rowsSentAgain;
        }
        // Of the rows the service got once, those marked sent here.
        const qint64 unsyncedSentOnce = countUnsynced(file, sentOnce);
        const qint64 firstSendDelivered = qint64(sentOnce.size()) - unsyncedSentOnce;

        const double bare2 = bareImport(bareAfter, bizId, location);
        check(countOn(bareBefore, "SELECT COUNT(*) FROM inventory WHERE name LIKE 'Imported Product %'") == kRows
                  && countOn(bareAfter, "SELECT COUNT(*) FROM inventory_batches") == batchesBefore + kRows,
              "the bare side stored fewer rows");

        const double oursRate = kRows / (importMs / 1e3);
        const double bareRate = kRows / (std::min(bare1, bare2) / 1e6);
        std::printf("\nimport of %d rows (%lld items and %lld batches stored), synchronous=FULL on both sides\n", kRows,
                    items, batches);
        std::printf("  tap to the import's end:            %9.0f ms wall  (%.0f rows/s)\n", importMs, oursRate);
        std::printf("  bare, one transaction (before/after): %7.0f / %.0f ms (%.0f rows/s at the faster)\n",
                    bare1 / 1e3, bare2 / 1e3, bareRate);
        std::printf("  ours against the bare rate:         %9.1f %%  (goal: at least 20 %%)\n",
                    100.0 * oursRate / bareRate);
        std::printf("  interface thread, tap to the end:   %9.0f ms CPU = %.1f %% of the import's time (goal: at most 10 %%)\n",
                    importCpu, 100.0 * importCpu / importMs);
        std::printf("  longest wait between turns, tap to the end: %lld ms (goal 50); the count moved %d times\n",
                    importStall, countMoves);
        std::printf("\npushes of the %d new rows (%lld items, %lld batches), at most %d on their way at once\n",
                    2 * kRows, items, batches, background::kMostPushesSending);
        std::printf("  the import's end until none is on its way: %7.0f ms wall (%.0f ms from the tap), %.0f rows/s\n",
                    pushMs, tapToPushesMs, 2 * kRows / (tapToPushesMs / 1e3));
        std::printf("  interface thread meanwhile: %.0f ms CPU (%.0f us a row), longest wait between turns %lld ms "
                    "(goal 50)\n",
                    pushCpu, 1e3 * pushCpu / (2 * kRows), pushWatch.longestMs);
        std::printf("  the service received %lld requests for %lld rows; %lld rows delivered on their first send "
                    "(goal %d), %lld sent more than once\n",
                    pushesSent, qint64(sendsOfRow.size()), firstSendDelivered, 2 * kRows, rowsSentAgain);
        std::printf("  new rows left for the retry queue: %lld of %d (goal 0)\n", waiting, 2 * kRows);
        if (TracingApplication::tracing()) {
            std::printf("  turns of %d ms or more, the tap to the last push (the import ended at %.0f ms):\n",
                        qEnvironmentVariableIntValue("TOVRA_BENCH_TURNS"), importMs);
            TracingApplication::printTurns(turns);
        }
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char **argv)
{
    TracingApplication app(argc, argv);
    try {
        registerAreaStyles();
        theme::apply(app);
        setClockForTesting([] { return kNow; });
        std::printf("seeding one year (5,000 items, 20,000 batches)...\n");
        std::fflush(stdout);
        {
            Bench bench;
            bench.run();
        }
        setClockForTesting(nullptr);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_import: %s\n", error.what());
        return 1;
    }
}
