#pragma once

// Turning a proforma invoice into a recorded sale, paid in cash or taken on
// credit. planConversion() decides everything from plain values;
// convertProforma() records it all in one transaction.

#include "core/storage/sale_recording.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/sale.h"

#include <QList>
#include <QString>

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

// Records the planned conversion in one transaction: the new customer, the
// sale with its income or credit and stock, and the proforma marked
// converted. The proforma is read again inside the transaction, so a
// second tap or a retry after another computer converted it is refused
// ("This proforma was already converted") and records nothing. A failure
// leaves nothing. Returns the recorded sale.
Sale convertProforma(AppDatabase &store, const ProformaInvoice &proforma, const QString &mode,
                     const ConversionContext &context);
