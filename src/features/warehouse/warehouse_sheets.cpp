/*
 * Builds the bottom sheets that change a warehouse's stock (goods in, goods out, a corrected
 * count) and the coroutines that open them or confirm a shipment. A sheet gathers lines in memory
 * from the item picker and its fields, then writes them to the store in one step on submit.
 * Success finishes the sheet with true, which its opener hands on to the caller. Dispatch and
 * shipment receipt ask the service before they record locally, with one request key for both
 * steps. Code that resumes after such a wait must check that the sheet still exists.
 */
#include "features/warehouse/warehouse_sheets.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/chip_flow.h"
#include "core/widgets/suggestion_keys.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/warehouse/warehouse_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/models/finance.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kWarehouseScope = QStringLiteral("warehouse");

// The hint doubles as the accessible name, since the field has no label of its own.
QLineEdit *whField(const QString &name, const QString &hint, QWidget *parent, bool digits = false)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    if (digits) {
        // Nine digits at most: 999999999 still fits an int, so a typed figure can't overflow when
        // typedQuantity() or countedQuantity() converts it. An empty field is accepted here and
        // left to those functions.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), field));
        field->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    return field;
}

QLabel *whSection(const QString &text, QWidget *parent)
{
    return ui::label(text, QStringLiteral("whSection"), parent);
}

QPushButton *whTextButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("kind", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    // In a dialog, Enter can press an auto-default button; with this off, Enter isn't drawn to a
    // minor button like this one.
    button->setAutoDefault(false);
    return button;
}

// The sheet's scrolling column, marked for the area's rules.
QVBoxLayout *whSheetColumn(BottomSheet *sheet)
{
    sheet->body()->setProperty("styleScope", kWarehouseScope);
    auto *scroll = new QScrollArea(sheet->body());
    scroll->setObjectName(QStringLiteral("whSheetScroll"));
    // The host follows the viewport's width, so long labels wrap instead of needing the horizontal
    // bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("whSheetHost"));
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(10);
    scroll->setWidget(host);
    // The stretch hands the sheet's spare height to the scroll area.
    sheet->contentLayout()->addWidget(scroll, 1);
    return column;
}

