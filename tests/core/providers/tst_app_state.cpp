/*
 * Checks how the application's sign-in state follows the rows in a store. Each test seeds
 * business, user, session and mode-choice rows, builds an AppStateNotifier over the same store,
 * lets init() or start() load them, then compares state(), the signal counts and the rows left
 * behind. Seeding comes before the load, because the state shows what the load found; later writes
 * show only after refreshUser(). A store with an unreadable file drives the failing paths, where
 * the load settles quietly but writes throw to the caller.
 */
#include "core/providers/app_state.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "support/account_rows.h"
#include "support/store_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

Business makeBusiness()
{
    return accounts::business();
}

// The defaults give an active manager, so a test spells out a role or the active flag only where
// it matters.
AppUser makeUser(const QString &id, UserRole role = UserRole::manager, bool active = true)
{
    return accounts::user(id, role, active);
}

// A store whose file cannot be opened.
struct BrokenStore
{
    // Declared before the store, whose path is taken from it: members are built in this order and
    // destroyed in reverse, so the store goes before its directory is removed.
    QTemporaryDir dir;
    AppDatabase store{dir.filePath(QStringLiteral("tovra.db"))};
    BrokenStore() { QVERIFY(accounts::writeGarbage(store.filePath())); }
};

} // namespace

class TestAppState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initSettlesOnTheStoredFacts_data()
    {
        QTest::addColumn<bool>("withBusiness");
        QTest::addColumn<QString>("sessionUser"); // empty: no session row
        QTest::addColumn<QString>("modeChoice");  // empty: none chosen
        // The AuthStatus value travels as an int and is cast back in the test.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sessionKept");
        QTest::addColumn<bool>("hasUser");

        const int needs = int(AuthStatus::needsBusiness), unauth = int(AuthStatus::unauthenticated),
                  auth = int(AuthStatus::authenticated);
        QTest::newRow("empty computer") << false << QString() << QString() << needs << false << false;
        QTest::newRow("mode chosen, no business") << false << QString() << QStringLiteral("connect") << needs << false << false;
        // u-good is a stored, active account, yet no user is loaded: without a business the load
        // stops at needsBusiness and leaves the session row for later.
        QTest::newRow("session without a business stays") << false << QStringLiteral("u-good") << QString() << needs << true << false;
        QTest::newRow("business, nobody signed in") << true << QString() << QStringLiteral("business") << unauth << false << false;
        // With a business present, a session that leads to no usable account is deleted by the
        // load, here because u-gone is never saved and in the next row because u-off is inactive.
        QTest::newRow("session of a missing user") << true << QStringLiteral("u-gone") << QString() << unauth << false << false;
        QTest::newRow("session of an inactive user") << true << QStringLiteral("u-off") << QString() << unauth << false << false;
        QTest::newRow("good session") << true << QStringLiteral("u-good") << QStringLiteral("business") << auth << true << true;
    }

    void initSettlesOnTheStoredFacts()
    {
        QFETCH(bool, withBusiness);
        QFETCH(QString, sessionUser);
        QFETCH(QString, modeChoice);
        QFETCH(int, status);
        QFETCH(bool, sessionKept);
        QFETCH(bool, hasUser);

        StoreFixture f;
        if (withBusiness)
            f.db->saveBusiness(makeBusiness());
        // Both accounts are saved for every row, so the session row alone decides which one the
        // load finds.
        f.db->saveUser(makeUser(QStringLiteral("u-good")));
        f.db->saveUser(makeUser(QStringLiteral("u-off"), UserRole::manager, false));
        if (!sessionUser.isEmpty())
            f.db->setSession(sessionUser);
        if (!modeChoice.isEmpty())
            f.db->setMeta(QStringLiteral("app_mode_choice"), modeChoice);

        AppStateNotifier notifier(*f.db);
        QCOMPARE(notifier.state().status, AuthStatus::loading);
        // The spies are attached after construction and before init(), so the counts of 1 below
        // mean that the whole load is published in one step, not field by field.
        QSignalSpy changed(&notifier, &AppStateNotifier::changed);
        QSignalSpy statusChanged(&notifier, &AppStateNotifier::statusChanged);
        notifier.init();

        const AppState &s = notifier.state();
        // Names are compared rather than numbers, so that a mismatch prints readable statuses.
        QCOMPARE(authStatusName(s.status), authStatusName(AuthStatus(status)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(statusChanged.count(), 1);
        QCOMPARE(f.db->getSessionUserId().has_value(), sessionKept);
        QCOMPARE(s.user.has_value(), hasUser);
        if (hasUser)
            QCOMPARE(s.user->id, sessionUser);
        QCOMPARE(s.business.has_value(), withBusiness);
        QCOMPARE(s.appModeChoice.value_or(QString()), modeChoice);
    }

    void aFailingLoadEndsInNeedsBusinessWithNothingElse()
    {
        BrokenStore broken;
        AppStateNotifier notifier(broken.store);
        // init() lets no exception out: the read error ends as a settled status, not as a state
        // stuck in loading.
        notifier.init();
        QCOMPARE(notifier.state().status, AuthStatus::needsBusiness);
        QVERIFY(!notifier.state().appModeChoice);
        QVERIFY(!notifier.state().business);
        QVERIFY(!notifier.state().user);
    }

    void startLoadsOnTheEventLoop()
    {
        StoreFixture f;
        f.db->saveBusiness(makeBusiness());
        AppStateNotifier notifier(*f.db);
        notifier.start();
        // start() returns before anything is read. QTRY_COMPARE then runs the event loop, where
        // the load finds a business but no session.
        QCOMPARE(notifier.state().status, AuthStatus::loading);
        QTRY_COMPARE(notifier.state().status, AuthStatus::unauthenticated);
    }

    void refreshUserFollowsTheStoredAccount()
    {
        StoreFixture f;
        f.db->saveBusiness(makeBusiness());
        AppUser user = makeUser(QStringLiteral("u-1"), UserRole::cashier);
        f.db->saveUser(user);
        f.db->setSession(user.id);
        AppStateNotifier notifier(*f.db);
        notifier.init();
        QCOMPARE(notifier.state().status, AuthStatus::authenticated);
        // Created after init(), so the change from loading to authenticated is not counted.
        QSignalSpy statusChanged(&notifier, &AppStateNotifier::statusChanged);

        // A changed role and permission set shows, the status stays.
        user.role = UserRole::manager;
        user.permissions = {PermissionKey::viewReports};
        f.db->saveUser(user);
        // The notifier holds its own copy of the user, so the saved role and permissions reach it
        // only through this call.
        notifier.refreshUser();
        QCOMPARE(notifier.state().status, AuthStatus::authenticated);
        QCOMPARE(notifier.state().user->role, UserRole::manager);
        QCOMPARE(notifier.state().user->permissions, QStringList{PermissionKey::viewReports});
        QCOMPARE(statusChanged.count(), 0);

        // A deactivated account is signed out here and on the next start.
        user.isActive = false;
        f.db->saveUser(user);
        notifier.refreshUser();
        QCOMPARE(notifier.state().status, AuthStatus::unauthenticated);
        QVERIFY(!notifier.state().user);
        // Signing out drops the user and the session row but keeps the business, which is why the
        // status is unauthenticated and not needsBusiness.
        QVERIFY(notifier.state().business);
        QVERIFY(!f.db->getSessionUserId());
        QCOMPARE(statusChanged.count(), 1);
    }

    void refreshUserLeavesTheStateWhenTheAccountIsGone()
    {
        StoreFixture f;
        f.db->saveBusiness(makeBusiness());
        f.db->saveUser(makeUser(QStringLiteral("u-1")));
        f.db->setSession(QStringLiteral("u-1"));
        AppStateNotifier notifier(*f.db);
        notifier.init();
        // The rows are removed by direct SQL, past the store's own operations. Unlike an inactive
        // account, a missing one does not sign the user out: refreshUser() keeps the old copy and
        // emits nothing.
        AppDatabaseTestAccess(*f.db).exec(QStringLiteral("DELETE FROM users"));
        QSignalSpy changed(&notifier, &AppStateNotifier::changed);
        notifier.refreshUser();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(notifier.state().status, AuthStatus::authenticated);
        QCOMPARE(notifier.state().user->id, QStringLiteral("u-1"));
    }

    void signInWritesTheSessionAndKeepsTheModeChoice()
    {
        StoreFixture f;
        f.db->saveBusiness(makeBusiness());
        f.db->setMeta(QStringLiteral("app_mode_choice"), QStringLiteral("business"));
        const AppUser user = makeUser(f.ownerId, UserRole::owner);
        f.db->saveUser(user);
        AppStateNotifier notifier(*f.db);
        notifier.init();
        QCOMPARE(notifier.state().status, AuthStatus::unauthenticated);

        // signIn() returns a task, and waitTask runs it to its end, so the state and the session
        // row can both be checked straight after.
        waitTask(notifier.signIn(user, makeBusiness()));
        QCOMPARE(notifier.state().status, AuthStatus::authenticated);
        QCOMPARE(notifier.state().user->id, f.ownerId);
        // signIn() is given only a user and a business; the choice read by init() has to be
        // carried over into the new state.
        QCOMPARE(notifier.state().appModeChoice, std::optional<QString>(QStringLiteral("business")));
        QCOMPARE(f.db->getSessionUserId(), std::optional<QString>(f.ownerId));

        // The next start finds the same user signed in without a PIN.
        AppStateNotifier next(*f.db);
        next.init();
        QCOMPARE(next.state().status, AuthStatus::authenticated);
        QCOMPARE(next.state().user->id, f.ownerId);
    }

    void aFailedWriteLeavesTheStateAndReachesTheCaller()
    {
        BrokenStore broken;
        AppStateNotifier notifier(broken.store);
        notifier.init();
        QSignalSpy changed(&notifier, &AppStateNotifier::changed);

        // setAppModeChoice() throws directly, while the error of signIn() comes out through
        // waitTask. No changed signal may follow either, so a state that was never stored is not
        // shown.
        QVERIFY_THROWS_EXCEPTION(std::exception, notifier.setAppModeChoice(QStringLiteral("business")));
        QVERIFY_THROWS_EXCEPTION(std::exception, waitTask(notifier.signIn(makeUser(QStringLiteral("u-1")), makeBusiness())));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(notifier.state().status, AuthStatus::needsBusiness);
    }

    void setAppModeChoiceStoresAndApplies()
    {
        StoreFixture f;
        AppStateNotifier notifier(*f.db);
        notifier.init();
        notifier.setAppModeChoice(QStringLiteral("connect"));
        // A mode choice alone does not move the status, since there is still no business in the
        // store.
        QCOMPARE(notifier.state().status, AuthStatus::needsBusiness);
        QCOMPARE(notifier.state().appModeChoice, std::optional<QString>(QStringLiteral("connect")));
        QCOMPARE(f.db->getMeta(QStringLiteral("app_mode_choice")), std::optional<QString>(QStringLiteral("connect")));
    }

    void copyWithReplacesOnlyWhatIsGiven()
    {
        AppState s;
        s.status = AuthStatus::authenticated;
        s.user = makeUser(QStringLiteral("u-1"));
        s.appModeChoice = QStringLiteral("business");
        // An absent argument means keep the current value, so the status stays authenticated while
        // the business, empty in s, is filled in.
        const AppState c = s.copyWith(std::nullopt, makeBusiness());
        QCOMPARE(c.status, AuthStatus::authenticated);
        QCOMPARE(c.user->id, QStringLiteral("u-1"));
        QCOMPARE(c.business->id, QStringLiteral("biz-1"));
        QCOMPARE(c.appModeChoice, s.appModeChoice);
    }
};

// The guiless main still provides a core application, whose event loop the start() test needs.
QTEST_GUILESS_MAIN(TestAppState)
#include "tst_app_state.moc"
