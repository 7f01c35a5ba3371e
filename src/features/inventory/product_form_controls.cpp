/*
 * Builds the chips, price field and small name dialogs that product forms are made of. A picker
 * reads the business's names from a shared list, draws one chip per name and draws them all again
 * whenever the list or its value changes. Adding or removing a name runs as a coroutine: a dialog
 * answers, the store is written, the shared list is invalidated, and the picker then selects and
 * redraws. Store writes come before the invalidation, so that a reread finds the new state. Code
 * that resumes after a dialog checks that its picker still exists before using it.
 */
#include "features/inventory/product_form_controls.h"

#include <QCoro/QCoroTask>

#include "shared/utils/number_text.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/widgets/action.h"
#include "core/theme/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/chip_flow.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/ui_helpers.h"
#include "features/inventory/product_form_rules.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Milliseconds the left button must stay down before a press counts as a long press.
constexpr int kHoldMs = 500;

// One field, "Cancel" and "Add"; answers the trimmed text.
class AddNameDialog : public BottomSheet
{
public:
    AddNameDialog(QWidget *from, const QString &title, const QString &hint)
        : BottomSheet(from, Placement::Centre, 0), m_field(new QLineEdit)
    {
        setObjectName(QStringLiteral("addNameDialog"));
        auto *heading = ui::label(title, QStringLiteral("dialogTitle"));
        m_field->setObjectName(QStringLiteral("addNameField"));
        m_field->setPlaceholderText(hint);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost);
        cancel->setObjectName(QStringLiteral("addNameCancel"));
        auto *add = new AppButton(QStringLiteral("Add"), AppButtonVariant::primary);
        add->setObjectName(QStringLiteral("addNameAdd"));
        for (AppButton *button : {cancel, add}) {
            button->setFullWidth(false);
            button->setButtonHeight(44);
        }
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(add);
        contentLayout()->addWidget(heading);
        contentLayout()->addWidget(m_field);
        contentLayout()->addSpacing(8);
        contentLayout()->addLayout(buttons);
        setPrimaryButton(add);
        setInitialFocus(m_field);
        // The value given to finish() is what askTypedName() receives from awaiting open().
        connect(add, &QPushButton::clicked, this, [this] { finish(true); });
        connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
        // textEdited fires for typing but not for setText(), so the correction below does not call
        // this handler again, and a text filled in beforehand keeps its case.
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
            // Words capitalised as typed.
            QString capped = text;
            // Raises the first letter of each word and leaves the rest: "big crate" becomes "Big
            // Crate", and "XL" stays as it is. Letters are replaced one for one, so the length
            // does not change.
            for (int i = 0; i < capped.size(); ++i) {
                if ((i == 0 || capped.at(i - 1).isSpace()) && capped.at(i).isLower())
                    capped[i] = capped.at(i).toUpper();
            }
            if (capped != text) {
                // setText() sends the cursor to the end. Putting it back lets the user go on
                // typing in the middle of a name.
                const int at = m_field->cursorPosition();
                m_field->setText(capped);
                m_field->setCursorPosition(at);
            }
        });
    }

    QString text() const { return m_field->text(); }
    void setText(const QString &text) { m_field->setText(text); }

private:
    QLineEdit *m_field;
};

// Asks for a name; nothing for "Cancel" or a blank one.
QCoro::Task<std::optional<QString>> askName(QWidget *from, QString title, QString hint)
{
    const QString nothingTyped;
    const TypedName typed = co_await askTypedName(from, title, hint, nothingTyped);
    // Spaces alone count as blank. The trimming happens here because askTypedName() hands back the
    // raw text.
    if (!typed.added || typed.text.trimmed().isEmpty())
        co_return std::nullopt;
    co_return typed.text.trimmed();
}

