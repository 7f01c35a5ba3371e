/*
 * Answers the application's API calls over HTTP from data held in memory. handleRequest records a
 * request, gets a Reply from answer, and sends, holds, delays or drops it. answer tries scripted
 * replies, then replies kept by Idempotency-Key, then carryOut, which goes through custom
 * handlers, public paths and the token check before serveApi. From there a chain of methods is
 * tried, where an empty optional passes the request on, in one case after data was changed, and
 * serveCollection takes the rest. Lists are keyed by their URL path, slashes included; saveState
 * and loadState carry the data across restarts.
 */
#include "support/fake_service.h"

#include "support/fake_service_books.h"

#include "shared/utils/date_time.h"

#include <QtHttpServer/QHttpServerRequest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

// The names are upper case because scripts and routes store theirs in upper case and the two are
// compared byte for byte.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// A status without a phrase here still gets a word, so a scripted reply with an unusual code
// yields a complete status line.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// QJsonDocument takes just an object or an array at the top. Another value is wrapped in an array
// and the two brackets are cut off again: true becomes [true] and then true.
QByteArray encodeJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

FakeService::Reply json(int status, const QJsonValue &body)
{
    FakeService::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

FakeService::Reply detail(int status, const QString &text)
{
    return json(status, QJsonObject{{QStringLiteral("detail"), text}});
}

// Empty parts are dropped, so "/api/sales/" and "/api/sales" both give "api" and "sales", and a
// handler's pattern matches with or without the closing slash.
QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// carryOut asks this after it has dealt with the sign-in and refresh paths it serves. What still
// matches is answered with 404, before the token check could turn it into a 401.
bool isAuthEstablishing(const QString &path)
{
    return path.contains(QLatin1String("/api/auth/token/")) || path.contains(QLatin1String("/api/staff/login/"))
        || path.contains(QLatin1String("/api/staff/register/"));
}

// The object's own time for the since filter: its last change, else its
// creation; an object without either is always sent.
std::optional<DateTime> changedAt(const QJsonObject &object)
{
    // The order of the keys is the order of preference. The first one that holds a string decides
    // alone: if its text cannot be parsed, the result is empty and the other key is not tried.
    for (const char *key : {"updated_at", "created_at"}) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isString())
            return DateTime::parse(v.toString());
    }
    return std::nullopt;
}

// The times the service sets itself on an object it stores, as the real one
// does: its creation time (kept from the first time it was stored, or as
// the client sent it) and the time of its last change. `earlier`: the
// object as stored before, if any.
void stampLikeService(QJsonObject &object, const QJsonObject *earlier)
{
    const QString now = FakeService::now();
    // A creation time already in the object stays. Otherwise the earlier object's is taken, and
    // the current time just when neither has one, so storing an object again does not make it look
    // new.
    if (!object.value(QLatin1String("created_at")).isString()) {
        const QJsonValue first = earlier ? earlier->value(QLatin1String("created_at")) : QJsonValue();
        object.insert(QStringLiteral("created_at"), first.isString() ? first : QJsonValue(now));
    }
    // Replaces whatever the client sent, since the since filter in page relies on the service's
    // own time of change.
    object.insert(QStringLiteral("updated_at"), now);
}

} // namespace

// --- Request ---

