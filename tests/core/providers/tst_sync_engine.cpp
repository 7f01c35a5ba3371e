#include "support/synced_app.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString kExpensesPath = QStringLiteral("/api/finance/expenses/");

// The engine's tests: the app with a count of the expense pushes.
struct EngineFixture : SyncedApp
{
    using SyncedApp::SyncedApp;
    void addPending(const QString &id) { addPendingExpense(id); }
    int expensePosts() const { return f.fake.requestsTo(kExpensesPath, "POST").size(); }
};

} // namespace

class TestSyncEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Nothing waiting: the tick counts, pulls and refreshes, and no retry
    // run starts.
    void nothingPendingRunsNoRetry()
    {
        EngineFixture e;
        QCOMPARE(e.f.db->getPendingSyncCount(e.f.bizId), 0);
        QSignalSpy pushes(e.engine.get(), &SyncEngine::pushFinished);
        QSignalSpy pulls(e.engine.get(), &SyncEngine::pullFinished);
        e.engine->runNow();
        QTRY_COMPARE(pulls.size(), 1);
        QTRY_VERIFY(e.settled());
        QCOMPARE(pushes.size(), 0);
        QCOMPARE(e.expensePosts(), 0);
    }

    // Rows waiting: one run pushes them; a tick while it goes starts no
    // second one.
    void pendingRowsGiveOneRunAndATickDuringItSkips()
    {
        EngineFixture e;
        e.addPending(QStringLiteral("exp-1"));
        e.addPending(QStringLiteral("exp-2"));
        e.f.fake.scriptReply(kExpensesPath, {.status = 201, .body = QJsonObject{{"ok", true}}, .delay = 300ms}, 2,
                             "POST");
        QSignalSpy pushes(e.engine.get(), &SyncEngine::pushFinished);

        e.engine->runNow();
        QVERIFY(e.engine->pushRunning());
        QVERIFY(e.engine->pullRunning());
        e.engine->runNow();
        e.engine->runNow();

        QTRY_COMPARE(pushes.size(), 1);
        QTRY_VERIFY(e.settled());
        QTest::qWait(100);
        QCOMPARE(pushes.size(), 1);
        const SyncResult result = pushes.at(0).at(0).value<SyncResult>();
        QCOMPARE(result.pushed, 2);
        QCOMPARE(e.expensePosts(), 2);
        QCOMPARE(e.f.db->getPendingSyncCount(e.f.bizId), 0);
    }

    // The timer ticks on its own; while a Hold lives nothing runs, and the
    // ticks come back when it goes.
    void holdStopsTicks()
    {
        EngineFixture e;
        e.engine->setInterval(50ms);
        QSignalSpy pulls(e.engine.get(), &SyncEngine::pullFinished);
        {
            auto hold = e.engine->hold();
            QVERIFY(e.engine->isHeld());
            e.engine->start();
            QVERIFY(e.engine->isStarted());
            QTest::qWait(400);
            QCOMPARE(pulls.size(), 0);
            QVERIFY(!e.engine->pullRunning());
            e.engine->runNow();
            QVERIFY(!e.engine->pullRunning());
        }
        QVERIFY(!e.engine->isHeld());
        QTRY_VERIFY(pulls.size() >= 2);
        e.engine->stop();
        QTRY_VERIFY(e.settled());
        const qsizetype afterStop = pulls.size();
        QTest::qWait(300);
        QCOMPARE(pulls.size(), afterStop);
    }

    // No business: neither the count nor the pull runs.
    void noBusinessDoesNothing()
    {
        EngineFixture e(false);
        e.f.fake.clearRequests();
        e.engine->runNow();
        QVERIFY(!e.engine->pushRunning());
        QVERIFY(!e.engine->pullRunning());
        QTest::qWait(100);
        QCOMPARE(e.f.fake.requests().size(), 0);
    }

    // A pull is followed by a fresh read of the signed-in user.
    void pullReloadsTheUser()
    {
        EngineFixture e;
        QCOMPARE(e.state->state().user->role, UserRole::owner);
        AppUser changed = *e.state->state().user;
        changed.role = UserRole::cashier;
        e.f.db->saveUser(changed);
        QSignalSpy pulls(e.engine.get(), &SyncEngine::pullFinished);
        e.engine->runNow();
        QTRY_COMPARE(pulls.size(), 1);
        QTRY_COMPARE(e.state->state().user->role, UserRole::cashier);
    }

    // A dead cloud session is told only when rows wait.
    void expiredSessionIsToldOnlyWithRowsWaiting()
    {
        EngineFixture e;
        e.f.fake.expireAccessTokens();
        e.f.fake.revokeRefreshTokens();
        QSignalSpy expired(e.engine.get(), &SyncEngine::sessionExpired);
        e.engine->runNow();
        QTRY_VERIFY(e.settled());
        QCOMPARE(expired.size(), 0);

        e.addPending(QStringLiteral("exp-1"));
        e.engine->runNow();
        QTRY_COMPARE(expired.size(), 1);
        QTRY_VERIFY(e.settled());
        QCOMPARE(e.f.db->getPendingSyncCount(e.f.bizId), 1);
    }

    // Sync Now waits for a background run that is going, then runs once
    // more for what is left; held, it answers skipped.
    void syncNowWaitsForTheRunningOne()
    {
        EngineFixture e;
        e.addPending(QStringLiteral("exp-1"));
        e.f.fake.scriptReply(kExpensesPath, {.status = 201, .body = QJsonObject{{"ok", true}}, .delay = 300ms}, 1,
                             "POST");
        QSignalSpy pushes(e.engine.get(), &SyncEngine::pushFinished);
        e.engine->runNow();
        QVERIFY(e.engine->pushRunning());
        const SyncResult result = waitTask(e.engine->syncNow());
        QVERIFY(!result.skipped);
        QCOMPARE(result.pushed, 0); // the background run took the row
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(e.expensePosts(), 1);

        auto hold = e.engine->hold();
        QVERIFY(waitTask(e.engine->syncNow()).skipped);
    }
};

QTEST_GUILESS_MAIN(TestSyncEngine)
#include "tst_sync_engine.moc"
