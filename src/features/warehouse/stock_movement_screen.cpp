/*
 * Shows stock movements in two stacked views, an overview of a scope's newest events and the
 * ledger of one item, and exports either as PDF or CSV. The place filter and the day range are
 * shared by both views and by the export. load() reads the overview through a coroutine and ends
 * in showOverview(); loadItem() reads one item directly and ends in showLedger(), which builds its
 * view anew. Whether m_item is set decides which view is current, so the title, the back button
 * and the export all branch on it.
 */
#include "features/warehouse/stock_movement_screen.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/list_reads.h"
#include "core/widgets/action.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/platform_services.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/suggestion_keys.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/reports/business_document_pages.h"
#include "features/reports/date_range_sheet.h"
#include "features/warehouse/warehouse_cards.h"
#include "features/warehouse/warehouse_rules.h"
#include "features/warehouse/warehouse_style.h"
#include "core/theme/theme.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcMovementLog, "tovra.stockmovement")

// Keys for events, which have no id of their own: what they hold, and a
// count for events that hold the same.
QList<movementlog::Entry> keyedEntries(const QList<StockMovement> &movements)
{
    QList<movementlog::Entry> out;
    QHash<QString, int> seen;
    out.reserve(movements.size());
    for (const StockMovement &m : movements) {
        // An optional id or name that is absent goes into the key as an empty string. The rest of
        // the key is the event's own content, so the same event gets the same key when it is read
        // again.
        const QString base = m.createdAt.toIso() + QLatin1Char('|') + m.itemId + QLatin1Char('|') + m.kind
                             + QLatin1Char('|') + QString::number(m.qty) + QLatin1Char('|') + m.note
                             + QLatin1Char('|') + m.fromLocationId.value_or(QString()) + QLatin1Char('|')
                             + m.toLocationId.value_or(QString()) + QLatin1Char('|') + m.staffName.value_or(QString());
        // The count starts at 0 and is raised after use: two events with equal content end in "#0"
        // and "#1", so no two rows of one list share a key.
        const int n = seen[base]++;
        out << movementlog::Entry{base + QLatin1Char('#') + QString::number(n), m};
    }
    return out;
}

// The tile is returned without a parent; the layout it is added to gives it one. The kind property
// is set before the tile is first shown, so a style rule can match on it from the start.
QWidget *ledgerTile(const QString &caption, const QString &value, bool highlight, const QString &name)
{
    auto *tile = new QFrame;
    tile->setObjectName(QStringLiteral("ledgerTile"));
    tile->setAttribute(Qt::WA_StyledBackground);
    if (highlight)
        tile->setProperty("kind", QStringLiteral("highlight"));
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(2);
    layout->addWidget(ui::label(caption, QStringLiteral("ledgerTileCaption"), tile));
    auto *figure = ui::label(value, QStringLiteral("ledgerTileValue"), tile);
    figure->setAccessibleName(name);
    figure->setProperty("tileName", name);
    layout->addWidget(figure);
    return tile;
}

// QSaveFile writes to a temporary file and replaces the target at commit(), so a failed open, a
// short write or a failed commit leaves a file already at that path as it was. All three end in
// the same error text.
void writeCsvFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("Export failed. Try again."));
}

} // namespace

