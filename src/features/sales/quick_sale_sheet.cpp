/*
 * Runs the counter sale from picking goods to handing over the receipt. The catalogue grid, the
 * search fields and the barcode prompt put lines into the shared cart, and the cart's change
 * signal redraws the sheet, so the handlers that alter the cart do no drawing of their own. Paying
 * freezes the cart into a snapshot, passes it through the optional step before the sale and the
 * sale of picked units, then records it and offers the receipt. Those steps wait for answers, so
 * code after a wait tests whether the sheet still exists before touching its members.
 */
#include "features/sales/quick_sale_sheet.h"

#include "core/providers/cart.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/sales_style.h"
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
#include "features/sales/counter_sale_cart.h"
#include "features/sales/receipt_offer.h"
#include "features/sales/sale_recorder.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/employee.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/product_grid.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using checkoutui::flatButton;

// A line's name as the narrow cart beside the grid shows it: a word too long
// for its width (a phone's serial number) may break anywhere, so the price
// and the remove button stay in view.
QString breakableName(const QString &name)
{
    // Counts characters since the last space or break. In "Phone 123456789012345" the space sets
    // the count back to 0, the first 12 digits pass, and the break goes in before the 13th,
    // leaving 3 digits after it.
    constexpr int kLongestUnbroken = 12;
    QString shown;
    // Room for the most breaks that can be put in: a single word of 30 characters needs 2, before
    // its 13th and 25th, and 30 / 12 gives 2.
    shown.reserve(name.size() + name.size() / kLongestUnbroken);
    int run = 0;
    for (const QChar c : name) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestUnbroken) {
            shown += QChar(0x200B); // a zero-width space: a place to break
            // The character about to be added is the first of the new stretch, so the count
            // restarts at 1 and not 0.
            run = 1;
        }
        shown += c;
    }
    return shown;
}

} // namespace

namespace quicksale {

QStringList tabs(const std::optional<Business> &business, const QList<Combo> &combos)
{
    // The order matters, for shownTab falls back to the first entry. Combos hang on no module, so
    // they can be offered without a business, while products and services cannot.
    QStringList out;
    if (business && business->modules.contains(QStringLiteral("inventory")))
        out << CounterSaleCart::tabProducts;
    if (business && business->modules.contains(QStringLiteral("services")))
        out << CounterSaleCart::tabServices;
    if (std::any_of(combos.begin(), combos.end(), [](const Combo &combo) { return combo.active; }))
        out << CounterSaleCart::tabCombos;
    return out;
}

QString shownTab(const QStringList &tabs, const QString &chosen)
{
    // The caller keeps the chosen tab as it was even when another is shown, so the choice returns
    // once its tab is offered again.
    if (tabs.contains(chosen))
        return chosen;
    // With no tabs at all the products tab is named, but rebuildCatalogue also asks for the
    // inventory module before it shows products, so the grid ends up empty.
    return tabs.isEmpty() ? CounterSaleCart::tabProducts : tabs.first();
}

QList<InventoryItem> products(const QList<InventoryItem> &finished, const QString &search)
{
    // Items with nothing left are dropped before the name is looked at, and the order of the list
    // is kept. The search ignores case and matches anywhere, so "RICE" finds "Jollof rice"; it is
    // not trimmed, so a typed space counts. An empty search lets through whatever is in stock.
    QList<InventoryItem> out;
    const QString needle = search.toLower();
    for (const InventoryItem &item : finished)
        if (item.qty > 0 && (needle.isEmpty() || item.name.toLower().contains(needle)))
            out << item;
    return out;
}

} // namespace quicksale

namespace {

// Whether `widget` keeps its place in its layout while hidden.
void keepRoomWhenHidden(QWidget *widget, bool keep)
{
    // sizePolicy() hands out a copy, so the change takes effect only when it is set back on the
    // widget.
    QSizePolicy policy = widget->sizePolicy();
    if (policy.retainSizeWhenHidden() == keep)
        return;
    policy.setRetainSizeWhenHidden(keep);
    widget->setSizePolicy(policy);
}

} // namespace

