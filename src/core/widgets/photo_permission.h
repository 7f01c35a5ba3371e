#pragma once

// Whether the application may read the user's photos, asked before every
// photo picker opens. The machine's permission service says what it offers;
// on a desktop computer a picked file is always readable, so it reports both
// photo-library and storage access as granted. ensurePhotoAccess reads the
// answers and, on a refusal, explains it (a dialog offering the system
// settings, or an error toast) and returns false; the caller then stops
// without a message of its own.

#include <QCoro/QCoroFwd>

#include <memory>

class QWidget;

enum class PermissionStatus { denied, granted, restricted, limited, permanentlyDenied, provisional };

struct PhotoPermissionAnswer
{
    PermissionStatus photos = PermissionStatus::denied;
    PermissionStatus storage = PermissionStatus::denied;
};

class PhotoPermissionService
{
public:
    virtual ~PhotoPermissionService() = default;
    // Asks for photo-library and storage access in one request.
    virtual QCoro::Task<PhotoPermissionAnswer> request() = 0;
    // Opens this application's page of the system settings.
    virtual QCoro::Task<bool> openAppSettings() = 0;
};

// The service in use: this machine's, unless another was set.
PhotoPermissionService &photoPermissionService();
// Replaces the service (tests); null restores this machine's.
void setPhotoPermissionService(std::unique_ptr<PhotoPermissionService> service);

QCoro::Task<bool> ensurePhotoAccess(QWidget *context);
