// The list screens on the business of one year: the accounts screen (open
// and a keystroke of its ledger's search), the invoices (open and a tap of
// each filter), the stock movement log (open) and the expenses (open and a
// keystroke of their search). Each figure is interface-thread work: the CPU
// time of the main thread (CLOCK_THREAD_CPUTIME_ID) from the screen made
// (or the key pressed) to its rows shown and a frame drawn, so a read that
// runs on a worker and the waits for it are not counted. Every run checks
// its own work: the rows shown against the store's own read of the same
// rows. See bench/README.md.

#include "screen_timing.h"
#include "seed.h"
#include "store_side.h"
#include "year_app.h"

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/card_list.h"
#include "core/widgets/period_tab_bar.h"
#include "core/widgets/segment_toggle.h"
#include "features/accounts/accounts_screen.h"
#include "features/accounts/expense_management_screen.h"
#include "features/accounts/expense_rules.h"
#include "features/customers/customers_rules.h"
#include "features/customers/invoices_screen.h"
#include "features/sales/sales_list_rules.h"
#include "features/screens.h"
#include "features/warehouse/stock_movement_screen.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"
#include "shared/utils/period_bounds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Bench's constructor hands this to YearApp. As a constant it gives each launch of the benchmark
// the same seed value, which figures from two launches need if they are to be compared.
constexpr std::uint64_t kScreensSeed = 20261216;
// main installs this as the clock, so "today" and "month" in the screens and in the expected
// counts fall at the end of the seeded year, whatever day the benchmark is run.
const DateTime kNow = DateTime::fromLocal(2024, 12, 31, 20, 0, 0, 0);

using namespace screenbench;

// Eight stock events for each batch of the seed (160,000 over the year,
// received, sold and adjusted), straight through SQL on a connection of the
// benchmark's own: the seed writes none.
void addStockEvents(const QString &file)
{
    // The cross join pairs each batch with x = 1 to 8, and x % 4 picks the kind: 4 and 8 give
    // received, 3 and 7 adjusted, and 1, 2, 5 and 6 sold. Quantities run from 1 to 5. The offset
    // stays below 31,536,000 seconds (365 days), so in the leap year 2024 the last possible event
    // is late on 30 December. The ids, quantities and times come from SQLite's own random source,
    // so they differ between launches while the number of rows per batch does not.
    const char *sql =
        "BEGIN;"
        "INSERT INTO inventory_batch_events (id, batch_id, kind, qty, note, created_at) "
        "SELECT lower(hex(randomblob(16))), b.id, CASE n.x % 4 WHEN 0 THEN 'received' WHEN 3 THEN 'adjusted' "
        "ELSE 'sold' END, 1 + abs(random()) % 5, '', "
        "strftime('%Y-%m-%dT%H:%M:%S.000', '2024-01-01', '+' || (abs(random()) % 31536000) || ' seconds') "
        "FROM inventory_batches b, (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 8) "
        "SELECT x FROM n) n;"
        "COMMIT;";
    execOn(file, sql, "the stock events were not written");
}

// Searches the whole tree below root, not just direct children. isVisible() is false for a widget
// whose parent is hidden, so rows kept but not shown are left out, while rows merely scrolled out
// of view still count.
int visibleCount(QWidget *root, const QString &name)
{
    int n = 0;
    for (QWidget *w : root->findChildren<QWidget *>(name))
        n += w->isVisible() ? 1 : 0;
    return n;
}

// The rest of the turn's events, then a frame: what the user sees.
void settleAndDraw(QWidget &screen)
{
    // Handling one round of events can queue more for the next turn, so a single pass could leave
    // the screen half updated. The fixed number of passes keeps this part alike in each
    // measurement.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // grab() renders the widget and its children at once, even when no repaint is due, so the cost
    // of a whole frame is part of each time that includes this call.
    const QImage frame = screen.grab().toImage();
    check(!frame.isNull(), "no frame");
}

// The members used but not declared here (state, data, store, service, bizId, file) come from
// YearApp. The four parts, accounts, invoices, movements and expenses, work alike: open a new
// screen in each run, time it, check it against the store, and add medians to the shared figures()
// list that main prints.
struct Bench : YearApp
{
    // The hook receives the database file's path. movements() relies on the rows it writes and
    // checks their number before timing anything.
    Bench() : YearApp(kScreensSeed, addStockEvents) {}

