#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

class QString;

namespace restaurantStyle {

// The menu screen's and its sheets' rules (menu_style.cpp).
QString menuRules();

} // namespace restaurantStyle
