#include "core/api/push_payloads.h"

#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"
#include "shared/models/location.h"
#include "shared/models/payslip.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/sale.h"
#include "shared/models/waybill.h"

#include <QJsonArray>

namespace {

// Income and expenses go out with the same six keys.
template <typename Entry>
QJsonObject moneyPushPayload(const Entry &entry)
{
    return {
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("location"), jsonwrite::optString(entry.locationId)},
        {QStringLiteral("description"), entry.description},
        {QStringLiteral("category"), entry.category},
        {QStringLiteral("amount"), entry.amount},
        {QStringLiteral("date"), entry.date.toIso()},
    };
}

// Adds `key` only when the value is present.
void insertPresent(QJsonObject &payload, const char *key, const std::optional<QString> &value)
{
    if (value)
        payload.insert(QLatin1String(key), *value);
}

} // namespace

QJsonObject employeePushPayload(const Employee &e)
{
    return {
        {"id", e.id},
        {"name", e.name},
        {"phone", jsonwrite::optString(e.phone)},
        {"position", e.position},
        {"is_active", e.isActive},
        {"date_joined", jsonwrite::dateTime(e.dateJoined)},
        {"linked_user_id", jsonwrite::optString(e.linkedUserId)},
        {"pay_frequency", e.payFrequency},
        {"basic_salary", e.basicSalary},
        {"allowances", PayComponent::listToJson(e.allowances)},
        {"deductions", PayComponent::listToJson(e.deductions)},
        {"commission_percent", e.commissionPercent},
        {"tax_enabled", e.taxEnabled},
        {"tax_percent", e.taxPercent},
        {"last_paid_at", jsonwrite::optDateTime(e.lastPaidAt)},
        {"created_at", jsonwrite::dateTime(e.createdAt)},
        {"address", e.address},
        {"emergency_contact_name", e.emergencyContactName},
        {"emergency_contact_phone", e.emergencyContactPhone},
        {"id_number", e.idNumber},
        {"employment_type", e.employmentType},
        {"photo_url", e.photoUrl},
    };
}

QJsonObject payslipPushPayload(const Payslip &p)
{
    return {
        {"id", p.id},
        {"employee", p.employeeId},
        {"employee_name", p.employeeName},
        {"position", p.position},
        {"period_start", jsonwrite::dateTime(p.periodStart)},
        {"period_end", jsonwrite::dateTime(p.periodEnd)},
        {"basic_salary", p.basicSalary},
        {"allowances", PayComponent::listToJson(p.allowances)},
        {"commission_earned", p.commissionEarned},
        {"gross_pay", p.grossPay},
        {"deductions", PayComponent::listToJson(p.deductions)},
        {"tax_amount", p.taxAmount},
        {"total_deductions", p.totalDeductions},
        {"net_pay", p.netPay},
        {"paid_at", jsonwrite::dateTime(p.paidAt)},
        {"paid", p.paid},
        {"created_at", jsonwrite::dateTime(p.createdAt)},
    };
}

QJsonObject proformaPushPayload(const ProformaInvoice &p)
{
    QJsonArray items;
    for (const ProformaItem &item : p.items)
        items.append(item.toJson());
    return {
        {"id", p.id},
        {"ref", p.ref},
        {"customer_name", p.customerName},
        {"customer_phone", jsonwrite::optString(p.customerPhone)},
        {"items", items},
        {"discount", p.discount},
        {"tax_rate", p.taxRate},
        {"valid_until", jsonwrite::dateTime(p.validUntil)},
        {"converted", p.converted},
        {"converted_sale_id", jsonwrite::optString(p.convertedSaleId)},
        {"created_at", jsonwrite::dateTime(p.createdAt)},
    };
}

