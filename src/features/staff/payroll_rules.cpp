/*
 * Decides who is owed pay, how much and for which period, and words the sentences that the pay
 * dialogs show. The functions keep no state and work on the lists handed to them. payStanding
 * sorts an employee's payslips into last paid and waiting, and the run functions build on it:
 * payrollLines makes the list, and recheckTicked applies the waiting and date rules again to newer
 * data just before payment. The start of a period, lastPaidAt or else dateJoined, must be worked
 * out alike in computeNetPay and payStanding, or a waiting payslip would not be recognised.
 */
#include "features/staff/payroll_rules.h"

#include "shared/models/sale_figures.h"
#include "shared/utils/helpers.h"
#include "shared/utils/number_text.h"

#include <QStringList>

#include <algorithm>

namespace staff {

NetPay computeNetPay(const Employee &employee, const QList<Sale> &sales, const DateTime &now)
{
    NetPay pay;
    // Joined 1 Nov and not yet paid: the period starts on 1 Nov. Once paid on 16 Dec, the next one
    // starts at that very time, so periods follow on without a gap.
    pay.periodStart = employee.lastPaidAt.value_or(employee.dateJoined);
    pay.periodEnd = now;
    // Voided sales are taken out before the commission base is worked out, so callers can pass the
    // sales as stored.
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
    // Rounds as formatNaira does, so "−₦0" never shows for a few kobo.
    const bool negative = net < 0 && formatNaira(net) != formatNaira(0);
    return negative ? QStringLiteral("\u2212") + formatNaira(net) : formatNaira(net);
}

bool paidUpToToday(const Employee &employee, const DateTime &now)
{
    // Compares days, not times: someone paid at 09:00 is paid up at 18:00 the same day and no
    // longer so the next day. A last payment dated after `now` also counts as paid up.
    return employee.lastPaidAt && employee.lastPaidAt->date() >= now.date();
}

PayStanding payStanding(const Employee &employee, const QList<Payslip> &payslips)
{
    PayStanding standing;
    const DateTime start = employee.lastPaidAt.value_or(employee.dateJoined);
    for (const Payslip &payslip : payslips) {
        if (payslip.employeeId != employee.id)
            continue;
        if (payslip.paid) {
            // The latest periodEnd wins, whatever the order of the list; of two equal ones the
            // first is kept.
            if (!standing.lastPaid || standing.lastPaid->periodEnd < payslip.periodEnd)
                standing.lastPaid = payslip;
        } else if (payslip.periodStart == start) {
            // An unconfirmed payslip blocks only the period it was made for. Once lastPaidAt moves
            // on, its periodStart no longer equals the start and it stops counting as waiting.
            standing.waiting = payslip;
        }
    }
    return standing;
}

QString lastPaidText(const Employee &employee, const PayStanding &standing)
{
    if (!employee.lastPaidAt)
        return QStringLiteral("Not paid yet");
    QString text = QStringLiteral("Last paid ") + formatDate(*employee.lastPaidAt);
    // The payslip whose confirmation moved the date says what it covered.
    if (standing.lastPaid && standing.lastPaid->periodEnd.date() == employee.lastPaidAt->date())
        text += QStringLiteral(" for ") + formatDate(standing.lastPaid->periodStart) + QStringLiteral(" — ")
              + formatDate(standing.lastPaid->periodEnd);
    return text;
}

QString waitingText(const Payslip &payslip)
{
    return QStringLiteral("A ") + formatNaira(payslip.netPay) + QStringLiteral(" payslip for ")
         + formatDate(payslip.periodStart) + QStringLiteral(" — ") + formatDate(payslip.periodEnd)
         + QStringLiteral(" waits to be confirmed.");
}

bool periodAlreadyPaid(const Employee &employee, const DateTime &now)
{
    if (!employee.lastPaidAt)
        return false;
    const QDate paid = employee.lastPaidAt->date();
    // The monthly rule is the fallback for any frequency other than the two below. Paid on 16 Nov,
    // the period is over on 16 Dec: 15 Dec still gives true, 16 Dec gives false. In shorter months
    // addMonths takes the last day, so 31 Jan leads to the end of February.
    QDate periodOver = paid.addMonths(1);
    if (employee.payFrequency == Employee::frequencyWeekly)
        periodOver = paid.addDays(7);
    else if (employee.payFrequency == Employee::frequencyBiweekly)
        periodOver = paid.addDays(14);
    return now.date() < periodOver;
}

QString payAgainText(const QList<std::pair<QString, QString>> &paid)
{
    QStringList lines;
    // The sentence follows a name and a colon, so its first letter is made small: "Last paid 16
    // Dec 2026" becomes "last paid 16 Dec 2026."
    for (const auto &[name, lastPaid] : paid)
        lines << name + QStringLiteral(": ") + lastPaid.left(1).toLower() + lastPaid.mid(1) + QStringLiteral(".");
    return lines.join(u'\n')
         + QStringLiteral("\n\nA new payslip pays the basic salary in full again, however short the time since. "
                          "Pay again?");
}

QList<PayrollLine> payrollLines(const QList<Employee> &employees, const QList<Sale> &sales, const DateTime &now,
                                const QList<Payslip> &payslips)
{
    QList<PayrollLine> lines;
    for (const Employee &employee : employees) {
        if (!employee.isActive || paidUpToToday(employee, now))
            continue;
        const PayStanding standing = payStanding(employee, payslips);
        // Left out here and reported by waitingPayslips, so that the screen can say why the name
        // is absent.
        if (standing.waiting)
            continue;
        // The same sales serve all employees, so they must reach back to the earliest period start
        // among them; computeNetPay narrows them to each one's own period.
        const double net = computeNetPay(employee, sales, now).figures.netPay;
        // A net of 0 or less makes no line. One paid less than a pay period ago does, but is
        // marked so that the user is asked first.
        if (net > 0)
            lines.append({employee, net, true, periodAlreadyPaid(employee, now), lastPaidText(employee, standing)});
    }
    return lines;
}

QList<std::pair<Employee, Payslip>> waitingPayslips(const QList<Employee> &employees, const QList<Payslip> &payslips)
{
    QList<std::pair<Employee, Payslip>> out;
    for (const Employee &employee : employees) {
        if (!employee.isActive)
            continue;
        if (const std::optional<Payslip> waiting = payStanding(employee, payslips).waiting)
            out.append({employee, *waiting});
    }
    return out;
}

PayrollRecheck recheckTicked(const QList<PayrollLine> &lines, const QList<Employee> &employeesNow,
                             const QList<Payslip> &payslipsNow, const DateTime &now)
{
    PayrollRecheck out;
    for (const PayrollLine &line : lines) {
        if (!line.ticked)
            continue;
        const auto found = std::find_if(employeesNow.cbegin(), employeesNow.cend(),
                                        [&line](const Employee &e) { return e.id == line.employee.id; });
        // No longer on this computer's list: paid as the list knew them.
        const Employee employee = found != employeesNow.cend() ? *found : line.employee;
        const PayStanding standing = payStanding(employee, payslipsNow);
        // Checked before the dates, so that the text names the payslip to confirm and not the
        // payment before it.
        if (standing.waiting) {
            out.paidMeanwhile.append({employee.name, waitingText(*standing.waiting)});
            continue;
        }
        // Any change of lastPaidAt since the list was made means that the line's net covers a
        // period that is no longer the one due.
        if (employee.lastPaidAt != line.employee.lastPaidAt || paidUpToToday(employee, now)) {
            out.paidMeanwhile.append({employee.name, lastPaidText(employee, standing)});
            continue;
        }
        // The employee as stored now goes on to be paid, not the copy in the line. Those added to
        // askAgain are in toPay as well, so the caller has to ask before paying toPay.
        out.toPay.append(employee);
        if (periodAlreadyPaid(employee, now))
            out.askAgain.append({employee.name, lastPaidText(employee, standing)});
    }
    return out;
}

QString paidMeanwhileText(const QList<std::pair<QString, QString>> &paid, int othersLeft)
{
    QStringList lines;
    for (const auto &[name, standing] : paid) {
        // The two kinds of text end differently: waitingText has its full stop, lastPaidText has
        // none. The check below avoids a double one.
        QString text = standing.left(1).toLower() + standing.mid(1);
        if (!text.endsWith(u'.'))
            text += u'.';
        lines << name + QStringLiteral(": ") + text;
    }
    // With others left the text ends in a question, with none it ends in a statement, so the
    // dialog's buttons have to follow othersLeft too.
    const QString next = othersLeft > 0
                           ? QStringLiteral(" Pay the ") + countedNoun(othersLeft, QStringLiteral("other employee"))
                                 + QStringLiteral(" still ticked?")
                           : QStringLiteral(" Nobody was paid now; the list shows who is still due.");
    return lines.join(u'\n') + QStringLiteral("\n\nPaid since this list was made, so left out of this run.") + next;
}

int tickedCount(const QList<PayrollLine> &lines)
{
    return int(std::count_if(lines.begin(), lines.end(), [](const PayrollLine &l) { return l.ticked; }));
}

double tickedTotal(const QList<PayrollLine> &lines)
{
    double total = 0;
    for (const PayrollLine &line : lines) {
        // Adds the nets as they were when the list was made, unrounded. Ticked lines of 60,000 and
        // 45,000 with an unticked one of 30,000 give 105,000.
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
        // Pending payslips count towards the sum too, so it is not the money already confirmed as
        // paid.
        history.totalNet += payslip.netPay;
        if (!payslip.paid)
            ++history.pending;
    }
    // The comparison is turned round to put the newest first. The sort is stable, so payslips with
    // the same paidAt, as a run may make, keep their given order and do not jump about between
    // refreshes.
    std::stable_sort(history.payslips.begin(), history.payslips.end(),
                     [](const Payslip &a, const Payslip &b) { return b.paidAt < a.paidAt; });
    return history;
}

} // namespace staff
