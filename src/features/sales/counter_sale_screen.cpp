/*
 * Puts the till on screen: a catalogue of products, services and combos beside or instead of a
 * cart panel, with the checkout below. The widgets are built once; after that the rebuild methods
 * read the cart object and the shared data again and write the result into them. A tap looks its
 * record up by id, lets the cart decide, shows any refusal as a toast and rebuilds. Whatever has
 * to wait for a sheet or the service runs as a coroutine, which must check that the screen still
 * exists after each wait. Paying freezes the cart into a snapshot, sells picked units first,
 * records the sale, then empties the cart.
 */
#include "features/sales/counter_sale_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/auth/sign_out.h"
#include "features/checkout/checkout_math.h"
#include "features/checkout/customer_picker_sheet.h"
#include "features/checkout/device_details_sheet.h"
#include "features/checkout/device_unit_picker_sheet.h"
#include "features/checkout/discount_sheet.h"
#include "features/checkout/price_override_sheet.h"
#include "features/checkout/split_payment_sheet.h"
#include "features/inventory/barcode_prompt.h"
#include "features/sales/checkout_sheets.h"
#include "features/sales/checkout_widgets.h"
#include "features/sales/receipt_offer.h"
#include "features/sales/sale_recorder.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/device_unit.h"
#include "shared/models/employee.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "core/widgets/ui_helpers.h"
#include "features/sales/sales_style.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/product_grid.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"

#include <QAction>
#include <QToolButton>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