QuickSaleSheet::QuickSaleSheet(QWidget *from, SharedData &data, std::function<void(const Sale &)> onSaleRecorded,
                               std::function<void(const Sale &)> withinSale,
                               BeforeSale beforeSale)
    : BottomSheet(from, sheetShare::quickSale), m_data(data), m_cart(data.cartProvider()),
      m_recorder(std::make_shared<SaleRecorder>(
          data.store(),
          SaleRoad::quickSale(std::move(onSaleRecorded), std::move(withinSale), std::move(beforeSale))))
{
    // The widgets made here live as long as the sheet. What depends on the cart or the catalogue
    // is left blank and filled in by rebuild() at the end, which is also what later changes run.
    setObjectName(QStringLiteral("quickSaleSheet"));
    body()->setProperty("styleScope", QStringLiteral("till"));
    QVBoxLayout *column = contentLayout();
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->addWidget(ui::label(QStringLiteral("Record Sale"), QStringLiteral("dialogTitle")), 1);
    // The round ✕ empties the cart and closes; a cart with lines is thrown
    // away only once the question is answered yes.
    auto *close = flatButton(QStringLiteral("✕"), QStringLiteral("quickSaleClose"));
    close->setFlat(false);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Discard this sale and close"));
    close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(close, &QPushButton::clicked, this, [this] { discardSale(); });
    head->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(head);

    m_tabHolder = new QWidget;
    auto *tabRow = new QHBoxLayout(m_tabHolder);
    tabRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tabHolder);

    m_productBar = new QWidget;
    auto *bar = new QVBoxLayout(m_productBar);
    bar->setContentsMargins(0, 0, 0, 0);
    auto *searchRow = new QHBoxLayout;
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("itemSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("🔍  Search item…"));
    // textEdited comes from typing alone, not from text set in code. Code that empties the field
    // must therefore clear m_search as well and redraw the grid, as onSearchSubmitted does.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_search = text;
        rebuildCatalogue();
    });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { onSearchSubmitted(); });
    auto *scan = flatButton(QStringLiteral("📷"), QStringLiteral("scanButton"));
    scan->setToolTip(QStringLiteral("Scan or enter barcode"));
    connect(scan, &QPushButton::clicked, this, [this] { scanAndAdd(); });
    searchRow->addWidget(m_searchField, 1);
    searchRow->addWidget(scan);
    bar->addLayout(searchRow);
    m_modeToggle = new SegmentToggle({QStringLiteral("Retail"), QStringLiteral("Wholesale")}, QStringLiteral("Retail"));
    m_modeToggle->setObjectName(QStringLiteral("priceModeToggle"));
    // The mode sets the prices on the tiles and of lines added from now on. Lines already in the
    // cart are not touched, so one sale can hold both retail and wholesale prices.
    connect(m_modeToggle, &SegmentToggle::changed, this, [this](const QString &option) {
        m_wholesale = option == QStringLiteral("Wholesale");
        rebuildCatalogue();
    });
    bar->addWidget(m_modeToggle);
    column->addWidget(m_productBar);

    // Services have their own field and their own text, so a search typed for products does not
    // narrow the services when the tab changes.
    m_serviceSearch = new QLineEdit;
    m_serviceSearch->setObjectName(QStringLiteral("serviceSearch"));
    m_serviceSearch->setPlaceholderText(QStringLiteral("Search services…"));
    connect(m_serviceSearch, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_serviceQuery = text;
        rebuildCatalogue();
    });
    column->addWidget(m_serviceSearch);

    // The grid and, beside it (or under it on a narrow window), the cart.
    auto *middle = new QBoxLayout(QBoxLayout::LeftToRight);
    auto *gridScroll = new QScrollArea;
    // The tiles and cart lines are the stops; their scroll areas are not.
    gridScroll->setFocusPolicy(Qt::NoFocus);
    gridScroll->setWidgetResizable(true);
    gridScroll->setFrameShape(QFrame::NoFrame);
    auto *gridPage = new QWidget;
    auto *gridColumn = new QVBoxLayout(gridPage);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    m_grid = new ProductGrid(productGridDelegate(0.9, 130), gridPage);
    m_grid->setObjectName(QStringLiteral("catalogueGrid"));
    gridColumn->addWidget(m_grid);
    m_emptyLabel = ui::label(QString(), QStringLiteral("catalogueEmpty"), gridPage);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    gridColumn->addWidget(m_emptyLabel);
    // Takes up the spare height, so that a few tiles stay at the top of the page and are not
    // spread down it.
    gridColumn->addStretch(1);
    gridScroll->setWidget(gridPage);
    middle->addWidget(gridScroll, 1);
    m_cartBox = new QFrame;
    m_cartBox->setObjectName(QStringLiteral("cartPanel"));
    m_cartBox->setAttribute(Qt::WA_StyledBackground);
    m_cartRows = new QVBoxLayout(m_cartBox);
    m_cartRows->setContentsMargins(10, 10, 10, 10);
    auto *cartScroll = new QScrollArea;
    cartScroll->setObjectName(QStringLiteral("cartScroll"));
    cartScroll->setFocusPolicy(Qt::NoFocus);
    cartScroll->setWidgetResizable(true);
    cartScroll->setFrameShape(QFrame::NoFrame);
    cartScroll->setWidget(m_cartBox);
    // QWIDGETSIZE_MAX lifts the width limit in Qt, so on a narrow window the cart takes the full
    // width below the grid. Width and direction are settled once, from the window the sheet was
    // opened on.
    cartScroll->setFixedWidth(isDesktopWidth(from) ? salesStyle::sheetCartPanelWidth : QWIDGETSIZE_MAX);
    if (!isDesktopWidth(from))
        middle->setDirection(QBoxLayout::TopToBottom);
    // The cart's room is kept while it is empty: the grid does not narrow
    // under the pointer when the first tap brings the cart in.
    keepRoomWhenHidden(cartScroll, true);
    middle->addWidget(cartScroll);
    column->addLayout(middle, 1);

    m_customerButton = flatButton(QString(), QStringLiteral("customerButton"));
    connect(m_customerButton, &QPushButton::clicked, this, [this] {
        // The picker may outlast the sheet, in which case `self` is null. A cancelled picker keeps
        // the customer chosen before. The redraw is asked for by hand because m_customer is a
        // plain field that announces no change.
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const std::optional<Customer> chosen = co_await pickCustomer(this, m_data, false);
            if (!self || !chosen)
                co_return;
            m_customer = chosen;
            rebuild();
        });
    });
    column->addWidget(m_customerButton);
    // The customer's room is kept too: it shows once the cart has lines.
    keepRoomWhenHidden(m_customerButton, true);
    m_locationButton = flatButton(QString(), QStringLiteral("locationButton"));
    connect(m_locationButton, &QPushButton::clicked, this, [this] {
        // The branches are read at the click and held by the action, so the list the user chooses
        // from does not change while the question is open.
        const QList<Location> branches = CounterSaleCart::branches(m_data.locationsProvider().value());
        runAction(this, [this, branches](QPointer<QWidget> self) -> QCoro::Task<> {
            const std::optional<QString> chosen = co_await checkout::chooseSellingLocation(this, branches);
            if (!self || !chosen)
                co_return;
            // The choice goes into the shared data and not into the sheet, so it still holds after
            // the sheet has closed.
            m_data.selectedLocationProvider().set(*chosen);
            rebuild();
        });
    });
    column->addWidget(m_locationButton);

    auto *payRow = new QHBoxLayout;
    m_payCash = new AppButton(QStringLiteral("💵  Cash"));
    m_payCash->setObjectName(QStringLiteral("payCashButton"));
    m_payCredit = new AppButton(QStringLiteral("📋  Credit"));
    m_payCredit->setObjectName(QStringLiteral("payCreditButton"));
    connect(m_payCash, &QPushButton::clicked, this, [this] { pay(PaymentMode::cash, {}); });
    connect(m_payCredit, &QPushButton::clicked, this, [this] { pay(PaymentMode::credit, {}); });
    payRow->addWidget(m_payCash, 1);
    payRow->addWidget(m_payCredit, 1);
    column->addLayout(payRow);
    m_splitButton = flatButton(QStringLiteral("Split payment (cash, POS, transfer, credit)"), QStringLiteral("splitButton"));
    connect(m_splitButton, &QPushButton::clicked, this, [this] { paySplit(); });
    column->addWidget(m_splitButton);
    setInitialFocus(m_searchField);

    // A change to the cart redraws the whole sheet, grid included, because the tiles show how many
    // of each are in the cart.
    connect(&m_cart, &SharedValue::changed, this, [this] { rebuild(); });
    checkoutui::followCatalogue(this, m_data, [this] { rebuild(); });
    rebuild();
}

