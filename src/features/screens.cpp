#include "features/screens.h"

void registerScreens(Router &router)
{
    registerStartArea(router);
    registerAuthArea(router);
    registerProfileArea(router);
    registerMenuArea(router);
    registerSalesArea(router);
    registerInventoryArea(router);
    registerReportsArea(router);
    registerHomeArea(router);
}

void registerAreaStyles()
{
    registerStartStyles();
    registerAuthStyles();
    registerProfileStyles();
    registerMenuStyles();
    registerSalesStyles();
    registerInventoryStyles();
    registerReportsStyles();
    registerHomeStyles();
}
