#pragma once

// Pulling a list down to refresh it, the desktop's way, the same on every
// screen that has it: F5 or Ctrl+R while the screen is shown, or the mouse
// wheel turned on up while the list is at its top (also when it is shorter
// than the window), once per pull.
//
//     addPullToRefresh(this, m_table, [this] { m_data.refreshAll(); });

#include <functional>

class QAbstractScrollArea;
class QAction;
class QWidget;

// `list` may be null: the keys alone. Returns the keys' action, owned by
// `screen` (named "pullRefreshAction").
QAction *addPullToRefresh(QWidget *screen, QAbstractScrollArea *list, std::function<void()> refresh);
