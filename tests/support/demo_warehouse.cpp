/*
 * Adds a warehouse location, a storekeeper account and the warehouse's stock batches to a
 * FakeService. Lists are read from the service as copies, changed, and written back whole, so
 * nothing reaches the service until setCollection or addAccount is called. The items must already
 * be in the inventory list when seedDemoWarehouse runs: it looks them up by id and silently passes
 * over an entry whose item is missing. One running number for events and one for batches span all
 * items, which keeps their ids distinct.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace {

// The kind and number form the whole id, so "item" and 2 give "demo-item-2". Items are found by
// this exact text, so a change of the pattern here would leave the warehouse without stock.
QString warehouseDemoId(const char *kind, int n)
{
    return QStringLiteral("demo-%1-%2").arg(QLatin1String(kind)).arg(n);
}

// The two locations are JSON values and not strings so that a default QJsonValue() can be passed,
// which is written as null: a delivery has no "from", and damage or a correction has no "to".
QJsonObject warehouseEvent(int n, const char *kind, int qty, const QJsonValue &from, const QJsonValue &to,
                           const QString &note, const QString &staffId, const QString &staffName, const DateTime &at)
{
    return QJsonObject{{QStringLiteral("id"), warehouseDemoId("wh-event", n)},
                       {QStringLiteral("kind"), QString::fromLatin1(kind)},
                       {QStringLiteral("qty"), qty},
                       {QStringLiteral("from_location"), from},
                       {QStringLiteral("to_location"), to},
                       {QStringLiteral("note"), note},
                       {QStringLiteral("staff_id"), staffId},
                       {QStringLiteral("staff_name"), staffName},
                       {QStringLiteral("created_at"), at.toIso()}};
}

} // namespace

// A warehouse in Apapa that supplied the shop: its stock in batches with
// their history (deliveries in, dispatches to the shop, a correction, a
// damaged carton), and a storekeeper who works there.
void seedDemoWarehouse(FakeService &service, const QString &ownerId)
{
    const DateTime now = nowLocal();
    const QString warehouseId = warehouseDemoId("location", 3);
    const QString shopId = warehouseDemoId("location", 1);
    // Thirty days back puts the warehouse and its keeper before the first delivery, which is dated
    // about twenty days back.
    const QString created = now.addDays(-30).toIso();

    // The append does not look for the id, so this is meant to run once for a service.
    QList<QJsonObject> locations = service.collection(QStringLiteral("/api/staff/locations/"));
    locations.append(QJsonObject{{QStringLiteral("id"), warehouseId},
                                 {QStringLiteral("name"), QStringLiteral("Apapa Warehouse")},
                                 {QStringLiteral("address"), QStringLiteral("Plot 7 Wharf Road, Apapa")},
                                 {QStringLiteral("phone"), QStringLiteral("08011223344")},
                                 {QStringLiteral("type"), QStringLiteral("warehouse")},
                                 {QStringLiteral("is_default"), false},
                                 {QStringLiteral("is_active"), true},
                                 {QStringLiteral("created_at"), created},
                                 {QStringLiteral("updated_at"), created}});
    service.setCollection(QStringLiteral("/api/staff/locations/"), locations);

    FakeService::Account keeper;
    keeper.id = warehouseDemoId("staff", 3);
    keeper.name = QStringLiteral("Musa Storekeeper");
    keeper.phone = QStringLiteral("08034567890");
    keeper.pin = QStringLiteral("2468");
    keeper.role = QStringLiteral("stock_controller");
    keeper.extra.insert(QStringLiteral("location"), warehouseId);   // the service names it so in its staff list
    keeper.extra.insert(QStringLiteral("permissions"), QJsonArray{QStringLiteral("edit_inventory_item"),
                                                                   QStringLiteral("adjust_stock")});
    keeper.extra.insert(QStringLiteral("created_at"), created);
    // The values in extra come out beside the fixed account fields whenever the service lists the
    // account.
    service.addAccount(keeper);

    // What the warehouse holds of the shop's items: the item's place in the
    // shop's list (demo-item-N), delivered, sent on to the shop, left.
    struct Held
    {
        int item;
        int delivered;
        int sentToShop;
        int corrected; // the count after a correction; 0: none
        int damaged;
    };
    const Held held[] = {
        {1, 400, 120, 0, 0},   // noodles
        {2, 144, 48, 90, 0},   // milk: counted 90 of 96
        {3, 200, 0, 0, 5},     // sugar: a torn bag or five
        {5, 240, 60, 0, 0},    // cola
        {6, 300, 0, 0, 0},     // water
    };
    QList<QJsonObject> items = service.collection(QStringLiteral("/api/inventory/"));
    const QString owner = QStringLiteral("Demo Owner");
    int eventNo = 0;
    int batchNo = 0;
    for (const Held &h : held) {
        const QString itemId = warehouseDemoId("item", h.item);
        for (QJsonObject &item : items) {
            if (item.value(QLatin1String("id")).toString() != itemId)
                continue;
            const double cost = item.value(QLatin1String("cost_price")).toDouble();
            // Each item's delivery is ten minutes per item number later, so item 2 arrives 20
            // minutes and item 6 an hour after the base time. The later steps are counted from
            // here at 6, 9 and 12 days, which leaves even the last of them about eight days in the
            // past.
            const DateTime delivered = now.addDays(-20).addSecs(h.item * 600);
            QJsonArray events;
            events.append(warehouseEvent(++eventNo, "received", h.delivered, QJsonValue(), warehouseId,
                                         QStringLiteral("Delivery from Dangote Distributors"), ownerId, owner, delivered));
            int left = h.delivered;
            if (h.sentToShop > 0) {
                events.append(warehouseEvent(++eventNo, "transferred", h.sentToShop, warehouseId, shopId,
                                             QStringLiteral("Warehouse dispatch"), ownerId, owner, delivered.addDays(6)));
                left -= h.sentToShop;
            }
            if (h.corrected > 0) {
                // The event carries the difference, not the new count. For milk, 144 delivered
                // less 48 sent leaves 96, and a count of 90 gives an event of 6. This step must
                // follow the dispatch, because it works from what was left then.
                events.append(warehouseEvent(++eventNo, "adjusted", left - h.corrected, warehouseId, QJsonValue(),
                                             QStringLiteral("Stock correction: %1 → %2").arg(left).arg(h.corrected),
                                             ownerId, owner, delivered.addDays(9)));
                left = h.corrected;
            }
            if (h.damaged > 0) {
                events.append(warehouseEvent(++eventNo, "damaged", h.damaged, warehouseId, QJsonValue(),
                                             QStringLiteral("Torn in the forklift aisle"), ownerId, owner,
                                             delivered.addDays(12)));
                left -= h.damaged;
            }
            // What is stored is the quantity after all the steps above, while the events tell how
            // it came about. Batch numbers are padded to four digits, as in W0001.
            QJsonObject batch{{QStringLiteral("id"), warehouseDemoId("wh-batch", ++batchNo)},
                              {QStringLiteral("location"), warehouseId},
                              {QStringLiteral("qty"), left},
                              {QStringLiteral("cost_price"), cost},
                              {QStringLiteral("batch_no"), QStringLiteral("W%1").arg(batchNo, 4, 10, QLatin1Char('0'))},
                              {QStringLiteral("expiry_date"), QJsonValue()},
                              {QStringLiteral("events"), events},
                              {QStringLiteral("created_at"), delivered.toIso()},
                              {QStringLiteral("updated_at"), delivered.toIso()}};
            QJsonArray batches = item.value(QLatin1String("batches")).toArray();
            batches.append(batch);
            item.insert(QStringLiteral("batches"), batches);
            // Only what is left in the warehouse is added to the item's total. For noodles that is
            // 280; the 120 sent to the shop are not added here.
            item.insert(QStringLiteral("qty"), item.value(QLatin1String("qty")).toInt() + left);
        }
    }
    service.setCollection(QStringLiteral("/api/inventory/"), items);
}
