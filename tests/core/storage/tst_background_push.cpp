/*
 * Drives background pushes of stored rows against a fake service and checks what was sent, in
 * which order, and whether the row's synced flag ends at 1 or 0. Some pushes come from real store
 * edits and are judged by the requests the fake recorded; others use a logging send that stops at
 * a gate, so a test can hold a push in flight while it changes the row or queues more work. Pushes
 * run from the event loop, so a test must process events or wait for the background before it
 * reads a result. Logs and gates are locals that the sends reach through pointers, so the pushes
 * have to finish before those go out of scope.
 */
#include "core/api/push_payloads.h"
#include "core/storage/sync_result.h"
#include "core/storage/transaction.h"
#include "shared/models/customer.h"
#include "support/store_fixture.h"
#include "support/worker_hold.h"

#include <QCoro/QCoroSignal>

#include <QFile>
#include <QTest>

// A push marks a row synced only with what the service received; pushes of
// one row go one after another; a store call returns before any of it runs.
namespace {

const QString kCustomers = QStringLiteral("customers");
const QString kCustomerPath = QStringLiteral("/api/messaging/customers/");
// The same id is written out as 'c-1' in the SQL of the data rows below, so both have to change
// together.
const QString kId = QStringLiteral("c-1");

// Only the phone tells one edit from the next. Id and times stay fixed, so a second upsert hits
// the same row, and the phone in a request shows which edit's content was sent.
Customer customerWithPhone(const QString &bizId, const QString &phone)
{
    Customer c;
    c.id = kId;
    c.bizId = bizId;
    c.name = QStringLiteral("Mama Chidi");
    c.phone = phone;
    c.createdAt = DateTime::fromLocal(2025, 1, 10, 8, 0);
    c.updatedAt = c.createdAt;
    return c;
}

// Phones in the order the requests were recorded. A request answered with 503 is listed too, so
// this tells what was sent, not what was taken.
QStringList sentPhones(StoreFixture &f)
{
    QStringList phones;
    for (const auto &r : f.fake.requestsTo(kCustomerPath, "POST"))
        phones << r.jsonObject().value(QStringLiteral("phone")).toString();
    return phones;
}

// Opens when the test says so: a send that waits on it stays in flight.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// A send that logs its start and end and waits for the gate in between.
background::Send loggedSend(QStringList *log, const QString &name, Gate *gate, bool fail = false)
{
    // The log and gate are captured as pointers and must outlive the push. The captures live in
    // the closure, not in the coroutine's frame, so whoever runs the send has to keep the closure
    // alive until the task ends. The client and payload are ignored, so these sends never add to
    // sentPhones.
    return [log, name, gate, fail](ApiClient &, QJsonObject) -> QCoro::Task<> {
        *log << name + QStringLiteral(" start");
        // A signal emitted before the send waits here is lost and the push would hang, so tests
        // let the start be logged before they open the gate. Without a gate the send runs from
        // start to end with no pause.
        if (gate)
            co_await qCoro(gate, &Gate::opened);
        *log << name + QStringLiteral(" end");
        // The failure comes after the end is logged, so a refused send leaves the same two lines
        // as one that was taken.
        if (fail)
            throw std::runtime_error("refused");
    };
}

int synced(StoreFixture &f)
{
    return f.value(kCustomers, kId, QStringLiteral("synced")).toInt();
}

// Pushes of other rows that take every place on the way to the service,
// each held until the test opens its own gate.
struct PlacesTaken
{
    // The held sends write here through a pointer, so the struct must stay in place until they
    // have ended.
    QStringList log;
    // Held by pointer because a QObject cannot be moved and the sends keep the gate's address
    // while the vector grows.
    std::vector<std::unique_ptr<Gate>> gates;

