#pragma once

// The stock tab ("/stock"): the Products view lists the items the business
// stocks (status, expiry, price and margin) under banners for stock that is
// out, low, expired or expiring, with a search, category chips and a
// filters sheet; the Services view lists the priced services. The "+ Add"
// menu restocks, adds a product, imports, fills in missing barcodes and
// (with "adjust_stock") starts a stock count. The items and batches are
// read off the interface thread (StockReader); the services come from the
// shared list.

#include "core/router/router.h"
#include "features/inventory/stock_rules.h"
#include "shared/models/menu.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CardList;
class EmptyState;
class ListStateView;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class ProductGrid;
class ScreenPage;
class SegmentToggle;
class SharedData;
class StockReader;
struct CardContent;
template<typename T>
class KeyedListModel;

class StockScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString productsView = QStringLiteral("Products");
    static inline const QString servicesView = QStringLiteral("Services");

    explicit StockScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~StockScreen() override;

    // "Products", "Services", or empty when neither module is on.
    QString view() const { return m_view; }
    void setView(const QString &view);
    const stockrules::Filters &filters() const { return m_filters; }
    void setFilters(const stockrules::Filters &filters);
    // The products the cards show, in order.
    QList<stockrules::ProductRow> shownProducts() const;
    const stockrules::Overview &overview() const;
    StockReader &reader() const { return *m_reader; }
    // The services the grid shows.
    const QList<Service> &shownServices() const { return m_shownServices; }
    QString serviceSearch() const { return m_serviceSearch; }
    QString serviceCategory() const { return m_serviceCategory; }
    void setServiceCategory(const QString &category);

    // The "+ Add" menu's entries (each a QAction with its object name).
    void restock();
    void newProduct();
    void importProducts();
    void generateMissingBarcodes();
    void openFilters();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    QWidget *buildProducts();
    QWidget *buildServices();
    void updateModules();
    void updateBar();
    void showStock();
    void refilter();
    void rebuildChips();
    void rebuildServices();
    CardContent cardOf(const stockrules::ProductRow &row) const;
    bool isOwner() const;

    ScreenArgs m_args;
    SharedData &m_data;
    StockReader *m_reader = nullptr;
    QString m_view = productsView;
    stockrules::Filters m_filters;
    QString m_serviceSearch;
    QString m_serviceCategory = stockrules::all;
    QList<Service> m_shownServices;
    QStringList m_shownCategories;

    ScreenPage *m_page = nullptr;
    QAction *m_waybillsAction = nullptr;
    QAction *m_addMenuAction = nullptr;
    QAction *m_addServiceAction = nullptr;
    QAction *m_stockCountAction = nullptr;
    SegmentToggle *m_toggle = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_productsPage = nullptr;
    QWidget *m_servicesPage = nullptr;
    QWidget *m_nonePage = nullptr;

    QLineEdit *m_search = nullptr;
    QPushButton *m_productionStrip = nullptr;
    QLabel *m_stockBanner = nullptr;
    QLabel *m_expiryBanner = nullptr;
    QWidget *m_chipRow = nullptr;
    QScrollArea *m_chipScroll = nullptr;
    QWidget *m_chips = nullptr;
    QPushButton *m_filterPill = nullptr;
    KeyedListModel<stockrules::ProductRow> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    QPushButton *m_importLink = nullptr;

    QLineEdit *m_serviceSearchField = nullptr;
    QScrollArea *m_serviceChipScroll = nullptr;
    QWidget *m_serviceChips = nullptr;
    QStackedWidget *m_serviceBody = nullptr;
    ProductGrid *m_serviceGrid = nullptr;
};
