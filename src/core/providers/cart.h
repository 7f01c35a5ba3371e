#pragma once

// A sales cart line and the one shared cart.
//
// CartItem is one line: what is sold, at which unit price and cost, how
// many, and optionally who performed a service or the one serialized device
// unit that the line sells. A line is named by its key: its unit id when it
// has one, else its product id.
//
// CartNotifier is the cart that the quick sale sheet and the table-order
// checkout share (SharedData::cartProvider()). It publishes a new list on
// every change (changed()), keeps a discount in naira beside it, and is
// never touched by the refresh step.

#include "core/providers/shared_value.h"

#include <QList>
#include <QString>

#include <optional>

struct CartItem
{
    QString productId; // inventory item, service or combo
    QString name;      // a unit's line: the item's name, " (", the serial and ")"
    double price = 0;  // unit price charged
    qint64 qty = 1;
    bool fromInv = false; // taken from stock (an item, or a unit of one)
    double costPrice = 0;
    bool priceOverridden = false; // a custom price set at the till
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    std::optional<QString> unitId;
    std::optional<QString> serialNo;
    std::optional<QString> modelNo;
    std::optional<QString> specsSummary; // "RAM: 8GB · Storage: 256GB"
    bool isCombo = false;

    // The unit id when the line sells one unit, else the product id.
    QString key() const { return unitId ? *unitId : productId; }
    double lineTotal() const { return price * double(qty); }

    friend bool operator==(const CartItem &, const CartItem &) = default;
};

class CartNotifier : public SharedValue
{
    Q_OBJECT
public:
    explicit CartNotifier(QObject *parent = nullptr);

    // The published lines, in the order they were first added.
    const QList<CartItem> &items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }
    // The first line with `key`, or none.
    std::optional<CartItem> find(const QString &key) const;

    // Merges a plain line into the first line with its product id (one more
    // of it; the existing line keeps everything else), else appends the item.
    // A line with a unit id is always appended.
    void add(const CartItem &item);
    // Adds the item's quantity to the first plain line of the same product
    // at the same price, else appends it: one line per product and price
    // (a table's rounds ordered at different prices).
    void addPriced(const CartItem &item);
    // Takes one off a plain line of more than one; otherwise drops every line
    // with that key. An unknown key changes nothing.
    void remove(const QString &key);
    // A custom unit price on the first line with `key`; a price of 0 or less
    // changes nothing.
    void overridePrice(const QString &key, double newPrice);
    // Who performed the line's service.
    void assignStaff(const QString &key, const std::optional<QString> &staffId,
                     const std::optional<QString> &staffName);
    // Stored as given (the discount sheet offers 0 .. subtotal only).
    void setDiscount(double amount);
    // No lines and no discount.
    void clear();

    // The sum of price x qty.
    double subtotal() const;
    // subtotal - discount, never below 0.
    double total() const;
    // Units, not lines: the sum of qty.
    qint64 count() const;
    double discount() const { return m_discount; }

private:
    int indexOf(const QString &key) const;
    void publish(QList<CartItem> items);

    QList<CartItem> m_items;
    double m_discount = 0;
};
