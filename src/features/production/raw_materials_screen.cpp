/*
 * Lists a business's raw materials with a search, and takes in deliveries through a bottom sheet.
 * The page copies the provider's rows, filtered by the search text, into a list model; a tapped
 * row opens the sheet for a restock, and the bar action opens it for a new material. The sheet
 * turns its fields into a plan, writes the material, the delivery and the supplier mark in one
 * transaction, then refreshes the shared data. The page redraws when its provider signals a
 * change. Page and sheet both hold a reference to the shared data, which has to outlive them.
 */
#include "features/production/raw_materials_screen.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/accounts/supplier_sheet.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/stock_sheets.h"
#include "features/production/production_pages.h"
#include "features/production/production_parts.h"
#include "features/production/production_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QAction>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Makes a new widget on each call, because showList hands one to the state view every time it gets
// as far as showing rows.
EmptyState *noMaterials()
{
    auto *empty = new EmptyState(QStringLiteral("📥"), QStringLiteral("No raw materials yet"),
                                 QStringLiteral("Click \"Receive Material\" below to log the raw materials your business "
                                                "buys."));
    empty->setObjectName(QStringLiteral("rawMaterialsEmpty"));
    return empty;
}

// For the case where materials exist but the search text leaves none of them.
EmptyState *noMaterialMatches()
{
    auto *empty = new EmptyState(QStringLiteral("🔍"), QStringLiteral("No matches"),
                                 QStringLiteral("Try a different search term."));
    empty->setObjectName(QStringLiteral("rawMaterialsNoMatch"));
    return empty;
}

// The switch has no default, so a compiler can warn when a new level is added without a colour. A
// level in stock gets the ordinary text colour.
QRgb levelColour(production::StockLevel level)
{
    switch (level) {
    case production::StockLevel::out:
        return theme::error;
    case production::StockLevel::low:
        return theme::accent;
    case production::StockLevel::inStock:
        break;
    }
    return theme::text;
}

} // namespace

RawMaterialsScreen::RawMaterialsScreen(SharedData &data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("rawMaterialsScreen"));
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("prColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(10);

    m_searchField = checkoutui::searchField(QStringLiteral("rawMaterialSearch"), QStringLiteral("Search raw materials…"),
                                            column);
    // The text is kept in a member because showList also runs when the provider changes and must
    // then filter by the same search.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        showList();
    });
    layout->addWidget(m_searchField);

    m_model = new KeyedListModel<InventoryItem>([](const InventoryItem &i) { return i.id; },
                                                [](const InventoryItem &i, int role) -> QVariant {
                                                    return role == Qt::DisplayRole ? QVariant(i.name) : QVariant();
                                                },
                                                {}, this);
    m_list = new CardList(QStringLiteral("rawMaterialList"), m_model, [this](const QModelIndex &index) {
        const InventoryItem &m = m_model->at(index.row());
        // Worked out once from the quantity and the material's own alert threshold, then used for
        // both the colour and the label, so the two cannot disagree.
        const production::StockLevel level = production::stockLevel(m.qty, m.lowAlert);
        CardContent card;
        card.lines.append({m.name, 15, theme::text, 100, true, false, false});
        card.lines.append({formatNaira(m.costPrice) + QStringLiteral(" / ") + m.unit, 12, theme::slate});
        card.side.append({production::unitsText(m.qty, m.unit), 15, levelColour(level), 100, true});
        // A level with an empty label adds no second line, which leaves the quantity alone on that
        // side.
        if (const QString label = production::stockLabel(level); !label.isEmpty())
            card.side.append({label, 11, levelColour(level), 100, true});
        // The permission is read while the card is built. With nobody signed in, or without the
        // right to delete, the card has no remove button.
        const auto &user = m_data.currentUserProvider();
        if (user && user->canDeleteRawMaterial()) {
            card.actions.append({QStringLiteral("delete"), QStringLiteral("🗑"), CardAction::Place::corner,
                                 theme::error, 0, 0, QStringLiteral("Remove")});
        }
        return card;
    });
    m_state = new ListStateView(m_list, noMaterials());
    connect(m_state, &ListStateView::retryRequested, this, [this] { m_data.inventoryProvider().invalidate(); });
    layout->addWidget(m_state, 1);

    ScreenPage *page = prodparts::page(this, QStringLiteral("Raw Materials"), m_data, column);
    QAction *receiveAction = page->addBarAction(QStringLiteral("receiveMaterialAction"),
                                                QStringLiteral("+ Receive Material"),
                                                QStringLiteral("Receive Material"));
    // No item means a new material; a tap on a row passes its item and so means a restock.
    connect(receiveAction, &QAction::triggered, this, [this] { receive(std::nullopt); });

    connect(m_list, &CardList::tapped, this, [this](int row) { receive(m_model->at(row)); });
    connect(m_list, &CardList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == u"delete")
            remove(m_model->at(row));
    });
    // Connected before the first value() call, so a change set off by that call reaches showList.
    connect(&m_data.rawMaterialsProvider(), &SharedValue::changed, this, &RawMaterialsScreen::showList);
    // The rows do not depend on the user but their remove buttons do, so rebuilding the cards is
    // enough and the model is left alone.
    connect(&m_data, &SharedData::currentUserChanged, this, [this] { m_list->refreshCards(); });
    (void)m_data.rawMaterialsProvider().value();
    showList();
}

