#include "features/screens.h"

#include "core/router/router.h"
#include "features/start/landing_screen.h"
#include "features/start/mode_choice_screen.h"
#include "features/start/splash_screen.h"
#include "features/sales/day_book_screen.h"
#include "features/sales/proforma_list_screen.h"
#include "features/sales/sales_list_screen.h"

void registerScreens(Router &router)
{
    router.setScreen(QStringLiteral("/splash"), [](const ScreenArgs &args) { return new SplashScreen(args); });
    router.setScreen(QStringLiteral("/landing"), [](const ScreenArgs &args) { return new LandingScreen(args); });
    router.setScreen(QStringLiteral("/mode-choice"),
                     [](const ScreenArgs &args) { return new ModeChoiceScreen(args); });
    // Sales list, day book, proformas
    router.setScreen(QStringLiteral("/sales"), [](const ScreenArgs &args) { return new SalesScreen(args); });
    router.setScreen(QStringLiteral("/sales-book"),
                     [](const ScreenArgs &args) { return new DailySalesBookScreen(args); });
    router.setScreen(QStringLiteral("/proforma"), [](const ScreenArgs &args) { return new ProformaListScreen(args); });
}
