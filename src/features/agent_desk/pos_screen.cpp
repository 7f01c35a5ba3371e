/*
 * Shows the agent desk: a band for the open day, a record button, figures for the chosen period
 * and a card list of transactions. reload() fills m_read from the store for one window and
 * location; showPeriod() narrows that to m_period for the figures and list, while rebuildHeader()
 * takes today's part of it for the band. Both read m_read, so it must be filled before they run.
 * Signals from SharedData, wired in the constructor, run these methods again after a change, so
 * the code that starts a day or voids a transaction does not repaint anything itself.
 */
#include "features/agent_desk/pos_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/period_tab_bar.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/agent_desk/agent_desk_pages.h"
#include "features/agent_desk/agent_desk_rules.h"
#include "features/agent_desk/agent_desk_style.h"
#include "features/agent_desk/pos_day_sheets.h"
#include "shared/models/analytics.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcAgentDesk, "tovra.agentdesk.desk")

const QString kTransactionsTable = QStringLiteral("pos_transactions");

// What the signed-in user may do at the desk, with everything refused by default. It is worked out
// afresh where it is needed instead of being kept in a member, so no stored copy has to follow a
// change of user.
struct DeskAccess
{
    bool owner = false;
    bool reports = false;
    bool settings = false;
    bool manageDay = false;
    bool voids = false;
};

// With nobody signed in the all-false default comes back. An owner sees reports without holding
// viewReports, while another role needs that permission: owner false and viewReports held still
// gives reports true. The last three rights are left to AppUser to decide.
DeskAccess deskAccess(const std::optional<AppUser> &user)
{
    DeskAccess access;
    if (!user)
        return access;
    access.owner = user->role == UserRole::owner;
    access.reports = access.owner || user->has(PermissionKey::viewReports);
    access.settings = user->canManagePosSettings();
    access.manageDay = user->canManagePosDay();
    access.voids = user->canVoidPosTransaction();
    return access;
}

