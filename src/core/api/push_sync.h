#pragma once

#include <QCoro/QCoroTask>

// Hooks for push messages from the service. The desktop application has no
// push-messaging client: changes made on other computers arrive through the
// pull that the tab shell runs every 15 seconds. The hooks keep the places in
// start-up and sign-in where a platform with push messages would start them;
// there, a data message of type "sync" would run the pull of recent changes
// for the local business. Both complete at once and do nothing.

// Awaited at start-up, after the interface toolkit and before the database
// engine. Does nothing on the desktop.
QCoro::Task<> initPushSync();

// Started, not awaited, each time a user becomes signed in. Does nothing on
// the desktop.
QCoro::Task<> startPushSync();
