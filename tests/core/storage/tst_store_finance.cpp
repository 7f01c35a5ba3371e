/*
 * Checks how the store keeps income, expenses, expense heads and suppliers, and how it passes them
 * to a service played by a fake that records requests. Tests build a StoreFixture, write through
 * f.db, call waitForBackground so that pushes finish, then compare the table rows, the recorded
 * requests and the audit log. The synced column ties these together: it is 0 after a local write,
 * 1 once the service has accepted the push, and rows left at 0 are picked up by retryPendingSync.
 * Replies must be scripted before the write that triggers them, and requests cleared before the
 * step whose traffic is counted.
 */
#include "core/api/api_call.h"
#include "core/storage/money_books.h"
#include "core/storage/store_reader.h"
#include "core/storage/sync_result.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/finance.h"
#include "shared/utils/app_error.h"
#include "support/store_fixture.h"
#include "support/wait_task.h"

#include <QTest>
#include <QThread>

namespace {

const QString kAda = QStringLiteral("Ada");
// These paths end in a slash because tests append to them directly: the income path plus
// "i-1/void/" gives the void address of one record.
const QString kIncomePath = QStringLiteral("/api/finance/income/");
const QString kExpensesPath = QStringLiteral("/api/finance/expenses/");
const QString kSuppliersPath = QStringLiteral("/api/finance/suppliers/");

// Works for both record types because they share these field names. createdAt is set equal to
// date, so a test about ordering or periods must change one of them itself. The description comes
// from the id ("m-1" gives "Entry m-1"), and the void tests expect that text back as the audit
// entry's entity name.
template <typename Entry>
Entry sampleEntry(const QString &bizId, const QString &id, double amount, const DateTime &date,
                  std::optional<QString> locationId = std::nullopt)
{
    Entry e;
    e.id = id;
    e.bizId = bizId;
    e.locationId = locationId;
    e.description = QStringLiteral("Entry ") + id;
    e.category = QStringLiteral("Sales");
    e.amount = amount;
    e.date = date;
    e.createdAt = date;
    return e;
}

IncomeRecord income(const QString &bizId, const QString &id, double amount = 5000,
                    const DateTime &date = DateTime::fromLocal(2025, 4, 1, 10, 0),
                    std::optional<QString> locationId = std::nullopt)
{
    return sampleEntry<IncomeRecord>(bizId, id, amount, date, locationId);
}

// Replaces the shared category, so a pushed expense can be told from pushed income. "Transport"
// also matters to the edit tests: it stands for a typed-in expense, whose edits write no audit
// entry.
ExpenseRecord expense(const QString &bizId, const QString &id, double amount = 2500,
                      const DateTime &date = DateTime::fromLocal(2025, 4, 1, 10, 0),
                      std::optional<QString> locationId = std::nullopt)
{
    ExpenseRecord e = sampleEntry<ExpenseRecord>(bizId, id, amount, date, locationId);
    e.category = QStringLiteral("Transport");
    return e;
}

// The table name is spliced into the SQL because an identifier cannot be a bound value, so pass
// only fixed names from the tests. Voided rows are counted as well.
int count(StoreFixture &f, const QString &table)
{
    return f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Comparing whole key lists makes a test fail on an extra field as well as on a missing one, which
// checks of single values would not notice.
QStringList sortedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Each test builds its own fixture, so records do not pass from one to the next and
// the order of the slots does not matter.
class TestStoreFinance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test and each data row, also when a check failed and returned
    // early. The clock is not part of the fixture, and one test installs a lambda that refers to
    // its own local variable, so it must be removed before the next test starts.
    void cleanup() { setClockForTesting(nullptr); }

    void addedMoneyIsStoredPushedAndMarkedSynced_data()
    {
        QTest::addColumn<bool>("isExpense");
        QTest::addColumn<QVariant>("location"); // null: none
        QTest::newRow("income without location") << false << QVariant();
        QTest::newRow("income at a branch") << false << QVariant(QStringLiteral("loc-1"));
        QTest::newRow("expense without location") << true << QVariant();
        QTest::newRow("expense at a branch") << true << QVariant(QStringLiteral("loc-1"));
    }

    void addedMoneyIsStoredPushedAndMarkedSynced()
    {
        QFETCH(bool, isExpense);
        QFETCH(QVariant, location);
        StoreFixture f;
        // A null QVariant in the data row becomes an empty optional, which is how the records
        // express "no location". An empty string would be a location with an empty id instead.
        const std::optional<QString> loc = location.isNull() ? std::nullopt : std::optional(location.toString());
        // The 250 milliseconds are deliberate: the pushed date must read
        // "2025-04-02T15:30:05.250", so a format that cuts to whole seconds fails here.
        const DateTime date = DateTime::fromLocal(2025, 4, 2, 15, 30, 5, 250);
        const QString table = isExpense ? QStringLiteral("expenses") : QStringLiteral("income");
        const QString path = isExpense ? kExpensesPath : kIncomePath;
        QJsonObject written;
        if (isExpense) {
            const ExpenseRecord e = expense(f.bizId, QStringLiteral("m-1"), 1499.6, date, loc);
            f.db->addExpense(e);
            // Kept to be compared with the stored row as a whole, so the keys of toJson must equal
            // the column names, synced excepted.
            written = e.toJson();
        } else {
            const IncomeRecord i = income(f.bizId, QStringLiteral("m-1"), 1499.6, date, loc);
            f.db->addIncome(i);
            written = i.toJson();
        }
        // Must be read before waitForBackground: the add has stored the row by the time it
        // returns, and the mark changes only once the push has been answered.
        QCOMPARE(f.value(table, QStringLiteral("m-1"), QStringLiteral("synced")).toInt(), 0);
        QVERIFY(f.waitForBackground());

        auto row = f.sql().selectOne(QStringLiteral("SELECT * FROM %1 WHERE id = 'm-1'").arg(table));
        QVERIFY(row.has_value());
        // take reads the mark and also removes it from the row. Without that, the next comparison
        // would fail, since the record's own JSON does not carry synced.
        QCOMPARE(row->take(QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(*row, written);

        const auto sent = f.fake.requestsTo(path, "POST");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().jsonObject();
        // The push has fewer fields than the row: business, creation time and void state stay out,
        // and the location goes as "location" although the column is location_id.
        QCOMPARE(sortedKeys(body), QStringList({"amount", "category", "date", "description", "id", "location"}));
        QCOMPARE(body.value("id").toString(), QStringLiteral("m-1"));
        // No location is sent as an explicit null. A key left out would read as undefined, which
        // does not equal null, so this line tells the two apart.
        QCOMPARE(body.value("location"), loc ? QJsonValue(*loc) : QJsonValue(QJsonValue::Null));
        QCOMPARE(body.value("amount").toDouble(), 1499.6);
        QCOMPARE(body.value("date").toString(), QStringLiteral("2025-04-02T15:30:05.250"));
        QCOMPARE(body.value("description").toString(), QStringLiteral("Entry m-1"));
        QCOMPARE(body.value("category").toString(), isExpense ? QStringLiteral("Transport") : QStringLiteral("Sales"));
    }

    void anIdAlreadyUsedFailsAndKeepsTheFirstRecord()
    {
        StoreFixture f;
        f.db->addIncome(income(f.bizId, QStringLiteral("i-1"), 5000));
        // The second add has the same id and another amount. It must throw rather than replace, so
        // the amount stays 5000, and it must throw before anything is queued, which the single
        // POST per path shows below.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->addIncome(income(f.bizId, QStringLiteral("i-1"), 9000)));
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-1"), 700));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->addExpense(expense(f.bizId, QStringLiteral("e-1"), 800)));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("income"), QStringLiteral("i-1"), QStringLiteral("amount")).toDouble(), 5000.0);
        QCOMPARE(f.value(QStringLiteral("expenses"), QStringLiteral("e-1"), QStringLiteral("amount")).toDouble(), 700.0);
        QCOMPARE(f.fake.requestsTo(kIncomePath, "POST").size(), 1);
        QCOMPARE(f.fake.requestsTo(kExpensesPath, "POST").size(), 1);
    }

    void failedPushLeavesIncomeForTheRetryQueue()
    {
        StoreFixture f;
        // Only the first POST to this path gets the 500. The add itself does not throw: the
        // failure shows only in the mark staying 0 and in the pending count of 1.
        f.fake.scriptReply(kIncomePath, {.status = 500}, 1, "POST");
        f.db->addIncome(income(f.bizId, QStringLiteral("i-1")));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("income"), QStringLiteral("i-1"), QStringLiteral("synced")).toInt(), 0);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);
    }

