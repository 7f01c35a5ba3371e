// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/agent_desk/agent_desk_style.h"
#include "features/screens.h"

#include <QString>

namespace agentDeskStyle {

using namespace theme;

// Builds the sheet from one template with numbered placeholders, so a colour used in many rules is
// passed once. The selectors match object names, which must be the same as the names the widgets
// set: dayDivider, for example, gets its colour only through its name.
QString rules()
{
    // Focused fields and pills swap a 1px border for a 2px one and lose 1px of padding, so nothing
    // moves: the commission field has 1 + 6 above its text at rest and 2 + 5 with focus. The tool
    // buttons hold a transparent 2px border for the same reason. The rules in square brackets read
    // dynamic properties, and Qt does not restyle a widget by itself when such a property changes,
    // so the widget has to be polished again. Without kind="off" the variance row keeps its
    // balanced colours.
    const QString sheet = QStringLiteral(R"(
QWidget#posScreen, QWidget#posReportsScreen, QWidget#posSettingsScreen, QWidget#deskColumn,
QWidget#settingsColumn { background: %1; }
QFrame#deskBand { background: %2; border-radius: %3px; }
QLabel#deskSun { font-size: 30px; }
QLabel#deskBandTitle { color: white; font-size: 16px; font-weight: bold; }
QLabel#deskBandText { color: rgba(255,255,255,190); font-size: 13px; }
QLabel#deskBandCaption { color: rgba(255,255,255,160); font-size: 11px; font-weight: bold; }
QLabel#todayCommission, QLabel#availableNow { color: white; font-size: 26px; font-weight: bold; }
QLabel#todayCount, QLabel#openedWith { color: rgba(255,255,255,170); font-size: 12px; }
QFrame#typeCell { background: rgba(255,255,255,30); border-radius: 10px; }
QLabel#typeCellCount { color: white; font-size: 16px; font-weight: bold; }
QLabel#typeCellLabel { color: rgba(255,255,255,170); font-size: 10px; }
QLabel#deskHeading { color: %4; font-size: 15px; font-weight: bold; }
QLabel#deskCaption { color: %5; font-size: 11px; font-weight: bold; }
QLabel#deskNote, QLabel#deskHint { color: %5; font-size: 12px; }
QLabel#entryAmount { color: %4; font-size: 34px; font-weight: 800; }
QLabel#entryNaira { color: %4; font-size: 16px; font-weight: bold; }
QScrollArea#entryScroll, QWidget#entryPage { background: white; }
QPushButton#posTypeTile { background: %6; color: %4; border: 2px solid %6; border-radius: 12px;
    padding: 10px 8px; font-size: 13px; font-weight: bold; text-align: left; outline: none; }
QPushButton#posTypeTile[selected="true"] { background: %2; color: white; border-color: %2; }
QPushButton#feeBank, QPushButton#feeCash, QPushButton#posOption, QPushButton#posOptionNew { background: %6;
    color: %8; border: 1px solid %9; border-radius: 16px; padding: 6px 12px; font-size: 12px; font-weight: bold; }
QPushButton#feeBank[selected="true"], QPushButton#feeCash[selected="true"],
QPushButton#posOption[selected="true"] { background: %2; color: white; border-color: %2; }
QPushButton#posOptionNew { color: %2; background: white; border-style: dashed; }
QPushButton#feeBank[keyboardFocus="true"], QPushButton#feeCash[keyboardFocus="true"],
QPushButton#posOption[keyboardFocus="true"], QPushButton#posOptionNew[keyboardFocus="true"] {
    border: 2px solid %7; padding: 5px 11px; outline: none; }
QPushButton#posTypeTile[keyboardFocus="true"] { border-color: %7; }
QLineEdit#posCommission { border: 1px solid %9; border-radius: %10px; padding: 6px 10px; font-size: 16px;
    font-weight: bold; background: white; }
QToolButton#commissionReset { border: 2px solid transparent; border-radius: 8px; color: %2; font-size: 16px; outline: none; }
QToolButton#commissionReset[keyboardFocus="true"] { border-color: %7; }
QComboBox#floatAccount { border: 1px solid %9; border-radius: %10px; padding: 8px 10px; background: white; }
QLineEdit#posCommission:focus, QComboBox#floatAccount:focus { border: 2px solid %7; }
QLineEdit#posCommission:focus { padding: 5px 9px; }
QComboBox#floatAccount:focus { padding: 7px 9px; }
QFrame#varianceRow { border-radius: %10px; background: %11; }
QFrame#varianceRow[kind="off"] { background: %12; }
QLabel#dayVariance { font-size: 16px; font-weight: bold; color: %13; }
QLabel#dayVariance[kind="off"] { color: %14; }
QLabel#dayFigureLabel { color: %5; font-size: 13px; }
QLabel#dayOpenedWith, QLabel#dayExpected, QLabel#dayDetailValue { color: %4; font-size: 14px; font-weight: bold; }
QFrame#dayDivider { background: %9; }
QFrame#settingsCard { background: white; border: 1px solid %9; border-radius: %3px; }
QLabel#settingsCardTitle { color: %4; font-size: 15px; font-weight: bold; }
QLabel#settingsLabel, QLabel#settingsText { color: %5; font-size: 12px; }
QLabel#settingsDenied { color: %5; font-size: 14px; }
QFrame#settingsRow { background: %1; border-radius: 10px; }
QLabel#settingsRowText { color: %4; font-size: 13px; }
QToolButton#removeAccount, QToolButton#removeOption { border: 2px solid transparent; border-radius: 8px; color: %14;
    font-size: 18px; padding: 0 4px; outline: none; }
QToolButton#addAccount, QToolButton#networkAdd, QToolButton#billerAdd { background: %2; color: white;
    border: 2px solid transparent; border-radius: 18px; min-width: 36px; min-height: 36px; font-size: 16px; font-weight: bold;
    outline: none; }
QToolButton#removeAccount[keyboardFocus="true"], QToolButton#removeOption[keyboardFocus="true"],
QToolButton#addAccount[keyboardFocus="true"], QToolButton#networkAdd[keyboardFocus="true"],
QToolButton#billerAdd[keyboardFocus="true"] { border-color: %7; }
QFrame#settingsCard QLineEdit { border: 1px solid %9; border-radius: %10px; padding: 8px 10px; background: white; }
)");
    // Each call hands its values, in order, to the lowest placeholder numbers still in the text:
    // the first fills %1 to %9, the second %10 to %14. The numbers must therefore stay without
    // gaps. If the last use of %6 were dropped, the ghost colour would land in %7 and every later
    // value would move along by one. A new value goes at the end as %15, with its argument last in
    // the second call. The radii are turned into strings because this form of arg() takes only
    // strings.
    return sheet.arg(css(surface), css(agentDeskStyle::deskBand), QString::number(radiusCard),
                     css(text), css(slate), css(ghost), css(accent), css(ghostText),
                     css(border))
        .arg(QString::number(radiusField), css(agentDeskStyle::balancedFill),
             css(agentDeskStyle::varianceFill), css(agentDeskStyle::commissionGreen),
             css(agentDeskStyle::voidedRed));
}

} // namespace agentDeskStyle

// Called from registerAgentDeskArea before the routes are set, so the rules are handed over before
// a desk screen can be made through them. It sits outside the namespace because that caller uses
// it unqualified.
void registerAgentDeskStyles()
{
    theme::addAreaRules(QStringLiteral("agent_desk"), agentDeskStyle::rules());
}
