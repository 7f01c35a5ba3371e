#include "core/api/api_client.h"

#include "core/api/held_keys.h"
#include "core/api/http_adapter.h"
#include "core/api/secure_store.h"
#include "shared/utils/app_error.h"
#include "shared/utils/object_wait.h"
#include "shared/utils/service_address.h"

#include <QCoro/QCoroSignal>

#include <QCoreApplication>
#include <QIODevice>
#include <QJsonDocument>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <cstring>
#include <deque>
#include <exception>

namespace {

const QString kActiveUserKey = QStringLiteral("tovra_active_user_id");
const QString kAccessKey = QStringLiteral("tovra_access_token");
const QString kRefreshKey = QStringLiteral("tovra_refresh_token");

// Any JSON value as text; QJsonDocument alone writes only objects and lists.
QByteArray encodeJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The reply's body: JSON when it reads as JSON, else its text; an empty
// body is null.
QJsonValue decodeBody(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error{};
    // An object or a list (every page) is read as it came, without the copy
    // that wrapping it takes; anything else (or a body that does not read)
    // takes the way below.
    const char *start = bytes.constData();
    while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n')
        ++start;
    if (*start == '{' || *start == '[') {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error == QJsonParseError::NoError)
            return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1)
        return doc.array().at(0);
    return QString::fromUtf8(bytes);
}

// Replies from this size up are decoded on a worker (off the interface
// thread, and off the page reader's thread).
constexpr qsizetype kWorkerDecodeBytes = 16 * 1024;

// A request's body, read once. When a connection closes before any answer
// has come, Qt's network stack sends the request again by itself on a new
// connection, whatever its method, after rewinding the body. This body
// refuses to be rewound, so such a request ends with an error instead, and a
// push that the service may already have kept is never sent twice. Every
// request but a GET carries one, empty when it has no body; a GET changes
// nothing on the service, and without a body the stack reports when its
// head has gone, which keeps its time limits exact.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray bytes, QObject *parent = nullptr) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override { return false; }
    bool seek(qint64 pos) override { return pos == this->pos() && QIODevice::seek(pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - m_offset);
        if (count <= 0)
            return m_offset >= m_bytes.size() ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};

// One file as multipart form data: the body and its Content-Type.
std::pair<QByteArray, QByteArray> multipartBody(const ApiFilePart &file)
{
    const QByteArray boundary = "tovra-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QString fileName = file.fileName;
    fileName.replace(QLatin1Char('"'), QLatin1Char('_'));
    QByteArray body = "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + file.fieldName.toUtf8() + "\"; filename=\"" + fileName.toUtf8()
        + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += file.bytes;
    body += "\r\n--" + boundary + "--\r\n";
    return {body, "multipart/form-data; boundary=" + boundary};
}

int defaultPort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

// Watches one reply against the client's time limits: establishing the
// connection and sending the request head (connect), sending the body
// (send, only where an operation sets one), and the wait for the reply and
// between its parts (receive). A limit that runs out aborts the reply and
// remembers which one it was.
//
// The network stack does not tell when the head of a request with an empty
// OneShotBody has gone (`headUnseen`). Such a request counts as sent when
// its new TLS connection is ready, or, when the connect limit runs out
// without a new connection having been started, as sent at once on an open
// one.
class ReplyWatch : public QObject
{
public:
    ReplyWatch(QNetworkReply *reply, std::chrono::milliseconds connect, std::optional<std::chrono::milliseconds> send,
               std::chrono::milliseconds receive, std::chrono::milliseconds overall, bool headUnseen)
        : QObject(reply), m_reply(reply), m_send(send), m_receive(receive), m_headUnseen(headUnseen)
    {
        m_timer.setSingleShot(true);
        startPhase(connect, ApiError::Kind::ConnectTimeout);
        // The whole exchange: the receive limit restarts with every part of
        // the answer, so an answer trickled in slowly is ended here.
        m_overall.setSingleShot(true);
        m_overall.start(overall);
        QObject::connect(&m_overall, &QTimer::timeout, this, [this] {
            m_timer.stop();
            m_expired = m_phase;
            m_overallExpired = true;
            m_reply->abort();
        });
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_phase == ApiError::Kind::ConnectTimeout && m_headUnseen && !m_newConnection) {
                startReceiving();
                return;
            }
            m_expired = m_phase;
            m_reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] { m_newConnection = true; });
        QObject::connect(reply, &QNetworkReply::encrypted, this, [this] {
            if (m_headUnseen && m_phase == ApiError::Kind::ConnectTimeout)
                startReceiving();
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0 && m_phase == ApiError::Kind::ConnectTimeout)
                startSending();
        });
        QObject::connect(reply, &QNetworkReply::requestSent, this, [this] { startReceiving(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this] { startReceiving(); });
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this] { startReceiving(); });
        QObject::connect(reply, &QNetworkReply::finished, this, [this] {
            m_timer.stop();
            m_overall.stop();
        });
    }

    std::optional<ApiError::Kind> expired() const { return m_expired; }
    // The whole exchange ran out, rather than one wait within it.
    bool overallExpired() const { return m_overallExpired; }

