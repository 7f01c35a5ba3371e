/*
 * Finds stock batches that have expired or will soon, and turns each into a notification.
 * checkExpiringBatches takes the current time once, lets scanExpiringBatches fill a list, then has
 * addExpiryNotifications store it. The scan itself only reads the store, so its counts and its
 * list can be had without saving anything.
 */
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"

#include "shared/models/app_notification.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"

#include <QHash>

namespace {

// The first factor is 64-bit, so the product, 86,400,000,000, does not overflow an int.
constexpr qint64 usecsPerDay = qint64(24) * 60 * 60 * 1000 * 1000;
constexpr qint64 expiringDays = 7;

} // namespace

AppDatabase::ExpirySummary AppDatabase::checkExpiringBatches(const QString &bizId)
{
    QList<AppNotification> notifications;
    const ExpirySummary summary = scanExpiringBatches(bizId, nowLocal(), notifications);
    addExpiryNotifications(notifications);
    return summary;
}

void AppDatabase::addExpiryNotifications(const QList<AppNotification> &notifications)
{
    if (notifications.isEmpty())
        return;
    // One transaction holds the whole list, so the notifications are committed together.
    Transaction tx(*this);
    for (const AppNotification &notification : notifications)
        addNotification(notification);
    tx.commit();
}

AppDatabase::ExpirySummary AppDatabase::scanExpiringBatches(const QString &bizId, const DateTime &now,
                                                           QList<AppNotification> &notifications)
{
    ExpirySummary summary;
    notifications.clear();
    if (bizId.isEmpty())
        return summary;

    const QList<InventoryBatch> batches = getAllBatches(bizId);
    QHash<QString, QString> names;
    for (const InventoryItem &item : getInventory(bizId))
        names.insert(item.id, item.name);

    for (const InventoryBatch &batch : batches) {
        if (!batch.expiryDate || !batch.expiryDate->isValid() || batch.qty <= 0)
            continue;
        // Whole days from now to the start of the expiry day, truncated
        // toward zero.
        const DateTime expiryDay = batch.expiryDate->startOfDay();
        // With now at 15:00 on the 10th, a batch expiring on the 12th is 33 hours from that day's
        // start: 33 / 24 gives 1 day.
        const qint64 days = (expiryDay.toUsecsSinceEpoch() - now.toUsecsSinceEpoch()) / usecsPerDay;
        const bool expired = expiryDay < now;
        if (expired) {
            ++summary.expired;
        } else {
            // Truncation widens the last day: 7 days and 20 hours still counts as 7 and is
            // reported.
            if (days < 0 || days > expiringDays)
                continue;
            ++summary.expiring;
        }

        AppNotification notification;
        // The id depends only on the batch and its state, so repeated scans build the same one,
        // while passing from expiring to expired gives another.
        notification.id = QStringLiteral("batch_") + batch.id + (expired ? QStringLiteral("_expired") : QStringLiteral("_expiring"));
        notification.bizId = bizId;
        notification.title = expired ? QStringLiteral("Stock expired") : QStringLiteral("Stock expiring soon");
        const QString name = names.value(batch.itemId, QStringLiteral("Item"));
        const QString when = expired ? QStringLiteral("expired %1 day(s) ago").arg(-days)
                                     : QStringLiteral("expires in %1 day(s)").arg(days);
        notification.body = QStringLiteral("%1 — %2 unit(s) %3.").arg(name, QString::number(batch.qty), when);
        notification.read = false;
        notification.createdAt = now;
        notifications << std::move(notification);
    }
    return summary;
}
