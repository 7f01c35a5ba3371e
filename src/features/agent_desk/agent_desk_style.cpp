// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/agent_desk/agent_desk_style.h"
#include "features/screens.h"

#include <QString>

namespace agentDeskStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace agentDeskStyle

void registerAgentDeskStyles()
{
    theme::addAreaRules(QStringLiteral("agent_desk"), agentDeskStyle::rules());
}
