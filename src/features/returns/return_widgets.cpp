/*
 * Builds the small widgets from which the returns screens are laid out. Mouse and keyboard input
 * on a TapRow both end in tapped(); a KindTile inherits that but does not select itself, so its
 * owner must react to the tap and call setSelected(). With the reason chips, the text of the line
 * edit is the one source of truth: a chip writes into it, and the checked look is worked out from
 * it again.
 */
#include "features/returns/return_widgets.h"

#include "core/widgets/chip_flow.h"
#include "core/widgets/ui_helpers.h"
#include "features/returns/returns_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TapRow::TapRow(const QString &objectName, QWidget *parent) : QFrame(parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    // Takes focus by Tab as well as by click; without focus keyPressEvent would receive no keys.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
}

void TapRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside it does nothing, as with an
    // ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}

void TapRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The handled keys end here, while others go to the base class and can travel on to the
        // parent.
        emit tapped();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

KindTile::KindTile(const QString &kind, const QString &label, const QString &emoji, QWidget *parent)
    : TapRow(QStringLiteral("kindTile"), parent), m_kind(kind)
{
    setProperty("kind", kind);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(4);
    m_glyph = ui::label(emoji, QStringLiteral("kindEmoji"), this);
    m_glyph->setAlignment(Qt::AlignCenter);
    m_label = ui::label(label, QStringLiteral("kindLabel"), this);
    m_label->setAlignment(Qt::AlignCenter);
    column->addWidget(m_glyph);
    column->addWidget(m_label);
    // Must come after both labels exist, since it writes to them; it also gives the property a
    // value before the first selection.
    setSelected(false);
}

void KindTile::setSelected(bool selected)
{
    m_selected = selected;
    // The labels get the property too, because a style sheet rule on a widget's property looks at
    // that widget's own value.
    ui::setStyleProperty(this, "selected", selected);
    ui::setStyleProperty(m_label, "selected", selected);
    ui::setStyleProperty(m_glyph, "selected", selected);
}

namespace returnsui {

QLabel *badge(const QString &text, QRgb colour, QWidget *parent)
{
    auto *label = ui::label(text, QStringLiteral("statusBadge"), parent);
    ui::setStyleProperty(label, "tone", returnsStyle::toneOf(colour));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("returnsRule"));
    line->setFixedHeight(1);
    return line;
}

QWidget *reasonChips(const QStringList &reasons, QLineEdit *field, QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *flow = new ChipFlow(host);
    QList<QPushButton *> chips;
    for (const QString &reason : reasons) {
        auto *chip = new QPushButton(reason, host);
        chip->setObjectName(QStringLiteral("reasonChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        flow->addWidget(chip);
        chips << chip;
    }
    auto mark = [chips](const QString &text) {
        for (QPushButton *chip : chips)
            chip->setChecked(chip->text() == text);
    };
    for (QPushButton *chip : std::as_const(chips)) {
        // A press of the chosen chip keeps it chosen (the button itself
        // would uncheck it while the field still holds its reason).
        QObject::connect(chip, &QPushButton::clicked, field, [field, chip, mark] {
            field->setText(chip->text());
            // Setting the same text again emits no textChanged, so the chips are marked here as
            // well.
            mark(field->text());
        });
    }
    // Typing a reason by hand checks its chip too, but the match is exact, so one more letter
    // unchecks it.
    QObject::connect(field, &QLineEdit::textChanged, host, mark);
    mark(field->text());
    return host;
}

QPlainTextEdit *noteField(QWidget *parent)
{
    auto *note = new QPlainTextEdit(parent);
    note->setObjectName(QStringLiteral("noteField"));
    note->setPlaceholderText(QStringLiteral("Note (optional)"));
    note->setTabChangesFocus(true);
    note->setFixedHeight(returnsStyle::noteHeight);
    return note;
}

void addTileRows(QVBoxLayout *column, const QList<KindTile *> &tiles)
{
    // Five tiles give rows of 2, 2 and 1; the last one fills its row, as no spacer is added.
    for (qsizetype i = 0; i < tiles.size(); i += 2) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(tiles[i], 1);
        if (i + 1 < tiles.size())
            row->addWidget(tiles[i + 1], 1);
        column->addLayout(row);
    }
}

} // namespace returnsui
