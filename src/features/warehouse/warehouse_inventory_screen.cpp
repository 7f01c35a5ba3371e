/*
 * Shows one warehouse: its stock figures, recent movements, stock on hand and waybill log, with
 * the actions that change them. The constructor builds the widgets, connects the signals and
 * starts load(), which reads the stock off the thread, keeps items and waybills in members and
 * calls show() to fill the page from them. Searching and choosing a direction only call show()
 * again, without a read. Receiving, dispatching, managing stock and confirming a receipt run as
 * coroutines and call load() when they have changed something. Since the page can be closed during
 * any wait, they check a QPointer before touching it again.
 */
#include "features/warehouse/warehouse_inventory_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/storage/sync_state.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/reports/business_document_pages.h"
#include "features/warehouse/stock_movement_rules.h"
#include "features/warehouse/warehouse_cards.h"
#include "features/warehouse/warehouse_pages.h"
#include "features/warehouse/warehouse_rules.h"
#include "features/warehouse/warehouse_sheets.h"
#include "features/warehouse/warehouse_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcWarehousePage, "tovra.warehouse")

QLabel *whHeading(const QString &text, QWidget *parent)
{
    return ui::label(text, QStringLiteral("whHeading"), parent);
}

} // namespace

// Nothing here holds data yet: the figures, the search field and the empty states stay hidden and
// "Loading…" stands in until the first read ends. m_direction is set in the initialiser list
// because the chips compare themselves with it as they are made.
WarehouseInventoryScreen::WarehouseInventoryScreen(SharedData &data, const Location &warehouse, QWidget *parent)
    : QWidget(parent), m_data(data), m_warehouse(warehouse), m_direction(warehouserules::logAll)
{
    setObjectName(QStringLiteral("warehouseInventory"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new ScreenPage(warehouse.name, this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });
    layout->addWidget(m_page);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("whColumn"));
    column->setProperty("styleScope", QStringLiteral("warehouse"));
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(12);

    // The figures, once loaded.
    m_stats = new QWidget(column);
    auto *grid = new QVBoxLayout(m_stats);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    auto *row1 = new QHBoxLayout;
    auto *row2 = new QHBoxLayout;
    m_value = new StatCard(QStringLiteral("STOCK VALUE"), QString());
    m_products = new StatCard(QStringLiteral("TOTAL PRODUCTS"), QString());
    m_low = new StatCard(QStringLiteral("LOW STOCK"), QString());
    m_out = new StatCard(QStringLiteral("OUT OF STOCK"), QString());
    m_value->setObjectName(QStringLiteral("whStockValue"));
    m_products->setObjectName(QStringLiteral("whTotalProducts"));
    m_low->setObjectName(QStringLiteral("whLowStock"));
    m_out->setObjectName(QStringLiteral("whOutOfStock"));
    row1->addWidget(m_value, 1);
    row1->addWidget(m_products, 1);
    row2->addWidget(m_low, 1);
    row2->addWidget(m_out, 1);
    grid->addLayout(row1);
    grid->addLayout(row2);
    // Hidden so that the cards do not stand there without values; show() reveals them once it has
    // filled them.
    m_stats->hide();
    col->addWidget(m_stats);

    col->addWidget(whHeading(QStringLiteral("QUICK ACTIONS"), column));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_receive = new AppButton(QStringLiteral("+ Receive Goods"), AppButtonVariant::accent, column);
    m_receive->setObjectName(QStringLiteral("receiveGoodsButton"));
    m_receive->setButtonHeight(48);
    m_dispatch = new AppButton(QStringLiteral("→ Dispatch"), AppButtonVariant::primary, column);
    m_dispatch->setObjectName(QStringLiteral("dispatchButton"));
    m_dispatch->setButtonHeight(48);
    actions->addWidget(m_receive, 1);
    actions->addWidget(m_dispatch, 1);
    col->addLayout(actions);

    col->addWidget(whHeading(QStringLiteral("RECENT MOVEMENTS"), column));
    auto *movements = new QWidget(column);
    movements->setObjectName(QStringLiteral("whRecentMovements"));
    m_movements = new QVBoxLayout(movements);
    m_movements->setContentsMargins(0, 0, 0, 0);
    m_movements->setSpacing(8);
    col->addWidget(movements);

    col->addWidget(whHeading(QStringLiteral("STOCK ON HAND"), column));
    m_search = new QLineEdit(column);
    m_search->setObjectName(QStringLiteral("whStockSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search stock…"));
    m_search->setAccessibleName(QStringLiteral("Search stock"));
    m_search->hide();
    col->addWidget(m_search);
    m_stockModel = new KeyedListModel<InventoryItem>([](const InventoryItem &i) { return i.id; },
                                                     [](const InventoryItem &i, int role) -> QVariant {
                                                         return role == Qt::DisplayRole ? QVariant(i.name) : QVariant();
                                                     },
                                                     {}, this);
    // Makes a card from the model's row when the list asks for one, so the model has to be filled
    // by apply() before the list can be measured.
    m_stockList = new CardList(QStringLiteral("whStockList"), m_stockModel, [this](const QModelIndex &index) {
        return warehousecards::stockCard(m_stockModel->at(index.row()));
    });
    warehousecards::fitToRows(m_stockList);
    col->addWidget(m_stockList);
    // Holds the empty state that show() makes and throws away, which keeps it in its place right
    // below the list.
    m_stockHolder = new QVBoxLayout;
    col->addLayout(m_stockHolder);
    m_stockLoading = ui::label(QStringLiteral("Loading…"), QStringLiteral("whLoading"), column);
    m_stockLoading->setObjectName(QStringLiteral("whLoading"));
    col->addWidget(m_stockLoading, 0, Qt::AlignHCenter);

    auto *logHead = new QHBoxLayout;
    logHead->addWidget(whHeading(QStringLiteral("MOVEMENT LOG"), column), 1);
    for (const QString &direction : {warehouserules::logAll, warehouserules::logIncoming, warehouserules::logOutgoing}) {
        auto *chip = new QPushButton(direction, column);
        chip->setObjectName(QStringLiteral("directionChip"));
        chip->setProperty("direction", direction);
        chip->setCheckable(true);
        chip->setChecked(direction == m_direction);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, direction] { setDirection(direction); });
        logHead->addWidget(chip);
        m_directionChips << chip;
    }
    col->addLayout(logHead);
    m_logModel = warehousecards::waybillModel(this);
    // The card depends on more than its waybill: the location names and m_confirming are looked up
    // each time it is made. A change in either needs refreshCards(), as the rows of the model stay
    // the same. `incoming` is true when this warehouse is the destination.
    m_logList = new CardList(QStringLiteral("whWaybillLog"), m_logModel, [this](const QModelIndex &index) {
        const Waybill &w = m_logModel->at(index.row());
        const bool confirming = m_confirming.contains(w.id);
        return warehousecards::waybillCard(w, warehouserules::locationNames(m_data.allLocationsProvider().current()),
                                           warehousecards::WaybillView::log, w.toLocationId == m_warehouse.id,
                                           warehouserules::canConfirm(w, m_warehouse.id), confirming);
    });
    warehousecards::fitToRows(m_logList);
    col->addWidget(m_logList);
    m_logEmpty = new EmptyState(QStringLiteral("📄"), QStringLiteral("No movement yet"),
                                QStringLiteral("Every delivery received or shipment sent out shows up here."), {}, {},
                                column);
    m_logEmpty->setObjectName(QStringLiteral("whLogEmpty"));
    m_logEmpty->hide();
    col->addWidget(m_logEmpty);
    col->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("whScroll"));
    addPullToRefresh(this, scroll, [this] { load(); });
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new DesktopMaxWidth(column, warehouseStyle::maxWidth));
    m_page->setBody(scroll);
    m_page->showFooter(data);

    connect(m_receive, &QPushButton::clicked, this, &WarehouseInventoryScreen::receive);
    connect(m_dispatch, &QPushButton::clicked, this, &WarehouseInventoryScreen::dispatch);
    connect(m_search, &QLineEdit::textChanged, this, &WarehouseInventoryScreen::show);
    // The row is looked up at the moment of the tap, in the filtered model and not in m_items,
    // whose positions differ while a search is on.
    connect(m_stockList, &CardList::tapped, this, [this](int row) { manage(m_stockModel->at(row)); });
    connect(m_logList, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == u"confirm")
            confirmReceipt(m_logModel->at(row));
    });
    // Any change of stock (a pull, another screen's write) reads again.
    auto &batches = data.allBatchesProvider();
    connect(&batches, &SharedValue::changed, this, &WarehouseInventoryScreen::load);
    // The movements and the log come from the stock events and the
    // waybills, which a pull brings without always moving a batch (a
    // dispatch made here, another computer's receipt): read again then.
    // So does a run of the outbox: a dispatch or receipt the service
    // refused is undone here there (its stock back, its waybill
    // cancelled), with no pull after it.
    const auto readAgainIfWritten = [this] {
        // Compares the tables this page shows with those written since the last load() began. A
        // write to waybills leads to a new read, a write only to some other table does not. load()
        // moves m_loadedAt forward, so one write is not read again at each later signal.
        static const QStringList shown{QStringLiteral("inventory_batch_events"), QStringLiteral("waybills"),
                                       QStringLiteral("inventory_batches")};
        const QStringList written = m_data.store().tablesChangedSince(m_loadedAt);
        if (std::any_of(shown.cbegin(), shown.cend(), [&written](const QString &t) { return written.contains(t); }))
            load();
    };
    connect(&data, &SharedData::refreshed, this, readAgainIfWritten);
    connect(&data.store().syncState()->runner, &Notifier::finished, this, readAgainIfWritten);
    // New location names change only the text of the log's cards, so they are made again without a
    // read.
    connect(&data.allLocationsProvider(), &SharedValue::changed, m_logList, &CardList::refreshCards);
    (void)data.allLocationsProvider().value();
    // Comes last because the read ends in show(), which uses the widgets and models made above.
    load();
}

