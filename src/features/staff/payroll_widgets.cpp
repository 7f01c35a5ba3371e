/*
 * Builds the small widgets the payroll pages are put together from. figuresPanel hands out a frame
 * and its layout, which addFigure and addDivider then fill from top to bottom. askChoice wraps
 * ChoiceDialog in a coroutine: it opens the dialog, waits, reads the chosen key and disposes of
 * the dialog.
 */
#include "features/staff/payroll_widgets.h"

#include "core/widgets/app_button.h"
#include "core/widgets/ui_helpers.h"
#include "features/checkout/checkout_fields.h"
#include "features/staff/payroll_style.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace payrollui {

QLabel *label(const QString &text, const QString &objectName, QWidget *parent)
{
    QLabel *l = ui::label(text, objectName, parent);
    l->setWordWrap(true);
    return l;
}

// The two labels are made without a parent; addLayout gives them the widget that panel is
// installed on, so panel should already belong to one, as figuresPanel's does.
void addFigure(QVBoxLayout *panel, const QString &labelText, const QString &value, const QString &kind)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *name = ui::label(labelText, QStringLiteral("figureLabel"));
    QLabel *amount = ui::label(value, QStringLiteral("figureValue"));
    if (!kind.isEmpty()) {
        ui::setKind(name, kind);
        ui::setKind(amount, kind);
    }
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch of 1 gives the name the spare width, which keeps the amounts at the right edge.
    row->addWidget(name, 1);
    row->addWidget(amount);
    panel->addLayout(row);
}

void addDivider(QVBoxLayout *panel)
{
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("figuresDivider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    panel->addWidget(line);
}

QFrame *figuresPanel(QWidget *parent, QVBoxLayout **rows)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("figuresPanel"));
    *rows = new QVBoxLayout(frame);
    (*rows)->setContentsMargins(14, 12, 14, 12);
    (*rows)->setSpacing(6);
    return frame;
}

AffixField *amountField(const QString &objectName, const QString &hint, const QString &prefix,
                        const QString &suffix, QWidget *parent)
{
    auto *field = new AffixField(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    if (!prefix.isEmpty())
        field->setPrefix(prefix);
    if (!suffix.isEmpty())
        field->setSuffix(suffix);
    // The validator matches the whole text: "1,250.50", ".5" and an empty field pass, while a
    // minus sign, a second point or a comma after the point does not. Commas may stand anywhere
    // before the point, so "1,2,5" passes too.
    static const QRegularExpression typed(QStringLiteral(R"([0-9,]*\.?[0-9]*)"));
    field->setValidator(new QRegularExpressionValidator(typed, field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

ChoiceDialog::ChoiceDialog(QWidget *from, const QString &title, const QString &message,
                           const QList<QPair<QString, QString>> &answers)
    : BottomSheet(from, Placement::Centre, 0)
{
    setObjectName(QStringLiteral("choiceDialog"));
    payrollStyle::scope(body());
    auto *titleLabel = label(title, QStringLiteral("dialogTitle"), body());
    auto *messageLabel = label(message, QStringLiteral("dialogMessage"), body());
    contentLayout()->addWidget(titleLabel);
    contentLayout()->addWidget(messageLabel);
    contentLayout()->addSpacing(8);
    // Three answers do not fit side by side in the dialog's width: stack
    // them, each the full width, so that no caption is cut.
    const bool stacked = answers.size() > 2;
    auto *buttons = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    buttons->setSpacing(8);
    // With one or two answers the stretch takes the free width and pushes the buttons to the
    // right.
    if (!stacked)
        buttons->addStretch(1);
    for (int i = 0; i < answers.size(); ++i) {
        const bool last = i == answers.size() - 1;
        auto *button = new AppButton(answers[i].second, last ? AppButtonVariant::primary : AppButtonVariant::ghost,
                                     body());
        button->setObjectName(QStringLiteral("choice_") + answers[i].first);
        button->setFullWidth(stacked);
        button->setButtonHeight(44);
        buttons->addWidget(button);
        // The key is copied because the closure outlives answers, and m_answer is set before
        // finish() so that askChoice finds it when open() completes.
        connect(button, &QPushButton::clicked, this, [this, key = answers[i].first] {
            m_answer = key;
            finish(true);
        });
        if (last) {
            setPrimaryButton(button);
            setInitialFocus(button);
        }
    }
    contentLayout()->addLayout(buttons);
}

// The texts and answers are taken by value, since reference parameters could dangle while the
// coroutine is suspended.
QCoro::Task<QString> askChoice(QWidget *from, QString title, QString message, QList<QPair<QString, QString>> answers)
{
    if (!from)
        co_return QString();
    auto *dialog = new ChoiceDialog(from, title, message, answers);
    const bool answered = co_await dialog->open();
    // Copied out before the dialog is deleted. An empty text stands for no choice, so an answer's
    // own key must not be empty.
    const QString answer = answered ? dialog->answer() : QString();
    dialog->deleteLater();
    co_return answer;
}

} // namespace payrollui
