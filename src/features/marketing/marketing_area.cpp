/*
 * Ties three router paths to functions that each make a new screen from the arguments they are
 * given.
 */
#include "core/router/router.h"
#include "features/marketing/connect_chat_screen.h"
#include "features/marketing/connect_screen.h"
#include "features/marketing/marketing_hub_screen.h"
#include "features/screens.h"

// Marketing, the business page and storefront, the marketplace and its chat.
void registerMarketingArea(Router &router)
{
    // Comes before the paths are set, so the styles are registered by the time a screen can be
    // made.
    registerMarketingStyles();
    router.setScreen(QStringLiteral("/marketing"), [](const ScreenArgs &args) { return new MarketingHubScreen(args); });
    router.setScreen(QStringLiteral("/connect"), [](const ScreenArgs &args) { return new ConnectScreen(args); });
    router.setScreen(QStringLiteral("/connect/chat"),
                     [](const ScreenArgs &args) { return new ConnectChatScreen(args); });
}
