#pragma once

#include <QStringList>

// The outcome of one run of the retry queue.
struct SyncResult
{
    // Rows pushed and marked synced in this run.
    int pushed = 0;
    // One failure line per row whose push or marking failed, in the order
    // tried, then one per call of the outbox that the service did not take.
    QStringList errors;
    // The run stopped before its first push because the cloud session is
    // beyond repair; pushed is then 0 and errors empty.
    bool sessionExpired = false;
    // The run did not take place: another retry run was going, or the sync
    // was paused (a restore). Everything else is then empty.
    bool skipped = false;
};
