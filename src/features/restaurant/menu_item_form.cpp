/*
 * Builds the sheet that adds or edits one menu entry and stores it. An entry takes one of three
 * shapes: a dish with a recipe, an item counted in stock, or a dish that is not counted and tracks
 * the cost of its batches. The constructor builds the widgets for all three, loads the existing
 * entry, then lets updateMode show the fitting sections from m_isRecipe, m_hasQty and m_cooked.
 * Save follows the same flags to one of three storing paths, while the batch panel talks to the
 * service by itself. Work that waits runs as coroutines, which check that their widget still
 * exists after waiting.
 */
#include "features/restaurant/menu_item_form.h"

#include "shared/utils/number_text.h"
#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/storage/insufficient_material.h"
#include "core/storage/menu_item_save.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/date_picker_sheet.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/inventory/product_form_controls.h"
#include "features/production/production_pages.h"
#include "features/restaurant/menu_ingredients.h"
#include "features/restaurant/menu_sheets.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/object_wait.h"

#include <QCoro/QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kEnterItemName = QStringLiteral("Enter the item name");
const QString kAddIngredient = QStringLiteral("Add at least one ingredient");
const QString kNotCountedNote = QStringLiteral(
    "Served from a pot/tray, not counted per piece — enter what this batch cost to prepare below. Profit only "
    "shows once total sales from it pass that cost.");

// Day, month and year without leading zeros: 5 March 2024 becomes "5/3/2024".
QString dayText(const DateTime &day)
{
    const QDate d = day.date();
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

// Gives the form's amount fields the same prefix and input rule. The unit cost field is set up
// separately in build(), because it is filled with two decimals.
AffixField *menuAmountField(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *field = new AffixField(parent);
    field->setObjectName(objectName);
    field->setPrefix(QStringLiteral("₦ "));
    field->setAmountDigits();
    field->setPlaceholderText(hint);
    return field;
}

QLabel *menuNote(const QString &text, QWidget *parent)
{
    auto *note = ui::label(text, QStringLiteral("sheetNote"), parent);
    note->setWordWrap(true);
    return note;
}

// "Close Batch #n": the value left of what the batch made.
class CloseMenuBatchSheet : public BottomSheet
{
public:
    // The batch is read only while the sheet is built. The two buttons differ just in the value
    // given to finish, which closeBatch receives from open(); the amount typed is fetched
    // separately through valueLeft().
    CloseMenuBatchSheet(QWidget *from, const MenuBatchValue &batch) : BottomSheet(from)
    {
        setObjectName(QStringLiteral("closeMenuBatchSheet"));
        checkoutui::styleSheetBody(body());
        contentLayout()->addWidget(ui::label(QStringLiteral("Close Batch #") + QString::number(batch.batchNo),
                                             QStringLiteral("sheetTitle"), body()));
        contentLayout()->addWidget(ui::label(QStringLiteral("Total cost so far: ")
                                                 + formatNaira(batch.totalCost),
                                             QStringLiteral("sheetSubtitle"), body()));
        contentLayout()->addWidget(ui::label(QStringLiteral("Value Left"), QStringLiteral("fieldLabel"), body()));
        m_value = menuAmountField(QStringLiteral("valueLeftField"), QStringLiteral("Value of what's left"), body());
        contentLayout()->addWidget(m_value);
        auto *row = new QHBoxLayout;
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, body());
        cancel->setObjectName(QStringLiteral("closeBatchCancel"));
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
        auto *close = new AppButton(QStringLiteral("Close Batch"), AppButtonVariant::danger, body());
        close->setObjectName(QStringLiteral("closeBatchConfirm"));
        connect(close, &QPushButton::clicked, this, [this] { finish(true); });
        row->addWidget(cancel, 1);
        row->addWidget(close, 1);
        contentLayout()->addLayout(row);
        setPrimaryButton(close);
        setInitialFocus(m_value);
    }
    // An empty or unreadable amount counts as 0, meaning nothing is left and the batch's whole
    // cost was used.
    double valueLeft() const { return menurules::number(m_value->text()).value_or(0); }

private:
    AffixField *m_value;
};

// Reads the dish recipes from the service (when it can be reached), so that
// an ingredient another computer added is in the list this save goes over.
QCoro::Task<void> readRecipesNow(SharedData &data, QString bizId)
{
    const QList<AppDatabase::FreshList> lists{AppDatabase::FreshList::DishRecipes};
    // The shared data is refreshed only when the read succeeded. Otherwise the save goes on with
    // the recipes this computer already holds.
    if (co_await data.store().readFromServiceNow(bizId, lists))
        data.refreshChanged();
}

} // namespace

// m_data refers to the object behind args.data, which must therefore be set and outlive the form.
// The order in the body matters: build() reads m_hasQty and m_existingCost, loadExisting() fills
// widgets that build() makes, and updateMode() comes last because loading may turn the form into a
// recipe.
MenuItemForm::MenuItemForm(QWidget *from, const ScreenArgs &args, std::optional<MenuRow> existing)
    : BottomSheet(from, 0.92), m_args(args), m_data(*args.data), m_existing(std::move(existing)),
      m_batchDate(nowLocal())
{
    setObjectName(QStringLiteral("menuItemForm"));
    // What is typed here is not thrown away without a question.
    watchFields(true);
    // A new entry has no row to take its kind from, so it starts as Not Countable.
    m_hasQty = m_existing && m_existing->isItem;
    // The stored cost comes from the item if there is one, else from the service, else it is 0. It
    // fills the unit cost field and feeds the unit cost line.
    if (m_existing)
        m_existingCost = m_existing->item ? m_existing->item->costPrice
                                          : (m_existing->service ? m_existing->service->costPrice : 0);
    build();
    loadExisting();
    updateMode();
}

// Reads the picker directly, so it may be called only once build() has made m_unit. For a dish
// that is not counted, save() stores this value as the service's category.
QString MenuItemForm::unit() const
{
    return m_unit->value();
}

