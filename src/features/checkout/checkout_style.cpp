// The style rules only the checkout sheets and pickers use (their labels,
// boxes, tiles and pills), for what lies in a widget whose styleScope is
// "checkout" (a sheet's body); added to the application style sheet by the
// registration of an area that opens them.

#include "core/theme/theme.h"
#include "features/checkout/checkout_style.h"
#include "features/screens.h"

#include <QString>

namespace checkoutStyle {

using namespace theme;

// Returns the rules without their scope; registerCheckoutStyles() adds it. The two blocks are
// filled separately because each numbers its placeholders from %1: that is the text colour in the
// first and the tile background in the second.
QString rules()
{
    QString sheet = QStringLiteral(R"(
QLabel#sheetTitle { color: %1; font-size: 18px; font-weight: 800; }
QLabel#sheetSubtitle { color: %2; font-size: 13px; }
QLabel#sheetNote, QLabel#emptyLine, QCheckBox#customerConsent { color: %2; font-size: 12px; }
QLabel#fieldAffix { color: %2; font-size: 14px; font-weight: bold; background: transparent; }
QFrame#figureBox { background: %3; border-radius: %4px; }
QFrame#figureBox[kind="over"] { background: %5; }
QLabel#figureLabel { color: %1; font-size: 13px; font-weight: 600; }
QLabel#figureValue { font-size: 17px; font-weight: 800; color: %6; }
QLabel#figureValue[kind="pending"] { color: %7; }
QLabel#figureValue[kind="over"] { color: %8; }
QLabel#belowCost { color: %7; font-size: 12px; font-weight: 600; }
)");
    // Each arg() call fills the lowest numbers still open, so the order of the values is what ties
    // them to the rules. Here %1 to %3 are text, slate and successSoft, %4 is the radius, and %5
    // to %8 are errorSoft, success, accent and error. A new colour has to be added at the matching
    // place in both the rules and the calls.
    sheet = sheet.arg(css(text), css(slate), css(successSoft)).arg(radiusField).arg(css(errorSoft), css(success),
                                                                                    css(accent), css(error));
    // Transparent 2px borders keep room for the focus border, so only the colour changes and
    // nothing moves. The chip has no border at rest and gives up padding instead: 6 and 12 become
    // 4 and 10 plus the 2px border. The unitStatus rules stand after the "done" rule of rowSide,
    // so they win when both match.
    QString tiles = QStringLiteral(R"(
QFrame#rowTile, QFrame#deviceCard, QFrame#saleCard { background: %1; border-radius: %2px; }
QFrame#rowTile[kind="done"] { background: %3; }
QFrame#rowTile[keyboardFocus="true"] { border: 2px solid %6; }
QFrame#saleLine { background: white; border-radius: %2px; border: 2px solid transparent; }
QFrame#saleLine[kind="done"] { background: %3; }
QFrame#saleLine[keyboardFocus="true"] { border-color: %6; }
QWidget#saleCardHeader { border: 2px solid transparent; border-radius: %2px; }
QWidget#saleCardHeader[keyboardFocus="true"] { border-color: %6; }
QLabel#rowTitle { color: %4; font-size: 14px; font-weight: bold; }
QLabel#rowTitle[kind="done"], QLabel#rowSub { color: %5; }
QLabel#rowSub { font-size: 12px; }
QLabel#rowSide { font-size: 12px; font-weight: bold; color: %6; }
QLabel#rowSide[kind="done"] { color: %5; }
QLabel#rowSide[unitStatus="inStock"] { color: %10; }
QLabel#rowSide[unitStatus="sold"] { color: %11; }
QLabel#rowSide[unitStatus="swappedOut"] { color: %9; }
QLabel#rowSide[unitStatus="damaged"] { color: %12; }
QLabel#rowSide[unitStatus="writtenOff"] { color: %5; }
QLabel#rowSide[unitStatus="held"] { color: %6; }
QLabel#rowChevron { color: %5; font-size: 16px; }
QLabel#pill { background: %7; color: %6; border-radius: 8px; padding: 2px 8px; font-size: 11px; font-weight: bold; }
QPushButton#chip { background: %1; color: %8; border: none; border-radius: 14px; padding: 6px 12px; font-size: 12px; }
QPushButton#linkButton, QPushButton#skipButton { background: transparent; border: 2px solid transparent; border-radius: 8px;
    color: %9; font-size: 13px; font-weight: 600; text-align: left; padding: 2px 4px; outline: none; }
QPushButton#linkButton[keyboardFocus="true"], QPushButton#skipButton[keyboardFocus="true"] { border-color: %6; }
QPushButton#chip { outline: none; }
QPushButton#chip[keyboardFocus="true"] { border: 2px solid %6; padding: 4px 10px; }
QPushButton#removeRow { background: transparent; border: 2px solid transparent; border-radius: 8px; color: %5; font-size: 16px;
    outline: none; }
QPushButton#removeRow[keyboardFocus="true"] { border-color: %6; }
QScrollArea, QScrollArea > QWidget, QWidget#listHost { background: transparent; }
)");
    // Here %1 is ghost, %2 the radius, and %3 to %9 are border, text, hint, accent, accentSoft,
    // ghostText and slate. The last call fills %10 to %12 with the unit colours and error; arg()
    // reads two-digit markers whole, so %10 is not taken for %1 and a 0.
    tiles = tiles.arg(css(ghost)).arg(radiusCard).arg(css(border), css(text), css(hint), css(accent), css(accentSoft),
                                                      css(ghostText), css(slate))
                .arg(css(unitInStock), css(unitSold), css(error));
    return sheet + tiles;
}

} // namespace checkoutStyle

// The scope name must be the one styleSheetBody() sets on a sheet's body, or the rules would match
// nothing there. Until this has run, checkout sheets show without these rules.
void registerCheckoutStyles()
{
    theme::addAreaRules(QStringLiteral("checkout"), theme::scopedRules(QStringLiteral("checkout"), checkoutStyle::rules()));
}
