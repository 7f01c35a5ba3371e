#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/sale_recording.h"
#include "core/storage/background.h"
#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"
#include "core/storage/store_sql.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/field_patch.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"
#include "shared/models/lines_saved_over.h"

#include <QAtomicInteger>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QtConcurrent/QtConcurrentRun>
#include <QJsonObject>
#include "core/storage/expense_booking.h"
#include "core/storage/stock_internal.h"
#include "shared/models/menu.h"
#include "shared/models/sale.h"
#include "shared/models/sale_figures.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <algorithm>

namespace {

const QString kSales = QStringLiteral("sales");
const QString kProformas = QStringLiteral("proforma_invoices");
const QString kServices = QStringLiteral("services");
const QString kSalesPageStatement = QStringLiteral(
    "SELECT * FROM sales WHERE biz_id = ? AND voided = 0 ORDER BY created_at DESC LIMIT ? OFFSET ?");

// The sale's columns that hold JSON text (its lines and payment parts).
constexpr std::initializer_list<const char *> kSaleJsonColumns = {"items", "payments"};

QList<Sale> salesOf(sql::RawRows rows)
{
    return sql::records<Sale>(std::move(rows), kSaleJsonColumns);
}

// The sales of a statement run on a connection of its own (a worker's).
QList<Sale> salesOf(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    return salesOf(sql::readRows(db, statement, args));
}

// --- what the service is told (one place per kind of call) ---

void pushSale(AppDatabase &db, const Sale &sale)
{
    background::pushRecord(db, kSales, sale.id, [sale] { return salePushPayload(sale); }, &ApiClient::pushSale);
}

void pushProforma(AppDatabase &db, const ProformaInvoice &proforma)
{
    background::push(db, kProformas, proforma.id, proformaPushPayload(proforma), &ApiClient::pushProforma);
}

void pushService(AppDatabase &db, const Service &service)
{
    background::push(db, kServices, service.id, servicePushPayload(service), &ApiClient::pushService);
}

} // namespace

// --- sales ---

QList<Sale> AppDatabase::getSales(const QString &bizId, const DateTime &from, const DateTime &to)
{
    return salesOf(rows(QStringLiteral("SELECT * FROM sales WHERE biz_id = ? AND voided = 0 "
                                        "AND created_at >= ? AND created_at <= ? ORDER BY created_at DESC"),
                         {bizId, from.toIso(), to.toIso()}));
}

void AppDatabase::eachSale(const QString &bizId, const DateTime &from, const DateTime &to,
                           const std::function<void(const Sale &)> &each)
{
    sql::RawRows sales = rows(QStringLiteral("SELECT * FROM sales WHERE biz_id = ? AND voided = 0 "
                                             "AND created_at >= ? AND created_at <= ? ORDER BY created_at DESC"),
                              {bizId, from.toIso(), to.toIso()});
    const sql::RowFields fields(sales.statement(), kSaleJsonColumns);
    while (sales.next())
        each(Sale::fromFields(fields));
}

QList<Sale> AppDatabase::getSalesPage(const QString &bizId, int limit, int offset)
{
    return salesOf(rows(kSalesPageStatement, {bizId, std::max(limit, 0), std::max(offset, 0)}));
}

QList<Sale> AppDatabase::getCustomerSales(const QString &bizId, const QString &customerId)
{
    return salesOf(rows(QStringLiteral("SELECT * FROM sales WHERE biz_id = ? AND customer_id = ? AND voided = 0 "
                                       "ORDER BY created_at DESC LIMIT 50000"),
                        {bizId, customerId}));
}

