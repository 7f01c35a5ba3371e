// The style rules only the main menu, the notifications and the audit trail
// use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/menu/menu_style.h"
#include "features/screens.h"

#include <QString>

namespace menuStyle {

using namespace theme;

// Builds the sheet by filling numbered places, so colours and sizes come from the constants shared
// with the widgets' code.
QString rules()
{
    const QString sheet = QStringLiteral(R"(
MenuTile[keyboardFocus="true"] { border-color: %9; }
MenuTile { background: white; border: 1px solid %1; border-radius: %2px; }
MenuTile:hover { border-color: %3; }
QLabel#menuTileTitle { color: %4; font-size: 15px; font-weight: bold; }
QLabel#menuTileSubtitle { color: %5; font-size: 12px; }
QLabel#menuChevron { color: %3; font-size: 22px; }
QLabel#menuSectionLabel { color: %3; font-size: 11px; font-weight: bold; }
QLabel#menuTileIcon { font-size: 20px; background: transparent; }
QPushButton[kind="auditChip"] { background: white; color: %6; border: 1px solid %1; border-radius: %7px;
    padding: 0px 14px; font-size: 13px; font-weight: 600; }
QPushButton[kind="auditChip"]:checked { background: %8; color: white; border-color: %8; }
QScrollArea#menuScroll, QScrollArea#auditChips {
    background: transparent; border: none; }
)");
    // Each arg() call fills the lowest numbers still open, so the order of the calls decides which
    // value lands where: border is %1, the radius %2, the four colours %3 to %6, the chip radius
    // %7 (34 / 2 = 17), brand %8 and accent %9. A new place in the middle shifts those after it.
    return sheet.arg(css(border))
        .arg(radiusCard)
        .arg(css(hint), css(text), css(slate), css(ghostText))
        .arg(auditChipHeight / 2)
        .arg(css(brand), css(accent));
}

} // namespace menuStyle

void registerMenuStyles()
{
    theme::addAreaRules(QStringLiteral("menu"), menuStyle::rules());
}
