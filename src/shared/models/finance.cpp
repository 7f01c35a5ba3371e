#include "shared/models/finance.h"

#include "shared/models/json_read.h"

using namespace jsonread;

namespace {

// Income and expense entries share one row form, read and written here once.
template<typename Entry>
Entry readEntry(const QJsonObject &json)
{
    Entry e;
    e.id = requireString(json, {"id"});
    e.bizId = string(json, {"biz_id", "bizId"});
    e.locationId = optString(json, {"location_id", "location", "locationId"});
    e.description = requireString(json, {"description"});
    e.category = string(json, {"category"}, Entry::defaultCategory);
    e.amount = number(json, {"amount"});
    e.date = requireDateTime(json, {"date"});
    e.voided = flagIntOnly(json, {"voided"});
    e.voidedAt = optDateTime(json, {"voided_at"});
    e.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return e;
}

template<typename Entry>
QJsonObject writeEntry(const Entry &e)
{
    return {
        {"id", e.id},
        {"biz_id", e.bizId},
        {"location_id", jsonwrite::optString(e.locationId)},
        {"description", e.description},
        {"category", e.category},
        {"amount", e.amount},
        {"date", jsonwrite::dateTime(e.date)},
        {"voided", jsonwrite::flag(e.voided)},
        {"voided_at", jsonwrite::optDateTime(e.voidedAt)},
        {"created_at", jsonwrite::dateTime(e.createdAt)},
    };
}

} // namespace

IncomeRecord IncomeRecord::fromJson(const QJsonObject &json)
{
    return readEntry<IncomeRecord>(json);
}

QJsonObject IncomeRecord::toJson() const
{
    return writeEntry(*this);
}

ExpenseRecord ExpenseRecord::fromJson(const QJsonObject &json)
{
    return readEntry<ExpenseRecord>(json);
}

QJsonObject ExpenseRecord::toJson() const
{
    return writeEntry(*this);
}

ExpenseHead ExpenseHead::fromJson(const QJsonObject &json)
{
    ExpenseHead h;
    h.id = requireString(json, {"id"});
    h.name = requireString(json, {"name"});
    h.icon = string(json, {"icon"}, defaultIcon);
    h.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    h.bizId = string(json, {"biz_id", "bizId"});
    return h;
}

QJsonObject ExpenseHead::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"name", name},
        {"icon", icon},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

Supplier Supplier::fromJson(const QJsonObject &json)
{
    Supplier s;
    s.id = requireString(json, {"id"});
    s.name = requireString(json, {"name"});
    s.bizId = string(json, {"biz_id", "bizId"});
    s.contact = optString(json, {"contact"});
    s.phone = optString(json, {"phone"});
    s.items = optString(json, {"items"});
    s.note = optString(json, {"note"});
    s.lastOrder = optDateTime(json, {"last_order"});
    s.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return s;
}

QJsonObject Supplier::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"name", name},
        {"contact", jsonwrite::optString(contact)},
        {"phone", jsonwrite::optString(phone)},
        {"items", jsonwrite::optString(items)},
        {"note", jsonwrite::optString(note)},
        {"last_order", jsonwrite::optDateTime(lastOrder)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}
