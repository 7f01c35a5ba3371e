/*
 * Checks how objects sent by the service become rows of the local store, and when a local row is
 * left as it is. Functions of remote_rows map a JSON object to rows, which are then written one at
 * a time or through a ListWriter; several tests do both into separate database files and compare
 * what is stored. The restore's way is covered too: mapList checks rows as new ones ahead of time,
 * and a writer on its own connection inserts them. Every case gets a new store from init, and most
 * tests take their input from a _data table. Transactions have to be committed before another
 * store or connection is compared.
 */
#include "core/storage/app_database.h"
#include "core/storage/own_connection.h"
#include "core/storage/remote_rows.h"
#include "core/storage/sql_query.h"
#include "core/storage/transaction.h"
#include "support/app_database_test_access.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

const QString kBiz = QStringLiteral("biz-1");
// Already in the form the store keeps, local time with milliseconds and no zone, so a seeded row
// and a sent object that both use it have equal times as text.
const QString kT0 = QStringLiteral("2025-03-05T09:07:00.000");

// JSON written with single quotes, to keep the tables readable.
QJsonObject obj(QByteArray json)
{
    // Every single quote is replaced, so a text value in these tables cannot hold an apostrophe.
    json.replace('\'', '"');
    // Text that does not parse gives an empty object and no error, so a typing slip in a table
    // shows up later as missing keys.
    return QJsonDocument::fromJson(json).object();
}

remote_rows::Context pullContext()
{
    // Sets just the business id and leaves the other fields at their defaults. Tests of the
    // restore start from this and change what differs.
    remote_rows::Context context;
    context.bizId = kBiz;
    return context;
}

// The rows, objects and local state of a varied list written both ways.
struct MixedList
{
    QList<QPair<QString, QJsonObject>> objects; // kind ("sales", "stock", ...) and the service's object
};

MixedList mixedList()
{
    const QString t = QStringLiteral("'") + kT0 + QStringLiteral("'");
    // T0 stands without quotes in the texts below, because `t` brings its own. The time goes in
    // first and obj() then turns the quotes around it into double ones. The lambda takes `json` by
    // value, so the replacement works on a copy.
    auto o = [&t](QByteArray json) { return obj(json.replace("T0", t.toLatin1())); };
    MixedList list;
    // The order and the ids matter. s-new comes twice, first as QV1 with total 100 and later as
    // QV1b with total 120, and the later one has to win. Ids such as s-same, s-waiting and
    // b-touched meet rows of seedLocal. s-bad fails by its own total "abc", while it-bad fails
    // through a batch whose qty is "lots", which has to take the item down with it.
    list.objects = {
        {"sales", o("{'id':'s-new','ref':'QV1','items':[{'id':'it1','name':'Rice','qty':2,'price':50,'total':100}],"
                    "'total':100,'type':'cash','payments':[{'mode':'cash','amount':100}],'staff':'u1',"
                    "'customer_name':'Ada','created_at':T0}")},
        {"sales", o("{'id':'s-same','ref':'QV2','total':40,'type':'cash','staff':'u1','created_at':T0}")},
        {"sales", o("{'id':'s-waiting','ref':'QV3','total':999,'type':'cash','staff':'u1','created_at':T0}")},
        {"sales", o("{'id':'s-void-waits','ref':'QV4','total':999,'type':'cash','staff':'u1','created_at':T0}")},
        {"sales", o("{'id':'s-bad','ref':'QV5','items':[],'total':'abc','type':'cash','staff':'u1',"
                    "'created_at':T0}")},
        {"sales", o("{'id':'s-text-total','ref':'QV6','items':[],'total':'75','type':'cash','staff':'u1','created_at':T0}")},
        {"sales", o("{'id':'s-new','ref':'QV1b','items':[],'total':120,'type':'cash','staff':'u1','created_at':T0}")},
        {"stock", o("{'id':'it1','name':'Rice','category':'Food','unit':'Bag','qty':7,'cost_price':40,"
                    "'selling_price':50,'low_alert':2,'created_at':T0,'updated_at':T0,"
                    "'batches':[{'id':'b1','qty':5,'cost_price':40,'created_at':T0,'updated_at':T0,"
                    "'events':[{'id':'e1','kind':'received','qty':5,'created_at':T0}]},"
                    "{'id':'b-touched','qty':2,'cost_price':40,'created_at':T0,'updated_at':T0}],"
                    "'units':[{'id':'u-1','serial_no':'SN1','specs':{'ram':'4GB'},'cost_price':1,"
                    "'selling_price':2,'created_at':T0,'updated_at':T0}]}")},
        {"stock", o("{'id':'it-bad','name':'Beans','category':'Food','unit':'Bag','qty':1,'cost_price':1,"
                    "'selling_price':2,'low_alert':1,'created_at':T0,'updated_at':T0,"
                    "'batches':[{'id':'b-bad','qty':'lots','cost_price':1,'created_at':T0,'updated_at':T0}]}")},
        {"positions", o("{'id':'pos-1','name':'Cashier','permissions':['sell'],'created_at':T0,'updated_at':T0}")},
        {"positions", o("{'id':'pos-2','name':'Clerk','permissions':[],'created_at':T0,'updated_at':T0}")},
        {"income", o("{'id':'in-1','description':'Sale','category':'Sales','amount':10.5,'date':T0,"
                     "'location':'loc-2','created_at':T0}")},
        {"audit", o("{'id':'a1','action':'void','entity_type':'sale','detail':'Voided QV1','staff_name':'Ada','created_at':T0}")},
    };
    // Texts of every kind, which both ways must store as the same bytes:
    // beyond Latin-1, a byte order mark in front (of either order), a lone
    // surrogate, empty.
    QJsonObject texts = o("{'id':'s-texts','items':[],'total':5,'type':'cash','staff':'u1','created_at':T0}");
    // These values are put into the object directly and not through obj(), because a lone
    // surrogate has no valid UTF-8 form and could not stand in JSON bytes.
    texts.insert("ref", QString(QChar(0xFEFF)) + QStringLiteral("QV7"));
    texts.insert("customer_name", QStringLiteral("Adé Ọlá 🎉"));
    texts.insert("staff_name", QStringLiteral("Bola ") + QChar(0xD800));
    texts.insert("location_name", QString(QChar(0xFFFE)) + QStringLiteral("Ikeja"));
    // A null QString becomes an empty JSON text here, not a JSON null, so this is the empty text
    // of the list above.
    texts.insert("customer", QString());
    list.objects.append({"sales", texts});
    return list;
}

// What both stores hold before the list comes: rows that wait for their
// push (not synced, or named by a call in the outbox), one already as the
// service has it.
void seedLocal(StoreSql &s)
{
    const QString t = kT0;
    s.exec("INSERT INTO sales (id, biz_id, ref, total, type, staff_id, synced, created_at) "
           "VALUES ('s-same', ?, 'QV2', 40, 'cash', 'u1', 1, ?)", {kBiz, t});
    // Fills in what the mapping makes of the keys that s-same does not send: items as the text
    // "null", payments as "[]" and zeros for the rest. Without this the stored row would differ
    // from the service's and be written again, where the tests want it to count as unchanged.
    s.exec("UPDATE sales SET items = 'null', discount = 0, vat_amount = 0, payments = '[]', voided = 0 "
           "WHERE id = 's-same'");
    // Not synced, so its total of 100 has to survive the 999 the service sends.
    s.exec("INSERT INTO sales (id, biz_id, ref, total, type, staff_id, synced, created_at) "
           "VALUES ('s-waiting', ?, 'QV3', 100, 'cash', 'u1', 0, ?)", {kBiz, t});
    // Marked as synced, so the flag alone would let the service's 999 in. What holds this row back
    // is the call below, whose path has the sale's id in it.
    s.exec("INSERT INTO sales (id, biz_id, ref, total, type, staff_id, voided, synced, created_at) "
           "VALUES ('s-void-waits', ?, 'QV4', 100, 'cash', 'u1', 1, 1, ?)", {kBiz, t});
    s.exec("INSERT INTO pending_calls (biz_id, kind, method, path, label, created_at) "
           "VALUES (?, 'void_sale', 'POST', '/api/sales/s-void-waits/void/', 'sale void', ?)", {kBiz, t});
    // The item is synced with qty 2, while the service sends 7. The deduction call below names it1
    // in its path, so the 2 has to stay until that call has gone out.
    s.exec("INSERT INTO inventory (id, biz_id, name, qty, synced, created_at, updated_at) "
           "VALUES ('it1', ?, 'Rice', 2, 1, ?, ?)", {kBiz, t, t});
    s.exec("INSERT INTO inventory_batches (id, item_id, qty, synced, created_at, updated_at) "
           "VALUES ('b-touched', 'it1', 1, 1, ?, ?)", {t, t});
    // The path names the item but not the batch. The batch is tied to the call through `touches`,
    // a JSON list of "table/id" texts, and so keeps its qty of 1 against the 2 that is sent.
    s.exec("INSERT INTO pending_calls (biz_id, kind, method, path, label, created_at, touches) "
           "VALUES (?, 'deduct', 'POST', '/api/inventory/it1/deduct/', 'stock', ?, "
           "'[\"inventory_batches/b-touched\"]')", {kBiz, t});
    // The fifth row that has to stay: not synced, with a name of its own. The others are
    // s-waiting, s-void-waits, it1 and b-touched.
    s.exec("INSERT INTO positions (id, biz_id, name, permissions, synced, created_at, updated_at) "
           "VALUES ('pos-1', ?, 'Lead Cashier', '[]', 0, ?, ?)", {kBiz, t, t});
}

