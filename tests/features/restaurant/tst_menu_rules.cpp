/*
 * Checks the rules behind the restaurant's menu: which tabs and rows are shown, how typed numbers
 * are read, and the texts for prices, stock and costs. Each case builds services, items, recipes
 * or a business in memory and passes them to a rule function, with no database and no state shared
 * between cases. The advanced setting of the business runs through several of them, deciding both
 * the Kitchen tab and whether recipes are offered.
 */
#include "features/restaurant/menu_rules.h"
#include "shared/models/business.h"
#include "shared/utils/number_text.h"

#include <QTest>

#include <limits>

namespace {

// The name, the id and the active flag are what the cases vary; the price and the category are the
// same for every dish.
Service dish(const QString &id, const QString &name, bool active = true)
{
    Service s;
    s.id = id;
    s.name = name;
    s.category = QStringLiteral("Plate");
    s.price = 2500;
    s.active = active;
    return s;
}

// The quantity is 0 unless given, so the row cases also show that an item with none in stock stays
// on the menu.
InventoryItem menuItem(const QString &id, const QString &name, bool raw = false, int qty = 0)
{
    InventoryItem i;
    i.id = id;
    i.name = name;
    i.unit = QStringLiteral("Plate");
    i.qty = qty;
    i.isRawMaterial = raw;
    return i;
}

// Without a value the setting's key is left out altogether, which is not the same as storing
// false. The type is free, so a shop can be built too.
Business restaurant(const QString &type, std::optional<bool> advanced)
{
    Business b;
    b.id = QStringLiteral("biz");
    b.type = type;
    if (advanced)
        b.stockFieldConfig.insert(QStringLiteral("restaurantAdvanced"), *advanced);
    return b;
}

} // namespace

