#include "core/api/push_sync.h"

QCoro::Task<> initPushSync()
{
    // No push-messaging client on the desktop: nothing to initialise.
    co_return;
}

QCoro::Task<> startPushSync()
{
    // No push-messaging client on the desktop: nothing to start.
    co_return;
}
