// The stock movement log's exports of a year on the business of one year
// (60,000 stock events in 2024): the year picked as the period, then
// "Download as CSV" and "Download as PDF" from the tap to the file written,
// to the document laid out and to its preview open with its pages drawn. Each figure: the wall
// time, the interface thread's CPU and its longest stall (the widest gap
// between two beats of a 5 ms timer). The goal: under 10 s, no stall over 50 ms. Every run checks its
// own work: the CSV's records and the PDF's rows against the events the
// store holds in the year. See bench/README.md (scripts/bench movements).

#include "screen_timing.h"
#include "year_app.h"

#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/report_preview.h"
#include "features/screens.h"
#include "features/warehouse/stock_movement_screen.h"
#include "shared/utils/date_time.h"
#include "support/platform_answers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfView>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::uint64_t kMovementsSeed = 20261218;
const DateTime kNow = DateTime::fromLocal(2024, 12, 31, 20, 0, 0, 0);

using namespace screenbench;

// Three stock events for each batch of the seed (60,000 over 2024): stock
// received, a sale ("till sale") and a correction ("Stock correction:
// 9 → 7"), straight through SQL on a connection of the benchmark's own:
// the seed writes none.
void addStockEvents(const QString &file)
{
    const char *sql =
        "BEGIN;"
        "INSERT INTO inventory_batch_events (id, batch_id, kind, qty, note, staff_name, created_at) "
        "SELECT lower(hex(randomblob(16))), b.id, CASE n.x WHEN 1 THEN 'received' WHEN 2 THEN 'sold' "
        "ELSE 'adjusted' END, 1 + abs(random()) % 5, CASE n.x WHEN 1 THEN '' WHEN 2 THEN 'till sale' "
        "ELSE 'Stock correction: 9 → 7' END, 'Ada', "
        "strftime('%Y-%m-%dT%H:%M:%S.000', '2024-01-01', '+' || (abs(random()) % 31536000) || ' seconds') "
        "FROM inventory_batches b, (SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 3) n;"
        "COMMIT;";
    execOn(file, sql, "the stock events were not written");
}

// The text poppler reads from `pdf` (pdftotext, given all the time it
// takes: thousands of pages).
QString pdfText(const QByteArray &pdf, const QString &folder)
{
    const QString path = folder + QStringLiteral("/year.pdf");
    QFile file(path);
    check(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size(), "the PDF was not written to read it");
    file.close();
    QProcess poppler;
    poppler.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    check(poppler.waitForFinished(20 * 60 * 1000) && poppler.exitCode() == 0, "pdftotext could not read the PDF");
    return QString::fromUtf8(poppler.readAllStandardOutput());
}

