#include "core/router/router.h"
#include "features/screens.h"

// The stock screens and sheets.
void registerInventoryArea(Router &router)
{
    registerInventoryStyles();
    (void)router;
}
