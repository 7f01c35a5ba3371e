#pragma once

// Turning a proforma invoice into a recorded sale, paid in cash or taken on
// credit. planConversion() decides everything from plain values;
// convertProforma() records it all in one transaction.

#include "core/storage/sale_recording.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/sale.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AppDatabase;

// What the conversion reads at the moment of the tap.
struct ConversionContext
{
    QString bizId;
    QStringList modules;        // the business's enabled modules
    QString staffId;
    QString staffName;
    QList<InventoryItem> inventory; // the whole stock list, not scoped
    QList<Customer> customers;
    QList<Location> locations;      // the active locations
    std::optional<QString> effectiveLocationId;
    DateTime now;
};

struct ProformaConversion
{
    // A customer made for a credit sale whose name matches none.
    std::optional<Customer> newCustomer;
    SaleRecording recording;
};

// The sale, its money and its stock. "cash" books the total as income,
// "credit" puts it on the customer (found by name, any case, else a new
// retail customer). Lines whose name matches an item (any case, the first
// in the list) take its id, cost and description and deduct stock; the
// others get a new id and cost 0. A line naming a serialized item is refused
// with a sentence naming it: its units are sold through the till. The sale's
// location is the effective one when it is an active branch; a warehouse, a
// location no longer active, or no location in a business with warehouses
// gives the default branch, else the first branch (CheckoutMath::sellingBranch,
// the till's rule). Refuses
// (AppError) a converted proforma, a discount above the subtotal and any
// mode but "cash" and "credit".
ProformaConversion planConversion(const ProformaInvoice &proforma, const QString &mode,
                                  const ConversionContext &context);

// One conversion as the service was asked it: the sale's id and reference
// and the request's key, fixed by the first try so that a try again after a
// failure here is the same conversion; and whether the service took it.
struct ConversionAtService
{
    QString saleId;
    QString saleRef;
    QString requestKey;
    bool taken = false;
};

// Records the planned conversion in one transaction: the new customer, the
// sale with its income or credit and stock, and the proforma marked
// converted. The proforma is read again inside the transaction, so a
// second tap or a retry after another computer converted it is refused
// ("This proforma was already converted") and records nothing. A failure
// leaves nothing. With `asked`, the sale takes its id and reference and the
// service is told of the conversion as asked (AppDatabase::
// markProformaConverted). Returns the recorded sale.
Sale convertProforma(AppDatabase &store, const ProformaInvoice &proforma, const QString &mode,
                     const ConversionContext &context, const ConversionAtService *asked = nullptr);

// The conversion of a proforma the service holds is asked of it first, so
// that one converted on another computer makes no second sale: refused
// there, nothing is recorded and AppError says why; unreached (offline),
// the sale is recorded and the conversion waits in the outbox, named on the
// Cloud Sync card should the service refuse it later. `attempt` is kept by
// the caller for a try again of the same proforma (empty at first).
QCoro::Task<Sale> convertProformaAskingFirst(AppDatabase &store, ProformaInvoice proforma, QString mode,
                                             ConversionContext context, std::shared_ptr<ConversionAtService> attempt);

namespace proformatext {
// Why a conversion asked of the service made no sale.
QString convertedElsewhere();
QString conversionRefused();
} // namespace proformatext
