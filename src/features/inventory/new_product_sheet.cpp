/*
 * Runs the form that adds a product to stock, from the first typed letter to the stored item and
 * its opening batch. The constructor lays the fields out once, placing each optional group either
 * in the main column or in the fold, and the small update methods then only show, hide or relabel
 * what is there. Saving reads the fields into one plain input, asks about a product of the same
 * name and about a missing price, and writes through the store before refreshing the shared lists.
 * When units must be entered one by one, the sheet leaves an item id behind, and the function that
 * opened it reads that id after the sheet closes and goes on to the units sheet.
 */
#include "features/inventory/new_product_sheet.h"

#include <QCoro/QCoroTask>

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/product_form_controls.h"
#include "features/inventory/stock_reader.h"
#include "features/inventory/stock_rules.h"
#include "features/inventory/stock_sheets.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/stock_field_config.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLineEdit *textField(const QString &name, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

AffixField *digitsField(const QString &name, const QString &hint, QWidget *parent)
{
    auto *field = new AffixField(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setDigitsOnly();
    return field;
}

// Either side may be null and is then left out, so the other takes the whole row; with both given
// they share it equally, 10 pixels apart. The row has no parent yet: Qt moves the widgets to the
// right parent when the caller adds the row to a laid-out widget.
QHBoxLayout *pair(QWidget *a, QWidget *b)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    if (a)
        row->addWidget(a, 1);
    if (b)
        row->addWidget(b, 1);
    return row;
}

// "Item already exists": "Cancel", "Create Separate" or "Add to Existing".
class ExistingItemDialog : public BottomSheet
{
public:
    using Answer = inventory::ExistingItemAnswer;

    ExistingItemDialog(QWidget *from, const InventoryItem &existing) : BottomSheet(from, Placement::Centre, 0)
    {
        setObjectName(QStringLiteral("existingItemDialog"));
        auto *title = ui::label(QStringLiteral("Item already exists"), QStringLiteral("dialogTitle"));
        auto *text = ui::label(productform::existsMessage(existing), QStringLiteral("dialogMessage"));
        text->setWordWrap(true);
        contentLayout()->addWidget(title);
        contentLayout()->addWidget(text);
        contentLayout()->addSpacing(8);
        // The three answers do not fit one row of the dialog: the first on
        // its own, the other two beside each other under it.
        auto *others = new QHBoxLayout;
        others->setSpacing(8);
        const auto button = [this](const QString &label, const QString &name, AppButtonVariant variant,
                                   Answer answer) {
            auto *b = new AppButton(label, variant);
            b->setObjectName(name);
            b->setButtonHeight(44);
            // The answer is stored before the dialog finishes, because the waiting code reads it
            // as soon as it resumes. All three buttons finish with true, Cancel included, so the
            // choice must be taken from answer() and not from how the dialog ended.
            connect(b, &QPushButton::clicked, this, [this, answer] {
                m_answer = answer;
                finish(true);
            });
            return b;
        };
        AppButton *add = button(QStringLiteral("Add to Existing"), QStringLiteral("existingAdd"),
                                AppButtonVariant::accent, Answer::addToExisting);
        contentLayout()->addWidget(add);
        setPrimaryButton(add);
        others->addWidget(button(QStringLiteral("Create Separate"), QStringLiteral("existingSeparate"),
                                 AppButtonVariant::ghost, Answer::separate),
                          1);
        others->addWidget(button(QStringLiteral("Cancel"), QStringLiteral("existingCancel"), AppButtonVariant::ghost,
                                 Answer::cancel),
                          1);
        contentLayout()->addLayout(others);
    }

    Answer answer() const { return m_answer; }

private:
    // Starts as cancel, so a dialog closed without pressing one of its buttons counts as a refusal
    // and nothing is written.
    Answer m_answer = Answer::cancel;
};

} // namespace

