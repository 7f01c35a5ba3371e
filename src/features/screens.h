#pragma once

class Router;

// Gives the router the screen of each route that has one; the others show
// the shared placeholder. A new screen joins with one line here:
//     router.setScreen(QStringLiteral("/counter"),
//                      [](const ScreenArgs &args) { return new CounterSaleScreen(args); });
void registerScreens(Router &router);
