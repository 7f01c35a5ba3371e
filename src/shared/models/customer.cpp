/*
 * Reads customers, invoices, payments and debtors from field sources and writes them back as JSON,
 * and works out how old a debt is and what an invoice still owes. The fromJson methods hand their
 * object to the same reading code that other field sources use, so the defaults and accepted key
 * spellings sit in one place per type. The toJson methods write the snake_case spelling, which the
 * readers list first, so a key renamed on one side has to change on the other. Stored amounts,
 * statuses and debt dates are taken as they come; nothing is recalculated while reading.
 */
#include "shared/models/customer.h"

#include "shared/models/json_read.h"
#include "shared/utils/helpers.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

using namespace jsonread;

namespace {
// 24 × 60 × 60 × 1,000,000 microseconds. The LL suffix keeps the value 64 bits wide, matching the
// epoch times it divides.
constexpr qint64 usecsPerDay = 86'400'000'000LL;
}

// ---- Customer ---------------------------------------------------------------

Customer Customer::fromFields(const jsonread::FieldSource &src)
{
    // The id, the name and both times go through the require readers, since a customer cannot
    // stand without them. The other fields may be missing and then fall back to a default or to no
    // value.
    Customer c;
    c.id = requireString(src, {"id"});
    c.bizId = string(src, {"biz_id", "bizId"});
    c.name = requireString(src, {"name"});
    c.phone = optString(src, {"phone"});
    c.email = optString(src, {"email"});
    c.note = optString(src, {"note"});
    c.customerType = string(src, {"customer_type", "customerType"}, typeRetail);
    c.marketingConsent = flag(src, {"marketing_consent"});
    // The balance and the debt start are read independently, so a row may hold one without the
    // other. That is why the ageing checks below test both.
    c.totalOwed = number(src, {"total_owed", "totalOwed"});
    c.debtSince = optDateTime(src, {"debt_since", "debtSince"});
    c.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    c.updatedAt = requireDateTime(src, {"updated_at", "updatedAt"});
    return c;
}

Customer Customer::fromJson(const QJsonObject &json)
{
    return fromFields(json);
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
    // A debt begun 59 days and 23 hours ago gives 59, and one hour later it gives 60. A start less
    // than a day in the future gives 0, and one further ahead a negative count, which falls in
    // neither ageing band.
    if (!debtSince)
        return std::nullopt;
    // Integer division truncates toward zero: whole 24-hour periods.
    return (nowLocal().toUsecsSinceEpoch() - debtSince->toUsecsSinceEpoch()) / usecsPerDay;
}

bool Customer::isWarning() const
{
    // The test of days comes before it is dereferenced, so a customer with no debt start gets no
    // flag even while owing. Because the count is whole days, the upper limit of 59 meets the 60
    // of isCritical with no gap or overlap; change the two limits together.
    const auto days = daysSince();
    return totalOwed > 0 && days && *days >= 30 && *days <= 59;
}

bool Customer::isCritical() const
{
    const auto days = daysSince();
    return totalOwed > 0 && days && *days >= 60;
}

// ---- Invoice ----------------------------------------------------------------

Invoice Invoice::fromFields(const jsonread::FieldSource &src)
{
    // The status is read as stored and not worked out from total and amountPaid, so code that
    // changes either amount must set the status itself.
    Invoice i;
    i.id = requireString(src, {"id"});
    i.bizId = string(src, {"biz_id", "bizId"});
    // The reference to the customer is also accepted under the bare key "customer"; toJson writes
    // it as "customer_id".
    i.customerId = string(src, {"customer_id", "customerId", "customer"});
    i.customerName = string(src, {"customer_name", "customerName"});
    i.saleId = optString(src, {"sale_id", "saleId"});
    i.ref = string(src, {"ref"});
    i.total = number(src, {"total"});
    i.amountPaid = number(src, {"amount_paid", "amountPaid"});
    i.status = string(src, {"status"}, statusUnpaid);
    i.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    // Older rows carry no change time; their creation time stands in.
    i.updatedAt = requireDateTime(src, {"updated_at", "updatedAt", "created_at", "createdAt"});
    return i;
}

