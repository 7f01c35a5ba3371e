#pragma once

// A signed-in business on the screen fixture, with the application state,
// the shared data lists and the sync engine wired as the window wires them,
// for the tests of the sync engine and the tab shell. Header-only; only
// tests that link the whole application include it.

#include "shared/models/finance.h"
#include "support/account_rows.h"
#include "support/record_rows.h"
#include "support/screen_fixture.h"

struct SyncedApp : ScreenFixture
{
    // The signed-in account is the fake service's owner (same id and
    // phone); it is stored as synced, so only the rows a test adds wait.
    explicit SyncedApp(bool withBusiness = true, const QStringList &modules = {QStringLiteral("inventory")})
    {
        if (withBusiness) {
            Business business = accounts::business();
            business.id = f.bizId;
            business.modules = modules;
            f.db->saveBusiness(business);
        }
        AppUser owner = accounts::user(f.ownerId, UserRole::owner);
        owner.bizId = f.bizId;
        owner.phone = StoreFixture::ownerPhone;
        f.db->saveUser(owner);
        f.db->markSynced(QStringLiteral("users"), owner.id);
        f.db->setSession(owner.id);
        start();
    }

    ~SyncedApp()
    {
        engine->stop();
        if (!QTest::qWaitFor([this] { return settled(); }, 10000))
            qWarning("the sync runs did not end");
        engine.reset();
        data.reset();
        state.reset();
        setClockForTesting(nullptr);
    }

    bool settled() const { return !engine->pushRunning() && !engine->pullRunning(); }

    // An expense row that waits for its push.
    void addPendingExpense(const QString &id)
    {
        ExpenseRecord e;
        e.id = id;
        e.bizId = f.bizId;
        e.description = QStringLiteral("Fuel");
        e.category = QStringLiteral("Transport");
        e.amount = 2000;
        e.date = at("2025-03-01T09:00:00.000");
        e.createdAt = e.date;
        f.sql().insertOrReplace(QStringLiteral("expenses"), changedRow(e.toJson(), {{"synced", 0}}));
    }
};