private:
    void startPhase(std::chrono::milliseconds limit, ApiError::Kind phase)
    {
        m_phase = phase;
        m_timer.start(limit);
    }
    void startSending()
    {
        m_phase = ApiError::Kind::SendTimeout;
        if (m_send)
            m_timer.start(*m_send);
        else
            m_timer.stop();
    }
    // Also restarts the receive limit on every part of the reply.
    void startReceiving()
    {
        m_phase = ApiError::Kind::ReceiveTimeout;
        m_timer.start(m_receive);
    }

    QNetworkReply *m_reply;
    std::optional<std::chrono::milliseconds> m_send;
    std::chrono::milliseconds m_receive;
    bool m_headUnseen;
    bool m_newConnection = false;
    QTimer m_timer;
    QTimer m_overall;
    ApiError::Kind m_phase = ApiError::Kind::ConnectTimeout;
    std::optional<ApiError::Kind> m_expired;
    bool m_overallExpired = false;
};

ApiError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return ApiError::Kind::Cancelled;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return ApiError::Kind::ConnectionError;
    case QNetworkReply::TimeoutError:
        return ApiError::Kind::ReceiveTimeout;
    default:
        return ApiError::Kind::Unknown;
    }
}

QString timeoutMessage(ApiError::Kind kind, const QUrl &address)
{
    switch (kind) {
    case ApiError::Kind::ConnectTimeout:
        return QStringLiteral("The connection to %1 took too long.").arg(address.host());
    case ApiError::Kind::SendTimeout:
        return QStringLiteral("Sending the request to %1 took too long.").arg(address.host());
    default:
        return QStringLiteral("The service at %1 took too long to answer.").arg(address.host());
    }
}

QString overallTimeoutMessage(const QUrl &address)
{
    return QStringLiteral("The service at %1 took too long to send its whole answer.").arg(address.host());
}

// Settles the connectivity probe once: by the reply or by the time limit,
// whichever comes first.
class ProbeOutcome : public QObject
{
    Q_OBJECT
public:
    std::optional<bool> online;
    void settle(bool value)
    {
        if (online)
            return;
        online = value;
        Q_EMIT settled(value);
    }
Q_SIGNALS:
    void settled(bool online);
};

} // namespace

// The renewal of the access token on its way; requests that meet an
// expired token meanwhile wait for it.
class PendingTokenRefresh : public QObject
{
    Q_OBJECT
public:
    bool finished = false;
    bool renewed = false;
Q_SIGNALS:
    void done();
};

