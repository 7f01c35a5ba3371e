/*
 * Tests how the store database records, reads and voids sales, and how it keeps proformas and
 * services, checking both the stored rows and the requests that reach a fake service. Each test
 * builds its own StoreFixture, so the clock set for testing is the one thing that could carry
 * over, and cleanup resets it. Writes land in the database at once and go to the service in the
 * background. Tests therefore wait for that work before they look at requests or synced flags, and
 * many clear the recorded requests after seeding. Helpers at the top seed stock and turn the whole
 * database into comparable text.
 */
#include "core/storage/sale_recording.h"
#include "core/storage/transaction.h"
#include "shared/models/menu.h"
#include "shared/models/sale.h"
#include "support/sale_rows.h"
#include "support/wait_task.h"

#include "shared/models/json_read.h"
#include "shared/utils/app_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace stockrows;
using namespace salerows;

namespace {

// These ids are fixed rather than random, so expected rows and paths such as
// /api/inventory/item-drink/batches/ can be written out in full.
const QString kDrink = QStringLiteral("item-drink");
const QString kCombo = QStringLiteral("combo-meal");

// Stores the phone as a serialized item and adds one unit of it, so its quantity comes from units
// and not from batches. A second call with another unit id saves the same item again and leaves
// two units of one phone.
void seedUnit(StoreFixture &f, const QString &unitId)
{
    InventoryItem phone = item(f.bizId, kPhone, QStringLiteral("Galaxy A15"), 150000);
    phone.isSerialized = true;
    f.db->upsertInventoryItem(phone);
    f.db->addDeviceUnit(phoneUnit(unitId), QStringLiteral("staff-1"), QStringLiteral("Bola"));
}

// Rice at 400 a bag and drinks at 100, both stocked at the shop; the
// default branch is elsewhere.
void seedStock(StoreFixture &f)
{
    // Two locations let a test tell stock given back where the sale was made from stock given back
    // at the default one. All goods start at kShop while kMain is the default, so a batch that
    // turns up at kMain can only have been put there later.
    addLocation(f, kMain, true);
    addLocation(f, kShop);
    f.db->upsertInventoryItem(item(f.bizId, kRice, QStringLiteral("Rice"), 400));
    f.db->upsertInventoryItem(item(f.bizId, kDrink, QStringLiteral("Drink"), 100));
    // Seeded batch ids start with "b-", the prefix newBatches leaves out. A seeded batch with any
    // other prefix would be taken for stock that a void put back.
    f.db->addBatch(batch(QStringLiteral("b-rice"), kRice, 10, kShop, nullptr, 400));
    f.db->addBatch(batch(QStringLiteral("b-drink"), kDrink, 5, kShop, nullptr, 100));
    Combo combo;
    combo.id = kCombo;
    combo.bizId = f.bizId;
    combo.name = QStringLiteral("Meal");
    combo.price = 1500;
    // Half a drink per meal makes the rounding visible. Two meals take 2 rice and 1 drink, while a
    // single meal takes 1 rice and still a whole drink, as the expected rows of the void tests
    // show.
    combo.components = {{kRice, QStringLiteral("Rice"), 1}, {kDrink, QStringLiteral("Drink"), 0.5}};
    combo.createdAt = at("2025-01-01T08:00:00.000");
    f.db->upsertCombo(combo);
}

// New batches (not the seeded ones) of the item: location -> quantity, cost.
struct NewBatch
{
    QString locationId;
    int qty = 0;
    double cost = 0;
};
// Finds batches made after seeding by their id: a random UUID has eight hex digits before its
// first hyphen, so it cannot match 'b-%'. The largest quantity comes first, which lets tests
// address batches by position as long as the quantities differ.
QList<NewBatch> newBatches(StoreFixture &f, const QString &itemId)
{
    QList<NewBatch> out;
    for (const QJsonObject &row : f.sql().select(QStringLiteral("SELECT * FROM inventory_batches WHERE item_id = ? "
                                                              "AND id NOT LIKE 'b-%' ORDER BY qty DESC"),
                                               {itemId}))
        out.append({row.value("location_id").toString(), row.value("qty").toInt(), row.value("cost_price").toDouble()});
    return out;
}

// Counts seeded and later batches alike, so for rice or drinks the result starts at 1 after
// seedStock and at 0 for an id that has no stock.
int batchesOf(StoreFixture &f, const QString &itemId)
{
    return count(f, QStringLiteral("inventory_batches"), QStringLiteral("item_id = ?"), {itemId});
}

// The sale id goes into the path as it is, so the result matches a recorded request only when the
// id needs no escaping.
QString voidPath(const QString &saleId)
{
    return QStringLiteral("/api/sales/%1/void/").arg(saleId);
}

// Every row of the file by table and first column (its id), each column
// as "name=" and its value as an SQL literal (so 400, 400.0, '400' and
// NULL differ).
QMap<QString, QStringList> everyStoredRow(StoreFixture &f)
{
    // QMap keeps its keys sorted, so two snapshots are walked in the same order and their
    // differences come out table by table.
    QMap<QString, QStringList> out;
    const QSqlDatabase db = f.sql().connection();
    // SQLite's own tables are left out, since their content is bookkeeping and not something the
    // code under test writes by itself.
    const QList<QJsonObject> tables = f.sql().select(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    for (const QJsonObject &table : tables) {
        const QString name = table.value(QStringLiteral("name")).toString();
        QStringList quoted;
        for (const QJsonObject &column : f.sql().select(QStringLiteral("PRAGMA table_info(%1)").arg(name)))
            quoted << QStringLiteral("'%1=' || quote(%1)").arg(column.value(QStringLiteral("name")).toString());
        QSqlQuery rows(db);
        // A failed read has to stop the test. An empty result would look like a table without
        // rows, and the comparison would then report rows as removed or miss them altogether.
        if (!rows.exec(QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QLatin1Char(',')), name)))
            throw std::runtime_error(rows.lastError().text().toStdString());
        while (rows.next()) {
            QStringList columns;
            for (int i = 0; i < quoted.size(); ++i)
                columns << rows.value(i).toString();
            // The key reads like "sales id='...'" and relies on the first column being unique
            // within its table, because QMap::insert replaces an earlier entry with the same key.
            out.insert(name + QLatin1Char(' ') + columns.first(), columns);
        }
    }
    return out;
}

// What changed from `before` to `after`: each new row whole ("+ "), the
// changed columns of a kept row ("~ ", old value then new), each removed
// row's key ("- ").
QStringList changedRows(const QMap<QString, QStringList> &before, const QMap<QString, QStringList> &after)
{
    QStringList out;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // The lookup is by table and id, so a row whose id changed shows up as one removed row and
        // one new row, not as a changed one.
        const auto was = before.constFind(it.key());
        if (was == before.cend()) {
            // The first column is already part of the key, so mid(1) drops it from the values to
            // avoid printing the id twice.
            out << QStringLiteral("+ ") + it.key() + QLatin1Char(' ') + it.value().mid(1).join(QLatin1Char(' '));
            continue;
        }
        QStringList moved;
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            // The old side keeps its column name and the new side loses it, which gives "qty=5 ->
            // 10". Section 1 onwards keeps everything after the first equals sign, so a value that
            // itself contains one stays whole.
            if (it.value().at(i) != was->value(i))
                moved << was->value(i) + QStringLiteral(" -> ") + it.value().at(i).section(QLatin1Char('='), 1);
        }
        if (!moved.isEmpty())
            out << QStringLiteral("~ ") + it.key() + QLatin1Char(' ') + moved.join(QStringLiteral(", "));
    }
    // The first loop walks only the rows that exist afterwards, so removed rows need this second
    // pass over the earlier snapshot.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            out << QStringLiteral("- ") + it.key();
    }
    return out;
}

