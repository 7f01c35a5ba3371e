/*
 * Lists the agent days from the shared provider as cards and opens one day's closing record when
 * its card is tapped. reload does the work: it reads each day's transactions from the store, turns
 * them into figures with the agentdesk functions and keeps them in m_figures by day id. The model
 * holds only the days, so both the cards and showDetail look their figures up by that id, and the
 * figures must be in place before the model changes. Reloads follow a change of the days, of the
 * location in effect or of the stored transactions.
 */
#include "features/agent_desk/pos_daily_reports_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/ui_helpers.h"
#include "features/agent_desk/agent_desk_style.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcAgentReports, "tovra.agentdesk.reports")

// The closing record of one day, with its one "Close" button.
class DayDetailDialog : public BottomSheet
{
public:
    // Shows what it is handed and reads nothing itself. The closing time and the note get a row
    // only when they are there, while a missing expected amount, counted amount or variance shows
    // as zero.
    DayDetailDialog(QWidget *from, const PosDaySession &day, const agentdesk::DayFigures &figures)
        : BottomSheet(from, Placement::Centre, 0)
    {
        setObjectName(QStringLiteral("dayDetailDialog"));
        auto *layout = contentLayout();
        layout->addWidget(ui::label(formatDate(day.openedAt), QStringLiteral("dialogTitle")));
        addRow(QStringLiteral("Opened at"), formatDateTime(day.openedAt) + QStringLiteral(" · ") + day.openedByName);
        if (day.closedAt)
            addRow(QStringLiteral("Closed at"),
                   formatDateTime(*day.closedAt) + QStringLiteral(" · ") + day.closedByName.value_or(QString()));
        addDivider();
        addRow(QStringLiteral("Opening balance"), formatNaira(day.openingBalance));
        addRow(QStringLiteral("Expected at close"), formatNaira(day.closingExpected.value_or(0)));
        addRow(QStringLiteral("Counted at close"), formatNaira(day.closingCounted.value_or(0)));
        addRow(QStringLiteral("Variance"), agentdesk::signedVariance(day.variance.value_or(0)));
        if (day.note && !day.note->isEmpty())
            addRow(QStringLiteral("Note"), *day.note);
        addDivider();
        addRow(QStringLiteral("Commission earned"), formatNaira(figures.commission));
        addRow(QStringLiteral("Volume transacted"), formatNaira(figures.volume));
        addRow(QStringLiteral("Transactions"), QString::number(figures.count));
        auto *close = new AppButton(QStringLiteral("Close"), AppButtonVariant::ghost);
        close->setObjectName(QStringLiteral("dayDetailClose"));
        layout->addSpacing(8);
        layout->addWidget(close);
        setPrimaryButton(close);
        connect(close, &QPushButton::clicked, this, [this] { finish(true); });
    }

private:
    // The row layout is made without a parent; addLayout gives it and its labels to the dialog.
    // The stretch between the two labels pushes the value to the right edge.
    void addRow(const QString &label, const QString &value)
    {
        auto *row = new QHBoxLayout;
        row->addWidget(ui::label(label, QStringLiteral("dayFigureLabel")));
        row->addStretch(1);
        auto *shown = ui::label(value, QStringLiteral("dayDetailValue"));
        shown->setAccessibleName(label);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(shown);
        contentLayout()->addLayout(row);
    }
    void addDivider()
    {
        auto *line = new QFrame;
        line->setObjectName(QStringLiteral("dayDivider"));
        line->setFixedHeight(1);
        contentLayout()->addWidget(line);
    }
};

} // namespace