WarehouseInventoryScreen::~WarehouseInventoryScreen() = default;

// Gives the rows of the model, so the log after the direction filter and not all of m_waybills. It
// is empty until the first read has ended. The reference is to the model's own list, so copy it if
// it has to outlast the next show().
const QList<Waybill> &WarehouseInventoryScreen::logShown() const
{
    return m_logModel->rows();
}

// Can be called at any time, also while an earlier read is running: each call takes a new
// generation number, and only the newest read may fill the page. Without a business there is
// nothing to read and the page stays as it is.
void WarehouseInventoryScreen::load()
{
    const auto &business = m_data.businessProvider();
    if (!business)
        return;
    const QString bizId = business->id;
    const quint64 generation = ++m_loadGeneration;
    // Taken before the read starts, so a write that lands during the read counts as newer and is
    // picked up by the next check. Taken afterwards, it would hide such a write.
    m_loadedAt = m_data.store().changeCounter();
    QPointer<WarehouseInventoryScreen> self(this);
    // The lambda captures nothing and gets its values as parameters, because they are copied into
    // the coroutine's frame. Captures would live in `task`, which is gone once load() returns,
    // while the coroutine is still waiting.
    auto task = [](QPointer<WarehouseInventoryScreen> self, QString bizId, quint64 generation) -> QCoro::Task<> {
        try {
            AppDatabase &store = self->m_data.store();
            const auto stock = co_await store.getStockOffThread(bizId);
            // The page may have been closed during the wait, or a newer load() begun. If reads 4
            // and 5 overlap and 4 ends last, 4 no longer equals m_loadGeneration and its older
            // stock is dropped.
            if (!self || generation != self->m_loadGeneration)
                co_return;
            const QString warehouseId = self->m_warehouse.id;
            QList<Waybill> waybills = warehouserules::waybillsOf(store.getWaybills(bizId), warehouseId);
            const QList<StockMovement> movements = store.getStockMovements(bizId, warehouseId, 8);
            // The members are assigned only after all the store's reads have succeeded, so an
            // error in one of them leaves the previous items and waybills standing together. No
            // wait follows, so `self` needs no second check here.
            self->m_items = warehouserules::itemsAtWarehouse(stock.first, stock.second, warehouseId);
            self->m_waybills = std::move(waybills);
            self->m_loaded = true;
            self->showMovements(movements);
            self->show();
            emit self->loadedChanged();
        } catch (const std::exception &error) {
            // A failed read is only logged; the page keeps showing what it had.
            qCWarning(lcWarehousePage) << "reading the warehouse's stock failed:" << error.what();
        } catch (...) {
            qCWarning(lcWarehousePage) << "reading the warehouse's stock failed";
        }
    };
    // The task catches its own errors and yields no value, so there is nothing to do when it ends.
    QCoro::connect(task(self, bizId, generation), this, [] {});
}