// Ids made at random read as <id>; the named ones by their names.
QString withNamedIds(QString text, const QList<std::pair<QString, QString>> &names)
{
    // The named ids must be replaced before the pattern below runs. They are UUIDs too, and would
    // otherwise all turn into <id>, hiding whether a row points at the sale, its income or the
    // business. A reference that contains the sale id is covered as well and reads QV-<sale>.
    for (const auto &[id, name] : names)
        text.replace(id, name);
    // Matches lower-case UUIDs anywhere in the text, including inside paths and JSON. It is static
    // so that the pattern is compiled once and not for every row.
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    return text.replace(uuid, QStringLiteral("<id>"));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows its
// namesake runs through. The slots share no members, so a new test can be added anywhere and must
// seed what it needs.
class TestStoreSales : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also when a check failed
    // and returned early. A clock pinned by one test therefore cannot reach the next.
    void cleanup() { setClockForTesting(nullptr); }

    void addSaleStoresOnlyTheSaleAndPushesIt()
    {
        // The fixture starts without stock, income or customers, so the zero counts below need no
        // baseline to subtract.
        StoreFixture f;
        Sale s = sale(f.bizId, generateId(), {stockLine(kRice, 2, 1000, 400), serviceLine(QStringLiteral("svc"), 500)},
                      PaymentMode::split);
        // The two parts add up to the total of the lines, 2 x 1000 + 500 = 2500. Discount and VAT
        // are set afterwards and leave that total alone, which is why 2500 is read back further
        // down.
        s.payments = {{PaymentMode::cash, 1500}, {PaymentMode::credit, 1000}};
        s.discount = 100;
        s.vatAmount = 50;
        s.customerId = kCustomer;
        s.customerName = QStringLiteral("Mama Chidi");
        f.db->addSale(s);

        QCOMPARE(count(f, QStringLiteral("sales")), 1);
        // addSale writes the sale row and nothing around it. A caller that wants income, stock or
        // credit recorded as well adds them separately or uses recordSale, which does it in one
        // step.
        for (const char *table : {"income", "inventory_batches", "customer_credits", "invoices", "audit_log"})
            QCOMPARE(count(f, QString::fromLatin1(table)), 0);
        // The flag is read before the background work is waited for. It shows that the row is
        // stored as unsynced first and marked only once the service has accepted it.
        QCOMPARE(f.value(QStringLiteral("sales"), s.id, QStringLiteral("synced")).toInt(), 0);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("sales"), s.id, QStringLiteral("synced")).toInt(), 1);

        const auto bodies = bodiesTo(f, QStringLiteral("/api/sales/"));
        QCOMPARE(bodies.size(), 1);
        const QJsonObject body = bodies.first();
        // QJsonObject returns its keys sorted, so this list is alphabetical and must be kept that
        // way. It is exact: a field added to the pushed sale fails here until it is added to the
        // list.
        QCOMPARE(body.keys(), QStringList({"created_at", "customer", "customer_name", "discount", "id", "items",
                                           "location", "location_name", "payments", "ref", "staff", "staff_name",
                                           "total", "type", "vat_amount"}));
        QCOMPARE(body.value("customer").toString(), kCustomer);
        // A sale without a location still sends the key, with null as its value.
        QVERIFY(body.value("location").isNull());
        QCOMPARE(body.value("staff").toString(), QStringLiteral("staff-1"));
        QCOMPARE(body.value("created_at").toString(), QStringLiteral("2025-03-05T09:07:00.000"));
        QCOMPARE(body.value("payments").toArray(),
                 QJsonArray({QJsonObject{{"mode", "cash"}, {"amount", 1500}},
                             QJsonObject{{"mode", "credit"}, {"amount", 1000}}}));
        QCOMPARE(body.value("items").toArray().at(1).toObject().value("is_service"), QJsonValue(true));

        // The same id again is refused and the first row stays as it was.
        Sale again = s;
        // The changed total makes a silent overwrite visible: if the second insert replaced the
        // row, 1 would be read back and not 2500.
        again.total = 1;
        QVERIFY_THROWS_EXCEPTION(std::exception, f.db->addSale(again));
        QCOMPARE(f.value(QStringLiteral("sales"), s.id, QStringLiteral("total")).toDouble(), 2500.0);
        QCOMPARE(count(f, QStringLiteral("sales")), 1);
    }

    // Follows one split sale through every table recordSale touches, then through the requests it
    // causes. The stored rows are checked before any waiting, so they cannot depend on the service
    // having answered.
    void recordSaleWritesTheWholeSaleAtOnceAndTellsTheServiceAfter()
    {
        StoreFixture f;
        seedStock(f);
        seedUnit(f, QStringLiteral("u1"));
        f.db->upsertCustomer(customer(f.bizId, kCustomer));
        // Seeding sends requests of its own. They have to be finished before the list is cleared,
        // or late ones would be counted with those of the sale.
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        Sale s = sale(f.bizId, generateId(),
                      {unitLine(kPhone, QStringLiteral("u1"), 200000, 150000), stockLine(kRice, 3, 1000, 400)},
                      PaymentMode::split);
        // One phone at 200,000 and three bags at 1,000 make 203,000, split here into 150,000 in
        // cash and 53,000 on credit. The same two amounts return below as received and owed.
        s.payments = {{PaymentMode::cash, 150000}, {PaymentMode::credit, 53000}};
        s.customerId = kCustomer;
        s.locationId = kShop;
        SaleRecording r;
        r.sale = s;
        r.received = 150000;
        r.incomeDescription = QStringLiteral("Cash sale — Mama Chidi");
        // Stock names the goods taken from batches and units the serialized pieces. The phone is
        // listed only among the units, so it is not deducted a second time as a quantity.
        r.stock = {{kRice, 3}};
        r.units = {{QStringLiteral("u1"), kPhone}};
        r.owed = 53000;
        f.db->recordSale(r);

        QCOMPARE(count(f, QStringLiteral("sales")), 1);
        // The income id is computed from the sale id and not stored on the sale. That fixed link
        // is how a later void finds the income, and how this test finds it without a search.
        const QString incomeId = deriveRelatedId(s.id);
        QCOMPARE(f.value(QStringLiteral("income"), incomeId, QStringLiteral("amount")).toDouble(), 150000.0);
        QCOMPARE(f.value(QStringLiteral("income"), incomeId, QStringLiteral("category")).toString(),
                 IncomeRecord::categorySales);
        QCOMPARE(f.value(QStringLiteral("income"), incomeId, QStringLiteral("location_id")).toString(), kShop);
        // The income carries the time of the sale itself, so both fall on the same day in any
        // report by date.
        QCOMPARE(f.value(QStringLiteral("income"), incomeId, QStringLiteral("date")).toString(),
                 QStringLiteral("2025-03-05T09:07:00.000"));
        // Ten bags were seeded and three sold, which leaves seven.
        QCOMPARE(itemQty(f, kRice), 7);
        QCOMPARE(f.value(QStringLiteral("device_units"), QStringLiteral("u1"), QStringLiteral("sale_id")).toString(),
                 s.id);
        QCOMPARE(customerOwed(f, kCustomer), 53000.0);
        QCOMPARE(count(f, QStringLiteral("invoices"), QStringLiteral("sale_id = ?"), {s.id}), 1);

        // Every part reaches the service once the whole sale is stored; the
        // deduction carries its kind and note.
        QVERIFY(f.waitForBackground());
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/sales/")).size(), 1);
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/finance/income/")).size(), 1);
        const auto deducted = bodiesTo(f, QStringLiteral("/api/inventory/%1/deduct/").arg(kRice));
        // One request covers the three bags, since they form a single deduction and not one for
        // each bag.
        QCOMPARE(deducted.size(), 1);
        QCOMPARE(deducted.first().value("note").toString(), QStringLiteral("Sale ") + s.ref);
        QCOMPARE(deducted.first().value("kind").toString(), QStringLiteral("sold"));
        QCOMPARE(f.value(QStringLiteral("sales"), s.id, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f.value(QStringLiteral("income"), incomeId, QStringLiteral("synced")).toInt(), 1);

        // A cash sale receives money and puts nothing on credit.
        Sale cash = sale(f.bizId, generateId(), {stockLine(kDrink, 2, 100, 100)});
        // This recording leaves out customer, credit and location. The debt of 53,000 from the
        // first sale must stay as it is, and the drinks go from 5 to 3.
        SaleRecording plain;
        plain.sale = cash;
        plain.received = 200;
        plain.stock = {{kDrink, 2}};
        f.db->recordSale(plain);
        QCOMPARE(itemQty(f, kDrink), 3);
        QCOMPARE(customerOwed(f, kCustomer), 53000.0);
        QCOMPARE(count(f, QStringLiteral("income")), 2);
    }

    // A step that fails part way leaves nothing of the sale behind and tells
    // the service nothing.
    void recordSaleIsAllOrNothing_data()
    {
        // Each row names a table and the kind of write that is made to fail there. Together they
        // stop the recording at an early, a middle and the last step, so a part that was written
        // outside the shared transaction would be left behind in at least one of them.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("statement");
        QTest::newRow("income") << QStringLiteral("income") << QStringLiteral("INSERT");
        QTest::newRow("stock") << QStringLiteral("inventory_batches") << QStringLiteral("UPDATE");
        QTest::newRow("credit (the last step)") << QStringLiteral("invoices") << QStringLiteral("INSERT");
    }
    void recordSaleIsAllOrNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, statement);
        StoreFixture f;
        seedStock(f);
        f.db->upsertCustomer(customer(f.bizId, kCustomer));
        // Everything seeded must be delivered first. The checks below expect neither waiting calls
        // nor requests, and anything left from seeding would spoil both.
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        Sale s = sale(f.bizId, generateId(), {stockLine(kRice, 3, 1000, 400), stockLine(kDrink, 1, 100, 100)},
                      PaymentMode::split);
        // Three bags at 1,000 and one drink at 100 make 3,100, which is 2,000 in cash plus 1,100
        // on credit.
        s.payments = {{PaymentMode::cash, 2000}, {PaymentMode::credit, 1100}};
        s.customerId = kCustomer;
        s.locationId = kShop;
        SaleRecording r;
        r.sale = s;
        r.received = 2000;
        // Two items are deducted so that the check covers more than one stock change within the
        // same recording.
        r.stock = {{kRice, 3}, {kDrink, 1}};
        r.owed = 1100;
        // The failure is put in place only now, because seeding writes to some of these tables
        // itself and would be stopped by it.
        breakWrites(f, table, statement);
        QVERIFY_THROWS_EXCEPTION(std::exception, f.db->recordSale(r));

        QCOMPARE(count(f, QStringLiteral("sales")), 0);
        QCOMPARE(count(f, QStringLiteral("income")), 0);
        // The item's quantity and its batch are checked separately, since they are stored in
        // different tables and a partial undo could leave them apart.
        QCOMPARE(itemQty(f, kRice), 10);
        QCOMPARE(batchQty(f, QStringLiteral("b-rice")), 10);
        QCOMPARE(itemQty(f, kDrink), 5);
        QCOMPARE(customerOwed(f, kCustomer), 0.0);
        QCOMPARE(count(f, QStringLiteral("customer_credits")), 0);
        // Calls to the service are queued in a table of the same database, so a failed recording
        // must leave that queue empty too. A leftover call would tell the service later about a
        // sale that does not exist here.
        QCOMPARE(count(f, QStringLiteral("pending_calls")), 0);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 0);

        // The same sale goes through whole once the disk is fine again.
        f.sql().exec(QStringLiteral("DROP TRIGGER break_%1_%2").arg(table, statement));
        // The same recording is used again with the same sale id. This works because the failed
        // attempt left no row behind; addSale refuses an id that is already stored.
        f.db->recordSale(r);
        QCOMPARE(count(f, QStringLiteral("sales")), 1);
        QCOMPARE(itemQty(f, kRice), 7);
        QCOMPARE(customerOwed(f, kCustomer), 1100.0);
    }

    void voidSaleTakesBackTheMoneyOfEachPaymentType_data()
    {
        // Received is the money that came in and gets an income row; onCredit is the part added to
        // the customer's debt. The sale is worth 5,000 in every row, so only the way it was paid
        // differs.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<SalePayment>>("parts");
        QTest::addColumn<bool>("withCustomer");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("onCredit");

        // A sale paid in one way lists no parts, and its type alone says how it was paid.
        const QList<SalePayment> none;
        // With cash the whole 5,000 is income and no invoice exists, so the void has one money row
        // to take back.
        QTest::newRow("cash") << PaymentMode::cash << none << true << 5000.0 << 0.0;
        QTest::newRow("credit with its invoice") << PaymentMode::credit << none << true << 0.0 << 5000.0;
        QTest::newRow("split with a credit part")
            << PaymentMode::split << QList<SalePayment>{{PaymentMode::cash, 3000}, {PaymentMode::credit, 2000}}
            << true << 3000.0 << 2000.0;
        QTest::newRow("split without a credit part")
            << PaymentMode::split << QList<SalePayment>{{PaymentMode::cash, 3000}, {PaymentMode::pos, 2000}} << true
            << 5000.0 << 0.0;
        // Here nothing was received and nobody owes anything for the sale. The seeded customer
        // still exists, so the debt of 1,000 shows that the void leaves someone unconnected to the
        // sale alone.
        QTest::newRow("credit without a customer") << PaymentMode::credit << none << false << 0.0 << 0.0;
    }

    void voidSaleTakesBackTheMoneyOfEachPaymentType()
    {
        QFETCH(QString, type);
        QFETCH(QList<SalePayment>, parts);
        QFETCH(bool, withCustomer);
        QFETCH(double, received);
        QFETCH(double, onCredit);

        StoreFixture f;
        seedStock(f);
        // The customer already owes 1,000 from before.
        f.db->upsertCustomer(customer(f.bizId, kCustomer, 1000));

        // The checkout: the sale, the money received, the stock, the credit.
        Sale s = sale(f.bizId, generateId(), {stockLine(kRice, 5, 1000, 400)}, type);
        // The sale above is five bags at 1,000, so the parts of each split row add up to 5,000.
        s.payments = parts;
        s.locationId = kShop;
        if (withCustomer)
            s.customerId = kCustomer;
        // The parts of the checkout are written one by one and not through recordSale, so each
        // data row can leave out the income or the credit it does not have.
        f.db->addSale(s);
        if (received > 0)
            f.db->addIncome(saleIncome(s, received));
        // deductFefo returns how much it really took. Comparing it with 5 makes sure the void
        // later has the full quantity to give back.
        QCOMPARE(f.db->deductFefo(kRice, 5, QStringLiteral("sold"), QStringLiteral("Sale ") + s.ref, kShop), 5);
        if (onCredit > 0)
            f.db->addCustomerCredit(kCustomer, s.id, onCredit, s.ref);
        QCOMPARE(customerOwed(f, kCustomer), 1000 + onCredit);
        // The flags and invoices settle before the void, so what is seen afterwards comes from the
        // void alone.
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));

        QCOMPARE(f.value(QStringLiteral("sales"), s.id, QStringLiteral("voided")).toInt(), 1);
        // The sale stays marked as synced because its void travels as a queued call of its own and
        // the sale row is not pushed again.
        QCOMPARE(f.value(QStringLiteral("sales"), s.id, QStringLiteral("synced")).toInt(), 1);
        if (received > 0)
            QCOMPARE(f.value(QStringLiteral("income"), deriveRelatedId(s.id), QStringLiteral("voided")).toInt(), 1);
        // Whatever the payment type, the debt must end at the 1,000 owed before the sale. A credit
        // of 5,000, for example, goes from 6,000 back to 1,000.
        QCOMPARE(customerOwed(f, kCustomer), 1000.0);
        const auto invoices = f.db->getInvoices(f.bizId);
        // An invoice exists only where something was put on credit. The void keeps that invoice
        // with a total of zero and does not delete it, so its number stays accounted for.
        QCOMPARE(invoices.size(), onCredit > 0 ? 1 : 0);
        if (onCredit > 0) {
            QCOMPARE(invoices.first().total, 0.0);
            QCOMPARE(invoices.first().status, Invoice::statusVoided);
        }
        // The five bags are back where they were sold, at their line's cost.
        const auto back = newBatches(f, kRice);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().locationId, kShop);
        QCOMPARE(back.first().qty, 5);
        QCOMPARE(back.first().cost, 400.0);
        QCOMPARE(itemQty(f, kRice), 10);

        QCOMPARE(auditCount(f, QStringLiteral("sale_void")), 1);
        QCOMPARE(lastAuditDetail(f, QStringLiteral("sale_void")), QStringLiteral("Voided sale of ₦5,000"));
        QVERIFY(f.waitForBackground());
        // Exactly one request is expected, so a call that is both sent at once and taken from the
        // queue again would fail here.
        QCOMPARE(f.fake.requestsTo(voidPath(s.id), "POST").size(), 1);
        // The income is voided on the service whether or not this computer holds it.
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/finance/income/%1/void/").arg(deriveRelatedId(s.id)), "POST")
                     .size(),
                 1);
        // The audit entry depends on an income row being present on this computer. For the credit
        // sales the request above still goes out, while no income entry is written to the audit
        // log.
        QCOMPARE(auditCount(f, QStringLiteral("income_void")), received > 0 ? 1 : 0);
    }

    // What a void writes and tells the service, row by row and byte by
    // byte: every row it adds, changes or removes (with each value's
    // storage type) and every request sent afterwards.
    void voidWritesExactlyTheseRowsAndRequests_data()
    {
        // Both lists hold finished lines in sorted order: for the rows, additions sort before
        // changes because "+" comes before "~". Random ids are replaced before sorting, so a new
        // expected line belongs where its text sorts, not where the void happens to write it.
        QTest::addColumn<bool>("onCredit");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("requests");
        // The sale totals 5,000 + 600 + 1,500 + 200,000 + 500 = 207,600. After 2,000 in cash,
        // 205,600 goes on credit and a refund of 600 leaves 205,000 to take back, so the debt
        // falls from 206,000 to 1,000. Four bags return, not five, since one came back earlier.
        // Two drinks return at 112.5 beside two left at 100, which averages 106.25, and the
        // combo's drink then returns at that new cost. The order of these two steps therefore
        // shows in the numbers.
        QTest::newRow("credit, returns, combo, unit, service")
            << true
            << QStringList{
                   "+ audit_log id='<id>' biz_id='<biz>' location_id='loc-shop' actor_id='owner-1' actor_name='Ada' "
                       "action='income_void' entity_type='income' entity_name='Sale QV-<sale>' detail='Voided income of "
                       "₦2,000' synced=0 created_at='2025-03-07T11:00:00.500'",
                   "+ audit_log id='<id>' biz_id='<biz>' location_id='loc-shop' actor_id='owner-1' actor_name='Ada' "
                       "action='sale_void' entity_type='sale' entity_name='QV-<sale>' detail='Voided sale of ₦207,600' "
                       "synced=0 created_at='2025-03-07T11:00:00.500'",
                   "+ customer_credits id='<id>' customer_id='c-1' amount=-205000.0 synced=0 "
                       "created_at='2025-03-07T11:00:00.500' sale_id='<sale>' sale_ref=NULL",
                   "+ device_unit_events id='<id>' unit_id='u1' kind='restocked' from_location_id=NULL "
                       "to_location_id=NULL note='' staff_id='owner-1' staff_name='Ada' created_at='2025-03-07T11:00:00.500'",
                   "+ inventory_batches id='<id>' item_id='item-drink' location_id='loc-shop' qty=1 expiry_date=NULL "
                       "cost_price=106.25 batch_no=NULL synced=0 created_at='2025-03-07T11:00:00.500' "
                       "updated_at='2025-03-07T11:00:00.500' supplier_name=NULL received_qty=NULL",
                   "+ inventory_batches id='<id>' item_id='item-drink' location_id='loc-shop' qty=2 expiry_date=NULL "
                       "cost_price=112.5 batch_no=NULL synced=0 created_at='2025-03-07T11:00:00.500' "
                       "updated_at='2025-03-07T11:00:00.500' supplier_name=NULL received_qty=NULL",
                   "+ inventory_batches id='<id>' item_id='item-rice' location_id='loc-shop' qty=1 expiry_date=NULL "
                       "cost_price=400.0 batch_no=NULL synced=0 created_at='2025-03-07T11:00:00.500' "
                       "updated_at='2025-03-07T11:00:00.500' supplier_name=NULL received_qty=NULL",
                   "+ inventory_batches id='<id>' item_id='item-rice' location_id='loc-shop' qty=4 expiry_date=NULL "
                       "cost_price=400.0 batch_no=NULL synced=0 created_at='2025-03-07T11:00:00.500' "
                       "updated_at='2025-03-07T11:00:00.500' supplier_name=NULL received_qty=NULL",
                   "+ pending_calls seq=1 biz_id='<biz>' kind='void_sale' method='POST' path='/api/sales/<sale>/void/' "
                       "body=NULL label='sale void' pin_account=NULL attempts=0 last_error=NULL "
                       "created_at='2025-03-07T11:00:00.500' touches=NULL request_id='<id>' refused_at=NULL",
                   "+ pending_calls seq=2 biz_id='<biz>' kind='void_income' method='POST' "
                       "path='/api/finance/income/<income>/void/' body=NULL label='income void' pin_account=NULL attempts=0 "
                       "last_error=NULL created_at='2025-03-07T11:00:00.500' touches=NULL request_id='<id>' refused_at=NULL",
                   "+ pending_calls seq=3 biz_id='<biz>' kind='restock_unit' method='POST' "
                       "path='/api/inventory/units/u1/restock/' body=NULL label='unit restock' pin_account=NULL attempts=0 "
                       "last_error=NULL created_at='2025-03-07T11:00:00.500' touches=NULL request_id='<id>' refused_at=NULL",
                   "~ customers id='c-1' total_owed=206000.0 -> 1000.0, updated_at='2025-03-06T10:15:30.250' -> "
                       "'2025-03-07T11:00:00.500'",
                   "~ device_units id='u1' status='sold' -> 'in_stock', sale_id='<sale>' -> NULL, "
                       "updated_at='2025-03-06T10:15:30.250' -> '2025-03-07T11:00:00.500'",
                   "~ income id='<income>' voided=0 -> 1, voided_at=NULL -> '2025-03-07T11:00:00.500'",
                   "~ inventory id='item-drink' qty=2 -> 5, cost_price=100.0 -> 106.25, "
                       "updated_at='2025-03-06T10:15:30.250' -> '2025-03-07T11:00:00.500'",
                   "~ inventory id='item-phone' qty=0 -> 1, updated_at='2025-03-06T10:15:30.250' -> "
                       "'2025-03-07T11:00:00.500'",
                   "~ inventory id='item-rice' qty=5 -> 10, updated_at='2025-03-06T10:15:30.250' -> "
                       "'2025-03-07T11:00:00.500'",
                   // Marked once the refund taken off it reached the service.
                   "~ invoices id='<id>' total=205000.0 -> 0.0, status='unpaid' -> 'voided', synced=1 -> 0, "
                       "updated_at='2025-03-06T10:15:30.250' -> '2025-03-07T11:00:00.500'",
                   "~ sales id='<sale>' voided=0 -> 1"}
            << QStringList{
                   "POST /api/audit/ "
                       "{\"action\":\"income_void\",\"actor_id\":\"owner-1\",\"actor_name\":\"Ada\",\"created_at\":\"2025-03-07T11:00:00.500\",\"detail\":\"Voided "
                       "income of ₦2,000\",\"entity_name\":\"Sale "
                       "QV-<sale>\",\"entity_type\":\"income\",\"id\":\"<id>\",\"location\":\"loc-shop\"}",
                   "POST /api/audit/ "
                       "{\"action\":\"sale_void\",\"actor_id\":\"owner-1\",\"actor_name\":\"Ada\",\"created_at\":\"2025-03-07T11:00:00.500\",\"detail\":\"Voided "
                       "sale of "
                       "₦207,600\",\"entity_name\":\"QV-<sale>\",\"entity_type\":\"sale\",\"id\":\"<id>\",\"location\":\"loc-shop\"}",
                   "POST /api/finance/income/<income>/void/",
                   "POST /api/inventory/item-drink/batches/ "
                       "{\"batch_no\":null,\"cost_price\":106.25,\"created_at\":\"2025-03-07T11:00:00.500\",\"expiry_date\":null,\"id\":\"<id>\",\"location\":\"loc-shop\",\"qty\":1}",
                   "POST /api/inventory/item-drink/batches/ "
                       "{\"batch_no\":null,\"cost_price\":112.5,\"created_at\":\"2025-03-07T11:00:00.500\",\"expiry_date\":null,\"id\":\"<id>\",\"location\":\"loc-shop\",\"qty\":2}",
                   "POST /api/inventory/item-rice/batches/ "
                       "{\"batch_no\":null,\"cost_price\":400,\"created_at\":\"2025-03-07T11:00:00.500\",\"expiry_date\":null,\"id\":\"<id>\",\"location\":\"loc-shop\",\"qty\":1}",
                   "POST /api/inventory/item-rice/batches/ "
                       "{\"batch_no\":null,\"cost_price\":400,\"created_at\":\"2025-03-07T11:00:00.500\",\"expiry_date\":null,\"id\":\"<id>\",\"location\":\"loc-shop\",\"qty\":4}",
                   "POST /api/inventory/units/u1/restock/",
                   "POST /api/messaging/customers/c-1/credit/ "
                       "{\"amount\":-205000,\"id\":\"<id>\",\"sale_id\":\"<sale>\"}",
                   "POST /api/sales/<sale>/void/"};
        // Without a location the two bags go back to the default one, even though they were taken
        // from the shop. Eight bags at 400 and two at 400.25 make 4,000.5 over ten, so the item's
        // cost moves from 400.0 to 400.05. The audit entries keep an empty location; the default
        // is filled in for the batch only.
        QTest::newRow("cash, no location")
            << false
            << QStringList{
                   "+ audit_log id='<id>' biz_id='<biz>' location_id=NULL actor_id='owner-1' actor_name='Ada' "
                       "action='income_void' entity_type='income' entity_name='Sale QV-<sale>' detail='Voided income of "
                       "₦2,000' synced=0 created_at='2025-03-07T11:00:00.500'",
                   "+ audit_log id='<id>' biz_id='<biz>' location_id=NULL actor_id='owner-1' actor_name='Ada' "
                       "action='sale_void' entity_type='sale' entity_name='QV-<sale>' detail='Voided sale of ₦2,000' "
                       "synced=0 created_at='2025-03-07T11:00:00.500'",
                   "+ inventory_batches id='<id>' item_id='item-rice' location_id='loc-main' qty=2 expiry_date=NULL "
                       "cost_price=400.25 batch_no=NULL synced=0 created_at='2025-03-07T11:00:00.500' "
                       "updated_at='2025-03-07T11:00:00.500' supplier_name=NULL received_qty=NULL",
                   "+ pending_calls seq=1 biz_id='<biz>' kind='void_sale' method='POST' path='/api/sales/<sale>/void/' "
                       "body=NULL label='sale void' pin_account=NULL attempts=0 last_error=NULL "
                       "created_at='2025-03-07T11:00:00.500' touches=NULL request_id='<id>' refused_at=NULL",
                   "+ pending_calls seq=2 biz_id='<biz>' kind='void_income' method='POST' "
                       "path='/api/finance/income/<income>/void/' body=NULL label='income void' pin_account=NULL attempts=0 "
                       "last_error=NULL created_at='2025-03-07T11:00:00.500' touches=NULL request_id='<id>' refused_at=NULL",
                   "~ income id='<income>' voided=0 -> 1, voided_at=NULL -> '2025-03-07T11:00:00.500'",
                   "~ inventory id='item-rice' qty=8 -> 10, cost_price=400.0 -> 400.05, "
                       "updated_at='2025-03-06T10:15:30.250' -> '2025-03-07T11:00:00.500'",
                   "~ sales id='<sale>' voided=0 -> 1"}
            << QStringList{
                   "POST /api/audit/ "
                       "{\"action\":\"income_void\",\"actor_id\":\"owner-1\",\"actor_name\":\"Ada\",\"created_at\":\"2025-03-07T11:00:00.500\",\"detail\":\"Voided "
                       "income of ₦2,000\",\"entity_name\":\"Sale "
                       "QV-<sale>\",\"entity_type\":\"income\",\"id\":\"<id>\",\"location\":null}",
                   "POST /api/audit/ "
                       "{\"action\":\"sale_void\",\"actor_id\":\"owner-1\",\"actor_name\":\"Ada\",\"created_at\":\"2025-03-07T11:00:00.500\",\"detail\":\"Voided "
                       "sale of "
                       "₦2,000\",\"entity_name\":\"QV-<sale>\",\"entity_type\":\"sale\",\"id\":\"<id>\",\"location\":null}",
                   "POST /api/finance/income/<income>/void/",
                   "POST /api/inventory/item-rice/batches/ "
                       "{\"batch_no\":null,\"cost_price\":400.25,\"created_at\":\"2025-03-07T11:00:00.500\",\"expiry_date\":null,\"id\":\"<id>\",\"location\":\"loc-main\",\"qty\":2}",
                   "POST /api/sales/<sale>/void/"};
    }

    void voidWritesExactlyTheseRowsAndRequests()
    {
        QFETCH(bool, onCredit);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, requests);
        // The setup runs at one fixed time and the void at a later one. Each timestamp in the
        // expected rows therefore tells which of the two wrote it.
        setClockForTesting([] { return at("2025-03-06T10:15:30.250"); });
        // The id has to be a UUID, since the income id is derived from it and a void refuses a
        // sale whose id cannot be linked that way.
        const QString saleId = QStringLiteral("0c9e8a41-7f2d-4b6a-9e13-5d2f8c7b1a60");

        StoreFixture f;
        seedStock(f);
        Sale s;
        if (onCredit) {
            seedUnit(f, QStringLiteral("u1"));
            // Owing 1,000 since January, before this sale.
            f.db->upsertCustomer(customer(f.bizId, kCustomer, 1000));
            // The start of the debt is written directly into the row. It is missing from the
            // expected changes because the customer still owes 1,000 after the void, so the date
            // must stay.
            f.sql().exec(QStringLiteral("UPDATE customers SET debt_since = '2025-01-15T08:00:00.000' WHERE id = ?"),
                         {kCustomer});
            // The lines cover each kind of goods: plain stock, stock whose line cost differs from
            // the item's, a combo, a serialized unit and a service. The service line has nothing
            // to give back and so leaves no stock row.
            s = sale(f.bizId, saleId,
                     {stockLine(kRice, 5, 1000, 400), stockLine(kDrink, 2, 300, 112.5), stockLine(kCombo, 1, 1500, 0),
                      unitLine(kPhone, QStringLiteral("u1"), 200000, 150000),
                      serviceLine(QStringLiteral("svc-wash"), 500, QStringLiteral("staff-1"))},
                     PaymentMode::split);
            // The credit part is computed from the total, 207,600 - 2,000 = 205,600, so the parts
            // keep matching the total if a line is changed.
            s.payments = {{PaymentMode::cash, 2000}, {PaymentMode::credit, s.total - 2000}};
            s.customerId = kCustomer;
            s.customerName = QStringLiteral("Mama Chidi");
            s.locationId = kShop;
        } else {
            // The line cost of 400.25 differs from the item's 400 so that the average cost visibly
            // moves when the bags return.
            s = sale(f.bizId, saleId, {stockLine(kRice, 2, 1000, 400.25)});
        }
        f.db->addSale(s);
        // Both cases record an income of 2,000: the cash part of the first sale and the whole of
        // the second, which is two bags at 1,000.
        f.db->addIncome(saleIncome(s, onCredit ? 2000 : s.total));
        // Stock is taken from the shop in both cases, although the second sale names no location.
        // This separates where goods were taken from where a void puts them.
        f.db->deductFefo(kRice, onCredit ? 5 : 2, QStringLiteral("sold"), QStringLiteral("Sale ") + s.ref, kShop);
        if (onCredit) {
            f.db->deductFefo(kDrink, 2, QStringLiteral("sold"), QStringLiteral("Sale ") + s.ref, kShop);
            // The one seeded combo is sold once. It takes a bag and a whole drink, which leaves 10
            // - 5 - 1 = 4 bags and 5 - 2 - 1 = 2 drinks.
            f.db->sellComboItem(f.db->getCombos(f.bizId).first(), 1, kShop, QStringLiteral("Sale ") + s.ref);
            f.db->sellDeviceUnit(QStringLiteral("u1"), kPhone, s.id, QStringLiteral("staff-1"), QStringLiteral("Bola"));
            f.db->addCustomerCredit(kCustomer, s.id, s.total - 2000, s.ref);
            // One bag came back; its refund came off what is owed on the
            // sale, so no money was paid out.
            AppDatabase::ProductReturnRequest bag;
            bag.bizId = f.bizId;
            bag.itemId = kRice;
            bag.itemName = QStringLiteral("Rice");
            bag.saleId = s.id;
            bag.lineIndex = 0;
            bag.qty = 1;
            // Restocking puts the bag back on the shelf, so rice stands at 5 when the void starts
            // and reaches 10 with four bags from the line and one from the combo.
            bag.restocked = true;
            bag.refundAmount = 600;
            f.db->recordProductReturn(bag);
        }
        // All sending must be over before the snapshot. Otherwise synced flags that change later
        // would appear among the changes of the void.
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        const QMap<QString, QStringList> before = everyStoredRow(f);
        setClockForTesting([] { return at("2025-03-07T11:00:00.500"); });

        f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));

        // The income id appears in rows and paths but is not stored in the sale, so it is derived
        // here again to give it a name of its own.
        const QList<std::pair<QString, QString>> names{{saleId, QStringLiteral("<sale>")},
                                                       {deriveRelatedId(saleId), QStringLiteral("<income>")},
                                                       {f.bizId, QStringLiteral("<biz>")}};
        // The second snapshot is taken before the background work runs. It catches the three
        // queued calls still in their table and the new rows with synced=0, which would both look
        // different once the service had answered.
        QStringList changed;
        for (const QString &row : changedRows(before, everyStoredRow(f)))
            changed << withNamedIds(row, names);
        changed.sort();
        QVERIFY(f.waitForBackground());
        QStringList sent;
        // Each request becomes one line of method, path and body. A request without a body ends
        // after its path, as the void calls do.
        for (const FakeService::Request &r : f.fake.requests()) {
            QString line = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
            // Parsing the body and writing it compactly again removes differences in spacing and
            // key order, so only the content is compared.
            if (!r.body.isEmpty())
                line += QLatin1Char(' ') + QString::fromUtf8(QJsonDocument::fromJson(r.body).toJson(QJsonDocument::Compact));
            sent << withNamedIds(line, names);
        }
        // The order in which requests arrive is not part of the check, only which ones were sent
        // and how often. Duplicates remain visible because sorting keeps them.
        sent.sort();
        QCOMPARE(changed, rows);
        QCOMPARE(sent, requests);
    }

    void voidSaleGivesBackTheStockOfEveryLine_data()
    {
        // The location of the sale is optional, and the second column says where the returned
        // batches must appear for it. Stock is taken from the shop in both rows.
        QTest::addColumn<std::optional<QString>>("saleLocation");
        QTest::addColumn<QString>("batchLocation");
        QTest::newRow("at the selling location") << std::optional<QString>(kShop) << kShop;
        QTest::newRow("without one: the default location") << std::optional<QString>() << kMain;
    }

    void voidSaleGivesBackTheStockOfEveryLine()
    {
        QFETCH(std::optional<QString>, saleLocation);
        QFETCH(QString, batchLocation);

        StoreFixture f;
        seedStock(f);
        seedUnit(f, QStringLiteral("u1"));
        // The last line names an item that is not in the database. The void must pass over it and
        // still finish the other lines.
        Sale s = sale(f.bizId, generateId(),
                      {serviceLine(QStringLiteral("svc-wash"), 500), unitLine(kPhone, QStringLiteral("u1"), 200000, 150000),
                       stockLine(kRice, 3, 1000, 400), stockLine(kCombo, 2, 1500, 0),
                       stockLine(QStringLiteral("item-gone"), 4, 100, 50)});
        s.locationId = saleLocation;
        f.db->addSale(s);
        f.db->sellDeviceUnit(QStringLiteral("u1"), kPhone, s.id, QStringLiteral("staff-1"), QStringLiteral("Bola"));
        f.db->deductFefo(kRice, 3, QStringLiteral("sold"), QStringLiteral("Sale ") + s.ref, kShop);
        // Two meals take 2 bags and 2 x 0.5 = 1 drink. Together with the rice line this leaves 10
        // - 3 - 2 = 5 bags and 4 drinks, which the next checks confirm before the void starts.
        f.db->sellComboItem(f.db->getCombos(f.bizId).first(), 2, kShop, QStringLiteral("Sale ") + s.ref);
        QCOMPARE(itemQty(f, kRice), 5);
        QCOMPARE(itemQty(f, kDrink), 4);
        QCOMPARE(itemQty(f, kPhone), 0);

        f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));

        // The unit is back in stock, and nothing else of the phone moves.
        QCOMPARE(f.value(QStringLiteral("device_units"), QStringLiteral("u1"), QStringLiteral("status")).toString(),
                 QStringLiteral("in_stock"));
        // The phone's quantity follows its unit and goes from 0 back to 1. It must not get a batch
        // as well, or the same phone would be counted twice.
        QCOMPARE(itemQty(f, kPhone), 1);
        QCOMPARE(batchesOf(f, kPhone), 0);
        // The rice line comes back at its own cost, the combo's components at
        // the items' cost, both where the sale was made.
        const auto rice = newBatches(f, kRice);
        // The line and the combo each write a batch of their own and are not merged. Sorted by
        // quantity, the 3 bags of the line come first and the 2 of the combo second.
        QCOMPARE(rice.size(), 2);
        QCOMPARE(rice.at(0).qty, 3);
        QCOMPARE(rice.at(0).cost, 400.0);
        QCOMPARE(rice.at(0).locationId, batchLocation);
        QCOMPARE(rice.at(1).qty, 2);
        QCOMPARE(rice.at(1).locationId, batchLocation);
        const auto drink = newBatches(f, kDrink);
        QCOMPARE(drink.size(), 1);
        QCOMPARE(drink.first().qty, 1);
        // The combo line has a cost of 0 for itself, so its components have to take their cost
        // from the items, here 100 for a drink.
        QCOMPARE(drink.first().cost, 100.0);
        QCOMPARE(itemQty(f, kRice), 10);
        QCOMPARE(itemQty(f, kDrink), 5);
        // No batch for an id that is not an item: the combo, the service, the gone item.
        for (const QString &id : {kCombo, QStringLiteral("svc-wash"), QStringLiteral("item-gone")})
            QCOMPARE(batchesOf(f, id), 0);
    }

    void voidSaleIsAllOrNothing()
    {
        StoreFixture f;
        seedStock(f);
        seedUnit(f, QStringLiteral("u1"));
        f.db->upsertCustomer(customer(f.bizId, kCustomer));
        // The phone returns as a unit and writes no batch, so the rice line is the one that runs
        // into the failing insert. It stands last, with money, credit and the phone also part of
        // the same void.
        Sale s = sale(f.bizId, generateId(),
                      {unitLine(kPhone, QStringLiteral("u1"), 200000, 150000), stockLine(kRice, 3, 1000, 400)},
                      PaymentMode::split);
        s.payments = {{PaymentMode::cash, 150000}, {PaymentMode::credit, 53000}};
        s.customerId = kCustomer;
        s.locationId = kShop;
        // The sale is written piece by piece, so income, unit, stock and credit all exist and each
        // of them could be left half undone.
        f.db->addSale(s);
        f.db->addIncome(saleIncome(s, 150000));
        f.db->sellDeviceUnit(QStringLiteral("u1"), kPhone, s.id, QStringLiteral("staff-1"), QStringLiteral("Bola"));
        f.db->deductFefo(kRice, 3, QStringLiteral("sold"), QStringLiteral("Sale ") + s.ref, kShop);
        f.db->addCustomerCredit(kCustomer, s.id, 53000, s.ref);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // The last line's stock cannot be written back.
        breakWrites(f, QStringLiteral("inventory_batches"), QStringLiteral("INSERT"));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada")));

        // Every kind of change is checked for its old value: the sale, its income, the debt, the
        // invoice, the unit and the stock. The audit log counts too, as an entry would claim a
        // void that did not happen.
        QCOMPARE(f.value(QStringLiteral("sales"), s.id, QStringLiteral("voided")).toInt(), 0);
        QCOMPARE(f.value(QStringLiteral("income"), deriveRelatedId(s.id), QStringLiteral("voided")).toInt(), 0);
        QCOMPARE(customerOwed(f, kCustomer), 53000.0);
        QCOMPARE(f.db->getInvoices(f.bizId).first().total, 53000.0);
        QCOMPARE(f.value(QStringLiteral("device_units"), QStringLiteral("u1"), QStringLiteral("status")).toString(),
                 QStringLiteral("sold"));
        QCOMPARE(itemQty(f, kPhone), 0);
        QCOMPARE(itemQty(f, kRice), 7);
        QCOMPARE(auditCount(f, QStringLiteral("sale_void")), 0);
        QCOMPARE(auditCount(f, QStringLiteral("income_void")), 0);
        QVERIFY(f.waitForBackground());
        // The wait gives a wrongly queued call time to go out, so an empty list means that nothing
        // was sent and not merely that nothing was sent yet.
        QCOMPARE(f.fake.requests().size(), 0);

        // Once the disk is fine again the void goes through whole.
        f.sql().exec(QStringLiteral("DROP TRIGGER break_inventory_batches_INSERT"));
        // The retry also shows that the failed attempt did not mark the sale as voided. A sale
        // that is already voided is skipped without an error, and the debt would then stay at
        // 53,000.
        f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));
        QCOMPARE(customerOwed(f, kCustomer), 0.0);
        QCOMPARE(itemQty(f, kPhone), 1);
        QCOMPARE(itemQty(f, kRice), 10);
    }

    void voidSaleGivesBackOnlyWhatTheCustomerStillHad()
    {
        StoreFixture f;
        seedStock(f);
        seedUnit(f, QStringLiteral("u1"));
        // This second call saves the same phone again and adds another unit, so the sale below can
        // hold two of them.
        seedUnit(f, QStringLiteral("u2"));
        Sale s = sale(f.bizId, generateId(),
                      {stockLine(kRice, 5, 1000, 400), unitLine(kPhone, QStringLiteral("u1"), 200000, 150000),
                       unitLine(kPhone, QStringLiteral("u2"), 200000, 150000)});
        s.locationId = kShop;
        f.db->addSale(s);
        // Five of the ten bags leave the shelf here, and the two that come back later bring it to
        // the 7 checked before the void.
        f.db->deductFefo(kRice, 5, QStringLiteral("sold"), QStringLiteral("Sale ") + s.ref, kShop);
        f.db->sellDeviceUnit(QStringLiteral("u1"), kPhone, s.id, QStringLiteral("staff-1"), QStringLiteral("Bola"));
        f.db->sellDeviceUnit(QStringLiteral("u2"), kPhone, s.id, QStringLiteral("staff-1"), QStringLiteral("Bola"));

        // Two bags came back onto the shelf; one phone was refunded.
        AppDatabase::ProductReturnRequest bags;
        bags.bizId = f.bizId;
        bags.itemId = kRice;
        bags.itemName = QStringLiteral("Rice");
        bags.saleId = s.id;
        bags.lineIndex = 0;
        bags.qty = 2;
        bags.restocked = true;
        f.db->recordProductReturn(bags);
        AppDatabase::DeviceReturnRequest phone;
        // This return goes through the unit's own path, which marks the phone as returned and does
        // not put it back in stock.
        phone.kind = QStringLiteral("refund");
        phone.itemId = kPhone;
        phone.saleId = s.id;
        phone.unitId = QStringLiteral("u1");
        phone.refundAmount = 1000;
        f.db->processReturn(phone);
        QCOMPARE(itemQty(f, kRice), 7);

        f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));

        // The void adds only the three bags the customer still had, 7 + 3 = 10. Giving back the
        // whole line would make 12, more than were ever stocked.
        QCOMPARE(itemQty(f, kRice), 10);
        // The refunded phone keeps its status, since the void must not undo what the return
        // decided. Only the second phone goes back into stock, which makes the quantity 1.
        QCOMPARE(f.value(QStringLiteral("device_units"), QStringLiteral("u1"), QStringLiteral("status")).toString(),
                 QStringLiteral("returned"));
        QCOMPARE(f.value(QStringLiteral("device_units"), QStringLiteral("u2"), QStringLiteral("status")).toString(),
                 QStringLiteral("in_stock"));
        QCOMPARE(itemQty(f, kPhone), 1);
    }

    // Serials written down at the till for an item stocked by batch: the
    // sale took from the batch, and the units never counted as stock.
    void voidSaleGivesBackTheBatchOfSerialsWrittenDownAtTheTill()
    {
        const QString tablet = QStringLiteral("item-tablet");
        StoreFixture f;
        addLocation(f, kMain, true);
        addLocation(f, kShop);
        // The function needs its namespace here because the variable being declared has the same
        // name and already hides it.
        InventoryItem item = stockrows::item(f.bizId, tablet, QStringLiteral("Tablet"), 30000);
        item.captureSerialAtSale = true;
        f.db->upsertInventoryItem(item);
        f.db->addBatch(batch(QStringLiteral("b-tablet"), tablet, 5, kShop, nullptr, 30000));

        SaleRecording recording;
        SaleItem first = unitLine(tablet, QStringLiteral("u1"), 50000, 30000);
        SaleItem second = unitLine(tablet, QStringLiteral("u2"), 50000, 30000);
        recording.sale = sale(f.bizId, generateId(), {first, second});
        recording.sale.locationId = kShop;
        // The two written-down tablets are deducted from the batch as a quantity. Their serials
        // travel separately as captured units, so the recording has to name both.
        recording.stock = {{tablet, 2}};
        for (const QString &unitId : {QStringLiteral("u1"), QStringLiteral("u2")}) {
            DeviceUnit captured = phoneUnit(unitId);
            captured.itemId = tablet;
            // A captured unit has no location, because it was never received into stock anywhere.
            captured.locationId.reset();
            recording.capturedUnits << captured;
        }
        // A unit of the same item that was received into stock, sold the
        // ordinary way, goes back as a unit.
        DeviceUnit received = phoneUnit(QStringLiteral("u3"));
        received.itemId = tablet;
        // This unit exists before the sale, unlike the captured ones, which recordSale stores
        // itself.
        f.db->addDeviceUnit(received, std::nullopt, std::nullopt);
        recording.sale.items << unitLine(tablet, QStringLiteral("u3"), 50000, 30000);
        // Listing the unit here and not under stock has it sold as a unit, so the batch gives up
        // two tablets for the three lines.
        recording.units = {{QStringLiteral("u3"), tablet}};
        f.db->recordSale(recording);
        // Five tablets minus the two from the batch leaves three. The received unit does not enter
        // into this figure.
        QCOMPARE(f.db->availableQtyAtLocation(tablet, kShop), 3);

        f.db->voidSale(recording.sale.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));

        // The two tablets are back on the shelf, at the sale's place and
        // cost, and the received unit is in stock again.
        QCOMPARE(f.db->availableQtyAtLocation(tablet, kShop), 5);
        QCOMPARE(f.value(QStringLiteral("device_units"), QStringLiteral("u3"), QStringLiteral("status")).toString(),
                 QStringLiteral("in_stock"));
        // The quantities are summed because the tablets may come back as one batch of two or as
        // two batches of one. Both are accepted as long as place and cost are right.
        int back = 0;
        for (const NewBatch &b : newBatches(f, tablet)) {
            QCOMPARE(b.locationId, kShop);
            QCOMPARE(b.cost, 30000.0);
            back += b.qty;
        }
        QCOMPARE(back, 2);
        // The written-down serials stay a record of the sale, not stock.
        for (const char *unitId : {"u1", "u2"}) {
            const QString id = QString::fromLatin1(unitId);
            QCOMPARE(f.value(QStringLiteral("device_units"), id, QStringLiteral("status")).toString(),
                     QStringLiteral("sold"));
            // The status alone would not show a unit that was restocked and then changed back, so
            // its events are checked as well.
            QCOMPARE(count(f, QStringLiteral("device_unit_events"), QStringLiteral("unit_id = ? AND kind = 'restocked'"),
                           {id}),
                     0);
        }
        QVERIFY(f.waitForBackground());
        // The service must not hear of a restock either, or it would count a tablet that is
        // already back in the batch.
        QVERIFY(f.fake.requestsTo(QStringLiteral("/api/inventory/units/u1/restock/"), "POST").isEmpty());
    }

    // Ids from the service or from older files need not be UUIDs; such a
    // sale has no income this computer can find, so it is not voided
    // halfway: the cashier is told, and nothing changes.
    void aSaleWhoseIdCannotBeLinkedIsNotVoided_data()
    {
        // Neither form is a UUID, so no income id can be derived from it.
        QTest::addColumn<QString>("saleId");
        QTest::newRow("a word") << QStringLiteral("sale-7");
        QTest::newRow("a number") << QStringLiteral("1042");
    }

    void aSaleWhoseIdCannotBeLinkedIsNotVoided()
    {
        QFETCH(QString, saleId);
        StoreFixture f;
        seedStock(f);
        f.db->upsertCustomer(customer(f.bizId, kCustomer));
        // The sale is on credit and has no income at all, yet it is refused just the same. The
        // form of the id decides, not whether there is money to take back.
        Sale s = sale(f.bizId, saleId, {stockLine(kRice, 3, 1000, 400)}, PaymentMode::credit);
        s.customerId = kCustomer;
        s.locationId = kShop;
        f.db->addSale(s);
        f.db->deductFefo(kRice, 3, QStringLiteral("sold"), QStringLiteral("Sale ") + s.ref, kShop);
        f.db->addCustomerCredit(kCustomer, s.id, 3000, s.ref);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // The message itself is compared, as it is shown to the cashier, so the exception is
        // caught by hand. QFAIL records the failure and leaves the test function, so the checks
        // below do not run after an unexpected void.
        try {
            f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));
            QFAIL("the sale was voided");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("This sale was recorded in a form this computer can't link to its "
                                                 "money, so it can't be voided here."));
        }
        QCOMPARE(f.value(QStringLiteral("sales"), s.id, QStringLiteral("voided")).toInt(), 0);
        // Three bags at 1,000 are still owed, and the stock stays at 10 - 3 = 7.
        QCOMPARE(customerOwed(f, kCustomer), 3000.0);
        QCOMPARE(itemQty(f, kRice), 7);
        QCOMPARE(auditCount(f, QStringLiteral("sale_void")), 0);
        QVERIFY(f.waitForBackground());
        QVERIFY(f.fake.requests().isEmpty());
    }

    void voidingTwiceChangesNothingMore()
    {
        StoreFixture f;
        seedStock(f);
        // The amount has a fraction so that the audit text can show its rounding: 12,500.40 is
        // written as ₦12,500.
        Sale s = sale(f.bizId, generateId(), {stockLine(kRice, 1, 12500.40, 400)});
        f.db->addSale(s);
        f.db->addIncome(saleIncome(s, s.total));
        f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());
        // The count is taken after the first void has put its batch back. A second void that gave
        // the bag back again would raise it by one.
        const int batches = batchesOf(f, kRice);

        f.db->voidSale(s.id, QStringLiteral("owner-1"), QStringLiteral("Ada"));
        // An unknown id is treated like a sale already voided: no exception, no rows and no audit
        // entry.
        f.db->voidSale(QStringLiteral("no-such-sale"), QStringLiteral("owner-1"), QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());

        QCOMPARE(batchesOf(f, kRice), batches);
        QCOMPARE(auditCount(f, QStringLiteral("sale_void")), 1);
        QCOMPARE(auditCount(f, QStringLiteral("income_void")), 1);
        QCOMPARE(lastAuditDetail(f, QStringLiteral("sale_void")), QStringLiteral("Voided sale of ₦12,500"));
        QCOMPARE(f.fake.requestsTo(voidPath(s.id), "POST").size(), 1);
    }

    void salesAreReadByPeriodOrPageWithoutVoidedOnes()
    {
        StoreFixture f;
        QStringList ids;
        // Four sales on four days are stored oldest first, so the index in ids follows the date.
        // The expected lists below run the other way because reads return the newest first.
        for (const char *created : {"2025-03-01T09:00:00.000", "2025-03-02T09:00:00.000", "2025-03-03T09:00:00.000",
                                    "2025-03-04T09:00:00.000"}) {
            const Sale s = sale(f.bizId, generateId(), {serviceLine(QStringLiteral("svc"), 100)}, PaymentMode::cash,
                                created);
            f.db->addSale(s);
            ids << s.id;
        }
        // A sale of another business shares the table and must not appear in any of the reads.
        Sale other = sale(QStringLiteral("other-biz"), generateId(), {serviceLine(QStringLiteral("svc"), 100)});
        f.db->addSale(other);
        // Index 2 is the sale of 3 March. It lies inside the periods read below, so its absence
        // comes from the void and not from its date.
        f.db->voidSale(ids.at(2), QStringLiteral("owner-1"), QStringLiteral("Ada"));

        auto idsOf = [](const QList<Sale> &sales) {
            QStringList out;
            for (const Sale &s : sales)
                out << s.id;
            return out;
        };
        // Both ends of the period count.
        QCOMPARE(idsOf(f.db->getSales(f.bizId, at("2025-03-02T09:00:00.000"), at("2025-03-04T09:00:00.000"))),
                 QStringList({ids.at(3), ids.at(1)}));
        // The start is one millisecond after the second sale and the end lies before the fourth.
        // Only the voided sale falls between them, so the list is empty.
        QCOMPARE(idsOf(f.db->getSales(f.bizId, at("2025-03-02T09:00:00.001"), at("2025-03-03T23:00:00.000"))),
                 QStringList());
        // A voided sale takes up no place in a page. With three valid sales left, the first two
        // fill this page and the next read returns the remaining one.
        QCOMPARE(idsOf(f.db->getSalesPage(f.bizId, 2)), QStringList({ids.at(3), ids.at(1)}));
        QCOMPARE(idsOf(f.db->getSalesPage(f.bizId, 2, 2)), QStringList({ids.at(0)}));
        const Sale read = f.db->getSalesPage(f.bizId, 1).first();
        QCOMPARE(read.items.size(), 1);
        QVERIFY(read.items.first().isService);
        QVERIFY(read.payments.isEmpty());

        // The same period read on a worker's own connection.
        const QList<Sale> offThread = waitTask(
            f.db->getSalesOffThread(f.bizId, at("2025-03-02T09:00:00.000"), at("2025-03-04T09:00:00.000")));
        QCOMPARE(idsOf(offThread), QStringList({ids.at(3), ids.at(1)}));
        // The whole content is compared, not only the ids, so a column that the worker's read
        // leaves out would show. Start and end may be the same instant because both ends count.
        QCOMPARE(offThread.first().toJson(), f.db->getSales(f.bizId, at("2025-03-04T09:00:00.000"),
                                                            at("2025-03-04T09:00:00.000")).first().toJson());
    }

    // A search through the pages: the newest that match, up to the limit,
    // found past the first page of reads, never voided ones; a read that
    // fails throws to the awaiting caller.
    void salesAreFoundPageByPageOffThread()
    {
        StoreFixture f;
        QStringList ids;
        {
            // One transaction around all inserts avoids 603 separate commits. It has to be
            // committed before the searches, since they read on another connection, which sees
            // committed rows only.
            Transaction tx(*f.db);
            for (int i = 0; i < 603; ++i) {
                Sale s = sale(f.bizId, generateId(), {serviceLine(QStringLiteral("svc"), 100)}, PaymentMode::cash);
                // The sales lie one minute apart in the order of their index, so a higher index is
                // always a newer sale.
                s.createdAt = at("2025-01-01T00:00:00.000").addSecs(60 * i);
                // The name falls on the indexes 1, 201, 401 and 601, spread wide so that a search
                // has to read far beyond the newest sales to find them all.
                s.customerName = i % 200 == 1 ? QStringLiteral("Old Friend") : QStringLiteral("Walk-in");
                f.db->addSale(s);
                ids << s.id;
            }
            tx.commit();
        }
        // One of the four matches is voided, which leaves 601, 201 and 1.
        f.db->voidSale(ids.at(401), QStringLiteral("owner-1"), QStringLiteral("Ada"));
        const auto isFriend = [](const Sale &s) { return s.customerName == QStringLiteral("Old Friend"); };
        QStringList found;
        // The limit of 30 is higher than the number of matches, so this search must run to the
        // oldest sale and then end by itself.
        for (const Sale &s : waitTask(f.db->findSalesOffThread(f.bizId, isFriend, 30)))
            found << s.id;
        QCOMPARE(found, QStringList({ids.at(601), ids.at(201), ids.at(1)}));
        found.clear();
        // With a limit of 2 the search returns the two newest matches and leaves out the oldest
        // one.
        for (const Sale &s : waitTask(f.db->findSalesOffThread(f.bizId, isFriend, 2)))
            found << s.id;
        QCOMPARE(found, QStringList({ids.at(601), ids.at(201)}));
        // An empty function means no filter, so the first result is simply the newest sale stored.
        QCOMPARE(waitTask(f.db->findSalesOffThread(f.bizId, {}, 5)).first().id, ids.last());

        // Renaming the table makes any read of it fail. This comes last because nothing in this
        // fixture can read sales afterwards.
        f.sql().exec(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
        QVERIFY_THROWS_EXCEPTION(std::exception, waitTask(f.db->findSalesOffThread(f.bizId, {}, 5)));
        QVERIFY_THROWS_EXCEPTION(std::exception, waitTask(f.db->getSalesOffThread(f.bizId, at("2025-01-01T00:00:00.000"),
                                                                                 at("2025-02-01T00:00:00.000"))));
    }

    // A conversion of a quote the service holds tells it only that (a
    // PATCH of its status and sale, kept in the outbox until sent); one the
    // service does not hold yet (its first push failed) goes whole.
    void proformasAreStoredConvertedAndTold_data()
    {
        // Held says whether the first push of the quote succeeded, which decides how its
        // conversion is sent.
        QTest::addColumn<bool>("held");
        QTest::newRow("held by the service") << true;
        QTest::newRow("not sent yet") << false;
    }
    void proformasAreStoredConvertedAndTold()
    {
        QFETCH(bool, held);
        StoreFixture f;
        ProformaInvoice p;
        p.id = QStringLiteral("pf-1");
        p.bizId = f.bizId;
        p.ref = QStringLiteral("QV123");
        p.customerName = QStringLiteral("Tunde");
        p.items = {{QStringLiteral("Printing"), 2, 1500}};
        p.taxRate = 7.5;
        p.validUntil = at("2025-04-01T00:00:00.000");
        p.createdAt = at("2025-03-01T09:00:00.000");
        // This reply must be set before addProforma, as the push starts from there. It leaves the
        // quote stored here and unknown to the service.
        if (!held)
            f.fake.scriptReply(QStringLiteral("/api/proforma/"), {500, QJsonObject{{"detail", "down"}}});
        f.db->addProforma(p);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("proforma_invoices"), p.id, QStringLiteral("synced")).toInt(), held ? 1 : 0);
        QCOMPARE(f.db->proformaHeldByService(p.id), held);
        f.fake.clearRequests();

        const QString patchPath = QStringLiteral("/api/proforma/pf-1/");
        // The first PATCH is answered with 503 to force a second attempt. For a quote the service
        // does not hold no PATCH is sent, and the reply goes unused.
        f.fake.scriptReply(patchPath, {503, QJsonObject{{"detail", "down"}}}, 1, "PATCH");
        f.db->markProformaConverted(p.id, QStringLiteral("sale-9"));
        // Converting an unknown id neither throws nor sends anything, which the request counts
        // below confirm.
        f.db->markProformaConverted(QStringLiteral("no-such"), QStringLiteral("sale-11"));
        // The wait lets the first attempt go out and fail. Draining the queue afterwards sends
        // what is still waiting, so both steps are needed for the second PATCH.
        QVERIFY(f.waitForBackground());
        waitTask(background::drainPendingCalls(*f.db));
        QCOMPARE(f.value(QStringLiteral("proforma_invoices"), p.id, QStringLiteral("synced")).toInt(), 1);
        const auto bodies = bodiesTo(f, QStringLiteral("/api/proforma/"));
        const auto patches = f.fake.requestsTo(patchPath, "PATCH");
        if (held) {
            // The failed send waited in the outbox and went again.
            QVERIFY(bodies.isEmpty());
            // The failed attempt and the repeated one make two, and the queue is empty afterwards
            // because the call was removed once it succeeded.
            QCOMPARE(patches.size(), 2);
            QCOMPARE(patches.last().jsonObject(), (QJsonObject{{"converted", true}, {"converted_sale_id", "sale-9"}}));
            QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls")).toInt(), 0);
        } else {
            // A PATCH would have nothing to change at the service here, so the whole quote goes
            // out once, already marked as converted.
            QVERIFY(patches.isEmpty());
            QCOMPARE(bodies.size(), 1);
            QCOMPARE(bodies.last().value("converted"), QJsonValue(true));
            QCOMPARE(bodies.last().value("converted_sale_id").toString(), QStringLiteral("sale-9"));
            QCOMPARE(bodies.last().value("items").toArray().first().toObject().value("name").toString(),
                     QStringLiteral("Printing"));
        }
        // Both ways must end the same at the service: the quote is converted, names its sale and
        // still has its customer.
        const QJsonObject atService = f.fake.collection(QStringLiteral("/api/proforma/")).first();
        QCOMPARE(atService.value("converted"), QJsonValue(true));
        QCOMPARE(atService.value("converted_sale_id").toString(), QStringLiteral("sale-9"));
        QCOMPARE(atService.value("customer_name").toString(), QStringLiteral("Tunde"));

        const auto stored = f.db->getProformas(f.bizId);
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.first().converted);
        QCOMPARE(stored.first().convertedSaleId, std::optional<QString>(QStringLiteral("sale-9")));
        QCOMPARE(stored.first().items.first().qty, 2);
    }

    // Two computers edit one quote: each save tells the service only what
    // it changed, and its lines go over the lines as stored now, so a phone
    // added on one computer and a line added on the other both stay. An
    // edit never carries the converted state: one saved after the other
    // computer converted the quote leaves it converted at the service.
    void aProformaEditSendsOnlyWhatItChanged()
    {
        StoreFixture f;
        // This is the quote as the form first showed it. The edit below is compared with it to
        // find out what the user changed.
        ProformaInvoice opened;
        opened.id = QStringLiteral("pf-1");
        opened.bizId = f.bizId;
        opened.ref = QStringLiteral("QV123");
        opened.customerName = QStringLiteral("Bola Ade");
        opened.items = {{QStringLiteral("Printing"), 2, 1500}};
        opened.validUntil = at("2025-04-01T00:00:00.000");
        opened.createdAt = at("2025-03-01T09:00:00.000");
        f.db->addProforma(opened);
        QVERIFY(f.waitForBackground());

        // The other computer added a phone and a line, then converted it;
        // a pull brought its line here while the form was open.
        waitTask(f.api->pushProforma(QJsonObject{{"id", "pf-1"}, {"customer_phone", "08031112222"}}));
        // The conversion is known to the service only. The row on this computer still says not
        // converted, so the edit is accepted and not refused.
        waitTask(f.api->pushProforma(QJsonObject{{"id", "pf-1"}, {"converted", true}, {"converted_sale_id", "sale-there"}}));
        ProformaInvoice pulled = opened;
        pulled.items << ProformaItem{QStringLiteral("Binding"), 1, 800};
        // The line is written straight into the table, as a pull would leave it, without a push of
        // its own. Opened keeps the old lines and so differs from the stored row.
        f.sql().exec(QStringLiteral("UPDATE proforma_invoices SET items = ? WHERE id = 'pf-1'"),
                     {QString::fromUtf8(QJsonDocument(pulled.toJson().value("items").toArray()).toJson(QJsonDocument::Compact))});
        f.fake.clearRequests();

        // The edit starts from the opened quote and knows nothing of the Binding line. Saving its
        // list as it stands would drop that line.
        ProformaInvoice edited = opened;
        edited.items = {{QStringLiteral("Printing"), 3, 1500}, {QStringLiteral("Lamination"), 1, 500}};
        edited.discount = 100;
        // Three versions meet here: opened, edited and the stored row. Printing goes from 2 to 3
        // by the edit, Binding stays because the edit did not remove it, and Lamination is added
        // after it.
        const ProformaInvoice saved = f.db->saveProformaEdit(opened, edited);
        QVERIFY(f.waitForBackground());

        const QList<ProformaItem> lines{{QStringLiteral("Printing"), 3, 1500},
                                        {QStringLiteral("Binding"), 1, 800},
                                        {QStringLiteral("Lamination"), 1, 500}};
        // Lines are compared as name and quantity, such as "Printing x3", so the order counts as
        // well while prices are not looked at.
        const auto names = [](const QList<ProformaItem> &items) {
            QStringList out;
            for (const ProformaItem &line : items)
                out << line.name + QStringLiteral(" x") + QString::number(line.qty);
            return out;
        };
        QCOMPARE(names(saved.items), names(lines));
        QCOMPARE(names(f.db->getProformas(f.bizId).first().items), names(lines));
        const auto bodies = bodiesTo(f, QStringLiteral("/api/proforma/"));
        QCOMPARE(bodies.size(), 1);
        // Only the id and the two changed fields are sent. With the phone or the converted state
        // in the body, the older values held here would overwrite what the other computer saved.
        QCOMPARE(bodies.first().keys(), QStringList({"discount", "id", "items"}));
        const QJsonObject atService = f.fake.collection(QStringLiteral("/api/proforma/")).first();
        QCOMPARE(atService.value("customer_phone").toString(), QStringLiteral("08031112222"));
        QCOMPARE(atService.value("items").toArray().size(), 3);
        QCOMPARE(atService.value("converted"), QJsonValue(true));
        QCOMPARE(atService.value("converted_sale_id").toString(), QStringLiteral("sale-there"));
    }

    // A converted quote is not edited: refused with a sentence, nothing
    // written or sent.
    void anEditOfAConvertedProformaIsRefused()
    {
        StoreFixture f;
        ProformaInvoice opened;
        opened.id = QStringLiteral("pf-1");
        opened.bizId = f.bizId;
        opened.ref = QStringLiteral("QV123");
        opened.customerName = QStringLiteral("Bola Ade");
        opened.items = {{QStringLiteral("Printing"), 2, 1500}};
        opened.validUntil = at("2025-04-01T00:00:00.000");
        opened.createdAt = at("2025-03-01T09:00:00.000");
        f.db->addProforma(opened);
        // The conversion is queued as a call, so the queue is drained as well as waited for.
        // Otherwise a late request could be mistaken for one sent by the refused edit.
        f.db->markProformaConverted(opened.id, QStringLiteral("sale-9"));
        QVERIFY(f.waitForBackground());
        waitTask(background::drainPendingCalls(*f.db));
        f.fake.clearRequests();

        // The copy comes from the opened quote, which still says not converted. The refusal must
        // therefore rest on the stored row and not on what the caller passes in.
        ProformaInvoice edited = opened;
        edited.customerPhone = QStringLiteral("08031112222");
        try {
            f.db->saveProformaEdit(opened, edited);
            QFAIL("the edit was saved");
        } catch (const AppError &refused) {
            QCOMPARE(refused.message(),
                     QStringLiteral("This proforma was already converted to a sale, so it can no longer be edited."));
        }
        QVERIFY(f.waitForBackground());
        const ProformaInvoice stored = f.db->getProformas(f.bizId).first();
        QVERIFY(stored.converted);
        // The stored phone is still absent, which shows that the edit was refused before any
        // write.
        QCOMPARE(stored.customerPhone, std::nullopt);
        QVERIFY(f.fake.requests().isEmpty());
    }

    void proformasAreReadNewestFirstUpToTheLimit()
    {
        StoreFixture f;
        for (int i = 0; i < 5; ++i) {
            ProformaInvoice p;
            p.id = QStringLiteral("pf-%1").arg(i);
            p.bizId = f.bizId;
            p.ref = p.id;
            p.customerName = QStringLiteral("Tunde");
            p.validUntil = at("2025-04-01T00:00:00.000");
            // The dates rise with the index from 1 to 5 March, so pf-4 is the newest and a read
            // must turn the order of storing around.
            p.createdAt = DateTime::fromLocal(2025, 3, 1 + i, 9, 0);
            // The oldest quote is marked as converted and still counts in the full read below,
            // since the list does not filter by that state.
            p.converted = i == 0;
            f.db->addProforma(p);
        }
        // A limit of 3 keeps the newest ones, pf-4 down to pf-2, and cuts off the older end.
        const auto page = f.db->getProformas(f.bizId, 3);
        QCOMPARE(page.size(), 3);
        QCOMPARE(page.first().id, QStringLiteral("pf-4"));
        QCOMPARE(page.last().id, QStringLiteral("pf-2"));
        QCOMPARE(f.db->getProformas(f.bizId).size(), 5);
    }

    void servicesAreSavedWholeAndListedActiveOrNot()
    {
        StoreFixture f;
        Service wash;
        wash.id = QStringLiteral("svc-wash");
        wash.bizId = f.bizId;
        wash.name = QStringLiteral("Wash");
        wash.price = 1500;
        wash.costPrice = 200;
        wash.createdAt = at("2025-03-01T09:00:00.000");
        // The second service is a copy with its own id and name, so price, cost and creation time
        // are the same for both.
        Service braid = wash;
        braid.id = QStringLiteral("svc-braid");
        braid.name = QStringLiteral("Braiding");
        f.db->upsertService(wash);
        // copyWith changes the one field and leaves braid itself active, so what is stored differs
        // from the variable here.
        f.db->upsertService(braid.copyWith({.active = false}));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("services"), wash.id, QStringLiteral("synced")).toInt(), 1);

        const auto services = f.db->getServices(f.bizId);
        // The inactive service is listed too, so a caller that offers services for sale has to
        // check the flag itself. It comes first although it was saved second.
        QCOMPARE(services.size(), 2);
        QCOMPARE(services.first().name, QStringLiteral("Braiding"));
        QVERIFY(!services.first().active);

        const auto bodies = bodiesTo(f, QStringLiteral("/api/inventory/services/"));
        QCOMPARE(bodies.size(), 2);
        // The body is compared as a whole, so it also shows that empty and default values are sent
        // and not left out. Neither the business nor the creation time is part of it.
        QCOMPARE(bodies.last(), (QJsonObject{{"id", "svc-braid"},
                                             {"name", "Braiding"},
                                             {"emoji", Service::defaultEmoji},
                                             {"category", ""},
                                             {"price", 1500},
                                             {"cost_price", 200},
                                             {"color", Service::defaultColor},
                                             {"active", false}}));

        // Saving again writes the whole row, pending until pushed.
        f.fake.scriptReply(QStringLiteral("/api/inventory/services/"), {500, QJsonObject{}});
        // The row was synced before this change. After the failed push it reads 0 again while the
        // new price is kept, so the change is not lost and still counts as unsent.
        wash.price = 2000;
        f.db->upsertService(wash);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("services"), wash.id, QStringLiteral("synced")).toInt(), 0);
        QCOMPARE(f.value(QStringLiteral("services"), wash.id, QStringLiteral("price")).toDouble(), 2000.0);
    }
};

// Starts the tests with a QCoreApplication and no graphical parts, which still gives the
// background work an event loop. The .moc file is included below because a class with Q_OBJECT
// defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestStoreSales)
#include "tst_store_sales.moc"
