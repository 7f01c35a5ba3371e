/*
 * Makes model values with fixed ids and times and stores them in the fixture's database, so a
 * screen opened afterwards finds them there. Setup does the storing and then starts the fixture.
 * Whatever business id a test gave its user or locations is replaced by the fixture's own.
 */
#pragma once

// A store with a business and a signed-in user on the screen fixture, for
// the menu, notifications and audit trail tests.

#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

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
    // Without a list the role's default permissions apply; an empty list that is passed in is kept
    // and means no permissions.
    u.permissions = permissions ? *permissions : defaultRolePermissions().value(role);
    u.locationId = locationId;
    u.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 30);
    return u;
}

struct Setup : ScreenFixture
{
    Setup(const QStringList &modules, const AppUser &signedIn, const QList<Location> &locations = {})
    {
        f.db->saveBusiness(business(f.bizId, modules));
        // Taken by value, because the business id is changed before saving.
        for (Location l : locations) {
            l.bizId = f.bizId;
            f.db->upsertLocation(l);
        }
        AppUser u = signedIn;
        u.bizId = f.bizId;
        f.db->saveUser(u);
        // The session refers to the user by id, so the user is saved first.
        f.db->setSession(u.id);
        // Comes last, when all the data is in place.
        start();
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

// Saves the widget at 1280x800 and 1024x700 (the screenshot helper).
inline void shoot(QWidget &widget, const QString &name)
{
    shots::take(widget, name);
}

} // namespace menutest
