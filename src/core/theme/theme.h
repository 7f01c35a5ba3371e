#pragma once

// The look of the application in one place: colours, radii, spacing and
// fonts. Widgets ask for a look by class, object name or a dynamic property
// (`variant`, `kind`) that the one style sheet selects; custom painting reads
// these constants. No screen writes a colour or a size of its own.

#include <QRgb>

class QApplication;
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
// Start screens (splash, landing, mode choice): white text on the brand
// indigo at these strengths, and the sizes of their logo and titles.
inline constexpr QRgb onBrandFaint = 0x73FFFFFF;   // 45 %: tagline, footnotes
inline constexpr QRgb onBrandMuted = 0x80FFFFFF;   // 50 %
inline constexpr QRgb onBrandSoft = 0x8CFFFFFF;    // 55 %: descriptions
inline constexpr QRgb onBrandTint = 0x14FFFFFF;    // 8 %: pills, cards, circles
inline constexpr QRgb onBrandHover = 0x24FFFFFF;   // 14 %: a card under the pointer
inline constexpr QRgb accentTint = 0x33F59E0B;     // amber icon tiles
inline constexpr QRgb accentRing = 0xB3F59E0B;     // 70 %: the splash's progress ring
inline constexpr int splashLogoSize = 96;
inline constexpr int splashLogoRadius = 26;
inline constexpr int splashLetterSize = 52;
inline constexpr int splashNameSize = 42;
inline constexpr int splashTaglineSize = 13;
inline constexpr int landingLogoSize = 80;
inline constexpr int landingLogoRadius = 22;
inline constexpr int landingLetterSize = 44;
inline constexpr int landingNameSize = 40;
inline constexpr int landingMaxWidth = 480;
inline constexpr int landingButtonHeight = 56;
inline constexpr int modeLogoSize = 64;
inline constexpr int modeLogoRadius = 18;
inline constexpr int modeLetterSize = 34;
inline constexpr int modeTitleSize = 28;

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

// Profile and settings: the switch, the cards, the avatar and the red
// actions at the bottom of the list.
inline constexpr int switchWidth = 46;
inline constexpr int switchHeight = 26;
inline constexpr int profileMaxWidth = 560;
inline constexpr int profileAvatarSize = 64;
inline constexpr int profileAvatarRadius = 18;
inline constexpr int profileEntryHeight = 50;
inline constexpr int profileCardButtonHeight = 40;
inline constexpr QRgb pendingText = 0xFFD97706;  // amber: records still waiting
inline constexpr QRgb errorBorder = 0xFFFECACA;  // pale red: the sign-out button, the reset warning
inline constexpr QRgb errorText = 0xFFB91C1C;    // red text on a light red box

