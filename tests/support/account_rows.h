#pragma once

// The business and sign-in accounts of the start-up, state and router tests.

#include "shared/models/app_user.h"
#include "shared/models/business.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace accounts {

inline const QString kBiz = QStringLiteral("biz-1");

inline Business business(const QString &type = QStringLiteral("pharmacy"))
{
    Business b;
    b.id = kBiz;
    b.name = QStringLiteral("Ada Stores");
    b.type = type;
    b.modules = {QStringLiteral("inventory")};
    b.ownerUserId = QStringLiteral("u-owner");
    b.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 30);
    b.updatedAt = b.createdAt;
    return b;
}

inline AppUser user(const QString &id, UserRole role = UserRole::manager, bool active = true)
{
    AppUser u;
    u.id = id;
    u.bizId = kBiz;
    u.name = QStringLiteral("Bola");
    u.phone = QStringLiteral("0803111") + id.right(4).rightJustified(4, QLatin1Char('0'));
    u.role = role;
    u.isActive = active;
    u.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 30);
    return u;
}

// A file at `path` that is no SQLite database: opening it fails.
inline bool writeGarbage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(QByteArray(4096, 'x')) == 4096;
}

} // namespace accounts
