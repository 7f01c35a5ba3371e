/*
 * Adds the sign-in style rules and maps the /login path to a new LoginScreen.
 */
#include "core/router/router.h"
#include "features/auth/login_screen.h"
#include "features/screens.h"

// Sign-in and account restore.
void registerAuthArea(Router &router)
{
    registerAuthStyles();
    router.setScreen(QStringLiteral("/login"), [](const ScreenArgs &args) { return new LoginScreen(args); });
}
