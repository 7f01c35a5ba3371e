/*
 * Keeps the units of stock that are tracked one by one: reads them, moves them between states and
 * tells the service about each move. A write typically opens a Transaction, checks the stored row,
 * changes it, adds an event to the unit's history, recounts the item's stock, queues the message
 * for the service and commits last. The order matters, because the recount reads the rows just
 * written and a refusal thrown before the commit must leave nothing half done. A sale can also be
 * tried at the service directly with sellUnitAtService, and sellDeviceUnit then stores it without
 * queueing the call again.
 */
#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sql_query.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"
#include "shared/models/sale.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include "core/storage/json_columns.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

namespace {

const QString kUnits = QStringLiteral("device_units");

// The specs column goes through withJsonMap before fromJson sees it, so turn rows into units here
// rather than calling fromJson on a raw row.
DeviceUnit unitFromRow(const QJsonObject &row)
{
    return DeviceUnit::fromJson(withJsonMap(row, QStringLiteral("specs")));
}

QList<DeviceUnit> unitsFromRows(const QList<QJsonObject> &rows)
{
    QList<DeviceUnit> units;
    units.reserve(rows.size());
    for (const QJsonObject &row : rows)
        units << unitFromRow(row);
    return units;
}

// --- what the service is told (one place per kind of call) ---

void pushUnit(AppDatabase &db, const DeviceUnit &unit)
{
    // The item id is copied into the closure, which therefore doesn't depend on `unit` still
    // existing when the call is made.
    background::push(db, kUnits, unit.id, deviceUnitPushPayload(unit),
                     [itemId = unit.itemId](ApiClient &client, QJsonObject payload) {
                         return client.pushDeviceUnit(itemId, std::move(payload));
                     });
}

void pushSoldUnit(AppDatabase &db, const DeviceUnit &unit, const QString &saleId)
{
    // Differs from pushUnit in both payload and endpoint: the sale id travels with the unit, so no
    // separate sell call is queued for it.
    background::push(db, kUnits, unit.id, soldDeviceUnitPushPayload(unit, saleId),
                     [itemId = unit.itemId](ApiClient &client, QJsonObject payload) {
                         return client.createSoldDeviceUnitRemote(itemId, std::move(payload));
                     });
}

// A unit's calls belong to the business of its item (`bizId`). `requestKey`:
// the key an attempt made at once went with (empty: a new one).
void tellUnitSold(AppDatabase &db, const QString &unitId, const QString &saleId, const std::optional<QString> &bizId,
                  const QString &requestKey)
{
    background::callKeyed(db, apicall::sellDeviceUnit(unitId, saleId), requestKey, bizId);
}

void tellUnitRestocked(AppDatabase &db, const QString &unitId, const std::optional<QString> &bizId)
{
    background::call(db, apicall::restockUnit(unitId), bizId);
}

void tellUnitRetired(AppDatabase &db, const QString &unitId, DeviceUnitStatus status, const std::optional<QString> &bizId)
{
    // Any status other than writtenOff is sent as damaged. That holds because retireUnit is only
    // called here with one of these two.
    background::call(db,
                     status == DeviceUnitStatus::writtenOff ? apicall::writeOffUnit(unitId)
                                                            : apicall::markUnitDamaged(unitId),
                     bizId);
}

void tellUnitTransferred(AppDatabase &db, const QString &unitId, const QString &toLocationId, const QString &note,
                         const std::optional<QString> &bizId)
{
    background::call(db, apicall::transferUnit(unitId, toLocationId, note), bizId);
}

// "Serial SN-1 can't be sold: it is written off."
QString refusal(const DeviceUnit &unit, const QString &action, DeviceUnitStatus target)
{
    // A unit without a serial reads "This unit can't be sold: ..." instead of showing a blank
    // serial.
    const QString who = unit.serialNo.isEmpty() ? QStringLiteral("This unit") : QStringLiteral("Serial ") + unit.serialNo;
    QString state = DeviceUnitStatusExt::value(unit.status).replace(u'_', u' ');
    // `target` is the state the action would have led to. Selling a unit that is sold gives "it is
    // already sold", while selling a damaged one gives just "it is damaged".
    if (unit.status == target)
        state = QStringLiteral("already ") + state;
    return who + QStringLiteral(" can't be ") + action + QStringLiteral(": it is ") + state + u'.';
}

} // namespace

