#include "core/storage/app_database.h"
#include "support/app_database_test_access.h"
#include "core/storage/schema.h"

#include <QTemporaryDir>
#include <QTest>

// The layout of the business, staff, settings, location and stock tables of
// a new file, read back from SQLite itself: every column with its type,
// NOT NULL, default and key, and every named index with its columns.
class TestSchemaBase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir on purpose of lifetime: members are destroyed in reverse order, so the
    // store goes first and the directory is removed only afterwards. Swapping the two would delete
    // the directory while the store still exists.
    std::unique_ptr<AppDatabase> m_store;

    // "name TYPE[ NOT NULL][ DEFAULT x][ PK]" per column, in table order.
    QStringList columnsOf(const QString &table)
    {
        QStringList out;
        for (const QJsonObject &c : AppDatabaseTestAccess(*m_store).select(
                 "SELECT name, type, \"notnull\" AS nn, dflt_value AS d, pk FROM pragma_table_info(?) ORDER BY cid",
                 {table})) {
            QString line = c.value("name").toString() + ' ' + c.value("type").toString();
            // This reports a declared NOT NULL only. A TEXT primary key does not imply it in
            // SQLite, which is why the expected key lines read "id TEXT PK" without it.
            if (c.value("nn").toInteger())
                line += " NOT NULL";
            // SQLite returns the default as the text of its SQL expression, so a string keeps its
            // quotes and a number has none: "type TEXT NOT NULL DEFAULT 'other'" against "vat_rate
            // REAL NOT NULL DEFAULT 7.5". A column without a default gives null here and gets no
            // DEFAULT part.
            if (!c.value("d").isNull())
                line += " DEFAULT " + c.value("d").toVariant().toString();
            // pk is 0 for an ordinary column and otherwise the column's 1-based place in the
            // primary key. Any nonzero place prints the same " PK", so the order within a key of
            // several columns would not be visible.
            if (c.value("pk").toInteger())
                line += " PK";
            out << line;
        }
        return out;
    }
    // "idx_name(col, col DESC)" per index made by a CREATE INDEX, sorted by name.
    QStringList indexesOf(const QString &table)
    {
        QStringList out;
        // Origin 'c' keeps only indexes made by CREATE INDEX. The automatic ones that SQLite adds
        // for a TEXT primary key or a UNIQUE constraint are dropped, so a table with just those
        // gives an empty list. Partial indexes are filtered out too, so the expected lists say
        // nothing about them. "unique" is quoted because it is a keyword.
        for (const QJsonObject &i :
             AppDatabaseTestAccess(*m_store).select("SELECT name, \"unique\" AS u FROM pragma_index_list(?) "
                                                    "WHERE origin = 'c' AND partial = 0 ORDER BY name",
                             {table})) {
            QStringList keys;
            for (const QJsonObject &k : AppDatabaseTestAccess(*m_store).select(
                     "SELECT name, \"desc\" AS d FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno",
                     {i.value("name").toString()}))
                keys << k.value("name").toString() + (k.value("d").toInteger() ? " DESC" : "");
            // For example, an index on waybills with the keys biz_id and created_at descending
            // becomes "idx_waybills_biz(biz_id, created_at DESC)". A unique index would get
            // "UNIQUE " in front, so a plain index turning unique also changes the line.
            out << (i.value("u").toInteger() ? "UNIQUE " : "") + i.value("name").toString() + '(' + keys.join(", ")
                    + ')';
        }
        return out;
    }