    // These are plain pointers into objects that Bench keeps, so a screen made from them must be
    // destroyed before Bench. The parts hold to this by keeping each screen local to one run.
    ScreenArgs args() const
    {
        ScreenArgs a;
        a.appState = state.get();
        a.data = data.get();
        a.store = store.get();
        a.api = service.client.get();
        return a;
    }

    // --- accounts ---

    double openAccounts(std::unique_ptr<AccountsScreen> &screen)
    {
        const double start = threadMs();
        screen = std::make_unique<AccountsScreen>(args());
        screen->resize(1280, 800);
        screen->show();
        // The clock in use counts only CPU time of this thread, so time spent blocked until the
        // worker's rows arrive adds nothing, while events handled here meanwhile do count.
        waitUntil([&] { return !screen->reading(); });
        settleAndDraw(*screen);
        // The time is taken before the checks, because todaysEntries() reads the income and
        // expenses from the store on this same thread and would otherwise be added to the figure.
        const double ms = threadMs() - start;
        check(screen->ledgerCount() == todaysEntries(), "the ledger does not show the day's entries");
        check(visibleCount(screen.get(), QStringLiteral("ledgerLine")) > 0, "no ledger line is made");
        return ms;
    }

    // The day's (or the month's) income and expenses, read by the store.
    int entriesOf(const QString &period) const
    {
        // The lists are read without a period and filtered here by date, so the expected number
        // does not depend on the ledger's own count.
        const PeriodBounds in(period);
        int n = 0;
        for (const IncomeRecord &r : store->getIncome(bizId))
            n += in.holds(r.date) ? 1 : 0;
        for (const ExpenseRecord &r : store->getExpenses(bizId))
            n += in.holds(r.date) ? 1 : 0;
        return n;
    }
    int todaysEntries() const { return entriesOf(QStringLiteral("today")); }

    // The "Month" tab: from the tap to the month's figures and ledger shown.
    double accountsMonth(AccountsScreen &screen, double *wallMs)
    {
        auto *tabs = screen.findChild<PeriodTabBar *>();
        QAbstractButton *month = tabs ? tabs->segment(QStringLiteral("month")) : nullptr;
        check(month != nullptr && month->isVisible(), "no Month tab");
        QElapsedTimer wall;
        // Two clocks run side by side: the wall clock includes the wait for the worker, the thread
        // clock leaves it out. Their difference shows how much of the delay is not interface work.
        wall.start();
        const double start = threadMs();
        // click() runs the connected slots before it returns. The wait below relies on reading()
        // being true by then; if the read began later, the wait could end at once with the old
        // period still shown.
        month->click();
        waitUntil([&] { return !screen.reading(); });
        settleAndDraw(screen);
        const double ms = threadMs() - start;
        *wallMs = double(wall.nsecsElapsed()) / 1e6;
        check(screen.ledgerCount() == entriesOf(QStringLiteral("month")), "the ledger does not show the month's entries");
        return ms;
    }

