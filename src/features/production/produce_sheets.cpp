/*
 * Holds the sheets for adding a finished product, starting a production run and picking a raw
 * material, with two coroutines that open the first two for a caller. Each of those two saves
 * inside runAction(), refreshes the shared data, puts its result in a member and calls
 * finish(true); the waiting coroutine then reads the member and disposes of the sheet. The picker
 * is opened by the produce sheet, and its choice becomes a line there. Lines are found by material
 * id, so an id may stand on the sheet once. Failures are raised as AppError with the text meant
 * for the user.
 */
#include "features/production/produce_sheets.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/insufficient_material.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/production/production_parts.h"
#include "features/production/production_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/production_batch.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/number_text.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Shared by the produce sheet's lines and the picker's rows, so both word the stock alike.
QString stockText(const InventoryItem &m)
{
    return countedUnits(m.qty, m.unit) + QStringLiteral(" in stock");
}

} // namespace

// --- the new product form ------------------------------------------------------------

FinishedProductSheet::FinishedProductSheet(QWidget *from, SharedData &data) : BottomSheet(from, 0.9), m_data(data)
{
    setObjectName(QStringLiteral("finishedProductSheet"));
    watchFields(true);
    QVBoxLayout *column = prodparts::sheetColumn(this);
    QWidget *host = column->parentWidget();
    column->addWidget(ui::label(QStringLiteral("New Finished Product"), QStringLiteral("sheetTitle"), host));
    column->addWidget(prodparts::note(QStringLiteral("Already have stock, or know the cost? Fill it in below — you "
                                                     "don't have to run a production batch just to add a product."),
                                      host));
    m_name = prodparts::field(QStringLiteral("productName"), QStringLiteral("Product name (e.g. Plantain Chips)"), host);
    column->addWidget(m_name);
    m_unit = prodparts::field(QStringLiteral("productUnit"), QStringLiteral("Unit (e.g. Pack, Bottle, Piece)"), host);
    column->addWidget(m_unit);
    m_opening = prodparts::field(QStringLiteral("productOpeningQty"),
                                 QStringLiteral("Opening quantity (optional, if you already have stock)"), host, true);
    column->addWidget(m_opening);
    auto *prices = new QHBoxLayout;
    prices->setSpacing(10);
    m_cost = prodparts::moneyField(QStringLiteral("productCost"), QStringLiteral("Cost price (optional)"), host);
    m_price = prodparts::moneyField(QStringLiteral("productPrice"), QStringLiteral("Selling price"), host);
    prices->addWidget(m_cost, 1);
    prices->addWidget(m_price, 1);
    column->addLayout(prices);
    auto *barcodeRow = new QHBoxLayout;
    barcodeRow->setSpacing(8);
    m_barcode = prodparts::field(QStringLiteral("productBarcode"), QStringLiteral("Barcode (optional — for scan-to-sell)"),
                                 host);
    barcodeRow->addWidget(m_barcode, 1);
    auto *generate = new QPushButton(QStringLiteral("Generate"), host);
    generate->setObjectName(QStringLiteral("generateBarcode"));
    generate->setProperty("kind", QStringLiteral("prText"));
    // Keeps Generate from becoming a dialog's default button, which Return would press in place of
    // the primary button set below.
    generate->setAutoDefault(false);
    barcodeRow->addWidget(generate);
    column->addLayout(barcodeRow);

    m_saveOnly = new AppButton(QStringLiteral("Save Product"), AppButtonVariant::primary, host);
    m_saveOnly->setObjectName(QStringLiteral("productSave"));
    m_saveOnly->setButtonHeight(46);
    column->addWidget(m_saveOnly);
    // The doubled ampersand shows as one; a single one would be taken as a shortcut mark.
    m_saveAndProduce = new AppButton(QStringLiteral("Save && Start Producing"), AppButtonVariant::accent, host);
    m_saveAndProduce->setObjectName(QStringLiteral("productSaveAndProduce"));
    m_saveAndProduce->setButtonHeight(46);
    column->addWidget(m_saveAndProduce);
    column->addWidget(prodparts::cancelButton(this, host));
    column->addStretch(1);
    setPrimaryButton(m_saveOnly);
    setInitialFocus(m_name);

    // Replaces whatever the barcode field held, typed or scanned.
    connect(generate, &QPushButton::clicked, this, [this] { m_barcode->setText(generateBarcode()); });
    connect(m_saveOnly, &QPushButton::clicked, this, [this] { save(false); });
    connect(m_saveAndProduce, &QPushButton::clicked, this, [this] { save(true); });
}

