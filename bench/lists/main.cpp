// The lists that grow with the business, on the business of one year: the
// Sales tab opening with 200, 400 and 800 sales today and with the month,
// a keystroke of its search, and KeyedListModel::apply of 5,000 rows in
// reverse order. Each figure is interface-thread work: the CPU time of the
// main thread (CLOCK_THREAD_CPUTIME_ID), so the read that runs on a worker
// and the waits for it are not counted, while building the screen, taking
// the read, laying the cards out and drawing a frame are. Every run checks
// its own work (the rows the list shows against the store's own count).
// See bench/README.md.

#include "seed.h"
#include "store_side.h"
#include "year_app.h"

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sale_recording.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/helpers.h"
#include "core/theme/theme.h"
#include "features/sales/sales_list_rules.h"
#include "features/sales/counter_sale_screen.h"
#include "features/sales/sales_list_screen.h"
#include "features/screens.h"
#include "shared/models/sale.h"
#include "shared/utils/date_time.h"
#include "core/widgets/card_list.h"
#include "core/router/router.h"
#include "core/widgets/keyed_list_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QAbstractEventDispatcher>

#include "screen_timing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint64_t kListsSeed = 20250305;
// The last day of the seeded year is "today".
const DateTime kNow = DateTime::fromLocal(2024, 12, 31, 20, 0, 0, 0);

using namespace screenbench;