// --- reads ---

QList<DeviceUnit> AppDatabase::getUnitsForItem(const QString &itemId, const std::optional<DeviceUnitStatus> &status)
{
    QString statement = QStringLiteral("SELECT * FROM device_units WHERE item_id = ?");
    QVariantList args{itemId};
    if (status) {
        statement += QStringLiteral(" AND status = ?");
        args << DeviceUnitStatusExt::value(*status);
    }
    // `received_at IS NULL` is 0 for dated rows and 1 for undated ones, so the oldest received
    // unit comes first and units with no date go last.
    statement += QStringLiteral(" ORDER BY received_at IS NULL ASC, received_at ASC");
    return unitsFromRows(select(statement, args));
}

// Matches the text anywhere in the serial, so "N-1" finds both "SN-1" and "SN-12". The business is
// checked through the unit's item. An empty text matches every stored serial, and the result is
// then the 25 most recently updated units.
QList<DeviceUnit> AppDatabase::searchUnitsBySerial(const QString &bizId, const QString &text)
{
    return unitsFromRows(select(QStringLiteral("SELECT u.* FROM device_units u JOIN inventory i ON i.id = u.item_id "
                                               "WHERE i.biz_id = ? AND u.serial_no LIKE ? "
                                               "ORDER BY u.updated_at DESC LIMIT 25"),
                                {bizId, QStringLiteral("%") + text + QStringLiteral("%")}));
}

std::optional<DeviceUnit> AppDatabase::getDeviceUnitById(const QString &id)
{
    const auto row = selectOne(QStringLiteral("SELECT * FROM device_units WHERE id = ? LIMIT 1"), {id});
    if (!row)
        return std::nullopt;
    return unitFromRow(*row);
}

QList<DeviceUnitEvent> AppDatabase::getUnitEvents(const QString &unitId)
{
    // Newest first. Events stored with the same timestamp fall back on rowid, so the one inserted
    // later still comes out on top.
    return sql::records<DeviceUnitEvent>(
        query(QStringLiteral("SELECT * FROM device_unit_events WHERE unit_id = ? ORDER BY created_at DESC, rowid DESC"), {unitId}));
}

// --- internals ---

void AppDatabase::addUnitEvent(const QString &unitId, const QString &kind, const std::optional<QString> &staffId,
                               const std::optional<QString> &staffName, const std::optional<QString> &fromLocationId,
                               const std::optional<QString> &toLocationId, const QString &note)
{
    DeviceUnitEvent event;
    event.id = generateId();
    event.unitId = unitId;
    event.kind = kind;
    event.fromLocationId = fromLocationId;
    event.toLocationId = toLocationId;
    event.note = note;
    event.staffId = staffId;
    event.staffName = staffName;
    event.createdAt = nowLocal();
    insert(QStringLiteral("device_unit_events"), event.toJson());
}

// Counts the rows afresh instead of adding or subtracting one, so running it twice does no harm.
// With two units in stock, one reserved and one sold, the quantity becomes 2. Call it after the
// status has been written, or it counts the old state.
void AppDatabase::recomputeSerializedItemQty(const QString &itemId)
{
    updateInventoryQty(
        itemId,
        scalar(QStringLiteral("SELECT COUNT(*) as total FROM device_units WHERE item_id = ? AND status = 'in_stock'"),
               {itemId})
            .toInt());
}

void AppDatabase::bookUnitLossExpense(const DeviceUnit &unit, const QString &label,
                                      const std::optional<QString> &actorId, const std::optional<QString> &actorName)
{
    const auto item = getInventoryItemById(unit.itemId);
    if (!item)
        return;
    // The item's cost stands in only when the unit has none of its own. With an item cost of 120,
    // a unit without a cost books 120, but a unit whose cost is explicitly 0 books nothing.
    const double cost = unit.costPrice.value_or(item->costPrice);
    if (cost <= 0)
        return;
    // The serial identifies the lost unit in the expense text; the item's name takes its place
    // when there is no serial.
    const QString description = label + QStringLiteral(": ") + (unit.serialNo.isEmpty() ? item->name : unit.serialNo);
    bookInventoryLoss(item->bizId, unit.locationId, description, cost, actorId, actorName, QStringLiteral("device_unit"),
                      item->name);
}

