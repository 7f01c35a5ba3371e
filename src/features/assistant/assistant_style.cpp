// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/assistant/assistant_style.h"
#include "features/screens.h"

#include <QString>

namespace assistantStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace assistantStyle

void registerAssistantStyles()
{
    theme::addAreaRules(QStringLiteral("assistant"), assistantStyle::rules());
}
