/*
 * Checks how wrong PINs are counted and locked per account, and how the PIN pad behaves around
 * that count. A test builds a Rig, whose store and hand-moved clock feed one PinLockout; PinEntry
 * pads are then driven on top of it. A completed PIN puts a pad into its checking state, and the
 * test plays the checker by calling passed, failed or interrupted. Counts and lock times live in
 * the store under a key per account, so two pads, or a reopened store, see the same numbers. A pad
 * takes its remaining lock seconds when select is called, so tests that move the clock select
 * again before typing.
 */
#include "core/storage/app_database.h"
#include "core/storage/device_settings.h"
#include "features/auth/pin_lockout.h"
#include "shared/models/app_user.h"
#include "support/app_database_test_access.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString ann = QStringLiteral("user-ann");
const QString bode = QStringLiteral("user-bode");

// A store on a real file and a clock the test moves by hand.
struct Rig
{
    // Declared first so that it is destroyed last: members go in reverse order, so the lock-out
    // object goes before the store it uses, and the store before the folder holding its file.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    // A fixed local start time, so that expected lock times can be written out as exact text.
    DateTime now = DateTime::fromLocal(2026, 3, 5, 9, 0, 0);
    std::unique_ptr<PinLockout> lockout;

    Rig() { reopen(); }

    // A restart of the application: a new store on the same file and new
    // lock-out objects.
    void reopen()
    {
        // The lock-out object was built on the old store, so it goes first. Both are gone before
        // the new store is made; assigning straight over db would have two stores open on one file
        // for a moment.
        lockout.reset();
        db.reset();
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("tovra.db")));
        // The lambda captures this, not the time, so a later advanceMs is seen at the next call
        // without rebuilding anything.
        lockout = std::make_unique<PinLockout>(*db, [this] { return now; });
    }
    // The step is given in microseconds: 12400 ms becomes 12400000.
    void advanceMs(qint64 ms) { now = now.addUsecs(ms * 1000); }
    // The raw text as stored, or nullopt when nothing was ever written for the id. That differs
    // from a cleared counter, which has a text of its own.
    std::optional<QString> stored(const QString &id) { return db->getMeta(DeviceSettings::pinLockoutKey(id)); }
};

// Fills in just what the phone lookup tests need; the other fields keep their defaults.
AppUser account(const QString &id, const QString &phone, bool active = true)
{
    AppUser user;
    user.id = id;
    user.phone = phone;
    user.isActive = active;
    return user;
}

// Types a whole PIN; the completed PIN, if the pad took all four keys.
std::optional<QString> typePin(PinEntry &entry, const QString &pin)
{
    // Overwritten at each key, so the result is what the last key gave. A PIN typed on a pad that
    // takes no keys therefore yields nullopt.
    std::optional<QString> done;
    for (const QChar c : pin)
        done = entry.handleKey(QString(c));
    return done;
}

} // namespace