// One line of a delivery or shipment: "10 Bag(s) — Rice" and its remove button.
QWidget *whLineRow(const QString &text, QWidget *parent, std::function<void()> onRemove)
{
    auto *row = new QFrame(parent);
    row->setObjectName(QStringLiteral("whLineRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 8, 8);
    auto *label = ui::label(text, QStringLiteral("whLineText"), row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    auto *remove = whTextButton(QStringLiteral("lineRemove"), QStringLiteral("✕"), row);
    remove->setAccessibleName(QStringLiteral("Remove ") + text);
    // The row is the connection's context, so the callback is dropped together with the row.
    QObject::connect(remove, &QPushButton::clicked, row, [onRemove] { callSafely(onRemove); });
    layout->addWidget(remove);
    return row;
}

// The rows of the lines made so far ("10 Bag(s) — Rice"), each removing
// its line by index; hidden without lines.
void whShowLines(QVBoxLayout *rows, const QStringList &texts, const std::function<void(int)> &remove)
{
    // The rows are rebuilt from scratch because each one holds its index by value. With lines A, B
    // and C, removing B moves C to index 1, while C's old row would still ask to remove index 2.
    ui::clearLayout(rows);
    for (int i = 0; i < texts.size(); ++i)
        rows->addWidget(whLineRow(texts.at(i), rows->parentWidget(), [remove, i] { remove(i); }));
    rows->parentWidget()->setVisible(!texts.isEmpty());
}

QString whLineText(int qty, const QString &unit, const QString &name)
{
    return warehouserules::quantityText(qty, unit) + QStringLiteral(" — ") + name;
}

// Returns the layout, not the widget around it; callers place that widget through parentWidget(),
// and whShowLines() hides it the same way.
QVBoxLayout *whLinesBox(QWidget *host)
{
    auto *lines = new QWidget(host);
    auto *rows = new QVBoxLayout(lines);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    return rows;
}

// Whatever a store write throws becomes "Failed. Try again."; a refusal
// with its own sentence keeps it.
template<typename F>
auto whStoreStep(F step)
{
    try {
        // The step's result passes through, so a caller can take the prepared waybill straight
        // from the call.
        return step();
    } catch (const AppError &) {
        // This catch has to come before the catch-all, which would otherwise swap the refusal's
        // own sentence for the general one.
        throw;
    } catch (...) {
        throw AppError(QStringLiteral("Failed. Try again."));
    }
}

// Finishes the sheet with false, which the openers return as false, or as no waybill for a
// dispatch.
AppButton *whCancel(BottomSheet *sheet, QWidget *parent)
{
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, parent);
    cancel->setObjectName(QStringLiteral("sheetCancel"));
    cancel->setButtonHeight(50);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { sheet->finish(false); });
    return cancel;
}

// Gives an absent value when nobody is signed in, and the store calls receive it as such instead
// of failing here.
std::optional<QString> userId(SharedData &data)
{
    const auto &user = data.currentUserProvider();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

std::optional<QString> userName(SharedData &data)
{
    const auto &user = data.currentUserProvider();
    return user ? std::optional<QString>(user->name) : std::nullopt;
}

} // namespace

// --- the item picker -----------------------------------------------------

WarehouseItemPicker::WarehouseItemPicker(const QString &searchName, const QString &hint, bool withQuantity,
                                         QWidget *parent)
    : QWidget(parent), m_withQuantity(withQuantity)
{
    // The picker has two states, chosen by m_picked: without a pick it lists candidates under the
    // search, with one it shows the picked box. rebuild() draws whichever applies, so code that
    // changes the pick, the items or the search must call it afterwards.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_search = whField(searchName, hint, this);
    column->addWidget(m_search);

    m_pickedBox = new QFrame(this);
    m_pickedBox->setObjectName(QStringLiteral("whPicked"));
    m_pickedBox->setAttribute(Qt::WA_StyledBackground);
    auto *pickedRow = new QHBoxLayout(m_pickedBox);
    pickedRow->setContentsMargins(12, 8, 8, 8);
    m_pickedText = ui::label(QString(), QStringLiteral("whPickedText"), m_pickedBox);
    m_pickedText->setWordWrap(true);
    pickedRow->addWidget(m_pickedText, 1);
    auto *change = whTextButton(QStringLiteral("pickChange"), QStringLiteral("Change"), m_pickedBox);
    pickedRow->addWidget(change);
    column->addWidget(m_pickedBox);

    auto *candidates = new QWidget(this);
    m_candidates = new QVBoxLayout(candidates);
    m_candidates->setContentsMargins(0, 0, 0, 0);
    m_candidates->setSpacing(4);
    column->addWidget(candidates);

    // Enter with nothing to pick goes on to what comes next once an item
    // is picked, or to the sheet's button once lines are made; it never
    // sends the sheet.
    m_keys = new SuggestionKeys(m_search, m_candidates, this);
    // m_next, m_finish and m_ready are read when Enter is pressed, not now, so the owning sheet
    // may set them after building the picker.
    m_keys->setEnterWithout([this] {
        if (m_picked && m_next)
            m_next->setFocus(Qt::TabFocusReason);
        else if (m_search->text().trimmed().isEmpty() && m_finish && m_ready && m_ready())
            m_finish->setFocus(Qt::TabFocusReason);
    });
    // textEdited fires for the user's typing but not for setText() or clear(), so code that
    // changes the search calls rebuild() itself and doesn't trigger it twice.
    connect(m_search, &QLineEdit::textEdited, this, [this] { rebuild(); });
    connect(change, &QPushButton::clicked, this, [this] {
        clear();
        m_search->setFocus(Qt::TabFocusReason);
    });
    rebuild();
}

// A pick already made is kept as the copy it was, with its old quantity, even when the new list
// holds other figures for that item.
void WarehouseItemPicker::setItems(const QList<InventoryItem> &items)
{
    m_items = items;
    rebuild();
}

// ready is asked again at each Enter that gets that far, so the answer follows lines added or
// removed since.
void WarehouseItemPicker::setFinish(QWidget *button, std::function<bool()> ready)
{
    m_finish = button;
    m_ready = std::move(ready);
}

void WarehouseItemPicker::clear()
{
    // The pick must go before rebuild(), which shows the picked box and stops for as long as one
    // is set.
    m_picked.reset();
    m_search->clear();
    rebuild();
    emit changed();
}

// Redraws the part below the search. With a pick it ends after the picked text, so typing then
// brings up no candidates until clear() drops the pick. Without one it makes a button for each
// match, and an empty search gives none.
void WarehouseItemPicker::rebuild()
{
    ui::clearLayout(m_candidates);
    m_pickedBox->setVisible(m_picked.has_value());
    if (m_picked) {
        QString text = m_picked->name;
        if (m_withQuantity)
            text += QStringLiteral(" (") + warehouserules::quantityText(m_picked->qty, m_picked->unit)
                    + QStringLiteral(" available)");
        m_pickedText->setText(text);
        return;
    }
    // The candidates come right after the search, to Tab as they read.
    QWidget *after = m_search;
    for (const InventoryItem &item : warehouserules::candidates(m_items, m_search->text())) {
        QString text = item.name;
        if (m_withQuantity)
            text += QLatin1Char('\n') + warehouserules::quantityText(item.qty, item.unit) + QStringLiteral(" available");
        auto *button = new QPushButton(ui::literalCaption(text), m_candidates->parentWidget());
        button->setObjectName(QStringLiteral("pickCandidate"));
        button->setProperty("itemId", item.id);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        m_keys->watch(button);
        // The item is captured by value, so the click picks what the button showed even if
        // setItems() has replaced the list.
        connect(button, &QPushButton::clicked, this, [this, item] {
            m_picked = item;
            m_search->setText(item.name);
            rebuild();
            // The candidate pressed goes: the keys go on to what comes next.
            if (m_next)
                m_next->setFocus(Qt::TabFocusReason);
            emit changed();
        });
        m_candidates->addWidget(button);
        // A child made under a parent that is already on screen starts hidden, so it's shown
        // explicitly.
        button->show();
        after = ui::tabAfter(after, button);
    }
}

// --- receive goods --------------------------------------------------------

ReceiveGoodsSheet::ReceiveGoodsSheet(QWidget *from, SharedData &data, const Location &warehouse)
    : BottomSheet(from, 0.88), m_data(data), m_warehouse(warehouse)
{
    // Lays the sheet out from top to bottom: lines made so far, the item block, the figures, the
    // supplier, the note and the buttons. Suppliers and inventory are read once here, so changes
    // made elsewhere while the sheet is open don't reach it.
    setObjectName(QStringLiteral("receiveSheet"));
    watchFields(true);
    QVBoxLayout *column = whSheetColumn(this);
    QWidget *host = column->parentWidget();
    column->addWidget(ui::label(QStringLiteral("Receive Goods — ") + warehouse.name, QStringLiteral("sheetTitle"), host));
    column->addWidget(ui::label(QStringLiteral("What came in with this delivery?"), QStringLiteral("whSubtitle"), host));

    m_lineRows = whLinesBox(host);
    column->addWidget(m_lineRows->parentWidget());

    // Picking an existing item, or typing a new product.
    m_pickBlock = new QWidget(host);
    auto *pickColumn = new QVBoxLayout(m_pickBlock);
    pickColumn->setContentsMargins(0, 0, 0, 0);
    pickColumn->setSpacing(6);
    pickColumn->addWidget(whSection(QStringLiteral("ADD AN ITEM"), m_pickBlock));
    m_picker = new WarehouseItemPicker(QStringLiteral("receiveSearch"), QStringLiteral("Search a product…"), false,
                                       m_pickBlock);
    pickColumn->addWidget(m_picker);
    auto *newProduct = whTextButton(QStringLiteral("receiveNewProduct"), QStringLiteral("+ This is a new product"),
                                    m_pickBlock);
    pickColumn->addWidget(newProduct, 0, Qt::AlignLeft);
    column->addWidget(m_pickBlock);

    // Takes turns with m_pickBlock: setNewProduct() shows one and hides the other.
    m_newBlock = new QWidget(host);
    auto *newColumn = new QVBoxLayout(m_newBlock);
    newColumn->setContentsMargins(0, 0, 0, 0);
    newColumn->setSpacing(6);
    auto *newHead = new QHBoxLayout;
    newHead->addWidget(whSection(QStringLiteral("NEW PRODUCT"), m_newBlock), 1);
    auto *newCancel = whTextButton(QStringLiteral("newProductCancel"), QStringLiteral("Cancel"), m_newBlock);
    newHead->addWidget(newCancel);
    newColumn->addLayout(newHead);
    m_productName = whField(QStringLiteral("receiveProductName"), QStringLiteral("Product name"), m_newBlock);
    newColumn->addWidget(m_productName);
    auto *newRow = new QHBoxLayout;
    m_category = whField(QStringLiteral("receiveCategory"), QStringLiteral("Category (optional)"), m_newBlock);
    m_unit = whField(QStringLiteral("receiveUnit"), QStringLiteral("Unit (e.g. Carton)"), m_newBlock);
    newRow->addWidget(m_category);
    newRow->addWidget(m_unit);
    newColumn->addLayout(newRow);
    column->addWidget(m_newBlock);

    auto *figures = new QHBoxLayout;
    // Quantity and cost sit outside both blocks because they serve a picked item and a new product
    // alike.
    m_qty = whField(QStringLiteral("receiveQty"), QStringLiteral("Quantity received"), host, true);
    m_cost = whField(QStringLiteral("receiveCost"), QStringLiteral("Cost per unit ₦ (opt.)"), host, true);
    figures->addWidget(m_qty);
    figures->addWidget(m_cost);
    column->addLayout(figures);
    auto *add = new AppButton(QStringLiteral("+ Add to Delivery"), AppButtonVariant::ghost, host);
    add->setObjectName(QStringLiteral("receiveAddLine"));
    add->setButtonHeight(42);
    column->addWidget(add);

    column->addWidget(whSection(QStringLiteral("RECEIVED FROM"), host));
    m_supplier = whField(QStringLiteral("supplierField"), QStringLiteral("Supplier / vendor name"), host);
    column->addWidget(m_supplier);
    const QList<Supplier> suppliers = data.suppliersProvider().value();
    // With no stored suppliers the chip row is left out, and the name can still be typed.
    if (!suppliers.isEmpty()) {
        auto *chipHost = new QWidget(host);
        auto *chips = new ChipFlow(chipHost);
        for (const Supplier &s : suppliers) {
            auto *chip = new QPushButton(ui::literalCaption(s.name), chipHost);
            chip->setObjectName(QStringLiteral("supplierChip"));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setAutoDefault(false);
            // The name is captured by value, as the supplier list is local to this constructor. A
            // chip replaces whatever was typed in the field.
            connect(chip, &QPushButton::clicked, this, [this, name = s.name] { m_supplier->setText(name); });
            chips->addWidget(chip);
        }
        column->addWidget(chipHost);
    }
    m_note = whField(QStringLiteral("receiveNote"), QStringLiteral("Note (optional)"), host);
    column->addWidget(m_note);

    // Made without a caption: showLines() at the end of the constructor sets it to "Record
    // Delivery (0 items)".
    m_submit = new AppButton(QString(), AppButtonVariant::accent, host);
    m_submit->setObjectName(QStringLiteral("receiveSubmit"));
    m_submit->setButtonHeight(50);
    column->addWidget(m_submit);
    column->addWidget(whCancel(this, host));
    column->addStretch(1);
    setPrimaryButton(m_submit);
    setInitialFocus(m_picker->search());
    m_picker->setNext(m_qty);
    // With at least one line made, Enter in an empty search moves on to the submit button; without
    // lines it stays put.
    m_picker->setFinish(m_submit, [this] { return !m_lines.isEmpty(); });

    connect(newProduct, &QPushButton::clicked, this, [this] { setNewProduct(true); });
    connect(newCancel, &QPushButton::clicked, this, [this] { setNewProduct(false); });
    connect(add, &QPushButton::clicked, this, &ReceiveGoodsSheet::addLine);
    connect(m_submit, &QPushButton::clicked, this, &ReceiveGoodsSheet::submit);
    // Enter in either figure is tied to the add button, so a line can be finished from the
    // keyboard without submitting the delivery.
    setEnterClicks(m_qty, add);
    setEnterClicks(m_cost, add);
    m_picker->setItems(data.inventoryProvider().value());
    // Hides the new-product block for the first showing; until this call both blocks would be
    // visible.
    setNewProduct(false);
    showLines();
}

void ReceiveGoodsSheet::setNewProduct(bool on)
{
    m_newProduct = on;
    // Going to a new product drops the pick, so the two can't be held at once. Going back leaves
    // the typed product fields alone, and receiveLine() ignores them while m_newProduct is false.
    if (on)
        m_picker->clear();
    m_pickBlock->setVisible(!on);
    m_newBlock->setVisible(on);
    // Switched by the user, the keys go to the first field of what shows
    // (the sheet opening gives them to the search itself).
    if (isOpen())
        (on ? static_cast<QWidget *>(m_productName) : m_picker->search())->setFocus(Qt::TabFocusReason);
}

bool ReceiveGoodsSheet::hasUnsavedChanges() const
{
    // Lines count as well as fields: addLine() empties the item fields, so a sheet with lines
    // ready to record could otherwise look untouched.
    return !m_lines.isEmpty() || fieldsChanged();
}

// Redraws the rows and the submit caption from m_lines, so it has to run after each change to that
// list.
void ReceiveGoodsSheet::showLines()
{
    QStringList texts;
    for (const WarehouseCartLine &line : m_lines)
        texts << whLineText(line.qty, line.unit, line.name);
    whShowLines(m_lineRows, texts, [this](int i) {
        // The check stops an index past the end from reaching removeAt().
        if (i < m_lines.size())
            m_lines.removeAt(i);
        showLines();
    });
    // While the button is loading it keeps "Recording…", so a redraw in the middle of a submit
    // doesn't bring the item count back.
    m_submit->setText(m_submit->isLoading() ? QStringLiteral("Recording…")
                                            : warehouserules::countedCaption(QStringLiteral("Record Delivery"),
                                                                             int(m_lines.size())));
}

void ReceiveGoodsSheet::addLine()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        warehouserules::ReceiveFields fields;
        fields.newProduct = m_newProduct;
        fields.picked = m_picker->picked();
        fields.productName = m_productName->text();
        fields.category = m_category->text();
        fields.unit = m_unit->text();
        fields.quantity = m_qty->text();
        fields.cost = m_cost->text();
        // receiveLine() throws before anything is appended or cleared, so after a refusal the
        // typed text is still there to correct.
        m_lines << warehouserules::receiveLine(fields);
        // Supplier and note aren't cleared, as they belong to the whole delivery and not to one
        // line.
        for (QLineEdit *field : {m_productName, m_category, m_unit, m_qty, m_cost})
            field->clear();
        setNewProduct(false);
        // Needed besides setNewProduct(false), which leaves an existing pick in place; without it
        // the item just added would still be picked.
        m_picker->clear();
        showLines();
        co_return;
    });
}

