/*
 * Converts sales, proforma invoices and their lines to and from maps, and works out a proforma's
 * amounts. A sale carries its amounts as recorded: nothing here compares its total with the lines
 * or the payments. A proforma keeps no invoice total; subtotal, taxAmount and total derive the
 * amounts from the lines, discount and tax rate on each call, so a changed line shows at once.
 * Lists are converted entry by entry in order, and each fromJson forwards to its fromFields.
 */
#include "shared/models/sale.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

using namespace jsonread;

SaleItem SaleItem::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

SaleItem SaleItem::fromFields(const jsonread::FieldSource &json)
{
    SaleItem s;
    s.id = requireString(json, {"id"});
    s.name = requireString(json, {"name"});
    // A line without a quantity counts as one piece, not none.
    s.qty = integer(json, {"qty"}, 1);
    s.price = number(json, {"price"});
    // Unlike a proforma line, a sale line keeps its stored total, so code that changes qty or
    // price has to set total as well.
    s.total = number(json, {"total"});
    s.costPrice = number(json, {"cost_price", "costPrice"});
    // Lines are stored as JSON text with real booleans; only true counts.
    s.isService = flagTrueOnly(json, {"is_service", "isService"});
    s.staffId = optString(json, {"staff_id", "staffId"});
    s.staffName = optString(json, {"staff_name", "staffName"});
    s.unitId = optString(json, {"unit_id", "unitId"});
    s.serialNo = optString(json, {"serial_no", "serialNo"});
    s.modelNo = optString(json, {"model_no", "modelNo"});
    s.specsSummary = optString(json, {"specs_summary", "specsSummary"});
    s.description = optString(json, {"description"});
    s.priceOverridden = flagTrueOnly(json, {"price_overridden", "priceOverridden"});
    return s;
}

QJsonObject SaleItem::toJson() const
{
    QJsonObject o{
        {"id", id},
        {"name", name},
        {"qty", qty},
        {"price", price},
        {"total", total},
        {"cost_price", costPrice},
        {"is_service", isService},
        {"staff_id", jsonwrite::optString(staffId)},
        {"staff_name", jsonwrite::optString(staffName)},
    };
    // The fields from here on are inserted only when set, so a line that does not use them carries
    // no keys for them.
    if (unitId)
        o.insert("unit_id", *unitId);
    if (serialNo)
        o.insert("serial_no", *serialNo);
    if (modelNo)
        o.insert("model_no", *modelNo);
    if (specsSummary)
        o.insert("specs_summary", *specsSummary);
    // An empty description is dropped like a missing one, so it comes back as no value after a
    // round trip; the optional texts above are kept even when empty.
    if (description && !description->isEmpty())
        o.insert("description", *description);
    // Only true is written; a line without the key reads back as not overridden.
    if (priceOverridden)
        o.insert("price_overridden", true);
    return o;
}

SalePayment SalePayment::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

SalePayment SalePayment::fromFields(const jsonread::FieldSource &json)
{
    SalePayment p;
    // A payment part without a mode counts as cash, the same fallback Sale::fromFields uses for
    // type.
    p.mode = string(json, {"mode"}, PaymentMode::cash);
    p.amount = number(json, {"amount"});
    return p;
}

QJsonObject SalePayment::toJson() const
{
    return {{"mode", mode}, {"amount", amount}};
}

Sale Sale::fromFields(const jsonread::FieldSource &src)
{
    Sale s;
    s.id = requireString(src, {"id"});
    s.bizId = string(src, {"biz_id", "bizId"});
    s.ref = requireString(src, {"ref"});
    s.items = lineList<SaleItem>(src, {"items"});
    s.total = number(src, {"total"});
    s.discount = number(src, {"discount"});
    s.vatAmount = number(src, {"vat_amount", "vatAmount"});
    s.type = string(src, {"type"}, PaymentMode::cash);
    s.payments = lineList<SalePayment>(src, {"payments"});
    s.customerId = optString(src, {"customer_id", "customerId"});
    s.customerName = optString(src, {"customer_name", "customerName"});
    s.locationId = optString(src, {"location_id", "locationId"});
    s.locationName = optString(src, {"location_name", "locationName"});
    s.staffId = string(src, {"staff_id", "staffId"});
    s.staffName = optString(src, {"staff_name", "staffName"});
    s.voided = flagIntOnly(src, {"voided"});
    s.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return s;
}

