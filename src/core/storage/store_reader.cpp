#include "core/storage/store_reader.h"

#include "core/storage/app_database.h"
#include "core/storage/store_sql.h"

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
        try {
            AppDatabase reader(path);
            // The reader's connection writes nothing, whatever it is asked.
            StoreSql(reader).exec(QStringLiteral("PRAGMA query_only = 1"));
            read(reader);
            return std::nullopt;
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("the records could not be read");
        }
    };
    QFuture<std::optional<QString>> future = QtConcurrent::run(std::move(job));
    const std::optional<QString> error = co_await future;
    if (error)
        throw std::runtime_error(error->toStdString());
}