// Sign-in screen.
inline constexpr int loginAvatarSize = 64;     // the account's initials
inline constexpr int loginChangeHeight = 46;   // "← Change Account"
inline constexpr int loginProgressSize = 36;   // the restore's progress ring
// Checkout sheets and pickers: the boxes and pills, the unit status
// colours, and the rules of their labels and tiles.
inline constexpr QRgb successSoft = 0xFFECFDF5;  // the pale green figure box
inline constexpr QRgb accentSoft = 0xFFFEF3C7;   // amber pills
inline constexpr QRgb unitInStock = 0xFF10B981;
inline constexpr QRgb unitSold = 0xFF0369A1;
inline constexpr int checkoutInputButtonHeight = 46; // "Apply ...", "Save", "Continue"
inline constexpr int checkoutAddButtonHeight = 42;   // "+ Add New Customer"
inline constexpr int checkoutCaptionWidth = 90;      // the split sheet's mode captions
inline constexpr int checkoutRowGap = 8;
// The rules of the checkout sheets' labels, boxes, tiles and pills; part of
// styleSheet(), for what lies in a widget whose styleScope is "checkout"
// (a checkout sheet's body).
QString checkoutStyleSheet();
// Main menu, notifications and audit trail.
inline constexpr QRgb menuTintWarehouse = 0xFF1E1B4B;
inline constexpr QRgb menuTintProduction = 0xFF7C3AED;
inline constexpr QRgb menuTintLocations = 0xFF0D9488;
inline constexpr QRgb menuTintMoney = 0xFF059669;
inline constexpr QRgb menuTintCredit = 0xFFEF4444;
inline constexpr QRgb menuTintCustomers = 0xFF2563EB;
inline constexpr QRgb menuTintMarketing = 0xFFDB2777;
inline constexpr QRgb menuTintStudents = 0xFF9333EA;
inline constexpr QRgb menuTintRecords = 0xFFF59E0B;
inline constexpr QRgb menuTintReturns = 0xFFEA580C;
inline constexpr QRgb menuTintProfile = 0xFF64748B;
inline constexpr int menuTintAlpha = 31;        // 12 % of the tint behind a tile's emoji
inline constexpr int menuMaxWidth = 560;
inline constexpr int menuTileGap = 8;
inline constexpr int menuSectionGap = 20;
inline constexpr int menuIconSize = 44;
inline constexpr int menuIconRadius = 12;      // the tinted square behind a tile's emoji
inline constexpr qreal menuLabelSpacing = 1.2;  // letter spacing of a section label, in pixels
inline constexpr int listMaxWidth = 900;        // notifications and audit trail
inline constexpr int listCardGap = 8;
inline constexpr int auditChipHeight = 34;
inline constexpr QRgb auditSlate = 0xFF334155;
inline constexpr QRgb auditDarkAmber = 0xFFD97706;
inline constexpr QRgb unreadDot = accent;
inline constexpr QRgb faintText = 0xFFCBD5E1;   // the time under an audit entry
// The rules of these screens; part of styleSheet().
QString menuScreensStyleSheet();
// Sales list, day book, proformas
inline constexpr QRgb cashFill = 0xFFECFDF5, cashText = 0xFF065F46;
inline constexpr QRgb posFill = 0xFFEFF6FF, posText = 0xFF0369A1;
inline constexpr QRgb transferFill = 0xFFEEF2FF, transferText = brand;
inline constexpr QRgb creditFill = 0xFFFFFBEB, creditText = 0xFF92400E;
inline constexpr QRgb convertedText = 0xFF10B981, convertedFill = 0xFFECFDF5;
inline constexpr QRgb expiredText = error, expiredFill = 0xFFFEF2F2;
inline constexpr QRgb activeText = 0xFFD97706, activeFill = 0xFFFFFBEB;
inline constexpr QRgb takingsBackground = surface;
inline constexpr int salesMaxWidth = 900;
inline constexpr int titleBarHeight = 56;
inline constexpr int saleCardPadding = 16;
inline constexpr int proformaButtonHeight = 52;
inline constexpr int floatingButtonMargin = 20;
// The rules of the sales list, day book and proforma screens.
QString salesStyleSheet();

// "#RRGGBB" of a colour, for style sheets.
QString css(QRgb colour);
// "rgba(r, g, b, a)" of a colour with its alpha, for style sheets.
QString cssRgba(QRgb colour);

// Sets the application's font ("Inter" with an emoji fallback), palette and
// style sheet, and marks the widget the keyboard gave the focus to (Tab,
// a shortcut, a sheet opening) with the property keyboardFocus="true",
// which the focus rings select: a click or the window's first focus shows
// no ring.
void apply(QApplication &app);

// The one style sheet, built from the constants above.
QString styleSheet();

// The rules of the common controls (buttons, toasts, sheets, dialogs,
// cards, empty states, the footer bar); part of styleSheet().
QString controlsStyleSheet();

// "rgba(r,g,b,a)" of a colour with the given alpha, for style sheets.
QString cssAlpha(QRgb colour, int alpha);

// Counter sale and quick sale: the till's header, tiles, cart lines, pay
// buttons and the receipt offer bar.
inline constexpr QRgb posBlue = 0xFF2563EB;       // the POS pay button
inline constexpr QRgb transferIndigo = 0xFF4F46E5; // the Transfer pay button
inline constexpr QRgb brandTint = 0xFFEEF2FF;     // a tile with lines in the cart
inline constexpr int cartPanelWidth = 360;
// The rules of the counter sale, the quick sale and the receipt offer; part
// of styleSheet(), for what lies in a widget whose styleScope is "till".
QString tillStyleSheet();
// `rules` for a widget whose dynamic property styleScope is `scope` and
// what lies in it: each selector is narrowed to such a widget (as itself or
// as an ancestor), so one area's names and properties cannot touch
// another's.
QString scopedRules(const QString &scope, const QString &rules);
// The rules of the profile screen, its cards and sheets; part of styleSheet().
QString profileStyleSheet();

} // namespace theme
