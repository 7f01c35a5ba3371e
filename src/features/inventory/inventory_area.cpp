#include "core/router/router.h"
#include "features/inventory/stock_count_screen.h"
#include "features/inventory/stock_screen.h"
#include "features/inventory/stock_table_screen.h"
#include "features/screens.h"

// The stock screens and sheets.
void registerInventoryArea(Router &router)
{
    registerInventoryStyles();
    router.setScreen(QStringLiteral("/stock-count"), [](const ScreenArgs &args) { return new StockCountScreen(args); });
    // The product sheets are built from the checkout's fields.
    registerCheckoutStyles();
    router.setScreen(QStringLiteral("/stock"), [](const ScreenArgs &args) { return new StockScreen(args); });
    router.setScreen(QStringLiteral("/stock-table"), [](const ScreenArgs &args) { return new StockTableScreen(args); });
}
