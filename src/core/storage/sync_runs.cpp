/*
 * Guards that set flags in the store's shared SyncState when built and clear them when destroyed,
 * so an early return or exception still frees them.
 */
#include "core/storage/sync_runs.h"

#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sync_state.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace {

bool &flagOf(SyncState &state, SyncRun run)
{
    return run == SyncRun::Retry ? state.retrying : state.pulling;
}

} // namespace

SyncRunSlot::SyncRunSlot(AppDatabase &database, SyncRun run) : m_state(database.syncState()), m_run(run)
{
    bool &going = flagOf(*m_state, run);
    // Refused, the slot leaves the flag untouched and m_taken false.
    if (going || m_state->paused)
        return;
    going = true;
    m_taken = true;
}

SyncRunSlot::~SyncRunSlot()
{
    // A refused slot must not clear the flag: it belongs to the run still going.
    if (m_taken)
        flagOf(*m_state, m_run) = false;
}

SyncPause::SyncPause(AppDatabase &database) : m_state(database.syncState())
{
    if (m_state->paused)
        return;
    m_state->paused = true;
    m_taken = true;
}

SyncPause::~SyncPause()
{
    if (m_taken)
        m_state->paused = false;
}

QCoro::Task<> SyncPause::settled()
{
    using namespace std::chrono_literals;
    // The coroutine's own reference keeps the flags alive across suspensions, even if this object
    // goes meanwhile.
    const auto state = m_state;
    while (state->retrying || state->pulling || state->sending || background::inFlight() > 0)
        co_await QCoro::sleepFor(20ms);
}

bool syncPaused(const AppDatabase &database)
{
    return database.syncState()->paused;
}
