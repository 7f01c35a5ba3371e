#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/service_intents.h"
#include "core/storage/sync_state.h"
#include "core/storage/sql_query.h"
#include "core/storage/store_sql.h"
#include "core/storage/stock_lines.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "core/storage/insufficient_material.h"
#include "core/storage/stock_internal.h"
#include "shared/models/waybill.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QHash>

namespace {

const QString kWaybills = QStringLiteral("waybills");

// The waybill's column that holds JSON text (its lines).
constexpr std::initializer_list<const char *> kWaybillJsonColumns = {"items"};

// --- what the service is told (one place per kind of call) ---

void pushWaybill(AppDatabase &db, const Waybill &waybill)
{
    background::push(db, kWaybills, waybill.id, waybillPushPayload(waybill), &ApiClient::pushWaybill);
}

// The receipt's call names the batches it adds at the destination: the
// service keeps them under the same ids, so the batch rows stored here are
// never pushed as new stock. Until the call has gone, none of them (nor
// their items) is overwritten by a pull.
void tellWaybillReceived(AppDatabase &db, const Waybill &waybill, const std::optional<QString> &staffId,
                         const std::optional<QString> &staffName, const QJsonArray &batches,
                         const QString &requestKey)
{
    QList<std::pair<QString, QString>> touched;
    for (const QJsonValue &batch : batches) {
        touched << std::pair{QStringLiteral("inventory_batches"), batch.toObject().value(QStringLiteral("id")).toString()};
        touched << std::pair{QStringLiteral("inventory"), batch.toObject().value(QStringLiteral("item_id")).toString()};
    }
    background::callKeyed(db, apicall::markWaybillReceived(waybill.id, staffId, staffName, batches), requestKey,
                          waybill.bizId, touched);
}

// The batches a receipt adds at the waybill's destination, one per line
// that names an item: their ids come from the receipt's key, so the ask of
// the service and the write here name the same batches.
QJsonArray receiptBatches(const Waybill &waybill, const QString &requestKey)
{
    QJsonArray batches;
    for (qsizetype i = 0; i < waybill.items.size(); ++i) {
        const WaybillItem &line = waybill.items.at(i);
        if (!line.itemId || line.qty < 1)
            continue;
        batches.append(QJsonObject{{QStringLiteral("id"), requestKey + u'-' + QString::number(i)},
                                   {QStringLiteral("item_id"), *line.itemId},
                                   {QStringLiteral("qty"), line.qty},
                                   {QStringLiteral("cost_price"), jsonwrite::optNumber(line.costPrice)}});
    }
    return batches;
}

// A dispatched waybill stored: it reaches the service with the dispatch,
// never as a push.
void insertDispatchedWaybill(AppDatabase &db, const Waybill &waybill)
{
    QJsonObject row = waybill.toJson();
    row.insert(QStringLiteral("synced"), 1);
    StoreSql(db).insert(kWaybills, row);
}

QString placeName(StoreSql &sql, const std::optional<QString> &locationId, const QString &otherwise)
{
    const QString name =
        locationId ? sql.scalar(QStringLiteral("SELECT name FROM locations WHERE id = ?"), {*locationId}).toString().trimmed()
                   : QString();
    return name.isEmpty() ? otherwise : name;
}

// What a refusal of a receipt says: the shipment was cancelled, or it was
// received already (on another computer: this one asks before it adds).
bool refusedAsCancelled(const QString &reason)
{
    return reason.contains(QLatin1String("cancel"), Qt::CaseInsensitive);
}

const QString kReceivedElsewhere =
    QStringLiteral("This shipment was already received on another computer, so nothing was added to the stock here.");
const QString kCancelledShipment =
    QStringLiteral("This shipment was cancelled, so it cannot be received. Nothing was added to the stock here.");

std::optional<Waybill> storedWaybill(StoreSql &sql, const QString &id)
{
    return sql::firstRecord<Waybill>(
        sql.query(QStringLiteral("SELECT * FROM waybills WHERE id = ? LIMIT 1"), {id}), kWaybillJsonColumns);
}

void requireWholeQuantity(int qty)
{
    if (qty < 1)
        throw AppError(QStringLiteral("Quantity must be greater than 0"));
}

// The fields every waybill made here shares; the caller sets where the
// goods come from and go to.
Waybill newWaybill(const QString &bizId, const DateTime &now, const QString &note, const std::optional<QString> &staffId,
                   const std::optional<QString> &staffName, const QList<WaybillItem> &items)
{
    Waybill waybill;
    waybill.id = generateId();
    waybill.bizId = bizId;
    waybill.ref = AppDatabase::generateWaybillRef(now);
    waybill.items = items;
    waybill.note = note;
    waybill.staffId = staffId;
    waybill.staffName = staffName;
    waybill.createdAt = now;
    return waybill;
}

} // namespace

