/*
 * Pins down the exact text that numbers turn into: doubles in full precision, quantities with
 * rounding noise removed, counts and nouns with their plural, and amounts grouped in thousands. Qt
 * Test runs each private slot as a test; where a slot has a partner ending in _data, the partner
 * runs first to fill a table, and the test then runs once per row, fetching its columns by name.
 * Several tests also read the text back, so writing and parsing are held to the same format. The
 * tests share no state, so their order doesn't matter.
 */
#include "shared/utils/number_text.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

class TestNumberText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shortestWithAPoint_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole gets .0") << 5000.0 << "5000.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        // -0.0 and 0.0 compare equal as numbers, so only the text can show that the sign is kept.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("half") << 99.5 << "99.5";
        QTest::newRow("tenth is not 0.1000000000000000055") << 0.1 << "0.1";
        // The double nearest to 0.1 + 0.2 is not the one nearest to 0.3, so 17 digits are needed
        // to tell them apart.
        QTest::newRow("sum keeps its error") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("third") << 1.0 / 3.0 << "0.3333333333333333";
        QTest::newRow("negative") << -1234.25 << "-1234.25";
        // Plain notation holds up to 1e20 and from 1e-6; the rows at 1e21 and 1e-7 switch to an
        // exponent, which has a plus sign when positive and no zero padding.
        QTest::newRow("large whole stays plain") << 1e20 << "100000000000000000000.0";
        QTest::newRow("one millionth stays plain") << 1e-6 << "0.000001";
        QTest::newRow("below a millionth") << 1e-7 << "1e-7";
        QTest::newRow("small with digits") << -1.5e-7 << "-1.5e-7";
        QTest::newRow("from 1e21") << 1e21 << "1e+21";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NaN";
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << "-Infinity";
    }
    void shortestWithAPoint()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(decimalText(value), text);
    }

    void readsBackTheSameValue()
    {
        // The list includes the smallest positive double (5e-324) and the largest finite one
        // (1.7976931348623157e308), where a digit too few or a wrong rounding could end in zero or
        // infinity.
        for (double v : {0.1, 2.0 / 3.0, 123456.789, 1e-300, 5e-324, 1.7976931348623157e308, 7.5}) {
            bool ok = false;
            QCOMPARE(decimalText(v).toDouble(&ok), v);
            QVERIFY(ok);
        }
    }

    // A quantity shows as a person would write it: whole numbers without a
    // point, and the binary rounding of a sum or product of typed amounts
    // left out (0.2 * 3 is "0.6", never "0.6000000000000001").
    void quantitiesWithoutFloatNoise_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1.0 << "1";
        QTest::newRow("hundred") << 100.0 << "100";
        QTest::newRow("zero") << 0.0 << "0";
        // Unlike decimalText, a quantity drops the sign of zero.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("negative whole") << -3.0 << "-3";
        QTest::newRow("half") << 1.5 << "1.5";
        QTest::newRow("quarter") << 0.25 << "0.25";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("three portions of 0.2") << 0.2 * 3 << "0.6";
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.3";
        // Adding a tenth ten times gives 0.9999999999999999, which must still show as a whole
        // number.
        QTest::newRow("ten tenths added up") << 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 << "1";
        QTest::newRow("negative with noise") << -(0.7 + 0.1) << "-0.8";
        // Twelve significant digits remain: few enough to hide binary noise, which sits around the
        // sixteenth.
        QTest::newRow("third") << 4.0 / 3.0 << "1.33333333333";
        QTest::newRow("typed to the gram") << 2.125 << "2.125";
        QTest::newRow("tiny") << 0.0000001 << "1e-7";
        QTest::newRow("small, still plain") << 0.000001 << "0.000001";
        // All 19 digits are written out; the twelve-digit precision must not push a whole number
        // of this size into exponent form.
        QTest::newRow("large whole") << 1e18 << "1000000000000000000";
    }
    void quantitiesWithoutFloatNoise()
    {
        QFETCH(double, qty);
        QFETCH(QString, text);
        QCOMPARE(quantityText(qty), text);
        // What is shown reads back as the amount meant, to far below any unit.
        bool ok = false;
        const double back = text.toDouble(&ok);
        QVERIFY(ok);
        // The tolerance is absolute below 1 and relative above it. For 4.0 / 3.0 the text is off
        // by about 3.3e-12, within the allowed 1.3e-11.
        QVERIFY(std::fabs(back - qty) <= 1e-11 * std::max(1.0, std::fabs(qty)));
    }

    // Counts read as English: the plural follows the count, and a unit that
    // already ends in "s" takes no second one ("12 pcs", not "12 pcss").
    void countsTakeTheirPlural_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("plural");
        QTest::newRow("one piece") << qint64(1) << "Piece" << "1 Piece" << "Pieces";
        QTest::newRow("three pieces") << qint64(3) << "Piece" << "3 Pieces" << "Pieces";
        QTest::newRow("none") << qint64(0) << "Bag" << "0 Bags" << "Bags";
        QTest::newRow("short form") << qint64(12) << "pcs" << "12 pcs" << "pcs";
        // The unit may be stored in its plural form, so a count of one has to take the ending off.
        QTest::newRow("one of a short form") << qint64(1) << "pcs" << "1 pc" << "pcs";
        QTest::newRow("one of a plural unit") << qint64(1) << "Litres" << "1 Litre" << "Litres";
        // Here "es" goes, while "Litres" loses only its "s" and "Glass", ending in a double s, is
        // left whole.
        QTest::newRow("one box") << qint64(1) << "Boxes" << "1 Box" << "Boxes";
        QTest::newRow("one glass") << qint64(1) << "Glass" << "1 Glass" << "Glass";
        QTest::newRow("one of a capital short form") << qint64(1) << "KGS" << "1 KG" << "KGS";
        QTest::newRow("capital S") << qint64(2) << "KGS" << "2 KGS" << "KGS";
        QTest::newRow("negative") << qint64(-2) << "Tin" << "-2 Tins" << "Tins";
        // Without a unit there must be no trailing space after the number.
        QTest::newRow("no unit") << qint64(4) << "" << "4" << "";
    }

    void countsTakeTheirPlural()
    {
        QFETCH(qint64, count);
        QFETCH(QString, unit);
        // QTEST compares against the named column of the current row, so one row checks both
        // functions.
        QTEST(countedUnits(count, unit), "units");
        QTEST(unitPlural(unit), "plural");
    }

    // An amount that is not whole (a recipe's 2.5 Kg of rice) is plural too.
    void amountsTakeTheirUnit()
    {
        QCOMPARE(unitFor(1.0, QStringLiteral("Kg")), QStringLiteral("Kg"));
        QCOMPARE(unitFor(2.5, QStringLiteral("Kg")), QStringLiteral("Kgs"));
        // Only an amount of exactly one is singular here; a fraction below one takes the plural
        // too.
        QCOMPARE(unitFor(0.5, QStringLiteral("Litre")), QStringLiteral("Litres"));
        QCOMPARE(unitFor(30, QStringLiteral("pcs")), QStringLiteral("pcs"));
    }

    void nounsTakeTheirPlural()
    {
        QCOMPARE(countedNoun(1, QStringLiteral("day")), QStringLiteral("1 day"));
        QCOMPARE(countedNoun(2, QStringLiteral("day")), QStringLiteral("2 days"));
        QCOMPARE(countedNoun(0, QStringLiteral("item")), QStringLiteral("0 items"));
        // The third argument supplies a plural that adding "s" would get wrong.
        QCOMPARE(countedNoun(1, QStringLiteral("batch"), QStringLiteral("batches")), QStringLiteral("1 batch"));
        QCOMPARE(countedNoun(3, QStringLiteral("batch"), QStringLiteral("batches")), QStringLiteral("3 batches"));
    }

    // What an amount field shows, and reading it (or a plain number) back.
    void amountsInFields_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("readBack");
        QTest::newRow("below a thousand") << 999.0 << "999" << 999;
        QTest::newRow("a thousand") << 1000.0 << "1,000" << 1000;
        QTest::newRow("refund of a phone") << 215000.0 << "215,000" << 215000;
        QTest::newRow("kobo rounded") << 185000.4 << "185,000" << 185000;
        QTest::newRow("millions") << 12345678.0 << "12,345,678" << 12345678;
        QTest::newRow("zero") << 0.0 << "0" << 0;
        // The -1 in readBack is a marker for "no number", not a value to be read.
        QTest::newRow("negative") << -1500.0 << "-1,500" << -1;
    }
    void amountsInFields()
    {
        QFETCH(double, amount);
        QFETCH(QString, shown);
        QFETCH(int, readBack);
        QCOMPARE(amountFieldText(amount), shown);
        // digitsNumber accepts the grouping commas but refuses a minus sign, so "-1,500" gives
        // nullopt.
        QCOMPARE(digitsNumber(shown), readBack < 0 ? std::nullopt : std::optional<int>(readBack));
        // withoutGrouping keeps the sign, so the negative row does read back here, as -1500.
        QCOMPARE(withoutGrouping(shown).toDouble(), std::round(amount));
    }

    // An amount field with places after the point: they show only when
    // they are not all zero.
    void amountsWithKoboInFields()
    {
        QCOMPARE(amountFieldText(3830.0, 2), QStringLiteral("3,830"));
        QCOMPARE(amountFieldText(1000.0 / 3.0, 2), QStringLiteral("333.33"));
        // One nonzero place is enough to show both, hence "50" and not "5".
        QCOMPARE(amountFieldText(1234.5, 2), QStringLiteral("1,234.50"));
        QCOMPARE(amountFieldText(11000.0 / 3.0, 2), QStringLiteral("3,666.67"));
        // Rounding to two places leaves zero, and the minus sign must go with it.
        QCOMPARE(amountFieldText(-0.001, 2), QStringLiteral("0"));
        QCOMPARE(amountFieldText(-1500.256, 2), QStringLiteral("-1,500.26"));
        QCOMPARE(amountFieldText(185000.4, 0), QStringLiteral("185,000"));
    }

    void groupingLeavesOtherTextAlone()
    {
        QCOMPARE(groupedDigits(QStringLiteral("1234")), QStringLiteral("1,234"));
        QCOMPARE(groupedDigits(QString()), QString());
        // One character that is not a digit leaves the whole text ungrouped.
        QCOMPARE(groupedDigits(QStringLiteral("12a4")), QStringLiteral("12a4"));
        QCOMPARE(digitsNumber(QStringLiteral(" 1500 ")), std::optional<int>(1500));
        // A fraction is refused, not cut down to 1.
        QCOMPARE(digitsNumber(QStringLiteral("1.5")), std::nullopt);
        QCOMPARE(digitsNumber(QStringLiteral(",")), std::nullopt);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
