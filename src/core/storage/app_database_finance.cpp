#include "core/api/api_client.h"
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/storage/sql_query.h"
#include "shared/models/finance.h"
#include "core/storage/background.h"
#include "core/storage/store_sql.h"
#include "shared/models/json_read.h"
#include "shared/utils/helpers.h"

namespace {

const QString kIncome = QStringLiteral("income");
const QString kExpenses = QStringLiteral("expenses");
const QString kSuppliers = QStringLiteral("suppliers");

// Income and expenses go to the service with the same six keys; the business
// comes from the token and the void state travels by its own call.
template <typename Entry>
QJsonObject moneyPushPayload(const Entry &entry)
{
    return {
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("location"), jsonwrite::optString(entry.locationId)},
        {QStringLiteral("description"), entry.description},
        {QStringLiteral("category"), entry.category},
        {QStringLiteral("amount"), entry.amount},
        {QStringLiteral("date"), entry.date.toIso()},
    };
}

// Contact, phone, items and note are left out when the supplier has none;
// the last order date is always sent, as null when there was none.
QJsonObject supplierPushPayload(const Supplier &supplier)
{
    QJsonObject payload{
        {QStringLiteral("id"), supplier.id},
        {QStringLiteral("name"), supplier.name},
    };
    const std::pair<const char *, const std::optional<QString> *> optional[] = {
        {"contact", &supplier.contact},
        {"phone", &supplier.phone},
        {"items", &supplier.items},
        {"note", &supplier.note},
    };
    for (const auto &[key, value] : optional) {
        if (*value)
            payload.insert(QLatin1String(key), **value);
    }
    payload.insert(QStringLiteral("last_order"), jsonwrite::optDateTime(supplier.lastOrder));
    return payload;
}

// Voids one income or expense row: the row keeps its push state, the void
// is audited with the row's own business, description and location, and the
// service hears of it once the change is committed. An id with no row here
// changes nothing and is not sent: there is nothing of ours to void.
void voidMoneyRow(AppDatabase &db, const QString &table, const QString &id, const QString &actorId,
                  const QString &actorName, const QString &action, const QString &detailPrefix,
                  const QString &entityType, background::TaskFactory tellService)
{
    Transaction tx(db);
    const auto row = StoreSql(db).selectOne(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(table), {id});
    if (!row)
        return;
    StoreSql(db).exec(QStringLiteral("UPDATE %1 SET voided = 1, voided_at = ? WHERE id = ?").arg(table),
            {nowLocal().toIso(), id});
    const QJsonValue location = row->value(QStringLiteral("location_id"));
    db.addAuditLog(action, actorId, actorName, row->value(QStringLiteral("biz_id")).toString(),
                   detailPrefix + formatNaira(row->value(QStringLiteral("amount")).toDouble()), entityType,
                   row->value(QStringLiteral("description")).toString(),
                   location.isString() ? std::optional<QString>(location.toString()) : std::nullopt);
    background::call(db, std::move(tellService));
    tx.commit();
}

} // namespace

QList<IncomeRecord> AppDatabase::getIncome(const QString &bizId)
{
    return sql::records<IncomeRecord>(query(
        QStringLiteral("SELECT * FROM income WHERE biz_id = ? AND voided = 0 ORDER BY date DESC LIMIT 50000"),
        {bizId}));
}

void AppDatabase::addIncome(const IncomeRecord &record)
{
    insert(kIncome, record.toJson());
    ApiClient *client = &api();
    const QJsonObject payload = moneyPushPayload(record);
    background::push(*this, kIncome, record.id, [client, payload] { return client->pushIncome(payload); });
}

void AppDatabase::voidIncome(const QString &id, const QString &actorId, const QString &actorName)
{
    ApiClient *client = &api();
    voidMoneyRow(*this, kIncome, id, actorId, actorName, QStringLiteral("income_void"),
                 QStringLiteral("Voided income of "), QStringLiteral("income"),
                 [client, id] { return client->voidIncome(id); });
}

QList<ExpenseRecord> AppDatabase::getExpenses(const QString &bizId)
{
    return sql::records<ExpenseRecord>(query(
        QStringLiteral("SELECT * FROM expenses WHERE biz_id = ? AND voided = 0 ORDER BY date DESC LIMIT 50000"),
        {bizId}));
}

QList<ExpenseRecord> AppDatabase::getAllExpenses(const QString &bizId)
{
    return sql::records<ExpenseRecord>(
        query(QStringLiteral("SELECT * FROM expenses WHERE biz_id = ? ORDER BY date DESC LIMIT 50000"), {bizId}));
}

void AppDatabase::addExpense(const ExpenseRecord &record, std::function<void(bool)> onSynced)
{
    insert(kExpenses, record.toJson());
    ApiClient *client = &api();
    const QJsonObject payload = moneyPushPayload(record);
    // A form that waits for the outcome is told after the row was marked
    // synced (or left pending when the push failed).
    background::push(*this, kExpenses, record.id, [client, payload] { return client->pushExpense(payload); },
                     {.onOutcome = std::move(onSynced)});
}

void AppDatabase::updateExpense(const ExpenseRecord &record)
{
    exec(QStringLiteral("UPDATE expenses SET description = ?, category = ?, amount = ?, date = ?, synced = 0 "
                        "WHERE id = ?"),
         {record.description, record.category, record.amount, record.date.toIso(), record.id});
}

void AppDatabase::voidExpense(const QString &id, const QString &actorId, const QString &actorName)
{
    ApiClient *client = &api();
    voidMoneyRow(*this, kExpenses, id, actorId, actorName, QStringLiteral("expense_void"),
                 QStringLiteral("Voided expense of "), QStringLiteral("expense"),
                 [client, id] { return client->voidExpense(id); });
}

QList<ExpenseHead> AppDatabase::getExpenseHeads(const QString &bizId)
{
    return sql::records<ExpenseHead>(
        query(QStringLiteral("SELECT * FROM expense_heads WHERE biz_id = ? ORDER BY name ASC"), {bizId}));
}

void AppDatabase::addExpenseHead(const ExpenseHead &head)
{
    insertOrReplace(QStringLiteral("expense_heads"), head.toJson());
}

void AppDatabase::deleteExpenseHead(const QString &id)
{
    exec(QStringLiteral("DELETE FROM expense_heads WHERE id = ?"), {id});
}

QList<Supplier> AppDatabase::getSuppliers(const QString &bizId)
{
    return sql::records<Supplier>(
        query(QStringLiteral("SELECT * FROM suppliers WHERE biz_id = ? ORDER BY name ASC"), {bizId}));
}

void AppDatabase::upsertSupplier(const Supplier &supplier)
{
    insertOrReplace(kSuppliers, supplier.toJson());
    ApiClient *client = &api();
    const QJsonObject payload = supplierPushPayload(supplier);
    background::push(*this, kSuppliers, supplier.id, [client, payload] { return client->pushSupplier(payload); });
}

void AppDatabase::deleteSupplier(const QString &id)
{
    exec(QStringLiteral("DELETE FROM suppliers WHERE id = ?"), {id});
    ApiClient *client = &api();
    background::call(*this, [client, id] { return client->deleteSupplierRemote(id); });
}