// Makes a record with a new id for the current business, or throws when there is none. It does not
// look for an existing record of the same name, and it stores nothing itself; the caller does
// that.
template<typename Record>
Record namedRecord(SharedData &data, const QString &name)
{
    const auto &business = data.businessProvider();
    if (!business)
        throw AppError(QStringLiteral("No business on this computer."));
    Record record;
    record.id = generateId();
    record.bizId = business->id;
    record.name = name;
    record.createdAt = nowLocal();
    return record;
}

} // namespace

// The strings are taken by value because a coroutine outlives the call that started it: its own
// copies stay valid while the dialog is open.
QCoro::Task<TypedName> askTypedName(QWidget *from, QString title, QString hint, QString typed)
{
    auto *dialog = new AddNameDialog(from, title, hint);
    dialog->setText(typed);
    TypedName answer;
    answer.added = co_await dialog->open();
    // The text is read whether or not "Add" was chosen, and before the dialog is handed over for
    // deletion.
    answer.text = dialog->text();
    dialog->deleteLater();
    co_return answer;
}

// --- PickerChip ---

PickerChip::PickerChip(const QString &text, QWidget *parent) : QPushButton(text, parent), m_hold(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    m_hold->setSingleShot(true);
    m_hold->setInterval(kHoldMs);
    // The timer fires while the button is still down. m_held tells the release that follows that
    // this press has already been answered.
    connect(m_hold, &QTimer::timeout, this, [this] {
        m_held = true;
        emit longPressed();
    });
}

namespace {

// How much wider `text` is in bold than in `font`.
int boldExtra(const QFont &font, const QString &text)
{
    QFont bold = font;
    bold.setBold(true);
    return std::max(0, QFontMetrics(bold).horizontalAdvance(text) - QFontMetrics(font).horizontalAdvance(text));
}

} // namespace

// The base hint measures the text in the current font, and the bold surplus is added on top. If
// the text takes 52 pixels now and 60 in bold, the chip asks for 8 more. A font that is already
// bold adds 0.
QSize PickerChip::sizeHint() const
{
    return QPushButton::sizeHint() + QSize(boldExtra(font(), text()), 0);
}

QSize PickerChip::minimumSizeHint() const
{
    return QPushButton::minimumSizeHint() + QSize(boldExtra(font(), text()), 0);
}

void PickerChip::mousePressEvent(QMouseEvent *event)
{
    // Each press starts afresh, so a long press whose release never arrived cannot swallow the
    // next tap. Only the left button starts the timer; a right click comes in through
    // contextMenuEvent().
    m_held = false;
    if (event->button() == Qt::LeftButton)
        m_hold->start();
    QPushButton::mousePressEvent(event);
}

