/*
 * Turns a cart, a discount, a payment mode and captured device units into the figures, sale lines
 * and selling location of a sale. figures() chains the money steps in a fixed order: subtotal,
 * discount, VAT on what is left, total. saleLines() matches cart lines with the units held in a
 * CapturedUnits, whose capture order decides which line gets which unit. Apart from the overload
 * that reads SharedData, the CheckoutMath functions work on their arguments alone and keep no
 * state between calls.
 */
#include "features/checkout/checkout_math.h"

#include "core/providers/cart.h"
#include "core/providers/shared_data.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/sale.h"
#include "shared/models/sale_figures.h"

#include <algorithm>

// A product id enters m_order only with its first unit, so the list and the hash hold the same
// products. isEmpty() relies on that when it looks at m_order alone.
void CapturedUnits::append(const QString &productId, const DeviceUnit &unit)
{
    if (!m_units.contains(productId))
        m_order.append(productId);
    m_units[productId].append(unit);
}

QList<DeviceUnit> CapturedUnits::unitsFor(const QString &productId) const
{
    return m_units.value(productId);
}

QList<DeviceUnit> CapturedUnits::all() const
{
    QList<DeviceUnit> units;
    // Goes through m_order because a QHash has no dependable order of its own.
    for (const QString &productId : m_order)
        units += m_units.value(productId);
    return units;
}

int CapturedUnits::size() const
{
    int n = 0;
    for (const auto &units : m_units)
        n += int(units.size());
    return n;
}

double CheckoutMath::subtotal(const QList<CartItem> &lines)
{
    double sum = 0;
    for (const CartItem &line : lines)
        sum += line.lineTotal();
    return sum;
}

// A discount of 6,000 on 5,000 gives 0, not -1,000, so VAT and total come out as 0 too.
double CheckoutMath::netOfDiscount(double subtotal, double discount)
{
    return std::max(0.0, subtotal - discount);
}

double CheckoutMath::vatFor(double net, const Business *business)
{
    if (!business || !business->vatEnabled)
        return 0;
    // The rate is a percentage: 10,000 at 7.5 gives 750.
    return net * business->vatRate / 100.0;
}

CheckoutFigures CheckoutMath::figures(const QList<CartItem> &lines, double discount, const Business *business)
{
    CheckoutFigures f;
    f.subtotal = subtotal(lines);
    // Kept as entered even when it is larger than the subtotal, so net is not always subtotal
    // minus discount.
    f.discount = discount;
    f.net = netOfDiscount(f.subtotal, discount);
    f.vat = vatFor(f.net, business);
    f.total = f.net + f.vat;
    return f;
}

bool CheckoutMath::needsCustomer(const QString &mode, const QList<SalePayment> &parts)
{
    if (mode == PaymentMode::credit)
        return true;
    if (mode != PaymentMode::split)
        return false;
    // A credit part left at 0 does not call for a customer.
    return std::any_of(parts.begin(), parts.end(),
                       [](const SalePayment &part) { return part.mode == PaymentMode::credit && part.amount > 0; });
}

// Fills a bare Sale with the three values owedAmount() is to judge, so the checkout applies the
// same rule as a Sale held elsewhere.
double CheckoutMath::owed(const QString &mode, double total, const QList<SalePayment> &parts)
{
    Sale sale;
    sale.type = mode;
    sale.total = total;
    sale.payments = parts;
    return owedAmount(sale);
}

// A split of 3,000 cash and 2,000 credit gives 3,000; `total` plays no part there. Every mode
// other than split and credit counts as paid in full.
double CheckoutMath::received(const QString &mode, double total, const QList<SalePayment> &parts)
{
    if (mode == PaymentMode::split) {
        double sum = 0;
        for (const SalePayment &part : parts) {
            if (part.mode != PaymentMode::credit)
                sum += part.amount;
        }
        return sum;
    }
    return mode == PaymentMode::credit ? 0 : total;
}

std::optional<QString> CheckoutMath::specsSummary(const QList<QPair<QString, QString>> &specs)
{
    if (specs.isEmpty())
        return std::nullopt;
    QStringList parts;
    parts.reserve(specs.size());
    for (const auto &[key, value] : specs)
        parts.append(key + QStringLiteral(": ") + value);
    return parts.join(QStringLiteral(" · "));
}

