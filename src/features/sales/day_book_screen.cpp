/*
 * Shows one day's sales as cards with the takings beneath them, and lets the user pick another
 * day. Everything that can change the content ends in reload(), which numbers the request and
 * starts an asynchronous read. The answer comes back through takeRead(), which drops outdated
 * results, stores the sales and their doubled marks, and then redraws the list and takings
 * together. The generation counter ties these steps together: only the newest request may change
 * what is shown.
 */
#include "features/sales/day_book_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/day_book_rules.h"
#include "features/sales/sales_list_parts.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/screen_page.h"
#include "features/sales/sales_list_rules.h"
#include "features/sales/sales_style.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/card_list.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

DailySalesBookScreen::DailySalesBookScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router), m_day(nowLocal().date())
{
    // Must come before the first reload(): without a business that call runs straight through to
    // rebuild(), which uses the model, the takings layout and the state view created here.
    build();
    // The load mark is passed as a function, so the helper sees its present value and not the one
    // from construction.
    reloadOnSalesRefresh(this, m_data, [this] { return m_loadedAt; }, [this] { reload(); });
    connect(&m_data, &SharedData::businessChanged, this, &DailySalesBookScreen::reload);
    connect(&m_data, &SharedData::effectiveLocationChanged, this, &DailySalesBookScreen::reload);
    reload();
}

void DailySalesBookScreen::build()
{
    auto *page = new ScreenPage(tr("Daily Sales Book"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] {
        if (m_router)
            m_router->pop();
    });

    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("dayBand"));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 4, 16, 14);
    m_chip = new QToolButton(band);
    m_chip->setObjectName(QStringLiteral("dayChip"));
    m_chip->setCursor(Qt::PointingHandCursor);
    connect(m_chip, &QToolButton::clicked, this, &DailySalesBookScreen::chooseDay);
    bandRow->addWidget(m_chip);
    bandRow->addStretch(1);

    // The day's sales as painted cards over a keyed model, the takings
    // under them; both stand in the list's place of the state view.
    m_model = new KeyedListModel<Sale>([](const Sale &sale) { return sale.id; },
                                       [](const Sale &sale, int role) -> QVariant {
                                           // The cards are drawn from cardOf(), so this one-line
                                           // text serves whatever asks the model for plain or
                                           // accessible text.
                                           if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                                               return formatTime(sale.createdAt) + QStringLiteral(" · ")
                                                      + daybook::customerLabel(sale) + QStringLiteral(" · ")
                                                      + formatNaira(sale.total);
                                           return {};
                                       },
                                       {}, this);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 16);
    columnLayout->setSpacing(12);
    m_list = new CardList(QStringLiteral("dayBookList"), m_model,
                          [this](const QModelIndex &index) { return cardOf(m_model->at(index.row())); }, column);
    columnLayout->addWidget(m_list, 1);
    auto *takingsCard = new QFrame(column);
    takingsCard->setObjectName(QStringLiteral("dayBookCard"));
    auto *takingsCardLayout = new QVBoxLayout(takingsCard);
    takingsCardLayout->setContentsMargins(1, 1, 1, 1); // inside the card's border
    auto *takings = new QFrame(takingsCard);
    takings->setObjectName(QStringLiteral("takings"));
    m_takings = new QVBoxLayout(takings);
    m_takings->setContentsMargins(14, 12, 14, 14);
    m_takings->setSpacing(6);
    takingsCardLayout->addWidget(takings);
    columnLayout->addWidget(takingsCard);

    // Relies on m_day being set already, which the constructor's initialiser list does before
    // build() runs.
    m_state = new ListStateView(new DesktopMaxWidth(column, salesStyle::salesMaxWidth), emptyFor(m_day));
    connect(m_state, &ListStateView::retryRequested, this, &DailySalesBookScreen::reload);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(band);
    bodyLayout->addWidget(m_state, 1);
    page->setBody(body);
    page->showFooter(m_data, m_router);
    makePageLayout(this)->addWidget(page);
    m_chip->setText(QStringLiteral("📅  ") + formatDate(DateTime::fromDate(m_day)) + QStringLiteral("  ▾"));
}

EmptyState *DailySalesBookScreen::emptyFor(QDate day)
{
    auto *empty = new EmptyState(QStringLiteral("📒"), tr("No sales recorded"), daybook::emptyMessage(day));
    empty->setObjectName(QStringLiteral("dayBookEmpty"));
    return empty;
}

CardContent DailySalesBookScreen::cardOf(const Sale &sale) const
{
    CardContent card;
    card.lines = {{formatTime(sale.createdAt), 12, theme::slate, 100, false, false, false},
                  {daybook::customerLabel(sale), 14, theme::text, 100, true, false, false},
                  {daybook::itemsSummary(sale), 12, theme::slate, 100, false, false, false}};
    card.pill = paymentPill(sale.type, paymentTypeLabel(sale.type));
    card.side = {{formatNaira(sale.total), 14, theme::text, 100, true, false, false}};
    // Reads m_doubled, so the marks must be up to date before a card is built or refreshed.
    markDoubledSale(card, sale, m_doubled);
    return card;
}

