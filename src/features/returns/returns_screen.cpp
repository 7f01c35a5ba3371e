/*
 * Runs the returns screen as a stack of two pages: a search view with the log of recent returns,
 * and a scroll area that gets a freshly built form for each selection. The selection fields are
 * the shared state: selectUnit, selectProduct and backToSearch set them and then call showView,
 * which works out the view from them. Typing goes through search, which refills the two match
 * lists, and on to showResults, which turns them into rows. The sale picker ends in the same two
 * select methods as a tapped row. Without the returns permission only a locked page is built.
 */
#include "features/returns/returns_screen.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/checkout/sale_picker_sheet.h"
#include "features/inventory/stock_detail_rules.h"
#include "features/returns/return_forms.h"
#include "features/returns/return_widgets.h"
#include "features/returns/returns_style.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"

#include <QCoro/QCoroTask>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Applied to each kind of return separately, so the joined log can hold up to 200 rows.
constexpr int kLogLimit = 100;

// Returns a pointer into the list itself, valid only while that list lives unchanged, so the item
// has to be copied and the pointer not kept. Null when no item has the id.
const InventoryItem *itemById(const QList<InventoryItem> &items, const QString &id)
{
    for (const InventoryItem &item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// A column whose widgets take this area's rules and the checkout pieces'
// (the search field, the money fields).
QWidget *scopedColumn(QVBoxLayout **layout, const QString &name)
{
    // Two nested widgets, because each carries its own styling: the outer one the scope of this
    // area, the inner one the checkout rules. The outer widget is returned, but the layout sits on
    // the inner one, which callers reach through the layout's parentWidget() and use as the parent
    // of their controls.
    auto *outer = new QWidget;
    outer->setObjectName(name);
    outer->setProperty("styleScope", QStringLiteral("returns"));
    auto *inner = new QWidget(outer);
    checkoutui::styleSheetBody(inner);
    auto *wrap = new QVBoxLayout(outer);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(inner);
    *layout = new QVBoxLayout(inner);
    (*layout)->setContentsMargins(16, 16, 16, 16);
    (*layout)->setSpacing(10);
    return outer;
}

TapRow *resultRow(const QString &objectName, const QString &title, const QString &sub, QLabel *badge, QWidget *host)
{
    auto *row = new TapRow(QStringLiteral("resultRow"), host);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(ui::label(title, QStringLiteral("resultTitle"), row));
    if (!sub.isEmpty())
        text->addWidget(ui::label(sub, QStringLiteral("resultSub"), row));
    line->addLayout(text, 1);
    // The badge was made before the row existed, with the host as its parent.
    badge->setParent(row);
    line->addWidget(badge);
    // Replaces the name given to the constructor. The style rules list unitResult and
    // productResult beside resultRow, so the row looks the same under each of these names.
    row->setObjectName(objectName);
    return row;
}

} // namespace

// The order matters: the permission check comes before the search widgets are made, and a
// handed-over unit is looked up before showView runs, so that the first view shown is already the
// right one. m_data refers to the object behind args.data, which must outlive the screen.
DeviceReturnScreen::DeviceReturnScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("returnsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    m_page = new ScreenPage(QStringLiteral("Returns & Damages"), this);
    m_page->setBackVisible(true);
    connect(m_page, &ScreenPage::backRequested, this, &DeviceReturnScreen::back);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    m_views = new QStackedWidget;
    m_page->setBody(new DesktopMaxWidth(m_views, returnsStyle::maxWidth));

    const std::optional<AppUser> &user = m_data.currentUserProvider();
    // Nobody signed in counts as no permission. The early return leaves m_search, m_logModel and
    // m_outcome null, so code that can run in the restricted view has to test the view or the
    // pointer first, as showEvent, showView and logRows do.
    if (!user || !user->has(PermissionKey::processReturns)) {
        m_view = View::restricted;
        auto *locked = new EmptyState(QStringLiteral("🔒"), QStringLiteral("Access Restricted"),
                                      QStringLiteral("Ask the business owner to grant you returns access."));
        locked->setObjectName(QStringLiteral("returnsRestricted"));
        m_views->addWidget(ScreenPage::centred(locked));
        return;
    }

    // --- the search view ---
    QVBoxLayout *col = nullptr;
    m_searchView = scopedColumn(&col, QStringLiteral("returnsColumn"));
    QWidget *inner = col->parentWidget();
    m_findSale = new AppButton(QStringLiteral("🧾 Find the Original Sale"), AppButtonVariant::accent, inner);
    m_findSale->setObjectName(QStringLiteral("findSaleButton"));
    m_findSale->setButtonHeight(returnsStyle::findSaleHeight);
    connect(m_findSale, &QPushButton::clicked, this, &DeviceReturnScreen::pickFromSale);
    col->addWidget(m_findSale);
    auto *accurate = ui::label(
        QStringLiteral("The most accurate way to process a return — links it back to exactly what was sold."),
        QStringLiteral("returnsCaption"), inner);
    accurate->setWordWrap(true);
    col->addWidget(accurate);
    col->addWidget(returnsui::rule(inner));
    col->addWidget(ui::label(QStringLiteral("No receipt? Search by item instead"), QStringLiteral("returnsHeading"), inner));
    auto *how = ui::label(QStringLiteral("Search by product name or barcode — or the serial number for a tracked device."),
                          QStringLiteral("returnsCaption"), inner);
    how->setWordWrap(true);
    col->addWidget(how);
    m_search = checkoutui::searchField(QStringLiteral("returnsSearch"), QStringLiteral("Product name, barcode, or serial…"),
                                       inner);
    connect(m_search, &QLineEdit::textChanged, this, &DeviceReturnScreen::search);
    col->addWidget(m_search);

    auto *resultsScroll = checkoutui::scrollList(QStringLiteral("returnsScroll"), 8, inner, &m_results);
    resultsScroll->setFocusPolicy(Qt::NoFocus); // Tab goes from the field to the rows
    m_resultsHost = resultsScroll;
    col->addWidget(resultsScroll, 1);

    m_logSection = new QWidget(inner);
    auto *logCol = new QVBoxLayout(m_logSection);
    logCol->setContentsMargins(0, 0, 0, 0);
    logCol->setSpacing(8);
    logCol->addWidget(returnsui::rule(m_logSection));
    logCol->addWidget(ui::label(QStringLiteral("RECENT RETURNS & DAMAGES"), QStringLiteral("returnsSection"), m_logSection));
    // Rows are keyed by the return's id. The display role carries only the badge text; what a card
    // shows comes from the callback below, which reads the whole row.
    m_logModel = new KeyedListModel<returns::LogRow>(
        [](const returns::LogRow &row) { return row.key; },
        [](const returns::LogRow &row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(row.badge) : QVariant();
        },
        {}, this);
    auto *list = new CardList(QStringLiteral("returnsLog"), m_logModel, [this](const QModelIndex &index) {
        const returns::LogRow &row = m_logModel->at(index.row());
        CardContent card;
        card.pill = CardPill{row.badge, returnsStyle::tintOf(row.colour), row.colour};
        // A unit returned without a reason has an empty title; its card is then the pill and a
        // single line, with no blank line between them.
        if (!row.title.isEmpty())
            card.lines.append({row.title, 14, theme::text, 100, true});
        card.lines.append({row.line, 12, theme::slate});
        return card;
    });
    m_logState = new ListStateView(list, new EmptyState(QStringLiteral("↩️"), QStringLiteral("No returns yet"),
                                                        QStringLiteral("Refunds, swaps, and damage you record will "
                                                                       "show up here.")));
    m_logState->setObjectName(QStringLiteral("returnsLogState"));
    connect(m_logState, &ListStateView::retryRequested, this, &DeviceReturnScreen::loadLog);
    logCol->addWidget(m_logState, 1);
    col->addWidget(m_logSection, 1);
    m_views->addWidget(m_searchView);

    // --- the outcome views ---
    m_outcome = new QScrollArea;
    m_outcome->setObjectName(QStringLiteral("outcomeScroll"));
    // Lets the content grow to the viewport's height. The stretches showView puts above and below
    // the nothing-to-return text can centre it only because of this.
    m_outcome->setWidgetResizable(true);
    m_outcome->setFrameShape(QFrame::NoFrame);
    m_outcome->setFocusPolicy(Qt::NoFocus);
    m_views->addWidget(m_outcome);

    m_page->showFooter(m_data, args.router);

    // Handed over by a unit's detail: straight to that unit.
    const QString unitId = args.extra.toString();
    if (!unitId.isEmpty()) {
        // An unknown unit, an item missing from the scoped inventory and a failed read all leave
        // the selection empty, so the screen opens on the search view. m_handedOver is set only
        // once both are found, because it makes back close the screen.
        try {
            if (const auto unit = m_data.store().getDeviceUnitById(unitId)) {
                if (const InventoryItem *item = itemById(m_data.scopedInventoryProvider().value(), unit->itemId)) {
                    m_unit = unit;
                    m_unitItem = *item;
                    m_handedOver = true;
                }
            }
        } catch (const std::exception &error) {
            qWarning("the unit to return could not be read: %s", error.what());
        }
    }
    // Comes before loadLog, which replaces it with rows or an error, or leaves it standing while
    // there is no business.
    m_logState->showLoading();
    loadLog();
    showResults();
    showView();
    m_search->setFocus();
}

DeviceReturnScreen::~DeviceReturnScreen() = default;

// Gives the search field the focus again whenever the screen is shown in its search view. The test
// also keeps out the restricted view, where m_search is null.
void DeviceReturnScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_view == View::search)
        m_search->setFocus();
}

