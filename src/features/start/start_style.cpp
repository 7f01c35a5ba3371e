// The style rules only the start screens (splash, landing, mode choice)
// use, white on the brand indigo; added to the application style sheet by
// the area's registration.

#include "core/theme/theme.h"
#include "features/start/start_style.h"
#include "features/screens.h"

#include <QColor>
#include <QString>

namespace startStyle {

using namespace theme;

// Fills the place markers of one style sheet with the theme's and this area's colours and sizes.
// The transparent 2 px borders of the button and the cards hold the room for the keyboard ring, so
// its colour can appear without moving the content.
QString rules()
{
    const QString sheet = QStringLiteral(R"(
QPushButton#signInButton { outline: none; }
QWidget#startPage { background: %1; }
QWidget#startPage QLabel { color: white; background: transparent; }
QWidget#startPage QLabel#startName { font-weight: 900; }
QWidget#startPage QLabel#startTagline, QWidget#startPage QLabel#startFootnote { color: %2; }
QWidget#startPage QLabel#landingTagline { color: %11; }
QWidget#startPage QLabel#startSubtitle, QWidget#startPage QLabel#modeCardText { color: %3; }
QWidget#startPage QLabel#featurePill { background: %4; border-radius: 13px; padding: 4px 14px; min-height: 18px; font-size: 10pt; }
QFrame#landingPanel { background: %4; border-top-left-radius: 24px; border-top-right-radius: 24px; }
QPushButton#signInButton { background: %5; color: white; border: 2px solid transparent; border-radius: %6px;
    font-size: %7pt; font-weight: 700; }
QPushButton#signInButton:pressed { background: %8; }
QPushButton#signInButton[keyboardFocus="true"] { border-color: white; }
ModeCard { background: %4; border: 2px solid transparent; border-radius: 18px; }
ModeCard:hover { background: %9; }
ModeCard[keyboardFocus="true"] { border-color: %5; }
QWidget#startPage QLabel#modeCardTitle { font-size: 12pt; font-weight: 800; }
QWidget#startPage QLabel#modeCardIcon { background: %10; border-radius: 12px; font-size: 20pt; }
)");
    // QString::arg() fills the lowest numbers still open, so the order here must follow the
    // numbering and not the place in the sheet: the first call takes %1 to %5, the next two %6 and
    // %7, the last %8 to %11. A new value needs the next free number and a place at the end.
    return sheet.arg(css(brand), cssRgba(onBrandFaint), cssRgba(onBrandSoft), cssRgba(onBrandTint), css(accent))
        .arg(radiusButton)
        .arg(buttonPointSize)
        .arg(QColor::fromRgba(accent).darker(115).name(), cssRgba(onBrandHover), cssRgba(accentTint), cssRgba(onBrandMuted));
}

} // namespace startStyle

void registerStartStyles()
{
    theme::addAreaRules(QStringLiteral("start"), startStyle::rules());
}