Sale Sale::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject Sale::toJson() const
{
    QJsonArray lines;
    for (const SaleItem &item : items)
        lines << item.toJson();
    QJsonArray parts;
    for (const SalePayment &part : payments)
        parts << part.toJson();
    return {
        {"id", id},
        {"biz_id", bizId},
        {"ref", ref},
        {"items", lines},
        {"total", total},
        {"discount", discount},
        {"vat_amount", vatAmount},
        {"type", type},
        {"payments", parts},
        {"customer_id", jsonwrite::optString(customerId)},
        {"customer_name", jsonwrite::optString(customerName)},
        {"location_id", jsonwrite::optString(locationId)},
        {"location_name", jsonwrite::optString(locationName)},
        {"staff_id", staffId},
        {"staff_name", jsonwrite::optString(staffName)},
        {"voided", jsonwrite::flag(voided)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

ProformaItem ProformaItem::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

ProformaItem ProformaItem::fromFields(const jsonread::FieldSource &json)
{
    ProformaItem p;
    p.name = requireString(json, {"name"});
    p.qty = integer(json, {"qty"}, 1);
    p.price = number(json, {"price"});
    // A stored "total" is ignored: the line amount is always qty x price.
    return p;
}

// The computed total is written, but fromFields does not read it back, so a total in the map
// cannot override qty and price after loading.
QJsonObject ProformaItem::toJson() const
{
    return {{"name", name}, {"qty", qty}, {"price", price}, {"total", total()}};
}

// Gives 0 when there are no lines. Two pieces at 5000 and one at 2000 make 12000; the discount is
// not taken off here.
double ProformaInvoice::subtotal() const
{
    double sum = 0.0;
    for (const ProformaItem &line : items)
        sum += double(line.qty) * line.price;
    return sum;
}

// The discount comes off before tax, and taxRate is a percentage: 12000 less 2000 at 7.5 gives
// 750. Nothing holds the base at 0, so a discount above the subtotal gives a negative tax.
double ProformaInvoice::taxAmount() const
{
    return (subtotal() - discount) * taxRate / 100;
}

// Tax is added on top of the discounted amount: 12000 less 2000 plus 750 gives 10750. The result
// is not rounded.
double ProformaInvoice::total() const
{
    return subtotal() - discount + taxAmount();
}

// Compared with the clock on each call, so the answer can change while the invoice does not. The
// moment of validUntil itself still counts as valid, and converted is not considered.
bool ProformaInvoice::isExpired() const
{
    return nowLocal() > validUntil;
}

ProformaInvoice ProformaInvoice::fromFields(const jsonread::FieldSource &src)
{
    ProformaInvoice p;
    p.id = requireString(src, {"id"});
    p.bizId = string(src, {"biz_id", "bizId"});
    p.ref = requireString(src, {"ref"});
    p.customerName = string(src, {"customer_name", "customerName"});
    p.customerPhone = optString(src, {"customer_phone", "customerPhone"});
    p.items = lineList<ProformaItem>(src, {"items"});
    p.discount = number(src, {"discount"});
    p.taxRate = number(src, {"tax_rate", "taxRate"});
    p.validUntil = requireDateTime(src, {"valid_until", "validUntil"});
    p.converted = flag(src, {"converted"});
    p.convertedSaleId = optString(src, {"converted_sale_id", "convertedSaleId"});
    p.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return p;
}

ProformaInvoice ProformaInvoice::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

// Subtotal, tax and total are left out of the map; they follow from items, discount and tax_rate,
// so a loaded invoice works them out again.
QJsonObject ProformaInvoice::toJson() const
{
    QJsonArray lines;
    for (const ProformaItem &line : items)
        lines << line.toJson();
    return {
        {"id", id},
        {"biz_id", bizId},
        {"ref", ref},
        {"customer_name", customerName},
        {"customer_phone", jsonwrite::optString(customerPhone)},
        {"items", lines},
        {"discount", discount},
        {"tax_rate", taxRate},
        {"valid_until", jsonwrite::dateTime(validUntil)},
        {"converted", jsonwrite::flag(converted)},
        {"converted_sale_id", jsonwrite::optString(convertedSaleId)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}