// Fills the page from m_items and m_waybills, the search text and the direction, and reads nothing
// from the store. It can be called as often as needed, and returns at once when a search or a chip
// asks for it before the first read has ended.
void WarehouseInventoryScreen::show()
{
    if (!m_loaded)
        return;
    // Worked out from all items of the warehouse, so typing in the search field does not change
    // the figures.
    const warehouserules::StockFigures figures = warehouserules::stockFigures(m_items);
    m_value->setValue(formatNaira(figures.stockValue));
    m_products->setValue(QString::number(figures.products));
    m_low->setValue(QString::number(figures.low));
    // At 0 the second line is taken away again, since the same card is reused after each read.
    m_low->setSub(figures.low >= 1 ? std::optional<QString>(QStringLiteral("Needs attention")) : std::nullopt,
                  QColor::fromRgba(theme::accent));
    m_out->setValue(QString::number(figures.out));
    m_out->setSub(figures.out >= 1 ? std::optional<QString>(QStringLiteral("Zero on hand")) : std::nullopt,
                  QColor::fromRgba(theme::error));
    m_stats->show();
    m_stockLoading->hide();

    m_search->setVisible(figures.products > 0);
    const QList<InventoryItem> shown = warehouserules::shownStock(m_items, m_search->text());
    m_stockModel->apply(shown);
    // New rows do not resize the list, so the resize filter does not notice them; the height has
    // to be set here, after apply().
    warehousecards::fitToRows(m_stockList);
    m_stockList->setVisible(!shown.isEmpty());
    // The empty state is made anew each time because its text depends on the search. The old one
    // is hidden first, as deleteLater() removes it only when control is back in the event loop and
    // both would show until then.
    if (m_stockEmpty) {
        m_stockEmpty->hide();
        m_stockEmpty->deleteLater();
        m_stockEmpty = nullptr;
    }
    if (shown.isEmpty()) {
        // The message quotes the search trimmed and in lower case: " Rice " reads as No match for
        // "rice".
        const QString q = m_search->text().trimmed().toLower();
        m_stockEmpty = q.isEmpty()
                           ? new EmptyState(QStringLiteral("📦"), QStringLiteral("No stock at this warehouse yet"),
                                            QStringLiteral("Click \"Receive Goods\" to record a delivery."))
                           : new EmptyState(QStringLiteral("📦"), QStringLiteral("No match for \"") + q + QLatin1Char('"'),
                                            QStringLiteral("Try a different search."));
        m_stockEmpty->setObjectName(QStringLiteral("whStockEmpty"));
        m_stockHolder->addWidget(m_stockEmpty);
    }

    // Filters the waybills held by the chosen direction; m_waybills itself keeps them all, so
    // another chip needs no new read.
    const QList<Waybill> log = warehouserules::waybillsOf(m_waybills, m_warehouse.id, m_direction);
    m_logModel->apply(log);
    // Needed besides apply(): a waybill can be unchanged while its card is not, for example when
    // its id has left m_confirming.
    m_logList->refreshCards();
    warehousecards::fitToRows(m_logList);
    m_logList->setVisible(!log.isEmpty());
    m_logEmpty->setVisible(log.isEmpty());
}

