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
// A count row: its name, "System: ..." and the verdict under them.
inline constexpr int countRowHeight = 78;
inline constexpr int countRowGap = 8;
inline constexpr int detailIconButton = 32;
inline constexpr int stockMaxWidth = 900;
inline constexpr int chipHeight = 36;

// Stock status: the status text, and the card's fill and outline.
inline constexpr QRgb inStockText = 0xFF10B981;
inline constexpr QRgb lowText = 0xFFF59E0B;
inline constexpr QRgb outText = 0xFFEF4444;
inline constexpr QRgb outFill = 0xFFFEF2F2;
inline constexpr QRgb lowFill = 0xFFFFFBEB;

// The alert banners.
inline constexpr QRgb criticalFill = 0xFFFEF2F2;
inline constexpr QRgb criticalBorder = 0xFFFECACA;
inline constexpr QRgb criticalText = 0xFF991B1B;
inline constexpr QRgb warningFill = 0xFFFFFBEB;
inline constexpr QRgb warningBorder = 0xFFFDE68A;
inline constexpr QRgb warningText = 0xFF92400E;

// The stock table's quantities.
inline constexpr QRgb qtyPlain = 0xFF0F172A;

} // namespace inventoryStyle
