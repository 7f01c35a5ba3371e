/*
 * Keeps a business's income, expenses, expense heads and suppliers in the local store and passes
 * changes on to the service. A change to a synced record writes the row first and then hands a
 * payload or a call to the background functions; edits, voids and supplier deletions do both
 * inside one transaction. Reads either run on the store's own connection or, for the long ones, on
 * a worker thread through readBooksOffThread, which carries a failure back as text and throws it
 * at the awaiting caller. Refunds that lowered a customer's debt have no expense row, so
 * refundsOffDebts works them out as expense records for the figures.
 */
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"
#include "shared/models/field_patch.h"
#include "shared/models/finance.h"
#include "core/storage/background.h"
#include "core/storage/expense_booking.h"
#include "core/storage/money_books.h"
#include "core/storage/remote_rows.h"
#include "core/storage/store_sql.h"
#include "shared/models/json_read.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Each name serves both as the table to write and as the record kind given to the background
// functions, so the two must stay the same.
const QString kIncome = QStringLiteral("income");
const QString kExpenses = QStringLiteral("expenses");
const QString kSuppliers = QStringLiteral("suppliers");

// The statements that void a row of income or of expenses.
struct MoneyRowVoid
{
    QString read;        // biz_id, amount, description, location_id of the row
    QString markVoided;  // voided_at, then the id
};

// voidMoneyRow reads the columns by position, so both SELECT lists must keep the order biz_id,
// amount, description, location_id.
const MoneyRowVoid kIncomeVoid{
    QStringLiteral("SELECT biz_id, amount, description, location_id FROM income WHERE id = ? LIMIT 1"),
    QStringLiteral("UPDATE income SET voided = 1, voided_at = ? WHERE id = ?")};
const MoneyRowVoid kExpenseVoid{
    QStringLiteral("SELECT biz_id, amount, description, location_id FROM expenses WHERE id = ? LIMIT 1"),
    QStringLiteral("UPDATE expenses SET voided = 1, voided_at = ? WHERE id = ?")};

// Voids one income or expense row: the row keeps its push state, the void
// is audited with the row's own business, description and location, and the
// service hears of it once the change is committed. An id with no row here
// changes nothing and is not sent: there is nothing of ours to void.
void voidMoneyRow(AppDatabase &db, const MoneyRowVoid &statements, const QString &id, const QString &actorId,
                  const QString &actorName, const QString &action, const QString &detailPrefix,
                  const QString &entityType, const ApiCall &tellService)
{
    Transaction tx(db);
    QString bizId, description;
    double amount = 0;
    std::optional<QString> location;
    {
        // The block ends the life of the read statement before the UPDATE below touches the same
        // row; what is needed later is copied out into the variables above.
        sql::RawRows row = StoreSql(db).rows(statements.read, {id});
        if (!row.next())
            return;
        sqlite3_stmt *columns = row.statement();
        // Text as a row map reads it: a NULL business or description is a
        // null text, a location only when it is text.
        bizId = sqlite_direct::columnText(columns, 0);
        // SQLite gives 0.0 for a NULL amount, so the audit text then shows a zero amount instead
        // of the void failing.
        amount = sqlite3_column_double(columns, 1);
        description = sqlite_direct::columnText(columns, 2);
        if (sqlite3_column_type(columns, 3) == SQLITE_TEXT)
            location = sqlite_direct::columnText(columns, 3);
    }
    StoreSql(db).exec(statements.markVoided, {nowLocal().toIso(), id});
    db.addAuditLog(action, actorId, actorName, bizId, detailPrefix + formatNaira(amount), entityType, description,
                   location);
    // Handed over before the commit, so the call belongs to the same transaction as the void and
    // its audit entry.
    background::call(db, tellService, bizId);
    tx.commit();
}

// Has no test on voided, so voided expenses are included. Both the direct and the off-thread read
// use this text, which keeps their results alike. Both ends of the window are inclusive.
const QString kAllExpensesInWindow = QStringLiteral(
    "SELECT * FROM expenses WHERE biz_id = ? AND date >= ? AND date <= ? ORDER BY date DESC");

// What a read of the books on a worker hands back: the value, or why it
// could not be read (an exception does not cross the thread as itself).
template<typename T>
struct BooksRead
{
    // Value-initialised, so a read that fails still leaves a defined value beside its error.
    T value{};
    std::optional<QString> error;
};

