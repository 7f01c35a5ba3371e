// The style rules only the home dashboard uses, added to the application
// style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/home/home_style.h"
#include "features/screens.h"

#include <QString>

namespace homeStyle {

using namespace theme;

// Builds the Qt style sheet text for the home page, the location switcher and location cards, the
// hub cards and the analytics page, and registers it under one area name. The text comes from
// three templates with numbered places: theme colours and sizes are filled into each, then the
// pieces are joined, with the keyboard rings last because they override earlier rules of equal
// weight. Widgets are matched by object name and by properties such as kind, tone or selected, so
// renaming one here or in the widget code alone silently drops its styling. No state is kept: each
// call reads the theme values and builds the text again.
QString rules()
{
    // A selector with more names or properties outweighs a simpler one wherever it stands, so each
    // plain rule acts as the default for its variants: stockQty is green unless rank is "out"
    // (red) or "low" (amber), and locationBadge has the ghost fill unless its kind says otherwise.
    // Qt doesn't reapply these rules by itself when a property changes on a widget already
    // polished; the widget has to be unpolished and polished again. The switcherRow border is 2px
    // and transparent from the start, so that keyboard focus changes only its colour and the row's
    // contents don't shift.
    const QString sheet = QStringLiteral(R"(
QWidget#homeColumn { background: %1; }
QFrame#homeHeader { background: %2; }
QFrame#homeHeader QLabel#homeBadge { background: transparent; }
QLabel#homeModules { color: rgba(255,255,255,150); font-size: 12px; }
QLabel#homeBusinessName { color: white; font-size: 18px; font-weight: bold; }
QToolButton#homeHeaderButton { background: rgba(255,255,255,30); border: none; border-radius: 10px;
    font-size: 16px; }
QToolButton#homeHeaderButton:hover { background: rgba(255,255,255,55); }
QToolButton#homeAvatar { background: %3; color: %2; border: none; border-radius: %4px;
    font-size: 14px; font-weight: bold; }
QLabel#homeBadge { background: %5; color: white; border-radius: 8px; font-size: 10px; font-weight: bold; }
QFrame#homeStrip { background: %6; }
QLabel#homeStripTitle { color: rgba(255,255,255,150); font-size: 11px; font-weight: bold; }
QLabel#homeStripAmount { color: %3; font-size: 30px; font-weight: bold; }
QLabel#homeStripCaption { color: rgba(255,255,255,150); font-size: 12px; }
QPushButton#homeSell { background: %3; color: %2; border: none; border-radius: 12px; padding: 10px 18px;
    font-size: 15px; font-weight: bold; }
QFrame#homeCard { background: white; border: 1px solid %7; border-radius: %8px; }
QLabel#homeGreeting { color: %9; font-size: 16px; font-weight: bold; }
QLabel#homeSoFar { color: %10; font-size: 13px; }
QPushButton#homeBigButton { color: white; border: none; border-radius: 14px; font-size: 16px;
    font-weight: bold; }
QPushButton#homeBigButton[kind="sale"] { background: %3; }
QPushButton#homeBigButton[kind="agent"] { background: %11; }
QToolButton#homeQuickButton { background: white; color: %9; border: 1px solid %7; border-radius: 12px;
    font-size: 12px; font-weight: bold; padding: 8px 4px; }
QToolButton#homeQuickButton:hover { border-color: %21; }
QLabel#homeTip { background: %12; border: 1px solid %13; border-radius: 12px; color: %14;
    font-style: italic; font-size: 13px; padding: 12px; }
