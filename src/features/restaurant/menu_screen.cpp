/*
 * Builds the restaurant's menu page: a column with the day banner, a tab switch and a stack of
 * four bodies, with a round add button floating over it. Changes in the shared services, inventory
 * and recipes lead to showRows(), which works out the rows again with the current search text and
 * hands them to the keyed model behind the card list. showTabs() derives the visible tab from the
 * selected one and the business's mode, then sets the stack, the QR action and the add button to
 * match. Taps and card actions start coroutines through runAction() that open sheets or change the
 * store.
 */
#include "features/restaurant/menu_screen.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/restaurant/restaurant_style.h"
#include "features/checkout/checkout_fields.h"
#include "features/restaurant/combo_form.h"
#include "features/restaurant/menu_sheets.h"
#include "features/restaurant/restaurant_day_parts.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"

#include <QAction>
#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The round "+" button sits this far from the screen's corner.
constexpr int addButtonMargin = 24;

} // namespace

RestaurantMenuScreen::RestaurantMenuScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("restaurantMenuScreen"));
    // A QWidget subclass paints the background its style sheet gives it only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("styleScope", QStringLiteral("restaurant"));
    m_page = new ScreenPage(QStringLiteral("Menu"), this);
    m_qrAction = m_page->addBarAction(QStringLiteral("tableQrAction"), QStringLiteral("▦"),
                                      QStringLiteral("Get a table's QR code"));
    connect(m_qrAction, &QAction::triggered, this, [this] {
        runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
            co_await restaurant::openTableQrSheet(this, m_data);
        });
    });

    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("restaurantMenuBody"));
    inner->setProperty("styleScope", QStringLiteral("restaurant"));
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(10);
    layout->addWidget(restaurant::makeDayBanner(args, inner));
    // An empty holder keeps the switch's place between banner and stack, so showTabs() can delete
    // and rebuild the switch without touching the outer layout.
    m_tabHost = new QWidget(inner);
    auto *tabLayout = new QVBoxLayout(m_tabHost);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabHost);

    m_stack = new QStackedWidget(inner);
    m_menuTab = new QWidget;
    m_menuTab->setObjectName(QStringLiteral("menuTab"));
    auto *menuLayout = new QVBoxLayout(m_menuTab);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    m_searchField = checkoutui::searchField(QStringLiteral("menuSearch"), QStringLiteral("Search menu…"), m_menuTab);
    // The text is stored first because showRows() filters by m_search, not by the field.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        showRows();
    });
    menuLayout->addWidget(m_searchField);
    // The row's id is its key. Only the display role is answered, with the name; the cards are
    // drawn from the whole row by the function given to the list below.
    m_model = new KeyedListModel<MenuRow>([](const MenuRow &r) { return r.id; },
                                          [](const MenuRow &r, int role) -> QVariant {
                                              return role == Qt::DisplayRole ? QVariant(r.name) : QVariant();
                                          },
                                          {}, this);
    // The card depends on m_recipes and canRemove() as well as on its row, so a new recipe or
    // another user changes a card while its row stays equal. That is why such changes are followed
    // by refreshCards().
    m_list = new CardList(QStringLiteral("menuList"), m_model, [this](const QModelIndex &index) {
        const MenuRow &row = m_model->at(index.row());
        CardContent card;
        card.lines = {{row.name, 15, theme::text, 100, true}, {menurules::rowSubtitle(row), 12, theme::slate}};
        card.side = {{menurules::priceText(row.price), 15, theme::brand, 100, true}};
        // A row with an inventory item and a known recipe is cooked, any other item is restocked,
        // and a row that is no item gets neither button.
        if (row.item && m_recipes.contains(row.id))
            card.actions << CardAction{QStringLiteral("cook"), QStringLiteral("🔥"), CardAction::Place::corner, 0, 0,
                                       0, QStringLiteral("Cook ") + row.name};
        else if (row.isItem)
            card.actions << CardAction{QStringLiteral("restock"), QStringLiteral("➕"), CardAction::Place::corner, 0,
                                       0, 0, QStringLiteral("Restock ") + row.name};
        if (canRemove())
            card.actions << CardAction{QStringLiteral("remove"), QStringLiteral("🗑"), CardAction::Place::corner,
                                       theme::error, 0, 0, QStringLiteral("Remove ") + row.name};
        return card;
    });
    auto *empty = new EmptyState(QStringLiteral("🍽️"), QStringLiteral("No menu items yet"),
                                 QStringLiteral("Click + to add your first dish or drink."));
    m_state = new ListStateView(m_list, empty, m_menuTab);
    menuLayout->addWidget(m_state, 1);
    m_stack->addWidget(m_menuTab);

    // The right to remove is passed in once here; the currentUserChanged handler below passes on
    // later changes.
    m_combos = new CombosTab(m_data, canRemove());
    m_stack->addWidget(m_combos);
    // Made without a parent, like the Orders body: addWidget() gives both to the stack, which then
    // owns them.
    m_kitchen = restaurant::makeKitchenTab(args, nullptr);
    m_stack->addWidget(m_kitchen);
    m_orders = restaurant::makeOrdersTab(args, nullptr);
    m_stack->addWidget(m_orders);
    layout->addWidget(m_stack, 1);
    m_page->setBody(new DesktopMaxWidth(inner, 900));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    // A direct child of the screen in no layout, so that it can float over the lists;
    // placeAddButton() has to position it.
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("menuAddButton"));
    ui::ringOverAmberFill(m_add, restaurantStyle::addButtonRadius);
    m_add->setText(QStringLiteral("+"));
    m_add->setToolTip(QStringLiteral("Add"));
    m_add->setCursor(Qt::PointingHandCursor);
    // Half of 56 is 28, the radius in addButtonRadius and in the button's style rule, which makes
    // it a circle. Change the three together.
    m_add->setFixedSize(56, 56);
    // The lists under the button end above it.
    const int underButton = m_add->height() + 2 * addButtonMargin;
    // 56 for the button plus 24 below and 24 above it gives 104, so the last card can be scrolled
    // clear of it.
    m_list->setBottomSpace(underButton);
    // Found by object name, so the space is left out if the combos body has no list called
    // "comboList".
    if (auto *combos = m_combos->findChild<CardList *>(QStringLiteral("comboList")))
        combos->setBottomSpace(underButton);
    // The button adds what the visible tab holds. On Kitchen and Orders showTabs() hides it, so
    // the other branch stands for the menu tab.
    connect(m_add, &QToolButton::clicked, this, [this] {
        if (shownTab() == menurules::tabCombos) {
            runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
                co_await restaurant::openComboForm(this, m_data, std::nullopt);
            });
        } else {
            openForm(std::nullopt);
        }
    });

    connect(m_list, &CardList::tapped, this, [this](int row) { openForm(m_model->at(row)); });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        // Copied, so the action keeps the row that was clicked even if the model's rows are
        // replaced meanwhile.
        const MenuRow picked = m_model->at(row);
        if (action == u"remove")
            removeRow(picked);
        else
            cookOrRestock(picked);
    });
    connect(&m_data.servicesProvider(), &SharedValue::changed, this, &RestaurantMenuScreen::showRows);
    connect(&m_data.inventoryProvider(), &SharedValue::changed, this, &RestaurantMenuScreen::showRows);
    connect(&m_data.dishRecipesProvider(), &SharedValue::changed, this, &RestaurantMenuScreen::showRows);
    // The business decides the mode, and with it both the tabs offered and whether recipes count,
    // so both halves are drawn again.
    connect(&m_data, &SharedData::businessChanged, this, [this] {
        showTabs();
        showRows();
    });
    // The user affects only who may remove, so the rows are kept and just the cards are made
    // again.
    connect(&m_data, &SharedData::currentUserChanged, this, [this] {
        m_combos->setCanRemove(canRemove());
        m_list->refreshCards();
    });
    // The values are dropped; an exception from value() ends here so that the constructor still
    // reaches the first drawing, where showRows() takes what current() holds.
    try {
        (void)m_data.servicesProvider().value();
        (void)m_data.inventoryProvider().value();
    } catch (...) {
    }
    // These come last because showTabs() uses the stack's pages, the QR action and the add button
    // without null checks.
    showTabs();
    showRows();
}

