/*
 * Checks how Business and Location turn JSON rows into records and back. A table row starts from a
 * small base row, has keys set or removed through changedRow, goes through fromJson and toJson,
 * and has one written column compared. Refusal tables feed malformed rows and expect ReadError.
 * Round trips build a record in code, pin the exact set of written keys and read the row back. The
 * copyWith tests fix the shared test clock first, because a copy takes its updatedAt from it, and
 * cleanup releases it again.
 */
#include "shared/models/business.h"
#include "shared/models/json_read.h"
#include "shared/models/location.h"

#include "support/record_rows.h"

#include <QJsonArray>
#include <QTest>

namespace {

// The five keys a business cannot do without: businessReaderRefuses removes them one at a time and
// expects a throw. No optional key belongs in here, or the table rows that show the reader's
// defaults would no longer do so.
const QJsonObject businessRow{
    {"id", "biz-1"},
    {"name", "Mama Put Foods"},
    {"type", "restaurant"},
    {"created_at", "2025-03-05T09:07:00.000"},
    {"updated_at", "2025-03-06T10:00:00.000"},
};

// type is left out, unlike for a business, because a location without one reads as a branch.
const QJsonObject locationRow{
    {"id", "loc-1"},
    {"name", "Yaba branch"},
    {"created_at", "2025-03-05T09:07:00.000"},
    {"updated_at", "2025-03-06T10:00:00.000"},
};

using Config = QMap<QString, bool>;

// A business with every written column filled. Flags, modules, owner, address and field config
// differ from the reader's defaults, so losing one of them on the way through toJson and fromJson
// changes the result.
Business sampleBusiness()
{
    Business b;
    b.id = "biz-7";
    b.name = "Chika Phones";
    b.type = "devices";
    b.modules = {"inventory", "pos"};
    b.ownerUserId = "usr-1";
    b.address = "12 Allen Avenue, Ikeja";
    b.vatEnabled = true;
    b.vatRate = 7.5;
    b.stockFieldConfig = {{"expiry", false}, {"type", true}};
    b.allowPriceOverride = true;
    b.createdAt = DateTime::fromLocal(2025, 1, 2, 3, 4, 5);
    // The last two arguments are 7 milliseconds and 8 microseconds, which the round trip expects
    // as the fraction .007008.
    b.updatedAt = DateTime::fromLocal(2025, 2, 3, 4, 5, 6, 7, 8);
    return b;
}

} // namespace