// Builds the rows anew from the movements just read. They are not kept in a member, so only load()
// calls this, and a search or a chip leaves the column alone.
void WarehouseInventoryScreen::showMovements(const QList<StockMovement> &movements)
{
    ui::clearLayout(m_movements);
    if (movements.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("🔁"), QStringLiteral("No movement yet"),
                                     QStringLiteral("Restocks, dispatches, and adjustments will show up here."));
        empty->setObjectName(QStringLiteral("whMovementsEmpty"));
        m_movements->addWidget(empty);
        return;
    }
    // Every location's name, so a dispatch reads "→ Main Shop" rather than
    // an unknown place.
    QHash<QString, QString> names = warehouserules::locationNames(m_data.allLocationsProvider().current());
    // Makes sure this warehouse has its name even when the list of locations does not hold it yet.
    names.insert(m_warehouse.id, m_warehouse.name);
    for (const StockMovement &m : movements)
        m_movements->addWidget(warehousecards::movementRow(movementlog::movementCard(m, names)));
}

void WarehouseInventoryScreen::setDirection(const QString &direction)
{
    m_direction = direction;
    // A click on a checkable button toggles it by itself. Setting every chip again keeps exactly
    // the chosen one checked, also when it is clicked a second time.
    for (QPushButton *chip : m_directionChips)
        chip->setChecked(chip->property("direction").toString() == direction);
    show();
}

