/*
 * Turns the program's records into the JSON objects that are pushed to the service. The functions
 * keep no state and do not validate what they are given: a caller hands over a record, or a few
 * values, and gets an object back. The main difference between keys is what happens to a missing
 * value: some go through jsonwrite and keep their key, some become empty text, and some are left
 * out by insertPresent. Several smaller payloads are cut from a larger one or built on it, so that
 * both spell their keys alike.
 */
#include "core/api/push_payloads.h"

#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/payslip.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/student.h"
#include "shared/models/waybill.h"

#include <QJsonArray>

namespace {

// Income and expenses go out with the same six keys.
template <typename Entry>
QJsonObject moneyPushPayload(const Entry &entry)
{
    // The members are taken by name, so a record type that lacks one of them fails to compile
    // here. A key added here goes out for income and expenses alike.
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
    // Only an absent value leaves the key out. An optional that holds an empty string still adds
    // the key, with empty text as its value.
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

// The amounts go out as the payslip holds them. Nothing is worked out here: net_pay is not derived
// from gross_pay and total_deductions, so the three must already agree when the payslip is handed
// over.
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
    // The lines are gathered first, in their own order; a proforma without lines sends an empty
    // array, not a missing key.
    QJsonArray items;
    for (const ProformaItem &item : p.items)
        items.append(item.toJson());
    // No total is among these keys, only the lines, the discount and the tax rate it depends on.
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

// Both possible origins are sent, the location and the supplier's name, without a check that one
// of them is set.
QJsonObject waybillPushPayload(const Waybill &w)
{
    QJsonArray items;
    for (const WaybillItem &item : w.items)
        items.append(item.toJson());
    // A missing staff name becomes empty text, while a missing staff id goes through optString. A
    // waybill nobody has received yet therefore still carries received_by_staff_name, as "",
    // beside its received_by_staff_id and received_at keys.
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
    // Sent as null once cleared: the service keeps what a push leaves out.
    payload.insert(QStringLiteral("phone"), jsonwrite::optString(customer.phone));
    payload.insert(QStringLiteral("email"), jsonwrite::optString(customer.email));
    payload.insert(QStringLiteral("note"), jsonwrite::optString(customer.note));
    return payload;
}

// Names the credit and, where known, the sale it belongs to, but not the customer. With an amount
// of 500, a sale id and no reference, the payload has the keys id, amount and sale_id, and no
// sale_ref.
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
    // The note is always sent, as empty text when there is none, whereas the invoice is named only
    // when the caller passes one. The invoice id comes from the argument, not from the payment.
    QJsonObject payload{{QStringLiteral("id"), payment.id},
                        {QStringLiteral("amount"), payment.amount},
                        {QStringLiteral("mode"), payment.mode},
                        {QStringLiteral("note"), payment.note.value_or(QString())}};
    insertPresent(payload, "invoice_id", invoiceId);
    // The time it was taken, for the service to keep: every computer then
    // shows the one time.
    if (payment.createdAt.isValid())
        payload.insert(QStringLiteral("created_at"), payment.createdAt.toIso());
    return payload;
}

// Sends the debtor with the whole list of payments each time, not just the latest one. total_owed
// is the figure the record holds; the payments are not subtracted from it here.
QJsonObject debtorPushPayload(const Debtor &debtor)
{
    QJsonArray payments;
    for (const DebtorPayment &payment : debtor.payments)
        payments.append(payment.toJson());
    return {
        {"id", debtor.id},
        {"name", debtor.name},
        {"phone", jsonwrite::optString(debtor.phone)},
        {"total_owed", debtor.totalOwed},
        {"note", jsonwrite::optString(debtor.note)},
        {"payments", payments},
        {"created_at", jsonwrite::dateTime(debtor.createdAt)},
    };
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
    // Sent as null once cleared: the service keeps what a push leaves out.
    payload.insert(QStringLiteral("contact"), jsonwrite::optString(supplier.contact));
    payload.insert(QStringLiteral("phone"), jsonwrite::optString(supplier.phone));
    // Unlike the items of a proforma, a waybill or a sale, this is a single optional text and not
    // an array.
    payload.insert(QStringLiteral("items"), jsonwrite::optString(supplier.items));
    payload.insert(QStringLiteral("note"), jsonwrite::optString(supplier.note));
    payload.insert(QStringLiteral("last_order"), jsonwrite::optDateTime(supplier.lastOrder));
    return payload;
}

// The float before and after are the figures recorded with the transaction. They are passed on as
// they stand and not recalculated from the amount and the commission.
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
    // From here on a missing value leaves its key out, where other payloads would keep the key. A
    // transaction with no location thus has no location key at all.
    insertPresent(payload, "location", t.locationId);
    insertPresent(payload, "staff_name", t.staffName);
    insertPresent(payload, "commission_via", t.commissionVia);
    // The service lists them back to a restoring computer: left out, the
    // network or biller and the float account would be lost there.
    insertPresent(payload, "sub_type", t.subType);
    insertPresent(payload, "account_name", t.accountName);
    return payload;
}