QuickSaleSheet::~QuickSaleSheet() = default;

void QuickSaleSheet::discardSale()
{
    // With no lines there is nothing to lose, so the sheet closes without asking. finish(false)
    // reports that no sale was made; the paths after a recorded sale use finish(true).
    if (m_cart.isEmpty()) {
        m_cart.clear();
        finish(false);
        return;
    }
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const qint64 units = m_cart.count();
        const QString title = QStringLiteral("Discard this sale?");
        const QString message = units == 1 ? QStringLiteral("The item in the cart will be removed.")
                                           : QStringLiteral("The %1 items in the cart will be removed.").arg(units);
        const QString confirm = QStringLiteral("Discard");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        // The sheet may have been closed by another road while the question was up. The cart is
        // then left alone, and finish is not called on a closed sheet.
        if (!self || !yes || !isOpen())
            co_return;
        m_cart.clear();
        finish(false);
    });
}

double QuickSaleSheet::vatFor(double amount) const
{
    // With no business loaded a null pointer is passed, so the tax rules are asked in that case
    // too and the callers need no test of their own.
    const auto &business = m_data.businessProvider();
    return CheckoutMath::vatFor(amount, business ? &*business : nullptr);
}

void QuickSaleSheet::rebuild()
{
    // Both halves are drawn from current state, so this may be called at any time and as often as
    // needed. Fields changed here without a signal of their own, such as m_busy and m_customer,
    // need a call to it afterwards.
    rebuildCatalogue();
    rebuildCart();
    const bool hasLines = !m_cart.isEmpty();
    m_customerButton->setVisible(hasLines);
    checkoutui::showCustomer(m_customerButton, m_customer);
    // It names the place the grid counts and the sale is booked at, so it
    // shows with the cart empty too.
    checkoutui::showSellingFrom(m_locationButton, m_data, true);
    // The pay buttons need lines and no sale under way. The waiting sign appears on the cash
    // button whichever way the customer pays.
    const bool payable = hasLines && !m_busy;
    m_payCash->setEnabled(payable);
    m_payCredit->setEnabled(payable);
    m_payCash->setLoading(m_busy);
    m_splitButton->setEnabled(payable);
}

