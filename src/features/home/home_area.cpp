/*
 * Gives the router a factory for each of three paths, each making a new page from the ScreenArgs
 * it is called with, once the home styles are registered.
 */
#include "core/router/router.h"
#include "features/home/analytics_screen.h"
#include "features/home/home_screen.h"
#include "features/home/locations_screen.h"
#include "features/screens.h"

// The home dashboard and the business's locations.
void registerHomeArea(Router &router)
{
    registerHomeStyles();
    router.setScreen(QStringLiteral("/home"), [](const ScreenArgs &args) { return new HomeScreen(args); });
    router.setScreen(QStringLiteral("/locations"), [](const ScreenArgs &args) { return new LocationsScreen(args); });
    router.setScreen(QStringLiteral("/analytics"), [](const ScreenArgs &args) { return new AnalyticsScreen(args); });
}
