// The style rules only the profile screen, its cards and its sheets use,
// added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/profile/profile_style.h"
#include "features/screens.h"

#include <QString>

namespace profileStyle {

using namespace theme;

// Returns the style rules as finished text, with the theme's colours and radii filled in. The
// selectors match object names and dynamic properties such as "kind" and "tone", which the widgets
// set as plain strings. Renaming one in a widget without changing it here raises no error; the
// widget just loses its look.
QString rules()
{
    // The keyboard focus rules can stand ahead of the base rules of the same buttons because the
    // extra property makes their selectors more specific, so the later border settings do not
    // override them.
    QString sheet = QStringLiteral(R"(
QPushButton[kind="profileEntry"], QPushButton#moduleCard, QPushButton#resetButton, QPushButton#signOutButton { outline: none; }
QPushButton[kind="profileEntry"][keyboardFocus="true"], QPushButton#moduleCard[keyboardFocus="true"],
QPushButton#resetButton[keyboardFocus="true"], QPushButton#signOutButton[keyboardFocus="true"] { border-color: %5; }
QFrame#profileCard { background: white; border: 1px solid %1; border-radius: %2px; }
QLabel#profileCardTitle { color: %3; font-size: 15px; font-weight: bold; }
QLabel#profileNote { color: %4; font-size: 12px; }
QLabel#profileStrong { color: %3; font-size: 14px; font-weight: bold; }
QLabel#profileName { color: %3; font-size: 19px; font-weight: 800; }
QLabel#profileSubline { color: %4; font-size: 13px; }
QFrame#profileCard QLabel#profileAvatar { background: %5; color: white; border-radius: %6px; font-size: 24px; font-weight: 900; }
QLabel#profileSectionTitle { color: %4; font-size: 12px; font-weight: bold; }
QLabel#profileItemLabel { color: %4; font-size: 13px; }
QLabel#profileItemValue { color: %3; font-size: 13px; font-weight: bold; }
QFrame#profileDivider { background: %1; border: none; }
QLabel#moduleDot { color: %4; font-size: 13px; }
QLabel[tone="pending"] { color: %7; }
QLabel[tone="ok"] { color: %8; }
QLabel[tone="muted"] { color: %9; }
QLabel#syncStatus { font-weight: bold; }
PinField { lineedit-password-character: 8226; }
QPushButton[kind="profileEntry"] { background: white; border: 1px solid %1; border-radius: %2px; text-align: left;
    padding: 0px 16px; color: %3; font-size: 14px; font-weight: bold; }
QPushButton[kind="profileEntry"]:hover, QPushButton#moduleCard:hover { border-color: %17; }
AppButton[kind="outline"] { background: white; border: 1.5px solid %1; border-radius: %10px; color: %3;
    font-size: 14px; font-weight: bold; }
AppButton[kind="outline"]:disabled { background: white; color: %9; }
AppButton[kind="outline"][keyboardFocus="true"] { border: 2px solid %5; }
QPushButton[kind="profileLink"] { background: transparent; border: 2px solid transparent; border-radius: 8px; color: %11;
    font-size: 13px; font-weight: bold; padding: 2px 4px; outline: none; }
QPushButton[kind="profileLink"][keyboardFocus="true"] { border-color: %5; }
QPushButton#resetButton { background: white; border: 1.5px solid %12; border-radius: %2px; color: %12;
    font-size: 14px; font-weight: bold; }
QPushButton#signOutButton { background: %13; border: 1.5px solid %14; border-radius: %2px; color: %12;
    font-size: 14px; font-weight: bold; }
QLabel#resetWarning { background: %13; color: %15; border-radius: %10px; padding: 12px; font-size: 13px; }
QLabel#syncDoubleSales { background: %13; color: %15; border-radius: %10px; padding: 10px 12px; font-size: 13px; }
QLabel#syncCompletedAtStart { background: %16; color: %3; border-radius: %10px; padding: 10px 12px; font-size: 13px; }
QPushButton#moduleCard { background: white; border: 1px solid %1; border-radius: %2px; text-align: left; }
QLabel#moduleName { color: %3; font-size: 14px; font-weight: bold; background: transparent; }
QLabel#moduleDescription { color: %4; font-size: 12px; background: transparent; }
QLabel#moduleIcon { font-size: 22px; background: transparent; }
QLabel#fieldLabel { color: %4; font-size: 12px; font-weight: bold; }
)");
    // Each arg call fills the lowest numbered markers still left, so the order of the values must
    // follow the numbers: border is %1, radiusCard %2, then text, slate and accent %3 to %5, and
    // so on up to hoverEdge as %17. The radii have calls of their own because the form with
    // several arguments takes only strings. If the last use of a marker is removed from the text,
    // its value must go too, or every later value moves to the wrong marker.
    sheet = sheet.arg(css(border)).arg(radiusCard).arg(css(text), css(slate), css(accent)).arg(profileAvatarRadius)
                .arg(css(pendingText), css(success), css(hint)).arg(radiusField)
                .arg(css(brand), css(error), css(errorSoft), css(errorBorder), css(errorText)).arg(css(ghost), css(hoverEdge));
    return sheet;
}

} // namespace profileStyle

// Hands the rules to the theme under the area name "profile". The colours are written into the
// text at the moment of this call.
void registerProfileStyles()
{
    theme::addAreaRules(QStringLiteral("profile"), profileStyle::rules());
}
