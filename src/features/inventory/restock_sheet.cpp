/*
 * Runs the restock sheet, one widget stack with two faces: a searchable picker and a form built
 * anew for the picked item. Picking goes through select, which stores the item, builds the form
 * and shows it; changeItem undoes this and returns to the picker. For a counted item confirm turns
 * the typed fields into one batch, stores it, refreshes the shared data and closes the sheet. For
 * a serialized item the sheet only notes the item's id and closes, and openRestock then opens the
 * add units sheet.
 */
#include "features/inventory/restock_sheet.h"
#include "shared/utils/number_text.h"

#include <QCoro/QCoroTask>

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/chip_flow.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/product_form_rules.h"
#include "features/inventory/stock_reader.h"
#include "features/inventory/stock_rules.h"
#include "features/inventory/stock_sheets.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/models/location.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

// Reads the items and stock figures once, as copies, so the picker doesn't follow later changes
// while the sheet is open. Both come either from the caller's view or from the shared lists, so
// that the names and the figures share one source.
RestockSheet::RestockSheet(QWidget *from, const ScreenArgs &args, const StockView *stock)
    : BottomSheet(from, 0.85), m_args(args), m_data(*args.data)
{
    setObjectName(QStringLiteral("restockSheet"));
    watchFields(true);
    checkoutui::styleSheetBody(body());
    // Reading a provider's value may throw. The sheet then opens with what was read so far:
    // without items the picker shows its empty line, and without figures each item counts as 0 in
    // stock.
    try {
        if (stock) {
            m_items = stock->scoped;
            m_stock = stockrules::stockByItem(stock->batches);
        } else {
            m_items = m_data.inventoryProvider().value();
            m_stock = stockrules::stockByItem(m_data.allBatchesProvider().value());
        }
    } catch (...) {
    }
    m_location = defaultLocation();

    // The picker is added first, so it is index 0, which changeItem relies on to get back to it.
    m_faces = new QStackedWidget(body());
    auto *picker = new QWidget;
    auto *pickerLayout = new QVBoxLayout(picker);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(10);
    pickerLayout->addWidget(checkoutui::label(QStringLiteral("Restock"), QStringLiteral("sheetTitle"), picker));
    pickerLayout->addWidget(
        checkoutui::label(QStringLiteral("Which product came in?"), QStringLiteral("sheetSubtitle"), picker));
    m_search = checkoutui::searchField(QStringLiteral("restockSearch"),
                                       QStringLiteral("Search by name, category, or barcode…"), picker);
    connect(m_search, &QLineEdit::textChanged, this, &RestockSheet::rebuildPicker);
    pickerLayout->addWidget(m_search);
    pickerLayout->addWidget(checkoutui::scrollList(QStringLiteral("restockList"), 8, picker, &m_list), 1);
    m_faces->addWidget(picker);

    // Only the empty form and its layout are made here; buildForm fills them for each picked item,
    // so the fields stay null until then.
    m_form = new QWidget;
    m_formLayout = new QVBoxLayout(m_form);
    m_formLayout->setContentsMargins(0, 0, 0, 0);
    m_formLayout->setSpacing(10);
    m_faces->addWidget(m_form);
    contentLayout()->addWidget(m_faces, 1);

    // Sits below the stack, not inside a face, so the same button serves both the picker and the
    // form.
    m_cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    m_cancel->setObjectName(QStringLiteral("restockCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    contentLayout()->addWidget(m_cancel);
    setInitialFocus(m_search);
    // The first filling must come after m_search, m_list and m_cancel exist, as it reads the text,
    // adds the rows and sets the tab order up to Cancel.
    rebuildPicker();
}

// When the locations can't be read, the rule gets an empty list along with the location in effect,
// and the sheet still opens.
std::optional<QString> RestockSheet::defaultLocation() const
{
    QList<Location> locations;
    try {
        locations = m_data.locationsProvider().value();
    } catch (...) {
    }
    return stockrules::defaultRestockLocationId(m_data.effectiveLocationIdProvider(), locations);
}

// Runs on each change of the search text and makes all rows anew. m_listed keeps the matches in
// the order of m_items.
void RestockSheet::rebuildPicker()
{
    checkoutui::clearList(m_list);
    m_listed.clear();
    for (const InventoryItem &item : m_items) {
        if (stockrules::restockMatches(item, m_search->text()))
            m_listed << item;
    }
    // Tab reads down the sheet: the search, the rows, then Cancel (rows
    // made after the sheet would otherwise come after Cancel).
    QWidget *previous = m_search;
    for (const InventoryItem &item : m_listed) {
        auto *tile = new RowTile(m_list->parentWidget());
        tile->setObjectName(QStringLiteral("restockItem_") + item.id);
        tile->setTitle(item.name);
        // An item without an entry in m_stock shows as 0 in stock.
        tile->setSub(item.category + QStringLiteral(" · ") + countedUnits(m_stock.value(item.id, 0), item.unit)
                     + QStringLiteral(" in stock"));
        tile->setChevron(QStringLiteral("›"));
        // The item is captured by value: m_listed is cleared by the next search, so a reference
        // into it would dangle.
        connect(tile, &RowTile::clicked, this, [this, item] { select(item); });
        m_list->addWidget(tile);
        QWidget::setTabOrder(previous, tile);
        previous = tile;
    }
    if (m_cancel && previous != m_search)
        QWidget::setTabOrder(previous, m_cancel);
    // Tells two empty cases apart: no items at all, or items that the search leaves out. The
    // stretch is added only below real rows, to keep them at the top.
    if (m_listed.isEmpty())
        checkoutui::showEmptyLine(m_list, m_items.isEmpty() ? QStringLiteral("No products yet — add one first.")
                                                            : QStringLiteral("No match."));
    else
        m_list->addStretch(1);
}

// The item must be stored first, because buildForm reads it from m_selected without a check.
void RestockSheet::select(const InventoryItem &item)
{
    m_selected = item;
    buildForm();
    m_faces->setCurrentWidget(m_form);
    // The form as it is filled in for the item is what was opened.
    takeFieldsAsOpened();
}

bool RestockSheet::hasUnsavedChanges() const
{
    // Without a picked item the answer is false whatever the fields say, so text left in the
    // search doesn't count.
    return m_selected && fieldsChanged();
}

// Drops what belonged to the item, so the next one doesn't inherit its expiry date. The entry mode
// is kept on purpose of none of these resets: someone entering pieces goes on in pieces.
void RestockSheet::changeItem()
{
    m_selected.reset();
    m_expiry.reset();
    m_location = defaultLocation();
    ui::clearLayout(m_formLayout);
    // These fields belonged to the cleared form. setEntryMode and confirm test m_qty for null to
    // know whether there is a quantity to work with.
    m_qty = nullptr;
    m_cost = nullptr;
    m_supplier = nullptr;
    m_addButton = nullptr;
    m_faces->setCurrentIndex(0);
    m_search->setFocus();
}

// Builds one of two forms: a serialized item gets a note and a button that leads on to its units,
// any other item gets the entry fields. The previous form is cleared first, so calling it again
// doesn't stack two forms.
void RestockSheet::buildForm()
{
    ui::clearLayout(m_formLayout);
    const InventoryItem &item = *m_selected;
    QWidget *host = m_form;
    auto *head = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(checkoutui::label(item.name, QStringLiteral("sheetTitle"), host));
    texts->addWidget(checkoutui::label(countedUnits(m_stock.value(item.id, 0), item.unit)
                                           + QStringLiteral(" currently in stock"),
                                       QStringLiteral("sheetSubtitle"), host));
    head->addLayout(texts, 1);
    auto *change = new QPushButton(QStringLiteral("Change"), host);
    change->setObjectName(QStringLiteral("changeItem"));
    change->setCursor(Qt::PointingHandCursor);
    connect(change, &QPushButton::clicked, this, &RestockSheet::changeItem);
    head->addWidget(change, 0, Qt::AlignTop);
    m_formLayout->addLayout(head);

    if (item.isSerialized) {
        auto *note = checkoutui::label(
            QStringLiteral("This item is tracked by serial number — add units individually."),
            QStringLiteral("sheetNote"), host);
        note->setWordWrap(true);
        m_formLayout->addWidget(note);
        auto *units = new AppButton(QStringLiteral("+ Add Units"), AppButtonVariant::primary, host);
        units->setObjectName(QStringLiteral("addUnitsButton"));
        connect(units, &QPushButton::clicked, this, [this] {
            // finish carries only a yes or no, so the id is left in m_addUnitsFor before closing,
            // where openRestock picks it up.
            m_addUnitsFor = m_selected->id;
            finish(true);
        });
        m_formLayout->addWidget(units);
        m_formLayout->addStretch(1);
        setPrimaryButton(units);
        // Leaves before the entry fields are made, so a serialized item has no quantity to
        // confirm.
        return;
    }

    const bool byCarton = item.piecesPerCarton > 1;
    // Reset first, since an item with 1 piece per carton gets no toggle and setEntryMode must not
    // reach for the one of an earlier item.
    m_modeToggle = nullptr;
    if (byCarton) {
        m_modeToggle = new SegmentToggle({cartons, pieces}, m_mode, host);
        m_modeToggle->setObjectName(QStringLiteral("entryMode"));
        connect(m_modeToggle, &SegmentToggle::changed, this, &RestockSheet::setEntryMode);
        m_formLayout->addWidget(m_modeToggle);
    }
    m_qty = new AffixField(host);
    m_qty->setObjectName(QStringLiteral("restockQty"));
    m_qty->setDigitsOnly();
    m_cost = new AffixField(host);
    m_cost->setObjectName(QStringLiteral("restockCost"));
    m_cost->setPrefix(QStringLiteral("₦ "));
    m_cost->setAmountDigits();
    m_qtyCaption = new QLabel(host);
    m_costCaption = new QLabel(host);
    auto *row = new QGridLayout;
    row->setHorizontalSpacing(10);
    row->setVerticalSpacing(4);
    // Column 0 is the quantity and column 1 the cost, captions in row 0 above the fields in row 1;
    // equal stretch keeps both columns the same width.
    for (int at = 0; at < 2; ++at) {
        QLabel *caption = at == 0 ? m_qtyCaption : m_costCaption;
        caption->setObjectName(QStringLiteral("fieldLabel"));
        caption->setBuddy(at == 0 ? m_qty : m_cost);
        row->addWidget(caption, 0, at);
        row->addWidget(at == 0 ? m_qty : m_cost, 1, at);
        row->setColumnStretch(at, 1);
    }
    m_formLayout->addLayout(row);
    // Fills in the captions and placeholders, so it has to come after the fields and both captions
    // are made.
    setEntryMode(m_mode);

    m_expiryLine = new QPushButton(host);
    m_expiryLine->setObjectName(QStringLiteral("expiryTile"));
    m_expiryLine->setCursor(Qt::PointingHandCursor);
    connect(m_expiryLine, &QPushButton::clicked, this, &RestockSheet::pickExpiry);
    m_formLayout->addWidget(m_expiryLine);
    updateExpiryLine();

    // The supplier field exists only with the warehouse module; otherwise m_supplier stays null
    // and confirm passes an empty supplier. If the supplier list can't be read, the chips are
    // missing but a name can still be typed.
    const auto &business = m_data.businessProvider();
    if (business && business->modules.contains(QStringLiteral("warehouse"))) {
        m_supplier = new QLineEdit(host);
        m_supplier->setObjectName(QStringLiteral("restockSupplier"));
        m_supplier->setPlaceholderText(QStringLiteral("Received from (supplier, optional)"));
        m_formLayout->addWidget(m_supplier);
        QList<Supplier> suppliers;
        try {
            suppliers = m_data.suppliersProvider().value();
        } catch (...) {
        }
        if (!suppliers.isEmpty()) {
            auto *chips = new QWidget(host);
            auto *flow = new ChipFlow(chips);
            for (const Supplier &supplier : suppliers) {
                auto *chip = new QPushButton(ui::literalCaption(supplier.name), chips);
                chip->setObjectName(QStringLiteral("supplier_") + supplier.name);
                ui::setKind(chip, QStringLiteral("formChip"));
                chip->setCursor(Qt::PointingHandCursor);
                // The name is copied into the handler because `supplier` refers into a list that
                // is gone when buildForm returns. A chip replaces the whole text of the field.
                connect(chip, &QPushButton::clicked, this, [this, name = supplier.name] { m_supplier->setText(name); });
                flow->addWidget(chip);
            }
            m_formLayout->addWidget(chips);
        }
    }

    m_addButton = new AppButton(QStringLiteral("+ Add to Stock"), AppButtonVariant::accent, host);
    m_addButton->setObjectName(QStringLiteral("addToStock"));
    connect(m_addButton, &QPushButton::clicked, this, &RestockSheet::confirm);
    m_formLayout->addWidget(m_addButton);
    m_formLayout->addStretch(1);
    setPrimaryButton(m_addButton);
    // Made after Cancel: Tab still reads down the form, "Change" first.
    ui::tabInLayoutOrder(body());
    m_qty->setFocus();
}

// Changes the wording around the fields but not what was typed: a "3" entered as cartons reads as
// 3 pieces after the switch. Without a form it only remembers the mode for the next one.
void RestockSheet::setEntryMode(const QString &mode)
{
    m_mode = mode;
    if (m_modeToggle)
        m_modeToggle->setSelected(mode);
    if (!m_selected || !m_qty)
        return;
    const InventoryItem &item = *m_selected;
    // The mode alone isn't enough: it may still say cartons from an earlier item, while an item
    // with 1 piece per carton has to be asked for in its own unit.
    if (item.piecesPerCarton > 1 && m_mode == cartons) {
        m_qty->setPlaceholderText(QStringLiteral("Number of cartons"));
        m_cost->setPlaceholderText(QStringLiteral("Cost per carton ₦ (opt.)"));
        m_qtyCaption->setText(QStringLiteral("Cartons"));
        m_costCaption->setText(QStringLiteral("Cost per carton"));
    } else {
        m_qty->setPlaceholderText(QStringLiteral("Qty to add (") + unitPlural(item.unit) + QStringLiteral(")"));
        m_cost->setPlaceholderText(QStringLiteral("Cost per ") + unitSingular(item.unit) + QStringLiteral(" ₦ (opt.)"));
        m_qtyCaption->setText(ui::literalCaption(QStringLiteral("Quantity (") + unitPlural(item.unit) + QStringLiteral(")")));
        m_costCaption->setText(ui::literalCaption(QStringLiteral("Cost per ") + unitSingular(item.unit)));
    }
}

void RestockSheet::setExpiry(const std::optional<DateTime> &expiry)
{
    m_expiry = expiry;
    updateExpiryLine();
}

void RestockSheet::updateExpiryLine()
{
    if (!m_expiryLine)
        return;
    m_expiryLine->setText(QStringLiteral("📅  ")
                          + (m_expiry ? QStringLiteral("Expires: ") + formatDate(*m_expiry)
                                      : QStringLiteral("Expiry date of this batch (optional)")));
}

// Starts at the date already chosen, or today, and offers days from 30 back to 1095 ahead, three
// years of 365 days. The days back let stock that has just expired be entered too.
void RestockSheet::pickExpiry()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QDate today = nowLocal().date();
        const QDate initial = m_expiry ? m_expiry->date() : today;
        const auto day = co_await pickDate(this, initial, today.addDays(-30), today.addDays(1095));
        // The sheet may be gone once the picker answers, so it is checked before any member is
        // touched. With no day picked the earlier expiry stays.
        if (!self || !day)
            co_return;
        setExpiry(DateTime::fromDate(*day));
    });
}