    void readsGoByDateAndHideVoided()
    {
        StoreFixture f;
        const DateTime d = DateTime::fromLocal(2025, 4, 1, 9, 0);
        // Entered in another order than they happened: created_at must not decide.
        IncomeRecord late = income(f.bizId, QStringLiteral("i-late"), 100, d.addDays(2));
        // Entry order is the reverse of the money's order: i-late is dated 3 April but created on
        // 1 April, while i-early is dated 1 April and created on 4 April. Sorting by created_at
        // would put i-early first and fail the checks below.
        late.createdAt = d;
        IncomeRecord early = income(f.bizId, QStringLiteral("i-early"), 100, d);
        early.createdAt = d.addDays(3);
        f.db->addIncome(early);
        f.db->addIncome(late);
        f.db->addIncome(income(f.bizId, QStringLiteral("i-mid"), 100, d.addDays(1)));
        // Shares its date and amount with i-early, so only the business id can keep it out of the
        // first business's lists.
        f.db->addIncome(income(QStringLiteral("biz-2"), QStringLiteral("i-other"), 100, d));
        ExpenseRecord eLate = expense(f.bizId, QStringLiteral("e-late"), 100, d.addDays(2));
        eLate.createdAt = d;
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-early"), 100, d));
        f.db->addExpense(eLate);
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-mid"), 100, d.addDays(1)));
        // The middle record of each kind is voided, so a read that forgets the voided filter shows
        // an extra id between the other two.
        f.db->voidIncome(QStringLiteral("i-mid"), f.ownerId, kAda);
        f.db->voidExpense(QStringLiteral("e-mid"), f.ownerId, kAda);
        QVERIFY(f.waitForBackground());

        // A generic lambda, because the reads return lists of different record types. It keeps the
        // order of the list, so the comparisons check sorting as well as content.
        auto ids = [](const auto &list) {
            QStringList out;
            for (const auto &e : list)
                out << e.id;
            return out;
        };
        // Newest money first. getIncome and getExpenses leave the voided middle record out, while
        // getAllExpenses keeps it in its place by date, with its voided flag set.
        QCOMPARE(ids(f.db->getIncome(f.bizId)), QStringList({"i-late", "i-early"}));
        QCOMPARE(ids(f.db->getExpenses(f.bizId)), QStringList({"e-late", "e-early"}));
        QCOMPARE(ids(f.db->getAllExpenses(f.bizId)), QStringList({"e-late", "e-mid", "e-early"}));
        QVERIFY(f.db->getAllExpenses(f.bizId).at(1).voided);

        // A period: both ends included, by the date of the money (not when
        // it was entered), voided rows still left out.
        const DateTime dayStart = DateTime::fromLocal(2025, 4, 3);
        // The last millisecond of 3 April, since the end is included. Both late records fall at
        // 09:00 that day, but were created on 1 April, so a filter on created_at would return
        // nothing.
        const DateTime dayEnd = DateTime::fromLocal(2025, 4, 3, 23, 59, 59, 999);
        QCOMPARE(ids(f.db->getIncome(f.bizId, dayStart, dayEnd)), QStringList({"i-late"}));
        QCOMPARE(ids(f.db->getExpenses(f.bizId, dayStart, dayEnd)), QStringList({"e-late"}));
        // Both bounds are exactly the dates of the two records, so an exclusive comparison at
        // either end would lose one of them.
        QCOMPARE(ids(f.db->getIncome(f.bizId, d, d.addDays(2))), QStringList({"i-late", "i-early"}));
        // The only expense at this instant is e-mid, which is voided, so a period read must come
        // back empty rather than bring it back.
        QCOMPARE(ids(f.db->getExpenses(f.bizId, d.addDays(1), d.addDays(1))), QStringList());
        QCOMPARE(ids(f.db->getIncome(QStringLiteral("biz-2"), d, d)), QStringList({"i-other"}));
    }