const QList<returns::LogRow> &DeviceReturnScreen::logRows() const
{
    // The method returns a reference, so the restricted view, which has no model, needs an empty
    // list that outlives the call.
    static const QList<returns::LogRow> none;
    return m_logModel ? m_logModel->rows() : none;
}

// Runs once from the constructor and again on each retry. Both reads have to succeed before the
// model is touched, so a failure in either shows the error state and leaves the model's rows as
// they were.
void DeviceReturnScreen::loadLog()
{
    const std::optional<Business> &business = m_data.businessProvider();
    if (!business)
        return;
    try {
        // The newest of each kind: a page, never every return of the business.
        const QList<DeviceReturn> units = m_data.store().getDeviceReturns(business->id, kLogLimit);
        const QList<ProductReturn> goods = m_data.store().getProductReturns(business->id, kLogLimit);
        m_logModel->apply(returns::logRows(units, goods));
        m_logState->showRows(m_logModel->rowCount());
    } catch (const std::exception &error) {
        m_logState->showFailed(QString::fromUtf8(error.what()));
    }
}

// Both lists are cleared first, so a text too short to search or a failed read leaves no matches
// of the previous text behind. The serial search gets the trimmed text, " SN-1 " becoming "SN-1",
// while productMatches gets it as typed. A failed serial search is only logged, and the product
// matches still show.
void DeviceReturnScreen::search(const QString &typed)
{
    m_units.clear();
    m_products.clear();
    const std::optional<Business> &business = m_data.businessProvider();
    if (business && returns::searchable(typed)) {
        try {
            m_units = m_data.store().searchUnitsBySerial(business->id, typed.trimmed());
        } catch (const std::exception &error) {
            qWarning("the serial search failed: %s", error.what());
        }
        m_products = returns::productMatches(m_data.scopedInventoryProvider().value(), typed);
    }
    showResults();
}

