#include "features/staff/staff_pages.h"

#include <QCoro/QCoroTask>

// Stand-ins until the employee form and the pay sheets exist.
namespace staff {

QCoro::Task<void> openEmployeeForm(QWidget *, SharedData &, std::optional<Employee>, std::optional<AppUser>)
{
    co_return;
}

QCoro::Task<void> openPaySheet(QWidget *, SharedData &, Employee)
{
    co_return;
}

QCoro::Task<void> openRunPayroll(QWidget *, SharedData &)
{
    co_return;
}

} // namespace staff
