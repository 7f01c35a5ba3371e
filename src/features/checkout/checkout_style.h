#pragma once

// The sizes and colours only the checkout sheets and pickers use; the shared
// ones are in core/theme/theme.h.

#include <QRgb>

namespace checkoutStyle {

inline constexpr QRgb successSoft = 0xFFECFDF5;  // the pale green figure box
inline constexpr QRgb accentSoft = 0xFFFEF3C7;   // amber pills
inline constexpr QRgb unitInStock = 0xFF10B981;
inline constexpr QRgb unitSold = 0xFF0369A1;
inline constexpr int checkoutInputButtonHeight = 46; // "Apply ...", "Save", "Continue"
inline constexpr int checkoutAddButtonHeight = 42;   // "+ Add New Customer"
inline constexpr int checkoutCaptionWidth = 90;      // the split sheet's mode captions
inline constexpr int checkoutRowGap = 8;

} // namespace checkoutStyle
