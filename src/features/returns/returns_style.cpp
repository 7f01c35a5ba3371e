// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/returns/returns_style.h"
#include "features/screens.h"

#include <QColor>
#include <QString>

namespace returnsStyle {

using namespace theme;

// Gives the name that the statusBadge rules built in rules() select on. The whole value is
// compared, alpha included: 0xFFEF4444 gives "red", but the same red with another alpha falls
// through to "grey".
QString toneOf(QRgb colour)
{
    switch (colour) {
    case 0xFFEF4444: return QStringLiteral("red");
    case 0xFFF59E0B: return QStringLiteral("amber");
    // The named constants share the switch with the literals, so each must stay a compile-time
    // constant with a value of its own; two equal cases would not compile.
    case darkAmber: return QStringLiteral("darkAmber");
    case blue: return QStringLiteral("blue");
    case 0xFF10B981: return QStringLiteral("green");
    case 0xFF64748B: return QStringLiteral("slate");
    // An unlisted colour still gets a tone that has a rule, so its badge is not left without
    // colours.
    default: return QStringLiteral("grey");
    }
}

// Replaces the alpha and does not scale it, so whatever alpha the colour came with is dropped.
// 0xFFEF4444 keeps its channels 239, 68 and 68 and takes tintAlpha. The badge backgrounds in
// rules() use the same alpha, which keeps the log's pills in line with them.
QRgb tintOf(QRgb colour)
{
    return qRgba(qRed(colour), qGreen(colour), qBlue(colour), tintAlpha);
}

// Builds the sheet in two parts: a fixed text with numbered places for the theme's colours, then
// one badge rule for each tone. In the fixed text a percent sign followed by a digit is taken as a
// place for a colour, so it cannot be used for a plain percentage.
QString rules()
{
    // Order counts among rules of equal weight, where the later one wins. A focused and selected
    // kindTile needs its combined rule, or the selected rule after the focus rule would recolour
    // its border. The chips' focus rule follows the checked one, so the ring shows on a checked
    // chip too. Its padding drops by 1px as the border grows by 1px (1 + 6 = 2 + 5 and 1 + 12 = 2
    // + 11), so a chip keeps its size when focused.
    QString sheet = QStringLiteral(R"(
QWidget#returnsColumn, QWidget#exchangeColumn, QScrollArea#returnsScroll, QScrollArea#returnsScroll > QWidget > QWidget,
QScrollArea#exchangeScroll, QScrollArea#exchangeScroll > QWidget > DesktopMaxWidth, QScrollArea#outcomeScroll,
QScrollArea#outcomeScroll > QWidget > QWidget { background: transparent; border: none; }
QLabel#returnsCaption, QLabel#qtyLeft { color: %1; font-size: 12px; }
QLabel#returnsHeading { color: %2; font-size: 15px; font-weight: 800; }
QLabel#returnsSection { color: %1; font-size: 11px; font-weight: 800; }
QLabel#returnsEmptyLine { color: %1; font-size: 13px; }
QLabel#nothingGlyph { font-size: 40px; }
QLabel#nothingText { color: %2; font-size: 15px; }
QFrame#returnsRule { background: %3; border: none; max-height: 1px; min-height: 1px; }
QFrame#resultRow, QFrame#unitResult, QFrame#productResult, QFrame#replacementRow, QFrame#unitChoice,
QFrame#replacementUnit { background: white; border: 1px solid %3; border-radius: 12px; }
QFrame#resultRow[keyboardFocus="true"], QFrame#unitResult[keyboardFocus="true"], QFrame#productResult[keyboardFocus="true"], QFrame#replacementRow[keyboardFocus="true"],
QFrame#unitChoice[keyboardFocus="true"], QFrame#replacementUnit[keyboardFocus="true"] { border-color: %4; }
QFrame#unitChoice[chosen="true"], QFrame#replacementUnit[chosen="true"] { background: %5; border-color: %4; }
QLabel#resultTitle { color: %2; font-size: 14px; font-weight: bold; background: transparent; }
QLabel#resultSub { color: %1; font-size: 12px; background: transparent; }
QLabel#resultSide { color: %4; font-size: 13px; font-weight: 800; background: transparent; }
QLabel#radioMark { color: %1; font-size: 16px; background: transparent; }
QLabel#radioMark[chosen="true"] { color: %4; }
QLabel#statusBadge { border-radius: 8px; padding: 2px 8px; font-size: 11px; font-weight: bold; }
QFrame#itemCard, QFrame#chosenCard { background: white; border: 1px solid %3; border-radius: 14px; }
QLabel#cardTitle { color: %2; font-size: 16px; font-weight: 800; background: transparent; }
QLabel#cardLine { color: %1; font-size: 13px; background: transparent; }
QLabel#cardPrice { color: %6; font-size: 15px; font-weight: 800; background: transparent; }
QFrame#kindTile { background: white; border: 1px solid %3; border-radius: 12px; }
QFrame#kindTile[keyboardFocus="true"] { border: 2px solid %4; }
QFrame#kindTile[selected="true"] { background: %6; border-color: %6; }
QFrame#kindTile[selected="true"][keyboardFocus="true"] { border: 2px solid %4; }
QLabel#kindEmoji { font-size: 20px; background: transparent; }
QLabel#kindLabel { color: %2; font-size: 11px; font-weight: 900; background: transparent; }
QLabel#kindLabel[selected="true"], QLabel#kindEmoji[selected="true"] { color: white; }
QPushButton#reasonChip, QPushButton#payChip { background: %7; color: %8; border: 1px solid %3; border-radius: 14px;
    padding: 6px 12px; font-size: 12px; outline: none; }
QPushButton#reasonChip:checked, QPushButton#payChip:checked { background: %6; color: white; border-color: %6; }
QPushButton#reasonChip[keyboardFocus="true"], QPushButton#payChip[keyboardFocus="true"] { border: 2px solid %4;
    padding: 5px 11px; }
QFrame#restockBox { background: %7; border: 1px solid %3; border-radius: 12px; }
QFrame#restockBox[off="true"] { background: %9; border-color: %10; }
QLabel#restockTitle { color: %2; font-size: 14px; font-weight: bold; background: transparent; }
QLabel#restockCaption { color: %1; font-size: 12px; background: transparent; }
QFrame#summaryBox { background: %7; border: none; border-radius: 12px; }
QLabel#summaryLabel, QLabel#summaryValue, QLabel#balanceLabel, QLabel#balanceValue { color: %8; font-size: 14px;
    background: transparent; }
