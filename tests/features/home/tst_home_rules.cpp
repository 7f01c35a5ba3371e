/*
 * Checks the home page's rule functions: tiles, stock order, captions, health colours, read
 * windows and the way into a sale. They are called directly with plain values, so no store or
 * widget is set up. Most tests are tables: a slot ending in _data adds rows, and Qt Test then runs
 * the slot of the same name once for each row. QFETCH and QTEST find a row's values by column
 * name, so a renamed column must be renamed in both slots.
 */
#include "features/home/home_rules.h"
#include "features/home/home_style.h"
#include "shared/utils/date_time.h"

#include <QTest>

namespace {

// Id and name are the same text, so a test can tell a row by its name alone. With the default
// alert of 5, a quantity of 0 is out, 1 to 5 is low and 6 is fine.
InventoryItem stocked(const QString &name, int qty, int alert = 5)
{
    InventoryItem item;
    item.id = name;
    item.name = name;
    item.qty = qty;
    item.lowAlert = alert;
    return item;
}

// One letter sets one flag, in whatever order they come; a letter that is absent leaves its flag
// false, and other letters are ignored without an error.
home::Flags flagsOf(const QString &modules, bool restaurant = false)
{
    home::Flags f;
    f.inventory = modules.contains(QLatin1Char('i'));
    f.services = modules.contains(QLatin1Char('s'));
    f.pos = modules.contains(QLatin1Char('p'));
    f.restaurant = restaurant;
    return f;
}

} // namespace

class TestHomeRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstTileByBusiness_data()
    {
        QTest::addColumn<QString>("modules"); // i: inventory, s: services, p: pos
        QTest::addColumn<bool>("restaurant");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sub");
        // Two products (one out of stock) and three active services; a float
        // of 25,000 and one agent transaction today.
        QTest::newRow("restaurant counts products and services whatever its modules")
            << "p" << true << "Menu Items" << "5" << "🔴 1 out of stock";
        QTest::newRow("inventory") << "ip" << false << "Stock Items" << "2" << "🔴 1 out of stock";
        // Inventory wins over services: the tile counts the 2 products and leaves the 3 services
        // out.
        QTest::newRow("inventory and services") << "is" << false << "Stock Items" << "2" << "🔴 1 out of stock";
        QTest::newRow("services only") << "s" << false << "Menu Items" << "3" << "active services";
        QTest::newRow("agent desk only") << "p" << false << "POS Float" << "₦25,000" << "1 txns today";
        // With no module on, the tile falls back to the same float as the agent desk's.
        QTest::newRow("no module") << "" << false << "POS Float" << "₦25,000" << "1 txns today";
    }
    void firstTileByBusiness()
    {
        QFETCH(QString, modules);
        QFETCH(bool, restaurant);
        // Rice at 0 is the one out of stock; Beans at 40 is well above the alert of 5.
        const QList<InventoryItem> products{stocked("Rice", 0), stocked("Beans", 40)};
        // 3 is the active services, 25000 the float and 1 the day's agent transactions. The
        // restaurant row expects 2 products + 3 services = 5.
        const home::FirstTile tile = home::firstTile(flagsOf(modules, restaurant), products, 3, 25000, 1);
        QTEST(tile.label, "label");
        QTEST(tile.value, "value");
        QTEST(tile.sub.text, "sub");
    }

    void stockStatusAndRank_data()
    {
        // A value streamed into a row must have its column's exact type, hence the spelled-out
        // QList<int> and QColor; plain string literals are turned into QString by Qt Test.
        QTest::addColumn<QList<int>>("quantities"); // alert 5 each
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        // 5 is low here too, but an item that is out takes the whole line and the low one goes
        // unmentioned.
        QTest::newRow("an item at 0 is out") << QList<int>{0, 5, 9} << "🔴 1 out of stock" << QColor(0xEF4444);
        // The alert level itself counts as low: 5 and 1 do, 6 does not.
        QTest::newRow("5 of alert 5 is low") << QList<int>{5, 1, 6} << "⚠ 2 low stock" << QColor(0xF59E0B);
        QTest::newRow("above the alert, or below 0, is fine") << QList<int>{6, -2} << "All OK ✓" << QColor(0x10B981);
        QTest::newRow("no products") << QList<int>{} << "All OK ✓" << QColor(0x10B981);
    }
    void stockStatusAndRank()
    {
        QFETCH(QList<int>, quantities);
        QList<InventoryItem> products;
        for (int q : quantities)
            products << stocked(QString::number(q), q);
        const home::ColouredText status = home::stockStatus(products);
        QTEST(status.text, "status");
        QTEST(status.colour, "colour");
    }

    void stockTableRanksAndCuts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("more");
        QTest::newRow("12 items show 8 and 4 more") << 12 << 8 << 4;
        QTest::newRow("exactly 8 show all") << 8 << 8 << 0;
        QTest::newRow("3 items") << 3 << 3 << 0;
    }
    void stockTableRanksAndCuts()
    {
        QFETCH(int, count);
        // Fine, low and out in turn: the out ones come first, then the low
        // ones, each kind in the order given.
        QList<InventoryItem> items;
        // i % 3 gives 20 (fine), 3 (low) or 0 (out). Of 12 items, 2, 5, 8 and 11 are out and 1, 4,
        // 7 and 10 are low: these fill the 8 rows, and the four fine ones are cut.
        for (int i = 0; i < count; ++i)
            items << stocked(QStringLiteral("item%1").arg(i), i % 3 == 0 ? 20 : (i % 3 == 1 ? 3 : 0));
        // No row expects -1, so a call that leaves the count unset fails.
        int more = -1;
        const QList<InventoryItem> rows = home::stockTableRows(items, &more);
        // QTEST looks the column up by the type of its first argument, so the size is cast to the
        // column's int.
        QTEST(int(rows.size()), "shown");
        QTEST(more, "more");
        // Relies on StockRank's numeric order, out being the lowest. Only the ranks are compared
        // here, not the order within one rank.
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY(int(home::stockRank(rows[i - 1])) <= int(home::stockRank(rows[i])));
        if (count >= 3) {
            // item2 is the first with quantity 0; with 12 items, item5 in its place would mean the
            // given order was lost.
            QCOMPARE(rows.first().name, QStringLiteral("item2"));
            QCOMPARE(home::stockRank(rows.first()), home::StockRank::out);
        }
    }

    void captionsAndGreeting()
    {
        QCOMPARE(home::stripCaption(0, true, 0), QStringLiteral("0 transactions"));
        QCOMPARE(home::stripCaption(1, true, 1), QStringLiteral("1 sale · 1 POS"));
        // With the second argument false the POS count is dropped, even though it is 2.
        QCOMPARE(home::stripCaption(3, false, 2), QStringLiteral("3 sales"));
        // A zero part is left out when the other has something to say; "0 transactions" appears
        // when both are zero.
        QCOMPARE(home::stripCaption(0, true, 2), QStringLiteral("2 POS"));

        QCOMPARE(home::greetingLine(QTime(9, 30), QStringLiteral("Bola Ade")), QStringLiteral("Good morning, Bola 👋"));
        // The greeting turns at 12:00 and 17:00 sharp, so each side of a boundary is checked.
        QCOMPARE(home::greetingAt(QTime(11, 59, 59)), QStringLiteral("Good morning"));
        QCOMPARE(home::greetingAt(QTime(12, 0)), QStringLiteral("Good afternoon"));
        QCOMPARE(home::greetingAt(QTime(16, 59)), QStringLiteral("Good afternoon"));
        QCOMPARE(home::greetingAt(QTime(17, 0)), QStringLiteral("Good evening"));

        QCOMPARE(home::soFarToday(0, 0), QStringLiteral("No sales recorded yet today."));
        QCOMPARE(home::soFarToday(4500, 1), QStringLiteral("So far today: ₦4,500 across 1 sale."));
        QCOMPARE(home::soFarToday(9000, 2), QStringLiteral("So far today: ₦9,000 across 2 sales."));

        // QString compares null and empty as equal, so either result passes.
        QCOMPARE(home::badgeText(0), QString());
        QCOMPARE(home::badgeText(9), QStringLiteral("9"));
        QCOMPARE(home::badgeText(10), QStringLiteral("9+"));
        QCOMPARE(home::moduleIcons({"inventory", "pos"}), QStringLiteral("🛒 💳"));
        // An id without an icon still takes its place between the separators, which leaves two
        // spaces here.
        QCOMPARE(home::moduleIcons({"services", "unknown", "warehouse"}), QStringLiteral("✂️  🏭"));
    }

    // Today's net profit, the savings card's figures and the health
    // colours at their thresholds.
    void ownerFigures()
    {
        const home::NetProfitTile profit = home::netProfitTile(12500, true);
        QCOMPARE(profit.value, QStringLiteral("₦12,500"));
        QCOMPARE(profit.sub.text, QStringLiteral("sales + POS − expenses"));
        // fromRgba keeps the alpha of the style constant, so a difference in opacity alone fails
        // as well.
        QCOMPARE(profit.sub.colour, QColor::fromRgba(homeStyle::green));
        QCOMPARE(home::netProfitTile(0, false).sub.text, QStringLiteral("sales − expenses"));
        const home::NetProfitTile loss = home::netProfitTile(-3200, true);
        QCOMPARE(loss.value, QStringLiteral("−₦3,200")); // a loss reads as one, with the minus sign
        QCOMPARE(home::netProfitTile(-12375, false).value, QStringLiteral("−₦12,375"));
        // −0.4 rounds to zero and must then lose its sign: "₦0", not "−₦0".
        QCOMPARE(home::netProfitTile(-0.4, false).value, QStringLiteral("₦0"));
        QCOMPARE(loss.sub.text, QStringLiteral("loss today"));
        QCOMPARE(loss.sub.colour, QColor::fromRgba(homeStyle::red));

        QCOMPARE(home::profitShown(-5000), 0.0);
        QCOMPARE(home::profitToSave(-5000), 0.0);
        QCOMPARE(home::profitShown(50000), 50000.0);
        // A fifth is put aside: 50,000 × 0.2 = 10,000. A loss gives 0 rather than a negative
        // saving.
        QCOMPARE(home::profitToSave(50000), 10000.0);
    }

    // Each value is read on two scales. As a score, green starts at 80 and amber at 60. As points
    // of a part, the bar and the pill have limits of their own: 13 is a green bar but only "Fair",
    // and 9 is an amber bar but already "Needs Work".
    void healthColours_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QRgb>("scoreColour"); // the value as a score
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QRgb>("barColour");   // the value as points of a part
        QTest::addColumn<QString>("pill");
        QTest::newRow("80") << 80 << homeStyle::green << "Doing well" << homeStyle::green << "Good";
        QTest::newRow("79") << 79 << homeStyle::amber << "Doing okay" << homeStyle::green << "Good";
        QTest::newRow("60") << 60 << homeStyle::amber << "Doing okay" << homeStyle::green << "Good";
        QTest::newRow("59") << 59 << homeStyle::red << "Needs attention" << homeStyle::green << "Good";
        QTest::newRow("16") << 16 << homeStyle::red << "Needs attention" << homeStyle::green << "Good";
        QTest::newRow("13") << 13 << homeStyle::red << "Needs attention" << homeStyle::green << "Fair";
        QTest::newRow("12") << 12 << homeStyle::red << "Needs attention" << homeStyle::amber << "Fair";
        QTest::newRow("10") << 10 << homeStyle::red << "Needs attention" << homeStyle::amber << "Fair";
        QTest::newRow("9") << 9 << homeStyle::red << "Needs attention" << homeStyle::amber << "Needs Work";
        QTest::newRow("8") << 8 << homeStyle::red << "Needs attention" << homeStyle::red << "Needs Work";
        QTest::newRow("0") << 0 << homeStyle::red << "Needs attention" << homeStyle::red << "Needs Work";
    }
    void healthColours()
    {
        QFETCH(int, value);
        QFETCH(QRgb, scoreColour);
        QFETCH(QRgb, barColour);
        QCOMPARE(home::healthColour(value), QColor::fromRgba(scoreColour));
        QTEST(home::healthVerdict(value), "verdict");
        // Above 20 the last two columns are only there to fill the row and are not compared.
        if (value <= 20) {
            QCOMPARE(home::partBarColour(value), QColor::fromRgba(barColour));
            QTEST(home::partPill(value).text, "pill");
        }
    }

    void analyticsTexts()
    {
        // Breaking even counts as profit, so a net of 0 carries the plus sign.
        const home::ProfitBanner even = home::profitBanner(0, 0, 0);
        QVERIFY(even.inProfit);
        QCOMPARE(even.title, QStringLiteral("📈 This month, you are in profit"));
        QCOMPARE(even.net, QStringLiteral("+₦0"));
        const home::ProfitBanner gain = home::profitBanner(80000, 30000, 50000);
        QCOMPARE(gain.sentence, QStringLiteral("You made ₦80,000 and spent ₦30,000, leaving you ₦50,000 in profit."));
        const home::ProfitBanner loss = home::profitBanner(20000, 25000, -5000);
        // The sentence gives the loss without a sign, since its words already say it; the net
        // figure keeps the minus.
        QVERIFY(!loss.inProfit);
        QCOMPARE(loss.title, QStringLiteral("📉 This month, you are running at a loss"));
        QCOMPARE(loss.sentence,
                 QStringLiteral("You spent ₦25,000 but only made ₦20,000 — ₦5,000 more went out than came in."));
        QCOMPARE(loss.net, QStringLiteral("−₦5,000"));

        // The rank counts from 0, so 4 is fifth place, the last one with a mark.
        QCOMPARE(home::rankMark(0), QStringLiteral("🥇"));
        QCOMPARE(home::rankMark(2), QStringLiteral("🥉"));
        QCOMPARE(home::rankMark(4), QStringLiteral("5️⃣"));
        QCOMPARE(home::rankMark(5), QString());

        QCOMPARE(home::barShare(0, 0), 0.04);    // no sales this week: every bar at 4 %
        // A highest value of 0 must not be divided by; the bar gets the minimum share instead.
        QCOMPARE(home::barShare(500, 0), 0.04);
        // 1 / 1000 = 0.001 is raised to the minimum of 0.04, so a small day still shows a bar.
        QCOMPARE(home::barShare(1, 1000), 0.04);
        QCOMPARE(home::barShare(500, 1000), 0.5);
        QCOMPARE(home::barShare(1000, 1000), 1.0);
    }

    // The month and the last seven days, last month's spending, 60 days
    // of line names, up to the end of today.
    void readWindows_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("salesFrom");
        QTest::addColumn<QString>("recordsFrom");
        // Sales start at the earlier of the 1st and six days before today. Six days before 20
        // March is the 14th, so the 1st wins; on 3 March it is 25 February, which wins over the
        // 1st.
        QTest::newRow("mid month") << "2025-03-20T15:00:00.000" << "2025-03-01T00:00:00.000" << "2025-02-01T00:00:00.000";
        QTest::newRow("early in the month") << "2025-03-03T09:00:00.000" << "2025-02-25T00:00:00.000"
                                            << "2025-02-01T00:00:00.000";
        QTest::newRow("new year") << "2025-01-02T09:00:00.000" << "2024-12-27T00:00:00.000"
                                  << "2024-12-01T00:00:00.000";
    }
    void readWindows()
    {
        QFETCH(QString, now);
        // The parsed value is dereferenced unchecked, so each row's text must be one that parse
        // accepts.
        const DateTime at = *DateTime::parse(now);
        const home::DashboardWindows w = home::dashboardWindows(at);
        QTEST(w.salesFrom.toIso(), "salesFrom");
        QTEST(w.recordsFrom.toIso(), "recordsFrom");
        // Counted back from the moment itself, not from midnight.
        QCOMPARE(w.soldSince, at.addSecs(-60 * 86400));
        QCOMPARE(w.to.date(), at.date());
        // The window ends on the day's last microsecond: one more is tomorrow's midnight.
        QCOMPARE(w.to.addUsecs(1), DateTime::fromDate(at.date().addDays(1)));
    }

    void saleEntryByModules_data()
    {
        QTest::addColumn<QString>("modules");
        // Held as an int, so the column needs no meta type for SaleEntry and a mismatch prints
        // both numbers.
        QTest::addColumn<int>("entry");
        QTest::newRow("inventory and services") << "isp" << int(home::SaleEntry::quickSale);
        // The agent desk never decides while inventory or services is on; it is the entry only
        // when it stands alone.
        QTest::newRow("inventory only") << "ip" << int(home::SaleEntry::counter);
        QTest::newRow("services only") << "s" << int(home::SaleEntry::quickSale);
        QTest::newRow("agent desk only") << "p" << int(home::SaleEntry::agentDesk);
        QTest::newRow("none") << "" << int(home::SaleEntry::none);
    }
    void saleEntryByModules()
    {
        QFETCH(QString, modules);
        QTEST(int(home::saleEntry(flagsOf(modules))), "entry");
    }
};

// Starts a QCoreApplication only: QColor works without more, but a test needing widgets or fonts
// cannot go in this class.
QTEST_GUILESS_MAIN(TestHomeRules)
#include "tst_home_rules.moc"
