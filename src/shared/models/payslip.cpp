/*
 * Works out the amounts of a payslip and converts payslips to and from maps. computePayslipFigures
 * derives the figures from an employee's settings, while fromFields takes the stored figures as
 * they are, so a later change to the employee's pay does not alter a payslip loaded from its row.
 * fromJson forwards to fromFields, and toJson writes the first key name that fromFields lists for
 * each field.
 */
#include "shared/models/payslip.h"

#include "shared/models/json_read.h"

using namespace jsonread;

Payslip Payslip::fromFields(const jsonread::FieldSource &src)
{
    Payslip p;
    p.id = requireString(src, {"id"});
    p.bizId = string(src, {"biz_id", "bizId"});
    p.employeeId = string(src, {"employee_id", "employee", "employeeId"});
    p.employeeName = string(src, {"employee_name", "employeeName"});
    p.position = string(src, {"position"});
    p.periodStart = requireDateTime(src, {"period_start", "periodStart"});
    p.periodEnd = requireDateTime(src, {"period_end", "periodEnd"});
    p.basicSalary = number(src, {"basic_salary", "basicSalary"});
    p.allowances = lineList<PayComponent>(src, {"allowances"});
    p.commissionEarned = number(src, {"commission_earned", "commissionEarned"});
    p.grossPay = number(src, {"gross_pay", "grossPay"});
    p.deductions = lineList<PayComponent>(src, {"deductions"});
    p.taxAmount = number(src, {"tax_amount", "taxAmount"});
    p.totalDeductions = number(src, {"total_deductions", "totalDeductions"});
    p.netPay = number(src, {"net_pay", "netPay"});
    p.paidAt = requireDateTime(src, {"paid_at", "paidAt"});
    // Payslips from before payment confirmation existed were all paid.
    p.paid = flag(src, {"paid"}, true);
    p.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return p;
}

Payslip Payslip::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject Payslip::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"employee_id", employeeId},
        {"employee_name", employeeName},
        {"position", position},
        {"period_start", jsonwrite::dateTime(periodStart)},
        {"period_end", jsonwrite::dateTime(periodEnd)},
        {"basic_salary", basicSalary},
        {"allowances", PayComponent::listToJson(allowances)},
        {"commission_earned", commissionEarned},
        {"gross_pay", grossPay},
        {"deductions", PayComponent::listToJson(deductions)},
        {"tax_amount", taxAmount},
        {"total_deductions", totalDeductions},
        {"net_pay", netPay},
        {"paid_at", jsonwrite::dateTime(paidAt)},
        {"paid", jsonwrite::flag(paid)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

// Each figure builds on the ones before it, so the order of the steps matters. With a basic salary
// of 100000, allowances of 20000, 10 percent commission on 50000, 10 percent tax and own
// deductions of 3000, commission is 5000, gross 125000, tax 12500, total deductions 15500 and net
// pay 109500.
PayslipFigures computePayslipFigures(const Employee &employee, double commissionBase)
{
    PayslipFigures f;
    f.commissionEarned = commissionBase * (employee.commissionPercent / 100);
    f.grossPay = (employee.totalAllowances() + employee.basicSalary) + f.commissionEarned;
    // Tax is taken on the whole gross, allowances and commission included, before the employee's
    // own deductions. With tax off, taxPercent has no effect.
    f.taxAmount = employee.taxEnabled ? (employee.taxPercent / 100) * f.grossPay : 0.0;
    f.totalDeductions = employee.totalDeductions() + f.taxAmount;
    f.netPay = f.grossPay - f.totalDeductions;
    return f;
}
