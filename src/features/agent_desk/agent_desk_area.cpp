#include "core/router/router.h"
#include "features/screens.h"

// The agent (POS) desk: transactions, agent days, settings and daily reports.
void registerAgentDeskArea(Router &router)
{
    registerAgentDeskStyles();
    (void)router;
}
