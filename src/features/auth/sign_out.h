#pragma once

// Signing out from inside the application: the profile screen's sign-out
// entry and the counter screen's sign-out button both call confirmSignOut.
//
//     runAction(this, [this](QPointer<QWidget>) { return confirmSignOut(this); });
//
// It asks "Sign out?" ("Cancel" / a red "Sign Out"). On "Sign Out" it
// deletes the session row and, only when the row is really gone, drops the
// tokens the service client holds in memory and restarts the application
// as a fresh process (the new one starts at the splash and
// shows the landing). When the session could not be cleared it shows an
// error toast and nothing restarts, so nobody is left signed in by a
// restart that looked like a sign-out. Never throws.

#include <QCoro/QCoroFwd>

#include <functional>

class AppDatabase;
class QWidget;

QCoro::Task<void> confirmSignOut(QWidget *from, AppDatabase &store);

// What a confirmed sign-out runs once the session is gone. By default it
// starts the application's own executable again, detached, with no
// arguments, and ends this process with exit code 0. Tests set their own;
// an empty function brings the default back.
void setRestartHandler(std::function<void()> handler);

// The sentences of the sign-out.
namespace sign_out {
QString title();
QString message();
QString confirmLabel();
QString failedText();
} // namespace sign_out