QByteArray FakeService::Request::header(const QByteArray &name) const
{
    // The first header of that name counts, whatever its letter case. A missing header and an
    // empty one both give an empty array; hasHeader tells them apart.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeService::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An empty optional means that the key is not in the query, while "key=" gives an empty string.
// Callers use the difference to choose their defaults.
std::optional<QString> FakeService::Request::queryValue(const QString &key) const
{
    const QUrlQuery q(query);
    if (!q.hasQueryItem(key))
        return std::nullopt;
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

// Gives Undefined for an empty body as well as for a broken one, so a caller can't tell these two
// apart from the result.
QJsonValue FakeService::Request::json() const
{
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error{};
    // The brackets let a bare value such as 5 or "x" be parsed too, as an array of one element.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size check refuses a body like "1,2", which is not valid JSON by itself but becomes a
    // valid array inside the brackets.
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

// --- set-up ---

FakeService::FakeService(QObject *parent) : QAbstractHttpServer(parent) {}

FakeService::~FakeService() = default;

bool FakeService::start(quint16 port, const QHostAddress &address)
{
    // listen returns the port in use, or 0 on failure. With port 0 the system picks a free one, so
    // the returned number and not the argument has to be kept.
    m_port = listen(address, port);
    return m_port != 0;
}

// Has a usable port after start has succeeded. The links made by page and the video reply are
// built on it.
QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

// An account with the same id is replaced in its place, so the order of the list stays. This is
// also how changes are stored: callers change a copy and hand it back here.
void FakeService::addAccount(const Account &account)
{
    for (Account &existing : m_accounts) {
        if (existing.id == account.id) {
            existing = account;
            return;
        }
    }
    m_accounts.append(account);
}

// Returns a copy. Changes to it have no effect until addAccount is called with it.
std::optional<FakeService::Account> FakeService::account(const QString &id) const
{
    for (const Account &a : m_accounts) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

// Makes new random ids at each call and overwrites the business, but adds the owner to the
// accounts already there. The returned owner id is what further demo records need.
QString FakeService::seedDemoBusiness(const QString &ownerPhone, const QString &ownerPin, const QString &businessName)
{
    const QString now = FakeService::now();
    const QString ownerId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString businessId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_business = QJsonObject{
        {QStringLiteral("id"), businessId},
        {QStringLiteral("name"), businessName},
        {QStringLiteral("type"), QStringLiteral("retail")},
        {QStringLiteral("modules"), QJsonArray{QStringLiteral("inventory"), QStringLiteral("pos")}},
        {QStringLiteral("owner_user_id"), ownerId},
        {QStringLiteral("address"), QStringLiteral("12 Broad Street, Lagos")},
        {QStringLiteral("vat_enabled"), false},
        {QStringLiteral("vat_rate"), 7.5},
        {QStringLiteral("allow_price_override"), false},
        {QStringLiteral("created_at"), now},
        {QStringLiteral("updated_at"), now},
    };
    Account owner;
    owner.id = ownerId;
    owner.name = QStringLiteral("Demo Owner");
    owner.phone = ownerPhone;
    owner.pin = ownerPin;
    owner.role = QStringLiteral("owner");
    owner.extra.insert(QStringLiteral("created_at"), now);
    addAccount(owner);
    return ownerId;
}

// The counter makes each token of a service different and the random part makes it hard to mix up
// with one of another run. An example is "access-1-" followed by hexadecimal digits. The counter
// is part of the saved state, so it goes on after a restart.
QString FakeService::newToken(const char *kind)
{
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(kind))
        .arg(++m_tokenCounter)
        .arg(QRandomGenerator::global()->generate64(), 0, 16);
}

FakeService::Tokens FakeService::issueTokens(const QString &userId)
{
    // A braced list is evaluated from left to right, so the access token gets the lower number of
    // the pair. Tokens issued to the user before stay valid.
    Tokens tokens{newToken("access"), newToken("refresh")};
    m_accessTokens.insert(tokens.access, userId);
    m_refreshTokens.insert(tokens.refresh, userId);
    return tokens;
}

// Refresh tokens are left alone, so a client gets a 401 on its next call and can then obtain a new
// access token.
void FakeService::expireAccessTokens()
{
    m_accessTokens.clear();
}

// Access tokens already issued go on working; clear both to force a new sign-in.
void FakeService::revokeRefreshTokens()
{
    m_refreshTokens.clear();
}

std::optional<QString> FakeService::userOfAccessToken(const QString &token) const
{
    const auto it = m_accessTokens.constFind(token);
    if (it == m_accessTokens.constEnd())
        return std::nullopt;
    return *it;
}

// Appends the offset from UTC to the local time's text. offsetFromUtc gives seconds: 3600 becomes
// 60 minutes and "+01:00", and -12600 becomes -210 minutes and "-03:30".
QString FakeService::now()
{
    const DateTime at = nowLocal();
    const int offset = at.toLocal().offsetFromUtc() / 60;
    // The sign is written separately, because dividing and padding a negative number would put a
    // minus into both the hours and the minutes.
    const int minutes = offset < 0 ? -offset : offset;
    return at.toIso() + (offset < 0 ? u'-' : u'+')
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Merges one level deep: a field that was not sent keeps its earlier value, a field sent as null
// becomes null, and a nested object or list is replaced whole. Clients may therefore push just the
// fields they know.
QJsonObject FakeService::keptWith(const QJsonObject *earlier, const QJsonObject &pushed)
{
    if (!earlier)
        return pushed;
    QJsonObject kept = *earlier;
    for (auto it = pushed.begin(); it != pushed.end(); ++it)
        kept.insert(it.key(), *it);
    return kept;
}

// Replaces the object with the same id where it stands, or appends. Ids are compared as JSON
// values, so the number 1 and the string "1" are different. An object without an id is appended
// each time. The list for a new path is created by the lookup.
void FakeService::addToCollection(const QString &path, const QJsonObject &object)
{
    QList<QJsonObject> &objects = m_collections[path];
    const QJsonValue id = object.value(QLatin1String("id"));
    if (!id.isUndefined() && !id.isNull()) {
        for (QJsonObject &existing : objects) {
            if (existing.value(QLatin1String("id")) == id) {
                existing = object;
                return;
            }
        }
    }
    objects.append(object);
}

// Holds the data and not the test set-up: scripts, custom handlers, the request log and held
// answers are left out. A field added here needs its counterpart in loadState.
QJsonObject FakeService::saveState() const
{
    QJsonArray accounts;
    for (const Account &a : m_accounts)
        accounts.append(QJsonObject{{QStringLiteral("id"), a.id},
                                    {QStringLiteral("name"), a.name},
                                    {QStringLiteral("phone"), a.phone},
                                    {QStringLiteral("pin"), a.pin},
                                    {QStringLiteral("role"), a.role},
                                    {QStringLiteral("active"), a.active},
                                    {QStringLiteral("extra"), a.extra}});
    QJsonObject collections;
    for (auto it = m_collections.begin(); it != m_collections.end(); ++it) {
        QJsonArray objects;
        for (const QJsonObject &o : *it)
            objects.append(o);
        collections.insert(it.key(), objects);
    }
    QJsonObject objects;
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
        objects.insert(it.key(), *it);
    // Writes each token as a key with its user's id as the value; loadState has the reverse.
    const auto tokens = [](const QHash<QString, QString> &byToken) {
        QJsonObject o;
        for (auto it = byToken.begin(); it != byToken.end(); ++it)
            o.insert(it.key(), *it);
        return o;
    };
    // The first answer to each Idempotency-Key: a call repeated after a
    // restart of the service is still answered as the first time.
    QJsonObject answered;
    // Delay, trickle and dropping are not written because answer clears them before it keeps a
    // reply. An Undefined body, as in a 204, leaves no "body" key, and reading the missing key
    // gives Undefined again.
    for (auto it = m_answered.begin(); it != m_answered.end(); ++it)
        answered.insert(QString::fromUtf8(it.key()),
                        QJsonObject{{QStringLiteral("status"), it->status},
                                    {QStringLiteral("body"), it->body},
                                    {QStringLiteral("encoded"), QString::fromUtf8(it->encoded)}});
    return QJsonObject{{QStringLiteral("business"), m_business},
                       {QStringLiteral("answered"), answered},
                       {QStringLiteral("accounts"), accounts},
                       {QStringLiteral("settings"), m_settings},
                       {QStringLiteral("collections"), collections},
                       {QStringLiteral("objects"), objects},
                       {QStringLiteral("access_tokens"), tokens(m_accessTokens)},
                       {QStringLiteral("refresh_tokens"), tokens(m_refreshTokens)},
                       {QStringLiteral("token_counter"), m_tokenCounter}};
}

// Reads the accounts, lists and objects into local variables first and assigns members after the
// last check, so a refused state leaves the service as it was.
bool FakeService::loadState(const QJsonObject &state)
{
    // These parts are required. "answered" and "token_counter" are not checked: without them the
    // service starts with no kept answers and a counter of 0.
    for (const char *key : {"business", "settings", "collections", "objects", "access_tokens", "refresh_tokens"}) {
        if (!state.value(QLatin1String(key)).isObject())
            return false;
    }
    if (!state.value(QLatin1String("accounts")).isArray())
        return false;
    QList<Account> accounts;
    for (const QJsonValue &v : state.value(QLatin1String("accounts")).toArray()) {
        const QJsonObject o = v.toObject();
        Account a;
        a.id = o.value(QLatin1String("id")).toString();
        a.name = o.value(QLatin1String("name")).toString();
        a.phone = o.value(QLatin1String("phone")).toString();
        a.pin = o.value(QLatin1String("pin")).toString();
        // A missing role falls back to cashier and a missing active flag to true. A missing id has
        // no fallback, because accounts and tokens are tied together by it, and the whole state is
        // refused.
        a.role = o.value(QLatin1String("role")).toString(QStringLiteral("cashier"));
        a.active = o.value(QLatin1String("active")).toBool(true);
        a.extra = o.value(QLatin1String("extra")).toObject();
        if (a.id.isEmpty())
            return false;
        accounts.append(a);
    }
    QHash<QString, QList<QJsonObject>> collections;
    const QJsonObject kept = state.value(QLatin1String("collections")).toObject();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        QList<QJsonObject> objects;
        for (const QJsonValue &v : it->toArray())
            objects.append(v.toObject());
        collections.insert(it.key(), objects);
    }
    QHash<QString, QJsonObject> objects;
    const QJsonObject keptObjects = state.value(QLatin1String("objects")).toObject();
    for (auto it = keptObjects.begin(); it != keptObjects.end(); ++it)
        objects.insert(it.key(), it->toObject());
    const auto tokens = [](const QJsonObject &o) {
        QHash<QString, QString> byToken;
        for (auto it = o.begin(); it != o.end(); ++it)
            byToken.insert(it.key(), it->toString());
        return byToken;
    };
    // From here on nothing can fail, so the members are replaced together.
    m_business = state.value(QLatin1String("business")).toObject();
    m_accounts = accounts;
    m_settings = state.value(QLatin1String("settings")).toObject();
    m_collections = collections;
    m_objects = objects;
    m_accessTokens = tokens(state.value(QLatin1String("access_tokens")).toObject());
    m_refreshTokens = tokens(state.value(QLatin1String("refresh_tokens")).toObject());
    m_tokenCounter = state.value(QLatin1String("token_counter")).toInt();
    // A state saved before the answers were kept has none.
    m_answered.clear();
    const QJsonObject answered = state.value(QLatin1String("answered")).toObject();
    for (auto it = answered.begin(); it != answered.end(); ++it) {
        const QJsonObject first = it->toObject();
        Reply reply;
        reply.status = first.value(QLatin1String("status")).toInt(200);
        reply.body = first.value(QLatin1String("body"));
        reply.encoded = first.value(QLatin1String("encoded")).toString().toUtf8();
        m_answered.insert(it.key().toUtf8(), reply);
    }
    return true;
}

// The path must match exactly, without its query, and an empty method matches any. answer counts
// times down: 2 serves two requests, while 0 or less keeps the script for good.
void FakeService::scriptReply(const QString &path, const Reply &reply, int times, const QByteArray &method)
{
    m_scripts.append(Script{path, method.toUpper(), reply, times});
}

// Put in front, so the handler set last is found first and can replace an earlier one for the same
// path. "{id}" in the pattern stands for any one segment.
void FakeService::setHandler(const QByteArray &method, const QString &pathPattern, Handler handler)
{
    m_routes.prepend(Route{method.toUpper(), segmentsOf(pathPattern), std::move(handler)});
}

// Compares the path without its query and returns copies in the order of arrival. An empty method
// takes all of them.
QList<FakeService::Request> FakeService::requestsTo(const QString &path, const QByteArray &method) const
{
    QList<Request> found;
    for (const Request &r : m_requests) {
        if (r.path == path && (method.isEmpty() || r.method == method.toUpper()))
            found.append(r);
    }
    return found;
}

// --- serving ---

bool FakeService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request recorded;
    recorded.method = methodName(request.method());
    recorded.path = request.url().path();
    recorded.query = request.url().query(QUrl::FullyEncoded);
    recorded.headers = request.headers();
    recorded.body = request.body();
    // Logged before it is answered, so a handler that looks at the log already finds the request
    // it is serving.
    m_requests.append(recorded);

    const Reply reply = answer(recorded);
    // The socket may be gone by the time a late or held answer is due. The QPointer is then null
    // and the answer is not written.
    const QPointer<QTcpSocket> target(socket);
    // The key is the method and the path with a space between, such as "POST /api/sales/". By now
    // the request has been carried out, so holding keeps back the answer and not the change. A
    // reply that drops the connection is not held.
    if (m_heldPaths.contains(QString::fromLatin1(recorded.method) + u' ' + recorded.path) && !reply.dropConnection) {
        m_heldAnswers.append(HeldAnswer{target, reply, recorded.path});
    } else if (reply.dropConnection
               || m_droppedPaths.contains(QString::fromLatin1(recorded.method) + u' ' + recorded.path)) {
        QTimer::singleShot(reply.delay, this, [target] {
            if (target)
                target->abort();
        });
    } else if (reply.delay.count() > 0) {
        QTimer::singleShot(reply.delay, this, [this, target, reply] {
            if (target)
                respond(target, reply);
        });
    } else {
        respond(socket, reply);
    }
    // Emitted also when the answer is held, late or dropped, so a listener learns that the request
    // was carried out, not that the client has its answer. Returning true tells the server that
    // the request is dealt with; otherwise it would go to missingHandler.
    Q_EMIT requestReceived(recorded.path);
    return true;
}

void FakeService::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    respond(socket, detail(404, QStringLiteral("Not found.")));
}

void FakeService::respond(QTcpSocket *socket, const Reply &reply)
{
    // Text already encoded comes first, which is how page avoids building its JSON again.
    // Otherwise a 204 or an Undefined body sends nothing, and other values are encoded here.
    const QByteArray body = !reply.encoded.isEmpty() ? reply.encoded
        : (reply.body.isUndefined() || reply.status == 204) ? QByteArray()
                                                              : encodeJson(reply.body);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!body.isEmpty())
        head += "Content-Type: application/json\r\n";
    // Written even when it is 0. The connection stays open, so the length is the client's one
    // means of knowing where the answer ends.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (reply.status == 401)
        head += "WWW-Authenticate: Bearer realm=\"api\"\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    // An answer without a trickle goes out in one write, head and body together.
    if (reply.trickle.count() <= 0 || body.isEmpty()) {
        socket->write(head + body);
        return;
    }
    // The head promises the full length at once, so the client keeps waiting while the bytes drip
    // in.
    socket->write(head);
    // One byte per tick; the timer goes with the socket.
    auto *timer = new QTimer(socket);
    // The count has to outlive this call and be changed from a lambda that captures by value,
    // hence the shared pointer.
    auto sent = std::make_shared<qsizetype>(0);
    // With the socket as context, the connection ends when the socket is destroyed and the
    // captured pointer is not used after that. A body of 5 bytes takes five ticks, and the timer
    // then removes itself.
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
        socket->write(body.mid(*sent, 1));
        if (++*sent >= body.size())
            timer->deleteLater();
    });
    timer->start(reply.trickle);
}

