#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace agentDeskStyle {

inline constexpr int deskMaxWidth = 900;        // the desk and the daily reports
inline constexpr int settingsMaxWidth = 560;    // the settings' cards
inline constexpr double entrySheetShare = 0.92; // the entry sheet's share of the window's height
inline constexpr int floatToastDelayMs = 800;   // the float's toast after the entry's own
inline constexpr QRgb deskBand = 0xFF0369A1;    // the desk's header band (the agent colour of the home screen)
inline constexpr QRgb commissionGreen = 0xFF059669;
inline constexpr QRgb voidedRed = 0xFFEF4444;
inline constexpr QRgb balancedFill = 0xFFD1FAE5;
inline constexpr QRgb varianceFill = 0xFFFEE2E2;

} // namespace agentDeskStyle
