/*
 * Works out what the warehouse screens show and check, as free functions that keep no state and
 * touch no widget. Items and batches first become item copies holding the warehouse's own
 * quantity, and the figures, the stock search and the dispatch limit read that quantity rather
 * than the catalogue's. The waybill helpers filter the log and word its rows. The line builders
 * turn typed text into cart lines and refuse bad input by throwing an AppError that carries the
 * message.
 */
#include "features/warehouse/warehouse_rules.h"
#include "shared/utils/number_text.h"

#include "shared/models/location.h"
#include "shared/models/waybill.h"
#include "shared/utils/app_error.h"

#include <algorithm>

namespace warehouserules {

// Adds the batches up per item first, so an item then takes one hash lookup. Batches of 5 and 7
// here, one of 3 elsewhere and one of -2 here give 12: quantities of zero or less are skipped.
QList<InventoryItem> itemsAtWarehouse(const QList<InventoryItem> &items, const QList<InventoryBatch> &batches,
                                      const QString &warehouseId)
{
    QHash<QString, qint64> held;
    for (const InventoryBatch &b : batches) {
        if (b.locationId == warehouseId && b.qty > 0)
            held[b.itemId] += b.qty;
    }
    QList<InventoryItem> out;
    out.reserve(items.size());
    for (InventoryItem item : items) {
        // The loop variable is a copy, so the caller's list keeps its quantities; an item without
        // a batch here gets the default 0.
        item.qty = int(held.value(item.id));
        out << item;
    }
    return out;
}

// Expects quantities from itemsAtWarehouse(). With 3 held at cost 100 and an alert of 5, an item
// adds 1 to products, 300 to the value and 1 to low; with 0 held it adds 1 to out and nothing
// else.
StockFigures stockFigures(const QList<InventoryItem> &itemsHere)
{
    StockFigures f;
    for (const InventoryItem &item : itemsHere) {
        if (item.qty <= 0) {
            ++f.out;
            continue;
        }
        ++f.products;
        f.stockValue += item.qty * item.costPrice;
        if (item.qty >= 1 && item.qty <= item.lowAlert)
            ++f.low;
    }
    return f;
}

QList<InventoryItem> shownStock(const QList<InventoryItem> &itemsHere, const QString &search)
{
    const QString q = search.trimmed().toLower();
    QList<InventoryItem> out;
    for (const InventoryItem &item : itemsHere) {
        if (item.qty > 0 && (q.isEmpty() || item.name.toLower().contains(q)))
            out << item;
    }
    // Stable, so held items that share a name stay in the order they came in.
    std::stable_sort(out.begin(), out.end(),
                     [](const InventoryItem &a, const InventoryItem &b) { return a.name < b.name; });
    return out;
}

QList<InventoryItem> candidates(const QList<InventoryItem> &items, const QString &search)
{
    const QString q = search.trimmed().toLower();
    QList<InventoryItem> out;
    if (q.isEmpty())
        return out;
    for (const InventoryItem &item : items) {
        if (item.name.toLower().contains(q)) {
            out << item;
            if (out.size() == 6)
                break;
        }
    }
    return out;
}

QString quantityText(qint64 qty, const QString &unit)
{
    return countedUnits(qty, unit);
}

// Without a location the direction is ignored, as nothing is incoming or outgoing then. A waybill
// from a place to itself counts as both and passes either filter.
QList<Waybill> waybillsOf(const QList<Waybill> &waybills, const std::optional<QString> &locationId,
                          const QString &direction)
{
    QList<Waybill> out;
    for (const Waybill &w : waybills) {
        if (!locationId) {
            out << w;
            continue;
        }
        const bool incoming = w.toLocationId == *locationId;
        const bool outgoing = w.fromLocationId == *locationId;
        if (!incoming && !outgoing)
            continue;
        if ((direction == logIncoming && !incoming) || (direction == logOutgoing && !outgoing))
            continue;
        out << w;
    }
    return out;
}

QHash<QString, QString> locationNames(const QList<Location> &locations)
{
    QHash<QString, QString> names;
    for (const Location &l : locations)
        names.insert(l.id, l.name);
    return names;
}

QString originName(const Waybill &waybill, const QHash<QString, QString> &names)
{
    if (!waybill.fromLocationId)
        return waybill.fromSupplierName.isEmpty() ? QStringLiteral("Vendor") : waybill.fromSupplierName;
    return names.value(*waybill.fromLocationId, QStringLiteral("Unknown"));
}

QString destinationName(const Waybill &waybill, const QHash<QString, QString> &names, const QString &none)
{
    if (!waybill.toLocationId)
        return none;
    return names.value(*waybill.toLocationId, QStringLiteral("Unknown"));
}

QString linesText(const Waybill &waybill)
{
    QStringList parts;
    for (const WaybillItem &line : waybill.items)
        parts << quantityText(line.qty, line.unit) + QLatin1Char(' ') + line.name;
    return parts.join(QStringLiteral(", "));
}

// Cancelled is tested before received, so a waybill with both marks reads as cancelled. A receipt
// without a receiver's name repeats the dispatcher's.
QString peopleText(const Waybill &waybill)
{
    const QString staff = waybill.staffName.value_or(QStringLiteral("—"));
    if (waybill.isCancelled())
        return QStringLiteral("Dispatched by ") + staff + QStringLiteral(" · Cancelled: the service refused it");
    if (!waybill.isReceived())
        return QStringLiteral("Dispatched by ") + staff;
    const QString receiver = waybill.receivedByStaffName ? *waybill.receivedByStaffName : staff;
    return QStringLiteral("By ") + staff + QStringLiteral(" · Received by ") + receiver;
}

bool canConfirm(const Waybill &waybill, const std::optional<QString> &locationId)
{
    if (waybill.isReceived() || waybill.isCancelled() || !waybill.toLocationId)
        return false;
    return !locationId || *waybill.toLocationId == *locationId;
}

QString countedCaption(const QString &verb, int lines)
{
    return verb + QStringLiteral(" (") + QString::number(lines)
           + (lines == 1 ? QStringLiteral(" item)") : QStringLiteral(" items)"));
}

// "1.5", or a number too large for an int, fails the conversion and gives 0, which receiveLine()
// and dispatchLine() refuse as a quantity.
int typedQuantity(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

WarehouseCartLine receiveLine(const ReceiveFields &fields)
{
    const int qty = typedQuantity(fields.quantity);
    if (qty <= 0)
        throw AppError(QStringLiteral("Enter a valid quantity"));
    std::optional<double> cost;
    // A blank cost stays absent, while a typed 0 is kept as a cost of 0.
    if (!fields.cost.trimmed().isEmpty())
        cost = typedQuantity(fields.cost);
    WarehouseCartLine line;
    line.qty = qty;
    line.costPrice = cost;
    if (fields.newProduct) {
        const QString name = fields.productName.trimmed();
        if (name.isEmpty())
            throw AppError(QStringLiteral("Enter a product name"));
        line.name = name;
        const QString unit = fields.unit.trimmed();
        line.unit = unit.isEmpty() ? QStringLiteral("Unit") : unit;
        const QString category = fields.category.trimmed();
        if (!category.isEmpty())
            line.category = category;
        return line;
    }
    if (!fields.picked)
        throw AppError(QStringLiteral("Pick a product first"));
    line.itemId = fields.picked->id;
    line.name = fields.picked->name;
    line.unit = fields.picked->unit;
    return line;
}

// Lines already made for the same item use up its stock: with 10 held and 4 on a line, 6 more
// passes and 7 is refused with "max 6".
WarehouseDispatchLine dispatchLine(const std::optional<InventoryItem> &item, const QString &qty,
                                   const QList<WarehouseDispatchLine> &lines)
{
    if (!item)
        throw AppError(QStringLiteral("Pick a product first"));
    qint64 already = 0;
    for (const WarehouseDispatchLine &line : lines) {
        if (line.itemId == item->id)
            already += line.qty;
    }
    const int quantity = typedQuantity(qty);
    if (quantity <= 0 || quantity + already > item->qty)
        throw AppError(QStringLiteral("Enter a valid quantity (max %1)").arg(item->qty - already));
    return WarehouseDispatchLine{item->id, item->name, item->unit, quantity};
}

QList<Location> destinations(const QList<Location> &active, const QString &warehouseId)
{
    QList<Location> out;
    for (const Location &l : active) {
        if (l.id != warehouseId && l.isActive)
            out << l;
    }
    return out;
}

// Unlike typedQuantity(), this accepts 0 as a real count and throws on blank text, so an emptied
// field can't be taken for a count of zero.
int countedQuantity(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0)
        throw AppError(QStringLiteral("Enter a valid quantity"));
    return n;
}

} // namespace warehouserules
