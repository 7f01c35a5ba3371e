/*
 * Seeds a FakeService with a small shop's records that agree with each other: places, staff,
 * stock, customers, sales, income and expenses. Records are joined by ids that demoId rebuilds
 * from a kind and a number, so the order of the rows in the tables is part of the data. Stock is
 * built first, then the sales loop looks up prices in the same item table and turns each sale into
 * either income or an unpaid invoice. Dates are counted back from one reading of the clock. The
 * last step hands the service to further seeders, which run after these base records are in place.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace {

// One row of the stock table. A row's position matters twice: position plus one becomes the item
// id, and DemoSale::item indexes the table from zero. Inserting a row in the middle therefore
// shifts the ids and makes the sales point at other goods; adding at the end doesn't.
struct DemoItem
{
    const char *name;
    const char *category;
    const char *brand;
    const char *unit;
    double cost;
    double price;
    int lowAlert;
    // Two batches: quantity and days until expiry (0: none).
    int qty1;
    int expiry1;
    int qty2;
    int expiry2;
};

// Prices in naira.
const DemoItem kItems[] = {
    {"Indomie Chicken 70g", "Groceries", "Indomie", "pcs", 180, 250, 40, 120, 200, 80, 320},
    {"Peak Milk Tin 160g", "Groceries", "Peak", "pcs", 650, 800, 24, 48, 150, 36, 400},
    {"Golden Penny Sugar 500g", "Groceries", "Golden Penny", "pack", 900, 1100, 10, 30, 365, 0, 0},
    {"Dangote Semovita 1kg", "Groceries", "Dangote", "pack", 1500, 1800, 10, 25, 240, 0, 0},
    {"Coca-Cola 50cl", "Drinks", "Coca-Cola", "pcs", 300, 400, 24, 60, 90, 48, 180},
    {"Eva Water 75cl", "Drinks", "Eva", "pcs", 150, 250, 24, 96, 300, 0, 0},
    {"Hollandia Yoghurt 1L", "Drinks", "Hollandia", "pcs", 1700, 2100, 6, 12, 20, 6, 45},
    {"Dettol Soap 110g", "Toiletries", "Dettol", "pcs", 550, 700, 12, 40, 0, 0, 0},
};

QString text(const char *value)
{
    return QString::fromUtf8(value);
}

// Gives ids such as demo-item-3. The production seeder has its own copy of this pattern and relies
// on it to name the first location, so both must keep the same format.
QString demoId(const char *kind, int n)
{
    return QStringLiteral("demo-%1-%2").arg(QLatin1String(kind)).arg(n);
}

// Twelve digits and their check digit: codes a scanner and a label accept.
QString ean13(const QString &twelveDigits)
{
    // The first item's twelve digits are 200000000001. Weighted 1 and 3 in turn they sum to 2 + 3
    // = 5, so the check digit is 5 and the code is 2000000000015.
    return twelveDigits + QString::number(helpers_detail::ean13CheckDigit(twelveDigits));
}

} // namespace

// Turns a day and a time within it into a moment that hasn't yet to come, for daysAgo of zero or
// more and secsIntoDay within one day. Past days use the time as given; only today is scaled.
DateTime demoTime(const DateTime &now, int daysAgo, qint64 secsIntoDay)
{
    const DateTime day = now.addDays(-daysAgo).startOfDay();
    if (daysAgo > 0)
        return day.addSecs(secsIntoDay);
    // Today's times all shrink by one factor, so they keep their order
    // whatever part of them has come yet.
    const qint64 elapsedUsecs = now.toUsecsSinceEpoch() - day.toUsecsSinceEpoch();
    // At noon, a sale set for 11:00 lands at 43200 * 39600 / 86400 = 19800 seconds, which is
    // 05:30. Multiplying before dividing keeps the precision, and a full day of microseconds times
    // 86400 is about 7.5e15, well inside a qint64. The division drops fractions, so right after
    // midnight two times may come out equal, but not in reverse order.
    return day.addUsecs(elapsedUsecs * secsIntoDay / (24 * 3600));
}

void seedDemoRecords(FakeService &service, const QString &ownerId)
{
    // Read once so that dates in this function count from the same instant, even if midnight
    // passes while it runs.
    const DateTime now = nowLocal();
    const QString created = now.addDays(-30).toIso();
    const QString locationId = demoId("location", 1);
    const QString locationName = QStringLiteral("Main Shop");

    // The modules its records use: the branches and the warehouse, and the
    // priced services (and the students they go with) besides the stock
    // and the till; the production area adds its own.
    QJsonObject business = service.business();
    QJsonArray modules = business.value(QStringLiteral("modules")).toArray();
    // Only missing modules are appended, so those the business already has keep their place and
    // none is doubled. The edited array is a copy and takes effect through the insert and
    // setBusiness below.
    for (const QString module : {QStringLiteral("inventory"), QStringLiteral("pos"), QStringLiteral("warehouse"),
                                 QStringLiteral("services")}) {
        if (!modules.contains(module))
            modules.append(module);
    }
    business.insert(QStringLiteral("modules"), modules);
    service.setBusiness(business);

    // The first location is the one that the batches, phones, sales, income and expenses below
    // carry, and it's the default. Its id must stay number 1.
    service.setCollection(QStringLiteral("/api/staff/locations/"),
                          {QJsonObject{{QStringLiteral("id"), locationId},
                                       {QStringLiteral("name"), locationName},
                                       {QStringLiteral("address"), QStringLiteral("12 Broad Street, Lagos")},
                                       {QStringLiteral("phone"), QStringLiteral("08012345678")},
                                       {QStringLiteral("type"), QStringLiteral("branch")},
                                       {QStringLiteral("is_default"), true},
                                       {QStringLiteral("is_active"), true},
                                       {QStringLiteral("created_at"), created},
                                       {QStringLiteral("updated_at"), created}},
                           // A second branch, empty at first: stock can be
                           // moved there and the lists scoped to it.
                           QJsonObject{{QStringLiteral("id"), demoId("location", 2)},
                                       {QStringLiteral("name"), QStringLiteral("Lekki Branch")},
                                       {QStringLiteral("address"), QStringLiteral("3 Admiralty Way, Lekki")},
                                       {QStringLiteral("phone"), QStringLiteral("08098765432")},
                                       {QStringLiteral("type"), QStringLiteral("branch")},
                                       {QStringLiteral("is_default"), false},
                                       {QStringLiteral("is_active"), true},
                                       {QStringLiteral("created_at"), created},
                                       {QStringLiteral("updated_at"), created}}});

    // Priced services without stock.
    const auto service_ = [&](int n, const char *name, const char *emoji, double price) {
        // The trailing underscore in the lambda's name keeps it apart from the service parameter,
        // which can't be redeclared here. Names and emoji are decoded as UTF-8, since the emoji
        // lie outside Latin-1. The cost is 0, so the whole price is margin.
        return QJsonObject{{QStringLiteral("id"), demoId("service", n)},
                           {QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("emoji"), QString::fromUtf8(emoji)},
                           {QStringLiteral("category"), QStringLiteral("Repairs")},
                           {QStringLiteral("price"), price},
                           {QStringLiteral("cost_price"), 0},
                           {QStringLiteral("color"), QStringLiteral("#1E1B4B")},
                           {QStringLiteral("active"), true},
                           {QStringLiteral("created_at"), created}};
    };
    service.setCollection(QStringLiteral("/api/inventory/services/"),
                          {service_(1, "Screen repair", "\U0001F4F1", 15000),
                           service_(2, "Phone charging", "\U0001F50C", 200)});

    // A cashier who signs in with her own PIN.
    FakeService::Account cashier;
    // The sales loop below reads this id and name again to credit every second sale to the
    // cashier.
    cashier.id = demoId("staff", 1);
    cashier.name = QStringLiteral("Ada Cashier");
    cashier.phone = QStringLiteral("08023456789");
    cashier.pin = QStringLiteral("5678");
    cashier.role = QStringLiteral("cashier");
    cashier.extra.insert(QStringLiteral("created_at"), created);
    service.addAccount(cashier);

    QList<QJsonObject> categories;
    const char *categoryNames[] = {"Groceries", "Drinks", "Toiletries", "Phones"};
    // The bound is written out, so it must change with the array. Items refer to a category by its
    // name, not its id, so each name used in the item table, and the Phones used further down, has
    // to appear here with the same spelling.
    for (int i = 0; i < 4; ++i)
        categories.append({{QStringLiteral("id"), demoId("category", i + 1)},
                           {QStringLiteral("name"), text(categoryNames[i])},
                           {QStringLiteral("created_at"), created}});
    service.setCollection(QStringLiteral("/api/inventory/categories/"), categories);

    QList<QJsonObject> units;
    const char *unitNames[] = {"pcs", "pack", "carton"};
    // As with categories, items carry the unit's name. The bound must match the array here too.
    for (int i = 0; i < 3; ++i)
        units.append({{QStringLiteral("id"), demoId("unit", i + 1)},
                      {QStringLiteral("name"), text(unitNames[i])},
                      {QStringLiteral("created_at"), created}});
    service.setCollection(QStringLiteral("/api/inventory/unit-types/"), units);

    // Stock: each item in one or two batches at the shop.
    QList<QJsonObject> items;
    // Counts batches across all items, not per item, which keeps batch and event ids unique. The
    // first two items take batches 1 to 4, so the third item's only batch is number 5, labelled
    // B0005.
    int batchNo = 0;
    int n = 0;
    // n is raised before use, so ids start at 1 and the first row becomes demo-item-1. It keeps
    // its value after the loop for the phone item.
    for (const DemoItem &d : kItems) {
        ++n;
        const QString itemId = demoId("item", n);
        QJsonArray batches;
        // Adds one batch to the current item's list. It works on batchNo, batches and d by
        // reference, so it's only meaningful inside this pass of the loop.
        const auto addBatch = [&](int qty, int expiryDays) {
            ++batchNo;
            const QString batchId = demoId("batch", batchNo);
            QJsonObject batch{{QStringLiteral("id"), batchId},
                              {QStringLiteral("location"), locationId},
                              {QStringLiteral("qty"), qty},
                              {QStringLiteral("cost_price"), d.cost},
                              {QStringLiteral("batch_no"), QStringLiteral("B%1").arg(batchNo, 4, 10, QLatin1Char('0'))},
                              {QStringLiteral("created_at"), created},
                              {QStringLiteral("updated_at"), created}};
            // Zero days means the goods don't expire, and the key is then present with a null
            // value rather than left out. The soap takes this path.
            batch.insert(QStringLiteral("expiry_date"),
                         expiryDays > 0 ? QJsonValue(now.addDays(expiryDays).toIsoDate()) : QJsonValue());
            // Each batch starts with one event that receives its full quantity into the shop, so
            // its history accounts for the stock it holds.
            batch.insert(QStringLiteral("events"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), demoId("batch-event", batchNo)},
                                                {QStringLiteral("kind"), QStringLiteral("received")},
                                                {QStringLiteral("qty"), qty},
                                                {QStringLiteral("to_location"), locationId},
                                                {QStringLiteral("note"), QStringLiteral("Opening stock")},
                                                {QStringLiteral("staff_id"), ownerId},
                                                {QStringLiteral("staff_name"), QStringLiteral("Demo Owner")},
                                                {QStringLiteral("created_at"), created}}});
            batches.append(batch);
        };
        addBatch(d.qty1, d.expiry1);
        // The first batch is added whatever its quantity, but a zero second quantity means there
        // is no second batch, not an empty one.
        if (d.qty2 > 0)
            addBatch(d.qty2, d.expiry2);
        // The item's qty is the sum of its batches: 120 + 80 = 200 noodles. A skipped second batch
        // adds 0, so the sum holds there as well. Wholesale is a tenth below the selling price,
        // 225 for an item sold at 250. The barcode pads n to five digits, because ean13 needs
        // exactly twelve.
        items.append({{QStringLiteral("id"), itemId},
                      {QStringLiteral("name"), text(d.name)},
                      {QStringLiteral("category"), text(d.category)},
                      {QStringLiteral("brand"), text(d.brand)},
                      {QStringLiteral("barcode"), ean13(QStringLiteral("2000000%1").arg(n, 5, 10, QLatin1Char('0')))},
                      {QStringLiteral("unit"), text(d.unit)},
                      {QStringLiteral("qty"), d.qty1 + d.qty2},
                      {QStringLiteral("cost_price"), d.cost},
                      {QStringLiteral("selling_price"), d.price},
                      {QStringLiteral("wholesale_price"), d.price * 0.9},
                      {QStringLiteral("low_alert"), d.lowAlert},
                      {QStringLiteral("batches"), batches},
                      {QStringLiteral("created_at"), created},
                      {QStringLiteral("updated_at"), created}});
    }

    // Phones, sold unit by unit with their serial numbers.
    {
        // Continues the numbering, so with eight rows in the table the phone becomes demo-item-9.
        // It isn't in kItems, so the sales table below can't refer to it.
        const QString itemId = demoId("item", ++n);
        QJsonArray phoneUnits;
        const char *serials[] = {"356938035643809", "356938035643817", "356938035643825"};
        // Each phone is a record of its own, with its own serial number, place, prices and status,
        // where other goods share a batch.
        for (int i = 0; i < 3; ++i)
            phoneUnits.append(QJsonObject{{QStringLiteral("id"), demoId("device-unit", i + 1)},
                                          {QStringLiteral("location"), locationId},
                                          {QStringLiteral("serial_no"), text(serials[i])},
                                          {QStringLiteral("model_no"), QStringLiteral("SM-A155F")},
                                          {QStringLiteral("specs"), QJsonObject{{QStringLiteral("storage"), QStringLiteral("128GB")},
                                                                                {QStringLiteral("colour"), QStringLiteral("Black")}}},
                                          {QStringLiteral("condition"), QStringLiteral("new")},
                                          {QStringLiteral("cost_price"), 185000},
                                          {QStringLiteral("selling_price"), 215000},
                                          {QStringLiteral("status"), QStringLiteral("in_stock")},
                                          {QStringLiteral("received_at"), created},
                                          {QStringLiteral("created_at"), created},
                                          {QStringLiteral("updated_at"), created}});
        // This item has a units list in place of batches, and its qty of 3 must equal the number
        // of units in stock. The prices repeat those on the units, so a change belongs in both
        // places.
        items.append({{QStringLiteral("id"), itemId},
                      {QStringLiteral("name"), QStringLiteral("Samsung Galaxy A15")},
                      {QStringLiteral("category"), QStringLiteral("Phones")},
                      {QStringLiteral("brand"), QStringLiteral("Samsung")},
                      {QStringLiteral("unit"), QStringLiteral("pcs")},
                      {QStringLiteral("qty"), 3},
                      {QStringLiteral("cost_price"), 185000},
                      {QStringLiteral("selling_price"), 215000},
                      {QStringLiteral("low_alert"), 1},
                      {QStringLiteral("is_serialized"), true},
                      {QStringLiteral("capture_serial_at_sale"), true},
                      {QStringLiteral("require_serial_at_sale"), true},
                      {QStringLiteral("units"), phoneUnits},
                      {QStringLiteral("created_at"), created},
                      {QStringLiteral("updated_at"), created}});
    }
    service.setCollection(QStringLiteral("/api/inventory/"), items);

    // Customers; Chinedu owes for a sale on credit.
    const QString owingId = demoId("customer", 1);
    // The row order is fixed by use: the first customer is the one behind owingId, and the credit
    // sale below takes its customer name from row 0.
    const char *customerNames[][2] = {{"Chinedu Okafor", "08031112222"},
                                      {"Aisha Bello", "08052223333"},
                                      {"Tunde Adeyemi", "08073334444"},
                                      {"Ngozi Eze", "08094445555"}};
    QList<QJsonObject> customers;
    // The 3300 owed by the first customer isn't computed. It has to equal the credit sale below, 3
    // packs of sugar at 1100, and the debt starts yesterday, the day of that sale. The others owe
    // 0 and have a null debt_since. Consent alternates, so the first and third customers have
    // given it.
    for (int i = 0; i < 4; ++i)
        customers.append({{QStringLiteral("id"), demoId("customer", i + 1)},
                          {QStringLiteral("name"), text(customerNames[i][0])},
                          {QStringLiteral("phone"), text(customerNames[i][1])},
                          {QStringLiteral("customer_type"), QStringLiteral("retail")},
                          {QStringLiteral("marketing_consent"), i % 2 == 0},
                          {QStringLiteral("total_owed"), i == 0 ? 3300.0 : 0.0},
                          {QStringLiteral("debt_since"), i == 0 ? QJsonValue(now.addDays(-1).toIso()) : QJsonValue()},
                          {QStringLiteral("created_at"), created},
                          {QStringLiteral("updated_at"), created}});
    service.setCollection(QStringLiteral("/api/messaging/customers/"), customers);

    // A few sales over the last days, each with its income.
    struct DemoSale
    {
        // Feeds demoTime together with hour: for today's row the hour is only a position within
        // the day so far, not the clock time that is stored.
        int daysAgo;
        int hour;
        int item;  // index into kItems
        int qty;
        const char *mode;
        bool credit;
    };
    // Rows run from oldest to newest, so the numbers in the ids and refs follow the order of the
    // sales. The fourth row is the credit sale that the customer's debt above is matched to.
    const DemoSale sales[] = {
        {2, 10, 0, 6, "cash", false}, {2, 15, 4, 4, "transfer", false}, {1, 9, 1, 2, "cash", false},
        {1, 17, 2, 3, "credit", true}, {0, 11, 5, 10, "pos", false},
    };
    QList<QJsonObject> saleObjects;
    QList<QJsonObject> income;
    int s = 0;
    for (const DemoSale &d : sales) {
        ++s;
        // The price and cost come from the stock table, so a price change there moves the sale,
        // its payment and its income or invoice together. The customer's debt above is the
        // exception and must be changed by hand.
        const DemoItem &item = kItems[d.item];
        const double total = item.price * d.qty;
        const QString at = demoTime(now, d.daysAgo, qint64(d.hour) * 3600).toIso();
        const QString saleId = demoId("sale", s);
        const QString ref = QStringLiteral("S-DEMO-%1").arg(s, 3, 10, QLatin1Char('0'));
        // The table index counts from 0 and item ids from 1, hence the + 1: index 4 is
        // demo-item-5. A single payment entry covers the whole total in the sale's mode, for the
        // credit sale too. Odd-numbered sales go to the owner and even ones to the cashier.
        QJsonObject sale{{QStringLiteral("id"), saleId},
                         {QStringLiteral("ref"), ref},
                         {QStringLiteral("items"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), demoId("item", d.item + 1)},
                                                 {QStringLiteral("name"), text(item.name)},
                                                 {QStringLiteral("qty"), d.qty},
                                                 {QStringLiteral("price"), item.price},
                                                 {QStringLiteral("total"), total},
                                                 {QStringLiteral("cost_price"), item.cost}}}},
                         {QStringLiteral("total"), total},
                         {QStringLiteral("discount"), 0},
                         {QStringLiteral("vat_amount"), 0},
                         {QStringLiteral("type"), text(d.mode)},
                         {QStringLiteral("payments"),
                          QJsonArray{QJsonObject{{QStringLiteral("mode"), text(d.mode)}, {QStringLiteral("amount"), total}}}},
                         {QStringLiteral("location"), locationId},
                         {QStringLiteral("location_name"), locationName},
                         {QStringLiteral("staff"), s % 2 ? ownerId : cashier.id},
                         {QStringLiteral("staff_name"), s % 2 ? QStringLiteral("Demo Owner") : cashier.name},
                         {QStringLiteral("voided"), false},
                         {QStringLiteral("created_at"), at}};
        // A credit sale brings in no money yet, so it gets an invoice and no income record. Only
        // this branch writes the customer keys; other sales don't have them at all.
        if (d.credit) {
            sale.insert(QStringLiteral("customer"), owingId);
            sale.insert(QStringLiteral("customer_name"), text(customerNames[0][0]));
            // The invoice shares the sale's id, ref, total and time, with nothing paid. Its own id
            // is fixed at 1 and the collection is set with this one record, which fits a table
            // with exactly one credit row.
            service.setCollection(QStringLiteral("/api/messaging/invoices/"),
                                  {QJsonObject{{QStringLiteral("id"), demoId("invoice", 1)},
                                               {QStringLiteral("customer"), owingId},
                                               {QStringLiteral("customer_name"), text(customerNames[0][0])},
                                               {QStringLiteral("sale_id"), saleId},
                                               {QStringLiteral("ref"), ref},
                                               {QStringLiteral("total"), total},
                                               {QStringLiteral("amount_paid"), 0},
                                               {QStringLiteral("status"), QStringLiteral("unpaid")},
                                               {QStringLiteral("created_at"), at},
                                               {QStringLiteral("updated_at"), at}}});
        } else {
            // The income record takes the sale's number, so there is no demo-income-4: that sale
            // went on credit. The ids run 1, 2, 3 and 5.
            income.append({{QStringLiteral("id"), demoId("income", s)},
                           {QStringLiteral("description"), QStringLiteral("Sale %1").arg(ref)},
                           {QStringLiteral("category"), QStringLiteral("Sales")},
                           {QStringLiteral("amount"), total},
                           {QStringLiteral("date"), at},
                           {QStringLiteral("location"), locationId},
                           {QStringLiteral("voided"), false},
                           {QStringLiteral("created_at"), at}});
        }
        saleObjects.append(sale);
    }
    service.setCollection(QStringLiteral("/api/sales/"), saleObjects);
    service.setCollection(QStringLiteral("/api/finance/income/"), income);

    // Noon yesterday has passed whatever the hour now, so it needs none of the scaling that
    // demoTime applies to today.
    const QString expenseDay = now.addDays(-1).startOfDay().addSecs(12 * 3600).toIso();
    service.setCollection(QStringLiteral("/api/finance/expenses/"),
                          {QJsonObject{{QStringLiteral("id"), demoId("expense", 1)},
                                       {QStringLiteral("description"), QStringLiteral("Generator diesel")},
                                       {QStringLiteral("category"), QStringLiteral("Utilities")},
                                       {QStringLiteral("amount"), 12000},
                                       {QStringLiteral("date"), expenseDay},
                                       {QStringLiteral("location"), locationId},
                                       {QStringLiteral("voided"), false},
                                       {QStringLiteral("created_at"), expenseDay}},
                           QJsonObject{{QStringLiteral("id"), demoId("expense", 2)},
                                       {QStringLiteral("description"), QStringLiteral("Shop cleaning")},
                                       {QStringLiteral("category"), QStringLiteral("Cleaning")},
                                       {QStringLiteral("amount"), 3000},
                                       {QStringLiteral("date"), expenseDay},
                                       {QStringLiteral("location"), locationId},
                                       {QStringLiteral("voided"), false},
                                       {QStringLiteral("created_at"), expenseDay}}});

    // These run last because they may build on what is set above. seedDemoProduction does: it
    // extends the module list stored earlier, adds its items to the inventory collection and
    // places their batches at the first location. Moving it ahead of those steps would have the
    // inventory and modules set again after its additions.
    seedDemoReturns(service, ownerId);
    seedDemoWarehouse(service, ownerId);
    seedDemoCustomers(service, ownerId);
    seedDemoAccounts(service, ownerId);
    seedDemoAgentDesk(service, ownerId);
    seedDemoStaff(service, ownerId);
    seedDemoProduction(service, ownerId);
    seedDemoRestaurant(service, ownerId);
    seedDemoMarketing(service, ownerId);
}
