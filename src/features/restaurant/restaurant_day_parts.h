#pragma once

// The parts of the restaurant menu screen that run the day and the tables:
// the day banner over the tabs, the Kitchen and Orders tab bodies and the
// table QR sheet (opened from the Orders tab's bar action). The menu screen
// makes them; they live with the day's code (restaurant_day, table_orders).

#include <QCoro/QCoroFwd>

class QWidget;
struct ScreenArgs;
class SharedData;

namespace restaurant {

// The restaurant day banner ("open the day" / the day's state / "Close Day").
QWidget *makeDayBanner(const ScreenArgs &args, QWidget *parent);
// The Kitchen tab (advanced menu mode only): raw materials, suppliers, history.
QWidget *makeKitchenTab(const ScreenArgs &args, QWidget *parent);
// The Orders tab: the open table tabs and their rounds.
QWidget *makeOrdersTab(const ScreenArgs &args, QWidget *parent);
// The table QR sheet over the screen holding `from`.
QCoro::Task<void> openTableQrSheet(QWidget *from, SharedData &data);

} // namespace restaurant