// Records the delivery as a single store call for all its lines, then closes the sheet. An empty
// delivery is refused before the caption changes.
void ReceiveGoodsSheet::submit()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            if (m_lines.isEmpty())
                throw AppError(QStringLiteral("Add at least one item"));
            m_submit->setText(QStringLiteral("Recording…"));
            const QString note = m_note->text().trimmed();
            const QString supplier = m_supplier->text().trimmed();
            try {
                whStoreStep([&] {
                    const auto &business = m_data.businessProvider();
                    // whStoreStep() turns this exception into "Failed. Try again.", so its own
                    // text isn't what the user reads.
                    if (!business)
                        throw std::runtime_error("no business");
                    return m_data.store().receiveGoodsAtWarehouse(business->id, m_lines, m_warehouse.id, note,
                                                                  userId(m_data), userName(m_data), supplier);
                });
            } catch (...) {
                // The caption is set directly because showLines() would keep "Recording…" for as
                // long as the button is loading.
                m_submit->setText(warehouserules::countedCaption(QStringLiteral("Record Delivery"), int(m_lines.size())));
                throw;
            }
            // Runs before the check on self: the delivery is stored by now, and the rest of the
            // app should see it whether or not the sheet is still there.
            m_data.refreshChanged();
            if (!self)
                co_return;
            finish(true);
            TovraToast::show(this, QStringLiteral("Delivery recorded!"), ToastType::Success);
            co_return;
        },
        m_submit);
}

