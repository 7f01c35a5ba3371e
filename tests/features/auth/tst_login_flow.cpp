/*
 * Drives a LoginFlow through phone lookup, PIN checks, lock-out and restore, over a store and a
 * fake service that StoreFixture supplies. Each case builds its own Login, which joins the
 * fixture, the app state, a clock set by hand and the flow, and records the toasts the flow
 * raises. A case first prepares the store and the fake, then has the flow read the accounts,
 * enters a phone number and digits, and waits for the check or restore task. It then compares
 * toasts, sign-in state, stored attempt counters and the requests that reached the fake. Accounts
 * must be stored before the flow loads them, and a new flow needs its account selected again.
 */
#include "core/api/api_client.h"
#include "core/providers/app_state.h"
#include "core/storage/app_database.h"
#include "features/auth/login_flow.h"
#include "core/storage/sync_result.h"
#include "shared/models/business.h"
#include "support/store_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Differs from the service's 1234, so the outcome of a check shows which of the two PINs decided
// it.
const QString kLocalPin = QStringLiteral("4321");
const QString kOtherBiz = QStringLiteral("biz-other");

// The rules of the sign-in screen over a real store and the fake service,
// which knows the owner (08030000001, PIN 1234) of its demo business.
struct Login
{
    // The order of these members matters: state is built from *f.db, and destruction runs in
    // reverse, so the flow goes before the clock, the state and the store it was given.
    StoreFixture f;
    AppStateNotifier state{*f.db};
    // Time moves only when a test changes this value, so a 30 second lock can be run through
    // without waiting.
    DateTime now = DateTime::fromLocal(2026, 3, 1, 10, 0);
    std::unique_ptr<LoginFlow> flow;
    QStringList toasts;
    // The last toast's text as it reads when the toast comes up.
    std::function<QString()> lastSource;

    // The business is stored first, so the accounts built below belong to the business of this
    // computer. The restore test deletes it again to get an empty one.
    Login()
    {
        f.db->saveBusiness(business());
        makeFlow();
    }

    // Puts a new flow over the same store and state, which also serves as a restart: what the old
    // flow held in memory is gone, what was stored stays. A null client means the fixture's own.
    // The toasts are not cleared, so they add up across flows.
    void makeFlow(ApiClient *client = nullptr)
    {
        // The clock is read through `this` at each call, so a later change to `now` is seen. Both
        // callbacks hold `this`, so a Login has to stay where it was built.
        flow = std::make_unique<LoginFlow>(*f.db, client ? *client : *f.api, state, [this] { return now; });
        // The message arrives as a function, not as text. It is read once here for the list and
        // kept, so a test can move the clock and read it again.
        flow->setNotify([this](const std::function<QString()> &message, ToastType) {
            toasts.append(message());
            lastSource = message;
        });
    }

    Business business() const { return Business::fromJson(f.fake.business()); }

    // Builds the account in memory only; the caller saves it. An empty `pin` gives an account
    // without a credential on this computer. The fixed creation time is the same for each account,
    // so a difference in order cannot come from it.
    AppUser account(const QString &id, const QString &name, const QString &phone, const QString &pin,
                    UserRole role = UserRole::cashier, bool active = true) const
    {
        AppUser user;
        user.id = id;
        user.bizId = f.bizId;
        user.name = name;
        user.phone = phone;
        user.pin = pin;
        user.role = role;
        user.isActive = active;
        user.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        return user;
    }

    // The owner as the service knows it, stored here with `pin`.
    void storeOwner(const QString &pin)
    {
        // Id and phone match the service's owner, while the PIN may differ from it: kLocalPin lets
        // the stored hash decide, an empty one leaves the decision to the service.
        f.db->saveUser(account(f.ownerId, QStringLiteral("Demo Owner"), StoreFixture::ownerPhone, pin, UserRole::owner));
    }

    // Reads the accounts again, so call it after the store was changed and after makeFlow. A
    // failed check in here marks the test as failed but leaves only this helper.
    void selectOwner()
    {
        flow->loadAccounts();
        flow->setPhoneText(StoreFixture::ownerPhone);
        flow->lookupPhone();
        QVERIFY(flow->selected());
        QCOMPARE(flow->selected()->id, f.ownerId);
    }

