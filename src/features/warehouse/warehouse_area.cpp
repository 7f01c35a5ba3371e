#include "core/router/router.h"
#include "features/screens.h"

// The warehouses: their stock, receiving and dispatching goods, waybills and the stock movement log.
void registerWarehouseArea(Router &router)
{
    registerWarehouseStyles();
    (void)router;
}