namespace {

using checkoutui::flatButton;

// Walks the list and returns a pointer to the first match inside `list` itself, or null. The
// pointer is good only while that list stays unchanged, so callers use it at once or copy the
// record before anything waits.
template<typename T>
const T *findById(const QList<T> &list, const QString &id)
{
    for (const T &value : list)
        if (value.id == id)
            return &value;
    return nullptr;
}

// On a wide screen the Retail/Wholesale toggle ends the search row, giving
// the tiles the height of a row; on a narrow one it has a row of its own
// under the chips.
void placeModeToggle(QWidget *productBar, QWidget *searchField, QWidget *mode, bool wide)
{
    // Finds the search row by looking for the nested layout that holds the search field, so the
    // row may stand at any position in the bar.
    auto *bar = qobject_cast<QBoxLayout *>(productBar->layout());
    if (!bar)
        return;
    QBoxLayout *searchRow = nullptr;
    for (int i = 0; i < bar->count() && !searchRow; ++i) {
        // An item that holds a widget has no layout; the cast then gives null and the item is
        // passed over.
        auto *row = qobject_cast<QBoxLayout *>(bar->itemAt(i)->layout());
        if (row && row->indexOf(searchField) >= 0)
            searchRow = row;
    }
    // Done already when the toggle's place agrees with `wide`. For example, on a wide screen with
    // the toggle in the search row both sides are true and nothing moves. This matters because
    // every rebuildHeader() comes through here.
    if (!searchRow || (searchRow->indexOf(mode) >= 0) == wide)
        return;
    if (wide) {
        bar->removeWidget(mode);
        searchRow->addWidget(mode);
        mode->setFixedWidth(220); // its segments take no room of their own
    } else {
        searchRow->removeWidget(mode);
        bar->addWidget(mode);
        // setFixedWidth() had set both the minimum and the maximum to 220, so both have to be
        // released for the toggle to fill its own row again.
        mode->setMinimumWidth(0);
        mode->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace

// The order of the three calls is fixed: watch() and rebuild() end up writing to widgets that
// build() makes. `args.data` is dereferenced and must not be null, while the router may be null
// and is tested before each use.
CounterSaleScreen::CounterSaleScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_router(args.router),
      m_recorder(std::make_unique<SaleRecorder>(m_data.store(), SaleRoad::counterSale()))
{
    setObjectName(QStringLiteral("counterSaleScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("styleScope", QStringLiteral("till"));
    build();
    watch();
    rebuild();
}

// Defined here, where SaleRecorder is a complete type, which deleting m_recorder requires.
CounterSaleScreen::~CounterSaleScreen() = default;

bool CounterSaleScreen::wide() const
{
    return isDesktopWidth(this);
}

// Makes the lasting widgets and their connections, and must run once. Texts that depend on the
// sale start empty and are filled by rebuild(); tabs, chips, tiles and cart lines are made there
// too, since their number depends on the data.
void CounterSaleScreen::build()
{
    // The frame: back arrow, title, and the shortcut, sign-out and cart
    // actions.
    auto *page = new ScreenPage(QStringLiteral("Counter Sale"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] {
        if (m_router)
            m_router->pop();
    });
    m_shortcut = page->addBarAction(QStringLiteral("shortcutAction"), QString());
    connect(m_shortcut, &QAction::triggered, this, [this] {
        // The role is read at the click, not when the button is made, so the destination follows
        // whoever is signed in. rebuildHeader() picks the icon and the tooltip by the same test.
        const auto &user = m_data.currentUserProvider();
        const bool cashier = user && user->role == UserRole::cashier;
        if (m_router)
            m_router->push(cashier ? QStringLiteral("/sales") : QStringLiteral("/home"));
    });
    m_signOut = page->addBarAction(QStringLiteral("signOutAction"), QStringLiteral("🚪"), QStringLiteral("Sign out"));
    connect(m_signOut, &QAction::triggered, this, [this] { signOut(); });
    m_cartAction = page->addBarAction(QStringLiteral("cartAction"), QStringLiteral("🛒"), QStringLiteral("Cart"));
    m_cartButton = page->barButton(m_cartAction);
    // The badge is a child of the cart button placed by hand, in no layout, so it lies over the
    // button's corner and takes no room from it.
    m_cartBadge = ui::label(QString(), QStringLiteral("cartBadge"), m_cartButton);
    m_cartBadge->setAlignment(Qt::AlignCenter);
    m_cartBadge->setFixedSize(18, 18);
    m_cartBadge->move(24, 0);
    connect(m_cartAction, &QAction::triggered, this, [this] {
        // Flips the wish to see the cart; whether the panel really shows is settled in
        // rebuildCart(), which keeps it hidden on a narrow screen while the cart is empty.
        m_cartPanelOpen = !m_cartPanelOpen;
        rebuild();
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("counterContent"));
    page->setBody(content);
    auto *root = new QVBoxLayout(content);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Body: catalogue | divider | cart panel.
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    m_catalogue = new QWidget(this);
    m_catalogue->setObjectName(QStringLiteral("catalogue"));
    auto *catalogue = new QVBoxLayout(m_catalogue);
    catalogue->setContentsMargins(12, 10, 12, 0);
    catalogue->setSpacing(8);

    // "Selling from": the one place of the grid, the stock check and the
    // booking, shown with an empty cart too.
    m_locationButton = flatButton(QString(), QStringLiteral("locationButton"), m_catalogue);
    connect(m_locationButton, &QPushButton::clicked, this, [this] { pickLocation(); });
    catalogue->addWidget(m_locationButton, 0, Qt::AlignLeft);

    m_tabHolder = new QWidget(m_catalogue);
    auto *tabRow = new QHBoxLayout(m_tabHolder);
    tabRow->setContentsMargins(0, 0, 0, 0);
    catalogue->addWidget(m_tabHolder);

    m_productBar = new QWidget(m_catalogue);
    auto *productBar = new QVBoxLayout(m_productBar);
    productBar->setContentsMargins(0, 0, 0, 0);
    productBar->setSpacing(8);
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    m_searchField = new QLineEdit(m_productBar);
    m_searchField->setObjectName(QStringLiteral("productSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("🔍  Search product…"));
    m_searchField->setClearButtonEnabled(true);
    // textEdited comes from the user's edits and not from text set in code, so this is where
    // m_search follows the typing.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_search = text;
        rebuildCatalogue();
    });
    // Covers a field emptied from code, as onSearchSubmitted() does with clear(), which textEdited
    // does not report. The test on m_search avoids a second rebuild when the filter has been
    // emptied already.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() && !m_search.isEmpty()) {
            m_search.clear();
            rebuildCatalogue();
        }
    });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { onSearchSubmitted(); });
    auto *scan = flatButton(QStringLiteral("📷"), QStringLiteral("scanButton"), m_productBar);
    scan->setToolTip(QStringLiteral("Scan or enter barcode"));
    connect(scan, &QPushButton::clicked, this, [this] { scanAndAdd(); });
    searchRow->addWidget(m_searchField, 1);
    searchRow->addWidget(scan);
    productBar->addLayout(searchRow);
    m_chips = new QWidget(m_productBar);
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    auto *chipScroll = new QScrollArea(m_productBar);
    chipScroll->setObjectName(QStringLiteral("chipScroll"));
    chipScroll->setWidget(m_chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    // No scroll bar over the chips: the wheel moves the row along.
    ui::scrollSidewaysByWheel(chipScroll);
    chipScroll->setFixedHeight(44);
    // The chips, tiles and cart lines are the stops; their scroll areas are not.
    chipScroll->setFocusPolicy(Qt::NoFocus);
    productBar->addWidget(chipScroll);
    m_modeHolder = new QWidget(m_productBar);
    auto *modeRow = new QHBoxLayout(m_modeHolder);
    modeRow->setContentsMargins(0, 0, 0, 0);
    m_modeToggle = new SegmentToggle({QStringLiteral("Retail"), QStringLiteral("Wholesale")}, QStringLiteral("Retail"),
                                     m_modeHolder);
    m_modeToggle->setObjectName(QStringLiteral("priceModeToggle"));
    connect(m_modeToggle, &SegmentToggle::changed, this, [this](const QString &option) {
        // Switches the price the tiles show and the one the next taps use. Setting the flag does
        // not touch the lines already in the cart, so only the catalogue is rebuilt.
        m_cart.wholesale = option == QStringLiteral("Wholesale");
        rebuildCatalogue();
    });
    modeRow->addWidget(m_modeToggle);
    productBar->addWidget(m_modeHolder);
    catalogue->addWidget(m_productBar);

    m_serviceSearch = new QLineEdit(m_catalogue);
    m_serviceSearch->setObjectName(QStringLiteral("serviceSearch"));
    m_serviceSearch->setPlaceholderText(QStringLiteral("Search services…"));
    connect(m_serviceSearch, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_serviceQuery = text;
        rebuildCatalogue();
    });
    catalogue->addWidget(m_serviceSearch);

    m_gridScroll = new QScrollArea(m_catalogue);
    m_gridScroll->setObjectName(QStringLiteral("catalogueScroll"));
    m_gridScroll->setWidgetResizable(true);
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    m_gridScroll->setFocusPolicy(Qt::NoFocus);
    auto *gridPage = new QWidget;
    gridPage->setObjectName(QStringLiteral("gridPage"));
    auto *gridLayout = new QVBoxLayout(gridPage);
    gridLayout->setContentsMargins(0, 4, 0, 12);
    // Tiles as high as what they hold (name, price, stock; or emoji, name,
    // price), not their width's share: more rows show on a short window.
    ProductGridDelegate tiles = productGridDelegate(0.9, 130);
    tiles.tileHeight = 116;
    m_grid = new ProductGrid(tiles, gridPage);
    m_grid->setObjectName(QStringLiteral("catalogueGrid"));
    gridLayout->addWidget(m_grid);
    m_emptyLabel = ui::label(QString(), QStringLiteral("catalogueEmpty"), gridPage);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    gridLayout->addWidget(m_emptyLabel);
    gridLayout->addStretch(1);
    m_gridScroll->setWidget(gridPage);
    catalogue->addWidget(m_gridScroll, 1);
    body->addWidget(m_catalogue, 1);

    m_divider = new QFrame(this);
    m_divider->setObjectName(QStringLiteral("cartDivider"));
    m_divider->setFixedWidth(1);
    body->addWidget(m_divider);

    m_cartPanel = new QFrame(this);
    m_cartPanel->setObjectName(QStringLiteral("cartPanel"));
    m_cartPanel->setAttribute(Qt::WA_StyledBackground);
    auto *cartColumn = new QVBoxLayout(m_cartPanel);
    cartColumn->setContentsMargins(12, 10, 12, 10);
    cartColumn->setSpacing(8);
    auto *cartHead = new QHBoxLayout;
    cartHead->addWidget(ui::label(QStringLiteral("Cart"), QStringLiteral("cartTitle")), 1);
    auto *clearAll = flatButton(QStringLiteral("Clear all"), QStringLiteral("clearAllButton"));
    m_clearAll = clearAll;
    connect(clearAll, &QPushButton::clicked, this, [this] {
        m_cart.clearLines();
        // Without this a narrow screen would jump back to the cart panel at the next tap on a
        // tile, as soon as the cart held something again.
        m_cartPanelOpen = false;
        rebuild();
    });
    cartHead->addWidget(clearAll);
    cartColumn->addLayout(cartHead);
    auto *linesScroll = new QScrollArea(m_cartPanel);
    linesScroll->setObjectName(QStringLiteral("cartScroll"));
    linesScroll->setWidgetResizable(true);
    linesScroll->setFrameShape(QFrame::NoFrame);
    linesScroll->setFocusPolicy(Qt::NoFocus);
    auto *linesPage = new QWidget;
    linesPage->setObjectName(QStringLiteral("cartLines"));
    // rebuildCart() keeps this layout and refills it; it reaches the page around it through
    // parentWidget() to save and restore the focus.
    m_cartLines = new QVBoxLayout(linesPage);
    m_cartLines->setContentsMargins(0, 0, 0, 0);
    m_cartLines->setSpacing(6);
    linesScroll->setWidget(linesPage);
    cartColumn->addWidget(linesScroll, 1);
    body->addWidget(m_cartPanel);
    root->addLayout(body, 1);

    // Checkout panel.
    m_checkout = new QFrame(this);
    m_checkout->setObjectName(QStringLiteral("checkoutPanel"));
    m_checkout->setAttribute(Qt::WA_StyledBackground);
    auto *checkout = new QVBoxLayout(m_checkout);
    checkout->setContentsMargins(16, 10, 16, 12);
    checkout->setSpacing(6);
    auto *totalRow = new QHBoxLayout;
    m_countButton = flatButton(QString(), QStringLiteral("itemCountButton"), m_checkout);
    // The same switch as the 🛒 action in the bar, which is hidden on a wide screen. There the
    // panel stays open whatever this flag says.
    connect(m_countButton, &QPushButton::clicked, this, [this] {
        m_cartPanelOpen = !m_cartPanelOpen;
        rebuild();
    });
    totalRow->addWidget(m_countButton);
    totalRow->addStretch(1);
    totalRow->addWidget(ui::label(QStringLiteral("TOTAL"), QStringLiteral("totalCaption"), m_checkout));
    m_totalLabel = ui::label(QString(), QStringLiteral("totalAmount"), m_checkout);
    totalRow->addWidget(m_totalLabel);
    checkout->addLayout(totalRow);
    m_figures = ui::label(QString(), QStringLiteral("figuresLine"), m_checkout);
    m_figures->setAlignment(Qt::AlignRight);
    checkout->addWidget(m_figures);
    auto *optionsRow = new QHBoxLayout;
    optionsRow->setSpacing(8);
    m_discountButton = flatButton(QString(), QStringLiteral("discountButton"), m_checkout);
    connect(m_discountButton, &QPushButton::clicked, this, [this] { pickDiscount(); });
    m_customerButton = flatButton(QString(), QStringLiteral("customerButton"), m_checkout);
    connect(m_customerButton, &QPushButton::clicked, this, [this] { pickCustomer(); });
    optionsRow->addWidget(m_discountButton);
    optionsRow->addWidget(m_customerButton, 1);
    checkout->addLayout(optionsRow);
    auto *payRow = new QHBoxLayout;
    payRow->setSpacing(8);
    // Makes one pay button. Its mode goes into the "payMode" property, by which payButtonFor()
    // finds the button again, and by value into the click handler, because the arguments here are
    // gone by the time anyone clicks.
    const auto payButton = [&](const QString &mode, const QString &emoji, const QString &caption,
                               const QString &name) {
        auto *button = new AppButton(emoji + QLatin1Char('\n') + caption, AppButtonVariant::primary, m_checkout);
        button->setObjectName(name);
        button->setProperty("payMode", mode);
        button->setButtonHeight(64);
        connect(button, &QPushButton::clicked, this, [this, mode] { pay(mode); });
        payRow->addWidget(button, 1);
        return button;
    };
    m_payCash = payButton(PaymentMode::cash, QStringLiteral("💵"), QStringLiteral("Cash"), QStringLiteral("payCashButton"));
    m_payPos = payButton(PaymentMode::pos, QStringLiteral("💳"), QStringLiteral("POS"), QStringLiteral("payPosButton"));
    m_payTransfer = payButton(PaymentMode::transfer, QStringLiteral("💸"), QStringLiteral("Transfer"),
                              QStringLiteral("payTransferButton"));
    m_payCredit = payButton(PaymentMode::credit, QStringLiteral("📋"), QStringLiteral("Credit"),
                            QStringLiteral("payCreditButton"));
    checkout->addLayout(payRow);
    m_splitButton = flatButton(QStringLiteral("Split payment (cash, POS, transfer, credit)"),
                               QStringLiteral("splitButton"), m_checkout);
    connect(m_splitButton, &QPushButton::clicked, this, [this] { paySplit(); });
    checkout->addWidget(m_splitButton);
    root->addWidget(m_checkout);
}

// The callback writes to the widgets of build(), so the lists may be followed only once those
// exist.
void CounterSaleScreen::watch()
{
    // Many lists may change in one refresh: one rebuild follows them all.
    checkoutui::followCatalogue(this, m_data, [this] { rebuild(); });
}

// Brings the whole screen in line with the cart and the shared lists. Handlers that change less
// call one part alone, such as rebuildCatalogue() while the user types, so each part has to work
// without the others having run first.
void CounterSaleScreen::rebuild()
{
    rebuildHeader();
    rebuildCatalogue();
    rebuildCart();
    rebuildCheckout();
}

// Depends on the signed-in role, the width and the cart. It also moves the Retail/Wholesale
// toggle, so it has to run whenever the screen changes between wide and narrow.
void CounterSaleScreen::rebuildHeader()
{
    const auto &user = m_data.currentUserProvider();
    const bool cashier = user && user->role == UserRole::cashier;
    m_shortcut->setText(cashier ? QStringLiteral("🧾") : QStringLiteral("🏠"));
    m_shortcut->setToolTip(cashier ? QStringLiteral("Sales") : QStringLiteral("Home"));
    m_signOut->setVisible(cashier);
    const bool narrow = !wide();
    placeModeToggle(m_productBar, m_searchField, m_modeHolder, !narrow);
    // On a wide screen the cart panel is always in view, so the action that opens it would do
    // nothing there.
    m_cartAction->setVisible(narrow);
    ui::setStyleProperty(m_cartButton, "filled", !m_cart.isEmpty());
    m_cartBadge->setVisible(!m_cart.isEmpty());
    m_cartBadge->setText(QString::number(m_cart.count()));
}

// Works out the tab, the chips and the tiles afresh from the lists, but hands the grid keyed rows
// so that tiles can stay. It is cheap enough to run on each typed letter because chips are remade
// only on a change and tiles only as they come into view.
void CounterSaleScreen::rebuildCatalogue()
{
    const auto &business = m_data.businessProvider();
    const QList<InventoryItem> &products = productsHere();
    const QList<Combo> &combos = m_data.combosProvider().value();
    // These are pointers into `products`, which is why that list is taken by reference above and
    // not copied into a local.
    const QList<RecordRef<InventoryItem>> stocked = CounterSaleCart::inStock(products);

    // Tabs.
    const QStringList tabs = CounterSaleCart::tabs(business, combos);
    // A chosen tab that is no longer offered falls back to Products, while m_tab keeps the choice.
    // If the last active combo is switched off, "Combos" gives way to Products and comes back by
    // itself once a combo is active again.
    const QString tab = tabs.contains(m_tab) ? m_tab : CounterSaleCart::tabProducts;
    m_tabs = checkoutui::syncTabs(m_tabs, m_tabHolder, tabs, tab, [this](const QString &option) {
        m_tab = option;
        rebuildCatalogue();
    });

    const bool servicesOn = business && business->modules.contains(QStringLiteral("services"));
    const bool productsTab = tab == CounterSaleCart::tabProducts;
    const bool combosTab = tab == CounterSaleCart::tabCombos;
    const bool servicesTab = !productsTab && !combosTab && servicesOn;
    m_productBar->setVisible(productsTab);

    // Category chips, made again only when the categories change; the
    // chosen one is marked in place, so a chip chosen from the keyboard
    // keeps the keys.
    const QStringList categories = CounterSaleCart::categories(stocked);
    if (m_chipsShown != categories) {
        m_chipsShown = categories;
        // Has to be noted before the layout is cleared, since the chip holding the focus goes with
        // it.
        const ui::KeptFocus kept = ui::keptFocusIn(m_chips);
        QLayout *chipRow = m_chips->layout();
        ui::clearLayout(chipRow);
        for (const QString &category : categories) {
            // The object name carries the category: the marking loop below recognises the chosen
            // chip by "chip_" and m_category, so the two must be changed together.
            auto *chip = flatButton(category, QStringLiteral("chip_") + category, m_chips);
            chip->setProperty("chosen", category == m_category);
            ui::ringOverAmberFill(chip, salesStyle::chipRadius);
            connect(chip, &QPushButton::clicked, this, [this, category] {
                m_category = category;
                rebuildCatalogue();
            });
            chipRow->addWidget(chip);
        }
        static_cast<QHBoxLayout *>(chipRow)->addStretch(1);
        ui::giveKeptFocus(kept, m_chips, nullptr);
    }
    // Also runs when the chips were kept, which is how a click moves the mark. The search goes by
    // parent and not by layout, so it can still meet chips that were just removed; isLeaving()
    // passes over those.
    for (QPushButton *chip : m_chips->findChildren<QPushButton *>()) {
        const bool chosen = chip->objectName() == QStringLiteral("chip_") + m_category;
        if (!ui::isLeaving(chip) && chip->property("chosen").toBool() != chosen) {
            chip->setProperty("chosen", chosen);
            // Qt does not apply a style sheet again when a dynamic property changes; unpolish and
            // polish make the new "chosen" value visible.
            chip->style()->unpolish(chip);
            chip->style()->polish(chip);
        }
    }
    // One product with a wholesale price above 0 is enough to offer the toggle, and it is looked
    // for among all products here, in stock or not.
    const bool anyWholesale = std::any_of(products.begin(), products.end(), [](const InventoryItem &item) {
        return item.wholesalePrice > 0;
    });
    m_modeHolder->setVisible(anyWholesale);
    m_modeToggle->setSelected(m_cart.wholesale ? QStringLiteral("Wholesale") : QStringLiteral("Retail"));

    // Grid: the tiles are made as they come into view; the place in the
    // list stays across a rebuild (after a sale, a tap, the lists' news).
    QScrollBar *scroll = m_gridScroll->verticalScrollBar();
    // Read before the grid changes and set back once the new rows are in. The scroll bar clamps
    // the value, so a shorter list ends up at its end.
    const int scrolled = scroll->value();
    // An empty text means that there is something to show: each branch below writes a message only
    // when its list is empty, and the label's visibility at the end follows from the text.
    m_emptyLabel->clear();
    const QList<Service> services = CounterSaleCart::shownServices(m_data.servicesProvider().value(), m_serviceQuery);
    // Counted without the query, so that the search field does not vanish through its own
    // filtering. With 8 active services and a query that finds 2, the count is still 8 and the
    // field stays; with 6 or fewer services it is not offered.
    const qsizetype activeServices =
        CounterSaleCart::shownServices(m_data.servicesProvider().value(), QString()).size();
    m_serviceSearch->setVisible(servicesTab && activeServices > 6);
    // The tiles of rows shown before stay and show their rows' figures
    // again; only rows that came are made.
    const bool productTiles = productsTab || (!combosTab && !servicesTab);
    const QString gridTab = productTiles ? CounterSaleCart::tabProducts
                                         : (combosTab ? CounterSaleCart::tabCombos : CounterSaleCart::tabServices);
    // The keys are bare record ids and a tile's tap handler is fixed when it is made. Clearing the
    // grid on a change of tab keeps a product tile from being reused for a combo or a service,
    // where its tap would look in the wrong list.
    if (gridTab != m_gridTab) {
        m_grid->clear();
        m_gridTab = gridTab;
    }
    if (productTiles) {
        // The tiles point at the shared list's records (kept with the grid).
        const QList<RecordRef<InventoryItem>> shown = CounterSaleCart::shown(stocked, m_category, m_search);
        if (shown.isEmpty())
            m_emptyLabel->setText(QStringLiteral("📦\n") +
                                  (m_search.isEmpty() ? QStringLiteral("No products in stock")
                                                      : CounterSaleCart::noMatchText(
                                                            QStringLiteral("products"), m_search, tabs,
                                                            m_data.servicesProvider().value(), combos)));
        // The keys must stand in the same order as `shown`, because the grid passes only an index
        // and both callbacks use it to find the record.
        QStringList keys;
        keys.reserve(shown.size());
        for (const RecordRef<InventoryItem> &item : shown)
            keys << item->id;
        // The first callback makes a tile and may be called long after this method has returned,
        // as rows scroll into view, so it holds its own copy of `shown`. The second refreshes
        // tiles that stayed and borrows `shown` by reference, so it must not be kept or called
        // after this call.
        m_grid->setKeyedTiles(
            std::move(keys),
            [this, shown](int index) -> QWidget * {
                const InventoryItem &item = *shown.at(index);
                // The tap carries the id and not the record, so tapItem() sees the stock and the
                // price as they are at that moment.
                const QString id = item.id;
                auto *tile =
                    CatalogueTile::forItem(this, item, item.priceFor(m_cart.wholesale), [this, id] { tapItem(id); });
                // countOf() is used instead of line(), because a serialized item's lines are keyed
                // by unit id: two phones of one model are two lines, and the tile has to show 2.
                tile->setInCart(m_cart.countOf(item.id));
                return tile;
            },
            [this, &shown](int index, QWidget *widget) {
                const InventoryItem &item = *shown.at(index);
                auto *tile = static_cast<CatalogueTile *>(widget);
                tile->showItem(item, item.priceFor(m_cart.wholesale));
                tile->setInCart(m_cart.countOf(item.id));
            });
    } else if (combosTab) {
        QList<Combo> active;
        QStringList keys;
        for (const Combo &combo : combos)
            if (combo.active)
                active << combo, keys << combo.id;
        if (active.isEmpty())
            m_emptyLabel->setText(QStringLiteral("No combos yet."));
        m_grid->setKeyedTiles(
            std::move(keys),
            [this, active](int index) -> QWidget * {
                const Combo &combo = active.at(index);
                const QString id = combo.id;
                auto *tile = CatalogueTile::forNamed(this, QStringLiteral("🍱"), combo.name, combo.price,
                                                     [this, id] { tapCombo(id); });
                tile->setObjectName(QStringLiteral("tile_") + combo.id);
                // A combo has a single line keyed by its own id, so the quantity of that line is
                // the badge; no line means 0.
                const auto line = m_cart.line(combo.id);
                tile->setInCart(line ? line->qty : 0);
                return tile;
            },
            [this, &active](int index, QWidget *widget) {
                const Combo &combo = active.at(index);
                auto *tile = static_cast<CatalogueTile *>(widget);
                tile->showNamed(QStringLiteral("🍱"), combo.name, combo.price);
                const auto line = m_cart.line(combo.id);
                tile->setInCart(line ? line->qty : 0);
            });
    } else {
        if (services.isEmpty())
            m_emptyLabel->setText(QStringLiteral("No services yet."));
        QStringList keys;
        keys.reserve(services.size());
        for (const Service &service : services)
            keys << service.id;
        // The same division as for products: the maker owns a copy of the list for later calls,
        // the refresher borrows it for this call.
        m_grid->setKeyedTiles(
            std::move(keys),
            [this, services](int index) -> QWidget * {
                const Service &service = services.at(index);
                const QString id = service.id;
                auto *tile = CatalogueTile::forNamed(this, service.emoji, service.name, service.price,
                                                     [this, id] { tapService(id); });
                tile->setObjectName(QStringLiteral("tile_") + service.id);
                const auto line = m_cart.line(service.id);
                tile->setInCart(line ? line->qty : 0);
                return tile;
            },
            [this, &services](int index, QWidget *widget) {
                const Service &service = services.at(index);
                auto *tile = static_cast<CatalogueTile *>(widget);
                tile->showNamed(service.emoji, service.name, service.price);
                const auto line = m_cart.line(service.id);
                tile->setInCart(line ? line->qty : 0);
            });
    }
    scroll->setValue(scrolled);
    m_emptyLabel->setVisible(!m_emptyLabel->text().isEmpty());
    // Chips or tiles may have been made just now, and new widgets join the Tab chain at its end.
    relinkTabs();
}

// Makes all lines again from the cart, unlike the catalogue, which keeps its tiles. Before that it
// settles who gets the room: both halves on a wide screen, either the cart or the catalogue on a
// narrow one.
void CounterSaleScreen::rebuildCart()
{
    const bool isWide = wide();
    // On a narrow screen the panel needs both the wish and a line to show. Opened with an empty
    // cart it stays hidden, and since the catalogue shows whenever the panel does not, the screen
    // is never blank.
    const bool showPanel = isWide || (m_cartPanelOpen && !m_cart.isEmpty());
    m_cartPanel->setVisible(showPanel);
    m_divider->setVisible(isWide);
    m_catalogue->setVisible(isWide || !showPanel);
    // A fixed width sets the minimum and the maximum together, so the narrow case has to undo both
    // for the panel to fill the screen.
    if (isWide)
        m_cartPanel->setFixedWidth(360);
    else
        m_cartPanel->setMaximumWidth(QWIDGETSIZE_MAX), m_cartPanel->setMinimumWidth(0);

    // "Clear all" is a stop only while there is something to clear; the
    // keys on it as it empties the cart go on to the search.
    const bool keysOnClear = m_clearAll->hasFocus();
    m_clearAll->setFocusPolicy(m_cart.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    if (keysOnClear && m_cart.isEmpty())
        m_searchField->setFocus(m_clearAll->property("keyboardFocus").toBool() ? Qt::TabFocusReason
                                                                                 : Qt::OtherFocusReason);

    // The keys on a line's − or + stay on that button of the line made
    // again (the search when the line went).
    QWidget *lines = m_cartLines->parentWidget();
    // Taken before the lines are cleared and given back after the new ones are made and linked; in
    // between, the focused button no longer exists.
    const ui::KeptFocus kept = ui::keptFocusIn(lines);
    ui::clearLayout(m_cartLines);
    if (m_cart.isEmpty()) {
        auto *empty = ui::label(QStringLiteral("🛒\nCart is empty"), QStringLiteral("cartEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        m_cartLines->addWidget(empty);
        m_cartLines->addStretch(1);
        // The early return has to do the two closing steps itself, or an emptied cart would leave
        // the Tab chain and the focus unsettled.
        relinkTabs();
        ui::giveKeptFocus(kept, lines, m_searchField);
        return;
    }
    // Asked once for all lines, since it depends on the user and the business and not on the line.
    const bool mayOverride =
        CounterSaleCart::mayOverridePrice(m_data.currentUserProvider(), m_data.businessProvider());
    for (const CartItem &line : m_cart.lines()) {
        // The handlers below keep this copy of the key. `line` refers into the cart's own list,
        // which the first tap may change, so it must not be captured by reference.
        const QString key = line.key();
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("cartLine"));
        card->setProperty("lineKey", key);
        card->setAttribute(Qt::WA_StyledBackground);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *nameRow = new QHBoxLayout;
        auto *name = ui::label(QString(), QStringLiteral("cartLineName"), card);
        // The name is cut to 150 pixels so that a long one cannot push the buttons out of the
        // panel; the tooltip holds it in full.
        name->setText(name->fontMetrics().elidedText(line.name, Qt::ElideRight, 150));
        name->setToolTip(line.name);
        nameRow->addWidget(name);
        if (line.priceOverridden)
            nameRow->addWidget(ui::label(QStringLiteral("Custom price"), QStringLiteral("customPriceTag"), card));
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        auto *price = flatButton(formatNaira(line.price) + (mayOverride ? QStringLiteral(" ✎") : QString()),
                                 QStringLiteral("linePrice"), card);
        // The price is a button in either case, but without the right to override it is disabled
        // and shows no ✎. This is where the permission takes effect for pickPrice().
        price->setEnabled(mayOverride);
        connect(price, &QPushButton::clicked, this, [this, key] { pickPrice(key); });
        texts->addWidget(price, 0, Qt::AlignLeft);
        row->addLayout(texts, 1);
        // A line with a unit id stands for one particular device, so there is no quantity to step:
        // it can only be dropped. The drop runs through minus() like a plain line's −.
        if (line.unitId) {
            auto *drop = flatButton(QStringLiteral("🗑"), QStringLiteral("lineDelete"), card);
            ui::ringOverAmberFill(drop, salesStyle::lineButtonRadius);
            connect(drop, &QPushButton::clicked, this, [this, key] { minus(key); });
            row->addWidget(drop);
        } else {
            auto *less = flatButton(QStringLiteral("−"), QStringLiteral("lineMinus"), card);
            ui::ringOverAmberFill(less, salesStyle::lineButtonRadius);
            connect(less, &QPushButton::clicked, this, [this, key] { minus(key); });
            auto *more = flatButton(QStringLiteral("+"), QStringLiteral("linePlus"), card);
            connect(more, &QPushButton::clicked, this, [this, key] { plus(key); });
            row->addWidget(less);
            row->addWidget(ui::label(QString::number(line.qty), QStringLiteral("lineQty"), card));
            row->addWidget(more);
        }
        row->addWidget(ui::label(formatNaira(line.price * line.qty), QStringLiteral("lineTotal"), card));
        m_cartLines->addWidget(card);
    }
    m_cartLines->addStretch(1);
    relinkTabs();
    ui::giveKeptFocus(kept, lines, m_searchField);
}

// Threads one widget after another, in the order in which they are seen: `after` is the last stop
// so far, and each step must pass it on or the chain breaks there. Called at the end of both
// rebuildCatalogue() and rebuildCart(), since either can bring in new widgets.
void CounterSaleScreen::relinkTabs()
{
    // Widgets join the window's Tab chain as they are made, so chips, tiles
    // and cart lines made after the checkout would come after it.
    QWidget *after = m_cartButton;
    // "Selling from" heads the catalogue: it comes before the tabs.
    after = ui::tabAfter(after, m_locationButton);
    if (m_tabs)
        after = ui::tabAfter(after, m_tabs);
    // The search row (its 📷, and Retail/Wholesale on a wide window), then
    // the chips under it.
    after = ui::tabAfterInLayoutOrder(after, m_productBar);
    after = ui::tabAfter(after, m_serviceSearch);
    // An entry is null where no tile has been made, so it is tested before it is linked.
    for (QWidget *tile : m_grid->tiles())
        if (tile)
            after = ui::tabAfter(after, tile);
    after = ui::tabAfter(after, m_clearAll);
    if (QWidget *lines = m_cartLines->parentWidget())
        after = ui::tabAfter(after, lines);
    // "Split payment" sits under the pay buttons.
    for (QWidget *next : std::initializer_list<QWidget *>{m_countButton, m_discountButton, m_customerButton,
                                                          m_payCash, m_payPos, m_payTransfer, m_payCredit,
                                                          m_splitButton})
        after = ui::tabAfter(after, next);
}

// Shows the cart's figures and the state of a payment. Both ends of payFlow() call it, so whatever
// must be locked while a sale is being recorded belongs here, tied to m_paying.
void CounterSaleScreen::rebuildCheckout()
{
    const auto &business = m_data.businessProvider();
    m_checkout->setVisible(!m_cart.isEmpty());
    m_countButton->setText(CounterSaleCart::countText(m_cart.count()) + QStringLiteral(" ›"));
    m_totalLabel->setText(formatNaira(m_cart.total(business)));
    const QString figures = m_cart.figuresLine(business);
    m_figures->setText(figures);
    m_figures->setVisible(!figures.isEmpty());
    m_discountButton->setText(m_cart.discount > 0 ? QStringLiteral("Edit discount") : QStringLiteral("Add discount"));
    checkoutui::showCustomer(m_customerButton, m_cart.customer);
    checkoutui::showSellingFrom(m_locationButton, m_data, true);
    // The lines were counted against the stock there: the place changes
    // only with an empty cart.
    m_locationButton->setEnabled(m_cart.isEmpty() && !m_paying);
    m_locationButton->setToolTip(m_cart.isEmpty() ? QString()
                                                  : QStringLiteral("Empty the cart to sell from another location"));
    // The busy ring is on the button pressed, none for a split.
    for (AppButton *button : {m_payCash, m_payPos, m_payTransfer, m_payCredit}) {
        // m_payingMode keeps its last value after a sale, so m_paying is tested along with it. For
        // a split payButtonFor() returns null, which equals none of the four, and all of them are
        // disabled without a ring.
        button->setEnabled(!m_paying);
        button->setLoading(m_paying && button == payButtonFor(m_payingMode));
    }
    m_splitButton->setEnabled(!m_paying);
}

// Has to hand out a reference: the catalogue keeps pointers to these records, and they would
// dangle if the list were a temporary copy.
const QList<InventoryItem> &CounterSaleScreen::productsHere()
{
    return m_placeProducts.products(m_data);
}

void CounterSaleScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool isWide = wide();
    // Acts only when the width crosses the limit between wide and narrow. Dragging the window's
    // edge sends many resize events, and without this test each would make all cart lines again.
    if (isWide != m_wasWide) {
        m_wasWide = isWide;
        rebuildHeader();
        rebuildCart();
    }
}

void CounterSaleScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The back arrow only where there is a screen to go back to: a cashier
    // starts on this page, with nothing behind it.
    if (auto *page = findChild<ScreenPage *>())
        page->setBackVisible(!m_router || m_router->depth() > 1);
    // The constructor's rebuild ran before the screen was shown, when its width was not yet the
    // real one. The layout is therefore settled again here, and m_wasWide is set so that the next
    // resize compares with the right state.
    m_wasWide = wide();
    rebuildHeader();
    rebuildCart();
    // As the keyboard's when it opened the till or closed what was over it.
    m_searchField->setFocus(Qt::PopupFocusReason);
}

void CounterSaleScreen::refuse(const QString &message)
{
    TovraToast::show(this, message, ToastType::Error);
}

// --- taps ---

void CounterSaleScreen::tapItem(const QString &itemId)
{
    const InventoryItem *found = findById(m_data.finishedProductsProvider().value(), itemId);
    if (!found)
        return;
    if (!found->isSerialized) {
        addCounted(*found);
        return;
    }
    // The record is copied into the action. `found` points into the shared list, which may be
    // replaced by a refresh while the picker is open.
    runAction(this, [this, item = *found](QPointer<QWidget> self) { return addUnitOf(item, self); });
}

// Takes the item by value because its quantity may be overwritten before the cart sees it; the
// shared record has to keep its own.
void CounterSaleScreen::addCounted(InventoryItem item)
{
    // With warehouses the limit is the stock where the sale will be booked.
    const auto &business = m_data.businessProvider();
    if (business && business->modules.contains(QStringLiteral("warehouse"))) {
        try {
            // This quantity becomes the limit that the cart's tapItem() checks. If the record says
            // 12 but the selling location holds 5, the sixth tap is refused with "Only 5 in
            // stock".
            item.qty = m_data.store().availableQtyAtLocation(item.id, CheckoutMath::resolveSaleLocation(m_data).id);
        } catch (const std::exception &error) {
            // A failed lookup does not block the tap: the quantity of the record stays in place as
            // the limit, and the log tells why.
            qWarning("stock at the selling location unknown: %s", error.what());
        }
    }
    const QString refusal = m_cart.tapItem(item);
    if (!refusal.isEmpty())
        refuse(refusal);
    rebuild();
}

// The arguments come by value because a coroutine goes on after its caller's locals may be gone.
// It is awaited from scanAndAdd() and started as an action of its own by tapItem().
QCoro::Task<void> CounterSaleScreen::addUnitOf(InventoryItem item, QPointer<QWidget> self)
{
    const std::optional<DeviceUnit> picked = co_await pickUnitForSale(this, m_data, item);
    // `self` has to be tested before any member is touched: the screen may have been closed while
    // the picker was open. Without a unit the cart stays as it was.
    if (!self || !picked)
        co_return;
    const DeviceUnit &unit = *picked;
    const QString refusal = m_cart.addUnit(item, unit);
    if (!refusal.isEmpty())
        refuse(refusal);
    rebuild();
}

void CounterSaleScreen::tapService(const QString &serviceId)
{
    const Service *service = findById(m_data.servicesProvider().value(), serviceId);
    if (!service)
        return;
    // performerFor() returns a pointer into the employee list, or null when no employee is linked
    // to the user; it is used within this statement and not kept.
    m_cart.tapService(*service,
                      CounterSaleCart::performerFor(m_data.employeesProvider().value(), m_data.currentUserProvider()));
    rebuild();
}

void CounterSaleScreen::tapCombo(const QString &comboId)
{
    const Combo *combo = findById(m_data.combosProvider().value(), comboId);
    if (!combo)
        return;
    // The whole inventory is passed, not the list of finished products that tapItem() searches,
    // because the combo's cost is counted from its parts.
    m_cart.tapCombo(*combo, m_data.inventoryProvider().value());
    rebuild();
}

// Repeats the tap that made the line instead of raising the quantity directly, so the stock limit
// holds here as well. For a stock item this also means today's price: a custom price is dropped by
// +, but kept by −.
void CounterSaleScreen::plus(const QString &key)
{
    const auto line = m_cart.line(key);
    if (!line)
        return;
    // Tested first, so a line marked as a combo is looked up among the combos whatever its other
    // flag says.
    if (line->isCombo)
        tapCombo(line->productId);
    else if (line->fromInv)
        tapItem(line->productId);
    else
        tapService(line->productId);
}

void CounterSaleScreen::minus(const QString &key)
{
    m_cart.remove(key);
    rebuild();
}

// Enter adds an item only when the text settles on one: an exact barcode first, then a name search
// that finds a single product. If "milk" finds three products nothing happens, and the text stays
// for the user to narrow it.
void CounterSaleScreen::onSearchSubmitted()
{
    const QString text = m_searchField->text();
    if (text.isEmpty())
        return;
    // A barcode, else the one item whose name the search finds.
    const QList<InventoryItem> &products = productsHere();
    std::optional<InventoryItem> match = CounterSaleCart::byBarcode(products, text);
    if (!match) {
        const QList<RecordRef<InventoryItem>> named =
            CounterSaleCart::shown(CounterSaleCart::inStock(products), m_category, text);
        if (named.size() == 1)
            match = *named.first();
    }
    if (!match)
        return;
    // Clearing the field runs the textChanged handler, which rebuilds the catalogue and may do so
    // before the next line. `match` is a copy of the record, so its id outlives that.
    m_searchField->clear();
    m_search.clear();
    tapItem(match->id);
    // tapItem() does not rebuild when it only opens the unit picker or does not find the id, so
    // the unfiltered grid is brought back here.
    rebuildCatalogue();
}

void CounterSaleScreen::scanAndAdd()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const std::optional<QString> code = co_await promptBarcodeEntry(this);
        if (!self || !code)
            co_return;
        // The products are fetched after the prompt closes, so the code is matched against the
        // lists as they are then.
        const auto match = CounterSaleCart::byBarcode(productsHere(), *code);
        // Ends the action with the error, which reaches runAction(), instead of going through
        // refuse().
        if (!match)
            throw AppError(QStringLiteral("No product with this barcode"));
        // A serialized item goes on to its unit picker within this action.
        const InventoryItem item = *match;
        if (item.isSerialized)
            co_await addUnitOf(item, self);
        else
            addCounted(item);
    });
}

