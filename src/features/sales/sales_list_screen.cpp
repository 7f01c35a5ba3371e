/*
 * Runs the sales tab: it reads one period's sales, narrows them by the search, and shows them as
 * cards with totals, receipts and voids. reload() numbers each read and starts it; read() waits
 * for the store, and takeRead() accepts the result only if no later read has begun. rebuild() then
 * derives m_shown from m_periodSales and m_search and feeds the totals and the card model from
 * that one list. A new search text goes straight to rebuild(), while a new period, business or
 * location goes through reload(). build() has to come first, as the other steps use its widgets.
 */
#include "features/sales/sales_list_screen.h"

#include "features/sales/receipt_offer.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/sales_style.h"
#include "features/checkout/checkout_fields.h"
#include "features/sales/sales_list_parts.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/screen_page.h"
#include "features/sales/sales_list_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/period_tab_bar.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ui::label;

using ui::setKind;

} // namespace

SalesScreen::SalesScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    build();

    // The counter is passed as a call, because reload() changes it; a copied number would stay at
    // the 0 it has here.
    reloadOnSalesRefresh(this, m_data, [this] { return m_loadedAt; }, [this] { reload(); });
    connect(&m_data, &SharedData::businessChanged, this, &SalesScreen::reload);
    connect(&m_data, &SharedData::effectiveLocationChanged, this, &SalesScreen::reload);
    // The read takes the business, location and period but not the user, so a change of user needs
    // no new read.
    connect(&m_data, &SharedData::currentUserChanged, this, [this] {
        updateTitleAction();
        // Who may void and who sees the staff changed: the cards again.
        m_list->refreshCards();
    });
    updateTitleAction();
    reload();
}

void SalesScreen::build()
{
    m_page = new ScreenPage(QStringLiteral("Sales"), this);
    m_barAction = m_page->addBarAction(QStringLiteral("salesShortcutAction"), QString());

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("salesColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);

    m_tabs = new PeriodTabBar(m_period, column);
    m_tabs->setObjectName(QStringLiteral("periodTabs"));
    connect(m_tabs, &PeriodTabBar::changed, this, &SalesScreen::setPeriod);
    layout->addWidget(m_tabs);

    auto *totals = new QFrame(column);
    totals->setObjectName(QStringLiteral("totalsCard"));
    auto *totalsRow = new QHBoxLayout(totals);
    totalsRow->setContentsMargins(12, 14, 12, 14);
    const auto sumCol = [totalsRow](const QString &caption, const QString &kind, QLabel *&value,
                                            QLabel *&sub) {
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(label(caption, QStringLiteral("sumLabel")), 0, Qt::AlignHCenter);
        value = label(QString(), QStringLiteral("sumValue"));
        // The style sheet picks the amount's colour by this property. It has rules for received
        // and credit; total keeps the base colour of sumValue.
        value->setProperty("kind", kind);
        value->setObjectName(QStringLiteral("sumValue"));
        col->addWidget(value, 0, Qt::AlignHCenter);
        sub = label(QString(), QStringLiteral("sumSub"));
        col->addWidget(sub, 0, Qt::AlignHCenter);
        totalsRow->addLayout(col, 1);
    };
    const auto rule = [totals, totalsRow] {
        auto *line = new QFrame(totals);
        line->setObjectName(QStringLiteral("totalsRule"));
        line->setFixedWidth(1);
        totalsRow->addWidget(line);
    };
    sumCol(QStringLiteral("Total"), QStringLiteral("total"), m_totalValue, m_totalSub);
    rule();
    sumCol(QStringLiteral("Received"), QStringLiteral("received"), m_receivedValue, m_receivedSub);
    rule();
    sumCol(QStringLiteral("Credit"), QStringLiteral("credit"), m_creditValue, m_creditSub);
    m_totalValue->setAccessibleName(QStringLiteral("totalValue"));
    m_receivedValue->setAccessibleName(QStringLiteral("receivedValue"));
    m_creditValue->setAccessibleName(QStringLiteral("creditValue"));
    layout->addWidget(totals);

    m_searchField = checkoutui::searchField(QStringLiteral("salesSearch"), QStringLiteral("Search by customer or item…"), column);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        rebuild();
    });
    layout->addWidget(m_searchField);

    // The cards: one painted row per shown sale over a keyed model, so a
    // keystroke of the search changes rows, never widgets.
    m_model = new KeyedListModel<Sale>([](const Sale &sale) { return sale.id; },
                                       [](const Sale &sale, int role) -> QVariant {
                                           if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                                               return formatNaira(sale.total) + QStringLiteral(" · ") + sale.ref;
                                           return {};
                                       },
                                       {}, this);
    m_list = new CardList(QStringLiteral("salesList"), m_model,
                          [this](const QModelIndex &index) { return cardOf(m_model->at(index.row())); }, column);
    connect(m_list, &CardList::actionTriggered, this, &SalesScreen::runCardAction);
    m_state = new ListStateView(m_list, emptyState(), column);
    connect(m_state, &ListStateView::retryRequested, this, &SalesScreen::reload);
    layout->addWidget(m_state, 1);

    m_page->setBody(new DesktopMaxWidth(column, salesStyle::salesMaxWidth));
    addPullToRefresh(this, m_page->body(), [this] { m_data.refreshAll(); });
    makePageLayout(this)->addWidget(m_page);

    connect(m_barAction, &QAction::triggered, this, [this] {
        if (!m_router)
            return;
        // The role is looked up at the click with the same test as in updateTitleAction(); the two
        // must agree, or the button would open something other than its icon says. With no user,
        // both take the proforma branch.
        const auto &user = m_data.currentUserProvider();
        if (user && user->role == UserRole::cashier)
            m_router->go(QStringLiteral("/counter"));
        else
            m_router->push(QStringLiteral("/proforma"));
    });
}

