/*
 * Runs as a coroutine that suspends twice, for the access question and for the file read; each
 * failure ends it early with nullopt.
 */
#include "features/marketing/marketing_photo.h"

#include "core/widgets/on_worker.h"
#include "core/widgets/photo_permission.h"
#include "core/widgets/platform_services.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace marketingphoto {

QCoro::Task<std::optional<Picked>> pick(QWidget *from)
{
    QPointer<QWidget> context(from);
    // The widget may be destroyed while the access question waits, so the QPointer is tested
    // before `from` serves as the dialog's parent.
    const bool allowed = co_await ensurePhotoAccess(from);
    if (!allowed || !context)
        co_return std::nullopt;
    const QString path = platform::fileDialogs().openFile(from, QStringLiteral("Choose a photo"),
                                                          QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif)"));
    if (path.isEmpty())
        co_return std::nullopt;
    // The lambda holds its own copy of the path, and a file that won't open gives empty bytes,
    // handled below like an empty file.
    auto read = [path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    Picked picked;
    picked.bytes = co_await onWorker(std::move(read));
    if (picked.bytes.isEmpty())
        co_return std::nullopt;
    picked.fileName = QFileInfo(path).fileName();
    co_return picked;
}

} // namespace marketingphoto
