/*
 * Checks how the stock log is read: its order, its limit, its range of days and which events
 * belong to a location. The slots make items and batches through the store, then put events
 * straight into inventory_batch_events, so ids, times and quantities are fully under their
 * control. The three readers, for the latest events, for a span of days and for one item, are then
 * compared with short "kind plus quantity" strings from kindsOf. Adding a batch puts no row in
 * this table by itself, so the inserted events are all there is to find.
 */
#include "support/stock_rows.h"

#include <QTest>

using namespace stockrows;

namespace {

// An event of the service's log, as the pull stores it.
void addEvent(StoreFixture &f, const QString &id, const QString &batchId, const QString &kind, int qty,
              const QString &createdAt, const QVariant &toLocation = QVariant())
{
    // The note is stored empty here. An event that needs one, such as the dispatch further down,
    // has to be inserted by its own statement.
    f.sql().exec(QStringLiteral("INSERT INTO inventory_batch_events (id, batch_id, kind, qty, to_location_id, note, "
                              "created_at) VALUES (?, ?, ?, ?, ?, '', ?)"),
               {id, batchId, kind, qty, toLocation, createdAt});
}

// Turns each movement into a string such as "sold4", keeping the order. The slots give events that
// could be confused different quantities, so one comparison shows which events came back and in
// what order.
QStringList kindsOf(const QList<StockMovement> &movements)
{
    QStringList kinds;
    for (const StockMovement &m : movements)
        kinds << m.kind + QString::number(m.qty);
    return kinds;
}

} // namespace