// Wraps its text, so a long sentence in the band grows downwards instead of widening the page.
QLabel *bandLabel(const QString &text, const QString &objectName)
{
    auto *label = ui::label(text, objectName);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds the lasting widgets, connects the signals, then calls updateBarActions() and reload().
// The order matters, because reload() writes to the band, the cards, the model and the list state,
// which must exist by then. The shared data is held by reference and has to outlive the screen.
POSScreen::POSScreen(const ScreenArgs &args, QWidget *parent) : QWidget(parent), m_data(*args.data)
{
    setObjectName(QStringLiteral("posScreen"));
    setAttribute(Qt::WA_StyledBackground);

    m_page = new ScreenPage(QStringLiteral("POS / Agent Banking"), this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    m_reportsAction = m_page->addBarAction(QStringLiteral("dailyReportsAction"), QStringLiteral("📊"),
                                           QStringLiteral("Daily Reports"));
    m_transactionReportAction = m_page->addBarAction(QStringLiteral("transactionReportAction"),
                                                     QStringLiteral("📈"), QStringLiteral("Transaction Report"));
    m_settingsAction = m_page->addBarAction(QStringLiteral("posSettingsAction"), QStringLiteral("⚙️"),
                                            QStringLiteral("POS Settings"));
    connect(m_reportsAction, &QAction::triggered, this, [this] { go(QStringLiteral("/pos/reports")); });
    connect(m_transactionReportAction, &QAction::triggered, this, [this] { go(QStringLiteral("/reports")); });
    connect(m_settingsAction, &QAction::triggered, this, [this] { go(QStringLiteral("/pos/settings")); });

    auto *column = new QWidget;
    m_column = column;
    column->setObjectName(QStringLiteral("deskColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(theme::gap);

    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("deskBand"));
    // Stays empty here. rebuildHeader() clears and refills this layout on each run, so a widget
    // added to it anywhere else would be lost at the next rebuild.
    m_header = new QVBoxLayout(band);
    m_header->setContentsMargins(18, 16, 18, 16);
    m_header->setSpacing(8);
    layout->addWidget(band);

    m_recordButton = new AppButton(QStringLiteral("💳 Record POS Transaction"), AppButtonVariant::accent);
    m_recordButton->setObjectName(QStringLiteral("recordPosButton"));
    layout->addWidget(m_recordButton);
    connect(m_recordButton, &QPushButton::clicked, this, &POSScreen::openEntry);

    m_periodBar = new PeriodTabBar(m_period);
    m_periodBar->setObjectName(QStringLiteral("deskPeriod"));
    layout->addWidget(m_periodBar);
    // The pressed segment is marked even when it is the current one, but the rows are narrowed
    // again only for a new period. No store read is needed, since m_read already holds the rows
    // for each of them.
    connect(m_periodBar, &SegmentToggle::changed, this, [this](const QString &period) {
        m_periodBar->setSelected(period);
        if (period == m_period)
            return;
        m_period = period;
        showPeriod();
    });

    auto *summary = new QHBoxLayout;
    summary->setSpacing(theme::gap);
    m_commissionCard = new StatCard(QStringLiteral("Commission"), formatNaira(0), QStringLiteral("earned"));
    m_volumeCard = new StatCard(QStringLiteral("Volume"), formatNaira(0), QStringLiteral("transacted"));
    m_countCard = new StatCard(QStringLiteral("Count"), QStringLiteral("0"), QStringLiteral("transactions"));
    m_commissionCard->setObjectName(QStringLiteral("periodCommission"));
    m_volumeCard->setObjectName(QStringLiteral("periodVolume"));
    m_countCard->setObjectName(QStringLiteral("periodCount"));
    for (StatCard *card : {m_commissionCard, m_volumeCard, m_countCard})
        summary->addWidget(card, 1);
    layout->addLayout(summary);

    layout->addWidget(ui::label(QStringLiteral("Transactions"), QStringLiteral("deskHeading")));

    // Rows are keyed by transaction id, so the model can match a row to its earlier self when
    // apply() brings a new list. The visible card comes from the CardList builder below; the model
    // itself answers just the type label.
    m_model = new KeyedListModel<POSTransaction>(
        [](const POSTransaction &t) { return t.id; },
        [](const POSTransaction &t, int role) -> QVariant {
            if (role == Qt::DisplayRole)
                return POSTransaction::typeLabel(t.type);
            return {};
        },
        {}, this);
    // Builds one card from one row, asking for the user's rights at that moment. A card already
    // built does not notice a new user, which is why currentUserChanged calls refreshCards().
    m_list = new CardList(QStringLiteral("deskTransactions"), m_model, [this](const QModelIndex &index) {
        const POSTransaction &t = m_model->at(index.row());
        const DeskAccess access = deskAccess(m_data.currentUserProvider());
        CardContent card;
        card.glyph = POSTransaction::typeEmoji(t.type);
        QString title = POSTransaction::typeLabel(t.type);
        if (t.subType && !t.subType->isEmpty())
            title += QStringLiteral(" · ") + *t.subType;
        // The struck-out title is written as HTML, so its text is escaped first: a subtype such as
        // "A<B" would otherwise be read as the start of a tag.
        if (t.voided)
            card.lines.append({QStringLiteral("<s>") + title.toHtmlEscaped() + QStringLiteral("</s>"), 15, theme::hint,
                               100, true, true});
        else
            card.lines.append({title, 15, theme::text, 100, true});
        card.lines.append({agentdesk::rowDetail(t, access.owner), 12, theme::slate, 130, false});
        if (t.voided) {
            card.side.append({QStringLiteral("VOIDED"), 12, agentDeskStyle::voidedRed, 100, true});
        } else {
            card.side.append({QStringLiteral("+") + formatNaira(t.commission), 15, agentDeskStyle::commissionGreen,
                              100, true});
            card.side.append({QStringLiteral("commission"), 11, theme::hint, 100, false});
            // A voided row never reaches this branch, so it offers no second void.
            if (access.voids)
                card.actions.append({QStringLiteral("void"), QStringLiteral("×"), CardAction::Place::corner,
                                     theme::slate, 0, 0, QStringLiteral("Void")});
        }
        return card;
    });
    // The row number comes from the view, so it is checked against the model before at() is called
    // with it.
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == QStringLiteral("void") && row >= 0 && row < m_model->rowCount())
            voidTransaction(m_model->at(row));
    });
    auto *empty = new EmptyState(QStringLiteral("💳"), QStringLiteral("No POS transactions"),
                                 agentdesk::emptyListText(false, true));
    // Found by object name inside the empty page, so the result may be null and rebuildHeader()
    // tests it before use. The sentence passed above is a first filling that rebuildHeader()
    // replaces.
    m_emptyMessage = empty->findChild<QLabel *>(QStringLiteral("emptyMessage"));
    m_listState = new ListStateView(m_list, empty);
    // On a short window the list (which scrolls) gives up its room first;
    // its empty page's own height would otherwise squash the day's figures.
    m_listState->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The Ignored policy lets the layout shrink the list without regard to its contents, so this
    // is the floor that keeps some of it on screen.
    m_listState->setMinimumHeight(120);
    connect(m_listState, &ListStateView::retryRequested, this, &POSScreen::reload);
    layout->addWidget(m_listState, 1);

    m_page->setBody(new DesktopMaxWidth(column, agentDeskStyle::deskMaxWidth));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    // The float and the open day appear just in the band, so a change to either rebuilds the band
    // and leaves the transactions unread.
    connect(&m_data.posSettingsProvider(), &SharedValue::changed, this, &POSScreen::rebuildHeader);
    connect(&m_data.openPosDaySessionProvider(), &SharedValue::changed, this, &POSScreen::rebuildHeader);
    // Rights show up in three places: the bar's actions, the band's buttons and the void mark on
    // the cards. Each has to be redone for a new user.
    connect(&m_data, &SharedData::currentUserChanged, this, [this] {
        updateBarActions();
        rebuildHeader();
        m_list->refreshCards();
    });
    // m_read was filtered by the old location, so a narrower or wider choice cannot be made from
    // it and the store is read again.
    connect(&m_data, &SharedData::effectiveLocationChanged, this, &POSScreen::reload);
    addPullToRefresh(this, m_page->body(), [this] { m_data.refreshAll(); });
    // A refresh also fires for tables this screen does not list. Comparing against m_loadedAt
    // avoids a read unless transactions changed after the last one began.
    connect(&m_data, &SharedData::refreshed, this, [this] {
        if (m_data.store().tablesChangedSince(m_loadedAt).contains(kTransactionsTable))
            reload();
    });

    updateBarActions();
    reload();
}