void FinishedProductSheet::save(bool startProducing)
{
    // Both buttons are one action: a second tap while saving is ignored.
    if (actionRunning(this))
        return;
    // Both are turned off here because runAction() is handed just one of them. The failure paths
    // turn them on again; after a success the sheet finishes, so they stay off.
    m_saveOnly->setEnabled(false);
    m_saveAndProduce->setEnabled(false);
    runAction(
        this,
        [this, startProducing](QPointer<QWidget> self) -> QCoro::Task<> {
            // Checks self first, since the sheet and its buttons may be gone by the time a failure
            // is handled.
            const auto enableAgain = [this, self] {
                if (self) {
                    m_saveOnly->setEnabled(true);
                    m_saveAndProduce->setEnabled(true);
                }
            };
            // Filled by position: the texts must follow the member order of ProductFields. All are
            // passed as typed, and the production functions parse them.
            const production::ProductFields fields{m_name->text(),  m_unit->text(),  m_opening->text(),
                                                   m_cost->text(),  m_price->text(), m_barcode->text()};
            const auto &business = m_data.businessProvider();
            const DateTime now = nowLocal();
            // The same time goes into the product and its opening batch. A missing business is
            // passed on as an empty id here and turned into a failure further down, so a missing
            // name is reported first.
            const std::optional<InventoryItem> item =
                production::finishedProduct(fields, business ? business->id : QString(), now);
            if (!item) {
                enableAgain();
                throw AppError(QStringLiteral("Enter the product's name"));
            }
            try {
                // Thrown to land in the handler below, so a missing business gives the same
                // message as a failed write.
                if (!business)
                    throw std::runtime_error("no business");
                m_data.store().upsertInventoryItem(*item);
                // The product is stored first, because the batch refers to it by id. An opening
                // quantity of 12 adds a batch of 12 at the opening cost; 0, which stands for no
                // opening stock, adds none.
                if (const int opening = production::openingQty(fields); opening > 0) {
                    InventoryBatch batch;
                    batch.id = generateId();
                    batch.itemId = item->id;
                    batch.qty = opening;
                    batch.costPrice = production::openingCost(fields);
                    batch.createdAt = now;
                    batch.updatedAt = now;
                    m_data.store().addBatch(batch);
                }
            } catch (...) {
                // Refreshed on failure too: the product may already be stored when addBatch() is
                // the call that throws.
                m_data.refreshChanged();
                enableAgain();
                throw AppError(QStringLiteral("Failed."));
            }
            m_data.refreshChanged();
            // The refresh comes before this check, so the new product is announced even if the
            // sheet has gone; the members below need the sheet to exist.
            if (!self)
                co_return;
            // Read back from the store so that the caller gets the product as stored after the
            // batch was added, with the one built from the fields as a fallback. Both members must
            // be set before finish(), since openNewProduct() reads them once open() returns.
            m_saved = m_data.store().getInventoryItemById(item->id).value_or(*item);
            m_startProducing = startProducing;
            finish(true);
            if (!startProducing) {
                TovraToast::show(this, QLatin1Char('"') + item->name + QStringLiteral("\" added to Finished Products!"),
                                 ToastType::Success);
            }
            co_return;
        },
        startProducing ? m_saveAndProduce : m_saveOnly);
}

// --- the produce sheet ----------------------------------------------------------------

