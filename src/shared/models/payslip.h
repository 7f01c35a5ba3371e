#pragma once

#include "shared/models/employee.h"
#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace jsonread {
class FieldSource;
}

// One pay period of one employee. The figures are fixed when the payslip is
// made; afterwards only `paid` changes.
struct Payslip
{
    QString id;
    QString bizId;
    QString employeeId;
    QString employeeName;
    QString position;
    DateTime periodStart;
    DateTime periodEnd;
    double basicSalary = 0;
    QList<PayComponent> allowances;
    double commissionEarned = 0;
    double grossPay = 0;
    QList<PayComponent> deductions;
    double taxAmount = 0;
    double totalDeductions = 0;
    double netPay = 0;
    DateTime paidAt; // when the payslip was made
    bool paid = true;
    DateTime createdAt;

    // allowances and deductions must already be decoded from the row's JSON text.
    static Payslip fromJson(const QJsonObject &json);
    static Payslip fromFields(const jsonread::FieldSource &src);
    // The lists are given as lists of maps; the store encodes them as JSON text.
    QJsonObject toJson() const;
};

// The amounts of one payslip, worked out from the employee's pay settings and
// the value of the service lines the employee performed in the period.
// Nothing is rounded and nothing is held at 0: deductions above the gross
// pay give a negative net pay.
struct PayslipFigures
{
    double commissionEarned = 0;
    double grossPay = 0;
    double taxAmount = 0;
    double totalDeductions = 0;
    double netPay = 0;
};
PayslipFigures computePayslipFigures(const Employee &employee, double commissionBase);