// Rebuilds the rows from m_units and m_products without searching again. The log and the results
// share the space: a blank field shows the log, and other text shows the results, even when there
// are none.
void DeviceReturnScreen::showResults()
{
    ui::clearLayout(m_results);
    const QString typed = m_search->text();
    const bool empty = typed.trimmed().isEmpty();
    m_logSection->setVisible(empty);
    m_resultsHost->setVisible(!empty);
    if (empty)
        return;
    QWidget *host = m_results->parentWidget();
    // With one character typed, such as "a", no search has run, so the list stays empty without
    // claiming that nothing matches. The sentence appears from two characters on.
    if (returns::searchable(typed) && m_units.isEmpty() && m_products.isEmpty()) {
        auto *none = ui::label(QStringLiteral("No matching product or serial found."), QStringLiteral("returnsEmptyLine"), host);
        none->setObjectName(QStringLiteral("noResults"));
        none->setAlignment(Qt::AlignCenter);
        m_results->addWidget(none);
    }
    for (const DeviceUnit &unit : std::as_const(m_units)) {
        const stockdetail::UnitStatusLook look = stockdetail::unitStatusLook(unit.status);
        TapRow *row = resultRow(QStringLiteral("unitResult"), unit.serialNo, unit.modelNo,
                                returnsui::badge(look.label, look.colour, host), host);
        row->setProperty("unitId", unit.id);
        // The handler holds its own copy of the unit, because m_units is cleared by the next
        // search.
        connect(row, &TapRow::tapped, this, [this, unit] { selectUnit(unit); });
        m_results->addWidget(row);
    }
    for (const InventoryItem &item : std::as_const(m_products)) {
        TapRow *row = resultRow(QStringLiteral("productResult"), item.name, returns::stockLine(item),
                                returnsui::badge(QStringLiteral("Product"), returnsStyle::blue, host), host);
        row->setProperty("itemId", item.id);
        connect(row, &TapRow::tapped, this, [this, item] { selectProduct(item); });
        m_results->addWidget(row);
    }
    // Takes the spare height, so that a few rows stay together at the top.
    m_results->addStretch(1);
}

