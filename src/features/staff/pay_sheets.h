#pragma once

// The pay sheet of one employee ("Pay <name>": the breakdown since last
// paid and "Pay ₦…", which makes the payslip and asks whether the money was
// sent) and "Run Payroll" (every active employee with something to be paid,
// ticked, paid in one go). Opened through staff::openPaySheet and
// staff::openRunPayroll (staff_pages.h); declared here for their tests.

#include "core/widgets/bottom_sheet.h"
#include "features/staff/payroll_rules.h"
#include "shared/models/employee.h"
#include "shared/models/payslip.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QStringList>

#include <optional>

class AppButton;
class AppDatabase;
class QLabel;
class QVBoxLayout;
class SharedData;
struct Sale;

namespace staff {

// Reads the employees and their payslips from the service (when it can be
// reached) and tells the lists, so that a payment made on another computer
// is known here.
QCoro::Task<void> readPayrollNow(SharedData &data, QString bizId);

// The sales that can earn commission from `from` to `to`, read off the
// interface thread.
QCoro::Task<QList<Sale>> payPeriodSales(AppDatabase &store, QString bizId, DateTime from, DateTime to);

class PaySheet : public BottomSheet
{
    Q_OBJECT
public:
    PaySheet(QWidget *from, SharedData &data, const Employee &employee);
    // Reads the period's sales and shows the figures again with them.
    void loadSales();
    // The net shown on "NET PAY".
    QString netText() const;
    // The payslip the user asked to see, once the sheet has closed.
    std::optional<Payslip> payslipToShare() const { return m_share; }

    // When the employee was last paid and what it covered.
    QString lastPaidText() const;

private:
    void showFigures(const QList<Sale> &sales);
    void pay();

    SharedData &m_data;
    Employee m_employee;
    QList<Sale> m_sales;
    double m_net = 0;
    bool m_paying = false;
    std::optional<Payslip> m_share;
    QLabel *m_title;
    QLabel *m_period;
    QLabel *m_lastPaid;
    QVBoxLayout *m_figures;
    QLabel *m_note;
    AppButton *m_pay;
};

class RunPayrollSheet : public BottomSheet
{
    Q_OBJECT
public:
    struct Result
    {
        QList<Payslip> payslips;
        QStringList failedNames;
    };

    explicit RunPayrollSheet(QWidget *from, SharedData &data);
    // Reads the employees and the sales once and lists who is due.
    void load();
    bool isLoaded() const { return m_loaded; }
    const QList<PayrollLine> &lines() const { return m_lines; }
    // What the run made, once the sheet has closed.
    Result result() const { return m_result; }

    // Who was left out because a payslip of theirs waits to be confirmed.
    QString waitingNote() const;

private:
    // Lists who is due from the employees, payslips and sales as stored.
    QCoro::Task<void> listDue(QString bizId);
    void setLines(const QList<PayrollLine> &lines, const QList<std::pair<Employee, Payslip>> &waiting = {});
    void showTotal();
    void payAll();

    SharedData &m_data;
    QList<PayrollLine> m_lines;
    QLabel *m_waiting;
    bool m_loaded = false;
    bool m_processing = false;
    Result m_result;
    QLabel *m_due;
    QVBoxLayout *m_rows;
    QWidget *m_totalRow;
    QLabel *m_total;
    AppButton *m_pay;
};

// The text of the dialog after a run: the total due, the names that failed,
// and what to do once the money is sent.
QString runPayrollMessage(const QList<Payslip> &payslips, const QStringList &failedNames);

// The payslip's PDF in the preview over `from`; "Could not generate
// payslip." when it cannot be made.
QCoro::Task<void> sharePayslip(QWidget *from, SharedData &data, Payslip payslip);

} // namespace staff
