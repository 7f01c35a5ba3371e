#include "shared/models/app_notification.h"
#include "support/record_rows.h"
#include "support/stock_rows.h"
#include "support/store_fixture.h"

#include <QTest>

namespace {

QStringList notified(StoreFixture &f)
{
    QStringList lines;
    for (const AppNotification &n : f.db->getNotifications(f.bizId))
        lines << n.id + QLatin1Char('|') + n.title + QLatin1Char('|') + n.body + (n.read ? "|read" : "|unread");
    lines.sort();
    return lines;
}

} // namespace

class TestStoreExpiry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { setClockForTesting(nullptr); }

    // What counts and what is written: the day boundaries, batches without
    // a date, empty ones, archived items, and a second scan.
    void scansBatchesAndNotifiesOnce()
    {
        StoreFixture f;
        fixClock(at("2025-06-10T10:00:00.000"));
        using stockrows::batch;
        using stockrows::item;
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("it-1"), QStringLiteral("Amoxil")));
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("it-2"), QStringLiteral("Old stock")));
        stockrows::addLocation(f, QStringLiteral("wh-1"), false, Location::typeWarehouse);
        // Expired earlier today: 0 days ago.
        f.db->addBatch(batch(QStringLiteral("b-today"), QStringLiteral("it-1"), 4, std::nullopt, "2025-06-10T00:00:00.000"));
        // 7 days and some hours ahead: expiring, 7 days; at a warehouse.
        f.db->addBatch(batch(QStringLiteral("b-7"), QStringLiteral("it-1"), 2, QStringLiteral("wh-1"), "2025-06-18T00:00:00.000"));
        // 8 whole days ahead: skipped.
        f.db->addBatch(batch(QStringLiteral("b-8"), QStringLiteral("it-1"), 2, std::nullopt, "2025-06-19T00:00:00.000"));
        // No date: skipped.
        f.db->addBatch(batch(QStringLiteral("b-none"), QStringLiteral("it-1"), 9));
        // An archived item's batch: skipped.
        f.db->addBatch(batch(QStringLiteral("b-arch"), QStringLiteral("it-2"), 1, std::nullopt, "2025-06-01T00:00:00.000"));
        f.db->archiveInventoryItem(QStringLiteral("it-2"), f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());

        const AppDatabase::ExpirySummary first = f.db->checkExpiringBatches(f.bizId);
        QCOMPARE(first.expired, 1);
        QCOMPARE(first.expiring, 1);
        const QStringList expected{
            QStringLiteral("batch_b-7_expiring|Stock expiring soon|Amoxil — 2 unit(s) expires in 7 day(s).|unread"),
            QStringLiteral("batch_b-today_expired|Stock expired|Amoxil — 4 unit(s) expired 0 day(s) ago.|unread")};
        QCOMPARE(notified(f), expected);

        // Two days on: the same counts, no second row, the first text kept.
        fixClock(at("2025-06-12T10:00:00.000"));
        const AppDatabase::ExpirySummary second = f.db->checkExpiringBatches(f.bizId);
        QCOMPARE(second.expired, 1);
        QCOMPARE(second.expiring, 2); // b-8 is now 6 days ahead
        QCOMPARE(notified(f).size(), 3);
        QVERIFY(notified(f).contains(expected.at(1)));

        // No business: nothing scanned, nothing written.
        const AppDatabase::ExpirySummary none = f.db->checkExpiringBatches(QString());
        QCOMPARE(none.expired + none.expiring, 0);
    }
};

QTEST_GUILESS_MAIN(TestStoreExpiry)
#include "tst_store_expiry.moc"