QList<Waybill> AppDatabase::getWaybills(const QString &bizId)
{
    return sql::records<Waybill>(
        rows(QStringLiteral("SELECT * FROM waybills WHERE biz_id = ? ORDER BY created_at DESC LIMIT 500"), {bizId}),
        kWaybillJsonColumns);
}

void AppDatabase::addWaybill(const Waybill &waybill)
{
    Transaction tx(*this);
    insert(kWaybills, waybill.toJson());
    pushWaybill(*this, waybill);
    tx.commit();
}

QString AppDatabase::generateWaybillRef(const DateTime &time)
{
    return QStringLiteral("WB-") + QString::number(time.toMSecsSinceEpoch()).mid(5);
}

Waybill AppDatabase::receiveGoodsAtWarehouse(const QString &bizId, const QList<WarehouseCartLine> &lines,
                                             const QString &warehouseId, const QString &note,
                                             const std::optional<QString> &staffId,
                                             const std::optional<QString> &staffName, const QString &supplierName)
{
    for (const WarehouseCartLine &line : lines)
        requireWholeQuantity(line.qty);

    Transaction tx(*this);
    const DateTime now = nowLocal();
    QList<WaybillItem> items;
    for (const WarehouseCartLine &line : lines) {
        QString itemId;
        if (line.itemId) {
            itemId = *line.itemId;
        } else {
            InventoryItem item;
            item.id = generateId();
            item.bizId = bizId;
            item.name = line.name;
            item.category = line.category.value_or(QStringLiteral("Uncategorized"));
            item.unit = line.unit;
            item.costPrice = line.costPrice.value_or(0);
            item.createdAt = now;
            item.updatedAt = now;
            upsertInventoryItem(item);
            itemId = item.id;
        }
        addBatch(arrivingBatch(itemId, warehouseId, line.qty, line.costPrice, now, now), supplierName);
        items << WaybillItem{itemId, line.name, line.qty, line.unit, line.costPrice};
    }

    Waybill waybill = newWaybill(bizId, now, note, staffId, staffName, items);
    waybill.fromSupplierName = supplierName;
    waybill.toLocationId = warehouseId;
    waybill.status = Waybill::statusReceived;
    waybill.receivedByStaffId = staffId;
    waybill.receivedByStaffName = staffName;
    waybill.receivedAt = now;
    addWaybill(waybill);
    tx.commit();
    return waybill;
}

Waybill AppDatabase::dispatchWaybillFromWarehouse(const QString &bizId, const QString &warehouseId,
                                                  const QList<WarehouseDispatchLine> &lines, const QString &note,
                                                  const std::optional<QString> &staffId,
                                                  const std::optional<QString> &staffName,
                                                  const QString &toLocationId)
{
    Transaction tx(*this);
    const Waybill waybill = prepareDispatch(bizId, warehouseId, lines, note, staffId, staffName, toLocationId);
    recordDispatch(waybill);
    tx.commit();
    return waybill;
}

namespace {

// Every line of the same item together: what the dispatch takes of each.
QHash<QString, qint64> neededPerItem(const QList<WaybillItem> &items)
{
    QHash<QString, qint64> needed;
    for (const WaybillItem &line : items) {
        if (line.itemId)
            needed[*line.itemId] += line.qty;
    }
    return needed;
}

} // namespace

