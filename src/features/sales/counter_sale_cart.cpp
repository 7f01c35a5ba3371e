/*
 * Keeps the lines of a counter sale and works out its figures, catalogue filters and captions. A
 * tap on an item, service or combo builds a new line from the current record, carries over the
 * quantity plus one and stores it with put(), which replaces the line of the same key. A
 * serialised unit gets a line of its own instead. The money runs in one direction: subtotal, less
 * discount, plus VAT on what is left. The static helpers work only on what they are given and
 * leave the cart alone.
 */
#include "features/sales/counter_sale_cart.h"

#include "features/inventory/catalogue_rules.h"

#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/device_unit.h"
#include "shared/models/employee.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "features/checkout/checkout_math.h"
#include "shared/utils/helpers.h"

#include <algorithm>

namespace {

} // namespace

// The result is a copy: changing it does not change the cart until it goes back through put().
std::optional<CartItem> CounterSaleCart::line(const QString &key) const
{
    const qsizetype at = indexOf(key);
    return at < 0 ? std::nullopt : std::optional<CartItem>(m_lines.at(at));
}

qsizetype CounterSaleCart::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).key() == key)
            return i;
    return -1;
}

// An existing line is replaced where it stands, so tapping a product again does not move it in the
// cart.
void CounterSaleCart::put(const CartItem &item)
{
    const qsizetype at = indexOf(item.key());
    if (at < 0)
        m_lines.append(item);
    else
        m_lines[at] = item;
}

CartItem CounterSaleCart::itemLine(const InventoryItem &item, bool wholesale)
{
    CartItem line;
    line.productId = item.id;
    line.name = item.name;
    line.price = item.priceFor(wholesale);
    line.fromInv = true;
    line.costPrice = item.costPrice;
    return line;
}

CartItem CounterSaleCart::unitLine(const InventoryItem &item, const DeviceUnit &unit, bool wholesale)
{
    CartItem line = itemLine(item, wholesale);
    line.name = item.name + QStringLiteral(" (") + unit.serialNo + QLatin1Char(')');
    // A unit's own prices win only where they are set: an item at 50,000 with a unit at 48,000
    // sells at 48,000, while a unit without a price stays at 50,000.
    if (unit.sellingPrice)
        line.price = *unit.sellingPrice;
    if (unit.costPrice)
        line.costPrice = *unit.costPrice;
    line.unitId = unit.id;
    line.serialNo = unit.serialNo;
    if (!unit.modelNo.isEmpty())
        line.modelNo = unit.modelNo;
    line.specsSummary = CheckoutMath::specsSummary(unit.specs);
    return line;
}

CartItem CounterSaleCart::serviceLine(const Service &service, const Employee *performer)
{
    CartItem line;
    line.productId = service.id;
    line.name = service.name;
    line.price = service.price;
    line.costPrice = service.costPrice;
    // Without a performer the line's staff fields stay unset; the sale line is still built.
    if (performer) {
        line.staffId = performer->id;
        line.staffName = performer->name;
    }
    return line;
}

CartItem CounterSaleCart::comboLine(const Combo &combo, const QList<InventoryItem> &inventory)
{
    // The cost is summed from the inventory's present costs: 2 of an item at 300 and 1 at 150 make
    // 750. A component not found in the inventory adds nothing.
    double cost = 0;
    for (const ComboComponent &component : combo.components)
        for (const InventoryItem &item : inventory)
            if (item.id == component.itemId) {
                cost += component.qty * item.costPrice;
                // Only the first item with the id counts, so a list with a repeated id does not
                // add its cost twice.
                break;
            }
    CartItem line;
    line.productId = combo.id;
    line.name = combo.name;
    line.price = combo.price;
    line.costPrice = cost;
    line.isCombo = true;
    return line;
}

// An empty result means the item was added; any other text is the reason it was refused, and the
// cart is then unchanged.
QString CounterSaleCart::tapItem(const InventoryItem &item)
{
    const auto existing = line(item.id);
    // With 3 in stock and 3 in the cart the next tap is refused; with 2 in the cart it goes
    // through and makes 3.
    if (existing && existing->qty >= item.qty)
        return onlyInStock(item.qty);
    if (!existing && item.qty < 1)
        return item.name + QStringLiteral(" is out of stock");
    CartItem next = itemLine(item, wholesale);
    next.qty = existing ? existing->qty + 1 : 1;
    put(next);
    return {};
}

QString CounterSaleCart::addUnit(const InventoryItem &item, const DeviceUnit &unit)
{
    // A serialised unit is one physical piece, so adding it again is refused instead of raising a
    // quantity.
    if (indexOf(unit.id) >= 0)
        return QStringLiteral("That unit is already in the cart");
    m_lines.append(unitLine(item, unit, wholesale));
    return {};
}

