/*
 * Shows a business's products and its services as two views of one page, and starts the dialogs
 * that add, restock, import or label them. The constructor builds the widgets, then connects the
 * signals, then asks the reader for stock; each finished read comes back through showStock(),
 * which sets banners and chips and ends in refilter(). Search text and filters also end there,
 * working on rows already in memory. Services bypass the reader: rebuildServices() takes them from
 * the shared data. updateModules() decides which view is shown, and m_view and m_filters hold the
 * state these steps share.
 */
#include "features/inventory/stock_screen.h"

#include <QCoro/QCoroTask>

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/chip_flow.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/product_grid.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tappable_frame.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/inventory_pages.h"
#include "features/inventory/inventory_style.h"
#include "features/inventory/stock_reader.h"
#include "features/inventory/stock_sheets.h"
#include "features/sales/sales_list_parts.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QGraphicsOpacityEffect>
#include <QSet>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using stockrules::ProductRow;

// The object name is more than a label for lookups: the category row finds its selected chip by
// it. A checkable button flips itself when clicked, so whoever handles the click must set the
// checked state again, or a second click on the chosen chip would leave it unchecked.
QPushButton *stockChip(const QString &text, const QString &objectName, bool selected, QWidget *parent)
{
    auto *chip = new QPushButton(ui::literalCaption(text), parent);
    chip->setObjectName(objectName);
    ui::setKind(chip, QStringLiteral("stockChip"));
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(inventoryStyle::chipHeight);
    return chip;
}

// A row of chips that scrolls sideways.
QScrollArea *chipScroller(const QString &objectName, QWidget **chips)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Vertical scrolling is off, so content taller than this would be cut. The extra 12 leaves
    // space for the horizontal bar when the chips are wider than the window.
    scroll->setFixedHeight(inventoryStyle::chipHeight + 12);
    *chips = new QWidget;
    auto *row = new QHBoxLayout(*chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The layout is in place before this call, because a scroll area may not show a widget whose
    // layout is added later. The scroll area now owns the widget that the caller gets through the
    // out parameter.
    scroll->setWidget(*chips);
    return scroll;
}