void SalesScreen::updateTitleAction()
{
    const auto &user = m_data.currentUserProvider();
    const bool cashier = user && user->role == UserRole::cashier;
    m_barAction->setText(cashier ? QStringLiteral("🛒") : QStringLiteral("📄"));
    m_barAction->setToolTip(cashier ? QStringLiteral("Counter Sale") : QStringLiteral("Proforma Invoices"));
    if (m_state)
        m_state->setEmptyState(emptyState());
}

// Its words name the bar's button only when that button records a sale.
EmptyState *SalesScreen::emptyState() const
{
    const auto &user = m_data.currentUserProvider();
    const bool cashier = user && user->role == UserRole::cashier;
    // Each call makes a new widget whose text is fixed from the period and role of that moment, so
    // a change of either needs another call.
    auto *empty = new EmptyState(QStringLiteral("💰"), QStringLiteral("No sales yet"),
                                 saleslist::emptyMessage(m_period, cashier));
    empty->setObjectName(QStringLiteral("salesEmpty"));
    return empty;
}

void SalesScreen::setPeriod(const QString &period)
{
    m_tabs->setSelected(period);
    if (period == m_period)
        return;
    m_period = period;
    m_state->setEmptyState(emptyState());
    reload();
}

void SalesScreen::reload()
{
    // Noted before the read starts, so a change to the store during the read is not taken for one
    // already loaded.
    m_loadedAt = m_data.store().changeCounter();
    // Raising the number makes reading() true and outdates a read still under way. With reads 1
    // and 2 started, m_generation is 2: result 1 is dropped, and result 2 sets m_taken to 2, which
    // makes reading() false again.
    const quint64 generation = ++m_generation;
    const auto &business = m_data.businessProvider();
    if (!business) {
        // No business counts as a successful read of nothing, since an empty failure text means
        // success. The raised number also drops a read begun for the former business.
        takeRead(generation, {}, QString());
        return;
    }
    // Before the first read "Loading…"; a later read keeps the cards shown.
    if (m_failed || (m_periodSales.isEmpty() && m_state->state() != ListStateView::State::empty))
        m_state->showLoading();
    // The sales of the location in scope, as Home counts them: all of them
    // on a computer operating as all locations, and in a business that
    // books its sales with no location.
    read(QPointer<SalesScreen>(this), generation, business->id, m_data.effectiveLocationIdProvider(), m_period);
}

