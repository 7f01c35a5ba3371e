#include "core/router/router.h"
#include "features/returns/returns_screen.h"
#include "features/screens.h"

// The returns screen, device and product returns and exchanges.
void registerReturnsArea(Router &router)
{
    registerReturnsStyles();
    router.setScreen(QStringLiteral("/returns"), [](const ScreenArgs &args) { return new DeviceReturnScreen(args); });
}