// --- writes ---

void AppDatabase::addDeviceUnit(const DeviceUnit &unit, const std::optional<QString> &staffId,
                                const std::optional<QString> &staffName)
{
    // The caller's unit stays untouched: defaults are filled in on a copy, and that same copy is
    // what gets stored and pushed, so both sides hold the same location and received date.
    Transaction tx(*this);
    DeviceUnit stored = unit;
    // A unit without a location goes to the default one of the business owning its item. If that
    // business can't be found, the location stays empty.
    if (!stored.locationId) {
        if (const auto bizId = bizIdForItem(stored.itemId))
            stored.locationId = defaultLocationId(*bizId);
    }
    if (!stored.receivedAt)
        stored.receivedAt = nowLocal();
    // The status is stored as given, so the recount below raises the quantity only for a unit that
    // arrives in stock. A row with the same id is replaced, which a count handles without counting
    // it twice.
    insertOrReplace(kUnits, stored.toJson());
    addUnitEvent(stored.id, QStringLiteral("received"), staffId, staffName);
    recomputeSerializedItemQty(stored.itemId);
    pushUnit(*this, stored);
    tx.commit();
}

void AppDatabase::updateDeviceUnit(const DeviceUnit &unit, const std::optional<QString> &staffId,
                                   const std::optional<QString> &staffName)
{
    Transaction tx(*this);
    const QJsonObject row = unit.toJson();
    // The values are bound by position: the 14 columns here must stay in the same order as the SET
    // list below, with the id last for the WHERE. A column added to one list needs its place in
    // the other.
    QVariantList values;
    for (const char *column : {"item_id", "location_id", "serial_no", "model_no", "specs", "condition", "cost_price",
                               "selling_price", "status", "sale_id", "received_at", "sold_at", "created_at",
                               "updated_at"})
        values << sql::toSqlValue(row.value(QLatin1String(column)));
    values << unit.id;
    // Every listed column is overwritten with what the passed unit holds, updated_at included, so
    // pass a complete unit and not just the changed fields. `synced = 0` is set by the statement
    // itself, whatever the unit says.
    exec(QStringLiteral("UPDATE device_units SET item_id = ?, location_id = ?, serial_no = ?, model_no = ?, specs = ?, "
                        "condition = ?, cost_price = ?, selling_price = ?, status = ?, sale_id = ?, received_at = ?, "
                        "sold_at = ?, created_at = ?, updated_at = ?, synced = 0 WHERE id = ?"),
         values);
    addUnitEvent(unit.id, QStringLiteral("edited"), staffId, staffName);
    // An edit may change the status, and with it what counts as stock.
    recomputeSerializedItemQty(unit.itemId);
    pushUnit(*this, unit);
    tx.commit();
}

// For a unit first recorded at the moment it is sold. It is stored as sold straight away, whatever
// status was passed in, and an unset received date takes the time of sale.
void AppDatabase::addSoldDeviceUnit(const DeviceUnit &unit, const QString &saleId,
                                    const std::optional<QString> &staffId, const std::optional<QString> &staffName)
{
    Transaction tx(*this);
    const DateTime now = nowLocal();
    DeviceUnit sold = unit;
    sold.status = DeviceUnitStatus::sold;
    sold.saleId = saleId;
    sold.soldAt = now;
    if (!sold.receivedAt)
        sold.receivedAt = now;
    insertOrReplace(kUnits, sold.toJson());
    addUnitEvent(sold.id, QStringLiteral("sold"), staffId, staffName);
    // Never stock, unless the serial replaced a unit that was. An item
    // stocked by batch whose serials are only written down at the till keeps
    // the count its batches give.
    const std::optional<InventoryItem> item = getInventoryItemById(sold.itemId);
    // An item that isn't on record is recounted too; only a known item not tracked by serial is
    // skipped. For a batch item holding 10 pieces, counting units in stock would wrongly give 0.
    if (!item || item->isSerialized)
        recomputeSerializedItemQty(sold.itemId);
    pushSoldUnit(*this, sold, saleId);
    tx.commit();
}