QList<remote_rows::Row> rowsOf(const QString &kind, const QJsonObject &object, const remote_rows::Context &c)
{
    // A stock object gives several rows: the item, its batches and units, and their events. The
    // other kinds give one row, wrapped in a list so that callers can treat them alike.
    if (kind == QLatin1String("stock"))
        return remote_rows::inventoryItem(object, c);
    if (kind == QLatin1String("sales"))
        return {remote_rows::sale(object, c)};
    if (kind == QLatin1String("positions"))
        return {remote_rows::position(object, c)};
    if (kind == QLatin1String("income"))
        return {remote_rows::income(object, c)};
    if (kind == QLatin1String("expenses"))
        return {remote_rows::expense(object, c)};
    // A kind not named above ends up here and is read as an audit entry, so a new kind in a list
    // needs its own branch, both here and in mapperOf.
    return {remote_rows::auditEntry(object, c)};
}

// Every row of the tables a mixed list writes, in id order.
// Every column of row `id` of `table` as SQLite holds it: its storage
// class and its exact value (quote(): a real keeps its fraction, a text its
// quotes, a blob its bytes).
QStringList storedExactly(StoreSql &s, const QString &table, const QString &id)
{
    // The column names are read from the table itself, so a column added later is compared without
    // a change here.
    QStringList columns;
    for (const QJsonObject &column : s.select(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table}))
        columns << column.value(QStringLiteral("name")).toString();
    QStringList terms;
    // Builds one SQL term per column, which gives for example "amount=real:12.5". A number kept as
    // text would read "amount=text:'12.5'", so the two cannot be confused. quote() turns a null
    // into the word NULL, and so one empty column does not make the whole joined text null.
    for (const QString &column : std::as_const(columns))
        terms << QStringLiteral("'%1=' || typeof(%1) || ':' || quote(%1)").arg(column);
    QStringList stored;
    for (const QJsonObject &row : s.select(QStringLiteral("SELECT %1 AS c FROM %2 WHERE id = ?")
                                               .arg(terms.join(QStringLiteral(" || ' ' || ")), table),
                                           {id}))
        stored << row.value(QStringLiteral("c")).toString();
    // Empty when the table has no row with this id, which callers use to check that a refused row
    // was not stored.
    return stored;
}

QList<QJsonObject> tableRows(StoreSql &s)
{
    QList<QJsonObject> rows;
    // The tables are listed by hand. expenses is not among them, so a test that writes an expense
    // compares it on its own with storedExactly.
    for (const char *table : {"sales", "inventory", "inventory_batches", "inventory_batch_events", "device_units",
                              "positions", "income", "audit_log"}) {
        // The order by id lets two stores be compared index by index, whatever order their rows
        // were inserted in.
        for (QJsonObject row : s.select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)))) {
            // The table's name goes into the row, so that a failed comparison shows where the row
            // belongs and rows of different tables are not taken as equal.
            row.insert(QStringLiteral("(table)"), QLatin1String(table));
            rows << row;
        }
    }
    return rows;
}

// How the restore maps each kind of a mixed list.
remote_rows::ListMapper mapperOf(const QString &kind)
{
    // Has to follow rowsOf branch by branch, since tests compare what the two lead to. oneRow
    // turns a function that maps to a single row into one that returns a list, which is the form
    // mapList takes.
    if (kind == QLatin1String("stock"))
        return &remote_rows::inventoryItem;
    if (kind == QLatin1String("sales"))
        return &remote_rows::oneRow<remote_rows::sale>;
    if (kind == QLatin1String("positions"))
        return &remote_rows::oneRow<remote_rows::position>;
    if (kind == QLatin1String("income"))
        return &remote_rows::oneRow<remote_rows::income>;
    if (kind == QLatin1String("expenses"))
        return &remote_rows::oneRow<remote_rows::expense>;
    return &remote_rows::oneRow<remote_rows::auditEntry>;
}

// A writer on a connection of its own to the file at `path`, readied as the
// restore readies it, in one transaction committed after `work`.
void withOwnWriter(const QString &path, const remote_rows::Context &context,
                   const std::function<void(remote_rows::ListWriter &)> &work)
{
    const bool opened = onOwnConnection(path, QStringLiteral("test"), [&](const QSqlDatabase &db) {
        // The connection is readied and the writer made before the transaction begins. An
        // exception that leaves `work` skips the COMMIT below, so callers that expect a refusal
        // catch it inside `work` and still keep the rows written before it.
        remote_rows::readyOwnConnection(db);
        remote_rows::ListWriter writer(db, context);
        // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would wait with it until the
        // first write, and a lock held elsewhere would then show up in the middle of `work`.
        sql::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
        work(writer);
        sql::exec(db, QStringLiteral("COMMIT"));
    });
    // In a helper a failed QVERIFY marks the test as failed but returns from the helper alone, so
    // the calling test goes on to its next line.
    QVERIFY(opened);
}

// The restore's context, its mapping checking rows against the tables of
// `store`'s file.
remote_rows::Context restoreContext(StoreSql &store)
{
    remote_rows::Context context = pullContext();
    context.readBack = true;
    // Stands in for the staff id of a sale that names nobody.
    context.fallbackStaffId = QStringLiteral("restored-user");
    context.dedupBatchEvents = false;
    // The definitions by table name that mapped rows are checked against. They have to come from
    // the store that will be written, because the writer takes the direct insert just for tables
    // that match them.
    context.newRowTables = remote_rows::newRowTables(store.connection());
    return context;
}

} // namespace

