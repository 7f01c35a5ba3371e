/*
 * Asks for the PIN in a centred sheet and signs the current user in again with it. The dialog only
 * collects the answer: its two buttons finish the sheet with true or false, and the coroutine
 * below waits for that, reads the PIN and calls the service. The outcome goes to the user as a
 * toast and to the caller as a bool.
 */
#include "core/widgets/reconnect_dialog.h"

#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "shared/models/app_user.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcReconnect, "tovra.reconnect")
} // namespace

namespace reconnect {

QString title()
{
    return QStringLiteral("Cloud backup needs you to sign in again");
}

QString successText()
{
    return QStringLiteral("Reconnected — resuming backup...");
}

QString failureText()
{
    return QStringLiteral("Incorrect PIN, or could not reach the server.");
}

} // namespace reconnect

ReconnectDialog::ReconnectDialog(QWidget *from)
    : BottomSheet(from, Placement::Centre, 0), m_pin(new QLineEdit),
      m_later(new AppButton(QStringLiteral("Later"), AppButtonVariant::ghost)),
      m_reconnect(new AppButton(QStringLiteral("Reconnect"), AppButtonVariant::primary))
{
    setObjectName(QStringLiteral("reconnectDialog"));
    auto *titleLabel = new QLabel(reconnect::title());
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setWordWrap(true);
    auto *text = new QLabel(QStringLiteral("Your cloud session expired. Nothing on this device is lost — enter your "
                                           "PIN to reconnect and resume backup."));
    text->setObjectName(QStringLiteral("reconnectText"));
    text->setWordWrap(true);

    auto *pinLabel = new QLabel(QStringLiteral("PIN"));
    pinLabel->setObjectName(QStringLiteral("reconnectPinLabel"));
    m_pin->setObjectName(QStringLiteral("reconnectPin"));
    m_pin->setEchoMode(QLineEdit::Password);
    m_pin->setMaxLength(4);
    m_pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // The pattern also accepts an empty or partial PIN, so the field only keeps out other
    // characters; "12" can still be submitted.
    m_pin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_pin));
    m_pin->setAccessibleName(QStringLiteral("PIN"));
    pinLabel->setBuddy(m_pin);

    m_later->setObjectName(QStringLiteral("reconnectLater"));
    m_reconnect->setObjectName(QStringLiteral("reconnectButton"));
    for (AppButton *button : {m_later, m_reconnect}) {
        button->setFullWidth(false);
        button->setButtonHeight(44);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(theme::gap);
    buttons->addStretch(1);
    buttons->addWidget(m_later);
    buttons->addWidget(m_reconnect);

    contentLayout()->addWidget(titleLabel);
    contentLayout()->addWidget(text);
    // The layout puts its own spacing here as well, so that is taken off to make the whole gap
    // reconnectFieldGap.
    contentLayout()->addSpacing(theme::reconnectFieldGap - contentLayout()->spacing());
    contentLayout()->addWidget(pinLabel);
    contentLayout()->addWidget(m_pin);
    contentLayout()->addSpacing(4);
    contentLayout()->addLayout(buttons);
    setTabOrder(m_pin, m_later);
    setTabOrder(m_later, m_reconnect);
    setPrimaryButton(m_reconnect);
    setInitialFocus(m_pin);
    // Neither button looks at the field: the service decides.
    connect(m_reconnect, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_later, &QPushButton::clicked, this, [this] { finish(false); });
}

QString ReconnectDialog::pin() const
{
    return m_pin->text().trimmed();
}

// Takes the press without passing it to BottomSheet, so neither the base class's handling nor a
// parent widget sees it.
void ReconnectDialog::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

// Returns true only when the sign-in call came back without throwing; no widget, no current user,
// "Later" and a failed call all give false. `data` is held by reference across both waits, so it
// must outlive the task.
QCoro::Task<bool> askToReconnect(QWidget *from, SharedData &data)
{
    if (!from)
        co_return false;
    const std::optional<AppUser> user = data.currentUserProvider();
    if (!user)
        co_return false;
    // Copied before the first wait, so the sign-in uses the account that was current when the
    // dialog opened.
    const QString phone = user->phone;
    ApiClient &api = data.store().api();

    // `from` may be destroyed during either wait; the guard then turns null and the toast is
    // skipped.
    QPointer<QWidget> guard(from);
    auto *dialog = new ReconnectDialog(from);
    bool accepted = false;
    QString pin;
    try {
        accepted = co_await dialog->open();
        // Read while the dialog still exists. When open() throws SheetGone this line and the
        // deletion are skipped, so the dialog is not touched again and `accepted` stays false.
        pin = dialog->pin();
        dialog->deleteLater();
    } catch (const SheetGone &) {
        // Closed with its window: "Later".
    }
    if (!accepted)
        co_return false;

    bool reconnected = false;
    try {
        co_await api.loginPin(phone, pin);
        // Reached only if loginPin did not throw; both handlers leave it false, so a wrong PIN and
        // an unreachable server share one message and differ only in the log.
        reconnected = true;
    } catch (const std::exception &e) {
        qCWarning(lcReconnect) << "reconnect sign-in failed:" << e.what();
    } catch (...) {
        qCWarning(lcReconnect) << "reconnect sign-in failed";
    }
    if (guard) {
        const QString message = reconnected ? reconnect::successText() : reconnect::failureText();
        TovraToast::show(guard, message, reconnected ? ToastType::Success : ToastType::Error);
    }
    co_return reconnected;
}
