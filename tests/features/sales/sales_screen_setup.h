#pragma once

// A business with a shop, rice in stock, a customer and a signed-in user,
// on the screen fixture, for the tests of the sales screens. Header-only.

#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace salesscreens {

struct Setup : ScreenFixture
{
    explicit Setup(UserRole role = UserRole::owner, const QStringList &permissions = {})
    {
        saveBusiness(QStringLiteral("retail"), {QStringLiteral("inventory"), QStringLiteral("services")}, f.ownerId,
                     at("2025-01-02T09:30:00.000"));
        stockrows::addLocation(f, salerows::kShop, true);
        stockrows::addLocation(f, salerows::kMain);
        f.db->upsertInventoryItem(stockrows::item(f.bizId, salerows::kRice, QStringLiteral("Rice 50kg"), 100));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-shop"), salerows::kRice, 10, salerows::kShop));
        f.db->upsertCustomer(salerows::customer(f.bizId, salerows::kCustomer));
        signIn(role, permissions, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
        start();
    }
};

inline Sale sale(const QString &bizId, const QString &id, const char *created, const QString &type, double total,
                 const QString &lineName, const std::optional<QString> &customer = std::nullopt)
{
    SaleItem line = salerows::stockLine(salerows::kRice, 1, total, 100);
    line.name = lineName;
    Sale s = salerows::sale(bizId, id, {line}, type, created);
    s.customerName = customer;
    s.locationId = salerows::kShop;
    return s;
}

inline SalePayment part(const QString &mode, double amount)
{
    return SalePayment{mode, amount};
}

// A search field shows its magnifier: as text before what is typed, never
// as an action whose icon is empty.
inline void verifySearchMagnifier(QLineEdit *search)
{
    QVERIFY(search);
    const QList<QAction *> actions = search->actions();
    for (const QAction *action : actions)
        QVERIFY2(!action->icon().isNull(), qPrintable(QStringLiteral("empty icon: ") + action->text()));
    auto *magnifier = search->findChild<QLabel *>(QStringLiteral("fieldAffix"));
    QVERIFY(magnifier);
    QVERIFY(magnifier->isVisible());
    QCOMPARE(magnifier->text(), QStringLiteral("🔍"));
    QVERIFY(search->textMargins().left() >= magnifier->width());
}

} // namespace salesscreens
