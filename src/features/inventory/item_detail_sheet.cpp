/*
 * Shows one stock item in a sheet and carries out the actions on it. openItemDetail opens the
 * sheet and waits for it to close. build() draws the rows from the shared item and batch lists,
 * the user and the business, and a change signal from any of these draws them again. The loss,
 * batch edit, batch delete and remove actions await a dialog, check that the sheet still exists,
 * write to the store and then call refreshChanged() for the shared lists. Device units come from
 * none of those signals, so loadUnits() reads them from the store.
 */
#include "features/inventory/item_detail_sheet.h"
#include "shared/utils/number_text.h"

#include <QCoro/QCoroTask>

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/detail_widgets.h"
#include "features/inventory/device_unit_sheets.h"
#include "features/inventory/edit_item_sheet.h"
#include "features/inventory/inventory_pages.h"
#include "features/inventory/stock_detail_rules.h"
#include "features/inventory/transfer_stock_sheet.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The name becomes the object name, not a visible label; the user sees only the hint, and that
// only while the field is empty.
QLineEdit *dialogField(const QString &name, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

// "Cancel" and the confirm button at the right of a dialog; the confirm
// button answers yes.
AppButton *dialogButtons(BottomSheet *dialog, const QString &confirm, const QString &name, bool danger)
{
    // Both buttons belong to the dialog's body and close it through finish(), whose answer is what
    // the caller's co_await on open() receives. Neither button reads the fields: the caller does
    // that after the answer, while the dialog still exists.
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, dialog->body());
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *ok = new AppButton(confirm, danger ? AppButtonVariant::danger : AppButtonVariant::primary, dialog->body());
    ok->setObjectName(name);
    for (AppButton *button : {cancel, ok}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    dialog->contentLayout()->addSpacing(8);
    dialog->contentLayout()->addLayout(row);
    dialog->setPrimaryButton(ok);
    // The dialog is the context object of both connections, so they end with it and the captured
    // pointer is not used after it is gone.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    return ok;
}

// Made without a parent; it gets one when the caller adds it to the dialog's layout, so a title
// that is never added would leak.
QLabel *dialogTitle(const QString &text)
{
    auto *title = new QLabel(text);
    title->setObjectName(QStringLiteral("dialogTitle"));
    return title;
}

std::optional<QString> optId(const std::optional<AppUser> &user)
{
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

} // namespace

// ---- dialogs --------------------------------------------------------------

LossDialog::LossDialog(QWidget *from, const InventoryItem &item) : BottomSheet(from, Placement::Centre, 0)
{
    setObjectName(QStringLiteral("lossDialog"));
    watchFields(true);
    contentLayout()->addWidget(dialogTitle(QStringLiteral("Record Damage/Loss")));
    auto *stock = new QLabel(countedUnits(item.qty, item.unit) + QStringLiteral(" currently in stock"));
    stock->setObjectName(QStringLiteral("dialogMessage"));
    contentLayout()->addWidget(stock);
    auto *reasonLabel = new QLabel(QStringLiteral("Reason"));
    reasonLabel->setObjectName(QStringLiteral("dialogMessage"));
    contentLayout()->addWidget(reasonLabel);
    m_reason = new QComboBox(body());
    m_reason->setObjectName(QStringLiteral("lossReason"));
    // reason() returns the visible text of the chosen entry, and recordLoss passes that text on to
    // the store. Rewording an entry therefore changes what is recorded from then on.
    m_reason->addItems(stockdetail::lossReasons());
    contentLayout()->addWidget(m_reason);
    m_qty = dialogField(QStringLiteral("lossQty"), QStringLiteral("Quantity lost (%1)").arg(item.unit), body());
    // Lets in digits only, so no sign and no decimal point can be typed. An empty field also
    // matches, and so does 0, so the caller still has to deal with both.
    m_qty->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_qty));
    contentLayout()->addWidget(m_qty);
    m_note = dialogField(QStringLiteral("lossNote"), QStringLiteral("Note (optional)"), body());
    contentLayout()->addWidget(m_note);
    dialogButtons(this, QStringLiteral("Record"), QStringLiteral("lossRecord"), true);
    setInitialFocus(m_qty);
}