// Makes the widgets of every mode once; changing the mode later only shows or hides them, so what
// was typed in a hidden section is kept. Fields are filled before their signals are connected
// where the handler needs widgets that are made further down.
void MenuItemForm::build()
{
    checkoutui::styleSheetBody(body());
    auto *scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("menuFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("menuFormPage"));
    page->setProperty("styleScope", QStringLiteral("restaurant"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(10);
    scroll->setWidget(page);
    contentLayout()->addWidget(scroll, 1);

    m_title = ui::label(isEdit() ? QStringLiteral("Edit Menu Item") : QStringLiteral("Add Menu Item"),
                        QStringLiteral("sheetTitle"), page);
    layout->addWidget(m_title);

    m_kind = new SegmentToggle({menurules::kindCountable, menurules::kindNotCountable},
                               m_hasQty ? menurules::kindCountable : menurules::kindNotCountable, page);
    m_kind->setObjectName(QStringLiteral("menuKindToggle"));
    connect(m_kind, &SegmentToggle::changed, this, &MenuItemForm::setKind);
    layout->addWidget(m_kind);
    // A saved entry keeps its kind: switching would store a second entry of
    // the other kind beside it.
    m_kindNote = menuNote(m_hasQty ? QStringLiteral("Counted in stock. To sell it without counting, remove it and "
                                                    "add it again as Not Countable.")
                                   : QStringLiteral("Not counted in stock. To count it, remove it and add it again "
                                                    "as Countable."),
                          page);
    m_kindNote->setObjectName(QStringLiteral("menuKindFixed"));
    layout->addWidget(m_kindNote);
    m_kind->setVisible(!isEdit());
    m_kindNote->setVisible(isEdit());

    m_name = new QLineEdit(m_existing ? m_existing->name : QString(), page);
    m_name->setObjectName(QStringLiteral("menuNameField"));
    m_name->setPlaceholderText(QStringLiteral("Item name (e.g. Fried Chicken, Egusi Soup)"));
    // textEdited fires for the user's typing but not for setText, so the correction below does not
    // call this handler again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Each word capitalised as it is typed.
        QString capitalised = text;
        // Only a lower-case letter at the start or after a space is changed: "fried chicken"
        // becomes "Fried Chicken", and "BBQ ribs" becomes "BBQ Ribs" with its other capitals left
        // alone.
        for (qsizetype i = 0; i < capitalised.size(); ++i) {
            if ((i == 0 || capitalised.at(i - 1).isSpace()) && capitalised.at(i).isLower())
                capitalised[i] = capitalised.at(i).toUpper();
        }
        if (capitalised != text) {
            // setText moves the cursor to the end, which would disturb typing in the middle of a
            // name. The replacement is made letter for letter, so the old position still fits.
            const int at = m_name->cursorPosition();
            m_name->setText(capitalised);
            m_name->setCursorPosition(at);
        }
    });
    layout->addWidget(ui::captioned(QStringLiteral("Item Name"), m_name, page));

    m_batchRow = new QWidget(page);
    auto *batchRow = new QGridLayout(m_batchRow);
    batchRow->setContentsMargins(0, 0, 0, 0);
    batchRow->setVerticalSpacing(4);
    m_dateButton = new QPushButton(m_batchRow);
    m_dateButton->setObjectName(QStringLiteral("menuBatchDate"));
    m_dateButton->setCursor(Qt::PointingHandCursor);
    ui::setKind(m_dateButton, QStringLiteral("menuDate"));
    connect(m_dateButton, &QPushButton::clicked, this, &MenuItemForm::pickDate);
    m_batchNo = new QLineEdit(m_batchRow);
    m_batchNo->setObjectName(QStringLiteral("menuBatchNo"));
    m_batchNo->setPlaceholderText(QStringLiteral("Batch No — optional"));
    QLabel *dateCaption = ui::label(QStringLiteral("Batch Date"), QStringLiteral("fieldLabel"), m_batchRow);
    QLabel *batchNoCaption = ui::label(QStringLiteral("Batch No (optional)"), QStringLiteral("fieldLabel"), m_batchRow);
    dateCaption->setBuddy(m_dateButton);
    batchNoCaption->setBuddy(m_batchNo);
    batchRow->addWidget(dateCaption, 0, 0);
    batchRow->addWidget(batchNoCaption, 0, 1);
    batchRow->addWidget(m_dateButton, 1, 0);
    batchRow->addWidget(m_batchNo, 1, 1);
    batchRow->setColumnStretch(0, 1);
    batchRow->setColumnStretch(1, 1);
    layout->addWidget(m_batchRow);
    // Writes the starting date on the button through the same method a pick uses.
    setBatchDate(m_batchDate.date());
    // setBatchDate has just marked the date as picked. The mark is taken back, because
    // stockTouched() would otherwise treat every opened entry as one whose stock was changed.
    m_datePicked = false;

    layout->addWidget(ui::label(QStringLiteral("Unit"), QStringLiteral("fieldLabel"), page));
    m_unit = new NamePicker(NamePicker::Kind::unit, m_data, menurules::defaultUnits(), page);
    m_unit->setObjectName(QStringLiteral("menuUnitChips"));
    // An entry stored without a unit opens as "Piece", the same as a new one. The value is set
    // before the handler is connected, as m_perUnitNote does not exist yet.
    m_unit->setValue(m_existing && !m_existing->unit.isEmpty() ? m_existing->unit : QStringLiteral("Piece"));
    connect(m_unit, &NamePicker::valueChanged, this, [this] {
        m_perUnitNote->setText(QStringLiteral("Per ") + unit() + QStringLiteral(" above — how many are you cooking "
                                                                                "right now?"));
    });
    layout->addWidget(m_unit);

    layout->addWidget(ui::label(QStringLiteral("Selling Price"), QStringLiteral("fieldLabel"), page));
    m_price = menuAmountField(QStringLiteral("menuPriceField"), QStringLiteral("Selling Price"), page);
    // save() compares the field with this same amountFieldText result to tell whether the price
    // was touched, so both places have to format it alike.
    if (m_existing)
        m_price->setText(amountFieldText(m_existing->price));
    layout->addWidget(m_price);

    // Recipe mode.
    m_recipeSection = new QWidget(page);
    // This section is made for every form, yet it shows only when loadExisting() finds a recipe
    // for the item; the kind toggle does not lead to it.
    auto *recipe = new QVBoxLayout(m_recipeSection);
    recipe->setContentsMargins(0, 0, 0, 0);
    recipe->addWidget(menuNote(QStringLiteral("Ingredients come out of stock (at their own current cost) whenever you "
                                              "cook this dish."),
                               m_recipeSection));
    auto *head = new QHBoxLayout;
    head->addWidget(ui::label(QStringLiteral("INGREDIENTS"), QStringLiteral("sectionLabel"), m_recipeSection), 1);
    auto *addIngredient = new QPushButton(QStringLiteral("+ Add Ingredient"), m_recipeSection);
    addIngredient->setObjectName(QStringLiteral("addIngredientButton"));
    addIngredient->setCursor(Qt::PointingHandCursor);
    connect(addIngredient, &QPushButton::clicked, this, &MenuItemForm::addIngredient);
    head->addWidget(addIngredient);
    recipe->addLayout(head);
    m_lines = new IngredientLines(QStringLiteral("ingredientLines"),
                                  QStringLiteral("No ingredients added yet — click \"+ Add Ingredient\" above."),
                                  m_recipeSection);
    recipe->addWidget(m_lines);
    // Same wording as in the unit picker's handler above, which rewrites the note when the unit
    // changes; the two texts need to stay equal.
    m_perUnitNote = menuNote(QStringLiteral("Per ") + unit() + QStringLiteral(" above — how many are you cooking "
                                                                              "right now?"),
                             m_recipeSection);
    recipe->addWidget(m_perUnitNote);
    // Each field under its own label, as every other field of the form.
    auto *cookRow = new QGridLayout;
    cookRow->setContentsMargins(0, 0, 0, 0);
    cookRow->setVerticalSpacing(4);
    // The number of portions to cook along with saving. Left empty, only the dish and its recipe
    // are stored, and the labor cost beside it has no effect.
    m_cookNow = new AffixField(m_recipeSection);
    m_cookNow->setObjectName(QStringLiteral("cookNowField"));
    m_cookNow->setDigitsOnly();
    m_cookNow->setPlaceholderText(QStringLiteral("How many — optional"));
    m_laborCost = menuAmountField(QStringLiteral("laborCostField"), QStringLiteral("Optional"), m_recipeSection);
    QLabel *cookLabel = ui::label(QStringLiteral("Cook now"), QStringLiteral("fieldLabel"), m_recipeSection);
    QLabel *laborLabel = ui::label(QStringLiteral("Labor/other cost"), QStringLiteral("fieldLabel"), m_recipeSection);
    cookLabel->setBuddy(m_cookNow);
    laborLabel->setBuddy(m_laborCost);
    m_cookNow->setAccessibleName(QStringLiteral("Cook now"));
    m_laborCost->setAccessibleName(QStringLiteral("Labor/other cost"));
    cookRow->addWidget(cookLabel, 0, 0);
    cookRow->addWidget(laborLabel, 0, 1);
    cookRow->addWidget(m_cookNow, 1, 0);
    cookRow->addWidget(m_laborCost, 1, 1);
    cookRow->setColumnStretch(0, 1);
    cookRow->setColumnStretch(1, 1);
    recipe->addLayout(cookRow);
    layout->addWidget(m_recipeSection);

    // "Countable".
    m_countableSection = new QWidget(page);
    auto *countable = new QVBoxLayout(m_countableSection);
    countable->setContentsMargins(0, 0, 0, 0);
    countable->addWidget(ui::label(QStringLiteral("Quantity"), QStringLiteral("fieldLabel"), m_countableSection));
    m_qty = new AffixField(m_countableSection);
    m_qty->setObjectName(QStringLiteral("menuQtyField"));
    m_qty->setDigitsOnly();
    m_qty->setPlaceholderText(QStringLiteral("How many do you have right now?"));
    if (m_existing && m_existing->isItem)
        m_qty->setText(QString::number(m_existing->qty));
    // Taken from the field rather than from the row, so that stockTouched() compares two texts
    // that went through the same field. For a new entry it is empty.
    m_initialQty = m_qty->text();
    // Connected after the first text is set: updateUnitCost() also reads m_batchCost and writes
    // m_unitCostLine, both made below.
    connect(m_qty, &QLineEdit::textChanged, this, &MenuItemForm::updateUnitCost);
    countable->addWidget(m_qty);
    m_costKind = new SegmentToggle({menurules::costCooked, menurules::costBought}, menurules::costCooked,
                                   m_countableSection);
    m_costKind->setObjectName(QStringLiteral("menuCostToggle"));
    connect(m_costKind, &SegmentToggle::changed, this, &MenuItemForm::setCostKind);
    countable->addWidget(m_costKind);
    m_cookedBox = new QWidget(m_countableSection);
    auto *cooked = new QVBoxLayout(m_cookedBox);
    cooked->setContentsMargins(0, 0, 0, 0);
    cooked->addWidget(menuNote(QStringLiteral("Prepared from a recipe/batch — e.g. fried chicken, jollof rice."),
                               m_cookedBox));
    cooked->addWidget(ui::label(QStringLiteral("Batch Cost"), QStringLiteral("fieldLabel"), m_cookedBox));
    m_batchCost = menuAmountField(QStringLiteral("menuBatchCostField"),
                                  QStringLiteral("What did this batch cost to prepare? — optional"), m_cookedBox);
    connect(m_batchCost, &QLineEdit::textChanged, this, &MenuItemForm::updateUnitCost);
    cooked->addWidget(m_batchCost);
    m_unitCostLine = ui::label(QString(), QStringLiteral("menuUnitCostLine"), m_cookedBox);
    cooked->addWidget(m_unitCostLine);
    countable->addWidget(m_cookedBox);
    m_boughtBox = new QWidget(m_countableSection);
    auto *bought = new QVBoxLayout(m_boughtBox);
    bought->setContentsMargins(0, 0, 0, 0);
    bought->addWidget(menuNote(QStringLiteral("Purchased pre-packaged — e.g. bottled drinks, sachet water."),
                               m_boughtBox));
    bought->addWidget(ui::label(QStringLiteral("Cost Per Unit"), QStringLiteral("fieldLabel"), m_boughtBox));
    m_unitCostDirect = new AffixField(m_boughtBox);
    m_unitCostDirect->setObjectName(QStringLiteral("menuUnitCostField"));
    m_unitCostDirect->setPrefix(QStringLiteral("₦ "));
    m_unitCostDirect->setPlaceholderText(QStringLiteral("What you paid each — optional"));
    m_unitCostDirect->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A cost of 0 leaves the field empty, so the hint shows instead of "0.00". A cost of 12.5
    // opens as "12.50".
    if (m_existingCost > 0)
        m_unitCostDirect->setText(QString::number(m_existingCost, 'f', 2));
    // The text as opened, read back for the same reason as m_initialQty. While the field still
    // holds it, save() passes no new cost, so a stored cost with more decimals is not replaced by
    // its rounded form.
    m_initialUnitCost = m_unitCostDirect->text();
    bought->addWidget(m_unitCostDirect);
    countable->addWidget(m_boughtBox);
    layout->addWidget(m_countableSection);

    // "Not Countable".
    m_notCountableSection = new QWidget(page);
    auto *notCounted = new QVBoxLayout(m_notCountableSection);
    notCounted->setContentsMargins(0, 0, 0, 0);
    notCounted->addWidget(menuNote(kNotCountedNote, m_notCountableSection));
    m_batchPanel = new QWidget(m_notCountableSection);
    // Its buttons store a batch at once: nothing typed there waits for Save.
    m_batchPanel->setProperty("savesItself", true);
    m_batchPanel->setObjectName(QStringLiteral("menuBatchPanel"));
    m_batchPanelLayout = new QVBoxLayout(m_batchPanel);
    m_batchPanelLayout->setContentsMargins(0, 0, 0, 0);
    notCounted->addWidget(m_batchPanel);
    layout->addWidget(m_notCountableSection);
    layout->addStretch(1);

    // Belongs to the sheet's body and not to the scrolled page, so it stays in view however long
    // the form gets.
    m_save = new AppButton(isEdit() ? QStringLiteral("Save Changes") : QStringLiteral("Add Menu Item"),
                           AppButtonVariant::primary, body());
    m_save->setObjectName(QStringLiteral("menuSaveButton"));
    m_save->setFixedHeight(50);
    connect(m_save, &QPushButton::clicked, this, &MenuItemForm::save);
    contentLayout()->addWidget(m_save);
    setPrimaryButton(m_save);
    setInitialFocus(m_name);
    // The line could not be filled when it was made, as its inputs came into being one after the
    // other; from here on the fields' signals keep it current.
    updateUnitCost();
    // Comes after the save button is made, because the panel ends by placing its last field before
    // that button in the tab order.
    rebuildBatchPanel();
}

// Fills in what the row itself does not carry: the batch number and recipe of a stock item, or the
// batch history of a service. The two reads for an item are guarded separately, so a failure to
// find the batch number does not keep the recipe from loading.
void MenuItemForm::loadExisting()
{
    if (!m_existing)
        return;
    if (m_existing->item) {
        const QString itemId = m_existing->item->id;
        try {
            // Takes the first batch that has a number, in the order the store returns them. The
            // same text is remembered in m_loadedBatchNo, so that stockTouched() can tell an
            // edited number from the loaded one.
            for (const InventoryBatch &batch : m_data.store().getBatchesForItem(itemId)) {
                if (batch.batchNo && !batch.batchNo->isEmpty()) {
                    m_loadedBatchNo = *batch.batchNo;
                    m_batchNo->setText(m_loadedBatchNo);
                    break;
                }
            }
        } catch (...) {
            // Without a stored batch number the field stays empty.
        }
        try {
            if (const auto recipe = m_data.store().getDishRecipeForItem(itemId)) {
                // Set before the lines are added, and read by updateMode() once loading is over.
                // The recipe is kept as well: save() reuses its id and creation time and compares
                // its lines with the edited ones.
                m_isRecipe = true;
                m_existingRecipe = recipe;
                const QList<InventoryItem> &items = m_data.inventoryProvider().current();
                for (const DishRecipeLine &line : recipe->lines) {
                    const auto found = std::find_if(items.cbegin(), items.cend(),
                                                    [&line](const InventoryItem &i) { return i.id == line.itemId; });
                    // An ingredient missing from the current inventory still gets a line, made
                    // from what the recipe recorded. Skipping it would drop it from the dish at
                    // the next save.
                    m_lines->add(found != items.cend() ? *found : menurules::placeholderItem(line), line.qty);
                }
            }
        } catch (const std::exception &error) {
            TovraToast::show(this, QStringLiteral("The recipe could not be read: ") + QString::fromUtf8(error.what()),
                             ToastType::Error);
        }
    } else if (m_existing->service) {
        reloadBatches();
    }
}

// Handles the toggle's change and writes the choice back to it, so the toggle and m_hasQty agree.
// An existing entry is left alone, since its kind is fixed.
void MenuItemForm::setKind(const QString &kind)
{
    if (isEdit())
        return;
    m_hasQty = kind == menurules::kindCountable;
    m_kind->setSelected(kind);
    updateMode();
}

// Chooses which cost field counts. The other one is hidden but keeps its text; stockTouched() and
// save() look only at the field that m_cooked selects.
void MenuItemForm::setCostKind(const QString &kind)
{
    m_cooked = kind == menurules::costCooked;
    m_costKind->setSelected(kind);
    updateMode();
}

// The single place that changes the batch date, so the button's text and m_datePicked stay in step
// with it. Picking the day already shown also counts as a pick.
void MenuItemForm::setBatchDate(const QDate &day)
{
    m_batchDate = DateTime::fromDate(day);
    m_datePicked = true;
    m_dateButton->setText(QStringLiteral("Date  ") + dayText(m_batchDate));
}

// Turns the mode flags into visible sections and must be called after any of them changes. A
// recipe outranks the kind: such a dish is a stock item too, so m_hasQty is true for it, yet only
// the recipe section appears.
void MenuItemForm::updateMode()
{
    m_kind->setVisible(!isEdit() && !m_isRecipe);
    m_kindNote->setVisible(isEdit() && !m_isRecipe);
    m_batchRow->setVisible(m_hasQty && !m_isRecipe);
    m_recipeSection->setVisible(m_isRecipe);
    m_countableSection->setVisible(!m_isRecipe && m_hasQty);
    m_cookedBox->setVisible(m_cooked);
    m_boughtBox->setVisible(!m_cooked);
    m_notCountableSection->setVisible(!m_isRecipe && !m_hasQty);
}

// Runs when the quantity or the batch cost changes, as both enter the line; the stored cost is
// passed along as the third figure.
void MenuItemForm::updateUnitCost()
{
    m_unitCostLine->setText(menurules::unitCostLine(m_batchCost->text(), m_qty->text(), m_existingCost));
}

// Empties the panel and builds it again from the current state: a plain cost field for an entry
// without a service, a loading or failure note while there is no history, and otherwise the open
// batch or the start of a new one. Callers set m_batchState, m_batchBusy and m_batchHistory first.
void MenuItemForm::rebuildBatchPanel()
{
    // The panel's fields are made after the save button: Tab reaches them
    // first and the save button last.
    const auto saveLast = qScopeGuard([this] {
        QWidget *last = nullptr;
        for (QWidget *widget : m_batchPanel->findChildren<QWidget *>()) {
            if (widget->focusPolicy() & Qt::TabFocus)
                last = widget;
        }
        if (last)
            QWidget::setTabOrder(last, m_save);
    });
    ui::clearLayout(m_batchPanelLayout);
    // The old field goes with the cleared layout, and not every branch below makes a new one. The
    // null tells openNewBatch() and save() that there is no amount to read.
    m_newBatchCost = nullptr;
    QWidget *panel = m_batchPanel;
    const bool serviceRow = m_existing && m_existing->service;
    auto addCostField = [this, panel](const QString &hint) {
        m_newBatchCost = menuAmountField(QStringLiteral("newBatchCostField"), hint, panel);
        m_batchPanelLayout->addWidget(m_newBatchCost);
    };
    // For a new entry the cost waits for Save, which opens the first batch with it once the dish
    // is stored; hence no start button here.
    if (!serviceRow) {
        m_batchPanelLayout->addWidget(ui::label(QStringLiteral("Batch Cost"), QStringLiteral("fieldLabel"), panel));
        addCostField(QStringLiteral("What did this batch cost to prepare? — optional"));
        return;
    }
    // The note appears only while there is nothing to show. With a history already loaded, a
    // reload keeps the batch box in place and marks its button as busy instead.
    if (m_batchState == u"loading" && m_batchHistory.isEmpty()) {
        m_batchPanelLayout->addWidget(ui::label(QStringLiteral("Loading batches…"), QStringLiteral("sheetNote"), panel));
        return;
    }
    if (m_batchState == u"failed" && m_batchHistory.isEmpty()) {
        auto *failed = menuNote(QStringLiteral("The batches could not be read from the cloud."), panel);
        failed->setObjectName(QStringLiteral("menuBatchFailed"));
        m_batchPanelLayout->addWidget(failed);
        auto *retry = new AppButton(QStringLiteral("Try again"), AppButtonVariant::ghost, panel);
        retry->setObjectName(QStringLiteral("menuBatchRetry"));
        connect(retry, &QPushButton::clicked, this, &MenuItemForm::reloadBatches);
        m_batchPanelLayout->addWidget(retry, 0, Qt::AlignLeft);
        return;
    }
    m_batchPanelLayout->addWidget(ui::label(QStringLiteral("Batch Cost Tracking"), QStringLiteral("fieldLabel"), panel));
    auto *box = new QFrame(panel);
    box->setObjectName(QStringLiteral("menuBatchBox"));
    ui::setKind(box, QStringLiteral("menuBox"));
    auto *boxLayout = new QVBoxLayout(box);
    // The first batch with the open status decides which box is built; closeBatch() repeats this
    // search, so the button acts on the batch shown here.
    const auto open = std::find_if(m_batchHistory.cbegin(), m_batchHistory.cend(),
                                   [](const MenuBatchValue &b) { return b.status == MenuBatchValue::statusOpen; });
    if (open != m_batchHistory.cend()) {
        auto *title = ui::label(QStringLiteral("Batch #") + QString::number(open->batchNo) + QStringLiteral(" — open"),
                                QStringLiteral("menuBatchTitle"), box);
        boxLayout->addWidget(title);
        boxLayout->addWidget(ui::label(QStringLiteral("Total cost so far: ")
                                           + formatNaira(open->totalCost),
                                       QStringLiteral("sheetNote"), box));
        auto *close = new AppButton(QStringLiteral("Close This Batch"), AppButtonVariant::danger, box);
        close->setObjectName(QStringLiteral("closeBatchButton"));
        close->setFixedHeight(50);
        close->setLoading(m_batchBusy);
        connect(close, &QPushButton::clicked, this, &MenuItemForm::closeBatch);
        boxLayout->addWidget(close, 0, Qt::AlignLeft);
    } else {
        // The front of the history is taken as the last batch. One that was closed without a
        // recorded value left is shown as 0.
        const QString last =
            m_batchHistory.isEmpty()
                ? QStringLiteral("No batch tracked yet for this item.")
                : QStringLiteral("Last batch closed — starting value for the next one: ")
                      + formatNaira(m_batchHistory.first().valueLeft.value_or(0));
        auto *lastLine = menuNote(last, box);
        lastLine->setObjectName(QStringLiteral("menuBatchLast"));
        boxLayout->addWidget(lastLine);
        boxLayout->addWidget(ui::label(QStringLiteral("New Batch Cost"), QStringLiteral("fieldLabel"), box));
        m_newBatchCost = menuAmountField(QStringLiteral("newBatchCostField"), QStringLiteral("What did this new batch "
                                                                                             "cost?"),
                                         box);
        boxLayout->addWidget(m_newBatchCost);
        auto *start = new AppButton(QStringLiteral("Start New Batch"), AppButtonVariant::primary, box);
        start->setObjectName(QStringLiteral("startBatchButton"));
        start->setFixedHeight(50);
        start->setLoading(m_batchBusy);
        connect(start, &QPushButton::clicked, this, &MenuItemForm::openNewBatch);
        boxLayout->addWidget(start, 0, Qt::AlignLeft);
    }
    m_batchPanelLayout->addWidget(box);
}

// Runs on the panel and not on the retry button, because the first step of loading rebuilds the
// panel and so replaces that button.
void MenuItemForm::reloadBatches()
{
    if (!m_existing || !m_existing->service)
        return;
    runAction(m_batchPanel, [this](QPointer<QWidget> self) { return loadBatchHistory(self); });
}

// Reads the batches through the shared provider and redraws the panel at the start and at the end.
// It is awaited by openNewBatch() and closeBatch() as well, which rely on it to clear the
// m_batchBusy they set.
QCoro::Task<> MenuItemForm::loadBatchHistory(QPointer<QWidget> self)
{
    if (!m_existing || !m_existing->service)
        co_return;
    m_batchBusy = true;
    m_batchState = QStringLiteral("loading");
    rebuildBatchPanel();
    auto &list = m_data.menuBatchesProvider(m_existing->service->id);
    QString failure;
    try {
        // A failed read is tried again; a good one is the cached history.
        if (list.status() == LoadStatus::failed)
            list.invalidate();
        (void)list.value();
        // A change signal does not by itself mean the read is over, so the status is checked again
        // after each one. The form can be closed during any of these waits, which is why `self`
        // comes before any member is touched.
        while (list.status() == LoadStatus::loading) {
            const bool changed = co_await nextSignal(&list, &SharedValue::changed);
            if (!self)
                co_return;
            if (!changed)
                co_return; // the shared lists went first
        }
        // A failed status and a thrown exception end up in the same string, so one test below
        // decides between new history and failure.
        if (list.status() == LoadStatus::failed)
            failure = list.error();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // A failed read keeps the history already shown.
    if (failure.isEmpty())
        m_batchHistory = list.current();
    // "failed" brings up the retry button only if no history was ever loaded; with one on screen,
    // the panel goes on showing it.
    m_batchState = failure.isEmpty() ? QStringLiteral("ready") : QStringLiteral("failed");
    m_batchBusy = false;
    rebuildBatchPanel();
}

// Starts a batch for a saved dish right away, without Save. The busy flag turns away a second
// click while the first request is still running.
void MenuItemForm::openNewBatch()
{
    if (!m_existing || !m_existing->service || m_batchBusy)
        return;
    // Read before the action starts, since the rebuild at its beginning discards the field
    // together with its text.
    const std::optional<double> cost = m_newBatchCost ? menurules::number(m_newBatchCost->text()) : std::nullopt;
    // A cost of 0 is accepted; a missing, unreadable or negative one is refused before anything is
    // sent.
    if (!cost || *cost < 0) {
        TovraToast::show(this, QStringLiteral("Enter a valid batch cost"), ToastType::Error);
        return;
    }
    // A copy, so the steps after the wait do not depend on m_existing.
    const Service service = *m_existing->service;
    runAction(m_batchPanel, [this, service, cost = *cost](QPointer<QWidget> self) -> QCoro::Task<> {
        m_batchBusy = true;
        rebuildBatchPanel();
        try {
            co_await m_args.api->openMenuBatchRemote(service.id, service.name, cost);
        } catch (...) {
            // Only a failure resets the flag here, to make the button usable again; on success
            // loadBatchHistory() does it. The exception is passed on to runAction and not
            // swallowed.
            if (self) {
                m_batchBusy = false;
                rebuildBatchPanel();
            }
            throw;
        }
        if (!self)
            co_return;
        // Has to come before the reload: the provider would otherwise still hold the history from
        // before this batch. The list over all dishes is outdated by the same change.
        m_data.menuBatchesProvider(service.id).invalidate();
        m_data.allMenuBatchesProvider().invalidate();
        co_await loadBatchHistory(self);
        if (!self)
            co_return;
        TovraToast::show(this, QStringLiteral("Batch started"), ToastType::Success);
    });
}

// Asks for the value left, closes the open batch on the service and loads the history again.
// Without an open batch it does nothing.
void MenuItemForm::closeBatch()
{
    if (!m_existing || !m_existing->service || m_batchBusy)
        return;
    const auto open = std::find_if(m_batchHistory.cbegin(), m_batchHistory.cend(),
                                   [](const MenuBatchValue &b) { return b.status == MenuBatchValue::statusOpen; });
    if (open == m_batchHistory.cend())
        return;
    // Copied because `open` points into m_batchHistory, which a reload replaces while this action
    // may still need the batch's id and cost.
    const MenuBatchValue batch = *open;
    const QString serviceId = m_existing->service->id;
    runAction(m_batchPanel, [this, batch, serviceId](QPointer<QWidget> self) -> QCoro::Task<> {
        auto *dialog = new CloseMenuBatchSheet(this, batch);
        const bool confirmed = co_await dialog->open();
        // Taken while the sheet still exists. It is read even after a cancel, where the check
        // below throws it away.
        const double valueLeft = dialog->valueLeft();
        dialog->deleteLater();
        if (!self || !confirmed)
            co_return;
        // Set only after the confirmation, so a cancelled sheet leaves the panel as it was.
        m_batchBusy = true;
        rebuildBatchPanel();
        try {
            co_await m_args.api->closeMenuBatchRemote(batch.id, valueLeft);
        } catch (...) {
            if (self) {
                m_batchBusy = false;
                rebuildBatchPanel();
            }
            throw;
        }
        if (!self)
            co_return;
        m_data.menuBatchesProvider(serviceId).invalidate();
        m_data.allMenuBatchesProvider().invalidate();
        co_await loadBatchHistory(self);
        if (!self)
            co_return;
        // What was used is the total cost less the value left: a batch that cost 12000 with 2000
        // left reports 10000.
        const QString used = QStringLiteral("Batch closed — ") + formatNaira(batch.totalCost - valueLeft)
                             + QStringLiteral(" used");
        TovraToast::show(this, used, ToastType::Success);
    });
}

void MenuItemForm::pickDate()
{
    runAction(m_dateButton, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QDate today = nowLocal().date();
        // The leading :: is needed, since inside the class the plain name means this method. The
        // choice runs from 1 January 2020 to today, so a batch cannot be dated in the future;
        // leaving without a day keeps the current one.
        const auto day = co_await ::pickDate(this, m_batchDate.date(), QDate(2020, 1, 1), today);
        if (!self || !day)
            co_return;
        setBatchDate(*day);
    });
}

// Loops so that a raw material received on the way can be picked at once: after "+ New" and the
// receiving sheet, the picker opens again with fresh lists. A pick or a dismissal ends the loop.
void MenuItemForm::addIngredient()
{
    runAction(m_lines, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        for (;;) {
            QList<InventoryItem> raw;
            // If the materials cannot be read, the list stays empty and the picker shows its empty
            // state, from which a material can still be added.
            try {
                raw = m_data.rawMaterialsProvider().value();
            } catch (...) {
            }
            // Worked out anew in every round, with the ids already on the form handed over,
            // because both the stock and the lines may have changed.
            const QList<InventoryItem> offered = menurules::pickerCandidates(raw, m_lines->itemIds(), true);
            const QString title = QStringLiteral("Add an ingredient");
            const QString empty = QStringLiteral(
                "No raw materials yet — rice, oil, raw chicken, whatever this dish is actually made from.");
            const std::optional<QString> addLabel = QStringLiteral("+ Add Raw Material");
            const IngredientPick pick = co_await pickIngredient(this, offered, title, empty, addLabel);
            if (!self)
                co_return;
            if (pick.item) {
                m_lines->add(*pick.item, 1);
                co_return;
            }
            if (!pick.addNew)
                co_return;
            co_await production::openReceiveRawMaterial(this, m_data);
            if (!self)
                co_return;
            // Without this the next round would offer the lists from before the receiving sheet.
            // The inventory is dropped too, because save() looks the ingredients up there.
            m_data.inventoryProvider().invalidate();
            m_data.rawMaterialsProvider().invalidate();
        }
    });
}

