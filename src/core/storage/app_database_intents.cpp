// One-time acts asked of the service before they are stored here: their
// intents, kept in a committed row before the ask, and the settling of those
// a program left behind when it ended before the answer was stored.

#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/sale_recording.h"
#include "core/storage/service_intents.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_state.h"
#include "core/storage/transaction.h"
#include "shared/models/app_notification.h"
#include "shared/models/customer.h"
#include "shared/models/json_read.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <utility>

namespace {

// Writes an act to a service_intents row as JSON, and later reads such rows back, asks the service
// again under the keys they hold and records the outcome in the store. The keep methods build that
// JSON for a sale, an exchange or a conversion; settleIntents walks the rows oldest first and
// hands each to the settler for its kind. A sale, conversion or transfer is asked first, then the
// store and the intent are checked for still being there, and only then is anything written. The
// ids in SyncState's intentsInHand mark acts whose caller is still busy with them, so they are not
// taken for leftovers. When the service is not reached, the row stays and the round ends.
QJsonObject recordingToJson(const SaleRecording &recording)
{
    QJsonArray stock;
    for (const auto &[itemId, qty] : recording.stock)
        stock << QJsonObject{{QStringLiteral("item_id"), itemId}, {QStringLiteral("qty"), qty}};
    // Each unit is kept with the key it was asked under, so that settling repeats the same request
    // instead of making a new one. A unit that has no entry in keys gets an empty key.
    QJsonArray units;
    for (const auto &[unitId, itemId] : recording.units)
        units << QJsonObject{{QStringLiteral("unit_id"), unitId},
                             {QStringLiteral("item_id"), itemId},
                             {QStringLiteral("key"), recording.unitsAsked.keys.value(unitId)}};
    QJsonArray combos;
    for (const auto &[combo, qty] : recording.combos)
        combos << QJsonObject{{QStringLiteral("combo"), combo.toJson()}, {QStringLiteral("qty"), qty}};
    QJsonArray captured;
    for (const DeviceUnit &unit : recording.capturedUnits)
        captured << unit.toJson();
    QJsonObject json{{QStringLiteral("sale"), recording.sale.toJson()},
            {QStringLiteral("received"), recording.received},
            {QStringLiteral("income_description"), recording.incomeDescription},
            {QStringLiteral("stock"), stock},
            {QStringLiteral("stock_note"), recording.stockNote},
            {QStringLiteral("units"), units},
            {QStringLiteral("combos"), combos},
            {QStringLiteral("captured_units"), captured},
            {QStringLiteral("owed"), recording.owed}};
    // Written only when the sale closes a tab: the key's absence is what the reader takes for "no
    // tab".
    if (recording.tabClose)
        json.insert(QStringLiteral("tab_close"), QJsonObject{{QStringLiteral("tab_id"), recording.tabClose->tabId},
                                                             {QStringLiteral("key"), recording.tabClose->key},
                                                             {QStringLiteral("table_number"),
                                                              recording.tabClose->tableNumber}});
    return json;
}

// The recording as kept; every unit of it counts as sold at the service
// (it is read back only once the service sold them all).
SaleRecording recordingFromJson(const QJsonObject &json)
{
    // Read by the names recordingToJson writes, so a name changed in one must change in the other,
    // and rows already kept under the old name would lose that value. A missing field does not
    // fail: it reads as an empty string, 0 or an empty list.
    SaleRecording recording;
    recording.sale = Sale::fromJson(json.value(QLatin1String("sale")).toObject());
    recording.received = json.value(QLatin1String("received")).toDouble();
    recording.incomeDescription = json.value(QLatin1String("income_description")).toString();
    for (const QJsonValue &line : json.value(QLatin1String("stock")).toArray())
        recording.stock.append({line[QLatin1String("item_id")].toString(), line[QLatin1String("qty")].toInt()});
    recording.stockNote = json.value(QLatin1String("stock_note")).toString();
    for (const QJsonValue &line : json.value(QLatin1String("units")).toArray()) {
        const QString unitId = line[QLatin1String("unit_id")].toString();
        recording.units.append({unitId, line[QLatin1String("item_id")].toString()});
        recording.unitsAsked.keys.insert(unitId, line[QLatin1String("key")].toString());
        // settleSale reads the recording before it asks, so there this mark runs ahead of the
        // answers. It must not be used to tell which units were sold in a half-finished pass;
        // settleSale keeps a list of its own for that.
        recording.unitsAsked.sold.insert(unitId);
    }
    for (const QJsonValue &line : json.value(QLatin1String("combos")).toArray())
        recording.combos.append(
            {Combo::fromJson(line[QLatin1String("combo")].toObject()), line[QLatin1String("qty")].toInt()});
    for (const QJsonValue &unit : json.value(QLatin1String("captured_units")).toArray())
        recording.capturedUnits.append(DeviceUnit::fromJson(unit.toObject()));
    recording.owed = json.value(QLatin1String("owed")).toDouble();
    // An absent tab_close reads as an empty object, which leaves tabClose unset.
    const QJsonObject tab = json.value(QLatin1String("tab_close")).toObject();
    if (!tab.isEmpty())
        recording.tabClose = TabCloseAsked{tab.value(QLatin1String("tab_id")).toString(),
                                           tab.value(QLatin1String("key")).toString(),
                                           tab.value(QLatin1String("table_number")).toString()};
    return recording;
}

// Keeps the request a phone's return is made with, so that unitReturnFromJson can rebuild it for
// processReturn. The fields that may be unset go through optString in both directions.
// saleCompletedLine also reads unit_id straight from this object, so that name has two readers.
QJsonObject unitReturnToJson(const AppDatabase::DeviceReturnRequest &r)
{
    return {{QStringLiteral("kind"), r.kind},
            {QStringLiteral("item_id"), r.itemId},
            {QStringLiteral("sale_id"), jsonwrite::optString(r.saleId)},
            {QStringLiteral("unit_id"), r.unitId},
            {QStringLiteral("reason"), r.reason},
            {QStringLiteral("staff_id"), jsonwrite::optString(r.staffId)},
            {QStringLiteral("staff_name"), jsonwrite::optString(r.staffName)},
            {QStringLiteral("refund_amount"), r.refundAmount},
            {QStringLiteral("note"), r.note},
            {QStringLiteral("replacement_unit_id"), jsonwrite::optString(r.replacementUnitId)},
            {QStringLiteral("replacement_item_id"), jsonwrite::optString(r.replacementItemId)},
            {QStringLiteral("exchange_sale_id"), jsonwrite::optString(r.exchangeSaleId)}};
}

// Inverse of unitReturnToJson, with the same names. A missing amount reads as 0 and a missing text
// as an empty string, without an error.
AppDatabase::DeviceReturnRequest unitReturnFromJson(const QJsonObject &json)
{
    AppDatabase::DeviceReturnRequest r;
    r.kind = json.value(QLatin1String("kind")).toString();
    r.itemId = json.value(QLatin1String("item_id")).toString();
    r.saleId = jsonread::optString(json, {"sale_id"});
    r.unitId = json.value(QLatin1String("unit_id")).toString();
    r.reason = json.value(QLatin1String("reason")).toString();
    r.staffId = jsonread::optString(json, {"staff_id"});
    r.staffName = jsonread::optString(json, {"staff_name"});
    r.refundAmount = json.value(QLatin1String("refund_amount")).toDouble();
    r.note = json.value(QLatin1String("note")).toString();
    r.replacementUnitId = jsonread::optString(json, {"replacement_unit_id"});
    r.replacementItemId = jsonread::optString(json, {"replacement_item_id"});
    r.exchangeSaleId = jsonread::optString(json, {"exchange_sale_id"});
    return r;
}

// Does for goods counted by quantity what unitReturnToJson does for a single phone. The names qty
// and item_name are read a second time by saleCompletedLine, directly from the JSON, so they
// cannot be changed in this pair of functions alone.
QJsonObject goodsReturnToJson(const AppDatabase::ProductReturnRequest &r)
{
    return {{QStringLiteral("biz_id"), r.bizId},
            {QStringLiteral("item_id"), r.itemId},
            {QStringLiteral("item_name"), r.itemName},
            {QStringLiteral("sale_id"), jsonwrite::optString(r.saleId)},
            {QStringLiteral("line_index"), jsonwrite::optInteger(r.lineIndex)},
            {QStringLiteral("qty"), r.qty},
            {QStringLiteral("reason"), r.reason},
            {QStringLiteral("restocked"), r.restocked},
            {QStringLiteral("staff_id"), jsonwrite::optString(r.staffId)},
            {QStringLiteral("staff_name"), jsonwrite::optString(r.staffName)},
            {QStringLiteral("kind"), r.kind},
            {QStringLiteral("refund_amount"), r.refundAmount},
            {QStringLiteral("note"), r.note},
            {QStringLiteral("exchange_sale_id"), jsonwrite::optString(r.exchangeSaleId)}};
}

// Inverse of goodsReturnToJson, feeding recordProductReturn. If restocked is missing it reads as
// false, and a missing qty reads as 0.
AppDatabase::ProductReturnRequest goodsReturnFromJson(const QJsonObject &json)
{
    AppDatabase::ProductReturnRequest r;
    r.bizId = json.value(QLatin1String("biz_id")).toString();
    r.itemId = json.value(QLatin1String("item_id")).toString();
    r.itemName = json.value(QLatin1String("item_name")).toString();
    r.saleId = jsonread::optString(json, {"sale_id"});
    r.lineIndex = jsonread::optInt32(json, {"line_index"});
    r.qty = json.value(QLatin1String("qty")).toInt();
    r.reason = json.value(QLatin1String("reason")).toString();
    r.restocked = json.value(QLatin1String("restocked")).toBool();
    r.staffId = jsonread::optString(json, {"staff_id"});
    r.staffName = jsonread::optString(json, {"staff_name"});
    r.kind = json.value(QLatin1String("kind")).toString();
    r.refundAmount = json.value(QLatin1String("refund_amount")).toDouble();
    r.note = json.value(QLatin1String("note")).toString();
    r.exchangeSaleId = jsonread::optString(json, {"exchange_sale_id"});
    return r;
}

// Records what a sale's intent holds besides its sale: an exchange's
// trade-in coming back. Inside the caller's transaction, before the sale.
void recordAlongsideTheSale(AppDatabase &db, const QJsonObject &record)
{
    // keepExchangeIntent adds unit_return and goods_return only for what was brought back. A plain
    // sale's record has neither, so both objects come out empty and nothing is recorded here.
    const QJsonObject unit = record.value(QLatin1String("unit_return")).toObject();
    if (!unit.isEmpty())
        db.processReturn(unitReturnFromJson(unit));
    const QJsonObject goods = record.value(QLatin1String("goods_return")).toObject();
    if (!goods.isEmpty())
        db.recordProductReturn(goodsReturnFromJson(goods));
}

// The record column holds JSON as text, so it is parsed again on its way out of the row. Text that
// does not parse gives an empty object, not an error, and the readers then see empty fields.
QJsonObject recordOf(const QJsonObject &intent)
{
    return QJsonDocument::fromJson(intent.value(QLatin1String("record")).toString().toUtf8()).object();
}

// What one settling came to.
struct Settled
{
    // A default Settled, reached with an empty line, stands for the quiet endings: recorded,
    // refused with nothing to tell, or already settled while the request was out.
    bool reached = true; // false: the service was not reached, the intent waits
    QString line;        // not empty: named on the Cloud Sync card
};

// Names each unit by the tail of its stored serial. A unit that is not stored here, or whose
// serial is blank, is named by its id, so that no phone drops out of the message.
QString phonesOf(AppDatabase &db, const QList<std::pair<QString, QString>> &units)
{
    QStringList tails;
    for (const auto &unit : units) {
        const std::optional<DeviceUnit> stored = db.getDeviceUnitById(unit.first);
        tails << (stored && !stored->serialNo.trimmed().isEmpty() ? serialTail(stored->serialNo) : unit.first);
    }
    return tails.join(QStringLiteral(", "));
}

// ", asked as Tovra closed, was completed when it opened again."
const QString kCompletedTail = QStringLiteral(", asked as Tovra closed, was completed when it opened again.");

// "2 Rice, Tecno Spark (phone …809)": a sale's lines as the owner knows them.
QString linesOf(AppDatabase &db, const Sale &sale)
{
    QStringList lines;
    for (const SaleItem &line : sale.items) {
        // A quantity of 1 is left unsaid: one Rice gives "Rice", two give "2 Rice".
        QString text = line.qty == 1 ? line.name : QStringLiteral("%1 %2").arg(QString::number(line.qty), line.name);
        QString serial = line.serialNo.value_or(QString()).trimmed();
        // The stored unit is looked up only when the line itself carries no serial, so the serial
        // written on the sale wins over the one in the unit's row.
        if (serial.isEmpty() && line.unitId) {
            if (const std::optional<DeviceUnit> unit = db.getDeviceUnitById(*line.unitId))
                serial = unit->serialNo.trimmed();
        }
        if (!serial.isEmpty()) {
            // The counter names a phone's line with its whole serial: said
            // once, as its last digits.
            text.remove(QStringLiteral(" (") + serial + QLatin1Char(')'));
            text += QStringLiteral(" (phone %1)").arg(serialTail(serial));
        }
        lines << text;
    }
    return lines.join(QStringLiteral(", "));
}

// "sale TV-0012 of Tecno Spark (phone …809) for ₦200,000", with the
// customer's name when it has one.
QString saleInWords(AppDatabase &db, const Sale &sale)
{
    // All three values go in through one arg call. Chained calls would take a "%1" inside an
    // item's name for a place still to be filled.
    QString text = QStringLiteral("sale %1 of %2 for %3").arg(sale.ref, linesOf(db, sale), formatNaira(sale.total));
    // A name that is unset or only spaces adds nothing, so the text does not end in a bare "to".
    const QString customer = sale.customerName.value_or(QString()).trimmed();
    if (!customer.isEmpty())
        text += QStringLiteral(" to ") + customer;
    return text;
}

// What a completed sale's intent was, in words.
QString saleCompletedLine(AppDatabase &db, const QString &kind, const QJsonObject &record,
                          const SaleRecording &recording)
{
    // Tested before the kind, because a table's checkout is kept by keepSaleIntent under the same
    // kind as any other sale; only tab_close tells them apart.
    if (recording.tabClose) {
        const QString table = recording.tabClose->tableNumber.trimmed();
        return QStringLiteral("The checkout of %1 (%2)")
                   .arg(table.isEmpty() ? QStringLiteral("a table") : QStringLiteral("table ") + table,
                        saleInWords(db, recording.sale))
            + kCompletedTail;
    }
    if (kind == intentkind::exchange) {
        const QJsonObject goods = record.value(QLatin1String("goods_return")).toObject();
        const QJsonObject unit = record.value(QLatin1String("unit_return")).toObject();
        QString back;
        // Goods are named from the record alone, for example "2 Rice", while a phone is looked up
        // in the store for its serial. When the record holds neither, back stays empty and general
        // words take its place below.
        if (!goods.isEmpty()) {
            back = QStringLiteral("%1 %2").arg(QString::number(goods.value(QLatin1String("qty")).toInt()),
                                               goods.value(QLatin1String("item_name")).toString());
        } else if (!unit.isEmpty()) {
            const std::optional<DeviceUnit> original =
                db.getDeviceUnitById(unit.value(QLatin1String("unit_id")).toString());
            back = original && !original->serialNo.trimmed().isEmpty()
                ? QStringLiteral("phone %1").arg(serialTail(original->serialNo))
                : QStringLiteral("a phone");
        }
        return QStringLiteral("The exchange of %1 for %2 in sale %3 (%4)")
                   .arg(back.isEmpty() ? QStringLiteral("goods brought back") : back, linesOf(db, recording.sale),
                        recording.sale.ref, formatNaira(recording.sale.total))
            + kCompletedTail;
    }
    // saleInWords begins with the word "sale", so the text is not empty and at(0) is valid. "sale
    // TV-0012 of ..." becomes "Sale TV-0012 of ...".
    const QString sale = saleInWords(db, recording.sale);
    return sale.at(0).toUpper() + sale.mid(1) + kCompletedTail;
}

// Settles a sale or an exchange: closes the tab if there is one, asks for each unit, then records
// everything in one transaction. The state is held by shared pointer and the intent by value
// because both must outlive each wait. After a co_await the store may be gone, so
// state->storeGone() has to be asked before db is touched again; keep that order when adding a
// step.
QCoro::Task<Settled> settleSale(AppDatabase &db, std::shared_ptr<SyncState> state, QJsonObject intent)
{
    const QString id = intent.value(QLatin1String("id")).toString();
    const QJsonObject record = recordOf(intent);
    SaleRecording recording = recordingFromJson(record);
    const QString saleId = recording.sale.id;
    if (recording.tabClose) {
        // The table's tab first, as at the checkout: the service answers its
        // key as it did the first time.
        const AppDatabase::TabClose closed =
            co_await db.closeTabAtService(recording.tabClose->tabId, saleId, recording.tabClose->key);
        if (state->storeGone() || closed == AppDatabase::TabClose::NotReached)
            co_return Settled{false, {}};
        // While the request was out, the act may have been settled or given up elsewhere. With its
        // row gone there is nothing left to record or drop.
        if (!db.intentOpen(id))
            co_return Settled{};
        if (closed != AppDatabase::TabClose::Closed) {
            // Checked out elsewhere, or refused: nothing was charged here.
            Transaction tx(db);
            // A sale's intent has the sale's own id as its target_id, so dropping by saleId finds
            // the row that is being settled.
            db.dropIntent(saleId);
            tx.commit();
            qInfo() << "a table's checkout left asked was refused by the service:" << recording.sale.ref;
            co_return Settled{};
        }
    }
    // Units the service answered Sold in this pass. With units A, B and C, if A is sold and B
    // refused, the loop stops before C and only A is in the list to be put back.
    QList<std::pair<QString, QString>> sold;
    bool refused = false;
    for (const auto &unit : std::as_const(recording.units)) {
        const QString unitId = unit.first;
        const QString key = recording.unitsAsked.keys.value(unitId);
        const AppDatabase::UnitSale answer = co_await db.sellUnitAtService(unitId, saleId, key);
        if (state->storeGone())
            co_return Settled{false, {}};
        // The row is kept, and the next settling starts again from the first unit. Units already
        // sold are then asked for once more with their kept keys, which is why those keys must not
        // be made anew.
        if (answer == AppDatabase::UnitSale::NotReached)
            co_return Settled{false, {}};
        if (answer != AppDatabase::UnitSale::Sold) {
            refused = true;
            break;
        }
        sold.append(unit);
    }
    // Looked at again because every unit's request was a wait during which other code could run
    // and settle this act.
    if (!db.intentOpen(id))
        co_return Settled{};
    if (refused) {
        // The service would not sell them all for this sale (another
        // computer sold one first): nothing is recorded, and what it sold
        // for it goes back.
        Transaction tx(db);
        // Called inside the transaction that drops the intent, so that what both write to the
        // store is committed together.
        if (!sold.isEmpty())
            db.putUnitsBackAtService(sold);
        db.dropIntent(saleId);
        tx.commit();
        qInfo() << "a sale left asked was refused by the service:" << recording.sale.ref;
        co_return Settled{};
    }
    // Filled only when recording fails. The code after the catch deals with that case in a
    // transaction of its own, once the failed one has left its scope uncommitted.
    QString reason;
    try {
        Transaction tx(db);
        // A sale already stored under this id must not be booked a second time, nor its trade-in;
        // then only the intent remains to be dropped.
        if (db.findSale(saleId)) {
            db.dropIntent(saleId);
        } else {
            recordAlongsideTheSale(db, record);
            db.recordSale(recording);
            // Added in the same transaction as the sale, so the notice stands only if the sale
            // does.
            db.nameActCompletedAtStart(recording.sale.bizId,
                                       saleCompletedLine(db, intent.value(QLatin1String("kind")).toString(), record,
                                                         recording));
        }
        tx.commit();
        co_return Settled{};
    } catch (const std::exception &error) {
        qWarning() << "an act left asked could not be recorded:" << error.what();
        reason = recordingFailureInWords(error);
    }
    // It can no longer be recorded here (a phone sold here since): the
    // service puts its phones back in stock.
    Transaction tx(db);
    // The whole list goes back here, not a part of it: this point is reached only after every unit
    // was answered Sold.
    if (!recording.units.isEmpty())
        db.putUnitsBackAtService(recording.units);
    db.dropIntent(saleId);
    tx.commit();
    qWarning() << "a sale left asked could not be recorded:" << reason;
    // The drop above is already committed when the line is returned. settleIntents then stores it
    // through nameUnsettledAct, so the owner learns of an act that will not be tried again.
    if (recording.units.isEmpty())
        co_return Settled{
            true, QStringLiteral("Sale %1 paid a table's tab, which the service closed as Tovra closed, but the sale "
                                 "could not be recorded on this computer afterwards (%2). No money was booked: "
                                 "record the sale by hand if the customer paid.")
                      .arg(recording.sale.ref, reason)};
    co_return Settled{
        true, QStringLiteral("Sale %1 (phone %2) was taken by the service as Tovra closed, but could not be recorded "
                             "on this computer afterwards (%3). Its phone was put back in stock at the service and "
                             "no money was booked: sell it again if the customer paid.")
                  .arg(recording.sale.ref, phonesOf(db, recording.units), reason)};
}

// Settles the turning of a proforma into a sale with a single request. The intent's target is the
// proforma, so the row is dropped by proformaId and not by the sale's id as in settleSale. The
// sale's id, the reference and the key all come from the kept record, so the repeated request
// names the same sale as the first one did.
QCoro::Task<Settled> settleConversion(AppDatabase &db, std::shared_ptr<SyncState> state, QJsonObject intent)
{
    const QString id = intent.value(QLatin1String("id")).toString();
    const QJsonObject record = recordOf(intent);
    const SaleRecording recording = recordingFromJson(record.value(QLatin1String("recording")).toObject());
    const QString proformaId = intent.value(QLatin1String("target_id")).toString();
    const QString proformaRef = record.value(QLatin1String("proforma_ref")).toString();
    const QString key = record.value(QLatin1String("key")).toString();
    const AppDatabase::ProformaConversionAnswer answer =
        co_await db.convertProformaAtService(proformaId, recording.sale.id, proformaRef, key);
    if (state->storeGone() || answer == AppDatabase::ProformaConversionAnswer::NotReached)
        co_return Settled{false, {}};
    if (!db.intentOpen(id))
        co_return Settled{};
    if (answer != AppDatabase::ProformaConversionAnswer::Converted) {
        // Converted on another computer, or refused: no sale was made.
        Transaction tx(db);
        db.dropIntent(proformaId);
        tx.commit();
        qInfo() << "a conversion left asked was refused by the service:" << proformaRef;
        co_return Settled{};
    }
    QString reason;
    try {
        Transaction tx(db);
        // The new customer is stored in the same transaction as the sale. If the sale cannot be
        // recorded, the customer is not left behind without it.
        const QJsonObject customer = record.value(QLatin1String("new_customer")).toObject();
        if (!customer.isEmpty())
            db.upsertCustomer(Customer::fromJson(customer));
        // If the sale is stored already, only its recording is skipped: the proforma is still
        // marked as converted and the notice is still added.
        if (!db.findSale(recording.sale.id))
            db.recordSale(recording);
        db.markProformaConverted(proformaId, recording.sale.id, key, true);
        db.nameActCompletedAtStart(recording.sale.bizId,
                                   QStringLiteral("The conversion of proforma %1 into sale %2 (%3 for %4)")
                                           .arg(proformaRef, recording.sale.ref, linesOf(db, recording.sale),
                                                formatNaira(recording.sale.total))
                                       + kCompletedTail);
        tx.commit();
        co_return Settled{};
    } catch (const std::exception &error) {
        qWarning() << "an act left asked could not be recorded:" << error.what();
        reason = recordingFailureInWords(error);
    }
    // No request takes the conversion back at the service. The intent is dropped so that the same
    // failure does not return at each settling, and the sentence below leaves the rest to the
    // owner.
    Transaction tx(db);
    db.dropIntent(proformaId);
    tx.commit();
    qWarning() << "a conversion left asked could not be recorded:" << reason;
    co_return Settled{
        true, QStringLiteral("Proforma %1 was converted by the service into sale %2 as Tovra closed, but that sale "
                             "could not be recorded on this computer afterwards (%3). Record the sale by hand if "
                             "the customer bought.")
                  .arg(proformaRef, recording.sale.ref, reason)};
}

// A batch's move to another place (AppDatabase::transferBatchAtService).
QCoro::Task<Settled> settleTransfer(AppDatabase &db, std::shared_ptr<SyncState> state, QJsonObject intent)
{
    const QString id = intent.value(QLatin1String("id")).toString();
    const QString batchId = intent.value(QLatin1String("target_id")).toString();
    const QJsonObject record = recordOf(intent);
    const QString to = record.value(QLatin1String("to_location_id")).toString();
    const int qty = record.value(QLatin1String("qty")).toInt();
    const QString note = record.value(QLatin1String("note")).toString();
    const QString key = record.value(QLatin1String("key")).toString();
    // The call is rebuilt from the kept values, and the kept key goes both into the payload and to
    // perform. A fresh key would make the repeat look like another move.
    const ApiCall call = apicall::transferBatch(batchId, batchTransferPayload(to, qty, note, key));
    // Still false after the try only when the service refused the move; the other failures leave
    // the method at once with the intent waiting.
    bool moved = false;
    try {
        co_await db.api().perform(call, key);
        moved = true;
    } catch (const ApiError &error) {
        // An error that is not a refusal says nothing sure about the move, so it counts as not
        // reached and the row is kept for another try.
        if (!error.refusedAsItStands())
            co_return Settled{false, {}};
        qInfo() << "a move left asked was refused by the service:" << describeSyncError(error);
    } catch (const std::exception &error) {
        qInfo() << "a move left asked is unanswered:" << error.what();
        co_return Settled{false, {}};
    }
    // The moved and the refused case meet here, and both go on to use db, so the store and the
    // intent are checked once for the two of them.
    if (state->storeGone())
        co_return Settled{false, {}};
    if (!db.intentOpen(id))
        co_return Settled{};
    // Refused (the stock went meanwhile): nothing moved anywhere.
    if (!moved) {
        Transaction tx(db);
        db.dropIntent(batchId);
        tx.commit();
        co_return Settled{};
    }
    // Named as the owner knows it: the item and both places.
    QString what;
    {
        // Read before transferBatch changes the store, since the text must name the place the
        // batch came from, and both the notice and the failure message use it. The left joins keep
        // the batch's row when its item or place is missing. With no names found, a move of 5
        // reads "Transfer of 5 items from its branch to the other branch".
        StoreSql sql(db);
        const std::optional<QJsonObject> source = sql.selectOne(
            QStringLiteral("SELECT i.name AS item, l.name AS place FROM inventory_batches b "
                           "LEFT JOIN inventory i ON i.id = b.item_id LEFT JOIN locations l ON l.id = b.location_id "
                           "WHERE b.id = ?"),
            {batchId});
        const QString there = sql.scalar(QStringLiteral("SELECT name FROM locations WHERE id = ?"), {to}).toString();
        const QString item = source ? source->value(QLatin1String("item")).toString() : QString();
        const QString from = source ? source->value(QLatin1String("place")).toString() : QString();
        what = QStringLiteral("Transfer of %1 %2 from %3 to %4")
                   .arg(QString::number(qty), item.isEmpty() ? QStringLiteral("items") : item,
                        from.isEmpty() ? QStringLiteral("its branch") : from,
                        there.isEmpty() ? QStringLiteral("the other branch") : there);
    }
    QString reason;
    try {
        Transaction tx(db);
        db.transferBatch(batchId, to, qty, note, true, key);
        db.nameActCompletedAtStart(intent.value(QLatin1String("biz_id")).toString(), what + kCompletedTail);
        // Dropped in the transaction that records the move. If the two were committed apart, a
        // program ending between them would leave a recorded move to be asked and recorded again.
        db.dropIntent(batchId);
        tx.commit();
        co_return Settled{};
    } catch (const std::exception &error) {
        qWarning() << "a move left asked could not be recorded:" << error.what();
        reason = recordingFailureInWords(error);
    }
    // The service holds it moved, but it cannot be stored here as it
    // stands: it is not asked again, and the owner is told.
    Transaction tx(db);
    db.dropIntent(batchId);
    tx.commit();
    co_return Settled{true, what + QStringLiteral(" was taken by the service as Tovra closed, but could not be "
                                                  "recorded on this computer afterwards (%1). The service holds it "
                                                  "moved: sync, then check the stock of both places.")
                                      .arg(reason)};
}

} // namespace

