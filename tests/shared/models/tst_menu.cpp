/*
 * Checks the menu records, from services and combos to dish recipes and day lines: how they are
 * read from JSON rows, written back, copied and closed. Most reader tests start from a minimal
 * valid row, alter it with changedRow, and look at one field after reading and writing, so
 * expected values are in written form. The refusal tests alter the same rows and expect ReadError.
 * The remaining tests build records in code to check round trips, the arithmetic of closing a day
 * line, and the merging of a form's lines into a stored list.
 */
#include "shared/models/json_read.h"
#include "shared/models/menu.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// The smallest service row the reader accepts: the refusal test removes each of these three keys
// in turn and expects ReadError.
const QJsonObject serviceRow{
    {"id", "svc-1"},
    {"name", "Haircut"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// Combos need only an id and a creation time; a missing name reads as empty text.
const QJsonObject comboRow{
    {"id", "combo-1"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// Leaves out updated_at so that the tests can follow where the update time comes from when it is
// missing.
const QJsonObject recipeRow{
    {"id", "recipe-1"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// id, business_date and opened_at are required. item_id is here so that rows can pit it against
// the other keys an item may arrive under.
const QJsonObject dayLineRow{
    {"id", "line-1"},
    {"item_id", "item-1"},
    {"business_date", "2025-03-07"},
    {"opened_at", "2025-03-07T08:00:00.000"},
};

// Builds a line that is still open. The status is not set, so it keeps the record's default, and
// the closing quantities stay unset. The reason and note are filled in so that a test can see
// closing clear them.
DayLine openLine(qint64 opened)
{
    DayLine line;
    line.id = "line-1";
    line.bizId = "biz-1";
    line.itemId = "item-1";
    line.itemName = "Jollof rice";
    line.businessDate = at("2025-03-07");
    line.openedQty = opened;
    line.reason = "burnt tray";
    line.note = "check oven";
    line.staffId = "u1";
    line.staffName = "Kemi";
    line.openedAt = at("2025-03-07T08:00:00");
    return line;
}

// Lines written "item:qty item:qty" (the unit "Kg", or "item:qty:unit").
QList<ComboComponent> linesFrom(const QString &text)
{
    QList<ComboComponent> lines;
    // Skipping empty parts makes "" an empty list instead of one broken entry.
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(u':');
        // "rice:1:Cup" becomes item rice, name RICE, quantity 1, unit Cup. The quantity must be
        // present, because at(1) is out of range without it, while value(2) falls back to Kg. The
        // upper-case name lets the merge test give edited lines a different one.
        lines << ComboComponent{.itemId = fields.at(0), .name = fields.at(0).toUpper(),
                                .qty = fields.at(1).toDouble(), .unit = fields.value(2, QStringLiteral("Kg"))};
    }
    return lines;
}

// The reverse of linesFrom, leaving out the unit when it is Kg so that the texts compare directly.
// Names are not shown, so a comparison through this text says nothing about them.
QString textOf(const QList<ComboComponent> &lines)
{
    QStringList parts;
    for (const ComboComponent &line : lines)
        parts << line.itemId + u':' + QString::number(line.qty) + (line.unit == QLatin1String("Kg") ? QString()
                                                                                                  : u':' + line.unit);
    return parts.join(u' ');
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and data row, so a time fixed for one does not carry over to
    // the next.
    void cleanup() { setClockForTesting(nullptr); }

    // Each row gives the keys to set on serviceRow, the written column to look at and the value
    // expected there.
    void serviceReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        QTest::newRow("emoji default") << none << "emoji" << QJsonValue("🔧");
        QTest::newRow("category default") << none << "category" << QJsonValue("");
        QTest::newRow("color default") << none << "color" << QJsonValue("#1E1B4B");
        QTest::newRow("biz default") << none << "biz_id" << QJsonValue("");
        QTest::newRow("price default") << none << "price" << QJsonValue(0);
        // An explicit null counts as a missing key and gives the default.
        QTest::newRow("null emoji is missing") << QJsonObject{{"emoji", QJsonValue::Null}} << "emoji" << QJsonValue("🔧");
        // The reader also takes camelCase keys, but the writer uses snake_case, which is why the
        // expected column is biz_id.
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << "biz_id" << QJsonValue("b2");
        QTest::newRow("costPrice") << QJsonObject{{"costPrice", 800}} << "cost_price" << QJsonValue(800);
        // When both spellings are present the snake_case one wins: 500 is kept and 800 ignored.
        QTest::newRow("cost_price before costPrice")
            << QJsonObject{{"cost_price", 500}, {"costPrice", 800}} << "cost_price" << QJsonValue(500);
        // serviceRow already has created_at, so it is set to null to let createdAt take over. A
        // date without a time is read as midnight and written with milliseconds.
        QTest::newRow("createdAt") << QJsonObject{{"created_at", QJsonValue::Null}, {"createdAt", "2025-01-02"}}
                                   << "created_at" << QJsonValue("2025-01-02T00:00:00.000");

        // Only the number 1 is shown to mean active. A missing or null value counts as 1, while 0
        // and 2 both hide the service and are written as 0.
        QTest::newRow("active missing") << none << "active" << QJsonValue(1);
        QTest::newRow("active null") << QJsonObject{{"active", QJsonValue::Null}} << "active" << QJsonValue(1);
        QTest::newRow("active 1") << QJsonObject{{"active", 1}} << "active" << QJsonValue(1);
        QTest::newRow("active 0 hides") << QJsonObject{{"active", 0}} << "active" << QJsonValue(0);
        QTest::newRow("active 2 hides") << QJsonObject{{"active", 2}} << "active" << QJsonValue(0);
    }
    void serviceReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        // Reads and then writes, so one comparison covers the reader's handling of the key and the
        // writer's column name and format.
        QCOMPARE(Service::fromJson(changedRow(serviceRow, set)).toJson().value(field), expected);
    }

    // Either sets a bad value or removes a required key from serviceRow, one fault per row, so
    // that each refusal has a single cause.
    void serviceReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no name") << QJsonObject() << QStringList{"name"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        // The text has the right shape but February has no 30th, so the reader must refuse it
        // rather than roll over into March.
        QTest::newRow("unreadable date") << QJsonObject{{"created_at", "2025-02-30"}} << QStringList();
        // A service's active flag must be a number. Combos differ: they accept true and read the
        // text "1" as inactive.
        QTest::newRow("active true") << QJsonObject{{"active", true}} << QStringList();
        QTest::newRow("active text") << QJsonObject{{"active", "1"}} << QStringList();
        QTest::newRow("price as text") << QJsonObject{{"price", "2000"}} << QStringList();
    }
    void serviceReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Service::fromJson(changedRow(serviceRow, set, removed)));
    }

    void serviceRoundTripAndCopy()
    {
        Service svc;
        svc.id = "svc-2";
        svc.bizId = "biz-1";
        svc.name = "Pepper soup";
        svc.emoji = "🍲";
        svc.category = "Soups";
        svc.price = 3500;
        svc.costPrice = 1800.5;
        svc.color = "#F59E0B";
        svc.createdAt = at("2025-03-05T09:07:00.000123");

        const QJsonObject row = svc.toJson();
        QCOMPARE(row.size(), 10); // every column but synced
        // active was not set above, so this also checks that a new service starts active.
        QCOMPARE(row.value("active"), QJsonValue(1));
        // The comparison is between written rows, so the creation time, fraction included, must
        // come out of the reader and writer unchanged.
        QCOMPARE(Service::fromJson(row).toJson(), row);

        // copyWith replaces only the fields it is given. The expected row differs from the
        // original in active alone, so a field lost in copying would show up.
        const Service hidden = svc.copyWith({.active = false});
        QCOMPARE(hidden.active, false);
        QJsonObject expected = row;
        expected.insert("active", 0);
        QCOMPARE(hidden.toJson(), expected);
        // An empty change set must leave active as it was. If a field not given were taken as
        // false, this copy would come out hidden.
        QCOMPARE(svc.copyWith({}).toJson(), row);
        QCOMPARE(hidden.copyWith({.active = true}).toJson(), row);
    }

    // Works like the service rows, but with comboRow, where even the name may be missing.
    void comboReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        QTest::newRow("name default") << none << "name" << QJsonValue("");
        QTest::newRow("price default") << none << "price" << QJsonValue(0);
        // Missing components are written as an empty list, not as null.
        QTest::newRow("components default") << none << "components" << QJsonValue(QJsonArray());
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << "biz_id" << QJsonValue("b2");
        QTest::newRow("createdAt") << QJsonObject{{"created_at", QJsonValue::Null}, {"createdAt", "2025-01-02"}}
                                   << "created_at" << QJsonValue("2025-01-02T00:00:00.000");

        QTest::newRow("active missing") << none << "active" << QJsonValue(1);
        QTest::newRow("active null") << QJsonObject{{"active", QJsonValue::Null}} << "active" << QJsonValue(1);
        QTest::newRow("active 1") << QJsonObject{{"active", 1}} << "active" << QJsonValue(1);
        // Combos accept a boolean as well as a number, and both are written as 1 or 0.
        QTest::newRow("active true") << QJsonObject{{"active", true}} << "active" << QJsonValue(1);
        QTest::newRow("active 0") << QJsonObject{{"active", 0}} << "active" << QJsonValue(0);
        QTest::newRow("active false") << QJsonObject{{"active", false}} << "active" << QJsonValue(0);
        // Text is not refused here: "1" counts as inactive, so changing this reader to share the
        // service's rule would alter which rows load.
        QTest::newRow("active text 1") << QJsonObject{{"active", "1"}} << "active" << QJsonValue(0);
    }
    void comboReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(Combo::fromJson(changedRow(comboRow, set)).toJson().value(field), expected);
    }

    void comboReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("price as text") << QJsonObject{{"price", "1500"}} << QStringList();
        // The list itself is fine but its entry is a plain string, so the reader has to check each
        // entry's type as well as the list's.
        QTest::newRow("component not a map") << QJsonObject{{"components", QJsonArray{"item-1"}}} << QStringList();
        QTest::newRow("components as a map") << QJsonObject{{"components", QJsonObject()}} << QStringList();
        // An error inside one component must reach the caller of Combo::fromJson; the bad entry
        // may not be skipped or defaulted.
        QTest::newRow("component qty as text")
            << QJsonObject{{"components", QJsonArray{QJsonObject{{"qty", "2"}}}}} << QStringList();
    }
    void comboReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Combo::fromJson(changedRow(comboRow, set, removed)));
    }

    // Gives a component map and the full object expected after reading and writing it. No key is
    // required: an empty map gives empty texts, quantity 0 and the unit "Unit".
    void componentReader_data()
    {
        QTest::addColumn<QJsonObject>("map");
        QTest::addColumn<QJsonObject>("written");
        QTest::newRow("empty")
            << QJsonObject() << QJsonObject{{"item_id", ""}, {"name", ""}, {"qty", 0.0}, {"unit", "Unit"}};
        QTest::newRow("fraction kept")
            << QJsonObject{{"item_id", "i1"}, {"name", "Rice"}, {"qty", 0.25}, {"unit", "Kg"}}
            << QJsonObject{{"item_id", "i1"}, {"name", "Rice"}, {"qty", 0.25}, {"unit", "Kg"}};
        QTest::newRow("itemId") << QJsonObject{{"itemId", "i2"}, {"qty", 1}}
                                << QJsonObject{{"item_id", "i2"}, {"name", ""}, {"qty", 1}, {"unit", "Unit"}};
        // Both spellings are present and item_id wins, the same order as for the service's
        // cost_price.
        QTest::newRow("item_id before itemId")
            << QJsonObject{{"item_id", "i1"}, {"itemId", "i2"}}
            << QJsonObject{{"item_id", "i1"}, {"name", ""}, {"qty", 0}, {"unit", "Unit"}};
        QTest::newRow("null unit is missing")
            << QJsonObject{{"unit", QJsonValue::Null}} << QJsonObject{{"item_id", ""}, {"name", ""}, {"qty", 0}, {"unit", "Unit"}};
    }
    void componentReader()
    {
        QFETCH(QJsonObject, map);
        QFETCH(QJsonObject, written);
        // Combo components and recipe lines share one reader and one writer.
        QCOMPARE(ComboComponent::fromJson(map).toJson(), written);
        QCOMPARE(DishRecipeLine::fromJson(map).toJson(), written);
    }

    // A missing quantity is read as 0, not 1, so a component listed without one takes no stock by
    // accident.
    void componentWithoutQtyUsesNothing()
    {
        const ComboComponent c = ComboComponent::fromJson({{"item_id", "i1"}, {"name", "Coke 50cl"}});
        QCOMPARE(c.qty, 0.0);
        QCOMPARE(c.unit, QStringLiteral("Unit"));
    }

    void comboRoundTrip()
    {
        Combo combo;
        combo.id = "combo-2";
        combo.bizId = "biz-1";
        combo.name = "Rice & Chicken";
        combo.price = 4500;
        combo.active = false;
        // The values are positional and follow the order item id, name, quantity, unit. Reordering
        // the struct's members could swap the two leading texts without a compile error.
        combo.components = {ComboComponent{"i1", "Jollof rice", 1, "Plate"}, ComboComponent{"i2", "Chicken", 0.5, "Unit"}};
        combo.createdAt = at("2025-03-05T09:07:00");

        const QJsonObject row = combo.toJson();
        QCOMPARE(row.size(), 7); // every column but synced
        QCOMPARE(row.value("active"), QJsonValue(0));
        const Combo back = Combo::fromJson(row);
        QCOMPARE(back.toJson(), row);
        // Comparing rows alone would miss a value that the writer drops both times, so these lines
        // check the record that was read back against the original values.
        QCOMPARE(back.components.size(), 2);
        QCOMPARE(back.components[1].qty, 0.5);
        QCOMPARE(back.components[1].itemId, QStringLiteral("i2"));
    }

    // Covers where updatedAt comes from: updated_at or updatedAt when given, otherwise the
    // creation time, which may itself arrive as createdAt. The expected text is the ISO form with
    // milliseconds.
    void recipeUpdateTime_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("updated");
        QTest::newRow("missing takes created_at") << QJsonObject() << QStringList() << "2025-03-05T09:07:00.000";
        QTest::newRow("null takes created_at")
            << QJsonObject{{"updated_at", QJsonValue::Null}} << QStringList() << "2025-03-05T09:07:00.000";
        QTest::newRow("updated_at") << QJsonObject{{"updated_at", "2025-03-06T10:00:00"}} << QStringList()
                                    << "2025-03-06T10:00:00.000";
        QTest::newRow("updatedAt") << QJsonObject{{"updatedAt", "2025-03-06T10:00:00"}} << QStringList()
                                   << "2025-03-06T10:00:00.000";
        // recipeRow still holds created_at here, so the camelCase update time must be tried before
        // the creation time is used.
        QTest::newRow("updatedAt before created_at")
            << QJsonObject{{"updatedAt", "2025-03-06"}} << QStringList() << "2025-03-06T00:00:00.000";
        // With created_at removed and no update time, createdAt has to fill both times:
        // 2025-03-04T12:00 ends up as the update time.
        QTest::newRow("createdAt stands in")
            << QJsonObject{{"createdAt", "2025-03-04T12:00:00"}} << QStringList{"created_at"} << "2025-03-04T12:00:00.000";
    }
    void recipeUpdateTime()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, updated);
        QCOMPARE(DishRecipe::fromJson(changedRow(recipeRow, set, removed)).updatedAt.toIso(), updated);
    }

    // Checks the defaults of a minimal recipe first, then the camelCase keys, then the refusals.
    void recipeReader()
    {
        const DishRecipe bare = DishRecipe::fromJson(recipeRow);
        QCOMPARE(bare.bizId, QString(""));
        QCOMPARE(bare.finishedItemId, QString(""));
        QCOMPARE(bare.finishedItemName, QString(""));
        QVERIFY(bare.lines.isEmpty());

        const DishRecipe camel = DishRecipe::fromJson(changedRow(
            recipeRow, {{"finishedItemId", "dish-1"}, {"finishedItemName", "Egusi soup"}, {"bizId", "b2"}}));
        QCOMPARE(camel.finishedItemId, QStringLiteral("dish-1"));
        QCOMPARE(camel.finishedItemName, QStringLiteral("Egusi soup"));
        QCOMPARE(camel.bizId, QStringLiteral("b2"));

        QVERIFY_THROWS_EXCEPTION(ReadError, DishRecipe::fromJson(changedRow(recipeRow, {}, {"created_at"})));
        QVERIFY_THROWS_EXCEPTION(ReadError, DishRecipe::fromJson(changedRow(recipeRow, {}, {"id"})));
        // Falling back to the creation time is for a missing or null update time only. One that is
        // present but unreadable is an error.
        QVERIFY_THROWS_EXCEPTION(ReadError, DishRecipe::fromJson(changedRow(recipeRow, {{"updated_at", "soon"}})));
        QVERIFY_THROWS_EXCEPTION(ReadError, DishRecipe::fromJson(changedRow(recipeRow, {{"lines", QJsonArray{1}}})));
    }

    void recipeRoundTrip()
    {
        DishRecipe recipe;
        recipe.id = "recipe-2";
        recipe.bizId = "biz-1";
        recipe.finishedItemId = "dish-1";
        recipe.finishedItemName = "Egusi soup";
        recipe.lines = {DishRecipeLine{"i5", "Egusi", 0.2, "Kg"}, DishRecipeLine{"i6", "Palm oil", 0.05, "L"}};
        recipe.createdAt = at("2025-03-05T09:07:00");
        // Carries a fraction finer than a millisecond, and the time read back below must equal it.
        recipe.updatedAt = at("2025-03-06T09:07:00.000500");

        const QJsonObject row = recipe.toJson();
        QCOMPARE(row.size(), 7); // every column but synced
        const DishRecipe back = DishRecipe::fromJson(row);
        QCOMPARE(back.toJson(), row);
        // Checks the time itself rather than its written form, which a writer that cut off digits
        // both times would satisfy.
        QCOMPARE(back.updatedAt, recipe.updatedAt);
        QCOMPARE(back.lines[1].name, QStringLiteral("Palm oil"));
    }

    // Rows name the keys to set and to remove, then the written column and its expected value.
    // Removal matters for alternative spellings: a key already in dayLineRow would otherwise take
    // precedence.
    void dayLineReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        // An empty removal list, named for the rows that keep all of dayLineRow's keys.
        const QStringList kept;
        QTest::newRow("biz default") << none << kept << "biz_id" << QJsonValue("");
        QTest::newRow("item name default") << none << kept << "item_name" << QJsonValue("");
        QTest::newRow("opened default") << none << kept << "opened_qty" << QJsonValue(0);
        // Unset optional fields must be written as null. Looking up a key that is absent gives an
        // undefined value instead, so these rows also prove that the columns are present.
        QTest::newRow("expected absent") << none << kept << "expected_qty" << QJsonValue(QJsonValue::Null);
        QTest::newRow("closed_at absent") << none << kept << "closed_at" << QJsonValue(QJsonValue::Null);
        QTest::newRow("staff absent") << none << kept << "staff_id" << QJsonValue(QJsonValue::Null);
        QTest::newRow("reason default") << none << kept << "reason" << QJsonValue("");
        QTest::newRow("status default") << none << kept << "status" << QJsonValue("open");
        QTest::newRow("carried default") << none << kept << "carried_over" << QJsonValue(0);

        // The item may arrive as a number under "item" and is stored as text, so 7 becomes "7".
        QTest::newRow("item as number") << QJsonObject{{"item", 7}} << QStringList{"item_id"} << "item_id"
                                        << QJsonValue("7");
        // "item" wins over item_id when both are there, but the null in the next row lets item_id
        // through.
        QTest::newRow("item before item_id") << QJsonObject{{"item", "srv-7"}} << kept << "item_id" << QJsonValue("srv-7");
        QTest::newRow("null item falls to item_id")
            << QJsonObject{{"item", QJsonValue::Null}} << kept << "item_id" << QJsonValue("item-1");
        QTest::newRow("itemId") << QJsonObject{{"itemId", "item-2"}} << QStringList{"item_id"} << "item_id"
                                << QJsonValue("item-2");
        QTest::newRow("itemName") << QJsonObject{{"itemName", "Moi moi"}} << kept << "item_name" << QJsonValue("Moi moi");
        QTest::newRow("businessDate") << QJsonObject{{"businessDate", "2025-03-08"}} << QStringList{"business_date"}
                                      << "business_date" << QJsonValue("2025-03-08");
        // Only the day is written. A time one millisecond before midnight must stay on the 7th and
        // not round up to the 8th.
        QTest::newRow("business date keeps the day")
            << QJsonObject{{"business_date", "2025-03-07T23:59:59.999"}} << kept << "business_date"
            << QJsonValue("2025-03-07");

        QTest::newRow("opened integer") << QJsonObject{{"opened_qty", 20}} << kept << "opened_qty" << QJsonValue(20);
        // The opening quantity may be given as text holding a whole number, negative ones
        // included. The expected quantity is stricter and refuses text.
        QTest::newRow("opened text 12") << QJsonObject{{"opened_qty", "12"}} << kept << "opened_qty" << QJsonValue(12);
        QTest::newRow("opened text -3") << QJsonObject{{"opened_qty", "-3"}} << kept << "opened_qty" << QJsonValue(-3);
        QTest::newRow("openedQty") << QJsonObject{{"openedQty", 9}} << kept << "opened_qty" << QJsonValue(9);
        QTest::newRow("expectedQty") << QJsonObject{{"expectedQty", 5}} << kept << "expected_qty" << QJsonValue(5);
        QTest::newRow("closed_qty") << QJsonObject{{"closed_qty", 3}} << kept << "closed_qty" << QJsonValue(3);
        // The reader keeps a negative sold quantity as it is; the floor at 0 belongs to
        // closedWith.
        QTest::newRow("soldQty negative") << QJsonObject{{"soldQty", -2}} << kept << "sold_qty" << QJsonValue(-2);
        QTest::newRow("wastageQty") << QJsonObject{{"wastageQty", 2}} << kept << "wastage_qty" << QJsonValue(2);

        QTest::newRow("carried true") << QJsonObject{{"carried_over", true}} << kept << "carried_over" << QJsonValue(1);
        QTest::newRow("carried 1") << QJsonObject{{"carried_over", 1}} << kept << "carried_over" << QJsonValue(1);
        QTest::newRow("carriedOver") << QJsonObject{{"carriedOver", true}} << kept << "carried_over" << QJsonValue(1);
        QTest::newRow("carried 0") << QJsonObject{{"carried_over", 0}} << kept << "carried_over" << QJsonValue(0);
        // Text is not refused for this flag but read as 0, while true and the number 1 both give
        // 1.
        QTest::newRow("carried text") << QJsonObject{{"carried_over", "1"}} << kept << "carried_over" << QJsonValue(0);

        QTest::newRow("staffName") << QJsonObject{{"staffName", "Kemi"}} << kept << "staff_name" << QJsonValue("Kemi");
        QTest::newRow("openedAt") << QJsonObject{{"openedAt", "2025-03-07T07:00:00"}} << QStringList{"opened_at"}
                                  << "opened_at" << QJsonValue("2025-03-07T07:00:00.000");
        QTest::newRow("closedAt") << QJsonObject{{"closedAt", "2025-03-07T22:00:00"}} << kept << "closed_at"
                                  << QJsonValue("2025-03-07T22:00:00.000");
    }
    void dayLineReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        QCOMPARE(DayLine::fromJson(changedRow(dayLineRow, set, removed)).toJson().value(field), expected);
    }

    void dayLineReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no business_date") << QJsonObject() << QStringList{"business_date"};
        QTest::newRow("no opened_at") << QJsonObject() << QStringList{"opened_at"};
        QTest::newRow("unreadable business_date") << QJsonObject{{"business_date", "07/03/2025"}} << QStringList();
        // closed_at may be missing, but if it has text that text must be a readable date.
        QTest::newRow("unreadable closed_at") << QJsonObject{{"closed_at", "tonight"}} << QStringList();
        QTest::newRow("opened text not a number") << QJsonObject{{"opened_qty", "twelve"}} << QStringList();
        // Accepting text for opened_qty does not extend to fractions: "12.5" is refused just like
        // the number 12.5.
        QTest::newRow("opened text fraction") << QJsonObject{{"opened_qty", "12.5"}} << QStringList();
        QTest::newRow("opened fraction") << QJsonObject{{"opened_qty", 12.5}} << QStringList();
        QTest::newRow("opened boolean") << QJsonObject{{"opened_qty", true}} << QStringList();
        QTest::newRow("expected as text") << QJsonObject{{"expected_qty", "5"}} << QStringList();
        QTest::newRow("closed fraction") << QJsonObject{{"closed_qty", 2.5}} << QStringList();
        // Numbers and strings are both valid items, but a list is refused even when it holds a
        // single number.
        QTest::newRow("item as list") << QJsonObject{{"item", QJsonArray{7}}} << QStringList();
        QTest::newRow("reason as number") << QJsonObject{{"reason", 1}} << QStringList();
    }
    void dayLineReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, DayLine::fromJson(changedRow(dayLineRow, set, removed)));
    }

    // Sold is the sales figure, held at 0 or above, and wastage is the expected quantity less the
    // counted one. The opening quantity enters neither. The explicit qint64 values are needed
    // because QTest checks each value's type against its column, and a plain literal would be an
    // int.
    void closing_data()
    {
        QTest::addColumn<qint64>("opened");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("counted");
        QTest::addColumn<qint64>("sales"); // what the day's sales took
        QTest::addColumn<qint64>("sold");
        QTest::addColumn<qint64>("wastage");
        // Wastage is 5 expected less 3 counted, giving 2, and the 15 sales pass through as sold.
        QTest::newRow("sold and wasted") << qint64(20) << qint64(5) << qint64(3) << qint64(15) << qint64(15)
                                         << qint64(2);
        // Cooked 5 more during the day and sold 3: the opening less the
        // stock left would say -2.
        QTest::newRow("restocked during the day") << qint64(10) << qint64(12) << qint64(12) << qint64(3) << qint64(3)
                                                  << qint64(0);
        // Wastage may go below 0: 4 expected less 6 counted gives -2, which records the surplus.
        QTest::newRow("more counted than expected") << qint64(10) << qint64(4) << qint64(6) << qint64(6) << qint64(6)
                                                    << qint64(-2);
        QTest::newRow("nothing sold") << qint64(8) << qint64(8) << qint64(8) << qint64(0) << qint64(0) << qint64(0);
        // Net sales of -1 are held at 0, while the wastage is still worked out as usual, 8 less 8.
        QTest::newRow("never below 0") << qint64(8) << qint64(8) << qint64(8) << qint64(-1) << qint64(0) << qint64(0);
    }
    void closing()
    {
        QFETCH(qint64, opened);
        QFETCH(qint64, expected);
        QFETCH(qint64, counted);
        QFETCH(qint64, sales);
        QFETCH(qint64, sold);
        QFETCH(qint64, wastage);
        // closedWith takes the counted quantity before the expected one, the reverse of the
        // columns above. All three quantities are integers, so swapping them compiles and merely
        // flips the sign of the wastage.
        const DayLine closed = openLine(opened).closedWith(false, counted, expected, sales);
        // The closing quantities are optional because an open line has none; each must hold a
        // value once the line is closed.
        QCOMPARE(closed.expectedQty, std::optional<qint64>(expected));
        QCOMPARE(closed.closedQty, std::optional<qint64>(counted));
        QCOMPARE(closed.soldQty, std::optional<qint64>(sold));
        QCOMPARE(closed.wastageQty, std::optional<qint64>(wastage));
    }

    void closingKeepsTheLineAndClearsItsTexts()
    {
        const DateTime now = at("2025-03-07T22:15:30.000250");
        // The clock is fixed before closing, since closedWith stamps closedAt with the current
        // time.
        fixClock(now);
        const DayLine open = openLine(20);
        const DayLine closed = open.closedWith(true, 3, 5, 15);

        QCOMPARE(closed.id, open.id);
        QCOMPARE(closed.bizId, open.bizId);
        QCOMPARE(closed.itemId, open.itemId);
        QCOMPARE(closed.itemName, open.itemName);
        QCOMPARE(closed.businessDate, open.businessDate);
        QCOMPARE(closed.openedQty, qint64(20));
        QCOMPARE(closed.staffId, open.staffId);
        QCOMPARE(closed.staffName, open.staffName);
        QCOMPARE(closed.openedAt, open.openedAt);
        // The reason and note of the open line are not carried over, although openLine filled
        // both.
        QCOMPARE(closed.reason, QString(""));
        QCOMPARE(closed.note, QString(""));
        QCOMPARE(closed.carriedOver, true);
        QCOMPARE(closed.status, QStringLiteral("closed"));
        QCOMPARE(closed.closedAt, std::optional<DateTime>(now));
        // The flag follows the first argument, and closing the same open line a second time works
        // because the first call left it unchanged.
        QCOMPARE(open.closedWith(false, 3, 5, 15).carriedOver, false);
        // The open line itself is untouched.
        QCOMPARE(open.status, QStringLiteral("open"));
        QCOMPARE(open.reason, QStringLiteral("burnt tray"));
    }

    // A form's lines saved over the list as stored now: what the form
    // added, removed or changed goes; what it left alone keeps the stored
    // lines, another computer's among them.
    void linesSavedOverTheStoredList_data()
    {
        // stored is the list as it is now, opened the list the form started from, edited what the
        // form holds at the end, and saved the merged result. What the form changed is the
        // difference between opened and edited.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("saved");
        // Onions are in neither form list, so they are someone else's addition and stay. Chicken
        // is new in the form and goes to the end.
        QTest::newRow("added on both") << "rice:1 onions:0.5" << "rice:1" << "rice:1 chicken:1"
                                       << "rice:1 onions:0.5 chicken:1";
        // The form still shows rice:1, but it did not change it, so the stored rice:2 must survive
        // instead of being overwritten by the old value.
        QTest::newRow("nothing changed keeps the stored list") << "rice:2 onions:0.5" << "rice:1" << "rice:1"
                                                               << "rice:2 onions:0.5";
        // Pepper was opened and then dropped by the form, so it goes. Onions were not in the
        // opened list, so their absence from the form is no removal.
        QTest::newRow("removed here, added there") << "rice:1 pepper:0.2 onions:0.5" << "rice:1 pepper:0.2"
                                                   << "rice:1" << "rice:1 onions:0.5";
        // The form left pepper alone and the store no longer has it, so it must not come back. The
        // change of rice from 1 to 2 still applies.
        QTest::newRow("removed there stays removed") << "rice:1" << "rice:1 pepper:0.2" << "rice:2 pepper:0.2"
                                                     << "rice:2";
        // A changed line replaces the stored one where it stands, between onions and salt, rather
        // than moving to the end.
        QTest::newRow("changed here keeps its place") << "onions:0.5 rice:1 salt:0.1" << "rice:1" << "rice:3"
                                                      << "onions:0.5 rice:3 salt:0.1";
        QTest::newRow("a unit changed is a change") << "rice:1 onions:0.5" << "rice:1" << "rice:1:Cup"
                                                    << "rice:1:Cup onions:0.5";
        // Two lines for one item cannot be matched one to one, so the form's single rice line
        // replaces both stored ones. Water is untouched.
        QTest::newRow("an item named twice goes as the form has it") << "rice:1 rice:1 water:1" << "rice:1 rice:1"
                                                                     << "rice:1" << "rice:1 water:1";
        // The edited line differs from the opened one only in its name, so it counts as unchanged
        // and the stored quantity 2 stays.
        QTest::newRow("a name alone is no change") << "rice:2" << "rice:1" << "rice:1" << "rice:2";
        QTest::newRow("a new list") << "" << "" << "rice:1 water:1" << "rice:1 water:1";
    }
    void linesSavedOverTheStoredList()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QFETCH(QString, edited);
        QFETCH(QString, saved);
        // Every edited name is put in lower case while the opened ones are in upper case. If names
        // counted as changes, each unchanged line would overwrite the stored one and several rows
        // would fail.
        QList<ComboComponent> renamed = linesFrom(edited);
        for (ComboComponent &line : renamed)
            line.name = line.name.toLower(); // as the items are called now
        QCOMPARE(textOf(linesSavedOver(linesFrom(stored), linesFrom(opened), renamed)), saved);
    }

    void dayLineRoundTrip()
    {
        // Closing below writes the current time into closed_at, so the clock is fixed to make that
        // text predictable.
        fixClock(at("2025-03-07T22:00:00"));
        DayLine open = openLine(20);
        open.businessDate = at("2025-03-07T13:45:00"); // the day is written, not the hour

        const QJsonObject openRow = open.toJson();
        QCOMPARE(openRow.size(), 18); // every column but synced
        QCOMPARE(openRow.value("business_date"), QJsonValue("2025-03-07"));
        // isNull is true for a null value but not for a missing key, so this also checks that the
        // columns are written. The key is passed as the message to show which one failed.
        for (const char *key : {"expected_qty", "closed_qty", "sold_qty", "wastage_qty", "closed_at"})
            QVERIFY2(openRow.value(QLatin1String(key)).isNull(), key);
        // Rows are compared rather than records, because the 13:45 set above is not written and
        // the day line read back has lost it.
        QCOMPARE(DayLine::fromJson(openRow).toJson(), openRow);

        const QJsonObject closedRow = open.closedWith(true, 3, 5, 15).toJson();
        QCOMPARE(closedRow.value("sold_qty"), QJsonValue(15));
        QCOMPARE(closedRow.value("closed_at"), QJsonValue("2025-03-07T22:00:00.000"));
        QCOMPARE(closedRow.value("carried_over"), QJsonValue(1));
        // A closed line must survive the trip too, with its quantities, closing time and
        // carried-over flag all filled in.
        QCOMPARE(DayLine::fromJson(closedRow).toJson(), closedRow);
    }
};

// No GUI is needed. The moc output is included below because the Q_OBJECT class is defined in this
// .cpp.
QTEST_GUILESS_MAIN(TestMenu)
#include "tst_menu.moc"