namespace {

// What a read on a worker hands back: the rows, or why they could not be
// read (an exception does not cross the thread as itself).
struct SalesRead
{
    QList<Sale> sales;
    std::optional<QString> error;
};

// Runs `read` on a read-only connection of its own to the file, on the
// calling (worker) thread.
SalesRead readSalesFile(const QString &filePath, const std::function<QList<Sale>(const QSqlDatabase &)> &read)
{
    SalesRead out;
    out.error = sql::readOnOwnConnection(filePath, QStringLiteral("the sales"),
                                         [&out, &read](const QSqlDatabase &db) { out.sales = read(db); });
    return out;
}

// The read's sales, or its error thrown here, on the awaiting thread.
QCoro::Task<QList<Sale>> awaitSalesRead(QString filePath, std::function<QList<Sale>(const QSqlDatabase &)> read)
{
    QFuture<SalesRead> future = QtConcurrent::run(readSalesFile, std::move(filePath), std::move(read));
    SalesRead done = co_await future;
    if (done.error)
        throw std::runtime_error(done.error->toStdString());
    co_return std::move(done.sales);
}

} // namespace

QCoro::Task<QList<Sale>> AppDatabase::getSalesOffThread(QString bizId, DateTime from, DateTime to)
{
    db(); // the file exists and its schema is current before a reader opens it
    std::function<QList<Sale>(const QSqlDatabase &)> read = [bizId, from, to](const QSqlDatabase &db) {
        return salesOf(db,
                       QStringLiteral("SELECT * FROM sales WHERE biz_id = ? AND voided = 0 AND "
                                      "created_at >= ? AND created_at <= ? ORDER BY created_at DESC"),
                       {bizId, from.toIso(), to.toIso()});
    };
    co_return co_await awaitSalesRead(filePath(), std::move(read));
}

QCoro::Task<QList<Sale>> AppDatabase::findSalesOffThread(QString bizId, std::function<bool(const Sale &)> keep,
                                                          int limit)
{
    db();
    std::function<QList<Sale>(const QSqlDatabase &)> read = [bizId, keep = std::move(keep),
                                                             limit](const QSqlDatabase &db) {
        constexpr int pageSize = 500;
        QList<Sale> found;
        for (int offset = 0; found.size() < limit; offset += pageSize) {
            const QList<Sale> page = salesOf(db, kSalesPageStatement, {bizId, pageSize, offset});
            for (const Sale &sale : page) {
                if (found.size() < limit && (!keep || keep(sale)))
                    found << sale;
            }
            if (page.size() < pageSize)
                break;
        }
        return found;
    };
    co_return co_await awaitSalesRead(filePath(), std::move(read));
}

std::optional<Sale> AppDatabase::getSaleById(const QString &saleId)
{
    return sql::firstRecord<Sale>(rows(QStringLiteral("SELECT * FROM sales WHERE id = ? LIMIT 1"), {saleId}),
                                  kSaleJsonColumns);
}

void AppDatabase::addSale(const Sale &sale)
{
    Transaction tx(*this);
    insert(kSales, sale.toJson());
    pushSale(*this, sale);
    tx.commit();
}

void AppDatabase::recordSale(const SaleRecording &recording)
{
    const Sale &sale = recording.sale;
    const QString note = recording.stockNote.isEmpty() ? QStringLiteral("Sale ") + sale.ref : recording.stockNote;
    Transaction tx(*this);
    addSale(sale);
    if (recording.received > 0) {
        IncomeRecord income;
        income.id = deriveRelatedId(sale.id);
        income.bizId = sale.bizId;
        income.locationId = sale.locationId;
        income.description = recording.incomeDescription;
        income.category = IncomeRecord::categorySales;
        income.amount = recording.received;
        income.date = sale.createdAt;
        income.createdAt = sale.createdAt;
        addIncome(income);
    }
    for (const auto &[itemId, qty] : recording.stock)
        deductFefo(itemId, qty, QStringLiteral("sold"), note, sale.locationId);
    for (const auto &[unitId, itemId] : recording.units)
        sellDeviceUnit(unitId, itemId, sale.id, sale.staffId, sale.staffName,
                       recording.unitsAsked.sold.contains(unitId), recording.unitsAsked.keys.value(unitId));
    for (const auto &[combo, qty] : recording.combos)
        sellComboItem(combo, qty, sale.locationId, note);
    for (const DeviceUnit &unit : recording.capturedUnits)
        addSoldDeviceUnit(unit, sale.id, sale.staffId, sale.staffName);
    if (recording.owed > 0 && sale.customerId)
        addCustomerCredit(*sale.customerId, sale.id, recording.owed, sale.ref);
    // Its phones' sale asked of the service first is stored now.
    dropIntent(sale.id);
    tx.commit();
}