namespace {

// The record an act left asked is on, by which a new act on it is told:
// the invoice a payment pays, the warehouse a dispatch leaves, the batch a
// move moves, the waybill a receipt receives.
QString recordOfAct(const QString &kind, const QString &targetId, const QJsonObject &record)
{
    // Payments and dispatches are matched by an id inside their kept record; the other kinds are
    // matched by the row's target_id.
    if (kind == intentkind::payment)
        return jsonread::textOf(record.value(QLatin1String("payment")).toObject(), {"invoice_id"});
    if (kind == intentkind::dispatch)
        return jsonread::textOf(record.value(QLatin1String("waybill")).toObject(), {"from_location_id"});
    return targetId;
}

// What the owner is told when a new act waits for one left asked (a
// payment, a batch's move, a dispatch, a receipt).
QString unsettledActSentence(const QString &kind, const QJsonObject &record)
{
    // The middle shared by the sentences below. It starts with a space and ends in "then ", so
    // each kind puts its own beginning before it and its own advice, in small letters, after it.
    const QString unconfirmed = QStringLiteral(" as Tovra closed and the service has not confirmed it yet. Connect to "
                                               "the internet so it is confirmed first, then ");
    if (kind == intentkind::payment) {
        const double amount = jsonread::number(record.value(QLatin1String("payment")).toObject(), {"amount"});
        return QStringLiteral("A payment of %1 on this invoice was being taken").arg(formatNaira(amount)) + unconfirmed
            + QStringLiteral("take any further payment.");
    }
    if (kind == intentkind::transfer)
        return QStringLiteral("A move of this batch was being made") + unconfirmed
            + QStringLiteral("move it again if it is still here.");
    if (kind == intentkind::dispatch)
        return QStringLiteral("A dispatch from this warehouse was being sent") + unconfirmed
            + QStringLiteral("dispatch again if the goods are still here.");
    // Reached by every kind not tested above, not only by a receipt. A new kind passed to
    // refuseOverUnsettledAct needs a branch of its own, or it is described as a waybill.
    return QStringLiteral("The receipt of this waybill was being confirmed") + unconfirmed
        + QStringLiteral("confirm it again if it is still shown in transit.");
}

} // namespace

