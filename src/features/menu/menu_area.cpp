/*
 * Installs the menu's styles and binds three routes to functions that build a new screen from the
 * arguments on each call; the screens get no parent here, so whoever calls the function must take
 * them over.
 */
#include "core/router/router.h"
#include "features/menu/audit_log_screen.h"
#include "features/menu/menu_screen.h"
#include "features/menu/notifications_screen.h"
#include "features/screens.h"

// The main menu, notifications and the audit trail.
void registerMenuArea(Router &router)
{
    registerMenuStyles();
    router.setScreen(QStringLiteral("/menu"), [](const ScreenArgs &args) { return new MenuScreen(args); });
    router.setScreen(QStringLiteral("/notifications"),
                     [](const ScreenArgs &args) { return new NotificationsScreen(args); });
    router.setScreen(QStringLiteral("/audit-log"), [](const ScreenArgs &args) { return new AuditLogScreen(args); });
}
