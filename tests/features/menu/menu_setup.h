#pragma once

// A store with a business and a signed-in user, the application state and
// the shared data lists over it, made the instance the screens read.

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "support/store_fixture.h"

#include <QDir>
#include <QWidget>

#include <memory>

namespace menutest {

inline Business business(const QString &bizId, const QStringList &modules)
{
    Business b;
    b.id = bizId;
    b.name = QStringLiteral("Ada Stores");
    b.type = QStringLiteral("pharmacy");
    b.modules = modules;
    b.ownerUserId = QStringLiteral("u-owner");
    b.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 30);
    b.updatedAt = b.createdAt;
    return b;
}

inline AppUser user(const QString &bizId, UserRole role, const std::optional<QStringList> &permissions = {},
                    const std::optional<QString> &locationId = {})
{
    AppUser u;
    u.id = QStringLiteral("u-1");
    u.bizId = bizId;
    u.name = QStringLiteral("Bola");
    u.phone = QStringLiteral("08031110001");
    u.role = role;
    u.permissions = permissions ? *permissions : defaultRolePermissions().value(role);
    u.locationId = locationId;
    u.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 30);
    return u;
}

struct Setup
{
    StoreFixture f;
    std::unique_ptr<AppStateNotifier> state;
    std::unique_ptr<SharedData> data;

    Setup(const QStringList &modules, const AppUser &signedIn, const QList<Location> &locations = {})
    {
        f.db->saveBusiness(business(f.bizId, modules));
        for (Location l : locations) {
            l.bizId = f.bizId;
            f.db->upsertLocation(l);
        }
        AppUser u = signedIn;
        u.bizId = f.bizId;
        f.db->saveUser(u);
        f.db->setSession(u.id);
        state = std::make_unique<AppStateNotifier>(*f.db);
        state->init();
        data = std::make_unique<SharedData>(*f.db, *f.api);
        data->setAppState(state.get());
        SharedData::setInstance(data.get());
    }

    ~Setup()
    {
        SharedData::setInstance(nullptr);
        f.waitForBackground();
    }
};

inline Location warehouse(const QString &id, const QString &name)
{
    Location l;
    l.id = id;
    l.name = name;
    l.type = Location::typeWarehouse;
    l.createdAt = DateTime::fromLocal(2025, 1, 1, 8, 0);
    l.updatedAt = l.createdAt;
    return l;
}

// With TOVRA_SHOTS_DIR set, saves the widget at 1280x800 and 1024x700 there
// as <name>_<w>x<h>.png, for a person to look at.
inline void shoot(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TOVRA_SHOTS_DIR");
    for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
        widget.resize(size);
        widget.show();
        (void)QTest::qWaitForWindowExposed(&widget);
        QTest::qWait(50);
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            widget.grab().save(QDir(dir).filePath(
                QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
        }
    }
}

} // namespace menutest
