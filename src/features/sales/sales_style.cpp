// The sales list, the day book and the proformas, and (for what lies in a
// widget whose styleScope is "till") the counter sale, the quick sale and the
// receipt offer: the style rules only this area uses, added to the
// application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/sales/sales_style.h"
#include "features/screens.h"

#include <QString>

#include <utility>

namespace salesStyle {

using namespace theme;

// The sales list, day book and proformas.
QString rules()
{
    // The numbered places are filled below by position. A selector with an attribute outranks the
    // same one without it, so the emphasised takings amount gets 16px although the plain 13px rule
    // comes later, and a sumValue of kind total keeps the text colour because just received and
    // credit have a rule of their own. The day chip and the minus button carry a transparent 2px
    // border all the time; keyboard focus merely colours it, so nothing shifts when focus moves.
    QString sheet = QStringLiteral(R"(
QScrollArea#salesScroll, QWidget#salesColumn { background: transparent; border: none; }
QFrame#totalsCard, QFrame#dayBookCard { background: white; border: 1px solid %1; border-radius: %2px; }
QFrame#totalsRule { background: %1; border: none; }
QLabel#sumLabel { color: %3; font-size: 12px; font-weight: bold; }
QLabel#sumValue { color: %4; font-size: 20px; font-weight: 900; }
QLabel#sumValue[kind="received"] { color: %5; }
QLabel#sumValue[kind="credit"] { color: %6; }
QLabel#sumSub { color: %3; font-size: 12px; }
QLabel#proformaTotal { color: %4; font-size: 20px; font-weight: 900; }
QLabel#proformaCustomer { color: %4; font-weight: bold; font-size: 14px; }
QFrame#dayBand { background: %8; }
QToolButton#dayChip { background: %9; color: white; border: 2px solid transparent; border-radius: 16px; padding: 4px 12px; font-weight: bold; outline: none; }
QToolButton#dayChip[keyboardFocus="true"] { border-color: white; }
QFrame#takings { background: %10; border: none; border-bottom-left-radius: %2px; border-bottom-right-radius: %2px; }
QLabel#takingsLabel { color: %7; font-size: 13px; }
QLabel#takingsLabel[emphasis="true"], QLabel#takingsAmount[emphasis="true"] { font-size: 16px; font-weight: 900; }
QLabel#takingsAmount { font-size: 13px; font-weight: bold; }
QLabel#sheetCaption { color: %3; font-size: 11px; font-weight: bold; }
QLabel#proformaHeading { color: %4; font-size: 18px; font-weight: 900; }
QLabel#proformaSubheading { color: %3; font-size: 13px; }
QPushButton#pickChip { background: %11; color: %7; border: 1px solid %1; border-radius: 14px; padding: 6px 12px; }
QFrame#proformaLines, QFrame#proformaTotalBox { background: %11; border: none; border-radius: 12px; }
QToolButton#lineMinus { background: %4; color: white; border: 2px solid transparent; border-radius: 12px; font-weight: bold;
    outline: none; }
QToolButton#lineMinus[keyboardFocus="true"] { border-color: %6; }
)");
    // An arg() call fills the lowest numbers still open, so the order here must match the text.
    // The first two calls take %1 and %2, and the call with eight values takes %3 to %10: slate is
    // %3, text %4, success %5, accent %6, ghostText %7, brand %8, the tint %9 and the takings
    // background %10. A value inserted in the middle would move the later colours one place on.
    sheet = sheet.arg(css(border)).arg(radiusCard).arg(css(slate), css(text), css(success), css(accent), css(ghostText),
                                                        css(brand), cssRgba(onBrandTint), css(takingsBackground));
    // Just %11 is open by now; it backs the pick chips and the two proforma boxes.
    sheet = sheet.arg(css(ghost));
    // Amounts by payment mode (the day book's takings).
    for (const auto &[kind, colour] : {std::pair{"cash", success}, std::pair{"pos", posText},
                                       std::pair{"transfer", brand}, std::pair{"credit", accent},
                                       std::pair{"total", brand}})
        sheet += QStringLiteral("QLabel#takingsAmount[kind=\"%1\"] { color: %2; }\n")
                     .arg(QLatin1String(kind), css(colour));
    // The loop's rules have numbers of their own: for cash it adds a rule for takingsAmount with
    // kind cash in the success colour. A kind without a pair in that list gets no colour from
    // here, so a new payment mode needs one.
    return sheet;
}

