#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace staffStyle {

// The staff list and the positions screen are no wider than this.
inline constexpr int listMaxWidth = 900;
// The round badge of a login-only card, and its pay tile.
inline constexpr QRgb loginBadge = 0xFF2563EB;
inline constexpr QRgb studentBadge = 0xFFE0E7FF; // light indigo, the letter in indigo
inline constexpr QRgb payTileFill = 0xFFDCFCE7;
inline constexpr QRgb payLine = 0xFFB45309;
// Chips: the chosen one filled indigo.
inline constexpr QRgb panelFill = 0xFFF1F5F9;

} // namespace staffStyle
