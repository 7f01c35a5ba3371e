/*
 * Loads, holds and changes the one application state, with the local database as its source. Each
 * operation builds a complete new AppState and hands it to assign(), which replaces the old one
 * and tells listeners. Where an operation also writes to the store, the write comes first, so an
 * exception from it keeps the new state from being published. The holder is reached through a
 * global pointer, with a lazily made fallback behind it.
 */
#include "core/providers/app_state.h"

#include "core/api/api_client.h"
#include "core/storage/app_database.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcAppState, "tovra.appstate")

AppStateNotifier *g_instance = nullptr;

} // namespace

// An empty argument means "keep", which is why no field can be cleared here; refreshUser() resets
// the user on a plain copy instead.
AppState AppState::copyWith(std::optional<AppUser> newUser, std::optional<Business> newBusiness,
                            std::optional<QString> newModeChoice) const
{
    AppState copy = *this;
    if (newUser)
        copy.user = std::move(newUser);
    if (newBusiness)
        copy.business = std::move(newBusiness);
    if (newModeChoice)
        copy.appModeChoice = std::move(newModeChoice);
    return copy;
}

const char *authStatusName(AuthStatus status)
{
    switch (status) {
    case AuthStatus::loading:
        return "loading";
    case AuthStatus::needsBusiness:
        return "needsBusiness";
    case AuthStatus::unauthenticated:
        return "unauthenticated";
    case AuthStatus::authenticated:
        return "authenticated";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

AppStateNotifier::AppStateNotifier(AppDatabase &store, QObject *parent)
    : QObject(parent), m_store(store)
{
}

AppStateNotifier::~AppStateNotifier()
{
    // Only the registered holder clears the pointer; destroying another one leaves instance() as
    // it was.
    if (g_instance == this)
        g_instance = nullptr;
}

AppStateNotifier &AppStateNotifier::instance()
{
    // A holder that was set wins on each call. The fallback is made once, so after
    // setInstance(nullptr) later calls share the same one.
    if (g_instance)
        return *g_instance;
    // Kept for the whole run, like the store it reads.
    static AppStateNotifier *fallback = [] {
        auto *notifier = new AppStateNotifier(AppDatabase::instance());
        notifier->start();
        return notifier;
    }();
    return *fallback;
}

void AppStateNotifier::setInstance(AppStateNotifier *notifier)
{
    g_instance = notifier;
}

void AppStateNotifier::start()
{
    // With this as the context object, the queued load is dropped if the notifier is destroyed
    // before the event loop gets to it.
    QTimer::singleShot(0, this, [this] { init(); });
}

void AppStateNotifier::init()
{
    // Starts from an empty state rather than a copy, so a user or business from an earlier load
    // cannot linger.
    AppState next;
    try {
        next.appModeChoice = m_store.getMeta(QString::fromLatin1(appModeChoiceKey));
        const std::optional<QString> sessionUserId = m_store.getSessionUserId();
        next.business = m_store.getBusiness();
        if (!next.business) {
            // A session row without a business stays for a later load.
            next.status = AuthStatus::needsBusiness;
        } else if (!sessionUserId) {
            next.status = AuthStatus::unauthenticated;
        } else {
            std::optional<AppUser> user = m_store.getUserById(*sessionUserId);
            if (!user || !user->isActive) {
                // A removed or deactivated account does not stay signed in.
                m_store.clearSession();
                next.status = AuthStatus::unauthenticated;
            } else {
                next.status = AuthStatus::authenticated;
                next.user = std::move(user);
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcAppState) << "loading the application state failed:" << e.what();
        // Throws away what was read before the failure, such as a mode choice already filled in.
        next = AppState{};
        next.status = AuthStatus::needsBusiness;
    }
    assign(std::move(next));
}

void AppStateNotifier::refreshUser()
{
    if (!m_state.user)
        return;
    const QString id = m_state.user->id;
    try {
        std::optional<AppUser> user = m_store.getUserById(id);
        if (!user)
            return;
        if (!user->isActive) {
            m_store.clearSession();
            // The business and the mode choice are carried over; only the status and the user
            // change.
            AppState next = m_state;
            next.status = AuthStatus::unauthenticated;
            next.user.reset();
            assign(std::move(next));
            return;
        }
        // The status stays the same, so listeners get changed() without statusChanged().
        assign(m_state.copyWith(std::move(user)));
    } catch (const std::exception &e) {
        qCWarning(lcAppState) << "reloading the signed-in user failed:" << e.what();
    }
}

QCoro::Task<void> AppStateNotifier::signIn(AppUser user, Business business)
{
    // The notifier may be destroyed while the call below is awaited; the guard is tested before
    // any member is touched again.
    QPointer<AppStateNotifier> self(this);
    m_store.setSession(user.id);
    ApiClient &api = m_store.api();
    const QString userId = user.id;
    co_await api.setActiveUserId(userId);
    if (!self)
        co_return;
    AppState next;
    next.status = AuthStatus::authenticated;
    next.user = std::move(user);
    next.business = std::move(business);
    // Read after the wait, so a mode chosen in the meantime is kept.
    next.appModeChoice = m_state.appModeChoice;
    assign(std::move(next));
}

void AppStateNotifier::setAppModeChoice(const QString &mode)
{
    m_store.setMeta(QString::fromLatin1(appModeChoiceKey), mode);
    assign(m_state.copyWith(std::nullopt, std::nullopt, mode));
}

void AppStateNotifier::assign(AppState next)
{
    // The old status must be taken before the move overwrites it. Both signals go out after the
    // new state is in place, so slots read the new values. Going from unauthenticated to
    // authenticated emits both; a new mode choice emits only changed().
    const AuthStatus before = m_state.status;
    m_state = std::move(next);
    emit changed();
    if (m_state.status != before)
        emit statusChanged(m_state.status);
}
