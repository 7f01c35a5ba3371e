/*
 * Shows the form for changing a stored item's details and writes the changes back. openEditItem()
 * builds the sheet, waits for its answer and disposes of it. The constructor turns the item into
 * form text once, in m_opened, fills the fields from that copy and sorts the optional groups
 * between the main column and a folding part, as the business's settings say. On save, form()
 * reads the fields back and editedItem() gets both texts along with the item, so m_opened has to
 * stay as it was when the sheet opened.
 */
#include "features/inventory/edit_item_sheet.h"
#include "features/inventory/product_form_controls.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/detail_widgets.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/stock_field_config.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLineEdit *editField(const QString &name, const QString &hint, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

// Makes the two kinds of number field. With naira true it takes amounts behind a "₦ " prefix, as
// for cost and sell; with false it takes digits only, as for pieces per carton and the low alert.
// The input mode is set before the text, so the opening value goes into a field already set up for
// it.
AffixField *editNumber(const QString &name, const QString &hint, const QString &text, bool naira, QWidget *parent)
{
    auto *field = new AffixField(parent);
    field->setObjectName(name);
    if (naira) {
        field->setAmountDigits();
        field->setPrefix(QStringLiteral("₦ "));
    } else {
        field->setDigitsOnly();
    }
    field->setPlaceholderText(hint);
    field->setText(text);
    return field;
}

// Gives both widgets an equal share of the row. b may be null, and a then fills the whole width; a
// itself must not be null. The layout moves both under the new host, whatever parent they were
// made with.
QWidget *fieldPair(QWidget *a, QWidget *b, QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(a, 1);
    if (b)
        row->addWidget(b, 1);
    return host;
}

} // namespace

