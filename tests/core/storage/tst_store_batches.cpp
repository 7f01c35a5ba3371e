/*
 * Checks stock batches in the local database against a fake service: deduction in expiry order,
 * item figures derived from batches, edits, transfers, corrections and losses. A typical test
 * seeds rows with the stock_rows helpers, waits for the background pushes, makes one change, waits
 * again, and compares local rows, audit entries and the request bodies received. Where a test
 * clears the recorded requests, it first waits, since a late push of the seed data would otherwise
 * be taken for an effect of the change. Methods ending in _data supply the rows for the method of
 * the same name, which builds a new fixture for each row.
 */
#include "core/api/api_call.h"
#include "shared/utils/app_error.h"
#include "shared/models/waybill.h"
#include "core/storage/background.h"
#include "support/stock_rows.h"

#include <QHash>
#include <QJsonArray>
#include <QTest>

using namespace stockrows;

namespace {

const QString kItem = QStringLiteral("item-rice");
const QString kBatches = QStringLiteral("inventory_batches");

// Four batches of one item, 17 in all, in first-expiry-first-out order:
// b-old (3, expired, loc-b), b-jan (2, loc-a), b-mar (2, loc-a), b-und (10,
// no expiry, no location).
void seedFourBatches(StoreFixture &f)
{
    // The item comes first and its batches follow in the reverse of their expiry order, so a read
    // in insertion order cannot pass for first-expiry-first-out. The undated batch also has the
    // earliest creation time, so ordering by age fails too.
    f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
    f.db->addBatch(batch(QStringLiteral("b-und"), kItem, 10, std::nullopt, nullptr, 90.0, "2025-01-01T08:00:00.000"));
    f.db->addBatch(batch(QStringLiteral("b-mar"), kItem, 2, QStringLiteral("loc-a"), "2030-03-01", 100.0));
    f.db->addBatch(batch(QStringLiteral("b-jan"), kItem, 2, QStringLiteral("loc-a"), "2030-01-15", 100.0));
    f.db->addBatch(batch(QStringLiteral("b-old"), kItem, 3, QStringLiteral("loc-b"), "2020-06-01", 80.0));
}

// The ids in the order in which stock must be taken; the expected quantity lists in the tests
// below line up with it by position.
const QStringList kFourBatches{"b-old", "b-jan", "b-mar", "b-und"};

// Returns the quantities in the order of the ids given, so that one comparison covers several
// batches.
QList<int> batchQtys(StoreFixture &f, const QStringList &ids)
{
    QList<int> out;
    for (const QString &id : ids)
        out << batchQty(f, id);
    return out;
}

// Makes the next insert into `table` fail, as a full disk would.
void refuseInserts(StoreFixture &f, const QString &table)
{
    // RAISE(ABORT) undoes only the failing statement and leaves an open transaction open, so
    // undoing earlier writes is left to the code under test. The trigger is named after the table,
    // which lets a test drop it again by name.
    f.sql().exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                   .arg(table));
}

// 30 Rice 50kg at Ikeja (Lekki the other branch), at the service too,
// where 25 of it were sold since (on another computer).
bool mostlySoldAtTheService(StoreFixture &f)
{
    // The third argument makes Ikeja the default location.
    addLocation(f, QStringLiteral("Ikeja"), true);
    addLocation(f, QStringLiteral("Lekki"));
    f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice 50kg")));
    f.db->addBatch(batch(QStringLiteral("b1"), kItem, 30, QStringLiteral("Ikeja")));
    // The batch must have reached the service before stock can be deducted there. The result is
    // returned rather than checked with QVERIFY, because that macro does a plain return and cannot
    // be used in a function that returns bool.
    if (!f.waitForBackground())
        return false;
    // The call goes straight through the API and bypasses f.db, so the local row still says 30
    // while the service holds 30 - 25 = 5.
    waitTask(f.api->perform(
        apicall::deductInventoryFefo(kItem, 25, QStringLiteral("sold"), QStringLiteral("Sale QV-2"), std::nullopt)));
    return true;
}

} // namespace

