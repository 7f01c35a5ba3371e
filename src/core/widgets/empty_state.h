#pragma once

// What a list shows when it has nothing: a large pictogram, a bold title and
// a grey explanation, centred, and a button only when both its caption and
// its action are given.

#include <QWidget>

#include <functional>
#include <optional>

class AppButton;

class EmptyState : public QWidget
{
    Q_OBJECT
public:
    EmptyState(const QString &emoji, const QString &title, const QString &message,
               const std::optional<QString> &actionLabel = std::nullopt, std::function<void()> onAction = {},
               QWidget *parent = nullptr);

    // Named "emptyAction"; null when there is none.
    AppButton *actionButton() const { return m_button; }

private:
    AppButton *m_button = nullptr;
    std::function<void()> m_onAction;
};
