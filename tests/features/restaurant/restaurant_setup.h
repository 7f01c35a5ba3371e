#pragma once

// A restaurant on the screen fixture, with its owner signed in: Jollof Rice
// (12 plates in stock, cost 400, sold at 1000), Chapman (none in stock) and
// Egusi soup, a dish served from a pot.

#include "core/providers/shared_data.h"
#include "shared/models/menu.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/stock_rows.h"

#include <QVBoxLayout>
#include <QWidget>

namespace restaurantsetup {

inline const QString kJollof = QStringLiteral("item-jollof");
inline const QString kChapman = QStringLiteral("item-chapman");
inline const QString kEgusi = QStringLiteral("svc-egusi");

struct Restaurant : ScreenFixture
{
    Restaurant()
    {
        Business b;
        b.id = f.bizId;
        b.name = QStringLiteral("Mama Put");
        b.type = QStringLiteral("restaurant");
        b.modules = {QStringLiteral("inventory"), QStringLiteral("services")};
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
        owner.createdAt = b.createdAt;
        f.db->saveUser(owner);
        f.db->setSession(owner.id);

        InventoryItem jollof = stockrows::item(f.bizId, kJollof, QStringLiteral("Jollof Rice"), 400);
        jollof.unit = QStringLiteral("Plate");
        jollof.sellingPrice = 1000;
        f.db->upsertInventoryItem(jollof);
        f.db->addBatch(stockrows::batch(QStringLiteral("b-jollof"), kJollof, 12, salerows::kMain));
        InventoryItem chapman = stockrows::item(f.bizId, kChapman, QStringLiteral("Chapman"), 300);
        chapman.unit = QStringLiteral("Glass");
        chapman.sellingPrice = 800;
        f.db->upsertInventoryItem(chapman);
        Service egusi;
        egusi.id = kEgusi;
        egusi.bizId = f.bizId;
        egusi.name = QStringLiteral("Egusi Soup");
        egusi.price = 1500;
        egusi.createdAt = b.createdAt;
        f.db->upsertService(egusi);
        f.waitForBackground();
        start();
    }
};

// A plain window holding `part` as the menu screen places it: a banner at
// the top, a tab filling the window.
struct Holder : QWidget
{
    explicit Holder(QWidget *part, bool fill = false)
    {
        auto *column = new QVBoxLayout(this);
        column->addWidget(part, fill ? 1 : 0);
        if (!fill)
            column->addStretch(1);
        resize(1280, 800);
    }
};

} // namespace restaurantsetup
