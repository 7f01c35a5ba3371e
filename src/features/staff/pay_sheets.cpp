// The pay sheet of one employee and "Run Payroll". Both work out the pay
// from the sales of the pay period (read off the interface thread), and the
// store makes and confirms the payslips.

#include "features/staff/pay_sheets.h"
#include "features/staff/staff_pages.h"
#include "shared/utils/number_text.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tappable_frame.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/reports/business_document_pages.h"
#include "features/staff/payroll_rules.h"
#include "features/staff/payroll_style.h"
#include "features/staff/payroll_widgets.h"
#include "shared/models/business.h"
#include "shared/models/payslip.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString percentText(double percent)
{
    return QString::number(std::llround(percent));
}

// Takes a deduction as a positive amount and puts the sign in front itself, whatever the value.
// Passing an amount already negated would show two signs.
QString minus(double amount)
{
    return QStringLiteral("\u2212") + formatNaira(amount);
}

// Asks over `over` before paying again those of `paid` (name, last paid)
// paid less than a pay period ago: true for "Pay Again". The caller checks
// it is still shown.
QCoro::Task<bool> askPayAgain(QWidget *over, QList<std::pair<QString, QString>> paid)
{
    // The question and its answers are built as locals of the coroutine, so they outlive the wait
    // for the user's choice.
    const QString question = staff::payAgainText(paid);
    const QString title = QStringLiteral("Already Paid");
    const QList<QPair<QString, QString>> answers = {{QStringLiteral("cancel"), QStringLiteral("Cancel")},
                                                    {QStringLiteral("again"), QStringLiteral("Pay Again")}};
    const QString again = co_await payrollui::askChoice(over, title, question, answers);
    // Just the key "again" counts as consent; whatever else the dialog gives back is taken as a
    // refusal.
    co_return again == QLatin1String("again");
}

// A row of Run Payroll, one control: a tap anywhere on it, or Space or
// Enter while it has the keys, turns its tick over. The row is the Tab stop
// and shows the ring, not the box inside it (which a click still turns).
TappableFrame *payrollLineRow(QCheckBox *box, const QString &name)
{
    // The row does not turn the tick itself: it toggles the box, whose toggled signal setLines
    // listens to, so a tap on the row and a click on the box take the same path. The caller must
    // put the box in the row's layout, as it has no parent here.
    auto *row = new TappableFrame([box] { box->toggle(); });
    row->setObjectName(QStringLiteral("payRow"));
    row->setAccessibleName(name);
    row->setRing(payrollStyle::rowRadius);
    box->setFocusPolicy(Qt::NoFocus);
    return row;
}

// readPayrollNow, then `employee` as stored now.
QCoro::Task<Employee> payeeAsServiceHolds(SharedData &data, QString bizId, Employee employee)
{
    // The read has to finish before the loop below, or the employee returned could carry an old
    // last-paid date and the caller would decide on it.
    co_await staff::readPayrollNow(data, bizId);
    for (const Employee &stored : data.store().getEmployees(bizId)) {
        if (stored.id == employee.id)
            co_return stored;
    }
    // Not in the store's list: the copy passed in is returned unchanged, so the caller always has
    // an employee to work with.
    co_return employee;
}

} // namespace

