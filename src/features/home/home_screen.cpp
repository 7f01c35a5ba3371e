#include "features/home/home_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/home/home_cards.h"
#include "features/home/home_rules.h"
#include "features/home/home_style.h"
#include "features/home/location_switcher.h"
#include "features/sales/quick_sale_sheet.h"
#include "features/sales/sales_list_parts.h"
#include "features/sales/sales_list_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/dashboard_figures.h"
#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "shared/models/pos_transaction.h"
#include "features/agent_desk/agent_desk_pages.h"
#include "shared/models/sale_figures.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QWidget *homeTileRow(QList<QWidget *> tiles)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(homeStyle::tileGap);
    for (QWidget *tile : tiles)
        layout->addWidget(tile, 1);
    return row;
}

} // namespace

HomeScreen::HomeScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    setObjectName(QStringLiteral("homeScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ScreenPage(tr("Home"), this);
    page->setBarVisible(false);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("homeColumn"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("homeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new DesktopMaxWidth(m_column, homeStyle::maxWidth));
    page->setBody(scroll);
    layout->addWidget(page);

    SharedData &data = m_data;
    connect(&data, &SharedData::businessChanged, this, &HomeScreen::reload);
    connect(&data, &SharedData::currentUserChanged, this, &HomeScreen::scheduleRebuild);
    connect(&data, &SharedData::effectiveLocationChanged, this, &HomeScreen::reload);
    for (SharedValue *list : std::initializer_list<SharedValue *>{
             &data.scopedInventoryProvider(), &data.servicesProvider(), &data.posTransactionsProvider(),
             &data.customersProvider(), &data.unreadNotifCountProvider(), &data.posSettingsProvider(),
             &data.locationsProvider()})
        connect(list, &SharedValue::changed, this, &HomeScreen::scheduleRebuild);
    reloadOnSalesRefresh(this, m_data, [this] { return m_loadedAt; }, [this] { reload(); });
    // Income follows the day's reads too: a debt repayment writes no sale.
    connect(&data.incomeProvider(), &SharedValue::changed, this, &HomeScreen::reload);
    reload();
}

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadedAt != m_data.store().changeCounter())
        reload();
}

void HomeScreen::reload()
{
    m_loadedAt = m_data.store().changeCounter();
    const quint64 generation = ++m_generation;
    const auto &business = m_data.businessProvider();
    if (!business) {
        m_taken = generation;
        m_todaySales.clear();
        m_todayIncome.clear();
        scheduleRebuild();
        return;
    }
    const std::optional<QString> locationId = m_data.effectiveLocationIdProvider();
    // A day of income is small: read it here, by the day's bounds.
    const QDate today = nowLocal().date();
    try {
        QList<IncomeRecord> income = m_data.store().getIncome(
            business->id, DateTime::fromDate(today), DateTime::fromDate(today.addDays(1)).addUsecs(-1));
        if (locationId)
            income.removeIf([&locationId](const IncomeRecord &r) { return r.locationId != locationId; });
        m_todayIncome = std::move(income);
    } catch (const std::exception &error) {
        qWarning("home: today's income could not be read: %s", error.what());
        m_todayIncome.clear();
    }
    readToday(QPointer<HomeScreen>(this), generation, business->id, locationId);
}

QCoro::Task<void> HomeScreen::readToday(QPointer<HomeScreen> self, quint64 generation, QString bizId,
                                        std::optional<QString> locationId)
{
    const QString period = QStringLiteral("today");
    SalesWindowRead got = co_await readSalesWindow(self->m_data.store(), bizId, saleslist::periodWindow(period));
    if (!self || generation != self->m_generation)
        co_return; // gone, or a later read is on its way
    self->m_taken = generation;
    // A failed read shows the figures as 0; the sales screens say why.
    self->m_todaySales =
        got.failure.isEmpty() ? saleslist::keepPeriod(std::move(got.sales), locationId, period) : QList<Sale>();
    self->rebuild();
}

void HomeScreen::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void HomeScreen::push(const QString &route)
{
    // Queued: the push may replace this screen under the button's handler.
    QMetaObject::invokeMethod(
        this,
        [this, route] {
            if (Router *router = m_router ? m_router.data() : Router::of(this))
                router->push(route);
        },
        Qt::QueuedConnection);
}

void HomeScreen::go(const QString &route)
{
    QMetaObject::invokeMethod(
        this,
        [this, route] {
            if (Router *router = m_router ? m_router.data() : Router::of(this))
                router->go(route);
        },
        Qt::QueuedConnection);
}

void HomeScreen::openSale()
{
    const auto &business = m_data.businessProvider();
    home::Flags flags;
    if (business) {
        flags.inventory = business->modules.contains(QStringLiteral("inventory"));
        flags.services = business->modules.contains(QStringLiteral("services"));
        flags.pos = business->modules.contains(QStringLiteral("pos"));
    }
    switch (home::saleEntry(flags)) {
    case home::SaleEntry::quickSale:
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
            co_await openQuickSale(this, m_data);
            (void)self;
        });
        return;
    case home::SaleEntry::counter:
        push(QStringLiteral("/counter"));
        return;
    case home::SaleEntry::agentDesk:
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<void> {
            co_await agentdesk::openTransactionEntry(this, m_data);
            (void)self;
        });
        return;
    case home::SaleEntry::none:
        break;
    }
    TovraToast::show(this, tr("Set up your inventory or service menu first."), ToastType::Info);
}