void CounterSaleScreen::pickDiscount()
{
    if (m_cart.isEmpty()) {
        refuse(QStringLiteral("Cart is empty"));
        return;
    }
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const std::optional<double> discount = co_await showDiscountSheet(this, m_cart.discount, m_cart.subtotal());
        // The test is on whether there is an answer, not on its amount: a discount of 0 is an
        // answer and takes the old one away, while a dismissed sheet changes nothing.
        if (!self || !discount)
            co_return;
        m_cart.discount = *discount;
        rebuild();
    });
}

void CounterSaleScreen::pickCustomer()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // The leading :: is needed, since the member of the same name would hide the free
        // function. payFlow() passes true instead, where the sale cannot go on without a customer.
        const std::optional<Customer> chosen = co_await ::pickCustomer(this, m_data, false);
        if (!self || !chosen)
            co_return;
        m_cart.customer = chosen;
        rebuild();
    });
}

void CounterSaleScreen::pickPrice(const QString &key)
{
    const auto line = m_cart.line(key);
    if (!line)
        return;
    // The line is copied for the sheet, and the key is kept to find it again afterwards, because
    // the cart's list may have changed in the meantime.
    runAction(this, [this, key, line = *line](QPointer<QWidget> self) -> QCoro::Task<> {
        const std::optional<double> price =
            co_await showPriceOverrideSheet(this, line.name, line.costPrice, line.price);
        if (!self || !price)
            co_return;
        m_cart.overridePrice(key, *price);
        rebuild();
    });
}