namespace staff {

QCoro::Task<void> readPayrollNow(SharedData &data, QString bizId)
{
    // The two lists that decide whether someone may be paid: employees carry the last-paid date,
    // payslips show who has one still waiting.
    const QList<AppDatabase::FreshList> lists{AppDatabase::FreshList::Employees,
                                                AppDatabase::FreshList::Payslips};
    // The providers are refreshed only when the read reports true. Otherwise they stay as they are
    // and callers go on with what the store already holds.
    if (co_await data.store().readFromServiceNow(bizId, lists))
        data.refreshChanged();
}

QCoro::Task<QList<Sale>> payPeriodSales(AppDatabase &store, QString bizId, DateTime from, DateTime to)
{
    // The id and dates are held by value for the length of the wait, but the store is a reference
    // and must outlive the read.
    co_return co_await store.getSalesOffThread(bizId, from, to);
}

// --- the pay sheet ---

PaySheet::PaySheet(QWidget *from, SharedData &data, const Employee &employee)
    : BottomSheet(from, sheetShare::deviceCapture), m_data(data), m_employee(employee)
{
    setObjectName(QStringLiteral("paySheet"));
    payrollStyle::scope(body());
    m_title = payrollui::label(QStringLiteral("Pay ") + employee.name, QStringLiteral("sheetTitle"), body());
    m_period = payrollui::label(QString(), QStringLiteral("sheetSubtitle"), body());
    m_lastPaid = payrollui::label(QString(), QStringLiteral("lastPaid"), body());
    m_lastPaid->setWordWrap(true);
    contentLayout()->addWidget(m_title);
    contentLayout()->addWidget(m_period);
    contentLayout()->addWidget(m_lastPaid);

    auto *scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("payrollScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("payrollScrollHost"));
    auto *hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    // Hands back the panel's layout through m_figures. showFigures clears and fills that layout,
    // so this has to come before the first call to it at the end of the constructor.
    hostLayout->addWidget(payrollui::figuresPanel(host, &m_figures));
    hostLayout->addStretch(1);
    scroll->setWidget(host);
    // The stretch gives spare height to the figures, so a long list of allowances and deductions
    // scrolls between the title and the buttons.
    contentLayout()->addWidget(scroll, 1);

    m_note = payrollui::label(
        QStringLiteral("Nothing to pay yet — set a basic salary, allowance or commission in Edit first."),
        QStringLiteral("fieldNote"), body());
    contentLayout()->addWidget(m_note);
    m_pay = new AppButton(QString(), AppButtonVariant::primary, body());
    m_pay->setObjectName(QStringLiteral("payButton"));
    m_pay->setButtonHeight(52);
    contentLayout()->addWidget(m_pay);
    setPrimaryButton(m_pay);
    connect(m_pay, &QPushButton::clicked, this, &PaySheet::pay);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    cancel->setObjectName(QStringLiteral("payCancel"));
    contentLayout()->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });

    // A payslip made or confirmed elsewhere changes what the sheet says.
    connect(&m_data.payslipsProvider(), &SharedValue::changed, this, [this] { showFigures(m_sales); });
    // Draws the sheet at once with no sales, so any commission is worked out from none until
    // loadSales brings the period's sales in.
    showFigures(QList<Sale>());
}

// Returns the label's own text, so it is whatever was last written there, be it by showFigures or
// by pay.
QString PaySheet::lastPaidText() const
{
    return m_lastPaid->text();
}

// Fills the sheet in two steps: first the employee as now stored, with the sales already held,
// then the sales of that employee's pay period. Without a current business it does nothing and the
// opening figures stay.
void PaySheet::loadSales()
{
    const std::optional<Business> &business = m_data.businessProvider();
    if (!business)
        return;
    // The sheet can be destroyed during either wait, so `self` is tested after each one before a
    // member is touched. The business id is copied for the same span.
    runAction(this, [this, bizId = business->id](QPointer<QWidget> self) -> QCoro::Task<> {
        const Employee employee = co_await payeeAsServiceHolds(m_data, bizId, m_employee);
        if (!self)
            co_return;
        m_employee = employee;
        showFigures(m_sales);
        // Only the period's start and end are used from this result, so an empty sales list is
        // enough. It must follow the update of m_employee, whose last payment may have moved the
        // period.
        const NetPay pay = computeNetPay(m_employee, {}, nowLocal());
        const QList<Sale> sales = co_await payPeriodSales(m_data.store(), bizId, pay.periodStart, pay.periodEnd);
        if (!self)
            co_return;
        showFigures(sales);
    });
}

