#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include "core/theme/theme.h"

#include <QRgb>

namespace customersStyle {

inline constexpr int listMaxWidth = 900;
inline constexpr int detailMaxWidth = 700;
inline constexpr QRgb paidFill = 0xFFECFDF5;
inline constexpr QRgb partialText = 0xFFD97706, partialFill = 0xFFFFFBEB;
inline constexpr QRgb unpaidFill = 0xFFFEF2F2;
inline constexpr QRgb warningBorder = theme::accent, warningFill = 0xFFFFFBEB;
// A debtor's card of 30-60 days: a light yellow edge, which no one takes
// for the keyboard's amber ring (indigo over it).
inline constexpr QRgb warningCardEdge = 0xFFFCD34D;
inline constexpr QRgb criticalBorder = theme::error, criticalFill = 0xFFFEF2F2;
inline constexpr QRgb historyAmount = 0xFF334155;

} // namespace customersStyle
