/*
 * Lets staff prepare and store new units of an item, edit one unit, and view a unit with its
 * history and the actions its status allows. The functions at the end open the add and detail
 * sheets, wait for them to close and then delete them; the detail sheet itself opens the edit
 * sheet and the transfer. Saves run inside runAction and report failure by throwing AppError.
 * After store writes or an await, the weak `self` pointer is tested before the sheet is used
 * again, as it may be gone by then.
 */
#include "features/inventory/device_unit_sheets.h"
#include "shared/utils/number_text.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/checkout/device_spec_rows.h"
#include "features/inventory/detail_widgets.h"
#include "features/inventory/stock_sheets.h"
#include "features/inventory/transfer_stock_sheet.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Without a signed-in user the id is absent, not an empty text, so the two cases stay distinct for
// the store.
std::optional<QString> staffIdOf(const std::optional<AppUser> &user)
{
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

std::optional<QString> staffNameOf(const std::optional<AppUser> &user)
{
    return user ? std::optional<QString>(user->name) : std::nullopt;
}

// The spec presets as chips ("+ RAM" ... "+ Custom spec") that add a row.
QWidget *specChips(QWidget *parent, SpecRowsEditor *editor)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    QStringList names = stockdetail::specPresets();
    // The empty name stands for the custom chip and comes last. It selects the "+ Custom spec"
    // caption and later adds a row without a name.
    names << QString();
    for (const QString &name : names) {
        auto *chip = new QPushButton(name.isEmpty() ? QStringLiteral("+ Custom spec") : QStringLiteral("+ ") + ui::literalCaption(name), row);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setProperty("specName", name);
        chip->setCursor(Qt::PointingHandCursor);
        // A preset whose key is already among the rows adds nothing, so two taps on the same chip
        // leave one row. The custom chip skips that test and adds a row on each tap. The editor is
        // the connection's context, so a chip cannot call an editor that has been destroyed.
        QObject::connect(chip, &QPushButton::clicked, editor, [editor, name] {
            if (!name.isEmpty() && specrows::hasKey(editor->rows(), name))
                return;
            editor->addRow(name);
        });
        line->addWidget(chip);
    }
    line->addStretch(1);
    return row;
}

AffixField *nairaField(const QString &name, const QString &hint, QWidget *parent)
{
    auto *field = new AffixField(parent);
    field->setObjectName(name);
    field->setPrefix(QStringLiteral("₦ "));
    field->setAmountDigits();
    field->setPlaceholderText(hint);
    return field;
}

QLineEdit *plainField(const QString &name, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

DeviceSpecs specsOf(const SpecRowsEditor *editor)
{
    return specrows::toSpecs(editor->rows());
}

// A scrolling column under the handle, scoped to the stock rules.
QVBoxLayout *scrollingColumn(BottomSheet *sheet, const QString &name)
{
    QVBoxLayout *list = nullptr;
    QScrollArea *scroll = checkoutui::scrollList(name, 10, sheet->body(), &list);
    scroll->widget()->setProperty("styleScope", QStringLiteral("inventory"));
    // The stretch gives the scroll area the sheet's spare height, so buttons added to
    // contentLayout() afterwards stay below it and do not scroll. Callers take the parentWidget()
    // of the returned layout as the parent for their widgets.
    sheet->contentLayout()->addWidget(scroll, 1);
    return list;
}

} // namespace

// ---- add units ------------------------------------------------------------