FakeService::Reply FakeService::answer(const Request &request)
{
    // Scripts come before the kept answers and are not kept themselves. A scripted failure for a
    // call with an Idempotency-Key therefore changes nothing, and the client's repeat is carried
    // out normally.
    for (auto it = m_scripts.begin(); it != m_scripts.end(); ++it) {
        if (it->path != request.path || (!it->method.isEmpty() && it->method != request.method))
            continue;
        // Copied before the script may be erased, since the iterator is invalid afterwards.
        const Reply reply = it->reply;
        if (it->times > 0 && --it->times == 0)
            m_scripts.erase(it);
        return reply;
    }

    // A request carried out before: its first answer, nothing applied again.
    const QByteArray key = request.header("Idempotency-Key");
    if (!key.isEmpty()) {
        if (const auto first = m_answered.constFind(key); first != m_answered.constEnd())
            return *first;
    }
    Reply reply = carryOut(request);
    // Refusals are not kept, so a client can send a corrected request under the same key and have
    // it carried out.
    if (!key.isEmpty() && reply.status >= 200 && reply.status < 300) {
        // A dropped or late answer was carried out all the same: a repeat
        // gets it whole and at once.
        Reply first = reply;
        first.dropConnection = false;
        first.delay = std::chrono::milliseconds(0);
        first.trickle = std::chrono::milliseconds(0);
        m_answered.insert(key, first);
    }
    return reply;
}

// The order decides who needs a token. Custom handlers, the root page, media and sign-in are
// reached before the check, and what comes after it needs a valid token while m_authRequired is
// set.
FakeService::Reply FakeService::carryOut(const Request &request)
{
    const QStringList segments = segmentsOf(request.path);
    // Custom handlers come first and so can replace any path below, without a token being asked
    // for.
    for (const Route &route : std::as_const(m_routes)) {
        if (!route.method.isEmpty() && route.method != request.method)
            continue;
        if (route.segments.size() != segments.size())
            continue;
        bool match = true;
        // Stops at the first segment that differs. The counts are equal by now, so both lists can
        // be indexed together.
        for (qsizetype i = 0; i < segments.size() && match; ++i)
            match = route.segments.at(i) == QLatin1String("{id}") || route.segments.at(i) == segments.at(i);
        if (match)
            return route.handler(request);
    }

    if (request.path == QLatin1String("/"))
        return json(200, QJsonObject{{QStringLiteral("service"), QStringLiteral("tovra")},
                                     {QStringLiteral("status"), QStringLiteral("ok")}});
    if (auto media = fakebooks::serveMedia(*this, request))
        return *media;
    if (!request.path.startsWith(QLatin1String("/api/")))
        return detail(404, QStringLiteral("Not found."));
    // The path is compared whole. A wrong method on it gives 405 and does not fall through to the
    // general lists.
    if (request.path == QLatin1String("/api/staff/login/pin/"))
        return request.method == "POST" ? login(request) : detail(405, QStringLiteral("Method not allowed."));
    if (request.path == QLatin1String("/api/auth/token/refresh/"))
        return request.method == "POST" ? refresh(request) : detail(405, QStringLiteral("Method not allowed."));
    if (isAuthEstablishing(request.path))
        return detail(404, QStringLiteral("Not found."));

    std::optional<QString> userId;
    const QByteArray authorization = request.header("Authorization");
    // Seven is the length of "Bearer " with its space. A token that is unknown or expired leaves
    // userId empty, the same as no token.
    if (authorization.startsWith("Bearer "))
        userId = userOfAccessToken(QString::fromUtf8(authorization.mid(7)));
    // The marketplace answers anyone: it is used without an account.
    const bool open = request.path == QLatin1String("/api/discover/search/")
        || request.path == QLatin1String("/api/discover/chat/");
    // With m_authRequired off a request gets past here without a user, so the methods below must
    // cope with an empty userId.
    if (m_authRequired && !userId && !open)
        return json(401, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Given token not valid for any token type")},
                                     {QStringLiteral("code"), QStringLiteral("token_not_valid")}});
    // serveApi is passed as a callback, so the code that deals with batch events has hold of the
    // call and can act around it.
    return fakebooks::withBatchEvents(*this, request, userId, [&] { return serveApi(request, userId); });
}

// Starts from extra and writes the fixed fields over it, so an entry of the same name in extra
// cannot hide the real id or role. The PIN is left out. A creation time missing from extra is
// filled in for this answer and not stored.
QJsonObject FakeService::accountJson(const Account &account) const
{
    QJsonObject o = account.extra;
    o.insert(QStringLiteral("id"), account.id);
    o.insert(QStringLiteral("biz_id"), m_business.value(QLatin1String("id")));
    o.insert(QStringLiteral("name"), account.name);
    o.insert(QStringLiteral("phone"), account.phone);
    o.insert(QStringLiteral("role"), account.role);
    o.insert(QStringLiteral("is_active"), account.active);
    if (!o.contains(QLatin1String("created_at")))
        o.insert(QStringLiteral("created_at"), FakeService::now());
    return o;
}

// Phone and PIN must both match one account. A wrong phone and a wrong PIN get the same 401, while
// a deactivated account is told so with a 403 after the right PIN. Success returns the user and
// the business along with the tokens.
FakeService::Reply FakeService::login(const Request &request)
{
    const QJsonObject body = request.jsonObject();
    const QString phone = body.value(QLatin1String("phone")).toString();
    const QString pin = body.value(QLatin1String("pin")).toString();
    for (const Account &a : std::as_const(m_accounts)) {
        if (a.phone != phone || a.pin != pin)
            continue;
        if (!a.active)
            return detail(403, QStringLiteral("This account has been deactivated."));
        const Tokens tokens = issueTokens(a.id);
        return json(200, QJsonObject{{QStringLiteral("access"), tokens.access},
                                     {QStringLiteral("refresh"), tokens.refresh},
                                     {QStringLiteral("user"), accountJson(a)},
                                     {QStringLiteral("business"), m_business}});
    }
    return detail(401, QStringLiteral("Invalid phone number or PIN."));
}

FakeService::Reply FakeService::refresh(const Request &request)
{
    const QString token = request.jsonObject().value(QLatin1String("refresh")).toString();
    const auto it = m_refreshTokens.constFind(token);
    if (token.isEmpty() || it == m_refreshTokens.constEnd())
        return json(401, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Token is invalid or expired")},
                                     {QStringLiteral("code"), QStringLiteral("token_not_valid")}});
    // Copied because the iterator points into the hash that is changed below when the token is
    // rotated.
    const QString userId = *it;
    const QString access = newToken("access");
    m_accessTokens.insert(access, userId);
    QJsonObject reply{{QStringLiteral("access"), access}};
    // With rotation on, the old refresh token is removed and works once; the client must keep the
    // new one from the reply. With it off, the reply has an access token and the old refresh token
    // stays valid.
    if (m_rotateRefresh) {
        const QString rotated = newToken("refresh");
        m_refreshTokens.remove(token);
        m_refreshTokens.insert(rotated, userId);
        reply.insert(QStringLiteral("refresh"), rotated);
    }
    return json(200, reply);
}