void QuickSaleSheet::rebuildCatalogue()
{
    const auto &business = m_data.businessProvider();
    const QList<Combo> &combos = m_data.combosProvider().value();
    const QStringList tabs = quicksale::tabs(business, combos);
    // This is the tab to show, which may differ from m_tab when that one is no longer offered. The
    // rest of the method must go by `tab`.
    const QString tab = quicksale::shownTab(tabs, m_tab);
    m_tabs = checkoutui::syncTabs(m_tabs, m_tabHolder, tabs, tab, [this](const QString &option) {
        m_tab = option;
        rebuildCatalogue();
    });

    const bool inventoryOn = business && business->modules.contains(QStringLiteral("inventory"));
    const bool servicesOn = business && business->modules.contains(QStringLiteral("services"));
    // At most one of the three flags is true, as each later one rules out those before it. With
    // active combos alone on offer, shownTab gives the combos tab, productsTab is false and
    // combosTab true. With none true the grid is cleared.
    const bool productsTab = tab == CounterSaleCart::tabProducts && inventoryOn;
    const QList<Combo> active = [&] {
        QList<Combo> out;
        for (const Combo &combo : combos)
            if (combo.active)
                out << combo;
        return out;
    }();
    const bool combosTab = !productsTab && tab == CounterSaleCart::tabCombos && !active.isEmpty();
    const bool servicesTab = !productsTab && !combosTab && servicesOn;
    m_productBar->setVisible(productsTab);
    const QList<InventoryItem> &inventory = m_data.inventoryProvider().value();
    // The price mode is offered once at least one item has a wholesale price; otherwise there
    // would be nothing to switch to. It sits inside the product bar and so is hidden along with it
    // on the other tabs.
    m_modeToggle->setVisible(std::any_of(inventory.begin(), inventory.end(),
                                         [](const InventoryItem &item) { return item.wholesalePrice > 0; }));
    m_modeToggle->setSelected(m_wholesale ? QStringLiteral("Wholesale") : QStringLiteral("Retail"));
    // Counted with an empty search on purpose. If the matches were counted, the field would vanish
    // while the user typed, as soon as 6 or fewer were left. It appears from 7 services up.
    const QList<Service> allServices = CounterSaleCart::shownServices(m_data.servicesProvider().value(), QString());
    m_serviceSearch->setVisible(servicesTab && allServices.size() > 6);

    // The tiles are made as they come into view.
    m_emptyLabel->clear();
    // Adds up the lines, as several may carry the same product: lines of 2 and 1 put 3 on the
    // tile. Combos and services are looked up by their ids in the same way.
    const auto inCart = [this](const QString &productId) {
        qint64 sum = 0;
        for (const CartItem &line : m_cart.items())
            if (line.productId == productId)
                sum += line.qty;
        return int(sum);
    };
    // The tiles of rows shown before stay (the one holding the keys keeps
    // them after a tap) and show their rows' figures again.
    const QString gridTab = productsTab ? CounterSaleCart::tabProducts
                                        : (combosTab ? CounterSaleCart::tabCombos
                                                     : (servicesTab ? CounterSaleCart::tabServices : QString()));
    // Tiles are matched by id within one kind only. Emptying the grid when the kind changes keeps
    // a product's tile from being reused for a combo or a service, whose taps do something else.
    if (gridTab != m_gridTab) {
        m_grid->clear();
        m_gridTab = gridTab;
    }
    if (productsTab) {
        const QList<InventoryItem> shown = quicksale::products(m_placeProducts.products(m_data), m_search);
        if (shown.isEmpty())
            m_emptyLabel->setText(m_search.isEmpty()
                                      ? QStringLiteral("No items in stock")
                                      : CounterSaleCart::noMatchText(QStringLiteral("items"), m_search, tabs,
                                                                     m_data.servicesProvider().value(), combos));
        QStringList keys;
        for (const InventoryItem &item : shown)
            keys << item.id;
        // The first function makes a tile and holds its own copy of the list, since it can be
        // called after this method has returned. The second refreshes a kept tile and refers to
        // the local list, so it may run only during this call. The same split holds for combos and
        // services below.
        m_grid->setKeyedTiles(
            std::move(keys),
            [this, shown, inCart](int index) -> QWidget * {
                const InventoryItem &item = shown.at(index);
                // A kept tile sells the item as it is now.
                auto *tile = CatalogueTile::forItem(this, item, item.priceFor(m_wholesale), [this, id = item.id] {
                    // The item is looked up again by id at the tap, so price and stock are those
                    // of now. If it has left the list, the tap does nothing.
                    for (const InventoryItem &now : m_placeProducts.products(m_data))
                        if (now.id == id)
                            tapItem(now);
                });
                tile->setInCart(inCart(item.id));
                return tile;
            },
            [this, &shown, inCart](int index, QWidget *widget) {
                const InventoryItem &item = shown.at(index);
                // The cast relies on the tiles being made by the function above, which returns a
                // CatalogueTile. A different widget put in the grid would break it.
                auto *tile = static_cast<CatalogueTile *>(widget);
                tile->showItem(item, item.priceFor(m_wholesale));
                tile->setInCart(inCart(item.id));
            });
    } else if (combosTab) {
        QStringList keys;
        for (const Combo &combo : active)
            keys << combo.id;
        m_grid->setKeyedTiles(
            std::move(keys),
            [this, active, inCart](int index) -> QWidget * {
                const QString id = active.at(index).id;
                const Combo &combo = active.at(index);
                auto *tile = CatalogueTile::forNamed(this, QStringLiteral("🍱"), combo.name, combo.price, [this, id] {
                    // Found again by id at the tap, so the line takes the combo's present price
                    // and contents, built against the present stock list.
                    for (const Combo &now : m_data.combosProvider().value())
                        if (now.id == id)
                            m_cart.add(CounterSaleCart::comboLine(now, m_data.inventoryProvider().value()));
                });
                tile->setObjectName(QStringLiteral("tile_") + combo.id);
                tile->setInCart(inCart(combo.id));
                return tile;
            },
            [&active, inCart](int index, QWidget *widget) {
                const Combo &combo = active.at(index);
                auto *tile = static_cast<CatalogueTile *>(widget);
                tile->showNamed(QStringLiteral("🍱"), combo.name, combo.price);
                tile->setInCart(inCart(combo.id));
            });
    } else if (servicesTab) {
        const QList<Service> services = CounterSaleCart::shownServices(m_data.servicesProvider().value(), m_serviceQuery);
        QStringList keys;
        for (const Service &service : services)
            keys << service.id;
        m_grid->setKeyedTiles(
            std::move(keys),
            [this, services, inCart](int index) -> QWidget * {
                const Service &service = services.at(index);
                const QString id = service.id;
                auto *tile = CatalogueTile::forNamed(this, service.emoji, service.name, service.price, [this, id] {
                    // The line starts with the performer worked out from the staff list and the
                    // signed-in user. The chip on the cart line lets the user change it through
                    // pickStaffFor.
                    for (const Service &now : m_data.servicesProvider().value())
                        if (now.id == id)
                            m_cart.add(CounterSaleCart::serviceLine(
                                now, CounterSaleCart::performerFor(m_data.employeesProvider().value(),
                                                                   m_data.currentUserProvider())));
                });
                tile->setObjectName(QStringLiteral("tile_") + service.id);
                tile->setInCart(inCart(service.id));
                return tile;
            },
            [&services, inCart](int index, QWidget *widget) {
                const Service &service = services.at(index);
                auto *tile = static_cast<CatalogueTile *>(widget);
                tile->showNamed(service.emoji, service.name, service.price);
                tile->setInCart(inCart(service.id));
            });
    } else {
        m_grid->clear();
    }
    // The text was cleared before the tab was drawn, so a message from an earlier search does not
    // linger over a filled grid.
    m_emptyLabel->setVisible(!m_emptyLabel->text().isEmpty());
}

