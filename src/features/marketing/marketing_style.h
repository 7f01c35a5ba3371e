#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace marketingStyle {

inline constexpr int maxWidth = 640;      // the marketing pages' column
inline constexpr int chatMaxWidth = 800;  // the marketplace chat

inline constexpr QRgb indigo = 0xFF1E1B4B;
inline constexpr QRgb sky = 0xFF0369A1;
inline constexpr QRgb green = 0xFF10B981;
inline constexpr QRgb amber = 0xFFF59E0B;
inline constexpr QRgb red = 0xFFEF4444;
inline constexpr QRgb grey = 0xFF94A3B8;
inline constexpr QRgb slate = 0xFF64748B;
inline constexpr QRgb paleIndigo = 0xFFEEF2FF;
inline constexpr QRgb doneFill = 0xFFECFDF5;
inline constexpr QRgb doneBorder = 0xFFD1FAE5;
inline constexpr QRgb ink = 0xFF0F172A;

// A tint of a colour: 12 % (alpha 31), 18 % (46), 10 % (26).
inline constexpr int tint12 = 31;
inline constexpr int tint18 = 46;
inline constexpr int tint10 = 26;

} // namespace marketingStyle
