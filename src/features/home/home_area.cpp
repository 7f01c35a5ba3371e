#include "core/router/router.h"
#include "features/home/home_screen.h"
#include "features/screens.h"

// The home dashboard.
void registerHomeArea(Router &router)
{
    registerHomeStyles();
    router.setScreen(QStringLiteral("/home"), [](const ScreenArgs &args) { return new HomeScreen(args); });
}