// --- dispatch ---------------------------------------------------------------

DispatchSheet::DispatchSheet(QWidget *from, SharedData &data, const Location &warehouse, const QList<InventoryItem> &held)
    : BottomSheet(from, 0.88), m_data(data), m_warehouse(warehouse)
{
    // Lays out the destination first, then the lines, the picker with its quantity, the note and
    // the buttons. The quantities in held are the stock at this warehouse, and they become the
    // limit for each line.
    setObjectName(QStringLiteral("dispatchSheet"));
    watchFields(true);
    QVBoxLayout *column = whSheetColumn(this);
    QWidget *host = column->parentWidget();
    column->addWidget(ui::label(QStringLiteral("Dispatch — ") + warehouse.name, QStringLiteral("sheetTitle"), host));
    column->addWidget(ui::label(QStringLiteral("What's going out, and where to?"), QStringLiteral("whSubtitle"), host));

    column->addWidget(whSection(QStringLiteral("DESTINATION"), host));
    const QList<Location> places = warehouserules::destinations(data.locationsProvider().value(), warehouse.id);
    // Without a place to send to there are no chips, m_destination stays empty and submit()
    // refuses with "Choose a destination".
    if (places.isEmpty()) {
        auto *none = ui::label(QStringLiteral("No other active location yet — add one from Profile → Locations."),
                               QStringLiteral("whNoDestination"), host);
        none->setWordWrap(true);
        column->addWidget(none);
    } else {
        auto *chipHost = new QWidget(host);
        auto *chips = new ChipFlow(chipHost);
        for (const Location &l : places) {
            auto *chip = new QPushButton(ui::literalCaption((l.isWarehouse() ? QStringLiteral("🏭 ") : QStringLiteral("🏬 ")) + l.name),
                                         chipHost);
            chip->setObjectName(QStringLiteral("destinationChip"));
            // choose() reads this property back to find which chip to mark.
            chip->setProperty("locationId", l.id);
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setAutoDefault(false);
            connect(chip, &QPushButton::clicked, this, [this, id = l.id] { choose(id); });
            chips->addWidget(chip);
            m_chips << chip;
        }
        column->addWidget(chipHost);
    }

    m_lineRows = whLinesBox(host);
    column->addWidget(m_lineRows->parentWidget());

    column->addWidget(whSection(QStringLiteral("ADD AN ITEM"), host));
    m_picker = new WarehouseItemPicker(QStringLiteral("dispatchSearch"), QStringLiteral("Search stock at this warehouse…"),
                                       true, host);
    // The picker keeps its own copy, so the limits are those from when the sheet opened; stock
    // that changed since is for the later steps to refuse.
    m_picker->setItems(held);
    column->addWidget(m_picker);
    m_qty = whField(QStringLiteral("dispatchQty"), QStringLiteral("Quantity to dispatch"), host, true);
    column->addWidget(m_qty);
    auto *add = new AppButton(QStringLiteral("+ Add to Shipment"), AppButtonVariant::ghost, host);
    add->setObjectName(QStringLiteral("dispatchAddLine"));
    add->setButtonHeight(42);
    column->addWidget(add);
    m_note = whField(QStringLiteral("dispatchNote"), QStringLiteral("Note (optional)"), host);
    column->addWidget(m_note);
    m_submit = new AppButton(QString(), AppButtonVariant::primary, host);
    m_submit->setObjectName(QStringLiteral("dispatchSubmit"));
    m_submit->setButtonHeight(50);
    column->addWidget(m_submit);
    column->addWidget(whCancel(this, host));
    column->addStretch(1);
    setPrimaryButton(m_submit);
    // It opens on what it asks first: where the goods go.
    setInitialFocus(m_chips.isEmpty() ? static_cast<QWidget *>(m_picker->search()) : m_chips.first());
    m_picker->setNext(m_qty);
    m_picker->setFinish(m_submit, [this] { return !m_lines.isEmpty(); });

    connect(add, &QPushButton::clicked, this, &DispatchSheet::addLine);
    connect(m_submit, &QPushButton::clicked, this, &DispatchSheet::submit);
    showLines();
    setEnterClicks(m_qty, add);
}