// Fills `chips`, the row `scroller` scrolls. Made after the list below
// them, the chips still come where they show to Tab and the arrow keys:
// after what stands above the row.
void fillChipRow(QScrollArea *scroller, QWidget *chips, const QStringList &options, const QString &selected,
                 const QString &prefix, const std::function<void(const QString &)> &pick)
{
    // The cast is unchecked: the widget must be one made by chipScroller(), which gives it a
    // QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(chips->layout());
    // A chip picked by the keys keeps them once the row is made anew.
    const ui::KeptFocus kept = ui::keptFocusIn(chips);
    ui::clearLayout(row);
    for (const QString &option : options) {
        auto *chip = stockChip(option, prefix + option, option == selected, chips);
        // The callback and the option are captured by value, since the references passed in are
        // gone by the time of a click. A callback that remakes this row must put that off until
        // the click has been handled, as rebuildServices() does.
        QObject::connect(chip, &QPushButton::clicked, chips, [pick, option] { pick(option); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    ui::tabAfter(ui::tabStopBefore(scroller), chips);
    ui::giveKeptFocus(kept, chips, nullptr);
}

// The filters sheet: SIZE, COLOR and EXPIRY chips over the options of the
// build that opened it; a tap filters the list behind at once.
class StockFiltersSheet : public BottomSheet
{
public:
    // The option lists are copied because the overview belongs to the reader, and a read that ends
    // while the sheet is open can replace it.
    StockFiltersSheet(StockScreen *screen, const stockrules::Overview &overview)
        : BottomSheet(screen, 0), m_screen(screen), m_sizes(overview.sizes), m_colors(overview.colors),
          m_expiry(overview.expiryData)
    {
        setObjectName(QStringLiteral("stockFiltersSheet"));
        auto *head = new QHBoxLayout;
        head->addWidget(checkoutui::label(QStringLiteral("Filters"), QStringLiteral("sheetTitle"), body()), 1);
        auto *clear = new QPushButton(QStringLiteral("Clear all"), body());
        clear->setObjectName(QStringLiteral("clearFilters"));
        clear->setCursor(Qt::PointingHandCursor);
        connect(clear, &QPushButton::clicked, this, [this] {
            // Works on a copy of all the screen's filters and hands the whole set back, so the
            // search text and the category, which clear() does not touch, come through unchanged.
            stockrules::Filters filters = m_screen->filters();
            filters.clear();
            m_screen->setFilters(filters);
            rebuild();
        });
        head->addWidget(clear);
        contentLayout()->addLayout(head);
        m_groups = new QWidget(body());
        m_groupsLayout = new QVBoxLayout(m_groups);
        m_groupsLayout->setContentsMargins(0, 0, 0, 0);
        m_groupsLayout->setSpacing(8);
        contentLayout()->addWidget(m_groups);
        auto *done = new AppButton(QStringLiteral("Done"), AppButtonVariant::primary, body());
        done->setObjectName(QStringLiteral("filtersDone"));
        done->setButtonHeight(46);
        // Closing has nothing left to apply, as each tap already went to the screen; openFilters()
        // does not look at the result.
        connect(done, &QPushButton::clicked, this, [this] { finish(true); });
        contentLayout()->addSpacing(8);
        contentLayout()->addWidget(done);
        setPrimaryButton(done);
        checkoutui::styleSheetBody(body());
        rebuild();
    }

private:
    void group(const QString &caption, const QStringList &options, const QStringList &labels, const QString &current,
               const std::function<void(stockrules::Filters &, const QString &)> &set)
    {
        // Options and labels run in step and must have the same length. The option is the value
        // compared with the products and stored in the filters, while the label is only the
        // caption, as in "All" shown as "All Sizes".
        m_groupsLayout->addWidget(ui::label(caption, QStringLiteral("filterCaption")));
        auto *chips = new QWidget;
        auto *flow = new ChipFlow(chips);
        for (int i = 0; i < options.size(); ++i) {
            const QString option = options.at(i);
            auto *chip = stockChip(labels.at(i), QStringLiteral("filter_") + caption + QLatin1Char('_') + option,
                                   option == current, chips);
            connect(chip, &QPushButton::clicked, this, [this, option, set] {
                // The filters are read at the time of the tap, not when the chip was made, so
                // choices made since in another group are kept.
                stockrules::Filters filters = m_screen->filters();
                set(filters, option);
                m_screen->setFilters(filters);
                rebuild();
            });
            flow->addWidget(chip);
        }
        m_groupsLayout->addWidget(chips);
    }

    void rebuild()
    {
        // A chip chosen by the keys keeps them once the chips are made anew.
        const ui::KeptFocus kept = ui::keptFocusIn(m_groups);
        ui::clearLayout(m_groupsLayout);
        const stockrules::Filters &f = m_screen->filters();
        // The list is taken by value, so the member keeps its "All" entry: "All", "M", "L" is
        // captioned "All Sizes", "M", "L". Writing to entry 0 needs a list that is not empty,
        // which the size tests below ensure.
        const auto labelled = [](QStringList options, const QString &allLabel) {
            options[0] = allLabel;
            return options;
        };
        if (m_sizes.size() > 1)
            group(QStringLiteral("SIZE"), m_sizes, labelled(m_sizes, QStringLiteral("All Sizes")), f.size,
                  [](stockrules::Filters &filters, const QString &v) { filters.size = v; });
        if (m_colors.size() > 1)
            group(QStringLiteral("COLOR"), m_colors, labelled(m_colors, QStringLiteral("All Colors")), f.color,
                  [](stockrules::Filters &filters, const QString &v) { filters.color = v; });
        // These three values are fixed rather than gathered from the data. The last two must equal
        // what expiryStatusName() returns, or the filter would match nothing.
        if (m_expiry)
            group(QStringLiteral("EXPIRY"), {stockrules::all, stockrules::expiring, stockrules::expired},
                  {QStringLiteral("All"), QStringLiteral("⏳ Expiring Soon"), QStringLiteral("⏰ Expired")}, f.expiry,
                  [](stockrules::Filters &filters, const QString &v) { filters.expiry = v; });
        // Made after "Done": Tab still reads down the sheet.
        ui::tabInLayoutOrder(body());
        ui::giveKeptFocus(kept, m_groups, nullptr);
        // The constructor calls this method before the sheet is opened, and there is no shown size
        // to correct then.
        if (isOpen()) {
            refit();
            // The chips made anew take their size once shown, on the next
            // turn of the event loop: the sheet fits them again then, or a
            // row of them would lie cut under "Done".
            QTimer::singleShot(0, this, [this] { refit(); });
        }
    }

    // The screen holds the only copy of the filters. The sheet reads them back on each rebuild, so
    // its chips cannot drift from what the list uses.
    StockScreen *m_screen;
    QStringList m_sizes;
    QStringList m_colors;
    bool m_expiry;
    QWidget *m_groups = nullptr;
    QVBoxLayout *m_groupsLayout = nullptr;
};

// A tile of the services grid: a click, or Enter or Space with the keys on
// it, opens the service.
class ServiceTile : public TappableFrame
{
public:
    ServiceTile(const Service &service, std::function<void()> tap) : TappableFrame(std::move(tap))
    {
        setObjectName(QStringLiteral("serviceTile"));
        setAccessibleName(service.name);
        setRing(16);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 10, 8, 10);
        column->setSpacing(4);
        column->addStretch(1);
        auto *emoji = ui::label(service.emoji, QStringLiteral("serviceEmoji"), this);
        emoji->setAlignment(Qt::AlignCenter);
        column->addWidget(emoji);
        auto *name = ui::label(service.name, QStringLiteral("serviceName"), this);
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        // Leaves height for two lines of the name plus 4, so that a long name does not push the
        // price out of the tile.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
        column->addWidget(name);
        auto *price = ui::label(formatNaira(service.price), QStringLiteral("servicePrice"), this);
        price->setAlignment(Qt::AlignCenter);
        column->addWidget(price);
        if (!service.active) {
            auto *inactive = ui::label(QStringLiteral("Inactive"), QStringLiteral("serviceInactive"), this);
            inactive->setAlignment(Qt::AlignCenter);
            column->addWidget(inactive);
            // The effect applies to the frame and its children together, so one opacity fades the
            // emoji, name and price. The tile takes ownership of it.
            auto *faded = new QGraphicsOpacityEffect(this);
            faded->setOpacity(0.5);
            setGraphicsEffect(faded);
        }
        column->addStretch(1);
    }
};

} // namespace

// The shared data is dereferenced at once and kept by reference, so args.data must not be null and
// must outlive the screen. The reader is made in the initialiser list because build() already
// connects the retry signal to it.
StockScreen::StockScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data), m_reader(new StockReader(*args.data, this))
{
    build();
    // Connected after build(), as the handlers touch its widgets, and before the reload at the
    // end, so that the end of the first read is heard.
    connect(m_reader, &StockReader::changed, this, &StockScreen::showStock);
    connect(&m_data, &SharedData::businessChanged, this, &StockScreen::updateModules);
    connect(&m_data, &SharedData::currentUserChanged, this, [this] {
        updateBar();
        m_list->refreshCards(); // the margin is the owner's
    });
    connect(&m_data.servicesProvider(), &SharedValue::changed, this, &StockScreen::rebuildServices);
    // Run once by hand, because the business may have been set before the signal was connected. It
    // also fills the services view.
    updateModules();
    m_reader->reload();
}