void CounterSaleCart::tapService(const Service &service, const Employee *performer)
{
    // Services have no stock, so a tap has no limit to check and always ends with a line stored.
    const auto existing = line(service.id);
    CartItem next = serviceLine(service, performer);
    next.qty = existing ? existing->qty + 1 : 1;
    put(next);
}

void CounterSaleCart::tapCombo(const Combo &combo, const QList<InventoryItem> &inventory)
{
    const auto existing = line(combo.id);
    // The combo's cost is worked out afresh at each tap and replaces the cost on the existing
    // line, for all of its quantity.
    CartItem next = comboLine(combo, inventory);
    next.qty = existing ? existing->qty + 1 : 1;
    put(next);
}

void CounterSaleCart::remove(const QString &key)
{
    const qsizetype at = indexOf(key);
    if (at < 0)
        return;
    CartItem &item = m_lines[at];
    // A line of 3 goes to 2, then 1, and is then removed. A unit's line goes at once, whatever its
    // quantity.
    if (!item.unitId && item.qty > 1)
        --item.qty;
    else
        m_lines.removeAt(at);
}

void CounterSaleCart::overridePrice(const QString &key, double price)
{
    const qsizetype at = indexOf(key);
    // A price of zero or less, or a key not in the cart, changes nothing.
    if (at < 0 || price <= 0)
        return;
    m_lines[at].price = price;
    m_lines[at].priceOverridden = true;
}

void CounterSaleCart::resetAfterSale()
{
    // The wholesale setting is not touched, so the next sale starts in the same price mode.
    m_lines.clear();
    customer.reset();
    discount = 0;
}

int CounterSaleCart::count() const
{
    // Added up in 64 bits so that the running sum does not overflow an int; only the result is
    // narrowed.
    qint64 sum = 0;
    for (const CartItem &item : m_lines)
        sum += item.qty;
    return int(sum);
}

double CounterSaleCart::subtotal() const
{
    return CheckoutMath::subtotal(m_lines);
}

double CounterSaleCart::netOfDiscount() const
{
    return CheckoutMath::netOfDiscount(subtotal(), discount);
}

double CounterSaleCart::vatAmount(const std::optional<Business> &business) const
{
    // VAT is worked out on the amount after the discount. Without a business vatFor gets a null
    // pointer.
    return CheckoutMath::vatFor(netOfDiscount(), business ? &*business : nullptr);
}

double CounterSaleCart::total(const std::optional<Business> &business) const
{
    // If 9,000 is left after the discount and the VAT on it comes to 675, the total is 9,675.
    return netOfDiscount() + vatAmount(business);
}

int CounterSaleCart::countOf(const QString &productId) const
{
    // Units of one product have separate lines with the same productId, so the quantities of all
    // matching lines are added.
    qint64 sum = 0;
    for (const CartItem &item : m_lines)
        if (item.productId == productId)
            sum += item.qty;
    return int(sum);
}

QString CounterSaleCart::countText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString CounterSaleCart::figuresLine(const std::optional<Business> &business) const
{
    return figuresText(subtotal(), discount, vatAmount(business));
}

QString CounterSaleCart::figuresText(double subtotal, double discount, double vat)
{
    // With neither discount nor VAT the subtotal is already the total, so there is nothing to
    // break down and the text is empty. A discount alone gives two parts, subtotal and discount.
    if (discount <= 0 && vat <= 0)
        return {};
    QStringList parts{QStringLiteral("Subtotal ") + formatNaira(subtotal)};
    if (discount > 0)
        parts << QStringLiteral("Discount \u2212") + formatNaira(discount);
    if (vat > 0)
        parts << QStringLiteral("VAT +") + formatNaira(vat);
    return parts.join(QStringLiteral(" · "));
}

bool CounterSaleCart::mayOverridePrice(const std::optional<AppUser> &user, const std::optional<Business> &business)
{
    // The user's permission and the business's own switch are both needed; a missing user or
    // business means no.
    return user && user->has(QStringLiteral("override_checkout_price")) && business && business->allowPriceOverride;
}

QList<RecordRef<InventoryItem>> CounterSaleCart::inStock(const QList<InventoryItem> &products)
{
    return records::refsWhere(products, [](const InventoryItem &item) { return item.qty > 0; });
}

QStringList CounterSaleCart::categories(const QList<RecordRef<InventoryItem>> &inStock)
{
    return catalogue::categoryOptions(inStock);
}

QList<RecordRef<InventoryItem>> CounterSaleCart::shown(const QList<RecordRef<InventoryItem>> &inStock,
                                                       const QString &category, const QString &search)
{
    QList<RecordRef<InventoryItem>> out;
    for (const RecordRef<InventoryItem> &item : inStock) {
        if (catalogue::inCategory(*item, category) && catalogue::nameMatches(item->name, search))
            out << item;
    }
    // QString's < compares character codes, so \"Zip\" comes before \"apple\". The stable sort
    // leaves items of the same name in the order they came.
    const auto byName = [](const RecordRef<InventoryItem> &a, const RecordRef<InventoryItem> &b) {
        return a->name < b->name;
    };
    // The shared lists come sorted by name already: no need to sort again.
    if (!std::is_sorted(out.begin(), out.end(), byName))
        std::stable_sort(out.begin(), out.end(), byName);
    return out;
}