// Runs one receipt at a time for the whole log: while the list has an action running, a tap on
// another waybill is ignored too. The id stays in m_confirming for as long as the receipt runs,
// and it has to be taken out on success and on failure alike, or the card would say "Confirming…"
// for good.
void WarehouseInventoryScreen::confirmReceipt(const Waybill &waybill)
{
    // A receipt under way takes no further taps (its card shows it).
    if (m_confirming.contains(waybill.id) || actionRunning(m_logList))
        return;
    m_confirming.insert(waybill.id);
    // Shows "Confirming…" before the wait begins.
    m_logList->refreshCards();
    // The waybill is captured by value, because a read that ends in the meantime can replace the
    // model's rows it came from.
    runAction(m_logList, [this, waybill](QPointer<QWidget> self) -> QCoro::Task<> {
        QPointer<WarehouseInventoryScreen> screen(this);
        try {
            co_await warehouse::receiveShipment(m_data, waybill);
        } catch (...) {
            // Puts the button back so that the receipt can be tried again, then passes the error
            // on to runAction. If the page is gone, its members must not be touched.
            if (screen) {
                m_confirming.remove(waybill.id);
                m_logList->refreshCards();
            }
            throw;
        }
        if (!self || !screen)
            co_return;
        // Removed before load(), so that the show() at the end of the read makes the card without
        // the busy label.
        m_confirming.remove(waybill.id);
        TovraToast::show(this, QStringLiteral("Shipment received!"), ToastType::Success);
        load();
        co_return;
    });
}

void WarehouseInventoryScreen::receive()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const bool recorded = co_await warehouse::receiveGoods(this, m_data, m_warehouse);
            if (!self)
                co_return;
            // Reads again only when a delivery was recorded; a sheet left without one changes
            // nothing.
            if (recorded)
                load();
        },
        m_receive);
}

void WarehouseInventoryScreen::dispatch()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // A copy of the items with stock left, made before the wait: a load() that ends while
            // the sheet is open replaces m_items but not this list. An item with a quantity of 0
            // is not offered.
            QList<InventoryItem> held;
            for (const InventoryItem &item : m_items) {
                if (item.qty > 0)
                    held << item;
            }
            if (held.isEmpty())
                throw AppError(QStringLiteral("No stock here yet to dispatch."));
            const std::optional<Waybill> sent = co_await warehouse::dispatchGoods(this, m_data, m_warehouse, held);
            if (!self || !sent)
                co_return;
            // Started before the PDF is made, so the page catches up with the dispatch even if the
            // document fails.
            load();
            // A copy, as the coroutine still uses it in the next wait, when the provider's value
            // may have changed.
            const std::optional<Business> business = m_data.businessProvider();
            if (!business)
                co_return;
            // The dispatch is already recorded at this point, so the text says that only the PDF
            // is missing and where to find the waybill.
            const QString failure = QStringLiteral(
                "Dispatched, but could not generate the waybill PDF — find it in the Movement Log to reopen.");
            co_await bizdocs::showWaybill(this, m_data.store(), *business, *sent, failure);
        },
        m_dispatch);
}

void WarehouseInventoryScreen::manage(const InventoryItem &item)
{
    // Captures the item by value, since the caller passes a row of m_stockModel that a later
    // apply() can replace while the sheet is open.
    runAction(this, [this, item](QPointer<QWidget> self) -> QCoro::Task<> {
        const bool saved = co_await warehouse::manageStock(this, m_data, m_warehouse, item);
        if (!self)
            co_return;
        if (saved) {
            // Lets the shared data take up the change too. This may set off a further load()
            // through the connected signals; the generation number makes the newest one count.
            m_data.refreshChanged();
            load();
        }
    });
}

namespace warehouse {

// Ends when the router's openPage task ends, so a caller can wait for it. The page begins its
// first read in its constructor, before the router gets it.
QCoro::Task<void> openWarehouseInventory(QWidget *from, SharedData &data, const Location &warehouse)
{
    co_await Router::openPage(from, new WarehouseInventoryScreen(data, warehouse));
}

} // namespace warehouse
