/*
 * Checks the shared helpers that make ids, references and barcodes, read typed amounts and phone
 * numbers, and turn money, times, names and periods into text or answers. Where a helper's output
 * differs from call to call, its fixed part is tested through helpers_detail with given bytes or
 * numbers, and the generator itself against a pattern over hundreds of calls. Tests that depend on
 * the present time set the clock first, and cleanup() puts the real one back. Several slots share
 * their name with the function they test and call it with leading colons, since the bare name
 * would mean the slot.
 */
#include "shared/utils/helpers.h"
#include "support/record_rows.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

DateTime at(const QString &localIso)
{
    const auto parsed = DateTime::parse(localIso);
    if (!parsed)
        qFatal("bad test time %s", qPrintable(localIso));
    return *parsed;
}

} // namespace

class TestHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls cleanup by its name after each test function and each data row, failed ones
    // included, so a clock fixed by one test does not reach the next.
    void cleanup() { setClockForTesting(nullptr); }

    // --- ids ---------------------------------------------------------------

    void idsHaveTheVersion4Shape()
    {
        // The third group has to start with 4, the version. The fourth starts with 8, 9, a or b
        // because its two top bits are fixed to 10, which leaves two free bits in that digit.
        static const QRegularExpression shape(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 500; ++i) {
            const QString id = generateId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 500);
    }

    // In the seventh byte the upper four bits become 4, and in the ninth the upper two bits become
    // 10; the other bits pass through. The counting bytes show both: 06 turns into 46 and 08 into
    // 88.
    void idBytesBecomeText_data()
    {
        QTest::addColumn<QList<int>>("bytes");
        QTest::addColumn<QString>("id");
        QTest::newRow("all zero: version and variant set")
            << QList<int>(16, 0x00) << "00000000-0000-4000-8000-000000000000";
        QTest::newRow("all ones: version and variant forced")
            << QList<int>(16, 0xFF) << "ffffffff-ffff-4fff-bfff-ffffffffffff";
        QTest::newRow("counting: leading zeros, grouping")
            << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}
            << "00010203-0405-4607-8809-0a0b0c0d0e0f";
        // 0x9C keeps its low half and becomes 4c. 0x7F is 0111 1111; its low six bits 11 1111 stay
        // behind the fixed 10, which gives 1011 1111, or bf.
        QTest::newRow("variant keeps the low six bits")
            << QList<int>{0, 0, 0, 0, 0, 0, 0x9C, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0}
            << "00000000-0000-4c00-bf00-000000000000";
    }
    void idBytesBecomeText()
    {
        QFETCH(QList<int>, bytes);
        QFETCH(QString, id);
        std::array<std::uint8_t, 16> raw{};
        for (int i = 0; i < 16; ++i)
            raw[i] = std::uint8_t(bytes.at(i));
        QCOMPARE(helpers_detail::idFromBytes(raw), id);
    }

    // --- references ----------------------------------------------------------

    void referenceText_data()
    {
        // A reference is QV, the last eight digits of the milliseconds and the suffix in base 36,
        // padded with zeros to three digits and longer when the number needs it. So 1741165620123
        // gives 65620123, and 1296, which is 36 * 36, gives 100.
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<quint32>("suffix");
        QTest::addColumn<QString>("ref");
        const qint64 t = 1741165620123; // 13 digits
        QTest::newRow("suffix 0 is 000") << t << 0u << "QV65620123000";
        QTest::newRow("suffix 35 is 00Z") << t << 35u << "QV6562012300Z";
        QTest::newRow("1295 is 0ZZ") << t << 1295u << "QV656201230ZZ";
        QTest::newRow("1296 is 100") << t << 1296u << "QV65620123100";
        QTest::newRow("46655 is ZZZ") << t << 46655u << "QV65620123ZZZ";
        QTest::newRow("46656 takes 4") << t << 46656u << "QV656201231000";
        QTest::newRow("1679615 is ZZZZ") << t << 1679615u << "QV65620123ZZZZ";
        QTest::newRow("1679616 takes 5") << t << 1679616u << "QV6562012310000";
        // 9 * 36^4 + 35 * 36^3 + 21 * 36^2 + 13 * 36 + 26 is 16777214, and with A for 10 these
        // digits read 9, Z, L, D, Q.
        QTest::newRow("largest suffix") << t << 16777214u << "QV656201239ZLDQ";
        QTest::newRow("leading zeros of the 8 digits kept") << qint64(1700000000007) << 10u << "QV0000000700A";
    }
    void referenceText()
    {
        QFETCH(qint64, msecs);
        QFETCH(quint32, suffix);
        QFETCH(QString, ref);
        QCOMPARE(helpers_detail::refFromParts(msecs, suffix), ref);
    }

    void referencesOfOneMillisecondShareTheirStart()
    {
        const DateTime now = DateTime::fromUsecsSinceEpoch(1741165620123999); // .999 us rounds down
        // With a running clock the millisecond could change between the two calls, and the shared
        // start would differ now and then.
        fixClock(now);
        static const QRegularExpression shape(QStringLiteral("^QV[0-9]{8}[0-9A-Z]{3,5}$"));
        for (int i = 0; i < 200; ++i) {
            const QString a = generateRef();
            const QString b = generateRef();
            QVERIFY2(shape.match(a).hasMatch(), qPrintable(a));
            QCOMPARE(a.left(10), QStringLiteral("QV65620123"));
            QCOMPARE(b.left(10), a.left(10));
        }
    }

    // --- related ids -----------------------------------------------------------

    void relatedIdReversesTheDigits_data()
    {
        // The dashes are taken out, the digits reversed, the first 32 of them kept and the dashes
        // put back after 8, 12, 16 and 20 digits.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("related");
        // d1..d32 = 0123456789abcdef0123456789ABCDEF-like distinct positions
        QTest::newRow("dashed id") << "01234567-89ab-4def-8hij-klmnopqrstuv"
                                   << "vutsrqpo-nmlk-jih8-fed4-ba9876543210";
        QTest::newRow("undashed id") << "0123456789ab4def8hijklmnopqrstuv"
                                     << "vutsrqpo-nmlk-jih8-fed4-ba9876543210";
        // The third group of the result starts with b, not 4: a derived id keeps the grouping but
        // need not have the version 4 shape.
        QTest::newRow("real id") << "3f2b8c1e-5a6d-4e7f-9a0b-1c2d3e4f5a6b"
                                 << "b6a5f4e3-d2c1-b0a9-f7e4-d6a5e1c8b2f3";
        // This text has 34 digits. Reversed, the leading XY ends up as the last two and falls
        // away, so an id with a prefix shares its related id with the plain one.
        QTest::newRow("digits past the 32nd of the reversed text are dropped")
            << "XY01234567-89ab-4def-8hij-klmnopqrstuv" << "vutsrqpo-nmlk-jih8-fed4-ba9876543210";
    }
    void relatedIdReversesTheDigits()
    {
        QFETCH(QString, id);
        QFETCH(QString, related);
        QCOMPARE(deriveRelatedId(id), related);
    }

    void relatedIdOfRelatedIdIsTheOrigin()
    {
        for (int i = 0; i < 100; ++i) {
            const QString id = generateId();
            const QString related = deriveRelatedId(id);
            QCOMPARE(related.size(), 36);
            QVERIFY(related != id);
            // Holds for dashed ids of 32 digits, which is what generateId() returns. An undashed
            // id would come back with dashes, and a longer one without its first digits.
            QCOMPARE(deriveRelatedId(related), id);
        }
    }

    void relatedIdRefusesShortText_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        // With its dashes this text has 35 characters, but what counts is the digits left once the
        // dashes are gone: 31, one too few. The 40 dashes below leave none.
        QTest::newRow("31 digits") << "01234567-89ab-4def-8hij-klmnopqrstu";
        QTest::newRow("dashes only") << QString(40, QLatin1Char('-'));
    }
    void relatedIdRefusesShortText()
    {
        QFETCH(QString, id);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, deriveRelatedId(id));
    }

    // --- barcodes ----------------------------------------------------------------

    void checkDigit_data()
    {
        // Reading from the left, the digits weigh 1 and 3 in turn, and the check digit raises the
        // sum to the next multiple of ten. For 200000000001 that is 2 + 3 = 5, so 5 is added.
        QTest::addColumn<QString>("twelve");
        QTest::addColumn<int>("check");
        QTest::newRow("sum 5 gives 5") << "200000000001" << 5;
        QTest::newRow("sum 2 gives 8") << "200000000000" << 8;
        // 2 + 8 = 10 needs nothing more. Ten minus the last digit of the sum would be 10 here, so
        // that result has to be brought back to the single digit 0.
        QTest::newRow("sum a multiple of 10 gives 0") << "208000000000" << 0;
        QTest::newRow("odd positions weigh 3") << "230000000000" << 9; // 2 + 9 = 11
        QTest::newRow("a printed EAN-13") << "400638133393" << 1;
    }
    void checkDigit()
    {
        QFETCH(QString, twelve);
        QFETCH(int, check);
        QCOMPARE(helpers_detail::ean13CheckDigit(twelve), check);
    }

    void barcodesAreValidEan13InStoreCodes()
    {
        static const QRegularExpression shape(QStringLiteral("^20[0-9]{11}$"));
        QSet<QString> seen;
        for (int i = 0; i < 300; ++i) {
            const QString code = generateBarcode();
            QVERIFY2(shape.match(code).hasMatch(), qPrintable(code));
            QCOMPARE(code.at(12).digitValue(), helpers_detail::ean13CheckDigit(code.left(12)));
            seen.insert(code);
        }
        // Chance repeats are tolerated here, unlike for the ids: up to nine among the 300 codes
        // still pass.
        QVERIFY(seen.size() > 290);
    }

    // --- amounts typed by the user -------------------------------------------------

    void parseAmount_data()
    {
        // The rows follow two paths. Text that ends in k or m has the part before the unit read as
        // one number, sign included, so "-3k" is -3000 and "about 2k" is 0. Other text is reduced
        // to its digits and points, so "-300" is 300 and "1k5" is 15. What is then not a number,
        // such as "1.2.3", gives 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("naira sign and comma") << "₦2,500" << 2500.0;
        QTest::newRow("k") << "1.5k" << 1500.0;
        QTest::newRow("capital K") << "1.5K" << 1500.0;
        QTest::newRow("m") << "2m" << 2000000.0;
        QTest::newRow("capital M with blank") << "2.5 M" << 2500000.0;
        QTest::newRow("words dropped") << "500 naira" << 500.0;
        QTest::newRow("plain minus dropped") << "-300" << 300.0;
        QTest::newRow("k keeps minus") << "-3k" << -3000.0;
        QTest::newRow("letters only") << "abc" << 0.0;
        QTest::newRow("two points") << "1.2.3" << 0.0;
        QTest::newRow("lone k") << "k" << 0.0;
        QTest::newRow("lone m") << "m" << 0.0;
        QTest::newRow("blanks inside") << " 12 000 " << 12000.0;
        QTest::newRow("naira sign with k") << "₦20k" << 20000.0;
        QTest::newRow("decimals kept") << "₦1,234.50" << 1234.5;
        QTest::newRow("leading point") << ".5k" << 500.0;
        QTest::newRow("k inside is not a unit") << "1k5" << 15.0;
        QTest::newRow("k with words before") << "about 2k" << 0.0;
    }
    void parseAmount()
    {
        QFETCH(QString, text);
        QFETCH(double, amount);
        // For doubles QCOMPARE allows a tiny relative difference, but against 0.0 only zero itself
        // passes, so the rows that expect 0 are exact.
        QCOMPARE(::parseAmount(text), amount);
    }

    // --- money -----------------------------------------------------------------------

    void formatNaira_data()
    {
        // The amount is rounded to a whole number first, halves away from zero, and shown without
        // its sign. Rounding has to come before grouping: 999.5 must become 1000 before the comma
        // is placed. In the same way -2.5 gives 3.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "₦0";
        QTest::newRow("minus zero") << -0.0 << "₦0";
        QTest::newRow("small negative rounds to zero") << -0.4 << "₦0";
        QTest::newRow("999.4 rounds down") << 999.4 << "₦999";
        QTest::newRow("999.5 rounds up and groups") << 999.5 << "₦1,000";
        QTest::newRow("half of a negative away from zero") << -2.5 << "₦3";
        QTest::newRow("millions") << 1234567.89 << "₦1,234,568";
        QTest::newRow("negative loses its sign") << -2500.0 << "₦2,500";
        QTest::newRow("hundreds ungrouped") << 999.0 << "₦999";
        QTest::newRow("exact thousand") << 1000.0 << "₦1,000";
        QTest::newRow("six digits") << 100000.0 << "₦100,000";
        QTest::newRow("billions") << 1234567890.0 << "₦1,234,567,890";
        // 1e21 is beyond the largest qint64, about 9.2e18, so the digits cannot come from a
        // conversion to a 64-bit integer.
        QTest::newRow("beyond 64-bit integers") << 1e21 << "₦1,000,000,000,000,000,000,000";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "₦NaN";
        QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << "₦Infinity";
    }
    void formatNaira()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(::formatNaira(amount), text);
    }

    void formatNairaCompact_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // 1.25 is exact in binary, and rounding such a half to the even digit would give 1.2; here
        // it goes up.
        QTest::newRow("1.25M rounds half up") << 1250000.0 << "₦1.3M";
        QTest::newRow("one decimal always") << 2000000.0 << "₦2.0M";
        QTest::newRow("exact million") << 1000000.0 << "₦1.0M";
        QTest::newRow("thousands rounded") << 1500.0 << "₦2k";
        // The unit is chosen from the amount before rounding. 999960 is below a million, so it
        // stays in thousands and rounds to 1000k; in the same way 999.6 below stays in units as
        // 1000.
        QTest::newRow("just below a million") << 999960.0 << "₦1000k";
        QTest::newRow("exact thousand") << 1000.0 << "₦1k";
        QTest::newRow("below a thousand") << 999.0 << "₦999";
        QTest::newRow("999.6 stays in units") << 999.6 << "₦1000";
        // A negative amount is below both limits and is written in full, with its sign and without
        // a comma, unlike in formatNaira().
        QTest::newRow("negative keeps its sign") << -1500.0 << "₦-1500";
        QTest::newRow("zero") << 0.0 << "₦0";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "₦NaN";
    }
    void formatNairaCompact()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(::formatNairaCompact(amount), text);
    }

    // --- dates and times ---------------------------------------------------------------

    void dateAndTimeTexts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // Hours 0 and 12 are both written as 12, so an hour taken modulo 12 needs its 0 turned
        // into 12; only AM and PM tell the two apart.
        QTest::newRow("midnight") << "2025-03-05T00:00:00" << "5 Mar 2025" << "12:00 AM";
        QTest::newRow("past midnight") << "2025-03-05T00:05:00" << "5 Mar 2025" << "12:05 AM";
        // The seconds are cut: 9:07:59.999 is still 9:07.
        QTest::newRow("morning") << "2025-03-05T09:07:59.999" << "5 Mar 2025" << "9:07 AM";
        QTest::newRow("noon") << "2025-03-05T12:00:00" << "5 Mar 2025" << "12:00 PM";
        QTest::newRow("half past noon") << "2025-03-05T12:30:00" << "5 Mar 2025" << "12:30 PM";
        QTest::newRow("evening") << "2025-03-05T21:07:00" << "5 Mar 2025" << "9:07 PM";
        QTest::newRow("last minute of the year") << "2024-12-31T23:59:00" << "31 Dec 2024" << "11:59 PM";
        QTest::newRow("two-digit day") << "2025-11-28T13:00:00" << "28 Nov 2025" << "1:00 PM";
    }
    void dateAndTimeTexts()
    {
        QFETCH(QString, value);
        QFETCH(QString, date);
        QFETCH(QString, time);
        const DateTime v = at(value);
        QCOMPARE(formatDate(v), date);
        QCOMPARE(formatTime(v), time);
        QCOMPARE(formatDateTime(v), date + QStringLiteral(" · ") + time);
    }

    void everyMonthHasItsName()
    {
        const QStringList names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(formatDate(DateTime::fromLocal(2025, m, 15, 12)), QStringLiteral("15 %1 2025").arg(names[m - 1]));
    }

    void timeAgo_data()
    {
        QTest::addColumn<qint64>("agoUsecs");
        QTest::addColumn<QString>("text");
        const qint64 s = 1000000;
        QTest::newRow("now") << qint64(0) << "Just now";
        QTest::newRow("in the future") << -3600 * s << "Just now";
        QTest::newRow("59 s") << 59 * s << "Just now";
        QTest::newRow("just under a minute") << 60 * s - 1 << "Just now";
        QTest::newRow("60 s") << 60 * s << "1 minute ago";
        QTest::newRow("119 s") << 119 * s << "1 minute ago";
        QTest::newRow("2 min") << 120 * s << "2 minutes ago";
        QTest::newRow("59 min") << 3599 * s << "59 minutes ago";
        QTest::newRow("1 h") << 3600 * s << "1 hour ago";
        QTest::newRow("2 h") << 7200 * s << "2 hours ago";
        QTest::newRow("23 h 59 min") << (23 * 3600 + 59 * 60) * s << "23 hours ago";
        QTest::newRow("1 day") << 86400 * s << "1 day ago";
        QTest::newRow("6 days 23 h") << (6 * 86400 + 23 * 3600) * s << "6 days ago";
        // From seven full days on, the date is shown instead of a count. 15 June minus 7 days is 8
        // June, with the time still 2:30 PM as long as the zone has no clock change in between.
        QTest::newRow("exactly 7 days") << 7 * 86400 * s << "8 Jun 2025 · 2:30 PM";
        QTest::newRow("a month") << 30 * 86400 * s << "16 May 2025 · 2:30 PM";
    }
    void timeAgo()
    {
        QFETCH(qint64, agoUsecs);
        QFETCH(QString, text);
        const DateTime now = DateTime::fromLocal(2025, 6, 15, 14, 30);
        fixClock(now);
        QCOMPARE(::timeAgo(now.addUsecs(-agoUsecs)), text);
    }

    // --- names and labels -------------------------------------------------------------

    void normalizedPhone_data()
    {
        // Only the digits 0 to 9 are kept, and of more than ten the last ten. So 2348012345678 and
        // 08012345678 meet in 8012345678, while a number of ten digits or fewer stays as it is,
        // leading zero included.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("leading zero") << "08012345678" << "8012345678";
        QTest::newRow("country code with plus and blanks") << "+234 801 234 5678" << "8012345678";
        QTest::newRow("country code bare") << "2348012345678" << "8012345678";
        QTest::newRow("ten digits") << "8012345678" << "8012345678";
        QTest::newRow("dashes and brackets") << "(0801) 234-5678" << "8012345678";
        QTest::newRow("nine digits kept") << "801234567" << "801234567";
        QTest::newRow("letters dropped") << "tel: 0801x" << "0801";
        QTest::newRow("other scripts' digits dropped") << QStringLiteral("\u0660\u0661 0801") << "0801";
        QTest::newRow("empty") << "" << "";
    }

    void normalizedPhone()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        QCOMPARE(::normalizedPhone(typed), normalized);
    }

    void getInitials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("blanks around and between") << "  ada   obi eze  " << "AO";
        QTest::newRow("one word") << "ada" << "A";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("blank") << "    " << "?";
        QTest::newRow("already upper") << "Chinedu Okafor" << "CO";
        QTest::newRow("non-ASCII letters") << "émeka ñwosu" << "ÉÑ";
        // In UTF-16 this character is a pair of code units; taking the first QChar of the word
        // would leave half of it.
        QTest::newRow("character outside the basic plane kept whole") << "😀 ada" << "😀A";
    }
    void getInitials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(::getInitials(name), initials);
    }

    void paymentTypeLabel_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("cash") << "cash" << "Cash";
        QTest::newRow("pos") << "pos" << "POS";
        QTest::newRow("transfer") << "transfer" << "Transfer";
        QTest::newRow("credit") << "credit" << "Credit";
        QTest::newRow("split") << "split" << "Split";
        QTest::newRow("capitalised falls back") << "Cash" << "Cash";
        // The mode is compared exactly as written: "POS" is the label of "pos", not a mode, and so
        // gets the fallback.
        QTest::newRow("capitalised POS falls back") << "POS" << "Cash";
        QTest::newRow("unknown") << "cheque" << "Cash";
        QTest::newRow("empty") << "" << "Cash";
        QTest::newRow("absent") << QString() << "Cash";
    }
    void paymentTypeLabel()
    {
        QFETCH(QString, mode);
        QFETCH(QString, label);
        QCOMPARE(::paymentTypeLabel(mode), label);
    }

    // Covers the default argument, which the rows above cannot reach as they pass a text each
    // time.
    void paymentTypeLabelWithoutMode() { QCOMPARE(::paymentTypeLabel(), QStringLiteral("Cash")); }

    // --- periods -------------------------------------------------------------------------

    void isInPeriod_data()
    {
        // A period runs from its first midnight, included, to the end of the present day. So later
        // today is in, and tomorrow midnight is out for a week, month or year too, even where the
        // calendar would still count it in.
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("in");
        // 2025-06-15 is a Sunday.
        const QString sunday = "2025-06-15T15:00:00";
        const QString saturday = "2025-06-14T15:00:00";
        QTest::newRow("today: midnight today") << sunday << "2025-06-15T00:00:00" << "today" << true;
        QTest::newRow("today: later today") << sunday << "2025-06-15T23:59:59.999999" << "today" << true;
        QTest::newRow("today: last instant of yesterday")
            << sunday << "2025-06-14T23:59:59.999999" << "today" << false;
        QTest::newRow("today: tomorrow midnight") << sunday << "2025-06-16T00:00:00" << "today" << false;
        QTest::newRow("week: tomorrow midnight") << sunday << "2025-06-16T00:00:00" << "week" << false;
        QTest::newRow("month: tomorrow midnight") << sunday << "2025-06-16T00:00:00" << "month" << false;
        QTest::newRow("year: tomorrow midnight") << sunday << "2025-06-16T00:00:00" << "year" << false;
        QTest::newRow("week on Sunday starts that Sunday") << sunday << "2025-06-15T00:00:00" << "week" << true;
        QTest::newRow("week on Sunday excludes Saturday") << sunday << "2025-06-14T23:59:59" << "week" << false;
        // Weeks start on Sunday. Saturday 14 June is the last day of its week, so the start is six
        // days back, on 8 June.
        QTest::newRow("week on Saturday starts six days earlier")
            << saturday << "2025-06-08T00:00:00" << "week" << true;
        QTest::newRow("week on Saturday excludes the Saturday before")
            << saturday << "2025-06-07T23:59:59.999999" << "week" << false;
        QTest::newRow("week on Monday starts the day before")
            << "2025-06-16T08:00:00" << "2025-06-15T00:00:00" << "week" << true;
        // Wednesday 2 July belongs to the week of Sunday 29 June: the start of the month does not
        // cut the week short.
        QTest::newRow("week across a month start")
            << "2025-07-02T10:00:00" << "2025-06-29T00:00:00" << "week" << true;
        QTest::newRow("month: the 1st") << sunday << "2025-06-01T00:00:00" << "month" << true;
        QTest::newRow("month: end of last month") << sunday << "2025-05-31T23:59:59" << "month" << false;
        QTest::newRow("year: 1 January") << sunday << "2025-01-01T00:00:00" << "year" << true;
        QTest::newRow("year: last year") << sunday << "2024-12-31T23:59:59" << "year" << false;
        QTest::newRow("year end: later that day")
            << "2025-12-31T20:00:00" << "2025-12-31T23:00:00" << "year" << true;
        QTest::newRow("year end: tomorrow is next year")
            << "2025-12-31T20:00:00" << "2026-01-01T00:00:00" << "year" << false;
        QTest::newRow("unknown period") << sunday << "2025-06-15T10:00:00" << "all" << false;
        QTest::newRow("empty period") << sunday << "2025-06-15T10:00:00" << "" << false;
        QTest::newRow("period names are exact") << sunday << "2025-06-15T10:00:00" << "Today" << false;
    }
    void isInPeriod()
    {
        QFETCH(QString, now);
        QFETCH(QString, value);
        QFETCH(QString, period);
        QFETCH(bool, in);
        fixClock(at(now));
        QCOMPARE(::isInPeriod(at(value), period), in);
    }
};

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