// Redraws the whole sheet from m_employee, the given sales and the current payslips. The
// constructor, loadSales, pay and the payslips' change signal all come through here, so the net,
// the note and the button are set together.
void PaySheet::showFigures(const QList<Sale> &sales)
{
    // Kept so that a later redraw, for a changed payslip or a newer employee, can reuse the sales
    // without reading them again.
    m_sales = sales;
    const DateTime now = nowLocal();
    const NetPay pay = computeNetPay(m_employee, sales, now);
    // pay() and netText() read this value, so the amount tested before paying is the one last
    // shown.
    m_net = pay.figures.netPay;
    const PayslipFigures &f = pay.figures;
    m_period->setText(QStringLiteral("Period: ") + formatDate(pay.periodStart) + QStringLiteral(" — ")
                      + formatDate(pay.periodEnd));
    const PayStanding standing = payStanding(m_employee, m_data.payslipsProvider().value());
    m_lastPaid->setText(staff::lastPaidText(m_employee, standing));
    // The kind is set to empty as well as to "payHeed", so the highlight goes away if a redraw
    // finds that it no longer applies.
    ui::setKind(m_lastPaid, periodAlreadyPaid(m_employee, now) ? QStringLiteral("payHeed") : QString());
    // The rows are rebuilt from nothing on each call; without the clearing, every redraw would add
    // a second set below the first.
    ui::clearLayout(m_figures);
    payrollui::addFigure(m_figures, QStringLiteral("Basic Salary"), formatNaira(m_employee.basicSalary));
    for (const PayComponent &a : m_employee.allowances)
        payrollui::addFigure(m_figures, a.name, formatNaira(a.amount));
    // Commission has a row only above 0 percent, and tax further down only when switched on.
    // Allowances and deductions are listed one by one whatever their amount.
    if (m_employee.commissionPercent > 0)
        payrollui::addFigure(m_figures,
                             QStringLiteral("Commission (") + percentText(m_employee.commissionPercent)
                                 + QStringLiteral("%)"),
                             formatNaira(f.commissionEarned));
    payrollui::addDivider(m_figures);
    payrollui::addFigure(m_figures, QStringLiteral("Gross Pay"), formatNaira(f.grossPay), QStringLiteral("total"));
    for (const PayComponent &d : m_employee.deductions)
        payrollui::addFigure(m_figures, d.name, minus(d.amount));
    if (m_employee.taxEnabled)
        payrollui::addFigure(m_figures, QStringLiteral("Tax (") + percentText(m_employee.taxPercent) + QStringLiteral("%)"),
                             minus(f.taxAmount));
    payrollui::addDivider(m_figures);
    payrollui::addFigure(m_figures, QStringLiteral("Total Deductions"), minus(f.totalDeductions),
                         QStringLiteral("total"));
    payrollui::addDivider(m_figures);
    auto *netRow = new QHBoxLayout;
    QLabel *netLabel = ui::label(QStringLiteral("NET PAY"), QStringLiteral("netPayLabel"));
    QLabel *netValue = ui::label(netPayText(m_net), QStringLiteral("netPayValue"));
    netValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setKind(netValue, m_net < 0 ? QStringLiteral("negative") : QString());
    netRow->addWidget(netLabel, 1);
    netRow->addWidget(netValue);
    m_figures->addLayout(netRow);

    // A payslip of this period made and not yet confirmed: the store makes
    // no second one, so the sheet says where it is instead.
    const bool payable = m_net > 0 && !standing.waiting;
    // A waiting payslip takes precedence over an empty net: with both true, the note speaks of the
    // payslip, not of setting a salary.
    m_note->setText(standing.waiting
                        ? waitingText(*standing.waiting)
                              + QStringLiteral(" Confirm it under Recent Payslips in Edit once the money is sent.")
                        : QStringLiteral("Nothing to pay yet — set a basic salary, allowance or commission in Edit first."));
    ui::setKind(m_note, standing.waiting ? QStringLiteral("payHeed") : QString());
    m_note->setVisible(!payable);
    // The button and the note are never offered together: one is shown exactly when the other is
    // hidden.
    m_pay->setVisible(payable);
    // A redraw can arrive while a payment runs, since a new payslip changes the provider this
    // sheet listens to. The test keeps "Paying…" on the button until pay() restores it.
    if (!m_paying)
        m_pay->setText(QStringLiteral("Pay ") + formatNaira(m_net));
}

QString PaySheet::netText() const
{
    return netPayText(m_net);
}

