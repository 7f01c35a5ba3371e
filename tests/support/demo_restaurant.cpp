/*
 * Turns the demo business of a development service into a restaurant and fills it with records
 * that point at each other. The business type and menu mode are changed first, then the location,
 * units, stock, recipes, combos, pot dishes, menu batches and supplier go in as collections,
 * followed by a cashier account. The links are ids built from a kind and a number, and an item's
 * number is its place in the stock table, so the order of that table matters to the recipes and
 * combos. The day's records come last, because they are made from the stock already held by the
 * service.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace {

// Gives the same id for the same kind and number each time, so a record can be linked by naming
// its kind and number again instead of passing the id around: ("item", 5) gives demo-r-item-5. The
// kind is read as Latin-1, so keep it to plain ASCII.
QString restaurantDemoId(const char *kind, int n)
{
    return QStringLiteral("demo-r-%1-%2").arg(QLatin1String(kind)).arg(n);
}

// One row makes both an inventory item and the single batch that holds its stock. The names and
// units are read as UTF-8 when the JSON is built.
struct RestaurantDemoItem
{
    const char *name;
    const char *unit;
    // Cost of one unit, entered by hand and not summed from a recipe: the recipe lines for Jollof
    // Rice come to 0.25 x 1200 + 0.5 x 400 + 0.1 x 2500 = 750, while its row says 900. Changing a
    // raw material's cost therefore leaves the dishes' costs as they are.
    double cost;
    // Selling price of one unit; 0 in the raw material rows.
    double price;
    // Whole units only; the fractions appear in the recipes, which take their quantities as
    // doubles.
    int qty;
    // Chooses the item's category and its is_raw_material flag, and that flag keeps the item off
    // the demo's open tables.
    bool raw;
};

// Raw materials first, then the menu's counted items (prices in naira).
const RestaurantDemoItem kRestaurantItems[] = {
    {"Rice", "Kg", 1200, 0, 25, true},
    {"Tomato Paste", "Tin", 400, 0, 30, true},
    {"Vegetable Oil", "Litre", 2500, 0, 10, true},
    {"Raw Chicken", "Kg", 4500, 0, 12, true},
    {"Jollof Rice", "Plate", 900, 2000, 8, false},
    {"Fried Chicken", "Piece", 1500, 2500, 10, false},
    {"Coca-Cola 50cl", "Bottle", 300, 500, 48, false},
    {"Eva Water 75cl", "Bottle", 150, 300, 60, false},
    {"Dodo (Fried Plantain)", "Portion", 250, 700, 20, false},
};

QJsonObject recipeLine(int item, double qty)
{
    const RestaurantDemoItem &d = kRestaurantItems[item - 1];
    return {{QStringLiteral("item_id"), restaurantDemoId("item", item)},
            {QStringLiteral("name"), QString::fromUtf8(d.name)},
            {QStringLiteral("qty"), qty},
            {QStringLiteral("unit"), QString::fromUtf8(d.unit)}};
}

} // namespace

void seedDemoRestaurant(FakeService &service, const QString &ownerId)
{
    // The shop is not a restaurant: the restaurant has a demo business of
    // its own (seedDemoRestaurantBusiness).
    (void)service;
    (void)ownerId;
}

// Expects the business to exist already, since it edits the one the service returns. Apart from
// the business and its settings, the records are built from constants and the current time, so
// nothing else has to be seeded before it.
void seedDemoRestaurantBusiness(FakeService &service, const QString &ownerId)
{
    // Read once, so that times meant to be equal, such as the close of one menu batch and the
    // opening of the next, come out identical.
    const DateTime now = nowLocal();
    // Twenty days back puts the stock, recipes and dishes before the oldest menu batch, which
    // opened four days ago.
    const QString created = now.addDays(-20).toIso();
    // A copy to edit: insert replaces the keys named below and leaves the other fields of the
    // business alone. The service sees the changes only through setBusiness.
    QJsonObject business = service.business();
    business.insert(QStringLiteral("type"), QStringLiteral("restaurant"));
    business.insert(QStringLiteral("address"), QStringLiteral("7 Allen Avenue, Ikeja"));
    // What a restaurant uses: its stock and menu, the till, the dishes
    // served from the pot (services, so every sale screen offers them) and
    // the kitchen's production from raw materials.
    business.insert(QStringLiteral("modules"),
                    QJsonArray{QStringLiteral("inventory"), QStringLiteral("pos"), QStringLiteral("services"),
                               QStringLiteral("production")});
    service.setBusiness(business);
    // The advanced menu mode is one of the business settings the service keeps.
    QJsonObject state = service.saveState();
    // When no settings are stored yet, toObject gives an empty object, so the insert below works
    // in both cases, and settings that do exist are kept.
    QJsonObject settings = state.value(QStringLiteral("settings")).toObject();
    // Replaces the whole stock_field_config object, so other keys stored in it would be dropped;
    // the other settings stay.
    settings.insert(QStringLiteral("stock_field_config"), QJsonObject{{QStringLiteral("restaurantAdvanced"), true}});
    // The settings were taken out as a copy, so they must go back into the state before it is
    // loaded, or the menu mode would not change.
    state.insert(QStringLiteral("settings"), settings);
    service.loadState(state);

    // Shared by the location record, each stock batch and the cashier, which ties them to the same
    // kitchen.
    const QString locationId = restaurantDemoId("location", 1);
    service.setCollection(QStringLiteral("/api/staff/locations/"),
                          {QJsonObject{{QStringLiteral("id"), locationId},
                                       {QStringLiteral("name"), QStringLiteral("Main Kitchen")},
                                       {QStringLiteral("address"), QStringLiteral("7 Allen Avenue, Ikeja")},
                                       {QStringLiteral("phone"), QStringLiteral("08045678901")},
                                       {QStringLiteral("type"), QStringLiteral("branch")},
                                       {QStringLiteral("is_default"), true},
                                       {QStringLiteral("is_active"), true},
                                       {QStringLiteral("created_at"), created},
                                       {QStringLiteral("updated_at"), created}}});

    QList<QJsonObject> units;
    const char *unitNames[] = {"Kg", "Tin", "Litre", "Bottle"};
    // The bound of 4 is the length of unitNames; change both together. Ids count from 1, so Kg is
    // demo-r-unit-1.
    for (int i = 0; i < 4; ++i)
        units.append({{QStringLiteral("id"), restaurantDemoId("unit", i + 1)},
                      {QStringLiteral("name"), QString::fromUtf8(unitNames[i])},
                      {QStringLiteral("created_at"), created}});
    service.setCollection(QStringLiteral("/api/inventory/unit-types/"), units);

    QList<QJsonObject> items;
    int n = 0;
    for (const RestaurantDemoItem &d : kRestaurantItems) {
        // Raised before use, so the first row is item 1 and Jollof Rice, the fifth, is item 5. The
        // recipes and combos below use these numbers, so a row put in or taken out anywhere but at
        // the end shifts the items they mean.
        ++n;
        // The batch carries the row's full quantity and cost, so an item's quantity equals the sum
        // of its batches; keep the two equal if an item is given more batches. The batch number is
        // padded to three digits: item 1 gets K001.
        const QJsonObject batch{{QStringLiteral("id"), restaurantDemoId("batch", n)},
                                {QStringLiteral("location"), locationId},
                                {QStringLiteral("qty"), d.qty},
                                {QStringLiteral("cost_price"), d.cost},
                                {QStringLiteral("batch_no"), QStringLiteral("K%1").arg(n, 3, 10, QLatin1Char('0'))},
                                {QStringLiteral("created_at"), created},
                                {QStringLiteral("updated_at"), created}};
        items.append({{QStringLiteral("id"), restaurantDemoId("item", n)},
                      {QStringLiteral("name"), QString::fromUtf8(d.name)},
                      {QStringLiteral("category"), d.raw ? QStringLiteral("Raw Materials") : QStringLiteral("Menu")},
                      {QStringLiteral("unit"), QString::fromUtf8(d.unit)},
                      {QStringLiteral("qty"), d.qty},
                      {QStringLiteral("cost_price"), d.cost},
                      {QStringLiteral("selling_price"), d.price},
                      {QStringLiteral("low_alert"), 5},
                      {QStringLiteral("is_raw_material"), d.raw},
                      {QStringLiteral("batches"), QJsonArray{batch}},
                      {QStringLiteral("created_at"), created},
                      {QStringLiteral("updated_at"), created}});
    }
    // Must come before seedDemoRestaurantDay, which reads this collection back.
    service.setCollection(QStringLiteral("/api/inventory/"), items);

    // Dishes cooked from their recipes (per plate or piece).
    service.setCollection(
        QStringLiteral("/api/restaurant/dish-recipes/"),
        {QJsonObject{{QStringLiteral("id"), restaurantDemoId("recipe", 1)},
                     {QStringLiteral("finished_item"), restaurantDemoId("item", 5)},
                     {QStringLiteral("finished_item_name"), QStringLiteral("Jollof Rice")},
                     {QStringLiteral("lines"), QJsonArray{recipeLine(1, 0.25), recipeLine(2, 0.5), recipeLine(3, 0.1)}},
                     {QStringLiteral("created_at"), created},
                     {QStringLiteral("updated_at"), created}},
         QJsonObject{{QStringLiteral("id"), restaurantDemoId("recipe", 2)},
                     {QStringLiteral("finished_item"), restaurantDemoId("item", 6)},
                     {QStringLiteral("finished_item_name"), QStringLiteral("Fried Chicken")},
                     {QStringLiteral("lines"), QJsonArray{recipeLine(4, 0.3), recipeLine(3, 0.05)}},
                     {QStringLiteral("created_at"), created},
                     {QStringLiteral("updated_at"), created}}});

    // A combo on sale and one switched off.
    const auto component = [](int item, double qty) { return recipeLine(item, qty); };
    // The price is set on the combo itself and not worked out from its parts. Bought singly, the
    // first one's parts cost 2000 + 2500 + 500 = 5000 against 4500, and the second one's 2000 +
    // 300 = 2300 against 2100. A part has the same shape as a recipe line, with the quantity
    // counted per combo.
    service.setCollection(
        QStringLiteral("/api/restaurant/combos/"),
        {QJsonObject{{QStringLiteral("id"), restaurantDemoId("combo", 1)},
                     {QStringLiteral("name"), QStringLiteral("Classic Jumbo")},
                     {QStringLiteral("price"), 4500},
                     {QStringLiteral("active"), true},
                     {QStringLiteral("components"), QJsonArray{component(5, 1), component(6, 1), component(7, 1)}},
                     {QStringLiteral("created_at"), created}},
         QJsonObject{{QStringLiteral("id"), restaurantDemoId("combo", 2)},
                     {QStringLiteral("name"), QStringLiteral("Rice & Water")},
                     {QStringLiteral("price"), 2100},
                     {QStringLiteral("active"), false},
                     {QStringLiteral("components"), QJsonArray{component(5, 1), component(8, 1)}},
                     {QStringLiteral("created_at"), created}}});

    // Dishes served from the pot, their cost followed in batches.
    const QString soupId = restaurantDemoId("service", 1);
    // Named here because the dish and its menu batches must carry the same id: item_id in a batch
    // is the id of a service, not of an inventory item.
    const QString pepperSoupId = restaurantDemoId("service", 2);
    // The dish's own cost stays 0, because what it costs to cook is recorded on its menu batches.
    // The lambda holds created by reference, so it may be used only inside this function.
    const auto potDish = [&](const QString &id, const QString &name, double price) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("emoji"), QStringLiteral("🍽️")},
                           {QStringLiteral("category"), QStringLiteral("Plate")},
                           {QStringLiteral("price"), price},
                           {QStringLiteral("cost_price"), 0},
                           {QStringLiteral("color"), QStringLiteral("#1E1B4B")},
                           {QStringLiteral("active"), true},
                           {QStringLiteral("created_at"), created}};
    };
    service.setCollection(QStringLiteral("/api/inventory/services/"),
                          {potDish(soupId, QStringLiteral("Egusi Soup"), 2500),
                           potDish(pepperSoupId, QStringLiteral("Pepper Soup"), 3000)});
    // Each batch keeps starting_value + cost_added = total_cost. The first Egusi Soup batch cost 0
    // + 15000 and closed with 2000 left; that 2000 opens the second batch, giving 2000 + 16000 =
    // 18000, at the very moment the first one closes. batch_no counts per dish while the id counts
    // over all the batches, so menu-batch 3 is batch 1 of Pepper Soup. Each dish has one open
    // batch, and only the closed one has value_left and closed_at.
    service.setCollection(QStringLiteral("/api/restaurant/menu-batches/"),
                          {QJsonObject{{QStringLiteral("id"), restaurantDemoId("menu-batch", 2)},
                                       {QStringLiteral("item_id"), soupId},
                                       {QStringLiteral("item_name"), QStringLiteral("Egusi Soup")},
                                       {QStringLiteral("batch_no"), 2},
                                       {QStringLiteral("starting_value"), 2000},
                                       {QStringLiteral("cost_added"), 16000},
                                       {QStringLiteral("total_cost"), 18000},
                                       {QStringLiteral("status"), QStringLiteral("open")},
                                       {QStringLiteral("opened_at"), now.addDays(-1).toIso()}},
                           QJsonObject{{QStringLiteral("id"), restaurantDemoId("menu-batch", 1)},
                                       {QStringLiteral("item_id"), soupId},
                                       {QStringLiteral("item_name"), QStringLiteral("Egusi Soup")},
                                       {QStringLiteral("batch_no"), 1},
                                       {QStringLiteral("starting_value"), 0},
                                       {QStringLiteral("cost_added"), 15000},
                                       {QStringLiteral("total_cost"), 15000},
                                       {QStringLiteral("value_left"), 2000},
                                       {QStringLiteral("status"), QStringLiteral("closed")},
                                       {QStringLiteral("opened_at"), now.addDays(-4).toIso()},
                                       {QStringLiteral("closed_at"), now.addDays(-1).toIso()}},
                           QJsonObject{{QStringLiteral("id"), restaurantDemoId("menu-batch", 3)},
                                       {QStringLiteral("item_id"), pepperSoupId},
                                       {QStringLiteral("item_name"), QStringLiteral("Pepper Soup")},
                                       {QStringLiteral("batch_no"), 1},
                                       {QStringLiteral("starting_value"), 0},
                                       {QStringLiteral("cost_added"), 12000},
                                       {QStringLiteral("total_cost"), 12000},
                                       {QStringLiteral("status"), QStringLiteral("open")},
                                       {QStringLiteral("opened_at"), now.toIso()}}});

    // The market that supplies the kitchen's raw materials.
    service.setCollection(QStringLiteral("/api/finance/suppliers/"),
                          {QJsonObject{{QStringLiteral("id"), restaurantDemoId("supplier", 1)},
                                       {QStringLiteral("name"), QStringLiteral("Mile 12 Market — Iya Bisi")},
                                       {QStringLiteral("contact"), QStringLiteral("Iya Bisi")},
                                       {QStringLiteral("phone"), QStringLiteral("08067890123")},
                                       {QStringLiteral("items"), QStringLiteral("Rice, tomato paste, vegetable oil")},
                                       {QStringLiteral("note"), QStringLiteral("Delivers on Mondays and Thursdays")},
                                       {QStringLiteral("created_at"), created}}});

    // A cashier who takes the orders at the counter.
    FakeService::Account cashier;
    // The account is filled in completely before addAccount gets it.
    cashier.id = restaurantDemoId("staff", 1);
    cashier.name = QStringLiteral("Chioma Cashier");
    cashier.phone = QStringLiteral("08056789012");
    cashier.pin = QStringLiteral("2580");
    cashier.role = QStringLiteral("cashier");
    // The same location id as the stock batches, so the cashier belongs to the kitchen whose stock
    // is sold.
    cashier.extra.insert(QStringLiteral("location"), locationId);
    cashier.extra.insert(QStringLiteral("created_at"), created);
    service.addAccount(cashier);

    // Last, because it looks up the stock set above. The day lines match three dishes by exact
    // name and take their quantities as the opening count: 8 Jollof Rice, 10 Fried Chicken and 20
    // Dodo. A dish renamed in the table must be renamed there too, or its line is left out. The
    // open tables order the first two items that are not raw materials.
    seedDemoRestaurantDay(service, ownerId);
}
