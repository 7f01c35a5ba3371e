// The style rules only the stock screens and sheets use, added to the application style sheet
// by the area's registration.

#include "core/theme/theme.h"
#include "features/inventory/inventory_style.h"
#include "features/screens.h"

#include <QString>

namespace inventoryStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace inventoryStyle

void registerInventoryStyles()
{
    theme::addAreaRules(QStringLiteral("inventory"), inventoryStyle::rules());
}