// Throws an AppError, worded for the owner, when an intent left asked has the same kind and
// concerns the same record; otherwise it returns without effect. The rows are compared here and
// not in the query because the record's id may lie inside the JSON. They are read oldest first, so
// the sentence tells of the oldest match.
void AppDatabase::refuseOverUnsettledAct(const QString &kind, const QString &recordId)
{
    for (const QJsonObject &intent :
         StoreSql(*this).select(QStringLiteral("SELECT id, target_id, record FROM service_intents WHERE kind = ? "
                                               "ORDER BY created_at, id"),
                                {kind})) {
        // The act this program is asking now is its caller's.
        if (m_sync->intentsInHand.contains(intent.value(QLatin1String("id")).toString()))
            continue;
        const QJsonObject record =
            QJsonDocument::fromJson(intent.value(QLatin1String("record")).toString().toUtf8()).object();
        if (recordOfAct(kind, intent.value(QLatin1String("target_id")).toString(), record) == recordId)
            throw AppError(unsettledActSentence(kind, record));
    }
}

// Stores the act as a committed row and returns the row's new id. An earlier try has another id
// and is found by its target_id, so two different acts must not share a target: the later one
// would remove the earlier one's row. An empty bizId is stored as NULL.
QString AppDatabase::keepIntent(const QString &kind, const QString &targetId, const QString &bizId,
                                const QJsonObject &record)
{
    const QString id = generateId();
    Transaction tx(*this);
    exec(QStringLiteral("INSERT OR REPLACE INTO service_intents (id, biz_id, kind, target_id, record, created_at) "
                        "VALUES (?, ?, ?, ?, ?, ?)"),
         {id, bizId.isEmpty() ? QVariant() : QVariant(bizId), kind, targetId,
          QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)), nowLocal().toIso()});
    // A second try of the same act keeps one intent: the newest.
    exec(QStringLiteral("DELETE FROM service_intents WHERE target_id = ? AND id <> ?"), {targetId, id});
    tx.commit();
    // Done after the commit, so a write that fails leaves no id in the set. From here
    // settleIntents and refuseOverUnsettledAct pass this intent over, until dropIntent or
    // giveUpUnansweredAct takes the id out.
    m_sync->intentsInHand.insert(id);
    return id;
}

