/*
 * Ties four paths to factories that each build one screen. Registering a path builds no screen:
 * the factory makes a new one, from the arguments given, each time it is called.
 */
#include "core/router/router.h"
#include "features/sales/counter_sale_screen.h"
#include "features/sales/day_book_screen.h"
#include "features/sales/proforma_list_screen.h"
#include "features/sales/sales_list_screen.h"
#include "features/screens.h"

// The till, the sales list, the day book and the proformas.
void registerSalesArea(Router &router)
{
    // Registered along with the paths, ahead of any screen these factories build.
    registerSalesStyles();
    router.setScreen(QStringLiteral("/counter"), [](const ScreenArgs &args) { return new CounterSaleScreen(args); });
    router.setScreen(QStringLiteral("/sales"), [](const ScreenArgs &args) { return new SalesScreen(args); });
    router.setScreen(QStringLiteral("/sales-book"),
                     [](const ScreenArgs &args) { return new DailySalesBookScreen(args); });
    router.setScreen(QStringLiteral("/proforma"), [](const ScreenArgs &args) { return new ProformaListScreen(args); });
}