    // Types four digits on the sign-in pad and runs their check.
    bool typeAndCheck(const QString &pin)
    {
        // Each key overwrites the result, so only the answer to the last digit counts: for "1234"
        // that is what handleKey returns for "4".
        std::optional<QString> typed;
        for (const QChar digit : pin)
            typed = flow->handleKey(QString(digit));
        // A locked pad hands back no PIN, and then no check runs. False therefore means either a
        // refused PIN or a pad that took no keys; tests that need the difference look at the
        // attempts or the lock.
        if (!typed)
            return false;
        return waitTask(flow->check(*typed));
    }

    // Returns what the restore pad gave for the last digit and starts nothing, so a caller can
    // also use it to see that a locked pad yields no PIN.
    std::optional<QString> typeRestore(const QString &pin)
    {
        std::optional<QString> typed;
        for (const QChar digit : pin)
            typed = flow->handleRestorePinKey(QString(digit));
        return typed;
    }

    // Walks the whole restore path from the start, so it can be called several times in a row. An
    // empty `confirm` fits only cases where no unsent records are waiting, since those make the
    // flow ask first.
    bool restore(const QString &phone, const QString &pin, LoginFlow::ConfirmDiscard confirm = {})
    {
        flow->loadAccounts();
        flow->startRestore();
        flow->setRestorePhoneText(phone);
        flow->restorePhoneNext();
        const auto typed = typeRestore(pin);
        if (!typed)
            return false;
        return waitTask(flow->doRestore(*typed, std::move(confirm)), std::chrono::seconds(60));
    }

    // Reads through a new PinLockout over the same store, so the number is the stored one and not
    // something the flow keeps in memory.
    int attempts(const QString &id) const
    {
        PinLockout lockout(*f.db);
        return lockout.getPinLockoutState(id).attempts;
    }

    // Writes the row straight into the table, past the store's own save methods. `synced` 0 makes
    // it count as not yet sent, and `bizId` may name a business other than the service's.
    void insertPendingSale(const QString &id, const QString &bizId)
    {
        f.sql().insert(QStringLiteral("sales"), QJsonObject{
                                                    {QStringLiteral("id"), id},
                                                    {QStringLiteral("biz_id"), bizId},
                                                    {QStringLiteral("ref"), QStringLiteral("QV1")},
                                                    {QStringLiteral("staff_id"), QStringLiteral("u-1")},
                                                    {QStringLiteral("synced"), 0},
                                                    {QStringLiteral("created_at"),
                                                     QStringLiteral("2025-03-05T09:07:00.000")},
                                                });
    }

    // A table name cannot be bound as a parameter, so it is pasted into the statement; pass fixed
    // names only.
    int count(const QString &table)
    {
        return f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    // restoreRunning is asked of the class and not of one flow, so a restore left running by one
    // case would still be seen by the next.
    void waitForRestores()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!LoginFlow::restoreRunning(), 30000);
    }
};

// The same words stand as `reload` in checkPaths_data. checkPaths compares its toast with this
// text to recognise those rows, so the two must be changed together.
QString reloadText()
{
    return QStringLiteral("This device needs to reload this account — click \"Restore Account\" below.");
}

} // namespace