QJsonObject waybillPushPayload(const Waybill &w)
{
    QJsonArray items;
    for (const WaybillItem &item : w.items)
        items.append(item.toJson());
    return {
        {"id", w.id},
        {"ref", w.ref},
        {"from_location", jsonwrite::optString(w.fromLocationId)},
        {"from_supplier_name", w.fromSupplierName},
        {"to_location", jsonwrite::optString(w.toLocationId)},
        {"items", items},
        {"status", w.status},
        {"note", w.note},
        {"staff_id", jsonwrite::optString(w.staffId)},
        {"staff_name", w.staffName.value_or(QString())},
        {"received_by_staff_id", jsonwrite::optString(w.receivedByStaffId)},
        {"received_by_staff_name", w.receivedByStaffName.value_or(QString())},
        {"received_at", jsonwrite::optDateTime(w.receivedAt)},
        {"created_at", jsonwrite::dateTime(w.createdAt)},
    };
}

QJsonObject customerPushPayload(const Customer &customer)
{
    QJsonObject payload{
        {QStringLiteral("id"), customer.id},
        {QStringLiteral("name"), customer.name},
        {QStringLiteral("customer_type"), customer.customerType},
        {QStringLiteral("marketing_consent"), customer.marketingConsent},
        {QStringLiteral("created_at"), customer.createdAt.toIso()},
    };
    insertPresent(payload, "phone", customer.phone);
    insertPresent(payload, "email", customer.email);
    insertPresent(payload, "note", customer.note);
    return payload;
}

QJsonObject customerCreditPushPayload(const QString &creditId, double amount, const std::optional<QString> &saleId,
                                      const std::optional<QString> &saleRef)
{
    QJsonObject payload{{QStringLiteral("id"), creditId}, {QStringLiteral("amount"), amount}};
    insertPresent(payload, "sale_id", saleId);
    insertPresent(payload, "sale_ref", saleRef);
    return payload;
}

QJsonObject customerPaymentPushPayload(const CustomerPayment &payment, const std::optional<QString> &invoiceId)
{
    QJsonObject payload{{QStringLiteral("id"), payment.id},
                        {QStringLiteral("amount"), payment.amount},
                        {QStringLiteral("mode"), payment.mode},
                        {QStringLiteral("note"), payment.note.value_or(QString())}};
    insertPresent(payload, "invoice_id", invoiceId);
    return payload;
}

QJsonObject incomePushPayload(const IncomeRecord &income)
{
    return moneyPushPayload(income);
}

QJsonObject expensePushPayload(const ExpenseRecord &expense)
{
    return moneyPushPayload(expense);
}

QJsonObject supplierPushPayload(const Supplier &supplier)
{
    QJsonObject payload{
        {QStringLiteral("id"), supplier.id},
        {QStringLiteral("name"), supplier.name},
    };
    insertPresent(payload, "contact", supplier.contact);
    insertPresent(payload, "phone", supplier.phone);
    insertPresent(payload, "items", supplier.items);
    insertPresent(payload, "note", supplier.note);
    payload.insert(QStringLiteral("last_order"), jsonwrite::optDateTime(supplier.lastOrder));
    return payload;
}

QJsonObject posTransactionPushPayload(const POSTransaction &t)
{
    QJsonObject payload{
        {QStringLiteral("id"), t.id},
        {QStringLiteral("ref"), t.ref},
        {QStringLiteral("type"), t.type},
        {QStringLiteral("amount"), t.amount},
        {QStringLiteral("commission"), t.commission},
        {QStringLiteral("float_before"), t.floatBefore},
        {QStringLiteral("float_after"), t.floatAfter},
        {QStringLiteral("staff"), t.staffId},
        {QStringLiteral("created_at"), t.createdAt.toIso()},
    };
    insertPresent(payload, "location", t.locationId);
    insertPresent(payload, "staff_name", t.staffName);
    insertPresent(payload, "commission_via", t.commissionVia);
    return payload;
}

QJsonObject posSettingsPayload(const POSSettings &settings)
{
    return {
        {QStringLiteral("pos_commission"), settings.commissionRate},
        {QStringLiteral("flat_withdrawal"), settings.flatWithdrawal},
        {QStringLiteral("flat_airtime"), settings.flatAirtime},
        {QStringLiteral("flat_bills"), settings.flatBills},
        {QStringLiteral("flat_atm"), settings.flatAtm},
        {QStringLiteral("current_float"), settings.currentFloat},
        {QStringLiteral("accounts"), QJsonArray::fromStringList(settings.accounts)},
    };
}

