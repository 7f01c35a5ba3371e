#pragma once

// The sizes and colours only the stock screens and sheets use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace inventoryStyle {

} // namespace inventoryStyle
