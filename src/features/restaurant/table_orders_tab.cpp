#include "features/restaurant/table_orders_tab.h"

#include "core/api/api_client.h"
#include "core/providers/cart.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/ui_helpers.h"
#include "features/restaurant/restaurant_day_parts.h"
#include "features/restaurant/table_rules.h"
#include "features/sales/quick_sale_sheet.h"
#include "features/sales/sale_recorder.h"
#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcTableOrders, "tovra.restaurant.tables")

namespace {

// Tabs paid on this computer in this run, until the service's list no
// longer holds them (the outbox may have sent the close already while the
// list shown is older).
QSet<QString> &tabsPaidHere()
{
    static QSet<QString> paid;
    return paid;
}

QLabel *tableOrdersLine(const QString &text, const QString &objectName)
{
    auto *label = ui::label(text, objectName);
    label->setWordWrap(true);
    return label;
}

// One checkout of a tab: what it told the service. Every try of its
// payment goes with the same sale (id and reference) and the same request
// key, so a try after one the service answered is the same close.
struct TabCheckout
{
    QString tabId;
    QString tableNumber;
    QString requestKey = generateId();
    std::optional<std::pair<QString, QString>> sale; // id, reference: fixed by the first try
    bool closedAtService = false;
};

const QString kCheckedOutElsewhere =
    QStringLiteral("This table was already checked out on another computer, so nothing was charged here.");
const QString kCloseRefused =
    QStringLiteral("The service would not close this table's tab, so nothing was charged here. Pull down to "
                   "refresh the list and try again.");

// Closes the tab at the service before its sale is recorded: a table the
// service holds closed is not charged again here. Unreached (offline, the
// service down), the sale is recorded and its close waits in the outbox.
QCoro::Task<void> closeTabFirst(std::shared_ptr<TabCheckout> checkout, SharedData *data, SaleSnapshot *snapshot,
                                KeepIntent keepIntent)
{
    if (checkout->sale) {
        snapshot->saleId = checkout->sale->first;
        snapshot->ref = checkout->sale->second;
    } else {
        checkout->sale = std::make_pair(snapshot->saleId, snapshot->ref);
    }
    // The sale is kept with its tab before the close is asked (and again
    // when the service holds it closed already): a program that ends before
    // it is recorded here has it recorded at its next start, once the
    // service answers the close as it did the first time.
    snapshot->tabClose = TabCloseAsked{checkout->tabId, checkout->requestKey};
    keepIntent(*snapshot);
    if (checkout->closedAtService)
        co_return;
    const AppDatabase::TabClose answer =
        co_await data->store().closeTabAtService(checkout->tabId, snapshot->saleId, checkout->requestKey);
    switch (answer) {
    case AppDatabase::TabClose::Closed:
        checkout->closedAtService = true;
        co_return;
    case AppDatabase::TabClose::NotReached:
        co_return;
    case AppDatabase::TabClose::ClosedAlready:
        data->openTabsProvider().invalidate();
        throw SaleWithdrawn(kCheckedOutElsewhere);
    case AppDatabase::TabClose::Refused:
        data->openTabsProvider().invalidate();
        throw SaleWithdrawn(kCloseRefused);
    }
}

EmptyState *noOpenTablesState()
{
    auto *empty = new EmptyState(QStringLiteral("🍽️"), QStringLiteral("No open tables"),
                                 QStringLiteral("Orders placed from a table's QR code will show up here. Click the QR "
                                                "icon above to get one for a table."));
    empty->setObjectName(QStringLiteral("tablesEmpty"));
    return empty;
}

} // namespace

namespace tableorders {

const QString kCallFailed = QStringLiteral("Failed — check your connection and try again.");

bool isPaid(const QString &tabId, SharedData &data)
{
    if (tabsPaidHere().contains(tabId))
        return true;
    try {
        return data.store().tabsAwaitingClose().contains(tabId);
    } catch (const std::exception &error) {
        qCWarning(lcTableOrders) << "reading the tabs awaiting their close failed:" << error.what();
        return false;
    }
}

} // namespace tableorders

// --- the reason of a rejection ---

