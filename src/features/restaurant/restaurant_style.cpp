// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/restaurant/restaurant_style.h"
#include "features/screens.h"

#include <QString>

namespace restaurantStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace restaurantStyle

void registerRestaurantStyles()
{
    theme::addAreaRules(QStringLiteral("restaurant"), restaurantStyle::rules());
    theme::addAreaRules(QStringLiteral("restaurant-day"), restaurantStyle::dayRules());
    theme::addAreaRules(QStringLiteral("restaurant-menu"), restaurantStyle::menuRules());
}
