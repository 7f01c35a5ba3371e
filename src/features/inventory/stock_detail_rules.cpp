/*
 * Turns stored items, batches and device units into the texts, colours and choices of the item
 * detail sheets, and turns typed text back into records. Nothing here writes to the store:
 * functions such as editedItem, editedUnit and transferWaybill return a record, and saving it is
 * left to the caller. An edit runs from editFormOf through the sheet to editedItem, which needs
 * both the form as it opened and the form as it is now to tell an untouched price from a typed
 * one. Only AddUnitsList keeps state between calls: its prepared units, and the ids already marked
 * as stored.
 */
#include "features/inventory/stock_detail_rules.h"

#include "core/storage/app_database.h"
#include "features/inventory/product_form_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/location.h"
#include "shared/models/waybill.h"
#include "shared/utils/helpers.h"
#include "shared/utils/number_text.h"

#include <algorithm>
#include <cmath>

namespace stockdetail {

namespace {

// QRgb values are 0xAARRGGBB, so the leading FF makes them opaque. Stock figures, batches and unit
// statuses share these four, and changing one recolours all three.
constexpr QRgb detailRed = 0xFFEF4444;
constexpr QRgb detailAmber = 0xFFF59E0B;
constexpr QRgb detailGreen = 0xFF10B981;
constexpr QRgb detailSlate = 0xFF64748B;

} // namespace

// Starts from the struct's defaults, which are all false, so without a user every permission stays
// refused.
Access Access::of(const std::optional<AppUser> &user)
{
    Access access;
    if (!user)
        return access;
    access.mayAdjust = user->has(PermissionKey::adjustStock);
    access.mayEdit = user->has(PermissionKey::editInventoryItem);
    access.mayRemove = user->has(PermissionKey::deleteInventoryItem);
    return access;
}

// With a lowAlert of 5, quantities 1 to 5 are amber and 6 is green. With a lowAlert of 0 there is
// no amber range, because 1 is already above it.
QRgb stockColour(int qty, int lowAlert)
{
    if (qty == 0)
        return detailRed;
    if (qty > 0 && qty <= lowAlert)
        return detailAmber;
    return detailGreen;
}

// The category is put in without a check, unlike the four optional fields, whose empty values are
// skipped so that no doubled separator appears.
QString detailLine(const InventoryItem &item)
{
    QStringList parts{item.category};
    for (const QString &part : {item.brand, item.type, item.size, item.color}) {
        if (!part.isEmpty())
            parts << part;
    }
    parts << QStringLiteral("per ") + unitSingular(item.unit);
    return parts.join(QStringLiteral(" · "));
}

QString profitTitle(const InventoryItem &item)
{
    return QStringLiteral("Profit per ") + unitSingular(item.unit);
}

// For 30 pieces in cartons of 12, 30 / 12 gives 2 cartons and 30 % 12 leaves 6 pieces.
QString cartonLine(const InventoryItem &item)
{
    const int p = item.piecesPerCarton;
    if (p <= 1)
        return QString();
    const int q = item.qty;
    const int cartons = q / p;
    const int rest = ((q % p) + p) % p;
    return QStringLiteral("Comes in cartons of %1 — %2 + %3 in stock")
        .arg(p)
        .arg(countedNoun(cartons, QStringLiteral("carton")), countedNoun(rest, QStringLiteral("piece")));
}

// Filters first, then sorts the copy, so the caller's list keeps its order.
QList<InventoryBatch> batchesOf(const QList<InventoryBatch> &batches, const QString &itemId)
{
    QList<InventoryBatch> mine;
    for (const InventoryBatch &b : batches) {
        if (b.itemId == itemId)
            mine << b;
    }
    // The sort is stable, so batches with the same expiry, and the undated ones among themselves,
    // stay in the order they came in.
    std::stable_sort(mine.begin(), mine.end(), [](const InventoryBatch &a, const InventoryBatch &b) {
        if (a.expiryDate.has_value() != b.expiryDate.has_value())
            return a.expiryDate.has_value();
        // Both are undated here, as the mixed case was settled above. They must compare as equal:
        // true would break the strict ordering std::stable_sort requires, and going on would read
        // an empty optional.
        if (!a.expiryDate)
            return false;
        return a.expiryDate->toUsecsSinceEpoch() < b.expiryDate->toUsecsSinceEpoch();
    });
    return mine;
}

QString batchText(const InventoryBatch &batch, const QString &unit)
{
    const QString when =
        batch.expiryDate ? QStringLiteral("Exp. ") + formatDate(*batch.expiryDate) : QStringLiteral("No expiry");
    return countedUnits(batch.qty, unit) + QStringLiteral(" — ") + when;
}

// Expired is tested before expiring soon, so a batch that meets both tests is red.
QRgb batchColour(const InventoryBatch &batch)
{
    if (batch.isExpired())
        return detailRed;
    if (batch.isExpiringSoon())
        return detailAmber;
    return detailSlate;
}

QStringList lossReasons()
{
    return {QStringLiteral("Damaged"), QStringLiteral("Expired"), QStringLiteral("Lost/Stolen"), QStringLiteral("Other")};
}

// With 4 shown, a typed 9 gives 4 and a blank field gives 0. The outer max keeps the result from
// going below 0 when the shown quantity is itself negative.
int lossQuantity(const QString &typed, int shownQty)
{
    const int n = digitsNumber(typed).value_or(0);
    return std::max(0, std::min(n, shownQty));
}

// The cost is printed as given and not multiplied by qty, so the caller passes the loss for the
// whole quantity. The three texts go in with one arg call, so a percent sign inside a reason is
// not taken for a placeholder.
QString lossToast(int qty, const QString &unit, const QString &reason, double cost)
{
    return QStringLiteral("%1 recorded as %2 (%3 loss)").arg(countedUnits(qty, unit), reason, formatNaira(cost));
}

// A typed 0 is a real quantity and empties the batch; only text that yields no number falls back
// to oldQty.
int editedBatchQty(const QString &typed, int oldQty)
{
    return digitsNumber(typed).value_or(oldQty);
}

// Opened at 10 and now at 7, a typed 12 raises the question, while 7 or 10 does not. No question
// does not mean that the typed figure may be stored: an untouched 10 is out of date once the batch
// holds 7.
std::optional<BatchQtyQuestion> batchQtyQuestion(int opened, int now, int typed)
{
    if (now == opened || typed == opened || typed == now)
        return std::nullopt;
    const QString was = QString::number(opened);
    const QString is = QString::number(now);
    const QString saved = QString::number(typed);
    BatchQtyQuestion question;
    question.title = QStringLiteral("Quantity changed meanwhile");
    question.message = QStringLiteral("This batch held %1 when you opened it and holds %2 now: stock was sold or "
                                      "moved since. Save %3 over it, or keep %2?")
                           .arg(was, is, saved);
    question.keepTyped = QStringLiteral("Save %1").arg(saved);
    question.keepCurrent = QStringLiteral("Keep %1").arg(is);
    return question;
}

// Values that mean "not set" open as empty fields: a wholesale price of 0 and a carton size of 1
// or less. A blank unit opens as "Piece", so saving the form writes that unit to the item.
EditItemForm editFormOf(const InventoryItem &item)
{
    EditItemForm f;
    f.name = item.name;
    f.category = item.category;
    f.brand = item.brand;
    f.description = item.description;
    f.barcode = item.barcode;
    f.type = item.type;
    f.size = item.size;
    f.color = item.color;
    f.unit = item.unit.trimmed().isEmpty() ? QStringLiteral("Piece") : item.unit;
    f.wholesale = item.wholesalePrice > 0 ? amountFieldText(item.wholesalePrice) : QString();
    f.piecesPerCarton = item.piecesPerCarton > 1 ? QString::number(item.piecesPerCarton) : QString();
    f.lowAlert = QString::number(item.lowAlert);
    f.cost = amountFieldText(item.costPrice);
    f.sell = amountFieldText(item.sellingPrice);
    return f;
}

// The limits, above 1 for cartons and above 0 for wholesale, match those in editFormOf, so the
// fold opens when one of these fields has something to show. Keep the two in step.
bool editFoldOpen(const InventoryItem &item)
{
    return !item.type.isEmpty() || !item.size.isEmpty() || !item.color.isEmpty() || item.piecesPerCarton > 1
        || item.wholesalePrice > 0;
}

// `opened` must be the form editFormOf made from this same item; otherwise an untouched price
// would look typed and replace the exact stored value with its rounded text.
InventoryItem editedItem(const InventoryItem &item, const EditItemForm &opened, const EditItemForm &form,
                         const DateTime &now)
{
    InventoryItem edited = item;
    edited.name = form.name.trimmed();
    edited.category = form.category;
    edited.unit = form.unit;
    edited.brand = form.brand.trimmed();
    edited.type = form.type.trimmed();
    edited.size = form.size.trimmed();
    edited.color = form.color.trimmed();
    edited.barcode = form.barcode.trimmed();
    edited.description = form.description.trimmed();
    edited.piecesPerCarton = productform::piecesPerCarton(form.piecesPerCarton);
    // A price shown rounded keeps its stored value until its text changes.
    edited.costPrice = typedPrice(form.cost, opened.cost, edited.costPrice).value_or(edited.costPrice);
    // Clearing the field does not clear the price: typedPrice then returns none and value_or puts
    // the stored price back. The cost above works the same way.
    edited.sellingPrice = typedPrice(form.sell, opened.sell, edited.sellingPrice).value_or(edited.sellingPrice);
    // Unlike cost and selling price, a cleared wholesale field is an answer: it sets the price to
    // 0, which editFormOf shows as empty again. The texts are compared first so that an untouched
    // field leaves the stored value alone.
    if (withoutGrouping(form.wholesale).trimmed() != withoutGrouping(opened.wholesale).trimmed())
        edited.wholesalePrice = digitsNumber(form.wholesale).value_or(0);
    // A field without a number keeps the stored alert level, while a typed 0 is taken as 0.
    if (const auto low = digitsNumber(form.lowAlert))
        edited.lowAlert = *low;
    edited.updatedAt = now;
    return edited;
}

UnitStatusLook unitStatusLook(DeviceUnitStatus status)
{
    switch (status) {
    case DeviceUnitStatus::inStock:
        return {QStringLiteral("In Stock"), detailGreen};
    case DeviceUnitStatus::reserved:
        return {QStringLiteral("Reserved"), detailAmber};
    case DeviceUnitStatus::sold:
        return {QStringLiteral("Sold"), 0xFF0369A1};
    case DeviceUnitStatus::returned:
        return {QStringLiteral("Returned"), detailAmber};
    case DeviceUnitStatus::inRepair:
        return {QStringLiteral("In Repair"), detailAmber};
    case DeviceUnitStatus::swappedOut:
        return {QStringLiteral("Swapped Out"), detailSlate};
    case DeviceUnitStatus::damaged:
        return {QStringLiteral("Damaged"), detailRed};
    case DeviceUnitStatus::writtenOff:
        return {QStringLiteral("Written Off"), 0xFF94A3B8};
    }
    // Reached only by a value outside the listed statuses; it gives an empty label and colour 0.
    // Having no default case lets the compiler warn when a new status is not handled.
    return {};
}

// The order of appending is the order shown. Reserved, swapped out, damaged and written off units
// fall to the default and offer nothing.
QList<UnitAction> unitActions(DeviceUnitStatus status, bool warehouseModule, bool mayAdjust, bool mayProcessReturns)
{
    QList<UnitAction> actions;
    switch (status) {
    case DeviceUnitStatus::inStock:
        // Tested before the warehouse module, so a transfer needs both the permission and the
        // module.
        if (!mayAdjust)
            break;
        if (warehouseModule)
            actions << UnitAction::transfer;
        actions << UnitAction::markDamaged << UnitAction::writeOff;
        break;
    // Depends on the returns permission alone; mayAdjust plays no part for a sold unit.
    case DeviceUnitStatus::sold:
        if (mayProcessReturns)
            actions << UnitAction::processReturn;
        break;
    case DeviceUnitStatus::returned:
    case DeviceUnitStatus::inRepair:
        if (mayAdjust)
            actions << UnitAction::putBack << UnitAction::writeOff;
        break;
    default:
        break;
    }
    return actions;
}

QString unitActionLabel(UnitAction action)
{
    switch (action) {
    case UnitAction::transfer:
        return QStringLiteral("🏭 Transfer Location");
    case UnitAction::markDamaged:
        return QStringLiteral("Mark Damaged");
    case UnitAction::writeOff:
        return QStringLiteral("Write Off");
    case UnitAction::putBack:
        return QStringLiteral("Put Back In Stock");
    case UnitAction::processReturn:
        return QStringLiteral("Process Return / Swap");
    }
    return QString();
}

// Kept apart from unitActionLabel, so the wording on a button can change without changing the name
// it is found by.
QString unitActionName(UnitAction action)
{
    switch (action) {
    case UnitAction::transfer:
        return QStringLiteral("unitTransfer");
    case UnitAction::markDamaged:
        return QStringLiteral("unitMarkDamaged");
    case UnitAction::writeOff:
        return QStringLiteral("unitWriteOff");
    case UnitAction::putBack:
        return QStringLiteral("unitPutBack");
    case UnitAction::processReturn:
        return QStringLiteral("unitProcessReturn");
    }
    return QString();
}

QString serialText(const DeviceUnit &unit)
{
    return unit.serialNo.isEmpty() ? QStringLiteral("(no serial)") : unit.serialNo;
}

QString unitSubLine(const DeviceUnit &unit)
{
    QStringList parts;
    if (!unit.modelNo.isEmpty())
        parts << unit.modelNo;
    parts << unit.condition;
    return parts.join(QStringLiteral(" · "));
}

QString specsLine(const DeviceSpecs &specs)
{
    QStringList parts;
    for (const auto &spec : specs)
        parts << spec.first + QStringLiteral(": ") + spec.second;
    return parts.join(QStringLiteral(" · "));
}

QString eventText(const DeviceUnitEvent &event)
{
    // replace works in place, so it runs on a copy of the kind: "marked_damaged" reads "marked
    // damaged" and the event keeps its own text.
    QString text = QString(event.kind).replace(QLatin1Char('_'), QLatin1Char(' '));
    if (event.staffName && !event.staffName->isEmpty())
        text += QStringLiteral(" — ") + *event.staffName;
    return text;
}

// None and zero differ here: none gives an empty field, while a price of 0 goes through
// amountFieldText.
QString priceText(const std::optional<double> &price)
{
    return price ? amountFieldText(*price) : QString();
}

std::optional<double> typedPrice(const QString &typed, const QString &openedText,
                                 const std::optional<double> &original)
{
    // Must come before the parsing: if a stored 1499.5 opened as "1,500", parsing the untouched
    // text would turn it into 1500. Grouping and outer spaces are ignored, so a change in those
    // alone does not count as an edit.
    if (withoutGrouping(typed).trimmed() == withoutGrouping(openedText).trimmed())
        return original;
    const auto value = digitsNumber(typed);
    return value ? std::optional<double>(*value) : std::nullopt;
}

QStringList specPresets()
{
    return {QStringLiteral("RAM"),         QStringLiteral("Storage"), QStringLiteral("Processor"),
            QStringLiteral("Screen Size"), QStringLiteral("Color"),   QStringLiteral("Battery")};
}

bool AddUnitsList::add(const Entry &entry, const InventoryItem &item, const std::optional<QString> &locationId,
                       const DateTime &now)
{
    const QString serial = entry.serial.trimmed();
    if (serial.isEmpty())
        return false;
    DeviceUnit unit;
    // The id is made here, before the unit is stored, because markStored, isStored and pending
    // tell the units apart by it.
    unit.id = generateId();
    unit.itemId = item.id;
    unit.locationId = locationId;
    unit.serialNo = serial;
    unit.modelNo = entry.model.trimmed();
    unit.specs = entry.specs;
    // The entry holds the condition as shown, "New", and the unit keeps it in lower case, "new".
    unit.condition = entry.condition.toLower();
    // The item's prices, shown rounded, stay exact while their text is unchanged.
    const auto itemPrice = [](double price) { return price > 0 ? std::optional<double>(price) : std::nullopt; };
    // The opening text is rebuilt from the item, so the sheet must fill its price fields with this
    // same text for an untouched price to be recognised. An item price of 0 counts as none and
    // matches a blank field. Where the item has a price, clearing the field leaves the unit
    // without one.
    unit.costPrice = typedPrice(entry.cost, priceText(itemPrice(item.costPrice)), itemPrice(item.costPrice));
    unit.sellingPrice = typedPrice(entry.sell, priceText(itemPrice(item.sellingPrice)), itemPrice(item.sellingPrice));
    unit.status = DeviceUnitStatus::inStock;
    unit.receivedAt = now;
    unit.createdAt = now;
    unit.updatedAt = now;
    m_units << unit;
    return true;
}

void AddUnitsList::remove(int index)
{
    if (index < 0 || index >= m_units.size())
        return;
    // Has to come before removeAt, after which this index would point at the next unit or past the
    // end.
    m_stored.remove(m_units.at(index).id);
    m_units.removeAt(index);
}

// Worked out afresh from the stored ids on each call, so when saving stops after two of five units
// were marked, the next call returns the other three.
QList<DeviceUnit> AddUnitsList::pending() const
{
    QList<DeviceUnit> out;
    for (const DeviceUnit &unit : m_units) {
        if (!m_stored.contains(unit.id))
            out << unit;
    }
    return out;
}

QString preparedUnitLine(const DeviceUnit &unit)
{
    QStringList parts;
    if (!unit.modelNo.isEmpty())
        parts << unit.modelNo;
    parts << unit.condition;
    if (unit.sellingPrice)
        parts << formatNaira(*unit.sellingPrice);
    return parts.join(QStringLiteral(" · "));
}

// The condition is kept as passed, without the lower-casing AddUnitsList::add does. The prices
// replace the old ones outright, so passing none clears a price; use typedPrice beforehand to keep
// an unchanged one.
DeviceUnit editedUnit(const DeviceUnit &unit, const QString &serial, const QString &model, const QString &condition,
                      const DeviceSpecs &specs, const std::optional<double> &cost,
                      const std::optional<double> &sell, const DateTime &now)
{
    DeviceUnit edited = unit;
    edited.serialNo = serial.trimmed();
    edited.modelNo = model.trimmed();
    edited.condition = condition;
    edited.specs = specs;
    edited.costPrice = cost;
    edited.sellingPrice = sell;
    edited.updatedAt = now;
    return edited;
}

// Warehouses are left out as well as the source. Without a source only the warehouses are dropped.
// Whether a location is active is not tested here, so the caller passes a list already limited to
// those.
QList<Location> transferDestinations(const QList<Location> &active, const std::optional<QString> &fromId)
{
    QList<Location> out;
    for (const Location &l : active) {
        if (l.isWarehouse() || (fromId && l.id == *fromId))
            continue;
        out << l;
    }
    return out;
}

// The fallback covers both a missing id and an id that is not in the list.
QString locationName(const QList<Location> &locations, const std::optional<QString> &id, const QString &fallback)
{
    if (id) {
        for (const Location &l : locations) {
            if (l.id == *id)
                return l.name;
        }
    }
    return fallback;
}

// Too large a figure is refused, not capped as in lossQuantity: with a max of 5, a typed 6 gives
// none. With a max of 0 no quantity passes.
std::optional<int> transferQuantity(const QString &typed, int max)
{
    const auto qty = digitsNumber(typed);
    if (!qty || *qty <= 0 || *qty > max)
        return std::nullopt;
    return qty;
}

// The quantity goes in unchecked, so it should have passed transferQuantity first. The reference
// and the creation time come from the same `now`. Without a user the staff fields keep their
// defaults.
Waybill transferWaybill(const QString &bizId, const DateTime &now, const std::optional<QString> &fromId,
                        const QString &toId, const QString &lineName, int qty, const QString &unit,
                        const QString &note, const std::optional<AppUser> &user)
{
    Waybill waybill;
    waybill.id = generateId();
    waybill.bizId = bizId;
    waybill.ref = AppDatabase::generateWaybillRef(now);
    waybill.fromLocationId = fromId;
    waybill.toLocationId = toId;
    WaybillItem line;
    line.name = lineName;
    line.qty = qty;
    line.unit = unit;
    waybill.items = {line};
    waybill.status = Waybill::statusInTransit;
    waybill.note = note.trimmed();
    if (user) {
        waybill.staffId = user->id;
        waybill.staffName = user->name;
    }
    waybill.createdAt = now;
    return waybill;
}

} // namespace stockdetail
