/*
 * Installs the area's styles, then gives the router a factory for each of two paths; a screen is
 * made when its factory is called with the arguments.
 */
#include "core/router/router.h"
#include "features/accounts/accounts_screen.h"
#include "features/accounts/expense_management_screen.h"
#include "features/screens.h"

// Expenses and their heads, the accounts view and suppliers.
void registerAccountsArea(Router &router)
{
    registerAccountsStyles();
    router.setScreen(QStringLiteral("/expenses"),
                     [](const ScreenArgs &args) { return new ExpenseManagementScreen(args); });
    router.setScreen(QStringLiteral("/accounts"), [](const ScreenArgs &args) { return new AccountsScreen(args); });
}