// Five of a product at 1,000 with two captured units give two lines of 1,000 with a unit each, and
// one line of qty 3 at 3,000. Quantities and totals add up to those of the cart line.
QList<SaleItem> CheckoutMath::saleLines(const QList<CartItem> &lines, const CapturedUnits &captured,
                                        const QList<InventoryItem> &inventory)
{
    QHash<QString, QString> descriptions;
    // If two items share an id, the later one's description wins.
    for (const InventoryItem &item : inventory)
        descriptions.insert(item.id, item.description);
    // Units are handed out in capture order; two lines of one product each
    // take theirs, never the same unit twice.
    QHash<QString, qsizetype> handedOut;

    QList<SaleItem> out;
    for (const CartItem &line : lines) {
        SaleItem base;
        base.id = line.productId;
        base.name = line.name;
        base.price = line.price;
        base.costPrice = line.costPrice;
        base.isService = !line.fromInv && !line.isCombo;
        base.staffId = line.staffId;
        base.staffName = line.staffName;
        if (const auto it = descriptions.constFind(line.productId); it != descriptions.constEnd())
            base.description = *it;
        base.priceOverridden = line.priceOverridden;

        QList<DeviceUnit> units;
        // A line that already names its unit keeps it: it neither takes captured units nor moves
        // the hand-out position.
        if (!line.unitId) {
            const QList<DeviceUnit> all = captured.unitsFor(line.productId);
            qsizetype &from = handedOut[line.productId];
            // With three units and two lines of qty 2, the first line takes units 0 and 1 and
            // moves `from` to 2. The second finds one left, takes it and gets a plain line for the
            // other. A negative qty counts as 0.
            const qsizetype take = std::min<qsizetype>(all.size() - from, std::max<qint64>(line.qty, 0));
            if (take > 0)
                units = all.mid(from, take);
            from += std::max<qsizetype>(take, 0);
        }

        // Also taken when earlier lines used up the product's units; the line then stays whole,
        // with the unit details it brought from the cart.
        if (units.isEmpty()) {
            SaleItem item = base;
            item.qty = line.qty;
            item.total = double(line.qty) * line.price;
            item.unitId = line.unitId;
            item.serialNo = line.serialNo;
            item.modelNo = line.modelNo;
            item.specsSummary = line.specsSummary;
            out.append(item);
            continue;
        }
        for (const DeviceUnit &unit : units) {
            SaleItem item = base;
            item.qty = 1;
            item.total = line.price;
            item.unitId = unit.id;
            item.serialNo = unit.serialNo;
            // An empty model number is left unset instead of being stored as empty text.
            if (!unit.modelNo.isEmpty())
                item.modelNo = unit.modelNo;
            item.specsSummary = specsSummary(unit.specs);
            out.append(item);
        }
        const qint64 rest = line.qty - qint64(units.size());
        if (rest > 0) {
            // Built from `base`, so the remainder carries no unit id, serial number or
            // specifications.
            SaleItem item = base;
            item.qty = rest;
            item.total = double(rest) * line.price;
            out.append(item);
        }
    }
    return out;
}

SaleLocation CheckoutMath::sellingBranch(const std::optional<QString> &candidate, const QList<Location> &locations)
{
    const Location *chosen = nullptr;
    if (candidate) {
        for (const Location &location : locations) {
            if (location.id == *candidate) {
                chosen = &location;
                break;
            }
        }
    }
    // A warehouse is dropped just like an unknown id, and the search starts over among the
    // branches.
    if (!chosen || chosen->isWarehouse()) {
        chosen = nullptr;
        const Location *firstBranch = nullptr;
        for (const Location &location : locations) {
            if (location.isWarehouse())
                continue;
            if (!firstBranch)
                firstBranch = &location;
            // The first default branch ends the search. firstBranch is remembered on the way so
            // that no second pass is needed when none is marked.
            if (location.isDefault) {
                chosen = &location;
                break;
            }
        }
        if (!chosen)
            chosen = firstBranch;
    }
    // Happens when the list is empty or holds nothing but warehouses.
    if (!chosen)
        return {};
    return {chosen->id, chosen->name};
}

SaleLocation CheckoutMath::resolveSaleLocation(const Business *business,
                                               const std::optional<QString> &userLocationId,
                                               const std::optional<QString> &selectedLocationId,
                                               const std::optional<QString> &effectiveLocationId,
                                               const QList<Location> &locations)
{
    if (!business || !business->modules.contains(QStringLiteral("warehouse")))
        return {};
    // Whichever id is set first decides alone. If the user's own location is set but no longer
    // listed, the sale goes to the default branch, not to the selected location.
    return sellingBranch(userLocationId ? userLocationId : (selectedLocationId ? selectedLocationId : effectiveLocationId),
                         locations);
}

SaleLocation CheckoutMath::resolveSaleLocation(SharedData &data)
{
    const std::optional<Business> &business = data.businessProvider();
    // Tested before the user and the locations are read, so a business without the module needs
    // none of them.
    if (!business || !business->modules.contains(QStringLiteral("warehouse")))
        return {};
    const std::optional<AppUser> &user = data.currentUserProvider();
    const std::optional<QString> userLocation = user ? user->locationId : std::nullopt;
    return resolveSaleLocation(&*business, userLocation, data.selectedLocationProvider().value(),
                               data.effectiveLocationIdProvider(), data.locationsProvider().value());
}
