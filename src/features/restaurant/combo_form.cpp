/*
 * Lists the restaurant's combos as cards and adds, edits or removes them in the shared store. The
 * tab redraws from the combos, inventory and location in scope whenever one of them changes, and
 * it keeps the quantity each combo allows beside the list model. Tapping a card opens the form
 * with a copy of that combo; the form turns its fields and component lines back into a combo and
 * hands the store both the copy and the result. After a save or a removal the shared data is
 * refreshed, and the tab follows through its change signals instead of editing its own rows. The
 * dialogs and service reads are coroutines, so widgets are checked again after a wait before they
 * are used.
 */
#include "features/restaurant/combo_form.h"

#include "shared/utils/number_text.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/restaurant/menu_ingredients.h"
#include "features/restaurant/menu_rules.h"
#include "features/restaurant/menu_sheets.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Reads the combos from the service (when it can be reached), so that a
// component another computer added is in the list this save goes over.
QCoro::Task<void> readCombosNow(SharedData &data, QString bizId)
{
    // Only the combos are asked for. The shared data is refreshed only when the read reports true;
    // otherwise the save goes on with what the store already holds.
    const QList<AppDatabase::FreshList> lists{AppDatabase::FreshList::Combos};
    if (co_await data.store().readFromServiceNow(bizId, lists))
        data.refreshChanged();
}

} // namespace

CombosTab::CombosTab(SharedData &data, bool canRemove, QWidget *parent)
    : QWidget(parent), m_data(data), m_canRemove(canRemove)
{
    setObjectName(QStringLiteral("combosTab"));
    // Rows are matched by id and compared by their whole JSON, so a change to any field written
    // there, such as the price or a component, counts as a changed row. Quantities and the remove
    // right are not part of a combo, which is why they need refreshCards.
    m_model = new KeyedListModel<Combo>([](const Combo &c) { return c.id; },
                                        [](const Combo &c, int role) -> QVariant {
                                            return role == Qt::DisplayRole ? QVariant(c.name) : QVariant();
                                        },
                                        [](const Combo &a, const Combo &b) { return a.toJson() == b.toJson(); }, this);
    // The builder reads m_available and m_canRemove each time a card is made, so both must be up
    // to date before the cards are refreshed.
    m_list = new CardList(QStringLiteral("comboList"), m_model, [this](const QModelIndex &index) {
        const Combo &combo = m_model->at(index.row());
        CardContent card;
        card.lines = {{combo.name, 15, combo.active ? theme::text : theme::hint, 100, true},
                      {menurules::comboComponentsText(combo), 12, theme::slate, 100, false, false, false}};
        if (!combo.active)
            card.pill = CardPill{QStringLiteral("Hidden"), theme::ghost, theme::slate};
        // A combo without an entry counts as 0, which shows "0 available" in the error colour; 1
        // or more uses the success colour.
        const int available = m_available.value(combo.id, 0);
        card.side = {{menurules::priceText(combo.price), 15, theme::brand, 100, true},
                     {QString::number(available) + QStringLiteral(" available"), 12,
                      available > 0 ? theme::success : theme::error}};
        // Without the right to delete, the card gets no remove action, so actionTriggered has
        // nothing to send for it.
        if (m_canRemove)
            card.actions = {{QStringLiteral("remove"), QStringLiteral("🗑"), CardAction::Place::corner, theme::error, 0,
                             0, QStringLiteral("Remove ") + combo.name}};
        return card;
    });
    auto *empty = new EmptyState(QStringLiteral("🍱"), QStringLiteral("No combos yet"),
                                 QStringLiteral("Click + to bundle menu items together into one sellable combo, e.g. "
                                                "\"Classic Jumbo\"."));
    m_state = new ListStateView(m_list, empty, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_state);
    connect(m_list, &CardList::tapped, this, [this](int row) { open(m_model->at(row)); });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == u"remove")
            remove(m_model->at(row));
    });
    // Any of the three sources can alter a card: the combos give the rows, while the inventory and
    // the location only move the quantities.
    connect(&m_data.combosProvider(), &SharedValue::changed, this, &CombosTab::showList);
    // What the stock allows follows the items' figures.
    connect(&m_data.inventoryProvider(), &SharedValue::changed, this, &CombosTab::showList);
    connect(&m_data, &SharedData::effectiveLocationChanged, this, &CombosTab::showList);
    // The results are dropped and a throw is swallowed, so the tab is still built when a value
    // can't be had yet; showList reads current() instead.
    try {
        (void)m_data.combosProvider().value();
        (void)m_data.inventoryProvider().value();
    } catch (...) {
    }
    // The first fill is made by hand, since the signals connected above only report later changes.
    showList();
}

