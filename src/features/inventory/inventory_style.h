#pragma once

// The sizes and colours only the stock screens and sheets use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace inventoryStyle {

// The item detail, unit and transfer sheets and the stock count screen.
inline constexpr QRgb detailHighlight = 0xFFECFDF5; // the highlighted figure box
inline constexpr QRgb detailMissing = 0xFFEF4444;
inline constexpr QRgb detailExtra = 0xFFD97706;
inline constexpr int countFieldWidth = 90;
inline constexpr int countMaxWidth = 900;
inline constexpr int detailIconButton = 32;

} // namespace inventoryStyle