// The thread that reads the pages of long lists, with a network access of
// its own made and deleted there.
class PageReader : public QObject
{
public:
    PageReader()
    {
        // The pages on their way are decoded side by side on workers of
        // the reader's own, so that they never wait behind the shared
        // pool's work (a restore maps its lists there) and this thread is
        // free for the exchanges.
        m_decoders.setMaxThreadCount(4);
        m_thread.setObjectName(QStringLiteral("tovra pages"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~PageReader() override
    {
        // The exchanges still waiting for a reply the network access takes
        // with it resume from this thread's loop, and end, before it stops:
        // the second call runs after what the first one queued. Each waits
        // for its call here; a quit queued from inside the thread was never
        // run when this reader went with the application at its exit, and
        // the closing process hung in the wait below.
        QMetaObject::invokeMethod(&m_context, [this] { m_http.reset(); }, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(&m_context, [] {}, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Lives on the reader's thread: work is posted to it.
    QObject *context() { return &m_context; }
    QThreadPool *decoders() { return &m_decoders; }
    // On the reader's thread only.
    QNetworkAccessManager &http()
    {
        if (!m_http)
            m_http = buildHttpClientAdapter();
        return *m_http;
    }

private:
    QThreadPool m_decoders;
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<QNetworkAccessManager> m_http;
};

// What a hand-over to the page reader ended with: the token its requests
// carry, and the failure that ended it.
struct ApiClient::PageOutcome
{
    std::optional<QString> token;
    std::exception_ptr error;
    bool refused = false;       // the page that failed answered 401
    bool failedAtStart = false; // nothing was read before the failure
    QPromise<void> done;
};

// One run of the page reader over a list: from `request` on, page after
// page, until the list ends or a page fails.
struct ApiClient::PageRun : ApiClient::PageOutcome
{
    QString path;
    ApiRequest request; // the next page to read
    // A request that is no list: its one reply's body, as it came.
    bool onePage = false;
    QJsonValue body;
    // The addresses read so far: a "next" that leads back to one of them
    // would go round for ever.
    QSet<QString> read;
    QList<QJsonObject> gathered;
    // When set, `gathered` goes to it whenever a page brings it to
    // `handOnAt` objects or more.
    std::function<void(QList<QJsonObject>)> handOn;
    qsizetype handOnAt = 0;
};

// Lists read one after another by the page reader; `next` is the first
// one not yet handed to `arrived`.
struct ApiClient::ListBatch : ApiClient::PageOutcome
{
    QList<ListRead> reads;
    std::function<void(qsizetype, QList<QJsonObject>)> arrived;
    std::function<void(qsizetype)> passedOver;
    qsizetype next = 0;
};

std::shared_ptr<ApiClient::PageRun> ApiClient::newPageRun(QString path, std::optional<DateTime> since,
                                                         bool onePage) const
{
    auto run = std::make_shared<PageRun>();
    run->path = path;
    run->request.path = std::move(path);
    run->onePage = onePage;
    if (onePage)
        return run;
    if (since)
        run->request.query.append({QStringLiteral("since"), sinceText(*since)});
    // One end for every page together, so that a list that never ends (or
    // whose pages trickle in) cannot hold its caller for ever.
    run->request.deadline = std::chrono::steady_clock::now() + m_timeouts.list;
    run->read.insert(addressOf(run->request).toString(QUrl::FullyEncoded));
    return run;
}

namespace {
ApiClient *g_testInstance = nullptr;
}

ApiClient &ApiClient::instance()
{
    if (g_testInstance)
        return *g_testInstance;
    static ApiClient client(QUrl(apiBaseUrl()), std::make_shared<KeychainSecureStore>());
    return client;
}

void ApiClient::forgetHeldKeys()
{
    m_keys->forget();
}

void ApiClient::setInstanceForTesting(ApiClient *client)
{
    g_testInstance = client;
}

ApiClient::ApiClient(QUrl baseUrl, std::shared_ptr<SecureStore> store, ApiTimeouts timeouts)
    : m_baseUrl(std::move(baseUrl)), m_store(std::move(store)), m_keys(std::make_unique<HeldKeys>(m_store)),
      m_timeouts(timeouts)
{
}

ApiClient::~ApiClient()
{
    delete m_pages.data();
    delete m_http.data();
}

void ApiClient::prepare()
{
    // The roots are read on a worker (reading the system's store takes a
    // few hundred milliseconds). They are installed once per process: the
    // first request builds the network access through the same
    // installation, so it waits for the worker's if that is still running,
    // or installs them itself if the worker has not started yet.
    (void)QtConcurrent::run(installTrustedRoots);
}

QNetworkAccessManager &ApiClient::http()
{
    if (!m_http) {
        m_http = buildHttpClientAdapter().release();
        m_http->setParent(QCoreApplication::instance());
    }
    return *m_http;
}

QObject *ApiClient::pageReader()
{
    if (!m_pages) {
        m_pages = new PageReader;
        m_pages->setParent(QCoreApplication::instance());
    }
    return m_pages.data();
}

QString ApiClient::tokenKeyFor(const QString &userId)
{
    return kAccessKey + QLatin1Char('_') + userId;
}

QString ApiClient::refreshKeyFor(const QString &userId)
{
    return kRefreshKey + QLatin1Char('_') + userId;
}

bool ApiClient::isAuthEstablishingCall(const QString &pathOrAddress)
{
    return pathOrAddress.contains(QLatin1String("/api/auth/token/"))
        || pathOrAddress.contains(QLatin1String("/api/staff/login/"))
        || pathOrAddress.contains(QLatin1String("/api/staff/register/"));
}

static bool isAbsoluteAddress(const QString &path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QUrl ApiClient::addressOf(const ApiRequest &request) const
{
    // A followed page link is used as it came.
    if (isAbsoluteAddress(request.path))
        return QUrl::fromEncoded(request.path.toUtf8(), QUrl::TolerantMode);

    QByteArray address = m_baseUrl.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    address += QUrl::toPercentEncoding(request.path, "/-._~!$&'()*+,;=:@");
    if (!request.query.isEmpty()) {
        QByteArrayList parts;
        for (const auto &[key, value] : request.query)
            parts << QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        address += '?' + parts.join('&');
    }
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

bool ApiClient::isOnBaseOrigin(const QUrl &address) const
{
    return address.isValid() && !address.isRelative()
        && address.scheme().compare(m_baseUrl.scheme(), Qt::CaseInsensitive) == 0
        && address.host().compare(m_baseUrl.host(), Qt::CaseInsensitive) == 0
        && defaultPort(address) == defaultPort(m_baseUrl);
}

QCoro::Task<std::optional<QString>> ApiClient::bearerToken()
{
    try {
        co_return co_await currentAccessToken();
    } catch (const SecureStoreError &e) {
        throw ApiError(ApiError::Kind::Unknown, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<ApiReply> ApiClient::sendOnce(const ApiRequest &request, const QUrl &address, Headers headers,
                                          std::optional<QString> *sentToken)
{
    std::optional<QString> token;
    if (headers == Headers::JsonAndBearer) {
        token = co_await bearerToken();
        if (sentToken)
            *sentToken = token;
    }
    co_return co_await exchange(http(), m_timeouts, request, address, headers, token);
}

QCoro::Task<ApiReply> ApiClient::exchange(QNetworkAccessManager &http, ApiTimeouts timeouts, ApiRequest request,
                                          QUrl address, Headers headers, std::optional<QString> token,
                                          QThreadPool *decoders)
{
    // The time left for the whole exchange.
    std::chrono::milliseconds overall = request.slowGeneration
        ? timeouts.connect + 2 * timeouts.slowGeneration
        : timeouts.request;
    if (request.deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*request.deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            throw ApiError(ApiError::Kind::ReceiveTimeout, overallTimeoutMessage(address));
        overall = std::min(overall, left);
    }

    QNetworkRequest req(address);
    QByteArray payload;
    QByteArray contentType = "application/json";
    if (request.file)
        std::tie(payload, contentType) = multipartBody(*request.file);
    else if (request.json)
        payload = encodeJson(*request.json);
    // The body's own type is always named: without it the network stack
    // would label a JSON body as a form.
    req.setRawHeader("Content-Type", contentType);
    if (headers != Headers::BodyTypeOnly)
        req.setRawHeader("Accept", "application/json");
    // A redirect elsewhere must not take the bearer token with it.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (headers == Headers::JsonAndBearer && token)
        req.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (!request.idempotencyKey.isEmpty())
        req.setRawHeader("Idempotency-Key", request.idempotencyKey);

    const bool repeatable = request.method == "GET" && payload.isEmpty();
    const bool headUnseen = !repeatable && payload.isEmpty();
    QNetworkReply *raw = nullptr;
    if (repeatable) {
        raw = http.sendCustomRequest(req, request.method);
    } else {
        auto *device = new OneShotBody(std::move(payload));
        raw = http.sendCustomRequest(req, request.method, device);
        device->setParent(raw);
    }
    // The reply is a child of its network access, which deletes it
    // unanswered when it closes first (the client, or its page reader, is
    // destroyed): the exchange then ends as cancelled instead of waiting for
    // ever.
    QPointer<QNetworkReply> reply(raw);
    const auto release = qScopeGuard([&reply] {
        if (reply)
            reply->deleteLater();
    });

    const auto sendLimit = request.slowGeneration ? std::optional(timeouts.slowGeneration) : std::nullopt;
    const auto receiveLimit = request.slowGeneration ? timeouts.slowGeneration : timeouts.receive;
    auto *watch = new ReplyWatch(reply.data(), timeouts.connect, sendLimit, receiveLimit, overall, headUnseen);

    bool answered = reply->isFinished();
    if (!answered) {
        ObjectWait::Listen listen = [&reply](QObject *context, std::function<void()> arrived) {
            return QObject::connect(reply.data(), &QNetworkReply::finished, context, std::move(arrived),
                                    Qt::DirectConnection);
        };
        answered = co_await ObjectWait(reply.data(), std::move(listen), ObjectWait::Resume::inSignal);
    }
    if (!answered)
        throw ApiError(ApiError::Kind::Cancelled,
                       QStringLiteral("The request to %1 was given up: the client closed before the service answered.")
                           .arg(address.host()));

    if (const auto expired = watch->expired())
        throw ApiError(*expired, watch->overallExpired() ? overallTimeoutMessage(address)
                                                         : timeoutMessage(*expired, address));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        QByteArray bytes = reply->readAll();
        // A large reply is decoded on a worker, so that the interface
        // thread does not parse it, and the page reader's pages are decoded
        // on its own workers while it goes on with the next exchanges.
        QJsonValue body;
        if (bytes.size() >= kWorkerDecodeBytes && decoders) {
            QFuture<QJsonValue> decoded = QtConcurrent::run(decoders, &decodeBody, std::move(bytes));
            body = co_await decoded;
        } else if (bytes.size() >= kWorkerDecodeBytes
                   && QThread::currentThread() == QCoreApplication::instance()->thread()) {
            QFuture<QJsonValue> decoded = QtConcurrent::run(&decodeBody, std::move(bytes));
            body = co_await decoded;
        } else {
            body = decodeBody(bytes);
        }
        if (code >= 200 && code < 300)
            co_return ApiReply{code, body};
        throw ApiError(ApiError::Kind::BadResponse,
                       QStringLiteral("The service answered %1 %2 with status %3.")
                           .arg(QString::fromLatin1(request.method), address.path())
                           .arg(code),
                       code, std::move(body));
    }
    // A connection that closed before the answer fails the request; the
    // stack's own second sending ends as ContentReSendError (see OneShotBody).
    const QNetworkReply::NetworkError error = reply->error();
    const bool closed = error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError;
    throw ApiError(kindOf(error),
                   closed ? QStringLiteral("The connection to %1 closed before the service answered.").arg(address.host())
                          : reply->errorString());
}

QCoro::Task<ApiReply> ApiClient::send(ApiRequest request)
{
    const QUrl address = addressOf(request);
    const bool authCall = isAuthEstablishingCall(request.path);
    const Headers headers = authCall ? Headers::Json : Headers::JsonAndBearer;
    std::optional<ApiError> first;
    std::optional<QString> sentToken;
    const quint64 refreshesBefore = m_refreshStarts;
    try {
        co_return co_await sendOnce(request, address, headers, &sentToken);
    } catch (const ApiError &e) {
        if (authCall || e.status() != 401)
            throw;
        first = e;
    }
    // The access token has expired: renew it once and replay once. A replay
    // that fails in any way leaves the caller with the first 401.
    if (!co_await renewedAfterRefusal(sentToken, refreshesBefore))
        throw *first;
    try {
        co_return co_await sendOnce(request, address, Headers::JsonAndBearer);
    } catch (const std::exception &) {
    }
    throw *first;
}

QCoro::Task<bool> ApiClient::renewedAfterRefusal(std::optional<QString> sentToken, quint64 refreshesBefore)
{
    // When another request renewed the token after this one left, the new
    // token is used without a renewal of its own.
    std::optional<QString> current;
    try {
        current = co_await currentAccessToken();
    } catch (const std::exception &) {
    }
    if (current && current != sentToken)
        co_return true;
    const std::shared_ptr<PendingTokenRefresh> since =
        m_refreshStarts != refreshesBefore ? m_refreshing : std::shared_ptr<PendingTokenRefresh>();
    if (since) {
        if (!since->finished)
            co_await qCoro(since.get(), &PendingTokenRefresh::done);
        co_return since->renewed;
    }
    co_return co_await refreshAccessToken();
}

QCoro::Task<QJsonValue> ApiClient::call(QByteArray method, QString path, std::optional<QJsonValue> body,
                                        QList<std::pair<QString, QString>> query)
{
    ApiRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.json = std::move(body);
    request.query = std::move(query);
    // A read is exchanged on the page reader's thread, as the lists are.
    if (request.method == "GET" && !request.json && !isAuthEstablishingCall(request.path)) {
        std::shared_ptr<PageRun> run = newPageRun(request.path, std::nullopt, true);
        run->request = std::move(request);
        std::function<QCoro::Task<>(QNetworkAccessManager *)> read = [this, run](QNetworkAccessManager *manager) {
            return readPages(run, manager);
        };
        co_await readOnPageThread(run, std::move(read));
        co_return std::move(run->body);
    }
    const ApiReply reply = co_await send(std::move(request));
    co_return reply.body;
}

QString ApiClient::sinceText(const DateTime &since)
{
    const qint64 usecs = since.toUsecsSinceEpoch();
    const qint64 msecs = usecs >= 0 ? usecs / 1000 : (usecs - 999) / 1000;
    const int micros = int(usecs - msecs * 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}


namespace {

// Pages asked for at once while a long list is read: the page the walk
// needs and those after it that the "next" links will name. Six is as many
// connections as the network stack opens to one service, so each page
// has a connection of its own and none waits in the stack's queue (where
// its time limits would run while it waits); on a near service a page's
// time is mostly the hand-overs between threads, so more pages on their
// way are read sooner.
constexpr int kPagesAhead = 6;

// Where the pages after one are to be found. A "next" link that names its
// page by number in the query ("...?page=3&since=...") names every later
// page the same way with only the number changed, up to the last page of
// the list's "count". Each foreseen page is asked for only as far as that
// last page, and its answer is taken only when the link before it names
// exactly that address, so the service is asked for the pages the links
// lead to, only sooner.
struct PageNumbering
{
    QString link;       // a "next" link as it came
    qsizetype at = 0;   // where its page number starts
    qsizetype digits = 0;
    int number = 0;     // the page it names
    int last = 0;       // the list's last page

    QString linkTo(int page) const
    {
        QString text = link;
        return text.replace(at, digits, QString::number(page));
    }
};

std::optional<PageNumbering> pageNumbering(const QString &next, const QJsonObject &page, qsizetype onPage)
{
    const QJsonValue count = page.value(QLatin1String("count"));
    if (!count.isDouble() || onPage <= 0)
        return std::nullopt;
    const qsizetype query = next.indexOf(u'?');
    if (query < 0)
        return std::nullopt;
    for (qsizetype at = query; at >= 0 && at < next.size(); at = next.indexOf(u'&', at + 1)) {
        if (QStringView(next).sliced(at + 1).startsWith(u"page=")) {
            PageNumbering numbering;
            numbering.link = next;
            numbering.at = at + 6;
            qsizetype end = numbering.at;
            while (end < next.size() && next.at(end).isDigit())
                ++end;
            if (end < next.size() && next.at(end) != u'&' && next.at(end) != u'#')
                return std::nullopt;
            numbering.digits = end - numbering.at;
            bool ok = false;
            numbering.number = QStringView(next).sliced(numbering.at, numbering.digits).toInt(&ok);
            const double total = count.toDouble();
            if (!ok || numbering.number < 2 || total < 0 || total > 1e9)
                return std::nullopt;
            numbering.last = int((qint64(total) + onPage - 1) / onPage);
            return numbering;
        }
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> ApiClient::readPages(std::shared_ptr<PageRun> run, QNetworkAccessManager *manager)
{
    // The pages asked for, in order; the first is the one the walk needs
    // (run->request).
    struct Asked
    {
        QString address;
        QCoro::Task<ApiReply> reply;
    };
    std::deque<Asked> asked;
    std::optional<PageNumbering> numbering;
    const ApiTimeouts timeouts = m_timeouts;
    QThreadPool *decoders = static_cast<PageReader *>(m_pages.data())->decoders();
    const auto ask = [&](const ApiRequest &request) {
        const QUrl address = addressOf(request);
        asked.push_back({address.toString(QUrl::FullyEncoded),
                         exchange(*manager, timeouts, request, address, Headers::JsonAndBearer, run->token,
                                  decoders)});
    };
    bool first = true;
    try {
        for (;;) {
            if (asked.empty())
                ask(run->request);
            while (numbering && qsizetype(asked.size()) < kPagesAhead) {
                const int page = numbering->number + int(asked.size());
                if (page > numbering->last)
                    break;
                ApiRequest request;
                request.path = numbering->linkTo(page);
                request.deadline = run->request.deadline;
                ask(request);
            }
            ApiReply reply;
            try {
                QCoro::Task<ApiReply> answer = std::move(asked.front().reply);
                asked.pop_front();
                reply = co_await std::move(answer);
            } catch (const ApiError &e) {
                run->refused = e.status() == 401;
                throw;
            }
            first = false;
            if (run->onePage) {
                run->body = std::move(reply.body);
                break;
            }
            const QString &path = run->path;
            if (!reply.body.isObject())
                throw ApiReplyError(QStringLiteral("The list %1 did not come as pages.").arg(path));
            const QJsonObject page = reply.body.toObject();
            const QJsonValue results = page.value(QLatin1String("results"));
            if (!results.isArray())
                throw ApiReplyError(QStringLiteral("A page of %1 has no \"results\" list.").arg(path));
            const QJsonArray elements = results.toArray();
            run->gathered.reserve(run->gathered.size() + elements.size());
            for (const QJsonValue &element : elements) {
                if (!element.isObject())
                    throw ApiReplyError(
                        QStringLiteral("A page of %1 holds an element that is not an object.").arg(path));
                run->gathered.append(element.toObject());
            }
            if (run->handOn && run->gathered.size() >= run->handOnAt)
                run->handOn(std::exchange(run->gathered, {}));
            const QJsonValue next = page.value(QLatin1String("next"));
            if (next.isNull() || next.isUndefined())
                break;
            if (!next.isString())
                throw ApiReplyError(QStringLiteral("A page of %1 has a \"next\" that is not text.").arg(path));
            // Every page carries the bearer token, so a link is followed only
            // on the service's own scheme, host and port.
            const QString link = next.toString();
            const QUrl nextAddress = QUrl::fromEncoded(link.toUtf8(), QUrl::TolerantMode);
            if (!isAbsoluteAddress(link) || !isOnBaseOrigin(nextAddress))
                throw ApiReplyError(QStringLiteral("The next page of %1 is not on the service's address.").arg(path));
            ApiRequest request;
            request.path = link;
            request.deadline = run->request.deadline;
            const QString text = addressOf(request).toString(QUrl::FullyEncoded);
            if (run->read.contains(text))
                throw ApiReplyError(
                    QStringLiteral("The next page of %1 leads back to a page already read.").arg(path));
            run->read.insert(text);
            run->request = std::move(request);
            numbering = pageNumbering(link, page, elements.size());
            // A page asked for sooner that is not the one the link names is
            // not taken.
            if (!asked.empty() && asked.front().address != text)
                asked.clear();
        }
    } catch (...) {
        run->error = std::current_exception();
        run->failedAtStart = first;
    }
    run->done.finish();
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchAllPages(QString path, std::optional<DateTime> since)
{
    std::shared_ptr<PageRun> run = newPageRun(std::move(path), since, false);
    std::function<QCoro::Task<>(QNetworkAccessManager *)> read = [this, run](QNetworkAccessManager *manager) {
        return readPages(run, manager);
    };
    co_await readOnPageThread(run, std::move(read));
    co_return std::move(run->gathered);
}

QCoro::Task<> ApiClient::readPagesInParts(QString path, qsizetype part,
                                          std::function<void(QList<QJsonObject>)> arrived)
{
    std::shared_ptr<PageRun> run = newPageRun(std::move(path), std::nullopt, false);
    run->handOn = arrived;
    run->handOnAt = part;
    std::function<QCoro::Task<>(QNetworkAccessManager *)> read = [this, run](QNetworkAccessManager *manager) {
        return readPages(run, manager);
    };
    co_await readOnPageThread(run, std::move(read));
    arrived(std::move(run->gathered));
}

namespace {

// Whether `error` is the service refusing a list to this account (403) or
// not keeping it (404): asking again does not change it.
bool refusedForGood(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiError &e) {
        return e.status() == 403 || e.status() == 404;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<> ApiClient::readBatch(std::shared_ptr<ListBatch> batch, QNetworkAccessManager *manager)
{
    bool first = true;
    for (; batch->next < batch->reads.size(); ++batch->next) {
        const ListRead &read = batch->reads.at(batch->next);
        std::shared_ptr<PageRun> run = newPageRun(read.path, read.since, read.shape != ListRead::Shape::Pages);
        run->token = batch->token;
        run->done.start();
        co_await readPages(run, manager);
        if (run->error && read.passedOverWhenRefused && batch->passedOver && !run->refused
            && refusedForGood(run->error)) {
            first = false;
            batch->passedOver(batch->next);
            continue;
        }
        if (run->error) {
            batch->error = run->error;
            batch->refused = run->refused;
            batch->failedAtStart = first && run->failedAtStart;
            break;
        }
        first = false;
        try {
            QList<QJsonObject> objects;
            if (read.shape == ListRead::Shape::Pages)
                objects = std::move(run->gathered);
            else if (read.shape == ListRead::Shape::Object)
                objects << requireObject(run->body, read.path);
            else
                objects = requireObjectList(run->body, read.path);
            batch->arrived(batch->next, std::move(objects));
        } catch (...) {
            batch->error = std::current_exception();
            break;
        }
    }
    batch->done.finish();
}

QCoro::Task<> ApiClient::readListsOffThread(QList<ListRead> reads,
                                            std::function<void(qsizetype, QList<QJsonObject>)> arrived,
                                            std::function<void(qsizetype)> passedOver)
{
    auto batch = std::make_shared<ListBatch>();
    batch->reads = std::move(reads);
    batch->arrived = std::move(arrived);
    batch->passedOver = std::move(passedOver);
    std::function<QCoro::Task<>(QNetworkAccessManager *)> read = [this, batch](QNetworkAccessManager *manager) {
        return readBatch(batch, manager);
    };
    co_await readOnPageThread(batch, std::move(read));
}

QCoro::Task<> ApiClient::readOnPageThread(std::shared_ptr<PageOutcome> run,
                                          std::function<QCoro::Task<>(QNetworkAccessManager *)> read)
{
    // The exchanges run on the page reader's thread: this thread hands the
    // run over and wakes when it has ended, and again only to renew an
    // expired token. A page that answered 401 is read again once after the
    // token is renewed (a batch goes on from the list it refused); when that
    // fails in any way the caller gets the first 401.
    std::exception_ptr refusal;
    for (;;) {
        const bool replaying = bool(refusal);
        run->token = co_await bearerToken();
        const quint64 refreshesBefore = m_refreshStarts;
        run->done = QPromise<void>();
        QFuture<void> finished = run->done.future();
        run->done.start();
        auto *reader = static_cast<PageReader *>(pageReader());
        QMetaObject::invokeMethod(
            reader->context(), [read, reader] { read(&reader->http()).then([] {}); }, Qt::QueuedConnection);
        co_await finished;
        if (!run->error)
            co_return;
        if (replaying && run->failedAtStart)
            std::rethrow_exception(refusal);
        if (!run->refused)
            std::rethrow_exception(run->error);
        refusal = run->error;
        const bool renewed = co_await renewedAfterRefusal(run->token, refreshesBefore);
        if (!renewed)
            std::rethrow_exception(refusal);
        run->error = nullptr;
        run->refused = false;
        run->failedAtStart = false;
    }
}

QJsonObject ApiClient::requireObject(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        throw ApiReplyError(QStringLiteral("The reply to %1 is not an object.").arg(what));
    return value.toObject();
}

QList<QJsonObject> ApiClient::requireObjectList(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        throw ApiReplyError(QStringLiteral("The reply to %1 is not a list.").arg(what));
    QList<QJsonObject> objects;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            throw ApiReplyError(QStringLiteral("The reply to %1 holds an element that is not an object.").arg(what));
        objects.append(element.toObject());
    }
    return objects;
}

QList<QJsonObject> ApiClient::listOrResults(const QJsonValue &value, const QString &what)
{
    if (value.isObject())
        return requireObjectList(value.toObject().value(QLatin1String("results")), what);
    return requireObjectList(value, what);
}

// --- tokens ---

QCoro::Task<std::optional<QString>> ApiClient::activeUserId()
{
    auto id = co_await m_keys->read(kActiveUserKey);
    if (id && id->isEmpty())
        id.reset();
    co_return id;
}

QCoro::Task<> ApiClient::setActiveUserId(QString userId)
{
    const QString id = userId;
    co_await m_keys->write(kActiveUserKey, id);
}

QCoro::Task<std::optional<QString>> ApiClient::currentToken(QString unscopedKey, bool access)
{
    const auto user = co_await activeUserId();
    if (!user)
        co_return co_await m_keys->read(unscopedKey);
    // A signed-in user uses only their own tokens. Tokens written while no
    // user was active cannot be told apart by owner, so they are never handed
    // to whichever user is active now; that user signs in again instead.
    // (The key is named before the await: a conditional temporary inside an
    // awaited expression is destroyed twice by GCC 12.)
    const QString key = access ? tokenKeyFor(*user) : refreshKeyFor(*user);
    co_return co_await m_keys->read(key);
}

QCoro::Task<std::optional<QString>> ApiClient::currentAccessToken()
{
    return currentToken(kAccessKey, true);
}

QCoro::Task<std::optional<QString>> ApiClient::currentRefreshToken()
{
    return currentToken(kRefreshKey, false);
}

QCoro::Task<> ApiClient::saveTokens(QString userId, QJsonObject reply)
{
    const QJsonValue access = reply.value(QLatin1String("access"));
    const QJsonValue refresh = reply.value(QLatin1String("refresh"));
    for (const QJsonValue &token : {access, refresh}) {
        if (!token.isNull() && !token.isUndefined() && !token.isString())
            throw ApiReplyError(QStringLiteral("The sign-in reply holds a token that is not text."));
    }
    const QString accessKey = tokenKeyFor(userId);
    const QString refreshKey = refreshKeyFor(userId);
    if (access.isString())
        co_await m_keys->write(accessKey, access.toString());
    if (refresh.isString())
        co_await m_keys->write(refreshKey, refresh.toString());
}

QCoro::Task<bool> ApiClient::refreshAccessToken()
{
    const std::shared_ptr<PendingTokenRefresh> onItsWay = m_refreshing;
    if (onItsWay && !onItsWay->finished) {
        co_await qCoro(onItsWay.get(), &PendingTokenRefresh::done);
        co_return onItsWay->renewed;
    }
    const auto pending = std::make_shared<PendingTokenRefresh>();
    m_refreshing = pending;
    ++m_refreshStarts;
    bool renewed = false;
    try {
        renewed = co_await renewAccessToken();
    } catch (...) {
    }
    pending->renewed = renewed;
    pending->finished = true;
    Q_EMIT pending->done();
    co_return renewed;
}

QCoro::Task<bool> ApiClient::renewAccessToken()
{
    std::optional<QString> user;
    std::optional<QString> refreshToken;
    try {
        user = co_await activeUserId();
        refreshToken = co_await currentRefreshToken();
    } catch (const std::exception &) {
        m_lastRefreshFailureTransient = true;
        co_return false;
    }
    if (!refreshToken) {
        m_lastRefreshFailureTransient = false;
        co_return false;
    }

    bool refused = false;
    try {
        ApiRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/api/auth/token/refresh/");
        request.json = QJsonObject{{QStringLiteral("refresh"), *refreshToken}};
        // The refresh goes out bare: no bearer token and no default headers,
        // only its JSON body with the body's type. It keeps the time limits
        // of every other request, so that a service that never answers
        // cannot hold the caller forever.
        const ApiReply reply = co_await sendOnce(request, addressOf(request), Headers::BodyTypeOnly);
        const QJsonObject body = reply.body.toObject();
        const QJsonValue access = body.value(QLatin1String("access"));
        const QJsonValue rotated = body.value(QLatin1String("refresh"));
        const bool rotatedReadable = rotated.isString() || rotated.isNull() || rotated.isUndefined();
        if (!reply.body.isObject() || !access.isString() || !rotatedReadable) {
            m_lastRefreshFailureTransient = true;
            co_return false;
        }
        const QString accessKey = user ? tokenKeyFor(*user) : kAccessKey;
        const QString refreshKey = user ? refreshKeyFor(*user) : kRefreshKey;
        co_await m_keys->write(accessKey, access.toString());
        if (rotated.isString())
            co_await m_keys->write(refreshKey, rotated.toString());
        co_return true;
    } catch (const ApiError &e) {
        refused = e.status() == 401 || e.status() == 403;
    } catch (const std::exception &) {
    }
    m_lastRefreshFailureTransient = !refused;
    co_return false;
}

// --- sign-in and probes ---

QCoro::Task<QJsonObject> ApiClient::loginPin(QString phone, QString pin)
{
    const QJsonObject body{{QStringLiteral("phone"), phone}, {QStringLiteral("pin"), pin}};
    const QJsonObject reply = requireObject(co_await call("POST", QStringLiteral("/api/staff/login/pin/"), body),
                                            QStringLiteral("the sign-in"));
    const QJsonValue user = reply.value(QLatin1String("user"));
    if (!user.isNull() && !user.isUndefined()) {
        if (!user.isObject())
            throw ApiReplyError(QStringLiteral("The sign-in reply's \"user\" is not an object."));
        const QJsonValue id = user.toObject().value(QLatin1String("id"));
        if (!id.isNull() && !id.isUndefined()) {
            if (!id.isString())
                throw ApiReplyError(QStringLiteral("The signed-in user's id is not text."));
            // The service said yes: a key store that cannot keep the tokens
            // is this computer's trouble, never a wrong phone or PIN.
            bool kept = true;
            try {
                co_await saveTokens(id.toString(), reply);
                co_await setActiveUserId(id.toString());
            } catch (const SecureStoreError &e) {
                qWarning("%s", e.what());
                kept = false;
            }
            if (!kept)
                throw AppError(keyStoreUnreachableText());
        }
    }
    co_return reply;
}

QCoro::Task<QJsonObject> ApiClient::getMe()
{
    co_return requireObject(co_await call("GET", QStringLiteral("/api/staff/me/")), QStringLiteral("/api/staff/me/"));
}

QCoro::Task<bool> ApiClient::isSessionGenuinelyDead()
{
    bool dead = false;
    try {
        co_await getMe();
    } catch (const ApiError &e) {
        dead = e.status() == 401 && !m_lastRefreshFailureTransient;
    } catch (const std::exception &) {
    }
    co_return dead;
}

QCoro::Task<bool> ApiClient::isOnline()
{
    // The request runs on after the time limit; its late outcome is ignored.
    QPointer<ProbeOutcome> outcome = new ProbeOutcome;
    ApiRequest request;
    request.path = QStringLiteral("/");
    send(std::move(request))
        .then([outcome](const ApiReply &reply) {
            if (outcome)
                outcome->settle(reply.status == 200);
        },
              [outcome](const std::exception &) {
                  if (outcome)
                      outcome->settle(false);
              });
    bool online = false;
    if (outcome->online) {
        online = *outcome->online;
    } else {
        // Only this deletes the outcome: it is still there after the wait.
        co_await nextSignal(outcome.data(), &ProbeOutcome::settled, m_timeouts.onlineProbe);
        online = outcome->online.value_or(false);
    }
    outcome->deleteLater();
    co_return online;
}

#include "api_client.moc"