void HomeScreen::rebuild()
{
    ui::clearLayout(m_columnLayout);
    SharedData &data = m_data;
    const auto &business = data.businessProvider();
    const auto &user = data.currentUserProvider();
    if (!business || !user) {
        auto *busy = new QProgressBar;
        busy->setObjectName(QStringLiteral("homeLoading"));
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(160);
        m_columnLayout->addStretch(1);
        m_columnLayout->addWidget(busy, 0, Qt::AlignCenter);
        m_columnLayout->addStretch(1);
        return;
    }

    home::Flags flags;
    flags.inventory = business->modules.contains(QStringLiteral("inventory"));
    flags.services = business->modules.contains(QStringLiteral("services"));
    flags.pos = business->modules.contains(QStringLiteral("pos"));
    flags.restaurant = business->type == QStringLiteral("restaurant");
    flags.owner = user->role == UserRole::owner;

    // What the lists hold now (a list still loading reads as empty).
    QList<InventoryItem> products;
    if (flags.inventory || flags.restaurant) {
        products = data.scopedInventoryProvider().value();
        products.removeIf([](const InventoryItem &item) { return item.isRawMaterial; });
    }
    int activeServices = 0;
    if (flags.services || flags.restaurant) {
        for (const Service &service : data.servicesProvider().value())
            activeServices += service.active ? 1 : 0;
    }
    int agentCount = 0;
    double agentCommission = 0;
    if (flags.pos) {
        for (const POSTransaction &txn : data.posTransactionsProvider().value()) {
            if (txn.voided || !isInPeriod(txn.createdAt, QStringLiteral("today")))
                continue;
            ++agentCount;
            agentCommission += txn.commission;
        }
    }
    QList<Sale> paidToday = m_todaySales;
    paidToday.removeIf([](const Sale &sale) { return sale.type == PaymentMode::credit; });
    double daySales = 0;
    for (const Sale &sale : m_todaySales)
        daySales += sale.total;
    double owed = 0;
    int owing = 0;
    for (const Customer &customer : data.customersProvider().value()) {
        if (customer.totalOwed > 0) {
            owed += customer.totalOwed;
            ++owing;
        }
    }
    const double collected = debtCollected(m_todayIncome);

    // 1. The header.
    m_columnLayout->addWidget(new home::Header(
        *business, *user, data.unreadNotifCountProvider().value(),
        [this] { push(QStringLiteral("/notifications")); }, [this] { push(QStringLiteral("/profile")); },
        [this] { push(QStringLiteral("/analytics")); }, [this] { push(QStringLiteral("/connect")); }));

    // 2. The location switcher, when there is a choice.
    auto *switcherBox = new QWidget;
    auto *switcherLayout = new QVBoxLayout(switcherBox);
    switcherLayout->setContentsMargins(16, 10, 16, 10);
    auto *bar = new LocationSwitcherBar(data);
    switcherLayout->addWidget(bar);
    switcherBox->setVisible(!bar->isHidden());
    m_columnLayout->addWidget(switcherBox);

    // 3. The today strip.
    const double cashToday = cashTotal(paidToday) + (flags.pos ? agentCommission : 0.0);
    m_columnLayout->addWidget(home::todayStrip(
        cashToday, home::stripCaption(int(paidToday.size()), flags.pos, agentCount), [this] { openSale(); }));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(homeStyle::tileGap);
    m_columnLayout->addWidget(body);

    // 4. The first tile and what customers owe.
    double currentFloat = 0;
    if (!flags.restaurant && !flags.inventory && !flags.services) {
        if (const auto &settings = data.posSettingsProvider().value())
            currentFloat = settings->currentFloat;
    }
    const home::FirstTile first = home::firstTile(flags, products, activeServices, currentFloat, agentCount);
    auto *firstCard = new StatCard(first.label, first.value, first.sub.text,
                                   first.sub.colour.isValid() ? std::optional<QColor>(first.sub.colour) : std::nullopt);
    firstCard->setProperty("tile", QStringLiteral("firstTile"));
    const QString owedLabel = data.effectiveLocationIdProvider() ? QStringLiteral("Customers Owe (All Branches)")
                                                                 : QStringLiteral("Customers Owe");
    auto *owedCard = new StatCard(owedLabel, formatNaira(owed),
                                  QStringLiteral("%1 customer%2").arg(owing).arg(owing == 1 ? "" : "s"),
                                  QColor::fromRgba(homeStyle::amber), [this] { push(QStringLiteral("/credit")); });
    owedCard->setProperty("tile", QStringLiteral("owedTile"));
    column->addWidget(homeTileRow({firstCard, owedCard}));

    // 5. Day sales, and the number of today's sales.
    auto *dayCard = new StatCard(QStringLiteral("Day Sales"), formatNaira(daySales), QStringLiteral("goods sold today"),
                                 QColor::fromRgba(homeStyle::green));
    dayCard->setProperty("tile", QStringLiteral("daySalesTile"));
    auto *countCard = new StatCard(QStringLiteral("Transactions"), QString::number(m_todaySales.size()),
                                   QStringLiteral("sales today"), QColor::fromRgba(homeStyle::slate));
    countCard->setProperty("tile", QStringLiteral("transactionsTile"));
    column->addWidget(homeTileRow({dayCard, countCard}));

    // 6. Debt repaid today, only when there is some.
    if (collected > 0) {
        auto *collectedCard =
            new StatCard(QStringLiteral("Debt Collected Today"), formatNaira(collected),
                         QStringLiteral("from customer repayments, not new sales"), QColor::fromRgba(homeStyle::slate),
                         [this] { push(QStringLiteral("/credit")); });
        collectedCard->setProperty("tile", QStringLiteral("debtCollectedTile"));
        column->addWidget(homeTileRow({collectedCard}));
    }

    // 7. The greeting.
    column->addWidget(home::greetingCard(user->name, daySales, int(m_todaySales.size()), nowLocal().toLocal().time()));

    // 8. The big buttons.
    QList<QWidget *> big;
    if (flags.inventory || flags.services)
        big << home::bigButton(QStringLiteral("💰"), QStringLiteral("Record Sale"), QStringLiteral("sale"),
                               [this] { openSale(); });
    if (flags.pos)
        big << home::bigButton(QStringLiteral("💳"), QStringLiteral("POS Transaction"), QStringLiteral("agent"),
                               [this] { push(QStringLiteral("/pos")); });
    if (!big.isEmpty())
        column->addWidget(homeTileRow(big));

    // 9. The quick buttons.
    QList<QWidget *> quick;
    quick << home::quickButton(QStringLiteral("📤"), QStringLiteral("Expense"), [this] { push(QStringLiteral("/expenses")); });
    quick << home::quickButton(QStringLiteral("📋"), QStringLiteral("Credit"), [this] { push(QStringLiteral("/credit")); });
    if (flags.inventory)
        quick << home::quickButton(QStringLiteral("📦"), QStringLiteral("Add Stock"), [this] { go(QStringLiteral("/stock")); });
    else if (flags.services)
        quick << home::quickButton(QStringLiteral("✂️"), QStringLiteral("Services"), [this] { go(QStringLiteral("/stock")); });
    quick << home::quickButton(QStringLiteral("🎙️"), QStringLiteral("Voice"), [this] { push(QStringLiteral("/voice")); });
    quick << home::quickButton(QStringLiteral("📄"), QStringLiteral("Proforma"), [this] { push(QStringLiteral("/proforma")); });
    column->addWidget(homeTileRow(quick));

    // 10. The tip of the day.
    auto *tip = ui::label(QStringLiteral("💡 ") + getDailyTip(), QStringLiteral("homeTip"));
    tip->setWordWrap(true);
    column->addWidget(tip);

    // 11. The stock table.
    if (flags.inventory && !products.isEmpty())
        column->addWidget(home::stockTable(products, flags.owner));

    column->addSpacing(homeStyle::endSpace);
    m_columnLayout->addStretch(1);
}