int pagesIn(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

// Whether the widget it watches has been painted: the preview's pages
// drawn once (laid out on the view), not only the page made.
struct PaintSeen : QObject
{
    bool seen = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

struct Run
{
    double wallMs = 0;
    double uiCpuMs = 0;
    qint64 stallMs = 0;
};

struct Bench : YearApp
{
    Bench() : YearApp(kMovementsSeed, addStockEvents) {}

    int pages = 0; // of the year's PDF

    ScreenArgs args() const
    {
        ScreenArgs a;
        a.appState = state.get();
        a.data = data.get();
        a.store = store.get();
        a.api = service.client.get();
        return a;
    }

    // The tap to `done`, timed; with `midway`, also the tap to the first
    // turn `midway` holds (into `toMidway`).
    static Run timed(const std::function<void()> &tap, const std::function<bool()> &done,
                     const std::function<bool()> &midway = {}, Run *toMidway = nullptr)
    {
        Run r;
        QElapsedTimer wall;
        StallWatch watch;
        const double cpu = threadMs();
        wall.start();
        tap();
        bool passed = !midway;
        waitUntil(
            [&] {
                if (!passed && midway()) {
                    passed = true;
                    toMidway->wallMs = double(wall.nsecsElapsed()) / 1e6;
                    toMidway->uiCpuMs = threadMs() - cpu;
                    toMidway->stallMs = std::max(watch.longestMs, watch.since.elapsed());
                }
                return done();
            },
            10 * 60 * 1000);
        r.wallMs = double(wall.nsecsElapsed()) / 1e6;
        r.uiCpuMs = threadMs() - cpu;
        watch.stop();
        r.stallMs = watch.longestMs;
        return r;
    }

    void run(int runs)
    {
        const qint64 events = countOn(file, "SELECT COUNT(*) FROM inventory_batch_events e "
                                            "JOIN inventory_batches b ON b.id = e.batch_id JOIN inventory i ON i.id = b.item_id "
                                            "WHERE e.created_at >= '2024-01-01' AND e.created_at < '2025-01-01'");
        check(events >= 50000, "the year's stock events are missing");

        StockMovementScreen screen(args());
        screen.resize(1280, 800);
        screen.show();
        screen.setLocationFilter(std::nullopt);
        screen.setRange(movementlog::DayRange{QDate(2024, 1, 1), QDate(2024, 12, 31)});
        waitUntil([&] { return screen.shownMovements().size() == StockMovementScreen::shownAtMost; });

        QTemporaryDir dir;
        PlatformAnswers answers;
        std::vector<double> csvWall, csvCpu, bytesWall, bytesCpu, pdfWall, pdfCpu;
        qint64 csvStall = 0;
        qint64 bytesStall = 0;
        qint64 pdfStall = 0;
        PaintSeen painted;
        auto *progress = screen.findChild<QWidget *>(QStringLiteral("exportProgress"));
        check(progress != nullptr, "no export progress");
        for (int i = 0; i < runs; ++i) {
            answers.savePath = dir.filePath(QStringLiteral("year-%1.csv").arg(i));
            const Run csv = timed([&] { screen.exportLog(false); }, [] { return runningActions() == 0; });
            QFile written(answers.savePath);
            check(written.open(QIODevice::ReadOnly), "the CSV was not written");
            const qint64 records = written.readAll().count('\n') - 1;
            check(records == events, "the CSV does not hold every event of the year");
            csvWall.push_back(csv.wallMs);
            csvCpu.push_back(csv.uiCpuMs);
            csvStall = std::max(csvStall, csv.stallMs);

            // The document laid out (its bytes made, the progress gone),
            // then its preview open and its pages drawn once.
            ReportPreviewPage *preview = nullptr;
            painted.seen = false;
            Run bytes;
            const Run pdf = timed([&] { screen.exportLog(true); },
                                  [&] {
                                      if (!preview && (preview = screen.findChild<ReportPreviewPage *>()))
                                          preview->view()->viewport()->installEventFilter(&painted);
                                      return preview && painted.seen;
                                  },
                                  [&, seen = false]() mutable {
                                      seen = seen || progress->isVisible();
                                      return seen && !progress->isVisible();
                                  },
                                  &bytes);
            bytesWall.push_back(bytes.wallMs);
            bytesCpu.push_back(bytes.uiCpuMs);
            bytesStall = std::max(bytesStall, bytes.stallMs);
            pdfWall.push_back(pdf.wallMs);
            pdfCpu.push_back(pdf.uiCpuMs);
            pdfStall = std::max(pdfStall, pdf.stallMs);
            if (i == 0) {
                // Each row once: its reference is one of the three the seed wrote.
                const QString text = pdfText(preview->pdf(), dir.path());
                const qint64 rows = text.count(QStringLiteral("Qty Added")) + text.count(QStringLiteral("till sale"))
                                    + text.count(QStringLiteral("Stock correction:"));
                check(rows == events, "the PDF does not hold every event of the year");
                pages = pagesIn(preview->pdf());
            }
            preview->view()->viewport()->removeEventFilter(&painted);
            Router::answer(preview);
            // The preview closed goes on the event loop: the next export's
            // is not taken for it.
            waitUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return runningActions() == 0 && !screen.findChild<ReportPreviewPage *>();
            });
        }
        figures().push_back({QStringLiteral("Year's CSV export, wall"), int(events), medianOf(csvWall),
                             QStringLiteral("10000 ms")});
        figures().push_back({QStringLiteral("Year's CSV export, interface CPU"), int(events), medianOf(csvCpu),
                             QStringLiteral("-")});
        figures().push_back({QStringLiteral("Year's CSV export, longest stall"), int(events), double(csvStall),
                             QStringLiteral("50 ms")});
        figures().push_back({QStringLiteral("Year's PDF export to its bytes, wall"), int(events), medianOf(bytesWall),
                             QStringLiteral("10000 ms")});
        figures().push_back({QStringLiteral("Year's PDF export to its bytes, interface CPU"), int(events),
                             medianOf(bytesCpu), QStringLiteral("-")});
        figures().push_back({QStringLiteral("Year's PDF export to its bytes, longest stall"), int(events),
                             double(bytesStall), QStringLiteral("50 ms")});
        figures().push_back({QStringLiteral("Year's PDF export to its preview, wall"), int(events), medianOf(pdfWall),
                             QStringLiteral("10000 ms")});
        figures().push_back({QStringLiteral("Year's PDF export to its preview, interface CPU"), int(events),
                             medianOf(pdfCpu),
                             QStringLiteral("-")});
        figures().push_back({QStringLiteral("Year's PDF export to its preview, longest stall"), int(events),
                             double(pdfStall),
                             QStringLiteral("50 ms")});
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        registerAreaStyles();
        theme::apply(app);
        setClockForTesting([] { return kNow; });
        const int runs = qEnvironmentVariableIsSet("TOVRA_BENCH_RUNS") ? qEnvironmentVariableIntValue("TOVRA_BENCH_RUNS")
                                                                        : 3;
        std::printf("seeding one year (5,000 items, 60,000 sales, 60,000 stock events)...\n");
        std::fflush(stdout);
        {
            Bench bench;
            bench.run(runs);
            printFigures();
            std::printf("the year's PDF: %d pages\n", bench.pages);
        }
        setClockForTesting(nullptr);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_movement_export: %s\n", error.what());
        return 1;
    }
}