// Tries fixed paths first and then the specialised methods in order. A path handled earlier hides
// the same path further down, so a new exact path must stand before the general lists at the end.
FakeService::Reply FakeService::serveApi(const Request &request, const std::optional<QString> &userId)
{
    const QString &path = request.path;
    const QByteArray &method = request.method;
    const QJsonObject body = request.jsonObject();
    const QStringList segments = segmentsOf(path);

    if (path == QLatin1String("/api/staff/me/") && method == "GET") {
        // A valid token may belong to an account that does not exist, and without a token there is
        // no user; both give 404.
        const auto me = userId ? account(*userId) : std::nullopt;
        if (!me)
            return detail(404, QStringLiteral("Not found."));
        QJsonObject o = accountJson(*me);
        o.insert(QStringLiteral("business"), m_business);
        return json(200, o);
    }
    if (path == QLatin1String("/api/staff/members/") && method == "GET") {
        QJsonArray list;
        for (const Account &a : std::as_const(m_accounts))
            list.append(accountJson(a));
        return json(200, list);
    }
    if (path == QLatin1String("/api/staff/members/add/") && method == "POST") {
        if (auto refused = refuseTakenPhone(body))
            return *refused;
        // Starts from the stored account when the id is known, so sending the same member again
        // keeps its active flag, creation time and other extra values. A new id starts from an
        // empty account.
        Account a = account(body.value(QLatin1String("id")).toString()).value_or(Account{});
        a.id = body.value(QLatin1String("id")).toString(QUuid::createUuid().toString(QUuid::WithoutBraces));
        a.name = body.value(QLatin1String("name")).toString();
        a.phone = body.value(QLatin1String("phone")).toString();
        a.pin = body.value(QLatin1String("pin")).toString();
        a.role = body.value(QLatin1String("role")).toString(QStringLiteral("cashier"));
        // Listed under the names it was sent with, as the service does;
        // the service stamps the account's creation once.
        for (const char *key : {"location", "position"}) {
            // A key that was not sent leaves the stored value alone, while an explicit null is
            // stored and so clears it.
            const QJsonValue v = body.value(QLatin1String(key));
            if (!v.isUndefined())
                a.extra.insert(QLatin1String(key), v);
        }
        if (!a.extra.value(QLatin1String("created_at")).isString())
            a.extra.insert(QStringLiteral("created_at"), FakeService::now());
        addAccount(a);
        return json(201, accountJson(a));
    }
    // Four segments are "api", "staff", "members" and the account's id, which is taken from index
    // 3.
    if (segments.size() == 4 && path.startsWith(QLatin1String("/api/staff/members/")) && method == "PATCH") {
        auto a = account(segments.at(3));
        if (!a)
            return detail(404, QStringLiteral("Not found."));
        // Known fields go to the account's members and the rest to extra, from where accountJson
        // returns them under the same name. is_active may come as true or as 1. An "id" in the
        // body ends up in extra, and accountJson writes the real one over it, so an account cannot
        // be renamed to another id.
        for (auto it = body.begin(); it != body.end(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("pin"))
                a->pin = it->toString();
            else if (key == QLatin1String("name"))
                a->name = it->toString();
            else if (key == QLatin1String("phone"))
                a->phone = it->toString();
            else if (key == QLatin1String("role"))
                a->role = it->toString();
            else if (key == QLatin1String("is_active"))
                a->active = it->toBool() || it->toInt() == 1;
            else
                a->extra.insert(key, *it);
        }
        addAccount(*a);
        return json(200, accountJson(*a));
    }
    if (path == QLatin1String("/api/staff/pin/change/") && method == "POST") {
        auto a = userId ? account(*userId) : std::nullopt;
        if (!a)
            return detail(404, QStringLiteral("Not found."));
        a->pin = body.value(QLatin1String("pin")).toString();
        // The account above is a copy, so the new PIN counts after this call. Tokens issued before
        // stay valid.
        addAccount(*a);
        return json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (path == QLatin1String("/api/staff/business/update/") && (method == "PATCH" || method == "POST")) {
        // Adds or replaces the fields sent and leaves the others, then stamps the time of the
        // change.
        for (auto it = body.begin(); it != body.end(); ++it)
            m_business.insert(it.key(), *it);
        m_business.insert(QStringLiteral("updated_at"), FakeService::now());
        return json(200, m_business);
    }
    if ((path == QLatin1String("/api/staff/modules/enable/") || path == QLatin1String("/api/staff/modules/disable/"))
        && method == "POST") {
        const QString module = body.value(QLatin1String("module")).toString();
        QJsonArray modules = m_business.value(QLatin1String("modules")).toArray();
        // The module is removed first for both calls and appended again when enabling, so it
        // cannot be listed twice. Enabling "inventory" in ["inventory", "pos"] gives ["pos",
        // "inventory"]. Going backwards keeps the remaining indexes right after a removal.
        for (qsizetype i = modules.size() - 1; i >= 0; --i) {
            if (modules.at(i).toString() == module)
                modules.removeAt(i);
        }
        if (path.contains(QLatin1String("/enable/")))
            modules.append(module);
        m_business.insert(QStringLiteral("modules"), modules);
        return json(200, m_business);
    }
    if (path == QLatin1String("/api/staff/business/reset/") && method == "POST") {
        const auto a = userId ? account(*userId) : std::nullopt;
        if (a && a->pin != body.value(QLatin1String("pin")).toString())
            return detail(400, QStringLiteral("Incorrect PIN."));
        // Empties the lists alone. The business, its accounts, the settings, the tokens and the
        // single objects such as the marketing profile stay.
        m_collections.clear();
        return json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (path == QLatin1String("/api/business/settings/")) {
        if (method == "POST" || method == "PATCH") {
            for (auto it = body.begin(); it != body.end(); ++it)
                m_settings.insert(it.key(), *it);
        }
        // The business's feature modules come with its settings, so every
        // computer's pull learns of a module switched on or off.
        QJsonObject settings = m_settings;
        if (m_business.contains(QLatin1String("modules")))
            settings.insert(QStringLiteral("modules"), m_business.value(QLatin1String("modules")));
        return json(200, settings);
    }
    // An empty optional from one of these means that the path is not theirs, or that the general
    // list handling should finish the job. serveStock uses the second meaning for pushed batches
    // and units.
    if (auto messaging = serveMessaging(request))
        return *messaging;
    if (auto books = fakebooks::serveBooks(*this, request, userId))
        return *books;
    if (auto shaped = serveShaped(request))
        return *shaped;
    if (auto restaurant = serveRestaurant(request))
        return *restaurant;
    if (auto waybills = serveWaybills(request, userId))
        return *waybills;
    if (auto stock = serveStock(request))
        return *stock;
    return serveCollection(request);
}

// Handles calls on stock inside an item: batches and units live in lists within the item's object.
// Paths name either an item first (<item>/batches/) or an entry first (batches/<id>/transfer/),
// and the number of segments tells them apart. Unknown items and entries return an empty optional
// and so reach serveCollection.
std::optional<FakeService::Reply> FakeService::serveStock(const Request &request)
{
    const QStringList segments = segmentsOf(request.path);
    const QByteArray &method = request.method;
    // At least four segments are needed, so the item list itself and a single item are left to
    // serveCollection.
    if ((method != "POST" && method != "PATCH") || segments.size() < 4 || segments.at(0) != QLatin1String("api")
        || segments.at(1) != QLatin1String("inventory"))
        return std::nullopt;
    // Works on the kept list itself, not on a copy. The pointers to items handed out below stay
    // good because this method does not add to or remove from that list.
    const auto items = m_collections.find(QStringLiteral("/api/inventory/"));
    if (items == m_collections.end())
        return std::nullopt;
    // The result points into the kept list, so inserting into the item changes the stored data at
    // once. The nested lists are different: they are copied out, changed and must be inserted
    // again.
    const auto itemWithId = [&](const QString &id) -> QJsonObject * {
        for (QJsonObject &item : *items) {
            if (item.value(QLatin1String("id")).toString() == id)
                return &item;
        }
        return nullptr;
    };
    // The item and the index in its `key` list of the entry with `id`.
    const auto findEntry = [&](const char *key, const QString &id) -> std::pair<QJsonObject *, qsizetype> {
        // The path gives just the batch's or unit's id and not its item, so each item is searched
        // until one holds it. The index is good until that list changes.
        for (QJsonObject &item : *items) {
            const QJsonArray list = item.value(QLatin1String(key)).toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (list.at(i).toObject().value(QLatin1String("id")).toString() == id)
                    return {&item, i};
            }
        }
        return {nullptr, -1};
    };
    const QString now = FakeService::now();
    const QJsonObject body = request.jsonObject();
    // Its meaning depends on the path: in <item>/batches/ it is "batches", but in
    // batches/<id>/transfer/ it is the batch's id. That is why the checks below also look at the
    // segment count or at index 2.
    const QString kind = segments.at(3);

    // <item>/batches/, <item>/units/: kept in the item as well as in the
    // collection of that path.
    if (method == "POST" && segments.size() == 4
        && (kind == QLatin1String("batches") || kind == QLatin1String("units"))) {
        QJsonObject *item = itemWithId(segments.at(2));
        // An entry without an id could not be found again in the item's list, so it is left to the
        // general handling.
        const QString id = body.value(QLatin1String("id")).toString();
        if (!item || id.isEmpty())
            return std::nullopt;
        QJsonArray list = item->value(kind).toArray();
        QJsonObject entry = body;
        qsizetype at = -1;
        for (qsizetype i = 0; i < list.size() && at < 0; ++i) {
            if (list.at(i).toObject().value(QLatin1String("id")).toString() == id)
                at = i;
        }
        // An entry pushed before is merged with its stored form and keeps its place and creation
        // time; a new one is appended. Pushing the same batch twice so does not double it.
        const QJsonObject earlier = at >= 0 ? list.at(at).toObject() : QJsonObject();
        entry = FakeService::keptWith(at >= 0 ? &earlier : nullptr, entry);
        stampLikeService(entry, at >= 0 ? &earlier : nullptr);
        if (at >= 0)
            list.replace(at, entry);
        else
            list.append(entry);
        item->insert(kind, list);
        item->insert(QStringLiteral("updated_at"), now);
        // Called after the list is back in the item, because the item is all it is given.
        followBatches(*item);
        // Empty on purpose although the item has changed: serveCollection now stores the entry in
        // the path's own collection too and writes the answer. page later joins such batches to
        // their item if it does not hold them.
        return std::nullopt;
    }

    // <item>/deduct/ and <item>/record-loss/: first expiry first, batches
    // without a date last, from the location named (any without one).
    const bool loss = kind == QLatin1String("record-loss");
    if (method == "POST" && segments.size() == 4 && (kind == QLatin1String("deduct") || loss)) {
        QJsonObject *item = itemWithId(segments.at(2));
        if (!item)
            return std::nullopt;
        // A missing quantity or one that is not a whole number reads as 0.
        const qint64 wanted = body.value(QLatin1String("qty")).toInteger();
        QJsonArray batches = item->value(QLatin1String("batches")).toArray();
        qint64 left = wanted;
        // Each pair is a batch's index and the quantity taken from it. If 10 are wanted and the
        // takes are 4 and 3, 3 are left and the reply says 7 were deducted: a shortage shows as a
        // smaller number and not as an error.
        for (const auto &[index, take] : takeFirstExpiry(batches, wanted, body.value(QLatin1String("location_id")), now))
            left -= take;
        qint64 total = 0;
        // The item's quantity is added up afresh from its batches and not reduced by the amount
        // taken, so the two agree after the call.
        for (const QJsonValue &b : std::as_const(batches))
            total += b.toObject().value(QLatin1String("qty")).toInteger();
        item->insert(QStringLiteral("batches"), batches);
        item->insert(QStringLiteral("qty"), total);
        followBatches(*item);
        item->insert(QStringLiteral("updated_at"), now);
        return json(200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("deducted"), wanted - left}});
    }

    // batches/<id>/transfer/: the service takes the quantity out of its
    // batch and keeps a batch of its own at the target (the client stores
    // its target row without pushing it).
    if (method == "POST" && segments.size() == 5 && segments.at(2) == QLatin1String("batches")
        && segments.at(4) == QLatin1String("transfer")) {
        const auto [item, at] = findEntry("batches", segments.at(3));
        if (!item)
            return std::nullopt;
        const qint64 qty = body.value(QLatin1String("qty")).toInteger();
        const QString target = body.value(QLatin1String("to_location_id")).toString();
        QJsonArray batches = item->value(QLatin1String("batches")).toArray();
        QJsonObject source = batches.at(at).toObject();
        // All conditions are checked before anything is changed, so a refused transfer leaves both
        // sides as they were.
        if (qty <= 0 || target.isEmpty() || source.value(QLatin1String("qty")).toInteger() < qty)
            return json(400, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not enough stock to transfer.")}});
        // A batch of 50 with 20 moved becomes 30 here and 20 at the target. The sum is the same,
        // so the item's own quantity is not touched.
        source.insert(QStringLiteral("qty"), source.value(QLatin1String("qty")).toInteger() - qty);
        source.insert(QStringLiteral("updated_at"), now);
        batches.replace(at, source);
        // Copied from the source after its update, so cost, expiry and the new time of change
        // carry over. The fields that differ are set one by one below.
        QJsonObject moved = source;
        // Under the id the client keeps for it, when it names one it does
        // not hold yet.
        const QString targetId = body.value(QLatin1String("target_batch_id")).toString();
        // The client's id is used just when no batch of any item has it. Otherwise a new id is
        // made, since findEntry returns the first match and a shared id would hide one of the
        // batches.
        const bool targetIdFree = !targetId.isEmpty() && findEntry("batches", targetId).first == nullptr;
        moved.insert(QStringLiteral("id"),
                     targetIdFree ? targetId : QUuid::createUuid().toString(QUuid::WithoutBraces));
        moved.insert(QStringLiteral("location"), target);
        moved.insert(QStringLiteral("qty"), qty);
        // The history belongs to the batch it happened to, so the new one starts without the
        // source's events.
        moved.remove(QStringLiteral("events"));
        moved.insert(QStringLiteral("created_at"), now);
        batches.append(moved);
        item->insert(QStringLiteral("batches"), batches);
        item->insert(QStringLiteral("updated_at"), now);
        return json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }

    // units/<id>/restock|write-off|mark-damaged|transfer/.
    static const QHash<QString, QString> unitStatus{{QStringLiteral("restock"), QStringLiteral("in_stock")},
                                                    {QStringLiteral("write-off"), QStringLiteral("written_off")},
                                                    {QStringLiteral("mark-damaged"), QStringLiteral("damaged")}};
    if (method == "POST" && segments.size() == 5 && segments.at(2) == QLatin1String("units")
        && (unitStatus.contains(segments.at(4)) || segments.at(4) == QLatin1String("transfer"))) {
        const auto [item, at] = findEntry("units", segments.at(3));
        if (!item)
            return std::nullopt;
        QJsonArray units = item->value(QLatin1String("units")).toArray();
        QJsonObject unit = units.at(at).toObject();
        // A transfer changes where the unit is and leaves its status; the other actions set the
        // status and leave its location.
        if (segments.at(4) == QLatin1String("transfer"))
            unit.insert(QStringLiteral("location"), body.value(QLatin1String("to_location_id")));
        else
            unit.insert(QStringLiteral("status"), unitStatus.value(segments.at(4)));
        unit.insert(QStringLiteral("updated_at"), now);
        units.replace(at, unit);
        item->insert(QStringLiteral("units"), units);
        item->insert(QStringLiteral("updated_at"), now);
        return json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }

    // batches/<id>/ changed, units/<id>/sell/.
    const bool batchChange = method == "PATCH" && segments.size() == 4 && segments.at(2) == QLatin1String("batches");
    const bool unitSold = method == "POST" && segments.size() == 5 && segments.at(2) == QLatin1String("units")
        && segments.at(4) == QLatin1String("sell");
    if (!batchChange && !unitSold)
        return std::nullopt;
    const char *key = batchChange ? "batches" : "units";
    const auto [item, at] = findEntry(key, segments.at(3));
    if (!item)
        return std::nullopt;
    QJsonArray list = item->value(QLatin1String(key)).toArray();
    QJsonObject entry = list.at(at).toObject();
    // A unit sold once is not sold again by another sale (a phone picked on
    // two tills); the same sale asked again is taken.
    if (unitSold && entry.value(QLatin1String("status")).toString() == QLatin1String("sold")
        && entry.value(QLatin1String("sale")).toVariant().toString()
               != body.value(QLatin1String("sale_id")).toVariant().toString())
        return json(400, QJsonObject{{QStringLiteral("detail"), QStringLiteral("This unit is already sold.")}});
    // A batch takes all the fields sent. A sale takes the sale's id alone, and its status and time
    // are set by the service, whatever else the body holds.
    if (batchChange) {
        for (auto it = body.begin(); it != body.end(); ++it)
            entry.insert(it.key(), *it);
    } else {
        entry.insert(QStringLiteral("status"), QStringLiteral("sold"));
        entry.insert(QStringLiteral("sale"), body.value(QLatin1String("sale_id")));
        entry.insert(QStringLiteral("sold_at"), now);
    }
    entry.insert(QStringLiteral("updated_at"), now);
    list.replace(at, entry);
    item->insert(QLatin1String(key), list);
    item->insert(QStringLiteral("updated_at"), now);
    // A changed batch may have a new quantity, so its item has to follow, and the whole batch is
    // returned. A sold unit gets a plain confirmation.
    if (batchChange) {
        followBatches(*item);
        return json(200, entry);
    }
    return json(200, QJsonObject{{QStringLiteral("ok"), true}});
}

