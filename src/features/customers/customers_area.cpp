#include "core/router/router.h"
#include "features/screens.h"

// Customers, promotions, debtors and invoices.
void registerCustomersArea(Router &router)
{
    registerCustomersStyles();
    (void)router;
}