QString LossDialog::reason() const
{
    return m_reason->currentText();
}

QString LossDialog::typedQty() const
{
    return m_qty->text();
}

QString LossDialog::note() const
{
    return m_note->text().trimmed();
}

BatchEditDialog::BatchEditDialog(QWidget *from, const InventoryBatch &batch)
    : BottomSheet(from, Placement::Centre, 0), m_expiry(batch.expiryDate)
{
    setObjectName(QStringLiteral("batchEditDialog"));
    watchFields(true);
    contentLayout()->addWidget(dialogTitle(QStringLiteral("Edit batch")));
    m_qty = dialogField(QStringLiteral("batchQty"), QStringLiteral("Quantity"), body());
    m_qty->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_qty));
    m_qty->setText(QString::number(batch.qty));
    contentLayout()->addWidget(m_qty);
    // The dateLine rule is one of the scoped detail rules, so the body needs this property for the
    // date button to get its look.
    body()->setProperty("styleScope", QStringLiteral("inventory"));
    m_date = new QPushButton(body());
    m_date->setObjectName(QStringLiteral("dateLine"));
    m_date->setCursor(Qt::PointingHandCursor);
    m_date->setAccessibleName(QStringLiteral("batchExpiry"));
    contentLayout()->addWidget(m_date);
    connect(m_date, &QPushButton::clicked, this, [this] {
        runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const QDate today = nowLocal().date();
            const QDate initial = m_expiry ? m_expiry->date() : today;
            // The picker runs from 365 days back, so that a batch already expired can be entered,
            // to 1095 days ahead, which is three times 365. It starts on the date the batch has,
            // or on today when it has none.
            const QDate earliest = today.addDays(-365);
            const QDate latest = today.addDays(1095);
            const std::optional<QDate> day = co_await pickDate(this, initial, earliest, latest);
            // A cancelled picker gives no day and leaves the date as it was. self is tested first,
            // since the dialog may have gone while the picker was open.
            if (!self || !day)
                co_return;
            setExpiry(*day);
        });
    });
    dialogButtons(this, QStringLiteral("Save"), QStringLiteral("batchSave"), false);
    setInitialFocus(m_qty);
    showExpiry();
}

QString BatchEditDialog::typedQty() const
{
    return m_qty->text();
}

void BatchEditDialog::setExpiry(const QDate &day)
{
    // Changes the dialog's own copy only. The batch itself is written by editBatch, after the user
    // has pressed "Save".
    m_expiry = DateTime::fromDate(day);
    showExpiry();
}

void BatchEditDialog::showExpiry()
{
    m_date->setText(QStringLiteral("📅 ") + (m_expiry ? formatDate(*m_expiry) : QStringLiteral("No expiry date")));
}

// ---- the sheet ------------------------------------------------------------

ItemDetailSheet::ItemDetailSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item)
    : BottomSheet(from, 0.85), m_args(args), m_item(item)
{
    setObjectName(QStringLiteral("itemDetailSheet"));
    checkoutui::styleSheetBody(body());
    // scrollList hands back the column that build() fills. "Close" is added to the sheet's own
    // layout below the scroll area, so clearing the column on a redraw leaves it in place.
    QScrollArea *scroll = checkoutui::scrollList(QStringLiteral("itemDetailScroll"), 10, body(), &m_column);
    scroll->widget()->setProperty("styleScope", QStringLiteral("inventory"));
    contentLayout()->addWidget(scroll, 1);
    auto *close = new QPushButton(QStringLiteral("Close"), body());
    close->setObjectName(QStringLiteral("linkButton"));
    close->setAccessibleName(QStringLiteral("detailClose"));
    connect(close, &QPushButton::clicked, this, [this] { finish(false); });
    contentLayout()->addWidget(close, 0, Qt::AlignHCenter);

    SharedData &data = *m_args.data;
    // The two providers are different types, so both are cast to the base that has the changed
    // signal to share one loop. With the sheet as receiver, Qt drops these connections when the
    // sheet is destroyed.
    for (SharedValue *list : {static_cast<SharedValue *>(&data.scopedInventoryProvider()),
                              static_cast<SharedValue *>(&data.allBatchesProvider())})
        connect(list, &SharedValue::changed, this, &ItemDetailSheet::rebuild);
    connect(&data, &SharedData::currentUserChanged, this, &ItemDetailSheet::rebuild);
    connect(&data, &SharedData::businessChanged, this, &ItemDetailSheet::rebuild);
    // Both branches end in a first drawing: loadUnits() calls rebuild() itself, so calling it here
    // as well would draw a serialized item twice.
    if (item.isSerialized)
        loadUnits();
    else
        rebuild();
}