ProduceSheet::ProduceSheet(QWidget *from, SharedData &data, const InventoryItem &item)
    : BottomSheet(from, 0.9), m_data(data), m_item(item)
{
    setObjectName(QStringLiteral("produceSheet"));
    watchFields(true);
    QVBoxLayout *column = prodparts::sheetColumn(this);
    QWidget *host = column->parentWidget();
    column->addWidget(ui::label(QStringLiteral("Produce ") + item.name, QStringLiteral("sheetTitle"), host));
    column->addWidget(prodparts::note(QStringLiteral("Pick what's going in — you'll record how many came out once the "
                                                     "run is finished."),
                                      host));
    auto *head = new QHBoxLayout;
    head->addWidget(ui::label(QStringLiteral("MATERIALS USED"), QStringLiteral("prSection"), host), 1);
    auto *add = new QPushButton(QStringLiteral("+ Add Material"), host);
    add->setObjectName(QStringLiteral("addMaterialButton"));
    add->setProperty("kind", QStringLiteral("prText"));
    add->setAutoDefault(false);
    head->addWidget(add);
    column->addLayout(head);

    m_noLines = prodparts::note(QStringLiteral("No materials added yet — click \"+ Add Material\" above."), host);
    m_noLines->setObjectName(QStringLiteral("noMaterialLines"));
    column->addWidget(m_noLines);
    // The lines get a widget of their own, so showLines() can hide the whole block at once.
    auto *lines = new QWidget(host);
    m_lineRows = new QVBoxLayout(lines);
    m_lineRows->setContentsMargins(0, 0, 0, 0);
    m_lineRows->setSpacing(6);
    column->addWidget(lines);

    column->addWidget(ui::label(QStringLiteral("Labor / other cost"), QStringLiteral("prSection"), host));
    m_otherCost = prodparts::moneyField(QStringLiteral("produceOtherCost"), QStringLiteral("Labor / other cost (optional)"),
                                        host);
    column->addWidget(m_otherCost);
    column->addWidget(ui::label(QStringLiteral("Note"), QStringLiteral("prSection"), host));
    m_note = prodparts::field(QStringLiteral("produceNote"), QStringLiteral("Note (optional)"), host);
    column->addWidget(m_note);
    m_start = new AppButton(QStringLiteral("Start Production"), AppButtonVariant::accent, host);
    m_start->setObjectName(QStringLiteral("startProduction"));
    m_start->setButtonHeight(46);
    column->addWidget(m_start);
    column->addWidget(prodparts::cancelButton(this, host));
    column->addStretch(1);
    setPrimaryButton(m_start);
    setInitialFocus(add);

    connect(add, &QPushButton::clicked, this, &ProduceSheet::addMaterial);
    connect(m_start, &QPushButton::clicked, this, &ProduceSheet::confirm);
    // Sets the first state, with the note visible and the lines hidden. The sheet is not open yet,
    // so no refit happens.
    showLines();
}

void ProduceSheet::addMaterial()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        // Offers the raw materials not on the sheet yet: with A, B and C in stock and B already
        // added, the picker lists A and C. This is what keeps an id from appearing twice in
        // m_lines, which the handlers in addLine() count on.
        QList<InventoryItem> offered;
        for (const InventoryItem &m : m_data.rawMaterialsProvider().value()) {
            const bool onSheet = std::any_of(m_lines.cbegin(), m_lines.cend(),
                                             [&m](const Line &line) { return line.material.id == m.id; });
            if (!onSheet)
                offered << m;
        }
        // Stops before a picker is built, so the picker has at least one row to give the first
        // focus to.
        if (offered.isEmpty())
            throw AppError(QStringLiteral("No more raw materials to add (or none set up yet)"));
        auto *picker = new MaterialPickerSheet(this, offered);
        const bool picked = co_await picker->open();
        // Copied out before the picker is released. A dismissed picker gives no value, and the
        // action then ends without a message.
        const std::optional<InventoryItem> chosen = picked ? picker->chosen() : std::nullopt;
        picker->deleteLater();
        // The wait can be long, and the sheet may have been closed meanwhile; addLine() needs its
        // widgets.
        if (!self || !chosen)
            co_return;
        addLine(*chosen);
    });
}

