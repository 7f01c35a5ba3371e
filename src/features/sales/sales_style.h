#pragma once

// The sizes and colours only the sales list, the proformas, the counter sale
// and the quick sale use; the shared ones are in core/theme/theme.h.

#include "core/theme/theme.h"

namespace salesStyle {

inline constexpr QRgb posFill = 0xFFEFF6FF, posText = 0xFF0369A1;
inline constexpr QRgb transferFill = 0xFFEEF2FF, transferText = theme::brand;
inline constexpr QRgb creditFill = 0xFFFFFBEB, creditText = 0xFF92400E;
inline constexpr QRgb convertedText = 0xFF10B981, convertedFill = 0xFFECFDF5;
inline constexpr QRgb expiredText = theme::error, expiredFill = 0xFFFEF2F2;
inline constexpr QRgb activeText = 0xFFD97706, activeFill = 0xFFFFFBEB;
inline constexpr QRgb takingsBackground = theme::surface;
inline constexpr int salesMaxWidth = 900;
inline constexpr int proformaButtonHeight = 52;
inline constexpr int floatingButtonMargin = 20;
inline constexpr QRgb posBlue = 0xFF2563EB;       // the POS pay button
inline constexpr QRgb transferIndigo = 0xFF4F46E5; // the Transfer pay button
inline constexpr QRgb brandTint = 0xFFEEF2FF;     // a tile with lines in the cart
inline constexpr int cartPanelWidth = 360;
// A category chip of the till, as its rules draw it: half its height (28,
// its text and padding), a pill; more would draw it square.
inline constexpr int chipRadius = 14;
inline constexpr int lineButtonRadius = 13; // a cart line's red −, 🗑 and +, as its rules draw them
// The cart beside the grid in the quick sale sheet (at most 680 wide): the
// grid keeps three columns of tiles.
inline constexpr int sheetCartPanelWidth = 250;

} // namespace salesStyle
