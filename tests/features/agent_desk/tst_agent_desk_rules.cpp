/*
 * Checks the arithmetic and wording behind the agent desk without opening a window: keypad entry,
 * the confirm button's state, the commission field, display texts, and which transactions belong
 * to a day or a period. The keypad and button tests run once per row of their data tables, each
 * time on a fresh EntryRules fed through the calls the tests make in turn: type, keys, option,
 * then the computed commission. The later tests build transactions in memory and pass them to free
 * functions, so no database is involved.
 */
#include "features/agent_desk/agent_desk_rules.h"
#include "shared/models/pos_transaction.h"
#include "shared/utils/helpers.h"

#include <QTest>

using namespace agentdesk;

namespace {

// Builds a transfer that counts, unless voided is passed; tests needing another type overwrite it
// afterwards. The id doubles as the ref, so a failed comparison of ids names the case that went
// wrong.
POSTransaction deskTxn(const QString &id, const DateTime &at, double amount, double commission, bool voided = false)
{
    POSTransaction t;
    t.id = id;
    t.ref = id;
    t.type = POSTransaction::typeTransfer;
    t.amount = amount;
    t.commission = commission;
    t.voided = voided;
    t.createdAt = at;
    return t;
}

} // namespace

class TestAgentDeskRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before keypad() and runs that slot once for each row added here.
    void keypad_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("amount");

        QTest::newRow("fresh") << QStringList{} << "0" << qint64(0);
        QTest::newRow("000 on a fresh sheet") << QStringList{"000"} << "000" << qint64(0);
        // The text keeps its leading zeros while the number drops them: "000" and "5" read "0005"
        // but count as 5.
        QTest::newRow("then 5") << QStringList{"000", "5"} << "0005" << qint64(5);
        QTest::newRow("digits") << QStringList{"1", "0", "000"} << "10000" << qint64(10000);
        // The ninth digit is ignored, not shifted in, so the entry stays 12345678.
        QTest::newRow("eight digits stop") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"} << "12345678"
                                           << qint64(12345678);
        // The length limit looks at the text before the key is added. Seven digits are still below
        // eight, so "000" goes in whole and gives ten digits. That amount, 1,234,567,000, is why
        // the column holds 64-bit values.
        QTest::newRow("000 at seven gives ten") << QStringList{"1", "2", "3", "4", "5", "6", "7", "000"}
                                                << "1234567000" << qint64(1234567000);
        QTest::newRow("backspace") << QStringList{"1", "2", "backspace"} << "1" << qint64(1);
        // Removing the last digit falls back to "0", so the text is not left empty.
        QTest::newRow("backspace on one digit") << QStringList{"7", "backspace"} << "0" << qint64(0);
        QTest::newRow("backspace on 0") << QStringList{"backspace"} << "0" << qint64(0);
    }
    void keypad()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(qint64, amount);
        EntryRules rules;
        for (const QString &key : keys)
            rules.handleKey(key);
        QCOMPARE(rules.amountText(), text);
        QCOMPARE(rules.amountInt(), amount);
    }

    // The amounts sit on both sides of the minimum: 99 is refused and 100 accepted. The label
    // changes for a missing option but not for a small amount, so airtime of 50 with a network is
    // disabled and still reads "Record Transaction".
    void confirmButton_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("label");

        QTest::newRow("99") << "transfer" << "99" << "" << false << "Record Transaction";
        QTest::newRow("100") << "transfer" << "100" << "" << true << "Record Transaction";
        QTest::newRow("airtime without a network") << "airtime" << "500" << "" << false << "Select network first";
        QTest::newRow("airtime with one") << "airtime" << "500" << "MTN" << true << "Record Transaction";
        QTest::newRow("airtime of 50") << "airtime" << "50" << "MTN" << false << "Record Transaction";
        QTest::newRow("bills without a biller") << "bills" << "5000" << "" << false << "Select biller first";
        QTest::newRow("bills with one") << "bills" << "5000" << "DSTV" << true << "Record Transaction";
        QTest::newRow("withdrawal needs no option") << "withdrawal" << "5000" << "" << true << "Record Transaction";
    }
    void confirmButton()
    {
        QFETCH(QString, type);
        QFETCH(QString, amount);
        QFETCH(QString, option);
        QFETCH(bool, enabled);
        QFETCH(QString, label);
        EntryRules rules;
        rules.selectType(type);
        // The amount goes in one key at a time, as on the pad, because the rules take keys and not
        // a finished number.
        for (const QChar c : amount)
            rules.handleKey(QString(c));
        if (!option.isEmpty())
            rules.chooseOption(option);
        QCOMPARE(rules.canConfirm(), enabled);
        QCOMPARE(rules.confirmLabel(), label);
        // Saving blocks confirmation even in the rows that were enabled a moment before, which
        // keeps a second press from recording twice.
        rules.setSaving(true);
        QVERIFY(!rules.canConfirm());
    }

    void commissionFollowsUntilTyped()
    {
        // Default settings held in an optional, because followComputed() also has to accept having
        // none, as the last case here does.
        const std::optional<POSSettings> settings = POSSettings();
        EntryRules rules;
        for (const QString &key : {"5", "5", "5", "5"})
            rules.handleKey(key);
        // The computed commission on a 5,555 transfer is 83.325, which is 1.5 percent of it. The
        // field shows 83, and 83.0 is what gets recorded, so the record agrees with what the user
        // saw.
        rules.followComputed(settings);
        QCOMPARE(rules.commissionText(), QStringLiteral("83")); // 83.325 shown whole
        QCOMPARE(rules.commissionToRecord(*settings), 83.0);
        rules.typeCommission(QString());
        QCOMPARE(rules.commissionToRecord(*settings), 83.325); // an emptied field records the computed one

        rules.typeCommission(QStringLiteral("200"));
        // The amount becomes 55,550 and the computed commission changes with it, yet the typed 200
        // must survive followComputed().
        rules.handleKey(QStringLiteral("0"));
        rules.followComputed(settings);
        QCOMPARE(rules.commissionText(), QStringLiteral("200"));
        QCOMPARE(rules.commissionToRecord(*settings), 200.0);

        // Another type: the computed one again, the amount kept.
        rules.selectType(POSTransaction::typeWithdrawal);
        QVERIFY(!rules.commissionEdited());
        rules.followComputed(settings);
        QCOMPARE(rules.commissionText(), QStringLiteral("100"));
        QCOMPARE(rules.amountInt(), 55550);

        // Without settings the field shows 0.
        EntryRules bare;
        bare.followComputed(std::nullopt);
        QCOMPARE(bare.commissionText(), QStringLiteral("0"));
    }

    void switchingTypeClearsTheOption()
    {
        EntryRules rules;
        rules.selectType(POSTransaction::typeAirtime);
        rules.handleKey(QStringLiteral("5"));
        rules.chooseOption(QStringLiteral("MTN"));
        QCOMPARE(rules.description(), QStringLiteral("POS Airtime/Data (MTN)"));
        rules.selectType(POSTransaction::typeBills);
        // A network must not carry over to a bill payment, while the amount of 5 does.
        QVERIFY(!rules.option());
        QCOMPARE(rules.amountText(), QStringLiteral("5"));
        QCOMPARE(rules.description(), QStringLiteral("POS Bill Payment commission"));
    }

    void texts()
    {
        QCOMPARE(groupedAmount(0), QStringLiteral("0"));
        QCOMPARE(groupedAmount(1234567), QStringLiteral("1,234,567"));
        QCOMPARE(signedVariance(0), QStringLiteral("₦0"));
        QCOMPARE(signedVariance(500), QStringLiteral("+₦500"));
        // The expected sign is the typographic minus, not the ASCII hyphen, so the two would not
        // compare equal.
        QCOMPARE(signedVariance(-500), QStringLiteral("−₦500"));
        QCOMPARE(variancePill(0), QStringLiteral("Balanced"));
        QCOMPARE(variancePill(-2000), QStringLiteral("−₦2,000"));
        // Kobo alone read as ₦0: balanced, as shown.
        QCOMPARE(signedVariance(-0.4), QStringLiteral("₦0"));
        QCOMPARE(variancePill(-0.4), QStringLiteral("Balanced"));
        QCOMPARE(variancePill(0.49), QStringLiteral("Balanced"));
        // The sign is chosen after rounding to whole naira: 0.5 becomes 1 and gets its plus, while
        // -0.4 becomes 0 and gets none.
        QCOMPARE(signedVariance(0.5), QStringLiteral("+₦1"));
        QCOMPARE(variancePill(-0.6), QStringLiteral("−₦1"));
        QCOMPARE(transactionCount(1), QStringLiteral("1 transaction"));
        QCOMPARE(transactionCount(0), QStringLiteral("0 transactions"));

        POSTransaction t = deskTxn("t", DateTime::fromLocal(2025, 3, 5, 9, 7), 5000, 100);
        t.type = POSTransaction::typeWithdrawal;
        QCOMPARE(voidMessage(t), QStringLiteral("This marks the ₦5,000 Withdrawal as voided and restores the amount to "
                                                "your available float. Its commission is removed from your income too."));
        // An unknown type is shown by its raw key, and the sentence about restoring the float is
        // left out for it.
        t.type = QStringLiteral("cashback");
        QCOMPARE(voidMessage(t), QStringLiteral("This marks the ₦5,000 cashback as voided. Its commission is removed "
                                                "from your income too."));
        t.accountName = QStringLiteral("Opay");
        t.staffName = QStringLiteral("Tunde");
        // The staff name appears when the second argument asks for it; the account name is there
        // either way.
        QCOMPARE(rowDetail(t, false), QStringLiteral("9:07 AM · ₦5,000 transacted · Opay"));
        QCOMPARE(rowDetail(t, true), QStringLiteral("9:07 AM · ₦5,000 transacted · Opay · Tunde"));
    }

    void dayTransactionsAndFigures()
    {
        const DateTime open = DateTime::fromLocal(2025, 3, 5, 8, 0);
        const DateTime close = DateTime::fromLocal(2025, 3, 5, 18, 0);
        PosDaySession day;
        day.id = QStringLiteral("d1");
        day.openedAt = open;
        day.closedAt = close;
        day.variance = -500;
        // The times sit right at the edges: one second before opening, both exact ends, and one
        // microsecond after closing. Both ends belong to the day, and the voided entry is dropped
        // although its time is inside.
        const QList<POSTransaction> all{
            deskTxn("before", open.addSecs(-1), 1000, 50),
            deskTxn("at opening", open, 2000, 50),
            deskTxn("voided", open.addSecs(60), 9000, 150, true),
            deskTxn("inside", open.addSecs(3600), 10000, 150),
            deskTxn("at closing", close, 3000, 100),
            deskTxn("after", close.addUsecs(1), 4000, 100),
        };
        QStringList ids;
        for (const POSTransaction &t : txnsForSession(all, day))
            ids << t.id;
        QCOMPARE(ids, (QStringList{"at opening", "inside", "at closing"}));
        const DayFigures figures = dayFigures(txnsForSession(all, day), day);
        QCOMPARE(figures.count, 3);
        // 50 + 150 + 100 from the three kept entries; the volume is likewise 2,000 + 10,000 +
        // 3,000.
        QCOMPARE(figures.commission, 300.0);
        QCOMPARE(figures.volume, 15000.0);
        QCOMPARE(figures.variance, -500.0);

        // A day not closed runs on; no variance counts as 0.
        day.closedAt.reset();
        day.variance.reset();
        // Without a closing time the "after" entry joins the other three, making four.
        QCOMPARE(txnsForSession(all, day).size(), 4);
        QCOMPARE(dayFigures({}, day).variance, 0.0);
    }

    void periodsAndCounts()
    {
        const DateTime now = nowLocal();
        POSTransaction here = deskTxn("here", now, 1000, 50);
        here.locationId = QStringLiteral("L1");
        POSTransaction there = deskTxn("there", now, 1000, 50);
        there.locationId = QStringLiteral("L2");
        // Forty days back lies outside the current month on whatever date the test runs.
        POSTransaction old = deskTxn("old", now.addDays(-40), 1000, 50);
        POSTransaction airtime = deskTxn("air", now, 500, 50);
        airtime.type = POSTransaction::typeAirtime;
        POSTransaction voided = deskTxn("void", now, 500, 50, true);
        const QList<POSTransaction> all{here, there, old, airtime, voided};
        // Voided entries stay in a period's list, so four of the five remain: here, there, air and
        // void.
        QCOMPARE(inPeriod(all, QStringLiteral("today"), std::nullopt).size(), 4);
        QCOMPARE(inPeriod(all, QStringLiteral("today"), QStringLiteral("L1")).size(), 1);
        QCOMPARE(inPeriod(all, QStringLiteral("month"), std::nullopt).size(), 4);
        // Counts have fixed places by type, transfers first and airtime fifth. The voided transfer
        // is left out, so the three transfers are here, there and old.
        QCOMPARE(countsByType(all), (QList<int>{3, 0, 0, 0, 1, 0}));

        const ReadWindow today = periodWindow(QStringLiteral("today"));
        QVERIFY(today.from <= now && now <= today.to);
        const ReadWindow week = periodWindow(QStringLiteral("week"));
        // The week reaches back at least seven full days from now, not just to the start of the
        // calendar week.
        QVERIFY(week.from <= now.addDays(-7));
    }
};

// Runs on a core application without a GUI, so no test here may create a widget.
QTEST_GUILESS_MAIN(TestAgentDeskRules)
#include "tst_agent_desk_rules.moc"