namespace {

const QString kSmsUsagePath = QStringLiteral("/api/messaging/sms-usage/");

qint64 wholeNumber(const QJsonObject &o, const char *key, qint64 fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? qint64(v.toDouble()) : fallback;
}

} // namespace

// Works out the remaining count at each call from what is kept, so it cannot disagree with the
// other two. With a quota of 50 and 60 used it is 0 and not -10. Nothing kept yet means 50
// messages, none used, and the "stub" provider.
QJsonObject FakeService::smsUsage() const
{
    const QJsonObject kept = m_objects.value(kSmsUsagePath);
    const qint64 quota = wholeNumber(kept, "quota", 50);
    const qint64 used = wholeNumber(kept, "used", 0);
    return {{QStringLiteral("used"), used},
            {QStringLiteral("quota"), quota},
            {QStringLiteral("remaining"), std::max<qint64>(quota - used, 0)},
            {QStringLiteral("provider"), kept.value(QLatin1String("provider")).toString(QStringLiteral("stub"))}};
}

// Changes just the used count and leaves the quota and provider alone. It does not check the
// quota; the callers do that first. The object is among those saved, so the count survives a
// restart.
void FakeService::countSmsSent(qint64 count)
{
    QJsonObject kept = m_objects.value(kSmsUsagePath);
    kept.insert(QStringLiteral("used"), wholeNumber(kept, "used", 0) + count);
    m_objects.insert(kSmsUsagePath, kept);
}

// Picks the customers who would get a campaign. The preview and the real sending both call it, so
// the number shown beforehand follows the same rules as the number sent. A segment other than
// "item" or "inactive" takes every customer who consented and has a phone.
QList<QJsonObject> FakeService::campaignRecipients(const QString &segment, const QJsonObject &params) const
{
    const QString itemName = params.value(QLatin1String("item_name")).toVariant().toString().trimmed().toLower();
    bool daysOk = false;
    // The days come as text from a query and may come as a number from a JSON body; going through
    // text handles both. If the text is no whole number, 30 days are used.
    const qint64 days = params.value(QLatin1String("days")).toVariant().toString().toLongLong(&daysOk);
    const DateTime quietSince = nowLocal().addDays(-int(daysOk ? days : 30));
    const QList<QJsonObject> sales = m_collections.value(QStringLiteral("/api/sales/"));
    QList<QJsonObject> out;
    for (const QJsonObject &customer : m_collections.value(QStringLiteral("/api/messaging/customers/"))) {
        // Consent and a phone number are required whatever the segment is.
        if (!customer.value(QLatin1String("marketing_consent")).toBool()
            || customer.value(QLatin1String("phone")).toString().isEmpty())
            continue;
        const QString id = customer.value(QLatin1String("id")).toString();
        bool boughtItem = false;
        QString lastPurchase;
        for (const QJsonObject &sale : sales) {
            // Voided sales count neither as a purchase of the item nor as the last purchase.
            if (sale.value(QLatin1String("voided")).toBool()
                || sale.value(QLatin1String("customer")).toString() != id)
                continue;
            // Compares the times as text, which works because ISO times of the same form sort in
            // order of time. An empty text sorts before all of them.
            lastPurchase = std::max(lastPurchase, sale.value(QLatin1String("created_at")).toString());
            for (const QJsonValue &line : sale.value(QLatin1String("items")).toArray()) {
                // Part of a name is enough and letter case does not matter: "milk" finds "Peak
                // Milk 400g". Without an item name nothing matches, so the "item" segment is then
                // empty.
                if (!itemName.isEmpty()
                    && line.toObject().value(QLatin1String("name")).toString().toLower().contains(itemName))
                    boughtItem = true;
            }
        }
        if (segment == QLatin1String("item") && !boughtItem)
            continue;
        // A customer who has bought nothing yet counts as inactive too, as does one whose last
        // purchase is older than the limit.
        if (segment == QLatin1String("inactive") && !lastPurchase.isEmpty() && lastPurchase >= quietSince.toIso())
            continue;
        out.append(customer);
    }
    return out;
}

