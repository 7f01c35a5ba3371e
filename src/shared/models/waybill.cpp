/*
 * Converts waybills and their item lines between JSON and structs. Both fromJson methods pass
 * their object to fromFields, so there is a single set of reading rules, and the lines are read
 * and written by WaybillItem's own methods. Reading accepts several spellings of a key, but toJson
 * writes just the first one listed for it, so a record read with camelCase keys goes back out in
 * snake_case. A new field has to be added to both directions or it is lost on the way through.
 */
#include "shared/models/waybill.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

using namespace jsonread;

WaybillItem WaybillItem::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

WaybillItem WaybillItem::fromFields(const jsonread::FieldSource &json)
{
    WaybillItem i;
    i.itemId = optString(json, {"item_id", "itemId"});
    i.name = string(json, {"name"});
    i.qty = exactInt32(json, {"qty"});
    i.unit = string(json, {"unit"}, QStringLiteral("Unit"));
    // Optional so that a line whose cost is not given stays distinct from one that cost 0.
    i.costPrice = optNumber(json, {"cost_price", "costPrice"});
    return i;
}

QJsonObject WaybillItem::toJson() const
{
    return {
        {"item_id", jsonwrite::optString(itemId)},
        {"name", name},
        {"qty", qty},
        {"unit", unit},
        {"cost_price", jsonwrite::optNumber(costPrice)},
    };
}

Waybill Waybill::fromFields(const jsonread::FieldSource &src)
{
    Waybill w;
    w.id = requireString(src, {"id"});
    w.bizId = string(src, {"biz_id", "bizId"});
    w.ref = string(src, {"ref"});
    // A location can come under three keys, one more than the other fields, and may be missing
    // altogether.
    w.fromLocationId = optString(src, {"from_location_id", "from_location", "fromLocationId"});
    w.fromSupplierName = string(src, {"from_supplier_name", "fromSupplierName"});
    w.toLocationId = optString(src, {"to_location_id", "to_location", "toLocationId"});
    w.items = lineList<WaybillItem>(src, {"items"});
    // A waybill that takes the fallback counts as still in transit.
    w.status = string(src, {"status"}, statusInTransit);
    w.note = string(src, {"note"});
    w.staffId = optString(src, {"staff_id", "staffId"});
    w.staffName = optString(src, {"staff_name", "staffName"});
    w.receivedByStaffId = optString(src, {"received_by_staff_id", "receivedByStaffId"});
    w.receivedByStaffName = optString(src, {"received_by_staff_name", "receivedByStaffName"});
    // May be absent, unlike created_at below, so a waybill can be read before anyone has received
    // it.
    w.receivedAt = optDateTime(src, {"received_at", "receivedAt"});
    w.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return w;
}

Waybill Waybill::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject Waybill::toJson() const
{
    // The lines are gathered in list order into an array first, since the object below takes JSON
    // values and not a list of structs.
    QJsonArray lines;
    for (const WaybillItem &item : items)
        lines.append(item.toJson());
    // Absent optionals go through the jsonwrite helpers instead of being left out, so the set of
    // keys is the same for each waybill.
    return {
        {"id", id},
        {"biz_id", bizId},
        {"ref", ref},
        {"from_location_id", jsonwrite::optString(fromLocationId)},
        {"from_supplier_name", fromSupplierName},
        {"to_location_id", jsonwrite::optString(toLocationId)},
        {"items", lines},
        {"status", status},
        {"note", note},
        {"staff_id", jsonwrite::optString(staffId)},
        {"staff_name", jsonwrite::optString(staffName)},
        {"received_by_staff_id", jsonwrite::optString(receivedByStaffId)},
        {"received_by_staff_name", jsonwrite::optString(receivedByStaffName)},
        {"received_at", jsonwrite::optDateTime(receivedAt)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}