StockScreen::~StockScreen() = default;

void StockScreen::build()
{
    m_page = new ScreenPage(QStringLiteral("Stock"), this);
    m_waybillsAction = m_page->addBarAction(QStringLiteral("waybillsAction"), QStringLiteral("🚚"),
                                            QStringLiteral("Waybills"));
    connect(m_waybillsAction, &QAction::triggered, this, [this] {
        if (m_args.router) {
            // The location is looked up at each click, so the page opens with the scope of that
            // moment. Without a scope an invalid QVariant is passed instead of an empty id.
            const std::optional<QString> location = m_data.effectiveLocationIdProvider();
            m_args.router->push(QStringLiteral("/waybills"), location ? QVariant(*location) : QVariant());
        }
    });

    m_addMenuAction = m_page->addBarAction(QStringLiteral("addMenuAction"), QStringLiteral("+ Add"),
                                           QStringLiteral("Add"));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("stockAddMenu"));
    // Ties one menu entry to one member function. The functions take no arguments, and Qt drops
    // the checked flag that triggered() carries.
    const auto entry = [this, menu](const QString &name, const QString &text, void (StockScreen::*slot)()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    entry(QStringLiteral("restockAction"), QStringLiteral("Restock Existing Item"), &StockScreen::restock);
    entry(QStringLiteral("newProductAction"), QStringLiteral("Add New Product"), &StockScreen::newProduct);
    entry(QStringLiteral("importAction"), QStringLiteral("Import from CSV/Excel"), &StockScreen::importProducts);
    entry(QStringLiteral("generateBarcodesAction"), QStringLiteral("Generate Missing Barcodes"),
          &StockScreen::generateMissingBarcodes);
    // Made outside the helper because it pushes a route instead of calling a member function, and
    // kept in a member because updateBar() hides it from users who may not adjust stock.
    m_stockCountAction = menu->addAction(QStringLiteral("Stock Count"));
    m_stockCountAction->setObjectName(QStringLiteral("stockCountAction"));
    connect(m_stockCountAction, &QAction::triggered, this, [this] {
        if (m_args.router)
            m_args.router->push(QStringLiteral("/stock-count"));
    });
    // Opened right-aligned under its button, inside the window.
    connect(m_addMenuAction, &QAction::triggered, this, [this, menu] {
        if (QToolButton *button = m_page->barButton(m_addMenuAction))
            ui::popupUnder(menu, button);
    });
    if (QToolButton *button = m_page->barButton(m_addMenuAction))
        button->setProperty("accent", true);

    m_addServiceAction = m_page->addBarAction(QStringLiteral("addServiceAction"), QStringLiteral("+ Add"),
                                              QStringLiteral("Add Service"));
    connect(m_addServiceAction, &QAction::triggered, this, [this] {
        runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
            // Held as a named local so that it lives in the coroutine's frame until the form
            // closes; a reference to it stays valid across the await. Empty means that no service
            // is being edited.
            const std::optional<Service> none;
            co_await inventory::openServiceForm(this, m_data, none);
        });
    });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("stockColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(10);
    // Takes m_view as it stands at construction; updateModules() later sets the selection to the
    // view it settles on. User changes go through setView(), which checks them against the
    // business's modules.
    m_toggle = new SegmentToggle({productsView, servicesView}, m_view, column);
    m_toggle->setObjectName(QStringLiteral("stockViewToggle"));
    connect(m_toggle, &SegmentToggle::changed, this, &StockScreen::setView);
    layout->addWidget(m_toggle);

    m_views = new QStackedWidget(column);
    m_productsPage = buildProducts();
    m_servicesPage = buildServices();
    m_nonePage = new QWidget;
    auto *noneLayout = new QVBoxLayout(m_nonePage);
    auto *none = ui::label(QStringLiteral("No inventory or services configured."), QStringLiteral("stockNone"));
    none->setAlignment(Qt::AlignCenter);
    noneLayout->addWidget(none);
    // updateModules() switches these pages by widget pointer, so their order here carries no
    // meaning, unlike the pages of the services body.
    m_views->addWidget(m_productsPage);
    m_views->addWidget(m_servicesPage);
    m_views->addWidget(m_nonePage);
    layout->addWidget(m_views, 1);

    m_page->setBody(new DesktopMaxWidth(column, inventoryStyle::stockMaxWidth));
    makePageLayout(this)->addWidget(m_page);
}