// Runs `read` on a read-only connection of its own on a worker thread and
// gives its value back here, or throws its error here.
template<typename T>
QCoro::Task<T> readBooksOffThread(QString filePath, QString what, std::function<T(const QSqlDatabase &)> read)
{
    // The job owns its path, label and reader by moving them in, so it needs nothing from this
    // coroutine's frame while it runs on the worker. It returns the value and the error together
    // in one BooksRead.
    std::function<BooksRead<T>()> job = [filePath = std::move(filePath), what = std::move(what),
                                         read = std::move(read)] {
        BooksRead<T> out;
        // The reader runs inside this call and writes into out by reference, which is fine because
        // out outlives the call. The connection is opened for this job, as a QSqlDatabase
        // connection may be used only in the thread that created it.
        out.error = sql::readOnOwnConnection(filePath, what, [&out, &read](const QSqlDatabase &db) {
            out.value = read(db);
        });
        return out;
    };
    QFuture<BooksRead<T>> future = QtConcurrent::run(std::move(job));
    // The coroutine is suspended here without blocking its thread. The error must be looked at
    // before the value, which is only a default one when the read failed.
    BooksRead<T> done = co_await future;
    if (done.error)
        throw std::runtime_error(done.error->toStdString());
    co_return std::move(done.value);
}

} // namespace

// Returns at most the 50,000 newest rows that are not voided; the overload with a window has no
// such cap.
QList<IncomeRecord> AppDatabase::getIncome(const QString &bizId)
{
    return sql::records<IncomeRecord>(query(
        QStringLiteral("SELECT * FROM income WHERE biz_id = ? AND voided = 0 ORDER BY date DESC LIMIT 50000"),
        {bizId}));
}

// The lambda holds its own copy of the record, so the payload does not depend on the caller's
// reference staying alive.
void AppDatabase::addIncome(const IncomeRecord &record)
{
    insert(kIncome, record.toJson());
    background::pushRecord(*this, kIncome, record.id, [record] { return incomePushPayload(record); },
                           &ApiClient::pushIncome);
}

// Differs from addIncome in two ways: the push names the customer payment it has to come after,
// and the payload is made from the stored row instead of the record passed in.
void AppDatabase::addIncomeOfPayment(const IncomeRecord &record, const QString &paymentId)
{
    insert(kIncome, record.toJson());
    background::pushRecord(
        *this, kIncome, record.id,
        [this, record] {
            // Read when the payload is asked for, so changes made to the row since the insert go
            // along. If the row is gone, the record as first inserted is used.
            const std::optional<QJsonObject> row =
                selectOne(QStringLiteral("SELECT * FROM income WHERE id = ? LIMIT 1"), {record.id});
            return incomePushPayload(row ? IncomeRecord::fromJson(*row) : record);
        },
        &ApiClient::pushIncome, {.after = {{QStringLiteral("customer_payments"), paymentId}}});
}

// The whole void, from the missing-row check to the audit entry, is done by voidMoneyRow; only the
// statements, the wording and the service call differ from voidExpense.
void AppDatabase::voidIncome(const QString &id, const QString &actorId, const QString &actorName)
{
    voidMoneyRow(*this, kIncomeVoid, id, actorId, actorName, QStringLiteral("income_void"),
                 QStringLiteral("Voided income of "), QStringLiteral("income"), apicall::voidIncome(id));
}

QList<ExpenseRecord> AppDatabase::getExpenses(const QString &bizId)
{
    return sql::records<ExpenseRecord>(query(
        QStringLiteral("SELECT * FROM expenses WHERE biz_id = ? AND voided = 0 ORDER BY date DESC LIMIT 50000"),
        {bizId}));
}

// Dates are compared as ISO text, so the window works on the form that toIso writes. A row dated
// exactly from or exactly to is included.
QList<IncomeRecord> AppDatabase::getIncome(const QString &bizId, const DateTime &from, const DateTime &to)
{
    return sql::records<IncomeRecord>(query(QStringLiteral("SELECT * FROM income WHERE biz_id = ? AND voided = 0 "
                                                           "AND date >= ? AND date <= ? ORDER BY date DESC"),
                                            {bizId, from.toIso(), to.toIso()}));
}

QList<ExpenseRecord> AppDatabase::getExpenses(const QString &bizId, const DateTime &from, const DateTime &to)
{
    return sql::records<ExpenseRecord>(query(QStringLiteral("SELECT * FROM expenses WHERE biz_id = ? AND voided = 0 "
                                                            "AND date >= ? AND date <= ? ORDER BY date DESC"),
                                             {bizId, from.toIso(), to.toIso()}));
}

