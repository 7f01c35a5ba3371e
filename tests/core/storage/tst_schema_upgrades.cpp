// Upgrades of older files. There are no real old files to test with, so a
// file of version V is made by creating today's schema and taking back, step
// by step from the newest, what each upgrade step adds; rows are then written
// in the columns that version had, and the file is opened through the store.

#include "core/storage/app_database.h"
#include "support/app_database_test_access.h"
#include "core/storage/schema.h"
#include "core/storage/sql_query.h"
#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>

namespace {

// A plain connection to a test file, outside the store.
class RawFile
{
public:
    // Each object registers a connection under a random name, so several can exist at once, next
    // to the store's own, without replacing one another.
    explicit RawFile(const QString &path)
        : m_name(QStringLiteral("raw-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
    {
        // SQLite creates the file when it does not exist, which is how buildFileAt starts a new
        // one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // A failure throws at once, so that a test does not go on to work with a closed connection
        // and fail somewhere less clear.
        if (!db.open())
            throw std::runtime_error("cannot open the test file");
    }
    // Closes and unregisters the connection. Users keep their own handle in a local declared after
    // the RawFile; locals are destroyed in reverse order, so that handle is gone by the time this
    // runs. Keep this order in new tests.
    ~RawFile()
    {
        {
            // The handle lives in an inner block because Qt warns, and the connection stays in
            // use, if a handle still exists when removeDatabase is called. The false keeps the
            // lookup from opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // Looks up the connection by name and returns another handle to it; the copies share one
    // underlying connection.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    // The name is what the object really owns: a stored QSqlDatabase member would still be alive
    // in the destructor when the connection is removed.
    QString m_name;
};

// What step N added, taken back to make a file of a version below N.
struct StepChanges
{
    // table -> the columns the step added to it
    std::vector<std::pair<const char *, std::vector<const char *>>> columns;
    // tables that first appeared with the step
    std::vector<const char *> tables;
    // anything else, done after the columns and before the tables
    std::function<void(QSqlDatabase &)> special;
};

// Takes columns out of a table and passes over what is not there. This matters because a column
// can be listed under two steps: services.synced stands under 18 and under 7, so a file below
// version 7 meets it a second time after it was dropped.
void dropColumns(QSqlDatabase &db, const QString &table, const std::vector<const char *> &columns)
{
    // Without the table there is nothing to take back, and ALTER TABLE would fail.
    if (!schema::tableExists(db, table))
        return;
    // Names are put into the statement as text, since SQL cannot bind identifiers; they come from
    // the fixed lists below. SQLite refuses to drop a column that an index uses, so such an index
    // has to be gone before this runs.
    for (const char *column : columns) {
        if (schema::columnExists(db, table, QString::fromUtf8(column)))
            schema::exec(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, QString::fromUtf8(column)));
    }
}

// The inverse of the upgrade steps, keyed by step number. A new step that changes the layout needs
// an entry here, otherwise the "old" files already contain what the step is meant to add and the
// step is not really tested.
const std::map<int, StepChanges> &stepChanges()
{
    // Each entry reads: columns by table, tables, special action; empty braces mean that the step
    // has none of that kind. Step 59 has no entry because it rewrites rows and leaves the layout
    // alone.
    static const std::map<int, StepChanges> steps = {
        {2,
         {{{"expenses", {"voided", "voided_at"}}, {"income", {"voided", "voided_at"}}, {"users", {"is_active"}}},
          {"inventory_batches"},
          {}}},
        {3, {{{"pos_transactions", {"sub_type", "account_name"}}}, {}, {}}},
        {4, {{{"pos_settings", {"accounts"}}}, {}, {}}},
        {5, {{{"inventory", {"cogs_expensed"}}}, {}, {}}},
        {6, {{}, {"expense_heads"}, {}}},
        {7,
         {{{"expenses", {"synced"}}, {"income", {"synced"}}, {"sales", {"synced"}}, {"inventory", {"synced"}},
           {"inventory_batches", {"synced"}}, {"pos_transactions", {"synced"}}, {"debtors", {"synced"}},
           {"users", {"synced"}}, {"services", {"synced"}}, {"suppliers", {"synced"}}},
          {},
          {}}},
        {8, {{}, {"inventory_categories"}, {}}},
        {9, {{{"inventory", {"archived", "archived_at"}}}, {"audit_log"}, {}}},
        {10, {{{"pos_transactions", {"voided"}}}, {"pos_day_sessions"}, {}}},
        {11, {{{"pos_transactions", {"commission_via"}}}, {"pos_options"}, {}}},
        {12, {{{"audit_log", {"synced"}}}, {}, {}}},
        {13, {{}, {"proforma_invoices"}, {}}},
        {14, {{}, {"app_meta"}, {}}},
        {15, {{}, {"customers"}, {}}},
        {16, {{{"services", {"category"}}}, {}, {}}},
        {17, {{}, {"students"}, {}}},
        {18, {{{"services", {"synced"}}}, {}, {}}},
        {19, {{{"users", {"base_salary", "commission_percent", "last_paid_at"}}}, {}, {}}},
        {20, {{}, {"employees", "payslips"}, {}}},
        {21, {{{"inventory", {"brand", "type"}}}, {}, {}}},
        {22, {{{"inventory", {"size", "color"}}}, {}, {}}},
        {23, {{{"inventory", {"barcode", "pieces_per_carton"}}}, {}, {}}},
        {24, {{{"inventory", {"is_serialized"}}}, {"device_units", "device_unit_events", "device_returns"}, {}}},
        {25, {{{"inventory", {"capture_serial_at_sale", "require_serial_at_sale"}}}, {}, {}}},
        {26, {{{"inventory", {"wholesale_price"}}, {"customers", {"customer_type"}}}, {}, {}}},
        {27,
         {{{"customers", {"total_owed", "debt_since"}}, {"sales", {"customer_id", "payments"}}},
          {"customer_payments"},
          {}}},
        {28,
         {{{"inventory_batches", {"location_id"}}, {"device_units", {"location_id"}}, {"users", {"location_id"}},
           {"sales", {"location_id", "location_name"}}, {"device_unit_events", {"from_location_id", "to_location_id"}}},
          {"locations", "inventory_batch_events"},
          {}}},
        {29, {{{"sales", {"discount"}}}, {}, {}}},
        {30, {{{"inventory", {"is_raw_material"}}}, {"production_batches"}, {}}},
        {31, {{{"production_batches", {"materials"}}}, {}, {}}},
        {32, {{{"suppliers", {"synced"}}}, {}, {}}},
        // Before 33 a run could not be stored without its output.
        {33,
         {{},
          {},
          [](QSqlDatabase &db) {
              // SQLite cannot add NOT NULL to an existing column, so the table is dropped and
              // created in its earlier form. No rows are lost, because a test writes its rows
              // after the file has been built.
              schema::exec(db, QStringLiteral("DROP TABLE production_batches"));
              // The difference that matters is qty_produced, which is NOT NULL here and nullable
              // today. The columns batch_no and output_batch_id are missing because they belong to
              // steps 34 and 67, which have been taken back by now. The column materials is still
              // present, as step 31 comes later on the way down.
              schema::exec(db, QStringLiteral(
                                   "CREATE TABLE production_batches (id TEXT PRIMARY KEY, biz_id TEXT NOT NULL, "
                                   "finished_item_id TEXT NOT NULL, finished_item_name TEXT NOT NULL DEFAULT '', "
                                   "qty_produced INTEGER NOT NULL, materials TEXT NOT NULL DEFAULT '[]', "
                                   "materials_cost REAL NOT NULL DEFAULT 0, other_cost REAL NOT NULL DEFAULT 0, "
                                   "note TEXT, staff_id TEXT, staff_name TEXT, voided INTEGER NOT NULL DEFAULT 0, "
                                   "synced INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL)"));
              // Dropping the table dropped its index as well, so it has to be made again for
              // versions 30 to 32.
              schema::exec(db, QStringLiteral("CREATE INDEX idx_production_batches_biz ON production_batches "
                                              "(biz_id, created_at DESC)"));
          }}},
        {34, {{{"production_batches", {"batch_no"}}}, {}, {}}},
        {35, {{{"inventory", {"description"}}}, {}, {}}},
        {36, {{{"business", {"vat_enabled", "vat_rate"}}, {"sales", {"vat_amount"}}}, {}, {}}},
        {37, {{{"customers", {"marketing_consent"}}}, {}, {}}},
        {38, {{}, {"customer_credits"}, {}}},
        // Before 39 nothing held the settings to one row per business.
        {39,
         {{},
          {},
          [](QSqlDatabase &db) {
              // Replaced as a whole, since the UNIQUE and NOT NULL of biz_id cannot be taken off
              // an existing column.
              schema::exec(db, QStringLiteral("DROP TABLE pos_settings"));
              // biz_id accepts NULL and repeats here, and the amounts accept NULL, which lets the
              // tests store the odd rows that the upgrade has to cope with. flat_atm and
              // float_counted_at are left out because steps 45 and 69 add them.
              schema::exec(db, QStringLiteral(
                                   "CREATE TABLE pos_settings (id INTEGER PRIMARY KEY, biz_id TEXT, "
                                   "commission_rate REAL DEFAULT 1.5, flat_withdrawal REAL DEFAULT 100, "
                                   "flat_airtime REAL DEFAULT 50, flat_bills REAL DEFAULT 150, "
                                   "current_float REAL DEFAULT 0, "
                                   "accounts TEXT NOT NULL DEFAULT '[\"Cash Float\"]')"));
          }}},
        {40, {{}, {"product_returns"}, {}}},
        {41, {{{"business", {"stock_field_config"}}}, {}, {}}},
        {42, {{{"locations", {"type"}}}, {}, {}}},
        {43, {{{"inventory_categories", {"synced"}}}, {}, {}}},
        {44, {{{"payslips", {"paid"}}}, {}, {}}},
        {45, {{{"pos_settings", {"flat_atm"}}}, {}, {}}},
        {46, {{{"business", {"allow_price_override"}}}, {}, {}}},
        {47, {{{"users", {"position_id", "permissions"}}}, {"positions"}, {}}},
        {48, {{{"device_returns", {"cost_reversed"}}, {"product_returns", {"cost_reversed"}}}, {}, {}}},
        {49,
         {{{"product_returns", {"original_sale_id", "original_sale_item_index", "kind", "exchange_sale_id"}},
           {"device_returns", {"exchange_sale_id"}}},
          {},
          {}}},
        {50, {{{"income", {"location_id"}}, {"expenses", {"location_id"}}, {"pos_transactions", {"location_id"}}}, {}, {}}},
        {51, {{{"audit_log", {"location_id"}}}, {}, {}}},
        {52, {{}, {"waybills"}, {}}},
        {53,
         {{{"waybills",
            {"from_supplier_name", "status", "received_by_staff_id", "received_by_staff_name", "received_at"}}},
          {},
          {}}},
        {54,
         {{{"employees",
            {"address", "emergency_contact_name", "emergency_contact_phone", "id_number", "employment_type",
             "photo_url"}}},
          {},
          {}}},
        {55, {{}, {"invoices"}, {}}},
        {56, {{}, {"inventory_units"}, {}}},
        {57, {{{"locations", {"phone"}}}, {}, {}}},
        // The payment's invoice came with 58; so did the index on it.
        {58,
         {{},
          {},
          [](QSqlDatabase &db) {
              // This needs a special action, as the step's column cannot be dropped while its
              // index exists.
              if (schema::tableExists(db, QStringLiteral("customer_payments"))) {
                  // Index first, then the column; the other way round SQLite rejects the ALTER
                  // TABLE.
                  schema::exec(db, QStringLiteral("DROP INDEX IF EXISTS idx_customer_payments_invoice"));
                  // The lambda reuses the same tolerant helper as the plain column lists.
                  dropColumns(db, QStringLiteral("customer_payments"), {"invoice_id"});
              }
          }}},
        {60, {{{"services", {"cost_price"}}}, {}, {}}},
        {61, {{}, {"restaurant_day_lines"}, {}}},
        {62, {{{"inventory_batches", {"batch_no"}}}, {}, {}}},
        {63, {{}, {"combos", "dish_recipes"}, {}}},
        {64, {{{"inventory_batches", {"supplier_name"}}}, {}, {}}},
        // The index of the sales by customer came with 65.
        {65,
         {{},
          {},
          [](QSqlDatabase &db) { schema::exec(db, QStringLiteral("DROP INDEX IF EXISTS idx_sales_customer")); }}},
        // The index of the counted income came with 66.
        {66,
         {{},
          {},
          [](QSqlDatabase &db) { schema::exec(db, QStringLiteral("DROP INDEX IF EXISTS idx_income_counted")); }}},
        {67, {{{"production_batches", {"output_batch_id"}}}, {}, {}}},
        {68, {{{"customer_credits", {"sale_id", "sale_ref"}}}, {}, {}}},
        {69, {{{"pos_settings", {"float_counted_at"}}}, {}, {}}},
        {70, {{}, {}, {}}}, // settles the batches an earlier build marked after a deduction
        {71, {{{"inventory_batches", {"received_qty"}}}, {}, {}}},
        {72, {{}, {"service_intents"}, {}}},
    };
    // The reference stays valid for the whole run; buildFileAt looks steps up in it and changes
    // nothing.
    return steps;
}

// A file of `version`: today's schema with the changes of steps
// version+1 .. the current version taken back. `keep` names tables that stay although a step
// taken back created them.
void buildFileAt(const QString &path, int version, const QSet<QString> &keep = {})
{
    // Opening the connection creates the file. It is closed when the function returns, so the
    // caller can open the same path afresh.
    RawFile file(path);
    // Declared after the RawFile so that this handle is released before the connection is removed.
    QSqlDatabase db = file.db();
    // One transaction around the whole build saves SQLite a sync to disk for each of the many
    // statements.
    schema::exec(db, QStringLiteral("BEGIN"));
    // Starts from today's schema, so a change to the create statements flows into the built files
    // without an edit here, unless it touches a table that a special action writes out.
    schema::onCreate(db);
    // Newest first, because later steps build on earlier ones. Step 65's index on the sales
    // contains customer_id, so it must be gone before step 27's columns can be dropped. For
    // version 64 the loop ends after step 65, and what step 64 added stays in the file.
    for (int step = schema::kVersion; step > version; --step) {
        const auto found = stepChanges().find(step);
        // A step without an entry left the layout unchanged, so there is nothing to take back.
        if (found == stepChanges().end())
            continue;
        // Within a step the order is columns, special action, tables; the special actions for 33
        // and 39 replace tables that older steps go on to change.
        const StepChanges &changes = found->second;
        for (const auto &[table, columns] : changes.columns)
            dropColumns(db, QString::fromUtf8(table), columns);
        // An entry written with empty braces holds an empty function, which tests as false and
        // must not be called.
        if (changes.special)
            changes.special(db);
        // Dropping a table removes its indexes too, so these need no list of their own.
        for (const char *table : changes.tables) {
            const QString name = QString::fromUtf8(table);
            // A kept table imitates a file that already has a table its version should not have,
            // which the upgrade step must then tolerate.
            if (!keep.contains(name))
                schema::exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
        }
    }
    schema::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
    schema::exec(db, QStringLiteral("COMMIT"));
}

// Inserts one row from a map of column to value. Columns left out take the default that the table
// has in the built version, so a test names just what matters to it. A column that the version
// does not have yet makes the statement fail.
void insert(QSqlDatabase &db, const QString &table, const QVariantMap &row)
{
    QStringList marks;
    // One question mark per column; three columns give "?,?,?".
    for (int i = 0; i < row.size(); ++i)
        marks << QStringLiteral("?");
    // A QVariantMap is sorted by key, and keys() and values() follow that same order, so each
    // value meets its own column. Values are bound, which lets names with quotes or percent signs
    // pass unchanged.
    sql::exec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, row.keys().join(u','), marks.join(u',')),
              row.values());
}

// Lists the tables that are compared between files. sqlite_sequence is SQLite's own record of
// AUTOINCREMENT numbers; the other excluded names are left out of the count and of the row dump as
// well.
QStringList tableNames(QSqlDatabase &db)
{
    // Sorted by name in the query, so that two files whose tables were created in a different
    // order give the same list.
    QStringList names;
    for (const QJsonObject &row :
         sql::select(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                                        "('sqlite_sequence', 'pending_calls', 'pending_form_keys', "
                                        "'student_fee_links', 'student_days_marked') ORDER BY name")))
        names << row.value("name").toString();
    return names;
}

// Indexes made by CREATE INDEX: the schema's own, or the partial ones of the
// rows waiting to be pushed, each with its statement.
QStringList indexNames(QSqlDatabase &db, bool pending = false)
{
    // Holds names for ordinary indexes and whole CREATE statements for the pending ones. The
    // statement is needed there because a partial index can have the right name and still select
    // the wrong rows.
    QStringList names;
    // The table t supplies each table name, l its indexes and m the statement of each index. The
    // underscore is a wildcard in LIKE and is therefore escaped. The LIKE yields 0 or 1, which is
    // compared with the bound flag, so one statement serves both kinds.
    for (const QJsonObject &row :
         sql::select(db,
                     QStringLiteral("SELECT l.name, m.sql FROM sqlite_master t, pragma_index_list(t.name) l "
                                    "JOIN sqlite_master m ON m.name = l.name "
                                    "WHERE t.type = 'table' AND l.origin = 'c' "
                                    "AND (l.name LIKE '%\\_pending' ESCAPE '\\') = ? ORDER BY l.name"),
                     {pending ? 1 : 0}))
        names << (pending ? row.value("sql").toString() : row.value("name").toString());
    return names;
}

// How SQLite reads the counted income of a window (the home's read), with
// or without a branch.
QString countedIncomePlan(const QSqlDatabase &db)
{
    // Collects the plan as text. EXPLAIN QUERY PLAN does not run the query, so the table may be
    // empty, as it is in the new file that is checked later.
    QStringList plan;
    // The term that restricts the income comes from the schema code itself. SQLite uses a partial
    // index when the query's condition implies the index's own, so a term retyped here could drift
    // from it. The last two values are null, which stands for a read across all branches.
    for (const QJsonObject &row :
         sql::select(db,
                     QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM income WHERE biz_id = ? AND voided = 0 "
                                    "AND date >= ? AND date <= ? AND (? IS NULL OR location_id = ?) AND %1 "
                                    "ORDER BY date DESC")
                         .arg(schema::countedIncomeTerm()),
                     {QStringLiteral("b1"), QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31"), QVariant(),
                      QVariant()}))
        plan << row.value(QStringLiteral("detail")).toString();
    // The steps are joined into one line, which the callers search for an index name or a sort.
    return plan.join(u'|');
}

