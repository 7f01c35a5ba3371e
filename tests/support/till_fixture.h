#pragma once

// A business on a real store with its owner signed in and the shared state
// over it, for the checkout screens' tests. Header-only; links the lib layer.

#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "support/sale_rows.h"

#include <memory>

struct TillFixture
{
    StoreFixture f;
    std::unique_ptr<AppStateNotifier> state;
    std::unique_ptr<SharedData> data;

    // The business has `modules` and VAT on or off; its one branch is
    // salerows::kMain, the default.
    explicit TillFixture(const QStringList &modules, bool vat = false)
    {
        Business b;
        b.id = f.bizId;
        b.name = QStringLiteral("Ada Stores");
        b.type = QStringLiteral("retail");
        b.modules = modules;
        b.vatEnabled = vat;
        b.ownerUserId = QStringLiteral("u-owner");
        b.createdAt = at("2025-01-02T09:30:00.000");
        b.updatedAt = b.createdAt;
        f.db->saveBusiness(b);
        stockrows::addLocation(f, salerows::kMain, true);
        AppUser owner;
        owner.id = QStringLiteral("u-owner");
        owner.bizId = f.bizId;
        owner.name = QStringLiteral("Ada");
        owner.phone = QStringLiteral("08030000001");
        owner.role = UserRole::owner;
        owner.createdAt = at("2025-01-02T09:30:00.000");
        f.db->saveUser(owner);
        f.db->setSession(owner.id);
        f.waitForBackground();
        state = std::make_unique<AppStateNotifier>(*f.db);
        state->init();
        data = std::make_unique<SharedData>(*f.db, *f.api);
        data->setAppState(state.get());
    }

    ~TillFixture()
    {
        data.reset();
        f.waitForBackground();
    }
};
