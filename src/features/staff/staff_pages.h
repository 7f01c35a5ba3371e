#pragma once

// The staff sheets other staff pages open. The login sheets live with the
// staff list (staff_logins); the employee form and the pay sheets with the
// payroll pages (staff_pay). Each sheet stores what it changes itself and
// runs the refresh step; the opener only waits for it to close.

#include "shared/models/app_user.h"
#include "shared/models/employee.h"

#include <QCoro/QCoroFwd>

#include <optional>

class QWidget;
class SharedData;

namespace staff {

// "Grant App Access — <name>": a sign-in account for an employee who has none.
QCoro::Task<void> openGrantAppAccess(QWidget *from, SharedData &data, Employee employee);
// "Manage Login — <name>": role, position, home location, active flag and PIN.
QCoro::Task<void> openManageLogin(QWidget *from, SharedData &data, AppUser user);

// The employee form: "Edit Employee" with an employee, "Track Payroll" with
// a sign-in user who has no employee record yet.
QCoro::Task<void> openEmployeeForm(QWidget *from, SharedData &data, std::optional<Employee> employee,
                                   std::optional<AppUser> user = std::nullopt);
// The pay sheet of one employee.
QCoro::Task<void> openPaySheet(QWidget *from, SharedData &data, Employee employee);
// "Run Payroll" for every active employee with something to be paid.
QCoro::Task<void> openRunPayroll(QWidget *from, SharedData &data);

} // namespace staff