// Each column as "name TYPE notnull default pk", in name order, so that files
// whose columns stand in another order compare equal.
QStringList columnDefinitions(QSqlDatabase &db, const QString &table)
{
    // Like the check of a new file, but with the key, NOT NULL and default spelled out, as the
    // text is printed when two files differ.
    QStringList out;
    // A missing default is written as "none" so that it cannot be confused with a default of empty
    // text, which appears as two quotes.
    for (const QJsonObject &row : sql::select(db, QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table}))
        out << QStringLiteral("%1 %2 nn=%3 default=%4 pk=%5")
                   .arg(row.value("name").toString(), row.value("type").toString())
                   .arg(row.value("notnull").toInt())
                   .arg(row.value("dflt_value").isNull() ? QStringLiteral("none") : row.value("dflt_value").toString())
                   .arg(row.value("pk").toInt());
    // Upgrades append columns with ALTER TABLE, while a new table has them in their declared
    // places; sorting removes that difference.
    out.sort();
    return out;
}

// Everything a file holds: its version, its schema texts and every row.
QString dump(const QString &path)
{
    // Reads through its own connection, so it sees what has been committed to the file and not
    // what another open connection may hold in a transaction.
    RawFile file(path);
    QSqlDatabase db = file.db();
    QStringList out;
    // The version is part of the dump because an upgrade that fails must not move it either.
    out << QStringLiteral("version %1").arg(sql::scalar(db, QStringLiteral("PRAGMA user_version")).toInt());
    // Sorted by type and name so that two dumps of the same content are equal line by line. This
    // part covers the tables that tableNames leaves out too.
    for (const QJsonObject &row :
         sql::select(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")))
        out << QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
    // The rows follow, table by table.
    for (const QString &table : tableNames(db)) {
        // The rowid gives the rows a fixed order; without ORDER BY SQLite promises none. Each line
        // starts with the table's name, so a difference can be traced.
        for (const QJsonObject &row : sql::select(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)))
            out << table + QStringLiteral(": ") + QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
    }
    // One text for the whole file, so equality of two files is a single comparison.
    return out.join(u'\n');
}

// The time the test clock reports. A time column equal to this was written by the upgrade.
const QString kNow = QStringLiteral("2025-03-05T09:07:00.000");
// Lies before kNow, so a value kept from the old file can be told from one the upgrade wrote.
const QString kEarlier = QStringLiteral("2024-11-02T10:00:00.000");

} // namespace

