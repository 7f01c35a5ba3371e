/*
 * Drives the sign-in without widgets: a typed phone number picks an account, a typed PIN is
 * checked by the store or, when this computer holds no credential, by the service, and a restore
 * signs in at the service and rebuilds the local data. Both PIN pads are built on one lock-out.
 * Steps that wait are coroutines, and the object may be destroyed during a wait, so they test a
 * QPointer to themselves before touching members again. State changes are announced through
 * changed(), messages through the notify callback.
 */
#include "features/auth/login_flow.h"

#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/providers/app_state.h"
#include "core/storage/app_database.h"
#include "core/storage/pin_hash.h"
#include "shared/models/business.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/object_wait.h"
#include "core/widgets/action.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

constexpr int errorLookMs = 700;

// The role of the signed-in account as the service names it in its
// sign-in reply ("stock_controller" for a storekeeper), so the first
// sign-in lands where the later ones do.
UserRole serverRole(const QJsonObject &reply)
{
    // A reply without a user object or a text role gives "cashier", the value passed on to
    // fromString().
    const QString role =
        reply.value(QLatin1String("user")).toObject().value(QLatin1String("role")).toString(QStringLiteral("cashier"));
    if (role == QLatin1String("stock_controller"))
        return UserRole::stockController;
    return UserRoleExt::fromString(role);
}

// Restores of this process that have not ended, also those nobody waits
// for any more.
int g_restoresRunning = 0;

// Tells the waiting side that a restore has ended.
class RestoreRun : public QObject
{
    Q_OBJECT
public:
    // Set before finished() is emitted, so a waiter can tell a restore that has already ended from
    // one that has not.
    bool done = false;
    std::exception_ptr error;
    QStringList incomplete; // kinds of records not fully restored
signals:
    void finished();
};

// Runs one restore to its end, whoever still waits for it.
QCoro::Task<> driveRestore(AppDatabase &store, Business business, AppUser user, bool discardPending,
                           std::shared_ptr<RestoreRun> run)
{
    // A QCoro task starts at once and runs up to its first wait, so the count is already raised
    // when the caller gets control back. The arguments are held by value or shared pointer, apart
    // from the store, because the caller may stop waiting and go away long before this ends.
    ++g_restoresRunning;
    std::exception_ptr error;
    QStringList incomplete;
    try {
        incomplete = co_await store.restoreFromCloud(business, user, discardPending);
    } catch (...) {
        // Every failure is caught and handed over in the run, otherwise the count below would stay
        // raised and no later restore could start.
        error = std::current_exception();
    }
    // Lowered before the signal, so whoever wakes on finished() no longer finds this restore
    // counted as running.
    --g_restoresRunning;
    run->error = error;
    run->incomplete = incomplete;
    run->done = true;
    emit run->finished();
}

// No answer from the service at all: no connection, or a time-out.
bool gotNoAnswer(const ApiError &error)
{
    switch (error.kind()) {
    case ApiError::Kind::ConnectTimeout:
    case ApiError::Kind::SendTimeout:
    case ApiError::Kind::ReceiveTimeout:
    case ApiError::Kind::ConnectionError:
        // A time-out that still carries a status means the service did answer, so the kind alone
        // is not enough.
        return !error.status().has_value();
    default:
        return false;
    }
}

// The service looked at the phone and PIN and refused them.
bool refusedCredentials(const ApiError &error)
{
    // Statuses 400 to 499 count as a refusal: 401 does, 500 does not, and neither does an error
    // without a status.
    return error.status() && *error.status() >= 400 && *error.status() < 500;
}

QString firstWord(const QString &name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

} // namespace

