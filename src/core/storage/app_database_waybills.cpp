#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sql_query.h"
#include "core/storage/stock_lines.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include "core/storage/insufficient_material.h"
#include "core/storage/stock_internal.h"
#include "shared/models/waybill.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QHash>

namespace {

const QString kWaybills = QStringLiteral("waybills");

// The waybill's column that holds JSON text (its lines).
constexpr std::initializer_list<const char *> kWaybillJsonColumns = {"items"};

// --- what the service is told (one place per kind of call) ---

void pushWaybill(AppDatabase &db, const Waybill &waybill)
{
    background::push(db, kWaybills, waybill.id, waybillPushPayload(waybill), &ApiClient::pushWaybill);
}

void tellWaybillReceived(AppDatabase &db, const Waybill &waybill, const std::optional<QString> &staffId,
                         const std::optional<QString> &staffName)
{
    background::call(db, apicall::markWaybillReceived(waybill.id, staffId, staffName), waybill.bizId);
}

void requireWholeQuantity(int qty)
{
    if (qty < 1)
        throw AppError(QStringLiteral("Quantity must be greater than 0"));
}

// The fields every waybill made here shares; the caller sets where the
// goods come from and go to.
Waybill newWaybill(const QString &bizId, const DateTime &now, const QString &note, const std::optional<QString> &staffId,
                   const std::optional<QString> &staffName, const QList<WaybillItem> &items)
{
    Waybill waybill;
    waybill.id = generateId();
    waybill.bizId = bizId;
    waybill.ref = AppDatabase::generateWaybillRef(now);
    waybill.items = items;
    waybill.note = note;
    waybill.staffId = staffId;
    waybill.staffName = staffName;
    waybill.createdAt = now;
    return waybill;
}

} // namespace

QList<Waybill> AppDatabase::getWaybills(const QString &bizId)
{
    return sql::records<Waybill>(
        rows(QStringLiteral("SELECT * FROM waybills WHERE biz_id = ? ORDER BY created_at DESC LIMIT 500"), {bizId}),
        kWaybillJsonColumns);
}

void AppDatabase::addWaybill(const Waybill &waybill)
{
    Transaction tx(*this);
    insert(kWaybills, waybill.toJson());
    pushWaybill(*this, waybill);
    tx.commit();
}

QString AppDatabase::generateWaybillRef(const DateTime &time)
{
    return QStringLiteral("WB-") + QString::number(time.toMSecsSinceEpoch()).mid(5);
}

Waybill AppDatabase::receiveGoodsAtWarehouse(const QString &bizId, const QList<WarehouseCartLine> &lines,
                                             const QString &warehouseId, const QString &note,
                                             const std::optional<QString> &staffId,
                                             const std::optional<QString> &staffName, const QString &supplierName)
{
    for (const WarehouseCartLine &line : lines)
        requireWholeQuantity(line.qty);

    Transaction tx(*this);
    const DateTime now = nowLocal();
    QList<WaybillItem> items;
    for (const WarehouseCartLine &line : lines) {
        QString itemId;
        if (line.itemId) {
            itemId = *line.itemId;
        } else {
            InventoryItem item;
            item.id = generateId();
            item.bizId = bizId;
            item.name = line.name;
            item.category = line.category.value_or(QStringLiteral("Uncategorized"));
            item.unit = line.unit;
            item.costPrice = line.costPrice.value_or(0);
            item.createdAt = now;
            item.updatedAt = now;
            upsertInventoryItem(item);
            itemId = item.id;
        }
        addBatch(arrivingBatch(itemId, warehouseId, line.qty, line.costPrice, now, now), supplierName);
        items << WaybillItem{itemId, line.name, line.qty, line.unit, line.costPrice};
    }

    Waybill waybill = newWaybill(bizId, now, note, staffId, staffName, items);
    waybill.fromSupplierName = supplierName;
    waybill.toLocationId = warehouseId;
    waybill.status = Waybill::statusReceived;
    waybill.receivedByStaffId = staffId;
    waybill.receivedByStaffName = staffName;
    waybill.receivedAt = now;
    addWaybill(waybill);
    tx.commit();
    return waybill;
}

Waybill AppDatabase::dispatchWaybillFromWarehouse(const QString &bizId, const QString &warehouseId,
                                                  const QList<WarehouseDispatchLine> &lines, const QString &note,
                                                  const std::optional<QString> &staffId,
                                                  const std::optional<QString> &staffName,
                                                  const QString &toLocationId)
{
    Transaction tx(*this);
    // The waybill must say what really left: every line is checked against
    // the warehouse (lines of the same item together) before anything moves.
    QHash<QString, qint64> needed;
    for (const WarehouseDispatchLine &line : lines) {
        requireWholeQuantity(line.qty);
        needed[line.itemId] += line.qty;
    }
    for (const WarehouseDispatchLine &line : lines) {
        const int available = availableQtyAtLocation(line.itemId, warehouseId);
        if (available < needed.value(line.itemId))
            throw InsufficientMaterialException(line.name, needed.value(line.itemId), available);
    }

    const DateTime now = nowLocal();
    QList<WaybillItem> items;
    for (const WarehouseDispatchLine &line : lines) {
        // The line is costed at the batch that leaves first.
        const QList<InventoryBatch> batches = getBatchesForItem(line.itemId, warehouseId);
        const std::optional<double> cost = batches.isEmpty() ? std::nullopt : batches.first().costPrice;
        deductFefo(line.itemId, line.qty, QStringLiteral("transferred"), QStringLiteral("Warehouse dispatch"),
                   warehouseId);
        items << WaybillItem{line.itemId, line.name, line.qty, line.unit, cost};
    }

    Waybill waybill = newWaybill(bizId, now, note, staffId, staffName, items);
    waybill.fromLocationId = warehouseId;
    waybill.toLocationId = toLocationId;
    waybill.status = Waybill::statusInTransit;
    addWaybill(waybill);
    tx.commit();
    return waybill;
}

void AppDatabase::receiveWaybillAtBranch(const Waybill &waybill, const std::optional<QString> &staffId,
                                         const std::optional<QString> &staffName)
{
    Transaction tx(*this);
    // The stored waybill decides, not the copy a screen held: a second
    // confirmation (another screen, a double tap) finds it received.
    const auto found = sql::firstRecord<Waybill>(
        query(QStringLiteral("SELECT * FROM waybills WHERE id = ? LIMIT 1"), {waybill.id}), kWaybillJsonColumns);
    if (!found)
        throw AppError(QStringLiteral("This waybill is not on record on this computer."));
    const Waybill &stored = *found;
    if (stored.isReceived() || !stored.toLocationId)
        return;

    const DateTime now = nowLocal();
    for (const WaybillItem &line : stored.items) {
        if (!line.itemId || line.qty < 1)
            continue;
        addBatch(arrivingBatch(*line.itemId, stored.toLocationId, line.qty, line.costPrice, now, now));
    }
    exec(QStringLiteral("UPDATE waybills SET status = ?, received_at = ?, received_by_staff_id = ?, "
                        "received_by_staff_name = ? WHERE id = ?"),
         {Waybill::statusReceived, now.toIso(), staffId ? QVariant(*staffId) : QVariant(),
          staffName ? QVariant(*staffName) : QVariant(), stored.id});
    tellWaybillReceived(*this, stored, staffId, staffName);
    tx.commit();
}
