// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/warehouse/warehouse_style.h"
#include "features/screens.h"

#include <QString>

namespace warehouseStyle {

using namespace theme;

// Builds the area's style text by filling six numbered colour places in one template. A colour is
// named once in the arg() call and reused by its number, so %5 draws the outline of candidates,
// chips, movement rows, tiles and the ledger table alike.
QString rules()
{
    // A percent sign followed by a digit is a placeholder here, even inside a rule. The white text
    // rule for labels in a highlighted ledgerTile beats the caption's and value's own colours
    // because its selector carries an id plus a property test, against an id alone; dropping
    // [kind="highlight"] from it would lose that edge.
    const QString rules = QStringLiteral(R"(
QWidget#whColumn, QWidget#whSheetHost, QScrollArea#whScroll, QScrollArea#whSheetScroll { background: transparent; }
QLabel#whHeading { color: %1; font-size: 12px; font-weight: 800; letter-spacing: 1px; padding-top: 6px; }
QLabel#whSection { color: %1; font-size: 11px; font-weight: 800; letter-spacing: 1px; }
QLabel#whSubtitle, QLabel#whHint, QLabel#whNoDestination, QLabel#whLoading { color: %1; font-size: 13px; }
QFrame#whLineRow, QFrame#whPicked { background: %2; border-radius: 10px; }
QLabel#whLineText, QLabel#whPickedText { color: %3; font-size: 13px; font-weight: 600; background: transparent; }
QPushButton[kind="text"] { background: transparent; border: none; color: %4; font-weight: 700; padding: 4px 8px; }
QPushButton#pickCandidate { background: white; border: 1px solid %5; border-radius: 10px; padding: 8px 12px; text-align: left; color: %3; }
QPushButton#pickCandidate:hover { border-color: %6; }
QPushButton#destinationChip, QPushButton#directionChip, QPushButton#supplierChip, QPushButton#locationScopeChip, QPushButton#kindChip { background: white; color: %3; border: 1px solid %5; border-radius: 14px; padding: 6px 14px; font-size: 13px; }
QPushButton#destinationChip:checked, QPushButton#directionChip:checked, QPushButton#locationScopeChip:checked, QPushButton#kindChip:checked { background: %4; color: white; border-color: %4; }
QFrame#whMovementRow { background: white; border: 1px solid %5; border-radius: 14px; }
QLabel#whMovementEmoji { background: %2; border-radius: 10px; font-size: 18px; }
QLabel#whMovementTitle { color: %3; font-size: 14px; font-weight: 700; background: transparent; }
QLabel#whMovementDetail, QLabel#whMovementWhen { color: %1; font-size: 12px; background: transparent; }
QLabel#whMovementNote { color: %1; font-size: 12px; font-style: italic; background: transparent; }
QFrame#ledgerTile { background: white; border: 1px solid %5; border-radius: 12px; }
QFrame#ledgerTile[kind="highlight"] { background: %4; border-color: %4; }
QLabel#ledgerTileCaption { color: %1; font-size: 11px; font-weight: 700; background: transparent; }
QLabel#ledgerTileValue { color: %3; font-size: 18px; font-weight: 800; background: transparent; }
QFrame#ledgerTile[kind="highlight"] QLabel { color: white; }
QPushButton#itemMatch { background: white; border: 1px solid %5; border-radius: 10px; padding: 10px 12px; text-align: left; color: %3; font-weight: 600; }
QTableWidget#ledgerTable { background: white; border: 1px solid %5; border-radius: 12px; gridline-color: %5; }
)");
    // The arguments go by position: slate is %1, surface %2, text %3, brand %4, border %5 and
    // hoverEdge %6. A new colour belongs at the end, or the numbers in the template shift.
    return scopedRules(QStringLiteral("warehouse"),
                       rules.arg(css(slate), css(surface), css(text), css(brand), css(border), css(hoverEdge)));
}

} // namespace warehouseStyle

// Sits outside the namespace, unlike rules().
void registerWarehouseStyles()
{
    // The text is built during this call, so it holds the colours as they are at that moment. The
    // name matches the styleScope property WaybillsScreen sets on its inner widget.
    theme::addAreaRules(QStringLiteral("warehouse"), warehouseStyle::rules());
}
