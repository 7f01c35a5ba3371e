/*
 * Shows a dish's ingredient lines and lets the user pick the item for a new one. IngredientLines
 * keeps a list that pairs each item with its row widget and quantity field; adding or removing a
 * line changes that list first, then the placeholder text, then emits changed, so a listener sees
 * the new state. Quantities live as text in the fields and are parsed when asked for. The picker
 * is a bottom sheet that records the answer before it finishes, and pickIngredient awaits it,
 * copies the answer out and disposes of the sheet.
 */
#include "features/restaurant/menu_ingredients.h"

#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/restaurant/menu_rules.h"
#include "shared/utils/number_text.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The width of a line's unit ("Bottle", "Plate", "Kg").
constexpr int kUnitWidth = 64;

} // namespace

IngredientLines::IngredientLines(const QString &objectName, const QString &emptyText, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_empty = ui::label(emptyText, QStringLiteral("menuLinesEmpty"), this);
    m_empty->setWordWrap(true);
    m_layout->addWidget(m_empty);
    showEmpty();
}

// Appends without looking for a line of the same item; a caller that wants no duplicates filters
// by itemIds() beforehand.
void IngredientLines::add(const InventoryItem &item, double qty)
{
    auto *row = new QFrame(this);
    row->setObjectName(QStringLiteral("menuLine_") + item.id);
    ui::setKind(row, QStringLiteral("menuLine"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 6, 6);
    auto *name = ui::label(item.name, QStringLiteral("menuLineName"), row);
    layout->addWidget(name, 1);
    auto *field = new QLineEdit(quantityText(qty), row);
    field->setObjectName(QStringLiteral("menuLineQty"));
    field->setFixedWidth(70);
    field->setAlignment(Qt::AlignCenter);
    // The pattern limits characters, not form: "1.5" passes, but so do "1..5" and an empty field,
    // so the text still has to go through qtyAt.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(field);
    // The unit in a column of its own width, so that the quantity boxes of
    // all lines stand one under the other whatever their units.
    auto *unit = ui::label(item.unit, QStringLiteral("menuLineUnit"), row);
    unit->setFixedWidth(kUnitWidth);
    // Applies the style sheet's font now; measured before that, the text would be elided for the
    // wrong font.
    unit->ensurePolished();
    unit->setText(unit->fontMetrics().elidedText(item.unit, Qt::ElideRight, kUnitWidth));
    if (unit->text() != item.unit)
        unit->setToolTip(item.unit);
    layout->addWidget(unit);
    auto *remove = new QPushButton(QStringLiteral("✕"), row);
    remove->setObjectName(QStringLiteral("menuLineRemove"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(QStringLiteral("Remove ") + item.name);
    layout->addWidget(remove);
    // The handler looks its row up by pointer because positions shift: with lines A, B and C,
    // removing A moves C from 2 to 1, and an index captured here would then hit the wrong line.
    connect(remove, &QPushButton::clicked, this, [this, row] {
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_lines.at(i).row == row) {
                removeAt(i);
                return;
            }
        }
    });
    // Connected after the field got its first text, so adding a line emits changed once, at the
    // end, when the line is already in the list.
    connect(field, &QLineEdit::textChanged, this, &IngredientLines::changed);
    m_lines.append({item, row, field});
    m_layout->addWidget(row);
    showEmpty();
    emit changed();
}

// An index out of range is ignored, unlike in qtyAt and the other accessors, which need a valid
// one.
void IngredientLines::removeAt(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    QWidget *row = m_lines.takeAt(index).row;
    // Hidden at once but deleted later: the call may come from the row's own ✕ button, whose click
    // is still being handled, and deleting the row here would destroy that button under it.
    row->hide();
    row->deleteLater();
    showEmpty();
    emit changed();
}

double IngredientLines::qtyAt(int index) const
{
    return menurules::lineQty(m_lines.at(index).qty->text());
}

QStringList IngredientLines::itemIds() const
{
    QStringList ids;
    for (const Line &line : m_lines)
        ids << line.item.id;
    return ids;
}

// Has to run after every change of m_lines, as nothing else updates the placeholder.
void IngredientLines::showEmpty()
{
    m_empty->setVisible(m_lines.isEmpty());
}

namespace {

class IngredientPickerSheet : public BottomSheet
{
public:
    IngredientPickerSheet(QWidget *from, const QList<InventoryItem> &items, const QString &title,
                          const QString &emptyText, const std::optional<QString> &addLabel)
        : BottomSheet(from, items.isEmpty() ? 0 : 0.7)
    {
        setObjectName(QStringLiteral("ingredientPicker"));
        checkoutui::styleSheetBody(body());
        auto *head = new QHBoxLayout;
        head->addWidget(ui::label(title, QStringLiteral("sheetTitle"), body()), 1);
        if (addLabel && !items.isEmpty()) {
            auto *newButton = new QPushButton(QStringLiteral("+ New"), body());
            newButton->setObjectName(QStringLiteral("pickerNew"));
            // Drawn as the form's own "+ Add Ingredient" link.
            newButton->setProperty("styleScope", QStringLiteral("restaurant"));
            newButton->setCursor(Qt::PointingHandCursor);
            connect(newButton, &QPushButton::clicked, this, [this] { answerNew(); });
            head->addWidget(newButton);
        }
        contentLayout()->addLayout(head);
        if (items.isEmpty()) {
            auto *empty = ui::label(emptyText, QStringLiteral("sheetNote"), body());
            empty->setObjectName(QStringLiteral("pickerEmpty"));
            empty->setWordWrap(true);
            contentLayout()->addWidget(empty);
            if (addLabel) {
                auto *add = new AppButton(*addLabel, AppButtonVariant::accent, body());
                add->setObjectName(QStringLiteral("pickerAdd"));
                add->setFixedHeight(42);
                connect(add, &QPushButton::clicked, this, [this] { answerNew(); });
                contentLayout()->addWidget(add);
                setPrimaryButton(add);
            }
            // Nothing below applies without items; from here on the list has at least one, so
            // `first` is set by the loop.
            return;
        }
        QVBoxLayout *list = nullptr;
        contentLayout()->addWidget(checkoutui::scrollList(QStringLiteral("pickerList"), 6, body(), &list), 1);
        RowTile *first = nullptr;
        for (const InventoryItem &item : items) {
            auto *tile = new RowTile(list->parentWidget());
            tile->setObjectName(QStringLiteral("pick_") + item.id);
            tile->setTitle(item.name);
            tile->setSub(countedUnits(item.qty, item.unit) + QStringLiteral(" in stock"));
            // The item is captured by value, since the click comes long after the constructor's
            // list reference has ended.
            connect(tile, &RowTile::clicked, this, [this, item] {
                m_answer.item = item;
                finish(true);
            });
            list->addWidget(tile);
            if (!first)
                first = tile;
        }
        list->addStretch(1);
        // The keyboard starts on the first row.
        setInitialFocus(first);
    }

    IngredientPick answer() const { return m_answer; }

private:
    void answerNew()
    {
        m_answer.addNew = true;
        finish(true);
    }

    IngredientPick m_answer;
};

} // namespace

// A sheet closed without an answer gives an empty pick: no item and addNew false. The answer is
// copied before deleteLater, so the caller holds nothing that belongs to the sheet.
QCoro::Task<IngredientPick> pickIngredient(QWidget *from, QList<InventoryItem> items, QString title,
                                           QString emptyText, std::optional<QString> addLabel)
{
    auto *sheet = new IngredientPickerSheet(from, items, title, emptyText, addLabel);
    const bool answered = co_await sheet->open();
    IngredientPick pick = answered ? sheet->answer() : IngredientPick{};
    sheet->deleteLater();
    co_return pick;
}
