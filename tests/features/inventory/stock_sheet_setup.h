#pragma once

// A business with two branches and a warehouse, rice kept by batch and a
// phone kept unit by unit, on the screen fixture, for the tests of the stock
// sheets and the stock count. Header-only.

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/tovra_toast.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/device_unit.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTest>
#include <QWidget>

#include <memory>

namespace stocksheets {

inline const QString kA = QStringLiteral("loc-a");
inline const QString kB = QStringLiteral("loc-b");
inline const QString kW = QStringLiteral("loc-w");
using salerows::kPhone;
using salerows::kRice;

struct Setup : ScreenFixture
{
    QWidget window;

    explicit Setup(UserRole role = UserRole::owner, const QStringList &permissions = {},
                   const QStringList &modules = {QStringLiteral("inventory"), QStringLiteral("warehouse")})
    {
        saveBusiness(QStringLiteral("devices"), modules, f.ownerId, at("2025-01-02T09:30:00.000"));
        stockrows::addLocation(f, kA, true);
        stockrows::addLocation(f, kB);
        stockrows::addLocation(f, kW, false, Location::typeWarehouse);
        f.db->upsertInventoryItem(stockrows::item(f.bizId, kRice, QStringLiteral("Rice 50kg"), 100));
        InventoryItem phone = stockrows::item(f.bizId, kPhone, QStringLiteral("Tecno Spark"), 50000);
        phone.isSerialized = true;
        phone.unit = QStringLiteral("Piece");
        f.db->upsertInventoryItem(phone);
        signIn(role, permissions, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
        start();
        window.resize(1280, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    QString toast() { return ToastHost::forWindow(&window)->currentMessage(); }

    DeviceUnit unit(const QString &id, const QString &serial, const QString &location)
    {
        DeviceUnit u;
        u.id = id;
        u.itemId = kPhone;
        u.locationId = location;
        u.serialNo = serial;
        u.modelNo = QStringLiteral("KF6");
        u.specs = {{QStringLiteral("RAM"), QStringLiteral("4GB")}};
        u.createdAt = at("2025-01-03T09:30:00.000");
        u.updatedAt = u.createdAt;
        return u;
    }

    InventoryItem item(const QString &id)
    {
        for (const InventoryItem &i : data->scopedInventoryProvider().value()) {
            if (i.id == id)
                return i;
        }
        return f.db->getInventoryItemById(id).value();
    }
};

// The look the screens have in the application: the areas' rules and the
// theme. For each program's initTestCase.
inline void styleScreens()
{
    registerAreaStyles();
    theme::apply(*qApp);
}

// Runs `task` to its end in the background of the test; `*done` turns true.
inline QCoro::Task<> finishing(QCoro::Task<> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

inline QCoro::Task<> finishing(QCoro::Task<bool> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

inline QCoro::Task<> finishing(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

template<typename T>
inline QCoro::Task<> answering(QCoro::Task<T> task, std::optional<T> *answer)
{
    *answer = co_await std::move(task);
}

// The window at 1280x800 and 1024x700, then back at 1280x800.
inline void shoot(QWidget &window, const QString &name)
{
    shots::take(window, name, {QSize(1280, 800), QSize(1024, 700)}, 300);
    window.resize(1280, 800);
    QTest::qWait(50);
}

template<typename T>
T *waitFor(QWidget &window, const QString &name = QString())
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (T *candidate : window.findChildren<T *>(name)) {
            if (candidate->isVisible())
                found = candidate;
        }
        return found != nullptr;
    });
    return found;
}

} // namespace stocksheets
