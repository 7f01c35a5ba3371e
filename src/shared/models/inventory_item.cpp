/*
 * Maps items, categories, units, batches and stock movements from their rows, and works out the
 * figures that aren't stored: the price to charge, the margin, the expiry state and the signed
 * effect of a movement. Categories and units share one pair of templates. The movement figure
 * combines the event's kind, its places and its note, because the stored quantity doesn't tell the
 * direction; leftForTransit and notedChange settle the cases that the kind alone leaves open.
 */
#include "shared/models/inventory_item.h"

#include "shared/models/json_read.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

using namespace jsonread;

InventoryItem InventoryItem::fromFields(const jsonread::FieldSource &src)
{
    InventoryItem i;
    i.id = requireString(src, {"id"});
    i.bizId = string(src, {"biz_id", "bizId"});
    i.name = requireString(src, {"name"});
    i.category = string(src, {"category"}, QStringLiteral("Other"));
    i.brand = string(src, {"brand"});
    i.type = string(src, {"type"});
    i.size = string(src, {"size"});
    i.color = string(src, {"color"});
    i.barcode = string(src, {"barcode"});
    i.description = string(src, {"description"});
    i.piecesPerCarton = int32(src, {"pieces_per_carton", "piecesPerCarton"}, 1);
    i.unit = string(src, {"unit"}, QStringLiteral("Unit"));
    // The quantity is read as a required value, whereas the carton size and the low-stock level
    // have fallbacks of 1 and 5.
    i.qty = requireInt32(src, {"qty"});
    i.costPrice = number(src, {"cost_price", "costPrice"});
    i.sellingPrice = number(src, {"selling_price", "sellingPrice"});
    i.wholesalePrice = number(src, {"wholesale_price", "wholesalePrice"});
    i.lowAlert = int32(src, {"low_alert", "lowAlert"}, 5);
    i.isSerialized = flag(src, {"is_serialized"});
    i.captureSerialAtSale = flag(src, {"capture_serial_at_sale"});
    i.requireSerialAtSale = flag(src, {"require_serial_at_sale"});
    i.isRawMaterial = flag(src, {"is_raw_material"});
    i.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    // Unlike an employee's, an item's change time has no creation time to fall back on, so the row
    // must carry it.
    i.updatedAt = requireDateTime(src, {"updated_at", "updatedAt"});
    return i;
}

InventoryItem InventoryItem::fromJson(const QJsonObject &json)
{
    return fromFields(json);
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

// Tests whether a change is present, not what it holds: a quantity of 0 or an empty barcode is
// written to the copy, and an absent one keeps the old value. The copy gets a new updatedAt in
// either case.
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

// A wholesale price of 0 means none is set, so the selling price applies. With 100 selling and 80
// wholesale, a wholesale sale pays 80; with 0 wholesale it pays 100.
double InventoryItem::priceFor(bool wholesale) const
{
    return wholesale && wholesalePrice > 0 ? wholesalePrice : sellingPrice;
}

// Profit as a share of the selling price, not of the cost: sold at 200 and bought at 150 gives 25.
// A loss is negative: bought at 225 it is -12.5, rounded to -13.
int InventoryItem::marginPercent() const
{
    // Written as a negation so that NaN is caught along with zero and negative prices; otherwise
    // the division could give a value that has no int form.
    if (!(sellingPrice > 0))
        return 0;
    // std::round takes halves away from zero, as the margin figure should.
    return int(std::round((sellingPrice - costPrice) / sellingPrice * 100));
}

// Categories and units are the same four-field row in two tables.
template <typename Row>
static Row readNamedRow(const jsonread::FieldSource &json)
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

InventoryCategory InventoryCategory::fromFields(const jsonread::FieldSource &src)
{
    return readNamedRow<InventoryCategory>(src);
}

InventoryCategory InventoryCategory::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject InventoryCategory::toJson() const
{
    return writeNamedRow(*this);
}

InventoryUnit InventoryUnit::fromFields(const jsonread::FieldSource &src)
{
    return readNamedRow<InventoryUnit>(src);
}

InventoryUnit InventoryUnit::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject InventoryUnit::toJson() const
{
    return writeNamedRow(*this);
}

InventoryBatch InventoryBatch::fromFields(const jsonread::FieldSource &src)
{
    InventoryBatch b;
    b.id = requireString(src, {"id"});
    b.itemId = string(src, {"item_id", "itemId"});
    b.locationId = optString(src, {"location_id", "location", "locationId"});
    b.qty = requireInt32(src, {"qty"});
    b.expiryDate = optDateTime(src, {"expiry_date"});
    b.costPrice = optNumber(src, {"cost_price"});
    b.batchNo = optString(src, {"batch_no", "batchNo"});
    b.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    b.updatedAt = requireDateTime(src, {"updated_at", "updatedAt"});
    return b;
}

InventoryBatch InventoryBatch::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

// The expiry is written by the date writer and not the date-time one; the two expiry checks below
// use only the start of its day.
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

// A batch counts as expired once its expiry day has begun: with an expiry of 10 May it is false
// late on 9 May and true on the morning of 10 May. A batch without an expiry date never expires.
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
    // Dropping the fraction makes the window wider than seven exact days: 7 days 23 hours ahead
    // gives 7 and counts, 8 days doesn't. A start of day 23 hours ago gives 0, so on the expiry
    // day itself this can be true together with isExpired.
    const qint64 days = until / usecsPerDay; // integer division rounds toward zero
    return days >= 0 && days <= 7;
}

