// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/customers/customers_style.h"
#include "features/screens.h"

#include <QString>

namespace customersStyle {

using namespace theme;

QString rules()
{
    // Widgets meet these rules through their object name or a dynamic property, so a name changed
    // on one side only loses its style without an error. For example, card() sets `customersCard`,
    // and scrollingColumn() names its parts `customersColumn` and `customersScroll`. A `kind` rule
    // outranks the plain one for the same name: #historyAmount is %11, but %12 with kind
    // "payment". Qt matches properties when it polishes a widget, so one changed later needs the
    // widget polished again.
    QString sheet = QStringLiteral(R"(
QWidget#customersColumn, QScrollArea#customersScroll, QWidget#customerDetailColumn, QScrollArea#customerDetailScroll { background: transparent; border: none; }
QFrame[customersCard="true"], QFrame#outstandingBox, QFrame#invoicesCard, QFrame#insightRow { background: white; border: 1px solid %1; border-radius: 14px; }
QLabel#customersHeading { color: %2; font-size: 11px; font-weight: 800; letter-spacing: 1px; padding-top: 6px; }
QLabel#cardTitle { color: %3; font-size: 16px; font-weight: 800; }
QLabel#sheetTitle { color: %3; font-size: 20px; font-weight: 800; }
QLabel#cardNote, QLabel#historySub, QLabel#insightLabel, QLabel#campaignDate, QLabel#campaignSegment, QLabel#usageLine, QLabel#receivedBy { color: %2; font-size: 12px; }
QLabel#messageCounter { color: %4; font-size: 11px; }
QLabel#historyLoading { color: %4; }
QLabel#stubWarning { color: %5; font-size: 12px; }
QLabel#stubBox { background: %6; color: %5; border: 1px solid %7; border-radius: 12px; padding: 12px; font-size: 13px; }
QFrame#balanceBox { background: %8; border: 1px solid %9; border-radius: 12px; }
QLabel#balanceLabel { color: %2; font-size: 12px; font-weight: 700; }
QLabel#balanceValue { color: %9; font-size: 22px; font-weight: 900; }
QLabel#outstandingLabel { color: %2; font-size: 12px; font-weight: 700; }
QLabel#outstandingValue { color: %9; font-size: 24px; font-weight: 900; }
QLabel#openCount { color: %2; font-size: 13px; font-weight: 700; }
QLabel#owedTotal { color: %9; font-size: 15px; font-weight: 800; }
QLabel#insightValue { color: %3; font-size: 15px; font-weight: 800; }
QFrame#historyTile { background: %10; border: none; border-radius: 10px; }
QLabel#historyIcon { font-size: 18px; }
QLabel#historyTitle { color: %3; font-size: 13px; font-weight: 600; }
QLabel#historyAmount { color: %11; font-size: 14px; font-weight: 800; }
QLabel#historyAmount[kind="payment"] { color: %12; }
QPushButton#customerPhoneLink { color: %13; background: transparent; border: 2px solid transparent; border-radius: 8px;
    font-size: 14px; text-align: left; padding: 2px 6px; outline: none; }
QLabel#customerNoteText { color: %2; font-style: italic; }
QLabel#campaignMessage { color: %3; font-size: 14px; font-weight: 600; }
QLabel#campaignSent { color: %12; font-size: 12px; font-weight: 700; }
QLabel#campaignSent[kind="none"] { color: %2; }
QLabel#campaignBlocked { color: %5; font-size: 12px; font-weight: 700; }
QLabel#campaignFailed { color: %9; font-size: 12px; font-weight: 700; }
QFrame#agingColumn { border-radius: 12px; border: none; }
QFrame#agingColumn[kind="fresh"] { background: %14; }
QFrame#agingColumn[kind="warning"] { background: %6; }
QFrame#agingColumn[kind="critical"] { background: %8; }
QLabel#agingCount { font-size: 22px; font-weight: 900; }
QLabel#agingCount[kind="fresh"] { color: %12; }
QLabel#agingCount[kind="warning"] { color: %5; }
QLabel#agingCount[kind="critical"] { color: %9; }
QLabel#agingLabel { color: %2; font-size: 12px; font-weight: 600; }
QLabel#invoicesCardIcon { font-size: 22px; }
QLabel#chevron { color: %4; font-size: 22px; }
QPushButton[filterChip="true"] { background: white; color: %11; border: 1px solid %1; border-radius: 16px; padding: 6px 16px; font-weight: 600; }
QPushButton[filterChip="true"][chosen="true"] { background: %13; color: white; border: none; }
QLabel#statusBadge { border-radius: 10px; padding: 3px 10px; font-size: 12px; font-weight: 700; }
QLabel#statusBadge[kind="paid"] { color: %12; background: %14; }
QLabel#statusBadge[kind="partial"] { color: %5; background: %6; }
QLabel#statusBadge[kind="unpaid"] { color: %9; background: %8; }
QLabel#paymentAmountText { color: %12; font-size: 16px; font-weight: 800; }
QLabel#modeChip { color: %11; background: %10; border-radius: 10px; padding: 2px 10px; font-size: 12px; }
)");
    // A call with several strings fills the lowest-numbered markers in the text, in order. These
    // nine therefore take %1 to %9, from `border` to `error`, and leave %10 to %14 standing. Qt
    // reads two digits as one marker, so %10 is not taken for %1 followed by a zero.
    sheet = sheet.arg(css(border), css(slate), css(text), css(hint), css(partialText), css(partialFill),
                      css(warningBorder), css(unpaidFill), css(error));
    // The lowest markers left are now %10 to %14, so `ghost` becomes %10 and `paidFill` %14. A new
    // colour goes at the end as %15; one inserted earlier would shift those after it.
    sheet = sheet.arg(css(ghost), css(historyAmount), css(success), css(brand), css(paidFill));
    // The keyboard's ring on a filter chip follows its round edge, amber
    // also on the indigo of the chosen one, in place of the style's square
    // box; the chip keeps its size.
    const QString rings = QStringLiteral(R"(
QPushButton[filterChip="true"][keyboardFocus="true"] { border: 2px solid %1; padding: 5px 15px; outline: none; }
QPushButton[filterChip="true"][chosen="true"][keyboardFocus="true"] { padding: 4px 14px; }
QPushButton#customerPhoneLink[keyboardFocus="true"] { border-color: %1; }
)");
    // The rings have their own %1, the accent, so they are filled apart from the sheet, where %1
    // is the border colour. They must come last: the focus border and the chosen chip's `border:
    // none` are equally specific, and the later rule wins. The sizes add up: a plain chip has 1 +
    // 6 px above its text and 2 + 5 with the ring; a chosen one has 0 + 6 and 2 + 4. The phone
    // link already has a transparent 2 px border, so only its colour changes.
    return scopedRules(QStringLiteral("customers"), sheet + rings.arg(css(accent)));
}

} // namespace customersStyle

// The area name is the same "customers" that rules() passes to scopedRules() and
// customersui::scope() writes on widgets; a rename has to cover all three.
void registerCustomersStyles()
{
    theme::addAreaRules(QStringLiteral("customers"), customersStyle::rules());
}
