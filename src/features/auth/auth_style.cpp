// The style rules only the sign-in screen uses, added to the application
// style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/auth/auth_style.h"
#include "features/screens.h"

#include <QString>

namespace authStyle {

using namespace theme;

QString rules()
{
    const QString sheet = QStringLiteral(R"(
QPushButton#restoreLink, QPushButton#changePhoneButton { outline: none; }
QLabel#loginHeading { color: %1; font-size: 20px; font-weight: 800; }
QLabel#loginSubtitle { color: %2; font-size: 13px; }
QLabel#loginUserName { color: %1; font-size: 18px; font-weight: 800; }
QLabel#loginAvatar { background: %3; color: white; border-radius: %4px; font-size: 22px; font-weight: 800; }
QLabel#pinPrompt { color: %2; font-size: 14px; }
QLabel#pinPrompt[locked="true"] { color: %5; font-weight: bold; }
QLabel#phoneError { color: %5; font-size: 12px; }
QLineEdit[error="true"] { border-color: %5; }
QPushButton#restoreLink, QPushButton#changePhoneButton { color: %3; border: none; background: transparent;
    font-size: 13px; font-weight: bold; padding: 4px 6px; border-radius: 6px; }
QPushButton#restoreLink[keyboardFocus="true"], QPushButton#changePhoneButton[keyboardFocus="true"] { background: %6; }
QPushButton#restoreLink { text-decoration: underline; }
)");
    // The three-string arg() fills %1 to %3 in one pass, the number then takes the lowest marker
    // left, %4, and the last pair takes %5 and %6, so a new marker must fit this order. The
    // avatar's radius is 64 / 2 = 32 px, which makes the square label a circle.
    return sheet.arg(css(text), css(slate), css(brand))
        .arg(loginAvatarSize / 2)
        .arg(css(error), cssAlpha(accent, accentFocusAlpha));
}

} // namespace authStyle

// Has to run for the object names set in the screen to get these looks; registerAuthArea() calls
// it before it maps the login path.
void registerAuthStyles()
{
    theme::addAreaRules(QStringLiteral("auth"), authStyle::rules());
}
