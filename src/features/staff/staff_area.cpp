#include "core/router/router.h"
#include "features/screens.h"
#include "features/staff/payroll_history_screen.h"
#include "features/staff/students_screen.h"
#include "features/staff/positions_screen.h"
#include "features/staff/staff_screen.h"

// Staff and their logins, positions, employees, payroll and students.
void registerStaffArea(Router &router)
{
    registerStaffStyles();
    router.setScreen(QStringLiteral("/payroll-history"),
                     [](const ScreenArgs &args) { return new PayrollHistoryScreen(args); });
    router.setScreen(QStringLiteral("/students"), [](const ScreenArgs &args) { return new StudentsScreen(args); });
    // The staff list, adding staff, logins and positions.
    router.setScreen(QStringLiteral("/staff"), [](const ScreenArgs &args) { return new StaffScreen(args); });
    router.setScreen(QStringLiteral("/positions"), [](const ScreenArgs &args) { return new PositionsScreen(args); });
}
