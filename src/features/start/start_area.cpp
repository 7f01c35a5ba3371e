/*
 * Adds the start screens' style rules, then gives the router a factory for each of three paths, so
 * that a screen is built from its ScreenArgs when its factory is called.
 */
#include "core/router/router.h"
#include "features/screens.h"
#include "features/start/landing_screen.h"
#include "features/start/mode_choice_screen.h"
#include "features/start/splash_screen.h"

// Splash, landing and mode choice.
void registerStartArea(Router &router)
{
    registerStartStyles();
    router.setScreen(QStringLiteral("/splash"), [](const ScreenArgs &args) { return new SplashScreen(args); });
    router.setScreen(QStringLiteral("/landing"), [](const ScreenArgs &args) { return new LandingScreen(args); });
    router.setScreen(QStringLiteral("/mode-choice"),
                     [](const ScreenArgs &args) { return new ModeChoiceScreen(args); });
}
