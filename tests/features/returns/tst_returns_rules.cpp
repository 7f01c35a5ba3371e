/*
 * Pins down the rules behind the return and exchange forms: reading typed amounts and quantities,
 * searching for items, working out the balance, and wording the messages and the log. The
 * functions are called directly with values built here, with no database or window, so a failure
 * points at the rule itself. Most inputs arrive as typed text, and a rule turns them down by
 * throwing an AppError. The refusal helper turns that error into its message so that accepted and
 * refused input can be compared in the same way.
 */
#include "features/returns/returns_rules.h"

#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "support/record_rows.h"

#include <QTest>

namespace {

// The tests count on the price of 1,500 set here: three of them are worth 4,500, and a unit
// without a price of its own falls back to it.
InventoryItem rulesItem(const QString &id, const QString &name, const QString &barcode = {}, bool serialized = false)
{
    InventoryItem item;
    item.id = id;
    item.name = name;
    item.barcode = barcode;
    item.isSerialized = serialized;
    item.unit = QStringLiteral("Carton");
    item.qty = 12;
    item.sellingPrice = 1500;
    return item;
}

// Gives the message of the AppError, or an empty string when the call goes through, so an expected
// "" means accepted. Another kind of exception isn't caught here and fails the test.
QString refusal(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestReturnsRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A refund must read as an amount of 0 or more; nothing else is taken
    // as a refund of 0.
    void theCounterIsToldWhatToHandBack_data()
    {
        // `offDebt` is the part of the refund that reduces what the customer owes. The rest is
        // what the counter hands back: 30,000 - 20,000 = 10,000. When nothing goes off the debt,
        // the text gives no amounts at all.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("refund");
        QTest::addColumn<double>("offDebt");
        QTest::addColumn<QString>("text");
        QTest::newRow("all paid back") << returns::kindReturn << 1100.0 << 0.0 << QStringLiteral("Return recorded");
        QTest::newRow("all off the debt")
            << returns::kindReturn << 1100.0 << 1100.0
            << QStringLiteral("Return recorded — ₦1,100 taken off the customer's balance, nothing to hand back");
        QTest::newRow("part off the debt")
            << returns::kindRefund << 30000.0 << 20000.0
            << QStringLiteral("Refund recorded — ₦20,000 taken off the customer's balance, ₦10,000 to hand back");
    }

    void theCounterIsToldWhatToHandBack()
    {
        QFETCH(QString, kind);
        QFETCH(double, refund);
        QFETCH(double, offDebt);
        QFETCH(QString, text);
        QCOMPARE(returns::successText(kind, refund, offDebt), text);
    }

    void refundAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        // No accepted amount is below 0, so -1 is free to mark the rows that must be refused.
        QTest::addColumn<double>("amount"); // -1: refused
        QTest::newRow("whole naira") << "50000" << 50000.0;
        QTest::newRow("spaces and decimals") << " 1500.50 " << 1500.5;
        QTest::newRow("an explicit 0") << "0" << 0.0;
        // Blank is refused while a typed 0 is accepted, so a forgotten field can't pass as a
        // refund of nothing.
        QTest::newRow("blank") << "" << -1.0;
        QTest::newRow("letters") << "abc" << -1.0;
        // The form fills in its default with a separator, such as "1,500", so that text must read
        // back as the same number.
        QTest::newRow("thousands separator, as the field shows it") << "1,500" << 1500.0;
        QTest::newRow("negative") << "-200" << -1.0;
    }

