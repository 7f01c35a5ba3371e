/*
 * Runs a push of queued rows and a pull of remote changes as two separate coroutines, started by a
 * timer, by the application becoming active or by a direct call. A running flag for each kind
 * keeps a second background run from overlapping the first, and the hold count keeps new runs of
 * both from starting. The engine may be destroyed while the store works, so after a suspension a
 * QPointer is tested before members are touched. The manual run shares the push flag with the
 * background one.
 */
#include "core/providers/sync_engine.h"

#include "core/api/api_client.h"
#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "shared/models/business.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcSync, "tovra.sync")

constexpr std::chrono::milliseconds defaultInterval{15000};

SyncEngine *g_instance = nullptr;

SyncResult skippedResult()
{
    SyncResult result;
    result.skipped = true;
    return result;
}

} // namespace

SyncEngine::SyncEngine(AppDatabase &store, ApiClient &api, AppStateNotifier &state, QObject *parent)
    : QObject(parent), m_store(store), m_api(api), m_state(state), m_timer(new QTimer(this))
{
    m_timer->setInterval(defaultInterval);
    connect(m_timer, &QTimer::timeout, this, &SyncEngine::runNow);
}

SyncEngine::~SyncEngine()
{
    // Destroying an engine that has already been replaced leaves the current registration alone.
    if (g_instance == this)
        g_instance = nullptr;
}

SyncEngine &SyncEngine::instance()
{
    if (g_instance)
        return *g_instance;
    // Made once and kept for the whole run, like the store and the client.
    static SyncEngine *fallback =
        new SyncEngine(AppDatabase::instance(), ApiClient::instance(), AppStateNotifier::instance());
    return *fallback;
}

void SyncEngine::setInstance(SyncEngine *engine)
{
    g_instance = engine;
}

void SyncEngine::start()
{
    // The connection and the timer are set up only when the count goes from 0 to 1, while runNow()
    // below happens on each start.
    if (m_starts++ == 0) {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    runNow();
            });
        }
        m_timer->start();
    }
    runNow();
}

void SyncEngine::stop()
{
    // A stop without a start returns before the decrement, so the count cannot go negative. After
    // two starts the first stop leaves 1 and the timer keeps running.
    if (m_starts == 0 || --m_starts > 0)
        return;
    m_timer->stop();
    // Without this, a later start would connect a second time and each activation would call
    // runNow() twice.
    if (auto *app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
}

void SyncEngine::setInterval(std::chrono::milliseconds interval)
{
    m_timer->setInterval(interval);
}

std::chrono::milliseconds SyncEngine::interval() const
{
    return m_timer->intervalAsDuration();
}

std::optional<QString> SyncEngine::businessId() const
{
    const auto &business = m_state.state().business;
    if (!business || business->id.isEmpty())
        return std::nullopt;
    return business->id;
}

void SyncEngine::runNow()
{
    if (m_holds > 0)
        return;
    // Each run keeps itself alive until it ends; nothing waits for it.
    QCoro::connect(pushRun(), this, [] {});
    // QCoro tasks start at once, so the push has reached its first suspension or its end before
    // the pull begins.
    QCoro::connect(pullRun(), this, [] {});
}

QCoro::Task<void> SyncEngine::pushRun()
{
    if (m_pushRunning || m_holds > 0)
        co_return;
    const std::optional<QString> bizId = businessId();
    if (!bizId)
        co_return;
    QPointer<SyncEngine> self(this);
    // Set before the first co_await, so a tick that arrives while the store works finds it set.
    m_pushRunning = true;
    bool ran = false;
    SyncResult result;
    try {
        if (m_store.getPendingSyncCount(*bizId) > 0) {
            result = co_await m_store.retryPendingSync(*bizId);
            ran = true;
        }
    } catch (const std::exception &e) {
        qCWarning(lcSync) << "background push run failed:" << e.what();
    } catch (...) {
        qCWarning(lcSync) << "background push run failed";
    }
    if (!self)
        co_return;
    // Cleared before the signal, so a slot that calls runNow() can start a new push.
    m_pushRunning = false;
    if (!ran)
        co_return;
    emit pushFinished(result);
    // A slot of pushFinished may have deleted the engine, hence the second test.
    if (self && result.sessionExpired)
        emit sessionExpired();
}

QCoro::Task<void> SyncEngine::pullRun()
{
    if (m_pullRunning || m_holds > 0)
        co_return;
    const std::optional<QString> bizId = businessId();
    if (!bizId)
        co_return;
    QPointer<SyncEngine> self(this);
    m_pullRunning = true;
    bool ran = false;
    PullResult result;
    try {
        result = co_await m_store.pullRecentChanges(*bizId);
        ran = result.ran;
    } catch (const std::exception &e) {
        qCWarning(lcSync) << "background pull failed:" << e.what();
    } catch (...) {
        qCWarning(lcSync) << "background pull failed";
    }
    if (!self)
        co_return;
    m_pullRunning = false;
    // A pull that threw, or that the store reports as not run, ends here without refresh or
    // signal.
    if (!ran)
        co_return;
    // Every pull that ran is followed by the refresh step and a fresh read
    // of the user, changes or not (a changed role or permission shows).
    try {
        if (m_data)
            m_data->refreshChanged();
        m_state.refreshUser();
    } catch (const std::exception &e) {
        qCWarning(lcSync) << "refresh after pull failed:" << e.what();
    } catch (...) {
        qCWarning(lcSync) << "refresh after pull failed";
    }
    // Reached after a failed refresh as well: the pull itself took place, so it is still
    // announced.
    if (self)
        emit pullFinished(result);
}

QCoro::Task<SyncResult> SyncEngine::syncNow()
{
    using namespace std::chrono_literals;
    QPointer<SyncEngine> self(this);
    // A background run going: let it end, then run for the rows left.
    while (self && m_pushRunning && m_holds == 0)
        co_await QCoro::sleepFor(20ms);
    if (!self || m_holds > 0)
        co_return skippedResult();
    const std::optional<QString> bizId = businessId();
    if (!bizId)
        co_return skippedResult();
    // Nothing suspends between the end of the wait and this line, so no background push on this
    // thread can slip in.
    m_pushRunning = true;
    SyncResult result;
    try {
        result = co_await m_store.retryPendingSync(*bizId);
    } catch (...) {
        // Left set, the flag would make later background pushes return early and keep syncNow()
        // waiting.
        if (self)
            m_pushRunning = false;
        throw;
    }
    if (!self)
        co_return result;
    m_pushRunning = false;
    emit pushFinished(result);
    co_return result;
}

SyncEngine::Hold::Hold(SyncEngine &engine) : m_engine(&engine)
{
    ++engine.m_holds;
}

SyncEngine::Hold::~Hold()
{
    if (m_engine)
        --m_engine->m_holds;
}

std::unique_ptr<SyncEngine::Hold> SyncEngine::hold()
{
    // The constructor is private to Hold and its friend, so std::make_unique could not call it.
    return std::unique_ptr<Hold>(new Hold(*this));
}

void SyncEngine::setSharedData(SharedData *data)
{
    m_data = data;
}
