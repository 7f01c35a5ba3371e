#pragma once

// The sizes and colours only the home dashboard uses; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace homeStyle {

inline constexpr QRgb headerBand = 0xFF1E1B4B;  // the header, the stock table's header row
inline constexpr QRgb stripBand = 0xFF2D2A5E;   // the today strip
inline constexpr QRgb red = 0xFFEF4444;
inline constexpr QRgb redFill = 0xFFFEE2E2;   // the "INACTIVE" badge
inline constexpr QRgb amber = 0xFFF59E0B;
inline constexpr QRgb green = 0xFF10B981;
inline constexpr QRgb slate = 0xFF64748B;
inline constexpr QRgb agentBlue = 0xFF0369A1;   // "POS Transaction"
inline constexpr QRgb tipText = 0xFFD97706;
inline constexpr QRgb tipFill = 0xFFFFFBEB;
inline constexpr QRgb tipBorder = 0xFFFEF3C7;
inline constexpr QRgb rowAlt = 0xFFF8FAFC;
inline constexpr QRgb track = 0xFFE2E8F0;     // the empty part of a bar
inline constexpr QRgb lossBand = 0xFF7F1D1D;  // the analytics banner at a loss
inline constexpr QRgb lossText = 0xFFFCA5A5;  // its net figure
inline constexpr QRgb greenFill = 0xFFD1FAE5; // pale tints of the health colours
inline constexpr QRgb amberFill = 0xFFFEF3C7;

inline constexpr int maxWidth = 1000;
inline constexpr int tileGap = 10;
inline constexpr int switcherRadius = 12;     // the "Operating as" bar
inline constexpr int insightRadius = 8;       // an insight row's ring
inline constexpr int warehouseCardRadius = 16;
inline constexpr int headerButton = 36;
inline constexpr int avatar = 38;
inline constexpr int sellRadius = 12;       // "💰 Sell" on the today strip
inline constexpr int bigButtonRadius = 14;  // "Record Sale", "POS Transaction"
inline constexpr int bigButtonHeight = 64;
inline constexpr int endSpace = 148;
inline constexpr int stockRowsShown = 8;
inline constexpr int analyticsMaxWidth = 900;
inline constexpr int analyticsEndSpace = 80;
inline constexpr int warehouseEndSpace = 40;
inline constexpr int weekChartHeight = 130;
inline constexpr int posCellWidth = 140;

} // namespace homeStyle