void CounterSaleScreen::pickLocation()
{
    // Holds the rule of rebuildCheckout() here too: lines were checked against the stock of one
    // place, so the place may not change under them.
    if (!m_cart.isEmpty())
        return;
    const QList<Location> branches = CounterSaleCart::branches(m_data.locationsProvider().value());
    runAction(this, [this, branches](QPointer<QWidget> self) -> QCoro::Task<> {
        const std::optional<QString> chosen = co_await checkout::chooseSellingLocation(this, branches);
        if (!self || !chosen)
            co_return;
        // The choice goes into the shared data, not into the screen, so productsHere() and the
        // stock check in addCounted() have to be asked again; rebuild() does so for the grid.
        m_data.selectedLocationProvider().set(*chosen);
        rebuild();
    });
}

// --- payment ---

void CounterSaleScreen::paySplit()
{
    // Checked here as well as in payWith(), because a split goes to payFlow() directly and would
    // otherwise pass both tests by.
    if (m_paying)
        return;
    if (m_cart.isEmpty()) {
        refuse(QStringLiteral("Cart is empty"));
        return;
    }
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // The total is taken when the sheet opens, and the parts are made up against that figure.
        const double total = m_cart.total(m_data.businessProvider());
        const std::optional<QList<SalePayment>> parts = co_await splitPayment(this, total);
        if (!self || !parts)
            co_return;
        co_await payFlow(PaymentMode::split, *parts, self);
    });
}

