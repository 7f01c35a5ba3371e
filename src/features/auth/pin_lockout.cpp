/*
 * Counts wrong PINs per counter in the database's meta values and runs the PIN pad on top of that
 * count. A pad is pointed at a counter, collects keys until four digits are in, and hands the PIN
 * to its caller, which reports back through passed(), failed() or interrupted(). The stored state
 * holds the moment a lock ends, while the pad keeps its own count of seconds, which tick() lowers
 * without reading the store or the clock.
 */
#include "features/auth/pin_lockout.h"

#include "core/storage/app_database.h"
#include "shared/models/app_user.h"
#include "shared/utils/helpers.h"

#include <algorithm>

PinLockout::PinLockout(AppDatabase &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

DateTime PinLockout::now() const
{
    return m_clock ? m_clock() : nowLocal();
}

PinLockoutState PinLockout::getPinLockoutState(const QString &lockoutId) const
{
    return DeviceSettings::parsePinLockout(m_db.getMeta(DeviceSettings::pinLockoutKey(lockoutId)));
}

PinLockoutState PinLockout::recordFailedPinAttempt(const QString &lockoutId)
{
    // Read and write on the caller's thread with nothing awaited between
    // them, so two failures can never both start from the same count.
    PinLockoutState state = getPinLockoutState(lockoutId);
    state.attempts += 1;
    state.lockedUntil.reset();
    // The count is not reset when a lock runs out: the fifth failure locks, and a sixth after the
    // wait makes 6 >= 5 and locks again.
    if (state.attempts >= maxAttempts)
        state.lockedUntil = now().addSecs(lockSeconds);
    m_db.setMeta(DeviceSettings::pinLockoutKey(lockoutId), DeviceSettings::pinLockoutText(state));
    return state;
}

void PinLockout::clearPinLockout(const QString &lockoutId)
{
    m_db.setMeta(DeviceSettings::pinLockoutKey(lockoutId), DeviceSettings::pinLockoutText(PinLockoutState{}));
}

int PinLockout::secondsRemaining(const PinLockoutState &state) const
{
    if (!state.lockedUntil || !state.lockedUntil->isValid())
        return 0;
    const qint64 usecs = state.lockedUntil->toUsecsSinceEpoch() - now().toUsecsSinceEpoch();
    // The division drops the fraction: 29.6 seconds left gives 29, and 0.9 gives 0, which
    // isLocked() takes as no lock.
    return usecs > 0 ? int(usecs / 1000000) : 0;
}

QString PinLockout::lockoutIdForPhone(const QString &phone, const QList<AppUser> &accounts)
{
    const QString number = normalizedPhone(phone);
    for (const AppUser &account : accounts) {
        if (account.isActive && normalizedPhone(account.phone) == number)
            return account.id;
    }
    return QStringLiteral("phone_") + number;
}

PinEntry::PinEntry(PinLockout &lockout) : m_lockout(lockout) {}

// A running check is left alone here: m_checking and m_checkedId stay set, so the newly selected
// pad takes no keys until that check is reported.
void PinEntry::select(const QString &lockoutId)
{
    m_lockoutId = lockoutId;
    m_digits.clear();
    m_error = false;
    applyLockout(lockoutId.isEmpty() ? PinLockoutState{} : m_lockout.getPinLockoutState(lockoutId));
}

std::optional<QString> PinEntry::handleKey(const QString &key)
{
    if (!acceptsKeys())
        return std::nullopt;
    if (key == QLatin1String("backspace")) {
        m_digits.chop(1);
        return std::nullopt;
    }
    // The size test comes first so that at(0) is never read from an empty key. The length test
    // matters after passed(), which leaves four digits in place.
    if (key.size() != 1 || key.at(0) < QLatin1Char('0') || key.at(0) > QLatin1Char('9') || m_digits.size() >= pinLength)
        return std::nullopt;
    m_digits.append(key);
    if (m_digits.size() < pinLength)
        return std::nullopt;
    m_checking = true;
    // Kept apart from m_lockoutId because select() may move the pad to another counter before the
    // result arrives.
    m_checkedId = m_lockoutId;
    return m_digits;
}

void PinEntry::endCheck()
{
    m_checking = false;
    m_checkedId.clear();
}

void PinEntry::passed()
{
    const QString id = m_checkedId.isEmpty() ? m_lockoutId : m_checkedId;
    endCheck();
    if (id.isEmpty())
        return;
    m_lockout.clearPinLockout(id);
    if (id == m_lockoutId)
        applyLockout(PinLockoutState{});
}

PinLockoutState PinEntry::failed()
{
    // Copied before endCheck() empties m_checkedId. Without a running check the selected counter
    // is used.
    const QString id = m_checkedId.isEmpty() ? m_lockoutId : m_checkedId;
    // The pad must not stay stuck in the checking state, even when the
    // count cannot be stored.
    endCheck();
    const bool shown = id == m_lockoutId;
    if (shown) {
        m_digits.clear();
        m_error = true;
    }
    if (id.isEmpty())
        return {};
    const PinLockoutState state = m_lockout.recordFailedPinAttempt(id);
    if (shown)
        applyLockout(state);
    return state;
}

void PinEntry::interrupted()
{
    // Worked out before endCheck(), since an emptied m_checkedId would make any pad look like the
    // checked one.
    const bool shown = m_checkedId.isEmpty() || m_checkedId == m_lockoutId;
    endCheck();
    if (shown) {
        m_digits.clear();
        m_error = true;
    }
}

void PinEntry::applyLockout(const PinLockoutState &state)
{
    // The upper bound matters if the clock is set back: an hour's change would otherwise show
    // about 3630 seconds instead of 30.
    m_lockSeconds = std::clamp(m_lockout.secondsRemaining(state), 0, PinLockout::lockSeconds);
}

bool PinEntry::tick()
{
    m_lockSeconds = std::clamp(m_lockSeconds - 1, 0, PinLockout::lockSeconds);
    return m_lockSeconds > 0;
}

QString PinEntry::prompt() const
{
    if (!isLocked())
        return QStringLiteral("Enter your 4-digit PIN");
    return QStringLiteral("Too many wrong attempts — try again in %1s").arg(m_lockSeconds);
}

namespace {

QString pinFailureText(const PinLockout &lockout, const PinLockoutState &state)
{
    if (lockout.isLocked(state))
        return QStringLiteral("Too many wrong attempts. Try again in %1s.").arg(lockout.secondsRemaining(state));
    return QStringLiteral("Wrong PIN. Try again.");
}

} // namespace

QString PinEntry::failureMessage(const PinLockoutState &state) const
{
    return pinFailureText(m_lockout, state);
}

// The copied PinLockout still refers to the same AppDatabase, and the state is fixed at this call;
// only the clock is read anew.
std::function<QString()> PinEntry::failureMessageWhenShown(const PinLockoutState &state) const
{
    // A copy: the toast may come up after the sign-in screen has gone.
    return [lockout = m_lockout, state] { return pinFailureText(lockout, state); };
}
