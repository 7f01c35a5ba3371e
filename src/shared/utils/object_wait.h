#pragma once

// Waits in a coroutine for a signal of an object that may be destroyed
// before it sends it. A plain signal awaiter never resumes when its object
// goes away unanswered: the waiting coroutine's frame, and every frame
// waiting on it, would stay behind for the rest of the run. This one always
// resumes, and says which came first:
//
//     std::optional<bool> answer;
//     const bool answered = co_await ObjectWait(sheet, [&](QObject *context, std::function<void()> arrived) {
//         return QObject::connect(sheet, &Sheet::finished, context, [&answer, arrived](bool accepted) {
//             answer = accepted;
//             arrived();
//         }, Qt::DirectConnection);
//     });
//     if (!answered) ... // the sheet was destroyed (before or after it answered)
//
// A destroyed object always resumes the waiter from the event loop of the
// waiting thread, never inside the object's destructor (whose owner may be
// half destroyed itself); `ObjectWait::Resume::queued` does the same for the
// signal. Resumed from the loop, the wait answers true only when the object
// is still there then, so the waiter may go on using it.
//
// Given a time limit, the wait also ends (answering false) when the signal
// has not come within it.

#include <QObject>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

class ObjectWait
{
public:
    enum class Resume {
        inSignal, // the signal resumes the waiter where it is sent
        queued,   // the signal resumes it from the event loop
    };
    // Connects the signal to the given callback and returns the connection.
    using Listen = std::function<QMetaObject::Connection(QObject *context, std::function<void()> arrived)>;

    // No limit when `limit` is negative.
    ObjectWait(QObject *object, Listen listen, Resume resume = Resume::queued,
               std::chrono::milliseconds limit = std::chrono::milliseconds(-1));
    ObjectWait(ObjectWait &&) noexcept = default;
    ObjectWait &operator=(ObjectWait &&) = delete;
    ~ObjectWait();

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiting);
    // True when the signal came (within the limit) and the object is still
    // there.
    bool await_resume() const noexcept;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The next `signal` of `object`, its arguments left aside: true once it came
// and `object` is still there, false when `object` was destroyed first. A
// signal sent more than once before the waiter runs resumes it once.
//
//     ObjectWait changed = nextSignal(list, &SharedValue::changed);
//     const bool came = co_await changed;
//     if (!came) co_return;
//
// Keep the wait in a local as above: GCC 12 can destroy a temporary awaited
// inside a condition too early, and the frame then resumes on a dead object.
//
// With `limit`, also false when the signal has not come within it.
template<typename T, typename Signal>
ObjectWait nextSignal(T *object, Signal signal, std::chrono::milliseconds limit = std::chrono::milliseconds(-1))
{
    return ObjectWait(
        object,
        [object, signal](QObject *context, std::function<void()> arrived) {
            return QObject::connect(
                object, signal, context, [arrived = std::move(arrived)] { arrived(); }, Qt::DirectConnection);
        },
        ObjectWait::Resume::queued, limit);
}