// Returns null for a mode without a button, such as split. Callers rely on that to mean that no
// button shows the busy ring.
AppButton *CounterSaleScreen::payButtonFor(const QString &mode) const
{
    for (AppButton *button : {m_payCash, m_payPos, m_payTransfer, m_payCredit}) {
        if (button->property("payMode").toString() == mode)
            return button;
    }
    return nullptr;
}

void CounterSaleScreen::pay(const QString &mode)
{
    payWith(mode, {});
}

// The guard before a sale: a second press during a payment is ignored silently, while an empty
// cart is answered with a toast. After that runAction() carries the flow, with the pressed button
// passed along.
void CounterSaleScreen::payWith(const QString &mode, const QList<SalePayment> &parts)
{
    if (m_paying)
        return;
    if (m_cart.isEmpty()) {
        refuse(QStringLiteral("Cart is empty"));
        return;
    }
    runAction(
        this, [this, mode, parts](QPointer<QWidget> self) { return payFlow(mode, parts, self); },
        payButtonFor(mode));
}

// The whole sale in one coroutine: customer, device details, snapshot, units sold at the service,
// record. Leaving before the snapshot leaves the cart as it was, apart from a customer chosen on
// the way. From the first wait on, each return to the code has to ask `self` before it uses the
// screen.
QCoro::Task<void> CounterSaleScreen::payFlow(QString mode, QList<SalePayment> parts, QPointer<QWidget> self)
{
    // A sale on credit is the typical case for this. Turning the picker down ends the flow with
    // nothing recorded.
    if (CheckoutMath::needsCustomer(mode, parts) && !m_cart.customer) {
        const std::optional<Customer> chosen = co_await ::pickCustomer(this, m_data, true);
        if (!self || !chosen)
            co_return;
        m_cart.customer = chosen;
        rebuildCheckout();
    }
    // Copies, because the sheet opened next works on them while the cart and the shared lists may
    // move on.
    const QList<CartItem> lines = m_cart.lines();
    const QList<InventoryItem> inventory = m_data.inventoryProvider().value();
    const auto captured = co_await captureDeviceDetails(this, lines, inventory);
    if (!self)
        co_return;

    // The sale is made from the cart as it is now; edits while it is
    // recorded do not reach it.
    SaleSnapshot snapshot =
        SaleSnapshot::begin(m_cart.lines(), m_cart.discount, m_cart.customer, mode, parts);
    // Having no captured details does not stop the sale; the snapshot then goes on without them.
    if (captured)
        snapshot.captured = *captured;
    // Set only now, after the sheets, since from here the sale is being made. It locks the pay
    // buttons and the location until `ends` is destroyed.
    m_paying = true;
    m_payingMode = mode;
    rebuildCheckout();
    // Ends the busy state on each way out, be it a return or an exception, so no path has to
    // remember it. It tests `self` because the coroutine may outlive the screen, and then there
    // are no buttons to unlock.
    struct PayingEnds
    {
        QPointer<QWidget> self;
        CounterSaleScreen *screen;
        ~PayingEnds()
        {
            if (self) {
                screen->m_paying = false;
                screen->rebuildCheckout();
            }
        }
    } ends{self, this};
    const SaleSetting setting = SaleSetting::fromShared(m_data);
    // Phones picked from stock are sold at the service first; a sale it
    // knows of is recorded even should the screen go while it answers.
    SharedData *data = &m_data;
    SaleRecorder recorder(data->store(), SaleRoad::counterSale());
    try {
        co_await sellUnitsFirst(data->store(), snapshot, keepSaleOf(data->store(), recorder, setting));
    } catch (const PhoneSoldElsewhere &refused) {
        // That phone can no longer be sold here: it leaves the cart.
        if (self) {
            // The line's key is the unit id, so exactly that phone goes and the others stay in the
            // cart for another try.
            m_cart.remove(refused.unitId());
            rebuild();
        }
        // Passed on so that the action ends with the error and the steps below, which record the
        // sale, are skipped. Other exceptions do not come through here and leave the cart whole.
        throw;
    }
    // No member may be used in this branch, as the screen is gone. The lists are refreshed only if
    // recordWithoutItsScreen() reports true.
    if (!self) {
        if (recordWithoutItsScreen(data->store(), recorder, snapshot, setting))
            data->refreshChanged();
        co_return;
    }
    // The cart is emptied only after the sale has been recorded: should this call throw,
    // recorded() is not reached and the lines are still there.
    const Sale sale = recordAfterUnitsSold(data->store(), *m_recorder, snapshot, setting);
    m_data.refreshChanged();
    recorded(sale);
}

// Runs while m_paying is still set, so rebuildCheckout() here still draws the locked state; the
// buttons are freed a moment later when `ends` in payFlow() goes.
void CounterSaleScreen::recorded(const Sale &sale)
{
    m_cart.resetAfterSale();
    m_cartPanelOpen = false;
    // The catalogue's tiles show the new stock once the refreshed lists
    // arrive; until then only their badges follow the emptied cart.
    rebuildHeader();
    for (QWidget *tile : m_grid->tiles())
        if (auto *shown = dynamic_cast<CatalogueTile *>(tile))
            shown->setInCart(0);
    rebuildCart();
    rebuildCheckout();
    // Paid from the keyboard, the keys are back in the search as the
    // keyboard's.
    m_searchField->setFocus(Qt::PopupFocusReason);
    // Shown once the keys are back in the search: Tab goes on to its buttons.
    if (const auto &business = m_data.businessProvider())
        ReceiptOfferBar::show(this, m_data.store(), *business, sale);
}

void CounterSaleScreen::signOut()
{
    // The pointer to the screen is left unnamed because nothing is done here once the confirmation
    // returns.
    runAction(this, [this](QPointer<QWidget>) { return confirmSignOut(this, m_data.store()); });
}
