/*
 * Converts the records of a menu to and from JSON: services, combos and recipes with their lines,
 * and the line that tracks one item through a business day. A fromJson passes its object to
 * fromFields, so both ways in follow the same rules, and toJson writes snake_case keys that
 * fromFields accepts. The records themselves need an id and a creation or opening time, while
 * their component lines need nothing. Two methods go beyond conversion: linesSavedOver merges a
 * form's lines into the stored ones, and closedWith turns an open day line into a closed one.
 */
#include "shared/models/menu.h"

#include "shared/models/json_read.h"
#include "shared/models/lines_saved_over.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

using namespace jsonread;

// Works on a full copy and leaves this service as it was. Only the active state is taken from the
// changes, and when that is unset the result equals the original.
Service Service::copyWith(const Changes &c) const
{
    Service s = *this;
    if (c.active)
        s.active = *c.active;
    return s;
}

Service Service::fromFields(const jsonread::FieldSource &src)
{
    Service s;
    s.id = requireString(src, {"id"});
    s.bizId = string(src, {"biz_id", "bizId"});
    s.name = requireString(src, {"name"});
    s.emoji = string(src, {"emoji"}, defaultEmoji);
    s.category = string(src, {"category"});
    s.price = number(src, {"price"});
    s.costPrice = number(src, {"cost_price", "costPrice"});
    s.color = string(src, {"color"}, defaultColor);
    s.active = flagIntOnly(src, {"active"}, true);
    s.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return s;
}

Service Service::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject Service::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"name", name},
        {"emoji", emoji},
        {"category", category},
        {"price", price},
        {"cost_price", costPrice},
        {"color", color},
        {"active", jsonwrite::flag(active)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

// Lines are grouped by item id, and a group counts as changed when its quantities, units, number
// of lines or their order differ. With A×2 and B×1 stored, a form opened with A×2 and saved with
// A×3 and C×1 gives A×3, B×1, C×1: A is replaced in its place, B was never touched by the form,
// and C is new and goes last.
QList<ComboComponent> linesSavedOver(const QList<ComboComponent> &stored, const QList<ComboComponent> &opened,
                                     const QList<ComboComponent> &edited)
{
    // A line's name follows its item's and is no change of the line.
    return linesSavedOverBy(
        stored, opened, edited, [](const ComboComponent &line) { return line.itemId; },
        [](const ComboComponent &x, const ComboComponent &y) { return x.qty == y.qty && x.unit == y.unit; });
}

ComboComponent ComboComponent::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

ComboComponent ComboComponent::fromFields(const jsonread::FieldSource &json)
{
    // No key is required here, unlike in the records that own the lines, so an incomplete line
    // does not make its whole combo or recipe unreadable.
    ComboComponent c;
    c.itemId = string(json, {"item_id", "itemId"});
    c.name = string(json, {"name"});
    c.qty = number(json, {"qty"});
    c.unit = string(json, {"unit"}, defaultUnit);
    return c;
}

QJsonObject ComboComponent::toJson() const
{
    return {{"item_id", itemId}, {"name", name}, {"qty", qty}, {"unit", unit}};
}

// Serves combos and recipes alike, since both hold their lines as a list of ComboComponent. The
// order of the lines is kept.
static QJsonArray linesToJson(const QList<ComboComponent> &lines)
{
    QJsonArray out;
    for (const ComboComponent &line : lines)
        out << line.toJson();
    return out;
}

Combo Combo::fromFields(const jsonread::FieldSource &src)
{
    Combo c;
    c.id = requireString(src, {"id"});
    c.bizId = string(src, {"biz_id", "bizId"});
    c.name = string(src, {"name"});
    c.price = number(src, {"price"});
    c.active = flag(src, {"active"}, true);
    c.components = lineList<ComboComponent>(src, {"components"});
    c.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return c;
}

Combo Combo::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject Combo::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"name", name},
        {"price", price},
        {"active", jsonwrite::flag(active)},
        {"components", linesToJson(components)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

DishRecipe DishRecipe::fromFields(const jsonread::FieldSource &src)
{
    DishRecipe r;
    r.id = requireString(src, {"id"});
    r.bizId = string(src, {"biz_id", "bizId"});
    r.finishedItemId = string(src, {"finished_item_id", "finishedItemId"});
    r.finishedItemName = string(src, {"finished_item_name", "finishedItemName"});
    r.lines = lineList<DishRecipeLine>(src, {"lines"});
    r.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    // The creation keys close the list as a fallback: a recipe without an update time still passes
    // this required read and takes its creation time.
    r.updatedAt = requireDateTime(src, {"updated_at", "updatedAt", "created_at", "createdAt"});
    return r;
}

DishRecipe DishRecipe::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject DishRecipe::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"finished_item_id", finishedItemId},
        {"finished_item_name", finishedItemName},
        {"lines", linesToJson(lines)},
        {"created_at", jsonwrite::dateTime(createdAt)},
        {"updated_at", jsonwrite::dateTime(updatedAt)},
    };
}