QJsonObject allowPriceOverrideSettings(bool allow)
{
    return {{QStringLiteral("allow_price_override"), allow}};
}

QJsonObject stockFieldConfigSettings(const QMap<QString, bool> &config)
{
    // The configuration goes as a JSON object, not as text.
    QJsonObject sent;
    for (auto it = config.cbegin(); it != config.cend(); ++it)
        sent.insert(it.key(), it.value());
    return {{QStringLiteral("stock_field_config"), sent}};
}

QJsonObject auditLogPushPayload(const AuditLogEntry &entry)
{
    return {
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("location"), jsonwrite::optString(entry.locationId)},
        {QStringLiteral("actor_id"), entry.actorId},
        {QStringLiteral("actor_name"), entry.actorName},
        {QStringLiteral("action"), entry.action},
        {QStringLiteral("entity_type"), entry.entityType},
        {QStringLiteral("entity_name"), jsonwrite::optString(entry.entityName)},
        {QStringLiteral("detail"), jsonwrite::optString(entry.detail)},
        {QStringLiteral("created_at"), entry.createdAt.toIso()},
    };
}

QJsonObject inventoryItemPushPayload(const InventoryItem &item)
{
    return {
        {QStringLiteral("id"), item.id},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("category"), item.category},
        {QStringLiteral("brand"), item.brand},
        {QStringLiteral("type"), item.type},
        {QStringLiteral("size"), item.size},
        {QStringLiteral("color"), item.color},
        {QStringLiteral("barcode"), item.barcode},
        {QStringLiteral("description"), item.description},
        {QStringLiteral("pieces_per_carton"), item.piecesPerCarton},
        {QStringLiteral("unit"), item.unit},
        {QStringLiteral("qty"), item.qty},
        {QStringLiteral("cost_price"), item.costPrice},
        {QStringLiteral("selling_price"), item.sellingPrice},
        {QStringLiteral("wholesale_price"), item.wholesalePrice},
        {QStringLiteral("low_alert"), item.lowAlert},
        {QStringLiteral("is_serialized"), item.isSerialized},
        {QStringLiteral("capture_serial_at_sale"), item.captureSerialAtSale},
        {QStringLiteral("require_serial_at_sale"), item.requireSerialAtSale},
        {QStringLiteral("is_raw_material"), item.isRawMaterial},
    };
}

QJsonObject inventoryCategoryPushPayload(const InventoryCategory &category)
{
    return {{QStringLiteral("id"), category.id}, {QStringLiteral("name"), category.name}};
}

QJsonObject inventoryUnitPushPayload(const InventoryUnit &unit)
{
    return {{QStringLiteral("id"), unit.id}, {QStringLiteral("name"), unit.name}};
}

QJsonObject locationPushPayload(const Location &location)
{
    return {
        {QStringLiteral("id"), location.id},
        {QStringLiteral("name"), location.name},
        {QStringLiteral("address"), location.address.value_or(QString())},
        {QStringLiteral("phone"), location.phone.value_or(QString())},
        {QStringLiteral("type"), location.type},
        {QStringLiteral("is_active"), location.isActive},
    };
}

QJsonObject positionPushPayload(const Position &position)
{
    return {
        {QStringLiteral("id"), position.id},
        {QStringLiteral("name"), position.name},
        {QStringLiteral("permissions"), QJsonArray::fromStringList(position.permissions)},
    };
}

QJsonObject staffLocationPayload(const std::optional<QString> &locationId)
{
    return {{QStringLiteral("location"), jsonwrite::optString(locationId)}};
}

QJsonObject staffPositionPayload(const std::optional<QString> &positionId)
{
    return {{QStringLiteral("position"), jsonwrite::optString(positionId)}};
}

QJsonObject staffActivePayload(bool active)
{
    return {{QStringLiteral("is_active"), active}};
}

QJsonObject staffRolePayload(UserRole role)
{
    return {{QStringLiteral("role"), UserRoleExt::serverText(role)}};
}
