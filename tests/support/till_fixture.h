#pragma once

// A business on the screen fixture with its owner signed in, for the
// checkout screens' tests. Header-only.

#include "support/sale_rows.h"
#include "support/screen_fixture.h"

struct TillFixture : ScreenFixture
{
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
        start();
    }
};