// The recording is kept at the top level of the record, where settleSale reads it, and the sale's
// id becomes the target that settleSale later drops by.
void AppDatabase::keepSaleIntent(const SaleRecording &recording)
{
    keepIntent(intentkind::sale, recording.sale.id, recording.sale.bizId, recordingToJson(recording));
}

// Keeps the same record as a plain sale, with what came back added beside it. This shared shape
// lets settleSale serve both kinds; an unset return adds no key at all.
void AppDatabase::keepExchangeIntent(const SaleRecording &recording,
                                     const std::optional<DeviceReturnRequest> &unitReturn,
                                     const std::optional<ProductReturnRequest> &goodsReturn)
{
    QJsonObject record = recordingToJson(recording);
    if (unitReturn)
        record.insert(QStringLiteral("unit_return"), unitReturnToJson(*unitReturn));
    if (goodsReturn)
        record.insert(QStringLiteral("goods_return"), goodsReturnToJson(*goodsReturn));
    keepIntent(intentkind::exchange, recording.sale.id, recording.sale.bizId, record);
}

// Here the recording sits one level down, under "recording", beside the proforma's reference and
// the request key; settleConversion reads it from there. new_customer is added only when the
// conversion creates one.
void AppDatabase::keepConversionIntent(const QString &proformaId, const QString &proformaRef,
                                       const QString &requestKey, const SaleRecording &recording,
                                       const std::optional<Customer> &newCustomer)
{
    QJsonObject record{{QStringLiteral("recording"), recordingToJson(recording)},
                       {QStringLiteral("proforma_ref"), proformaRef},
                       {QStringLiteral("key"), requestKey}};
    if (newCustomer)
        record.insert(QStringLiteral("new_customer"), newCustomer->toJson());
    keepIntent(intentkind::conversion, proformaId, recording.sale.bizId, record);
}

