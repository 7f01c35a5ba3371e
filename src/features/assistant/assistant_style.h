#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace assistantStyle {

// The chat.
inline constexpr int badgeSize = 28;
inline constexpr int sendSize = 44;
inline constexpr int chipScrollRoom = 6;    // below the chips, for a scroll bar on a narrow window
inline constexpr double bubbleShare = 0.78; // a bubble's widest, of the window's width
inline constexpr int scrollMs = 300;
inline constexpr int dotSize = 7;
inline constexpr int dotGap = 5;
inline constexpr int dotHalfCycleMs = 800;
inline constexpr int dotStaggerMs = 150;
inline constexpr int dotFrameMs = 33;
inline constexpr int bubbleRadius = 18;
inline constexpr int bubbleTailRadius = 4;
inline constexpr int bubbleFrame = 34; // a bubble's padding and border across, with a little room
inline constexpr QRgb onlineGreen = 0xFF10B981;

// The command screen.
inline constexpr QRgb commandPage = 0xFF0A0E1A;
inline constexpr QRgb commandCard = 0xFF161B2E;
inline constexpr QRgb commandMuted = 0xFF94A3B8;
inline constexpr QRgb recordGreen = 0xFF10B981;
inline constexpr QRgb micAmber = 0xFFF59E0B;
inline constexpr QRgb micRed = 0xFFEF4444;
inline constexpr int commandMaxWidth = 560;
inline constexpr int micSize = 110;
inline constexpr int micGlow = 24;
inline constexpr int pulseMs = 1200;
inline constexpr double pulseGrowth = 0.15;

} // namespace assistantStyle
