#include "core/router/router.h"
#include "features/screens.h"
#include "features/warehouse/stock_movement_screen.h"
#include "features/warehouse/waybills_screen.h"

// The warehouses: their stock, receiving and dispatching goods, waybills and the stock movement log.
void registerWarehouseArea(Router &router)
{
    registerWarehouseStyles();
    router.setScreen(QStringLiteral("/waybills"), [](const ScreenArgs &args) { return new WaybillsScreen(args); });
    router.setScreen(QStringLiteral("/stock-movement"),
                     [](const ScreenArgs &args) { return new StockMovementScreen(args); });
}
