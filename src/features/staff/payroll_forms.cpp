/*
 * Turns a stored employee into the texts of an edit form and builds the employee to save from
 * those texts again, with a few small helpers for the screens around the form. Amounts make a
 * lossy round trip: amountFieldText shows them without decimals, and amountFromField gives the
 * stored value back while the text still matches. So buildEmployee needs the same employee that
 * employeeFormStart was given, or the decimals of untouched fields are lost. Nothing here keeps
 * state or writes to a store.
 */
#include "features/staff/payroll_forms.h"

#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/number_text.h"

#include <cmath>

namespace staff {

QString amountFieldText(double amount)
{
    // NaN and infinity have no whole number for llround to give, so they show as 0.
    return std::isfinite(amount) ? groupedDigits(QString::number(std::llround(amount))) : QStringLiteral("0");
}

double amountFromField(const QString &text, std::optional<double> stored)
{
    const QString typed = text.trimmed();
    // Grouping is stripped from both sides, so "150,000" and "150000" count as the same text. A
    // stored tax of 7.25 shows as "7"; left untouched, it is saved as 7.25 and not as 7.
    if (stored && withoutGrouping(typed) == withoutGrouping(amountFieldText(*stored)))
        return *stored;
    const double value = parseAmount(typed);
    // Keeps NaN and infinity out of the employee record and the pay sums built on it.
    return std::isfinite(value) ? value : 0;
}

EmployeeFormInput employeeFormStart(const std::optional<Employee> &employee, const std::optional<AppUser> &user,
                                    const DateTime &now)
{
    EmployeeFormInput in;
    // For a new employee, the fields not set here keep the defaults of EmployeeFormInput: monthly
    // pay, full time, active, tax off. The salary text stays empty, which reads as 0.
    if (!employee) {
        if (user) {
            in.name = user->name;
            in.phone = user->phone;
        }
        in.dateJoined = now;
        in.commissionText = QStringLiteral("0");
        in.taxText = QStringLiteral("0");
        return in;
    }
    const Employee &e = *employee;
    in.name = e.name;
    in.phone = e.phone.value_or(QString());
    in.position = e.position;
    in.dateJoined = e.dateJoined;
    in.payFrequency = e.payFrequency;
    in.salaryText = amountFieldText(e.basicSalary);
    in.allowances = e.allowances;
    in.deductions = e.deductions;
    in.commissionText = amountFieldText(e.commissionPercent);
    in.taxEnabled = e.taxEnabled;
    in.taxText = amountFieldText(e.taxPercent);
    in.active = e.isActive;
    in.address = e.address;
    in.emergencyContactName = e.emergencyContactName;
    in.emergencyContactPhone = e.emergencyContactPhone;
    in.idNumber = e.idNumber;
    in.employmentType = e.employmentType;
    in.photoUrl = e.photoUrl;
    return in;
}

bool showsMoreDetails(const Employee &e)
{
    return !e.address.isEmpty() || !e.emergencyContactName.isEmpty() || !e.idNumber.isEmpty()
        || !e.photoUrl.isEmpty() || e.employmentType != Employee::typeFullTime;
}

Employee buildEmployee(const EmployeeFormInput &in, const QString &bizId, const std::optional<Employee> &editing,
                       const std::optional<AppUser> &user, const DateTime &now)
{
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("Enter a name"));
    Employee e;
    if (editing) {
        // Starting from a copy keeps whatever the form does not carry, such as lastPaidAt, from
        // which the next pay period starts. The assignments below overwrite the rest.
        e = *editing;
    } else {
        e.id = generateId();
        e.createdAt = now;
        e.lastPaidAt = std::nullopt;
        if (user)
            e.linkedUserId = user->id;
    }
    e.bizId = bizId;
    e.name = name;
    const QString phone = in.phone.trimmed();
    // A blank phone is stored as no value; employeeFormStart turns that back into an empty text.
    e.phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
    e.position = in.position.trimmed();
    // A new employee starts active, whatever the input says.
    e.isActive = editing ? in.active : true;
    e.dateJoined = in.dateJoined;
    e.payFrequency = in.payFrequency;
    // Gives amountFromField the amount before the edit. For a new employee there is none, so the
    // text is parsed as typed.
    const auto was = [&](double Employee::*field) {
        return editing ? std::optional<double>((*editing).*field) : std::nullopt;
    };
    e.basicSalary = amountFromField(in.salaryText, was(&Employee::basicSalary));
    e.allowances = in.allowances;
    e.deductions = in.deductions;
    e.commissionPercent = amountFromField(in.commissionText, was(&Employee::commissionPercent));
    e.taxEnabled = in.taxEnabled;
    e.taxPercent = amountFromField(in.taxText, was(&Employee::taxPercent));
    e.updatedAt = now;
    e.address = in.address.trimmed();
    e.emergencyContactName = in.emergencyContactName.trimmed();
    e.emergencyContactPhone = in.emergencyContactPhone.trimmed();
    e.idNumber = in.idNumber.trimmed();
    e.employmentType = in.employmentType;
    e.photoUrl = in.photoUrl;
    return e;
}

std::optional<PayComponent> payComponent(const QString &name, const QString &amountText)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return PayComponent{trimmed, amountFromField(amountText)};
}

QString appAccessCaption(const Employee &employee, const QList<AppUser> &users)
{
    if (!employee.linkedUserId)
        return QStringLiteral("📱 Grant App Access");
    for (const AppUser &u : users) {
        // A linked login that is not in `users` falls through to the caption without a name.
        if (u.id == *employee.linkedUserId)
            return QStringLiteral("Manage Login (") + u.name + QStringLiteral(")");
    }
    return QStringLiteral("Manage Login");
}

QList<Payslip> recentPayslips(const QList<Payslip> &payslips, const QString &employeeId)
{
    QList<Payslip> out;
    for (const Payslip &p : payslips) {
        // Takes the first five matches as they come and does not sort, so the caller's order
        // decides which ones count as recent.
        if (p.employeeId == employeeId && out.size() < 5)
            out.append(p);
    }
    return out;
}

} // namespace staff