// Copies `count` sales of other days to today (new ids, their own times of
// day), straight through SQL on a connection of the benchmark's own.
void addSalesToday(const QString &file, int count, int serial)
{
    const QString name = QStringLiteral("bench_lists_writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        check(db.open(), "cannot open the file to add sales");
        QSqlQuery q(db);
        check(q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.moved")), "drop");
        check(q.exec(QStringLiteral("CREATE TEMP TABLE moved AS SELECT * FROM sales WHERE voided = 0 "
                                    "AND created_at < '2024-12-01' ORDER BY created_at LIMIT %1 OFFSET %2")
                         .arg(count)
                         .arg(serial * 1000)),
              "copy");
        check(q.exec(QStringLiteral(
                  "UPDATE temp.moved SET id = lower(printf('%s-%s-4%s-8%s-%s', hex(randomblob(4)), hex(randomblob(2)), "
                  "substr(hex(randomblob(2)), 2), substr(hex(randomblob(2)), 2), hex(randomblob(6)))), "
                  "created_at = '2024-12-31' || substr(created_at, 11)")),
              "move");
        check(q.exec(QStringLiteral("INSERT INTO sales SELECT * FROM temp.moved")), "insert");
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

struct Bench : YearApp
{
    std::vector<double> m_rest; // the later batches of the last open

    void refreshAfterSale(int runs, bool withScreen);

    Bench() : YearApp(kListsSeed) {}

    // What the period shows, by the store's own read on this thread.
    int expected(const QString &period, const QString &search = {})
    {
        const QList<Sale> read = saleslist::readPeriod(*store, data->businessProvider()->id, std::nullopt, period);
        return int(saleslist::matching(read, search).size());
    }

    // Opens the Sales tab at the period and waits for its read; the
    // interface-thread time until the list is laid out and drawn once.
    double open(const QString &period, int expectedRows, std::unique_ptr<SalesScreen> &screen)
    {
        const double start = threadMs();
        ScreenArgs args;
        args.appState = state.get();
        args.data = data.get();
        args.store = store.get();
        args.api = service.client.get();
        screen = std::make_unique<SalesScreen>(args);
        if (period != QStringLiteral("today"))
            screen->setPeriod(period);
        screen->resize(1280, 800);
        screen->show();
        // The wait for the worker's read is not interface work, but the
        // event loop turning while it waits is, and it is counted.
        const double beforeWait = threadMs();
        waitUntil([&] { return !screen->reading(); });
        const double afterWait = threadMs();
        QCoreApplication::processEvents();
        CardList *list = screen->findChild<CardList *>(QStringLiteral("salesList"));
        list->doItemsLayout();
        const double laidOut = threadMs();
        const QImage frame = screen->grab().toImage();
        const double ms = threadMs() - start;
        // The cards below the first screen are laid out a batch per turn of
        // the event loop; their work is counted apart.
        const double beforeRest = threadMs();
        int same = 0;
        for (int last = -1; same < 3;) {
            QCoreApplication::processEvents();
            const int height = list->verticalScrollBar()->maximum();
            same = height == last ? same + 1 : 0;
            last = height;
        }
        m_rest.push_back(threadMs() - beforeRest);
        if (qEnvironmentVariableIsSet("TOVRA_BENCH_PHASES"))
            std::printf("  open %s: make %.1f, read taken %.1f, layout %.1f, frame %.1f ms\n",
                        period.toUtf8().constData(), beforeWait - start, afterWait - beforeWait, laidOut - afterWait,
                        threadMs() - laidOut);
        check(!frame.isNull(), "no frame");
        check(list->model()->rowCount() == expectedRows, "the list does not show the period's sales");
        check(int(screen->shownSales().size()) == expectedRows, "the screen does not hold the period's sales");
        return ms;
    }

    // One keystroke of the search: the filter, the list's new layout and a
    // frame.
    double keystroke(SalesScreen &screen, QChar key, const QString &period)
    {
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("salesSearch"));
        CardList *list = screen.findChild<CardList *>(QStringLiteral("salesList"));
        const double start = threadMs();
        QTest::keyClick(search, key.toLatin1());
        QCoreApplication::processEvents();
        const double filtered = threadMs();
        list->doItemsLayout();
        const double laidOut = threadMs();
        const QImage frame = screen.grab().toImage();
        const double ms = threadMs() - start;
        if (qEnvironmentVariableIsSet("TOVRA_BENCH_PHASES"))
            std::printf("  keystroke %s: filter and apply %.1f, layout %.1f, frame %.1f ms\n",
                        period.toUtf8().constData(), filtered - start, laidOut - filtered, threadMs() - laidOut);
        check(!frame.isNull(), "no frame");
        check(list->model()->rowCount() == expected(period, search->text()), "the search shows other rows");
        return ms;
    }

    void salesTab(const QString &label, const QString &period, int runs = 5)
    {
        const int rows = expected(period);
        std::vector<double> opens, keys;
        m_rest.clear();
        for (int run = 0; run < runs; ++run) {
            std::unique_ptr<SalesScreen> screen;
            opens.push_back(open(period, rows, screen));
            // "a", "ab" then back: what typing and correcting costs.
            keys.push_back(keystroke(*screen, QLatin1Char('a'), period));
            keys.push_back(keystroke(*screen, QLatin1Char('n'), period));
            auto *search = screen->findChild<QLineEdit *>(QStringLiteral("salesSearch"));
            const double start = threadMs();
            QTest::keyClick(search, Qt::Key_Backspace);
            QCoreApplication::processEvents();
            screen->findChild<CardList *>(QStringLiteral("salesList"))->doItemsLayout();
            screen->grab();
            keys.push_back(threadMs() - start);
            screen.reset();
            QCoreApplication::processEvents();
        }
        figures().push_back({QStringLiteral("Sales tab, ") + label + QStringLiteral(": open"), rows, medianOf(opens),
                             QStringLiteral("100 ms")});
        figures().push_back({QStringLiteral("  then the cards below, a batch per turn"), rows, medianOf(m_rest),
                             QStringLiteral("-")});
        figures().push_back({QStringLiteral("Sales tab, ") + label + QStringLiteral(": keystroke of the search"), rows,
                             medianOf(keys), QStringLiteral("16 ms")});
    }
};

// The counter after a recorded sale: a sale of three stocked items at the
// default branch through AppDatabase::recordSale (untimed, its push
// finished untimed), then the refresh step and the reloads of the lists the
// counter watches, on the event loop, until none is out of date. The two
// steps take turns: refreshAll reads each written list whole, refreshChanged
// reads the rows written. After the runs the lists must hold what a fresh
// read of the file gives, or the program stops.
void Bench::refreshAfterSale(int runs, bool withScreen)
{
    SharedData &d = *data;
    // With the counter shown, its catalogue's rebuild on the lists' news is
    // counted too.
    std::unique_ptr<CounterSaleScreen> counter;
    if (withScreen) {
        ScreenArgs args;
        args.appState = state.get();
        args.data = data.get();
        args.store = store.get();
        args.api = service.client.get();
        // The counter's open: made, shown at 1280x800 and painted once, a
        // few times over (the last one stays for the sales below).
        std::vector<double> opens;
        for (int open = 0; open < 5; ++open) {
            const double start = threadMs();
            counter = std::make_unique<CounterSaleScreen>(args);
            counter->resize(1280, 800);
            counter->show();
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            counter->grab();
            opens.push_back(threadMs() - start);
            if (open < 4)
                counter.reset();
        }
        figures().push_back({QStringLiteral("Counter open (shown, one frame)"),
                             int(d.finishedProductsProvider().current().size()), medianOf(opens),
                             QStringLiteral("100 ms")});
    }
    // The lists the counter's catalogue follows (checkoutui::followCatalogue).
    const QList<SharedList *> watched{&d.finishedProductsProvider(), &d.inventoryProvider(), &d.servicesProvider(),
                                      &d.combosProvider(), &d.employeesProvider(), &d.locationsProvider()};
    QObject watcher;
    int announced = 0;
    for (SharedList *list : watched)
        QObject::connect(list, &SharedValue::changed, &watcher, [&announced] { ++announced; });
    for (SharedList *list : watched)
        list->ensure();
    d.scopedInventoryProvider().ensure();
    const QList<SharedList *> made{&d.inventoryProvider(), &d.allBatchesProvider(), &d.scopedInventoryProvider(),
                                   &d.finishedProductsProvider()};

    // Items with stock for every sale of the run at the default branch.
    const QString branch = seeded.locationIds.first();
    QHash<QString, qint64> stock;
    for (const InventoryBatch &batch : d.allBatchesProvider().value()) {
        if (batch.locationId == branch)
            stock[batch.itemId] += batch.qty;
    }
    QStringList items;
    for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
        if (it.value() >= 2 * runs)
            items << it.key();
    }
    items.sort();
    check(items.size() >= 3, "no stocked items for the sales");

    std::vector<double> whole, rows;
    int wholeBatches = 0;
    for (int run = 0; run < 2 * runs; ++run) {
        SaleRecording recording;
        Sale &sale = recording.sale;
        sale.id = generateId();
        sale.bizId = data->businessProvider()->id;
        sale.ref = generateRef();
        sale.locationId = branch;
        sale.staffId = ownerId;
        sale.createdAt = nowLocal();
        for (int n = 0; n < 3; ++n) {
            SaleItem line;
            line.id = items.at((run * 3 + n) % items.size());
            line.name = QStringLiteral("Item");
            line.qty = 1;
            line.price = 1500;
            line.total = 1500;
            line.costPrice = 1000;
            sale.items << line;
            sale.total += line.total;
            recording.stock.append({line.id, 1});
        }
        recording.received = sale.total;
        recording.incomeDescription = QStringLiteral("Cash sale");
        store->recordSale(recording);
        waitUntil([] { return background::inFlight() == 0; });

        const bool wholeStep = run % 2 == 0;
        const double start = threadMs();
        wholeStep ? d.refreshAll() : d.refreshChanged();
        const double stepped = threadMs();
        for (int turn = 0; turn < 10 && std::any_of(made.begin(), made.end(), [](SharedList *l) { return l->isStale(); });
             ++turn)
            QCoreApplication::processEvents();
        const double loaded = threadMs();
        double updated = loaded;
        if (counter) {
            // The catalogue follows once, on a zero timer after the news.
            QCoreApplication::processEvents();
            updated = threadMs();
            counter->grab();
        }
        const double ms = threadMs() - start;
        if (qEnvironmentVariableIsSet("TOVRA_BENCH_PHASES"))
            std::printf("  %s%s: step %.2f, lists %.2f, catalogue %.2f, frame %.2f ms\n",
                        wholeStep ? "refreshAll" : "refreshChanged", counter ? " (counter)" : "", stepped - start,
                        loaded - stepped, updated - loaded, threadMs() - updated);
        check(std::none_of(made.begin(), made.end(), [](SharedList *l) { return l->isStale(); }),
              "a watched list did not load again");
        (wholeStep ? whole : rows).push_back(ms);
        if (wholeStep)
            wholeBatches = int(d.allBatchesProvider().current().size());
    }
    check(announced > 0, "the watched lists never changed");

    SharedData fresh(*store, *service.client);
    fresh.setAppState(state.get());
    const QList<SharedList *> freshLists{&fresh.inventoryProvider(), &fresh.allBatchesProvider(),
                                         &fresh.scopedInventoryProvider(), &fresh.finishedProductsProvider()};
    for (int i = 0; i < made.size(); ++i) {
        freshLists[i]->ensure();
        check(made[i]->toJson() == freshLists[i]->toJson(), "a refreshed list differs from a fresh read");
    }
    const int itemCount = int(d.inventoryProvider().current().size());
    const QString where = withScreen ? QStringLiteral(", counter shown") : QString();
    figures().push_back({QStringLiteral("After a sale: refreshAll (whole lists)") + where, itemCount + wholeBatches,
                         medianOf(whole), QStringLiteral("-")});
    figures().push_back({QStringLiteral("After a sale: refreshChanged (rows written)") + where,
                         itemCount + wholeBatches, medianOf(rows), withScreen ? QStringLiteral("-") : QStringLiteral("5 ms")});
}

void applyReversed()
{
    QList<Sale> rows;
    for (int i = 0; i < 5000; ++i) {
        Sale s;
        s.id = QStringLiteral("s%1").arg(i);
        s.ref = QStringLiteral("QV-%1").arg(i);
        s.total = i;
        s.type = QStringLiteral("cash");
        s.createdAt = kNow.addSecs(-i);
        rows << s;
    }
    std::vector<double> plain, viewed;
    for (int run = 0; run < 7; ++run) {
        KeyedListModel<Sale> model([](const Sale &s) { return s.id; },
                                   [](const Sale &s, int role) -> QVariant {
                                       return role == Qt::DisplayRole ? QVariant(s.ref) : QVariant();
                                   });
        model.apply(rows);
        QList<Sale> reversed = rows;
        std::reverse(reversed.begin(), reversed.end());
        const double start = threadMs();
        model.apply(reversed);
        plain.push_back(threadMs() - start);
        check(model.rowCount() == 5000 && model.at(0).id == QStringLiteral("s4999"), "apply did not reverse");

        // With a view holding a current row and selection.
        QListView view;
        view.setModel(&model);
        view.setCurrentIndex(model.index(10));
        const double startViewed = threadMs();
        model.apply(rows);
        viewed.push_back(threadMs() - startViewed);
        check(view.currentIndex().row() == 4989, "the current row did not follow its key");
    }
    figures().push_back({QStringLiteral("KeyedListModel::apply, 5,000 rows reversed"), 5000, medianOf(plain),
                         QStringLiteral("10 ms")});
    figures().push_back({QStringLiteral("  the same with a view holding the current row"), 5000, medianOf(viewed),
                         QStringLiteral("10 ms")});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        registerAreaStyles();
        theme::apply(app);
        setClockForTesting([] { return kNow; });
        // "refresh": the refresh after a sale only.
        const bool refreshOnly = argc > 1 && qstrcmp(argv[1], "refresh") == 0;
        if (refreshOnly) {
            Bench bench;
            bench.refreshAfterSale(15, false);
            bench.refreshAfterSale(5, true);
            printFigures();
            setClockForTesting(nullptr);
            return 0;
        }
        applyReversed();

        std::printf("seeding one year (60,000 sales)...\n");
        std::fflush(stdout);
        Bench bench;
        std::printf("today already has %d sales\n", bench.expected(QStringLiteral("today")));
        int serial = 0;
        for (const int target : {200, 400, 800}) {
            const int have = bench.expected(QStringLiteral("today"));
            if (target > have)
                addSalesToday(bench.file, target - have, serial++);
            bench.salesTab(QString::number(target) + QStringLiteral(" sales today"), QStringLiteral("today"));
        }
        bench.salesTab(QStringLiteral("this month"), QStringLiteral("month"));
        bench.refreshAfterSale(15, false);
        bench.refreshAfterSale(5, true);
        printFigures();
        setClockForTesting(nullptr);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_lists: %s\n", error.what());
        return 1;
    }
}