QWidget *StockScreen::buildProducts()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_search = checkoutui::searchField(QStringLiteral("stockSearch"), QStringLiteral("Search products…"), page);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Filtering runs on each change of the text over rows already loaded, so typing starts no
        // read of the store.
        m_filters.search = text;
        refilter();
    });
    layout->addWidget(m_search);

    // The doubled ampersand shows as a single one; alone, Qt would take it as the mark of a
    // shortcut key.
    m_productionStrip = new QPushButton(
        QStringLiteral("🏭  This list is finished products only. Manage raw materials && production runs  ›"), page);
    m_productionStrip->setObjectName(QStringLiteral("productionStrip"));
    m_productionStrip->setCursor(Qt::PointingHandCursor);
    connect(m_productionStrip, &QPushButton::clicked, this, [this] {
        if (m_args.router)
            m_args.router->push(QStringLiteral("/production"));
    });
    layout->addWidget(m_productionStrip);

    // Walks the addresses of the two members so that both labels are made alike. They stay hidden
    // until showStock() has a banner to put in them.
    for (QLabel **banner : {&m_stockBanner, &m_expiryBanner}) {
        *banner = ui::label(QString(), QStringLiteral("stockBanner"), page);
        (*banner)->setWordWrap(true);
        (*banner)->hide();
        layout->addWidget(*banner);
    }
    m_stockBanner->setAccessibleName(QStringLiteral("stockLevelBanner"));
    m_expiryBanner->setAccessibleName(QStringLiteral("expiryBanner"));

    m_chipRow = new QWidget(page);
    auto *chipLayout = new QHBoxLayout(m_chipRow);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(8);
    // Creates the row empty and sets m_chips through its address. The chips come from
    // rebuildChips() once a read has ended.
    m_chipScroll = chipScroller(QStringLiteral("stockChipScroll"), &m_chips);
    chipLayout->addWidget(m_chipScroll, 1);
    m_filterPill = new QPushButton(QStringLiteral("⚙"), m_chipRow);
    m_filterPill->setObjectName(QStringLiteral("filterPill"));
    m_filterPill->setToolTip(QStringLiteral("Filters"));
    m_filterPill->setCursor(Qt::PointingHandCursor);
    connect(m_filterPill, &QPushButton::clicked, this, &StockScreen::openFilters);
    chipLayout->addWidget(m_filterPill, 0, Qt::AlignTop);
    layout->addWidget(m_chipRow);

    // Rows are identified by item id, so two products with the same name remain two rows.
    m_model = new KeyedListModel<ProductRow>(
        [](const ProductRow &row) { return row.item->id; },
        [](const ProductRow &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return row.item->name;
            return {};
        },
        {}, this);
    m_list = new CardList(QStringLiteral("stockList"), m_model,
                          [this](const QModelIndex &index) { return cardOf(m_model->at(index.row())); }, page);
    connect(m_list, &CardList::tapped, this, [this](int row) {
        // Checked before at() is called, so a tap reported for a row the model does not hold does
        // nothing.
        if (row < 0 || row >= m_model->rowCount())
            return;
        // A copy is taken because the page stays open across an await, during which a new read can
        // replace the model's rows.
        const InventoryItem item = *m_model->at(row).item;
        runAction(this, [this, item](QPointer<QWidget>) -> QCoro::Task<> {
            co_await inventory::openItemDetail(this, m_args, item);
        });
    });
    auto *empty = new EmptyState(QStringLiteral("📦"), QStringLiteral("No items yet"),
                                 QStringLiteral("Add your first product to start tracking stock."),
                                 QStringLiteral("Add First Item"), [this] { newProduct(); });
    empty->setObjectName(QStringLiteral("stockEmpty"));
    m_state = new ListStateView(m_list, empty, page);
    // Pulling refreshes the shared data as a whole, while the retry below asks only the stock
    // reader to read again.
    addPullToRefresh(this, page, [this] { m_data.refreshAll(); });
    connect(m_state, &ListStateView::retryRequested, m_reader, &StockReader::reload);
    layout->addWidget(m_state, 1);

    m_importLink = new QPushButton(QStringLiteral("Got many products already? Import from CSV/Excel"), page);
    m_importLink->setObjectName(QStringLiteral("importLink"));
    m_importLink->setCursor(Qt::PointingHandCursor);
    m_importLink->hide();
    connect(m_importLink, &QPushButton::clicked, this, &StockScreen::importProducts);
    layout->addWidget(m_importLink, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    // Nothing has been read yet, so the page starts as loading rather than as an empty stock list.
    m_state->showLoading();
    return page;
}

