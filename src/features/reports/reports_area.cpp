#include "core/router/router.h"
#include "features/screens.h"

// The reports screen and the documents' preview.
void registerReportsArea(Router &router)
{
    registerReportsStyles();
    (void)router;
}
