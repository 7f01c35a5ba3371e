#pragma once

// The pay rules of the staff screens without widgets: what an employee has
// earned since last paid, the lines of a payroll run and the sums of the
// payroll history.

#include "shared/models/employee.h"
#include "shared/models/payslip.h"
#include "shared/models/sale.h"
#include "shared/utils/date_time.h"

#include <QList>
#include <QString>

namespace staff {

// What one employee has earned from periodStart (last paid, else the day
// joined) to periodEnd, worked out the way a payslip is.
struct NetPay
{
    DateTime periodStart;
    DateTime periodEnd;
    PayslipFigures figures;
};

// The pay of `employee` up to `now`, with commission on the service lines
// the employee performed in the period's sales (voided sales earn nothing).
// Nothing is rounded; the net can be 0 or negative.
NetPay computeNetPay(const Employee &employee, const QList<Sale> &sales, const DateTime &now);

// A net pay for the pay sheet: formatNaira, with "-" in front when negative.
QString netPayText(double net);

// One row of a payroll run.
struct PayrollLine
{
    Employee employee;
    double net = 0;
    bool ticked = true;
};

// Whether the employee's last confirmed payslip covers the period up to the
// day of `now`: the basic salary counts in full in every payslip, so nothing
// more falls due until a later day.
bool paidUpToToday(const Employee &employee, const DateTime &now);

// The active employees, in the given order, who have more than 0 to be paid
// up to `now` and are not paid up to today, all ticked.
QList<PayrollLine> payrollLines(const QList<Employee> &employees, const QList<Sale> &sales, const DateTime &now);
// The number and the net sum of the ticked lines.
int tickedCount(const QList<PayrollLine> &lines);
double tickedTotal(const QList<PayrollLine> &lines);

// The payslips made in one period ("today", "week", "month", "year"),
// paid and pending alike, newest first, with their count and net sum.
struct PayrollHistory
{
    QList<Payslip> payslips;
    double totalNet = 0;
    int pending = 0;
};
PayrollHistory payrollHistory(const QList<Payslip> &payslips, const QString &period);

} // namespace staff
