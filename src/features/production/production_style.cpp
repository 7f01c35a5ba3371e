// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/production/production_style.h"
#include "features/screens.h"

#include <QString>

namespace productionStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace productionStyle

void registerProductionStyles()
{
    theme::addAreaRules(QStringLiteral("production"), productionStyle::rules());
}