// The row's presence is the whole answer: settling or giving up an act deletes the row. The table
// is read afresh because a row seen before a wait may be gone after it.
bool AppDatabase::intentOpen(const QString &intentId)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM service_intents WHERE id = ?"), {intentId}).toInt() > 0;
}

// Removes the act's row once its outcome is known. The settlers call it inside the transaction
// that stores that outcome, so that neither is committed without the other.
void AppDatabase::dropIntent(const QString &targetId)
{
    // Collected before the delete, because afterwards the rows can no longer tell which ids to
    // take out of intentsInHand.
    QStringList ids;
    for (const QJsonObject &row :
         StoreSql(*this).select(QStringLiteral("SELECT id FROM service_intents WHERE target_id = ?"), {targetId}))
        ids << row.value(QLatin1String("id")).toString();
    if (ids.isEmpty())
        return;
    exec(QStringLiteral("DELETE FROM service_intents WHERE target_id = ?"), {targetId});
    // What the act wrote here stands over a pull that read the service before it.
    keepFromPullGoing();
    // The ids leave the set only after the commit. If they left earlier and the delete were rolled
    // back, settleIntents would find the row again and ask for an act its caller still has in
    // hand. The callback holds the state itself and not this object.
    runAfterCommit([state = m_sync, ids] {
        for (const QString &id : ids)
            state->intentsInHand.remove(id);
    });
}