std::optional<FakeService::Reply> FakeService::serveMessaging(const Request &request)
{
    const QString &path = request.path;
    const QByteArray &method = request.method;
    // Text messages go out within the month's quota; the service keeps the
    // count. Without a real provider ("stub") a message counts as sent but
    // never leaves the service, and the replies say so.
    if (path == kSmsUsagePath && method == "GET")
        return json(200, smsUsage());
    if (path == QLatin1String("/api/messaging/send-sms/") && method == "POST") {
        const QJsonObject usage = smsUsage();
        const qint64 quota = usage.value(QLatin1String("quota")).toInteger();
        // Reported as a normal 200 with "blocked" set, so the client must read the body to learn
        // that nothing went out. A blocked message is not counted.
        if (usage.value(QLatin1String("remaining")).toInteger() <= 0)
            return json(200, QJsonObject{{QStringLiteral("sent"), false},
                                         {QStringLiteral("blocked"), true},
                                         {QStringLiteral("quota"), quota}});
        countSmsSent(1);
        const QString provider = usage.value(QLatin1String("provider")).toString();
        return json(200, QJsonObject{{QStringLiteral("sent"), true},
                                     {QStringLiteral("blocked"), false},
                                     {QStringLiteral("quota"), quota},
                                     {QStringLiteral("provider"), provider},
                                     {QStringLiteral("delivered"), provider != QLatin1String("stub")}});
    }
    const QString campaigns = QStringLiteral("/api/messaging/campaigns/");
    if (path == QLatin1String("/api/messaging/campaigns/preview/") && method == "GET") {
        QJsonObject params;
        // Puts the query's values into the same form as a campaign's segment_params, so one method
        // can count for both.
        for (const QString &key : {QStringLiteral("item_name"), QStringLiteral("days")}) {
            if (const auto value = request.queryValue(key))
                params.insert(key, *value);
        }
        const QString segment = request.queryValue(QStringLiteral("segment")).value_or(QStringLiteral("all"));
        return json(200, QJsonObject{{QStringLiteral("count"), qint64(campaignRecipients(segment, params).size())}});
    }
    if (path == campaigns && method == "GET") {
        // Newest first, as the service lists them.
        QJsonArray list;
        const QList<QJsonObject> kept = m_collections.value(campaigns);
        // Campaigns are appended as they are made, so walking backwards gives the newest first.
        for (auto it = kept.crbegin(); it != kept.crend(); ++it)
            list.append(*it);
        return json(200, list);
    }
    if (path == campaigns && method == "POST") {
        QJsonObject campaign = request.jsonObject();
        const QString segment = campaign.value(QLatin1String("segment")).toString(QStringLiteral("all"));
        const qint64 recipients =
            campaignRecipients(segment, campaign.value(QLatin1String("segment_params")).toObject()).size();
        const QJsonObject usage = smsUsage();
        // A campaign larger than the rest of the quota is sent in part: 30 recipients with 20
        // messages remaining give 20 sent and 10 blocked. The remaining count must be read before
        // countSmsSent changes it.
        const qint64 sent = std::min(recipients, usage.value(QLatin1String("remaining")).toInteger());
        countSmsSent(sent);
        const QJsonObject counts{{QStringLiteral("recipient_count"), recipients},
                                 {QStringLiteral("sent_count"), sent},
                                 {QStringLiteral("blocked_count"), recipients - sent},
                                 {QStringLiteral("failed_count"), 0},
                                 {QStringLiteral("provider"), usage.value(QLatin1String("provider"))}};
        // Written over the client's fields, so counts sent by the client are not kept. The stored
        // campaign also gets an id and a time, but the reply carries the counts alone.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            campaign.insert(it.key(), *it);
        campaign.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        campaign.insert(QStringLiteral("created_at"), FakeService::now());
        addToCollection(campaigns, campaign);
        return json(201, counts);
    }
    return std::nullopt;
}