Waybill AppDatabase::prepareDispatch(const QString &bizId, const QString &warehouseId,
                                     const QList<WarehouseDispatchLine> &lines, const QString &note,
                                     const std::optional<QString> &staffId, const std::optional<QString> &staffName,
                                     const QString &toLocationId)
{
    // The waybill must say what really leaves: every line is checked against
    // the warehouse (lines of the same item together) before anything moves.
    QHash<QString, qint64> needed;
    for (const WarehouseDispatchLine &line : lines) {
        requireWholeQuantity(line.qty);
        needed[line.itemId] += line.qty;
    }
    for (const WarehouseDispatchLine &line : lines) {
        const int available = availableQtyAtLocation(line.itemId, warehouseId);
        if (available < needed.value(line.itemId))
            throw InsufficientMaterialException(line.name, needed.value(line.itemId), available);
    }
    QList<WaybillItem> items;
    for (const WarehouseDispatchLine &line : lines) {
        // The line is costed at the batch that leaves first.
        const QList<InventoryBatch> batches = getBatchesForItem(line.itemId, warehouseId);
        const std::optional<double> cost = batches.isEmpty() ? std::nullopt : batches.first().costPrice;
        items << WaybillItem{line.itemId, line.name, line.qty, line.unit, cost};
    }
    Waybill waybill = newWaybill(bizId, nowLocal(), note, staffId, staffName, items);
    waybill.fromLocationId = warehouseId;
    waybill.toLocationId = toLocationId;
    waybill.status = Waybill::statusInTransit;
    return waybill;
}

QCoro::Task<bool> AppDatabase::dispatchAtService(Waybill waybill, QString requestKey)
{
    if (!waybill.fromLocationId)
        co_return false;
    // What a program left asked as it ended is settled first: the stock is
    // asked for as it stands once it is.
    const std::shared_ptr<SyncState> state = m_sync;
    co_await settleIntents();
    if (state->storeGone())
        co_return false;
    const QString warehouseId = *waybill.fromLocationId;
    // One left unsettled (the service out of reach) may have taken the
    // stock there: nothing more leaves the warehouse until it is settled.
    refuseOverUnsettledAct(intentkind::dispatch, warehouseId);
    const QHash<QString, qint64> needed = neededPerItem(waybill.items);
    // Only stock the service holds as this computer does is asked for: a
    // batch of the warehouse not pushed yet, or a stock call of the item
    // still waiting, and the dispatch queues behind them.
    for (auto it = needed.cbegin(); it != needed.cend(); ++it) {
        const bool unsent =
            scalar(QStringLiteral("SELECT COUNT(*) FROM inventory_batches WHERE item_id = ? AND location_id = ? "
                                  "AND synced = 0"),
                   {it.key(), warehouseId})
                .toInt() > 0;
        const bool waiting =
            scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE refused_at IS NULL AND instr(touches, ?) > 0"),
                   {background::touchedRowText(QStringLiteral("inventory"), it.key())})
                .toInt() > 0;
        if (unsent || waiting)
            co_return false;
    }
    const QString what = QStringLiteral("dispatch");
    const ApiCall call = apicall::dispatchWaybill(waybillPushPayload(waybill));
    // Kept before the ask: a program that ends before the dispatch is
    // stored here has it stored at its next start (settleWaybillIntent).
    keepIntent(intentkind::dispatch, waybill.id, waybill.bizId,
               QJsonObject{{QStringLiteral("waybill"), waybill.toJson()}, {QStringLiteral("key"), requestKey}});
    const AskedFirst asked = co_await askFirst(*this, call, requestKey, what);
    if (!asked.refusal)
        co_return asked.taken;
    const QString reason = *asked.refusal;
    {
        Transaction tx(*this);
        dropIntent(waybill.id);
        tx.commit();
    }
    // What the warehouse holds at the service now, item by item, when it can
    // be read: the first line it cannot cover is named.
    QHash<QString, qint64> held;
    bool read = false;
    try {
        const QList<QJsonObject> stock = co_await api().fetchInventory();
        for (const QJsonObject &item : stock) {
            const QString itemId = item.value(QStringLiteral("id")).toVariant().toString();
            for (const QJsonValue &batch : item.value(QStringLiteral("batches")).toArray()) {
                const QJsonObject b = batch.toObject();
                if (b.value(QStringLiteral("location")).toVariant().toString() == warehouseId)
                    held[itemId] += b.value(QStringLiteral("qty")).toVariant().toLongLong();
            }
        }
        read = true;
    } catch (const std::exception &error) {
        qInfo() << "the stock was not read after a refused dispatch:" << error.what();
    }
    StoreSql sql(*this);
    const QString from = placeName(sql, waybill.fromLocationId, QStringLiteral("the warehouse"));
    const QString to = placeName(sql, waybill.toLocationId, QStringLiteral("the other branch"));
    for (const WaybillItem &line : waybill.items) {
        if (!read || !line.itemId || held.value(*line.itemId) >= needed.value(*line.itemId))
            continue;
        throw AppError(QStringLiteral("The service refused to dispatch %1 %2 from %3 to %4: %3 holds only %5 now, "
                                      "probably dispatched or sold on another computer. Nothing was dispatched; "
                                      "sync, then try again.")
                           .arg(QString::number(needed.value(*line.itemId)), line.name, from, to,
                                QString::number(std::max<qint64>(held.value(*line.itemId), 0))));
    }
    throw AppError(QStringLiteral("The service refused the dispatch from %1 to %2: %3. Nothing was dispatched; "
                                  "sync, then try again.")
                       .arg(from, to, background::serviceReasonInWords(reason)));
}

