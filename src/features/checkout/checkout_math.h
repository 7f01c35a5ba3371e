#pragma once

// The arithmetic that both checkouts (the counter sale and the quick sale)
// share, as plain functions of plain values:
//
//     const auto figures = CheckoutMath::figures(lines, discount, business);
//     const double received = CheckoutMath::received(mode, figures.total, parts);
//     const auto saleLines = CheckoutMath::saleLines(lines, captured, inventory);
//     const auto where = CheckoutMath::resolveSaleLocation(data);
//
// Money is never rounded here: amounts are rounded to whole naira only for
// display.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Business;
struct CartItem;
struct DeviceUnit;
struct InventoryItem;
struct Location;
struct SaleItem;
struct SalePayment;
class SharedData;

// Units captured at sale, by product id (the cart line's productId), in the
// order they were captured. What the device details sheet answers.
class CapturedUnits
{
public:
    void append(const QString &productId, const DeviceUnit &unit);
    // The units of one product, in capture order; empty when none.
    QList<DeviceUnit> unitsFor(const QString &productId) const;
    // Product ids in the order their first unit was captured.
    const QStringList &productIds() const { return m_order; }
    // Every unit, product by product in that order.
    QList<DeviceUnit> all() const;
    int size() const;
    bool isEmpty() const { return m_order.isEmpty(); }

private:
    QStringList m_order;
    QHash<QString, QList<DeviceUnit>> m_units;
};

// The figures of a cart at checkout.
struct CheckoutFigures
{
    double subtotal = 0; // sum of price x qty
    double discount = 0; // as entered; may exceed the subtotal
    double net = 0;      // subtotal - discount, never below 0
    double vat = 0;      // net x rate / 100 while VAT is on, else 0
    double total = 0;    // net + vat
};

// Where a sale is booked; both none without the "warehouse" module.
struct SaleLocation
{
    std::optional<QString> id;
    std::optional<QString> name;
};

class CheckoutMath
{
public:
    static double subtotal(const QList<CartItem> &lines);
    static double netOfDiscount(double subtotal, double discount);
    // 0 without a business or with its VAT switch off.
    static double vatFor(double net, const Business *business);
    static CheckoutFigures figures(const QList<CartItem> &lines, double discount, const Business *business);

    // A sale needs a customer on credit: the "credit" mode, or a split with a
    // credit part above 0.
    static bool needsCustomer(const QString &mode, const QList<SalePayment> &parts);
    // Booked as income: the total for cash, POS and transfer, 0 for credit,
    // the non-credit parts of a split.
    static double received(const QString &mode, double total, const QList<SalePayment> &parts);
    // Put on the customer's credit: the total for credit, the credit parts of
    // a split, 0 otherwise.
    static double owed(const QString &mode, double total, const QList<SalePayment> &parts);

    // "RAM: 8GB · Storage: 256GB"; none when there are no specifications.
    static std::optional<QString> specsSummary(const QList<QPair<QString, QString>> &specs);

    // The sale lines of a cart, in cart order. A line whose product has
    // captured units gives one line of qty 1 per unit (up to the line's qty)
    // and, when fewer were captured, one plain line of the rest; every other
    // line gives one line of its own. Each line takes the description of its
    // inventory item, when there is one.
    static QList<SaleItem> saleLines(const QList<CartItem> &lines, const CapturedUnits &captured,
                                     const QList<InventoryItem> &inventory);

    // The branch a sale meant for `candidate` is booked at: that location
    // when it is among `locations` and not a warehouse; otherwise (no
    // candidate, a location no longer among them, a warehouse) the first
    // branch marked default, else the first branch, else none. A sale is
    // never booked at a warehouse.
    static SaleLocation sellingBranch(const std::optional<QString> &candidate, const QList<Location> &locations);

    // The selling location: without "warehouse" among the business's modules,
    // none. Otherwise sellingBranch() of the first of the user's own
    // location, the location selected at the till and the effective location
    // that is set.
    static SaleLocation resolveSaleLocation(const Business *business, const std::optional<QString> &userLocationId,
                                            const std::optional<QString> &selectedLocationId,
                                            const std::optional<QString> &effectiveLocationId,
                                            const QList<Location> &locations);
    // The same from the shared state: its business, signed-in user,
    // selected and effective locations and locations list.
    static SaleLocation resolveSaleLocation(SharedData &data);
};
