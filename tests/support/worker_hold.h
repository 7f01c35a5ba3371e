#pragma once

// Holds every thread of Qt's global pool (where `onWorker` runs the screens'
// reads) until released, so that work started meanwhile waits in the
// pool's queue: a test can then look at a screen while its read is
// certainly still going, however fast the machine is. (Without it, a worker
// can finish the read before the screen even waits for it.) Released by
// release() or at the end of the scope, whatever failed in between.
//
//     WorkerHold hold;
//     QVERIFY(hold.holding());
//     QTest::keyClick(&screen, Qt::Key_F5);
//     QVERIFY(screen.refreshing());
//     hold.release();
//     QTRY_VERIFY(!screen.refreshing());

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class WorkerHold
{
public:
    WorkerHold() : m_state(std::make_shared<State>())
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        m_threads = pool->maxThreadCount();
        for (int i = 0; i < m_threads; ++i) {
            pool->start([state = m_state] {
                std::unique_lock lock(state->mutex);
                ++state->holding;
                state->changed.notify_all();
                state->changed.wait(lock, [&state] { return state->open; });
                --state->holding;
                state->changed.notify_all();
            });
        }
        // Work already on the pool finishes first; then every thread holds.
        std::unique_lock lock(m_state->mutex);
        m_holding = m_state->changed.wait_for(lock, std::chrono::seconds(30),
                                              [this] { return m_state->holding == m_threads; });
    }
    ~WorkerHold() { release(); }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

    // Every thread of the pool was taken (false: other work kept one).
    bool holding() const { return m_holding; }

    // Lets the pool go on, once all its threads have left the hold.
    void release()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
        m_state->changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_state->holding == 0; });
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        int holding = 0;
        bool open = false;
    };
    std::shared_ptr<State> m_state;
    int m_threads = 0;
    bool m_holding = false;
};
