#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/device_settings.h"
#include "core/storage/payment_push.h"
#include "core/storage/remote_rows.h"
#include "core/storage/service_intents.h"
#include "core/storage/store_sql.h"
#include "core/storage/sync_runs.h"
#include "core/storage/transaction.h"
#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"
#include "shared/models/customer.h"
#include "shared/models/field_patch.h"
#include "shared/models/finance.h"
#include "core/storage/sync_state.h"
#include "core/storage/background.h"
#include "shared/utils/app_error.h"
#include "shared/models/json_read.h"
#include "shared/utils/helpers.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

const QString kCustomers = QStringLiteral("customers");
const QString kCredits = QStringLiteral("customer_credits");
const QString kInvoices = QStringLiteral("invoices");
const QString kPayments = QStringLiteral("customer_payments");

QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalTime(const std::optional<DateTime> &value)
{
    return value ? QVariant(value->toIso()) : QVariant();
}

using RowRef = std::pair<QString, QString>; // table, id

// A credit or a payment also changes rows the service updates from the same
// call (the customer's balance, what was paid on the invoice): the push marks
// those too, each only when it did not change while the call was in flight.
// The status an invoice's figures give: settled when what was paid covers
// the total; a total brought to 0 with nothing paid is void.
QString statusAfterReduction(double total, double paid)
{
    if (paid >= total)
        return paid != 0 ? Invoice::statusPaid : Invoice::statusVoided;
    return paid > 0 ? Invoice::statusPartial : Invoice::statusUnpaid;
}

QString statusAfterPayment(double total, double paid)
{
    if (paid > 0)
        return paid >= total ? Invoice::statusPaid : Invoice::statusPartial;
    return Invoice::statusUnpaid;
}

// The service's sentence when it refused a request as it stands (a 4xx
// other than an expired session, a time-out or a rate limit, and not an
// answer that it holds the payment already); none for a failure a retry
// may mend.
std::optional<QString> refusalOf(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiError *>(&error);
    if (!api || !api->status() || background::alreadyDelivered(error))
        return std::nullopt;
    const int status = *api->status();
    if (status < 400 || status >= 500 || status == 401 || status == 408 || status == 429)
        return std::nullopt;
    const QJsonValue detail = api->body().toObject().value(QLatin1String("detail"));
    if (detail.isString() && !detail.toString().trimmed().isEmpty())
        return detail.toString().trimmed();
    return api->message();
}

// The payments the service holds on invoice `invoiceId` among `objects`
// (its list of payments), as it says them: amount, staff name and time.
QList<CustomerPayment> paymentsOnInvoice(const QList<QJsonObject> &objects, const QString &invoiceId,
                                         const DateTime &undated)
{
    QList<CustomerPayment> found;
    for (const QJsonObject &object : objects) {
        if (jsonread::textOf(object, {"invoice", "invoice_id"}) != invoiceId)
            continue;
        CustomerPayment payment;
        payment.id = jsonread::textOf(object, {"id"});
        payment.customerId = jsonread::textOf(object, {"customer", "customer_id"});
        payment.invoiceId = invoiceId;
        payment.amount = jsonread::number(object, {"amount"});
        payment.mode = jsonread::string(object, {"mode"}, QStringLiteral("cash"));
        payment.staffName = jsonread::optString(object, {"staff_name"});
        payment.createdAt = jsonread::optDateTime(object, {"created_at"}).value_or(undated);
        found << payment;
    }
    return found;
}

// What the service holds now of a payment it refused: the customer, the
// invoice and the invoice's payments since it was opened. What cannot be
// read stays empty.
QCoro::Task<PaymentRefusal> readAtRefusal(ApiClient &client, QString customerId, QString invoiceId, QString reason)
{
    PaymentRefusal refusal;
    refusal.reason = std::move(reason);
    try {
        refusal.customer = co_await client.fetchCustomer(customerId);
        if (!invoiceId.isEmpty()) {
            QJsonObject invoice = co_await client.fetchInvoice(invoiceId);
            const std::optional<DateTime> opened = jsonread::optDateTime(invoice, {"created_at"});
            const QList<QJsonObject> payments = co_await client.fetchCustomerPayments(opened);
            refusal.paidThere = paymentsOnInvoice(payments, invoiceId, opened.value_or(nowLocal()));
            refusal.invoice = std::move(invoice);
        }
    } catch (const std::exception &error) {
        qInfo() << "the service's figures were not read after a refused payment:" << error.what();
        refusal.customer = {};
        refusal.invoice = {};
        refusal.paidThere.clear();
    }
    co_return refusal;
}

