// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/marketing/marketing_style.h"
#include "features/screens.h"

#include <QString>

namespace marketingStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace marketingStyle

void registerMarketingStyles()
{
    theme::addAreaRules(QStringLiteral("marketing"), marketingStyle::rules());
}
