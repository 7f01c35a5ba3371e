#pragma once

// The rules of the employee form and the pay sheets without widgets: what
// the form shows for an employee, the employee it saves, and how a money or
// percent field is read.

#include "shared/models/app_user.h"
#include "shared/models/employee.h"
#include "shared/models/payslip.h"

#include <QList>
#include <QString>

#include <optional>

namespace staff {

// What a money or percent field shows for a stored amount: whole numbers,
// grouped as the field groups what is typed ("50,000" for 50,000.50).
QString amountFieldText(double amount);
// What a money or percent field stands for. While its text is still the one
// shown for `stored`, the stored amount with its decimals; otherwise the
// amount as typed in everyday form ("150,000" is 150000); 0 when empty.
double amountFromField(const QString &text, std::optional<double> stored = std::nullopt);

// The employee form's state, as typed.
struct EmployeeFormInput
{
    QString name;
    QString phone;
    QString position;
    DateTime dateJoined;
    QString payFrequency = Employee::frequencyMonthly;
    QString salaryText;
    QList<PayComponent> allowances;
    QList<PayComponent> deductions;
    QString commissionText;
    bool taxEnabled = false;
    QString taxText;
    bool active = true;
    QString address;
    QString emergencyContactName;
    QString emergencyContactPhone;
    QString idNumber;
    QString employmentType = Employee::typeFullTime;
    QString photoUrl;
};

// The form's first state: the employee's, else the login's name and phone.
EmployeeFormInput employeeFormStart(const std::optional<Employee> &employee, const std::optional<AppUser> &user,
                                    const DateTime &now);
// Whether the form opens with its further details shown.
bool showsMoreDetails(const Employee &employee);
// The employee to save: the edited one (its id, creation, login link and
// last paid time kept) or a new one linked to `user` when given. Throws
// AppError("Enter a name") for a blank name.
Employee buildEmployee(const EmployeeFormInput &input, const QString &bizId, const std::optional<Employee> &editing,
                       const std::optional<AppUser> &user, const DateTime &now);

// A pay component typed into the "Add Allowance"/"Add Deduction" dialog;
// none while the trimmed name is empty. An empty amount is 0.
std::optional<PayComponent> payComponent(const QString &name, const QString &amountText);

// The "APP ACCESS" button's caption for the employee's login (none stored
// here: "Manage Login").
QString appAccessCaption(const Employee &employee, const QList<AppUser> &users);

// The employee's first five payslips of `payslips` (newest first).
QList<Payslip> recentPayslips(const QList<Payslip> &payslips, const QString &employeeId);

} // namespace staff
