/*
 * Supplies the building blocks of the staff sheets: a scrolling column, labelled fields, chips,
 * switch rows and the position and location boxes. Most helpers add to a layout the caller passes
 * in, normally the one sheetColumn returns, and hand back the widget to be read later. The two
 * fill functions and chosenId belong together: the first store an id as item data, with no data
 * for the default entry, and the last turns the current item back into an optional id.
 */
#include "features/staff/staff_widgets.h"

#include "core/widgets/bottom_sheet.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/ui_helpers.h"
#include "features/staff/staff_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace staffui {

// The style rules of this area apply only below a widget carrying this property, so a sheet or
// page has to be scoped before its object names have any effect.
void scope(QWidget *widget)
{
    widget->setProperty("styleScope", QStringLiteral("staff"));
}

// The returned layout belongs to the widget inside the scroll area, so what callers add scrolls.
// The column follows the width of the sheet, which is why it can do without a horizontal bar.
QVBoxLayout *sheetColumn(BottomSheet *sheet)
{
    scope(sheet->body());
    auto *scroll = new QScrollArea(sheet->body());
    scroll->setObjectName(QStringLiteral("staffSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("staffSheetColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(8);
    scroll->setWidget(column);
    sheet->contentLayout()->addWidget(scroll, 1);
    return layout;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    return ui::label(text, QStringLiteral("staffHeading"), parent);
}

QLabel *note(const QString &text, QWidget *parent)
{
    QLabel *label = ui::label(text, QStringLiteral("staffNote"), parent);
    label->setWordWrap(true);
    return label;
}

QLineEdit *field(QVBoxLayout *layout, const QString &label, const QString &objectName, const QString &hint,
                 QWidget *parent)
{
    layout->addWidget(heading(label, parent));
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    layout->addWidget(edit);
    return edit;
}

void makePinField(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(4);
    // Lets through 0 to 4 digits, so "12" can stand in the field; whether the PIN is complete is
    // checked when the form is turned into a record.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
}

void makePhoneField(QLineEdit *edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
}

// A click only reports the key through picked; it does not move the mark. The owner has to call
// setChosen if it accepts the choice.
ChipRow::ChipRow(const QString &objectName, const QList<std::pair<QString, QString>> &options,
                 const QString &chosen, std::function<void(const QString &)> picked, QWidget *parent)
    : QWidget(parent), m_chosen(chosen)
{
    setObjectName(objectName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto &[key, caption] : options) {
        auto *chip = new QPushButton(caption, this);
        chip->setObjectName(objectName + QLatin1Char('_') + key);
        chip->setProperty("staffChip", true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [picked, key = key] { picked(key); });
        row->addWidget(chip);
        m_chips.append(chip);
    }
    row->addStretch(1);
    // Needs the finished list of chips, so it comes after the loop; it does not call picked.
    setChosen(chosen);
}

// Chips are recognised by object name, row name plus key: "manager" in a row named "role" is
// "role_manager". A key without a chip leaves none marked.
void ChipRow::setChosen(const QString &key)
{
    m_chosen = key;
    for (QPushButton *chip : std::as_const(m_chips))
        ui::setStyleProperty(chip, "chosen", chip->objectName() == objectName() + QLatin1Char('_') + key);
}

void ChipRow::setCaption(const QString &key, const QString &caption)
{
    if (QPushButton *c = chip(key))
        c->setText(caption);
}

QPushButton *ChipRow::chip(const QString &key) const
{
    for (QPushButton *c : m_chips) {
        if (c->objectName() == objectName() + QLatin1Char('_') + key)
            return c;
    }
    return nullptr;
}

ToggleSwitch *switchRow(QVBoxLayout *layout, const QString &objectName, const QString &title, const QString &line,
                        bool on, QWidget *parent, QLabel **lineLabel)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(ui::label(title, QStringLiteral("staffSwitchTitle"), row));
    QLabel *sub = note(line, row);
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(row);
    toggle->setObjectName(objectName);
    toggle->setChecked(on);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    layout->addWidget(row);
    // Callers that change the small line later pass a pointer to receive its label; the row keeps
    // ownership.
    if (lineLabel)
        *lineLabel = sub;
    return toggle;
}

void fillPositions(QComboBox *box, const QString &roleName, const QList<Position> &positions,
                   const std::optional<QString> &chosen)
{
    const QString none = QStringLiteral("Use ") + roleName + QStringLiteral("'s normal access");
    box->clear();
    box->setPlaceholderText(none);
    box->addItem(none, QVariant());
    bool found = false;
    for (const Position &p : positions) {
        box->addItem(p.name, p.id);
        found = found || (chosen && p.id == *chosen);
    }
    // A stored id that is no longer listed gets an entry of its own, so saving the sheet untouched
    // does not lose it. With positions A and B and C chosen, the box holds default, A, B and the
    // deleted one, and index 3 is selected.
    if (chosen && !found)
        box->addItem(QStringLiteral("(deleted position)"), *chosen);
    box->setCurrentIndex(chosen ? box->findData(*chosen) : 0);
}

void fillLocations(QComboBox *box, const QList<Location> &choices, const QList<Location> &all,
                   const std::optional<QString> &chosen)
{
    box->clear();
    box->setPlaceholderText(QStringLiteral("All locations"));
    box->addItem(QStringLiteral("All locations"), QVariant());
    bool found = false;
    for (const Location &l : choices) {
        box->addItem(l.name, l.id);
        found = found || (chosen && l.id == *chosen);
    }
    // The choices may be narrowed, for example without warehouses for a cashier, so the label is
    // looked up in the full list.
    if (chosen && !found)
        box->addItem(staff::unlistedLocationLabel(*chosen, all), *chosen);
    box->setCurrentIndex(chosen ? box->findData(*chosen) : 0);
}

std::optional<QString> chosenId(const QComboBox *box)
{
    const QVariant data = box->currentData();
    // The default entry has no data and a box without a current item gives none either; both mean
    // no choice.
    return data.isValid() && !data.toString().isEmpty() ? std::optional<QString>(data.toString()) : std::nullopt;
}

} // namespace staffui
