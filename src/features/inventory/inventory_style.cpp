// The style rules only the stock screens and sheets use, added to the application style sheet
// by the area's registration.

#include "core/theme/theme.h"
#include "features/inventory/import_style.h"
#include "features/inventory/inventory_style.h"
#include "features/screens.h"

#include <QString>

namespace inventoryStyle {

using namespace theme;

// The detail sheets' figure boxes, profit card, section labels, batch and
// unit lines, and the stock count's chips and rows.
QString detailRules()
{
    // The selectors match object names and the dynamic properties kind, unitStatus and
    // keyboardFocus, so a name or value changed in a sheet has to change here too; a selector that
    // matches nothing gives no error. Qt reads property selectors when a widget is polished, so a
    // property set later shows only after the widget is polished again. A rule with a property is
    // more specific than the plain one and wins even when it stands earlier: batchText is slate by
    // the later plain rule, yet red or amber when its kind says so.
    QString rules = QStringLiteral(R"(
QFrame#statBox { background: %1; border-radius: 12px; }
QFrame#statBox[kind="highlight"] { background: %2; }
QLabel#statBoxLabel, QLabel#statBoxCaption { color: %3; font-size: 11px; background: transparent; }
QLabel#statBoxValue { color: %4; font-size: 18px; font-weight: 800; background: transparent; }
QLabel#statBoxValue[kind="red"], QLabel#batchText[kind="red"], QLabel#countVerdict[kind="red"] { color: %5; }
QLabel#statBoxValue[kind="amber"], QLabel#batchText[kind="amber"] { color: %6; }
QLabel#statBoxValue[kind="green"] { color: %7; }
QFrame#profitCard { background: %8; border-radius: 14px; }
QLabel#profitTitle, QLabel#profitSub { color: white; font-size: 12px; background: transparent; }
QLabel#profitAmount { color: %6; font-size: 22px; font-weight: 900; background: transparent; }
QLabel#marginChip { background: %2; color: %7; border-radius: 10px; padding: 3px 10px; font-size: 12px; font-weight: bold; }
QLabel#detailSection { color: %3; font-size: 11px; font-weight: 800; }
QLabel#detailName { color: %4; font-size: 20px; font-weight: 800; }
QLabel#detailLine { color: %3; font-size: 13px; }
QLabel#detailNote { color: %3; font-size: 12px; font-style: italic; }
QFrame#batchRow { background: %1; border-radius: 10px; }
QLabel#batchText { color: %3; font-size: 13px; font-weight: 600; background: transparent; }
QToolButton#batchAction { background: white; color: %4; border: 1px solid %9; border-radius: 8px; font-size: 13px; }
QToolButton#batchAction[kind="danger"] { color: %5; }
QToolButton#batchAction[keyboardFocus="true"] { border: 2px solid %6; }
QLabel#unitPill { border-radius: 8px; padding: 2px 8px; font-size: 11px; font-weight: bold; }
QLabel#unitPill[unitStatus="green"] { color: %7; background: %10; }
QLabel#unitPill[unitStatus="amber"] { color: %6; background: %11; }
QLabel#unitPill[unitStatus="blue"] { color: %12; background: %13; }
QLabel#unitPill[unitStatus="slate"] { color: %3; background: %14; }
QLabel#unitPill[unitStatus="red"] { color: %5; background: %15; }
QLabel#unitPill[unitStatus="grey"] { color: %16; background: %14; }
QPushButton#dateLine { background: white; color: %4; border: 1px solid %9; border-radius: 10px; padding: 12px 14px; text-align: left; font-size: 14px; }
QFrame#serialBox, QFrame#specsBox { background: %1; border-radius: 10px; }
QPushButton#locationChip { background: white; color: %4; border: 1px solid %9; border-radius: 14px; padding: 6px 14px; font-size: 13px; }
QPushButton#locationChip:checked { background: %8; color: white; border-color: %8; }
QFrame#countRow { background: white; border: 1px solid %9; border-radius: 12px; }
QLabel#countName { color: %4; font-size: 14px; font-weight: bold; }
QLabel#countSystem { color: %3; font-size: 12px; }
QLabel#countVerdict { font-size: 12px; font-weight: bold; }
QLabel#countVerdict[kind="green"] { color: %17; }
QLabel#countVerdict[kind="amber"] { color: %18; }
)");
    // A pill's fill is its own text colour at alpha 31, so the two stay matched when a theme
    // colour changes. The grey pill differs: it has the hint colour as text on the slate tint.
    auto tint = [](QRgb c) { return cssAlpha(c, 31); };
    // An arg call with several texts fills the lowest-numbered markers still left, so the first
    // call covers %1 to %9 and the second %10 to %18. Position alone ties a colour to its number:
    // accent is sixth here and so %6, and the third text of the second call is %12, the blue of a
    // unit pill. If the last use of a number is dropped from the rules, the colours after it all
    // move by one place, so its argument has to go as well.
    return rules.arg(css(surface), css(detailHighlight), css(slate), css(text), css(error), css(accent), css(0xFF10B981),
                     css(brand), css(border))
        .arg(tint(0xFF10B981), tint(accent), css(0xFF0369A1), tint(0xFF0369A1), tint(slate), tint(error), css(hint),
             css(success), css(detailExtra));
}

// The stock screen, the services, the product sheets and the stock table.
QString stockRules()
{
    // Of two equally specific rules the later one wins, so order matters: pickerChip's min-height
    // of 30 has to follow the 34 it shares with stockChip, and the transparent 2px border of the
    // link buttons has to follow their "border: none". The keyboard focus rules of the chips trade
    // padding for border so that nothing moves: a stock chip is 34 + 2 x 1 = 36 high at rest and
    // 32 + 2 x 2 = 36 with focus, and a form chip's padding of 6px 12px becomes 4px 10px inside a
    // 2px border. Change a chip's size and its focus rule together.
    QString sheet = QStringLiteral(R"(
QWidget#stockColumn, QWidget#servicesColumn, QWidget#stockTableColumn, QScrollArea#serviceScroll,
QScrollArea#serviceScroll > QWidget > QWidget, QScrollArea#stockChipScroll, QScrollArea#serviceChipScroll,
QScrollArea#stockChipScroll > QWidget > QWidget, QScrollArea#serviceChipScroll > QWidget > QWidget {
    background: transparent; border: none; }
QLabel#stockBanner { border-radius: 10px; padding: 8px 12px; font-size: 12px; font-weight: 600; }
QLabel#stockBanner[kind="critical"] { background: %1; border: 1px solid %2; color: %3; }
QLabel#stockBanner[kind="warning"] { background: %4; border: 1px solid %5; color: %6; }
QPushButton#productionStrip { background: %4; border: 1px solid %5; color: %6; border-radius: 10px;
    padding: 8px 12px; font-size: 12px; font-weight: 600; text-align: left; }
QPushButton[kind="stockChip"], QPushButton[kind="pickerChip"] { background: white; color: %7; border: 1px solid %8;
    border-radius: 18px; padding: 0px 14px; min-height: 34px; font-size: 13px; font-weight: 600; }
QPushButton[kind="pickerChip"] { min-height: 30px; border-radius: 15px; padding: 0px 12px; }
QPushButton[kind="stockChip"]:checked, QPushButton[kind="pickerChip"]:checked { background: %9; color: white;
    border-color: %9; }
QPushButton[kind="newChip"] { background: white; color: %10; border: 1px solid %10; border-radius: 15px;
    padding: 0px 12px; min-height: 30px; font-size: 13px; font-weight: 700; }
QPushButton[kind="suggestChip"] { background: %11; color: %7; border: none; border-radius: 12px;
    padding: 4px 10px; font-size: 12px; }
QPushButton[kind="formChip"] { background: %11; color: %7; border: none; border-radius: 13px; padding: 6px 12px;
    font-size: 12px; }
QPushButton[kind="formChip"]:checked { background: %9; color: white; }
QPushButton#filterPill { background: white; color: %7; border: 1px solid %8; border-radius: 18px; min-height: 34px;
    padding: 0px 12px; font-size: 14px; font-weight: 700; }
