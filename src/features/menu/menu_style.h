#pragma once

// The sizes and colours only the main menu, the notifications and the audit
// trail use; the shared ones are in core/theme/theme.h.

#include <QRgb>

namespace menuStyle {

inline constexpr QRgb menuTintWarehouse = 0xFF1E1B4B;
inline constexpr QRgb menuTintProduction = 0xFF7C3AED;
inline constexpr QRgb menuTintLocations = 0xFF0D9488;
inline constexpr QRgb menuTintMoney = 0xFF059669;
inline constexpr QRgb menuTintCredit = 0xFFEF4444;
inline constexpr QRgb menuTintCustomers = 0xFF2563EB;
inline constexpr QRgb menuTintMarketing = 0xFFDB2777;
inline constexpr QRgb menuTintStudents = 0xFF9333EA;
inline constexpr QRgb menuTintRecords = 0xFFF59E0B;
inline constexpr QRgb menuTintReturns = 0xFFEA580C;
inline constexpr QRgb menuTintProfile = 0xFF64748B;
inline constexpr int menuTintAlpha = 31;        // 12 % of the tint behind a tile's emoji
inline constexpr int menuMaxWidth = 560;
inline constexpr int menuTileGap = 8;
inline constexpr int menuSectionGap = 20;
inline constexpr int menuIconSize = 44;
inline constexpr int menuIconRadius = 12;      // the tinted square behind a tile's emoji
inline constexpr qreal menuLabelSpacing = 1.2;  // letter spacing of a section label, in pixels
inline constexpr int listMaxWidth = 900;        // notifications and audit trail
inline constexpr int auditChipHeight = 34;
inline constexpr QRgb auditSlate = 0xFF334155;
inline constexpr QRgb auditDarkAmber = 0xFFD97706;

} // namespace menuStyle