// Serves the marketing and discovery paths whose answers differ from a plain list. Other paths and
// methods return an empty optional; plain reads of posts or leads, for example, go on to page.
std::optional<FakeService::Reply> FakeService::serveShaped(const Request &request)
{
    const QString &path = request.path;
    const QByteArray &method = request.method;
    // Each of these paths holds one object and not a list. One that has not been stored yet is
    // answered with an empty object and a 200.
    static const QStringList keptObjects{
        QStringLiteral("/api/marketing/profile/"),        QStringLiteral("/api/marketing/stats/"),
        QStringLiteral("/api/marketing/ai-usage/"),       QStringLiteral("/api/marketing/readiness-score/"),
        QStringLiteral("/api/marketing/business-context/"),
    };
    const QString profile = QStringLiteral("/api/marketing/profile/");
    if (keptObjects.contains(path) && method == "GET")
        return json(200, m_objects.value(path));
    if (method == "POST" && path == QLatin1String("/api/marketing/profile/slug/")) {
        // The page's link: lowercase letters, digits and dashes.
        const QString slug = request.jsonObject().value(QLatin1String("slug")).toString();
        static const QRegularExpression allowed(QStringLiteral("^[a-z0-9-]+$"));
        // The pattern needs at least one character, so an empty or missing slug is refused as
        // well.
        if (!allowed.match(slug).hasMatch())
            return json(400, QJsonObject{{QStringLiteral("error"),
                                          QStringLiteral("Use only lowercase letters, numbers and dashes.")}});
        QJsonObject kept = m_objects.value(profile);
        kept.insert(QStringLiteral("public_slug"), slug);
        m_objects.insert(profile, kept);
        return json(200, kept);
    }
    // Saving and publishing do the same: the fields sent are merged into the profile, so being
    // published is whatever field the client sends for it.
    if (method == "POST" && (path == profile || path == QLatin1String("/api/marketing/profile/publish/"))) {
        QJsonObject kept = m_objects.value(profile);
        const QJsonObject changes = request.jsonObject();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            kept.insert(it.key(), *it);
        m_objects.insert(profile, kept);
        return json(200, kept);
    }
    if (path == QLatin1String("/api/marketing/generate-video/") && method == "POST")
        return json(200, QJsonObject{{QStringLiteral("video_url"), baseUrl().toString() + QStringLiteral("/media/video.mp4")}});
    if (path == QLatin1String("/api/marketing/calendar/generate/") && method == "POST") {
        // This week's plan: the open suggestions make way for three new ones.
        const QString calendar = QStringLiteral("/api/marketing/calendar/");
        QList<QJsonObject> kept = m_collections.value(calendar);
        // Suggestions marked completed stay. One without the mark counts as open and is removed.
        kept.removeIf([](const QJsonObject &e) { return !e.value(QLatin1String("completed")).toBool(); });
        static const char *const plan[][2] = {
            {"best_seller", "Show off your best seller with a photo and its price."},
            {"new_stock", "Tell customers what just arrived on your shelves."},
            {"appreciation", "Thank your regular customers for their support this week."},
        };
        QJsonArray made;
        const QDate today = nowLocal().date();
        // The dates are two days apart: today, in two days and in four days.
        for (int i = 0; i < 3; ++i) {
            const QJsonObject entry{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {QStringLiteral("suggestion_type"), QString::fromLatin1(plan[i][0])},
                                    {QStringLiteral("suggestion_text"), QString::fromLatin1(plan[i][1])},
                                    {QStringLiteral("date"), today.addDays(i * 2).toString(Qt::ISODate)},
                                    {QStringLiteral("completed"), false}};
            kept.append(entry);
            made.append(entry);
        }
        // The list above is a copy, so it has to be put back. The reply holds the three new
        // entries alone and not the completed ones.
        m_collections.insert(calendar, kept);
        return json(200, made);
    }
    // What the service makes from a body without an id: storefront
    // products, setup requests (pending, unpaid) and posts get one; a social
    // account takes the place of the one of its platform.
    static const QStringList madeByService{QStringLiteral("/api/discover/products/"),
                                           QStringLiteral("/api/marketing/service-requests/"),
                                           QStringLiteral("/api/marketing/posts/")};
    // A body that brings its own id is left to serveCollection, which stores it under that id.
    if (method == "POST" && madeByService.contains(path) && !request.jsonObject().contains(QLatin1String("id"))) {
        QJsonObject made = request.jsonObject();
        made.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        made.insert(QStringLiteral("created_at"), FakeService::now());
        // Set after the client's fields were copied, so a request cannot arrive already paid or
        // accepted.
        if (path.endsWith(QLatin1String("service-requests/"))) {
            made.insert(QStringLiteral("status"), QStringLiteral("pending"));
            made.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid"));
        }
        addToCollection(path, made);
        return json(201, made);
    }
    if (method == "POST" && path == QLatin1String("/api/marketing/social-accounts/")) {
        QJsonObject account = request.jsonObject();
        const QString platform = account.value(QLatin1String("platform")).toString();
        QList<QJsonObject> kept = m_collections.value(path);
        // Removing the platform's earlier account first keeps one account for each platform; the
        // new one gets a new id.
        kept.removeIf([&platform](const QJsonObject &a) { return a.value(QLatin1String("platform")).toString() == platform; });
        account.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        kept.append(account);
        m_collections.insert(path, kept);
        return json(201, account);
    }
    const QStringList segments = segmentsOf(path);
    // Five segments are "api", "marketing", "leads", the lead's id and "status".
    if (method == "POST" && segments.size() == 5 && path.startsWith(QLatin1String("/api/marketing/leads/"))
        && segments.constLast() == QLatin1String("status")) {
        const QString leads = QStringLiteral("/api/marketing/leads/");
        QList<QJsonObject> kept = m_collections.value(leads);
        for (QJsonObject &lead : kept) {
            // Going through a variant lets an id kept as a number match the path's text. An
            // unknown id changes nothing and is still answered with ok.
            if (lead.value(QLatin1String("id")).toVariant().toString() == segments.at(3))
                lead.insert(QStringLiteral("status"), request.jsonObject().value(QLatin1String("status")));
        }
        m_collections.insert(leads, kept);
        return json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (path == QLatin1String("/api/marketing/generate-caption/") && method == "POST") {
        // Without an AI key the service hands the draft back untouched.
        const QString draft = request.jsonObject().value(QLatin1String("draft")).toString();
        return json(200, QJsonObject{{QStringLiteral("text"), draft},
                                     {QStringLiteral("ai_applied"), false},
                                     {QStringLiteral("message"), QStringLiteral("AI captions are not switched on for "
                                                                                "this business yet.")}});
    }
    const QString listings = QStringLiteral("/api/discover/search/");
    if (path == listings && method == "GET") {
        // The listings kept under the search path whose category matches and
        // whose name, category or trade tag holds the search text.
        const QString category = request.queryValue(QStringLiteral("category")).value_or(QString());
        const QString q = request.queryValue(QStringLiteral("q")).value_or(QString());
        QJsonArray found;
        for (const QJsonObject &listing : m_collections.value(listings)) {
            // An empty category or search text does not filter. If both are given, a listing has
            // to pass both.
            if (!category.isEmpty() && listing.value(QLatin1String("category")).toString() != category)
                continue;
            const QString text = listing.value(QLatin1String("name")).toString() + QLatin1Char(' ')
                + listing.value(QLatin1String("category")).toString() + QLatin1Char(' ')
                + listing.value(QLatin1String("trade_tag")).toString();
            if (!q.isEmpty() && !text.contains(q, Qt::CaseInsensitive))
                continue;
            found.append(listing);
        }
        return json(200, QJsonObject{{QStringLiteral("results"), found}, {QStringLiteral("count"), found.size()}});
    }
    if (path == QLatin1String("/api/discover/chat/") && method == "POST") {
        // The assistant answers the last question with the kept listings
        // that share a word of four letters or more with it.
        const QJsonArray messages = request.jsonObject().value(QLatin1String("messages")).toArray();
        // Takes the last message whoever wrote it; an empty conversation gives an empty question,
        // which finds nothing.
        const QString question = messages.isEmpty() ? QString() : messages.last().toObject().value(QLatin1String("content")).toString();
        QJsonArray found;
        const QStringList words = question.toLower().split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts);
        for (const QJsonObject &listing : m_collections.value(listings)) {
            const QString text = (listing.value(QLatin1String("name")).toString() + QLatin1Char(' ')
                                  + listing.value(QLatin1String("category")).toString() + QLatin1Char(' ')
                                  + listing.value(QLatin1String("trade_tag")).toString()).toLower();
            for (const QString &word : words) {
                // Short words are skipped because they would match nearly everything. Comparing
                // the first five letters forgives endings: "phones" becomes "phone" and finds
                // "Phone repairs". The break keeps a listing from being added once for each
                // matching word.
                if (word.size() >= 4 && text.contains(word.left(5))) {
                    found.append(listing);
                    break;
                }
            }
        }
        QJsonObject reply{{QStringLiteral("reply"), found.isEmpty()
                                                       ? QStringLiteral("I couldn't find anything nearby for that yet.")
                                                       : QStringLiteral("Here is what I found near you.")}};
        if (!found.isEmpty())
            reply.insert(QStringLiteral("listings"), found);
        return json(200, reply);
    }
    return std::nullopt;
}

