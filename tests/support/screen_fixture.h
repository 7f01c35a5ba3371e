#pragma once

// The one fixture a screen test builds its screen from: a temporary store
// wired to the fake service, and over it, once the test has saved its rows
// and called start(), the application state, the shared data lists and the
// sync engine, as the window makes them. args() hands them to a screen, a
// sheet or a router the way the router hands them out.
//
//     ScreenFixture s;
//     s.f.db->saveBusiness(...); s.f.db->saveUser(user); s.f.db->setSession(user.id);
//     s.start();
//     SalesScreen screen(s.args());
//
// Header-only; only tests that link the whole application include it.

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/providers/sync_engine.h"
#include "core/router/router.h"
#include "core/widgets/action.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "support/store_fixture.h"

#include <QTest>

#include <memory>

struct ScreenFixture
{
    StoreFixture f;
    std::unique_ptr<AppStateNotifier> state;
    std::unique_ptr<SharedData> data;
    std::unique_ptr<SyncEngine> engine;

    ScreenFixture() = default;
    ScreenFixture(const ScreenFixture &) = delete;
    ScreenFixture &operator=(const ScreenFixture &) = delete;

    ~ScreenFixture()
    {
        // An action still going (an import left to go on, a save waiting
        // for the service) ends before the lists and the store it writes
        // to go, also when a failed check left it behind.
        if (!QTest::qWaitFor([] { return runningActions() == 0; }, 10000))
            qWarning("actions were still running");
        if (engine) {
            engine->stop();
            if (!QTest::qWaitFor([this] { return !engine->pushRunning() && !engine->pullRunning(); }, 10000))
                qWarning("the sync runs did not end");
        }
        f.waitForBackground();
        engine.reset();
        data.reset();
        state.reset();
    }

    // Saves the fixture's business, "Ada Stores", of `type` with `modules`.
    void saveBusiness(const QString &type, const QStringList &modules, const QString &ownerId,
                      const DateTime &createdAt)
    {
        Business b;
        b.id = f.bizId;
        b.name = QStringLiteral("Ada Stores");
        b.type = type;
        b.modules = modules;
        b.ownerUserId = ownerId;
        b.createdAt = createdAt;
        b.updatedAt = b.createdAt;
        f.db->saveBusiness(b);
    }

    // Saves "Bola" (u-1) of the fixture's business with `role` and
    // `permissions`, and opens a session for them.
    void signIn(UserRole role, const QStringList &permissions, const QString &phone, const DateTime &createdAt)
    {
        AppUser u;
        u.id = QStringLiteral("u-1");
        u.bizId = f.bizId;
        u.name = QStringLiteral("Bola");
        u.phone = phone;
        u.role = role;
        u.permissions = permissions;
        u.createdAt = createdAt;
        f.db->saveUser(u);
        f.db->setSession(u.id);
    }

    // The application state (read from the store's session), the shared
    // lists following it, and the sync engine (not started).
    void start()
    {
        state = std::make_unique<AppStateNotifier>(*f.db);
        state->init();
        data = std::make_unique<SharedData>(*f.db, *f.api);
        data->setAppState(state.get());
        engine = std::make_unique<SyncEngine>(*f.db, *f.api, *state);
        engine->setSharedData(data.get());
    }

    // What a screen is built from: the services, `router` (none: a screen
    // on its own), and the route's path and extra value.
    ScreenArgs args(Router *router = nullptr, const QString &path = {}, const QVariant &extra = {}) const
    {
        ScreenArgs a;
        a.router = router;
        a.appState = state.get();
        a.data = data.get();
        a.store = f.db.get();
        a.api = f.api.get();
        a.sync = engine.get();
        a.path = path;
        a.extra = extra;
        return a;
    }

    // A router over the fixture's state, handing out the fixture's services.
    std::unique_ptr<Router> makeRouter()
    {
        auto router = std::make_unique<Router>(*state);
        router->setServices(args());
        return router;
    }
};