// Builds every field whether or not it ends up in the fold, so input() can read them all without
// null checks. The location box is the exception: it is made only when the business has the
// warehouse module.
NewProductSheet::NewProductSheet(QWidget *from, const ScreenArgs &args, const QString &initialBarcode,
                                 const StockView *stock)
    : BottomSheet(from, 0.90), m_args(args), m_data(*args.data),
      m_config(productform::fieldConfig(m_data.businessProvider()))
{
    setObjectName(QStringLiteral("newProductSheet"));
    // What is typed here is not thrown away without a question.
    watchFields(true);
    checkoutui::styleSheetBody(body());
    const auto &business = m_data.businessProvider();
    const bool warehouse = business && business->modules.contains(QStringLiteral("warehouse"));

    QList<Location> locations;
    QList<InventoryItem> items;
    // These lists only feed the location choice and the suggestion chips, so the form still opens
    // when they can't be read. Locations come first: if the items then throw, the locations
    // already read are kept. A given stock view supplies its scoped items in place of the whole
    // shared list.
    try {
        locations = m_data.locationsProvider().value();
        items = stock ? stock->scoped : m_data.inventoryProvider().value();
    } catch (...) {
    }
    // Set even when no location box is built, since both kinds of batch that save() writes take
    // their location from here.
    m_location = stockrules::defaultRestockLocationId(m_data.effectiveLocationIdProvider(), locations);

    contentLayout()->addWidget(checkoutui::label(QStringLiteral("New Product"), QStringLiteral("sheetTitle"), body()));
    QVBoxLayout *form = nullptr;
    contentLayout()->addWidget(checkoutui::scrollList(QStringLiteral("newProductScroll"), 10, body(), &form), 1);
    QWidget *host = form->parentWidget();

    m_name = textField(QStringLiteral("productName"), QStringLiteral("Product name"), host);
    form->addWidget(m_name);
    m_category = new NamePicker(NamePicker::Kind::category, m_data, {}, host);
    form->addWidget(m_category);
    m_brand = textField(QStringLiteral("productBrand"), QStringLiteral("Brand (optional)"), host);
    form->addWidget(m_brand);
    m_description = descriptionField(QStringLiteral("productDescription"), QString(), host);
    form->addWidget(m_description);
    form->addWidget(ui::label(QStringLiteral("Unit"), QStringLiteral("formCaption"), host));
    m_unit = new NamePicker(NamePicker::Kind::unit, m_data, {}, host);
    form->addWidget(m_unit);
    m_openingQty = digitsField(QStringLiteral("openingQty"), QStringLiteral("Opening qty"), host);
    form->addWidget(m_openingQty);
    m_cost = new AmountField(QStringLiteral("costPrice"), QStringLiteral("Cost price"), host);
    m_selling = new AmountField(QStringLiteral("sellingPrice"), QStringLiteral("Selling price"), host);
    form->addLayout(pair(m_cost, m_selling));
    m_barcode = textField(QStringLiteral("productBarcode"), QStringLiteral("Barcode (optional — for scan-to-sell)"),
                          host);
    m_barcode->setText(initialBarcode);
    auto *generate = new QPushButton(QStringLiteral("Generate"), host);
    generate->setObjectName(QStringLiteral("generateBarcode"));
    ui::setKind(generate, QStringLiteral("formChip"));
    generate->setCursor(Qt::PointingHandCursor);
    // Replaces whatever is in the field, including a barcode the sheet was opened with.
    connect(generate, &QPushButton::clicked, this, [this] { m_barcode->setText(generateBarcode()); });
    auto *barcodeRow = new QHBoxLayout;
    barcodeRow->setSpacing(8);
    barcodeRow->addWidget(m_barcode, 1);
    barcodeRow->addWidget(generate);
    form->addLayout(barcodeRow);

    // The optional groups: up front when the business keeps them there,
    // else under "More options".
    m_fold = new QWidget(host);
    auto *fold = new QVBoxLayout(m_fold);
    fold->setContentsMargins(0, 0, 0, 0);
    fold->setSpacing(10);
    // Each flag picks the hint and the place of its group. A group must be added to exactly one of
    // the two layouts below, so any new group needs a branch in both the up-front part and the
    // fold part.
    const bool typeFront = upFront(StockFieldKey::type);
    const bool sizeFront = upFront(StockFieldKey::sizeColor);
    const bool wholesaleFront = upFront(StockFieldKey::wholesale);
    const bool expiryFront = upFront(StockFieldKey::expiry);
    const bool cartonFront = upFront(StockFieldKey::piecesPerCarton);

    m_type = textField(QStringLiteral("productType"),
                       typeFront ? QStringLiteral("Type (e.g. Laptop, Phone, Printer)") : QStringLiteral("Type (optional)"),
                       host);
    m_size = textField(QStringLiteral("productSize"), sizeFront ? QStringLiteral("Size") : QStringLiteral("Size (optional)"),
                       host);
    m_color = textField(QStringLiteral("productColor"),
                        sizeFront ? QStringLiteral("Color") : QStringLiteral("Color (optional)"), host);
    // Needs the type, size and colour fields to exist already. Size and colour share one set of
    // chips, which is why those chips go wherever that pair of fields goes.
    const FieldSuggestions suggestions = fieldSuggestions(items, m_type, m_size, m_color, host);
    SuggestionChips *typeChips = suggestions.types;
    SuggestionChips *sizeColorChips = suggestions.sizesAndColors;
    m_wholesale = new AmountField(QStringLiteral("wholesalePrice"),
                                  wholesaleFront ? QStringLiteral("Wholesale price")
                                                 : QStringLiteral("Wholesale price (opt.)"),
                                  host);
    m_piecesPerCarton = digitsField(QStringLiteral("piecesPerCarton"),
                                    QStringLiteral("Pieces per carton (e.g. 24 — leave blank if sold as-is)"), host);
    // Two tiles stand for one date, one in the main column and one in the fold. They share an
    // object name and differ by the "upFront" property; updateExpiryTile() shows at most one of
    // them and gives both their text.
    for (QPushButton **tile : {&m_expiryFront, &m_expiryFolded}) {
        *tile = new QPushButton(host);
        (*tile)->setObjectName(QStringLiteral("expiryTile"));
        (*tile)->setCursor(Qt::PointingHandCursor);
        connect(*tile, &QPushButton::clicked, this, &NewProductSheet::pickExpiry);
    }
    m_expiryFront->setProperty("upFront", true);
    m_expiryFolded->setProperty("upFront", false);

    // Up front, in order: type, size and colour, wholesale, expiry, cartons.
    if (typeFront) {
        form->addWidget(m_type);
        form->addWidget(typeChips);
    }
    if (sizeFront) {
        form->addLayout(pair(m_size, m_color));
        form->addWidget(sizeColorChips);
    }
    if (wholesaleFront)
        form->addWidget(m_wholesale);
    // Added without a test, unlike its neighbours, because updateExpiryTile() decides whether it
    // shows. The folded twin is likewise always added to the fold.
    form->addWidget(m_expiryFront);
    if (cartonFront)
        form->addWidget(m_piecesPerCarton);

    m_foldToggle = new QPushButton(host);
    m_foldToggle->setObjectName(QStringLiteral("foldToggle"));
    m_foldToggle->setCursor(Qt::PointingHandCursor);
    connect(m_foldToggle, &QPushButton::clicked, this, [this] { setMoreOptionsOpen(!moreOptionsOpen()); });
    form->addWidget(m_foldToggle);
    form->addWidget(m_fold);

    // The fold.
    if (!typeFront || !wholesaleFront)
        fold->addLayout(pair(typeFront ? nullptr : m_type, wholesaleFront ? nullptr : m_wholesale));
    if (!typeFront)
        fold->addWidget(typeChips);
    if (!sizeFront) {
        // The fields were made as children of the scrolled column; adding them to the fold's
        // layout makes them children of the fold, so hiding the fold hides them too.
        fold->addLayout(pair(m_size, m_color));
        fold->addWidget(sizeColorChips);
    }
    if (!cartonFront)
        fold->addWidget(m_piecesPerCarton);

    auto *box = new QFrame(m_fold);
    m_serialBox = box;
    box->setObjectName(QStringLiteral("serialBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    boxLayout->setSpacing(8);
    boxLayout->addWidget(ui::label(QStringLiteral("Serial tracking"), QStringLiteral("serialHeading"), box));
    m_serialToggle = new SegmentToggle({QStringLiteral("None"), QStringLiteral("Quick"), QStringLiteral("Full")},
                                       QStringLiteral("None"), box);
    m_serialToggle->setObjectName(QStringLiteral("serialMode"));
    // The option's text is the key: serialModeFrom() turns it into a mode, and updateSerialBox()
    // turns the mode back into text to select. The labels given to the toggle must therefore stay
    // in step with both functions.
    connect(m_serialToggle, &SegmentToggle::changed, this,
            [this](const QString &option) { setSerialMode(productform::serialModeFrom(option)); });
    boxLayout->addWidget(m_serialToggle);
    m_serialNote = ui::label(QString(), QStringLiteral("serialNote"), box);
    m_serialNote->setWordWrap(true);
    boxLayout->addWidget(m_serialNote);
    m_requireRow = new QWidget(box);
    auto *requireLayout = new QHBoxLayout(m_requireRow);
    requireLayout->setContentsMargins(0, 0, 0, 0);
    auto *requireTexts = new QVBoxLayout;
    requireTexts->addWidget(
        ui::label(QStringLiteral("Require serial before completing sale"), QStringLiteral("rowTitle"), m_requireRow));
    auto *hint = ui::label(QStringLiteral("Recommended for expensive items (laptops, phones, printers)"),
                           QStringLiteral("serialHint"), m_requireRow);
    hint->setWordWrap(true);
    requireTexts->addWidget(hint);
    requireLayout->addLayout(requireTexts, 1);
    m_require = new ToggleSwitch(m_requireRow);
    m_require->setObjectName(QStringLiteral("requireSerial"));
    requireLayout->addWidget(m_require, 0, Qt::AlignVCenter);
    boxLayout->addWidget(m_requireRow);
    fold->addWidget(box);
    fold->addWidget(m_expiryFolded);

    if (warehouse) {
        m_locationBox = new QComboBox(m_fold);
        m_locationBox->setObjectName(QStringLiteral("locationBox"));
        m_locationBox->setPlaceholderText(QStringLiteral("Location (default)"));
        // Warehouses are left out of the choice. Each entry carries the location's id as its data,
        // which is what gets stored, so two places with the same name stay apart.
        for (const Location &place : locations) {
            if (!place.isWarehouse())
                m_locationBox->addItem(place.name, place.id);
        }
        // With no default location, or one that isn't in the list, the index is -1 and the box
        // shows its placeholder.
        m_locationBox->setCurrentIndex(m_location ? m_locationBox->findData(*m_location) : -1);
        // The activated signal comes only from the user's own choice, not from setCurrentIndex(),
        // so preselecting the default above doesn't write m_location.
        connect(m_locationBox, &QComboBox::activated, this, [this](int index) {
            m_location = m_locationBox->itemData(index).toString();
        });
        fold->addWidget(m_locationBox);
    }
    form->addStretch(1);

    m_saveButton = new AppButton(QStringLiteral("Add New Product"), AppButtonVariant::accent, body());
    m_saveButton->setObjectName(QStringLiteral("addProductButton"));
    connect(m_saveButton, &QPushButton::clicked, this, &NewProductSheet::save);
    contentLayout()->addWidget(m_saveButton);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
    cancel->setObjectName(QStringLiteral("newProductCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    contentLayout()->addWidget(cancel);
    setPrimaryButton(m_saveButton);
    setInitialFocus(m_name);
    // Enter in a field goes on to the next: the name alone is no product
    // to save at once, without its price or stock.
    setEnterMovesOn(true);
    // Tab reads down the form as it shows: the groups made before the
    // fold's toggle come after it, and the wholesale price beside the type.
    ui::tabInLayoutOrder(body());

    // These two calls set the starting state and have to come last: between them they touch the
    // fold, its toggle, both expiry tiles, the serial box and the location box, which must all
    // have been built.
    setMoreOptionsOpen(false);
    updateSerialBox();
}

bool NewProductSheet::moreOptionsOpen() const
{
    // Asks for the explicit hidden flag rather than isVisible(), which is false for every child
    // until the sheet itself is on screen and would give the wrong answer during construction.
    return !m_fold->isHidden();
}

void NewProductSheet::setMoreOptionsOpen(bool open)
{
    m_fold->setVisible(open);
    m_foldToggle->setText(open ? QStringLiteral("Hide more options  ▲")
                               : QStringLiteral("More options (type, size/color, serial tracking…)  ▼"));
    updateExpiryTile();
}

void NewProductSheet::setSerialMode(productform::SerialMode mode)
{
    m_mode = mode;
    updateSerialBox();
}

// Brings the serial box in line with m_mode. Only quick mode shows the switch for requiring a
// serial. It ends with the expiry tile because full mode also hides the expiry date and the
// location, so a mode change that skipped this call would leave them showing.
void NewProductSheet::updateSerialBox()
{
    m_serialToggle->setSelected(productform::serialModeName(m_mode));
    m_serialNote->setText(productform::serialModeNote(m_mode));
    m_requireRow->setVisible(m_mode == productform::SerialMode::quick);
    ui::setKind(m_serialBox, m_mode == productform::SerialMode::none ? QString() : QStringLiteral("tracked"));
    updateExpiryTile();
}

void NewProductSheet::setExpiry(const std::optional<DateTime> &expiry)
{
    m_expiry = expiry;
    updateExpiryTile();
}

// Shows the expiry tile that fits the business's settings and the serial mode. With expiry up
// front and quick mode, the front tile shows and the folded one is hidden; switch to full and both
// go, along with the location box. Hiding clears nothing: m_expiry and m_location keep their
// values and are back in use when the mode changes again.
void NewProductSheet::updateExpiryTile()
{
    const bool front = upFront(StockFieldKey::expiry);
    const bool full = m_mode == productform::SerialMode::full;
    m_expiryFront->setVisible(front && !full);
    m_expiryFolded->setVisible(!front && !full);
    if (m_locationBox)
        m_locationBox->setVisible(!full);
    const QString chosen = m_expiry ? QStringLiteral("Expires: ") + formatDate(*m_expiry) : QString();
    m_expiryFront->setText(QStringLiteral("📅  ") + (m_expiry ? chosen : QStringLiteral("Expiry date")));
    m_expiryFolded->setText(QStringLiteral("📅  ") + (m_expiry ? chosen : QStringLiteral("Expiry date (optional)")));
}

// Offers days from 30 before today, so stock that has just expired can be entered, to 1095 after
// it, which is three times 365. The picker opens on the date already chosen, or on today. Leaving
// it without a day keeps the old date.
void NewProductSheet::pickExpiry()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QDate today = nowLocal().date();
        const QDate initial = m_expiry ? m_expiry->date() : today;
        const auto day = co_await pickDate(this, initial, today.addDays(-30), today.addDays(1095));
        // The sheet may have been destroyed while the picker was open, so this test has to come
        // before any use of its members.
        if (!self || !day)
            co_return;
        setExpiry(DateTime::fromDate(*day));
    });
}

// Copies the fields as typed, untrimmed and unparsed; save() and the productform functions do the
// interpreting. The location and the expiry date are not part of it and are read from the members
// instead.
productform::NewProductInput NewProductSheet::input() const
{
    productform::NewProductInput in;
    in.name = m_name->text();
    in.category = m_category->value();
    in.unit = m_unit->value();
    in.brand = m_brand->text();
    in.type = m_type->text();
    in.size = m_size->text();
    in.color = m_color->text();
    in.barcode = m_barcode->text();
    in.description = m_description->toPlainText();
    in.openingQty = m_openingQty->text();
    in.costPrice = m_cost->text();
    in.sellingPrice = m_selling->text();
    in.wholesalePrice = m_wholesale->text();
    in.piecesPerCarton = m_piecesPerCarton->text();
    in.serialMode = m_mode;
    // Read in every mode, even while its row is hidden, so it means something only together with
    // the serial mode beside it.
    in.requireSerial = m_require->isChecked();
    return in;
}

// Checks first, asks next, writes last: name, business, same-name lookup, the question about the
// existing item, the question about the price, then the store. Each early return before a write
// leaves the sheet open with its fields as they were.
void NewProductSheet::save()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // The text is taken once, before any question is asked. The serial mode, cost amount,
            // location and expiry for the batch are read from the sheet later, at the moment of
            // writing.
            const productform::NewProductInput in = input();
            // A name of spaces alone becomes empty here and is refused. The trimmed name is also
            // the one looked up and shown in messages.
            const QString name = in.name.trimmed();
            if (name.isEmpty())
                throw AppError(QStringLiteral("Enter product name"));
            const auto &business = m_data.businessProvider();
            if (!business)
                throw AppError(QStringLiteral("Failed."));
            const QString bizId = business->id;
            std::optional<InventoryItem> existing;
            try {
                existing = m_data.store().findItemByName(bizId, name);
            } catch (...) {
                co_return; // nothing written, nothing said
            }
            if (existing) {
                auto asking = inventory::askAboutExistingItem(this, *existing);
                const inventory::ExistingItemAnswer answer = co_await asking;
                // The sheet is tested before the answer is used. Create Separate matches neither
                // branch and runs on into the ordinary creation below, which gives a second item
                // with the same name and its own id.
                if (!self || answer == inventory::ExistingItemAnswer::cancel)
                    co_return;
                if (answer == inventory::ExistingItemAnswer::addToExisting) {
                    if (existing->isSerialized) {
                        // Its units are entered one by one, never as a quantity.
                        m_addUnitsFor = existing->id;
                        finish(true);
                        co_return;
                    }
                    // Adding to an existing item without a quantity would do nothing, so zero or
                    // less is an error here. A new product has no such rule and may be stored with
                    // no opening stock.
                    const int qty = productform::wholeNumber(in.openingQty);
                    if (qty <= 0)
                        throw AppError(QStringLiteral("Enter the opening quantity to add"));
                    // Only quantity, cost, location and expiry reach the existing item, as one new
                    // batch. With a quantity of 12, a batch of 12 is added, while the brand,
                    // prices and other details typed in the form are not used.
                    try {
                        m_data.store().addBatch(productform::newBatch(existing->id, qty, m_cost->optionalAmount(),
                                                                      m_location, m_expiry, nowLocal()));
                    } catch (...) {
                        m_data.refreshChanged();
                        throw AppError(QStringLiteral("Failed."));
                    }
                    m_data.refreshChanged();
                    finish(true);
                    TovraToast::show(this,
                                     QStringLiteral("Added stock to \"") + existing->name + QLatin1Char('"'),
                                     ToastType::Success);
                    co_return;
                }
            }
            // Made without a selling price, it would sell for ₦0: not without
            // a word. Its answer is never the one Enter gives.
            if (!(productform::amount(in.sellingPrice) > 0)) {
                // Reached only when a new item is about to be made; adding to an existing one has
                // already returned. The 1 is the number of products the question is about.
                const QString title = productform::unpricedTitle(QStringLiteral("Save"), 1);
                const QString message = productform::unpricedMessage(name);
                const QString answer = productform::unpricedConfirmText(QStringLiteral("Save"));
                const bool go = co_await confirmAction(this, title, message, answer, true);
                if (!self)
                    co_return;
                if (!go) {
                    // Not saved without it: the keys go to the price asked
                    // about, brought into view.
                    m_selling->setFocus(theme::keyboardUsedLast() ? Qt::TabFocusReason : Qt::OtherFocusReason);
                    // Found by the object name given in the constructor, so the two strings must
                    // match for the price to be scrolled into view.
                    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("newProductScroll")))
                        scroll->ensureWidgetVisible(m_selling);
                    co_return;
                }
            }
            // One moment and one generated id serve both writes: the item and its opening batch
            // share the time, and the batch points to the item through item.id.
            const DateTime now = nowLocal();
            const InventoryItem item = productform::newItem(in, generateId(), bizId, now);
            try {
                m_data.store().upsertInventoryItem(item);
                // openingBatch() may return nothing, and then the item is stored alone. The item
                // is written first so that the batch refers to one that exists.
                if (const auto batch = productform::openingBatch(item.id, productform::wholeNumber(in.openingQty),
                                                                 m_mode, m_cost->optionalAmount(), m_location,
                                                                 m_expiry, now))
                    m_data.store().addBatch(*batch);
            } catch (...) {
                // If the batch fails, the item may already be stored, so the shared lists are
                // refreshed on this path too before the error is raised.
                m_data.refreshChanged();
                throw AppError(QStringLiteral("Failed."));
            }
            m_data.refreshChanged();
            // Set before finish(), because openNewProduct() reads it once the sheet has closed. In
            // full mode the units sheet comes next, so the "added" message is left out.
            if (m_mode == productform::SerialMode::full)
                m_addUnitsFor = item.id;
            finish(true);
            if (m_mode != productform::SerialMode::full)
                TovraToast::show(this, QLatin1Char('"') + name + QStringLiteral("\" added!"), ToastType::Success);
        },
        m_saveButton);
}

