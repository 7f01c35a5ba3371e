#pragma once

// "Record Sale": the quick sale over the shared cart, a sheet 88 % of the
// window high. Products (no stock limit), services and combos in up to
// three tabs, the cart with its discount, VAT and total, the customer, the
// selling location and the pay buttons ("Cash", "Credit", split). Paying
// records through SaleRecorder on the quick sale's road, empties the cart
// and asks what to do with the receipt.
//
//     co_await openQuickSale(this);                       // the home screen
//     co_await openQuickSale(this, [](const Sale &s) {...}); // a table order

#include "features/sales/checkout_widgets.h"
#include "features/sales/sale_hooks.h"
#include "shared/models/customer.h"
#include "core/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppButton;
class CartNotifier;
class ProductGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SaleRecorder;
class SegmentToggle;
class SharedData;
struct Business;
struct Combo;
struct InventoryItem;
struct Sale;
struct SalePayment;
struct SaleSnapshot;

namespace quicksale {
// "Products" with the inventory module, "Services" with the services
// module, "Combos" when a combo is active.
QStringList tabs(const std::optional<Business> &business, const QList<Combo> &combos);
// The tab shown: the chosen one when listed, else the first, else "Products".
QString shownTab(const QStringList &tabs, const QString &chosen);
// The products of the grid: in stock, and holding `search` in their name.
QList<InventoryItem> products(const QList<InventoryItem> &finished, const QString &search);
} // namespace quicksale

class QuickSaleSheet : public BottomSheet
{
    Q_OBJECT
public:
    // `withinSale`: store work recorded in the sale's own transaction;
    // `beforeSale`: awaited before the sale is recorded (SaleRoad).
    QuickSaleSheet(QWidget *from, SharedData &data, std::function<void(const Sale &)> onSaleRecorded = {},
                   std::function<void(const Sale &)> withinSale = {},
                   BeforeSale beforeSale = {});
    ~QuickSaleSheet() override;

    bool isBusy() const { return m_busy; }
    const std::optional<Customer> &customer() const { return m_customer; }

    // The pay road of "Cash" and "Credit" (and of the split, with parts).
    void pay(const QString &mode, const QList<SalePayment> &parts);
    // The customer when one is needed, the device details, the sale and
    // what follows it.
    QCoro::Task<void> payFlow(QString mode, QList<SalePayment> parts, QPointer<QWidget> self);

private:
    // The ✕: empties the cart and closes, after asking when it has lines.
    void discardSale();
    void rebuild();
    void rebuildCatalogue();
    void rebuildCart();
    void tapItem(const InventoryItem &item);
    void addSerialized(const InventoryItem &item);
    // The unit of a serialized item, picked and completed, into the cart.
    QCoro::Task<void> addUnitOf(InventoryItem item, QPointer<QWidget> self);
    void onSearchSubmitted();
    void scanAndAdd();
    void paySplit();
    void pickStaffFor(const QString &key);
    double vatFor(double amount) const;

    SharedData &m_data;
    CartNotifier &m_cart;
    // Shared with a payment on its way: a sale the service already knows of
    // is recorded even when the sheet went while it waited.
    std::shared_ptr<SaleRecorder> m_recorder;
    // The products with their stock where the sale is booked.
    SalePlaceProducts m_placeProducts;
    QString m_tab;
    // The tab whose tiles the grid holds: its kept tiles are of that kind.
    QString m_gridTab;
    QString m_search;
    QString m_serviceQuery;
    bool m_wholesale = false;
    bool m_busy = false;
    std::optional<Customer> m_customer;

    QWidget *m_tabHolder = nullptr;
    SegmentToggle *m_tabs = nullptr;
    QWidget *m_productBar = nullptr;
    QLineEdit *m_searchField = nullptr;
    SegmentToggle *m_modeToggle = nullptr;
    QLineEdit *m_serviceSearch = nullptr;
    ProductGrid *m_grid = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QWidget *m_cartBox = nullptr;
    QVBoxLayout *m_cartRows = nullptr;
    QPushButton *m_customerButton = nullptr;
    QPushButton *m_locationButton = nullptr;
    AppButton *m_payCash = nullptr;
    AppButton *m_payCredit = nullptr;
    QPushButton *m_splitButton = nullptr;
};

// Opens the sheet over the window of `from`; completes when it closes.
QCoro::Task<void> openQuickSale(QWidget *from, SharedData &data,
                                std::function<void(const Sale &)> onSaleRecorded = {},
                                std::function<void(const Sale &)> withinSale = {},
                                BeforeSale beforeSale = {});
