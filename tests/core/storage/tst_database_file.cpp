/*
 * Opens AppDatabase on real files in a temporary directory and checks what the first use leaves
 * behind: the whole schema, a relabelled version, an upgrade, or an untouched file when a step
 * fails. A test usually prepares a file through withFile, lets a store open it by way of
 * AppDatabaseTestAccess, and reads the result back through another raw connection, so that it sees
 * what was committed and not the store's own view. The expected table and index lists at the top
 * are shared, and 72 is the current version throughout. withFile works under one fixed connection
 * name, so its calls must neither nest nor run at the same time.
 */
#include "core/storage/app_database.h"
#include "core/storage/schema.h"
#include "support/app_database_test_access.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// Compared as a list with the rowid order of sqlite_master, so the order here is the order of
// creation and not just a set of names. A table moved within the create fails the test as surely
// as a missing one. The 42 entries are also the count that later tests expect.
const QStringList kTablesInOrder{
    "business",        "users",           "session",           "inventory",          "locations",
    "positions",       "inventory_batches", "inventory_batch_events", "device_units", "device_unit_events",
    "device_returns",  "product_returns", "inventory_categories", "inventory_units",  "audit_log",
    "waybills",        "proforma_invoices", "app_meta",         "customers",          "customer_payments",
    "customer_credits", "invoices",       "students",          "employees",          "payslips",
    "production_batches", "restaurant_day_lines", "combos",    "dish_recipes",       "services",
    "sales",           "pos_transactions", "pos_day_sessions", "pos_options",        "pos_settings",
    "debtors",         "suppliers",       "income",            "expenses",           "notifications",
    "expense_heads",   "service_intents"};

// Kept sorted by name, because namedIndexes returns its rows in that order and the lists are
// compared entry by entry. A new index belongs at its sorted place, and the literal 35 and 34
// further down change with it.
const QStringList kIndexes{
    "idx_audit_log_biz",          "idx_batches_item",
    "idx_combos_biz",             "idx_customer_credits_customer",
    "idx_customer_payments_customer", "idx_customer_payments_invoice",
    "idx_customers_biz",          "idx_debtors_biz",
    "idx_device_returns_created", "idx_device_unit_events_unit",
    "idx_device_units_item",      "idx_device_units_serial",
    "idx_dish_recipes_biz",       "idx_dish_recipes_item",
    "idx_employees_biz",          "idx_expenses_biz",
    "idx_income_biz",             "idx_income_counted",
    "idx_inventory_batch_events_batch",
    "idx_inventory_biz",          "idx_invoices_biz",
    "idx_invoices_sale",          "idx_locations_biz",
    "idx_payslips_biz",           "idx_pos_biz",
    "idx_pos_day_biz",            "idx_positions_biz",
    "idx_product_returns_biz_created", "idx_production_batches_biz",
    "idx_proforma_biz",           "idx_restaurant_day_lines_biz",
    "idx_sales_biz",              "idx_sales_customer",
    "idx_students_biz",
    "idx_waybills_biz"};

// The partial indexes of rows waiting to be pushed, as "table(column)": the
// column by which the pending count and the retry queue reach the rows.
const QStringList kPendingIndexes{
    "audit_log(biz_id)",          "combos(biz_id)",
    "customer_credits(customer_id)", "customer_payments(customer_id)",
    "customers(biz_id)",          "debtors(biz_id)",
    "device_units(item_id)",      "dish_recipes(biz_id)",
    "employees(biz_id)",          "expenses(biz_id)",
    "income(biz_id)",             "inventory(biz_id)",
    "inventory_batches(item_id)", "inventory_categories(biz_id)",
    "inventory_units(biz_id)",    "locations(biz_id)",
    "payslips(biz_id)",           "pos_transactions(biz_id)",
    "production_batches(biz_id)", "proforma_invoices(biz_id)",
    "restaurant_day_lines(biz_id)",
    "sales(biz_id)",              "services(biz_id)",
    "students(biz_id)",           "suppliers(biz_id)",
    "users(biz_id)",              "waybills(biz_id)"};