// The full set of settings. The commission rate goes out under pos_commission, a name the overload
// below has to translate to, so renaming a key here means looking at that mapping too.
QJsonObject posSettingsPayload(const POSSettings &settings)
{
    QJsonObject payload{
        {QStringLiteral("pos_commission"), settings.commissionRate},
        {QStringLiteral("flat_withdrawal"), settings.flatWithdrawal},
        {QStringLiteral("flat_airtime"), settings.flatAirtime},
        {QStringLiteral("flat_bills"), settings.flatBills},
        {QStringLiteral("flat_atm"), settings.flatAtm},
        {QStringLiteral("current_float"), settings.currentFloat},
        {QStringLiteral("accounts"), QJsonArray::fromStringList(settings.accounts)},
    };
    // When the float was counted: every computer adds the transactions
    // made since to it.
    if (settings.floatCountedAt)
        payload.insert(QStringLiteral("float_counted_at"), settings.floatCountedAt->toIso());
    return payload;
}

// Sends only the named settings. The values are picked from the full payload, so a partial push
// cannot differ from a whole one in key or format. For commission_rate, flat_atm and a name the
// payload does not know, the result holds just pos_commission and flat_atm.
QJsonObject posSettingsPayload(const POSSettings &settings, const QStringList &rowFields)
{
    const QJsonObject whole = posSettingsPayload(settings);
    QJsonObject part;
    for (const QString &field : rowFields) {
        // rowFields uses the names of the stored row; this is the one name that is translated, and
        // the others must equal their payload key to be found.
        const QString key = field == QLatin1String("commission_rate") ? QStringLiteral("pos_commission") : field;
        if (whole.contains(key))
            part.insert(key, whole.value(key));
    }
    return part;
}

// The float and the time it was counted travel together, because the transactions to add to it are
// chosen by that time. For settings without a counting time the full payload has no
// float_counted_at, so current_float goes alone.
QJsonObject posFloatCountPayload(const POSSettings &settings)
{
    return posSettingsPayload(settings, {QStringLiteral("current_float"), QStringLiteral("float_counted_at")});
}

// Switching the setting off sends an explicit false; the key is never left out.
QJsonObject allowPriceOverrideSettings(bool allow)
{
    return {{QStringLiteral("allow_price_override"), allow}};
}

QJsonObject stockFieldConfigSettings(const QMap<QString, bool> &config)
{
    // The configuration goes as a JSON object, not as text.
    QJsonObject sent;
    // Fields that are switched off are copied as false like the rest. An empty map gives an empty
    // object under stock_field_config, so the key is there in any case.
    for (auto it = config.cbegin(); it != config.cend(); ++it)
        sent.insert(it.key(), it.value());
    return {{QStringLiteral("stock_field_config"), sent}};
}

// created_at is the time held in the entry, not the time of the push, so an entry that is sent
// late still tells when it was made.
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
    // The quantity is entered for every item here and taken out again below where it must not go.
    // A serialized item with a qty of 3 sends 3; an item sold by quantity with a qty of 40 sends
    // no qty key.
    QJsonObject payload{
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
    // Stock sold by quantity is the sum of the item's batches, which the
    // service adds up from its own: a number sent here would be this
    // computer's count, over what another computer took meanwhile.
    if (!item.isSerialized)
        payload.remove(QStringLiteral("qty"));
    return payload;
}

QJsonObject inventoryCategoryPushPayload(const InventoryCategory &category)
{
    return {{QStringLiteral("id"), category.id}, {QStringLiteral("name"), category.name}};
}

QJsonObject inventoryUnitPushPayload(const InventoryUnit &unit)
{
    return {{QStringLiteral("id"), unit.id}, {QStringLiteral("name"), unit.name}};
}

// A missing address or phone goes out as empty text, so both keys are in every payload and always
// hold a string.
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

