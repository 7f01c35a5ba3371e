/*
 * Checks how production runs, waybills, audit log entries and notifications are read from JSON
 * rows and written back, along with two results drawn from them: the cost per unit of a run and
 * whether a waybill has been received. Each record type has a minimal row, which changedRow alters
 * before fromJson reads it. Tables of cases fix the defaults, the accepted key spellings and their
 * order, and the input that must raise ReadError. Round trips then start from a filled object and
 * check that nothing is lost on the way out and back. The base rows are constant and no test
 * leaves state behind, so the tests don't depend on their order.
 */
#include "shared/models/app_notification.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/json_read.h"
#include "shared/models/production_batch.h"
#include "shared/models/waybill.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// Holds the two keys that a run can't be read without. Everything else is absent, so a case that
// sets nothing shows a default.
const QJsonObject runRow{
    {"id", "run-1"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// Needs no more than a run does. A waybill without status, items or places is still valid and gets
// defaults.
const QJsonObject waybillRow{
    {"id", "wb-1"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// The action is required here besides the id and the time, while an entry without an actor is
// accepted.
const QJsonObject auditRow{
    {"id", "log-1"},
    {"action", "sale_voided"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// Title and body are required as well. notificationRows compares the written row with these exact
// texts, so a change here has to be made there too.
const QJsonObject notificationRow{
    {"id", "batch_b1_expired"},
    {"title", "Expired stock"},
    {"body", "Peak Milk has expired"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

} // namespace

// Each data slot belongs to the test of the same name without _data. There is no cleanup slot, as
// these tests don't touch the clock.
class TestProductionWaybillLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // There is no "removed" column in this table. A case that must hide a key of the base row sets
    // it to null, which the reader treats as missing, as the createdAt case does.
    void runReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("no biz") << none << "biz_id" << QJsonValue("");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b1"}} << "biz_id" << QJsonValue("b1");
        QTest::newRow("no batch number") << none << "batch_no" << QJsonValue("");
        QTest::newRow("batchNo") << QJsonObject{{"batchNo", "QV1234567801A"}} << "batch_no" << QJsonValue("QV1234567801A");
        QTest::newRow("finished_item") << QJsonObject{{"finished_item", "i2"}} << "finished_item_id" << QJsonValue("i2");
        // All three spellings are given with different values, so the result tells which was read:
        // finished_item_id goes first and gives i1.
        QTest::newRow("finished_item_id first")
            << QJsonObject{{"finished_item_id", "i1"}, {"finished_item", "i2"}, {"finishedItemId", "i3"}}
            << "finished_item_id" << QJsonValue("i1");
        // Without the first key the order goes on with finished_item, and the camelCase key comes
        // last.
        QTest::newRow("finished_item before camel")
            << QJsonObject{{"finished_item", "i2"}, {"finishedItemId", "i3"}} << "finished_item_id" << QJsonValue("i2");
        QTest::newRow("finishedItemName")
            << QJsonObject{{"finishedItemName", "Chin chin 500g"}} << "finished_item_name" << QJsonValue("Chin chin 500g");
        // A run whose output is not known yet has null here and not 0. costPerUnit and
        // runRoundTrip rely on the two being kept apart.
        QTest::newRow("awaiting output") << none << "qty_produced" << null;
        // The fraction is cut off, not rounded: 8.9 gives 8, where rounding would give 9.
        QTest::newRow("qty whole part") << QJsonObject{{"qty_produced", 8.9}} << "qty_produced" << QJsonValue(8);
        // Zero is a real quantity, so it must not be taken for a missing one and written as null.
        QTest::newRow("qty 0 is kept") << QJsonObject{{"qty_produced", 0}} << "qty_produced" << QJsonValue(0);
        QTest::newRow("no materials") << none << "materials" << QJsonValue(QJsonArray());
        QTest::newRow("empty materials") << QJsonObject{{"materials", QJsonArray()}} << "materials" << QJsonValue(QJsonArray());
        QTest::newRow("materialsCost") << QJsonObject{{"materialsCost", 3000}} << "materials_cost" << QJsonValue(3000);
        QTest::newRow("otherCost") << QJsonObject{{"otherCost", 1000.5}} << "other_cost" << QJsonValue(1000.5);
        QTest::newRow("no costs") << none << "other_cost" << QJsonValue(0);
        QTest::newRow("no note") << none << "note" << QJsonValue("");
        QTest::newRow("server staff") << QJsonObject{{"staff", "st2"}} << "staff_id" << QJsonValue("st2");
        // Same order as for the finished item: the _id key, then the short key, then camelCase.
        QTest::newRow("staff_id first")
            << QJsonObject{{"staff_id", "st1"}, {"staff", "st2"}, {"staffId", "st3"}} << "staff_id" << QJsonValue("st1");
        QTest::newRow("staffId") << QJsonObject{{"staffId", "st3"}} << "staff_id" << QJsonValue("st3");
        // The name is null when missing, unlike note and batch_no, which become empty text.
        QTest::newRow("no staff") << none << "staff_name" << null;
        QTest::newRow("staffName") << QJsonObject{{"staffName", "Ada"}} << "staff_name" << QJsonValue("Ada");
        // voided takes both a boolean and the number 1, and both are written as 1.
        QTest::newRow("voided true") << QJsonObject{{"voided", true}} << "voided" << QJsonValue(1);
        QTest::newRow("voided 1") << QJsonObject{{"voided", 1}} << "voided" << QJsonValue(1);
        QTest::newRow("not voided") << none << "voided" << QJsonValue(0);
        // The null hides the created_at of the base row, so createdAt is read. Its bare date
        // becomes midnight of that day.
        QTest::newRow("createdAt") << QJsonObject{{"created_at", null}, {"createdAt", "2025-03-07"}} << "created_at"
                                   << QJsonValue("2025-03-07T00:00:00.000");
    }
    // Passes the altered row through the reader and the writer and compares one column, so the
    // expected values are in written form, for example 1 for a voided run.
    void runReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(ProductionBatch::fromJson(changedRow(runRow, set)).toJson().value(field), expected);
    }

    void runReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        // A quantity of 8.9 is accepted and cut, but a number given as text is refused, so the
        // reader converts between numbers and not between types.
        QTest::newRow("qty as text") << QJsonObject{{"qty_produced", "8"}} << QStringList();
        QTest::newRow("materials as text") << QJsonObject{{"materials", "[]"}} << QStringList();
        QTest::newRow("material not a map") << QJsonObject{{"materials", QJsonArray{"flour"}}} << QStringList();
        // The text quantity is the reason for the refusal, not the missing name or id:
        // materialLines shows that a line with no keys at all is accepted.
        QTest::newRow("material qty as text")
            << QJsonObject{{"materials", QJsonArray{QJsonObject{{"qty", "2"}}}}} << QStringList();
        QTest::newRow("cost as text") << QJsonObject{{"materials_cost", "3000"}} << QStringList();
    }
    void runReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, ProductionBatch::fromJson(changedRow(runRow, set, removed)));
    }

    // Reads one line with snake_case keys, one with camelCase keys and gaps, and one that is
    // empty, then writes the second back to see its gaps filled.
    void materialLines()
    {
        const ProductionBatch run = ProductionBatch::fromJson(changedRow(
            runRow, {{"materials",
                      QJsonArray{QJsonObject{{"item_id", "flour"},
                                             {"name", "Flour"},
                                             {"qty", 2.5},
                                             {"unit", "Kg"},
                                             {"cost_price", 800},
                                             {"total_cost", 2000}},
                                 QJsonObject{{"itemId", "sugar"}, {"costPrice", 1200}, {"totalCost", 600}, {"qty", 0.5}},
                                 QJsonObject()}}}));
        // The empty object counts as a line and is not dropped. The size is checked first because
        // a failed QCOMPARE leaves the test, so the indexing below can't run past the end of a
        // shorter list.
        QCOMPARE(run.materials.size(), 3);
        const ProductionMaterialLine &flour = run.materials[0];
        QCOMPARE(flour.itemId, QStringLiteral("flour"));
        QCOMPARE(flour.qty, 2.5);
        QCOMPARE(flour.unit, QStringLiteral("Kg"));
        QCOMPARE(flour.totalCost, 2000.0);
        const ProductionMaterialLine &sugar = run.materials[1];
        QCOMPARE(sugar.itemId, QStringLiteral("sugar"));
        // The line has no unit, so it gets the default "Unit". Its name is missing too and is
        // written as empty text further down.
        QCOMPARE(sugar.unit, QStringLiteral("Unit"));
        QCOMPARE(sugar.costPrice, 1200.0);
        QCOMPARE(sugar.totalCost, 600.0);
        const ProductionMaterialLine &empty = run.materials[2];
        // A null QString and an empty one compare as equal, so this check accepts either.
        QCOMPARE(empty.itemId, QString());
        QCOMPARE(empty.name, QString());
        QCOMPARE(empty.qty, 0.0);
        QCOMPARE(empty.unit, QStringLiteral("Unit"));
        QCOMPARE(empty.costPrice, 0.0);
        QCOMPARE(empty.totalCost, 0.0);

        const QJsonObject written = run.materials[1].toJson();
        // The second argument is in parentheses because the preprocessor would otherwise split it
        // at the commas inside the braces. The expected object is complete, so a missing or an
        // extra key fails the comparison.
        QCOMPARE(written, (QJsonObject{{"item_id", "sugar"}, {"name", ""}, {"qty", 0.5}, {"unit", "Unit"},
                                       {"cost_price", 1200}, {"total_cost", 600}}));
    }

    // Sets all 14 fields, writes them, reads the row and writes again. Both rows must be equal,
    // with the microseconds of createdAt included.
    void runRoundTrip()
    {
        ProductionBatch run;
        run.id = "r1";
        run.bizId = "b1";
        run.batchNo = "QV12345678K2M";
        run.finishedItemId = "i9";
        run.finishedItemName = "Zobo 50cl";
        run.qtyProduced = 40;
        // The members are given by position: item id, name, quantity, unit, cost price, total
        // cost. The figures agree with each other: 1.5 x 2000 = 3000 and 40 x 25 = 1000, together
        // the 4000 of materialsCost.
        run.materials = {ProductionMaterialLine{"m1", "Zobo leaves", 1.5, "Kg", 2000, 3000},
                         ProductionMaterialLine{"m2", "Bottles", 40, "Piece", 25, 1000}};
        run.materialsCost = 4000;
        run.otherCost = 800;
        run.note = "Morning batch";
        run.staffId = "st1";
        run.staffName = "Ada";
        run.voided = false;
        run.createdAt = at("2025-03-05T09:07:00.000120");
        const QJsonObject row = run.toJson();
        QCOMPARE(row.size(), 14);
        QCOMPARE(row.value("materials").toArray().size(), 2);
        QCOMPARE(row.value("voided"), QJsonValue(0));
        QCOMPARE(ProductionBatch::fromJson(row).toJson(), row);

        // Takes the same run without its quantity. The column must still be written, as null, and
        // must come back as an empty optional and not as 0.
        ProductionBatch awaiting = run;
        awaiting.qtyProduced.reset();
        QVERIFY(awaiting.toJson().value("qty_produced").isNull());
        QVERIFY(!ProductionBatch::fromJson(awaiting.toJson()).qtyProduced);
    }

    void costPerUnit_data()
    {
        // The quantity column holds a QJsonValue and not a number, so that a row can also pass
        // null for a run that awaits its output.
        QTest::addColumn<QJsonValue>("qtyProduced");
        QTest::addColumn<double>("materialsCost");
        QTest::addColumn<double>("otherCost");
        QTest::addColumn<double>("costPerUnit");
        // Both costs are shared out over the pieces: (3000 + 1000) / 8 = 500.
        QTest::newRow("8 pieces") << QJsonValue(8) << 3000.0 << 1000.0 << 500.0;
        QTest::newRow("awaiting output") << QJsonValue(QJsonValue::Null) << 3000.0 << 1000.0 << 0.0;
        // A quantity of zero or below gives a cost of 0. Dividing by it would give an infinite or
        // a negative cost.
        QTest::newRow("none produced") << QJsonValue(0) << 3000.0 << 1000.0 << 0.0;
        QTest::newRow("negative quantity") << QJsonValue(-4) << 3000.0 << 1000.0 << 0.0;
        QTest::newRow("one piece") << QJsonValue(1) << 250.0 << 0.0 << 250.0;
        // The result is not rounded: 1000 / 3 is expected as it comes, and a value rounded to
        // 333.33 would lie outside the tolerance of QCOMPARE.
        QTest::newRow("not a whole figure") << QJsonValue(3) << 1000.0 << 0.0 << 1000.0 / 3;
        // The reader cuts 0.9 to 0 before the cost is worked out, so this ends as "none produced"
        // and not as 1000 / 0.9.
        QTest::newRow("fraction dropped") << QJsonValue(0.9) << 1000.0 << 0.0 << 0.0;
    }
    void costPerUnit()
    {
        QFETCH(QJsonValue, qtyProduced);
        QFETCH(double, materialsCost);
        QFETCH(double, otherCost);
        QFETCH(double, costPerUnit);
        // The values go through the reader and are not set on the object, so the cutting of
        // fractions and the handling of null are part of what is tested.
        const ProductionBatch run = ProductionBatch::fromJson(changedRow(
            runRow, {{"qty_produced", qtyProduced}, {"materials_cost", materialsCost}, {"other_cost", otherCost}}));
        QCOMPARE(run.costPerUnit(), costPerUnit);
    }

    void waybillReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QJsonValue null(QJsonValue::Null);
        // A waybill without a status counts as still on its way, so a gap in the data can't make
        // it look received.
        QTest::newRow("no status") << none << "status" << QJsonValue("in_transit");
        QTest::newRow("received") << QJsonObject{{"status", "received"}} << "status" << QJsonValue("received");
        QTest::newRow("no ref") << none << "ref" << QJsonValue("");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b1"}} << "biz_id" << QJsonValue("b1");
        // A missing origin is null and not empty text, while the supplier name further down
        // defaults to empty text.
        QTest::newRow("from a supplier") << none << "from_location_id" << null;
        QTest::newRow("from_location") << QJsonObject{{"from_location", "L1"}} << "from_location_id" << QJsonValue("L1");
        // from_location_id wins over from_location, and the destination follows the same order
        // with to_location_id and to_location.
        QTest::newRow("from_location_id first")
            << QJsonObject{{"from_location_id", "L0"}, {"from_location", "L1"}} << "from_location_id" << QJsonValue("L0");
        QTest::newRow("fromLocationId") << QJsonObject{{"fromLocationId", "L2"}} << "from_location_id" << QJsonValue("L2");
        QTest::newRow("to_location") << QJsonObject{{"to_location", "L3"}} << "to_location_id" << QJsonValue("L3");
        QTest::newRow("to_location_id first")
            << QJsonObject{{"to_location_id", "L4"}, {"to_location", "L3"}} << "to_location_id" << QJsonValue("L4");
        QTest::newRow("toLocationId") << QJsonObject{{"toLocationId", "L5"}} << "to_location_id" << QJsonValue("L5");
        QTest::newRow("no supplier") << none << "from_supplier_name" << QJsonValue("");
        QTest::newRow("fromSupplierName")
            << QJsonObject{{"fromSupplierName", "Dangote"}} << "from_supplier_name" << QJsonValue("Dangote");
        QTest::newRow("no items") << none << "items" << QJsonValue(QJsonArray());
        QTest::newRow("no note") << none << "note" << QJsonValue("");
        QTest::newRow("staffId") << QJsonObject{{"staffId", "st1"}} << "staff_id" << QJsonValue("st1");
        QTest::newRow("staffName") << QJsonObject{{"staffName", "Ada"}} << "staff_name" << QJsonValue("Ada");
        QTest::newRow("receivedByStaffId")
            << QJsonObject{{"receivedByStaffId", "st2"}} << "received_by_staff_id" << QJsonValue("st2");
        QTest::newRow("receivedByStaffName")
            << QJsonObject{{"receivedByStaffName", "Bola"}} << "received_by_staff_name" << QJsonValue("Bola");
        QTest::newRow("not received") << none << "received_at" << null;
        // A time without seconds is accepted, and the written form fills them in: 14:00 becomes
        // 14:00:00.000.
        QTest::newRow("receivedAt") << QJsonObject{{"receivedAt", "2025-03-06T14:00"}} << "received_at"
                                    << QJsonValue("2025-03-06T14:00:00.000");
        QTest::newRow("createdAt") << QJsonObject{{"created_at", null}, {"createdAt", "2025-03-04"}} << "created_at"
                                   << QJsonValue("2025-03-04T00:00:00.000");
    }
    // Works as runReader does, but on a waybill: one column of the rewritten row is compared per
    // case.
    void waybillReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(Waybill::fromJson(changedRow(waybillRow, set)).toJson().value(field), expected);
    }

    void waybillReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        // received_at may be missing, but when it is there it must be readable. Dropping it
        // quietly would make the waybill look as if it had no time of receipt.
        QTest::newRow("unreadable received_at") << QJsonObject{{"received_at", "today"}} << QStringList();
        QTest::newRow("items as text") << QJsonObject{{"items", "[]"}} << QStringList();
        QTest::newRow("item not a map") << QJsonObject{{"items", QJsonArray{1}}} << QStringList();
        // Item quantities must be whole: 2.5 is refused, where a production run would cut it to 2.
        // The first item is valid, so one bad line is enough to refuse the whole waybill.
        QTest::newRow("item qty 2.5")
            << QJsonObject{{"items", QJsonArray{QJsonObject{{"name", "Rice"}, {"qty", 10}},
                                                QJsonObject{{"name", "Oil"}, {"qty", 2.5}}}}}
            << QStringList();
        QTest::newRow("item qty as text") << QJsonObject{{"items", QJsonArray{QJsonObject{{"qty", "3"}}}}} << QStringList();
        // The cost price of an item is optional, but text in its place is an error and is not
        // taken as "no price".
        QTest::newRow("item cost as text")
            << QJsonObject{{"items", QJsonArray{QJsonObject{{"cost_price", "300"}}}}} << QStringList();
        QTest::newRow("status as number") << QJsonObject{{"status", 1}} << QStringList();
    }
    void waybillReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Waybill::fromJson(changedRow(waybillRow, set, removed)));
    }

    // Covers an item with snake_case keys, one with camelCase keys and one that has just a name.
    // Unlike a material line, an item keeps a missing id or cost price as an empty optional, not
    // as empty text or 0.
    void waybillItems()
    {
        const Waybill w = Waybill::fromJson(changedRow(
            waybillRow, {{"items", QJsonArray{QJsonObject{{"item_id", "i1"}, {"name", "Rice 50kg"}, {"qty", 10},
                                                          {"unit", "Bag"}, {"cost_price", 52000}},
                                              QJsonObject{{"itemId", "i2"}, {"costPrice", 0}, {"qty", 4.0}},
                                              QJsonObject{{"name", "Loose item"}}}}}));
        // The size must be checked before the items are indexed, as a failure here ends the test.
        QCOMPARE(w.items.size(), 3);
        QCOMPARE(*w.items[0].itemId, QStringLiteral("i1"));
        QCOMPARE(w.items[0].qty, 10);
        QCOMPARE(w.items[0].unit, QStringLiteral("Bag"));
        QCOMPARE(*w.items[0].costPrice, 52000.0);
        QCOMPARE(*w.items[1].itemId, QStringLiteral("i2"));
        // A quantity of 4.0 has no fraction to lose, so it is accepted as the whole number 4.
        QCOMPARE(w.items[1].qty, 4);
        // A cost price of 0 is a known price. It must stay apart from the missing price of the
        // third item, which is empty here and null when written.
        QCOMPARE(*w.items[1].costPrice, 0.0);
        QVERIFY(!w.items[2].itemId);
        QCOMPARE(w.items[2].qty, 0);
        QCOMPARE(w.items[2].unit, QStringLiteral("Unit"));
        QVERIFY(!w.items[2].costPrice);
        // Both optional members are written as null and their keys are not left out. The outer
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(w.items[2].toJson(), (QJsonObject{{"item_id", QJsonValue::Null}, {"name", "Loose item"}, {"qty", 0},
                                                   {"unit", "Unit"}, {"cost_price", QJsonValue::Null}}));
    }

    void waybillIsReceived_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<bool>("received");
        QTest::newRow("no status") << QJsonObject() << false;
        QTest::newRow("null status") << QJsonObject{{"status", QJsonValue::Null}} << false;
        QTest::newRow("in transit") << QJsonObject{{"status", "in_transit"}} << false;
        QTest::newRow("received") << QJsonObject{{"status", "received"}} << true;
        // The comparison is exact and minds the case. "Received" is not refused by the reader, but
        // it does not count as received.
        QTest::newRow("capitals") << QJsonObject{{"status", "Received"}} << false;
        // The status alone decides. A time of receipt without the status leaves the waybill
        // unreceived.
        QTest::newRow("received time alone") << QJsonObject{{"received_at", "2025-03-06"}} << false;
    }
    void waybillIsReceived()
    {
        QFETCH(QJsonObject, set);
        QFETCH(bool, received);
        QCOMPARE(Waybill::fromJson(changedRow(waybillRow, set)).isReceived(), received);
    }

    // Uses a received waybill that came from a supplier, so the origin is empty while the other
    // optional details are filled in. All 15 columns must appear in the row.
    void waybillRoundTrip()
    {
        Waybill w;
        w.id = "w1";
        w.bizId = "b1";
        w.ref = "WB-12345678";
        w.fromLocationId = std::nullopt;
        w.fromSupplierName = "Dangote Flour";
        w.toLocationId = "L2";
        // One item has an id and a cost price and the other has neither, so the round trip covers
        // both states of each optional member.
        w.items = {WaybillItem{"i1", "Flour 50kg", 20, "Bag", 41000.5}, WaybillItem{std::nullopt, "Sacks", 5, "Piece", std::nullopt}};
        w.status = Waybill::statusReceived;
        w.note = "Night delivery";
        w.staffId = "st1";
        w.staffName = "Ada";
        w.receivedByStaffId = "st2";
        w.receivedByStaffName = "Bola";
        w.receivedAt = at("2025-03-06T07:45:00.000001");
        w.createdAt = at("2025-03-05T21:00:00");
        const QJsonObject row = w.toJson();
        QCOMPARE(row.size(), 15);
        // isNull is false for a missing key, which reads as undefined, so this also proves that
        // the column is in the row.
        QVERIFY(row.value("from_location_id").isNull());
        QCOMPARE(row.value("received_at"), QJsonValue("2025-03-06T07:45:00.000001"));
        const Waybill back = Waybill::fromJson(row);
        QVERIFY(back.isReceived());
        QCOMPARE(back.toJson(), row);
    }

    // The cases separate three kinds of default: "Unknown" for the actor's name, empty text for
    // ids and types such as actor_id, and null for detail, entity_name and location_id.
    void auditReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");
        const QJsonObject none;
        const QJsonValue null(QJsonValue::Null);
        QTest::newRow("no actor name") << none << "actor_name" << QJsonValue("Unknown");
        QTest::newRow("null actor name") << QJsonObject{{"actor_name", null}} << "actor_name" << QJsonValue("Unknown");
        QTest::newRow("actorName") << QJsonObject{{"actorName", "Ada"}} << "actor_name" << QJsonValue("Ada");
        // Empty text is a value and is kept. "Unknown" replaces a missing or null name, not an
        // empty one.
        QTest::newRow("empty actor name kept") << QJsonObject{{"actor_name", ""}} << "actor_name" << QJsonValue("");
        QTest::newRow("no actor id") << none << "actor_id" << QJsonValue("");
        QTest::newRow("actorId") << QJsonObject{{"actorId", "st1"}} << "actor_id" << QJsonValue("st1");
        QTest::newRow("no detail") << none << "detail" << null;
        QTest::newRow("detail") << QJsonObject{{"detail", "Voided sale QV1"}} << "detail" << QJsonValue("Voided sale QV1");
        QTest::newRow("no entity name") << none << "entity_name" << null;
        QTest::newRow("entityName") << QJsonObject{{"entityName", "Milo"}} << "entity_name" << QJsonValue("Milo");
        QTest::newRow("no entity type") << none << "entity_type" << QJsonValue("");
        QTest::newRow("entityType") << QJsonObject{{"entityType", "sale"}} << "entity_type" << QJsonValue("sale");
        QTest::newRow("no location") << none << "location_id" << null;
        QTest::newRow("location") << QJsonObject{{"location", "L1"}} << "location_id" << QJsonValue("L1");
        // The order is location_id, location, locationId, as for the places of a waybill.
        QTest::newRow("location_id first")
            << QJsonObject{{"location_id", "L0"}, {"location", "L1"}, {"locationId", "L2"}} << "location_id"
            << QJsonValue("L0");
        QTest::newRow("locationId") << QJsonObject{{"locationId", "L2"}} << "location_id" << QJsonValue("L2");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b1"}} << "biz_id" << QJsonValue("b1");
        // The fraction is read as a part of a second and padded on writing: .5 becomes .500, which
        // is 500 milliseconds.
        QTest::newRow("createdAt") << QJsonObject{{"created_at", null}, {"createdAt", "2025-03-05T10:00:00.5"}}
                                   << "created_at" << QJsonValue("2025-03-05T10:00:00.500");
    }
    // One column is checked per case, after the entry has been read and written again.
    void auditReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(AuditLogEntry::fromJson(changedRow(auditRow, set)).toJson().value(field), expected);
    }

    void auditReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no action") << QJsonObject() << QStringList{"action"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("detail as number") << QJsonObject{{"detail", 3}} << QStringList();
        // Empty text is no date, and there is no createdAt to fall back on, so the entry is
        // refused and does not get a made-up time.
        QTest::newRow("unreadable date") << QJsonObject{{"created_at", ""}} << QStringList();
    }
    void auditReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, AuditLogEntry::fromJson(changedRow(auditRow, set, removed)));
    }

    // Tests two extremes: an entry with all 10 columns filled and one that sets just the three
    // values the reader requires.
    void auditRoundTrip()
    {
        AuditLogEntry e;
        e.id = "a1";
        e.bizId = "b1";
        e.locationId = "L1";
        e.actorId = "st1";
        e.actorName = "Ada";
        e.action = "item_edited";
        e.entityType = "item";
        e.entityName = "Milo 500g";
        e.detail = "Selling price 2,000 -> 2,200";
        e.createdAt = at("2025-03-05T09:07:00.000999");
        const QJsonObject row = e.toJson();
        QCOMPARE(row.size(), 10);
        QCOMPARE(AuditLogEntry::fromJson(row).toJson(), row);

        // The optional members are left untouched, so they must be written as null and be empty
        // again after reading.
        AuditLogEntry bare;
        bare.id = "a2";
        bare.action = "day_opened";
        bare.createdAt = at("2025-03-05T08:00:00");
        const AuditLogEntry bareBack = AuditLogEntry::fromJson(bare.toJson());
        QVERIFY(!bareBack.detail && !bareBack.entityName && !bareBack.locationId);
        // The reader keeps an empty name as it is, so "Unknown" here shows that a new entry does
        // not write an empty actor_name.
        QCOMPARE(bareBack.actorName, QStringLiteral("Unknown"));
    }

    // These are the values of read that are accepted. A missing or null flag leaves the
    // notification unread, and so does 2, because just the number 1 means read.
    void notificationRead_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<bool>("read");
        QTest::newRow("read 1") << QJsonObject{{"read", 1}} << true;
        QTest::newRow("read 0") << QJsonObject{{"read", 0}} << false;
        QTest::newRow("no read") << QJsonObject() << false;
        QTest::newRow("null read") << QJsonObject{{"read", QJsonValue::Null}} << false;
        QTest::newRow("read 2") << QJsonObject{{"read", 2}} << false;
    }
    void notificationRead()
    {
        QFETCH(QJsonObject, set);
        QFETCH(bool, read);
        // Looks at the member itself and not at the written row; notificationRows checks how it is
        // written.
        QCOMPARE(AppNotification::fromJson(changedRow(notificationRow, set)).read, read);
    }

    void notificationReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        // Booleans are refused here, while voided on a production run accepts them, so the two
        // flags need different readers.
        QTest::newRow("read true") << QJsonObject{{"read", true}} << QStringList();
        QTest::newRow("read false") << QJsonObject{{"read", false}} << QStringList();
        QTest::newRow("read as text") << QJsonObject{{"read", "1"}} << QStringList();
        // 1.5 is refused although 2 is accepted and taken as unread: the value has to be a whole
        // number, and it is not cut to 1.
        QTest::newRow("read a fraction") << QJsonObject{{"read", 1.5}} << QStringList();
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no title") << QJsonObject() << QStringList{"title"};
        QTest::newRow("no body") << QJsonObject() << QStringList{"body"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("body as number") << QJsonObject{{"body", 1}} << QStringList();
    }
    void notificationReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, AppNotification::fromJson(changedRow(notificationRow, set, removed)));
    }

    // Checks the key order and the business default, then the full written form of a notification.
    void notificationRows()
    {
        // biz_id is absent and created_at is null, so both values have to come from their
        // camelCase keys.
        const AppNotification n = AppNotification::fromJson(
            changedRow(notificationRow, {{"bizId", "b2"}, {"created_at", QJsonValue::Null}, {"createdAt", "2025-03-06"}}));
        QCOMPARE(n.bizId, QStringLiteral("b2"));
        // A bare date is read as midnight in local time, which is what fromLocal gives for the
        // same day.
        QCOMPARE(n.createdAt, DateTime::fromLocal(2025, 3, 6));
        QCOMPARE(AppNotification::fromJson(notificationRow).bizId, QString());
        // With both spellings present biz_id wins, so b1 is expected and not b2.
        QCOMPARE(AppNotification::fromJson(changedRow(notificationRow, {{"biz_id", "b1"}, {"bizId", "b2"}})).bizId,
                 QStringLiteral("b1"));

        // n is const, so the flag is set on a copy. Being read is the state that must show up as 1
        // in the row.
        AppNotification written = n;
        written.read = true;
        const QJsonObject row = written.toJson();
        // Compares the whole row at once, so a column too many or too few fails just like a wrong
        // value. The bare date must now have its full written form.
        QCOMPARE(row, (QJsonObject{{"id", "batch_b1_expired"},
                                   {"biz_id", "b2"},
                                   {"title", "Expired stock"},
                                   {"body", "Peak Milk has expired"},
                                   {"read", 1},
                                   {"created_at", "2025-03-06T00:00:00.000"}}));
        QCOMPARE(AppNotification::fromJson(row).toJson(), row);
    }
};

// The tests need no GUI, so a core application is enough. The moc file included below supplies the
// meta-object through which Qt Test finds the slots of the class above.
QTEST_GUILESS_MAIN(TestProductionWaybillLog)
#include "tst_production_waybill_log.moc"