void PickerChip::mouseReleaseEvent(QMouseEvent *event)
{
    // A release before the timeout cancels the hold, so a short tap ends as an ordinary click.
    m_hold->stop();
    if (m_held) {
        // The long press was the answer: no tap as well.
        m_held = false;
        // The base handler is skipped to avoid a click, so the pressed look has to be cleared
        // here.
        setDown(false);
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

void PickerChip::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    emit longPressed();
}

// --- NamePicker ---

NamePicker::NamePicker(Kind kind, SharedData &data, const QStringList &defaults, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_data(data),
      m_defaults(kind == Kind::category ? QStringList{productform::uncategorized}
                                        : (defaults.isEmpty() ? productform::defaultUnits() : defaults)),
      m_value(fallback())
{
    // The initialiser list calls fallback(), which reads m_kind, so m_kind must stay declared
    // before m_value.
    setObjectName(kind == Kind::unit ? QStringLiteral("unitPicker") : QStringLiteral("categoryPicker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chips = new QWidget(this);
    new ChipFlow(m_chips);
    layout->addWidget(m_chips);
    SharedList &list = kind == Kind::unit ? static_cast<SharedList &>(m_data.inventoryUnitsProvider())
                                          : static_cast<SharedList &>(m_data.inventoryCategoriesProvider());
    // Follows changes made elsewhere too, such as a name added through another picker on the same
    // list.
    connect(&list, &SharedValue::changed, this, &NamePicker::rebuild);
    rebuild();
}

QString NamePicker::kindName() const
{
    return m_kind == Kind::unit ? QStringLiteral("unit") : QStringLiteral("category");
}

QString NamePicker::fallback() const
{
    return m_kind == Kind::unit ? productform::defaultUnit : productform::uncategorized;
}

// The comparison is exact, so "piece" after "Piece" is a change and is signalled, although both
// fill the same chip. Chips are redrawn before the signal, so listeners find them up to date.
void NamePicker::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    rebuild();
    emit valueChanged(m_value);
}

namespace {

// The business's own names, in list order, with each record's id.
QList<std::pair<QString, QString>> customNames(SharedData &data, NamePicker::Kind kind)
{
    QList<std::pair<QString, QString>> out;
    try {
        if (kind == NamePicker::Kind::unit) {
            for (const InventoryUnit &unit : data.inventoryUnitsProvider().value())
                out.append({unit.name, unit.id});
        } else {
            for (const InventoryCategory &category : data.inventoryCategoriesProvider().value())
                out.append({category.name, category.id});
        }
    } catch (...) {
        // A list that cannot be read offers the fixed names only.
    }
    return out;
}

} // namespace

// The current value is passed along so that an item whose unit or category is in neither list
// still has a chip to show.
QStringList NamePicker::names() const
{
    QStringList custom;
    for (const auto &[name, id] : customNames(m_data, m_kind))
        custom << name;
    return productform::chipNames(m_defaults, custom, m_value);
}

// Finds the chip by its object name, so case counts; null when no chip has that name.
PickerChip *NamePicker::chip(const QString &name) const
{
    return m_chips->findChild<PickerChip *>(QStringLiteral("chip_") + name);
}

void NamePicker::rebuild()
{
    // Reading the list may load it, and a load signals a change: the names
    // are read before anything is cleared, and a rebuild inside one is
    // left to the outer one.
    if (m_rebuilding)
        return;
    // The flag covers just the reads, the part that can signal a change and call back into this
    // method.
    m_rebuilding = true;
    QSet<QString> custom;
    for (const auto &[name, id] : customNames(m_data, m_kind))
        custom.insert(name);
    const QStringList shown = names();
    m_rebuilding = false;
    // The chips made anew take the place in the Tab order of those they
    // replace, not the end of the window's chain.
    QWidget *before = m_newChip ? ui::tabStopBeforeStopsOf(m_chips) : nullptr;
    // A chip chosen by the keys keeps them (hiding it would move them on).
    const ui::KeptFocus kept = ui::keptFocusIn(m_chips);
    ui::clearLayout(m_chips->layout());
    for (const QString &name : shown) {
        auto *chip = new PickerChip(ui::literalCaption(name), m_chips);
        chip->setObjectName(QStringLiteral("chip_") + name);
        ui::setKind(chip, QStringLiteral("pickerChip"));
        // Case and outer spaces are ignored: a stored value of " piece " fills the "Piece" chip.
        chip->setChecked(name.compare(m_value.trimmed(), Qt::CaseInsensitive) == 0);
        // A checkable button unchecks itself when tapped while selected, and setValue() returns
        // early for an unchanged name, so the second call is what fills it again. The name is
        // captured by value because the redraw replaces the chip that was tapped.
        connect(chip, &QPushButton::clicked, this, [this, name] {
            setValue(name);
            rebuild(); // a tap on the selected chip keeps it filled
        });
        // Only the business's own names have a record to delete. Holding a fixed name does
        // nothing, and its release does not select it either.
        if (custom.contains(name))
            connect(chip, &PickerChip::longPressed, this, [this, name] { askRemove(name); });
        m_chips->layout()->addWidget(chip);
    }
    m_newChip = new QPushButton(QStringLiteral("+ New"), m_chips);
    m_newChip->setObjectName(QStringLiteral("newChip"));
    ui::setKind(m_newChip, QStringLiteral("newChip"));
    m_newChip->setCursor(Qt::PointingHandCursor);
    connect(m_newChip, &QPushButton::clicked, this, &NamePicker::askAdd);
    m_chips->layout()->addWidget(m_newChip);
    if (before)
        ui::tabAfter(before, m_chips);
    ui::giveKeptFocus(kept, m_chips, m_newChip);
    // A different set of chips may wrap onto more or fewer lines, so the parent layout has to ask
    // for the size again.
    updateGeometry();
}

void NamePicker::askRemove(const QString &name)
{
    runAction(this, [this, name](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString kind = kindName();
        const bool yes = co_await confirmRemoveChip(this, kind, name);
        // The picker may be destroyed while the question is open, so no member is touched before
        // this check.
        if (!self || !yes)
            co_return;
        std::optional<QString> id;
        // The id is looked up after the answer, since the list may have changed meanwhile. With
        // two records of one name only the first is deleted, and the chip remains for the other.
        for (const auto &[custom, recordId] : customNames(m_data, m_kind)) {
            if (custom == name) {
                id = recordId;
                break;
            }
        }
        if (!id)
            co_return;
        if (m_kind == Kind::unit) {
            m_data.store().deleteInventoryUnit(*id);
            m_data.inventoryUnitsProvider().invalidate();
        } else {
            m_data.store().deleteInventoryCategory(*id);
            m_data.inventoryCategoriesProvider().invalidate();
        }
        // Deleting the selected name also changes the form's value, so setValue() is used to
        // signal it.
        if (m_value == name)
            setValue(fallback());
        rebuild();
    });
}

void NamePicker::askAdd()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        std::optional<QString> name;
        if (m_kind == Kind::unit)
            name = co_await showAddUnitDialog(this, m_data);
        else
            name = co_await showAddCategoryDialog(this, m_data);
        if (!self || !name)
            co_return;
        // The dialog has already stored the name and invalidated the list; what remains is
        // selecting it.
        setValue(*name);
        rebuild();
    });
}

