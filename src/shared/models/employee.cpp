#include "shared/models/employee.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

using namespace jsonread;

PayComponent PayComponent::fromJson(const QJsonObject &json)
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

QJsonArray PayComponent::listToJson(const QList<PayComponent> &components)
{
    QJsonArray out;
    for (const PayComponent &c : components)
        out.append(c.toJson());
    return out;
}

double PayComponent::sum(const QList<PayComponent> &components)
{
    double total = 0.0;
    for (const PayComponent &c : components)
        total += c.amount;
    return total;
}

Employee Employee::fromJson(const QJsonObject &json)
{
    Employee e;
    e.id = requireString(json, {"id"});
    e.bizId = string(json, {"biz_id", "bizId"});
    e.name = requireString(json, {"name"});
    e.phone = optString(json, {"phone"});
    e.position = string(json, {"position"});
    e.isActive = flagIntOnly(json, {"is_active"}, true);
    e.dateJoined = requireDateTime(json, {"date_joined", "dateJoined"});
    e.linkedUserId = optString(json, {"linked_user_id", "linkedUserId"});
    e.payFrequency = string(json, {"pay_frequency", "payFrequency"}, frequencyMonthly);
    e.basicSalary = number(json, {"basic_salary", "basicSalary"});
    e.allowances = PayComponent::listFromJson(objectList(json, {"allowances"}));
    e.deductions = PayComponent::listFromJson(objectList(json, {"deductions"}));
    e.commissionPercent = number(json, {"commission_percent", "commissionPercent"});
    e.taxEnabled = flagIntOnly(json, {"tax_enabled"});
    e.taxPercent = number(json, {"tax_percent", "taxPercent"});
    e.lastPaidAt = optDateTime(json, {"last_paid_at", "lastPaidAt"});
    e.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    // Older rows carry no change time; their creation time stands in.
    e.updatedAt = requireDateTime(json, {"updated_at", "updatedAt", "created_at", "createdAt"});
    e.address = string(json, {"address"});
    e.emergencyContactName = string(json, {"emergency_contact_name", "emergencyContactName"});
    e.emergencyContactPhone = string(json, {"emergency_contact_phone", "emergencyContactPhone"});
    e.idNumber = string(json, {"id_number", "idNumber"});
    e.employmentType = string(json, {"employment_type", "employmentType"}, typeFullTime);
    e.photoUrl = string(json, {"photo_url", "photoUrl"});
    return e;
}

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
    copy.updatedAt = nowLocal();
    return copy;
}
