/*
 * Turns a quote into a sale in two stages: a planning step that works only on the values passed in
 * and stores nothing itself, and a recording step that writes the plan inside one transaction. The
 * asking variant plans once to refuse early and fix the ids, asks the service if it holds the
 * proforma, then hands over to the recording step, which plans again from the stored proforma. The
 * attempt carries the sale id, reference, request key and the taken flag through these steps and
 * into a retry.
 */
#include "features/sales/proforma_conversion.h"

#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "features/checkout/checkout_math.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>


#include <limits>

namespace {

// The result points into the caller's list, so it is valid only while that list lives unchanged;
// null means no match. Whole names are compared after lower-casing, so "RICE" finds "Rice" but
// "Rice 5kg" does not.
const InventoryItem *itemNamed(const QList<InventoryItem> &inventory, const QString &name)
{
    const QString wanted = name.toLower();
    for (const InventoryItem &item : inventory) {
        if (item.name.toLower() == wanted)
            return &item;
    }
    return nullptr;
}

} // namespace

ProformaConversion planConversion(const ProformaInvoice &proforma, const QString &mode,
                                  const ConversionContext &context)
{
    if (mode != PaymentMode::cash && mode != PaymentMode::credit)
        throw AppError(QStringLiteral("Choose cash or credit"));
    if (proforma.converted)
        throw AppError(QStringLiteral("This proforma was already converted"));
    // Equality passes: a discount of 500 on a subtotal of 500 is accepted, 501 is refused.
    if (proforma.discount > proforma.subtotal())
        throw AppError(QStringLiteral("Discount cannot be more than the subtotal"));

    ProformaConversion plan;
    Sale &sale = plan.recording.sale;
    // The id and reference made here stand only for a conversion without an attempt; with one,
    // convertProforma() replaces both.
    sale.id = generateId();
    sale.bizId = context.bizId;
    sale.ref = generateRef();
    sale.total = proforma.total();
    sale.type = mode;
    sale.customerName = proforma.customerName;
    // Scoped to all locations in a business without warehouses: no location.
    if (context.effectiveLocationId || context.modules.contains(QStringLiteral("warehouse")))
        sale.locationId = CheckoutMath::sellingBranch(context.effectiveLocationId, context.locations).id;
    sale.staffId = context.staffId;
    sale.staffName = context.staffName;
    sale.createdAt = context.now;

    for (const ProformaItem &line : proforma.items) {
        const InventoryItem *item = itemNamed(context.inventory, line.name);
        // Its stock is its units, each sold by its serial number: only the
        // till picks them.
        if (item && item->isSerialized)
            throw AppError(QStringLiteral("\"%1\" is sold by serial number — sell it through the till").arg(item->name));
        SaleItem saleLine;
        saleLine.id = item ? item->id : generateId();
        saleLine.name = line.name;
        saleLine.qty = line.qty;
        saleLine.price = line.price;
        saleLine.total = double(line.qty) * line.price;
        saleLine.costPrice = item ? item->costPrice : 0;
        if (item && !item->description.isEmpty())
            saleLine.description = item->description;
        sale.items << saleLine;
        // A matched line with a quantity of 0 or less stays on the sale but moves no stock. Two
        // lines naming the same item, say 2 and 3, give two entries for its id and not one of 5.
        if (item && line.qty > 0)
            plan.recording.stock << std::pair<QString, int>(item->id, int(line.qty));
    }

    // Cash returns before the customer lookup, so a cash sale carries the customer's name but gets
    // no customer id here and creates no customer.
    if (mode == PaymentMode::cash) {
        plan.recording.received = sale.total;
        plan.recording.incomeDescription = QStringLiteral("Cash sale — ") + proforma.customerName;
        return plan;
    }

    const QString wanted = proforma.customerName.toLower();
    for (const Customer &customer : context.customers) {
        if (customer.name.toLower() == wanted) {
            sale.customerId = customer.id;
            break;
        }
    }
    // The sale and the new customer get the same id here. The caller must store newCustomer as
    // well, or the sale would point at a customer that does not exist.
    if (!sale.customerId) {
        Customer customer;
        customer.id = generateId();
        customer.bizId = context.bizId;
        customer.name = proforma.customerName;
        customer.customerType = Customer::typeRetail;
        customer.createdAt = context.now;
        customer.updatedAt = context.now;
        sale.customerId = customer.id;
        plan.newCustomer = customer;
    }
    plan.recording.owed = sale.total;
    return plan;
}