namespace login_text {
QString invalidPhone()
{
    return QStringLiteral("Enter a valid phone number");
}
QString reloadAccount()
{
    return QStringLiteral("This device needs to reload this account — click \"Restore Account\" below.");
}
QString noAnswer()
{
    return QStringLiteral("Could not reach the server. Check your internet connection and try again.");
}
QString notRecognized()
{
    return QStringLiteral("Phone or PIN not recognized.");
}
QString restored()
{
    return QStringLiteral("Welcome back! Your business has been restored 🎉");
}
QString restoredInPart(const QStringList &kinds)
{
    return QStringLiteral("Welcome back! Not everything could be restored: some %1 could not be read.")
        .arg(kinds.join(QStringLiteral(", ")));
}
QString restoreTimedOut()
{
    return QStringLiteral("Signed in, but this is taking too long on your current connection — try a stronger "
                          "connection, then enter your PIN again to retry.");
}
QString restoreFailed()
{
    return QStringLiteral("Signed in, but couldn't finish pulling your data down — check your connection and enter "
                          "your PIN again to retry.");
}
QString restoreRunning()
{
    return QStringLiteral("A restore is already running.");
}
QString discardTitle()
{
    return QStringLiteral("Replace this computer's data?");
}
QString discardMessage(int count)
{
    // The count is put in here, before the two parts are joined; the arg() below belongs to the
    // second part alone and picks the pronoun. For 1 the text reads "1 record on this computer has
    // ... it will be lost", for 3 "3 records on this computer have ... they will be lost".
    const QString records = count == 1 ? QStringLiteral("1 record on this computer has")
                                       : QStringLiteral("%1 records on this computer have").arg(count);
    return records + QStringLiteral(" not reached the cloud yet. Restoring replaces this computer's data with the "
                                    "cloud's copy, and %1 will be lost.")
                         .arg(count == 1 ? QStringLiteral("it") : QStringLiteral("they"));
}
QString discardConfirm()
{
    return QStringLiteral("Restore Anyway");
}
} // namespace login_text

// Both pads get the same lock-out object, which is declared before them in the class and so exists
// when they are built.
LoginFlow::LoginFlow(AppDatabase &store, ApiClient &api, AppStateNotifier &state, PinLockout::Clock clock,
                     QObject *parent)
    : QObject(parent), m_store(store), m_api(api), m_state(state), m_lockout(store, std::move(clock)),
      m_pin(m_lockout), m_restorePin(m_lockout)
{
}

LoginFlow::~LoginFlow() = default;

// Counts for the whole process, not for this object: a restore whose screen has closed, or whose
// wait ran out, still makes this true until it ends.
bool LoginFlow::restoreRunning()
{
    return g_restoresRunning > 0;
}

QString LoginFlow::initials(const QString &name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString letters;
    for (int i = 0; i < words.size() && i < 2; ++i)
        letters += words.at(i).left(1).toUpper();
    return letters;
}

QString LoginFlow::welcomeText(const QString &name)
{
    return QStringLiteral("Welcome back, ") + firstWord(name) + QStringLiteral("! 👋");
}

void LoginFlow::loadAccounts()
{
    try {
        m_accounts = m_store.getUsers();
    } catch (const std::exception &) {
        m_accounts.clear();
    }
    emit changed();
}

// ---- phone step ---------------------------------------------------------

void LoginFlow::setPhoneText(const QString &text)
{
    // The screen hands in the field's text again before each lookup; the same text leaves a shown
    // "not found" alone.
    if (text == m_phoneText)
        return;
    m_phoneText = text;
    if (m_phoneNotFound) {
        m_phoneNotFound = false;
        emit changed();
    }
}

void LoginFlow::lookupPhone()
{
    const QString number = normalizedPhone(m_phoneText);
    if (number.size() < 10) {
        say(login_text::invalidPhone(), ToastType::Error);
        return;
    }
    for (const AppUser &account : std::as_const(m_accounts)) {
        // Inactive accounts are passed over, and if two active accounts share a number the first
        // in the list is taken.
        if (account.isActive && normalizedPhone(account.phone) == number) {
            m_phoneNotFound = false;
            selectUser(account);
            return;
        }
    }
    m_phoneNotFound = true;
    emit changed();
}

void LoginFlow::selectUser(const AppUser &account)
{
    m_selected = account;
    m_pin.select(account.id);
    emit changed();
}

void LoginFlow::changeAccount()
{
    m_selected.reset();
    m_pin.select(QString());
    emit changed();
}

// ---- PIN step -----------------------------------------------------------

std::optional<QString> LoginFlow::handleKey(const QString &key)
{
    if (!m_selected)
        return std::nullopt;
    const auto pin = m_pin.handleKey(key);
    emit changed();
    return pin;
}

// The lock-out state starts at its default and is replaced only when the count was stored. The
// error look is drawn first and cleared after errorLookMs; the timer hangs on this object, of
// which the pad is a member, so the reference cannot outlive it.
void LoginFlow::refuse(PinEntry &pad)
{
    PinLockoutState state;
    try {
        state = pad.failed();
    } catch (const std::exception &) {
        // The count could not be stored; the PIN is still refused.
    }
    emit changed();
    say(pad.failureMessageWhenShown(state), ToastType::Error);
    QTimer::singleShot(errorLookMs, this, [this, &pad] {
        pad.clearError();
        emit changed();
    });
}