// The slots share no state: each one that needs a store makes its own Rig, and a slot with a _data
// partner runs once per row with a fresh one.
class TestPinLockout : public QObject
{
    Q_OBJECT

private slots:
    void failuresLockAtTheFifth_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("locked");
        QTest::newRow("one") << 1 << 1 << false;
        QTest::newRow("four") << 4 << 4 << false;
        QTest::newRow("five") << 5 << 5 << true;
        // Failures past the limit keep counting and stay locked; the count does not stop or wrap
        // at five.
        QTest::newRow("seven") << 7 << 7 << true;
    }

    void failuresLockAtTheFifth()
    {
        QFETCH(int, failures);
        QFETCH(int, attempts);
        QFETCH(bool, locked);
        Rig rig;
        PinLockoutState state;
        for (int i = 0; i < failures; ++i)
            state = rig.lockout->recordFailedPinAttempt(ann);
        QCOMPARE(state.attempts, attempts);
        QCOMPARE(rig.lockout->isLocked(state), locked);
        QCOMPARE(state.lockedUntil.has_value(), locked);
        // The clock stands still during the loop, so the lock end is exactly 30 seconds from now,
        // also in the row with seven failures.
        if (locked)
            QCOMPARE(*state.lockedUntil, rig.now.addSecs(30));
        // What is stored is what was returned, in the stored form.
        QCOMPARE(rig.stored(ann), DeviceSettings::pinLockoutText(state));
        // Reads back through the parser, so that writing and reading are checked against each
        // other and not just the text.
        const PinLockoutState read = rig.lockout->getPinLockoutState(ann);
        QCOMPARE(read.attempts, attempts);
        QCOMPARE(read.lockedUntil, state.lockedUntil);
    }

    void storedFormIsExact()
    {
        Rig rig;
        for (int i = 0; i < 5; ++i)
            rig.lockout->recordFailedPinAttempt(ann);
        // Five failures at 09:00:00 give a lock until 09:00:30.000. The time is local, with
        // milliseconds and no zone suffix.
        QCOMPARE(rig.stored(ann), QStringLiteral(R"({"attempts":5,"lockedUntil":"2026-03-05T09:00:30.000"})"));
        rig.lockout->clearPinLockout(ann);
        // Clearing writes the empty state with an explicit null; it does not remove the entry.
        QCOMPARE(rig.stored(ann), QStringLiteral(R"({"attempts":0,"lockedUntil":null})"));
    }

    void secondsRemaining_data()
    {
        QTest::addColumn<qint64>("aheadMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("thirty whole") << qint64(30000) << 30;
        QTest::newRow("truncated") << qint64(29999) << 29;
        // Less than one whole second truncates to 0, and that already counts as unlocked.
        QTest::newRow("half a second") << qint64(500) << 0;
        QTest::newRow("just passed") << qint64(-1) << 0;
        QTest::newRow("long passed") << qint64(-600000) << 0;
    }

    void secondsRemaining()
    {
        QFETCH(qint64, aheadMs);
        QFETCH(int, seconds);
        Rig rig;
        PinLockoutState state;
        state.attempts = 5;
        state.lockedUntil = rig.now.addUsecs(aheadMs * 1000);
        QCOMPARE(rig.lockout->secondsRemaining(state), seconds);
        // Locked means at least one whole second is left, so the lock and the number shown agree:
        // with 500 ms to go the number is 0 and the pad is open.
        QCOMPARE(rig.lockout->isLocked(state), seconds > 0);
        QCOMPARE(rig.lockout->secondsRemaining(PinLockoutState{}), 0);
    }

    void lockRunsOutAndTheNextFailureLocksAgain()
    {
        Rig rig;
        for (int i = 0; i < 5; ++i)
            rig.lockout->recordFailedPinAttempt(ann);
        // Exactly the length of the lock: at the end time itself the lock is already over.
        rig.advanceMs(30000);
        PinLockoutState state = rig.lockout->getPinLockoutState(ann);
        QCOMPARE(state.attempts, 5);
        QVERIFY(!rig.lockout->isLocked(state));
        // Running out does not reset the count. It stays at 5, so a single further failure makes 6
        // and locks for a full 30 seconds again.
        state = rig.lockout->recordFailedPinAttempt(ann);
        QCOMPARE(state.attempts, 6);
        QCOMPARE(rig.lockout->secondsRemaining(state), 30);
    }

    void rightPinClearsAnyCount_data()
    {
        QTest::addColumn<int>("failures");
        QTest::newRow("none") << 0;
        QTest::newRow("counting") << 3;
        QTest::newRow("locked") << 5;
        QTest::newRow("relocked") << 8;
    }

    void rightPinClearsAnyCount()
    {
        QFETCH(int, failures);
        Rig rig;
        PinLockoutState state;
        for (int i = 0; i < failures; ++i)
            state = rig.lockout->recordFailedPinAttempt(ann);
        PinEntry entry(*rig.lockout);
        entry.select(ann);
        // A locked pad cannot be typed on; the clock runs the lock out.
        rig.advanceMs(30000);
        // Selected again so that the pad reads the lock at the moved clock. Even with eight
        // failures the lock is over, because they all happened at the same moment.
        entry.select(ann);
        QVERIFY(typePin(entry, QStringLiteral("1234")).has_value());
        entry.passed();
        QVERIFY(!entry.checking());
        // The empty state is written in the row without failures too, so the text is there and not
        // nullopt.
        QCOMPARE(rig.stored(ann), QStringLiteral(R"({"attempts":0,"lockedUntil":null})"));
        // Counting starts again from nothing.
        QCOMPARE(rig.lockout->recordFailedPinAttempt(ann).attempts, 1);
    }

    // An unreadable value, or one member of the wrong kind, is the empty
    // state: it neither locks the account nor keeps its count. A lock time
    // that is no date-time is no lock, and the count stays.
    void unreadableStoredValueIsNotLocked_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("attempts"); // the count that stays
        // Twenty seconds after the Rig's clock: a lock that would hold if the value were accepted,
        // so these rows fail if a bad count lets the lock through.
        const QString soon = QStringLiteral("\"2026-03-05T09:00:20.000\"");
        QTest::newRow("not json") << QStringLiteral("locked!") << 0;
        QTest::newRow("not an object") << QStringLiteral("[5]") << 0;
        // The member is a string, the right kind, but does not parse as a time. So just the lock
        // is dropped and the 5 stays, unlike the next row, where a number there empties the whole
        // state.
        QTest::newRow("date not a date") << QStringLiteral(R"({"attempts":5,"lockedUntil":"soon"})") << 5;
        QTest::newRow("date of the wrong type") << QStringLiteral(R"({"attempts":5,"lockedUntil":12})") << 0;
        QTest::newRow("count as text") << QStringLiteral(R"({"attempts":"7","lockedUntil":%1})").arg(soon) << 0;
        QTest::newRow("lock as a number") << QStringLiteral(R"({"attempts":6,"lockedUntil":123})") << 0;
        QTest::newRow("count as a boolean") << QStringLiteral(R"({"attempts":true,"lockedUntil":%1})").arg(soon) << 0;
        QTest::newRow("count as a list") << QStringLiteral(R"({"attempts":[7],"lockedUntil":null})") << 0;
        QTest::newRow("count not whole") << QStringLiteral(R"({"attempts":6.5,"lockedUntil":%1})").arg(soon) << 0;
        QTest::newRow("count below zero") << QStringLiteral(R"({"attempts":-3,"lockedUntil":%1})").arg(soon) << 0;
        // A valid JSON number, and a whole one, but far outside the range of int, so it has to be
        // refused before any conversion.
        QTest::newRow("count past any int") << QStringLiteral(R"({"attempts":1e300,"lockedUntil":%1})").arg(soon) << 0;
        QTest::newRow("lock as an object") << QStringLiteral(R"({"attempts":6,"lockedUntil":{}})") << 0;
        QTest::newRow("lock as a boolean") << QStringLiteral(R"({"attempts":6,"lockedUntil":true})") << 0;
    }

    void unreadableStoredValueIsNotLocked()
    {
        QFETCH(QString, stored);
        QFETCH(int, attempts);
        Rig rig;
        rig.db->setMeta(DeviceSettings::pinLockoutKey(ann), stored);
        const PinLockoutState state = rig.lockout->getPinLockoutState(ann);
        QVERIFY(!rig.lockout->isLocked(state));
        QVERIFY(!state.lockedUntil);
        QCOMPARE(state.attempts, attempts);
        PinEntry entry(*rig.lockout);
        entry.select(ann);
        QVERIFY(entry.acceptsKeys());
        QCOMPARE(entry.prompt(), QStringLiteral("Enter your 4-digit PIN"));
        // The next failure counts on from what stayed.
        QCOMPARE(rig.lockout->recordFailedPinAttempt(ann).attempts, attempts + 1);
    }

    // Missing or null members are the empty ones; a count with no lock
    // stays.
    void sparseStoredValueKeepsWhatItHas_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("locked");
        QTest::newRow("count only") << QStringLiteral(R"({"attempts":3})") << 3 << false;
        // A null count reads as 0 and does not cancel the lock: the lock rests on its time alone,
        // not on the count having reached five.
        QTest::newRow("null count, a lock") << QStringLiteral(R"({"attempts":null,"lockedUntil":"2026-03-05T09:00:20.000"})")
                                            << 0 << true;
        QTest::newRow("empty object") << QStringLiteral("{}") << 0 << false;
    }

    void sparseStoredValueKeepsWhatItHas()
    {
        QFETCH(QString, stored);
        QFETCH(int, attempts);
        QFETCH(bool, locked);
        Rig rig;
        rig.db->setMeta(DeviceSettings::pinLockoutKey(ann), stored);
        const PinLockoutState state = rig.lockout->getPinLockoutState(ann);
        QCOMPARE(state.attempts, attempts);
        QCOMPARE(rig.lockout->isLocked(state), locked);
    }

    void lockSurvivesARestart()
    {
        Rig rig;
        for (int i = 0; i < 5; ++i)
            rig.lockout->recordFailedPinAttempt(ann);
        // Time passes before the store is reopened, so the stored end time must be used;
        // restarting the 30 seconds would show 30.
        rig.advanceMs(12400);
        rig.reopen();
        PinEntry entry(*rig.lockout);
        entry.select(ann);
        // 17.6 s left: 17 shown, neither 30 nor 0.
        QCOMPARE(entry.lockSeconds(), 17);
        QVERIFY(!entry.acceptsKeys());
        QVERIFY(!entry.padEnabled());
        QCOMPARE(entry.prompt(), QStringLiteral("Too many wrong attempts — try again in 17s"));
    }

    void locksArePerAccount()
    {
        Rig rig;
        for (int i = 0; i < 5; ++i)
            rig.lockout->recordFailedPinAttempt(ann);
        PinEntry entry(*rig.lockout);
        entry.select(bode);
        QVERIFY(entry.acceptsKeys());
        QCOMPARE(rig.lockout->getPinLockoutState(bode).attempts, 0);
        entry.select(ann);
        QVERIFY(!entry.acceptsKeys());
    }

    void padCountsDownAndWorksAgainAtZero()
    {
        Rig rig;
        PinEntry entry(*rig.lockout);
        entry.select(ann);
        // Four failures, one short of the lock: the pad must show the error and empty its dots but
        // stay usable.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(typePin(entry, QStringLiteral("0000")).has_value());
            const PinLockoutState state = entry.failed();
            QCOMPARE(entry.failureMessage(state), QStringLiteral("Wrong PIN. Try again."));
            QVERIFY(entry.error());
            QCOMPARE(entry.filled(), 0);
            // Removes the mark, so that the error seen in the next round comes from that round's
            // own failure.
            entry.clearError();
        }
        QVERIFY(typePin(entry, QStringLiteral("0000")).has_value());
        const PinLockoutState state = entry.failed();
        QCOMPARE(entry.lockSeconds(), 30);
        QCOMPARE(entry.failureMessage(state), QStringLiteral("Too many wrong attempts. Try again in 30s."));
        // A moment later the whole seconds left are 29, truncated.
        rig.advanceMs(250);
        // The message is worked out from the state's end time and the clock at the call: 29.75 s
        // left reads as 29, although the pad has not been selected again.
        QCOMPARE(entry.failureMessage(state), QStringLiteral("Too many wrong attempts. Try again in 29s."));
        entry.select(ann);
        QCOMPARE(entry.lockSeconds(), 29);
        QVERIFY(!entry.padEnabled());
        // Keys are ignored while locked.
        QVERIFY(!typePin(entry, QStringLiteral("1234")).has_value());
        QCOMPARE(entry.filled(), 0);
        int ticks = 0;
        // A tick lowers the pad's own number by one and returns whether any is left. From 29, the
        // calls reaching 28 down to 1 return true, which makes 28, and the one reaching 0 returns
        // false. The Rig's clock does not move meanwhile, so the countdown depends on the calls
        // alone.
        while (entry.tick())
            ++ticks;
        QCOMPARE(ticks, 28);
        QCOMPARE(entry.lockSeconds(), 0);
        QVERIFY(entry.padEnabled());
        QVERIFY(entry.acceptsKeys());
        QCOMPARE(entry.prompt(), QStringLiteral("Enter your 4-digit PIN"));
        // Ticks after zero stay at zero.
        QVERIFY(!entry.tick());
        QCOMPARE(entry.lockSeconds(), 0);
    }

    void keys_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("filled");
        // Empty when the keys never complete a PIN; the test then also expects that no check is
        // running.
        QTest::addColumn<QString>("completed");
        QTest::newRow("three digits") << QStringList{"1", "2", "3"} << 3 << QString();
        QTest::newRow("four digits complete") << QStringList{"1", "2", "3", "4"} << 4 << QStringLiteral("1234");
        QTest::newRow("backspace on empty") << QStringList{"backspace", "7"} << 1 << QString();
        QTest::newRow("backspace removes the last")
            << QStringList{"1", "2", "backspace", "5", "6", "7"} << 4 << QStringLiteral("1567");
        // A key must be exactly one character from 0 to 9. U+0661 is a digit in Unicode, which
        // QChar::isDigit would accept, yet the pad ignores it; just the 9 counts.
        QTest::newRow("triple zero and stray text ignored")
            << QStringList{"000", "x", "12", "\u0661", "9"} << 1 << QString();
        // Once four digits are typed the check runs; nothing more is taken,
        // not even a backspace, until it ends.
        QTest::newRow("fifth key and backspace ignored while checking")
            << QStringList{"4", "3", "2", "1", "9", "backspace"} << 4 << QStringLiteral("4321");
    }

    void keys()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, filled);
        QFETCH(QString, completed);
        Rig rig;
        PinEntry entry(*rig.lockout);
        entry.select(ann);
        // A list and not a single value, so that a PIN handed out twice would be noticed.
        QStringList done;
        for (const QString &key : keys) {
            if (const auto pin = entry.handleKey(key))
                done.append(*pin);
        }
        QCOMPARE(entry.filled(), filled);
        QCOMPARE(done, completed.isEmpty() ? QStringList() : QStringList{completed});
        QCOMPARE(entry.checking(), !completed.isEmpty());
    }

    // A pad without an account ignores keys, both before the first select and after one with a
    // null id.
    void noCounterTakesNoKeys()
    {
        Rig rig;
        PinEntry entry(*rig.lockout);
        QVERIFY(!entry.handleKey(QStringLiteral("1")).has_value());
        entry.select(QString());
        QVERIFY(!typePin(entry, QStringLiteral("1234")).has_value());
        QCOMPARE(entry.filled(), 0);
    }

    void everyFailureCountsWhileChecksOverlap()
    {
        // Eight PINs typed as fast as the pad allows, each refused: every one
        // is counted, because a new PIN cannot start while one is checked.
        Rig rig;
        PinEntry entry(*rig.lockout);
        entry.select(ann);
        int checks = 0;
        int lastAttempts = 0;
        for (int round = 0; round < 8; ++round) {
            if (typePin(entry, QStringLiteral("9999")).has_value()) {
                ++checks;
                // A second PIN typed while this one is still being checked.
                QVERIFY(!typePin(entry, QStringLiteral("8888")).has_value());
                lastAttempts = entry.failed().attempts;
            }
            // Longer than the 30-second lock. From the fifth failure on the pad is locked after
            // each round, and without this step and the new select the sixth PIN could not be
            // typed.
            rig.advanceMs(31000);
            entry.select(ann);
        }
        // Guards the loop: if the pad refused a round, the if would skip it silently and fewer
        // failures would be counted.
        QCOMPARE(checks, 8);
        QCOMPARE(lastAttempts, 8);
        QCOMPARE(rig.lockout->getPinLockoutState(ann).attempts, 8);
    }

    void failureCountsAgainstTheAccountItWasTypedFor()
    {
        // The person switches account while the PIN is being checked: the
        // failure belongs to the first account, and the second one's pad
        // is left as it is.
        Rig rig;
        PinEntry entry(*rig.lockout);
        entry.select(ann);
        QVERIFY(typePin(entry, QStringLiteral("1111")).has_value());
        entry.select(bode);
        // Charged to the account that was selected when the PIN was completed, not to the one
        // selected now.
        entry.failed();
        QCOMPARE(rig.lockout->getPinLockoutState(ann).attempts, 1);
        QCOMPARE(rig.lockout->getPinLockoutState(bode).attempts, 0);
        QVERIFY(!entry.error());
        QVERIFY(entry.acceptsKeys());
    }

    void interruptedCheckCountsNothing()
    {
        Rig rig;
        PinEntry entry(*rig.lockout);
        entry.select(ann);
        QVERIFY(typePin(entry, QStringLiteral("1111")).has_value());
        entry.interrupted();
        QVERIFY(entry.error());
        QCOMPARE(entry.filled(), 0);
        QVERIFY(entry.acceptsKeys());
        // No entry at all, not even one with a zero count: an interrupted check says nothing about
        // the PIN, so the store is not touched.
        QCOMPARE(rig.stored(ann), std::nullopt);
    }

    void failedWriteDoesNotJamThePad()
    {
        Rig rig;
        PinEntry entry(*rig.lockout);
        entry.select(ann);
        QVERIFY(typePin(entry, QStringLiteral("1111")).has_value());
        // Storing the count fails (the disk is full, say); reading works.
        AppDatabaseTestAccess(*rig.db).exec(QStringLiteral(
            "CREATE TRIGGER refuse_meta BEFORE INSERT ON app_meta BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        bool threw = false;
        // The store's error passes through failed to the caller. The pad must still leave its
        // checking state on the way out, or it would ignore keys from then on.
        try {
            entry.failed();
        } catch (const std::exception &) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(!entry.checking());
        QVERIFY(entry.acceptsKeys());
    }

    void restorePadSharesTheAccountsCounter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("lockoutId");
        QTest::newRow("same number") << "08031112222" << "user-ann";
        QTest::newRow("country code") << "+234 803 111 2222" << "user-ann";
        // Two accounts have this number, one stored with 0 and one with 234. The inactive one
        // comes first in the list, so taking the first match would give the wrong counter.
        QTest::newRow("inactive skipped for the active one") << "08035556666" << "user-bode";
        // The fallback id is built from the number without its spaces and leading 0, so other
        // spellings of one number can share a counter.
        QTest::newRow("no account here") << "0809 000 1111" << "phone_8090001111";
    }

    void restorePadSharesTheAccountsCounter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, lockoutId);
        const QList<AppUser> accounts{account(ann, QStringLiteral("08031112222")),
                                      account(QStringLiteral("user-old"), QStringLiteral("08035556666"), false),
                                      account(bode, QStringLiteral("2348035556666"))};
        QCOMPARE(PinLockout::lockoutIdForPhone(typed, accounts), lockoutId);
    }

    void failuresOnBothPadsAddUp()
    {
        Rig rig;
        const QList<AppUser> accounts{account(ann, QStringLiteral("08031112222"))};
        PinEntry signIn(*rig.lockout);
        // Two pads on one PinLockout. Neither keeps the count itself, so three failures on one and
        // two on the other make five.
        PinEntry restore(*rig.lockout);
        signIn.select(ann);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(typePin(signIn, QStringLiteral("1111")).has_value());
            signIn.failed();
        }
        // Typed with the country code but stored with a leading 0; both lead to the same account
        // and so to the counter the sign-in pad used.
        restore.select(PinLockout::lockoutIdForPhone(QStringLiteral("+2348031112222"), accounts));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(typePin(restore, QStringLiteral("2222")).has_value());
            restore.failed();
        }
        QVERIFY(restore.isLocked());
        // The sign-in pad, opened again, is locked by the restore pad's
        // failures too.
        signIn.select(ann);
        // The clock has not moved since the fifth failure, so the full 30 seconds are left.
        QCOMPARE(signIn.lockSeconds(), 30);
        QVERIFY(!signIn.acceptsKeys());
        // A number with no account here still locks on its own counter.
        PinEntry stranger(*rig.lockout);
        stranger.select(PinLockout::lockoutIdForPhone(QStringLiteral("08090001111"), accounts));
        for (int i = 0; i < 5; ++i) {
            QVERIFY(typePin(stranger, QStringLiteral("3333")).has_value());
            stranger.failed();
        }
        QVERIFY(stranger.isLocked());
        // Still the three and two from before: the stranger's five failures went to the counter of
        // the phone number.
        QCOMPARE(rig.lockout->getPinLockoutState(ann).attempts, 5);
    }
};

// Runs on a QCoreApplication, without a display: PinEntry is used here without any widget.
QTEST_GUILESS_MAIN(TestPinLockout)
#include "tst_pin_lockout.moc"
