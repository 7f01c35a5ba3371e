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

#include <optional>
#include <utility>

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

// What an employee's payslips say of their pay so far.
struct PayStanding
{
    // The newest confirmed payslip: when they were last paid, and for what.
    std::optional<Payslip> lastPaid;
    // A payslip made for the period now due and not yet confirmed: the
    // store makes no second one for that period.
    std::optional<Payslip> waiting;
};
PayStanding payStanding(const Employee &employee, const QList<Payslip> &payslips);

// "Last paid 16 Dec 2026 for 16 Nov 2026 — 16 Dec 2026"; "Last paid
// 16 Dec 2026" when that payslip is not on this computer; "Not paid yet".
QString lastPaidText(const Employee &employee, const PayStanding &standing);
// "A ₦60,000 payslip for 16 Nov 2026 — 16 Dec 2026 waits to be confirmed."
QString waitingText(const Payslip &payslip);

// Whether a payslip made at `now` pays for time already paid: the
// employee was last paid less than one pay period (weekly, every two weeks
// or monthly) before. The basic salary counts in full in every payslip.
bool periodAlreadyPaid(const Employee &employee, const DateTime &now);
// The question asked before paying such employees again: for each its
// name and lastPaidText.
QString payAgainText(const QList<std::pair<QString, QString>> &paid);

// One row of a payroll run.
struct PayrollLine
{
    Employee employee;
    double net = 0;
    bool ticked = true;
    // Last paid less than a pay period ago: asked about before paying.
    bool alreadyPaid = false;
    QString lastPaid; // lastPaidText
};

// Whether the employee's last confirmed payslip covers the period up to the
// day of `now`: the basic salary counts in full in every payslip, so nothing
// more falls due until a later day.
bool paidUpToToday(const Employee &employee, const DateTime &now);

// The active employees, in the given order, who have more than 0 to be paid
// up to `now`, are not paid up to today and have no payslip of the period
// waiting to be confirmed (`payslips`, the business's), all ticked.
QList<PayrollLine> payrollLines(const QList<Employee> &employees, const QList<Sale> &sales, const DateTime &now,
                                const QList<Payslip> &payslips = {});
// The employees left out of a run because a payslip of theirs waits to be
// confirmed, with it, in the given order.
QList<std::pair<Employee, Payslip>> waitingPayslips(const QList<Employee> &employees, const QList<Payslip> &payslips);
// What Pay on a Run Payroll list finds when it is pressed, from the
// employees and payslips as they stand then (read again from the service
// when it can be reached): the list may be older than a payment made since.
struct PayrollRecheck
{
    // The ticked employees still due, as stored now.
    QList<Employee> toPay;
    // Of those, the ones paid less than a pay period ago (name and
    // lastPaidText): asked about before paying.
    QList<std::pair<QString, QString>> askAgain;
    // Ticked employees paid since the list was made, or whose payslip for
    // the period now waits to be confirmed (name and what stands now):
    // left out of the run.
    QList<std::pair<QString, QString>> paidMeanwhile;
};
PayrollRecheck recheckTicked(const QList<PayrollLine> &lines, const QList<Employee> &employeesNow,
                             const QList<Payslip> &payslipsNow, const DateTime &now);
// The "Already Paid" text for those left out: each name with what stands
// now, then what happens to the others still ticked (`othersLeft`).
QString paidMeanwhileText(const QList<std::pair<QString, QString>> &paid, int othersLeft);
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