// Qt Test runs the private slots one by one; a slot whose name ends in _data fills the table for
// the slot it is named after, which then runs once per row.
class TestLoginFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first four rows hold the same ten digits, 8051234567, as Ada's stored "0805 123 4567";
    // they differ in prefix and blanks only. A row with both `found` and `toast` empty expects the
    // field error instead.
    void phoneLookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("toast");
        QTest::newRow("leading 0") << "08051234567" << "u-ada" << "";
        QTest::newRow("country code with plus and blanks") << "+234 805 123 4567" << "u-ada" << "";
        QTest::newRow("country code") << "2348051234567" << "u-ada" << "";
        QTest::newRow("bare ten digits") << "8051234567" << "u-ada" << "";
        QTest::newRow("inactive account skipped for the active one") << "08059999999" << "u-zed" << "";
        QTest::newRow("two active accounts: the first in the store's order") << "08057777777" << "u-amy" << "";
        // 805123456 is one digit short, so the input itself is refused with a toast. The next row
        // is a well-formed number that no account has, which raises no toast but marks the field.
        QTest::newRow("nine digits") << "805123456" << "" << "Enter a valid phone number";
        QTest::newRow("unknown number") << "08050000000" << "" << "";
    }

    void phoneLookup()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        QFETCH(QString, toast);
        Login l;
        // Stored with blanks, so a match needs the stored number brought to the same form as the
        // typed one.
        l.f.db->saveUser(l.account(QStringLiteral("u-ada"), QStringLiteral("Ada Obi"), QStringLiteral("0805 123 4567"),
                                   kLocalPin));
        l.f.db->saveUser(l.account(QStringLiteral("u-ann"), QStringLiteral("Ann"), QStringLiteral("08059999999"),
                                   kLocalPin, UserRole::owner, false));
        l.f.db->saveUser(l.account(QStringLiteral("u-zed"), QStringLiteral("Zed"), QStringLiteral("08059999999"),
                                   kLocalPin));
        // The store lists managers before cashiers.
        l.f.db->saveUser(l.account(QStringLiteral("u-bob"), QStringLiteral("Bob"), QStringLiteral("08057777777"),
                                   kLocalPin));
        // Amy is saved after Bob yet must be found first, so the choice follows the store's
        // listing and not the order of saving.
        l.f.db->saveUser(l.account(QStringLiteral("u-amy"), QStringLiteral("Amy"), QStringLiteral("08057777777"),
                                   kLocalPin, UserRole::manager));
        l.flow->loadAccounts();
        l.flow->setPhoneText(typed);
        l.flow->lookupPhone();

        // value(0) gives an empty string when no toast was raised, so an empty column stands for
        // no toast.
        QCOMPARE(l.toasts.value(0), toast);
        QCOMPARE(l.flow->selected() ? l.flow->selected()->id : QString(), found);
        // Derived from the two columns: "08050000000" has neither account nor toast, so the field
        // error is expected; "805123456" has a toast, so it is not.
        const bool notFound = found.isEmpty() && toast.isEmpty();
        QCOMPARE(l.flow->phoneNotFound(), notFound);
        if (notFound) {
            // The next keystroke clears the field error.
            l.flow->setPhoneText(typed + QLatin1Char('1'));
            QVERIFY(!l.flow->phoneNotFound());
        }
    }

    void noAccountsShowsThePhoneStepEmpty()
    {
        Login l;
        l.flow->loadAccounts();
        QVERIFY(l.flow->accounts().isEmpty());
        // The double blank must not count as an empty word, and three words still give two
        // letters, in upper case.
        QCOMPARE(LoginFlow::initials(QStringLiteral("ada  obi okafor")), QStringLiteral("AO"));
        QCOMPARE(LoginFlow::initials(QStringLiteral("Tunde")), QStringLiteral("T"));
        QCOMPARE(LoginFlow::welcomeText(QStringLiteral("Ada Obi")), QStringLiteral("Welcome back, Ada! 👋"));
    }

    void checkPaths_data()
    {
        QTest::addColumn<QString>("storedPin");   // empty: no credential on this computer
        QTest::addColumn<QString>("storedBiz");   // empty: the account's business
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("service");         // 0 answers, 1 unreachable, 2 answers for another business,
                                                  // 3 fails (503), 4 answers but the key store
                                                  // cannot be reached
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("toast");
        // The counter stored under the owner's id after a single check, so it is 0 or 1.
        QTest::addColumn<int>("attempts");

        const QString welcome = QStringLiteral("Welcome back, Demo! 👋");
        const QString wrong = QStringLiteral("Wrong PIN. Try again.");
        const QString reload = QStringLiteral(
            "This device needs to reload this account — click \"Restore Account\" below.");
        QTest::newRow("hash match") << kLocalPin << "" << kLocalPin << 0 << true << welcome << 0;
        // The service would accept 1234, but the stored PIN is 4321. The local hash alone decides,
        // and one attempt is counted.
        QTest::newRow("hash mismatch, the service is not asked") << kLocalPin << "" << "1234" << 0 << false << wrong << 1;
        QTest::newRow("no credential, the service says yes") << "" << "" << "1234" << 0 << true << welcome << 0;
        QTest::newRow("no credential, the service says no") << "" << "" << "9999" << 0 << false << wrong << 1;
        // Only the service's refusal is a wrong PIN: a network fault never
        // counts towards a lock-out.
        QTest::newRow("no credential, the service is unreachable")
            << "" << "" << "1234" << 1 << false
            << QStringLiteral("Could not reach the server. Check your internet connection and try again.") << 0;
        QTest::newRow("no credential, the service fails") << "" << "" << "1234" << 3 << false
                                                          << QStringLiteral("Failed. Try again.") << 0;
        // The service accepts 1234 but answers with biz-other, while the account belongs to the
        // fixture's business. That counts like a wrong PIN.
        QTest::newRow("no credential, the service's business is another") << "" << "" << "1234" << 2 << false << wrong
                                                                          << 1;
        // 4321 matches the hash, but the computer's business is no longer the account's. Since the
        // PIN was right, no attempt is counted and the toast points to a restore.
        QTest::newRow("right PIN of another business's account") << kLocalPin << kOtherBiz << kLocalPin << 0 << false
                                                                  << reload << 0;
        // The computer's fault is told as such, never as a wrong PIN.
        QTest::newRow("no credential, the service says yes, the key store is unreachable")
            << "" << "" << "1234" << 4 << false << keyStoreUnreachableText() << 0;
        // Even a local match does not sign in while key store writes fail, and the right PIN is
        // not counted as an attempt.
        QTest::newRow("hash match, the key store is unreachable") << kLocalPin << "" << kLocalPin << 4 << false
                                                                 << keyStoreUnreachableText() << 0;
    }

    void checkPaths()
    {
        QFETCH(QString, storedPin);
        QFETCH(QString, storedBiz);
        QFETCH(QString, typed);
        QFETCH(int, service);
        QFETCH(bool, signedIn);
        QFETCH(QString, toast);
        QFETCH(int, attempts);

        Login l;
        l.storeOwner(storedPin);
        // Points to a local port where nothing is expected to answer; used by the rows with
        // service 1 only. Its requests do not reach the fake, which is why the check on received
        // requests below expects none for those rows.
        ApiClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:1")), l.f.keys, StoreFixture::shortTimeouts());
        if (service == 1)
            l.makeFlow(&unreachable);
        if (service == 2) {
            // Login's constructor has already stored the business under its own id, so changing
            // the fake now makes the service and this computer disagree.
            QJsonObject other = l.f.fake.business();
            other.insert(QStringLiteral("id"), kOtherBiz);
            l.f.fake.setBusiness(other);
        }
        if (service == 3)
            l.f.fake.scriptReply(QStringLiteral("/api/staff/login/pin/"), {.status = 503}, -1, "POST");
        // Switched on only after the owner was saved, so the failing writes meet the sign-in and
        // not the set-up.
        if (service == 4)
            l.f.keys->setFailWrites(true);
        // Drops what the set-up may have sent, so the later look at received requests covers the
        // sign-in alone.
        l.f.fake.clearRequests();
        l.selectOwner();
        if (!storedBiz.isEmpty()) {
            // The business of this computer changed since the accounts were read.
            Business other = l.business();
            other.id = storedBiz;
            l.f.db->saveBusiness(other);
        }

        QCOMPARE(l.typeAndCheck(typed), signedIn);
        // Exactly one toast per row, on success as well as on refusal.
        QCOMPARE(l.toasts, QStringList{toast});
        QCOMPARE(l.state.state().status == AuthStatus::authenticated, signedIn);
        QCOMPARE(l.attempts(l.f.ownerId), attempts);
        // The service is asked only for an account without a credential here.
        QCOMPARE(l.f.fake.requestsTo(QStringLiteral("/api/staff/login/pin/")).isEmpty(),
                 !storedPin.isEmpty() || service == 1);
        // The pad is free again and the typed digits are gone after a refusal.
        QVERIFY(!l.flow->pin().checking());
        // The error mark goes out by itself, so it is tested at once and then waited for with
        // QTRY_VERIFY. The reload and key store rows are left out: nothing is asserted about their
        // digits or error mark.
        if (!signedIn && toast != reloadText() && toast != keyStoreUnreachableText()) {
            QCOMPARE(l.flow->pin().filled(), 0);
            QVERIFY(l.flow->pin().error());
            QTRY_VERIFY(!l.flow->pin().error());
        }
        if (signedIn)
            QCOMPARE(l.state.state().user->id, l.f.ownerId);
        // The store never holds the digits.
        const QString stored = l.f.value(QStringLiteral("users"), l.f.ownerId, QStringLiteral("pin")).toString();
        QVERIFY(!stored.contains(typed));
    }

    // A file of an older version keeps the digits: they are still checked,
    // then replaced by their hash.
    void olderPlainPinSignsInAndIsHashed()
    {
        Login l;
        l.storeOwner(kLocalPin);
        // Written by SQL because saveUser would not leave the digits in plain form. It has to
        // happen before selectOwner, which reads the accounts.
        l.f.sql().exec(QStringLiteral("UPDATE users SET pin = ?, synced = 1 WHERE id = ?"), {kLocalPin, l.f.ownerId});
        l.selectOwner();
        // Wrong digits come first, to show that the plain value is really compared and does not
        // let any PIN in.
        QVERIFY(!l.typeAndCheck(QStringLiteral("1111")));
        QVERIFY(l.typeAndCheck(kLocalPin));
        const QString stored = l.f.value(QStringLiteral("users"), l.f.ownerId, QStringLiteral("pin")).toString();
        // The prefix belongs to the hashed form, so a leftover "4321" would fail here.
        QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    }

    // However often the service cannot be reached, the pad never locks;
    // the service's refusal still counts.
    void anUnreachableServiceNeverLocksThePad()
    {
        Login l;
        l.storeOwner(QString());
        ApiClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:1")), l.f.keys, StoreFixture::shortTimeouts());
        l.makeFlow(&unreachable);
        l.selectOwner();
        // One try more than the limit: the pad locks at the fifth counted attempt, so six tries
        // would have locked it if they counted.
        for (int i = 0; i < PinLockout::maxAttempts + 1; ++i)
            QVERIFY(!l.typeAndCheck(StoreFixture::ownerPin));
        QCOMPARE(l.attempts(l.f.ownerId), 0);
        QVERIFY(l.flow->pin().acceptsKeys());

        // Back to the client that reaches the fake. The new flow has no account selected, so the
        // owner is selected again.
        l.makeFlow();
        l.selectOwner();
        QVERIFY(!l.typeAndCheck(QStringLiteral("9999")));
        QCOMPARE(l.attempts(l.f.ownerId), 1);
    }

    // A PIN accepted by the service is kept as a credential: the next sign-in
    // works without the service.
    void serviceAcceptedPinWorksOffline()
    {
        Login l;
        l.storeOwner(QString());
        l.selectOwner();
        QVERIFY(l.typeAndCheck(StoreFixture::ownerPin));

        // This client reaches no service, so a second sign-in can succeed only through the
        // credential stored by the first.
        ApiClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:1")), l.f.keys, StoreFixture::shortTimeouts());
        l.makeFlow(&unreachable);
        l.selectOwner();
        QVERIFY(l.typeAndCheck(StoreFixture::ownerPin));
    }

    // The fifth wrong PIN locks the pad; keys are ignored until the lock
    // has run out, and while a check runs.
    void wrongPinsLockThePad()
    {
        Login l;
        l.storeOwner(kLocalPin);
        l.selectOwner();
        for (int i = 0; i < 4; ++i)
            QVERIFY(!l.typeAndCheck(QStringLiteral("1111")));
        QVERIFY(!l.flow->pin().isLocked());
        QVERIFY(!l.typeAndCheck(QStringLiteral("1111")));
        QCOMPARE(l.toasts.last(), QStringLiteral("Too many wrong attempts. Try again in 30s."));
        // Queued behind the four before it, the toast says what is left
        // when it comes up.
        l.now = l.now.addSecs(9);
        // The kept message is read again after 9 of the 30 seconds, which leaves 21.
        QCOMPARE(l.lastSource(), QStringLiteral("Too many wrong attempts. Try again in 21s."));
        // Turns the clock back, so the checks below see the full 30 seconds again.
        l.now = l.now.addSecs(-9);
        QVERIFY(l.flow->pin().isLocked());
        QCOMPARE(l.flow->pin().prompt(), QStringLiteral("Too many wrong attempts — try again in 30s"));
        QVERIFY(!l.flow->handleKey(QStringLiteral("1")));
        QCOMPARE(l.flow->pin().filled(), 0);

        // Selecting the account again after a restart shows what is left.
        l.now = l.now.addSecs(12);
        l.makeFlow();
        l.selectOwner();
        // 30 less the 12 seconds passed leaves 18. The flow is new, so the end of the lock must
        // have come from the store.
        QCOMPARE(l.flow->pin().lockSeconds(), 18);
        // 12 and 18 make exactly 30 seconds: at that very moment the lock is already over.
        l.now = l.now.addSecs(18);
        l.selectOwner();
        QVERIFY(!l.flow->pin().isLocked());
        QVERIFY(l.typeAndCheck(kLocalPin));
        QCOMPARE(l.attempts(l.f.ownerId), 0);
    }

    // A cashier's first sign-in on this computer, as the service's staff
    // list brought the account here (no PIN): keeping the hash of the PIN the
    // service confirmed is local work. The retry run that the tab shell
    // starts next sends the account nowhere, and the service still takes
    // the PIN (on this computer and on the next one).
    void firstOnlineSignInSendsTheAccountNowhere()
    {
        Login l;
        FakeService::Account cashier;
        cashier.id = QStringLiteral("u-cashier");
        cashier.name = QStringLiteral("Ada Cashier");
        cashier.phone = QStringLiteral("08023456789");
        cashier.pin = QStringLiteral("5678");
        cashier.role = QStringLiteral("cashier");
        l.f.fake.addAccount(cashier);
        // Brings the cashier in through the service's own list. The next line makes sure that no
        // PIN came along, otherwise the sign-in would not need the service.
        QVERIFY(waitTask(l.f.db->pullRecentChanges(l.f.bizId)).complete);
        QCOMPARE(l.f.value(QStringLiteral("users"), cashier.id, QStringLiteral("pin")).toString(), QString());

        // selectOwner cannot be used here, as it enters the owner's phone number.
        l.flow->loadAccounts();
        l.flow->setPhoneText(cashier.phone);
        l.flow->lookupPhone();
        QVERIFY(l.flow->selected());
        QVERIFY(l.typeAndCheck(cashier.pin));
        QCOMPARE(l.state.state().user->id, cashier.id);
        // Background work must end before the count below, or a record queued late would be
        // missed.
        QVERIFY(l.f.waitForBackground());
        // Keeping the hash must not mark the account as unsent; if it did, the count would be 1
        // and the retry would send it.
        QCOMPARE(l.f.db->getPendingSyncCount(l.f.bizId), 0);

        const SyncResult result = waitTask(l.f.db->retryPendingSync(l.f.bizId));
        QVERIFY(l.f.waitForBackground());
        QCOMPARE(result.errors, QStringList());
        QVERIFY(l.f.fake.requestsTo(QStringLiteral("/api/staff/members/add/")).isEmpty());
        // Looks at the path of each request, so a call that changes the cashier under his own id
        // is caught as well as the add call above.
        for (const auto &request : l.f.fake.requests())
            QVERIFY2(!request.path.contains(cashier.id), qPrintable(request.path));
        QCOMPARE(l.f.fake.account(cashier.id)->pin, cashier.pin);
        // Asks the service directly, past the flow and the stored hash, as a computer without the
        // credential would.
        const QJsonObject reply = waitTask(l.f.api->loginPin(cashier.phone, cashier.pin));
        QCOMPARE(reply.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(), cashier.id);
    }

    void restore_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("service");   // 0 answers, 1 unreachable, 2 no answer in time,
                                            // 3 answers but the key store cannot be reached, 4 one bad sale
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("attempts");   // of the restore phone's counter

        QTest::newRow("success") << StoreFixture::ownerPhone << "1234" << 0 << true
                                 << "Welcome back! Your business has been restored 🎉" << 0;
        QTest::newRow("phone with blanks around it") << " 08030000001 " << "1234" << 0 << true
                                                     << "Welcome back! Your business has been restored 🎉" << 0;
        // A restore that misses some sales still signs in; only the toast tells the difference.
        QTest::newRow("a sale that cannot be read") << StoreFixture::ownerPhone << "1234" << 4 << true
                                                    << "Welcome back! Not everything could be restored: some sales "
                                                       "could not be read."
                                                    << 0;
        // Of the refusals in this table only this one counts as an attempt; no answer, a time-out
        // and a failing key store leave the counter at 0.
        QTest::newRow("wrong PIN") << StoreFixture::ownerPhone << "9999" << 0 << false
                                   << "Phone or PIN not recognized." << 1;
        QTest::newRow("no answer") << StoreFixture::ownerPhone << "1234" << 1 << false
                                   << "Could not reach the server. Check your internet connection and try again."
                                   << 0;
        QTest::newRow("time-out") << StoreFixture::ownerPhone << "1234" << 2 << false
                                  << "Signed in, but this is taking too long on your current connection — try a "
                                     "stronger connection, then enter your PIN again to retry."
                                  << 0;
        QTest::newRow("key store unreachable") << StoreFixture::ownerPhone << "1234" << 3 << false
                                               << keyStoreUnreachableText() << 0;
    }

    void restore()
    {
        QFETCH(QString, phone);
        QFETCH(QString, pin);
        QFETCH(int, service);
        QFETCH(bool, restored);
        QFETCH(QString, toast);
        QFETCH(int, attempts);

        Login l;
        // A new computer: nothing stored.
        l.f.sql().exec(QStringLiteral("DELETE FROM business"));
        ApiClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:1")), l.f.keys, StoreFixture::shortTimeouts());
        if (service == 1)
            l.makeFlow(&unreachable);
        // One millisecond runs out long before a restore can finish, so the wait gives up while
        // the pull may still be running.
        if (service == 2)
            l.flow->setRestoreTimeLimit(std::chrono::milliseconds(1));
        if (service == 3)
            l.f.keys->setFailWrites(true);
        if (service == 4)
            l.f.fake.addToCollection(QStringLiteral("/api/sales/"),
                                     QJsonObject{{"id", "sale-bad"}, {"ref", "QV-9"}, {"total", "abc"},
                                                 {"type", "cash"}, {"created_at", "2025-03-05T09:07:00.000"}});
        // Must follow the deletion above: with no business stored, init ends in needsBusiness,
        // which the next line confirms before the restore starts.
        l.state.init();
        QCOMPARE(l.state.state().status, AuthStatus::needsBusiness);

        QCOMPARE(l.restore(phone, pin), restored);
        QCOMPARE(l.toasts, QStringList{toast});
        QVERIFY(!l.flow->restoring());
        // The computer started without accounts, so the counter is looked up by phone with an
        // empty account list. Where the phone belongs to a stored account, attempts are counted
        // under that account's id, as restorePadCountsTowardTheLockout shows.
        QCOMPARE(l.attempts(PinLockout::lockoutIdForPhone(phone, {})), attempts);
        if (restored) {
            QCOMPARE(l.state.state().status, AuthStatus::authenticated);
            QCOMPARE(l.state.state().user->id, l.f.ownerId);
            QCOMPARE(l.state.state().business->id, l.f.bizId);
            // Only the PIN's hash is stored.
            const QString stored = l.f.value(QStringLiteral("users"), l.f.ownerId, QStringLiteral("pin")).toString();
            QVERIFY(!stored.isEmpty() && !stored.contains(pin));
        } else {
            // Back on restore step 2 with no digit typed.
            QCOMPARE(l.flow->restoreStep(), 2);
            // The pad must be empty and free, so that the PIN can be typed again without leaving
            // the step.
            QCOMPARE(l.flow->restorePin().filled(), 0);
            QVERIFY(!l.flow->restorePin().checking());
            QVERIFY(l.state.state().status != AuthStatus::authenticated);
        }
        if (service == 2) {
            // The pull runs on after the wait gave up; no second restore
            // starts meanwhile.
            if (LoginFlow::restoreRunning()) {
                // Tried only if the pull is still running at this point; on a quick machine it may
                // have ended already, and then a second restore would be allowed.
                const auto typed = l.typeRestore(pin);
                QVERIFY(typed);
                QVERIFY(!waitTask(l.flow->doRestore(*typed, {})));
                QCOMPARE(l.toasts.last(), QStringLiteral("A restore is already running."));
            }
            // Waits in either case, so the pull does not outlive the store of this case or reach
            // into the next one.
            l.waitForRestores();
        }
    }

    // Wrong PINs on the restore pad and on the sign-in pad add up for one
    // person.
    void restorePadCountsTowardTheLockout()
    {
        Login l;
        l.storeOwner(kLocalPin);
        // Nothing waits to be sent, so the restore does not ask first.
        l.f.sql().exec(QStringLiteral("UPDATE users SET synced = 1"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!l.restore(StoreFixture::ownerPhone, QStringLiteral("9999")));
        // The restore phone matches the stored owner, so the three attempts stand under the
        // owner's id, where the sign-in pad counts too.
        QCOMPARE(l.attempts(l.f.ownerId), 3);
        l.flow->leaveRestore();
        l.selectOwner();
        // Three attempts from the restore pad and two here make five, which locks the pad.
        QVERIFY(!l.typeAndCheck(QStringLiteral("1111")));
        QVERIFY(!l.typeAndCheck(QStringLiteral("1111")));
        QVERIFY(l.flow->pin().isLocked());
        // The restore pad shows the same lock and takes no keys.
        l.flow->startRestore();
        l.flow->setRestorePhoneText(StoreFixture::ownerPhone);
        l.flow->restorePhoneNext();
        QVERIFY(l.flow->restorePin().isLocked());
        // Even the PIN the service knows yields nothing, because the locked pad hands back no
        // digits.
        QVERIFY(!l.typeRestore(StoreFixture::ownerPin));
    }

    // Crosses the answer with the owner of the records: unsent records must lead to the question
    // whether they belong to the restored business or to another one.
    void pendingRecordsAskFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("sameBusiness");
        QTest::newRow("cancel") << false << true;
        QTest::newRow("confirm") << true << true;
        QTest::newRow("another business's records, cancel") << false << false;
        QTest::newRow("another business's records, confirm") << true << false;
    }

    void pendingRecordsAskFirst()
    {
        QFETCH(bool, answer);
        QFETCH(bool, sameBusiness);
        Login l;
        // Makes this computer belong to biz-other, while the fake still answers for its own
        // business, so the restore changes the business as well.
        if (!sameBusiness) {
            Business other = l.business();
            other.id = kOtherBiz;
            l.f.db->saveBusiness(other);
        }
        const QString stored = sameBusiness ? l.f.bizId : kOtherBiz;
        // The one retry before the wipe cannot bring them up.
        l.f.fake.scriptReply(QStringLiteral("/api/sales/"), {.status = 503}, -1, "POST");
        l.insertPendingSale(QStringLiteral("s-1"), stored);
        l.insertPendingSale(QStringLiteral("s-2"), stored);

        l.f.fake.clearRequests();
        QList<int> asked;
        // Notes the count at each call, so the list shows both how often the question was asked
        // and with which number.
        const auto confirm = [&asked, answer](int count) -> QCoro::Task<bool> {
            asked.append(count);
            co_return answer;
        };
        QCOMPARE(l.restore(StoreFixture::ownerPhone, StoreFixture::ownerPin, confirm), answer);
        // A list holding the single value 2 means the question came once, for both sales together.
        QCOMPARE(asked, QList<int>{2});
        // Nothing was sent to the service and nothing was emptied before
        // the answer.
        QCOMPARE(l.count(QStringLiteral("sales")), answer ? 0 : 2);
        QCOMPARE(l.state.state().status == AuthStatus::authenticated, answer);
        if (!answer) {
            // A cancelled restore ends silently, and the PIN was not sent to the service.
            QVERIFY(l.toasts.isEmpty());
            QVERIFY(l.f.fake.requestsTo(QStringLiteral("/api/staff/login/pin/")).isEmpty());
        }
        QCOMPARE(login_text::discardMessage(2),
                 QStringLiteral("2 records on this computer have not reached the cloud yet. Restoring replaces this "
                                "computer's data with the cloud's copy, and they will be lost."));
    }
};

// QTEST_MAIN supplies main. The class is declared in a .cpp, so its generated .moc must be
// included below, after the class.
QTEST_MAIN(TestLoginFlow)
#include "tst_login_flow.moc"