// Runs in order: read the employee again, stop if nothing is payable, ask if the period was
// already paid, make the payslip, then ask whether the transfer was sent. Making and confirming
// are separate steps, so a payslip can be left waiting between them.
void PaySheet::pay()
{
    if (m_net <= 0)
        return;
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // The employee as the service holds them: paid on another computer
        // meanwhile, the question below says when.
        const std::optional<Business> current = m_data.businessProvider();
        if (current) {
            const QString bizId = current->id;
            const Employee employee = co_await payeeAsServiceHolds(m_data, bizId, m_employee);
            if (!self || !isOpen())
                co_return;
            // Replaces the sheet's copy, so the check, the question and the payslip below all use
            // the employee just read.
            m_employee = employee;
            // Taken straight from the store after the read, while showFigures uses the provider.
            // That is why the last-paid line is written again after the redraw.
            const PayStanding standing = payStanding(m_employee, m_data.store().getPayslips(bizId));
            showFigures(m_sales);
            m_lastPaid->setText(staff::lastPaidText(m_employee, standing));
            // Stops quietly: the net may have dropped to zero or below, or another payslip may be
            // waiting, and the redraw just above has already updated the figures.
            if (m_net <= 0 || standing.waiting)
                co_return;
        }
        // Paid less than a pay period ago: the payslip would pay it again.
        if (periodAlreadyPaid(m_employee, nowLocal())) {
            // The label's text, refreshed above, doubles as the "last paid" half of the pair, so
            // the question says the same as the sheet behind it.
            auto asking = askPayAgain(this, {{m_employee.name, m_lastPaid->text()}});
            const bool again = co_await asking;
            if (!self || !isOpen() || !again)
                co_return;
        }
        // Set only once the questions are answered, so the early returns above leave the button
        // with its normal text.
        m_paying = true;
        m_pay->setText(QStringLiteral("Paying…"));
        // Puts the button back after success or failure. It tests `self` first, since it may run
        // after a wait in which the sheet was destroyed.
        const auto done = [this, self] {
            if (!self)
                return;
            m_paying = false;
            m_pay->setText(QStringLiteral("Pay ") + formatNaira(m_net));
        };
        Payslip payslip;
        try {
            // Looked up afresh because the waits above may have outlasted the earlier value. With
            // no business an AppError is thrown, which passes through the catch below and so
            // restores the button.
            const std::optional<Business> &business = m_data.businessProvider();
            if (!business)
                throw AppError(QStringLiteral("Failed."));
            // The store gets the employee and the business id, not the figures on screen. The
            // message below therefore quotes the payslip's own net pay rather than m_net.
            payslip = m_data.store().generatePayslip(m_employee, business->id);
            m_data.refreshChanged();
        } catch (...) {
            done();
            throw;
        }
        if (!self || !isOpen())
            co_return;
        const QString title = QStringLiteral("Payslip Generated");
        const QString message = formatNaira(payslip.netPay) + QStringLiteral(" net pay for ") + m_employee.name
                              + QStringLiteral(". Once you've sent the bank transfer, confirm below.");
        // None of these answers undoes the payslip, which exists by now. "Not yet" and "Share
        // Payslip" both leave it unconfirmed.
        const QList<QPair<QString, QString>> answers = {{QStringLiteral("done"), QStringLiteral("Not yet")},
                                                        {QStringLiteral("share"), QStringLiteral("🧾 Share Payslip")},
                                                        {QStringLiteral("confirm"), QStringLiteral("Confirm Payment Sent")}};
        const QString answer = co_await payrollui::askChoice(this, title, message, answers);
        // If the sheet was closed during the question, nothing is confirmed and the payslip stays
        // as made.
        if (!self || !isOpen())
            co_return;
        try {
            if (answer == QLatin1String("confirm")) {
                m_data.store().confirmPayslipPaid(payslip, m_employee);
                m_data.refreshChanged();
                TovraToast::show(this, QStringLiteral("Payment confirmed for ") + m_employee.name + QStringLiteral("."),
                                 ToastType::Success);
            }
        } catch (...) {
            // A failed confirmation restores the button and passes the error on. finish is not
            // reached, so the sheet is not closed by this path.
            done();
            throw;
        }
        // Only noted here; openPaySheet picks it up after the sheet has closed and shows the
        // document over the opener instead.
        if (answer == QLatin1String("share"))
            m_share = payslip;
        done();
        // True for all three answers, since a payslip was made even when it was not confirmed.
        finish(true);
    }, m_pay);
}