namespace {

// What is stored now decides: another tap, a retry or another computer
// may have converted it since the list was read. A conversion the service
// took for this attempt, brought here by a pull before its sale was
// recorded, is still this attempt's to record.
ProformaInvoice currentOf(AppDatabase &store, const ProformaInvoice &proforma, const QString &bizId,
                          const ConversionAtService *asked = nullptr)
{
    // Each proforma is a copy, so clearing its converted flag below changes what this attempt sees
    // and not what is stored.
    for (ProformaInvoice stored : store.getProformas(bizId, std::numeric_limits<int>::max())) {
        if (stored.id != proforma.id)
            continue;
        // All the conditions are needed: the service took this attempt, the stored mark names this
        // attempt's sale, and no such sale is recorded here. Once the sale's row exists the mark
        // stands, and planConversion() refuses a second recording.
        if (asked && asked->taken && stored.converted && stored.convertedSaleId == asked->saleId
            && store.getSaleRows({asked->saleId}).isEmpty())
            stored.converted = false;
        return stored;
    }
    // A proforma not found among the business's stored ones is judged by the caller's copy, its
    // converted flag included.
    return proforma;
}

} // namespace

Sale convertProforma(AppDatabase &store, const ProformaInvoice &proforma, const QString &mode,
                     const ConversionContext &context, const ConversionAtService *asked)
{
    Transaction tx(store);
    const ProformaInvoice current = currentOf(store, proforma, context.bizId, asked);
    ProformaConversion plan = planConversion(current, mode, context);
    // The plan has just made a fresh id and reference. They give way to the attempt's, so that the
    // recorded sale is the one the service was told of and the one currentOf() looks for on a
    // retry.
    if (asked) {
        plan.recording.sale.id = asked->saleId;
        plan.recording.sale.ref = asked->saleRef;
    }
    if (plan.newCustomer)
        store.upsertCustomer(*plan.newCustomer);
    store.recordSale(plan.recording);
    if (asked)
        store.markProformaConverted(current.id, plan.recording.sale.id, asked->requestKey, asked->taken);
    else
        store.markProformaConverted(current.id, plan.recording.sale.id);
    tx.commit();
    return plan.recording.sale;
}

// The proforma, mode and context are taken by value because the coroutine goes on after the
// caller's own copies may be gone. The store is held by reference and must outlive it.
QCoro::Task<Sale> convertProformaAskingFirst(AppDatabase &store, ProformaInvoice proforma, QString mode,
                                             ConversionContext context, std::shared_ptr<ConversionAtService> attempt)
{
    // A conversion a program left asked of the service first is stored (or
    // given up) before one is asked again: it may be this very proforma's.
    if (!attempt->taken)
        co_await store.settleIntents();
    // Refused here first (converted here already, a serialized line, ...):
    // the service is not asked.
    const ProformaInvoice current = currentOf(store, proforma, context.bizId, attempt.get());
    ProformaConversion plan = planConversion(current, mode, context);
    // An empty sale id marks a first try. The three values are set together, so testing one is
    // enough.
    if (attempt->saleId.isEmpty()) {
        attempt->saleId = plan.recording.sale.id;
        attempt->saleRef = plan.recording.sale.ref;
        attempt->requestKey = generateId();
    }
    // A proforma the service does not hold, or a conversion it already took on an earlier try,
    // goes straight to the recording below.
    if (!attempt->taken && store.proformaHeldByService(current.id)) {
        const QString proformaId = current.id;
        const QString saleId = attempt->saleId;
        const QString ref = current.ref;
        const QString key = attempt->requestKey;
        // What the conversion records here is kept before the ask.
        plan.recording.sale.id = saleId;
        plan.recording.sale.ref = attempt->saleRef;
        store.keepConversionIntent(proformaId, ref, key, plan.recording, plan.newCustomer);
        const AppDatabase::ProformaConversionAnswer answer =
            co_await store.convertProformaAtService(proformaId, saleId, ref, key);
        // Converted sets taken, so if the recording below fails, the next try records without
        // asking again. NotReached leaves taken false and the intent in place and still records.
        // The remaining answers end here with an error.
        if (answer == AppDatabase::ProformaConversionAnswer::Converted) {
            attempt->taken = true;
        } else if (answer != AppDatabase::ProformaConversionAnswer::NotReached) {
            // The intent is dropped and committed before the throw, so a refused conversion leaves
            // no kept intent behind.
            Transaction tx(store);
            store.dropIntent(proformaId);
            tx.commit();
            throw AppError(answer == AppDatabase::ProformaConversionAnswer::ConvertedAlready
                               ? proformatext::convertedElsewhere()
                               : proformatext::conversionRefused());
        }
    }
    // The caller's proforma can be passed on unchanged because convertProforma() reads the stored
    // one again. The attempt goes with it, so currentOf() can tell this attempt's own conversion
    // from another's.
    co_return convertProforma(store, proforma, mode, context, attempt.get());
}

namespace proformatext {

QString convertedElsewhere()
{
    return QStringLiteral("This proforma was already converted on another computer, so no sale was made here.");
}

QString conversionRefused()
{
    return QStringLiteral("The service would not convert this proforma, so no sale was made here. Try again later.");
}

} // namespace proformatext
