// The stock screens on the business of one year (5,000 items, about 20,000
// batches): the stock screen ("/stock") opening and a keystroke of its
// search, and the same for the stock table ("/stock-table"). Each figure is
// interface-thread work: the CPU time of the main thread
// (CLOCK_THREAD_CPUTIME_ID), so the read that runs on a worker and the waits
// for it are not counted, while building the screen, taking the read,
// filtering, laying the cards or rows out and drawing a frame are. For
// comparison the table also shows what reading the items and batches on the
// interface thread would cost. The stock count ("/stock-count") is opened,
// a branch chosen, and searched the same way. Every run checks its own work
// (the rows shown against the store's own read). See bench/README.md.

#include "seed.h"
#include "store_side.h"
#include "year_app.h"

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/card_list.h"
#include "core/widgets/product_grid.h"
#include "features/inventory/stock_count_rules.h"
#include "features/inventory/stock_count_screen.h"
#include "features/inventory/stock_reader.h"
#include "features/inventory/stock_rules.h"
#include "features/inventory/stock_screen.h"
#include "features/inventory/stock_table_screen.h"
#include "features/screens.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/utils/date_time.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "screen_timing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint64_t kStockSeed = 20251215;
// The clock that main installs returns this moment, so the day the screens take as today stays the
// last of 2024 whenever the benchmark is run.
const DateTime kNow = DateTime::fromLocal(2024, 12, 31, 20, 0, 0, 0);

using namespace screenbench;

// One seeded application serves all the measurements. Each of them makes a fresh screen from
// args(), times it with threadMs() and then compares its row count with one worked out from
// `scoped`, so a fast figure from a screen that shows the wrong rows does not pass.
struct Bench : YearApp
{
    QList<InventoryItem> scoped; // the store's own read, for the checks

    // The base class is built first, so `data` can be read here. The list is taken once, so the
    // expected counts stay right only as long as no measurement changes the stock.
    Bench() : YearApp(kStockSeed)
    {
        scoped = data->scopedInventoryProvider().value();
    }

    // The pointers are borrowed from this object, so a screen made with them has to be destroyed
    // before the Bench is. The methods below keep to this by holding their screens in local
    // unique_ptrs.
    ScreenArgs args() const
    {
        ScreenArgs a;
        a.appState = state.get();
        a.data = data.get();
        a.store = store.get();
        a.api = service.client.get();
        return a;
    }

    // Counts what the stock screen and the stock table should list: raw materials are left out and
    // the name must contain the search, whatever its case. Every string contains the empty one, so
    // expectedProducts({}) gives the total without a search.
    int expectedProducts(const QString &search) const
    {
        int n = 0;
        for (const InventoryItem &item : scoped)
            n += !item.isRawMaterial && item.name.contains(search, Qt::CaseInsensitive);
        return n;
    }

    // The stock count leaves out serialized items as well as raw materials, so this number can be
    // lower than expectedProducts() for the same search.
    int expectedCountable(const QString &search) const
    {
        int n = 0;
        for (const InventoryItem &item : scoped)
            n += !item.isRawMaterial && !item.isSerialized && item.name.contains(search, Qt::CaseInsensitive);
        return n;
    }

    // What reading the stock on the interface thread would cost.
    void readOnThisThread()
    {
        std::vector<double> items, batches;
        int itemRows = 0, batchRows = 0;
        const QString bizId = data->businessProvider()->id;
        for (int run = 0; run < 5; ++run) {
            // The list returned is a temporary that is destroyed at the end of the next statement,
            // so each figure covers building the rows and freeing them again. The clock is read
            // afresh before the second call to keep the two reads apart.
            double start = threadMs();
            itemRows = int(store->getInventory(bizId).size());
            items.push_back(threadMs() - start);
            start = threadMs();
            batchRows = int(store->getAllBatches(bizId).size());
            batches.push_back(threadMs() - start);
        }
        // The brackets and the "-" in place of a goal mark these two rows as a comparison, not as
        // a target to meet.
        figures().push_back({QStringLiteral("(getInventory on the interface thread)"), itemRows, medianOf(items),
                             QStringLiteral("-")});
        figures().push_back({QStringLiteral("(getAllBatches on the interface thread)"), batchRows, medianOf(batches),
                             QStringLiteral("-")});
    }

    // The clock starts before the constructor, so building the widgets counts too. The screen is
    // handed back through `screen` because the keystrokes that follow are typed into the same one.
    double openStock(std::unique_ptr<StockScreen> &screen)
    {
        const double start = threadMs();
        screen = std::make_unique<StockScreen>(args());
        screen->resize(1280, 800);
        screen->show();
        // Both conditions are needed: a value may be there while a further read is still under
        // way, and the rows could then change after they were timed.
        waitUntil([&] { return screen->reader().hasValue() && !screen->reader().reading(); });
        QCoreApplication::processEvents();
        auto *list = screen->findChild<CardList *>(QStringLiteral("stockList"));
        // Item views may put their layout off until later. Forcing it here keeps that work inside
        // the measured time, and grab() then paints at once without waiting for a paint event.
        list->doItemsLayout();
        const QImage frame = screen->grab().toImage();
        const double ms = threadMs() - start;
        // The checks come after `ms` is taken, so counting the expected products does not add to
        // the figure.
        check(!frame.isNull(), "no frame");
        check(list->model()->rowCount() == expectedProducts({}), "the stock list does not show every product");
        return ms;
    }

