#pragma once

// Runs a coroutine to its end from a test: a nested event loop turns until
// the task finishes, and its exception, if any, is thrown here. (QCoro's own
// waitFor never returns when the task throws.) A task that has not finished
// after `limit` fails the wait instead of hanging the test run.

#include <QCoro/QCoroTask>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace waittask_detail {

template<typename T>
struct State
{
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

template<typename T>
QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            state->value = co_await task;
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace waittask_detail

template<typename T>
T waitTask(QCoro::Task<T> &&task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    auto state = std::make_shared<waittask_detail::State<T>>();
    waittask_detail::run<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!state->done)
        throw std::runtime_error("the task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}
