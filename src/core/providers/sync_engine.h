#pragma once

// The one background sync of the application: pushes the rows waiting in
// the retry queue and pulls the changes other computers made, at once when
// started, then every 15 seconds, and whenever the application becomes
// active again. The tab shell starts it while it is shown and stops it when
// it goes; the window owns it.
//
// A push run starts only when rows wait (one pending count per tick), and
// at most one push run and one pull are going at a time: a tick that finds
// one still going skips it (a push and a pull may overlap each other).
// After each pull the shared data lists are refreshed and the signed-in
// user is read again. Failures are logged and dropped; the next tick tries
// again.
//
// While a Hold lives (a reset, a restore), ticks and runNow() do nothing.

#include "core/storage/app_database.h"
#include "core/storage/sync_result.h"

#include <QCoro/QCoroFwd>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class ApiClient;
class AppStateNotifier;
class SharedData;
class QTimer;

class SyncEngine : public QObject
{
    Q_OBJECT

public:
    using PullResult = AppDatabase::PullResult;

    SyncEngine(AppDatabase &store, ApiClient &api, AppStateNotifier &state, QObject *parent = nullptr);
    ~SyncEngine() override;

    // The engine the application uses: the one set with setInstance(), else
    // one made on first use over the process-wide store, client and state.
    static SyncEngine &instance();
    // The caller keeps ownership; nullptr goes back to the default.
    static void setInstance(SyncEngine *engine);

    // The shared lists refreshed after every pull that ran (the window's);
    // without them only the user is read again.
    void setSharedData(SharedData *data);

    // start() runs a push and a pull at once and, on the first start, starts
    // the timer and follows the application's return to the foreground.
    // Starts and stops pair up: the engine runs while more starts than stops
    // were made (a new tab shell starts it before the old one has gone).
    // Runs already going finish on their own.
    void start();
    void stop();
    bool isStarted() const { return m_starts > 0; }
    // The period of the timer (15 seconds by default); tests shorten it.
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const;

    // Starts a push run (only when rows wait for the business) and then a
    // pull, without waiting for them; a run of a kind already going is
    // skipped. Does nothing without a business or while held. Never throws.
    void runNow();

    // The manual "Sync Now": one whole run of the retry queue for the
    // business, awaited. When a push run is going it waits for that run to
    // end and then runs a fresh one, so the answer always covers the rows
    // waiting at the press. Answers a skipped result without a business,
    // while held, or when the store itself is busy (a restore). A store
    // failure reaches the caller. An expired session is in the result; it
    // does not emit sessionExpired() (the caller asks for the PIN itself).
    QCoro::Task<SyncResult> syncNow();

    bool pushRunning() const { return m_pushRunning; }
    bool pullRunning() const { return m_pullRunning; }

    // While any Hold lives, ticks and runNow() do nothing and syncNow()
    // answers skipped. A Hold may outlive the engine.
    class Hold
    {
    public:
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        friend class SyncEngine;
        explicit Hold(SyncEngine &engine);
        QPointer<SyncEngine> m_engine;
    };
    std::unique_ptr<Hold> hold();
    bool isHeld() const { return m_holds > 0; }

Q_SIGNALS:
    // A push run that took place (not one skipped for nothing pending).
    void pushFinished(const SyncResult &result);
    // A pull that took place; the shared data lists were refreshed and the
    // user reloaded before this.
    void pullFinished(const AppDatabase::PullResult &result);
    // A background push run found the cloud session expired.
    void sessionExpired();

private:
    QCoro::Task<void> pushRun();
    QCoro::Task<void> pullRun();
    std::optional<QString> businessId() const;

    AppDatabase &m_store;
    ApiClient &m_api;
    AppStateNotifier &m_state;
    QPointer<SharedData> m_data;
    QTimer *m_timer;
    int m_holds = 0;
    int m_starts = 0;
    bool m_pushRunning = false;
    bool m_pullRunning = false;
};
