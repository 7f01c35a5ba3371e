#include "core/storage/sync_result.h"
#include "features/returns/exchange_recorder.h"
#include "features/sales/proforma_conversion.h"
#include "features/sales/sale_recorder.h"
#include "core/storage/stock_lines.h"
#include "shared/models/app_notification.h"
#include "shared/models/finance.h"
#include "shared/models/production_batch.h"
#include "shared/models/waybill.h"
#include "shared/utils/app_error.h"
#include "support/sale_rows.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace stockrows;
using namespace salerows;

namespace {

const QString kWarehouse = QStringLiteral("loc-wh");
const QString kTablet = QStringLiteral("item-tablet");
const QString kDrink = QStringLiteral("item-drink");
const QString kMeal = QStringLiteral("combo-meal");

// Rice (10 at the shop, 10 at the main branch, the default), drinks (5 at
// the shop), tablets that capture serials at sale (5 at the shop), a meal
// combo of one rice and half a drink, and a customer.
void seed(StoreFixture &f)
{
    addLocation(f, kMain, true);
    addLocation(f, kShop);
    addLocation(f, kWarehouse, false, Location::typeWarehouse);
    f.db->upsertInventoryItem(item(f.bizId, kRice, QStringLiteral("Rice"), 400));
    f.db->upsertInventoryItem(item(f.bizId, kDrink, QStringLiteral("Drink"), 100));
    InventoryItem tablet = item(f.bizId, kTablet, QStringLiteral("Tablet"), 30000);
    tablet.captureSerialAtSale = true;
    f.db->upsertInventoryItem(tablet);
    f.db->addBatch(batch(QStringLiteral("b-rice-shop"), kRice, 10, kShop, nullptr, 400));
    f.db->addBatch(batch(QStringLiteral("b-rice-main"), kRice, 10, kMain, nullptr, 400));
    f.db->addBatch(batch(QStringLiteral("b-drink"), kDrink, 5, kShop, nullptr, 100));
    f.db->addBatch(batch(QStringLiteral("b-tablet"), kTablet, 5, kShop, nullptr, 30000));
    Combo combo;
    combo.id = kMeal;
    combo.bizId = f.bizId;
    combo.name = QStringLiteral("Meal");
    combo.price = 1500;
    combo.components = {{kRice, QStringLiteral("Rice"), 1}, {kDrink, QStringLiteral("Drink"), 0.5}};
    combo.createdAt = at("2025-01-01T08:00:00.000");
    f.db->upsertCombo(combo);
    f.db->upsertCustomer(customer(f.bizId, kCustomer));
}

CartItem stockItem(const QString &id, const QString &name, double price, int qty, double cost)
{
    CartItem line;
    line.productId = id;
    line.name = name;
    line.price = price;
    line.qty = qty;
    line.fromInv = true;
    line.costPrice = cost;
    return line;
}

CartItem comboLine(int qty)
{
    CartItem line;
    line.productId = kMeal;
    line.name = QStringLiteral("Meal");
    line.price = 1500;
    line.qty = qty;
    line.isCombo = true;
    return line;
}

DeviceUnit captured(const QString &id)
{
    DeviceUnit unit;
    unit.id = id;
    unit.itemId = kTablet;
    unit.serialNo = QStringLiteral("SN-") + id;
    unit.specs = {{QStringLiteral("RAM"), QStringLiteral("4GB")}};
    unit.createdAt = at("2025-03-05T09:07:00.000");
    unit.updatedAt = unit.createdAt;
    return unit;
}

SaleSetting setting(StoreFixture &f, bool vat, bool warehouse, AppDatabase *on = nullptr)
{
    AppDatabase &db = on ? *on : *f.db;
    SaleSetting s;
    Business business;
    business.id = f.bizId;
    business.name = QStringLiteral("Mama Put");
    business.modules = {QStringLiteral("inventory")};
    if (warehouse)
        business.modules << QStringLiteral("warehouse");
    business.vatEnabled = vat;
    business.vatRate = 7.5;
    s.business = business;
    AppUser user;
    user.id = QStringLiteral("staff-1");
    user.bizId = f.bizId;
    user.name = QStringLiteral("Bola");
    s.user = user;
    s.locations = db.getLocations(f.bizId);
    s.combos = db.getCombos(f.bizId);
    s.inventory = db.getInventory(f.bizId);
    return s;
}

double riceAt(StoreFixture &f, const QString &locationId)
{
    return f.sql()
        .scalar(QStringLiteral("SELECT COALESCE(SUM(qty), 0) FROM inventory_batches WHERE item_id = ? AND location_id = ?"),
                {kRice, locationId})
        .toDouble();
}

// Everything of the business that a sale can change, as one text.
QString footprint(StoreFixture &f)
{
    QStringList parts;
    for (const char *table : {"sales", "income", "customer_credits", "invoices", "device_units", "pending_calls"})
        parts << QString::number(count(f, QString::fromLatin1(table)));
    for (const QJsonObject &row : f.sql().select(QStringLiteral("SELECT id, qty FROM inventory_batches ORDER BY id"), {}))
        parts << row.value("id").toString() + QLatin1Char('=') + QString::number(row.value("qty").toInt());
    parts << QString::number(customerOwed(f, kCustomer));
    return parts.join(QLatin1Char(' '));
}


// --- one-time acts asked of the service first ---

// An act asked of the service before it is stored here, done as its screen
// does it, on either store.
struct AskedAct
{
    QString path;
    QByteArray method;
    std::function<QCoro::Task<void>(AppDatabase &)> perform;
    // What it left on a store, in words: the same whether it was done once
    // or settled once.
    std::function<QStringList(AppDatabase &)> recorded;
};

QStringList countsOf(AppDatabase &db, std::initializer_list<const char *> tables)
{
    QStringList counts;
    for (const char *table : tables)
        counts << QStringLiteral("%1 %2").arg(
            AppDatabaseTestAccess(db).scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt())
                      .arg(QLatin1String(table));
    return counts;
}

// Phone u-809 in stock at the shop, and the act that sells it at the
// service first.
AskedAct sellingAPhone(StoreFixture &f)
{
    InventoryItem phone = item(f.bizId, kPhone, QStringLiteral("Tecno Spark"), 90000);
    phone.isSerialized = true;
    f.db->upsertInventoryItem(phone);
    f.db->addDeviceUnit(phoneUnit(QStringLiteral("u-809")), std::nullopt, std::nullopt);
    AskedAct act;
    act.path = QStringLiteral("/api/inventory/units/u-809/sell/");
    act.method = "POST";
    return act;
}

// Phone u-809: its status and whether its sale is held.
QString phoneFact(AppDatabase &db)
{
    return AppDatabaseTestAccess(db)
        .scalar(QStringLiteral("SELECT u.status || CASE WHEN s.id IS NULL THEN ' to no sale' "
                               "ELSE ' to its sale' END FROM device_units u LEFT JOIN sales s "
                               "ON s.id = u.sale_id WHERE u.id = 'u-809'"))
        .toString();
}

// A phone of the service's sold at the counter, cash.
AskedAct phoneSale(StoreFixture &f)
{
    AskedAct act = sellingAPhone(f);
    act.perform = [&f](AppDatabase &db) -> QCoro::Task<void> {
        // Named as the counter names a phone's line.
        CartItem line = stockItem(kPhone, QStringLiteral("Tecno Spark (SN-u-809)"), 200000, 1, 150000);
        line.unitId = QStringLiteral("u-809");
        line.serialNo = QStringLiteral("SN-u-809");
        SaleSnapshot snapshot = SaleSnapshot::begin({line}, 0, {}, PaymentMode::cash);
        const SaleSetting s = setting(f, false, false, &db);
        SaleRecorder recorder(db, SaleRoad::counterSale());
        co_await sellUnitsFirst(db, snapshot, keepSaleOf(db, recorder, s));
        recordAfterUnitsSold(db, recorder, snapshot, s);
    };
    act.recorded = [](AppDatabase &db) {
        QStringList facts = countsOf(db, {"sales", "income", "service_intents"});
        facts << phoneFact(db);
        return facts;
    };
    return act;
}

// Two bags of rice brought back (worth 1,000) for phone u-809 of the
// service's, the rest paid in cash.
AskedAct exchangeForAPhone(StoreFixture &f)
{
    AskedAct act = sellingAPhone(f);
    act.perform = [&f](AppDatabase &db) -> QCoro::Task<void> {
        ExchangeOrder order;
        order.tradeIn = *db.getInventoryItemById(kRice);
        order.tradeInQty = 2;
        order.reason = QStringLiteral("Wrong size");
        order.tradeInValue = 1000;
        order.replacement = *db.getInventoryItemById(kPhone);
        order.replacementUnit = db.getDeviceUnitById(QStringLiteral("u-809"));
        SaleSnapshot attempt = ExchangeRecorder::begin(order);
        const SaleSetting s = setting(f, false, false, &db);
        ExchangeRecorder exchange(db);
        co_await sellUnitsFirst(db, attempt, [&](const SaleSnapshot &asked) { exchange.keepIntent(order, asked, s); });
        exchange.record(order, attempt, s);
    };
    act.recorded = [](AppDatabase &db) {
        QStringList facts = countsOf(db, {"sales", "product_returns", "income", "service_intents"});
        facts << phoneFact(db);
        facts << QStringLiteral("%1 rice").arg(
            AppDatabaseTestAccess(db)
                .scalar(QStringLiteral("SELECT SUM(qty) FROM inventory_batches WHERE item_id = ?"), {kRice})
                .toInt());
        return facts;
    };
    return act;
}

// A quotation of the service's for 2 bags of rice, converted for cash.
AskedAct proformaConversion(StoreFixture &f)
{
    ProformaInvoice quotation;
    quotation.id = QStringLiteral("pf-1");
    quotation.bizId = f.bizId;
    quotation.ref = QStringLiteral("QV12345678ABC");
    quotation.customerName = QStringLiteral("Mama Chidi");
    ProformaItem rice;
    rice.name = QStringLiteral("Rice");
    rice.qty = 2;
    rice.price = 1000;
    quotation.items = {rice};
    quotation.validUntil = at("2025-03-12T08:00:00.000");
    quotation.createdAt = at("2025-03-05T08:00:00.000");
    f.db->addProforma(quotation);
    AskedAct act;
    act.path = QStringLiteral("/api/proforma/pf-1/");
    act.method = "PATCH";
    act.perform = [&f, quotation](AppDatabase &db) -> QCoro::Task<void> {
        ConversionContext context;
        context.bizId = f.bizId;
        context.modules = {QStringLiteral("inventory")};
        context.staffId = f.ownerId;
        context.staffName = QStringLiteral("Bola");
        context.inventory = db.getInventory(f.bizId);
        context.customers = db.getCustomers(f.bizId);
        context.locations = db.getLocations(f.bizId);
        context.effectiveLocationId = kShop;
        context.now = nowLocal();
        const QString cash = PaymentMode::cash;
        const std::shared_ptr<ConversionAtService> attempt = std::make_shared<ConversionAtService>();
        co_await convertProformaAskingFirst(db, quotation, cash, context, attempt);
    };
    act.recorded = [](AppDatabase &db) {
        QStringList facts = countsOf(db, {"sales", "income", "service_intents"});
        AppDatabaseTestAccess sql(db);
        facts << QStringLiteral("converted into %1").arg(
                     sql.scalar(QStringLiteral("SELECT COUNT(*) FROM proforma_invoices p JOIN sales s "
                                               "ON s.id = p.converted_sale_id WHERE p.converted = 1"))
                         .toInt())
              << QStringLiteral("%1 rice at the shop")
                     .arg(sql.scalar(QStringLiteral("SELECT SUM(qty) FROM inventory_batches WHERE item_id = ? "
                                                    "AND location_id = ?"),
                                     {kRice, kShop})
                              .toInt());
        return facts;
    };
    return act;
}

// A run of cakes from 3 bags of rice (17 left), waiting for its output.
QString cakeRun(StoreFixture &f, const QString &cake)
{
    f.db->upsertInventoryItem(item(f.bizId, cake, QStringLiteral("Rice Cake"), 0));
    return f.db
        ->produceBatch(*f.db->getInventoryItemById(cake), kShop, {{*f.db->getInventoryItemById(kRice), 3.0}},
                       QStringLiteral("Morning"), QStringLiteral("staff-1"), 0, QStringLiteral("Bola"))
        .id;
}

// That run deleted: its rice comes back.
AskedAct runDelete(StoreFixture &f)
{
    const QString runId = cakeRun(f, QStringLiteral("item-cake"));
    AskedAct act;
    act.path = QStringLiteral("/api/production/batches/") + runId + u'/';
    act.method = "DELETE";
    act.perform = [runId](AppDatabase &db) -> QCoro::Task<void> { co_await db.deleteProductionRun(runId); };
    act.recorded = [](AppDatabase &db) {
        AppDatabaseTestAccess sql(db);
        QStringList facts = countsOf(db, {"service_intents", "production_batches"});
        facts << QStringLiteral("%1 rice").arg(
            sql.scalar(QStringLiteral("SELECT SUM(qty) FROM inventory_batches WHERE item_id = ?"), {kRice}).toInt());
        return facts;
    };
    return act;
}

// That run's output of 4 cakes recorded.
AskedAct runOutput(StoreFixture &f)
{
    const QString cake = QStringLiteral("item-cake");
    const QString runId = cakeRun(f, cake);
    AskedAct act;
    act.path = QStringLiteral("/api/production/batches/") + runId + QStringLiteral("/complete/");
    act.method = "POST";
    act.perform = [runId](AppDatabase &db) -> QCoro::Task<void> {
        AppDatabase::ProductionOutput output;
        output.qtyProduced = 4;
        output.locationId = kShop;
        output.manufactureDate = nowLocal();
        co_await db.recordProductionOutput(runId, output);
    };
    act.recorded = [cake](AppDatabase &db) {
        AppDatabaseTestAccess sql(db);
        QStringList facts = countsOf(db, {"service_intents"});
        facts << QStringLiteral("%1 made, %2 cakes in stock")
                     .arg(sql.scalar(QStringLiteral("SELECT COALESCE(SUM(qty_produced), 0) FROM production_batches"))
                              .toInt())
                     .arg(sql.scalar(QStringLiteral("SELECT COALESCE(SUM(qty), 0) FROM inventory_batches WHERE item_id = ?"),
                                     {cake})
                              .toInt());
        return facts;
    };
    return act;
}

// The rice at the shop and at the main branch, in words.
QStringList riceAtPlaces(AppDatabase &db)
{
    QStringList facts;
    for (const QString &place : {kShop, kMain})
        facts << QStringLiteral("%1 rice at %2")
                     .arg(AppDatabaseTestAccess(db)
                              .scalar(QStringLiteral("SELECT COALESCE(SUM(qty), 0) FROM inventory_batches "
                                                     "WHERE item_id = ? AND location_id = ?"),
                                      {kRice, place})
                              .toInt())
                     .arg(place);
    return facts;
}

// 4 bags of rice moved from the shop to the main branch, as the transfer
// sheet moves them.
AskedAct transfer(StoreFixture &)
{
    AskedAct act;
    act.path = QStringLiteral("/api/inventory/batches/b-rice-shop/transfer/");
    act.method = "POST";
    act.perform = [](AppDatabase &db) -> QCoro::Task<void> {
        const QString batchId = QStringLiteral("b-rice-shop");
        const QString note = QStringLiteral("For the weekend");
        const QString key = generateId();
        const bool moved = co_await db.transferBatchAtService(batchId, kMain, 4, note, key);
        db.transferBatch(batchId, kMain, 4, note, moved, key);
    };
    act.recorded = [](AppDatabase &db) {
        return countsOf(db, {"service_intents"}) + riceAtPlaces(db);
    };
    return act;
}

// The rice at the shop and at the main branch as the service holds it, in
// the words of riceAtPlaces.
QStringList riceAtPlacesAtService(StoreFixture &f)
{
    QHash<QString, qint64> held;
    for (const QJsonObject &item : f.fake.collection(QStringLiteral("/api/inventory/"))) {
        if (item.value(QStringLiteral("id")).toString() != kRice)
            continue;
        for (const QJsonValue &batch : item.value(QStringLiteral("batches")).toArray())
            held[batch.toObject().value(QStringLiteral("location")).toString()] +=
                batch.toObject().value(QStringLiteral("qty")).toInteger();
    }
    QStringList facts;
    for (const QString &place : {kShop, kMain})
        facts << QStringLiteral("%1 rice at %2").arg(held.value(place)).arg(place);
    return facts;
}

// The shipment's waybills and the rice at both places, in words.
QStringList shipmentFacts(AppDatabase &db)
{
    QStringList facts = countsOf(db, {"service_intents", "waybills"});
    for (const QJsonObject &row :
         AppDatabaseTestAccess(db).select(QStringLiteral("SELECT status FROM waybills ORDER BY id"), {}))
        facts << row.value(QStringLiteral("status")).toString();
    return facts + riceAtPlaces(db);
}

// 4 bags of rice dispatched from the shop to the main branch, as the
// warehouse's dispatch sheet sends them.
QCoro::Task<void> dispatchRice(AppDatabase &db, QString bizId)
{
    const Waybill waybill = db.prepareDispatch(bizId, kShop, {WarehouseDispatchLine{kRice, QStringLiteral("Rice"), QStringLiteral("Bag"), 4}},
                                               QStringLiteral("For the weekend"), std::nullopt, std::nullopt, kMain);
    const QString key = generateId();
    const bool there = co_await db.dispatchAtService(waybill, key);
    db.recordDispatch(waybill, there, key);
}

AskedAct dispatch(StoreFixture &f)
{
    AskedAct act;
    act.path = QStringLiteral("/api/inventory/waybills/dispatch/");
    act.method = "POST";
    act.perform = [bizId = f.bizId](AppDatabase &db) { return dispatchRice(db, bizId); };
    act.recorded = shipmentFacts;
    return act;
}

// The same shipment, dispatched before, received at the main branch as
// its Confirm Receipt does.
AskedAct receipt(StoreFixture &f)
{
    waitTask(dispatchRice(*f.db, f.bizId));
    const QString waybillId = f.sql().scalar(QStringLiteral("SELECT id FROM waybills")).toString();
    AskedAct act;
    act.path = QStringLiteral("/api/inventory/waybills/%1/receive/").arg(waybillId);
    act.method = "POST";
    act.perform = [waybillId](AppDatabase &db) -> QCoro::Task<void> {
        Waybill waybill;
        waybill.id = waybillId;
        const std::optional<QString> staff = QStringLiteral("staff-1");
        const std::optional<QString> name = QStringLiteral("Bola");
        const QString key = generateId();
        const bool there = co_await db.receiveAtService(waybill, staff, name, key);
        db.receiveWaybillAtBranch(waybill, staff, name, there, key);
    };
    act.recorded = shipmentFacts;
    return act;
}

// ₦5,000 of credit for the customer (invoice TV-0042), at the service, and
// ₦2,000 of it paid at the counter, asked of the service first.
AskedAct invoicePayment(StoreFixture &f)
{
    f.db->addCustomerCredit(kCustomer, std::nullopt, 5000, QStringLiteral("TV-0042"));
    const QString invoiceId = f.sql().scalar(QStringLiteral("SELECT id FROM invoices")).toString();
    AskedAct act;
    act.path = QStringLiteral("/api/messaging/customers/%1/payment/").arg(kCustomer);
    act.method = "POST";
    act.perform = [bizId = f.bizId, invoiceId](AppDatabase &db) -> QCoro::Task<void> {
        CustomerPayment payment;
        payment.id = generateId();
        payment.customerId = kCustomer;
        payment.invoiceId = invoiceId;
        payment.amount = 2000;
        payment.mode = QStringLiteral("cash");
        payment.createdAt = nowLocal();
        IncomeRecord income;
        income.id = generateId();
        income.bizId = bizId;
        income.description = QStringLiteral("Payment — Mama Chidi");
        income.category = IncomeRecord::categoryCreditReceived;
        income.amount = payment.amount;
        income.date = payment.createdAt;
        income.createdAt = payment.createdAt;
        // As the payment sheet takes it: the same payment left asked as
        // the program ended, and taken then, is this one.
        if (co_await db.settleEarlierTry(payment))
            co_return;
        const bool taken = co_await db.takePaymentAtService(payment, income);
        db.receiveCustomerPayment(payment, income, taken);
    };
    act.recorded = [](AppDatabase &db) { return countsOf(db, {"customer_payments", "income", "service_intents"}); };
    return act;
}

// Table 5's tab, open at the service, checked out for 2 bags of rice:
// its close asked of the service first, as the table's checkout asks it.
AskedAct tableCheckout(StoreFixture &f)
{
    f.fake.setCollection(QStringLiteral("/api/restaurant/tabs/"),
                         {QJsonObject{{QStringLiteral("id"), QStringLiteral("tab-5")},
                                      {QStringLiteral("table_number"), QStringLiteral("5")},
                                      {QStringLiteral("status"), QStringLiteral("open")},
                                      {QStringLiteral("opened_at"), QStringLiteral("2025-03-05T08:30:00.000")},
                                      {QStringLiteral("rounds"), QJsonArray{}}}});
    AskedAct act;
    act.path = QStringLiteral("/api/restaurant/tabs/tab-5/close/");
    act.method = "POST";
    act.perform = [&f](AppDatabase &db) -> QCoro::Task<void> {
        SaleSnapshot snapshot =
            SaleSnapshot::begin({stockItem(kRice, QStringLiteral("Rice"), 1000, 2, 400)}, 0, {}, PaymentMode::cash);
        snapshot.tabClose = TabCloseAsked{QStringLiteral("tab-5"), generateId(), QStringLiteral("5")};
        const SaleSetting s = setting(f, false, false, &db);
        SaleRecorder recorder(db, SaleRoad::quickSale({}));
        db.keepSaleIntent(recorder.plan(snapshot, s));
        co_await db.closeTabAtService(snapshot.tabClose->tabId, snapshot.saleId, snapshot.tabClose->key);
        recorder.record(snapshot, s);
    };
    act.recorded = [](AppDatabase &db) { return countsOf(db, {"sales", "income", "service_intents"}); };
    return act;
}

// An act asked with the service's answer held back, by a program that
// ends before it comes: the answer goes nowhere that matters here, at the
// end, however the test ends.
struct EndedAsking
{
    StoreFixture &f;
    QTemporaryDir disk;
    QCoro::Task<void> asked;