    void voidMarksAuditsAndTellsTheService_data()
    {
        QTest::addColumn<bool>("isExpense");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QVariant>("location");
        QTest::addColumn<QString>("detail");
        // The audit sentence shows whole naira with thousands separators: 1499.6 becomes ₦1,500
        // and 999.5 becomes ₦1,000. The rounding belongs to the text only, as the add test above
        // finds 1499.6 kept both in the row and in the push.
        QTest::newRow("income rounds to whole naira")
            << false << 1499.6 << QVariant() << QStringLiteral("Voided income of ₦1,500");
        QTest::newRow("income at a branch")
            << false << 1250000.0 << QVariant(QStringLiteral("loc-1")) << QStringLiteral("Voided income of ₦1,250,000");
        QTest::newRow("expense") << true << 2500.0 << QVariant() << QStringLiteral("Voided expense of ₦2,500");
        QTest::newRow("expense half rounds up")
            << true << 999.5 << QVariant(QStringLiteral("loc-2")) << QStringLiteral("Voided expense of ₦1,000");
    }

    void voidMarksAuditsAndTellsTheService()
    {
        QFETCH(bool, isExpense);
        QFETCH(double, amount);
        QFETCH(QVariant, location);
        QFETCH(QString, detail);
        StoreFixture f;
        const std::optional<QString> loc = location.isNull() ? std::nullopt : std::optional(location.toString());
        const QString table = isExpense ? QStringLiteral("expenses") : QStringLiteral("income");
        const QString id = QStringLiteral("m-1");
        if (isExpense)
            f.db->addExpense(expense(f.bizId, id, amount, DateTime::fromLocal(2025, 4, 1, 10, 0), loc));
        else
            f.db->addIncome(income(f.bizId, id, amount, DateTime::fromLocal(2025, 4, 1, 10, 0), loc));
        // The push of the add must end first. Otherwise synced could still be 0 when the void
        // runs, and the later check that a void leaves it at 1 would prove nothing.
        QVERIFY(f.waitForBackground());

        const DateTime now = DateTime::fromLocal(2025, 4, 3, 18, 45, 0, 7);
        // Fixed only now, so that the void alone is stamped with this time. The 7 milliseconds
        // check the zero padding: the stored text must end in ".007".
        setClockForTesting([now] { return now; });
        if (isExpense)
            f.db->voidExpense(id, f.ownerId, kAda);
        else
            f.db->voidIncome(id, f.ownerId, kAda);
        QVERIFY(f.waitForBackground());

        QCOMPARE(f.value(table, id, QStringLiteral("voided")).toInt(), 1);
        QCOMPARE(f.value(table, id, QStringLiteral("voided_at")).toString(), QStringLiteral("2025-04-03T18:45:00.007"));
        QCOMPARE(f.value(table, id, QStringLiteral("synced")).toInt(), 1); // a void does not make it pending

        // The parentheses are needed: + binds tighter than ?:, so without them the id and "/void/"
        // would be added to the income path only.
        const QString voidPath = (isExpense ? kExpensesPath : kIncomePath) + id + QStringLiteral("/void/");
        const auto calls = f.fake.requestsTo(voidPath, "POST");
        QCOMPARE(calls.size(), 1);
        // The void call carries no body: the id in the path says everything, and neither the local
        // void time nor the actor is sent.
        QVERIFY(calls.first().body.isEmpty());

        const auto entries = f.db->getAuditLog(f.bizId);
        // Exactly one entry also shows that adding income or an ordinary expense writes no audit
        // entry; only the void does.
        QCOMPARE(entries.size(), 1);
        const AuditLogEntry &e = entries.first();
        QCOMPARE(e.action, isExpense ? QStringLiteral("expense_void") : QStringLiteral("income_void"));
        QCOMPARE(e.entityType, isExpense ? QStringLiteral("expense") : QStringLiteral("income"));
        QCOMPARE(e.detail, detail);
        QCOMPARE(e.entityName, std::optional<QString>(QStringLiteral("Entry m-1")));
        // The entry takes the location of the voided money, and has none when the record has none.
        QCOMPARE(e.locationId, loc);
        QCOMPARE(e.actorId, f.ownerId);
        QCOMPARE(e.actorName, kAda);
    }