// Static and given copies, because the screen may be destroyed and the caller's variables gone
// while the read waits; self turns null in that case.
QCoro::Task<void> SalesScreen::read(QPointer<SalesScreen> self, quint64 generation, QString bizId,
                                std::optional<QString> locationId, QString period)
{
    // The window may hold more than the period, so keepPeriod() trims the result, and it is also
    // where the location is applied.
    SalesWindowRead got = co_await readSalesWindow(self->m_data.store(), bizId, saleslist::periodWindow(period));
    if (self)
        self->takeRead(generation, saleslist::keepPeriod(std::move(got.sales), locationId, period), got.failure);
}

void SalesScreen::takeRead(quint64 generation, QList<Sale> sales, const QString &failure)
{
    if (generation != m_generation)
        return; // a later read is on its way
    // Must come before rebuild(), which leaves a loading list on "Loading…" for as long as
    // reading() is true.
    m_taken = generation;
    m_failed = !failure.isEmpty();
    m_periodSales = std::move(sales);
    // Looked up for all the period's sales, not just those the search shows, so a changed search
    // finds the marks ready in m_doubled.
    QHash<QString, DoubledSale> doubled = readDoubledSales(m_data.store(), m_periodSales);
    // A card whose sale did not change may gain or lose its mark.
    const bool marksMoved = !doubled.isEmpty() || !m_doubled.isEmpty();
    // Replaced after the comparison, which needs the old marks, and before rebuild(), so that
    // cards made from then on use the new ones. Two marked sales before and none now still call
    // for a refresh.
    m_doubled = std::move(doubled);
    if (m_failed) {
        m_shown.clear();
        m_model->apply({});
        showTotals();
        m_state->showFailed(QStringLiteral("The sales could not be read: ") + failure);
        return;
    }
    rebuild();
    if (marksMoved)
        m_list->refreshCards();
}

void SalesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // "Today" moves on at midnight; other computers' sales arrive by pull.
    reload();
}

void SalesScreen::rebuild()
{
    // Typing after a failed read keeps the error in view. The text is already in m_search and
    // applies at the next read that succeeds.
    if (m_failed)
        return;
    m_shown = saleslist::matching(m_periodSales, m_search);
    showTotals();
    m_model->apply(m_shown);
    // Before the first read is back the list stays "Loading…".
    if (!(reading() && m_state->state() == ListStateView::State::loading))
        m_state->showRows(int(m_shown.size()));
}

void SalesScreen::showTotals()
{
    if (m_failed) {
        // Nothing was read: no figures rather than a period without sales.
        for (QLabel *value : {m_totalValue, m_receivedValue, m_creditValue})
            value->setText(QStringLiteral("—"));
        for (QLabel *sub : {m_totalSub, m_receivedSub, m_creditSub})
            sub->clear();
        return;
    }
    // Counted from the shown cards, so the figures follow the search. The two smaller counts can
    // overlap: a cash sale, a credit sale and a split sale with a credit part give 3 sales, 2
    // received and 2 credit.
    const saleslist::Totals totals = saleslist::totals(m_shown);
    m_totalValue->setText(formatNaira(totals.total));
    m_totalSub->setText(saleslist::countText(totals.count));
    m_receivedValue->setText(formatNaira(totals.received));
    m_receivedSub->setText(QString::number(totals.receivedCount));
    m_creditValue->setText(formatNaira(totals.credit));
    m_creditSub->setText(QString::number(totals.creditCount));
}

