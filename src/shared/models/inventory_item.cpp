#include "shared/models/inventory_item.h"

#include "shared/models/json_read.h"

#include <cmath>

using namespace jsonread;

InventoryItem InventoryItem::fromJson(const QJsonObject &json)
{
    InventoryItem i;
    i.id = requireString(json, {"id"});
    i.bizId = string(json, {"biz_id", "bizId"});
    i.name = requireString(json, {"name"});
    i.category = string(json, {"category"}, QStringLiteral("Other"));
    i.brand = string(json, {"brand"});
    i.type = string(json, {"type"});
    i.size = string(json, {"size"});
    i.color = string(json, {"color"});
    i.barcode = string(json, {"barcode"});
    i.description = string(json, {"description"});
    i.piecesPerCarton = int(integer(json, {"pieces_per_carton", "piecesPerCarton"}, 1));
    i.unit = string(json, {"unit"}, QStringLiteral("Unit"));
    i.qty = int(requireInteger(json, {"qty"}));
    i.costPrice = number(json, {"cost_price", "costPrice"});
    i.sellingPrice = number(json, {"selling_price", "sellingPrice"});
    i.wholesalePrice = number(json, {"wholesale_price", "wholesalePrice"});
    i.lowAlert = int(integer(json, {"low_alert", "lowAlert"}, 5));
    i.isSerialized = flag(json, {"is_serialized"});
    i.captureSerialAtSale = flag(json, {"capture_serial_at_sale"});
    i.requireSerialAtSale = flag(json, {"require_serial_at_sale"});
    i.isRawMaterial = flag(json, {"is_raw_material"});
    i.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    i.updatedAt = requireDateTime(json, {"updated_at", "updatedAt"});
    return i;
}

QJsonObject InventoryItem::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"name", name},
        {"category", category},
        {"brand", brand},
        {"type", type},
        {"size", size},
        {"color", color},
        {"barcode", barcode},
        {"description", description},
        {"pieces_per_carton", piecesPerCarton},
        {"unit", unit},
        {"qty", qty},
        {"cost_price", costPrice},
        {"selling_price", sellingPrice},
        {"wholesale_price", wholesalePrice},
        {"low_alert", lowAlert},
        {"is_serialized", jsonwrite::flag(isSerialized)},
        {"capture_serial_at_sale", jsonwrite::flag(captureSerialAtSale)},
        {"require_serial_at_sale", jsonwrite::flag(requireSerialAtSale)},
        {"is_raw_material", jsonwrite::flag(isRawMaterial)},
        {"created_at", jsonwrite::dateTime(createdAt)},
        {"updated_at", jsonwrite::dateTime(updatedAt)},
    };
}

InventoryItem InventoryItem::copyWith(const Changes &c) const
{
    InventoryItem copy = *this;
    if (c.barcode)
        copy.barcode = *c.barcode;
    if (c.qty)
        copy.qty = *c.qty;
    if (c.sellingPrice)
        copy.sellingPrice = *c.sellingPrice;
    copy.updatedAt = nowLocal();
    return copy;
}

double InventoryItem::priceFor(bool wholesale) const
{
    return wholesale && wholesalePrice > 0 ? wholesalePrice : sellingPrice;
}

int InventoryItem::marginPercent() const
{
    if (!(sellingPrice > 0))
        return 0;
    // std::round takes halves away from zero, as the margin figure should.
    return int(std::round((sellingPrice - costPrice) / sellingPrice * 100));
}

// Categories and units are the same four-field row in two tables.
template <typename Row>
static Row readNamedRow(const QJsonObject &json)
{
    Row row;
    row.id = requireString(json, {"id"});
    row.bizId = string(json, {"biz_id", "bizId"});
    row.name = requireString(json, {"name"});
    row.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return row;
}

template <typename Row>
static QJsonObject writeNamedRow(const Row &row)
{
    return {
        {"id", row.id},
        {"biz_id", row.bizId},
        {"name", row.name},
        {"created_at", jsonwrite::dateTime(row.createdAt)},
    };
}

InventoryCategory InventoryCategory::fromJson(const QJsonObject &json)
{
    return readNamedRow<InventoryCategory>(json);
}

QJsonObject InventoryCategory::toJson() const
{
    return writeNamedRow(*this);
}

InventoryUnit InventoryUnit::fromJson(const QJsonObject &json)
{
    return readNamedRow<InventoryUnit>(json);
}

QJsonObject InventoryUnit::toJson() const
{
    return writeNamedRow(*this);
}

InventoryBatch InventoryBatch::fromJson(const QJsonObject &json)
{
    InventoryBatch b;
    b.id = requireString(json, {"id"});
    b.itemId = string(json, {"item_id", "itemId"});
    b.locationId = optString(json, {"location_id", "location", "locationId"});
    b.qty = int(requireInteger(json, {"qty"}));
    b.expiryDate = optDateTime(json, {"expiry_date"});
    b.costPrice = optNumber(json, {"cost_price"});
    b.batchNo = optString(json, {"batch_no", "batchNo"});
    b.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    b.updatedAt = requireDateTime(json, {"updated_at", "updatedAt"});
    return b;
}

QJsonObject InventoryBatch::toJson() const
{
    return {
        {"id", id},
        {"item_id", itemId},
        {"location_id", jsonwrite::optString(locationId)},
        {"qty", qty},
        {"expiry_date", jsonwrite::optDate(expiryDate)},
        {"cost_price", jsonwrite::optNumber(costPrice)},
        {"batch_no", jsonwrite::optString(batchNo)},
        {"created_at", jsonwrite::dateTime(createdAt)},
        {"updated_at", jsonwrite::dateTime(updatedAt)},
    };
}

bool InventoryBatch::isExpired() const
{
    if (!expiryDate)
        return false;
    return expiryDate->startOfDay() < nowLocal();
}

bool InventoryBatch::isExpiringSoon() const
{
    if (!expiryDate)
        return false;
    constexpr qint64 usecsPerDay = qint64(24) * 60 * 60 * 1000 * 1000;
    const qint64 until = expiryDate->startOfDay().toUsecsSinceEpoch() - nowLocal().toUsecsSinceEpoch();
    const qint64 days = until / usecsPerDay; // integer division rounds toward zero
    return days >= 0 && days <= 7;
}

StockMovement StockMovement::fromJson(const QJsonObject &json)
{
    StockMovement m;
    m.itemId = requireString(json, {"item_id"});
    m.itemName = string(json, {"item_name"}, QStringLiteral("(deleted item)"));
    m.itemUnit = string(json, {"item_unit"}, QStringLiteral("Unit"));
    m.kind = requireString(json, {"kind"});
    m.qty = int(integer(json, {"qty"}));
    m.fromLocationId = optString(json, {"from_location_id"});
    m.toLocationId = optString(json, {"to_location_id"});
    m.note = string(json, {"note"});
    m.staffName = optString(json, {"staff_name"});
    m.createdAt = requireDateTime(json, {"created_at"});
    return m;
}