    void refundAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(double, amount);
        if (amount < 0) {
            QCOMPARE(refusal([&] { returns::refundAmount(typed); }), QStringLiteral("Enter a refund amount of 0 or more"));
            return;
        }
        // QCOMPARE allows a tiny relative difference between doubles, but an expected 0 matches
        // only 0.
        QCOMPARE(returns::refundAmount(typed), amount);
    }

    void tradeInValues()
    {
        // A blank trade-in counts as 0, unlike a blank refund. Text that is no number, or is below
        // 0, is still refused.
        QCOMPARE(returns::tradeInValue(QString()), 0.0);
        QCOMPARE(returns::tradeInValue(QStringLiteral(" 2500 ")), 2500.0);
        QCOMPARE(refusal([] { returns::tradeInValue(QStringLiteral("-1")); }),
                 QStringLiteral("Enter a trade-in value of 0 or more"));
        QCOMPARE(refusal([] { returns::tradeInValue(QStringLiteral("ten")); }),
                 QStringLiteral("Enter a trade-in value of 0 or more"));
        // What the forms offer: the typed value, else the price.
        QCOMPARE(returns::tradeInOffer(QStringLiteral("800"), 1500), 800.0);
        // Blank here means the price and not 0. The two functions read an empty field differently,
        // so they can't stand in for each other.
        QCOMPARE(returns::tradeInOffer(QString(), 1500), 1500.0);
    }

    // The goods form's refund starts at the unit price times the quantity.
    void defaultRefundFollowsTheQuantity_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("refund");
        QTest::newRow("one") << 1500.0 << "1" << "1,500";
        QTest::newRow("two") << 1500.0 << "2" << "3,000";
        // An empty quantity counts as 1, so the form opens with the price of one item.
        QTest::newRow("nothing typed yet") << 1500.0 << "" << "1,500";
        // A quantity that can't be read gives "0" rather than an error, because this only fills in
        // a field. The refusal comes from the quantity check.
        QTest::newRow("not a whole number") << 1500.0 << "2.5" << "0";
        QTest::newRow("no price") << 0.0 << "3" << "0";
    }

    void defaultRefundFollowsTheQuantity()
    {
        QFETCH(double, price);
        QFETCH(QString, qty);
        QFETCH(QString, refund);
        QCOMPARE(returns::defaultRefund(price, qty), refund);
    }

    void quantitiesAreCheckedAgainstWhatIsLeft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("max"); // -1: no sale
        QTest::addColumn<QString>("message");
        QTest::newRow("within") << "2" << 3 << "";
        // Without a sale there is no upper limit, so 40 passes.
        QTest::newRow("no sale, any quantity") << "40" << -1 << "";
        QTest::newRow("empty") << "" << 3 << "Enter how many came back";
        QTest::newRow("not whole") << "2.5" << 3 << "Enter how many came back";
        // Refused even without a limit, which shows that the sign is checked apart from what is
        // left on the sale.
        QTest::newRow("negative") << "-1" << -1 << "Enter how many came back";
        QTest::newRow("above what is left") << "3" << 2 << "Only 2 left on that sale";
        // A limit of 0 is a real limit, not a missing one. Treating 0 as "no sale" would let a
        // fully returned line come back again.
        QTest::newRow("fully returned") << "1" << 0 << "Only 0 left on that sale";
    }

    void quantitiesAreCheckedAgainstWhatIsLeft()
    {
        QFETCH(QString, typed);
        QFETCH(int, max);
        QFETCH(QString, message);
        const std::optional<int> maxQty = max < 0 ? std::nullopt : std::optional<int>(max);
        // Reading and checking run inside one call, so the message may come from either: "2.5"
        // fails as a quantity, "3" against 2 fails on the limit.
        QCOMPARE(refusal([&] { returns::checkQuantity(returns::readQuantity(typed), maxQty); }), message);
    }

    // The returns search compares barcodes as typed and never lists an item
    // tracked unit by unit; the exchange search does the same and leaves
    // out the trade-in.
    void searchesMatchNamesAndBarcodes()
    {
        // The three items differ in what can find them: "a" by name or barcode, "b" is serialized
        // and has no barcode, "c" has a barcode unlike its name.
        const QList<InventoryItem> items{rulesItem(QStringLiteral("a"), QStringLiteral("Rice 50kg"), QStringLiteral("RICE-ABC")),
                                         rulesItem(QStringLiteral("b"), QStringLiteral("Galaxy A15"), {}, true),
                                         rulesItem(QStringLiteral("c"), QStringLiteral("Beans"), QStringLiteral("BN-1"))};
        // Reduces the result to ids, so a comparison checks which items were found and in what
        // order.
        auto ids = [](const QList<InventoryItem> &found) {
            QStringList out;
            for (const InventoryItem &i : found)
                out << i.id;
            return out;
        };
        // Names match whatever the case, so "rice" finds "Rice 50kg".
        QCOMPARE(ids(returns::productMatches(items, QStringLiteral("rice"))), QStringList{"a"});
        QCOMPARE(ids(returns::productMatches(items, QStringLiteral("RICE-ABC"))), QStringList{"a"});
        // The name doesn't contain this text and the barcode differs in case, so nothing is found.
        // Part of a barcode is enough, as "ABC" shows, but only in the right case.
        QCOMPARE(ids(returns::productMatches(items, QStringLiteral("rice-abc"))), QStringList{});
        QCOMPARE(ids(returns::productMatches(items, QStringLiteral("ABC"))), QStringList{"a"});
        QCOMPARE(ids(returns::productMatches(items, QStringLiteral("abc"))), QStringList{});
        QCOMPARE(ids(returns::productMatches(items, QStringLiteral("galaxy"))), QStringList{});

        QCOMPARE(ids(returns::replacementMatches(items, QStringLiteral("ABC"), QStringLiteral("c"))), QStringList{"a"});
        QCOMPARE(ids(returns::replacementMatches(items, QStringLiteral("BN-1"), QStringLiteral("a"))), QStringList{"c"});
        // The serialized phone is found here, though productMatches leaves it out: it can be given
        // as a replacement.
        QCOMPARE(ids(returns::replacementMatches(items, QStringLiteral("galaxy"), QStringLiteral("a"))), QStringList{"b"});
        // The barcode matches, but the item is the trade-in itself, whose id is the last argument.
        QCOMPARE(ids(returns::replacementMatches(items, QStringLiteral("BN-1"), QStringLiteral("c"))), QStringList{});
        QCOMPARE(ids(returns::replacementMatches(items, QStringLiteral("  "), QString())), QStringList{});
        // Spaces around the text don't count, so " a " is one character and too short, while two
        // are enough.
        QVERIFY(!returns::searchable(QStringLiteral(" a ")));
        QVERIFY(returns::searchable(QStringLiteral("ab")));
    }

    void exchangeBalance_data()
    {
        QTest::addColumn<double>("replacement");
        QTest::addColumn<double>("tradeIn");
        QTest::addColumn<double>("owed");
        QTest::addColumn<double>("excess");
        QTest::addColumn<double>("credit");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        // At most one of `owed` and `excess` is above 0, and `credit` is the smaller of the two
        // input values. So owed + credit gives the replacement, 3,000 + 2,000 = 5,000, and excess
        // + credit gives the trade-in.
        QTest::newRow("customer pays") << 5000.0 << 2000.0 << 3000.0 << 0.0 << 2000.0 << "Customer pays" << "₦3,000";
        QTest::newRow("nothing traded in") << 5000.0 << 0.0 << 5000.0 << 0.0 << 0.0 << "Customer pays" << "₦5,000";
        QTest::newRow("even") << 5000.0 << 5000.0 << 0.0 << 0.0 << 5000.0 << "Balance" << "₦0 — even exchange";
        QTest::newRow("refund to customer") << 5000.0 << 7000.0 << 0.0 << 2000.0 << 5000.0 << "Refund to customer"
                                            << "₦2,000";
        // With no unit picked the replacement is worth 0, so the whole 7,000 shows as a refund
        // until one is chosen.
        QTest::newRow("no unit chosen yet") << 0.0 << 7000.0 << 0.0 << 7000.0 << 0.0 << "Refund to customer" << "₦7,000";
    }

    void exchangeBalance()
    {
        QFETCH(double, replacement);
        QFETCH(double, tradeIn);
        QFETCH(double, owed);
        QFETCH(double, excess);
        QFETCH(double, credit);
        QFETCH(QString, label);
        QFETCH(QString, value);
        const returns::ExchangeFigures f = returns::exchangeFigures(replacement, tradeIn);
        QCOMPARE(f.owed, owed);
        QCOMPARE(f.excess, excess);
        QCOMPARE(f.credit, credit);
        QCOMPARE(returns::balanceRow(f), std::make_pair(label, value));
    }

    void replacementWorth()
    {
        InventoryItem rice = rulesItem(QStringLiteral("a"), QStringLiteral("Rice"));
        QCOMPARE(returns::replacementTotal(rice, std::nullopt, 3), 4500.0);
        InventoryItem phone = rulesItem(QStringLiteral("b"), QStringLiteral("Phone"), {}, true);
        // A serialized item has no value until a unit is chosen, even though the item has a price.
        QCOMPARE(returns::replacementTotal(phone, std::nullopt, 1), 0.0);
        DeviceUnit unit;
        // The new unit has no price yet, so the item's 1,500 applies. Once the unit has its own
        // 90,000, that wins.
        QCOMPARE(returns::replacementTotal(phone, unit, 1), 1500.0);
        unit.sellingPrice = 90000;
        QCOMPARE(returns::replacementTotal(phone, unit, 1), 90000.0);
        unit.serialNo = QStringLiteral("SN-9");
        // A unit is named by its serial number and shows no quantity; other goods show the
        // quantity instead.
        QCOMPARE(returns::givingUpText(phone, unit, 1), QStringLiteral("Phone (SN-9)"));
        QCOMPARE(returns::givingUpText(rice, std::nullopt, 2), QStringLiteral("2× Rice"));
    }

    // Both kinds of return in one log, newest first, each row saying what
    // it was.
    void theLogJoinsBothKindsNewestFirst()
    {
        DeviceReturn refund;
        refund.id = QStringLiteral("d1");
        refund.kind = QStringLiteral("refund");
        refund.refundAmount = 50000;
        refund.reason = QStringLiteral("Defective");
        refund.staffName = QStringLiteral("Bola");
        refund.createdAt = at("2025-03-05T10:00:00.000");
        // Copied once the refund is filled in, so the hold carries the 50,000 as well. Its log
        // line is expected to show no amount, which proves that the kind decides this and not the
        // field.
        DeviceReturn hold = refund;
        hold.id = QStringLiteral("d2");
        hold.kind = QStringLiteral("repair_hold");
        // With no staff name the line falls back to "Staff".
        hold.staffName.reset();
        hold.createdAt = at("2025-03-03T10:00:00.000");
        ProductReturn goods;
        goods.id = QStringLiteral("p1");
        goods.qty = 2;
        goods.itemName = QStringLiteral("Rice");
        goods.reason = QStringLiteral("Expired");
        goods.restocked = false;
        goods.staffName = QStringLiteral("Ada");
        goods.createdAt = at("2025-03-04T10:00:00.000");

        // The goods' date lies between the two device returns. Putting one list after the other
        // would leave it last, so only sorting by date gives the expected order.
        const QList<returns::LogRow> rows = returns::logRows({refund, hold}, {goods});
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].badge, QStringLiteral("Refund"));
        QCOMPARE(rows[0].title, QStringLiteral("Defective"));
        QCOMPARE(rows[0].line, QStringLiteral("Bola · 5 Mar 2025 · ₦50,000"));
        QCOMPARE(rows[1].badge, QStringLiteral("Return"));
        QCOMPARE(rows[1].colour, QRgb(0xFFF59E0B)); // not restocked
        // A goods row puts the quantity and the name before the reason, while a device row has the
        // reason alone as its title.
        QCOMPARE(rows[1].title, QStringLiteral("2 × Rice — Expired"));
        QCOMPARE(rows[1].line, QStringLiteral("Ada · 4 Mar 2025 · not restocked"));
        QCOMPARE(rows[2].badge, QStringLiteral("Repair Hold"));
        QCOMPARE(rows[2].line, QStringLiteral("Staff · 3 Mar 2025"));
    }
};

QTEST_GUILESS_MAIN(TestReturnsRules)
#include "tst_returns_rules.moc"
