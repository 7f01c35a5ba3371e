/*
 * Exercises the import of a product list at three depths: the wording and rule functions alone,
 * the row importer against a real database, and the whole page driven by clicks and keys. A screen
 * test builds a Setup, puts a file path in PlatformAnswers before the choose button is clicked,
 * and then waits for the view to change, for the shared `done` flag, or for runningActions() to
 * fall to 0. Results are read back from the database, the audit log, the toast and the requests
 * the fake service received. Failures and pauses are made inside SQLite, by a trigger that refuses
 * one quantity and by a gate that holds the import's thread, so the importer itself runs
 * unchanged.
 */
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "features/inventory/import_inventory_screen.h"
#include "features/inventory/import_reader.h"
#include "features/inventory/import_rules.h"
#include "features/inventory/stock_sheets.h"
#include "core/storage/stock_import.h"
#include "shared/models/inventory_item.h"
#include "shared/models/audit_log_entry.h"
#include "shared/utils/date_time.h"
#include "support/platform_answers.h"
#include "support/wait_task.h"

#include "stock_sheet_setup.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace stocksheets;

namespace {

// Parses the bytes without a file or a dialog. Rows with a problem stay in the list, so indexes
// follow the file: index 0 is the file's row 2, below the header, and index 2 is called "Row 4" in
// the texts.
QList<ImportRow> rowsOf(const QByteArray &csv)
{
    return importreader::parseInventoryFile(csv, QStringLiteral("csv"));
}

// The file lives in `dir`, so the caller keeps that object until the import has read the path.
// QFile closes and flushes as the function returns, before the path is used.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too. qFatal ends the run because QVERIFY can't be used
    // here: it returns from a void function only.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

// An empty result is how the tests prove that a refused row left no item behind. Where an archived
// and a live item share a name, as "Old Stock" does in importerRows, the tests expect the live one
// here.
std::optional<InventoryItem> itemNamed(Setup &s, const QString &name)
{
    return s.f.db->findItemByName(s.f.bizId, name);
}

// Counts batch rows, not units: an item stocked by 10 and then by 5 gives 2.
int batchesOf(Setup &s, const QString &itemId)
{
    return stockrows::count(s.f, QStringLiteral("inventory_batches"), QStringLiteral("item_id = ?"), {itemId});
}

// Gives each entry as "entity|detail", with an absent part left empty, so one string comparison
// checks both. An empty list means the action was never logged.
QStringList auditOf(Setup &s, const QString &action)
{
    QStringList out;
    for (const AuditLogEntry &e : s.f.db->getAuditLog(s.f.bizId)) {
        if (e.action == action)
            out << e.entityName.value_or(QString()) + QLatin1Char('|') + e.detail.value_or(QString());
    }
    return out;
}

// Refuses to store a batch of 13: a write that breaks part-way.
void refuseBatchesOf13(Setup &s)
{
    // The trigger is part of the database, so it also fires on the import's own connection. It
    // aborts the insert with the message "disk full", which shows up in the importer's error, and
    // it stays in force until a test drops refuse_13.
    s.f.sql().exec(QStringLiteral("CREATE TRIGGER refuse_13 BEFORE INSERT ON inventory_batches "
                                  "WHEN NEW.qty = 13 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
}

// A gate an import's rows pass through (the SQL function "import_gate()",
// on every connection opened while it is installed): the first rows pass
// slowly, so the import commits a few parts; the row `holdAt` waits until
// the test opens the gate. The import is then part-way for as long as the
// test needs, whatever the machine's speed.
struct ImportGate
{
    // Calls 1 to 99 go through and the 100th waits. The trigger calls the gate once for each
    // batch, so the hundredth row is held inside its own insert, before it can be committed.
    static constexpr int holdAt = 100;
    // Guards `passed` and `open`, which the importing thread and the test's thread both touch.
    std::mutex mutex;
    std::condition_variable opened;
    int passed = 0;
    bool open = false;

    // `current` is set before the registration because install() reads it for each new connection.
    // SQLite runs install() only for connections opened from here on, so the gate has to be made
    // before the store is opened. The cast is there because sqlite3_auto_extension takes a plain
    // function pointer, though it calls it with three arguments.
    ImportGate()
    {
        current = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install));
    }
    // Opens the gate first so that a waiting row wakes, then stops new connections from being
    // given this object. Connections opened earlier still hold a pointer to it, so they must be
    // done with import_gate() by now; the test sees to that by declaring the gate before its
    // Setup.
    ~ImportGate()
    {
        release();
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install));
        current = nullptr;
    }
    // Can be called again without harm: the test, its clean-up guard and the destructor each do
    // so. `open` stays true, so rows that arrive after the hundredth find the condition met and
    // don't wait.
    void release()
    {
        const std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }

    // SQLite hands install() nothing but the connection, so this static carries the gate to it. It
    // allows for one gate at a time.
    static inline ImportGate *current = nullptr;
    // Registers a function without arguments and passes the gate as its user data, where pass()
    // finds it. The result code goes back to SQLite, which fails the opening of the connection if
    // it is an error.
    static int install(sqlite3 *db, const char **, const sqlite3_api_routines *)
    {
        return sqlite3_create_function_v2(db, "import_gate", 0, SQLITE_UTF8, current, &pass, nullptr, nullptr,
                                          nullptr);
    }
    // Runs on the thread that executes the insert, so blocking here blocks the import and not the
    // test's event loop.
    static void pass(sqlite3_context *context, int, sqlite3_value **)
    {
        auto &gate = *static_cast<ImportGate *>(sqlite3_user_data(context));
        std::unique_lock lock(gate.mutex);
        if (++gate.passed < holdAt) {
            // The lock is dropped before the sleep so that release() need not wait for it. With 1
            // ms or more for each row, the first 99 take at least 99 ms, which leaves time for
            // some parts to be committed and reported.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            // Waiting gives up the mutex, which release() needs. The condition is checked again on
            // each wake-up, so a spurious one doesn't let the row through. The limit of 30 seconds
            // keeps a test that never opens the gate from hanging for good.
            gate.opened.wait_for(lock, std::chrono::seconds(30), [&gate] { return gate.open; });
        }
        // The trigger's SELECT throws the value away; only the delay matters.
        sqlite3_result_null(context);
    }
};

// `done` is shared with the page's task: a test that leaves the page open
// ends before the task does, which sets it later.
ImportInventoryScreen *openScreen(Setup &s, std::shared_ptr<bool> done)
{
    // Starts the page's task, has `done` set when that task ends, and waits for the page to appear
    // in the window. The window owns the page, so the returned pointer must not be used once the
    // page has been closed and removed.
    finishing(inventory::openImportInventory(&s.window, s.args()), std::move(done));
    return waitFor<ImportInventoryScreen>(s.window);
}

