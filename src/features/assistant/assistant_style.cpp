// The style rules only this area's screens use, added to the application style sheet by the area's registration.

#include "core/theme/theme.h"
#include "features/assistant/assistant_style.h"
#include "features/screens.h"

#include <QColor>
#include <QString>

namespace assistantStyle {

using namespace theme;

namespace {

// Gives the colour as #rrggbb, so 0xFF10B981 becomes #10b981. The alpha byte is lost, so a
// translucent colour has to be written as rgba() in the rules themselves.
QString hexOf(QRgb colour)
{
    return QColor::fromRgba(colour).name();
}

} // namespace

// Builds the rules for both screens. They pick widgets mostly by object name, so a name changed in
// a screen's code must change here too, or the widget loses its look.
QString rules()
{
    // The first arg call fills %1 to %6 together; each single call after it fills the lowest
    // number left, so bubbleRadius becomes %7 (18), bubbleTailRadius %8 (4) and hoverEdge %9. The
    // order of the calls therefore matters. Within the rules order counts as well: the input bar's
    // own rule must follow the one it shares with the header to swap the bottom line for a top
    // one.
    const QString chat = QStringLiteral(R"(
QWidget#chatBody, QWidget#chatColumn, QScrollArea#chatMessages, QScrollArea#chatMessages > QWidget > DesktopMaxWidth,
QWidget#chipRow, QScrollArea#chipScroll { background: %1; }
QFrame#chatHeader, QFrame#chatInputBar { background: white; border-bottom: 1px solid %2; }
QFrame#chatInputBar { border-bottom: none; border-top: 1px solid %2; }
QLabel#agentBadge { background: %3; border-radius: 14px; font-size: 14px; }
QLabel#agentName { color: %4; font-size: 15px; font-weight: bold; }
QLabel#agentStatus { color: %5; font-size: 11px; }
QLabel#aiBadge { background: %6; color: white; border-radius: 14px; font-size: 10px; font-weight: bold; }
QLabel#userBadge { background: %3; color: white; border-radius: 14px; font-size: 11px; font-weight: bold; }
QLabel#assistantBubble, QFrame#typingBubble { background: white; color: %4; border: 1px solid %2;
    border-radius: %7px; border-bottom-left-radius: %8px; padding: 10px 14px; font-size: 14px; }
QLabel#userBubble { background: %6; color: white; border-radius: %7px; border-bottom-right-radius: %8px;
    padding: 10px 14px; font-size: 14px; }
QPushButton#suggestionChip { background: white; color: %6; border: 1px solid %2; border-radius: 16px;
    padding: 6px 14px; font-size: 12px; font-weight: bold; }
QPushButton#suggestionChip:hover { border-color: %9; }
QLineEdit#chatInput { background: %1; border: 1px solid %2; border-radius: 22px; padding: 10px 16px; font-size: 14px; }
QLineEdit#chatInput:focus { border-color: %3; }
QPushButton#chatSend { background: %6; color: white; border: none; border-radius: 22px; font-size: 16px; }
)")
                             .arg(hexOf(surface), hexOf(border), hexOf(accent), hexOf(text), hexOf(slate),
                                  hexOf(brand))
                             .arg(bubbleRadius)
                             .arg(bubbleTailRadius)
                             .arg(hexOf(hoverEdge));
    // Numbered afresh from %1, so the same number means another colour here: %4 is the text colour
    // in the chat block and recordGreen in this one.
    const QString command = QStringLiteral(R"(
QWidget#voiceScreen, QWidget#voiceColumn, QScrollArea#voiceScroll, QScrollArea#voiceScroll > QWidget > DesktopMaxWidth
    { background: %1; }
QLabel#voiceStatus { color: %2; font-size: 15px; }
QFrame#intentCard { background: %3; border: 1px solid rgba(255,255,255,25); border-radius: 16px; }
QLabel#intentHeading { color: %2; font-size: 12px; font-weight: bold; }
QLabel#intentText { color: white; font-size: 17px; font-weight: bold; }
QLabel#intentStock { color: %2; font-size: 12px; }
QPushButton#confirmCommand { background: %4; color: white; border: none; border-radius: 12px; padding: 12px;
    font-size: 14px; font-weight: bold; }
QPushButton#cancelCommand, QPushButton#tryAgain { background: rgba(255,255,255,20); color: white; border: none;
    border-radius: 12px; padding: 12px; font-size: 14px; font-weight: bold; }
QLabel#notUnderstood { color: white; font-size: 14px; }
QLabel#examplesHeading { color: %2; font-size: 11px; font-weight: bold; letter-spacing: 1px; }
QLabel#exampleCommand { color: %5; font-size: 13px; font-weight: bold; }
QLabel#exampleMeaning { color: %2; font-size: 12px; }
QLineEdit#commandInput { background: %3; color: white; border: 1px solid rgba(255,255,255,40);
    border-radius: 22px; padding: 10px 16px; font-size: 14px; }
QLineEdit#commandInput:focus { border-color: %5; }
QPushButton#commandSend { background: %6; color: white; border: none; border-radius: 22px; font-size: 16px; }
)")
                                .arg(hexOf(commandPage), hexOf(commandMuted), hexOf(commandCard), hexOf(recordGreen),
                                     hexOf(micAmber), hexOf(brand));
    // Joined only after both blocks are filled; joined earlier, one block's arguments would land
    // in the other's placeholders.
    return chat + command;
}

} // namespace assistantStyle

// Called by registerAssistantArea before it sets the routes. The rules are put together on each
// call and handed to the theme under the area's name.
void registerAssistantStyles()
{
    theme::addAreaRules(QStringLiteral("assistant"), assistantStyle::rules());
}