// Removes the intents on this target that are still in hand, for an act that got no answer and was
// not recorded. Every exception ends in the log, so it can be called while another error is being
// handled. If the delete fails, the ids stay in hand.
void AppDatabase::giveUpUnansweredAct(const QString &targetId) noexcept
{
    try {
        const std::shared_ptr<SyncState> state = m_sync;
        QStringList ids;
        for (const QJsonObject &row : StoreSql(*this).select(
                 QStringLiteral("SELECT id FROM service_intents WHERE target_id = ?"), {targetId})) {
            const QString id = row.value(QLatin1String("id")).toString();
            // A row on the same target that is not in hand is left alone: it was left asked
            // earlier and is for settleIntents to finish.
            if (state->intentsInHand.contains(id))
                ids << id;
        }
        if (ids.isEmpty())
            return;
        Transaction tx(*this);
        for (const QString &id : std::as_const(ids))
            exec(QStringLiteral("DELETE FROM service_intents WHERE id = ?"), {id});
        tx.commit();
        for (const QString &id : std::as_const(ids))
            state->intentsInHand.remove(id);
        qInfo() << "an unanswered act not recorded here was given up:" << targetId;
    } catch (const std::exception &error) {
        qWarning() << "an unanswered act could not be given up:" << targetId << error.what();
    } catch (...) {
        qWarning() << "an unanswered act could not be given up:" << targetId;
    }
}