// Gives the item as the shared list has it now, so an action works with current figures and not
// with those from when the sheet opened. When the list no longer holds the id, for instance
// because the item has left the scope, the copy from the opening is used, so callers get an item
// in either case.
InventoryItem ItemDetailSheet::shownItem() const
{
    for (const InventoryItem &i : m_args.data->scopedInventoryProvider().current()) {
        if (i.id == m_item.id)
            return i;
    }
    return m_item;
}

// Reads the units from the store and redraws. The flag goes down only after the read has
// succeeded, and build() tests it before it looks at m_units, so after a read that threw the sheet
// shows "Loading…" and not a list that may be out of date.
void ItemDetailSheet::loadUnits()
{
    m_unitsLoading = true;
    try {
        m_units = m_args.store->getUnitsForItem(m_item.id);
        m_unitsLoading = false;
    } catch (const std::exception &) {
        // Left loading: the sheet has no failed state for its units.
    }
    rebuild();
}

// The one way to build(): the signals and loadUnits() come through here. build() reads the same
// providers whose signals lead to this method, so it should not be called directly, past
// m_rebuild.
void ItemDetailSheet::rebuild()
{
    m_rebuild.run([this] { build(); });
}

// Throws the rows away and makes them all again from current data, so no row has to be updated in
// place. Nothing may keep a pointer to a row's widget beyond the next redraw, and anything the
// user should not lose has to live in a member. What the user may do is worked out afresh too, so
// buttons come and go when the signed-in user changes.
void ItemDetailSheet::build()
{
    SharedData &data = *m_args.data;
    // Loads the lists on first use.
    (void)data.scopedInventoryProvider().value();
    const QList<InventoryBatch> allBatches = data.allBatchesProvider().value();
    ui::clearLayout(m_column);
    QWidget *host = m_column->parentWidget();
    // Has to come after value() above: shownItem() looks in current(), and it is value() that
    // loads the list on first use.
    const InventoryItem item = shownItem();
    const stockdetail::Access access = stockdetail::Access::of(data.currentUserProvider());
    const std::optional<Business> &business = data.businessProvider();
    // Without a business there is no warehouse module either, and the batch rows get no transfer
    // button.
    const bool warehouse = business && business->modules.contains(QStringLiteral("warehouse"));

    // Name, margin, description lines.
    auto *head = new QWidget(host);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    auto *names = new QVBoxLayout;
    auto *name = ui::label(item.name, QStringLiteral("detailName"), head);
    name->setWordWrap(true);
    names->addWidget(name);
    auto *line = ui::label(stockdetail::detailLine(item), QStringLiteral("detailLine"), head);
    line->setWordWrap(true);
    names->addWidget(line);
    if (!item.description.isEmpty())
        names->addWidget(ui::label(item.description, QStringLiteral("detailLine"), head));
    if (!item.barcode.isEmpty())
        names->addWidget(ui::label(QStringLiteral("Barcode: ") + item.barcode, QStringLiteral("detailLine"), head));
    const QString cartons = stockdetail::cartonLine(item);
    if (!cartons.isEmpty())
        names->addWidget(ui::label(cartons, QStringLiteral("detailLine"), head));
    headRow->addLayout(names, 1);
    auto *margin = ui::label(QStringLiteral("%1% margin").arg(item.marginPercent()), QStringLiteral("marginChip"), head);
    headRow->addWidget(margin, 0, Qt::AlignTop);
    m_column->addWidget(head);

    // The figures.
    auto *boxes = new QWidget(host);
    auto *boxRow = new QHBoxLayout(boxes);
    boxRow->setContentsMargins(0, 0, 0, 0);
    boxRow->addWidget(detailui::statBox(QStringLiteral("In Stock"), QString::number(item.qty),
                                        stockdetail::stockColour(item.qty, item.lowAlert), unitFor(item.qty, item.unit), false, boxes), 1);
    boxRow->addWidget(detailui::statBox(QStringLiteral("Cost"), formatNaira(item.costPrice), std::nullopt, QString(),
                                        false, boxes), 1);
    boxRow->addWidget(detailui::statBox(QStringLiteral("Selling"), formatNaira(item.sellingPrice), std::nullopt,
                                        QString(), true, boxes), 1);
    m_column->addWidget(boxes);

    auto *profit = new QFrame(host);
    profit->setObjectName(QStringLiteral("profitCard"));
    auto *profitColumn = new QVBoxLayout(profit);
    profitColumn->setContentsMargins(16, 12, 16, 12);
    profitColumn->addWidget(ui::label(stockdetail::profitTitle(item), QStringLiteral("profitTitle"), profit));
    // The profit is for one unit, while the line below is for the whole stock. With a cost of
    // 1000, a selling price of 1500 and 4 in stock, the card shows 500, then 4000 cost / 6000
    // selling.
    profitColumn->addWidget(
        ui::label(formatNaira(item.sellingPrice - item.costPrice), QStringLiteral("profitAmount"), profit));
    profitColumn->addWidget(ui::label(QStringLiteral("Stock value: %1 cost / %2 selling")
                                          .arg(formatNaira(item.costPrice * item.qty),
                                               formatNaira(item.qty * item.sellingPrice)),
                                      QStringLiteral("profitSub"), profit));
    m_column->addWidget(profit);

    // Units or batches.
    if (item.isSerialized) {
        // A serialized item is listed unit by unit and any other item by batch; the two never
        // appear together. The count is that of the units last read, so it is 0 if the first read
        // fails.
        m_column->addWidget(detailui::section(QStringLiteral("UNITS (%1)").arg(m_units.size()), host));
        if (m_unitsLoading) {
            m_column->addWidget(ui::label(QStringLiteral("Loading…"), QStringLiteral("detailLine"), host));
        } else if (m_units.isEmpty()) {
            m_column->addWidget(
                ui::label(QStringLiteral("No units yet — add stock to add one."), QStringLiteral("detailLine"), host));
        } else {
            for (const DeviceUnit &unit : m_units) {
                auto *tile = new RowTile(host);
                tile->setObjectName(QStringLiteral("rowTile"));
                tile->setAccessibleName(QStringLiteral("unitRow"));
                tile->setTitle(stockdetail::serialText(unit));
                tile->setSub(stockdetail::unitSubLine(unit));
                tile->setChevron(QStringLiteral("›"));
                // The status pill at the right, before the chevron.
                if (auto *layout = qobject_cast<QHBoxLayout *>(tile->layout()))
                    layout->insertWidget(layout->count() - 1, detailui::unitPill(unit.status, tile));
                // The handler keeps its own copy of the unit, because the loop variable is gone by
                // the time of the click and loadUnits() may have replaced m_units.
                connect(tile, &RowTile::clicked, this, [this, unit] { openUnit(unit); });
                m_column->addWidget(tile);
            }
        }
        if (access.mayAdjust) {
            auto *add = new AppButton(QStringLiteral("+ Add Units"), AppButtonVariant::ghost, host);
            add->setObjectName(QStringLiteral("detailAddUnits"));
            connect(add, &QPushButton::clicked, this, &ItemDetailSheet::addUnits);
            m_column->addWidget(add);
        }
    } else {
        m_column->addWidget(detailui::section(QStringLiteral("STOCK BATCHES"), host));
        // The shared list holds batches of many items, so it is narrowed to this one by id.
        const QList<InventoryBatch> batches = stockdetail::batchesOf(allBatches, item.id);
        if (batches.isEmpty()) {
            m_column->addWidget(
                ui::label(QStringLiteral("No batches yet — add stock to create one."), QStringLiteral("detailLine"), host));
        }
        for (const InventoryBatch &batch : batches) {
            auto *row = new QFrame(host);
            row->setObjectName(QStringLiteral("batchRow"));
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(12, 6, 6, 6);
            auto *text = ui::label(stockdetail::batchText(batch, item.unit), QStringLiteral("batchText"), row);
            ui::setKind(text, detailui::colourKind(stockdetail::batchColour(batch)));
            rowLayout->addWidget(text, 1);
            if (access.mayAdjust) {
                // Capturing by reference is fine here because the helper runs at once, within this
                // pass of the loop. The act handlers outlive the pass, which is why they capture
                // the batch by value.
                auto addButton = [&](const QString &name, const QString &glyph, const QString &tip, bool danger,
                                     std::function<void()> act) {
                    auto *button = new QToolButton(row);
                    button->setObjectName(QStringLiteral("batchAction"));
                    button->setAccessibleName(name);
                    button->setText(glyph);
                    button->setToolTip(tip);
                    button->setFixedSize(32, 32);
                    if (danger)
                        ui::setKind(button, QStringLiteral("danger"));
                    connect(button, &QToolButton::clicked, this, std::move(act));
                    rowLayout->addWidget(button);
                };
                if (warehouse)
                    addButton(QStringLiteral("batchTransfer"), QStringLiteral("⇄"), QStringLiteral("Transfer"), false,
                              [this, batch] { transferBatch(batch); });
                addButton(QStringLiteral("batchEdit"), QStringLiteral("✎"), QStringLiteral("Edit"), false,
                          [this, batch] { editBatch(batch); });
                addButton(QStringLiteral("batchDelete"), QStringLiteral("🗑"), QStringLiteral("Delete"), true,
                          [this, batch] { deleteBatch(batch); });
            }
            m_column->addWidget(row);
        }
        // Offered only while there is stock to lose, and only for items kept in batches, since
        // this is the branch for items that are not serialized.
        if (access.mayAdjust && item.qty > 0) {
            auto *loss = new AppButton(QStringLiteral("⚠ Record Damage/Loss"), AppButtonVariant::ghost, host);
            loss->setObjectName(QStringLiteral("detailRecordLoss"));
            connect(loss, &QPushButton::clicked, this, &ItemDetailSheet::recordLoss);
            m_column->addWidget(loss);
        }
    }

    if (!item.barcode.isEmpty()) {
        auto *label = new AppButton(QStringLiteral("🏷 Print Barcode Label"), AppButtonVariant::ghost, host);
        label->setObjectName(QStringLiteral("detailPrintLabel"));
        connect(label, &QPushButton::clicked, this, [this] {
            runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
                // The item is looked up at the click, so the label gets its current name and
                // price. The list is a named local and so lives in the coroutine until the awaited
                // call has finished.
                const QList<InventoryItem> items{shownItem()};
                co_await inventory::printBarcodeLabels(this, m_args, items);
            });
        });
        m_column->addWidget(label);
    }

    // The two rights are tested separately, so a user with one of them sees a single button across
    // the full width. The note below appears only when both are missing.
    if (access.mayEdit || access.mayRemove) {
        auto *rowHost = new QWidget(host);
        auto *row = new QHBoxLayout(rowHost);
        row->setContentsMargins(0, 0, 0, 0);
        if (access.mayEdit) {
            auto *edit = new AppButton(QStringLiteral("✎ Edit Item"), AppButtonVariant::ghost, rowHost);
            edit->setObjectName(QStringLiteral("detailEditItem"));
            connect(edit, &QPushButton::clicked, this, [this, edit] { editItem(edit); });
            row->addWidget(edit, 1);
        }
        if (access.mayRemove) {
            auto *remove = new AppButton(QStringLiteral("🗑 Remove"), AppButtonVariant::ghost, rowHost);
            remove->setObjectName(QStringLiteral("detailRemoveItem"));
            connect(remove, &QPushButton::clicked, this, &ItemDetailSheet::removeItem);
            row->addWidget(remove, 1);
        }
        m_column->addWidget(rowHost);
    } else {
        m_column->addWidget(ui::label(QStringLiteral("Only the owner or a manager can edit or remove products."),
                                      QStringLiteral("detailNote"), host));
    }
    // Takes up the spare height, so a short list of rows stays at the top and is not spread over
    // the sheet.
    m_column->addStretch(1);
    // Made after "Close", the rows come first all the same: the sheet opens
    // on the first of them.
    ui::tabInLayoutOrder(body());
}

