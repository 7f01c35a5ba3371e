#include "features/home/home_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/theme/theme.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/home/home_cards.h"
#include "features/home/home_figures.h"
#include "features/home/home_rules.h"
#include "features/home/home_style.h"
#include "features/home/location_switcher.h"
#include "features/home/warehouse_hub.h"
#include "features/sales/quick_sale_sheet.h"
#include "features/sales/sales_list_parts.h"
#include "features/sales/sales_list_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/dashboard_figures.h"
#include "shared/models/dashboard_records.h"
#include "shared/models/business_health.h"
#include "shared/models/location.h"
#include "shared/models/server_records.h"
#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "shared/models/pos_transaction.h"
#include "features/agent_desk/agent_desk_pages.h"
#include "shared/models/sale_figures.h"
#include "shared/utils/helpers.h"
#include "shared/utils/object_wait.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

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

struct HomeScreen::Shown
{
    // What decides the page's parts: built again when it differs.
    QString shape;
    QPointer<QWidget> switcherBox;
    QPointer<LocationSwitcherBar> switcher;
    QPointer<QFrame> strip;
    QPointer<StatCard> first, owed, day, second, collected;
    QPointer<QFrame> greeting, stock, health, savings;
    QVBoxLayout *column = nullptr;
    // The parts below the first view, built one a turn of the event loop
    // after the first frame, in this order, each with what the last
    // rebuild had (`lower`).
    enum class Part { greeting, bigButtons, quickButtons, tip, stock, health, savings, end };
    std::vector<Part> pending;
    struct Lower
    {
        home::Flags flags;
        QString userName;
        double daySales = 0;
        int salesCount = 0;
        QList<Insight> insights;
        QList<InventoryItem> products;
        HealthScore health;
        double monthProfit = 0;
        QString tipText;
    } lower;
};

HomeScreen::~HomeScreen() = default;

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
    m_scroll = new QScrollArea(page);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(new DesktopMaxWidth(m_column, homeStyle::maxWidth));
    // Its cards and buttons are the stops, the scrolled page none (it would
    // hold the keys with nothing to show); a click still gives it the keys
    // that scroll it.
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    page->setBody(m_scroll);
    layout->addWidget(page);

    addAwaitedPullToRefresh(this, m_scroll, [this] { return refresh(); })->setObjectName(QStringLiteral("homeRefreshAction"));

    // The lists' news of one turn of the event loop (a sale changes several
    // lists) start one read, after they all arrived.
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(0);
    connect(m_reloadTimer, &QTimer::timeout, this, &HomeScreen::reload);

    SharedData &data = m_data;
    connect(&data, &SharedData::businessChanged, this, &HomeScreen::scheduleReload);
    connect(&data, &SharedData::currentUserChanged, this, &HomeScreen::scheduleReload);
    connect(&data, &SharedData::effectiveLocationChanged, this, &HomeScreen::scheduleReload);
    for (SharedValue *list : std::initializer_list<SharedValue *>{&data.servicesProvider(), &data.unreadNotifCountProvider(),
                                                                   &data.posSettingsProvider(), &data.locationsProvider()})
        connect(list, &SharedValue::changed, this, &HomeScreen::scheduleRebuild);
    // The insights and the health score are worked out from these too.
    // A read on its way that has not taken them yet takes their new values.
    for (SharedValue *list : std::initializer_list<SharedValue *>{&data.scopedInventoryProvider(),
                                                                   &data.customersProvider()})
        connect(list, &SharedValue::changed, this, [this] {
            if (m_taken == m_generation || m_listsTaken == m_generation)
                scheduleReload();
        });
    // Sales, money and returns are read by the screen: again when a refresh
    // finds one of their tables written (a debt repayment writes no sale).
    connect(&data, &SharedData::refreshed, this, [this] {
        if (home::figuresStale(m_data.store().tablesChangedSince(m_loadedAt)))
            scheduleReload();
    });
    reload();
}

