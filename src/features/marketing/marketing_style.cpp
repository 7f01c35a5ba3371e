// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/marketing/marketing_style.h"
#include "features/screens.h"

#include <QColor>
#include <QString>

namespace marketingStyle {

using namespace theme;

namespace {

// Turns a colour constant into the text a style sheet takes, for instance 0xFF1E1B4B into
// "#1e1b4b". Each of the sheet's numbered colours goes through here, so the rules and the painted
// widgets can share the same constants.
QString hex(QRgb colour)
{
    // name() without a format writes red, green and blue only, so the alpha is dropped and a
    // translucent colour would come out opaque. That is why the sheet writes its see-through
    // whites directly as rgba(255,255,255,30) and rgba(255,255,255,90).
    return QColor::fromRgba(colour).name();
}

} // namespace

// Builds the area's whole style text in one go: a template with numbered colours, the colours put
// in, then the scoping. Widgets are matched by object name, such as the "marketingSection" that
// section() gives its label, or by a dynamic property, such as the marketingCard that card() and
// TapCard set. Renaming either in a widget means renaming it here too, since a selector that
// matches nothing fails silently.
QString rules()
{
    // Between rules of equal weight the later one wins, so a chosen card that also has the
    // keyboard focus keeps its 2px border because the chosen rule stands after the focus rule. A
    // rule with an added property outweighs the plain one and replaces just what it names: an open
    // checkLabel turns white and bold but keeps the 13px size. Qt does not reapply property rules
    // by itself when a property changes on a widget already styled; the widget has to be polished
    // again. A percent sign followed by a digit is read as a placeholder, so literal text must
    // avoid it.
    const QString sheet = QStringLiteral(R"(
QWidget#marketingColumn, QScrollArea#marketingScroll { background: %1; border: none; }
QFrame[marketingCard="true"] { background: white; border: 1px solid %2; border-radius: 14px; }
QFrame[marketingCard="true"][keyboardFocus="true"] { border: 1px solid %3; }
QFrame[marketingCard="true"][kind="done"] { background: %4; border: 1px solid %5; }
QFrame[marketingCard="true"][kind="chosen"] { border: 2px solid %6; }
QLabel#marketingSection { color: %7; font-size: 11px; font-weight: 800; letter-spacing: 1px; padding-top: 8px; }
QLabel#tileTitle { color: %8; font-size: 15px; font-weight: 800; }
QLabel#tileSubtitle { color: %7; font-size: 12px; }
QLabel#tileChevron { color: %9; font-size: 24px; }
QFrame#scoreCard { background: %6; border: none; border-radius: 18px; }
QLabel#scoreTitle { color: white; font-size: 17px; font-weight: 800; }
QLabel#scoreNote { color: %9; font-size: 12px; }
QLabel#checkMark { font-size: 14px; font-weight: 900; }
QLabel#checkMark[kind="done"] { color: %10; }
QLabel#checkMark[kind="open"] { color: %3; }
QLabel#checkLabel { color: %9; font-size: 13px; }
QLabel#checkLabel[kind="open"] { color: white; font-weight: 700; }
QFrame#statBox { background: white; border: 1px solid %2; border-radius: 12px; }
QLabel#statNumber { color: %8; font-size: 20px; font-weight: 900; }
QLabel#statLabel { color: %7; font-size: 11px; }
QLabel#leadsBadge { background: %11; color: white; border-radius: 9px; font-size: 10px; font-weight: 800; padding: 0 5px; }
QLabel#cardName { color: %8; font-size: 15px; font-weight: 800; }
QLabel#cardLine { color: %8; font-size: 13px; }
QLabel#cardHint { color: %7; font-size: 12px; }
QLabel#cardDate { color: %7; font-size: 11px; font-weight: 700; }
QLabel#listFailure { color: %7; font-size: 14px; }
QPushButton#listFailureLink { color: %7; background: transparent; border: none; text-decoration: underline; font-size: 13px; text-align: left; padding: 0; }
QFrame#setupBox { background: %12; border: none; border-radius: 14px; }
QLabel#setupTitle { color: %6; font-size: 16px; font-weight: 800; }
QLabel#setupText { color: %8; font-size: 13px; }
QLabel#fieldLabel { color: %8; font-size: 12px; font-weight: 700; }
QPushButton[chip="true"] { background: white; color: %8; border: 1px solid %2; border-radius: 15px; padding: 5px 12px; font-size: 12px; font-weight: 600; }
QPushButton[chip="true"][chosen="true"] { background: %6; color: white; border: none; }
QLabel#bestSellerNote { background: #FEF3C7; color: #92400E; border-radius: 12px; padding: 10px 12px; font-size: 13px; }
QLabel#videoNote { background: %4; color: #047857; border-radius: 12px; padding: 10px 12px; font-size: 13px; }
QLabel#flyerImage { background: white; border: 1px solid %2; border-radius: 12px; }
QFrame#pageCard { background: %6; border: none; border-radius: 18px; }
QLabel#pageHeading { color: white; font-size: 16px; font-weight: 800; }
QLabel#pageLink { color: %9; font-size: 13px; }
QLabel#pagePrefix { color: %9; font-size: 13px; }
QToolButton#pageIcon { color: white; background: rgba(255,255,255,30); border: none; border-radius: 10px; padding: 6px; font-size: 15px; }
QLabel#productName { color: %8; font-size: 14px; font-weight: 700; }
QLabel#productPrice { color: %8; font-size: 13px; }
QLabel#productThumb { background: %13; border-radius: 10px; font-size: 20px; }
QLabel#qrCaption { color: %7; font-size: 12px; }
QLabel#qrLink { color: %7; font-size: 11px; }
QLabel#qrImage { background: white; }
QLabel#sheetTitle { color: %8; font-size: 20px; font-weight: 800; }
QWidget#connectBody, QWidget#connectCategoryRow, QScrollArea#connectCategoryScroll { background: %1; border: none; }
QFrame#connectHeader { background: %6; border: none; border-bottom-left-radius: 22px; border-bottom-right-radius: 22px; }
QLabel#connectTitle { color: white; font-size: 20px; font-weight: 800; }
QLabel#connectSubtitle { color: %9; font-size: 12px; }
QPushButton#haveBusinessButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,90); border-radius: 10px; padding: 4px 10px; font-size: 11px; font-weight: 700; }
QFrame#connectSearchBox { background: white; border: none; border-radius: 14px; }
QLineEdit#connectSearch { border: none; background: transparent; font-size: 14px; padding: 8px 4px; }
QToolButton#connectSearchGo { background: %6; color: white; border: none; border-radius: 10px; padding: 6px 10px; font-size: 15px; font-weight: 800; }
QLabel#connectMessageIcon, QLabel#nothingNearbyIcon { background: %12; border-radius: 44px; font-size: 34px; }
QLabel#connectMessageTitle, QLabel#nothingNearbyTitle { color: %8; font-size: 18px; font-weight: 800; }
QLabel#connectMessageText, QLabel#nothingNearbyText { color: %7; font-size: 13px; }
QPushButton#connectMessageButton { background: %6; color: white; border: none; border-radius: 12px; padding: 10px 22px; font-weight: 700; }
QProgressBar#connectProgress { background: transparent; border: none; }
QProgressBar#connectProgress::chunk { background: %3; }
QLabel#connectCount { color: %7; font-size: 12px; font-weight: 700; }
QLabel#listingName { color: %8; font-size: 15px; font-weight: 800; }
QLabel#listingCity { color: %7; font-size: 12px; }
QPushButton[listingAction="filled"] { background: %6; color: white; border: none; border-radius: 10px; padding: 8px; font-weight: 700; }
QPushButton[listingAction="outlined"] { background: white; color: %6; border: 1px solid %6; border-radius: 10px; padding: 8px; font-weight: 700; }
QPushButton#askTovraButton { background: %3; color: %6; border: none; border-radius: 22px; padding: 12px 20px; font-size: 14px; font-weight: 800; }
QWidget#chatBody, QWidget#chatColumn, QScrollArea#chatScroll { background: %12; border: none; }
QLabel#chatSubtitle { background: %6; color: %9; font-size: 12px; padding: 0 0 8px 0; }
QLabel#chatBubble { font-size: 13px; padding: 10px 14px; border-radius: 18px; }
QLabel#chatBubble[kind="assistant"] { background: white; color: %8; border-bottom-left-radius: 4px; }
QLabel#chatBubble[kind="user"] { background: %6; color: white; border-bottom-right-radius: 4px; }
QLabel#chatBadge { color: white; font-size: 11px; font-weight: 800; border-radius: 14px; }
QLabel#chatBadge[kind="user"] { background: %3; }
QLabel#chatBadge[kind="assistant"] { background: %6; }
QFrame#chatInput { background: white; border: none; border-top: 1px solid %2; }
QLineEdit#chatField { border: 1px solid %2; border-radius: 20px; padding: 10px 16px; font-size: 14px; }
QLineEdit#chatField:focus { border: 1px solid %6; }
QPushButton#chatSendButton { background: %6; color: white; border: none; border-radius: 22px; font-size: 16px; }
QPushButton#chatSendButton:disabled { background: %9; }
)");
    // The colours are matched by position, %1 being surface and %13 ghost, so a new one belongs at
    // the end, with the next number, to leave the others alone. All are filled in by one arg()
    // call, which reads %10 to %13 as two-digit numbers; a placeholder must therefore not be
    // followed directly by another digit. Names found in marketingStyle take precedence over those
    // the using directive brings from theme. The scope word is the one marketingui::scope() puts
    // in a widget's styleScope property.
    return scopedRules(QStringLiteral("marketing"),
                       sheet.arg(hex(surface), hex(border), hex(accent), hex(doneFill), hex(doneBorder), hex(indigo),
                                 hex(slate), hex(ink), hex(grey), hex(green), hex(red), hex(paleIndigo), hex(ghost)));
}

} // namespace marketingStyle

// Stands outside the namespace that holds the rules and hands them to the theme under the area's
// name. The text is built during this call, so the colours in it are those of that moment.
void registerMarketingStyles()
{
    theme::addAreaRules(QStringLiteral("marketing"), marketingStyle::rules());
}