// Stores a sentence for the owner as a pending_calls row. The row has a label but an empty method
// and path, so it holds no call to send, and refused_at is set from the start to the same time as
// created_at.
void AppDatabase::nameUnsettledAct(const QString &bizId, const QString &line)
{
    const QString now = nowLocal().toIso();
    exec(QStringLiteral("INSERT INTO pending_calls (biz_id, kind, method, path, label, last_error, created_at, "
                        "request_id, refused_at) VALUES (?, 'unsettled_act', '', '', ?, '', ?, ?, ?)"),
         {bizId.isEmpty() ? QVariant() : QVariant(bizId), line, now, generateId(), now});
}

// This text is both the title nameActCompletedAtStart stores and the value actsCompletedAtStart
// selects by. Changing it hides the notices already stored under the old words.
QString AppDatabase::completedAtStartTitle()
{
    return QStringLiteral("Completed when Tovra opened");
}

void AppDatabase::nameActCompletedAtStart(const QString &bizId, const QString &line)
{
    qInfo() << "an act left asked was completed:" << line;
    // Without a business id the first business found is used, in no set order. If there is none,
    // the notification is skipped, but the line is still queued to be announced.
    const QString business = bizId.isEmpty()
        ? scalar(QStringLiteral("SELECT id FROM business LIMIT 1")).toString()
        : bizId;
    if (!business.isEmpty()) {
        AppNotification notification;
        notification.id = generateId();
        notification.bizId = business;
        notification.title = completedAtStartTitle();
        notification.body = line;
        notification.createdAt = nowLocal();
        addNotification(notification);
    }
    // Queued only after the commit, so an act whose recording is rolled back is not announced as
    // completed.
    runAfterCommit([state = m_sync, line] { state->completedToAnnounce << line; });
}