RestaurantMenuScreen::~RestaurantMenuScreen() = default;

// Without a signed-in user the answer is no.
bool RestaurantMenuScreen::canRemove() const
{
    const std::optional<AppUser> &user = m_data.currentUserProvider();
    return user && user->canDeleteInventoryItem();
}

QStringList RestaurantMenuScreen::tabs() const
{
    return menurules::tabs(menurules::isAdvanced(m_data.businessProvider()));
}

// Worked out from the stored choice and the current mode at each call and not saved, so a change
// of mode needs no update of m_selectedTab.
QString RestaurantMenuScreen::shownTab() const
{
    return menurules::shownTab(m_selectedTab, menurules::isAdvanced(m_data.businessProvider()));
}

void RestaurantMenuScreen::selectTab(const QString &tab)
{
    m_selectedTab = tab;
    showTabs();
}

// The rows left by the search. The reference leads into the model, so its content changes with the
// next showRows().
const QList<MenuRow> &RestaurantMenuScreen::shown() const
{
    return m_model->rows();
}

void RestaurantMenuScreen::showTabs()
{
    const QStringList offered = tabs();
    const QString shown = shownTab();
    // The switch is rebuilt only when the offered tabs differ from those it was made with, which
    // it carries in its "offered" property. Otherwise it stays and just its selection moves.
    if (!m_tabs || m_tabs->property("offered").toStringList() != offered) {
        // On the first call this deletes null, which does nothing; later, deleting the old switch
        // also takes it out of the holder's layout.
        delete m_tabs;
        m_tabs = new SegmentToggle(offered, shown, m_tabHost);
        m_tabs->setObjectName(QStringLiteral("menuTabs"));
        m_tabs->setProperty("offered", offered);
        m_tabHost->layout()->addWidget(m_tabs);
        connect(m_tabs, &SegmentToggle::changed, this, &RestaurantMenuScreen::selectTab);
        // Made after what they show, the tabs are met where they sit: under
        // the day's banner, before the search and the list; the floating
        // + after them.
        ui::tabAfter(ui::tabAfterInLayoutOrder(nullptr, m_tabHost->parentWidget()), m_add);
    }
    // Also needed when the switch was kept, since selectTab() can be called from code without a
    // click on it.
    m_tabs->setSelected(shown);
    // Any name other than the three tested falls back to the menu page.
    if (shown == menurules::tabCombos)
        m_stack->setCurrentWidget(m_combos);
    else if (shown == menurules::tabKitchen)
        m_stack->setCurrentWidget(m_kitchen);
    else if (shown == menurules::tabOrders)
        m_stack->setCurrentWidget(m_orders);
    else
        m_stack->setCurrentWidget(m_menuTab);
    m_qrAction->setVisible(shown == menurules::tabOrders);
    m_add->setVisible(shown == menurules::tabMenu || shown == menurules::tabCombos);
    placeAddButton();
}

