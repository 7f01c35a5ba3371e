#pragma once

// Small pieces shared by the stock store's source files.

#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"
#include "shared/utils/helpers.h"

#include <QJsonValue>
#include <QVariant>
#include <QString>
#include <QtGlobal>
#include <qcoro/qcorofwd.h>

#include <array>
#include <cmath>
#include <optional>

// Stock leaves in whole pieces: a recipe line of 2.5 kg or a combo part of
// 0.5 takes the smallest whole number not below it. A product such as
// 0.7 × 10, which floating point makes 7.000000000000001, still takes 7.
inline qint64 wholePiecesFor(double qty)
{
    return qint64(std::ceil(qty - 1e-9));
}

class AppDatabase;
struct ApiCall;

// What a one-time act asked of the service first (a transfer, a dispatch,
// a receipt) came to: taken; refused as it stands (`refusal`: the service's
// reason as describeSyncError keeps it); or neither (not reached, a reply
// that could not be read, or a 404: the service does not hold the record
// yet), and the act is then queued. `what` names it in the log.
struct AskedFirst
{
    bool taken = false;
    std::optional<QString> refusal;
};
QCoro::Task<AskedFirst> askFirst(AppDatabase &db, ApiCall call, QString requestKey, QString what);

// Pushes the batch in the background; `supplierName` travels with it when
// not empty.
void pushBatch(AppDatabase &db, const InventoryBatch &batch, const std::optional<QString> &supplierName);

// A new batch (new id) of stock arriving now; no expiry date or batch number.
inline InventoryBatch arrivingBatch(const QString &itemId, const std::optional<QString> &locationId, int qty,
                                    const std::optional<double> &costPrice, const DateTime &createdAt,
                                    const DateTime &now)
{
    InventoryBatch batch;
    batch.id = generateId();
    batch.itemId = itemId;
    batch.locationId = locationId;
    batch.qty = qty;
    batch.costPrice = costPrice;
    batch.createdAt = createdAt;
    batch.updatedAt = now;
    return batch;
}

// The stock movement log's statement: the events with their item and
// their batch's location, of the items that `condition` keeps (on e, b and
// i), and at a location when one is given (the values of
// addMovementPlaceArgs, bound after the condition's), in `order`. A
// location's log holds the events of its batches and the moves into it
// from the batches of another: the new batch a move makes there has no
// event of its own. A dispatch is not one of them: its receipt is the
// location's side of it. `columns` what it selects of them (their count:
// "COUNT(*)").
inline QString stockMovementStatement(const QString &condition, bool atLocation, const char *order,
                                      const QString &columns = QStringLiteral(
                                          "e.*, i.id AS item_id, i.name AS item_name, i.unit AS item_unit, "
                                          "b.location_id AS batch_location_id"))
{
    QString statement = QStringLiteral("SELECT ") + columns
        + QStringLiteral(" FROM inventory_batch_events e "
                         "JOIN inventory_batches b ON e.batch_id = b.id "
                         "JOIN inventory i ON b.item_id = i.id WHERE ")
        + condition;
    if (atLocation)
        statement += QStringLiteral(" AND (b.location_id = ? OR (e.kind = 'transferred' AND e.to_location_id = ? "
                                    "AND trim(e.note) IS NOT ?))");
    return statement + QLatin1String(order);
}

// The values the location's condition of stockMovementStatement binds.
inline void addMovementPlaceArgs(QVariantList &args, const QString &locationId)
{
    args << locationId << locationId << StockMovement::dispatchNote();
}

// The conditions of the business's log and of its log between two times.
inline const char *const kMovementsOfBusiness = "i.biz_id = ?";
inline const char *const kMovementsBetween = "i.biz_id = ? AND e.created_at >= ? AND e.created_at < ?";
inline const char *const kNewestMovementsFirst = " ORDER BY e.created_at DESC LIMIT ?";

// The business's default location (bind its id).
inline const QString kDefaultLocationOf =
    QStringLiteral("SELECT id FROM locations WHERE biz_id = ? AND is_default = 1 LIMIT 1");

// A new batch's row: the statement, and its values in that order (the
// columns its row map stores, InventoryBatch::toJson).
inline const QString kInsertBatch =
    QStringLiteral("INSERT OR REPLACE INTO inventory_batches (id, item_id, location_id, qty, expiry_date, "
                   "cost_price, batch_no, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
inline std::array<QJsonValue, 9> insertedBatchValues(const InventoryBatch &batch)
{
    return {QJsonValue(batch.id),
            QJsonValue(batch.itemId),
            jsonwrite::optString(batch.locationId),
            QJsonValue(batch.qty),
            jsonwrite::optDate(batch.expiryDate),
            jsonwrite::optNumber(batch.costPrice),
            jsonwrite::optString(batch.batchNo),
            jsonwrite::dateTime(batch.createdAt),
            jsonwrite::dateTime(batch.updatedAt)};
}

// An item's figures from its batches, in one statement: qty = their sum,
// cost_price = their quantity-weighted cost (kept when no batch with a cost
// holds stock), and updated_at. The quantity is never sent as a number (the
// service adds up its own batches), so it alone leaves the item's mark; a
// cost that changed marks the item for its push. Binds the item's id twice,
// the time, and the id twice again (kRecomputeItemBinds).
inline const QString kRecomputeItemFigures = QStringLiteral(
    "UPDATE inventory SET qty = (SELECT COALESCE(SUM(qty), 0) FROM inventory_batches WHERE item_id = ?), "
    "cost_price = COALESCE((SELECT SUM(qty * cost_price) / SUM(qty) FROM inventory_batches "
    "WHERE item_id = ? AND cost_price IS NOT NULL HAVING SUM(qty) > 0), cost_price), "
    "updated_at = ?, "
    "synced = CASE WHEN COALESCE((SELECT SUM(qty * cost_price) / SUM(qty) FROM inventory_batches "
    "WHERE item_id = ? AND cost_price IS NOT NULL HAVING SUM(qty) > 0), cost_price) IS NOT cost_price "
    "THEN 0 ELSE synced END WHERE id = ?");
inline constexpr int kRecomputeItemBinds = 5;
template <class Value>
std::array<Value, kRecomputeItemBinds> recomputeItemBinds(const Value &itemId, const Value &now)
{
    return {itemId, itemId, now, itemId, itemId};
}