// The complete list of permissions goes out, not a change to it; a position without permissions
// sends an empty array.
QJsonObject positionPushPayload(const Position &position)
{
    return {
        {QStringLiteral("id"), position.id},
        {QStringLiteral("name"), position.name},
        {QStringLiteral("permissions"), QJsonArray::fromStringList(position.permissions)},
    };
}

QJsonObject staffPushPayload(const AppUser &user, const std::optional<QString> &pin)
{
    QJsonObject payload{
        {QStringLiteral("id"), user.id},
        {QStringLiteral("name"), user.name},
        {QStringLiteral("phone"), user.phone},
    };
    // The PIN comes from the argument alone and not from the user record. A caller that passes
    // none gets a payload without the key, and so does not send a PIN by accident when only a name
    // or phone changed.
    insertPresent(payload, "pin", pin);
    // The role is written with serverText here and in staffRolePayload, so both pushes use the
    // same wording for it.
    payload.insert(QStringLiteral("role"), UserRoleExt::serverText(user.role));
    payload.insert(QStringLiteral("location"), jsonwrite::optString(user.locationId));
    payload.insert(QStringLiteral("position"), jsonwrite::optString(user.positionId));
    return payload;
}

// Keeps the location key even when no location is given, so that taking someone off a location can
// be told apart from a push that does not mention it.
QJsonObject staffLocationPayload(const std::optional<QString> &locationId)
{
    return {{QStringLiteral("location"), jsonwrite::optString(locationId)}};
}

// Works as staffLocationPayload does: the position key is present with or without a position.
QJsonObject staffPositionPayload(const std::optional<QString> &positionId)
{
    return {{QStringLiteral("position"), jsonwrite::optString(positionId)}};
}

QJsonObject staffActivePayload(bool active)
{
    return {{QStringLiteral("is_active"), active}};
}

// The enum value itself is never sent; a new role needs its text in UserRoleExt::serverText before
// it can go out through here.
QJsonObject staffRolePayload(UserRole role)
{
    return {{QStringLiteral("role"), UserRoleExt::serverText(role)}};
}

// --- stock, restaurant and production ---

QJsonObject batchPushPayload(const InventoryBatch &b, const std::optional<QString> &supplierName)
{
    // The batch is described by its own id and location. The item it belongs to is not among the
    // keys.
    QJsonObject payload{
        {"id", b.id},
        {"location", jsonwrite::optString(b.locationId)},
        {"qty", b.qty},
        {"expiry_date", jsonwrite::optDate(b.expiryDate)},
        {"cost_price", jsonwrite::optNumber(b.costPrice)},
        {"batch_no", jsonwrite::optString(b.batchNo)},
        {"created_at", jsonwrite::dateTime(b.createdAt)},
    };
    // Stricter than insertPresent: an empty name counts as no name, so supplier_name is either
    // missing or has text in it.
    if (supplierName && !supplierName->isEmpty())
        payload.insert(QStringLiteral("supplier_name"), *supplierName);
    return payload;
}

// Sends just the changed fields of a batch. The names in the list are payload keys, not member
// names, and only qty, expiry_date and cost_price are known. A list of qty and batch_no gives an
// object with qty alone, and a list with no known name gives an empty object.
QJsonObject batchUpdatePayload(const InventoryBatch &b, const QStringList &changed)
{
    const QJsonObject all{
        {"qty", b.qty},
        {"expiry_date", jsonwrite::optDate(b.expiryDate)},
        {"cost_price", jsonwrite::optNumber(b.costPrice)},
    };
    QJsonObject payload;
    for (const QString &key : changed) {
        if (all.contains(key))
            payload.insert(key, all.value(key));
    }
    return payload;
}

// A removed batch is reported as one with nothing left in it, through the same payload as an
// ordinary count.
QJsonObject batchRemovedPayload()
{
    return batchQtyPayload(0);
}

// The number is the quantity the batch has now, not a difference: batchRemovedPayload relies on
// this when it sends 0.
QJsonObject batchQtyPayload(qint64 qty)
{
    return {{QStringLiteral("qty"), qty}};
}

// Describes a move of part or all of a batch. The quantity is not compared with what the batch
// holds; that has to be settled before the call.
QJsonObject batchTransferPayload(const QString &toLocationId, qint64 qty, const QString &note,
                                 const QString &targetBatchId)
{
    QJsonObject payload{{QStringLiteral("to_location_id"), toLocationId}, {QStringLiteral("qty"), qty},
                        {QStringLiteral("note"), note}};
    // An empty id means that no target batch is named, and the key is then left out instead of
    // being sent as empty text.
    if (!targetBatchId.isEmpty())
        payload.insert(QStringLiteral("target_batch_id"), targetBatchId);
    return payload;
}

