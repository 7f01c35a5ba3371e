/*
 * Checks the plain calculations behind a checkout: the totals with VAT, how much of a sale is paid
 * or owed, how a cart becomes sale lines, and which location a sale belongs to. Small builder
 * functions make cart lines, units, locations and payments from a few arguments. The figures,
 * payment modes and locations run from tables, where a _data slot fills the rows and the slot of
 * the same name runs once per row. The tests share no state, so their order does not matter.
 */
#include "core/providers/cart.h"
#include "features/checkout/checkout_math.h"
#include "shared/models/business.h"
#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/sale.h"

#include <QTest>

namespace {

using OptText = std::optional<QString>;

// The price is for one piece, so a test expects price times qty as the line total: 5000 with a qty
// of 2 gives 10000.
CartItem line(const QString &id, double price, qint64 qty, bool fromInv = true, bool combo = false)
{
    CartItem item;
    item.productId = id;
    item.name = id.toUpper();
    item.price = price;
    item.qty = qty;
    item.fromInv = fromInv;
    item.isCombo = combo;
    item.costPrice = price * 0.6;
    return item;
}

// An empty model or empty specs stand for details nobody captured, which saleLines has to turn
// into no value rather than an empty text.
DeviceUnit unit(const QString &id, const QString &serial, const QString &model = {}, DeviceSpecs specs = {})
{
    DeviceUnit u;
    u.id = id;
    u.itemId = QStringLiteral("laptop");
    u.serialNo = serial;
    u.modelNo = model;
    u.specs = specs;
    return u;
}

// The name is built from the id, so that saleLocation can derive the expected name from the
// expected id alone, such as "Name b1" for "b1".
Location place(const QString &id, const QString &type, bool isDefault = false)
{
    Location l;
    l.id = id;
    l.name = QStringLiteral("Name ") + id;
    l.type = type;
    l.isDefault = isDefault;
    return l;
}

SalePayment part(const QString &mode, double amount)
{
    SalePayment p;
    p.mode = mode;
    p.amount = amount;
    return p;
}

} // namespace

class TestCheckoutMath : public QObject
{
    Q_OBJECT

private slots:
    void figures_data()
    {
        // The columns are typed, so the rows below write 10000.0 and not 10000: an int would not
        // match a double column and Qt Test would refuse it.
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("discount");
        QTest::addColumn<bool>("vatOn");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("total");
        QTest::newRow("vat 7.5 on 10,000") << 10000.0 << 0.0 << true << 7.5 << 10000.0 << 750.0 << 10750.0;
        QTest::newRow("vat off") << 10000.0 << 0.0 << false << 7.5 << 10000.0 << 0.0 << 10000.0;
        // VAT keeps its fraction: 1001 at 7.5 percent is 75.075, and rounding it to 75 or 75.08
        // inside the calculation would fail this row.
        QTest::newRow("unrounded 1,001") << 1001.0 << 0.0 << true << 7.5 << 1001.0 << 75.075 << 1076.075;
        // The discount comes off before the tax: 3000 less 1000 leaves 2000, and 10 percent of
        // that is 200. Taxing the full 3000 would give 300.
        QTest::newRow("vat after discount") << 3000.0 << 1000.0 << true << 10.0 << 2000.0 << 200.0 << 2200.0;
        // 300 less 500 would be negative, so the net stops at 0 and VAT and total follow it. The
        // discount is still reported as the 500 passed in.
        QTest::newRow("discount above subtotal") << 300.0 << 500.0 << true << 7.5 << 0.0 << 0.0 << 0.0;
    }
    void figures()
    {
        QFETCH(double, subtotal);
        QFETCH(double, discount);
        QFETCH(bool, vatOn);
        QFETCH(double, rate);
        Business business;
        business.vatEnabled = vatOn;
        business.vatRate = rate;
        // The subtotal is spread over two lines so that the sum has to count quantities: for 10000
        // that is 2 at 2500 plus 1 at 5000.
        const QList<CartItem> lines{line("a", subtotal / 4, 2), line("b", subtotal / 2, 1)};
        const CheckoutFigures f = CheckoutMath::figures(lines, discount, &business);
        QCOMPARE(f.subtotal, subtotal);
        QCOMPARE(f.discount, discount);
        QTEST(f.net, "net");
        QTEST(f.vat, "vat");
        QTEST(f.total, "total");
        // qFuzzyCompare is relative and does not work against 0, so 1 is added to both sides.
        QVERIFY(qFuzzyCompare(1 + CheckoutMath::vatFor(f.net, nullptr), 1.0)); // no business: no VAT
    }

