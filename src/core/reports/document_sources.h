#pragma once

// What several documents read from the store beside their own records:
// the owner's phone and the address and phone a sale's documents print.
// Read on the interface thread, before the layout goes to a worker.

#include <QString>

#include <optional>

class AppDatabase;
struct Business;
struct Sale;

namespace pdf {

// The phone of the business owner's account; none when that account is not
// stored here.
std::optional<QString> ownerPhone(AppDatabase &store, const Business &business);

struct AddressPhone
{
    std::optional<QString> address;
    std::optional<QString> phone;
};
// The sale's location's address and phone where they are set, each falling
// back on its own to the business's address and the owner's phone (also
// when the sale has no location or it is gone).
AddressPhone receiptAddressPhone(AppDatabase &store, const Business &business, const Sale &sale);

} // namespace pdf
