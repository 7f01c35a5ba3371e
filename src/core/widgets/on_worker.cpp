#include "core/widgets/on_worker.h"

#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace worker_detail {

QCoro::Task<> runOnPool(std::function<void()> job)
{
    // The job catches its own exceptions, so the future never holds one.
    QFuture<void> done = QtConcurrent::run([job = std::move(job)] { job(); });
    co_await done;
}

void startOnPool(std::function<void()> job)
{
    QThreadPool::globalInstance()->start(std::move(job));
}

} // namespace worker_detail