// Tries the store first, and goes to the service only for an account with an empty stored PIN. The
// PIN comes by value because a coroutine's reference parameter may dangle after the first wait.
QCoro::Task<bool> LoginFlow::check(QString pin)
{
    QPointer<LoginFlow> self(this);
    if (!m_selected) {
        m_pin.interrupted();
        m_pin.clearError();
        emit changed();
        co_return false;
    }
    const AppUser account = *m_selected;
    bool right = false;
    try {
        right = co_await m_store.verifyUserPinOffThread(account.id, pin);
    } catch (const std::exception &) {
        right = false;
    }
    if (!self)
        co_return false;
    if (right)
        co_return co_await signInLocal(account);

    // No credential on this computer: the service decides. Only its
    // refusal is a wrong PIN, so a network fault never locks anyone out.
    if (account.pin.isEmpty()) {
        const OnlineVerdict verdict = co_await tryOnlinePinVerify(pin);
        if (verdict == OnlineVerdict::signedIn || !self)
            co_return verdict == OnlineVerdict::signedIn;
        // The three outcomes left say nothing about the PIN, so the pad is freed without a count.
        // For told the message has already been shown and the error look goes at once; noAnswer
        // and failed get their message here and keep the look for errorLookMs.
        if (verdict != OnlineVerdict::refused) {
            m_pin.interrupted();
            if (verdict == OnlineVerdict::told) {
                m_pin.clearError();
                emit changed();
                co_return false;
            }
            emit changed();
            say(verdict == OnlineVerdict::noAnswer ? login_text::noAnswer() : QStringLiteral("Failed. Try again."),
                ToastType::Error);
            QTimer::singleShot(errorLookMs, this, [this] {
                m_pin.clearError();
                emit changed();
            });
            co_return false;
        }
    }
    refuse(m_pin);
    co_return false;
}

QCoro::Task<LoginFlow::OnlineVerdict> LoginFlow::tryOnlinePinVerify(QString pin)
{
    QPointer<LoginFlow> self(this);
    // The store outlives the screen; the account is stored even when the
    // screen went away meanwhile.
    AppDatabase &store = m_store;
    const AppUser local = *m_selected;
    try {
        const QString phone = local.phone;
        const QJsonObject reply = co_await m_api.loginPin(phone, pin);
        const std::optional<Business> business = store.getBusiness();
        const QJsonValue replyBusiness = reply.value(QLatin1String("business"));
        // The account of another business is no account of this one.
        if (!business || !replyBusiness.isObject()
            || replyBusiness.toObject().value(QLatin1String("id")).toString() != business->id)
            co_return OnlineVerdict::refused;
        const AppUser server = AppUser::fromJson(reply.value(QLatin1String("user")).toObject());
        // Starts from the local record, so its id, business, phone and creation date stay and only
        // the fields the service decides are replaced.
        AppUser keep = local;
        keep.name = server.name;
        keep.role = serverRole(reply);
        keep.isActive = server.isActive;
        keep.locationId = server.locationId;
        keep.positionId = server.positionId;
        keep.permissions = server.permissions;
        // The service has just accepted these digits: only their hash is
        // kept, and nothing of the PIN waits to be sent.
        keep.pin = co_await storedPinFormOffThread(pin);
        // Stored before the screen is looked at, so the next PIN can be checked on this computer
        // even if the screen closed during the hashing.
        store.saveConfirmedUser(keep);
        if (!self)
            co_return OnlineVerdict::signedIn;
        m_selected = keep;
        co_await signInLocal(keep);
        co_return OnlineVerdict::signedIn;
    } catch (const AppError &e) {
        // The service's answer could not be kept here (the key store).
        if (self)
            say(e.message(), ToastType::Error);
        co_return OnlineVerdict::told;
    } catch (const ApiError &error) {
        if (refusedCredentials(error))
            co_return OnlineVerdict::refused;
        co_return gotNoAnswer(error) ? OnlineVerdict::noAnswer : OnlineVerdict::failed;
    } catch (const std::exception &) {
        co_return OnlineVerdict::failed;
    }
}

