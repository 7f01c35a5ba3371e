#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>
#include <QString>

namespace restaurantStyle {

// The rules of the day banner and sheets, the table orders and the kitchen
// tab (day_style.cpp).
QString dayRules();
// The menu screen's and its sheets' rules (menu_style.cpp).
QString menuRules();

} // namespace restaurantStyle
