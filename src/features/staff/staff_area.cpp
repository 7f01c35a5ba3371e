#include "core/router/router.h"
#include "features/screens.h"

// Staff and their logins, positions, employees, payroll and students.
void registerStaffArea(Router &router)
{
    registerStaffStyles();
    (void)router;
}