    void secondVoidStampsCallsAndAuditsAgain()
    {
        StoreFixture f;
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-1")));
        QVERIFY(f.waitForBackground());
        DateTime now = DateTime::fromLocal(2025, 4, 3, 9, 0);
        // Captures by reference, so moving now forward by an hour moves the store's clock without
        // installing it again. The other void test captures by value because its time stands
        // still.
        setClockForTesting([&now] { return now; });
        f.db->voidExpense(QStringLiteral("e-1"), f.ownerId, kAda);
        now = now.addSecs(3600);
        f.db->voidExpense(QStringLiteral("e-1"), f.ownerId, kAda);
        QVERIFY(f.waitForBackground());

        // The first void is stamped 09:00 and the second 3600 seconds later, so the stored time
        // must be that of the latest void. A repeated void is therefore a full one: new stamp,
        // second call, second audit entry.
        QCOMPARE(f.value(QStringLiteral("expenses"), QStringLiteral("e-1"), QStringLiteral("voided_at")).toString(),
                 QStringLiteral("2025-04-03T10:00:00.000"));
        QCOMPARE(f.fake.requestsTo(kExpensesPath + QStringLiteral("e-1/void/"), "POST").size(), 2);
        const auto entries = f.db->getAuditLog(f.bizId);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).action, QStringLiteral("expense_void"));
        QCOMPARE(entries.at(1).action, QStringLiteral("expense_void"));
    }

    void voidOfAnUnknownIdChangesAndSendsNothing()
    {
        StoreFixture f;
        f.db->addIncome(income(f.bizId, QStringLiteral("i-1")));
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-1")));
        QVERIFY(f.waitForBackground());
        // Drops the two pushes of the setup, so that the zero below counts only what the voids
        // sent.
        f.fake.clearRequests();

        // An unknown id must not throw either: an exception here would end the test as a failure.
        f.db->voidIncome(QStringLiteral("missing"), f.ownerId, kAda);
        f.db->voidExpense(QStringLiteral("missing"), f.ownerId, kAda);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 0);
        QCOMPARE(count(f, QStringLiteral("audit_log")), 0);
        // The table holds one row with voided 0 or 1, so a sum of 0 means that the existing record
        // was not touched by a void meant for another id.
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT SUM(voided) FROM income")).toInt(), 0);
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT SUM(voided) FROM expenses")).toInt(), 0);
    }

    void voidWhoseAuditFailsLeavesTheRowAndSendsNothing()
    {
        StoreFixture f;
        f.db->addIncome(income(f.bizId, QStringLiteral("i-1")));
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        // The trigger makes each insert into audit_log fail, which breaks the void at its audit
        // step while the update of the income row itself could succeed.
        f.sql().exec(QStringLiteral("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_log "
                                  "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->voidIncome(QStringLiteral("i-1"), f.ownerId, kAda));
        QVERIFY(f.waitForBackground());
        // Both columns must be back at their first values, so the mark and the audit entry have to
        // be written as one unit: either both stay or neither does. The service call may go out
        // only after that unit is stored, hence no request.
        QCOMPARE(f.value(QStringLiteral("income"), QStringLiteral("i-1"), QStringLiteral("voided")).toInt(), 0);
        QVERIFY(f.value(QStringLiteral("income"), QStringLiteral("i-1"), QStringLiteral("voided_at")).isNull());
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void voidServiceFailureIsSwallowed()
    {
        StoreFixture f;
        f.db->addIncome(income(f.bizId, QStringLiteral("i-1")));
        QVERIFY(f.waitForBackground());
        // The service answers the void with 503. Unlike a failed audit, this does not reach the
        // caller and undoes nothing: the row stays voided with its one entry, and the call is made
        // once.
        f.fake.scriptReply(kIncomePath + QStringLiteral("i-1/void/"), {.status = 503}, 1);
        f.db->voidIncome(QStringLiteral("i-1"), f.ownerId, kAda);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("income"), QStringLiteral("i-1"), QStringLiteral("voided")).toInt(), 1);
        QCOMPARE(count(f, QStringLiteral("audit_log")), 1);
        QCOMPARE(f.fake.requestsTo(kIncomePath + QStringLiteral("i-1/void/")).size(), 1);
    }

    void expenseCallbackHearsTheOutcome_data()
    {
        // In the "no network" row the status is 0 and goes unused, because the dropped connection
        // is chosen first.
        QTest::addColumn<int>("status"); // the service's answer to the push
        QTest::addColumn<bool>("dropConnection");
        QTest::addColumn<bool>("reached");
        QTest::newRow("accepted") << 201 << false << true;
        QTest::newRow("refused") << 400 << false << false;
        QTest::newRow("no network") << 0 << true << false;
    }

    void expenseCallbackHearsTheOutcome()
    {
        QFETCH(int, status);
        QFETCH(bool, dropConnection);
        QFETCH(bool, reached);
        StoreFixture f;
        // The accepted row scripts nothing and relies on the fake's ordinary answer to a POST.
        // Only the other two outcomes need a script.
        if (dropConnection)
            f.fake.scriptReply(kExpensesPath, {.dropConnection = true}, -1, "POST");
        else if (status >= 300)
            f.fake.scriptReply(kExpensesPath, {.status = status}, 1, "POST");

        // A list instead of a flag, so a callback that runs twice, or not at all, fails the
        // comparison as well as one with the wrong result.
        QList<bool> outcomes;
        // Starts at -1, a value the column does not take here, so "callback never ran" differs
        // from "ran while synced was 0".
        int syncedWhenTold = -1;
        StoreFixture *fixture = &f;
        // The callback refers to locals of this test, so the wait for background work below has to
        // come before they go out of scope. It reads the row from inside the callback to check the
        // order: on success the row must already be marked synced when the caller hears of it.
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-1")), [&outcomes, &syncedWhenTold, fixture](bool ok) {
            outcomes << ok;
            syncedWhenTold =
                fixture->value(QStringLiteral("expenses"), QStringLiteral("e-1"), QStringLiteral("synced")).toInt();
        });
        QVERIFY(outcomes.isEmpty()); // returns after the insert, before the push ends
        QCOMPARE(count(f, QStringLiteral("expenses")), 1);
        QVERIFY(f.waitForBackground());

        QCOMPARE(outcomes, QList<bool>{reached});
        QCOMPARE(syncedWhenTold, reached ? 1 : 0);
        QCOMPARE(f.value(QStringLiteral("expenses"), QStringLiteral("e-1"), QStringLiteral("synced")).toInt(),
                 reached ? 1 : 0);
        f.fake.clearScripts();
    }

    void updatedExpenseWaitsForTheRetryQueue()
    {
        StoreFixture f;
        const ExpenseRecord original = expense(f.bizId, QStringLiteral("e-1"), 2500,
                                               DateTime::fromLocal(2025, 4, 1, 10, 0), QStringLiteral("loc-1"));
        f.db->addExpense(original);
        QVERIFY(f.waitForBackground());
        // The expense must be synced before the edit, so that a 0 afterwards can only come from
        // updateExpense.
        QCOMPARE(f.value(QStringLiteral("expenses"), QStringLiteral("e-1"), QStringLiteral("synced")).toInt(), 1);
        f.fake.clearRequests();

        ExpenseRecord edited = original;
        edited.description = QStringLiteral("Diesel");
        edited.category = QStringLiteral("Fuel");
        edited.amount = 3100;
        edited.date = DateTime::fromLocal(2025, 4, 2, 8, 15);
        // Fields the edit does not own are left as stored.
        edited.locationId = QStringLiteral("loc-9");
        // The location, creation time and voided flag are changed on purpose. updateExpense must
        // write only description, category, amount and date, so a stale or altered form record can
        // neither move an expense to another branch nor void it.
        edited.createdAt = DateTime::fromLocal(2030, 1, 1);
        edited.voided = true;
        f.db->updateExpense(std::nullopt, edited);
        QVERIFY(f.waitForBackground());

        auto row = f.sql().selectOne(QStringLiteral("SELECT * FROM expenses WHERE id = 'e-1'"));
        QCOMPARE(row->value("description").toString(), QStringLiteral("Diesel"));
        QCOMPARE(row->value("category").toString(), QStringLiteral("Fuel"));
        QCOMPARE(row->value("amount").toDouble(), 3100.0);
        QCOMPARE(row->value("date").toString(), QStringLiteral("2025-04-02T08:15:00.000"));
        QCOMPARE(row->value("location_id").toString(), QStringLiteral("loc-1"));
        QCOMPARE(row->value("created_at").toString(), original.createdAt.toIso());
        QCOMPARE(row->value("voided").toInt(), 0);
        // The edit only marks the row as pending. Nothing is sent at once, even with the service
        // reachable, so an edited expense reaches it through retryPendingSync.
        QCOMPARE(row->value("synced").toInt(), 0);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // A voided expense is not edited (voided here, or on another computer
    // and pulled while the form was open): refused with a sentence, the row
    // and what waits for the service left as they were.
    void aVoidedExpenseIsNotEdited()
    {
        StoreFixture f;
        const ExpenseRecord original = expense(f.bizId, QStringLiteral("e-1"), 2500,
                                               DateTime::fromLocal(2025, 4, 1, 10, 0), QStringLiteral("loc-1"));
        f.db->addExpense(original);
        f.db->voidExpense(QStringLiteral("e-1"), f.ownerId, kAda);
        QVERIFY(f.waitForBackground());
        // The whole row is kept, synced included, so the comparison after the refusal catches a
        // change in columns this test does not name.
        const std::optional<QJsonObject> before = f.sql().selectOne(QStringLiteral("SELECT * FROM expenses WHERE id = 'e-1'"));

        ExpenseRecord edited = original;
        edited.amount = 3100;
        edited.description = QStringLiteral("Diesel");
        // A try block instead of the exception macro, because the sentence shown to the user has
        // to be compared and not only the type of the error.
        try {
            f.db->updateExpense(original, edited, f.ownerId, kAda);
            QFAIL("the edit was saved");
        } catch (const AppError &refused) {
            QCOMPARE(refused.message(), QStringLiteral("This expense was voided, so it can no longer be edited."));
        }
        QCOMPARE(f.sql().selectOne(QStringLiteral("SELECT * FROM expenses WHERE id = 'e-1'")), before);
        // A refused edit must not leave a note of changed fields behind, or a later retry would
        // have something to send for it.
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_form_keys")).toInt(), 0);
    }

    // An expense voided on another computer while this one edits it. The
    // service refuses a change of a voided expense's figures. Online, the
    // expense read from the service first brings the void, and the edit is
    // refused with its sentence. Offline, the edit is saved here; the
    // service refuses it when it comes back, and the edit is undone here
    // (voided at its first amount, nothing waiting) and named with the
    // refused calls, once.
    void anExpenseVoidedElsewhereTakesNoEdit_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online: read first") << true;
        QTest::newRow("offline: refused later") << false;
    }
    void anExpenseVoidedElsewhereTakesNoEdit()
    {
        QFETCH(bool, online);
        StoreFixture f;
        const ExpenseRecord original = expense(f.bizId, QStringLiteral("e-1"), 1500);
        f.db->addExpense(original);
        QVERIFY(f.waitForBackground());
        // Voided on the other computer: the service holds it voided.
        waitTask(f.api->perform(apicall::voidExpense(original.id)));
        // Confirms that the fake really holds the expense as voided. Without this, the offline
        // case could pass through a plain accepted edit up to the later checks.
        const QString voidedAt = f.fake.collection(kExpensesPath).value(0).value("voided_at").toString();
        QVERIFY(!voidedAt.isEmpty());
        f.fake.clearRequests();

        ExpenseRecord edited = original;
        edited.amount = 2000;
        if (online) {
            // This read stores the service's version here, void included, so it must come before
            // the edit: updateExpense then finds the local row voided and throws.
            QVERIFY(waitTask(f.db->readExpenseFromServiceNow(f.bizId, original.id)));
            QVERIFY_THROWS_EXCEPTION(AppError, f.db->updateExpense(original, edited, f.ownerId, kAda));
        } else {
            // Nothing was read first, so the local row still counts as live and the edit is saved:
            // the list shows 2000 until the retry. The refusal that follows is handled by undoing
            // the edit, so it does not appear among the errors of the retry.
            f.db->updateExpense(original, edited, f.ownerId, kAda);
            QCOMPARE(f.db->getExpenses(f.bizId).value(0).amount, 2000.0);
            const SyncResult result = waitTask(f.db->retryPendingSync(f.bizId));
            QCOMPARE(result.errors, QStringList());
            QVERIFY(f.waitForBackground());
            // The service was asked and kept its figures.
            QCOMPARE(f.fake.requestsTo(kExpensesPath, "POST").size(), 1);
        }
        // From here both ways must end alike: 1500 and voided on the service and in the store,
        // with no pending row and no kept field changes.
        const QJsonObject held = f.fake.collection(kExpensesPath).value(0);
        QCOMPARE(held.value("amount").toDouble(), 1500.0);
        QVERIFY(held.value("voided").toBool());
        const ExpenseRecord stored = f.db->getAllExpenses(f.bizId).value(0);
        QVERIFY(stored.voided);
        QCOMPARE(stored.amount, 1500.0);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM pending_form_keys")).toInt(), 0);
        const QStringList named = f.db->refusedCallLines(f.bizId);
        if (online) {
            QCOMPARE(named, QStringList());
        } else {
            QCOMPARE(named, QStringList{QStringLiteral(
                                "Expense \"Entry e-1\" was voided on another computer, so it can no longer be "
                                "edited: the edit made here (₦1,500 → ₦2,000) was undone, and it stays voided at "
                                "₦1,500.")});
            // Nothing more is sent for it.
            f.fake.clearRequests();
            // A second retry must find nothing to send. The refusal is still listed once: reading
            // the lines did not remove them, and retrying did not add another.
            QCOMPARE(waitTask(f.db->retryPendingSync(f.bizId)).errors, QStringList());
            QCOMPARE(f.fake.requestsTo(kExpensesPath, "POST").size(), 0);
            QCOMPARE(f.db->refusedCallLines(f.bizId).size(), 1);
        }
    }

    // An expense another record booked (a paid payslip, lost stock, a
    // refund) no longer matches that record once edited: the edit is
    // audited, and it reaches the service through the retry queue like any
    // edit, with the fields it changed (the service keeps the others). A
    // typed-in expense's edit is not audited.
    void editOfABookedExpenseIsAuditedAndSent_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("detail"); // empty: no audit entry
        // The first three categories are those of expenses booked by other records. The rows
        // differ only in category, so the category alone decides whether an entry is written.
        QTest::newRow("payroll") << "Payroll" << "Edited Payroll expense of ₦2,500 to ₦2,000";
        QTest::newRow("inventory loss") << "Inventory Loss" << "Edited Inventory Loss expense of ₦2,500 to ₦2,000";
        QTest::newRow("customer refunds") << "Customer Refunds"
                                          << "Edited Customer Refunds expense of ₦2,500 to ₦2,000";
        QTest::newRow("typed in") << "Transport" << "";
    }
    void editOfABookedExpenseIsAuditedAndSent()
    {
        QFETCH(QString, category);
        QFETCH(QString, detail);
        StoreFixture f;
        ExpenseRecord booked = expense(f.bizId, QStringLiteral("e-1"), 2500, DateTime::fromLocal(2025, 4, 1, 10, 0),
                                       QStringLiteral("loc-1"));
        booked.category = category;
        booked.description = QStringLiteral("Booked");
        f.db->addExpense(booked);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        ExpenseRecord edited = booked;
        edited.amount = 2000;
        edited.description = QStringLiteral("Corrected");
        // The actor is passed along because an audited edit has to name who made it.
        f.db->updateExpense(std::nullopt, edited, f.ownerId, kAda);
        QCOMPARE(f.value(QStringLiteral("expenses"), QStringLiteral("e-1"), QStringLiteral("synced")).toInt(), 0);

        QList<AuditLogEntry> edits;
        // Picks out the edit entries by action, so entries of other kinds would not disturb the
        // count.
        for (const AuditLogEntry &entry : f.db->getAuditLog(f.bizId)) {
            if (entry.action == QLatin1String("expense_edit"))
                edits << entry;
        }
        if (detail.isEmpty()) {
            QCOMPARE(edits.size(), 0);
        } else {
            QCOMPARE(edits.size(), 1);
            QCOMPARE(edits.first().detail.value_or(QString()), detail);
            QCOMPARE(edits.first().entityType, QStringLiteral("expense"));
            // The entry carries the name after the edit ("Corrected"), while its sentence gives
            // both amounts, ₦2,500 before and ₦2,000 after.
            QCOMPARE(edits.first().entityName.value_or(QString()), QStringLiteral("Corrected"));
            QCOMPARE(edits.first().actorId, f.ownerId);
            QCOMPARE(edits.first().locationId.value_or(QString()), QStringLiteral("loc-1"));
        }

        const SyncResult result = waitTask(f.db->retryPendingSync(f.bizId));
        QCOMPARE(result.errors, QStringList());
        const auto sent = f.fake.requestsTo(kExpensesPath, "POST");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject().value("amount").toDouble(), 2000.0);
        QCOMPARE(sent.first().jsonObject().value("description").toString(), QStringLiteral("Corrected"));
        // Only changed fields go out. The category was not edited, so it is left out, and the next
        // check shows that the service still holds its earlier value.
        QVERIFY(!sent.first().jsonObject().contains("category"));
        QCOMPARE(f.fake.collection(kExpensesPath).value(0).value("category").toString(), category);
        QCOMPARE(f.value(QStringLiteral("expenses"), QStringLiteral("e-1"), QStringLiteral("synced")).toInt(), 1);
    }

    // The period reads of the expense list and the accounts view: both ends
    // included, by the money's date; the expense list keeps voided rows, the
    // books leave voided income and expenses out but keep voided agent
    // transactions (their own rules count them).
    void periodReadsForTheScreens()
    {
        StoreFixture f;
        const DateTime d = DateTime::fromLocal(2025, 4, 1, 9, 0);
        // Asked before the first insert, so both answers of hasExpenses are checked on the same
        // business. Later biz-3, which has no records, must still give false while others have
        // some.
        QVERIFY(!f.db->hasExpenses(f.bizId));
        // With the period running from 1 April 09:00 to 3 April 09:00, e-before falls a day early
        // and i-after a day late. e-in lies exactly on the start and i-in exactly on the end, so
        // both inclusive bounds are tested.
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-before"), 100, d.addDays(-1)));
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-in"), 200, d));
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-void"), 300, d.addDays(1)));
        f.db->addExpense(expense(QStringLiteral("biz-2"), QStringLiteral("e-other"), 400, d));
        f.db->voidExpense(QStringLiteral("e-void"), f.ownerId, kAda);
        f.db->addIncome(income(f.bizId, QStringLiteral("i-in"), 500, d.addDays(2)));
        f.db->addIncome(income(f.bizId, QStringLiteral("i-void"), 600, d));
        f.db->voidIncome(QStringLiteral("i-void"), f.ownerId, kAda);
        f.db->addIncome(income(f.bizId, QStringLiteral("i-after"), 700, d.addDays(3)));
        QVERIFY(f.waitForBackground());
        QVERIFY(f.db->hasExpenses(f.bizId));
        QVERIFY(!f.db->hasExpenses(QStringLiteral("biz-3")));

        auto ids = [](const auto &list) {
            QStringList out;
            for (const auto &e : list)
                out << e.id;
            return out;
        };
        const DateTime from = d;
        const DateTime to = d.addDays(2);
        QCOMPARE(ids(f.db->getAllExpenses(f.bizId, from, to)), QStringList({"e-void", "e-in"}));
        // The worker's read must give the same rows in the same order as the direct read above,
        // voided expense included.
        QCOMPARE(ids(waitTask(f.db->getAllExpensesOffThread(f.bizId, from, to))), QStringList({"e-void", "e-in"}));
        const MoneyBooks books = waitTask(f.db->getMoneyBooksOffThread(f.bizId, from, to));
        // Same period, but the books drop e-void and i-void, which the expense list keeps. No
        // agent transactions were stored, so that list is empty.
        QCOMPARE(ids(books.expenses), QStringList({"e-in"}));
        QCOMPARE(ids(books.income), QStringList({"i-in"}));
        QCOMPARE(books.posTransactions.size(), 0);
    }

    // A read handed to readOffThread runs on a worker, on a store of its own
    // that sees what this store committed and cannot write: the write's
    // error comes back here and nothing is stored.
    void readOffThreadReadsOnAReaderOfItsOwn()
    {
        StoreFixture f;
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-1")));
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-2")));
        QVERIFY(f.waitForBackground());
        qsizetype seen = 0;
        QThread *ranOn = nullptr;
        // The business id is copied into the lambda for use on the other thread. The results are
        // written through references, which stay valid because waitTask does not return before the
        // read has ended.
        waitTask(readOffThread(*f.db, [&seen, &ranOn, biz = f.bizId](AppDatabase &reader) {
            seen = reader.getExpenses(biz).size();
            ranOn = QThread::currentThread();
        }));
        QCOMPARE(seen, 2);
        // Comparing the thread pointers proves that the read left the calling thread. The null
        // check first rules out a lambda that never ran.
        QVERIFY(ranOn && ranOn != QThread::currentThread());

        const QString biz = f.bizId;
        bool failed = false;
        try {
            // The insert is attempted on the reader handed to the lambda, not on f.db. It throws
            // on the worker, and the error must travel through the task and be thrown again here
            // by waitTask.
            waitTask(readOffThread(*f.db, [biz](AppDatabase &reader) {
                reader.addExpenseHead({.id = QStringLiteral("h-reader"), .bizId = biz, .name = QStringLiteral("Rent")});
            }));
        } catch (const std::runtime_error &) {
            failed = true;
        }
        QVERIFY(failed);
        // Asked of the writing store, to show that the failed insert left nothing in the shared
        // database.
        QVERIFY(f.db->getExpenseHeads(f.bizId).isEmpty());
    }

    void expenseHeadsStayLocal()
    {
        StoreFixture f;
        const DateTime t = DateTime::fromLocal(2025, 1, 5, 12, 0);
        f.db->addExpenseHead({.id = QStringLiteral("h1"), .bizId = f.bizId, .name = QStringLiteral("Rent"),
                              .icon = QStringLiteral("🏠"), .createdAt = t});
        f.db->addExpenseHead({.id = QStringLiteral("h2"), .bizId = f.bizId, .name = QStringLiteral("Diesel"),
                              .createdAt = t});
        f.db->addExpenseHead({.id = QStringLiteral("h3"), .bizId = QStringLiteral("biz-2"),
                              .name = QStringLiteral("Airtime"), .createdAt = t});
        // Adding h1 again replaces the whole head instead of failing, unlike income and expenses.
        // The icon is not given this time, so it returns to the default instead of keeping the
        // earlier one.
        f.db->addExpenseHead({.id = QStringLiteral("h1"), .bizId = f.bizId, .name = QStringLiteral("Shop rent"),
                              .createdAt = t});
        f.db->addExpense(expense(f.bizId, QStringLiteral("e-1")));
        // Puts the expense under the head that is deleted next. The expense keeps its category as
        // plain text, so "Diesel" must survive the deletion of the head.
        f.sql().exec(QStringLiteral("UPDATE expenses SET category = 'Diesel'"));
        f.db->deleteExpenseHead(QStringLiteral("h2"));
        QVERIFY(f.waitForBackground());

        const auto heads = f.db->getExpenseHeads(f.bizId);
        QCOMPARE(heads.size(), 1);
        QCOMPARE(heads.first().name, QStringLiteral("Shop rent"));
        QCOMPARE(heads.first().icon, ExpenseHead::defaultIcon);
        QCOMPARE(f.db->getExpenses(f.bizId).first().category, QStringLiteral("Diesel"));
        // Other requests are expected, such as the push of the expense, so each path is checked
        // instead of the count. On failure the path is printed.
        for (const auto &r : f.fake.requests())
            QVERIFY2(!r.path.contains(QLatin1String("head")), qPrintable(r.path));
    }

    void suppliersArePushedWholeAndDeletedLocallyWhateverTheService()
    {
        StoreFixture f;
        Supplier s;
        s.id = QStringLiteral("s-1");
        s.bizId = f.bizId;
        s.name = QStringLiteral("Dangote Depot");
        s.phone = QStringLiteral("08031234567");
        s.lastOrder = DateTime::fromLocal(2025, 3, 30, 14, 0);
        s.createdAt = DateTime::fromLocal(2025, 1, 1);
        f.db->upsertSupplier(s);
        Supplier other = s;
        other.id = QStringLiteral("s-2");
        other.name = QStringLiteral("Agege Bread");
        // The second supplier has no last order, which lets the pushes show both forms of the
        // field: a date text for s-1 and null for s-2.
        other.lastOrder.reset();
        f.db->upsertSupplier(other);
        QVERIFY(f.waitForBackground());

        QCOMPARE(f.value(QStringLiteral("suppliers"), QStringLiteral("s-1"), QStringLiteral("synced")).toInt(), 1);
        QStringList names;
        for (const Supplier &x : f.db->getSuppliers(f.bizId))
            names << x.name;
        // Sorted by name and not by order of saving: Agege Bread was saved second but comes first.
        QCOMPARE(names, QStringList({QStringLiteral("Agege Bread"), QStringLiteral("Dangote Depot")}));

        const auto pushes = f.fake.requestsTo(kSuppliersPath, "POST");
        QCOMPARE(pushes.size(), 2);
        const QJsonObject first = pushes.at(0).jsonObject();
        // A field the supplier does not have goes as null, so the service
        // (which keeps what a push leaves out) empties it too.
        QCOMPARE(sortedKeys(first), QStringList({"contact", "id", "items", "last_order", "name", "note", "phone"}));
        QVERIFY(first.value("contact").isNull() && first.value("items").isNull() && first.value("note").isNull());
        QCOMPARE(first.value("last_order").toString(), QStringLiteral("2025-03-30T14:00:00.000"));
        QCOMPARE(first.value("phone").toString(), QStringLiteral("08031234567"));
        const QJsonObject second = pushes.at(1).jsonObject();
        // Both halves are needed: value on a missing key would not be null, but checking contains
        // states plainly that the key must be present with a null in it.
        QVERIFY(second.contains("last_order") && second.value("last_order").isNull());

        // A second save replaces the row and makes it pending until pushed.
        s.note = QStringLiteral("Delivers on Mondays");
        // Scripted before the save, because upsertSupplier starts the push by itself. This refusal
        // is what keeps synced at 0 at the end of this step.
        f.fake.scriptReply(kSuppliersPath, {.status = 500}, 1, "POST");
        s.contact = QStringLiteral("Musa");
        s.items = QStringLiteral("Cement, rods");
        f.db->upsertSupplier(s);
        QVERIFY(f.waitForBackground());
        // The save sends the full supplier again, with the unchanged name, phone and last order,
        // not just the three new values. An expense edit differs here, as it sends only what
        // changed.
        QCOMPARE(f.fake.requestsTo(kSuppliersPath, "POST").last().jsonObject(),
                 (QJsonObject{{"id", "s-1"},
                              {"name", "Dangote Depot"},
                              {"contact", "Musa"},
                              {"phone", "08031234567"},
                              {"items", "Cement, rods"},
                              {"note", "Delivers on Mondays"},
                              {"last_order", "2025-03-30T14:00:00.000"}}));
        QCOMPARE(f.value(QStringLiteral("suppliers"), QStringLiteral("s-1"), QStringLiteral("note")).toString(),
                 QStringLiteral("Delivers on Mondays"));
        // It was 1 after the first push, so saving must have set it back to 0, and the refused
        // push must have left it there. The note is stored all the same.
        QCOMPARE(f.value(QStringLiteral("suppliers"), QStringLiteral("s-1"), QStringLiteral("synced")).toInt(), 0);

        f.fake.scriptReply(kSuppliersPath + QStringLiteral("s-1/"), {.status = 500}, 1, "DELETE");
        f.db->deleteSupplier(QStringLiteral("s-1"));
        QVERIFY(f.waitForBackground());
        // Only s-2 is left: the local row goes even though the service answered the DELETE with
        // 500.
        QCOMPARE(f.db->getSuppliers(f.bizId).size(), 1);
        QCOMPARE(f.fake.requestsTo(kSuppliersPath + QStringLiteral("s-1/"), "DELETE").size(), 1);
        // The deletion waits in the outbox (kept before any business was
        // stored, it still counts for this one) until the service has it.
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);
    }
};

// Runs the tests with a QCoreApplication, which gives the background work an event loop without
// needing a display. The moc file is included because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestStoreFinance)
#include "tst_store_finance.moc"
