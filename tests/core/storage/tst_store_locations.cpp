/*
 * Tests how the store reads and saves a business's locations. The reading tests put rows in by
 * plain SQL, so they do not depend on upsertLocation; the upsert test starts from a synced row,
 * saves over it and follows the change to the fake service. All tests share the fixture pointer f,
 * which is replaced around each of them.
 */
#include "shared/models/location.h"
#include "support/store_fixture.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

const QString kLocationsPath = QStringLiteral("/api/staff/locations/");

// Gives a branch without address, phone or default flag; a test sets what it needs on the copy.
// Designated initializers have to follow the order in which the struct declares its members.
Location location(const QString &id, const QString &bizId, const QString &name, bool active = true)
{
    const DateTime t = DateTime::fromLocal(2025, 2, 3, 8, 30);
    return Location{.id = id,
                    .bizId = bizId,
                    .name = name,
                    .address = std::nullopt,
                    .phone = std::nullopt,
                    .type = Location::typeBranch,
                    .isDefault = false,
                    .isActive = active,
                    .createdAt = t,
                    .updatedAt = t};
}

// Keeps the order of the list, so comparing the names also checks the sorting.
QStringList namesOf(const QList<Location> &list)
{
    QStringList names;
    for (const Location &l : list)
        names << l.name;
    return names;
}

} // namespace

class TestStoreLocations : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreFixture> f;

private Q_SLOTS:
    // QTest runs init and cleanup around each test function and each data row, so the rows of
    // upsert do not see each other's data.
    void init() { f = std::make_unique<StoreFixture>(); }
    void cleanup() { f.reset(); }

    void activeAndAllLocationsByName()
    {
        for (const Location &l : {location(QStringLiteral("l1"), f->bizId, QStringLiteral("Yaba")),
                                  location(QStringLiteral("l2"), f->bizId, QStringLiteral("Ikeja"), false),
                                  location(QStringLiteral("l3"), f->bizId, QStringLiteral("Apapa")),
                                  location(QStringLiteral("l4"), QStringLiteral("biz-elsewhere"), QStringLiteral("Abuja"))})
            f->sql().insertOrReplace(QStringLiteral("locations"), l.toJson());

        // Ikeja is switched off and shows only in the full list. Abuja would sort first, but
        // belongs to another business and must be in neither.
        QCOMPARE(namesOf(f->db->getLocations(f->bizId)), QStringList({"Apapa", "Yaba"}));
        QCOMPARE(namesOf(f->db->getAllLocations(f->bizId)), QStringList({"Apapa", "Ikeja", "Yaba"}));
        QVERIFY(f->db->getLocations(QStringLiteral("biz-none")).isEmpty());
    }

    void locationByIdIsFoundOrNone()
    {
        Location l = location(QStringLiteral("l1"), f->bizId, QStringLiteral("Yaba"));
        l.address = QStringLiteral("12 Herbert Macaulay Way");
        l.type = Location::typeWarehouse;
        f->sql().insertOrReplace(QStringLiteral("locations"), l.toJson());

        const auto found = f->db->getLocationById(QStringLiteral("l1"));
        QVERIFY(found);
        QCOMPARE(found->address, l.address);
        QVERIFY(found->isWarehouse());
        QVERIFY(!f->db->getLocationById(QStringLiteral("nowhere")));
    }

    // The body column is the JSON the service should receive. A missing address or phone is sent
    // as an empty string and not as null or a missing key.
    void upsert_data()
    {
        QTest::addColumn<bool>("withContact");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("serviceUp");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("branch without address or phone")
            << false << true << true
            << QByteArray(R"({"id": "l1", "name": "Yaba", "address": "", "phone": "", "type": "branch",
                             "is_active": true})");
        QTest::newRow("switched-off location with contact")
            << true << false << true
            << QByteArray(R"({"id": "l1", "name": "Yaba", "address": "12 Herbert Macaulay Way",
                             "phone": "08012345678", "type": "branch", "is_active": false})");
        QTest::newRow("service down")
            << false << true << false
            << QByteArray(R"({"id": "l1", "name": "Yaba", "address": "", "phone": "", "type": "branch",
                             "is_active": true})");
    }

    void upsert()
    {
        QFETCH(bool, withContact);
        QFETCH(bool, active);
        QFETCH(bool, serviceUp);
        QFETCH(QByteArray, body);

        // A location that was already synced is pending again once saved.
        Location l = location(QStringLiteral("l1"), f->bizId, QStringLiteral("Old name"));
        // Starts the row at synced = 1, so the 0 read after the save must come from the save
        // itself.
        QJsonObject row = l.toJson();
        row.insert(QStringLiteral("synced"), 1);
        f->sql().insertOrReplace(QStringLiteral("locations"), row);

        l.name = QStringLiteral("Yaba");
        l.isActive = active;
        l.isDefault = true;
        if (withContact) {
            l.address = QStringLiteral("12 Herbert Macaulay Way");
            l.phone = QStringLiteral("08012345678");
        }
        // Set up before the save, since the push may start as soon as the location is stored.
        if (!serviceUp)
            f->fake.scriptReply(kLocationsPath, {.status = 500}, -1);

        f->db->upsertLocation(l);
        // Read before the wait, while the push cannot yet have marked the row synced.
        QCOMPARE(f->value(QStringLiteral("locations"), l.id, QStringLiteral("synced")).toInt(), 0);
        QVERIFY(f->waitForBackground());

        const auto stored = f->db->getLocationById(l.id);
        QVERIFY(stored);
        QCOMPARE(stored->name, QStringLiteral("Yaba"));
        QCOMPARE(stored->isActive, active);
        QVERIFY(stored->isDefault);
        QCOMPARE(stored->address, l.address);
        // With the service down the new values are kept and the flag stays 0, so the row is still
        // pending.
        QCOMPARE(f->value(QStringLiteral("locations"), l.id, QStringLiteral("synced")).toInt(), serviceUp ? 1 : 0);

        // The failed case also makes just one POST within the wait. Bodies are compared as parsed
        // objects, so spacing and key order do not matter.
        const auto sent = f->fake.requestsTo(kLocationsPath, "POST");
        QCOMPARE(sent.size(), 1);
        // The default flag is local: the service is not told.
        QCOMPARE(sent.first().jsonObject(), QJsonDocument::fromJson(body).object());
    }
};

QTEST_GUILESS_MAIN(TestStoreLocations)
#include "tst_store_locations.moc"