QLabel#stockHead { color: white; font-size: 11px; font-weight: bold; }
QWidget#stockHeadRow { background: %2; border-top-left-radius: %8px; border-top-right-radius: %8px; }
QWidget#stockRow { background: white; border-bottom: 1px solid %7; }
QWidget#stockRow[alt="true"] { background: %15; }
QLabel#stockName { color: %9; font-size: 13px; }
QLabel#stockQty { font-size: 13px; font-weight: bold; color: %17; }
QLabel#stockQty[rank="out"] { color: %5; }
QLabel#stockQty[rank="low"] { color: %3; }
QLabel#stockPrice { color: %9; font-size: 13px; }
QLabel#stockMore { color: %16; font-size: 12px; padding: 8px; }
QFrame#locationSwitcher { background: white; border: 1px solid %7; border-radius: 12px; outline: none; }
QLabel#switcherCaption { color: %10; font-size: 12px; }
QLabel#switcherLabel { color: %9; font-size: 14px; font-weight: bold; }
QLabel#switcherChevron { color: %16; font-size: 14px; }
QPushButton#switcherRow { background: white; color: %9; border: 2px solid transparent; border-radius: 10px; text-align: left;
    padding: 10px 12px; font-size: 14px; outline: none; }
QPushButton#switcherRow[keyboardFocus="true"] { border-color: %3; }
QPushButton#switcherRow:hover { background: %15; }
QPushButton#switcherRow[selected="true"] { font-weight: bold; color: %2; }
QLabel#sheetDivider { background: %7; max-height: 1px; min-height: 1px; }
QLabel#locationsNote { color: %10; font-size: 13px; }
QFrame#locationCard { background: white; border: 1px solid %7; border-radius: %8px; }
QFrame#locationCard QLabel#locationTile, QFrame#locationCard QLabel#locationBadge[kind="branch"] { background: transparent; }
QLabel#locationTile { background: %1; border-radius: 10px; font-size: 20px; }
QLabel#locationName { color: %9; font-size: 15px; font-weight: bold; }
QLabel#locationName[inactive="true"] { color: %18; }
QLabel#locationLine { color: %18; font-size: 12px; }
QLabel#locationChevron { color: %16; font-size: 22px; }
QLabel#locationBadge { border-radius: 6px; padding: 2px 6px; font-size: 10px; font-weight: bold;
    background: %20; color: %18; }
QLabel#locationBadge[kind="warehouse"] { background: %12; color: %14; }
QLabel#locationBadge[kind="default"] { background: %2; color: white; }
QLabel#locationBadge[kind="inactive"] { background: %19; color: %5; }
QPushButton#locationAction { background: %20; color: %9; border: none; border-radius: 12px; padding: 6px 12px;
    font-size: 12px; font-weight: 600; }
QPushButton#locationAction:hover { background: %13; }
QPushButton#locationTypeChip { background: white; color: %9; border: 1px solid %7; border-radius: 10px;
    padding: 10px; font-size: 14px; font-weight: 600; }