class TestStoreMovements : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void businessLogIsNewestFirstAndLimited()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("i1"), QStringLiteral("Rice")));
        f.db->addBatch(batch(QStringLiteral("b1"), QStringLiteral("i1"), 5, QStringLiteral("loc-a")));
        QVERIFY(f.waitForBackground());
        // One transaction for the 305 inserts, committed before the reads, instead of a commit for
        // each of them.
        Transaction tx(*f.db);
        // The quantity doubles as the running number and each event is a second later than the one
        // before. Without a limit given, 300 of the 305 are returned, newest first, so they run
        // from 304 down to 5 and the oldest five, 0 to 4, are dropped.
        for (int i = 0; i < 305; ++i)
            addEvent(f, QString::number(i), QStringLiteral("b1"), QStringLiteral("sold"), i,
                     DateTime::fromLocal(2025, 1, 1).addSecs(i).toIso());
        tx.commit();

        const auto all = f.db->getStockMovements(f.bizId, std::nullopt);
        QCOMPARE(all.size(), 300);
        QCOMPARE(all.first().qty, 304);
        QCOMPARE(all.last().qty, 5);
        QCOMPARE(all.first().itemName, QStringLiteral("Rice"));
        QCOMPARE(all.first().itemUnit, QStringLiteral("Pack"));
        // The events hold no location of their own; they count for loc-a because their batch b1
        // lies there. A limit passed in replaces the usual 300.
        QCOMPARE(f.db->getStockMovements(f.bizId, QStringLiteral("loc-a"), 8).size(), 8);
    }

    // A chosen range of days reads those days alone (older than the newest
    // 300 too), newest first, at the batch's location when given.
    void rangeReadsItsOwnDays()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("i1"), QStringLiteral("Rice")));
        f.db->addBatch(batch(QStringLiteral("b-a"), QStringLiteral("i1"), 5, QStringLiteral("loc-a")));
        f.db->addBatch(batch(QStringLiteral("b-b"), QStringLiteral("i1"), 5, QStringLiteral("loc-b")));
        QVERIFY(f.waitForBackground());
        Transaction tx(*f.db);
        // The events stand on both edges of the range. This one is a millisecond before the start
        // and stays out, while "first" falls exactly on the start and is in. "last" is a
        // millisecond before the end and is in, and "after" falls exactly on the end and is out:
        // the start is included, the end is not.
        addEvent(f, QStringLiteral("before"), QStringLiteral("b-a"), QStringLiteral("sold"), 1, "2024-12-31T23:59:59.999");
        addEvent(f, QStringLiteral("first"), QStringLiteral("b-a"), QStringLiteral("sold"), 2, "2025-01-01T00:00:00.000");
        addEvent(f, QStringLiteral("other"), QStringLiteral("b-b"), QStringLiteral("sold"), 3, "2025-01-01T12:00:00.000");
        addEvent(f, QStringLiteral("last"), QStringLiteral("b-a"), QStringLiteral("sold"), 4, "2025-01-02T23:59:59.999");
        addEvent(f, QStringLiteral("after"), QStringLiteral("b-a"), QStringLiteral("sold"), 5, "2025-01-03T00:00:00.000");
        // These 310 newer events are enough to fill the latest 300 on their own. A range picked
        // out of that list would come back empty, so the range has to be applied in the query
        // itself.
        for (int i = 0; i < 310; ++i)
            addEvent(f, QStringLiteral("new-%1").arg(i), QStringLiteral("b-a"), QStringLiteral("received"), 1,
                     DateTime::fromLocal(2025, 6, 1).addSecs(i).toIso());
        tx.commit();

        const DateTime from = DateTime::fromLocal(2025, 1, 1);
        const DateTime until = DateTime::fromLocal(2025, 1, 3);
        QCOMPARE(kindsOf(f.db->getStockMovementsBetween(f.bizId, std::nullopt, from, until)),
                 QStringList({"sold4", "sold3", "sold2"}));
        QCOMPARE(kindsOf(f.db->getStockMovementsBetween(f.bizId, QStringLiteral("loc-a"), from, until)),
                 QStringList({"sold4", "sold2"}));
        // The limit applies inside the range and keeps the newest event there.
        QCOMPARE(kindsOf(f.db->getStockMovementsBetween(f.bizId, std::nullopt, from, until, 1)), QStringList({"sold4"}));
        // Even the oldest of the latest 300 is one of the June events, which confirms that the
        // January ones lie beyond that list.
        QCOMPARE(f.db->getStockMovements(f.bizId, std::nullopt).last().kind, QStringLiteral("received"));
    }

    // A location's log holds its batches' events and the moves into it
    // from another location's batch (the batch a move makes there has no
    // event of its own), but not a dispatch to it: its receipt is the
    // location's side. Archived items' events stay.
    void locationIsTheBatchsAndArchivedItemsStay()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("i1"), QStringLiteral("Rice")));
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("i2"), QStringLiteral("Beans")));
        f.db->addBatch(batch(QStringLiteral("b-a"), QStringLiteral("i1"), 5, QStringLiteral("loc-a")));
        f.db->addBatch(batch(QStringLiteral("b-b"), QStringLiteral("i1"), 5, QStringLiteral("loc-b")));
        f.db->addBatch(batch(QStringLiteral("b-2"), QStringLiteral("i2"), 5, QStringLiteral("loc-a")));
        addEvent(f, QStringLiteral("e1"), QStringLiteral("b-a"), QStringLiteral("received"), 5, "2025-01-01T09:00:00.000");
        // A move of 2 from loc-b to loc-a. The event belongs to the batch at loc-b, so it appears
        // in that location's log through its batch and in loc-a's through its target.
        addEvent(f, QStringLiteral("e2"), QStringLiteral("b-b"), QStringLiteral("transferred"), 2,
                 "2025-01-02T09:00:00.000", QStringLiteral("loc-a"));
        addEvent(f, QStringLiteral("e3"), QStringLiteral("b-a"), QStringLiteral("sold"), 1, "2025-01-03T09:00:00.000");
        addEvent(f, QStringLiteral("e4"), QStringLiteral("b-2"), QStringLiteral("damaged"), 1, "2025-01-04T09:00:00.000");
        // Its batch does not exist, so no item or business can be found for it; the lists below
        // hold one "sold1", that of e3.
        addEvent(f, QStringLiteral("e5"), QStringLiteral("gone"), QStringLiteral("sold"), 1, "2025-01-05T09:00:00.000");
        // Differs from e2 in quantity, time and above all the note, which marks it as a dispatch.
        // It is therefore missing from loc-a's log, but present in the log of loc-b, which sent
        // it, and in that of the whole business.
        f.sql().exec(QStringLiteral("INSERT INTO inventory_batch_events (id, batch_id, kind, qty, to_location_id, note, "
                                    "created_at) VALUES ('e6', 'b-b', 'transferred', 3, 'loc-a', 'Warehouse dispatch', "
                                    "'2025-01-06T09:00:00.000')"));
        f.db->archiveInventoryItem(QStringLiteral("i2"), f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());

        QCOMPARE(kindsOf(f.db->getStockMovements(f.bizId, QStringLiteral("loc-a"))),
                 QStringList({"damaged1", "sold1", "transferred2", "received5"}));
        QCOMPARE(kindsOf(f.db->getStockMovements(f.bizId, std::nullopt)),
                 QStringList({"transferred3", "damaged1", "sold1", "transferred2", "received5"}));
        // The log of one item runs oldest first, the reverse of the business log above. Code that
        // takes the first or last entry has to know which of the two it holds.
        QCOMPARE(kindsOf(f.db->getStockMovementsForItem(QStringLiteral("i1"), std::nullopt)),
                 QStringList({"received5", "transferred2", "sold1", "transferred3"}));
        QCOMPARE(kindsOf(f.db->getStockMovementsForItem(QStringLiteral("i1"), QStringLiteral("loc-a"))),
                 QStringList({"received5", "transferred2", "sold1"}));
        QCOMPARE(kindsOf(f.db->getStockMovementsForItem(QStringLiteral("i1"), QStringLiteral("loc-b"))),
                 QStringList({"transferred2", "transferred3"}));
        const DateTime from = DateTime::fromLocal(2025, 1, 1);
        const DateTime until = DateTime::fromLocal(2025, 2, 1);
        // A range follows the same location rules as the latest list: the move into loc-a is in,
        // the dispatch is out.
        QCOMPARE(kindsOf(f.db->getStockMovementsBetween(f.bizId, QStringLiteral("loc-a"), from, until)),
                 QStringList({"damaged1", "sold1", "transferred2", "received5"}));
        // Each event knows where its batch lies.
        QCOMPARE(f.db->getStockMovementsForItem(QStringLiteral("i1"), QStringLiteral("loc-a")).at(1).batchLocationId,
                 std::optional<QString>(QStringLiteral("loc-b")));
        // The item was archived before this read, and its damaged piece is still listed.
        QCOMPARE(kindsOf(f.db->getStockMovementsForItem(QStringLiteral("i2"), std::nullopt)), QStringList({"damaged1"}));
    }
};

QTEST_GUILESS_MAIN(TestStoreMovements)
#include "tst_store_movements.moc"