QCoro::Task<void> HomeScreen::refresh()
{
    // A refresh already under way, or a sheet the screen opened, is left to
    // end first.
    if (m_refreshing || actionRunning(this))
        co_return;
    QPointer<HomeScreen> self(this);
    m_refreshing = true;
    m_data.refreshAll();
    reload();
    while (reading()) {
        // The wait in a local of its own (GCC 12 and an awaited temporary
        // in a condition).
        const bool read = co_await nextSignal(this, &HomeScreen::figuresRead);
        if (!read)
            co_return;
    }
    if (self)
        m_refreshing = false;
}

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadedAt != m_data.store().changeCounter())
        reload();
}

void HomeScreen::scheduleReload()
{
    m_reloadTimer->start();
}

bool HomeScreen::reading() const
{
    return m_reloadTimer->isActive() || m_taken != m_generation;
}

void HomeScreen::reload()
{
    m_reloadTimer->stop();
    m_loadedAt = m_data.store().changeCounter();
    const quint64 generation = ++m_generation;
    const auto &business = m_data.businessProvider();
    if (!business || m_data.pinnedWarehouseProvider()) {
        // Nothing to read: no business yet, or a warehouse's home.
        m_taken = generation;
        m_figures.reset();
        scheduleRebuild();
        emit figuresRead();
        return;
    }
    readFigures(QPointer<HomeScreen>(this), generation, business->id, m_data.effectiveLocationIdProvider());
}

const QList<Sale> &HomeScreen::todaySales() const
{
    static const QList<Sale> none;
    return m_figures ? m_figures->todaySales : none;
}

