/*
 * Tests the checkout sheets for discount, price override, split payment and device details at two
 * levels. The rule classes are called directly, often with data rows, to pin down arithmetic,
 * limits and error texts without a window. The sheets are then opened in a test window and driven
 * with key presses and clicks, so that fields, focus, toasts and the final answer are checked
 * together. In those runs the sheet's result goes through keep into a nested optional and a done
 * flag: a test acts on the widgets, waits for done, then reads the answer. An empty inner optional
 * means the sheet gave no value, which differs from an answer of zero.
 */
#include "core/providers/cart.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_fields.h"
#include "features/checkout/device_details_sheet.h"
#include "features/checkout/discount_sheet.h"
#include "features/checkout/price_override_sheet.h"
#include "features/checkout/split_payment_sheet.h"
#include "shared/models/device_unit.h"
#include "shared/models/sale.h"
#include "shared/utils/helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/segment_toggle.h"
#include "features/checkout/sheet_test_support.h"
#include "support/discard_question.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using sheettest::keep;

// Capture is always switched on here, so the item gets device cards; required decides whether
// validation refuses a blank serial.
InventoryItem captureItem(const QString &id, const QString &name, bool required)
{
    InventoryItem item;
    item.id = id;
    item.name = name;
    item.captureSerialAtSale = true;
    item.requireSerialAtSale = required;
    return item;
}

// The id doubles as the line's name, while expected card titles such as "Laptop" use the inventory
// item's name. No unitId is set, so the line counts as one whose units have not been picked yet.
CartItem cartLine(const QString &id, qint64 qty)
{
    CartItem line;
    line.productId = id;
    line.name = id;
    line.price = 1000;
    line.qty = qty;
    line.fromInv = true;
    return line;
}