AddUnitsSheet::AddUnitsSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item)
    : BottomSheet(from, sheetShare::deviceCapture), m_args(args), m_item(item)
{
    setObjectName(QStringLiteral("addUnitsSheet"));
    watchFields(true);
    checkoutui::styleSheetBody(body());
    // New units go where the application is scoped, unless that is a warehouse.
    if (const std::optional<QString> here = m_args.data->effectiveLocationIdProvider()) {
        // A location id that is not in the list leaves this false, so it is still taken as the
        // target. For a warehouse, or with no scoped location, m_target keeps its initial value,
        // and addToList() passes that on.
        bool warehouse = false;
        for (const Location &l : m_args.data->allLocationsProvider().value()) {
            if (l.id == *here)
                warehouse = l.isWarehouse();
        }
        if (!warehouse)
            m_target = here;
    }

    QVBoxLayout *column = scrollingColumn(this, QStringLiteral("addUnitsScroll"));
    QWidget *host = column->parentWidget();
    column->addWidget(ui::label(QStringLiteral("Add Units — ") + item.name, QStringLiteral("sheetTitle"), host));
    column->addWidget(ui::label(QStringLiteral("Scan or type each serial, then \"+ Add to List\""),
                                QStringLiteral("sheetSubtitle"), host));
    m_serial = plainField(QStringLiteral("unitSerial"), QStringLiteral("Serial number"), host);
    m_model = plainField(QStringLiteral("unitModel"), QStringLiteral("Model number (optional)"), host);
    column->addWidget(m_serial);
    column->addWidget(m_model);
    m_condition = new SegmentToggle({QStringLiteral("New"), QStringLiteral("Refurbished"), QStringLiteral("Used")},
                                    QStringLiteral("New"), host);
    m_condition->setObjectName(QStringLiteral("unitCondition"));
    // Feeds the reported choice back into the toggle, so that selected(), which addToList() reads,
    // gives the option last picked.
    connect(m_condition, &SegmentToggle::changed, m_condition, &SegmentToggle::setSelected);
    column->addWidget(m_condition);
    column->addWidget(detailui::section(QStringLiteral("SPECS"), host));
    m_specs = new SpecRowsEditor(host);
    column->addWidget(m_specs);
    column->addWidget(specChips(host, m_specs));

    auto *prices = new QHBoxLayout;
    m_cost = nairaField(QStringLiteral("unitCost"), QStringLiteral("Cost"), host);
    m_sell = nairaField(QStringLiteral("unitSell"), QStringLiteral("Sell"), host);
    // Offers the item's own price as a start. A price of 0 leaves the field empty with its hint
    // showing, so nobody has to delete a 0 first.
    if (item.costPrice > 0)
        m_cost->setText(stockdetail::priceText(item.costPrice));
    if (item.sellingPrice > 0)
        m_sell->setText(stockdetail::priceText(item.sellingPrice));
    prices->addWidget(m_cost);
    prices->addWidget(m_sell);
    column->addLayout(prices);

    auto *add = new AppButton(QStringLiteral("+ Add to List"), AppButtonVariant::ghost, host);
    add->setObjectName(QStringLiteral("unitAddToList"));
    add->setButtonHeight(42);
    connect(add, &QPushButton::clicked, this, &AddUnitsSheet::addToList);
    column->addWidget(add);

    // The prepared units get a host and a layout of their own, because showList() clears that
    // layout each time. If they sat directly in `column`, the clearing would take the form's
    // fields with it.
    auto *preparedHost = new QWidget(host);
    m_prepared = new QVBoxLayout(preparedHost);
    m_prepared->setContentsMargins(0, 0, 0, 0);
    m_prepared->setSpacing(8);
    column->addWidget(preparedHost);
    column->addStretch(1);

    auto *bar = new QHBoxLayout;
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    cancel->setObjectName(QStringLiteral("unitsCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    // Created without a caption; showList() sets it, beginning with "Save All (0)".
    m_save = new AppButton(QString(), AppButtonVariant::accent, body());
    m_save->setObjectName(QStringLiteral("unitsSaveAll"));
    connect(m_save, &QPushButton::clicked, this, &AddUnitsSheet::saveAll);
    bar->addWidget(cancel, 1);
    bar->addWidget(m_save, 2);
    contentLayout()->addLayout(bar);
    setInitialFocus(m_serial);
    // Has to come after m_prepared and m_save are set, since showList() uses both.
    showList();
}

// Puts the form's values in the list of prepared units; nothing is stored yet. Only the serial and
// the model are cleared afterwards. Condition, specs and prices stay, so a run of alike units
// needs just a new serial each time, and the focus goes back to that field for the next scan.
void AddUnitsSheet::addToList()
{
    stockdetail::AddUnitsList::Entry entry{m_serial->text(), m_model->text(), m_condition->selected(),
                                           specsOf(m_specs), m_cost->text(), m_sell->text()};
    // A refused entry returns before anything is cleared, so what was typed stays in the form.
    if (!m_list.add(entry, m_item, m_target, nowLocal())) {
        TovraToast::show(this, QStringLiteral("Enter or scan a serial number"), ToastType::Error);
        return;
    }
    m_serial->clear();
    m_model->clear();
    m_serial->setFocus();
    showList();
}

// Prepared units are no longer in the form's fields, so they are counted on their own. With three
// units prepared and one stored before a failure, two still wait and the answer is true even if
// the fields are unchanged.
bool AddUnitsSheet::hasUnsavedChanges() const
{
    const QList<DeviceUnit> &units = m_list.units();
    const bool waiting = std::any_of(units.cbegin(), units.cend(),
                                     [this](const DeviceUnit &unit) { return !m_list.isStored(unit.id); });
    return waiting || fieldsChanged();
}

// Redraws the list from m_list and must be called after each change to it, as the save button's
// count is set here too. With an empty list only the button is updated and the heading is left
// out.
void AddUnitsSheet::showList()
{
    ui::clearLayout(m_prepared);
    const QList<DeviceUnit> &units = m_list.units();
    m_save->setText(QStringLiteral("Save All (%1)").arg(units.size()));
    if (units.isEmpty())
        return;
    QWidget *host = m_prepared->parentWidget();
    m_prepared->addWidget(detailui::section(QStringLiteral("%1 UNIT(S) READY").arg(units.size()), host));
    for (int i = 0; i < units.size(); ++i) {
        const DeviceUnit &unit = units.at(i);
        auto *card = new QFrame(host);
        card->setObjectName(QStringLiteral("deviceCard"));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 8, 8);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(ui::label(unit.serialNo, QStringLiteral("rowTitle"), card));
        text->addWidget(ui::label(stockdetail::preparedUnitLine(unit), QStringLiteral("rowSub"), card));
        if (!unit.specs.isEmpty())
            text->addWidget(ui::label(stockdetail::specsLine(unit.specs), QStringLiteral("rowSub"), card));
        row->addLayout(text, 1);
        auto *remove = new QPushButton(QStringLiteral("×"), card);
        remove->setObjectName(QStringLiteral("removeRow"));
        // Captures the unit's id, not its index or the `unit` reference. The position is looked up
        // at the tap and the loop ends right after the removal, because the indexes behind it
        // shift: with three units, removing index 0 turns index 2 into 1.
        connect(remove, &QPushButton::clicked, this, [this, id = unit.id] {
            for (int j = 0; j < m_list.units().size(); ++j) {
                if (m_list.units().at(j).id == id) {
                    m_list.remove(j);
                    break;
                }
            }
            showList();
        });
        row->addWidget(remove);
        m_prepared->addWidget(card);
    }
}

// Stores the units one by one, each marked as soon as its own write succeeds. If the second of
// three fails, the first stays stored and marked, the third is not tried, and the sheet remains
// open; the next tap goes through the two that are still pending.
void AddUnitsSheet::saveAll()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            if (m_list.units().isEmpty())
                throw AppError(QStringLiteral("Add at least one unit first"));
            const std::optional<AppUser> user = m_args.data->currentUserProvider();
            // Units stored by an earlier, failed attempt are not stored again.
            for (const DeviceUnit &unit : m_list.pending()) {
                try {
                    m_args.store->addDeviceUnit(unit, staffIdOf(user), staffNameOf(user));
                } catch (const std::exception &) {
                    // Ends the loop at the first failure and replaces the store's own text with
                    // one message for the user.
                    throw AppError(QStringLiteral("Failed to save units."));
                }
                // Must follow the write directly. Marked earlier, a unit that failed would be
                // skipped by the next attempt; left unmarked, a stored one would be written twice.
                m_list.markStored(unit.id);
            }
            m_args.data->refreshChanged();
            if (!self)
                co_return;
            // Counts the whole list, not just this attempt's units: if one unit was stored before
            // a failure and two now, the message speaks of three.
            const QString done =
                QStringLiteral("%1 added to %2!").arg(countedNoun(m_list.units().size(), QStringLiteral("unit")), m_item.name);
            // The window is fetched while the sheet is still open, and the toast is shown on it,
            // not on the sheet that finish() closes.
            QWidget *window = this->window();
            finish(true);
            TovraToast::show(window, done, ToastType::Success);
            co_return;
        },
        m_save);
}

