/*
 * Checks how the store keeps track of what has yet to reach the service: the synced flag on each
 * row, the time of the last sync in app_meta, the count of pending rows and calls, and the texts
 * that describe a failed push. Every test and every data row starts with a new database and a
 * fixed clock, both set up in init. Rows are written straight into the tables by insertRow, then
 * marked or counted through the store, and read back with plain SQL. The error and failure texts
 * at the end need no stored rows.
 */
#include "core/api/api_error.h"
#include "core/storage/app_database.h"
#include "support/app_database_test_access.h"
#include "core/storage/schema.h"
#include "core/storage/transaction.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// The business whose pending work is counted in most tests. Rows of the second one are there to
// show that they stay out of its count.
const QString kBiz = QStringLiteral("biz-1");
const QString kOtherBiz = QStringLiteral("biz-2");

// The tables whose pending rows the retry queue pushes.
const QStringList kCountedTables{
    "expenses",          "income",       "sales",          "inventory",          "inventory_batches",
    "pos_transactions",  "debtors",      "users",          "audit_log",          "proforma_invoices",
    "students",          "services",     "employees",      "payslips",           "device_units",
    "locations",         "customers",    "customer_payments", "customer_credits", "production_batches",
    "suppliers",         "inventory_categories", "inventory_units", "waybills",  "combos",
    "dish_recipes",      "restaurant_day_lines"};

} // namespace