QPushButton#filterPill[active="true"] { background: %9; color: white; border-color: %9; }
QPushButton#importLink, QPushButton#foldToggle, QPushButton#changeItem, QPushButton#clearFilters,
QPushButton#expiryTile { background: transparent; border: none; color: %9; font-size: 13px; font-weight: 600;
    padding: 4px 0px; text-align: left; }
QPushButton#importLink { text-align: center; }
QPushButton#expiryTile { background: %11; border-radius: 10px; padding: 12px 14px; color: %7; }
QLabel#filterCaption, QLabel#formCaption { color: %12; font-size: 11px; font-weight: 800; }
QLabel#stockNone { color: %12; font-size: 14px; }
QFrame#serviceTile { background: white; border: 2px solid %8; border-radius: 16px; }
QLabel#serviceEmoji { font-size: 28px; }
QLabel#serviceName { color: %13; font-size: 13px; font-weight: 700; }
QLabel#servicePrice { color: %10; font-size: 13px; font-weight: 800; }
QLabel#serviceInactive { color: %12; font-size: 11px; }
QLineEdit#serviceEmojiField { font-size: 24px; }
QFrame#serialBox { background: %11; border-radius: 12px; }
QFrame#serialBox[kind="tracked"] { background: %4; border: 1px solid %5; }
QLabel#serialHeading { color: %13; font-size: 13px; font-weight: 800; }
QLabel#serialNote, QLabel#serialHint { color: %12; font-size: 12px; }
QLabel#summaryLine { color: %12; font-size: 12px; }
QTableView#stockTable { background: white; border: 1px solid %8; border-radius: 10px; gridline-color: %8;
    font-size: 13px; }