// ---- edit unit ------------------------------------------------------------

EditUnitSheet::EditUnitSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item, const DeviceUnit &unit)
    : BottomSheet(from, sheetShare::deviceCapture), m_args(args), m_unit(unit), m_conditionValue(unit.condition)
{
    setObjectName(QStringLiteral("editUnitSheet"));
    watchFields(true);
    checkoutui::styleSheetBody(body());
    QVBoxLayout *column = scrollingColumn(this, QStringLiteral("editUnitScroll"));
    QWidget *host = column->parentWidget();
    column->addWidget(ui::label(QStringLiteral("Edit Unit — ") + item.name, QStringLiteral("sheetTitle"), host));
    m_serial = plainField(QStringLiteral("editUnitSerial"), QStringLiteral("Serial number"), host);
    m_serial->setText(unit.serialNo);
    m_model = plainField(QStringLiteral("editUnitModel"), QStringLiteral("Model number (optional)"), host);
    m_model->setText(unit.modelNo);
    column->addWidget(m_serial);
    column->addWidget(m_model);
    // The options are in lower case here, as they are compared with and saved as the unit's
    // condition text. m_conditionValue starts as the unit's own text and changes only when an
    // option is picked, so a condition outside these three survives a save that does not touch it.
    m_condition = new SegmentToggle({QStringLiteral("new"), QStringLiteral("refurbished"), QStringLiteral("used")},
                                    unit.condition, host);
    m_condition->setObjectName(QStringLiteral("editUnitCondition"));
    connect(m_condition, &SegmentToggle::changed, this, [this](const QString &option) {
        m_condition->setSelected(option);
        m_conditionValue = option;
    });
    column->addWidget(m_condition);
    column->addWidget(detailui::section(QStringLiteral("SPECS"), host));
    m_specs = new SpecRowsEditor(host);
    for (const auto &spec : unit.specs)
        m_specs->addRow(spec.first, spec.second);
    column->addWidget(m_specs);
    column->addWidget(specChips(host, m_specs));
    auto *prices = new QHBoxLayout;
    // Keeps the price texts as first shown. save() hands them to typedPrice() together with the
    // current text and the stored price, so that an untouched field can be told from an edited
    // one.
    m_costOpened = stockdetail::priceText(unit.costPrice);
    m_sellOpened = stockdetail::priceText(unit.sellingPrice);
    m_cost = nairaField(QStringLiteral("editUnitCost"), QStringLiteral("Cost"), host);
    m_cost->setText(m_costOpened);
    m_sell = nairaField(QStringLiteral("editUnitSell"), QStringLiteral("Sell"), host);
    m_sell->setText(m_sellOpened);
    prices->addWidget(m_cost);
    prices->addWidget(m_sell);
    column->addLayout(prices);
    column->addStretch(1);

    m_save = checkoutui::addPrimaryButton(this, QStringLiteral("Save Changes"), QStringLiteral("editUnitSave"));
    connect(m_save, &QPushButton::clicked, this, &EditUnitSheet::save);
    checkoutui::addCloseButton(this, QStringLiteral("Cancel"), QStringLiteral("editUnitCancel"));
    setInitialFocus(m_serial);
}

