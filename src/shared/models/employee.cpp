/*
 * Maps employees and their pay lines to and from the JSON row form, and derives totals and changed
 * copies from them. Reading is done in the fromFields methods; fromJson only lets its object
 * convert to a temporary FieldSource and passes it on. Many fields are looked up under a
 * snake_case and a camelCase key, while toJson writes snake_case alone, so a row read and written
 * again comes out in one spelling.
 */
#include "shared/models/employee.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

using namespace jsonread;

PayComponent PayComponent::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

PayComponent PayComponent::fromFields(const jsonread::FieldSource &json)
{
    PayComponent p;
    p.name = string(json, {"name"});
    p.amount = number(json, {"amount"});
    return p;
}

QJsonObject PayComponent::toJson() const
{
    return {
        {"name", name},
        {"amount", amount},
    };
}

QList<PayComponent> PayComponent::listFromJson(const QList<QJsonObject> &lines)
{
    QList<PayComponent> out;
    out.reserve(lines.size());
    for (const QJsonObject &line : lines)
        out << fromJson(line);
    return out;
}

// Keeps list order and repeated names as they are; an empty list gives an empty array, not null.
QJsonArray PayComponent::listToJson(const QList<PayComponent> &components)
{
    QJsonArray out;
    for (const PayComponent &c : components)
        out.append(c.toJson());
    return out;
}

// Floating-point addition depends on order, so the same amounts in another order may differ in the
// last digits. An empty list gives 0, and a negative amount lowers the total: 100, 50 and -20 give
// 130.
double PayComponent::sum(const QList<PayComponent> &components)
{
    double total = 0.0;
    for (const PayComponent &c : components)
        total += c.amount;
    return total;
}

Employee Employee::fromFields(const jsonread::FieldSource &src)
{
    Employee e;
    e.id = requireString(src, {"id"});
    e.bizId = string(src, {"biz_id", "bizId"});
    e.name = requireString(src, {"name"});
    e.phone = optString(src, {"phone"});
    e.position = string(src, {"position"});
    // Like tax_enabled, this flag is looked up under its snake_case key alone; the fallback of
    // true keeps an employee active when the row lacks it.
    e.isActive = flagIntOnly(src, {"is_active"}, true);
    e.dateJoined = requireDateTime(src, {"date_joined", "dateJoined"});
    e.linkedUserId = optString(src, {"linked_user_id", "linkedUserId"});
    // Nothing here checks the text against the frequency constants, so code that branches on it
    // needs a case for other values.
    e.payFrequency = string(src, {"pay_frequency", "payFrequency"}, frequencyMonthly);
    e.basicSalary = number(src, {"basic_salary", "basicSalary"});
    e.allowances = lineList<PayComponent>(src, {"allowances"});
    e.deductions = lineList<PayComponent>(src, {"deductions"});
    e.commissionPercent = number(src, {"commission_percent", "commissionPercent"});
    e.taxEnabled = flagIntOnly(src, {"tax_enabled"});
    e.taxPercent = number(src, {"tax_percent", "taxPercent"});
    e.lastPaidAt = optDateTime(src, {"last_paid_at", "lastPaidAt"});
    e.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    // Older rows carry no change time; their creation time stands in.
    e.updatedAt = requireDateTime(src, {"updated_at", "updatedAt", "created_at", "createdAt"});
    e.address = string(src, {"address"});
    e.emergencyContactName = string(src, {"emergency_contact_name", "emergencyContactName"});
    e.emergencyContactPhone = string(src, {"emergency_contact_phone", "emergencyContactPhone"});
    e.idNumber = string(src, {"id_number", "idNumber"});
    e.employmentType = string(src, {"employment_type", "employmentType"}, typeFullTime);
    e.photoUrl = string(src, {"photo_url", "photoUrl"});
    return e;
}

Employee Employee::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

// The keys must stay in step with fromFields: FieldPatch::over rebuilds a record by passing its
// toJson through fromJson, so a field missing on either side would fall back to its default there.
QJsonObject Employee::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"name", name},
        {"phone", jsonwrite::optString(phone)},
        {"position", position},
        {"is_active", jsonwrite::flag(isActive)},
        {"date_joined", jsonwrite::dateTime(dateJoined)},
        {"linked_user_id", jsonwrite::optString(linkedUserId)},
        {"pay_frequency", payFrequency},
        {"basic_salary", basicSalary},
        {"allowances", PayComponent::listToJson(allowances)},
        {"deductions", PayComponent::listToJson(deductions)},
        {"commission_percent", commissionPercent},
        {"tax_enabled", jsonwrite::flag(taxEnabled)},
        {"tax_percent", taxPercent},
        {"last_paid_at", jsonwrite::optDateTime(lastPaidAt)},
        {"created_at", jsonwrite::dateTime(createdAt)},
        {"updated_at", jsonwrite::dateTime(updatedAt)},
        {"address", address},
        {"emergency_contact_name", emergencyContactName},
        {"emergency_contact_phone", emergencyContactPhone},
        {"id_number", idNumber},
        {"employment_type", employmentType},
        {"photo_url", photoUrl},
    };
}

double Employee::totalAllowances() const
{
    return PayComponent::sum(allowances);
}

double Employee::totalDeductions() const
{
    return PayComponent::sum(deductions);
}

Employee Employee::copyWith(const Changes &c) const
{
    Employee copy = *this;
    if (c.lastPaidAt)
        copy.lastPaidAt = c.lastPaidAt;
    if (c.linkedUserId)
        copy.linkedUserId = c.linkedUserId;
    // Set after the whole record was copied, so even an empty Changes gives a copy with a new
    // time. Plain assignment keeps the old one.
    copy.updatedAt = nowLocal();
    return copy;
}