// Every test method makes its own fixture, so no stock or request carries over from one data row
// to the next.
class TestStoreBatches : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each of its data rows, also after a failed
    // check, so a replaced clock cannot leak into the next one.
    void cleanup() { setClockForTesting(nullptr); }

    // The quantities are worked out from the seed of 3, 2, 2 and 10. The expected amount taken is
    // a column of its own, since it differs from the amount asked when stock runs short or the
    // request is not positive.
    void deductFefo_data()
    {
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("location"); // empty: every location
        QTest::addColumn<QList<int>>("left");  // b-old, b-jan, b-mar, b-und
        QTest::addColumn<int>("deducted");

        // Taking 5 uses all 3 of b-old, although it has expired, and then the 2 of b-jan.
        QTest::newRow("expired first, then earliest date")
            << 5 << QString() << QList<int>{0, 0, 2, 10} << 5;
        // Taking 8 uses up the dated batches, 3 + 2 + 2 = 7, and only the last unit comes from the
        // undated one.
        QTest::newRow("undated batch last") << 8 << QString() << QList<int>{0, 0, 0, 9} << 8;
        // Only 17 are held, so asking for 20 empties the batches and returns 17 instead of
        // failing.
        QTest::newRow("shortfall takes all, no error") << 20 << QString() << QList<int>{0, 0, 0, 0} << 17;
        QTest::newRow("zero takes nothing") << 0 << QString() << QList<int>{3, 2, 2, 10} << 0;
        QTest::newRow("negative takes nothing") << -4 << QString() << QList<int>{3, 2, 2, 10} << 0;
        // With loc-a given, b-old is passed over despite its earlier date: 2 come from b-jan and 1
        // from b-mar.
        QTest::newRow("only the location") << 3 << QStringLiteral("loc-a") << QList<int>{3, 0, 1, 10} << 3;
        // The two batches at loc-a hold 4 together. The 10 without a location are not used to make
        // up the missing 5.
        QTest::newRow("short at the location, never the unplaced batch")
            << 9 << QStringLiteral("loc-a") << QList<int>{3, 0, 0, 10} << 4;
        QTest::newRow("a location without stock") << 2 << QStringLiteral("loc-z") << QList<int>{3, 2, 2, 10} << 0;
    }

    // Runs one deduction and checks it from three sides: the batch rows, the item total, and what
    // the service was told.
    void deductFefo()
    {
        QFETCH(int, qty);
        QFETCH(QString, location);
        QFETCH(QList<int>, left);
        QFETCH(int, deducted);
        StoreFixture f;
        seedFourBatches(f);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // The table uses an empty string for every location, whereas the store expects nullopt for
        // that.
        const std::optional<QString> at = location.isEmpty() ? std::nullopt : std::optional<QString>(location);
        QCOMPARE(f.db->deductFefo(kItem, qty, QStringLiteral("sold"), QStringLiteral("Sale QV1"), at), deducted);
        QVERIFY(f.waitForBackground());

        QCOMPARE(batchQtys(f, kFourBatches), left);
        // The item's own quantity has to follow its batches, which start at 17 in all.
        QCOMPARE(itemQty(f, kItem), 17 - deducted);
        // The deduction tells the service what was taken: no batch waits to
        // send its new figure after it.
        for (const QString &id : kFourBatches)
            QCOMPARE(f.value(kBatches, id, QStringLiteral("synced")).toInt(), 1);
        // The service gets a single request naming the item and the amount, and not one per batch
        // touched. When nothing was taken there must be no request.
        const auto told = bodiesTo(f, QStringLiteral("/api/inventory/%1/deduct/").arg(kItem));
        if (deducted == 0) {
            QVERIFY(told.isEmpty());
            return;
        }
        QCOMPARE(told.size(), 1);
        // The amount sent is what was really taken: 17 for the shortfall row, not the 20 asked
        // for.
        QCOMPARE(told.first().value("qty").toInt(), deducted);
        QCOMPARE(told.first().value("kind").toString(), QStringLiteral("sold"));
        QCOMPARE(told.first().value("note").toString(), QStringLiteral("Sale QV1"));
        // The key is left out altogether when no location was given.
        QCOMPARE(told.first().contains("location_id"), at.has_value());
        if (at)
            QCOMPARE(told.first().value("location_id").toString(), location);
    }

    // Reading must pass over emptied batches, and over those of an archived item, while the rows
    // themselves stay in the table.
    void batchesAreReadInFefoOrderWithoutEmptiedOrArchived()
    {
        StoreFixture f;
        seedFourBatches(f);
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("item-old"), QStringLiteral("Old")));
        f.db->addBatch(batch(QStringLiteral("b-arch"), QStringLiteral("item-old"), 4));
        // Archiving the item is enough to hide b-arch from the business-wide list, although that
        // batch still holds 4.
        f.db->archiveInventoryItem(QStringLiteral("item-old"), f.ownerId, QStringLiteral("Ada"));
        // Called without a user, this sets b-jan to zero. Its id must then be missing from the
        // lists below.
        f.db->deleteBatch(QStringLiteral("b-jan"), kItem);

        QStringList ids;
        for (const InventoryBatch &b : f.db->getBatchesForItem(kItem))
            ids << b.id;
        QCOMPARE(ids, QStringList({"b-old", "b-mar", "b-und"}));
        ids.clear();
        for (const InventoryBatch &b : f.db->getBatchesForItem(kItem, QStringLiteral("loc-a")))
            ids << b.id;
        QCOMPARE(ids, QStringList({"b-mar"}));
        ids.clear();
        for (const InventoryBatch &b : f.db->getAllBatches(f.bizId))
            ids << b.id;
        // Sorted here because the test makes no demand on the order of the business-wide list,
        // only on which batches are in it.
        ids.sort();
        QCOMPARE(ids, QStringList({"b-mar", "b-old", "b-und"}));
        // The emptied batch keeps its row.
        QCOMPARE(count(f, kBatches, QStringLiteral("id = 'b-jan' AND qty = 0")), 1);
        // At loc-a only the 2 of b-mar remain. With nullopt the sum covers all places and the
        // unplaced batch: 3 + 2 + 10 = 15.
        QCOMPARE(f.db->availableQtyAtLocation(kItem, QStringLiteral("loc-a")), 2);
        QCOMPARE(f.db->availableQtyAtLocation(kItem, std::nullopt), 15);
        QVERIFY(f.waitForBackground());
    }

    // An item's quantity and cost come from its batches; the cost set on the item itself counts
    // only while no batch has one.
    void itemFiguresAreDerived_data()
    {
        QTest::addColumn<QList<int>>("qtys");
        QTest::addColumn<QList<double>>("costs"); // below 0: no cost
        QTest::addColumn<int>("qty");
        QTest::addColumn<double>("cost");

        // The quantity is 10 + 30 + 5 = 45, but the batch without a cost is left out of the
        // average: (10 x 100 + 30 x 200) / 40 = 175.
        QTest::newRow("weighted over costed batches")
            << QList<int>{10, 30, 5} << QList<double>{100, 200, -1} << 45 << 175.0;
        // Without any batch cost to average, the 321 given to the item in the test body must
        // survive and not turn into zero.
        QTest::newRow("no batch costed keeps the item's cost") << QList<int>{4, 6} << QList<double>{-1, -1} << 10 << 321.0;
        QTest::newRow("one costed batch") << QList<int>{3} << QList<double>{250} << 3 << 250.0;
    }

    void itemFiguresAreDerived()
    {
        QFETCH(QList<int>, qtys);
        QFETCH(QList<double>, costs);
        QFETCH(int, qty);
        QFETCH(double, cost);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice"), 321));
        for (int i = 0; i < qtys.size(); ++i) {
            // A negative cost in the table becomes nullopt, which is not the same as a batch that
            // cost 0.
            f.db->addBatch(batch(QStringLiteral("b%1").arg(i), kItem, qtys.at(i), std::nullopt, nullptr,
                                 costs.at(i) < 0 ? std::nullopt : std::optional<double>(costs.at(i))));
        }
        QVERIFY(f.waitForBackground());
        const auto stored = f.db->getInventoryItemById(kItem);
        QCOMPARE(stored->qty, qty);
        QCOMPARE(stored->costPrice, cost);
    }

    // The rows separate a missing supplier ("-") from an empty one, since the store takes an
    // optional name and both must lead to the same request.
    void addBatchPlacesAndPushes_data()
    {
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<QString>("supplier"); // "-" for none
        QTest::addColumn<QString>("location"); // expected; empty for none

        QTest::newRow("default location, supplier named") << true << QStringLiteral("Dangote") << QStringLiteral("loc-main");
        // Here loc-side exists but is not the default, so the batch must stay without a location
        // instead of falling to the only one there is.
        QTest::newRow("no default location, empty supplier") << false << QString() << QString();
        QTest::newRow("no supplier") << true << QStringLiteral("-") << QStringLiteral("loc-main");
    }

    void addBatchPlacesAndPushes()
    {
        QFETCH(bool, withDefault);
        QFETCH(QString, supplier);
        QFETCH(QString, location);
        StoreFixture f;
        // Added before the default location, so that simply picking the first location would give
        // the wrong answer.
        addLocation(f, QStringLiteral("loc-side"));
        if (withDefault)
            addLocation(f, QStringLiteral("loc-main"), true);
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        const std::optional<QString> supplierName = supplier == QLatin1String("-") ? std::nullopt
                                                                                   : std::optional<QString>(supplier);
        // The batch names no location of its own; the store has to fill in the default, and the
        // row and the request must agree on it.
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 6, std::nullopt, "2026-05-07", 150.0), supplierName);
        QVERIFY(f.waitForBackground());

        const QVariant stored = f.value(kBatches, QStringLiteral("b1"), QStringLiteral("location_id"));
        // SQL NULL is turned into an empty string, to be compared with the empty entry of the
        // table.
        QCOMPARE(stored.isNull() ? QString() : stored.toString(), location);
        QCOMPARE(f.value(kBatches, QStringLiteral("b1"), QStringLiteral("expiry_date")).toString(),
                 QStringLiteral("2026-05-07"));
        QCOMPARE(f.value(kBatches, QStringLiteral("b1"), QStringLiteral("synced")).toInt(), 1);

        const auto sent = bodiesTo(f, QStringLiteral("/api/inventory/%1/batches/").arg(kItem));
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first();
        QCOMPARE(body.value("id").toString(), QStringLiteral("b1"));
        // A batch without a place is sent with location set to null; compare supplier_name below,
        // which is dropped when there is nothing to say.
        QCOMPARE(body.value("location").isNull(), location.isEmpty());
        QCOMPARE(body.value("qty").toInt(), 6);
        QCOMPARE(body.value("expiry_date").toString(), QStringLiteral("2026-05-07"));
        QCOMPARE(body.value("cost_price").toDouble(), 150.0);
        QVERIFY(body.value("batch_no").isNull());
        // The creation time is the one the batch was given, not the time of the push.
        QCOMPARE(body.value("created_at").toString(), QStringLiteral("2025-01-02T08:00:00.000"));
        QCOMPARE(body.contains("supplier_name"), supplierName && !supplierName->isEmpty());
        if (body.contains("supplier_name"))
            QCOMPARE(body.value("supplier_name").toString(), supplier);
    }

    // Setting a quantity outright discards how the stock was split up: the old batches go to zero,
    // and a positive figure becomes one new batch.
    void setItemQtyReplacesEveryBatch_data()
    {
        QTest::addColumn<int>("qty");
        QTest::newRow("to zero") << 0;
        QTest::newRow("to seven") << 7;
    }

    void setItemQtyReplacesEveryBatch()
    {
        QFETCH(int, qty);
        StoreFixture f;
        addLocation(f, QStringLiteral("loc-main"), true);
        seedFourBatches(f);
        // The cost, batch number and creation time belong to the new batch, so they have no effect
        // when the quantity is 0.
        f.db->setItemQty(kItem, qty, 55.0, QStringLiteral("LOT-9"), at("2025-02-03T10:00:00.000"));
        QVERIFY(f.waitForBackground());

        // The old batches are emptied wherever they were, including the one at loc-b and the one
        // with no location.
        QCOMPARE(batchQtys(f, kFourBatches), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(itemQty(f, kItem), qty);
        // Unlike adjustWarehouseStock, this call writes no audit entry.
        QCOMPARE(count(f, QStringLiteral("audit_log")), 0);
        const auto active = f.db->getBatchesForItem(kItem);
        // For zero no replacement is made, so no active batch is left.
        QCOMPARE(active.size(), qty > 0 ? 1 : 0);
        if (qty > 0) {
            QCOMPARE(active.first().qty, qty);
            QCOMPARE(active.first().locationId, std::optional<QString>(QStringLiteral("loc-main")));
            QCOMPARE(active.first().costPrice, std::optional<double>(55.0));
            QCOMPARE(active.first().batchNo, std::optional<QString>(QStringLiteral("LOT-9")));
            QCOMPARE(active.first().createdAt, at("2025-02-03T10:00:00.000"));
            // The new batch is the only one holding stock, so its 55 becomes the item's cost.
            QCOMPARE(f.db->getInventoryItemById(kItem)->costPrice, 55.0);
        }
    }

    // An audit entry is due only for a changed quantity; a new cost or expiry date alone is saved
    // and sent but not logged.
    void updateBatchAuditsAChangedQuantity_data()
    {
        QTest::addColumn<int>("newQty");
        QTest::addColumn<QString>("detail"); // empty: no audit entry
        QTest::newRow("quantity changed") << 8 << QStringLiteral("Batch quantity: 5 → 8");
        QTest::newRow("only the cost changed") << 5 << QString();
    }

    void updateBatchAuditsAChangedQuantity()
    {
        QFETCH(int, newQty);
        QFETCH(QString, detail);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 5, QStringLiteral("loc-a"), "2026-01-01", 100.0));
        QVERIFY(f.waitForBackground());

        InventoryBatch edited = batch(QStringLiteral("b1"), kItem, newQty, QStringLiteral("loc-a"), "2026-02-01", 120.0);
        // With nullopt in place of the batch as it was opened, there is nothing to compare with.
        // The request then carries the quantity, expiry date and cost together, even where the
        // quantity is still 5.
        f.db->updateBatch(std::nullopt, edited, f.ownerId, QStringLiteral("Ada"), f.bizId, QStringLiteral("Rice"));
        QVERIFY(f.waitForBackground());

        QCOMPARE(batchQty(f, QStringLiteral("b1")), newQty);
        QCOMPARE(itemQty(f, kItem), newQty);
        // With a single batch the weighted average is simply that batch's cost, so the edit must
        // show on the item at once.
        QCOMPARE(f.db->getInventoryItemById(kItem)->costPrice, 120.0);
        QCOMPARE(f.value(kBatches, QStringLiteral("b1"), QStringLiteral("synced")).toInt(), 1);
        // An empty text stands for no such entry, which is the case where only the cost changed.
        QCOMPARE(lastAuditDetail(f, QStringLiteral("batch_edit")), detail);
        const auto patched = bodiesTo(f, QStringLiteral("/api/inventory/batches/b1/"), "PATCH");
        QCOMPARE(patched.size(), 1);
        QCOMPARE(patched.first(), (QJsonObject{{"qty", newQty}, {"expiry_date", "2026-02-01"}, {"cost_price", 120.0}}));
    }

    // The batch form sends the service only the figures it changed: a
    // quantity left alone is not sent (another computer may have sold from
    // the batch), one typed in is; a form that changed nothing sends nothing.
    void batchFormSendsOnlyWhatItChanged_data()
    {
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QJsonObject>("sent"); // empty: no request

        QTest::newRow("quantity counted") << 8 << QStringLiteral("2026-01-01") << 100.0 << QJsonObject{{"qty", 8}};
        QTest::newRow("expiry only") << 5 << QStringLiteral("2026-02-01") << 100.0
                                     << QJsonObject{{"expiry_date", "2026-02-01"}};
        QTest::newRow("cost and quantity") << 3 << QStringLiteral("2026-01-01") << 120.0
                                           << QJsonObject{{"qty", 3}, {"cost_price", 120.0}};
        QTest::newRow("nothing changed") << 5 << QStringLiteral("2026-01-01") << 100.0 << QJsonObject();
    }

    void batchFormSendsOnlyWhatItChanged()
    {
        QFETCH(int, qty);
        QFETCH(QString, expiry);
        QFETCH(double, cost);
        QFETCH(QJsonObject, sent);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        // The state the form started from. updateBatch compares the edited batch with it to decide
        // which figures go into the request.
        const InventoryBatch opened = batch(QStringLiteral("b1"), kItem, 5, QStringLiteral("loc-a"), "2026-01-01", 100.0);
        f.db->addBatch(opened);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // The batch helper takes a C string, so the bytes are held in a variable that lives past
        // the call.
        const QByteArray expiryDate = expiry.toLatin1();
        const InventoryBatch edited =
            batch(QStringLiteral("b1"), kItem, qty, QStringLiteral("loc-a"), expiryDate.constData(), cost);
        f.db->updateBatch(opened, edited, f.ownerId, QStringLiteral("Ada"), f.bizId, QStringLiteral("Rice"));
        QVERIFY(f.waitForBackground());
        // Queued calls are sent as well before the requests are checked. For the row where nothing
        // changed, this shows that no request was left waiting either.
        waitTask(background::sendPendingCalls(*f.db));

        QCOMPARE(batchQty(f, QStringLiteral("b1")), qty);
        const auto patched = bodiesTo(f, QStringLiteral("/api/inventory/batches/b1/"), "PATCH");
        if (sent.isEmpty()) {
            QVERIFY(patched.isEmpty());
            return;
        }
        QCOMPARE(patched.size(), 1);
        // The whole body is compared, so a figure that was not changed but sent all the same fails
        // the test.
        QCOMPARE(patched.first(), sent);
    }

    // Deleting a batch sets its quantity to zero. The user's details are optional, and only with
    // them is an audit entry written.
    void deleteBatchEmptiesTheRow_data()
    {
        QTest::addColumn<bool>("withActor");
        QTest::newRow("by a user") << true;
        QTest::newRow("without an actor") << false;
    }

    void deleteBatchEmptiesTheRow()
    {
        QFETCH(bool, withActor);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 5, QStringLiteral("loc-a")));
        // A second batch that must not be touched; its 2 are what the item still has afterwards.
        f.db->addBatch(batch(QStringLiteral("b2"), kItem, 2, QStringLiteral("loc-a")));
        if (withActor)
            f.db->deleteBatch(QStringLiteral("b1"), kItem, f.ownerId, QStringLiteral("Ada"), f.bizId, QStringLiteral("Rice"));
        else
            f.db->deleteBatch(QStringLiteral("b1"), kItem);
        QVERIFY(f.waitForBackground());

        QCOMPARE(count(f, kBatches, QStringLiteral("id = 'b1' AND qty = 0")), 1);
        QCOMPARE(itemQty(f, kItem), 2);
        // The entry has to give the 5 the batch held before it was emptied, so that figure must be
        // read before the row is changed.
        QCOMPARE(lastAuditDetail(f, QStringLiteral("batch_delete")),
                 withActor ? QStringLiteral("Removed 5 unit(s) from stock") : QString());
        if (withActor) {
            const auto entry = f.db->getAuditLog(f.bizId).first();
            // The entry is filed under the batch type but carries the item's name, along with the
            // location the stock was removed from.
            QCOMPARE(entry.entityType, QStringLiteral("inventory_batch"));
            QCOMPARE(entry.entityName, std::optional<QString>(QStringLiteral("Rice")));
            QCOMPARE(entry.locationId, std::optional<QString>(QStringLiteral("loc-a")));
        }
        const auto patched = bodiesTo(f, QStringLiteral("/api/inventory/batches/b1/"), "PATCH");
        // The service gets a PATCH with a quantity of 0, with or without a user.
        QCOMPARE(patched, (QList<QJsonObject>{QJsonObject{{"qty", 0}}}));
    }

    // Each row breaks one condition of a transfer: a target other than the batch's own place, no
    // more than the 5 held, more than zero, and a batch that exists.
    void transferRefusals_data()
    {
        QTest::addColumn<QString>("batchId");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("qty");
        QTest::newRow("own location") << QStringLiteral("b1") << QStringLiteral("loc-a") << 2;
        QTest::newRow("more than held") << QStringLiteral("b1") << QStringLiteral("loc-b") << 6;
        QTest::newRow("zero") << QStringLiteral("b1") << QStringLiteral("loc-b") << 0;
        QTest::newRow("missing batch") << QStringLiteral("nope") << QStringLiteral("loc-b") << 1;
    }

    void transferRefusals()
    {
        QFETCH(QString, batchId);
        QFETCH(QString, target);
        QFETCH(int, qty);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 5, QStringLiteral("loc-a")));
        QVERIFY(f.waitForBackground());
        // The seed's own requests are dropped here, after the wait, so that the check for no
        // requests at all concerns the refused transfer alone.
        f.fake.clearRequests();

        QVERIFY(!f.db->transferBatch(batchId, target, qty, QStringLiteral("restock")));
        QVERIFY(f.waitForBackground());
        QCOMPARE(batchQty(f, QStringLiteral("b1")), 5);
        // A refused transfer must not leave an empty batch at the target either.
        QCOMPARE(count(f, kBatches), 1);
        QVERIFY(f.fake.requests().isEmpty());
    }

    // The local result is the same whether or not the service takes the call at once; only the
    // queue of pending calls differs.
    void transferMovesStockAndMarksTheTarget_data()
    {
        QTest::addColumn<bool>("serviceAccepts");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }

    void transferMovesStockAndMarksTheTarget()
    {
        QFETCH(bool, serviceAccepts);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 5, QStringLiteral("loc-a"), "2026-04-04", 130.0));
        QVERIFY(f.waitForBackground());
        // The count of -1 keeps the failure in place for as many tries as are made, so the call is
        // still queued when the test looks.
        if (!serviceAccepts)
            f.fake.scriptReply(QStringLiteral("/api/inventory/batches/b1/transfer/"), {.status = 500}, -1);

        QVERIFY(f.db->transferBatch(QStringLiteral("b1"), QStringLiteral("loc-b"), 3, QStringLiteral("to the shop")));
        QVERIFY(f.waitForBackground());

        // Of the 5, 3 move and 2 stay. The item total below remains 5, since a transfer changes
        // only where the stock is.
        QCOMPARE(batchQty(f, QStringLiteral("b1")), 2);
        const auto atTarget = f.db->getBatchesForItem(kItem, QStringLiteral("loc-b"));
        QCOMPARE(atTarget.size(), 1);
        QCOMPARE(atTarget.first().qty, 3);
        // The moved part keeps the expiry date and the cost of its source; otherwise the order of
        // deduction and the item's average would shift.
        QCOMPARE(atTarget.first().expiryDate->toIsoDate(), QStringLiteral("2026-04-04"));
        QCOMPARE(atTarget.first().costPrice, std::optional<double>(130.0));
        QVERIFY(!atTarget.first().batchNo);
        QCOMPARE(itemQty(f, kItem), 5);
        // Moved stock must never be pushed as a batch of its own: the move
        // waits in the outbox until the service has it; the source keeps its
        // push state.
        QCOMPARE(f.value(kBatches, atTarget.first().id, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f.value(kBatches, QStringLiteral("b1"), QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(count(f, QStringLiteral("pending_calls"), QStringLiteral("kind = 'transfer_batch'")),
                 serviceAccepts ? 0 : 1);
        // Only the source's own push went out as a batch.
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/inventory/item-rice/batches/"), "POST").size(), 1);
        const auto sent = bodiesTo(f, QStringLiteral("/api/inventory/batches/b1/transfer/"));
        // The number of requests is left open, because a refused transfer may be tried more than
        // once.
        QVERIFY(!sent.isEmpty());
        // It names the batch kept here, which the service keeps under the same id.
        QCOMPARE(sent.first(), (QJsonObject{{"to_location_id", "loc-b"},
                                            {"qty", 3},
                                            {"note", "to the shop"},
                                            {"target_batch_id", atTarget.first().id}}));
    }

    // Computer 2 sold 25 of a batch of 30 at Ikeja while computer 1 moved
    // 25 of it to Lekki. Asked first, the service refuses with a sentence
    // and nothing moves here. Unreached, the move is made here and queued
    // with the same key; the service's later refusal undoes it (the stock
    // back at Ikeja, no row left at Lekki) and names it with the item, the
    // quantity and both places, never with a status or a body.
    // The service moved the stock while this computer sold some of that
    // batch: the move is made here with what the batch holds, never a
    // failure that would have the cashier ask the service to move it again,
    // and it is not told to the service a second time.
    void aTransferTheServiceMadeIsMadeHereWithWhatIsLeft()
    {
        StoreFixture f;
        addLocation(f, QStringLiteral("Ikeja"), true);
        addLocation(f, QStringLiteral("Lekki"));
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice 50kg")));
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 30, QStringLiteral("Ikeja")));
        QVERIFY(f.waitForBackground());
        // The service makes the move of 25 first, under key-1. Nothing has been moved in the local
        // rows yet.
        QVERIFY(waitTask(f.db->transferBatchAtService(QStringLiteral("b1"), QStringLiteral("Lekki"), 25,
                                                      QStringLiteral("restock"), QStringLiteral("key-1"))));
        // The sale lowers the local batch from 30 to 20, less than the 25 the service has already
        // moved.
        QCOMPARE(f.db->deductFefo(kItem, 10, QStringLiteral("sold"), QStringLiteral("Sale QV-3"), std::nullopt), 10);
        f.fake.clearRequests();
        // The argument true says that the service has made this move. That is why asking for 25
        // succeeds with only 20 held, where transferRefusals expects false for more than the batch
        // has.
        QVERIFY(f.db->transferBatch(QStringLiteral("b1"), QStringLiteral("Lekki"), 25, QStringLiteral("restock"), true,
                                    QStringLiteral("key-1")));
        QCOMPARE(batchQty(f, QStringLiteral("b1")), 0);
        const auto lekki = f.db->getBatchesForItem(kItem, QStringLiteral("Lekki"));
        QCOMPARE(lekki.size(), 1);
        // All 20 that were left go to Lekki, and b1 ends at 0.
        QCOMPARE(lekki.first().qty, 20);
        QVERIFY(f.waitForBackground());
        // The move was recorded as already made, so it must not be queued for the service again.
        QVERIFY(f.fake.requestsTo(QStringLiteral("/api/inventory/batches/b1/transfer/")).isEmpty());
    }

    // The refusal can come at two moments: as a direct answer before anything is moved, or from
    // the queue after the move was made here.
    void aTransferTheServiceRefusesMovesNothing_data()
    {
        QTest::addColumn<bool>("reached");
        QTest::newRow("asked first") << true;
        QTest::newRow("refused later") << false;
    }
    void aTransferTheServiceRefusesMovesNothing()
    {
        QFETCH(bool, reached);
        StoreFixture f;
        QVERIFY(mostlySoldAtTheService(f));
        const QString transferPath = QStringLiteral("/api/inventory/batches/b1/transfer/");
        // A single 503 makes only the first attempt fail; the later one reaches the fake's own
        // check of the stock.
        if (!reached)
            f.fake.scriptReply(transferPath, {.status = 503}, 1);

        // Tells a refusal from a service that could not answer: a refusal throws an AppError with
        // a sentence for the user, while a 503 returns false without throwing.
        std::optional<QString> refusal;
        bool movedThere = false;
        try {
            movedThere = waitTask(f.db->transferBatchAtService(QStringLiteral("b1"), QStringLiteral("Lekki"), 25,
                                                               QStringLiteral("restock"), QStringLiteral("key-1")));
        } catch (const AppError &error) {
            refusal = error.message();
        }
        QVERIFY(!movedThere);
        if (reached) {
            // The 5 in the sentence is the service's figure, 30 less the 25 sold elsewhere; this
            // computer still counts 30.
            QCOMPARE(refusal.value_or(QString()),
                     QStringLiteral("The service refused to move 25 Rice 50kg from Ikeja to Lekki: that batch holds "
                                    "only 5 at Ikeja now, probably sold or moved on another computer. Nothing was "
                                    "moved; sync, then try again."));
            QVERIFY(f.waitForBackground());
            QCOMPARE(batchQty(f, QStringLiteral("b1")), 30);
            QCOMPARE(count(f, kBatches), 1);
            // A direct refusal is final, so nothing may be left in the queue to be tried later.
            QCOMPARE(count(f, QStringLiteral("pending_calls")), 0);
            return;
        }
        QVERIFY(!refusal);
        // movedThere is false here, so the move is made locally and queued. It reuses key-1, which
        // ties the queued try to the first one.
        QVERIFY(f.db->transferBatch(QStringLiteral("b1"), QStringLiteral("Lekki"), 25, QStringLiteral("restock"),
                                    movedThere, QStringLiteral("key-1")));
        // This 5 is the local sum, 30 - 25. The same figure after the refusal has another source,
        // namely what the service holds.
        QCOMPARE(batchQty(f, QStringLiteral("b1")), 5);
        QCOMPARE(f.db->getBatchesForItem(kItem, QStringLiteral("Lekki")).size(), 1);
        // Sends the queued transfer. The service has only 5 of the 25 asked for, and its refusal
        // sets off the undoing.
        waitTask(background::drainPendingCalls(*f.db));
        QVERIFY(f.waitForBackground());

        // Undone, the batch shows what the service holds at once: the 5
        // another computer left, not this computer's older 30.
        QCOMPARE(batchQty(f, QStringLiteral("b1")), 5);
        // The row made at Lekki must be gone altogether, not merely set to zero as a deleted batch
        // would be.
        QCOMPARE(count(f, kBatches, QStringLiteral("location_id = 'Lekki'")), 0);
        QCOMPARE(itemQty(f, kItem), 5);
        const QString line = QStringLiteral(
            "Transfer undone: the service refused to move 25 Rice 50kg from Ikeja to Lekki, probably because that "
            "stock was sold or moved on another computer meanwhile. Nothing was moved: check what Ikeja holds now "
            "and transfer again if it is still needed.");
        // The same sentence must appear both in the list of refused transfers and in the wider
        // list of refused calls.
        QCOMPARE(f.db->refusedTransferLines(f.bizId), QStringList{line});
        QCOMPARE(f.db->refusedCallLines(f.bizId), QStringList{line});
        // Both tries went as one request.
        const QList<FakeService::Request> tries = f.fake.requestsTo(transferPath, "POST");
        // One try got the 503 and the other the refusal. The same key on both lets the service see
        // them as one transfer, so a move that did go through would not be made twice.
        QCOMPARE(tries.size(), 2);
        for (const FakeService::Request &attempt : tries)
            QCOMPARE(attempt.header("Idempotency-Key"), QByteArray("key-1"));
    }

    // The waybill made for a transfer the service refuses later is
    // cancelled with it, here and at the service, and the transfer's
    // sentence names it; one made after the refusal came is stored
    // cancelled.
    void anUndoneTransferCancelsItsWaybill_data()
    {
        QTest::addColumn<bool>("madeAfterTheRefusal");
        QTest::newRow("made while the transfer waits") << false;
        QTest::newRow("made after the refusal") << true;
    }
    void anUndoneTransferCancelsItsWaybill()
    {
        QFETCH(bool, madeAfterTheRefusal);
        StoreFixture f;
        QVERIFY(mostlySoldAtTheService(f));
        const QString transferPath = QStringLiteral("/api/inventory/batches/b1/transfer/");
        // The service stays unavailable until clearScripts, so the transfer is still undecided
        // while the first kind of waybill is made.
        f.fake.scriptReply(transferPath, {.status = 503}, -1);
        QVERIFY(f.db->transferBatch(QStringLiteral("b1"), QStringLiteral("Lekki"), 25, QStringLiteral("restock"), false,
                                    QStringLiteral("key-1")));
        Waybill waybill;
        waybill.id = QStringLiteral("wb-move");
        waybill.bizId = f.bizId;
        waybill.ref = QStringLiteral("WB-12345678");
        waybill.fromLocationId = QStringLiteral("Ikeja");
        waybill.toLocationId = QStringLiteral("Lekki");
        waybill.items = {WaybillItem{std::nullopt, QStringLiteral("Rice 50kg"), 25, QStringLiteral("Bag"), std::nullopt}};
        waybill.createdAt = at("2025-04-01T11:00:00.000");
        // Here the waybill is stored while its transfer waits, so the later refusal has to find
        // it. The key links the two.
        if (!madeAfterTheRefusal)
            f.db->addTransferWaybill(waybill, QStringLiteral("key-1"));
        QVERIFY(f.waitForBackground());
        // From here the service answers for itself again, and draining the queue brings the
        // refusal.
        f.fake.clearScripts();
        waitTask(background::drainPendingCalls(*f.db));
        // Here the refusal is already known when the waybill arrives. The store has to recognise
        // the key and save the waybill as cancelled from the start.
        if (madeAfterTheRefusal)
            f.db->addTransferWaybill(waybill, QStringLiteral("key-1"));
        QVERIFY(f.waitForBackground());

        QCOMPARE(batchQty(f, QStringLiteral("b1")), 5);
        // value(0) gives a default waybill when the list is empty, so a missing row fails the
        // comparison instead of stopping the run.
        QCOMPARE(f.db->getWaybills(f.bizId).value(0).status, Waybill::statusCancelled);
        const QList<QJsonObject> pushed = bodiesTo(f, QStringLiteral("/api/inventory/waybills/"));
        QVERIFY(!pushed.isEmpty());
        // Only the last body counts, because a waybill made early may have been pushed once before
        // it was cancelled.
        QCOMPARE(pushed.constLast().value(QStringLiteral("status")).toString(), Waybill::statusCancelled);
        QCOMPARE(f.value(QStringLiteral("waybills"), waybill.id, QStringLiteral("synced")).toInt(), 1);
        const QString named = QStringLiteral(
            "Transfer undone: the service refused to move 25 Rice 50kg from Ikeja to Lekki, probably because that "
            "stock was sold or moved on another computer meanwhile. Nothing was moved: check what Ikeja holds now "
            "and transfer again if it is still needed.");
        // A waybill made after the refusal is not named, since it did not exist when the transfer
        // was undone.
        QCOMPARE(f.db->refusedTransferLines(f.bizId),
                 QStringList{madeAfterTheRefusal ? named : named + QStringLiteral(" Its waybill WB-12345678 is cancelled.")});
        // A cancelled shipment cannot be received.
        QVERIFY_THROWS_EXCEPTION(AppError, f.db->receiveWaybillAtBranch(waybill, std::nullopt, std::nullopt));
    }

    // The figures are for loc-w, which holds 6 + 4 = 10 in two batches. An empty action means that
    // the call uses the default action and prefix.
    void adjustWarehouseStock_data()
    {
        QTest::addColumn<int>("newQty");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("detail"); // empty: nothing written
        QTest::addColumn<QString>("deductNote");

        QTest::newRow("same figure") << 10 << QString() << QString() << QString() << QString();
        // A lower count is told to the service as a deduction of the difference, here 10 - 7 = 3,
        // with its own note.
        QTest::newRow("counted lower") << 7 << QString() << QString() << QStringLiteral("Warehouse quantity: 10 → 7")
                                       << QStringLiteral("Stock correction: 10 → 7");
        // A higher count is audited too, but must not produce a deduction.
        QTest::newRow("counted higher") << 13 << QString() << QString()
                                        << QStringLiteral("Warehouse quantity: 10 → 13") << QString();
        // The action and prefix given change only the audit entry; the note sent with the
        // deduction keeps its usual wording.
        QTest::newRow("stock count") << 4 << QStringLiteral("stock_count_correction") << QStringLiteral("Stock count")
                                     << QStringLiteral("Stock count: 10 → 4") << QStringLiteral("Stock correction: 10 → 4");
    }

    void adjustWarehouseStock()
    {
        QFETCH(int, newQty);
        QFETCH(QString, action);
        QFETCH(QString, prefix);
        QFETCH(QString, detail);
        QFETCH(QString, deductNote);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 6, QStringLiteral("loc-w"), "2026-01-01"));
        f.db->addBatch(batch(QStringLiteral("b2"), kItem, 4, QStringLiteral("loc-w"), "2026-06-01"));
        // Stock at another location, which must stay at 9 and yet be part of the item's total.
        f.db->addBatch(batch(QStringLiteral("b3"), kItem, 9, QStringLiteral("loc-x")));
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        if (action.isEmpty())
            f.db->adjustWarehouseStock(f.ownerId, QStringLiteral("Ada"), f.bizId, kItem, QStringLiteral("Rice"),
                                       QStringLiteral("loc-w"), newQty);
        else
            f.db->adjustWarehouseStock(f.ownerId, QStringLiteral("Ada"), f.bizId, kItem, QStringLiteral("Rice"),
                                       QStringLiteral("loc-w"), newQty, action, prefix);
        QVERIFY(f.waitForBackground());

        QCOMPARE(f.db->availableQtyAtLocation(kItem, QStringLiteral("loc-w")), newQty);
        QCOMPARE(f.db->availableQtyAtLocation(kItem, QStringLiteral("loc-x")), 9);
        QCOMPARE(itemQty(f, kItem), newQty + 9);
        QCOMPARE(lastAuditDetail(f, action.isEmpty() ? QStringLiteral("warehouse_stock_adjust") : action), detail);
        QCOMPARE(count(f, QStringLiteral("audit_log")), detail.isEmpty() ? 0 : 1);
        const auto told = bodiesTo(f, QStringLiteral("/api/inventory/%1/deduct/").arg(kItem));
        QCOMPARE(told.size(), deductNote.isEmpty() ? 0 : 1);
        if (!deductNote.isEmpty()) {
            QCOMPARE(told.first().value("note").toString(), deductNote);
            QCOMPARE(told.first().value("kind").toString(), QStringLiteral("adjusted"));
        }
        // Counting the same figure is no change at all: beyond the missing deduction, no request
        // of any kind may go out.
        if (newQty == 10)
            QVERIFY(f.fake.requests().isEmpty());
    }

    void inventoryLossBooksItsCost_data()
    {
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("note");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QString>("description");

        // The first 3 come from b1 at 100 each and the other 2 from b2, which has no cost and
        // takes the fallback of 50: 300 + 100 = 400.
        QTest::newRow("costed then fallback") << 5 << QStringLiteral("leaked") << 400.0
                                              << QStringLiteral("Damaged: 5 x Rice — leaked");
        // Asking for 9 takes the 7 there are: 3 x 100 + 4 x 50 = 500. The description gives 7, and
        // without a note its dash is left out.
        QTest::newRow("more than held, no note") << 9 << QString() << 500.0 << QStringLiteral("Damaged: 7 x Rice");
    }

    void inventoryLossBooksItsCost()
    {
        QFETCH(int, qty);
        QFETCH(QString, note);
        QFETCH(double, cost);
        QFETCH(QString, description);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 3, std::nullopt, "2026-01-01", 100.0));
        f.db->addBatch(batch(QStringLiteral("b2"), kItem, 4, std::nullopt, "2026-06-01"));
        QVERIFY(f.waitForBackground());

        // Starts at a value no loss can have, so a call that fails to set it is noticed.
        int lost = -1;
        QCOMPARE(f.db->recordInventoryLoss(kItem, qty, f.ownerId, QStringLiteral("Ada"), f.bizId, 50, QStringLiteral("Rice"),
                                           note, QStringLiteral("Damaged"), &lost),
                 cost);
        QCOMPARE(lost, std::min(qty, 7)); // what was really taken
        QVERIFY(f.waitForBackground());

        const auto expenses = f.db->getExpenses(f.bizId);
        QCOMPARE(expenses.size(), 1);
        QCOMPARE(expenses.first().description, description);
        QCOMPARE(expenses.first().category, QStringLiteral("Inventory Loss"));
        QCOMPARE(expenses.first().amount, cost);
        // No location was passed, so the expense belongs to the business as a whole.
        QVERIFY(!expenses.first().locationId);
        // The audit text is the expense description followed by the cost to two decimals, for
        // example "(cost 400.00)".
        QCOMPARE(lastAuditDetail(f, QStringLiteral("inventory_loss")),
                 description + QStringLiteral(" (cost %1)").arg(cost, 0, 'f', 2));
        // Lowered batches keep their push state.
        QCOMPARE(f.value(kBatches, QStringLiteral("b1"), QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(itemQty(f, kItem), std::max(0, 7 - qty));
        const auto told = bodiesTo(f, QStringLiteral("/api/inventory/%1/record-loss/").arg(kItem));
        QCOMPARE(told.size(), 1);
        // The service gets the quantity really taken, 7 and not 9, so that both sides lower their
        // stock by the same amount. An empty note is sent as an empty string.
        QCOMPARE(told.first(), (QJsonObject{{"qty", std::min(qty, 7)}, {"reason", "Damaged"}, {"note", note}}));
    }

    // A loss recorded at a branch comes from that branch's batches, here
    // and on the service, and is that branch's expense; the earlier expiry
    // held elsewhere stays.
    void inventoryLossAtABranchComesFromThere()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        // Expires before the batches at loc-x, so a loss that ignored the location would take from
        // here first.
        f.db->addBatch(batch(QStringLiteral("b-w"), kItem, 3, QStringLiteral("loc-w"), "2026-01-01", 100.0));
        f.db->addBatch(batch(QStringLiteral("b-x1"), kItem, 2, QStringLiteral("loc-x"), "2026-03-01", 120.0));
        f.db->addBatch(batch(QStringLiteral("b-x2"), kItem, 4, QStringLiteral("loc-x"), "2026-06-01"));
        QVERIFY(f.waitForBackground());

        int lost = -1;
        // loc-x holds 2 + 4 = 6 of the 9 asked for. Their cost is 2 x 120 plus 4 at the fallback
        // of 50, which makes 440.
        QCOMPARE(f.db->recordInventoryLoss(kItem, 9, f.ownerId, QStringLiteral("Ada"), f.bizId, 50,
                                           QStringLiteral("Rice"), QString(), QStringLiteral("Lost/Stolen"), &lost,
                                           QStringLiteral("loc-x")),
                 2 * 120.0 + 4 * 50.0);
        QCOMPARE(lost, 6);
        QVERIFY(f.waitForBackground());
        QCOMPARE(batchQty(f, QStringLiteral("b-w")), 3);
        QCOMPARE(batchQty(f, QStringLiteral("b-x1")), 0);
        QCOMPARE(batchQty(f, QStringLiteral("b-x2")), 0);
        QCOMPARE(itemQty(f, kItem), 3);
        const auto expenses = f.db->getExpenses(f.bizId);
        QCOMPARE(expenses.size(), 1);
        QCOMPARE(expenses.first().locationId, std::optional<QString>(QStringLiteral("loc-x")));

        const auto told = bodiesTo(f, QStringLiteral("/api/inventory/%1/record-loss/").arg(kItem));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first(), (QJsonObject{{"qty", 6}, {"reason", "Lost/Stolen"}, {"note", ""}, {"location_id", "loc-x"}}));
        // Collects the quantities the fake service now holds for this item, by batch id. They must
        // match the local rows, which proves that the service took the loss from the same branch.
        QHash<QString, qint64> held;
        for (const QJsonObject &stored : f.fake.collection(QStringLiteral("/api/inventory/"))) {
            if (stored.value(QStringLiteral("id")).toString() != kItem)
                continue;
            for (const QJsonValue &b : stored.value(QStringLiteral("batches")).toArray())
                held.insert(b.toObject().value(QStringLiteral("id")).toString(),
                            b.toObject().value(QStringLiteral("qty")).toInteger());
        }
        QCOMPARE(held, (QHash<QString, qint64>{{"b-w", 3}, {"b-x1", 0}, {"b-x2", 0}}));
    }

    // A count at one location: matching items are left alone, the others
    // set to their count, and one summary entry, all in one step; a
    // failure writes none of it.
    void stockCountCorrectsOneLocation()
    {
        StoreFixture f;
        const QString beans = QStringLiteral("item-beans");
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        f.db->upsertInventoryItem(item(f.bizId, beans, QStringLiteral("Beans")));
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 10, QStringLiteral("loc-w")));
        f.db->addBatch(batch(QStringLiteral("b2"), beans, 3, QStringLiteral("loc-w")));
        f.db->addBatch(batch(QStringLiteral("b3"), beans, 8, QStringLiteral("loc-x")));
        QVERIFY(f.waitForBackground());
        // The last figure is the count: Rice matches its 10, while Beans has 3 on record and 1
        // counted.
        const QList<AppDatabase::CountedItem> counted{{kItem, QStringLiteral("Rice"), 10},
                                                      {beans, QStringLiteral("Beans"), 1}};

        // With audit entries refused, the count fails at a point where a correction may already
        // have been written.
        refuseInserts(f, QStringLiteral("audit_log"));
        QVERIFY_THROWS_EXCEPTION(std::exception, f.db->submitStockCount(f.ownerId, QStringLiteral("Ada"), f.bizId,
                                                                         QStringLiteral("loc-w"), counted));
        // Still 3, so the correction to 1 was rolled back together with the failed entry.
        QCOMPARE(f.db->availableQtyAtLocation(beans, QStringLiteral("loc-w")), 3);
        f.sql().exec(QStringLiteral("DROP TRIGGER refuse_audit_log"));

        const AppDatabase::StockCountOutcome outcome =
            f.db->submitStockCount(f.ownerId, QStringLiteral("Ada"), f.bizId, QStringLiteral("loc-w"), counted);
        QVERIFY(f.waitForBackground());
        QCOMPARE(outcome.matched, 1);
        // The outcome counts items, not units: one item was corrected, although 2 units were taken
        // off.
        QCOMPARE(outcome.corrected, 1);
        QCOMPARE(f.db->availableQtyAtLocation(kItem, QStringLiteral("loc-w")), 10);
        QCOMPARE(f.db->availableQtyAtLocation(beans, QStringLiteral("loc-w")), 1);
        QCOMPARE(f.db->availableQtyAtLocation(beans, QStringLiteral("loc-x")), 8);
        QCOMPARE(lastAuditDetail(f, QStringLiteral("stock_count_correction")), QStringLiteral("Stock count: 3 → 1"));
        QCOMPARE(lastAuditDetail(f, QStringLiteral("stock_count")),
                 QStringLiteral("2 item(s) counted, 1 variance(s) corrected"));
        // One entry for the Beans correction and one for the summary; the matching item gets none.
        QCOMPARE(count(f, QStringLiteral("audit_log")), 2);
    }

    // The item exists but has no batch, so the call returns a cost of 0 and must write no expense
    // for nothing, no audit entry and no request.
    void inventoryLossWithoutStockBooksNothing()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        QCOMPARE(f.db->recordInventoryLoss(kItem, 3, f.ownerId, QStringLiteral("Ada"), f.bizId, 50, QStringLiteral("Rice"),
                                           QString(), QStringLiteral("Damaged")),
                 0.0);
        QVERIFY(f.waitForBackground());
        QCOMPARE(count(f, QStringLiteral("expenses")), 0);
        QCOMPARE(count(f, QStringLiteral("audit_log")), 0);
        QVERIFY(f.fake.requests().isEmpty());
    }

    void aFailedBookingLeavesTheStockAsItWas()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, kItem, QStringLiteral("Rice")));
        f.db->addBatch(batch(QStringLiteral("b1"), kItem, 6, std::nullopt, nullptr, 100.0));
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        // Makes the audit entry of the loss fail, so the stock and the expense belonging to the
        // same booking have to be undone with it.
        refuseInserts(f, QStringLiteral("audit_log"));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 f.db->recordInventoryLoss(kItem, 4, f.ownerId, QStringLiteral("Ada"), f.bizId, 0,
                                                           QStringLiteral("Rice"), QString(), QStringLiteral("Damaged")));
        QVERIFY(f.waitForBackground());
        QCOMPARE(batchQty(f, QStringLiteral("b1")), 6);
        QCOMPARE(itemQty(f, kItem), 6);
        QCOMPARE(count(f, QStringLiteral("expenses")), 0);
        // Nothing may reach the service from a booking that was rolled back, so its call can go
        // out only once the local change is committed.
        QVERIFY(f.fake.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreBatches)
#include "tst_store_batches.moc"