// Decides whether save() passes a stock figure for a countable entry. A new one needs its figure
// in any case; for an edit, leaving the stock fields alone means a changed name or price does not
// write the quantity seen at opening over what was sold since.
bool MenuItemForm::stockTouched() const
{
    if (!isEdit())
        return true;
    // The quantity is compared as text, so 10 changed to 12 and back to 10 counts as untouched.
    // The batch number is trimmed first, as it is in save().
    if (m_qty->text() != m_initialQty || m_datePicked || m_batchNo->text().trimmed() != m_loadedBatchNo)
        return true;
    // The batch cost field opens empty, so any cost that can be worked out from it was typed in
    // this session.
    if (m_cooked)
        return menurules::computedUnitCost(m_batchCost->text(), m_qty->text()).has_value();
    return m_unitCostDirect->text() != m_initialUnitCost;
}

// Builds the item record for both the recipe and the countable path. An edited item keeps its id,
// cost, low-stock alert and creation time; a new one gets a fresh id, a cost of 0 and an alert at
// 5.
InventoryItem MenuItemForm::itemToSave(const Business &business, const DateTime &now, double price) const
{
    const std::optional<InventoryItem> edited = m_existing ? m_existing->item : std::nullopt;
    InventoryItem item;
    item.id = edited ? edited->id : generateId();
    item.bizId = business.id;
    item.name = m_name->text().trimmed();
    item.category = QStringLiteral("Menu");
    item.piecesPerCarton = 1;
    item.unit = unit();
    // Not the amount in stock: a quantity the user typed travels separately in the StockFigure,
    // and for a recipe in the cooking order.
    item.qty = 0;
    item.costPrice = edited ? edited->costPrice : 0;
    item.sellingPrice = price;
    item.wholesalePrice = 0;
    item.lowAlert = edited ? edited->lowAlert : 5;
    item.createdAt = edited ? edited->createdAt : now;
    item.updatedAt = now;
    return item;
}

