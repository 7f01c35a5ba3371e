// Stand-in until the tab shell's engine arrives; removed then.
#include "core/providers/sync_engine.h"
#include "shared/models/business.h"

#include <QCoro/QCoroTask>
#include <QTimer>

namespace {
SyncEngine *g_engine = nullptr;
}

SyncEngine::SyncEngine(AppDatabase &store, ApiClient &api, AppStateNotifier &state, QObject *parent)
    : QObject(parent), m_store(store), m_api(api), m_state(state), m_timer(new QTimer(this))
{
}

SyncEngine::~SyncEngine() = default;

// Answers the engine last given to setInstance(), which has to be called first; none is made on
// demand.
SyncEngine &SyncEngine::instance()
{
    return *g_engine;
}

void SyncEngine::setInstance(SyncEngine *engine)
{
    g_engine = engine;
}

QCoro::Task<SyncResult> SyncEngine::syncNow()
{
    // The count is read once, before the store is used: a Hold taken while the retry is awaited
    // does not stop that run.
    if (m_holds > 0) {
        SyncResult skipped;
        skipped.skipped = true;
        co_return skipped;
    }
    const auto business = m_store.getBusiness();
    const QString bizId = business ? business->id : QString();
    co_return co_await m_store.retryPendingSync(bizId);
}

SyncEngine::Hold::Hold(SyncEngine &engine) : m_engine(&engine)
{
    ++engine.m_holds;
}

SyncEngine::Hold::~Hold()
{
    // The QPointer is null once the engine is destroyed, so a Hold that outlives it changes
    // nothing.
    if (m_engine)
        --m_engine->m_holds;
}

std::unique_ptr<SyncEngine::Hold> SyncEngine::hold()
{
    return std::unique_ptr<Hold>(new Hold(*this));
}