void DispatchSheet::choose(const QString &locationId)
{
    m_destination = locationId;
    // Setting each chip makes the choice exclusive. It also undoes Qt's own toggle: clicking the
    // chosen chip unchecks it first, and this loop checks it again.
    for (QPushButton *chip : m_chips)
        chip->setChecked(chip->property("locationId").toString() == locationId);
}

bool DispatchSheet::hasUnsavedChanges() const
{
    return !m_lines.isEmpty() || fieldsChanged();
}

// Works as in the receive sheet: the rows hold indexes, so a removal redraws them all, and the
// caption follows the number of lines, such as "Dispatch (2 items)".
void DispatchSheet::showLines()
{
    QStringList texts;
    for (const WarehouseDispatchLine &line : m_lines)
        texts << whLineText(line.qty, line.unit, line.name);
    whShowLines(m_lineRows, texts, [this](int i) {
        if (i < m_lines.size())
            m_lines.removeAt(i);
        showLines();
    });
    m_submit->setText(m_submit->isLoading()
                          ? QStringLiteral("Dispatching…")
                          : warehouserules::countedCaption(QStringLiteral("Dispatch"), int(m_lines.size())));
}

void DispatchSheet::addLine()
{
    runAction(this, [this](QPointer<QWidget>) -> QCoro::Task<> {
        // The lines so far are passed in because they share the item's stock: with 10 held, lines
        // of 4 and 6 fit, and another is refused with "max 0". A refusal leaves the fields as they
        // were.
        m_lines << warehouserules::dispatchLine(m_picker->picked(), m_qty->text(), m_lines);
        m_picker->clear();
        m_qty->clear();
        showLines();
        // On to the next item, as Receive Goods does.
        m_picker->search()->setFocus(Qt::TabFocusReason);
        co_return;
    });
}