QCoro::Task<void> HomeScreen::readFigures(QPointer<HomeScreen> self, quint64 generation, QString bizId,
                                          std::optional<QString> locationId)
{
    DashboardRequest request = home::dashboardRequest(bizId, locationId, false);
    std::shared_ptr<home::HomeFigures> figures;
    try {
        DashboardRecords records = co_await self->m_data.store().getDashboardRecordsOffThread(std::move(request));
        if (!self || generation != self->m_generation) {
            // Gone, or a later read is on its way: the records are freed on
            // a worker (a month of sales is work to free too).
            freeOnWorker(std::move(records));
            co_return;
        }
        // The profit takes the menu batches' costs off: one read, with them.
        std::function<bool()> wanted = [self, generation] { return self && generation == self->m_generation; };
        const bool batchesHere = co_await home::menuBatchesArrived(self->m_data, std::move(wanted));
        if (!batchesHere) {
            freeOnWorker(std::move(records));
            co_return;
        }
        // What the lists hold now goes to the worker with the records.
        SharedData &data = self->m_data;
        const auto &business = data.businessProvider();
        const auto &user = data.currentUserProvider();
        const bool pos = business && business->modules.contains(QStringLiteral("pos"));
        const bool owner = user && user->role == UserRole::owner;
        const bool restaurant = business && business->type == QStringLiteral("restaurant");
        // The lists are shared, not copied; the raw materials leave on the
        // worker, as do the records once used (freeing them is work too).
        const bool withProducts = business && (restaurant || business->modules.contains(QStringLiteral("inventory")));
        // The items and customers read on workers at sign-in come first:
        // this read takes them when they are here.
        std::function<bool()> stillWanted = [self, generation] { return self && generation == self->m_generation; };
        const bool listsHere = co_await home::listsArrived(data, withProducts, std::move(stillWanted));
        if (!listsHere) {
            freeOnWorker(std::move(records));
            co_return;
        }
        self->m_listsTaken = generation;
        const QList<InventoryItem> products =
            withProducts ? data.scopedInventoryProvider().value() : QList<InventoryItem>();
        const QList<Customer> customers = data.customersProvider().value();
        const QList<MenuBatchValue> menuBatches =
            restaurant ? data.allMenuBatchesProvider().value() : QList<MenuBatchValue>();
        auto work = [records = std::move(records), locationId, products, customers, menuBatches, pos,
                     owner]() mutable {
            const DashboardRecords taken = std::move(records);
            QList<InventoryItem> finished = std::move(products);
            finished.removeIf([](const InventoryItem &item) { return item.isRawMaterial; });
            return std::make_shared<home::HomeFigures>(
                home::homeFigures(taken, locationId, finished, customers, menuBatches, pos, owner));
        };
        figures = co_await onWorker(std::move(work));
    } catch (const std::exception &error) {
        // The figures show as 0; the sales screens say why.
        qWarning("home: the figures could not be read: %s", error.what());
    }
    if (!self || generation != self->m_generation)
        co_return; // gone, or a later read is on its way
    self->m_taken = generation;
    self->m_figures = std::move(figures);
    self->rebuild();
    emit self->figuresRead();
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

void HomeScreen::openInsight(const QString &key)
{
    const QString route = QLatin1Char('/') + key;
    if (key == u"home" || key == u"stock" || key == u"sales")
        go(route);
    else
        push(route);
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
    SharedData &data = m_data;
    const auto &business = data.businessProvider();
    const auto &user = data.currentUserProvider();
    if (!business || !user) {
        m_shown.reset();
        ui::clearLayout(m_columnLayout);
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
    if (const std::optional<Location> warehouse = data.pinnedWarehouseProvider()) {
        m_shown.reset();
        ui::clearLayout(m_columnLayout);
        buildWarehouseHome(*warehouse);
        return;
    }

    home::Flags flags;
    flags.inventory = business->modules.contains(QStringLiteral("inventory"));
    flags.services = business->modules.contains(QStringLiteral("services"));
    flags.pos = business->modules.contains(QStringLiteral("pos"));
    flags.restaurant = business->type == QStringLiteral("restaurant");
    flags.owner = user->role == UserRole::owner;

    // What the lists and the last figures hold now (a list still loading
    // reads as empty, figures not worked out yet or failed as none).
    static const home::HomeFigures noFigures;
    const home::HomeFigures &figures = m_figures ? *m_figures : noFigures;
    // The items and customers read at sign-in may still be on their way:
    // their tiles say so until they come.
    const bool productsArriving = (flags.inventory || flags.restaurant) && data.scopedInventoryProvider().arriving();
    const bool customersArriving = data.customersProvider().arriving();
    QList<InventoryItem> products;
    if (flags.inventory || flags.restaurant) {
        products = data.scopedInventoryProvider().valueOrHeld();
        const auto raw = [](const InventoryItem &item) { return item.isRawMaterial; };
        if (std::any_of(products.cbegin(), products.cend(), raw)) // else shared, not copied
            products.removeIf(raw);
    }
    int activeServices = 0;
    if (flags.services || flags.restaurant) {
        for (const Service &service : data.servicesProvider().value())
            activeServices += service.active ? 1 : 0;
    }
    const int agentCount = figures.agentToday;
    const double daySales = figures.daySales;
    double owed = 0;
    int owing = 0;
    for (const Customer &customer : data.customersProvider().valueOrHeld()) {
        if (customer.totalOwed > 0) {
            owed += customer.totalOwed;
            ++owing;
        }
    }
    const double collected = figures.collected;
    double currentFloat = 0;
    if (!flags.restaurant && !flags.inventory && !flags.services) {
        if (const auto &settings = data.posSettingsProvider().value())
            currentFloat = settings->floatNow;
    }
    home::FirstTile first = home::firstTile(flags, products, activeServices, currentFloat, agentCount);
    if (productsArriving)
        first = {first.label, home::figureLoading, {home::figuresLoading, QColor()}};
    const QString owedLabel = data.effectiveLocationIdProvider() ? QStringLiteral("Customers Owe (All Branches)")
                                                                 : QStringLiteral("Customers Owe");
    const QString owedValue = customersArriving ? home::figureLoading : formatNaira(owed);
    const QString owedSub = customersArriving ? home::figuresLoading
                                              : QStringLiteral("%1 customer%2").arg(owing).arg(owing == 1 ? "" : "s");
    const QString daySalesValue = formatNaira(daySales);
    const QString stripCaption = home::stripCaption(figures.paidToday, flags.pos, agentCount);
    const QString tipText = QStringLiteral("💡 ") + getDailyTip();
    const bool stockShown = flags.inventory && !products.isEmpty();
    const int unread = data.unreadNotifCountProvider().value();

    // The parts the page has and what they show besides figures.
    const QString shape = QStringList{business->id,
                                      business->name,
                                      business->type,
                                      business->modules.join(QLatin1Char(',')),
                                      user->id,
                                      user->name,
                                      QString::number(int(user->role)),
                                      QString::number(unread),
                                      owedLabel,
                                      first.label,
                                      tipText,
                                      QString::number(int(collected > 0)),
                                      QString::number(int(stockShown))}
                              .join(QChar(0x1f));

    const auto showSecond = [&](StatCard *card) {
        if (flags.owner && !m_figures && reading()) {
            // Nothing worked out yet: no figure rather than a wrong one.
            card->setValue(home::figureLoading);
            if (card->subLabel()->text() != home::figuresLoading)
                card->setSub(home::figuresLoading, std::nullopt);
        } else if (flags.owner) {
            const home::NetProfitTile tile = home::netProfitTile(figures.netToday, flags.pos);
            card->setValue(tile.value);
            if (card->subLabel()->text() != tile.sub.text || card->subColour() != tile.sub.colour)
                card->setSub(tile.sub.text, tile.sub.colour);
        } else {
            card->setValue(QString::number(figures.todaySales.size()));
        }
    };
    const auto onInsight = [this](const QString &key) { openInsight(key); };
    const auto onHealth = [this] { push(QStringLiteral("/analytics")); };

    // The same parts as before: the new figures go on the widgets shown.
    // What the parts still to be built show is taken when they are.
    const Shown::Lower lower{flags,
                             user->name,
                             daySales,
                             int(figures.todaySales.size()),
                             figures.insights,
                             stockShown ? products : QList<InventoryItem>(),
                             figures.health.value_or(HealthScore{}),
                             figures.monthProfit,
                             tipText};
    const auto builtOrPending = [](const Shown &shown, const QPointer<QFrame> &part, Shown::Part which) {
        return part || std::find(shown.pending.cbegin(), shown.pending.cend(), which) != shown.pending.cend();
    };
    if (Shown *shown = m_shown.get();
        shown && shown->shape == shape && shown->strip && shown->first && shown->owed && shown->day && shown->second
        && builtOrPending(*shown, shown->greeting, Shown::Part::greeting) && (!collected || shown->collected)
        && (!stockShown || builtOrPending(*shown, shown->stock, Shown::Part::stock))
        && (!flags.owner
            || (builtOrPending(*shown, shown->health, Shown::Part::health)
                && builtOrPending(*shown, shown->savings, Shown::Part::savings)))) {
        shown->lower = lower;
        const auto replace = [shown](QPointer<QFrame> &old, QFrame *now) {
            delete shown->column->replaceWidget(old, now);
            old->hide();
            old->deleteLater();
            old = now;
        };
        if (shown->switcherBox && shown->switcher)
            shown->switcherBox->setVisible(!shown->switcher->isHidden());
        home::showTodayStrip(shown->strip, figures.cashToday, stripCaption);
        shown->first->setValue(first.value);
        const QColor firstColour = first.sub.colour.isValid() ? first.sub.colour
                                                              : QColor::fromRgba(theme::statSubDefault);
        if (shown->first->subLabel()->text() != first.sub.text || shown->first->subColour() != firstColour)
            shown->first->setSub(first.sub.text, first.sub.colour.isValid() ? std::optional<QColor>(first.sub.colour)
                                                                            : std::nullopt);
        shown->owed->setValue(owedValue);
        shown->owed->subLabel()->setText(owedSub);
        shown->day->setValue(daySalesValue);
        showSecond(shown->second);
        if (shown->collected)
            shown->collected->setValue(formatNaira(collected));
        if (shown->greeting
            && !home::showGreeting(shown->greeting, user->name, daySales, int(figures.todaySales.size()),
                                   nowLocal().toLocal().time(), figures.insights))
            replace(shown->greeting, home::greetingCard(user->name, daySales, int(figures.todaySales.size()),
                                                        nowLocal().toLocal().time(), figures.insights, onInsight));
        if (shown->stock && !home::showStockTable(shown->stock, products, flags.owner))
            replace(shown->stock, home::stockTable(products, flags.owner));
        if (flags.owner) {
            const HealthScore health = figures.health.value_or(HealthScore{});
            if (shown->health && !home::showHealth(shown->health, health))
                replace(shown->health, home::healthCard(health, onHealth));
            if (shown->savings)
                home::showSavings(shown->savings, figures.monthProfit);
        }
        // A card made anew joined the end of the Tab chain: Tab goes down
        // the page again.
        ui::tabInLayoutOrder(m_column);
        return;
    }

    // The switcher stays when the page is made anew (a place chosen in its
    // picker makes it so): the keys it had stay on it.
    QPointer<QWidget> keptBox = m_shown ? m_shown->switcherBox : nullptr;
    QPointer<LocationSwitcherBar> keptBar = m_shown ? m_shown->switcher : nullptr;
    if (keptBox && keptBar)
        m_columnLayout->removeWidget(keptBox);
    else
        keptBox = nullptr;
    ui::clearLayout(m_columnLayout);
    m_shown = std::make_unique<Shown>();
    ++m_pagesBuilt;
    Shown &shown = *m_shown;
    shown.shape = shape;

    // 1. The header.
    m_columnLayout->addWidget(new home::Header(
        *business, *user, unread,
        [this] { push(QStringLiteral("/notifications")); }, [this] { push(QStringLiteral("/profile")); },
        [this] { push(QStringLiteral("/analytics")); }, [this] { push(QStringLiteral("/connect")); }));

    // 2. The location switcher, when there is a choice.
    QWidget *switcherBox = keptBox;
    LocationSwitcherBar *bar = keptBar;
    if (!switcherBox) {
        // Made inside the page: shown before it had a parent, it would be a
        // window of its own for a moment, taking the keys from the app's.
        switcherBox = new QWidget(m_column);
        auto *switcherLayout = new QVBoxLayout(switcherBox);
        switcherLayout->setContentsMargins(16, 10, 16, 10);
        bar = new LocationSwitcherBar(data, switcherBox);
        switcherLayout->addWidget(bar);
    }
    m_columnLayout->addWidget(switcherBox);
    switcherBox->setVisible(!bar->isHidden());
    shown.switcherBox = switcherBox;
    shown.switcher = bar;

    // 3. The today strip.
    shown.strip = home::todayStrip(figures.cashToday, stripCaption, [this] { openSale(); });
    m_columnLayout->addWidget(shown.strip);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(homeStyle::tileGap);
    m_columnLayout->addWidget(body);
    shown.column = column;

    // 4. The first tile and what customers owe.
    auto *firstCard = new StatCard(first.label, first.value, first.sub.text,
                                   first.sub.colour.isValid() ? std::optional<QColor>(first.sub.colour) : std::nullopt);
    firstCard->setProperty("tile", QStringLiteral("firstTile"));
    auto *owedCard = new StatCard(owedLabel, owedValue, owedSub, QColor::fromRgba(homeStyle::amber),
                                  [this] { push(QStringLiteral("/credit")); });
    owedCard->setProperty("tile", QStringLiteral("owedTile"));
    column->addWidget(homeTileRow({firstCard, owedCard}));
    shown.first = firstCard;
    shown.owed = owedCard;

    // 5. Day sales; the owner's net profit of today, everyone else's count.
    auto *dayCard = new StatCard(QStringLiteral("Day Sales"), daySalesValue, QStringLiteral("goods sold today"),
                                 QColor::fromRgba(homeStyle::green));
    dayCard->setProperty("tile", QStringLiteral("daySalesTile"));
    StatCard *secondCard = nullptr;
    if (flags.owner) {
        secondCard = new StatCard(QStringLiteral("Net Profit"), QString(), QString());
        secondCard->setProperty("tile", QStringLiteral("netProfitTile"));
    } else {
        secondCard = new StatCard(QStringLiteral("Transactions"), QString(), QStringLiteral("sales today"),
                                  QColor::fromRgba(homeStyle::slate));
        secondCard->setProperty("tile", QStringLiteral("transactionsTile"));
    }
    showSecond(secondCard);
    column->addWidget(homeTileRow({dayCard, secondCard}));
    shown.day = dayCard;
    shown.second = secondCard;

    // 6. Debt repaid today, only when there is some.
    if (collected > 0) {
        auto *collectedCard =
            new StatCard(QStringLiteral("Debt Collected Today"), formatNaira(collected),
                         QStringLiteral("from customer repayments, not new sales"), QColor::fromRgba(homeStyle::slate),
                         [this] { push(QStringLiteral("/credit")); });
        collectedCard->setProperty("tile", QStringLiteral("debtCollectedTile"));
        column->addWidget(homeTileRow({collectedCard}));
        shown.collected = collectedCard;
    }

    // 7 to 13 lie below the first view: built one a turn of the event loop
    // after it, so that no turn builds the whole page.
    shown.lower = lower;
    shown.pending = {Shown::Part::greeting};
    if (flags.inventory || flags.services || flags.pos)
        shown.pending.push_back(Shown::Part::bigButtons);
    shown.pending.push_back(Shown::Part::quickButtons);
    shown.pending.push_back(Shown::Part::tip);
    if (stockShown)
        shown.pending.push_back(Shown::Part::stock);
    if (flags.owner) {
        shown.pending.push_back(Shown::Part::health);
        shown.pending.push_back(Shown::Part::savings);
    }
    shown.pending.push_back(Shown::Part::end);
    m_columnLayout->addStretch(1);
    ui::tabInLayoutOrder(m_column);
    scheduleNextPart();
}

bool HomeScreen::building() const
{
    return m_shown && !m_shown->pending.empty();
}

void HomeScreen::scheduleNextPart()
{
    // Posted behind what the turn before posted (the parts' showing, the
    // window's frame).
    QMetaObject::invokeMethod(
        this,
        [this, page = m_pagesBuilt] {
            // A page built again since has its own parts to come.
            if (m_shown && page == m_pagesBuilt)
                buildNextPart();
        },
        Qt::QueuedConnection);
}

void HomeScreen::buildNextPart()
{
    Shown &shown = *m_shown;
    if (shown.pending.empty())
        return;
    const Shown::Part part = shown.pending.front();
    shown.pending.erase(shown.pending.begin());
    const Shown::Lower &lower = shown.lower;
    const home::Flags &flags = lower.flags;
    QVBoxLayout *column = shown.column;
    switch (part) {
    case Shown::Part::greeting: {
        // 7. The greeting with the first four insights.
        shown.greeting = home::greetingCard(lower.userName, lower.daySales, lower.salesCount,
                                            nowLocal().toLocal().time(), lower.insights,
                                            [this](const QString &key) { openInsight(key); });
        column->addWidget(shown.greeting);
        break;
    }
    case Shown::Part::bigButtons: {
        // 8. The big buttons.
        QList<QWidget *> big;
        if (flags.inventory || flags.services)
            big << home::bigButton(QStringLiteral("💰"), QStringLiteral("Record Sale"), QStringLiteral("sale"),
                                   [this] { openSale(); });
        if (flags.pos)
            big << home::bigButton(QStringLiteral("💳"), QStringLiteral("POS Transaction"), QStringLiteral("agent"),
                                   [this] { push(QStringLiteral("/pos")); });
        column->addWidget(homeTileRow(big));
        break;
    }
    case Shown::Part::quickButtons: {
        // 9. The quick buttons.
        QList<QWidget *> quick;
        quick << home::quickButton(QStringLiteral("📤"), QStringLiteral("Expense"),
                                   [this] { push(QStringLiteral("/expenses")); });
        quick << home::quickButton(QStringLiteral("📋"), QStringLiteral("Credit"),
                                   [this] { push(QStringLiteral("/credit")); });
        if (flags.inventory)
            quick << home::quickButton(QStringLiteral("📦"), QStringLiteral("Add Stock"),
                                       [this] { go(QStringLiteral("/stock")); });
        else if (flags.services)
            quick << home::quickButton(QStringLiteral("✂️"), QStringLiteral("Services"),
                                       [this] { go(QStringLiteral("/stock")); });
        quick << home::quickButton(QStringLiteral("🎙️"), QStringLiteral("Voice"),
                                   [this] { push(QStringLiteral("/voice")); });
        quick << home::quickButton(QStringLiteral("📄"), QStringLiteral("Proforma"),
                                   [this] { push(QStringLiteral("/proforma")); });
        column->addWidget(homeTileRow(quick));
        break;
    }
    case Shown::Part::tip:
        // 10. The tip of the day.
        column->addWidget(new home::WrapLabel(lower.tipText, QStringLiteral("homeTip")));
        break;
    case Shown::Part::stock:
        // 11. The stock table.
        shown.stock = home::stockTable(lower.products, flags.owner);
        column->addWidget(shown.stock);
        break;
    case Shown::Part::health:
        // 12. The owner's health card.
        shown.health = home::healthCard(lower.health, [this] { push(QStringLiteral("/analytics")); });
        column->addWidget(shown.health);
        break;
    case Shown::Part::savings:
        // 13. The month's profit.
        shown.savings = home::savingsCard(lower.monthProfit, [this] {
            TovraToast::show(this, QStringLiteral("You'll be notified when Brimwell integration is live!"),
                             ToastType::Info);
        });
        column->addWidget(shown.savings);
        break;
    case Shown::Part::end:
        column->addSpacing(homeStyle::endSpace);
        break;
    }
    ui::tabInLayoutOrder(m_column);
    if (shown.pending.empty())
        emit partsBuilt();
    else
        scheduleNextPart();
}

void HomeScreen::buildWarehouseHome(const Location &warehouse)
{
    SharedData &data = m_data;
    m_columnLayout->addWidget(new home::Header(
        *data.businessProvider(), *data.currentUserProvider(), data.unreadNotifCountProvider().value(),
        [this] { push(QStringLiteral("/notifications")); }, [this] { push(QStringLiteral("/profile")); },
        [this] { push(QStringLiteral("/analytics")); }, [this] { push(QStringLiteral("/connect")); }));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(homeStyle::tileGap);
    m_columnLayout->addWidget(body);

    column->addWidget(home::warehouseCard(warehouse.name, [this, warehouse] {
        openWarehouseHub(this, m_data, warehouse);
    }));
    QList<InventoryItem> products = data.scopedInventoryProvider().value();
    products.removeIf([](const InventoryItem &item) { return item.isRawMaterial; });
    const home::ColouredText status = home::stockStatus(products);
    auto *stock = new StatCard(QStringLiteral("Stock Items"), QString::number(products.size()), status.text,
                               status.colour);
    stock->setProperty("tile", QStringLiteral("warehouseStockTile"));
    column->addWidget(homeTileRow({stock}));
    column->addSpacing(homeStyle::warehouseEndSpace);
    m_columnLayout->addStretch(1);
}
