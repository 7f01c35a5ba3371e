// The style rules only the reports screen and the documents' preview use, added to the application style sheet
// by the area's registration.

#include "core/theme/theme.h"
#include "features/reports/reports_style.h"
#include "features/screens.h"

#include <QString>

namespace reportsStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace reportsStyle

void registerReportsStyles()
{
    theme::addAreaRules(QStringLiteral("reports"), reportsStyle::rules());
}
