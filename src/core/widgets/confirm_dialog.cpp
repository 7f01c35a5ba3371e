/*
 * Asks a yes-or-no question in a centred sheet and gives the answer to a coroutine as a bool. Each
 * button ends the sheet through finish(), and confirmAction() receives that value by awaiting
 * open(). Both buttons belong to the dialog, which confirmAction() creates anew for each question.
 */
#include "core/widgets/confirm_dialog.h"

#include "core/widgets/app_button.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget *from, const QString &title, const QString &message,
                             const QString &confirmLabel, bool danger)
    : BottomSheet(from, Placement::Centre, 0),
      m_confirm(new AppButton(confirmLabel, danger ? AppButtonVariant::danger : AppButtonVariant::primary)),
      m_cancel(new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost))
{
    setObjectName(QStringLiteral("confirmDialog"));
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setWordWrap(true);
    auto *messageLabel = new QLabel(message);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    messageLabel->setWordWrap(true);

    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_cancel->setObjectName(QStringLiteral("confirmCancel"));
    for (AppButton *button : {m_cancel, m_confirm}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The stretch takes the spare width, keeping both buttons at the right.
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);

    contentLayout()->addWidget(titleLabel);
    contentLayout()->addWidget(messageLabel);
    contentLayout()->addSpacing(8);
    contentLayout()->addLayout(buttons);
    setTabOrder(m_cancel, m_confirm);
    // The primary button stays the confirm button even when danger moves the initial focus to
    // Cancel.
    setPrimaryButton(m_confirm);
    // A harmful answer is never the one a stray Enter gives.
    setInitialFocus(danger ? m_cancel : m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
}

QCoro::Task<bool> confirmAction(QWidget *from, const QString &title, const QString &message,
                                const QString &confirmLabel, bool danger)
{
    // With no widget to open from, nothing is shown and the answer is no.
    if (!from)
        co_return false;
    auto *dialog = new ConfirmDialog(from, title, message, confirmLabel, danger);
    // Stays false unless open() returns true, so the SheetGone path, which also skips
    // deleteLater(), still answers no.
    bool confirmed = false;
    try {
        confirmed = co_await dialog->open();
        // Deletion waits for the event loop, so the dialog outlives any of its own code still on
        // the stack when this coroutine resumes.
        dialog->deleteLater();
    } catch (const SheetGone &) {
        // Closed with its window: no.
    }
    co_return confirmed;
}
