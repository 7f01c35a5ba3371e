/*
 * Checks the life of a waybill in the store: goods received from a supplier, stock sent from a
 * warehouse, and its receipt at a branch. Each store test builds its own fixture, seeds locations,
 * items and batches, calls the store and then compares three things: the returned waybill, the
 * local rows and the request bodies the fake service recorded. Requests go out in the background,
 * so a test waits for that work before it reads or clears the recorded requests. The waybill
 * returned by a dispatch is the input for the receipt.
 */
#include "core/storage/stock_lines.h"
#include "shared/models/waybill.h"
#include "support/stock_rows.h"

#include "core/storage/insufficient_material.h"

#include <QJsonArray>
#include <QTest>

using namespace stockrows;

namespace {

const QString kRice = QStringLiteral("item-rice");
const QString kWarehouse = QStringLiteral("wh-1");
const QString kBranch = QStringLiteral("br-1");
// Optional so that it can be passed to the store and compared with the waybill's optional staff
// fields without a conversion.
const std::optional<QString> kStaff = QStringLiteral("staff-1");
const std::optional<QString> kStaffName = QStringLiteral("Bola");

// Rice at the warehouse: 3 expiring in March at 100, 5 expiring in June at 120.
void seedWarehouse(StoreFixture &f)
{
    // The locations and the item come before the batches that refer to them. The two batches make
    // 8 bags in all, the number the tests below count from.
    addLocation(f, kWarehouse, false, Location::typeWarehouse);
    addLocation(f, kBranch, true);
    f.db->upsertInventoryItem(item(f.bizId, kRice, QStringLiteral("Rice")));
    f.db->addBatch(batch(QStringLiteral("b-mar"), kRice, 3, kWarehouse, "2030-03-10", 100.0));
    f.db->addBatch(batch(QStringLiteral("b-jun"), kRice, 5, kWarehouse, "2030-06-10", 120.0));
}

// Sends one line of rice from the warehouse to the branch and returns the waybill, still in
// transit, for a test to check or to hand on to receiveWaybillAtBranch.
Waybill dispatchRice(StoreFixture &f, int qty)
{
    // The line carries no cost price. The one found later on the waybill comes from the batches
    // the stock was taken from.
    return f.db->dispatchWaybillFromWarehouse(f.bizId, kWarehouse, {{kRice, QStringLiteral("Rice"), QStringLiteral("Bag"), qty}},
                                              QStringLiteral("weekly"), kStaff, kStaffName, kBranch);
}

} // namespace