// Asks for the reason, quantity and note, then writes the loss off. The item is read before the
// dialog opens, so the typed quantity is capped by the same stock figure the dialog shows.
void ItemDetailSheet::recordLoss()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const InventoryItem item = shownItem();
        auto *dialog = new LossDialog(this, item);
        const bool yes = co_await dialog->open();
        // The answers are copied out before deleteLater(), as nothing may touch the dialog's
        // fields once it has been freed.
        const QString reason = dialog->reason();
        const QString typed = dialog->typedQty();
        const QString note = dialog->note();
        dialog->deleteLater();
        if (!self || !yes)
            co_return;
        const std::optional<AppUser> user = m_args.data->currentUserProvider();
        // A quantity that comes to 0 ends the action without a message, and so does a user who is
        // no longer signed in after the dialog.
        const int n = stockdetail::lossQuantity(typed, item.qty);
        if (n == 0 || !user)
            co_return;
        int lost = 0;
        // The figure shown and capped by is the location in scope's: the
        // units come from there too.
        const std::optional<QString> location = m_args.data->effectiveLocationIdProvider();
        // The store reports through lost how many units it took off, and the toast names that
        // number and not the n asked for. lost starts at 0, so a write that took nothing ends in
        // the error below instead of a success message.
        const double cost = m_args.store->recordInventoryLoss(item.id, n, user->id, user->name, item.bizId,
                                                              item.costPrice, item.name, note, reason, &lost, location);
        m_args.data->refreshChanged();
        if (!self)
            co_return;
        if (lost < 1)
            throw AppError(QStringLiteral("No stock was written off."));
        TovraToast::show(this, stockdetail::lossToast(lost, item.unit, reason, cost), ToastType::Success);
    });
}

