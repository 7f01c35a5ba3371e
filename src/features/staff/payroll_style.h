#pragma once

// The look of the payroll pages (employee form, pay sheets, payroll
// history, students): sizes and colours only they use, and their style
// rules, which the staff area's registration adds.

#include <QRgb>
#include <QString>

class QWidget;

namespace payrollStyle {

inline constexpr QRgb amber = 0xFFD97706;       // amounts owed, the salary line
inline constexpr QRgb pendingFill = 0xFFFEF3C7; // the "PENDING" badge
inline constexpr QRgb panel = 0xFFF1F5F9;       // the grey figures panel
inline constexpr QRgb studentBadge = 0xFFE0E7FF;
// A student's status colours.
inline constexpr QRgb studentActive = 0xFF0369A1;
inline constexpr QRgb studentGraduated = 0xFF10B981;
inline constexpr QRgb studentDropped = 0xFFEF4444;
inline constexpr int contentMaxWidth = 900;
// The rounded edge of a row (Run Payroll's, a component's, a payslip's), as
// the rules draw it; a row's ring follows it.
inline constexpr int rowRadius = 12;

QString rules();
// Marks `widget` so that the rules apply to it and what it holds.
void scope(QWidget *widget);

} // namespace payrollStyle
