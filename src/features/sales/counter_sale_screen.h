#pragma once

// The till: catalogue grids (stock items, services, combos) on the left, the
// screen's own cart on the right (or in place of the catalogue on a narrow
// window), the checkout panel with the four pay buttons underneath. The
// rules live in CounterSaleCart; the payment goes through SaleRecorder.

#include "features/sales/checkout_widgets.h"
#include "features/sales/counter_sale_cart.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <memory>

class AppButton;
class QAction;
class QToolButton;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ProductGrid;
class Router;
class SaleRecorder;
class SegmentToggle;
class SharedData;
struct Sale;
struct SalePayment;
struct ScreenArgs;

class CounterSaleScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CounterSaleScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~CounterSaleScreen() override;

    const CounterSaleCart &cart() const { return m_cart; }
    bool isPaying() const { return m_paying; }

    // The payment road of a pay button (also the split button's, with parts).
    void pay(const QString &mode);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void watch();
    void rebuild();
    void rebuildHeader();
    void rebuildCatalogue();
    void rebuildCart();
    void rebuildCheckout();
    // Tab follows the screen: the catalogue's tabs, search, chips and
    // tiles, the cart's lines, the checkout's options, then the pay buttons.
    void relinkTabs();
    bool wide() const;
    // The products with their stock at the place the counter sells from
    // (CheckoutMath::resolveSaleLocation): the grid's, the barcode's.
    const QList<InventoryItem> &productsHere();

    // Taps.
    void tapItem(const QString &itemId);
    void addCounted(InventoryItem item);
    // The unit of a serialized item, picked and completed, into the cart.
    QCoro::Task<void> addUnitOf(InventoryItem item, QPointer<QWidget> self);
    void tapService(const QString &serviceId);
    void tapCombo(const QString &comboId);
    void plus(const QString &key);
    void minus(const QString &key);
    void onSearchSubmitted();
    void scanAndAdd();
    void pickDiscount();
    void pickCustomer();
    void pickPrice(const QString &key);
    void pickLocation();
    void paySplit();
    void signOut();
    void refuse(const QString &message);
    void payWith(const QString &mode, const QList<SalePayment> &parts);
    // The pay button of `mode`; none for a split.
    AppButton *payButtonFor(const QString &mode) const;
    // The customer when one is needed, the device details, then the sale.
    QCoro::Task<void> payFlow(QString mode, QList<SalePayment> parts, QPointer<QWidget> self);
    void recorded(const Sale &sale);

    SharedData &m_data;
    Router *m_router = nullptr;
    CounterSaleCart m_cart;
    std::unique_ptr<SaleRecorder> m_recorder;
    QString m_search;
    QString m_category = CounterSaleCart::allCategories;
    QString m_tab = CounterSaleCart::tabProducts;
    QString m_serviceQuery;
    bool m_cartPanelOpen = false;
    bool m_paying = false;
    QString m_payingMode;
    bool m_wasWide = true;
    // The products with their stock where the sale is booked.
    SalePlaceProducts m_placeProducts;

    // Header.
    QAction *m_shortcut = nullptr;
    QAction *m_signOut = nullptr;
    QAction *m_cartAction = nullptr;
    QToolButton *m_cartButton = nullptr;
    QLabel *m_cartBadge = nullptr;
    // Catalogue.
    QWidget *m_catalogue = nullptr;
    QWidget *m_tabHolder = nullptr;
    SegmentToggle *m_tabs = nullptr;
    QWidget *m_productBar = nullptr;
    QLineEdit *m_searchField = nullptr;
    QWidget *m_chips = nullptr;
    // What the chips show now (categories, then the chosen one).
    QStringList m_chipsShown;
    // The tab whose tiles the grid holds.
    QString m_gridTab;
    QWidget *m_modeHolder = nullptr;
    SegmentToggle *m_modeToggle = nullptr;
    QLineEdit *m_serviceSearch = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    ProductGrid *m_grid = nullptr;
    QLabel *m_emptyLabel = nullptr;
    // Cart.
    QFrame *m_divider = nullptr;
    QFrame *m_cartPanel = nullptr;
    QVBoxLayout *m_cartLines = nullptr;
    QPushButton *m_clearAll = nullptr;
    // Checkout.
    QFrame *m_checkout = nullptr;
    QPushButton *m_countButton = nullptr;
    QLabel *m_totalLabel = nullptr;
    QLabel *m_figures = nullptr;
    QPushButton *m_discountButton = nullptr;
    QPushButton *m_customerButton = nullptr;
    QPushButton *m_locationButton = nullptr;
    AppButton *m_payCash = nullptr;
    AppButton *m_payPos = nullptr;
    AppButton *m_payTransfer = nullptr;
    AppButton *m_payCredit = nullptr;
    QPushButton *m_splitButton = nullptr;
};