// args.data must not be null, as it is dereferenced at once and kept as a reference. The widgets
// are built first, then the signals are connected, and the first read starts last, when everything
// it updates exists.
StockMovementScreen::StockMovementScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router)
{
    setObjectName(QStringLiteral("stockMovementScreen"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    // A caller can open the screen on one place by passing its id as a non-empty string. Anything
    // else falls back to the effective location, where an empty optional stands for all locations.
    if (args.extra.typeId() == QMetaType::QString && !args.extra.toString().isEmpty())
        m_locationFilter = args.extra.toString();
    else
        m_locationFilter = m_data.effectiveLocationIdProvider();

    m_page = new ScreenPage(QStringLiteral("Stock Movement"), this);
    m_page->setBackVisible(true);
    // With a ledger open, back first returns to the overview; a second press leaves the screen.
    connect(m_page, &ScreenPage::backRequested, this, [this] {
        if (m_item)
            backToOverview();
        else
            ScreenPage::popRoute(this);
    });
    m_dateAction = m_page->addBarAction(QStringLiteral("dateFilterAction"), QStringLiteral("📅"),
                                        QStringLiteral("Filter by date"));
    m_clearDateAction = m_page->addBarAction(QStringLiteral("clearDateAction"), QStringLiteral("✕"),
                                             QStringLiteral("Clear date filter"));
    m_pdfAction = m_page->addBarAction(QStringLiteral("pdfAction"), QStringLiteral("⬇ PDF"),
                                       QStringLiteral("Download as PDF"));
    m_csvAction = m_page->addBarAction(QStringLiteral("csvAction"), QStringLiteral("⬇ CSV"),
                                       QStringLiteral("Download as CSV"));
    m_page->showFooter(*args.data, args.router);

    m_views = new QStackedWidget;
    m_views->setProperty("styleScope", QStringLiteral("warehouse"));

    // The overview.
    auto *overview = new QWidget;
    overview->setObjectName(QStringLiteral("movementOverview"));
    auto *col = new QVBoxLayout(overview);
    col->setContentsMargins(16, 16, 16, 0);
    col->setSpacing(10);
    m_search = new QLineEdit(overview);
    m_search->setObjectName(QStringLiteral("movementSearch"));
    m_search->setPlaceholderText(QStringLiteral("View a product's full ledger..."));
    m_search->setAccessibleName(QStringLiteral("Search a product"));
    col->addWidget(m_search);
    auto *matches = new QWidget(overview);
    m_matches = new QVBoxLayout(matches);
    m_matches->setContentsMargins(0, 0, 0, 0);
    m_matches->setSpacing(4);
    col->addWidget(matches);
    // By keys as every search with suggestions: Down to the matches, Enter
    // opens the first one's ledger.
    m_searchKeys = new SuggestionKeys(m_search, m_matches, this);
    m_chipsHost = new QWidget(overview);
    m_chips = new QVBoxLayout(m_chipsHost);
    m_chips->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_chipsHost);
    // Rows are told apart by the key from keyedEntries(). The display role gives the item's name;
    // other roles give an empty value, since the card takes its text from the movement itself.
    m_model = new KeyedListModel<movementlog::Entry>(
        [](const movementlog::Entry &e) { return e.key; },
        [](const movementlog::Entry &e, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(e.movement.itemName) : QVariant();
        },
        {}, this);
    // The location names are looked up when a card is made, not stored in the row. That is why a
    // change of the locations has to call refreshCards(): the rows stay the same, but their texts
    // may not.
    m_list = new CardList(QStringLiteral("movementList"), m_model, [this](const QModelIndex &index) {
        const QHash<QString, QString> names = warehouserules::locationNames(m_data.allLocationsProvider().current());
        return warehousecards::movementCardContent(movementlog::movementCard(m_model->at(index.row()).movement, names));
    });
    auto *empty = new EmptyState(QStringLiteral("🔁"), QStringLiteral("No stock movement yet"),
                                 QStringLiteral("Transfers, restocks, and adjustments will show up here as they happen."));
    m_state = new ListStateView(m_list, empty);
    connect(m_state, &ListStateView::retryRequested, this, &StockMovementScreen::load);
    m_capLine = ui::label(QString(), QStringLiteral("movementCapLine"), overview);
    m_capLine->setWordWrap(true);
    m_capLine->hide();
    col->addWidget(m_capLine);
    col->addWidget(m_state, 1);
    // The overview goes in first and the ledger second. selectItem(), backToOverview() and the
    // pull to refresh address them by index 0 and 1, so this order must hold.
    m_views->addWidget(new DesktopMaxWidth(overview, warehouseStyle::maxWidth));

    // The ledger of one item.
    auto *ledger = new QWidget;
    ledger->setObjectName(QStringLiteral("movementLedger"));
    m_ledger = new QVBoxLayout(ledger);
    m_ledger->setContentsMargins(16, 16, 16, 16);
    m_ledger->setSpacing(12);
    m_views->addWidget(new DesktopMaxWidth(ledger, warehouseStyle::maxWidth));
    // An export's progress, over both views while it reads and writes.
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    m_exportProgress = new QProgressBar(body);
    m_exportProgress->setObjectName(QStringLiteral("exportProgress"));
    m_exportProgress->setAccessibleName(QStringLiteral("Exporting"));
    // A range of 0 to 0 makes QProgressBar show a busy indicator without a percentage.
    m_exportProgress->setRange(0, 0);
    m_exportProgress->setTextVisible(false);
    m_exportProgress->setMaximumHeight(4);
    m_exportProgress->hide();
    bodyColumn->addWidget(m_exportProgress);
    bodyColumn->addWidget(m_views, 1);
    m_page->setBody(body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    connect(m_search, &QLineEdit::textChanged, this, &StockMovementScreen::showMatches);
    // A movement carries just the item's id, while the ledger needs the whole item. It is looked
    // up in the scoped inventory, and a tap on an event whose item is not found there opens
    // nothing.
    connect(m_list, &CardList::tapped, this, [this](int row) {
        const QString itemId = m_model->at(row).movement.itemId;
        for (const InventoryItem &item : m_data.scopedInventoryProvider().value()) {
            if (item.id == itemId) {
                selectItem(item);
                return;
            }
        }
    });
    connect(m_dateAction, &QAction::triggered, this, [this] {
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const QDate today = nowLocal().date();
            std::optional<ReportRange> initial;
            if (m_range)
                initial = ReportRange{m_range->first, m_range->last};
            // The earliest day on offer is 1 January five years back: on 10 March 2026 that is 1
            // January 2021.
            const QDate earliest(today.year() - 5, 1, 1);
            const std::optional<ReportRange> picked = co_await pickDateRange(this, initial, earliest, today);
            // The screen may be gone by the time the sheet closes, so self is checked before any
            // member is touched. A sheet closed without a choice leaves the current range in
            // place.
            if (!self || !picked)
                co_return;
            setRange(movementlog::DayRange{picked->start, picked->end});
        });
    });
    connect(m_clearDateAction, &QAction::triggered, this, [this] { setRange(std::nullopt); });
    connect(m_pdfAction, &QAction::triggered, this, [this] { exportLog(true); });
    connect(m_csvAction, &QAction::triggered, this, [this] { exportLog(false); });
    connect(&m_data.allBatchesProvider(), &SharedValue::changed, this, &StockMovementScreen::refreshIfStale);
    addPullToRefresh(this, m_views->widget(0), [this] { load(); });
    // The names appear in the chips and in the cards, so both are renewed. The events themselves
    // are not read again.
    connect(&m_data.allLocationsProvider(), &SharedValue::changed, this, [this] {
        showLocationChips();
        m_list->refreshCards();
    });
    // The matches are taken from the inventory, and the title shows the open item's name from it,
    // so a renamed item shows its new name in both.
    connect(&m_data.scopedInventoryProvider(), &SharedValue::changed, this, [this] {
        showMatches();
        updateBar();
    });
    (void)m_data.allLocationsProvider().value();
    (void)m_data.allBatchesProvider().value();
    showLocationChips();
    updateBar();
    m_state->showLoading();
    load();
}

