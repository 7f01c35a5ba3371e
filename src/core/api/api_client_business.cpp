/*
 * Builds the requests for a shop's business records and sends them. Changes such as voids, the
 * supplier delete, payslip confirmation and the settings are first described as an ApiCall by an
 * apicall function, and perform turns that description into an ApiRequest for send. Most push
 * methods skip that step and post a ready payload through call, dropping the reply. Lists come
 * back through fetchAllPages, while a single record is one GET whose body passes through
 * requireObject. The methods keep no state of their own between calls, so the order of dependent
 * pushes is up to the caller.
 */
#include "core/api/api_client.h"

#include "core/api/push_payloads.h"
#include "shared/models/customer.h"

// Sales, finance, customers and credit, the agent desk, debtors, students,
// payroll, proformas, the audit log and the business settings.

namespace {

// Joins the three parts with no separator and no escaping, so the prefix must end in a slash and
// the suffix must start with one. For example "/api/sales/", "ab12" and "/void/" give
// "/api/sales/ab12/void/".
QString idPath(const char *prefix, const QString &id, const char *suffix)
{
    // Ids go into paths as they are: they are the device's own UUIDs.
    return QLatin1String(prefix) + id + QLatin1String(suffix);
}

// These four paths end in a slash, and the callers rely on it: voidExpense appends the id and
// "/void/" directly, giving "/api/finance/expenses/ab12/void/". Dropping the slash here would run
// the id into the last word.
QString expensesPath() { return QStringLiteral("/api/finance/expenses/"); }
QString incomePath() { return QStringLiteral("/api/finance/income/"); }
QString suppliersPath() { return QStringLiteral("/api/finance/suppliers/"); }
QString settingsPath() { return QStringLiteral("/api/business/settings/"); }

} // namespace

// --- call descriptions ---

ApiCall apicall::convertProforma(const QString &proformaId, const QString &saleId, const QString &proformaRef)
{
    // The link to the sale travels with the flag in one request, so the proforma is not marked as
    // converted without naming the sale it became.
    const QJsonObject body{{QStringLiteral("converted"), true}, {QStringLiteral("converted_sale_id"), saleId}};
    // The id addresses the record, while the reference appears only in the label: a reference of
    // "P-7" gives "proforma P-7 conversion".
    return apicall::make("convert_proforma", "PATCH", idPath("/api/proforma/", proformaId, "/"),
                         QStringLiteral("proforma ") + proformaRef + QStringLiteral(" conversion"), body);
}

ApiCall apicall::voidSale(const QString &saleId)
{
    return apicall::make("void_sale", "POST", idPath("/api/sales/", saleId, "/void/"), QStringLiteral("sale void"));
}

ApiCall apicall::voidExpense(const QString &expenseId)
{
    // Appends to the shared collection path instead of using idPath, so it follows any change made
    // in expensesPath.
    return apicall::make("void_expense", "POST", expensesPath() + expenseId + QStringLiteral("/void/"),
                    QStringLiteral("expense void"));
}

ApiCall apicall::voidIncome(const QString &incomeId)
{
    return apicall::make("void_income", "POST", incomePath() + incomeId + QStringLiteral("/void/"),
                    QStringLiteral("income void"));
}

ApiCall apicall::deleteSupplier(const QString &supplierId)
{
    return apicall::make("delete_supplier", "DELETE", suppliersPath() + supplierId + u'/',
                    QStringLiteral("supplier delete"));
}

ApiCall apicall::deleteStudent(const QString &studentId)
{
    return apicall::make("delete_student", "DELETE", idPath("/api/students/", studentId, "/"),
                         QStringLiteral("student delete"));
}

ApiCall apicall::voidPOSTransaction(const QString &transactionId)
{
    return apicall::make("void_pos_transaction", "POST", idPath("/api/pos/", transactionId, "/void/"),
                    QStringLiteral("POS void"));
}

ApiCall apicall::businessSettings(const QJsonObject &settings)
{
    return apicall::make("business_settings", "POST", settingsPath(), QStringLiteral("business settings"), settings);
}

