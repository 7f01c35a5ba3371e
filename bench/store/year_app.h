#pragma once

// One year's business open as the signed-in owner has it in the app: the
// fake service, the seeded file in a temporary folder, the store on it with
// the owner's session, the app's state and the shared lists. `beforeOpen`
// runs on the seeded file before the store opens it (rows of its own, copies
// for the bare side).

#include "screen_timing.h"
#include "seed.h"
#include "store_side.h"

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"

#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>

struct YearApp
{
    SignedInService service;
    QTemporaryDir dir;
    QString file;
    QString bizId;
    QString ownerId;
    Seeded seeded;
    std::unique_ptr<AppDatabase> store;
    std::unique_ptr<AppStateNotifier> state;
    std::unique_ptr<SharedData> data;

    explicit YearApp(std::uint64_t seed, const std::function<void(const QString &file)> &beforeOpen = {})
    {
        screenbench::check(dir.isValid(), "no temporary directory");
        file = dir.filePath(QStringLiteral("tovra.db"));
        const YearBusiness year = seedYearBusiness(file, seed);
        bizId = year.bizId;
        ownerId = year.ownerId;
        seeded = year.seeded;
        if (beforeOpen)
            beforeOpen(file);
        store = std::make_unique<AppDatabase>(file);
        store->setApiClient(service.client.get());
        store->setSession(ownerId);
        state = std::make_unique<AppStateNotifier>(*store);
        state->init();
        data = std::make_unique<SharedData>(*store, *service.client);
        data->setAppState(state.get());
        screenbench::check(data->businessProvider().has_value(), "no business after the seed");
    }
};
