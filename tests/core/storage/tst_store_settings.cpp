/*
 * Checks the local store's metadata, session and business record, and the parsing of device
 * settings, using Qt Test. Each store test builds its own StoreFixture, fills it through the
 * store's calls, then checks the result by reading it back, by raw SQL on the same database or by
 * the requests that the fixture's fake service recorded. Saves that reach the service are passed
 * to waitTask before either side is checked. The device-settings tests need no fixture: they feed
 * rows of text straight to static functions.
 */
#include "core/storage/device_settings.h"
#include "shared/models/business.h"
#include "shared/models/json_read.h"
#include "support/store_fixture.h"

#include <QTest>

namespace {

// Only the id can vary, so two samples with different ids match in every other field set here. The
// times are fixed, which lets tests compare them exactly.
Business sampleBusiness(const QString &id = QStringLiteral("biz-1"))
{
    Business b;
    b.id = id;
    b.name = QStringLiteral("Ada Stores");
    b.type = QStringLiteral("pharmacy");
    b.modules = {QStringLiteral("inventory"), QStringLiteral("pos")};
    b.ownerUserId = QStringLiteral("u-1");
    b.vatEnabled = true;
    b.vatRate = 7.5;
    b.stockFieldConfig = {{QStringLiteral("expiry"), true}};
    b.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 30);
    b.updatedAt = b.createdAt;
    return b;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies rows to the slot of
// the same name, which then runs once per row.
class TestStoreSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void metaKeepsTheEmptyTextAndReplaces()
    {
        StoreFixture f;
        QVERIFY(!f.db->getMeta(QStringLiteral("active_location_id")).has_value());
        f.db->setMeta(QStringLiteral("active_location_id"), QStringLiteral("loc-1"));
        f.db->setMeta(QStringLiteral("active_location_id"), QString());
        const auto value = f.db->getMeta(QStringLiteral("active_location_id"));
        QVERIFY(value.has_value());
        // A null and an empty QString compare equal, so this line alone would not show that the
        // key is stored; the has_value() check before it does.
        QCOMPARE(*value, QString());
        // Two writes to one key must leave one row. The count covers the whole table, so it also
        // relies on a fresh store having no other metadata rows.
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM app_meta")).toInt(), 1);
    }

    void sessionHoldsOneRow()
    {
        StoreFixture f;
        QVERIFY(!f.db->getSessionUserId().has_value());
        f.db->setSession(QStringLiteral("u-1"));
        f.db->setSession(QStringLiteral("u-2"));
        QCOMPARE(f.db->getSessionUserId(), std::optional<QString>(QStringLiteral("u-2")));
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM session")).toInt(), 1);
        f.db->clearSession();
        QVERIFY(!f.db->getSessionUserId().has_value());
    }

    void businessRoundTripsAndIsReplacedWhole()
    {
        StoreFixture f;
        QVERIFY(!f.db->getBusiness().has_value());
        const Business first = sampleBusiness();
        f.db->saveBusiness(first);
        auto read = f.db->getBusiness();
        QVERIFY(read);
        QCOMPARE(read->modules, first.modules);
        QCOMPARE(read->stockFieldConfig, first.stockFieldConfig);
        QCOMPARE(read->createdAt, first.createdAt);
        // Reads the raw column to pin the stored form: compact JSON text with the modules in list
        // order.
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT modules FROM business")).toString(),
                 QStringLiteral("[\"inventory\",\"pos\"]"));