// Unlike getExpenses, this keeps voided rows, so a caller that adds up amounts must look at the
// voided flag itself.
QList<ExpenseRecord> AppDatabase::getAllExpenses(const QString &bizId)
{
    return sql::records<ExpenseRecord>(
        query(QStringLiteral("SELECT * FROM expenses WHERE biz_id = ? ORDER BY date DESC LIMIT 50000"), {bizId}));
}

QList<ExpenseRecord> AppDatabase::getAllExpenses(const QString &bizId, const DateTime &from, const DateTime &to)
{
    return sql::records<ExpenseRecord>(query(kAllExpensesInWindow, {bizId, from.toIso(), to.toIso()}));
}

// Voided expenses count as well. The query stops at the first row found, so the answer does not
// need the list to be loaded.
bool AppDatabase::hasExpenses(const QString &bizId)
{
    return StoreSql(*this)
        .selectOne(QStringLiteral("SELECT 1 AS found FROM expenses WHERE biz_id = ? LIMIT 1"), {bizId})
        .has_value();
}

// The arguments are taken by value because a coroutine can outlive the caller's variables; the
// reader copies them once more for the worker.
QCoro::Task<QList<ExpenseRecord>> AppDatabase::getAllExpensesOffThread(QString bizId, DateTime from, DateTime to)
{
    db(); // the file exists and its schema is current before a reader opens it
    std::function<QList<ExpenseRecord>(const QSqlDatabase &)> read = [bizId, from, to](const QSqlDatabase &db) {
        return sql::records<ExpenseRecord>(sql::readRows(db, kAllExpensesInWindow, {bizId, from.toIso(), to.toIso()}));
    };
    co_return co_await readBooksOffThread(filePath(), QStringLiteral("the expenses"), std::move(read));
}

// Gives one expense record for each return whose refund came at least partly off a customer's
// debt, newest first. The records exist only in memory and have no row in expenses. The split
// itself is made by refundOffDebt, which gets the two lookups below as callbacks, so the same rule
// can be fed from the connection passed in, including a worker's.
QList<ExpenseRecord> refundsOffDebts(const QSqlDatabase &db, const QString &bizId,
                                     const QList<DeviceReturn> &deviceReturns,
                                     const QList<ProductReturn> &productReturns)
{
    // A sale stands only if it exists, is not voided and has a customer, since without a customer
    // there is no debt to lower. The location stays unset when the sale has none or does not
    // stand.
    const auto saleOf = [&db](const QString &saleId) {
        RefundedSale sale;
        QSqlQuery found = sql::exec(db,
                                    QStringLiteral("SELECT location_id FROM sales WHERE id = ? AND voided = 0 "
                                                   "AND customer_id IS NOT NULL LIMIT 1"),
                                    {saleId});
        sale.stands = found.next();
        if (sale.stands && !found.value(0).isNull())
            sale.locationId = found.value(0).toString();
        return sale;
    };
    // An expense that does not exist means nothing was paid out, hence 0 instead of an error.
    const auto paidBack = [&db](const QString &expenseId) {
        QSqlQuery found = sql::exec(db, QStringLiteral("SELECT amount FROM expenses WHERE id = ?"), {expenseId});
        return found.next() ? found.value(0).toDouble() : 0.0;
    };
    QList<ExpenseRecord> out;
    const auto add = [&](const QString &returnId, const std::optional<QString> &saleId, double refund,
                         const DateTime &at) {
        // Passed by reference for refundOffDebt to fill in, so the location below is that of the
        // original sale and not one taken from the return.
        RefundedSale sale;
        const double offDebt = refundOffDebt(returnId, saleId, refund, saleOf, paidBack, sale);
        // A refund with no part taken off the debt adds no record, which keeps zero lines out of
        // the figures.
        if (offDebt <= 0)
            return;
        ExpenseRecord taken;
        taken.bizId = bizId;
        taken.locationId = sale.locationId;
        taken.description = QStringLiteral("Refund taken off a customer's debt");
        taken.category = ExpenseRecord::categoryCustomerRefunds;
        taken.amount = offDebt;
        // The return's own time is used for both dates, so the amount falls in the period of the
        // return and not in that of the sale.
        taken.date = at;
        taken.createdAt = at;
        out.append(taken);
    };
    for (const DeviceReturn &ret : deviceReturns)
        add(ret.id, ret.originalSaleId, ret.refundAmount, ret.createdAt);
    for (const ProductReturn &ret : productReturns)
        add(ret.id, ret.originalSaleId, ret.refundAmount, ret.createdAt);
    // The device returns come before the product returns in out, so the joined list has to be
    // sorted again. The sort is stable: on equal dates a device return stays ahead of a product
    // return.
    std::stable_sort(out.begin(), out.end(),
                     [](const ExpenseRecord &a, const ExpenseRecord &b) { return a.date > b.date; });
    return out;
}

