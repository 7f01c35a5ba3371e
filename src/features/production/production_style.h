#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace productionStyle {

// The widest the producer's pages grow.
inline constexpr int maxWidth = 700;

// The pipeline's stage colours.
inline constexpr QRgb suppliersTint = 0xFF334155;
inline constexpr QRgb materialsTint = 0xFF0369A1;
inline constexpr QRgb produceTint = 0xFFD97706;
inline constexpr QRgb finishedTint = 0xFF1E1B4B;
inline constexpr QRgb salesTint = 0xFF10B981;

// The run history's rows: a pending run pale amber, a voided one pale red.
inline constexpr QRgb pendingFill = 0xFFFFFBEB;
inline constexpr QRgb pendingOutline = 0x66F59E0B;
inline constexpr QRgb voidedFill = 0xFFFEF2F2;
inline constexpr QRgb voidedOutline = 0x66EF4444;
inline constexpr QRgb pendingPill = 0xFFFEF3C7;
inline constexpr QRgb voidedPill = 0xFFFEE2E2;

} // namespace productionStyle
