/*
 * Turns stock operations into requests, again in two layers. The apicall functions choose the path
 * and shape the body of an operation and return it unsent; the matching ApiClient coroutines pass
 * that description to perform(). Creating and listing records skips the description and goes
 * through call() or fetchAllPages. Receiving a stock batch is the exception: it fills in an
 * ApiRequest by hand and gives it to send(), because it needs an idempotency key. Optional values
 * are treated differently from body to body, some left out and some sent as null, so each body has
 * to be read for its own rule.
 */
#include "core/api/api_client.h"

// Items, stock batches, device units, categories, unit types, services,
// returns and waybills, all under /api/inventory/.

namespace {

// Ids go into paths as they are: they are the device's own UUIDs.
QString inventoryPath(const QString &middle, const char *suffix)
{
    // The middle part is a bare id for an item, a collection and an id for other records, or a
    // collection alone. So "i1" with "/archive/" gives "/api/inventory/i1/archive/", and
    // "units/u1" with "/sell/" gives "/api/inventory/units/u1/sell/". The suffix must start with
    // the slash, as none is added between the parts.
    return QLatin1String("/api/inventory/") + middle + QLatin1String(suffix);
}

// Only a missing value becomes null; a present but empty string stays an empty string. Both
// branches are spelled out as QJsonValue so that the conditional has one type.
QJsonValue textOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

// --- call descriptions ---

ApiCall apicall::archiveInventoryItem(const QString &itemId)
{
    return apicall::make("archive_item", "POST", inventoryPath(itemId, "/archive/"), QStringLiteral("stock archive"));
}

ApiCall apicall::deleteInventoryCategory(const QString &categoryId)
{
    return apicall::make("delete_category", "DELETE", inventoryPath(QStringLiteral("categories/") + categoryId, "/"),
                    QStringLiteral("category delete"));
}

ApiCall apicall::deleteInventoryUnit(const QString &unitTypeId)
{
    return apicall::make("delete_unit", "DELETE", inventoryPath(QStringLiteral("unit-types/") + unitTypeId, "/"),
                    QStringLiteral("unit delete"));
}

// The body names an item, an amount and perhaps a location but no batch, so the choice of batches
// to take from is left to the service.
ApiCall apicall::deductInventoryFefo(const QString &itemId, qint64 qty, const QString &kind, const QString &note,
                                    const std::optional<QString> &locationId)
{
    QJsonObject body{{QStringLiteral("qty"), qty}, {QStringLiteral("kind"), kind}, {QStringLiteral("note"), note}};
    // A missing location leaves the key out altogether instead of sending null. For a qty of 3
    // without a location the body is just qty, kind and note.
    if (locationId)
        body.insert(QStringLiteral("location_id"), *locationId);
    return apicall::make("deduct_fefo", "POST", inventoryPath(itemId, "/deduct/"), QStringLiteral("stock deduction"),
                         body);
}

// Close to deductInventoryFefo, but the cause travels under "reason" where the deduction uses
// "kind", and the path differs. The two bodies cannot be swapped.
ApiCall apicall::recordInventoryLoss(const QString &itemId, qint64 qty, const QString &reason, const QString &note,
                                    const std::optional<QString> &locationId)
{
    QJsonObject body{{QStringLiteral("qty"), qty}, {QStringLiteral("reason"), reason}, {QStringLiteral("note"), note}};
    if (locationId)
        body.insert(QStringLiteral("location_id"), *locationId);
    return apicall::make("record_loss", "POST", inventoryPath(itemId, "/record-loss/"), QStringLiteral("stock loss"),
                         body);
}

// The changes go out untouched as the PATCH body, so the caller must put in only the keys it means
// to alter.
ApiCall apicall::updateInventoryBatch(const QString &batchId, const QJsonObject &changes)
{
    return apicall::make("update_batch", "PATCH", inventoryPath(QStringLiteral("batches/") + batchId, "/"),
                         QStringLiteral("batch update"), changes);
}

ApiCall apicall::transferBatch(const QString &batchId, const QJsonObject &payload)
{
    return apicall::make("transfer_batch", "POST", inventoryPath(QStringLiteral("batches/") + batchId, "/transfer/"),
                         QStringLiteral("batch transfer"), payload);
}

ApiCall apicall::sellDeviceUnit(const QString &unitId, const QString &saleId)
{
    const QJsonObject body{{QStringLiteral("sale_id"), saleId}};
    return apicall::make("sell_unit", "POST", inventoryPath(QStringLiteral("units/") + unitId, "/sell/"),
                         QStringLiteral("unit sale"), body);
}

ApiCall apicall::restockUnit(const QString &unitId)
{
    return apicall::make("restock_unit", "POST", inventoryPath(QStringLiteral("units/") + unitId, "/restock/"),
                         QStringLiteral("unit restock"));
}

ApiCall apicall::writeOffUnit(const QString &unitId)
{
    // The note is fixed to an empty string because the function takes none; the key is still sent.
    // Marking a unit damaged does the same, while restocking sends no body at all.
    const QJsonObject body{{QStringLiteral("note"), QString()}};
    return apicall::make("write_off_unit", "POST", inventoryPath(QStringLiteral("units/") + unitId, "/write-off/"),
                         QStringLiteral("unit write-off"), body);
}

ApiCall apicall::markUnitDamaged(const QString &unitId)
{
    const QJsonObject body{{QStringLiteral("note"), QString()}};
    return apicall::make("mark_unit_damaged", "POST",
                         inventoryPath(QStringLiteral("units/") + unitId, "/mark-damaged/"),
                         QStringLiteral("unit damage"), body);
}

ApiCall apicall::transferUnit(const QString &unitId, const QString &toLocationId, const QString &note)
{
    const QJsonObject body{{QStringLiteral("to_location_id"), toLocationId}, {QStringLiteral("note"), note}};
    return apicall::make("transfer_unit", "POST", inventoryPath(QStringLiteral("units/") + unitId, "/transfer/"),
                         QStringLiteral("unit transfer"), body);
}

ApiCall apicall::markWaybillReceived(const QString &waybillId, const std::optional<QString> &staffId,
                                     const std::optional<QString> &staffName, const QJsonArray &batches)
{
    // Unlike the optional keys elsewhere, both receiver keys always go out,
    // null when the receiver is not known.
    QJsonObject body{{QStringLiteral("received_by_staff_id"), textOrNull(staffId)},
                     {QStringLiteral("received_by_staff_name"), textOrNull(staffName)}};
    // An empty array is not sent as "batches": [] but dropped, so a receipt without batch details
    // carries the two receiver keys alone.
    if (!batches.isEmpty())
        body.insert(QStringLiteral("batches"), batches);
    return apicall::make("receive_waybill", "POST", inventoryPath(QStringLiteral("waybills/") + waybillId, "/receive/"),
                         QStringLiteral("waybill receipt"), body);
}

ApiCall apicall::dispatchWaybill(const QJsonObject &payload)
{
    // The ref serves only the label, while the payload is sent whole. A ref of "W7" gives
    // "dispatch W7"; if the key is missing or not text, toString() yields an empty string and the
    // label ends after "dispatch ".
    const QString ref = payload.value(QStringLiteral("ref")).toString();
    // No waybill id goes into the path, unlike the receipt, so the payload alone has to tell the
    // service which waybill is meant.
    return apicall::make("dispatch_waybill", "POST", inventoryPath(QStringLiteral("waybills"), "/dispatch/"),
                         QStringLiteral("dispatch ") + ref, payload);
}

// Unit returns and product returns have separate paths, and the payload is not looked at here. The
// caller must therefore pick the right one of the two functions.
ApiCall apicall::processReturn(const QJsonObject &payload)
{
    return apicall::make("process_return", "POST", inventoryPath(QStringLiteral("returns"), "/process/"),
                         QStringLiteral("unit return"), payload);
}

ApiCall apicall::processProductReturn(const QJsonObject &payload)
{
    return apicall::make("process_product_return", "POST",
                         inventoryPath(QStringLiteral("product-returns"), "/process/"),
                         QStringLiteral("product return"), payload);
}

// --- items ---

QCoro::Task<> ApiClient::pushInventoryItem(QJsonObject payload)
{
    // Items sit at the root of the inventory path, with no collection name of their own. That is
    // why the paths below an item start with its bare id.
    co_await call("POST", QStringLiteral("/api/inventory/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchInventory()
{
    return fetchAllPages(QStringLiteral("/api/inventory/"));
}

QCoro::Task<> ApiClient::archiveInventoryItemRemote(QString itemId)
{
    co_await perform(apicall::archiveInventoryItem(itemId));
}

QCoro::Task<QJsonObject> ApiClient::deductInventoryFefoRemote(QString itemId, qint64 qty, QString kind,
                                                              QString note, std::optional<QString> locationId)
{
    // The description outlives the send because its path is needed once more, to check that the
    // reply is an object.
    const ApiCall described = apicall::deductInventoryFefo(itemId, qty, kind, note, locationId);
    co_return requireObject(co_await perform(described), described.path);
}

QCoro::Task<> ApiClient::recordInventoryLossRemote(QString itemId, qint64 qty, QString reason,
                                                   QString note)
{
    // No location is passed on, and this method has no parameter for one; a loss at a given
    // location needs the description built directly.
    co_await perform(apicall::recordInventoryLoss(itemId, qty, reason, note));
}

// --- stock batches ---

QCoro::Task<> ApiClient::pushInventoryBatch(QString itemId, QJsonObject payload)
{
    // A batch is received once: every attempt carries one key of its own,
    // so that a push the service stored while its answer was lost is not
    // applied again over what was taken from the batch since.
    ApiRequest request;
    // The request is filled in field by field, unlike the other pushes here, so that the key can
    // be set along with method, path and body.
    request.method = "POST";
    request.path = inventoryPath(itemId, "/batches/");
    // The key must be read before the payload is moved from in the next statement, or the id could
    // already be gone. An id of "b1" gives "batch-received-b1" on each attempt, which is what ties
    // a repeat to the first push. The payload must hold its id as text: without it the key is the
    // bare prefix, the same for all such batches.
    request.idempotencyKey = "batch-received-" + payload.value(QLatin1String("id")).toString().toUtf8();
    request.json = QJsonValue(std::move(payload));
    // The request is given away here and must not be used afterwards.
    co_await send(std::move(request));
}

QCoro::Task<QJsonObject> ApiClient::fetchInventoryItem(QString itemId)
{
    const QString path = inventoryPath(itemId, "/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<> ApiClient::updateInventoryBatchRemote(QString batchId, QJsonObject changes)
{
    co_await perform(apicall::updateInventoryBatch(batchId, changes));
}

QCoro::Task<> ApiClient::transferBatchRemote(QString batchId, QJsonObject payload)
{
    co_await perform(apicall::transferBatch(batchId, payload));
}

// --- device units ---

QCoro::Task<> ApiClient::pushDeviceUnit(QString itemId, QJsonObject payload)
{
    co_await call("POST", inventoryPath(itemId, "/units/"), payload);
}

QCoro::Task<> ApiClient::createSoldDeviceUnitRemote(QString itemId, QJsonObject payload)
{
    // Creates the unit under its item, so the path holds the item's id. For a unit the service
    // already has, sellDeviceUnitRemote names the unit in the path and sends only the sale.
    co_await call("POST", inventoryPath(itemId, "/units/sold/"), payload);
}

QCoro::Task<> ApiClient::sellDeviceUnitRemote(QString unitId, QString saleId)
{
    co_await perform(apicall::sellDeviceUnit(unitId, saleId));
}

QCoro::Task<> ApiClient::restockUnitRemote(QString unitId)
{
    co_await perform(apicall::restockUnit(unitId));
}

QCoro::Task<> ApiClient::writeOffUnitRemote(QString unitId)
{
    co_await perform(apicall::writeOffUnit(unitId));
}

QCoro::Task<> ApiClient::markUnitDamagedRemote(QString unitId)
{
    co_await perform(apicall::markUnitDamaged(unitId));
}

QCoro::Task<> ApiClient::transferUnitRemote(QString unitId, QString toLocationId, QString note)
{
    // The arguments keep the order unit, destination, note; all three are strings, so the compiler
    // would not notice two of them swapped.
    co_await perform(apicall::transferUnit(unitId, toLocationId, note));
}

// --- categories, unit types and services ---

QCoro::Task<> ApiClient::pushInventoryCategory(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/inventory/categories/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchInventoryCategories()
{
    return fetchAllPages(QStringLiteral("/api/inventory/categories/"));
}

QCoro::Task<> ApiClient::deleteInventoryCategoryRemote(QString categoryId)
{
    // The reply is dropped, as in the other Task<> methods that use perform(): the caller learns
    // that the call finished or gets the exception, nothing more.
    co_await perform(apicall::deleteInventoryCategory(categoryId));
}

QCoro::Task<> ApiClient::pushInventoryUnit(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/inventory/unit-types/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchInventoryUnits()
{
    return fetchAllPages(QStringLiteral("/api/inventory/unit-types/"));
}

QCoro::Task<> ApiClient::deleteInventoryUnitRemote(QString unitTypeId)
{
    co_await perform(apicall::deleteInventoryUnit(unitTypeId));
}

QCoro::Task<> ApiClient::pushService(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/inventory/services/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchServices()
{
    return fetchAllPages(QStringLiteral("/api/inventory/services/"));
}

// --- returns and waybills ---

QCoro::Task<> ApiClient::processReturnRemote(QJsonObject payload)
{
    co_await perform(apicall::processReturn(payload));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchDeviceReturns()
{
    // Reads the collection to whose "process/" path processReturn posts, following the pages to
    // gather the whole list.
    return fetchAllPages(QStringLiteral("/api/inventory/returns/"));
}

QCoro::Task<> ApiClient::processProductReturnRemote(QJsonObject payload)
{
    co_await perform(apicall::processProductReturn(payload));
}

QCoro::Task<> ApiClient::pushWaybill(QJsonObject payload)
{
    // Posts the waybill to the collection itself, whereas apicall::dispatchWaybill posts to
    // "dispatch/" below it; they are separate requests with separate payloads.
    co_await call("POST", QStringLiteral("/api/inventory/waybills/"), payload);
}

QCoro::Task<> ApiClient::markWaybillReceivedRemote(QString waybillId, std::optional<QString> staffId,
                                                   std::optional<QString> staffName)
{
    // Either receiver value may be missing on its own, and each then goes out as null. No batches
    // are named on this route, so a caller with batch details must use the description.
    co_await perform(apicall::markWaybillReceived(waybillId, staffId, staffName));
}
