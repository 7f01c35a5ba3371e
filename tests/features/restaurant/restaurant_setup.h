#pragma once

// A restaurant on the screen fixture, with its owner signed in: Jollof Rice
// (12 plates in stock, cost 400, sold at 1000), Chapman (none in stock) and
// Egusi soup, a dish served from a pot; and a second computer of it on the
// same service.

#include "core/providers/shared_data.h"
#include "shared/models/menu.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/stock_rows.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace restaurantsetup {

inline const QString kJollof = QStringLiteral("item-jollof");
inline const QString kChapman = QStringLiteral("item-chapman");
inline const QString kEgusi = QStringLiteral("svc-egusi");

// The restaurant's rows in `db`: the business, its owner signed in, the
// main location, Jollof (12 plates), Chapman and Egusi soup.
inline void seedRestaurant(AppDatabase &db, const QString &bizId)
{
    Business b;
    b.id = bizId;
    b.name = QStringLiteral("Mama Put");
    b.type = QStringLiteral("restaurant");
    b.modules = {QStringLiteral("inventory"), QStringLiteral("services")};
    b.ownerUserId = QStringLiteral("u-owner");
    b.createdAt = at("2025-01-02T09:30:00.000");
    b.updatedAt = b.createdAt;
    db.saveBusiness(b);
    Location main;
    main.id = salerows::kMain;
    main.bizId = bizId;
    main.name = salerows::kMain;
    main.type = Location::typeBranch;
    main.isDefault = true;
    main.createdAt = at("2025-01-01T08:00:00.000");
    main.updatedAt = main.createdAt;
    db.upsertLocation(main);
    AppUser owner;
    owner.id = QStringLiteral("u-owner");
    owner.bizId = bizId;
    owner.name = QStringLiteral("Ada");
    owner.phone = QStringLiteral("08030000001");
    owner.role = UserRole::owner;
    owner.createdAt = b.createdAt;
    db.saveUser(owner);
    db.setSession(owner.id);

    InventoryItem jollof = stockrows::item(bizId, kJollof, QStringLiteral("Jollof Rice"), 400);
    jollof.unit = QStringLiteral("Plate");
    jollof.sellingPrice = 1000;
    db.upsertInventoryItem(jollof);
    db.addBatch(stockrows::batch(QStringLiteral("b-jollof"), kJollof, 12, salerows::kMain));
    InventoryItem chapman = stockrows::item(bizId, kChapman, QStringLiteral("Chapman"), 300);
    chapman.unit = QStringLiteral("Glass");
    chapman.sellingPrice = 800;
    db.upsertInventoryItem(chapman);
    Service egusi;
    egusi.id = kEgusi;
    egusi.bizId = bizId;
    egusi.name = QStringLiteral("Egusi Soup");
    egusi.price = 1500;
    egusi.createdAt = b.createdAt;
    db.upsertService(egusi);
}

struct Restaurant : ScreenFixture
{
    Restaurant()
    {
        seedRestaurant(*f.db, f.bizId);
        f.waitForBackground();
        start();
    }
};

// A second computer of the same restaurant, on the same service as `r`:
// its own file with the same rows, its own state and shared lists.
struct SecondTill
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<AppStateNotifier> state;
    std::unique_ptr<SharedData> data;
    std::unique_ptr<SyncEngine> engine;

    explicit SecondTill(Restaurant &r)
    {
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("tovra.db")));
        db->setApiClient(r.f.api.get());
        seedRestaurant(*db, r.f.bizId);
        r.f.waitForBackground();
        state = std::make_unique<AppStateNotifier>(*db);
        state->init();
        data = std::make_unique<SharedData>(*db, *r.f.api);
        data->setAppState(state.get());
        engine = std::make_unique<SyncEngine>(*db, *r.f.api, *state);
        engine->setSharedData(data.get());
    }
    SecondTill(const SecondTill &) = delete;
    SecondTill &operator=(const SecondTill &) = delete;

    ~SecondTill()
    {
        if (!QTest::qWaitFor([] { return runningActions() == 0; }, 10000))
            qWarning("actions were still running");
        engine->stop();
        if (!QTest::qWaitFor([this] { return !engine->pushRunning() && !engine->pullRunning(); }, 10000))
            qWarning("the sync runs did not end");
        (void)QTest::qWaitFor([] { return background::inFlight() == 0; }, 10000);
        engine.reset();
        data.reset();
        state.reset();
    }

    ScreenArgs args() const
    {
        ScreenArgs a;
        a.appState = state.get();
        a.data = data.get();
        a.store = db.get();
        a.api = &data->api();
        a.sync = engine.get();
        return a;
    }

    AppDatabaseTestAccess sql() { return AppDatabaseTestAccess(*db); }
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