// --- Run Payroll ---

RunPayrollSheet::RunPayrollSheet(QWidget *from, SharedData &data)
    : BottomSheet(from, 0.85), m_data(data)
{
    setObjectName(QStringLiteral("runPayrollSheet"));
    watchFields(true);
    payrollStyle::scope(body());
    contentLayout()->addWidget(payrollui::label(QStringLiteral("Run Payroll"), QStringLiteral("sheetTitle"), body()));
    // "Loading…" stays until setLines replaces it with the number due.
    m_due = payrollui::label(QStringLiteral("Loading…"), QStringLiteral("sheetSubtitle"), body());
    contentLayout()->addWidget(m_due);

    auto *scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("payrollScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("payrollScrollHost"));
    m_rows = new QVBoxLayout(host);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    scroll->setWidget(host);
    contentLayout()->addWidget(scroll, 1);
    m_waiting = payrollui::label(QString(), QStringLiteral("waitingNote"), body());
    m_waiting->setWordWrap(true);
    m_waiting->hide();
    contentLayout()->addWidget(m_waiting);

    m_totalRow = new QWidget(body());
    auto *totalLayout = new QHBoxLayout(m_totalRow);
    totalLayout->setContentsMargins(0, 0, 0, 0);
    totalLayout->addWidget(ui::label(QStringLiteral("TOTAL"), QStringLiteral("sectionHead")), 1);
    m_total = ui::label(QString(), QStringLiteral("totalValue"));
    totalLayout->addWidget(m_total);
    contentLayout()->addWidget(m_totalRow);
    m_pay = new AppButton(QString(), AppButtonVariant::primary, body());
    m_pay->setObjectName(QStringLiteral("payAllButton"));
    m_pay->setButtonHeight(52);
    contentLayout()->addWidget(m_pay);
    setPrimaryButton(m_pay);
    connect(m_pay, &QPushButton::clicked, this, &RunPayrollSheet::payAll);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    cancel->setObjectName(QStringLiteral("runPayrollCancel"));
    contentLayout()->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    // Hidden until there are lines to pay; showTotal decides from then on, whenever the list is
    // set or a tick changes.
    m_totalRow->hide();
    m_pay->hide();
}

// Starts the first fill of the list; openRunPayroll calls it just before opening the sheet. With
// no current business it returns and nothing is listed.
void RunPayrollSheet::load()
{
    const std::optional<Business> &business = m_data.businessProvider();
    if (!business)
        return;
    runAction(this, [this, bizId = business->id](QPointer<QWidget> self) -> QCoro::Task<> {
        // Who was paid on another computer is known before the list is made.
        co_await readPayrollNow(m_data, bizId);
        if (!self)
            co_return;
        co_await listDue(bizId);
    });
}

// Builds the list from the store as it stands and hands it to setLines. Callers run readPayrollNow
// first, because this reads nothing from the service itself.
QCoro::Task<void> RunPayrollSheet::listDue(QString bizId)
{
    // A guard of its own, as the sheet may be destroyed while the sales are read, whatever the
    // caller has checked.
    QPointer<QWidget> self(this);
    const QList<Employee> employees = m_data.store().getEmployees(bizId);
    const DateTime now = nowLocal();
    // One read from the earliest period start of the active employees.
    std::optional<DateTime> from;
    for (const Employee &e : employees) {
        // The period starts at the last payment, or at the joining date for someone never paid.
        // With one active employee last paid on 1 March and another who joined on 15 February and
        // was never paid, `from` ends as 15 February and the one read covers both.
        const DateTime start = e.lastPaidAt.value_or(e.dateJoined);
        if (e.isActive && (!from || start < *from))
            from = start;
    }
    QList<Sale> sales;
    // With no active employee `from` stays empty, so there is no date to read from and the lines
    // are worked out without sales.
    if (from)
        sales = co_await payPeriodSales(m_data.store(), bizId, *from, now);
    if (!self)
        co_return;
    // A payslip made and not confirmed keeps its employee out of the run.
    const QList<Payslip> payslips = m_data.store().getPayslips(bizId);
    // Employees with a waiting payslip are passed separately, so the sheet can name them under the
    // list instead of leaving them out without a word.
    setLines(payrollLines(employees, sales, now, payslips), waitingPayslips(employees, payslips));
}

QString RunPayrollSheet::waitingNote() const
{
    // isVisibleTo asks whether the note would show if the sheet did, so the answer is right even
    // before the sheet itself is on screen.
    return m_waiting->isVisibleTo(this) ? m_waiting->text() : QString();
}

// Replaces the whole list, ticks included, so choices made on an earlier list are lost. It runs on
// the first load and again when payAll finds that the list has gone out of date.
void RunPayrollSheet::setLines(const QList<PayrollLine> &lines, const QList<std::pair<Employee, Payslip>> &waiting)
{
    m_lines = lines;
    m_loaded = true;
    ui::clearLayout(m_rows);
    // With no lines the heading depends on who is waiting: "already paid up" would be untrue while
    // a payslip is still unconfirmed.
    if (m_lines.isEmpty())
        m_due->setText(waiting.isEmpty() ? QStringLiteral("Everyone is already paid up ✓")
                                         : QStringLiteral("Nobody else is due for pay"));
    else
        m_due->setText(QString::number(m_lines.size()) + QStringLiteral(" staff due for pay"));
    QStringList waitingLines;
    for (const auto &[employee, payslip] : waiting)
        waitingLines << employee.name + QStringLiteral(": ") + waitingText(payslip);
    // The instruction is added only when at least one name is listed; otherwise the text stays
    // empty and the label is hidden just below.
    if (!waitingLines.isEmpty())
        waitingLines << QStringLiteral("Confirm each from their form once the money is sent.");
    m_waiting->setText(waitingLines.join(u'\n'));
    m_waiting->setVisible(!waitingLines.isEmpty());
    for (int i = 0; i < m_lines.size(); ++i) {
        const PayrollLine &line = m_lines[i];
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("payrollTick"));
        // Set before the toggled signal is connected, so the opening ticks do not run the handler
        // once for each row.
        box->setChecked(line.ticked);
        auto *row = payrollLineRow(box, line.employee.name);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->addWidget(box);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(ui::label(line.employee.name, QStringLiteral("rowName")));
        text->addWidget(ui::label(line.employee.position, QStringLiteral("rowSub")));
        QLabel *paid = ui::label(line.lastPaid, QStringLiteral("rowSub"));
        paid->setProperty("role", QStringLiteral("lastPaid"));
        paid->setWordWrap(true);
        ui::setKind(paid, line.alreadyPaid ? QStringLiteral("payHeed") : QString());
        text->addWidget(paid);
        layout->addLayout(text, 1);
        layout->addWidget(ui::label(netPayText(line.net), QStringLiteral("rowAmount")));
        // Holds the row's index, not a reference into m_lines, because the list can be replaced.
        // The range test covers a box that outlives its list: index 4 is ignored once only three
        // lines remain.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            if (i < m_lines.size())
                m_lines[i].ticked = on;
            showTotal();
        });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    showTotal();
    // Who is ticked at first is what the list opened with.
    takeFieldsAsOpened();
}