// The till's header, tiles, cart lines, pay buttons and receipt offer.
QString tillRules()
{
    // The chips keep their size when focus adds a border: an unchosen one has 1px of border and
    // 6px of padding above its text, 7px in all, and with focus 2px and 5px. A chosen one swaps
    // 6px of padding for 2px of border and 4px of padding. Its focus rule must stay after the
    // shared one, as both are equally specific: it turns the border from accent, which is also the
    // chip's background, to brand. The close button is 32px plus 2px of border on each side, 36px,
    // so its 18px radius makes it round.
    QString sheet = QStringLiteral(R"(
QWidget#counterSaleScreen, QWidget#catalogue, QWidget#gridPage, QWidget#chipScroll > QWidget > QWidget { background: %1; }
QToolButton#titleBarAction[filled="true"] { color: %3; }
QLabel#cartBadge { background: %4; color: white; border-radius: 9px; font-size: 10px; font-weight: bold; }
QPushButton#quickSaleClose { background: %1; color: %8; border: 2px solid transparent; border-radius: 18px; min-width: 32px; max-width: 32px; min-height: 32px; max-height: 32px; padding: 0; font-size: 15px; font-weight: 800; outline: none; }
QPushButton#quickSaleClose:hover { background: %5; }
QPushButton#quickSaleClose[keyboardFocus="true"] { border-color: %3; }
QPushButton#scanButton { background: white; border: 1.5px solid %5; border-radius: 10px; font-size: 18px; min-width: 44px; min-height: 40px; }
QPushButton[chosen="false"] { background: white; color: %6; border: 1px solid %5; border-radius: %15px; padding: 6px 14px; font-weight: 600; }
QPushButton[chosen="true"] { background: %3; color: white; border: none; border-radius: %15px; padding: 6px 14px; font-weight: 700; }
QFrame[tile="true"] { background: white; border: 1px solid %5; border-radius: 14px; }
QFrame[tile="true"][inCart="true"] { background: %7; border: 2px solid %2; }
QFrame[tile="true"][keyboardFocus="true"] { border: 2px solid %3; }
QPushButton#scanButton[keyboardFocus="true"], QPushButton[chosen][keyboardFocus="true"] { border: 2px solid %3; outline: none; }
QPushButton[chosen="false"][keyboardFocus="true"] { padding: 5px 13px; }
QPushButton[chosen="true"][keyboardFocus="true"] { border-color: %2; padding: 4px 12px; }
QLabel#tileName { color: %8; font-weight: 700; font-size: 13px; background: transparent; border: none; }
QLabel#tilePrice { color: %2; font-weight: 800; font-size: 14px; background: transparent; border: none; }
QLabel#tileStock { color: %9; font-size: 11px; background: transparent; border: none; }
QLabel#tileStock[low="true"] { color: %3; font-weight: 700; }
QLabel#tileEmoji { font-size: 28px; background: transparent; border: none; }
QLabel#tileBadge { background: %2; color: white; border-radius: 11px; font-size: 11px; font-weight: bold; }
QLabel#catalogueEmpty, QLabel#cartEmpty { color: %9; font-size: 15px; padding: 40px; }
QFrame#cartDivider { background: %5; }
QFrame#cartPanel { background: white; }
QLabel#cartTitle { color: %8; font-size: 16px; font-weight: 800; }
QPushButton#clearAllButton { color: %4; background: transparent; border: 2px solid transparent; border-radius: 8px; font-weight: 700; }
QFrame#cartLine { background: %1; border-radius: 12px; }
QLabel#cartLineName { color: %8; font-weight: 700; }
QLabel#customPriceTag { color: %3; font-size: 10px; font-weight: 700; }
QPushButton#linePrice { color: %9; background: transparent; border: none; text-align: left; padding: 0; }
QPushButton#lineMinus, QPushButton#linePlus, QPushButton#lineDelete { border: 2px solid transparent; border-radius: %16px; min-width: 22px; max-width: 22px; min-height: 22px; max-height: 22px; padding: 0; font-weight: 900; color: white; outline: none; }
QPushButton#lineMinus, QPushButton#lineDelete { background: %4; }
QPushButton#linePlus { background: %10; }
QPushButton#lineMinus[keyboardFocus="true"], QPushButton#linePlus[keyboardFocus="true"], QPushButton#lineDelete[keyboardFocus="true"] { border-color: %3; }
QPushButton#linePrice[keyboardFocus="true"] { border: 2px solid %3; border-radius: 6px; padding: 0 4px; outline: none; }
QLabel#lineQty { color: %8; font-weight: 800; min-width: 18px; qproperty-alignment: AlignCenter; }
QLabel#lineTotal { color: %8; font-weight: 800; min-width: 70px; qproperty-alignment: 'AlignRight | AlignVCenter'; }
QFrame#checkoutPanel { background: white; border-top: 1px solid %5; }
QPushButton#itemCountButton { color: %6; background: transparent; border: 2px solid transparent; border-radius: 8px; font-weight: 700; font-size: 14px; }
QLabel#totalCaption { color: %9; font-weight: 700; font-size: 12px; }
QLabel#totalAmount { color: %2; font-weight: 900; font-size: 26px; }
QLabel#figuresLine { color: %9; font-size: 12px; }
QPushButton#discountButton, QPushButton#customerButton, QPushButton#locationButton { color: %2; background: %1; border: 1px solid %5; border-radius: 10px; padding: 8px 12px; font-weight: 600; text-align: left; }
QPushButton#performerChip { color: %3; background: transparent; border: none; font-weight: 700; text-align: left; padding: 0; }
QPushButton#performerChip[assigned="true"] { color: %2; }
QPushButton#splitButton { color: %2; background: transparent; border: 2px solid transparent; border-radius: 8px; font-weight: 700; padding: 6px; }
QPushButton#clearAllButton[keyboardFocus="true"], QPushButton#itemCountButton[keyboardFocus="true"], QPushButton#splitButton[keyboardFocus="true"],
QPushButton#discountButton[keyboardFocus="true"], QPushButton#customerButton[keyboardFocus="true"], QPushButton#locationButton[keyboardFocus="true"] { border: 2px solid %3; outline: none; }
AppButton#payCashButton { background: %10; }
AppButton#payPosButton { background: %11; }
AppButton#payTransferButton { background: %12; }
AppButton#payCreditButton { background: %3; }
QFrame#receiptOffer { background: %10; border-radius: 12px; }
QLabel#receiptOfferGlyph, QLabel#receiptOfferText { color: white; font-weight: bold; font-size: 14px; background: transparent; }
QFrame#receiptOffer QPushButton { color: white; background: %14; border: none; border-radius: 8px; padding: 6px 10px; font-weight: bold; }
QFrame#receiptOffer QPushButton#receiptPrint, QFrame#receiptOffer QPushButton#receiptInvoice, QFrame#receiptOffer QPushButton#receiptShare { border: 2px solid transparent; padding: 4px 8px; outline: none; }
QFrame#receiptOffer QPushButton#receiptPrint[keyboardFocus="true"], QFrame#receiptOffer QPushButton#receiptInvoice[keyboardFocus="true"],
QFrame#receiptOffer QPushButton#receiptShare[keyboardFocus="true"] { border-color: white; }
AppButton#payCashButton:disabled, AppButton#payPosButton:disabled, AppButton#payTransferButton:disabled, AppButton#payCreditButton:disabled { background: %13; }
)");
    // The first call fills %1 to %9 and the second %10 to %14; then the chip radius goes to %15
    // and the line button radius to %16, both bare numbers because the text adds the px. A further
    // value fits in most simply as %17 with one more call at the end; placed earlier, it would
    // shift the numbers after it.
    return sheet.arg(css(surface), css(brand), css(accent), css(error), css(border), css(ghostText), css(brandTint),
                     css(text), css(slate))
        .arg(css(success), css(posBlue), css(transferIndigo), cssAlpha(slate, fadedAlpha), cssAlpha(white, 50))
        .arg(chipRadius)
        .arg(lineButtonRadius);
}

} // namespace salesStyle

// Adds the area's rules in two parts, which have to stay apart because they share names: lineMinus
// is a QToolButton with one look in the first and a QPushButton with another in the second.
void registerSalesStyles()
{
    // Added without a scope, so these selectors reach widgets anywhere in the application with a
    // matching type and object name; a name such as sumLabel or takings should not be reused
    // elsewhere for a different look.
    theme::addAreaRules(QStringLiteral("sales"), salesStyle::rules());
    // The till's text has broad selectors, such as a QPushButton with a chosen property or a
    // QFrame with tile set, so it is wrapped to apply inside the till scope alone. Without that,
    // it would restyle such widgets on other screens as well.
    theme::addAreaRules(QStringLiteral("till"), theme::scopedRules(QStringLiteral("till"), salesStyle::tillRules()));
    // The checkout sheets the till and the proformas open.
    registerCheckoutStyles();
}
