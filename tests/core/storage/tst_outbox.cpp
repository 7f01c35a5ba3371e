/*
 * Makes changes through a store joined to a fake service and checks both ends: the rows left in
 * pending_calls and the requests that arrived. A change such as voidIncome queues its call in the
 * same transaction, and a background run then sends the queue in seq order. The answer decides
 * what becomes of the row: it is removed once delivered, waits with those behind it after a server
 * error, or stays as refused while the others go on. Tests therefore script the answers first,
 * make the change, and call waitForBackground before they look. A restart is played by destroying
 * the store and opening a new one on the same file.
 */
#include "core/storage/sync_result.h"
#include "core/api/api_call.h"
#include "core/storage/background.h"
#include "core/storage/pending_pin.h"
#include "core/storage/pin_hash.h"
#include "core/storage/transaction.h"
#include "shared/models/business.h"
#include "support/stock_rows.h"
#include "support/store_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Calls the service must receive (voids, deletes, settings, PINs) wait in
// the store's outbox until the service has them, across failures and
// restarts, and go out in the order they were made.
namespace {

// The path helpers give one string for scripting an answer, for reading the outbox and for
// counting requests, so the three are sure to mean the same call.
QString incomeVoidPath(const QString &id)
{
    return QStringLiteral("/api/finance/income/%1/void/").arg(id);
}

QString supplierPath(const QString &id)
{
    return QStringLiteral("/api/finance/suppliers/%1/").arg(id);
}

QString expenseVoidPath(const QString &id)
{
    return QStringLiteral("/api/finance/expenses/%1/void/").arg(id);
}

// Inserted by SQL and not through the store, so seeding puts no call of its own into the outbox.
void seedBusiness(StoreFixture &f)
{
    const QString now = DateTime::fromLocal(2025, 1, 2, 9, 0).toIso();
    f.sql().exec(QStringLiteral("INSERT INTO business (id, name, type, owner_user_id, created_at, updated_at) "
                              "VALUES (?, 'Demo Shop', 'other', ?, ?, ?)"),
               {f.bizId, f.ownerId, now, now});
}

// Money rows written directly, already pushed, so only the calls travel.
void seedMoney(StoreFixture &f, const QString &table, const QString &id)
{
    // A table name cannot be bound as a parameter, so it is put in as text; the callers pass the
    // literals income and expenses, which share these columns.
    f.sql().exec(QStringLiteral("INSERT INTO %1 (id, biz_id, description, category, amount, date, synced, created_at) "
                              "VALUES (?, ?, 'Fuel', 'Transport', 2000, '2025-03-05T09:07:00.000', 1, "
                              "'2025-03-05T09:07:00.000')")
                   .arg(table),
               {id, f.bizId});
}

// Sorted by seq, the order in which the calls were made. The tests rely on it when they take
// first() or at(1) for a certain call.
QList<QJsonObject> outbox(StoreFixture &f)
{
    return f.sql().select(QStringLiteral("SELECT * FROM pending_calls ORDER BY seq"));
}

QStringList pathsReceived(StoreFixture &f)
{
    QStringList paths;
    for (const auto &r : f.fake.requests()) {
        // Keeps only the finance and staff member paths, so other background traffic does not
        // disturb the expected lists. Order and repeats are kept: a call sent twice appears twice.
        if (r.path.startsWith(QStringLiteral("/api/finance/")) || r.path.startsWith(QStringLiteral("/api/staff/members/")))
            paths << r.path;
    }
    return paths;
}

} // namespace