// Reads everything the books of one window need over a single worker connection. Income and
// expenses leave out voided rows, and all five queries share the same three arguments in the same
// order: business, from, to.
QCoro::Task<MoneyBooks> AppDatabase::getMoneyBooksOffThread(QString bizId, DateTime from, DateTime to)
{
    // Called for its effect, as in getAllExpensesOffThread: the file must exist with a current
    // schema before the worker opens it.
    db();
    std::function<MoneyBooks(const QSqlDatabase &)> read = [bizId, from, to](const QSqlDatabase &db) {
        const QVariantList window{bizId, from.toIso(), to.toIso()};
        MoneyBooks books;
        books.income = sql::records<IncomeRecord>(sql::readRows(
            db, QStringLiteral("SELECT * FROM income WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? "
                               "ORDER BY date DESC"),
            window));
        books.expenses = sql::records<ExpenseRecord>(sql::readRows(
            db, QStringLiteral("SELECT * FROM expenses WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? "
                               "ORDER BY date DESC"),
            window));
        books.posTransactions = sql::records<POSTransaction>(sql::readRows(
            db, QStringLiteral("SELECT * FROM pos_transactions WHERE biz_id = ? AND created_at >= ? "
                               "AND created_at <= ? ORDER BY created_at DESC"),
            window));
        books.productReturns = sql::records<ProductReturn>(sql::readRows(
            db, QStringLiteral("SELECT * FROM product_returns WHERE biz_id = ? AND created_at >= ? "
                               "AND created_at <= ? ORDER BY created_at DESC"),
            window));
        // The business is found by way of the returned unit and its inventory item. These are
        // inner joins, so a return whose unit or item row is gone does not appear.
        books.deviceReturns = sql::records<DeviceReturn>(sql::readRows(
            db, QStringLiteral("SELECT r.* FROM device_returns r JOIN device_units u ON u.id = r.original_unit_id "
                               "JOIN inventory i ON i.id = u.item_id WHERE i.biz_id = ? AND r.created_at >= ? "
                               "AND r.created_at <= ? ORDER BY r.created_at DESC"),
            window));
        // Has to follow the two return lists, which it works from. The result is kept in a list of
        // its own and not mixed into books.expenses, so a caller must add it to count these
        // refunds.
        books.refundsOffDebts = refundsOffDebts(db, bizId, books.deviceReturns, books.productReturns);
        return books;
    };
    co_return co_await readBooksOffThread(filePath(), QStringLiteral("the books"), std::move(read));
}

// The payload is built at once from the record passed in, not later from the stored row as in
// addIncomeOfPayment.
void AppDatabase::addExpense(const ExpenseRecord &record, std::function<void(bool)> onSynced)
{
    insert(kExpenses, record.toJson());
    // A form that waits for the outcome is told after the row was marked
    // synced (or left pending when the push failed).
    background::push(*this, kExpenses, record.id, expensePushPayload(record), &ApiClient::pushExpense,
                     {.onOutcome = std::move(onSynced)});
}