class TestStoreWaybills : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test, a failed one included, so a clock fixed in one test does
    // not reach the next.
    void cleanup() { setClockForTesting(nullptr); }

    // The reference is cut from the digits of the millisecond time: 1797195600000 loses 17971 and
    // leaves 95600000. The second time leaves only zeros, which must all be kept, so the rest is
    // handled as text and not as a number.
    void referenceDropsTheFirstFiveDigits()
    {
        QCOMPARE(AppDatabase::generateWaybillRef(DateTime::fromMSecsSinceEpoch(1797195600000)),
                 QStringLiteral("WB-95600000"));
        QCOMPARE(AppDatabase::generateWaybillRef(DateTime::fromMSecsSinceEpoch(1000000000000)),
                 QStringLiteral("WB-00000000"));
    }

    void goodsFromASupplierArriveAtTheWarehouse()
    {
        // The clock is fixed before the store does anything, so the reference and the receipt time
        // can be compared for equality further down.
        const DateTime now = at("2025-04-01T11:00:00.000");
        fixClock(now);
        StoreFixture f;
        addLocation(f, kWarehouse, false, Location::typeWarehouse);
        f.db->upsertInventoryItem(item(f.bizId, kRice, QStringLiteral("Rice")));
        // One line names an existing item by id and has a cost price. The other has neither, so
        // the store has to create the item and leave its cost open.
        WarehouseCartLine known{kRice, QStringLiteral("Rice"), QStringLiteral("Bag"), std::nullopt, 10, 900.0};
        WarehouseCartLine fresh{std::nullopt, QStringLiteral("Palm Oil"), QStringLiteral("Tin"), std::nullopt, 4, std::nullopt};
        const Waybill waybill = f.db->receiveGoodsAtWarehouse(f.bizId, {known, fresh}, kWarehouse, QStringLiteral("PO 12"),
                                                             kStaff, kStaffName, QStringLiteral("Dangote"));
        QVERIFY(f.waitForBackground());

        // The new item got its id inside the store, so the test finds it by name. Category and low
        // alert are not in the line: they are the defaults the store fills in.
        const auto oil = f.db->findItemByName(f.bizId, QStringLiteral("Palm Oil"));
        QVERIFY(oil.has_value());
        QCOMPARE(oil->category, QStringLiteral("Uncategorized"));
        QCOMPARE(oil->lowAlert, 5);
        QCOMPARE(oil->unit, QStringLiteral("Tin"));
        QCOMPARE(oil->qty, 4);
        QCOMPARE(itemQty(f, kRice), 10);
        QCOMPARE(f.db->availableQtyAtLocation(oil->id, kWarehouse), 4);
        QCOMPARE(f.db->getInventoryItemById(kRice)->costPrice, 900.0);
        // Each received line becomes one batch, sent under the path of its own item, so the new
        // item's generated id is already in use there.
        const auto riceBatches = bodiesTo(f, QStringLiteral("/api/inventory/%1/batches/").arg(kRice));
        const auto oilBatches = bodiesTo(f, QStringLiteral("/api/inventory/%1/batches/").arg(oil->id));
        QCOMPARE(riceBatches.size(), 1);
        QCOMPARE(oilBatches.size(), 1);
        QCOMPARE(riceBatches.first().value("supplier_name").toString(), QStringLiteral("Dangote"));
        QCOMPARE(oilBatches.first().value("location").toString(), kWarehouse);

        const auto stored = f.db->getWaybills(f.bizId);
        QCOMPARE(stored.size(), 1);
        // Comparing the whole JSON catches a field that is lost or changed on its way through the
        // database.
        QCOMPARE(stored.first().toJson(), waybill.toJson());
        QCOMPARE(waybill.status, Waybill::statusReceived);
        QCOMPARE(waybill.ref, AppDatabase::generateWaybillRef(now));
        QCOMPARE(waybill.fromSupplierName, QStringLiteral("Dangote"));
        // A supplier is not a location, so the origin is given by name only and the location id
        // stays empty.
        QVERIFY(!waybill.fromLocationId);
        QCOMPARE(waybill.toLocationId, std::optional<QString>(kWarehouse));
        QCOMPARE(waybill.staffName, kStaffName);
        // Goods from a supplier are received the moment they are entered: the person entering them
        // is also the receiver, and the waybill skips the in-transit state.
        QCOMPARE(waybill.receivedByStaffId, kStaff);
        QCOMPARE(waybill.receivedAt, std::optional<DateTime>(now));
        QCOMPARE(waybill.items.size(), 2);
        QCOMPARE(waybill.items.at(1).itemId, std::optional<QString>(oil->id));
        // An unknown cost stays empty. Storing 0 instead would make the goods look free.
        QVERIFY(!waybill.items.at(1).costPrice);
        // The flag is 1 only because the background push has finished, which the wait above
        // ensures.
        QCOMPARE(f.value(QStringLiteral("waybills"), waybill.id, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/inventory/waybills/")).first().value("ref").toString(), waybill.ref);
    }

    // Four bags are taken by expiry date: all 3 of the March batch, then 1 of the June batch,
    // which keeps 4.
    void dispatchTakesFirstExpiryAndStaysInTransit()
    {
        StoreFixture f;
        seedWarehouse(f);
        QVERIFY(f.waitForBackground());
        // Seeding sends requests of its own. They are dropped once they have all arrived, so what
        // is recorded later belongs to the dispatch.
        f.fake.clearRequests();

        const Waybill waybill = dispatchRice(f, 4);
        QVERIFY(f.waitForBackground());
        QCOMPARE(batchQty(f, QStringLiteral("b-mar")), 0);
        QCOMPARE(batchQty(f, QStringLiteral("b-jun")), 4);
        // Stock on the way counts at neither place: of the 8 bags, 4 remain in the item's total
        // until the branch receives the rest.
        QCOMPARE(itemQty(f, kRice), 4);
        QCOMPARE(waybill.status, Waybill::statusInTransit);
        QCOMPARE(waybill.items.size(), 1);
        QCOMPARE(waybill.items.first().qty, 4);
        // The line takes the cost of the first batch used, 100, although the fourth bag came from
        // the batch at 120. It is not the average, which would be 105.
        QCOMPARE(waybill.items.first().costPrice, std::optional<double>(100.0));
        QCOMPARE(waybill.fromLocationId, std::optional<QString>(kWarehouse));
        QCOMPARE(waybill.toLocationId, std::optional<QString>(kBranch));
        QVERIFY(!waybill.receivedAt);
        QVERIFY(!waybill.receivedByStaffId);
        // The service is told the dispatch, waybill and all, with what left
        // which batch here; no deduction of its own, no push of the waybill.
        QVERIFY(bodiesTo(f, QStringLiteral("/api/inventory/%1/deduct/").arg(kRice)).isEmpty());
        QVERIFY(bodiesTo(f, QStringLiteral("/api/inventory/waybills/")).isEmpty());
        const auto told = bodiesTo(f, QStringLiteral("/api/inventory/waybills/dispatch/"));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().value("id").toString(), waybill.id);
        QCOMPARE(told.first().value("from_location").toString(), kWarehouse);
        QCOMPARE(told.first().value("to_location").toString(), kBranch);
        QCOMPARE(told.first().value("items").toArray().first().toObject().value("qty").toInt(), 4);
        QCOMPARE(told.first().value("taken").toArray(),
                 (QJsonArray{QJsonObject{{"batch_id", "b-mar"}, {"qty", 3}}, QJsonObject{{"batch_id", "b-jun"}, {"qty", 1}}}));
        QCOMPARE(f.db->getWaybills(f.bizId).size(), 1);
        QCOMPARE(f.value(QStringLiteral("waybills"), waybill.id, QStringLiteral("synced")).toInt(), 1);
    }

    void dispatchBeyondTheWarehouseIsRefused_data()
    {
        QTest::addColumn<QList<int>>("lines"); // quantities of rice lines
        QTest::addColumn<QString>("message");
        QTest::newRow("one line too many") << QList<int>{9} << QStringLiteral("Rice: need 9, only 8 in stock");
        // Each line alone would fit into the 8 in stock. The store has to add up the lines of one
        // item, 5 + 4 = 9, before it compares.
        QTest::newRow("two lines together too many") << QList<int>{5, 4} << QStringLiteral("Rice: need 9, only 8 in stock");
        QTest::newRow("zero") << QList<int>{0} << QStringLiteral("Quantity must be greater than 0");
        // The first line is valid, so this row shows that a bad later line stops the whole
        // dispatch before any stock moves.
        QTest::newRow("negative after a good line") << QList<int>{2, -3} << QStringLiteral("Quantity must be greater than 0");
    }

    void dispatchBeyondTheWarehouseIsRefused()
    {
        QFETCH(QList<int>, lines);
        QFETCH(QString, message);
        StoreFixture f;
        seedWarehouse(f);
        // With these 20 the item has 28 bags in all, so a check against the item's total would let
        // 9 through. Only the warehouse's 8 may count.
        f.db->addBatch(batch(QStringLiteral("b-branch"), kRice, 20, kBranch)); // not the warehouse's
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        QList<WarehouseDispatchLine> dispatch;
        for (int qty : lines)
            dispatch.append({kRice, QStringLiteral("Rice"), QStringLiteral("Bag"), qty});
        // Caught by hand because the message is checked too, not just the type of the exception.
        try {
            f.db->dispatchWaybillFromWarehouse(f.bizId, kWarehouse, dispatch, QString(), kStaff, kStaffName, kBranch);
            QFAIL("the dispatch was not refused");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), message);
        }
        // Waiting first gives a request sent by mistake the time to show up. Then the stock, the
        // waybill table and the request log must all be untouched.
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.db->availableQtyAtLocation(kRice, kWarehouse), 8);
        QCOMPARE(count(f, QStringLiteral("waybills")), 0);
        QVERIFY(f.fake.requests().isEmpty());
    }

    // The item's total goes from 8 to 2 on dispatch and back to 8 on receipt, with 6 now at the
    // branch.
    void receivingAtTheBranchAddsTheStockOnce()
    {
        StoreFixture f;
        seedWarehouse(f);
        const Waybill sent = dispatchRice(f, 6);
        QCOMPARE(itemQty(f, kRice), 2);

        f.db->receiveWaybillAtBranch(sent, QStringLiteral("staff-2"), QStringLiteral("Chidi"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.db->availableQtyAtLocation(kRice, kBranch), 6);
        QCOMPARE(itemQty(f, kRice), 8);
        // The 6 bags left two warehouse batches, 3 from each, but arrive as a single batch at the
        // cost on the waybill line.
        const auto atBranch = f.db->getBatchesForItem(kRice, kBranch);
        QCOMPARE(atBranch.size(), 1);
        QCOMPARE(atBranch.first().costPrice, std::optional<double>(100.0));
        const Waybill stored = f.db->getWaybills(f.bizId).first();
        QCOMPARE(stored.status, Waybill::statusReceived);
        QCOMPARE(stored.receivedByStaffId, std::optional<QString>(QStringLiteral("staff-2")));
        QCOMPARE(stored.receivedByStaffName, std::optional<QString>(QStringLiteral("Chidi")));
        QVERIFY(stored.receivedAt.has_value());
        // The batch added here is the service's too: it goes with the
        // receipt under its id, never as a push of new stock.
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/inventory/waybills/%1/receive/").arg(sent.id)),
                 (QList<QJsonObject>{QJsonObject{{"received_by_staff_id", "staff-2"},
                                                 {"received_by_staff_name", "Chidi"},
                                                 {"batches", QJsonArray{QJsonObject{{"id", atBranch.first().id},
                                                                                    {"item_id", kRice},
                                                                                    {"qty", 6},
                                                                                    {"cost_price", 100.0}}}}}}));
        // The requests were not cleared after seeding, so the two are the seeded warehouse
        // batches. A third would mean the branch batch was pushed as new stock.
        QVERIFY(bodiesTo(f, QStringLiteral("/api/inventory/%1/batches/").arg(kRice)).size() == 2);

        // The screen's copy still says "in_transit": the stored waybill decides.
        f.fake.clearRequests();
        f.db->receiveWaybillAtBranch(sent, kStaff, kStaffName);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.db->availableQtyAtLocation(kRice, kBranch), 6);
        QCOMPARE(itemQty(f, kRice), 8);
        QVERIFY(f.fake.requests().isEmpty());
    }

    // The two cases end differently: a stored waybill without a destination is passed over
    // silently, while one the store does not know raises an AppError.
    void receivingWithoutADestinationOrRecordDoesNothing()
    {
        StoreFixture f;
        seedWarehouse(f);
        Waybill loose;
        loose.id = QStringLiteral("wb-loose");
        loose.bizId = f.bizId;
        loose.ref = QStringLiteral("WB-1");
        loose.items = {WaybillItem{kRice, QStringLiteral("Rice"), 3, QStringLiteral("Bag"), 100.0}};
        loose.createdAt = at("2025-01-01T08:00:00.000");
        // Added directly and not by a dispatch, so no stock leaves the warehouse and the total
        // must still be 8 at the end.
        f.db->addWaybill(loose);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        f.db->receiveWaybillAtBranch(loose, kStaff, kStaffName);
        Waybill unknown = loose;
        unknown.id = QStringLiteral("wb-unknown");
        // With a destination set, the missing record is the only reason left to refuse this copy.
        unknown.toLocationId = kBranch;
        QVERIFY_THROWS_EXCEPTION(AppError, f.db->receiveWaybillAtBranch(unknown, kStaff, kStaffName));
        QVERIFY(f.waitForBackground());
        QCOMPARE(itemQty(f, kRice), 8);
        QCOMPARE(f.db->getWaybills(f.bizId).first().status, Waybill::statusInTransit);
        QVERIFY(f.fake.requests().isEmpty());
    }

    void listIsNewestFirstAndCapped()
    {
        StoreFixture f;
        // One transaction around the 505 inserts saves a commit per row. Without the commit at the
        // end the rows would be rolled back.
        Transaction tx(*f.db);
        for (int i = 0; i < 505; ++i) {
            Waybill w;
            w.id = QStringLiteral("wb-%1").arg(i);
            w.bizId = f.bizId;
            w.ref = QStringLiteral("WB-%1").arg(i);
            // The times are one second apart, so the order is definite: wb-504 is the newest, and
            // wb-0 to wb-4 fall outside the 500 returned.
            w.createdAt = DateTime::fromLocal(2025, 1, 1).addSecs(i);
            f.sql().insert(QStringLiteral("waybills"), w.toJson());
        }
        tx.commit();
        const auto list = f.db->getWaybills(f.bizId);
        QCOMPARE(list.size(), 500);
        QCOMPARE(list.first().id, QStringLiteral("wb-504"));
        QVERIFY(list.first().items.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which gives the background work an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestStoreWaybills)
#include "tst_store_waybills.moc"
