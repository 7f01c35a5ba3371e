#include "core/api/api_client.h"

// Sales, finance, customers and credit, the agent desk, debtors, students,
// payroll, proformas, the audit log and the business settings.

namespace {

QString idPath(const char *prefix, const QString &id, const char *suffix)
{
    // Ids go into paths as they are: they are the device's own UUIDs.
    return QLatin1String(prefix) + id + QLatin1String(suffix);
}

} // namespace

// --- sales ---

QCoro::Task<> ApiClient::pushSale(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/sales/"), payload);
}

QCoro::Task<> ApiClient::voidSale(QString saleId)
{
    co_await call("POST", idPath("/api/sales/", saleId, "/void/"));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchSales(std::optional<DateTime> since)
{
    return fetchAllPages(QStringLiteral("/api/sales/"), since);
}

// --- finance ---

QCoro::Task<> ApiClient::pushExpense(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/finance/expenses/"), payload);
}

QCoro::Task<> ApiClient::voidExpense(QString expenseId)
{
    co_await call("POST", idPath("/api/finance/expenses/", expenseId, "/void/"));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchExpenses(std::optional<DateTime> since)
{
    return fetchAllPages(QStringLiteral("/api/finance/expenses/"), since);
}

QCoro::Task<> ApiClient::pushIncome(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/finance/income/"), payload);
}

QCoro::Task<> ApiClient::voidIncome(QString incomeId)
{
    co_await call("POST", idPath("/api/finance/income/", incomeId, "/void/"));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchIncome(std::optional<DateTime> since)
{
    return fetchAllPages(QStringLiteral("/api/finance/income/"), since);
}

QCoro::Task<> ApiClient::pushSupplier(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/finance/suppliers/"), payload);
}

QCoro::Task<> ApiClient::deleteSupplierRemote(QString supplierId)
{
    co_await call("DELETE", idPath("/api/finance/suppliers/", supplierId, "/"));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchSuppliers()
{
    return fetchAllPages(QStringLiteral("/api/finance/suppliers/"));
}

// --- customers and credit ---

QCoro::Task<> ApiClient::pushCustomer(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/messaging/customers/"), payload);
}

QCoro::Task<> ApiClient::addCustomerCreditRemote(QString creditId, QString customerId, double amount,
                                                 std::optional<QString> saleId, std::optional<QString> saleRef)
{
    QJsonObject body{{QStringLiteral("id"), creditId}, {QStringLiteral("amount"), amount}};
    if (saleId)
        body.insert(QStringLiteral("sale_id"), *saleId);
    if (saleRef)
        body.insert(QStringLiteral("sale_ref"), *saleRef);
    co_await call("POST", idPath("/api/messaging/customers/", customerId, "/credit/"), body);
}

QCoro::Task<> ApiClient::recordCustomerPaymentRemote(QString paymentId, QString customerId,
                                                     double amount, QString mode,
                                                     std::optional<QString> invoiceId, std::optional<QString> note)
{
    QJsonObject body{{QStringLiteral("id"), paymentId},
                     {QStringLiteral("amount"), amount},
                     {QStringLiteral("mode"), mode},
                     {QStringLiteral("note"), note.value_or(QString())}};
    if (invoiceId)
        body.insert(QStringLiteral("invoice_id"), *invoiceId);
    co_await call("POST", idPath("/api/messaging/customers/", customerId, "/payment/"), body);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchCustomers(std::optional<DateTime> since)
{
    return fetchAllPages(QStringLiteral("/api/messaging/customers/"), since);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchInvoices(std::optional<DateTime> since)
{
    return fetchAllPages(QStringLiteral("/api/messaging/invoices/"), since);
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
    co_await call("POST", idPath("/api/pos/", transactionId, "/void/"));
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

QCoro::Task<> ApiClient::pushEmployee(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/payroll/employees/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchEmployees()
{
    return fetchAllPages(QStringLiteral("/api/payroll/employees/"));
}

QCoro::Task<> ApiClient::pushPayslip(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/payroll/payslips/"), payload);
}

QCoro::Task<> ApiClient::confirmPayslipPaidRemote(QString payslipId)
{
    const QJsonObject body{{QStringLiteral("paid"), true}};
    co_await call("PATCH", idPath("/api/payroll/payslips/", payslipId, "/"), body);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchPayslips()
{
    return fetchAllPages(QStringLiteral("/api/payroll/payslips/"));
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
    co_await call("POST", QStringLiteral("/api/business/settings/"), settings);
}

QCoro::Task<QJsonObject> ApiClient::fetchBusinessSettings()
{
    co_return requireObject(co_await call("GET", QStringLiteral("/api/business/settings/")),
                            QStringLiteral("/api/business/settings/"));
}