private Q_SLOTS:
    // Qt Test calls this once before the other test functions, and a failure here keeps them from
    // running, so they can use m_store without a null check.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The directory is new, so the file cannot exist yet and the layouts tested are those of a
        // first start, not of an upgraded file.
        m_store = std::make_unique<AppDatabase>(m_dir.filePath("schema.db"));
        AppDatabaseTestAccess(*m_store).db();
    }

    // Feeds layouts(): Qt Test calls the function of the same name plus _data first, then runs the
    // test once per row. The column names given here must match the QFETCH names there, and each
    // index list must be sorted by name as indexesOf returns it.
    void layouts_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("indexes");

        // The expected index list is empty although id is a key: the index behind a TEXT primary
        // key is automatic and is filtered out by indexesOf.
        QTest::newRow("business") << "business"
                                  << QStringList{"id TEXT PK",
                                                 "name TEXT NOT NULL",
                                                 "type TEXT NOT NULL DEFAULT 'other'",
                                                 "modules TEXT NOT NULL DEFAULT '[]'",
                                                 "owner_user_id TEXT NOT NULL",
                                                 "address TEXT",
                                                 "vat_enabled INTEGER NOT NULL DEFAULT 0",
                                                 "vat_rate REAL NOT NULL DEFAULT 7.5",
                                                 "stock_field_config TEXT NOT NULL DEFAULT ''",
                                                 "allow_price_override INTEGER NOT NULL DEFAULT 0",
                                                 "created_at TEXT NOT NULL",
                                                 "updated_at TEXT NOT NULL"}
                                  << QStringList{};
        // Several of these defaults are also checked through a real insert in
        // defaultsFillLeftOutColumns; changing one of those means changing both places. pin and
        // phone are TEXT so that leading zeros survive.
        QTest::newRow("users") << "users"
                               << QStringList{"id TEXT PK",
                                              "biz_id TEXT NOT NULL",
                                              "name TEXT NOT NULL",
                                              "phone TEXT NOT NULL",
                                              "pin TEXT NOT NULL",
                                              "role TEXT NOT NULL DEFAULT 'cashier'",
                                              "is_active INTEGER NOT NULL DEFAULT 1",
                                              "location_id TEXT",
                                              "position_id TEXT",
                                              "permissions TEXT NOT NULL DEFAULT '[]'",
                                              "base_salary REAL NOT NULL DEFAULT 0",
                                              "commission_percent REAL NOT NULL DEFAULT 0",
                                              "last_paid_at TEXT",
                                              "synced INTEGER NOT NULL DEFAULT 0",
                                              "created_at TEXT NOT NULL"}
                               << QStringList{};
        // An INTEGER primary key is the rowid itself in SQLite and needs no index of its own. That
        // ids other than 1 are refused does not show in this layout; sessionHoldsOneRow covers it.
        QTest::newRow("session") << "session" << QStringList{"id INTEGER PK", "user_id TEXT NOT NULL"}
                                 << QStringList{};
        QTest::newRow("app_meta") << "app_meta" << QStringList{"key TEXT PK", "value TEXT NOT NULL"} << QStringList{};
        QTest::newRow("positions") << "positions"
                                   << QStringList{"id TEXT PK",
                                                  "biz_id TEXT NOT NULL",
                                                  "name TEXT NOT NULL",
                                                  "permissions TEXT NOT NULL DEFAULT '[]'",
                                                  "synced INTEGER NOT NULL DEFAULT 0",
                                                  "created_at TEXT NOT NULL",
                                                  "updated_at TEXT NOT NULL"}
                                   << QStringList{"idx_positions_biz(biz_id)"};
        QTest::newRow("locations") << "locations"
                                   << QStringList{"id TEXT PK",
                                                  "biz_id TEXT NOT NULL",
                                                  "name TEXT NOT NULL",
                                                  "address TEXT",
                                                  "phone TEXT",
                                                  "type TEXT NOT NULL DEFAULT 'branch'",
                                                  "is_default INTEGER NOT NULL DEFAULT 0",
                                                  "is_active INTEGER NOT NULL DEFAULT 1",
                                                  "synced INTEGER NOT NULL DEFAULT 0",
                                                  "created_at TEXT NOT NULL",
                                                  "updated_at TEXT NOT NULL"}
                                   << QStringList{"idx_locations_biz(biz_id)"};
        // archived_at may be null while the archived flag may not, so a row that was inserted
        // without either reads as not archived and has no date.
        QTest::newRow("inventory") << "inventory"
                                   << QStringList{"id TEXT PK",
                                                  "biz_id TEXT NOT NULL",
                                                  "name TEXT NOT NULL",
                                                  "category TEXT NOT NULL DEFAULT 'Other'",
                                                  "brand TEXT NOT NULL DEFAULT ''",
                                                  "type TEXT NOT NULL DEFAULT ''",
                                                  "size TEXT NOT NULL DEFAULT ''",
                                                  "color TEXT NOT NULL DEFAULT ''",
                                                  "barcode TEXT NOT NULL DEFAULT ''",
                                                  "description TEXT NOT NULL DEFAULT ''",
                                                  "pieces_per_carton INTEGER NOT NULL DEFAULT 1",
                                                  "unit TEXT NOT NULL DEFAULT 'Unit'",
                                                  "qty INTEGER NOT NULL DEFAULT 0",
                                                  "cost_price REAL NOT NULL DEFAULT 0",
                                                  "selling_price REAL NOT NULL DEFAULT 0",
                                                  "wholesale_price REAL NOT NULL DEFAULT 0",
                                                  "low_alert INTEGER NOT NULL DEFAULT 5",
                                                  "is_serialized INTEGER NOT NULL DEFAULT 0",
                                                  "capture_serial_at_sale INTEGER NOT NULL DEFAULT 0",
                                                  "require_serial_at_sale INTEGER NOT NULL DEFAULT 0",
                                                  "is_raw_material INTEGER NOT NULL DEFAULT 0",
                                                  "cogs_expensed INTEGER NOT NULL DEFAULT 0",
                                                  "synced INTEGER NOT NULL DEFAULT 0",
                                                  "archived INTEGER NOT NULL DEFAULT 0",
                                                  "archived_at TEXT",
                                                  "created_at TEXT NOT NULL",
                                                  "updated_at TEXT NOT NULL"}
                                   << QStringList{"idx_inventory_biz(biz_id)"};
        // The two tables below have the same layout, so they share one list; a column added to
        // just one of them needs a list of its own.
        const QStringList nameList{"id TEXT PK", "biz_id TEXT NOT NULL", "name TEXT NOT NULL",
                                   "synced INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL"};
        QTest::newRow("inventory_categories") << "inventory_categories" << nameList << QStringList{};
        QTest::newRow("inventory_units") << "inventory_units" << nameList << QStringList{};
        // supplier_name and received_qty stand after the timestamps because the comparison follows
        // the table's real column order. Moving them up to the related columns here would fail the
        // test.
        QTest::newRow("inventory_batches") << "inventory_batches"
                                           << QStringList{"id TEXT PK",
                                                          "item_id TEXT NOT NULL",
                                                          "location_id TEXT",
                                                          "qty INTEGER NOT NULL DEFAULT 0",
                                                          "expiry_date TEXT",
                                                          "cost_price REAL",
                                                          "batch_no TEXT",
                                                          "synced INTEGER NOT NULL DEFAULT 0",
                                                          "created_at TEXT NOT NULL",
                                                          "updated_at TEXT NOT NULL",
                                                          "supplier_name TEXT",
                                                          "received_qty INTEGER"}
                                           << QStringList{"idx_batches_item(item_id, expiry_date)"};
        // The index starts with the batch and then runs from newest to oldest, so the events of
        // one batch can be read latest first without a separate sort.
        QTest::newRow("inventory_batch_events")
            << "inventory_batch_events"
            << QStringList{"id TEXT PK",
                           "batch_id TEXT NOT NULL",
                           "kind TEXT NOT NULL",
                           "qty INTEGER NOT NULL DEFAULT 0",
                           "from_location_id TEXT",
                           "to_location_id TEXT",
                           "note TEXT NOT NULL DEFAULT ''",
                           "staff_id TEXT",
                           "staff_name TEXT",
                           "created_at TEXT NOT NULL"}
            << QStringList{"idx_inventory_batch_events_batch(batch_id, created_at DESC)"};
        // Two indexes, listed by name: idx_device_units_item sorts before idx_device_units_serial.
        // The serial index is not unique, or its line would start with "UNIQUE ", so the schema
        // lets two units carry the same serial number.
        QTest::newRow("device_units") << "device_units"
                                      << QStringList{"id TEXT PK",
                                                     "item_id TEXT NOT NULL",
                                                     "location_id TEXT",
                                                     "serial_no TEXT NOT NULL DEFAULT ''",
                                                     "model_no TEXT NOT NULL DEFAULT ''",
                                                     "specs TEXT NOT NULL DEFAULT '{}'",
                                                     "condition TEXT NOT NULL DEFAULT 'new'",
                                                     "cost_price REAL",
                                                     "selling_price REAL",
                                                     "status TEXT NOT NULL DEFAULT 'in_stock'",
                                                     "sale_id TEXT",
                                                     "received_at TEXT",
                                                     "sold_at TEXT",
                                                     "synced INTEGER NOT NULL DEFAULT 0",
                                                     "created_at TEXT NOT NULL",
                                                     "updated_at TEXT NOT NULL"}
                                      << QStringList{"idx_device_units_item(item_id, status)",
                                                     "idx_device_units_serial(serial_no)"};
        QTest::newRow("device_unit_events") << "device_unit_events"
                                            << QStringList{"id TEXT PK",
                                                           "unit_id TEXT NOT NULL",
                                                           "kind TEXT NOT NULL",
                                                           "from_location_id TEXT",
                                                           "to_location_id TEXT",
                                                           "note TEXT NOT NULL DEFAULT ''",
                                                           "staff_id TEXT",
                                                           "staff_name TEXT",
                                                           "created_at TEXT NOT NULL"}
                                            << QStringList{"idx_device_unit_events_unit(unit_id, created_at DESC)"};
        // This table has no biz_id, unlike product_returns below, so its index is on the creation
        // time alone.
        QTest::newRow("device_returns") << "device_returns"
                                        << QStringList{"id TEXT PK",
                                                       "original_unit_id TEXT NOT NULL",
                                                       "original_sale_id TEXT",
                                                       "replacement_unit_id TEXT",
                                                       "kind TEXT NOT NULL",
                                                       "refund_amount REAL NOT NULL DEFAULT 0",
                                                       "cost_reversed REAL NOT NULL DEFAULT 0",
                                                       "exchange_sale_id TEXT",
                                                       "reason TEXT NOT NULL DEFAULT ''",
                                                       "note TEXT NOT NULL DEFAULT ''",
                                                       "staff_id TEXT",
                                                       "staff_name TEXT",
                                                       "created_at TEXT NOT NULL"}
                                        << QStringList{"idx_device_returns_created(created_at DESC)"};
        // original_sale_item_index is nullable with no default, so a return without a known sale
        // line stores null, which stays distinct from index 0.
        QTest::newRow("product_returns") << "product_returns"
                                         << QStringList{"id TEXT PK",
                                                        "biz_id TEXT NOT NULL",
                                                        "item_id TEXT NOT NULL",
                                                        "item_name TEXT NOT NULL DEFAULT ''",
                                                        "qty INTEGER NOT NULL DEFAULT 1",
                                                        "refund_amount REAL NOT NULL DEFAULT 0",
                                                        "cost_reversed REAL NOT NULL DEFAULT 0",
                                                        "restocked INTEGER NOT NULL DEFAULT 1",
                                                        "original_sale_id TEXT",
                                                        "original_sale_item_index INTEGER",
                                                        "kind TEXT NOT NULL DEFAULT 'return'",
                                                        "exchange_sale_id TEXT",
                                                        "reason TEXT NOT NULL DEFAULT ''",
                                                        "note TEXT NOT NULL DEFAULT ''",
                                                        "staff_id TEXT",
                                                        "staff_name TEXT",
                                                        "created_at TEXT NOT NULL"}
                                         << QStringList{"idx_product_returns_biz_created(biz_id, created_at DESC)"};
        // Only the two location columns may be null; from_supplier_name falls back to its default
        // instead. The in_transit default is confirmed by an insert in defaultsFillLeftOutColumns.
        QTest::newRow("waybills") << "waybills"
                                  << QStringList{"id TEXT PK",
                                                 "biz_id TEXT NOT NULL",
                                                 "ref TEXT NOT NULL",
                                                 "from_location_id TEXT",
                                                 "from_supplier_name TEXT NOT NULL DEFAULT ''",
                                                 "to_location_id TEXT",
                                                 "items TEXT NOT NULL DEFAULT '[]'",
                                                 "status TEXT NOT NULL DEFAULT 'in_transit'",
                                                 "note TEXT NOT NULL DEFAULT ''",
                                                 "staff_id TEXT",
                                                 "staff_name TEXT",
                                                 "received_by_staff_id TEXT",
                                                 "received_by_staff_name TEXT",
                                                 "received_at TEXT",
                                                 "synced INTEGER NOT NULL DEFAULT 0",
                                                 "created_at TEXT NOT NULL"}
                                  << QStringList{"idx_waybills_biz(biz_id, created_at DESC)"};
    }
    void layouts()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, indexes);
        // QCOMPARE on string lists reports the first index at which they differ, or the differing
        // sizes. It also leaves the function on failure, so the indexes of a table with wrong
        // columns are not compared in that run.
        QCOMPARE(columnsOf(table), columns);
        QCOMPARE(indexesOf(table), indexes);
    }

    // These tables are checked for their indexes only; a change of their columns goes unnoticed
    // here. In the sales row the two adjacent string literals join into one entry, so the list
    // holds two indexes and not three.
    void indexesOfTablesMadeByTheCreateItself_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("indexes");
        // The sales also have the index of their customers' figures.
        QTest::newRow("sales") << "sales"
                               << QStringList{"idx_sales_biz(biz_id, created_at DESC)",
                                              "idx_sales_customer(biz_id, customer_id, voided, location_id, "
                                              "created_at, total, customer_name)"};
        QTest::newRow("income") << "income" << QStringList{"idx_income_biz(biz_id, date DESC)"};
        QTest::newRow("expenses") << "expenses" << QStringList{"idx_expenses_biz(biz_id, date DESC)"};
        QTest::newRow("pos_transactions") << "pos_transactions" << QStringList{"idx_pos_biz(biz_id, created_at DESC)"};
        QTest::newRow("debtors") << "debtors" << QStringList{"idx_debtors_biz(biz_id)"};
    }
    void indexesOfTablesMadeByTheCreateItself()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, indexes);
        // Order counts as well as content: idx_sales_biz must come before idx_sales_customer, as
        // ORDER BY name delivers them.
        QCOMPARE(indexesOf(table), indexes);
    }

    // Shows that the table itself limits the session to the row with id 1, whichever code writes
    // to it.
    void sessionHoldsOneRow()
    {
        AppDatabaseTestAccess(*m_store).exec("INSERT OR REPLACE INTO session (id, user_id) VALUES (1, 'u1')");
        // No row has id 2 at this point, so the refusal cannot come from a duplicate key; it has
        // to be a rule of the table about the id.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 AppDatabaseTestAccess(*m_store).exec("INSERT INTO session (id, user_id) VALUES (2, 'u2')"));
        // Writing id 1 again must replace the row, not fail or add one: u1 gives way to u3 and the
        // count stays at 1.
        AppDatabaseTestAccess(*m_store).insertOrReplace("session", {{"id", 1}, {"user_id", "u3"}});
        const auto rows = AppDatabaseTestAccess(*m_store).select("SELECT id, user_id FROM session");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("user_id").toString(), QStringLiteral("u3"));
        // Leaves the table empty again, since the store is shared with the tests that follow.
        AppDatabaseTestAccess(*m_store).exec("DELETE FROM session");
    }

    // Inserts only the columns that are NOT NULL without a default, plus the key, and reads the
    // others back. A new required column without a default would make this insert fail.
    void defaultsFillLeftOutColumns()
    {
        AppDatabaseTestAccess(*m_store).insertOrReplace("users", {{"id", "u1"},
                                           {"biz_id", "b"},
                                           {"name", "Ada"},
                                           {"phone", "0801"},
                                           {"pin", "0042"},
                                           {"created_at", "2025-03-05T09:07:00.000"}});
        const auto user = AppDatabaseTestAccess(*m_store).selectOne(
            "SELECT role, is_active, permissions, base_salary, commission_percent, last_paid_at, synced, pin "
            "FROM users WHERE id = 'u1'");
        // Checked first because the result is dereferenced below; a missing row ends the test
        // here.
        QVERIFY(user);
        QCOMPARE(user->value("role").toString(), QStringLiteral("cashier"));
        QCOMPARE(user->value("is_active").toInteger(), 1);
        QCOMPARE(user->value("permissions").toString(), QStringLiteral("[]"));
        QCOMPARE(user->value("base_salary").toDouble(), 0.0);
        // last_paid_at has neither NOT NULL nor a default, so leaving it out must give null and
        // not some filler value.
        QVERIFY(user->value("last_paid_at").isNull());
        QCOMPARE(user->value("synced").toInteger(), 0);
        QCOMPARE(user->value("pin").toString(), QStringLiteral("0042")); // a PIN keeps its leading zeros

        // created_at only has to be non-null; the column is plain TEXT and does not check a date
        // format, so "x" is enough here.
        AppDatabaseTestAccess(*m_store).insertOrReplace("waybills", {{"id", "w1"}, {"biz_id", "b"}, {"ref", "WB-1"}, {"created_at", "x"}});
        QCOMPARE(AppDatabaseTestAccess(*m_store).scalar("SELECT status FROM waybills WHERE id = 'w1'").toString(), QStringLiteral("in_transit"));
    }

    // Each statement leaves exactly one required column without a value and fills the others that
    // have no default, so the refusal can be traced to that column. For example, the inventory
    // insert gives biz_id and both timestamps and lacks only name.
    void requiredColumnsRefuseNull_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("item without name")
            << "INSERT INTO inventory (id, biz_id, created_at, updated_at) VALUES ('i', 'b', 't', 't')";
        QTest::newRow("batch without item")
            << "INSERT INTO inventory_batches (id, created_at, updated_at) VALUES ('b', 't', 't')";
        // This one passes an explicit NULL, while the other rows leave the column out; both ways
        // must be refused.
        QTest::newRow("setting without value") << "INSERT INTO app_meta (key, value) VALUES ('k', NULL)";
        QTest::newRow("location without business")
            << "INSERT INTO locations (id, name, created_at, updated_at) VALUES ('l', 'Main', 't', 't')";
    }
    void requiredColumnsRefuseNull()
    {
        QFETCH(QString, statement);
        // The try block is written out, instead of using QVERIFY_THROWS_EXCEPTION, because the
        // message has to be examined too.
        try {
            AppDatabaseTestAccess(*m_store).exec(statement);
            // Reached only if the insert succeeded. QFAIL records the failure and returns from the
            // function, so the handler below is not involved.
            QFAIL("a row without a required value was stored");
        } catch (const std::runtime_error &e) {
            // SQLite words this error as "NOT NULL constraint failed: inventory.name". Looking for
            // that text keeps a misspelt column or a missing table, which also raise an error,
            // from passing as a refusal.
            QVERIFY2(QString::fromUtf8(e.what()).contains("NOT NULL"), e.what());
        }
    }

    void tableAndColumnQueries()
    {
        // A QSqlDatabase is a handle, and a copy refers to the same connection, so these queries
        // see the same file as the store.
        QSqlDatabase db = AppDatabaseTestAccess(*m_store).db();
        QVERIFY(schema::tableExists(db, "waybills"));
        QVERIFY(!schema::tableExists(db, "bill_of_materials"));
        QVERIFY(!schema::tableExists(db, "idx_waybills_biz")); // an index is no table
        // The name must be matched as a whole, quotes included. Pasted into a query as text it
        // would read name = 'users' OR '1'='1', which is true for every row, and the function
        // would wrongly report a table.
        QVERIFY(!schema::tableExists(db, "users' OR '1'='1"));
        // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma inside the list would otherwise split the macro's arguments.
        QCOMPARE(schema::columnNames(db, "session"), (QStringList{"id", "user_id"}));
        QVERIFY(schema::columnExists(db, "inventory", "cogs_expensed"));
        // "cogs" is the beginning of the existing cogs_expensed, so this fails if names are
        // matched by prefix.
        QVERIFY(!schema::columnExists(db, "inventory", "cogs"));
        // An unknown table counts as having no columns: the answer is false here and an empty list
        // below, with no exception, so callers need not check for the table first.
        QVERIFY(!schema::columnExists(db, "no_table", "id"));
        QVERIFY(schema::columnNames(db, "no_table").isEmpty());
    }

    void createStatementsAreNotConditional()
    {
        // Running a create again is an error, not a silent no-op: upgrades
        // must ask tableExists first.
        QSqlDatabase db = AppDatabaseTestAccess(*m_store).db();
        // Works because the waybills table already exists in the shared store, as its row in
        // layouts() requires.
        try {
            schema::createWaybillsTable(db);
            QFAIL("a second waybills table was created");
        } catch (const std::runtime_error &e) {
            // The text is checked so that another failure, such as a syntax error in the
            // statement, does not count as the expected one.
            QVERIFY2(QString::fromUtf8(e.what()).contains("already exists"), e.what());
        }
        // The same holds for the indexes: creating them a second time must throw, so an upgrade
        // may run this only on a file that does not have them yet.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, schema::createOwnIndexes(db));
        // The name alone decides: the column x differs from the real session table, yet the create
        // is still refused. It also shows that schema::exec passes SQLite's error on as an
        // exception instead of dropping it.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, schema::exec(db, "CREATE TABLE session (x)"));
    }
};

// Generates a main() with a QCoreApplication, so the test runs without a display. The moc file is
// included below the class because Q_OBJECT is used in a .cpp file and the generated code needs
// the full class definition before it.
QTEST_GUILESS_MAIN(TestSchemaBase)
#include "tst_schema_base.moc"