void ItemDetailSheet::editItem(AppButton *button)
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // A saved edit closes this sheet too. After a cancelled one it stays open as it was.
            const bool saved = co_await inventory::openEditItem(this, m_args, shownItem());
            if (self && saved)
                finish(false);
        },
        button);
}

// Archives the item after a confirmation; the row is hidden from the list and not deleted. The
// user is read after the question has been answered, so the entry carries whoever is signed in at
// that moment.
void ItemDetailSheet::removeItem()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const InventoryItem item = shownItem();
        const QString quoted = QLatin1Char('"') + item.name + QLatin1Char('"');
        const QString title = QStringLiteral("Remove item?");
        const QString message = quoted + QStringLiteral(" will be hidden from your stock list. Its history stays in the "
                                                        "audit log and can be reviewed there — this is not permanent.");
        const QString confirm = QStringLiteral("Remove");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        if (!self || !yes)
            co_return;
        const std::optional<AppUser> user = m_args.data->currentUserProvider();
        if (!user)
            co_return;
        m_args.store->archiveInventoryItem(item.id, user->id, user->name);
        m_args.data->refreshChanged();
        if (!self)
            co_return;
        // The window is fetched before finish(): the toast is shown on it, because the sheet is
        // closing and could not carry the message.
        QWidget *window = this->window();
        finish(true);
        TovraToast::show(window, quoted + QStringLiteral(" removed"), ToastType::Success);
    });
}

