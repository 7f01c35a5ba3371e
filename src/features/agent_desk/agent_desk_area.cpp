/*
 * Adds the desk's style rules and maps three routes to factories for the desk, its daily reports
 * and its settings. Each factory makes a new screen from the arguments it is handed, so nothing is
 * built here at registration.
 */
#include "core/router/router.h"
#include "features/agent_desk/pos_daily_reports_screen.h"
#include "features/agent_desk/pos_screen.h"
#include "features/agent_desk/pos_settings_screen.h"
#include "features/screens.h"

// The agent (POS) desk: transactions, agent days, settings and daily reports.
void registerAgentDeskArea(Router &router)
{
    registerAgentDeskStyles();
    router.setScreen(QStringLiteral("/pos"), [](const ScreenArgs &args) { return new POSScreen(args); });
    router.setScreen(QStringLiteral("/pos/reports"),
                     [](const ScreenArgs &args) { return new PosDailyReportsScreen(args); });
    router.setScreen(QStringLiteral("/pos/settings"),
                     [](const ScreenArgs &args) { return new PosSettingsScreen(args); });
}