void DailySalesBookScreen::setDay(QDate day)
{
    // Compared before m_day is overwritten, since the empty message carries the date and needs
    // replacing only when that changes. Picking the same day again still reloads.
    if (day != m_day)
        m_state->setEmptyState(emptyFor(day));
    m_day = day;
    m_chip->setText(QStringLiteral("📅  ") + formatDate(DateTime::fromDate(m_day)) + QStringLiteral("  ▾"));
    reload();
}

void DailySalesBookScreen::reload()
{
    // Taken before the read starts, so a change made while it runs is not counted as already
    // loaded.
    m_loadedAt = m_data.store().changeCounter();
    // Outdates any read still running. If the user goes from one day (generation 4) to another
    // (generation 5), the late answer for 4 no longer matches and is dropped.
    const quint64 generation = ++m_generation;
    const auto &business = m_data.businessProvider();
    if (!business) {
        // Without a business there is nothing to read; an empty result under the new generation
        // clears the previous sales.
        takeRead(generation, {}, QString());
        return;
    }
    // Before the first read, and after a failed one, "Loading…"; a later
    // read keeps the cards shown until it is back.
    if (!m_failure.isEmpty() || (m_sales.isEmpty() && m_state->state() != ListStateView::State::empty))
        m_state->showLoading();
    read(QPointer<DailySalesBookScreen>(this), generation, business->id, m_data.effectiveLocationIdProvider(),
         m_day);
}

// The arguments are held by value, so the read keeps the business, place and day it was started
// for even if the screen moves on.
QCoro::Task<void> DailySalesBookScreen::read(QPointer<DailySalesBookScreen> self, quint64 generation,
                                             QString bizId, std::optional<QString> locationId, QDate day)
{
    // The screen can be destroyed while this waits, hence the test of self before anything is
    // handed back.
    SalesWindowRead got = co_await readSalesWindow(self->m_data.store(), bizId, saleslist::dayWindow(day));
    if (self)
        self->takeRead(generation, saleslist::keepDay(std::move(got.sales), locationId), got.failure);
}

void DailySalesBookScreen::takeRead(quint64 generation, QList<Sale> sales, const QString &failure)
{
    if (generation != m_generation)
        return; // a later read is on its way
    m_taken = generation;
    m_failure = failure;
    // After a failure no sales are kept, so neither cards nor takings of an earlier read stand
    // beside the error.
    m_sales = failure.isEmpty() ? std::move(sales) : QList<Sale>();
    // A card whose sale did not change may gain or lose its mark.
    QHash<QString, DoubledSale> doubled = readDoubledSales(m_data.store(), m_sales);
    // Both the new and the old marks count: if one sale was marked before and none is now, its
    // card must still be redrawn to lose the mark. This has to be worked out before the move below
    // replaces the old set.
    const bool marksMoved = !doubled.isEmpty() || !m_doubled.isEmpty();
    m_doubled = std::move(doubled);
    rebuild();
    // Comes after rebuild(), so the refreshed cards are made from the new rows.
    if (marksMoved)
        m_list->refreshCards();
}

void DailySalesBookScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reads again whenever the screen is shown. On the first showing the constructor's read may
    // still be running; its answer is then dropped in favour of this one.
    reload();
}

void DailySalesBookScreen::rebuild()
{
    m_model->apply(m_sales);
    // Runs before the failure check, so a failed read also empties the takings block.
    showTakings();
    if (!m_failure.isEmpty()) {
        m_state->showFailed(tr("The sales could not be read: ") + m_failure);
        return;
    }
    m_state->showRows(int(m_sales.size()));
}

void DailySalesBookScreen::showTakings()
{
    // Cleared ahead of the empty check, otherwise the previous day's rows would stay under a day
    // without sales.
    clearLayout(m_takings);
    // takings() returns cash, credit and total rows even for no sales, so without this return an
    // empty day would show a block of zeros.
    if (m_sales.isEmpty())
        return;
    for (const daybook::TakingsLine &line : daybook::takings(m_sales)) {
        const bool total = line.kind == QStringLiteral("total");
        if (total) {
            auto *divider = new QFrame;
            divider->setObjectName(QStringLiteral("totalsRule"));
            divider->setFixedHeight(1);
            m_takings->addWidget(divider);
        }
        auto *row = new QHBoxLayout;
        auto *caption = ui::label(line.label, QStringLiteral("takingsLabel"));
        auto *amount = ui::label(formatNaira(line.amount), QStringLiteral("takingsAmount"));
        // Carried as a dynamic property because Qt style sheets can select on it, which lets the
        // kind decide the amount's colour.
        amount->setProperty("kind", line.kind);
        caption->setProperty("emphasis", total);
        amount->setProperty("emphasis", total);
        amount->setAccessibleName(line.label);
        row->addWidget(caption, 1);
        row->addWidget(amount);
        m_takings->addLayout(row);
    }
}

void DailySalesBookScreen::chooseDay()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // Asked for at each tap, so a screen left open past midnight offers the new day.
        const QDate today = nowLocal().date();
        const QDate earliest = daybook::earliestDay(today);
        const auto picked = co_await pickDate(this, m_day, earliest, today);
        // The screen may be gone once the picker closes, so self is tested before any member is
        // used; without a picked date the current day stays.
        if (!self || !picked)
            co_return;
        setDay(*picked);
    });
}
