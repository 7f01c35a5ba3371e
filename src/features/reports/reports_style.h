#pragma once

// The sizes and colours only the reports screen and the documents' preview use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace reportsStyle {

inline constexpr int maxWidth = 560;     // the reports screen's column
inline constexpr int sectionGap = 14;    // above each section label
inline constexpr int cardIconSize = 40;  // the tinted square behind a report card's emoji
inline constexpr int chipHeight = 34;
inline constexpr int rangeCalendarWidth = 290;  // each calendar of the range picker
inline constexpr int rangeCalendarHeight = 230;
inline constexpr QRgb selectedCardTint = 0xFFEEF2FF; // a chosen report card
inline constexpr QRgb iconTint = 0xFFF1F5F9;
inline constexpr QRgb tipTint = 0xFFFFFBEB;  // the tip box
inline constexpr QRgb tipBorder = 0xFFFDE68A;
inline constexpr QRgb tipText = 0xFF92400E;

} // namespace reportsStyle
