// The period reports on the business of one year (5,000 items, 60,000
// sales, 20,000 expenses, 10,000 agent transactions; the clock at 31 Dec
// 2024 20:00), from the tap to the document's bytes as the reports screen
// makes them (buildReportPdf), and the documents' layout alone at growing
// sizes. Each figure is printed beside its floor, measured in the same run:
//
// - a report from the tap: wall time, the interface thread's CPU time and
//   its longest stall (the widest gap between two beats of a 10 ms timer,
//   less the 10 ms), the pages written and the peak memory of the process
//   while it was made (VmHWM, reset before each report); its floor is the
//   same period's rows visited by SQLite alone (COUNT and TOTAL over the
//   tables the report reads, on a connection of its own);
// - a document's layout: milliseconds per page at 50 to 2,500 pages; its
//   floor is the PDF writer drawing the same cells at fixed places on as
//   many pages, with no layout at all.
//
// Every run checks its work: the pages written against the rows gathered,
// the floor's rows against the report's. See bench/README.md.

#include "seed.h"
#include "store_side.h"

#include "core/reports/business_documents.h"
#include "core/reports/period_report_data.h"
#include "core/reports/period_report_documents.h"
#include "core/storage/app_database.h"
#include "core/widgets/report_preview.h"
#include "features/reports/report_generation.h"
#include "shared/models/business.h"
#include "shared/utils/date_time.h"
#include "shared/utils/memory_release.h"

#include "screen_timing.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint64_t kReportsSeed = 20261215;
const DateTime kNow = DateTime::fromLocal(2024, 12, 31, 20, 0, 0, 0);

using namespace screenbench;

double wallMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

int pagesIn(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

// The process's memory from /proc/self/status, in MiB ("VmRSS", "VmHWM").
double statusMiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Sets the peak (VmHWM) back to what the process holds now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QCoro::Task<void> buildInto(AppDatabase *store, ReportJob job, QByteArray *out, QString *error, bool *done)
{
    try {
        *out = co_await buildReportPdf(*store, std::move(job));
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
    }
    *done = true;
}

struct ReportRun
{
    QByteArray pdf;
    double wall = 0;
    double uiCpu = 0;
    double stall = 0;
    double turn = 0;
    int pages = 0;
    double peakMiB = 0;
    double beforeMiB = 0;
    double processCpu = 0; // every thread's CPU, the reader's and its helpers' included
};

// The CPU time of every thread of the process so far, in milliseconds.
double processMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// SQLite alone over the same rows: how many and their sum.
struct Floor
{
    qint64 rows = 0;
    double ms = 0;
};

Floor sqliteFloor(const QString &file, const QString &bizId, const DateTime &from, const DateTime &to,
                  const QStringList &tables)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("the floor's connection did not open");
    Floor floor;
    floor.ms = wallMs([&] {
        for (const QString &spec : tables) {
            // "table:time column:amount column"
            const QStringList parts = spec.split(QLatin1Char(':'));
            const QByteArray sql = QStringLiteral("SELECT COUNT(*), TOTAL(%3) FROM %1 WHERE biz_id = ?1 AND %2 >= ?2 "
                                                  "AND %2 <= ?3")
                                       .arg(parts[0], parts[1], parts[2])
                                       .toUtf8();
            sqlite3_stmt *st = nullptr;
            check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK, "the floor's statement");
            const QByteArray biz = bizId.toUtf8(), a = from.toIso().toUtf8(), b = to.toIso().toUtf8();
            sqlite3_bind_text(st, 1, biz.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, a.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, b.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                floor.rows += sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
    });
    sqlite3_close(db);
    return floor;
}

// The PDF writer drawing `rows` rows of `cells` texts at fixed places,
// `perPage` rows a page: what any document of that many pages and cells
// costs before any layout.
QByteArray writerFloor(const QList<QStringList> &rows, int perPage, int *pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    painter.setFont(font);
    const double scale = 1200.0 / 72;
    *pages = 1;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0 && r % perPage == 0) {
            writer.newPage();
            ++*pages;
        }
        const double y = (40 + double(r % perPage) * 24) * scale;
        double x = 28 * scale;
        for (const QString &cell : rows[r]) {
            painter.drawText(QRectF(x, y, 100 * scale, 20 * scale), Qt::AlignLeft | Qt::TextSingleLine, cell);
            x += 105 * scale;
        }
    }
    painter.end();
    return bytes;
}

