#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>
#include <QString>

namespace returnsStyle {

inline constexpr int maxWidth = 700;       // the returns and exchange columns
inline constexpr int confirmHeight = 50;
inline constexpr int findSaleHeight = 48;
inline constexpr int noteHeight = 64;       // two lines
inline constexpr QRgb darkAmber = 0xFFD97706;
inline constexpr QRgb blue = 0xFF0369A1;
inline constexpr QRgb restockOffFill = 0xFFFFFBEB;
inline constexpr QRgb restockOffBorder = 0xFFFDE68A;
inline constexpr int tintAlpha = 31;         // a badge's pale fill

// The badge tone the rules select for a colour ("red", "amber",
// "darkAmber", "blue", "green", "slate", "grey").
QString toneOf(QRgb colour);
// A colour's pale tint, for a badge painted on a card.
QRgb tintOf(QRgb colour);

} // namespace returnsStyle