// Qt Test runs the private slots. A slot named x_data fills the table for slot x, which then runs
// once per row, so the two must be renamed together.
class TestBusiness : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and each table row, also after a failure. Without it a time
    // fixed by a copyWith test would stay in force for the tests that follow.
    void cleanup() { setClockForTesting(nullptr); }

    // ---- Business rows ----------------------------------------------------------

    void businessReader_data()
    {
        // Names and types must match the QFETCH lines in businessReader. set holds keys laid over
        // the base row, removed the keys taken out, field the written column to compare with
        // expected.
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QStringList keep;
        // A table cell must have exactly the column's type, so null is a QJsonValue and not the
        // bare enum value; the QJsonValue(...) wraps below are there for the same reason.
        const QJsonValue null(QJsonValue::Null);

        QTest::newRow("modules default") << none << keep << "modules" << QJsonValue(QJsonArray{});
        QTest::newRow("modules list kept in order")
            << QJsonObject{{"modules", QJsonArray{"pos", "inventory"}}} << keep << "modules"
            << QJsonValue(QJsonArray{"pos", "inventory"});
        QTest::newRow("owner default") << none << keep << "owner_user_id" << QJsonValue("");
        // The camelCase name is second choice: it is read when owner_user_id is missing or null.
        // With both given, u1 wins over u2.
        QTest::newRow("ownerUserId") << QJsonObject{{"ownerUserId", "u2"}} << keep << "owner_user_id" << QJsonValue("u2");
        QTest::newRow("owner_user_id before ownerUserId")
            << QJsonObject{{"owner_user_id", "u1"}, {"ownerUserId", "u2"}} << keep << "owner_user_id" << QJsonValue("u1");
        QTest::newRow("null owner_user_id falls to ownerUserId")
            << QJsonObject{{"owner_user_id", null}, {"ownerUserId", "u2"}} << keep << "owner_user_id"
            << QJsonValue("u2");
        // value() gives Undefined for a key that is not there, and that does not equal Null. So
        // toJson has to write the address key even when there is no address.
        QTest::newRow("address absent") << none << keep << "address" << null;
        QTest::newRow("address kept") << QJsonObject{{"address", "Ikeja"}} << keep << "address" << QJsonValue("Ikeja");

        // The flag is written as 0 or 1. The number 1 and the boolean true switch it on; the text
        // "1" is no error but counts as off.
        QTest::newRow("vat off by default") << none << keep << "vat_enabled" << QJsonValue(0);
        QTest::newRow("vat 1") << QJsonObject{{"vat_enabled", 1}} << keep << "vat_enabled" << QJsonValue(1);
        QTest::newRow("vat true") << QJsonObject{{"vat_enabled", true}} << keep << "vat_enabled" << QJsonValue(1);
        QTest::newRow("vat text 1 is off") << QJsonObject{{"vat_enabled", "1"}} << keep << "vat_enabled" << QJsonValue(0);
        QTest::newRow("vat 0") << QJsonObject{{"vat_enabled", 0}} << keep << "vat_enabled" << QJsonValue(0);
        // This flag has no camelCase fallback, in contrast to the owner and the two times.
        QTest::newRow("vatEnabled is not read")
            << QJsonObject{{"vatEnabled", true}} << keep << "vat_enabled" << QJsonValue(0);

        // Missing and null both give 7.5, but a given 0 must survive. A reader that took 0 for
        // "not set" would turn it into 7.5.
        QTest::newRow("rate default 7.5") << none << keep << "vat_rate" << QJsonValue(7.5);
        QTest::newRow("rate null is default") << QJsonObject{{"vat_rate", null}} << keep << "vat_rate" << QJsonValue(7.5);
        QTest::newRow("rate 0 stays 0") << QJsonObject{{"vat_rate", 0}} << keep << "vat_rate" << QJsonValue(0.0);
        QTest::newRow("rate whole number") << QJsonObject{{"vat_rate", 5}} << keep << "vat_rate" << QJsonValue(5.0);
        QTest::newRow("rate fraction") << QJsonObject{{"vat_rate", 12.5}} << keep << "vat_rate" << QJsonValue(12.5);

        // The config is a map in memory but JSON text in the row, hence the string {} and not an
        // empty object.
        QTest::newRow("config default") << none << keep << "stock_field_config" << QJsonValue("{}");
        QTest::newRow("config empty text") << QJsonObject{{"stock_field_config", ""}} << keep << "stock_field_config"
                                           << QJsonValue("{}");
        // A key whose value is not the boolean true stays in the map as false. The number 1 for
        // wholesale becomes false, which is stricter than the flags above, where 1 means on.
        QTest::newRow("config text: only true counts")
            << QJsonObject{{"stock_field_config", R"({"expiry":true,"wholesale":1})"}} << keep << "stock_field_config"
            << QJsonValue(R"({"expiry":true,"wholesale":false})");
        // The config may also arrive as a real object. The same rule applies, so the text "true"
        // for type ends as false, and the result is written back as text.
        QTest::newRow("config map from the server")
            << QJsonObject{{"stock_field_config", QJsonObject{{"sizeColor", true}, {"type", "true"}}}} << keep
            << "stock_field_config" << QJsonValue(R"({"sizeColor":true,"type":false})");

        QTest::newRow("override off by default") << none << keep << "allow_price_override" << QJsonValue(0);
        QTest::newRow("override true")
            << QJsonObject{{"allow_price_override", true}} << keep << "allow_price_override" << QJsonValue(1);
        QTest::newRow("override 1") << QJsonObject{{"allow_price_override", 1}} << keep << "allow_price_override"
                                    << QJsonValue(1);
        QTest::newRow("override text true")
            << QJsonObject{{"allow_price_override", "true"}} << keep << "allow_price_override" << QJsonValue(0);

        // created_at has to be removed here, otherwise the base row's value would win as in the
        // next row. The output has three fraction digits although the input had none.
        QTest::newRow("createdAt") << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << QStringList{"created_at"}
                                   << "created_at" << QJsonValue("2025-01-02T03:04:05.000");
        QTest::newRow("created_at before createdAt")
            << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << keep << "created_at"
            << QJsonValue("2025-03-05T09:07:00.000");
        QTest::newRow("updatedAt") << QJsonObject{{"updatedAt", "2025-01-03"}} << QStringList{"updated_at"}
                                   << "updated_at" << QJsonValue("2025-01-03T00:00:00.000");
        // Null works like a missing key, so nothing has to be removed for updatedAt to be used.
        QTest::newRow("null updated_at falls to updatedAt")
            << QJsonObject{{"updated_at", null}, {"updatedAt", "2025-01-03T08:00:00"}} << keep << "updated_at"
            << QJsonValue("2025-01-03T08:00:00.000");
    }
    void businessReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = Business::fromJson(changedRow(businessRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    void businessReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        const QJsonObject none;
        QTest::newRow("id missing") << none << QStringList{"id"};
        QTest::newRow("name missing") << none << QStringList{"name"};
        QTest::newRow("type missing") << none << QStringList{"type"};
        QTest::newRow("created_at missing") << none << QStringList{"created_at"};
        QTest::newRow("updated_at missing") << none << QStringList{"updated_at"};
        // For a required key null is as bad as missing.
        QTest::newRow("type null") << QJsonObject{{"type", QJsonValue::Null}} << QStringList{};
        QTest::newRow("type a number") << QJsonObject{{"type", 1}} << QStringList{};
        // modules must be a real array: JSON text is not parsed here, although it is for
        // stock_field_config.
        QTest::newRow("modules as text") << QJsonObject{{"modules", R"(["pos"])"}} << QStringList{};
        QTest::newRow("modules with a number") << QJsonObject{{"modules", QJsonArray{"pos", 2}}} << QStringList{};
        QTest::newRow("rate as text") << QJsonObject{{"vat_rate", "7.5"}} << QStringList{};
        QTest::newRow("address a number") << QJsonObject{{"address", 12}} << QStringList{};
        // The config may be text or an object. The number 1 is neither, [] is valid JSON but no
        // object, and expiry does not parse at all.
        QTest::newRow("config a number") << QJsonObject{{"stock_field_config", 1}} << QStringList{};
        QTest::newRow("config text of a list") << QJsonObject{{"stock_field_config", "[]"}} << QStringList{};
        QTest::newRow("config text no JSON") << QJsonObject{{"stock_field_config", "expiry"}} << QStringList{};
        QTest::newRow("created_at unreadable") << QJsonObject{{"created_at", "soon"}} << QStringList{};
    }
    void businessReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        // Passes only when the call throws ReadError or a type derived from it; a normal return or
        // another exception fails the row.
        QVERIFY_THROWS_EXCEPTION(ReadError, Business::fromJson(changedRow(businessRow, set, removed)));
    }

    void stockFieldConfig_data()
    {
        QTest::addColumn<QJsonValue>("raw");
        QTest::addColumn<Config>("config");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << Config{};
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << Config{};
        QTest::newRow("empty text") << QJsonValue("") << Config{};
        QTest::newRow("empty object text") << QJsonValue("{}") << Config{};
        QTest::newRow("expiry true, wholesale 1")
            << QJsonValue(R"({"expiry": true, "wholesale": 1})") << Config{{"expiry", true}, {"wholesale", false}};
        // An entry that is off keeps its key. Dropping the three keys would give an empty map and
        // fail, as the maps are compared whole.
        QTest::newRow("text true, null and false are off")
            << QJsonValue(QJsonObject{{"type", "true"}, {"expiry", QJsonValue::Null}, {"sizeColor", false}})
            << Config{{"type", false}, {"expiry", false}, {"sizeColor", false}};
        // Keys are not held against a fixed list: somethingNew must come through too, otherwise
        // writing the row again would lose it.
        QTest::newRow("unknown keys kept")
            << QJsonValue(QJsonObject{{"restaurantAdvanced", true}, {"somethingNew", true}})
            << Config{{"restaurantAdvanced", true}, {"somethingNew", true}};
    }
    void stockFieldConfig()
    {
        QFETCH(QJsonValue, raw);
        QFETCH(Config, config);
        QCOMPARE(Business::parseStockFieldConfig(raw), config);
    }

    void stockFieldConfigRefuses_data()
    {
        // A bare true is refused even though true is what counts inside the map: the outer value
        // has to be an object, text holding one, or one of the empty forms accepted above.
        QTest::addColumn<QJsonValue>("raw");
        QTest::newRow("number") << QJsonValue(1);
        QTest::newRow("boolean") << QJsonValue(true);
        QTest::newRow("list") << QJsonValue(QJsonArray{"expiry"});
        QTest::newRow("text of a list") << QJsonValue(R"(["expiry"])");
        QTest::newRow("text no JSON") << QJsonValue("expiry=true");
    }
    void stockFieldConfigRefuses()
    {
        QFETCH(QJsonValue, raw);
        QVERIFY_THROWS_EXCEPTION(ReadError, Business::parseStockFieldConfig(raw));
    }

    void businessRoundTrip()
    {
        const Business b = sampleBusiness();
        const QJsonObject row = b.toJson();
        // QJsonObject keeps its keys sorted, so the expected list is alphabetical. Comparing the
        // full list catches an added column as well as a missing one.
        QCOMPARE(row.keys(), (QStringList{"address", "allow_price_override", "created_at", "id", "modules", "name",
                                          "owner_user_id", "stock_field_config", "type", "updated_at", "vat_enabled",
                                          "vat_rate"}));
        QCOMPARE(row.value("modules"), QJsonValue(QJsonArray{"inventory", "pos"}));
        QCOMPARE(row.value("stock_field_config"), QJsonValue(R"({"expiry":false,"type":true})"));
        QCOMPARE(row.value("vat_enabled"), QJsonValue(1));
        QCOMPARE(row.value("vat_rate"), QJsonValue(7.5));
        QCOMPARE(row.value("updated_at"), QJsonValue("2025-02-03T04:05:06.007008"));
        const Business back = Business::fromJson(row);
        QCOMPARE(back.toJson(), row);
        // The config and the time are compared again as values, not only through their written
        // text.
        QCOMPARE(back.stockFieldConfig, b.stockFieldConfig);
        QCOMPARE(back.updatedAt, b.updatedAt);
    }

    // ---- copyWith -------------------------------------------------------------------

    void copyWithOnlyRateKeepsTheRest()
    {
        const DateTime now = DateTime::fromLocal(2025, 6, 15, 14, 30, 0, 250);
        // The lambda holds its own copy of now. The clock has to be in place before copyWith runs.
        setClockForTesting([now] { return now; });
        const Business b = sampleBusiness();
        // Members not named in the braces stay unset, and unset means keep the value of b.
        const Business c = b.copyWith({.vatRate = 12.5});
        QCOMPARE(c.vatRate, 12.5);
        QCOMPARE(c.updatedAt, now);
        // Starting from b's own row and changing just the two expected columns makes the
        // comparison fail for any other column the copy touched.
        QJsonObject expected = b.toJson();
        expected.insert("vat_rate", 12.5);
        expected.insert("updated_at", now.toIso());
        QCOMPARE(c.toJson(), expected);
        QVERIFY(c.vatEnabled);
    }

    void copyWithGivenValuesReplace()
    {
        const DateTime now = DateTime::fromLocal(2025, 6, 15, 14, 30);
        setClockForTesting([now] { return now; });
        const Business b = sampleBusiness();
        // An empty text, false and 0.0 count as given. A copyWith that tested for truth instead of
        // presence would keep the old address, flags and rate. Designated initialisers must follow
        // the order in which the members are declared, so a new one has to go in its proper place.
        const Business c = b.copyWith({.address = QString(""),
                                       .allowPriceOverride = false,
                                       .modules = QStringList{"services"},
                                       .stockFieldConfig = Config{{"expiry", true}},
                                       .vatEnabled = false,
                                       .vatRate = 0.0});
        QCOMPARE(c.address, std::optional<QString>(""));
        QCOMPARE(c.allowPriceOverride, false);
        QCOMPARE(c.modules, QStringList{"services"});
        // The given map replaces the old one as a whole; the sample's type entry is gone, not
        // merged in.
        QCOMPARE(c.stockFieldConfig, (Config{{"expiry", true}}));
        QCOMPARE(c.vatEnabled, false);
        QCOMPARE(c.vatRate, 0.0);
        // Identity and creation are never changed by a copy.
        QCOMPARE(c.id, b.id);
        QCOMPARE(c.name, b.name);
        QCOMPARE(c.type, b.type);
        QCOMPARE(c.ownerUserId, b.ownerUserId);
        QCOMPARE(c.createdAt, b.createdAt);
        QCOMPARE(c.updatedAt, now);
    }

    void copyWithNothingOnlyMovesUpdatedAt()
    {
        const DateTime now = DateTime::fromLocal(2025, 6, 15, 14, 30);
        setClockForTesting([now] { return now; });
        Business b = sampleBusiness();
        // The sample has an address, so it is cleared first; the copy must then leave it unset
        // instead of filling in an empty text.
        b.address.reset();
        const Business c = b.copyWith({});
        QVERIFY(!c.address.has_value()); // nothing given cannot clear or set a field
        QJsonObject expected = b.toJson();
        expected.insert("updated_at", now.toIso());
        QCOMPARE(c.toJson(), expected);
    }

    // ---- Location rows ----------------------------------------------------------------

    void locationReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QStringList keep;
        const QJsonValue null(QJsonValue::Null);

        // A missing business id becomes an empty text, whereas a missing address or phone stays
        // null.
        QTest::newRow("biz default") << none << keep << "biz_id" << QJsonValue("");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        QTest::newRow("biz_id before bizId")
            << QJsonObject{{"biz_id", "b1"}, {"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b1");
        QTest::newRow("address absent") << none << keep << "address" << null;
        QTest::newRow("address kept") << QJsonObject{{"address", "Yaba"}} << keep << "address" << QJsonValue("Yaba");
        QTest::newRow("phone absent") << none << keep << "phone" << null;
        QTest::newRow("phone kept") << QJsonObject{{"phone", "0803"}} << keep << "phone" << QJsonValue("0803");
        QTest::newRow("type default branch") << none << keep << "type" << QJsonValue("branch");
        QTest::newRow("type null is branch") << QJsonObject{{"type", null}} << keep << "type" << QJsonValue("branch");
        QTest::newRow("type warehouse") << QJsonObject{{"type", "warehouse"}} << keep << "type" << QJsonValue("warehouse");
        // The reader keeps the type text as it came and does not correct its case, so this
        // location is no warehouse, as the table for isWarehouse shows.
        QTest::newRow("type kept as written") << QJsonObject{{"type", "Warehouse"}} << keep << "type"
                                              << QJsonValue("Warehouse");

        QTest::newRow("default off") << none << keep << "is_default" << QJsonValue(0);
        QTest::newRow("default 1") << QJsonObject{{"is_default", 1}} << keep << "is_default" << QJsonValue(1);
        QTest::newRow("default true") << QJsonObject{{"is_default", true}} << keep << "is_default" << QJsonValue(1);
        QTest::newRow("default text 1") << QJsonObject{{"is_default", "1"}} << keep << "is_default" << QJsonValue(0);

        // The opposite default from is_default: missing and null give 1. A value that is there
        // follows the usual flag rule, so the text "1" turns into 0.
        QTest::newRow("active missing") << none << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active null") << QJsonObject{{"is_active", null}} << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active 1") << QJsonObject{{"is_active", 1}} << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active true") << QJsonObject{{"is_active", true}} << keep << "is_active" << QJsonValue(1);
        QTest::newRow("active 0") << QJsonObject{{"is_active", 0}} << keep << "is_active" << QJsonValue(0);
        QTest::newRow("active false") << QJsonObject{{"is_active", false}} << keep << "is_active" << QJsonValue(0);
        QTest::newRow("active text 1") << QJsonObject{{"is_active", "1"}} << keep << "is_active" << QJsonValue(0);

        QTest::newRow("createdAt") << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << QStringList{"created_at"}
                                   << "created_at" << QJsonValue("2025-01-02T03:04:05.000");
        QTest::newRow("updatedAt") << QJsonObject{{"updatedAt", "2025-01-03T03:04:05"}} << QStringList{"updated_at"}
                                   << "updated_at" << QJsonValue("2025-01-03T03:04:05.000");
        QTest::newRow("updated_at before updatedAt")
            << QJsonObject{{"updatedAt", "2025-01-03T03:04:05"}} << keep << "updated_at"
            << QJsonValue("2025-03-06T10:00:00.000");
    }
    void locationReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = Location::fromJson(changedRow(locationRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    void locationReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        const QJsonObject none;
        QTest::newRow("id missing") << none << QStringList{"id"};
        QTest::newRow("name missing") << none << QStringList{"name"};
        QTest::newRow("created_at missing") << none << QStringList{"created_at"};
        QTest::newRow("updated_at missing") << none << QStringList{"updated_at"};
        QTest::newRow("type a number") << QJsonObject{{"type", 2}} << QStringList{};
        QTest::newRow("phone a number") << QJsonObject{{"phone", 8031234567.0}} << QStringList{};
        // Well formed but not a real day. The reader must refuse it and not roll over to 2 March.
        QTest::newRow("updated_at unreadable") << QJsonObject{{"updated_at", "2025-02-30"}} << QStringList{};
    }
    void locationReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Location::fromJson(changedRow(locationRow, set, removed)));
    }

    void warehouses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<bool>("warehouse");
        QTest::newRow("no type") << QJsonObject{} << false;
        QTest::newRow("warehouse") << QJsonObject{{"type", "warehouse"}} << true;
        QTest::newRow("branch") << QJsonObject{{"type", "branch"}} << false;
        // isWarehouse needs the exact text: a capital, a missing letter or a trailing space makes
        // it false without an error.
        QTest::newRow("capitalised Warehouse") << QJsonObject{{"type", "Warehouse"}} << false;
        QTest::newRow("misspelt") << QJsonObject{{"type", "warehous"}} << false;
        QTest::newRow("padded") << QJsonObject{{"type", "warehouse "}} << false;
    }
    void warehouses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(bool, warehouse);
        QCOMPARE(Location::fromJson(changedRow(locationRow, set)).isWarehouse(), warehouse);
    }

    void locationRoundTrip()
    {
        Location l;
        l.id = "loc-9";
        l.bizId = "biz-1";
        l.name = "Apapa store";
        l.address = "3 Wharf Road";
        l.phone = "08011112222";
        l.type = Location::typeWarehouse;
        l.isDefault = true;
        // A lost is_active would be read back as 1, so false is the value that makes the loss
        // visible.
        l.isActive = false;
        l.createdAt = DateTime::fromLocal(2025, 1, 2, 3, 4, 5);
        l.updatedAt = DateTime::fromLocal(2025, 2, 3, 4, 5, 6);
        const QJsonObject row = l.toJson();
        QCOMPARE(row.keys(), (QStringList{"address", "biz_id", "created_at", "id", "is_active", "is_default", "name",
                                          "phone", "type", "updated_at"}));
        QCOMPARE(row.value("is_default"), QJsonValue(1));
        QCOMPARE(row.value("is_active"), QJsonValue(0));
        const Location back = Location::fromJson(row);
        QCOMPARE(back.toJson(), row);
        QVERIFY(back.isWarehouse());

        // The base row has neither address nor phone. toJson writes both as null, and that
        // filled-out row must read back and give itself again, so the defaults settle after one
        // pass.
        const QJsonObject bare = Location::fromJson(locationRow).toJson();
        QVERIFY(bare.value("address").isNull() && bare.value("phone").isNull());
        QCOMPARE(Location::fromJson(bare).toJson(), bare);
    }
};

// Generates a main with a QCoreApplication and no GUI. The moc include after it is needed because
// a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBusiness)
#include "tst_business.moc"
