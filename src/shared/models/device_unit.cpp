#include "shared/models/device_unit.h"

#include "shared/models/json_read.h"

#include <array>

using namespace jsonread;

namespace {

struct StatusText
{
    DeviceUnitStatus status;
    const char *text;
};

// In declaration order: fromString takes the first match.
constexpr std::array<StatusText, 8> statusTexts{{
    {DeviceUnitStatus::inStock, "in_stock"},
    {DeviceUnitStatus::reserved, "reserved"},
    {DeviceUnitStatus::sold, "sold"},
    {DeviceUnitStatus::returned, "returned"},
    {DeviceUnitStatus::inRepair, "in_repair"},
    {DeviceUnitStatus::swappedOut, "swapped_out"},
    {DeviceUnitStatus::damaged, "damaged"},
    {DeviceUnitStatus::writtenOff, "written_off"},
}};

// Ids of history events may come from the service as numbers; any other
// kind (a boolean, a list, a map) is no id.
QString requireIdText(const QJsonObject &json, Keys keys)
{
    const QJsonValue v = pick(json, keys);
    if (!v.isString() && !v.isDouble())
        fail(keys, "text or a number");
    return textOf(json, keys);
}

} // namespace

QString DeviceUnitStatusExt::value(DeviceUnitStatus status)
{
    for (const StatusText &s : statusTexts) {
        if (s.status == status)
            return QString::fromLatin1(s.text);
    }
    return QStringLiteral("in_stock");
}

DeviceUnitStatus DeviceUnitStatusExt::fromString(const QString &text)
{
    for (const StatusText &s : statusTexts) {
        if (text == QLatin1StringView(s.text))
            return s.status;
    }
    return DeviceUnitStatus::inStock;
}

DeviceUnit DeviceUnit::fromJson(const QJsonObject &json)
{
    DeviceUnit u;
    u.id = requireString(json, {"id"});
    u.itemId = string(json, {"item_id", "itemId"});
    u.locationId = optString(json, {"location_id", "location", "locationId"});
    u.serialNo = string(json, {"serial_no", "serialNo"});
    u.modelNo = string(json, {"model_no", "modelNo"});
    const QJsonObject specs = object(json, {"specs"});
    for (auto it = specs.begin(); it != specs.end(); ++it) {
        if (!it.value().isString())
            fail({"specs"}, "a map of text");
        u.specs.append({it.key(), it.value().toString()});
    }
    u.condition = string(json, {"condition"}, QStringLiteral("new"));
    u.costPrice = optNumber(json, {"cost_price"});
    u.sellingPrice = optNumber(json, {"selling_price"});
    u.status = DeviceUnitStatusExt::fromString(string(json, {"status"}, QStringLiteral("in_stock")));
    u.saleId = optString(json, {"sale_id", "saleId"});
    u.receivedAt = optDateTime(json, {"received_at"});
    u.soldAt = optDateTime(json, {"sold_at"});
    u.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    u.updatedAt = requireDateTime(json, {"updated_at", "updatedAt"});
    return u;
}

QJsonObject DeviceUnit::toJson() const
{
    QJsonObject specsMap;
    for (const auto &[name, value] : specs)
        specsMap.insert(name, value);
    return {
        {"id", id},
        {"item_id", itemId},
        {"location_id", jsonwrite::optString(locationId)},
        {"serial_no", serialNo},
        {"model_no", modelNo},
        {"specs", specsMap},
        {"condition", condition},
        {"cost_price", jsonwrite::optNumber(costPrice)},
        {"selling_price", jsonwrite::optNumber(sellingPrice)},
        {"status", DeviceUnitStatusExt::value(status)},
        {"sale_id", jsonwrite::optString(saleId)},
        {"received_at", jsonwrite::optDateTime(receivedAt)},
        {"sold_at", jsonwrite::optDateTime(soldAt)},
        {"created_at", jsonwrite::dateTime(createdAt)},
        {"updated_at", jsonwrite::dateTime(updatedAt)},
    };
}

DeviceUnit DeviceUnit::copyWith(const Changes &c) const
{
    DeviceUnit copy = *this;
    if (c.locationId)
        copy.locationId = *c.locationId;
    copy.updatedAt = nowLocal();
    return copy;
}

