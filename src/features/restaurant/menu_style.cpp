// The style rules of the restaurant menu screen and its sheets.

#include "core/theme/theme.h"
#include "features/restaurant/restaurant_style.h"

#include <QString>

namespace restaurantStyle {

using namespace theme;

// Fills the theme's colours into one style text and puts it under the "restaurant" scope, the name
// the menu screen and the restock sheet set as their styleScope. Widgets are matched by object
// name or by their "kind" property, so renaming one in code silently drops its rule.
QString menuRules()
{
    // The places follow the argument order below: %1 slate, %2 surface, %3 text, %4 brand, %5
    // border, %6 error, %7 accent, %8 and %9 the error colour with alpha 20 and 90. The add button
    // always has a 2px border, transparent until keyboardFocus is true, so focus does not change
    // its size.
    const QString rules = QStringLiteral(R"(
QWidget#menuFormPage, QWidget#comboFormPage, QWidget#cookNeeds, QScrollArea#menuFormScroll { background: transparent; }
QLabel#fieldLabel { color: %1; font-size: 12px; font-weight: 700; }
QLabel#sectionLabel { color: %1; font-size: 11px; font-weight: 800; letter-spacing: 1px; }
QLabel#sheetNote, QLabel#menuLinesEmpty, QLabel#menuKindFixed { color: %1; font-size: 12px; }
QLabel#menuUnitCostLine { color: %3; font-size: 13px; font-weight: 600; }
QLabel#menuBatchTitle { color: %3; font-size: 14px; font-weight: 800; }
QFrame[kind="menuLine"] { background: %2; border: 1px solid %5; border-radius: 10px; }
QFrame[kind="menuLine"] QLabel { background: transparent; color: %3; font-size: 13px; }
QPushButton#menuLineRemove { background: transparent; border: none; color: %6; font-size: 15px; font-weight: 800; padding: 2px 8px; }
QPushButton#addIngredientButton, QPushButton#addComponentButton, QPushButton#pickerNew { background: transparent; border: none; color: %4; font-weight: 700; padding: 4px 8px; }
QPushButton[kind="menuDate"] { background: white; border: 1px solid %5; border-radius: 10px; padding: 9px 12px; text-align: left; color: %3; }
QFrame[kind="menuBox"] { background: white; border: 1px solid %5; border-radius: 12px; }
QFrame[kind="cookNeed"] { background: %2; border: 1px solid %5; border-radius: 10px; }
QFrame[kind="cookNeedShort"] { background: %8; border: 1px solid %9; border-radius: 10px; }
QFrame[kind="cookNeed"] QLabel, QFrame[kind="cookNeedShort"] QLabel { background: transparent; color: %3; font-size: 13px; }
QFrame[kind="cookNeedShort"] QLabel#cookNeedAmount, QFrame[kind="cookNeedShort"] QLabel#cookNeedStock { color: %6; font-weight: 700; }
QToolButton#menuAddButton { background: %7; color: white; border: 2px solid transparent; border-radius: 28px; font-size: 28px; font-weight: 700; outline: none; }
QToolButton#menuAddButton[keyboardFocus="true"] { border-color: %4; }
QToolButton#menuAddButton:hover { background: %4; }
)");
    // One arg() call replaces all places in a single pass, so the order here must match the
    // numbers above.
    return scopedRules(QStringLiteral("restaurant"), rules.arg(css(slate), css(surface), css(text), css(brand),
                                                               css(border), css(error), css(accent), cssAlpha(error, 20),
                                                               cssAlpha(error, 90)));
}

} // namespace restaurantStyle
