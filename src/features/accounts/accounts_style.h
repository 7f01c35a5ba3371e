#pragma once

// The sizes and colours only this area's screens use; the shared ones are in
// core/theme/theme.h.

#include <QRgb>

namespace accountsStyle {

// The expense list's and the accounts view's column.
inline constexpr int columnMaxWidth = 900;
// One line of the accounts view's ledger: the description and the line
// under it, 10 above and below.
inline constexpr int ledgerLineHeight = 60;
// A chosen expense head: indigo on a pale indigo ground.
inline constexpr QRgb chosenHeadFill = 0xFFEEF2FF;
inline constexpr QRgb totalFill = 0xFFFEF2F2; // the expense total's pale red
inline constexpr QRgb pnlIncome = 0xFF6EE7B7; // green and red readable on indigo
inline constexpr QRgb pnlCost = 0xFFFCA5A5;
inline constexpr QRgb bookedFill = 0xFFFEF3C7; // the note on an expense another record booked
// A ledger line of money the service refused (a payment taken here, never
// income): amber, neither income's green nor a cost's red.
inline constexpr QRgb refusedMoney = 0xFFD97706;

} // namespace accountsStyle
