/*
 * Holds the lines of a sale and a discount, and works out the totals from them on demand. A change
 * to the lines edits a copy of the list and passes it to publish(), which swaps it in and signals;
 * calls that find no matching line return without a signal. Totals are not stored, so they cannot
 * fall out of step with the lines.
 */
#include "core/providers/cart.h"

#include <algorithm>

CartNotifier::CartNotifier(QObject *parent) : SharedValue(parent) {}

// Gives the first match, or -1. Several lines can share a key, since addPriced() keeps one product
// at different prices apart.
int CartNotifier::indexOf(const QString &key) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].key() == key)
            return i;
    }
    return -1;
}

std::optional<CartItem> CartNotifier::find(const QString &key) const
{
    const int at = indexOf(key);
    if (at < 0)
        return std::nullopt;
    return m_items[at];
}

void CartNotifier::publish(QList<CartItem> items)
{
    m_items = std::move(items);
    emit changed();
}

void CartNotifier::add(const CartItem &item)
{
    QList<CartItem> next = m_items;
    // An existing line grows by 1 whatever item.qty holds; only an appended line brings its own
    // quantity.
    const int at = item.unitId ? -1 : indexOf(item.productId);
    if (at >= 0)
        next[at].qty += 1;
    else
        next.append(item);
    publish(std::move(next));
}

void CartNotifier::addPriced(const CartItem &item)
{
    QList<CartItem> next = m_items;
    // Prices must be exactly equal. With 2 at 500 in the cart, adding 3 at 500 gives 5 on that
    // line, while 1 at 600 becomes a new line.
    auto same = std::find_if(next.begin(), next.end(), [&item](const CartItem &line) {
        return !line.unitId && !item.unitId && line.productId == item.productId && line.price == item.price;
    });
    if (same != next.end())
        same->qty += item.qty;
    else
        next.append(item);
    publish(std::move(next));
}

void CartNotifier::remove(const QString &key)
{
    const int at = indexOf(key);
    if (at < 0)
        return;
    QList<CartItem> next = m_items;
    // A plain line of 2 goes down to 1; at 1 it is dropped instead of staying with 0.
    if (!next[at].unitId && next[at].qty > 1)
        next[at].qty -= 1;
    else
        next.removeIf([&key](const CartItem &line) { return line.key() == key; });
    publish(std::move(next));
}

void CartNotifier::overridePrice(const QString &key, double newPrice)
{
    const int at = indexOf(key);
    // Written as a negated comparison so that NaN is refused as well.
    if (at < 0 || !(newPrice > 0))
        return;
    QList<CartItem> next = m_items;
    next[at].price = newPrice;
    next[at].priceOverridden = true;
    publish(std::move(next));
}

void CartNotifier::assignStaff(const QString &key, const std::optional<QString> &staffId,
                               const std::optional<QString> &staffName)
{
    const int at = indexOf(key);
    if (at < 0)
        return;
    QList<CartItem> next = m_items;
    // Both fields are replaced together, so passing no values clears the assignment.
    next[at].staffId = staffId;
    next[at].staffName = staffName;
    publish(std::move(next));
}

void CartNotifier::setDiscount(double amount)
{
    m_discount = amount;
    // The lines are unchanged, but publishing them again is what tells listeners about the
    // discount.
    publish(m_items);
}

void CartNotifier::clear()
{
    // Reset before publishing, so slots see the empty cart and the zero discount together.
    m_discount = 0;
    publish({});
}

double CartNotifier::subtotal() const
{
    double sum = 0;
    for (const CartItem &line : m_items)
        sum += line.lineTotal();
    return sum;
}

double CartNotifier::total() const
{
    // A subtotal of 1000 with a discount of 1200 gives 0, and the stored discount stays 1200.
    return std::max(0.0, subtotal() - m_discount);
}

qint64 CartNotifier::count() const
{
    qint64 units = 0;
    for (const CartItem &line : m_items)
        units += line.qty;
    return units;
}