// The slots share the members below, but init replaces the store each time, so no rows pass from
// one test to the next.
class TestSyncBookkeeping : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after the directory, so it is destroyed first and the database is closed before its
    // folder is removed.
    std::unique_ptr<AppDatabase> m_store;
    // Numbers both the database files and the generated row ids. It is not reset between tests,
    // which is why every database gets a new file name in the shared folder.
    int m_nextId = 0;

    // Inserts a row that satisfies every NOT NULL column of the table
    // without a default; `values` overrides or adds columns.
    QString insertRow(const QString &table, QJsonObject values)
    {
        // A row without an id of its own gets one made of the table name and the counter, such as
        // sales-7.
        const QString id = values.contains("id") ? values.value("id").toString()
                                                 : QStringLiteral("%1-%2").arg(table).arg(++m_nextId);
        QJsonObject row;
        // The columns are read from the database itself, so a new required column in the schema
        // needs no change here. NOTNULL is a keyword in SQLite, hence the quotes around that
        // column name.
        const auto columns =
            AppDatabaseTestAccess(*m_store).select(QStringLiteral("SELECT name, type, \"notnull\" AS nn, dflt_value AS d, pk "
                                           "FROM pragma_table_info(?)"),
                            {table});
        for (const QJsonObject &c : columns) {
            // Only columns that would make the insert fail are filled: required, without a default
            // and not the primary key. Text gets "x", anything else 0. A synced flag that the
            // caller leaves out therefore ends up as 0, which means pending.
            if (c.value("nn").toInteger() == 1 && c.value("d").isNull() && c.value("pk").toInteger() == 0)
                row.insert(c.value("name").toString(),
                           c.value("type").toString() == "TEXT" ? QJsonValue("x") : QJsonValue(0));
        }
        row.insert("id", id);
        // Copied last so that the caller's values win over the fillers.
        for (auto it = values.begin(); it != values.end(); ++it)
            row.insert(it.key(), it.value());
        AppDatabaseTestAccess(*m_store).insertOrReplace(table, row);
        return id;
    }
    // Tells tables that name their business directly from those that reach it through a parent
    // row.
    bool hasBizColumn(const QString &table)
    {
        return AppDatabaseTestAccess(*m_store).scalar("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'biz_id'", {table}).toInt() == 1;
    }
    qint64 syncedOf(const QString &table, const QString &id)
    {
        // A table name cannot be bound as a parameter, so it is put into the text, and callers
        // must pass a real table name. A missing row also reads as 0, so a result of 0 does not
        // prove that the row exists.
        return AppDatabaseTestAccess(*m_store).scalar(QStringLiteral("SELECT synced FROM %1 WHERE id = ?").arg(table), {id}).toLongLong();
    }
    QVariant lastSyncAt()
    {
        // Without a stored time the result is an invalid variant. The tests use that to show that
        // no sync was recorded.
        return AppDatabaseTestAccess(*m_store).scalar("SELECT value FROM app_meta WHERE key = 'last_sync_at'");
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_store = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("sync-%1.db").arg(++m_nextId)));
        // The time has microseconds on purpose: 120 ms and 456 µs must come back as .120456 in the
        // stored text.
        setClockForTesting([] { return DateTime::fromLocal(2025, 3, 5, 9, 7, 0, 120, 456); });
    }
    void cleanup()
    {
        // Also runs after a failed check, so neither the open database nor the fixed clock is left
        // for the next test.
        m_store.reset();
        setClockForTesting(nullptr);
    }

    void markSyncedSetsTheFlagAndTheTime()
    {
        const QString item = insertRow("inventory", {{"biz_id", kBiz}});
        const QString other = insertRow("inventory", {{"biz_id", kBiz}});
        // A new database has no sync time yet. Without this check the comparison below could pass
        // on an old value.
        QVERIFY(!lastSyncAt().isValid());

        m_store->markSynced("inventory", item);
        QCOMPARE(syncedOf("inventory", item), 1);
        QCOMPARE(syncedOf("inventory", other), 0);
        QCOMPARE(lastSyncAt().toString(), QStringLiteral("2025-03-05T09:07:00.120456"));

        // No matching row: nothing changes, the time is still written.
        setClockForTesting([] { return DateTime::fromLocal(2025, 3, 6, 10, 0); });
        m_store->markSynced("expenses", "no-such-id");
        // With no microseconds the text has three decimals, not six.
        QCOMPARE(lastSyncAt().toString(), QStringLiteral("2025-03-06T10:00:00.000"));
        // Still one row: the second time replaced the first.
        QCOMPARE(AppDatabaseTestAccess(*m_store).scalar("SELECT COUNT(*) FROM app_meta").toInt(), 1);
    }

    void markSyncedRefusesOtherNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("table without push state") << "app_meta";
        QTest::newRow("engine table") << "sqlite_master";
        QTest::newRow("statement") << "sales SET synced = 1; DROP TABLE sales; --";
        // SQLite itself would accept this spelling for the sales table. The refusal shows that
        // names are compared exactly, before any SQL runs.
        QTest::newRow("wrong case") << "Sales";
        QTest::newRow("empty") << "";
    }
    void markSyncedRefusesOtherNames()
    {
        QFETCH(QString, table);
        const QString sale = insertRow("sales", {{"biz_id", kBiz}});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_store->markSynced(table, sale));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_store->markSynced(table, QStringList{sale}));
        // The name is checked even when there is nothing to mark. With a valid table an empty list
        // is accepted and does nothing.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_store->markSynced(table, QStringList{}));
        // A real pending row was passed each time, so an unchanged flag and a missing time show
        // that the refusal came before both writes.
        QCOMPARE(syncedOf("sales", sale), 0);
        QVERIFY(!lastSyncAt().isValid());
    }

    // Many rows of one table in one go, ids of any spelling; the time is
    // written once, also when some ids match no row.
    void markSyncedMarksManyRowsAtOnce()
    {
        QStringList ids;
        // Quotes, commas, brackets and the word NULL would break an id list pasted into SQL or
        // joined by hand. Each id must arrive as plain data.
        for (const char *id : {"plain", "O'Neil", "a\"b,c", "[1]", "NULL", "unicode \u20a6"})
            ids << insertRow("customers", {{"id", id}, {"biz_id", kBiz}});
        const QString untouched = insertRow("customers", {{"biz_id", kBiz}});
        // Has the same id as a customer, so marking by id alone, without regard to the table,
        // would show up here.
        const QString pendingElsewhere = insertRow("suppliers", {{"id", "plain"}, {"biz_id", kBiz}});

        // The unknown id at the end must neither fail the call nor keep the other rows from being
        // marked.
        m_store->markSynced("customers", ids + QStringList{"no-such-id"});
        for (const QString &id : ids)
            QVERIFY2(syncedOf("customers", id) == 1, qPrintable(id));
        QCOMPARE(syncedOf("customers", untouched), 0);
        QCOMPARE(syncedOf("suppliers", pendingElsewhere), 0);
        QCOMPARE(lastSyncAt().toString(), QStringLiteral("2025-03-05T09:07:00.120456"));
        QCOMPARE(AppDatabaseTestAccess(*m_store).scalar("SELECT COUNT(*) FROM app_meta").toInt(), 1);

        // Nothing pushed, nothing recorded.
        setClockForTesting([] { return DateTime::fromLocal(2025, 3, 6, 10, 0); });
        // The clock has moved on, so the old time below proves that no write took place. A list
        // whose ids match nothing differs: it does write the time.
        m_store->markSynced("customers", QStringList{});
        QCOMPARE(lastSyncAt().toString(), QStringLiteral("2025-03-05T09:07:00.120456"));
    }

    // The flag and the time are written together or not at all, whichever
    // of the two writes fails.
    void markSyncedFailureLeavesNeitherWrite_data()
    {
        QTest::addColumn<bool>("many");
        QTest::addColumn<QString>("trigger");
        // Aborts the update of the row 'bad' only, so the same trigger serves the call with one id
        // and the call with two.
        const QString refuseRow = QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON sales WHEN NEW.id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // Lets the rows be marked and then aborts the write of the time, so the marks already made
        // have to be undone.
        const QString refuseTime = QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON app_meta BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QTest::newRow("one row, row fails") << false << refuseRow;
        QTest::newRow("one row, time fails") << false << refuseTime;
        QTest::newRow("many rows, one row fails") << true << refuseRow;
        QTest::newRow("many rows, time fails") << true << refuseTime;
    }
    void markSyncedFailureLeavesNeitherWrite()
    {
        QFETCH(bool, many);
        QFETCH(QString, trigger);
        const QString good = insertRow("sales", {{"id", "good"}, {"biz_id", kBiz}});
        const QString bad = insertRow("sales", {{"id", "bad"}, {"biz_id", kBiz}});
        AppDatabaseTestAccess(*m_store).exec(trigger);

        if (many) {
            // Both ids go in one call: when 'bad' is refused, 'good' must stay pending as well.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_store->markSynced("sales", QStringList{good, bad}));
        } else {
            // The trigger on sales fires only for 'bad', so that row has to be used there. The one
            // on app_meta fires whichever row is marked.
            const QString id = trigger.contains("app_meta") ? good : bad;
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_store->markSynced("sales", id));
        }
        QCOMPARE(syncedOf("sales", good), 0);
        QCOMPARE(syncedOf("sales", bad), 0);
        QVERIFY(!lastSyncAt().isValid());

        // The store is usable afterwards.
        AppDatabaseTestAccess(*m_store).exec("DROP TRIGGER refuse");
        // Would fail if the error had left a transaction open or half done. The time can be stored
        // now too.
        m_store->markSynced("sales", good);
        QCOMPARE(syncedOf("sales", good), 1);
        QVERIFY(lastSyncAt().isValid());
    }

    // Inside a caller's transaction the marking is part of it.
    void markSyncedJoinsTheCallersTransaction()
    {
        const QString sale = insertRow("sales", {{"biz_id", kBiz}});
        {
            // Leaving the block without a commit rolls back. The flag reads 1 inside and 0 after
            // it, and the sync time goes the same way.
            Transaction tx(*m_store);
            m_store->markSynced("sales", sale);
            QCOMPARE(syncedOf("sales", sale), 1);
        } // rolled back
        QCOMPARE(syncedOf("sales", sale), 0);
        QVERIFY(!lastSyncAt().isValid());
    }

    // Compares the store's list with the schema in both directions, so a table that gains or loses
    // the synced column must be changed in the list too.
    void syncedTablesAreExactlyThoseWithPushState()
    {
        QStringList withColumn;
        for (const QJsonObject &t : AppDatabaseTestAccess(*m_store).select("SELECT name FROM sqlite_master WHERE type = 'table'")) {
            const QString name = t.value("name").toString();
            if (AppDatabaseTestAccess(*m_store).scalar("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'synced'", {name}).toInt())
                withColumn << name;
        }
        // Both lists are sorted because only their contents matter, not their order.
        withColumn.sort();
        QStringList listed = AppDatabase::syncedTables();
        listed.sort();
        QCOMPARE(listed, withColumn);
        // The 27 counted tables plus invoices and positions, which carry the flag but are not
        // counted as pending.
        QCOMPARE(listed.size(), 29);
        for (const QString &t : kCountedTables)
            QVERIFY2(listed.contains(t), qPrintable(t));
    }

    void noPendingRowsCountsZero()
    {
        QCOMPARE(m_store->getPendingSyncCount(kBiz), 0);
        insertRow("sales", {{"biz_id", kBiz}, {"synced", 1}});
        // Pending, but for the other business, so the count for the first stays at zero.
        insertRow("sales", {{"biz_id", kOtherBiz}});
        QCOMPARE(m_store->getPendingSyncCount(kBiz), 0);
    }

    void countsPendingRowsOfEveryPushedTable()
    {
        // The parents are stored as pushed, so they add nothing to the counts themselves.
        const QString item = insertRow("inventory", {{"biz_id", kBiz}, {"synced", 1}});
        const QString customer = insertRow("customers", {{"biz_id", kBiz}, {"synced", 1}});
        const QString otherItem = insertRow("inventory", {{"biz_id", kOtherBiz}, {"synced", 1}});
        const QString otherCustomer = insertRow("customers", {{"biz_id", kOtherBiz}, {"synced", 1}});

        QHash<QString, QString> pending;
        // Every table gets three rows: one pending, one already pushed and one pending for the
        // other business. Only the first may count, so the total equals the number of tables, 27.
        for (const QString &table : kCountedTables) {
            QJsonObject own{{"synced", 0}};
            QJsonObject foreign{{"synced", 0}};
            QJsonObject done{{"synced", 1}};
            if (hasBizColumn(table)) {
                own.insert("biz_id", kBiz);
                done.insert("biz_id", kBiz);
                foreign.insert("biz_id", kOtherBiz);
            } else if (table == "inventory_batches" || table == "device_units") {
                own.insert("item_id", item);
                done.insert("item_id", item);
                foreign.insert("item_id", otherItem);
            } else {
                // Whatever is left is taken to belong to a customer. A new counted table without
                // biz_id that hangs on something else needs a branch of its own here.
                own.insert("customer_id", customer);
                done.insert("customer_id", customer);
                foreign.insert("customer_id", otherCustomer);
            }
            // The id of the pending row is kept so that the loop at the end can mark exactly that
            // row.
            pending.insert(table, insertRow(table, own));
            insertRow(table, done);
            insertRow(table, foreign);
        }
        QCOMPARE(m_store->getPendingSyncCount(kBiz), kCountedTables.size());

        // Tables that carry the flag but are not pushed by the queue do not count.
        insertRow("invoices", {{"biz_id", kBiz}});
        insertRow("positions", {{"biz_id", kBiz}});
        QCOMPARE(m_store->getPendingSyncCount(kBiz), kCountedTables.size());

        // Each table counts: marking its row synced lowers the count by one.
        int expected = kCountedTables.size();
        for (const QString &table : kCountedTables) {
            m_store->markSynced(table, pending.value(table));
            // The expected value drops before each comparison, from 27 to 26 on the first table
            // and to 0 on the last. A table that is left out or counted twice fails at its own
            // step.
            QCOMPARE(m_store->getPendingSyncCount(kBiz), --expected);
        }
    }

    // Calls waiting in the outbox count with the rows: those of the
    // business and those kept before any business was stored.
    void outboxCallsCount()
    {
        // Writes the waiting call straight into the table, so the test does not depend on how
        // calls get there.
        auto keep = [this](const QVariant &biz) {
            AppDatabaseTestAccess(*m_store).exec(
                QStringLiteral("INSERT INTO pending_calls (biz_id, kind, method, path, label, created_at) "
                               "VALUES (?, 'void_sale', 'POST', '/api/sales/s/void/', 'sale void', '2025-03-05T09:07:00.000')"),
                {biz});
        };
        keep(kBiz);
        // Bound as NULL, a call without a business. It counts for whichever business is asked
        // about.
        keep(QVariant());
        keep(kOtherBiz);
        insertRow("sales", {{"biz_id", kBiz}});
        // Its own call, the call without a business and the sale make 3. The other business has
        // its own call and the one without a business, so 2.
        QCOMPARE(m_store->getPendingSyncCount(kBiz), 3);
        QCOMPARE(m_store->getPendingSyncCount(kOtherBiz), 2);
    }

    void childRowsCountThroughTheirParent()
    {
        const QString item = insertRow("inventory", {{"biz_id", kBiz}, {"synced", 1}});
        const QString customer = insertRow("customers", {{"biz_id", kBiz}, {"synced", 1}});
        insertRow("inventory_batches", {{"item_id", item}});
        insertRow("inventory_batches", {{"item_id", "deleted-item"}});
        insertRow("device_units", {{"item_id", "deleted-item"}});
        insertRow("customer_payments", {{"customer_id", customer}});
        insertRow("customer_payments", {{"customer_id", "deleted-customer"}});
        insertRow("customer_credits", {{"customer_id", "deleted-customer"}});
        // One batch and one payment have a parent of this business. The four rows under a deleted
        // item or customer stay out, although they are pending.
        QCOMPARE(m_store->getPendingSyncCount(kBiz), 2);
    }

    // The rows counted through their parent: what waits under a parent of
    // the business counts, what is pushed, under another business or under
    // a parent that is gone does not, however the rows are spread.
    void pendingCountThroughParents_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("parentTable");
        QTest::addColumn<QString>("parentColumn");
        QTest::addColumn<QString>("parentBiz"); // empty: the parent row is missing
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("pushed");
        QTest::addColumn<int>("expected");
        const struct
        {
            const char *table, *parent, *column;
        } kinds[] = {{"inventory_batches", "inventory", "item_id"},
                     {"device_units", "inventory", "item_id"},
                     {"customer_payments", "customers", "customer_id"},
                     {"customer_credits", "customers", "customer_id"}};
        // Five cases for each of the four child tables give 20 data rows.
        for (const auto &k : kinds) {
            // Starts a data row with the three columns that are the same for a kind and returns
            // it, so that the lines below can add the other four. The reference return type is
            // needed because QTestData cannot be copied.
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::addRow("%s: %s", k.table, what) << k.table << k.parent << k.column;
            };
            row("one waiting") << kBiz << 1 << 0 << 1;
            // Three wait among four pushed rows: a count that ignored the flag would give 7.
            row("several waiting among pushed") << kBiz << 3 << 4 << 3;
            row("all pushed") << kBiz << 0 << 5 << 0;
            row("another business's") << kOtherBiz << 2 << 1 << 0;
            // An empty business makes the test use a parent id that was not inserted.
            row("parent gone") << QString() << 2 << 0 << 0;
        }
    }
    void pendingCountThroughParents()
    {
        QFETCH(QString, table);
        QFETCH(QString, parentTable);
        QFETCH(QString, parentColumn);
        QFETCH(QString, parentBiz);
        QFETCH(int, waiting);
        QFETCH(int, pushed);
        QFETCH(int, expected);
        // Pushed parents of the business around the one under test, so the
        // parents outnumber what waits.
        for (int i = 0; i < 20; ++i)
            insertRow(parentTable, {{"biz_id", kBiz}, {"synced", 1}});
        // Stored as pushed when it exists, since a pending parent would not be counted here but
        // would blur what the test is about.
        const QString parent = parentBiz.isEmpty()
                                   ? QStringLiteral("gone")
                                   : insertRow(parentTable, {{"biz_id", parentBiz}, {"synced", 1}});
        const QString sibling = insertRow(parentTable, {{"biz_id", kBiz}, {"synced", 1}});
        for (int i = 0; i < waiting; ++i)
            insertRow(table, {{parentColumn, parent}, {"synced", 0}});
        // Odd rows go to the parent under test and even ones to its sibling: of four pushed rows,
        // 1 and 3 share the parent with the waiting rows, 0 and 2 do not.
        for (int i = 0; i < pushed; ++i)
            insertRow(table, {{parentColumn, i % 2 ? parent : sibling}, {"synced", 1}});
        QCOMPARE(m_store->getPendingSyncCount(kBiz), expected);
    }

    // The count reads the partial index of the pending rows, not every row
    // of the business: a plain table and one counted through its parent,
    // which starts from the child's pending rows (the first step of the plan).
    void pendingCountUsesThePendingIndexes_data()
    {
        // The statements are written out here and not taken from the store, so a change to the
        // store's counting has to be repeated in these rows to stay covered.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("index");
        // SQLite uses a partial index only if the query implies the index's condition, so synced =
        // 0 has to stand in the statement as a literal.
        QTest::newRow("sales") << "SELECT COUNT(*) as c FROM sales WHERE biz_id = ? AND synced = 0"
                               << "idx_sales_pending";
        // In SQLite, CROSS JOIN fixes the order of the tables. The batches are read first, through
        // their pending rows, and the item is looked up for each of them.
        QTest::newRow("batches") << "SELECT COUNT(*) as c FROM inventory_batches b CROSS JOIN inventory i "
                                    "ON i.id = b.item_id WHERE i.biz_id = ? AND b.synced = 0"
                                 << "idx_inventory_batches_pending";
        QTest::newRow("customer payments") << "SELECT COUNT(*) as c FROM customer_payments p CROSS JOIN customers c2 "
                                              "ON c2.id = p.customer_id WHERE c2.biz_id = ? AND p.synced = 0"
                                           << "idx_customer_payments_pending";
    }
    void pendingCountUsesThePendingIndexes()
    {
        QFETCH(QString, statement);
        QFETCH(QString, index);
        // Enough rows, most of them pushed, that a scan would cost.
        const QString item = insertRow("inventory", {{"biz_id", kBiz}, {"synced", 1}});
        const QString customer = insertRow("customers", {{"biz_id", kBiz}, {"synced", 1}});
        // Rows 0, 10, 20, 30 and 40 are pending in each table: 5 of 50.
        for (int i = 0; i < 50; ++i) {
            insertRow("sales", {{"biz_id", kBiz}, {"synced", i % 10 == 0 ? 0 : 1}});
            insertRow("inventory_batches", {{"item_id", item}, {"synced", i % 10 == 0 ? 0 : 1}});
            insertRow("customer_payments", {{"customer_id", customer}, {"synced", i % 10 == 0 ? 0 : 1}});
        }
        QStringList plan;
        for (const QJsonObject &row : AppDatabaseTestAccess(*m_store).select("EXPLAIN QUERY PLAN " + statement, {kBiz}))
            plan << row.value("detail").toString();
        // The first line of the plan is the outer loop, the one that decides how many rows are
        // read. On failure the whole plan is printed.
        QVERIFY2(!plan.isEmpty() && plan.first().contains(index), qPrintable(plan.join(u'\n')));
        // Runs the same statement for its result, so an index that is used but leaves out rows is
        // noticed as well.
        QCOMPARE(AppDatabaseTestAccess(*m_store).scalar(statement, {kBiz}).toInt(), 5);
    }

    void describesErrors_data()
    {
        using Kind = ApiError::Kind;
        // Held by a pointer to the base class, so one column can carry API errors, store errors
        // and plain runtime errors, each with its real type intact.
        QTest::addColumn<std::shared_ptr<std::exception>>("error");
        QTest::addColumn<QString>("text");
        auto api = [](Kind kind, const QString &message, std::optional<int> status, QJsonValue body) {
            return std::shared_ptr<std::exception>(std::make_shared<ApiError>(kind, message, status, body));
        };
        // Undefined stands for no body at all, while a JSON null is a body that was sent. Both
        // must fall back to the message.
        const QJsonValue none(QJsonValue::Undefined);
        // When there is a body, it is shown and the message is left out.
        QTest::newRow("object body")
            << api(Kind::BadResponse, "Bad request", 400, QJsonObject{{"detail", "Invalid"}}) << "400 {detail: Invalid}";
        QTest::newRow("expired session")
            << api(Kind::BadResponse, "x", 401, QJsonObject{{"detail", "Token expired"}})
            << "401 {detail: Token expired}";
        // QJsonObject keeps its keys sorted, so code comes first although name was given first.
        // Text has no quotes at any depth, and the whole number 7 has no decimals.
        QTest::newRow("object with several keys and nesting")
            << api(Kind::BadResponse, "", 422,
                   QJsonObject{{"name", QJsonArray{"This field is required."}}, {"code", 7}, {"ok", false},
                               {"rate", 1.5}, {"extra", QJsonValue::Null}, {"inner", QJsonObject{{"a", "b"}}}})
            << "422 {code: 7, extra: null, inner: {a: b}, name: [This field is required.], ok: false, rate: 1.5}";
        QTest::newRow("list body") << api(Kind::BadResponse, "m", 400, QJsonArray{"a", "b"}) << "400 [a, b]";
        QTest::newRow("empty list") << api(Kind::BadResponse, "m", 400, QJsonArray{}) << "400 []";
        QTest::newRow("text body") << api(Kind::BadResponse, "m", 502, QJsonValue("Bad Gateway")) << "502 Bad Gateway";
        // Only the end is trimmed. The two leading spaces of the body follow the one after the
        // status, which makes three.
        QTest::newRow("text body, ends trimmed only")
            << api(Kind::BadResponse, "m", 503, QJsonValue("  <h1>Down</h1>\n")) << "503   <h1>Down</h1>";
        QTest::newRow("no body, message") << api(Kind::BadResponse, "Server error", 500, none) << "500 Server error";
        QTest::newRow("null body, message")
            << api(Kind::BadResponse, "Server error", 500, QJsonValue(QJsonValue::Null)) << "500 Server error";
        // With neither body nor message the status stands alone, without a space after it.
        QTest::newRow("no body, no message") << api(Kind::BadResponse, "", 500, none) << "500";
        QTest::newRow("empty text body") << api(Kind::BadResponse, "", 500, QJsonValue("")) << "500";
        QTest::newRow("no reply, message")
            << api(Kind::ConnectionError, "Connection refused", std::nullopt, none) << "Connection refused";
        // Without a status, a body or a message, the name of the error kind is all that is left to
        // show.
        QTest::newRow("no reply, no message")
            << api(Kind::ConnectTimeout, "", std::nullopt, none) << ApiError::kindName(Kind::ConnectTimeout);
        // Errors that did not come from the service have no status, so their own message is the
        // whole text.
        QTest::newRow("database error")
            << std::shared_ptr<std::exception>(std::make_shared<std::runtime_error>("no such table: sales"))
            << "no such table: sales";
        QTest::newRow("store refusal")
            << std::shared_ptr<std::exception>(std::make_shared<AppError>("Quantity must be greater than 0"))
            << "Quantity must be greater than 0";
        QTest::newRow("unreadable reply")
            << std::shared_ptr<std::exception>(std::make_shared<ApiReplyError>("expected a list"))
            << "expected a list";
    }
    void describesErrors()
    {
        QFETCH(std::shared_ptr<std::exception>, error);
        QFETCH(QString, text);
        // Passed as a plain std::exception, so the function has to find out the real type by
        // itself.
        QCOMPARE(describeSyncError(*error), text);
    }

    void failureLines()
    {
        QCOMPARE(syncFailureLine("expense", QString("Diesel"), "400 {detail: Invalid}"),
                 QStringLiteral("expense \"Diesel\": 400 {detail: Invalid}"));
        // A missing name is written as the word null, inside the same quotes as a real name.
        QCOMPARE(syncFailureLine("payslip", std::nullopt, "500"), QStringLiteral("payslip \"null\": 500"));
        QCOMPARE(syncItemFailureLine("batch", "item-9", "Connection refused"),
                 QStringLiteral("batch (item item-9): Connection refused"));
        QCOMPARE(syncItemFailureLine("unit", "item-9", "500"), QStringLiteral("unit (item item-9): 500"));
        // Whole amounts keep one decimal, so 5000 becomes 5000.0, while 1234.56 is printed as it
        // is.
        QCOMPARE(syncAmountFailureLine("payment of", 5000, "500"), QStringLiteral("payment of 5000.0: 500"));
        QCOMPARE(syncAmountFailureLine("credit of", 1234.56, "500"), QStringLiteral("credit of 1234.56: 500"));
        // The label is fixed here: a log entry has no name or amount to tell it by, so only the
        // error is passed in.
        QCOMPARE(syncAuditFailureLine("404 {detail: Not found.}"),
                 QStringLiteral("activity log entry: 404 {detail: Not found.}"));
    }
};

// A QCoreApplication is enough, as nothing here needs a display. The class is defined in a source
// file, so its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestSyncBookkeeping)
#include "tst_sync_bookkeeping.moc"
