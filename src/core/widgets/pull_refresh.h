#pragma once

// Pulling a page down to refresh it, the desktop's way, the same on every
// screen that has it: F5 or Ctrl+R while the screen is shown, or the mouse
// wheel turned on up over the page where nothing under the pointer can
// scroll up any further, once per pull. That is the page in every state: a
// list at its top or shorter than the window, and the loading, empty or
// failed view that stands in for a list. While the refresh runs a small
// amber ring shows at the top of the page (named "pullIndicator"), for at
// least a moment, so that a quick refresh is seen too.
//
//     addPullToRefresh(this, body, [this] { m_data.refreshAll(); });
//     addAwaitedPullToRefresh(this, m_scroll, [this] { return refresh(); }); // a QCoro::Task<void>

#include <QCoro/QCoroFwd>

#include <chrono>
#include <functional>

class QAction;
class QWidget;

// The ring ends once the lists the refresh marked out of date have been read
// again, on the next turn of the event loop (a list the service answers may
// still be on its way then). Returns the keys' action, owned by `screen`
// (named "pullRefreshAction"); the wheel and the ring belong to `page`,
// which `screen` holds or is (`screen` itself when null). A pull while one
// runs starts another; the ring ends with the last.
QAction *addPullToRefresh(QWidget *screen, QWidget *page, std::function<void()> refresh);
// The same for a refresh that ends later: the ring ends with the task.
QAction *addAwaitedPullToRefresh(QWidget *screen, QWidget *page, std::function<QCoro::Task<void>()> refresh);

// The shortest time the ring shows (tests set 0 to see when a refresh ends);
// returns the one before.
std::chrono::milliseconds setPullRingShortestShow(std::chrono::milliseconds shortest);