namespace {

// What a void reads of its sale: the columns it uses.
const QString kSaleToVoid = QStringLiteral(
    "SELECT id, biz_id, ref, items, total, type, payments, customer_id, location_id, voided "
    "FROM sales WHERE id = ? LIMIT 1");

// Those columns read as the sale's record reads them (Sale::fromFields);
// the rest (its time, staff and names) stays unread.
Sale saleToVoid(const jsonread::FieldSource &src)
{
    using namespace jsonread;
    Sale s;
    s.id = requireString(src, {"id"});
    s.bizId = string(src, {"biz_id", "bizId"});
    s.ref = requireString(src, {"ref"});
    s.items = lineList<SaleItem>(src, {"items"});
    s.total = number(src, {"total"});
    s.type = string(src, {"type"}, PaymentMode::cash);
    s.payments = lineList<SalePayment>(src, {"payments"});
    s.customerId = optString(src, {"customer_id", "customerId"});
    s.locationId = optString(src, {"location_id", "locationId"});
    s.voided = flagIntOnly(src, {"voided"});
    return s;
}

// Whether a kept statement gives a row.
bool anyRow(sql::RawRows found)
{
    return found.next();
}

} // namespace

void AppDatabase::voidSale(const QString &saleId, const QString &actorId, const QString &actorName)
{
    Transaction tx(*this);
    std::optional<Sale> sale;
    {
        sql::RawRows found = rows(kSaleToVoid, {saleId});
        const sql::RowFields fields(found.statement(), kSaleJsonColumns);
        if (found.next())
            sale = saleToVoid(fields);
    }
    if (!sale || sale->voided)
        return;

    // The checkout booked the money received under the sale's linked id.
    // A sale whose id cannot be linked (one from the service or an older
    // file) has no income this computer could find: voiding the rest would
    // leave its money counted, so it stays as it is.
    QString incomeId;
    try {
        incomeId = deriveRelatedId(saleId);
    } catch (const std::out_of_range &) {
        throw AppError(QStringLiteral("This sale was recorded in a form this computer can't link to its money, so "
                                      "it can't be voided here."));
    }

    // The row keeps its push state: the service hears of the void by its own call.
    exec(QStringLiteral("UPDATE sales SET voided = 1 WHERE id = ?"), {saleId});
    background::call(*this, apicall::voidSale(saleId), sale->bizId);

    // Without the income row here the service may still hold it (booked on
    // another computer), so it is told all the same.
    if (anyRow(rows(QStringLiteral("SELECT 1 FROM income WHERE id = ? LIMIT 1"), {incomeId})))
        voidIncome(incomeId, actorId, actorName);
    else
        background::call(*this, apicall::voidIncome(incomeId), sale->bizId);

    // Refunds took the credit back first: only what is still owed on the
    // sale goes now, and the money they paid back is undone with the sale.
    const double stillOwed = stillOwedOnSale(*sale);
    if (stillOwed > 0)
        addCustomerCredit(*sale->customerId, saleId, -stillOwed);
    // Each refund of a return made here is under the id linked to its
    // return; one booked elsewhere under an id of its own is not found.
    QStringList refundedReturns;
    {
        sql::RawRows found =
            rows(QStringLiteral("SELECT id FROM device_returns WHERE original_sale_id = ? AND refund_amount > 0 "
                                "UNION ALL SELECT id FROM product_returns WHERE original_sale_id = ? "
                                "AND refund_amount > 0"),
                 {saleId, saleId});
        while (found.next())
            refundedReturns << sqlite_direct::columnText(found.statement(), 0);
    }
    for (const QString &returnId : std::as_const(refundedReturns)) {
        const auto expenseId = refundExpenseId(returnId);
        if (expenseId
            && anyRow(rows(QStringLiteral("SELECT 1 FROM expenses WHERE id = ? AND voided = 0 LIMIT 1"), {*expenseId})))
            voidExpense(*expenseId, actorId, actorName);
    }

    for (qsizetype i = 0; i < sale->items.size(); ++i) {
        // What the customer already brought back was taken back then.
        SaleItem kept = sale->items.at(i);
        kept.qty -= getReturnedQtyForSaleItem(saleId, int(i));
        restoreSaleLineStock(*sale, kept, actorId, actorName);
    }

    addAuditLog(QStringLiteral("sale_void"), actorId, actorName, sale->bizId,
                QStringLiteral("Voided sale of ") + formatNaira(sale->total), QStringLiteral("sale"), sale->ref,
                sale->locationId);
    tx.commit();
}

