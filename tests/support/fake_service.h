#pragma once

#include <QtHttpServer/QAbstractHttpServer>

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

// A stand-in for the Tovra service: a real HTTP server on the loopback
// interface with its state in memory. It signs staff in with phone and PIN,
// issues access and refresh tokens that tests can make expire, keeps what
// the client pushes (by id, so a repeated push changes nothing), serves it
// back as pages with "next" links and the `since` filter (on the lists the
// service filters so: sales, income, expenses, agent transactions,
// customers, invoices and customer payments; the others come whole), fails on request,
// and records every request it receives. A request that carries an
// "Idempotency-Key" it has answered with a 2xx status before gets that first
// answer again and changes nothing; a scripted reply (which stands for a
// failure before the service looked at the request) is never remembered.
//
// Paths it knows by name: GET "/", the PIN sign-in, the token refresh,
// "/api/staff/me/", the staff members, the PIN change, the business, its
// modules and settings (which carry the business's "modules"). Every other
// path under "/api/" is a collection:
//   POST <path> with an object holding "id"   keeps the object under <path>,
//                                             with the service's own stamps:
//                                             "created_at" (when not sent, the
//                                             first store's time) and
//                                             "updated_at" (now); a later push
//                                             of the same id changes the keys
//                                             it sends and keeps the others
//                                             (an item's "batches" and
//                                             "units", a flag the push leaves
//                                             out, what the service set); an
//                                             expense it holds voided refuses
//                                             a change of its figures (400)
//   POST <collection><id>/<action>/           "void" sets "voided" and
//                                             "voided_at", "archive" "archived"
//                                             and "archived_at"; both stamp
//                                             "updated_at"; answers {"ok": true}
//   POST <path> otherwise                     answers {"ok": true}
//   GET <path>                                the collection as pages
//   GET/PATCH/DELETE <collection><id>/        one kept object (a PATCH
//                                             stamps "updated_at")
// Stock lives inside its item, as the inventory list serves it: a batch or
// unit pushed under "/api/inventory/<item>/batches/" or ".../units/" is kept
// in the item's "batches" or "units" too, "<item>/deduct/" takes the
// quantity from the item's batches first expiry first (at "location_id" when
// given), a PATCH of "/api/inventory/batches/<id>/" changes that batch and
// "/api/inventory/units/<id>/sell/" marks the unit sold (a unit it holds
// sold by another sale is refused: 400 {"detail"}); a batch added to the
// batches collection by hand joins its item's list when the list is read.
// A few paths answer in the shape their reader needs: the marketing profile
// and the statistics and score objects (kept objects, empty at first;
// setObject fills them), the image upload ({"url"}), the generated video
// ({"video_url"}), the generated calendar week (three new suggestions in
// place of the open ones, as a bare list), a lead's status change, the
// caption polish (the draft back, "ai_applied" false), the flyer
// ({"image_url"}, "ai_background" false), a slug (lowercase letters,
// digits and dashes, else 400 {"error"}), the marketplace search over the
// listings kept at "/api/discover/search/" ("category" exact, "q" in the
// name, category or trade tag) and its chat (the listings sharing a word
// with the last question).
// Text messages behave as the service's: the usage ({"used", "quota",
// "remaining", "provider"}; setObject of "/api/messaging/sms-usage/" sets
// "used", "quota" (50) and "provider" ("stub": no real provider)), a text
// message sent within the quota or "blocked", and campaigns to the kept
// customers who consented and have a phone ("all"; "item": bought a line
// whose name holds "item_name"; "inactive": no purchase in "days", 30),
// with their preview ({"count"}), their counts (the quota blocks the rest)
// and the history (a bare list, newest first).
// Waybills: "/api/inventory/waybills/dispatch/" takes a waybill's lines out
// of its "from_location" first expiry first, with a "transferred" event to
// its "to_location" on each batch, and keeps the waybill in transit; a line
// the location cannot cover refuses the whole dispatch (400 {"detail"}),
// never a part. ".../<id>/receive/" marks a kept waybill received with its
// receiver and keeps the "batches" it names at the destination; a waybill
// received already or cancelled is refused (400 {"detail"}); a waybill
// pushed again keeps its receipt.
// The restaurant: "/api/restaurant/tabs/" lists the open tabs only (a bare
// list); "<tab>/close/" closes an open tab with "sale_id" (an unknown or
// closed tab is refused); "/api/restaurant/order-rounds/<id>/accept/" and
// ".../reject/" ("reason") answer a pending round of an open tab; menu
// batches are listed (a bare list, "item_id" filters), opened
// (".../open/": a new numbered batch per item starting from what the last
// one left, or more cost on the item's open one) and closed once with
// "value_left"; "/api/restaurant/day-lines/<id>/close/" closes a kept open
// line once (a line already closed is refused with 400). Under the "stub" provider
// replies carry "provider": "stub" (and a text message "delivered": false).
class FakeService : public QAbstractHttpServer
{
    Q_OBJECT
public:
    // One request as it arrived.
    struct Request
    {
        QByteArray method;
        QString path;
        QString query; // as sent, percent-encoding kept
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
        bool hasHeader(const QByteArray &name) const;
        // The decoded query value of a key; none when the key is absent.
        std::optional<QString> queryValue(const QString &key) const;
        // The body as JSON; undefined when there is none or it is not JSON.
        QJsonValue json() const;
        QJsonObject jsonObject() const { return json().toObject(); }
    };