DeviceUnitEvent DeviceUnitEvent::fromJson(const QJsonObject &json)
{
    DeviceUnitEvent e;
    e.id = requireIdText(json, {"id"});
    e.unitId = string(json, {"unit_id", "unitId"});
    e.kind = requireString(json, {"kind"});
    e.fromLocationId = optString(json, {"from_location", "from_location_id", "fromLocationId"});
    e.toLocationId = optString(json, {"to_location", "to_location_id", "toLocationId"});
    e.note = string(json, {"note"});
    e.staffId = optString(json, {"staff_id", "staffId"});
    e.staffName = optString(json, {"staff_name", "staffName"});
    e.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return e;
}

QJsonObject DeviceUnitEvent::toJson() const
{
    return {
        {"id", id},
        {"unit_id", unitId},
        {"kind", kind},
        {"from_location_id", jsonwrite::optString(fromLocationId)},
        {"to_location_id", jsonwrite::optString(toLocationId)},
        {"note", note},
        {"staff_id", jsonwrite::optString(staffId)},
        {"staff_name", jsonwrite::optString(staffName)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

DeviceReturn DeviceReturn::fromJson(const QJsonObject &json)
{
    DeviceReturn r;
    r.id = requireString(json, {"id"});
    r.originalUnitId = string(json, {"original_unit", "original_unit_id", "originalUnitId"});
    r.originalSaleId = optString(json, {"original_sale", "original_sale_id", "originalSaleId"});
    r.replacementUnitId = optString(json, {"replacement_unit", "replacement_unit_id", "replacementUnitId"});
    r.kind = requireString(json, {"kind"});
    r.refundAmount = number(json, {"refund_amount"});
    r.costReversed = number(json, {"cost_reversed"});
    r.exchangeSaleId = optString(json, {"exchange_sale", "exchange_sale_id", "exchangeSaleId"});
    r.reason = string(json, {"reason"});
    r.note = string(json, {"note"});
    r.staffId = optString(json, {"staff_id", "staffId"});
    r.staffName = optString(json, {"staff_name", "staffName"});
    r.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return r;
}

QJsonObject DeviceReturn::toJson() const
{
    return {
        {"id", id},
        {"original_unit_id", originalUnitId},
        {"original_sale_id", jsonwrite::optString(originalSaleId)},
        {"replacement_unit_id", jsonwrite::optString(replacementUnitId)},
        {"kind", kind},
        {"refund_amount", refundAmount},
        {"cost_reversed", costReversed},
        {"exchange_sale_id", jsonwrite::optString(exchangeSaleId)},
        {"reason", reason},
        {"note", note},
        {"staff_id", jsonwrite::optString(staffId)},
        {"staff_name", jsonwrite::optString(staffName)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

ProductReturn ProductReturn::fromJson(const QJsonObject &json)
{
    ProductReturn r;
    r.id = requireString(json, {"id"});
    r.bizId = string(json, {"biz_id", "bizId"});
    r.itemId = string(json, {"item_id", "itemId"});
    r.itemName = string(json, {"item_name", "itemName"});
    r.qty = int(integer(json, {"qty"}, 1));
    r.refundAmount = number(json, {"refund_amount"});
    r.costReversed = number(json, {"cost_reversed"});
    r.restocked = flag(json, {"restocked"});
    r.originalSaleId = optString(json, {"original_sale", "original_sale_id", "originalSaleId"});
    if (const auto index = optInteger(json, {"original_sale_item_index", "originalSaleItemIndex"}))
        r.originalSaleItemIndex = int(*index);
    r.kind = string(json, {"kind"}, QStringLiteral("return"));
    r.exchangeSaleId = optString(json, {"exchange_sale", "exchange_sale_id", "exchangeSaleId"});
    r.reason = string(json, {"reason"});
    r.note = string(json, {"note"});
    r.staffId = optString(json, {"staff_id", "staffId"});
    r.staffName = optString(json, {"staff_name", "staffName"});
    r.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return r;
}

QJsonObject ProductReturn::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"item_id", itemId},
        {"item_name", itemName},
        {"qty", qty},
        {"refund_amount", refundAmount},
        {"cost_reversed", costReversed},
        {"restocked", jsonwrite::flag(restocked)},
        {"original_sale_id", jsonwrite::optString(originalSaleId)},
        {"original_sale_item_index",
         originalSaleItemIndex ? QJsonValue(*originalSaleItemIndex) : QJsonValue(QJsonValue::Null)},
        {"kind", kind},
        {"exchange_sale_id", jsonwrite::optString(exchangeSaleId)},
        {"reason", reason},
        {"note", note},
        {"staff_id", jsonwrite::optString(staffId)},
        {"staff_name", jsonwrite::optString(staffName)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}
