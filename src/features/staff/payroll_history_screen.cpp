/*
 * Shows the payslips of one chosen period as cards, with a count, a net sum and a report of them
 * all. Everything visible is filled by showList, which runs on a period change, when the payslips
 * change and when the business changes; it filters through staff::payrollHistory and puts the
 * result in the model the cards are drawn from. Printing works on what the model lists at the
 * click. The m_generating flag is shared by printAll and showList, so that a refresh during a
 * report does not enable the button again.
 */
#include "features/staff/payroll_history_screen.h"
#include "shared/utils/number_text.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/ui_helpers.h"
#include "features/reports/business_document_pages.h"
#include "features/staff/pay_sheets.h"
#include "features/staff/payroll_rules.h"
#include "features/staff/payroll_style.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Matched by position with kHistoryLabels: the n-th period has the n-th label. Both lists must
// change together and keep the same order, since the lookups go from one to the other by index in
// both directions.
const QStringList kHistoryPeriods = {QStringLiteral("today"), QStringLiteral("week"), QStringLiteral("month"),
                                     QStringLiteral("year")};
const QStringList kHistoryLabels = {QStringLiteral("Today"), QStringLiteral("This Week"), QStringLiteral("This Month"),
                                    QStringLiteral("This Year")};

QString historyLabel(const QString &period)
{
    const qsizetype at = kHistoryPeriods.indexOf(period);
    // An unknown period has index -1, for which at() must not be called.
    return at < 0 ? QString() : kHistoryLabels.at(at);
}

} // namespace

// The shared data is held by reference, so args.data must not be null and must outlive the screen.
PayrollHistoryScreen::PayrollHistoryScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router), m_period(QStringLiteral("month"))
{
    setObjectName(QStringLiteral("payrollHistoryScreen"));
    auto *page = new ScreenPage(QStringLiteral("Payroll History"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("payrollColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);

    m_chips = new SegmentToggle(kHistoryLabels, historyLabel(m_period), column);
    m_chips->setObjectName(QStringLiteral("payrollPeriod"));
    // The toggle reports a label, which is turned back into its period by index: "This Week" is at
    // 1 and gives "week". For an unknown label, value(-1) gives an empty string, which setPeriod
    // ignores.
    connect(m_chips, &SegmentToggle::changed, this,
            [this](const QString &label) { setPeriod(kHistoryPeriods.value(kHistoryLabels.indexOf(label))); });
    layout->addWidget(m_chips);

    auto *summary = new QFrame(column);
    summary->setObjectName(QStringLiteral("summaryCard"));
    auto *summaryLayout = new QHBoxLayout(summary);
    summaryLayout->setContentsMargins(18, 14, 18, 14);
    auto *figures = new QVBoxLayout;
    m_count = ui::label(QString(), QStringLiteral("summaryLabel"));
    m_count->setObjectName(QStringLiteral("summaryLabel"));
    m_total = ui::label(QString(), QStringLiteral("summaryTotal"));
    figures->addWidget(m_count);
    figures->addWidget(m_total);
    summaryLayout->addLayout(figures, 1);
    m_printAll = new QPushButton(QStringLiteral("🖨️ Print All"), summary);
    m_printAll->setObjectName(QStringLiteral("printAllButton"));
    m_printAll->setCursor(Qt::PointingHandCursor);
    connect(m_printAll, &QPushButton::clicked, this, &PayrollHistoryScreen::printAll);
    summaryLayout->addWidget(m_printAll, 0, Qt::AlignVCenter);
    layout->addWidget(summary);

    // Rows are identified by payslip id, so two payslips of the same employee stay separate rows.
    // The cards read the payslip itself from the model; the display role gives just the name.
    m_model = new KeyedListModel<Payslip>([](const Payslip &p) { return p.id; },
                                          [](const Payslip &p, int role) -> QVariant {
                                              if (role == Qt::DisplayRole)
                                                  return p.employeeName;
                                              return {};
                                          },
                                          {}, this);
    m_list = new CardList(QStringLiteral("payslipList"), m_model, [this](const QModelIndex &index) {
        const Payslip &p = m_model->at(index.row());
        CardContent card;
        card.lines.append({p.employeeName, 15, theme::text, 100, true, false, false});
        QString sub = formatDate(p.paidAt);
        if (!p.position.isEmpty())
            sub += QStringLiteral(" · ") + p.position;
        card.lines.append({sub, 12, theme::slate, 100, false, false, true});
        // Payslips not yet confirmed are listed among the paid ones and are told apart by this
        // pill.
        if (!p.paid)
            card.pill = CardPill{QStringLiteral("PENDING"), payrollStyle::pendingFill, payrollStyle::amber};
        card.side.append({staff::netPayText(p.netPay), 15, theme::text, 100, true, false, false});
        // The button is left off while no business is known.
        if (m_data.businessProvider())
            card.actions.append({QStringLiteral("share"), QStringLiteral("🧾 Payslip"), CardAction::Place::end,
                                 theme::ghostText, theme::ghost, 0, QStringLiteral("Show the payslip")});
        return card;
    });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        // The row comes from the view, so its range is checked before at(), which requires a valid
        // index.
        if (action == QLatin1String("share") && row >= 0 && row < m_model->rowCount())
            printOne(m_model->at(row));
    });
    auto *empty = new EmptyState(QStringLiteral("🧾"), QStringLiteral("No payslips this period"),
                                 QStringLiteral("Generated payslips for this period will show up here."));
    m_state = new ListStateView(m_list, empty);
    // Retry has to go to the provider: showList alone would just show the value and the failed
    // status it already holds. The provider's changed signal then brings the result here.
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.payslipsProvider().invalidate(); });
    layout->addWidget(m_state, 1);

    auto *frame = new DesktopMaxWidth(column, payrollStyle::contentMaxWidth);
    payrollStyle::scope(frame);
    page->setBody(frame);
    page->showFooter(m_data, m_router);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    // Both sources lead to the same refresh, because the list depends on the payslips and on
    // whether a business is set. The direct call below fills the screen at once, without waiting
    // for a signal.
    connect(&m_data.payslipsProvider(), &SharedValue::changed, this, &PayrollHistoryScreen::showList);
    connect(&m_data, &SharedData::businessChanged, this, &PayrollHistoryScreen::showList);
    showList();
}

