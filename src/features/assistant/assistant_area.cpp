#include "core/router/router.h"
#include "features/screens.h"

// The assistant chat and the typed commands.
void registerAssistantArea(Router &router)
{
    registerAssistantStyles();
    (void)router;
}
