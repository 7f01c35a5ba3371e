/*
 * Registers the profile styles and maps the /profile route to a factory for ProfileScreen.
 */
#include "core/router/router.h"
#include "features/profile/profile_screen.h"
#include "features/screens.h"

// Profile and settings.
void registerProfileArea(Router &router)
{
    registerProfileStyles();
    router.setScreen(QStringLiteral("/profile"), [](const ScreenArgs &args) { return new ProfileScreen(args); });
}
