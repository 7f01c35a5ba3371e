#pragma once

// "/returns", "Returns & Damages": sold goods come back. The original sale
// (or a search by product, barcode or serial) finds what is returned; a
// sold unit then goes to the unit form, goods sold by quantity to the goods
// form. While nothing is chosen the screen lists the recent returns. A unit
// id as the route's extra (the unit detail's "return") opens straight on
// that unit.
//
// Named controls: "findSaleButton", "returnsSearch", result rows
// "unitResult" (property unitId) and "productResult" (property itemId),
// "noResults", "returnsLog" (a CardList in "returnsLogState"), the forms
// (return_forms.h) and "nothingText".

#include "core/router/router.h"
#include "features/returns/returns_rules.h"
#include "shared/models/sale.h"

#include <QList>
#include <QWidget>

#include <optional>

class AppButton;
class CardList;
class ListStateView;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ScreenPage;
class SharedData;
template<typename T>
class KeyedListModel;

class DeviceReturnScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceReturnScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~DeviceReturnScreen() override;

    enum class View { restricted, search, unit, product };
    View view() const { return m_view; }
    const QList<returns::LogRow> &logRows() const;

    // The selections the rows and the sale picker make.
    void selectUnit(const DeviceUnit &unit);
    void selectProduct(const InventoryItem &item, const std::optional<Sale> &sale = std::nullopt,
                       std::optional<int> line = std::nullopt);
    void backToSearch();
    // Opens the sale line picker and takes the line chosen.
    void pickFromSale();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void search(const QString &typed);
    void showResults();
    void loadLog();
    void showView();
    void back();
    void finished();

    ScreenArgs m_args;
    SharedData &m_data;
    View m_view = View::search;
    bool m_handedOver = false; // opened on a unit: back closes the screen
    ScreenPage *m_page = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_searchView = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_resultsHost = nullptr;
    QVBoxLayout *m_results = nullptr;
    QWidget *m_logSection = nullptr;
    ListStateView *m_logState = nullptr;
    KeyedListModel<returns::LogRow> *m_logModel = nullptr;
    QScrollArea *m_outcome = nullptr;
    AppButton *m_findSale = nullptr;

    QList<DeviceUnit> m_units;
    QList<InventoryItem> m_products;
    std::optional<DeviceUnit> m_unit;
    std::optional<InventoryItem> m_unitItem;
    std::optional<InventoryItem> m_product;
    std::optional<Sale> m_sale;
    std::optional<int> m_line;
    std::optional<int> m_maxQty;
};