// Writes the form over the stored unit inside one transaction. A blank serial is refused before
// the transaction starts, and a failure within it reaches the user as a single message with the
// sheet still open.
void EditUnitSheet::save()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            if (m_serial->text().trimmed().isEmpty())
                throw AppError(QStringLiteral("Enter or scan a serial number"));
            const std::optional<AppUser> user = m_args.data->currentUserProvider();
            try {
                // The form's fields over the unit as stored now: a sale, a
                // transfer or a pull since the sheet opened stays.
                Transaction tx(*m_args.store);
                // Read within the transaction, so the update builds on the same state it replaces.
                // If the store no longer returns the unit, the copy from when the sheet was opened
                // is the base.
                const DeviceUnit stored = m_args.store->getDeviceUnitById(m_unit.id).value_or(m_unit);
                const DeviceUnit edited = stockdetail::editedUnit(
                    stored, m_serial->text(), m_model->text(), m_conditionValue, specsOf(m_specs),
                    stockdetail::typedPrice(m_cost->text(), m_costOpened, stored.costPrice),
                    stockdetail::typedPrice(m_sell->text(), m_sellOpened, stored.sellingPrice), nowLocal());
                m_args.store->updateDeviceUnit(edited, staffIdOf(user), staffNameOf(user));
                // Reached only if the update did not throw; otherwise `tx` is destroyed without a
                // commit.
                tx.commit();
            } catch (const std::exception &) {
                throw AppError(QStringLiteral("Failed. Try again."));
            }
            if (!self)
                co_return;
            // Closing with true tells UnitDetailSheet::edit() to refresh the shared data, which is
            // not done here.
            finish(true);
            co_return;
        },
        m_save);
}

