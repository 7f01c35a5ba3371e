/*
 * Checks the store's point-of-sale side: settings and the float, recording and voiding
 * transactions, opening and closing days, and the lists of networks and billers. A test builds its
 * own StoreFixture, so no rows pass from one test to another. It acts through f.db, then looks at
 * the result from up to three sides: the store's own reads, plain SQL on the tables, and the
 * requests that reached the fake service. Sending happens in the background, so waitForBackground
 * has to come before requests are counted or cleared. Failures are brought about by a scripted
 * HTTP status or by a trigger that aborts a write.
 */
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/finance.h"
#include "shared/models/pos_transaction.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "support/store_fixture.h"

#include <QTest>

namespace {

// Several tests expect no request at this path, and those checks would also pass if the path were
// misspelt. The settings test and the day test, which do expect requests here, are what keep it
// right.
const QString kSettingsPath = QStringLiteral("/api/business/settings/");
const QString kActor = QStringLiteral("Ada Obi");

// Builds a filled-in transaction with a new id. commissionVia stays unset, which the failed-push
// test relies on. The two float figures matter to addPOSTransaction, which keeps them as given;
// recordPOSTransaction works out its own.
POSTransaction transaction(const QString &bizId, const QString &type, double amount, double commission,
                           double floatBefore, double floatAfter)
{
    POSTransaction t;
    t.id = generateId();
    t.bizId = bizId;
    t.locationId = QStringLiteral("loc-1");
    t.ref = QStringLiteral("QV12345678XYZ");
    t.type = type;
    t.amount = amount;
    t.commission = commission;
    t.floatBefore = floatBefore;
    t.floatAfter = floatAfter;
    t.staffId = QStringLiteral("u-9");
    t.staffName = QStringLiteral("Tunde");
    t.subType = QStringLiteral("MTN");
    t.accountName = QStringLiteral("Cash Float");
    // A fixed time lets the push test compare the whole body. Tests that record a transaction
    // replace it with the present time, because one made before the float was counted does not
    // move the float.
    t.createdAt = DateTime::fromLocal(2025, 3, 5, 9, 7);
    return t;
}

// The float counted at `count`, then a transaction of now recorded as the
// entry sheet records it (with its commission income); the service's
// requests so far are forgotten.
POSTransaction countedThenRecorded(StoreFixture &f, const QString &type, double amount, double commission,
                                   double count)
{
    POSSettings settings = f.db->getPOSSettings(f.bizId);
    settings.currentFloat = count;
    // With no time given, the save stamps the count with the present. The draft's own time is
    // taken after that save, so the transaction does not fall before the count and does move the
    // float.
    settings.floatCountedAt.reset();
    f.db->savePOSSettings(settings);
    POSTransaction draft = transaction(f.bizId, type, amount, commission, -1, -1);
    draft.createdAt = nowLocal();
    const POSTransaction stored = f.db->recordPOSTransaction(draft, QStringLiteral("POS commission"));
    (void)f.waitForBackground();
    // Clearing comes after the wait: a push still under way would otherwise arrive later and be
    // counted by a test that expects no requests.
    f.fake.clearRequests();
    return stored;
}

// Counts the rows of all businesses, not just the fixture's, so a row written for another business
// shows up too. The table name is put into the text because SQL cannot bind a name as a parameter.
int rowsIn(StoreFixture &f, const QString &table)
{
    return f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Picks the fixture business's audit entries with exactly this action, in the order getAuditLog
// returns them. Entries of another business are not seen here.
QList<AuditLogEntry> auditOf(StoreFixture &f, const QString &action)
{
    QList<AuditLogEntry> out;
    for (const AuditLogEntry &e : f.db->getAuditLog(f.bizId)) {
        if (e.action == action)
            out << e;
    }
    return out;
}

// Makes one kind of write to one table fail from now on, so it must be called after the setup that
// needs such writes. SQLite's ABORT undoes just the failing statement and leaves an open
// transaction open, so earlier writes of the same operation vanish only if the store rolls them
// back, which is what the callers test. The trigger's name, such as break_income_INSERT, is needed
// to drop it again.
void breakWrites(StoreFixture &f, const QString &table, const QString &statement)
{
    f.sql().exec(QStringLiteral("CREATE TRIGGER break_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                   .arg(table, statement));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the ending then runs once for each row, reading its
// columns with QFETCH.
class TestStoreAgent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Reads the defaults, saves twice and compares what is stored with what was sent. The second
    // save changes just flatBills, so one row holding both the new 200 and the earlier 35,000
    // shows that a save replaces the row with the complete settings.
    void settingsDefaultWithoutARowAndAreReplacedWhole()
    {
        StoreFixture f;
        const POSSettings defaults = f.db->getPOSSettings(f.bizId);
        QCOMPARE(defaults.bizId, f.bizId);
        QCOMPARE(defaults.commissionRate, 1.5);
        QCOMPARE(defaults.flatWithdrawal, 100.0);
        QCOMPARE(defaults.flatAirtime, 50.0);
        QCOMPARE(defaults.flatBills, 150.0);
        QCOMPARE(defaults.flatAtm, 100.0);
        QCOMPARE(defaults.currentFloat, 0.0);
        QCOMPARE(defaults.accounts, QStringList{QStringLiteral("Cash Float")});
        // Reading the defaults must not create a row.
        QCOMPARE(rowsIn(f, QStringLiteral("pos_settings")), 0);

        POSSettings s = defaults;
        s.commissionRate = 2;
        s.currentFloat = 35000;
        s.accounts = {QStringLiteral("Cash Float"), QStringLiteral("Moniepoint")};
        f.db->savePOSSettings(s);
        s.flatBills = 200;
        f.db->savePOSSettings(s);
        QVERIFY(f.waitForBackground());

        QCOMPARE(rowsIn(f, QStringLiteral("pos_settings")), 1);
        // The account names share one column as compact JSON text, so the exact spacing and order
        // count here.
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT accounts FROM pos_settings")).toString(),
                 QStringLiteral("[\"Cash Float\",\"Moniepoint\"]"));
        const POSSettings stored = f.db->getPOSSettings(f.bizId);
        QCOMPARE(stored.flatBills, 200.0);
        QCOMPARE(stored.currentFloat, 35000.0);
        QCOMPARE(stored.accounts, s.accounts);

        const auto sent = f.fake.requestsTo(kSettingsPath, "POST");
        QCOMPARE(sent.size(), 2);
        // The float goes with the time it was counted (now, when not given).
        QJsonObject body = sent.last().jsonObject();
        // take removes the time from the body as it reads it. The time differs on each run, and
        // with it gone the rest can be compared as a whole below.
        const auto countedAt = DateTime::parse(body.take(QStringLiteral("float_counted_at")).toString());
        // Accepts a time from the last 60 seconds. The first part also guards the dereferences,
        // since a text that cannot be parsed yields no time.
        QVERIFY(countedAt && *countedAt <= nowLocal() && nowLocal().addSecs(-60) < *countedAt);
        QCOMPARE(stored.floatCountedAt, countedAt);
        // The whole object is compared, so an extra key fails as well as a lacking one. Note that
        // commissionRate travels under the name pos_commission.
        QCOMPARE(body, (QJsonObject{{"pos_commission", 2},
                                    {"flat_withdrawal", 100},
                                    {"flat_airtime", 50},
                                    {"flat_bills", 200},
                                    {"flat_atm", 100},
                                    {"current_float", 35000},
                                    {"accounts", QJsonArray{"Cash Float", "Moniepoint"}}}));

        // A failed settings call is dropped; the local save stands.
        f.fake.scriptReply(kSettingsPath, {.status = 500});
        s.currentFloat = 1;
        f.db->savePOSSettings(s);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.db->getPOSSettings(f.bizId).currentFloat, 1.0);
    }

    // addPOSTransaction stores and pushes one transaction just as it is given, without touching
    // anything around it. recordPOSTransaction, tested further down, is the call that also handles
    // the income and the float.
    void transactionIsStoredAndPushed()
    {
        StoreFixture f;
        // Recording would work out another float for this: 50,000 less 20,000 plus the 300 fee in
        // cash makes 30,300. The 70,000 given here must come back unchanged in the pushed body.
        POSTransaction t = transaction(f.bizId, POSTransaction::typeTransfer, 20000, 300, 50000, 70000);
        t.commissionVia = QStringLiteral("cash");
        f.db->addPOSTransaction(t);
        QVERIFY(f.waitForBackground());

        const auto list = f.db->getPOSTransactions(f.bizId);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().subType, std::optional<QString>(QStringLiteral("MTN")));
        // synced turns 1 once the service has accepted the push, hence the wait above; the next
        // test shows it staying 0 when the push fails.
        QCOMPARE(f.value(QStringLiteral("pos_transactions"), t.id, QStringLiteral("synced")).toInt(), 1);
        const auto sent = f.fake.requestsTo(QStringLiteral("/api/pos/"), "POST");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject(), (QJsonObject{{"id", t.id},
                                                         {"location", "loc-1"},
                                                         {"ref", "QV12345678XYZ"},
                                                         {"type", "transfer"},
                                                         {"amount", 20000},
                                                         {"commission", 300},
                                                         {"float_before", 50000},
                                                         {"float_after", 70000},
                                                         {"staff", "u-9"},
                                                         {"staff_name", "Tunde"},
                                                         {"commission_via", "cash"},
                                                         {"sub_type", "MTN"},
                                                         {"account_name", "Cash Float"},
                                                         {"created_at", "2025-03-05T09:07:00.000"}}));
        // Nothing else: the float and the income are the caller's.
        QCOMPARE(rowsIn(f, QStringLiteral("pos_settings")), 0);
        QCOMPARE(rowsIn(f, QStringLiteral("income")), 0);
        QCOMPARE(rowsIn(f, QStringLiteral("audit_log")), 0);

        // The same id again is refused, never overwritten.
        POSTransaction again = t;
        // A different amount makes an overwrite visible: the list would then show 1 instead of
        // 20,000.
        again.amount = 1;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->addPOSTransaction(again));
        QCOMPARE(f.db->getPOSTransactions(f.bizId).first().amount, 20000.0);
    }

    // A refused push must not lose the sale: the row is kept and its synced stays 0.
    void failedTransactionPushLeavesItPending()
    {
        StoreFixture f;
        f.fake.scriptReply(QStringLiteral("/api/pos/"), {.status = 502});
        const POSTransaction t = transaction(f.bizId, POSTransaction::typeAirtime, 1000, 50, 9000, 8000);
        f.db->addPOSTransaction(t);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("pos_transactions"), t.id, QStringLiteral("synced")).toInt(), 0);
        const QJsonObject body = f.fake.requestsTo(QStringLiteral("/api/pos/"), "POST").first().jsonObject();
        QVERIFY(!body.contains(QStringLiteral("commission_via"))); // left out, not null
    }

    // The rows spell out how each type moves the float. An empty via means that commissionVia is
    // left unset.
    void recordingWritesTheTransactionItsIncomeAndTheFloatAtOnce_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("commission");
        QTest::addColumn<QString>("via");
        QTest::addColumn<double>("floatNow");
        QTest::addColumn<double>("floatAfter");

        // 20,000 less 30,000 would be -10,000, which is held at 0. The 100 commission does not
        // enter the float for this type.
        QTest::newRow("withdrawal pays out, not below 0") << "withdrawal" << 30000.0 << 100.0 << "" << 20000.0 << 0.0;
        QTest::newRow("ATM") << "atm" << 5000.0 << 100.0 << "" << 20000.0 << 15000.0;
        QTest::newRow("transfer, fee by bank") << "transfer" << 10000.0 << 150.0 << "bank" << 50000.0 << 40000.0;
        // The same transfer as in the row above, but the fee lands in the float: 50,000 - 10,000 +
        // 150 = 40,150. Paid by bank, it stays out.
        QTest::newRow("transfer, fee in cash") << "transfer" << 10000.0 << 150.0 << "cash" << 50000.0 << 40150.0;
        // Money comes in here, so amount and fee are both added: 0 + 1,000 + 50 = 1,050. Bills
        // work the same way: 3,000 + 12,000 + 150 = 15,150.
        QTest::newRow("airtime takes in amount and fee") << "airtime" << 1000.0 << 50.0 << "" << 0.0 << 1050.0;
        QTest::newRow("bills") << "bills" << 12000.0 << 150.0 << "" << 3000.0 << 15150.0;
        // The commission is 0, yet the test still expects one income record, of 0, and one push
        // for it.
        QTest::newRow("card transfer leaves it") << "card_transfer" << 20000.0 << 0.0 << "" << 8000.0 << 8000.0;
    }

    // Records one draft per row and checks that the returned transaction, the stored one, the
    // income record and the float on hand all agree.
    void recordingWritesTheTransactionItsIncomeAndTheFloatAtOnce()
    {
        QFETCH(QString, type);
        QFETCH(double, amount);
        QFETCH(double, commission);
        QFETCH(QString, via);
        QFETCH(double, floatNow);
        QFETCH(double, floatAfter);

        StoreFixture f;
        POSSettings settings = f.db->getPOSSettings(f.bizId);
        settings.currentFloat = floatNow;
        settings.accounts = {QStringLiteral("Cash Float"), QStringLiteral("Opay")};
        f.db->savePOSSettings(settings);
        QVERIFY(f.waitForBackground());
        // The settings save above sent a request of its own, which must be gone before the check
        // at the end that recording sends none.
        f.fake.clearRequests();

        // The float is held at 0 or above, so -1 cannot be a result. If it came back, the draft's
        // figures would have been kept instead of being worked out.
        POSTransaction draft = transaction(f.bizId, type, amount, commission, -1, -1);
        draft.createdAt = nowLocal();
        if (!via.isEmpty())
            draft.commissionVia = via;
        const POSTransaction stored = f.db->recordPOSTransaction(draft, QStringLiteral("POS Transfer commission"));
        QCOMPARE(stored.floatBefore, floatNow);
        QCOMPARE(stored.floatAfter, floatAfter);

        const auto list = f.db->getPOSTransactions(f.bizId);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().floatBefore, floatNow);
        QCOMPARE(list.first().floatAfter, floatAfter);
        const auto income = f.db->getIncome(f.bizId);
        QCOMPARE(income.size(), 1);
        // The income's id follows from the transaction's id alone. That is how a void can find the
        // income that belongs to a transaction without a stored link.
        QCOMPARE(income.first().id, deriveRelatedId(draft.id));
        QCOMPARE(income.first().category, IncomeRecord::categoryPosCommission);
        QCOMPARE(income.first().amount, commission);
        QCOMPARE(income.first().description, QStringLiteral("POS Transfer commission"));
        QCOMPARE(income.first().date, draft.createdAt);
        QCOMPARE(income.first().locationId, draft.locationId);
        // The float on hand follows the transaction; the count stays.
        const POSSettings after = f.db->getPOSSettings(f.bizId);
        // Two different figures: currentFloat is the last count and changes when settings are
        // saved or a day opens or closes, while floatNow is that count moved by the transactions
        // made since.
        QCOMPARE(after.floatNow, floatAfter);
        QCOMPARE(after.currentFloat, floatNow);
        QCOMPARE(after.accounts, settings.accounts);

        // A transaction sends itself and its income, never the settings.
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/pos/"), "POST").size(), 1);
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/finance/income/"), "POST").size(), 1);
        QCOMPARE(f.fake.requestsTo(kSettingsPath, "POST").size(), 0);
    }

    // Recording is all or nothing, and it can be repeated with the same draft. The draft keeps its
    // id through all the attempts, which is what lets the store tell a repeat from a new sale.
    void recordingThatFailsLeavesNothingAndARetryRecordsOnce()
    {
        StoreFixture f;
        POSSettings settings = f.db->getPOSSettings(f.bizId);
        settings.currentFloat = 20000;
        f.db->savePOSSettings(settings);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        POSTransaction draft = transaction(f.bizId, POSTransaction::typeWithdrawal, 5000, 100, 0, 0);
        draft.createdAt = nowLocal();
        // With the income refused, the transaction row must not remain either, or the float would
        // drop by 5,000 with no income to match.
        breakWrites(f, QStringLiteral("income"), QStringLiteral("INSERT"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->recordPOSTransaction(draft, QStringLiteral("x")));
        QCOMPARE(rowsIn(f, QStringLiteral("pos_transactions")), 0);
        QCOMPARE(f.db->getPOSSettings(f.bizId).floatNow, 20000.0);
        QVERIFY(f.waitForBackground());
        // Counts requests to any path: work that was rolled back must not have been announced to
        // the service.
        QCOMPARE(f.fake.requests().size(), 0);

        // The same attempt again once the income can be written, then once more.
        f.sql().exec(QStringLiteral("DROP TRIGGER break_income_INSERT"));
        QCOMPARE(f.db->recordPOSTransaction(draft, QStringLiteral("x")).floatAfter, 15000.0);
        // Meanwhile the float was counted again: the repeat changes nothing.
        settings = f.db->getPOSSettings(f.bizId);
        settings.currentFloat = 9000;
        // The settings just read carry the time of the first count. If that time were kept, the
        // 5,000 withdrawal would still lie after the count and the float would read 4,000 instead
        // of 9,000.
        settings.floatCountedAt.reset();
        f.db->savePOSSettings(settings);
        // The repeat returns the figures stored the first time, 20,000 and 15,000. Worked out
        // afresh from the new count, they would be 9,000 and 4,000.
        const POSTransaction again = f.db->recordPOSTransaction(draft, QStringLiteral("x"));
        QCOMPARE(again.floatBefore, 20000.0);
        QCOMPARE(again.floatAfter, 15000.0);
        QCOMPARE(rowsIn(f, QStringLiteral("pos_transactions")), 1);
        QCOMPARE(rowsIn(f, QStringLiteral("income")), 1);
        QCOMPARE(f.db->getPOSSettings(f.bizId).floatNow, 9000.0);
    }

    // The float on hand is the last count moved by every transaction since,
    // in the order they were made, whichever computer made them (one pulled
    // in, made before a local one, counts first); a transaction made before
    // the count, or voided, does not count. Recording writes no setting:
    // rates changed meanwhile stay.
    void recordingMovesTheFloatFromTheCountAndKeepsTheOtherSettings()
    {
        StoreFixture f;
        POSSettings seen = f.db->getPOSSettings(f.bizId);
        seen.currentFloat = 10000;
        // Setting the count 600 seconds back leaves room for one transaction before it (700
        // seconds ago) and one after it (300 seconds ago).
        seen.floatCountedAt = nowLocal().addSecs(-600);
        f.db->savePOSSettings(seen);
        // Saved elsewhere after the form read its settings.
        POSSettings changed = seen;
        // This copy keeps the same floatCountedAt, so saving it changes the rate and the accounts
        // without moving the moment of the count.
        changed.commissionRate = 2.5;
        changed.accounts << QStringLiteral("Moniepoint");
        f.db->savePOSSettings(changed);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // Before the count: already in it.
        POSTransaction before = transaction(f.bizId, POSTransaction::typeWithdrawal, 3000, 100, 0, 0);
        before.createdAt = nowLocal().addSecs(-700);
        f.db->addPOSTransaction(before);
        // Made on another computer after the count, pulled in: a withdrawal
        // of 8,000 leaves 2,000.
        POSTransaction elsewhere = transaction(f.bizId, POSTransaction::typeWithdrawal, 8000, 100, 10000, 2000);
        elsewhere.createdAt = nowLocal().addSecs(-300);
        f.db->addPOSTransaction(elsewhere);
        // 10,000 - 8,000 = 2,000. If the earlier withdrawal of 3,000 counted as well, the float
        // would be down to 0.
        QCOMPARE(f.db->getPOSSettings(f.bizId).floatNow, 2000.0);

        // A withdrawal of 5,000 here pays out what is left, never below 0.
        POSTransaction draft = transaction(f.bizId, POSTransaction::typeWithdrawal, 5000, 100, 0, 0);
        draft.createdAt = nowLocal();
        const POSTransaction stored = f.db->recordPOSTransaction(draft, QStringLiteral("x"));
        QCOMPARE(stored.floatBefore, 2000.0);
        QCOMPARE(stored.floatAfter, 0.0);
        // Airtime takes amount and fee in.
        POSTransaction airtime = transaction(f.bizId, POSTransaction::typeAirtime, 1000, 50, 0, 0);
        // One second later than the withdrawal, so that the order is certain. It matters because
        // of the floor at 0: withdrawal first gives 0 and then 1,050, while airtime first would
        // give 3,050 and then 0.
        airtime.createdAt = nowLocal().addSecs(1);
        QCOMPARE(f.db->recordPOSTransaction(airtime, QStringLiteral("x")).floatAfter, 1050.0);

        POSSettings after = f.db->getPOSSettings(f.bizId);
        QCOMPARE(after.floatNow, 1050.0);
        QCOMPARE(after.currentFloat, 10000.0);
        QCOMPARE(after.commissionRate, 2.5);
        QCOMPARE(after.accounts, changed.accounts);

        // The other computer's withdrawal voided there and pulled in: the
        // float is worked out again without it (5,000 paid from 10,000).
        f.sql().exec(QStringLiteral("UPDATE pos_transactions SET voided = 1 WHERE id = ?"), {elsewhere.id});
        // This comes to 6,050. The withdrawal of 5,000 now counts in full, although its own row
        // was stored as going from 2,000 to 0, so the float is worked out from the amounts and not
        // from the stored before and after figures.
        QCOMPARE(f.db->getPOSSettings(f.bizId).floatNow, 10000.0 - 5000 + 1050);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requestsTo(kSettingsPath, "POST").size(), 0);
    }

    // floatAfter is the float once the transaction is recorded; after the void it must be back at
    // count. detail is the audit text, which uses a readable label for the type.
    void voidGivesBackTheFloatAndTheCommission_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("commission");
        QTest::addColumn<double>("count");
        QTest::addColumn<double>("floatAfter");
        QTest::addColumn<QString>("detail");

        QTest::newRow("withdrawal raises the float") << "withdrawal" << 10000.0 << 100.0 << 50000.0 << 40000.0
                                                     << "Voided Withdrawal of ₦10,000 (commission ₦100)";
        QTest::newRow("card transfer leaves the float") << "card_transfer" << 20000.0 << 300.0 << 60000.0 << 60000.0
                                                        << "Voided Card Transfer of ₦20,000 (commission ₦300)";
        QTest::newRow("transfer") << "transfer" << 5000.0 << 75.0 << 30000.0 << 25000.0
                                  << "Voided Transfer of ₦5,000 (commission ₦75)";
        QTest::newRow("ATM") << "atm" << 2000.0 << 100.0 << 10000.0 << 8000.0
                             << "Voided ATM Withdrawal of ₦2,000 (commission ₦100)";
        QTest::newRow("airtime") << "airtime" << 1000.0 << 50.0 << 9000.0 << 10050.0
                                 << "Voided Airtime/Data of ₦1,000 (commission ₦50)";
        // The float keeps the fractions, 20,000 + 12,500.4 + 149.5 = 32,649.9, while the audit
        // text rounds to whole naira: 12,500 and 150.
        QTest::newRow("bills, amounts rounded") << "bills" << 12500.4 << 149.5 << 20000.0 << 32649.9
                                                << "Voided Bill Payment of ₦12,500 (commission ₦150)";
        // A type the store does not know leaves the float alone, and its raw name serves as the
        // label.
        QTest::newRow("unknown type shows itself") << "cashback" << 3000.0 << 0.0 << 5000.0 << 5000.0
                                                   << "Voided cashback of ₦3,000 (commission ₦0)";
    }

    // Records a transaction, voids it, then checks the float, the linked income, the audit entry
    // and the calls to the service.
    void voidGivesBackTheFloatAndTheCommission()
    {
        QFETCH(QString, type);
        QFETCH(double, amount);
        QFETCH(double, commission);
        QFETCH(double, count);
        QFETCH(double, floatAfter);
        QFETCH(QString, detail);

        StoreFixture f;
        const POSTransaction t = countedThenRecorded(f, type, amount, commission, count);
        // Makes sure that recording did move the float first; otherwise finding it back at count
        // after the void would prove little.
        QCOMPARE(f.db->getPOSSettings(f.bizId).floatNow, floatAfter);

        f.db->voidPOSTransaction(t.id, f.ownerId, kActor);
        QCOMPARE(f.value(QStringLiteral("pos_transactions"), t.id, QStringLiteral("voided")).toInt(), 1);
        QCOMPARE(f.value(QStringLiteral("pos_transactions"), t.id, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f.db->getPOSTransactions(f.bizId).size(), 1); // a voided one stays listed
        QCOMPARE(f.db->getPOSSettings(f.bizId).floatNow, count);
        const QString incomeId = deriveRelatedId(t.id);
        // The income row is marked and kept, but unlike a voided transaction it drops out of its
        // list, as the next check shows.
        QCOMPARE(f.value(QStringLiteral("income"), incomeId, QStringLiteral("voided")).toInt(), 1);
        QVERIFY(f.db->getIncome(f.bizId).isEmpty());

        const auto audit = auditOf(f, QStringLiteral("pos_void"));
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.first().detail, detail);
        QCOMPARE(audit.first().entityType, QStringLiteral("pos_transaction"));
        QCOMPARE(audit.first().entityName, std::optional<QString>(t.ref));
        QCOMPARE(audit.first().locationId, std::optional<QString>(QStringLiteral("loc-1")));
        QCOMPARE(audit.first().actorId, f.ownerId);
        QCOMPARE(audit.first().actorName, kActor);

        // The void is told by its own call; the settings are not sent.
        QVERIFY(f.waitForBackground());
        // The transaction and its income are voided at the service by two separate calls, each
        // with its own id in the path.
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/pos/%1/void/").arg(t.id), "POST").size(), 1);
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/finance/income/%1/void/").arg(incomeId), "POST").size(), 1);
        QCOMPARE(f.fake.requestsTo(kSettingsPath, "POST").size(), 0);
    }

    // Voiding again, or voiding an id that is not there, is silently ignored instead of throwing.
    void secondVoidAndUnknownIdChangeNothing()
    {
        StoreFixture f;
        const POSTransaction t = countedThenRecorded(f, POSTransaction::typeWithdrawal, 10000, 100, 50000);
        f.db->voidPOSTransaction(t.id, f.ownerId, kActor);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        f.db->voidPOSTransaction(t.id, f.ownerId, kActor);
        f.db->voidPOSTransaction(QStringLiteral("no-such-transaction"), f.ownerId, kActor);
        QVERIFY(f.waitForBackground());
        // Giving the 10,000 back twice would show 60,000 here.
        QCOMPARE(f.db->getPOSSettings(f.bizId).floatNow, 50000.0);
        QCOMPARE(auditOf(f, QStringLiteral("pos_void")).size(), 1);
        // Voiding the linked income leaves an audit entry of its own beside the pos_void one, and
        // the repeat must not add to either.
        QCOMPARE(auditOf(f, QStringLiteral("income_void")).size(), 1);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void voidThatFailsHalfwayLeavesNothingAndSendsNothing()
    {
        StoreFixture f;
        const POSTransaction t = countedThenRecorded(f, POSTransaction::typeWithdrawal, 10000, 100, 50000);
        // Put in place after the recording, so that the void is what meets it. The failing audit
        // entry must take the marks on the transaction and on the income back with it.
        breakWrites(f, QStringLiteral("audit_log"), QStringLiteral("INSERT"));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->voidPOSTransaction(t.id, f.ownerId, kActor));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("pos_transactions"), t.id, QStringLiteral("voided")).toInt(), 0);
        // The withdrawal still counts: 50,000 - 10,000 = 40,000.
        QCOMPARE(f.db->getPOSSettings(f.bizId).floatNow, 40000.0);
        QCOMPARE(f.value(QStringLiteral("income"), deriveRelatedId(t.id), QStringLiteral("voided")).toInt(), 0);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // Variance is counted less expected: 48,000 - 50,000 = -2,000 when money is lacking. When both
    // agree, the text leaves the variance out.
    void dayOpensAndClosesWithItsAuditTexts_data()
    {
        QTest::addColumn<double>("counted");
        QTest::addColumn<double>("variance");
        QTest::addColumn<QString>("closeDetail");

        QTest::newRow("short") << 48000.0 << -2000.0 << "Expected ₦50,000, counted ₦48,000 (variance ₦2,000)";
        QTest::newRow("over") << 51000.0 << 1000.0 << "Expected ₦50,000, counted ₦51,000 (variance +₦1,000)";
        QTest::newRow("exact") << 50000.0 << 0.0 << "Expected ₦50,000, counted ₦50,000";
    }

    // Takes one day from opening to closing. Opening and closing both save the float as a new
    // count, so each is also seen by the service as a settings request.
    void dayOpensAndClosesWithItsAuditTexts()
    {
        QFETCH(double, counted);
        QFETCH(double, variance);
        QFETCH(QString, closeDetail);

        StoreFixture f;
        f.db->startPosDay(f.bizId, f.ownerId, kActor, 20000);
        const auto open = f.db->getOpenDaySession(f.bizId);
        QVERIFY(open);
        QCOMPARE(open->openingBalance, 20000.0);
        QCOMPARE(open->openedById, f.ownerId);
        QCOMPARE(open->openedByName, kActor);
        QCOMPARE(f.db->getPOSSettings(f.bizId).currentFloat, 20000.0);
        auto audit = auditOf(f, QStringLiteral("pos_day_open"));
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.first().detail, QStringLiteral("Opened with ₦20,000"));
        QCOMPARE(audit.first().entityType, QStringLiteral("pos_day"));
        QVERIFY(!audit.first().entityName.has_value());
        QVERIFY(!audit.first().locationId.has_value());

        // The day's transactions moved the float to 50,000.
        POSSettings settings = f.db->getPOSSettings(f.bizId);
        // Closing takes its expected figure from the float on hand, so it must find 50,000 there
        // and not the opening 20,000.
        settings.currentFloat = 50000;
        f.db->savePOSSettings(settings);
        f.db->closePosDay(open->id, QStringLiteral("u-2"), QStringLiteral("Bayo"), QStringLiteral("Till checked"),
                          counted);

        QVERIFY(!f.db->getOpenDaySession(f.bizId));
        const auto closed = f.db->getDaySessions(f.bizId);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().closingExpected, std::optional<double>(50000));
        QCOMPARE(closed.first().closingCounted, std::optional<double>(counted));
        QCOMPARE(closed.first().variance, std::optional<double>(variance));
        QCOMPARE(closed.first().closedById, std::optional<QString>(QStringLiteral("u-2")));
        QCOMPARE(closed.first().note, std::optional<QString>(QStringLiteral("Till checked")));
        QCOMPARE(f.db->getPOSSettings(f.bizId).currentFloat, counted);
        audit = auditOf(f, QStringLiteral("pos_day_close"));
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.first().detail, closeDetail);
        QCOMPARE(audit.first().actorName, QStringLiteral("Bayo"));
        QCOMPARE(audit.first().entityType, QStringLiteral("pos_day"));

        // The service heard of the float each time; the day itself stays here.
        QVERIFY(f.waitForBackground());
        const auto sent = f.fake.requestsTo(kSettingsPath, "POST");
        // One request each for the opening, the save in between and the closing, in that order;
        // the first and last are checked for their float.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.first().jsonObject().value(QStringLiteral("current_float")).toDouble(), 20000.0);
        QCOMPARE(sent.last().jsonObject().value(QStringLiteral("current_float")).toDouble(), counted);
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/audit/"), "POST").size(), 2);
        for (const auto &request : f.fake.requests())
            QVERIFY2(!request.path.contains(QStringLiteral("day")), qPrintable(request.path));
    }

    // A day can be closed once. The second attempt uses a note and a count of 1 that would stand
    // out if any of it were written.
    void closingAClosedDayIsRefusedAndKeepsItsFigures()
    {
        StoreFixture f;
        f.db->startPosDay(f.bizId, f.ownerId, kActor, 10000);
        const QString id = f.db->getOpenDaySession(f.bizId)->id;
        f.db->closePosDay(id, f.ownerId, kActor, std::nullopt, 9500);
        const PosDaySession before = f.db->getDaySessions(f.bizId).first();
        QVERIFY(!before.note.has_value());
        // The next day's float moved on before someone closed the old day again.
        f.db->startPosDay(f.bizId, f.ownerId, kActor, 12000);

        // Caught by hand because the message is checked as well as the type. QFAIL ends the test
        // if nothing is thrown.
        try {
            f.db->closePosDay(id, f.ownerId, kActor, QStringLiteral("again"), 1);
            QFAIL("closing a closed day was accepted");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("This day has already been closed."));
        }
        const auto closed = f.db->getDaySessions(f.bizId);
        // A new day is open at this point, so a size of 1 also shows that this list leaves open
        // days out.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().closingCounted, before.closingCounted);
        QCOMPARE(closed.first().closedAt, before.closedAt);
        QVERIFY(!closed.first().note.has_value());
        QCOMPARE(f.db->getPOSSettings(f.bizId).currentFloat, 12000.0);
        QCOMPARE(auditOf(f, QStringLiteral("pos_day_close")).size(), 1);
        QVERIFY(f.db->getOpenDaySession(f.bizId)); // the new day is untouched
    }

    // A business can have one open day at a time. The refused start must leave no session, no
    // audit entry and no trace of its 5,000 in the float.
    void startingWhileADayIsOpenIsRefused()
    {
        StoreFixture f;
        f.db->startPosDay(f.bizId, f.ownerId, kActor, 20000);
        try {
            f.db->startPosDay(f.bizId, f.ownerId, kActor, 5000);
            QFAIL("a second day was opened");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("A POS day is already open."));
        }
        QCOMPARE(rowsIn(f, QStringLiteral("pos_day_sessions")), 1);
        QCOMPARE(f.db->getPOSSettings(f.bizId).currentFloat, 20000.0);
        QCOMPARE(auditOf(f, QStringLiteral("pos_day_open")).size(), 1);

        // Once it is closed the next day opens.
        const auto closed = f.db->closePosDay(f.db->getOpenDaySession(f.bizId)->id, f.ownerId, kActor,
                                              std::nullopt, 19500);
        QVERIFY(closed);
        // With no sales in between, the expected figure is the opening 20,000, so the variance is
        // 19,500 - 20,000 = -500.
        QCOMPARE(closed->closingExpected, std::optional<double>(20000));
        QCOMPARE(closed->variance, std::optional<double>(-500));
        f.db->startPosDay(f.bizId, f.ownerId, kActor, 19500);
        QCOMPARE(rowsIn(f, QStringLiteral("pos_day_sessions")), 2);
    }

    // An unknown id gives an empty result, whereas a day already closed throws. The count of 5,000
    // must not end up as the float, hence no settings row.
    void closingAnUnknownDayDoesNothing()
    {
        StoreFixture f;
        QVERIFY(!f.db->closePosDay(QStringLiteral("no-such-day"), f.ownerId, kActor, std::nullopt, 5000));
        QVERIFY(f.waitForBackground());
        QCOMPARE(rowsIn(f, QStringLiteral("pos_settings")), 0);
        QCOMPARE(rowsIn(f, QStringLiteral("audit_log")), 0);
    }

    void dayThatFailsHalfwayLeavesNothing()
    {
        StoreFixture f;
        f.db->startPosDay(f.bizId, f.ownerId, kActor, 10000);
        const QString id = f.db->getOpenDaySession(f.bizId)->id;
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        // Comes after the day is opened, since opening writes an audit entry too.
        breakWrites(f, QStringLiteral("audit_log"), QStringLiteral("INSERT"));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->closePosDay(id, f.ownerId, kActor, std::nullopt, 9000));
        QVERIFY(f.db->getOpenDaySession(f.bizId));
        QCOMPARE(f.db->getPOSSettings(f.bizId).currentFloat, 10000.0);

        // A start that fails at its audit entry (another business: this one's
        // day is still open) leaves no day and no float.
        const QString otherBiz = QStringLiteral("biz-2");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->startPosDay(otherBiz, f.ownerId, kActor, 30000));
        // rowsIn covers all businesses, so 1 here, and for the settings below, means that biz-2
        // got neither a session nor a float.
        QCOMPARE(rowsIn(f, QStringLiteral("pos_day_sessions")), 1);
        QCOMPARE(f.db->getPOSSettings(f.bizId).currentFloat, 10000.0);
        QCOMPARE(rowsIn(f, QStringLiteral("pos_settings")), 1);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // The rows go in by SQL because the store's own calls could not produce them: startPosDay
    // refuses a second open day, and the days must lie on chosen dates.
    void sessionReadsPickOpenAndClosedDays()
    {
        StoreFixture f;
        const DateTime base = DateTime::fromLocal(2025, 1, 1, 8, 0);
        {
            // One transaction around all 208 inserts spares SQLite a commit for each. It is
            // committed before the reads below.
            Transaction tx(*f.db);
            // Five more than the 200 the list returns, so the cut can be seen. Each day closes ten
            // hours (36,000 seconds) after it opens.
            for (int i = 0; i < 205; ++i) {
                f.sql().exec(QStringLiteral("INSERT INTO pos_day_sessions (id, biz_id, opened_at, opened_by_id, "
                                          "opened_by_name, opening_balance, closed_at) VALUES (?, ?, ?, 'u', 'Ada', 0, ?)"),
                           {QStringLiteral("d%1").arg(i), f.bizId, base.addDays(i).toIso(),
                            base.addDays(i).addSecs(36000).toIso()});
            }
            for (int i = 0; i < 2; ++i) {
                f.sql().exec(QStringLiteral("INSERT INTO pos_day_sessions (id, biz_id, opened_at, opened_by_id, "
                                          "opened_by_name, opening_balance) VALUES (?, ?, ?, 'u', 'Ada', 0)"),
                           {QStringLiteral("open%1").arg(i), f.bizId, base.addDays(300 + i).toIso()});
            }
            // Opened later than all the others, so it would be picked as the open day if the
            // business were not looked at.
            f.sql().exec(QStringLiteral("INSERT INTO pos_day_sessions (id, biz_id, opened_at, opened_by_id, "
                                      "opened_by_name, opening_balance) VALUES ('other', 'biz-2', ?, 'u', 'Ada', 0)"),
                       {base.addDays(400).toIso()});
            tx.commit();
        }
        // Of the two open days the one opened last wins: day 301 over day 300.
        QCOMPARE(f.db->getOpenDaySession(f.bizId)->id, QStringLiteral("open1"));
        const auto closed = f.db->getDaySessions(f.bizId);
        QCOMPARE(closed.size(), 200);
        QCOMPARE(closed.first().id, QStringLiteral("d204"));
        // Newest first, d204 down to d5 makes 200, and the five oldest, d0 to d4, are left out.
        QCOMPARE(closed.last().id, QStringLiteral("d5"));
        QVERIFY(!f.db->getOpenDaySession(QStringLiteral("biz-3")));
    }

    void optionsStartFromTheirListsAndStayLocal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("network") << "network" << QStringList{"9mobile", "Airtel", "Glo", "MTN"};
        QTest::newRow("biller") << "biller"
                                << QStringList{"DSTV", "DSTV & Cable", "GOtv", "Government Levy", "Internet",
                                               "NEPA / PHCN (Electricity)", "Other Bills", "Startimes",
                                               "Water Bill"};
    }

    // The first read of a kind fills the table with its starting list; later reads return what is
    // stored. None of this is sent to the service.
    void optionsStartFromTheirListsAndStayLocal()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, names);

        StoreFixture f;
        f.fake.clearRequests();
        auto options = f.db->getPosOptions(f.bizId, kind);
        QStringList read;
        for (const PosOption &o : options)
            read << o.name;
        QCOMPARE(read, names);
        QCOMPARE(f.db->getPosOptions(f.bizId, kind).size(), names.size()); // seeded once
        // Only the kind asked for is filled in. Filling both at once would give 4 + 9 = 13 rows.
        QCOMPARE(rowsIn(f, QStringLiteral("pos_options")), names.size());

        f.db->addPosOption({.id = QStringLiteral("o-1"), .bizId = f.bizId, .kind = kind, .name = QStringLiteral("Zenith")});
        QCOMPARE(f.db->getPosOptions(f.bizId, kind).last().name, QStringLiteral("Zenith"));

        // Deleting every one brings the starting list back.
        for (const PosOption &o : f.db->getPosOptions(f.bizId, kind))
            f.db->deletePosOption(o.id);
        // This read finds nothing left and fills the list again. The size also shows that the
        // added Zenith has not come back.
        QCOMPARE(f.db->getPosOptions(f.bizId, kind).size(), names.size());
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 0);
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file has to
// be included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStoreAgent)
#include "tst_store_agent.moc"