RejectReasonDialog::RejectReasonDialog(QWidget *from)
    : BottomSheet(from, Placement::Centre, 0), m_field(new QLineEdit)
{
    setObjectName(QStringLiteral("rejectReasonDialog"));
    contentLayout()->addWidget(ui::label(QStringLiteral("Reject this order?"), QStringLiteral("dialogTitle")));
    m_field->setObjectName(QStringLiteral("rejectReason"));
    m_field->setPlaceholderText(QStringLiteral("Reason (optional) — the customer sees this"));
    contentLayout()->addWidget(m_field);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("rejectCancel"));
    auto *reject = new AppButton(QStringLiteral("Reject"), AppButtonVariant::danger);
    reject->setObjectName(QStringLiteral("rejectConfirm"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    for (AppButton *button : {cancel, reject}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
        buttons->addWidget(button);
    }
    contentLayout()->addSpacing(8);
    contentLayout()->addLayout(buttons);
    setPrimaryButton(reject);
    setInitialFocus(m_field);
    connect(reject, &QPushButton::clicked, this, [this] { finish(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
}

QString RejectReasonDialog::reason() const
{
    return m_field->text().trimmed();
}

// --- one tab ---

TableTabCard::TableTabCard(SharedData &data, const TableTab &tab, QWidget *parent)
    : QFrame(parent), m_data(data), m_tab(tab), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("tableTabCard"));
    m_column->setContentsMargins(16, 14, 16, 14);
    m_column->setSpacing(8);
    build();
}

void TableTabCard::setTab(const TableTab &tab)
{
    m_tab = tab;
    build();
}

void TableTabCard::build()
{
    ui::clearLayout(m_column);
    m_busyButtons.clear();
    const bool paid = tableorders::isPaid(m_tab.id, m_data);

    auto *head = new QHBoxLayout;
    head->addWidget(ui::label(QStringLiteral("Table ") + m_tab.tableNumber, QStringLiteral("tableTitle")), 1);
    head->addWidget(ui::label(formatNaira(m_tab.acceptedTotal()), QStringLiteral("tableTotal")));
    m_column->addLayout(head);

    const QList<OrderRound> pending = m_tab.pendingRounds();
    if (!pending.isEmpty() && !paid) {
        m_column->addWidget(ui::label(QStringLiteral("AWAITING YOUR RESPONSE"), QStringLiteral("tableCaption")));
        for (const OrderRound &round : pending) {
            auto *box = new QFrame;
            box->setObjectName(QStringLiteral("pendingRound"));
            auto *lines = new QVBoxLayout(box);
            lines->setContentsMargins(12, 10, 12, 10);
            lines->setSpacing(4);
            for (const OrderRoundItem &item : round.items)
                lines->addWidget(tableOrdersLine(QString::number(item.qty) + QStringLiteral(" × ") + item.name,
                                                 QStringLiteral("roundLine")));
            if (!round.customerName.isEmpty())
                lines->addWidget(
                    tableOrdersLine(QStringLiteral("— ") + round.customerName, QStringLiteral("roundCustomer")));
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(8);
            auto *accept = new AppButton(QStringLiteral("Accept"), AppButtonVariant::primary);
            accept->setObjectName(QStringLiteral("acceptRound"));
            auto *reject = new AppButton(QStringLiteral("Reject"), AppButtonVariant::danger);
            reject->setObjectName(QStringLiteral("rejectRound"));
            for (AppButton *button : {accept, reject}) {
                button->setButtonHeight(38);
                button->setEnabled(!m_busy);
                button->setLoading(m_busy);
                buttons->addWidget(button, 1);
                m_busyButtons << button;
            }
            connect(accept, &QPushButton::clicked, this, [this, round] { respond(round, true); });
            connect(reject, &QPushButton::clicked, this, [this, round] { respond(round, false); });
            lines->addLayout(buttons);
            m_column->addWidget(box);
        }
    }

    const QList<OrderRound> accepted = m_tab.acceptedRounds();
    if (!accepted.isEmpty()) {
        m_column->addWidget(ui::label(QStringLiteral("ON THE BILL"), QStringLiteral("tableCaption")));
        for (const OrderRound &round : accepted) {
            for (const OrderRoundItem &item : round.items)
                m_column->addWidget(tableOrdersLine(QString::number(item.qty) + QStringLiteral(" × ") + item.name +
                                                        QStringLiteral(" — ") +
                                                        formatNaira(double(item.qty) * item.price),
                                                    QStringLiteral("billLine")));
        }
    }

    auto *foot = new QHBoxLayout;
    foot->setSpacing(8);
    if (paid) {
        auto *note = ui::label(QStringLiteral("✓ Paid — the tab closes as soon as the service hears of it."),
                               QStringLiteral("tablePaid"));
        note->setWordWrap(true);
        foot->addWidget(note, 1);
        m_checkout = nullptr;
    } else {
        m_checkout = new AppButton(QStringLiteral("Checkout (") + formatNaira(m_tab.acceptedTotal()) +
                                       QStringLiteral(")"),
                                   AppButtonVariant::accent);
        m_checkout->setObjectName(QStringLiteral("tableCheckout"));
        m_checkout->setButtonHeight(42);
        m_checkout->setEnabled(!m_busy);
        m_checkout->setLoading(m_busy);
        m_busyButtons << m_checkout;
        connect(m_checkout, &QPushButton::clicked, this, &TableTabCard::checkout);
        foot->addWidget(m_checkout, 1);
    }
    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("tableCloseWithoutSale"));
    m_more->setText(QStringLiteral("⋯"));
    m_more->setToolTip(QStringLiteral("Close without a sale"));
    m_more->setVisible(!paid);
    connect(m_more, &QToolButton::clicked, this, &TableTabCard::closeWithoutSale);
    foot->addWidget(m_more);
    m_column->addLayout(foot);
}

void TableTabCard::setBusy(bool busy)
{
    m_busy = busy;
    for (const QPointer<AppButton> &button : std::as_const(m_busyButtons)) {
        if (!button)
            continue;
        button->setEnabled(!busy);
        button->setLoading(busy);
    }
}

void TableTabCard::respond(const OrderRound &round, bool accept)
{
    if (m_busy)
        return;
    runAction(this, [this, round, accept](QPointer<QWidget> self) -> QCoro::Task<void> {
        setBusy(true);
        std::exception_ptr failure;
        try {
            ApiClient &api = m_data.store().api();
            if (accept) {
                co_await api.acceptOrderRoundRemote(round.id);
            } else {
                auto *dialog = new RejectReasonDialog(this);
                const bool confirmed = co_await dialog->open();
                const QString reason = dialog->reason();
                dialog->deleteLater();
                if (!self)
                    co_return;
                if (!confirmed) {
                    setBusy(false);
                    co_return;
                }
                co_await api.rejectOrderRoundRemote(round.id, reason);
            }
            if (self)
                m_data.openTabsProvider().invalidate();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        setBusy(false);
        if (failure) {
            qCWarning(lcTableOrders) << "answering a round failed:" << failureText(failure);
            throw AppError(tableorders::kCallFailed);
        }
    });
}

void TableTabCard::closeWithoutSale()
{
    // The "more" button stays pressable while the card waits on the service.
    QPointer<TableTabCard> card(this);
    runAction(m_more, [this, card](QPointer<QWidget>) -> QCoro::Task<void> {
        // The button may be rebuilt meanwhile: the card is what must still be here.
        QPointer<TableTabCard> self = card;
        const bool confirmed = co_await confirmAction(
            this, QStringLiteral("Close this tab without a sale?"),
            QStringLiteral("Use this only if the table left without paying, or you already rang this up separately. "
                           "This does not create a sale."),
            QStringLiteral("Close Tab"), true);
        if (!self || !confirmed)
            co_return;
        setBusy(true);
        std::exception_ptr failure;
        try {
            co_await m_data.store().api().closeTabRemote(m_tab.id, QString());
            if (self)
                m_data.openTabsProvider().invalidate();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        setBusy(false);
        if (failure) {
            qCWarning(lcTableOrders) << "closing a tab failed:" << failureText(failure);
            throw AppError(tableorders::kCallFailed);
        }
    });
}

void TableTabCard::checkout()
{
    // The quick sale and the "Sale Recorded" box after it are the screen's:
    // the list read again after the sale drops the paid tab and deletes this
    // card while the box is still up. Nothing below touches the card but
    // through `card`.
    QWidget *host = m_screen ? m_screen.data() : static_cast<QWidget *>(this);
    const TableTab tab = m_tab;
    SharedData *data = &m_data;
    QPointer<TableTabCard> card(this);
    runAction(host, [tab, data, card](QPointer<QWidget> self) -> QCoro::Task<void> {
        if (tableorders::isPaid(tab.id, *data))
            throw AppError(QStringLiteral("This tab is already paid."));
        if (tab.acceptedRounds().isEmpty())
            throw AppError(QStringLiteral("Nothing accepted on this tab yet"));
        const QList<CartItem> lines =
            tablerules::checkoutLines(tab, data->inventoryProvider().value(), data->servicesProvider().value());
        CartNotifier &cart = data->cartProvider();
        cart.clear();
        for (const CartItem &line : lines)
            cart.addPriced(line);

        const QString tabId = tab.id;
        auto checkout = std::make_shared<TabCheckout>();
        checkout->tabId = tabId;
        checkout->tableNumber = tab.tableNumber;
        // Online, the service closes the tab before the sale is recorded;
        // a table it already holds closed is not charged.
        auto beforeSale = [checkout, data](SaleSnapshot &snapshot, KeepIntent keepIntent) {
            return closeTabFirst(checkout, data, &snapshot, std::move(keepIntent));
        };
        // Unreached, the close is queued with the sale, in its transaction:
        // a sale is never recorded without it, and the outbox sends it
        // until taken (with the key the first try went with).
        AppDatabase &store = data->store();
        auto withinSale = [&store, checkout](const Sale &sale) {
            if (!checkout->closedAtService)
                store.queueTabClose(checkout->tabId, sale.id, checkout->tableNumber, checkout->requestKey);
        };
        auto afterSale = [card, data, tabId](const Sale &) {
            tabsPaidHere().insert(tabId);
            if (card)
                card->build();
            data->openTabsProvider().invalidate();
        };
        co_await openQuickSale(self, *data, afterSale, withinSale, beforeSale);
    });
}

// --- the tab ---

TableOrdersTab::TableOrdersTab(const ScreenArgs &args, QWidget *parent)
    : QFrame(parent), m_data(*args.data), m_cards(new QVBoxLayout)
{
    setObjectName(QStringLiteral("ordersTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_staleNote = new QLabel(QStringLiteral("Couldn't reach the service — these table orders may be out of date. "
                                            "Refresh (F5) to try again."),
                             this);
    m_staleNote->setObjectName(QStringLiteral("tablesStaleNote"));
    m_staleNote->setWordWrap(true);
    m_staleNote->hide();
    column->addWidget(m_staleNote);

    auto *list = new QScrollArea;
    list->setObjectName(QStringLiteral("tableTabsList"));
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("tableTabsColumn"));
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(16, 12, 16, 16);
    innerLayout->setSpacing(0);
    m_cards->setSpacing(10);
    innerLayout->addLayout(m_cards);
    innerLayout->addStretch(1);
    list->setWidget(inner);

    m_state = new ListStateView(list, noOpenTablesState());
    column->addWidget(m_state, 1);

    // The pull asks the service again and ends without waiting for its
    // answer; the list stays as it was until the answer comes.
    addPullToRefresh(this, this, [this] { reload(); })->setObjectName(QStringLiteral("ordersRefreshAction"));
    connect(m_state, &ListStateView::retryRequested, this, &TableOrdersTab::reload);

    connect(&m_data.openTabsProvider(), &SharedValue::changed, this, &TableOrdersTab::showTabs);
    m_data.openTabsProvider().ensure();
    showTabs();
}

QList<TableTabCard *> TableOrdersTab::cards() const
{
    QList<TableTabCard *> out;
    for (int i = 0; i < m_cards->count(); ++i) {
        if (auto *card = qobject_cast<TableTabCard *>(m_cards->itemAt(i)->widget()))
            out << card;
    }
    return out;
}

void TableOrdersTab::reload()
{
    m_data.openTabsProvider().invalidate();
}

void TableOrdersTab::showTabs()
{
    auto &tabs = m_data.openTabsProvider();
    if (tabs.status() == LoadStatus::loading && !tabs.hasValue()) {
        m_state->showLoading();
        return;
    }
    const bool failed = tabs.status() == LoadStatus::failed;
    if (failed && !tabs.hasValue()) {
        auto *failedState = new EmptyState(QStringLiteral("📡"), QStringLiteral("Couldn't load table orders"),
                                           QStringLiteral("Check your connection and click Try again."),
                                           QStringLiteral("Try again"), [this] { reload(); });
        failedState->setObjectName(QStringLiteral("tablesFailed"));
        m_state->setEmptyState(failedState);
        m_state->showRows(0);
        return;
    }
    if (tabs.status() == LoadStatus::loading)
        return; // the last list stays while the new one comes
    // A failed read again keeps the tabs last read, so a table can still be
    // checked out offline; the note says they may have moved on since.
    m_staleNote->setToolTip(failed ? tabs.error() : QString());
    m_staleNote->setVisible(failed);
    const QList<TableTab> &shown = tabs.current();

    // A paid tab the service no longer lists is closed: forget it.
    QSet<QString> listed;
    for (const TableTab &tab : shown)
        listed.insert(tab.id);
    tabsPaidHere().removeIf([&listed](const QString &id) { return !listed.contains(id); });

    // Cards are kept by tab, so a card waiting on the service keeps its state.
    for (auto it = m_byId.begin(); it != m_byId.end();) {
        if (!listed.contains(it.key())) {
            m_cards->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
            it = m_byId.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < shown.size(); ++i) {
        const TableTab &tab = shown.at(i);
        TableTabCard *card = m_byId.value(tab.id);
        if (!card) {
            card = new TableTabCard(m_data, tab);
            card->setScreen(this);
            m_byId.insert(tab.id, card);
        } else {
            card->setTab(tab);
            m_cards->removeWidget(card);
        }
        m_cards->insertWidget(i, card);
    }
    if (m_state->emptyState() && m_state->emptyState()->objectName() == QLatin1String("tablesFailed"))
        m_state->setEmptyState(noOpenTablesState());
    m_state->showRows(int(shown.size()));
}

namespace restaurant {

QWidget *makeOrdersTab(const ScreenArgs &args, QWidget *parent)
{
    return new TableOrdersTab(args, parent);
}

} // namespace restaurant
