#include "features/screens.h"

void registerScreens(Router &router)
{
    registerStartArea(router);
    registerAuthArea(router);
    registerProfileArea(router);
    registerSalesArea(router);
    registerMenuArea(router);
}