StockMovementScreen::~StockMovementScreen() = default;

// Starts a read and returns before its result is there; overviewRead() tells when the read has
// been taken over or has failed. Without a business nothing is read.
void StockMovementScreen::load()
{
    const auto &business = m_data.businessProvider();
    if (!business)
        return;
    // The newest events of the scope, of the range's days when one is
    // picked, with how many it holds in all. Read on a worker: only the
    // newest read is shown.
    std::optional<std::pair<DateTime, DateTime>> between;
    // The bounds are midnight of the first day and midnight after the last one: 1 to 31 March
    // gives 1 March 00:00 and 1 April 00:00. showOverview() filters by inRange() once more.
    if (m_range)
        between.emplace(DateTime::fromDate(m_range->first), DateTime::fromDate(m_range->last.addDays(1)));
    // Each call takes the next number. A read that finishes after a later one was started finds
    // its number outdated and drops its result, so quick changes of place or range cannot show an
    // older answer over a newer one.
    const quint64 generation = ++m_loadGeneration;
    // The lambda captures nothing and gets all it needs as parameters. A coroutine keeps copies of
    // its parameters in its own frame, while captures live in the lambda object, which is gone
    // once load() returns.
    auto task = [](QPointer<StockMovementScreen> self, QString bizId, std::optional<QString> location,
                   std::optional<std::pair<DateTime, DateTime>> between,
                   std::optional<movementlog::DayRange> range, quint64 generation) -> QCoro::Task<> {
        listreads::MovementsPage page;
        try {
            page = co_await listreads::newestStockMovements(self->m_data.store(), bizId, location, between,
                                                            shownAtMost);
        } catch (const std::exception &error) {
            qCWarning(lcMovementLog) << "reading the stock movements failed:" << error.what();
            // The failure is logged in any case, but a read that was overtaken, or whose screen is
            // gone, must not change what is shown.
            if (!self || generation != self->m_loadGeneration)
                co_return;
            if (!self->m_movements)
                self->m_state->showFailed(QStringLiteral("The stock movements could not be read."));
            emit self->overviewRead();
            co_return;
        }
        if (!self || generation != self->m_loadGeneration)
            co_return;
        // The movements, their total and the range they were read for belong together:
        // showOverview() and heldCovers() judge the list by the other two. The range is the one
        // passed to this read.
        self->m_movements = std::move(page.movements);
        self->m_total = page.total;
        self->m_heldRange = range;
        self->showOverview();
        emit self->overviewRead();
    };
    QCoro::connect(task(QPointer<StockMovementScreen>(this), business->id, m_locationFilter, between, m_range,
                        generation),
                   this, [] {});
}

