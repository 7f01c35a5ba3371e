#include "core/storage/app_database.h"
#include "support/app_database_test_access.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

const QStringList kTablesInOrder{
    "business",        "users",           "session",           "inventory",          "locations",
    "positions",       "inventory_batches", "inventory_batch_events", "device_units", "device_unit_events",
    "device_returns",  "product_returns", "inventory_categories", "inventory_units",  "audit_log",
    "waybills",        "proforma_invoices", "app_meta",         "customers",          "customer_payments",
    "customer_credits", "invoices",       "students",          "employees",          "payslips",
    "production_batches", "restaurant_day_lines", "combos",    "dish_recipes",       "services",
    "sales",           "pos_transactions", "pos_day_sessions", "pos_options",        "pos_settings",
    "debtors",         "suppliers",       "income",            "expenses",           "notifications",
    "expense_heads"};

const QStringList kIndexes{
    "idx_audit_log_biz",          "idx_batches_item",
    "idx_combos_biz",             "idx_customer_credits_customer",
    "idx_customer_payments_customer", "idx_customer_payments_invoice",
    "idx_customers_biz",          "idx_debtors_biz",
    "idx_device_returns_created", "idx_device_unit_events_unit",
    "idx_device_units_item",      "idx_device_units_serial",
    "idx_dish_recipes_biz",       "idx_dish_recipes_item",
    "idx_employees_biz",          "idx_expenses_biz",
    "idx_income_biz",             "idx_inventory_batch_events_batch",
    "idx_inventory_biz",          "idx_invoices_biz",
    "idx_invoices_sale",          "idx_locations_biz",
    "idx_payslips_biz",           "idx_pos_biz",
    "idx_pos_day_biz",            "idx_positions_biz",
    "idx_product_returns_biz_created", "idx_production_batches_biz",
    "idx_proforma_biz",           "idx_restaurant_day_lines_biz",
    "idx_sales_biz",              "idx_students_biz",
    "idx_waybills_biz"};