Invoice Invoice::fromJson(const QJsonObject &json)
{
    return fromFields(json);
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

// The comparison covers updatedAt too, so two invoices alike in everything but their change time
// are unequal. Amounts are compared exactly, with no rounding tolerance.
bool Invoice::operator==(const Invoice &other) const = default;

double Invoice::balance() const
{
    // A total of 10,000 with 4,000 paid leaves 6,000; with 12,000 paid the difference is -2,000
    // and the result is 0.
    return std::max(0.0, total - amountPaid);
}

// ---- CustomerPayment --------------------------------------------------------

CustomerPayment CustomerPayment::fromFields(const jsonread::FieldSource &src)
{
    // A payment without an invoice id is still valid, as money may be received without naming an
    // invoice. When no mode is given it is read as cash.
    CustomerPayment p;
    p.id = requireString(src, {"id"});
    p.customerId = string(src, {"customer_id", "customerId"});
    p.invoiceId = optString(src, {"invoice_id", "invoiceId", "invoice"});
    p.amount = number(src, {"amount"});
    p.mode = string(src, {"mode"}, QStringLiteral("cash"));
    p.note = optString(src, {"note"});
    p.staffId = optString(src, {"staff_id", "staffId"});
    p.staffName = optString(src, {"staff_name", "staffName"});
    p.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return p;
}

CustomerPayment CustomerPayment::fromJson(const QJsonObject &json)
{
    return fromFields(json);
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

QString paidMeanwhileLead(double owedBefore, double owedNow, const QList<CustomerPayment> &others)
{
    QStringList paid;
    for (const CustomerPayment &payment : others) {
        QString part = formatNaira(payment.amount);
        // A missing name and one made only of spaces both end up empty here, so the sentence
        // leaves out " by " instead of naming nobody.
        const QString who = payment.staffName.value_or(QString()).trimmed();
        if (!who.isEmpty())
            part += QStringLiteral(" by ") + who;
        part += QStringLiteral(" at ") + formatTime(payment.createdAt);
        paid << part;
    }
    // With no payments to name, the drop in the balance is reported: 20,000 before and 12,000 now
    // gives 8,000. A balance that has risen gives 0, never a negative amount.
    if (paid.isEmpty())
        paid << formatNaira(std::max(owedBefore - owedNow, 0.0));
    return QStringLiteral("This invoice was paid meanwhile on another computer: ") + paid.join(QStringLiteral("; "));
}

// ---- Debtor -----------------------------------------------------------------

namespace {

// Shared by DebtorPayment::fromJson and Debtor::fromFields, so a payment is read by the same rules
// alone or inside a debtor's row.
DebtorPayment debtorPaymentFrom(const jsonread::FieldSource &src)
{
    DebtorPayment p;
    p.amount = number(src, {"amount"});
    p.date = requireDateTime(src, {"date"});
    return p;
}

} // namespace

DebtorPayment DebtorPayment::fromJson(const QJsonObject &json)
{
    return debtorPaymentFrom(json);
}

QJsonObject DebtorPayment::toJson() const
{
    return {
        {"amount", amount},
        {"date", jsonwrite::dateTime(date)},
    };
}

Debtor Debtor::fromFields(const jsonread::FieldSource &src)
{
    Debtor d;
    d.id = requireString(src, {"id"});
    d.bizId = string(src, {"biz_id", "bizId"});
    d.name = requireString(src, {"name"});
    d.phone = optString(src, {"phone"});
    // The amount owed is the stored figure; the payments read below are not subtracted from it.
    d.totalOwed = number(src, {"total_owed", "totalOwed"});
    d.note = optString(src, {"note"});
    // Read straight from a stored row's JSON text, no map made per payment.
    src.eachObject({"payments"}, [&d](const jsonread::FieldSource &line) { d.payments << debtorPaymentFrom(line); });
    d.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    d.updatedAt = requireDateTime(src, {"updated_at", "updatedAt"});
    return d;
}

Debtor Debtor::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject Debtor::toJson() const
{
    // Payments keep their list order, and a debtor without payments gets an empty array, so the
    // key is present either way.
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
