// The application itself on the business of one year (5,000 items, 20,000
// batches, 2,000 customers, 60,000 sales), in its own window with its router,
// shared lists and sync engine (the service unreachable: an offline day).
//
// "signin" (the default): from the PIN's last digit on the real sign-in
// screen to the home showing its figures, with the shared lists holding the
// year's items and customers, and a frame of the window drawn. Reported:
// the wall time, the interface thread's CPU time and its longest stall (the
// widest gap between two beats of a 5 ms timer). Each run checks the home's
// figures and the lists' sizes.
//
// "visit": signs in once, shows the home, then opens every screen of the
// menu one after another, the year's profit and loss and a 30-day sales
// report with their previews; prints the process's resident memory after
// each (beside what the allocator has handed out and not had back: the
// live heap) and the peak of the whole visit, and counts the screens shown. The
// year's file is made beforehand by another process (this program with
// "seed <file>"), so the figures are what the application holds.
// With TOVRA_BENCH_TURNS=<ms>, each sign-in's turns of the interface thread
// that took that long or more are printed after it (turn_trace.h).
// See bench/README.md.

#include "seed.h"

#include "core/api/api_client.h"
#include "core/api/secure_store.h"
#include "core/providers/shared_data.h"
#include "core/providers/sync_engine.h"
#include "core/storage/background.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/widgets/num_pad.h"
#include "core/widgets/report_preview.h"
#include "features/home/home_screen.h"
#include "features/reports/report_generation.h"
#include "features/start/app_window.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"

#include "screen_timing.h"
#include "turn_trace.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint64_t kSignInSeed = 20261216;
const DateTime kNow = DateTime::fromLocal(2024, 12, 31, 20, 0, 0, 0);
const QString kPhone = QStringLiteral("08030000001");
const QString kPin = QStringLiteral("2468");

using namespace screenbench;

// What the allocator has handed out and not had back, in MiB.
double heapInUseMiB()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

template<typename T = QWidget>
T *shownChild(QWidget *root, const QString &name)
{
    for (T *candidate : root->findChildren<T *>(name)) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

// A tap as the button takes it. Not through QTest's mouse events: on the
// offscreen platform each leaves a point on the pointing device that every
// later enter and leave event looks through, which grows into seconds of
// work over a run.
void tap(QWidget *widget, const char *what)
{
    auto *button = qobject_cast<QAbstractButton *>(widget);
    check(button && button->isVisible(), what);
    button->click();
}

// Runs the event loop for a few turns, so that what a screen posted to
// itself (a layout, a list's first part) has run.
void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// The seeding child's answer on its standard output: the business's and the
// owner's ids, then each item's and each customer's id, one a line, under
// their headings.
void seedAndTell(const QString &file)
{
    const YearBusiness year = seedYearBusiness(file, kSignInSeed);
    QByteArray out = year.bizId.toUtf8() + '\n' + year.ownerId.toUtf8() + "\nitems\n";
    for (const QString &id : year.seeded.itemIds)
        out += id.toUtf8() + '\n';
    out += "customers\n";
    for (const QString &id : year.seeded.customerIds)
        out += id.toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

YearBusiness seedInAnotherProcess(const QString &file)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("seed"), file});
    check(child.waitForFinished(10 * 60 * 1000), "the seeding process did not end");
    check(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, "the seeding process failed");
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    const qsizetype items = lines.indexOf("items");
    const qsizetype customers = lines.indexOf("customers");
    check(lines.size() > 4 && items == 2 && customers > items, "the seeding process said nothing usable");
    YearBusiness year;
    year.bizId = QString::fromUtf8(lines[0]);
    year.ownerId = QString::fromUtf8(lines[1]);
    for (qsizetype i = items + 1; i < customers; ++i)
        year.seeded.itemIds << QString::fromUtf8(lines[i]);
    for (qsizetype i = customers + 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            year.seeded.customerIds << QString::fromUtf8(lines[i]);
    }
    check(year.seeded.itemIds.size() == 5000 && year.seeded.customerIds.size() == 2000,
          "the seeded file holds other lists than a year's");
    return year;
}

struct SignInRun
{
    double wall = 0;
    double cpu = 0;
    double longestStall = 0;
};

struct SignInBench
{
    QTemporaryDir dir;
    QString file;
    Seeded seeded;
    QString bizId;
    QString ownerId;
    std::shared_ptr<MemorySecureStore> keys = std::make_shared<MemorySecureStore>();
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<AppDatabase> store;