// --- SuggestionChips ---

SuggestionChips::SuggestionChips(const QString &objectName, QWidget *parent) : QWidget(parent), m_chips(nullptr)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chips = new QWidget(this);
    new ChipFlow(m_chips, 6);
    layout->addWidget(m_chips);
    hide();
}

// Replaces the whole row, while addSuggestions() appends. Calling one after the other puts texts
// with different tags in one row.
void SuggestionChips::setSuggestions(const QStringList &texts, const QString &tag)
{
    ui::clearLayout(m_chips->layout());
    addSuggestions(texts, tag);
}

void SuggestionChips::addSuggestions(const QStringList &texts, const QString &tag)
{
    for (const QString &text : texts) {
        auto *chip = new QPushButton(ui::literalCaption(text), m_chips);
        chip->setObjectName(QStringLiteral("suggest_") + text);
        // The raw text is kept as a property because the caption has been through literalCaption()
        // and may differ from it.
        chip->setProperty("suggestion", text);
        chip->setProperty("tag", tag);
        ui::setKind(chip, QStringLiteral("suggestChip"));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, text, tag] { emit picked(text, tag); });
        m_chips->layout()->addWidget(chip);
    }
    setVisible(!this->texts().isEmpty());
}

QStringList SuggestionChips::texts() const
{
    QStringList out;
    // isHidden() asks about the chip's own state. isVisible() would be false for every chip while
    // the row is hidden, and the row would then never be shown.
    for (const QPushButton *chip : m_chips->findChildren<QPushButton *>()) {
        if (!chip->isHidden())
            out << chip->property("suggestion").toString();
    }
    return out;
}