// The opened quantity is read leniently: an integer as it is, or text that
// spells a whole number ("12"); anything else fails the read.
static qint64 openedQuantity(const jsonread::FieldSource &json)
{
    const Keys keys = {"opened_qty", "openedQty"};
    const QJsonValue v = pick(json, keys);
    if (v.isUndefined())
        return 0;
    // A number is read again through exactInteger with the same keys, so 12 passes and 12.5 fails
    // the read.
    if (v.isDouble())
        return exactInteger(json, keys);
    // Spaces around the digits are dropped, so " 12 " gives 12. Empty text, "12.5" and a number
    // too large for 64 bits leave ok false and fall through to the failure below.
    if (v.isString()) {
        bool ok = false;
        const qint64 parsed = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    // Nothing is returned after this call, so the function relies on fail never coming back.
    fail(keys, "a whole number");
}

// Fills a fresh DayLine instead of copying this one, so reason and note start at their defaults,
// and a field added to the struct must be added here too if it is to survive closing. The three
// quantities come from the caller and are not checked against each other.
DayLine DayLine::closedWith(bool carried, qint64 countedLeftover, qint64 expected, qint64 sold) const
{
    DayLine d;
    d.id = id;
    d.bizId = bizId;
    d.itemId = itemId;
    d.itemName = itemName;
    d.businessDate = businessDate;
    d.openedQty = openedQty;
    d.staffId = staffId;
    d.staffName = staffName;
    d.openedAt = openedAt;
    d.expectedQty = expected;
    d.closedQty = countedLeftover;
    // A negative sold figure is recorded as 0, but the wastage below keeps its sign: 10 expected
    // and 8 counted gives 2, while 12 counted gives -2.
    d.soldQty = std::max<qint64>(0, sold);
    d.wastageQty = expected - countedLeftover;
    d.carriedOver = carried;
    d.status = statusClosed;
    d.closedAt = nowLocal();
    return d;
}

DayLine DayLine::fromFields(const jsonread::FieldSource &src)
{
    DayLine d;
    d.id = requireString(src, {"id"});
    d.bizId = string(src, {"biz_id", "bizId"});
    // The server names the item "item" and may send its id as a number.
    d.itemId = textOf(src, {"item", "item_id", "itemId"});
    d.itemName = string(src, {"item_name", "itemName"});
    d.businessDate = requireDateTime(src, {"business_date", "businessDate"});
    d.openedQty = openedQuantity(src);
    // These four figures stay without a value when the record has none, which keeps a day not yet
    // counted apart from one counted as 0.
    d.expectedQty = optExactInteger(src, {"expected_qty", "expectedQty"});
    d.closedQty = optExactInteger(src, {"closed_qty", "closedQty"});
    d.soldQty = optExactInteger(src, {"sold_qty", "soldQty"});
    d.wastageQty = optExactInteger(src, {"wastage_qty", "wastageQty"});
    d.reason = string(src, {"reason"});
    d.note = string(src, {"note"});
    d.carriedOver = flag(src, {"carried_over", "carriedOver"});
    d.status = string(src, {"status"}, statusOpen);
    d.staffId = optString(src, {"staff_id", "staffId"});
    d.staffName = optString(src, {"staff_name", "staffName"});
    d.openedAt = requireDateTime(src, {"opened_at", "openedAt"});
    d.closedAt = optDateTime(src, {"closed_at", "closedAt"});
    return d;
}

DayLine DayLine::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

// The item id goes out under "item_id", one of the names fromFields takes besides the server's
// "item". The business date is written through toIsoDate, not as a date and time like the opening,
// and an invalid one becomes null.
QJsonObject DayLine::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"item_id", itemId},
        {"item_name", itemName},
        {"business_date", businessDate.isValid() ? QJsonValue(businessDate.toIsoDate()) : QJsonValue()},
        {"opened_qty", openedQty},
        {"expected_qty", jsonwrite::optInteger(expectedQty)},
        {"closed_qty", jsonwrite::optInteger(closedQty)},
        {"sold_qty", jsonwrite::optInteger(soldQty)},
        {"wastage_qty", jsonwrite::optInteger(wastageQty)},
        {"reason", reason},
        {"note", note},
        {"carried_over", jsonwrite::flag(carriedOver)},
        {"status", status},
        {"staff_id", jsonwrite::optString(staffId)},
        {"staff_name", jsonwrite::optString(staffName)},
        {"opened_at", jsonwrite::dateTime(openedAt)},
        {"closed_at", jsonwrite::optDateTime(closedAt)},
    };
}
