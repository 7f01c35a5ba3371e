#pragma once

// The look of the application in one place: colours, radii, spacing and
// fonts. Widgets ask for a look by class, object name or a dynamic property
// (`variant`, `kind`) that the one style sheet selects; custom painting reads
// these constants. No screen writes a colour or a size of its own.

#include <QRgb>

class QApplication;
class QPainter;
class QRectF;
class QWidget;
class QString;

namespace theme {

// Colours.
inline constexpr QRgb brand = 0xFF1E1B4B;     // indigo: title bars, primary buttons
inline constexpr QRgb accent = 0xFFF59E0B;    // amber: focus, highlights
inline constexpr QRgb surface = 0xFFF8FAFC;   // page background
inline constexpr QRgb error = 0xFFEF4444;
inline constexpr QRgb success = 0xFF059669;
inline constexpr QRgb text = 0xFF0F172A;      // body text
inline constexpr QRgb hint = 0xFF94A3B8;      // hint and placeholder text
inline constexpr QRgb hoverEdge = hint;       // the edge of a control under the pointer: never the ring's amber
inline constexpr QRgb border = 0xFFE2E8F0;
inline constexpr QRgb ghost = 0xFFF1F5F9;
inline constexpr QRgb ghostText = 0xFF334155;
inline constexpr QRgb slate = 0xFF64748B;
inline constexpr QRgb white = 0xFFFFFFFF;

// Shapes and spacing, in logical pixels.
inline constexpr int radiusField = 10;
inline constexpr int radiusButton = 14;
inline constexpr int radiusSheet = 24;
inline constexpr int gap = 10;
inline constexpr int fieldPadding = 14;
inline constexpr int buttonMinHeight = 50;
inline constexpr int desktopWidth = 800;
inline constexpr int sheetMaxWidth = 680;

// Fonts, in points.
inline constexpr int bodyPointSize = 10;
inline constexpr int buttonPointSize = 15;
inline constexpr int titlePointSize = 16;

// Common controls: sizes, timings and the shares of faded and scrim fills.
inline constexpr int radiusDialog = 20;
inline constexpr int radiusToast = 12;
inline constexpr int radiusCard = 14;
inline constexpr int radiusSegment = 10;
inline constexpr int fadedAlpha = 115;        // 45 % of a fill: an inactive button
inline constexpr int scrimAlpha = 138;        // the dimmed window behind a sheet or dialog
inline constexpr int toastMs = 3000;          // how long a toast stays up
inline constexpr int accentFocusAlpha = 60; // the tint behind a focused text link
inline constexpr int toastMaxWidth = 480;
inline constexpr int toastBottomMargin = 84;  // clear of a footer bar
inline constexpr int segmentAnimMs = 120;     // SegmentToggle
inline constexpr int periodAnimMs = 150;      // PeriodTabBar
inline constexpr int periodGapBelow = 16;
inline constexpr int segmentHeight = 40;
inline constexpr int footerHeight = 60;
inline constexpr int sheetHandleWidth = 40;
inline constexpr int sheetHandleHeight = 4;
inline constexpr int dialogWidth = 400;
inline constexpr int emptyStateButtonHeight = 50;
inline constexpr QRgb statSubDefault = hint;  // a StatCard's note without a colour of its own
// On the brand indigo (the start screens, the day book's band).
inline constexpr QRgb onBrandTint = 0x14FFFFFF;    // 8 %: pills, cards, circles
inline constexpr int landingMaxWidth = 480;        // the landing and sign-in column

// PIN dots and the number pad.
inline constexpr QRgb errorSoft = 0xFFFEF2F2;   // the delete key's fill
inline constexpr int pinDotSize = 20;
inline constexpr int pinDotMargin = 8;          // on each side of a dot
inline constexpr qreal pinDotBorder = 2.5;
inline constexpr int pinShakeMs = 400;
inline constexpr int numPadGap = 10;            // between the keys
inline constexpr qreal numPadKeyAspect = 1.6;   // a key's width over its height
inline constexpr int numPadKeyHeight = 60;      // at the pad's natural size
inline constexpr int numPadDigitPx = 24;        // captions, in pixels
inline constexpr int numPadDeletePx = 20;
inline constexpr qreal lockedPadOpacity = 0.35; // a pad that takes no taps

// Tab shell: the side rail and the bottom bar of the tabs, and the shell's
// small dialogs (reconnect, expiry alert).
inline constexpr QRgb tabSelection = 0xFFEEF2FF;   // the mark behind the chosen tab
inline constexpr QRgb tabBarShadow = 0x26000000;   // the bottom bar's faint shadow
inline constexpr int tabIconPointSize = 22;
inline constexpr int tabLabelPointSize = 9;
inline constexpr int railWidth = 96;
inline constexpr int railItemHeight = 72;
inline constexpr int tabBarHeight = 72;
inline constexpr int tabBarElevation = 8;
inline constexpr int reconnectTextPointSize = 13;
inline constexpr int reconnectFieldGap = 12;
inline constexpr int expiryAlertRadius = 16;

// The switch, and red text on a light red box.
inline constexpr int switchWidth = 46;
inline constexpr int switchHeight = 26;
inline constexpr QRgb errorText = 0xFFB91C1C;

// Card lists: the gap between cards, the unread mark, faint text (the time
// under an audit entry, the scroll bars), the cash pill, the title bar.
inline constexpr int listCardGap = 8;
inline constexpr QRgb unreadDot = accent;
inline constexpr QRgb faintText = 0xFFCBD5E1;
inline constexpr QRgb cashFill = 0xFFECFDF5, cashText = 0xFF065F46;
inline constexpr int titleBarHeight = 56;

// "#RRGGBB" of a colour, for style sheets.
QString css(QRgb colour);
// "rgba(r, g, b, a)" of a colour with its alpha, for style sheets.
QString cssRgba(QRgb colour);

// Sets the application's font ("Inter" with an emoji fallback), palette and
// style sheet, and marks the widget the keyboard gave the focus to (Tab,
// a shortcut, a sheet opening) with the property keyboardFocus="true",
// which the focus rings select: a click or the window's first focus shows
// no ring, and a click anywhere takes the ring away, with the style's own
// focus box (a list's or table's current cell, reached by the arrow keys,
// shows it). A drop-down or number
// box takes the mouse wheel only while it has the focus; otherwise the
// wheel scrolls what holds it. Enter that reaches the window unanswered
// presses the focused button (a chip), once however long it is held.
void apply(QApplication &app);

// Whether the keyboard, not the mouse, was used last: a control given the
// keys now by the program (a screen opened by Enter) shows them ringed.
bool keyboardUsedLast();

// The keyboard's ring: amber, 2 px, following a control's rounded edge.
// Where it takes the place of an edge that is itself amber (a card marked
// "30-60 days") it is indigo, so that it shows; keyRingOn() gives its
// colour over such an edge.
inline constexpr int keyRingWidth = 2;
QRgb keyRingOn(QRgb around);
// Over an amber or red fill (an amber or danger button, a card's amber action)
// the ring stays amber and a white band of its width parts it from the fill.
bool keyRingParted(QRgb fill);
// Draws the ring just inside `rect` round what is filled with `around`:
// amber, parted from an amber fill.
void drawKeyRing(QPainter &painter, const QRectF &rect, qreal radius, QRgb around = white);
// Draws it for a control that paints itself, when `widget` has the keys
// from the keyboard (keyboardFocus).
void paintKeyRing(const QWidget *widget, QPainter &painter, const QRectF &rect, qreal radius, QRgb around = white);

// Draws `widget`'s text with the emoji font first: a keycap emoji ("4️⃣")
// is a digit and two marks, and with the text font first the digit comes
// from it and the marks from nowhere.
void preferEmojiFont(QWidget *widget);

// The one style sheet: the shared rules, built from the constants above,
// then the rules each area added.
QString styleSheet();

// Adds the rules only the screens of one area (a feature folder) use to
// the application style sheet, after the shared rules and the areas added
// before; an area that adds its rules again replaces them. The area's
// registration calls it; a sheet apply() built already is rebuilt.
void addAreaRules(const QString &area, const QString &rules);

// The rules of the common controls (buttons, toasts, sheets, dialogs,
// cards, empty states, the footer bar); part of styleSheet().
QString controlsStyleSheet();

// "rgba(r,g,b,a)" of a colour with the given alpha, for style sheets.
QString cssAlpha(QRgb colour, int alpha);

// `rules` for a widget whose dynamic property styleScope is `scope` and
// what lies in it: each selector is narrowed to such a widget (as itself or
// as an ancestor), so one area's names and properties cannot touch
// another's.
QString scopedRules(const QString &scope, const QString &rules);

} // namespace theme
