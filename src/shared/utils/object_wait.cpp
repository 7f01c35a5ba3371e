/*
 * Suspends a coroutine until a signal arrives, its sender is destroyed or a time limit passes.
 * await_suspend sets up all three, and each ends in resumeNow, either directly or through a call
 * that schedule queues on the waker. The callbacks share State by shared_ptr, and letGo drops
 * every connection before the coroutine runs on. await_resume then reads the outcome from the same
 * State.
 */
#include "shared/utils/object_wait.h"

#include <QPointer>
#include <QTimer>

#include <utility>

struct ObjectWait::State
{
    QPointer<QObject> object;
    Listen listen;
    Resume resume = Resume::queued;
    std::chrono::milliseconds limit{-1};
    std::coroutine_handle<> waiting;
    // Lives in the waiting thread: the queued resume is posted to it.
    QObject *waker = nullptr;
    QMetaObject::Connection onSignal;
    QMetaObject::Connection onGone;
    QMetaObject::Connection onLimit;
    bool arrived = false;
    bool scheduled = false;
};

namespace {

void letGo(ObjectWait::State &state)
{
    QObject::disconnect(state.onSignal);
    QObject::disconnect(state.onGone);
    QObject::disconnect(state.onLimit);
    if (state.waker) {
        // Deleted later, not at once, since resumeNow may be running inside a call delivered to
        // this very object.
        state.waker->deleteLater();
        state.waker = nullptr;
    }
}

void resumeNow(const std::shared_ptr<ObjectWait::State> &state)
{
    letGo(*state);
    // The handle is emptied before resuming, so the coroutine cannot be resumed twice and its
    // destructor finds nothing left to wake.
    if (const std::coroutine_handle<> waiting = std::exchange(state->waiting, {}))
        waiting.resume();
}

void schedule(const std::shared_ptr<ObjectWait::State> &state)
{
    // Without a waker the wait is already over. The flag lets a signal followed by the object's
    // destruction post a single resume.
    if (state->scheduled || !state->waker)
        return;
    state->scheduled = true;
    QMetaObject::invokeMethod(state->waker, [state] { resumeNow(state); }, Qt::QueuedConnection);
}

} // namespace

ObjectWait::ObjectWait(QObject *object, Listen listen, Resume resume, std::chrono::milliseconds limit)
    : m_state(std::make_shared<State>())
{
    m_state->object = object;
    m_state->listen = std::move(listen);
    m_state->resume = resume;
    m_state->limit = limit;
}

ObjectWait::~ObjectWait()
{
    if (!m_state)
        return;
    // A frame destroyed while it waits is not resumed by a later answer.
    m_state->waiting = {};
    letGo(*m_state);
}

bool ObjectWait::await_ready() const noexcept
{
    // An object already gone skips suspension, and await_resume then answers false.
    return m_state->object.isNull();
}

void ObjectWait::await_suspend(std::coroutine_handle<> waiting)
{
    // The callbacks capture this copy instead of the ObjectWait, so the state outlives it while
    // one of them still runs.
    const std::shared_ptr<State> state = m_state;
    state->waiting = waiting;
    state->waker = new QObject;
    state->onGone = QObject::connect(
        state->object.data(), &QObject::destroyed, state->waker, [state] { schedule(state); }, Qt::DirectConnection);
    state->onSignal = state->listen(state->waker, [state] {
        if (state->arrived || state->scheduled)
            return;
        state->arrived = true;
        if (state->resume == Resume::inSignal)
            resumeNow(state);
        else
            schedule(state);
    });
    if (state->limit.count() >= 0) {
        // The timer goes with the waker; it fires from the event loop.
        auto *timer = new QTimer(state->waker);
        timer->setSingleShot(true);
        state->onLimit = QObject::connect(timer, &QTimer::timeout, state->waker, [state] {
            // A resume already queued is left to run; otherwise arrived stays false, which makes a
            // timeout answer false.
            if (!state->arrived && !state->scheduled)
                resumeNow(state);
        });
        timer->start(state->limit);
    }
}

bool ObjectWait::await_resume() const noexcept
{
    // The object is checked again because it can be destroyed between the signal and a queued
    // resume.
    return m_state->arrived && !m_state->object.isNull();
}