// Brings the total, the button text and the enabled state in line with the ticks. It must run
// after any change to m_lines; with three of five ticked, the button reads "Pay 3 Staff" and the
// sum of those three.
void RunPayrollSheet::showTotal()
{
    const bool any = !m_lines.isEmpty();
    m_totalRow->setVisible(any);
    m_pay->setVisible(any);
    m_total->setText(formatNaira(tickedTotal(m_lines)));
    // While a run is in progress the text "Processing…" is left alone.
    if (!m_processing)
        m_pay->setText(QStringLiteral("Pay ") + QString::number(tickedCount(m_lines)) + QStringLiteral(" Staff — ")
                       + formatNaira(tickedTotal(m_lines)));
    // The button stays visible but disabled when no one is ticked, so the rows can still be ticked
    // to bring it back.
    m_pay->setEnabled(tickedCount(m_lines) > 0);
}

void RunPayrollSheet::payAll()
{
    const std::optional<Business> &business = m_data.businessProvider();
    if (!business || tickedCount(m_lines) == 0)
        return;
    runAction(this, [this, bizId = business->id](QPointer<QWidget> self) -> QCoro::Task<> {
        // The list may be older than a payment made since (on another
        // computer, or here): who is paid is read again now, from the
        // service when it can be reached, else from this computer's
        // payslips.
        co_await readPayrollNow(m_data, bizId);
        if (!self || !isOpen())
            co_return;
        // Sorts the ticked lines against the fresh lists: those paid meanwhile are reported, those
        // in askAgain need a second consent, and toPay is what goes to the store. From here on the
        // ticks themselves are no longer consulted.
        const PayrollRecheck now =
            recheckTicked(m_lines, m_data.store().getEmployees(bizId), m_data.store().getPayslips(bizId), nowLocal());
        if (!now.paidMeanwhile.isEmpty()) {
            const QString title = QStringLiteral("Already Paid");
            const QString text = paidMeanwhileText(now.paidMeanwhile, int(now.toPay.size()));
            QList<QPair<QString, QString>> answers;
            // With no one left to pay there is nothing to choose, so the only answer is "OK",
            // which leads to the relisting below.
            if (now.toPay.isEmpty())
                answers = {{QStringLiteral("ok"), QStringLiteral("OK")}};
            else
                answers = {{QStringLiteral("cancel"), QStringLiteral("Cancel")},
                           {QStringLiteral("others"), QStringLiteral("Pay the Others")}};
            const QString answer = co_await payrollui::askChoice(this, title, text, answers);
            if (!self || !isOpen())
                co_return;
            // Any answer but "others" ends the run without a payslip and rebuilds the list, so the
            // rows already paid do not stay on offer.
            if (answer != QLatin1String("others")) {
                // The list as it stands now.
                co_await listDue(bizId);
                co_return;
            }
        }
        // Some were paid less than a pay period ago: asked first.
        if (!now.askAgain.isEmpty()) {
            // One question covers everyone in the list, and a refusal stops the whole run,
            // including those who were not asked about.
            auto asking = askPayAgain(this, now.askAgain);
            const bool again = co_await asking;
            if (!self || !isOpen() || !again)
                co_return;
        }
        m_processing = true;
        m_pay->setText(QStringLiteral("Processing…"));
        // Gives back the payslips made and takes the list for the names that failed, so one run
        // can end with both. Both sit in m_result, where openRunPayroll reads them after the sheet
        // closes.
        m_result.payslips = m_data.store().runPayroll(now.toPay, bizId, m_result.failedNames);
        m_data.refreshChanged();
        if (!self || !isOpen())
            co_return;
        finish(true);
        co_return;
    }, m_pay);
}

