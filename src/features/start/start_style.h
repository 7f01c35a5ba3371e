#pragma once

// The sizes and colours only the start screens (splash, landing, mode choice)
// use; the shared ones are in core/theme/theme.h.

#include <QRgb>

namespace startStyle {

inline constexpr QRgb onBrandFaint = 0x73FFFFFF;   // 45 %: tagline, footnotes
inline constexpr QRgb onBrandMuted = 0x80FFFFFF;   // 50 %
inline constexpr QRgb onBrandSoft = 0x8CFFFFFF;    // 55 %: descriptions
inline constexpr QRgb onBrandHover = 0x24FFFFFF;   // 14 %: a card under the pointer
inline constexpr QRgb accentTint = 0x33F59E0B;     // amber icon tiles
inline constexpr int splashLogoSize = 96;
inline constexpr int splashLogoRadius = 26;
inline constexpr int splashLetterSize = 52;
inline constexpr int splashNameSize = 42;
inline constexpr int splashTaglineSize = 13;
inline constexpr int landingLogoSize = 80;
inline constexpr int landingLogoRadius = 22;
inline constexpr int landingLetterSize = 44;
inline constexpr int landingNameSize = 40;
inline constexpr int landingButtonHeight = 56;
inline constexpr int modeLogoSize = 64;
inline constexpr int modeLogoRadius = 18;
inline constexpr int modeLetterSize = 34;
inline constexpr int modeTitleSize = 28;

} // namespace startStyle