    EndedAsking(StoreFixture &fixture, AskedAct &act) : f(fixture)
    {
        f.fake.holdAnswers(act.path, act.method);
        asked = act.perform(*f.db);
    }
    ~EndedAsking()
    {
        f.fake.releaseAnswers();
        if (!QTest::qWaitFor([this] { return asked.isReady(); }, 10000))
            qWarning("the act of the program that ended did not finish");
        f.waitForBackground();
    }
};

// The act asked of the service, which carries it out; the program ends
// before its answer and starts again on the file it left (`reopened`).
struct EndedAfterItWasDone
{
    EndedAsking asking;
    std::unique_ptr<AppDatabase> reopened;

    EndedAfterItWasDone(StoreFixture &f, AskedAct &act) : asking(f, act)
    {
        if (!QTest::qWaitFor([&f] { return f.fake.heldAnswers() == 1; }))
            qWarning("the service did not hold the act's answer");
        f.fake.stopHolding();
        reopened = f.reopenedAfterAKill(asking.disk);
    }
};

// Each act asked of the service first, by the number its _data rows give.
AskedAct askedAct(StoreFixture &f, int kind)
{
    const std::function<AskedAct(StoreFixture &)> acts[] = {
        phoneSale, proformaConversion, runOutput, runDelete, transfer,
        dispatch,  receipt,            exchangeForAPhone, invoicePayment, tableCheckout};
    return acts[kind](f);
}

QString refusalOf(QCoro::Task<void> &&task)
{
    try {
        waitTask(std::move(task));
    } catch (const AppError &error) {
        return error.message();
    }
    return QString();
}
} // namespace

