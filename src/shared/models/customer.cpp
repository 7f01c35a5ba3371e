#include "shared/models/customer.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

#include <algorithm>

using namespace jsonread;

namespace {
constexpr qint64 usecsPerDay = 86'400'000'000LL;
}

// ---- Customer ---------------------------------------------------------------

Customer Customer::fromJson(const QJsonObject &json)
{
    Customer c;
    c.id = requireString(json, {"id"});
    c.bizId = string(json, {"biz_id", "bizId"});
    c.name = requireString(json, {"name"});
    c.phone = optString(json, {"phone"});
    c.email = optString(json, {"email"});
    c.note = optString(json, {"note"});
    c.customerType = string(json, {"customer_type", "customerType"}, typeRetail);
    c.marketingConsent = flag(json, {"marketing_consent"});
    c.totalOwed = number(json, {"total_owed", "totalOwed"});
    c.debtSince = optDateTime(json, {"debt_since", "debtSince"});
    c.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    c.updatedAt = requireDateTime(json, {"updated_at", "updatedAt"});
    return c;
}

QJsonObject Customer::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"name", name},
        {"phone", jsonwrite::optString(phone)},
        {"email", jsonwrite::optString(email)},
        {"note", jsonwrite::optString(note)},
        {"customer_type", customerType},
        {"marketing_consent", jsonwrite::flag(marketingConsent)},
        {"total_owed", totalOwed},
        {"debt_since", jsonwrite::optDateTime(debtSince)},
        {"created_at", jsonwrite::dateTime(createdAt)},
        {"updated_at", jsonwrite::dateTime(updatedAt)},
    };
}

std::optional<qint64> Customer::daysSince() const
{
    if (!debtSince)
        return std::nullopt;
    // Integer division truncates toward zero: whole 24-hour periods.
    return (nowLocal().toUsecsSinceEpoch() - debtSince->toUsecsSinceEpoch()) / usecsPerDay;
}

bool Customer::isWarning() const
{
    const auto days = daysSince();
    return totalOwed > 0 && days && *days >= 30 && *days <= 59;
}

bool Customer::isCritical() const
{
    const auto days = daysSince();
    return totalOwed > 0 && days && *days >= 60;
}

// ---- Invoice ----------------------------------------------------------------

Invoice Invoice::fromJson(const QJsonObject &json)
{
    Invoice i;
    i.id = requireString(json, {"id"});
    i.bizId = string(json, {"biz_id", "bizId"});
    i.customerId = string(json, {"customer_id", "customerId", "customer"});
    i.customerName = string(json, {"customer_name", "customerName"});
    i.saleId = optString(json, {"sale_id", "saleId"});
    i.ref = string(json, {"ref"});
    i.total = number(json, {"total"});
    i.amountPaid = number(json, {"amount_paid", "amountPaid"});
    i.status = string(json, {"status"}, statusUnpaid);
    i.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    // Older rows carry no change time; their creation time stands in.
    i.updatedAt = requireDateTime(json, {"updated_at", "updatedAt", "created_at", "createdAt"});
    return i;
}

QJsonObject Invoice::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"customer_id", customerId},
        {"customer_name", customerName},
        {"sale_id", jsonwrite::optString(saleId)},
        {"ref", ref},
        {"total", total},
        {"amount_paid", amountPaid},
        {"status", status},
        {"created_at", jsonwrite::dateTime(createdAt)},
        {"updated_at", jsonwrite::dateTime(updatedAt)},
    };
}

double Invoice::balance() const
{
    return std::max(0.0, total - amountPaid);
}

// ---- CustomerPayment --------------------------------------------------------

CustomerPayment CustomerPayment::fromJson(const QJsonObject &json)
{
    CustomerPayment p;
    p.id = requireString(json, {"id"});
    p.customerId = string(json, {"customer_id", "customerId"});
    p.invoiceId = optString(json, {"invoice_id", "invoiceId", "invoice"});
    p.amount = number(json, {"amount"});
    p.mode = string(json, {"mode"}, QStringLiteral("cash"));
    p.note = optString(json, {"note"});
    p.staffId = optString(json, {"staff_id", "staffId"});
    p.staffName = optString(json, {"staff_name", "staffName"});
    p.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return p;
}

QJsonObject CustomerPayment::toJson() const
{
    return {
        {"id", id},
        {"customer_id", customerId},
        {"invoice_id", jsonwrite::optString(invoiceId)},
        {"amount", amount},
        {"mode", mode},
        {"note", jsonwrite::optString(note)},
        {"staff_id", jsonwrite::optString(staffId)},
        {"staff_name", jsonwrite::optString(staffName)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

// ---- Debtor -----------------------------------------------------------------

DebtorPayment DebtorPayment::fromJson(const QJsonObject &json)
{
    DebtorPayment p;
    p.amount = number(json, {"amount"});
    p.date = requireDateTime(json, {"date"});
    return p;
}

QJsonObject DebtorPayment::toJson() const
{
    return {
        {"amount", amount},
        {"date", jsonwrite::dateTime(date)},
    };
}

Debtor Debtor::fromJson(const QJsonObject &json)
{
    Debtor d;
    d.id = requireString(json, {"id"});
    d.bizId = string(json, {"biz_id", "bizId"});
    d.name = requireString(json, {"name"});
    d.phone = optString(json, {"phone"});
    d.totalOwed = number(json, {"total_owed", "totalOwed"});
    d.note = optString(json, {"note"});
    for (const QJsonObject &line : objectList(json, {"payments"}))
        d.payments << DebtorPayment::fromJson(line);
    d.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    d.updatedAt = requireDateTime(json, {"updated_at", "updatedAt"});
    return d;
}

QJsonObject Debtor::toJson() const
{
    QJsonArray lines;
    for (const DebtorPayment &p : payments)
        lines.append(p.toJson());
    return {
        {"id", id},
        {"biz_id", bizId},
        {"name", name},
        {"phone", jsonwrite::optString(phone)},
        {"total_owed", totalOwed},
        {"note", jsonwrite::optString(note)},
        {"payments", lines},
        {"created_at", jsonwrite::dateTime(createdAt)},
        {"updated_at", jsonwrite::dateTime(updatedAt)},
    };
}
