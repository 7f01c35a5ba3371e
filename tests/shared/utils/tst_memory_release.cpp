#include "shared/utils/memory_release.h"

#include <QTest>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// AddressSanitizer brings an allocator of its own: glibc's arenas then hold
// nothing of the program's.
#if defined(__GLIBC__) && defined(__SANITIZE_ADDRESS__)
#define TOVRA_GLIBC_ALLOCATOR 0
#elif defined(__GLIBC__)
#define TOVRA_GLIBC_ALLOCATOR 1
#else
#define TOVRA_GLIBC_ALLOCATOR 0
#endif

#if TOVRA_GLIBC_ALLOCATOR
// The allocator's arenas, as its own report lists them.
int arenaCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const QByteArray report(text, qsizetype(size));
    std::free(text);
    return int(report.count("<heap nr="));
}

// Starts `threads` threads that each allocate while all of them are alive,
// and counts the arenas before they end.
int arenasWith(int threads)
{
    std::barrier allocated(threads + 1);
    std::barrier counted(threads + 1);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&allocated, &counted] {
            std::vector<void *> blocks;
            for (int n = 0; n < 64; ++n)
                blocks.push_back(std::malloc(1024));
            allocated.arrive_and_wait();
            counted.arrive_and_wait();
            for (void *block : blocks)
                std::free(block);
        });
    }
    allocated.arrive_and_wait();
    const int arenas = arenaCount();
    counted.arrive_and_wait();
    for (std::thread &thread : running)
        thread.join();
    return arenas;
}
#endif

class TestMemoryRelease : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Threads that allocate at the same time share the two arenas instead of
    // each taking one of its own (which the allocator would keep, with what
    // was freed in it, for the rest of the run).
    void threadsShareTwoArenas()
    {
#if !TOVRA_GLIBC_ALLOCATOR
        QSKIP("the arenas are glibc's, and another allocator is in use");
#else
        if (qEnvironmentVariableIsSet("GLIBC_TUNABLES"))
            QSKIP("the allocator is tuned from outside");
        const int before = arenaCount();
        QVERIFY(before >= 1);
        memory::limitAllocatorArenas();
        // More threads than arenas were there before: without the limit each
        // would take a new one.
        const int arenas = arenasWith(before + 6);
        QVERIFY2(arenas <= std::max(before, 2), qPrintable(QStringLiteral("%1 arenas, %2 before").arg(arenas).arg(before)));
#endif
    }

    // What a thread freed, held free in its arena, goes back to the system
    // when another thread asks.
    void freedMemoryGoesBack()
    {
#if !TOVRA_GLIBC_ALLOCATOR
        QSKIP("the arenas are glibc's, and another allocator is in use");
#else
        memory::limitAllocatorArenas();
        void *kept = nullptr;
        std::thread worker([&kept] {
            // Small blocks (never mapped on their own), all freed but the
            // last, which keeps the heap's top from shrinking by itself.
            std::vector<void *> blocks;
            for (int n = 0; n < 4096; ++n) {
                blocks.push_back(std::malloc(16 * 1024));
                std::memset(blocks.back(), 1, 16 * 1024);
            }
            kept = blocks.back();
            blocks.pop_back();
            for (void *block : blocks)
                std::free(block);
        });
        worker.join();
        const bool released = memory::releaseFreedMemory();
        std::free(kept);
        QVERIFY(released);
#endif
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestMemoryRelease)
#include "tst_memory_release.moc"
