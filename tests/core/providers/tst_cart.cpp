/*
 * Checks the cart's arithmetic and its change signal, without a store. Lines are found by key():
 * the unit's id for a serialized unit, the product's id otherwise, and that key decides whether an
 * add merges and which line remove(), assignStaff() and overridePrice() touch. The figures are
 * derived from the lines and the discount, and watchers learn of new ones through changed.
 */
#include "core/providers/cart.h"

#include <QSignalSpy>
#include <QTest>

namespace {

CartItem plain(const QString &id, double price, qint64 qty = 1)
{
    CartItem item;
    item.productId = id;
    item.name = id;
    item.price = price;
    item.qty = qty;
    item.fromInv = true;
    // Half the price, so that a test can tell the cost apart from a price overridden later.
    item.costPrice = price / 2;
    return item;
}

CartItem unitLine(const QString &itemId, const QString &unitId, double price)
{
    CartItem item = plain(itemId, price);
    // The unit id becomes the line's key, which keeps two units of one product apart.
    item.unitId = unitId;
    item.serialNo = QStringLiteral("SN-") + unitId;
    item.name = itemId + QStringLiteral(" (SN-") + unitId + QStringLiteral(")");
    return item;
}

} // namespace

class TestCart : public QObject
{
    Q_OBJECT

private slots:
    void addMergesPlainLinesAtTheFirstPrice()
    {
        CartNotifier cart;
        QSignalSpy published(&cart, &SharedValue::changed);
        cart.add(plain("soap", 500));
        cart.add(plain("soap", 700));
        // Merging adds one, whatever quantity the added item carries, and keeps the first price: 1
        // + 1 + 1 = 3 at 500 makes 1500, not 7 pieces or a price of 900.
        cart.add(plain("soap", 900, 5));
        QCOMPARE(cart.items().size(), 1);
        QCOMPARE(cart.items()[0].qty, 3);
        QCOMPARE(cart.items()[0].price, 500.0);
        QCOMPARE(cart.subtotal(), 1500.0);
        QCOMPARE(cart.count(), 3);
        QCOMPARE(published.size(), 3);
    }

    void unitsAreNeverMerged()
    {
        CartNotifier cart;
        cart.add(unitLine("phone", "u1", 90000));
        cart.add(unitLine("phone", "u2", 90000));
        cart.add(plain("phone", 85000));
        cart.add(plain("phone", 85000));
        // Two unit lines and one plain line, into which both plain adds went. The count is 1 + 1 +
        // 2 = 4, although all share the product id.
        QCOMPARE(cart.items().size(), 3);
        QCOMPARE(cart.items()[0].key(), QStringLiteral("u1"));
        QCOMPARE(cart.items()[1].key(), QStringLiteral("u2"));
        QCOMPARE(cart.items()[2].key(), QStringLiteral("phone"));
        QCOMPARE(cart.items()[2].qty, 2);
        QCOMPARE(cart.items()[0].qty, 1);
        QCOMPARE(cart.count(), 4);
        QCOMPARE(cart.subtotal(), 90000.0 * 2 + 85000.0 * 2);

        cart.remove("u1"); // a unit line goes whole
        QCOMPARE(cart.items().size(), 2);
        QCOMPARE(cart.items()[0].key(), QStringLiteral("u2"));
    }

    void remove_data()
    {
        QTest::addColumn<qint64>("qty");
        QTest::addColumn<int>("linesAfter");
        QTest::addColumn<qint64>("qtyAfter");
        QTest::newRow("qty 1 drops the line") << qint64(1) << 0 << qint64(0);
        QTest::newRow("qty 4 leaves 3") << qint64(4) << 1 << qint64(3);
    }
    void remove()
    {
        QFETCH(qint64, qty);
        QFETCH(int, linesAfter);
        QFETCH(qint64, qtyAfter);
        CartNotifier cart;
        // A new line keeps the quantity it comes with; only a merge counts one at a time. remove()
        // then takes one piece, and the line goes when none is left.
        cart.add(plain("rice", 1000, qty));
        cart.remove("rice");
        QCOMPARE(cart.items().size(), linesAfter);
        QCOMPARE(cart.count(), qtyAfter);
    }