// Sends the payment; a refusal as it stands is kept in `refused`, with what
// the service holds then, and ends the send as answered, so that the
// payment is settled rather than sent again.
QCoro::Task<> sendPayment(ApiClient &client, QString customerId, QJsonObject payload,
                          std::shared_ptr<std::optional<PaymentRefusal>> refused)
{
    const QString invoiceId = payload.value(QLatin1String("invoice_id")).toString();
    std::optional<QString> reason;
    try {
        co_await client.pushCustomerPayment(customerId, std::move(payload));
    } catch (const std::exception &error) {
        reason = refusalOf(error);
        if (!reason)
            throw;
    }
    if (reason)
        *refused = co_await readAtRefusal(client, customerId, invoiceId, *reason);
}

// The service writes amounts as decimals ("This payment of 10500.00 is
// more than the 0.00 still owed", or "10,500.00"): each is given in naira
// ("₦10,500", "₦0") for the sentence shown.
QString nairaAmountsIn(const QString &text)
{
    static const QRegularExpression amount(
        QStringLiteral("(?<![\\d.,₦])(?:\\d{1,3}(?:,\\d{3})+|\\d+)\\.\\d{2}(?![\\d])"));
    QString out;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = amount.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        out += text.mid(at, found.capturedStart() - at);
        out += formatNaira(found.captured().remove(u',').toDouble());
        at = found.capturedEnd();
    }
    out += text.mid(at);
    return out;
}

// The id of the income a payment booked: its linked id, when its id has
// one (a payment recorded by an older build booked it under an id of its own).
std::optional<QString> linkedIncomeId(const QString &paymentId)
{
    try {
        return deriveRelatedId(paymentId);
    } catch (const std::out_of_range &) {
        return std::nullopt;
    }
}

// The payment's income under its linked id.
IncomeRecord linkedIncome(const CustomerPayment &payment, IncomeRecord income)
{
    if (const std::optional<QString> linked = linkedIncomeId(payment.id))
        income.id = *linked;
    return income;
}

} // namespace

PaymentPush paymentPush(AppDatabase &database, const QString &customerId, const QString &paymentId)
{
    auto refused = std::make_shared<std::optional<PaymentRefusal>>();
    PaymentPush push;
    push.send = [customerId, refused](ApiClient &client, QJsonObject payload) {
        return sendPayment(client, customerId, std::move(payload), refused);
    };
    // Told once the push has ended and, for an answer, its rows were marked:
    // the store is still there then.
    AppDatabase *store = &database;
    push.onOutcome = [store, paymentId, refused](bool answered) {
        if (!answered || !*refused)
            return;
        try {
            store->settleRefusedPayment(paymentId, **refused);
        } catch (const std::exception &error) {
            qWarning() << "a refused payment was not settled:" << error.what();
        }
    };
    return push;
}

QList<Customer> AppDatabase::getCustomers(const QString &bizId)
{
    return sql::records<Customer>(query(QStringLiteral("SELECT * FROM customers WHERE biz_id = ? ORDER BY name ASC"), {bizId}));
}

void AppDatabase::upsertCustomer(const Customer &customer)
{
    Transaction tx(*this);
    insertOrReplace(kCustomers, customer.toJson());
    background::push(*this, kCustomers, customer.id, customerPushPayload(customer), &ApiClient::pushCustomer);
    tx.commit();
}