// Stores the sale of a known unit. Pass `soldAtService` as true once sellUnitAtService has
// returned Sold, so that the service isn't told a second time. Otherwise the call is queued with
// `requestKey`, the key of any attempt already made.
void AppDatabase::sellDeviceUnit(const QString &unitId, const QString &itemId, const QString &saleId,
                                 const std::optional<QString> &staffId, const std::optional<QString> &staffName,
                                 bool soldAtService, const QString &requestKey)
{
    Transaction tx(*this);
    const auto unit = getDeviceUnitById(unitId);
    if (!unit)
        throw AppError(QStringLiteral("This unit is no longer on record."));
    // The service's sale of it for this very sale may have come back with a
    // pull before the sale was stored here (its program ended in between).
    const bool pulledOwnSale = soldAtService && unit->status == DeviceUnitStatus::sold && unit->saleId == saleId;
    if (unit->status != DeviceUnitStatus::inStock && unit->status != DeviceUnitStatus::reserved && !pulledOwnSale)
        throw AppError(refusal(*unit, QStringLiteral("sold"), DeviceUnitStatus::sold));
    const QString now = nowLocal().toIso();
    exec(QStringLiteral("UPDATE device_units SET status = 'sold', sale_id = ?, sold_at = ?, updated_at = ? WHERE id = ?"),
         {saleId, now, now, unitId});
    addUnitEvent(unitId, QStringLiteral("sold"), staffId, staffName);
    // A unit sold from reserved was not in the count to begin with, so the quantity stays as it
    // was; one sold from stock lowers it by one.
    recomputeSerializedItemQty(itemId);
    if (!soldAtService)
        tellUnitSold(*this, unitId, saleId, bizIdForItem(itemId), requestKey);
    tx.commit();
}

// Asks the service to sell the unit now and changes nothing in the local database. The arguments
// are taken by value because a coroutine may outlive its caller's variables while it waits for the
// reply. NotReached means the outcome is open and the sale still has to be queued; SoldElsewhere
// and Refused are answers from the service.
QCoro::Task<AppDatabase::UnitSale> AppDatabase::sellUnitAtService(QString unitId, QString saleId,
                                                                  QString requestKey)
{
    // A call of the unit still waiting (a restock of a voided sale) goes
    // first: the sale queues behind it.
    const bool waiting =
        scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE refused_at IS NULL AND instr(path, ?) > 0"),
               {QStringLiteral("/units/") + unitId + u'/'})
            .toInt() > 0;
    if (waiting)
        co_return UnitSale::NotReached;
    try {
        // Sent with the key the caller chose, so that a sale queued later through sellDeviceUnit
        // can carry the same one.
        co_await api().perform(apicall::sellDeviceUnit(unitId, saleId), requestKey);
        co_return UnitSale::Sold;
    } catch (const ApiError &error) {
        const std::optional<int> status = error.status();
        // 404: a unit whose first push has not reached the service yet.
        if (!error.refusedAsItStands() || *status == 404) {
            qInfo() << "unit sale not reached:" << describeSyncError(error);
            co_return UnitSale::NotReached;
        }
        qInfo() << "unit sale refused:" << describeSyncError(error);
        // A 400 or 409 is how the service refuses a unit it holds sold.
        co_return *status == 400 || *status == 409 ? UnitSale::SoldElsewhere : UnitSale::Refused;
    } catch (const std::exception &error) {
        // A reply it could not read: whether it was taken is not known.
        qInfo() << "unit sale unanswered:" << error.what();
        co_return UnitSale::NotReached;
    }
}

// Records the clash as a row in pending_calls that is never meant to be sent: it has no method,
// and refused_at is set from the start. That also keeps it out of the waiting check in
// sellUnitAtService. The unit can be found again by the id inside the path.
void AppDatabase::nameUnitSoldElsewhere(const QString &bizId, const QString &unitId)
{
    Transaction tx(*this);
    const QString now = nowLocal().toIso();
    exec(QStringLiteral("INSERT INTO pending_calls (biz_id, kind, method, path, label, last_error, created_at, "
                        "request_id, refused_at) VALUES (?, 'unit_sold_elsewhere', '', ?, '', '', ?, ?, ?)"),
         {bizId.isEmpty() ? QVariant() : QVariant(bizId), QStringLiteral("/api/inventory/units/%1/sell/").arg(unitId),
          now, generateId(), now});
    tx.commit();
}