// Takes a unit of whatever status; showView decides whether it gets a form. m_unit and m_unitItem
// are set together, since the form needs both, and the product is reset because showView would
// prefer it over the unit. When the item is not found the present selection stays.
void DeviceReturnScreen::selectUnit(const DeviceUnit &unit)
{
    const InventoryItem *item = itemById(m_data.scopedInventoryProvider().value(), unit.itemId);
    if (!item)
        return; // an archived item, or the list not read yet
    m_unit = unit;
    m_unitItem = *item;
    m_product.reset();
    m_sale.reset();
    m_line.reset();
    m_maxQty.reset();
    showView();
}

void DeviceReturnScreen::selectProduct(const InventoryItem &item, const std::optional<Sale> &sale,
                                       std::optional<int> line)
{
    // What is left of the sale's line is known before the form shows.
    std::optional<int> maxQty;
    if (sale && line && *line >= 0 && *line < sale->items.size()) {
        // A failed read returns before a field is assigned, so the present view stays and no form
        // opens without the limit its sale sets.
        try {
            // With 5 sold on the line and 2 already returned, 3 are left. Should more be recorded
            // as returned than were sold, the limit is 0 and not negative. Without a sale maxQty
            // stays empty, which is different from 0: no limit is known.
            const qint64 left = sale->items.at(*line).qty - m_data.store().getReturnedQtyForSaleItem(sale->id, *line);
            maxQty = int(std::max<qint64>(left, 0));
        } catch (const std::exception &error) {
            TovraToast::show(this, QStringLiteral("Failed. Try again."), ToastType::Error);
            qWarning("the returned quantity could not be read: %s", error.what());
            return;
        }
    }
    m_product = item;
    m_sale = sale;
    m_line = line;
    m_maxQty = maxQty;
    m_unit.reset();
    m_unitItem.reset();
    showView();
}

// Clears the whole selection but not the typed text or its matches. The search view is kept in the
// stack and not rebuilt, so it comes back as it was left.
void DeviceReturnScreen::backToSearch()
{
    m_unit.reset();
    m_unitItem.reset();
    m_product.reset();
    m_sale.reset();
    m_line.reset();
    m_maxQty.reset();
    showView();
}

