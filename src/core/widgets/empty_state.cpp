/*
 * Builds the whole widget in its constructor: three wrapped, centred labels stacked in one column
 * and, below them, an optional button whose click runs the stored callback. The class has no
 * setters, so a different text needs a new widget.
 */
#include "core/widgets/empty_state.h"

#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString &emoji, const QString &title, const QString &message,
                       const std::optional<QString> &actionLabel, std::function<void()> onAction, QWidget *parent)
    : QWidget(parent), m_onAction(std::move(onAction))
{
    setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(8);
    const auto addLabel = [&](const QString &text, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    };
    addLabel(emoji, "emptyEmoji");
    column->addSpacing(8);
    addLabel(title, "emptyTitle");
    addLabel(message, "emptyMessage");
    // The parameter was moved into m_onAction in the initialiser list, so the member is what has
    // to be tested here. With a caption but an empty function, m_button stays null.
    if (actionLabel && m_onAction) {
        m_button = new AppButton(*actionLabel, AppButtonVariant::primary, this);
        m_button->setObjectName(QStringLiteral("emptyAction"));
        m_button->setFullWidth(false);
        m_button->setButtonHeight(theme::emptyStateButtonHeight);
        column->addSpacing(16);
        column->addWidget(m_button, 0, Qt::AlignHCenter);
        connect(m_button, &QPushButton::clicked, this, [this] { callSafely(m_onAction); });
    }
}