CombosTab::~CombosTab() = default;

const QList<Combo> &CombosTab::shown() const
{
    return m_model->rows();
}

// The cards are rebuilt without touching the model, because the rows themselves stay the same and
// apply would find no difference.
void CombosTab::setCanRemove(bool canRemove)
{
    if (canRemove == m_canRemove)
        return;
    m_canRemove = canRemove;
    m_list->refreshCards();
}

// The order matters: quantities are worked out first, then the rows are applied, then the cards
// are refreshed. If a sale takes a combo from 5 to 3 available, its row still compares equal, so
// only the refresh makes the card show 3.
void CombosTab::showList()
{
    // A list still loading or failed shows as no combos.
    const QList<Combo> combos = m_data.combosProvider().current();
    // Starting from empty drops the quantities of combos that have left the list.
    m_available.clear();
    const std::optional<QString> location = m_data.effectiveLocationIdProvider();
    for (const Combo &combo : combos) {
        // Each combo has its own try, so one whose quantity can't be worked out shows 0 and the
        // rest keep their real figures.
        try {
            m_available.insert(combo.id, m_data.store().comboAvailableQty(combo, location));
        } catch (...) {
            m_available.insert(combo.id, 0);
        }
    }
    m_model->apply(combos);
    m_list->refreshCards();
    m_state->showRows(m_model->rowCount());
}

// The combo is captured by value: the reference comes from a model row, which showList may replace
// while the form is open.
void CombosTab::open(const Combo &combo)
{
    runAction(this, [this, combo](QPointer<QWidget>) -> QCoro::Task<> {
        co_await restaurant::openComboForm(this, m_data, combo);
    });
}

// Asks first, then deletes by id. The combo is copied into the action because its row may change
// while the question is on screen, and the toast still needs the name afterwards.
void CombosTab::remove(const Combo &combo)
{
    runAction(this, [this, combo](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = QStringLiteral("Remove combo?");
        const QString message =
            QLatin1Char('"') + combo.name + QStringLiteral("\" will no longer be sellable. This can't be undone.");
        const QString confirm = QStringLiteral("Remove");
        if (!co_await confirmAction(this, title, message, confirm, true))
            co_return;
        // The tab may have been destroyed while the question was open; nothing is deleted then,
        // even after a yes.
        if (!self)
            co_return;
        // A failure reaches the action helper, which shows it.
        m_data.store().deleteCombo(combo.id);
        m_data.refreshAll();
        TovraToast::show(this, QLatin1Char('"') + combo.name + QStringLiteral("\" removed"), ToastType::Success);
    });
}

