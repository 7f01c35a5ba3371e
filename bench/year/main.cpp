// The store on a business of one year: the counter sale as the checkout
// records it, its void and the reads of the first screens, each against the
// same statements on the bare SQLite C API in the same run; then the peak
// memory of a process that opens the file and makes those reads. Google
// Benchmark prints its own lines; the table at the end puts each of ours
// beside its bare figure. See bench/README.md.

#include "bare_sale.h"
#include "bare_store.h"
#include "harness.h"
#include "seed.h"
#include "store_side.h"
#include "year_lists.h"
#include "year_sync.h"

#include "core/storage/app_database.h"
#include "core/storage/sale_recording.h"
#include "shared/models/app_notification.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/employee.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/payslip.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/student.h"
#include "shared/models/waybill.h"
#include "shared/utils/helpers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <random>
#include <stdexcept>

using harness::Row;
using harness::timeUs;

namespace {

// Base of the run's pseudo-random sequences: World draws its ids and its item picks from kSeed
// itself, the main seeding takes kSeed + 1 and the JSON lists kSeed + 2. A change here changes the
// seeded data, so figures from before and after it are not for the same business.
constexpr std::uint64_t kSeed = 20250305;
// Shared by main's argument check and by the command line main builds for its child, so the two
// cannot drift apart.
const QString kMemoryFlag = QStringLiteral("--memory");
// The last day of the seeded year: the day the home screen shows.
const DateTime kDayStart = DateTime::fromLocal(2024, 12, 31);
// The day queries compare with <=, so the end has to be the last millisecond of the day; midnight
// of the 31st would leave out the day's sales.
const DateTime kDayEnd = DateTime::fromLocal(2024, 12, 31, 23, 59, 59, 999);

// The business of one year, seeded once, with the store on one copy of the
// file and the bare connection on another.
struct World
{
    // Members are destroyed in reverse order. The service comes first because the store is given a
    // raw pointer to its client, which therefore has to outlive the store.
    SignedInService service;
    // Deletes the folder and the files in it when destroyed, so it stands before the members that
    // hold those files open.
    QTemporaryDir dir;
    QString oursPath, barePath;
    QString bizId, ownerId;
    Seeded seeded;
    std::unique_ptr<AppDatabase> store;
    std::unique_ptr<bare::Store> theirs;
    // Works on the raw handle taken from `theirs`, so it is declared after it and goes away before
    // it.
    std::unique_ptr<bare::SaleRoad> road;
    QSqlDatabase ours;
    // Items with stock at the default branch, and sales to void.
    QStringList stockedItems;
    // Used up from the end by the void benchmarks, so a sale is voided once on each file.
    QStringList saleIds;
    // One generator for the item and customer picks of makeSale; another draw in between would
    // shift the picks that follow.
    std::mt19937_64 random{kSeed};
    // Runs on across the FULL and OFF benchmarks, so the pattern of credit sales continues instead
    // of starting again.
    int nextSale = 0;