// Runs in three steps: prepare the waybill, offer it to the service, record it locally. The wait
// on the service is where the sheet may disappear, so what follows uses locals until self has been
// checked.
void DispatchSheet::submit()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            if (m_lines.isEmpty())
                throw AppError(QStringLiteral("Add at least one item"));
            if (m_destination.isEmpty())
                throw AppError(QStringLiteral("Choose a destination"));
            m_submit->setText(QStringLiteral("Dispatching…"));
            const QString note = m_note->text().trimmed();
            // Taken before the wait, because members can't be reached through this once the sheet
            // is gone. The caption is worked out early for the same reason.
            SharedData &data = m_data;
            AppDatabase &store = data.store();
            const QString caption = warehouserules::countedCaption(QStringLiteral("Dispatch"), int(m_lines.size()));
            QPointer<AppButton> submit(m_submit);
            Waybill sent;
            try {
                // The business, lines, note and destination are all read here, before the wait, so
                // the later steps work on this one waybill.
                const Waybill prepared = whStoreStep([&] {
                    const auto &business = data.businessProvider();
                    if (!business)
                        throw std::runtime_error("no business");
                    return store.prepareDispatch(business->id, m_warehouse.id, m_lines, note, userId(data),
                                                 userName(data), m_destination);
                });
                // Online, the service takes it out of the warehouse first:
                // stock another computer sent or sold meanwhile is refused
                // there, with its sentence, and nothing leaves here. The
                // dispatch is recorded here even should the sheet go while
                // the service answers.
                const QString requestKey = generateId();
                // The result says whether the service has taken the dispatch. recordDispatch()
                // gets it along with the same request key, which ties the local record to this
                // request.
                const bool there = co_await store.dispatchAtService(prepared, requestKey);
                try {
                    whStoreStep([&] {
                        store.recordDispatch(prepared, there, requestKey);
                        return 0;
                    });
                } catch (...) {
                    // Unanswered and not recorded here either: nothing asks
                    // the service for it again.
                    if (!there)
                        store.giveUpUnansweredAct(prepared.id);
                    throw;
                }
                sent = prepared;
            } catch (...) {
                // The pointer is null if the button went away during the wait; the error is passed
                // on either way.
                if (submit)
                    submit->setText(caption);
                throw;
            }
            // Also runs when the sheet is gone, since the dispatch is recorded by this point.
            data.refreshChanged();
            if (!self)
                co_return;
            // Must be set before finish(true): dispatchGoods() reads waybill() as soon as open()
            // returns.
            m_waybill = sent;
            finish(true);
            co_return;
        },
        m_submit);
}