PayrollHistoryScreen::~PayrollHistoryScreen() = default;

void PayrollHistoryScreen::setPeriod(const QString &period)
{
    // Anything but the four known periods leaves the screen as it is.
    if (!kHistoryPeriods.contains(period))
        return;
    // Set before showList, which filters and labels by m_period.
    m_period = period;
    m_chips->setSelected(historyLabel(period));
    showList();
}

QList<Payslip> PayrollHistoryScreen::listed() const
{
    return m_model->rows();
}

void PayrollHistoryScreen::showList()
{
    auto &payslips = m_data.payslipsProvider();
    // Without a business the list is empty, even if the provider still holds payslips.
    const QList<Payslip> all = m_data.businessProvider() ? payslips.value() : QList<Payslip>();
    const staff::PayrollHistory history = staff::payrollHistory(all, m_period);
    // The model is filled first, since the choice between failure and rows below goes by its row
    // count.
    m_model->apply(history.payslips);
    m_count->setText(countedNoun(history.payslips.size(), QStringLiteral("payslip")) + QStringLiteral(" — ")
                     + historyLabel(m_period));
    m_total->setText(formatNaira(history.totalNet));
    // A refresh can arrive while a report is being made, so the running report is checked here as
    // well as the business.
    m_printAll->setEnabled(m_data.businessProvider().has_value() && !m_generating);
    // A failure takes over the view when there are no rows to show. If rows are there from an
    // earlier read, they stay visible.
    if (!m_model->rowCount() && payslips.status() == LoadStatus::failed)
        m_state->showFailed(QStringLiteral("The payslips could not be read: ") + payslips.error());
    else
        m_state->showRows(m_model->rowCount());
}

void PayrollHistoryScreen::printAll()
{
    const std::optional<Business> business = m_data.businessProvider();
    if (!business || m_generating)
        return;
    // A copy of the rows at the click, so that a refresh or another period chosen while the report
    // is being made does not change what goes into it.
    const QList<Payslip> payslips = listed();
    runAction(this, [this, business, payslips](QPointer<QWidget> self) -> QCoro::Task<> {
        // Thrown before m_generating is set, so there is no button state to put back.
        if (payslips.isEmpty())
            throw AppError(QStringLiteral("Nothing to print for this period."));
        m_generating = true;
        m_printAll->setText(QStringLiteral("Generating…"));
        m_printAll->setEnabled(false);
        // Copied before the wait, because m_period can change while the report is being made.
        const QString period = m_period;
        // The screen can be closed while the report is awaited. The members are therefore touched
        // only if `self` still points to it.
        const auto done = [this, self] {
            if (!self)
                return;
            m_generating = false;
            m_printAll->setText(QStringLiteral("🖨️ Print All"));
            m_printAll->setEnabled(m_data.businessProvider().has_value());
        };
        // Both ways out call done(); without it in the catch, a failed report would leave
        // m_generating set and the button disabled. The error is thrown on to runAction.
        try {
            co_await bizdocs::showPayrollReport(this, m_data.store(), *business, payslips, period);
        } catch (...) {
            done();
            throw;
        }
        done();
    });
}

void PayrollHistoryScreen::printOne(const Payslip &payslip)
{
    // The payslip is captured by value: the argument refers to a row of the model, which a refresh
    // may replace during the wait.
    runAction(this, [this, payslip](QPointer<QWidget>) -> QCoro::Task<> {
        co_await staff::sharePayslip(this, m_data, payslip);
    });
}