// --- what the sheets lead to once closed ---

QString runPayrollMessage(const QList<Payslip> &payslips, const QStringList &failedNames)
{
    // Adds up the net pay of the payslips actually made; those that failed appear by name only.
    // Payslips of 50000 and 30000 with one failed name give 80000 as the total due, followed by
    // that name in brackets.
    double total = 0;
    for (const Payslip &p : payslips)
        total += p.netPay;
    QString text = formatNaira(total) + QStringLiteral(" total due");
    if (!failedNames.isEmpty())
        text += QStringLiteral(" (failed for: ") + failedNames.join(QStringLiteral(", ")) + QStringLiteral(")");
    return text + QStringLiteral(".\n\nOnce you've sent the bank transfer(s), confirm below so these count as paid.");
}

QCoro::Task<void> sharePayslip(QWidget *from, SharedData &data, Payslip payslip)
{
    QPointer<QWidget> self(from);
    // A copy, not a reference, because it is used across the wait below, during which the current
    // business could change.
    const std::optional<Business> business = data.businessProvider();
    if (!business || !from)
        co_return;
    // Every failure ends here as a toast, so callers need no handling of their own. The toast is
    // skipped when the widget it would appear over is gone.
    try {
        co_await bizdocs::showPayslip(from, *business, payslip);
    } catch (...) {
        if (self)
            TovraToast::show(self, QStringLiteral("Could not generate payslip."), ToastType::Error);
    }
}