namespace inventory {

// Takes the item by value, so the copy lives in the coroutine while the dialog is open, whatever
// happens to the caller's. If the dialog is destroyed during the wait, the pointer is null and the
// answer is cancel.
QCoro::Task<ExistingItemAnswer> askAboutExistingItem(QWidget *from, InventoryItem existing)
{
    QPointer<ExistingItemDialog> ask = new ExistingItemDialog(from, existing);
    co_await ask->open();
    if (!ask)
        co_return ExistingItemAnswer::cancel;
    const ExistingItemAnswer answer = ask->answer();
    ask->deleteLater();
    co_return answer;
}

// The args are used again after the wait, for the units sheet, so the caller must keep them alive
// until this task is done. The stock view is only read while the sheet is being built.
QCoro::Task<> openNewProduct(QWidget *from, const ScreenArgs &args, QString initialBarcode, const StockView *stock)
{
    QPointer<QWidget> guard(from);
    auto *sheet = new NewProductSheet(from, args, initialBarcode, stock);
    co_await sheet->open();
    // Copied out before the sheet is given up for deletion. It stays empty after Cancel and after
    // an ordinary save, and holds an id only when save() asked for units to be entered.
    const std::optional<QString> units = sheet->addUnitsFor();
    sheet->deleteLater();
    // The units sheet opens over the widget that asked for the new product, not over the closed
    // form, so it is skipped if that widget has gone in the meantime.
    if (guard && units) {
        const QString itemId = *units;
        co_await openAddUnits(guard, args, itemId);
    }
}

} // namespace inventory