    void moneyByMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<SalePayment>>("parts");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("owed");
        QTest::addColumn<bool>("needsCustomer");
        const QList<SalePayment> none;
        QTest::newRow("cash") << "cash" << none << 10750.0 << 0.0 << false;
        QTest::newRow("pos") << "pos" << none << 10750.0 << 0.0 << false;
        QTest::newRow("transfer") << "transfer" << none << 10750.0 << 0.0 << false;
        QTest::newRow("credit") << "credit" << none << 0.0 << 10750.0 << true;
        // The cash part of 6000 counts as received and the credit part of 4750 as owed; together
        // they make the 10750 charged. A debt needs someone to owe it, hence the customer.
        QTest::newRow("split with credit")
            << "split" << QList<SalePayment>{part("cash", 6000), part("credit", 4750)} << 6000.0 << 4750.0 << true;
        QTest::newRow("split cash and pos")
            << "split" << QList<SalePayment>{part("cash", 6000), part("pos", 4750)} << 10750.0 << 0.0 << false;
        // A credit part of 0 owes nothing, so finding the mode among the parts is not enough to
        // ask for a customer.
        QTest::newRow("split credit of 0")
            << "split" << QList<SalePayment>{part("cash", 10750), part("credit", 0)} << 10750.0 << 0.0 << false;
    }
    void moneyByMode()
    {
        QFETCH(QString, mode);
        QFETCH(QList<SalePayment>, parts);
        QTEST(CheckoutMath::received(mode, 10750, parts), "received");
        QTEST(CheckoutMath::owed(mode, 10750, parts), "owed");
        QTEST(CheckoutMath::needsCustomer(mode, parts), "needsCustomer");
    }

    // A line of 3 with 2 captured units: the 2 unit lines and one plain line
    // of the remaining 1; other lines pass through whole.
    void saleLinesWithCapturedUnits()
    {
        CartItem laptop = line("laptop", 250000, 3);
        laptop.staffName = QStringLiteral("Tunde");
        laptop.priceOverridden = true;
        CartItem picked = line("phone", 90000, 1);
        // This unit was chosen in the cart itself, so its details sit on the cart line and not
        // among the captured units. They must still reach the sale line.
        picked.unitId = QStringLiteral("u-phone");
        picked.serialNo = QStringLiteral("IMEI1");
        picked.specsSummary = QStringLiteral("RAM: 4GB");
        const CartItem service = line("repair", 5000, 2, false);
        const CartItem combo = line("combo", 7000, 2, false, true);

        CapturedUnits captured;
        captured.append("laptop", unit("u1", "SN1", "X1", {{"RAM", "8GB"}, {"Storage", "256GB"}}));
        captured.append("laptop", unit("u2", "SN2"));

        // Only the laptop has an inventory item here, so the phone line must end up without a
        // description.
        InventoryItem item;
        item.id = QStringLiteral("laptop");
        item.description = QStringLiteral("14 inch");

        const QList<SaleItem> out =
            CheckoutMath::saleLines({laptop, picked, service, combo}, captured, {item});
        // Two unit lines and one remainder for the laptop, then the phone, the service and the
        // combo. The indexes below rely on the cart order being kept.
        QCOMPARE(out.size(), 6);

        QCOMPARE(out[0].qty, 1);
        QCOMPARE(out[0].total, 250000.0);
        QCOMPARE(out[0].unitId, OptText("u1"));
        QCOMPARE(out[0].serialNo, OptText("SN1"));
        QCOMPARE(out[0].modelNo, OptText("X1"));
        QCOMPARE(out[0].specsSummary, OptText("RAM: 8GB · Storage: 256GB"));
        QCOMPARE(out[0].description, OptText("14 inch"));
        QCOMPARE(out[0].staffName, OptText("Tunde"));
        QVERIFY(out[0].priceOverridden);
        QVERIFY(!out[0].isService);

        QCOMPARE(out[1].unitId, OptText("u2"));
        QCOMPARE(out[1].modelNo, std::nullopt); // an empty model is none
        QCOMPARE(out[1].specsSummary, std::nullopt);

        QCOMPARE(out[2].qty, 1); // the remainder
        QCOMPARE(out[2].total, 250000.0);
        QCOMPARE(out[2].unitId, std::nullopt);
        QCOMPARE(out[2].serialNo, std::nullopt);
        QCOMPARE(out[2].id, QStringLiteral("laptop"));

        QCOMPARE(out[3].unitId, OptText("u-phone"));
        QCOMPARE(out[3].specsSummary, OptText("RAM: 4GB"));
        QCOMPARE(out[3].description, std::nullopt);

        QCOMPARE(out[4].qty, 2);
        QCOMPARE(out[4].total, 10000.0);
        QVERIFY(out[4].isService);
        QVERIFY(!out[5].isService); // a combo is no service
        QCOMPARE(out[5].total, 14000.0);
    }

    // Both units go in under the same product id, which productIds() must list once even though
    // size() counts 2.
    void saleLinesWithEveryUnitCaptured()
    {
        CapturedUnits captured;
        captured.append("laptop", unit("u1", "SN1"));
        captured.append("laptop", unit("u2", "SN2"));
        const QList<SaleItem> out = CheckoutMath::saleLines({line("laptop", 100, 2)}, captured, {});
        QCOMPARE(out.size(), 2); // nothing remains, no remainder line
        QCOMPARE(captured.size(), 2);
        QCOMPARE(captured.all().size(), 2);
        QCOMPARE(captured.productIds(), QStringList{"laptop"});
    }

    void saleLocation_data()
    {
        QTest::addColumn<bool>("warehouseModule");
        QTest::addColumn<OptText>("user");
        QTest::addColumn<OptText>("selected");
        QTest::addColumn<OptText>("effective");
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<OptText>("expected");
        const OptText none;
        // Locations: w1 (warehouse), b1 (branch), b2 (branch, default when withDefault).
        QTest::newRow("no module") << false << OptText("b1") << none << none << true << none;
        // The rows that follow fix the order of preference: the user's own branch, the selected
        // one, the effective one, a default branch, and last the first branch in the list.
        QTest::newRow("user's branch") << true << OptText("b1") << OptText("b2") << none << true << OptText("b1");
        QTest::newRow("selected") << true << none << OptText("b1") << OptText("b2") << true << OptText("b1");
        QTest::newRow("effective") << true << none << none << OptText("b1") << true << OptText("b1");
        QTest::newRow("user at warehouse, default") << true << OptText("w1") << none << none << true << OptText("b2");
        QTest::newRow("user at warehouse, first") << true << OptText("w1") << none << none << false << OptText("b1");
        // An id that matches no location is passed over as if it were not set.
        QTest::newRow("unknown id") << true << OptText("gone") << none << none << true << OptText("b2");
        QTest::newRow("nothing set") << true << none << none << none << false << OptText("b1");
    }
    void saleLocation()
    {
        QFETCH(bool, warehouseModule);
        QFETCH(OptText, user);
        QFETCH(OptText, selected);
        QFETCH(OptText, effective);
        QFETCH(bool, withDefault);
        QFETCH(OptText, expected);
        Business business;
        if (warehouseModule)
            business.modules = QStringList{"inventory", "warehouse"};
        // The warehouse comes first and is marked default in all rows, so a lookup that went by
        // position or flag without checking the type would answer w1.
        const QList<Location> locations{place("w1", Location::typeWarehouse, true), place("b1", Location::typeBranch),
                                        place("b2", Location::typeBranch, withDefault)};
        const SaleLocation where =
            CheckoutMath::resolveSaleLocation(&business, user, selected, effective, locations);
        QCOMPARE(where.id, expected);
        QCOMPARE(where.name, expected ? OptText(QStringLiteral("Name ") + *expected) : std::nullopt);
    }

    // With no branch to fall back on the answer stays empty, even though the warehouse is the
    // user's own location.
    void saleLocationWithOnlyWarehouses()
    {
        Business business;
        business.modules = QStringList{"warehouse"};
        const SaleLocation where = CheckoutMath::resolveSaleLocation(&business, OptText("w1"), std::nullopt,
                                                                     std::nullopt, {place("w1", "warehouse")});
        QCOMPARE(where.id, std::nullopt);
        QCOMPARE(where.name, std::nullopt);
    }
};

// Nothing here needs a window, so the tests run with a core application and no display.
QTEST_GUILESS_MAIN(TestCheckoutMath)
#include "tst_checkout_math.moc"