// Edits a copy of the batch and saves it against the one the dialog opened with. A changed
// quantity is first compared with what the batch holds now. Example: opened at 10, typed 8, and
// the batch now holds 7. batchQtyQuestion(10, 7, 8) decides whether to ask; keeping the typed
// figure writes 8, and keeping the current one leaves 7.
void ItemDetailSheet::editBatch(const InventoryBatch &batch)
{
    runAction(this, [this, batch](QPointer<QWidget> self) -> QCoro::Task<> {
        auto *dialog = new BatchEditDialog(this, batch);
        const bool yes = co_await dialog->open();
        const QString typed = dialog->typedQty();
        const std::optional<DateTime> expiry = dialog->expiry();
        dialog->deleteLater();
        if (!self || !yes)
            co_return;
        const std::optional<AppUser> user = m_args.data->currentUserProvider();
        if (!user)
            co_return;
        InventoryBatch edited = batch;
        // The opening quantity is passed along with the typed text. The result is compared with
        // that opening quantity below, so a result equal to it counts as no change and skips the
        // whole check.
        edited.qty = stockdetail::editedBatchQty(typed, batch.qty);
        edited.expiryDate = expiry;
        edited.updatedAt = nowLocal();
        const InventoryItem item = shownItem();
        if (edited.qty != batch.qty) {
            // A typed quantity goes over what the batch holds now: online,
            // what the service holds (another computer may have sold from
            // it since), else the stored row. When that moved since the
            // dialog opened, the user chooses which figure stays.
            const QString bizId = item.bizId;
            const QString itemId = batch.itemId;
            // The lists outlive the sheet, which may go while the service answers.
            SharedData *data = m_args.data;
            if (co_await m_args.store->readItemFromServiceNow(bizId, itemId))
                data->refreshChanged();
            if (!self)
                co_return;
            const std::optional<InventoryBatch> now = m_args.store->getBatchById(batch.id);
            // If the batch can no longer be found, the opening quantity stands in for the current
            // one, so the question is put as if nothing had moved.
            int nowQty = batch.qty;
            if (now)
                nowQty = now->qty;
            const std::optional<stockdetail::BatchQtyQuestion> question =
                stockdetail::batchQtyQuestion(batch.qty, nowQty, edited.qty);
            if (question) {
                // Confirm means the typed figure and cancel means the current one. The cancel
                // button is renamed to say so, since a plain "Cancel" would read as giving up the
                // whole edit, while a new expiry date is still saved.
                auto *ask = new ConfirmDialog(this, question->title, question->message, question->keepTyped, true);
                ask->setObjectName(QStringLiteral("batchQtyQuestion"));
                ask->cancelButton()->setText(question->keepCurrent);
                bool keepTyped = false;
                // SheetGone means the question was destroyed before it was answered. The action
                // then stops without touching ask or the sheet.
                try {
                    keepTyped = co_await ask->open();
                    ask->deleteLater();
                } catch (const SheetGone &) {
                    co_return;
                }
                if (!self)
                    co_return;
                // Setting it back to the opening figure, and not to the one held now, is what
                // marks the quantity as untouched. In the example above edited.qty becomes 10
                // again, equal to batch.qty, so the 7 in the store is not overwritten.
                if (!keepTyped)
                    edited.qty = batch.qty; // left as it opened: the figure it holds now stays
            }
        }
        // Kept as it was (the figure it holds now chosen over the one
        // typed, or nothing edited): nothing is written, and no success said.
        if (edited.qty == batch.qty && edited.expiryDate == batch.expiryDate) {
            TovraToast::show(this, QStringLiteral("Nothing changed"), ToastType::Info);
            co_return;
        }
        // Only what was changed here: a quantity a sale or a pull moved
        // while the dialog was open stays when only the expiry changed.
        m_args.store->updateBatch(batch, edited, user->id, user->name, item.bizId, item.name);
        m_args.data->refreshChanged();
        if (!self)
            co_return;
        TovraToast::show(this, QStringLiteral("Batch updated"), ToastType::Success);
    });
}

