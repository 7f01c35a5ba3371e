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
inline constexpr int dayBookTimeWidth = 50, dayBookTypeWidth = 44, dayBookAmountWidth = 80;
inline constexpr int proformaButtonHeight = 52;
inline constexpr int floatingButtonMargin = 20;
// The rules of the sales list, day book and proforma screens.
QString salesStyleSheet();

// "#RRGGBB" of a colour, for style sheets.
QString css(QRgb colour);
// "rgba(r, g, b, a)" of a colour with its alpha, for style sheets.
QString cssRgba(QRgb colour);

// Sets the application's font ("Inter" with an emoji fallback), palette and
// style sheet.
void apply(QApplication &app);

// The one style sheet, built from the constants above.
QString styleSheet();

// The rules of the common controls (buttons, toasts, sheets, dialogs,
// cards, empty states, the footer bar); part of styleSheet().
QString controlsStyleSheet();

// "rgba(r,g,b,a)" of a colour with the given alpha, for style sheets.
QString cssAlpha(QRgb colour, int alpha);

} // namespace theme