void AppDatabase::recordDispatch(const Waybill &waybill, bool atService, const QString &requestKey)
{
    Transaction tx(*this);
    // A dispatch asked of the service first is stored now.
    dropIntent(waybill.id);
    const QString warehouseId = waybill.fromLocationId.value_or(QString());
    const QHash<QString, qint64> needed = neededPerItem(waybill.items);
    if (!atService) {
        for (const WaybillItem &line : waybill.items) {
            const int available = line.itemId ? availableQtyAtLocation(*line.itemId, warehouseId) : 0;
            if (line.itemId && available < needed.value(*line.itemId))
                throw InsufficientMaterialException(line.name, needed.value(*line.itemId), available);
        }
    }
    // Taken here without a deduction call of its own: the dispatch's call
    // (or the service's answer to the ask) takes it there. What left which
    // batch goes with the call; those batches are the call's until it has
    // gone.
    QJsonArray taken;
    QList<std::pair<QString, QString>> touched;
    for (const WaybillItem &line : waybill.items) {
        if (!line.itemId || line.qty < 1)
            continue;
        for (const FefoTake &take : takeFefo(*line.itemId, line.qty, warehouseId)) {
            taken.append(QJsonObject{{QStringLiteral("batch_id"), take.batchId}, {QStringLiteral("qty"), take.taken}});
            touched << std::pair{QStringLiteral("inventory_batches"), take.batchId};
        }
        recomputeItemQty(*line.itemId);
        touched << std::pair{QStringLiteral("inventory"), *line.itemId};
    }
    insertDispatchedWaybill(*this, waybill);
    if (!atService) {
        QJsonObject body = waybillPushPayload(waybill);
        body.insert(QStringLiteral("taken"), taken);
        touched << std::pair{kWaybills, waybill.id};
        background::callKeyed(*this, apicall::dispatchWaybill(body), requestKey, waybill.bizId, touched);
    }
    tx.commit();
}

QCoro::Task<bool> AppDatabase::receiveAtService(Waybill waybill, std::optional<QString> staffId,
                                                std::optional<QString> staffName, QString requestKey)
{
    // What a program left asked as it ended is settled first (a receipt of
    // this shipment among them): the shipment is asked for as it stands
    // once it is, and one received by that try is not asked again.
    const std::shared_ptr<SyncState> state = m_sync;
    co_await settleIntents();
    if (state->storeGone())
        co_return false;
    // One left unsettled (the service out of reach) may have been taken
    // there: this one, recorded here, would receive the goods twice.
    refuseOverUnsettledAct(intentkind::receipt, waybill.id);
    std::optional<Waybill> stored;
    {
        StoreSql sql(*this);
        stored = storedWaybill(sql, waybill.id);
    }
    // A shipment known here to be cancelled is refused without asking.
    if (stored && stored->isCancelled())
        throw AppError(kCancelledShipment);
    if (!stored || stored->isReceived() || !stored->toLocationId)
        co_return false;
    // A waybill the service does not hold yet (its push or its dispatch
    // still waiting) is received here and told after them.
    const bool waiting =
        scalar(QStringLiteral("SELECT synced FROM waybills WHERE id = ?"), {stored->id}).toInt() != 1
        || scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE refused_at IS NULL AND instr(touches, ?) > 0"),
                  {background::touchedRowText(kWaybills, stored->id)})
                   .toInt() > 0;
    if (waiting)
        co_return false;
    const QString what = QStringLiteral("waybill receipt");
    const ApiCall call =
        apicall::markWaybillReceived(stored->id, staffId, staffName, receiptBatches(*stored, requestKey));
    // Kept before the ask, as a dispatch's.
    keepIntent(intentkind::receipt, stored->id, stored->bizId,
               QJsonObject{{QStringLiteral("staff_id"), staffId ? QJsonValue(*staffId) : QJsonValue()},
                           {QStringLiteral("staff_name"), staffName ? QJsonValue(*staffName) : QJsonValue()},
                           {QStringLiteral("key"), requestKey}});
    const AskedFirst asked = co_await askFirst(*this, call, requestKey, what);
    if (!asked.refusal)
        co_return asked.taken;
    {
        Transaction tx(*this);
        dropIntent(stored->id);
        tx.commit();
    }
    // Received (or cancelled) on another computer: the waybill and its
    // goods as the service holds them now are read and stored at once, so
    // that it no longer shows in transit here with Confirm Receipt.
    const QString bizId = stored->bizId;
    QStringList items;
    for (const WaybillItem &line : stored->items) {
        if (line.itemId && !items.contains(*line.itemId))
            items << *line.itemId;
    }
    const QList<FreshList> lists{FreshList::Waybills};
    if (!co_await readFromServiceNow(bizId, lists))
        qInfo() << "the waybill was not read after its receipt was refused";
    for (const QString &itemId : std::as_const(items))
        co_await readItemFromServiceNow(bizId, itemId);
    throw AppError(refusedAsCancelled(*asked.refusal) ? kCancelledShipment : kReceivedElsewhere);
}

