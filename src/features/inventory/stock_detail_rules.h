#pragma once

// The rules of the item detail sheet and the sheets it opens (edit item,
// add units, unit detail, edit unit, transfer), without widgets: what each
// shows, who may do what, and the records they write.

#include "shared/models/device_unit.h"
#include "shared/models/inventory_item.h"

#include <QList>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct AppUser;
struct Location;
struct Waybill;

namespace stockdetail {

// What the signed-in user may do on the item detail; nobody signed in: nothing.
struct Access
{
    bool mayAdjust = false; // adjust_stock: losses, units, batch buttons, unit actions
    bool mayEdit = false;   // edit_inventory_item
    bool mayRemove = false; // delete_inventory_item
    static Access of(const std::optional<AppUser> &user);
};

// "In Stock" figure colour: red at 0, amber up to the low-stock alert, green above.
QRgb stockColour(int qty, int lowAlert);
// "Laptop · Dell · per Piece": category, brand, type, size, colour (when set),
// "per" and the unit as it follows one ("per pc" for "pcs").
QString detailLine(const InventoryItem &item);
// The title of the profit card: "Profit per Piece", "Profit per pc".
QString profitTitle(const InventoryItem &item);
// "Comes in cartons of 12 — 2 carton(s) + 6 piece(s) in stock", or empty when cartons of 1.
QString cartonLine(const InventoryItem &item);
// The item's batches, earliest expiry first, undated after.
QList<InventoryBatch> batchesOf(const QList<InventoryBatch> &batches, const QString &itemId);
// "12 Pack(s) — Exp. 5 Mar 2025" / "— No expiry", and its colour.
QString batchText(const InventoryBatch &batch, const QString &unit);
QRgb batchColour(const InventoryBatch &batch);

// --- losses ---
QStringList lossReasons(); // "Damaged", "Expired", "Lost/Stolen", "Other"
// The quantity to write off: the typed whole number (0 when empty or not
// one), capped at the quantity shown.
int lossQuantity(const QString &typed, int shownQty);
// "3 Pack(s) recorded as Damaged (₦1,500 loss)".
QString lossToast(int qty, const QString &unit, const QString &reason, double cost);

// --- batch edit ---
// The typed quantity, else the batch's own when the field is empty.
int editedBatchQty(const QString &typed, int oldQty);
// What a batch's save asks when the quantity it holds moved since the form
// opened (sold or moved here or on another computer) and another figure
// was typed: the figures named, saving the typed one or keeping the one
// it holds now.
struct BatchQtyQuestion
{
    QString title;
    QString message;
    QString keepTyped;   // the confirm button
    QString keepCurrent; // the other answer (Escape too): the quantity stays
};
// None when nothing moved, the quantity was left as it opened, or the
// figure typed is the one the batch holds now.
std::optional<BatchQtyQuestion> batchQtyQuestion(int opened, int now, int typed);

// --- edit item ---
struct EditItemForm
{
    QString name, category, brand, description, barcode, type, size, color, unit;
    QString wholesale, piecesPerCarton, lowAlert, cost, sell;
};
// The form as it opens for `item`.
EditItemForm editFormOf(const InventoryItem &item);
// Whether the "More options" fold opens at first.
bool editFoldOpen(const InventoryItem &item);
// The item as edited: `item` (the copy the form opened with) with the
// form's fields; stock, serial flags and raw-material flag stay. A price
// whose text is unchanged from `opened` keeps the item's value.
InventoryItem editedItem(const InventoryItem &item, const EditItemForm &opened, const EditItemForm &form,
                         const DateTime &now);

// --- device units ---
struct UnitStatusLook
{
    QString label;
    QRgb colour = 0;
};
UnitStatusLook unitStatusLook(DeviceUnitStatus status);

enum class UnitAction { transfer, markDamaged, writeOff, putBack, processReturn };
// The unit detail's actions for a status, in the order shown.
QList<UnitAction> unitActions(DeviceUnitStatus status, bool warehouseModule, bool mayAdjust, bool mayProcessReturns);
QString unitActionLabel(UnitAction action);
QString unitActionName(UnitAction action); // object name, e.g. "unitWriteOff"

QString serialText(const DeviceUnit &unit); // "(no serial)" when empty
// "MDL-1 · new" (model only when set).
QString unitSubLine(const DeviceUnit &unit);
// "RAM: 8GB · Storage: 256GB".
QString specsLine(const DeviceSpecs &specs);
// "received", "marked damaged — Ada".
QString eventText(const DeviceUnitEvent &event);
// A whole-naira price for a field: empty when none.
QString priceText(const std::optional<double> &price);
// A typed price: none when blank; the original when the text is unchanged.
std::optional<double> typedPrice(const QString &typed, const QString &openedText,
                                 const std::optional<double> &original);

QStringList specPresets(); // "RAM", "Storage", ...

// The units prepared on the add units sheet, and which of them are stored.
class AddUnitsList
{
public:
    struct Entry
    {
        QString serial, model, condition; // condition as shown: "New", "Refurbished", "Used"
        DeviceSpecs specs;
        QString cost, sell;               // digits typed
    };
    // Appends a unit; false (nothing added) for a blank serial.
    bool add(const Entry &entry, const InventoryItem &item, const std::optional<QString> &locationId,
             const DateTime &now);
    void remove(int index);
    const QList<DeviceUnit> &units() const { return m_units; }
    // Those not stored yet, in order.
    QList<DeviceUnit> pending() const;
    void markStored(const QString &id) { m_stored.insert(id); }
    bool isStored(const QString &id) const { return m_stored.contains(id); }

private:
    QList<DeviceUnit> m_units;
    QSet<QString> m_stored;
};
// "RAM: 8GB · New · ₦250,000"-style card line: model, condition, price.
QString preparedUnitLine(const DeviceUnit &unit);

// The edited unit: the fields of the form on `unit` as stored; status,
// location, sale and dates stay.
DeviceUnit editedUnit(const DeviceUnit &unit, const QString &serial, const QString &model, const QString &condition,
                      const DeviceSpecs &specs, const std::optional<double> &cost,
                      const std::optional<double> &sell, const DateTime &now);

// --- transfer ---
// Active branches other than the source.
QList<Location> transferDestinations(const QList<Location> &active, const std::optional<QString> &fromId);
QString locationName(const QList<Location> &locations, const std::optional<QString> &id, const QString &fallback);
// The typed quantity when it is a whole number from 1 to `max`.
std::optional<int> transferQuantity(const QString &typed, int max);
// The waybill of a finished transfer: one line named by the serial (a unit)
// or the item (a batch; "(item)" when it is gone).
Waybill transferWaybill(const QString &bizId, const DateTime &now, const std::optional<QString> &fromId,
                        const QString &toId, const QString &lineName, int qty, const QString &unit,
                        const QString &note, const std::optional<AppUser> &user);

} // namespace stockdetail