// ---- unit detail ----------------------------------------------------------

UnitDetailSheet::UnitDetailSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item,
                                 const DeviceUnit &unit)
    : BottomSheet(from, 0.85), m_args(args), m_item(item), m_unit(unit)
{
    setObjectName(QStringLiteral("unitDetailSheet"));
    checkoutui::styleSheetBody(body());
    m_column = scrollingColumn(this, QStringLiteral("unitDetailScroll"));
    auto *close = new QPushButton(QStringLiteral("Close"), body());
    close->setObjectName(QStringLiteral("linkButton"));
    close->setAccessibleName(QStringLiteral("unitDetailClose"));
    connect(close, &QPushButton::clicked, this, [this] { finish(false); });
    contentLayout()->addWidget(close, 0, Qt::AlignHCenter);
    // Comes last because it ends in rebuild(), which fills the column created above.
    loadHistory();
}

// Reads the unit's events and redraws the sheet, whether or not the read succeeds. It is called at
// opening and again after a transfer.
void UnitDetailSheet::loadHistory()
{
    m_loading = true;
    try {
        // The flag is cleared only after the assignment, so a read that throws leaves it set and
        // rebuild() shows the loading line in place of the events.
        m_events = m_args.store->getUnitEvents(m_unit.id);
        m_loading = false;
    } catch (const std::exception &) {
        // The history stays "loading"; the rest of the sheet works.
    }
    rebuild();
}

