#include "shared/utils/memory_release.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace memory {

namespace {

// Two arenas: the interface thread keeps the main one, the workers share
// the other (and borrow the main one while it is free). More arenas only
// pay off when many threads allocate hard at the same moment, which the
// few workers here seldom do; each one left over holds its high-water mark.
constexpr int arenaLimit = 2;

std::atomic_bool releaseQueued{false};

} // namespace

void limitAllocatorArenas()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, arenaLimit);
#endif
}

bool releaseFreedMemory()
{
#ifdef __GLIBC__
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

void releaseFreedMemorySoon()
{
#ifdef __GLIBC__
    if (releaseQueued.exchange(true))
        return;
    const auto start = [] {
        QThreadPool::globalInstance()->start([] {
            releaseQueued = false;
            releaseFreedMemory();
        });
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        start();
        return;
    }
    // Queued behind what is already posted: a deferred deletion first.
    QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
#endif
}

} // namespace memory
