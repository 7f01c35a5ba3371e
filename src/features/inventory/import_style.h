#pragma once

// The sizes, colours and style rules of the import screen only.

#include "core/theme/theme.h"

#include <QRgb>
#include <QString>

namespace importStyle {

inline constexpr int maxWidth = 700;        // the screen's column
inline constexpr int fileNameWidth = 320;   // a longer file name ends in "…"
inline constexpr int ringSize = 40;
inline constexpr QRgb readyMark = theme::success;
inline constexpr QRgb fixMark = theme::error;
inline constexpr QRgb fixFill = 0xFFFEF2F2;  // a row that needs fixing
inline constexpr QRgb fixBorder = 0xFFFCA5A5;
inline constexpr QRgb checkMark = 0xFFB45309;  // a row to look at first (dark amber)
inline constexpr QRgb checkFill = 0xFFFFFBEB;
inline constexpr QRgb checkBorder = 0xFFFCD34D;

// The rules of the screen's own widgets, for the widgets marked with the
// style scope "import".
QString rules();

} // namespace importStyle
