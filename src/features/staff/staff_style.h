#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace staffStyle {

} // namespace staffStyle
