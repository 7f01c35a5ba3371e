#pragma once

// Keeps the sync runs of one store apart: at most one retry run and one
// pull at a time, and a restore (or a reset) that holds both back while it
// empties and refills the file.

#include <QCoro/QCoroFwd>

#include <memory>

class AppDatabase;
struct SyncState;

enum class SyncRun { Retry, Pull };

// The slot of one kind of run, held for as long as the object lives. It is
// not taken when a run of the same kind is going, or while the sync is
// paused; the caller then skips its run.
class SyncRunSlot
{
public:
    SyncRunSlot(AppDatabase &database, SyncRun run);
    ~SyncRunSlot();
    SyncRunSlot(const SyncRunSlot &) = delete;
    SyncRunSlot &operator=(const SyncRunSlot &) = delete;

    explicit operator bool() const { return m_taken; }

private:
    std::shared_ptr<SyncState> m_state;
    SyncRun m_run;
    bool m_taken = false;
};

// Holds every new retry run and pull back while it lives. Only one pause at
// a time: a second one is not taken (a restore never runs twice at once).
class SyncPause
{
public:
    explicit SyncPause(AppDatabase &database);
    ~SyncPause();
    SyncPause(const SyncPause &) = delete;
    SyncPause &operator=(const SyncPause &) = delete;

    explicit operator bool() const { return m_taken; }

    // Waits until no retry run, no pull, no push and no outbox send is going.
    QCoro::Task<void> settled();

private:
    std::shared_ptr<SyncState> m_state;
    bool m_taken = false;
};

// Whether a restore or a reset holds the sync back.
bool syncPaused(const AppDatabase &database);