    // Unlike opening or changing the period, a keystroke has no wait for reading(): the filtered
    // ledger has to be there after the event passes of settleAndDraw.
    double accountsKey(AccountsScreen &screen, int key)
    {
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("ledgerSearch"));
        const double start = threadMs();
        QTest::keyClick(search, Qt::Key(key));
        settleAndDraw(screen);
        const double ms = threadMs() - start;
        const int lines = visibleCount(&screen, QStringLiteral("ledgerLine"));
        // A search that matches nothing is a valid result, but then exactly one empty notice must
        // be visible. No lines and no notice means the page failed to show either state.
        check(lines > 0 || visibleCount(&screen, QStringLiteral("ledgerEmpty")) == 1, "the search shows nothing");
        // This is only an upper bound. The exact number of matches is not worked out here, as it
        // is for the expenses' search.
        check(lines <= screen.ledgerCount(), "more lines than entries");
        return ms;
    }

    // Each run adds one open, four keystrokes on the day's ledger, one month tap, four keystrokes
    // on the month's ledger and one bare redraw. With 5 runs the keystroke medians are therefore
    // taken over 20 times and the others over 5.
    void accounts(int runs)
    {
        std::vector<double> opens, keys, months, monthWalls, monthKeys, frames;
        int shownLines = 0;
        int monthLines = 0;
        for (int i = 0; i < runs; ++i) {
            std::unique_ptr<AccountsScreen> screen;
            opens.push_back(openAccounts(screen));
            // The search text goes "s", "sa", "s" and back to empty, so both narrowing and
            // widening are timed and the month tap that follows starts from an unfiltered ledger.
            for (int key : {Qt::Key_S, Qt::Key_A, Qt::Key_Backspace, Qt::Key_Backspace})
                keys.push_back(accountsKey(*screen, key));
            shownLines = screen->ledgerCount();
            double wall = 0;
            months.push_back(accountsMonth(*screen, &wall));
            monthWalls.push_back(wall);
            monthLines = screen->ledgerCount();
            for (int key : {Qt::Key_S, Qt::Key_A, Qt::Key_Backspace, Qt::Key_Backspace})
                monthKeys.push_back(accountsKey(*screen, key));
            // What every figure above holds whatever the screen does: the
            // events turned and the page drawn whole, nothing changed.
            const double start = threadMs();
            settleAndDraw(*screen);
            frames.push_back(threadMs() - start);
            screen.reset();
            // Events left over from the destroyed screen are handled here, outside any timing,
            // rather than during the next run's open.
            QCoreApplication::processEvents();
        }
        // A figure holds its label, the number of rows, the median in milliseconds and a time to
        // compare it with, or "-" where there is none. The row counts are those of the last run.
        figures().push_back({QStringLiteral("Accounts: open (today)"), shownLines, medianOf(opens),
                             QStringLiteral("100 ms")});
        figures().push_back({QStringLiteral("Accounts: keystroke of the ledger's search"), shownLines,
                             medianOf(keys), QStringLiteral("16 ms")});
        figures().push_back({QStringLiteral("Accounts: \"Month\" tap, interface work"), monthLines, medianOf(months),
                             QStringLiteral("16 ms")});
        figures().push_back({QStringLiteral("Accounts: \"Month\" tap to its figures, wall"), monthLines,
                             medianOf(monthWalls), QStringLiteral("-")});
        figures().push_back({QStringLiteral("Accounts: keystroke, the month's ledger"), monthLines, medianOf(monthKeys),
                             QStringLiteral("16 ms")});
        figures().push_back({QStringLiteral("Accounts: the page drawn, nothing changed"), monthLines, medianOf(frames),
                             QStringLiteral("-")});
    }

    // --- invoices ---

    QList<Invoice> allInvoices() const { return store->getInvoices(bizId); }

    // Counts over a read-only connection of its own. Any failure to open, prepare or step leaves
    // 0, which movements() then reports as missing events.
    qint64 countEvents() const
    {
        sqlite3 *db = nullptr;
        qint64 n = 0;
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM inventory_batch_events", -1, &statement, nullptr)
                    == SQLITE_OK
                && sqlite3_step(statement) == SQLITE_ROW)
                n = sqlite3_column_int64(statement, 0);
            // Finalizing a null statement does nothing, so a failed prepare needs no branch. It
            // has to come before the close, since SQLite refuses to close a connection that still
            // has an open statement.
            sqlite3_finalize(statement);
        }
        // Called even when the open failed, because SQLite usually hands back a handle then too,
        // and it must be released.
        sqlite3_close(db);
        return n;
    }

    double openInvoices(std::unique_ptr<InvoiceListScreen> &screen, int expected)
    {
        const double start = threadMs();
        screen = std::make_unique<InvoiceListScreen>(args());
        screen->resize(1280, 800);
        screen->show();
        // The wait is for the expected number of invoices, so reaching it is also the check of the
        // open and no separate one follows.
        waitUntil([&] { return screen->shown().size() == expected; });
        settleAndDraw(*screen);
        return threadMs() - start;
    }

    double invoiceTap(InvoiceListScreen &screen, const QString &key, int expected)
    {
        auto *chip = screen.findChild<QPushButton *>(QStringLiteral("filter_") + key);
        check(chip, "no such filter");
        const double start = threadMs();
        // The click is delivered straight to the chip as a press and a release. No wait follows,
        // so the filtered list must be complete after the event passes of settleAndDraw.
        QTest::mouseClick(chip, Qt::LeftButton);
        settleAndDraw(screen);
        const double ms = threadMs() - start;
        check(screen.shown().size() == expected, "the filter shows other invoices");
        return ms;
    }

    void invoices(int runs)
    {
        // What the screen read on the interface thread before it read on a worker.
        double start = threadMs();
        // Read once and timed once, so its figure is a single reading and not a median. The same
        // list then serves as the reference for the expected counts.
        const QList<Invoice> all = allInvoices();
        figures().push_back({QStringLiteral("(getInvoices on the interface thread)"), int(all.size()),
                             threadMs() - start, QStringLiteral("-")});
        // Maps each filter's key to the number of invoices it should show, worked out with
        // invoicerules on the full list. A key that filters() does not offer would give 0.
        QHash<QString, int> expected;
        for (const auto &[label, key] : invoicerules::filters())
            expected.insert(key, int(invoicerules::visible(all, key).size()));
        std::vector<double> opens, taps;
        for (int i = 0; i < runs; ++i) {
            // Makes each run's open read the invoices again; otherwise a later run could start
            // from the list kept in the shared data and time less work.
            data->invoicesProvider().invalidate();
            std::unique_ptr<InvoiceListScreen> screen;
            opens.push_back(openInvoices(screen, expected.value(invoicerules::filterAll)));
            // The screen is expected to open on the "all" filter, so starting with unpaid and
            // ending with all makes each of the four taps a real change of filter.
            for (const QString &key : {Invoice::statusUnpaid, Invoice::statusPaid, Invoice::statusPartial,
                                       invoicerules::filterAll})
                taps.push_back(invoiceTap(*screen, key, expected.value(key)));
            screen.reset();
            QCoreApplication::processEvents();
        }
        figures().push_back({QStringLiteral("Invoices: first open"), int(all.size()), opens.front(),
                             QStringLiteral("100 ms")});
        figures().push_back({QStringLiteral("Invoices: open"), int(all.size()), medianOf(opens),
                             QStringLiteral("100 ms")});
        figures().push_back({QStringLiteral("Invoices: tap of a filter"), int(all.size()), medianOf(taps),
                             QStringLiteral("16 ms")});
    }

    // --- stock movements ---

    void movements(int runs)
    {
        // The seed should give about 160,000 events, so the limit leaves some room but still
        // catches a hook that did not run or wrote far too little.
        check(countEvents() >= 150000, "the stock events are missing");
        std::vector<double> reads;
        int expected = 0;
        for (int i = 0; i < runs; ++i) {
            // What the screen read on the interface thread before it read on a worker.
            const double start = threadMs();
            expected = int(store->getStockMovements(bizId, data->effectiveLocationIdProvider()).size());
            reads.push_back(threadMs() - start);
        }
        // The table holds far more events than this, so the read is expected to return a full list
        // of 300. The wait in each open below uses the same number to tell when the rows have
        // arrived.
        check(expected == 300, "the year holds fewer than 300 stock movements");
        figures().push_back({QStringLiteral("(getStockMovements on the interface thread)"), expected,
                             medianOf(reads), QStringLiteral("-")});
        std::vector<double> opens;
        for (int i = 0; i < runs; ++i) {
            const double start = threadMs();
            auto screen = std::make_unique<StockMovementScreen>(args());
            screen->resize(1280, 800);
            screen->show();
            waitUntil([&] { return screen->shownMovements().size() == expected; });
            settleAndDraw(*screen);
            opens.push_back(threadMs() - start);
            screen.reset();
            QCoreApplication::processEvents();
        }
        figures().push_back({QStringLiteral("Stock movement: open (the newest 300)"), expected, medianOf(opens),
                             QStringLiteral("100 ms")});
    }

    // --- expenses ---

    int expectedExpenses(const QString &search) const
    {
        // The window limits what is read from the store, then expenselist::shown applies the month
        // and the search text to those rows. An empty search gives the month's whole count.
        const saleslist::ReadWindow window = saleslist::periodWindow(QStringLiteral("month"));
        return int(expenselist::shown(store->getAllExpenses(bizId, window.from, window.to), QStringLiteral("month"),
                                      search)
                       .size());
    }

    void expenses(int runs)
    {
        const int all = expectedExpenses({});
        // With an empty month the later comparisons would hold as 0 against 0, and the figures
        // would time a list without rows.
        check(all > 0, "the month holds no expense");
        std::vector<double> opens, keys;
        for (int i = 0; i < runs; ++i) {
            double start = threadMs();
            auto screen = std::make_unique<ExpenseManagementScreen>(args());
            screen->resize(1280, 800);
            screen->show();
            waitUntil([&] { return !screen->reading(); });
            settleAndDraw(*screen);
            opens.push_back(threadMs() - start);
            check(screen->shownExpenses().size() == all, "the expenses do not show the month");
            auto *search = screen->findChild<QLineEdit *>(QStringLiteral("expenseSearch"));
            for (int key : {Qt::Key_R, Qt::Key_E, Qt::Key_Backspace, Qt::Key_Backspace}) {
                // The clock is read anew for each key, so the store read made by the check after
                // the previous key stays out of the time.
                start = threadMs();
                QTest::keyClick(search, Qt::Key(key));
                settleAndDraw(*screen);
                keys.push_back(threadMs() - start);
                // The expected number is worked out from the text now in the field, so the check
                // follows each step ("r", "re", "r", empty) without a list of its own.
                check(screen->shownExpenses().size() == expectedExpenses(search->text()),
                      "the search shows other expenses");
            }
            screen.reset();
            QCoreApplication::processEvents();
        }
        figures().push_back({QStringLiteral("Expenses: open (this month)"), all, medianOf(opens),
                             QStringLiteral("100 ms")});
        figures().push_back({QStringLiteral("Expenses: keystroke of the search"), all, medianOf(keys),
                             QStringLiteral("16 ms")});
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    try {
        registerAreaStyles();
        theme::apply(app);
        // Set before Bench is made, so that the seeding, the screens and the expected counts all
        // work under the same fixed time.
        setClockForTesting([] { return kNow; });
        const int runs = qEnvironmentVariableIsSet("TOVRA_BENCH_RUNS") ? qEnvironmentVariableIntValue("TOVRA_BENCH_RUNS")
                                                                        : 5;
        std::printf("seeding one year (5,000 items, 60,000 sales)...\n");
        // When stdout goes to a pipe or file it is buffered, and without the flush this line would
        // not appear until well after the slow seeding.
        std::fflush(stdout);
        {
            // The inner block ends Bench's life while the fixed clock and the QApplication are
            // still in place.
            Bench bench;
            // Each part's figures are printed when it ends; TOVRA_BENCH_SCREENS
            // ("accounts,invoices") runs only the screens it names.
            const QStringList only = qEnvironmentVariable("TOVRA_BENCH_SCREENS").split(QLatin1Char(','), Qt::SkipEmptyParts);
            // An unset or empty variable gives an empty list, which means all parts. Names are
            // compared whole and with case, so in "accounts, invoices" the second entry keeps its
            // leading space and matches nothing.
            const auto chosen = [&only](const char *name) { return only.isEmpty() || only.contains(QLatin1String(name)); };
            if (chosen("invoices")) {
                bench.invoices(runs);
                printFigures();
                // The list is shared by the parts, so it is emptied after printing; otherwise the
                // next print would repeat these rows.
                figures().clear();
            }
            if (chosen("accounts"))
                bench.accounts(runs);
            if (chosen("expenses"))
                bench.expenses(runs);
            printFigures();
            figures().clear();
            if (chosen("movements")) {
                bench.movements(runs);
                printFigures();
            }
        }
        setClockForTesting(nullptr);
        return 0;
    } catch (const std::exception &error) {
        // An exception from the seeding or from any part ends the benchmark with exit code 1.
        // Figures already printed remain, while those gathered since the last print are lost.
        std::fprintf(stderr, "bench_list_screens: %s\n", error.what());
        return 1;
    }
}
