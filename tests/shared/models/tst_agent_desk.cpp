/*
 * Tests how POS transactions, settings, day sessions and options are read from and written to JSON
 * rows, and the commission and float sums. Most reader tests lay a few changed keys over a minimal
 * base row, pass it through fromJson and toJson, and compare one written key, so an accepted
 * camelCase spelling and the snake_case output are checked together. Rows that must be refused are
 * expected to throw ReadError. Round trips start from a filled struct and compare whole rows. The
 * tests share just the two constant base rows, so they do not depend on the order they run in.
 */
#include "shared/models/json_read.h"
#include "shared/models/pos_transaction.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// Holds just the keys the reader insists on: transactionReaderRefuses takes out each of the four
// in turn and expects ReadError. An optional key added here would hide the default that the "no
// ..." rows of transactionReader look for.
const QJsonObject transactionRow{
    {"id", "tx-1"},
    {"ref", "QV12345678ABC"},
    {"type", "transfer"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// The smallest session that can be read. It has no closing time, so it is also the open session in
// sessionIsOpenUntilClosed.
const QJsonObject sessionRow{
    {"id", "day-1"},
    {"opened_at", "2025-03-05T08:00:00.000"},
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is run first and fills
// the table for the slot of the same name, which then runs once per row.
class TestAgentDesk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void transactionReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        // A streamed value must have exactly the column's type, so expected values are wrapped as
        // QJsonValue(0) and not written as a bare 0.
        QTest::addColumn<QJsonValue>("expected");
        // Leaves the base row as it is, so a row using it shows what the reader puts in for a
        // missing key.
        const QJsonObject none;
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("no voided") << none << "voided" << QJsonValue(0);
        QTest::newRow("voided 0") << QJsonObject{{"voided", 0}} << "voided" << QJsonValue(0);
        QTest::newRow("voided 1") << QJsonObject{{"voided", 1}} << "voided" << QJsonValue(1);
        // The flag may come in as a number or a boolean but is written as a number: true goes in
        // and 1 comes out.
        QTest::newRow("voided true") << QJsonObject{{"voided", true}} << "voided" << QJsonValue(1);
        QTest::newRow("voided false") << QJsonObject{{"voided", false}} << "voided" << QJsonValue(0);
        // Text is not refused here but read as not voided, even "1". The amount is stricter:
        // "1000" as text throws in transactionReaderRefuses.
        QTest::newRow("voided text") << QJsonObject{{"voided", "1"}} << "voided" << QJsonValue(0);
        QTest::newRow("no amount") << none << "amount" << QJsonValue(0);
        QTest::newRow("amount") << QJsonObject{{"amount", 10000}} << "amount" << QJsonValue(10000);
        QTest::newRow("commission decimal") << QJsonObject{{"commission", 75.5}} << "commission" << QJsonValue(75.5);
        QTest::newRow("floatBefore") << QJsonObject{{"floatBefore", 50000}} << "float_before" << QJsonValue(50000);
        // With both spellings present the snake_case key wins, so 1 is kept and 2 ignored.
        QTest::newRow("float_after first")
            << QJsonObject{{"float_after", 1}, {"floatAfter", 2}} << "float_after" << QJsonValue(1);
        QTest::newRow("no biz") << none << "biz_id" << QJsonValue("");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b1"}} << "biz_id" << QJsonValue("b1");
        // Looking up a missing key in a QJsonObject gives Undefined, which is not equal to Null.
        // Expecting null therefore also proves that toJson writes the key when there is no value.
        QTest::newRow("no location") << none << "location_id" << null;
        QTest::newRow("location") << QJsonObject{{"location", "L2"}} << "location_id" << QJsonValue("L2");
        QTest::newRow("locationId") << QJsonObject{{"locationId", "L3"}} << "location_id" << QJsonValue("L3");
        // A missing staff id becomes empty text while a missing staff name stays null, so the two
        // must not be given the same default.
        QTest::newRow("no staff id") << none << "staff_id" << QJsonValue("");
        QTest::newRow("staffId") << QJsonObject{{"staffId", "st1"}} << "staff_id" << QJsonValue("st1");
        QTest::newRow("staffName") << QJsonObject{{"staffName", "Ada"}} << "staff_name" << QJsonValue("Ada");
        QTest::newRow("no staff name") << none << "staff_name" << null;
        QTest::newRow("subType") << QJsonObject{{"subType", "MTN"}} << "sub_type" << QJsonValue("MTN");
        QTest::newRow("accountName") << QJsonObject{{"accountName", "Moniepoint"}} << "account_name"
                                     << QJsonValue("Moniepoint");
        QTest::newRow("commissionVia") << QJsonObject{{"commissionVia", "cash"}} << "commission_via" << QJsonValue("cash");
        QTest::newRow("no commission_via") << none << "commission_via" << null;
        // The base row already has created_at, so it is set to null to let createdAt be used. The
        // expected text comes from at and toIso, so the row does not fix how a time ending in Z is
        // printed.
        QTest::newRow("createdAt")
            << QJsonObject{{"created_at", null}, {"createdAt", "2025-03-06T10:00:00Z"}} << "created_at"
            << QJsonValue(at("2025-03-06T10:00:00Z").toIso());
    }
    void transactionReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(POSTransaction::fromJson(changedRow(transactionRow, set)).toJson().value(field), expected);
    }

    void transactionReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no ref") << QJsonObject() << QStringList{"ref"};
        // A required key that is present but null is refused just like a missing one.
        QTest::newRow("null ref") << QJsonObject{{"ref", QJsonValue::Null}} << QStringList();
        QTest::newRow("no type") << QJsonObject() << QStringList{"type"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("amount as text") << QJsonObject{{"amount", "1000"}} << QStringList();
        // The staff id may be missing, but when present it must be text: 5 is not turned into "5".
        QTest::newRow("staff id as number") << QJsonObject{{"staff_id", 5}} << QStringList();
        QTest::newRow("unreadable date") << QJsonObject{{"created_at", "5 March"}} << QStringList();
    }
    void transactionReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        // Passes only when a ReadError is thrown. A reader that returns normally or throws an
        // unrelated type fails the row.
        QVERIFY_THROWS_EXCEPTION(ReadError, POSTransaction::fromJson(changedRow(transactionRow, set, removed)));
    }

    void transactionRoundTrip()
    {
        POSTransaction t;
        t.id = "t1";
        t.bizId = "b1";
        t.locationId = "L1";
        t.ref = "QV87654321Z9Q";
        t.type = POSTransaction::typeTransfer;
        t.amount = 10000;
        t.commission = 150;
        t.floatBefore = 80000;
        t.floatAfter = 70000;
        t.staffId = "st1";
        t.staffName = "Ada";
        // Left empty on purpose among filled fields, so the key count and the null check below
        // cover an optional field without a value.
        t.subType = std::nullopt;
        t.accountName = "Cash Float";
        t.commissionVia = "bank";
        t.voided = true;
        // The microseconds are there to show that nothing finer than a millisecond is lost; a time
        // without them is written with three decimals, as in settingsRoundTrip.
        t.createdAt = at("2025-03-05T09:07:00.000123");
        const QJsonObject row = t.toJson();
        // Sixteen fields are set above and sixteen keys are expected, the empty sub_type included.
        // A new field in toJson must be counted here too.
        QCOMPARE(row.size(), 16);
        QCOMPARE(row.value("voided"), QJsonValue(1));
        QVERIFY(row.value("sub_type").isNull());
        QCOMPARE(row.value("created_at"), QJsonValue("2025-03-05T09:07:00.000123"));
        // Compares the rows and not the structs, so a field that toJson leaves out would go unseen
        // here; the key count guards against that.
        QCOMPARE(POSTransaction::fromJson(row).toJson(), row);
    }

    void calcCommission_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("commission");
        // The default rate is 1.5 percent, so 1,000 gives 15, which is raised to the least fee of
        // 50. For 10,000 the result is 150 and the floor plays no part.
        QTest::newRow("transfer raised to 50") << "transfer" << 1000.0 << 50.0;
        QTest::newRow("transfer 10,000") << "transfer" << 10000.0 << 150.0;
        QTest::newRow("transfer 5,000") << "transfer" << 5000.0 << 75.0;
        QTest::newRow("transfer at the floor") << "transfer" << 3333.0 << 50.0; // 49.995
        // 1.5 percent of 3,350 is 50.25. Rounding to whole units would give 50 and fail.
        QTest::newRow("transfer not rounded") << "transfer" << 3350.0 << 50.25;
        QTest::newRow("no upper limit") << "transfer" << 10000000.0 << 150000.0;
        QTest::newRow("card transfer") << "card_transfer" << 20000.0 << 300.0;
        // Even an amount of 0 costs the least fee, since the floor is applied to the result
        // whatever the amount.
        QTest::newRow("card transfer floor") << "card_transfer" << 0.0 << 50.0;
        // Withdrawals pay a flat fee: 500 and 900,000 both cost 100.
        QTest::newRow("withdrawal small") << "withdrawal" << 500.0 << 100.0;
        QTest::newRow("withdrawal large") << "withdrawal" << 900000.0 << 100.0;
        QTest::newRow("atm") << "atm" << 20000.0 << 100.0;
        QTest::newRow("airtime") << "airtime" << 1000.0 << 50.0;
        QTest::newRow("bills") << "bills" << 15000.0 << 150.0;
        // A type that is not known earns 0, not the floor of 50. The match is case-sensitive, so
        // "TRANSFER" counts as unknown as well.
        QTest::newRow("unknown type") << "deposit" << 10000.0 << 0.0;
        QTest::newRow("type in capitals") << "TRANSFER" << 10000.0 << 0.0;
        QTest::newRow("empty type") << "" << 10000.0 << 0.0;
    }
    void calcCommission()
    {
        QFETCH(QString, type);
        QFETCH(double, amount);
        QFETCH(double, commission);
        // Uses default settings, so a change to the defaults checked in settingsDefaults also
        // changes the sums expected here.
        QCOMPARE(POSSettings().calcCommission(type, amount), commission);
    }

    void calcCommissionUsesTheBusinessRates()
    {
        // Mixes snake_case and camelCase keys, so the rates reach the sum through either spelling.
        // Every value differs from its default, which shows that the defaults are no longer used.
        const POSSettings s = POSSettings::fromJson({{"commission_rate", 2},
                                                     {"flat_withdrawal", 200},
                                                     {"flatAirtime", 20},
                                                     {"flat_bills", 100},
                                                     {"flatAtm", 120}});
        QCOMPARE(s.calcCommission("transfer", 10000), 200.0);
        // 2 percent of 1,000 is 20, still raised to 50.
        QCOMPARE(s.calcCommission("transfer", 1000), 50.0); // the floor is no setting
        QCOMPARE(s.calcCommission("withdrawal", 1), 200.0);
        // The result of 20 lies below 50, so the floor belongs to the percentage fees and not to
        // the flat ones.
        QCOMPARE(s.calcCommission("airtime", 1), 20.0);
        QCOMPARE(s.calcCommission("bills", 1), 100.0);
        QCOMPARE(s.calcCommission("atm", 1), 120.0);
    }

    void floatRule_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("commission");
        QTest::addColumn<QString>("via");
        QTest::addColumn<double>("floatBefore");
        QTest::addColumn<double>("floatAfter");

        // The commission does not touch the float here: 20,000 - 5,000 = 15,000, with the 100 left
        // out.
        QTest::newRow("withdrawal") << "withdrawal" << 5000.0 << 100.0 << "" << 20000.0 << 15000.0;
        QTest::newRow("withdrawal beyond the float stops at 0") << "withdrawal" << 30000.0 << 100.0 << "" << 20000.0
                                                                << 0.0;
        QTest::newRow("ATM stops at 0") << "atm" << 5000.0 << 100.0 << "" << 1000.0 << 0.0;
        QTest::newRow("transfer, fee by bank") << "transfer" << 10000.0 << 150.0 << "bank" << 50000.0 << 40000.0;
        // A fee paid in cash is added back: 50,000 - 10,000 + 150 = 40,150. Paid by bank it leaves
        // the float at 40,000.
        QTest::newRow("transfer, fee in cash") << "transfer" << 10000.0 << 150.0 << "cash" << 50000.0 << 40150.0;
        QTest::newRow("transfer without a way counts as bank") << "transfer" << 10000.0 << 150.0 << "" << 50000.0
                                                               << 40000.0;
        // 2,000 - 10,000 + 150 = -7,850, which becomes 0. The limit must come after the fee is
        // added: stopping at 0 first would leave 150.
        QTest::newRow("transfer stops at 0") << "transfer" << 10000.0 << 150.0 << "cash" << 2000.0 << 0.0;
        // Airtime and bills raise the float by amount and commission together: 0 + 1,000 + 50 =
        // 1,050.
        QTest::newRow("airtime") << "airtime" << 1000.0 << 50.0 << "" << 0.0 << 1050.0;
        QTest::newRow("bills") << "bills" << 12000.0 << 150.0 << "" << 100.0 << 12250.0;
        // A card transfer leaves the float at 8,000 even with the fee in cash, and so does an
        // unknown type.
        QTest::newRow("card transfer") << "card_transfer" << 20000.0 << 300.0 << "cash" << 8000.0 << 8000.0;
        QTest::newRow("unknown type") << "cashback" << 20000.0 << 300.0 << "" << 8000.0 << 8000.0;
    }
    void floatRule()
    {
        QFETCH(QString, type);
        QFETCH(double, amount);
        QFETCH(double, commission);
        QFETCH(QString, via);
        QFETCH(double, floatBefore);
        QFETCH(double, floatAfter);
        // The table column is plain text, so an empty cell stands for no way given and is turned
        // into an empty optional. The rule itself is never handed an empty string.
        const std::optional<QString> way = via.isEmpty() ? std::nullopt : std::optional<QString>(via);
        QCOMPARE(POSTransaction::applyFloatRule(type, amount, commission, way, floatBefore), floatAfter);
    }

    void typeTableInItsOrder()
    {
        QStringList rows;
        // Joins each entry into one line of text, so a single comparison covers key, label, emoji
        // and the order of the table.
        for (const POSTransaction::TypeInfo &t : POSTransaction::types())
            rows << t.key + QLatin1Char('|') + t.label + QLatin1Char('|') + t.emoji;
        // The extra parentheses keep the commas inside the braces from being taken as further
        // macro arguments.
        QCOMPARE(rows, (QStringList{"transfer|Transfer|💸", "card_transfer|Card Transfer|💳",
                                    "withdrawal|Withdrawal|🏧", "atm|ATM Withdrawal|🏦", "airtime|Airtime/Data|📱",
                                    "bills|Bill Payment|💡"}));
        // An unknown key is its own label and gets the emoji that card transfers have, so neither
        // lookup fails on a type missing from the table.
        QCOMPARE(POSTransaction::typeLabel(QStringLiteral("cashback")), QStringLiteral("cashback"));
        QCOMPARE(POSTransaction::typeEmoji(QStringLiteral("cashback")), QStringLiteral("💳"));
    }

    void settingsDefaults()
    {
        // A default-constructed object and one read from an empty row must agree, so a default
        // changed on one path only fails here.
        for (const POSSettings &s : {POSSettings(), POSSettings::fromJson({})}) {
            QCOMPARE(s.bizId, QString());
            QCOMPARE(s.commissionRate, 1.5);
            QCOMPARE(s.flatWithdrawal, 100.0);
            QCOMPARE(s.flatAirtime, 50.0);
            QCOMPARE(s.flatBills, 150.0);
            QCOMPARE(s.flatAtm, 100.0);
            QCOMPARE(s.currentFloat, 0.0);
            QVERIFY(!s.floatCountedAt);
            QCOMPARE(s.accounts, QStringList{"Cash Float"});
        }
    }

    void settingsReader_data()
    {
        // The whole row is given here, with no base row under it, because settings have no
        // required key.
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("no accounts") << QJsonObject() << "accounts" << QJsonValue(QJsonArray{"Cash Float"});
        QTest::newRow("null accounts") << QJsonObject{{"accounts", QJsonValue::Null}} << "accounts"
                                       << QJsonValue(QJsonArray{"Cash Float"});
        // An empty list is a real choice and is kept. Only a missing or null list is replaced by
        // "Cash Float".
        QTest::newRow("empty accounts stay empty") << QJsonObject{{"accounts", QJsonArray()}} << "accounts"
                                                   << QJsonValue(QJsonArray());
        // Order and duplicates both survive: the list is neither sorted nor reduced to distinct
        // names.
        QTest::newRow("accounts kept")
            << QJsonObject{{"accounts", QJsonArray{"Opay", "Cash Float", "Opay"}}} << "accounts"
            << QJsonValue(QJsonArray{"Opay", "Cash Float", "Opay"});
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b1"}} << "biz_id" << QJsonValue("b1");
        QTest::newRow("commissionRate") << QJsonObject{{"commissionRate", 1.2}} << "commission_rate" << QJsonValue(1.2);
        // A rate of 0 counts as given and must not fall back to 1.5, so the reader has to tell
        // zero from missing.
        QTest::newRow("rate 0 is kept") << QJsonObject{{"commission_rate", 0}} << "commission_rate" << QJsonValue(0);
        QTest::newRow("commission_rate first")
            << QJsonObject{{"commission_rate", 1}, {"commissionRate", 2}} << "commission_rate" << QJsonValue(1);
        // The snake_case key wins only when it holds a value. A null there lets the camelCase key
        // supply 25,000.
        QTest::newRow("null row key falls through")
            << QJsonObject{{"current_float", QJsonValue::Null}, {"currentFloat", 25000}} << "current_float"
            << QJsonValue(25000);
        QTest::newRow("flatWithdrawal") << QJsonObject{{"flatWithdrawal", 120}} << "flat_withdrawal" << QJsonValue(120);
        QTest::newRow("flatBills") << QJsonObject{{"flatBills", 99.5}} << "flat_bills" << QJsonValue(99.5);
        QTest::newRow("floatCountedAt") << QJsonObject{{"floatCountedAt", "2025-03-05T08:00:00.000"}}
                                        << "float_counted_at" << QJsonValue("2025-03-05T08:00:00.000");
        QTest::newRow("no count time") << QJsonObject() << "float_counted_at" << QJsonValue(QJsonValue::Null);
    }
    void settingsReader()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(POSSettings::fromJson(row).toJson().value(field), expected);
    }

    void settingsReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::newRow("rate as text") << QJsonObject{{"commission_rate", "1.5"}};
        QTest::newRow("float as text") << QJsonObject{{"currentFloat", "0"}};
        QTest::newRow("accounts as text") << QJsonObject{{"accounts", "Cash Float"}};
        // One element of the wrong type refuses the whole row; it is not skipped to keep "Opay".
        QTest::newRow("account a number") << QJsonObject{{"accounts", QJsonArray{"Opay", 3}}};
        QTest::newRow("accounts a map") << QJsonObject{{"accounts", QJsonObject{{"a", "b"}}}};
    }
    void settingsReaderRefuses()
    {
        QFETCH(QJsonObject, row);
        QVERIFY_THROWS_EXCEPTION(ReadError, POSSettings::fromJson(row));
    }

    void settingsRoundTrip()
    {
        POSSettings s;
        s.bizId = "b1";
        s.commissionRate = 1.25;
        s.flatWithdrawal = 150;
        s.flatAirtime = 30;
        s.flatBills = 200;
        s.flatAtm = 120;
        s.currentFloat = 245000.5;
        s.floatCountedAt = DateTime::fromLocal(2025, 3, 5, 8, 0);
        s.accounts = {"Moniepoint", "Opay"};
        // Set to a value unlike currentFloat, so that the check after reading can tell the two
        // apart.
        s.floatNow = 1; // worked out by the store, never a field of the row
        const QJsonObject row = s.toJson();
        QCOMPARE(row.size(), 9);
        QCOMPARE(row.value("float_counted_at"), QJsonValue("2025-03-05T08:00:00.000"));
        QVERIFY(!row.contains("float_now"));
        // Reading starts floatNow from current_float, so it comes back as 245,000.5 and the 1 set
        // above is gone.
        QCOMPARE(POSSettings::fromJson(row).floatNow, 245000.5);
        QCOMPARE(row.value("accounts"), QJsonValue(QJsonArray{"Moniepoint", "Opay"}));
        QCOMPARE(POSSettings::fromJson(row).toJson(), row);

        // A cleared list must still be empty after writing and reading, and not return as the
        // default "Cash Float".
        s.accounts.clear();
        QCOMPARE(POSSettings::fromJson(s.toJson()).accounts, QStringList());
    }

    void sessionReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("no opener name") << none << "opened_by_name" << QJsonValue("Unknown");
        QTest::newRow("openedByName") << QJsonObject{{"openedByName", "Ada"}} << "opened_by_name" << QJsonValue("Ada");
        QTest::newRow("no opener id") << none << "opened_by_id" << QJsonValue("");
        QTest::newRow("openedById") << QJsonObject{{"openedById", "st1"}} << "opened_by_id" << QJsonValue("st1");
        QTest::newRow("no opening balance") << none << "opening_balance" << QJsonValue(0);
        QTest::newRow("openingBalance") << QJsonObject{{"openingBalance", 50000}} << "opening_balance" << QJsonValue(50000);
        // The null hides the opened_at of the base row. The time has no seconds, and they are
        // filled in on writing: 07:30 becomes 07:30:00.000.
        QTest::newRow("openedAt") << QJsonObject{{"opened_at", null}, {"openedAt", "2025-03-05T07:30"}} << "opened_at"
                                  << QJsonValue("2025-03-05T07:30:00.000");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b1"}} << "biz_id" << QJsonValue("b1");
        QTest::newRow("not closed") << none << "closed_at" << null;
        QTest::newRow("closedAt") << QJsonObject{{"closedAt", "2025-03-05T20:00"}} << "closed_at"
                                  << QJsonValue("2025-03-05T20:00:00.000");
        QTest::newRow("closedById") << QJsonObject{{"closedById", "st2"}} << "closed_by_id" << QJsonValue("st2");
        QTest::newRow("closedByName") << QJsonObject{{"closedByName", "Bola"}} << "closed_by_name" << QJsonValue("Bola");
        QTest::newRow("no expected") << none << "closing_expected" << null;
        // An expected sum of 0 is a result, while null means there is none. Treating zero as
        // missing would mix up the two.
        QTest::newRow("expected 0 is kept") << QJsonObject{{"closing_expected", 0}} << "closing_expected" << QJsonValue(0);
        QTest::newRow("closingExpected") << QJsonObject{{"closingExpected", 12.5}} << "closing_expected" << QJsonValue(12.5);
        QTest::newRow("closingCounted") << QJsonObject{{"closingCounted", 0}} << "closing_counted" << QJsonValue(0);
        QTest::newRow("negative variance") << QJsonObject{{"variance", -500}} << "variance" << QJsonValue(-500);
        QTest::newRow("no note") << none << "note" << null;
        // Empty text stays empty text and does not become null, unlike a missing note.
        QTest::newRow("empty note is kept") << QJsonObject{{"note", ""}} << "note" << QJsonValue("");
    }
    void sessionReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(PosDaySession::fromJson(changedRow(sessionRow, set)).toJson().value(field), expected);
    }

    void sessionReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no opened_at") << QJsonObject() << QStringList{"opened_at"};
        // An optional date may be missing, but one that cannot be read is an error. Otherwise a
        // closed session could pass for an open one.
        QTest::newRow("unreadable closed_at") << QJsonObject{{"closed_at", "evening"}} << QStringList();
        QTest::newRow("counted as text") << QJsonObject{{"closing_counted", "50000"}} << QStringList();
        QTest::newRow("balance as text") << QJsonObject{{"opening_balance", "0"}} << QStringList();
    }
    void sessionReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, PosDaySession::fromJson(changedRow(sessionRow, set, removed)));
    }

    void sessionIsOpenUntilClosed()
    {
        QVERIFY(PosDaySession::fromJson(sessionRow).isOpen());
        // A closing time that is null counts the same as none at all, and toJson writes null for
        // an open session.
        QVERIFY(PosDaySession::fromJson(changedRow(sessionRow, {{"closed_at", QJsonValue::Null}})).isOpen());
        QVERIFY(!PosDaySession::fromJson(changedRow(sessionRow, {{"closedAt", "2025-03-05T20:00"}})).isOpen());
        QVERIFY(!PosDaySession::fromJson(changedRow(sessionRow, {{"closed_at", "2025-03-05T20:00"}})).isOpen());
    }

    void sessionRoundTrip()
    {
        PosDaySession d;
        d.id = "d1";
        d.bizId = "b1";
        d.openedAt = at("2025-03-05T08:00:00");
        d.openedById = "st1";
        d.openedByName = "Ada";
        d.openingBalance = 50000;
        // The leading zeros in the fraction matter: 9 microseconds must be written as .000009.
        d.closedAt = at("2025-03-05T20:15:00.000009");
        d.closedById = "st2";
        d.closedByName = "Bola";
        d.closingExpected = 62000;
        d.closingCounted = 61500;
        // Agrees with the sums above, 61,500 - 62,000 = -500, but is set by hand, so the test does
        // not check that subtraction.
        d.variance = -500;
        d.note = "Short by 500";
        const QJsonObject row = d.toJson();
        QCOMPARE(row.size(), 13);
        QCOMPARE(row.value("closed_at"), QJsonValue("2025-03-05T20:15:00.000009"));
        QCOMPARE(PosDaySession::fromJson(row).toJson(), row);

        // The second pass leaves the closing fields unset, to show that they come back empty and
        // not as 0 or empty text.
        PosDaySession open;
        open.id = "d2";
        open.openedAt = at("2025-03-06T08:00:00");
        const QJsonObject openRow = open.toJson();
        QVERIFY(openRow.value("closed_at").isNull());
        QVERIFY(openRow.value("variance").isNull());
        const PosDaySession openBack = PosDaySession::fromJson(openRow);
        QVERIFY(openBack.isOpen());
        QVERIFY(!openBack.closingExpected && !openBack.closingCounted && !openBack.variance && !openBack.note);
        // No opener was named on this session, yet the name is "Unknown" after writing and
        // reading.
        QCOMPARE(openBack.openedByName, QStringLiteral("Unknown"));
    }

    void optionRows()
    {
        const PosOption o = PosOption::fromJson({{"id", "o1"}, {"bizId", "b1"}, {"kind", "network"}, {"name", "MTN"}});
        QCOMPARE(o.bizId, QStringLiteral("b1"));
        QCOMPARE(o.kind, PosOption::kindNetwork);
        const QJsonObject row = o.toJson();
        // Compares the whole object, so an extra key, or bizId kept beside biz_id, would fail.
        QCOMPARE(row, (QJsonObject{{"id", "o1"}, {"biz_id", "b1"}, {"kind", "network"}, {"name", "MTN"}}));
        QCOMPARE(PosOption::fromJson(row).toJson(), row);
        QCOMPARE(PosOption::fromJson({{"id", "o2"}, {"kind", "biller"}, {"name", "DSTV"}}).bizId, QString());
        QCOMPARE(PosOption::fromJson({{"id", "o2"}, {"biz_id", "b1"}, {"bizId", "b2"}, {"kind", "biller"}, {"name", "DSTV"}}).bizId,
                 QStringLiteral("b1"));

        // Id, kind and name are each required, and the name must be text. The business id may be
        // missing and then reads as empty.
        QVERIFY_THROWS_EXCEPTION(ReadError, PosOption::fromJson({{"kind", "network"}, {"name", "MTN"}}));
        QVERIFY_THROWS_EXCEPTION(ReadError, PosOption::fromJson({{"id", "o1"}, {"name", "MTN"}}));
        QVERIFY_THROWS_EXCEPTION(ReadError, PosOption::fromJson({{"id", "o1"}, {"kind", "network"}}));
        QVERIFY_THROWS_EXCEPTION(ReadError, PosOption::fromJson({{"id", "o1"}, {"kind", "network"}, {"name", 9}}));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAgentDesk)
#include "tst_agent_desk.moc"
