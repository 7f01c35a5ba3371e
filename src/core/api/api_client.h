#pragma once

#include "core/api/api_error.h"
#include "core/api/secure_store.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// Time limits of the service's requests. The defaults are the application's;
// tests pass shorter ones so that a time-out does not take half a minute.
struct ApiTimeouts
{
    // Establishing the connection and sending the request head.
    std::chrono::milliseconds connect{15000};
    // Waiting for the reply to start, and between parts of it.
    std::chrono::milliseconds receive{30000};
    // Sending and receiving for the generated flyers and videos, which take
    // long on the service.
    std::chrono::milliseconds slowGeneration{120000};
    // How long isOnline waits for the service's answer.
    std::chrono::milliseconds onlineProbe{5000};
};

// One file sent as multipart form data.
struct ApiFilePart
{
    QString fieldName = QStringLiteral("file");
    QString fileName;
    QByteArray bytes;
};

// One request to the service, as the server operations describe it.
struct ApiRequest
{
    QByteArray method = "GET"; // GET, POST, PATCH, PUT, DELETE
    // A path relative to the base address ("/api/sales/"), or the absolute
    // address of a followed page link.
    QString path;
    // Query parameters added to a relative path, as plain text: each key and
    // value is percent-encoded when the address is built.
    QList<std::pair<QString, QString>> query;
    // Sent as JSON text; none means a request without a body.
    std::optional<QJsonValue> json;
    // Sent as multipart form data with this one part instead of JSON.
    std::optional<ApiFilePart> file;
    // Send and receive time-outs of the generated flyers and videos.
    bool slowGeneration = false;
};

// What the service answered: a status from 200 to 299 and the decoded body
// (an object, a list, a text or null for an empty reply).
struct ApiReply
{
    int status = 0;
    QJsonValue body;
};

// The one client of the service's REST API. Every server operation is a
// coroutine that sends its request through `send`, which adds the base
// address, the JSON headers, the signed-in user's bearer token and the
// time-outs, and renews an expired access token once. Failures reach the
// caller as ApiError (the service's refusal, a time-out, no connection) or,
// for a reply of the wrong shape, as ApiReplyError.
class ApiClient
{
public:
    // The application's client: the built-in base address and the platform's
    // protected storage.
    static ApiClient &instance();

    ApiClient(QUrl baseUrl, std::shared_ptr<SecureStore> store, ApiTimeouts timeouts = {});
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    const QUrl &baseUrl() const { return m_baseUrl; }
    SecureStore &secureStore() const { return *m_store; }

    // --- authentication and probes ---

    // Signs in with phone and PIN; stores the tokens of the reply's "user"
    // and makes that user the active one. Returns the reply ("user",
    // "business", "access", "refresh").
    QCoro::Task<QJsonObject> loginPin(const QString &phone, const QString &pin);
    // Makes the requests of this device use the given user's tokens.
    QCoro::Task<> setActiveUserId(const QString &userId);
    // The signed-in staff member's record with its "business".
    QCoro::Task<QJsonObject> getMe();
    // True only when the cloud session cannot be repaired without signing
    // in again: the service refuses the request and the refresh token.
    QCoro::Task<bool> isSessionGenuinelyDead();
    // True only when the service answers its root with 200 in time.
    QCoro::Task<bool> isOnline();

    // Secure key store entries.
    static QString tokenKeyFor(const QString &userId);
    static QString refreshKeyFor(const QString &userId);
    static bool isAuthEstablishingCall(const QString &pathOrAddress);
    // How the most recent failed refresh failed (see isSessionGenuinelyDead).
    bool lastRefreshFailureTransient() const { return m_lastRefreshFailureTransient; }

    // --- sales ---
    QCoro::Task<> pushSale(const QJsonObject &payload);
    QCoro::Task<> voidSale(const QString &saleId);
    QCoro::Task<QList<QJsonObject>> fetchSales(std::optional<DateTime> since = std::nullopt);

    // --- finance ---
    QCoro::Task<> pushExpense(const QJsonObject &payload);
    QCoro::Task<> voidExpense(const QString &expenseId);
    QCoro::Task<QList<QJsonObject>> fetchExpenses(std::optional<DateTime> since = std::nullopt);
    QCoro::Task<> pushIncome(const QJsonObject &payload);
    QCoro::Task<> voidIncome(const QString &incomeId);
    QCoro::Task<QList<QJsonObject>> fetchIncome(std::optional<DateTime> since = std::nullopt);
    QCoro::Task<> pushSupplier(const QJsonObject &payload);
    QCoro::Task<> deleteSupplierRemote(const QString &supplierId);
    QCoro::Task<QList<QJsonObject>> fetchSuppliers();