void ProduceSheet::addLine(const InventoryItem &material)
{
    QWidget *host = m_lineRows->parentWidget();
    Line line;
    line.material = material;
    auto *row = new QFrame(host);
    row->setObjectName(QStringLiteral("materialLine"));
    row->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 8, 8);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(ui::label(material.name, QStringLiteral("materialLineName"), row));
    line.stock = ui::label(stockText(material), QStringLiteral("materialLineStock"), row);
    text->addWidget(line.stock);
    layout->addLayout(text, 1);
    line.qty = new AffixField(row);
    // Set before textChanged is connected, so the handler does not run for this first value. The
    // suffix for a quantity of 1 and the markShort() call below do its work instead.
    line.qty->setText(QStringLiteral("1"));
    line.qty->setObjectName(QStringLiteral("materialLineQty"));
    line.qty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line.qty->setSuffix(unitFor(1, material.unit));
    line.qty->setAccessibleName(QStringLiteral("Quantity of ") + material.name);
    // Lets digits and points through, so "2.5" can be typed but "-2" and "2,5" cannot. An empty
    // field and "1..2" match as well, so it is left to lineQty() to settle what such a text counts
    // as.
    line.qty->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), line.qty));
    line.qty->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(line.qty);
    auto *remove = new QPushButton(QStringLiteral("✕"), row);
    remove->setObjectName(QStringLiteral("materialLineRemove"));
    remove->setAccessibleName(QStringLiteral("Remove ") + material.name);
    remove->setAutoDefault(false);
    layout->addWidget(remove);
    line.row = row;
    // The list stores a copy, so each widget pointer has to be set by now; a later change to the
    // local line would not reach it. The widgets themselves belong to their Qt parents.
    m_lines.append(line);
    m_lineRows->addWidget(row);

    // The handlers keep the id, not an index or a reference, because adding or removing lines
    // moves the others within m_lines.
    const QString id = material.id;
    connect(line.qty, &QLineEdit::textChanged, this, [this, id](const QString &text) {
        for (const Line &l : m_lines) {
            if (l.material.id == id) {
                // The unit's wording follows the number typed, and the shortage mark is worked out
                // again with each change.
                l.qty->setSuffix(unitFor(production::lineQty(text), l.material.unit));
                markShort(l);
            }
        }
    });
    connect(remove, &QPushButton::clicked, this, [this, id] {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines.at(i).material.id == id) {
                // Hidden at once, because deleteLater() removes the row only when control is back
                // in the event loop. Deleting it here would destroy the clicked button, a child of
                // the row, inside its own signal.
                m_lines.at(i).row->hide();
                m_lines.at(i).row->deleteLater();
                // Ends the search right after the removal; the index no longer fits the shortened
                // list, and an id occurs once.
                m_lines.removeAt(i);
                break;
            }
        }
        showLines();
    });
    // The starting quantity of 1 can already be more than the stock, so the mark is set without
    // waiting for an edit.
    markShort(line);
    showLines();
    // The row is met where it shows: under "+ Add Material", before the
    // labour cost, not at the end of the sheet.
    ui::tabInLayoutOrder(body());
    line.qty->setFocus();
    // With the 1 selected, the first digit typed replaces it: typing 5 gives 5, not 15.
    line.qty->selectAll();
}

void ProduceSheet::markShort(const Line &line)
{
    // An empty kind clears the mark again once the quantity fits.
    ui::setKind(line.row, production::lineShort(line.material, line.qty->text()) ? QStringLiteral("short") : QString());
    // Qt does not look up style sheet rules again when a property changes. Unpolishing and
    // polishing makes the label pick up rules that depend on the kind of the row it sits in.
    line.stock->style()->unpolish(line.stock);
    line.stock->style()->polish(line.stock);
}

void ProduceSheet::showLines()
{
    // Either the note or the block of lines is visible. A hidden block takes no room in the
    // column.
    m_noLines->setVisible(m_lines.isEmpty());
    m_lineRows->parentWidget()->setVisible(!m_lines.isEmpty());
    // The constructor calls this before the sheet is open, when there is nothing on screen to fit
    // again.
    if (isOpen())
        refit();
}

