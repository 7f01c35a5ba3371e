#include "features/screens.h"

#include "core/router/router.h"
#include "features/auth/login_screen.h"
#include "features/sales/counter_sale_screen.h"
#include "features/start/landing_screen.h"
#include "features/start/mode_choice_screen.h"
#include "features/start/splash_screen.h"
// Profile
#include "features/profile/profile_screen.h"

#include "features/menu/audit_log_screen.h"
#include "features/menu/menu_screen.h"
#include "features/menu/notifications_screen.h"
#include "features/sales/day_book_screen.h"
#include "features/sales/proforma_list_screen.h"
#include "features/sales/sales_list_screen.h"

void registerScreens(Router &router)
{
    router.setScreen(QStringLiteral("/splash"), [](const ScreenArgs &args) { return new SplashScreen(args); });
    router.setScreen(QStringLiteral("/landing"), [](const ScreenArgs &args) { return new LandingScreen(args); });
    router.setScreen(QStringLiteral("/mode-choice"),
                     [](const ScreenArgs &args) { return new ModeChoiceScreen(args); });
    router.setScreen(QStringLiteral("/connect"), &ModeChoiceScreen::connectPlaceholder);
    // Profile
    router.setScreen(QStringLiteral("/profile"), [](const ScreenArgs &args) { return new ProfileScreen(args); });
    // Sign-in
    router.setScreen(QStringLiteral("/login"), [](const ScreenArgs &args) { return new LoginScreen(args); });
    // Till
    router.setScreen(QStringLiteral("/counter"), [](const ScreenArgs &args) { return new CounterSaleScreen(args); });

    // Main menu, notifications and audit trail
    router.setScreen(QStringLiteral("/menu"), [](const ScreenArgs &args) { return new MenuScreen(args); });
    router.setScreen(QStringLiteral("/notifications"),
                     [](const ScreenArgs &args) { return new NotificationsScreen(args); });
    router.setScreen(QStringLiteral("/audit-log"), [](const ScreenArgs &args) { return new AuditLogScreen(args); });
    // Sales list, day book, proformas
    router.setScreen(QStringLiteral("/sales"), [](const ScreenArgs &args) { return new SalesScreen(args); });
    router.setScreen(QStringLiteral("/sales-book"),
                     [](const ScreenArgs &args) { return new DailySalesBookScreen(args); });
    router.setScreen(QStringLiteral("/proforma"), [](const ScreenArgs &args) { return new ProformaListScreen(args); });
}