// Checks the input, turns it into a batch entry, stores it, then refreshes, closes and shows the
// toast. Errors are thrown as AppError inside the action, and since they leave before finish, the
// sheet stays open with the typed values.
void RestockSheet::confirm()
{
    runAction(
        this,
        [this](QPointer<QWidget>) -> QCoro::Task<> {
            // A form without a quantity field counts as 0, as does blank text, so both end in the
            // message below, and m_cost is read only once this check is passed.
            const int typed = m_qty ? productform::wholeNumber(m_qty->text()) : 0;
            if (!m_selected || m_selected->isSerialized || typed < 1)
                throw AppError(QStringLiteral("Select an item and enter a quantity"));
            const InventoryItem item = *m_selected;
            // The entry carries the quantity and cost to be stored, worked out from the typed
            // figures, the pieces per carton and the mode. Use these from here on, not `typed`:
            // the toast names the same quantity as the batch.
            const stockrules::RestockEntry entry = stockrules::restockEntry(
                typed, productform::optionalAmount(m_cost->text()), item.piecesPerCarton, m_mode == cartons);
            const QString supplier = m_supplier ? m_supplier->text().trimmed() : QString();
            try {
                m_data.store().addBatch(
                    productform::newBatch(item.id, entry.qty, entry.cost, m_location, m_expiry, nowLocal()),
                    supplier);
            } catch (...) {
                // Refreshed on failure as well, before the error goes out, so the shared data is
                // brought up to date either way. The cause is replaced by one short message.
                m_data.refreshChanged();
                throw AppError(QStringLiteral("Failed."));
            }
            m_data.refreshChanged();
            finish(true);
            TovraToast::show(this, stockrules::restockToast(entry.qty, item.unit, item.name), ToastType::Success);
            co_return;
        },
        m_addButton);
}

namespace inventory {

// Waits for the sheet to close, then goes on to the units of a serialized item if one was left.
// `stock` is read only while the sheet is being constructed.
QCoro::Task<> openRestock(QWidget *from, const ScreenArgs &args, const StockView *stock)
{
    QPointer<QWidget> guard(from);
    auto *sheet = new RestockSheet(from, args, stock);
    co_await sheet->open();
    // The id is copied out before the sheet is given up for deletion, since the next sheet is
    // awaited after that.
    const std::optional<QString> units = sheet->addUnitsFor();
    sheet->deleteLater();
    // `from` may have been destroyed while the sheet was open; the guard is null then and no
    // further sheet is opened on it.
    if (guard && units) {
        const QString itemId = *units;
        co_await openAddUnits(guard, args, itemId);
    }
}

} // namespace inventory