    double stockKey(StockScreen &screen, int key)
    {
        // The field and the list are looked up before the clock starts, since searching the widget
        // tree is no part of a keystroke.
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("stockSearch"));
        auto *list = screen.findChild<CardList *>(QStringLiteral("stockList"));
        const double start = threadMs();
        QTest::keyClick(search, Qt::Key(key));
        QCoreApplication::processEvents();
        list->doItemsLayout();
        const QImage frame = screen.grab().toImage();
        const double ms = threadMs() - start;
        check(!frame.isNull(), "no frame");
        // The expectation uses the text the field holds after the key, so the same check serves
        // letters and Backspace. It relies on the filter having run by the time the frame was
        // drawn.
        check(list->model()->rowCount() == expectedProducts(search->text()), "the search shows other products");
        return ms;
    }

    // Timed like openStock(), but with no separate layout call: what the table needs for its
    // visible part is done when grab() draws it.
    double openTable(std::unique_ptr<StockTableScreen> &screen)
    {
        const double start = threadMs();
        screen = std::make_unique<StockTableScreen>(args());
        screen->resize(1280, 800);
        screen->show();
        waitUntil([&] { return screen->reader().hasValue() && !screen->reader().reading(); });
        QCoreApplication::processEvents();
        const QImage frame = screen->grab().toImage();
        const double ms = threadMs() - start;
        check(!frame.isNull(), "no frame");
        check(screen->model()->rowCount() == expectedProducts({}), "the table does not show every product");
        return ms;
    }

    // Types `key` into the search named `name` and draws a frame; `rows`
    // then must give what `expected` says for the search's text.
    double keystroke(QWidget &screen, const QString &name, int key, const std::function<int()> &rows,
                     const std::function<int(const QString &)> &expected, const char *what)
    {
        auto *search = screen.findChild<QLineEdit *>(name);
        const double start = threadMs();
        QTest::keyClick(search, Qt::Key(key));
        QCoreApplication::processEvents();
        const QImage frame = screen.grab().toImage();
        const double ms = threadMs() - start;
        check(!frame.isNull(), "no frame");
        // `rows` and `expected` are called only now, after the time is taken, so they can be as
        // slow as they like.
        check(rows() == expected(search->text()), what);
        return ms;
    }

    double tableKey(StockTableScreen &screen, int key)
    {
        return keystroke(
            screen, QStringLiteral("stockTableSearch"), key, [&] { return screen.model()->rowCount(); },
            [this](const QString &text) { return expectedProducts(text); }, "the table's search shows other rows");
    }

    // The rows the count lists (made or not).
    static int countRows(StockCountScreen &screen)
    {
        return screen.findChild<ProductGrid *>(QStringLiteral("countGrid"))->count();
    }

    // Opened, its branch chosen (the business has two), to a frame.
    double openCount(std::unique_ptr<StockCountScreen> &screen)
    {
        // Found before the clock starts, so that only the choosing is timed and not the search for
        // a branch.
        const QString branch = stockcount::branches(data->allLocationsProvider().value()).value(0).id;
        const double start = threadMs();
        screen = std::make_unique<StockCountScreen>(args());
        screen->resize(1280, 800);
        screen->show();
        // A screen that has already chosen a branch by itself keeps it; choosing again would add
        // work to the figure.
        if (!screen->selectedLocation())
            screen->selectLocation(branch);
        // Unlike the two opens above, nothing waits for a reader here: the rows have to be listed
        // after this one pass of the event loop, or the check below fails.
        QCoreApplication::processEvents();
        const QImage frame = screen->grab().toImage();
        const double ms = threadMs() - start;
        check(!frame.isNull(), "no frame");
        check(countRows(*screen) == expectedCountable({}), "the count does not list every countable item");
        return ms;
    }

    double countKey(StockCountScreen &screen, int key)
    {
        return keystroke(
            screen, QStringLiteral("countSearch"), key, [&] { return countRows(screen); },
            [this](const QString &text) { return expectedCountable(text); }, "the count's search shows other rows");
    }

    // What the count holds: opened with a branch chosen, then scrolled to
    // its end a screen at a time (each step's deleted rows let go of).
    void countMemory()
    {
        // Runs what earlier screens left posted, so that it does not fall between the two memory
        // readings.
        QCoreApplication::processEvents();
        const double before = processMiB("VmRSS:");
        std::unique_ptr<StockCountScreen> screen;
        openCount(screen);
        const double opened = processMiB("VmRSS:");
        QScrollBar *bar = screen->findChild<QScrollArea *>(QStringLiteral("countList"))->verticalScrollBar();
        int steps = 0;
        int mostRows = 0;
        // The maximum is read again on each round, as it may move while rows are made. setValue()
        // stops at the maximum, so the last step may be shorter than a page and the loop then
        // ends.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            // A plain processEvents() does not carry out deleteLater() when called outside a
            // running event loop, as here. Without this line, rows the list had dropped would stay
            // alive and swell both the memory and the row count.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            // Each row made is counted by its input field, after every step, and the highest
            // number seen is kept.
            mostRows = std::max(mostRows, int(screen->findChildren<QLineEdit *>(QStringLiteral("countField")).size()));
            ++steps;
        }
        const double scrolled = processMiB("VmRSS:");
        // If the content fitted on the screen the loop would not run at all, and the figures after
        // scrolling would say nothing.
        check(steps > 10, "the count did not scroll");
        // Both differences are taken from `before`, so the second includes the first: +30 opened
        // and +34 scrolled would mean that scrolling itself added 4 MiB.
        std::printf("stock count, %d countable items: +%.1f MiB opened with a branch chosen, +%.1f MiB after %d "
                    "screens scrolled to its end; at most %d rows made at once\n",
                    expectedCountable({}), opened - before, scrolled - before, steps, mostRows);
    }

    void run(int runs = 5)
    {
        const int products = expectedProducts({});
        std::vector<double> opens, keys, tableOpens, tableKeys, countOpens, countKeys;
        for (int i = 0; i < runs; ++i) {
            std::unique_ptr<StockScreen> screen;
            opens.push_back(openStock(screen));
            // The four keys leave the search at "a", "an", "a" and then empty, so the median
            // covers both narrowing and widening the list. Five runs give 5 opens and 20
            // keystrokes for each screen.
            keys.push_back(stockKey(*screen, Qt::Key_A));
            keys.push_back(stockKey(*screen, Qt::Key_N));
            keys.push_back(stockKey(*screen, Qt::Key_Backspace));
            keys.push_back(stockKey(*screen, Qt::Key_Backspace));
            screen.reset();
            // Lets the events left by the closed screen run between two measurements, so that they
            // are not charged to the next screen's opening.
            QCoreApplication::processEvents();

            std::unique_ptr<StockTableScreen> table;
            tableOpens.push_back(openTable(table));
            tableKeys.push_back(tableKey(*table, Qt::Key_A));
            tableKeys.push_back(tableKey(*table, Qt::Key_N));
            tableKeys.push_back(tableKey(*table, Qt::Key_Backspace));
            tableKeys.push_back(tableKey(*table, Qt::Key_Backspace));
            table.reset();
            QCoreApplication::processEvents();

            std::unique_ptr<StockCountScreen> count;
            countOpens.push_back(openCount(count));
            countKeys.push_back(countKey(*count, Qt::Key_A));
            countKeys.push_back(countKey(*count, Qt::Key_N));
            countKeys.push_back(countKey(*count, Qt::Key_Backspace));
            countKeys.push_back(countKey(*count, Qt::Key_Backspace));
            count.reset();
            QCoreApplication::processEvents();
        }
        figures().push_back({QStringLiteral("Stock screen: open"), products, medianOf(opens), QStringLiteral("100 ms")});
        figures().push_back({QStringLiteral("Stock screen: keystroke of the search"), products, medianOf(keys),
                             QStringLiteral("16 ms")});
        figures().push_back({QStringLiteral("Stock table: open"), products, medianOf(tableOpens), QStringLiteral("100 ms")});
        figures().push_back({QStringLiteral("Stock table: keystroke of the search"), products, medianOf(tableKeys),
                             QStringLiteral("16 ms")});
        figures().push_back({QStringLiteral("Stock count: open, a branch chosen"), expectedCountable({}),
                             medianOf(countOpens), QStringLiteral("100 ms")});
        figures().push_back({QStringLiteral("Stock count: keystroke of the search"), expectedCountable({}),
                             medianOf(countKeys), QStringLiteral("16 ms")});
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        registerAreaStyles();
        theme::apply(app);
        // Set before the Bench is made, so that seeding and the first reads already see the fixed
        // time.
        setClockForTesting([] { return kNow; });
        std::printf("seeding one year (5,000 items, 20,000 batches)...\n");
        std::fflush(stdout);
        Bench bench;
        bench.readOnThisThread();
        bench.run();
        printFigures();
        // Prints its own line and adds nothing to figures(), so it can follow the table. By now
        // the process also holds what the timed screens left behind, which is why it reports
        // differences and not totals.
        bench.countMemory();
        setClockForTesting(nullptr);
        return 0;
    } catch (const std::exception &error) {
        // An exception from the seeding or a measurement ends here with exit code 1. One thrown
        // before printFigures() means that no table is printed, not even for the screens already
        // timed.
        std::fprintf(stderr, "bench_stock: %s\n", error.what());
        return 1;
    }
}
