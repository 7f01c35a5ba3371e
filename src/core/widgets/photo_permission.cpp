/*
 * Turns a permission answer into one yes or no for the caller, and tells the user when it is no.
 * ensurePhotoAccess awaits the installed service, accepts access to either the photo library or
 * storage, and otherwise picks between the settings dialog and the toast. The service sits in one
 * static pointer that is filled on first use.
 */
#include "core/widgets/photo_permission.h"

#include "core/widgets/confirm_dialog.h"
#include "core/widgets/tovra_toast.h"

#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace {

// A desktop computer has no photo permission: whatever the file dialog
// offers, the application may read.
class DesktopPhotoPermissionService : public PhotoPermissionService
{
public:
    QCoro::Task<PhotoPermissionAnswer> request() override
    {
        co_return PhotoPermissionAnswer{PermissionStatus::granted, PermissionStatus::granted};
    }

    QCoro::Task<bool> openAppSettings() override
    {
#ifdef Q_OS_WIN
        co_return QDesktopServices::openUrl(QUrl(QStringLiteral("ms-settings:privacy-pictures")));
#else
        co_return false;
#endif
    }
};

std::unique_ptr<PhotoPermissionService> &installed()
{
    static std::unique_ptr<PhotoPermissionService> service;
    return service;
}

bool allows(PermissionStatus status)
{
    // A limited grant counts as access; restricted and provisional count as refusals.
    return status == PermissionStatus::granted || status == PermissionStatus::limited;
}

} // namespace

PhotoPermissionService &photoPermissionService()
{
    auto &service = installed();
    if (!service)
        service = std::make_unique<DesktopPhotoPermissionService>();
    return *service;
}

void setPhotoPermissionService(std::unique_ptr<PhotoPermissionService> service)
{
    installed() = std::move(service);
}

QCoro::Task<bool> ensurePhotoAccess(QWidget *context)
{
    // The widget may be destroyed while the request or the dialog is awaited; the QPointer then
    // reads null instead of dangling.
    QPointer<QWidget> self(context);
    PhotoPermissionService &service = photoPermissionService();
    const PhotoPermissionAnswer answer = co_await service.request();
    if (allows(answer.photos) || allows(answer.storage))
        co_return true;
    // With the widget gone or hidden there is nowhere to explain the refusal, so it ends without a
    // message.
    if (!self || !self->isVisible())
        co_return false;
    // One permanent denial is enough: photos denied with storage permanentlyDenied still leads to
    // the settings dialog.
    if (answer.photos == PermissionStatus::permanentlyDenied || answer.storage == PermissionStatus::permanentlyDenied) {
        const QString title = QStringLiteral("Photo Access Needed");
        const QString message =
            QStringLiteral("Tovra needs permission to open your photos. Turn it on in Settings, then try again.");
        const QString openLabel = QStringLiteral("Open Settings");
        const bool open = co_await confirmAction(self, title, message, openLabel);
        if (open) {
            try {
                co_await photoPermissionService().openAppSettings();
            } catch (...) {
                // Its answer, a failure included, changes nothing.
            }
        }
        // False even when the settings were opened, since nothing has been granted yet; the next
        // call asks the service afresh.
        co_return false;
    }
    const QString denied = QStringLiteral("Photo access was denied — allow it to add a photo.");
    TovraToast::show(self, denied, ToastType::Error);
    co_return false;
}
