/*
 * Builds the small widgets the profile cards are made of and runs the two text dialogs. The
 * builders put object names and dynamic properties on their widgets and set no colours or fonts,
 * so renaming one cuts it off from any style rule written for the name. Both dialog coroutines
 * create a TextDialog, wait for it to close and then schedule its deletion; the one with an action
 * first reads which button was pressed.
 */
#include "features/profile/profile_widgets.h"

#include "core/theme/theme.h"
#include "core/widgets/ui_helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

// OK and the action button both finish with true, so the dialog's result cannot tell them apart;
// m_acted does that.
class TextDialog : public BottomSheet
{
public:
    // An empty `action` leaves the second button out, which is how showTextDialog gets its plain
    // form.
    TextDialog(QWidget *from, const QString &title, const QString &text, const QString &action = QString())
        : BottomSheet(from, Placement::Centre, 0)
    {
        setObjectName(QStringLiteral("textDialog"));
        auto *titleLabel = new QLabel(title);
        titleLabel->setObjectName(QStringLiteral("dialogTitle"));
        titleLabel->setWordWrap(true);
        auto *textLabel = new QLabel(text);
        textLabel->setObjectName(QStringLiteral("dialogMessage"));
        textLabel->setWordWrap(true);
        textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("dialogScroll"));
        scroll->setWidget(textLabel);
        // The label follows the width of the viewport and wraps inside it. With the horizontal bar
        // off, text that did not wrap would be cut at the edge.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMaximumHeight(320);
        // Short text gets its own height plus 8, long text stops at 320 and scrolls: a hint of 100
        // gives 108, a hint of 400 gives 320, which is also the maximum set above.
        scroll->setMinimumHeight(std::min(320, textLabel->sizeHint().height() + 8));
        auto *ok = new AppButton(QStringLiteral("OK"), AppButtonVariant::primary);
        ok->setObjectName(QStringLiteral("dialogOk"));
        ok->setFullWidth(false);
        ok->setButtonHeight(44);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        if (!action.isEmpty()) {
            auto *act = new AppButton(action, AppButtonVariant::ghost);
            act->setObjectName(QStringLiteral("dialogAction"));
            act->setFullWidth(false);
            act->setButtonHeight(44);
            buttons->addWidget(act);
            connect(act, &QPushButton::clicked, this, [this] {
                // Set before finish(), so whoever waits on open() finds it already true when it
                // resumes.
                m_acted = true;
                finish(true);
            });
        }
        buttons->addWidget(ok);
        contentLayout()->addWidget(titleLabel);
        contentLayout()->addWidget(scroll);
        contentLayout()->addLayout(buttons);
        setPrimaryButton(ok);
        setInitialFocus(ok);
        connect(ok, &QPushButton::clicked, this, [this] { finish(true); });
    }

    bool acted() const { return m_acted; }

private:
    bool m_acted = false;
};

} // namespace

namespace profileui {

QFrame *card(QWidget *parent, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("profileCard"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    // Null is accepted from a caller that does not need the column. The frame owns the layout
    // either way.
    if (layout)
        *layout = column;
    return frame;
}

QHBoxLayout *headerRow(const QString &emoji, const QString &title, QWidget *parent)
{
    // The row itself has no parent until the caller adds it to a layout; only the labels belong to
    // `parent`.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *icon = new QLabel(emoji, parent);
    icon->setObjectName(QStringLiteral("profileCardTitle"));
    auto *titleLabel = new QLabel(title, parent);
    titleLabel->setObjectName(QStringLiteral("profileCardTitle"));
    row->addWidget(icon);
    row->addWidget(titleLabel);
    row->addStretch(1);
    return row;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("profileNote"));
    label->setWordWrap(true);
    return label;
}

AppButton *outlineButton(const QString &text, int height, QWidget *parent)
{
    auto *button = new AppButton(text, AppButtonVariant::ghost, parent);
    // Set before the button is first shown, so the property is in place when Qt first applies the
    // style sheet.
    button->setProperty("kind", QStringLiteral("outline"));
    button->setButtonHeight(height);
    return button;
}

void setTone(QLabel *label, const char *tone)
{
    ui::setStyleProperty(label, "tone", QString::fromLatin1(tone));
}

QCoro::Task<void> showTextDialog(QWidget *from, const QString &title, const QString &text)
{
    if (!from)
        co_return;
    auto *dialog = new TextDialog(from, title, text);
    co_await dialog->open();
    // Deleted through the event loop, because this coroutine may be resumed from inside the
    // dialog's own click handler.
    dialog->deleteLater();
}

QCoro::Task<bool> showTextDialogWithAction(QWidget *from, const QString &title, const QString &text,
                                           const QString &action)
{
    // With no widget to open over, the answer is the same as for an action that was not pressed.
    if (!from)
        co_return false;
    auto *dialog = new TextDialog(from, title, text, action);
    co_await dialog->open();
    const bool acted = dialog->acted();
    dialog->deleteLater();
    co_return acted;
}

} // namespace profileui