QPushButton[kind="stockChip"], QPushButton[kind="pickerChip"], QPushButton[kind="newChip"], QPushButton[kind="suggestChip"],
QPushButton[kind="formChip"], QPushButton#filterPill, QPushButton#productionStrip { outline: none; }
QPushButton[kind="stockChip"][keyboardFocus="true"], QPushButton#filterPill[keyboardFocus="true"] { border: 2px solid %10; padding: 0px 13px;
    min-height: 32px; }
QPushButton[kind="pickerChip"][keyboardFocus="true"], QPushButton[kind="newChip"][keyboardFocus="true"] { border: 2px solid %10; padding: 0px 11px;
    min-height: 28px; }
QPushButton[kind="suggestChip"][keyboardFocus="true"] { border: 2px solid %10; padding: 2px 8px; }
QPushButton[kind="formChip"][keyboardFocus="true"] { border: 2px solid %10; padding: 4px 10px; }
QPushButton#productionStrip[keyboardFocus="true"] { border: 2px solid %10; padding: 7px 11px; }
QPushButton#importLink, QPushButton#foldToggle, QPushButton#changeItem, QPushButton#clearFilters {
    border: 2px solid transparent; border-radius: 8px; padding: 2px 4px; outline: none; }
QPushButton#expiryTile { border: 2px solid transparent; padding: 10px 12px; outline: none; }
QPushButton#importLink[keyboardFocus="true"], QPushButton#foldToggle[keyboardFocus="true"], QPushButton#changeItem[keyboardFocus="true"],
QPushButton#clearFilters[keyboardFocus="true"], QPushButton#expiryTile[keyboardFocus="true"] { border-color: %10; }
QTableView#stockTable QHeaderView::section { background: %9; color: white; font-weight: bold; border: none;
    padding: 8px 10px; }
)");
    // Numbered as in detailRules: nine colours for %1 to %9, then accent, ghost, slate and text
    // for %10 to %13. The critical and warning colours come as fill, border and text in that
    // order. The warning three also colour the production strip, and the warning fill and border
    // mark a tracked serialBox.
    return sheet.arg(css(criticalFill), css(criticalBorder), css(criticalText), css(warningFill), css(warningBorder),
                     css(warningText), css(ghostText), css(border), css(brand))
        .arg(css(accent), css(ghost), css(slate), css(text));
}

// The detail rules go through scopedRules under the name "inventory", the value that the item
// detail sheet and the batch dialog set as styleScope on their widgets; without that property a
// widget there does not belong to the scope. The import rules have a scope of their own.
// stockRules is added without one, so its object names and kind values must not clash with those
// of other areas.
QString rules()
{
    // serialBox is styled both in detailRules, with a 10px radius, and in stockRules, with 12px,
    // so a change to one does not reach the other.
    return theme::scopedRules(QStringLiteral("inventory"), detailRules()) + stockRules()
           + theme::scopedRules(QStringLiteral("import"), importStyle::rules());
}

} // namespace inventoryStyle

// registerInventoryArea calls this before it sets the area's screens. The colours are written into
// the rule text here, so the text does not follow a colour that changes later.
void registerInventoryStyles()
{
    theme::addAreaRules(QStringLiteral("inventory"), inventoryStyle::rules());
}
