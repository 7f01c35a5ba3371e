#pragma once

// The rules of the sign-in screen, without widgets: the phone step, the PIN
// step with its lock-out, and the account restore. The screen shows what
// this reports and forwards taps; tests drive it directly.
//
// PINs are checked only by the store (verifyUserPinOffThread, the hash off
// the interface thread) or by the service; this class never compares or
// keeps a stored credential. The typed digits live in the two PinEntry pads
// and go only to the store's check and to the service.

#include "features/auth/pin_lockout.h"
#include "shared/models/app_user.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroFwd>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class ApiClient;
class AppDatabase;
class AppStateNotifier;

class LoginFlow : public QObject
{
    Q_OBJECT

public:
    // How long a restore is waited for; the pull itself runs on.
    static constexpr std::chrono::seconds restoreTimeLimit{180};

    // How the flow tells the user something. It is copied before every wait
    // that may end the screen (a sign-in, a restore), so the message of a
    // sign-in still shows after the router has left the screen.
    // The message is read when the toast comes up.
    using Notify = std::function<void(const std::function<QString()> &message, ToastType type)>;

    // Asked before a restore would replace records that have not reached
    // the cloud yet: true to go on. `count` is how many.
    using ConfirmDiscard = std::function<QCoro::Task<bool>(int count)>;

    LoginFlow(AppDatabase &store, ApiClient &api, AppStateNotifier &state, PinLockout::Clock clock = {},
              QObject *parent = nullptr);
    ~LoginFlow() override;

    void setNotify(Notify notify) { m_notify = std::move(notify); }

    // Reads the accounts of the stored business once (the screen opens).
    // A failed read leaves the list empty.
    void loadAccounts();
    const QList<AppUser> &accounts() const { return m_accounts; }

    // --- phone step -------------------------------------------------------
    const QString &phoneText() const { return m_phoneText; }
    // The first edit after a "not found" clears the field error.
    void setPhoneText(const QString &text);
    bool phoneNotFound() const { return m_phoneNotFound; }
    // Finds the first active account with the typed number (normalised on
    // both sides); selects it, or sets the field error. A number of fewer
    // than 10 digits raises the "Enter a valid phone number" toast.
    void lookupPhone();
    void selectUser(const AppUser &account);
    // "← Change Account": back to the phone step.
    void changeAccount();
    const std::optional<AppUser> &selected() const { return m_selected; }

    // --- PIN step ---------------------------------------------------------
    PinEntry &pin() { return m_pin; }
    const PinEntry &pin() const { return m_pin; }
    // One key of the sign-in pad; the PIN when it completes four digits (the
    // pad then takes no keys until the check has ended).
    std::optional<QString> handleKey(const QString &key);
    // Checks a completed PIN against the selected account: the stored
    // credential, else (none on this computer) the service. Only a refusal
    // by the service counts as a wrong PIN; no answer, or an answer that
    // says nothing of the PIN, is told and counts nothing. True when
    // somebody was signed in. Never throws.
    QCoro::Task<bool> check(QString pin);

    // --- restore ----------------------------------------------------------
    bool restoreMode() const { return m_restoreMode; }
    int restoreStep() const { return m_restoreStep; }
    bool restoring() const { return m_restoring; }
    const QString &restorePhoneText() const { return m_restorePhoneText; }
    void setRestorePhoneText(const QString &text) { m_restorePhoneText = text; }
    PinEntry &restorePin() { return m_restorePin; }
    const PinEntry &restorePin() const { return m_restorePin; }
    void startRestore();
    // The header's back button in restore mode.
    void leaveRestore();
    // "Continue →" of restore step 1.
    void restorePhoneNext();
    // "← Change phone number".
    void changeRestorePhone();
    std::optional<QString> handleRestorePinKey(const QString &key);
    // Signs in at the service with the restore phone and `pin`, then
    // rebuilds this computer's data from the cloud. Records of a stored
    // business that have not reached the cloud are only given up after
    // `confirmDiscard` said yes. True when the restore finished and the
    // state was read again. Never throws.
    QCoro::Task<bool> doRestore(QString pin, ConfirmDiscard confirmDiscard);
    // Whether a restore of this process is still running (also one that is
    // no longer waited for).
    static bool restoreRunning();

    void setRestoreTimeLimit(std::chrono::milliseconds limit) { m_restoreLimit = limit; }

    // The initials of an account's circle: the first letter of each of the
    // first two blank-separated words, upper-cased.
    static QString initials(const QString &name);
    // "Welcome back, " + the first word of the name + "! 👋".
    static QString welcomeText(const QString &name);

signals:
    // Something the screen shows changed.
    void changed();

private:
    // What the service made of a PIN typed for an account without a
    // credential here: only `refused` is a wrong PIN; `told`: the PIN was
    // not judged (this computer could not keep the sign-in) and the user has
    // been told why.
    enum class OnlineVerdict { signedIn, refused, noAnswer, failed, told };
    QCoro::Task<OnlineVerdict> tryOnlinePinVerify(QString pin);
    QCoro::Task<bool> signInLocal(AppUser account);
    void say(const QString &message, ToastType type) const
    {
        if (m_notify)
            m_notify([message] { return message; }, type);
    }
    void say(const std::function<QString()> &message, ToastType type) const
    {
        if (m_notify)
            m_notify(message, type);
    }
    // Counts a wrong PIN on a pad and tells the user.
    void refuse(PinEntry &pad);

    AppDatabase &m_store;
    ApiClient &m_api;
    AppStateNotifier &m_state;
    Notify m_notify;
    PinLockout m_lockout;
    PinEntry m_pin;
    PinEntry m_restorePin;

    QList<AppUser> m_accounts;
    std::optional<AppUser> m_selected;
    QString m_phoneText;
    bool m_phoneNotFound = false;

    bool m_restoreMode = false;
    int m_restoreStep = 1;
    QString m_restorePhoneText;
    bool m_restoring = false;
    std::chrono::milliseconds m_restoreLimit = restoreTimeLimit;
};

// The sentences of the sign-in screen.
namespace login_text {
QString invalidPhone();
QString reloadAccount();
QString noAnswer();
QString notRecognized();
QString restored();
// A restore that left some records out, by kind ("sales, stock").
QString restoredInPart(const QStringList &kinds);
QString restoreTimedOut();
QString restoreFailed();
QString restoreRunning();
QString discardTitle();
QString discardMessage(int count);
QString discardConfirm();
} // namespace login_text
