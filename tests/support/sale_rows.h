#pragma once

// Sales, customers and failing writes for the sale-side store tests.
// Header-only; use with StoreFixture.

#include "core/storage/sale_recording.h"
#include "shared/models/device_unit.h"
#include "shared/models/sale.h"
#include "support/stock_rows.h"

#include "shared/utils/helpers.h"

#include <QJsonObject>

namespace salerows {

inline const QString kRice = QStringLiteral("item-rice");
inline const QString kPhone = QStringLiteral("item-phone");
inline const QString kShop = QStringLiteral("loc-shop");
inline const QString kMain = QStringLiteral("loc-main");
inline const QString kCustomer = QStringLiteral("c-1");

// A unit of the phone item, received at the shop.
inline DeviceUnit phoneUnit(const QString &id, DeviceUnitStatus status = DeviceUnitStatus::inStock)
{
    DeviceUnit u;
    u.id = id;
    u.itemId = kPhone;
    u.serialNo = QStringLiteral("SN-") + id;
    u.costPrice = 150000;
    u.status = status;
    u.locationId = kShop;
    u.receivedAt = at("2025-01-05T10:00:00.000");
    u.createdAt = *u.receivedAt;
    u.updatedAt = u.createdAt;
    return u;
}

inline SaleItem stockLine(const QString &itemId, qint64 qty, double price, double cost)
{
    SaleItem line;
    line.id = itemId;
    line.name = itemId;
    line.qty = qty;
    line.price = price;
    line.total = double(qty) * price;
    line.costPrice = cost;
    return line;
}

inline SaleItem serviceLine(const QString &serviceId, double price, const std::optional<QString> &staffId = {})
{
    SaleItem line = stockLine(serviceId, 1, price, 0);
    line.isService = true;
    line.staffId = staffId;
    return line;
}

inline SaleItem unitLine(const QString &itemId, const QString &unitId, double price, double cost)
{
    SaleItem line = stockLine(itemId, 1, price, cost);
    line.unitId = unitId;
    line.serialNo = QStringLiteral("SN-") + unitId;
    return line;
}

inline Sale sale(const QString &bizId, const QString &id, const QList<SaleItem> &lines,
                 const QString &type = PaymentMode::cash, const char *created = "2025-03-05T09:07:00.000")
{
    Sale s;
    s.id = id;
    s.bizId = bizId;
    s.ref = QStringLiteral("QV-") + id;
    s.items = lines;
    for (const SaleItem &line : lines)
        s.total += line.total;
    s.type = type;
    s.staffId = QStringLiteral("staff-1");
    s.staffName = QStringLiteral("Bola");
    s.createdAt = at(created);
    return s;
}

inline Customer customer(const QString &bizId, const QString &id, double owed = 0)
{
    Customer c;
    c.id = id;
    c.bizId = bizId;
    c.name = QStringLiteral("Mama Chidi");
    c.totalOwed = owed;
    c.createdAt = at("2025-01-10T08:00:00.000");
    c.updatedAt = c.createdAt;
    return c;
}

// The income the checkout books for the money a sale received.
inline IncomeRecord saleIncome(const Sale &s, double amount)
{
    IncomeRecord income;
    income.id = deriveRelatedId(s.id);
    income.bizId = s.bizId;
    income.locationId = s.locationId;
    income.description = QStringLiteral("Sale ") + s.ref;
    income.category = IncomeRecord::categorySales;
    income.amount = amount;
    income.date = s.createdAt;
    income.createdAt = s.createdAt;
    return income;
}

// Makes every `statement` (INSERT, UPDATE, DELETE) on `table` fail the way a
// full disk would.
inline void breakWrites(StoreFixture &f, const QString &table, const QString &statement)
{
    f.sql().exec(QStringLiteral("CREATE TRIGGER break_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                   .arg(table, statement));
}

inline int auditCount(StoreFixture &f, const QString &action)
{
    return f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ?"), {action}).toInt();
}

// A cash sale of `qty` of a stock item at `price` a piece, recorded now at
// `locationId` as the checkout records it (stock taken, income booked).
inline Sale sellNow(StoreFixture &f, const QString &itemId, qint64 qty, double price,
                    const std::optional<QString> &locationId)
{
    Sale s = sale(f.bizId, generateId(), {stockLine(itemId, qty, price, 0)});
    s.locationId = locationId;
    s.createdAt = nowLocal();
    SaleRecording r;
    r.sale = s;
    r.received = s.total;
    r.stock = {{itemId, int(qty)}};
    f.db->recordSale(r);
    return s;
}

// Sets what the service holds as paid on `invoiceId`, as a payment taken
// there from another computer (not yet pulled here). False: the service
// holds no such invoice.
inline bool paidAtService(StoreFixture &f, const QString &invoiceId, double paid, const QString &status)
{
    const QString invoicesPath = QStringLiteral("/api/messaging/invoices/");
    QList<QJsonObject> invoices = f.fake.collection(invoicesPath);
    bool found = false;
    for (QJsonObject &invoice : invoices) {
        if (invoice.value(QStringLiteral("id")).toString() != invoiceId)
            continue;
        invoice.insert(QStringLiteral("amount_paid"), paid);
        invoice.insert(QStringLiteral("status"), status);
        invoice.insert(QStringLiteral("updated_at"), nowLocal().toIso());
        found = true;
    }
    f.fake.setCollection(invoicesPath, invoices);
    return found;
}

inline double customerOwed(StoreFixture &f, const QString &customerId)
{
    return f.value(QStringLiteral("customers"), customerId, QStringLiteral("total_owed")).toDouble();
}

} // namespace salerows
