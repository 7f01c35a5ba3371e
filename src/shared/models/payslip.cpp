#include "shared/models/payslip.h"

#include "shared/models/json_read.h"

using namespace jsonread;

Payslip Payslip::fromJson(const QJsonObject &json)
{
    Payslip p;
    p.id = requireString(json, {"id"});
    p.bizId = string(json, {"biz_id", "bizId"});
    p.employeeId = string(json, {"employee_id", "employee", "employeeId"});
    p.employeeName = string(json, {"employee_name", "employeeName"});
    p.position = string(json, {"position"});
    p.periodStart = requireDateTime(json, {"period_start", "periodStart"});
    p.periodEnd = requireDateTime(json, {"period_end", "periodEnd"});
    p.basicSalary = number(json, {"basic_salary", "basicSalary"});
    p.allowances = PayComponent::listFromJson(objectList(json, {"allowances"}));
    p.commissionEarned = number(json, {"commission_earned", "commissionEarned"});
    p.grossPay = number(json, {"gross_pay", "grossPay"});
    p.deductions = PayComponent::listFromJson(objectList(json, {"deductions"}));
    p.taxAmount = number(json, {"tax_amount", "taxAmount"});
    p.totalDeductions = number(json, {"total_deductions", "totalDeductions"});
    p.netPay = number(json, {"net_pay", "netPay"});
    p.paidAt = requireDateTime(json, {"paid_at", "paidAt"});
    // Payslips from before payment confirmation existed were all paid.
    p.paid = flag(json, {"paid"}, true);
    p.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return p;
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

PayslipFigures computePayslipFigures(const Employee &employee, double commissionBase)
{
    PayslipFigures f;
    f.commissionEarned = commissionBase * (employee.commissionPercent / 100);
    f.grossPay = (employee.totalAllowances() + employee.basicSalary) + f.commissionEarned;
    f.taxAmount = employee.taxEnabled ? (employee.taxPercent / 100) * f.grossPay : 0.0;
    f.totalDeductions = employee.totalDeductions() + f.taxAmount;
    f.netPay = f.grossPay - f.totalDeductions;
    return f;
}