    // `seedElsewhere`: the year's file is made by another process (this
    // program with "seed"), so that this one holds only what the
    // application itself reads and keeps, as on a user's computer.
    explicit SignInBench(bool seedElsewhere)
    {
        check(dir.isValid(), "no temporary directory");
        file = dir.filePath(QStringLiteral("tovra.db"));
        const YearBusiness year = seedElsewhere ? seedInAnotherProcess(file) : seedYearBusiness(file, kSignInSeed);
        bizId = year.bizId;
        ownerId = year.ownerId;
        seeded = year.seeded;
        // Nothing listens there: every request fails at once, as on a day
        // without the network.
        client = std::make_unique<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), keys);
        store = std::make_unique<AppDatabase>(file);
        store->setApiClient(client.get());
        store->setMeta(QStringLiteral("app_mode_choice"), QStringLiteral("business"));
        // The owner's PIN kept here, as after a first online sign-in.
        store->setSession(ownerId);
        store->updateUserPin(ownerId, kPin);
        store->clearSession();
    }

    // The window at the PIN step with three digits typed; the fourth is
    // `last`, which the caller taps.
    std::unique_ptr<AppWindow> toLastDigit(QAbstractButton **last)
    {
        auto window = startApplication(*store);
        Router *router = window->router();
        waitUntil([&] { return router->location() == QStringLiteral("/landing") && router->currentScreen()
                               && router->currentScreen()->isVisible(); });
        tap(shownChild(router->currentScreen(), QStringLiteral("signInButton")), "no Sign In button");
        waitUntil([&] { return router->location() == QStringLiteral("/login"); });
        auto *phone = shownChild<QLineEdit>(router->currentScreen(), QStringLiteral("phoneField"));
        check(phone != nullptr, "no phone field");
        QTest::keyClicks(phone, kPhone);
        tap(shownChild(router->currentScreen(), QStringLiteral("continueButton")), "no Continue button");
        NumPad *pad = nullptr;
        waitUntil([&] { return (pad = shownChild<NumPad>(router->currentScreen(), QStringLiteral("numPad"))); });
        for (int i = 0; i < kPin.size() - 1; ++i)
            tap(pad->keyButton(QString(kPin.at(i))), "no key on the pad");
        settle();
        *last = pad->keyButton(QString(kPin.back()));
        return window;
    }

    HomeScreen *homeOf(AppWindow &window) const
    {
        Router *router = window.router();
        if (router->location() != QStringLiteral("/home") || !router->currentScreen())
            return nullptr;
        auto *home = qobject_cast<HomeScreen *>(router->currentScreen());
        if (!home)
            home = router->currentScreen()->findChild<HomeScreen *>();
        return home && home->isVisible() ? home : nullptr;
    }

    // The home with its figures and all its parts, and the lists with the
    // whole year.
    bool homeShown(AppWindow &window) const
    {
        HomeScreen *home = homeOf(window);
        SharedData *data = window.sharedData();
        return home && !home->reading() && !home->building() && !home->todaySales().isEmpty()
               && data->inventoryProvider().current().size() == seeded.itemIds.size()
               && data->customersProvider().current().size() == seeded.customerIds.size()
               && data->scopedInventoryProvider().status() == LoadStatus::loaded;
    }

    std::unique_ptr<AppWindow> signIn(SignInRun &run)
    {
        QAbstractButton *last = nullptr;
        auto window = toLastDigit(&last);
        StallWatch stalls;
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadMs();
        TracingApplication::instance()->startTracing();
        tap(last, "no last key");
        waitUntil([&] { return homeShown(*window); });
        settle();
        QElapsedTimer grab;
        grab.start();
        const QImage frame = window->grab().toImage();
        const double grabMs = double(grab.nsecsElapsed()) / 1e6;
        run.cpu = threadMs() - cpu;
        run.wall = double(wall.nsecsElapsed()) / 1e6;
        stalls.stop();
        TracingApplication::printTurns(TracingApplication::instance()->stopTracing());
        if (TracingApplication::tracing())
            std::printf("    the frame drawn at the end: %.1f ms\n", grabMs);
        run.longestStall = double(stalls.longestMs);
        check(!frame.isNull(), "no frame of the home");
        check(homeShown(*window), "the home lost its figures");
        return window;
    }

    // The sync runs the window started end before it goes; the next run
    // starts at the landing.
    void signOut(std::unique_ptr<AppWindow> window)
    {
        if (SyncEngine *engine = window->syncEngine()) {
            const auto hold = engine->hold();
            waitUntil([engine] { return !engine->pushRunning() && !engine->pullRunning(); });
        }
        window.reset();
        store->clearSession();
        settle();
    }

    void signIns(int runs)
    {
        std::vector<double> walls, cpus, stallsMs;
        for (int i = 0; i < runs; ++i) {
            SignInRun run;
            auto window = signIn(run);
            std::printf("  run %d: wall %.1f ms, interface CPU %.1f ms, longest stall %.1f ms\n", i + 1, run.wall, run.cpu,
                        run.longestStall);
            std::fflush(stdout);
            walls.push_back(run.wall);
            cpus.push_back(run.cpu);
            stallsMs.push_back(run.longestStall);
            signOut(std::move(window));
        }
        const int rows = int(seeded.itemIds.size() + seeded.customerIds.size());
        figures().push_back({QStringLiteral("Sign-in: last digit to the home, wall"), rows, medianOf(walls),
                             QStringLiteral("-")});
        figures().push_back({QStringLiteral("Sign-in: interface-thread CPU"), rows, medianOf(cpus), QStringLiteral("-")});
        figures().push_back({QStringLiteral("Sign-in: longest stall (wall)"), rows, medianOf(stallsMs),
                             QStringLiteral("50 ms")});
        figures().push_back({QStringLiteral("Sign-in: worst run's longest stall"), rows,
                             *std::max_element(stallsMs.begin(), stallsMs.end()), QStringLiteral("50 ms")});
    }

    // ---- every screen once -------------------------------------------------

    struct Step
    {
        QString what;
        double heldMiB = 0;
        bool shown = false;
        // What the allocator has handed out and not had back (live), beside
        // the resident figure, which also counts what it keeps free.
        double liveMiB = heapInUseMiB();
    };


    // Each step is printed as it is taken too, so a visit that stops on one
    // screen still says how far it came and what it held by then.
    static void addStep(std::vector<Step> &steps, Step step)
    {
        std::printf("  %-42s %8.1f MiB (live %.1f) %s\n", step.what.toUtf8().constData(), step.heldMiB, step.liveMiB,
                    step.shown ? "" : "(not shown)");
        std::fflush(stdout);
        steps.push_back(std::move(step));
    }

    static QString top(Router &router) { return router.location(); }

    // Opens `route` (a tab by go, any other page by push) and waits until it
    // shows; its first reads are given the time they take.
    bool visit(AppWindow &window, const QString &route, bool tab)
    {
        Router &router = *window.router();
        if (tab)
            router.go(route);
        else
            router.push(route);
        try {
            waitUntil([&] { return top(router) == route && router.currentScreen() && router.currentScreen()->isVisible(); },
                      20000);
        } catch (const std::exception &) {
            return false;
        }
        // What the screen reads on workers lands within a few turns of the
        // loop: the memory is taken once the background is idle and the
        // loop has run for 300 ms more.
        waitUntil([] { return background::inFlight() == 0; }, 20000);
        bool later = false;
        QTimer::singleShot(300, [&later] { later = true; });
        waitUntil([&later] { return later; });
        window.grab();
        return top(router) == route;
    }

    void backTo(AppWindow &window, const QString &route)
    {
        Router &router = *window.router();
        router.go(route);
        waitUntil([&] { return top(router) == route; });
        settle();
    }

    bool report(AppWindow &window, ReportType type, int days, const QString &what, std::vector<Step> &steps)
    {
        Router &router = *window.router();
        if (!visit(window, QStringLiteral("/reports"), false))
            return false;
        ReportJob job;
        job.type = type;
        job.request.business = *store->getBusiness();
        job.request.owner = true;
        job.request.period = ReportPeriod::custom;
        job.request.range = ReportRange{kNow.date().addDays(-(days - 1)), kNow.date()};
        bool done = false;
        QCoro::Task<void> task = [](QWidget *from, AppDatabase *store, ReportJob job, bool *done) -> QCoro::Task<void> {
            try {
                co_await generateReport(from, *store, std::move(job));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "bench_signin: the report failed: %s\n", e.what());
            }
            *done = true;
        }(router.currentScreen(), store.get(), job, &done);
        ReportPreviewPage *preview = nullptr;
        // An earlier report's preview may still be a hidden child of the
        // window: the one wanted is the one shown.
        waitUntil(
            [&] {
                preview = nullptr;
                for (ReportPreviewPage *page : window.findChildren<ReportPreviewPage *>())
                    if (page->isVisible())
                        preview = page;
                return done || preview != nullptr;
            },
            20 * 60 * 1000);
        if (!preview)
            return false;
        settle();
        window.grab();
        const bool shown = preview->pageCount() > 0;
        addStep(steps, {what + QStringLiteral(" (%1 pages)").arg(preview->pageCount()), processMiB("VmRSS:"), shown});
        auto *back = preview->findChild<QToolButton *>(QStringLiteral("titleBarBack"));
        check(back != nullptr, "no way back from the preview");
        back->click();
        waitUntil([&] { return done; });
        backTo(window, QStringLiteral("/home"));
        return shown;
    }

    void everyScreen()
    {
        resetPeakMemory();
        std::vector<Step> steps;
        addStep(steps, {QStringLiteral("the store open, no window yet"), processMiB("VmRSS:"), true});
        SignInRun run;
        auto window = signIn(run);
        addStep(steps, {QStringLiteral("signed in, the home shown"), processMiB("VmRSS:"), true});
        const QStringList tabs{QStringLiteral("/stock"), QStringLiteral("/sales"), QStringLiteral("/menu")};
        const QStringList pages{
            QStringLiteral("/credit"),          QStringLiteral("/customers"),     QStringLiteral("/promotions"),
            QStringLiteral("/students"),        QStringLiteral("/accounts"),      QStringLiteral("/pos"),
            QStringLiteral("/pos/reports"),     QStringLiteral("/pos/settings"),  QStringLiteral("/analytics"),
            QStringLiteral("/chat"),            QStringLiteral("/staff"),         QStringLiteral("/positions"),
            QStringLiteral("/payroll-history"), QStringLiteral("/marketing"),     QStringLiteral("/connect"),
            QStringLiteral("/locations"),       QStringLiteral("/stock-movement"), QStringLiteral("/stock-count"),
            QStringLiteral("/waybills"),        QStringLiteral("/production"),    QStringLiteral("/profile"),
            QStringLiteral("/voice"),           QStringLiteral("/counter"),       QStringLiteral("/reports"),
            QStringLiteral("/proforma"),        QStringLiteral("/invoices"),      QStringLiteral("/stock-table"),
            QStringLiteral("/sales-book"),      QStringLiteral("/notifications"), QStringLiteral("/expenses"),
            QStringLiteral("/audit-log"),       QStringLiteral("/returns")};
        int wanted = 0;
        int shown = 0;
        for (const QString &route : tabs) {
            ++wanted;
            const bool ok = visit(*window, route, true);
            shown += ok;
            addStep(steps, {route, processMiB("VmRSS:"), ok});
        }
        backTo(*window, QStringLiteral("/home"));
        for (const QString &route : pages) {
            ++wanted;
            const bool ok = visit(*window, route, false);
            shown += ok;
            addStep(steps, {route, processMiB("VmRSS:"), ok});
            backTo(*window, QStringLiteral("/home"));
        }
        wanted += 2;
        shown += report(*window, ReportType::profitLoss, 366, QStringLiteral("the year's profit and loss"), steps);
        shown += report(*window, ReportType::salesReport, 30, QStringLiteral("a 30-day sales report"), steps);
        QCoreApplication::processEvents();
        addStep(steps, {QStringLiteral("back at the home"), processMiB("VmRSS:"), true});
        const double peak = processMiB("VmHWM:");

        std::printf("\n%-44s %10s %10s %6s\n", "after (each screen once)", "held MiB", "live MiB", "shown");
        for (const Step &step : steps)
            std::printf("%-44s %10.1f %10.1f %6s\n", step.what.toUtf8().constData(), step.heldMiB, step.liveMiB,
                        step.shown ? "yes" : "NO");
        double mostHeld = 0;
        for (const Step &step : steps)
            mostHeld = std::max(mostHeld, step.heldMiB);
        std::printf("\nscreens shown: %d of %d; most held after a screen %.1f MiB; peak of the visit %.1f MiB "
                    "(goal: under 150 MB = 143.1 MiB)\n",
                    shown, wanted, mostHeld, peak);
        std::fflush(stdout);
        signOut(std::move(window));
        check(shown == wanted, "a screen did not show");
    }
};

} // namespace

int main(int argc, char **argv)
{
    TracingApplication app(argc, argv);
    try {
        prepareApplication(app);
        setClockForTesting([] { return kNow; });
        if (argc > 2 && qstrcmp(argv[1], "seed") == 0) {
            seedAndTell(QString::fromLocal8Bit(argv[2]));
            return 0;
        }
        const bool visitAll = argc > 1 && qstrcmp(argv[1], "visit") == 0;
        std::printf("seeding one year (5,000 items, 2,000 customers, 60,000 sales)%s...\n",
                    visitAll ? " in another process" : "");
        std::fflush(stdout);
        SignInBench bench(visitAll);
        if (visitAll) {
            bench.everyScreen();
        } else {
            const int runs =
                qEnvironmentVariableIsSet("TOVRA_BENCH_RUNS") ? qEnvironmentVariableIntValue("TOVRA_BENCH_RUNS") : 5;
            bench.signIns(std::max(runs, 1));
            printFigures();
        }
        setClockForTesting(nullptr);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_signin: %s\n", error.what());
        return 1;
    }
}