// Reads the user and m_doubled as they are when called. Neither is part of the sale, so a change
// in them has to be followed by refreshCards().
CardContent SalesScreen::cardOf(const Sale &sale) const
{
    const auto &user = m_data.currentUserProvider();
    const bool isOwner = user && user->role == UserRole::owner;
    const bool mayVoid = user && user->canVoidSale();

    CardContent card;
    card.lines = {{formatNaira(sale.total), 20, theme::text, 100, true, false, false},
                  {formatDateTime(sale.createdAt), 12, theme::slate, 100, false, false, false}};
    card.pill = paymentPill(sale.type, saleslist::badgeText(sale));
    if (isOwner && sale.staffName && !sale.staffName->isEmpty())
        card.side = {{*sale.staffName, 12, theme::slate, 100, false, false, false}};
    card.below = {{saleslist::lineSummary(sale), 13, theme::ghostText}};
    // Two cards for one phone: each says so until one is voided.
    markDoubledSale(card, sale, m_doubled);
    // The first text of each action is the key that runCardAction() compares, so a new action
    // needs a branch there too.
    card.actions = {{QStringLiteral("print"), QStringLiteral("🖨️ ") + QStringLiteral("Print")},
                    {QStringLiteral("receipt"), QStringLiteral("🧾 ") + QStringLiteral("Receipt")}};
    if (mayVoid)
        card.actions.append({QStringLiteral("void"), QStringLiteral("Request Void"), CardAction::Place::end, theme::error});
    return card;
}

void SalesScreen::runCardAction(int row, const QString &action)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, since the steps started here wait for the user while a read may replace the model's
    // rows.
    const Sale sale = m_model->at(row);
    if (action == QStringLiteral("print") || action == QStringLiteral("receipt"))
        openReceipt(sale);
    else if (action == QStringLiteral("void"))
        voidSale(sale);
}

void SalesScreen::voidSale(const Sale &sale)
{
    runAction(this, [this, sale](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = QStringLiteral("Void this sale?");
        const QString message = saleslist::voidMessage(sale);
        const QString confirm = QStringLiteral("Void");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        // The screen may be gone by the time the question is answered, so self is tested before
        // the screen is used again.
        if (!self || !yes)
            co_return;
        // Fetched after the answer, so the void carries the id and name of whoever is signed in
        // then, and copied so that a later change cannot alter it.
        const auto user = m_data.currentUserProvider();
        if (!user) {
            TovraToast::show(this, QStringLiteral("Could not identify the current user — please sign in again."),
                             ToastType::Error);
            co_return;
        }
        try {
            // A failure arrives as an exception. Both handlers leave the coroutine, so the refresh
            // and the success toast below are reached only when the call returned normally.
            m_data.store().voidSale(sale.id, user->id, user->name);
        } catch (const AppError &error) {
            TovraToast::show(this, QStringLiteral("Could not void sale: ") + saleslist::withoutExceptionPrefix(error.message()),
                             ToastType::Error);
            co_return;
        } catch (const std::exception &error) {
            TovraToast::show(this,
                             QStringLiteral("Could not void sale: ")
                                 + saleslist::withoutExceptionPrefix(QString::fromUtf8(error.what())),
                             ToastType::Error);
            co_return;
        }
        m_data.refreshChanged();
        TovraToast::show(this, QStringLiteral("Sale voided"), ToastType::Success);
    });
}

void SalesScreen::openReceipt(const Sale &sale)
{
    // Print and the receipt both open the A4 receipt, which prints from the preview.
    runAction(this, [this, sale](QPointer<QWidget>) -> QCoro::Task<> {
        // Copied because the receipt is awaited and the shared value may change meanwhile. Without
        // a business nothing opens.
        const auto business = m_data.businessProvider();
        if (!business)
            co_return;
        co_await receipt::shareReceipt(this, m_data.store(), *business, sale);
    });
}
