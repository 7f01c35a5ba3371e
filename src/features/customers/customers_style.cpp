// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/customers/customers_style.h"
#include "features/screens.h"

#include <QString>

namespace customersStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace customersStyle

void registerCustomersStyles()
{
    theme::addAreaRules(QStringLiteral("customers"), customersStyle::rules());
}
