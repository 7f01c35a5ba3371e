/*
 * Reads device units, their history events and the returns of devices and products from field
 * sources, and writes them back as JSON. The fromJson methods pass through fromFields, so a record
 * follows the same rules whichever source it comes from. One table translates a unit's status to
 * text and back, and both directions fall back to in stock. The readers accept several spellings
 * of a reference, while toJson writes one of them, so what is written can be read again. A small
 * helper shortens serial numbers.
 */
#include "shared/models/device_unit.h"

#include "shared/models/json_read.h"

#include <array>

using namespace jsonread;

namespace {

// Pairs a status with the text it is stored as. Both conversions search the same table, so a new
// status needs its entry here and a larger array size; without the entry it would be written as
// "in_stock" and lose its meaning.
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
QString requireIdText(const jsonread::FieldSource &json, Keys keys)
{
    // The kind is checked on the raw value before it is turned into text, because a conversion
    // alone could let a boolean or a list through as an id. A null is refused as well.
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
    // Reached only for a status that has no entry in the table.
    return QStringLiteral("in_stock");
}

DeviceUnitStatus DeviceUnitStatusExt::fromString(const QString &text)
{
    // The match is exact and case-sensitive: "sold" gives sold, but "Sold" or an unknown text
    // falls through to inStock. A unit with a status this table does not know is therefore treated
    // as in stock.
    for (const StatusText &s : statusTexts) {
        if (text == QLatin1StringView(s.text))
            return s.status;
    }
    return DeviceUnitStatus::inStock;
}

DeviceUnit DeviceUnit::fromFields(const jsonread::FieldSource &src)
{
    // Only the id and the two record times are required. Receiving and selling times are optional,
    // since a unit may have neither recorded.
    DeviceUnit u;
    u.id = requireString(src, {"id"});
    u.itemId = string(src, {"item_id", "itemId"});
    u.locationId = optString(src, {"location_id", "location", "locationId"});
    u.serialNo = string(src, {"serial_no", "serialNo"});
    u.modelNo = string(src, {"model_no", "modelNo"});
    // Specs arrive as a JSON map but are kept as a list of name and value pairs. The map is walked
    // in sorted key order, so the list follows the names and not the order in which they were
    // entered.
    const QJsonObject specs = object(src, {"specs"});
    for (auto it = specs.begin(); it != specs.end(); ++it) {
        // One value that is not text, such as a number, rejects the whole unit instead of being
        // dropped or converted.
        if (!it.value().isString())
            fail({"specs"}, "a map of text");
        u.specs.append({it.key(), it.value().toString()});
    }
    u.condition = string(src, {"condition"}, QStringLiteral("new"));
    // Both prices stay optional so that a unit with no price of its own can be told apart from one
    // priced at 0.
    u.costPrice = optNumber(src, {"cost_price"});
    u.sellingPrice = optNumber(src, {"selling_price"});
    // Two fallbacks work together here: a missing status is read as "in_stock", and fromString
    // turns an unknown one into inStock.
    u.status = DeviceUnitStatusExt::fromString(string(src, {"status"}, QStringLiteral("in_stock")));
    u.saleId = optString(src, {"sale_id", "saleId"});
    u.receivedAt = optDateTime(src, {"received_at"});
    u.soldAt = optDateTime(src, {"sold_at"});
    u.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    u.updatedAt = requireDateTime(src, {"updated_at", "updatedAt"});
    return u;
}

DeviceUnit DeviceUnit::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject DeviceUnit::toJson() const
{
    // Inserting into a map keeps one value per name, so if the list holds a name twice, the later
    // value is the one written.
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
    // Only the location can be changed this way; when the changes carry none, the unit keeps its
    // own. The change time is set to now in both cases, so even a call with no changes gives a
    // copy that differs from the original.
    DeviceUnit copy = *this;
    if (c.locationId)
        copy.locationId = *c.locationId;
    copy.updatedAt = nowLocal();
    return copy;
}

DeviceUnitEvent DeviceUnitEvent::fromFields(const jsonread::FieldSource &src)
{
    // The id may arrive as a number but is held as text, so toJson writes it back as text. The
    // kind is required because an event without it would not say what happened.
    DeviceUnitEvent e;
    e.id = requireIdText(src, {"id"});
    e.unitId = string(src, {"unit_id", "unitId"});
    e.kind = requireString(src, {"kind"});
    // Three spellings are accepted for each end of a move; toJson writes the one ending in "_id".
    // Either end may be absent.
    e.fromLocationId = optString(src, {"from_location", "from_location_id", "fromLocationId"});
    e.toLocationId = optString(src, {"to_location", "to_location_id", "toLocationId"});
    e.note = string(src, {"note"});
    e.staffId = optString(src, {"staff_id", "staffId"});
    e.staffName = optString(src, {"staff_name", "staffName"});
    e.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return e;
}

DeviceUnitEvent DeviceUnitEvent::fromJson(const QJsonObject &json)
{
    return fromFields(json);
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

DeviceReturn DeviceReturn::fromFields(const jsonread::FieldSource &src)
{
    // The kind must be given here, unlike in ProductReturn, where a missing one is read as
    // "return".
    DeviceReturn r;
    r.id = requireString(src, {"id"});
    r.originalUnitId = string(src, {"original_unit", "original_unit_id", "originalUnitId"});
    // Links to the original sale, the replacement unit and the exchange sale are optional, while
    // the returned unit's id is plain text that may be empty. Callers must test the optional links
    // before using them.
    r.originalSaleId = optString(src, {"original_sale", "original_sale_id", "originalSaleId"});
    r.replacementUnitId = optString(src, {"replacement_unit", "replacement_unit_id", "replacementUnitId"});
    r.kind = requireString(src, {"kind"});
    r.refundAmount = number(src, {"refund_amount"});
    r.costReversed = number(src, {"cost_reversed"});
    r.exchangeSaleId = optString(src, {"exchange_sale", "exchange_sale_id", "exchangeSaleId"});
    r.reason = string(src, {"reason"});
    r.note = string(src, {"note"});
    r.staffId = optString(src, {"staff_id", "staffId"});
    r.staffName = optString(src, {"staff_name", "staffName"});
    r.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return r;
}

DeviceReturn DeviceReturn::fromJson(const QJsonObject &json)
{
    return fromFields(json);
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

ProductReturn ProductReturn::fromFields(const jsonread::FieldSource &src)
{
    ProductReturn r;
    r.id = requireString(src, {"id"});
    r.bizId = string(src, {"biz_id", "bizId"});
    r.itemId = string(src, {"item_id", "itemId"});
    r.itemName = string(src, {"item_name", "itemName"});
    // A row without a quantity counts as one piece.
    r.qty = int32(src, {"qty"}, 1);
    r.refundAmount = number(src, {"refund_amount"});
    r.costReversed = number(src, {"cost_reversed"});
    r.restocked = flag(src, {"restocked"});
    r.originalSaleId = optString(src, {"original_sale", "original_sale_id", "originalSaleId"});
    // The index is optional because 0 is a usable position; a plain number defaulting to 0 could
    // not tell it from no index at all.
    r.originalSaleItemIndex = optInt32(src, {"original_sale_item_index", "originalSaleItemIndex"});
    r.kind = string(src, {"kind"}, QStringLiteral("return"));
    r.exchangeSaleId = optString(src, {"exchange_sale", "exchange_sale_id", "exchangeSaleId"});
    r.reason = string(src, {"reason"});
    r.note = string(src, {"note"});
    r.staffId = optString(src, {"staff_id", "staffId"});
    r.staffName = optString(src, {"staff_name", "staffName"});
    r.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return r;
}

ProductReturn ProductReturn::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject ProductReturn::toJson() const
{
    // The item index has its own null handling: an index of 0 is written as 0, and a missing one
    // as JSON null. Writing 0 for both would tie the return to a line nobody chose.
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

QString serialTail(const QString &serialNo)
{
    // Spaces around the serial are removed first, so they neither count towards the length nor
    // show up in the result.
    const QString serial = serialNo.trimmed();
    // Four characters or fewer are returned whole, and an empty serial stays empty. Shortening
    // four would save nothing, since the mark and three characters are also four long: "1234"
    // stays as it is, while "AB12345" becomes "…345".
    if (serial.size() <= 4)
        return serial;
    return QStringLiteral("…") + serial.right(3);
}