void QuickSaleSheet::rebuildCart()
{
    // The rows are thrown away and made afresh on each redraw. Handlers on them must therefore
    // hold a line's key and not a pointer to a row or to a line in the cart.
    ui::clearLayout(m_cartRows);
    const bool hasLines = !m_cart.isEmpty();
    // The box sits in the scroll area's viewport, so its parent's parent is the scroll area
    // itself, and that is what must be hidden. Another widget wrapped around the box would make
    // this hide the wrong one.
    m_cartBox->parentWidget()->parentWidget()->setVisible(hasLines);
    if (!hasLines)
        return;
    const bool mayOverride =
        CounterSaleCart::mayOverridePrice(m_data.currentUserProvider(), m_data.businessProvider());
    for (const CartItem &line : m_cart.items()) {
        const QString key = line.key();
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("cartLine"));
        card->setAttribute(Qt::WA_StyledBackground);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(8, 6, 8, 6);
        auto *texts = new QVBoxLayout;
        auto *name = ui::label(breakableName(line.name) + QStringLiteral(" ×") + QString::number(line.qty),
                               QStringLiteral("cartLineName"), card);
        name->setWordWrap(true);
        texts->addWidget(name);
        if (line.priceOverridden)
            texts->addWidget(ui::label(QStringLiteral("Custom price"), QStringLiteral("customPriceTag"), card));
        // A line that is neither from stock nor a combo is a service, and only that gets a staff
        // chip. An empty staff name counts as none.
        if (!line.fromInv && !line.isCombo) {
            auto *chip = flatButton(line.staffName && !line.staffName->isEmpty() ? *line.staffName
                                                                                 : QStringLiteral("Assign staff"),
                                    QStringLiteral("performerChip"), card);
            chip->setProperty("assigned", line.staffName && !line.staffName->isEmpty());
            connect(chip, &QPushButton::clicked, this, [this, key] { pickStaffFor(key); });
            texts->addWidget(chip, 0, Qt::AlignLeft);
        }
        row->addLayout(texts, 1);
        auto *amount = flatButton(formatNaira(line.lineTotal()) + (mayOverride ? QStringLiteral(" ✎") : QString()),
                                  QStringLiteral("linePrice"), card);
        amount->setEnabled(mayOverride);
        // The line is copied into the handler, because the sheet that asks for the price waits and
        // the cart may change meanwhile. The new price is then set by key. Without the right to
        // override, the button is disabled and shows no pencil.
        connect(amount, &QPushButton::clicked, this, [this, key, line] {
            runAction(this, [this, key, line](QPointer<QWidget> self) -> QCoro::Task<> {
                const std::optional<double> price =
                    co_await showPriceOverrideSheet(this, line.name, line.costPrice, line.price);
                if (self && price)
                    m_cart.overridePrice(key, *price);
            });
        });
        row->addWidget(amount);
        auto *less = flatButton(QStringLiteral("−"), QStringLiteral("lineMinus"), card);
        ui::ringOverAmberFill(less, salesStyle::lineButtonRadius);
        connect(less, &QPushButton::clicked, this, [this, key] { m_cart.remove(key); });
        row->addWidget(less);
        m_cartRows->addWidget(card);
    }
    // Tax is worked out on the total() and added on top of it: a total of 10,000 with tax of 750
    // shows 10,750. paySplit uses the same sum, so the parts add up to the figure shown here.
    const double total = m_cart.total();
    const double vat = vatFor(total);
    const QString figures = CounterSaleCart::figuresText(m_cart.subtotal(), m_cart.discount(), vat);
    if (!figures.isEmpty())
        m_cartRows->addWidget(ui::label(figures, QStringLiteral("figuresLine")));
    auto *discount = flatButton(m_cart.discount() > 0 ? QStringLiteral("Edit discount") : QStringLiteral("Add discount"),
                                QStringLiteral("discountButton"));
    connect(discount, &QPushButton::clicked, this, [this] {
        if (m_cart.count() == 0) {
            TovraToast::show(this, QStringLiteral("Cart is empty"), ToastType::Error);
            return;
        }
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const std::optional<double> amount =
                co_await showDiscountSheet(this, m_cart.discount(), m_cart.subtotal());
            if (self && amount)
                m_cart.setDiscount(*amount);
        });
    });
    m_cartRows->addWidget(discount);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(ui::label(QStringLiteral("Total"), QStringLiteral("totalCaption")));
    totalRow->addStretch(1);
    totalRow->addWidget(ui::label(formatNaira(total + vat), QStringLiteral("totalAmount")));
    m_cartRows->addLayout(totalRow);
    m_cartRows->addStretch(1);
    // Tab follows the sheet down: the search, the tiles, then the lines
    // just made (they joined the end of the chain, after the pay buttons),
    // then the customer and the pay buttons after them again.
    QWidget *after = ui::tabAfter(nullptr, m_cartBox);
    for (QWidget *next : {static_cast<QWidget *>(m_customerButton), static_cast<QWidget *>(m_locationButton),
                          static_cast<QWidget *>(m_payCash), static_cast<QWidget *>(m_payCredit),
                          static_cast<QWidget *>(m_splitButton)})
        after = ui::tabAfter(after, next);
}