// --- manage stock -----------------------------------------------------------

ManageStockSheet::ManageStockSheet(QWidget *from, SharedData &data, const Location &warehouse, const InventoryItem &item)
    : BottomSheet(from, sheetShare::content), m_data(data), m_warehouse(warehouse), m_item(item)
{
    // Works on one item, copied when the sheet opens, so the quantity in the subtitle and in the
    // field is the one from that moment.
    setObjectName(QStringLiteral("manageStockSheet"));
    watchFields(true);
    body()->setProperty("styleScope", kWarehouseScope);
    auto *host = new QWidget(body());
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    contentLayout()->addWidget(host);
    column->addWidget(ui::label(item.name, QStringLiteral("sheetTitle"), host));
    column->addWidget(ui::label(QStringLiteral("Currently ") + warehouserules::quantityText(item.qty, item.unit)
                                    + QStringLiteral(" at ") + warehouse.name,
                                QStringLiteral("whSubtitle"), host));
    column->addWidget(whSection(QStringLiteral("CORRECT QUANTITY"), host));
    m_qty = whField(QStringLiteral("manageQty"), QStringLiteral("True quantity on hand"), host, true);
    // Starts from the present figure, so the user corrects a number instead of typing into an
    // empty field.
    m_qty->setText(QString::number(item.qty));
    column->addWidget(m_qty);
    auto *hint = ui::label(QStringLiteral("Fixes a wrong Receive Goods entry — set to 0 to remove this item from "
                                          "warehouse stock entirely."),
                           QStringLiteral("whHint"), host);
    hint->setWordWrap(true);
    column->addWidget(hint);
    m_save = new AppButton(QStringLiteral("Save"), AppButtonVariant::accent, host);
    m_save->setObjectName(QStringLiteral("manageSave"));
    m_save->setButtonHeight(50);
    column->addWidget(m_save);
    column->addWidget(whCancel(this, host));
    setPrimaryButton(m_save);
    setInitialFocus(m_qty);
    connect(m_save, &QPushButton::clicked, this, &ManageStockSheet::save);
}

