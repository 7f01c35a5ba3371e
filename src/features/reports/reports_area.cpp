#include "core/router/router.h"
#include "features/reports/reports_screen.h"
#include "features/screens.h"

// The reports screen and the documents' preview.
void registerReportsArea(Router &router)
{
    registerReportsStyles();
    router.setScreen(QStringLiteral("/reports"), [](const ScreenArgs &args) { return new ReportsScreen(args); });
}
