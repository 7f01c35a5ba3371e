#include "core/storage/app_database.h"
#include "core/storage/remote_rows.h"
#include "core/storage/transaction.h"
#include "support/app_database_test_access.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kBiz = QStringLiteral("biz-1");
const QString kT0 = QStringLiteral("2025-03-05T09:07:00.000");

// JSON written with single quotes, to keep the tables readable.
QJsonObject obj(QByteArray json)
{
    json.replace('\'', '"');
    return QJsonDocument::fromJson(json).object();
}

remote_rows::Context pullContext()
{
    remote_rows::Context context;
    context.bizId = kBiz;
    return context;
}

} // namespace

class TestRemoteRows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_store;
    int m_files = 0;

    AppDatabaseTestAccess sql() { return AppDatabaseTestAccess(*m_store); }
    QVariant value(const QString &table, const QString &id, const QString &column)
    {
        return sql().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id});
    }
    remote_rows::Outcome writeOne(const QString &table, const QJsonObject &o, const remote_rows::Context &c)
    {
        AppDatabaseTestAccess s = sql();
        Transaction tx(*m_store);
        remote_rows::Outcome outcome = remote_rows::Outcome::Unchanged;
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
    void init()
    {
        QVERIFY(m_dir.isValid());
        // A file of its own for every case.
        m_store = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("tovra-%1.db").arg(++m_files)));
        sql().exec("SELECT 1");
    }
    void cleanup() { m_store.reset(); }

    // What a missing key becomes, table by table.
    void absentKeysTakeTheirDefaults_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("expected");

        const QByteArray sale = "{'id':'s1','ref':'QV1','total':100,'type':'cash','staff':'u1','created_at':'"
                                + kT0.toLatin1() + "'}";
        QTest::newRow("sale discount") << "sales" << sale << "discount" << QVariant(0);
        QTest::newRow("sale vat") << "sales" << sale << "vat_amount" << QVariant(0);
        QTest::newRow("sale payments") << "sales" << sale << "payments" << QVariant("[]");
        QTest::newRow("sale items") << "sales" << sale << "items" << QVariant("null");
        QTest::newRow("sale voided") << "sales" << sale << "voided" << QVariant(0);
        QTest::newRow("sale biz is the caller's") << "sales" << sale << "biz_id" << QVariant(kBiz);
        QTest::newRow("sale synced") << "sales" << sale << "synced" << QVariant(1);

        const QByteArray location = "{'id':'l1','name':'Main','created_at':'x','updated_at':'x'}";
        QTest::newRow("location type") << "locations" << location << "type" << QVariant("branch");
        QTest::newRow("location inactive") << "locations" << location << "is_active" << QVariant(0);

        const QByteArray customer = "{'id':'c1','name':'Ada','created_at':'x','updated_at':'x'}";
        QTest::newRow("customer type") << "customers" << customer << "customer_type" << QVariant("retail");
        QTest::newRow("customer owed") << "customers" << customer << "total_owed" << QVariant(0);

        const QByteArray invoice = "{'id':'i1','customer':'c1','created_at':'x','updated_at':'x'}";
        QTest::newRow("invoice status") << "invoices" << invoice << "status" << QVariant("unpaid");
        QTest::newRow("invoice ref") << "invoices" << invoice << "ref" << QVariant("");

        const QByteArray payment = "{'id':'p1','customer':'c1','created_at':'x'}";
        QTest::newRow("payment mode") << "customer_payments" << payment << "mode" << QVariant("cash");

        QTest::newRow("combo active when absent")
            << "combos" << QByteArray("{'id':'k1','name':'Meal','created_at':'x'}") << "active" << QVariant(1);
        QTest::newRow("combo inactive on false")
            << "combos" << QByteArray("{'id':'k2','name':'Meal','active':false,'created_at':'x'}") << "active"
            << QVariant(0);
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
        remote_rows::Outcome outcome = remote_rows::Outcome::Unchanged;
        try {
            outcome = writeOne(table, o, pullContext());
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(outcome, remote_rows::Outcome::Written);
        QCOMPARE(value(table, o.value("id").toString(), column).toString(), expected.toString());
    }

    // A local row waiting for its push keeps its own values.
    void pendingLocalRowIsKept_data()
    {
        QTest::addColumn<bool>("synced");
        QTest::addColumn<bool>("outboxCall");
        QTest::addColumn<bool>("kept");
        QTest::newRow("synced, nothing waiting") << true << false << false;
        QTest::newRow("not yet pushed") << false << false << true;
        QTest::newRow("pushed, void call waiting") << true << true << true;
    }
    // A call in the outbox for a row the file no longer holds (emptied
    // before a restore) does not keep the service's row out.
    void callForAnAbsentRowKeepsNothing()
    {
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
        QCOMPARE(value("sales", "s1", "synced").toInt(), kept ? (synced ? 1 : 0) : 1);
    }

    // Columns the service left out keep the local values; sent ones replace them.
    void leftOutColumnsKeepLocalValues_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("expected");
        const QByteArray income = "{'id':'r1','description':'Sales','category':'Sales','amount':5,"
                                  "'date':'2025-01-01','created_at':'x'";
        QTest::newRow("income location kept") << "income" << "location_id" << income + "}" << "loc-local";
        QTest::newRow("income location read")
            << "income" << "location_id" << income + ",'location':'loc-2'}" << "loc-2";
        const QByteArray pos = "{'id':'r1','ref':'P1','type':'withdrawal','amount':5,'commission':1,"
                               "'float_before':0,'float_after':0,'staff':'u1','created_at':'x'";
        QTest::newRow("agent location kept") << "pos_transactions" << "location_id" << pos + "}" << "loc-local";
        QTest::newRow("agent sub-type kept") << "pos_transactions" << "sub_type" << pos + "}" << "sub-local";
        QTest::newRow("agent location read")
            << "pos_transactions" << "location_id" << pos + ",'location':'loc-2'}" << "loc-2";
    }
    void leftOutColumnsKeepLocalValues()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QByteArray, sent);
        QFETCH(QString, expected);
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
        QCOMPARE(value(table, "r1", "amount").toDouble(), 5.0);
    }

    void itemDescriptionKeptWhenAbsentAndReadWhenSent()
    {
        sql().exec("INSERT INTO inventory (id, biz_id, name, description, synced, created_at, updated_at) "
                   "VALUES ('it1', ?, 'Rice', 'Long grain', 1, 'x', 'x')",
                   {kBiz});
        AppDatabaseTestAccess s = sql();
        QJsonObject item = obj("{'id':'it1','name':'Rice 5kg','category':'Food','unit':'Bag','qty':3,"
                               "'cost_price':10,'selling_price':12,'low_alert':2,'created_at':'x','updated_at':'y'}");
        QCOMPARE(remote_rows::writeInventoryItem(s, item, pullContext()), 1);
        QCOMPARE(value("inventory", "it1", "description").toString(), QStringLiteral("Long grain"));
        QCOMPARE(value("inventory", "it1", "name").toString(), QStringLiteral("Rice 5kg"));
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
        QTest::newRow("event kind not text")
            << QByteArray("{'id':'it1','batches':[{'id':'b1','events':[{'id':1,'kind':5}]}]}");
        QTest::newRow("no id") << QByteArray("{'name':'x'}");
    }
    void readErrorsFailTheRow()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(remote_rows::ReadError, remote_rows::inventoryItem(obj(json), pullContext()));
    }

    void eventIdsAreText()
    {
        const auto rows = remote_rows::inventoryItem(
            obj("{'id':'it1','batches':[{'id':'b1','events':[{'id':42,'kind':'received'}]}],"
                "'units':[{'id':'u1','events':[{'id':7,'kind':'sold'}]}]}"),
            pullContext());
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(2).values.value("id").toString(), QStringLiteral("42"));
        QCOMPARE(rows.at(3).values.value("status").toString(), QStringLiteral("in_stock"));
        QCOMPARE(rows.at(4).values.value("id").toString(), QStringLiteral("7"));
    }

    void restoreFallbackStaff()
    {
        remote_rows::Context restore = pullContext();
        restore.fallbackStaffId = QStringLiteral("restored-user");
        restore.dedupBatchEvents = false;
        const QJsonObject noStaff = obj("{'id':'s9','ref':'QV9','total':1,'type':'cash','created_at':'x'}");
        QCOMPARE(remote_rows::sale(noStaff, restore).values.value("staff_id").toString(),
                 QStringLiteral("restored-user"));
        QVERIFY(remote_rows::sale(noStaff, pullContext()).values.value("staff_id").isNull());
    }

    void productionBatchTakesTheStoredItemName()
    {
        sql().exec("INSERT INTO inventory (id, biz_id, name, created_at, updated_at) VALUES ('it1', ?, 'Bread', 'x', 'x')",
                   {kBiz});
        AppDatabaseTestAccess s = sql();
        remote_rows::writeProductionBatch(s, obj("{'id':'pb1','finished_item':'it1','materials_cost':0,'other_cost':0,'created_at':'x'}"),
                                          pullContext());
        remote_rows::writeProductionBatch(s, obj("{'id':'pb2','finished_item':'gone','materials_cost':0,'other_cost':0,'created_at':'x'}"),
                                          pullContext());
        QCOMPARE(value("production_batches", "pb1", "finished_item_name").toString(), QStringLiteral("Bread"));
        QCOMPARE(value("production_batches", "pb2", "finished_item_name").toString(), QString());
    }

    void payslipPaidReadWhenSent()
    {
        const QByteArray base = "{'id':'ps1','employee':'e1','employee_name':'Bola','period_start':'a',"
                                "'period_end':'b','paid_at':'c','basic_salary':1,'commission_earned':0,'gross_pay':1,'tax_amount':0,"
                                "'total_deductions':0,'net_pay':1,'created_at':'x'";
        QCOMPARE(writeOne("payslips", obj(base + ",'paid':false}"), pullContext()), remote_rows::Outcome::Written);
        QCOMPARE(value("payslips", "ps1", "paid").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRemoteRows)
#include "tst_remote_rows.moc"
