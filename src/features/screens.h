#pragma once

class Router;

// Gives the router the screen of each route that has one; the others show
// the shared placeholder. Each area registers its own routes in one
// function of its folder (<area>/<area>_area.cpp), called from here:
//     void registerSalesArea(Router &router)
//     {
//         router.setScreen(QStringLiteral("/counter"),
//                          [](const ScreenArgs &args) { return new CounterSaleScreen(args); });
//     }
void registerScreens(Router &router);

// The areas' registrations, in the order registerScreens() calls them.
void registerStartArea(Router &router);
void registerAuthArea(Router &router);
void registerProfileArea(Router &router);
void registerSalesArea(Router &router);
void registerMenuArea(Router &router);
