/*
 * Maps income, expenses, expense categories and suppliers to and from their JSON rows. Income and
 * expenses go through one pair of templates, so a key changed there changes for both types, while
 * the other two types list their own keys. Reading runs from fromJson through fromFields, and each
 * toJson must write keys that its reader looks up.
 */
#include "shared/models/finance.h"

#include "shared/models/json_read.h"

using namespace jsonread;

namespace {

// Income and expense entries share one row form, read and written here once.
template<typename Entry>
Entry readEntry(const FieldSource &src)
{
    Entry e;
    e.id = requireString(src, {"id"});
    e.bizId = string(src, {"biz_id", "bizId"});
    // Any of three keys can supply the place, but writeEntry writes location_id alone, so a row
    // read under another key is stored under that one.
    e.locationId = optString(src, {"location_id", "location", "locationId"});
    e.description = requireString(src, {"description"});
    // The fallback comes from the type being read, so income and expenses can have different
    // default categories without a change here.
    e.category = string(src, {"category"}, Entry::defaultCategory);
    e.amount = number(src, {"amount"});
    e.date = requireDateTime(src, {"date"});
    e.voided = flagIntOnly(src, {"voided"});
    // Read on its own and not derived from voided, so code that voids an entry has to set both
    // fields.
    e.voidedAt = optDateTime(src, {"voided_at"});
    e.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return e;
}

// Works for a type that has these members under these names; a field added to one entry type only
// can't be written here without breaking the other. The order of the lines carries no meaning, as
// QJsonObject keeps its keys sorted.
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

IncomeRecord IncomeRecord::fromFields(const jsonread::FieldSource &src)
{
    return readEntry<IncomeRecord>(src);
}

IncomeRecord IncomeRecord::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject IncomeRecord::toJson() const
{
    return writeEntry(*this);
}

// Compares exactly, including case: "Payroll" gives true, "payroll" false. categoryPosFloat isn't
// among the three, so a float expense gives false.
bool ExpenseRecord::bookedBySystem(const QString &category)
{
    return category == categoryPayroll || category == categoryInventoryLoss || category == categoryCustomerRefunds;
}

ExpenseRecord ExpenseRecord::fromFields(const jsonread::FieldSource &src)
{
    return readEntry<ExpenseRecord>(src);
}

ExpenseRecord ExpenseRecord::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject ExpenseRecord::toJson() const
{
    return writeEntry(*this);
}

bool ExpenseRecord::operator==(const ExpenseRecord &other) const = default;

ExpenseHead ExpenseHead::fromFields(const jsonread::FieldSource &src)
{
    ExpenseHead h;
    h.id = requireString(src, {"id"});
    h.name = requireString(src, {"name"});
    h.icon = string(src, {"icon"}, defaultIcon);
    h.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    h.bizId = string(src, {"biz_id", "bizId"});
    return h;
}

ExpenseHead ExpenseHead::fromJson(const QJsonObject &json)
{
    return fromFields(json);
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

// A supplier needs an id, a name and a creation time; the contact details, items, note and last
// order are optional.
Supplier Supplier::fromFields(const jsonread::FieldSource &src)
{
    Supplier s;
    s.id = requireString(src, {"id"});
    s.name = requireString(src, {"name"});
    s.bizId = string(src, {"biz_id", "bizId"});
    s.contact = optString(src, {"contact"});
    s.phone = optString(src, {"phone"});
    s.items = optString(src, {"items"});
    s.note = optString(src, {"note"});
    s.lastOrder = optDateTime(src, {"last_order"});
    s.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return s;
}

Supplier Supplier::fromJson(const QJsonObject &json)
{
    return fromFields(json);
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
