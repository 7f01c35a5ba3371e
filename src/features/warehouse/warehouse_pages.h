#pragma once

// The warehouse pages other screens open.

#include <QCoro/QCoroFwd>

class QWidget;
class SharedData;
struct Location;

namespace warehouse {

// The stock screen of `warehouse` (what it holds, its latest stock events,
// its waybill log), pushed as a page without a route over the screen
// holding `from`; returns when it closes.
QCoro::Task<void> openWarehouseInventory(QWidget *from, SharedData &data, const Location &warehouse);

} // namespace warehouse
