#include "core/router/router.h"
#include "features/inventory/stock_count_screen.h"
#include "features/screens.h"

// The stock screens and sheets.
void registerInventoryArea(Router &router)
{
    registerInventoryStyles();
    router.setScreen(QStringLiteral("/stock-count"), [](const ScreenArgs &args) { return new StockCountScreen(args); });
}