// Reads on the calling thread, so m_itemMovements and m_scopedQty are up to date when it returns,
// unless the read fails. selectItem() relies on this to find the kind chips in place straight
// afterwards.
void StockMovementScreen::loadItem()
{
    if (!m_item)
        return;
    try {
        AppDatabase &store = m_data.store();
        // The events and the batches must be read for the same place. The ledger works back from
        // the quantity to its opening row, so a quantity of another scope would turn up there as
        // stock that never existed.
        m_itemMovements = store.getStockMovementsForItem(m_item->id, m_locationFilter);
        qint64 qty = 0;
        for (const InventoryBatch &b : store.getBatchesForItem(m_item->id, m_locationFilter))
            qty += b.qty;
        m_scopedQty = qty;
    } catch (const std::exception &error) {
        qCWarning(lcMovementLog) << "reading the item's movements failed:" << error.what();
    }
    showLedger();
}

// Reads both views again on each call, without checking whether anything changed. With no ledger
// open, loadItem() returns at once.
void StockMovementScreen::refreshIfStale()
{
    load();
    loadItem();
}

// An empty optional selects all locations. The filter is set before the chips are made again,
// because each chip compares its id with it to decide whether it is checked.
void StockMovementScreen::setLocationFilter(const std::optional<QString> &locationId)
{
    m_locationFilter = locationId;
    showLocationChips();
    refreshIfStale();
}

void StockMovementScreen::setRange(const std::optional<movementlog::DayRange> &range)
{
    m_range = range;
    updateBar();
    // What is held shows the range at once when it holds all of it; the
    // range's own read follows.
    if (m_movements)
        showOverview();
    // The overview holds no more than its newest events, so a new range needs a read of its own.
    // The ledger holds the item's events of all dates and just has to be filtered and drawn again.
    load();
    showLedger();
}

// Opens the ledger of an item, of which a copy is kept, so the caller's object need not outlive
// the call. The widget with the focus is noted before the views are switched, since switching
// hides it and may move the focus.
void StockMovementScreen::selectItem(const InventoryItem &item)
{
    // The keys that opened the ledger (a match under the search, a card)
    // go to its first chip, and back to what opened it on the way back.
    QWidget *overview = m_views->widget(0);
    QWidget *focused = QApplication::focusWidget();
    const bool fromOverview = focused && overview->isAncestorOf(focused);
    m_openedBy = fromOverview ? focused : nullptr;
    m_openedByKeys = fromOverview && focused->property("keyboardFocus").toBool();
    m_item = item;
    // Clearing both values keeps the previous item's rows from being drawn under the new title:
    // showLedger() shows its loading line until loadItem() has filled them.
    m_itemMovements.reset();
    m_scopedQty.reset();
    m_kind = QStringLiteral("All");
    m_views->setCurrentIndex(1);
    updateBar();
    showLedger();
    loadItem();
    // Comes last because the kind chips do not exist until loadItem() has drawn the ledger. m_kind
    // is "All" here, so the focus goes to that chip. When the focus was elsewhere, it is left
    // alone.
    if (fromOverview) {
        const ui::KeptFocus kept{QStringLiteral("kindChip"), m_kind, m_openedByKeys};
        ui::giveKeptFocus(kept, m_views->widget(1), nullptr);
    }
}