void QuickSaleSheet::tapItem(const InventoryItem &item)
{
    // A serialized item cannot go in by a tap alone, since the sale must name the very unit sold.
    // It goes through the unit picker, and the cart changes only once one is picked.
    if (item.isSerialized) {
        addSerialized(item);
        return;
    }
    m_cart.add(CounterSaleCart::itemLine(item, m_wholesale));
}

void QuickSaleSheet::addSerialized(const InventoryItem &item)
{
    runAction(this, [this, item](QPointer<QWidget> self) { return addUnitOf(item, self); });
}

// The item is taken by value because the coroutine waits for the picker, and a reference into the
// stock list could dangle if the list were replaced meanwhile. It needs an action around it, as it
// reports a duplicate by throwing.
QCoro::Task<void> QuickSaleSheet::addUnitOf(InventoryItem item, QPointer<QWidget> self)
{
    const std::optional<DeviceUnit> picked = co_await pickUnitForSale(this, m_data, item);
    if (!self || !picked)
        co_return;
    const DeviceUnit &unit = *picked;
    // Unit lines are found in the cart by the unit's id. The test comes after the wait, so it sees
    // the cart as it is when the line is about to be added.
    if (m_cart.find(unit.id))
        throw AppError(QStringLiteral("That unit is already in the cart"));
    m_cart.add(CounterSaleCart::unitLine(item, unit, m_wholesale));
}

void QuickSaleSheet::onSearchSubmitted()
{
    const QString text = m_searchField->text();
    if (text.isEmpty())
        return;
    // A barcode, else the one item whose name the search finds.
    const QList<InventoryItem> &finished = m_placeProducts.products(m_data);
    // The barcode goes first, so a code that also occurs in some name still picks its own item. By
    // name the match must be the only one: with two kinds of rice, "rice" adds nothing and the
    // text stays for the user to narrow.
    std::optional<InventoryItem> match = CounterSaleCart::byBarcode(finished, text);
    if (!match) {
        const QList<InventoryItem> named = quicksale::products(finished, text);
        if (named.size() == 1)
            match = named.first();
    }
    if (!match)
        return;
    tapItem(*match);
    m_searchField->clear();
    // Clearing the field in code sends no textEdited, so the stored search is emptied by hand and
    // the grid redrawn. Otherwise it would stay narrowed under an empty field.
    m_search.clear();
    rebuildCatalogue();
}

void QuickSaleSheet::scanAndAdd()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const std::optional<QString> code = co_await promptBarcodeEntry(this);
        if (!self || !code)
            co_return;
        // The products are read after the prompt, so an item that came in while it was open is
        // found. Unlike a search that finds nothing, an unknown code is an error, as the user
        // entered a definite one.
        const auto match = CounterSaleCart::byBarcode(m_placeProducts.products(m_data), *code);
        if (!match)
            throw AppError(QStringLiteral("No product with this barcode"));
        // A serialized item goes on to its unit picker within this action.
        const InventoryItem item = *match;
        if (item.isSerialized)
            co_await addUnitOf(item, self);
        else
            tapItem(item);
    });
}