// m_opened is taken from the item before any field exists, because the fields below are filled
// from it and save() later passes it on beside what form() reads.
EditItemSheet::EditItemSheet(QWidget *from, const ScreenArgs &args, const InventoryItem &item)
    : BottomSheet(from, sheetShare::deviceCapture), m_args(args), m_item(item), m_opened(stockdetail::editFormOf(item))
{
    setObjectName(QStringLiteral("editItemSheet"));
    // What is typed here is not thrown away without a question.
    watchFields(true);
    checkoutui::styleSheetBody(body());
    QVBoxLayout *column = nullptr;
    // The list takes all spare height through its stretch of 1. The Save button goes into
    // contentLayout() after it, outside the scrolled part, and so stays in view however long the
    // form gets.
    QScrollArea *scroll = checkoutui::scrollList(QStringLiteral("editItemScroll"), 10, body(), &column);
    scroll->widget()->setProperty("styleScope", QStringLiteral("inventory"));
    contentLayout()->addWidget(scroll, 1);
    // The fields are made as children of the widget that carries the column, so they scroll with
    // it. This needs scrollList() to have installed the column on a widget already, as a layout
    // without one has no parentWidget().
    QWidget *host = column->parentWidget();
    SharedData &data = *m_args.data;

    const std::optional<Business> &business = data.businessProvider();
    // Without a business the map is empty, and value() answers false for a key that is not there.
    // All four optional groups then go into the fold.
    const QMap<QString, bool> upFront = business ? resolveStockFieldConfig(*business) : QMap<QString, bool>();

    column->addWidget(ui::label(QStringLiteral("Edit ") + item.name, QStringLiteral("sheetTitle"), host));
    m_name = editField(QStringLiteral("editName"), QStringLiteral("Product name"), m_opened.name, host);
    m_category = new NamePicker(NamePicker::Kind::category, data, {}, host);
    m_category->setObjectName(QStringLiteral("editCategory"));
    m_category->setValue(m_opened.category);
    m_brand = editField(QStringLiteral("editBrand"), QStringLiteral("Brand (optional)"), m_opened.brand, host);
    m_description = descriptionField(QStringLiteral("editDescription"), m_opened.description, host);
    m_barcode = editField(QStringLiteral("editBarcode"), QStringLiteral("Barcode (optional — for scan-to-sell)"),
                          m_opened.barcode, host);
    auto *generate = new QPushButton(QStringLiteral("Generate"), m_barcode);
    generate->setObjectName(QStringLiteral("editGenerateBarcode"));
    ui::setKind(generate, QStringLiteral("formChip"));
    generate->setCursor(Qt::PointingHandCursor);
    // The button sits inside the line edit, pushed to its right end by the stretch. The right text
    // margin of 80 keeps a long barcode from running beneath it, so a wider button needs a wider
    // margin.
    auto *inside = new QHBoxLayout(m_barcode);
    inside->setContentsMargins(0, 0, 6, 0);
    inside->addStretch(1);
    inside->addWidget(generate);
    m_barcode->setTextMargins(0, 0, 80, 0);
    // A click replaces whatever barcode the field holds; nothing is stored until save().
    connect(generate, &QPushButton::clicked, this, [this] { m_barcode->setText(generateBarcode()); });

    // These four flags decide where a group is placed and, for all but the pieces, whether its
    // hint calls it optional. They do not make a field compulsory here: save() itself checks only
    // the product name.
    const bool typeUp = upFront.value(StockFieldKey::type);
    const bool sizeUp = upFront.value(StockFieldKey::sizeColor);
    const bool wholesaleUp = upFront.value(StockFieldKey::wholesale);
    const bool piecesUp = upFront.value(StockFieldKey::piecesPerCarton);
    m_type = editField(QStringLiteral("editType"),
                       typeUp ? QStringLiteral("Type (e.g. Laptop, Phone, Printer)") : QStringLiteral("Type (optional)"),
                       m_opened.type, host);
    m_size = editField(QStringLiteral("editSize"), sizeUp ? QStringLiteral("Size") : QStringLiteral("Size (optional)"),
                       m_opened.size, host);
    m_color = editField(QStringLiteral("editColor"), sizeUp ? QStringLiteral("Color") : QStringLiteral("Color (optional)"),
                        m_opened.color, host);
    // Has to come after the type, size and color fields are made, since it is handed their
    // pointers. The widgets it returns are placed next to the fields they belong to, up front or
    // in the fold.
    const FieldSuggestions suggestions =
        fieldSuggestions(data.inventoryProvider().value(), m_type, m_size, m_color, host);
    m_wholesale = editNumber(QStringLiteral("editWholesale"),
                             wholesaleUp ? QStringLiteral("Wholesale price") : QStringLiteral("Wholesale price (opt.)"),
                             m_opened.wholesale, true, host);
    m_pieces = editNumber(QStringLiteral("editPiecesPerCarton"),
                          QStringLiteral("Pieces per carton (e.g. 24 — leave blank if sold as-is)"),
                          m_opened.piecesPerCarton, false, host);
    m_unit = new NamePicker(NamePicker::Kind::unit, data, {}, host);
    m_unit->setObjectName(QStringLiteral("editUnit"));
    m_unit->setValue(m_opened.unit);
    m_low = editNumber(QStringLiteral("editLowAlert"), QStringLiteral("Low alert"), m_opened.lowAlert, false, host);
    m_cost = editNumber(QStringLiteral("editCost"), QStringLiteral("Cost"), m_opened.cost, true, host);
    m_sell = editNumber(QStringLiteral("editSell"), QStringLiteral("Sell"), m_opened.sell, true, host);

    // Each field under its caption: a filled field shows no hint.
    QWidget *type = ui::captioned(QStringLiteral("Type"), m_type, host);
    // The optional groups are built once, before it is known where they go. Each is then added
    // either by the "up" test below or by its opposite in the fold. A new optional group needs
    // both branches, or it stays a child of the host that no layout positions.
    QWidget *sizeAndColor = fieldPair(ui::captioned(QStringLiteral("Size"), m_size, host),
                                      ui::captioned(QStringLiteral("Color"), m_color, host), host);
    QWidget *wholesale = ui::captioned(QStringLiteral("Wholesale price"), m_wholesale, host);
    QWidget *pieces = ui::captioned(QStringLiteral("Pieces per carton"), m_pieces, host);
    column->addWidget(ui::captioned(QStringLiteral("Product name"), m_name, host));
    column->addWidget(ui::captioned(QStringLiteral("Category"), m_category, host));
    column->addWidget(ui::captioned(QStringLiteral("Brand"), m_brand, host));
    column->addWidget(ui::captioned(QStringLiteral("Description"), m_description, host));
    column->addWidget(ui::captioned(QStringLiteral("Barcode"), m_barcode, host));
    if (typeUp) {
        column->addWidget(type);
        column->addWidget(suggestions.types);
    }
    if (sizeUp) {
        column->addWidget(sizeAndColor);
        column->addWidget(suggestions.sizesAndColors);
    }
    if (wholesaleUp)
        column->addWidget(wholesale);
    if (piecesUp)
        column->addWidget(pieces);
    column->addWidget(detailui::section(QStringLiteral("Unit"), host));
    column->addWidget(m_unit);
    column->addWidget(ui::captioned(QStringLiteral("Low stock alert"), m_low, host));
    column->addWidget(fieldPair(ui::captioned(QStringLiteral("Cost price"), m_cost, host),
                                ui::captioned(QStringLiteral("Selling price"), m_sell, host), host));

    m_fold = new QPushButton(host);
    m_fold->setObjectName(QStringLiteral("linkButton"));
    m_fold->setAccessibleName(QStringLiteral("editFold"));
    connect(m_fold, &QPushButton::clicked, this, [this] { setFold(!m_foldOpen); });
    column->addWidget(m_fold);
    m_foldHost = new QWidget(host);
    auto *fold = new QVBoxLayout(m_foldHost);
    fold->setContentsMargins(0, 0, 0, 0);
    // Type and wholesale share one row when both are folded. With typeUp false and wholesaleUp
    // false the row is type and wholesale; with only typeUp true it is wholesale alone; with only
    // wholesaleUp true it is type alone. With both true there is no row, as both already stand in
    // the main column.
    if (!typeUp || !wholesaleUp)
        fold->addWidget(fieldPair(typeUp ? wholesale : type, (!typeUp && !wholesaleUp) ? wholesale : nullptr,
                                  m_foldHost));
    if (!typeUp)
        fold->addWidget(suggestions.types);
    if (!sizeUp) {
        fold->addWidget(sizeAndColor);
        fold->addWidget(suggestions.sizesAndColors);
    }
    if (!piecesUp)
        fold->addWidget(pieces);
    column->addWidget(m_foldHost);
    // Takes up the height left over when the fold is closed, so the fields stay together at the
    // top.
    column->addStretch(1);

    m_save = new AppButton(QStringLiteral("Save Changes"), AppButtonVariant::primary, body());
    m_save->setObjectName(QStringLiteral("editSave"));
    contentLayout()->addWidget(m_save);
    setPrimaryButton(m_save);
    connect(m_save, &QPushButton::clicked, this, &EditItemSheet::save);
    checkoutui::addCloseButton(this, QStringLiteral("Cancel"), QStringLiteral("editCancel"));
    // Tab reads down the form as it shows, not in the order its fields were
    // made: the optional groups up front come after the barcode, before the
    // unit, and the unit chips before the low stock alert.
    ui::tabInLayoutOrder(body());
    setInitialFocus(m_name);
    // Sets the first state of the fold and also gives its button a text, as it was made without
    // one. It can only run once m_fold and m_foldHost exist.
    setFold(stockdetail::editFoldOpen(item));
}

