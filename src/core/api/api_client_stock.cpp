#include "core/api/api_client.h"

// Items, stock batches, device units, categories, unit types, services,
// returns and waybills, all under /api/inventory/.

namespace {

// Ids go into paths as they are: they are the device's own UUIDs.
QString inventoryPath(const QString &middle, const char *suffix)
{
    return QLatin1String("/api/inventory/") + middle + QLatin1String(suffix);
}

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

// --- items ---

QCoro::Task<> ApiClient::pushInventoryItem(QJsonObject payload)
{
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
    QJsonObject body{{QStringLiteral("qty"), qty}, {QStringLiteral("kind"), kind}, {QStringLiteral("note"), note}};
    if (locationId)
        body.insert(QStringLiteral("location_id"), *locationId);
    const QString path = inventoryPath(itemId, "/deduct/");
    co_return requireObject(co_await call("POST", path, body), path);
}

QCoro::Task<> ApiClient::recordInventoryLossRemote(QString itemId, qint64 qty, QString reason,
                                                   QString note)
{
    const QJsonObject body{{QStringLiteral("qty"), qty}, {QStringLiteral("reason"), reason},
                           {QStringLiteral("note"), note}};
    co_await call("POST", inventoryPath(itemId, "/record-loss/"), body);
}

// --- stock batches ---

QCoro::Task<> ApiClient::pushInventoryBatch(QString itemId, QJsonObject payload)
{
    co_await call("POST", inventoryPath(itemId, "/batches/"), payload);
}

QCoro::Task<> ApiClient::updateInventoryBatchRemote(QString batchId, QJsonObject changes)
{
    co_await call("PATCH", inventoryPath(QStringLiteral("batches/") + batchId, "/"), changes);
}

QCoro::Task<> ApiClient::transferBatchRemote(QString batchId, QString toLocationId, qint64 qty,
                                             QString note)
{
    const QJsonObject body{{QStringLiteral("to_location_id"), toLocationId}, {QStringLiteral("qty"), qty},
                           {QStringLiteral("note"), note}};
    co_await call("POST", inventoryPath(QStringLiteral("batches/") + batchId, "/transfer/"), body);
}

// --- device units ---

QCoro::Task<> ApiClient::pushDeviceUnit(QString itemId, QJsonObject payload)
{
    co_await call("POST", inventoryPath(itemId, "/units/"), payload);
}

QCoro::Task<> ApiClient::createSoldDeviceUnitRemote(QString itemId, QJsonObject payload)
{
    co_await call("POST", inventoryPath(itemId, "/units/sold/"), payload);
}

QCoro::Task<> ApiClient::sellDeviceUnitRemote(QString unitId, QString saleId)
{
    const QJsonObject body{{QStringLiteral("sale_id"), saleId}};
    co_await call("POST", inventoryPath(QStringLiteral("units/") + unitId, "/sell/"), body);
}

QCoro::Task<> ApiClient::restockUnitRemote(QString unitId)
{
    co_await call("POST", inventoryPath(QStringLiteral("units/") + unitId, "/restock/"));
}

QCoro::Task<> ApiClient::writeOffUnitRemote(QString unitId)
{
    const QJsonObject body{{QStringLiteral("note"), QString()}};
    co_await call("POST", inventoryPath(QStringLiteral("units/") + unitId, "/write-off/"), body);
}

QCoro::Task<> ApiClient::markUnitDamagedRemote(QString unitId)
{
    const QJsonObject body{{QStringLiteral("note"), QString()}};
    co_await call("POST", inventoryPath(QStringLiteral("units/") + unitId, "/mark-damaged/"), body);
}

QCoro::Task<> ApiClient::transferUnitRemote(QString unitId, QString toLocationId, QString note)
{
    const QJsonObject body{{QStringLiteral("to_location_id"), toLocationId}, {QStringLiteral("note"), note}};
    co_await call("POST", inventoryPath(QStringLiteral("units/") + unitId, "/transfer/"), body);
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
    co_await call("POST", QStringLiteral("/api/inventory/returns/process/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchDeviceReturns()
{
    return fetchAllPages(QStringLiteral("/api/inventory/returns/"));
}

QCoro::Task<> ApiClient::processProductReturnRemote(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/inventory/product-returns/process/"), payload);
}

QCoro::Task<> ApiClient::pushWaybill(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/inventory/waybills/"), payload);
}

QCoro::Task<> ApiClient::markWaybillReceivedRemote(QString waybillId, std::optional<QString> staffId,
                                                   std::optional<QString> staffName)
{
    // Unlike the optional keys elsewhere, both receiver keys always go out,
    // null when the receiver is not known.
    const QJsonObject body{{QStringLiteral("received_by_staff_id"), textOrNull(staffId)},
                           {QStringLiteral("received_by_staff_name"), textOrNull(staffName)}};
    co_await call("POST", inventoryPath(QStringLiteral("waybills/") + waybillId, "/receive/"), body);
}