// Draws the sheet again from m_unit, m_events and m_loading, so those must be up to date before
// the call. The close button lies outside m_column and is not touched.
void UnitDetailSheet::rebuild()
{
    ui::clearLayout(m_column);
    // The buttons in this list belong to the content just cleared. Left in, they would be stale
    // pointers for runStatusAction(), which walks the list.
    m_actions.clear();
    QWidget *host = m_column->parentWidget();

    auto *head = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->addWidget(ui::label(stockdetail::serialText(m_unit), QStringLiteral("detailName"), host));
    names->addWidget(ui::label(m_item.name, QStringLiteral("detailLine"), host));
    head->addLayout(names, 1);
    head->addWidget(detailui::unitPill(m_unit.status, host), 0, Qt::AlignTop);
    auto *editButton = new QToolButton(host);
    editButton->setObjectName(QStringLiteral("batchAction"));
    editButton->setAccessibleName(QStringLiteral("unitEdit"));
    editButton->setText(QStringLiteral("✎"));
    editButton->setToolTip(QStringLiteral("Edit serial, model & specs"));
    connect(editButton, &QToolButton::clicked, this, &UnitDetailSheet::edit);
    head->addWidget(editButton, 0, Qt::AlignTop);
    auto *headHost = new QWidget(host);
    headHost->setLayout(head);
    m_column->addWidget(headHost);

    auto *boxes = new QWidget(host);
    auto *boxRow = new QHBoxLayout(boxes);
    boxRow->setContentsMargins(0, 0, 0, 0);
    boxRow->addWidget(detailui::statBox(QStringLiteral("Condition"), m_unit.condition, std::nullopt, QString(), false, boxes), 1);
    // The unit's own price comes first and the item's is used only when the unit has none. With an
    // item cost of 5000, a unit without a cost shows 5000, but a unit whose cost is 0 shows 0.
    boxRow->addWidget(detailui::statBox(QStringLiteral("Cost"), formatNaira(m_unit.costPrice.value_or(m_item.costPrice)),
                                        std::nullopt, QString(), false, boxes), 1);
    boxRow->addWidget(detailui::statBox(QStringLiteral("Selling"),
                                        formatNaira(m_unit.sellingPrice.value_or(m_item.sellingPrice)), std::nullopt,
                                        QString(), true, boxes), 1);
    m_column->addWidget(boxes);

    if (!m_unit.modelNo.isEmpty() || !m_unit.specs.isEmpty()) {
        m_column->addWidget(detailui::section(QStringLiteral("SPECS"), host));
        auto *box = new QFrame(host);
        box->setObjectName(QStringLiteral("specsBox"));
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(12, 10, 12, 10);
        if (!m_unit.modelNo.isEmpty())
            lines->addWidget(ui::label(QStringLiteral("Model: ") + m_unit.modelNo, QStringLiteral("detailLine"), box));
        for (const auto &spec : m_unit.specs)
            lines->addWidget(ui::label(spec.first + QStringLiteral(": ") + spec.second, QStringLiteral("detailLine"), box));
        m_column->addWidget(box);
    }

    m_column->addWidget(detailui::section(QStringLiteral("HISTORY"), host));
    if (m_loading) {
        m_column->addWidget(ui::label(QStringLiteral("Loading…"), QStringLiteral("detailLine"), host));
    } else if (m_events.isEmpty()) {
        m_column->addWidget(ui::label(QStringLiteral("No activity yet."), QStringLiteral("detailLine"), host));
    } else {
        for (const DeviceUnitEvent &event : m_events) {
            auto *line = new QWidget(host);
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            auto *what = ui::label(stockdetail::eventText(event), QStringLiteral("unitEvent"), line);
            row->addWidget(what, 1);
            row->addWidget(ui::label(formatDate(event.createdAt), QStringLiteral("detailLine"), line));
            m_column->addWidget(line);
        }
    }

    const std::optional<Business> &business = m_args.data->businessProvider();
    const std::optional<AppUser> &user = m_args.data->currentUserProvider();
    // A missing business counts as one without the warehouse module, and a missing user as one
    // without either permission, so unitActions() gets false in those cases.
    const bool warehouse = business && business->modules.contains(QStringLiteral("warehouse"));
    const QList<stockdetail::UnitAction> actions =
        stockdetail::unitActions(m_unit.status, warehouse, user && user->has(PermissionKey::adjustStock),
                                 user && user->has(PermissionKey::processReturns));
    // The row for narrow buttons is made when the first one comes up, and later narrow ones join
    // it even if a wide button came between. The order narrow, wide, narrow therefore gives one
    // row of two with the wide button below it.
    QHBoxLayout *pair = nullptr;
    for (const stockdetail::UnitAction action : actions) {
        const bool wide = action == stockdetail::UnitAction::transfer || action == stockdetail::UnitAction::processReturn;
        auto *button = new AppButton(stockdetail::unitActionLabel(action),
                                     action == stockdetail::UnitAction::processReturn ? AppButtonVariant::accent
                                                                                     : AppButtonVariant::ghost,
                                     host);
        button->setObjectName(stockdetail::unitActionName(action));
        button->setButtonHeight(50);
        m_actions << button;
        if (wide) {
            m_column->addWidget(button);
        } else {
            if (!pair) {
                auto *pairHost = new QWidget(host);
                pair = new QHBoxLayout(pairHost);
                pair->setContentsMargins(0, 0, 0, 0);
                m_column->addWidget(pairHost);
            }
            pair->addWidget(button, 1);
        }
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (action == stockdetail::UnitAction::transfer)
                transfer();
            else if (action == stockdetail::UnitAction::processReturn) {
                // Closes with false but leaves the flag set. openUnitDetail() reads the flag after
                // the sheet has closed and returns it, so its caller can carry on with the return.
                m_wantsReturn = true;
                finish(false);
            } else
                runStatusAction(action);
        });
    }
    m_column->addStretch(1);
}