// Indexes made by CREATE INDEX, by name: the schema's own ones (a partial
// one among them) or the partial ones of the pending rows.
QStringList namedIndexes(const QSqlDatabase &db, bool pending)
{
    QStringList names;
    // Origin 'c' leaves out the indexes SQLite makes by itself for PRIMARY KEY and UNIQUE. The
    // LIKE gives 1 or 0 and is compared with the bound value, so one statement serves both groups.
    // The escaped underscore is literal: idx_sales_pending matches, while a name ending in
    // "xpending" would not.
    for (const QJsonObject &r : sql::select(db, "SELECT l.name FROM sqlite_master t, pragma_index_list(t.name) l "
                                                "WHERE t.type = 'table' AND l.origin = 'c' "
                                                "AND (l.name LIKE '%\\_pending' ESCAPE '\\') = ? "
                                                "ORDER BY l.name",
                                            {pending ? 1 : 0}))
        names << r.value("name").toString();
    return names;
}

// Each partial index as "table(column)", after checking that it is named
// after its table and holds the pending rows only.
QStringList pendingIndexesOf(const QSqlDatabase &db)
{
    QStringList out;
    for (const QString &name : namedIndexes(db, true)) {
        const auto index = sql::selectOne(db, "SELECT tbl_name, sql FROM sqlite_master WHERE name = ?", {name});
        const QString table = index->value("tbl_name").toString();
        QStringList columns;
        // Ordering by seqno keeps the columns as the index has them, so an index over two columns
        // would read "table(a,b)" and differ from the single-column entries expected.
        for (const QJsonObject &c : sql::select(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", {name}))
            columns << c.value("name").toString();
        // A broken rule comes back as a one-entry list instead of an exception, so the caller's
        // QCOMPARE fails and prints the name and SQL of the index at fault.
        if (name != "idx_" + table + "_pending" || !index->value("sql").toString().endsWith(" WHERE synced = 0"))
            return {"unexpected index " + name + ": " + index->value("sql").toString()};
        out << table + "(" + columns.join(",") + ")";
    }
    // Sorts by the finished text, which differs from the order of the index names:
    // "inventory(biz_id)" comes before "inventory_batches(item_id)" because '(' sorts before '_',
    // while idx_inventory_batches_pending comes before idx_inventory_pending.
    out.sort();
    return out;
}

// Works on a file through a connection of its own, as another program
// (or an older build) would.
void withFile(const QString &path, const std::function<void(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("raw-file");
    {
        // The handle lives in a block of its own because removeDatabase must run when no
        // QSqlDatabase object refers to the connection any more; Qt otherwise warns that it is
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("cannot open the test file");
        try {
            work(db);
        } catch (...) {
            // The handle is still in scope here, so it is closed and replaced by an empty one
            // before the name is removed. Closing also rolls back a transaction the work left
            // open. The exception then goes on to the caller unchanged.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Reads through a fresh connection, so a version set inside another connection's open transaction
// does not show. SQLite gives 0 for a file whose version was never set, which is how a new file is
// told from an old one.
int versionOf(const QString &path)
{
    int v = -1;
    withFile(path, [&](QSqlDatabase &db) { v = sql::scalar(db, "PRAGMA user_version").toInt(); });
    return v;
}

// Lists tables in order of creation, by rowid. sqlite_sequence is SQLite's own bookkeeping for
// AUTOINCREMENT; the other four names are left out so that the result matches kTablesInOrder. The
// count in aFailingCreateLeavesTheFileAsItWas repeats this exclusion, and the two must stay alike.
QStringList tablesOf(const QString &path)
{
    QStringList names;
    withFile(path, [&](QSqlDatabase &db) {
        for (const QJsonObject &r :
             sql::select(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT IN ('sqlite_sequence', 'pending_calls', 'pending_form_keys', "
                             "'student_fee_links', 'student_days_marked') ORDER BY rowid"))
            names << r.value("name").toString();
    });
    return names;
}

} // namespace

// Qt Test runs the private slots one after the other in the order of declaration. They share only
// the temporary directory and the file counter, and a numbered subdirectory for each new path
// keeps one test's database and its WAL files away from the next.
class TestDatabaseFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    // The counter goes up before it is used, so the first path is f1/tovra.db. Nothing is created
    // on disk here, which lets a test check that the store makes the directory itself.
    QString newPath() { return m_dir.filePath(QStringLiteral("f%1/tovra.db").arg(++m_files)); }
    // Creates the directory but not the file. A raw SQLite connection creates a missing file when
    // it first writes, but not a missing directory, so withFile needs this first.
    QString newFile()
    {
        const QString path = newPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        return path;
    }

private Q_SLOTS:
    // When initTestCase fails, Qt Test skips the remaining tests, so none of them runs without a
    // usable directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void aMissingFileGetsTheWholeSchema()
    {
        const QString path = newPath(); // its directory does not exist yet either
        {
            AppDatabase store(path);
            QVERIFY(!store.isOpen());
            QVERIFY(!QFile::exists(path)); // nothing happens before the first use
            // The first use, which creates the directory and file and runs the create. The handle
            // is declared after the store and therefore goes away before it at the end of the
            // block.
            const QSqlDatabase db = AppDatabaseTestAccess(store).db();
            QVERIFY(store.isOpen());
            QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA user_version").toInt(), 72);
            QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
            // Unlike the WAL mode, which is stored in the file, synchronous and busy_timeout
            // belong to a connection. They have to be asked for through the store's own one; a
            // withFile connection would show its own values.
            QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA synchronous").toInt(), 2); // FULL
            QVERIFY(AppDatabaseTestAccess(store).scalar("PRAGMA busy_timeout").toInt() > 0);

            const QStringList indexes = namedIndexes(db, false);
            QCOMPARE(indexes, kIndexes);
            QCOMPARE(indexes.size(), 35);

            // The create's own six indexes come last, in their order.
            QStringList lastSix;
            // Rowid order is the order of creation here too. The filter drops SQLite's automatic
            // indexes and the pending ones, so the list first holds all 35 named indexes.
            for (const QJsonObject &r : AppDatabaseTestAccess(store).select("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                                            "ORDER BY rowid"))
                if (indexes.contains(r.value("name").toString()))
                    lastSix << r.value("name").toString();
            // With 35 names, mid(29) leaves the last six.
            lastSix = lastSix.mid(lastSix.size() - 6);
            QCOMPARE(lastSix, (QStringList{"idx_sales_biz", "idx_inventory_biz", "idx_income_biz",
                                           "idx_expenses_biz", "idx_pos_biz", "idx_debtors_biz"}));

            // Besides them, the rows waiting to be pushed have indexes of their own.
            QCOMPARE(pendingIndexesOf(db), kPendingIndexes);

            // The same connection on every later use.
            QCOMPARE(AppDatabaseTestAccess(store).db().connectionName(), db.connectionName());
        }
        // Runs after the block has closed the store, so both checks see what remains in the file.
        QCOMPARE(tablesOf(path), kTablesInOrder);
        QCOMPARE(versionOf(path), 72);
    }

    // The version alone decides that no create or upgrade is due. The file holds a single table of
    // no known name, so a hook that ran by mistake would show up as more tables in the list.
    void aCurrentFileRunsNoHook()
    {
        const QString path = newFile();
        withFile(path, [](QSqlDatabase &db) {
            sql::exec(db, "CREATE TABLE marker (note TEXT)");
            sql::exec(db, "INSERT INTO marker VALUES ('kept')");
            sql::exec(db, "PRAGMA user_version = 72");
        });
        {
            AppDatabase store(path);
            QCOMPARE(AppDatabaseTestAccess(store).scalar("SELECT note FROM marker").toString(), QStringLiteral("kept"));
        }
        QCOMPARE(tablesOf(path), QStringList{"marker"});
        QCOMPARE(versionOf(path), 72);
    }

    void aNewerFileIsRelabelledUnchanged_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("73") << 73;
        QTest::newRow("far ahead") << 1000;
    }
    // A file from a later version is opened, not refused: its version goes down to 72 while its
    // table and the unknown column stay. This sales table has no synced column, on which the
    // pending indexes filter, so the open has to succeed for a table it cannot index as well.
    void aNewerFileIsRelabelledUnchanged()
    {
        QFETCH(int, version);
        const QString path = newFile();
        withFile(path, [&](QSqlDatabase &db) {
            sql::exec(db, "CREATE TABLE sales (id TEXT PRIMARY KEY, future_column TEXT)");
            sql::exec(db, "INSERT INTO sales VALUES ('s1', 'from a newer build')");
            sql::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
        });
        {
            AppDatabase store(path);
            // Constructing a store does not touch the file; asking for the connection is what
            // opens and relabels it.
            AppDatabaseTestAccess(store).db();
        }
        QCOMPARE(versionOf(path), 72);
        QCOMPARE(tablesOf(path), QStringList{"sales"});
        withFile(path, [](QSqlDatabase &db) {
            QCOMPARE(sql::scalar(db, "SELECT future_column FROM sales").toString(), QStringLiteral("from a newer build"));
        });
    }

    void aFailingCreateLeavesTheFileAsItWas()
    {
        const QString path = newFile();
        // A foreign table in the way of the create (version 0).
        withFile(path, [](QSqlDatabase &db) {
            // Version 0 with a table present still counts as a new file, so the create runs. sales
            // is the 31st table in kTablesInOrder, so thirty tables have been made by the time it
            // collides, and all thirty must be gone afterwards.
            sql::exec(db, "CREATE TABLE sales (note TEXT)");
            sql::exec(db, "INSERT INTO sales VALUES ('kept')");
        });
        AppDatabase store(path);
        // The second round shows that a failed open leaves no state in the store: it must fail
        // again from the start, not hand out a connection that is half set up.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                AppDatabaseTestAccess(store).db();
                QFAIL("the create succeeded over an existing table");
            } catch (const std::runtime_error &e) {
                // The text check ties the failure to the colliding table. A locked or unreadable
                // file would throw the same exception type.
                QVERIFY2(QString::fromUtf8(e.what()).contains("already exists"), e.what());
            }
            QVERIFY(!store.isOpen());
            // Rolled back as a whole, and the connection let go of the file.
            QCOMPARE(versionOf(path), 0);
            QCOMPARE(tablesOf(path), QStringList{"sales"});
            withFile(path, [](QSqlDatabase &db) {
                // Fails if another connection still holds a write lock, so it proves that the
                // store let go. A failing QCOMPARE inside the lambda returns from the lambda only;
                // withFile then closes the connection and the transaction rolls back.
                sql::exec(db, "BEGIN EXCLUSIVE");
                QCOMPARE(sql::scalar(db, "SELECT note FROM sales").toString(), QStringLiteral("kept"));
                sql::exec(db, "COMMIT");
            });
        }
        // exec opens the store before it runs anything, so even a harmless statement meets the
        // open's failure.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).exec("SELECT 1"));

        // The next use tries the whole open again.
        withFile(path, [](QSqlDatabase &db) { sql::exec(db, "DROP TABLE sales"); });
        // With the obstacle gone the file is empty and still at version 0, so the same store
        // object now goes through the whole create.
        QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA user_version").toInt(), 72);
        QVERIFY(store.isOpen());
        QCOMPARE(AppDatabaseTestAccess(store)
                     .scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT IN ('sqlite_sequence', 'pending_calls', 'pending_form_keys', "
                             "'student_fee_links', 'student_days_marked')")
                     .toInt(),
                 42);
    }

    void aFailingUpgradeKeepsTheOldVersionAndTables()
    {
        const QString path = newFile();
        {
            // A complete version 72 file is the starting point; the raw edits that follow turn it
            // back into one that passes for version 62 while keeping the Rice row.
            AppDatabase current(path);
            AppDatabaseTestAccess(current).exec("INSERT INTO inventory (id, biz_id, name, created_at, updated_at) "
                         "VALUES ('i1', 'b', 'Rice', '2025-03-05T09:07:00.000', '2025-03-05T09:07:00.000')");
        }
        // Version 62 had neither combos nor dish_recipes; an index of another
        // table holds a name the upgrade needs, so its last step fails.
        withFile(path, [](QSqlDatabase &db) {
            // Dropping a table drops its indexes too, which frees the name idx_dish_recipes_item
            // for the index made on squatter below. Index names are unique across a whole SQLite
            // database, not within one table.
            sql::exec(db, "DROP TABLE combos");
            sql::exec(db, "DROP TABLE dish_recipes");
            sql::exec(db, "CREATE TABLE squatter (biz_id TEXT)");
            sql::exec(db, "CREATE INDEX idx_dish_recipes_item ON squatter(biz_id)");
            sql::exec(db, "PRAGMA user_version = 62");
        });
        // Taken after the edits, so it holds 41 names: 42 less the two dropped tables, plus
        // squatter.
        const QStringList before = tablesOf(path);

        AppDatabase store(path);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).db());
        QVERIFY(!store.isOpen());
        QCOMPARE(versionOf(path), 62);
        QCOMPARE(tablesOf(path), before); // combos, created before the failure, is gone again
        // Guards the comparison above: had the setup left combos in place, an unchanged list would
        // prove nothing about the rollback.
        QVERIFY(!before.contains("combos"));

        withFile(path, [](QSqlDatabase &db) { sql::exec(db, "DROP INDEX idx_dish_recipes_item"); });
        QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA user_version").toInt(), 72);
        QCOMPARE(AppDatabaseTestAccess(store).scalar("SELECT name FROM inventory WHERE id = 'i1'").toString(), QStringLiteral("Rice"));
        // Two tables and three indexes make five. squatter stays in the file, but it is not among
        // the names asked for.
        QCOMPARE(AppDatabaseTestAccess(store).scalar("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('combos', 'dish_recipes', "
                              "'idx_combos_biz', 'idx_dish_recipes_biz', 'idx_dish_recipes_item')")
                     .toInt(),
                 5);
    }

    // Another program opens the same file at the same moment: it has read
    // the old version and holds the exclusive lock while it creates or
    // upgrades. This store reads the old version too, waits for the lock,
    // and then finds nothing left to do.
    void aSecondOpenerFindsTheWorkDone_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("new file") << 0;
        QTest::newRow("older file") << 2;
    }
    void aSecondOpenerFindsTheWorkDone()
    {
        QFETCH(int, version);
        const QString path = newFile();
        if (version > 0) {
            // Step 3 adds its two columns without asking, so an upgrade run
            // twice fails on them.
            {
                AppDatabase store(path);
                AppDatabaseTestAccess(store).db();
            }
            withFile(path, [&](QSqlDatabase &db) {
                sql::exec(db, "ALTER TABLE pos_transactions DROP COLUMN sub_type");
                sql::exec(db, "ALTER TABLE pos_transactions DROP COLUMN account_name");
                // The file is complete apart from the two columns, so an upgrade from 2 passes
                // once: the later steps meet tables that exist already, and step 3 finds its
                // columns free to add.
                sql::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
            });
        }

        // Starts at zero. The other thread releases it once its work is done but not committed, so
        // the store is sure to meet the lock and the old version.
        QSemaphore locked;
        QString otherError;
        // The raw connection is created, used and closed within this thread, as Qt requires. The
        // main thread must not call withFile or its helpers before the join, because they would
        // take the same connection name.
        std::thread other([&] {
            try {
                withFile(path, [&](QSqlDatabase &db) {
                    // Has to come before BEGIN, as the journal mode cannot change inside a
                    // transaction. Under WAL a reader still sees the last committed version while
                    // the lock is held; with a rollback journal the store could not read the
                    // version at all.
                    sql::exec(db, "PRAGMA journal_mode = WAL");
                    sql::exec(db, "BEGIN EXCLUSIVE");
                    const int found = sql::scalar(db, "PRAGMA user_version").toInt();
                    if (found == 0)
                        schema::onCreate(db);
                    else
                        schema::onUpgrade(db, found);
                    // Written in the same transaction as the schema, so others see version 0 or 2
                    // until the commit, and then 72 together with the finished tables.
                    sql::exec(db, "PRAGMA user_version = 72");
                    locked.release();
                    // Long enough for the store to read the old version and
                    // start waiting, far shorter than its busy timeout.
                    QThread::msleep(800);
                    sql::exec(db, "COMMIT");
                });
            } catch (const std::exception &e) {
                // An exception leaving a std::thread would end the process, so it is kept as text
                // and read after the join. The release keeps the main thread from waiting forever;
                // if the failure came after the first release, a second one does no harm.
                otherError = QString::fromUtf8(e.what());
                locked.release();
            }
        });
        locked.acquire();
        QString storeError;
        {
            AppDatabase store(path);
            // Caught here so that the join below is reached. For the same reason no QVERIFY or
            // QCOMPARE stands between start and join: a failing one returns, and destroying a
            // joinable std::thread terminates the program.
            try {
                AppDatabaseTestAccess(store).db();
            } catch (const std::exception &e) {
                storeError = QString::fromUtf8(e.what());
            }
        }
        other.join();
        QCOMPARE(otherError, QString());
        QCOMPARE(storeError, QString());

        QCOMPARE(versionOf(path), 72);
        QCOMPARE(tablesOf(path).size(), 42);
        withFile(path, [](QSqlDatabase &db) {
            QCOMPARE(namedIndexes(db, false), kIndexes);
            QCOMPARE(pendingIndexesOf(db), kPendingIndexes);
        });
    }

    // A file already at the current version that lacks some or all of the
    // pending indexes gets them on open, its version and rows untouched; a
    // table that is not there goes without.
    void aCurrentFileGainsThePendingIndexes_data()
    {
        QTest::addColumn<QStringList>("dropIndexes");
        QTest::addColumn<QString>("dropTable");
        QTest::newRow("all missing") << schema::pendingIndexNames() << QString();
        QTest::newRow("one missing") << QStringList{"idx_sales_pending"} << QString();
        // Dropping combos takes idx_combos_biz along with its pending index, so this case expects
        // one index fewer in both lists.
        QTest::newRow("table missing") << schema::pendingIndexNames() << QStringLiteral("combos");
    }
    void aCurrentFileGainsThePendingIndexes()
    {
        QFETCH(QStringList, dropIndexes);
        QFETCH(QString, dropTable);
        const QString path = newFile();
        {
            AppDatabase store(path);
            AppDatabaseTestAccess(store).exec("INSERT INTO sales (id, biz_id, ref, items, total, staff_id, created_at) "
                                              "VALUES ('s1', 'b', 'QV1', '[]', 500, 'u1', '2025-03-05T09:07:00.000')");
        }
        withFile(path, [&](QSqlDatabase &db) {
            // The indexes go before the table: DROP TABLE would already remove the table's own
            // pending index, and the DROP INDEX for it would then fail.
            for (const QString &index : dropIndexes)
                sql::exec(db, "DROP INDEX " + index);
            if (!dropTable.isEmpty())
                sql::exec(db, "DROP TABLE " + dropTable);
        });

        QStringList expected = kPendingIndexes;
        // Leaves 26 of the 27 entries when combos is gone.
        if (!dropTable.isEmpty())
            expected.removeAll(dropTable + "(biz_id)");
        {
            AppDatabase store(path);
            AppDatabaseTestAccess access(store);
            QCOMPARE(pendingIndexesOf(access.db()), expected);
            QCOMPARE(namedIndexes(access.db(), false).size(), dropTable.isEmpty() ? 35 : 34); // combos had one
            QCOMPARE(access.scalar("SELECT total FROM sales WHERE id = 's1'").toDouble(), 500.0);
        }
        QCOMPARE(versionOf(path), 72);
    }

    void anUnusableDirectoryFailsTheOpen()
    {
        // A regular file stands where a directory is needed, so creating "sub" below it fails
        // whatever rights the test runs with.
        const QString blocker = m_dir.filePath("not-a-directory");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        AppDatabase store(blocker + "/sub/tovra.db");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).db());
        QVERIFY(!store.isOpen());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).db());

        // The braces keep this from being read as the declaration of a function. SQLite itself
        // accepts an empty file name and opens a temporary database, so the store has to refuse it
        // on its own.
        AppDatabase nowhere{QString()};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(nowhere).db());
    }

    void aFileThatIsNoDatabaseIsLeftAlone()
    {
        const QString path = newFile();
        // 4096 bytes without SQLite's file header. SQLite notices this when it first reads the
        // file, not when the connection is opened, so the failure comes from the store's first
        // statements.
        const QByteArray garbage(4096, 'x');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }
        AppDatabase store(path);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).db());
        QVERIFY(!store.isOpen());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), garbage);
    }

    void theProcessStoreLivesInTheAppDataDirectory()
    {
        // Switched on before the first use of the process store, so that its path lies in Qt's
        // test location and not in the user's own data directory.
        QStandardPaths::setTestModeEnabled(true);
        const QString expected =
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("tovra.db");
        QCOMPARE(AppDatabase::instance().filePath(), expected);
        QCOMPARE(&AppDatabase::instance(), &AppDatabase::instance());
        // Holds only as long as no earlier test uses the process store; reading a single value
        // through instance() would open it.
        QVERIFY(!AppDatabase::instance().isOpen()); // opened on first use only
    }
};

// Builds a main with a QCoreApplication, as the tests need no window system.
QTEST_GUILESS_MAIN(TestDatabaseFile)
#include "tst_database_file.moc"
