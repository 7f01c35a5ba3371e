#pragma once

// A question before a step that cannot be taken back: a title, a message,
// "Cancel" and a named confirm button (red when the step destroys
// something). Escape, a click outside and "Cancel" answer no; Enter answers
// yes (the confirm button has the focus; Enter on a focused "Cancel" is no);
// a dialog closed with its window answers no.
//
//     if (!co_await confirmAction(this, title, message, QStringLiteral("Void"), true)) co_return;
//     if (!self) co_return;

#include <QCoro/QCoroFwd>

#include <QString>

#include "core/widgets/bottom_sheet.h"

class AppButton;

class ConfirmDialog : public BottomSheet
{
    Q_OBJECT
public:
    ConfirmDialog(QWidget *from, const QString &title, const QString &message, const QString &confirmLabel,
                  bool danger);
    // Named "confirmButton" and "confirmCancel".
    AppButton *confirmButton() const { return m_confirm; }
    AppButton *cancelButton() const { return m_cancel; }

private:
    AppButton *m_confirm;
    AppButton *m_cancel;
};

QCoro::Task<bool> confirmAction(QWidget *from, const QString &title, const QString &message,
                                const QString &confirmLabel, bool danger = false);