// A StoreFixture of its own in each test brings a fresh store, key store and fake service, so no
// outbox row or scripted answer carries over.
class TestOutbox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFailedCallSurvivesARestartAndIsSentOnce()
    {
        StoreFixture f;
        seedMoney(f, QStringLiteral("income"), QStringLiteral("i-1"));
        // Without a count the scripted answer serves one request; the next to this path gets the
        // fake's normal reply. That is why the retry after the restart gets through.
        f.fake.scriptReply(incomeVoidPath("i-1"), {.status = 503, .body = QJsonObject{{"detail", "down"}}});
        f.db->voidIncome(QStringLiteral("i-1"), f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());

        auto rows = outbox(f);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("kind").toString(), QStringLiteral("void_income"));
        QCOMPARE(rows.first().value("path").toString(), incomeVoidPath("i-1"));
        QCOMPARE(rows.first().value("attempts").toInt(), 1);
        // The status, then the body as {key: value} without quotes. refusedRowLine later takes the
        // service's reason out of text in this form.
        QCOMPARE(rows.first().value("last_error").toString(), QStringLiteral("503 {detail: down}"));
        QCOMPARE(rows.first().value("biz_id").toString(), f.bizId);
        // The income row was seeded as pushed, so the one counted is the waiting call.
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);

        // The program stops; a new store on the same file finds the call.
        const QString path = f.db->filePath();
        // Destroyed first, so that the old store has let go of the file. Assigning alone would
        // build the new store while the old one still had it open.
        f.db.reset();
        f.db = std::make_unique<AppDatabase>(path);
        // The new store knows nothing of the client the old one had, and it needs one before it
        // can send.
        f.db->setApiClient(f.api.get());
        QCOMPARE(outbox(f).size(), 1);
        QCOMPARE(waitTask(background::sendPendingCalls(*f.db)), 1);
        QCOMPARE(outbox(f).size(), 0);
        QCOMPARE(f.fake.requestsTo(incomeVoidPath("i-1"), "POST").size(), 2); // the failed one and the sent one
        // Only the void travelled; the income row itself was never pushed to the service.
        QCOMPARE(f.fake.collection(QStringLiteral("/api/finance/income/")).size(), 0);

        // Nothing is sent twice.
        QCOMPARE(waitTask(background::sendPendingCalls(*f.db)), 0);
        QCOMPARE(f.fake.requestsTo(incomeVoidPath("i-1"), "POST").size(), 2);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    }

    // A deduction taken twice takes the stock twice: the service must carry
    // out each call once, however often it arrives.
    void aCallDeliveredTwiceIsAppliedOnce_data()
    {
        QTest::addColumn<bool>("answerLost");
        QTest::newRow("the answer is lost after the service applied it") << true;
        QTest::newRow("the process stops before the row is removed") << false;
    }
    void aCallDeliveredTwiceIsAppliedOnce()
    {
        QFETCH(bool, answerLost);
        StoreFixture f;
        seedBusiness(f);
        const QString itemId = QStringLiteral("item-rice");
        const QString deductPath = QStringLiteral("/api/inventory/%1/deduct/").arg(itemId);
        f.db->upsertInventoryItem(stockrows::item(f.bizId, itemId, QStringLiteral("Rice")));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-1"), itemId, 10));
        // Lets the pushes of the item and its batch finish before the handler and the failures are
        // set up, so that they concern the deduction alone.
        QVERIFY(f.waitForBackground());

        // The service's own count of the item, lowered by each deduction it
        // carries out.
        int serviceStock = 10;
        // Goes up only when answerLost is true, since && stops before the ++ otherwise. It is 0 at
        // the first deduction, which is carried out and then loses its answer; later ones would be
        // answered normally.
        int carriedOut = 0;
        // The handler lowers the stock on every run and looks at no key. The total can stay at 8
        // only if the fake answers a repeated Idempotency-Key without running the handler again.
        f.fake.setHandler("POST", QStringLiteral("/api/inventory/{id}/deduct/"),
                          [&](const FakeService::Request &request) {
                              serviceStock -= request.jsonObject().value(QStringLiteral("qty")).toInt();
                              FakeService::Reply reply;
                              reply.body = QJsonObject{{QStringLiteral("ok"), true}};
                              // The connection breaks on the way back.
                              reply.dropConnection = answerLost && carriedOut++ == 0;
                              return reply;
                          });
        // A scripted answer takes the place of the handler, so the first delivery fails with
        // nothing deducted and the service still at 10.
        if (!answerLost)
            f.fake.scriptReply(deductPath, {.status = 503});

        QCOMPARE(f.db->deductFefo(itemId, 2, QStringLiteral("sold"), QStringLiteral("Sale QV1")), 2);
        QVERIFY(f.waitForBackground());
        const auto rows = outbox(f);
        QCOMPARE(rows.size(), 1);
        // Read before the retry and compared with every delivery at the end. A new id for each
        // attempt would make the service take a repeat for a second deduction.
        const QString requestId = rows.first().value(QStringLiteral("request_id")).toString();
        QCOMPARE(requestId.size(), 36);

        // The call goes straight to the API under the row's own id, past the outbox. The service
        // falls to 8 while the row stays, which is the state a process leaves when it ends between
        // the answer and the removal.
        if (!answerLost) {
            // The earlier process sent the call, the service applied it, and
            // the process ended before it removed the row.
            waitTask(f.api->perform(apicall::deductInventoryFefo(itemId, 2, QStringLiteral("sold"),
                                                                 QStringLiteral("Sale QV1"), std::nullopt),
                                    requestId));
            QCOMPARE(serviceStock, 8);
            const QString path = f.db->filePath();
            f.db.reset();
            f.db = std::make_unique<AppDatabase>(path);
            f.db->setApiClient(f.api.get());
        }
        // One in both cases: a repeat that the service already knew counts as delivered, and its
        // row goes.
        QCOMPARE(waitTask(background::sendPendingCalls(*f.db)), 1);
        QVERIFY(outbox(f).isEmpty());

        // Delivered again with the same key, applied once: the service holds
        // what this computer holds.
        QCOMPARE(serviceStock, 8);
        // The local batch went from 10 to 8 when the sale was made; sending the call again must
        // not take from it a second time.
        QCOMPARE(stockrows::batchQty(f, QStringLiteral("b-1")), 8);
        const auto deliveries = f.fake.requestsTo(deductPath, "POST");
        // With the answer lost there are two: the dropped one and the retry. Otherwise there are
        // three: the 503, the direct call and the retry.
        QCOMPARE(deliveries.size(), answerLost ? 2 : 3);
        for (const auto &delivery : deliveries)
            QCOMPARE(delivery.header("Idempotency-Key"), requestId.toUtf8());
    }

    // Every call has an id of its own, also one kept by an earlier build.
    void everyCallHasItsOwnRequestId()
    {
        StoreFixture f;
        seedBusiness(f);
        // The -1 makes the answer permanent. The call for s-1 keeps failing and the one for s-2
        // waits behind it, so both rows are still there after the reopening.
        f.fake.scriptReply(supplierPath("s-1"), {.status = 500}, -1);
        f.db->deleteSupplier(QStringLiteral("s-1"));
        f.db->deleteSupplier(QStringLiteral("s-2"));
        QVERIFY(f.waitForBackground());
        // An outbox written before calls had ids.
        f.sql().exec(QStringLiteral("UPDATE pending_calls SET request_id = NULL WHERE path = ?"), {supplierPath("s-2")});
        const QString path = f.db->filePath();
        f.db.reset();
        f.db = std::make_unique<AppDatabase>(path);
        f.db->setApiClient(f.api.get());
        // The row set to NULL above has an id again, so opening the store fills in what is
        // missing. Two NULL ids must not end up equal either.
        const auto rows = outbox(f);
        QCOMPARE(rows.size(), 2);
        const QString first = rows.at(0).value(QStringLiteral("request_id")).toString();
        const QString second = rows.at(1).value(QStringLiteral("request_id")).toString();
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        QVERIFY(first != second);
    }

    // A touched row's text is the JSON string of "table/id", whatever the
    // id holds, so a search for it matches the whole entry only.
    void aTouchedRowIsItsJsonText_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::newRow("an id of ours") << "inventory" << "0f8e2c1a-9b7d-4c3e-8a21-5d6f7e8a9b0c";
        QTest::newRow("a quote") << "inventory" << "a\"b";
        QTest::newRow("a backslash") << "inventory_batches" << "a\\b";
        QTest::newRow("a control character") << "inventory" << QStringLiteral("a") + QChar(0x01) + "b";
        QTest::newRow("a tab") << "inventory" << "a\tb";
        QTest::newRow("not ASCII") << "inventory" << QStringLiteral("caf\u00e9-\u20a6");
        QTest::newRow("the delete character") << "inventory" << QStringLiteral("a") + QChar(0x7F);
    }
    void aTouchedRowIsItsJsonText()
    {
        QFETCH(QString, table);
        QFETCH(QString, id);
        // Qt writes a one-entry array, and cutting off the brackets leaves the string with its
        // quotes: ["inventory/a\"b"] becomes "inventory/a\"b". touchedRowText has to agree with it
        // character for character, since the two texts are matched against each other.
        const QByteArray list =
            QJsonDocument(QJsonArray{table + QLatin1Char('/') + id}).toJson(QJsonDocument::Compact);
        const QString text = background::touchedRowText(table, id);
        QCOMPARE(text, QString::fromUtf8(list.mid(1, list.size() - 2)));
        // The way back: put between brackets again, the text must parse to the original table and
        // id.
        QCOMPARE(QJsonDocument::fromJson((QStringLiteral("[") + text + QStringLiteral("]")).toUtf8())
                     .array()
                     .at(0)
                     .toString(),
                 table + QLatin1Char('/') + id);
    }

    void callsGoOutInTheOrderTheyWereMade()
    {
        StoreFixture f;
        seedBusiness(f);
        seedMoney(f, QStringLiteral("income"), QStringLiteral("i-1"));
        seedMoney(f, QStringLiteral("expenses"), QStringLiteral("e-1"));
        // A server error says nothing about the call itself, so the run stops there to keep the
        // order. It is scripted once, and the next run gets past it.
        f.fake.scriptReply(incomeVoidPath("i-1"), {.status = 500});

        f.db->voidIncome(QStringLiteral("i-1"), f.ownerId, QStringLiteral("Ada"));
        f.db->deleteSupplier(QStringLiteral("s-1"));
        f.db->voidExpense(QStringLiteral("e-1"), f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());
        // The first failed: the later ones wait behind it.
        QCOMPARE(pathsReceived(f), QStringList{incomeVoidPath("i-1")});
        QCOMPARE(outbox(f).size(), 3);
        // Zero attempts shows that the second call was not even tried, as opposed to tried and
        // failed.
        QCOMPARE(outbox(f).at(1).value("attempts").toInt(), 0);

        // All three go in one run, the failed one first. Its path therefore stands twice in the
        // list below, and the other two once.
        QCOMPARE(waitTask(background::sendPendingCalls(*f.db)), 3);
        QCOMPARE(pathsReceived(f),
                 (QStringList{incomeVoidPath("i-1"), incomeVoidPath("i-1"), supplierPath("s-1"), expenseVoidPath("e-1")}));
        QVERIFY(outbox(f).isEmpty());
    }

    void aRefusedCallDoesNotHoldBackTheOthers()
    {
        StoreFixture f;
        seedBusiness(f);
        seedMoney(f, QStringLiteral("income"), QStringLiteral("i-1"));
        seedMoney(f, QStringLiteral("expenses"), QStringLiteral("e-1"));
        // A 400 is the service's verdict on this one call, and repeating it would change nothing.
        // Unlike the 500 in the test before, it lets the run go on.
        f.fake.scriptReply(incomeVoidPath("i-1"), {.status = 400, .body = QJsonObject{{"detail", "Invalid"}}});
        f.db->voidIncome(QStringLiteral("i-1"), f.ownerId, QStringLiteral("Ada"));
        f.db->voidExpense(QStringLiteral("e-1"), f.ownerId, QStringLiteral("Ada"));
        // A delete of something the service no longer has is done.
        f.db->deleteSupplier(QStringLiteral("s-gone"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(pathsReceived(f), (QStringList{incomeVoidPath("i-1"), expenseVoidPath("e-1"), supplierPath("s-gone")}));
        const auto rows = outbox(f);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("kind").toString(), QStringLiteral("void_income"));
        QCOMPARE(rows.first().value("last_error").toString(), QStringLiteral("400 {detail: Invalid}"));
    }

    // A call the service refuses is settled: never sent again, no longer
    // counted as waiting, and kept with the service's reason (what "Why
    // some items are stuck" shows) until it is dismissed; the calls behind
    // it still go. One the service answers with 409 (it has it already)
    // counts as delivered.
    void aRefusedCallIsSettled_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stays");
        QTest::newRow("refused") << 400 << true;
        QTest::newRow("already there") << 409 << false;
    }
    void aRefusedCallIsSettled()
    {
        QFETCH(int, status);
        QFETCH(bool, stays);
        StoreFixture f;
        seedBusiness(f);
        seedMoney(f, QStringLiteral("income"), QStringLiteral("i-1"));
        seedMoney(f, QStringLiteral("expenses"), QStringLiteral("e-1"));
        // Permanent, so a call wrongly sent again would get the same answer and show up in the
        // request count.
        f.fake.scriptReply(incomeVoidPath("i-1"), {.status = status, .body = QJsonObject{{"detail", "Invalid"}}}, -1);
        // Keeps the expense void waiting after the first run. That leaves two rows if the income
        // void stays as refused, and one if its 409 counted as delivered.
        f.fake.scriptReply(expenseVoidPath("e-1"), {.status = 503}, 1);
        f.db->voidIncome(QStringLiteral("i-1"), f.ownerId, QStringLiteral("Ada"));
        f.db->voidExpense(QStringLiteral("e-1"), f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(outbox(f).size(), stays ? 2 : 1);
        QCOMPARE(f.fake.requestsTo(incomeVoidPath("i-1")).size(), 1);

        // The first round delivers the expense void; the second finds nothing left to send.
        // Clearing the requests at the start makes each count belong to its own round.
        for (int run = 0; run < 2; ++run) {
            f.fake.clearRequests();
            const SyncResult result = waitTask(f.db->retryPendingSync(f.bizId));
            QCOMPARE(f.fake.requestsTo(incomeVoidPath("i-1")).size(), 0);
            // A refusal settled earlier is not reported again as an error of this run.
            QCOMPARE(result.errors, QStringList());
            QCOMPARE(outbox(f).size(), stays ? 1 : 0);
            // The refused row may still be in the table, but it no longer counts as waiting.
            QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        }
        QCOMPARE(f.fake.requestsTo(expenseVoidPath("e-1")).size(), 0); // it went in the first run
        QCOMPARE(f.db->refusedCallLines(f.bizId),
                 stays ? QStringList{QStringLiteral("The service refused the income void: Invalid. Nothing more is "
                                                    "sent for it; check it on this computer and do it again if it "
                                                    "is still needed.")}
                       : QStringList());
        // Returns how many rows it removed. It is the only step here that takes a refused row out
        // of the outbox.
        QCOMPARE(f.db->dismissRefusedCalls(f.bizId), stays ? 1 : 0);
        QVERIFY(outbox(f).isEmpty());
    }

    // Every refused call reads as a sentence naming what it was, the
    // service's reason in words and what to do; never a status or a body.
    void aRefusedCallReadsAsASentence_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("line");
        // Begins with the full stop of the sentence before it. A reason that ends in one of its
        // own loses it, so "Category is in use." does not come out with two.
        const QString todo = QStringLiteral(". Nothing more is sent for it; check it on this computer and do it again "
                                            "if it is still needed.");
        QTest::newRow("detail") << "category delete" << "400 {detail: Category is in use.}"
                                << QStringLiteral("The service refused the category delete: Category is in use") + todo;
        // The reason is picked out by its key; the code and the quantity beside it are not shown.
        QTest::newRow("message among other keys")
            << "stock deduction" << "422 {code: short, message: Not enough stock., qty: 3}"
            << QStringLiteral("The service refused the stock deduction: Not enough stock") + todo;
        QTest::newRow("a list of errors") << "POS void" << "400 {non_field_errors: [Already voided]}"
                                          << QStringLiteral("The service refused the POS void: Already voided") + todo;
        // From here on some bodies hold no usable reason, and the status chooses the words: 403,
        // 404 and 409 have wording of their own, while 422 falls to the general one. The list of
        // numbers and the HTML never reach the sentence.
        QTest::newRow("no body: forbidden") << "PIN reset" << "403"
                                            << QStringLiteral("The service refused the PIN reset: this account is not "
                                                              "allowed to do it") + todo;
        QTest::newRow("no reason in the body: gone")
            << "supplier delete" << "404 {}"
            << QStringLiteral("The service refused the supplier delete: it no longer has that record") + todo;
        QTest::newRow("a conflict") << "day line close" << "409 [1, 2]"
                                    << QStringLiteral("The service refused the day line close: it clashes with a "
                                                      "change made on another computer") + todo;
        QTest::newRow("other status") << "batch update" << "422 <html>Bad</html>"
                                      << QStringLiteral("The service refused the batch update: it would not take it "
                                                        "as it was sent") + todo;
        QTest::newRow("a tab closed without a sale") << "Table 4 checkout" << "400 {detail: Tab is closed}"
                                                     << QStringLiteral("The service refused the Table 4 checkout: Tab "
                                                                       "is closed") + todo;
    }
    void aRefusedCallReadsAsASentence()
    {
        QFETCH(QString, label);
        QFETCH(QString, error);
        QFETCH(QString, line);
        StoreFixture f;
        // Built by hand and never stored, so the wording is tested apart from sending. A label
        // that begins with "Table" becomes a close_tab call whose body names no sale; it must read
        // like the other refusals.
        const QJsonObject row{{"kind", label.startsWith(QLatin1String("Table")) ? "close_tab" : "delete_supplier"},
                              {"path", "/api/x/1/"},
                              {"label", label},
                              {"body", label.startsWith(QLatin1String("Table")) ? "{\"sale_id\":\"\"}" : ""},
                              {"last_error", error}};
        // Starts as true, so the check below proves that the function sets it to false and does
        // not merely leave it alone.
        bool doubleSale = true;
        QCOMPARE(background::refusedRowLine(*f.db, row, &doubleSale), line);
        QVERIFY(!doubleSale);
    }

    // A one-time act on one record carries its own key, so a 409 to it is
    // the service holding that record as another computer left it (the
    // phone sold, the proforma converted): refused and named, never
    // counted as delivered.
    void aConflictToAOneTimeActIsARefusal_data()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::newRow("a phone sold") << apicall::sellDeviceUnit(QStringLiteral("u-809"), QStringLiteral("sale-1"));
        QTest::newRow("a proforma converted")
            << apicall::convertProforma(QStringLiteral("pf-1"), QStringLiteral("sale-1"), QStringLiteral("PF-0001"));
        QTest::newRow("a run's output") << apicall::completeProductionBatch(
            QStringLiteral("run-1"), QJsonObject{{"qty_produced", 5}, {"other_cost", 0}});
    }
    void aConflictToAOneTimeActIsARefusal()
    {
        QFETCH(ApiCall, call);
        StoreFixture f;
        seedBusiness(f);
        // The same status that settles a void as delivered in aRefusedCallIsSettled. Here the kind
        // of call, not the status, makes the difference.
        f.fake.scriptReply(call.path, {.status = 409, .body = QJsonObject{{"detail", "Conflict."}}}, -1);
        {
            Transaction tx(*f.db);
            // Queued directly and inside a transaction, as the store's own changes do it. Nothing
            // is sent before the commit, and without the commit the row would be rolled back.
            background::call(*f.db, call, f.bizId);
            tx.commit();
        }
        QVERIFY(f.waitForBackground());
        // A further run after the first, to show that the refused row is neither sent away nor
        // removed by it.
        waitTask(background::drainPendingCalls(*f.db));
        const QList<QJsonObject> kept = outbox(f);
        QCOMPARE(kept.size(), 1);
        QVERIFY(!kept.first().value(QStringLiteral("refused_at")).toString().isEmpty());
        QCOMPARE(f.db->refusedCallLines(f.bizId).size(), 1);
    }

    void aSecondRequestDuringARunStartsNoSecondRun()
    {
        StoreFixture f;
        seedBusiness(f);
        // The delay holds the first request open for 200 ms, time enough to add a call and ask for
        // another run while this one is waiting.
        f.fake.scriptReply(supplierPath("s-1"), {.status = 200, .delay = std::chrono::milliseconds(200)});
        {
            // One transaction for both deletes, so the run starts with the two calls already
            // queued.
            Transaction tx(*f.db);
            f.db->deleteSupplier(QStringLiteral("s-1"));
            f.db->deleteSupplier(QStringLiteral("s-2"));
            tx.commit();
        }
        // Waits until the service has the first request, which proves that the run is under way
        // before s-3 is added.
        QVERIFY(QTest::qWaitFor([&] { return !f.fake.requestsTo(supplierPath("s-1")).isEmpty(); }, 5000));
        // While the first run waits for the service, a new call and a
        // request to send arrive: the running run takes them.
        f.db->deleteSupplier(QStringLiteral("s-3"));
        const int sent = waitTask(background::sendPendingCalls(*f.db));
        // The request joins the running run and gets that run's total: s-1, s-2 and s-3. A run of
        // its own would have sent s-1 again, and the path list below would show it twice.
        QCOMPARE(sent, 3);
        QVERIFY(f.waitForBackground());
        QCOMPARE(pathsReceived(f), (QStringList{supplierPath("s-1"), supplierPath("s-2"), supplierPath("s-3")}));
        QVERIFY(outbox(f).isEmpty());
    }

    void aRolledBackChangeLeavesNoCall()
    {
        StoreFixture f;
        seedBusiness(f);
        seedMoney(f, QStringLiteral("income"), QStringLiteral("i-1"));
        {
            // Never committed, so leaving the block rolls it back.
            Transaction tx(*f.db);
            f.db->voidIncome(QStringLiteral("i-1"), f.ownerId, QStringLiteral("Ada"));
            f.db->deleteSupplier(QStringLiteral("s-1"));
            // Read through the store's own connection, which sees its uncommitted rows: the calls
            // are written at once and are undone only with the change they belong to.
            QCOMPARE(outbox(f).size(), 2);
        } // rolled back
        QVERIFY(f.waitForBackground());
        QVERIFY(outbox(f).isEmpty());
        QVERIFY(pathsReceived(f).isEmpty());
        QCOMPARE(f.value(QStringLiteral("income"), QStringLiteral("i-1"), QStringLiteral("voided")).toInt(), 0);
    }

    void aPinResetTravelsThroughTheKeyStoreOnly()
    {
        StoreFixture f;
        seedBusiness(f);
        const QString id = QStringLiteral("u-1");
        f.sql().exec(QStringLiteral("INSERT INTO users (id, biz_id, name, phone, pin, role, synced, created_at) "
                                  "VALUES (?, ?, 'Bola', '08011111111', ?, 'cashier', 1, '2025-01-02T09:00:00.000')"),
                   {id, f.bizId, hashPin(QStringLiteral("1111"))});
        // The fake needs an account with the same id, otherwise the PATCH that gets through later
        // would find no member to change.
        f.fake.addAccount({.id = id, .name = QStringLiteral("Bola"), .phone = QStringLiteral("08011111111"),
                           .pin = QStringLiteral("1111"), .role = QStringLiteral("cashier")});
        const QString members = QStringLiteral("/api/staff/members/%1/").arg(id);
        // Scripted for one PATCH only, so the first attempt fails and the second reaches the
        // account.
        f.fake.scriptReply(members, {.status = 503}, 1, "PATCH");

        f.db->resetUserPin(id, QStringLiteral("4321"), f.ownerId, QStringLiteral("Ada"));
        // The outbox names the account; the digits are nowhere in the file.
        auto rows = outbox(f);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("pin_account").toString(), id);
        QCOMPARE(rows.first().value("kind").toString(), QStringLiteral("pin_reset"));
        for (const QJsonValue &v : rows.first())
            QVERIFY(!v.toString().contains(QStringLiteral("4321")));
        QVERIFY(f.waitForBackground());
        // The digits must outlast a failed attempt, because the outbox row holds only the account
        // and could not be sent without them.
        QCOMPARE(f.keys->value(pendingPinKey(id)), std::optional<QString>(QStringLiteral("4321")));
        QCOMPARE(outbox(f).size(), 1); // refused: still waiting

        // The digits the send uses are the ones in the key store.
        f.keys->setValue(pendingPinKey(id), QStringLiteral("9876"));
        QCOMPARE(waitTask(background::sendPendingCalls(*f.db)), 1);
        const auto patches = f.fake.requestsTo(members, "PATCH");
        QCOMPARE(patches.size(), 2);
        QCOMPARE(patches.last().jsonObject(), (QJsonObject{{"pin", "9876"}}));
        // Removed once the service has them, so the digits stay stored no longer than the call
        // waits.
        QVERIFY(!f.keys->value(pendingPinKey(id)));
        QVERIFY(outbox(f).isEmpty());
        // A PIN reset leaves the account's push state alone.
        QCOMPARE(f.value(QStringLiteral("users"), id, QStringLiteral("synced")).toInt(), 1);
    }

    void savedSettingsWaitForTheServiceAndStayWhenItFails()
    {
        StoreFixture f;
        seedBusiness(f);
        // A copy taken before either change. The second save is given this same copy, in which the
        // price override still has its earlier value.
        const Business business = *f.db->getBusiness();
        f.fake.scriptReply(QStringLiteral("/api/business/settings/"), {.status = 503});
        // The task ends without an exception although the service failed; the setting is saved
        // here and the call waits.
        waitTask(f.db->saveAllowPriceOverride(business, true));
        QCOMPARE(outbox(f).size(), 1);
        QCOMPARE(f.db->getBusiness()->allowPriceOverride, true);

        // Queued behind the failed save and sent in order after it, so one success empties the
        // outbox of both.
        waitTask(f.db->saveStockFieldConfig(business, {{QStringLiteral("brand"), true}}));
        QVERIFY(outbox(f).isEmpty());
        // The first setting has arrived with the second. The older value in the copy did not
        // overwrite it on the way.
        QCOMPARE(f.fake.businessSettings().value(QStringLiteral("allow_price_override")), QJsonValue(true));
        QCOMPARE(f.fake.businessSettings().value(QStringLiteral("stock_field_config")),
                 QJsonValue(QJsonObject{{"brand", true}}));
    }
};

// As these tests wait on background tasks and timers, they need the event loop of the
// QCoreApplication that this main creates.
QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"