Customer AppDatabase::saveCustomerDetails(const std::optional<Customer> &opened, const Customer &customer)
{
    Transaction tx(*this);
    const auto row = selectOne(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"), {customer.id});
    if (!row) {
        upsertCustomer(customer);
        tx.commit();
        return customer;
    }
    // The balance and the debt's start belong to credits and payments: what
    // they wrote while the form was open stays.
    const Customer before = Customer::fromJson(*row);
    const Customer stored = formSave(std::optional<Customer>(before), opened, customer,
                                     {"name", "phone", "email", "note", "customer_type", "marketing_consent",
                                      "updated_at"});
    // The service is told the fields the form changed and keeps the rest.
    std::optional<QStringList> changed = background::formPushKeys(*this, kCustomers, stored.id,
                                                                  customerPushPayload(before),
                                                                  customerPushPayload(stored));
    exec(QStringLiteral("UPDATE customers SET name = ?, phone = ?, email = ?, note = ?, customer_type = ?, "
                        "marketing_consent = ?, updated_at = ?, synced = 0 WHERE id = ?"),
         {stored.name, optionalText(stored.phone), optionalText(stored.email), optionalText(stored.note),
          stored.customerType, stored.marketingConsent ? 1 : 0, stored.updatedAt.toIso(), stored.id});
    background::push(*this, kCustomers, stored.id, customerPushPayload(stored), &ApiClient::pushCustomer,
                     {.formKeys = std::move(changed)});
    tx.commit();
    return stored;
}

void AppDatabase::checkCustomerRemovable(const QString &id)
{
    const auto row = selectOne(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"), {id});
    if (row) {
        const Customer customer = Customer::fromJson(*row);
        if (customer.totalOwed > 0)
            throw AppError(QStringLiteral("%1 still owes %2. Record their payment before removing them.")
                               .arg(customer.name, formatNaira(customer.totalOwed)));
    }
}

void AppDatabase::deleteCustomer(const QString &id)
{
    Transaction tx(*this);
    checkCustomerRemovable(id);
    exec(QStringLiteral("DELETE FROM customers WHERE id = ?"), {id});
    tx.commit();
}

void AppDatabase::addCustomerCredit(const QString &customerId, const std::optional<QString> &saleId, double amount,
                                    const std::optional<QString> &saleRef)
{
    Transaction tx(*this);
    std::optional<Customer> stored;
    bool customerWasSynced = false;
    {
        // Its push state first, then the customer's record.
        sql::RawRows row = rows(QStringLiteral("SELECT synced, * FROM customers WHERE id = ? LIMIT 1"), {customerId});
        const sql::RowFields fields(row.statement());
        if (!row.next())
            return;
        stored = Customer::fromFields(fields);
        // The credit's push brings the balance up to date on the service, not
        // an earlier edit of the customer that still waits for its own push.
        customerWasSynced = sqlite3_column_int(row.statement(), 0) == 1;
    }
    const Customer &customer = *stored;

    const DateTime now = nowLocal();
    const double balance = std::max(customer.totalOwed + amount, 0.0);
    std::optional<DateTime> debtSince;
    if (balance > 0)
        debtSince = customer.totalOwed > 0 && customer.debtSince ? *customer.debtSince : now;
    exec(QStringLiteral("UPDATE customers SET total_owed = ?, debt_since = ?, updated_at = ?, synced = 0 WHERE id = ?"),
         {balance, optionalTime(debtSince), now.toIso(), customerId});

    // Credit taken back on a sale lowers the sale's open invoice.
    const std::optional<QJsonObject> lowered = amount < 0 && saleId
        ? selectOne(QStringLiteral("SELECT * FROM invoices WHERE sale_id = ? AND status != ? ORDER BY created_at ASC LIMIT 1"),
                    {*saleId, Invoice::statusVoided})
        : std::nullopt;
    // The service opens the same invoice from the credit (and lowers it for
    // a credit taken back on its sale), so the credit's push brings the
    // invoice up to date there too: once it went, the invoice no longer
    // waits and later changes made elsewhere reach it.
    QList<RowRef> linked;
    QList<RowRef> after;
    if (lowered) {
        StoreSql sql(*this);
        const QString invoiceId = lowered->value(QStringLiteral("id")).toString();
        // Only an invoice the service holds as it is here (or will, once
        // what of it waits here has gone) is lowered there the same way.
        if (remote_rows::invoiceAgreesOnceSent(sql, invoiceId))
            linked << RowRef{kInvoices, invoiceId};
        // The service lowers its copy only once it has the invoice, and the
        // total stops at what was paid: the credit that opened it and the
        // payments of it go first.
        after = remote_rows::invoiceRowsBefore(sql, *saleId);
    }

    const QString creditId = generateId();
    // The sale stays with the credit, so that the retry queue sends what
    // the first push sends.
    exec(QStringLiteral("INSERT INTO customer_credits (id, customer_id, amount, synced, created_at, sale_id, sale_ref) "
                        "VALUES (?, ?, ?, 0, ?, ?, ?)"),
         {creditId, customerId, amount, now.toIso(), optionalText(saleId), optionalText(saleRef)});

    if (amount > 0) {
        linked << RowRef{kInvoices, creditId};
        // The invoice shares the credit's id, so either finds the other.
        exec(QStringLiteral("INSERT INTO invoices (id, biz_id, customer_id, customer_name, sale_id, ref, total, "
                            "amount_paid, status, synced, created_at, updated_at) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 0, ?, ?)"),
             {creditId, customer.bizId, customerId, customer.name, optionalText(saleId),
              // An empty text, not NULL: the reference column holds text.
              saleRef.value_or(QStringLiteral("")),
              amount, Invoice::statusUnpaid, now.toIso(), now.toIso()});
    } else if (lowered) {
        const Invoice invoice = Invoice::fromJson(*lowered);
        // What was already paid stays on the invoice: the total never drops
        // below it.
        const double total = std::max(invoice.total + amount, invoice.amountPaid);
        exec(QStringLiteral("UPDATE invoices SET total = ?, status = ?, updated_at = ?, synced = 0 WHERE id = ?"),
             {total, statusAfterReduction(total, invoice.amountPaid), now.toIso(), invoice.id});
    }

    if (customerWasSynced)
        linked << RowRef{kCustomers, customerId};
    background::pushRecord(*this, kCredits, creditId,
                     [creditId, amount, saleId, saleRef] {
                         return customerCreditPushPayload(creditId, amount, saleId, saleRef);
                     },
                     [customerId](ApiClient &client, QJsonObject payload) {
                         return client.pushCustomerCredit(customerId, std::move(payload));
                     },
                     {.alsoMark = linked, .after = after});
    tx.commit();
}

void AppDatabase::checkCustomerPayment(const CustomerPayment &payment, const std::optional<QString> &invoiceId)
{
    const auto customerRow = selectOne(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"),
                                       {payment.customerId});
    const auto invoiceRow = invoiceId
        ? selectOne(QStringLiteral("SELECT * FROM invoices WHERE id = ? LIMIT 1"), {*invoiceId})
        : std::nullopt;
    // What is owed bounds what is taken, so no money is booked that no debt
    // accounts for: the invoice's balance and the customer's, whichever is
    // less (an invoice can still show what was paid on it elsewhere).
    constexpr double halfKobo = 0.005;
    std::optional<double> onInvoice;
    if (invoiceRow) {
        const Invoice invoice = Invoice::fromJson(*invoiceRow);
        if (invoice.status == Invoice::statusVoided)
            throw AppError(QStringLiteral("This invoice was voided, so it takes no payments."));
        onInvoice = invoice.balance();
    }
    if (customerRow) {
        const Customer customer = Customer::fromJson(*customerRow);
        if (payment.amount > customer.totalOwed + halfKobo && (!onInvoice || customer.totalOwed < *onInvoice))
            throw AppError(QStringLiteral("That is more than the %1 %2 owes. Enter %1 or less.")
                               .arg(formatNaira(customer.totalOwed), customer.name));
    }
    if (onInvoice && payment.amount > *onInvoice + halfKobo)
        throw AppError(QStringLiteral("That is more than the %1 still owed on this invoice. Enter %1 or less.")
                           .arg(formatNaira(*onInvoice)));
}

bool AppDatabase::recordCustomerPayment(const CustomerPayment &payment, const std::optional<QString> &invoiceId,
                                        bool takenAtService)
{
    Transaction tx(*this);
    // A retry of a payment already taken (the same id) changes nothing.
    if (scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE id = ?"), {payment.id}).toInt() > 0)
        return false;
    // Once the service took it, its figures are the ones that stand.
    if (!takenAtService)
        checkCustomerPayment(payment, invoiceId);
    const auto customerRow = selectOne(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"),
                                       {payment.customerId});
    const auto invoiceRow = invoiceId
        ? selectOne(QStringLiteral("SELECT * FROM invoices WHERE id = ? LIMIT 1"), {*invoiceId})
        : std::nullopt;

    insertOrReplace(kPayments, payment.toJson());
    // Taken at the service, the payment is delivered, and the balance and
    // the invoice it moved there keep their push state: nothing is sent.
    if (takenAtService)
        exec(QStringLiteral("UPDATE customer_payments SET synced = 1 WHERE id = ?"), {payment.id});
    const QVariant keepState = takenAtService ? 1 : 0;
    const DateTime now = nowLocal();
    QList<RowRef> linked;

    if (customerRow) {
        const Customer customer = Customer::fromJson(*customerRow);
        const double balance = std::max(customer.totalOwed - payment.amount, 0.0);
        const std::optional<DateTime> debtSince = balance > 0 ? customer.debtSince : std::nullopt;
        exec(QStringLiteral("UPDATE customers SET total_owed = ?, debt_since = ?, updated_at = ?, "
                            "synced = CASE WHEN ? = 1 THEN synced ELSE 0 END WHERE id = ?"),
             {balance, optionalTime(debtSince), now.toIso(), keepState, customer.id});
        // Marked with the payment only when nothing else of it waits.
        if (customerRow->value(QStringLiteral("synced")).toInt() == 1)
            linked << RowRef{kCustomers, customer.id};
    }

    // The service pays an invoice it has: one whose credit is still on its
    // way goes first, and one whose credit did not reach it holds the
    // payment back for the retry queue, which sends the credit before it.
    QList<RowRef> after;
    if (invoiceId) {
        after << RowRef{kCredits, *invoiceId};
        if (invoiceRow) {
            const Invoice invoice = Invoice::fromJson(*invoiceRow);
            const double paid = std::max(0.0, std::min(invoice.amountPaid + payment.amount, invoice.total));
            exec(QStringLiteral("UPDATE invoices SET amount_paid = ?, status = ?, updated_at = ?, "
                                "synced = CASE WHEN ? = 1 THEN synced ELSE 0 END WHERE id = ?"),
                 {paid, statusAfterPayment(invoice.total, paid), now.toIso(), keepState, invoice.id});
            linked << RowRef{kInvoices, invoice.id};
        }
    }
    if (takenAtService) {
        tx.commit();
        return true;
    }

    PaymentPush send = paymentPush(*this, payment.customerId, payment.id);
    background::push(*this, kPayments, payment.id, customerPaymentPushPayload(payment, invoiceId),
                     std::move(send.send), {.alsoMark = linked, .onOutcome = std::move(send.onOutcome), .after = after});
    tx.commit();
    return true;
}

void AppDatabase::settleRefusedPayment(const QString &paymentId, const PaymentRefusal &refusal)
{
    Transaction tx(*this);
    const auto paymentRow = selectOne(QStringLiteral("SELECT * FROM customer_payments WHERE id = ? LIMIT 1"), {paymentId});
    if (!paymentRow)
        return;
    const CustomerPayment payment = CustomerPayment::fromJson(*paymentRow);
    const auto customerRow = selectOne(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"),
                                       {payment.customerId});
    const auto invoiceRow = payment.invoiceId
        ? selectOne(QStringLiteral("SELECT * FROM invoices WHERE id = ? LIMIT 1"), {*payment.invoiceId})
        : std::nullopt;
    const DateTime now = nowLocal();

    exec(QStringLiteral("DELETE FROM customer_payments WHERE id = ?"), {paymentId});
    // The invoice and the balance show what the service held when it
    // refused it. Unread, what it took off here goes back on (it never went
    // further than what was owed), until the next pull.
    QString ref;
    std::optional<double> owedThere;
    if (invoiceRow) {
        const Invoice invoice = Invoice::fromJson(*invoiceRow);
        ref = invoice.ref;
        if (!refusal.invoice.isEmpty()) {
            const double total = jsonread::number(refusal.invoice, {"total"});
            const double paid = jsonread::number(refusal.invoice, {"amount_paid"});
            owedThere = std::max(total - paid, 0.0);
            exec(QStringLiteral("UPDATE invoices SET total = ?, amount_paid = ?, status = ?, updated_at = ? WHERE id = ?"),
                 {total, paid, jsonread::string(refusal.invoice, {"status"}, statusAfterPayment(total, paid)),
                  now.toIso(), invoice.id});
        } else {
            const double paid = std::max(invoice.amountPaid - payment.amount, 0.0);
            exec(QStringLiteral("UPDATE invoices SET amount_paid = ?, status = ?, updated_at = ? WHERE id = ?"),
                 {paid, statusAfterPayment(invoice.total, paid), now.toIso(), invoice.id});
        }
    }
    QString who = QStringLiteral("the customer");
    std::optional<QString> bizId;
    if (customerRow) {
        const Customer customer = Customer::fromJson(*customerRow);
        if (!customer.name.trimmed().isEmpty())
            who = customer.name.trimmed();
        bizId = customer.bizId;
        if (!refusal.customer.isEmpty()) {
            exec(QStringLiteral("UPDATE customers SET total_owed = ?, debt_since = ?, updated_at = ? WHERE id = ?"),
                 {std::max(jsonread::number(refusal.customer, {"total_owed"}), 0.0),
                  optionalTime(jsonread::optDateTime(refusal.customer, {"debt_since"})), now.toIso(), customer.id});
        } else {
            exec(QStringLiteral("UPDATE customers SET total_owed = ?, debt_since = COALESCE(debt_since, ?), "
                                "updated_at = ? WHERE id = ?"),
                 {customer.totalOwed + payment.amount, now.toIso(), now.toIso(), customer.id});
        }
    }

    // Its income stays (the money was taken) but is no debt collected: its
    // line says so and what to do with the money, here and at the service.
    const QString amount = formatNaira(payment.amount);
    QString incomeLine = QStringLiteral("Payment — %1").arg(who);
    if (const std::optional<QString> incomeId = linkedIncomeId(payment.id)) {
        const auto incomeRow = selectOne(QStringLiteral("SELECT * FROM income WHERE id = ? LIMIT 1"), {*incomeId});
        if (incomeRow) {
            const IncomeRecord before = IncomeRecord::fromJson(*incomeRow);
            if (before.category == IncomeRecord::categoryCreditReceived) {
                IncomeRecord refused = before;
                refused.category = IncomeRecord::categoryRefusedPayment;
                refused.description = QStringLiteral("Refused payment — %1: hand the %2 back or keep it as credit")
                                          .arg(who, amount);
                incomeLine = refused.description;
                std::optional<QStringList> changed = background::formPushKeys(
                    *this, QStringLiteral("income"), refused.id, incomePushPayload(before), incomePushPayload(refused));
                exec(QStringLiteral("UPDATE income SET category = ?, description = ?, synced = 0 WHERE id = ?"),
                     {refused.category, refused.description, refused.id});
                background::push(*this, QStringLiteral("income"), refused.id, incomePushPayload(refused),
                                 &ApiClient::pushIncome, {.formKeys = std::move(changed)});
            } else {
                incomeLine = before.description;
            }
        }
    }

    // Kept with the calls the service refused, as the payment it sent.
    QString label = QStringLiteral("Payment of %1 from %2").arg(amount, who);
    if (!ref.isEmpty())
        label += QStringLiteral(" (invoice %1)").arg(ref);
    // Paid meanwhile on another computer: said as the online refusal says
    // it, who paid how much when; else the service's own sentence.
    QList<CustomerPayment> others;
    for (const CustomerPayment &there : refusal.paidThere) {
        if (there.id != payment.id && !selectOne(QStringLiteral("SELECT id FROM customer_payments WHERE id = ? LIMIT 1"),
                                                 {there.id}))
            others << there;
    }
    QString why;
    if (owedThere && !others.isEmpty()) {
        constexpr double halfKobo = 0.005;
        why = paidMeanwhileLead(0, *owedThere, others)
            + (*owedThere < halfKobo ? QStringLiteral(", and nothing is owed on it now.")
                                     : QStringLiteral(". Only %1 is still owed on it.").arg(formatNaira(*owedThere)));
    } else {
        why = nairaAmountsIn(refusal.reason);
        if (!why.isEmpty() && !why.endsWith(u'.'))
            why += u'.';
    }
    why += QStringLiteral(" It was not taken off what %1 owes and is not counted as debt collected. Hand the %2 "
                          "back to %1 and void its income \"%3\", or keep it as %1's credit.")
               .arg(who, amount, incomeLine);
    const QJsonObject body = customerPaymentPushPayload(payment, payment.invoiceId);
    exec(QStringLiteral("INSERT INTO pending_calls (biz_id, kind, method, path, body, label, attempts, last_error, "
                        "created_at, request_id, refused_at) "
                        "VALUES (COALESCE(?, (SELECT id FROM business LIMIT 1)), ?, 'POST', ?, ?, ?, 1, ?, ?, ?, ?)"),
         {optionalText(bizId), QStringLiteral("customer_payment"),
          QStringLiteral("/api/messaging/customers/%1/payment/").arg(payment.customerId),
          QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)), label, why.trimmed(),
          now.toIso(), payment.id, now.toIso()});
    // The invoice's and the balance's figures at the service may be older
    // than the last pull (another computer paid before it): the next pull
    // reads the lists whole.
    setMeta(DeviceSettings::pullWholeAsked, now.toIso());
    tx.commit();
}

bool AppDatabase::receiveCustomerPayment(const CustomerPayment &payment, const IncomeRecord &income,
                                         bool takenAtService)
{
    Transaction tx(*this);
    if (!recordCustomerPayment(payment, payment.invoiceId, takenAtService))
        return false;
    addIncomeOfPayment(linkedIncome(payment, income), payment.id);
    // A payment asked of the service first is stored now.
    if (takenAtService)
        dropIntent(payment.id);
    tx.commit();
    return true;
}

QCoro::Task<bool> AppDatabase::takePaymentAtService(CustomerPayment payment, IncomeRecord income)
{
    if (!payment.invoiceId)
        co_return false;
    // What a program left asked as it ended is settled first: the payment
    // is asked as the invoice stands once it is. A payment on the invoice
    // left unsettled (the service out of reach) refuses this one, which
    // would be taken there as well.
    const std::shared_ptr<SyncState> state = m_sync;
    const bool paused = syncPaused(*this);
    if (!paused) {
        co_await settleIntents();
        if (state->storeGone())
            co_return false;
    }
    refuseOverUnsettledAct(intentkind::payment, *payment.invoiceId);
    if (paused)
        co_return false;
    // The service pays an invoice it holds: one whose credit is still on
    // its way goes with the retry queue behind it.
    const QString invoiceId = *payment.invoiceId;
    if (background::pushOnItsWay(*this, kCredits, invoiceId)
        || scalar(QStringLiteral("SELECT COUNT(*) FROM customer_credits WHERE id = ? AND synced = 0"), {invoiceId})
                   .toInt()
               > 0)
        co_return false;
    // What it will record here, committed before the ask: a program that
    // ends before the answer is recorded finds it at its next start.
    keepIntent(intentkind::payment, payment.id,
               scalar(QStringLiteral("SELECT biz_id FROM customers WHERE id = ?"), {payment.customerId}).toString(),
               QJsonObject{{QStringLiteral("payment"), payment.toJson()}, {QStringLiteral("income"), income.toJson()}});
    const auto forget = [this, id = payment.id] {
        Transaction tx(*this);
        dropIntent(id);
        tx.commit();
    };
    const QJsonObject payload = customerPaymentPushPayload(payment, payment.invoiceId);
    std::optional<QString> refused;
    try {
        co_await api().pushCustomerPayment(payment.customerId, payload);
        co_return true;
    } catch (const std::exception &error) {
        const auto *api = dynamic_cast<const ApiError *>(&error);
        // It holds this payment already (an earlier try was taken).
        if (background::alreadyDelivered(error))
            co_return true;
        // A customer or invoice it does not hold yet: the push goes later.
        if (api && api->status() && (*api->status() == 404 || *api->status() == 410)) {
            qInfo() << "payment not taken at the service yet:" << error.what();
            forget();
            co_return false;
        }
        refused = refusalOf(error);
        if (!refused) {
            // Unanswered: recorded here now, its push goes with the same id.
            qInfo() << "payment not reached:" << error.what();
            forget();
            co_return false;
        }
    }
    forget();
    QString sentence = nairaAmountsIn(*refused);
    if (!sentence.endsWith(u'.'))
        sentence += u'.';
    throw AppError(sentence + QStringLiteral(" Nothing was recorded here."));
}

QCoro::Task<std::optional<CustomerPayment>> AppDatabase::settleEarlierTry(CustomerPayment payment)
{
    constexpr double halfKobo = 0.005;
    const std::shared_ptr<SyncState> state = m_sync;
    QStringList tries;
    if (payment.invoiceId) {
        for (const QJsonObject &intent :
             StoreSql(*this).select(QStringLiteral("SELECT id, target_id, record FROM service_intents WHERE kind = ?"),
                                    {intentkind::payment})) {
            if (state->intentsInHand.contains(intent.value(QLatin1String("id")).toString()))
                continue;
            const QJsonObject asked = QJsonDocument::fromJson(intent.value(QLatin1String("record")).toString().toUtf8())
                                          .object()
                                          .value(QLatin1String("payment"))
                                          .toObject();
            if (jsonread::textOf(asked, {"invoice_id"}) == *payment.invoiceId
                && jsonread::textOf(asked, {"customer_id"}) == payment.customerId
                && std::abs(jsonread::number(asked, {"amount"}) - payment.amount) < halfKobo)
                tries << intent.value(QLatin1String("target_id")).toString();
        }
    }
    co_await settleIntents();
    if (state->storeGone())
        co_return std::nullopt;
    for (const QString &id : std::as_const(tries)) {
        if (const auto row = selectOne(QStringLiteral("SELECT * FROM customer_payments WHERE id = ? LIMIT 1"), {id}))
            co_return CustomerPayment::fromJson(*row);
    }
    co_return std::nullopt;
}

QCoro::Task<QList<CustomerPayment>> AppDatabase::invoicePaymentsAtService(QString invoiceId, DateTime since)
{
    QList<CustomerPayment> found;
    try {
        const QList<QJsonObject> payments = co_await api().fetchCustomerPayments(since);
        found = paymentsOnInvoice(payments, invoiceId, since);
    } catch (const std::exception &error) {
        qInfo() << "the invoice's payments were not read from the service:" << error.what();
        found.clear();
    }
    co_return found;
}

QCoro::Task<bool> AppDatabase::settlePaymentIntent(QJsonObject intent)
{
    const QString paymentId = intent.value(QLatin1String("target_id")).toString();
    const QJsonObject record =
        QJsonDocument::fromJson(intent.value(QLatin1String("record")).toString().toUtf8()).object();
    CustomerPayment payment;
    IncomeRecord income;
    try {
        payment = CustomerPayment::fromJson(record.value(QStringLiteral("payment")).toObject());
        income = IncomeRecord::fromJson(record.value(QStringLiteral("income")).toObject());
    } catch (const std::exception &error) {
        qWarning() << "a payment's intent could not be read:" << error.what();
        Transaction tx(*this);
        dropIntent(paymentId);
        tx.commit();
        co_return true;
    }
    const std::shared_ptr<SyncState> state = m_sync;
    bool taken = false;
    const QJsonObject payload = customerPaymentPushPayload(payment, payment.invoiceId);
    try {
        co_await api().pushCustomerPayment(payment.customerId, payload);
        taken = true;
    } catch (const std::exception &error) {
        taken = background::alreadyDelivered(error);
        qInfo() << "a payment asked before the program ended:" << error.what();
        if (!taken && !refusalOf(error).has_value())
            co_return false;
    }
    if (state->storeGone())
        co_return false;
    Transaction tx(*this);
    // A payment the pull brought first (from the service) has its income
    // booked all the same.
    if (taken && !receiveCustomerPayment(payment, income, true)) {
        const IncomeRecord booked = linkedIncome(payment, income);
        if (!selectOne(QStringLiteral("SELECT id FROM income WHERE id = ? LIMIT 1"), {booked.id}))
            addIncome(booked);
    }
    if (taken) {
        // Named as the owner knows it: the amount, the customer, the invoice.
        const QString who =
            scalar(QStringLiteral("SELECT name FROM customers WHERE id = ?"), {payment.customerId}).toString().trimmed();
        const QString ref = payment.invoiceId
            ? scalar(QStringLiteral("SELECT ref FROM invoices WHERE id = ?"), {*payment.invoiceId}).toString().trimmed()
            : QString();
        QString line = QStringLiteral("Payment of %1 from %2")
                           .arg(formatNaira(payment.amount), who.isEmpty() ? QStringLiteral("a customer") : who);
        if (!ref.isEmpty())
            line += QStringLiteral(" (invoice %1)").arg(ref);
        nameActCompletedAtStart(income.bizId.isEmpty() ? intent.value(QLatin1String("biz_id")).toString()
                                                       : income.bizId,
                                line + QStringLiteral(", asked as Tovra closed, was completed when it opened again."));
    }
    dropIntent(paymentId);
    tx.commit();
    co_return true;
}

QList<CustomerPayment> AppDatabase::getCustomerPayments(const QString &customerId)
{
    return sql::records<CustomerPayment>(query(
        QStringLiteral("SELECT * FROM customer_payments WHERE customer_id = ? ORDER BY created_at DESC"), {customerId}));
}

QList<CustomerPayment> AppDatabase::getCustomerPayments(const QString &bizId, const DateTime &from, const DateTime &to)
{
    return sql::records<CustomerPayment>(query(QStringLiteral("SELECT p.* FROM customer_payments p "
                                                              "JOIN customers c ON c.id = p.customer_id "
                                                              "WHERE c.biz_id = ? AND p.created_at >= ? AND p.created_at <= ? "
                                                              "ORDER BY p.created_at DESC"),
                                               {bizId, from.toIso(), to.toIso()}));
}

QList<CustomerPayment> AppDatabase::getPaymentsForInvoice(const QString &invoiceId)
{
    return sql::records<CustomerPayment>(query(
        QStringLiteral("SELECT * FROM customer_payments WHERE invoice_id = ? ORDER BY created_at ASC"), {invoiceId}));
}

QList<Invoice> AppDatabase::getInvoices(const QString &bizId)
{
    return sql::records<Invoice>(query(QStringLiteral("SELECT * FROM invoices WHERE biz_id = ? ORDER BY created_at DESC"), {bizId}));
}

QList<Debtor> AppDatabase::getDebtors(const QString &bizId)
{
    return sql::records<Debtor>(
        rows(QStringLiteral("SELECT * FROM debtors WHERE biz_id = ? ORDER BY total_owed DESC"), {bizId}), {"payments"});
}