// Works with three states of one expense: opened is what the form first showed, stored is what the
// table holds now, and edited is what the user submitted. An unknown id is ignored, while a voided
// expense throws an AppError before anything is written.
void AppDatabase::updateExpense(const std::optional<ExpenseRecord> &opened, const ExpenseRecord &edited,
                                const QString &actorId, const QString &actorName)
{
    // Opened before the read, so the voided check, the merge and the update all belong to one
    // transaction.
    Transaction tx(*this);
    const auto stored = StoreSql(*this).selectOne(QStringLiteral("SELECT * FROM expenses WHERE id = ? LIMIT 1"),
                                                  {edited.id});
    if (!stored)
        return;
    const ExpenseRecord before = ExpenseRecord::fromJson(*stored);
    // Voided (here, or on another computer and pulled since the form
    // opened): an edit would count it again.
    if (before.voided)
        throw AppError(QStringLiteral("This expense was voided, so it can no longer be edited."));
    // Only the four named fields are open to the form. The stored row is passed as the base, so a
    // change made elsewhere since the form opened is taken into account.
    const ExpenseRecord record = formSave(std::optional<ExpenseRecord>(before), opened, edited,
                                          {"description", "category", "amount", "date"});
    // Compares the payloads of the row before and after the edit. It is called before the UPDATE,
    // while the row still has its old synced value; the result is used by keepFormKeys at the end.
    std::optional<QStringList> changed =
        background::formPushKeys(*this, kExpenses, record.id, expensePushPayload(before), expensePushPayload(record));
    // Writes just the form's fields and sets synced to 0, so the row counts as waiting to be sent.
    // Business, location and the void columns are left as they are.
    exec(QStringLiteral("UPDATE expenses SET description = ?, category = ?, amount = ?, date = ?, synced = 0 "
                        "WHERE id = ?"),
         {record.description, record.category, record.amount, record.date.toIso(), record.id});
    const QString category = stored->value(QStringLiteral("category")).toString();
    // Only expenses that the system booked itself are audited on edit. The stored category
    // decides, so moving such an expense to another category does not avoid the entry.
    if (ExpenseRecord::bookedBySystem(category)) {
        // This is the old amount, and it hides the record named before in the outer scope. For a
        // change from 500 to 300 the detail has both amounts; if the amount is unchanged, it has
        // only the old one.
        const double before = stored->value(QStringLiteral("amount")).toDouble();
        QString detail = QStringLiteral("Edited ") + category + QStringLiteral(" expense of ") + formatNaira(before);
        if (record.amount != before)
            detail += QStringLiteral(" to ") + formatNaira(record.amount);
        if (record.category != category)
            detail += QStringLiteral(", now under ") + record.category;
        const QJsonValue location = stored->value(QStringLiteral("location_id"));
        addAuditLog(QStringLiteral("expense_edit"), actorId, actorName,
                    stored->value(QStringLiteral("biz_id")).toString(), detail, QStringLiteral("expense"),
                    record.description,
                    location.isString() ? std::optional<QString>(location.toString()) : std::nullopt);
    }
    // The retry queue tells the service the fields the form changed, and
    // it keeps the rest (a void made meanwhile among them); an expense it
    // does not hold yet goes whole.
    background::keepFormKeys(*this, kExpenses, record.id, changed, expensePushPayload(record));
    tx.commit();
}

void AppDatabase::voidExpense(const QString &id, const QString &actorId, const QString &actorName)
{
    voidMoneyRow(*this, kExpenseVoid, id, actorId, actorName, QStringLiteral("expense_void"),
                 QStringLiteral("Voided expense of "), QStringLiteral("expense"), apicall::voidExpense(id));
}

// Closes an edit of an expense that the service holds as voided. held is the service's copy: it
// replaces the local row, the row is made voided, and a refused entry is left in pending_calls
// that says what was undone.
void AppDatabase::settleRefusedExpenseEdit(const QString &expenseId, const QJsonObject &held)
{
    Transaction tx(*this);
    StoreSql sql(*this);
    const std::optional<QJsonObject> stored =
        sql.selectOne(QStringLiteral("SELECT * FROM expenses WHERE id = ? LIMIT 1"), {expenseId});
    if (!stored)
        return;
    // Taken before the service's copy is written over the row, because the message below needs the
    // amount and description that the user had entered.
    const ExpenseRecord edited = ExpenseRecord::fromJson(*stored);
    // The service's copy goes over the edit: nothing of it waits any more.
    background::keepFormKeys(*this, kExpenses, expenseId, std::nullopt, {});
    markSynced(kExpenses, expenseId);
    remote_rows::Context context;
    context.bizId = edited.bizId;
    remote_rows::write(sql, remote_rows::expense(held, context), context);
    // Makes the row voided whatever the copy said. COALESCE keeps a void time that is already
    // there and puts in the current time only when there is none.
    exec(QStringLiteral("UPDATE expenses SET voided = 1, voided_at = COALESCE(voided_at, ?) WHERE id = ?"),
         {nowLocal().toIso(), expenseId});
    // Read back after the writes, so the message quotes the amount that really stands in the
    // table; the earlier row is used if this read finds nothing.
    const ExpenseRecord kept = ExpenseRecord::fromJson(
        sql.selectOne(QStringLiteral("SELECT * FROM expenses WHERE id = ? LIMIT 1"), {expenseId}).value_or(*stored));

    // A blank description would leave empty quotes in the message, so the category takes its
    // place.
    const QString name = edited.description.trimmed().isEmpty() ? edited.category : edited.description.trimmed();
    // The arrow runs from the amount that stays to the one that was undone: if the service holds
    // 500 and the edit said 700, it reads 500 → 700. With equal amounts, some other field was
    // edited.
    const QString change = edited.amount != kept.amount
                               ? formatNaira(kept.amount) + QStringLiteral(" → ") + formatNaira(edited.amount)
                               : QStringLiteral("its details");
    const QString why = QStringLiteral("Expense \"%1\" was voided on another computer, so it can no longer be "
                                       "edited: the edit made here (%2) was undone, and it stays voided at %3.")
                            .arg(name, change, formatNaira(kept.amount));
    const DateTime now = nowLocal();
    // The entry starts out with one attempt and refused_at already set, so it is stored as a
    // refused call and not as a fresh one. The explanation goes in last_error, and the body has
    // only the expense id, not the edited values.
    exec(QStringLiteral("INSERT INTO pending_calls (biz_id, kind, method, path, body, label, attempts, last_error, "
                        "created_at, request_id, refused_at) VALUES (?, 'expense_edit', 'POST', ?, ?, ?, 1, ?, ?, ?, ?)"),
         {edited.bizId, QStringLiteral("/api/finance/expenses/"),
          QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), expenseId}}).toJson(QJsonDocument::Compact)),
          QStringLiteral("expense edit"), why, now.toIso(), generateId(), now.toIso()});
    tx.commit();
}