POSScreen::~POSScreen() = default;

// Fills m_read and repaints from it. Without a business the list is simply empty, which is shown
// as no transactions and not as a failure. It also serves as the retry after a failed read.
void POSScreen::reload()
{
    // One window holds all three periods: switching periods reads nothing.
    const auto &business = m_data.businessProvider();
    // Taken before the read: a change that lands while the rows are being fetched then counts as
    // newer and leads to one more reload. Taken afterwards, it could be missed.
    m_loadedAt = m_data.store().changeCounter();
    if (!business) {
        m_read.clear();
    } else {
        try {
            // The month and the last seven days: a week may begin in the month before.
            const agentdesk::ReadWindow window = agentdesk::periodWindow(QStringLiteral("week"));
            m_read.clear();
            // No effective location means the rows of the whole business are kept; otherwise a row
            // must carry exactly this location.
            const std::optional<QString> location = m_data.effectiveLocationIdProvider();
            for (const POSTransaction &t : m_data.store().getPOSTransactions(business->id, window.from, window.to)) {
                if (!location || t.locationId == location)
                    m_read << t;
            }
        } catch (const std::exception &error) {
            // Rows gathered before the failure are dropped, so a partial list is never shown as if
            // it were whole. The early return matters too: showPeriod() would call showRows()
            // after showFailed() and could hide the error.
            qCWarning(lcAgentDesk) << "reading the agent transactions failed:" << error.what();
            m_read.clear();
            m_periodRows.clear();
            m_model->apply({});
            m_listState->showFailed(QStringLiteral("The transactions could not be read: ")
                                    + QString::fromUtf8(error.what()));
            rebuildHeader();
            return;
        }
    }
    rebuildHeader();
    showPeriod();
}

// Narrows m_read to m_period and passes the same rows to the three cards and the list, so the
// figures and the cards below them describe one set. It reads nothing from the store and can be
// called as often as the period changes.
void POSScreen::showPeriod()
{
    m_periodRows = agentdesk::inPeriod(m_read, m_period, std::nullopt);
    const POSSummary summary = posSummary(m_periodRows, m_period);
    m_commissionCard->setValue(formatNaira(summary.commission));
    m_volumeCard->setValue(formatNaira(summary.volume));
    m_countCard->setValue(QString::number(summary.count));
    m_model->apply(m_periodRows);
    m_listState->showRows(m_model->rowCount());
}