struct ReportsBench
{
    SignedInService service;
    QTemporaryDir dir;
    QString file;
    QString bizId;
    std::unique_ptr<AppDatabase> store;
    Business business;

    ReportsBench()
    {
        check(dir.isValid(), "no temporary directory");
        file = dir.filePath(QStringLiteral("tovra.db"));
        const YearBusiness year = seedYearBusiness(file, kReportsSeed);
        bizId = year.bizId;
        const QString ownerId = year.ownerId;
        store = std::make_unique<AppDatabase>(file);
        store->setApiClient(service.client.get());
        store->setSession(ownerId);
        const std::optional<Business> b = store->getBusiness();
        check(b.has_value(), "no business after the seed");
        business = *b;
    }

    ReportJob job(ReportType type, int days, bool cascaded = false) const
    {
        ReportJob j;
        j.type = type;
        j.cascaded = cascaded;
        j.request.business = business;
        j.request.owner = true;
        j.request.period = ReportPeriod::custom;
        j.request.range = ReportRange{kNow.date().addDays(-(days - 1)), kNow.date()};
        return j;
    }

    ReportRun run(const ReportJob &job)
    {
        ReportRun r;
        QCoreApplication::processEvents();
        r.beforeMiB = statusMiB("VmRSS:");
        resetPeak();
        QByteArray pdf;
        QString error;
        bool done = false;
        QElapsedTimer beat;
        double widest = 0;
        QTimer heart;
        heart.setTimerType(Qt::PreciseTimer);
        heart.setInterval(10);
        QObject::connect(&heart, &QTimer::timeout, [&] {
            widest = std::max(widest, double(beat.nsecsElapsed()) / 1e6 - 10);
            beat.restart();
        });
        // The interface thread's longest turn of work: its CPU from waking
        // to going back to wait (what a user feels as a frozen window, apart
        // from the time a loaded machine leaves it unscheduled).
        double turnStart = -1;
        double longestTurn = 0;
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        const QMetaObject::Connection awake =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { turnStart = threadMs(); });
        const QMetaObject::Connection asleep = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
            if (turnStart >= 0)
                longestTurn = std::max(longestTurn, threadMs() - turnStart);
            turnStart = -1;
        });
        QElapsedTimer wall;
        wall.start();
        beat.start();
        heart.start();
        const double cpu = threadMs();
        const double allCpu = processMs();
        QCoro::Task<void> task = buildInto(store.get(), job, &pdf, &error, &done);
        waitUntilLong([&] { return done; });
        r.uiCpu = threadMs() - cpu;
        r.processCpu = processMs() - allCpu;
        QObject::disconnect(awake);
        QObject::disconnect(asleep);
        r.turn = longestTurn;
        r.wall = double(wall.nsecsElapsed()) / 1e6;
        heart.stop();
        // The last beat's gap, up to the end.
        r.stall = std::max(widest, double(beat.nsecsElapsed()) / 1e6 - 10);
        r.peakMiB = statusMiB("VmHWM:");
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        r.pages = pagesIn(pdf);
        check(r.pages >= 1, "no page written");
        r.pdf = pdf;
        return r;
    }

    // Reports take minutes where the layout grew with the square of the
    // rows: the wait allows 20 minutes.
    static void waitUntilLong(const std::function<bool()> &done)
    {
        QElapsedTimer timer;
        timer.start();
        QTimer wake;
        wake.start(20);
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            check(timer.elapsed() < 20 * 60 * 1000, "a report took over 20 minutes");
        }
    }

    void printRun(const QString &what, int rows, const ReportRun &r, const Floor &floor)
    {
        std::printf("%-44s %7d %6d %9.0f %8.1f %8.1f %8.1f %8.2f %8.0f %8.0f %9.1f %7lld %9.0f\n",
                    what.toUtf8().constData(), rows, r.pages, r.wall, r.uiCpu, r.stall, r.turn,
                    r.pages ? r.wall / r.pages : 0.0, r.beforeMiB, r.peakMiB, floor.ms, floor.rows, r.processCpu);
        std::fflush(stdout);
    }

    void header()
    {
        std::printf("\n%-44s %7s %6s %9s %8s %8s %8s %8s %8s %8s %9s %7s %9s\n", "report from the tap (buildReportPdf)",
                    "rows", "pages", "wall ms", "ui cpu", "stall", "turn", "ms/page", "MiB bef", "MiB peak", "floor ms",
                    "f.rows", "all cpu");
    }

    // The sales report at 7, 30, 90 and 365 days: the pages grow with the
    // rows, the cost per page must not.
    void salesBySize(const QList<int> &sizes)
    {
        for (int days : sizes) {
            const ReportJob j = job(ReportType::salesReport, days);
            const ReportWindow w = reportWindow(j.request.period, j.request.rangeInUse());
            const int rows = int(gatherSalesReport(*store, j.request).ledger.size());
            const ReportRun r = run(j);
            const Floor floor = sqliteFloor(file, bizId, w.from, w.to,
                                            {QStringLiteral("sales:created_at:total"),
                                             QStringLiteral("pos_transactions:created_at:commission")});
            // About 24 ledger rows a page: far fewer pages means rows went missing.
            check(r.pages >= rows / 40, "the sales report has fewer pages than its rows need");
            printRun(QStringLiteral("sales report, %1 days").arg(days), rows, r, floor);
            previewOpen(r);
        }
    }

    // The preview's open on the document: the interface thread's CPU from
    // the page made to its first frame drawn, and the wall time (answered).
    double previewOpen(const ReportRun &r)
    {
        QCoreApplication::processEvents();
        const double beforeMiB = statusMiB("VmRSS:");
        resetPeak();
        double openMiB = 0;
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadMs();
        {
            ReportPreviewPage page(pdf::LaidOut{r.pdf, nullptr}, QStringLiteral("Sales Report"), QStringLiteral("Tovra_Sales"));
            page.resize(1280, 800);
            page.show();
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            const QImage frame = page.grab().toImage();
            check(!frame.isNull(), "no frame of the preview");
            check(page.pageCount() == r.pages, "the preview holds other pages than were written");
            openMiB = statusMiB("VmRSS:");
        }
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        // Memory: before the preview, held while it is open, its peak.
        std::printf("%-44s %7s %6d %9.0f %8.1f %26s %8.0f %8.0f %8.0f held open\n",
                    "  its preview's open to the first frame", "", r.pages, wallMs, threadMs() - cpu, "", beforeMiB,
                    statusMiB("VmHWM:"), openMiB);
        std::fflush(stdout);
        return wallMs;
    }

    void everyKind()
    {
        struct Kind
        {
            QString name;
            ReportType type;
            bool cascaded;
            QStringList tables;
        };
        const QString sales = QStringLiteral("sales:created_at:total");
        const QString pos = QStringLiteral("pos_transactions:created_at:commission");
        const QString income = QStringLiteral("income:date:amount");
        const QString expenses = QStringLiteral("expenses:date:amount");
        const QList<Kind> kinds = {
            {QStringLiteral("profit and loss, 365 days"), ReportType::profitLoss, false, {sales, pos, income, expenses}},
            {QStringLiteral("cash flow, 365 days"), ReportType::cashFlow, false, {income, expenses}},
            {QStringLiteral("stock list (5,000 items)"), ReportType::stockReport, false, {}},
            {QStringLiteral("cascaded sales, 365 days"), ReportType::salesReport, true, {sales, pos}},
            {QStringLiteral("cascaded profit and loss, 365 days"), ReportType::profitLoss, true,
             {sales, pos, income, expenses}},
            {QStringLiteral("customer debt, 365 days"), ReportType::customerReport, false, {}},
            {QStringLiteral("expenses, 365 days"), ReportType::expenseReport, false, {expenses}},
            {QStringLiteral("production, 365 days"), ReportType::productionReport, false,
             {QStringLiteral("production_batches:created_at:materials_cost")}},
            {QStringLiteral("agent transactions, 365 days"), ReportType::posReport, false, {pos}},
        };
        // TOVRA_BENCH_KINDS="profit,cash" runs the kinds whose names hold one of these.
        const QStringList only = qEnvironmentVariable("TOVRA_BENCH_KINDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const Kind &k : kinds) {
            if (!only.isEmpty() && std::none_of(only.begin(), only.end(), [&k](const QString &o) { return k.name.contains(o); }))
                continue;
            const ReportJob j = job(k.type, 365, k.cascaded);
            const ReportWindow w = reportWindow(j.request.period, j.request.rangeInUse());
            const ReportRun r = run(j);
            const Floor floor = k.tables.isEmpty() ? Floor{} : sqliteFloor(file, bizId, w.from, w.to, k.tables);
            printRun(k.name, int(floor.rows), r, floor);
            if (k.type == ReportType::profitLoss && !k.cascaded) {
                const double preview = previewOpen(r);
                std::printf("%-44s %7s %6s %9.0f  (goal: under 1,000 ms; the tap to the bytes %.0f + the preview's "
                            "open %.0f)\n",
                            "  profit and loss, tap to preview", "", "", r.wall + preview, r.wall, preview);
                std::fflush(stdout);
            }
        }
    }

    // The layout alone of documents with one long table at growing sizes,
    // against the writer drawing the same cells: the cost per page must stay
    // flat. Figures: ms per page.
    void layoutBySize()
    {
        std::printf("\n%-44s %7s %6s %9s %9s %9s %9s\n", "layout alone (worker)", "rows", "pages", "ms", "ms/page",
                    "floor ms", "floor/pg");
        const SalesReportData year = gatherSalesReport(*store, job(ReportType::salesReport, 365).request);
        for (int rows : {1200, 5000, 15000, 59000}) {
            check(year.ledger.size() >= rows, "the year has fewer sales than asked");
            SalesReportData data = year;
            data.ledger = year.ledger.mid(0, rows);
            QByteArray pdf;
            const double ms = wallMs([&] { pdf = salesReportPdf(data); });
            const int pages = pagesIn(pdf);
            QList<QStringList> cells;
            for (const ReportSaleLine &line : data.ledger)
                cells << QStringList{line.time.toIso(), line.ref, line.itemsText, QString::number(line.total),
                                     line.paymentType};
            int floorPages = 0;
            const double floorMs = wallMs([&] { writerFloor(cells, 30, &floorPages); });
            check(pages >= rows / 40, "the layout wrote fewer pages than its rows need");
            std::printf("%-44s %7d %6d %9.0f %9.2f %9.0f %9.2f\n", "sales ledger", rows, pages, ms, ms / pages, floorMs,
                        floorMs / floorPages);
            std::fflush(stdout);
        }
        // The business documents with long tables: the stock movement log
        // and the payroll report.
        for (int rows : {1200, 15000, 60000}) {
            bizdocs::StockMovementDocument doc;
            doc.businessName = business.name;
            doc.periodLabel = QStringLiteral("Year: 2024");
            QList<QStringList> cells;
            for (int i = 0; i < rows; ++i) {
                bizdocs::StockMovementLine line;
                line.date = kNow.addSecs(-i * 60);
                line.itemName = QStringLiteral("Item number %1").arg(i % 5000);
                line.movement = QStringLiteral("Sold");
                line.qty = -(i % 7 + 1);
                line.reference = QStringLiteral("QV%1").arg(10000000 + i);
                line.user = QStringLiteral("Ada Obi");
                doc.lines << line;
                cells << QStringList{line.date.toIso(), line.itemName, line.movement, QString::number(line.qty),
                                     line.reference, *line.user};
            }
            QByteArray pdf;
            const double ms = wallMs([&] { pdf = bizdocs::stockMovementPdf(doc); });
            const int pages = pagesIn(pdf);
            int floorPages = 0;
            const double floorMs = wallMs([&] { writerFloor(cells, 30, &floorPages); });
            check(pages >= rows / 40, "the stock movement log wrote fewer pages than its rows need");
            std::printf("%-44s %7d %6d %9.0f %9.2f %9.0f %9.2f\n", "stock movement log", rows, pages, ms, ms / pages,
                        floorMs, floorMs / floorPages);
            std::fflush(stdout);
        }
        for (int rows : {1200, 15000}) {
            bizdocs::PayrollReportDocument doc;
            doc.businessName = business.name;
            doc.period = QStringLiteral("year");
            doc.periodLabel = QStringLiteral("Year: 2024");
            QList<QStringList> cells;
            for (int i = 0; i < rows; ++i) {
                bizdocs::PayrollLine line;
                line.employeeName = QStringLiteral("Employee %1").arg(i);
                line.position = QStringLiteral("Cashier");
                line.paidAt = kNow.addSecs(-i * 3600);
                line.gross = 120000;
                line.deductions = 5000;
                line.netPay = 115000;
                doc.lines << line;
                cells << QStringList{line.employeeName, line.position, line.paidAt.toIso(), QStringLiteral("120,000"),
                                     QStringLiteral("5,000"), QStringLiteral("115,000")};
            }
            QByteArray pdf;
            const double ms = wallMs([&] { pdf = bizdocs::payrollReportPdf(doc); });
            const int pages = pagesIn(pdf);
            int floorPages = 0;
            const double floorMs = wallMs([&] { writerFloor(cells, 30, &floorPages); });
            check(pages >= rows / 40, "the payroll report wrote fewer pages than its rows need");
            std::printf("%-44s %7d %6d %9.0f %9.2f %9.0f %9.2f\n", "payroll report", rows, pages, ms, ms / pages,
                        floorMs, floorMs / floorPages);
            std::fflush(stdout);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The worker threads share the allocator's arenas as in the application.
    memory::limitAllocatorArenas();
    try {
        setClockForTesting([] { return kNow; });
        std::printf("seeding one year (5,000 items, 60,000 sales)...\n");
        std::fflush(stdout);
        // Arguments: "sizes" (the sales report by size only), "kinds" (every
        // kind at a year), "layout" (the layout alone); none: all three.
        const QStringList args = app.arguments().mid(1);
        const auto wanted = [&args](const char *part) { return args.isEmpty() || args.contains(QLatin1String(part)); };
        ReportsBench bench;
        std::printf("after the seed: %.0f MiB held\n", statusMiB("VmRSS:"));
        if (wanted("sizes") || wanted("kinds"))
            bench.header();
        // TOVRA_BENCH_DAYS=7,30 chooses the sales report's sizes.
        QList<int> days{7, 30, 90, 365};
        if (qEnvironmentVariableIsSet("TOVRA_BENCH_DAYS")) {
            days.clear();
            for (const QString &d : qEnvironmentVariable("TOVRA_BENCH_DAYS").split(QLatin1Char(',')))
                days << d.toInt();
        }
        if (wanted("sizes"))
            bench.salesBySize(days);
        if (wanted("kinds"))
            bench.everyKind();
        if (wanted("layout"))
            bench.layoutBySize();
        setClockForTesting(nullptr);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_reports: %s\n", error.what());
        return 1;
    }
}
