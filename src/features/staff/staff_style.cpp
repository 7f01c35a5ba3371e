// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/staff/staff_style.h"
#include "features/staff/payroll_style.h"
#include "features/screens.h"

#include <QString>

namespace staffStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace staffStyle

void registerStaffStyles()
{
    theme::addAreaRules(QStringLiteral("staff"), staffStyle::rules());
    theme::addAreaRules(QStringLiteral("payroll"), payrollStyle::rules());
}