void StockMovementScreen::backToOverview()
{
    // The keys in the ledger, or on a button of the title bar (an export
    // made from it) go back where it was opened from.
    QWidget *focused = QApplication::focusWidget();
    // Focus counts as in the ledger when it is inside this screen but outside the overview page,
    // which takes in the title bar. Focus outside the screen is not touched.
    const bool inLedger = focused && isAncestorOf(focused) && !m_views->widget(0)->isAncestorOf(focused);
    const bool byKeys = inLedger ? focused->property("keyboardFocus").toBool() : m_openedByKeys;
    // The item is cleared before updateBar(), which takes the title from it.
    m_item.reset();
    m_itemMovements.reset();
    m_scopedQty.reset();
    m_views->setCurrentIndex(0);
    updateBar();
    // Back where the ledger was opened from, when the keys were in it.
    if (inLedger) {
        // The opener may have been replaced meanwhile, for instance by a new set of matches; then
        // the search field gets the focus. The test needs the overview to be the current page
        // already, since widgets on a hidden page do not count as visible.
        QWidget *to = m_openedBy && m_openedBy->isVisible() && !ui::isLeaving(m_openedBy) ? m_openedBy.data()
                                                                                          : m_search;
        // The stack gives a page shown again the keys it held, unmarked:
        // given anew, they show their ring.
        ui::giveKeysAnew(to, byKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
    m_openedBy = nullptr;
}

// Needs no read, as the kind just filters the rows of the table. The tiles and the export do not
// look at it.
void StockMovementScreen::setKindFilter(const QString &kind)
{
    m_kind = kind;
    showLedger();
}

QList<StockMovement> StockMovementScreen::shownMovements() const
{
    QList<StockMovement> out;
    for (const movementlog::Entry &e : m_model->rows())
        out << e.movement;
    return out;
}

// Balances are worked out over all events and the rows filtered afterwards, so a visible row keeps
// its true balance. With 12 in stock after +5 received and -3 sold, the opening row is 10 and the
// balances 15 and 12; filtered to sales, the -3 row still shows 12.
QList<movementlog::LedgerRow> StockMovementScreen::shownLedger() const
{
    QList<movementlog::LedgerRow> out;
    if (!m_item || !m_itemMovements || !m_scopedQty)
        return out;
    for (const movementlog::LedgerRow &row : movementlog::buildLedger(*m_itemMovements, *m_scopedQty, m_locationFilter)) {
        // A row has to pass both filters. keepsRow() lets the opening row through for any kind,
        // but the day range can still leave it out.
        if (movementlog::keepsRow(row, m_kind) && movementlog::inRange(row.date, m_range))
            out << row;
    }
    return out;
}

// Has to be called after each change of m_item or m_range, as nothing else brings the title and
// the date buttons in line with them.
void StockMovementScreen::updateBar()
{
    m_page->setTitle(m_item ? itemName() : QStringLiteral("Stock Movement"));
    m_clearDateAction->setVisible(m_range.has_value());
    if (QToolButton *button = m_page->barButton(m_dateAction))
        ui::setKind(button, m_range ? QStringLiteral("active") : QString());
}

QString StockMovementScreen::itemName() const
{
    if (!m_item)
        return {};
    // The inventory's entry wins over the copy taken when the ledger was opened, which may carry
    // an old name. The copy serves when the item is no longer in the scoped inventory.
    for (const InventoryItem &item : m_data.scopedInventoryProvider().current()) {
        if (item.id == m_item->id)
            return item.name;
    }
    return m_item->name;
}

// Empty when all locations are in scope; "Unknown" when a place is picked that the list of
// locations does not have.
std::optional<QString> StockMovementScreen::placeName() const
{
    if (!m_locationFilter)
        return std::nullopt;
    for (const Location &l : m_data.allLocationsProvider().current()) {
        if (l.id == *m_locationFilter)
            return l.name;
    }
    return QStringLiteral("Unknown");
}

namespace {

bool sameRange(const std::optional<movementlog::DayRange> &a, const std::optional<movementlog::DayRange> &b)
{
    // Two absent ranges are equal. The days are compared only after both sides are known to be
    // set, so neither optional is dereferenced while empty.
    return a.has_value() == b.has_value() && (!a || (a->first == b->first && a->last == b->last));
}

} // namespace

bool StockMovementScreen::heldCovers(const std::optional<movementlog::DayRange> &range) const
{
    // A total above the number held means the read was cut off at its limit, say 300 of 330. Older
    // events are then missing, so a narrower range cannot be answered from it.
    if (!m_movements || m_total > m_movements->size())
        return false;
    // A read without a range covers any range. A read of 1 to 31 March covers 10 to 20 March, but
    // not 25 March to 5 April, and not all time.
    return !m_heldRange || (range && range->first >= m_heldRange->first && range->last <= m_heldRange->last);
}

void StockMovementScreen::showOverview()
{
    // The held read is the range's own (its newest events and their
    // count), or holds every event the range has; else the range's read
    // is on its way.
    const bool ownRead = sameRange(m_heldRange, m_range);
    if (!ownRead && !heldCovers(m_range)) {
        m_capLine->hide();
        m_state->showLoading();
        return;
    }
    QList<StockMovement> kept;
    for (const StockMovement &m : m_movements.value_or(QList<StockMovement>())) {
        if (movementlog::inRange(m.createdAt, m_range))
            kept << m;
    }
    // m_total counts the events of the held read's range. For a narrower range filtered from it
    // the count would mislead: 15 events out of a full read of 120 would look cut off although
    // none is missing. So the line is written just for the range's own read.
    const QString cap = ownRead ? movementlog::capLine(kept.size(), m_total, m_range.has_value()) : QString();
    m_capLine->setText(cap);
    m_capLine->setVisible(!cap.isEmpty());
    // The keys let the model match the new rows with those it holds, so the list is handed over
    // whole, without clearing the model first.
    m_model->apply(keyedEntries(kept));
    m_state->showRows(m_model->rowCount());
}

// Builds the suggestions again from the search text and the scoped inventory. A text of nothing
// but blanks leaves none.
void StockMovementScreen::showMatches()
{
    ui::clearLayout(m_matches);
    const QString q = m_search->text().trimmed();
    if (q.isEmpty())
        return;
    for (const InventoryItem &item : warehouserules::candidates(m_data.scopedInventoryProvider().value(), q)) {
        auto *tile = new QPushButton(ui::literalCaption(item.name) + QStringLiteral("   ›"), m_matches->parentWidget());
        tile->setObjectName(QStringLiteral("itemMatch"));
        tile->setProperty("itemId", item.id);
        tile->setCursor(Qt::PointingHandCursor);
        // The item is captured by value: the inventory may change between drawing the match and
        // the click.
        connect(tile, &QPushButton::clicked, this, [this, item] { selectItem(item); });
        m_searchKeys->watch(tile);
        m_matches->addWidget(tile);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        tile->show();
    }
    // Made after the list, the matches are met where they show: under the search.
    ui::tabInLayoutOrder(m_chipsHost->parentWidget());
}

void StockMovementScreen::showLocationChips()
{
    // A chip pressed is made again checked: the keys stay on it.
    const ui::KeptFocus kept = ui::keptFocusIn(m_chipsHost);
    ui::clearLayout(m_chips);
    const QList<Location> locations = m_data.allLocationsProvider().current();
    // With fewer than two locations there is nothing to choose between, so the whole row is
    // hidden.
    m_chipsHost->setVisible(locations.size() >= 2);
    if (locations.size() < 2)
        return;
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto addChip = [this, row](const QString &text, const std::optional<QString> &id) {
        auto *chip = new QPushButton(ui::literalCaption(text), m_chipsHost);
        chip->setObjectName(QStringLiteral("locationScopeChip"));
        chip->setProperty("locationId", id.value_or(QString()));
        // The line key names a chip across rebuilds, so the focus kept before the old chips were
        // cleared can find its successor. "All Locations" has no id and uses "all" instead.
        chip->setProperty("lineKey", id.value_or(QStringLiteral("all")));
        chip->setCheckable(true);
        // Two empty optionals compare equal, so "All Locations" is checked exactly when no place
        // is picked.
        chip->setChecked(m_locationFilter == id);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, id] { setLocationFilter(id); });
        row->addWidget(chip);
    };
    addChip(QStringLiteral("All Locations"), std::nullopt);
    for (const Location &l : locations)
        addChip((l.isWarehouse() ? QStringLiteral("🏭 ") : QStringLiteral("🏬 ")) + l.name, l.id);
    row->addStretch(1);
    m_chips->addLayout(row);
    // Made after the list, the chips are met where they show: above it.
    ui::tabInLayoutOrder(m_chipsHost->parentWidget());
    ui::giveKeptFocus(kept, m_chipsHost, nullptr);
}