ApiCall apicall::confirmPayslipPaid(const QString &payslipId)
{
    // The flag is fixed at true: this description can confirm a payment but cannot take one back.
    const QJsonObject body{{QStringLiteral("paid"), true}};
    return apicall::make("confirm_payslip_paid", "PATCH", idPath("/api/payroll/payslips/", payslipId, "/"),
                    QStringLiteral("payslip payment"), body);
}

// Sends a described call and returns the reply body unchecked, so a caller that needs a certain
// shape must test it. The parameters are taken by value because the coroutine may be suspended in
// send after the caller's own objects are gone. The call's label is not part of the request.
QCoro::Task<QJsonValue> ApiClient::perform(ApiCall call, QString requestKey)
{
    ApiRequest request;
    request.method = call.method;
    request.path = call.path;
    // An undefined body means that the request carries none. An empty object is not undefined, so
    // it would still be sent as JSON.
    if (!call.body.isUndefined())
        request.json = call.body;
    // The key comes from the caller, so a repeat of the same change can carry the same key. The
    // methods here that use perform leave it to the parameter's default.
    request.idempotencyKey = requestKey.toUtf8();
    const ApiReply reply = co_await send(std::move(request));
    co_return reply.body;
}

// --- sales ---

QCoro::Task<> ApiClient::pushSale(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/sales/"), payload);
}