QWidget *StockScreen::buildServices()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("servicesColumn"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_serviceSearchField =
        checkoutui::searchField(QStringLiteral("serviceSearch"), QStringLiteral("Search services…"), page);
    // Kept apart from m_filters: the services have their own search and category, and a search
    // here leaves the product list as it is.
    connect(m_serviceSearchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_serviceSearch = text;
        rebuildServices();
    });
    layout->addWidget(m_serviceSearchField);
    m_serviceChipScroll = chipScroller(QStringLiteral("serviceChipScroll"), &m_serviceChips);
    layout->addWidget(m_serviceChipScroll);

    // The order of the pages matters: rebuildServices() picks them by number, 0 for the grid and 1
    // for the empty state.
    m_serviceBody = new QStackedWidget(page);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("serviceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(14, 14, 14, 14);
    m_serviceGrid = new ProductGrid(productGridDelegate(0.85, 160), holder);
    m_serviceGrid->setObjectName(QStringLiteral("serviceGrid"));
    holderLayout->addWidget(m_serviceGrid);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    m_serviceBody->addWidget(scroll);
    auto *empty = new EmptyState(QStringLiteral("🍽️"), QStringLiteral("No services yet"),
                                 QStringLiteral("Add your first service to start taking sales."),
                                 QStringLiteral("Add Service"), [this] {
                                     runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
                                         const std::optional<Service> none;
            co_await inventory::openServiceForm(this, m_data, none);
                                     });
                                 });
    empty->setObjectName(QStringLiteral("servicesEmpty"));
    m_serviceBody->addWidget(ScreenPage::centred(empty));
    layout->addWidget(m_serviceBody, 1);
    return page;
}

bool StockScreen::isOwner() const
{
    // No signed-in user counts as not the owner, so cardOf() then leaves the margin out.
    const auto &user = m_data.currentUserProvider();
    return user && user->role == UserRole::owner;
}

void StockScreen::updateModules()
{
    // The business may not be set yet. Both flags are then false, m_view becomes empty and the
    // page that says nothing is configured is shown.
    const auto &business = m_data.businessProvider();
    const bool inventory = business && business->modules.contains(QStringLiteral("inventory"));
    const bool services = business && business->modules.contains(QStringLiteral("services"));
    m_toggle->setVisible(inventory && services);
    // With one module the view is forced to it. With both, an earlier choice is kept: a user on
    // services stays there when the business changes, and products are chosen only if there was no
    // view yet.
    if (inventory && !services)
        m_view = productsView;
    else if (!inventory)
        m_view = services ? servicesView : QString();
    else if (m_view.isEmpty())
        m_view = productsView;
    m_toggle->setSelected(m_view);
    if (m_view == productsView)
        m_views->setCurrentWidget(m_productsPage);
    else if (m_view == servicesView)
        m_views->setCurrentWidget(m_servicesPage);
    else
        m_views->setCurrentWidget(m_nonePage);
    m_page->setTitle(m_view == productsView ? QStringLiteral("Stock") : QStringLiteral("Service Menu"));
    m_productionStrip->setVisible(business && business->modules.contains(QStringLiteral("production")));
    // Called after m_view has settled, because the buttons it shows depend on it.
    updateBar();
    rebuildServices();
}

