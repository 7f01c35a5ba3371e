#pragma once

// "Menu": the Stock tab of a restaurant. Under the day banner, the tabs
// "Menu" (every dish and drink sold, with search, cook or restock, and
// removal for those allowed), "Combos", "Kitchen" (advanced menu mode only)
// and "Orders" (the table orders, with the bar action for a table's QR code).

#include "core/router/router.h"
#include "features/restaurant/menu_rules.h"

#include <QHash>
#include <QWidget>

template<typename T>
class KeyedListModel;
class CardList;
class CombosTab;
class ListStateView;
class QAction;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class ScreenPage;
class SegmentToggle;

class RestaurantMenuScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RestaurantMenuScreen(const ScreenArgs &args, QWidget *parent = nullptr);
    ~RestaurantMenuScreen() override;

    QStringList tabs() const;
    QString shownTab() const;
    void selectTab(const QString &tab);
    const QList<MenuRow> &shown() const;
    bool hasRecipe(const QString &itemId) const { return m_recipes.contains(itemId); }
    CardList *list() const { return m_list; }
    CombosTab *combos() const { return m_combos; }

    void openForm(const std::optional<MenuRow> &existing);
    void removeRow(const MenuRow &row);
    void cookOrRestock(const MenuRow &row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showRows();
    void showTabs();
    void placeAddButton();
    bool canRemove() const;

    ScreenArgs m_args;
    SharedData &m_data;
    QString m_selectedTab = menurules::tabMenu;
    QString m_search;
    QHash<QString, DishRecipe> m_recipes;
    ScreenPage *m_page = nullptr;
    QAction *m_qrAction = nullptr;
    SegmentToggle *m_tabs = nullptr;
    QWidget *m_tabHost = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_menuTab = nullptr;
    QLineEdit *m_searchField = nullptr;
    KeyedListModel<MenuRow> *m_model = nullptr;
    CardList *m_list = nullptr;
    ListStateView *m_state = nullptr;
    CombosTab *m_combos = nullptr;
    QWidget *m_kitchen = nullptr;
    QWidget *m_orders = nullptr;
    QToolButton *m_add = nullptr;
};
