#include "features/staff/staff_pages.h"

#include <QCoro/QCoroTask>

// Stand-ins until the login sheets exist.
namespace staff {

QCoro::Task<void> openGrantAppAccess(QWidget *, SharedData &, Employee)
{
    co_return;
}

QCoro::Task<void> openManageLogin(QWidget *, SharedData &, AppUser)
{
    co_return;
}

} // namespace staff
