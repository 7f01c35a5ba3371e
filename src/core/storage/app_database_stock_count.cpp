/*
 * Applies a stock count to one location inside a single transaction: each counted figure is
 * compared with the quantity available there, differing ones go to adjustWarehouseStock as
 * corrections, and one audit entry sums up the run before the commit.
 */
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"

AppDatabase::StockCountOutcome AppDatabase::submitStockCount(const QString &actorId, const QString &actorName,
                                                             const QString &bizId, const QString &locationId,
                                                             const QList<CountedItem> &items)
{
    Transaction tx(*this);
    StockCountOutcome outcome;
    for (const CountedItem &item : items) {
        // An equal figure writes no correction. With three items of which one differs, matched
        // ends at 2 and corrected at 1.
        if (availableQtyAtLocation(item.itemId, locationId) == item.counted) {
            ++outcome.matched;
            continue;
        }
        adjustWarehouseStock(actorId, actorName, bizId, item.itemId, item.itemName, locationId, item.counted,
                             QStringLiteral("stock_count_correction"), QStringLiteral("Stock count"));
        ++outcome.corrected;
    }
    addAuditLog(QStringLiteral("stock_count"), actorId, actorName, bizId,
                QStringLiteral("%1 item(s) counted, %2 variance(s) corrected").arg(outcome.counted()).arg(outcome.corrected),
                QStringLiteral("inventory"), std::nullopt, locationId);
    tx.commit();
    return outcome;
}