void StockScreen::updateBar()
{
    const auto &business = m_data.businessProvider();
    const bool products = m_view == productsView;
    m_waybillsAction->setVisible(products && business && business->modules.contains(QStringLiteral("warehouse")));
    // The two add buttons look alike and share the caption "+ Add", so exactly one of them is
    // visible at a time.
    m_addMenuAction->setVisible(products);
    m_addServiceAction->setVisible(!products);
    const auto &user = m_data.currentUserProvider();
    // Without a signed-in user the entry is hidden. The constructor runs this method again when
    // the user changes.
    m_stockCountAction->setVisible(user && user->canAdjustStock());
}

void StockScreen::setView(const QString &view)
{
    const auto &business = m_data.businessProvider();
    const bool both = business && business->modules.contains(QStringLiteral("inventory"))
                      && business->modules.contains(QStringLiteral("services"));
    // A business with one module has its view fixed by updateModules(), so a request for the other
    // one is dropped, as is a name that is neither view.
    if (!both || (view != productsView && view != servicesView))
        return;
    m_view = view;
    updateModules();
}

void StockScreen::setFilters(const stockrules::Filters &filters)
{
    // Stored before the search field is touched, because setText() refilters at once and would
    // otherwise use the old size, colour and category.
    m_filters = filters;
    if (m_search->text() != filters.search)
        m_search->setText(filters.search); // refilters through textChanged
    // Still needed after the branch above: when the search text is unchanged no signal is sent,
    // and the other filters would have no effect.
    refilter();
}

void StockScreen::setServiceCategory(const QString &category)
{
    // The chips need no separate update, as rebuildServices() makes the row anew with this
    // category selected.
    m_serviceCategory = category;
    rebuildServices();
}

const stockrules::Overview &StockScreen::overview() const
{
    // This is a reference into the reader, whose content changes with a later read. Code that
    // waits on a dialog should copy what it needs first, as generateMissingBarcodes() does.
    return m_reader->view().overview;
}

QList<ProductRow> StockScreen::shownProducts() const
{
    return m_model->rows();
}

void StockScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Other computers' changes arrive by pull; a write elsewhere refreshes.
    m_reader->reloadIfChanged();
}

void StockScreen::showStock()
{
    // Only a failure with nothing to show reaches the error page. If an earlier value exists, the
    // method goes on and keeps showing that stock.
    if (!m_reader->failure().isEmpty() && !m_reader->hasValue()) {
        // The rows are cleared as well, since the model may still hold those of the business shown
        // before.
        m_model->apply({});
        m_state->showFailed(QStringLiteral("The stock could not be read: ") + m_reader->failure());
        m_importLink->hide();
        return;
    }
    const stockrules::Overview &o = overview();
    const auto showBanner = [](QLabel *label, const std::optional<stockrules::Banner> &banner) {
        // Hiding comes first and the text is left alone when there is no banner, so a hidden label
        // may still hold its old words.
        label->setVisible(banner.has_value());
        if (banner) {
            label->setText(banner->text);
            ui::setKind(label, banner->critical ? QStringLiteral("critical") : QStringLiteral("warning"));
        }
    };
    showBanner(m_stockBanner, o.stockBanner);
    showBanner(m_expiryBanner, o.expiryBanner);
    // A chosen category the data no longer has stays chosen (it shows nothing).
    rebuildChips();
    refilter();
}

void StockScreen::rebuildChips()
{
    const stockrules::Overview &o = overview();
    m_chipRow->setVisible(o.showsChipRow());
    m_chipScroll->setVisible(o.categories.size() > 1);
    m_filterPill->setVisible(o.showsFilterPill());
    // The row is made anew only when the categories differ or it holds no chips yet. A read that
    // changes just quantities leaves the chips, and how far they are scrolled, as they are.
    if (o.categories != m_shownCategories || m_chips->findChildren<QPushButton *>().isEmpty()) {
        m_shownCategories = o.categories;
        fillChipRow(m_chipScroll, m_chips, o.categories, m_filters.category, QStringLiteral("category_"),
                    [this](const QString &category) {
                        // Goes straight to refilter(), which rechecks the existing chips and does
                        // not remake the row, so the clicked chip survives its own click.
                        m_filters.category = category;
                        refilter();
                    });
    }
    // The chosen category is matched by object name: "Drinks" checks "category_Drinks" and
    // unchecks the others. If the data no longer has that category, no chip is checked.
    for (QPushButton *chip : m_chips->findChildren<QPushButton *>())
        chip->setChecked(chip->objectName() == QStringLiteral("category_") + m_filters.category);
    const int active = m_filters.active();
    m_filterPill->setText(active > 0 ? QStringLiteral("⚙ ") + QString::number(active) : QStringLiteral("⚙"));
    ui::setStyleProperty(m_filterPill, "active", active > 0);
}

