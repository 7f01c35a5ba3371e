#pragma once

class Router;

// Gives the router the screen of each route that has one; the others show
// the shared placeholder. Each area registers its own routes in one
// function of its folder (<area>/<area>_area.cpp), called from here; it
// first adds the style rules only its screens use (<area>/<area>_style.cpp,
// through theme::addAreaRules):
//     void registerSalesArea(Router &router)
//     {
//         registerSalesStyles();
//         router.setScreen(QStringLiteral("/counter"),
//                          [](const ScreenArgs &args) { return new CounterSaleScreen(args); });
//     }
void registerScreens(Router &router);

// The areas' registrations, in the order registerScreens() calls them.
void registerStartArea(Router &router);
void registerAuthArea(Router &router);
void registerProfileArea(Router &router);
void registerMenuArea(Router &router);
void registerSalesArea(Router &router);
void registerInventoryArea(Router &router);
void registerReportsArea(Router &router);
void registerHomeArea(Router &router);
void registerReturnsArea(Router &router);
void registerWarehouseArea(Router &router);
void registerCustomersArea(Router &router);
void registerAccountsArea(Router &router);
void registerAgentDeskArea(Router &router);
void registerStaffArea(Router &router);
void registerProductionArea(Router &router);
void registerRestaurantArea(Router &router);
void registerAssistantArea(Router &router);
void registerMarketingArea(Router &router);

// Every area's own style rules, in the same order as registerScreens()
// adds them: for screens built without the router (the tests).
void registerAreaStyles();

// Each area's own style rules, added by its registration.
void registerStartStyles();
void registerAuthStyles();
void registerProfileStyles();
void registerMenuStyles();
void registerSalesStyles();      // with the checkout sheets' rules
void registerCheckoutStyles();
void registerInventoryStyles();
void registerReportsStyles();
void registerHomeStyles();
void registerReturnsStyles();
void registerWarehouseStyles();
void registerCustomersStyles();
void registerAccountsStyles();
void registerAgentDeskStyles();
void registerStaffStyles();
void registerProductionStyles();
void registerRestaurantStyles();
void registerAssistantStyles();
void registerMarketingStyles();