QCoro::Task<bool> LoginFlow::signInLocal(AppUser account)
{
    QPointer<LoginFlow> self(this);
    // Copied while this object surely exists, since after signIn() the greeting may only be able
    // to use the copy.
    const Notify notify = m_notify;
    try {
        m_pin.passed();
    } catch (const std::exception &) {
        // A count that cannot be cleared does not stop a right PIN.
    }
    emit changed();
    try {
        const std::optional<Business> business = m_store.getBusiness();
        if (business && business->id == account.bizId) {
            // The new state takes the router away from this screen.
            co_await m_state.signIn(account, *business);
            if (notify) {
                const QString welcome = welcomeText(account.name);
                notify([welcome] { return welcome; }, ToastType::Success);
            }
            co_return true;
        }
    } catch (...) {
        if (self)
            say(failureText(std::current_exception()), ToastType::Error);
        co_return false;
    }
    say(login_text::reloadAccount(), ToastType::Error);
    co_return false;
}

// ---- restore ------------------------------------------------------------

void LoginFlow::startRestore()
{
    m_restoreMode = true;
    m_restoreStep = 1;
    emit changed();
}

void LoginFlow::leaveRestore()
{
    m_restoreMode = false;
    emit changed();
}

void LoginFlow::restorePhoneNext()
{
    // Checks the trimmed text itself, not the normalized form of lookupPhone(); doRestore() trims
    // the same text again and sends it to the service. "08012345678" has 11 characters and passes.
    const QString phone = m_restorePhoneText.trimmed();
    if (phone.size() < 10) {
        say(login_text::invalidPhone(), ToastType::Error);
        return;
    }
    // Wrong PINs here count against the same counter as the sign-in pad's.
    m_restorePin.select(PinLockout::lockoutIdForPhone(phone, m_accounts));
    m_restoreStep = 2;
    emit changed();
}

void LoginFlow::changeRestorePhone()
{
    if (m_restoring)
        return;
    m_restoreStep = 1;
    m_restorePin.select(QString());
    emit changed();
}

std::optional<QString> LoginFlow::handleRestorePinKey(const QString &key)
{
    if (m_restoring || m_restoreStep != 2)
        return std::nullopt;
    const auto pin = m_restorePin.handleKey(key);
    emit changed();
    return pin;
}

