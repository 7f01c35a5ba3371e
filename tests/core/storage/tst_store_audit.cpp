/*
 * Exercises the audit log and the notification list of the local store, with a fake service
 * standing at the other end. Each test builds its own StoreFixture, writes through f.db, and reads
 * back through f.db or f.sql(). Audit entries are pushed in the background, so a test calls
 * waitForBackground before it looks at the synced flag or at the requests in f.fake. Notifications
 * follow a different path: they are stored and marked read locally, and the last test checks that
 * none is sent.
 */
#include "core/storage/transaction.h"
#include "shared/models/app_notification.h"
#include "shared/models/audit_log_entry.h"
#include "support/store_fixture.h"

#include <QTest>

class TestStoreAudit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryIsWrittenPushedAndMarkedSynced()
    {
        StoreFixture f;
        f.db->addAuditLog(QStringLiteral("sale_void"), f.ownerId, QStringLiteral("Ada"), f.bizId,
                          QStringLiteral("Voided sale QV123"), QStringLiteral("sale"), QStringLiteral("QV123"),
                          QStringLiteral("loc-1"));
        // The push runs after addAuditLog has returned, so the synced flag and the recorded
        // request can be relied on only after this wait.
        QVERIFY(f.waitForBackground());

        const auto entries = f.db->getAuditLog(f.bizId);
        QCOMPARE(entries.size(), 1);
        const AuditLogEntry &e = entries.first();
        QCOMPARE(e.action, QStringLiteral("sale_void"));
        QCOMPARE(e.entityName, std::optional<QString>(QStringLiteral("QV123")));
        QCOMPARE(e.locationId, std::optional<QString>(QStringLiteral("loc-1")));
        QCOMPARE(f.value(QStringLiteral("audit_log"), e.id, QStringLiteral("synced")).toInt(), 1);

        const auto sent = f.fake.requestsTo(QStringLiteral("/api/audit/"), "POST");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().jsonObject();
        QCOMPARE(body.value(QStringLiteral("id")).toString(), e.id);
        QCOMPARE(body.value(QStringLiteral("location")).toString(), QStringLiteral("loc-1"));
        // The service must get the same timestamp text as the local entry gives; a time taken anew
        // at push would differ.
        QCOMPARE(body.value(QStringLiteral("created_at")).toString(), e.createdAt.toIso());
        QVERIFY(!body.contains(QStringLiteral("biz_id")));
        QVERIFY(!body.contains(QStringLiteral("business")));
    }

    // The two trailing arguments are left out here, and they must arrive as SQL NULL in the row
    // and as JSON null in the request, not as empty strings.
    void missingLocationAndNameAreNullEverywhere()
    {
        StoreFixture f;
        f.db->addAuditLog(QStringLiteral("income_void"), f.ownerId, QStringLiteral("Ada"), f.bizId,
                          QStringLiteral("Voided income"), QStringLiteral("income"));
        QVERIFY(f.waitForBackground());
        const auto row = f.sql().selectOne(QStringLiteral("SELECT location_id, entity_name FROM audit_log"));
        QVERIFY(row);
        QVERIFY(row->value(QStringLiteral("location_id")).isNull());
        QVERIFY(row->value(QStringLiteral("entity_name")).isNull());
        const QJsonObject body = f.fake.requestsTo(QStringLiteral("/api/audit/"), "POST").first().jsonObject();
        // The key has to be present and hold null; a body that merely drops the key fails here.
        QVERIFY(body.contains(QStringLiteral("location")) && body.value(QStringLiteral("location")).isNull());
        QVERIFY(body.contains(QStringLiteral("entity_name")) && body.value(QStringLiteral("entity_name")).isNull());
    }

    void failedPushLeavesTheEntryForTheRetryQueue()
    {
        StoreFixture f;
        // The last argument limits the scripted 500 to one request.
        f.fake.scriptReply(QStringLiteral("/api/audit/"), {.status = 500}, 1);
        f.db->addAuditLog(QStringLiteral("inventory_edit"), f.ownerId, QStringLiteral("Ada"), f.bizId,
                          QStringLiteral("Edited"), QStringLiteral("inventory"));
        QVERIFY(f.waitForBackground());
        // A failed push keeps the row with synced at 0, and that one row is what the pending count
        // of 1 reports.
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT synced FROM audit_log")).toInt(), 0);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);
    }

    void entryOfARolledBackChangeIsNeitherKeptNorSent()
    {
        StoreFixture f;
        {
            // The transaction goes out of scope without commit(), which rolls the insert back. The
            // push must therefore depend on the commit, or the service would hear of a change that
            // never happened.
            Transaction tx(*f.db);
            f.db->addAuditLog(QStringLiteral("sale_void"), f.ownerId, QStringLiteral("Ada"), f.bizId,
                              QStringLiteral("Voided"), QStringLiteral("sale"));
            // no commit: the change it records failed
        }
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(), 0);
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/audit/"), "POST").size(), 0);
    }

    void readGivesTheNewest500NewestFirst()
    {
        StoreFixture f;
        // The rows are spaced one minute apart from this fixed time, so created_at alone settles
        // their order.
        const DateTime base = DateTime::fromLocal(2025, 1, 1, 8, 0);
        {
            Transaction tx(*f.db);
            for (int i = 0; i < 600; ++i) {
                f.sql().exec(QStringLiteral("INSERT INTO audit_log (id, biz_id, actor_id, actor_name, action, "
                                          "entity_type, detail, created_at) VALUES (?, ?, 'u', 'Ada', 'a', 'e', 'd', ?)"),
                           {QStringLiteral("e%1").arg(i), f.bizId, base.addSecs(i * 60).toIso()});
            }
            // This row of another business is dated 30 days on, while e599 is only about ten hours
            // after the base. If the business filter were lost, it would come first in the list.
            f.sql().exec(QStringLiteral("INSERT INTO audit_log (id, biz_id, actor_id, actor_name, action, entity_type, "
                                      "detail, created_at) VALUES ('other', 'biz-2', 'u', 'Ada', 'a', 'e', 'd', ?)"),
                       {base.addDays(30).toIso()});
            tx.commit();
        }
        const auto entries = f.db->getAuditLog(f.bizId);
        QCOMPARE(entries.size(), 500);
        QCOMPARE(entries.first().id, QStringLiteral("e599"));
        // Of e0 to e599 the newest 500 are kept, so the last one is 599 - 499 = e100.
        QCOMPARE(entries.last().id, QStringLiteral("e100"));
    }

    void notificationsKeepTheFirstAndMarkOnlyTheirBusiness()
    {
        StoreFixture f;
        const DateTime t = DateTime::fromLocal(2025, 5, 1, 9, 0);
        // The first notification is already read. The second reuses its id with another title and
        // read = false, and must change neither the title nor the read flag.
        f.db->addNotification({.id = QStringLiteral("batch_b1_expired"), .bizId = f.bizId,
                               .title = QStringLiteral("Expired"), .body = QStringLiteral("Milk"), .read = true,
                               .createdAt = t});
        f.db->addNotification({.id = QStringLiteral("batch_b1_expired"), .bizId = f.bizId,
                               .title = QStringLiteral("Expired again"), .body = QStringLiteral("Milk"),
                               .read = false, .createdAt = t.addSecs(60)});
        f.db->addNotification({.id = QStringLiteral("n2"), .bizId = f.bizId, .title = QStringLiteral("B"),
                               .body = QString(), .read = false, .createdAt = t.addSecs(120)});
        f.db->addNotification({.id = QStringLiteral("n3"), .bizId = QStringLiteral("biz-2"),
                               .title = QStringLiteral("C"), .body = QString(), .read = false, .createdAt = t});

        auto list = f.db->getNotifications(f.bizId);
        // Two rows remain for this business: the repeated id counts once and n3 belongs to biz-2.
        // n2 is 120 seconds newer, so it leads.
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).id, QStringLiteral("n2"));
        QCOMPARE(list.at(1).title, QStringLiteral("Expired"));
        QVERIFY(list.at(1).read);

        f.db->markAllNotifsRead(f.bizId);
        list = f.db->getNotifications(f.bizId);
        QVERIFY(list.at(0).read && list.at(1).read);
        QVERIFY(!f.db->getNotifications(QStringLiteral("biz-2")).first().read);
        QVERIFY(f.fake.requests().size() <= 2); // sign-in only: notifications stay on this computer
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/notifications/")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStoreAudit)
#include "tst_store_audit.moc"
