#include "features/staff/payroll_rules.h"

#include "shared/models/sale_figures.h"
#include "shared/utils/helpers.h"

#include <algorithm>

namespace staff {

NetPay computeNetPay(const Employee &employee, const QList<Sale> &sales, const DateTime &now)
{
    NetPay pay;
    pay.periodStart = employee.lastPaidAt.value_or(employee.dateJoined);
    pay.periodEnd = now;
    QList<Sale> live;
    live.reserve(sales.size());
    for (const Sale &sale : sales) {
        if (!sale.voided)
            live.append(sale);
    }
    const double base = serviceCommissionBase(live, pay.periodStart, employee.id, pay.periodEnd);
    pay.figures = computePayslipFigures(employee, base);
    return pay;
}

QString netPayText(double net)
{
    // Rounds as formatNaira does, so "-₦0" never shows for a few kobo.
    const bool negative = net < 0 && formatNaira(net) != formatNaira(0);
    return negative ? QStringLiteral("-") + formatNaira(net) : formatNaira(net);
}

bool paidUpToToday(const Employee &employee, const DateTime &now)
{
    return employee.lastPaidAt && employee.lastPaidAt->date() >= now.date();
}

QList<PayrollLine> payrollLines(const QList<Employee> &employees, const QList<Sale> &sales, const DateTime &now)
{
    QList<PayrollLine> lines;
    for (const Employee &employee : employees) {
        if (!employee.isActive || paidUpToToday(employee, now))
            continue;
        const double net = computeNetPay(employee, sales, now).figures.netPay;
        if (net > 0)
            lines.append({employee, net, true});
    }
    return lines;
}

int tickedCount(const QList<PayrollLine> &lines)
{
    return int(std::count_if(lines.begin(), lines.end(), [](const PayrollLine &l) { return l.ticked; }));
}

double tickedTotal(const QList<PayrollLine> &lines)
{
    double total = 0;
    for (const PayrollLine &line : lines) {
        if (line.ticked)
            total += line.net;
    }
    return total;
}

PayrollHistory payrollHistory(const QList<Payslip> &payslips, const QString &period)
{
    PayrollHistory history;
    for (const Payslip &payslip : payslips) {
        if (!isInPeriod(payslip.paidAt, period))
            continue;
        history.payslips.append(payslip);
        history.totalNet += payslip.netPay;
        if (!payslip.paid)
            ++history.pending;
    }
    std::stable_sort(history.payslips.begin(), history.payslips.end(),
                     [](const Payslip &a, const Payslip &b) { return b.paidAt < a.paidAt; });
    return history;
}

} // namespace staff
