/*
 * Checks how stock records are read from JSON rows, written back, and used to work out price,
 * margin and expiry. Reader cases start from a small valid row, change or remove keys with
 * changedRow and pass the result to fromJson, then either look at one key of toJson or expect a
 * ReadError. A data function fills named columns that the test of the same name fetches, so names
 * and types must agree in both. Cases that depend on the current time pin the clock first, and
 * cleanup releases it afterwards.
 */
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// Holds just the five keys whose removal itemReaderRefuses expects to fail. Optional keys stay out
// so that the default cases in itemReader see the reader's own values; adding low_alert here, for
// example, would make its default case test this row instead.
const QJsonObject itemRow{
    {"id", "item-1"},
    {"name", "Peak Milk 400g"},
    {"qty", 12},
    {"created_at", "2025-03-05T09:07:00.000"},
    {"updated_at", "2025-03-06T10:00:00.000"},
};

// Has no item, location, expiry, cost or batch number. The "no ..." cases in batchReader and the
// undated case in batchExpiry rely on those keys staying absent.
const QJsonObject batchRow{
    {"id", "batch-1"},
    {"qty", 4},
    {"created_at", "2025-03-05T09:07:00.000"},
    {"updated_at", "2025-03-05T09:07:00.000"},
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot ending in _data isn't a test itself: it supplies rows to the slot without
// the suffix, which then runs once per row, so a new pair has to keep this naming.
class TestStockItems : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function, and after each row of one with data, even when a check
    // failed. A time pinned by fixClock therefore can't leak into the next case.
    void cleanup() { setClockForTesting(nullptr); }

    // Each row names the keys to set, the keys to remove, the key to look up in the written row
    // and the value expected there. Expected values are typed JSON, so a flag written as true
    // would not match the number 1.
    void itemReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        // The key isn't in itemRow, so the reader has to supply 5 itself. The default cases below
        // work the same way, each with its own fallback.
        QTest::newRow("low_alert default") << none << QStringList() << "low_alert" << QJsonValue(5);
        QTest::newRow("pieces default") << none << QStringList() << "pieces_per_carton" << QJsonValue(1);
        QTest::newRow("category default") << none << QStringList() << "category" << QJsonValue("Other");
        QTest::newRow("unit default") << none << QStringList() << "unit" << QJsonValue("Unit");
        QTest::newRow("biz default") << none << QStringList() << "biz_id" << QJsonValue("");
        QTest::newRow("brand default") << none << QStringList() << "brand" << QJsonValue("");
        QTest::newRow("wholesale default") << none << QStringList() << "wholesale_price" << QJsonValue(0);
        QTest::newRow("serialized default") << none << QStringList() << "is_serialized" << QJsonValue(0);
        // A key that is present but null gets the same fallback as a missing key.
        QTest::newRow("null category is missing")
            << QJsonObject{{"category", QJsonValue::Null}} << QStringList() << "category" << QJsonValue("Other");

        // The reader also takes camelCase keys. The result is looked up as biz_id because toJson
        // writes the snake_case name whichever spelling was read.
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << QStringList() << "biz_id" << QJsonValue("b2");
        // With both spellings present the snake_case one wins: b1 is kept and b2 ignored.
        QTest::newRow("biz_id before bizId")
            << QJsonObject{{"biz_id", "b1"}, {"bizId", "b2"}} << QStringList() << "biz_id" << QJsonValue("b1");
        // The order of spellings only matters between values that aren't null, so a null biz_id
        // doesn't hide b2.
        QTest::newRow("null biz_id falls to bizId")
            << QJsonObject{{"biz_id", QJsonValue::Null}, {"bizId", "b2"}} << QStringList() << "biz_id" << QJsonValue("b2");
        QTest::newRow("piecesPerCarton")
            << QJsonObject{{"piecesPerCarton", 24}} << QStringList() << "pieces_per_carton" << QJsonValue(24);
        QTest::newRow("costPrice") << QJsonObject{{"costPrice", 150.5}} << QStringList() << "cost_price" << QJsonValue(150.5);
        QTest::newRow("cost_price before costPrice")
            << QJsonObject{{"cost_price", 100}, {"costPrice", 150}} << QStringList() << "cost_price" << QJsonValue(100);
        QTest::newRow("sellingPrice")
            << QJsonObject{{"sellingPrice", 200}} << QStringList() << "selling_price" << QJsonValue(200);
        QTest::newRow("wholesalePrice")
            << QJsonObject{{"wholesalePrice", 180}} << QStringList() << "wholesale_price" << QJsonValue(180);
        QTest::newRow("lowAlert") << QJsonObject{{"lowAlert", 2}} << QStringList() << "low_alert" << QJsonValue(2);
        // The fallback of 5 is for a missing value only; a reader that tested for "not zero" would
        // turn this 0 into 5.
        QTest::newRow("low_alert 0 is kept") << QJsonObject{{"low_alert", 0}} << QStringList() << "low_alert" << QJsonValue(0);
        // created_at is removed because itemRow carries it; that way the expected time can only
        // come from createdAt. The text is written back with milliseconds even though it came
        // without them.
        QTest::newRow("createdAt")
            << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << QStringList{"created_at"} << "created_at"
            << QJsonValue("2025-01-02T03:04:05.000");
        // A date without a time is read as midnight.
        QTest::newRow("updatedAt")
            << QJsonObject{{"updatedAt", "2025-01-02"}} << QStringList{"updated_at"} << "updated_at"
            << QJsonValue("2025-01-02T00:00:00.000");

        // A fraction is cut off, not rounded: 5.9 gives 5, where rounding would give 6.
        QTest::newRow("qty whole part") << QJsonObject{{"qty", 5.9}} << QStringList() << "qty" << QJsonValue(5);
        // Separates cutting toward zero from rounding down, which would give -3.
        QTest::newRow("negative qty toward zero") << QJsonObject{{"qty", -2.7}} << QStringList() << "qty" << QJsonValue(-2);
        QTest::newRow("pieces whole part")
            << QJsonObject{{"pieces_per_carton", 12.99}} << QStringList() << "pieces_per_carton" << QJsonValue(12);

        QTest::newRow("flag 1") << QJsonObject{{"is_serialized", 1}} << QStringList() << "is_serialized" << QJsonValue(1);
        // Both JSON true and the number 1 are read as a set flag, and both are written as 1.
        QTest::newRow("flag true") << QJsonObject{{"is_serialized", true}} << QStringList() << "is_serialized" << QJsonValue(1);
        QTest::newRow("flag 0") << QJsonObject{{"is_serialized", 0}} << QStringList() << "is_serialized" << QJsonValue(0);
        // Just being non-zero isn't enough: 2 is read as false.
        QTest::newRow("flag 2 is false")
            << QJsonObject{{"capture_serial_at_sale", 2}} << QStringList() << "capture_serial_at_sale" << QJsonValue(0);
        // Text in a flag is read as false, with no error, unlike text in a number field such as
        // qty, which itemReaderRefuses expects to be refused.
        QTest::newRow("flag text is false")
            << QJsonObject{{"require_serial_at_sale", "1"}} << QStringList() << "require_serial_at_sale" << QJsonValue(0);
        QTest::newRow("raw material true")
            << QJsonObject{{"is_raw_material", true}} << QStringList() << "is_raw_material" << QJsonValue(1);
    }
    void itemReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        // Comparing the written row lets one test body cover fields of different C++ types by key.
        // It also means a case can fail because of toJson as well as fromJson. A key that toJson
        // leaves out comes back as undefined, which equals none of the expected values.
        const QJsonObject written = InventoryItem::fromJson(changedRow(itemRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    // Each row spoils one key of a row that is otherwise accepted, so the error can only come from
    // that key.
    void itemReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        // For a required key null is no better than missing; there is no fallback to take its
        // place.
        QTest::newRow("null id") << QJsonObject{{"id", QJsonValue::Null}} << QStringList();
        QTest::newRow("no name") << QJsonObject() << QStringList{"name"};
        QTest::newRow("no qty") << QJsonObject() << QStringList{"qty"};
        // Numbers in text aren't converted, even when the text would parse cleanly as one.
        QTest::newRow("qty as text") << QJsonObject{{"qty", "5"}} << QStringList();
        QTest::newRow("cost as text") << QJsonObject{{"cost_price", "150"}} << QStringList();
        QTest::newRow("low_alert as text") << QJsonObject{{"low_alert", "5"}} << QStringList();
        QTest::newRow("name as number") << QJsonObject{{"name", 5}} << QStringList();
        // brand may be missing, as its default case shows, but when present it must still have the
        // right type.
        QTest::newRow("brand as number") << QJsonObject{{"brand", 5}} << QStringList();
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("no updated_at") << QJsonObject() << QStringList{"updated_at"};
        QTest::newRow("unreadable date") << QJsonObject{{"updated_at", "yesterday"}} << QStringList();
    }
    void itemReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, InventoryItem::fromJson(changedRow(itemRow, set, removed)));
    }

    // Gives the text and number fields values that differ from the reader's defaults, so a field
    // lost on the way can't be hidden by its fallback.
    void itemRoundTrip()
    {
        InventoryItem item;
        item.id = "i1";
        item.bizId = "b1";
        item.name = "Infinix Hot 40";
        item.category = "Phones";
        item.brand = "Infinix";
        item.type = "Phone";
        item.size = "6.7in";
        item.color = "Black";
        item.barcode = "2012345678905";
        item.description = "8GB/256GB";
        item.piecesPerCarton = 10;
        item.unit = "Piece";
        item.qty = 3;
        item.costPrice = 180000.5;
        item.sellingPrice = 215000;
        item.wholesalePrice = 205000;
        item.lowAlert = 1;
        item.isSerialized = true;
        item.captureSerialAtSale = true;
        item.requireSerialAtSale = false;
        item.isRawMaterial = false;
        // Carries microseconds, while updatedAt below has no fraction; the two show both forms in
        // which a time is written.
        item.createdAt = at("2025-03-05T09:07:00.000123");
        item.updatedAt = at("2025-03-06T18:30:00");

        const QJsonObject row = item.toJson();
        // One key for each of the 23 fields set above. Comparing rows after a round trip wouldn't
        // notice a key that toJson never writes, so the count guards against that.
        QCOMPARE(row.size(), 23);
        QCOMPARE(row.value("is_serialized"), QJsonValue(1));
        QCOMPARE(row.value("require_serial_at_sale"), QJsonValue(0));
        // Six digits are written when there are microseconds to keep, three when there are none.
        QCOMPARE(row.value("created_at"), QJsonValue("2025-03-05T09:07:00.000123"));
        QCOMPARE(row.value("updated_at"), QJsonValue("2025-03-06T18:30:00.000"));

        const InventoryItem back = InventoryItem::fromJson(row);
        QCOMPARE(back.toJson(), row);
        // Compares the time itself and not just its text, so the 123 microseconds must survive
        // both directions.
        QCOMPARE(back.createdAt, item.createdAt);
        QCOMPARE(back.captureSerialAtSale, true);
    }

    // The wholesale price applies only when it is asked for and is above 0; otherwise the selling
    // price is used.
    void priceFor_data()
    {
        QTest::addColumn<double>("selling");
        QTest::addColumn<double>("wholesale");
        QTest::addColumn<bool>("askWholesale");
        QTest::addColumn<double>("price");
        QTest::newRow("wholesale price") << 500.0 << 450.0 << true << 450.0;
        QTest::newRow("retail asked") << 500.0 << 450.0 << false << 500.0;
        QTest::newRow("no wholesale price") << 500.0 << 0.0 << true << 500.0;
        // -10 counts as not set, just like 0, so a bad value can't become the price charged: the
        // answer is 500.
        QTest::newRow("negative wholesale") << 500.0 << -10.0 << true << 500.0;
        QTest::newRow("retail, none set") << 500.0 << 0.0 << false << 500.0;
    }
    void priceFor()
    {
        QFETCH(double, selling);
        QFETCH(double, wholesale);
        QFETCH(bool, askWholesale);
        QFETCH(double, price);
        InventoryItem item;
        item.sellingPrice = selling;
        item.wholesalePrice = wholesale;
        QCOMPARE(item.priceFor(askWholesale), price);
    }

    // The margin is a share of the selling price, not of the cost: (200 - 150) / 200 is 25
    // percent, whereas dividing by the cost would give 33.
    void marginPercent_data()
    {
        QTest::addColumn<double>("selling");
        QTest::addColumn<double>("cost");
        QTest::addColumn<int>("margin");
        QTest::newRow("quarter") << 200.0 << 150.0 << 25;
        // Without a selling price there is nothing to divide by, so the answer is a plain 0.
        QTest::newRow("no selling price") << 0.0 << 150.0 << 0;
        // The bare formula would give (-100 - 50) / -100, a margin of 150 percent, so a negative
        // price has to be caught along with 0.
        QTest::newRow("negative selling price") << -100.0 << 50.0 << 0;
        QTest::newRow("sold below cost") << 100.0 << 150.0 << -50;
        // (200 - 195) / 200 is exactly 2.5 percent. Halves go away from zero, which rules out both
        // cutting off and rounding to the even neighbour; either would give 2.
        QTest::newRow("2.5 rounds up") << 200.0 << 195.0 << 3;
        // The mirror case: -5 / 200 is -2.5 percent and becomes -3. Adding a half and rounding
        // down would give -2.
        QTest::newRow("-2.5 rounds down") << 200.0 << 205.0 << -3;
        QTest::newRow("below a half") << 300.0 << 293.0 << 2; // 2.33
        QTest::newRow("no cost") << 250.0 << 0.0 << 100;
    }
    void marginPercent()
    {
        QFETCH(double, selling);
        QFETCH(double, cost);
        QFETCH(int, margin);
        InventoryItem item;
        item.sellingPrice = selling;
        item.costPrice = cost;
        QCOMPARE(item.marginPercent(), margin);
    }

    // copyWith takes a set of optional changes, keeps the fields not named in it, and stamps
    // updatedAt with the current time.
    void copyWithChangesOnlyWhatIsGivenAndStampsTheChange()
    {
        // The added fields hold values that aren't defaults, so the checks below can tell a kept
        // field from one that was reset.
        const InventoryItem item = InventoryItem::fromJson(
            changedRow(itemRow, {{"barcode", "111"}, {"selling_price", 700}, {"brand", "Peak"}}));
        // The 500 microseconds make sure the stamp takes the clock's full precision and isn't cut
        // to milliseconds.
        const DateTime now = at("2025-04-01T12:00:00.000500");
        fixClock(now);

        const InventoryItem qtyOnly = item.copyWith({.qty = 40});
        QCOMPARE(qtyOnly.qty, 40);
        QCOMPARE(qtyOnly.barcode, QStringLiteral("111"));
        QCOMPARE(qtyOnly.sellingPrice, 700.0);
        QCOMPARE(qtyOnly.brand, QStringLiteral("Peak"));
        QCOMPARE(qtyOnly.createdAt, item.createdAt);
        QCOMPARE(qtyOnly.updatedAt, now);

        // The quantity of 0 matters here: it has to count as a given value, not as "no change", or
        // an item could never be set to out of stock.
        const InventoryItem all = item.copyWith({.barcode = "2000000000015", .qty = 0, .sellingPrice = 650.5});
        QCOMPARE(all.barcode, QStringLiteral("2000000000015"));
        QCOMPARE(all.qty, 0);
        QCOMPARE(all.sellingPrice, 650.5);

        // Even an empty set of changes stamps a new updatedAt, so calling copyWith always counts
        // as a change.
        const InventoryItem same = item.copyWith({});
        QCOMPARE(same.qty, item.qty);
        QCOMPARE(same.updatedAt, now);
        QCOMPARE(item.updatedAt, at("2025-03-06T10:00:00")); // the original is untouched
    }

    // Both kinds of row share the same rules: id, name and created_at are required, while the
    // business id may be missing and may come in either spelling.
    void categoryAndUnitRows()
    {
        // Uses the camelCase keys and a time ending in Z, meaning UTC, where the other rows have
        // local times.
        const QJsonObject server{{"id", "c1"}, {"bizId", "b1"}, {"name", "Drinks"}, {"createdAt", "2025-03-05T09:07:00Z"}};
        const InventoryCategory category = InventoryCategory::fromJson(server);
        QCOMPARE(category.bizId, QStringLiteral("b1"));
        QCOMPARE(category.createdAt, at("2025-03-05T09:07:00Z"));
        const QJsonObject row = category.toJson();
        // QJsonObject keeps its keys sorted, so this list has to be in alphabetical order, not in
        // the order of the fields.
        QCOMPARE(row.keys(), (QStringList{"biz_id", "created_at", "id", "name"}));
        QCOMPARE(InventoryCategory::fromJson(row).toJson(), row);

        const InventoryUnit unit = InventoryUnit::fromJson(
            {{"id", "u1"}, {"biz_id", "b1"}, {"bizId", "b2"}, {"name", "Carton"}, {"created_at", "2025-03-05"}});
        QCOMPARE(unit.bizId, QStringLiteral("b1"));
        QCOMPARE(unit.name, QStringLiteral("Carton"));
        QCOMPARE(InventoryUnit::fromJson(unit.toJson()).toJson(), unit.toJson());
        // A missing business id gives an empty text. QString treats null and empty as equal, so
        // this check doesn't tell them apart.
        QCOMPARE(InventoryUnit::fromJson({{"id", "u2"}, {"name", "Kg"}, {"created_at", "2025-03-05"}}).bizId, QString());

        // The three rows lack a name, an id and a creation time, in that order.
        QVERIFY_THROWS_EXCEPTION(ReadError, InventoryUnit::fromJson({{"id", "u1"}, {"created_at", "2025-03-05"}}));
        QVERIFY_THROWS_EXCEPTION(ReadError, InventoryCategory::fromJson({{"name", "x"}, {"created_at", "2025-03-05"}}));
        QVERIFY_THROWS_EXCEPTION(ReadError, InventoryCategory::fromJson({{"id", "c"}, {"name", "x"}}));
    }

    // There is no column for removed keys: a case hides a key of batchRow by setting it to null,
    // as the last one does.
    void batchReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        // A missing item id becomes an empty text, while a missing location below stays null.
        QTest::newRow("no item") << none << "item_id" << QJsonValue("");
        QTest::newRow("itemId") << QJsonObject{{"itemId", "i9"}} << "item_id" << QJsonValue("i9");
        // Expects the key to be written with null. Had toJson left it out, the lookup would give
        // undefined, which isn't equal to null.
        QTest::newRow("no location") << none << "location_id" << QJsonValue(QJsonValue::Null);
        QTest::newRow("server location") << QJsonObject{{"location", "L2"}} << "location_id" << QJsonValue("L2");
        QTest::newRow("locationId") << QJsonObject{{"locationId", "L3"}} << "location_id" << QJsonValue("L3");
        // Three spellings are accepted, tried in the order location_id, location, locationId. This
        // case and the next fix that order: with all three L1 wins, and without the first L2 does.
        QTest::newRow("location_id first")
            << QJsonObject{{"location_id", "L1"}, {"location", "L2"}, {"locationId", "L3"}} << "location_id"
            << QJsonValue("L1");
        QTest::newRow("location before locationId")
            << QJsonObject{{"location", "L2"}, {"locationId", "L3"}} << "location_id" << QJsonValue("L2");
        QTest::newRow("qty whole part") << QJsonObject{{"qty", 3.99}} << "qty" << QJsonValue(3);
        QTest::newRow("no expiry") << none << "expiry_date" << QJsonValue(QJsonValue::Null);
        QTest::newRow("date expiry") << QJsonObject{{"expiry_date", "2025-06-30"}} << "expiry_date" << QJsonValue("2025-06-30");
        // The time is dropped on writing, so 18:45 leaves no trace in the row.
        QTest::newRow("date-time expiry keeps the date")
            << QJsonObject{{"expiry_date", "2025-06-30T18:45:00.000"}} << "expiry_date" << QJsonValue("2025-06-30");
        // An unknown cost must stay apart from a cost of 0, which the next case keeps as a number.
        QTest::newRow("no cost is none, not 0") << none << "cost_price" << QJsonValue(QJsonValue::Null);
        QTest::newRow("cost 0 is kept") << QJsonObject{{"cost_price", 0}} << "cost_price" << QJsonValue(0);
        QTest::newRow("cost") << QJsonObject{{"cost_price", 99.5}} << "cost_price" << QJsonValue(99.5);
        QTest::newRow("no batch number") << none << "batch_no" << QJsonValue(QJsonValue::Null);
        QTest::newRow("batchNo") << QJsonObject{{"batchNo", "QV123"}} << "batch_no" << QJsonValue("QV123");
        // Nulling created_at sends the reader on to createdAt, and a time without seconds is
        // accepted and filled up to 08:00:00.000.
        QTest::newRow("createdAt")
            << QJsonObject{{"created_at", QJsonValue::Null}, {"createdAt", "2025-02-01T08:00"}} << "created_at"
            << QJsonValue("2025-02-01T08:00:00.000");
    }
    void batchReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(InventoryBatch::fromJson(changedRow(batchRow, set)).toJson().value(field), expected);
    }

    void batchReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no qty") << QJsonObject() << QStringList{"qty"};
        QTest::newRow("qty as text") << QJsonObject{{"qty", "4"}} << QStringList();
        // Being optional covers only a missing or null expiry. A date in another layout is
        // refused, not dropped, since dropping it would make the batch look as if it never
        // expires.
        QTest::newRow("unreadable expiry") << QJsonObject{{"expiry_date", "30/06/2025"}} << QStringList();
        // Digits that look like a date are still a number, and the reader wants text.
        QTest::newRow("expiry as number") << QJsonObject{{"expiry_date", 20250630}} << QStringList();
        QTest::newRow("cost as text") << QJsonObject{{"cost_price", "99"}} << QStringList();
        QTest::newRow("no updated_at") << QJsonObject() << QStringList{"updated_at"};
    }
    void batchReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, InventoryBatch::fromJson(changedRow(batchRow, set, removed)));
    }

    void batchRoundTripKeepsOnlyTheExpiryDate()
    {
        InventoryBatch batch;
        batch.id = "b1";
        batch.itemId = "i1";
        batch.locationId = "L1";
        batch.qty = 24;
        // Has a time on purpose, so that the checks below can see it being dropped.
        batch.expiryDate = at("2025-06-30T18:45:10.250");
        batch.costPrice = 410.0;
        batch.batchNo = "LOT-7";
        batch.createdAt = at("2025-03-05T09:07:00");
        batch.updatedAt = at("2025-03-05T09:07:00.000001");

        const QJsonObject row = batch.toJson();
        // One key for each field set above, the optional ones included.
        QCOMPARE(row.size(), 9);
        QCOMPARE(row.value("expiry_date"), QJsonValue("2025-06-30"));
        const InventoryBatch back = InventoryBatch::fromJson(row);
        // The date alone is read back as local midnight, so this value differs from the one in the
        // original batch.
        QCOMPARE(*back.expiryDate, DateTime::fromLocal(2025, 6, 30));
        // Holds although the expiry lost its time, because the row already had only the date; a
        // second round trip changes nothing more.
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.updatedAt, batch.updatedAt);

        // Starts from a batch with all four optional fields filled, so a reset that had no effect
        // on the row would show.
        InventoryBatch bare = back;
        bare.locationId.reset();
        bare.expiryDate.reset();
        bare.costPrice.reset();
        bare.batchNo.reset();
        const QJsonObject bareRow = bare.toJson();
        // isNull is true only for a key that is there with null; a missing key would be undefined
        // and fail.
        QVERIFY(bareRow.value("cost_price").isNull());
        const InventoryBatch bareBack = InventoryBatch::fromJson(bareRow);
        // The optional fields must come back empty, not as 0 or an empty text.
        QVERIFY(!bareBack.costPrice && !bareBack.expiryDate && !bareBack.locationId && !bareBack.batchNo);
    }

    // The expiry is taken as midnight at the start of its day. A batch is expired once the clock
    // is past that moment. The rows for isExpiringSoon fit the time left, cut to whole days, being
    // from 0 to 7.
    void batchExpiry_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("expiry"); // empty: no expiry date
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("expiringSoon");
        QTest::newRow("no expiry date") << "2025-03-10T10:00" << "" << false << false;
        // One microsecond past midnight is enough to be expired. Both flags are true here, so
        // callers can't treat them as excluding each other.
        QTest::newRow("today, just after midnight") << "2025-03-10T00:00:00.000001" << "2025-03-10" << true << true;
        QTest::newRow("today, late evening") << "2025-03-10T23:59:59.999" << "2025-03-10" << true << true;
        // The comparison is strict: at midnight itself the batch isn't expired yet.
        QTest::newRow("today, exactly midnight") << "2025-03-10T00:00:00" << "2025-03-10" << false << true;
        // With 18:00 kept, the batch would still have six hours left at noon; cut to midnight it
        // is already expired.
        QTest::newRow("time of day is ignored") << "2025-03-10T12:00" << "2025-03-10T18:00" << true << true;
        // More than a whole day has passed, which makes the count -1, so the batch is expired but
        // no longer expiring soon.
        QTest::newRow("yesterday") << "2025-03-10T10:00" << "2025-03-09" << true << false;
        QTest::newRow("yesterday, just after midnight") << "2025-03-10T00:00:01" << "2025-03-09" << true << false;
        QTest::newRow("tomorrow") << "2025-03-10T10:00" << "2025-03-11" << false << true;
        // From 01:00 on the 10th to midnight on the 18th is 7 days and 23 hours, which is cut to 7
        // and still counts. One hour more, in the next row, makes it 8.
        QTest::newRow("7 days 23 hours") << "2025-03-10T01:00" << "2025-03-18" << false << true;
        QTest::newRow("exactly 8 days") << "2025-03-10T00:00" << "2025-03-18" << false << false;
        QTest::newRow("far away") << "2025-03-10T10:00" << "2026-01-01" << false << false;
    }
    void batchExpiry()
    {
        QFETCH(QString, now);
        QFETCH(QString, expiry);
        QFETCH(bool, expired);
        QFETCH(bool, expiringSoon);
        // Has to come before isExpired and isExpiringSoon, which take no time as argument. The
        // parsed value is used directly, so the text in a row must be a readable time.
        fixClock(*DateTime::parse(now));
        QJsonObject set;
        // An empty text means the key is left out altogether, giving a batch without an expiry
        // date.
        if (!expiry.isEmpty())
            set.insert("expiry_date", expiry);
        const InventoryBatch batch = InventoryBatch::fromJson(changedRow(batchRow, set));
        QCOMPARE(batch.isExpired(), expired);
        QCOMPARE(batch.isExpiringSoon(), expiringSoon);
    }

    // A movement stays readable when its item is gone: a null name gets a placeholder text. A
    // missing quantity gives 0 here, whereas items and batches without one are refused.
    void movementOfADeletedItem()
    {
        const StockMovement m = StockMovement::fromJson(
            {{"item_id", "gone"}, {"item_name", QJsonValue::Null}, {"kind", "sold"}, {"created_at", "2025-03-05T09:07:00"}});
        QCOMPARE(m.itemName, QStringLiteral("(deleted item)"));
        QCOMPARE(m.itemUnit, QStringLiteral("Unit"));
        QCOMPARE(m.qty, 0);
        QCOMPARE(m.note, QString());
        QVERIFY(!m.fromLocationId && !m.toLocationId && !m.staffName);
    }

    void movementFields()
    {
        // The quantity is cut to a whole number as for items, so 6.8 becomes 6.
        const StockMovement m = StockMovement::fromJson({{"item_id", "i1"},
                                                         {"item_name", "Rice 50kg"},
                                                         {"item_unit", "Bag"},
                                                         {"kind", "transferred"},
                                                         {"qty", 6.8},
                                                         {"from_location_id", "L1"},
                                                         {"to_location_id", "L2"},
                                                         {"note", "Restock branch"},
                                                         {"staff_name", "Ada"},
                                                         {"created_at", "2025-03-05T09:07:00.000450"}});
        QCOMPARE(m.itemName, QStringLiteral("Rice 50kg"));
        QCOMPARE(m.itemUnit, QStringLiteral("Bag"));
        QCOMPARE(m.kind, QStringLiteral("transferred"));
        QCOMPARE(m.qty, 6);
        QCOMPARE(*m.fromLocationId, QStringLiteral("L1"));
        QCOMPARE(*m.toLocationId, QStringLiteral("L2"));
        QCOMPARE(m.note, QStringLiteral("Restock branch"));
        QCOMPARE(*m.staffName, QStringLiteral("Ada"));
        QCOMPARE(m.createdAt.toIso(), QStringLiteral("2025-03-05T09:07:00.000450"));
    }

    // Here the column holds the finished row, so changedRow is applied while the data is built and
    // not in the test body.
    void movementReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("row");
        // Has no quantity, since that is optional for a movement; the text quantity below is
        // refused for its type alone.
        const QJsonObject good{{"item_id", "i1"}, {"kind", "sold"}, {"created_at", "2025-03-05"}};
        QTest::newRow("no item id") << changedRow(good, {}, {"item_id"});
        QTest::newRow("no kind") << changedRow(good, {}, {"kind"});
        QTest::newRow("no time") << changedRow(good, {}, {"created_at"});
        QTest::newRow("qty as text") << changedRow(good, {{"qty", "3"}});
        QTest::newRow("kind as number") << changedRow(good, {{"kind", 1}});
    }
    void movementReaderRefuses()
    {
        QFETCH(QJsonObject, row);
        QVERIFY_THROWS_EXCEPTION(ReadError, StockMovement::fromJson(row));
    }
};

// Supplies main with a core application and no GUI, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStockItems)
#include "tst_stock_items.moc"
