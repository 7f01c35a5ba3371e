#pragma once

// Slow work off the interface thread: a PIN hash, an import, decoding a
// large reply.
//
//     auto job = [pin, salt] { return hashPin(pin, salt); };
//     const QByteArray hash = co_await onWorker(std::move(job));
//
// GCC 12 destroys a lambda written inside the co_await twice (its captures
// are freed twice): name it first, as above.
//
// The function runs on Qt's global thread pool and the coroutine carries on
// on the interface thread with its result; what it throws is thrown there,
// as itself. The function must not touch widgets or the store's connection,
// and it owns what it captures (copies, not references to the screen).

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace worker_detail {
// Runs `job` on the pool; completes on the calling thread once it has run.
QCoro::Task<> runOnPool(std::function<void()> job);
// Runs `job` on the pool; nothing waits for it.
void startOnPool(std::function<void()> job);
} // namespace worker_detail

// Frees `value` on the pool instead of here: records a read handed back
// that nobody wants any more (freeing a year's records is work too).
//
//     freeOnWorker(std::move(records));
template<typename T>
void freeOnWorker(T value)
{
    auto held = std::make_shared<T>(std::move(value));
    worker_detail::startOnPool([held = std::move(held)]() mutable { held.reset(); });
}

template<typename F>
auto onWorker(F fn) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    struct Outcome
    {
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    std::function<void()> job = [fn = std::move(fn), outcome]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                fn();
            else
                outcome->value.emplace(fn());
        } catch (...) {
            outcome->error = std::current_exception();
        }
    };
    co_await worker_detail::runOnPool(std::move(job));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome->value);
}