QList<ExpenseHead> AppDatabase::getExpenseHeads(const QString &bizId)
{
    return sql::records<ExpenseHead>(
        query(QStringLiteral("SELECT * FROM expense_heads WHERE biz_id = ? ORDER BY name ASC"), {bizId}));
}

// Expense heads are written only to the local store here; unlike suppliers, nothing is pushed. A
// head with an id already in use replaces the old row.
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

// Pushes the whole supplier with no list of changed fields, so it suits callers that hold a
// complete, current record. For saving a form, use saveSupplierDetails.
void AppDatabase::upsertSupplier(const Supplier &supplier)
{
    insertOrReplace(kSuppliers, supplier.toJson());
    background::push(*this, kSuppliers, supplier.id, supplierPushPayload(supplier), &ApiClient::pushSupplier);
}

// Merges the form's fields into the stored supplier and returns the record as saved, which can
// differ from edited; callers should go on with the returned one.
Supplier AppDatabase::saveSupplierDetails(const std::optional<Supplier> &opened, const Supplier &edited)
{
    Transaction tx(*this);
    const std::optional<Supplier> stored =
        sql::firstRecord<Supplier>(query(QStringLiteral("SELECT * FROM suppliers WHERE id = ? LIMIT 1"), {edited.id}));
    // The last order belongs to the deliveries.
    const Supplier supplier = formSave(stored, opened, edited, {"name", "contact", "phone", "items", "note"});
    // The service is told the fields the form changed and keeps the rest.
    std::optional<QStringList> changed;
    // A new supplier has no earlier payload to compare with, so changed stays unset and the push
    // carries no field list.
    if (stored)
        changed = background::formPushKeys(*this, kSuppliers, supplier.id, supplierPushPayload(*stored),
                                           supplierPushPayload(supplier));
    insertOrReplace(kSuppliers, supplier.toJson());
    background::push(*this, kSuppliers, supplier.id, supplierPushPayload(supplier), &ApiClient::pushSupplier,
                     {.formKeys = std::move(changed)});
    tx.commit();
    return supplier;
}

// Reads the row again inside the transaction and alters only lastOrder, so the other fields
// written back are the current ones. An unknown supplier is ignored.
void AppDatabase::markSupplierOrdered(const QString &supplierId, const DateTime &when)
{
    Transaction tx(*this);
    std::optional<Supplier> stored =
        sql::firstRecord<Supplier>(query(QStringLiteral("SELECT * FROM suppliers WHERE id = ? LIMIT 1"), {supplierId}));
    if (!stored)
        return;
    stored->lastOrder = when;
    upsertSupplier(*stored);
    tx.commit();
}

void AppDatabase::deleteSupplier(const QString &id)
{
    Transaction tx(*this);
    exec(QStringLiteral("DELETE FROM suppliers WHERE id = ?"), {id});
    // Sent even if no row was deleted here, unlike a void, which stops when the id is unknown.
    background::call(*this, apicall::deleteSupplier(id));
    tx.commit();
}