// Only queues restock calls, each under the business of its item; the local rows, events and
// quantities stay as they are. Use restockUnit when the unit has to come back to stock here as
// well.
void AppDatabase::putUnitsBackAtService(const QList<std::pair<QString, QString>> &units)
{
    Transaction tx(*this);
    for (const auto &[unitId, itemId] : units)
        tellUnitRestocked(*this, unitId, bizIdForItem(itemId));
    tx.commit();
}

// Takes pairs of sale id and unit id and finds sales that claim a unit now recorded under a
// different sale. Say S1 lists U1, but U1's row names S2 and neither sale is voided: S1 is mapped
// to S2, S2's ref and U1. A sale has one entry at most, so a later clash replaces an earlier one.
QHash<QString, DoubledSale> AppDatabase::doubledSales(const QList<std::pair<QString, QString>> &saleUnits)
{
    QHash<QString, DoubledSale> doubled;
    if (saleUnits.isEmpty())
        return doubled;
    // Collected before the main loop, so the reverse entry below doesn't depend on the order of
    // the pairs.
    QSet<QString> named;
    for (const auto &[saleId, unitId] : saleUnits)
        named.insert(saleId);
    for (const auto &[saleId, unitId] : saleUnits) {
        if (unitId.isEmpty())
            continue;
        // The sale the phone's unit names, standing, when it is not this
        // one and the phone did not come back from this one (sold again).
        const auto other = selectOne(
            QStringLiteral("SELECT t.id, t.ref, (SELECT ref FROM sales WHERE id = ?) AS own_ref "
                           "FROM device_units u JOIN sales t ON t.id = u.sale_id "
                           "WHERE u.id = ? AND t.id <> ? AND t.voided = 0 AND NOT EXISTS (SELECT 1 FROM sales s "
                           "WHERE s.id = ? AND s.voided = 1) AND NOT EXISTS (SELECT 1 FROM device_returns r "
                           "WHERE r.original_unit_id = u.id AND r.original_sale_id = ?) LIMIT 1"),
            {saleId, unitId, saleId, saleId, saleId});
        if (!other)
            continue;
        const QString otherId = other->value(QStringLiteral("id")).toString();
        doubled.insert(saleId, {otherId, other->value(QStringLiteral("ref")).toString(), unitId});
        // The other sale gets its own entry only if the caller asked about it too. In the example
        // above, S2 would then be mapped to S1, with S1's ref read as own_ref.
        if (named.contains(otherId))
            doubled.insert(otherId, {saleId, other->value(QStringLiteral("own_ref")).toString(), unitId});
    }
    return doubled;
}

// Puts a unit back in stock. A unit that isn't on record is quietly passed over, whereas selling
// or retiring one throws. Sold, returned, swapped-out and reserved units get through the check.
void AppDatabase::restockUnit(const QString &unitId, const QString &itemId, const std::optional<QString> &staffId,
                              const std::optional<QString> &staffName)
{
    Transaction tx(*this);
    const auto unit = getDeviceUnitById(unitId);
    if (!unit)
        return;
    // What comes back to the shelf: a sold unit, one the customer returned
    // or swapped out, or one set aside. A unit written off or damaged had
    // its cost booked as a loss; one held for repair is the customer's.
    const bool refused = unit->status == DeviceUnitStatus::inStock || unit->status == DeviceUnitStatus::writtenOff
        || unit->status == DeviceUnitStatus::damaged || unit->status == DeviceUnitStatus::inRepair;
    if (refused)
        throw AppError(refusal(*unit, QStringLiteral("restocked"), DeviceUnitStatus::inStock));
    // Clearing sale_id cuts the tie to the old sale, so doubledSales no longer finds the unit
    // under it. sold_at is left as it was.
    exec(QStringLiteral("UPDATE device_units SET status = 'in_stock', sale_id = NULL, updated_at = ? WHERE id = ?"),
         {nowLocal().toIso(), unitId});
    addUnitEvent(unitId, QStringLiteral("restocked"), staffId, staffName);
    recomputeSerializedItemQty(itemId);
    tellUnitRestocked(*this, unitId, bizIdForItem(itemId));
    tx.commit();
}

