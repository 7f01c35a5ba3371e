/*
 * Gives the menu screen the smallest parts it can be built with: a banner of no height, two tab
 * bodies that are empty states with an icon and a title, and a QR sheet that ends at once. None of
 * them reads its arguments beyond the parent.
 */
#include "features/restaurant/restaurant_day_parts.h"

#include "core/widgets/empty_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

// Stand-ins until the day banner, the Kitchen and Orders tabs and the QR
// sheet exist.
namespace restaurant {

QWidget *makeDayBanner(const ScreenArgs &, QWidget *parent)
{
    auto *banner = new QWidget(parent);
    banner->setObjectName(QStringLiteral("dayBanner"));
    banner->setFixedHeight(0);
    return banner;
}

QWidget *makeKitchenTab(const ScreenArgs &, QWidget *parent)
{
    auto *tab = new EmptyState(QStringLiteral("🍳"), QObject::tr("Kitchen"), QString(), std::nullopt, {}, parent);
    tab->setObjectName(QStringLiteral("kitchenTab"));
    return tab;
}

QWidget *makeOrdersTab(const ScreenArgs &, QWidget *parent)
{
    auto *tab = new EmptyState(QStringLiteral("🧾"), QObject::tr("Orders"), QString(), std::nullopt, {}, parent);
    tab->setObjectName(QStringLiteral("ordersTab"));
    return tab;
}

QCoro::Task<void> openTableQrSheet(QWidget *, SharedData &)
{
    // Makes this a coroutine, so the caller's co_await gets a task that simply completes.
    co_return;
}

} // namespace restaurant
