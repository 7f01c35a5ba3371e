#pragma once

#include "core/api/api_call.h"
#include "core/api/api_error.h"
#include "core/api/secure_store.h"
#include "shared/models/marketing_business_context.h"
#include "shared/models/server_records.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class HeldKeys;
class QNetworkAccessManager;
class QThreadPool;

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
    // The whole of one exchange, from sending to the last byte of the
    // answer, however slowly the answer trickles in. (The generated flyers
    // and videos have the connect limit and twice their own instead.)
    std::chrono::milliseconds request{90000};
    // Every page of one paged list together.
    std::chrono::milliseconds list{300000};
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
    // Sent as the "Idempotency-Key" header when not empty: the service
    // answers a request it has already carried out with its first answer
    // and applies nothing again.
    QByteArray idempotencyKey;
    // An end that the whole exchange must keep (the pages of one list share
    // one); none: the exchange's own limit alone.
    std::optional<std::chrono::steady_clock::time_point> deadline;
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
    // protected storage. The application prepares it at start (prepare()).
    static ApiClient &instance();
    // Points instance() at another client (a test's client of the fake
    // service); nullptr goes back to the application's own.
    static void setInstanceForTesting(ApiClient *client);

    ApiClient(QUrl baseUrl, std::shared_ptr<SecureStore> store, ApiTimeouts timeouts = {});
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    // Starts installing the two trusted roots in the default trust store
    // (which reads the system's roots) on a worker and returns at once. The
    // application calls it at start, so that neither the first window nor
    // the first store operation that tells the service waits for the
    // system's roots; no request goes out before they are installed (the
    // first one waits for the worker, or installs them itself). A client
    // that was not prepared installs them at its first request.
    void prepare();

    const QUrl &baseUrl() const { return m_baseUrl; }
    // The key store itself, for entries of other owners (a PIN waiting to be
    // sent); the client reads and writes its own entries through itself.
    SecureStore &secureStore() const { return *m_store; }

    // --- authentication and probes ---

    // Signs in with phone and PIN; stores the tokens of the reply's "user"
    // and makes that user the active one. Returns the reply ("user",
    // "business", "access", "refresh").
    QCoro::Task<QJsonObject> loginPin(QString phone, QString pin);
    // Makes the requests of this device use the given user's tokens.
    QCoro::Task<> setActiveUserId(QString userId);
    // The active user id and the tokens are read from the key store once and
    // then held in memory; the client's own writes go to both. This drops
    // what is held (at sign-out), so that the next request reads the key
    // store again.
    void forgetHeldKeys();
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

    // Sends a described call (see api_call.h) as it stands; a call naming a
    // PIN account must have had the digits put into its body by the caller.
    // `requestKey`, when given, goes with it as its "Idempotency-Key", so
    // that the service applies a call delivered twice only once. Returns
    // the decoded reply.
    QCoro::Task<QJsonValue> perform(ApiCall call, QString requestKey = {});

    // A list to read in a batch: its pages (with `since` as fetchAllPages
    // sends it), or one reply that is an object or a bare list of objects.
    struct ListRead
    {
        enum class Shape { Pages, Object, ObjectList };
        QString path;
        std::optional<DateTime> since;
        Shape shape = Shape::Pages;
        // A list the signed-in account may not be let read (403) or that
        // the service does not keep (404): such a refusal passes it over
        // and the batch goes on.
        bool passedOverWhenRefused = false;
    };
    // Reads `reads` one after another on the client's page thread, each
    // with the same requests as its own fetch, and hands each list to
    // `arrived` on that thread as soon as it is whole (an object as a list
    // of one), in order. This thread wakes once at the end (and to renew an
    // expired token). A read that fails ends the batch: the lists after it
    // are not asked for, and its error is thrown here; one passed over
    // when refused goes to `passedOver` instead, on the page thread.
    QCoro::Task<> readListsOffThread(QList<ListRead> reads,
                                     std::function<void(qsizetype index, QList<QJsonObject> objects)> arrived,
                                     std::function<void(qsizetype index)> passedOver = {});
    // Reads the pages of `path` with the same requests as fetchAllPages
    // (nothing `since`) and hands the objects to `arrived` on the page
    // thread as they come, `part` or more at a time (the last part may be
    // smaller or empty; it is handed here, after the others). A read that
    // fails throws here: the parts handed before it are the caller's to
    // discard.
    QCoro::Task<> readPagesInParts(QString path, qsizetype part, std::function<void(QList<QJsonObject>)> arrived);
    // The paths of lists that an operation reads again just before it acts
    // on them (AppDatabase::readFromServiceNow), as their fetches read them.
    static QString dayLinesPath();
    static QString employeesPath();
    static QString payslipsPath();

    // --- sales ---
    QCoro::Task<> pushSale(QJsonObject payload);
    QCoro::Task<> voidSale(QString saleId);
    QCoro::Task<QList<QJsonObject>> fetchSales(std::optional<DateTime> since = std::nullopt);

    // --- finance ---
    QCoro::Task<> pushExpense(QJsonObject payload);
    QCoro::Task<> voidExpense(QString expenseId);
    QCoro::Task<QList<QJsonObject>> fetchExpenses(std::optional<DateTime> since = std::nullopt);
    // One expense as the service holds it (a 404 when it has none).
    QCoro::Task<QJsonObject> fetchExpense(QString expenseId);
    QCoro::Task<> pushIncome(QJsonObject payload);
    QCoro::Task<> voidIncome(QString incomeId);
    QCoro::Task<QList<QJsonObject>> fetchIncome(std::optional<DateTime> since = std::nullopt);
    QCoro::Task<> pushSupplier(QJsonObject payload);
    QCoro::Task<> deleteSupplierRemote(QString supplierId);
    QCoro::Task<QList<QJsonObject>> fetchSuppliers();

    // --- customers and credit ---
    QCoro::Task<> pushCustomer(QJsonObject payload);
    // A credit or payment map of push_payloads, for the given customer.
    QCoro::Task<> pushCustomerCredit(QString customerId, QJsonObject payload);
    QCoro::Task<> pushCustomerPayment(QString customerId, QJsonObject payload);
    QCoro::Task<> addCustomerCreditRemote(QString creditId, QString customerId, double amount,
                                          std::optional<QString> saleId = std::nullopt,
                                          std::optional<QString> saleRef = std::nullopt);
    // A missing note is sent as an empty text; a missing invoice leaves
    // "invoice_id" out.
    QCoro::Task<> recordCustomerPaymentRemote(QString paymentId, QString customerId, double amount,
                                              QString mode, std::optional<QString> invoiceId = std::nullopt,
                                              std::optional<QString> note = std::nullopt);
    QCoro::Task<QList<QJsonObject>> fetchCustomers(std::optional<DateTime> since = std::nullopt);
    QCoro::Task<QList<QJsonObject>> fetchInvoices(std::optional<DateTime> since = std::nullopt);
    // One invoice as the service holds it now (GET ".../invoices/<id>/").
    QCoro::Task<QJsonObject> fetchInvoice(QString invoiceId);
    // One customer as the service holds it now (GET ".../customers/<id>/").
    QCoro::Task<QJsonObject> fetchCustomer(QString customerId);
    QCoro::Task<QList<QJsonObject>> fetchCustomerPayments(std::optional<DateTime> since = std::nullopt);

    // --- agent desk and debtors ---
    QCoro::Task<> pushPOSTransaction(QJsonObject payload);
    QCoro::Task<> voidPOSTransaction(QString transactionId);
    QCoro::Task<QList<QJsonObject>> fetchPOSTransactions(std::optional<DateTime> since = std::nullopt);
    QCoro::Task<> pushDebtor(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchDebtors();

    // --- students and payroll ---
    QCoro::Task<> pushStudent(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchStudents();
    // One student as the service holds it now (GET ".../students/<id>/").
    QCoro::Task<QJsonObject> fetchStudent(QString studentId);
    QCoro::Task<> pushEmployee(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchEmployees();
    QCoro::Task<> pushPayslip(QJsonObject payload);
    QCoro::Task<> confirmPayslipPaidRemote(QString payslipId);
    QCoro::Task<QList<QJsonObject>> fetchPayslips();

    // --- proformas, audit log and business settings ---
    QCoro::Task<> pushProforma(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchProforma();
    QCoro::Task<> pushAuditLog(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchAuditLog();
    // Sends only the keys the caller put in the map.
    QCoro::Task<> pushBusinessSettings(QJsonObject settings);
    QCoro::Task<QJsonObject> fetchBusinessSettings();

    // --- stock ---
    QCoro::Task<> pushInventoryItem(QJsonObject payload);
    // The items, each with its "batches" and "units" lists, whose elements
    // carry their "events".
    QCoro::Task<QList<QJsonObject>> fetchInventory();
    QCoro::Task<> archiveInventoryItemRemote(QString itemId);
    // "location_id" is left out when no location is given. Returns the reply.
    QCoro::Task<QJsonObject> deductInventoryFefoRemote(QString itemId, qint64 qty, QString kind,
                                                       QString note,
                                                       std::optional<QString> locationId = std::nullopt);
    QCoro::Task<> recordInventoryLossRemote(QString itemId, qint64 qty, QString reason,
                                            QString note);
    QCoro::Task<> pushInventoryBatch(QString itemId, QJsonObject payload);
    // One item as the service holds it now, with its batches.
    QCoro::Task<QJsonObject> fetchInventoryItem(QString itemId);
    QCoro::Task<> updateInventoryBatchRemote(QString batchId, QJsonObject changes);
    // The map comes from batchTransferPayload.
    QCoro::Task<> transferBatchRemote(QString batchId, QJsonObject payload);
    QCoro::Task<> pushDeviceUnit(QString itemId, QJsonObject payload);
    // A unit that comes into being already sold.
    QCoro::Task<> createSoldDeviceUnitRemote(QString itemId, QJsonObject payload);
    QCoro::Task<> sellDeviceUnitRemote(QString unitId, QString saleId);
    QCoro::Task<> restockUnitRemote(QString unitId);
    QCoro::Task<> writeOffUnitRemote(QString unitId);
    QCoro::Task<> markUnitDamagedRemote(QString unitId);
    QCoro::Task<> transferUnitRemote(QString unitId, QString toLocationId, QString note);
    QCoro::Task<> pushInventoryCategory(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchInventoryCategories();
    QCoro::Task<> deleteInventoryCategoryRemote(QString categoryId);
    QCoro::Task<> pushInventoryUnit(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchInventoryUnits();
    QCoro::Task<> deleteInventoryUnitRemote(QString unitTypeId);
    QCoro::Task<> pushService(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchServices();
    // One device return or exchange.
    QCoro::Task<> processReturnRemote(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchDeviceReturns();
    // One return of goods sold by quantity.
    QCoro::Task<> processProductReturnRemote(QJsonObject payload);
    QCoro::Task<> pushWaybill(QJsonObject payload);
    // Both receiver keys are always sent, as null when there is no value.
    QCoro::Task<> markWaybillReceivedRemote(QString waybillId, std::optional<QString> staffId,
                                            std::optional<QString> staffName);

    // --- staff, business, restaurant and production ---
    QCoro::Task<> pushStaff(QJsonObject payload);
    // The reply must be a bare list; it is not paged.
    QCoro::Task<QList<QJsonObject>> fetchStaffList();
    QCoro::Task<> updateStaffMember(QString memberId, QJsonObject changes);
    QCoro::Task<> pushLocation(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchLocations();
    QCoro::Task<> pushPosition(QJsonObject payload);
    QCoro::Task<> updatePositionRemote(QString positionId, QJsonObject payload);
    QCoro::Task<> deletePositionRemote(QString positionId);
    QCoro::Task<QList<QJsonObject>> fetchPositions();
    QCoro::Task<> changeMyPin(QString newPin);
    QCoro::Task<QJsonObject> updateBusinessInfo(QString address);
    QCoro::Task<> resetBusiness(QString pin);
    QCoro::Task<QJsonObject> enableModule(QString moduleKey);
    QCoro::Task<QJsonObject> disableModule(QString moduleKey);

    // The open tabs and the menu batches come as a bare list or as the
    // "results" of one reply; a "next" link is not followed.
    QCoro::Task<QList<QJsonObject>> fetchOpenTabs();
    // Without a sale (a tab closed unpaid) "sale_id" is sent as an empty text.
    QCoro::Task<> closeTabRemote(QString tabId, std::optional<QString> saleId);
    QCoro::Task<> acceptOrderRoundRemote(QString orderRoundId);
    QCoro::Task<> rejectOrderRoundRemote(QString orderRoundId, QString reason);
    // All menu batches, or those of one item.
    QCoro::Task<QList<QJsonObject>> fetchMenuBatches(std::optional<QString> itemId = std::nullopt);
    QCoro::Task<QJsonObject> openMenuBatchRemote(QString itemId, QString itemName, double costAdded);
    QCoro::Task<QJsonObject> closeMenuBatchRemote(QString batchId, double valueLeft);
    // The opened day line as its row form writes it.
    QCoro::Task<> pushDayLine(QJsonObject payload);
    QCoro::Task<QJsonObject> closeDayLineRemote(QString dayLineId, bool carriedOver, qint64 closedQty);
    QCoro::Task<QList<QJsonObject>> fetchDayLines();
    QCoro::Task<> pushCombo(QJsonObject payload);
    QCoro::Task<> deleteComboRemote(QString comboId);
    QCoro::Task<QList<QJsonObject>> fetchCombos();
    QCoro::Task<> pushDishRecipe(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchDishRecipes();

    QCoro::Task<> pushProductionBatch(QJsonObject payload);
    QCoro::Task<QList<QJsonObject>> fetchProductionBatches();
    // One run as the service holds it now (GET ".../batches/<id>/").
    QCoro::Task<QJsonObject> fetchProductionBatch(QString batchId);
    // The map comes from productionCompletionPayload.
    QCoro::Task<> completeProductionBatchRemote(QString batchId, QJsonObject payload);
    QCoro::Task<> voidProductionBatch(QString batchId);
    QCoro::Task<> deleteProductionBatchRemote(QString batchId);

    // --- messaging, marketing and marketplace ---
    // The reply ("blocked", "quota", "sent").
    QCoro::Task<QJsonObject> sendSms(QString phone, QString message, QString customerId);
    QCoro::Task<QJsonObject> getSmsUsage();
    // The campaign history: the reply must be a bare list, returned as it came.
    QCoro::Task<QJsonArray> getCampaigns();
    // segment is "all", "item" or "inactive"; the parameters are empty for
    // "all", hold "item_name" for "item" and "days" for "inactive". Returns
    // the reply ("sent_count", "blocked_count", "failed_count",
    // "recipient_count").
    QCoro::Task<QJsonObject> createCampaign(QString message, QString segment,
                                            QJsonObject segmentParams);
    // How many customers the segment reaches.
    QCoro::Task<qint64> previewCampaign(QString segment, QJsonObject segmentParams);

    QCoro::Task<QJsonObject> fetchMarketingProfile();
    QCoro::Task<QJsonObject> updateMarketingProfile(QJsonObject profile);
    QCoro::Task<QJsonObject> publishBusinessPage(bool isPublic);
    QCoro::Task<QJsonObject> setBusinessSlug(QString slug);
    QCoro::Task<QList<QJsonObject>> fetchSocialAccounts();
    QCoro::Task<> upsertSocialAccount(QJsonObject account);
    QCoro::Task<QList<QJsonObject>> fetchMarketingTemplates();
    QCoro::Task<QList<QJsonObject>> fetchMarketingPosts();
    QCoro::Task<QJsonObject> createMarketingPost(QJsonObject post);
    QCoro::Task<QList<QJsonObject>> fetchMarketingCalendar();
    QCoro::Task<> patchCalendarEntry(QString entryId, QJsonObject changes);
    // A new week of entries; the reply must be a bare list.
    QCoro::Task<QList<QJsonObject>> generateMarketingCalendar();
    // A bare list or the "results" of the first reply; "next" is not followed.
    QCoro::Task<QList<QJsonObject>> fetchLeads();
    QCoro::Task<> updateLeadStatusRemote(QString leadId, QString status);
    QCoro::Task<QJsonObject> fetchMarketingStats();
    QCoro::Task<ReadinessScoreResult> fetchReadinessScore();
    QCoro::Task<MarketingBusinessContext> fetchMarketingBusinessContext();
    QCoro::Task<QJsonObject> fetchAiUsage();
    QCoro::Task<QList<QJsonObject>> fetchMarketingServiceRequests();
    QCoro::Task<> createMarketingServiceRequest(QJsonObject request);
    // Sends the file as multipart form data; returns the stored image's address.
    QCoro::Task<QString> uploadMarketingImage(QByteArray bytes, QString fileName);
    QCoro::Task<QJsonObject> generateCaption(QString draft);
    // The generated flyer and video take long on the service: they wait
    // `ApiTimeouts::slowGeneration` for sending and for the answer.
    QCoro::Task<QJsonObject> generateFlyer(QString caption, std::optional<QString> badgeText = std::nullopt,
                                           std::optional<QString> productPhotoUrl = std::nullopt,
                                           std::optional<QString> subject = std::nullopt);
    // Returns the generated video's address.
    QCoro::Task<QString> generateVideo(QString imageUrl, QString caption);

    QCoro::Task<QList<QJsonObject>> fetchStorefrontProducts();
    QCoro::Task<QJsonObject> createStorefrontProduct(QJsonObject product);
    QCoro::Task<> updateStorefrontProduct(QString productId, QJsonObject changes);
    QCoro::Task<> deleteStorefrontProduct(QString productId);
    // Listings within 15 km; an empty category or search text is left out.
    QCoro::Task<QList<QJsonObject>> searchConnectListings(QString category, QString searchText,
                                                          double latitude, double longitude);
    // The marketplace chat's answer: its text (empty when the service sent
    // none) and its listings (none when the service sent none).
    struct ConnectChatResult
    {
        QString reply;
        std::optional<QList<QJsonObject>> listings;
    };
    // messages: the whole conversation so far, each with "role" and "content".
    QCoro::Task<ConnectChatResult> connectChat(QList<QJsonObject> messages,
                                               std::optional<double> latitude = std::nullopt,
                                               std::optional<double> longitude = std::nullopt);

private:
    // Lets the client's tests drive the request function directly.
    friend class ApiClientTestAccess;

    // The request function and the reply readers, shared by every operation.

    // Sends one request: the base address (or the absolute page address),
    // the JSON headers, the bearer token except on the sign-in, registration
    // and token calls, the time-outs; on a 401 one refresh and one replay.
    QCoro::Task<ApiReply> send(ApiRequest request);
    // `send` and the decoded body.
    QCoro::Task<QJsonValue> call(QByteArray method, QString path, std::optional<QJsonValue> body = std::nullopt,
                                 QList<std::pair<QString, QString>> query = {});
    // Every page of a list: the "results" of each reply, following "next"
    // (only on the base address's scheme, host and port, and never back to
    // a page already read). `since` is sent as a UTC instant with
    // milliseconds and "Z". All pages together keep `ApiTimeouts::list`.
    // The pages are read and decoded on a thread of the client's own.
    QCoro::Task<QList<QJsonObject>> fetchAllPages(QString path, std::optional<DateTime> since = std::nullopt);
    struct PageOutcome;
    struct PageRun;
    struct ListBatch;
    // A run of `path` (its pages, or its one reply for `onePage`).
    std::shared_ptr<PageRun> newPageRun(QString path, std::optional<DateTime> since, bool onePage) const;
    // On the page reader's thread: the pages of `run` from its request on.
    QCoro::Task<> readPages(std::shared_ptr<PageRun> run, QNetworkAccessManager *manager);
    // On the page reader's thread: the lists of `batch` from its `next` on.
    QCoro::Task<> readBatch(std::shared_ptr<ListBatch> batch, QNetworkAccessManager *manager);
    // Hands `read` to the page reader and renews an expired token for it;
    // `run` is what it ends with.
    QCoro::Task<> readOnPageThread(std::shared_ptr<PageOutcome> run,
                                   std::function<QCoro::Task<>(QNetworkAccessManager *)> read);
    // The page reader (made on first use, owned like the network access).
    QObject *pageReader();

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
    // What a request carries besides its body's Content-Type.
    enum class Headers {
        BodyTypeOnly,  // nothing else: the token refresh
        Json,          // "Accept" too: the sign-in and registration calls
        JsonAndBearer, // and the active user's bearer token: every other call
    };
    // One exchange on the wire, without the renewal of an expired token. The
    // request leaves once: a connection that closes before the answer fails
    // it with a ConnectionError rather than sending it again. `sentToken`,
    // when given, receives the access token the request carried.
    QCoro::Task<ApiReply> sendOnce(const ApiRequest &request, const QUrl &address, Headers headers,
                                   std::optional<QString> *sentToken = nullptr);
    // The exchange itself on `http`, carrying `token` as the bearer token
    // (with Headers::JsonAndBearer); on any thread with an event loop.
    // A large reply is decoded on `decoders` when given (the page reader's
    // own workers), else on the shared pool when this is the interface thread.
    static QCoro::Task<ApiReply> exchange(QNetworkAccessManager &http, ApiTimeouts timeouts, ApiRequest request,
                                          QUrl address, Headers headers, std::optional<QString> token,
                                          QThreadPool *decoders = nullptr);
    // The active user's access token; a key store failure is an ApiError.
    QCoro::Task<std::optional<QString>> bearerToken();
    // After a 401 to a request that carried `sentToken`: true when the
    // token has been renewed since (by this call or another request's
    // renewal started after `refreshesBefore`), so the request may be
    // replayed once.
    QCoro::Task<bool> renewedAfterRefusal(std::optional<QString> sentToken, quint64 refreshesBefore);

    QCoro::Task<std::optional<QString>> activeUserId();
    QCoro::Task<std::optional<QString>> currentAccessToken();
    QCoro::Task<std::optional<QString>> currentRefreshToken();
    QCoro::Task<std::optional<QString>> currentToken(QString unscopedKey, bool access);
    QCoro::Task<> saveTokens(QString userId, QJsonObject reply);
    // Renews the access token. Requests that meet an expired token while a
    // renewal is on its way wait for that one and share its outcome.
    QCoro::Task<bool> refreshAccessToken();
    QCoro::Task<bool> renewAccessToken();

    QUrl m_baseUrl;
    std::shared_ptr<SecureStore> m_store;
    // The active user id and the tokens, as read from and written to m_store.
    std::unique_ptr<HeldKeys> m_keys;
    ApiTimeouts m_timeouts;
    // Owned by this client, or by the application object when there is one,
    // so that the application's client does not outlive the event loop's
    // resources at exit.
    QPointer<QNetworkAccessManager> m_http;
    QPointer<QObject> m_pages;
    bool m_lastRefreshFailureTransient = false;
    // The latest renewal (on its way or ended) and how many have started:
    // a request that meets an expired token after a renewal started since
    // it left takes that renewal's outcome instead of starting its own.
    std::shared_ptr<class PendingTokenRefresh> m_refreshing;
    quint64 m_refreshStarts = 0;
};
