#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/service_intents.h"
#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"
#include "core/storage/sync_state.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/utils/app_error.h"
#include "shared/models/customer.h"
#include "shared/models/field_patch.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "core/storage/stock_internal.h"
#include "shared/utils/helpers.h"

#include <algorithm>

namespace {

const QString kBatches = QStringLiteral("inventory_batches");

// Batches holding stock, first expiry first: dated before undated, then the
// oldest batch first so that equal dates always go in the same order.
const QString kFefoOrder =
    QStringLiteral(" ORDER BY expiry_date IS NULL ASC, expiry_date ASC, created_at ASC, id ASC");

std::optional<QString> optText(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// --- what the service is told (one place per kind of call) ---

// What takes stock out of a batch keeps, the first time, what the batch
// held before (received_qty): a batch made here goes with it as its first
// push, and what was taken reaches the service as the call alone, sent
// once the service holds the batch (background::call, `touches`).
const QString kLowerBatch = QStringLiteral(
    "UPDATE inventory_batches SET received_qty = COALESCE(received_qty, qty), qty = ?, updated_at = ? WHERE id = ?");

// Held around kLowerBatch: the lowering is no change that a push of the
// batch on its way misses (SyncState::lowering), so the service's taking
// of that push marks the batch as held there.
class Lowering
{
public:
    explicit Lowering(AppDatabase &db) : m_state(db.syncState()) { m_state->lowering = true; }
    ~Lowering() { m_state->lowering = false; }
    Lowering(const Lowering &) = delete;
    Lowering &operator=(const Lowering &) = delete;

private:
    std::shared_ptr<SyncState> m_state;
};

using StockTouchedRows = QList<std::pair<QString, QString>>;

// What a stock call changes on the service besides what its path names:
// the batches it lowers and the item whose figures follow them. Until the
// call has gone, none of them is pushed or overwritten by a pull.
StockTouchedRows touchedStock(const QString &itemId, const QStringList &batchIds = {})
{
    StockTouchedRows rows{{QStringLiteral("inventory"), itemId}};
    for (const QString &batchId : batchIds)
        rows << std::pair{kBatches, batchId};
    return rows;
}

// A batch's calls belong to the business of its item (`bizId`); each waits
// for the batch's first push.
void tellBatchChanged(AppDatabase &db, const QString &batchId, const QString &itemId, const QJsonObject &changes,
                      const std::optional<QString> &bizId)
{
    background::call(db, apicall::updateInventoryBatch(batchId, changes), bizId, touchedStock(itemId, {batchId}));
}

// The batches `takes` lowered, and what they gave together.
std::pair<int, QStringList> takenFrom(const QList<AppDatabase::FefoTake> &takes)
{
    std::pair<int, QStringList> taken{0, {}};
    for (const AppDatabase::FefoTake &take : takes) {
        taken.first += take.taken;
        taken.second << take.batchId;
    }
    return taken;
}

void tellDeducted(AppDatabase &db, const QString &itemId, int qty, const QString &kind, const QString &note,
                  const std::optional<QString> &locationId, const std::optional<QString> &bizId,
                  const QStringList &batchIds)
{
    background::call(db, apicall::deductInventoryFefo(itemId, qty, kind, note, locationId), bizId,
                     touchedStock(itemId, batchIds));
}

// The service moves stock out of a batch it holds by itself and keeps its
// own batch at the target. The local target batch must then never reach it
// as a new batch, or the moved stock would count twice: the move is a call
// of the outbox (kept until the service has it, in order with the
// deductions, after the source's first push) and the target row is stored
// with nothing to push. A move the service made already when asked first
// (transferBatchAtService) is not told again; one queued goes with the key
// of that attempt, if any.
void tellTransferred(AppDatabase &db, const InventoryBatch &source, const InventoryBatch &target, int qty,
                     const QString &note, const std::optional<QString> &bizId, bool movedAtService,
                     const QString &requestKey)
{
    if (movedAtService)
        return;
    StockTouchedRows touched = touchedStock(source.itemId, {source.id});
    touched << std::pair{kBatches, target.id};
    background::callKeyed(db,
                          apicall::transferBatch(source.id,
                                                 batchTransferPayload(*target.locationId, qty, note, target.id)),
                          requestKey, bizId, touched);
}

void tellLoss(AppDatabase &db, const QString &bizId, const QString &itemId, int qty, const QString &reason,
              const QString &note, const std::optional<QString> &locationId, const QStringList &batchIds)
{
    background::call(db, apicall::recordInventoryLoss(itemId, qty, reason, note, locationId), bizId,
                     touchedStock(itemId, batchIds));
}

} // namespace

// --- reads ---

QList<InventoryBatch> AppDatabase::getAllBatches(const QString &bizId)
{
    return sql::records<InventoryBatch>(
        query(QStringLiteral("SELECT b.* FROM inventory_batches b JOIN inventory i ON i.id = b.item_id "
                              "WHERE i.biz_id = ? AND b.qty > 0 AND i.archived = 0 ORDER BY b.item_id, b.id"),
               {bizId}));
}

QList<InventoryBatch> AppDatabase::getBatchesAt(const QString &bizId, const QString &locationId)
{
    return sql::records<InventoryBatch>(
        query(QStringLiteral("SELECT b.* FROM inventory_batches b JOIN inventory i ON i.id = b.item_id "
                              "WHERE i.biz_id = ? AND b.location_id = ? AND b.qty > 0 AND i.archived = 0 "
                              "ORDER BY b.item_id, b.id"),
               {bizId, locationId}));
}

std::optional<InventoryBatch> AppDatabase::getBatchById(const QString &batchId)
{
    return sql::firstRecord<InventoryBatch>(
        query(QStringLiteral("SELECT * FROM inventory_batches WHERE id = ? LIMIT 1"), {batchId}));
}

QList<InventoryBatch> AppDatabase::getBatchesForItem(const QString &itemId, const std::optional<QString> &locationId)
{
    QString statement = QStringLiteral("SELECT * FROM inventory_batches WHERE item_id = ? AND qty > 0");
    QVariantList args{itemId};
    if (locationId) {
        statement += QStringLiteral(" AND location_id = ?");
        args << *locationId;
    }
    return sql::records<InventoryBatch>(rows(statement + kFefoOrder, args));
}

int AppDatabase::availableQtyAtLocation(const QString &itemId, const std::optional<QString> &locationId)
{
    QString statement =
        QStringLiteral("SELECT COALESCE(SUM(qty), 0) FROM inventory_batches WHERE item_id = ? AND qty > 0");
    QVariantList args{itemId};
    if (locationId) {
        statement += QStringLiteral(" AND location_id = ?");
        args << *locationId;
    }
    return scalar(statement, args).toInt();
}

std::optional<QString> AppDatabase::bizIdForItem(const QString &itemId)
{
    const QVariant value = scalar(QStringLiteral("SELECT biz_id FROM inventory WHERE id = ? LIMIT 1"), {itemId});
    return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<QString> AppDatabase::defaultLocationId(const QString &bizId)
{
    const QVariant value = scalar(kDefaultLocationOf, {bizId});
    return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// --- the item's derived figures ---

void AppDatabase::updateInventoryQty(const QString &itemId, int qty)
{
    exec(QStringLiteral("UPDATE inventory SET qty = ?, updated_at = ?, synced = 0 WHERE id = ?"),
         {qty, nowLocal().toIso(), itemId});
}

void pushBatch(AppDatabase &db, const InventoryBatch &batch, const std::optional<QString> &supplierName)
{
    // Pushed as it is stored now, before anything was taken from it: what
    // it received.
    background::pushRecord(db, kBatches, batch.id, [batch, supplierName] { return batchPushPayload(batch, supplierName); },
                           [itemId = batch.itemId](ApiClient &client, QJsonObject payload) {
                               return client.pushInventoryBatch(itemId, std::move(payload));
                           });
}

void AppDatabase::recomputeItemQty(const QString &itemId)
{
    // The weighted cost that the batches move is the only figure of the
    // item this computer works out and sends: a settled item whose cost
    // moved goes with its cost alone, and one that waits only for forms'
    // fields adds the cost to them, so a name or a price another computer
    // saved meanwhile is not sent back from here.
    const QString kInventoryTable = QStringLiteral("inventory");
    const QString readMark = QStringLiteral("SELECT synced, cost_price FROM inventory WHERE id = ? LIMIT 1");
    const std::optional<QJsonObject> before = selectOne(readMark, {itemId});
    // Read only when the item already waits: the map its forms' keys were kept with.
    std::optional<InventoryItem> waiting;
    if (before && before->value(QStringLiteral("synced")).toInt() == 0)
        waiting = getInventoryItemById(itemId);
    const auto binds = recomputeItemBinds<QVariant>(itemId, nowLocal().toIso());
    exec(kRecomputeItemFigures, QVariantList(binds.begin(), binds.end()));
    if (!before)
        return;
    const std::optional<QJsonObject> after = selectOne(readMark, {itemId});
    if (!after || after->value(QStringLiteral("cost_price")) == before->value(QStringLiteral("cost_price")))
        return;
    std::optional<QStringList> keys;
    if (!waiting)
        keys = QStringList{};
    else
        keys = background::waitingFormKeys(*this, kInventoryTable, itemId, inventoryItemPushPayload(*waiting));
    if (!keys)
        return; // the item waits for a whole push, which carries the cost too
    if (!keys->contains(QStringLiteral("cost_price")))
        *keys << QStringLiteral("cost_price");
    if (const std::optional<InventoryItem> item = getInventoryItemById(itemId))
        background::keepFormKeys(*this, kInventoryTable, itemId, keys, inventoryItemPushPayload(*item));
}

// --- writes ---

void AppDatabase::addBatch(const InventoryBatch &batch, const std::optional<QString> &supplierName)
{
    Transaction tx(*this);
    InventoryBatch stored = batch;
    if (!stored.locationId) {
        if (const auto bizId = bizIdForItem(stored.itemId))
            stored.locationId = defaultLocationId(*bizId);
    }
    // The batch's columns as its row map stores them (InventoryBatch::toJson).
    {
        QVariantList values;
        for (const QJsonValue &value : insertedBatchValues(stored))
            values << sql::toSqlValue(value);
        exec(kInsertBatch, values);
    }
    // Kept for the retry queue, which sends the batch as its first push did.
    if (supplierName && !supplierName->isEmpty())
        exec(QStringLiteral("UPDATE inventory_batches SET supplier_name = ? WHERE id = ?"), {*supplierName, stored.id});
    recomputeItemQty(stored.itemId);
    pushBatch(*this, stored, supplierName);
    tx.commit();
}

QList<AppDatabase::FefoTake> AppDatabase::takeFefo(const QString &itemId, int qty,
                                                   const std::optional<QString> &locationId)
{
    // Read and lowered in the caller's transaction, so no other write can
    // fall between what was read and what is written. Only what the
    // lowering needs is read (the batches of getBatchesForItem, in its
    // order), and all of it before the first update.
    struct Held
    {
        QString id;
        int qty = 0;
        std::optional<double> costPrice;
    };
    QList<Held> held;
    {
        QString statement =
            QStringLiteral("SELECT id, qty, cost_price FROM inventory_batches WHERE item_id = ? AND qty > 0");
        QVariantList args{itemId};
        if (locationId) {
            statement += QStringLiteral(" AND location_id = ?");
            args << *locationId;
        }
        sql::RawRows batches = rows(statement + kFefoOrder, args);
        int wanted = qty;
        while (wanted > 0 && batches.next()) {
            sqlite3_stmt *row = batches.statement();
            Held batch{sqlite_direct::columnText(row, 0), sqlite3_column_int(row, 1), std::nullopt};
            if (sqlite3_column_type(row, 2) != SQLITE_NULL)
                batch.costPrice = sqlite3_column_double(row, 2);
            wanted -= batch.qty;
            held << std::move(batch);
        }
    }
    QList<FefoTake> taken;
    int remaining = qty;
    const QString now = nowLocal().toIso();
    // What was taken reaches the service as "take so many" (a deduction, a
    // loss), which the service applies to its own batches. The lowered rows
    // are not marked for a push: their new figures are this computer's
    // count, and sent after the call they would undo what another computer
    // took meanwhile. The service's figures come back with the next pull.
    // A batch still waiting for its first push is no exception: that push
    // carries what it received (kLowerBatch), and the call waits for it.
    for (const Held &batch : held) {
        if (remaining <= 0)
            break;
        const int take = std::min(batch.qty, remaining);
        {
            const Lowering lowering(*this);
            exec(kLowerBatch, {batch.qty - take, now, batch.id});
        }
        remaining -= take;
        taken.append({batch.id, batch.costPrice, take});
    }
    return taken;
}

int AppDatabase::deductFefo(const QString &itemId, int qty, const QString &kind, const QString &note,
                            const std::optional<QString> &locationId, QList<FefoTake> *takes)
{
    if (qty <= 0)
        return 0;
    Transaction tx(*this);
    int deducted = 0;
    const QList<FefoTake> fromBatches = takeFefo(itemId, qty, locationId);
    for (const FefoTake &take : fromBatches)
        deducted += take.taken;
    if (takes)
        *takes = fromBatches;
    recomputeItemQty(itemId);
    if (deducted > 0)
        tellDeducted(*this, itemId, deducted, kind, note, locationId, bizIdForItem(itemId),
                     takenFrom(fromBatches).second);
    tx.commit();
    return deducted;
}

int AppDatabase::takeFromBatch(const QString &batchId, int qty)
{
    if (qty <= 0)
        return 0;
    Transaction tx(*this);
    const auto row =
        selectOne(QStringLiteral("SELECT item_id, qty FROM inventory_batches WHERE id = ? LIMIT 1"), {batchId});
    const int held = row ? row->value(QStringLiteral("qty")).toInt() : 0;
    const int taken = std::min(held, qty);
    if (taken > 0) {
        const QString itemId = row->value(QStringLiteral("item_id")).toString();
        {
            const Lowering lowering(*this);
            exec(kLowerBatch, {held - taken, nowLocal().toIso(), batchId});
        }
        recomputeItemQty(itemId);
        // The service would take a deduction first expiry first, maybe from
        // another batch: it is told what this one holds now, once it holds
        // the batch.
        background::call(*this, apicall::updateInventoryBatch(batchId, batchQtyPayload(held - taken)),
                         bizIdForItem(itemId), touchedStock(itemId, {batchId}));
    }
    tx.commit();
    return std::max(taken, 0);
}

void AppDatabase::setItemQty(const QString &itemId, int qty, const std::optional<double> &costPrice,
                             const std::optional<QString> &batchNo, const std::optional<DateTime> &batchDate)
{
    Transaction tx(*this);
    // Each batch emptied works the cost out again from the batches left, so
    // the last one emptied would set it: the item's cost changes only when a
    // cost is given.
    const QVariant costBefore = scalar(QStringLiteral("SELECT cost_price FROM inventory WHERE id = ? LIMIT 1"), {itemId});
    for (const InventoryBatch &batch : getBatchesForItem(itemId))
        deleteBatch(batch.id, itemId);
    if (qty > 0) {
        const DateTime now = nowLocal();
        // Without a cost given, the stock that replaces the old carries the
        // item's cost: a batch without one would leave the next restock,
        // cook or output to price the whole item from its own batch alone.
        std::optional<double> batchCost = costPrice;
        if (!batchCost && costBefore.isValid() && !costBefore.isNull() && costBefore.toDouble() > 0)
            batchCost = costBefore.toDouble();
        InventoryBatch batch = arrivingBatch(itemId, std::nullopt, qty, batchCost, batchDate.value_or(now), now);
        batch.batchNo = batchNo;
        addBatch(batch);
    }
    const QVariant costAfter = costPrice ? QVariant(*costPrice) : costBefore;
    if (costAfter.isValid() && !costAfter.isNull())
        exec(QStringLiteral("UPDATE inventory SET cost_price = ?, synced = 0 WHERE id = ? AND cost_price IS NOT ?"),
             {costAfter, itemId, costAfter});
    tx.commit();
}

void AppDatabase::updateBatch(const std::optional<InventoryBatch> &opened, const InventoryBatch &edited,
                              const QString &actorId, const QString &actorName, const QString &bizId,
                              const QString &itemName)
{
    Transaction tx(*this);
    const std::optional<InventoryBatch> stored = sql::firstRecord<InventoryBatch>(
        query(QStringLiteral("SELECT * FROM inventory_batches WHERE id = ? LIMIT 1"), {edited.id}));
    const FieldPatch::Keys formKeys{"item_id",  "location_id", "qty",        "expiry_date",
                                    "cost_price", "batch_no",  "created_at", "updated_at"};
    const InventoryBatch batch = formSave(stored, opened, edited, formKeys);
    // The service is sent only the figures the form changed: a quantity left
    // alone is not this computer's count of it, and the stock another
    // computer sold from the batch meanwhile stays sold.
    const FieldPatch changed = opened ? FieldPatch::between(*opened, edited).only(formKeys)
                                      : FieldPatch::whole(edited.toJson()).only(formKeys);
    QStringList changedFigures;
    for (const char *figure : {"qty", "expiry_date", "cost_price"}) {
        if (changed.changes(figure))
            changedFigures << QLatin1String(figure);
    }
    const QJsonObject row = batch.toJson();
    QVariantList values;
    for (const char *column : {"item_id", "location_id", "qty", "expiry_date", "cost_price", "batch_no", "created_at",
                               "updated_at"})
        values << sql::toSqlValue(row.value(QLatin1String(column)));
    values << batch.id;
    exec(QStringLiteral("UPDATE inventory_batches SET item_id = ?, location_id = ?, qty = ?, expiry_date = ?, "
                        "cost_price = ?, batch_no = ?, created_at = ?, updated_at = ? WHERE id = ?"),
         values);
    recomputeItemQty(batch.itemId);
    if (stored) {
        const int oldQty = stored->qty;
        if (oldQty != batch.qty)
            addAuditLog(QStringLiteral("batch_edit"), actorId, actorName, bizId,
                        QStringLiteral("Batch quantity: %1 → %2").arg(oldQty).arg(batch.qty),
                        QStringLiteral("inventory_batch"), itemName, batch.locationId);
    }
    if (!changedFigures.isEmpty())
        tellBatchChanged(*this, batch.id, batch.itemId, batchUpdatePayload(batch, changedFigures),
                         bizIdForItem(batch.itemId));
    tx.commit();
}

void AppDatabase::deleteBatch(const QString &batchId, const QString &itemId, const std::optional<QString> &actorId,
                              const std::optional<QString> &actorName, const std::optional<QString> &bizId,
                              const std::optional<QString> &itemName)
{
    Transaction tx(*this);
    const auto stored =
        selectOne(QStringLiteral("SELECT qty, location_id FROM inventory_batches WHERE id = ? LIMIT 1"), {batchId});
    {
        const Lowering lowering(*this);
        exec(kLowerBatch, {0, nowLocal().toIso(), batchId});
    }
    recomputeItemQty(itemId);
    if (stored && actorId && actorName && bizId) {
        addAuditLog(QStringLiteral("batch_delete"), *actorId, *actorName, *bizId,
                    QStringLiteral("Removed %1 unit(s) from stock").arg(stored->value(QStringLiteral("qty")).toInt()),
                    QStringLiteral("inventory_batch"), itemName, optText(stored->value(QStringLiteral("location_id"))));
    }
    tellBatchChanged(*this, batchId, itemId, batchRemovedPayload(), bizIdForItem(itemId));
    tx.commit();
}

bool AppDatabase::transferBatch(const QString &batchId, const QString &toLocationId, int qty, const QString &note,
                                bool movedAtService, const QString &requestKey)
{
    Transaction tx(*this);
    // A move asked of the service first is stored now.
    dropIntent(batchId);
    // A pull brought it already: the batch it made there, under its key,
    // came with its item as the service holds it after the move, the
    // source's figure too. Nothing more to record.
    if (movedAtService && !requestKey.isEmpty()
        && scalar(QStringLiteral("SELECT COUNT(*) FROM inventory_batches WHERE id = ?"), {requestKey}).toInt() > 0) {
        tx.commit();
        return true;
    }
    const auto row = selectOne(QStringLiteral("SELECT * FROM inventory_batches WHERE id = ? LIMIT 1"), {batchId});
    if (!row)
        return false;
    const InventoryBatch source = InventoryBatch::fromJson(*row);
    if (qty <= 0 || source.locationId == toLocationId)
        return false;
    if (source.qty < qty) {
        if (!movedAtService)
            return false;
        // The service moved it already (this computer's copy changed while
        // it answered): what is here moves, and the next pull brings the
        // service's figures, rather than a failure asking for the move again.
        qty = source.qty;
        if (qty <= 0) {
            tx.commit();
            return true;
        }
    }
    const DateTime now = nowLocal();
    {
        const Lowering lowering(*this);
        exec(kLowerBatch, {source.qty - qty, now.toIso(), batchId});
    }
    InventoryBatch moved = arrivingBatch(source.itemId, toLocationId, qty, source.costPrice, now, now);
    moved.expiryDate = source.expiryDate;
    // The batch the move makes there is the service's too: it takes the
    // move's key as its id (transferBatchAtService asks under that id).
    if (!requestKey.isEmpty())
        moved.id = requestKey;
    QJsonObject movedRow = moved.toJson();
    movedRow.insert(QStringLiteral("synced"), 1); // see tellTransferred
    insert(kBatches, movedRow);
    recomputeItemQty(source.itemId);
    tellTransferred(*this, source, moved, qty, note, bizIdForItem(source.itemId), movedAtService, requestKey);
    tx.commit();
    return true;
}

QCoro::Task<bool> AppDatabase::transferBatchAtService(QString batchId, QString toLocationId, int qty, QString note,
                                                      QString requestKey)
{
    // A move of this batch left asked by a program that ended first is
    // stored before the batch is looked at.
    co_await settleIntents();
    // One left unsettled (the service out of reach) may have moved it
    // there: this one, recorded here, would move it twice.
    refuseOverUnsettledAct(intentkind::transfer, batchId);
    const auto row = selectOne(QStringLiteral("SELECT b.item_id, b.location_id, b.synced, i.name "
                                              "FROM inventory_batches b LEFT JOIN inventory i ON i.id = b.item_id "
                                              "WHERE b.id = ? LIMIT 1"),
                               {batchId});
    // Only a batch the service holds moves there by a call (tellTransferred).
    if (!row || row->value(QStringLiteral("synced")).toInt() != 1 || qty <= 0)
        co_return false;
    const QString itemId = row->value(QStringLiteral("item_id")).toString();
    // Stock calls of the item still waiting go first: the move queues behind them.
    const bool waiting =
        scalar(QStringLiteral("SELECT COUNT(*) FROM pending_calls WHERE refused_at IS NULL "
                              "AND (instr(touches, ?) > 0 OR instr(path, ?) > 0)"),
               {background::touchedRowText(QStringLiteral("inventory"), itemId), batchId})
            .toInt() > 0;
    if (waiting)
        co_return false;
    const QString act = QStringLiteral("batch transfer");
    const ApiCall call = apicall::transferBatch(batchId, batchTransferPayload(toLocationId, qty, note, requestKey));
    // Kept before the ask: a program that ends before the move is stored
    // here has it stored at its next start (settleIntents).
    keepIntent(intentkind::transfer, batchId, bizIdForItem(itemId).value_or(QString()),
               QJsonObject{{QStringLiteral("to_location_id"), toLocationId},
                           {QStringLiteral("qty"), qty},
                           {QStringLiteral("note"), note},
                           {QStringLiteral("key"), requestKey}});
    const AskedFirst asked = co_await askFirst(*this, call, requestKey, act);
    if (!asked.refusal)
        co_return asked.taken;
    const QString reason = *asked.refusal;
    // What the batch holds at the service now, when it can be read.
    std::optional<qint64> held;
    try {
        const QList<QJsonObject> items = co_await api().fetchInventory();
        for (const QJsonObject &item : items) {
            for (const QJsonValue &batch : item.value(QStringLiteral("batches")).toArray()) {
                if (batch.toObject().value(QStringLiteral("id")).toVariant().toString() == batchId)
                    held = batch.toObject().value(QStringLiteral("qty")).toVariant().toLongLong();
            }
        }
    } catch (const std::exception &error) {
        qInfo() << "the stock was not read after a refused transfer:" << error.what();
    }
    const auto placeName = [this](const QString &locationId) {
        const QString name =
            scalar(QStringLiteral("SELECT name FROM locations WHERE id = ?"), {locationId}).toString().trimmed();
        return name.isEmpty() ? QStringLiteral("the other branch") : name;
    };
    const QString itemName = row->value(QStringLiteral("name")).toString().trimmed();
    const QString from = placeName(row->value(QStringLiteral("location_id")).toString());
    const QString what = QStringLiteral("The service refused to move %1 %2 from %3 to %4: ")
                             .arg(QString::number(qty), itemName.isEmpty() ? QStringLiteral("of the item") : itemName,
                                  from, placeName(toLocationId));
    const QString why = held && *held < qty
        ? QStringLiteral("that batch holds only %1 at %2 now, probably sold or moved on another computer")
              .arg(QString::number(std::max<qint64>(*held, 0)), from)
        : background::serviceReasonInWords(reason);
    {
        Transaction tx(*this);
        dropIntent(batchId);
        tx.commit();
    }
    throw AppError(what + why + QStringLiteral(". Nothing was moved; sync, then try again."));
}

QCoro::Task<AskedFirst> askFirst(AppDatabase &db, ApiCall call, QString requestKey, QString what)
{
    try {
        co_await db.api().perform(call, requestKey);
        co_return AskedFirst{true, std::nullopt};
    } catch (const ApiError &error) {
        const std::optional<int> status = error.status();
        if (!error.refusedAsItStands() || *status == 404) {
            qInfo() << what << "not reached:" << describeSyncError(error);
            co_return AskedFirst{};
        }
        const QString reason = describeSyncError(error);
        qInfo() << what << "refused:" << reason;
        co_return AskedFirst{false, reason};
    } catch (const std::exception &error) {
        // A reply it could not read: whether it was taken is not known.
        qInfo() << what << "unanswered:" << error.what();
        co_return AskedFirst{};
    }
}

void AppDatabase::undoRefusedCall(const QJsonObject &row, const std::optional<StockAtService> &stock)
{
    const QString kind = row.value(QStringLiteral("kind")).toString();
    Transaction tx(*this);
    QStringList items;
    if (kind == QLatin1String("dispatch_waybill"))
        items = undoRefusedDispatch(row);
    else if (kind == QLatin1String("receive_waybill"))
        items = undoRefusedReceipt(row);
    else if (kind == QLatin1String("transfer_batch"))
        items = undoRefusedTransfer(row);
    else
        return;
    for (const QString &itemId : std::as_const(items))
        recomputeItemQty(itemId);
    if (stock) {
        try {
            writeStockAtService(*stock);
        } catch (const std::exception &error) {
            // Undone all the same: the next pull brings the service's figures.
            qWarning() << "the service's stock was not written with a refused call's undo:" << error.what();
        }
    }
    tx.commit();
}

QStringList AppDatabase::undoRefusedTransfer(const QJsonObject &row)
{
    // Its waybill, if one was made, never arrives.
    cancelWaybillsOf(row);
    // The row made at the destination is the batch the call touches besides
    // its source (named by its path): the service never held it. What left
    // the source is not put back here.
    const QStringList parts = row.value(QStringLiteral("path")).toString().split(u'/', Qt::SkipEmptyParts);
    const qsizetype at = parts.lastIndexOf(QStringLiteral("transfer"));
    if (at < 1)
        return {};
    const QString sourceId = parts.at(at - 1);
    QStringList items;
    const QString batchPrefix = kBatches + u'/';
    const QJsonArray touches =
        QJsonDocument::fromJson(row.value(QStringLiteral("touches")).toString().toUtf8()).array();
    for (const QJsonValue &touched : touches) {
        if (!touched.toString().startsWith(batchPrefix))
            continue;
        const QString targetId = touched.toString().mid(batchPrefix.size());
        if (targetId != sourceId)
            dropBatchNeverHeld(targetId, items);
    }
    return items;
}

void AppDatabase::dropBatchNeverHeld(const QString &batchId, QStringList &items)
{
    const QVariant itemId = scalar(QStringLiteral("SELECT item_id FROM inventory_batches WHERE id = ?"), {batchId});
    if (!itemId.isValid())
        return;
    exec(QStringLiteral("DELETE FROM inventory_batches WHERE id = ?"), {batchId});
    if (!items.contains(itemId.toString()))
        items << itemId.toString();
}

void AppDatabase::adjustWarehouseStock(const std::optional<QString> &actorId, const std::optional<QString> &actorName,
                                       const QString &bizId, const QString &itemId, const QString &itemName,
                                       const std::optional<QString> &locationId, int newQty,
                                       const QString &auditAction, const QString &auditDetailPrefix)
{
    Transaction tx(*this);
    const int current = availableQtyAtLocation(itemId, locationId);
    if (newQty == current)
        return;
    const QString change = QStringLiteral("%1 → %2").arg(current).arg(newQty);
    if (newQty < current) {
        deductFefo(itemId, current - newQty, QStringLiteral("adjusted"), QStringLiteral("Stock correction: ") + change,
                   locationId);
    } else {
        const DateTime now = nowLocal();
        addBatch(arrivingBatch(itemId, locationId, newQty - current, std::nullopt, now, now));
    }
    if (actorId && actorName) {
        addAuditLog(auditAction, *actorId, *actorName, bizId, auditDetailPrefix + QStringLiteral(": ") + change,
                    QStringLiteral("inventory_batch"), itemName, locationId);
    }
    tx.commit();
}

double AppDatabase::recordInventoryLoss(const QString &itemId, int qty, const QString &actorId,
                                        const QString &actorName, const QString &bizId, double fallbackCost,
                                        const QString &itemName, const QString &note, const QString &reason,
                                        int *lostQty, const std::optional<QString> &locationId)
{
    Transaction tx(*this);
    int lost = 0;
    double cost = 0;
    const QList<FefoTake> takes = takeFefo(itemId, qty, locationId);
    for (const FefoTake &take : takes) {
        lost += take.taken;
        cost += take.taken * take.costPrice.value_or(fallbackCost);
    }
    recomputeItemQty(itemId);
    if (lostQty)
        *lostQty = std::max(lost, 0);
    if (lost < 1) {
        tx.commit();
        return 0;
    }
    QString description = reason + QStringLiteral(": %1 x ").arg(lost) + itemName;
    if (!note.isEmpty())
        description += QStringLiteral(" — ") + note;
    bookInventoryLoss(bizId, locationId, description, cost, actorId, actorName, QStringLiteral("inventory"), itemName);
    tellLoss(*this, bizId, itemId, lost, reason, note, locationId, takenFrom(takes).second);
    tx.commit();
    return cost;
}

void AppDatabase::bookInventoryLoss(const QString &bizId, const std::optional<QString> &locationId,
                                    const QString &description, double cost, const std::optional<QString> &actorId,
                                    const std::optional<QString> &actorName, const QString &entityType,
                                    const QString &entityName)
{
    const DateTime now = nowLocal();
    ExpenseRecord expense;
    expense.id = generateId();
    expense.bizId = bizId;
    expense.locationId = locationId;
    expense.description = description;
    expense.category = ExpenseRecord::categoryInventoryLoss;
    expense.amount = cost;
    expense.date = now;
    expense.createdAt = now;
    addExpense(expense);
    if (actorId && actorName) {
        addAuditLog(QStringLiteral("inventory_loss"), *actorId, *actorName, bizId,
                    description + QStringLiteral(" (cost ") + QString::number(cost, 'f', 2) + u')', entityType,
                    entityName, locationId);
    }
}

// --- stock movement log ---

QList<StockMovement> AppDatabase::getStockMovements(const QString &bizId, const std::optional<QString> &locationId,
                                                    int limit)
{
    QVariantList args{bizId};
    if (locationId)
        addMovementPlaceArgs(args, *locationId);
    args << limit;
    return sql::records<StockMovement>(
        query(stockMovementStatement(QLatin1String(kMovementsOfBusiness), locationId.has_value(), kNewestMovementsFirst),
              args));
}

QList<StockMovement> AppDatabase::getStockMovementsBetween(const QString &bizId,
                                                           const std::optional<QString> &locationId,
                                                           const DateTime &from, const DateTime &until, int limit)
{
    QVariantList args{bizId, from.toIso(), until.toIso()};
    if (locationId)
        addMovementPlaceArgs(args, *locationId);
    args << limit;
    return sql::records<StockMovement>(
        query(stockMovementStatement(QLatin1String(kMovementsBetween), locationId.has_value(), kNewestMovementsFirst),
              args));
}

QList<StockMovement> AppDatabase::getStockMovementsForItem(const QString &itemId,
                                                           const std::optional<QString> &locationId)
{
    QVariantList args{itemId};
    if (locationId)
        addMovementPlaceArgs(args, *locationId);
    return sql::records<StockMovement>(
        query(stockMovementStatement(QStringLiteral("i.id = ?"), locationId.has_value(), " ORDER BY e.created_at ASC"),
              args));
}
