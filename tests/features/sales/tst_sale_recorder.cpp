#include "features/sales/sale_recorder.h"
#include "shared/utils/app_error.h"
#include "support/sale_rows.h"

#include <QTest>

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

SaleSetting setting(StoreFixture &f, bool vat, bool warehouse)
{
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
    s.locations = f.db->getLocations(f.bizId);
    s.combos = f.db->getCombos(f.bizId);
    s.inventory = f.db->getInventory(f.bizId);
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
