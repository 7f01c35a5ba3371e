#include "core/router/router.h"
#include "features/screens.h"

// Expenses and their heads, the accounts view and suppliers.
void registerAccountsArea(Router &router)
{
    registerAccountsStyles();
    (void)router;
}