    World()
    {
        // The QTemporaryDir constructor does not throw, so a failure has to be asked for before
        // paths are built on it.
        if (!dir.isValid())
            throw std::runtime_error("no temporary directory");
        oursPath = dir.filePath(QStringLiteral("tovra.db"));
        barePath = dir.filePath(QStringLiteral("bare.db"));
        {
            // Opening the store lays down the tables that the seeding fills. The inner block ends
            // this store's life before seedFile is given the path.
            AppDatabase schemaOnly(oursPath);
            schemaOnly.getMeta(QStringLiteral("last_sync_at"));
        }
        IdSource ids(kSeed);
        // The order of these two draws matters: the business takes the first id of the sequence
        // and the owner the second.
        bizId = ids.next();
        ownerId = ids.next();
        const auto started = harness::Clock::now();
        const SeedSizes sizes = SeedSizes::oneYear();
        seeded = seedFile(oursPath, bizId, ownerId, kSeed + 1, sizes);
        std::printf("seeded one year: %d items, %d batches, %d sales with %d lines and %d income rows, "
                    "%d customers with %d invoices, %d expenses, %d agent transactions, %d device units, "
                    "%d audit entries in %.1f s\n",
                    sizes.items, sizes.batches, sizes.sales, seeded.saleLines, seeded.incomeRows, sizes.customers,
                    seeded.invoices, sizes.expenses, sizes.posTransactions, sizes.deviceUnits, seeded.auditEntries,
                    std::chrono::duration<double>(harness::Clock::now() - started).count());
        // Has to come before the copy below, so that both sides hold the same JSON rows.
        const int jsonRows = seedJsonLists(oursPath, bizId, ownerId, kSeed + 2);
        std::printf("and %d rows of the lists kept with JSON lines (proformas, combos, recipes, employees, "
                    "payslips, students, production runs, waybills)\n",
                    jsonRows);
        std::printf("file: %.1f MB\n", double(QFile(oursPath).size()) / 1e6);
        // Copies the main database file alone, not a -wal file beside it. The seeded rows must
        // therefore be checkpointed into it first, which seedJsonLists does as its last step. The
        // copy is made before the store opens its file, so both sides start from the same content.
        if (!QFile::copy(oursPath, barePath))
            throw std::runtime_error("cannot copy the seeded file");

        store = std::make_unique<AppDatabase>(oursPath);
        store->setApiClient(service.client.get());
        store->getMeta(QStringLiteral("last_sync_at"));
        ours = connectionOf(oursPath);
        theirs = std::make_unique<bare::Store>(barePath);
        road = std::make_unique<bare::SaleRoad>(theirs->handle());
        std::printf("pragmas on both: %s\n", copyPragmas(ours, *theirs).join(QStringLiteral(", ")).toUtf8().constData());

        // Items of the default branch with enough stock for every sale of
        // the run, and the sales that are not voided, for the voids.
        const std::string location = seeded.locationIds.first().toStdString();
        // Asked of the bare copy, which still equals the store's file here, so the ids found are
        // valid on both sides.
        sqlite3 *db = theirs->handle();
        sqlite3_stmt *s = nullptr;
        // Adds up an item's batches at the branch: batches of 40 and 25 give 65 and the item is
        // kept, 40 and 15 give 55 and it is not. The ORDER BY gives the list a fixed order,
        // without which the same random draw could pick another item in the next run.
        sqlite3_prepare_v2(db,
                           "SELECT item_id FROM inventory_batches WHERE location_id = ? GROUP BY item_id "
                           "HAVING SUM(qty) >= 60 ORDER BY item_id",
                           -1, &s, nullptr);
        sqlite3_bind_text(s, 1, location.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            stockedItems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        // Read once, before a benchmark has run, so sales recorded later by recordSale are not in
        // the list and the voids work on seeded sales. takeLast then starts from the highest id.
        sqlite3_prepare_v2(db, "SELECT id FROM sales WHERE voided = 0 ORDER BY id", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            saleIds << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        // Brings the seeding report out before the benchmark library starts to print its own
        // lines.
        std::fflush(stdout);
    }
};

// Benchmarks are plain functions called by the library, so they reach the shared world through
// this pointer. main sets it before registering them and clears it before the world is destroyed.
World *g_world = nullptr;

// --- the table ---

struct Line
{
    QString section;
    Row row;
};
// Kept in the order of first report. main starts a new heading whenever the section differs from
// the line before, so lines of one section have to be reported next to each other.
std::vector<Line> g_lines;

// Keeps the figures of the last run of a benchmark (Google Benchmark may run
// one several times while it settles the count).
void report(const QString &section, const QString &name, double oursUs, double bareUs)
{
    // A line is known by section and name together. A second report overwrites it in place, which
    // keeps its position in the table. A name that carries a row count becomes a new line if that
    // count changes.
    for (Line &line : g_lines) {
        if (line.section == section && line.row.operation == name) {
            line.row = {name, oursUs, bareUs};
            return;
        }
    }
    g_lines.push_back({section, {name, oursUs, bareUs}});
}

// Takes medians, so that a few slow calls, such as a disk flush at a bad moment, do not move the
// figure. Medians of 300 and 120 us give a ratio of 2.5; a bare median of 0, used where there is
// no bare counterpart, gives a ratio of 0 instead of a division by zero.
void finish(benchmark::State &state, const QString &section, const QString &name, const std::vector<double> &ours,
            const std::vector<double> &bare)
{
    const double a = harness::median(ours);
    const double b = harness::median(bare);
    state.counters["ours_median_us"] = a;
    state.counters["bare_median_us"] = b;
    state.counters["ratio"] = b > 0 ? a / b : 0;
    report(section, name, a, b);
}

// --- the counter sale ---

struct SaleCase
{
    SaleRecording ours;
    bare::SaleInput bare;
};

// Three lines of stocked items at the default branch; every fourth sale puts
// part of the money on a customer's credit.
SaleCase makeSale(World &w)
{
    // Counts from 0, so the sales with credit are k = 3, 7, 11 and so on.
    const int k = w.nextSale++;
    Sale sale;
    sale.id = generateId();
    sale.bizId = w.bizId;
    sale.ref = generateRef();
    // Must be the branch World used to look for stocked items, or the lines would ask for stock at
    // a place that was not checked.
    sale.locationId = w.seeded.locationIds.first();
    sale.locationName = QStringLiteral("Ikeja shop");
    sale.staffId = w.ownerId;
    sale.staffName = QStringLiteral("Nkechi Obi");
    sale.createdAt = nowLocal();
    SaleCase c;
    for (int n = 0; n < 3; ++n) {
        SaleItem line;
        // Needs a non-empty stockedItems, as the remainder by zero is undefined. The three draws
        // are independent, so one item can appear on two lines of the same sale.
        line.id = w.stockedItems.at(int(w.random() % w.stockedItems.size()));
        line.name = QStringLiteral("Item ") + line.id.left(8);
        // Gives a quantity of 1 to 3. With three lines at 1500 a sale totals between 4500 and
        // 13500.
        line.qty = 1 + qint64(w.random() % 3);
        line.price = 1500;
        line.total = double(line.qty) * line.price;
        line.costPrice = 1000;
        sale.items << line;
        sale.total += line.total;
        c.ours.stock.append({line.id, int(line.qty)});
    }
    // Splits the total: a sale of 9000 becomes 8000 in cash and 1000 on credit. The smallest
    // possible total is 4500, so the cash part stays positive.
    if (k % 4 == 3) {
        const double owed = 1000;
        sale.type = PaymentMode::split;
        sale.payments = {{PaymentMode::cash, sale.total - owed}, {PaymentMode::credit, owed}};
        sale.customerId = w.seeded.customerIds.at(int(w.random() % w.seeded.customerIds.size()));
        sale.customerName = QStringLiteral("Customer");
        c.ours.owed = owed;
    }
    // The sale is copied here, so its fields have to be complete by now; a later change to `sale`
    // would reach the bare side alone.
    c.ours.sale = sale;
    // Only the money taken at the counter: 8000 for a sale of 9000 with 1000 owed.
    c.ours.received = sale.total - c.ours.owed;
    c.ours.incomeDescription = QStringLiteral("Cash sale");

    // The same sale as the bare side binds it (a sale of its own id, so
    // the two files stay alike).
    bare::SaleInput &b = c.bare;
    const QString bareId = generateId();
    b.id = bareId.toStdString();
    b.bizId = sale.bizId.toStdString();
    b.ref = sale.ref.toStdString();
    QJsonArray lines;
    // Uses the model's own toJson, so the bare side stores lines of the same shape and length. The
    // text is made during preparation, before the clock starts, so the bare figure holds no cost
    // of building JSON.
    for (const SaleItem &line : sale.items)
        lines.append(line.toJson());
    b.itemsJson = QJsonDocument(lines).toJson(QJsonDocument::Compact).toStdString();
    QJsonArray parts;
    for (const SalePayment &part : sale.payments)
        parts.append(part.toJson());
    b.paymentsJson = QJsonDocument(parts).toJson(QJsonDocument::Compact).toStdString();
    b.type = sale.type.toStdString();
    b.total = sale.total;
    // customerName is read without a test of its own, because makeSale sets the two together. A
    // sale without credit leaves both empty.
    if (sale.customerId) {
        b.customerId = sale.customerId->toStdString();
        b.customerName = sale.customerName->toStdString();
    }
    b.locationId = sale.locationId->toStdString();
    b.locationName = sale.locationName->toStdString();
    b.staffId = sale.staffId.toStdString();
    b.staffName = sale.staffName->toStdString();
    b.createdAt = sale.createdAt.toIso().toStdString();
    b.received = c.ours.received;
    // Derived from the bare sale's own id and not from ours, so the income row belongs to the sale
    // that is written in the same file.
    b.incomeId = deriveRelatedId(bareId).toStdString();
    b.incomeDescription = c.ours.incomeDescription.toStdString();
    // The same items and quantities on both sides, so the stock of the two files falls in step and
    // later sales meet equal batches.
    for (const auto &[item, qty] : c.ours.stock)
        b.stock.emplace_back(item.toStdString(), qty);
    b.owed = c.ours.owed;
    return c;
}

// Sets both connections at once: a ratio taken with one side at FULL and the other at OFF would
// compare disk flushes, not code.
void useSynchronous(World &w, const char *mode)
{
    setSynchronous(w.ours, *w.theirs, QString::fromLatin1(mode));
}

// One write per iteration on each side, in the given synchronous mode: our
// call, its push finished (untimed), then the bare call. `prepare` makes the
// inputs of one iteration (untimed).
template <typename Inputs>
void measureWrite(benchmark::State &state, const char *mode, const QString &section, const QString &name,
                  const std::function<Inputs()> &prepare, const std::function<void(const Inputs &)> &ours,
                  const std::function<void(const Inputs &)> &theirs)
{
    World &w = *g_world;
    useSynchronous(w, mode);
    std::vector<double> oursUs, bareUs;
    for (auto _ : state) {
        // Made once and given to both sides, so they do the same work in an iteration.
        const Inputs inputs = prepare();
        const double a = timeUs([&] { ours(inputs); });
        // Lets the push started by our call end first. Otherwise it would run alongside the bare
        // call and slow the figure it is compared with.
        harness::drainBackground();
        const double b = timeUs([&] { theirs(inputs); });
        oursUs.push_back(a);
        bareUs.push_back(b);
        // The library wants seconds, so 250 us is handed over as 0.00025. Its own printed line
        // therefore shows our side alone; the bare time goes into the counters and the table.
        state.SetIterationTime(a / 1e6);
    }
    // The mode is part of the name, which keeps the FULL and OFF runs as two lines of the table.
    finish(state, section, QStringLiteral("%1, synchronous=%2").arg(name, QLatin1String(mode)), oursUs, bareUs);
    // The connections are shared by later benchmarks, which would otherwise inherit OFF from this
    // one.
    useSynchronous(w, "FULL");
}

void recordSale(benchmark::State &state, const char *mode)
{
    // The lambdas below hold `w` by reference, which is fine as measureWrite calls them before it
    // returns and the world lives in main.
    World &w = *g_world;
    measureWrite<SaleCase>(
        state, mode, QStringLiteral("counter sale: sale, income, 3 lines first expiry first, credit every 4th"),
        QStringLiteral("recordSale"), [&] { return makeSale(w); },
        [&](const SaleCase &c) { w.store->recordSale(c.ours); }, [&](const SaleCase &c) { w.road->recordSale(c.bare); });
}

// Each iteration takes one id off the end of saleIds and voids it on both files. The two runs
// together use 40 + 200 = 240 ids, so the seeded year needs at least that many sales not yet
// voided.
void voidSale(benchmark::State &state, const char *mode)
{
    World &w = *g_world;
    // Converted once out here, so that these two strings do not count in the bare time; the sale's
    // id is converted inside the timed call.
    const std::string actorId = w.ownerId.toStdString();
    const std::string actorName = "Nkechi Obi";
    // A seeded sale, voided on both files.
    measureWrite<QString>(
        state, mode, QStringLiteral("void of a seeded sale: income, credit, stock back, audit"),
        QStringLiteral("voidSale"), [&] { return w.saleIds.takeLast(); },
        [&](const QString &id) { w.store->voidSale(id, w.ownerId, QStringLiteral("Nkechi Obi")); },
        [&](const QString &id) { w.road->voidSale(id.toStdString(), actorId, actorName); });
}

// --- reads of the home and stock screens ---

struct ReadCase
{
    // Serves as the benchmark's name after "read/" and, with the row count added, as the name in
    // the table.
    QString name;
    // Returns the number of rows read, which is reported and also keeps the result of the call in
    // use.
    std::function<qsizetype(World &)> ours;
    // Null where there is no bare counterpart; the bare time is then taken as 0.
    const char *sql;
    // The values for the question marks of `sql`, in their order. It may be null, which read()
    // takes as no arguments.
    std::function<std::vector<std::string>(World &)> args;
};

std::vector<std::string> biz(World &w)
{
    return {w.bizId.toStdString()};
}

// The business and the day the home screen shows.
std::vector<std::string> dayArgs(World &w)
{
    // In the order of the question marks in the day queries: business, first moment, last moment.
    // The times are bound as ISO text and compared with the stored column as text.
    return {w.bizId.toStdString(), kDayStart.toIso().toStdString(), kDayEnd.toIso().toStdString()};
}

// The list is static because registerAll hands out pointers to its entries and read() follows them
// later, when the benchmarks run.
const std::vector<ReadCase> &readCases()
{
    // For a ratio to mean something, the statement of an entry has to select the same rows as the
    // store call beside it, with the same filters, order and limit. A change to one belongs in the
    // other as well.
    static const std::vector<ReadCase> cases{
        {QStringLiteral("getBusiness"), [](World &w) { return qsizetype(w.store->getBusiness() ? 1 : 0); },
         "SELECT * FROM business LIMIT 1", [](World &) { return std::vector<std::string>{}; }},
        {QStringLiteral("getLocations"), [](World &w) { return w.store->getLocations(w.bizId).size(); },
         "SELECT * FROM locations WHERE biz_id = ? AND is_active = 1 ORDER BY name ASC", biz},
        {QStringLiteral("getSales (one day)"),
         [](World &w) { return w.store->getSales(w.bizId, kDayStart, kDayEnd).size(); },
         "SELECT * FROM sales WHERE biz_id = ? AND voided = 0 AND created_at >= ? AND created_at <= ? "
         "ORDER BY created_at DESC",
         dayArgs},
        {QStringLiteral("getSalesPage (50)"), [](World &w) { return w.store->getSalesPage(w.bizId, 50).size(); },
         "SELECT * FROM sales WHERE biz_id = ? AND voided = 0 ORDER BY created_at DESC LIMIT 50 OFFSET 0", biz},
        {QStringLiteral("getInventory"), [](World &w) { return w.store->getInventory(w.bizId).size(); },
         "SELECT * FROM inventory WHERE biz_id = ? AND archived = 0 ORDER BY name ASC", biz},
        {QStringLiteral("getAllBatches"), [](World &w) { return w.store->getAllBatches(w.bizId).size(); },
         "SELECT b.* FROM inventory_batches b JOIN inventory i ON i.id = b.item_id "
         "WHERE i.biz_id = ? AND b.qty > 0 AND i.archived = 0",
         biz},
        {QStringLiteral("getCustomers"), [](World &w) { return w.store->getCustomers(w.bizId).size(); },
         "SELECT * FROM customers WHERE biz_id = ? ORDER BY name ASC", biz},
        {QStringLiteral("getIncome (one day)"),
         [](World &w) { return w.store->getIncome(w.bizId, kDayStart, kDayEnd).size(); },
         "SELECT * FROM income WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? ORDER BY date DESC",
         dayArgs},
        {QStringLiteral("getExpenses (one day)"),
         [](World &w) { return w.store->getExpenses(w.bizId, kDayStart, kDayEnd).size(); },
         "SELECT * FROM expenses WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? ORDER BY date DESC",
         dayArgs},
        {QStringLiteral("getIncome (whole history)"), [](World &w) { return w.store->getIncome(w.bizId).size(); },
         "SELECT * FROM income WHERE biz_id = ? AND voided = 0 ORDER BY date DESC LIMIT 50000", biz},
        {QStringLiteral("getExpenses (whole history)"), [](World &w) { return w.store->getExpenses(w.bizId).size(); },
         "SELECT * FROM expenses WHERE biz_id = ? AND voided = 0 ORDER BY date DESC LIMIT 50000", biz},
        {QStringLiteral("getPOSTransactions"), [](World &w) { return w.store->getPOSTransactions(w.bizId).size(); },
         "SELECT * FROM pos_transactions WHERE biz_id = ? ORDER BY created_at DESC LIMIT 50000", biz},
        {QStringLiteral("getAuditLog (500)"), [](World &w) { return w.store->getAuditLog(w.bizId).size(); },
         "SELECT * FROM audit_log WHERE biz_id = ? ORDER BY created_at DESC LIMIT 500", biz},
        {QStringLiteral("getProformas (200)"), [](World &w) { return w.store->getProformas(w.bizId).size(); },
         "SELECT * FROM proforma_invoices WHERE biz_id = ? ORDER BY created_at DESC LIMIT 200", biz},
        {QStringLiteral("getCombos"), [](World &w) { return w.store->getCombos(w.bizId).size(); },
         "SELECT * FROM combos WHERE biz_id = ?", biz},
        {QStringLiteral("getDishRecipes"), [](World &w) { return w.store->getDishRecipes(w.bizId).size(); },
         "SELECT * FROM dish_recipes WHERE biz_id = ?", biz},
        {QStringLiteral("getEmployees"), [](World &w) { return w.store->getEmployees(w.bizId).size(); },
         "SELECT * FROM employees WHERE biz_id = ? ORDER BY name ASC", biz},
        {QStringLiteral("getPayslips"), [](World &w) { return w.store->getPayslips(w.bizId).size(); },
         "SELECT * FROM payslips WHERE biz_id = ? ORDER BY paid_at DESC", biz},
        {QStringLiteral("getStudents"), [](World &w) { return w.store->getStudents(w.bizId).size(); },
         "SELECT * FROM students WHERE biz_id = ? ORDER BY name ASC", biz},
        {QStringLiteral("getProductionBatches"),
         [](World &w) { return w.store->getProductionBatches(w.bizId).size(); },
         "SELECT * FROM production_batches WHERE biz_id = ? ORDER BY created_at DESC LIMIT 50000", biz},
        {QStringLiteral("getWaybills (500)"), [](World &w) { return w.store->getWaybills(w.bizId).size(); },
         "SELECT * FROM waybills WHERE biz_id = ? ORDER BY created_at DESC LIMIT 500", biz},
        {QStringLiteral("getPendingSyncCount"),
         [](World &w) { return qsizetype(w.store->getPendingSyncCount(w.bizId)); }, nullptr, nullptr},
    };
    return cases;
}

void read(benchmark::State &state, const ReadCase *c)
{
    World &w = *g_world;
    // Built before the loop, so turning ids and dates into text is not part of the bare time.
    const std::vector<std::string> args = c->args ? c->args(w) : std::vector<std::string>{};
    qsizetype rows = 0;
    std::vector<double> ours, bare;
    for (auto _ : state) {
        const double a = timeUs([&] { rows = c->ours(w); });
        // An entry without a statement adds 0 for each iteration, which finish() turns into a
        // median and a ratio of 0.
        const double b = c->sql ? timeUs([&] { w.road->readAll(c->sql, args); }) : 0;
        ours.push_back(a);
        bare.push_back(b);
        state.SetIterationTime(a / 1e6);
    }
    state.counters["rows"] = double(rows);
    finish(state, QStringLiteral("reads of the home and stock screens, one year (median call)"),
           QStringLiteral("%1 (%2 rows)").arg(c->name).arg(rows), ours, bare);
}

// --- the pending count at two sizes of the business ---

// getPendingSyncCount on a fresh file of the year's shape scaled to `items`
// items (the other lists in proportion), with nothing waiting: its cost must
// not grow with the business.
void pendingCount(benchmark::State &state, int items)
{
    World &w = *g_world;
    // The size is in the file name, so the runs for 500 and 5000 items do not share a file.
    const QString path = w.dir.filePath(QStringLiteral("pending-%1.db").arg(items));
    {
        AppDatabase schemaOnly(path);
        schemaOnly.getMeta(QStringLiteral("last_sync_at"));
    }
    const SeedSizes year = SeedSizes::oneYear();
    // Multiplies before it divides, or small lists would vanish in the integer division: if the
    // year had 2000 items, 300 customers at 500 items would give 300 * 500 / 2000 = 75. The
    // product is taken in 64 bits because 1000000 * 5000 does not fit an int.
    const auto scaled = [&](int n) { return int(qint64(n) * items / year.items); };
    // Starts from a copy of the year, so a size not scaled below keeps the year's value.
    SeedSizes sizes = year;
    sizes.items = items;
    sizes.batches = scaled(year.batches);
    sizes.sales = scaled(year.sales);
    sizes.customers = scaled(year.customers);
    sizes.debtors = scaled(year.debtors);
    sizes.expenses = scaled(year.expenses);
    sizes.posTransactions = scaled(year.posTransactions);
    sizes.deviceUnits = scaled(year.deviceUnits);
    seedFile(path, w.bizId, w.ownerId, kSeed + 2, sizes);
    AppDatabase store(path);
    // A first call outside the clock, so that work done once on a new store is not counted in the
    // timed ones.
    int waiting = store.getPendingSyncCount(w.bizId);
    std::vector<double> ours;
    for (auto _ : state) {
        const double a = timeUs([&] { waiting = store.getPendingSyncCount(w.bizId); });
        ours.push_back(a);
        state.SetIterationTime(a / 1e6);
    }
    state.counters["waiting"] = waiting;
    // There is no bare counterpart here; a list of zeros of the same length makes the bare median
    // and the ratio 0.
    finish(state, QStringLiteral("pending count with nothing waiting, by size of the business (median call)"),
           QStringLiteral("getPendingSyncCount, %1 items, %2 batches, %3 sales (%4 waiting)")
               .arg(items)
               .arg(sizes.batches)
               .arg(sizes.sales)
               .arg(waiting),
           ours, std::vector<double>(ours.size(), 0.0));
}

// --- peak memory, in a process of its own ---

// The peak resident set of this process's own memory, in kB: the kernel's
// high-water mark of the address space that exec made (getrusage would
// report the larger parent that started this process).
long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   123456 kB" loses its six-character label and the blanks around it,
    // and the part before the next space, 123456, is the figure. If the file cannot be opened or
    // has no such line, the result is -1.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Opens the file and makes the reads of the first screens; prints the peak
// resident memory before the open and after the reads, in kB.
int memoryChild(const QString &path, const QString &bizId)
{
    // Taken before the store exists, so the caller can tell the process's own base from what the
    // reads add.
    const long before = peakRssKb();
    AppDatabase store(path);
    // The results are dropped at the end of each statement. The high-water mark does not go down
    // again, so the final figure is the largest moment of the run, not the sum of the lists.
    store.getBusiness();
    store.getSessionUserId();
    store.getUsers();
    store.getLocations(bizId);
    store.getInventory(bizId);
    store.getAllBatches(bizId);
    store.getSales(bizId, kDayStart, kDayEnd);
    store.getSalesPage(bizId, 50);
    store.getCustomers(bizId);
    store.getIncome(bizId, kDayStart, kDayEnd);
    store.getExpenses(bizId, kDayStart, kDayEnd);
    store.getPOSTransactions(bizId);
    store.getAuditLog(bizId);
    store.getNotifications(bizId);
    store.getPendingSyncCount(bizId);
    // The parent splits this output at the space and expects exactly two numbers, so nothing else
    // may be printed to standard output in this mode.
    std::printf("%ld %ld\n", before, peakRssKb());
    return 0;
}

void registerAll()
{
    // With manual time the library uses what SetIterationTime was given and leaves out preparation
    // and draining. The counts are fixed because each iteration uses up stock: the two sale runs
    // together record 60 + 300 = 360 sales.
    benchmark::RegisterBenchmark("recordSale/FULL", recordSale, "FULL")->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("recordSale/OFF", recordSale, "OFF")->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("voidSale/FULL", voidSale, "FULL")->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("voidSale/OFF", voidSale, "OFF")->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
    for (const ReadCase &c : readCases()) {
        // &c points into the static list of readCases(), so it is still valid when the benchmark
        // runs after this loop.
        benchmark::RegisterBenchmark(("read/" + c.name.toStdString()).c_str(), read, &c)
            ->UseManualTime()
            ->Iterations(15)
            ->Unit(benchmark::kMillisecond);
    }
    // Ten times apart, so a cost that grows with the business shows as a clear gap between the two
    // medians.
    for (const int items : {500, 5000}) {
        benchmark::RegisterBenchmark(("pendingCount/" + std::to_string(items)).c_str(), pendingCount, items)
            ->UseManualTime()
            ->Iterations(50)
            ->Unit(benchmark::kMicrosecond);
    }
#ifdef TOVRA_BENCH_SYNC
    registerSyncBenchmarks();
#endif
}

} // namespace

// --- for the sync benchmarks (year_sync.cpp) ---

void reportRow(const QString &section, const QString &name, double oursUs, double bareUs)
{
    // report() and its list are private to this source file through the unnamed namespace; this
    // gives the sync benchmarks a way to add lines to the same table.
    report(section, name, oursUs, bareUs);
}

YearWorld yearWorld()
{
    World &w = *g_world;
    // The pointers are borrowed from the world in main, so the result can be used only while
    // g_world is set.
    return {w.store.get(), &w.service.fake, w.bizId, w.ownerId, w.oursPath, w.barePath, w.theirs->handle()};
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        const QStringList args = app.arguments();
        // Tested before the benchmark library and the world are set up. The child must not seed a
        // year of its own, or that work would be in the peak it reports. The four arguments are
        // the program, the flag, the path and the business id.
        if (args.size() == 4 && args.at(1) == kMemoryFlag)
            return memoryChild(args.at(2), args.at(3));

        benchmark::Initialize(&argc, argv);
        // Lives inside the try block, so an exception from the seeding ends in the message and
        // exit code 1 below.
        World world;
        g_world = &world;
        registerAll();
        benchmark::RunSpecifiedBenchmarks();
#ifdef TOVRA_BENCH_SYNC
        finishSyncBenchmarks();
#endif
        // Lets pushes still under way finish before the memory run starts and before the world
        // they use is destroyed.
        harness::drainBackground();

        // Peak memory of a fresh process on a copy of the year's file.
        const QString copy = world.dir.filePath(QStringLiteral("memory.db"));
        // Moves what is still in the -wal file into bare.db itself, because the next line copies
        // that one file.
        world.theirs->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        QFile::copy(world.barePath, copy);
        QProcess child;
        // Runs this same program again in a new process, since the peak of this one already
        // includes the seeding and the benchmarks.
        child.start(QCoreApplication::applicationFilePath(), {kMemoryFlag, copy, world.bizId});
        QString memory = QStringLiteral("(the memory process failed)");
        // Waits up to 120000 ms, two minutes. On a timeout or a failing exit code the text set
        // above stays, and the table is still printed.
        if (child.waitForFinished(120000) && child.exitCode() == 0) {
            const QList<QByteArray> kb = child.readAllStandardOutput().trimmed().split(' ');
            // Output of another shape leaves the failure text in place. The figures arrive in kB
            // and are divided by 1024, so 204800 is shown as 200.0 MB.
            if (kb.size() == 2)
                memory = QStringLiteral("peak RSS %1 MB after opening the year's file and the first screens' reads "
                                        "(%2 MB before the open)")
                             .arg(kb.at(1).toDouble() / 1024, 0, 'f', 1)
                             .arg(kb.at(0).toDouble() / 1024, 0, 'f', 1);
        } else {
            std::fprintf(stderr, "the memory process: %s\n", child.readAllStandardError().constData());
        }

        harness::Table table;
        QString section;
        for (const Line &line : g_lines) {
            // Prints a heading when the section changes; `section` starts empty, so the first line
            // gets one too.
            if (line.section != section) {
                section = line.section;
                table.section(section);
            }
            table.add(line.row);
        }
        table.print();
        std::printf("\n%s\n", memory.toUtf8().constData());
        benchmark::Shutdown();
        g_world = nullptr;
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_year: %s\n", error.what());
        return 1;
    }
}
