#include "core/router/router.h"
#include "features/screens.h"

// The restaurant: its menu, combos, cooking, the day, table orders and the kitchen.
void registerRestaurantArea(Router &router)
{
    registerRestaurantStyles();
    (void)router;
}
