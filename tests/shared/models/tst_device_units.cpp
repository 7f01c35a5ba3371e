/*
 * Checks how four stored records, device units, their events, device returns and product returns,
 * are read from JSON and written back. Most reader tables start from a minimal row, change some
 * keys, read the record, write it out again and compare one field, so the expected values are in
 * written form. The refusal tables expect ReadError for rows that lack a required key or hold the
 * wrong type. The round trips fill a record, count the written keys and require a second read and
 * write to give the same row. The copy tests cover changes made in memory, one of them with a
 * fixed clock.
 */
#include "shared/models/device_unit.h"
#include "shared/models/json_read.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// The smallest row a unit can be read from: unitReaderRefuses shows that dropping any of these
// three keys throws. Status, prices, specs and the rest are left out so that the reader tables can
// show their defaults.
const QJsonObject unitRow{
    {"id", "unit-1"},
    {"created_at", "2025-03-05T09:07:00.000"},
    {"updated_at", "2025-03-05T09:07:00.000"},
};

// An event also needs its kind; there is no default for it, and eventReaderRefuses removes each of
// these keys in turn.
const QJsonObject eventRow{
    {"id", "ev-1"},
    {"kind", "received"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// As with events, id, kind and created_at are all required.
const QJsonObject deviceReturnRow{
    {"id", "dr-1"},
    {"kind", "refund"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// Kind is left out on purpose: a product return without one is read as "return", unlike the two
// records above.
const QJsonObject productReturnRow{
    {"id", "pr-1"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

} // namespace

class TestDeviceUnits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, even a failed one, so a clock
    // set by one test cannot leak into the next.
    void cleanup() { setClockForTesting(nullptr); }

    // The first eight rows are the stored spellings and must map both ways. The last five are not
    // stored texts; they all read as inStock, so they can only be checked in one direction.
    void statusTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DeviceUnitStatus>("status");
        QTest::addColumn<bool>("isStoredText");
        QTest::newRow("in_stock") << "in_stock" << DeviceUnitStatus::inStock << true;
        QTest::newRow("reserved") << "reserved" << DeviceUnitStatus::reserved << true;
        QTest::newRow("sold") << "sold" << DeviceUnitStatus::sold << true;
        QTest::newRow("returned") << "returned" << DeviceUnitStatus::returned << true;
        QTest::newRow("in_repair") << "in_repair" << DeviceUnitStatus::inRepair << true;
        QTest::newRow("swapped_out") << "swapped_out" << DeviceUnitStatus::swappedOut << true;
        QTest::newRow("damaged") << "damaged" << DeviceUnitStatus::damaged << true;
        QTest::newRow("written_off") << "written_off" << DeviceUnitStatus::writtenOff << true;
        // Matching is exact: capitals, camelCase names and a leading space are not accepted as
        // variants. An unknown text falls back to inStock instead of throwing.
        QTest::newRow("capitals") << "SOLD" << DeviceUnitStatus::inStock << false;
        QTest::newRow("camelCase name") << "inRepair" << DeviceUnitStatus::inStock << false;
        QTest::newRow("unknown") << "lost" << DeviceUnitStatus::inStock << false;
        QTest::newRow("empty") << "" << DeviceUnitStatus::inStock << false;
        QTest::newRow("padded") << " sold" << DeviceUnitStatus::inStock << false;
    }
    void statusTexts()
    {
        QFETCH(QString, text);
        QFETCH(DeviceUnitStatus, status);
        QFETCH(bool, isStoredText);
        QCOMPARE(DeviceUnitStatusExt::fromString(text), status);
        // A fallback text does not come back: "SOLD" gives inStock, whose stored text is
        // "in_stock".
        if (isStoredText)
            QCOMPARE(DeviceUnitStatusExt::value(status), text);
        // The unit reader goes through the same mapping and writes the stored text back.
        const DeviceUnit unit = DeviceUnit::fromJson(changedRow(unitRow, {{"status", text}}));
        QCOMPARE(unit.status, status);
        // An unknown text is lost once the unit is written: "lost" is read as inStock and goes out
        // as "in_stock".
        QCOMPARE(unit.toJson().value("status").toString(), DeviceUnitStatusExt::value(status));
    }

    // Each row lists the keys to set, the written field to look at and its expected value. Input
    // names may be snake_case or camelCase, but the field is looked up under its snake_case name.
    void unitReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        // QJsonObject::value gives Undefined for an absent key, which differs from Null. A row
        // that expects null therefore also proves that the key is written.
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("no status") << none << "status" << QJsonValue("in_stock");
        // An explicit null counts as absent and gets the same default as a missing key.
        QTest::newRow("null status") << QJsonObject{{"status", null}} << "status" << QJsonValue("in_stock");
        QTest::newRow("no item") << none << "item_id" << QJsonValue("");
        QTest::newRow("itemId") << QJsonObject{{"itemId", "i2"}} << "item_id" << QJsonValue("i2");
        // When both spellings are present, the snake_case one wins.
        QTest::newRow("item_id first") << QJsonObject{{"item_id", "i1"}, {"itemId", "i2"}} << "item_id" << QJsonValue("i1");
        // A unit without a location is written as null, while a missing item id becomes an empty
        // text.
        QTest::newRow("no location") << none << "location_id" << null;
        QTest::newRow("location") << QJsonObject{{"location", "L2"}} << "location_id" << QJsonValue("L2");
        // The short name location is tried before locationId, so L2 wins over L3.
        QTest::newRow("location before locationId")
            << QJsonObject{{"location", "L2"}, {"locationId", "L3"}} << "location_id" << QJsonValue("L2");
        // A null does not end the search: location_id is skipped and locationId supplies L3.
        QTest::newRow("null location_id falls through")
            << QJsonObject{{"location_id", null}, {"locationId", "L3"}} << "location_id" << QJsonValue("L3");
        QTest::newRow("no serial") << none << "serial_no" << QJsonValue("");
        QTest::newRow("serialNo") << QJsonObject{{"serialNo", "356789"}} << "serial_no" << QJsonValue("356789");
        QTest::newRow("modelNo") << QJsonObject{{"modelNo", "X6831"}} << "model_no" << QJsonValue("X6831");
        QTest::newRow("no condition") << none << "condition" << QJsonValue("new");
        QTest::newRow("condition") << QJsonObject{{"condition", "uk_used"}} << "condition" << QJsonValue("uk_used");
        // An unknown cost must stay apart from a cost of 0. A missing key is written as null here,
        // and the next row keeps a given 0 as 0.
        QTest::newRow("no cost is none, not 0") << none << "cost_price" << null;
        QTest::newRow("cost 0 is kept") << QJsonObject{{"cost_price", 0}} << "cost_price" << QJsonValue(0);
        QTest::newRow("no selling price") << none << "selling_price" << null;
        QTest::newRow("selling price") << QJsonObject{{"selling_price", 250000.5}} << "selling_price" << QJsonValue(250000.5);
        QTest::newRow("saleId") << QJsonObject{{"saleId", "s1"}} << "sale_id" << QJsonValue("s1");
        QTest::newRow("no sale") << none << "sale_id" << null;
        // A time without seconds is accepted and written in full, with seconds and milliseconds.
        QTest::newRow("received_at")
            << QJsonObject{{"received_at", "2025-03-01T08:00"}} << "received_at" << QJsonValue("2025-03-01T08:00:00.000");
        QTest::newRow("no sold_at") << none << "sold_at" << null;
        // The expected text is built with at and toIso instead of being spelled out, so this row
        // does not depend on how a time with a zone is written.
        QTest::newRow("sold_at with zone")
            << QJsonObject{{"sold_at", "2025-03-01T08:00:00Z"}} << "sold_at" << QJsonValue(at("2025-03-01T08:00:00Z").toIso());
        // The base row already holds updated_at, so it is set to null to let updatedAt be read. A
        // bare date becomes midnight of that day.
        QTest::newRow("updatedAt")
            << QJsonObject{{"updated_at", null}, {"updatedAt", "2025-04-01"}} << "updated_at"
            << QJsonValue("2025-04-01T00:00:00.000");
        // Missing specs are written as an empty object, not as null.
        QTest::newRow("no specs") << none << "specs" << QJsonValue(QJsonObject());
        QTest::newRow("specs")
            << QJsonObject{{"specs", QJsonObject{{"RAM", "8GB"}, {"Storage", "256GB"}}}} << "specs"
            << QJsonValue(QJsonObject{{"RAM", "8GB"}, {"Storage", "256GB"}});
    }
    void unitReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(DeviceUnit::fromJson(changedRow(unitRow, set)).toJson().value(field), expected);
    }

    // The first three rows remove a required key. The others keep the key but give a value that
    // cannot be read, and that throws even for optional fields; no default steps in.
    void unitReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("no updated_at") << QJsonObject() << QStringList{"updated_at"};
        // Numbers in text form are not parsed, so "1000" is refused where the number 1000 would be
        // read.
        QTest::newRow("cost as text") << QJsonObject{{"cost_price", "1000"}} << QStringList();
        // An unknown status text falls back to inStock, but a status that is not text at all is
        // refused.
        QTest::newRow("status as number") << QJsonObject{{"status", 2}} << QStringList();
        QTest::newRow("specs as list") << QJsonObject{{"specs", QJsonArray{"8GB"}}} << QStringList();
        // Spec values have to be text: "8GB" is read, the number 8 is not.
        QTest::newRow("spec value a number") << QJsonObject{{"specs", QJsonObject{{"RAM", 8}}}} << QStringList();
        // A missing sold_at means not sold, but a present one has to be a readable time.
        QTest::newRow("unreadable sold_at") << QJsonObject{{"sold_at", "soon"}} << QStringList();
        QTest::newRow("serial as number") << QJsonObject{{"serial_no", 356789}} << QStringList();
    }
    void unitReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        // Passes only if reading throws ReadError; a normal return or another kind of exception
        // fails the row.
        QVERIFY_THROWS_EXCEPTION(ReadError, DeviceUnit::fromJson(changedRow(unitRow, set, removed)));
    }

    // Every field gets a value first, so that a field left out by the reader or the writer shows
    // up; the second half then empties the optional ones.
    void unitRoundTrip()
    {
        DeviceUnit unit;
        unit.id = "u1";
        unit.itemId = "i1";
        unit.locationId = "L1";
        unit.serialNo = "356789101112131";
        unit.modelNo = "A2890";
        unit.specs = {{"Storage", "128GB"}, {"Colour", "Blue"}, {"RAM", "6GB"}};
        unit.condition = "used";
        unit.costPrice = 410000;
        unit.sellingPrice = 455000.5;
        unit.status = DeviceUnitStatus::sold;
        unit.saleId = "s1";
        unit.receivedAt = at("2025-03-01T08:00:00");
        unit.soldAt = at("2025-03-05T10:15:00.000700");
        unit.createdAt = at("2025-03-01T08:00:00");
        unit.updatedAt = at("2025-03-05T10:15:00.000700");

        const QJsonObject row = unit.toJson();
        // One key for each of the 15 fields set above. A new stored field has to change this count
        // too.
        QCOMPARE(row.size(), 15);
        QCOMPARE(row.value("status"), QJsonValue("sold"));
        // Microseconds survive: .000700 is written with six digits, while times with whole
        // milliseconds get three.
        QCOMPARE(row.value("sold_at"), QJsonValue("2025-03-05T10:15:00.000700"));
        QCOMPARE(row.value("specs").toObject().value("Colour"), QJsonValue("Blue"));

        const DeviceUnit back = DeviceUnit::fromJson(row);
        // Comparing the written rows covers all stored fields at once. It also shows that soldAt
        // came back, which the dereference further down relies on.
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.specs.size(), 3);
        QCOMPARE(*back.soldAt, *unit.soldAt);

        // Clears all six optional fields. After another write and read each must still be empty,
        // not 0, an empty text or some default time.
        DeviceUnit bare = back;
        bare.costPrice.reset();
        bare.sellingPrice.reset();
        bare.receivedAt.reset();
        bare.soldAt.reset();
        bare.saleId.reset();
        bare.locationId.reset();
        const DeviceUnit bareBack = DeviceUnit::fromJson(bare.toJson());
        QVERIFY(!bareBack.costPrice && !bareBack.sellingPrice && !bareBack.receivedAt && !bareBack.soldAt);
        QVERIFY(!bareBack.saleId && !bareBack.locationId);
    }

    // Specs are a list of pairs whose order matters in memory. They are assigned directly instead
    // of read from a row because QJsonObject sorts its keys, which would put Colour first and hide
    // the order being tested.
    void specsKeepTheOrderTheyWereGiven()
    {
        DeviceUnit unit = DeviceUnit::fromJson(unitRow);
        unit.specs = {{"Storage", "128GB"}, {"Colour", "Blue"}, {"RAM", "6GB"}};
        // The copy gets a new location and nothing else is named, so the specs must be carried
        // over in the same order.
        const DeviceUnit moved = unit.copyWith({.locationId = "L9"});
        QCOMPARE(moved.specs, unit.specs);
        QCOMPARE(moved.specs.first().first, QStringLiteral("Storage"));
    }

    void copyWithPlacesTheUnitAndStampsTheChange()
    {
        // The unit starts without a location and with a serial number and cost, so the checks can
        // tell what changed from what was carried over.
        const DeviceUnit unit = DeviceUnit::fromJson(changedRow(unitRow, {{"serial_no", "SN1"}, {"cost_price", 99}}));
        const DateTime now = at("2025-05-05T05:05:05.000005");
        // The stamp comes from this clock, which makes an exact comparison possible, down to the 5
        // microseconds. The lambda holds its own copy of the time, and cleanup takes the clock
        // away again.
        setClockForTesting([now] { return now; });

        const DeviceUnit placed = unit.copyWith({.locationId = "main"});
        QCOMPARE(*placed.locationId, QStringLiteral("main"));
        QCOMPARE(placed.serialNo, QStringLiteral("SN1"));
        QCOMPARE(*placed.costPrice, 99.0);
        // A change moves updatedAt but leaves createdAt alone.
        QCOMPARE(placed.createdAt, unit.createdAt);
        QCOMPARE(placed.updatedAt, now);
        // copyWith returns a new unit; the one it was called on still has no location.
        QVERIFY(!unit.locationId);

        // A field left out of the change means keep it, not clear it, so an empty change leaves
        // the location at main.
        const DeviceUnit kept = placed.copyWith({});
        QCOMPARE(*kept.locationId, QStringLiteral("main"));
        QCOMPARE(kept.updatedAt, now);
    }

    // Events arrive with either local or server names for the two locations. Both are read into
    // the same fields and written under the local names ending in _id.
    void eventReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QJsonValue null(QJsonValue::Null);
        // An id may be a number or a text, but it is held and written as text.
        QTest::newRow("numeric id") << QJsonObject{{"id", 42}} << "id" << QJsonValue("42");
        // 9007199254740991 is 2^53 - 1, which a double still holds exactly. Its text must show all
        // 16 digits, not an exponent or a rounded value.
        QTest::newRow("large numeric id") << QJsonObject{{"id", 9007199254740991.0}} << "id" << QJsonValue("9007199254740991");
        QTest::newRow("text id") << none << "id" << QJsonValue("ev-1");
        QTest::newRow("no unit") << none << "unit_id" << QJsonValue("");
        QTest::newRow("unitId") << QJsonObject{{"unitId", "u2"}} << "unit_id" << QJsonValue("u2");
        QTest::newRow("local from") << QJsonObject{{"from_location_id", "L1"}} << "from_location_id" << QJsonValue("L1");
        QTest::newRow("local to") << QJsonObject{{"to_location_id", "L2"}} << "to_location_id" << QJsonValue("L2");
        QTest::newRow("server from") << QJsonObject{{"from_location", "L3"}} << "from_location_id" << QJsonValue("L3");
        QTest::newRow("server to") << QJsonObject{{"to_location", "L4"}} << "to_location_id" << QJsonValue("L4");
        // If a row carries both names, the server's from_location wins over from_location_id.
        QTest::newRow("server name first")
            << QJsonObject{{"from_location", "L3"}, {"from_location_id", "L1"}} << "from_location_id" << QJsonValue("L3");
        // A null under the server name is passed over, so to_location_id still gets its turn.
        QTest::newRow("null server name falls through")
            << QJsonObject{{"to_location", null}, {"to_location_id", "L2"}} << "to_location_id" << QJsonValue("L2");
        QTest::newRow("camel from") << QJsonObject{{"fromLocationId", "L5"}} << "from_location_id" << QJsonValue("L5");
        QTest::newRow("no locations") << none << "to_location_id" << null;
        QTest::newRow("no note") << none << "note" << QJsonValue("");
        QTest::newRow("staffId") << QJsonObject{{"staffId", "st1"}} << "staff_id" << QJsonValue("st1");
        QTest::newRow("staffName") << QJsonObject{{"staffName", "Ada"}} << "staff_name" << QJsonValue("Ada");
        QTest::newRow("no staff") << none << "staff_id" << null;
        // created_at is nulled because the base row has it; the camelCase value is then read with
        // its microseconds intact.
        QTest::newRow("createdAt")
            << QJsonObject{{"created_at", null}, {"createdAt", "2025-02-02T02:02:02.000002"}} << "created_at"
            << QJsonValue("2025-02-02T02:02:02.000002");
    }
    void eventReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(DeviceUnitEvent::fromJson(changedRow(eventRow, set)).toJson().value(field), expected);
    }

    // Kind has no fallback here, and only texts and numbers can serve as an id: a list or a
    // boolean is refused. A location id, in contrast, must be text, so the number 3 is refused.
    void eventReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("id a list") << QJsonObject{{"id", QJsonArray{1}}} << QStringList();
        QTest::newRow("id a boolean") << QJsonObject{{"id", true}} << QStringList();
        QTest::newRow("no kind") << QJsonObject() << QStringList{"kind"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("location a number") << QJsonObject{{"to_location", 3}} << QStringList();
    }
    void eventReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, DeviceUnitEvent::fromJson(changedRow(eventRow, set, removed)));
    }

    // The row mixes a numeric id with server location names. Ten keys go in and nine come out,
    // because unit is not read and unit_id supplies the unit.
    void eventRoundTrip()
    {
        const DeviceUnitEvent e = DeviceUnitEvent::fromJson({{"id", 7},
                                                             {"unit", "ignored"},
                                                             {"unit_id", "u1"},
                                                             {"kind", "transferred"},
                                                             {"from_location", "L1"},
                                                             {"to_location", "L2"},
                                                             {"note", "to branch"},
                                                             {"staff_id", "st1"},
                                                             {"staff_name", "Ada"},
                                                             {"created_at", "2025-03-05T09:07:00"}});
        const QJsonObject row = e.toJson();
        QCOMPARE(row.size(), 9);
        QCOMPARE(row.value("id"), QJsonValue("7"));
        // The second read starts from the written names and a text id, so this also shows that the
        // written form settles after one pass.
        QCOMPARE(DeviceUnitEvent::fromJson(row).toJson(), row);
    }

    // Missing amounts become 0 here, whereas a unit's missing prices stay empty.
    void deviceReturnReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("no refund amount") << none << "refund_amount" << QJsonValue(0);
        QTest::newRow("no cost reversed") << none << "cost_reversed" << QJsonValue(0);
        QTest::newRow("refund amount") << QJsonObject{{"refund_amount", 1500.5}} << "refund_amount" << QJsonValue(1500.5);
        QTest::newRow("no original unit") << none << "original_unit_id" << QJsonValue("");
        // The name without _id is read first, so u1 wins over u2, yet the value is written as
        // original_unit_id.
        QTest::newRow("server original unit")
            << QJsonObject{{"original_unit", "u1"}, {"original_unit_id", "u2"}} << "original_unit_id" << QJsonValue("u1");
        QTest::newRow("originalUnitId") << QJsonObject{{"originalUnitId", "u3"}} << "original_unit_id" << QJsonValue("u3");
        QTest::newRow("original_sale") << QJsonObject{{"original_sale", "s1"}} << "original_sale_id" << QJsonValue("s1");
        QTest::newRow("originalSaleId") << QJsonObject{{"originalSaleId", "s2"}} << "original_sale_id" << QJsonValue("s2");
        // A return without an original sale is written as null, while a missing original unit
        // becomes an empty text.
        QTest::newRow("no original sale") << none << "original_sale_id" << null;
        QTest::newRow("replacement_unit_id")
            << QJsonObject{{"replacement_unit_id", "u5"}} << "replacement_unit_id" << QJsonValue("u5");
        // replacement_unit is also read before the camelCase name, so the result is u4 and not u6.
        QTest::newRow("replacement over id")
            << QJsonObject{{"replacement_unit", "u4"}, {"replacementUnitId", "u6"}} << "replacement_unit_id" << QJsonValue("u4");
        QTest::newRow("exchangeSaleId") << QJsonObject{{"exchangeSaleId", "s9"}} << "exchange_sale_id" << QJsonValue("s9");
        QTest::newRow("no reason") << none << "reason" << QJsonValue("");
        QTest::newRow("staffName") << QJsonObject{{"staffName", "Ada"}} << "staff_name" << QJsonValue("Ada");
    }
    void deviceReturnReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(DeviceReturn::fromJson(changedRow(deviceReturnRow, set)).toJson().value(field), expected);
    }

    void deviceReturnReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no kind") << QJsonObject() << QStringList{"kind"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("refund as text") << QJsonObject{{"refund_amount", "1500"}} << QStringList();
        // The text has the shape of a date, but February has no day 30. It is refused, not rolled
        // over into March.
        QTest::newRow("unreadable date") << QJsonObject{{"created_at", "2025-02-30"}} << QStringList();
    }
    void deviceReturnReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, DeviceReturn::fromJson(changedRow(deviceReturnRow, set, removed)));
    }

    // The amounts differ on purpose: a swap refunds 0 while 410000 of cost is reversed, so
    // swapping the two fields would show.
    void deviceReturnRoundTrip()
    {
        DeviceReturn r;
        r.id = "dr1";
        r.originalUnitId = "u1";
        r.originalSaleId = "s1";
        r.replacementUnitId = "u2";
        r.kind = "swap";
        r.refundAmount = 0;
        r.costReversed = 410000;
        r.exchangeSaleId = std::nullopt;
        r.reason = "Faulty screen";
        r.note = "Customer waited";
        r.staffId = "st1";
        r.staffName = "Ada";
        r.createdAt = at("2025-03-05T09:07:00.000001");
        const QJsonObject row = r.toJson();
        // All 13 fields are written, and the empty exchange sale still takes up a key, holding
        // null.
        QCOMPARE(row.size(), 13);
        QVERIFY(row.value("exchange_sale_id").isNull());
        QCOMPARE(DeviceReturn::fromJson(row).toJson(), row);
    }

    // Covers defaults, alternative names and three conversions: whole-number fields drop their
    // fraction, the restock flag accepts a number or a boolean, and that flag is written as 0 or
    // 1.
    void productReturnReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QJsonValue null(QJsonValue::Null);
        // A return with no quantity counts as one piece.
        QTest::newRow("no qty") << none << "qty" << QJsonValue(1);
        // The fraction is cut off, not rounded: 3.9 gives 3.
        QTest::newRow("qty whole part") << QJsonObject{{"qty", 3.9}} << "qty" << QJsonValue(3);
        QTest::newRow("no kind") << none << "kind" << QJsonValue("return");
        QTest::newRow("exchange") << QJsonObject{{"kind", "exchange"}} << "kind" << QJsonValue("exchange");
        // No index and index 0 mean different things, so a missing one is written as null and a
        // given 0 stays 0.
        QTest::newRow("no index") << none << "original_sale_item_index" << null;
        QTest::newRow("index 0 is kept") << QJsonObject{{"original_sale_item_index", 0}} << "original_sale_item_index"
                                         << QJsonValue(0);
        QTest::newRow("originalSaleItemIndex")
            << QJsonObject{{"originalSaleItemIndex", 2}} << "original_sale_item_index" << QJsonValue(2);
        // Cut off like the quantity: 1.7 gives 1, where rounding would give 2.
        QTest::newRow("index whole part")
            << QJsonObject{{"original_sale_item_index", 1.7}} << "original_sale_item_index" << QJsonValue(1);
        QTest::newRow("no restock flag") << none << "restocked" << QJsonValue(0);
        QTest::newRow("restocked 1") << QJsonObject{{"restocked", 1}} << "restocked" << QJsonValue(1);
        // A boolean is accepted on input but goes out as the number 1, the same as a stored 1.
        QTest::newRow("restocked true") << QJsonObject{{"restocked", true}} << "restocked" << QJsonValue(1);
        QTest::newRow("restocked false") << QJsonObject{{"restocked", false}} << "restocked" << QJsonValue(0);
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b1"}} << "biz_id" << QJsonValue("b1");
        QTest::newRow("itemId") << QJsonObject{{"itemId", "i1"}} << "item_id" << QJsonValue("i1");
        QTest::newRow("itemName") << QJsonObject{{"itemName", "Milo"}} << "item_name" << QJsonValue("Milo");
        QTest::newRow("no item name") << none << "item_name" << QJsonValue("");
        QTest::newRow("original_sale") << QJsonObject{{"original_sale", "s1"}} << "original_sale_id" << QJsonValue("s1");
        QTest::newRow("exchange_sale") << QJsonObject{{"exchange_sale", "s2"}} << "exchange_sale_id" << QJsonValue("s2");
        QTest::newRow("no refund") << none << "refund_amount" << QJsonValue(0);
    }
    void productReturnReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(ProductReturn::fromJson(changedRow(productReturnRow, set)).toJson().value(field), expected);
    }

    // Numbers must be JSON numbers, so "2" and "0" are refused although fractions are accepted.
    // Kind may be absent, but if present it has to be text.
    void productReturnReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("qty as text") << QJsonObject{{"qty", "2"}} << QStringList();
        QTest::newRow("index as text") << QJsonObject{{"original_sale_item_index", "0"}} << QStringList();
        QTest::newRow("kind as number") << QJsonObject{{"kind", 1}} << QStringList();
    }
    void productReturnReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, ProductReturn::fromJson(changedRow(productReturnRow, set, removed)));
    }

    void productReturnRoundTrip()
    {
        ProductReturn r;
        r.id = "pr1";
        r.bizId = "b1";
        r.itemId = "i1";
        r.itemName = "Milo 500g";
        r.qty = 2;
        r.refundAmount = 4200;
        r.costReversed = 3600.5;
        r.restocked = true;
        r.originalSaleId = "s1";
        // Index 0 is the telling value here, because a check that treats 0 as absent would lose
        // it.
        r.originalSaleItemIndex = 0;
        r.kind = "exchange";
        r.exchangeSaleId = "s2";
        r.reason = "Wrong size";
        r.note = "";
        r.staffId = "st1";
        r.staffName = "Ada";
        r.createdAt = at("2025-03-05T09:07:00");
        const QJsonObject row = r.toJson();
        // One key for each of the 17 fields set above, including the empty note.
        QCOMPARE(row.size(), 17);
        QCOMPARE(row.value("restocked"), QJsonValue(1));
        QCOMPARE(row.value("original_sale_item_index"), QJsonValue(0));
        const ProductReturn back = ProductReturn::fromJson(row);
        // Compared as an optional, so an empty result fails instead of passing for 0.
        QCOMPARE(back.originalSaleItemIndex, std::optional<int>(0));
        QCOMPARE(back.toJson(), row);
    }
};

QTEST_GUILESS_MAIN(TestDeviceUnits)
#include "tst_device_units.moc"