namespace {

// What giving stock back needs of an item: whether it is stocked by unit,
// and its cost.
struct ItemToRestock
{
    bool isSerialized = false;
    double costPrice = 0;
};

} // namespace

void AppDatabase::restoreSaleLineStock(const Sale &sale, const SaleItem &line, const QString &actorId,
                                       const QString &actorName)
{
    if (line.isService || line.qty <= 0)
        return;
    const DateTime now = nowLocal();
    // Read as the item's record reads these two columns.
    const auto itemToRestock = [this](const QString &itemId) -> std::optional<ItemToRestock> {
        sql::RawRows found =
            rows(QStringLiteral("SELECT is_serialized, cost_price FROM inventory WHERE id = ? LIMIT 1"), {itemId});
        const sql::RowFields fields(found.statement());
        if (!found.next())
            return std::nullopt;
        return ItemToRestock{jsonread::flag(fields, {"is_serialized"}), jsonread::number(fields, {"cost_price"})};
    };
    const auto item = itemToRestock(line.id);
    if (line.unitId) {
        // A unit already returned, swapped out or held for repair was taken
        // back by its return.
        // One that names another sale (the phone was sold twice, and the
        // service kept the other sale) stays that sale's.
        const auto unit = getDeviceUnitById(*line.unitId);
        const bool stillSold =
            !unit || (unit->status == DeviceUnitStatus::sold && (!unit->saleId || *unit->saleId == sale.id));
        // A serial written down at the till was never received into stock.
        const bool writtenDownAtTill = !unit
            || scalar(QStringLiteral("SELECT COUNT(*) FROM device_unit_events WHERE unit_id = ? AND kind = 'received'"),
                      {unit->id})
                       .toInt()
                == 0;
        if (item && !item->isSerialized && writtenDownAtTill) {
            // An item stocked by batch: the sale took from the batches and
            // the unit never counted as stock, so the batch is what comes
            // back.
            if (stillSold)
                addBatch(arrivingBatch(line.id, sale.locationId, int(line.qty), line.costPrice, now, now));
            return;
        }
        if (unit && stillSold)
            restockUnit(*line.unitId, line.id, actorId, actorName);
        return;
    }
    if (item) {
        // A serialized item's stock is its units, never a batch.
        if (!item->isSerialized)
            addBatch(arrivingBatch(line.id, sale.locationId, int(line.qty), line.costPrice, now, now));
        return;
    }
    // A combo line took its components (whole pieces, as sellComboItem does).
    const auto stored = sql::firstRecord<Combo>(
        query(QStringLiteral("SELECT * FROM combos WHERE id = ? LIMIT 1"), {line.id}), {"components"});
    if (!stored)
        return;
    const Combo &combo = *stored;
    for (const ComboComponent &component : combo.components) {
        const qint64 pieces = wholePiecesFor(component.qty * double(line.qty));
        if (pieces <= 0)
            continue;
        const auto componentItem = itemToRestock(component.itemId);
        if (!componentItem || componentItem->isSerialized)
            continue;
        addBatch(arrivingBatch(component.itemId, sale.locationId, int(pieces), componentItem->costPrice, now, now));
    }
}