FieldSuggestions fieldSuggestions(const QList<InventoryItem> &items, QLineEdit *type, QLineEdit *size,
                                  QLineEdit *color, QWidget *parent)
{
    auto *types = new SuggestionChips(QStringLiteral("typeSuggestions"), parent);
    types->setSuggestions(productform::typeSuggestions(items));
    QObject::connect(types, &SuggestionChips::picked, type, [type](const QString &text) { type->setText(text); });
    auto *sizesAndColors = new SuggestionChips(QStringLiteral("sizeColorSuggestions"), parent);
    sizesAndColors->setSuggestions(productform::sizeSuggestions(items), QStringLiteral("size"));
    sizesAndColors->addSuggestions(productform::colorSuggestions(items), QStringLiteral("color"));
    // The tag decides the target: "size" goes to the size field, anything else to the colour
    // field. The connection ends with `size`, but `color` is merely captured, so it must live at
    // least as long.
    QObject::connect(sizesAndColors, &SuggestionChips::picked, size, [size, color](const QString &text, const QString &tag) {
        (tag == QStringLiteral("size") ? size : color)->setText(text);
    });
    return {types, sizesAndColors};
}

// --- AmountField ---

AmountField::AmountField(const QString &objectName, const QString &hint, QWidget *parent) : AffixField(parent)
{
    setObjectName(objectName);
    setPlaceholderText(hint);
    setPrefix(QStringLiteral("₦ "));
    setAmountDigits();
}

void AmountField::setStoredAmount(double amount)
{
    // The amount and the text shown for it are kept as a pair; optionalAmount() needs both to tell
    // whether the field was changed.
    m_stored = amount;
    m_storedText = amountFieldText(amount);
    setText(m_storedText);
}

double AmountField::amount() const
{
    // Blank and a typed 0 both give 0 here. Use optionalAmount() where the two must be told apart.
    return optionalAmount().value_or(0);
}

std::optional<double> AmountField::optionalAmount() const
{
    // What counts is the text, not whether it was edited: with 1250.40 stored and "1250" shown,
    // typing "1300" gives 1300, and typing "1250" again brings back 1250.40.
    if (m_stored && text() == m_storedText)
        return m_stored;
    return productform::optionalAmount(text());
}

// --- dialogs ---

QCoro::Task<std::optional<QString>> showAddUnitDialog(QWidget *from, SharedData &data)
{
    const QString title = QStringLiteral("New Unit");
    const QString hint = QStringLiteral("e.g. Crate, Roll, Sachet");
    const std::optional<QString> name = co_await askName(from, title, hint);
    if (!name)
        co_return std::nullopt;
    // If making or storing the record throws, the list is not invalidated and the error reaches
    // whoever awaits this.
    data.store().addInventoryUnit(namedRecord<InventoryUnit>(data, *name));
    data.inventoryUnitsProvider().invalidate();
    co_return name;
}

QCoro::Task<std::optional<QString>> showAddCategoryDialog(QWidget *from, SharedData &data)
{
    const QString title = QStringLiteral("New Product Category");
    const QString hint = QStringLiteral("e.g. Frozen Foods");
    const std::optional<QString> name = co_await askName(from, title, hint);
    if (!name)
        co_return std::nullopt;
    data.store().addInventoryCategory(namedRecord<InventoryCategory>(data, *name));
    data.inventoryCategoriesProvider().invalidate();
    co_return name;
}

QCoro::Task<bool> confirmRemoveChip(QWidget *from, const QString &kind, const QString &name)
{
    // These strings are locals of the coroutine, so they last until the question is answered.
    // `kind` and `name` are references and are read only before that wait.
    const QString title = productform::removeChipTitle(name);
    const QString message = productform::removeChipMessage(kind, name);
    const QString confirm = QStringLiteral("Remove");
    co_return co_await confirmAction(from, title, message, confirm, true);
}

// The height is worked out once from the font the field has at this point; a longer text scrolls
// inside it.
QPlainTextEdit *descriptionField(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *field = new QPlainTextEdit(text, parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(QStringLiteral("Description / spec (optional)"));
    // Two lines inside the field's padding and border and the text's own
    // margins, so that neither an empty box nor two lines show a scroll bar.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 2 + 2 * theme::fieldPadding + 20);
    field->setTabChangesFocus(true);
    return field;
}
