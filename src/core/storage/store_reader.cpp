#include "core/storage/store_reader.h"

#include "core/storage/app_database.h"
#include "core/storage/store_sql.h"
#include "shared/utils/memory_release.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stdexcept>

QCoro::Task<void> readOffThread(AppDatabase &store, std::function<void(AppDatabase &)> read)
{
    // The file exists and its schema is current before a reader opens it.
    StoreSql(store).connection();
    std::function<std::optional<QString>()> job = [path = store.filePath(),
                                                   read = std::move(read)]() -> std::optional<QString> {
        std::optional<QString> error;
        try {
            AppDatabase reader(path);
            // The reader's connection writes nothing, whatever it is asked.
            StoreSql(reader).exec(QStringLiteral("PRAGMA query_only = 1"));
            read(reader);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("the records could not be read");
        }
        // What the read freed stays in the allocator's arena, which never
        // gives it back by itself: a year's records would keep hundreds of
        // megabytes after the read.
        memory::releaseFreedMemory();
        return error;
    };
    QFuture<std::optional<QString>> future = QtConcurrent::run(std::move(job));
    const std::optional<QString> error = co_await future;
    if (error)
        throw std::runtime_error(error->toStdString());
}