RawMaterialsScreen::~RawMaterialsScreen() = default;

// These are the rows left after the search, not all materials. The next showList may change them.
const QList<InventoryItem> &RawMaterialsScreen::shown() const
{
    return m_model->rows();
}

// Tests the full list, not the filtered one, for failure and loading, so a search without matches
// is not mistaken for a list that has yet to arrive.
void RawMaterialsScreen::showList()
{
    auto &materials = m_data.rawMaterialsProvider();
    const QList<InventoryItem> &all = materials.current();
    // With no materials there is nothing to search, so the field is hidden; its text still applies
    // when materials appear.
    m_searchField->setVisible(!all.isEmpty());
    m_model->apply(production::matchingMaterials(all, m_search));
    m_list->refreshCards();
    if (all.isEmpty() && materials.status() == LoadStatus::failed) {
        m_state->showFailed(QStringLiteral("The raw materials could not be read: ") + materials.error());
        return;
    }
    if (all.isEmpty() && materials.status() == LoadStatus::loading) {
        m_state->showLoading();
        return;
    }
    // Picks the text for an empty view: with no materials at all it invites the user to receive
    // one, while 8 materials of which none match the search give "No matches".
    m_state->setEmptyState(all.isEmpty() ? noMaterials() : noMaterialMatches());
    m_state->showRows(m_model->rowCount());
}

// The optional item is copied into the action, so later changes to the model's rows do not affect
// the open sheet.
void RawMaterialsScreen::receive(const std::optional<InventoryItem> &item)
{
    runAction(this, [this, item](QPointer<QWidget>) -> QCoro::Task<> {
        (void)co_await production::openReceiveRawMaterial(this, m_data, item);
    });
}

// Archives the material after a confirmation; the item is copied first because the caller's
// reference points into the model.
void RawMaterialsScreen::remove(const InventoryItem &item)
{
    runAction(m_list, [this, item](QPointer<QWidget> self) -> QCoro::Task<> {
        // The texts are named locals so that they live in the coroutine's frame and remain valid
        // while the dialog is awaited.
        const QString title = QStringLiteral("Remove raw material?");
        const QString message = QLatin1Char('"') + item.name
                                + QStringLiteral("\" will be hidden from this list. Its history stays in the audit log "
                                                 "— this is not permanent.");
        const QString confirm = QStringLiteral("Remove");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        if (!self || !yes)
            co_return;
        // Read after the dialog closes, so the archive entry carries whoever is signed in at that
        // moment. With no user, nothing is archived.
        const auto user = m_data.currentUserProvider();
        if (!user)
            co_return;
        m_data.store().archiveInventoryItem(item.id, user->id, user->name);
        // Comes after the write so that the shared data can pick it up. If archiving throws,
        // neither this nor the success message is reached.
        m_data.refreshChanged();
        TovraToast::show(this, QLatin1Char('"') + item.name + QStringLiteral("\" removed"), ToastType::Success);
    });
}

