#include "core/router/router.h"
#include "features/screens.h"

// The producer's raw materials, suppliers, production pipeline and runs.
void registerProductionArea(Router &router)
{
    registerProductionStyles();
    (void)router;
}