// --- proforma invoices ---

QList<ProformaInvoice> AppDatabase::getProformas(const QString &bizId, int limit)
{
    return sql::records<ProformaInvoice>(
        rows(QStringLiteral("SELECT * FROM proforma_invoices WHERE biz_id = ? ORDER BY created_at DESC LIMIT ?"),
              {bizId, std::max(limit, 0)}),
        {"items"});
}

void AppDatabase::addProforma(const ProformaInvoice &proforma)
{
    Transaction tx(*this);
    insertOrReplace(kProformas, proforma.toJson());
    pushProforma(*this, proforma);
    tx.commit();
}

namespace {

std::optional<ProformaInvoice> storedProforma(StoreSql &sql, const QString &proformaId)
{
    return sql::firstRecord<ProformaInvoice>(
        sql.query(QStringLiteral("SELECT * FROM proforma_invoices WHERE id = ? LIMIT 1"), {proformaId}), {"items"});
}

// The fields of a quotation its form writes; its converted state is not one.
constexpr FieldPatch::Keys kProformaFormKeys = {"customer_name", "customer_phone", "items",
                                               "discount",      "tax_rate",       "valid_until"};

} // namespace

ProformaInvoice AppDatabase::saveProformaEdit(const ProformaInvoice &opened, const ProformaInvoice &edited)
{
    Transaction tx(*this);
    StoreSql sql(*this);
    const std::optional<ProformaInvoice> stored = storedProforma(sql, edited.id);
    if (!stored) {
        addProforma(edited);
        tx.commit();
        return edited;
    }
    if (stored->converted)
        throw AppError(QStringLiteral("This proforma was already converted to a sale, so it can no longer be edited."));
    ProformaInvoice saved = formSave(stored, std::optional<ProformaInvoice>(opened), edited, kProformaFormKeys);
    saved.items = linesSavedOverBy(
        stored->items, opened.items, edited.items, [](const ProformaItem &line) { return line.name; },
        [](const ProformaItem &x, const ProformaItem &y) { return x.qty == y.qty && x.price == y.price; });
    // The service is told the fields the form changed; it keeps the rest,
    // its converted state among them.
    const std::optional<QStringList> changed = background::formPushKeys(
        *this, kProformas, saved.id, proformaPushPayload(*stored), proformaPushPayload(saved));
    insertOrReplace(kProformas, saved.toJson());
    background::push(*this, kProformas, saved.id, proformaPushPayload(saved), &ApiClient::pushProforma,
                     {.formKeys = changed});
    tx.commit();
    return saved;
}

bool AppDatabase::proformaHeldByService(const QString &proformaId)
{
    StoreSql sql(*this);
    const std::optional<ProformaInvoice> stored = storedProforma(sql, proformaId);
    if (!stored)
        return false;
    if (sql.scalar(QStringLiteral("SELECT synced FROM proforma_invoices WHERE id = ?"), {proformaId}).toInt() == 1)
        return true;
    // Unsent, but only what forms changed waits: the service has the rest.
    return background::waitingFormKeys(*this, kProformas, proformaId, proformaPushPayload(*stored)).has_value();
}

QCoro::Task<AppDatabase::ProformaConversionAnswer> AppDatabase::convertProformaAtService(QString proformaId,
                                                                                        QString saleId,
                                                                                        QString proformaRef,
                                                                                        QString requestKey)
{
    try {
        co_await api().perform(apicall::convertProforma(proformaId, saleId, proformaRef), requestKey);
        co_return ProformaConversionAnswer::Converted;
    } catch (const ApiError &error) {
        const std::optional<int> status = error.status();
        if (!error.refusedAsItStands()) {
            qInfo() << "proforma conversion not reached:" << describeSyncError(error);
            co_return ProformaConversionAnswer::NotReached;
        }
        qInfo() << "proforma conversion refused:" << describeSyncError(error);
        // A 400 or 409 is how the service refuses to convert a quotation it
        // holds converted.
        co_return *status == 400 || *status == 409 ? ProformaConversionAnswer::ConvertedAlready
                                                   : ProformaConversionAnswer::Refused;
    } catch (const std::exception &error) {
        // A reply it could not read: whether it was taken is not known.
        qInfo() << "proforma conversion unanswered:" << error.what();
        co_return ProformaConversionAnswer::NotReached;
    }
}

