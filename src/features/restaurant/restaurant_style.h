#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>
#include <QString>

namespace restaurantStyle {

// The round "+" of the menu screen, as its rules draw it.
inline constexpr int addButtonRadius = 28;

// The rules of the day banner and sheets, the table orders and the kitchen
// tab (day_style.cpp).
QString dayRules();
// The menu screen's and its sheets' rules (menu_style.cpp).
QString menuRules();

} // namespace restaurantStyle