    // --- customers and credit ---
    QCoro::Task<> pushCustomer(const QJsonObject &payload);
    QCoro::Task<> addCustomerCreditRemote(const QString &creditId, const QString &customerId, double amount,
                                          std::optional<QString> saleId = std::nullopt,
                                          std::optional<QString> saleRef = std::nullopt);
    // A missing note is sent as an empty text; a missing invoice leaves
    // "invoice_id" out.
    QCoro::Task<> recordCustomerPaymentRemote(const QString &paymentId, const QString &customerId, double amount,
                                              const QString &mode, std::optional<QString> invoiceId = std::nullopt,
                                              std::optional<QString> note = std::nullopt);
    QCoro::Task<QList<QJsonObject>> fetchCustomers(std::optional<DateTime> since = std::nullopt);
    QCoro::Task<QList<QJsonObject>> fetchInvoices(std::optional<DateTime> since = std::nullopt);
    QCoro::Task<QList<QJsonObject>> fetchCustomerPayments(std::optional<DateTime> since = std::nullopt);

    // --- agent desk and debtors ---
    QCoro::Task<> pushPOSTransaction(const QJsonObject &payload);
    QCoro::Task<> voidPOSTransaction(const QString &transactionId);
    QCoro::Task<QList<QJsonObject>> fetchPOSTransactions(std::optional<DateTime> since = std::nullopt);
    QCoro::Task<> pushDebtor(const QJsonObject &payload);
    QCoro::Task<QList<QJsonObject>> fetchDebtors();

    // --- students and payroll ---
    QCoro::Task<> pushStudent(const QJsonObject &payload);
    QCoro::Task<QList<QJsonObject>> fetchStudents();
    QCoro::Task<> pushEmployee(const QJsonObject &payload);
    QCoro::Task<QList<QJsonObject>> fetchEmployees();
    QCoro::Task<> pushPayslip(const QJsonObject &payload);
    QCoro::Task<> confirmPayslipPaidRemote(const QString &payslipId);
    QCoro::Task<QList<QJsonObject>> fetchPayslips();

    // --- proformas, audit log and business settings ---
    QCoro::Task<> pushProforma(const QJsonObject &payload);
    QCoro::Task<QList<QJsonObject>> fetchProforma();
    QCoro::Task<> pushAuditLog(const QJsonObject &payload);
    QCoro::Task<QList<QJsonObject>> fetchAuditLog();
    // Sends only the keys the caller put in the map.
    QCoro::Task<> pushBusinessSettings(const QJsonObject &settings);
    QCoro::Task<QJsonObject> fetchBusinessSettings();

    // --- stock ---

    // --- staff, business, restaurant and production ---

    // --- messaging, marketing and marketplace ---

private:
    // The request function and the reply readers, shared by every operation.

    // Sends one request: the base address (or the absolute page address),
    // the JSON headers, the bearer token except on the sign-in, registration
    // and token calls, the time-outs; on a 401 one refresh and one replay.
    QCoro::Task<ApiReply> send(ApiRequest request);
    // `send` and the decoded body.
    QCoro::Task<QJsonValue> call(QByteArray method, QString path, std::optional<QJsonValue> body = std::nullopt,
                                 QList<std::pair<QString, QString>> query = {});
    // Every page of a list: the "results" of each reply, following "next"
    // (only on the base address's scheme, host and port). `since` is sent as
    // a UTC instant with milliseconds and "Z".
    QCoro::Task<QList<QJsonObject>> fetchAllPages(QString path, std::optional<DateTime> since = std::nullopt);

    // Reply shapes; a mismatch throws ApiReplyError naming `what`.
    static QJsonObject requireObject(const QJsonValue &value, const QString &what);
    static QList<QJsonObject> requireObjectList(const QJsonValue &value, const QString &what);
    // A bare list, or the "results" of an object; "next" is not followed.
    static QList<QJsonObject> listOrResults(const QJsonValue &value, const QString &what);
    // The since parameter's text: UTC, milliseconds, microseconds only when
    // not zero, and "Z" (2024-03-05T13:07:09.000Z).
    static QString sinceText(const DateTime &since);

    QNetworkAccessManager &http();
    QUrl addressOf(const ApiRequest &request) const;
    bool isOnBaseOrigin(const QUrl &address) const;
    // One exchange on the wire, without the renewal of an expired token.
    QCoro::Task<ApiReply> sendOnce(const ApiRequest &request, const QUrl &address, bool withToken);

    QCoro::Task<std::optional<QString>> activeUserId();
    QCoro::Task<std::optional<QString>> currentAccessToken();
    QCoro::Task<std::optional<QString>> currentRefreshToken();
    QCoro::Task<std::optional<QString>> currentToken(QString unscopedKey, bool access);
    QCoro::Task<> saveTokens(QString userId, QJsonObject reply);
    QCoro::Task<bool> refreshAccessToken();

    QUrl m_baseUrl;
    std::shared_ptr<SecureStore> m_store;
    ApiTimeouts m_timeouts;
    std::unique_ptr<QNetworkAccessManager> m_http;
    bool m_lastRefreshFailureTransient = false;
};