QCoro::Task<bool> AppDatabase::settleWaybillIntent(QJsonObject intent)
{
    const QString waybillId = intent.value(QLatin1String("target_id")).toString();
    const QJsonObject record =
        QJsonDocument::fromJson(intent.value(QLatin1String("record")).toString().toUtf8()).object();
    const QString requestKey = record.value(QLatin1String("key")).toString();
    const bool dispatch = intent.value(QLatin1String("kind")).toString() == intentkind::dispatch;
    const std::shared_ptr<SyncState> state = m_sync;
    const auto drop = [this, &waybillId] {
        Transaction tx(*this);
        dropIntent(waybillId);
        tx.commit();
    };
    std::optional<Waybill> stored;
    {
        StoreSql sql(*this);
        stored = storedWaybill(sql, waybillId);
    }
    // Nothing left to receive here. (A waybill stored already, or one
    // stored received, may be a pull's copy of what the service took: it is
    // asked, and what the pull has not brought of it is recorded.)
    if (!dispatch && (!stored || stored->isCancelled() || !stored->toLocationId)) {
        drop();
        co_return true;
    }
    const Waybill waybill =
        dispatch ? Waybill::fromJson(record.value(QLatin1String("waybill")).toObject()) : *stored;
    const std::optional<QString> staffId = jsonread::optString(record, {"staff_id"});
    const std::optional<QString> staffName = jsonread::optString(record, {"staff_name"});
    const ApiCall call = dispatch
        ? apicall::dispatchWaybill(waybillPushPayload(waybill))
        : apicall::markWaybillReceived(waybillId, staffId, staffName, receiptBatches(waybill, requestKey));
    const QString what = dispatch ? QStringLiteral("dispatch left asked") : QStringLiteral("receipt left asked");
    const AskedFirst asked = co_await askFirst(*this, call, requestKey, what);
    if (state->storeGone() || (!asked.taken && !asked.refusal))
        co_return false;
    if (!intentOpen(intent.value(QLatin1String("id")).toString()))
        co_return true;
    // Refused (the stock went, or another computer received it): nothing
    // was done for this one; the pull brings the service's waybill.
    if (asked.refusal) {
        drop();
        co_return true;
    }
    // A dispatch adds no batch of its own by which a pull's copy of it could
    // be told: the stock it took is read from the service now, and written
    // as the service holds it in place of taking it again here.
    QList<QJsonObject> items;
    if (dispatch) {
        QStringList itemIds;
        for (const WaybillItem &line : waybill.items) {
            if (line.itemId && !itemIds.contains(*line.itemId))
                itemIds << *line.itemId;
        }
        try {
            for (const QString &itemId : std::as_const(itemIds)) {
                QJsonObject item = co_await api().fetchInventoryItem(itemId);
                items << item;
            }
        } catch (const std::exception &error) {
            qInfo() << "the stock of a" << what << "was not read:" << error.what();
            co_return false;
        }
        if (state->storeGone())
            co_return false;
        if (!intentOpen(intent.value(QLatin1String("id")).toString()))
            co_return true;
    }
    try {
        Transaction tx(*this);
        if (dispatch) {
            for (const QJsonObject &item : std::as_const(items))
                storeItemAsTheServiceHolds(waybill.bizId, item);
            {
                StoreSql sql(*this);
                if (!storedWaybill(sql, waybillId))
                    insertDispatchedWaybill(*this, waybill);
            }
            dropIntent(waybillId);
        } else {
            receiveWaybillAtBranch(waybill, staffId, staffName, true, requestKey);
        }
        // Named as the owner knows it: the waybill, its goods and both places.
        StoreSql sql(*this);
        QStringList goods;
        for (const WaybillItem &line : waybill.items)
            goods << QStringLiteral("%1 %2").arg(QString::number(line.qty), line.name);
        const QString from = placeName(sql, waybill.fromLocationId, QStringLiteral("the warehouse"));
        const QString to = placeName(sql, waybill.toLocationId, QStringLiteral("the other branch"));
        const QString ref = waybill.ref.isEmpty() ? waybill.id : waybill.ref;
        nameActCompletedAtStart(
            waybill.bizId,
            (dispatch ? QStringLiteral("Dispatch %1 of %2 from %3 to %4")
                      : QStringLiteral("The receipt at %4 of waybill %1 (%2 from %3)"))
                    .arg(ref, goods.join(QStringLiteral(", ")), from, to)
                + QStringLiteral(", asked as Tovra closed, was completed when it opened again."));
        tx.commit();
    } catch (const std::exception &error) {
        // The service holds it done, but it cannot be stored here as it
        // stands: it is not asked again, and the owner is told. The pull
        // brings the service's waybill and stock.
        qWarning() << "a" << what << "could not be recorded:" << error.what();
        const QString reason = recordingFailureInWords(error);
        QString line;
        {
            StoreSql sql(*this);
            const QString from = placeName(sql, waybill.fromLocationId, QStringLiteral("the warehouse"));
            const QString to = placeName(sql, waybill.toLocationId, QStringLiteral("the other branch"));
            line = (dispatch ? QStringLiteral("Dispatch %1 from %2 to %3 was taken by the service as Tovra closed, "
                                              "but could not be recorded on this computer afterwards (%4). The "
                                              "service holds it dispatched: sync, then check the stock of both "
                                              "places.")
                             : QStringLiteral("Waybill %1 from %2 to %3 was marked received at the service as Tovra "
                                              "closed, but the receipt could not be recorded on this computer "
                                              "afterwards (%4). The service holds it received: sync, then check "
                                              "the stock of %3."))
                       .arg(waybill.ref.isEmpty() ? waybill.id : waybill.ref, from, to, reason);
        }
        Transaction tx(*this);
        dropIntent(waybillId);
        nameUnsettledAct(waybill.bizId, line);
        tx.commit();
    }
    co_return true;
}