// --- the receive sheet ---------------------------------------------------------

ReceiveRawMaterialSheet::ReceiveRawMaterialSheet(QWidget *from, SharedData &data, std::optional<InventoryItem> item)
    : BottomSheet(from, 0.85), m_data(data), m_item(std::move(item))
{
    setObjectName(QStringLiteral("receiveRawMaterialSheet"));
    watchFields(true);
    // The absence of an item is what makes this a new material; save() applies the same test
    // again.
    const bool isNew = !m_item;
    QVBoxLayout *column = prodparts::sheetColumn(this);
    QWidget *host = column->parentWidget();
    column->addWidget(ui::label(isNew ? QStringLiteral("Receive Raw Material") : QStringLiteral("Restock ") + m_item->name,
                                QStringLiteral("sheetTitle"), host));

    // Every field keeps a label above it: a pre-filled value ("5") means
    // nothing once its hint is gone.
    const auto section = [host, column](const QString &text) {
        column->addWidget(ui::label(text, QStringLiteral("prSection"), host));
    };
    const std::optional<Business> &business = m_data.businessProvider();
    const production::MaterialHints hints = production::materialHints(business ? business->type : QString());
    section(QStringLiteral("Material name"));
    m_name = prodparts::field(QStringLiteral("materialName"), hints.name, host);
    m_name->setText(m_item ? m_item->name : QString());
    // A restock shows the name but locks it. Unit and alert stay editable, since they are details
    // of the same material.
    m_name->setReadOnly(!isNew);
    m_name->setEnabled(isNew);
    column->addWidget(m_name);

    section(QStringLiteral("Unit"));
    m_unit = prodparts::field(QStringLiteral("materialUnit"), hints.unit, host);
    m_unit->setText(m_item ? m_item->unit : QString());
    column->addWidget(m_unit);

    auto *pair = new QGridLayout;
    pair->setHorizontalSpacing(10);
    pair->setVerticalSpacing(10);
    // On a restock the quantity may be left out, which lets the sheet be used just to correct
    // details; save() then adds no delivery.
    const QString qtyHint = isNew ? QStringLiteral("Qty received") : QStringLiteral("Qty received (optional)");
    m_qty = prodparts::field(QStringLiteral("materialQty"), qtyHint, host, true);
    // Not pre-filled on a restock, unlike the unit and the alert.
    m_cost = prodparts::moneyField(QStringLiteral("materialCost"), QStringLiteral("Cost per unit"), host);
    pair->addWidget(ui::label(qtyHint, QStringLiteral("prSection"), host), 0, 0);
    pair->addWidget(ui::label(QStringLiteral("Cost per unit"), QStringLiteral("prSection"), host), 0, 1);
    pair->addWidget(m_qty, 1, 0);
    pair->addWidget(m_cost, 1, 1);
    pair->setColumnStretch(0, 1);
    pair->setColumnStretch(1, 1);
    column->addLayout(pair);

    section(QStringLiteral("Low stock alert"));
    m_lowAlert = prodparts::field(QStringLiteral("materialLowAlert"), QStringLiteral("Low stock alert"), host, true);
    // A restock starts from the material's own threshold, a new material from 5.
    m_lowAlert->setText(m_item ? QString::number(m_item->lowAlert) : QStringLiteral("5"));
    column->addWidget(m_lowAlert);

    section(QStringLiteral("Supplier"));
    auto *supplierRow = new QHBoxLayout;
    supplierRow->setSpacing(8);
    m_supplier = new QComboBox(host);
    m_supplier->setObjectName(QStringLiteral("materialSupplier"));
    m_supplier->setPlaceholderText(QStringLiteral("Supplier (optional)"));
    m_supplier->setAccessibleName(QStringLiteral("Supplier (optional)"));
    supplierRow->addWidget(m_supplier, 1);
    auto *newSupplier = new QPushButton(QStringLiteral("+ New"), host);
    newSupplier->setObjectName(QStringLiteral("newSupplierButton"));
    newSupplier->setProperty("kind", QStringLiteral("prText"));
    // Stops Qt from treating this as a button that Enter may press in a dialog; Enter belongs to
    // the save button.
    newSupplier->setAutoDefault(false);
    newSupplier->setCursor(Qt::PointingHandCursor);
    supplierRow->addWidget(newSupplier);
    column->addLayout(supplierRow);

    m_save = new AppButton(isNew ? QStringLiteral("Add Material") : QStringLiteral("Save"), AppButtonVariant::accent,
                           host);
    m_save->setObjectName(QStringLiteral("materialSave"));
    m_save->setButtonHeight(46);
    column->addWidget(m_save);
    column->addWidget(prodparts::cancelButton(this, host));
    column->addStretch(1);
    setPrimaryButton(m_save);
    // A restock starts at the quantity, because its name field is disabled and could not take the
    // focus.
    setInitialFocus(isNew ? static_cast<QWidget *>(m_name) : m_qty);

    connect(m_save, &QPushButton::clicked, this, &ReceiveRawMaterialSheet::save);
    connect(newSupplier, &QPushButton::clicked, this, [this] {
        // The result is not used: a new supplier reaches the combo box through the provider's
        // change signal, and the user still has to pick it.
        runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
            (void)co_await openSupplierSheet(this, m_data);
        });
    });
    connect(&m_data.suppliersProvider(), &SharedValue::changed, this, &ReceiveRawMaterialSheet::fillSuppliers);
    (void)m_data.suppliersProvider().value();
    fillSuppliers();
}