QStringList AppDatabase::actsCompletedAtStart(const QString &bizId)
{
    QStringList lines;
    // Reaches back seven days to the same time of day: asked on the 15th at noon, it takes the
    // notices from the 8th at noon onwards. The newest come first, and rowid decides between
    // notices with the same time.
    const QString since = nowLocal().addDays(-7).toIso();
    for (const QJsonObject &row : StoreSql(*this).select(
             QStringLiteral("SELECT body FROM notifications WHERE biz_id = ? AND title = ? AND created_at >= ? "
                            "ORDER BY created_at DESC, rowid DESC"),
             {bizId, completedAtStartTitle(), since}))
        lines << row.value(QLatin1String("body")).toString();
    return lines;
}

QStringList AppDatabase::takeActsToAnnounce()
{
    // Hands the queued lines over and leaves the list empty, so each one is announced once; a
    // second call gets nothing until another act is completed.
    return std::exchange(m_sync->completedToAnnounce, {});
}

// Runs one round over the intents left asked. Its copy of the state stays valid through the waits
// even when this object does not, so after each wait the state is asked first and members are used
// only if the store is still there.
QCoro::Task<void> AppDatabase::settleIntents()
{
    using namespace std::chrono_literals;
    const std::shared_ptr<SyncState> state = m_sync;
    // Rounds do not overlap: a second caller looks again every 20 ms until the first has ended,
    // then makes its own. No co_await stands between this loop and the setting of the flag below,
    // so two waiters on one thread cannot both pass; a wait added there would break that.
    while (state->settlingIntents && !state->storeGone())
        co_await QCoro::sleepFor(20ms);
    if (state->storeGone())
        co_return;
    // A snapshot, in the order the acts were kept. Intents kept during the round are not in it and
    // are left for a later one.
    QList<QJsonObject> open;
    try {
        open = StoreSql(*this).select(QStringLiteral("SELECT id, biz_id, kind, target_id, record FROM service_intents "
                                                     "ORDER BY created_at, id"));
    } catch (const std::exception &error) {
        qWarning() << "intents not read:" << error.what();
        co_return;
    }
    // Set only once the read has succeeded: the return above happens before Ends exists, and would
    // leave the flag set with nobody to clear it.
    state->settlingIntents = true;
    // Clears the flag on every way out of the round, whether a co_return, an exception or the
    // destruction of the suspended coroutine. It owns a share of the state, so this works after
    // the store is gone; a flag left set would keep later rounds waiting.
    struct Ends
    {
        std::shared_ptr<SyncState> state;
        ~Ends() { state->settlingIntents = false; }
    } ends{state};
    for (const QJsonObject &intent : std::as_const(open)) {
        if (state->intentsInHand.contains(intent.value(QLatin1String("id")).toString()))
            continue;
        const QString kind = intent.value(QLatin1String("kind")).toString();
        try {
            Settled settled;
            // A sale and an exchange share a settler because their records have the same shape.
            // The settlers for runs, payments and waybills report only whether the service was
            // reached, so line stays empty for them. A kind that matches no branch is dropped
            // without being asked.
            if (kind == intentkind::sale || kind == intentkind::exchange)
                settled = co_await settleSale(*this, state, intent);
            else if (kind == intentkind::conversion)
                settled = co_await settleConversion(*this, state, intent);
            else if (kind == intentkind::transfer)
                settled = co_await settleTransfer(*this, state, intent);
            else if (kind == intentkind::runOutput || kind == intentkind::runDelete)
                settled.reached = co_await settleRunOutputIntent(intent);
            else if (kind == intentkind::payment)
                settled.reached = co_await settlePaymentIntent(intent);
            else if (kind == intentkind::dispatch || kind == intentkind::receipt)
                settled.reached = co_await settleWaybillIntent(intent);
            else
                dropIntent(intent.value(QLatin1String("target_id")).toString());
            if (state->storeGone())
                co_return;
            // The service not reached: the others wait for it as well.
            if (!settled.reached)
                co_return;
            // Stored in a transaction of its own, after the settler has committed the drop of the
            // intent.
            if (!settled.line.isEmpty()) {
                Transaction tx(*this);
                nameUnsettledAct(intent.value(QLatin1String("biz_id")).toString(), settled.line);
                tx.commit();
            }
        } catch (const std::exception &error) {
            // An exception stops only this intent: it is logged and the loop goes on to the next
            // one, while a service not reached ends the whole round. If the store went during the
            // wait, there is nothing to go on with.
            if (state->storeGone())
                co_return;
            qWarning() << "an intent of" << kind << "was not settled:" << error.what();
        }
    }
}