// Checks the form, stores it along one of three paths, then refreshes the shared data and closes
// the sheet. An exception leaves before finish(), so the form stays open with what was typed.
void MenuItemForm::save()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString name = m_name->text().trimmed();
        if (name.isEmpty())
            throw AppError(kEnterItemName);
        const std::optional<Business> business = m_data.businessProvider();
        if (!business)
            throw std::runtime_error("no business on this computer");
        const DateTime now = nowLocal();
        // A price shown rounded keeps its stored value while its text is as
        // the form showed it.
        const double price = m_existing && m_price->text() == amountFieldText(m_existing->price)
                                 ? m_existing->price
                                 : menurules::number(m_price->text()).value_or(0);
        // The item as it was when the form opened, handed to the store beside the new version;
        // empty for a new entry.
        const std::optional<InventoryItem> openedItem = m_existing ? m_existing->item : std::nullopt;
        AppDatabase &store = m_data.store();

        if (m_isRecipe) {
            if (m_lines->count() == 0)
                throw AppError(kAddIngredient);
            // Refreshing the recipes may take a while, so it comes before the lines are read and
            // the records are built. The business id is the recipe's own, copied so that it lasts
            // through the wait.
            if (m_existingRecipe) {
                const QString bizId = m_existingRecipe->bizId;
                co_await readRecipesNow(m_data, bizId);
                if (!self)
                    co_return;
            }
            const InventoryItem item = itemToSave(*business, now, price);
            DishRecipe recipe;
            // An edited recipe keeps its id and creation time, so it is stored as the same recipe;
            // the finished item's id ties it to the dish.
            recipe.id = m_existingRecipe ? m_existingRecipe->id : generateId();
            recipe.bizId = business->id;
            recipe.finishedItemId = item.id;
            recipe.finishedItemName = item.name;
            recipe.createdAt = m_existingRecipe ? m_existingRecipe->createdAt : now;
            recipe.updatedAt = now;
            QList<std::pair<InventoryItem, double>> materials;
            // Decides whether anything is cooked: 0, as with an empty field, stores the dish
            // without taking ingredients from stock.
            const int portions = menurules::wholeNumber(m_cookNow->text());
            const QList<InventoryItem> &items = m_data.inventoryProvider().value();
            for (int i = 0; i < m_lines->count(); ++i) {
                const InventoryItem &lineItem = m_lines->itemAt(i);
                DishRecipeLine line;
                line.itemId = lineItem.id;
                line.name = lineItem.name;
                line.unit = lineItem.unit;
                line.qty = m_lines->qtyAt(i);
                recipe.lines << line;
                // The line holds the item as it was when added. Cooking should use the present
                // stock and cost, so the current record is looked up, with the line's copy as a
                // fallback if the item is gone.
                const auto current = std::find_if(items.cbegin(), items.cend(),
                                                  [&lineItem](const InventoryItem &x) { return x.id == lineItem.id; });
                // The recipe states the amount for one unit of the dish, and the cooking needs it
                // for all: 0.5 per portion with 20 portions takes 10.
                materials.append({current != items.cend() ? *current : lineItem, line.qty * portions});
            }
            // Lines left as they opened keep the recipe's own (an
            // ingredient renamed since is no change of the recipe).
            if (m_existingRecipe && menurules::sameLines(recipe.lines, m_existingRecipe->lines))
                recipe.lines = m_existingRecipe->lines;
            std::optional<menustore::Cooking> cook;
            if (portions > 0) {
                const std::optional<AppUser> &user = m_data.currentUserProvider();
                menustore::Cooking c;
                // Settled by the order of choices in cookingLocation() below, and possibly empty.
                c.locationId = restaurant::cookingLocation(m_data);
                c.materials = materials;
                c.note = QStringLiteral("Menu — ") + name;
                // Without a signed-in user the cooking is recorded with no staff id or name; it is
                // not refused.
                c.staffId = user ? std::optional<QString>(user->id) : std::nullopt;
                c.staffName = user ? std::optional<QString>(user->name) : std::nullopt;
                c.otherCost = menurules::number(m_laborCost->text()).value_or(0);
                c.portions = portions;
                cook = c;
            }
            // Dish, recipe and cooking go to the store in one call. A shortage is turned into a
            // message naming the material, the amount needed and the amount available, so the user
            // can lower the portions or restock.
            try {
                menustore::saveMenuItem(store, openedItem, item, m_existingRecipe, recipe, std::nullopt, cook);
            } catch (const InsufficientMaterialException &shortage) {
                throw AppError(menurules::shortageText(shortage.materialName(), shortage.needed(),
                                                       shortage.available()));
            }
        } else if (m_hasQty) {
            const InventoryItem item = itemToSave(*business, now, price);
            // Stays empty when no stock field was touched, so that an edit of the name, unit or
            // price passes no quantity, batch or cost.
            std::optional<menustore::StockFigure> figure;
            if (stockTouched()) {
                menustore::StockFigure f;
                // Quantity, batch number and date go together: touching one of them sends them all
                // as the form shows them.
                f.qty = menurules::wholeNumber(m_qty->text());
                // A cost typed in sets the item's; none (or the cost the
                // field opened with, left alone) keeps what the item holds.
                if (m_cooked)
                    f.costPrice = menurules::computedUnitCost(m_batchCost->text(), m_qty->text());
                else if (m_unitCostDirect->text() != m_initialUnitCost)
                    f.costPrice = menurules::number(m_unitCostDirect->text());
                const QString batchNo = m_batchNo->text().trimmed();
                // An empty number is passed as absent, not as an empty text, so "no batch number"
                // has one form.
                f.batchNo = batchNo.isEmpty() ? std::nullopt : std::optional<QString>(batchNo);
                f.batchDate = m_batchDate;
                figure = f;
            }
            menustore::saveMenuItem(store, openedItem, item, std::nullopt, std::nullopt, figure, std::nullopt);
        } else {
            // The path for dishes that are not counted, stored as a service. A new one gets the
            // default emoji and colour and a cost of 0; an edited one starts from the values it
            // was opened with.
            const std::optional<Service> edited = m_existing ? m_existing->service : std::nullopt;
            Service service;
            service.id = edited ? edited->id : generateId();
            service.bizId = business->id;
            service.name = name;
            service.emoji = edited ? edited->emoji : QStringLiteral("🍽️");
            service.category = unit();
            service.price = price;
            service.costPrice = edited ? edited->costPrice : 0;
            service.color = edited ? edited->color : Service::defaultColor;
            service.active = true;
            service.createdAt = edited ? edited->createdAt : now;
            // What was changed here over the dish as stored now: its cost,
            // colour and whether it is on the menu belong to other roads,
            // and a field left alone keeps what another computer saved.
            service = store.saveServiceDetails(edited, service, AppDatabase::ServiceForm::potDish);
            // The pointer is null when the panel shows an open batch or a note, so it is tested
            // before the text is read.
            const std::optional<double> firstCost =
                m_newBatchCost ? menurules::number(m_newBatchCost->text()) : std::nullopt;
            // Only a new dish opens a batch here; for a saved one the panel's own button does it,
            // and a cost typed there is not sent by Save. A cost of 0 opens a batch, an empty
            // field does not.
            if (!edited && firstCost && *firstCost >= 0) {
                try {
                    // Needs the id of the service stored just above, so the dish has to be saved
                    // first.
                    co_await m_args.api->openMenuBatchRemote(service.id, name, *firstCost);
                } catch (...) {
                    // The dish is saved; its first batch can be started from the form later.
                }
                if (!self)
                    co_return;
                m_data.allMenuBatchesProvider().invalidate();
            }
        }
        m_data.refreshAll();
        if (!self)
            co_return;
        // Lets the co_await in openMenuItemForm() go on, which disposes of the sheet with
        // deleteLater. As that waits for the event loop, `this` is still valid for the message
        // below.
        finish(true);
        const QString done = QLatin1Char('"') + name + (isEdit() ? QStringLiteral("\" updated!") : QStringLiteral("\" added!"));
        TovraToast::show(this, done, ToastType::Success);
    },
              m_save);
}

namespace restaurant {

// The user's own location comes first, then the one selected in the app, then the effective
// location. Empty ids are skipped like missing ones, so an empty text never hides a later choice
// from the first two sources.
std::optional<QString> cookingLocation(SharedData &data)
{
    const std::optional<AppUser> &user = data.currentUserProvider();
    if (user && user->locationId && !user->locationId->isEmpty())
        return user->locationId;
    const std::optional<QString> selected = data.selectedLocationProvider().value();
    if (selected && !selected->isEmpty())
        return selected;
    return data.effectiveLocationIdProvider();
}

// Returns when the sheet has closed, with no word on whether anything was saved; save() has
// refreshed the shared data by then. Without a parent widget nothing opens. The arguments are
// taken by value, as a coroutine may outlast its caller's variables.
QCoro::Task<void> openMenuItemForm(QWidget *from, ScreenArgs args, std::optional<MenuRow> existing)
{
    if (!from)
        co_return;
    auto *sheet = new MenuItemForm(from, args, std::move(existing));
    co_await sheet->open();
    sheet->deleteLater();
}

} // namespace restaurant