QJsonObject deviceUnitPushPayload(const DeviceUnit &u)
{
    // Only the specs are taken from the model's own JSON, so that they have the same form as
    // there; the other values come straight from the members. If toJson() gave no specs, value()
    // would be undefined and QJsonObject would leave the key out.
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

// Starts from the payload of an unsold unit, so a key added there is sent for sold units as well.
// The sale then takes the place of the location: a sold unit's payload has sale_id and no
// location.
QJsonObject soldDeviceUnitPushPayload(const DeviceUnit &u, const QString &saleId)
{
    QJsonObject payload = deviceUnitPushPayload(u);
    payload.remove(QStringLiteral("location"));
    payload.insert(QStringLiteral("sale_id"), saleId);
    return payload;
}

// The components are taken from toJson(), which keeps their form in one place; a change to it
// there also changes what is pushed.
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

// The finished item is sent by id and by name. As with a combo, the nested list has the form that
// toJson() gives it, while the remaining keys are set here.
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

// Sends the model's JSON unaltered, so a key added to or renamed in DayLine::toJson() reaches the
// service without any change here.
QJsonObject dayLinePushPayload(const DayLine &line)
{
    return line.toJson();
}

QJsonObject productionBatchPushPayload(const ProductionBatch &run)
{
    const QJsonObject row = run.toJson();
    // The quantity produced and the materials are read from the run's JSON and follow its format.
    // The two costs are sent separately and are not added up.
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

// Holds only what is known at completion, the quantity and the other cost. It does not say which
// run is meant, so that has to be given outside the payload.
QJsonObject productionCompletionPayload(qint64 qtyProduced, double otherCost)
{
    return {{QStringLiteral("qty_produced"), qtyProduced}, {QStringLiteral("other_cost"), otherCost}};
}

// --- sales, services, returns and students ---

QJsonObject salePushPayload(const Sale &s)
{
    // Lines and payments keep the order they have in the sale. For lines this matters, because a
    // product return points back to its line by index.
    QJsonArray items;
    for (const SaleItem &item : s.items)
        items.append(item.toJson());
    QJsonArray payments;
    for (const SalePayment &part : s.payments)
        payments.append(part.toJson());
    // The total, discount and VAT are the figures stored with the sale, not sums made from the
    // arrays. Whether the sale is voided is not included; saleRetryPushPayload adds that.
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

// The ordinary payload with the voided flag added, so a retry tells the state the sale has by
// then. Building on salePushPayload keeps the two from drifting apart when a key is added.
QJsonObject saleRetryPushPayload(const Sale &sale)
{
    QJsonObject payload = salePushPayload(sale);
    payload.insert(QStringLiteral("voided"), sale.voided);
    return payload;
}

// Both prices and the active flag are sent each time, so a service that is switched off goes out
// whole, with active set to false.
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

// Payments and attendance are sent as complete lists on each push, and as empty arrays for a
// student who has neither.
QJsonObject studentPushPayload(const Student &s)
{
    QJsonArray payments;
    for (const StudentPayment &p : s.payments)
        payments.append(p.toJson());
    QJsonArray days;
    // Attendance is kept by day: toIsoDate() writes the date without a time, while start_date and
    // created_at below go through the date-time converter.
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

// The replacement unit, the refund and the exchange sale are taken from the arguments, not from
// the return record, so the caller decides what is reported for them. The kind, the reversed cost
// and the texts come from the record.
QJsonObject deviceReturnPushPayload(const DeviceReturn &r, const std::optional<QString> &replacementUnitId,
                                    double refundAmount, const std::optional<QString> &exchangeSaleId)
{
    return {
        // The service keeps the id the return was made with beside its own,
        // so that the copy it lists is known here as this return.
        {"client_id", r.id},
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

// Here the refund comes from the record, unlike in deviceReturnPushPayload; only the exchange sale
// is passed in separately.
QJsonObject productReturnPushPayload(const ProductReturn &r, const std::optional<QString> &exchangeSaleId)
{
    // For the index of the original line the optional is tested and not the number in it. Index 0,
    // the first line of a sale, is therefore sent as 0, and only a return without a known line
    // sends null.
    return {
        {"client_id", r.id},
        {"item", r.itemId},
        {"item_name", r.itemName},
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