void AppDatabase::receiveWaybillAtBranch(const Waybill &waybill, const std::optional<QString> &staffId,
                                         const std::optional<QString> &staffName, bool atService,
                                         const QString &requestKey)
{
    Transaction tx(*this);
    // A receipt asked of the service first is stored now.
    dropIntent(waybill.id);
    // The stored waybill decides, not the copy a screen held: a second
    // confirmation (another screen, a double tap) finds it received.
    StoreSql sql(*this);
    const std::optional<Waybill> found = storedWaybill(sql, waybill.id);
    if (!found)
        throw AppError(QStringLiteral("This waybill is not on record on this computer."));
    const Waybill &stored = *found;
    if (stored.isCancelled())
        throw AppError(kCancelledShipment);
    // Received already: a second confirmation adds nothing. The receipt the
    // service took under this key, whose waybill a pull brought received,
    // still adds here what the pull has not brought of its batches.
    const bool receivedHere = stored.isReceived();
    if (!stored.toLocationId || (receivedHere && (!atService || requestKey.isEmpty())))
        return;

    const DateTime now = nowLocal();
    const QString key = requestKey.isEmpty() ? generateId() : requestKey;
    const QJsonArray batches = receiptBatches(stored, key);
    QSet<QString> items;
    for (const QJsonValue &value : batches) {
        const QJsonObject b = value.toObject();
        // A batch a pull brought already (under the receipt's key) is the
        // service's copy: it stays as it came.
        const QString batchId = b.value(QStringLiteral("id")).toString();
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM inventory_batches WHERE id = ?"), {batchId}).toInt() > 0)
            continue;
        InventoryBatch batch = arrivingBatch(b.value(QStringLiteral("item_id")).toString(), stored.toLocationId,
                                             b.value(QStringLiteral("qty")).toInt(), jsonread::optNumber(b, {"cost_price"}),
                                             now, now);
        batch.id = batchId;
        // The service keeps the same batch with the receipt: never pushed.
        QJsonObject row = batch.toJson();
        row.insert(QStringLiteral("synced"), 1);
        insert(QStringLiteral("inventory_batches"), row);
        items.insert(batch.itemId);
    }
    for (const QString &itemId : std::as_const(items))
        recomputeItemQty(itemId);
    if (!receivedHere)
        exec(QStringLiteral("UPDATE waybills SET status = ?, received_at = ?, received_by_staff_id = ?, "
                            "received_by_staff_name = ? WHERE id = ?"),
             {Waybill::statusReceived, now.toIso(), staffId ? QVariant(*staffId) : QVariant(),
              staffName ? QVariant(*staffName) : QVariant(), stored.id});
    if (!atService)
        tellWaybillReceived(*this, stored, staffId, staffName, batches, key);
    tx.commit();
}

