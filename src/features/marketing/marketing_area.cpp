#include "core/router/router.h"
#include "features/screens.h"

// Marketing, the business page and storefront, the marketplace and its chat.
void registerMarketingArea(Router &router)
{
    registerMarketingStyles();
    (void)router;
}
