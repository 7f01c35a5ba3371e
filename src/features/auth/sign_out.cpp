#include "features/auth/sign_out.h"

#include "core/api/api_client.h"
#include "core/providers/app_state.h"
#include "core/storage/app_database.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/tovra_toast.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcSignOut, "tovra.signout")

std::function<void()> &restartHandler()
{
    static std::function<void()> handler;
    return handler;
}

void restartApplication()
{
    // A failure to start the new process is no reason to stay: the
    // application simply closes.
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {}))
        qCWarning(lcSignOut) << "the application could not be started again";
    QCoreApplication::exit(0);
}

// Deletes the session row; true only when no session is left afterwards.
bool clearSession(AppDatabase &store)
{
    try {
        store.clearSession();
        return !store.getSessionUserId().has_value();
    } catch (const std::exception &e) {
        qCWarning(lcSignOut) << "clearing the session failed:" << e.what();
    }
    return false;
}

} // namespace

namespace sign_out {
QString title()
{
    return QStringLiteral("Sign out?");
}
QString message()
{
    return QStringLiteral("You will need your PIN to sign back in.");
}
QString confirmLabel()
{
    return QStringLiteral("Sign Out");
}
QString failedText()
{
    return QStringLiteral("Could not sign out. Try again.");
}
} // namespace sign_out

void setRestartHandler(std::function<void()> handler)
{
    restartHandler() = std::move(handler);
}

QCoro::Task<void> confirmSignOut(QWidget *from, AppDatabase &store)
{
    if (!from)
        co_return;
    QPointer<QWidget> self(from);
    bool confirmed = false;
    try {
        const QString title = sign_out::title();
        const QString message = sign_out::message();
        const QString label = sign_out::confirmLabel();
        confirmed = co_await confirmAction(from, title, message, label, true);
    } catch (const std::exception &e) {
        qCWarning(lcSignOut) << "the sign-out dialog failed:" << e.what();
    }
    if (!confirmed || !self)
        co_return;

    if (!clearSession(store)) {
        TovraToast::show(self, sign_out::failedText(), ToastType::Error);
        co_return;
    }
    // The tokens read from the key store go with the person: nothing of
    // theirs stays in memory, even when the restart does not happen.
    store.api().forgetHeldKeys();
    try {
        if (const auto &handler = restartHandler())
            handler();
        else
            restartApplication();
    } catch (const std::exception &e) {
        qCWarning(lcSignOut) << "the restart failed:" << e.what();
    }
}
