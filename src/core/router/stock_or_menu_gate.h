#pragma once

#include <QWidget>

#include <functional>

class AppStateNotifier;
class QVBoxLayout;

// The screen of the "/stock" branch: the restaurant's menu screen when the
// business is a restaurant, otherwise the stock screen (also with no
// business). It follows the business in the application state.
class StockOrMenuGate : public QWidget
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget *()>;

    StockOrMenuGate(AppStateNotifier &appState, Factory stockScreen, Factory restaurantMenuScreen,
                    QWidget *parent = nullptr);

    bool showsRestaurantMenu() const { return m_restaurant; }
    QWidget *screen() const { return m_screen; }

    static bool isRestaurant(const AppStateNotifier &appState);

private:
    void update(bool force);

    AppStateNotifier &m_appState;
    Factory m_stock;
    Factory m_restaurantMenu;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_screen = nullptr;
    bool m_restaurant = false;
};
