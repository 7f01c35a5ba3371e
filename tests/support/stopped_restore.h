#pragma once

// A restore that the process did not live to finish, for the tests of what
// the next start makes of it. Header-only; use with StoreFixture.

#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "support/store_fixture.h"

#include <QFile>
#include <QJsonArray>

#include <memory>

// Runs a restore of `business` to its end on the fixture's store and keeps a
// copy of the file (with its write-ahead log) as it stood when the service
// was asked for `listPath`: what the next start finds when the process
// stopped there. The lists before it are written, that list and the later
// ones are not. `afterServerReset`: the restore that ends a reset. True
// when the copy was made.
inline bool restoreStoppedAt(StoreFixture &f, const Business &business, const AppUser &user, const QString &listPath,
                             const QString &copyPath, bool afterServerReset = false)
{
    auto copied = std::make_shared<bool>(false);
    FakeService *service = &f.fake;
    const QString source = f.db->filePath();
    service->setHandler("GET", listPath, [=](const FakeService::Request &) {
        if (!*copied) {
            for (const char *suffix : {"", "-wal"}) {
                QFile::remove(copyPath + QLatin1String(suffix));
                QFile::copy(source + QLatin1String(suffix), copyPath + QLatin1String(suffix));
            }
            *copied = QFile::exists(copyPath);
        }
        QJsonArray results;
        for (const QJsonObject &object : service->collection(listPath))
            results.append(object);
        FakeService::Reply reply;
        reply.body = QJsonObject{{QStringLiteral("results"), results}, {QStringLiteral("next"), QJsonValue()}};
        return reply;
    });
    waitTask(f.db->restoreFromCloud(business, user, true, afterServerReset));
    return *copied;
}
