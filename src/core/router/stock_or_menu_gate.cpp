/*
 * Holds one screen at a time and swaps it when the business turns into a restaurant or stops being
 * one.
 */
#include "core/router/stock_or_menu_gate.h"

#include "core/providers/app_state.h"

#include <QVBoxLayout>

StockOrMenuGate::StockOrMenuGate(AppStateNotifier &appState, Factory stockScreen, Factory restaurantMenuScreen,
                                 QWidget *parent)
    : QWidget(parent), m_appState(appState), m_stock(std::move(stockScreen)),
      m_restaurantMenu(std::move(restaurantMenuScreen))
{
    setObjectName(QStringLiteral("stockOrMenuGate"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_appState, &AppStateNotifier::changed, this, [this] { update(false); });
    // Forced, because m_restaurant starts out false and a business that is no restaurant would
    // otherwise count as unchanged and get no screen.
    update(true);
}

bool StockOrMenuGate::isRestaurant(const AppStateNotifier &appState)
{
    const auto &business = appState.state().business;
    return business && business->type == QStringLiteral("restaurant");
}

void StockOrMenuGate::update(bool force)
{
    const bool restaurant = isRestaurant(m_appState);
    // Other state changes leave the screen alone, so it keeps what it shows.
    if (!force && restaurant == m_restaurant)
        return;
    m_restaurant = restaurant;
    if (m_screen) {
        m_layout->removeWidget(m_screen);
        // Deleted from the event loop, so code of the old screen that is still running can finish.
        m_screen->deleteLater();
    }
    m_screen = restaurant ? m_restaurantMenu() : m_stock();
    m_layout->addWidget(m_screen);
}