void AppDatabase::markProformaConverted(const QString &proformaId, const QString &saleId, const QString &requestKey,
                                        bool takenByService)
{
    Transaction tx(*this);
    StoreSql sql(*this);
    const std::optional<ProformaInvoice> stored = storedProforma(sql, proformaId);
    if (!stored)
        return;
    ProformaInvoice converted = *stored;
    converted.converted = true;
    converted.convertedSaleId = saleId;
    // A conversion asked of the service first is stored now.
    dropIntent(proformaId);
    if (!proformaHeldByService(proformaId)) {
        // Made here and not at the service yet: no other computer has it.
        exec(QStringLiteral("UPDATE proforma_invoices SET converted = 1, converted_sale_id = ?, synced = 0 "
                            "WHERE id = ?"),
             {saleId, proformaId});
        pushProforma(*this, converted);
        tx.commit();
        return;
    }
    // The service holds it: only its conversion is told, by the call below,
    // and never by a push of the whole row, which could make it active
    // again there. Fields a form's save left waiting keep waiting.
    const std::optional<QStringList> waiting =
        background::waitingFormKeys(*this, kProformas, proformaId, proformaPushPayload(*stored));
    exec(QStringLiteral("UPDATE proforma_invoices SET converted = 1, converted_sale_id = ? WHERE id = ?"),
         {saleId, proformaId});
    if (waiting)
        background::keepFormKeys(*this, kProformas, proformaId, waiting, proformaPushPayload(converted));
    if (!takenByService)
        background::callKeyed(*this, apicall::convertProforma(proformaId, saleId, stored->ref), requestKey,
                              stored->bizId.isEmpty() ? std::nullopt : std::optional<QString>(stored->bizId),
                              {{kProformas, proformaId}});
    tx.commit();
}

// --- services ---

QList<Service> AppDatabase::getServices(const QString &bizId)
{
    return sql::records<Service>(
        query(QStringLiteral("SELECT * FROM services WHERE biz_id = ? ORDER BY name ASC"), {bizId}));
}

void AppDatabase::upsertService(const Service &service)
{
    Transaction tx(*this);
    insertOrReplace(kServices, service.toJson());
    pushService(*this, service);
    tx.commit();
}

Service AppDatabase::saveServiceDetails(const std::optional<Service> &opened, const Service &edited,
                                        ServiceForm form)
{
    Transaction tx(*this);
    const std::optional<Service> stored =
        sql::firstRecord<Service>(query(QStringLiteral("SELECT * FROM services WHERE id = ? LIMIT 1"), {edited.id}));
    const Service service =
        form == ServiceForm::service
            ? formSave(stored, opened, edited, {"name", "emoji", "category", "price", "active"})
            : formSave(stored, opened, edited, {"name", "category", "price"});
    std::optional<QStringList> changed;
    if (stored)
        changed = background::formPushKeys(*this, kServices, service.id, servicePushPayload(*stored),
                                           servicePushPayload(service));
    upsertService(service);
    // The service is told the fields the form changed and keeps the rest:
    // this push replaces the whole one just registered in this transaction.
    if (changed)
        background::push(*this, kServices, service.id, servicePushPayload(service), &ApiClient::pushService,
                         {.formKeys = std::move(changed)});
    tx.commit();
    return service;
}

void AppDatabase::setServiceActive(const QString &serviceId, bool active)
{
    Transaction tx(*this);
    const std::optional<Service> stored =
        sql::firstRecord<Service>(query(QStringLiteral("SELECT * FROM services WHERE id = ? LIMIT 1"), {serviceId}));
    if (!stored)
        return;
    upsertService(stored->copyWith({.active = active}));
    tx.commit();
}