// args.data must not be null: it is dereferenced at once and kept as a reference, so the shared
// data has to outlive the screen.
PosDailyReportsScreen::PosDailyReportsScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data)
{
    setObjectName(QStringLiteral("posReportsScreen"));
    // A subclass of QWidget does not paint a style sheet background by itself; without this the
    // colour set for posReportsScreen would not show.
    setAttribute(Qt::WA_StyledBackground);
    auto *page = new ScreenPage(QStringLiteral("Daily Reports"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    page->showFooter(*args.data, args.router);

    m_model = new KeyedListModel<PosDaySession>(
        [](const PosDaySession &d) { return d.id; },
        [](const PosDaySession &d, int role) -> QVariant {
            if (role == Qt::DisplayRole)
                return formatDate(d.openedAt);
            return {};
        },
        {}, this);
    m_list = new CardList(QStringLiteral("dayReports"), m_model, [this](const QModelIndex &index) {
        const PosDaySession &day = m_model->at(index.row());
        // A day without an entry yields default figures, all zero, rather than an error.
        const agentdesk::DayFigures figures = m_figures.value(day.id);
        CardContent card;
        card.lines.append({formatDate(day.openedAt), 15, theme::text, 100, true});
        // Builds a piece of HTML with a muted caption and a bold value. name() gives the colour as
        // #rrggbb, which the style attribute understands.
        const auto figure = [](const QString &label, const QString &value) {
            return QStringLiteral("<span style=\"color:%1\">").arg(QColor::fromRgba(theme::hint).name()) + label
                   + QStringLiteral("</span> <b>") + value + QStringLiteral("</b>");
        };
        // HTML folds ordinary spaces into one, so the gap between two figures needs non-breaking
        // ones.
        const QString spacer = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
        card.below.append({figure(QStringLiteral("Opened"), formatNaira(day.openingBalance)) + spacer
                               + figure(QStringLiteral("Commission"), formatNaira(figures.commission)) + spacer
                               + figure(QStringLiteral("Volume"), formatNaira(figures.volume)) + spacer
                               + figure(QStringLiteral("Txns"), QString::number(figures.count)),
                           12, theme::ghostText, 130, false, true});
        // The same test picks the colours and the text, so they cannot disagree: a variance of
        // -0.3 gets the green pill reading "Balanced", one of -500 the red pill with its sign.
        if (agentdesk::isBalanced(figures.variance))
            card.pill = CardPill{agentdesk::variancePill(0), agentDeskStyle::balancedFill, agentDeskStyle::commissionGreen};
        else
            card.pill = CardPill{agentdesk::variancePill(figures.variance), agentDeskStyle::varianceFill,
                                 agentDeskStyle::voidedRed};
        return card;
    });
    connect(m_list, &CardList::tapped, this, [this](int row) {
        // Guards at() against a row number the model does not hold.
        if (row >= 0 && row < m_model->rowCount())
            showDetail(m_model->at(row));
    });
    auto *empty = new EmptyState(QStringLiteral("📊"), QStringLiteral("No closed days yet"),
                                 QStringLiteral("Once you close a POS day, its report will appear here permanently."));
    m_state = new ListStateView(m_list, empty);
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.posDaySessionsProvider().invalidate(); });

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->addWidget(m_state);
    page->setBody(new DesktopMaxWidth(column, agentDeskStyle::deskMaxWidth));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    connect(&m_data.posDaySessionsProvider(), &SharedValue::changed, this, &PosDailyReportsScreen::reload);
    connect(&m_data, &SharedData::effectiveLocationChanged, this, &PosDailyReportsScreen::reload);
    // The figures come from the transactions table, which the days provider does not cover, so its
    // changes are picked up here. Refreshes that left that table alone cost no new reads.
    connect(&m_data, &SharedData::refreshed, this, [this] {
        if (m_data.store().tablesChangedSince(m_loadedAt).contains(QStringLiteral("pos_transactions")))
            reload();
    });
    // The connections above only report later changes, so the first fill is made by hand.
    reload();
}

PosDailyReportsScreen::~PosDailyReportsScreen() = default;

int PosDailyReportsScreen::dayCount() const
{
    return m_model->rowCount();
}

void PosDailyReportsScreen::reload()
{
    auto &days = m_data.posDaySessionsProvider();
    const QList<PosDaySession> &list = days.value();
    // Taken before the reads: a transaction written while they run then counts as newer and leads
    // to another reload. Taken afterwards, it could be missed.
    m_loadedAt = m_data.store().changeCounter();
    // Collected apart from m_figures, so a read that fails halfway never leaves a mixture of old
    // and new figures.
    QHash<QString, agentdesk::DayFigures> figures;
    const auto &business = m_data.businessProvider();
    const std::optional<QString> location = m_data.effectiveLocationIdProvider();
    try {
        for (const PosDaySession &day : list) {
            QList<POSTransaction> span;
            // Without a business nothing is read; the days are still listed, with zero sums and
            // their stored variance.
            if (business) {
                // Only a closed day is listed; an open one would run to now.
                const DateTime to = day.closedAt.value_or(nowLocal());
                for (const POSTransaction &t : m_data.store().getPOSTransactions(business->id, day.openedAt, to)) {
                    if (!location || t.locationId == location)
                        span << t;
                }
            }
            // The read only narrows by time and the loop by location; txnsForSession then drops
            // voided transactions and applies the day's exact edges.
            figures.insert(day.id, agentdesk::dayFigures(agentdesk::txnsForSession(span, day), day));
        }
    } catch (const std::exception &error) {
        qCWarning(lcAgentReports) << "reading the days' transactions failed:" << error.what();
        // Clears the rows as well, so that no day stands there with figures that could not be
        // read.
        m_model->apply({});
        m_state->showFailed(QStringLiteral("The daily reports could not be read: ") + QString::fromUtf8(error.what()));
        return;
    }
    // The order matters: the card builder reads m_figures, so it is replaced before the model asks
    // for cards. The cards are refreshed on top of that because a new transaction can change a
    // day's commission while the day record itself stays the same.
    m_figures = figures;
    m_model->apply(list);
    m_list->refreshCards();
    // A failed load is shown only when there is nothing to list; days already held stay visible.
    if (!m_model->rowCount() && days.status() == LoadStatus::failed)
        m_state->showFailed(QStringLiteral("The daily reports could not be read: ") + days.error());
    else
        m_state->showRows(m_model->rowCount());
}

void PosDailyReportsScreen::showDetail(const PosDaySession &day)
{
    const agentdesk::DayFigures figures = m_figures.value(day.id);
    // The day and its figures are captured by value. The reference passed in points into the
    // model, which a reload may change while the dialog is open.
    runAction(this, [this, day, figures](QPointer<QWidget>) -> QCoro::Task<void> {
        auto *dialog = new DayDetailDialog(this, day, figures);
        co_await dialog->open();
        // Deferred to the event loop, since the coroutine may resume from within the dialog's own
        // click handler, where deleting it at once would pull the object from under the running
        // code.
        dialog->deleteLater();
    });
}
