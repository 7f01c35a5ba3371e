#pragma once

// The sizes and colours only the profile screen, its cards and sheets use;
// the shared ones are in core/theme/theme.h.

#include <QRgb>

namespace profileStyle {

inline constexpr int profileMaxWidth = 560;
inline constexpr int profileAvatarSize = 64;
inline constexpr int profileAvatarRadius = 18;
inline constexpr int profileEntryHeight = 50;
inline constexpr int profileCardButtonHeight = 40;
inline constexpr QRgb pendingText = 0xFFD97706;  // amber: records still waiting
inline constexpr QRgb errorBorder = 0xFFFECACA;  // pale red: the sign-out button, the reset warning

} // namespace profileStyle
