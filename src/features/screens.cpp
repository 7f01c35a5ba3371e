/*
 * Hands one router to each area in turn and keeps no state of its own; a second function adds the
 * areas' style rules with no router. The two lists stand side by side and neither calls the other,
 * so a new area needs a line in both, at the same place in the order.
 */
#include "features/screens.h"

void registerScreens(Router &router)
{
    registerStartArea(router);
    registerAuthArea(router);
    registerProfileArea(router);
    registerMenuArea(router);
    registerSalesArea(router);
    registerInventoryArea(router);
    registerReportsArea(router);
    registerHomeArea(router);
    registerReturnsArea(router);
    registerWarehouseArea(router);
    registerCustomersArea(router);
    registerAccountsArea(router);
    registerAgentDeskArea(router);
    registerStaffArea(router);
    registerProductionArea(router);
    registerRestaurantArea(router);
    registerAssistantArea(router);
    registerMarketingArea(router);
}

void registerAreaStyles()
{
    registerStartStyles();
    registerAuthStyles();
    registerProfileStyles();
    registerMenuStyles();
    registerSalesStyles();
    registerInventoryStyles();
    registerReportsStyles();
    registerHomeStyles();
    registerReturnsStyles();
    registerWarehouseStyles();
    registerCustomersStyles();
    registerAccountsStyles();
    registerAgentDeskStyles();
    registerStaffStyles();
    registerProductionStyles();
    registerRestaurantStyles();
    registerAssistantStyles();
    registerMarketingStyles();
}