// Deletes one batch after a confirmation. The closure holds its own copy of the batch, because the
// row that was clicked may be redrawn while the question is open.
void ItemDetailSheet::deleteBatch(const InventoryBatch &batch)
{
    runAction(this, [this, batch](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString title = QStringLiteral("Delete batch?");
        const QString message = QStringLiteral("This removes this batch and its quantity from stock.");
        const QString confirm = QStringLiteral("Delete");
        const bool yes = co_await confirmAction(this, title, message, confirm, true);
        if (!self || !yes)
            co_return;
        const std::optional<AppUser> user = m_args.data->currentUserProvider();
        if (!user)
            co_return;
        const InventoryItem item = shownItem();
        // The batch gives the ids to delete by, while the business and the name come from the item
        // as it is now.
        m_args.store->deleteBatch(batch.id, batch.itemId, user->id, user->name, item.bizId, item.name);
        m_args.data->refreshChanged();
        if (!self)
            co_return;
        TovraToast::show(this, QStringLiteral("Batch deleted"), ToastType::Success);
    });
}

void ItemDetailSheet::transferBatch(const InventoryBatch &batch)
{
    runAction(this, [this, batch](QPointer<QWidget>) -> QCoro::Task<> {
        // transferStock takes either a batch or a device unit, so the unit is passed empty here.
        // Nothing follows the await, so there is no need to check whether the sheet is still
        // there.
        const std::optional<InventoryBatch> moving = batch;
        const std::optional<DeviceUnit> noUnit;
        co_await inventory::transferStock(this, m_args, moving, noUnit);
    });
}