// Hides what the user may not open. The Daily Reports action is not touched here and stays as the
// constructor made it.
void POSScreen::updateBarActions()
{
    const DeskAccess access = deskAccess(m_data.currentUserProvider());
    m_transactionReportAction->setVisible(access.reports);
    // The bar's button is set along with its action, since it is a widget with its own visibility.
    // The page may have no button for an action, hence the null test.
    if (auto *button = m_page->barButton(m_transactionReportAction))
        button->setVisible(access.reports);
    m_settingsAction->setVisible(access.settings);
    if (auto *button = m_page->barButton(m_settingsAction))
        button->setVisible(access.settings);
}

// Throws away the band's contents and makes them again for one of two states: no open day, with an
// invitation to start one, or an open day, with its figures. It also sets the record button and
// the empty list's sentence, which depend on the same state.
void POSScreen::rebuildHeader()
{
    // Read before clearing: a first read tells this screen again while it runs.
    const std::optional<PosDaySession> day = m_data.openPosDaySessionProvider().value();
    const std::optional<POSSettings> settings = m_data.posSettingsProvider().value();
    const DeskAccess access = deskAccess(m_data.currentUserProvider());
    ui::clearLayout(m_header);
    // Transactions are recorded against an open day, so the button is there only while one exists.
    m_recordButton->setVisible(day.has_value());
    // The empty list names the button that is above it now.
    if (m_emptyMessage)
        m_emptyMessage->setText(agentdesk::emptyListText(day.has_value(), access.manageDay));

    if (!day) {
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        row->addWidget(ui::label(QStringLiteral("🌅"), QStringLiteral("deskSun")), 0, Qt::AlignTop);
        auto *text = new QVBoxLayout;
        text->setSpacing(4);
        text->addWidget(bandLabel(QStringLiteral("No POS day is open yet"), QStringLiteral("deskBandTitle")));
        text->addWidget(bandLabel(access.manageDay
                                      ? QStringLiteral("Declare how much cash/float you're starting with before "
                                                       "recording transactions.")
                                      : QStringLiteral("Ask the owner or a manager to start today's POS day before "
                                                       "you can record transactions."),
                                  QStringLiteral("deskBandText")));
        row->addLayout(text, 1);
        if (access.manageDay) {
            auto *start = new AppButton(QStringLiteral("Start Your Day"), AppButtonVariant::accent);
            start->setObjectName(QStringLiteral("startYourDay"));
            // Held by a QPointer, which turns null by itself when a later rebuild deletes the
            // button. closeDay() relies on that to tell whether the band now offers a start.
            m_startButton = start;
            start->setFullWidth(false);
            connect(start, &QPushButton::clicked, this, &POSScreen::startDay);
            row->addWidget(start, 0, Qt::AlignVCenter);
        }
        m_header->addLayout(row);
        // This branch returns early, so it needs its own call; the new start button would
        // otherwise keep the Tab place it got on creation.
        ui::tabInLayoutOrder(m_column);
        return;
    }

    // Always today's rows, whatever period is chosen below: with the month selected, the band
    // still shows today's commission and count.
    const QList<POSTransaction> today = agentdesk::inPeriod(m_read, QStringLiteral("today"), std::nullopt);
    const POSSummary summary = posSummary(today, QStringLiteral("today"));
    auto *figures = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(ui::label(QStringLiteral("TODAY'S COMMISSION"), QStringLiteral("deskBandCaption")));
    left->addWidget(ui::label(formatNaira(summary.commission), QStringLiteral("todayCommission")));
    left->addWidget(ui::label(agentdesk::transactionCount(summary.count), QStringLiteral("todayCount")));
    figures->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    // Settings that have not been stored yet give a float of 0 and not an error.
    const double available = settings ? settings->floatNow : 0;
    for (QLabel *label : {ui::label(QStringLiteral("AVAILABLE NOW"), QStringLiteral("deskBandCaption")),
                          ui::label(formatNaira(available), QStringLiteral("availableNow")),
                          ui::label(QStringLiteral("Opened with ") + formatNaira(day->openingBalance),
                                    QStringLiteral("openedWith"))}) {
        label->setAlignment(Qt::AlignRight);
        right->addWidget(label);
    }
    figures->addLayout(right, 1);
    m_header->addLayout(figures);

    auto *cells = new QHBoxLayout;
    cells->setSpacing(6);
    // Counts are matched to the types by position, so countsByType() and POSTransaction::types()
    // must keep the same order. value(i) answers 0 for a position the list does not have.
    const QList<int> counts = agentdesk::countsByType(today);
    const auto &types = POSTransaction::types();
    for (qsizetype i = 0; i < types.size(); ++i) {
        auto *cell = new QFrame;
        cell->setObjectName(QStringLiteral("typeCell"));
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(6, 6, 6, 6);
        cellLayout->setSpacing(0);
        auto *count = ui::label(QString::number(counts.value(i)), QStringLiteral("typeCellCount"));
        auto *label = ui::label(types[i].label, QStringLiteral("typeCellLabel"));
        count->setAlignment(Qt::AlignCenter);
        label->setAlignment(Qt::AlignCenter);
        cellLayout->addWidget(count);
        cellLayout->addWidget(label);
        cells->addWidget(cell, 1);
    }
    m_header->addLayout(cells);

    if (access.manageDay) {
        auto *close = new AppButton(QStringLiteral("Close Day"), AppButtonVariant::ghost);
        close->setObjectName(QStringLiteral("closeDayOpen"));
        connect(close, &QPushButton::clicked, this, &POSScreen::closeDay);
        m_header->addWidget(close);
    }
    // The band's buttons are made anew: Tab reaches them in the order the
    // page reads, before the record button and the list.
    ui::tabInLayoutOrder(m_column);
}