// Each test builds its own file at an old version, writes rows, opens the file through the store
// and inspects the result. Nothing is shared between tests except the directory, the file counter
// and the fixed clock, so they do not depend on one another's rows.
class TestSchemaUpgrades : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the files handed out, so that each path is new.
    int m_files = 0;

    // The counter goes up before it is used, so the first path ends in file-1.db. A test can ask
    // for several paths, for instance one for a new file and one for an old one.
    QString newPath() { return m_dir.filePath(QStringLiteral("file-%1.db").arg(++m_files)); }

    // Builds a file of `version`, lets `fill` write rows into it, opens it
    // through the store and hands the open store's connection to `check`.
    void upgrade(int version, const std::function<void(QSqlDatabase &)> &fill,
                 const std::function<void(QSqlDatabase &)> &check, const QSet<QString> &keep = {})
    {
        // The three stages below use one path, and each closes its connection before the next
        // begins.
        const QString path = newPath();
        buildFileAt(path, version, keep);
        {
            // The block ends the raw connection before the store opens the file; an open one could
            // hold a lock while the upgrade writes.
            RawFile file(path);
            QSqlDatabase db = file.db();
            // The rows go in while the file still has its old layout. A QVERIFY inside the lambda
            // returns from the lambda alone, though it still marks the test as failed.
            fill(db);
        }
        // The store lives until check has returned, which keeps the connection that check receives
        // valid.
        AppDatabase store(path);
        QSqlDatabase db = AppDatabaseTestAccess(store).db();
        // Asserted for each upgrade test at once. On failure the macro leaves this helper, so
        // check does not run on a half-upgraded file.
        QCOMPARE(sql::scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), schema::kVersion);
        check(db);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The clock is fixed for the whole class because several steps write the current time, and
        // the tests compare it exactly.
        setClockForTesting([] { return *DateTime::parse(kNow); });
    }
    // The replacement is withdrawn once the last test has run.
    void cleanupTestCase() { setClockForTesting(nullptr); }

    // The file of every older version ends with the tables and columns of a
    // new file.
    void everyVersionReachesTheNewLayout_data()
    {
        QTest::addColumn<int>("version");
        // Starts at 1 and stops before the current version. The bound is the schema's own
        // constant, so a new step adds a further row by itself.
        for (int v = 1; v < schema::kVersion; ++v)
            QTest::newRow(qPrintable(QStringLiteral("v%1").arg(v))) << v;
    }
    void everyVersionReachesTheNewLayout()
    {
        QFETCH(int, version);
        // The reference is a new file made by the store, so the expected layout is not written
        // down a second time here.
        const QString freshPath = newPath();
        AppDatabase fresh(freshPath);
        QSqlDatabase newDb = AppDatabaseTestAccess(fresh).db();

        const QString oldPath = newPath();
        // Built without rows; this test is about layout, while the tests below look at the data.
        buildFileAt(oldPath, version);
        {
            RawFile file(oldPath);
            QSqlDatabase db = file.db();
            // Makes sure the starting point really carries the old version. Otherwise the test
            // could pass on a file that needed no upgrade.
            QCOMPARE(sql::scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), version);
        }
        // A second store is open next to the first; they work on different paths.
        AppDatabase store(oldPath);
        QSqlDatabase db = AppDatabaseTestAccess(store).db();
        QCOMPARE(sql::scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), schema::kVersion);

        const QStringList tables = tableNames(newDb);
        // The count is fixed so that a table missing from both files, or a query that returns
        // nothing, cannot pass as equal. It has to be changed together with the schema when a
        // table is added.
        QCOMPARE(tables.size(), 42);
        // The lists must match in both directions: an upgrade may neither miss a table nor leave a
        // temporary one behind.
        QCOMPARE(tableNames(db), tables);
        for (const QString &table : tables) {
            // The expectation comes from the new file and is adjusted below for version 52 alone.
            // Older files get the table whole from step 52, newer ones already have the column,
            // and just a file at 52 has step 53 add "status" to existing waybills, with 'received'
            // as its default.
            QStringList want = columnDefinitions(newDb, table);
            // Waybills that existed before they had a status had all arrived.
            if (table == QLatin1String("waybills") && version == 52)
                want.replaceInStrings(QStringLiteral("status TEXT nn=1 default='in_transit'"),
                                      QStringLiteral("status TEXT nn=1 default='received'"));
            // Compared by hand instead of with QCOMPARE so that the message can show both full
            // column lists under the table's name.
            const QStringList got = columnDefinitions(db, table);
            if (got != want)
                QFAIL(qPrintable(QStringLiteral("%1:\n  %2\ninstead of\n  %3")
                                     .arg(table, got.join(QStringLiteral("\n  ")), want.join(QStringLiteral("\n  ")))));
        }

        // Step 58 adds the payment's invoice column to an existing table
        // without the index that a new table gets with it.
        QStringList indexes = indexNames(newDb);
        // Fixed for the same reason as the number of tables: two empty lists would be equal as
        // well.
        QCOMPARE(indexes.size(), 35);
        // The payments table arrives with step 27. Below 27 the upgrade creates it whole, index
        // included; from 58 on the built file already has the index. In between, 27 to 57, the
        // table exists without the column and step 58 adds the column alone.
        if (version >= 27 && version < 58)
            indexes.removeAll(QStringLiteral("idx_customer_payments_invoice"));
        // Compares names; the columns of the indexes in a new file are checked by the other test
        // class.
        QCOMPARE(indexNames(db), indexes);
        // The pending rows' indexes are those of a new file too.
        QCOMPARE(indexNames(db, true).size(), 27);
        // Here the statements themselves are compared, so a pending index with another condition
        // is noticed.
        QCOMPARE(indexNames(db, true), indexNames(newDb, true));

        // The settings table is one row per business whatever the version.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, {
            sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id) VALUES ('b1')"));
            sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id) VALUES ('b1')"));
        });

        // The engine numbers settings rows and never hands a number out twice,
        // not even the number of the newest row after it was deleted.
        for (QSqlDatabase *file : {&newDb, &db}) {
            // Reads the number of the test business's row in whichever file the loop is at. The
            // loop goes over pointers so that the new file and the upgraded one pass through the
            // same statements.
            const auto idOf = [file] {
                return sql::scalar(*file, QStringLiteral("SELECT id FROM pos_settings WHERE biz_id = 'numbered'"))
                    .toLongLong();
            };
            // A business name of its own keeps this apart from the 'b1' row that the check above
            // left in the upgraded file.
            sql::exec(*file, QStringLiteral("INSERT INTO pos_settings (biz_id) VALUES ('numbered')"));
            const qint64 first = idOf();
            // Deletes the row with the highest number, the one case in which a plain INTEGER
            // PRIMARY KEY would give the same number out again.
            sql::exec(*file, QStringLiteral("DELETE FROM pos_settings WHERE biz_id = 'numbered'"));
            sql::exec(*file, QStringLiteral("INSERT INTO pos_settings (biz_id) VALUES ('numbered')"));
            // Holds with AUTOINCREMENT alone: SQLite then remembers the highest number ever used.
            // Without it the next number would be the current maximum plus one, which equals the
            // deleted one.
            QVERIFY(idOf() > first);
        }
    }

    // Version 1: the oldest tables, with rows that steps 5, 6 and 10 repair.
    void versionOneKeepsRowsAndRepairsThem()
    {
        // One file that passes through the whole chain of steps, with rows chosen so that the
        // effects of several repairs can be told apart.
        upgrade(
            1,
            [](QSqlDatabase &db) {
                // Only columns that existed in version 1 are named; the later ones are what the
                // upgrade has to fill in.
                insert(db, "business",
                       {{"id", "b1"}, {"name", "Mama Put"}, {"owner_user_id", "u1"}, {"created_at", kEarlier},
                        {"updated_at", kEarlier}});
                insert(db, "users",
                       {{"id", "u1"}, {"biz_id", "b1"}, {"name", "Ada"}, {"phone", "0801"}, {"pin", "1234"},
                        {"role", "owner"}, {"created_at", kEarlier}});
                // Rice is named by expense x2 below, Beans by none, so just the first should end
                // up marked.
                insert(db, "inventory",
                       {{"id", "i1"}, {"biz_id", "b1"}, {"name", "Rice"}, {"qty", 4}, {"created_at", kEarlier},
                        {"updated_at", kEarlier}});
                insert(db, "inventory",
                       {{"id", "i2"}, {"biz_id", "b1"}, {"name", "Beans"}, {"created_at", kEarlier},
                        {"updated_at", kEarlier}});
                // Recognised by its fixed description, without naming an item.
                insert(db, "expenses",
                       {{"id", "x1"}, {"biz_id", "b1"}, {"description", "Opening stock (backfill)"}, {"amount", 10},
                        {"date", kEarlier}, {"created_at", kEarlier}});
                // Touched by two steps. Step 5 finds it still live and marks the item Rice; step 6
                // then voids it. In the opposite order Rice would stay unmarked, because step 5
                // looks at live expenses.
                insert(db, "expenses",
                       {{"id", "x2"}, {"biz_id", "b1"}, {"description", "Initial stock \u2014 Rice"},
                        {"category", "Restocking"}, {"amount", 20}, {"date", kEarlier}, {"created_at", kEarlier}});
                // An ordinary expense as the counter-example: it must come through without a
                // change.
                insert(db, "expenses",
                       {{"id", "x3"}, {"biz_id", "b1"}, {"description", "Fuel"}, {"amount", 30}, {"date", kEarlier},
                        {"created_at", kEarlier}});
                insert(db, "sales",
                       {{"id", "s1"}, {"biz_id", "b1"}, {"ref", "QV1"}, {"items", "[]"}, {"total", 500},
                        {"staff_id", "u1"}, {"created_at", kEarlier}});
                // Both desks hold the same float and differ in one point: b2 has a transaction and
                // b1 has none.
                insert(db, "pos_settings", {{"biz_id", "b1"}, {"current_float", 50000}});
                insert(db, "pos_settings", {{"biz_id", "b2"}, {"current_float", 50000}});
                insert(db, "pos_transactions",
                       {{"id", "t1"}, {"biz_id", "b2"}, {"ref", "QV2"}, {"type", "withdrawal"}, {"amount", 1000},
                        {"commission", 100}, {"staff_id", "u1"}, {"created_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                // Rows stay, new columns take their defaults.
                const auto user = sql::selectOne(db, QStringLiteral("SELECT * FROM users WHERE id = 'u1'"));
                // The row is still there after the whole chain, including the steps that rebuild
                // tables.
                QVERIFY(user);
                QCOMPARE(user->value("pin").toString(), QStringLiteral("1234"));
                // The default lets an existing user stay active; a 0 here would lock out everybody
                // in an upgraded file.
                QCOMPARE(user->value("is_active").toInt(), 1);
                QCOMPARE(user->value("permissions").toString(), QStringLiteral("[]"));
                // Existing rows start as not yet pushed when the flag is added.
                QCOMPARE(user->value("synced").toInt(), 0);
                const auto sale = sql::selectOne(db, QStringLiteral("SELECT * FROM sales WHERE id = 's1'"));
                QVERIFY(sale);
                QCOMPARE(sale->value("total").toDouble(), 500.0);
                // A sale from before split payments reads as an empty list, not as null, so
                // readers can parse it like any other.
                QCOMPARE(sale->value("payments").toString(), QStringLiteral("[]"));
                QCOMPARE(sale->value("vat_amount").toDouble(), 0.0);
                const auto business = sql::selectOne(db, QStringLiteral("SELECT * FROM business"));
                QVERIFY(business);
                // The rate is filled in although the business never chose one; whether it applies
                // is held in a separate column.
                QCOMPARE(business->value("vat_rate").toDouble(), 7.5);
                QCOMPARE(business->value("stock_field_config").toString(), QString());

                // Step 5 and 6: the backfilled and initial-stock expenses are
                // voided now; the item they name is marked expensed.
                const auto expenses =
                    sql::select(db, QStringLiteral("SELECT id, voided, voided_at FROM expenses ORDER BY id"));
                // Ordered by id, so the indexes 0, 1 and 2 below are x1, x2 and x3.
                QCOMPARE(expenses.size(), 3);
                QCOMPARE(expenses[0].value("voided").toInt(), 1);
                // The time is that of the upgrade, since the moment of voiding is when the repair
                // ran, not when the expense was made.
                QCOMPARE(expenses[0].value("voided_at").toString(), kNow);
                QCOMPARE(expenses[1].value("voided").toInt(), 1);
                QCOMPARE(expenses[1].value("voided_at").toString(), kNow);
                QCOMPARE(expenses[2].value("voided").toInt(), 0);
                // A live expense has a null time, so the two columns agree.
                QVERIFY(expenses[2].value("voided_at").isNull());
                // Exactly the item named after the dash in x2 is marked.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT cogs_expensed FROM inventory WHERE id = 'i1'")).toInt(), 1);
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT cogs_expensed FROM inventory WHERE id = 'i2'")).toInt(), 0);

                // Step 5 clears the placeholder float of a desk that never
                // traded; step 10 opens a day for each business with it.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT current_float FROM pos_settings WHERE biz_id = 'b1'"))
                             .toDouble(),
                         0.0);
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT current_float FROM pos_settings WHERE biz_id = 'b2'"))
                             .toDouble(),
                         50000.0);
                const auto days =
                    sql::select(db, QStringLiteral("SELECT biz_id, opening_balance FROM pos_day_sessions ORDER BY biz_id"));
                // One day for each business with settings, whether or not it ever traded.
                QCOMPARE(days.size(), 2);
                // Zero and not 50000 shows the order of the steps: step 5 has cleared the float
                // before step 10 copies it into the day.
                QCOMPARE(days[0].value("opening_balance").toDouble(), 0.0);
                QCOMPARE(days[1].value("opening_balance").toDouble(), 50000.0);
            });
    }

    // Version 9: step 10 opens one agent day per business.
    void versionNineOpensTheAgentDay()
    {
        // Starting at 9 makes step 10 the first to run, so the float comes straight from the row
        // written here.
        upgrade(
            9,
            [](QSqlDatabase &db) {
                insert(db, "pos_settings", {{"biz_id", "b1"}, {"current_float", 12500.5}});
                // Leaves the float out, so the column's default of 0 becomes the opening balance.
                insert(db, "pos_settings", {{"biz_id", "b2"}});
            },
            [](QSqlDatabase &db) {
                const auto days = sql::select(db, QStringLiteral("SELECT * FROM pos_day_sessions ORDER BY biz_id"));
                QCOMPARE(days.size(), 2);
                // The form of a random UUID in lower case without braces: the third group begins
                // with the version digit 4, the fourth with 8, 9, a or b.
                const QRegularExpression uuid(
                    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
                for (const QJsonObject &day : days) {
                    QVERIFY(uuid.match(day.value("id").toString()).hasMatch());
                    // Opened at the time of the upgrade, as the file holds no earlier opening
                    // time.
                    QCOMPARE(day.value("opened_at").toString(), kNow);
                    QCOMPARE(day.value("opened_by_id").toString(), QString());
                    // Needed next to the line above, because a null also reads as empty text. The
                    // column is NOT NULL, so the upgrade has to store an actual empty text for
                    // "nobody".
                    QVERIFY(!day.value("opened_by_id").isNull());
                    QCOMPARE(day.value("opened_by_name").toString(), QStringLiteral("System (upgrade)"));
                    // Null in all of these is what makes the day an open one; the message names
                    // the column that fails.
                    for (const char *column : {"closed_at", "closed_by_id", "closed_by_name", "closing_expected",
                                               "closing_counted", "variance", "note"})
                        QVERIFY2(day.value(column).isNull(), column);
                }
                QCOMPARE(days[0].value("biz_id").toString(), QStringLiteral("b1"));
                // The fraction is kept, so the balance is copied as a real number and not rounded.
                QCOMPARE(days[0].value("opening_balance").toDouble(), 12500.5);
                QCOMPARE(days[1].value("opening_balance").toDouble(), 0.0);
            });
    }

    // A business that already has an open day gets no second one.
    void anOpenDayIsNotOpenedAgain()
    {
        // b1 brings an open day and b2 a closed one, which separates "has a day" from "has an open
        // day".
        upgrade(
            9,
            [](QSqlDatabase &db) {
                // A file of version 9 has no such table, as step 10 creates it. Making it
                // beforehand forces the step to work with a table that exists and has rows.
                schema::createPosDaySessionsTable(db);
                // The balance of 300 differs from b1's float of 900, so a replaced or rewritten
                // day would show.
                insert(db, "pos_day_sessions",
                       {{"id", "d1"}, {"biz_id", "b1"}, {"opened_at", kEarlier}, {"opened_by_id", "u1"},
                        {"opened_by_name", "Ada"}, {"opening_balance", 300}});
                // Its closed_at is set, so this day must not keep b2 from getting a new one.
                insert(db, "pos_day_sessions",
                       {{"id", "d0"}, {"biz_id", "b2"}, {"opened_at", kEarlier}, {"opened_by_id", "u1"},
                        {"opened_by_name", "Ada"}, {"closed_at", kEarlier}});
                insert(db, "pos_settings", {{"biz_id", "b1"}, {"current_float", 900}});
                insert(db, "pos_settings", {{"biz_id", "b2"}, {"current_float", 700}});
            },
            [](QSqlDatabase &db) {
                // Only open days are read; d0 is closed and therefore not in the list.
                const auto days = sql::select(db, QStringLiteral("SELECT id, biz_id, opening_balance FROM pos_day_sessions "
                                                                 "WHERE closed_at IS NULL ORDER BY biz_id"));
                QCOMPARE(days.size(), 2);
                // The id proves that this is the day that was there before, not a new one for the
                // same business.
                QCOMPARE(days[0].value("id").toString(), QStringLiteral("d1"));
                QCOMPARE(days[1].value("biz_id").toString(), QStringLiteral("b2"));
                // The new day of b2 opens with its current float.
                QCOMPARE(days[1].value("opening_balance").toDouble(), 700.0);
            });
    }

    // Old settings rows the day step cannot take at face value: no business,
    // a float that is not a number, two rows of one business.
    void agentDayStepToleratesOddSettingsRows()
    {
        // The old table had no constraints on these columns, so each of these rows could really be
        // stored in a file of version 9.
        upgrade(
            9,
            [](QSqlDatabase &db) {
                // No business means no one to open a day for; the row must be passed over.
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES (NULL, 400)"));
                // SQLite keeps a text that is not a number as text, even in a REAL column. The row
                // also comes before the second one of b1, so the result shows which of the two
                // counts.
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b1', 'lots')"));
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b1', 800)"));
                // Empty text and NULL are two further ways to have no usable number.
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b2', '')"));
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b3', NULL)"));
            },
            [](QSqlDatabase &db) {
                const auto days =
                    sql::select(db, QStringLiteral("SELECT biz_id, opening_balance FROM pos_day_sessions ORDER BY biz_id"));
                // Three days for b1, b2 and b3: none for the missing business and no second one
                // for b1.
                QCOMPARE(days.size(), 3);
                QCOMPARE(days[0].value("biz_id").toString(), QStringLiteral("b1"));
                QCOMPARE(days[1].value("biz_id").toString(), QStringLiteral("b2"));
                QCOMPARE(days[2].value("biz_id").toString(), QStringLiteral("b3"));
                // The loop expects 0 for each day. For b1 that means the first row decided, as the
                // second would have given 800.
                for (const QJsonObject &day : days)
                    QCOMPARE(day.value("opening_balance").toDouble(), 0.0);
            });
    }

    // Step 39: rows without a business are left out, and of several rows of
    // one business the first (the one every read returned) is kept.
    void settingsRebuildToleratesMissingAndRepeatedBusinesses()
    {
        // Version 38 is the last one in which the table accepts such rows; step 39 is the first to
        // run.
        upgrade(
            38,
            [](QSqlDatabase &db) {
                // The new biz_id is NOT NULL, so this row cannot be carried over.
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES (NULL, 1)"));
                // The row to be kept has a value of its own in each column, none equal to a
                // default, so a column lost or swapped in the copy is noticed.
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, commission_rate, flat_withdrawal, "
                                             "flat_airtime, flat_bills, current_float, accounts) "
                                             "VALUES ('b1', 2.5, 120, 60, 170, 4000, '[\"Cash Float\",\"Opay\"]')"));
                // The other rows of b1 come later and stand on both sides of b2, so the choice
                // cannot rest on neighbouring rows.
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b1', 9)"));
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b2', 77)"));
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b1', 8)"));
                // Explicit NULLs, which are not the same as columns left out: the defaults do not
                // apply on insert, and the rebuilt columns no longer accept NULL.
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, commission_rate, flat_withdrawal, "
                                             "flat_airtime, flat_bills, current_float) "
                                             "VALUES ('b3', NULL, NULL, NULL, NULL, NULL)"));
            },
            [](QSqlDatabase &db) {
                const auto rows = sql::select(db, QStringLiteral("SELECT * FROM pos_settings ORDER BY biz_id"));
                // Six rows go in and three come out, one per business.
                QCOMPARE(rows.size(), 3);
                QCOMPARE(rows[0].value("biz_id").toString(), QStringLiteral("b1"));
                QCOMPARE(rows[0].value("commission_rate").toDouble(), 2.5);
                QCOMPARE(rows[0].value("flat_withdrawal").toDouble(), 120.0);
                QCOMPARE(rows[0].value("flat_airtime").toDouble(), 60.0);
                QCOMPARE(rows[0].value("flat_bills").toDouble(), 170.0);
                // Added by step 45 after the rebuild, hence the default.
                QCOMPARE(rows[0].value("flat_atm").toDouble(), 100.0);
                // 4000 is the float of b1's first row; 9 or 8 would mean that a later one had won.
                QCOMPARE(rows[0].value("current_float").toDouble(), 4000.0);
                // The JSON text is carried over as it stands, with its added account.
                QCOMPARE(rows[0].value("accounts").toString(), QStringLiteral("[\"Cash Float\",\"Opay\"]"));
                QCOMPARE(rows[1].value("biz_id").toString(), QStringLiteral("b2"));
                QCOMPARE(rows[1].value("current_float").toDouble(), 77.0);
                QCOMPARE(rows[1].value("accounts").toString(), QStringLiteral("[\"Cash Float\"]"));
                QCOMPARE(rows[2].value("biz_id").toString(), QStringLiteral("b3"));
                // From here on each NULL has become the default of its column, so the copy itself
                // has to replace them.
                QCOMPARE(rows[2].value("commission_rate").toDouble(), 1.5);
                QCOMPARE(rows[2].value("flat_withdrawal").toDouble(), 100.0);
                QCOMPARE(rows[2].value("flat_airtime").toDouble(), 50.0);
                QCOMPARE(rows[2].value("flat_bills").toDouble(), 150.0);
                QCOMPARE(rows[2].value("current_float").toDouble(), 0.0);
            });
    }

    // Step 5 on odd rows: only exact names count, a voided expense keeps its
    // time, the placeholder float stays where the desk traded.
    void expenseRepairsTouchOnlyTheirRows()
    {
        // Version 4 lets steps 5 and 6 both run. The expenses are in the category "Other", so step
        // 6 leaves them alone and the outcome belongs to step 5.
        upgrade(
            4,
            [](QSqlDatabase &db) {
                // Fills in the columns that are required but play no part here.
                const auto item = [&](const char *id, const char *biz, const char *name) {
                    insert(db, "inventory",
                           {{"id", id}, {"biz_id", biz}, {"name", name}, {"created_at", kEarlier},
                            {"updated_at", kEarlier}});
                };
                // Takes the voided flag and its time separately; an empty variant is stored as
                // NULL.
                const auto expense = [&](const char *id, const char *biz, const QString &description,
                                         const char *category, int voided, const QVariant &voidedAt) {
                    insert(db, "expenses",
                           {{"id", id}, {"biz_id", biz}, {"description", description}, {"category", category},
                            {"amount", 5}, {"date", kEarlier}, {"voided", voided}, {"voided_at", voidedAt},
                            {"created_at", kEarlier}});
                };
                // The percent sign would be a wildcard in a pattern, and the name begins like the
                // next item's, "Rice"; a match by prefix or pattern would mark the wrong one of
                // the two.
                item("i1", "b1", "Rice 50% bag");
                item("i2", "b1", "Rice");
                // An apostrophe ends an SQL text, so this name tests that it is compared as a
                // value.
                item("i3", "b2", "O'Neil soap");
                item("i4", "b1", "Garri");
                item("i5", "b1", "Yam");
                expense("x1", "b1", QStringLiteral("Restock \u2014 Rice 50% bag"), "Other", 0, {});
                expense("x2", "b2", QStringLiteral("Initial stock \u2014 O'Neil soap"), "Other", 0, {});
                expense("x3", "b2", QStringLiteral("Initial stock \u2014 Garri"), "Other", 0, {}); // other business
                // Yam is named exactly, but by an expense that no longer counts, so i5 stays
                // unmarked.
                expense("x4", "b1", QStringLiteral("Restock \u2014 Yam"), "Other", 1, kEarlier); // already voided
                // Already voided with an earlier time, which the repair must not overwrite with
                // its own.
                expense("x5", "b1", QStringLiteral("Opening stock (backfill)"), "Other", 1, kEarlier);
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES (NULL, 50000)"));
                // Stored twice for a desk that has traded; both rows must keep their float for the
                // later merge to come out at 50000.
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b3', 50000)"));
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b3', 50000)"));
                // Half a unit away from the placeholder and without a transaction, so it shows
                // that the amount is compared exactly.
                sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b4', 50000.5)"));
                // A single transaction, even of amount 1, is enough to make b3 a desk that traded.
                insert(db, "pos_transactions",
                       {{"id", "t1"}, {"biz_id", "b3"}, {"ref", "R"}, {"type", "transfer"}, {"amount", 1},
                        {"commission", 0}, {"staff_id", "u1"}, {"created_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                QStringList expensed;
                for (const QJsonObject &row :
                     sql::select(db, QStringLiteral("SELECT id FROM inventory WHERE cogs_expensed = 1 ORDER BY id")))
                    expensed << row.value("id").toString();
                // i1 and i3 have live expenses with their exact names. Rice is named by none,
                // Garri by another business and Yam by a voided expense.
                QCOMPARE(expensed, (QStringList{"i1", "i3"}));
                // Still the old time, for the backfill expense as well as for the restock one
                // below.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT voided_at FROM expenses WHERE id = 'x5'")).toString(),
                         kEarlier);
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT voided_at FROM expenses WHERE id = 'x4'")).toString(),
                         kEarlier);
                // The three live ones are x1, x2 and x3: marking an item does not void the expense
                // that names it.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT count(*) FROM expenses WHERE voided = 0")).toInt(), 3);
                const auto floats = sql::select(db, QStringLiteral("SELECT biz_id, current_float FROM pos_settings "
                                                                   "ORDER BY biz_id"));
                // Step 39 has merged the two rows of b3 and left out the one without a business,
                // so b3 and b4 remain.
                QCOMPARE(floats.size(), 2);
                QCOMPARE(floats[0].value("current_float").toDouble(), 50000.0);
                QCOMPARE(floats[1].value("current_float").toDouble(), 50000.5);
            });
    }

    // Step 5 marks every item whose business has a live expense named
    // "Initial stock — <item name>" or "Restock — <item name>". On names and
    // descriptions that differ in small ways, the upgrade marks exactly the
    // items that the plain join of items and expenses finds.
    void expensedItemsMatchThePlainJoin_data()
    {
        // items: "id|business|name"; expenses: "business|voided|description",
        // a description written "blob:..." is stored as bytes.
        QTest::addColumn<QStringList>("items");
        // The three columns are the items, the expenses and the ids expected to be marked, the
        // last in the order of the ids.
        QTest::addColumn<QStringList>("expenses");
        QTest::addColumn<QStringList>("marked");
        // Yam is the near miss: its expense has a space at the end, so i3 is not marked, and
        // nobody names Garri.
        QTest::newRow("exact names")
            << QStringList{"i1|b1|Rice", "i2|b1|Beans", "i3|b1|Yam", "i4|b1|Garri"}
            << QStringList{"b1|0|Initial stock \u2014 Rice", "b1|0|Restock \u2014 Beans", "b1|0|Restock \u2014 Yam ",
                           "b1|0|Fuel"}
            << QStringList{"i1", "i2"};
        // Case and spaces count. "Restock — rice" marks i2 and not i1, the text with a space at
        // the end marks i3, and the doubled space before Oil fits i5, whose name begins with a
        // space. The lower-case "initial" and the doubled space before Garri mark nothing.
        QTest::newRow("case and spacing")
            << QStringList{"i1|b1|Rice", "i2|b1|rice", "i3|b1|Rice ", "i4|b1|Garri", "i5|b1| Oil"}
            << QStringList{"b1|0|initial stock \u2014 Rice", "b1|0|Restock \u2014  Garri", "b1|0|Restock \u2014 rice",
                           "b1|0|Restock \u2014 Rice ", "b1|0|Restock \u2014  Oil"}
            << QStringList{"i2", "i3", "i5"};
        // Rice is restocked in b2 alone, so i2 is marked and i1 is not. Both expenses for Oil are
        // voided, and the backfill text names no item.
        QTest::newRow("other business and voided")
            << QStringList{"i1|b1|Rice", "i2|b2|Rice", "i3|b1|Oil", "i4|b2|Oil"}
            << QStringList{"b2|0|Initial stock \u2014 Rice", "b1|1|Restock \u2014 Oil", "b2|1|Restock \u2014 Oil",
                           "b1|0|Opening stock (backfill)"}
            << QStringList{"i2"};
        // "A%B" must mark neither "A_B" nor "AxB", so no wildcard may apply in either direction.
        // The item with the empty name fits the bare prefix. The doubled prefix marks i6, whose
        // own name begins with it, and not i9, so the prefix may be taken off just once. "123"
        // checks that a name of digits stays text.
        QTest::newRow("patterns, quotes and other scripts")
            << QStringList{"i1|b1|50% bag", "i2|b1|O'Neil soap", "i3|b1|A_B", "i4|b1|\u03a9mega \U0001F35A", "i5|b1|",
                           "i6|b1|Restock \u2014 Rice", "i7|b1|123", "i8|b1|AxB", "i9|b1|Rice"}
            << QStringList{"b1|0|Restock \u2014 50% bag", "b1|0|Initial stock \u2014 O'Neil soap",
                           "b1|0|Initial stock \u2014 A%B", "b1|0|Restock \u2014 \u03a9mega \U0001F35A",
                           "b1|0|Initial stock \u2014 ", "b1|0|Restock \u2014 Restock \u2014 Rice",
                           "b1|0|Restock \u2014 123"}
            << QStringList{"i1", "i2", "i4", "i5", "i6", "i7"};
        // Two items of one name are both marked, and several expenses for one name do no harm. The
        // voided one does not cancel the live ones.
        QTest::newRow("repeated names and expenses")
            << QStringList{"i1|b1|Rice", "i2|b1|Rice", "i3|b2|Rice"}
            << QStringList{"b1|0|Restock \u2014 Rice", "b1|0|Restock \u2014 Rice", "b1|0|Initial stock \u2014 Rice",
                           "b1|1|Restock \u2014 Rice"}
            << QStringList{"i1", "i2"};
        // A hyphen, an en dash and missing spaces are not the separator. The expense stored as
        // bytes does not match either, because SQLite never treats a BLOB as equal to a text.
        QTest::newRow("other dashes and bytes")
            << QStringList{"i1|b1|Rice", "i2|b1|Beans", "i3|b1|Yam"}
            << QStringList{"b1|0|Restock - Rice", "b1|0|Restock \u2013 Rice", "b1|0|Restock\u2014Rice",
                           "b1|0|Initial stock\u2014 Beans", "b1|0|blob:Restock \u2014 Yam"}
            << QStringList{};
        // Without any expense the step must still run through.
        QTest::newRow("nothing to mark") << QStringList{"i1|b1|Rice"} << QStringList{} << QStringList{};
    }
    void expensedItemsMatchThePlainJoin()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, expenses);
        QFETCH(QStringList, marked);
        // The same function fills both copies, so a difference in the result can come only from
        // the way the items were marked.
        const auto fill = [&](QSqlDatabase &db) {
            for (const QString &item : items) {
                // split keeps empty parts, so "i5|b1|" still yields three fields, the last of them
                // empty.
                const QStringList f = item.split(u'|');
                insert(db, "inventory",
                       {{"id", f[0]}, {"biz_id", f[1]}, {"name", f[2]}, {"created_at", kEarlier},
                        {"updated_at", kEarlier}});
            }
            // Numbers the expenses x1, x2 and so on within each file.
            int n = 0;
            for (const QString &expense : expenses) {
                const QStringList f = expense.split(u'|');
                // A variant, since it holds either a text or a byte array, and the type decides
                // how SQLite stores the value.
                QVariant description = f[2];
                // The marker has five characters, which mid(5) cuts off; the byte array that
                // remains is stored as a BLOB.
                if (f[2].startsWith(QStringLiteral("blob:")))
                    description = f[2].mid(5).toUtf8();
                insert(db, "expenses",
                       {{"id", QStringLiteral("x%1").arg(++n)}, {"biz_id", f[0]}, {"voided", f[1].toInt()},
                        {"description", description}, {"category", "Other"}, {"amount", 5}, {"date", kEarlier},
                        {"created_at", kEarlier}});
            }
        };
        // Sorted by id, so that both copies and the expected list can be compared directly.
        const auto markedIn = [](QSqlDatabase &db) {
            QStringList ids;
            for (const QJsonObject &row :
                 sql::select(db, QStringLiteral("SELECT id FROM inventory WHERE cogs_expensed = 1 ORDER BY id")))
                ids << row.value("id").toString();
            return ids;
        };

        // One copy takes the plain join, the other the upgrade.
        const QString plainPath = newPath();
        buildFileAt(plainPath, 4);
        // Declared outside the block because it must outlive the raw connection.
        QStringList byJoin;
        {
            RawFile file(plainPath);
            QSqlDatabase db = file.db();
            fill(db);
            // A file of version 4 does not have the column yet. The plain copy is never opened by
            // the store, so the column is added by hand.
            schema::exec(db, QStringLiteral("ALTER TABLE inventory ADD COLUMN cogs_expensed INTEGER NOT NULL DEFAULT 0"));
            // The rule in its simplest form: same business, live expense, and a description equal
            // to one of the two prefixes followed by the name. It serves as the reference for the
            // upgrade, which may reach the result in another way.
            schema::exec(db, QStringLiteral(
                                 "UPDATE inventory SET cogs_expensed = 1 WHERE id IN ("
                                 "SELECT i.id FROM inventory i JOIN expenses e ON e.biz_id = i.biz_id AND e.voided = 0 "
                                 "AND (e.description = 'Initial stock \u2014 ' || i.name "
                                 "OR e.description = 'Restock \u2014 ' || i.name))"));
            byJoin = markedIn(db);
        }
        const QString upgradedPath = newPath();
        // The second copy starts from the same version and the same rows as the first.
        buildFileAt(upgradedPath, 4);
        {
            RawFile file(upgradedPath);
            QSqlDatabase db = file.db();
            fill(db);
        }
        AppDatabase store(upgradedPath);
        QSqlDatabase db = AppDatabaseTestAccess(store).db();
        // The upgrade has to agree with the reference.
        QCOMPARE(markedIn(db), byJoin);
        // The reference has to agree with the list written by hand; without this, both could be
        // wrong in the same way and still pass.
        QCOMPARE(byJoin, marked);
    }

    // Step 6 voids restocking expenses by a pattern that ignores the case of
    // letters, for the category "Restocking" only.
    void restockExpenseRepairMatchesItsPattern()
    {
        // A file at 5 has step 5 behind it, so what is voided here was voided by step 6.
        upgrade(
            5,
            [](QSqlDatabase &db) {
                // The voided flag is left out and starts at its default, live.
                const auto expense = [&](const char *id, const QString &description, const char *category) {
                    insert(db, "expenses",
                           {{"id", id}, {"biz_id", "b1"}, {"description", description}, {"category", category},
                            {"amount", 5}, {"date", kEarlier}, {"created_at", kEarlier}});
                };
                // Capital letters in the prefix still match, unlike in step 5.
                expense("x1", QStringLiteral("INITIAL STOCK \u2014 Rice"), "Restocking");
                // A percent sign in the description is ordinary text there; wildcards count in the
                // pattern alone.
                expense("x2", QStringLiteral("restock \u2014 50% off"), "Restocking");
                // The description fits but the category begins with a small letter, so the
                // category is compared exactly while the description is not.
                expense("x3", QStringLiteral("Restock \u2014 Beans"), "restocking");
                // Begins with the same word but lacks the dash, and the next one has a hyphen in
                // its place; both stay live.
                expense("x4", QStringLiteral("Restocking fee"), "Restocking");
                expense("x5", QStringLiteral("Restock - Beans"), "Restocking");
            },
            [](QSqlDatabase &db) {
                QStringList voided;
                for (const QJsonObject &row : sql::select(
                         db, QStringLiteral("SELECT id, voided_at FROM expenses WHERE voided = 1 ORDER BY id"))) {
                    // Collects the ids and checks each time on the way.
                    voided << row.value("id").toString();
                    QCOMPARE(row.value("voided_at").toString(), kNow);
                }
                QCOMPARE(voided, (QStringList{"x1", "x2"}));
                // The step also creates this table, so both of its parts have run.
                QVERIFY(schema::tableExists(db, QStringLiteral("expense_heads")));
            });
    }

    // Version 33: runs get "PB" and ten hexadecimal digits of their id; a run
    // stored without an id keeps no number instead of stopping the upgrade.
    void versionThirtyThreeNumbersProductionRuns()
    {
        // Step 34 adds the number column and fills it for the runs already stored.
        upgrade(
            33,
            [](QSqlDatabase &db) {
                // The id has more than ten digits, so the number takes just its beginning.
                insert(db, "production_batches",
                       {{"id", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"}, {"biz_id", "b1"}, {"finished_item_id", "i1"},
                        {"qty_produced", 10}, {"created_at", kEarlier}});
                // A short id with four digits, and no quantity, which version 33 already allows.
                insert(db, "production_batches",
                       {{"id", "ab-cd"}, {"biz_id", "b1"}, {"finished_item_id", "i1"}, {"created_at", kEarlier}});
                // SQLite accepts NULL in a primary key that is neither INTEGER nor NOT NULL, so an
                // old file can hold such a row.
                sql::exec(db, QStringLiteral("INSERT INTO production_batches (id, biz_id, finished_item_id, created_at) "
                                             "VALUES (NULL, 'b1', 'i2', ?)"),
                          {kEarlier});
                insert(db, "inventory_categories",
                       {{"id", "c1"}, {"biz_id", "b1"}, {"name", "Drinks"}, {"created_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                // The hyphens are removed, the first ten digits taken and put in capitals:
                // 0a1b2c3d-4e5f... gives 0a1b2c3d4e and so PB0A1B2C3D4E.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT batch_no FROM production_batches WHERE id = "
                                                        "'0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d'"))
                             .toString(),
                         QStringLiteral("PB0A1B2C3D4E"));
                // Fewer than ten digits are used as they are, without padding: ab-cd becomes
                // PBABCD.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT batch_no FROM production_batches WHERE id = 'ab-cd'"))
                             .toString(),
                         QStringLiteral("PBABCD"));
                // Null or empty both read as an empty text here; what matters is that the row is
                // still there and the upgrade went on.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT batch_no FROM production_batches WHERE id IS NULL"))
                             .toString(),
                         QString());
                // The category passes through step 43, which adds the flag; existing categories
                // start as not yet pushed.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT synced FROM inventory_categories WHERE id = 'c1'")).toInt(),
                         0);
            });
    }

    // Versions 30 to 32 held runs whose output could not be null: the table
    // is rebuilt, its rows kept, and its runs numbered like those of
    // version 33.
    void productionRebuildKeepsAndNumbersRuns()
    {
        upgrade(
            32,
            [](QSqlDatabase &db) {
                // Confirms that the built file really has the old constraint; without it the
                // rebuild would have nothing to do and the test would prove little.
                QVERIFY(sql::scalar(db, QStringLiteral("SELECT \"notnull\" FROM pragma_table_info('production_batches') "
                                                       "WHERE name = 'qty_produced'"))
                            .toInt());
                // Gives values to the optional columns too, so that a column forgotten in the copy
                // from the old table to the new one shows up.
                insert(db, "production_batches",
                       {{"id", "ffee-0011-2233-4455-66778899"}, {"biz_id", "b1"}, {"finished_item_id", "i1"},
                        {"finished_item_name", "Bread"}, {"qty_produced", 40},
                        {"materials", "[{\"item_id\":\"i9\",\"qty\":2}]"}, {"materials_cost", 1500},
                        {"other_cost", 200}, {"note", "morning"}, {"staff_id", "u1"}, {"staff_name", "Ada"},
                        {"voided", 1}, {"synced", 1}, {"created_at", kEarlier}});
                // The run without an id has to survive both the rebuild and the numbering.
                sql::exec(db, QStringLiteral("INSERT INTO production_batches (id, biz_id, finished_item_id, qty_produced, "
                                             "created_at) VALUES (NULL, 'b1', 'i2', 3, ?)"),
                          {kEarlier});
            },
            [](QSqlDatabase &db) {
                // Zero means that the column now accepts NULL, which was the purpose of the
                // rebuild.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT \"notnull\" FROM pragma_table_info('production_batches') "
                                                        "WHERE name = 'qty_produced'"))
                             .toInt(),
                         0);
                // No table under this name may remain beside the rebuilt one.
                QVERIFY(!schema::tableExists(db, QStringLiteral("production_batches_old")));
                const auto run = sql::selectOne(
                    db, QStringLiteral("SELECT * FROM production_batches WHERE id = 'ffee-0011-2233-4455-66778899'"));
                QVERIFY(run);
                // Numbered by the next step after the rebuild: the id without hyphens begins
                // ffee001122, which gives PBFFEE001122.
                QCOMPARE(run->value("batch_no").toString(), QStringLiteral("PBFFEE001122"));
                QCOMPARE(run->value("finished_item_name").toString(), QStringLiteral("Bread"));
                QCOMPARE(run->value("qty_produced").toInt(), 40);
                // The JSON text must come through character by character.
                QCOMPARE(run->value("materials").toString(), QStringLiteral("[{\"item_id\":\"i9\",\"qty\":2}]"));
                QCOMPARE(run->value("materials_cost").toDouble(), 1500.0);
                QCOMPARE(run->value("other_cost").toDouble(), 200.0);
                QCOMPARE(run->value("note").toString(), QStringLiteral("morning"));
                QCOMPARE(run->value("staff_name").toString(), QStringLiteral("Ada"));
                // Both flags were set to 1, so they differ from the defaults they would have after
                // an incomplete copy. A lost "synced" would also push the run again.
                QCOMPARE(run->value("voided").toInt(), 1);
                QCOMPARE(run->value("synced").toInt(), 1);
                QCOMPARE(run->value("created_at").toString(), kEarlier);
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT batch_no FROM production_batches WHERE id IS NULL"))
                             .toString(),
                         QString());
                // A run awaiting its output can be stored now.
                sql::exec(db, QStringLiteral("INSERT INTO production_batches (id, biz_id, finished_item_id, created_at) "
                                             "VALUES ('p2', 'b1', 'i1', ?)"),
                          {kNow});
                // One ordinary index after the rebuild: it was neither lost with the old table nor
                // made twice.
                QCOMPARE(sql::select(db, QStringLiteral("SELECT name FROM pragma_index_list('production_batches') "
                                                        "WHERE origin = 'c' AND partial = 0"))
                             .size(),
                         1);
            });
    }

    // Version 43: payslips written before the flag existed were paid.
    void versionFortyThreeMarksPayslipsPaid()
    {
        // Step 44 adds the flag to payslips that were written without it.
        upgrade(
            43,
            [](QSqlDatabase &db) {
                // Marked as pushed, to see whether the step leaves that alone.
                insert(db, "payslips",
                       {{"id", "ps1"}, {"biz_id", "b1"}, {"employee_id", "e1"}, {"employee_name", "Ada"},
                        {"period_start", kEarlier}, {"period_end", kEarlier}, {"net_pay", 45000},
                        {"paid_at", kEarlier}, {"synced", 1}, {"created_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                const auto slip = sql::selectOne(db, QStringLiteral("SELECT * FROM payslips WHERE id = 'ps1'"));
                QVERIFY(slip);
                // The column's default of 1 applies to existing rows. A default of 0 would turn
                // old, settled payslips into open ones.
                QCOMPARE(slip->value("paid").toInt(), 1);
                // Filling in the flag is not a change to push.
                QCOMPARE(slip->value("synced").toInt(), 1);
                QCOMPARE(slip->value("net_pay").toDouble(), 45000.0);
            });
    }

    // Version 52: waybills recorded before statuses existed read as received.
    void versionFiftyTwoReadsOldWaybillsAsReceived()
    {
        // Step 53 adds the status and the fields of the receipt.
        upgrade(
            52,
            [](QSqlDatabase &db) {
                // The row has no status at the time of writing, as the column does not exist yet.
                insert(db, "waybills",
                       {{"id", "w1"}, {"biz_id", "b1"}, {"ref", "WB-12345678"}, {"to_location_id", "l1"},
                        {"items", "[]"}, {"created_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                const auto waybill = sql::selectOne(db, QStringLiteral("SELECT * FROM waybills WHERE id = 'w1'"));
                QVERIFY(waybill);
                // The value reaches the old row through the default of the added column.
                QCOMPARE(waybill->value("status").toString(), QStringLiteral("received"));
                QCOMPARE(waybill->value("from_supplier_name").toString(), QString());
                // The time of arrival is unknown and stays null, although the status says
                // received.
                QVERIFY(waybill->value("received_at").isNull());
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT dflt_value FROM pragma_table_info('waybills') "
                                                        "WHERE name = 'status'"))
                             .toString(),
                         QStringLiteral("'received'"));
            });
    }

    // Step 59 translates legacy permission keys of positions and users,
    // without marking the rows for pushing; a list that cannot be read leaves
    // the row with no permissions instead of stopping the upgrade.
    void permissionKeysAreTranslated_data()
    {
        // A variant, because one of the rows stores a number instead of a text.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("migrated");
        // The thirteen keys that take the place of the single legacy key "manage_records", in the
        // order in which the upgrade writes them.
        const QString records = QStringLiteral(
            "\"edit_inventory_item\",\"delete_inventory_item\",\"adjust_stock\",\"edit_expense\",\"void_expense\","
            "\"edit_income\",\"void_income\",\"delete_supplier\",\"manage_pos_settings\",\"manage_pos_day\","
            "\"void_pos_transaction\",\"delete_raw_material\",\"manage_production_batches\"");
        // The known key stays, the legacy one is expanded where it stood, and the unknown "nope"
        // is dropped.
        QTest::newRow("legacy and unknown") << QVariant(QStringLiteral("[\"void_sale\",\"manage_records\",\"nope\"]"))
                                            << QStringLiteral("[\"void_sale\",") + records + QStringLiteral("]");
        // Two keys are renamed. "void_sales" turns into "void_sale", which the list also holds
        // already, and the repeat is dropped, so three entries become two.
        QTest::newRow("renamed keys") << QVariant(QStringLiteral("[\"override_price\",\"void_sales\",\"void_sale\"]"))
                                      << QStringLiteral("[\"override_checkout_price\",\"void_sale\"]");
        // A list that is already current comes out unchanged.
        QTest::newRow("current keys") << QVariant(QStringLiteral("[\"adjust_stock\"]"))
                                      << QStringLiteral("[\"adjust_stock\"]");
        QTest::newRow("empty list") << QVariant(QStringLiteral("[]")) << QStringLiteral("[]");
        // An empty text is not JSON; the result is nevertheless a readable empty list.
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QStringLiteral("[]");
        // Entries that are not texts are skipped, and the rest of the list is still used.
        QTest::newRow("numbers in list") << QVariant(QStringLiteral("[1,\"void_sales\",null]"))
                                         << QStringLiteral("[\"void_sale\"]");
        // The closing bracket is missing. No attempt is made to save the key in it: what cannot be
        // parsed grants nothing.
        QTest::newRow("damaged text") << QVariant(QStringLiteral("[\"void_sale\"")) << QStringLiteral("[]");
        QTest::newRow("bare key") << QVariant(QStringLiteral("void_sale")) << QStringLiteral("[]");
        // Valid JSON, but a single text and not a list; the map and the number below are refused
        // in the same way.
        QTest::newRow("json text") << QVariant(QStringLiteral("\"void_sale\"")) << QStringLiteral("[]");
        QTest::newRow("json map") << QVariant(QStringLiteral("{\"void_sale\":true}")) << QStringLiteral("[]");
        QTest::newRow("number") << QVariant(42) << QStringLiteral("[]");
    }
    void permissionKeysAreTranslated()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, migrated);
        // Version 58 makes step 59 the first to run.
        upgrade(
            58,
            [&](QSqlDatabase &db) {
                // Stored as already pushed, so that a change of this flag would be seen.
                insert(db, "positions",
                       {{"id", "p1"}, {"biz_id", "b1"}, {"name", "Supervisor"}, {"permissions", stored},
                        {"synced", 1}, {"created_at", kEarlier}, {"updated_at", kEarlier}});
                // The same value goes into a user, as both tables are translated by the same
                // rules.
                insert(db, "users",
                       {{"id", "u1"}, {"biz_id", "b1"}, {"name", "Ada"}, {"phone", "0801"}, {"pin", "1234"},
                        {"position_id", "p1"}, {"permissions", stored}, {"synced", 1}, {"created_at", kEarlier}});
                // A second user with a list of its own and still waiting to be pushed: one damaged
                // row must not affect another, and the flag must stay 0 as well.
                insert(db, "users",
                       {{"id", "u2"}, {"biz_id", "b1"}, {"name", "Bola"}, {"phone", "0802"}, {"pin", "4321"},
                        {"permissions", "[\"void_sales\"]"}, {"synced", 0}, {"created_at", kEarlier}});
            },
            [&](QSqlDatabase &db) {
                const auto position = sql::selectOne(db, QStringLiteral("SELECT * FROM positions WHERE id = 'p1'"));
                QVERIFY(position);
                QCOMPARE(position->value("permissions").toString(), migrated);
                // Still 1 although the text may have changed: the translation is local and must
                // not send every position to the service again.
                QCOMPARE(position->value("synced").toInt(), 1);
                QCOMPARE(position->value("name").toString(), QStringLiteral("Supervisor"));
                const auto users = sql::select(db, QStringLiteral("SELECT * FROM users ORDER BY id"));
                QCOMPARE(users.size(), 2);
                // Equal to the result for the position, for each kind of stored value.
                QCOMPARE(users[0].value("permissions").toString(), migrated);
                QCOMPARE(users[0].value("synced").toInt(), 1);
                QCOMPARE(users[0].value("pin").toString(), QStringLiteral("1234"));
                // Translated correctly beside a first user whose list may be unreadable.
                QCOMPARE(users[1].value("permissions").toString(), QStringLiteral("[\"void_sale\"]"));
                QCOMPARE(users[1].value("synced").toInt(), 0);
            });
    }

    // Version 62 gains the combo and recipe tables; a file that has them
    // already keeps them and their rows.
    void versionSixtyTwo()
    {
        // The first run uses a plain file of version 62, in which both tables are missing and step
        // 63 has to create them.
        upgrade(
            62, [](QSqlDatabase &) {},
            [](QSqlDatabase &db) {
                QVERIFY(schema::tableExists(db, QStringLiteral("combos")));
                QVERIFY(schema::tableExists(db, QStringLiteral("dish_recipes")));
                // The indexes are checked by name, since a table can be created without them.
                const QStringList indexes = indexNames(db);
                for (const char *name : {"idx_combos_biz", "idx_dish_recipes_biz", "idx_dish_recipes_item"})
                    QVERIFY(indexes.contains(QString::fromUtf8(name)));
            });
        // The second run keeps both tables when the file is built, so the step meets them with a
        // row inside.
        upgrade(
            62,
            [](QSqlDatabase &db) {
                insert(db, "combos", {{"id", "c1"}, {"biz_id", "b1"}, {"name", "Meal"}, {"created_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                // The row is still there, so the step neither dropped the table nor failed on
                // finding it.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT name FROM combos WHERE id = 'c1'")).toString(),
                         QStringLiteral("Meal"));
            },
            {QStringLiteral("combos"), QStringLiteral("dish_recipes")});
    }

    // Version 64 gives a batch the supplier it came from; the batches of an
    // older file keep their rows and have none.
    void versionSixtyFour()
    {
        // Step 64 adds one nullable column to the batches.
        upgrade(
            63,
            [](QSqlDatabase &db) {
                // The id "b1" belongs to a batch here, not to a business as in most of the other
                // tests.
                insert(db, "inventory_batches",
                       {{"id", "b1"}, {"item_id", "i1"}, {"qty", 4}, {"created_at", kEarlier}, {"updated_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                const auto row = sql::selectOne(db, QStringLiteral("SELECT qty, supplier_name FROM inventory_batches "
                                                                   "WHERE id = 'b1'"));
                QVERIFY(row);
                QCOMPARE(row->value("qty").toInt(), 4);
                // Null and not an empty text: the supplier is unknown.
                QVERIFY(row->value("supplier_name").isNull());
            });
    }

    // Version 65 adds the index of the sales by customer, which the
    // customers' figures read alone; a file that has it already keeps it.
    void versionSixtyFiveIndexesTheSalesByCustomer_data()
    {
        // Says whether the index is already in the file before the upgrade runs.
        QTest::addColumn<bool>("present");
        QTest::newRow("missing") << false;
        QTest::newRow("present") << true;
    }
    void versionSixtyFiveIndexesTheSalesByCustomer()
    {
        QFETCH(bool, present);
        upgrade(
            64,
            [&](QSqlDatabase &db) {
                // Shows that building the file removed the index; otherwise the "missing" case
                // would test the same thing as the "present" one.
                QVERIFY(!indexNames(db).contains(QStringLiteral("idx_sales_customer")));
                insert(db, "sales",
                       {{"id", "s1"}, {"biz_id", "b1"}, {"ref", "R1"}, {"items", "[]"}, {"customer_id", "c1"},
                        {"total", 500}, {"staff_id", "u1"}, {"created_at", kEarlier}});
                // Made by the schema's own function, so the index that is already there is the
                // same one the step would create.
                if (present)
                    schema::createSalesByCustomerIndex(db);
            },
            [](QSqlDatabase &db) {
                QStringList columns;
                for (const QJsonObject &row : sql::select(
                         db, QStringLiteral("SELECT name FROM pragma_index_info('idx_sales_customer') ORDER BY seqno")))
                    columns << row.value(QStringLiteral("name")).toString();
                // The order is part of the design: the business and the customer come first, so
                // the entries of one customer lie together. The columns at the end are there to be
                // read from the index without going to the table.
                QCOMPARE(columns, (QStringList{"biz_id", "customer_id", "voided", "location_id", "created_at", "total",
                                               "customer_name"}));
                // When each customer last bought comes from the index alone.
                QStringList plan;
                // A grouped read as the customers' figures need it; the plan is asked for, not the
                // result.
                for (const QJsonObject &row :
                     sql::select(db, QStringLiteral("EXPLAIN QUERY PLAN SELECT customer_id, MAX(created_at) FROM sales "
                                                    "WHERE biz_id = 'b1' AND voided = 0 AND customer_id IS NOT NULL "
                                                    "GROUP BY customer_id")))
                    plan << row.value(QStringLiteral("detail")).toString();
                // "COVERING" is SQLite's word for a read that never touches the table. If a column
                // used by the query were missing from the index, the word would disappear from the
                // plan; the plan is printed on failure.
                QVERIFY2(plan.join(u'|').contains(QStringLiteral("COVERING INDEX idx_sales_customer")),
                         qPrintable(plan.join(u'|')));
                // Adding an index must not change the row itself.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT total FROM sales WHERE id = 's1'")).toDouble(), 500.0);
            });
    }

    // Version 66 adds the index of the income the home's figures count, which
    // the income a sale or an agent transaction booked never enters; the
    // rows of the file enter it, and a read of the counted income goes
    // through it. A file that has it already keeps it.
    void versionSixtySixIndexesTheCountedIncome_data()
    {
        // The same two cases as for the index of version 65.
        QTest::addColumn<bool>("present");
        QTest::newRow("missing") << false;
        QTest::newRow("present") << true;
    }
    void versionSixtySixIndexesTheCountedIncome()
    {
        QFETCH(bool, present);
        upgrade(
            65,
            [&](QSqlDatabase &db) {
                // Checks the starting point: step 66 has really been taken back.
                QVERIFY(!indexNames(db).contains(QStringLiteral("idx_income_counted")));
                // Gives the rows the ids n1 to n5. The values of a braced list are evaluated from
                // left to right, so the amount already uses the raised counter: n1 has 100 and n5
                // has 500.
                int n = 0;
                for (const char *category : {"Sales", "POS Commission", "Services", "Other", "Sales"})
                    insert(db, "income",
                           {{"id", QStringLiteral("n%1").arg(++n)}, {"biz_id", "b1"}, {"description", "Takings"},
                            {"category", category}, {"amount", 100 * n}, {"date", kEarlier}, {"created_at", kEarlier}});
                // The rows are in the table before the index in both cases, so it has to take up
                // existing rows when it is made.
                if (present)
                    schema::createCountedIncomeIndex(db);
            },
            [](QSqlDatabase &db) {
                // INDEXED BY makes SQLite use this index or fail with an error. It can use a
                // partial index only when the condition implies the index's own, so the query
                // repeats the term taken from the schema.
                const QString counted = QStringLiteral("SELECT id FROM income INDEXED BY idx_income_counted "
                                                       "WHERE biz_id = 'b1' AND %1 ORDER BY id")
                                            .arg(schema::countedIncomeTerm());
                QStringList ids;
                for (const QJsonObject &row : sql::select(db, counted))
                    ids << row.value(QStringLiteral("id")).toString();
                // "Services" and "Other" count. The two "Sales" rows and the "POS Commission" row
                // were booked by a sale or an agent transaction and are not in the index.
                QCOMPARE(ids, (QStringList{"n3", "n4"}));
                // All five rows are still in the table; they are left out of the index, not
                // deleted.
                QCOMPARE(sql::scalar(db, QStringLiteral("SELECT count(*) FROM income")).toInt(), 5);

                // Here SQLite chooses freely, without INDEXED BY, as it does in the running
                // program.
                const QString plan = countedIncomePlan(db);
                QVERIFY2(plan.contains(QStringLiteral("USING INDEX idx_income_counted")), qPrintable(plan));
                // A temporary B-tree would mean that SQLite sorts the rows itself. Its absence
                // shows that the index already delivers them by date, newest first.
                QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan));
            });
        // A new file makes the index before the full one of the income;
        // the read takes it all the same.
        AppDatabase fresh(newPath());
        // The same plan in a new file, where the indexes were created in another order, which can
        // influence the choice between two that fit.
        const QString plan = countedIncomePlan(AppDatabaseTestAccess(fresh).db());
        QVERIFY2(plan.contains(QStringLiteral("USING INDEX idx_income_counted")), qPrintable(plan));
    }

    // Version 67 gives a run the batch its output made; the runs of an older
    // file keep their rows and name none.
    void versionSixtySevenNamesTheOutputBatch()
    {
        // Step 67 adds a nullable column that names the batch a run produced.
        upgrade(
            66,
            [](QSqlDatabase &db) {
                // Checks that the built file does not have the column yet.
                QVERIFY(!schema::columnExists(db, QStringLiteral("production_batches"), QStringLiteral("output_batch_id")));
                insert(db, "production_batches",
                       {{"id", "r1"}, {"biz_id", "b1"}, {"batch_no", "PB1"}, {"finished_item_id", "i1"},
                        {"qty_produced", 6}, {"materials_cost", 7200.0}, {"created_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                const auto row = sql::selectOne(db, QStringLiteral("SELECT qty_produced, materials_cost, batch_no, "
                                                                   "output_batch_id FROM production_batches "
                                                                   "WHERE id = 'r1'"));
                QVERIFY(row);
                QCOMPARE(row->value("qty_produced").toInt(), 6);
                QCOMPARE(row->value("materials_cost").toDouble(), 7200.0);
                // "PB1" is not the number that would follow from the id "r1", so it also shows
                // that the runs are not numbered a second time.
                QCOMPARE(row->value("batch_no").toString(), QStringLiteral("PB1"));
                // Null, as nothing in an older file says which batch came from the run.
                QVERIFY(row->value("output_batch_id").isNull());
            });
    }

    // Version 69 keeps when the agent desk's float was counted; a float kept
    // before already holds every transaction of the file, so it counts as
    // of the upgrade and no transaction is added to it again.
    void versionSixtyNineCountsTheFloatAsOfTheUpgrade()
    {
        // Step 69 adds the time of the last count beside the float.
        upgrade(
            68,
            [](QSqlDatabase &db) {
                QVERIFY(!schema::columnExists(db, QStringLiteral("pos_settings"), QStringLiteral("float_counted_at")));
                insert(db, "pos_settings", {{"biz_id", "b1"}, {"current_float", 42000.0}});
                // The transaction explains the float: 50000 before, 8000 paid out, 42000 after,
                // the same amount the settings row holds.
                insert(db, "pos_transactions",
                       {{"id", "t1"}, {"biz_id", "b1"}, {"ref", "R1"}, {"type", "withdrawal"}, {"amount", 8000.0},
                        {"commission", 100.0}, {"float_before", 50000.0}, {"float_after", 42000.0},
                        {"staff_id", "u1"}, {"created_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                const auto row = sql::selectOne(
                    db, QStringLiteral("SELECT current_float, float_counted_at FROM pos_settings WHERE biz_id = 'b1'"));
                QVERIFY(row);
                // Still 42000. Had the withdrawal been applied once more, the float would read
                // 34000.
                QCOMPARE(row->value("current_float").toDouble(), 42000.0);
                // The time of the upgrade lies after the transaction's kEarlier, so the
                // transaction belongs to what has been counted.
                QCOMPARE(row->value("float_counted_at").toString(), kNow);
            });
    }

    // Builds before 70 marked the batches a deduction lowered, to send their
    // new figure after it. Those the service has reported (they carry its
    // events) are settled by the upgrade: their figures come with the next
    // pull, and the deduction that lowered them is what the service hears.
    // A batch the service never reported (made here, its first push still
    // waiting) still waits, and so does one already settled stays so.
    void versionSeventySettlesBatchesLoweredByAnEarlierDeduction()
    {
        // Step 70 changes rows and no layout, which is why its entry among the step changes is
        // empty.
        upgrade(
            69,
            [](QSqlDatabase &db) {
                // Three batches of the same quantity that differ in two points: whether they wait
                // to be pushed and whether they carry an event.
                for (const auto &[id, synced] : {std::pair{"b-lowered", 0}, std::pair{"b-new", 0}, std::pair{"b-held", 1}})
                    insert(db, "inventory_batches",
                           {{"id", id}, {"item_id", "i1"}, {"qty", 6}, {"synced", synced}, {"created_at", kEarlier},
                            {"updated_at", kEarlier}});
                // Events go to b-lowered and b-held. b-new gets none, which marks it as a batch
                // the service has not reported. The event tells of 10 received while the batch
                // holds 6, so 4 have been deducted since.
                for (const char *batch : {"b-lowered", "b-held"})
                    insert(db, "inventory_batch_events",
                           {{"id", QStringLiteral("ev-") + QLatin1String(batch)}, {"batch_id", batch},
                            {"kind", "received"}, {"qty", 10}, {"created_at", kEarlier}});
            },
            [](QSqlDatabase &db) {
                // Reads the flag of one batch; a missing row would read as 0.
                const auto synced = [&db](const char *id) {
                    return sql::scalar(db, QStringLiteral("SELECT synced FROM inventory_batches WHERE id = ?"),
                                       {QLatin1String(id)})
                        .toInt();
                };
                // Waiting and with an event, so it is settled.
                QCOMPARE(synced("b-lowered"), 1);
                // Waiting without an event: it must still be pushed, or the service would never
                // learn of the batch.
                QCOMPARE(synced("b-new"), 0);
                QCOMPARE(synced("b-held"), 1);
            });
    }

    // A step that fails leaves the whole file as it was, at its old version,
    // and the next open tries again. Here step 39 meets a leftover table of
    // its own name after the repairs of steps 5, 6 and 10 have run.
    void aFailingStepLeavesTheFileUnchanged()
    {
        // The path is kept in a variable because the test returns to this file several times,
        // through the store and past it.
        const QString path = newPath();
        buildFileAt(path, 4);
        {
            RawFile file(path);
            QSqlDatabase db = file.db();
            // An expense that step 5 voids, and below it a float that the same step clears. Both
            // changes happen before the failure, so they would be visible in the file if the steps
            // were committed one at a time.
            insert(db, "expenses",
                   {{"id", "x1"}, {"biz_id", "b1"}, {"description", "Opening stock (backfill)"}, {"amount", 10},
                    {"date", kEarlier}, {"created_at", kEarlier}});
            sql::exec(db, QStringLiteral("INSERT INTO pos_settings (biz_id, current_float) VALUES ('b1', 50000)"));
            // The obstacle: a table with this name keeps step 39 from creating its own.
            schema::exec(db, QStringLiteral("CREATE TABLE pos_settings_v39 (x TEXT)"));
        }
        // Taken after the raw connection is closed, so it shows the committed state to which the
        // file has to return.
        const QString before = dump(path);

        {
            // Creating the store does not fail yet; the file is opened and upgraded when the
            // connection is first asked for.
            AppDatabase store(path);
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).db());
            // After the failure the store counts as closed, so the next use tries again and does
            // not work on a file with the old layout.
            QVERIFY(!store.isOpen());
            // Version, schema and rows are all as before. The dump reads through another
            // connection, so it also shows that the failed attempt left no lock that prevents
            // reading.
            QCOMPARE(dump(path), before);
            // The second attempt fails in the same way and leaves no traces either, so repeated
            // starts do not damage the file.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppDatabaseTestAccess(store).db());
            QCOMPARE(dump(path), before);

            // Once the obstacle is gone, the next use upgrades the file.
            {
                // The obstacle is removed past the store, while the store object still exists.
                RawFile file(path);
                QSqlDatabase db = file.db();
                schema::exec(db, QStringLiteral("DROP TABLE pos_settings_v39"));
            }
            // The same store object is used again: a failed open does not make it unusable.
            QSqlDatabase db = AppDatabaseTestAccess(store).db();
            QVERIFY(store.isOpen());
            QCOMPARE(sql::scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), schema::kVersion);
            // The repair of step 5 has now taken effect, so the earlier steps were run again and
            // not skipped.
            QCOMPARE(sql::scalar(db, QStringLiteral("SELECT voided FROM expenses WHERE id = 'x1'")).toInt(), 1);
            // Exactly one day for b1: the attempts that failed after step 10 left none behind.
            QCOMPARE(sql::scalar(db, QStringLiteral("SELECT count(*) FROM pos_day_sessions")).toInt(), 1);
        }
    }
};

// Runs with a core application, as no test here needs a GUI. The class is declared in a .cpp file,
// so the output of moc has to be included after it.
QTEST_GUILESS_MAIN(TestSchemaUpgrades)
#include "tst_schema_upgrades.moc"
