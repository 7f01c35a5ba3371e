// The style rules of the restaurant day, the table orders and the kitchen tab.

#include "core/theme/theme.h"
#include "features/restaurant/restaurant_style.h"

#include <QColor>
#include <QString>

namespace restaurantStyle {

namespace {

// Turns a theme or local colour into the #rrggbb text a style sheet takes. QColor::name() leaves
// the alpha out, so 0xFFEEF2FF gives #eef2ff and a translucent colour would come out opaque; tints
// that need alpha are written as rgba() in the rules instead.
QString dayHex(QRgb colour)
{
    return QColor::fromRgba(colour).name();
}

// The day banner's fills, open and not yet open, and the kitchen cards'
// accents.
constexpr QRgb kBannerOpen = 0xFFEEF2FF;
// Also the fill of tablesStaleNote, which shares %2 with the closed banner, so a change here shows
// in both.
constexpr QRgb kBannerClosed = 0xFFFFFBEB;
constexpr QRgb kPendingRound = 0xFFFFF7ED;
constexpr QRgb kPendingBorder = 0xFFFED7AA;
// The glyph tints in the rules repeat these three accents as decimal rgba() at alpha 30: 0x0369A1
// is 3,105,161. Change an accent and its tint has to be changed by hand.
constexpr QRgb kKitchenRaw = 0xFF0369A1;
constexpr QRgb kKitchenSuppliers = 0xFF334155;
constexpr QRgb kKitchenHistory = 0xFFD97706;

} // namespace

// Selectors go by object name and by the dynamic properties kind, kitchenCard and keyboardFocus,
// so renaming one in a widget silently drops its styling. A rule without kind is the default, such
// as the open banner or the raw materials card, and the kind rules override only the colours.
QString dayRules()
{
    using namespace theme;
    // The first arg() call fills %1 to %9 and the second fills %10 to %13. Each call hands its
    // values to the lowest numbers still in the text, in order, so every number must stay in use:
    // if %9 vanished, the success colour would land in %10 and push the accent out.
    return QStringLiteral(R"(
QFrame#dayBanner { background: %1; border-radius: 12px; }
QFrame#dayBanner[kind="closed"] { background: %2; }
QLabel#tablesStaleNote { background: %2; color: %3; font-size: 12px; border-radius: 10px; padding: 8px 12px;
    margin: 12px 16px 0 16px; }
QLabel#dayBannerText { color: %3; font-size: 14px; font-weight: bold; }
QLabel#dayItemName, QLabel#tableTitle { color: %3; font-size: 15px; font-weight: bold; }
QLabel#dayItemSub, QLabel#daySummaryText, QLabel#dayItemUnit, QLabel#dayFieldLabel { color: %4; font-size: 12px; }
QLabel#dayCaption, QLabel#tableCaption { color: %4; font-size: 11px; font-weight: bold; letter-spacing: 1px;
    padding-top: 8px; }
QLabel#dayLost { color: %5; font-size: 12px; font-weight: bold; }
QLabel#dayLoading { color: %4; font-size: 14px; }
QFrame#dayDivider { background: %6; }
QCheckBox#carryOver { color: %3; font-size: 13px; }
QFrame#tableTabCard { background: white; border: 1px solid %6; border-radius: 14px; }
QLabel#tableTotal { color: %3; font-size: 16px; font-weight: bold; }
QFrame#pendingRound { background: %7; border: 1px solid %8; border-radius: 10px; }
QLabel#roundLine, QLabel#billLine { color: %3; font-size: 13px; }
QLabel#roundCustomer { color: %4; font-size: 12px; }
QLabel#tablePaid { color: %9; font-size: 13px; font-weight: bold; }
QToolButton#tableCloseWithoutSale { border: 1px solid %6; border-radius: 10px; background: white; color: %3;
    font-size: 18px; min-width: 40px; min-height: 38px; }
QWidget#tableTabsColumn, QScrollArea#tableTabsList, QFrame#ordersTab, QFrame#kitchenTab { background: transparent; }
QFrame#tableQrPanel { background: white; border: 1px solid %6; border-radius: 14px; }
QLabel#tableQrLink { color: %4; font-size: 11px; }
QLabel#tableQrPrompt { color: %4; font-size: 13px; padding: 24px; }
QFrame[kitchenCard="true"] { background: white; border: 1px solid %6; border-radius: 14px; }
QFrame[kitchenCard="true"][keyboardFocus="true"] { border-color: %10; }
QLabel#kitchenGlyph { font-size: 22px; border-radius: 12px; background: rgba(3,105,161,30); }
QLabel#kitchenGlyph[kind="suppliers"] { background: rgba(51,65,85,30); }
QLabel#kitchenGlyph[kind="history"] { background: rgba(217,119,6,30); }
QLabel#kitchenLabel { color: %11; font-size: 11px; font-weight: bold; letter-spacing: 1px; }
QLabel#kitchenLabel[kind="suppliers"] { color: %12; }
QLabel#kitchenLabel[kind="history"] { color: %13; }
QLabel#kitchenFigure { color: %3; font-size: 17px; font-weight: bold; }
QLabel#kitchenText { color: %4; font-size: 12px; }
QLabel#kitchenChevron { color: %4; font-size: 22px; }
)")
        .arg(dayHex(kBannerOpen), dayHex(kBannerClosed), dayHex(text), dayHex(slate), dayHex(error), dayHex(border),
             dayHex(kPendingRound), dayHex(kPendingBorder), dayHex(success))
        .arg(dayHex(accent), dayHex(kKitchenRaw), dayHex(kKitchenSuppliers), dayHex(kKitchenHistory));
}

} // namespace restaurantStyle