        // The new id differs from the stored one, so a replace matched on id alone would leave two
        // rows. The save has to remove biz-1 as well.
        f.db->saveBusiness(sampleBusiness(QStringLiteral("biz-2")));
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM business")).toInt(), 1);
        QCOMPARE(f.db->getBusiness()->id, QStringLiteral("biz-2"));
    }

    void unreadableModulesFailTheRead()
    {
        StoreFixture f;
        f.db->saveBusiness(sampleBusiness());
        // Raw SQL plants the bad text, bypassing saveBusiness. The read must then throw instead of
        // returning a business with an empty module list.
        f.sql().exec(QStringLiteral("UPDATE business SET modules = 'not json'"));
        QVERIFY_THROWS_EXCEPTION(ReadError, f.db->getBusiness());
    }

    void settingSavesTellTheServiceWhatChanged()
    {
        StoreFixture f;
        const Business b = sampleBusiness();
        f.db->saveBusiness(b);
        // A fixed clock makes the updatedAt stamp predictable. It is later than the sample's
        // January time, so the check below shows that the save itself moved it.
        setClockForTesting([] { return DateTime::fromLocal(2025, 6, 1, 12, 0); });

        waitTask(f.db->saveAllowPriceOverride(b, true));
        auto settings = f.fake.requestsTo(QStringLiteral("/api/business/settings/"));
        QCOMPARE(settings.size(), 1);
        // Comparing the whole body proves that only the changed field is sent; any extra key would
        // fail here.
        QCOMPARE(settings.last().jsonObject(), (QJsonObject{{QStringLiteral("allow_price_override"), true}}));
        QVERIFY(f.db->getBusiness()->allowPriceOverride);
        QCOMPARE(f.db->getBusiness()->updatedAt, DateTime::fromLocal(2025, 6, 1, 12, 0));

        waitTask(f.db->saveStockFieldConfig(b, {{QStringLiteral("wholesale"), true}, {QStringLiteral("expiry"), false}}));
        settings = f.fake.requestsTo(QStringLiteral("/api/business/settings/"));
        QCOMPARE(settings.size(), 2);
        // An object, not JSON text.
        QCOMPARE(settings.last().jsonObject().value(QStringLiteral("stock_field_config")).toObject(),
                 (QJsonObject{{QStringLiteral("wholesale"), true}, {QStringLiteral("expiry"), false}}));

        waitTask(f.db->saveBusinessInfo(b, QStringLiteral("12 Broad St, Lagos")));
        // The address goes to another endpoint, and the lookup is narrowed to PATCH requests.
        const auto info = f.fake.requestsTo(QStringLiteral("/api/staff/business/update/"), "PATCH");
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().jsonObject(), (QJsonObject{{QStringLiteral("address"), QStringLiteral("12 Broad St, Lagos")}}));
        QCOMPARE(f.db->getBusiness()->address, std::optional<QString>(QStringLiteral("12 Broad St, Lagos")));
        setClockForTesting(nullptr);
    }

    // Each setting is saved from the copy its card held since the profile
    // opened: it writes over the business as stored, so the settings saved
    // before it, and modules changed meanwhile, stay.
    void eachSettingSavesOverTheStoredBusiness()
    {
        StoreFixture f;
        const Business opened = sampleBusiness();
        f.db->saveBusiness(opened);
        // From here the copy in opened is stale: it still lists inventory and pos, while the store
        // has only inventory. A save that wrote opened back whole would bring pos back.
        f.db->saveBusiness(opened.copyWith({.modules = QStringList{QStringLiteral("inventory")}}));

        waitTask(f.db->saveAllowPriceOverride(opened, true));
        waitTask(f.db->saveStockFieldConfig(opened, {{QStringLiteral("wholesale"), true}}));
        waitTask(f.db->saveBusinessInfo(opened, QStringLiteral("12 Broad St, Lagos")));
        const std::optional<Business> stored = f.db->getBusiness();
        QVERIFY(stored);
        QVERIFY(stored->allowPriceOverride);
        // The map is replaced, not merged: the sample's expiry key is gone after the save.
        QCOMPARE(stored->stockFieldConfig, (QMap<QString, bool>{{QStringLiteral("wholesale"), true}}));
        QCOMPARE(stored->address, std::optional<QString>(QStringLiteral("12 Broad St, Lagos")));
        QCOMPARE(stored->modules, QStringList{QStringLiteral("inventory")});
        QCOMPARE(stored->vatRate, 7.5);
    }

    void unreachableServiceKeepsTheLocalChange()
    {
        StoreFixture f;
        const Business b = sampleBusiness();
        f.db->saveBusiness(b);
        // With the connection dropped, the task must still finish and the override must still be
        // readable from the store.
        f.fake.scriptReply(QStringLiteral("/api/business/settings/"), {.dropConnection = true}, 5);
        waitTask(f.db->saveAllowPriceOverride(b, true));
        QVERIFY(f.db->getBusiness()->allowPriceOverride);
    }

    void deviceSettingValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("width");
        QTest::newRow("80") << "80" << true << 80;
        QTest::newRow("58") << "58" << true << 58;
        // Only the exact text "80" gives 80. A trailing blank or a unit suffix falls back to 58,
        // as an absent value does.
        QTest::newRow("80 with blank") << "80 " << true << 58;
        QTest::newRow("80mm") << "80mm" << true << 58;
        QTest::newRow("absent") << "" << false << 58;
    }
    void deviceSettingValues()
    {
        QFETCH(QString, stored);
        QFETCH(bool, present);
        QFETCH(int, width);
        QCOMPARE(DeviceSettings::paperWidthMm(present ? std::optional<QString>(stored) : std::nullopt), width);
    }

    void pinLockoutReadsTolerantly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("locked");
        QTest::newRow("not json") << "garbage" << 0 << false;
        QTest::newRow("a list") << "[1,2]" << 0 << false;
        QTest::newRow("reset") << R"({"attempts":0,"lockedUntil":null})" << 0 << false;
        // The locked column means only that a time was read, not that the lock is still running.
        QTest::newRow("locked") << R"({"attempts":5,"lockedUntil":"2025-06-01T12:00:30.000"})" << 5 << true;
        // Kinds are not converted: the text "5" counts as 0 attempts, and the number 12 gives no
        // lock time.
        QTest::newRow("wrong kinds") << R"({"attempts":"5","lockedUntil":12})" << 0 << false;
    }
    void pinLockoutReadsTolerantly()
    {
        QFETCH(QString, stored);
        QFETCH(int, attempts);
        QFETCH(bool, locked);
        const auto lockout = DeviceSettings::parsePinLockout(stored);
        QCOMPARE(lockout.attempts, attempts);
        QCOMPARE(lockout.lockedUntil.has_value(), locked);
        // Writing the parsed value and reading it again must change nothing, including for input
        // that fell back to 0 attempts and no lock.
        const auto again = DeviceSettings::parsePinLockout(DeviceSettings::pinLockoutText(lockout));
        QCOMPARE(again.attempts, attempts);
        QCOMPARE(again.lockedUntil, lockout.lockedUntil);
    }
};

// The guiless main runs the tests without a GUI application, so no display is needed. The moc
// include must follow the class because Q_OBJECT is used inside a .cpp file.
QTEST_GUILESS_MAIN(TestStoreSettings)
#include "tst_store_settings.moc"
