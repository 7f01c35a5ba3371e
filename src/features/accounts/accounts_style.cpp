// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/accounts/accounts_style.h"
#include "features/screens.h"

#include <QString>

namespace accountsStyle {

using namespace theme;

QString rules()
{
    return QString();
}

} // namespace accountsStyle

void registerAccountsStyles()
{
    theme::addAreaRules(QStringLiteral("accounts"), accountsStyle::rules());
}
