/*
 * Fills a FakeService with linked demo data for a business that makes its own goods. Inventory
 * rows go in first, then a supplier, then two production runs whose finished item and material
 * lines point back to those rows through ids rebuilt by productionDemoId. The business's module
 * list is read, extended and written back, so modules set earlier stay on it. The shop id is also
 * rebuilt rather than passed in, so it has to match the first location that seedDemoRecords
 * creates before it calls in here.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cmath>

namespace {

// The kind fills the first marker and the number the second, so ("production-item", 4) gives
// demo-production-item-4. Equal arguments give equal ids, which is how separate records refer to
// each other.
QString productionDemoId(const char *kind, int n)
{
    return QStringLiteral("demo-%1-%2").arg(QLatin1String(kind)).arg(n);
}

// Builds one entry of a run's materials list. The quantity is kept as used, but the total charges
// whole units: 1.5 litres of oil at 2500 counts as 2 and totals 5000, while 25 kg at 900 stays
// 22500.
QJsonObject productionMaterialLine(const QString &itemId, const char *name, double qty, const char *unit, double cost)
{
    return QJsonObject{{QStringLiteral("item_id"), itemId},
                       {QStringLiteral("name"), QString::fromUtf8(name)},
                       {QStringLiteral("qty"), qty},
                       {QStringLiteral("unit"), QString::fromUtf8(unit)},
                       {QStringLiteral("cost_price"), cost},
                       {QStringLiteral("total_cost"), std::ceil(qty) * cost}};
}

} // namespace

// The business also makes garri: the "production" module, three raw
// materials (one low, one out), the garri packs they become, the farm that
// supplies them, a finished run and one waiting for its output.
void seedDemoProduction(FakeService &service, const QString &ownerId)
{
    const DateTime now = nowLocal();
    const QString created = now.addDays(-20).toIso();
    const QString shopId = productionDemoId("location", 1);

    QJsonObject business = service.business();
    // The array taken out of the JSON object is a copy, so it must be inserted again and the
    // business set again for the new module to count. The check keeps the name from being listed
    // twice.
    QJsonArray modules = business.value(QStringLiteral("modules")).toArray();
    if (!modules.contains(QStringLiteral("production")))
        modules.append(QStringLiteral("production"));
    business.insert(QStringLiteral("modules"), modules);
    service.setBusiness(business);

    // One inventory row. The raw flag sets both the category text and is_raw_material, so the two
    // can't disagree, and n becomes the end of the item and batch ids.
    struct DemoMaterial
    {
        int n;
        const char *name;
        const char *unit;
        double cost;
        int qty;
        int lowAlert;
        bool raw;
        double price;
    };
    const DemoMaterial materials[] = {
        {1, "Cassava Flour", "Kg", 900, 40, 10, true, 0},
        {2, "Palm Oil", "Litre", 2500, 4, 5, true, 0},
        {3, "Packaging Bags", "pcs", 25, 0, 50, true, 0},
        {4, "Garri 1kg Pack", "Pack", 1150, 24, 6, false, 1800},
    };
    for (const DemoMaterial &m : materials) {
        const QString itemId = productionDemoId("production-item", m.n);
        QJsonArray batches;
        // An item with nothing in stock, such as the packaging bags, gets an empty batch list.
        // Otherwise a single batch holds the full quantity, so the batches add up to the item's
        // qty.
        if (m.qty > 0) {
            batches.append(QJsonObject{{QStringLiteral("id"), productionDemoId("production-batch", m.n)},
                                       {QStringLiteral("location"), shopId},
                                       {QStringLiteral("qty"), m.qty},
                                       {QStringLiteral("cost_price"), m.cost},
                                       {QStringLiteral("created_at"), created},
                                       {QStringLiteral("updated_at"), created}});
        }
        service.addToCollection(QStringLiteral("/api/inventory/"),
                                {{QStringLiteral("id"), itemId},
                                 {QStringLiteral("name"), QString::fromUtf8(m.name)},
                                 {QStringLiteral("category"),
                                  m.raw ? QStringLiteral("Raw Material") : QStringLiteral("Finished Product")},
                                 {QStringLiteral("unit"), QString::fromUtf8(m.unit)},
                                 {QStringLiteral("qty"), m.qty},
                                 {QStringLiteral("cost_price"), m.cost},
                                 {QStringLiteral("selling_price"), m.price},
                                 {QStringLiteral("low_alert"), m.lowAlert},
                                 {QStringLiteral("is_raw_material"), m.raw},
                                 {QStringLiteral("batches"), batches},
                                 {QStringLiteral("created_at"), created},
                                 {QStringLiteral("updated_at"), created}});
    }

    service.addToCollection(QStringLiteral("/api/finance/suppliers/"),
                            {{QStringLiteral("id"), QStringLiteral("demo-production-supplier-1")},
                             {QStringLiteral("name"), QStringLiteral("Ogun Cassava Farms")},
                             {QStringLiteral("contact"), QStringLiteral("Mama Bisi")},
                             {QStringLiteral("phone"), QStringLiteral("08055501234")},
                             {QStringLiteral("items"), QStringLiteral("Cassava flour, palm oil")},
                             {QStringLiteral("note"), QJsonValue()},
                             {QStringLiteral("last_order"), now.addDays(-3).toIso()},
                             {QStringLiteral("created_at"), created}});

    // These numbers must follow the n column of the table above, or the runs would point at the
    // wrong items.
    const QString flour = productionDemoId("production-item", 1);
    const QString oil = productionDemoId("production-item", 2);
    const QString garri = productionDemoId("production-item", 4);
    // Adds one run of the garri pack. The caller works out materialsCost, and nothing here checks
    // it against the lines, so the two must be changed together. A null produced value marks a run
    // without output yet.
    const auto run = [&](int n, const char *batchNo, const QJsonValue &produced, const QJsonArray &lines,
                         double materialsCost, double otherCost, const DateTime &at) {
        service.addToCollection(QStringLiteral("/api/production/batches/"),
                                {{QStringLiteral("id"), productionDemoId("production-run", n)},
                                 {QStringLiteral("batch_no"), QString::fromLatin1(batchNo)},
                                 {QStringLiteral("finished_item"), garri},
                                 {QStringLiteral("finished_item_name"), QStringLiteral("Garri 1kg Pack")},
                                 {QStringLiteral("qty_produced"), produced},
                                 {QStringLiteral("materials"), lines},
                                 {QStringLiteral("materials_cost"), materialsCost},
                                 {QStringLiteral("other_cost"), otherCost},
                                 {QStringLiteral("note"), QStringLiteral("Morning batch")},
                                 {QStringLiteral("staff"), ownerId},
                                 {QStringLiteral("staff_name"), QStringLiteral("Demo Owner")},
                                 {QStringLiteral("voided"), false},
                                 {QStringLiteral("created_at"), at.toIso()}});
    };
    // The sum repeats the rounding of the oil line: 22500 for flour plus 2 * 2500 for oil gives
    // 27500, not the 26250 that 1.5 litres would cost.
    run(1, "QV10000001GAR", 24,
        QJsonArray{productionMaterialLine(flour, "Cassava Flour", 25, "Kg", 900),
                   productionMaterialLine(oil, "Palm Oil", 1.5, "Litre", 2500)},
        25 * 900 + 2 * 2500, 0, now.addDays(-3));
    // Ten kilos at 900 make the 9000, and the 2000 is kept apart as other cost.
    run(2, "QV10000002GAR", QJsonValue(), QJsonArray{productionMaterialLine(flour, "Cassava Flour", 10, "Kg", 900)},
        9000, 2000, now.addSecs(-3 * 3600));
}
