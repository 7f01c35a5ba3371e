/*
 * Looks up contact details in the store for documents to print, taking each one from the sale's
 * location first; the owner's account is read only when the location gives no phone.
 */
#include "core/reports/document_sources.h"

#include "core/storage/app_database.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/models/sale.h"

namespace pdf {

std::optional<QString> ownerPhone(AppDatabase &store, const Business &business)
{
    if (business.ownerUserId.isEmpty())
        return std::nullopt;
    const std::optional<AppUser> owner = store.getUserById(business.ownerUserId);
    if (!owner)
        return std::nullopt;
    return owner->phone;
}

AddressPhone receiptAddressPhone(AppDatabase &store, const Business &business, const Sale &sale)
{
    const std::optional<Location> location =
        sale.locationId ? store.getLocationById(*sale.locationId) : std::optional<Location>();
    AddressPhone result;
    // Empty text counts as unset. A location with address "" and phone "0801" prints the
    // business's address beside its own phone.
    if (location && location->address && !location->address->isEmpty())
        result.address = location->address;
    else
        result.address = business.address;
    if (location && location->phone && !location->phone->isEmpty())
        result.phone = location->phone;
    else
        result.phone = ownerPhone(store, business);
    return result;
}

} // namespace pdf