void QuickSaleSheet::pickStaffFor(const QString &key)
{
    // The line may have left the cart since its chip was drawn; then there is nobody to assign.
    // Only active employees are offered, and the choice is stored by key with both id and name.
    const auto line = m_cart.find(key);
    if (!line)
        return;
    QList<Employee> active;
    for (const Employee &employee : m_data.employeesProvider().value())
        if (employee.isActive)
            active << employee;
    runAction(this, [this, key, line = *line, active](QPointer<QWidget> self) -> QCoro::Task<> {
        const std::optional<Employee> chosen = co_await checkout::pickPerformer(this, line, active);
        if (self && chosen)
            m_cart.assignStaff(key, chosen->id, chosen->name);
    });
}

void QuickSaleSheet::paySplit()
{
    if (m_busy)
        return;
    const double net = m_cart.total();
    // A cart whose total comes to 0 is turned away as well as an empty one, since there is no
    // amount to divide.
    if (m_cart.isEmpty() || net == 0) {
        TovraToast::show(this, QStringLiteral("Cart is empty"), ToastType::Error);
        return;
    }
    runAction(this, [this, net](QPointer<QWidget> self) -> QCoro::Task<> {
        // The amount to divide includes tax, as in the total on the sheet. This already runs
        // inside an action, so it goes on to payFlow directly and not through pay(), which would
        // start a second one.
        const std::optional<QList<SalePayment>> parts = co_await splitPayment(this, net + vatFor(net));
        if (!self || !parts)
            co_return;
        co_await payFlow(PaymentMode::split, *parts, self);
    });
}

void QuickSaleSheet::pay(const QString &mode, const QList<SalePayment> &parts)
{
    if (m_busy)
        return;
    runAction(
        this, [this, mode, parts](QPointer<QWidget> self) { return payFlow(mode, parts, self); }, m_payCash);
}

