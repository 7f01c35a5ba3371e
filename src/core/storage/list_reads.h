#pragma once

// Lists of the business that grow with it, read for the screens on a
// worker thread on a read-only connection of their own to the store's file,
// so a year's rows never hold the interface thread: the stock movement log
// the invoices and the customers. Each fails with the read's error.
//
//     const QList<Invoice> invoices = co_await listreads::invoices(store, bizId);

#include "shared/utils/date_time.h"

#include <QList>
#include <QString>

#include <qcoro/qcorofwd.h>

#include <optional>
#include <utility>

class AppDatabase;
struct Customer;
struct Invoice;
struct StockMovement;

namespace listreads {

// AppDatabase::getStockMovements, or with `range` getStockMovementsBetween
// (the times from the first up to, not including, the second); a `limit`
// below 0 reads every movement of the scope and range (an export).
QCoro::Task<QList<StockMovement>> stockMovements(AppDatabase &store, QString bizId, std::optional<QString> locationId,
                                                 std::optional<std::pair<DateTime, DateTime>> range, int limit = 300);

// The newest `limit` movements, as stockMovements reads them, and how many
// the scope and range hold in all.
struct MovementsPage
{
    QList<StockMovement> movements;
    qint64 total = 0;
};
QCoro::Task<MovementsPage> newestStockMovements(AppDatabase &store, QString bizId, std::optional<QString> locationId,
                                                std::optional<std::pair<DateTime, DateTime>> range, int limit);

// AppDatabase::getCustomers.
QCoro::Task<QList<Customer>> customers(AppDatabase &store, QString bizId);

// AppDatabase::getInvoices.
QCoro::Task<QList<Invoice>> invoices(AppDatabase &store, QString bizId);

// The invoice with this id, read on the calling thread; none when there is
// no such invoice.
std::optional<Invoice> invoiceById(AppDatabase &store, const QString &id);

} // namespace listreads