// Rebuilds the combo box while keeping the user's choice. The choice is remembered by supplier id,
// so it survives both a rename and a new sort position.
void ReceiveRawMaterialSheet::fillSuppliers()
{
    // Must be read before clear(), which drops the current entry along with its id.
    const QString chosen = m_supplier->currentData().toString();
    QList<Supplier> suppliers = m_data.suppliersProvider().current();
    // Sorts a local copy, so the provider's own order is untouched. The stable sort keeps
    // suppliers with equal names in the order they came.
    std::stable_sort(suppliers.begin(), suppliers.end(),
                     [](const Supplier &a, const Supplier &b) { return a.name < b.name; });
    m_supplier->clear();
    for (const Supplier &s : suppliers)
        m_supplier->addItem(s.name, s.id);
    // An index of -1 means no selection and shows the placeholder. It is also what findData
    // returns when the chosen supplier is no longer in the list.
    m_supplier->setCurrentIndex(chosen.isEmpty() ? -1 : m_supplier->findData(chosen));
}

// Runs in a fixed order: build the plan, settle a name already in use, write in one transaction,
// refresh the shared data, close the sheet. Nothing is written before the transaction, so leaving
// earlier has nothing to undo.
void ReceiveRawMaterialSheet::save()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const bool isNew = !m_item;
            // One instant serves the plan, the delivery and the supplier mark, so their times
            // agree.
            const DateTime now = nowLocal();
            const auto &business = m_data.businessProvider();
            const QString bizId = business ? business->id : QString();
            const production::ReceiveFields fields{m_name->text(), m_unit->text(), m_qty->text(), m_cost->text(),
                                                   m_lowAlert->text()};
            // What cannot be saved is refused before anything is written.
            production::ReceivePlan plan = production::receivePlan(m_item, fields, bizId, now);
            // Read before the question below, because the combo box can be refilled while that
            // question is open.
            const QString supplierId = m_supplier->currentData().toString();
            // A name already in use offers that material: recipes and runs
            // use it, so a second one would hold stock never cooked.
            bool toExisting = false;
            // A restock already knows its material, so only a new one is looked up. With no
            // business the lookup is skipped and the save fails in the block below.
            if (isNew && business) {
                std::optional<InventoryItem> existing;
                try {
                    existing = m_data.store().findRawMaterialByName(bizId, plan.item.name);
                } catch (...) {
                    throw AppError(QStringLiteral("Failed."));
                }
                if (existing) {
                    auto asking = inventory::askAboutExistingItem(this, *existing);
                    const inventory::ExistingItemAnswer answer = co_await asking;
                    // Cancel, or a sheet that has closed meanwhile, ends here with nothing
                    // written. Any answer other than cancel or addToExisting carries on and
                    // creates a separate material.
                    if (!self || answer == inventory::ExistingItemAnswer::cancel)
                        co_return;
                    if (answer == inventory::ExistingItemAnswer::addToExisting) {
                        toExisting = true;
                        // Only the item is swapped; quantity and cost stay as typed. Entering
                        // "Flour", 10 at 500, and accepting the stored Flour sends a delivery of
                        // 10 at 500 to the stored id, while the typed unit and alert are dropped.
                        plan.item = *existing;
                    }
                }
            }
            try {
                // Thrown inside the try so that a missing business takes the same route as a
                // failed write.
                if (!business)
                    throw std::runtime_error("no business");
                AppDatabase &store = m_data.store();
                // The material, its delivery and the supplier mark belong together: commit is the
                // last step, and an exception on the way skips it.
                Transaction tx(store);
                if (toExisting) {
                    // Only the delivery: the material keeps its unit and alert.
                } else if (isNew) {
                    store.upsertInventoryItem(plan.item);
                } else {
                    // The fields changed here over the material as stored
                    // now: what a delivery, a run or a pull did to its
                    // quantity, cost or any field left alone since its row
                    // was tapped stays.
                    const auto &user = m_data.currentUserProvider();
                    // Takes both the item as it was when the sheet opened and the edited one,
                    // since the difference between them shows what the user changed. The result
                    // replaces the plan's item, so the steps below work with what the store
                    // returned.
                    plan.item = store.saveItemDetails(*m_item, plan.item,
                                                      user ? std::optional<QString>(user->id) : std::nullopt,
                                                      user ? std::optional<QString>(user->name) : std::nullopt);
                }
                // A plan with quantity 0, such as a restock that only moves the alert from 5 to 8,
                // adds no delivery and leaves the supplier unmarked.
                if (plan.qty > 0) {
                    InventoryBatch batch;
                    batch.id = generateId();
                    // Needs the branches above to be finished, because the plan's item may by now
                    // be the existing material and not the typed one.
                    batch.itemId = plan.item.id;
                    batch.qty = plan.qty;
                    batch.costPrice = plan.cost;
                    batch.createdAt = now;
                    batch.updatedAt = now;
                    store.addBatch(batch);
                    if (!supplierId.isEmpty())
                        store.markSupplierOrdered(supplierId, now);
                }
                tx.commit();
            } catch (...) {
                // The refresh runs on failure too, so the screens follow what the store really
                // holds. The user then gets one general message in place of the underlying error.
                m_data.refreshChanged();
                throw AppError(QStringLiteral("Failed."));
            }
            m_data.refreshChanged();
            // The data is already saved at this point; a sheet that is gone only misses the
            // closing steps.
            if (!self)
                co_return;
            // Read again because the delivery was added after the plan's item was set. If the
            // store returns nothing, the plan's item stands in. This must precede finish, since
            // the opener collects the saved item once the sheet closes.
            m_saved = m_data.store().getInventoryItemById(plan.item.id).value_or(plan.item);
            finish(true);
            // A delivery added to an existing material is reported as a restock, even though the
            // sheet was opened for a new one.
            TovraToast::show(this, production::receivedMessage(isNew && !toExisting, plan), ToastType::Success);
            co_return;
        },
        m_save);
}

namespace production {

// Opens the sheet, waits for it to close and returns the material as stored, or nothing if it was
// dismissed without saving.
QCoro::Task<std::optional<InventoryItem>> openReceiveRawMaterial(QWidget *from, SharedData &data,
                                                                 std::optional<InventoryItem> item)
{
    auto *sheet = new ReceiveRawMaterialSheet(from, data, std::move(item));
    const bool saved = co_await sheet->open();
    // Copied out while the sheet still exists, because the member goes away with it.
    std::optional<InventoryItem> stored = saved ? sheet->saved() : std::nullopt;
    // Deferred, not an immediate delete: save() still uses the sheet to show its message after
    // finish(true) has ended the wait above.
    sheet->deleteLater();
    co_return stored;
}

} // namespace production