// Takes the four amounts as field text, so an empty string stands for a field left blank rather
// than for a typed zero.
SplitRules splitOf(double total, const QString &cash, const QString &pos, const QString &transfer,
                   const QString &credit)
{
    SplitRules rules(total);
    rules.setText(QStringLiteral("cash"), cash);
    rules.setText(QStringLiteral("pos"), pos);
    rules.setText(QStringLiteral("transfer"), transfer);
    rules.setText(QStringLiteral("credit"), credit);
    return rules;
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, running it once per row. Renaming one of a pair without the other breaks that link.
class TestCheckoutSheets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, so the theme is in place before a widget is
    // built.
    void initTestCase() { theme::apply(*qApp); }

    // --- discount ---

    void discountArithmetic_data()
    {
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("newTotal");
        QTest::addColumn<double>("answer"); // -1: refused
        QTest::addColumn<QString>("error");
        // An amount above the subtotal is accepted but capped: 5000 off 3000 becomes a discount of
        // 3000 and a new total of 0.
        QTest::newRow("amount above subtotal") << 3000.0 << false << "5000" << 0.0 << 3000.0 << "";
        // Unlike a large amount, a percentage above 100 is refused on apply, though the previewed
        // total already stops at 0.
        QTest::newRow("150 %") << 3000.0 << true << "150" << 0.0 << -1.0 << "Percent can't be more than 100";
        QTest::newRow("100 %") << 3000.0 << true << "100" << 0.0 << 3000.0 << "";
        // 7 % of 1234 is 86.38, leaving 1147.62; neither figure is rounded to a whole amount.
        QTest::newRow("7 % unrounded") << 1234.0 << true << "7" << 1147.62 << 86.38 << "";
        QTest::newRow("0") << 3000.0 << false << "0" << 3000.0 << -1.0 << "Enter a discount amount";
        QTest::newRow("empty") << 3000.0 << false << "" << 3000.0 << -1.0 << "Enter a discount amount";
        // With a subtotal of 0 the cap brings 200 down to 0, and that is still an accepted answer.
        // Only a typed 0 or an empty field gives the error, which is why refusal needs -1 as its
        // marker and not 0.
        QTest::newRow("free lines") << 0.0 << false << "200" << 0.0 << 0.0 << "";
        QTest::newRow("amount 250") << 3000.0 << false << "250" << 2750.0 << 250.0 << "";
    }
    void discountArithmetic()
    {
        QFETCH(double, subtotal);
        QFETCH(bool, percent);
        QFETCH(QString, typed);
        QFETCH(double, newTotal);
        QFETCH(double, answer);
        QFETCH(QString, error);
        DiscountRules rules(0, subtotal);
        rules.setMode(percent ? DiscountRules::Mode::percent : DiscountRules::Mode::amount);
        rules.setText(typed);
        // Compared within a small tolerance because fractions such as 86.38 have no exact binary
        // form.
        QVERIFY(qAbs(rules.newTotal() - newTotal) < 1e-9);
        const DiscountRules::Answer got = rules.apply();
        QCOMPARE(got.error, error);
        // A discount must be present exactly when the row expects one, so an error and a value
        // can't come back together unnoticed.
        QCOMPARE(got.discount.has_value(), answer >= 0);
        if (got.discount)
            QVERIFY(qAbs(*got.discount - answer) < 1e-9);
    }

    void discountOpening()
    {
        // The opening text is the current discount as a whole number, 250.4 giving "250", and
        // having a discount is what makes removal available.
        DiscountRules had(250.4, 3000);
        QCOMPARE(had.initialText(), QStringLiteral("250"));
        QVERIFY(had.offersRemove());
        DiscountRules none(0, 3000);
        QCOMPARE(none.initialText(), QString());
        QVERIFY(!none.offersRemove());
        // With a subtotal of 0 the field opens empty even though a discount of 250 is set.
        QCOMPARE(DiscountRules(250, 0).initialText(), QString());
    }

    void discountSheetRun()
    {
        sheettest::Window w;
        // The outer optional holds what the sheet finished with; the inner one is the discount,
        // empty when the sheet was dismissed.
        std::optional<std::optional<double>> answer;
        bool done = false;
        keep(showDiscountSheet(&w.window, 0, 3000), &answer, &done);
        auto *field = w.window.findChild<QLineEdit *>("discountField");
        QVERIFY(field);
        QVERIFY(field->hasFocus());
        // Applying with nothing typed shows the toast and leaves the sheet open, so the same field
        // can be used in the steps below.
        QTest::mouseClick(w.window.findChild<AppButton *>("applyDiscount"), Qt::LeftButton);
        QCOMPARE(w.toast(), QStringLiteral("Enter a discount amount"));
        QTest::keyClicks(field, "10");
        auto *mode = w.window.findChild<SegmentToggle *>("discountMode");
        QTest::mouseClick(mode->segment(DiscountRules::percentOption()), Qt::LeftButton);
        QCOMPARE(field->text(), QStringLiteral("10")); // the digits stay: now 10 %
        // Focus has to be back in the field after the click on the toggle, since the user goes on
        // typing and finishes with Return.
        QVERIFY(field->hasFocus());
        QCOMPARE(w.window.findChild<QLabel *>("figureValue")->text(), formatNaira(2700));
        w.shoot(QStringLiteral("discount_sheet"));
        QTest::keyClick(field, Qt::Key_Return);
        // Waits with the event loop running, as the sheet may finish only after the key press has
        // been handled.
        QTRY_VERIFY(done);
        // The answer is an amount of money even in percent mode: 10 % of 3000 comes back as 300,
        // not 10.
        QCOMPARE(answer->value(), 300.0);
    }

    void discountRemoveAndDismiss()
    {
        sheettest::Window w;
        std::optional<std::optional<double>> answer;
        bool done = false;
        keep(showDiscountSheet(&w.window, 250, 3000), &answer, &done);
        QCOMPARE(w.window.findChild<QLineEdit *>("discountField")->text(), QStringLiteral("250"));
        QVERIFY(!w.window.findChild<AppButton *>("sheetCancel"));
        QTest::mouseClick(w.window.findChild<AppButton *>("removeDiscount"), Qt::LeftButton);
        QTRY_VERIFY(done);
        // Removing answers with a discount of 0, which the caller can tell from a dismissal, where
        // there is no value at all.
        QCOMPARE(answer->value(), 0.0);

        // The flag is reused for the second sheet. Left at true, the wait below would pass at once
        // and the check would read the first sheet's answer.
        done = false;
        keep(showDiscountSheet(&w.window, 250, 3000), &answer, &done);
        // The click goes to the sheet widget itself, which reaches beyond its visible panel, so a
        // point near its corner counts as outside.
        QTest::mouseClick(w.window.findChild<DiscountSheet *>(), Qt::LeftButton, {}, QPoint(10, 10)); // outside
        QTRY_VERIFY(done);
        QVERIFY(!answer->has_value());
    }

    // --- price override ---

    void priceRules_data()
    {
        QTest::addColumn<double>("cost");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("belowCost");
        QTest::addColumn<double>("answer");
        // Below cost is a strict comparison that only warns: 999 against a cost of 1000 is flagged
        // yet still accepted, and 1000 is not flagged.
        QTest::newRow("999 below 1000") << 1000.0 << "999" << true << 999.0;
        QTest::newRow("1000 at cost") << 1000.0 << "1000" << false << 1000.0;
        // A cost of 0 is treated as no known cost, so a low price raises no warning.
        QTest::newRow("no cost") << 0.0 << "5" << false << 5.0;
        QTest::newRow("above normal") << 1000.0 << "99999" << false << 99999.0;
        QTest::newRow("empty") << 1000.0 << "" << false << -1.0;
        // A price of 0 is refused with the same message as an empty field.
        QTest::newRow("0") << 1000.0 << "0" << false << -1.0;
    }
    void priceRules()
    {
        QFETCH(double, cost);
        QFETCH(QString, typed);
        QFETCH(double, answer);
        PriceOverrideRules rules(QStringLiteral("Cream"), cost, 1500);
        rules.setText(typed);
        // QTEST compares with the named column of the current row, which is why belowCost is not
        // fetched above.
        QTEST(rules.belowCost(), "belowCost");
        const PriceOverrideRules::Answer got = rules.apply();
        QCOMPARE(got.price.has_value(), answer >= 0);
        if (got.price)
            QCOMPARE(*got.price, answer);
        else
            QCOMPARE(got.error, QStringLiteral("Enter a price"));
        QCOMPARE(rules.subtitle(), QStringLiteral("Cream · normally ₦1,500"));
    }

    void priceSheetRun()
    {
        sheettest::Window w;
        std::optional<std::optional<double>> answer;
        bool done = false;
        keep(showPriceOverrideSheet(&w.window, QStringLiteral("Body cream"), 1000, 1500.6), &answer, &done);
        auto *field = w.window.findChild<QLineEdit *>("priceField");
        // The field opens with the normal price rounded to a whole amount and grouped, so 1500.6
        // shows as 1,501.
        QCOMPARE(field->text(), QStringLiteral("1,501"));
        auto *warning = w.window.findChild<QWidget *>("belowCostWarning");
        QVERIFY(!warning->isVisible());
        // Selecting the text first makes the typed digits replace the opening price instead of
        // adding to it.
        field->selectAll();
        QTest::keyClicks(field, "999");
        QVERIFY(warning->isVisible());
        w.shoot(QStringLiteral("price_override_sheet"));
        field->clear();
        QTest::mouseClick(w.window.findChild<AppButton *>("applyPrice"), Qt::LeftButton);
        QCOMPARE(w.toast(), QStringLiteral("Enter a price"));
        QVERIFY(!done);
        // 900 is under the cost of 1000, so this also shows that the warning does not stop the
        // price from being applied.
        QTest::keyClicks(field, "900");
        QTest::mouseClick(w.window.findChild<AppButton *>("applyPrice"), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(answer->value(), 900.0);
    }

    // An amount field groups its digits as they are typed, keeps the
    // cursor by the digit it was after, and refuses anything but digits.
    void amountFieldGroupsAsTyped()
    {
        AffixField field;
        field.setAmountDigits();
        field.show();
        // Keys arrive one at a time, so the text is regrouped between digits and the cursor must
        // stay at the end for the number to come out in order.
        QTest::keyClicks(&field, "1234567");
        QCOMPARE(field.text(), QStringLiteral("1,234,567"));
        QTest::keyClicks(&field, "x.-");
        QCOMPARE(field.text(), QStringLiteral("1,234,567"));
        field.setCursorPosition(1); // after the "1"
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.text(), QStringLiteral("234,567"));
        // Deleting the leading 1 also removes its comma, so the cursor lands at the very start,
        // still in front of the 2.
        QCOMPARE(field.cursorPosition(), 0);
        field.setCursorPosition(3); // before the comma
        QTest::keyClicks(&field, "9");
        QCOMPARE(field.text(), QStringLiteral("2,349,567"));
        // The 9 becomes the fifth character of "2,349,567", because a new comma has appeared to
        // its left; the cursor moves from 3 to 5, not 4.
        QCOMPARE(field.cursorPosition(), 5);
        QCOMPARE(checkoutui::digitsValue(field.text()), 2349567.0);
    }

    // With places after a point (a cost per unit): the whole part is grouped,
    // one point and at most two digits after it are taken.
    void amountFieldTakesKobo()
    {
        AffixField field;
        field.setAmountDigits(2);
        field.show();
        // The third digit after the point is dropped, not rounded: 3666.678 becomes 3,666.67
        // rather than 3,666.68.
        QTest::keyClicks(&field, "3666.678");
        QCOMPARE(field.text(), QStringLiteral("3,666.67"));
        QTest::keyClicks(&field, ".,");
        QCOMPARE(field.text(), QStringLiteral("3,666.67"));
        // Editing the whole part regroups it and leaves the two places after the point as they
        // were.
        field.setCursorPosition(1); // after the "3"
        QTest::keyClicks(&field, "1");
        QCOMPARE(field.text(), QStringLiteral("31,666.67"));
        QCOMPARE(field.cursorPosition(), 2);
        QCOMPARE(checkoutui::digitsValue(field.text()), 31666.67);
        // A whole amount field takes no point.
        AffixField whole;
        whole.setAmountDigits();
        whole.show();
        // Only the point is refused; the 5 after it is still taken, so 12.5 ends up as 125.
        QTest::keyClicks(&whole, "12.5");
        QCOMPARE(whole.text(), QStringLiteral("125"));
    }

    // --- split payment ---

    void splitValidation_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("typed"); // cash, pos, transfer, credit
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<QString>("kind");
        QTest::newRow("nothing") << 5000.0 << QStringList{"", "", "", ""} << "Enter at least one amount"
                                 << QStringList{} << "pending";
        // Blank fields yield no payment part, so the modes list holds just the two that were
        // filled, in field order.
        QTest::newRow("cash and transfer") << 5000.0 << QStringList{"3000", "", "2000", ""} << ""
                                           << QStringList{"cash", "transfer"} << "done";
        QTest::newRow("over") << 5000.0 << QStringList{"6000", "", "", ""} << "₦1,000 over the sale total"
                              << QStringList{} << "over";
        QTest::newRow("short") << 5000.0 << QStringList{"4000", "", "", ""} << "₦1,000 still unallocated"
                               << QStringList{} << "pending";
        // The split may miss the total by a small fraction: 0.40 short confirms, and so does 0.50
        // over in the next row, while 0.60 short is refused and reported as ₦1. The balance kind
        // is judged separately, so it still reads "pending" for splits that confirm.
        QTest::newRow("0.40 short is fine") << 5000.40 << QStringList{"5000", "", "", ""} << ""
                                            << QStringList{"cash"} << "pending";
        QTest::newRow("0.50 over is fine") << 10750.50 << QStringList{"10751", "", "", ""} << ""
                                           << QStringList{"cash"} << "pending";
        QTest::newRow("0.60 short") << 10750.60 << QStringList{"10750", "", "", ""} << "₦1 still unallocated"
                                    << QStringList{} << "pending";
        QTest::newRow("total 0") << 0.0 << QStringList{"1", "", "", ""} << "₦1 over the sale total" << QStringList{}
                                 << "over";
        QTest::newRow("all four") << 10.0 << QStringList{"1", "2", "3", "4"} << ""
                                  << QStringList{"cash", "pos", "transfer", "credit"} << "done";
    }
    void splitValidation()
    {
        QFETCH(double, total);
        QFETCH(QStringList, typed);
        QFETCH(QString, error);
        QFETCH(QStringList, modes);
        // The texts are taken by position, so each row must list all four in the order cash, pos,
        // transfer, credit.
        const SplitRules rules = splitOf(total, typed[0], typed[1], typed[2], typed[3]);
        QTEST(rules.balanceKind(), "kind");
        const SplitRules::Answer got = rules.confirm();
        QCOMPARE(got.error, error);
        // Parts come back exactly when there is no error, so a refused split can't hand over a
        // partial list.
        QCOMPARE(got.parts.has_value(), error.isEmpty());
        if (got.parts) {
            QStringList gotModes;
            for (const SalePayment &part : *got.parts)
                gotModes.append(part.mode);
            QCOMPARE(gotModes, modes);
        }
        // The credit note depends on the credit amount alone, not on whether the split as a whole
        // is valid.
        QCOMPARE(rules.showsCreditNote(), !typed[3].isEmpty() && typed[3] != "0");
    }

    // The sheet opens with the keys in its first amount, Cash.
    void splitSheetRun()
    {
        sheettest::Window w;
        // QApplication::focusWidget() reports nothing unless a window of the application is
        // active, so activation has to come before the focus check.
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        std::optional<std::optional<QList<SalePayment>>> answer;
        bool done = false;
        keep(splitPayment(&w.window, 10750), &answer, &done);
        auto *cash = w.window.findChild<QLineEdit *>("split_cash");
        auto *credit = w.window.findChild<QLineEdit *>("split_credit");
        QTRY_COMPARE(QApplication::focusWidget(), cash);
        QVERIFY(cash->text().isEmpty());
        QTest::keyClicks(cash, "6000");
        // The keys are sent straight to the credit field. 6000 and 4750 make up the full 10750, so
        // the split can be confirmed.
        QTest::keyClicks(credit, "4750");
        // Grouped as typed, as every amount field is.
        QCOMPARE(cash->text(), QStringLiteral("6,000"));
        QCOMPARE(credit->text(), QStringLiteral("4,750"));
        auto *note = w.window.findChild<QLabel *>("sheetNote");
        QVERIFY(note->isVisible());
        w.shoot(QStringLiteral("split_payment_sheet"));
        QTest::mouseClick(w.window.findChild<AppButton *>("applySplit"), Qt::LeftButton);
        QTRY_VERIFY(done);
        QVERIFY(answer->has_value());
        // The first star opens the finished result and the second the list inside it; the check
        // above makes sure the inner one is there.
        const QList<SalePayment> parts = **answer;
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].mode, QStringLiteral("cash"));
        QCOMPARE(parts[0].amount, 6000.0);
        QCOMPARE(parts[1].mode, QStringLiteral("credit"));
        QCOMPARE(parts[1].amount, 4750.0);
    }

    // Amounts typed into the split are not thrown away by Escape without
    // "Discard changes?"; an untouched split closes at once, answering
    // nothing.
    void splitTypedAsksBeforeItCloses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("untouched") << QString();
        QTest::newRow("cash typed") << QStringLiteral("6000");
    }
    void splitTypedAsksBeforeItCloses()
    {
        QFETCH(QString, typed);
        sheettest::Window w;
        std::optional<std::optional<QList<SalePayment>>> answer;
        bool done = false;
        keep(splitPayment(&w.window, 10750), &answer, &done);
        auto *sheet = w.window.findChild<SplitPaymentSheet *>();
        QVERIFY(sheet && sheet->isOpen());
        // For the untouched row the text is empty, so no key is sent and the sheet has nothing to
        // lose.
        QTest::keyClicks(w.window.findChild<QLineEdit *>("split_cash"), typed);
        if (typed.isEmpty()) {
            QCOMPARE(discardask::afterEscape(sheet), discardask::closed);
        } else {
            QCOMPARE(discardask::afterEscape(sheet), discardask::asked);
            QVERIFY(!done);
            w.shoot(QStringLiteral("split_payment_discard"));
            // Escape alone leaves the sheet waiting on the question; choosing to discard is what
            // finishes it.
            QVERIFY(discardask::discard(sheet));
        }
        QTRY_VERIFY(done);
        // Both ways out end without a value, so typed amounts that were discarded never reach the
        // caller.
        QVERIFY(!answer->has_value());
    }

    // --- device details ---

    void deviceSlots()
    {
        CartItem picked = cartLine("laptop", 1);
        // A line that already names its unit needs no card, even though its item captures serials.
        picked.unitId = QStringLiteral("u-9");
        const QList<InventoryItem> inventory{captureItem("laptop", "Laptop", false), captureItem("tv", "TV", true)};
        InventoryItem plainItem;
        plainItem.id = QStringLiteral("rice");
        plainItem.requireSerialAtSale = true; // requires without capture: no card
        // Only two lines give cards: laptop three and tv one. Rice does not capture, the picked
        // laptop has its unit, and ghost is not in the inventory.
        const QList<DeviceSlot> cards = DeviceCaptureRules::buildSlots(
            {cartLine("rice", 2), picked, cartLine("laptop", 3), cartLine("tv", 1), cartLine("ghost", 1)},
            inventory + QList<InventoryItem>{plainItem});
        QCOMPARE(cards.size(), 4);
        // The count covers the three units still to be described and leaves out the picked laptop.
        // A single unit, like the TV, gets the bare name.
        QCOMPARE(cards[0].title(), QStringLiteral("Laptop — unit 1 of 3"));
        QCOMPARE(cards[2].title(), QStringLiteral("Laptop — unit 3 of 3"));
        QCOMPARE(cards[3].title(), QStringLiteral("TV"));
        QVERIFY(DeviceCaptureRules::buildSlots({cartLine("rice", 2), picked}, inventory).isEmpty());
    }

    void deviceValidationAndBuild()
    {
        DeviceCaptureRules rules(
            DeviceCaptureRules::buildSlots({cartLine("tv", 3), cartLine("laptop", 2)},
                                           {captureItem("tv", "TV", true), captureItem("laptop", "Laptop", false)}));
        // Cards follow the cart: 0 to 2 are the TVs, 3 and 4 the laptops.
        rules.cards()[0].serial = QStringLiteral("  TV1  ");
        rules.cards()[2].serial = QStringLiteral("TV3");
        // Validation names the first unit that lacks a required serial. The laptops stay blank
        // without complaint because their item doesn't require one.
        QCOMPARE(rules.validate(), QStringLiteral("TV: enter a serial for unit 2 of 3 (required for this item)."));
        rules.cards()[1].serial = QStringLiteral("TV2");
        QCOMPARE(rules.validate(), QString());
        // Laptop unit 1: only a spec row with a blank key; unit 2 blank.
        rules.cards()[3].specs = {{QStringLiteral("  "), QStringLiteral("x")}};
        // Keys and values are trimmed, and the later row wins when keys then match, so RAM ends as
        // 8GB. A key with an empty value is kept.
        rules.cards()[0].specs = {{QStringLiteral("RAM"), QStringLiteral("4GB")},
                                  {QStringLiteral(" RAM "), QStringLiteral(" 8GB ")},
                                  {QStringLiteral("Color"), QString()}};
        // The time is passed in, so createdAt can be compared exactly.
        const DateTime now = DateTime::fromLocal(2025, 3, 5, 9, 7);
        const CapturedUnits units = rules.build(now);
        QCOMPARE(units.productIds(), (QStringList{"tv", "laptop"}));
        QCOMPARE(units.unitsFor("tv").size(), 3);
        // The blank laptop card is dropped, but the one with a spec row still makes a unit, even
        // though its blank key leaves the specs empty.
        QCOMPARE(units.unitsFor("laptop").size(), 1);
        const DeviceUnit first = units.unitsFor("tv")[0];
        QCOMPARE(first.serialNo, QStringLiteral("TV1"));
        QCOMPARE(first.specs, (DeviceSpecs{{"RAM", "8GB"}, {"Color", ""}}));
        QCOMPARE(first.status, DeviceUnitStatus::inStock);
        QCOMPARE(first.createdAt, now);
        QCOMPARE(first.itemId, QStringLiteral("tv"));
        QVERIFY(!first.id.isEmpty());
        const DeviceUnit blankKey = units.unitsFor("laptop")[0];
        QVERIFY(blankKey.serialNo.isEmpty() && blankKey.modelNo.isEmpty() && blankKey.specs.isEmpty());
    }

    void deviceModelCopyDown()
    {
        DeviceCaptureRules rules(DeviceCaptureRules::buildSlots(
            {cartLine("laptop", 3), cartLine("tv", 1)},
            {captureItem("laptop", "Laptop", false), captureItem("tv", "TV", false)}));
        // modelEdited returns the index of the slot it copied the model into, or -1 when nothing
        // was copied. The calls below build on one another, so their order matters.
        QCOMPARE(rules.modelEdited(0, "X1"), 1);
        QCOMPARE(rules.cards()[1].model, QStringLiteral("X1"));
        QCOMPARE(rules.cards()[2].model, QString()); // one step only
        // Slot 1 held a copied value until now; this edit makes it hand-typed and passes X2 on to
        // slot 2.
        QCOMPARE(rules.modelEdited(1, "X2"), 2);
        QCOMPARE(rules.cards()[2].model, QStringLiteral("X2"));
        QCOMPARE(rules.modelEdited(0, "X9"), -1); // unit 2 was typed by hand
        QCOMPARE(rules.cards()[1].model, QStringLiteral("X2"));
        QCOMPARE(rules.modelEdited(2, "X3"), -1); // the next slot is another product
        QCOMPARE(rules.cards()[3].model, QString());
    }

    void deviceSheetRun()
    {
        sheettest::Window w;
        std::optional<std::optional<CapturedUnits>> answer;
        bool done = false;
        const QList<InventoryItem> inventory{captureItem("laptop", "HP EliteBook", true)};
        keep(captureDeviceDetails(&w.window, {cartLine("laptop", 3)}, inventory), &answer, &done);
        const QList<QLineEdit *> models = w.window.findChildren<QLineEdit *>("deviceModel");
        const QList<QLineEdit *> serials = w.window.findChildren<QLineEdit *>("deviceSerial");
        QCOMPARE(models.size(), 3);
        QTest::keyClicks(models[0], "G8");
        // The copy is renewed with each key, so a copied "G" may be overwritten by "G8". Being
        // filled this way doesn't count as an edit of the second field, or the third would be
        // filled too.
        QCOMPARE(models[1]->text(), QStringLiteral("G8"));
        QCOMPARE(models[2]->text(), QString());
        QTest::keyClicks(serials[0], "SN1");
        // The second serial is left blank on purpose, so that Continue has a missing unit to
        // report.
        QTest::keyClicks(serials[2], "SN3");
        // The first link button adds a spec row to the first card, which is why the RAM entry is
        // expected on unit 1 below.
        QTest::mouseClick(w.window.findChildren<QPushButton *>("linkButton")[0], Qt::LeftButton);
        QTest::keyClicks(w.window.findChild<QLineEdit *>("specKey"), "RAM");
        QTest::keyClicks(w.window.findChild<QLineEdit *>("specValue"), "16GB");
        auto *sheet = w.window.findChild<DeviceDetailsSheet *>();
        QTest::keyClick(serials[0], Qt::Key_Escape); // no way out but Continue
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(sheet->isOpen());
        QVERIFY(!done);
        w.shoot(QStringLiteral("device_details_sheet"));
        QTest::mouseClick(w.window.findChild<AppButton *>("deviceContinue"), Qt::LeftButton);
        QCOMPARE(w.toast(), QStringLiteral("HP EliteBook: enter a serial for unit 2 of 3 (required for this item)."));
        QVERIFY(!done);
        // The refusal kept what was typed, so filling the one missing serial is enough to
        // continue.
        QTest::keyClicks(serials[1], "SN2");
        QTest::mouseClick(w.window.findChild<AppButton *>("deviceContinue"), Qt::LeftButton);
        QTRY_VERIFY(done);
        const QList<DeviceUnit> units = answer->value().unitsFor("laptop");
        QCOMPARE(units.size(), 3);
        QCOMPARE(units[0].modelNo, QStringLiteral("G8"));
        QCOMPARE(units[0].specs, (DeviceSpecs{{"RAM", "16GB"}}));
        QCOMPARE(units[1].serialNo, QStringLiteral("SN2"));
        QCOMPARE(units[2].modelNo, QString());
    }

    void deviceNoSheetWithoutCapture()
    {
        sheettest::Window w;
        std::optional<std::optional<CapturedUnits>> answer;
        bool done = false;
        keep(captureDeviceDetails(&w.window, {cartLine("rice", 2)}, {}), &answer, &done);
        // Checked without waiting: when no line needs a card, the call must finish at once and not
        // depend on the event loop or on a user.
        QVERIFY(done);
        QVERIFY(!answer->has_value());
    }
};

// Creates the application object and runs the slots. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCheckoutSheets)
#include "tst_checkout_sheets.moc"
