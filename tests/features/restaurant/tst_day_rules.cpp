/*
 * Checks the arithmetic and the wording of a restaurant's trading day, and the table bill, order
 * link and kitchen figures beside it. The store cases share one path: a fixture gets a location
 * and an item, a day line is opened for the item, sales are recorded through the store, and the
 * open line is read back to total its sales. The main case then closes that line and feeds the
 * closed line, the item as it stood before the close and the sales amount to the summary. Opening
 * replaces the item's stock, so batches meant to last are added after it. Store cases end by
 * waiting for background work. The other cases call the rule functions directly on values built in
 * memory.
 */
#include "core/providers/cart.h"
#include "core/storage/app_database.h"
#include "features/restaurant/day_rules.h"
#include "features/restaurant/kitchen_tab.h"
#include "features/restaurant/table_rules.h"
#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "shared/models/production_batch.h"
#include "shared/models/server_records.h"
#include "support/record_rows.h"
#include "support/sale_rows.h"
#include "support/stock_rows.h"
#include "support/store_fixture.h"

#include <QDate>
#include <QTest>
#include <QUrl>

using namespace stockrows;

namespace {

// Day lines, batches, sales and rounds all refer to the dish by this one id, which is how a sale
// is matched to its day line.
const QString kDish = QStringLiteral("item-jollof");

// Builds a line that has been opened but not closed: sold and wasted quantities stay unset. The
// business date is taken from the opening time, not from the current day, so a line opened at
// 22:00 yesterday carries yesterday's date.
DayLine openLine(const QString &bizId, const QString &id, qint64 qty, const DateTime &openedAt)
{
    DayLine line;
    line.id = id;
    line.bizId = bizId;
    line.itemId = kDish;
    line.itemName = QStringLiteral("Jollof Rice");
    line.businessDate = openedAt.startOfDay();
    line.openedQty = qty;
    line.openedAt = openedAt;
    return line;
}

// The price belongs to the ordered item, so one dish can appear in two rounds at different prices.
// The service flag marks a dish that is looked up among services rather than inventory.
OrderRoundItem ordered(const QString &id, const QString &name, qint64 qty, double price, bool service = false)
{
    OrderRoundItem i;
    i.id = id;
    i.name = name;
    i.qty = qty;
    i.price = price;
    i.isService = service;
    return i;
}

// The status is plain text, so a case can also pass one for which it uses no named constant, such
// as "rejected".
OrderRound roundOf(const QString &id, const QString &status, const QList<OrderRoundItem> &items)
{
    OrderRound r;
    r.id = id;
    r.status = status;
    r.items = items;
    return r;
}

} // namespace

class TestDayRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The year is padded too: 987 becomes 0987. With fixed widths, keys compared as text fall in
    // date order.
    void dateKeyIsZeroPadded()
    {
        QCOMPARE(dayrules::dateKey(QDate(2026, 3, 7)), QStringLiteral("2026-03-07"));
        QCOMPARE(dayrules::dateKey(QDate(987, 12, 31)), QStringLiteral("0987-12-31"));
    }

    // Today is the app's day, which the tests set, not the computer's.
    void todayKeyFollowsTheAppClock()
    {
        // One minute before midnight is still the 28th, so the key must not roll over to March.
        fixClock(at("2019-02-28T23:59:00.000"));
        const QString key = dayrules::todayKey();
        // The fixed clock is dropped before the comparison, because a failing QCOMPARE returns at
        // once and would leave later cases running in 2019.
        setClockForTesting(nullptr);
        QCOMPARE(key, QStringLiteral("2019-02-28"));
    }

    // The typed amount is the cost of the whole batch and is divided by the portions: 1500 / 10 =
    // 150. A typed 0 is a real cost of 0, while empty or unreadable text gives no cost at all; -1
    // stands for that in the table.
    void openingCosts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("qty");
        QTest::addColumn<double>("unitCost"); // -1: none
        QTest::newRow("1500 for 10 portions") << "1500" << qint64(10) << 150.0;
        QTest::newRow("a typed 0 costs 0") << "0" << qint64(4) << 0.0;
        QTest::newRow("empty leaves the cost") << "" << qint64(4) << -1.0;
        QTest::newRow("unreadable leaves the cost") << "abc" << qint64(4) << -1.0;
        // The amount field groups what is typed.
        QTest::newRow("24,000 for 8 portions") << "24,000" << qint64(8) << 3000.0;
        // Two separators, so removing just the first comma would not do: 1,200,000 / 100 = 12,000.
        QTest::newRow("a million grouped") << "1,200,000" << qint64(100) << 12000.0;
    }
    void openingCosts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, qty);
        QFETCH(double, unitCost);
        const std::optional<double> cost = dayrules::unitCostOf(text, qty);
        // Whether there is a cost is checked first; the value is read only if there is one, since
        // the -1 rows have nothing to dereference.
        QCOMPARE(cost.has_value(), unitCost >= 0);
        if (cost)
            QCOMPARE(*cost, unitCost);
        // Whole numbers ignore surrounding blanks and fall back to 0 on unreadable text, unlike
        // the cost, which tells "none" from 0.
        QCOMPARE(dayrules::wholeNumber(QStringLiteral(" 12 ")), qint64(12));
        QCOMPARE(dayrules::wholeNumber(QStringLiteral("x")), qint64(0));
    }

    // The day of one item through the store: opened, cooked or restocked
    // during the day, sold through the till, its price changed before the
    // close, counted (blank: the expected count) and carried over or not;
    // the closed line, the stock afterwards and the summary. Sold is what
    // the day's sales took, never the opening less the stock left, and the
    // revenue is what those plates sold for.
    void openAndCloseArithmetic_data()
    {
        // The stored waste is opened + cooked - sold - counted, for example 20 + 0 - 14 - 4 = 2.
        // Its value is that number times the cost price, 2 x 400 = 800, and never goes below 0.
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("cooked"); // added during the day
        QTest::addColumn<int>("sold");   // at 1000 a plate
        QTest::addColumn<QString>("counted");
        QTest::addColumn<bool>("carried");
        QTest::addColumn<qint64>("storedWasted");
        QTest::addColumn<int>("stockAfter");
        QTest::addColumn<double>("wasteValue");
        QTest::addColumn<QString>("text");
        // Cost price 400.
        QTest::newRow("20 opened, 14 sold, 4 left, carried")
            << 20 << 0 << 14 << "4" << true << qint64(2) << 4 << 800.0 << "Prepped 20 Plates · Sold 14 · Wasted 2";
        // Not carrying over empties the stock but adds nothing to the waste: the 4 plates left are
        // dropped, and the waste stays 2, not 6.
        QTest::newRow("the same, not carried")
            << 20 << 0 << 14 << "4" << false << qint64(2) << 0 << 800.0 << "Prepped 20 Plates · Sold 14 · Wasted 2";
        // With no count typed, the 20 - 14 = 6 plates on record are taken as counted, so nothing
        // is wasted and all 6 carry over.
        QTest::newRow("blank count is the expected one")
            << 20 << 0 << 14 << "" << true << qint64(0) << 6 << 0.0 << "Prepped 20 Plates · Sold 14 · No waste";
        // 8 counted against 6 expected stores a waste of -2, and the stock follows the count. The
        // summary shows neither a negative number nor a negative value.
        QTest::newRow("more counted than expected")
            << 20 << 0 << 14 << "8" << true << qint64(-2) << 8 << 0.0 << "Prepped 20 Plates · Sold 14 · No waste";
        // Cooked plates raise the stock, 7 + 10 - 9 = 8, but "Prepped" names the opening quantity
        // alone, so more can be sold than was prepped.
        QTest::newRow("7 opened, 10 cooked, 9 sold")
            << 7 << 10 << 9 << "" << true << qint64(0) << 8 << 0.0 << "Prepped 7 Plates · Sold 9 · No waste";
        // 7 + 10 - 9 leaves 8 expected; 6 counted makes 2 wasted, worth 800, and the 6 are not
        // carried over.
        QTest::newRow("cooked, sold, 2 spoilt")
            << 7 << 10 << 9 << "6" << false << qint64(2) << 0 << 800.0 << "Prepped 7 Plates · Sold 9 · Wasted 2";
        // All 15 plates leave the stock at the close, yet they are neither sold nor wasted: sold
        // comes from the sales, and the blank count equals the expected one.
        QTest::newRow("restocked, nothing sold") << 10 << 5 << 0 << "" << false << qint64(0) << 0 << 0.0
                                                 << "Prepped 10 Plates · Sold 0 · No waste";
    }
    void openAndCloseArithmetic()
    {
        QFETCH(int, opened);
        QFETCH(int, cooked);
        QFETCH(int, sold);
        QFETCH(QString, counted);
        QFETCH(bool, carried);
        QFETCH(qint64, storedWasted);
        QFETCH(int, stockAfter);
        QFETCH(double, wasteValue);
        QFETCH(QString, text);

        StoreFixture f;
        addLocation(f, salerows::kMain, true);
        InventoryItem dish = item(f.bizId, kDish, QStringLiteral("Jollof Rice"), 400);
        dish.unit = QStringLiteral("Plate");
        dish.sellingPrice = 1000;
        f.db->upsertInventoryItem(dish);
        // Old stock at two locations, 5 + 7, gives the opening something to replace in both
        // places.
        f.db->addBatch(batch(QStringLiteral("b-old-a"), kDish, 5, salerows::kMain));
        f.db->addBatch(batch(QStringLiteral("b-old-b"), kDish, 7, QStringLiteral("loc-other")));
        // A plate sold before the day opened is not the day's.
        salerows::sellNow(f, kDish, 1, 1000, salerows::kMain);

        // Opening replaces the stock at every location by one batch.
        f.db->openDayItem(openLine(f.bizId, QStringLiteral("line-1"), opened, nowLocal()), std::nullopt);
        // The total is the opened quantity alone; the 11 plates left from the old batches are not
        // added to it.
        QCOMPARE(itemQty(f, kDish), opened);
        // Only batches with stock are counted, so the check holds whether the old batches are
        // deleted or emptied.
        QCOMPARE(count(f, QStringLiteral("inventory_batches"), QStringLiteral("item_id = ? AND qty > 0"), {kDish}), 1);
        QCOMPARE(f.db->getInventoryItemById(kDish)->costPrice, 400.0); // no batch cost: unchanged

        // Cooking during the day is an ordinary batch added to the stock; the line's opened
        // quantity is left as it was.
        if (cooked > 0)
            f.db->addBatch(batch(QStringLiteral("b-cooked"), kDish, cooked, salerows::kMain));
        // Sold in two sales, then the price goes up before the close.
        if (sold > 0) {
            // The second sale takes the remainder, so an odd number is not cut short: 9 is sold as
            // 4 and 5.
            salerows::sellNow(f, kDish, sold / 2, 1000, salerows::kMain);
            salerows::sellNow(f, kDish, sold - sold / 2, 1000, salerows::kMain);
        }
        // The item is read again before it is saved, so that the price is the only difference from
        // what the store holds now.
        dish = *f.db->getInventoryItemById(kDish);
        // A summary that used the item's present price would show 14 x 2500 = 35,000 instead of
        // the 14,000 the plates sold for.
        dish.sellingPrice = 2500;
        f.db->upsertInventoryItem(dish);

        // This copy is taken before the close, which changes the stock. It supplies the expected
        // count here and is the item handed to the summary later.
        const InventoryItem atClose = *f.db->getInventoryItemById(kDish);
        QCOMPARE(atClose.qty, opened + cooked - sold);
        const QList<DayLine> open = f.db->getOpenDayLines(f.bizId);
        QCOMPARE(open.size(), 1);
        // A blank field means the stock on record, not zero; reading it as a number would give 0
        // and turn everything left into waste.
        const qint64 count = counted.isEmpty() ? atClose.qty : dayrules::wholeNumber(counted);
        const DayLineSales sales = f.db->daySalesOf(open.first(), salerows::kMain);
        QCOMPARE(sales.qty, qint64(sold));
        QCOMPARE(sales.amount, 1000.0 * sold);
        const DayLine closed = f.db->closeDayLine(open.first(), carried, count, salerows::kMain);
        QCOMPARE(closed.soldQty, std::optional<qint64>(sold));
        QCOMPARE(closed.wastageQty, std::optional<qint64>(storedWasted));
        // The stored row is checked as well as the returned line, since a close could fill in the
        // one without saving the other.
        QCOMPARE(f.value(QStringLiteral("restaurant_day_lines"), QStringLiteral("line-1"), QStringLiteral("sold_qty"))
                     .toLongLong(),
                 qint64(sold));
        QCOMPARE(itemQty(f, kDish), stockAfter);
        QVERIFY(f.db->getOpenDayLines(f.bizId).isEmpty());

        // The revenue is passed in from the day's sales, so the price rise made before the close
        // cannot reach it.
        const dayrules::DaySummaryLine line = dayrules::summaryLine(closed, &atClose, sales.amount);
        QCOMPARE(line.revenue, 1000.0 * sold);
        QCOMPARE(line.wasteValue, wasteValue);
        QCOMPARE(dayrules::summaryText(line), text);
        QVERIFY(f.waitForBackground());
    }

    // The day's sales of the line's item, and only those: a voided sale,
    // a sale at another location and another item's are not the line's;
    // with no location every location's sale counts.
    void daySalesAreTheLinesOwn()
    {
        StoreFixture f;
        addLocation(f, salerows::kMain, true);
        addLocation(f, QStringLiteral("loc-other"), false);
        f.db->upsertInventoryItem(item(f.bizId, kDish, QStringLiteral("Jollof Rice"), 400));
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("item-chapman"), QStringLiteral("Chapman"), 300));
        f.db->openDayItem(openLine(f.bizId, QStringLiteral("line-1"), 20, nowLocal()), std::nullopt);
        // Both batches are added after the opening. Opening clears the dish at every location, so
        // an earlier batch at the other location would be gone before its sale.
        f.db->addBatch(batch(QStringLiteral("b-other"), kDish, 5, QStringLiteral("loc-other")));
        f.db->addBatch(batch(QStringLiteral("b-chapman"), QStringLiteral("item-chapman"), 5, salerows::kMain));

        salerows::sellNow(f, kDish, 3, 1200, salerows::kMain);
        const Sale voided = salerows::sellNow(f, kDish, 4, 1000, salerows::kMain);
        // The flag is set directly in the row, so the voided mark alone is what must keep these 4
        // plates out of the figures.
        f.sql().exec(QStringLiteral("UPDATE sales SET voided = 1 WHERE id = ?"), {voided.id});
        salerows::sellNow(f, kDish, 2, 900, QStringLiteral("loc-other"));
        salerows::sellNow(f, QStringLiteral("item-chapman"), 5, 800, salerows::kMain);

        const DayLine line = f.db->getOpenDayLines(f.bizId).first();
        const DayLineSales here = f.db->daySalesOf(line, salerows::kMain);
        // Just the first sale counts here: 3 x 1200 = 3,600.
        QCOMPARE(here.qty, qint64(3));
        QCOMPARE(here.amount, 3600.0);
        // Without a location the other branch's 2 x 900 = 1,800 joins in, giving 5 plates and
        // 5,400. The voided sale and the Chapman stay out.
        const DayLineSales everywhere = f.db->daySalesOf(line, std::nullopt);
        QCOMPARE(everywhere.qty, qint64(5));
        QCOMPARE(everywhere.amount, 5400.0);
        QVERIFY(f.waitForBackground());
    }

    // A discount is the sale's: each line takes its share of it, in
    // proportion to what the line came to. Two plates with 500 off and one
    // plate took 7,000, not the 7,500 of the plates at their price; a
    // plate beside a drink in a discounted sale takes its part only.
    void daySalesTakeTheirShareOfTheDiscount_data()
    {
        QTest::addColumn<double>("chapmanPrice"); // 0: the dish alone in the discounted sale
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("amount");
        // 2 x 2500 - 500 = 4,500 for the discounted sale, plus 2,500 for the single plate sold
        // after it.
        QTest::newRow("the dish alone") << 0.0 << 500.0 << 7000.0;
        // 2 plates (5,000) and a drink (2,500): the plates take 2/3 of 600.
        QTest::newRow("beside another item") << 2500.0 << 600.0 << 7100.0;
        QTest::newRow("no discount") << 2500.0 << 0.0 << 7500.0;
    }
    void daySalesTakeTheirShareOfTheDiscount()
    {
        QFETCH(double, chapmanPrice);
        QFETCH(double, discount);
        QFETCH(double, amount);
        StoreFixture f;
        addLocation(f, salerows::kMain, true);
        const QString chapman = QStringLiteral("item-chapman");
        f.db->upsertInventoryItem(item(f.bizId, kDish, QStringLiteral("Jollof Rice"), 400));
        f.db->upsertInventoryItem(item(f.bizId, chapman, QStringLiteral("Chapman"), 300));
        f.db->openDayItem(openLine(f.bizId, QStringLiteral("line-1"), 10, nowLocal()), std::nullopt);
        f.db->addBatch(batch(QStringLiteral("b-chapman"), chapman, 5, salerows::kMain));

        // The sale is built by hand because it needs a discount and, in some rows, a second item.
        // Each sale line has a matching entry in the stock list, which names what leaves the
        // stock.
        QList<SaleItem> lines{salerows::stockLine(kDish, 2, 2500, 400)};
        SaleRecording r;
        r.stock = {{kDish, 2}};
        if (chapmanPrice > 0) {
            lines << salerows::stockLine(chapman, 1, chapmanPrice, 300);
            r.stock.append({chapman, 1});
        }
        r.sale = salerows::sale(f.bizId, generateId(), lines);
        // The location and the time place the sale within the open line's day at the main
        // location, which is what is asked for below.
        r.sale.locationId = salerows::kMain;
        r.sale.createdAt = nowLocal();
        r.sale.discount = discount;
        // The total is brought down by the discount before the amount received is copied from it,
        // so the sale is fully paid.
        r.sale.total -= discount;
        r.received = r.sale.total;
        f.db->recordSale(r);
        salerows::sellNow(f, kDish, 1, 2500, salerows::kMain);

        const DayLine line = f.db->getOpenDayLines(f.bizId).first();
        const DayLineSales sales = f.db->daySalesOf(line, salerows::kMain);
        // A discount lowers the amount and never the number of plates: 2 + 1 in each row.
        QCOMPARE(sales.qty, qint64(3));
        QCOMPARE(sales.amount, amount);
        QVERIFY(f.waitForBackground());
    }

    // A batch cost given at the opening overwrites the item's stored cost: 1500 / 10 = 150 in
    // place of 90.
    void openingWithACostSetsTheUnitCost()
    {
        StoreFixture f;
        addLocation(f, salerows::kMain, true);
        f.db->upsertInventoryItem(item(f.bizId, kDish, QStringLiteral("Jollof Rice"), 90));
        f.db->openDayItem(openLine(f.bizId, QStringLiteral("line-1"), 10, nowLocal()),
                          dayrules::unitCostOf(QStringLiteral("1500"), 10));
        QCOMPARE(f.db->getInventoryItemById(kDish)->costPrice, 150.0);
        QCOMPARE(itemQty(f, kDish), 10);
        // The upload runs in the background, so the wait must come before the request is looked
        // for.
        QVERIFY(f.waitForBackground());
        // The line reached the service.
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/restaurant/day-lines/")).size(), 1);
    }

    // A line opened yesterday evening is still found after midnight, by
    // the read of every open line (today's date key alone misses it).
    void openLinesOfAnyDate()
    {
        StoreFixture f;
        addLocation(f, salerows::kMain, true);
        f.db->upsertInventoryItem(item(f.bizId, kDish, QStringLiteral("Jollof Rice"), 90));
        // Two hours before today's midnight is yesterday evening whatever the time of the run; a
        // fixed number of hours before now could still fall on today.
        const DateTime yesterday = nowLocal().startOfDay().addSecs(-2 * 3600);
        f.db->openDayItem(openLine(f.bizId, QStringLiteral("line-late"), 8, yesterday), std::nullopt);
        QVERIFY(f.db->getDayLines(f.bizId, dayrules::todayKey()).isEmpty());
        const QList<DayLine> open = f.db->getOpenDayLines(f.bizId);
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().id, QStringLiteral("line-late"));
        QVERIFY(f.db->getOpenDayLines(QStringLiteral("another-business")).isEmpty());
        // The close takes yesterday's line like any other. It is given no location, a count of 0
        // and no carry-over.
        f.db->closeDayLine(open.first(), false, 0);
        QVERIFY(f.db->getOpenDayLines(f.bizId).isEmpty());
        QVERIFY(f.waitForBackground());
    }

    // What was used is the batch cost less what is left, 2500 - 500 = 2,000, and stops at 0 when
    // more is left than the batch cost. The banner adds its two counts, 2 + 1 = 3, and says the
    // stock is not open when both are 0.
    void batchesAndBanner()
    {
        const dayrules::BatchSummaryLine used{QStringLiteral("Egusi"), 3, 2500, 500};
        QCOMPARE(used.used(), 2000.0);
        QCOMPARE(dayrules::batchSummaryText(used), QStringLiteral("Batch #3 · ₦2,000 used · ₦500 left"));
        const dayrules::BatchSummaryLine more{QStringLiteral("Egusi"), 1, 1000, 1500};
        QCOMPARE(more.used(), 0.0);
        QCOMPARE(dayrules::bannerText(0, 0), QStringLiteral("Today's stock hasn't been opened yet"));
        QCOMPARE(dayrules::bannerText(2, 1), QStringLiteral("Today's stock is open — 3 items"));
    }

    // Two accepted rounds order 2 of one dish at two prices: two cart
    // lines, each at its round's price, and the cart adds up to the bill.
    void checkoutBillsEachRoundsPrice()
    {
        TableTab tab;
        tab.id = QStringLiteral("tab-1");
        tab.tableNumber = QStringLiteral("5");
        // The pending and the rejected round order the same dish in other quantities, 9 and 4, so
        // billing either of them would show in the lines and in the total.
        tab.rounds = {roundOf(QStringLiteral("r1"), OrderRound::statusAccepted,
                              {ordered(kDish, QStringLiteral("Jollof Rice"), 2, 2500),
                               ordered(QStringLiteral("svc-pepper"), QStringLiteral("Pepper soup"), 1, 1800, true)}),
                      roundOf(QStringLiteral("r2"), OrderRound::statusPending,
                              {ordered(kDish, QStringLiteral("Jollof Rice"), 9, 2500)}),
                      roundOf(QStringLiteral("r3"), OrderRound::statusAccepted,
                              {ordered(kDish, QStringLiteral("Jollof Rice"), 2, 3000),
                               ordered(QStringLiteral("item-unknown"), QStringLiteral("Zobo"), 1, 500)}),
                      roundOf(QStringLiteral("r4"), QStringLiteral("rejected"),
                              {ordered(kDish, QStringLiteral("Jollof Rice"), 4, 2500)})};
        InventoryItem dish = item(QStringLiteral("biz"), kDish, QStringLiteral("Jollof Rice"), 700);
        Service pepper;
        pepper.id = QStringLiteral("svc-pepper");
        pepper.costPrice = 600;
        // The price of each line comes from its round, while the cost price is looked up by id in
        // the stored items and services.
        const QList<CartItem> lines = tablerules::checkoutLines(tab, {dish}, {pepper});
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0).productId, kDish);
        QCOMPARE(lines.at(0).qty, qint64(2));
        QCOMPARE(lines.at(0).price, 2500.0);
        QCOMPARE(lines.at(0).costPrice, 700.0);
        QVERIFY(lines.at(0).fromInv);
        QCOMPARE(lines.at(1).costPrice, 600.0);
        QVERIFY(!lines.at(1).fromInv);
        QCOMPARE(lines.at(2).productId, kDish);
        QCOMPARE(lines.at(2).price, 3000.0);
        // An ordered item with no stored record is still billed at its round's price; only its
        // cost is unknown and set to 0.
        QCOMPARE(lines.at(3).costPrice, 0.0); // matches nothing stored

        // The cart keeps a line per price, and its total is the bill's.
        CartNotifier cart;
        for (const CartItem &line : lines)
            cart.addPriced(line);
        cart.addPriced(lines.at(2)); // the same dish at the same price merges
        QCOMPARE(cart.items().size(), 4);
        QCOMPARE(cart.items().at(2).qty, qint64(4));
        // The merged line would add 6,000 to the total, so the cart is filled afresh before it is
        // compared with the bill.
        cart.clear();
        for (const CartItem &line : lines)
            cart.addPriced(line);
        // The sum is compared with the tab's own total and with one written out, 13,300, so an
        // error shared by cart and tab would still show.
        QCOMPARE(cart.subtotal(), tab.acceptedTotal());
        QCOMPARE(cart.subtotal(), 2 * 2500.0 + 1800 + 2 * 3000 + 500);
    }

    // A slash at the end of the base address is not doubled, and an empty table drops the whole
    // query rather than leaving "table=" behind.
    void orderLink_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("link");
        QTest::newRow("table 5") << "https://api.tovra.ng" << "5" << "https://api.tovra.ng/order/biz-1/?table=5";
        QTest::newRow("letters stay") << "https://api.tovra.ng/" << "5A" << "https://api.tovra.ng/order/biz-1/?table=5A";
        // The & and the = are escaped, so the text stays one table value and x does not become a
        // parameter of its own.
        QTest::newRow("no parameters added") << "http://127.0.0.1:8765" << "5&x=1"
                                             << "http://127.0.0.1:8765/order/biz-1/?table=5%26x%3D1";
        QTest::newRow("spaces and hashes") << "https://api.tovra.ng" << "VIP #2"
                                           << "https://api.tovra.ng/order/biz-1/?table=VIP%20%232";
        QTest::newRow("no table") << "https://api.tovra.ng" << "" << "https://api.tovra.ng/order/biz-1/";
    }
    void orderLink()
    {
        QFETCH(QString, base);
        QFETCH(QString, table);
        QFETCH(QString, link);
        QCOMPARE(tablerules::orderLink(QUrl(base), QStringLiteral("biz-1"), table), link);
    }

    void kitchenFigures_data()
    {
        QTest::addColumn<QList<int>>("quantities"); // each with a low-stock alert of 5
        QTest::addColumn<QString>("line");
        // The two zeros are out of stock. The 3 and the 4 are below the alert, but low stock is
        // mentioned only when nothing is out.
        QTest::newRow("out hides low") << QList<int>{0, 0, 3, 4, 5} << "5 items · 2 out of stock";
        // Just the 3 is low. The -2 counts towards the 3 items but as neither out nor low: out
        // means exactly 0.
        QTest::newRow("low") << QList<int>{3, 9, -2} << "3 items · 1 low stock";
        QTest::newRow("none") << QList<int>{} << "0 items";
    }
    void kitchenFigures()
    {
        QFETCH(QList<int>, quantities);
        QFETCH(QString, line);
        QList<InventoryItem> raw;
        for (int qty : quantities) {
            InventoryItem i;
            i.qty = qty;
            i.lowAlert = 5;
            raw << i;
        }
        QCOMPARE(kitchenrules::rawMaterialsLine(raw), line);
    }

    // An alert level of 0 means no alert, so the single item is not reported as low.
    void kitchenWeekAndAlerts()
    {
        InventoryItem noAlert;
        noAlert.qty = 1;
        noAlert.lowAlert = 0;
        QCOMPARE(kitchenrules::rawMaterialsLine({noAlert}), QStringLiteral("1 item"));
        QCOMPARE(kitchenrules::suppliersLine(0), QStringLiteral("0 suppliers"));
        const DateTime now = nowLocal();
        ProductionBatch recent;
        recent.createdAt = now.addSecs(-3600);
        ProductionBatch exactlyAWeek;
        exactlyAWeek.createdAt = now.addSecs(-7 * 24 * 3600);
        // A copy of the recent batch, so that the voided flag is the only thing that can leave it
        // out.
        ProductionBatch voided = recent;
        voided.voided = true;
        // Only the batch of an hour ago counts; one made exactly seven days ago is already outside
        // the week. The same "now" dates the batches and is passed in, which keeps that limit
        // exact.
        QCOMPARE(kitchenrules::historyLine({recent, exactlyAWeek, voided}, now),
                 QStringLiteral("1 batch this week"));
    }
};

// No case creates a widget, so the run needs a core application and no display.
QTEST_GUILESS_MAIN(TestDayRules)
#include "tst_day_rules.moc"