// Works on a file through a connection of its own, as another program
// (or an older build) would.
void withFile(const QString &path, const std::function<void(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("raw-file");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("cannot open the test file");
        try {
            work(db);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

int versionOf(const QString &path)
{
    int v = -1;
    withFile(path, [&](QSqlDatabase &db) { v = sql::scalar(db, "PRAGMA user_version").toInt(); });
    return v;
}

QStringList tablesOf(const QString &path)
{
    QStringList names;
    withFile(path, [&](QSqlDatabase &db) {
        for (const QJsonObject &r : sql::select(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                                    "AND name <> 'sqlite_sequence' ORDER BY rowid"))
            names << r.value("name").toString();
    });
    return names;
}

} // namespace

class TestDatabaseFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString newPath() { return m_dir.filePath(QStringLiteral("f%1/tovra.db").arg(++m_files)); }
    QString newFile()
    {
        const QString path = newPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void aMissingFileGetsTheWholeSchema()
    {
        const QString path = newPath(); // its directory does not exist yet either
        {
            AppDatabase store(path);
            QVERIFY(!store.isOpen());
            QVERIFY(!QFile::exists(path)); // nothing happens before the first use
            const QSqlDatabase db = AppDatabaseTestAccess(store).db();
            QVERIFY(store.isOpen());
            QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA user_version").toInt(), 63);
            QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
            QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA synchronous").toInt(), 2); // FULL
            QVERIFY(AppDatabaseTestAccess(store).scalar("PRAGMA busy_timeout").toInt() > 0);

            QStringList indexes;
            for (const QJsonObject &r : AppDatabaseTestAccess(store).select("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                     "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"))
                indexes << r.value("name").toString();
            QCOMPARE(indexes, kIndexes);
            QCOMPARE(indexes.size(), 33);

            // The create's own six indexes come last, in their order.
            QStringList lastSix;
            for (const QJsonObject &r : AppDatabaseTestAccess(store).select("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                     "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY rowid DESC LIMIT 6"))
                lastSix.prepend(r.value("name").toString());
            QCOMPARE(lastSix, (QStringList{"idx_sales_biz", "idx_inventory_biz", "idx_income_biz",
                                           "idx_expenses_biz", "idx_pos_biz", "idx_debtors_biz"}));

            // The same connection on every later use.
            QCOMPARE(AppDatabaseTestAccess(store).db().connectionName(), db.connectionName());
        }
        QCOMPARE(tablesOf(path), kTablesInOrder);
        QCOMPARE(versionOf(path), 63);
    }

    void aCurrentFileRunsNoHook()
    {
        const QString path = newFile();
        withFile(path, [](QSqlDatabase &db) {
            sql::exec(db, "CREATE TABLE marker (note TEXT)");
            sql::exec(db, "INSERT INTO marker VALUES ('kept')");
            sql::exec(db, "PRAGMA user_version = 63");
        });
        {
            AppDatabase store(path);
            QCOMPARE(AppDatabaseTestAccess(store).scalar("SELECT note FROM marker").toString(), QStringLiteral("kept"));
        }
        QCOMPARE(tablesOf(path), QStringList{"marker"});
        QCOMPARE(versionOf(path), 63);
    }

    void aNewerFileIsRelabelledUnchanged_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("64") << 64;
        QTest::newRow("far ahead") << 1000;
    }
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
            AppDatabaseTestAccess(store).db();
        }
        QCOMPARE(versionOf(path), 63);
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
            sql::exec(db, "CREATE TABLE sales (note TEXT)");
            sql::exec(db, "INSERT INTO sales VALUES ('kept')");
        });
        AppDatabase store(path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                AppDatabaseTestAccess(store).db();
                QFAIL("the create succeeded over an existing table");
            } catch (const std::runtime_error &e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains("already exists"), e.what());
            }
            QVERIFY(!store.isOpen());
            // Rolled back as a whole, and the connection let go of the file.
            QCOMPARE(versionOf(path), 0);
            QCOMPARE(tablesOf(path), QStringList{"sales"});
            withFile(path, [](QSqlDatabase &db) {
                sql::exec(db, "BEGIN EXCLUSIVE");
                QCOMPARE(sql::scalar(db, "SELECT note FROM sales").toString(), QStringLiteral("kept"));
                sql::exec(db, "COMMIT");
            });
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).exec("SELECT 1"));

        // The next use tries the whole open again.
        withFile(path, [](QSqlDatabase &db) { sql::exec(db, "DROP TABLE sales"); });
        QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA user_version").toInt(), 63);
        QVERIFY(store.isOpen());
        QCOMPARE(AppDatabaseTestAccess(store).scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'")
                     .toInt(),
                 41);
    }

    void aFailingUpgradeKeepsTheOldVersionAndTables()
    {
        const QString path = newFile();
        {
            AppDatabase current(path);
            AppDatabaseTestAccess(current).exec("INSERT INTO inventory (id, biz_id, name, created_at, updated_at) "
                         "VALUES ('i1', 'b', 'Rice', '2025-03-05T09:07:00.000', '2025-03-05T09:07:00.000')");
        }
        // Version 62 had neither combos nor dish_recipes; an index of another
        // table holds a name the upgrade needs, so its last step fails.
        withFile(path, [](QSqlDatabase &db) {
            sql::exec(db, "DROP TABLE combos");
            sql::exec(db, "DROP TABLE dish_recipes");
            sql::exec(db, "CREATE TABLE squatter (biz_id TEXT)");
            sql::exec(db, "CREATE INDEX idx_dish_recipes_item ON squatter(biz_id)");
            sql::exec(db, "PRAGMA user_version = 62");
        });
        const QStringList before = tablesOf(path);

        AppDatabase store(path);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).db());
        QVERIFY(!store.isOpen());
        QCOMPARE(versionOf(path), 62);
        QCOMPARE(tablesOf(path), before); // combos, created before the failure, is gone again
        QVERIFY(!before.contains("combos"));

        withFile(path, [](QSqlDatabase &db) { sql::exec(db, "DROP INDEX idx_dish_recipes_item"); });
        QCOMPARE(AppDatabaseTestAccess(store).scalar("PRAGMA user_version").toInt(), 63);
        QCOMPARE(AppDatabaseTestAccess(store).scalar("SELECT name FROM inventory WHERE id = 'i1'").toString(), QStringLiteral("Rice"));
        QCOMPARE(AppDatabaseTestAccess(store).scalar("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('combos', 'dish_recipes', "
                              "'idx_combos_biz', 'idx_dish_recipes_biz', 'idx_dish_recipes_item')")
                     .toInt(),
                 5);
    }

    void anUnusableDirectoryFailsTheOpen()
    {
        const QString blocker = m_dir.filePath("not-a-directory");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        AppDatabase store(blocker + "/sub/tovra.db");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).db());
        QVERIFY(!store.isOpen());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).db());

        AppDatabase nowhere{QString()};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(nowhere).db());
    }

    void aFileThatIsNoDatabaseIsLeftAlone()
    {
        const QString path = newFile();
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
        QStandardPaths::setTestModeEnabled(true);
        const QString expected =
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("tovra.db");
        QCOMPARE(AppDatabase::instance().filePath(), expected);
        QCOMPARE(&AppDatabase::instance(), &AppDatabase::instance());
        QVERIFY(!AppDatabase::instance().isOpen()); // opened on first use only
    }
};

QTEST_GUILESS_MAIN(TestDatabaseFile)
#include "tst_database_file.moc"