// Mode and parts are taken by value, since the coroutine outlives the call that started it. The
// order is fixed: questions first, then the snapshot, the step before the sale, the units, the
// recording, and last the receipt. Until the snapshot a cancelled question ends the flow with the
// cart as it was.
QCoro::Task<void> QuickSaleSheet::payFlow(QString mode, QList<SalePayment> parts, QPointer<QWidget> self)
{
    // No result is read here, so a cart that may not be sold has to be refused by an exception,
    // before the user is asked anything.
    m_recorder->checkCart(m_cart.items(), m_cart.discount());
    const bool needsCustomer = CheckoutMath::needsCustomer(mode, parts);
    // A customer already chosen is not asked for again. One picked here is kept on the sheet, so a
    // later failure does not make the user choose twice.
    if (needsCustomer && !m_customer) {
        const std::optional<Customer> chosen = co_await pickCustomer(this, m_data, true);
        if (!self || !chosen)
            co_return;
        m_customer = chosen;
    }
    // Copies, because both the cart and the stock list can change while the details are being
    // asked for.
    const QList<CartItem> lines = m_cart.items();
    const QList<InventoryItem> inventory = m_data.inventoryProvider().value();
    const auto captured = co_await captureDeviceDetails(this, lines, inventory);
    if (!self)
        co_return;
    // Taken after the last question, so it holds the cart as it is now. The steps below work from
    // the snapshot and not the cart; a cart changed during a wait does not alter the sale being
    // made.
    SaleSnapshot snapshot = SaleSnapshot::begin(m_cart.items(), m_cart.discount(), m_customer, mode, parts);
    if (captured)
        snapshot.captured = *captured;
    // Blocks a second payment while this one waits. Every way out below that leaves the sheet in
    // place must set it back and redraw, or the pay buttons stay disabled.
    m_busy = true;
    rebuild();
    const SaleSetting setting = SaleSetting::fromShared(m_data);
    if (m_recorder->road().beforeSale) {
        // Held here: once the service knows of the sale it is recorded, even
        // should the sheet go while the answer comes.
        const std::shared_ptr<SaleRecorder> recorder = m_recorder;
        SharedData *data = &m_data;
        // The locals stand in for members, which cannot be reached once the sheet is gone. The
        // parent is kept too, to show a message on after the sheet has closed.
        QPointer<QWidget> beneath = parentWidget();
        std::optional<QString> withdrawn;
        AppDatabase &store = data->store();
        try {
            co_await recorder->road().beforeSale(snapshot, keepSaleOf(store, *recorder, setting));
        } catch (const SaleWithdrawn &refusal) {
            // A withdrawn sale is an expected answer and not a failure, so it is noted here and
            // dealt with below instead of being thrown on.
            withdrawn = refusal.message();
            putUnitsBack(store, snapshot);
        } catch (...) {
            // The units go back before `self` is looked at, because this concerns the store and
            // must happen with or without the sheet. The cart is left as it is, so the user can
            // try again.
            putUnitsBack(store, snapshot);
            if (self) {
                m_busy = false;
                rebuild();
            }
            throw;
        }
        if (withdrawn) {
            // Nothing to sell any more: the cart was that order's.
            data->cartProvider().clear();
            if (self) {
                m_customer.reset();
                m_busy = false;
                finish(false);
            }
            if (beneath)
                TovraToast::showUntilRead(beneath, *withdrawn, ToastType::Error);
            co_return;
        }
        // The step succeeded but the sheet has gone, so the sale is recorded without it. The cart
        // is emptied only when that recording reports success; otherwise its lines remain.
        if (!self) {
            if (recordWithoutItsScreen(data->store(), *recorder, snapshot, setting)) {
                data->cartProvider().clear();
                data->refreshChanged();
            }
            co_return;
        }
    }
    {
        // Phones picked from stock are sold at the service first (after a
        // table's close, which may give the sale the id of an earlier try).
        // Held here as above: a sale the service knows of is recorded.
        const std::shared_ptr<SaleRecorder> recorder = m_recorder;
        SharedData *data = &m_data;
        try {
            co_await sellUnitsFirst(data->store(), snapshot, keepSaleOf(data->store(), *recorder, setting));
        } catch (const PhoneSoldElsewhere &refused) {
            // That phone can no longer be sold here: it leaves the cart.
            data->cartProvider().remove(refused.unitId());
            if (self) {
                m_busy = false;
                rebuild();
            }
            throw;
        } catch (...) {
            // Any other failure leaves the cart whole. The buttons are freed before the error goes
            // on.
            if (self) {
                m_busy = false;
                rebuild();
            }
            throw;
        }
        if (!self) {
            if (recordWithoutItsScreen(data->store(), *recorder, snapshot, setting)) {
                data->cartProvider().clear();
                data->refreshChanged();
            }
            co_return;
        }
    }
    Sale sale;
    try {
        // Nothing waits from here to the redraw below, so the sheet cannot go in between and
        // `self` needs no test. If recording throws, the cart and the customer are still there,
        // since they are cleared only after it succeeds.
        sale = recordAfterUnitsSold(m_data.store(), *m_recorder, snapshot, setting);
    } catch (...) {
        m_busy = false;
        rebuild();
        throw;
    }
    m_data.refreshChanged();
    m_cart.clear();
    m_customer.reset();
    m_busy = false;
    // Clearing the cart has already caused a redraw, but m_busy was still set then. This one frees
    // the sheet for the next sale.
    rebuild();

    // A copy, since the receipt steps wait for the user and the shared value may change meanwhile.
    const std::optional<Business> business = m_data.businessProvider();
    AppDatabase &store = m_data.store();
    receipt::Choice choice = receipt::Choice::done;
    std::optional<receipt::Choice> again;
    // Goes round again only when printing fails; `again` then tells the question which choice was
    // tried. Any other choice, or a finished print, leaves the loop. The sale is already stored,
    // so nothing here can undo it.
    for (;;) {
        choice = co_await receipt::askAfterSale(this, sale, again);
        if (!self || !business)
            co_return;
        if (choice != receipt::Choice::print)
            break;
        // The roll receipt is printed while the sheet is still up: a print
        // that was cancelled or failed says why and offers the receipt
        // again, so it can still be shared.
        try {
            co_await receipt::printReceipt(this, store, *business, sale);
        } catch (...) {
            if (!self)
                co_return;
            TovraToast::show(this, failureText(std::current_exception()), ToastType::Error);
            again = receipt::Choice::print;
            continue;
        }
        if (!self)
            co_return;
        break;
    }
    // Read before finish(), so that sharing and the closing messages have a widget to stand on
    // once the sheet is closed.
    QPointer<QWidget> beneath = parentWidget();
    if (choice == receipt::Choice::receipt || choice == receipt::Choice::invoice) {
        finish(true);
        if (choice == receipt::Choice::receipt)
            co_await receipt::shareReceipt(beneath, store, *business, sale);
        else
            co_await receipt::shareInvoice(beneath, m_data.store(), *business, sale);
        co_return;
    }
    finish(true);
    TovraToast::show(beneath, formatNaira(sale.total) + QStringLiteral(" sale recorded! ✓"), ToastType::Success);
    // The credit message needs three things: a way of paying that calls for a customer, an amount
    // still owed, and a name on the recorded sale.
    const double owed = CheckoutMath::owed(mode, sale.total, parts);
    if (needsCustomer && owed > 0 && sale.customerName) {
        const QString text = QStringLiteral("Credit added for ") + *sale.customerName;
        // Waits 800 ms so that the message follows the one about the sale. The timer is tied to
        // the widget beneath and not to the sheet, which is already closed, and it is dropped if
        // that widget goes first.
        QTimer::singleShot(800, beneath, [beneath, text] {
            if (beneath)
                TovraToast::show(beneath, text, ToastType::Info);
        });
    }
}

QCoro::Task<void> openQuickSale(QWidget *from, SharedData &data, std::function<void(const Sale &)> onSaleRecorded,
                                std::function<void(const Sale &)> withinSale,
                                BeforeSale beforeSale)
{
    // Without a widget to open on there is no sheet, and the callbacks are not called.
    if (!from)
        co_return;
    auto *sheet =
        new QuickSaleSheet(from, data, std::move(onSaleRecorded), std::move(withinSale), std::move(beforeSale));
    co_await sheet->open();
    // The wait ends when the sheet closes. Deletion is put off to the event loop because the
    // sheet's own code may still be running at that point; afterwards the `self` pointers held by
    // unfinished actions turn null.
    sheet->deleteLater();
}