    // A reply that a test scripts or a handler gives.
    struct Reply
    {
        int status = 200;
        QJsonValue body = QJsonValue(QJsonValue::Undefined); // undefined: an empty body
        bool dropConnection = false; // close the connection without answering
        std::chrono::milliseconds delay{0}; // answer after this wait
        // Not zero: the body is sent one byte at a time at this pace, after
        // the head.
        std::chrono::milliseconds trickle{0};
        // Not empty: `body` already written as JSON, sent as it is.
        QByteArray encoded;
    };

    // A staff account that can sign in.
    struct Account
    {
        QString id;
        QString name;
        QString phone;
        QString pin;
        QString role = QStringLiteral("owner");
        bool active = true;
        QJsonObject extra; // further keys of the account's record (location, position, ...)
    };

    struct Tokens
    {
        QString access;
        QString refresh;
    };

    using Handler = std::function<Reply(const Request &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // Listens on the given loopback address; port 0 picks a free one.
    bool start(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    // --- the business and its accounts ---
    QJsonObject business() const { return m_business; }
    void setBusiness(const QJsonObject &business) { m_business = business; }
    void addAccount(const Account &account);
    std::optional<Account> account(const QString &id) const;
    QList<Account> accounts() const { return m_accounts; }
    // A business "Demo Shop" with one owner account; returns the owner's id.
    QString seedDemoBusiness(const QString &ownerPhone, const QString &ownerPin,
                             const QString &businessName = QStringLiteral("Demo Shop"));

    // --- tokens ---
    Tokens issueTokens(const QString &userId);
    // Every access token issued so far is refused with 401 from now on.
    void expireAccessTokens();
    // Every refresh token issued so far is refused with 401 from now on.
    void revokeRefreshTokens();
    // A refresh answers a new refresh token too.
    void setRotateRefreshTokens(bool rotate) { m_rotateRefresh = rotate; }
    // Off: paths under "/api/" answer without a token.
    void setAuthRequired(bool required) { m_authRequired = required; }
    // The user whose valid access token this is.
    std::optional<QString> userOfAccessToken(const QString &token) const;

    // --- kept data ---
    QList<QJsonObject> collection(const QString &path) const { return m_collections.value(path); }
    void setCollection(const QString &path, const QList<QJsonObject> &objects) { m_collections.insert(path, objects); }
    void addToCollection(const QString &path, const QJsonObject &object);
    // A push of a record the service holds changes the keys it sends and
    // keeps the others: a flag the push leaves out (a location's
    // "is_default"), what the service set itself (a void, a close).
    // `earlier`: the object as stored before, if any.
    static QJsonObject keptWith(const QJsonObject *earlier, const QJsonObject &pushed);
    // The time the service stamps on what it stores: its clock (the app's
    // clock here) with the offset of its zone, "2025-03-05T09:07:00.000+01:00",
    // as a service sends its own times.
    static QString now();
    QJsonObject businessSettings() const { return m_settings; }
    // The object a kept-object path (see above) answers.
    void setObject(const QString &path, const QJsonObject &object) { m_objects.insert(path, object); }
    QJsonObject object(const QString &path) const { return m_objects.value(path); }
    void setPageSize(int size) { m_pageSize = size > 0 ? size : 1; }

    // --- the whole state, for a service that outlives its process ---
    // The business, accounts, settings, kept collections and objects, the
    // tokens issued and the first answer to each Idempotency-Key (not
    // scripts, handlers or the recorder).
    QJsonObject saveState() const;
    // Replaces the state with one saveState gave; false (and nothing
    // changed) when `state` is not such a state.
    bool loadState(const QJsonObject &state);

    // --- scripted replies ---
    // The next `times` requests to `path` (any method when `method` is empty)
    // get `reply` instead of the service's own answer; times -1 means always.
    // A dropped connection closes it after the whole request has been read
    // and recorded, before any answer. The client sends every request but a
    // GET only once; a GET may come a second time on a new connection, so
    // script its drop with times -1 or at least 2.
    void scriptReply(const QString &path, const Reply &reply, int times = 1, const QByteArray &method = {});
    void clearScripts()
    {
        m_scripts.clear();
        m_droppedPaths.clear();
    }
    // Answers `method` requests to `pathPattern` ("{id}" matches one path
    // segment) with `handler`, ahead of the service's own answer.
    void setHandler(const QByteArray &method, const QString &pathPattern, Handler handler);

    // --- answers held back ---
    // `method` requests (GET unless told) to `path` are carried out as they
    // come, but their answers wait until releaseAnswers() (a list read
    // before a change that the client makes meanwhile, a push still on its
    // way while the client records more).
    void holdAnswers(const QString &path, const QByteArray &method = "GET");
    void releaseAnswers();
    // Only the answers held so far to `path` go (the others stay held).
    void releaseAnswersTo(const QString &path);
    // New requests are answered as they come again; the answers held so
    // far wait for releaseAnswers() (a client that went while the service
    // worked, its answer never read).
    void stopHolding() { m_heldPaths.clear(); }
    int heldAnswers() const;
    // `method` requests to `path` are carried out as they come, and their
    // connection is closed instead of the answer (a change the service
    // stored whose answer was lost), until clearScripts().
    void dropAnswers(const QString &path, const QByteArray &method);

    // --- the recorder ---
    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsTo(const QString &path, const QByteArray &method = {}) const;
    const Request &lastRequest() const { return m_requests.constLast(); }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const QString &path);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Script
    {
        QString path;
        QByteArray method;
        Reply reply;
        int times;
    };
    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };

    Reply answer(const Request &request);
    Reply carryOut(const Request &request);
    Reply serveApi(const Request &request, const std::optional<QString> &userId);
    Reply login(const Request &request);
    Reply refresh(const Request &request);
    Reply page(const Request &request);
    Reply serveCollection(const Request &request);
    std::optional<Reply> serveShaped(const Request &request);
    std::optional<Reply> serveMessaging(const Request &request);
    QJsonObject smsUsage() const;
    void countSmsSent(qint64 count);
    QList<QJsonObject> campaignRecipients(const QString &segment, const QJsonObject &params) const;
    std::optional<Reply> serveStock(const Request &request);
    // A warehouse's dispatch and a waybill's receipt (fake_service_stock.cpp).
    std::optional<Reply> serveWaybills(const Request &request, const std::optional<QString> &userId);
    // Takes up to `wanted` from `batches` first expiry first (batches
    // without a date last), at `location` when it is text: what it took of
    // each batch (index, quantity), in the order taken.
    static QList<std::pair<qsizetype, qint64>> takeFirstExpiry(QJsonArray &batches, qint64 wanted,
                                                               const QJsonValue &location, const QString &now);
    // Table tabs and their rounds, menu batches and day-line closes, as the
    // service keeps them (fake_service_restaurant.cpp).
    std::optional<Reply> serveRestaurant(const Request &request);
    QJsonObject accountJson(const Account &account) const;
    // An item's quantity and cost follow its batches, as the service keeps them
    // (fake_service_stock.cpp).
    static void followBatches(QJsonObject &item);
    // A new account whose phone number another account holds is refused.
    std::optional<Reply> refuseTakenPhone(const QJsonObject &member) const;
    void respond(QTcpSocket *socket, const Reply &reply);
    QString newToken(const char *kind);

    quint16 m_port = 0;
    QJsonObject m_business;
    QList<Account> m_accounts;
    QJsonObject m_settings;
    QHash<QString, QString> m_accessTokens;  // token -> user id
    QHash<QString, QString> m_refreshTokens; // token -> user id
    bool m_rotateRefresh = false;
    bool m_authRequired = true;
    int m_tokenCounter = 0;
    int m_pageSize = 50;
    QHash<QString, QList<QJsonObject>> m_collections;
    QHash<QString, QJsonObject> m_objects;
    QList<Script> m_scripts;
    QList<Route> m_routes;
    QList<Request> m_requests;
    // The first 2xx answer to each Idempotency-Key.
    QHash<QByteArray, Reply> m_answered;
    // Each object of a collection as JSON text, written once for the pages
    // that serve it. `objects` shares the kept list, so any change to the
    // kept list gives it storage of its own and the texts are written anew.
    struct EncodedCollection
    {
        QList<QJsonObject> objects;
        QList<QByteArray> texts;
    };
    QHash<QString, EncodedCollection> m_encoded;
    struct HeldAnswer
    {
        QPointer<QTcpSocket> socket;
        Reply reply;
        QString path;
    };
    QSet<QString> m_heldPaths; // "METHOD path"
    QSet<QString> m_droppedPaths; // "METHOD path"
    QList<HeldAnswer> m_heldAnswers;
};
