#pragma once

// "Cloud backup needs you to sign in again": asks the signed-in user for the
// PIN and signs in at the service again, so the background push can go on.
//
//     if (co_await askToReconnect(this)) ...   // the tokens are fresh
//
// Shows "Reconnected — resuming backup..." on success and "Incorrect PIN,
// or could not reach the server." on any failure (while `from` is still
// there). Returns true when the service took the PIN; false on "Later",
// without a signed-in user, or on a failure. Never throws.

#include <QCoro/QCoroFwd>

#include "core/widgets/bottom_sheet.h"

class AppButton;
class QLineEdit;
class SharedData;

class ReconnectDialog : public BottomSheet
{
    Q_OBJECT
public:
    explicit ReconnectDialog(QWidget *from);

    // Named "reconnectPin", "reconnectLater" and "reconnectButton".
    QLineEdit *pinField() const { return m_pin; }
    AppButton *laterButton() const { return m_later; }
    AppButton *reconnectButton() const { return m_reconnect; }
    // The typed PIN with surrounding white space removed.
    QString pin() const;

protected:
    // A click outside the dialog does not close it.
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLineEdit *m_pin;
    AppButton *m_later;
    AppButton *m_reconnect;
};

QCoro::Task<bool> askToReconnect(QWidget *from, SharedData &data);

namespace reconnect {
// The texts of the dialog and its toasts.
QString title();
QString successText();
QString failureText();
} // namespace reconnect