// Runs in fixed stages: refuse if a restore runs, ask about unsent records, sign in at the
// service, then pull the data. Nothing local is replaced before the service has accepted the PIN.
QCoro::Task<bool> LoginFlow::doRestore(QString pin, ConfirmDiscard confirmDiscard)
{
    QPointer<LoginFlow> self(this);
    AppDatabase &store = m_store;
    AppStateNotifier &appState = m_state;
    const auto stopQuietly = [this] {
        m_restorePin.interrupted();
        m_restorePin.clearError();
        emit changed();
    };

    if (m_restoring || restoreRunning()) {
        stopQuietly();
        say(login_text::restoreRunning(), ToastType::Error);
        co_return false;
    }

    // Records of the stored business that the cloud does not have yet would
    // go with the wipe: the user decides first.
    bool discardPending = false;
    try {
        const std::optional<Business> stored = store.getBusiness();
        const int pending = stored ? store.getPendingSyncCount(stored->id) : 0;
        if (pending > 0) {
            // A caller that gave no confirmDiscard counts as a no, so unsent records are not given
            // up unasked.
            const bool yes = confirmDiscard ? co_await confirmDiscard(pending) : false;
            if (!self)
                co_return false;
            if (!yes) {
                stopQuietly();
                co_return false;
            }
            // Stays false when nothing was pending, so the store is not told to discard records
            // the user was never asked about.
            discardPending = true;
        }
    } catch (...) {
        if (self) {
            stopQuietly();
            say(failureText(std::current_exception()), ToastType::Error);
        }
        co_return false;
    }
    // Asked again because another restore may have begun while the question was open.
    if (restoreRunning()) {
        stopQuietly();
        say(login_text::restoreRunning(), ToastType::Error);
        co_return false;
    }

    // Set before the first network wait: the screen turns to the progress face, and the pad, the
    // phone change and the back button are held until it falls.
    m_restoring = true;
    emit changed();

    // The sign-in at the service.
    QJsonObject reply;
    std::exception_ptr signInError;
    try {
        const QString phone = m_restorePhoneText.trimmed();
        reply = co_await m_api.loginPin(phone, pin);
    } catch (...) {
        signInError = std::current_exception();
    }
    if (!self)
        co_return false;
    // Only a 4xx answer counts against the lock-out. The two flags cannot both be set, since a
    // refusal needs a status and no answer means there is none.
    if (signInError) {
        m_restoring = false;
        bool noAnswer = false;
        bool refused = false;
        QString told;
        try {
            std::rethrow_exception(signInError);
        } catch (const ApiError &e) {
            noAnswer = gotNoAnswer(e);
            refused = refusedCredentials(e);
        } catch (const AppError &e) {
            // The service said yes, but this computer cannot keep it.
            told = e.message();
        } catch (...) {
        }
        if (refused) {
            // A wrong PIN: counted like one on the sign-in pad.
            PinLockoutState state;
            try {
                state = m_restorePin.failed();
            } catch (const std::exception &) {
            }
            emit changed();
            // Read after failed(), which may have started a lock; then the pad's own lock message
            // replaces the plain one.
            const bool locked = m_restorePin.isLocked();
            if (locked)
                say(m_restorePin.failureMessageWhenShown(state), ToastType::Error);
            else
                say(login_text::notRecognized(), ToastType::Error);
        } else {
            m_restorePin.interrupted();
            emit changed();
            if (told.isEmpty())
                told = noAnswer ? login_text::noAnswer() : login_text::notRecognized();
            say(told, ToastType::Error);
        }
        QTimer::singleShot(errorLookMs, this, [this] {
            m_restorePin.clearError();
            emit changed();
        });
        co_return false;
    }

    // The service knows the person: their count goes back to 0.
    try {
        m_restorePin.passed();
    } catch (const std::exception &) {
    }

    bool timedOut = false;
    std::exception_ptr restoreError;
    try {
        const Business business = Business::fromJson(reply.value(QLatin1String("business")).toObject());
        const AppUser server = AppUser::fromJson(reply.value(QLatin1String("user")).toObject());
        // Built new from the reply, as this computer may have no record of the person; unlike
        // tryOnlinePinVerify(), it takes id, phone and business from the service.
        AppUser keep;
        keep.id = server.id;
        keep.bizId = business.id;
        keep.name = server.name;
        keep.phone = server.phone;
        keep.role = serverRole(reply);
        keep.isActive = server.isActive;
        keep.locationId = server.locationId;
        keep.positionId = server.positionId;
        keep.permissions = server.permissions;
        keep.createdAt = server.createdAt;
        // The store keeps only its hash.
        keep.pin = pin;

        // Shared with driveRestore(), so the result has a place to go even after the wait here has
        // ended.
        auto run = std::make_shared<RestoreRun>();
        driveRestore(store, business, keep, discardPending, run);
        // The restore may have ended before its first real wait; finished() has then been emitted
        // already and waiting would use up the whole limit.
        if (!run->done)
            co_await nextSignal(run.get(), &RestoreRun::finished, m_restoreLimit);
        // The flag decides, not the way the wait ended. On a time-out the restore runs on in the
        // background, and restoreRunning() stays true until it ends.
        if (!run->done)
            timedOut = true;
        else if (run->error)
            std::rethrow_exception(run->error);
        if (!timedOut) {
            if (!self)
                co_return true;
            const Notify notify = m_notify;
            m_restoring = false;
            emit changed();
            // The refreshed state is authenticated: the router leaves this
            // screen, which may be gone when refresh() returns.
            appState.refresh();
            if (notify) {
                if (run->incomplete.isEmpty())
                    notify([] { return login_text::restored(); }, ToastType::Success);
                else
                    notify([incomplete = run->incomplete] { return login_text::restoredInPart(incomplete); },
                           ToastType::Error);
            }
            co_return true;
        }
    } catch (...) {
        restoreError = std::current_exception();
    }
    if (!self)
        co_return false;
    m_restoring = false;
    m_restorePin.interrupted();
    m_restorePin.clearError();
    emit changed();
    // The general text is a fallback; an AppError as the cause replaces it with its own message.
    // Time-out and error exclude each other, since nothing is thrown once timedOut is set.
    QString message = timedOut ? login_text::restoreTimedOut() : login_text::restoreFailed();
    if (restoreError) {
        // The store's own refusals (records waiting, a restore running)
        // say what to do.
        try {
            std::rethrow_exception(restoreError);
        } catch (const AppError &e) {
            message = e.message();
        } catch (...) {
        }
    }
    say(message, ToastType::Error);
    co_return false;
}

#include "login_flow.moc"
