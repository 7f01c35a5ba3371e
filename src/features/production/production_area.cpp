#include "core/router/router.h"
#include "features/production/production_screen.h"
#include "features/screens.h"

// The producer's raw materials, suppliers, production pipeline and runs.
void registerProductionArea(Router &router)
{
    registerProductionStyles();
    router.setScreen(QStringLiteral("/production"), [](const ScreenArgs &args) { return new ProductionScreen(args); });
}