// Holds one open store at a time, made anew by init for each test function and each row of its
// table. The folder lives as long as the test object, so files of earlier cases stay there, and
// the counter keeps their names apart. Tests that need a second or third store take their numbers
// from the same counter.
class TestRemoteRows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_store;
    // Goes up before each use and is not set back between cases. Reusing a number would open a
    // file that still holds an earlier case's rows.
    int m_files = 0;

    // Made anew on each call from the current store, so it must not be called after cleanup has
    // reset the pointer.
    AppDatabaseTestAccess sql() { return AppDatabaseTestAccess(*m_store); }
    QVariant value(const QString &table, const QString &id, const QString &column)
    {
        // Names of tables and columns cannot be bound in SQL, so they are put into the text, and
        // the id is bound. The names come from the tests themselves.
        return sql().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id});
    }
    // Sends one object through the writer of its table in a transaction of its own. When a writer
    // throws, the commit is not reached and the exception goes on to the caller. Stock items are
    // not handled here, because writeInventoryItem returns a count and not an Outcome.
    remote_rows::Outcome writeOne(const QString &table, const QJsonObject &o, const remote_rows::Context &c)
    {
        AppDatabaseTestAccess s = sql();
        Transaction tx(*m_store);
        remote_rows::Outcome outcome = remote_rows::Outcome::Unchanged;
        // The name is matched as text, so a table newly used in a data row needs a branch here. A
        // name without one ends the whole test program at qFatal, which a mistyped row cannot pass
        // by unseen.
        if (table == "sales")
            outcome = remote_rows::writeSale(s, o, c);
        else if (table == "income")
            outcome = remote_rows::writeIncome(s, o, c);
        else if (table == "pos_transactions")
            outcome = remote_rows::writePosTransaction(s, o, c);
        else if (table == "customers")
            outcome = remote_rows::writeCustomer(s, o, c);
        else if (table == "locations")
            outcome = remote_rows::writeLocation(s, o, c);
        else if (table == "invoices")
            outcome = remote_rows::writeInvoice(s, o, c);
        else if (table == "customer_payments")
            outcome = remote_rows::writeCustomerPayment(s, o, c);
        else if (table == "combos")
            outcome = remote_rows::writeCombo(s, o, c);
        else if (table == "dish_recipes")
            outcome = remote_rows::writeDishRecipe(s, o, c);
        else if (table == "services")
            outcome = remote_rows::writeService(s, o, c);
        else if (table == "employees")
            outcome = remote_rows::writeEmployee(s, o, c);
        else if (table == "payslips")
            outcome = remote_rows::writePayslip(s, o, c);
        else if (table == "audit_log")
            outcome = remote_rows::writeAuditEntry(s, o, c);
        else if (table == "restaurant_day_lines")
            outcome = remote_rows::writeDayLine(s, o, c);
        else
            qFatal("no writer for %s", qPrintable(table));
        tx.commit();
        return outcome;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and, for those with a table, before every row,
    // so no case sees the rows of another.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // A file of its own for every case.
        m_store = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("tovra-%1.db").arg(++m_files)));
        sql().exec("SELECT 1");
    }
    // Runs after a failed case as well. The store is closed here, while the folder its file lies
    // in still exists.
    void cleanup() { m_store.reset(); }

    // What a missing key becomes, table by table.
    void absentKeysTakeTheirDefaults_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("expected");

        // The object leaves out everything the rows below ask about: discount, VAT, payments,
        // items, the voided flag, the business and the synced flag. What they find in those
        // columns can only have come from the mapping or the context.
        const QByteArray sale = "{'id':'s1','ref':'QV1','total':100,'type':'cash','staff':'u1','created_at':'"
                                + kT0.toLatin1() + "'}";
        QTest::newRow("sale discount") << "sales" << sale << "discount" << QVariant(0);
        QTest::newRow("sale vat") << "sales" << sale << "vat_amount" << QVariant(0);
        QTest::newRow("sale payments") << "sales" << sale << "payments" << QVariant("[]");
        // The column holds the four letters of a JSON null, not an SQL NULL. seedLocal writes the
        // same text for s-same.
        QTest::newRow("sale items") << "sales" << sale << "items" << QVariant("null");
        QTest::newRow("sale voided") << "sales" << sale << "voided" << QVariant(0);
        QTest::newRow("sale biz is the caller's") << "sales" << sale << "biz_id" << QVariant(kBiz);
        QTest::newRow("sale synced") << "sales" << sale << "synced" << QVariant(1);

        const QByteArray location = "{'id':'l1','name':'Main','created_at':'x','updated_at':'x'}";
        QTest::newRow("location type") << "locations" << location << "type" << QVariant("branch");
        // A missing flag does not mean the same thing everywhere: a location without is_active is
        // stored as inactive, while a combo without `active`, further down, is stored as active.
        QTest::newRow("location inactive") << "locations" << location << "is_active" << QVariant(0);

        const QByteArray customer = "{'id':'c1','name':'Ada','created_at':'x','updated_at':'x'}";
        QTest::newRow("customer type") << "customers" << customer << "customer_type" << QVariant("retail");
        QTest::newRow("customer owed") << "customers" << customer << "total_owed" << QVariant(0);

        const QByteArray invoice = "{'id':'i1','customer':'c1','created_at':'x','updated_at':'x'}";
        QTest::newRow("invoice status") << "invoices" << invoice << "status" << QVariant("unpaid");
        QTest::newRow("invoice ref") << "invoices" << invoice << "ref" << QVariant("");

        const QByteArray payment = "{'id':'p1','customer':'c1','created_at':'x'}";
        QTest::newRow("payment mode") << "customer_payments" << payment << "mode" << QVariant("cash");

        // The pair shows that 1 is the value for a missing key alone; a false that was sent stays
        // 0.
        QTest::newRow("combo active when absent")
            << "combos" << QByteArray("{'id':'k1','name':'Meal','created_at':'x'}") << "active" << QVariant(1);
        QTest::newRow("combo inactive on false")
            << "combos" << QByteArray("{'id':'k2','name':'Meal','active':false,'created_at':'x'}") << "active"
            << QVariant(0);
        // The object has no updated_at of its own, so its created_at is used for both columns.
        QTest::newRow("recipe updated_at from created_at")
            << "dish_recipes" << QByteArray("{'id':'d1','finished_item':'it','created_at':'2025-01-01'}")
            << "updated_at" << QVariant("2025-01-01");
        QTest::newRow("service emoji")
            << "services" << QByteArray("{'id':'v1','name':'Cut','price':5,'created_at':'x'}") << "emoji"
            << QVariant(QStringLiteral("\U0001F527"));
        QTest::newRow("employee frequency")
            << "employees"
            << QByteArray("{'id':'e1','name':'Bola','date_joined':'2025-01-01','basic_salary':1,'commission_percent':0,'tax_percent':0,'created_at':'x','updated_at':'x'}")
            << "pay_frequency" << QVariant("monthly");
        QTest::newRow("audit actor")
            << "audit_log" << QByteArray("{'id':'a1','action':'void','entity_type':'sale','created_at':'x'}")
            << "actor_name" << QVariant("Unknown");
        // The item is given under the key item_id, the same name as the column, and has to be
        // found there.
        QTest::newRow("day line item from item_id")
            << "restaurant_day_lines"
            << QByteArray("{'id':'dl1','item_id':'it9','business_date':'2025-01-01','opened_at':'x'}")
            << "item_id" << QVariant("it9");
    }
    void absentKeysTakeTheirDefaults()
    {
        QFETCH(QString, table);
        QFETCH(QByteArray, json);
        QFETCH(QString, column);
        QFETCH(QVariant, expected);
        const QJsonObject o = obj(json);
        // Starts as Unchanged, so the check for Written below cannot pass unless a writer set it.
        remote_rows::Outcome outcome = remote_rows::Outcome::Unchanged;
        try {
            outcome = writeOne(table, o, pullContext());
        } catch (const std::exception &e) {
            // Reports the text of the exception, which names the cause better than an unhandled
            // exception would.
            QFAIL(e.what());
        }
        QCOMPARE(outcome, remote_rows::Outcome::Written);
        // Compared as text because SQLite decides the number type it returns: a real 0.0 and the
        // integer 0 both read "0", while the variants holding them have different types.
        QCOMPARE(value(table, o.value("id").toString(), column).toString(), expected.toString());
    }

    // A local row waiting for its push keeps its own values.
    void pendingLocalRowIsKept_data()
    {
        QTest::addColumn<bool>("synced");
        QTest::addColumn<bool>("outboxCall");
        QTest::addColumn<bool>("kept");
        // Either reason is enough to keep the row: a synced flag of 0, or a waiting call that
        // names it. The first row has neither and is replaced.
        QTest::newRow("synced, nothing waiting") << true << false << false;
        QTest::newRow("not yet pushed") << false << false << true;
        QTest::newRow("pushed, void call waiting") << true << true << true;
    }
    // A call in the outbox for a row the file no longer holds (emptied
    // before a restore) does not keep the service's row out.
    void callForAnAbsentRowKeepsNothing()
    {
        // The call names sale s1, but no such sale is inserted. With nothing local to protect, the
        // service's row has to go in.
        sql().exec("INSERT INTO pending_calls (biz_id, kind, method, path, label, created_at) "
                   "VALUES (?, 'void_sale', 'POST', '/api/sales/s1/void/', 'sale void', ?)",
                   {kBiz, kT0});
        const QJsonObject service = obj("{'id':'s1','ref':'QV1','total':250,'type':'cash','staff':'u1',"
                                        "'voided':true,'created_at':'x'}");
        QCOMPARE(writeOne("sales", service, pullContext()), remote_rows::Outcome::Written);
        QCOMPARE(value("sales", "s1", "voided").toInt(), 1);
    }
    void pendingLocalRowIsKept()
    {
        QFETCH(bool, synced);
        QFETCH(bool, outboxCall);
        QFETCH(bool, kept);
        // The local sale differs from the service's in two values, total 100 against 250 and
        // voided 1 against false, so the checks below can tell which side won.
        sql().exec("INSERT INTO sales (id, biz_id, ref, total, staff_id, voided, synced, created_at) "
                   "VALUES ('s1', ?, 'QV1', 100, 'u1', 1, ?, ?)",
                   {kBiz, synced ? 1 : 0, kT0});
        if (outboxCall)
            sql().exec("INSERT INTO pending_calls (biz_id, kind, method, path, label, created_at) "
                       "VALUES (?, 'void_sale', 'POST', '/api/sales/s1/void/', 'sale void', ?)",
                       {kBiz, kT0});
        const QJsonObject service = obj("{'id':'s1','ref':'QV1','total':250,'type':'cash','staff':'u1',"
                                        "'voided':false,'created_at':'2025-03-05T09:07:00.000'}");
        const auto outcome = writeOne("sales", service, pullContext());
        QCOMPARE(outcome, kept ? remote_rows::Outcome::KeptLocal : remote_rows::Outcome::Written);
        QCOMPARE(value("sales", "s1", "total").toDouble(), kept ? 100.0 : 250.0);
        QCOMPARE(value("sales", "s1", "voided").toInt(), kept ? 1 : 0);
        // A kept row keeps its flag too: one not yet pushed stays at 0 and so still counts as
        // waiting. A row taken from the service ends with 1, because it now equals what the
        // service has.
        QCOMPARE(value("sales", "s1", "synced").toInt(), kept ? (synced ? 1 : 0) : 1);
    }

    // Columns the service left out keep the local values; sent ones replace them.
    void leftOutColumnsKeepLocalValues_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("expected");
        // The closing brace is left off on purpose. Each row ends the object with "}" or adds one
        // more key first, so the two versions differ in that key alone.
        const QByteArray income = "{'id':'r1','description':'Sales','category':'Sales','amount':5,"
                                  "'date':'2025-01-01','created_at':'x'";
        QTest::newRow("income location kept") << "income" << "location_id" << income + "}" << "loc-local";
        // The service's key is `location`, while the column is location_id. The key has to be
        // found under its own name, or the local value would stay here too.
        QTest::newRow("income location read")
            << "income" << "location_id" << income + ",'location':'loc-2'}" << "loc-2";
        const QByteArray pos = "{'id':'r1','ref':'P1','type':'withdrawal','amount':5,'commission':1,"
                               "'float_before':0,'float_after':0,'staff':'u1','created_at':'x'";
        QTest::newRow("agent location kept") << "pos_transactions" << "location_id" << pos + "}" << "loc-local";
        QTest::newRow("agent sub-type kept") << "pos_transactions" << "sub_type" << pos + "}" << "sub-local";
        QTest::newRow("agent sub-type read")
            << "pos_transactions" << "sub_type" << pos + ",'sub_type':'MTN'}" << "MTN";
        QTest::newRow("agent float account read")
            << "pos_transactions" << "account_name" << pos + ",'account_name':'Opay'}" << "Opay";
        QTest::newRow("agent location read")
            << "pos_transactions" << "location_id" << pos + ",'location':'loc-2'}" << "loc-2";
    }
    void leftOutColumnsKeepLocalValues()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QByteArray, sent);
        QFETCH(QString, expected);
        // Puts in a synced row with local values in the columns under test. It has to be synced,
        // since a waiting row would be kept whole and show nothing about single columns.
        if (table == "income")
            sql().exec("INSERT INTO income (id, biz_id, location_id, description, amount, date, synced, created_at) "
                       "VALUES ('r1', ?, 'loc-local', 'Old', 1, '2025-01-01', 1, 'x')",
                       {kBiz});
        else
            sql().exec("INSERT INTO pos_transactions (id, biz_id, location_id, ref, type, amount, commission, "
                       "staff_id, sub_type, synced, created_at) "
                       "VALUES ('r1', ?, 'loc-local', 'P1', 'withdrawal', 1, 0, 'u1', 'sub-local', 1, 'x')",
                       {kBiz});
        QCOMPARE(writeOne(table, obj(sent), pullContext()), remote_rows::Outcome::Written);
        QCOMPARE(value(table, "r1", column).toString(), expected);
        // The amount goes from 1 to 5, which proves that the row was written and that a kept
        // column was not kept just because the write was skipped.
        QCOMPARE(value(table, "r1", "amount").toDouble(), 5.0);
    }

    // A time the service sends with "Z" or an offset is kept in the form
    // of every time here (local time, no zone), which the lists compare as
    // text; the time of a row this computer holds stays as it was written,
    // whatever the service stamped on it. Row by row and by the list writer.
    void timesAreKeptInLocalFormAndAHeldRowKeepsItsTime_data()
    {
        QTest::addColumn<bool>("listWriter");
        QTest::newRow("row by row") << false;
        QTest::newRow("list writer") << true;
    }
    void timesAreKeptInLocalFormAndAHeldRowKeepsItsTime()
    {
        QFETCH(bool, listWriter);
        // Taken here at 09:07 (Lagos), pushed, stamped by the service at
        // its own time when it booked it.
        sql().exec("INSERT INTO customer_payments (id, customer_id, amount, mode, synced, created_at) "
                   "VALUES ('p-here', 'c1', 700, 'cash', 1, '2025-03-05T09:07:00.000')");
        // Three forms of time next to a held row. 08:10 with "Z" is 09:10 one hour east of UTC,
        // and 10:10 with +02:00 is 08:10 UTC and so 09:10 as well. The expected texts rest on that
        // one hour, so the tests have to run with such a local time. The fourth is already local
        // and has to pass unchanged.
        const QList<QJsonObject> sent{
            obj("{'id':'p-here','customer':'c1','amount':700,'mode':'cash','created_at':'2025-03-05T08:07:04.5Z'}"),
            obj("{'id':'p-zulu','customer':'c1','amount':100,'mode':'cash','created_at':'2025-03-05T08:10:00Z'}"),
            obj("{'id':'p-offset','customer':'c1','amount':100,'mode':'pos',"
                "'created_at':'2025-03-05T10:10:00.000123+02:00'}"),
            obj("{'id':'p-local','customer':'c1','amount':100,'mode':'pos','created_at':'2025-03-05T09:11:00.000'}")};
        const remote_rows::Context context = pullContext();
        // Both branches write the same objects with the same context, so the checks that follow
        // hold for either way.
        if (listWriter) {
            AppDatabaseTestAccess s = sql();
            Transaction tx(*m_store);
            remote_rows::ListWriter writer(s, context);
            for (const QJsonObject &o : sent)
                writer.writeObject({remote_rows::customerPayment(o, context)});
            tx.commit();
        } else {
            for (const QJsonObject &o : sent)
                writeOne(QStringLiteral("customer_payments"), o, context);
        }
        // The service's 08:07:04.5Z would read 09:07:04.500 here. The row was held before, so its
        // own 09:07:00.000 stays.
        QCOMPARE(value("customer_payments", "p-here", "created_at").toString(), QStringLiteral("2025-03-05T09:07:00.000"));
        QCOMPARE(value("customer_payments", "p-zulu", "created_at").toString(), QStringLiteral("2025-03-05T09:10:00.000"));
        // All six digits of the fraction are kept, while the "Z" time above, sent without a
        // fraction, gets ".000".
        QCOMPARE(value("customer_payments", "p-offset", "created_at").toString(),
                 QStringLiteral("2025-03-05T09:10:00.000123"));
        QCOMPARE(value("customer_payments", "p-local", "created_at").toString(), QStringLiteral("2025-03-05T09:11:00.000"));
        // The same list again changes nothing.
        AppDatabaseTestAccess s = sql();
        Transaction tx(*m_store);
        remote_rows::ListWriter again(s, context);
        // writeObject returns the tables it changed, so an empty result means nothing was written.
        // This covers p-here too: the service's time still differs from the stored one and must
        // not count as a change, or the row would be written on every pull.
        for (const QJsonObject &o : sent)
            QVERIFY(again.writeObject({remote_rows::customerPayment(o, context)}).isEmpty());
        tx.commit();
    }

    void itemDescriptionKeptWhenAbsentAndReadWhenSent()
    {
        sql().exec("INSERT INTO inventory (id, biz_id, name, description, synced, created_at, updated_at) "
                   "VALUES ('it1', ?, 'Rice', 'Long grain', 1, 'x', 'x')",
                   {kBiz});
        AppDatabaseTestAccess s = sql();
        // The object has no description, batches or units, so it maps to the item's row alone, and
        // the count returned is 1 when that row is written and 0 when it is already equal.
        QJsonObject item = obj("{'id':'it1','name':'Rice 5kg','category':'Food','unit':'Bag','qty':3,"
                               "'cost_price':10,'selling_price':12,'low_alert':2,'created_at':'x','updated_at':'y'}");
        QCOMPARE(remote_rows::writeInventoryItem(s, item, pullContext()), 1);
        QCOMPARE(value("inventory", "it1", "description").toString(), QStringLiteral("Long grain"));
        QCOMPARE(value("inventory", "it1", "name").toString(), QStringLiteral("Rice 5kg"));
        // Neither the seeded row nor the object gives this number; a carton then counts as one
        // piece.
        QCOMPARE(value("inventory", "it1", "pieces_per_carton").toInt(), 1);
        item.insert("description", "Parboiled");
        QCOMPARE(remote_rows::writeInventoryItem(s, item, pullContext()), 1);
        QCOMPARE(value("inventory", "it1", "description").toString(), QStringLiteral("Parboiled"));
        // The same again changes nothing.
        QCOMPARE(remote_rows::writeInventoryItem(s, item, pullContext()), 0);
    }

    void readErrorsFailTheRow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("batches not a list") << QByteArray("{'id':'it1','batches':{}}");
        // The event's number as an id is fine, as eventIdsAreText shows. What fails this row is
        // the kind 5, which has to be text.
        QTest::newRow("event kind not text")
            << QByteArray("{'id':'it1','batches':[{'id':'b1','events':[{'id':1,'kind':5}]}]}");
        QTest::newRow("no id") << QByteArray("{'name':'x'}");
    }
    void readErrorsFailTheRow()
    {
        QFETCH(QByteArray, json);
        // The mapping is called without any store, so a malformed object is refused before there
        // is a row to write. That the error sits two levels down, in an event of a batch, makes no
        // difference: the whole item is refused.
        QVERIFY_THROWS_EXCEPTION(remote_rows::ReadError, remote_rows::inventoryItem(obj(json), pullContext()));
    }

    void eventIdsAreText()
    {
        const auto rows = remote_rows::inventoryItem(
            obj("{'id':'it1','batches':[{'id':'b1','events':[{'id':42,'kind':'received'}]}],"
                "'units':[{'id':'u1','events':[{'id':7,'kind':'sold'}]}]}"),
            pullContext());
        // Parents come before their children: the item at 0, the batch at 1 and its event at 2,
        // then the unit at 3 and its event at 4.
        QCOMPARE(rows.size(), 5);
        // Sent as the number 42 and kept as text, since ids are compared and stored as text.
        QCOMPARE(rows.at(2).values.value("id").toString(), QStringLiteral("42"));
        // The unit was sent without a status.
        QCOMPARE(rows.at(3).values.value("status").toString(), QStringLiteral("in_stock"));
        QCOMPARE(rows.at(4).values.value("id").toString(), QStringLiteral("7"));
    }

    void restoreFallbackStaff()
    {
        remote_rows::Context restore = pullContext();
        restore.fallbackStaffId = QStringLiteral("restored-user");
        restore.dedupBatchEvents = false;
        const QJsonObject noStaff = obj("{'id':'s9','ref':'QV9','total':1,'type':'cash','created_at':'x'}");
        // The same object is mapped with both contexts. The restore puts its fallback in, while a
        // pull, which has none, leaves the staff id null.
        QCOMPARE(remote_rows::sale(noStaff, restore).values.value("staff_id").toString(),
                 QStringLiteral("restored-user"));
        QVERIFY(remote_rows::sale(noStaff, pullContext()).values.value("staff_id").isNull());
    }

    // A list written through the list writer leaves exactly the rows that
    // writing it row by row leaves, and refuses the same objects: rows that
    // wait for their push (not synced, named by an outbox call's path or
    // listed among the rows a call touches) are kept, a row already as the
    // service has it is left alone, an object the app's reader refuses
    // leaves nothing (an item whose batch is refused keeps none of its
    // rows), a later object of the same id wins. The item named by the
    // deduction call waits while its new batch is written.
    void listWriterStoresWhatRowByRowStores_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("pull") << false;
        QTest::newRow("restore") << true;
    }
    void listWriterStoresWhatRowByRowStores()
    {
        QFETCH(bool, restore);
        remote_rows::Context context = pullContext();
        // Set for the pull as well as the restore, so that both refuse rows which the app's reader
        // could not read back. Without it, the refused lists compared below would have to come
        // from the mapping alone.
        context.readBack = true;
        if (restore) {
            context.fallbackStaffId = QStringLiteral("restored-user");
            context.dedupBatchEvents = false;
        }
        AppDatabase other(m_dir.filePath(QStringLiteral("tovra-other-%1.db").arg(++m_files)));
        AppDatabaseTestAccess rowByRow = sql();
        AppDatabaseTestAccess listed(other);
        // Both stores begin with the same rows, so a later difference can only come from the way
        // the list was written.
        seedLocal(rowByRow);
        seedLocal(listed);

        QStringList refusedRowByRow, refusedListed;
        QList<remote_rows::Outcome> outcomesRowByRow, outcomesListed;
        const MixedList list = mixedList();
        {
            Transaction tx(*m_store);
            for (const auto &[kind, object] : list.objects) {
                try {
                    // An inner transaction for each object. When one of its rows is refused, the
                    // commit is skipped and the rows already written for that object are undone,
                    // while the outer transaction goes on with the next object.
                    Transaction one(*m_store);
                    for (const remote_rows::Row &row : rowsOf(kind, object, context))
                        outcomesRowByRow << remote_rows::write(rowByRow, row, context);
                    one.commit();
                } catch (const std::exception &) {
                    refusedRowByRow << object.value("id").toString();
                }
            }
            tx.commit();
        }
        {
            Transaction tx(other);
            remote_rows::ListWriter writer(listed, context);
            for (const auto &[kind, object] : list.objects) {
                try {
                    // No inner transaction here: the writer has to undo a refused object by
                    // itself. it-bad shows it, since its item row is good and just its batch is
                    // refused.
                    writer.writeObject(rowsOf(kind, object, context));
                } catch (const std::exception &) {
                    refusedListed << object.value("id").toString();
                }
            }
            tx.commit();
            // Counts rows and not objects. Two sales, one position, the item it1 and its batch
            // b-touched are kept, which makes five.
            QCOMPARE(writer.keptLocal(), 5);
        }
        // The ids are gathered in the order of the list, so this also compares the order of the
        // refusals.
        QCOMPARE(refusedListed, refusedRowByRow);
        QCOMPARE(refusedListed, (QStringList{"s-bad", "it-bad"}));
        QCOMPARE(outcomesRowByRow.count(remote_rows::Outcome::KeptLocal), 5);

        const QList<QJsonObject> expected = tableRows(rowByRow);
        const QList<QJsonObject> actual = tableRows(listed);
        // The sizes come first, so that a missing row fails here and the loop does not read past
        // the end.
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        // What the two ways agree on is what the rules say.
        AppDatabaseTestAccess o(other);
        // Reads from the store the list writer filled. Two stores could agree on a wrong result,
        // so the values below are checked against fixed numbers as well.
        auto stored = [&o](const char *table, const char *id, const char *column) {
            return o.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(QLatin1String(column), QLatin1String(table)),
                            {QString::fromLatin1(id)});
        };
        QCOMPARE(stored("sales", "s-waiting", "total").toDouble(), 100.0);
        QCOMPARE(stored("sales", "s-void-waits", "total").toDouble(), 100.0);
        QCOMPARE(stored("sales", "s-new", "ref").toString(), QStringLiteral("QV1b"));
        // An invalid value means that no row was found, which differs from a row with a null in
        // it.
        QVERIFY(!stored("sales", "s-bad", "id").isValid());
        // Text that reads as a number is stored as one (the column's type).
        QCOMPARE(stored("sales", "s-text-total", "total").toDouble(), 75.0);
        QCOMPARE(stored("audit_log", "a1", "action").toString(), QStringLiteral("void"));
        QVERIFY(!stored("inventory", "it-bad", "id").isValid());
        // Still the local 1 and not the 2 that was sent, because the waiting call lists this batch
        // among the rows it touches.
        QCOMPARE(stored("inventory_batches", "b-touched", "qty").toInt(), 1);
        QCOMPARE(stored("positions", "pos-1", "name").toString(), QStringLiteral("Lead Cashier"));
        QCOMPARE(stored("positions", "pos-2", "name").toString(), QStringLiteral("Clerk"));
        // The item waits for its deduction call; its new batch comes.
        QCOMPARE(stored("inventory", "it1", "qty").toInt(), 2);
        QCOMPARE(stored("inventory_batches", "b1", "qty").toInt(), 5);
    }

    // A row whose values SQLite converts to its columns' types (text that
    // reads as a number in a REAL column, numbers in a TEXT column, flags,
    // JSON lists and maps) is stored and checked by the list writer exactly
    // as written and read back row by row: the same storage classes and
    // values, the same rows refused (a total or an amount left as text, a
    // missing required value), over a new row and over one it replaces.
    void listWriterFollowsSQLiteTypesAsRowByRow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("refused");
        const QString expense = QStringLiteral("expenses");
        const QString sale = QStringLiteral("sales");
        // Each row replaces one field of a complete object with a raw JSON value and says whether
        // the write has to be refused. A value that SQLite can turn into the column's type is
        // stored; a text left in a number column is not.
        QTest::newRow("amount integer") << expense << "amount" << QByteArray("12") << false;
        QTest::newRow("amount real") << expense << "amount" << QByteArray("12.5") << false;
        // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold, so a
        // way that rounds at another point would store something else.
        QTest::newRow("amount large") << expense << "amount" << QByteArray("9007199254740993") << false;
        QTest::newRow("amount huge") << expense << "amount" << QByteArray("1e300") << false;
        QTest::newRow("amount negative zero") << expense << "amount" << QByteArray("-0.0") << false;
        QTest::newRow("amount integer as text") << expense << "amount" << QByteArray("'12'") << false;
        // SQLite ignores the spaces around a number when it converts text for a REAL column, so
        // this is stored as 12.0.
        QTest::newRow("amount spaced text") << expense << "amount" << QByteArray("' 12 '") << false;
        QTest::newRow("amount real as text") << expense << "amount" << QByteArray("'1e3'") << false;
        // One more than the largest 64-bit integer, so the text has to become a real and must not
        // overflow.
        QTest::newRow("amount beyond integers as text")
            << expense << "amount" << QByteArray("'9223372036854775808'") << false;
        // SQLite does not convert hex text for a column, so the value stays text and the reader
        // refuses it, although a C++ conversion could read it as 16.
        QTest::newRow("amount hex text") << expense << "amount" << QByteArray("'0x10'") << true;
        QTest::newRow("amount words") << expense << "amount" << QByteArray("'twelve'") << true;
        QTest::newRow("amount empty text") << expense << "amount" << QByteArray("''") << true;
        QTest::newRow("amount null") << expense << "amount" << QByteArray("null") << true;
        QTest::newRow("amount true") << expense << "amount" << QByteArray("true") << false;
        // The other direction: a number sent for a text column is stored as its text. The real and
        // the huge value are here because both ways have to write the digits alike.
        QTest::newRow("description integer") << expense << "description" << QByteArray("5") << false;
        QTest::newRow("description real") << expense << "description" << QByteArray("12.25") << false;
        QTest::newRow("description huge") << expense << "description" << QByteArray("1e300") << false;
        QTest::newRow("description false") << expense << "description" << QByteArray("false") << false;
        QTest::newRow("description empty") << expense << "description" << QByteArray("''") << false;
        QTest::newRow("description null") << expense << "description" << QByteArray("null") << true;
        // The doubled backslash leaves a JSON escape for the parser to resolve, so the stored map
        // has to hold the letter itself the same way in each store.
        QTest::newRow("description nested map")
            << expense << "description" << QByteArray("{'a':[1,{'b':null}],'c':'\\u00e9'}") << false;
        QTest::newRow("voided as text") << expense << "voided" << QByteArray("'1'") << false;
        QTest::newRow("voided_at number") << expense << "voided_at" << QByteArray("1700000000") << true;
        QTest::newRow("total as text") << sale << "total" << QByteArray("'75.50'") << false;
        QTest::newRow("total words") << sale << "total" << QByteArray("'seventy'") << true;
        QTest::newRow("total empty text") << sale << "total" << QByteArray("''") << true;
        QTest::newRow("discount as text") << sale << "discount" << QByteArray("'0'") << false;
        QTest::newRow("items nested")
            << sale << "items"
            << QByteArray("[{'id':'line-1','product_id':'it1','name':'Rice','qty':2,'price':1.5,'total':3,'extra':{'k':[true,null]}}]") << false;
        QTest::newRow("items empty list") << sale << "items" << QByteArray("[]") << false;
        // A map is valid JSON but not the list that the lines of a sale need.
        QTest::newRow("items a map") << sale << "items" << QByteArray("{'a':1}") << true;
        // This is a text that looks like a list, not a list, and it is refused even though its
        // characters are those of an empty one.
        QTest::newRow("payments as text") << sale << "payments" << QByteArray("'[]'") << true;
        QTest::newRow("customer number") << sale << "customer_name" << QByteArray("42") << false;
    }
    void listWriterFollowsSQLiteTypesAsRowByRow()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QByteArray, value);
        QFETCH(bool, refused);
        remote_rows::Context context = pullContext();
        context.readBack = true;
        context.fallbackStaffId = QStringLiteral("restored-user");
        context.dedupBatchEvents = false;
        const bool isSale = table == QLatin1String("sales");
        QJsonObject object = isSale
            ? obj("{'id':'r1','ref':'QV1','items':[],'total':10,'type':'cash','payments':[],'staff':'u1',"
                  "'synced':true,'created_at':'2025-03-05T09:07:00.000'}")
            : obj("{'id':'r1','description':'Fuel','category':'Transport','amount':10,'date':'2025-03-05',"
                  "'voided':false,'synced':true,'created_at':'2025-03-05T09:07:00.000'}");
        // The raw bytes are wrapped as the value of "v" so that one parser call can read a number,
        // a text, a null or a map alike. A null goes in as a null and does not remove the field,
        // which keeps the null rows different from a missing key.
        object.insert(field, obj("{'v':" + value + "}").value("v"));
        const auto rowOf = [&](const QJsonObject &o) {
            return isSale ? remote_rows::sale(o, context) : remote_rows::expense(o, context);
        };

        AppDatabase other(m_dir.filePath(QStringLiteral("tovra-other-%1.db").arg(++m_files)));
        AppDatabaseTestAccess rowByRow = sql();
        AppDatabaseTestAccess listed(other);
        // The restore's way: mapped and checked as a new row off the writer,
        // then written on a connection of its own.
        const QString checkedPath = m_dir.filePath(QStringLiteral("tovra-checked-%1.db").arg(++m_files));
        AppDatabase checkedStore(checkedPath);
        AppDatabaseTestAccess checked(checkedStore);
        const remote_rows::ListMapper mapper = mapperOf(table);
        remote_rows::Context checkedContext = context;
        // Set on a copy of the context, so that the first two ways write without checks made ahead
        // and can serve as the measure for the third.
        checkedContext.newRowTables = remote_rows::newRowTables(checked.connection());
        // The first pass writes r1 as a new row. The second puts an older r2 into all three stores
        // and then sends the new version over it. The values differ on purpose, so a refused write
        // can be told from one that went through.
        for (const bool replacing : {false, true}) {
            const QString id = replacing ? QStringLiteral("r2") : QStringLiteral("r1");
            QJsonObject sent = object;
            sent.insert(QStringLiteral("id"), id);
            if (replacing) {
                // A row of the same id already stored, as the service had it before.
                QJsonObject old = isSale
                    ? obj("{'ref':'QV0','items':[],'total':3,'type':'cash','payments':[],"
                          "'staff':'u1','synced':true,'created_at':'2024-01-01'}")
                    : obj("{'description':'Old','category':'Other','amount':3,'date':'2024-01-01','voided':true,"
                          "'voided_at':'2024-01-02','synced':true,'created_at':'2024-01-01'}");
                old.insert(QStringLiteral("id"), id);
                remote_rows::write(rowByRow, rowOf(old), context);
                remote_rows::ListWriter writer(listed, context);
                // Written outside of a try, since the older row is well formed and has to be
                // accepted everywhere.
                writer.write(rowOf(old));
                withOwnWriter(checkedPath, checkedContext, [&](remote_rows::ListWriter &own) { own.write(rowOf(old)); });
            }
            bool refusedRowByRow = false, refusedListed = false;
            remote_rows::Outcome outcomeRowByRow{}, outcomeListed{};
            try {
                Transaction one(*m_store);
                outcomeRowByRow = remote_rows::write(rowByRow, rowOf(sent), context);
                one.commit();
            } catch (const std::exception &) {
                refusedRowByRow = true;
            }
            try {
                Transaction tx(other);
                remote_rows::ListWriter writer(listed, context);
                // writeObject gives the changed tables and not an Outcome, so the result is turned
                // into one to compare with the other way.
                outcomeListed = writer.writeObject({rowOf(sent)}).contains(table) ? remote_rows::Outcome::Written
                                                                                   : remote_rows::Outcome::Unchanged;
                tx.commit();
            } catch (const std::exception &) {
                refusedListed = true;
            }
            bool refusedChecked = false;
            int insertedAsChecked = -1;
            // The mapping has no stored rows to look at. It finds r2 readable as a new row just as
            // it does r1, and whether the id is already there is left to the writer.
            const QList<remote_rows::MappedObject> mapped = remote_rows::mapList({sent}, mapper, checkedContext);
            QCOMPARE(mapped.size(), 1);
            // Found readable as a new row exactly where a new row is kept.
            QCOMPARE(mapped.first().readableAsNew.size(), 1);
            QCOMPARE(mapped.first().readableAsNew.first().has_value(), !refused);
            // The refusal is caught inside the lambda, so the transaction still commits and the
            // counter is read in both cases.
            withOwnWriter(checkedPath, checkedContext, [&](remote_rows::ListWriter &own) {
                try {
                    own.writeObject(mapped.first());
                } catch (const std::exception &) {
                    refusedChecked = true;
                }
                insertedAsChecked = own.insertedAsChecked();
            });
            QCOMPARE(refusedListed, refusedRowByRow);
            QCOMPARE(refusedListed, refused);
            QCOMPARE(refusedChecked, refused);
            // A new row goes in without its upsert; one whose id is here goes the usual way.
            QCOMPARE(insertedAsChecked, !refused && !replacing ? 1 : 0);
            if (!refused)
                QCOMPARE(outcomeListed, outcomeRowByRow);
            const QStringList expected = storedExactly(rowByRow, table, id);
            // A refused new row leaves nothing. A refused replacement leaves one row, the older
            // one, and the comparisons below make sure that it is unchanged in the other two
            // stores.
            QCOMPARE(expected.size(), refused && !replacing ? 0 : 1);
            QCOMPARE(storedExactly(listed, table, id), expected);
            QCOMPARE(storedExactly(checked, table, id), expected);
        }
    }

    // The restore's mapping checks each row as a new row of the file's
    // tables, and its writer inserts such a row without its upsert and
    // without reading it back; what is stored is what row by row stores
    // over a varied list (several tables, texts of every kind, a row the
    // reader refuses, an object whose batch is refused, an id met twice).
    // Only a writer on a connection of its own, whose tables are the ones
    // checked and have no triggers, takes that way.
    void listWriterInsertsCheckedRowsAsRowByRowStores_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("insertsChecked");
        QTest::addColumn<bool>("keptChecks");
        QTest::newRow("own connection") << "own" << true << false;
        QTest::newRow("own connection, checks kept from object to object") << "own" << true << true;
        QTest::newRow("the store's connection, with its triggers") << "store" << false << false;
        QTest::newRow("tables of another definition") << "other tables" << false << false;
    }
    void listWriterInsertsCheckedRowsAsRowByRowStores()
    {
        QFETCH(QString, writer);
        QFETCH(bool, insertsChecked);
        QFETCH(bool, keptChecks);
        AppDatabaseTestAccess rowByRow = sql();
        const QString listedPath = m_dir.filePath(QStringLiteral("tovra-listed-%1.db").arg(++m_files));
        AppDatabase listedStore(listedPath);
        AppDatabaseTestAccess listed(listedStore);
        remote_rows::Context context = restoreContext(listed);
        // Without this check an empty set of definitions could pass the cases that expect no
        // direct insert.
        QVERIFY(context.newRowTables->contains(QStringLiteral("sales")));
        if (writer == QLatin1String("other tables")) {
            // Works on a copy of the definitions. The added space changes even a definition
            // without NOT NULL in it, so that none of the tables match what the writer finds in
            // its file.
            auto other = std::make_shared<QHash<QString, QString>>(*context.newRowTables);
            for (auto it = other->begin(); it != other->end(); ++it)
                it.value().replace(QStringLiteral("NOT NULL"), QStringLiteral("NULL")).append(QLatin1Char(' '));
            context.newRowTables = other;
        }
        // Each object is a part of its own: a kept check begins each with
        // what the one before left behind.
        if (keptChecks)
            context.rowChecks = std::make_shared<remote_rows::RowChecks>();

        // No rows are seeded in this test, so s-same, s-waiting and s-void-waits arrive as new
        // rows. Sent without items, they are refused when read back, while in
        // listWriterStoresWhatRowByRowStores the local rows stood in their place.
        MixedList list = mixedList();
        list.objects.append({"expenses", obj("{'id':'ex-1','description':'Fuel','category':'Transport','amount':12.5,"
                                             "'date':'2025-03-05','created_at':'2025-03-05T09:07:00.000'}")});
        QStringList refusedRowByRow, refusedListed;
        {
            Transaction tx(*m_store);
            for (const auto &[kind, object] : list.objects) {
                try {
                    Transaction one(*m_store);
                    for (const remote_rows::Row &row : rowsOf(kind, object, context))
                        remote_rows::write(rowByRow, row, context);
                    one.commit();
                } catch (const std::exception &) {
                    refusedRowByRow << object.value("id").toString();
                }
            }
            tx.commit();
        }
        int insertedAsChecked = 0;
        const auto writeAll = [&](remote_rows::ListWriter &w) {
            for (const auto &[kind, object] : list.objects) {
                // A list of one object, so that a refusal can be tied to its id.
                const QList<remote_rows::MappedObject> mapped = remote_rows::mapList({object}, mapperOf(kind), context);
                try {
                    // mapList hands a reading error back as text with the object and does not
                    // throw it. Throwing it here sends it down the same path as a refusal by the
                    // writer, so both end up in refusedListed.
                    if (!mapped.first().error.isEmpty())
                        throw remote_rows::ReadError(mapped.first().error);
                    w.writeObject(mapped.first());
                } catch (const std::exception &) {
                    refusedListed << object.value("id").toString();
                }
            }
            insertedAsChecked = w.insertedAsChecked();
        };
        // The store's own connection is the case that must not insert directly. The two others go
        // through withOwnWriter, where just the definitions in the context decide.
        if (writer == QLatin1String("store")) {
            Transaction tx(listedStore);
            remote_rows::ListWriter w(listed, context);
            writeAll(w);
            tx.commit();
        } else {
            withOwnWriter(listedPath, context, writeAll);
        }

        QCOMPARE(refusedListed, refusedRowByRow);
        // Sales without their lines ("items" null) are refused by the reader too.
        QCOMPARE(refusedListed, (QStringList{"s-same", "s-waiting", "s-void-waits", "s-bad", "it-bad"}));
        // The stored rows would agree even if the direct way had not been taken, so the count is
        // what proves that it was. It is a lower bound, because rows such as the second s-new take
        // the usual way.
        if (insertsChecked)
            QVERIFY(insertedAsChecked >= 8);
        else
            QCOMPARE(insertedAsChecked, 0);
        const QList<QJsonObject> expected = tableRows(rowByRow);
        const QList<QJsonObject> actual = tableRows(listed);
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        // tableRows leaves expenses out, so this row is compared here, with its storage classes.
        // The size check keeps two empty results from passing as equal.
        QStringList expenses = storedExactly(rowByRow, QStringLiteral("expenses"), QStringLiteral("ex-1"));
        QCOMPARE(expenses.size(), 1);
        QCOMPARE(storedExactly(listed, QStringLiteral("expenses"), QStringLiteral("ex-1")), expenses);
        // The id met twice holds the later object, as row by row.
        QCOMPARE(listed.scalar(QStringLiteral("SELECT ref FROM sales WHERE id = 's-new'")).toString(),
                 QStringLiteral("QV1b"));
    }

    // The checks kept from part to part, taken by two threads at once, find
    // each row as a check made for its part alone finds it, with the same
    // values made ready: nothing of a part (its rows, a table first made in
    // it, a row refused) stays to change the next.
    void keptChecksFindWhatFreshChecksFind()
    {
        AppDatabaseTestAccess store = sql();
        const remote_rows::Context fresh = restoreContext(store);
        remote_rows::Context kept = fresh;
        // The one difference between the two contexts. The pointer is shared, so copies of `kept`
        // handed to the threads use the same checks.
        kept.rowChecks = std::make_shared<remote_rows::RowChecks>();
        const MixedList list = mixedList();
        // Parts of three objects of one kind, as the restore maps a list.
        QList<std::pair<QString, QList<QJsonObject>>> parts;
        for (int round = 0; round < 6; ++round) {
            for (const auto &[kind, object] : list.objects) {
                // A part ends when the kind changes or when it has three objects. A round begins
                // with seven sales, which make parts of 3, 3 and 1. The sale s-texts closes the
                // round and shares a part with the first two sales of the next, so parts also
                // reach across rounds.
                if (parts.isEmpty() || parts.last().first != kind || parts.last().second.size() == 3)
                    parts.append({kind, {}});
                parts.last().second << object;
            }
        }
        const auto map = [](const QList<std::pair<QString, QList<QJsonObject>>> &all, const remote_rows::Context &c) {
            QList<QFuture<QList<remote_rows::MappedObject>>> futures;
            // A pool of its own with two threads, so that two parts really can use the kept checks
            // at once, whatever the shared pool of the process is set to.
            QThreadPool pool;
            pool.setMaxThreadCount(2);
            // The context is copied into each call, and the futures are held in the order of the
            // parts.
            for (const auto &[kind, objects] : all)
                futures << QtConcurrent::run(&pool, &remote_rows::mapList, objects, mapperOf(kind), c);
            QList<remote_rows::MappedObject> mapped;
            for (QFuture<QList<remote_rows::MappedObject>> &future : futures)
                mapped << future.result();
            return mapped;
        };
        const QList<remote_rows::MappedObject> expected = map(parts, fresh);
        const QList<remote_rows::MappedObject> actual = map(parts, kept);
        QCOMPARE(actual.size(), expected.size());
        int readable = 0;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const auto &want = expected.at(i).readableAsNew;
            const auto &got = actual.at(i).readableAsNew;
            QCOMPARE(got.size(), want.size());
            for (qsizetype r = 0; r < want.size(); ++r) {
                // Both have to agree on the refusals as well. Where neither has a value there is
                // nothing more to compare.
                QCOMPARE(got.at(r).has_value(), want.at(r).has_value());
                if (!want.at(r))
                    continue;
                ++readable;
                QCOMPARE(got.at(r)->columns, want.at(r)->columns);
                QCOMPARE(got.at(r)->id, want.at(r)->id);
                // Compared before the loop, which uses the size of `want` to index both lists.
                QCOMPARE(got.at(r)->values.size(), want.at(r)->values.size());
                for (std::size_t v = 0; v < want.at(r)->values.size(); ++v) {
                    QCOMPARE(int(got.at(r)->values[v].kind), int(want.at(r)->values[v].kind));
                    QCOMPARE(got.at(r)->values[v].text, want.at(r)->values[v].text);
                }
            }
        }
        // The same objects in every round: each round's rows are found as
        // the first round's, however many parts came before.
        QVERIFY(readable >= 6 * 8);
        // Six rounds of the same objects have to give six equal counts. A row lost or gained in a
        // single round would leave a remainder.
        QCOMPARE(readable % 6, 0);
    }

    // The list writer writes nothing for a row already as the service has
    // it: no change counted, so a push of that row in flight is not
    // disturbed and the shared lists do not reload.
    void listWriterLeavesAnUnchangedRowAlone()
    {
        const QJsonObject service = obj("{'id':'s1','ref':'QV1','total':250,'type':'cash','staff':'u1',"
                                        "'created_at':'2025-03-05T09:07:00.000'}");
        QCOMPARE(writeOne("sales", service, pullContext()), remote_rows::Outcome::Written);
        AppDatabaseTestAccess s = sql();
        // Taken after the first write, so that write is not among the changes asked for below.
        const quint64 generation = m_store->changeCounter();
        remote_rows::ListWriter writer(s, pullContext());
        QCOMPARE(writer.write(remote_rows::sale(service, pullContext())), remote_rows::Outcome::Unchanged);
        QCOMPARE(m_store->tablesChangedSince(generation), QStringList());
        QJsonObject changed = service;
        changed.insert("total", 300);
        QCOMPARE(writer.write(remote_rows::sale(changed, pullContext())), remote_rows::Outcome::Written);
        // Still asked from the same counter: the unchanged write added nothing to it, and the new
        // total of 300 adds the one table.
        QCOMPARE(m_store->tablesChangedSince(generation), QStringList{"sales"});
    }

    void productionBatchTakesTheStoredItemName()
    {
        sql().exec("INSERT INTO inventory (id, biz_id, name, created_at, updated_at) VALUES ('it1', ?, 'Bread', 'x', 'x')",
                   {kBiz});
        AppDatabaseTestAccess s = sql();
        // The object names its item by id alone, so the name has to be looked up in the store. It
        // is written down with the batch, which is why the inventory row has to be there first.
        remote_rows::writeProductionBatch(s, obj("{'id':'pb1','finished_item':'it1','materials_cost':0,'other_cost':0,'created_at':'x'}"),
                                          pullContext());
        remote_rows::writeProductionBatch(s, obj("{'id':'pb2','finished_item':'gone','materials_cost':0,'other_cost':0,'created_at':'x'}"),
                                          pullContext());
        // For pb2 the id "gone" matches no item, and the name reads back empty.
        QCOMPARE(value("production_batches", "pb1", "finished_item_name").toString(), QStringLiteral("Bread"));
        QCOMPARE(value("production_batches", "pb2", "finished_item_name").toString(), QString());
    }

    void payslipPaidReadWhenSent()
    {
        const QByteArray base = "{'id':'ps1','employee':'e1','employee_name':'Bola','period_start':'a',"
                                "'period_end':'b','paid_at':'c','basic_salary':1,'commission_earned':0,'gross_pay':1,'tax_amount':0,"
                                "'total_deductions':0,'net_pay':1,'created_at':'x'";
        // The flag is sent as false although paid_at has a value, so it has to be read as sent and
        // not worked out from the time.
        QCOMPARE(writeOne("payslips", obj(base + ",'paid':false}"), pullContext()), remote_rows::Outcome::Written);
        QCOMPARE(value("payslips", "ps1", "paid").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRemoteRows)
#include "tst_remote_rows.moc"