// Shared by writeOffUnit and markUnitDamaged; `status` is both the state to set and what picks the
// wording, the event and the call. Units in stock or reserved can go either way. A damaged unit
// can still be written off, but a written-off one can't be marked damaged.
void AppDatabase::retireUnit(const QString &unitId, const QString &itemId, DeviceUnitStatus status,
                             const std::optional<QString> &staffId, const std::optional<QString> &staffName)
{
    const bool writeOff = status == DeviceUnitStatus::writtenOff;
    Transaction tx(*this);
    const auto unit = getDeviceUnitById(unitId);
    if (!unit)
        throw AppError(QStringLiteral("This unit is no longer on record."));
    // Only stock of the business can be lost: a sold unit or one held for
    // repair is the customer's, a returned or swapped-out unit is off the
    // shelf (restocked first, it can be), and a unit already written off
    // (or already damaged) had its cost booked as a loss once.
    const bool refused = unit->status == DeviceUnitStatus::sold || unit->status == DeviceUnitStatus::inRepair
        || unit->status == DeviceUnitStatus::returned || unit->status == DeviceUnitStatus::swappedOut
        || unit->status == status || (!writeOff && unit->status == DeviceUnitStatus::writtenOff);
    if (refused)
        throw AppError(refusal(*unit, writeOff ? QStringLiteral("written off") : QStringLiteral("marked damaged"), status));

    // `unit` was read before this update and still holds the old status, which the loss check
    // below relies on. Don't reload it in between.
    exec(QStringLiteral("UPDATE device_units SET status = ?, updated_at = ? WHERE id = ?"),
         {DeviceUnitStatusExt::value(status), nowLocal().toIso(), unitId});
    addUnitEvent(unitId, writeOff ? QStringLiteral("written_off") : QStringLiteral("marked_damaged"), staffId,
                 staffName);
    recomputeSerializedItemQty(itemId);
    // A damaged unit's loss was booked when it was marked damaged.
    if (unit->status != DeviceUnitStatus::damaged)
        bookUnitLossExpense(*unit, writeOff ? QStringLiteral("Written off") : QStringLiteral("Damaged"), staffId,
                            staffName);
    tellUnitRetired(*this, unitId, status, bizIdForItem(itemId));
    tx.commit();
}

void AppDatabase::writeOffUnit(const QString &unitId, const QString &itemId, const std::optional<QString> &staffId,
                               const std::optional<QString> &staffName)
{
    retireUnit(unitId, itemId, DeviceUnitStatus::writtenOff, staffId, staffName);
}

void AppDatabase::markUnitDamaged(const QString &unitId, const QString &itemId, const std::optional<QString> &staffId,
                                  const std::optional<QString> &staffName)
{
    retireUnit(unitId, itemId, DeviceUnitStatus::damaged, staffId, staffName);
}

// Returns false when the unit isn't on record and throws when its status rules out a move. The
// quantity isn't recounted, because it counts units by status and a move leaves the status alone.
bool AppDatabase::transferUnit(const QString &unitId, const QString &toLocationId, const QString &note,
                               const std::optional<QString> &staffId, const std::optional<QString> &staffName)
{
    Transaction tx(*this);
    const auto unit = getDeviceUnitById(unitId);
    if (!unit)
        return false;
    // A sold unit is with its customer; a written-off one is gone.
    if (unit->status == DeviceUnitStatus::sold || unit->status == DeviceUnitStatus::writtenOff)
        throw AppError(refusal(*unit, QStringLiteral("moved"), DeviceUnitStatus::inStock));
    exec(QStringLiteral("UPDATE device_units SET location_id = ?, updated_at = ? WHERE id = ?"),
         {toLocationId, nowLocal().toIso(), unitId});
    // The location read before the update goes in as the origin, so the history shows both ends of
    // the move.
    addUnitEvent(unitId, QStringLiteral("transferred"), staffId, staffName, unit->locationId, toLocationId, note);
    tellUnitTransferred(*this, unitId, toLocationId, note, bizIdForItem(unit->itemId));
    tx.commit();
    return true;
}