// Clears the view and builds it again from the members, reading nothing from the store. It runs
// after a change of item, range or kind and after each item read; without an open item the view
// stays empty.
void StockMovementScreen::showLedger()
{
    QWidget *host = m_ledger->parentWidget();
    // A kind chip pressed is made again checked: the keys stay on it.
    const ui::KeptFocus kept = ui::keptFocusIn(host);
    ui::clearLayout(m_ledger);
    if (!m_item)
        return;
    // Both values are needed, since the running balance has to end at the scoped quantity.
    if (!m_itemMovements || !m_scopedQty) {
        m_ledger->addWidget(ui::label(QStringLiteral("Loading…"), QStringLiteral("whLoading"), host), 0, Qt::AlignHCenter);
        m_ledger->addStretch(1);
        return;
    }
    const QList<movementlog::LedgerRow> all = movementlog::buildLedger(*m_itemMovements, *m_scopedQty,
                                                                       m_locationFilter);
    // Tested before the filters apply: the empty state means the item has no ledger at all. A kind
    // or range without a match gives an empty table instead, with the chips still there to undo
    // it.
    if (all.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral("🔁"), QStringLiteral("No movement recorded yet"),
                                     QStringLiteral("Once this item is restocked, sold, or adjusted, its full history "
                                                    "will show here."));
        empty->setObjectName(QStringLiteral("ledgerEmpty"));
        m_ledger->addWidget(empty);
        m_ledger->addStretch(1);
        return;
    }
    qint64 stocked = 0;
    qint64 sold = 0;
    for (const StockMovement &m : *m_itemMovements) {
        if (!movementlog::inRange(m.createdAt, m_range))
            continue;
        // Other kinds count in neither sum, so the tiles need not add up: 50 received, 20 sold and
        // 5 damaged show 50, 20 and a balance of 25. The sums follow the day range, while the
        // balance is the quantity held now.
        if (m.kind == u"received")
            stocked += m.qty;
        else if (m.kind == u"sold")
            sold += m.qty;
    }
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(ledgerTile(QStringLiteral("Total Stock"), warehouserules::quantityText(stocked, m_item->unit), false,
                                QStringLiteral("totalStock")),
                     1);
    tiles->addWidget(ledgerTile(QStringLiteral("Total Sold"), warehouserules::quantityText(sold, m_item->unit), false,
                                QStringLiteral("totalSold")),
                     1);
    tiles->addWidget(ledgerTile(QStringLiteral("Balance"), warehouserules::quantityText(*m_scopedQty, m_item->unit),
                                true, QStringLiteral("balance")),
                     1);
    m_ledger->addLayout(tiles);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The chips come from all of the item's events, not just those in the range, so picking a
    // range does not make the chosen kind's chip vanish.
    for (const QString &kind : movementlog::kindChips(*m_itemMovements)) {
        auto *chip = new QPushButton(kind, host);
        chip->setObjectName(QStringLiteral("kindChip"));
        chip->setProperty("lineKey", kind);
        chip->setCheckable(true);
        chip->setChecked(kind == m_kind);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, kind] { setKindFilter(kind); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    m_ledger->addLayout(chips);

    const QList<movementlog::LedgerRow> rows = shownLedger();
    auto *table = new QTableWidget(int(rows.size()), 6, host);
    table->setObjectName(QStringLiteral("ledgerTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Movement"), QStringLiteral("Qty"),
                                      QStringLiteral("Reference"), QStringLiteral("User"), QStringLiteral("Balance")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The table takes no focus, so the Tab key passes over it.
    table->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < rows.size(); ++r) {
        const movementlog::LedgerRow &row = rows.at(r);
        // Puts one cell into row r and returns it for further styling. The table owns the item
        // once it is set.
        auto cell = [table, r](int c, const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(align);
            table->setItem(r, c, item);
            return item;
        };
        cell(0, formatDate(row.date));
        cell(1, row.emoji + QLatin1Char(' ') + row.label);
        QTableWidgetItem *change = cell(2, bizdocs::signedText(row.change), Qt::AlignRight | Qt::AlignVCenter);
        change->setForeground(QColor::fromRgba(row.change > 0 ? theme::success
                                               : row.change < 0 ? theme::error
                                                                : theme::slate));
        QTableWidgetItem *reference = cell(3, row.reference);
        // The column may cut a long reference short, as its text is elided and never wrapped; the
        // tooltip gives it in full.
        reference->setToolTip(row.reference);
        cell(4, row.user.value_or(QStringLiteral("—")));
        QTableWidgetItem *balance = cell(5, QString::number(row.balance), Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = balance->font();
        bold.setBold(true);
        balance->setFont(bold);
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the line above, which sets the mode of every column; the other way round the
    // reference column would lose its stretch.
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    table->setTextElideMode(Qt::ElideRight);
    table->setWordWrap(false);
    m_ledger->addWidget(table, 1);
    ui::giveKeptFocus(kept, host, nullptr);
}

// Exports the open ledger, or the overview's scope when no item is open. It does nothing without a
// business, or while an export or another action of this screen is running.
void StockMovementScreen::exportLog(bool pdf)
{
    const auto &business = m_data.businessProvider();
    if (!business || m_exporting || actionRunning(this))
        return;
    // Set before the action is handed over, so a second call made before the buttons are switched
    // off is turned away too.
    m_exporting = true;
    runAction(this, [this, pdf](QPointer<QWidget> self) -> QCoro::Task<> {
        // Switched off once the action runs: the keys they hand on come
        // back to the one pressed when it ends. The other goes first, so
        // the pressed one hands them past it, to a control that stays on.
        (pdf ? m_csvAction : m_pdfAction)->setEnabled(false);
        (pdf ? m_pdfAction : m_csvAction)->setEnabled(false);
        m_exportProgress->show();
        QPointer<StockMovementScreen> screen(this);
        // The destructor undoes the busy state on every way out of the coroutine, whether it
        // returns early, throws or reaches its end. It goes through a QPointer because the screen
        // may be destroyed while the export waits.
        struct Done
        {
            QPointer<StockMovementScreen> screen;
            ~Done()
            {
                if (screen) {
                    screen->m_exporting = false;
                    screen->m_exportProgress->hide();
                    screen->m_pdfAction->setEnabled(true);
                    screen->m_csvAction->setEnabled(true);
                }
            }
        } done{screen};
        const QString failure = QStringLiteral("Export failed. Try again.");
        // The business, place and range are copied before the first wait. Filters changed while
        // the export runs therefore cannot mix two scopes in one document.
        const Business business = *m_data.businessProvider();
        const std::optional<QString> place = m_locationFilter;
        const std::optional<QString> where = placeName();
        const std::optional<movementlog::DayRange> range = m_range;
        QList<StockMovement> movements;
        std::optional<QString> item;
        std::optional<qint64> current;
        std::optional<qint64> sold;
        std::optional<qint64> stocked;
        // The item's events are already held, so no read is needed. The sums use the same kinds
        // and range as the ledger's tiles, and like them they ignore the kind filter.
        if (m_item) {
            // The ledger holds every event of the item.
            item = itemName();
            movements = m_itemMovements.value_or(QList<StockMovement>());
            qint64 soldSum = 0;
            qint64 stockedSum = 0;
            for (const StockMovement &m : std::as_const(movements)) {
                if (!movementlog::inRange(m.createdAt, range))
                    continue;
                if (m.kind == u"received")
                    stockedSum += m.qty;
                else if (m.kind == u"sold")
                    soldSum += m.qty;
            }
            sold = soldSum;
            stocked = stockedSum;
            // The item's own quantity stands in when the scoped one has not been read.
            current = m_scopedQty.value_or(m_item->qty);
        } else {
            // The overview lists the newest events; its export holds every
            // event of the scope and range, read for it.
            std::optional<std::pair<DateTime, DateTime>> between;
            if (range)
                between.emplace(DateTime::fromDate(range->first), DateTime::fromDate(range->last.addDays(1)));
            bool failed = false;
            try {
                // The same query scope as the overview's, but with -1 where load() passes its
                // limit on the number of events.
                movements = co_await listreads::stockMovements(m_data.store(), business.id, place, between, -1);
            } catch (const std::exception &error) {
                qCWarning(lcMovementLog) << "reading the stock movements to export failed:" << error.what();
                // The failure is noted and thrown further down, after the check that the screen
                // still exists: if it is gone, the action ends without an error message.
                failed = true;
            }
            if (!self)
                co_return;
            if (failed)
                throw AppError(failure);
        }
        // The worker gets its own values and never touches the screen. The movements are moved
        // into the job, so they must not be used below this point; the lines take their place.
        auto toLines = [movements = std::move(movements), place, range] {
            QList<bizdocs::StockMovementLine> lines = movementlog::movementLines(movements, place, range);
            bizdocs::sortNewestFirst(lines);
            return lines;
        };
        const QList<bizdocs::StockMovementLine> lines = co_await onWorker(std::move(toLines));
        if (!self)
            co_return;
        // Checked before the format is chosen, so neither an empty document nor a file dialog
        // comes up.
        if (lines.isEmpty()) {
            TovraToast::show(this, QStringLiteral("Nothing to export in this range"), ToastType::Info);
            co_return;
        }
        if (pdf) {
            bizdocs::StockMovementDocument document;
            // Whatever goes wrong while the document is built, the user sees the one general
            // export message.
            try {
                document = bizdocs::stockMovementDocument(m_data.store(), business, lines,
                                                          movementlog::periodLabel(range), item, current, sold,
                                                          stocked);
            } catch (...) {
                throw AppError(failure);
            }
            document.placeName = where;
            // The preview takes over from the progress once the document is laid out.
            std::function<void()> laidOut = [screen] {
                if (screen)
                    screen->m_exportProgress->hide();
            };
            co_await bizdocs::showStockMovementReport(this, document, std::move(laidOut));
            co_return;
        }
        const QString fileName = movementlog::movementCsvFileName(item, where, nowLocal().date());
        // Nothing is being worked on while the file dialog is open, so the bar is hidden and comes
        // back for the writing.
        m_exportProgress->hide();
        const QString path = platform::fileDialogs().saveFile(this, QStringLiteral("Download as CSV"), fileName,
                                                              QStringLiteral("CSV files (*.csv)"));
        // An empty path means the dialog was cancelled, which ends the export without a message.
        // The screen is checked again because it may have been closed while the dialog was open.
        if (!self || path.isEmpty())
            co_return;
        m_exportProgress->show();
        const bool oneItem = item.has_value();
        // The CSV text is both built and written on the worker, from copies of the lines and the
        // path, so a long log does not block the window.
        auto job = [lines, oneItem, path] { writeCsvFile(path, movementlog::movementCsv(lines, oneItem)); };
        co_await onWorker(std::move(job));
    });
}