    explicit PlacesTaken(StoreFixture &f)
    {
        for (int i = 0; i < background::kMostPushesSending; ++i) {
            gates.push_back(std::make_unique<Gate>());
            // Each push gets a row of its own (held-0, held-1 and so on). Pushes of one row would
            // queue behind each other and take a single place.
            background::push(*f.db, QStringLiteral("income"), QStringLiteral("held-%1").arg(i), {},
                             loggedSend(&log, QStringLiteral("H%1").arg(i), gates.back().get()));
        }
        // Lets the pushes reach their gates; until events are processed none has started and no
        // place is taken.
        QCoreApplication::processEvents();
    }
    // Counts starts ever logged, not places held now, so the number does not fall when a gate
    // opens.
    int started() const { return int(log.filter(QStringLiteral(" start")).size()); }
    // Opening a gate a second time does no harm: its send has moved on and nothing waits for the
    // signal.
    void openAll()
    {
        for (const auto &gate : gates)
            Q_EMIT gate->opened();
    }
};

} // namespace

// Every case builds its own store and service. Many first let the row's own push finish and then
// set synced back to 0 with plain SQL, which starts no push, so that the push under test is the
// one that can set the flag to 1.
class TestBackgroundPush : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void editsInOneTransactionArePushedOnceWithTheFinalContent_data()
    {
        QTest::addColumn<bool>("serviceUp");
        QTest::newRow("service takes it") << true;
        QTest::newRow("service refuses") << false;
    }

    void editsInOneTransactionArePushedOnceWithTheFinalContent()
    {
        QFETCH(bool, serviceUp);
        StoreFixture f;
        if (!serviceUp)
            f.fake.scriptReply(kCustomerPath, {.status = 503}, -1, "POST");
        {
            Transaction tx(*f.db);
            f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
            f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0802")));
            tx.commit();
        }
        QVERIFY(f.waitForBackground());
        // A request with 0801, or a second one with 0802, fails here. The refusal changes the mark
        // but not what was sent.
        QCOMPARE(sentPhones(f), QStringList{QStringLiteral("0802")});
        QCOMPARE(synced(f), serviceUp ? 1 : 0);
    }

    void rolledBackEditLeavesTheEarlierPushOfTheTransaction()
    {
        StoreFixture f;
        {
            Transaction tx(*f.db);
            f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
            try {
                // The throw destroys the inner transaction uncommitted, so 0802 is undone before
                // the catch runs, while the outer one goes on to commit 0801.
                Transaction inner(*f.db);
                f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0802")));
                throw std::runtime_error("step failed");
            } catch (const std::runtime_error &) {
            }
            tx.commit();
        }
        QVERIFY(f.waitForBackground());
        // The content that stands is sent; the rolled-back write may leave
        // the row pending, never marked with content the service lacks.
        QCOMPARE(sentPhones(f), QStringList{QStringLiteral("0801")});
        QCOMPARE(f.value(kCustomers, kId, QStringLiteral("phone")).toString(), QStringLiteral("0801"));
    }

    void separateEditsEndSyncedOnlyWhenTheServiceHoldsTheLast_data()
    {
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<int>("firstDelayMs");
        QTest::addColumn<int>("secondStatus");
        QTest::addColumn<int>("expectedSynced");

        QTest::newRow("first refused, second taken") << 503 << 0 << 200 << 1;
        // The answer to 0801 arrives after the row already holds 0802, so it must not mark the
        // row; the push of 0802 then gets 503 and the flag stays 0.
        QTest::newRow("first taken late, second refused") << 200 << 300 << 503 << 0;
        QTest::newRow("both refused") << 503 << 0 << 503 << 0;
        QTest::newRow("first taken late, second taken") << 200 << 300 << 200 << 1;
    }

    void separateEditsEndSyncedOnlyWhenTheServiceHoldsTheLast()
    {
        QFETCH(int, firstStatus);
        QFETCH(int, firstDelayMs);
        QFETCH(int, secondStatus);
        QFETCH(int, expectedSynced);

        StoreFixture f;
        // The two scripted replies are used in order, one for each edit's push. The delay keeps
        // the first push unanswered while the second edit is stored.
        f.fake.scriptReply(kCustomerPath,
                           {.status = firstStatus, .body = QJsonObject{},
                            .delay = std::chrono::milliseconds(firstDelayMs)},
                           1, "POST");
        f.fake.scriptReply(kCustomerPath, {.status = secondStatus, .body = QJsonObject{}}, 1, "POST");

        f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
        // The first push is on its way when the second edit is made.
        QVERIFY(QTest::qWaitFor([&] { return f.fake.requestsTo(kCustomerPath, "POST").size() == 1; }, 5000));
        f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0802")));
        QVERIFY(f.waitForBackground());

        QCOMPARE(sentPhones(f), (QStringList{QStringLiteral("0801"), QStringLiteral("0802")}));
        QCOMPARE(synced(f), expectedSynced);
    }

    void pushesOfOneRowRunOneAfterAnother()
    {
        StoreFixture f;
        f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
        QVERIFY(f.waitForBackground());
        QStringList log;
        Gate gate;
        background::push(*f.db, kCustomers, kId, {}, loggedSend(&log, "A", &gate));
        background::push(*f.db, kCustomers, kId, {}, loggedSend(&log, "B", nullptr));
        // Another row does not wait for this one.
        background::push(*f.db, QStringLiteral("income"), QStringLiteral("i-1"), {}, loggedSend(&log, "C", nullptr));
        QCoreApplication::processEvents();
        // B is missing because A still holds the row, while C, queued last, has already finished.
        // This needs room for at least two pushes at once.
        QCOMPARE(log, (QStringList{"A start", "C start", "C end"}));
        Q_EMIT gate.opened();
        QVERIFY(f.waitForBackground());
        QCOMPARE(log, (QStringList{"A start", "C start", "C end", "A end", "B start", "B end"}));
    }

    // A push that goes after another row waits for that row's push on its
    // way, and is sent only when the service took that row; otherwise it
    // stays pending and its listener hears so. A row already synced holds
    // nothing back.
    void aPushAfterAnotherRowWaitsForItsPush_data()
    {
        // What of the first row: its push taken or refused while the second
        // waited, synced before, or left unsent before.
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("sent");
        QTest::newRow("taken while it waited") << "taken" << true;
        QTest::newRow("refused while it waited") << "refused" << false;
        QTest::newRow("synced before") << "synced" << true;
        QTest::newRow("left unsent before") << "unsent" << false;
    }
    void aPushAfterAnotherRowWaitsForItsPush()
    {
        QFETCH(QString, first);
        QFETCH(bool, sent);
        const bool onItsWay = first == QLatin1String("taken") || first == QLatin1String("refused");
        StoreFixture f;
        Customer other = customerWithPhone(f.bizId, QStringLiteral("0802"));
        other.id = QStringLiteral("c-2");
        f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
        f.db->upsertCustomer(other);
        QVERIFY(f.waitForBackground());
        // Both rows were marked by their own pushes. The second is made pending again so that its
        // final flag shows what the push under test did.
        f.sql().exec(QStringLiteral("UPDATE customers SET synced = 0 WHERE id = ?"), {other.id});
        if (first != QLatin1String("synced"))
            f.sql().exec(QStringLiteral("UPDATE customers SET synced = 0 WHERE id = ?"), {kId});

        QStringList log;
        Gate gate;
        // Starts empty, so a listener that was never called differs from one that was told false.
        std::optional<bool> outcome;
        if (onItsWay)
            background::push(*f.db, kCustomers, kId, {},
                             loggedSend(&log, "first", &gate, first == QLatin1String("refused")));
        background::push(*f.db, kCustomers, other.id, {}, loggedSend(&log, "second", nullptr),
                         {.onOutcome = [&outcome](bool ok) { outcome = ok; }, .after = {{kCustomers, kId}}});
        if (onItsWay) {
            // A push that waits for another row already counts as on its way, although the log
            // shows it has not begun to send.
            QVERIFY(QTest::qWaitFor([&f, &other] { return background::pushOnItsWay(*f.db, kCustomers, other.id); }));
            QCOMPARE(log, QStringList{"first start"});
            Q_EMIT gate.opened();
        }
        QVERIFY(f.waitForBackground());
        QStringList expected;
        // For "refused" this gives "first start", "first end" and nothing more: the first send
        // logs its end before it throws, and the second is never started.
        if (onItsWay)
            expected << "first start" << "first end";
        if (sent)
            expected << "second start" << "second end";
        QCOMPARE(log, expected);
        QCOMPARE(outcome, std::optional<bool>(sent));
        QCOMPARE(f.value(kCustomers, other.id, QStringLiteral("synced")).toInt(), sent ? 1 : 0);
    }

    void aWriteWhileThePushIsOnItsWayKeepsTheRowPending_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("expectedSynced");
        QTest::newRow("no write") << QString() << 1;
        QTest::newRow("update") << QStringLiteral("UPDATE customers SET name = 'Other', synced = 0 WHERE id = 'c-1'") << 0;
        // The flag is already 0, so this write changes no value, yet it must still count as a
        // write to the row.
        QTest::newRow("update of the push state alone")
            << QStringLiteral("UPDATE customers SET synced = 0 WHERE id = 'c-1'") << 0;
        // Puts the row back with the same values, so comparing contents would see no change; the
        // row must stay pending all the same.
        QTest::newRow("delete and insert again")
            << QStringLiteral("INSERT OR REPLACE INTO customers SELECT * FROM customers WHERE id = 'c-1'") << 0;
        QTest::newRow("another row") << QStringLiteral("UPDATE customers SET name = 'x' WHERE id <> 'c-1'") << 1;
        QTest::newRow("another table") << QStringLiteral("UPDATE app_meta SET value = 'x'") << 1;
        // A keyword the test looks for, not SQL. The row ends as it was sent, but even an undone
        // write is expected to leave it pending.
        QTest::newRow("write rolled back") << QStringLiteral("rollback") << 0;
    }

    void aWriteWhileThePushIsOnItsWayKeepsTheRowPending()
    {
        QFETCH(QString, write);
        QFETCH(int, expectedSynced);
        StoreFixture f;
        f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
        QVERIFY(f.waitForBackground());
        f.sql().exec(QStringLiteral("UPDATE customers SET synced = 0"));

        QStringList log;
        Gate gate;
        background::push(*f.db, kCustomers, kId, {}, loggedSend(&log, "A", &gate));
        // The write below has to fall between the start of the send and its answer, so the start
        // must be in the log first.
        QVERIFY(QTest::qWaitFor([&] { return log.size() == 1; }, 5000));
        if (write == QLatin1String("rollback")) {
            // Never committed: leaving this branch rolls the update back, before the gate opens.
            Transaction tx(*f.db);
            f.sql().exec(QStringLiteral("UPDATE customers SET name = 'Gone' WHERE id = 'c-1'"));
        } else if (!write.isEmpty()) {
            f.sql().exec(write);
        }
        // Marking another push's row is no change of this one.
        f.db->markSynced(QStringLiteral("income"), QStringLiteral("i-9"));
        Q_EMIT gate.opened();
        QVERIFY(f.waitForBackground());
        QCOMPARE(synced(f), expectedSynced);
    }

    void aStoreCallReturnsBeforeThePushStarts()
    {
        StoreFixture f;
        f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
        // Counted as work although nothing has run yet.
        QVERIFY(background::inFlight() > 0);
        QVERIFY(f.fake.requests().isEmpty() || f.fake.requestsTo(kCustomerPath).isEmpty());
        QStringList log;
        background::push(*f.db, kCustomers, QStringLiteral("c-2"), {}, loggedSend(&log, "A", nullptr));
        QVERIFY(log.isEmpty());
        QVERIFY(f.waitForBackground());
        QCOMPARE(log, (QStringList{"A start", "A end"}));
        QCOMPARE(sentPhones(f), QStringList{QStringLiteral("0801")});
    }

    void aFailedPushMarksNothingAndTellsItsListener()
    {
        StoreFixture f;
        f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
        QVERIFY(f.waitForBackground());
        f.sql().exec(QStringLiteral("UPDATE customers SET synced = 0"));
        QStringList log;
        // A list instead of a single value, so that a second call to the listener would fail the
        // comparison too.
        QList<bool> outcomes;
        background::push(*f.db, kCustomers, kId, {}, loggedSend(&log, "A", nullptr, true),
                         {.onOutcome = [&outcomes](bool ok) { outcomes << ok; }});
        QVERIFY(f.waitForBackground());
        QCOMPARE(outcomes, QList<bool>{false});
        QCOMPARE(synced(f), 0);
    }

    void anAwaitedPushWaitsItsTurnAndReportsTheError()
    {
        StoreFixture f;
        f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
        QVERIFY(f.waitForBackground());
        f.sql().exec(QStringLiteral("UPDATE customers SET synced = 0"));
        QStringList log;
        Gate gate;
        background::push(*f.db, kCustomers, kId, {}, loggedSend(&log, "A", &gate));
        // The task is kept and waited for further down. Waiting here would never end, because B
        // waits for A and A's gate is opened only below.
        auto awaited = background::pushAndWait(*f.db, kCustomers, kId, {}, loggedSend(&log, "B", nullptr));
        QCoreApplication::processEvents();
        QCOMPARE(log, QStringList{"A start"});
        Q_EMIT gate.opened();
        waitTask(std::move(awaited));
        QCOMPARE(log, (QStringList{"A start", "A end", "B start", "B end"}));
        QCOMPARE(synced(f), 1);

        f.sql().exec(QStringLiteral("UPDATE customers SET synced = 0"));
        // The send's own exception has to reach the one who awaits it, with its type kept, and the
        // row stays unmarked.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 waitTask(background::pushAndWait(*f.db, kCustomers, kId, {},
                                                                  loggedSend(&log, "C", nullptr, true))));
        QCOMPARE(synced(f), 0);
    }

    // No more than the most pushes are on their way at once, whatever
    // waits; each that ends lets the next go, in the order they came.
    void pushesBeyondTheMostWaitTheirTurn()
    {
        StoreFixture f;
        PlacesTaken taken(f);
        QCOMPARE(taken.started(), background::kMostPushesSending);
        QStringList log;
        Gate a, b, c;
        // Three different rows, so nothing but the limit holds these pushes back.
        background::push(*f.db, kCustomers, QStringLiteral("c-A"), {}, loggedSend(&log, "A", &a));
        background::push(*f.db, kCustomers, QStringLiteral("c-B"), {}, loggedSend(&log, "B", &b));
        background::push(*f.db, kCustomers, QStringLiteral("c-C"), {}, loggedSend(&log, "C", &c));
        QCoreApplication::processEvents();
        QVERIFY(log.isEmpty());
        QCOMPARE(taken.started(), background::kMostPushesSending);
        // A push of a row waiting for its turn is on its way: the retry
        // queue leaves the row to it.
        QVERIFY(background::pushOnItsWay(*f.db, kCustomers, QStringLiteral("c-C")));

        // Each answer lets the next one go, and only it.
        Q_EMIT taken.gates.at(0)->opened();
        QCoreApplication::processEvents();
        QCOMPARE(log, (QStringList{"A start"}));
        Q_EMIT a.opened();
        QCoreApplication::processEvents();
        QCOMPARE(log, (QStringList{"A start", "A end", "B start"}));
        // Frees the remaining held places while B keeps its own, so C can start with B still in
        // flight.
        taken.openAll();
        QCoreApplication::processEvents();
        QCOMPARE(log, (QStringList{"A start", "A end", "B start", "C start"}));
        // C ends before B on purpose: the order holds for the starts, while the ends follow the
        // answers.
        Q_EMIT c.opened();
        QCoreApplication::processEvents();
        Q_EMIT b.opened();
        QVERIFY(f.waitForBackground());
        QCOMPARE(log, (QStringList{"A start", "A end", "B start", "C start", "C end", "B end"}));
        QCOMPARE(taken.started(), background::kMostPushesSending);
    }

    // A push that waits for its turn is still the row's push: a later edit
    // goes after it with the newer content and only what the service holds
    // last marks the row; a write without a push leaves the row pending; a
    // refused push leaves it to the retry queue, and the pushes behind it
    // go on; one who awaits it hears it.
    void aPushWaitingItsTurnKeepsTheRowsRules_data()
    {
        QTest::addColumn<QString>("meanwhile");
        // The phones sent before the retry at the end of the test; a refused request counts as
        // sent.
        QTest::addColumn<QStringList>("phonesSent");
        QTest::addColumn<int>("expectedSynced");
        QTest::newRow("edited again") << QStringLiteral("edit") << QStringList{"0801", "0802"} << 1;
        QTest::newRow("written without a push") << QStringLiteral("write") << QStringList{"0801"} << 0;
        QTest::newRow("refused") << QStringLiteral("refuse") << QStringList{"0801"} << 0;
        QTest::newRow("awaited") << QStringLiteral("await") << QStringList{"0801"} << 1;
    }

    void aPushWaitingItsTurnKeepsTheRowsRules()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, phonesSent);
        QFETCH(int, expectedSynced);
        StoreFixture f;
        // A single refusal, so that the retry at the end is taken.
        if (meanwhile == QLatin1String("refuse"))
            f.fake.scriptReply(kCustomerPath, {.status = 503}, 1, "POST");
        PlacesTaken taken(f);
        std::optional<QCoro::Task<>> awaited;
        const Customer customer = customerWithPhone(f.bizId, QStringLiteral("0801"));
        if (meanwhile == QLatin1String("await")) {
            // The retry queue's way: the row stored, its push awaited.
            f.sql().exec(QStringLiteral("INSERT INTO customers (id, biz_id, name, phone, created_at, updated_at, "
                                        "synced) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                         {customer.id, customer.bizId, customer.name, QStringLiteral("0801"),
                          customer.createdAt.toIso(), customer.updatedAt.toIso()});
            // Storing this row through upsertCustomer would start a push of its own, and 0801
            // would go out twice.
            awaited.emplace(background::pushAndWait(*f.db, kCustomers, kId, customerPushPayload(customer),
                                                    &ApiClient::pushCustomer));
        } else {
            f.db->upsertCustomer(customer);
        }
        // Another row's push behind it.
        background::push(*f.db, QStringLiteral("income"), QStringLiteral("after"), {},
                         loggedSend(&taken.log, QStringLiteral("after"), nullptr));
        QCoreApplication::processEvents();
        QCOMPARE(f.fake.requestsTo(kCustomerPath, "POST").size(), 0);

        // The waiting push keeps the content it was given: after this edit the service still gets
        // 0801 first and 0802 next.
        if (meanwhile == QLatin1String("edit"))
            f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0802")));
        else if (meanwhile == QLatin1String("write"))
            f.sql().exec(QStringLiteral("UPDATE customers SET note = 'counted' WHERE id = ?"), {kId});
        // Must come before the wait for the awaited push, which cannot start while the places are
        // held.
        taken.openAll();
        if (awaited)
            waitTask(std::move(*awaited));
        QVERIFY(f.waitForBackground());

        QCOMPARE(sentPhones(f), phonesSent);
        QCOMPARE(synced(f), expectedSynced);
        QVERIFY(taken.log.contains(QStringLiteral("after end")));
        if (expectedSynced == 0) {
            // Nothing is lost: the retry queue sends the row as it stands.
            const SyncResult retried = waitTask(f.db->retryPendingSync(f.bizId));
            QVERIFY2(retried.errors.isEmpty(), qPrintable(retried.errors.join(QLatin1Char('\n'))));
            QCOMPARE(synced(f), 1);
            // The retry adds exactly one request: for "refused", one before and two after.
            QCOMPARE(sentPhones(f).size(), phonesSent.size() + 1);
        }
    }

    void aOneFieldChangeMarksOnlyARowThatHeldNothingElse_data()
    {
        QTest::addColumn<bool>("rowWasSynced");
        QTest::newRow("row was synced") << true;
        QTest::newRow("row held other changes") << false;
    }

    void aOneFieldChangeMarksOnlyARowThatHeldNothingElse()
    {
        QFETCH(bool, rowWasSynced);
        StoreFixture f;
        f.db->upsertCustomer(customerWithPhone(f.bizId, QStringLiteral("0801")));
        QVERIFY(f.waitForBackground());
        f.sql().exec(QStringLiteral("UPDATE customers SET synced = 0"));
        QStringList log;
        // The stored flag is 0 in both cases, so the result rests on what the caller says the row
        // was before the change.
        background::push(*f.db, kCustomers, kId, {}, loggedSend(&log, "A", nullptr),
                         {.changesOnly = true, .rowWasSynced = rowWasSynced});
        QVERIFY(f.waitForBackground());
        QCOMPARE(synced(f), rowWasSynced ? 1 : 0);
    }

    void theMarksLeaveTheLogCopyToAWorker_data()
    {
        // The value for SQLite's wal_autocheckpoint: 1 asks for a copy once the log holds one
        // frame, 0 turns automatic copies off.
        QTest::addColumn<int>("copyAt");
        QTest::newRow("log copied past one frame") << 1;
        QTest::newRow("copies held back (a restore)") << 0;
    }

    // The marks of rows the service took are committed on this thread; the
    // copy of the grown write-ahead log into the file (waits for the disk)
    // is a worker's, never the mark's commit's, and SQLite's own setting is
    // as it was after each mark.
    void theMarksLeaveTheLogCopyToAWorker()
    {
        QFETCH(int, copyAt);
        StoreFixture f;
        QStringList ids;
        for (int i = 0; i < 20; ++i) {
            Customer c = customerWithPhone(f.bizId, QStringLiteral("080%1").arg(i));
            c.id = QStringLiteral("c-%1").arg(i);
            f.db->upsertCustomer(c);
            ids << c.id;
        }
        QVERIFY(f.waitForBackground());
        f.sql().exec(QStringLiteral("UPDATE customers SET synced = 0"));
        f.sql().exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(copyAt));
        // Moves the reset of the flags into the file and empties the log, so that a later change
        // to the file can come only from writes made after this point.
        f.sql().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QString path = f.db->filePath();
        // Reads the database file alone, not its log, so a mark that is committed but not yet
        // copied does not show.
        const auto fileBytes = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = fileBytes();
        // A failed open gives empty bytes, and two failed reads would compare as equal.
        QVERIFY(!before.isEmpty());
        {
            // The hold lasts for this block only. Inside it the marks must appear while the file
            // stays unchanged; the copy is expected after it ends.
            WorkerHold hold;
            QVERIFY(hold.holding());
            QStringList log;
            for (const QString &id : std::as_const(ids))
                background::push(*f.db, kCustomers, id, {}, loggedSend(&log, id, nullptr));
            QTRY_COMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE synced = 1")).toInt(),
                         int(ids.size()));
            QCOMPARE(fileBytes(), before);
            QCOMPARE(f.sql().scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), copyAt);
        }
        QVERIFY(f.waitForBackground());
        // With 1 the file must have changed by now; with 0 it must still equal the bytes read
        // before the marks.
        QCOMPARE(fileBytes() != before, copyAt > 0);
        QCOMPARE(f.sql().scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), copyAt);
    }
};

// Runs with an event loop but no GUI. The moc include below is needed because classes with
// Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(TestBackgroundPush)
#include "tst_background_push.moc"