QLabel#balanceLabel, QLabel#balanceValue { color: %2; font-size: 16px; font-weight: 900; }
QPushButton#changeReplacement { background: transparent; border: none; color: %4; font-size: 13px; font-weight: 700; }
QPushButton#qtyMinus, QPushButton#qtyPlus { background: white; color: %2; border: 1px solid %3; border-radius: 10px; min-width: 36px;
    min-height: 36px; font-size: 18px; font-weight: bold; }
QPushButton#qtyMinus:disabled, QPushButton#qtyPlus:disabled { color: %11; }
QLabel#qtyValue { color: %2; font-size: 16px; font-weight: 900; min-width: 40px; }
QPlainTextEdit#noteField { background: white; border: 1px solid %3; border-radius: 10px; padding: 6px; font-size: 14px; }
QPlainTextEdit#noteField:focus { border-color: %4; }
)");
    // The first call fills %1 to %9 in the order of its arguments, and the second fills the lowest
    // numbers left, %10 and %11. A new colour therefore goes at the end with the next number; one
    // put in between would shift those after it.
    sheet = sheet.arg(css(slate), css(text), css(border), css(accent), cssAlpha(accent, tintAlpha), css(brand),
                      css(ghost), css(ghostText), css(restockOffFill))
                .arg(css(restockOffBorder), css(hint));
    QString badges;
    // The names have to match the strings toneOf returns, letter for letter. A tone missing here
    // would leave its badge with the shape from the statusBadge rule above but no colours.
    const std::pair<const char *, QRgb> tones[] = {{"red", error},    {"amber", accent}, {"darkAmber", darkAmber},
                                                   {"blue", blue},    {"green", 0xFF10B981}, {"slate", slate},
                                                   {"grey", hint}};
    // Each tone writes its text in the full colour on a tint of that colour.
    for (const auto &[tone, colour] : tones)
        badges += QStringLiteral("QLabel#statusBadge[tone=\"%1\"] { color: %2; background: %3; }\n")
                      .arg(QLatin1String(tone), css(colour), cssAlpha(colour, tintAlpha));
    return sheet + badges;
}

} // namespace returnsStyle

// The scope name must stay equal to the styleScope value the returns screen sets on its columns,
// as the two are tied together by nothing but that string.
void registerReturnsStyles()
{
    theme::addAreaRules(QStringLiteral("returns"), theme::scopedRules(QStringLiteral("returns"), returnsStyle::rules()));
}