void RestaurantMenuScreen::showRows()
{
    const bool advanced = menurules::isAdvanced(m_data.businessProvider());
    QList<DishRecipe> recipes;
    if (advanced) {
        // Recipes are read in advanced mode only. If reading throws, the list stays empty and
        // dishes offer restock instead of cook until a later change brings the recipes.
        try {
            recipes = m_data.dishRecipesProvider().value();
        } catch (...) {
        }
    }
    // Set before the model and the cards are updated, because the card function looks recipes up
    // here.
    m_recipes = menurules::recipesByItem(recipes, advanced);
    // A list still loading or failed counts as empty.
    m_model->apply(menurules::rows(m_data.servicesProvider().current(), m_data.inventoryProvider().current(),
                                   m_search));
    m_list->refreshCards();
    m_state->showRows(m_model->rowCount());
}

void RestaurantMenuScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

void RestaurantMenuScreen::placeAddButton()
{
    // In a screen of 900 by 700 the button's top left corner lands at 900 - 56 - 24 = 820 and 700
    // - 56 - 24 = 620.
    m_add->move(width() - m_add->width() - addButtonMargin, height() - m_add->height() - addButtonMargin);
    // Lifted above its siblings, or the page filling the screen could cover it.
    m_add->raise();
}

// No row opens the form for a new item. The row is captured by value because the form stays open
// after this call has returned.
void RestaurantMenuScreen::openForm(const std::optional<MenuRow> &existing)
{
    runAction(this, [this, existing](QPointer<QWidget>) -> QCoro::Task<> {
        co_await restaurant::openMenuItemForm(this, m_args, existing);
    });
}

void RestaurantMenuScreen::cookOrRestock(const MenuRow &row)
{
    // A row without an inventory item, such as a service, has nothing to cook or restock.
    if (!row.item)
        return;
    const InventoryItem item = *row.item;
    // The same test that chose the card's button, so the caller need not say which of the two was
    // clicked. Recipe and item are copied, as showRows() may replace m_recipes while the sheet is
    // open.
    if (m_recipes.contains(row.id)) {
        const DishRecipe recipe = m_recipes.value(row.id);
        runAction(this, [this, recipe, item](QPointer<QWidget>) -> QCoro::Task<> {
            co_await restaurant::openCookSheet(this, m_data, recipe, item);
        });
        return;
    }
    runAction(this, [this, item](QPointer<QWidget>) -> QCoro::Task<> {
        co_await restaurant::openRestockMenuItem(this, m_data, item);
    });
}

void RestaurantMenuScreen::removeRow(const MenuRow &row)
{
    runAction(this, [this, row](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = QStringLiteral("Remove menu item?");
        const QString message =
            row.service ? QLatin1Char('"') + row.name
                              + QStringLiteral("\" will stop showing up here and on the Sales screen — you can bring it "
                                               "back anytime by re-adding it.")
                        : QLatin1Char('"') + row.name
                              + QStringLiteral("\" will be hidden from your menu. Its history stays in the audit log "
                                               "and can be reviewed there — this is not permanent.");
        const QString confirm = QStringLiteral("Remove");
        if (!co_await confirmAction(this, title, message, confirm, true))
            co_return;
        // The screen may have been destroyed while the dialog was open, and everything below uses
        // it.
        if (!self)
            co_return;
        // A service is only switched inactive; an inventory item is archived under the name of the
        // user who did it.
        if (row.service) {
            m_data.store().setServiceActive(row.service->id, false);
        } else {
            // Read after the dialog, so the archive entry names whoever is signed in now; with
            // nobody signed in, nothing is archived.
            const std::optional<AppUser> user = m_data.currentUserProvider();
            if (!user)
                co_return;
            m_data.store().archiveInventoryItem(row.id, user->id, user->name);
        }
        // The store was changed directly, so the shared lists have to be read again; their changed
        // signals then lead to showRows().
        m_data.refreshAll();
        TovraToast::show(this, QLatin1Char('"') + row.name + QStringLiteral("\" removed"), ToastType::Success);
    });
}