void DeviceReturnScreen::pickFromSale()
{
    // No busy ring on the button: the picker that opens over it answers
    // the tap, and a ring would turn behind it until it closed.
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const std::optional<SaleLinePick> pick = co_await pickSaleItem(this, m_data);
            // The screen may be gone by the time the picker closes, so self is tested before
            // members are used again. A picker closed without a choice and a line outside the sale
            // both end here with the selection unchanged.
            if (!self || !pick || pick->line < 0 || pick->line >= pick->sale.items.size())
                co_return;
            const SaleItem &line = pick->sale.items.at(pick->line);
            if (line.unitId) {
                // A unit that left the sold state since reaches the
                // "nothing to return" sentence.
                if (const auto unit = m_data.store().getDeviceUnitById(*line.unitId))
                    selectUnit(*unit);
                co_return;
            }
            // For goods the line's id is the item's id. The sale and the line go along so that
            // selectProduct can work out how many may still come back.
            if (const InventoryItem *item = itemById(m_data.scopedInventoryProvider().value(), line.id))
                selectProduct(*item, pick->sale, pick->line);
        });
}

// The one place that turns the selection into a view, so whoever changes the selection fields has
// to call it afterwards. A product wins over a unit, and with neither chosen the search shows. The
// footer is visible only on the search view.
void DeviceReturnScreen::showView()
{
    if (m_view == View::restricted)
        return;
    m_view = m_product ? View::product : m_unit ? View::unit : View::search;
    if (AppFooterNav *footer = m_page->footer())
        footer->setVisible(m_view == View::search);
    if (m_view == View::search) {
        if (QWidget *old = m_outcome->takeWidget())
            old->deleteLater();
        m_views->setCurrentWidget(m_searchView);
        m_search->setFocus();
        return;
    }

    QVBoxLayout *col = nullptr;
    QWidget *content = scopedColumn(&col, QStringLiteral("returnsColumn"));
    QWidget *inner = col->parentWidget();
    const auto done = [this] { finished(); };
    if (m_product) {
        col->addWidget(new ProductOutcomeForm(m_args, *m_product, m_sale, m_line, m_maxQty, done, inner));
    } else if (m_unit->status == DeviceUnitStatus::sold) {
        // The dereference of m_unitItem relies on it being set wherever m_unit is. A unit that is
        // not sold gets the sentence below in place of a form.
        col->addWidget(new UnitOutcomeForm(m_args, *m_unitItem, *m_unit, done, inner));
    } else {
        col->addStretch(1);
        auto *glyph = ui::label(QStringLiteral("🤔"), QStringLiteral("nothingGlyph"), inner);
        glyph->setAlignment(Qt::AlignCenter);
        col->addWidget(glyph);
        auto *text = ui::label(returns::nothingToReturn(*m_unit), QStringLiteral("nothingText"), inner);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        col->addWidget(text);
    }
    col->addStretch(1);
    // setWidget would delete the previous form at once. Taking it out first and using deleteLater
    // keeps it alive until control is back in the event loop, in case one of its own handlers is
    // still running.
    if (QWidget *old = m_outcome->takeWidget())
        old->deleteLater();
    m_outcome->setWidget(content);
    m_views->setCurrentWidget(m_outcome);
    // The stack hands the keys of the search view on to the form's first
    // stop as a program's move, without the ring: chosen from the keyboard
    // (a sale's line, a match), the form shows them there as Tab would.
    QWidget *focused = QApplication::focusWidget();
    if (focused && m_outcome->isAncestorOf(focused) && theme::keyboardUsedLast() &&
        !focused->property("keyboardFocus").toBool())
        ui::giveKeysAnew(focused, Qt::TabFocusReason);
}

// From a form reached through the search, back returns to the search. From the search, the
// restricted page or a screen opened on a handed-over unit, it closes the screen.
void DeviceReturnScreen::back()
{
    if ((m_view == View::unit || m_view == View::product) && !m_handedOver) {
        backToSearch();
        return;
    }
    ScreenPage::popRoute(this);
}

// Called by a form through its done callback. It closes the screen even when the form was reached
// through the search, so the log is not loaded again here.
void DeviceReturnScreen::finished()
{
    ScreenPage::popRoute(this);
}