QCoro::Task<void> openPaySheet(QWidget *from, SharedData &data, Employee employee)
{
    QPointer<QWidget> opener(from);
    auto *sheet = new PaySheet(from, data, employee);
    // Started before open() so that reading goes on while the sheet is shown; the wait on the next
    // line ends only when the sheet closes.
    sheet->loadSales();
    co_await sheet->open();
    // Copied out before the sheet is given up for deletion. It holds a value only when the user
    // chose to share.
    const std::optional<Payslip> share = sheet->payslipToShare();
    sheet->deleteLater();
    if (share && opener)
        co_await sharePayslip(opener, data, *share);
}

QCoro::Task<void> openRunPayroll(QWidget *from, SharedData &data)
{
    QPointer<QWidget> opener(from);
    auto *sheet = new RunPayrollSheet(from, data);
    sheet->load();
    co_await sheet->open();
    // The result is copied so that the questions below can use it after the sheet is deleted.
    const RunPayrollSheet::Result result = sheet->result();
    sheet->deleteLater();
    // Nothing made and nothing failed means that the sheet was cancelled or closed before a run,
    // so there is nothing to say.
    if (!opener || (result.payslips.isEmpty() && result.failedNames.isEmpty()))
        co_return;
    // Everyone failed: there is nothing to confirm, so the names are shown and the question is
    // skipped.
    if (result.payslips.isEmpty()) {
        TovraToast::show(opener, QStringLiteral("Failed for: ") + result.failedNames.join(QStringLiteral(", ")),
                         ToastType::Error);
        co_return;
    }
    double total = 0;
    for (const Payslip &p : result.payslips)
        total += p.netPay;
    const QString count = QString::number(result.payslips.size());
    const QString payslips = countedNoun(result.payslips.size(), QStringLiteral("payslip"));
    const QString title = payslips + QStringLiteral(" generated");
    const QString message = runPayrollMessage(result.payslips, result.failedNames);
    const QList<QPair<QString, QString>> answers = {{QStringLiteral("later"), QStringLiteral("Not yet")},
                                                    {QStringLiteral("confirm"), QStringLiteral("Confirm All Paid")}};
    const QString answer = co_await payrollui::askChoice(opener, title, message, answers);
    if (!opener)
        co_return;
    // Any other answer leaves all the payslips made but unconfirmed, and the toast says where to
    // confirm them later.
    if (answer != QLatin1String("confirm")) {
        TovraToast::show(opener, payslips + QStringLiteral(" generated — confirm from Staff & Payroll once paid."),
                         ToastType::Success);
        co_return;
    }
    // One confirmed on another computer meanwhile is not booked again.
    if (const std::optional<Business> business = data.businessProvider())
        co_await readPayrollNow(data, business->id);
    if (!opener)
        co_return;
    try {
        // Confirms the whole run in one call, after the fresh read above. The refresh follows only
        // if it did not throw.
        data.store().confirmPayslipsPaid(result.payslips);
        data.refreshChanged();
    } catch (const AppError &error) {
        // An AppError carries a message meant for the user, so it is shown as it is; anything else
        // gets the general text. Both return before the success toast.
        TovraToast::show(opener, error.message(), ToastType::Error);
        co_return;
    } catch (...) {
        TovraToast::show(opener, QStringLiteral("Failed."), ToastType::Error);
        co_return;
    }
    TovraToast::show(opener, QStringLiteral("Paid ") + count + QStringLiteral(" staff — ") + formatNaira(total)
                                 + QStringLiteral(" total"),
                     ToastType::Success);
}

} // namespace staff