// Looks through the buttons of that name for one that is visible, and returns false if none is, so
// that QVERIFY around the call reports a missing button. The click is delivered before this
// returns, which lets a caller check at once what it set off.
bool click(QWidget *parent, const QString &name)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>(name)) {
        if (button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// Tries a button first, then a label, so `name` must belong to one of the two. Where several
// labels share a name, the first is read: for "importChip" that is the "ready" count.
QString textOf(QWidget *parent, const QString &name)
{
    if (auto *button = parent->findChild<QPushButton *>(name))
        return button->text();
    return parent->findChild<QLabel *>(name)->text();
}

// The page as it is this moment at both sizes, without turning the event
// loop (which would let the running import go on).
void grabNow(QWidget &window, const QString &name)
{
    // For "import_importing" this writes import_importing_1280x800.png and
    // import_importing_1024x700.png.
    for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
        window.resize(size);
        // The page is given its size by hand, since the events that would otherwise pass the
        // window's new size on may not have run yet.
        for (QWidget *page : window.findChildren<ImportInventoryScreen *>())
            page->setGeometry(window.rect());
        window.grab().save(
            QDir(shots::folder()).filePath(QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
    }
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the test it is named after, initTestCase() runs once at the start, and cleanup() runs after each
// test and each table row. Tests build their own Setup, so one doesn't see another's stock.
class TestImportScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { styleScreens(); }
    // The count of running actions isn't tied to one Setup, and several tests wait for it to reach
    // 0. An action left over from one test would confuse the next, so each one ends by waiting for
    // its own.
    void cleanup() { QTRY_COMPARE(runningActions(), 0); }

    void texts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        // The first row has its details filled in and a cost that must be rounded: 1499.6 is shown
        // as ₦1,500. The second has little more than a name, so its unit falls back to "Units" and
        // its carton size of 1 isn't mentioned. The third has a quantity that is no number, and
        // the fourth has no name.
        const QList<ImportRow> rows = rowsOf(
            "Name,Brand,Size,Barcode,Pieces Per Carton,Unit,Qty,Cost,Price\n"
            "Milo,Nestle,,123,12,Tin,24,1499.6,2000\n"
            "Salt,,,,1,,3,,\n"
            "Sugar,,,,,,lots,,\n"
            ",,,,,,1,,\n");
        importrules::Outcome one{1, 0, 0, 0};
        // The numbers are, in order, added, restocked, skipped for serial numbers and skipped for
        // a negative quantity. The success text names the two kinds of skipped rows apart, while
        // the audit text adds them: 1 + 2 = 3 skipped, and 3 + 2 + 3 makes the 8 rows.
        importrules::Outcome many{3, 2, 1, 2};
        QTest::newRow("button one") << importrules::importButtonText(1) << "Import 1 Product";
        QTest::newRow("button many") << importrules::importButtonText(12) << "Import 12 Products";
        QTest::newRow("button none") << importrules::importButtonText(0) << "No valid rows to import";
        QTest::newRow("importing") << importrules::importingText(3, 10) << "Importing 3 of 10…";
        QTest::newRow("ready") << importrules::readyText(0) << "0 ready";
        QTest::newRow("fixing") << importrules::needFixingText(2) << "2 need fixing";
        QTest::newRow("no file name") << importrules::fileTitle(QString()) << "Imported file";
        // The part after the last dot counts, with its case kept: "stock.2025.CSV" gives "CSV",
        // not "2025.CSV". A name without a dot comes back whole.
        QTest::newRow("extension") << importrules::extensionOf(QStringLiteral("stock.2025.CSV")) << "CSV";
        QTest::newRow("no extension") << importrules::extensionOf(QStringLiteral("stock")) << "stock";
        QTest::newRow("ready title") << importrules::rowTitle(rows.at(0)) << "Milo";
        QTest::newRow("ready detail") << importrules::rowDetail(rows.at(0))
                                      << "Uncategorized · Nestle · 123 · 12/carton · 24 Tins · Cost ₦1,500 · Sell ₦2,000";
        QTest::newRow("plain detail") << importrules::rowDetail(rows.at(1))
                                      << "Uncategorized · 3 Units · Cost ₦0 · Sell ₦0";
        // The row number is the one a spreadsheet shows: the header is row 1, so the third product
        // is row 4.
        QTest::newRow("fix title") << importrules::rowTitle(rows.at(2)) << "Row 4 — Sugar";
        QTest::newRow("fix detail") << importrules::rowDetail(rows.at(2)) << "Qty \"lots\" isn't a whole number";
        QTest::newRow("fix title nameless") << importrules::rowTitle(rows.at(3)) << "Row 5";
        // A row that can be imported but whose price reads as nothing says so.
        QTest::newRow("priced row has no warning") << importrules::rowWarning(rows.at(0)).value_or("none") << "none";
        QTest::newRow("no price") << importrules::rowWarning(rows.at(1)).value_or("none")
                                  << "No price read: its cost and selling price would both be ₦0";
        QTest::newRow("a row to fix has its problem only") << importrules::rowWarning(rows.at(2)).value_or("none")
                                                           << "none";
        // One price is cleared at a time on a copy of the priced row, because each case has its
        // own wording. The second row above covers both prices missing at once.
        ImportRow noSell = rows.at(0);
        noSell.sellingPrice = 0;
        QTest::newRow("no selling price") << importrules::rowWarning(noSell).value_or("none")
                                          << "No selling price read: it would sell for ₦0";
        ImportRow noCost = rows.at(0);
        noCost.costPrice = 0;
        QTest::newRow("no cost price") << importrules::rowWarning(noCost).value_or("none")
                                       << "No cost price read: its cost would be ₦0, so its profit the whole price";
        // Only the second row counts. The first is priced, and the two rows to fix already show a
        // problem, so they aren't counted a second time.
        QTest::newRow("to check") << importrules::toCheckText(importrules::toCheckCount(rows)) << "1 to check";
        QTest::newRow("success one") << importrules::successText(one) << "1 new product added, 0 restocked!";
        QTest::newRow("success skipped")
            << importrules::successText(many)
            << "3 new products added, 2 restocked! 1 skipped: items tracked by serial number take their units one "
               "by one. 2 skipped: a negative quantity adds no stock.";
        QTest::newRow("audit one") << importrules::auditDetail(one, 1) << "1 new product, 0 restocked from 1 row";
        QTest::newRow("audit skipped") << importrules::auditDetail(many, 8)
                                       << "3 new products, 2 restocked, 3 skipped from 8 rows";
        QTest::newRow("stopped") << importrules::stoppedText(2, 5)
                                 << "The import stopped after 2 of 5 rows. Those are saved; the rest are still listed.";
    }
    void texts()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    // New names make items (the first of two equal names makes it, the
    // second adds stock to it); a name already in stock adds a batch there,
    // except to an item counted unit by unit or with a negative quantity;
    // an archived item is not matched.
    void importerRows()
    {
        Setup s;
        InventoryItem old = stockrows::item(s.f.bizId, QStringLiteral("old"), QStringLiteral("Old Stock"));
        s.f.db->upsertInventoryItem(old);
        // Archived before the importer is given the stock, so the row named "Old Stock" has to
        // make a second item and must not add to this one.
        s.f.db->archiveInventoryItem(old.id, s.f.ownerId, QStringLiteral("Ada"));
        // Nine rows. Garri, Beans, Yam and Old Stock make 4 new items; "GARRI " and "  rice 50KG "
        // restock 2, as case and outer spaces don't matter in a name. The phone is skipped for its
        // serial numbers and "Rice 50kg" for its -2. The last row has an unreadable quantity and
        // appears in none of the four counts.
        const QList<ImportRow> rows = rowsOf("Name,Qty,Cost Price,Selling Price,Expiry Date,Category\n"
                                             "Garri,10,500,800,2027-06-01,Food\n"
                                             "GARRI ,5,0,900,,Food\n"
                                             "  rice 50KG ,4,120,,,\n"
                                             "Tecno Spark,3,50000,,,\n"
                                             "Rice 50kg,-2,,,,\n"
                                             "Beans,0,100,,,\n"
                                             "Yam,-5,,,,\n"
                                             "Old Stock,2,,,,\n"
                                             "Bad,x,,,,\n");
        // Taken after the set-up's own writes, so that a later difference could only come from the
        // rows.
        const int auditBefore = int(s.f.db->getAuditLog(s.f.bizId).size());
        InventoryImporter importer(s.f.bizId, s.data->inventoryProvider().value(), nowLocal());
        // plan() decides what each row will do from the stock the importer was given,
        // importStock() writes that, and outcome() then counts over the rows stored. The empty
        // last argument means nobody is told of the progress.
        const StockImportResult result = waitTask(importStock(*s.f.db, s.f.bizId, importer.plan(rows), {}));
        // The unreadable ninth row is included: `rows` says how far the import got, not how many
        // rows changed the stock.
        QCOMPARE(result.rows, int(rows.size()));
        QVERIFY(!result.error);
        const importrules::Outcome outcome = importer.outcome(result.rows);
        QCOMPARE(outcome.added, 4);
        QCOMPARE(outcome.restocked, 2);
        QCOMPARE(outcome.skippedSerialized, 1);
        QCOMPARE(outcome.skippedNegative, 1);

        const InventoryItem garri = itemNamed(s, QStringLiteral("Garri")).value();
        QCOMPARE(garri.name, QStringLiteral("Garri"));
        QCOMPARE(garri.category, QStringLiteral("Food"));
        QCOMPARE(garri.sellingPrice, 800.0); // the second row's price is not applied
        // 10 from the first row and 5 from the second.
        QCOMPARE(garri.qty, 15);
        QCOMPARE(garri.costPrice, 500.0); // only the batch with a cost counts
        QCOMPARE(batchesOf(s, garri.id), 2);
        // A cost of 0 and an empty date are stored as NULL, not as a zero or an empty text. That
        // is why this batch doesn't pull the item's cost below 500.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory_batches"),
                                  QStringLiteral("item_id = ? AND cost_price IS NULL AND expiry_date IS NULL "
                                                 "AND qty = 5 AND location_id = ?"),
                                  {garri.id, kA}),
                 1);
        // The first 10 characters are the date, so the check doesn't depend on a time of day
        // stored after it.
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT substr(expiry_date, 1, 10) FROM inventory_batches "
                                                 "WHERE item_id = ? AND qty = 10"),
                                  {garri.id})
                     .toString(),
                 QStringLiteral("2027-06-01"));
        // 4 and not 2: the later row with -2 was skipped, and it left no batch either.
        QCOMPARE(stockrows::itemQty(s.f, kRice), 4);
        QCOMPARE(batchesOf(s, kRice), 1);
        QCOMPARE(batchesOf(s, kPhone), 0);
        // A quantity of 0 makes the item but no batch.
        QCOMPARE(itemNamed(s, QStringLiteral("Beans"))->qty, 0);
        QCOMPARE(batchesOf(s, itemNamed(s, QStringLiteral("Beans"))->id), 0);
        // A negative quantity on a new name still makes the item and counts as added, but it
        // brings no stock. On a known name, as with the rice, the whole row is skipped.
        QCOMPARE(batchesOf(s, itemNamed(s, QStringLiteral("Yam"))->id), 0);
        QCOMPARE(itemNamed(s, QStringLiteral("Old Stock"))->qty, 2);
        // The archived item and the new one stand side by side.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory"), QStringLiteral("name = 'Old Stock'")), 2);
        QVERIFY(!itemNamed(s, QStringLiteral("Bad")));
        // A new item is no edit of one: the rows write no audit entry.
        QCOMPARE(int(s.f.db->getAuditLog(s.f.bizId).size()), auditBefore);
    }

    // A row the file refuses part way leaves nothing of its own, not even
    // its new item, and ends the import there: the rows before it are
    // stored, the lists read them, and they reach the service; the rows
    // after it are not tried. Another try from there, knowing the rows
    // stored, goes on.
    void importerStopsAtARefusedRow()
    {
        Setup s;
        refuseBatchesOf13(s);
        // Milk and the rice are stored, Sugar with its 13 is refused, and Salt and the second Milk
        // are never reached. The second Milk makes both halves telling: it must not count now, and
        // it must find the first Milk on the next try.
        const QList<ImportRow> rows =
            rowsOf("Name,Qty,Cost\nMilk,1,100\nRice 50kg,4,120\nSugar,13,50\nSalt,2,10\nMilk,3,100\n");
        InventoryImporter importer(s.f.bizId, s.data->inventoryProvider().value(), nowLocal());
        QList<int> told;
        const StockImportResult result =
            waitTask(importStock(*s.f.db, s.f.bizId, importer.plan(rows), [&told](int stored) { told << stored; }));
        QCOMPARE(result.rows, 2);
        QVERIFY(result.error);
        QVERIFY2(result.error->contains(QStringLiteral("disk full")), qPrintable(*result.error));
        // The callback gets the running total of rows stored, so its last value equals
        // result.rows. If it was never called, value() gives 0 for the index -1 and the comparison
        // fails cleanly.
        QCOMPARE(told.value(told.size() - 1), 2);
        QCOMPARE(importer.outcome(result.rows).added, 1);
        QCOMPARE(importer.outcome(result.rows).restocked, 1);
        QVERIFY(!itemNamed(s, QStringLiteral("Sugar")));
        QVERIFY(!itemNamed(s, QStringLiteral("Salt")));
        const InventoryItem milk = itemNamed(s, QStringLiteral("Milk")).value();
        // 4 here would mean that the import had gone on past the refused row to the second Milk.
        QCOMPARE(milk.qty, 1);
        QCOMPARE(milk.costPrice, 100.0);
        QCOMPARE(batchesOf(s, milk.id), 1);
        QCOMPARE(stockrows::itemQty(s.f, kRice), 4);

        // The rows came through another connection; the lists read them.
        const auto listed = [&s](const QString &name) {
            // Reads the shared list afresh on each call, so that QTRY_COMPARE can poll it. The -1
            // tells an item that isn't listed from one listed with 0.
            for (const InventoryItem &item : s.data->inventoryProvider().value()) {
                if (item.name == name)
                    return item.qty;
            }
            return -1;
        };
        // The lists are not up to date as soon as this returns, hence the waiting comparisons
        // below.
        s.data->refreshChanged();
        QTRY_COMPARE(listed(QStringLiteral("Milk")), 1);
        QTRY_COMPARE(listed(QStringLiteral("Rice 50kg")), 4);

        // The service hears of the rows stored, and of nothing else.
        QVERIFY(s.f.waitForBackground());
        QMap<QString, int> served; // item name -> its batches' quantity
        for (const QJsonObject &item : s.f.fake.collection(QStringLiteral("/api/inventory/"))) {
            // The service's stock is added up from the batches, because a new item is sent without
            // a count of its own.
            int qty = 0;
            for (const QJsonValue &batch : item.value(QStringLiteral("batches")).toArray())
                qty += batch.toObject().value(QStringLiteral("qty")).toInt();
            served.insert(item.value(QStringLiteral("name")).toString(), qty);
        }
        QCOMPARE(served.value(QStringLiteral("Milk"), -1), 1);
        QCOMPARE(served.value(QStringLiteral("Rice 50kg"), -1), 4);
        QVERIFY(!served.contains(QStringLiteral("Sugar")));
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory_batches"), QStringLiteral("synced = 0")), 0);

        // Another try from the refused row on: Milk is known by then.
        s.f.sql().exec(QStringLiteral("DROP TRIGGER refuse_13"));
        // A new importer is needed because the first one was given the stock as it was before Milk
        // existed. The wait above made sure that the list now has Milk; without it the last row
        // would make a second one.
        InventoryImporter again(s.f.bizId, s.data->inventoryProvider().value(), nowLocal());
        // Leaving out the two stored rows leaves Sugar, Salt and Milk: 2 new items and 1 restock.
        // Milk goes from 1 to 4.
        const StockImportResult rest = waitTask(importStock(*s.f.db, s.f.bizId, again.plan(rows.mid(2)), {}));
        QCOMPARE(rest.rows, 3);
        QVERIFY(!rest.error);
        QCOMPARE(again.outcome(rest.rows).added, 2);
        QCOMPARE(again.outcome(rest.rows).restocked, 1);
        QCOMPARE(itemNamed(s, QStringLiteral("Milk"))->qty, 4);
        QCOMPARE(itemNamed(s, QStringLiteral("Sugar"))->qty, 13);
        // One Milk in the table proves that the second row restocked the item made in the first
        // try.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory"), QStringLiteral("name = 'Milk'")), 1);
    }

    // The main road: the introduction, a file chosen, its rows looked over,
    // the ready ones imported; the page closes with its toast, and the
    // import is in the audit trail under the file's name.
    void importFromTheScreen()
    {
        Setup s;
        // Answers in place of the system's file dialogs: the page is given `openPath` as the
        // chosen file, and `titles` keeps the title of each dialog asked for.
        PlatformAnswers answers;
        QTemporaryDir dir;
        // Two new products, one restock without a selling price, and one row whose quantity is a
        // word. The last row has quantity 0, which still counts as ready.
        answers.openPath = writeFile(dir, QStringLiteral("my products.csv"),
                                     "Name,Category,Qty,Cost Price,Selling Price\n"
                                     "Garri,Food,10,500,800\n"
                                     "Rice 50kg,Food,3,110,\n"
                                     "Sugar,Food,ten,,\n"
                                     "Milo,Drinks,0,900,1200\n");
        const auto done = std::make_shared<bool>(false);
        ImportInventoryScreen *screen = openScreen(s, done);
        QVERIFY(screen);
        QCOMPARE(screen->view(), ImportInventoryScreen::View::intro);
        shoot(s.window, QStringLiteral("import_intro"));
        QVERIFY(click(screen, QStringLiteral("importChoose")));
        // The dialog's answer and the reading of the file come after the click has returned, so
        // the view is waited for.
        QTRY_COMPARE(screen->view(), ImportInventoryScreen::View::preview);
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Choose a product list")});
        QCOMPARE(screen->fileName(), QStringLiteral("my products.csv"));
        QCOMPARE(screen->rows().size(), 4);
        QCOMPARE(textOf(screen, QStringLiteral("importFile")), QStringLiteral("my products.csv"));
        QStringList chips;
        // Hidden chips are collected too, and marked, to show that the "to check" chip exists but
        // is hidden while its count is 0.
        for (QLabel *chip : screen->findChildren<QLabel *>(QStringLiteral("importChip")))
            chips << chip->text() + (chip->isVisible() ? QString() : QStringLiteral(" (hidden)"));
        // Rice has no selling price, but it restocks the Rice in stock, which
        // keeps its own: nothing to check.
        QCOMPARE(chips, QStringList({QStringLiteral("3 ready"), QStringLiteral("0 to check (hidden)"),
                                     QStringLiteral("1 need fixing")}));
        // Targets are keyed by the row's number in the file. The rice is the second product, below
        // the header, so its key is 3.
        QCOMPARE(screen->targets().value(3).product, QStringLiteral("Rice 50kg"));
        QVERIFY(screen->unreadColumns().isEmpty());
        QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("importUnread"))->isVisible());
        auto *confirm = screen->findChild<AppButton *>(QStringLiteral("importConfirm"));
        QCOMPARE(confirm->text(), QStringLiteral("Import 3 Products"));
        QVERIFY(confirm->isEnabledByCaller());
        // The key press below is sent straight to this button. This check is what shows that a
        // person at the keyboard would reach it without pressing Tab first.
        QVERIFY(confirm->hasFocus());
        shoot(s.window, QStringLiteral("import_preview"));

        QTest::keyClick(confirm, Qt::Key_Return); // the keyboard imports as the button does
        QTRY_VERIFY(*done);
        QCOMPARE(s.toast(), QStringLiteral("2 new products added, 1 restocked!"));
        // `done` can be set while the closed page is still waiting to be deleted, so a page that
        // is gone and one that is merely hidden both pass.
        QVERIFY(!s.window.findChild<ImportInventoryScreen *>() || !s.window.findChild<ImportInventoryScreen *>()->isVisible());
        // The detail says 3 rows, not 4: the row that needs fixing is left out before the import
        // starts.
        QCOMPARE(auditOf(s, QStringLiteral("inventory_bulk_import")),
                 QStringList{QStringLiteral("my products.csv|2 new products, 1 restocked from 3 rows")});
        QCOMPARE(itemNamed(s, QStringLiteral("Garri"))->qty, 10);
        QCOMPARE(stockrows::itemQty(s.f, kRice), 3);
        QVERIFY(itemNamed(s, QStringLiteral("Milo")));
        QVERIFY(!itemNamed(s, QStringLiteral("Sugar")));
        // The shared lists have the new items.
        bool listed = false;
        for (const InventoryItem &item : s.data->inventoryProvider().value())
            listed = listed || item.name == QLatin1String("Garri");
        QVERIFY(listed);
    }

    // Each new item reaches the service once, as stored at the end of its
    // row (its opening batch's cost; its quantity goes as the batch),
    // before its batch; once the service has answered, neither waits to be
    // sent again.
    void importedItemsReachTheService()
    {
        Setup s;
        PlatformAnswers answers;
        QTemporaryDir dir;
        answers.openPath = writeFile(dir, QStringLiteral("new.csv"),
                                     "Name,Qty,Cost Price,Selling Price\n"
                                     "Garri,10,500,800\n"
                                     "Milo,4,900,1200\n"
                                     "Beans,0,70,100\n");
        const auto done = std::make_shared<bool>(false);
        ImportInventoryScreen *screen = openScreen(s, done);
        QVERIFY(click(screen, QStringLiteral("importChoose")));
        QTRY_COMPARE(screen->view(), ImportInventoryScreen::View::preview);
        // Forgets the requests made before the import, so that the counts and positions below
        // concern the import's own.
        s.f.fake.clearRequests();
        QVERIFY(click(screen, QStringLiteral("importConfirm")));
        QTRY_VERIFY(*done);
        // Sending goes on after the page has closed, so `done` alone doesn't mean that the service
        // has everything.
        QVERIFY(s.f.waitForBackground());

        QMap<QString, QString> ids; // name -> id
        for (const QString &name : {QStringLiteral("Garri"), QStringLiteral("Milo"), QStringLiteral("Beans")})
            ids.insert(name, itemNamed(s, name).value().id);
        QMap<QString, QList<QJsonObject>> itemPushes; // name -> bodies, in order
        // The position in the list of requests stands for the order of sending, and the two maps
        // are compared through it at the end.
        QMap<QString, qsizetype> firstItemPush, firstBatchPush; // item id -> request index
        const QList<FakeService::Request> requests = s.f.fake.requests();
        for (qsizetype i = 0; i < requests.size(); ++i) {
            const FakeService::Request &request = requests.at(i);
            if (request.method != "POST")
                continue;
            const QJsonObject body = request.json().toObject();
            // Items are posted to this exact path, batches to a longer one that ends in /batches/,
            // so no request is counted as both.
            if (request.path == QLatin1String("/api/inventory/")) {
                itemPushes[body.value(QStringLiteral("name")).toString()] << body;
                firstItemPush.insert(body.value(QStringLiteral("id")).toString(), i);
            } else if (request.path.endsWith(QLatin1String("/batches/"))) {
                // The text before the first slash is section 0. In "/api/inventory/abc/batches/"
                // the sections are "", "api", "inventory" and "abc", so section 3 is the item's
                // id.
                const QString itemId = request.path.section(QLatin1Char('/'), 3, 3);
                if (!firstBatchPush.contains(itemId))
                    firstBatchPush.insert(itemId, i);
            }
        }
        // A second push would mean that the item was sent again after its batch had changed it.
        QCOMPARE(itemPushes.value(QStringLiteral("Garri")).size(), 1);
        // The stock goes as the batch; the item carries no count of its own.
        QVERIFY(!itemPushes.value(QStringLiteral("Garri")).first().contains(QStringLiteral("qty")));
        // The cost is in the item's only push, so the item was sent after its opening batch had
        // set its cost.
        QCOMPARE(itemPushes.value(QStringLiteral("Garri")).first().value(QStringLiteral("cost_price")).toDouble(), 500.0);
        QCOMPARE(itemPushes.value(QStringLiteral("Milo")).size(), 1);
        QVERIFY(!itemPushes.value(QStringLiteral("Milo")).first().contains(QStringLiteral("qty")));
        QCOMPARE(itemPushes.value(QStringLiteral("Beans")).size(), 1);
        // Beans is left out: its quantity is 0, so it has no batch whose place could be compared.
        for (const QString &name : {QStringLiteral("Garri"), QStringLiteral("Milo")}) {
            const QString id = ids.value(name);
            QVERIFY2(firstBatchPush.contains(id), qPrintable(name));
            // The batch's address contains the item's id, so the item goes first.
            QVERIFY2(firstItemPush.value(id) < firstBatchPush.value(id), qPrintable(name));
        }
        const QStringList newIds = ids.values();
        for (const QString &id : newIds) {
            // Both flags matter: an item or a batch still marked as unsynced would be waiting to
            // be sent again.
            QCOMPARE(s.f.value(QStringLiteral("inventory"), id, QStringLiteral("synced")).toInt(), 1);
            QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory_batches"),
                                      QStringLiteral("item_id = ? AND synced = 0"), {id}),
                     0);
        }
    }

    // A file that cannot be read says why and leaves the introduction;
    // a cancelled dialog changes nothing.
    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("toast");
        QTest::newRow("type") << "items.txt" << QByteArray("Name\nRice\n")
                              << "Unsupported file type \".txt\" — please choose a CSV or Excel file.";
        // The byte E9 followed by a line break is not valid UTF-8, though the file is otherwise a
        // proper list with a name column.
        QTest::newRow("not utf-8") << "items.csv" << QByteArray("Name\nCaf\xE9\n") << "Couldn't read that file.";
        // An underscore is enough to make the header unknown, and without a name column the whole
        // file is refused, not just the column.
        QTest::newRow("no name column") << "items.csv" << QByteArray("Product_Name\nRice\n")
                                        << importreader::missingNameColumnMessage();
        // The extension is accepted, so the message has to come from looking at the content.
        QTest::newRow("not a workbook") << "items.xlsx" << QByteArray("PK nothing") << importreader::notWorkbookMessage();
        QTest::newRow("old xls") << "items.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 old")
                                 << importreader::unreadableWorkbookMessage();
        // An empty name stands for a cancelled dialog: no path is set, and no toast is expected.
        QTest::newRow("cancelled") << "" << QByteArray() << "";
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, toast);
        Setup s;
        PlatformAnswers answers;
        QTemporaryDir dir;
        if (!name.isEmpty())
            answers.openPath = writeFile(dir, name, bytes);
        const auto done = std::make_shared<bool>(false);
        ImportInventoryScreen *screen = openScreen(s, done);
        QVERIFY(click(screen, QStringLiteral("importChoose")));
        // The view stays on the introduction whatever happens, so the end of the running action is
        // the only sign that the file has been dealt with.
        QTRY_COMPARE(runningActions(), 0);
        // The dialog was really opened, once, in the cancelled case as well. Without this, a
        // button that did nothing would pass that case.
        QCOMPARE(answers.titles.size(), 1);
        QCOMPARE(s.toast(), toast);
        QCOMPARE(screen->view(), ImportInventoryScreen::View::intro);
        QCOMPARE(screen->rows().size(), 0);
        QCOMPARE(textOf(screen, QStringLiteral("importChoose")), QStringLiteral("📂 Choose CSV or Excel File"));
        // The button must be usable again after a failure, with its usual text, so that another
        // file can be chosen.
        QVERIFY(!screen->findChild<AppButton *>(QStringLiteral("importChoose"))->isLoading());
        QVERIFY(!*done);
    }

    // Headers spelt otherwise than the import reads them: the preview names
    // each column it did not read and what it reads instead, and no row
    // whose price read as nothing is called ready without a word.
    void unreadColumnsAreShown()
    {
        Setup s;
        PlatformAnswers answers;
        QTemporaryDir dir;
        // "qty" is read although it is in small letters, but an underscore in place of a space is
        // not accepted. So the quantities arrive, while both price columns are reported as unread.
        answers.openPath = writeFile(dir, QStringLiteral("prices.csv"),
                                     "Name,qty,cost_price,selling_price\n"
                                     "Garri,10,500,800\n"
                                     "Beans,4,900,1200\n"
                                     "Palm Oil,2,3000,3800\n");
        const auto done = std::make_shared<bool>(false);
        ImportInventoryScreen *screen = openScreen(s, done);
        QVERIFY(click(screen, QStringLiteral("importChoose")));
        QTRY_COMPARE(screen->view(), ImportInventoryScreen::View::preview);
        const QStringList unread{
            QStringLiteral("\"cost_price\" was not read: the cost price is read from a column named \"Cost Price\"."),
            QStringLiteral("\"selling_price\" was not read: the selling price is read from a column named "
                           "\"Selling Price\".")};
        QCOMPARE(screen->unreadColumns(), unread);
        auto *note = screen->findChild<QLabel *>(QStringLiteral("importUnread"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), unread.join(QLatin1Char('\n')));
        QStringList chips;
        // Only the visible chips this time: "ready" stays on show even at 0, while "need fixing"
        // is hidden because no row has a problem.
        for (QLabel *chip : screen->findChildren<QLabel *>(QStringLiteral("importChip"))) {
            if (chip->isVisible())
                chips << chip->text();
        }
        QCOMPARE(chips, QStringList({QStringLiteral("0 ready"), QStringLiteral("3 to check")}));
        // The file does hold prices, but their columns weren't read, so the rows carry 0 for both
        // and each must warn.
        for (const ImportRow &row : screen->rows())
            QCOMPARE(importrules::rowWarning(row),
                     std::optional<QString>(QStringLiteral("No price read: its cost and selling price would both be ₦0")));
        // They can still be imported, as the file says.
        QCOMPARE(screen->findChild<AppButton *>(QStringLiteral("importConfirm"))->text(),
                 QStringLiteral("Import 3 Products"));
        shoot(s.window, QStringLiteral("import_unread_columns"));

        // Another file, read whole: the note goes.
        answers.openPath = writeFile(dir, QStringLiteral("good.csv"), "Name,Cost Price,Selling Price\nGarri,500,800\n");
        QVERIFY(click(screen, QStringLiteral("importChange")));
        // The preview was already showing before the second file, so the view alone can't tell
        // that it has been read. The file name can, and is waited for first.
        QTRY_COMPARE(screen->fileName(), QStringLiteral("good.csv"));
        QTRY_COMPARE(screen->view(), ImportInventoryScreen::View::preview);
        QVERIFY(screen->unreadColumns().isEmpty());
        // The same label as before is hidden; the page keeps it, so the pointer from the first
        // file still holds.
        QVERIFY(!note->isVisible());
    }

    // A file whose price columns are not read (saved with ";" and a
    // byte-order mark): a row whose name is in stock says which product it
    // restocks, and that it keeps its prices; a new product without a
    // selling price is made only after a question, and Cancel imports
    // nothing. "In stock" is what Stock shows for all locations: the
    // warehouse's rice is left out.
    void restocksAreNamedAndUnpricedProductsAsk()
    {
        Setup s;
        // Two locations make the numbers tell apart what is shown and what is stored: the preview
        // speaks of the 108 in this one, while the item's total is 108 + 180 = 288.
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-shop"), kRice, 108, kA));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-store"), kRice, 180, kW));
        PlatformAnswers answers;
        QTemporaryDir dir;
        // Three rows, one for each fate: a name in stock that differs only in case, a new product
        // whose price won't be read, and an item counted by serial number.
        answers.openPath = writeFile(dir, QStringLiteral("stock.csv"),
                                     "\xEF\xBB\xBFName;qty;cost_price;selling_price\r\n"
                                     "rice 50KG;10;90;150\r\n"
                                     "Test Beans;5;70;100\r\n"
                                     "Tecno Spark;2;;\r\n");
        const auto done = std::make_shared<bool>(false);
        ImportInventoryScreen *screen = openScreen(s, done);
        QVERIFY(click(screen, QStringLiteral("importChoose")));
        QTRY_COMPARE(screen->view(), ImportInventoryScreen::View::preview);
        QCOMPARE(screen->rows().size(), 3);
        QCOMPARE(screen->unreadColumns().size(), 2);
        const importrules::RowTargets &targets = screen->targets();
        // The keys are 2 and 4, the file rows of the rice and the phone. A row missing from the
        // map makes a new item.
        QCOMPARE(targets.size(), 2);
        QVERIFY(!targets.contains(3)); // Test Beans is new
        const importrules::RowTarget rice = targets.value(2);
        QCOMPARE(importrules::targetText(screen->rows().at(0), rice),
                 QStringLiteral("Restocks \"Rice 50kg\": 108 Packs in stock, 118 after; it keeps its name, category and "
                                "prices."));
        // With a target the detail shrinks to the amount added. The file's category and prices
        // would mislead here, since the item keeps its own.
        QCOMPARE(importrules::rowDetail(screen->rows().at(0), &rice), QStringLiteral("+10 Packs"));
        // The row has no price either, but a restock takes none from the file, so there is nothing
        // to warn of.
        QVERIFY(!importrules::rowWarning(screen->rows().at(0), &rice).has_value());
        QCOMPARE(importrules::targetText(screen->rows().at(2), targets.value(4)),
                 QStringLiteral("Not imported: \"Tecno Spark\" is tracked by serial number, so its units are added "
                                "one by one."));
        QCOMPARE(importrules::rowWarning(screen->rows().at(1)),
                 std::optional<QString>(QStringLiteral("No price read: its cost and selling price would both be ₦0")));
        QStringList chips;
        for (QLabel *chip : screen->findChildren<QLabel *>(QStringLiteral("importChip"))) {
            if (chip->isVisible())
                chips << chip->text();
        }
        // The rice is ready. The new product without a price and the phone that won't be imported
        // are the 2 to check.
        QCOMPARE(chips, QStringList({QStringLiteral("1 ready"), QStringLiteral("2 to check")}));
        shoot(s.window, QStringLiteral("import_restocks"));

        // The new product without a price asks; Enter, as Cancel, keeps
        // everything as it was: no ₦0 product from a stray key.
        const auto openQuestion = [&s]() -> ConfirmDialog * {
            // A dialog that has been answered may still be among the window's children, so only an
            // open one counts. Null means that none is open yet, which lets QTRY_VERIFY poll.
            for (ConfirmDialog *dialog : s.window.findChildren<ConfirmDialog *>()) {
                if (dialog->isOpen())
                    return dialog;
            }
            return nullptr;
        };
        QVERIFY(click(screen, QStringLiteral("importConfirm")));
        QTRY_VERIFY(openQuestion());
        ConfirmDialog *ask = openQuestion();
        QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("Import without a price?"));
        QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("1 new product has no selling price in the file: \"Test Beans\". It would be made at "
                                "₦0 and sell for ₦0 until you set a price. Cancel to fix the file first."));
        QCOMPARE(ask->confirmButton()->text(), QStringLiteral("Import at ₦0"));
        shoot(s.window, QStringLiteral("import_unpriced_question"));
        // The focus is waited for because the key goes to whichever widget has it. If it were
        // still elsewhere, the key press would prove nothing about Cancel.
        QTRY_COMPARE(ask->focusWidget(), static_cast<QWidget *>(ask->cancelButton()));
        QTest::keyClick(ask->focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(screen->view(), ImportInventoryScreen::View::preview);
        QVERIFY(!itemNamed(s, QStringLiteral("Test Beans")));
        // Still 108 + 180: cancelling holds back the whole import, the restock included, and not
        // just the unpriced product.
        QCOMPARE(stockrows::itemQty(s.f, kRice), 288);
        QVERIFY(!*done);

        // Asked again and answered: the restock keeps Rice's prices.
        QVERIFY(click(screen, QStringLiteral("importConfirm")));
        // The question is looked up anew, because `ask` points to the one already answered.
        QTRY_VERIFY(openQuestion());
        QTest::mouseClick(openQuestion()->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(*done);
        QCOMPARE(s.toast(), QStringLiteral("1 new product added, 1 restocked! 1 skipped: items tracked by serial "
                                           "number take their units one by one."));
        // 288 and the 10 from the file. The total covers both locations, unlike the 108 shown in
        // the preview.
        QCOMPARE(stockrows::itemQty(s.f, kRice), 298);
        const InventoryItem stored = s.f.db->getInventoryItemById(kRice).value();
        // The price the item had before, not the 150 in the file.
        QCOMPARE(stored.sellingPrice, 200.0);
        QCOMPARE(itemNamed(s, QStringLiteral("Test Beans"))->sellingPrice, 0.0);
    }

    // Nothing ready: the button says so and does nothing.
    void nothingReady()
    {
        Setup s;
        PlatformAnswers answers;
        QTemporaryDir dir;
        // One row without a name and one whose quantity is a word, so both need fixing.
        answers.openPath = writeFile(dir, QStringLiteral("bad.csv"), "Name,Qty\n,1\nRice,many\n");
        const auto done = std::make_shared<bool>(false);
        ImportInventoryScreen *screen = openScreen(s, done);
        QVERIFY(click(screen, QStringLiteral("importChoose")));
        QTRY_COMPARE(screen->view(), ImportInventoryScreen::View::preview);
        auto *confirm = screen->findChild<AppButton *>(QStringLiteral("importConfirm"));
        QCOMPARE(confirm->text(), QStringLiteral("No valid rows to import"));
        QVERIFY(!confirm->isEnabledByCaller());
        QCOMPARE(textOf(screen, QStringLiteral("importChip")), QStringLiteral("0 ready"));
        // Called directly, because a click on a disabled button would never reach the page. This
        // shows that the page itself refuses to import nothing.
        screen->confirmImport();
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(screen->view(), ImportInventoryScreen::View::preview);
        // Not even an entry for 0 rows is written.
        QCOMPARE(auditOf(s, QStringLiteral("inventory_bulk_import")), QStringList());
        QVERIFY(!*done);
    }

    // A write that fails during the import: the error says how far it got,
    // the preview comes back with the rows not yet written, and a second
    // try imports those.
    void importStopsPartWay()
    {
        Setup s;
        PlatformAnswers answers;
        QTemporaryDir dir;
        // Three rows can be imported and the last can't. The quantity 13 in the second makes the
        // write fail after one row is stored.
        answers.openPath = writeFile(dir, QStringLiteral("stock.csv"),
                                     "Name,Qty,Price\nMilk,1,300\nSugar,13,900\nSalt,2,100\nBad,x,5\n");
        // The trigger has to be in place before the import begins; reading and previewing the file
        // don't touch the batches.
        refuseBatchesOf13(s);
        const auto done = std::make_shared<bool>(false);
        ImportInventoryScreen *screen = openScreen(s, done);
        QVERIFY(click(screen, QStringLiteral("importChoose")));
        QTRY_COMPARE(screen->view(), ImportInventoryScreen::View::preview);
        QVERIFY(click(screen, QStringLiteral("importConfirm")));
        // A stopped import leaves the page open and `done` unset, so the running action is waited
        // for instead.
        QTRY_COMPARE(runningActions(), 0);
        // 1 of 3, not of 4: the row that needs fixing was never part of the import.
        QCOMPARE(s.toast(), importrules::stoppedText(1, 3));
        QCOMPARE(screen->view(), ImportInventoryScreen::View::preview);
        QStringList left;
        for (const ImportRow &row : screen->rows())
            left << row.name;
        // The stored Milk is gone from the list, so confirming again can't add it twice. The row
        // to fix stays, though it isn't in the button's count of 2.
        QCOMPARE(left, QStringList({QStringLiteral("Sugar"), QStringLiteral("Salt"), QStringLiteral("Bad")}));
        QCOMPARE(textOf(screen, QStringLiteral("importConfirm")), QStringLiteral("Import 2 Products"));
        QVERIFY(itemNamed(s, QStringLiteral("Milk")));
        QVERIFY(!itemNamed(s, QStringLiteral("Sugar")));
        // The part that was stored is logged at once, with its own number of rows. The second try
        // is a separate import.
        QCOMPARE(auditOf(s, QStringLiteral("inventory_bulk_import")),
                 QStringList{QStringLiteral("stock.csv|1 new product, 0 restocked from 1 row")});
        shoot(s.window, QStringLiteral("import_stopped"));

        s.f.sql().exec(QStringLiteral("DROP TRIGGER refuse_13"));
        QVERIFY(click(screen, QStringLiteral("importConfirm")));
        QTRY_VERIFY(*done);
        QTRY_COMPARE(s.toast(), QStringLiteral("2 new products added, 0 restocked!")); // after the error's turn
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory"), QStringLiteral("name = 'Milk'")), 1);
        QCOMPARE(itemNamed(s, QStringLiteral("Sugar"))->qty, 13);
    }

    // A long import shows its count while it runs, goes on when the page is
    // left, and then touches nothing of the page. The lists shown take its
    // rows once, at its end, not as each part is stored.
    void importGoesOnWhenLeft()
    {
        // Declared before the Setup for two reasons: connections opened by the Setup then get
        // import_gate(), and the gate is destroyed after the store that may still call it.
        ImportGate gate;
        Setup s;
        // Whatever fails below, the import ends before the store goes.
        const auto drain = qScopeGuard([&gate] {
            gate.release();
            (void)QTest::qWaitFor([] { return runningActions() == 0; }, 30000);
        });
        PlatformAnswers answers;
        QTemporaryDir dir;
        QByteArray csv = "Name,Qty,Cost,Price\n";
        // Well above ImportGate::holdAt, so the import can't finish before the test opens the
        // gate.
        constexpr int count = 300;
        for (int i = 0; i < count; ++i)
            csv += "Item " + QByteArray::number(i) + ",2,10,15\n";
        // Names that differ and a quantity above 0 give each row one new item and one batch, so
        // the gate's count is the row count.
        answers.openPath = writeFile(dir, QStringLiteral("long.csv"), csv);
        // Calls the gate once for each batch stored. The trigger belongs to the database and fires
        // on the import's connection, where the function exists because the gate registered it for
        // new connections.
        s.f.sql().exec(QStringLiteral("CREATE TRIGGER gate_batches AFTER INSERT ON inventory_batches BEGIN "
                                      "SELECT import_gate(); END"));
        // A list a screen shows.
        auto &items = s.data->inventoryProvider();
        int shown = 0;
        // The connection ends with this object. It is declared after `shown` and so destroyed
        // before it, which keeps the guard's last event loop from calling the lambda with a dead
        // reference.
        QObject watcher;
        connect(&items, &SharedValue::changed, &watcher, [&shown] { ++shown; });
        // Reading the value here makes sure the list is loaded before its loads are noted; a first
        // load later on would look like a refresh caused by the import.
        QVERIFY(!items.value().isEmpty());
        const int loadsBefore = items.loads();
        const auto listed = [&items] {
            return std::count_if(items.current().cbegin(), items.current().cend(),
                                 [](const InventoryItem &item) { return item.name.startsWith(QLatin1String("Item ")); });
        };
        const auto done = std::make_shared<bool>(false);
        ImportInventoryScreen *screen = openScreen(s, done);
        QVERIFY(click(screen, QStringLiteral("importChoose")));
        QTRY_COMPARE(screen->view(), ImportInventoryScreen::View::preview);
        QVERIFY(click(screen, QStringLiteral("importConfirm")));
        // Compared without waiting: the view must change during the click itself, which leaves no
        // moment for a second click on the import button.
        QCOMPARE(screen->view(), ImportInventoryScreen::View::importing);
        auto *progress = screen->findChild<QLabel *>(QStringLiteral("importProgress"));
        // The text leaves 0 only when a part has been stored and reported, so from here on the
        // import is truly part-way.
        QTRY_VERIFY(progress->text() != QStringLiteral("Importing 0 of 300…"));
        QVERIFY(progress->text().startsWith(QStringLiteral("Importing ")));
        // The hundredth row is held in an uncommitted insert, so this connection sees fewer than
        // 100 of the new items.
        QVERIFY(stockrows::count(s.f, QStringLiteral("inventory"), QStringLiteral("name LIKE 'Item %'")) <
                ImportGate::holdAt);
        // Parts are stored and counted; the list has not read them.
        QCoreApplication::processEvents();
        QCOMPARE(items.loads(), loadsBefore);
        QCOMPARE(listed(), 0);
        grabNow(s.window, QStringLiteral("import_importing"));

        screen->findChild<QToolButton *>(QStringLiteral("titleBarBack"))->click();
        // `done` is set although the import is still held at the gate: leaving the page ends its
        // task, not the import.
        QTRY_VERIFY(*done);
        QTRY_VERIFY(!s.window.findChild<ImportInventoryScreen *>());
        // Opened only after the page is gone, so the remaining rows and their progress arrive with
        // no page to show them.
        gate.release();
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory"), QStringLiteral("name LIKE 'Item %'")), count);
        // The audit entry covers the whole import, with its file name, although the page was left
        // long before the end.
        QCOMPARE(auditOf(s, QStringLiteral("inventory_bulk_import")),
                 QStringList{QStringLiteral("long.csv|300 new products, 0 restocked from 300 rows")});
        // Counted on the list that a screen would show, which had none of these items while the
        // import was running.
        QTRY_COMPARE(listed(), count);
        QVERIFY(shown > 0);
    }

    void templateSaved()
    {
        Setup s;
        PlatformAnswers answers;
        QTemporaryDir dir;
        // The answer to the save dialog, as `openPath` is to the open dialog.
        answers.savePath = dir.filePath(QStringLiteral("template.csv"));
        const auto done = std::make_shared<bool>(false);
        ImportInventoryScreen *screen = openScreen(s, done);
        QVERIFY(click(screen, QStringLiteral("importTemplate")));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Tovra — Bulk Import Template")});
        QFile file(answers.savePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared as bytes, since the file is opened without text mode; a changed line ending or
        // an added byte-order mark would show.
        QCOMPARE(file.readAll(), importreader::templateCsv().toUtf8());
        // Saving the template is a side step, so the page stays where a file can be chosen.
        QCOMPARE(screen->view(), ImportInventoryScreen::View::intro);
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included after
// the class because a Q_OBJECT class declared in a .cpp file gets its generated code that way.
QTEST_MAIN(TestImportScreen)
#include "tst_import_screen.moc"