// Gives every remaining path the behaviour of a stored list: GET reads, PATCH and PUT merge,
// DELETE removes and POST stores or acts on an object. Lists need no registration, since the first
// stored object creates them.
FakeService::Reply FakeService::serveCollection(const Request &request)
{
    const QString &path = request.path;
    const QByteArray &method = request.method;
    const QStringList segments = segmentsOf(path);

    // <collection><id>/: one kept object.
    auto findItem = [this](const QString &collectionPath, const QString &id) -> QJsonObject * {
        // The pointer leads into the kept list, so changes through it are stored at once. It must
        // not be used after the list has grown or lost an entry.
        auto it = m_collections.find(collectionPath);
        if (it == m_collections.end())
            return nullptr;
        for (QJsonObject &o : *it) {
            if (o.value(QLatin1String("id")).toString() == id)
                return &o;
        }
        return nullptr;
    };
    // For "/api/sales/s1/" this is "/api/sales/", the key of the list that would hold s1. The
    // slashes are put back because the lists are stored under their full paths.
    const QString parent = segments.size() >= 2
        ? QLatin1Char('/') + segments.mid(0, segments.size() - 1).join(QLatin1Char('/')) + QLatin1Char('/')
        : QString();
    // For an action such as "/api/sales/s1/void/" the list is two levels up.
    const QString grandParent = segments.size() >= 3
        ? QLatin1Char('/') + segments.mid(0, segments.size() - 2).join(QLatin1Char('/')) + QLatin1Char('/')
        : QString();

    if (method == "GET") {
        // Tries the path as one object of its parent list first. If there is none, the path is
        // taken as a list, and a list that was never filled gives an empty page and not a 404.
        if (QJsonObject *item = findItem(parent, segments.constLast()))
            return json(200, *item);
        // A student or an expense the list does not hold (never added, or deleted): the
        // service answers that it has none. (Other lists' paths hold lists
        // of their own under them.)
        if ((parent == QLatin1String("/api/students/") && segments.size() == 3)
            || (parent == QLatin1String("/api/finance/expenses/") && segments.size() == 4))
            return detail(404, QStringLiteral("Not found."));
        return page(request);
    }
    if (method == "PATCH" || method == "PUT") {
        // PUT merges just as PATCH does, so fields that are not sent stay. An object has to exist;
        // these methods do not create one.
        QJsonObject *item = findItem(parent, segments.constLast());
        if (!item)
            return detail(404, QStringLiteral("Not found."));
        const QJsonObject changes = request.jsonObject();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            item->insert(it.key(), *it);
        item->insert(QStringLiteral("updated_at"), FakeService::now());
        return json(200, *item);
    }
    // True for a production run itself and for an action on it. Both need checks that other lists
    // do not have.
    const bool run = parent == QLatin1String("/api/production/batches/")
        || grandParent == QLatin1String("/api/production/batches/");
    if (method == "DELETE") {
        // Only a run still waiting for its output can be deleted.
        const QJsonObject *held = run ? findItem(parent, segments.constLast()) : nullptr;
        // A quantity that is present and not null means that the output was recorded, even if it
        // is 0.
        if (held && !held->value(QLatin1String("qty_produced")).isNull()
            && !held->value(QLatin1String("qty_produced")).isUndefined())
            return detail(400, QStringLiteral("Only a pending batch can be deleted."));
        auto it = m_collections.find(parent);
        if (it != m_collections.end()) {
            for (qsizetype i = 0; i < it->size(); ++i) {
                if (it->at(i).value(QLatin1String("id")).toString() == segments.constLast()) {
                    it->removeAt(i);
                    return json(204, QJsonValue(QJsonValue::Undefined));
                }
            }
        }
        return detail(404, QStringLiteral("Not found."));
    }
    if (method == "POST") {
        const QJsonValue body = request.json();
        const QJsonValue id = body.toObject().value(QLatin1String("id"));
        // A POST with a text id both creates and updates, and is answered with 201 either way.
        // Without such an id the path is read as an action further down.
        if (body.isObject() && id.isString() && !id.toString().isEmpty()) {
            const QJsonObject *earlier = findItem(path, id.toString());
            // A voided expense takes no edit: its figures stay as voided.
            if (earlier && path == QLatin1String("/api/finance/expenses/")
                && earlier->value(QLatin1String("voided")).toBool()) {
                const QJsonObject sent = body.toObject();
                for (const char *key : {"description", "category", "amount", "date", "location"}) {
                    const QLatin1String field(key);
                    // Refuses just a field that was sent with a different value, so pushing the
                    // voided expense again unchanged goes through. The amount is compared as a
                    // number and the other fields as JSON values.
                    const bool moved = field == QLatin1String("amount")
                        ? sent.contains(field) && sent.value(field).toDouble() != earlier->value(field).toDouble()
                        : sent.contains(field) && sent.value(field) != earlier->value(field);
                    if (moved)
                        return detail(400, QStringLiteral("This expense was voided, so it can no longer be edited."));
                }
            }
            // The earlier object must be read before addToCollection overwrites it, as the pointer
            // leads to the place that is replaced.
            QJsonObject kept = FakeService::keptWith(earlier, body.toObject());
            stampLikeService(kept, earlier);
            // Done on the merged item before it is stored, so the list receives it already
            // adjusted.
            if (path == QLatin1String("/api/inventory/"))
                followBatches(kept);
            addToCollection(path, kept);
            return json(201, kept);
        }
        if (segments.size() >= 3) {
            QJsonObject *item = findItem(grandParent, segments.at(segments.size() - 2));
            const QString action = segments.constLast();
            // A run's output is recorded once, on a run it holds; it keeps
            // what the completion sends.
            if (run && action == QLatin1String("complete")) {
                if (!item)
                    return detail(404, QStringLiteral("Not found."));
                const QJsonValue produced = item->value(QLatin1String("qty_produced"));
                // Completing a run a second time, or after it was voided, is refused, which keeps
                // its recorded output from being replaced.
                if ((!produced.isNull() && !produced.isUndefined()) || item->value(QLatin1String("voided")).toBool())
                    return detail(400, QStringLiteral("This batch has already been completed."));
                const QJsonObject sent = body.toObject();
                // Just these two fields are taken over; anything else in the body is ignored.
                for (const char *key : {"qty_produced", "other_cost"}) {
                    if (sent.contains(QLatin1String(key)))
                        item->insert(QLatin1String(key), sent.value(QLatin1String(key)));
                }
                const QString now = FakeService::now();
                item->insert(QStringLiteral("completed_at"), now);
                item->insert(QStringLiteral("updated_at"), now);
                return json(200, *item);
            }
            if (item) {
                const QString now = FakeService::now();
                // Other actions leave no mark but the new time of change, which makes the object
                // show up again in a since query.
                if (action == QLatin1String("void")) {
                    item->insert(QStringLiteral("voided"), true);
                    item->insert(QStringLiteral("voided_at"), now);
                } else if (action == QLatin1String("archive")) {
                    item->insert(QStringLiteral("archived"), true);
                    item->insert(QStringLiteral("archived_at"), now);
                }
                item->insert(QStringLiteral("updated_at"), now);
            }
        }
        // Also the answer when no object was found or the body had no id, so an unknown POST
        // counts as accepted.
        return json(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    return detail(405, QStringLiteral("Method not allowed."));
}

// Builds one page in three steps: collect the objects, choose the positions that pass the since
// filter, and cut out the page. The inventory is put together anew each time, while other lists
// reuse encoded text kept from the last request.
FakeService::Reply FakeService::page(const Request &request)
{
    // A copy, so the batches joined below are part of this answer and are not written into the
    // stored items.
    QList<QJsonObject> objects = m_collections.value(request.path);
    if (request.path == QLatin1String("/api/inventory/")) {
        // Like the service, each item carries the batches it holds: those
        // in its batches collection that it does not hold yet join them.
        for (QJsonObject &item : objects) {
            const QList<QJsonObject> pushed = m_collections.value(
                QStringLiteral("/api/inventory/%1/batches/").arg(item.value(QStringLiteral("id")).toString()));
            if (pushed.isEmpty())
                continue;
            QJsonArray batches = item.value(QStringLiteral("batches")).toArray();
            for (const QJsonObject &batch : pushed) {
                // Ends at the index of the batch with the same id, or at the size of the list when
                // the item does not hold it, and that second case is what the test below looks
                // for.
                qsizetype at = 0;
                while (at < batches.size()
                       && batches.at(at).toObject().value(QStringLiteral("id")) != batch.value(QStringLiteral("id")))
                    ++at;
                // A batch without a time of change is given its creation time, so the client finds
                // the field filled.
                QJsonObject held = batch;
                if (!held.contains(QStringLiteral("updated_at")))
                    held.insert(QStringLiteral("updated_at"), held.value(QStringLiteral("created_at")));
                // One the item already holds is kept as the stock calls
                // left it.
                if (at == batches.size())
                    batches.append(held);
            }
            item.insert(QStringLiteral("batches"), batches);
            followBatches(item);
        }
    }
    // The objects' JSON texts, written once while the kept list stays as
    // it is (the items carry their batches, joined anew for each page).
    const QList<QByteArray> *texts = nullptr;
    if (request.path != QLatin1String("/api/inventory/")) {
        EncodedCollection &encoded = m_encoded[request.path];
        // Copies of a QList share one buffer until one of them is changed. Because the cache keeps
        // its own copy, that buffer cannot be freed and reused, and a change to the kept list has
        // to move it to a new one. The same address and size therefore mean the same content,
        // without comparing objects.
        if (encoded.objects.constData() != objects.constData() || encoded.objects.size() != objects.size()) {
            encoded.objects = objects;
            encoded.texts.clear();
            encoded.texts.reserve(objects.size());
            for (const QJsonObject &o : std::as_const(objects))
                encoded.texts.append(QJsonDocument(o).toJson(QJsonDocument::Compact));
        }
        texts = &encoded.texts;
    }
    QString sinceRaw;
    // Takes the value from the query as it was sent, still percent-encoded, because it is put back
    // into the next link. Decoded, an offset's plus sign would be read wrongly there.
    for (const QString &part : request.query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1String("since=")))
            sinceRaw = part.mid(6);
    }
    // The positions in the kept list of the objects served.
    QList<qsizetype> served;
    // Like the service, only the lists that change all day take a "since";
    // the others come whole whatever the query says.
    static const QSet<QString> sinceLists{
        QStringLiteral("/api/sales/"),          QStringLiteral("/api/finance/income/"),
        QStringLiteral("/api/finance/expenses/"), QStringLiteral("/api/pos/"),
        QStringLiteral("/api/messaging/customers/"), QStringLiteral("/api/messaging/invoices/"),
        QStringLiteral("/api/messaging/payments/")};
    const auto sinceText = request.queryValue(QStringLiteral("since"));
    if (sinceText && sinceLists.contains(request.path)) {
        const auto since = DateTime::parse(*sinceText);
        if (!since)
            return detail(400, QStringLiteral("Invalid since."));
        for (qsizetype i = 0; i < objects.size(); ++i) {
            const auto at = changedAt(objects.at(i));
            // An object changed exactly at the given time is sent too, so nothing is missed at the
            // boundary; the client may get it twice. One without a readable time is included as
            // well.
            if (!at || *at >= *since)
                served.append(i);
        }
    } else {
        served.resize(objects.size());
        // Without a filter the positions are simply 0, 1, 2 and so on, so the code below can treat
        // both cases alike.
        std::iota(served.begin(), served.end(), qsizetype(0));
    }
    // Text that is no number reads as 0 and is raised to 1, as are negative numbers.
    const int pageNumber = qMax(1, request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt());
    // With a page size of 50, page 3 starts at position 100.
    const qsizetype first = qsizetype(pageNumber - 1) * m_pageSize;
    QJsonValue next = QJsonValue(QJsonValue::Null);
    // A link is given just when something follows: 100 objects at 50 a page give one on page 1 and
    // null on page 2. It repeats the since value so that later pages are cut from the same
    // selection.
    if (first + m_pageSize < served.size()) {
        QString address = baseUrl().toString() + request.path + QStringLiteral("?page=%1").arg(pageNumber + 1);
        if (!sinceRaw.isEmpty())
            address += QStringLiteral("&since=") + sinceRaw;
        next = address;
    }
    // The page's keys in their written order, "results" last: its objects'
    // texts go between its brackets, as the whole page written as JSON.
    FakeService::Reply reply = json(200, QJsonObject{{QStringLiteral("count"), served.size()},
                                                     {QStringLiteral("next"), next},
                                                     {QStringLiteral("previous"), QJsonValue(QJsonValue::Null)},
                                                     {QStringLiteral("results"), QJsonArray()}});
    // The inventory has no kept texts, so its page is built as JSON values and encoded when it is
    // sent.
    if (!texts) {
        QJsonArray results;
        for (qsizetype i = first; i < served.size() && i < first + m_pageSize; ++i)
            results.append(objects.at(served.at(i)));
        QJsonObject body = reply.body.toObject();
        body.insert(QStringLiteral("results"), results);
        reply.body = body;
        return reply;
    }
    // QJsonObject writes its keys in alphabetical order, which is what puts "results" last and
    // lets the text be cut open at its end. A new key that sorts after "results" would break this.
    QByteArray encoded = QJsonDocument(reply.body.toObject()).toJson(QJsonDocument::Compact);
    encoded.chop(2); // "]}"
    // A page past the end runs the loop zero times and gives an empty list with the right count.
    for (qsizetype i = first; i < served.size() && i < first + m_pageSize; ++i) {
        if (i > first)
            encoded += ',';
        encoded += texts->at(served.at(i));
    }
    encoded += "]}";
    // respond prefers this text to the body, whose "results" stay empty here. Code that reads the
    // reply's body directly will not find the objects.
    reply.encoded = std::move(encoded);
    return reply;
}
