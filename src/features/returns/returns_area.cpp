#include "core/router/router.h"
#include "features/screens.h"

// The returns screen, device and product returns and exchanges.
void registerReturnsArea(Router &router)
{
    registerReturnsStyles();
    (void)router;
}