void StockScreen::refilter()
{
    // While the first read runs this shows loading. If no read is running, the state is left
    // alone, so typing in the search field does not wipe the failure message.
    if (!m_reader->hasValue()) {
        if (m_reader->reading())
            m_state->showLoading();
        return;
    }
    QList<ProductRow> shown;
    const QList<ProductRow> &rows = overview().rows;
    shown.reserve(rows.size());
    for (const ProductRow &row : rows) {
        // The rows keep the order of the overview, and copying one shares the item's record
        // instead of duplicating it.
        if (stockrules::isVisible(row, m_filters))
            shown << row;
    }
    m_model->apply(shown);
    m_state->showRows(int(shown.size()));
    // The link is for a business with no products at all. When a filter or search hides every row,
    // rows is not empty and the link stays hidden.
    m_importLink->setVisible(shown.isEmpty() && rows.isEmpty());
    // The chips follow the chosen category and the filter count.
    for (QPushButton *chip : m_chips->findChildren<QPushButton *>())
        chip->setChecked(chip->objectName() == QStringLiteral("category_") + m_filters.category);
    // Worked out here as well as in rebuildChips(), because changes from the filters sheet come
    // straight to this method. Two active filters read "⚙ 2".
    const int active = m_filters.active();
    m_filterPill->setText(active > 0 ? QStringLiteral("⚙ ") + QString::number(active) : QStringLiteral("⚙"));
    ui::setStyleProperty(m_filterPill, "active", active > 0);
}

CardContent StockScreen::cardOf(const ProductRow &row) const
{
    using namespace inventoryStyle;
    CardContent card;
    // In-stock rows keep this colour and the card's default fill and outline; the branches below
    // override all of them together for out and low.
    QRgb statusColour = inStockText;
    if (row.level == stockrules::StockLevel::out) {
        statusColour = outText;
        card.fill = outFill;
        card.outline = outText;
        card.outlineWidth = 1.5;
    } else if (row.level == stockrules::StockLevel::low) {
        statusColour = lowText;
        card.fill = lowFill;
        card.outline = lowText;
        card.outlineWidth = 1.5;
    }
    // The status goes into markup, so its text is escaped: the unit in it is stored data and could
    // hold characters such as "<". Both values are put in by one arg() call, so a "%1" inside the
    // text is not replaced in turn.
    QString status = QStringLiteral("<span style=\"color:%1\">%2</span>")
                         .arg(theme::css(statusColour), stockrules::statusText(row).toHtmlEscaped());
    const QString mark = stockrules::expiryMark(row);
    if (!mark.isEmpty()) {
        // The mark is coloured by expiry alone, so a well-stocked product can have an in-stock
        // status beside a mark in the out-of-stock colour.
        const QRgb markColour = row.expiry == stockrules::ExpiryStatus::expired ? outText : lowText;
        status += QStringLiteral(" · <span style=\"color:%1\">%2</span>").arg(theme::css(markColour), mark.toHtmlEscaped());
    }
    card.lines = {{row.item->name, 15, theme::text, 100, true, false, false},
                  {status, 12, statusColour, 100, true, true, false}};
    card.side = {{formatNaira(row.item->sellingPrice), 15, theme::text, 100, true, false, false}};
    // The margin reveals cost, so it is added for the owner alone. The constructor redraws the
    // cards when the user changes, or the line would stay on cards already drawn.
    if (isOwner())
        card.side.append({stockrules::marginText(*row.item), 11, theme::slate, 100, false, false, false});
    return card;
}

void StockScreen::rebuildServices()
{
    QList<Service> services;
    // If value() throws, the list stays empty and the steps below show the empty state with "All"
    // as the single option, which hides the chip row.
    try {
        services = m_data.servicesProvider().value();
    } catch (...) {
    }
    // Taken from all services, not from those left after the search, so that typing does not make
    // categories disappear.
    const QStringList options = stockrules::serviceCategoryOptions(services);
    m_serviceChipScroll->setVisible(options.size() > 1);
    fillChipRow(m_serviceChipScroll, m_serviceChips, options, m_serviceCategory, QStringLiteral("serviceCategory_"),
                [this](const QString &category) {
                    // Queued because setServiceCategory() remakes this very row. Done directly, it
                    // would clear away the chip whose click is still being handled. With the
                    // screen as context, the call is dropped if the screen is destroyed first.
                    QMetaObject::invokeMethod(this, [this, category] { setServiceCategory(category); },
                                              Qt::QueuedConnection);
                });
    m_shownServices = stockrules::visibleServices(services, m_serviceCategory, m_serviceSearch);
    m_serviceGrid->clear();
    for (const Service &service : m_shownServices) {
        // The tile's callback holds its own copy of the service, so it does not depend on the list
        // that the next rebuild replaces.
        m_serviceGrid->addTile(new ServiceTile(service, [this, service] {
            runAction(this, [this, service](QPointer<QWidget>) -> QCoro::Task<> {
                const std::optional<Service> edited = service;
                co_await inventory::openServiceForm(this, m_data, edited);
            });
        }));
    }
    // The empty page also appears when services exist but the search or category leaves none.
    m_serviceBody->setCurrentIndex(m_shownServices.isEmpty() ? 1 : 0);
}