class TestMenuRules : public QObject
{
    Q_OBJECT

private slots:
    // The same text goes through both readers. Text that is no number, such as "1.2.3", gives 0
    // and not its readable start; "0.5" is kept as a recipe quantity but gives 0 as a whole
    // number.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("line");
        QTest::addColumn<int>("whole");
        QTest::newRow("empty") << "" << 0.0 << 0;
        QTest::newRow("dot") << "." << 0.0 << 0;
        QTest::newRow("two dots") << "1.2.3" << 0.0 << 0;
        QTest::newRow("fraction") << "0.5" << 0.5 << 0;
        QTest::newRow("whole") << "12" << 12.0 << 12;
    }
    void typedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, line);
        QFETCH(int, whole);
        QCOMPARE(menurules::lineQty(text), line);
        QCOMPARE(menurules::wholeNumber(text), whole);
    }

    // Advanced mode needs both the restaurant type and the setting turned on. A missing key counts
    // as off, and a shop stays plain even with the key on.
    void advancedMode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("flag"); // -1: key missing
        QTest::addColumn<bool>("advanced");
        QTest::newRow("restaurant on") << "restaurant" << 1 << true;
        QTest::newRow("restaurant off") << "restaurant" << 0 << false;
        QTest::newRow("restaurant without key") << "restaurant" << -1 << false;
        QTest::newRow("shop with key on") << "retail" << 1 << false;
    }
    void advancedMode()
    {
        QFETCH(QString, type);
        QFETCH(int, flag);
        QFETCH(bool, advanced);
        // The table's -1 becomes "no value", so the helper leaves the key out.
        const Business b = restaurant(type, flag < 0 ? std::nullopt : std::optional<bool>(flag == 1));
        QCOMPARE(menurules::isAdvanced(b), advanced);
        QCOMPARE(menurules::tabs(advanced).contains(QStringLiteral("Kitchen")), advanced);
        // With no business there is no advanced mode.
        QVERIFY(!menurules::isAdvanced(std::nullopt));
    }

    // If Kitchen is the selected tab and the mode is off, Menu is shown, so the selection cannot
    // point at a tab that is not in the list.
    void tabsFallBackToMenu()
    {
        QCOMPARE(menurules::tabs(false), QStringList({"Menu", "Combos", "Orders"}));
        QCOMPARE(menurules::tabs(true), QStringList({"Menu", "Combos", "Kitchen", "Orders"}));
        QCOMPARE(menurules::shownTab(QStringLiteral("Kitchen"), true), QStringLiteral("Kitchen"));
        QCOMPARE(menurules::shownTab(QStringLiteral("Kitchen"), false), QStringLiteral("Menu"));
    }

    void rowsMixServicesAndItemsByName()
    {
        // "apple juice" is in lower case to prove that case is ignored in sorting: a plain
        // comparison would put it after "Jollof rice".
        const QList<Service> services{dish(QStringLiteral("s1"), QStringLiteral("apple juice")),
                                      dish(QStringLiteral("s2"), QStringLiteral("Old Soup"), false)};
        const QList<InventoryItem> items{menuItem(QStringLiteral("i1"), QStringLiteral("Jollof rice")),
                                         menuItem(QStringLiteral("i2"), QStringLiteral("Beans")),
                                         menuItem(QStringLiteral("i3"), QStringLiteral("Rice"), true),
                                         menuItem(QStringLiteral("i4"), QStringLiteral("Fried Rice"))};
        QStringList names;
        for (const MenuRow &row : menurules::rows(services, items, {}))
            names << row.name;
        // Inactive services and raw materials are left out.
        QCOMPARE(names, QStringList({"apple juice", "Beans", "Fried Rice", "Jollof rice"}));

        // The search ignores case and matches anywhere in the name. The raw "Rice" stays out
        // although it matches, so the filter for raw materials holds during a search.
        names.clear();
        for (const MenuRow &row : menurules::rows(services, items, QStringLiteral("RICE")))
            names << row.name;
        QCOMPARE(names, QStringList({"Fried Rice", "Jollof rice"}));
        QVERIFY(menurules::rows(services, items, QStringLiteral("pizza")).isEmpty());
    }

    // An item shows its unit and quantity, with "Qty" standing in for an empty unit. A service has
    // no stock to count and is shown as available. Prices are rounded to whole naira: 1234567.6
    // becomes ₦1,234,568.
    void rowTexts()
    {
        MenuRow item = MenuRow::fromInventory(menuItem(QStringLiteral("i"), QStringLiteral("Jollof"), false, 12));
        QCOMPARE(menurules::rowSubtitle(item), QStringLiteral("Plate: 12"));
        item.unit.clear();
        item.qty = 0;
        QCOMPARE(menurules::rowSubtitle(item), QStringLiteral("Qty: 0"));
        QCOMPARE(menurules::rowSubtitle(MenuRow::fromService(dish(QStringLiteral("s"), QStringLiteral("Soup")))),
                 QStringLiteral("Always available"));
        QCOMPARE(menurules::priceText(2500), QStringLiteral("₦2,500"));
        QCOMPARE(menurules::priceText(1234567.6), QStringLiteral("₦1,234,568"));
    }

    // Two recipes make the same item, and the later one in the list wins. With advanced mode off
    // the result is empty, whatever recipes are passed.
    void recipesOnlyInAdvancedMode()
    {
        DishRecipe first;
        first.id = QStringLiteral("r1");
        first.finishedItemId = QStringLiteral("i1");
        DishRecipe later = first;
        later.id = QStringLiteral("r2");
        QVERIFY(menurules::recipesByItem({first, later}, false).isEmpty());
        QCOMPARE(menurules::recipesByItem({first, later}, true).value(QStringLiteral("i1")).id, QStringLiteral("r2"));
    }

    // The batch cost is divided by the quantity, 2500 / 10 = 250.00. If either field is missing,
    // the existing cost is shown as unchanged, and if that is 0 a dash takes its place.
    void unitCostLine_data()
    {
        QTest::addColumn<QString>("batchCost");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<double>("existing");
        QTest::addColumn<QString>("line");
        QTest::newRow("computed") << "2500" << "10" << 0.0 << "Unit cost: ₦250.00";
        QTest::newRow("no quantity, existing cost")
            << "2500" << "" << 120.5 << "Unit cost: ₦120.50 (unchanged — fill both fields above to recalculate)";
        QTest::newRow("nothing") << "" << "10" << 0.0 << "Unit cost: — (fill quantity + batch cost above to calculate)";
    }
    void unitCostLine()
    {
        QFETCH(QString, batchCost);
        QFETCH(QString, qty);
        QFETCH(double, existing);
        QFETCH(QString, line);
        QCOMPARE(menurules::unitCostLine(batchCost, qty, existing), line);
    }

    // Each line's need is its quantity times the portions: 0.5 x 3 = 1.5 of rice against 1 in
    // stock, which is short. A fraction over the stock is enough.
    void cookNeedsMarkShortLines()
    {
        DishRecipe recipe;
        recipe.lines = {{QStringLiteral("rice"), QStringLiteral("Rice"), 0.5, QStringLiteral("Kg")},
                        {QStringLiteral("gone"), QStringLiteral("Pepper"), 1, QStringLiteral("Kg")}};
        const QList<InventoryItem> items{menuItem(QStringLiteral("rice"), QStringLiteral("Rice"), true, 1)};
        const QList<CookNeed> needs = menurules::cookNeeds(recipe, 3, items);
        QCOMPARE(needs.size(), 2);
        QCOMPARE(quantityText(needs[0].need), QStringLiteral("1.5"));
        QCOMPARE(needs[0].inStock, 1);
        QVERIFY(needs[0].short_);
        // An ingredient that is no longer among the items keeps its row and counts as 0 in stock,
        // so it is not silently dropped from the list.
        QCOMPARE(needs[1].inStock, 0);
        // No portions typed: nothing is needed, nothing is short.
        for (const CookNeed &need : menurules::cookNeeds(recipe, 0, items))
            QVERIFY(!need.short_ && need.need == 0);
        QCOMPARE(menurules::shortageText(QStringLiteral("Rice"), 2, 1),
                 QStringLiteral("Not enough Rice — need 2, only 1 in stock"));
    }

    // Beans is left out because its id is already on the form, and Jollof because it is not a raw
    // material.
    void pickerOffersWhatIsNotOnTheForm()
    {
        const QList<InventoryItem> items{menuItem(QStringLiteral("a"), QStringLiteral("rice"), true),
                                         menuItem(QStringLiteral("b"), QStringLiteral("Oil"), true),
                                         menuItem(QStringLiteral("c"), QStringLiteral("Beans"), true),
                                         menuItem(QStringLiteral("d"), QStringLiteral("Jollof"))};
        QStringList names;
        for (const InventoryItem &i : menurules::pickerCandidates(items, {QStringLiteral("c")}, true))
            names << i.name;
        // A plain, case-sensitive order: capitals first.
        QCOMPARE(names, QStringList({"Oil", "rice"}));
        // With the last argument false the picker offers finished items instead of raw materials,
        // which leaves Jollof alone.
        QCOMPARE(menurules::pickerCandidates(items, {}, false).size(), 1);
    }
};

QTEST_MAIN(TestMenuRules)
#include "tst_menu_rules.moc"
