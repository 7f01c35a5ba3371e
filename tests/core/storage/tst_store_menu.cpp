/*
 * Exercises the store's menu side: what a combo can be made up to and what its sale deducts, how
 * combos and dish recipes are kept and pushed, and how a day line opens and closes over an item's
 * stock. A slot builds its own StoreFixture, writes through f.db, waits for the background pushes,
 * then compares the returned values, the table rows and the request bodies caught by f.fake. The
 * _data slots feed rows to the slot of the same name. Waiting before looking at requests or the
 * synced flag matters, because pushes run after the write has returned.
 */
#include "shared/models/menu.h"
#include "support/sale_rows.h"
#include "support/stock_rows.h"

#include "core/storage/insufficient_material.h"
#include "core/storage/menu_item_save.h"

#include <QJsonArray>
#include <QTest>

using namespace stockrows;

namespace {

const QString kLoc = QStringLiteral("loc-a");

using Parts = QList<std::pair<QString, double>>; // item id, quantity per combo

// Builds a combo in memory only. The availability and sale slots pass it straight to the store
// without saving it, so those calls have to work from the components handed in, and an empty bizId
// does no harm there. Slots that save combos pass f.bizId, since getCombos is asked by business.
Combo combo(const Parts &parts, const QString &name = QStringLiteral("Lunch Pack"), const QString &id = QStringLiteral("c1"),
            const QString &bizId = QString())
{
    Combo c;
    c.id = id;
    c.bizId = bizId;
    c.name = name;
    c.price = 2500;
    // The component name is the upper-cased item id, the same name seedStock gives the item. A
    // refusal such as "A: need 9, only 7 in stock" therefore reads alike whichever of the two
    // names it is taken from.
    for (const auto &[itemId, qty] : parts)
        c.components.append({itemId, itemId.toUpper(), qty, QStringLiteral("Pack")});
    c.createdAt = at("2025-01-01T08:00:00.000");
    return c;
}

// Items a (7 at loc-a), b (3 at loc-a, 4 without a location), c (7 at loc-a).
void seedStock(StoreFixture &f)
{
    for (const char *id : {"a", "b", "c"})
        f.db->upsertInventoryItem(item(f.bizId, QLatin1String(id), QLatin1String(id).toString().toUpper()));
    f.db->addBatch(batch(QStringLiteral("ba"), QStringLiteral("a"), 7, kLoc));
    f.db->addBatch(batch(QStringLiteral("bb"), QStringLiteral("b"), 3, kLoc));
    // Left without a location, this batch counts towards b's total of 7 but not towards the 3 at
    // loc-a. The rows below use that gap to tell a location's stock from the whole stock.
    f.db->addBatch(batch(QStringLiteral("bb-loose"), QStringLiteral("b"), 4));
    f.db->addBatch(batch(QStringLiteral("bc"), QStringLiteral("c"), 7, kLoc));
}

// Builds an open day line but leaves bizId to the caller, who must set it before storing the line.
// Only businessDate follows the date argument; openedAt stays on 5 March, so a line for another
// day differs in its business date alone.
DayLine dayLine(const QString &id, const QString &itemId, const QString &itemName, qint64 opened,
                const char *date = "2025-03-05")
{
    DayLine d;
    d.id = id;
    d.itemId = itemId;
    d.itemName = itemName;
    d.businessDate = at(date);
    d.openedQty = opened;
    d.staffId = QStringLiteral("staff-1");
    d.staffName = QStringLiteral("Bola");
    d.openedAt = at("2025-03-05T07:00:00.000");
    return d;
}

} // namespace

// Has to stand at global scope, because the macro specialises a Qt template that lives there. The
// Parts alias also keeps the comma of std::pair<QString, double> out of macros such as this one
// and QFETCH, which would split their arguments at it.
Q_DECLARE_METATYPE(Parts)

class TestStoreMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls cleanup() after each test function and each data row, also after a failed one,
    // so a clock fixed by one of them cannot leak into the next.
    void cleanup() { setClockForTesting(nullptr); }

    void comboAvailability_data()
    {
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<bool>("atLocation");
        QTest::addColumn<int>("available");

        // Item a gives 7 / 2 = 3.5, so 3 whole combos, and b gives 7 / 0.5 = 14; the scarcest part
        // decides, hence 3.
        QTest::newRow("smallest share wins") << Parts{{"a", 2}, {"b", 0.5}} << false << 3;
        // At loc-a item b has 3 pieces, good for 3 / 0.5 = 6 combos, while a still allows 3, so a
        // remains the limit.
        QTest::newRow("unplaced stock does not count at a location") << Parts{{"a", 2}, {"b", 0.5}} << true << 3;
        // With b alone the 4 unplaced pieces show: (3 + 4) / 0.5 = 14, where loc-a by itself would
        // give 6.
        QTest::newRow("unplaced stock counts everywhere") << Parts{{"b", 0.5}} << false << 14;
        // A zero quantity sets no limit and must not be divided by. With no other part to set one,
        // the answer is 0 and not an endless supply; the row without parts ends the same way.
        QTest::newRow("only a zero part") << Parts{{"a", 0}} << false << 0;
        QTest::newRow("no parts") << Parts{} << false << 0;
        // 0.7 has no exact binary form, so a quotient rounded down without care could land on 9.
        // The 7 pieces must give the full 7 / 0.7 = 10.
        QTest::newRow("a fraction that floating point blurs") << Parts{{"c", 0.7}} << true << 10;
        // Both mentions draw on the same 7 pieces, so they are added first: 7 / (2 + 1) = 2.33,
        // giving 2. Taken one by one they would give 3 and 7, and the answer would be 3.
        QTest::newRow("an item named twice") << Parts{{"a", 2}, {"a", 1}} << true << 2;
    }

    void comboAvailability()
    {
        QFETCH(Parts, parts);
        QFETCH(bool, atLocation);
        QFETCH(int, available);
        StoreFixture f;
        seedStock(f);
        // std::nullopt asks for the stock of the whole business, placed or not; a location id asks
        // for that location alone.
        QCOMPARE(f.db->comboAvailableQty(combo(parts), atLocation ? std::optional<QString>(kLoc) : std::nullopt),
                 available);
        QVERIFY(f.waitForBackground());
    }

    void comboSale_data()
    {
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QList<int>>("left"); // a, b, c at loc-a
        QTest::addColumn<QString>("refusal"); // empty: sold

        // Three combos need 3 x 2 = 6 of a, leaving 1. They need 3 x 0.5 = 1.5 of b, and since
        // stock moves in whole pieces 2 are taken, leaving 1. The rounding is done on the total
        // for the sale; rounding each combo by itself would take 3.
        QTest::newRow("whole pieces, rounded up") << Parts{{"a", 2}, {"b", 0.5}} << 3 << QList<int>{1, 1, 7} << QString();
        // The counterpart of the rounding up: 0.7 x 10 has to come out as 7, since a tiny floating
        // point excess rounded up to 8 would refuse a sale the stock covers.
        QTest::newRow("0.7 x 10 takes 7") << Parts{{"c", 0.7}} << 10 << QList<int>{7, 3, 0} << QString();
        QTest::newRow("a zero part takes nothing") << Parts{{"a", 0}} << 4 << QList<int>{7, 3, 7} << QString();
        QTest::newRow("first part short")
            << Parts{{"a", 3}, {"b", 0.5}} << 3 << QList<int>{7, 3, 7} << QStringLiteral("A: need 9, only 7 in stock");
        // Item a is enough (2 of 7) and b is not (4 of 3), yet a is still 7 afterwards: a refusal
        // on a later part leaves the earlier ones untouched. The 4 unplaced pieces of b do not
        // help a sale at loc-a.
        QTest::newRow("second part short, first fine")
            << Parts{{"a", 1}, {"b", 2}} << 2 << QList<int>{7, 3, 7} << QStringLiteral("B: need 4, only 3 in stock");
        // Each mention alone would fit, 4 out of 7; only their sum of 8 shows the shortage, and
        // the message gives that sum.
        QTest::newRow("an item named twice is short together")
            << Parts{{"a", 4}, {"a", 4}} << 1 << QList<int>{7, 3, 7} << QStringLiteral("A: need 8, only 7 in stock");
    }

    void comboSale()
    {
        QFETCH(Parts, parts);
        QFETCH(int, qty);
        QFETCH(QList<int>, left);
        QFETCH(QString, refusal);
        StoreFixture f;
        seedStock(f);
        // The seeding starts pushes of its own. They must be finished before the list is cleared,
        // or a late one would turn up among the sale's requests below.
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        QString message;
        try {
            f.db->sellComboItem(combo(parts), qty, kLoc, QStringLiteral("Sale QV1"));
        } catch (const InsufficientMaterialException &error) {
            message = error.message();
        }
        QVERIFY(f.waitForBackground());
        QCOMPARE(message, refusal);
        QList<int> stock;
        for (const char *id : {"a", "b", "c"})
            stock << f.db->availableQtyAtLocation(QLatin1String(id), kLoc);
        QCOMPARE(stock, left);
        // Whole stock minus loc-a stock must still be the 4 loose pieces of b, which shows the
        // sale took from its own location only, whether it went through or not.
        QCOMPARE(f.db->availableQtyAtLocation(QStringLiteral("b"), std::nullopt) - stock.at(1), 4);
        if (!refusal.isEmpty()) {
            QVERIFY(f.fake.requests().isEmpty());
            return;
        }
        // The number of requests is left open, as a sale of only a zero part deducts nothing. What
        // is sent has to be a "sold" entry carrying the sale's note and location.
        for (const auto &request : f.fake.requests()) {
            QCOMPARE(request.jsonObject().value("kind").toString(), QStringLiteral("sold"));
            QCOMPARE(request.jsonObject().value("note").toString(), QStringLiteral("Sale QV1"));
            QCOMPARE(request.jsonObject().value("location_id").toString(), kLoc);
        }
    }

    void combosAreStoredSortedPushedAndDeleted()
    {
        StoreFixture f;
        // Saved first and inactive, to show that the list is neither in order of saving nor
        // limited to active combos.
        Combo inactive = combo({{"a", 2}, {"b", 0.5}}, QStringLiteral("Banana Combo"), QStringLiteral("c-banana"), f.bizId);
        inactive.active = false;
        f.db->upsertCombo(inactive);
        f.db->upsertCombo(combo({{"a", 1}}, QStringLiteral("apple combo"), QStringLiteral("c-apple"), f.bizId));
        QVERIFY(f.waitForBackground());

        const auto combos = f.db->getCombos(f.bizId);
        QCOMPARE(combos.size(), 2);
        // Sorting ignores case. By character code the capital B of "Banana Combo" (66) would come
        // before the small a of "apple combo" (97).
        QCOMPARE(combos.at(0).name, QStringLiteral("apple combo"));
        QCOMPARE(combos.at(1).toJson(), inactive.toJson());
        QCOMPARE(f.value(QStringLiteral("combos"), QStringLiteral("c-banana"), QStringLiteral("synced")).toInt(), 1);
        const auto sent = bodiesTo(f, QStringLiteral("/api/restaurant/combos/"));
        // An exact comparison, so an additional key in the body would fail it too; the business
        // id, for one, is not sent with a combo. Bodies are in order of sending, which puts the
        // combo saved first at the front.
        QCOMPARE(sent.first(), (QJsonObject{{"id", "c-banana"},
                                            {"name", "Banana Combo"},
                                            {"price", 2500.0},
                                            {"active", false},
                                            {"components", QJsonArray{QJsonObject{{"item_id", "a"}, {"name", "A"}, {"qty", 2.0}, {"unit", "Pack"}},
                                                                      QJsonObject{{"item_id", "b"}, {"name", "B"}, {"qty", 0.5}, {"unit", "Pack"}}}},
                                            {"created_at", "2025-01-01T08:00:00.000"}}));

        f.db->deleteCombo(QStringLiteral("c-banana"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.db->getCombos(f.bizId).size(), 1);
        // The deletion reaches the service as well as the local table, and exactly once.
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/restaurant/combos/c-banana/"), "DELETE").size(), 1);
    }

    void dishRecipesAreStoredAndFound()
    {
        StoreFixture f;
        DishRecipe jollof;
        jollof.id = QStringLiteral("r1");
        jollof.bizId = f.bizId;
        jollof.finishedItemId = QStringLiteral("dish-jollof");
        jollof.finishedItemName = QStringLiteral("jollof rice");
        jollof.lines = {{QStringLiteral("rice"), QStringLiteral("Rice"), 0.25, QStringLiteral("Kg")}};
        jollof.createdAt = at("2025-01-01T08:00:00.000");
        jollof.updatedAt = at("2025-01-02T08:00:00.000");
        // Copies the first recipe and changes only its id and finished item, so the order found
        // below can come from the item name alone.
        DishRecipe amala = jollof;
        amala.id = QStringLiteral("r2");
        amala.finishedItemId = QStringLiteral("dish-amala");
        amala.finishedItemName = QStringLiteral("Amala");
        f.db->upsertDishRecipe(jollof);
        f.db->upsertDishRecipe(amala);
        QVERIFY(f.waitForBackground());

        const auto recipes = f.db->getDishRecipes(f.bizId);
        QCOMPARE(recipes.size(), 2);
        // "Amala" was saved second but is listed first, because recipes are read in order of the
        // finished item's name.
        QCOMPARE(recipes.at(0).id, QStringLiteral("r2"));
        QCOMPARE(recipes.at(1).toJson(), jollof.toJson());
        QCOMPARE(f.db->getDishRecipeForItem(QStringLiteral("dish-jollof"))->id, QStringLiteral("r1"));
        // An item without a recipe gives an empty result, not an exception, so a caller has to
        // test it before using ->, as the line above can do without only because that recipe
        // exists.
        QVERIFY(!f.db->getDishRecipeForItem(QStringLiteral("dish-none")));
        QCOMPARE(f.value(QStringLiteral("dish_recipes"), QStringLiteral("r1"), QStringLiteral("synced")).toInt(), 1);
        const QJsonObject sent = bodiesTo(f, QStringLiteral("/api/restaurant/dish-recipes/")).first();
        QCOMPARE(sent.value("finished_item").toString(), QStringLiteral("dish-jollof"));
        QCOMPARE(sent.value("lines").toArray().first().toObject().value("qty").toDouble(), 0.25);
        QCOMPARE(sent.value("updated_at").toString(), QStringLiteral("2025-01-02T08:00:00.000"));
        QVERIFY(!sent.contains("biz_id"));
    }

    void dayLineClose_data()
    {
        QTest::addColumn<bool>("carried");
        QTest::addColumn<qint64>("counted");
        QTest::addColumn<qint64>("wastage");
        QTest::addColumn<int>("stockAfter");

        // Opened with 20 and 15 sold, 5 are expected. Counting 3 makes the wastage 5 - 3 = 2, and
        // the carried stock becomes the 3 that were counted.
        QTest::newRow("carried over") << true << qint64(3) << qint64(2) << 3;
        // The figures are those of the row above; only the stock differs, dropping to 0 because
        // nothing is taken into the next day.
        QTest::newRow("not carried over") << false << qint64(3) << qint64(2) << 0;
        // Counting 7 where 5 are expected gives 5 - 7 = -2. The negative wastage is kept as it is,
        // not cut to 0, and the stock follows the count up to 7.
        QTest::newRow("counted above the stock left") << true << qint64(7) << qint64(-2) << 7;
    }

    void dayLineClose()
    {
        QFETCH(bool, carried);
        QFETCH(qint64, counted);
        QFETCH(qint64, wastage);
        QFETCH(int, stockAfter);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("dish"), QStringLiteral("Fried Rice")));
        DayLine line = dayLine(QStringLiteral("l1"), QStringLiteral("dish"), QStringLiteral("Fried Rice"), 20);
        line.bizId = f.bizId;
        f.db->openDayLine(line);
        // openDayLine records the line, and the stock is set in a step of its own here;
        // openDayItem, used further down, does both in one call. The stock must be in place before
        // the sale takes its 15.
        f.db->setItemQty(QStringLiteral("dish"), 20);
        // 15 plates go through the till; sold is what the day's sales took.
        salerows::sellNow(f, QStringLiteral("dish"), 15, 1200, std::nullopt);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("restaurant_day_lines"), QStringLiteral("l1"), QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/restaurant/day-lines/")).first(), line.toJson());

        const DayLine closed = f.db->closeDayLine(line, carried, counted);
        QVERIFY(f.waitForBackground());
        QCOMPARE(closed.expectedQty, std::optional<qint64>(5));
        QCOMPARE(closed.soldQty, std::optional<qint64>(15));
        QCOMPARE(closed.wastageQty, std::optional<qint64>(wastage));
        QCOMPARE(closed.closedQty, std::optional<qint64>(counted));
        QCOMPARE(closed.status, DayLine::statusClosed);
        QCOMPARE(closed.carriedOver, carried);
        QCOMPARE(itemQty(f, QStringLiteral("dish")), stockAfter);
        QCOMPARE(f.value(QStringLiteral("restaurant_day_lines"), QStringLiteral("l1"), QStringLiteral("status")).toString(),
                 DayLine::statusClosed);
        QCOMPARE(f.value(QStringLiteral("restaurant_day_lines"), QStringLiteral("l1"), QStringLiteral("wastage_qty")).toLongLong(),
                 wastage);
        QCOMPARE(f.value(QStringLiteral("restaurant_day_lines"), QStringLiteral("l1"), QStringLiteral("synced")).toInt(), 1);
        // The close carries the figures worked out here, for every computer.
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/restaurant/day-lines/l1/close/")).first(),
                 (QJsonObject{{"closed_qty", counted},
                              {"carried_over", carried},
                              {"reason", ""},
                              {"note", ""},
                              {"expected_qty", 5},
                              {"sold_qty", 15},
                              {"wastage_qty", wastage}}));

        // A second close would overwrite the day's figures with nonsense.
        QVERIFY_THROWS_EXCEPTION(AppError, f.db->closeDayLine(line, carried, 0));
        QCOMPARE(itemQty(f, QStringLiteral("dish")), stockAfter);
        QCOMPARE(f.value(QStringLiteral("restaurant_day_lines"), QStringLiteral("l1"), QStringLiteral("closed_qty")).toLongLong(),
                 counted);
    }

    // Fried Chicken holds 10 at 1,500 and 5 at 2,400 (a cost of 1,800). The
    // day's stock set as one figure changes the cost only when one is given,
    // on opening the day and on closing it alike; the carried stock keeps
    // that cost, so the next restock is weighed against it.
    void stockAsOneFigureKeepsTheCost_data()
    {
        QTest::addColumn<double>("given"); // below 0: left blank
        QTest::addColumn<double>("cost");

        QTest::newRow("blank cost") << -1.0 << 1800.0;
        QTest::newRow("a cost given") << 2000.0 << 2000.0;
    }

    void stockAsOneFigureKeepsTheCost()
    {
        QFETCH(double, given);
        QFETCH(double, cost);
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("chicken"), QStringLiteral("Fried Chicken"), 1500));
        f.db->addBatch(batch(QStringLiteral("b1"), QStringLiteral("chicken"), 10, std::nullopt, nullptr, 1500));
        f.db->addBatch(batch(QStringLiteral("b2"), QStringLiteral("chicken"), 5, std::nullopt, nullptr, 2400,
                             "2025-01-03T08:00:00.000"));
        const auto costNow = [&f] { return f.value(QStringLiteral("inventory"), QStringLiteral("chicken"),
                                                   QStringLiteral("cost_price")).toDouble(); };
        // The two batches average (10 x 1,500 + 5 x 2,400) / 15 = 27,000 / 15 = 1,800, the cost
        // the blank row has to keep.
        QCOMPARE(costNow(), 1800.0);

        DayLine line = dayLine(QStringLiteral("l1"), QStringLiteral("chicken"), QStringLiteral("Fried Chicken"), 15);
        line.bizId = f.bizId;
        f.db->openDayItem(line, given < 0 ? std::nullopt : std::optional<double>(given));
        QCOMPARE(itemQty(f, QStringLiteral("chicken")), 15);
        QCOMPARE(costNow(), cost);

        // Selling 12 of 15 leaves 3, the same as the count given to the close, so this close has
        // no wastage that could blur the cost check.
        f.db->deductFefo(QStringLiteral("chicken"), 12, QStringLiteral("sold"), QStringLiteral("Sale QV3"));
        f.db->closeDayLine(line, true, 3);
        QCOMPARE(itemQty(f, QStringLiteral("chicken")), 3);
        QCOMPARE(costNow(), cost);
        const QList<InventoryBatch> carried = f.db->getBatchesForItem(QStringLiteral("chicken"));
        // The carried stock ends up as a single batch priced at the item's cost, in place of what
        // was left of b1 and b2 at their own prices.
        QCOMPARE(carried.size(), 1);
        QCOMPARE(carried.first().costPrice, std::optional<double>(cost));

        f.db->addBatch(batch(QStringLiteral("b3"), QStringLiteral("chicken"), 12, std::nullopt, nullptr, 2400,
                             "2025-01-05T08:00:00.000"));
        // Weighed by quantity: with the cost at 1,800 it is (3 x 1,800 + 12 x 2,400) / 15 = 2,280,
        // and with 2,000 given it is 2,320.
        QCOMPARE(costNow(), (3 * cost + 12 * 2400) / 15);
        QVERIFY(f.waitForBackground());
    }

    // An item that never had a cost gets none from its carried stock: a
    // restock then sets it.
    void stockAsOneFigureOfAnItemWithoutACost()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("zobo"), QStringLiteral("Zobo"), 0));
        f.db->addBatch(batch(QStringLiteral("b1"), QStringLiteral("zobo"), 4, std::nullopt, nullptr, std::nullopt));
        DayLine line = dayLine(QStringLiteral("l1"), QStringLiteral("zobo"), QStringLiteral("Zobo"), 6);
        line.bizId = f.bizId;
        f.db->openDayItem(line, std::nullopt);
        // The batch's cost must be empty and not 0. At 0 the 6 carried pieces would be averaged
        // in, and the restock of 6 at 300 would give 150 where 300 is expected below.
        QCOMPARE(f.db->getBatchesForItem(QStringLiteral("zobo")).first().costPrice, std::optional<double>());
        f.db->addBatch(batch(QStringLiteral("b2"), QStringLiteral("zobo"), 6, std::nullopt, nullptr, 300,
                             "2025-01-05T08:00:00.000"));
        QCOMPARE(f.value(QStringLiteral("inventory"), QStringLiteral("zobo"), QStringLiteral("cost_price")).toDouble(),
                 300.0);
        QVERIFY(f.waitForBackground());
    }

    // The menu item form opened with a copy of the item; its batches' cost,
    // a low-stock alert and a barcode set since stay when it saves its name
    // and price. A cost given with the stock sets the cost.
    void theMenuItemFormSavesOverTheStoredItem()
    {
        StoreFixture f;
        const InventoryItem opened = item(f.bizId, QStringLiteral("coke"), QStringLiteral("Coca-Cola"), 300);
        f.db->upsertInventoryItem(opened);
        InventoryItem meanwhile = opened;
        meanwhile.lowAlert = 12;
        meanwhile.barcode = QStringLiteral("5449000000996");
        f.db->upsertInventoryItem(meanwhile);
        f.db->addBatch(batch(QStringLiteral("b1"), QStringLiteral("coke"), 24, std::nullopt, nullptr, 320));
        QCOMPARE(f.value(QStringLiteral("inventory"), QStringLiteral("coke"), QStringLiteral("cost_price")).toDouble(),
                 320.0);

        // Starts from the form's old copy, so it lacks the barcode, alert and batch cost stored
        // since. The save compares it with opened and writes what differs, here the name and the
        // selling price; writing the whole of edited would undo the rest.
        InventoryItem edited = opened;
        edited.name = QStringLiteral("Coke 50cl");
        edited.sellingPrice = 500;
        menustore::saveMenuItem(*f.db, opened, edited, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        std::optional<InventoryItem> stored = f.db->getInventoryItemById(QStringLiteral("coke"));
        QVERIFY(stored);
        QCOMPARE(stored->name, QStringLiteral("Coke 50cl"));
        QCOMPARE(stored->sellingPrice, 500.0);
        QCOMPARE(stored->costPrice, 320.0);
        QCOMPARE(stored->qty, 24);
        QCOMPARE(stored->lowAlert, 12);
        QCOMPARE(stored->barcode, QStringLiteral("5449000000996"));

        // The stock as one figure without a cost keeps it; with one sets it.
        menustore::saveMenuItem(*f.db, opened, edited, std::nullopt, std::nullopt, menustore::StockFigure{30, std::nullopt, {}, {}},
                                std::nullopt);
        stored = f.db->getInventoryItemById(QStringLiteral("coke"));
        QCOMPARE(stored->qty, 30);
        QCOMPARE(stored->costPrice, 320.0);
        // The same 30 pieces with a cost: 350 replaces the 320 outright, without being averaged
        // with it.
        menustore::saveMenuItem(*f.db, opened, edited, std::nullopt, std::nullopt, menustore::StockFigure{30, 350.0, {}, {}}, std::nullopt);
        QCOMPARE(f.db->getInventoryItemById(QStringLiteral("coke"))->costPrice, 350.0);
        QVERIFY(f.waitForBackground());
    }

    void onlyOpenLinesOfTheDayAreListed()
    {
        StoreFixture f;
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("d1"), QStringLiteral("Moi Moi")));
        // All four lines belong to one item and differ in id, name and date, so each of the two
        // filters has a line to drop: l-old by its date and l-shut by its status. Zobo is opened
        // before Akara to show that the list is sorted by name.
        for (DayLine line : {dayLine(QStringLiteral("l-z"), QStringLiteral("d1"), QStringLiteral("Zobo"), 5),
                             dayLine(QStringLiteral("l-a"), QStringLiteral("d1"), QStringLiteral("Akara"), 5),
                             dayLine(QStringLiteral("l-old"), QStringLiteral("d1"), QStringLiteral("Beans"), 5, "2025-03-04"),
                             dayLine(QStringLiteral("l-shut"), QStringLiteral("d1"), QStringLiteral("Moi Moi"), 5)}) {
            line.bizId = f.bizId;
            f.db->openDayLine(line);
        }
        // The line is built afresh with the stored id and without a bizId, and that is enough for
        // the close to take it off the day's list.
        f.db->closeDayLine(dayLine(QStringLiteral("l-shut"), QStringLiteral("d1"), QStringLiteral("Moi Moi"), 5), false, 0);
        QVERIFY(f.waitForBackground());

        QStringList names;
        for (const DayLine &line : f.db->getDayLines(f.bizId, QStringLiteral("2025-03-05")))
            names << line.itemName;
        QCOMPARE(names, QStringList({"Akara", "Zobo"}));
        QCOMPARE(f.db->getDayLines(f.bizId, QStringLiteral("2025-03-04")).size(), 1);
        f.db->closeDayLine(dayLine(QStringLiteral("l-old"), QStringLiteral("d1"), QStringLiteral("Beans"), 5, "2025-03-04"),
                           false, 0);
        QVERIFY(f.db->getDayLines(f.bizId, QStringLiteral("2025-03-04")).isEmpty());
        QVERIFY(f.waitForBackground());
    }
};

// Provides a main() with a QCoreApplication only, so no display is needed. The class with Q_OBJECT
// sits in a .cpp file, which is why the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestStoreMenu)
#include "tst_store_menu.moc"