// --- the "+ Add" menu ---

void StockScreen::restock()
{
    // The pointer leads into the reader, a child of this screen, so it is good for as long as the
    // screen exists. A read that ends meanwhile changes what it shows.
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> { co_await inventory::openRestock(this, m_args, &m_reader->view()); });
}

void StockScreen::newProduct()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> { const QString noBarcode;
        co_await inventory::openNewProduct(this, m_args, noBarcode, &m_reader->view());
    });
}

void StockScreen::importProducts()
{
    runAction(this,
              [this](QPointer<QWidget>) -> QCoro::Task<> { co_await inventory::openImportInventory(this, m_args); });
}

void StockScreen::openFilters()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        // The sheet is given the overview of this moment for its options, while the filters
        // themselves stay on the screen.
        auto *sheet = new StockFiltersSheet(this, overview());
        co_await sheet->open();
        sheet->deleteLater();
    });
}

void StockScreen::generateMissingBarcodes()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // Copies all products of the overview, not just those the filters show, because the dialog
        // below is awaited and a new read could replace the rows in the meantime. Raw materials
        // are not among them.
        QList<InventoryItem> products;
        for (const ProductRow &row : overview().rows)
            products << *row.item;
        const QList<InventoryItem> missing = stockrules::missingBarcodes(products);
        if (missing.isEmpty()) {
            TovraToast::show(this, QStringLiteral("Every product already has a barcode."), ToastType::Success);
            co_return;
        }
        const QString title = QStringLiteral("Generate barcodes?");
        const QString question = stockrules::generateQuestion(int(missing.size()));
        const QString generate = QStringLiteral("Generate");
        const bool yes = co_await confirmAction(this, title, question, generate);
        // The screen may have been destroyed while the question was open, so the pointer is tested
        // before any member is used.
        if (!self || !yes)
            co_return;

        // Codes already on the listed products are barred from the draw, and drawBarcodes() adds
        // each new one, so the batch holds no duplicates either.
        QSet<QString> taken;
        for (const InventoryItem &item : products) {
            if (!item.barcode.isEmpty())
                taken.insert(item.barcode);
        }
        // The codes match the missing items by position: code i goes to item i. An item skipped
        // below leaves its code unused, and the others keep theirs.
        const QList<QString> codes = stockrules::drawBarcodes(int(missing.size()), taken, [] { return generateBarcode(); });
        const auto user = m_data.currentUserProvider();
        // Both parts of the actor stay empty when nobody is signed in, and the write goes ahead
        // without a name.
        const std::optional<QString> actorId = user ? std::optional<QString>(user->id) : std::nullopt;
        const std::optional<QString> actorName = user ? std::optional<QString>(user->name) : std::nullopt;
        QList<InventoryItem> labelled;
        try {
            for (int i = 0; i < missing.size(); ++i) {
                // The stored item, so that its stored quantity (of every
                // location) is what is written back.
                const std::optional<InventoryItem> stored = m_data.store().getInventoryItemById(missing.at(i).id);
                // The item may have been deleted since the list was read. It is skipped, so with
                // three missing and one gone the message reads "Generated 2 barcodes!".
                if (!stored)
                    continue;
                InventoryItem changed = *stored;
                changed.barcode = codes.at(i);
                changed.updatedAt = nowLocal();
                m_data.store().upsertInventoryItem(changed, actorId, actorName);
                // Added after the write has returned, so the list holds just the items that were
                // saved; the message and the labels are both made from it.
                labelled << changed;
            }
        } catch (...) {
            // What was saved keeps its code; the list shows it.
            m_data.refreshChanged();
            TovraToast::show(this, QStringLiteral("Failed."), ToastType::Error);
            co_return;
        }
        // Done before the next question, so that the list can pick up the new codes while the
        // dialog is still open.
        m_data.refreshChanged();
        TovraToast::show(this, stockrules::generatedToast(int(labelled.size())), ToastType::Success);
        const QString printTitle = QStringLiteral("Print labels now?");
        const QString printText = stockrules::printQuestion(int(labelled.size()));
        const QString print = QStringLiteral("Print");
        // Built by hand instead of through confirmAction(), because the cancel button needs its
        // own caption.
        auto *ask = new ConfirmDialog(this, printTitle, printText, print, false);
        ask->cancelButton()->setText(QStringLiteral("Later"));
        const bool printNow = co_await ask->open();
        ask->deleteLater();
        // The codes are stored by now, so answering "Later" skips only the printing. The pointer
        // is tested again because this was another wait.
        if (!self || !printNow)
            co_return;
        co_await inventory::printBarcodeLabels(this, m_args, labelled);
    });
}