// Waits for the start sheet, then moves the keyboard focus. If the sheet was cancelled, the record
// button is still hidden and the focus is left alone. The self test covers a screen that was
// destroyed while the sheet was open.
void POSScreen::startDay()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        co_await agentdesk::openStartDay(this, m_data);
        // The button that opened the sheet is gone with the day started:
        // the keys go on to recording the first transaction.
        if (self && m_recordButton->isVisible())
            m_recordButton->setFocus(Qt::PopupFocusReason);
    });
}

// Copies the open day before the sheet starts, because the provider's value may change while the
// sheet is waiting. Without an open day there is nothing to close and the click does nothing.
void POSScreen::closeDay()
{
    const std::optional<PosDaySession> day = m_data.openPosDaySessionProvider().value();
    if (!day)
        return;
    runAction(this, [this, day](QPointer<QWidget> self) -> QCoro::Task<void> {
        co_await agentdesk::openCloseDay(this, m_data, *day);
        // Closed, the band offers to start the next day: the keys go there.
        if (!self)
            co_return;
        // The band's new button shows on the next turn of the loop.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // After a cancelled close the day is still open and the band has no start button,
                // so this test fails and the focus stays put. Using this as the context drops the
                // queued call if the screen dies first.
                if (m_startButton && m_startButton->isVisible())
                    m_startButton->setFocus(Qt::PopupFocusReason);
            },
            Qt::QueuedConnection);
    });
}

// Nothing follows the sheet here: a recorded transaction reaches the list through the refreshed
// handler, which looks for a change in the transactions table.
void POSScreen::openEntry()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
        co_await agentdesk::openTransactionEntry(this, m_data);
        (void)self;
    });
}

// Copies the transaction into the action, because the argument refers to a row of the model and a
// reload during the confirmation could replace that row.
void POSScreen::voidTransaction(const POSTransaction &transaction)
{
    runAction(this, [this, transaction](QPointer<QWidget> self) -> QCoro::Task<void> {
        const QString title = QStringLiteral("Void this transaction?");
        const QString message = agentdesk::voidMessage(transaction);
        const QString confirm = QStringLiteral("Void");
        const bool confirmed = co_await confirmAction(this, title, message, confirm, true);
        if (!self || !confirmed)
            co_return;
        // Asked again after the dialog, since the user may have signed out while it was open. The
        // void is recorded under an id and a name, so without a user it is given up.
        const auto &user = m_data.currentUserProvider();
        if (!user)
            co_return;
        m_data.store().voidPOSTransaction(transaction.id, user->id, user->name);
        m_data.refreshChanged();
        TovraToast::show(this, QStringLiteral("Transaction voided"), ToastType::Success);
    });
}

// Pushes the route on the next turn of the event loop, after the click that asked for it has been
// fully handled. If the screen is gone by then, the call is dropped.
void POSScreen::go(const QString &route)
{
    QMetaObject::invokeMethod(
        this,
        [this, route] {
            if (Router *router = Router::of(this))
                router->push(route);
        },
        Qt::QueuedConnection);
}