QCoro::Task<> ApiClient::voidSale(QString saleId)
{
    co_await perform(apicall::voidSale(saleId));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchSales(std::optional<DateTime> since)
{
    // There is no co_await here, so this is a plain function that hands on the task of
    // fetchAllPages. The other list methods written this way do the same.
    return fetchAllPages(QStringLiteral("/api/sales/"), since);
}

// --- finance ---

QCoro::Task<> ApiClient::pushExpense(QJsonObject payload)
{
    co_await call("POST", expensesPath(), payload);
}

QCoro::Task<> ApiClient::voidExpense(QString expenseId)
{
    co_await perform(apicall::voidExpense(expenseId));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchExpenses(std::optional<DateTime> since)
{
    return fetchAllPages(expensesPath(), since);
}

QCoro::Task<QJsonObject> ApiClient::fetchExpense(QString expenseId)
{
    // The path is kept in a local because it is needed twice, once for the request and once with
    // the reply in requireObject. It is written out here, so a change to expensesPath must be
    // repeated on this line.
    const QString path = idPath("/api/finance/expenses/", expenseId, "/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<> ApiClient::pushIncome(QJsonObject payload)
{
    co_await call("POST", incomePath(), payload);
}

QCoro::Task<> ApiClient::voidIncome(QString incomeId)
{
    co_await perform(apicall::voidIncome(incomeId));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchIncome(std::optional<DateTime> since)
{
    return fetchAllPages(incomePath(), since);
}

QCoro::Task<> ApiClient::pushSupplier(QJsonObject payload)
{
    co_await call("POST", suppliersPath(), payload);
}

QCoro::Task<> ApiClient::deleteSupplierRemote(QString supplierId)
{
    co_await perform(apicall::deleteSupplier(supplierId));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchSuppliers()
{
    return fetchAllPages(suppliersPath());
}

// --- customers and credit ---

QCoro::Task<> ApiClient::pushCustomer(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/messaging/customers/"), payload);
}

// Builds the payload from separate values and leaves the sending to pushCustomerCredit, which also
// accepts a payload made earlier. The customer's id is not given to the payload builder; it goes
// into the path.
QCoro::Task<> ApiClient::addCustomerCreditRemote(QString creditId, QString customerId, double amount,
                                                 std::optional<QString> saleId, std::optional<QString> saleRef)
{
    co_await pushCustomerCredit(customerId, customerCreditPushPayload(creditId, amount, saleId, saleRef));
}

QCoro::Task<> ApiClient::pushCustomerCredit(QString customerId, QJsonObject payload)
{
    co_await call("POST", idPath("/api/messaging/customers/", customerId, "/credit/"), payload);
}

// Fills a CustomerPayment so that the payload comes from the same builder that takes the model,
// then sends it with pushCustomerPayment. Fields not set below keep the model's initial values,
// and the invoice id is passed beside the model.
QCoro::Task<> ApiClient::recordCustomerPaymentRemote(QString paymentId, QString customerId,
                                                     double amount, QString mode,
                                                     std::optional<QString> invoiceId, std::optional<QString> note)
{
    CustomerPayment payment;
    payment.id = paymentId;
    payment.customerId = customerId;
    payment.amount = amount;
    payment.mode = mode;
    payment.note = note;
    co_await pushCustomerPayment(customerId, customerPaymentPushPayload(payment, invoiceId));
}

QCoro::Task<> ApiClient::pushCustomerPayment(QString customerId, QJsonObject payload)
{
    co_await call("POST", idPath("/api/messaging/customers/", customerId, "/payment/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchCustomers(std::optional<DateTime> since)
{
    return fetchAllPages(QStringLiteral("/api/messaging/customers/"), since);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchInvoices(std::optional<DateTime> since)
{
    return fetchAllPages(QStringLiteral("/api/messaging/invoices/"), since);
}

QCoro::Task<QJsonObject> ApiClient::fetchInvoice(QString invoiceId)
{
    const QString path = idPath("/api/messaging/invoices/", invoiceId, "/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<QJsonObject> ApiClient::fetchCustomer(QString customerId)
{
    const QString path = idPath("/api/messaging/customers/", customerId, "/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchCustomerPayments(std::optional<DateTime> since)
{
    return fetchAllPages(QStringLiteral("/api/messaging/payments/"), since);
}

// --- agent desk and debtors ---

QCoro::Task<> ApiClient::pushPOSTransaction(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/pos/"), payload);
}

QCoro::Task<> ApiClient::voidPOSTransaction(QString transactionId)
{
    // The reply is dropped, so the caller learns of success by the task finishing without an
    // exception.
    co_await perform(apicall::voidPOSTransaction(transactionId));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchPOSTransactions(std::optional<DateTime> since)
{
    return fetchAllPages(QStringLiteral("/api/pos/"), since);
}

QCoro::Task<> ApiClient::pushDebtor(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/credit/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchDebtors()
{
    // No starting time is passed, unlike for sales or expenses. The same holds for students,
    // employees, payslips, proformas and the audit log.
    return fetchAllPages(QStringLiteral("/api/credit/"));
}

// --- students and payroll ---

QCoro::Task<> ApiClient::pushStudent(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/students/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchStudents()
{
    return fetchAllPages(QStringLiteral("/api/students/"));
}

QCoro::Task<QJsonObject> ApiClient::fetchStudent(QString studentId)
{
    const QString path = idPath("/api/students/", studentId, "/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<> ApiClient::pushEmployee(QJsonObject payload)
{
    // Spells out the address that employeesPath also returns, so the two must be changed together.
    co_await call("POST", QStringLiteral("/api/payroll/employees/"), payload);
}

QString ApiClient::employeesPath()
{
    return QStringLiteral("/api/payroll/employees/");
}

QString ApiClient::payslipsPath()
{
    // The push and the paid confirmation write this address themselves, so a new address has to be
    // entered in all three places.
    return QStringLiteral("/api/payroll/payslips/");
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchEmployees()
{
    return fetchAllPages(employeesPath());
}

QCoro::Task<> ApiClient::pushPayslip(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/payroll/payslips/"), payload);
}

QCoro::Task<> ApiClient::confirmPayslipPaidRemote(QString payslipId)
{
    // Uses the shared description, so the method, path and body of this change are defined in one
    // place, apicall::confirmPayslipPaid.
    co_await perform(apicall::confirmPayslipPaid(payslipId));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchPayslips()
{
    return fetchAllPages(payslipsPath());
}

// --- proformas, audit log and business settings ---

QCoro::Task<> ApiClient::pushProforma(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/proforma/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchProforma()
{
    return fetchAllPages(QStringLiteral("/api/proforma/"));
}

QCoro::Task<> ApiClient::pushAuditLog(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/audit/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchAuditLog()
{
    return fetchAllPages(QStringLiteral("/api/audit/"));
}

QCoro::Task<> ApiClient::pushBusinessSettings(QJsonObject settings)
{
    // Posts the given object unchanged to the same path that fetchBusinessSettings reads. Nothing
    // is merged here with settings fetched earlier.
    co_await perform(apicall::businessSettings(settings));
}

QCoro::Task<QJsonObject> ApiClient::fetchBusinessSettings()
{
    const QString path = settingsPath();
    co_return requireObject(co_await call("GET", path), path);
}
