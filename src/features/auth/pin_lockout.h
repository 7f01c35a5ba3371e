#pragma once

// Refusing PIN entry after repeated wrong PINs, and the rules of a PIN pad
// that honours it.
//
// Five wrong PINs in a row for one account lock its PIN entry for 30
// seconds; every further wrong PIN after a lock has run out locks it again
// at once; a right PIN brings the count back to 0. The count and the end of
// the lock live in the device settings ("pin_lockout_" + the counter's id),
// so a restart does not lift a lock. The sign-in pad and the restore pad
// count against the same counter for one person: the account's id when this
// computer holds an account with that phone number, else the phone number
// itself (see lockoutIdForPhone).
//
// Both classes are plain: the screens draw what they report and drive the
// countdown with a one-second timer; tests drive them with a fixed clock.

#include "core/storage/device_settings.h"
#include "shared/utils/date_time.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;
struct AppUser;

using PinLockoutState = DeviceSettings::PinLockout;

class PinLockout
{
public:
    using Clock = std::function<DateTime()>;

    static constexpr int maxAttempts = 5;  // the failure that locks
    static constexpr int lockSeconds = 30; // how long a lock lasts

    // `clock` gives the local time; the application's clock when empty.
    explicit PinLockout(AppDatabase &db, Clock clock = {});

    // The stored state of a counter; an absent or unreadable value is the
    // empty state, so a damaged row never locks anyone.
    PinLockoutState getPinLockoutState(const QString &lockoutId) const;
    // Counts one wrong PIN and stores the result: from the fifth on, the
    // counter is locked for 30 seconds from now. A failed write throws.
    PinLockoutState recordFailedPinAttempt(const QString &lockoutId);
    // Back to no failures and no lock (a right PIN).
    void clearPinLockout(const QString &lockoutId);

    // Whole seconds from now to the end of the lock, truncated; 0 without a
    // lock or once it has run out.
    int secondsRemaining(const PinLockoutState &state) const;
    bool isLocked(const PinLockoutState &state) const { return secondsRemaining(state) > 0; }

    DateTime now() const;

    // The counter of a phone number typed on the restore pad: the id of the
    // first active account (in the given order) whose number is the same
    // once normalised, so that a person's wrong PINs on either pad add up;
    // else one of the number's own, "phone_" + the normalised number.
    static QString lockoutIdForPhone(const QString &phone, const QList<AppUser> &accounts);

private:
    AppDatabase &m_db;
    Clock m_clock;
};

// What one PIN pad holds: the digits typed so far (never stored or logged),
// the error look, the lock seconds shown and whether a typed PIN is being
// checked. While a check runs, and while the counter is locked, every key is
// ignored, so one check finishes (and its failure is counted) before the
// next PIN can be typed.
class PinEntry
{
public:
    static constexpr int pinLength = 4;

    explicit PinEntry(PinLockout &lockout);

    // Points the pad at a counter (the selected account, or the restore
    // phone): empties the digits, clears the error look and shows the
    // counter's lock from its stored state. An empty id: no counter, the pad
    // takes no keys.
    void select(const QString &lockoutId);
    const QString &lockoutId() const { return m_lockoutId; }

    // One key of the number pad: "0".."9" or "backspace". Returns the PIN
    // when this key completes its four digits; the pad is then checking
    // until passed(), failed() or interrupted().
    std::optional<QString> handleKey(const QString &key);

    // The checked PIN was right: the counter is cleared. The digits stay.
    void passed();
    // The checked PIN was wrong: the failure is counted against the counter
    // the check began with, the digits are emptied, the error look is on
    // and the lock, if any, is shown. Returns the counter's new state. The
    // pad leaves the checking state even when storing the count throws.
    PinLockoutState failed();
    // The check could not be made (no answer from the server): the digits
    // are emptied and the error look is on; nothing is counted.
    void interrupted();
    // The error look's pause is over.
    void clearError() { m_error = false; }

    // Shows a counter's state: the lock seconds from its lockedUntil.
    void applyLockout(const PinLockoutState &state);
    // One second of the shown countdown; true while it should go on.
    bool tick();

    int filled() const { return int(m_digits.size()); }
    bool error() const { return m_error; }
    bool checking() const { return m_checking; }
    int lockSeconds() const { return m_lockSeconds; }
    bool isLocked() const { return m_lockSeconds > 0; }
    // The pad is drawn faded and takes no taps while locked.
    bool padEnabled() const { return !isLocked(); }
    bool acceptsKeys() const { return !m_lockoutId.isEmpty() && !isLocked() && !m_checking; }

    // "Enter your 4-digit PIN", or the lock's countdown (shown in red).
    QString prompt() const;
    // The toast after a wrong PIN.
    QString failureMessage(const PinLockoutState &state) const;
    // The same toast read when it comes up: a lock's count of seconds is
    // then the one left, however long the toast waited its turn.
    std::function<QString()> failureMessageWhenShown(const PinLockoutState &state) const;

private:
    void endCheck();

    PinLockout &m_lockout;
    QString m_lockoutId;
    QString m_checkedId; // the counter of the running check
    QString m_digits;
    bool m_error = false;
    bool m_checking = false;
    int m_lockSeconds = 0;
};
