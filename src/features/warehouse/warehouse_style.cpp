// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/warehouse/warehouse_style.h"
#include "features/screens.h"

#include <QString>

namespace warehouseStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace warehouseStyle

void registerWarehouseStyles()
{
    theme::addAreaRules(QStringLiteral("warehouse"), warehouseStyle::rules());
}
