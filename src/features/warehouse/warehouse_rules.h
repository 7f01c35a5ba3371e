#pragma once

// The rules of a warehouse's stock page, its sheets and the waybill lists:
// what the warehouse holds and its figures, the waybill log and each
// waybill's texts, and the checks of the receive and dispatch lines. Plain
// functions, driven by the tests without pixels.

#include "core/storage/stock_lines.h"
#include "shared/models/inventory_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Location;
struct Waybill;

namespace warehouserules {

// Every item, each a copy whose quantity is what the batches at the
// warehouse hold (0 when none).
QList<InventoryItem> itemsAtWarehouse(const QList<InventoryItem> &items, const QList<InventoryBatch> &batches,
                                      const QString &warehouseId);

struct StockFigures
{
    double stockValue = 0; // quantity here × catalogue cost, over the held items
    int products = 0;      // items held
    int low = 0;           // held and at most their low-stock alert
    int out = 0;           // every item not held here
};
StockFigures stockFigures(const QList<InventoryItem> &itemsHere);
// The held items whose name holds `search` (trimmed, any case), by name in
// plain character order.
QList<InventoryItem> shownStock(const QList<InventoryItem> &itemsHere, const QString &search);
// Up to 6 of `items` (in their order) whose name holds `search`, only while
// something is typed.
QList<InventoryItem> candidates(const QList<InventoryItem> &items, const QString &search);

// "12 Carton(s)".
QString quantityText(qint64 qty, const QString &unit);

// --- waybills ---

// The waybill log's filters.
inline const QString logAll = QStringLiteral("All");
inline const QString logIncoming = QStringLiteral("Incoming");
inline const QString logOutgoing = QStringLiteral("Outgoing");
// The waybills from or to `locationId` (all of them without one), then kept
// to `direction` as seen from that location.
QList<Waybill> waybillsOf(const QList<Waybill> &waybills, const std::optional<QString> &locationId,
                          const QString &direction = logAll);

// Location names by id, of every location active or not.
QHash<QString, QString> locationNames(const QList<Location> &locations);
// Where the goods came from: the origin location's name ("Unknown" when
// not stored), or for a delivery the supplier ("Vendor" without a name).
QString originName(const Waybill &waybill, const QHash<QString, QString> &names);
// Where they go: the destination's name, "Unknown" when not stored, `none`
// without a destination.
QString destinationName(const Waybill &waybill, const QHash<QString, QString> &names,
                        const QString &none = QStringLiteral("Unknown"));
// "12 Carton(s) Rice, 3 Unit(s) Oil".
QString linesText(const Waybill &waybill);
// "By Ada · Received by Chidi", or "Dispatched by Ada".
QString peopleText(const Waybill &waybill);
// Whether the place at `locationId` (any destination without one) may
// confirm the waybill's receipt.
bool canConfirm(const Waybill &waybill, const std::optional<QString> &locationId = std::nullopt);

// --- the sheets ---

// "Record Delivery (1 item)", "Dispatch (3 items)".
QString countedCaption(const QString &verb, int lines);
// A whole number typed into a digits-only field; empty and unreadable are 0.
int typedQuantity(const QString &text);

// A receive line from the sheet's fields, or the AppError of the first
// thing missing: "Enter a valid quantity", "Enter a product name", "Pick a
// product first".
struct ReceiveFields
{
    bool newProduct = false;
    std::optional<InventoryItem> picked; // by value: the sheet's pick
    QString productName;
    QString category;
    QString unit;
    QString quantity;
    QString cost;
};
WarehouseCartLine receiveLine(const ReceiveFields &fields);

// A dispatch line of `qty` of the held `item` (quantity = held here),
// given the lines already made; throws "Pick a product first" or
// "Enter a valid quantity (max N)".
WarehouseDispatchLine dispatchLine(const std::optional<InventoryItem> &item, const QString &qty,
                                   const QList<WarehouseDispatchLine> &lines);
// The active locations a warehouse may send to: every one but itself.
QList<Location> destinations(const QList<Location> &active, const QString &warehouseId);

// The counted figure of the manage-stock sheet, or "Enter a valid quantity".
int countedQuantity(const QString &text);

} // namespace warehouserules
