/*
 * Counts one kind's pending calls; those with `refused_at` set don't count.
 */
#include "core/storage/app_database.h"

int AppDatabase::waitingCalls(const QString &kind)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE kind = ? AND refused_at IS NULL"), {kind}).toInt();
}
