// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/returns/returns_style.h"
#include "features/screens.h"

#include <QString>

namespace returnsStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace returnsStyle

void registerReturnsStyles()
{
    theme::addAreaRules(QStringLiteral("returns"), returnsStyle::rules());
}
