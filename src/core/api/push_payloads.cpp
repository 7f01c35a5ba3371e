#include "core/api/push_payloads.h"

#include "shared/models/device_unit.h"
#include "shared/models/employee.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"
#include "shared/models/menu.h"
#include "shared/models/payslip.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/student.h"
#include "shared/models/waybill.h"

#include <QJsonArray>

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

// --- stock, restaurant and production ---

QJsonObject batchPushPayload(const InventoryBatch &b, const std::optional<QString> &supplierName)
{
    QJsonObject payload{
        {"id", b.id},
        {"location", jsonwrite::optString(b.locationId)},
        {"qty", b.qty},
        {"expiry_date", jsonwrite::optDate(b.expiryDate)},
        {"cost_price", jsonwrite::optNumber(b.costPrice)},
        {"batch_no", jsonwrite::optString(b.batchNo)},
        {"created_at", jsonwrite::dateTime(b.createdAt)},
    };
    if (supplierName && !supplierName->isEmpty())
        payload.insert(QStringLiteral("supplier_name"), *supplierName);
    return payload;
}

QJsonObject batchUpdatePayload(const InventoryBatch &b)
{
    return {
        {"qty", b.qty},
        {"expiry_date", jsonwrite::optDate(b.expiryDate)},
        {"cost_price", jsonwrite::optNumber(b.costPrice)},
    };
}

QJsonObject deviceUnitPushPayload(const DeviceUnit &u)
{
    const QJsonObject row = u.toJson();
    return {
        {"id", u.id},
        {"location", jsonwrite::optString(u.locationId)},
        {"serial_no", u.serialNo},
        {"model_no", u.modelNo},
        {"specs", row.value(QStringLiteral("specs"))},
        {"condition", u.condition},
        {"cost_price", jsonwrite::optNumber(u.costPrice)},
        {"selling_price", jsonwrite::optNumber(u.sellingPrice)},
    };
}

QJsonObject soldDeviceUnitPushPayload(const DeviceUnit &u, const QString &saleId)
{
    QJsonObject payload = deviceUnitPushPayload(u);
    payload.remove(QStringLiteral("location"));
    payload.insert(QStringLiteral("sale_id"), saleId);
    return payload;
}

QJsonObject comboPushPayload(const Combo &c)
{
    const QJsonObject row = c.toJson();
    return {
        {"id", c.id},
        {"name", c.name},
        {"price", c.price},
        {"active", c.active},
        {"components", row.value(QStringLiteral("components"))},
        {"created_at", jsonwrite::dateTime(c.createdAt)},
    };
}

QJsonObject dishRecipePushPayload(const DishRecipe &r)
{
    const QJsonObject row = r.toJson();
    return {
        {"id", r.id},
        {"finished_item", r.finishedItemId},
        {"finished_item_name", r.finishedItemName},
        {"lines", row.value(QStringLiteral("lines"))},
        {"created_at", jsonwrite::dateTime(r.createdAt)},
        {"updated_at", jsonwrite::dateTime(r.updatedAt)},
    };
}

QJsonObject dayLinePushPayload(const DayLine &line)
{
    return line.toJson();
}

QJsonObject productionBatchPushPayload(const ProductionBatch &run)
{
    const QJsonObject row = run.toJson();
    return {
        {"id", run.id},
        {"batch_no", run.batchNo},
        {"finished_item", run.finishedItemId},
        {"qty_produced", row.value(QStringLiteral("qty_produced"))},
        {"materials", row.value(QStringLiteral("materials"))},
        {"materials_cost", run.materialsCost},
        {"other_cost", run.otherCost},
        {"note", run.note},
        {"staff", jsonwrite::optString(run.staffId)},
        {"staff_name", jsonwrite::optString(run.staffName)},
        {"created_at", jsonwrite::dateTime(run.createdAt)},
    };
}

// --- sales, services, returns and students ---

QJsonObject salePushPayload(const Sale &s)
{
    QJsonArray items;
    for (const SaleItem &item : s.items)
        items.append(item.toJson());
    QJsonArray payments;
    for (const SalePayment &part : s.payments)
        payments.append(part.toJson());
    return {
        {"id", s.id},
        {"ref", s.ref},
        {"items", items},
        {"total", s.total},
        {"discount", s.discount},
        {"vat_amount", s.vatAmount},
        {"type", s.type},
        {"payments", payments},
        {"customer", jsonwrite::optString(s.customerId)},
        {"customer_name", jsonwrite::optString(s.customerName)},
        {"location", jsonwrite::optString(s.locationId)},
        {"location_name", jsonwrite::optString(s.locationName)},
        {"staff", s.staffId},
        {"staff_name", jsonwrite::optString(s.staffName)},
        {"created_at", jsonwrite::dateTime(s.createdAt)},
    };
}

QJsonObject servicePushPayload(const Service &s)
{
    return {
        {"id", s.id},
        {"name", s.name},
        {"emoji", s.emoji},
        {"category", s.category},
        {"price", s.price},
        {"cost_price", s.costPrice},
        {"color", s.color},
        {"active", s.active},
    };
}

QJsonObject studentPushPayload(const Student &s)
{
    QJsonArray payments;
    for (const StudentPayment &p : s.payments)
        payments.append(p.toJson());
    QJsonArray days;
    for (const DateTime &d : s.attendanceDates)
        days.append(d.toIsoDate());
    return {
        {"id", s.id},
        {"name", s.name},
        {"phone", jsonwrite::optString(s.phone)},
        {"program", s.program},
        {"status", s.status},
        {"total_fee", s.totalFee},
        {"note", jsonwrite::optString(s.note)},
        {"payments", payments},
        {"attendance_dates", days},
        {"start_date", jsonwrite::dateTime(s.startDate)},
        {"created_at", jsonwrite::dateTime(s.createdAt)},
    };
}

QJsonObject deviceReturnPushPayload(const DeviceReturn &r, const std::optional<QString> &replacementUnitId,
                                    double refundAmount, const std::optional<QString> &exchangeSaleId)
{
    return {
        {"original_unit", r.originalUnitId},
        {"replacement_unit", jsonwrite::optString(replacementUnitId)},
        {"kind", r.kind},
        {"refund_amount", refundAmount},
        {"cost_reversed", r.costReversed},
        {"exchange_sale", jsonwrite::optString(exchangeSaleId)},
        {"reason", r.reason},
        {"note", r.note},
    };
}

QJsonObject productReturnPushPayload(const ProductReturn &r, const std::optional<QString> &exchangeSaleId)
{
    return {
        {"item", r.itemId},
        {"qty", r.qty},
        {"refund_amount", r.refundAmount},
        {"cost_reversed", r.costReversed},
        {"restocked", r.restocked},
        {"kind", r.kind},
        {"original_sale", jsonwrite::optString(r.originalSaleId)},
        {"original_sale_item_index",
         r.originalSaleItemIndex ? QJsonValue(*r.originalSaleItemIndex) : QJsonValue()},
        {"exchange_sale", jsonwrite::optString(exchangeSaleId)},
        {"reason", r.reason},
        {"note", r.note},
    };
}
