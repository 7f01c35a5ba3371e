#include "core/router/router.h"
#include "core/router/routes.h"
#include "features/restaurant/menu_screen.h"
#include "features/screens.h"

// The restaurant: its menu, combos, cooking, the day, table orders and the kitchen.
void registerRestaurantArea(Router &router)
{
    registerRestaurantStyles();
    router.setScreen(routing::restaurantMenuKey,
                     [](const ScreenArgs &args) { return new RestaurantMenuScreen(args); });
}