// Folding only hides the host. The fields inside keep their text, and form() reads them whether
// they are showing or not.
void EditItemSheet::setFold(bool open)
{
    m_foldOpen = open;
    m_fold->setText(open ? QStringLiteral("Hide more options ▴")
                         : QStringLiteral("More options (type, size/color, wholesale price…) ▾"));
    m_foldHost->setVisible(open);
}

// Returns the fields as text in the same shape as m_opened, so that the two can be compared. The
// pickers' values are trimmed here; the other fields are handed on as typed.
stockdetail::EditItemForm EditItemSheet::form() const
{
    stockdetail::EditItemForm f;
    f.name = m_name->text();
    f.category = m_category->value().trimmed();
    f.brand = m_brand->text();
    f.description = m_description->toPlainText();
    f.barcode = m_barcode->text();
    f.type = m_type->text();
    f.size = m_size->text();
    f.color = m_color->text();
    f.unit = m_unit->value().trimmed();
    f.wholesale = m_wholesale->text();
    f.piecesPerCarton = m_pieces->text();
    f.lowAlert = m_low->text();
    f.cost = m_cost->text();
    f.sell = m_sell->text();
    // Since the value was trimmed above, a category of spaces only also becomes "Uncategorized".
    // The unit falls back to "Piece" in the same way.
    if (f.category.isEmpty())
        f.category = QStringLiteral("Uncategorized");
    if (f.unit.isEmpty())
        f.unit = QStringLiteral("Piece");
    return f;
}

void EditItemSheet::save()
{
    // A name of spaces only trims to nothing and counts as missing. The sheet stays open with
    // everything typed still in it, and no action is started.
    if (m_name->text().trimmed().isEmpty()) {
        TovraToast::show(this, QStringLiteral("Enter product name"), ToastType::Error);
        return;
    }
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            const std::optional<AppUser> user = m_args.data->currentUserProvider();
            try {
                // Only the fields changed here go over the row as stored
                // now: its quantity (the total of every location, not the
                // in-scope copy's) and a field another computer changed
                // meanwhile stay.
                const InventoryItem edited = stockdetail::editedItem(m_item, m_opened, form(), nowLocal());
                // With no current user both the id and the name are passed as nullopt. The store
                // is written before refreshChanged(), so the refresh finds the new values.
                m_args.store->saveItemDetails(m_item, edited, user ? std::optional<QString>(user->id) : std::nullopt,
                                              user ? std::optional<QString>(user->name) : std::nullopt);
                m_args.data->refreshChanged();
            } catch (const std::exception &) {
                // Whatever the cause, the error leaves the task as one short message. finish(true)
                // is not reached then, so the sheet does not answer that it saved.
                throw AppError(QStringLiteral("Failed."));
            }
            if (!self)
                co_return;
            // The window is looked up before the sheet finishes, and the toast is put on it so
            // that the message does not depend on a sheet that is closing.
            QWidget *window = this->window();
            finish(true);
            TovraToast::show(window, QStringLiteral("Item updated!"), ToastType::Success);
            co_return;
        },
        m_save);
}

namespace inventory {

// The arguments are taken by value because the coroutine outlives the call that started it while
// the sheet is open. A null from gives false at once, the same answer as closing without a save.
QCoro::Task<bool> openEditItem(QWidget *from, ScreenArgs args, InventoryItem item)
{
    if (!from)
        co_return false;
    auto *sheet = new EditItemSheet(from, args, item);
    const bool saved = co_await sheet->open();
    // The answer comes from within the sheet's own save(), which may still be running when this
    // resumes. deleteLater() leaves the deletion to the event loop instead of pulling the sheet
    // from under it.
    sheet->deleteLater();
    co_return saved;
}

} // namespace inventory
