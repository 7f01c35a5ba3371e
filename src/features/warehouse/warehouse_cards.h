#pragma once

// The cards of the warehouse screens: an item held at a warehouse, a
// waybill (in the warehouse's log and on the waybills list), one stock
// event, and a card list that grows to its rows inside a scrolling page.

#include "core/widgets/card_list.h"

#include <QHash>
#include <QString>

struct InventoryItem;
struct Waybill;
template<typename T>
class KeyedListModel;

namespace movementlog {
struct MovementCardText;
}

namespace warehousecards {

// Name, "Cost ₦…" when it has one, and the quantity here with a chevron.
CardContent stockCard(const InventoryItem &item);

enum class WaybillView {
    log,  // a warehouse's log: 📥/📤 as seen from it, the people line
    list, // the waybills list: 📄, the time and the staff at the right
};
// The reference, its status pill, the route and the lines; "Confirm
// Receipt" (action "confirm") when `confirm`, "Confirming…" while
// `confirming`.
CardContent waybillCard(const Waybill &waybill, const QHash<QString, QString> &names, WaybillView view, bool incoming,
                        bool confirm, bool confirming);

// Waybills keyed by id, for a card list.
KeyedListModel<Waybill> *waybillModel(QObject *parent);

// One stock event as a card of the list, and as a widget of a short column.
CardContent movementCardContent(const movementlog::MovementCardText &text);
QWidget *movementRow(const movementlog::MovementCardText &text, QWidget *parent = nullptr);

// Makes `list` as tall as its rows (no scrolling of its own) now and
// whenever its width changes: for a list inside a scrolling page.
void fitToRows(CardList *list);

} // namespace warehousecards