// With a combo given, the form is an edit prefilled from it; with nullopt it starts blank. The
// copy in m_existing is not altered while the form is open, as save compares the fields with it
// and passes it to the store as the starting point.
ComboFormSheet::ComboFormSheet(QWidget *from, SharedData &data, std::optional<Combo> existing)
    : BottomSheet(from, 0.9), m_data(data), m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("comboForm"));
    // What is typed here is not thrown away without a question.
    watchFields(true);
    checkoutui::styleSheetBody(body());
    auto *scroll = new QScrollArea(body());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("comboFormPage"));
    page->setProperty("styleScope", QStringLiteral("restaurant"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(10);
    scroll->setWidget(page);
    contentLayout()->addWidget(scroll, 1);

    layout->addWidget(ui::label(m_existing ? QStringLiteral("Edit Combo") : QStringLiteral("New Combo"),
                                QStringLiteral("sheetTitle"), page));
    auto *intro = ui::label(QStringLiteral("Bundle menu items together into one sellable combo — selling it deducts "
                                           "every component."),
                            QStringLiteral("sheetNote"), page);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_name = new QLineEdit(m_existing ? m_existing->name : QString(), page);
    m_name->setObjectName(QStringLiteral("comboNameField"));
    m_name->setPlaceholderText(QStringLiteral("Combo name (e.g. Classic Jumbo)"));
    layout->addWidget(ui::captioned(QStringLiteral("Combo Name"), m_name, page));
    m_price = new AffixField(page);
    m_price->setObjectName(QStringLiteral("comboPriceField"));
    m_price->setPrefix(QStringLiteral("₦ "));
    m_price->setAmountDigits();
    m_price->setPlaceholderText(QStringLiteral("Combo price"));
    if (m_existing)
        m_price->setText(amountFieldText(m_existing->price));
    layout->addWidget(ui::captioned(QStringLiteral("Combo Price"), m_price, page));

    auto *head = new QHBoxLayout;
    head->addWidget(ui::label(QStringLiteral("COMPONENTS"), QStringLiteral("sectionLabel"), page), 1);
    auto *add = new QPushButton(QStringLiteral("+ Add Component"), page);
    add->setObjectName(QStringLiteral("addComponentButton"));
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, &ComboFormSheet::addComponent);
    head->addWidget(add);
    layout->addLayout(head);
    m_lines = new IngredientLines(QStringLiteral("componentLines"),
                                  QStringLiteral("No components added yet — click \"+ Add Component\" above."), page);
    layout->addWidget(m_lines);
    // Each stored component is looked up by id in the current inventory. One whose item isn't
    // there gets a placeholder line built from the component itself; skipping it would make the
    // next save drop it from the combo.
    if (m_existing) {
        const QList<InventoryItem> &items = m_data.inventoryProvider().current();
        for (const ComboComponent &component : m_existing->components) {
            const auto found = std::find_if(items.cbegin(), items.cend(),
                                            [&component](const InventoryItem &i) { return i.id == component.itemId; });
            m_lines->add(found != items.cend() ? *found : menurules::placeholderItem(component), component.qty);
        }
    }

    auto *activeRow = new QHBoxLayout;
    auto *activeTexts = new QVBoxLayout;
    activeTexts->addWidget(ui::label(QStringLiteral("Active"), QStringLiteral("fieldLabel"), page));
    activeTexts->addWidget(ui::label(QStringLiteral("Off hides this combo from the Sales screen without deleting it."),
                                     QStringLiteral("sheetNote"), page));
    activeRow->addLayout(activeTexts, 1);
    m_active = new ToggleSwitch(page);
    m_active->setObjectName(QStringLiteral("comboActiveSwitch"));
    m_active->setChecked(m_existing ? m_existing->active : true);
    activeRow->addWidget(m_active);
    layout->addLayout(activeRow);
    layout->addStretch(1);

    // The button goes into the sheet's own layout, not the scrolled page, so it stays in view
    // however many components are listed.
    m_save = new AppButton(m_existing ? QStringLiteral("Save Changes") : QStringLiteral("Add Combo"),
                           AppButtonVariant::primary, body());
    m_save->setObjectName(QStringLiteral("comboSaveButton"));
    m_save->setFixedHeight(50);
    connect(m_save, &QPushButton::clicked, this, &ComboFormSheet::save);
    contentLayout()->addWidget(m_save);
    setPrimaryButton(m_save);
    setInitialFocus(m_name);
}