QStringList CounterSaleCart::tabs(const std::optional<Business> &business, const QList<Combo> &combos)
{
    QStringList out{tabProducts};
    if (business && business->modules.contains(QStringLiteral("services")))
        out << tabServices;
    // Inactive combos do not count: a business with only those gets no combos tab.
    if (std::any_of(combos.begin(), combos.end(), [](const Combo &combo) { return combo.active; }))
        out << tabCombos;
    return out;
}

std::optional<InventoryItem> CounterSaleCart::byBarcode(const QList<InventoryItem> &inStock, const QString &code)
{
    // An empty code would otherwise match the first item that has no barcode.
    if (code.isEmpty())
        return std::nullopt;
    // The stock is tested here as well, so a list that still holds sold-out items can be passed.
    for (const InventoryItem &item : inStock)
        if (item.qty > 0 && item.barcode == code)
            return item;
    return std::nullopt;
}

QList<Service> CounterSaleCart::shownServices(const QList<Service> &services, const QString &query)
{
    QList<Service> out;
    // Lowered once for the whole loop; an empty query lets every active service through.
    const QString needle = query.toLower();
    for (const Service &service : services)
        if (service.active && (needle.isEmpty() || service.name.toLower().contains(needle)))
            out << service;
    return out;
}

QString CounterSaleCart::noMatchText(const QString &noun, const QString &search, const QStringList &tabs,
                                     const QList<Service> &services, const QList<Combo> &combos)
{
    const QString needle = search.toLower();
    QStringList elsewhere;
    if (tabs.contains(tabServices)) {
        // Counted with the filter of the services list itself, so the number agrees with what that
        // tab would show for the same search. A count of 0 is left out.
        if (const qsizetype found = shownServices(services, search).size())
            elsewhere << QString::number(found) + QStringLiteral(" in ") + tabServices;
    }
    if (tabs.contains(tabCombos)) {
        const qsizetype found = std::count_if(combos.cbegin(), combos.cend(), [&needle](const Combo &combo) {
            return combo.active && combo.name.toLower().contains(needle);
        });
        if (found)
            elsewhere << QString::number(found) + QStringLiteral(" in ") + tabCombos;
    }
    // Both values go in through one arg() call, so a \"%1\" typed into the search is shown as
    // typed and not replaced.
    QString text = QStringLiteral("No %1 match \"%2\"").arg(noun, search);
    if (!elsewhere.isEmpty())
        text += QStringLiteral(" — ") + elsewhere.join(QStringLiteral(", "));
    return text;
}

// The pointer leads into the caller's list and is valid only while that list lives unchanged; null
// means no user or no employee linked to them.
const Employee *CounterSaleCart::performerFor(const QList<Employee> &employees, const std::optional<AppUser> &user)
{
    if (!user)
        return nullptr;
    for (const Employee &employee : employees)
        if (employee.linkedUserId && *employee.linkedUserId == user->id)
            return &employee;
    return nullptr;
}

QString CounterSaleCart::onlyInStock(int qty)
{
    return QStringLiteral("Only %1 in stock").arg(qty);
}

QList<Location> CounterSaleCart::branches(const QList<Location> &locations)
{
    QList<Location> out;
    for (const Location &location : locations)
        if (location.type != Location::typeWarehouse)
            out << location;
    return out;
}

bool CounterSaleCart::showsLocationSelector(const std::optional<Business> &business,
                                            const std::optional<AppUser> &user, const QList<Location> &locations)
{
    // A user tied to a location has nothing to choose, so the selector stays away for them.
    if (!business || !user || user->locationId)
        return false;
    if (!business->modules.contains(QStringLiteral("warehouse")))
        return false;
    // Warehouses are not counted: one shop and one warehouse make a single branch and show no
    // selector.
    return branches(locations).size() >= 2;
}

QString CounterSaleCart::sellingFromText(const QList<Location> &locations, const std::optional<QString> &selected,
                                         const std::optional<QString> &effective)
{
    const QList<Location> all = branches(locations);
    // The selected place comes first, then the effective one, then the default branch. An id that
    // is not among the branches, such as a warehouse's, leaves the text at \"Select location\".
    std::optional<QString> current = selected ? selected : effective;
    if (!current)
        for (const Location &branch : all)
            if (branch.isDefault) {
                current = branch.id;
                break;
            }
    QString name = QStringLiteral("Select location");
    if (current)
        for (const Location &branch : all)
            if (branch.id == *current) {
                name = branch.name;
                break;
            }
    return QStringLiteral("Selling from: ") + name;
}
