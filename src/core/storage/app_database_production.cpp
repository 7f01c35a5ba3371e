#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/device_settings.h"
#include "core/storage/service_intents.h"
#include "core/storage/sql_query.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_state.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "core/storage/insufficient_material.h"
#include "core/storage/json_columns.h"
#include "core/storage/stock_internal.h"
#include "shared/models/production_batch.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QHash>

namespace {

const QString kRuns = QStringLiteral("production_batches");

const QString kRunById = QStringLiteral("SELECT * FROM production_batches WHERE id = ? LIMIT 1");
// The batch of finished goods a run's output made (none while it waits, nor
// for a run that came from the service): the store's own, never sent.
const QString kOutputBatchColumn = QStringLiteral("output_batch_id");
// The run's column that holds JSON text (the materials it took).
constexpr std::initializer_list<const char *> kRunJsonColumns = {"materials"};

// --- what the service is told (one place per kind of call) ---

void pushRun(AppDatabase &db, const ProductionBatch &run)
{
    background::push(db, kRuns, run.id, productionBatchPushPayload(run), &ApiClient::pushProductionBatch);
}

// How a run is named to the user should the service refuse a call about it.
QString runLabel(const ProductionBatch &run)
{
    return QStringLiteral("Run %1 (%2)").arg(run.batchNo, run.finishedItemName);
}

// A run the service holds is told of its output by a call of its own,
// which the service carries out once (`requestKey`: the key an attempt
// made at once went with; empty, a new one).
void tellRunCompleted(AppDatabase &db, const ProductionBatch &run, int qtyProduced, double otherCost,
                      const QString &requestKey)
{
    ApiCall call = apicall::completeProductionBatch(run.id, productionCompletionPayload(qtyProduced, otherCost));
    call.label = runLabel(run);
    background::callKeyed(db, call, requestKey, run.bizId);
}

void tellRunVoided(AppDatabase &db, const ProductionBatch &run)
{
    background::call(db, apicall::voidProductionBatch(run.id), run.bizId);
}

void tellRunDeleted(AppDatabase &db, const ProductionBatch &run, const QString &requestKey)
{
    ApiCall call = apicall::deleteProductionBatch(run.id);
    call.label = runLabel(run);
    background::callKeyed(db, call, requestKey, run.bizId);
}

const QString kQtyMustBePositive = QStringLiteral("Quantity produced must be greater than 0");
const QString kRunNotFound = QStringLiteral("Production run not found.");
const QString kRunCompleted = QStringLiteral("This run has already been completed.");
const QString kOutputRecordedElsewhere =
    QStringLiteral("This run's output was already recorded on another computer, so nothing was added here.");
const QString kRunDeletedElsewhere =
    QStringLiteral("This run was deleted on another computer, so nothing was added here.");
const QString kOutputRefused =
    QStringLiteral("The service would not record this run's output, so nothing was added here.");
const QString kDeleteOfCompletedRun =
    QStringLiteral("This run's output was already recorded on another computer, so it was not deleted.");
const QString kDeleteRefused = QStringLiteral("The service would not delete this run, so nothing was changed here.");

// The run's other cost and the output's unit cost: the given cost per
// unit, else (materials + other cost) / quantity, the other cost being
// the given one or the run's; a given cost per unit sets the other cost.
std::pair<double, double> outputCosts(const ProductionBatch &run, const AppDatabase::ProductionOutput &output)
{
    const int qty = output.qtyProduced;
    double otherCost = output.otherCost.value_or(run.otherCost);
    double unitCost = (run.materialsCost + otherCost) / qty;
    if (output.costPerUnit) {
        unitCost = *output.costPerUnit;
        otherCost = unitCost * qty - run.materialsCost;
    }
    return {otherCost, unitCost};
}


QJsonValue optionalNumber(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<double> numberOrNone(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// A run's output as its intent keeps it.
QJsonObject outputToJson(const AppDatabase::ProductionOutput &output)
{
    return {{QStringLiteral("cost_per_unit"), optionalNumber(output.costPerUnit)},
            {QStringLiteral("expiry_date"), output.expiryDate ? QJsonValue(output.expiryDate->toIso()) : QJsonValue()},
            {QStringLiteral("location_id"), output.locationId ? QJsonValue(*output.locationId) : QJsonValue()},
            {QStringLiteral("manufacture_date"), output.manufactureDate.toIso()},
            {QStringLiteral("other_cost"), optionalNumber(output.otherCost)},
            {QStringLiteral("qty_produced"), output.qtyProduced},
            {QStringLiteral("selling_price"), optionalNumber(output.sellingPrice)}};
}

AppDatabase::ProductionOutput outputFromJson(const QJsonObject &json)
{
    AppDatabase::ProductionOutput output;
    output.costPerUnit = numberOrNone(json.value(QLatin1String("cost_per_unit")));
    output.expiryDate = DateTime::parse(json.value(QLatin1String("expiry_date")).toString());
    if (const QJsonValue location = json.value(QLatin1String("location_id")); location.isString())
        output.locationId = location.toString();
    output.manufactureDate =
        DateTime::parse(json.value(QLatin1String("manufacture_date")).toString()).value_or(nowLocal());
    output.otherCost = numberOrNone(json.value(QLatin1String("other_cost")));
    output.qtyProduced = json.value(QLatin1String("qty_produced")).toInt();
    output.sellingPrice = numberOrNone(json.value(QLatin1String("selling_price")));
    return output;
}

// What the service answered a one-time act on a run asked of it at once.
enum class RunAnswer {
    Taken,
    NotReached, // no answer (offline, the service down, the session expired)
    Holds,      // refused as the run stands there: its output is recorded
    Gone,       // it no longer has the run
    Refused,    // refused for another reason (logged with the service's reason)
};

QCoro::Task<RunAnswer> askAboutRun(AppDatabase &db, ApiCall call, QString requestKey)
{
    try {
        co_await db.api().perform(std::move(call), requestKey);
        co_return RunAnswer::Taken;
    } catch (const ApiError &error) {
        const std::optional<int> status = error.status();
        if (!error.refusedAsItStands()) {
            qInfo() << "production run call not reached:" << describeSyncError(error);
            co_return RunAnswer::NotReached;
        }
        qInfo() << "production run call refused:" << describeSyncError(error);
        if (*status == 404 || *status == 410)
            co_return RunAnswer::Gone;
        if (*status == 400 || *status == 409)
            co_return RunAnswer::Holds;
        co_return RunAnswer::Refused;
    } catch (const std::exception &error) {
        // A reply it could not read: whether it was taken is not known.
        qInfo() << "production run call unanswered:" << error.what();
        co_return RunAnswer::NotReached;
    }
}

// A run still waiting for its output that another computer deleted: gone
// here too (that computer put its materials back), with any intent about it.
void removeRunDeletedElsewhere(AppDatabase &db, const QString &runId)
{
    Transaction tx(db);
    db.dropIntent(runId);
    StoreSql(db).exec(QStringLiteral("DELETE FROM production_batches WHERE id = ? AND qty_produced IS NULL"), {runId});
    tx.commit();
}

// A run the service holds as this file does (its last push taken).
bool heldByService(const QJsonObject &row)
{
    return row.value(QStringLiteral("synced")).toInt() == 1;
}

} // namespace

QList<ProductionBatch> AppDatabase::getProductionBatches(const QString &bizId, int limit)
{
    return sql::records<ProductionBatch>(
        rows(QStringLiteral("SELECT * FROM production_batches WHERE biz_id = ? ORDER BY created_at DESC LIMIT ?"),
              {bizId, limit}),
        kRunJsonColumns);
}

QList<ProductionBatch> AppDatabase::getProductionBatches(const QString &bizId, const DateTime &from, const DateTime &to)
{
    return sql::records<ProductionBatch>(rows(QStringLiteral("SELECT * FROM production_batches WHERE biz_id = ? "
                                                             "AND created_at >= ? AND created_at <= ? "
                                                             "ORDER BY created_at DESC"),
                                              {bizId, from.toIso(), to.toIso()}),
                                         kRunJsonColumns);
}

QList<ProductionBatch> AppDatabase::getPendingProductionBatches(const QString &bizId)
{
    return sql::records<ProductionBatch>(rows(QStringLiteral("SELECT * FROM production_batches WHERE biz_id = ? "
                                                             "AND qty_produced IS NULL AND voided = 0 "
                                                             "ORDER BY created_at DESC"),
                                              {bizId}),
                                         kRunJsonColumns);
}

// Materials go back to stock at the business's default location: a run
// does not record where they were taken from. Each goes back at the cost it
// was taken at (its line's cost per unit), so its value is what left.
static void returnMaterials(AppDatabase &db, const ProductionBatch &run)
{
    const DateTime now = nowLocal();
    for (const ProductionMaterialLine &line : run.materials)
        db.addBatch(arrivingBatch(line.itemId, std::nullopt, int(wholePiecesFor(line.qty)), line.costPrice, now, now));
}

// The delete of a run the service carried out for this computer, stored:
// `row` is the run as it was asked. A pull may have removed the run before
// the delete was stored here: its materials come back all the same.
static void storeRunDeletedAtService(AppDatabase &db, const QJsonObject &row)
{
    const QString runId = row.value(QStringLiteral("id")).toString();
    Transaction tx(db);
    if (StoreSql(db).selectOne(kRunById, {runId})) {
        db.deletePendingProductionBatch(runId, AppDatabase::RunAsked::Taken);
    } else {
        returnMaterials(db, ProductionBatch::fromJson(withJsonList(row, QStringLiteral("materials"))));
        db.dropIntent(runId);
    }
    tx.commit();
}

ProductionBatch AppDatabase::produceBatch(const InventoryItem &finishedItem, const std::optional<QString> &locationId,
                                          const QList<std::pair<InventoryItem, double>> &materials,
                                          const QString &note, const std::optional<QString> &staffId,
                                          double otherCost, const std::optional<QString> &staffName,
                                          const std::optional<int> &qtyProduced)
{
    if (qtyProduced && *qtyProduced <= 0)
        throw AppError(kQtyMustBePositive);
    if (materials.isEmpty())
        throw AppError(QStringLiteral("Add at least one raw material used."));

    Transaction tx(*this);
    // Everything is checked before anything is taken; a material listed twice
    // is checked for both lines together.
    QHash<QString, qint64> needed;
    for (const auto &[material, qty] : materials)
        needed[material.id] += wholePiecesFor(qty);
    for (const auto &[material, qty] : materials) {
        const int available = availableQtyAtLocation(material.id, locationId);
        if (available < needed.value(material.id))
            throw InsufficientMaterialException(material.name, needed.value(material.id), available);
    }

    ProductionBatch run;
    for (const auto &[material, qty] : materials) {
        const qint64 need = wholePiecesFor(qty);
        // The material's cost as stored now, for a batch that carries none.
        const QVariant storedCost =
            scalar(QStringLiteral("SELECT cost_price FROM inventory WHERE id = ? LIMIT 1"), {material.id});
        const double itemCost = storedCost.isValid() && !storedCost.isNull() ? storedCost.toDouble()
                                                                             : material.costPrice;
        QList<FefoTake> takes;
        const int taken = deductFefo(material.id, int(need), QStringLiteral("adjusted"),
                                     QStringLiteral("Production — ") + finishedItem.name, locationId, &takes);
        if (taken < need)
            throw InsufficientMaterialException(material.name, need, taken);
        // The line costs what its batches held: a delete or a void puts the
        // same value back.
        double takenCost = 0;
        for (const FefoTake &take : std::as_const(takes))
            takenCost += take.taken * take.costPrice.value_or(itemCost);
        ProductionMaterialLine line;
        line.itemId = material.id;
        line.name = material.name;
        line.qty = qty;
        line.unit = material.unit;
        line.costPrice = need > 0 ? takenCost / double(need) : itemCost;
        line.totalCost = takenCost;
        run.materials << line;
        run.materialsCost += line.totalCost;
    }

    const DateTime now = nowLocal();
    std::optional<QString> outputBatchId;
    if (qtyProduced) {
        const InventoryBatch output = arrivingBatch(finishedItem.id, locationId, *qtyProduced,
                                                    (run.materialsCost + otherCost) / *qtyProduced, now, now);
        addBatch(output);
        outputBatchId = output.id;
    }
    run.id = generateId();
    run.bizId = finishedItem.bizId;
    run.batchNo = generateRef();
    run.finishedItemId = finishedItem.id;
    run.finishedItemName = finishedItem.name;
    run.qtyProduced = qtyProduced;
    run.otherCost = otherCost;
    run.note = note;
    run.staffId = staffId;
    run.staffName = staffName;
    run.createdAt = now;
    QJsonObject row = run.toJson();
    if (outputBatchId)
        row.insert(kOutputBatchColumn, *outputBatchId);
    insertOrReplace(kRuns, row);
    pushRun(*this, run);
    tx.commit();
    return run;
}

ProductionBatch AppDatabase::completeProductionBatch(const QString &runId, const ProductionOutput &output,
                                                     RunAsked asked, const QString &requestKey)
{
    if (output.qtyProduced < 1)
        throw AppError(kQtyMustBePositive);
    Transaction tx(*this);
    // The row map, for its push state as well as the run.
    const auto row = selectOne(kRunById, {runId});
    if (!row)
        throw AppError(kRunNotFound);
    ProductionBatch run = ProductionBatch::fromJson(withJsonList(*row, QStringLiteral("materials")));
    // A completion the service took from this computer may have come back
    // with a pull before its output was stored here: it is still this
    // completion's to store.
    const bool pulledOwnCompletion = asked == RunAsked::Taken
        && row->value(kOutputBatchColumn).toString().isEmpty();
    if (run.qtyProduced && !pulledOwnCompletion)
        throw AppError(kRunCompleted);

    const int qty = output.qtyProduced;
    const auto [otherCost, unitCost] = outputCosts(run, output);

    InventoryBatch batch = arrivingBatch(run.finishedItemId, output.locationId, qty, unitCost, output.manufactureDate,
                                     nowLocal());
    batch.expiryDate = output.expiryDate;
    addBatch(batch);
    if (output.sellingPrice) {
        if (const auto item = getInventoryItemById(run.finishedItemId))
            upsertInventoryItem(item->copyWith({.sellingPrice = *output.sellingPrice}));
    }
    run.qtyProduced = qty;
    run.otherCost = otherCost;
    // An output asked of the service first is stored now.
    dropIntent(runId);
    if (heldByService(*row)) {
        // The service completes the run it holds once: its completion is a
        // call of its own (already carried out when it was asked at once),
        // never the run pushed whole with its output.
        exec(QStringLiteral("UPDATE production_batches SET qty_produced = ?, other_cost = ?, output_batch_id = ? "
                            "WHERE id = ?"),
             {qty, otherCost, batch.id, runId});
        if (asked != RunAsked::Taken)
            tellRunCompleted(*this, run, qty, otherCost, requestKey);
    } else {
        // Not at the service yet: the run goes whole, with its output.
        exec(QStringLiteral("UPDATE production_batches SET qty_produced = ?, other_cost = ?, output_batch_id = ?, "
                            "synced = 0 WHERE id = ?"),
             {qty, otherCost, batch.id, runId});
        pushRun(*this, run);
    }
    tx.commit();
    return run;
}

QCoro::Task<ProductionBatch> AppDatabase::recordProductionOutput(QString runId, ProductionOutput output)
{
    if (output.qtyProduced < 1)
        throw AppError(kQtyMustBePositive);
    // An output of this run left asked by a program that ended first is
    // stored before the run is looked at.
    co_await settleIntents();
    const auto row = selectOne(kRunById, {runId});
    if (!row)
        throw AppError(kRunNotFound);
    const ProductionBatch run = ProductionBatch::fromJson(withJsonList(*row, QStringLiteral("materials")));
    // Completed with no output stored here: a pull brought another
    // computer's completion while the form was open.
    if (run.qtyProduced)
        throw AppError(row->value(kOutputBatchColumn).toString().isEmpty() ? kOutputRecordedElsewhere : kRunCompleted);
    if (!heldByService(*row))
        co_return completeProductionBatch(runId, output);

    const double otherCost = outputCosts(run, output).first;
    ApiCall call = apicall::completeProductionBatch(runId, productionCompletionPayload(output.qtyProduced, otherCost));
    const QString requestKey = generateId();
    // Kept before the ask: a program that ends before the output is stored
    // here has it stored at its next start (settleRunOutputIntent).
    keepIntent(intentkind::runOutput, runId, run.bizId,
               QJsonObject{{QStringLiteral("output"), outputToJson(output)}, {QStringLiteral("key"), requestKey}});
    const RunAnswer answer = co_await askAboutRun(*this, std::move(call), requestKey);
    switch (answer) {
    case RunAnswer::Taken:
        co_return completeProductionBatch(runId, output, RunAsked::Taken);
    case RunAnswer::NotReached:
        co_return completeProductionBatch(runId, output, RunAsked::NotReached, requestKey);
    case RunAnswer::Holds:
    case RunAnswer::Refused:
        break;
    case RunAnswer::Gone:
        // The computer that deleted it put its materials back.
        removeRunDeletedElsewhere(*this, runId);
        throw AppError(kRunDeletedElsewhere);
    }
    {
        Transaction tx(*this);
        dropIntent(runId);
        tx.commit();
    }
    if (answer == RunAnswer::Holds) {
        // Recorded on another computer: the service just answered, so the
        // run as it holds it (completed, that output, its item's stock) is
        // read and stored now, rather than left waiting here until the
        // next pull.
        try {
            co_await readRunFromServiceNow(run.bizId, runId);
        } catch (const std::exception &error) {
            qInfo() << "the run was not read after its output was refused:" << error.what();
        }
        throw AppError(kOutputRecordedElsewhere);
    }
    throw AppError(kOutputRefused);
}

QCoro::Task<bool> AppDatabase::settleRunOutputIntent(QJsonObject intent)
{
    const QString runId = intent.value(QLatin1String("target_id")).toString();
    const QJsonObject record =
        QJsonDocument::fromJson(intent.value(QLatin1String("record")).toString().toUtf8()).object();
    const std::shared_ptr<SyncState> state = m_sync;
    if (intent.value(QLatin1String("kind")).toString() == intentkind::runDelete) {
        const QString requestKey = record.value(QLatin1String("key")).toString();
        const RunAnswer answer = co_await askAboutRun(*this, apicall::deleteProductionBatch(runId), requestKey);
        if (state->storeGone() || answer == RunAnswer::NotReached)
            co_return false;
        if (answer == RunAnswer::Taken) {
            const QJsonObject asked = record.value(QLatin1String("run")).toObject();
            const ProductionBatch run = ProductionBatch::fromJson(withJsonList(asked, QStringLiteral("materials")));
            Transaction tx(*this);
            storeRunDeletedAtService(*this, asked);
            nameActCompletedAtStart(run.bizId, runLabel(run)
                                                   + QStringLiteral(": its delete, asked as Tovra closed, was "
                                                                    "completed when it opened again, and its "
                                                                    "materials are back in stock."));
            tx.commit();
        } else if (answer == RunAnswer::Gone) {
            removeRunDeletedElsewhere(*this, runId);
        } else {
            // Its output recorded on another computer, or refused: the run
            // stays.
            Transaction tx(*this);
            dropIntent(runId);
            tx.commit();
        }
        co_return true;
    }
    const ProductionOutput output = outputFromJson(record.value(QLatin1String("output")).toObject());
    const QString requestKey = record.value(QLatin1String("key")).toString();
    const auto row = selectOne(kRunById, {runId});
    if (!row || output.qtyProduced < 1) {
        Transaction tx(*this);
        dropIntent(runId);
        tx.commit();
        co_return true;
    }
    const ProductionBatch run = ProductionBatch::fromJson(withJsonList(*row, QStringLiteral("materials")));
    const double otherCost = outputCosts(run, output).first;
    ApiCall call = apicall::completeProductionBatch(runId, productionCompletionPayload(output.qtyProduced, otherCost));
    const RunAnswer answer = co_await askAboutRun(*this, std::move(call), requestKey);
    if (state->storeGone() || answer == RunAnswer::NotReached)
        co_return false;
    if (!intentOpen(intent.value(QLatin1String("id")).toString()))
        co_return true;
    if (answer == RunAnswer::Taken) {
        QString reason;
        try {
            Transaction tx(*this);
            completeProductionBatch(runId, output, RunAsked::Taken);
            nameActCompletedAtStart(run.bizId,
                                    runLabel(run)
                                        + QStringLiteral(": its output of %1 %2, asked as Tovra closed, was completed "
                                                         "when it opened again.")
                                              .arg(QString::number(output.qtyProduced), run.finishedItemName));
            tx.commit();
            co_return true;
        } catch (const std::exception &error) {
            qWarning() << "a run's output left asked could not be recorded:" << error.what();
            reason = recordingFailureInWords(error);
        }
        Transaction tx(*this);
        dropIntent(runId);
        nameUnsettledAct(run.bizId,
                         runLabel(run) + QStringLiteral(": its output of %1 was taken by the service as Tovra closed, "
                                                        "but could not be stored on this computer afterwards (%2). "
                                                        "Count the stock of %3 and set it.")
                                             .arg(QString::number(output.qtyProduced), reason, run.finishedItemName));
        tx.commit();
        co_return true;
    }
    if (answer == RunAnswer::Gone) {
        removeRunDeletedElsewhere(*this, runId);
        co_return true;
    }
    // Its output recorded on another computer, or refused: nothing was
    // added anywhere for this one.
    Transaction tx(*this);
    dropIntent(runId);
    tx.commit();
    co_return true;
}

void AppDatabase::settleRefusedRunOutput(const QString &runId, bool gone)
{
    Transaction tx(*this);
    const auto row = selectOne(kRunById, {runId});
    if (!row)
        return;
    const QJsonValue produced = row->value(QStringLiteral("qty_produced"));
    if (!produced.isNull() && !produced.isUndefined()) {
        // The output leaves the batch it made first, the rest first expiry
        // first, as a void takes it.
        const int qty = produced.toInt();
        const QString itemId = row->value(QStringLiteral("finished_item_id")).toString();
        const QString outputBatchId = row->value(kOutputBatchColumn).toString();
        const int fromOutput = outputBatchId.isEmpty() ? 0 : takeFromBatch(outputBatchId, qty);
        if (qty > fromOutput)
            deductFefo(itemId, qty - fromOutput, QStringLiteral("adjusted"),
                       QStringLiteral("Production output refused"));
    }
    if (gone) {
        exec(QStringLiteral("DELETE FROM production_batches WHERE id = ?"), {runId});
    } else {
        // The service's copy (the other computer's output) comes back with
        // the next pull, which reads the runs whole.
        exec(QStringLiteral("UPDATE production_batches SET qty_produced = NULL, output_batch_id = NULL WHERE id = ?"),
             {runId});
        setMeta(DeviceSettings::pullWholeAsked, nowLocal().toIso());
    }
    tx.commit();
}

void AppDatabase::voidProductionBatch(const QString &runId, const QString &actorId, const QString &actorName)
{
    Transaction tx(*this);
    // The row map, for the batch the output made as well as the run.
    const auto row = selectOne(kRunById, {runId});
    if (!row)
        return;
    const ProductionBatch run = ProductionBatch::fromJson(withJsonList(*row, QStringLiteral("materials")));
    if (run.voided)
        return;
    if (!run.qtyProduced)
        throw AppError(QStringLiteral("This run has not recorded output yet — delete it instead."));
    const int produced = *run.qtyProduced;
    const int inStock = availableQtyAtLocation(run.finishedItemId, std::nullopt);
    if (inStock < produced) {
        throw AppError(QStringLiteral("Only %1 of %2 %3 left in stock — the rest has already been sold, so this run "
                                      "can't be auto-voided.")
                           .arg(inStock)
                           .arg(produced)
                           .arg(run.finishedItemName));
    }

    // The output leaves the batch it made first, so that with nothing of it
    // sold the item's cost is what it was before the run. Whatever that
    // batch no longer holds (sold, moved, counted again) comes out first
    // expiry first, from any location.
    const QString outputBatchId = row->value(kOutputBatchColumn).toString();
    const int fromOutput = outputBatchId.isEmpty() ? 0 : takeFromBatch(outputBatchId, produced);
    deductFefo(run.finishedItemId, produced - fromOutput, QStringLiteral("adjusted"),
               QStringLiteral("Production run voided"));
    returnMaterials(*this, run);
    exec(QStringLiteral("UPDATE production_batches SET voided = 1 WHERE id = ?"), {runId});
    tellRunVoided(*this, run);
    addAuditLog(QStringLiteral("production_void"), actorId, actorName, run.bizId,
                QStringLiteral("Voided production of %1 unit(s)").arg(produced), QStringLiteral("production_batch"),
                run.finishedItemName);
    tx.commit();
}

void AppDatabase::deletePendingProductionBatch(const QString &runId, RunAsked asked, const QString &requestKey)
{
    Transaction tx(*this);
    auto stored = sql::firstRecord<ProductionBatch>(query(kRunById, {runId}), kRunJsonColumns);
    if (!stored)
        return;
    const ProductionBatch run = std::move(*stored);
    if (run.qtyProduced)
        throw AppError(QStringLiteral("This run has already been completed — void it instead."));
    returnMaterials(*this, run);
    exec(QStringLiteral("DELETE FROM production_batches WHERE id = ?"), {runId});
    // A delete asked of the service first is stored now.
    dropIntent(runId);
    if (asked != RunAsked::Taken)
        tellRunDeleted(*this, run, requestKey);
    tx.commit();
}

QCoro::Task<void> AppDatabase::deleteProductionRun(QString runId)
{
    // A delete or an output of this run left asked by a program that ended
    // first is stored before the run is looked at.
    co_await settleIntents();
    const auto row = selectOne(kRunById, {runId});
    if (!row)
        co_return;
    if (!heldByService(*row)) {
        deletePendingProductionBatch(runId);
        co_return;
    }
    if (!row->value(QStringLiteral("qty_produced")).isNull())
        throw AppError(QStringLiteral("This run has already been completed — void it instead."));
    ApiCall call = apicall::deleteProductionBatch(runId);
    const QString requestKey = generateId();
    // Kept before the ask, with the run as it is: a program that ends
    // before the delete is stored here has it stored at its next start.
    keepIntent(intentkind::runDelete, runId, row->value(QStringLiteral("biz_id")).toString(),
               QJsonObject{{QStringLiteral("run"), *row}, {QStringLiteral("key"), requestKey}});
    const RunAnswer answer = co_await askAboutRun(*this, std::move(call), requestKey);
    switch (answer) {
    case RunAnswer::Taken:
        storeRunDeletedAtService(*this, *row);
        co_return;
    case RunAnswer::NotReached:
        deletePendingProductionBatch(runId, RunAsked::NotReached, requestKey);
        co_return;
    case RunAnswer::Gone:
        // Deleted on another computer, which put its materials back.
        removeRunDeletedElsewhere(*this, runId);
        co_return;
    case RunAnswer::Holds:
    case RunAnswer::Refused:
        break;
    }
    Transaction tx(*this);
    dropIntent(runId);
    tx.commit();
    throw AppError(answer == RunAnswer::Holds ? kDeleteOfCompletedRun : kDeleteRefused);
}