    void unknownKeysChangeNothing()
    {
        CartNotifier cart;
        cart.add(plain("rice", 1000));
        // Attached after the add, so any signal counted here would come from a call that should do
        // nothing.
        QSignalSpy published(&cart, &SharedValue::changed);
        const QList<CartItem> before = cart.items();
        cart.remove("beans");
        cart.assignStaff("beans", QStringLiteral("e1"), QStringLiteral("Ada"));
        cart.overridePrice("beans", 800);
        // The key is known here, but a price of zero or less is refused: the line stays as it was
        // and nothing is published.
        cart.overridePrice("rice", 0);
        cart.overridePrice("rice", -5);
        QCOMPARE(cart.items(), before);
        QCOMPARE(published.size(), 0);
    }

    void customPriceSurvivesAddRemoveAndStaff()
    {
        CartNotifier cart;
        cart.add(plain("cream", 1200));
        cart.overridePrice("cream", 900);
        // The added item carries 1200 again, yet the line keeps the overridden 900 for both
        // pieces.
        cart.add(plain("cream", 1200));
        QCOMPARE(cart.items()[0].qty, 2);
        QCOMPARE(cart.items()[0].price, 900.0);
        QVERIFY(cart.items()[0].priceOverridden);
        cart.remove("cream");
        cart.assignStaff("cream", QStringLiteral("e7"), QStringLiteral("Bisi"));
        const CartItem line = cart.items()[0];
        QCOMPARE(line.qty, 1);
        QCOMPARE(line.price, 900.0);
        QVERIFY(line.priceOverridden);
        QCOMPARE(line.staffId, std::optional<QString>(QStringLiteral("e7")));
        QCOMPARE(line.staffName, std::optional<QString>(QStringLiteral("Bisi")));
        // Overriding the selling price leaves the cost alone: 1200 / 2 = 600.
        QCOMPARE(line.costPrice, 600.0);
    }

    void discountAndTotal_data()
    {
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("total");
        QTest::newRow("none") << 3000.0 << 0.0 << 3000.0;
        QTest::newRow("part") << 3000.0 << 250.0 << 2750.0;
        // The total stops at zero instead of going to -200, while the discount itself is kept as
        // entered.
        QTest::newRow("above subtotal") << 300.0 << 500.0 << 0.0;
    }
    void discountAndTotal()
    {
        QFETCH(double, subtotal);
        QFETCH(double, discount);
        QFETCH(double, total);
        CartNotifier cart;
        cart.add(plain("x", subtotal));
        QSignalSpy published(&cart, &SharedValue::changed);
        cart.setDiscount(discount);
        QCOMPARE(published.size(), 1); // watchers see the new figures
        QCOMPARE(cart.discount(), discount);
        QCOMPARE(cart.total(), total);
        cart.remove("x"); // the discount stays with an emptied cart
        QCOMPARE(cart.discount(), discount);
        QCOMPARE(cart.total(), 0.0);
    }

    void clearEmptiesLinesAndDiscount()
    {
        CartNotifier cart;
        cart.add(plain("a", 100, 2));
        cart.add(plain("b", 50, 3));
        QCOMPARE(cart.count(), 5);
        cart.setDiscount(40);
        // Starts at a value the cart would not give, so the check below also proves that the
        // signal came.
        double discountSeen = -1;
        // Reads the discount from inside the signal. Were clear() to reset it only after its last
        // signal, watchers would be left showing 40 on an empty cart.
        connect(&cart, &SharedValue::changed, &cart, [&] { discountSeen = cart.discount(); });
        cart.clear();
        QVERIFY(cart.isEmpty());
        QCOMPARE(cart.discount(), 0.0);
        QCOMPARE(discountSeen, 0.0);
        QCOMPARE(cart.subtotal(), 0.0);
        QCOMPARE(cart.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCart)
#include "tst_cart.moc"