QPushButton#locationTypeChip[selected="true"] { background: %2; color: white; border-color: %2; }
QLabel#locationTypeNote, QLabel#locationActiveNote { color: %18; font-size: 12px; }
QWidget#hubColumn { background: %1; }
QFrame#hubCard { background: white; border: 1px solid %7; border-radius: %8px; }
QFrame#hubCard[kind="info"] { background: %12; border-color: %13; }
QFrame#hubCard[kind="stock"] { background: %2; border-color: %2; }
QLabel#hubEmoji { font-size: 24px; }
QLabel#hubTitle { color: %9; font-size: 16px; font-weight: bold; }
QLabel#hubLine { color: %18; font-size: 13px; }
QLabel#hubChevron { color: %16; font-size: 22px; }
QFrame#hubCard[kind="info"] QLabel#hubTitle { color: %14; }
QFrame#hubCard[kind="stock"] QLabel#hubTitle, QFrame#hubCard[kind="stock"] QLabel#hubLine,
QFrame#hubCard[kind="stock"] QLabel#hubChevron { color: white; }
QScrollArea#homeScroll { background: %1; border: none; }
)");
    // The owner's cards, the warehouse home and the analytics screen.
    const QString owner = QStringLiteral(R"(
QFrame#homeDivider { background: %1; border: none; }
QLabel#homeInsightEmoji { font-size: 16px; }
QLabel#homeInsightTitle { color: %2; font-size: 13px; font-weight: bold; }
QLabel#homeInsightBody { color: %3; font-size: 12px; }
QLabel#homeInsightChevron { color: %4; font-size: 18px; }
QFrame#homeInsight[action]:hover QLabel#homeInsightTitle { color: %5; }
QLabel#healthTitle { color: %2; font-size: 15px; font-weight: bold; }
QLabel#healthMore { color: %6; font-size: 12px; font-weight: bold; }
QLabel#healthCaption { color: %4; font-size: 10px; font-weight: bold; }
QLabel#healthScore { font-size: 32px; font-weight: bold; }
QLabel#healthGrade { font-size: 22px; font-weight: bold; }
QLabel#healthPart, QLabel#healthPoints { color: %3; font-size: 12px; }
QLabel[tone="green"] { color: %7; }
QLabel[tone="amber"] { color: %8; }
QLabel[tone="red"] { color: %9; }
QFrame#homeSavings, QFrame#homeWarehouseCard { background: %5; border-radius: 16px; }
QFrame#homeSavings QLabel, QFrame#homeWarehouseCard QLabel { background: transparent; color: white; }
QLabel#savingsIcon, QLabel#warehouseCardIcon { font-size: 22px; }
QLabel#savingsTitle, QLabel#warehouseCardName { font-size: 16px; font-weight: bold; }
QFrame#homeSavings QLabel#savingsSub, QFrame#homeWarehouseCard QLabel#warehouseCardLine {
    color: rgba(255,255,255,160); font-size: 12px; }
QLabel#savingsText { font-size: 13px; }
QLabel#warehouseCardChevron { font-size: 24px; }
QPushButton#savingsNotify { background: %8; color: %5; border: 2px solid transparent; border-radius: 12px; padding: 8px;
    font-size: 14px; font-weight: bold; outline: none; }
