#include "core/widgets/on_worker.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace worker_detail {

QCoro::Task<> runOnPool(std::function<void()> job)
{
    // The job catches its own exceptions, so the future never holds one.
    QFuture<void> done = QtConcurrent::run([job = std::move(job)] { job(); });
    co_await done;
}

} // namespace worker_detail
