// The style rules only this area's screens use (the expense sheet, the
// expense list, the accounts view and the supplier sheet, each marked with
// the styleScope "accounts"), added to the application style sheet by the
// area's registration.

#include "core/theme/theme.h"
#include "features/accounts/accounts_style.h"
#include "features/screens.h"

#include <QString>

namespace accountsStyle {

using namespace theme;

// Builds two blocks of rules, one for the expense sheet and the category list and one for the
// accounts view and the suppliers. Each block numbers its colour places from %1 again, so each is
// filled before the two are joined. Joined first, a %1 meant as slate and a %1 meant as brand
// would get the same colour.
QString rules()
{
    // A chip with keyboard focus has a 2px border and 11px of side padding, 13px a side, the same
    // as the plain chip's 1px and 12px, so its caption does not move sideways. The focus rule
    // weighs the same as the :checked rule and stands after it, so a chosen chip with focus shows
    // the focus border.
    QString sheet = QStringLiteral(R"(
QWidget#accountsColumn, QScrollArea#accountsScroll { background: transparent; border: none; }
QLabel#sheetSubtitle { color: %1; font-size: 13px; }
QLabel#bookedNote { background: %2; color: %3; border-radius: 10px; padding: 8px 10px; font-size: 12px; }
QLabel#accountsCaption { color: %1; font-size: 11px; font-weight: bold; }
QLabel#fieldLabel { color: %3; font-size: 12px; font-weight: 600; }
QLabel#fieldAffix { color: %1; font-size: 14px; font-weight: bold; background: transparent; }
QLineEdit#expenseAmount { font-size: 22px; font-weight: 800; min-height: 44px; }
QPushButton[kind="headChip"] { background: white; color: %3; border: 1px solid %4; border-radius: 15px;
    min-height: 30px; padding: 0px 12px; }
QPushButton[kind="headChip"]:checked { background: %5; color: %6; border: 1.5px solid %6; font-weight: bold; }
QPushButton[kind="newHeadChip"] { background: white; color: %7; border: 1px dashed %7; border-radius: 15px;
    min-height: 30px; padding: 0px 12px; font-weight: 600; }
QPushButton[kind="headChip"], QPushButton[kind="newHeadChip"] { outline: none; }
QPushButton[kind="headChip"][keyboardFocus="true"], QPushButton[kind="newHeadChip"][keyboardFocus="true"] {
    border: 2px solid %12; padding: 0px 11px; }
QLabel#expenseTotal { background: %8; color: %9; border-radius: 10px; padding: 10px 14px; font-size: 15px;
    font-weight: 800; }
QLabel#columnHead { color: %1; font-size: 11px; font-weight: bold; }
QFrame#headRow { background: %10; border-radius: 10px; }
QLabel#headName { color: %11; font-size: 14px; }
QLabel#headsEmpty { color: %1; font-size: 13px; }
QPushButton[kind="removeHead"] { background: transparent; border: none; color: %1; font-size: 15px; padding: 4px 8px; }
QPushButton#addHeadButton { background: %6; color: white; border: none; border-radius: 22px; font-size: 18px;
    font-weight: bold; }
)");
    // The first call fills %1 to %9 and the second fills the lowest numbers left: ghost in %10,
    // text in %11, accent in %12. Colours go in by rank, not by the number itself, so a number
    // that drops out of the text shifts the later ones: without any %4, the border colour would
    // land in %5.
    sheet = sheet.arg(css(slate), css(bookedFill), css(ghostText), css(border), css(chosenHeadFill), css(brand),
                      css(accent), css(totalFill), css(error))
                .arg(css(ghost), css(text), css(accent));

    // The profit-and-loss values take their colour from the kind property, income or cost, so the
    // net profit label can turn from one to the other without a new name. Qt does not check
    // property selectors again by itself when a property changes on a widget already styled; the
    // style must be applied again.
    QString view = QStringLiteral(R"(
QFrame#pnlCard { background: %1; border-radius: 16px; }
QFrame#pnlDivider { background: rgba(255,255,255,40); border: none; }
QLabel#pnlLabel { color: rgba(255,255,255,200); font-size: 14px; background: transparent; }
QLabel[pnlValue="true"] { font-size: 15px; font-weight: bold; background: transparent; }
QLabel[kind="income"][pnlValue="true"], QLabel#pnlNetProfit[kind="income"] { color: %2; }
QLabel[kind="cost"][pnlValue="true"], QLabel#pnlNetProfit[kind="cost"] { color: %3; }
QLabel#pnlNetLabel { color: white; font-size: 14px; font-weight: 900; background: transparent; }
QLabel#pnlNetProfit { font-size: 26px; font-weight: 900; background: transparent; }
QLabel#pnlFailed { color: white; font-size: 13px; background: transparent; }
QPushButton[kind="filterChip"] { background: white; color: %4; border: 1px solid %5; border-radius: 16px;
    min-height: 20px; padding: 6px 16px; font-weight: 600; }
QPushButton[kind="filterChip"]:checked { background: %1; color: white; border: none; }
QFrame#ledgerPanel, QFrame#supplierCard { background: white; border: 1px solid %5; border-radius: 14px; }
QLabel#supplierContact, QLabel#supplierItems, QLabel#supplierPhone { color: %9; font-size: 12px; }
QPushButton[kind="smallGrey"] { background: %6; color: %4; border: none; border-radius: 8px; padding: 4px 12px;
    font-size: 12px; font-weight: 600; }
QPushButton[kind="smallRed"] { background: %10; color: %7; border: none; border-radius: 8px; padding: 4px 12px;
    font-size: 12px; font-weight: 600; }
QPushButton[kind="textAction"] { background: transparent; border: none; color: %11; font-size: 14px; font-weight: bold;
    padding: 4px 6px; }
QPushButton#reportsCard { background: white; border: 1px solid %5; border-radius: 14px; text-align: left; }
QLabel#reportsIcon { font-size: 24px; background: transparent; }
QLabel#reportsTitle, QLabel#sectionTitle { color: %8; font-size: 16px; font-weight: 800; background: transparent; }
QLabel#reportsLine { color: %9; font-size: 12px; background: transparent; }
QLabel#reportsTag { background: %12; color: %13; border-radius: 10px; padding: 4px 10px; font-size: 12px;
    font-weight: bold; }
QLabel#supplierName { color: %8; font-size: 15px; font-weight: bold; }
QToolButton#titleBarAction[barText="true"] { color: %11; font-size: 14px; font-weight: bold; }
)");
    // Thirteen places, filled as nine and then four: errorSoft in %10, accent in %11, bookedFill
    // in %12 and accent again in %13. A new colour goes at the end as %14, with its argument last
    // in the second call.
    view = view.arg(css(brand), css(pnlIncome), css(pnlCost), css(ghostText), css(border), css(ghost), css(error),
                    css(text), css(slate))
               .arg(css(errorSoft), css(accent), css(bookedFill), css(accent));
    // The scope name has to match the styleScope property the area's widgets carry, as
    // AddExpenseSheet sets it on its body.
    return theme::scopedRules(QStringLiteral("accounts"), sheet + view);
}

} // namespace accountsStyle

void registerAccountsStyles()
{
    // Hands over the finished text, with the colours already written in.
    theme::addAreaRules(QStringLiteral("accounts"), accountsStyle::rules());
}