class TestSaleRecorder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { setClockForTesting([] { return at("2025-03-05T09:07:00.000"); }); }
    void cleanup() { setClockForTesting(nullptr); }

    void recordsTheWholeSale_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<SalePayment>>("parts");
        QTest::addColumn<bool>("vat");
        QTest::addColumn<double>("discount");
        QTest::addColumn<bool>("withCustomer");
        QTest::addColumn<bool>("withCombo");
        QTest::addColumn<bool>("withCaptured");
        QTest::addColumn<bool>("warehouse");
        QTest::addColumn<QString>("userLocation");
        QTest::addColumn<QString>("selected");
        // Expected.
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("income"); // -1: no income row
        QTest::addColumn<QString>("incomeText");
        QTest::addColumn<double>("owed");
        QTest::addColumn<QString>("location"); // empty: none
        QTest::addColumn<int>("lines");

        const QList<SalePayment> none;
        const QString nowhere;
        // Rice 3 x 1,000 is the cart; a combo adds 1,500; captured units add 3 tablets x 50,000.
        QTest::newRow("cash") << false << PaymentMode::cash << none << false << 0.0 << false << false << false << false
                              << nowhere << nowhere << 3000.0 << 3000.0 << "Counter sale — Cash" << 0.0 << nowhere << 1;
        QTest::newRow("credit with VAT") << false << PaymentMode::credit << none << true << 0.0 << true << false << false
                                         << false << nowhere << nowhere << 3225.0 << -1.0 << "" << 3225.0 << nowhere << 1;
        QTest::newRow("split with a credit part")
            << false << PaymentMode::split
            << QList<SalePayment>{{PaymentMode::cash, 2000}, {PaymentMode::credit, 1000}} << false << 0.0 << true
            << false << false << false << nowhere << nowhere << 3000.0 << 2000.0 << "Counter sale — Split" << 1000.0
            << nowhere << 1;
        QTest::newRow("split cash and POS, no customer")
            << false << PaymentMode::split << QList<SalePayment>{{PaymentMode::cash, 2000}, {PaymentMode::pos, 1000}}
            << false << 0.0 << false << false << false << false << nowhere << nowhere << 3000.0 << 3000.0
            << "Counter sale — Split" << 0.0 << nowhere << 1;
        QTest::newRow("transfer with discount and VAT")
            << false << PaymentMode::transfer << none << true << 500.0 << false << false << false << false << nowhere
            << nowhere << 2687.5 << 2687.5 << "Counter sale — Transfer" << 0.0 << nowhere << 1;
        QTest::newRow("full discount: nothing received") << false << PaymentMode::cash << none << false << 3000.0 << false
                                                         << false << false << false << nowhere << nowhere << 0.0 << -1.0
                                                         << "" << 0.0 << nowhere << 1;
        QTest::newRow("customer without credit owes nothing")
            << false << PaymentMode::pos << none << false << 0.0 << true << false << false << false << nowhere << nowhere
            << 3000.0 << 3000.0 << "Counter sale — POS" << 0.0 << nowhere << 1;
        QTest::newRow("combo") << false << PaymentMode::cash << none << false << 0.0 << false << true << false << false
                               << nowhere << nowhere << 4500.0 << 4500.0 << "Counter sale — Cash" << 0.0 << nowhere << 2;
        QTest::newRow("captured units") << false << PaymentMode::cash << none << false << 0.0 << false << false << true
                                        << false << nowhere << nowhere << 153000.0 << 153000.0 << "Counter sale — Cash"
                                        << 0.0 << nowhere << 4;
        QTest::newRow("warehouse user sells from the default branch")
            << false << PaymentMode::cash << none << false << 0.0 << false << false << false << true << kWarehouse
            << nowhere << 3000.0 << 3000.0 << "Counter sale — Cash" << 0.0 << kMain << 1;
        QTest::newRow("the chosen branch") << false << PaymentMode::cash << none << false << 0.0 << false << false
                                           << false << true << nowhere << kShop << 3000.0 << 3000.0
                                           << "Counter sale — Cash" << 0.0 << kShop << 1;
        QTest::newRow("quick sale, cash with a customer")
            << true << PaymentMode::cash << none << false << 0.0 << true << false << false << false << nowhere << nowhere
            << 3000.0 << 3000.0 << "Cash sale — Mama Chidi" << 0.0 << nowhere << 1;
        QTest::newRow("quick sale, cash") << true << PaymentMode::cash << none << true << 0.0 << false << false << false
                                          << false << nowhere << nowhere << 3225.0 << 3225.0 << "Cash sale" << 0.0
                                          << nowhere << 1;
        // Named by how it was paid, never "Cash sale" for money that was not.
        QTest::newRow("quick sale, split cash and POS")
            << true << PaymentMode::split << QList<SalePayment>{{PaymentMode::cash, 2000}, {PaymentMode::pos, 1000}}
            << false << 0.0 << false << false << false << false << nowhere << nowhere << 3000.0 << 3000.0
            << "Split sale" << 0.0 << nowhere << 1;
        QTest::newRow("quick sale, POS with a customer")
            << true << PaymentMode::pos << none << false << 0.0 << true << false << false << false << nowhere << nowhere
            << 3000.0 << 3000.0 << "POS sale — Mama Chidi" << 0.0 << nowhere << 1;
    }
    void recordsTheWholeSale()
    {
        QFETCH(bool, quick);
        QFETCH(QString, mode);
        QFETCH(QList<SalePayment>, parts);
        QFETCH(bool, vat);
        QFETCH(double, discount);
        QFETCH(bool, withCustomer);
        QFETCH(bool, withCombo);
        QFETCH(bool, withCaptured);
        QFETCH(bool, warehouse);
        QFETCH(QString, userLocation);
        QFETCH(QString, selected);
        QFETCH(double, total);
        QFETCH(double, income);
        QFETCH(QString, incomeText);
        QFETCH(double, owed);
        QFETCH(QString, location);
        QFETCH(int, lines);

        StoreFixture f;
        seed(f);
        SaleSetting s = setting(f, vat, warehouse);
        if (!userLocation.isEmpty())
            s.user->locationId = userLocation;
        if (!selected.isEmpty())
            s.selectedLocationId = selected;

        QList<CartItem> cart{stockItem(kRice, QStringLiteral("Rice"), 1000, 3, 400)};
        if (withCombo)
            cart << comboLine(1);
        if (withCaptured)
            cart << stockItem(kTablet, QStringLiteral("Tablet"), 50000, 3, 30000);
        std::optional<Customer> buyer;
        if (withCustomer)
            buyer = customer(f.bizId, kCustomer);
        SaleSnapshot snapshot = SaleSnapshot::begin(cart, discount, buyer, mode, parts);
        if (withCaptured) {
            snapshot.captured.append(kTablet, captured(QStringLiteral("u1")));
            snapshot.captured.append(kTablet, captured(QStringLiteral("u2")));
        }

        std::optional<Sale> told;
        SaleRecorder recorder(*f.db, quick ? SaleRoad::quickSale([&told](const Sale &sale) { told = sale; })
                                           : SaleRoad::counterSale());
        const Sale sale = recorder.record(snapshot, s);

        // The sale row.
        const auto stored = f.db->findSale(snapshot.saleId);
        QVERIFY(stored);
        QCOMPARE(stored->ref, snapshot.ref);
        QCOMPARE(stored->total, total);
        QCOMPARE(stored->discount, discount);
        QCOMPARE(stored->type, mode);
        QCOMPARE(stored->payments.size(), parts.size());
        QCOMPARE(stored->items.size(), lines);
        QCOMPARE(stored->locationId.value_or(QString()), location);
        QCOMPARE(stored->customerId.has_value(), withCustomer);
        QCOMPARE(stored->staffName.value_or(QString()), QStringLiteral("Bola"));
        QCOMPARE(sale.id, stored->id);
        QCOMPARE(told.has_value(), quick);

        // The income row, under the sale's linked id.
        const QString incomeId = deriveRelatedId(sale.id);
        if (income < 0) {
            QCOMPARE(count(f, QStringLiteral("income")), 0);
        } else {
            QCOMPARE(f.value(QStringLiteral("income"), incomeId, QStringLiteral("amount")).toDouble(), income);
            QCOMPARE(f.value(QStringLiteral("income"), incomeId, QStringLiteral("description")).toString(), incomeText);
            QCOMPARE(f.value(QStringLiteral("income"), incomeId, QStringLiteral("location_id")).toString(), location);
        }

        // The customer's balance and invoice.
        QCOMPARE(customerOwed(f, kCustomer), owed);
        QCOMPARE(count(f, QStringLiteral("invoices"), QStringLiteral("sale_id = ?"), {sale.id}), owed > 0 ? 1 : 0);

        // Stock: rice 3 (and one more for the combo) at the booked location.
        const int rice = withCombo ? 4 : 3;
        if (location == kMain) {
            QCOMPARE(riceAt(f, kMain), 10.0 - rice);
            QCOMPARE(riceAt(f, kShop), 10.0);
        } else if (location == kShop) {
            QCOMPARE(riceAt(f, kShop), 10.0 - rice);
            QCOMPARE(riceAt(f, kMain), 10.0);
        } else {
            QCOMPARE(riceAt(f, kShop) + riceAt(f, kMain), 20.0 - rice);
        }
        if (withCaptured) {
            // Two unit lines and a plain line for the one without details.
            QCOMPARE(stored->items.at(1).unitId.value_or(QString()), QStringLiteral("u1"));
            QCOMPARE(stored->items.at(1).qty, 1);
            QCOMPARE(stored->items.at(1).specsSummary.value_or(QString()), QStringLiteral("RAM: 4GB"));
            QCOMPARE(stored->items.at(2).serialNo.value_or(QString()), QStringLiteral("SN-u2"));
            QCOMPARE(stored->items.at(3).qty, 1);
            QVERIFY(!stored->items.at(3).unitId);
            QCOMPARE(batchQty(f, QStringLiteral("b-tablet")), 2);
            // The item is stocked by batch: its count follows the batch,
            // not the number of its units in stock (none).
            QCOMPARE(f.db->getInventoryItemById(kTablet)->qty, 2);
            for (const char *unit : {"u1", "u2"}) {
                QCOMPARE(f.value(QStringLiteral("device_units"), QString::fromLatin1(unit), QStringLiteral("status"))
                             .toString(),
                         DeviceUnitStatusExt::value(DeviceUnitStatus::sold));
                QCOMPARE(f.value(QStringLiteral("device_units"), QString::fromLatin1(unit), QStringLiteral("sale_id"))
                             .toString(),
                         sale.id);
            }
        }
    }

    // The same payment attempt never stores a second sale.
    void aRepeatedAttemptStoresNothingMore()
    {
        StoreFixture f;
        seed(f);
        SaleRecorder recorder(*f.db, SaleRoad::counterSale());
        const SaleSnapshot snapshot =
            SaleSnapshot::begin({stockItem(kRice, QStringLiteral("Rice"), 1000, 2, 400)}, 0, {}, PaymentMode::cash);
        const SaleSetting s = setting(f, false, false);
        recorder.record(snapshot, s);
        const QString after = footprint(f);
        const Sale again = recorder.record(snapshot, s);
        QCOMPARE(again.id, snapshot.saleId);
        QCOMPARE(footprint(f), after);
        QCOMPARE(count(f, QStringLiteral("sales")), 1);
    }

    void refusalsAndFailuresLeaveTheStoreAsItWas_data()
    {
        QTest::addColumn<int>("firstCombo");
        QTest::addColumn<int>("secondCombo");
        QTest::addColumn<QString>("broken"); // a table whose inserts fail
        QTest::addColumn<QString>("message");
        // Drinks (5, half a drink each) make 10 meals; rice (20) is not short.
        QTest::newRow("one combo line short") << 11 << 0 << QString() << "Not enough stock for \"Meal\" — only 10 available";
        // Each line passes the check alone; together they need 12 meals.
        QTest::newRow("two combo lines short together") << 6 << 6 << QString() << "Drink: need 3, only 2 in stock"; // the store's own refusal, said as it is
        QTest::newRow("the income cannot be written") << 1 << 0 << QStringLiteral("income") << "Failed. Try again.";
        QTest::newRow("the credit cannot be written") << 1 << 0 << QStringLiteral("invoices") << "Failed. Try again.";
    }
    void refusalsAndFailuresLeaveTheStoreAsItWas()
    {
        QFETCH(int, firstCombo);
        QFETCH(int, secondCombo);
        QFETCH(QString, broken);
        QFETCH(QString, message);

        StoreFixture f;
        seed(f);
        QVERIFY(f.waitForBackground());
        if (!broken.isEmpty())
            breakWrites(f, broken, QStringLiteral("INSERT"));
        const QString before = footprint(f);

        QList<CartItem> cart{stockItem(kRice, QStringLiteral("Rice"), 1000, 1, 400), comboLine(firstCombo)};
        if (secondCombo > 0) {
            // A second line of the same combo, as a table order may bring.
            CartItem second = comboLine(secondCombo);
            second.name = QStringLiteral("Meal (table 2)");
            cart << second;
        }
        const SaleSnapshot snapshot = SaleSnapshot::begin(cart, 0, customer(f.bizId, kCustomer), PaymentMode::split,
                                                          {{PaymentMode::cash, 100}, {PaymentMode::credit, 100}});
        SaleRecorder recorder(*f.db, SaleRoad::counterSale());
        try {
            recorder.record(snapshot, setting(f, false, false));
            QFAIL("the sale was recorded");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), message);
        }
        QCOMPARE(footprint(f), before);
        QVERIFY(f.waitForBackground());
    }

    void emptyCartsAreRefused_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<double>("discount");
        QTest::addColumn<bool>("refused");
        QTest::newRow("counter, full discount") << false << 1000.0 << false;
        QTest::newRow("quick, full discount") << true << 1000.0 << true;
        QTest::newRow("quick, some left") << true << 999.0 << false;
    }
    void emptyCartsAreRefused()
    {
        QFETCH(bool, quick);
        QFETCH(double, discount);
        QFETCH(bool, refused);
        StoreFixture f;
        SaleRecorder recorder(*f.db, quick ? SaleRoad::quickSale() : SaleRoad::counterSale());
        QVERIFY_THROWS_EXCEPTION(AppError, recorder.checkCart({}, 0));
        const QList<CartItem> one{stockItem(kRice, QStringLiteral("Rice"), 1000, 1, 400)};
        if (refused)
            QVERIFY_THROWS_EXCEPTION(AppError, recorder.checkCart(one, discount));
        else
            recorder.checkCart(one, discount);
    }

    // The program ends (a power cut) after the service carried out an act
    // asked of it first and before the act was stored here: the next start
    // asks it again with its key, the service answers as the first time,
    // and the act is recorded here once, as its screen would have. Done
    // again, it is refused as this computer's own, never as another
    // computer's, and a pull leaves it as it is.
    void anActTakenAsItsProgramEndsIsRecordedOnceAtTheNextStart_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("recordedOnce");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a phone sold at the counter")
            << 0 << QStringList{"1 sales", "1 income", "0 service_intents", "sold to its sale"}
            << QStringLiteral("This phone (…809) was already sold in sale %1, so nothing was charged here.");
        QTest::newRow("a proforma converted")
            << 1 << QStringList{"1 sales", "1 income", "0 service_intents", "converted into 1", "8 rice at the shop"}
            << QStringLiteral("This proforma was already converted");
        QTest::newRow("a run's output recorded")
            << 2 << QStringList{"0 service_intents", "4 made, 4 cakes in stock"}
            << QStringLiteral("This run has already been completed.");
        QTest::newRow("a run deleted") << 3 << QStringList{"0 service_intents", "0 production_batches", "20 rice"}
                                       << QString();
        QTest::newRow("a batch moved")
            << 4 << QStringList{"0 service_intents", "6 rice at loc-shop", "14 rice at loc-main"} << QString();
        QTest::newRow("a shipment dispatched")
            << 5 << QStringList{"0 service_intents", "1 waybills", "in_transit", "6 rice at loc-shop", "10 rice at loc-main"}
            << QString();
        QTest::newRow("a shipment received")
            << 6 << QStringList{"0 service_intents", "1 waybills", "received", "6 rice at loc-shop", "14 rice at loc-main"}
            << QString();
        QTest::newRow("an exchange for a phone")
            << 7
            << QStringList{"1 sales", "1 product_returns", "1 income", "0 service_intents", "sold to its sale",
                           "22 rice"}
            << QString();
    }
    void anActTakenAsItsProgramEndsIsRecordedOnceAtTheNextStart()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, recordedOnce);
        QFETCH(QString, refusal);
        StoreFixture f;
        seed(f);
        const std::function<AskedAct(StoreFixture &)> acts[] = {
            phoneSale, proformaConversion, runOutput, runDelete, transfer, dispatch, receipt, exchangeForAPhone};
        AskedAct act = acts[kind](f);
        QVERIFY(f.waitForBackground());
        waitTask(background::sendPendingCalls(*f.db));

        // The service carries it out; the program ends before its answer
        // and starts again.
        const EndedAfterItWasDone ended(f, act);
        const std::unique_ptr<AppDatabase> &reopened = ended.reopened;
        QVERIFY(act.recorded(*reopened) != recordedOnce);

        // The next start.
        waitTask(reopened->retryPendingSync(f.bizId));
        QCOMPARE(act.recorded(*reopened), recordedOnce);
        QVERIFY(reopened->refusedCallLines(f.bizId).isEmpty());

        // A move or a shipment done again is one of its own.
        if (kind < 4) {
            const QString again = refusalOf(act.perform(*reopened));
            QVERIFY2(!again.contains(QStringLiteral("another computer")), qPrintable(again));
            if (kind == 0)
                refusal = refusal.arg(
                    AppDatabaseTestAccess(*reopened).scalar(QStringLiteral("SELECT ref FROM sales")).toString());
            QCOMPARE(again, refusal);
        }
        QVERIFY(f.waitForBackground());
        waitTask(background::sendPendingCalls(*reopened));
        for (int pull = 0; pull < 3; ++pull)
            waitTask(reopened->pullRecentChanges(f.bizId));
        QCOMPARE(act.recorded(*reopened), recordedOnce);
    }

    // Each kind of act asked as the program ended and completed at the next
    // start is named where the owner looks, in words that let a cashier
    // recognise it (and not do it again): kept among the business's
    // notifications for the Cloud Sync card, and told once by the window.
    void anActCompletedAtTheNextStartIsNamed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("named"); // %ref: the sale's, %run: the run's number, %waybill
        const QString tail = QStringLiteral(", asked as Tovra closed, was completed when it opened again.");
        QTest::newRow("a phone sold at the counter")
            << 0 << QStringLiteral("Sale %ref of Tecno Spark (phone …809) for ₦200,000") + tail;
        QTest::newRow("a proforma converted")
            << 1 << QStringLiteral("The conversion of proforma QV12345678ABC into sale %ref (2 Rice for ₦2,000)") + tail;
        QTest::newRow("a run's output recorded")
            << 2 << QStringLiteral("Run %run (Rice Cake): its output of 4 Rice Cake") + tail;
        QTest::newRow("a run deleted")
            << 3 << QStringLiteral("Run %run (Rice Cake): its delete, asked as Tovra closed, was completed when it "
                                   "opened again, and its materials are back in stock.");
        QTest::newRow("a batch moved") << 4 << QStringLiteral("Transfer of 4 Rice from loc-shop to loc-main") + tail;
        QTest::newRow("a shipment dispatched")
            << 5 << QStringLiteral("Dispatch %waybill of 4 Rice from loc-shop to loc-main") + tail;
        QTest::newRow("a shipment received")
            << 6 << QStringLiteral("The receipt at loc-main of waybill %waybill (4 Rice from loc-shop)") + tail;
        QTest::newRow("an exchange for a phone")
            << 7
            << QStringLiteral("The exchange of 2 Rice for Tecno Spark (phone …809) in sale %ref (₦179,000)") + tail;
        QTest::newRow("an invoice paid")
            << 8 << QStringLiteral("Payment of ₦2,000 from Mama Chidi (invoice TV-0042)") + tail;
        QTest::newRow("a table checked out")
            << 9 << QStringLiteral("The checkout of table 5 (sale %ref of 2 Rice for ₦2,000)") + tail;
    }
    void anActCompletedAtTheNextStartIsNamed()
    {
        QFETCH(int, kind);
        QFETCH(QString, named);
        StoreFixture f;
        seed(f);
        AskedAct act = askedAct(f, kind);
        QVERIFY(f.waitForBackground());
        waitTask(background::sendPendingCalls(*f.db));
        const QString run = f.sql().scalar(QStringLiteral("SELECT batch_no FROM production_batches")).toString();

        const EndedAfterItWasDone ended(f, act);
        const std::unique_ptr<AppDatabase> &reopened = ended.reopened;
        QVERIFY(reopened->actsCompletedAtStart(f.bizId).isEmpty());

        // The next start.
        waitTask(reopened->retryPendingSync(f.bizId));
        AppDatabaseTestAccess sql(*reopened);
        QCOMPARE(sql.scalar(QStringLiteral("SELECT COUNT(*) FROM service_intents")).toInt(), 0);
        named.replace(QStringLiteral("%ref"), sql.scalar(QStringLiteral("SELECT ref FROM sales")).toString())
            .replace(QStringLiteral("%run"), run)
            .replace(QStringLiteral("%waybill"), sql.scalar(QStringLiteral("SELECT ref FROM waybills")).toString());
        QCOMPARE(reopened->actsCompletedAtStart(f.bizId), QStringList{named});
        QCOMPARE(reopened->takeActsToAnnounce(), QStringList{named});
        QVERIFY(reopened->takeActsToAnnounce().isEmpty());
        const QList<AppNotification> notes = reopened->getNotifications(f.bizId);
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().title, AppDatabase::completedAtStartTitle());
        QVERIFY(!notes.first().read);
        QVERIFY(reopened->refusedCallLines(f.bizId).isEmpty());

        // Named once: later runs and pulls name nothing more.
        QVERIFY(f.waitForBackground());
        waitTask(reopened->retryPendingSync(f.bizId));
        waitTask(reopened->pullRecentChanges(f.bizId));
        QCOMPARE(reopened->actsCompletedAtStart(f.bizId), QStringList{named});
        QVERIFY(reopened->takeActsToAnnounce().isEmpty());
    }

    // The program ends (a power cut) after the service took a payment or a
    // receipt asked of it first; at the next start, before anything is
    // settled, the cashier, seeing nothing done, does it again. The try
    // left asked is settled first and named, and the act done again is that
    // one: recorded once, here and at the service, and nothing refused.
    void anActRedoneBeforeTheSettlingIsRecordedOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("recordedOnce");
        QTest::addColumn<QString>("named"); // %waybill
        const QString tail = QStringLiteral(", asked as Tovra closed, was completed when it opened again.");
        QTest::newRow("an invoice paid")
            << 8 << QStringList{"1 customer_payments", "1 income", "0 service_intents"}
            << QStringLiteral("Payment of ₦2,000 from Mama Chidi (invoice TV-0042)") + tail;
        QTest::newRow("a shipment received")
            << 6 << QStringList{"0 service_intents", "1 waybills", "received", "6 rice at loc-shop", "14 rice at loc-main"}
            << QStringLiteral("The receipt at loc-main of waybill %waybill (4 Rice from loc-shop)") + tail;
    }
    void anActRedoneBeforeTheSettlingIsRecordedOnce()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, recordedOnce);
        QFETCH(QString, named);
        StoreFixture f;
        seed(f);
        AskedAct act = askedAct(f, kind);
        QVERIFY(f.waitForBackground());
        waitTask(background::sendPendingCalls(*f.db));

        const EndedAfterItWasDone ended(f, act);
        const std::unique_ptr<AppDatabase> &reopened = ended.reopened;
        QVERIFY(act.recorded(*reopened) != recordedOnce);

        // Done again before the start's settling.
        QCOMPARE(refusalOf(act.perform(*reopened)), QString());
        QCOMPARE(act.recorded(*reopened), recordedOnce);
        named.replace(QStringLiteral("%waybill"),
                      AppDatabaseTestAccess(*reopened).scalar(QStringLiteral("SELECT ref FROM waybills")).toString());
        QCOMPARE(reopened->actsCompletedAtStart(f.bizId), QStringList{named});
        QVERIFY(reopened->refusedCallLines(f.bizId).isEmpty());

        // The service holds it once, and so does this computer after it
        // has sent and pulled.
        QVERIFY(f.waitForBackground());
        waitTask(reopened->retryPendingSync(f.bizId));
        for (int pull = 0; pull < 2; ++pull)
            waitTask(reopened->pullRecentChanges(f.bizId));
        QCOMPARE(act.recorded(*reopened), recordedOnce);
        QVERIFY(reopened->refusedCallLines(f.bizId).isEmpty());
        if (kind == 8) {
            QCOMPARE(f.fake.collection(QStringLiteral("/api/messaging/payments/")).size(), 1);
            int collected = 0;
            for (const QJsonObject &income : f.fake.collection(QStringLiteral("/api/finance/income/")))
                collected += income.value(QStringLiteral("category")).toString() == IncomeRecord::categoryCreditReceived;
            QCOMPARE(collected, 1);
        }
    }

    // As above, but the service is out of reach at the next start: the try
    // left asked cannot be settled, and the act done again is refused with
    // a sentence and records nothing (recorded here offline, its push would
    // be taken as well: the invoice paid twice, the batch moved twice, the
    // goods sent or received twice). Once the service is back, the settling
    // records the try once, and the act done again is asked as the invoice,
    // the stock or the waybill stands then.
    void anActRedoneWhileTheEarlierTryIsUnsettledIsRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QStringList>("settled");
        QTest::addColumn<QStringList>("doneAgain");
        const QString unconfirmed = QStringLiteral(" as Tovra closed and the service has not confirmed it yet. Connect "
                                                   "to the internet so it is confirmed first, then ");
        QTest::newRow("an invoice paid")
            << 8
            << QStringLiteral("A payment of ₦2,000 on this invoice was being taken") + unconfirmed
                   + QStringLiteral("take any further payment.")
            << QStringList{"1 customer_payments", "1 income", "0 service_intents"}
            << QStringList{"2 customer_payments", "2 income", "0 service_intents"};
        QTest::newRow("a batch moved")
            << 4
            << QStringLiteral("A move of this batch was being made") + unconfirmed
                   + QStringLiteral("move it again if it is still here.")
            << QStringList{"0 service_intents", "6 rice at loc-shop", "14 rice at loc-main"}
            << QStringList{"0 service_intents", "2 rice at loc-shop", "18 rice at loc-main"};
        QTest::newRow("a shipment dispatched")
            << 5
            << QStringLiteral("A dispatch from this warehouse was being sent") + unconfirmed
                   + QStringLiteral("dispatch again if the goods are still here.")
            << QStringList{"0 service_intents", "1 waybills", "in_transit", "6 rice at loc-shop", "10 rice at loc-main"}
            << QStringList{"0 service_intents", "2 waybills", "in_transit", "in_transit", "2 rice at loc-shop",
                           "10 rice at loc-main"};
        const QStringList received{"0 service_intents", "1 waybills", "received", "6 rice at loc-shop",
                                   "14 rice at loc-main"};
        QTest::newRow("a shipment received")
            << 6
            << QStringLiteral("The receipt of this waybill was being confirmed") + unconfirmed
                   + QStringLiteral("confirm it again if it is still shown in transit.")
            << received << received;
    }
    void anActRedoneWhileTheEarlierTryIsUnsettledIsRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, sentence);
        QFETCH(QStringList, settled);
        QFETCH(QStringList, doneAgain);
        StoreFixture f;
        seed(f);
        AskedAct act = askedAct(f, kind);
        QVERIFY(f.waitForBackground());
        waitTask(background::sendPendingCalls(*f.db));

        const EndedAfterItWasDone ended(f, act);
        const std::unique_ptr<AppDatabase> &reopened = ended.reopened;
        const QStringList left = act.recorded(*reopened);
        QVERIFY(left != settled);
        const QStringList queued = countsOf(*reopened, {"pending_calls"});

        // Offline at the next start: the act done again is refused.
        {
            ApiClient offline(QUrl(QStringLiteral("http://127.0.0.1:1")), f.keys, StoreFixture::shortTimeouts());
            reopened->setApiClient(&offline);
            QCOMPARE(refusalOf(act.perform(*reopened)), sentence);
            QCOMPARE(act.recorded(*reopened), left);
            QCOMPARE(countsOf(*reopened, {"pending_calls"}), queued);
            QVERIFY(f.waitForBackground());
            reopened->setApiClient(f.api.get());
        }

        // The service back: the try is settled once, and the act done again
        // is asked as the record stands now.
        waitTask(reopened->settleIntents());
        QCOMPARE(act.recorded(*reopened), settled);
        QCOMPARE(refusalOf(act.perform(*reopened)), QString());
        QCOMPARE(act.recorded(*reopened), doneAgain);
        QVERIFY(f.waitForBackground());
        waitTask(reopened->retryPendingSync(f.bizId));
        for (int pull = 0; pull < 2; ++pull)
            waitTask(reopened->pullRecentChanges(f.bizId));
        QCOMPARE(act.recorded(*reopened), doneAgain);
        QVERIFY(reopened->refusedCallLines(f.bizId).isEmpty());
        if (kind == 8)
            QCOMPARE(f.fake.collection(QStringLiteral("/api/messaging/payments/")).size(), 2);
    }

    // The program ends (a power cut) while it asks the service for an act,
    // before the service got the ask. At the next start a pull reads the
    // stock list, and while that list is on its way the act is asked again
    // and recorded here: the pull, whose list is older than the act, leaves
    // what the act wrote as it is (the phone sold, the batch moved) rather
    // than showing the older copy until the next pull.
    void anActSettledAtStartStandsOverAnOlderPull_data()
    {
        anActTakenAsItsProgramEndsIsRecordedOnceAtTheNextStart_data();
    }
    void anActSettledAtStartStandsOverAnOlderPull()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, recordedOnce);
        StoreFixture f;
        seed(f);
        const std::function<AskedAct(StoreFixture &)> acts[] = {
            phoneSale, proformaConversion, runOutput, runDelete, transfer, dispatch, receipt, exchangeForAPhone};
        AskedAct act = acts[kind](f);
        QVERIFY(f.waitForBackground());
        waitTask(background::sendPendingCalls(*f.db));
        QVERIFY(f.waitForBackground());
        const QJsonObject beforeTheAsk = f.fake.saveState();

        // The ask never reached the service: what it would have done is
        // not there.
        const EndedAfterItWasDone ended(f, act);
        const std::unique_ptr<AppDatabase> &reopened = ended.reopened;
        QVERIFY(f.fake.loadState(beforeTheAsk));

        // The next start: a pull reads the stock list as the service holds
        // it before the act; the act is settled while the list is on its way.
        f.fake.holdAnswers(QStringLiteral("/api/inventory/"));
        QCoro::Task<AppDatabase::PullResult> pull = reopened->pullRecentChanges(f.bizId);
        QTRY_COMPARE(f.fake.heldAnswers(), 2);
        f.fake.stopHolding();
        QCoro::Task<void> settling = reopened->settleIntents();
        QTRY_COMPARE(act.recorded(*reopened), recordedOnce);
        // (The program that ended never reads its answer.)
        f.fake.releaseAnswersTo(QStringLiteral("/api/inventory/"));
        QVERIFY(waitTask(std::move(pull)).ran);
        QCOMPARE(act.recorded(*reopened), recordedOnce);
        waitTask(std::move(settling));
        QVERIFY(reopened->refusedCallLines(f.bizId).isEmpty());
    }

    // The service carries out a move, a dispatch or a receipt; a regular
    // pull brings its result here (the batch made under the act's key, the
    // source's figure) before the program ends, ahead of its own write; the
    // waybills, read every few pulls, do not come with it. The next start
    // records the act once over what the pull brought: no insert fails, no
    // stock is taken twice, no intent is left asked, the act is named, and
    // the stock here is what the service holds. So too when the pull
    // brought the waybill as well.
    void anActAPullBroughtBeforeTheProgramEndedIsRecordedOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("waybillsToo");
        QTest::addColumn<QStringList>("recordedOnce");
        QTest::addColumn<QString>("named"); // %waybill: the waybill's reference
        const QString tail = QStringLiteral(", asked as Tovra closed, was completed when it opened again.");
        const QStringList dispatched{"0 service_intents", "1 waybills", "in_transit", "6 rice at loc-shop",
                                     "10 rice at loc-main"};
        const QStringList received{"0 service_intents", "1 waybills", "received", "6 rice at loc-shop",
                                   "14 rice at loc-main"};
        const QString dispatchNamed = QStringLiteral("Dispatch %waybill of 4 Rice from loc-shop to loc-main") + tail;
        const QString receiptNamed =
            QStringLiteral("The receipt at loc-main of waybill %waybill (4 Rice from loc-shop)") + tail;
        QTest::newRow("a batch moved")
            << 4 << false << QStringList{"0 service_intents", "6 rice at loc-shop", "14 rice at loc-main"}
            << QStringLiteral("Transfer of 4 Rice from loc-shop to loc-main") + tail;
        QTest::newRow("a shipment dispatched") << 5 << false << dispatched << dispatchNamed;
        QTest::newRow("a shipment dispatched, its waybill brought too") << 5 << true << dispatched << dispatchNamed;
        QTest::newRow("a shipment received") << 6 << false << received << receiptNamed;
        QTest::newRow("a shipment received, its waybill brought too") << 6 << true << received << receiptNamed;
    }
    void anActAPullBroughtBeforeTheProgramEndedIsRecordedOnce()
    {
        QFETCH(int, kind);
        QFETCH(bool, waybillsToo);
        QFETCH(QStringList, recordedOnce);
        QFETCH(QString, named);
        StoreFixture f;
        seed(f);
        const std::function<AskedAct(StoreFixture &)> acts[] = {
            phoneSale, proformaConversion, runOutput, runDelete, transfer, dispatch, receipt};
        AskedAct act = acts[kind](f);
        QVERIFY(f.waitForBackground());
        waitTask(background::sendPendingCalls(*f.db));
        // A first pull reads the waybills (read every few pulls); the one
        // after it does not.
        if (!waybillsToo)
            QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).ran);

        EndedAsking ended(f, act);
        QTRY_COMPARE(f.fake.heldAnswers(), 1);
        f.fake.stopHolding();
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).ran);
        QCOMPARE(riceAtPlaces(*f.db), riceAtPlacesAtService(f));
        // The waybill came as the service holds it, or not at all.
        if (kind != 4)
            QCOMPARE(AppDatabaseTestAccess(*f.db).scalar(QStringLiteral("SELECT status FROM waybills")).toString()
                         == recordedOnce.at(2),
                     waybillsToo);
        const std::unique_ptr<AppDatabase> reopened = f.reopenedAfterAKill(ended.disk);

        // The next start.
        waitTask(reopened->retryPendingSync(f.bizId));
        QCOMPARE(act.recorded(*reopened), recordedOnce);
        QCOMPARE(riceAtPlaces(*reopened), riceAtPlacesAtService(f));
        QCOMPARE(reopened->refusedCallLines(f.bizId), QStringList());
        QCOMPARE(reopened->getPendingSyncCount(f.bizId), 0);
        named.replace(QStringLiteral("%waybill"),
                      AppDatabaseTestAccess(*reopened).scalar(QStringLiteral("SELECT ref FROM waybills")).toString());
        QCOMPARE(reopened->actsCompletedAtStart(f.bizId), QStringList{named});

        // Asked no more; pulls leave it as it is.
        const qsizetype asked = f.fake.requestsTo(act.path).size();
        QVERIFY(f.waitForBackground());
        waitTask(reopened->retryPendingSync(f.bizId));
        for (int pull = 0; pull < 3; ++pull)
            waitTask(reopened->pullRecentChanges(f.bizId));
        QCOMPARE(f.fake.requestsTo(act.path).size(), asked);
        QCOMPARE(act.recorded(*reopened), recordedOnce);
        QCOMPARE(riceAtPlaces(*reopened), riceAtPlacesAtService(f));
        QCOMPARE(reopened->actsCompletedAtStart(f.bizId), QStringList{named});
    }

    // The service carried out a move, a shipment's dispatch or its receipt
    // as the program ended, but the next start cannot store it here (the
    // disk refuses the write): it is named on the Cloud Sync card, in words
    // rather than with the database's error, its intent goes, and it is not
    // asked of the service again.
    void anActTakenButNotStorableHereIsNamed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("named");
        QTest::newRow("a move") << 4 << QStringLiteral("inventory_batches") << QStringLiteral("INSERT")
                                << QStringLiteral("Transfer of 4 Rice from loc-shop to loc-main was taken by the "
                                                  "service as Tovra closed");
        QTest::newRow("a dispatch") << 5 << QStringLiteral("waybills") << QStringLiteral("INSERT")
                                    << QStringLiteral("was taken by the service as Tovra closed");
        QTest::newRow("a receipt") << 6 << QStringLiteral("waybills") << QStringLiteral("UPDATE")
                                   << QStringLiteral("was marked received at the service as Tovra closed");
    }
    void anActTakenButNotStorableHereIsNamed()
    {
        QFETCH(int, kind);
        QFETCH(QString, table);
        QFETCH(QString, statement);
        QFETCH(QString, named);
        StoreFixture f;
        seed(f);
        AskedAct act = kind == 4 ? transfer(f) : kind == 5 ? dispatch(f) : receipt(f);
        QVERIFY(f.waitForBackground());
        waitTask(background::sendPendingCalls(*f.db));
        const EndedAfterItWasDone ended(f, act);
        const std::unique_ptr<AppDatabase> &reopened = ended.reopened;
        AppDatabaseTestAccess(*reopened).exec(
            QStringLiteral("CREATE TRIGGER broken BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                .arg(statement, table));

        waitTask(reopened->retryPendingSync(f.bizId));
        const QStringList lines = reopened->refusedCallLines(f.bizId);
        QCOMPARE(lines.size(), 1);
        // The database's own error stays in the log: the sentence says it in words.
        QVERIFY2(lines.first().contains(named)
                     && lines.first().contains(QStringLiteral("(this computer could not write it into its records)"))
                     && !lines.first().contains(QStringLiteral("disk I/O error")),
                 qPrintable(lines.first()));
        QCOMPARE(AppDatabaseTestAccess(*reopened).scalar(QStringLiteral("SELECT COUNT(*) FROM service_intents")).toInt(),
                 0);
        const qsizetype asked = f.fake.requestsTo(act.path).size();
        waitTask(reopened->retryPendingSync(f.bizId));
        QCOMPARE(f.fake.requestsTo(act.path).size(), asked);
        QCOMPARE(reopened->refusedCallLines(f.bizId).size(), 1);
    }

    void aFailingAfterSaleHookDoesNotUndoTheSale()
    {
        StoreFixture f;
        seed(f);
        SaleRecorder recorder(*f.db,
                              SaleRoad::quickSale([](const Sale &) { throw std::runtime_error("table gone"); }));
        recorder.record(SaleSnapshot::begin({stockItem(kRice, QStringLiteral("Rice"), 1000, 1, 400)}, 0, {},
                                            PaymentMode::cash),
                        setting(f, false, false));
        QCOMPARE(count(f, QStringLiteral("sales")), 1);
        QCOMPARE(count(f, QStringLiteral("income")), 1);
    }
};

QTEST_MAIN(TestSaleRecorder)
#include "tst_sale_recorder.moc"
