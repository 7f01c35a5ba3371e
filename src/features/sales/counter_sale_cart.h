#pragma once

// The rules of the counter sale screen without its pixels: the screen's own
// cart (lines in the order they were first added, keyed by unit id or
// product id), what a tap on a tile does with the stock limit, the catalogue
// filters and the figures of the checkout panel. The screen forwards taps
// here and shows what comes back; a refusal comes back as the text of its
// error toast.

#include "core/providers/cart.h"
#include "shared/models/customer.h"
#include "shared/utils/record_ref.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Business;
struct Combo;
struct DeviceUnit;
struct Employee;
struct InventoryItem;
struct Location;
struct Service;
struct AppUser;

class CounterSaleCart
{
public:
    static inline const QString tabProducts = QStringLiteral("Products");
    static inline const QString tabServices = QStringLiteral("Services");
    static inline const QString tabCombos = QStringLiteral("Combos");
    static inline const QString allCategories = QStringLiteral("All");

    // --- the cart ---

    const QList<CartItem> &lines() const { return m_lines; }
    std::optional<CartItem> line(const QString &key) const;
    bool isEmpty() const { return m_lines.isEmpty(); }

    // A stock item (not serialized): one more within the item's stock, at
    // today's price (a custom price is dropped). Returns the refusal ("Only
    // <qty> in stock", "<name> is out of stock") or an empty text.
    QString tapItem(const InventoryItem &item);
    // A unit picked for a serialized item; refused with "That unit is
    // already in the cart".
    QString addUnit(const InventoryItem &item, const DeviceUnit &unit);
    // One more of a service, with the performer given (none: nobody).
    void tapService(const Service &service, const Employee *performer);
    // One more of a combo; its cost is counted from `inventory`.
    void tapCombo(const Combo &combo, const QList<InventoryItem> &inventory);
    // One less of a plain line (its custom price kept), or the line dropped.
    void remove(const QString &key);
    // A custom unit price on one line; every other field stays.
    void overridePrice(const QString &key, double price);
    // "Clear all": the lines go, the discount and the customer stay.
    void clearLines() { m_lines.clear(); }
    // After a recorded sale: no lines, no customer, no discount.
    void resetAfterSale();

    // The line each kind of tap adds, at quantity 1.
    static CartItem itemLine(const InventoryItem &item, bool wholesale);
    static CartItem unitLine(const InventoryItem &item, const DeviceUnit &unit, bool wholesale);
    static CartItem serviceLine(const Service &service, const Employee *performer);
    static CartItem comboLine(const Combo &combo, const QList<InventoryItem> &inventory);

    // --- the rest of the sale ---

    bool wholesale = false;
    double discount = 0;
    std::optional<Customer> customer;

    // --- figures ---

    int count() const;
    double subtotal() const;
    double netOfDiscount() const;
    double vatAmount(const std::optional<Business> &business) const;
    double total(const std::optional<Business> &business) const;
    // How many of the item the cart holds (its units count one each).
    int countOf(const QString &productId) const;
    // "1 item", "2 items".
    static QString countText(int count);
    // "Subtotal ₦10,000 · Discount -₦1,000 · VAT +₦675", or empty when
    // there is neither a discount nor VAT.
    QString figuresLine(const std::optional<Business> &business) const;
    static QString figuresText(double subtotal, double discount, double vat);
    // Prices may be changed at the till: the user may override checkout
    // prices (the owner always) and the business allows it.
    static bool mayOverridePrice(const std::optional<AppUser> &user, const std::optional<Business> &business);

    // --- catalogue ---

    // The items with stock above 0: the records of `products` themselves,
    // by pointer (not copies).
    static QList<RecordRef<InventoryItem>> inStock(const QList<InventoryItem> &products);
    // "All" and then each category of the in-stock products, first seen first.
    static QStringList categories(const QList<RecordRef<InventoryItem>> &inStock);
    // The in-stock products of `category` whose name holds `search`
    // (ignoring case), by name.
    static QList<RecordRef<InventoryItem>> shown(const QList<RecordRef<InventoryItem>> &inStock,
                                                 const QString &category, const QString &search);
    // "Products", then "Services" with the services module, then "Combos"
    // when a combo is active.
    static QStringList tabs(const std::optional<Business> &business, const QList<Combo> &combos);
    // The first product with stock above 0 and exactly this barcode.
    static std::optional<InventoryItem> byBarcode(const QList<InventoryItem> &inStock, const QString &code);
    // The active services whose name holds `query` (ignoring case).
    static QList<Service> shownServices(const QList<Service> &services, const QString &query);
    // What the product grid says when no product holds the search in its
    // name ("No products match "egusi""; `noun` is "products" or "items"),
    // and where the search does find something on the other tabs shown:
    // " — 1 in Services", " — 2 in Services, 1 in Combos".
    static QString noMatchText(const QString &noun, const QString &search, const QStringList &tabs,
                               const QList<Service> &services, const QList<Combo> &combos);
    // The employee linked to the signed-in user, if any.
    static const Employee *performerFor(const QList<Employee> &employees, const std::optional<AppUser> &user);
    // "Only 5 in stock" and the other refusals' texts.
    static QString onlyInStock(int qty);

    // --- "Selling from" ---

    // Whether the selector shows: a business with the warehouse module, a
    // user bound to no location, and two branches or more.
    static bool showsLocationSelector(const std::optional<Business> &business, const std::optional<AppUser> &user,
                                      const QList<Location> &locations);
    // The branches (locations that are not warehouses).
    static QList<Location> branches(const QList<Location> &locations);
    // "Selling from: <branch>", or "Selling from: Select location" when the
    // current id names no branch.
    static QString sellingFromText(const QList<Location> &locations, const std::optional<QString> &selected,
                                   const std::optional<QString> &effective);

private:
    qsizetype indexOf(const QString &key) const;
    void put(const CartItem &item);

    QList<CartItem> m_lines;
};
