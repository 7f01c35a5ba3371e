#pragma once

#include "shared/models/app_user.h"
#include "shared/models/business.h"

#include <QCoro/QCoroFwd>
#include <QObject>
#include <QString>

#include <optional>

class AppDatabase;

// Where the application stands: still loading, no business on this
// computer, a business with nobody signed in, or somebody signed in.
enum class AuthStatus { loading, needsBusiness, unauthenticated, authenticated };

// The one value that describes the application at any moment. A change is a
// new value.
struct AppState
{
    AuthStatus status = AuthStatus::loading;
    std::optional<AppUser> user;
    std::optional<Business> business;
    // The device setting "app_mode_choice" ("business" or "connect"); none
    // until a mode was chosen.
    std::optional<QString> appModeChoice;

    // A copy in which each given value replaces its field; the status always
    // stays and no field is cleared this way.
    AppState copyWith(std::optional<AppUser> newUser = std::nullopt,
                      std::optional<Business> newBusiness = std::nullopt,
                      std::optional<QString> newModeChoice = std::nullopt) const;
};

// The device setting that keeps the mode choice.
inline constexpr const char *appModeChoiceKey = "app_mode_choice";

// Holds the application state, loads it from the store and changes it on
// sign-in and the other events below. Every new state emits changed();
// statusChanged() follows when the status differs from the one before.
// All of it runs on the interface thread.
class AppStateNotifier : public QObject
{
    Q_OBJECT

public:
    // Starts at `loading`; nothing is read until init() or start().
    explicit AppStateNotifier(AppDatabase &store, QObject *parent = nullptr);
    ~AppStateNotifier() override;

    // The holder the application's screens use: the one the window set with
    // setInstance(), else one made on first use over AppDatabase::instance()
    // (and loaded at once, as start() does).
    static AppStateNotifier &instance();
    // Makes `notifier` the one instance() returns (nullptr: the default).
    // The caller keeps ownership.
    static void setInstance(AppStateNotifier *notifier);

    const AppState &state() const { return m_state; }
    AppDatabase &store() const { return m_store; }

    // Queues the first load on the event loop without waiting for it.
    void start();

    // Loads the state from the store: the mode choice, the session and the
    // business, then the session's user. No business gives needsBusiness (a
    // session row stays); a session whose user is gone or no longer active
    // is deleted and gives unauthenticated. Any failure gives needsBusiness
    // with nothing else. Never throws.
    void init();
    // Loads again (the refresh step starts this without waiting).
    void refresh() { init(); }

    // Reads the signed-in user again, so a changed role or permission set
    // shows. A user that is no longer stored leaves the state alone; one
    // that is no longer active is signed out (session deleted,
    // unauthenticated). Store failures are swallowed: the state stays.
    void refreshUser();

    // Writes the session and makes the user the service client's active
    // user, then the state is authenticated with the given user and
    // business. A failure reaches the caller and the state stays.
    QCoro::Task<void> signIn(AppUser user, Business business);

    // Stores the device's mode choice and puts it into the state. A failed
    // write reaches the caller and the state stays.
    void setAppModeChoice(const QString &mode);

signals:
    void changed();
    void statusChanged(AuthStatus status);

private:
    void assign(AppState next);

    AppDatabase &m_store;
    AppState m_state;
};

const char *authStatusName(AuthStatus status);