// Carries out put back, write off or mark damaged on the unit, then refreshes the shared data and
// closes the sheet with true.
void UnitDetailSheet::runStatusAction(stockdetail::UnitAction action)
{
    // Finds the tapped button by the object name rebuild() gave it, so runAction can be told which
    // one is at work. It stays null if no button matches.
    AppButton *busy = nullptr;
    for (AppButton *button : m_actions) {
        if (button->objectName() == stockdetail::unitActionName(action))
            busy = button;
    }
    runAction(
        this,
        [this, action](QPointer<QWidget> self) -> QCoro::Task<> {
            // The permission is tested again at the tap, with the user of that moment, because the
            // buttons were built for whoever was signed in at the last rebuild().
            const std::optional<AppUser> user = m_args.data->currentUserProvider();
            if (!user || !user->has(PermissionKey::adjustStock))
                throw AppError(QStringLiteral("You don't have permission to do that."));
            AppDatabase &store = *m_args.store;
            QString done;
            try {
                if (action == stockdetail::UnitAction::putBack) {
                    store.restockUnit(m_unit.id, m_item.id, user->id, user->name);
                    done = QStringLiteral("Back in stock");
                } else if (action == stockdetail::UnitAction::writeOff) {
                    store.writeOffUnit(m_unit.id, m_item.id, user->id, user->name);
                    done = QStringLiteral("Written off");
                } else {
                    // Takes whatever action is neither put back nor write off. A new status action
                    // needs a branch of its own above, or it would mark the unit damaged.
                    store.markUnitDamaged(m_unit.id, m_item.id, user->id, user->name);
                    done = QStringLiteral("Marked damaged");
                }
            } catch (const AppError &) {
                throw; // the store's own refusal says why
            } catch (const std::exception &) {
                throw AppError(QStringLiteral("Failed. Try again."));
            }
            m_args.data->refreshChanged();
            if (!self)
                co_return;
            QWidget *window = this->window();
            finish(true);
            TovraToast::show(window, done, ToastType::Success);
            co_return;
        },
        busy);
}

// Moves this one unit and keeps the sheet open afterwards, showing its new state. If the transfer
// is called off, nothing is read again.
void UnitDetailSheet::transfer()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // The batch stays empty because the transfer concerns a single unit, which is passed
        // beside it.
        const std::optional<InventoryBatch> noBatch;
        const std::optional<DeviceUnit> unit = m_unit;
        const bool moved = co_await inventory::transferStock(this, m_args, noBatch, unit);
        // The sheet may have been destroyed during the await, so `self` is tested before a member
        // is used.
        if (!self || !moved)
            co_return;
        // The unit moved: what an edit writes back must hold its new location.
        if (const std::optional<DeviceUnit> fresh = m_args.store->getDeviceUnitById(m_unit.id))
            m_unit = *fresh;
        // Fetches the history again and redraws, so the status, the actions and the events all
        // follow the unit just read. If the store did not return it, the earlier copy is shown.
        loadHistory();
    });
}

// Opens the edit sheet on top of this one and does nothing more when it closes without saving.
void UnitDetailSheet::edit()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        auto *sheet = new EditUnitSheet(this, m_args, m_item, m_unit);
        const bool saved = co_await sheet->open();
        sheet->deleteLater();
        if (!self || !saved)
            co_return;
        m_args.data->refreshChanged();
        // m_unit still holds the values from before the edit, so the sheet closes and does not go
        // on showing them.
        finish(true);
    });
}

namespace inventory {

// Takes the arguments and the item by value, so the coroutine keeps its own copies while the sheet
// is open and the caller's may go. A null `from` opens nothing.
QCoro::Task<> openAddUnits(QWidget *from, ScreenArgs args, InventoryItem item)
{
    if (!from)
        co_return;
    auto *sheet = new AddUnitsSheet(from, args, item);
    co_await sheet->open();
    sheet->deleteLater();
}

QCoro::Task<> openAddUnits(QWidget *from, const ScreenArgs &args, QString itemId)
{
    // The item as stored (all locations), read when the sheet opens.
    std::optional<InventoryItem> item;
    // A read that fails and an item that is not found end in different messages, and in both cases
    // no sheet is opened.
    try {
        item = args.store->getInventoryItemById(itemId);
    } catch (const std::exception &) {
        TovraToast::show(from, QStringLiteral("Failed."), ToastType::Error);
        co_return;
    }
    if (!item) {
        TovraToast::show(from, QStringLiteral("This item is no longer in stock records."), ToastType::Error);
        co_return;
    }
    // Passing an item, not an id, selects the overload above. That overload copies `args`, so the
    // reference held here is not needed while the sheet is open.
    co_await openAddUnits(from, args, *item);
}

// The result says whether the user asked to process a return, not how the sheet closed. After a
// write-off, for example, open() ends with true, yet this still gives the flag's value.
QCoro::Task<bool> openUnitDetail(QWidget *from, ScreenArgs args, InventoryItem item, DeviceUnit unit)
{
    if (!from)
        co_return false;
    auto *sheet = new UnitDetailSheet(from, args, item, unit);
    co_await sheet->open();
    const bool wantsReturn = sheet->wantsReturn();
    sheet->deleteLater();
    co_return wantsReturn;
}

} // namespace inventory
