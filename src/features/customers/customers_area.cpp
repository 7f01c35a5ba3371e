/*
 * Registers the area's styles and ties its four routes to their screens. The router is given
 * functions, not screens: a widget is made when the router calls one with that visit's arguments,
 * and it is returned without a parent.
 */
#include "core/router/router.h"
#include "features/customers/credit_screen.h"
#include "features/customers/customers_screen.h"
#include "features/customers/invoices_screen.h"
#include "features/customers/promotions_screen.h"
#include "features/screens.h"

// Customers, promotions, debtors and invoices.
void registerCustomersArea(Router &router)
{
    registerCustomersStyles();
    router.setScreen(QStringLiteral("/customers"), [](const ScreenArgs &args) { return new CustomersScreen(args); });
    router.setScreen(QStringLiteral("/promotions"), [](const ScreenArgs &args) { return new PromotionsScreen(args); });
    router.setScreen(QStringLiteral("/credit"), [](const ScreenArgs &args) { return new CreditScreen(args); });
    router.setScreen(QStringLiteral("/invoices"), [](const ScreenArgs &args) { return new InvoiceListScreen(args); });
}