StockMovement StockMovement::fromFields(const jsonread::FieldSource &src)
{
    StockMovement m;
    m.itemId = requireString(src, {"item_id"});
    m.itemName = string(src, {"item_name"}, QStringLiteral("(deleted item)"));
    m.itemUnit = string(src, {"item_unit"}, QStringLiteral("Unit"));
    m.kind = requireString(src, {"kind"});
    m.qty = int32(src, {"qty"});
    m.fromLocationId = optString(src, {"from_location_id"});
    m.toLocationId = optString(src, {"to_location_id"});
    m.note = string(src, {"note"});
    m.staffName = optString(src, {"staff_name"});
    m.createdAt = requireDateTime(src, {"created_at"});
    m.batchLocationId = optString(src, {"batch_location_id"});
    return m;
}

// A transfer is still on its way when it names no destination, or when it names one but its note,
// less outer spaces, is the dispatch note. change relies on this to avoid adding stock at the
// destination too early.
bool StockMovement::leftForTransit() const
{
    return kind == u"transferred" && (!toLocationId || note.trimmed() == dispatchNote());
}

namespace {

// The change a correction's note records, new less old: the whole note is
// "old → new" (or "old -> new"), or a label and a colon before it ("Stock
// correction: 40 → 35"). A note that names something (a take's "Production
// — Garri Pack 1->2kg") is no correction whatever the name holds: the
// numbers end the note and the label holds no "—" before a name.
std::optional<qint64> notedChange(const QString &note)
{
    // Static, so the pattern is compiled once, on the first call. The anchors make the whole note
    // match, which is why text after the second number rules it out.
    static const QRegularExpression arrow(
        QStringLiteral("^\\s*(?:[^:—]*:)?\\s*(-?\\d+)\\s*(?:→|->)\\s*(-?\\d+)\\s*$"));
    const QRegularExpressionMatch match = arrow.match(note);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern sets no limit on digits, so a number may not fit 64 bits; such a note is then
    // treated as recording no change.
    bool okBefore = false;
    bool okAfter = false;
    const qint64 before = match.captured(1).toLongLong(&okBefore);
    const qint64 after = match.captured(2).toLongLong(&okAfter);
    if (!okBefore || !okAfter)
        return std::nullopt;
    return after - before;
}

} // namespace

// Gives the signed effect on the stock of one place, or on the whole stock when place is empty. A
// finished transfer of 10 from A to B is -10 at A, +10 at B, 0 at C and 0 overall. The quantity is
// widened before its sign is dropped, since the lowest int has no positive counterpart in 32 bits.
qint64 StockMovement::change(const std::optional<QString> &place) const
{
    // The quantity is stored without a sign: the kind says which way it went.
    const qint64 amount = std::llabs(qint64(qty));
    // At a place, an event of a batch held elsewhere is a move into it, or
    // nothing to it.
    const std::optional<QString> &heldAt = batchLocationId ? batchLocationId : fromLocationId;
    // Must come before the checks by kind, or a sale at one place would lower the stock of
    // another. With no holding place known, the event goes on to those checks as if it belonged to
    // the place asked about.
    if (place && heldAt && *heldAt != *place)
        return kind == u"transferred" && toLocationId == place && !leftForTransit() ? amount : 0;
    if (kind == u"received")
        return amount;
    if (kind == u"sold" || kind == u"damaged" || kind == u"written_off")
        return -amount;
    // Goods on their way have left the sender and reached nobody, so they lower the overall figure
    // too; once finished, a transfer cancels out there.
    if (kind == u"transferred")
        return place || leftForTransit() ? -amount : 0;
    if (kind == u"adjusted") {
        // A correction notes the quantity before and after; a take (a run's
        // or a cook's materials, a count below the stock spread over
        // several batches) took its quantity. An event without a quantity
        // is read from its note alone.
        const std::optional<qint64> noted = notedChange(note);
        // With no quantity, the note gives both size and direction: "40 → 35" yields -5, and a
        // note that can't be read yields 0.
        if (amount == 0)
            return noted.value_or(0);
        // With a quantity, the note decides only the direction. A quantity of 5 noted "35 → 40"
        // gives +5; with no readable note, or one that shows no rise, it gives -5.
        return noted && *noted > 0 ? amount : -amount;
    }
    // A kind not handled above has no effect on the stock figure.
    return 0;
}

StockMovement StockMovement::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}