void AppDatabase::addTransferWaybill(Waybill waybill, const QString &transferKey)
{
    Transaction tx(*this);
    const auto transfer = transferKey.isEmpty()
        ? std::nullopt
        : selectOne(QStringLiteral("SELECT seq, refused_at FROM pending_calls WHERE request_id = ? "
                                   "AND kind = 'transfer_batch' LIMIT 1"),
                    {transferKey});
    const bool refused = transfer && !transfer->value(QStringLiteral("refused_at")).isNull()
        && !transfer->value(QStringLiteral("refused_at")).toString().isEmpty();
    if (refused)
        waybill.status = Waybill::statusCancelled;
    addWaybill(waybill);
    if (transfer && !refused) {
        // The transfer's call names its waybill among what it touches.
        exec(QStringLiteral("UPDATE pending_calls SET touches = json_insert(COALESCE(touches, '[]'), '$[#]', ?) "
                            "WHERE seq = ?"),
             {kWaybills + u'/' + waybill.id, transfer->value(QStringLiteral("seq")).toInteger()});
    }
    tx.commit();
}

namespace {

// The waybills among the rows a kept call touches.
QStringList waybillsTouched(const QJsonObject &row)
{
    QStringList ids;
    const QString prefix = kWaybills + u'/';
    const QJsonArray touches =
        QJsonDocument::fromJson(row.value(QStringLiteral("touches")).toString().toUtf8()).array();
    for (const QJsonValue &touched : touches) {
        if (touched.toString().startsWith(prefix))
            ids << touched.toString().mid(prefix.size());
    }
    return ids;
}

QJsonObject callBody(const QJsonObject &row)
{
    return QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
}

} // namespace

void AppDatabase::cancelWaybillsOf(const QJsonObject &row)
{
    Transaction tx(*this);
    StoreSql sql(*this);
    for (const QString &id : waybillsTouched(row)) {
        std::optional<Waybill> waybill = storedWaybill(sql, id);
        if (!waybill || waybill->isCancelled())
            continue;
        // A receipt booked here that has not reached the service yet is
        // refused in its turn (and undone then): the waybill is cancelled
        // all the same. One the service took stays received.
        const bool receiptWaits =
            scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE kind = 'receive_waybill' "
                                  "AND refused_at IS NULL AND instr(path, ?) > 0"),
                   {QStringLiteral("/waybills/") + id + QStringLiteral("/receive/")})
                .toInt() > 0;
        if (waybill->isReceived() && !receiptWaits)
            continue;
        waybill->status = Waybill::statusCancelled;
        exec(QStringLiteral("UPDATE waybills SET status = ?, synced = 0 WHERE id = ?"), {waybill->status, id});
        // The service learns it with the waybill's push: every computer
        // then reads it cancelled.
        pushWaybill(*this, *waybill);
    }
    tx.commit();
}

QStringList AppDatabase::undoRefusedDispatch(const QJsonObject &row)
{
    // What left the warehouse is not put back on this computer's copy: the
    // undo writes what the service holds there.
    cancelWaybillsOf(row);
    return {};
}

QStringList AppDatabase::undoRefusedReceipt(const QJsonObject &row)
{
    QStringList items;
    // The batches it added here never reached the service: they go.
    for (const QJsonValue &value : callBody(row).value(QStringLiteral("batches")).toArray())
        dropBatchNeverHeld(value.toObject().value(QStringLiteral("id")).toString(), items);
    return items;
}