QPushButton#savingsNotify[keyboardFocus="true"] { border-color: white; }
QWidget#analyticsColumn { background: %10; }
QFrame#analyticsBanner { background: %5; border-radius: 16px; }
QFrame#analyticsBanner[loss="true"] { background: %11; }
QFrame#analyticsBanner QLabel { background: transparent; color: white; }
QLabel#bannerTitle { font-size: 17px; font-weight: bold; }
QFrame#analyticsBanner QLabel#bannerSentence { color: rgba(255,255,255,200); font-size: 13px; }
QFrame#analyticsBanner QLabel#bannerNetCaption { color: rgba(255,255,255,160); font-size: 11px; font-weight: bold; }
QFrame#analyticsBanner QLabel#bannerNet { font-size: 30px; font-weight: bold; color: %7; }
QFrame#analyticsBanner[loss="true"] QLabel#bannerNet { color: %12; }
QFrame#analyticsCard { background: white; border: 1px solid %1; border-radius: 14px; }
QLabel#analyticsCardTitle { color: %5; font-size: 15px; font-weight: bold; }
QLabel#analyticsCardSub { color: %4; font-size: 12px; }
QLabel#analyticsText { color: %2; font-size: 13px; }
QLabel#analyticsSmall { color: %4; font-size: 12px; }
QLabel#topRowMark { font-size: 16px; }
QLabel#topRowText { color: %2; font-size: 13px; }
QLabel#topRowValue { color: %7; font-size: 13px; font-weight: bold; }
QFrame#posCell { background: %10; border: none; border-radius: 10px; }
QLabel#posCellLabel { color: %4; font-size: 11px; }
QLabel#posCellValue { color: %2; font-size: 18px; font-weight: bold; }
QLabel#reportScore { font-size: 34px; font-weight: bold; }
QLabel#reportVerdict { font-size: 13px; font-weight: bold; }
QLabel#reportGrade { font-size: 15px; font-weight: bold; border-radius: 10px; padding: 6px 12px; }
QLabel#reportGrade[tone="green"], QLabel#partPill[tone="green"] { background: %13; }
QLabel#reportGrade[tone="amber"], QLabel#partPill[tone="amber"] { background: %14; }
QLabel#reportGrade[tone="red"], QLabel#partPill[tone="red"] { background: %15; }
QLabel#partLabel { color: %2; font-size: 13px; font-weight: bold; }
QLabel#partPill { font-size: 11px; font-weight: bold; border-radius: 8px; padding: 2px 8px; }
QLabel#partAdvice { color: %4; font-size: 12px; }
)");
    // The keyboard's ring on the home's own buttons follows their rounded
    // edge, in place of the style's square box: amber, indigo on amber,
    // white on the amber avatar. The borders that carry it stay clear until
    // the keys arrive, so a button keeps its size.
    const QString rings = QStringLiteral(R"(
QPushButton#homeSell, QPushButton#homeBigButton { border: 2px solid transparent; }
QPushButton#homeSell { padding: 8px 16px; }
QPushButton#homeBigButton[kind="sale"][keyboardFocus="true"] { border-color: %1; outline: none; }
QPushButton#homeSell[keyboardFocus="true"] { border-color: white; outline: none; }
QPushButton#homeBigButton[kind="agent"][keyboardFocus="true"] { border-color: %2; outline: none; }
QToolButton#homeHeaderButton[keyboardFocus="true"] { border: 2px solid %2; outline: none; }
QToolButton#homeAvatar[keyboardFocus="true"] { border: 2px solid white; outline: none; }
QToolButton#homeQuickButton[keyboardFocus="true"] { border: 2px solid %2; padding: 7px 3px; outline: none; }
)");
    // Each arg call fills the lowest numbers still left, so the order of values is the numbering:
    // the first call fills %1 to %3, avatar / 2 is %4, the next three are %5 to %7, radiusCard is
    // %8, and text to hoverEdge are %9 to %21. If the last use of a number leaves a template, its
    // value must go too, or the later ones slide down: without %6, stripBand would land in %7. A
    // later call also searches text already filled in, so no value may contain a percent sign
    // followed by a digit. Rings come last so that homeSell's 8px 16px padding plus its 2px border
    // replaces the earlier 10px 18px without changing its size.
    return sheet.arg(css(surface), css(headerBand), css(amber))
        .arg(avatar / 2)
        .arg(css(red), css(stripBand), css(border))
        .arg(radiusCard)
        .arg(css(text), css(ghostText), css(agentBlue), css(tipFill), css(tipBorder), css(tipText), css(rowAlt),
             css(hint), css(green), css(slate), css(redFill), css(ghost), css(hoverEdge)) +
           owner.arg(css(border), css(text), css(slate), css(hint), css(headerBand), css(tipText), css(green),
                     css(amber), css(red))
               .arg(css(surface), css(lossBand), css(lossText), css(greenFill), css(amberFill), css(redFill)) +
           rings.arg(css(headerBand), css(amber));
}

} // namespace homeStyle

// Colours and sizes are read from the theme when this runs and end up as plain text in the rules,
// so a theme value that changed later would reach these widgets only after the rules were built
// and added again. The rules aren't tied to a parent page: a selector such as QLabel[tone="green"]
// matches any label carrying that property wherever this text is in force, so new object names and
// property values should not clash with those of other areas. That tone rule also loses to a
// colour set by object name, which is why healthScore, reportGrade and partPill set none of their
// own.
void registerHomeStyles()
{
    // The single key "home" covers the location, hub and analytics rules as well, since they are
    // part of the same text. Qt parses a style sheet as a whole, so one unclosed brace in a
    // template can cost far more than the rule it stands in; after an edit, look for Qt's warning
    // that the sheet could not be parsed. Inside the dark cards and the banner, a rule for all
    // labels sets white text and outweighs a rule with just the label's name, so a label there
    // that needs another colour must repeat the frame in its selector, as bannerNet and savingsSub
    // do.
    theme::addAreaRules(QStringLiteral("home"), homeStyle::rules());
}