void ItemDetailSheet::addUnits()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        co_await inventory::openAddUnits(this, m_args, shownItem());
        if (!self)
            co_return;
        // Read again whether or not units were added, as the result of openAddUnits is not looked
        // at and no signal connected in the constructor reports new units.
        loadUnits();
    });
}

// Opens one unit's own sheet and acts on how it was left. A return is not started from here: the
// wish is noted in m_next and m_returnUnitId, and openItemDetail carries it out once this sheet
// has closed.
void ItemDetailSheet::openUnit(const DeviceUnit &unit)
{
    runAction(this, [this, unit](QPointer<QWidget> self) -> QCoro::Task<> {
        const bool wantsReturn = co_await inventory::openUnitDetail(this, m_args, shownItem(), unit);
        if (!self)
            co_return;
        if (wantsReturn) {
            // Both members are set before finish(), because openItemDetail reads them as soon as
            // its wait on open() is over.
            m_next = Next::returns;
            m_returnUnitId = unit.id;
            finish(false);
            co_return;
        }
        // The unit may have changed in its sheet, so the units are read again here, and the shared
        // lists are refreshed for the item's own figures.
        loadUnits();
        m_args.data->refreshChanged();
    });
}

namespace inventory {

QCoro::Task<> openItemDetail(QWidget *from, const ScreenArgs &args, const InventoryItem &item)
{
    if (!from)
        co_return;
    // The parameters are references, and the caller's objects may be gone or replaced while the
    // sheet is open. The copies live in the coroutine until it ends.
    const ScreenArgs kept = args;
    const InventoryItem opened = item;
    QPointer<QWidget> guard(from);
    auto *sheet = new ItemDetailSheet(from, kept, opened);
    co_await sheet->open();
    // Read before the sheet is released. The answer given to finish() is not used here, so
    // closing, editing and removing all end the same way and only next() makes a difference.
    const ItemDetailSheet::Next next = sheet->next();
    const QString unitId = sheet->returnUnitId();
    sheet->deleteLater();
    if (!guard)
        co_return;
    // The returns page is pushed only after the sheet has closed, through the router found from
    // the widget that opened it, and with the unit's id as its argument. If that widget is gone,
    // or has no router, nothing is opened.
    if (next == ItemDetailSheet::Next::returns) {
        if (Router *router = Router::of(guard))
            router->push(QStringLiteral("/returns"), unitId);
    }
}

} // namespace inventory