void ManageStockSheet::save()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // Checked before the caption changes, so a blank or unreadable count leaves the button
            // reading "Save". A 0 passes and is a real instruction here.
            const int counted = warehouserules::countedQuantity(m_qty->text());
            m_save->setText(QStringLiteral("Saving…"));
            try {
                whStoreStep([&] {
                    const auto &business = m_data.businessProvider();
                    if (!business)
                        throw std::runtime_error("no business");
                    // The count goes in as the new total and not as a difference: with 12 on hand
                    // and 9 typed, 9 is passed, not -3.
                    m_data.store().adjustWarehouseStock(userId(m_data), userName(m_data), business->id, m_item.id,
                                                        m_item.name, m_warehouse.id, counted);
                    return 0;
                });
            } catch (...) {
                m_save->setText(QStringLiteral("Save"));
                throw;
            }
            if (!self)
                co_return;
            finish(true);
            // The same write serves both cases; a count of 0 just changes the message to say the
            // item was removed.
            TovraToast::show(this, counted ? QStringLiteral("Quantity updated.") : QStringLiteral("Removed from warehouse stock."),
                             ToastType::Success);
            co_return;
        },
        m_save);
}

// --- openers ------------------------------------------------------------------

namespace warehouse {

// The warehouse is taken by value, because a coroutine would keep a mere reference across its
// wait, and the caller's object could be gone by then. data is a reference and must outlive the
// sheet.
QCoro::Task<bool> receiveGoods(QWidget *from, SharedData &data, Location warehouse)
{
    auto *sheet = new ReceiveGoodsSheet(from, data, warehouse);
    const bool recorded = co_await sheet->open();
    // Deferred, because the sheet's own submit may still be running after finish(true), for
    // instance to show its toast.
    sheet->deleteLater();
    co_return recorded;
}

QCoro::Task<std::optional<Waybill>> dispatchGoods(QWidget *from, SharedData &data, Location warehouse,
                                                  QList<InventoryItem> held)
{
    auto *sheet = new DispatchSheet(from, data, warehouse, held);
    const bool sent = co_await sheet->open();
    // Copied out while the sheet still exists. A cancelled sheet gives no waybill, which tells the
    // caller that nothing was sent.
    std::optional<Waybill> waybill = sent ? sheet->waybill() : std::nullopt;
    sheet->deleteLater();
    co_return waybill;
}

// Has no sheet of its own: it throws an AppError for the caller to show and returns normally once
// the receipt is recorded. The waybill is held by value through the wait.
QCoro::Task<void> receiveShipment(SharedData &data, Waybill waybill)
{
    // Online, the service marks it received first: a shipment received on
    // another computer (or cancelled) is refused with its sentence and
    // nothing is added here.
    const std::optional<QString> staffId = userId(data);
    const std::optional<QString> staffName = userName(data);
    // One key serves both the service call and the local record, so the two refer to the same
    // request.
    const QString requestKey = generateId();
    bool there = false;
    try {
        there = co_await data.store().receiveAtService(waybill, staffId, staffName, requestKey);
    } catch (const AppError &) {
        // Refused: the waybill as the service holds it was read; shown now.
        data.refreshChanged();
        // Passed on unchanged so that the service's own sentence reaches the user; the local
        // receipt below is skipped.
        throw;
    }
    try {
        data.store().receiveWaybillAtBranch(waybill, staffId, staffName, there, requestKey);
    } catch (...) {
        // Unanswered and not recorded here either: nothing asks the service
        // for it again.
        if (!there)
            data.store().giveUpUnansweredAct(waybill.id);
        // Replaces whatever the store threw, an AppError included, unlike whStoreStep(), which
        // lets that one through.
        throw AppError(QStringLiteral("Failed. Try again."));
    }
    data.refreshChanged();
}

// Returns true once a count was saved, including 0, and false when the sheet was cancelled; the
// item is a copy for the same reason as the warehouse.
QCoro::Task<bool> manageStock(QWidget *from, SharedData &data, Location warehouse, InventoryItem item)
{
    auto *sheet = new ManageStockSheet(from, data, warehouse, item);
    const bool saved = co_await sheet->open();
    sheet->deleteLater();
    co_return saved;
}

} // namespace warehouse
