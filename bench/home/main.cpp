// The home dashboard and the analytics screen on the business of one year
// (5,000 items, 60,000 sales with their income, 20,000 expenses, 10,000
// agent transactions): the screens' open to their figures and the home's
// refresh after a sale, as interface-thread CPU time (CLOCK_THREAD_CPUTIME_ID:
// the reads run on a worker and the waits for them are not counted, while
// building the screen, taking the read, computing the figures, laying out
// and drawing a frame are), and the one read behind them, timed on the
// calling thread as the worker runs it (wall time), whole and in its parts.
// Every run checks its own work against the store. See bench/README.md.

#include "seed.h"
#include "store_side.h"
#include "year_app.h"

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/theme/theme.h"
#include "features/home/analytics_screen.h"
#include "features/home/home_rules.h"
#include "features/home/home_screen.h"
#include "features/screens.h"
#include "shared/models/dashboard_records.h"
#include "shared/models/sale.h"
#include "shared/utils/date_time.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "screen_timing.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint64_t kHomeSeed = 20251216;
const DateTime kNow = DateTime::fromLocal(2024, 12, 31, 20, 0, 0, 0);

using namespace screenbench;

// A page built or changed on the event loop lays itself out over a few
// turns (a layout's news goes up to the scroll area one posted event at a
// time): these run before the frame is drawn, so the frame is the page as
// it is shown, not half laid out.
void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

double wallMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct HomeBench : YearApp
{
    HomeBench() : YearApp(kHomeSeed)
    {
        // The lists the home shows from memory, loaded as the shell would
        // have before the Home tab opens.
        data->scopedInventoryProvider().value();
        data->customersProvider().value();
    }

    ScreenArgs args() const
    {
        ScreenArgs a;
        a.appState = state.get();
        a.data = data.get();
        a.store = store.get();
        a.api = service.client.get();
        return a;
    }

    // The read itself, as the worker runs it, whole and in its parts.
    void reads(int runs = 7)
    {
        const DashboardRequest home = home::dashboardRequest(bizId, std::nullopt, false);
        const DashboardRequest analytics = home::dashboardRequest(bizId, std::nullopt, true);
        DashboardRequest noNames = home;
        noNames.soldSince = home.to; // no line names: the part they cost
        std::vector<double> homeMs, analyticsMs, salesMs, incomeMs, expensesMs, agentMs, noNamesMs;
        // The same reads as this thread's CPU time: on a loaded machine the
        // wall time swings with what else runs, the work done much less.
        std::vector<double> homeCpu, analyticsCpu, noNamesCpu;
        const auto timed = [](std::vector<double> &wall, std::vector<double> &cpu, const std::function<void()> &work) {
            const double start = threadMs();
            wall.push_back(wallMs(work));
            cpu.push_back(threadMs() - start);
        };
        DashboardRecords got;
        int sales = 0, income = 0, expenses = 0, agent = 0;
        for (int run = 0; run < runs; ++run) {
            timed(homeMs, homeCpu, [&] { got = store->getDashboardRecords(home); });
            timed(analyticsMs, analyticsCpu, [&] { store->getDashboardRecords(analytics); });
            timed(noNamesMs, noNamesCpu, [&] { store->getDashboardRecords(noNames); });
            salesMs.push_back(wallMs([&] { sales = int(store->getSales(bizId, home.salesFrom, home.to).size()); }));
            incomeMs.push_back(wallMs([&] { income = int(store->getIncome(bizId, home.salesFrom, home.to).size()); }));
            expensesMs.push_back(
                wallMs([&] { expenses = int(store->getExpenses(bizId, home.recordsFrom, home.to).size()); }));
            agentMs.push_back(
                wallMs([&] { agent = int(store->getPOSTransactions(bizId, home.salesFrom, home.to).size()); }));
        }
        check(got.sales.size() == sales, "the home's read holds other sales than the store's period read");
        // The read leaves out the income a sale or an agent transaction
        // booked (no figure counts it); the rest of the window's is there.
        qsizetype counted = 0;
        for (const IncomeRecord &record : store->getIncome(bizId, home.salesFrom, home.to))
            counted += !record.voided && record.category != IncomeRecord::categorySales &&
                       record.category != IncomeRecord::categoryPosCommission;
        check(got.income.size() == counted, "the home's read holds other income");
        check(!got.recency.lastSaleByCustomer.isEmpty(), "no customer recency");
        const int rows = sales + income + expenses + agent;
        figures().push_back({QStringLiteral("(worker) home's read, whole"), rows, medianOf(homeMs), QStringLiteral("20 ms")});
        figures().push_back({QStringLiteral("(worker) home's read without 60 days of names"), rows,
                             medianOf(noNamesMs), QStringLiteral("-")});
        figures().push_back({QStringLiteral("(worker) analytics' read with the rankings"), rows, medianOf(analyticsMs),
                             QStringLiteral("-")});
        figures().push_back({QStringLiteral("(worker CPU) home's read, whole"), rows, medianOf(homeCpu),
                             QStringLiteral("20 ms")});
        figures().push_back({QStringLiteral("(worker CPU) home's read without names"), rows, medianOf(noNamesCpu),
                             QStringLiteral("-")});
        figures().push_back({QStringLiteral("(worker CPU) analytics' read"), rows, medianOf(analyticsCpu),
                             QStringLiteral("-")});
        figures().push_back({QStringLiteral("(worker) part: sales of the month and 7 days"), sales, medianOf(salesMs),
                             QStringLiteral("20 ms")});
        figures().push_back({QStringLiteral("(worker) part: income of the month"), income, medianOf(incomeMs),
                             QStringLiteral("20 ms")});
        figures().push_back({QStringLiteral("(worker) part: expenses since last month"), expenses,
                             medianOf(expensesMs), QStringLiteral("20 ms")});
        figures().push_back({QStringLiteral("(worker) part: agent txns of the month"), agent, medianOf(agentMs),
                             QStringLiteral("20 ms")});
    }

    double openHome(std::unique_ptr<HomeScreen> &screen)
    {
        const double start = threadMs();
        screen = std::make_unique<HomeScreen>(args());
        screen->resize(1280, 800);
        screen->show();
        const double made = threadMs();
        waitUntil([&] { return !screen->reading(); });
        settle();
        const double shown = threadMs();
        const QImage frame = screen->grab().toImage();
        const double ms = threadMs() - start;
        check(!frame.isNull(), "no frame");
        check(!screen->todaySales().isEmpty(), "the home shows no sale of the last day");
        if (qEnvironmentVariableIsSet("TOVRA_BENCH_PHASES"))
            std::printf("  home open: made and shown %.2f, read taken and page %.2f, frame %.2f ms\n", made - start,
                        shown - made, threadMs() - shown);
        return ms;
    }

    double refreshAfterSale(HomeScreen &screen, int n)
    {
        Sale sale;
        sale.id = QStringLiteral("bench-home-sale-%1").arg(n);
        sale.bizId = bizId;
        sale.ref = QStringLiteral("QVBENCH%1").arg(n);
        sale.total = 1000;
        sale.staffId = QStringLiteral("bench");
        sale.createdAt = kNow.addSecs(-60);
        store->addSale(sale);
        // The sale's push to the fake service (which answers on this
        // thread) is finished untimed, as in bench_lists.
        waitUntil([] { return background::inFlight() == 0; });
        const qsizetype before = screen.todaySales().size();
        const double start = threadMs();
        data->refreshChanged();
        const double stepped = threadMs();
        waitUntil([&] { return !screen.reading() && screen.todaySales().size() == before + 1; });
        settle();
        const double shown = threadMs();
        const QImage frame = screen.grab().toImage();
        const double ms = threadMs() - start;
        check(!frame.isNull(), "no frame");
        if (qEnvironmentVariableIsSet("TOVRA_BENCH_PHASES"))
            std::printf("  home after a sale: step %.2f, lists, read taken and page %.2f, frame %.2f ms\n",
                        stepped - start, shown - stepped, threadMs() - shown);
        return ms;
    }

    double openAnalytics()
    {
        const double start = threadMs();
        AnalyticsScreen screen(args());
        screen.resize(1280, 800);
        screen.show();
        waitUntil([&] { return !screen.reading(); });
        settle();
        const QImage frame = screen.grab().toImage();
        const double ms = threadMs() - start;
        check(!frame.isNull(), "no frame");
        check(!screen.locked(), "the owner's analytics are locked");
        return ms;
    }

    void screens(int runs = 5)
    {
        std::vector<double> opens, refreshes, analytics;
        int sale = 0;
        for (int i = 0; i < runs; ++i) {
            std::unique_ptr<HomeScreen> home;
            opens.push_back(openHome(home));
            refreshes.push_back(refreshAfterSale(*home, ++sale));
            home.reset();
            QCoreApplication::processEvents();
            analytics.push_back(openAnalytics());
            QCoreApplication::processEvents();
        }
        figures().push_back({QStringLiteral("Home: open to its figures"), 0, medianOf(opens), QStringLiteral("20 ms")});
        figures().push_back({QStringLiteral("Home: a sale, refreshChanged, new figures"), 0, medianOf(refreshes),
                             QStringLiteral("20 ms")});
        figures().push_back({QStringLiteral("Analytics: open to its figures"), 0, medianOf(analytics),
                             QStringLiteral("-")});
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
        std::printf("seeding one year (5,000 items, 60,000 sales)...\n");
        std::fflush(stdout);
        // "screens": the screens only, without the reads on their own
        // (for a profile); TOVRA_BENCH_RUNS sets the screens' runs.
        const bool screensOnly = argc > 1 && qstrcmp(argv[1], "screens") == 0;
        const int runs = qEnvironmentVariableIsSet("TOVRA_BENCH_RUNS") ? qEnvironmentVariableIntValue("TOVRA_BENCH_RUNS") : 5;
        HomeBench bench;
        if (!screensOnly)
            bench.reads();
        bench.screens(std::max(runs, 1));
        printFigures();
        setClockForTesting(nullptr);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_home: %s\n", error.what());
        return 1;
    }
}