// The action is tied to m_lines, so self tells whether the lines still exist once the picker
// closes. A picker closed without a choice gives no item and adds nothing; a chosen one starts
// with quantity 1. If the inventory can't be read, the picker is offered an empty list.
void ComboFormSheet::addComponent()
{
    runAction(m_lines, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        QList<InventoryItem> items;
        try {
            items = m_data.inventoryProvider().value();
        } catch (...) {
        }
        const QList<InventoryItem> offered = menurules::pickerCandidates(items, m_lines->itemIds(), false);
        const QString title = QStringLiteral("Add a component");
        const QString empty = QStringLiteral("No more menu items to add (or none set up yet).");
        const IngredientPick pick = co_await pickIngredient(this, offered, title, empty, std::nullopt);
        if (self && pick.item)
            m_lines->add(*pick.item, 1);
    });
}

// Checks the fields, reads the stored combos again for an edit, builds the combo and saves it. The
// throws leave the coroutine for the action helper and the sheet stays open with what was typed,
// since finish is reached only after the store call returns.
void ComboFormSheet::save()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString name = m_name->text().trimmed();
        if (name.isEmpty())
            throw AppError(QStringLiteral("Enter the combo's name"));
        if (m_lines->count() == 0)
            throw AppError(QStringLiteral("Add at least one component"));
        // Only an edit has a stored combo to be merged with, so a new one skips the read. The
        // sheet may be closed during the wait, hence the check before its fields are used again.
        if (m_existing) {
            const QString bizId = m_existing->bizId;
            co_await readCombosNow(m_data, bizId);
            if (!self)
                co_return;
        }
        const std::optional<Business> business = m_data.businessProvider();
        if (!business)
            throw std::runtime_error("no business on this computer");
        // An edit keeps its id and creation time, so it updates the same combo; a new one gets
        // fresh values. Price text that can't be read as a number is stored as 0.
        Combo combo;
        combo.id = m_existing ? m_existing->id : generateId();
        combo.bizId = business->id;
        combo.name = name;
        // A price shown rounded keeps its stored value while its text is
        // as the form showed it.
        combo.price = m_existing && m_price->text() == amountFieldText(m_existing->price)
                          ? m_existing->price
                          : menurules::number(m_price->text()).value_or(0);
        combo.active = m_active->isChecked();
        // Name and unit are copied from the item beside its id, so a component can still be shown
        // when its item is no longer in the inventory.
        for (int i = 0; i < m_lines->count(); ++i) {
            const InventoryItem &item = m_lines->itemAt(i);
            ComboComponent component;
            component.itemId = item.id;
            component.name = item.name;
            component.unit = item.unit;
            component.qty = m_lines->qtyAt(i);
            combo.components << component;
        }
        // Lines left as they were keep the components as stored (an item
        // renamed since does not count as a change of the combo).
        if (m_existing && menurules::sameLines(combo.components, m_existing->components))
            combo.components = m_existing->components;
        combo.createdAt = m_existing ? m_existing->createdAt : nowLocal();
        // Only what was changed here goes over the combo as stored now: a
        // price or a removal another computer saved meanwhile stays.
        m_data.store().saveComboDetails(m_existing, combo);
        // Refreshed before the sheet is checked, because the combo is already stored and the other
        // screens need it even if the form has gone.
        m_data.refreshAll();
        if (!self)
            co_return;
        finish(true);
        TovraToast::show(this,
                         QLatin1Char('"') + name
                             + (m_existing ? QStringLiteral("\" updated!") : QStringLiteral("\" added!")),
                         ToastType::Success);
    },
              m_save);
}

namespace restaurant {

// Returns at once without a parent widget. Otherwise it waits until the sheet is closed and then
// disposes of it, so callers never own the sheet.
QCoro::Task<void> openComboForm(QWidget *from, SharedData &data, std::optional<Combo> existing)
{
    if (!from)
        co_return;
    auto *sheet = new ComboFormSheet(from, data, std::move(existing));
    co_await sheet->open();
    // Deletion is left to the event loop because save still uses the sheet after finish, for the
    // toast and its wording.
    sheet->deleteLater();
}

} // namespace restaurant