void ProduceSheet::confirm()
{
    runAction(
        this,
        [this](QPointer<QWidget> self) -> QCoro::Task<> {
            // Checked when the action starts, before the store is touched; the sheet stays open
            // with its fields as they were.
            if (m_lines.isEmpty())
                throw AppError(QStringLiteral("Add at least one raw material used"));
            const std::optional<QString> location = prodparts::runLocation(m_data);
            QList<std::pair<InventoryItem, double>> materials;
            // Quantities are read from the fields at this moment. The material is the copy taken
            // when its line was added, so its stock figure may be older than the store's.
            for (const Line &line : m_lines)
                materials.append({line.material, production::lineQty(line.qty->text())});
            // A text that gives no number counts as a cost of 0, so the field can be left blank.
            const double otherCost = production::decimalField(m_otherCost->text()).value_or(0);
            const QString note = m_note->text().trimmed();
            const auto &user = m_data.currentUserProvider();
            ProductionBatch run;
            try {
                // The user's id and name are passed as empty optionals when nobody is signed in,
                // not as empty strings.
                run = m_data.store().produceBatch(m_item, location, materials, note,
                                                  user ? std::optional<QString>(user->id) : std::nullopt, otherCost,
                                                  user ? std::optional<QString>(user->name) : std::nullopt);
            } catch (const InsufficientMaterialException &shortage) {
                // A shortage has its own handler, placed before the general one, so the message
                // can name the material with the needed and available amounts. Other failures get
                // one plain text. In both cases finish() is not reached and the lines stay for a
                // correction.
                throw AppError(production::shortageMessage(shortage.materialName(), shortage.needed(),
                                                           shortage.available()));
            } catch (...) {
                throw AppError(QStringLiteral("Failed to produce."));
            }
            // Comes before the check on self: the run is stored by now, and the rest of the
            // program should see it even if the sheet has gone.
            m_data.refreshChanged();
            if (!self)
                co_return;
            // Must be set before finish(), because openProduce() reads it as soon as open()
            // returns.
            m_started = run;
            finish(true);
            TovraToast::show(this, production::startedMessage(run), ToastType::Success);
            co_return;
        },
        m_start);
}

// --- the material picker ----------------------------------------------------------------

MaterialPickerSheet::MaterialPickerSheet(QWidget *from, const QList<InventoryItem> &materials)
    : BottomSheet(from, 0.7)
{
    // The same rows as the restaurant's ingredient picker: one picker look.
    setObjectName(QStringLiteral("materialPickerSheet"));
    checkoutui::styleSheetBody(body());
    contentLayout()->addWidget(ui::label(QStringLiteral("Choose a raw material"), QStringLiteral("sheetTitle"), body()));
    QVBoxLayout *list = nullptr;
    // scrollList() hands back the layout for the rows through its last argument; the rows are then
    // parented to that layout's widget so that they scroll with it.
    contentLayout()->addWidget(checkoutui::scrollList(QStringLiteral("materialList"), 6, body(), &list), 1);
    RowTile *first = nullptr;
    for (const InventoryItem &m : materials) {
        auto *choice = new RowTile(list->parentWidget());
        choice->setObjectName(QStringLiteral("materialChoice"));
        choice->setTitle(m.name);
        choice->setSub(stockText(m));
        // The material is captured by value, since the list passed in belongs to the caller and
        // need not last as long as the rows.
        connect(choice, &RowTile::clicked, this, [this, m] {
            // Stored before finish(), as the code waiting on the picker reads chosen() right after
            // it closes.
            m_chosen = m;
            finish(true);
        });
        list->addWidget(choice);
        if (!first)
            first = choice;
    }
    // Takes up the spare height, so a short list stays at the top.
    list->addStretch(1);
    // Stays null for an empty list; addMaterial() does not open the picker with one.
    setInitialFocus(first);
}

namespace production {

// Gives the stored product together with whether to go on to producing it, or an empty value when
// the sheet was dismissed.
QCoro::Task<std::optional<std::pair<InventoryItem, bool>>> openNewProduct(QWidget *from, SharedData &data)
{
    auto *sheet = new FinishedProductSheet(from, data);
    const bool saved = co_await sheet->open();
    std::optional<std::pair<InventoryItem, bool>> answer;
    // Both are tested: the first says how the sheet closed, the second guards the dereference on
    // the next line.
    if (saved && sheet->saved())
        answer = std::make_pair(*sheet->saved(), sheet->startProducing());
    // The answer has been copied by now, so it does not depend on the sheet, which goes once the
    // event loop runs again.
    sheet->deleteLater();
    co_return answer;
}

// The item is taken by value because a coroutine keeps such a parameter in its own frame; a
// reference could dangle while the sheet is open. The result is the run that was started, or empty
// after a cancel.
QCoro::Task<std::optional<ProductionBatch>> openProduce(QWidget *from, SharedData &data, InventoryItem item)
{
    auto *sheet = new ProduceSheet(from, data, item);
    const bool started = co_await sheet->open();
    std::optional<ProductionBatch> run = started ? sheet->started() : std::nullopt;
    sheet->deleteLater();
    co_return run;
}

} // namespace production
