#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace warehouseStyle {

// The widest the warehouse pages' columns grow.
inline constexpr int maxWidth = 900;
// The waybill chips' and received pills' green.
inline constexpr QRgb receivedGreen = 0xFF10B981;

} // namespace warehouseStyle
