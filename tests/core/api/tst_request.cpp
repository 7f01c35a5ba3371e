// The request function: addresses, bodies, replies, failures and time limits.

#include "core/api/api_client.h"
#include "core/api/http_adapter.h"
#include "support/api_test_fixture.h"
#include "support/wait_task.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;

// Drives a real ApiClient against a FakeService held by a fixture, and compares what the client
// returned or threw with what the service recorded. Each test sets up its replies before sending,
// because a request is answered from what was scripted by then. Tests either sign in or turn
// authentication off first, so that a missing token cannot decide the result. Calls are
// coroutines: waitTask runs one to its end and rethrows its ApiError, while the closing-client
// test starts one unawaited and learns its fate through Abandoned. The forwarders here give the
// tests the client's generic calls, and Operation lets one table row stand for any call.
class ApiClientTestAccess
{
public:
    // The request is taken by value, so a test that passes a named request still has its own to
    // compare with what arrived.
    static QCoro::Task<ApiReply> send(ApiClient &client, ApiRequest request) { return client.send(std::move(request)); }
    static QCoro::Task<QJsonValue> call(ApiClient &client, QByteArray method, QString path)
    {
        return client.call(std::move(method), std::move(path));
    }
    static QCoro::Task<QList<QJsonObject>> fetchAllPages(ApiClient &client, QString path)
    {
        return client.fetchAllPages(std::move(path));
    }
};

namespace {

// The values are spaced so that a delay can fall between two limits: an answer after 1200 ms is
// too late for `receive` (400 ms) but in time for `slowGeneration` (3000 ms). `request`, the limit
// of the whole exchange, keeps its default unless a test sets it.
ApiTimeouts shortTimeouts()
{
    ApiTimeouts t;
    t.connect = 2000ms;
    t.receive = 400ms;
    t.slowGeneration = 3000ms;
    return t;
}

// Query, JSON body, file and `slowGeneration` keep their defaults; a test that needs one sets it
// on the result before sending.
ApiRequest request(QByteArray method, QString path)
{
    ApiRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    return r;
}

FakeService::Reply late(std::chrono::milliseconds delay)
{
    FakeService::Reply r;
    r.body = QJsonObject{{QStringLiteral("ok"), true}};
    r.delay = delay;
    return r;
}

// How a request left without an answer ended: `frameEnded` is set by a
// local of the waiting coroutine as its frame goes.
struct Abandoned
{
    bool frameEnded = false;
    // Stays empty unless an ApiError came out of the request.
    std::optional<ApiError::Kind> failure;
    // Set only when the request finished without throwing. A frame destroyed while still suspended
    // leaves both this and `failure` unset, which tells it apart from a request that ended
    // properly.
    bool answered = false;
};

// The flag is set from the destructor, so it is raised however the coroutine ends: by return, by
// exception or by destruction while suspended. A copy would raise it as well, so the mark is built
// in place and not passed around.
struct FrameMark
{
    bool *ended;
    ~FrameMark() { *ended = true; }
};

QCoro::Task<> awaitAbandoned(QCoro::Task<> request, Abandoned *outcome)
{
    // Declared ahead of the try block, so it is destroyed after the outcome has been written: once
    // `frameEnded` is true, `answered` and `failure` are final.
    FrameMark mark{&outcome->frameEnded};
    try {
        co_await std::move(request);
        outcome->answered = true;
    } catch (const ApiError &e) {
        outcome->failure = e.kind();
    }
}

using Operation = std::function<QCoro::Task<>(ApiClient &)>;

// Turns any operation into one whose result is dropped.
template<typename T>
QCoro::Task<> dropResult(QCoro::Task<T> task)
{
    // An exception from the task passes through unchanged; only the value is thrown away. The task
    // is a parameter, so it lives in this coroutine's frame until the wait is over.
    co_await task;
}

} // namespace

// Needed for Operation to be a QTest column type. The macro specialises a Qt template, so it
// stands outside the unnamed namespace and ahead of the class that uses it.
Q_DECLARE_METATYPE(Operation)

class TestRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with the slot of the same name without `_data` and runs that slot once
    // for each row.
    void repliesAreDecoded_data()
    {
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QJsonValue>("decoded");
        const QJsonObject object{{QStringLiteral("a"), 1}};
        QTest::newRow("object") << QJsonValue(object) << QJsonValue(object);
        QTest::newRow("list") << QJsonValue(QJsonArray{1, 2}) << QJsonValue(QJsonArray{1, 2});
        QTest::newRow("text") << QJsonValue(QStringLiteral("fine")) << QJsonValue(QStringLiteral("fine"));
        QTest::newRow("number") << QJsonValue(42) << QJsonValue(42);
        // A reply without a body has to come out as JSON null, not as undefined, so callers get a
        // real value even when there was nothing to parse.
        QTest::newRow("empty") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Null);
    }
    void repliesAreDecoded()
    {
        QFETCH(QJsonValue, body);
        QFETCH(QJsonValue, decoded);
        ApiTestFixture f;
        f.service.setAuthRequired(false);
        FakeService::Reply r;
        r.body = body;
        f.service.scriptReply(QStringLiteral("/api/x/"), r);
        const ApiReply reply = waitTask(ApiClientTestAccess::send(*f.client, request("GET", QStringLiteral("/api/x/"))));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, decoded);
    }

    // `script` picks how the service misbehaves and the other columns what the ApiError must hold.
    // A failure without a reply has status 0 and an undefined body in the table.
    void failuresCarryKindStatusAndBody_data()
    {
        QTest::addColumn<QString>("script"); // a status, "text", "drop" or "closed"
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::addColumn<QJsonValue>("body");
        const QJsonObject error{{QStringLiteral("error"), QStringLiteral("Slug already taken")}};
        QTest::newRow("400 with error") << "400" << int(ApiError::Kind::BadResponse) << 400 << QJsonValue(error);
        QTest::newRow("404") << "404" << int(ApiError::Kind::BadResponse) << 404 << QJsonValue(error);
        QTest::newRow("500 with text") << "text" << int(ApiError::Kind::BadResponse) << 500
                                       << QJsonValue(QStringLiteral("<h1>Server Error</h1>"));
        QTest::newRow("connection dropped") << "drop" << int(ApiError::Kind::ConnectionError) << 0
                                            << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("nothing listening") << "closed" << int(ApiError::Kind::ConnectionError) << 0
                                           << QJsonValue(QJsonValue::Undefined);
    }
    void failuresCarryKindStatusAndBody()
    {
        QFETCH(QString, script);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        ApiTestFixture f;
        f.service.setAuthRequired(false);
        // Declared outside the branch so that the client is still alive when the request is sent,
        // and after the fixture so that it is destroyed before the store it was given.
        std::unique_ptr<ApiClient> closedClient;
        ApiClient *client = f.client.get();
        FakeService::Reply r;
        if (script == QLatin1String("closed")) {
            // Listening without a port number makes the system choose a free one. Closing the
            // server again leaves a port where a connection is refused at once, instead of one
            // that may be in use.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 port = probe.serverPort();
            probe.close();
            closedClient = std::make_unique<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), f.store);
            client = closedClient.get();
        } else if (script == QLatin1String("drop")) {
            r.dropConnection = true;
            f.service.scriptReply(QStringLiteral("/api/x/"), r, -1);
        } else {
            // "404" becomes status 404 through toInt(); "text" is not a number and stands for 500
            // with a plain string as its body.
            r.status = script == QLatin1String("text") ? 500 : script.toInt();
            r.body = body;
            f.service.scriptReply(QStringLiteral("/api/x/"), r);
        }

        try {
            waitTask(ApiClientTestAccess::send(*client, request("POST", QStringLiteral("/api/x/"))));
            QFAIL("the request succeeded");
        } catch (const ApiError &e) {
            QCOMPARE(int(e.kind()), kind);
            // With status 0 the error must say that there was no response, which is how callers
            // tell a lost connection from a refusal by the service.
            QCOMPARE(e.hasResponse(), status != 0);
            if (status != 0) {
                QCOMPARE(*e.status(), status);
                QCOMPARE(e.body(), body);
                QVERIFY(e.message().contains(QString::number(status)));
            } else {
                QVERIFY(!e.message().isEmpty());
            }
        }
    }

    // A connection that closes after the service has read the request and
    // before it answers: the service may have kept the record, so the
    // request must not reach it a second time.
    void aDroppedConnectionIsNotSentAgain_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("path");
        const QJsonObject sale{{QStringLiteral("id"), QStringLiteral("s-1")}, {QStringLiteral("total"), 1500}};
        // The sale is captured by value because the row's function runs after this data slot has
        // returned and its locals are gone.
        QTest::newRow("POST with a body") << Operation([sale](ApiClient &c) { return c.pushSale(sale); })
                                          << QStringLiteral("/api/sales/");
        QTest::newRow("POST without a body") << Operation([](ApiClient &c) { return c.voidSale(QStringLiteral("s-1")); })
                                             << QStringLiteral("/api/sales/s-1/void/");
        QTest::newRow("PATCH") << Operation([](ApiClient &c) {
            return c.updateInventoryBatchRemote(QStringLiteral("b-1"), QJsonObject{{QStringLiteral("qty"), 3}});
        }) << QStringLiteral("/api/inventory/batches/b-1/");
        QTest::newRow("DELETE") << Operation([](ApiClient &c) { return c.deleteSupplierRemote(QStringLiteral("p-1")); })
                                << QStringLiteral("/api/finance/suppliers/p-1/");
        QTest::newRow("multipart") << Operation([](ApiClient &c) {
            // The upload yields a value, while Operation must return a task without one.
            return dropResult(c.uploadMarketingImage(QByteArray("png-bytes"), QStringLiteral("logo.png")));
        }) << QStringLiteral("/api/marketing/upload-image/");
    }
    void aDroppedConnectionIsNotSentAgain()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, path);
        ApiTestFixture f;
        f.signInOwner();
        // An answered request first: the connection that the network stack
        // keeps open afterwards is the one that it would send again on.
        waitTask(f.client->getMe());
        FakeService::Reply drop;
        drop.dropConnection = true;
        f.service.scriptReply(path, drop, -1);
        // Cleared after signing in and getMe, so that the counts below cover the operation alone.
        f.service.clearRequests();

        try {
            waitTask(operation(*f.client));
            QFAIL("the request succeeded");
        } catch (const ApiError &e) {
            QCOMPARE(e.kind(), ApiError::Kind::ConnectionError);
            QVERIFY(!e.hasResponse());
            // The wording is checked as well as the kind, because a refused connection is a
            // ConnectionError too and would otherwise pass for this one.
            QVERIFY2(e.message().contains(QLatin1String("closed before the service answered")), qPrintable(e.message()));
        }
        // A second sending would have been read before the failure came back.
        QCOMPARE(f.service.requestsTo(path).size(), 1);
        // The total rules out traffic to other paths too, such as a token refresh set off by the
        // failure.
        QCOMPARE(f.service.requests().size(), 1);
    }

    void queryAndBodyAreEncoded()
    {
        ApiTestFixture f;
        f.service.setAuthRequired(false);
        ApiRequest r = request("POST", QStringLiteral("/api/discover/search/"));
        // The ampersand and percent sign have a meaning of their own in a query. Sent raw, `q`
        // would end at "rice " and the rest would be read as another parameter.
        r.query = {{QStringLiteral("q"), QStringLiteral("rice & beans 50%")}, {QStringLiteral("lat"), QStringLiteral("6.5")}};
        // Covers letters outside ASCII, quotes that need escaping, and a null member that must be
        // sent as null and not left out.
        r.json = QJsonObject{{QStringLiteral("name"), QStringLiteral("Ọjà \"A\"")}, {QStringLiteral("none"), QJsonValue::Null}};
        waitTask(ApiClientTestAccess::send(*f.client, r));

        const FakeService::Request &got = f.service.lastRequest();
        QCOMPARE(got.path, QStringLiteral("/api/discover/search/"));
        QCOMPARE(got.queryValue(QStringLiteral("q")), std::optional<QString>(QStringLiteral("rice & beans 50%")));
        QCOMPARE(got.queryValue(QStringLiteral("lat")), std::optional<QString>(QStringLiteral("6.5")));
        QCOMPARE(got.jsonObject(), r.json->toObject());
    }

    void multipartCarriesTheFile()
    {
        ApiTestFixture f;
        f.service.setAuthRequired(false);
        ApiRequest r = request("POST", QStringLiteral("/api/marketing/upload-image/"));
        // The length is given because the data holds a zero byte, at which a constructor that
        // measures the string itself would stop.
        const QByteArray bytes("\x89PNG\r\n\x1a\n\x00\x01binary", 16);
        r.file = ApiFilePart{QStringLiteral("file"), QStringLiteral("logo.png"), bytes};
        waitTask(ApiClientTestAccess::send(*f.client, r));

        const FakeService::Request &got = f.service.lastRequest();
        QVERIFY(got.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(got.header("Accept"), QByteArray("application/json"));
        QVERIFY(got.body.contains("name=\"file\"; filename=\"logo.png\""));
        // The file has to appear in the body byte for byte, with no text encoding or line-end
        // conversion applied.
        QVERIFY(got.body.contains(bytes));
    }

    void absoluteAddressesAreUsedAsTheyCame()
    {
        ApiTestFixture f;
        f.service.setAuthRequired(false);
        // The query is already encoded and must stay as it is: decoding would turn %3A into a
        // colon, and encoding it again would give %253A.
        const QString address = f.service.baseUrl().toString() + QStringLiteral("/api/sales/?page=2&since=2024-03-05T13%3A07%3A09.000Z");
        waitTask(ApiClientTestAccess::send(*f.client, request("GET", address)));
        QCOMPARE(f.service.lastRequest().path, QStringLiteral("/api/sales/"));
        QCOMPARE(f.service.lastRequest().query, QStringLiteral("page=2&since=2024-03-05T13%3A07%3A09.000Z"));
    }

    void aSilentServiceTimesOut()
    {
        ApiTestFixture f(shortTimeouts());
        f.service.setAuthRequired(false);
        // The answer is held until the client has given up.
        f.service.scriptReply(QStringLiteral("/api/x/"), late(0ms));
        f.service.holdAnswers(QStringLiteral("/api/x/"));
        try {
            waitTask(ApiClientTestAccess::send(*f.client, request("GET", QStringLiteral("/api/x/"))));
            QFAIL("the request succeeded");
        } catch (const ApiError &e) {
            QCOMPARE(e.kind(), ApiError::Kind::ReceiveTimeout);
            QVERIFY(!e.hasResponse());
        }
        // The service is holding the answer, so the request did arrive, and the timeout came from
        // waiting for the reply and not from connecting.
        QCOMPARE(f.service.heldAnswers(), 1);
        f.service.releaseAnswers();
    }

    // An answer that trickles in a byte at a time, each byte well within the
    // receive limit, is ended by the limit of the whole exchange.
    void aTricklingAnswerIsEndedByTheDeadline()
    {
        ApiTimeouts timeouts = shortTimeouts();
        // The note alone has 200 characters, which at 40 ms each take at least 8 s. No gap comes
        // near the 400 ms receive limit, so only this limit can end the exchange early.
        timeouts.request = 1200ms;
        ApiTestFixture f(timeouts);
        f.service.setAuthRequired(false);
        FakeService::Reply trickled;
        trickled.body = QJsonObject{{QStringLiteral("note"), QString(200, QLatin1Char('x'))}};
        trickled.trickle = 40ms;
        f.service.scriptReply(QStringLiteral("/api/x/"), trickled);

        QElapsedTimer clock;
        clock.start();
        try {
            // The wait allows 20 s, more than the trickled answer needs, so that the client's own
            // deadline ends the request and not the test helper.
            waitTask(ApiClientTestAccess::send(*f.client, request("GET", QStringLiteral("/api/x/"))), 20s);
            QFAIL("the request succeeded");
        } catch (const ApiError &e) {
            QCOMPARE(e.kind(), ApiError::Kind::ReceiveTimeout);
            QVERIFY(!e.hasResponse());
            QVERIFY2(e.message().contains(QLatin1String("whole answer")), qPrintable(e.message()));
        }
        // The bound lies between the 1.2 s deadline and the 8 s of a full answer, with room for a
        // slow machine.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));

        // The same answer at once is taken.
        trickled.trickle = 0ms;
        f.service.scriptReply(QStringLiteral("/api/x/"), trickled);
        const ApiReply reply = waitTask(ApiClientTestAccess::send(*f.client, request("GET", QStringLiteral("/api/x/"))));
        QCOMPARE(reply.body.toObject().value(QLatin1String("note")).toString().size(), 200);
    }

    void slowGenerationWaitsLonger()
    {
        ApiTestFixture f(shortTimeouts());
        f.service.setAuthRequired(false);
        f.service.scriptReply(QStringLiteral("/api/marketing/generate-flyer/"), late(1200ms));
        ApiRequest r = request("POST", QStringLiteral("/api/marketing/generate-flyer/"));
        r.json = QJsonObject{{QStringLiteral("caption"), QStringLiteral("Sale!")}};
        // Without this flag the 400 ms receive limit would end the request long before the answer
        // at 1200 ms.
        r.slowGeneration = true;
        const ApiReply reply = waitTask(ApiClientTestAccess::send(*f.client, r));
        QCOMPARE(reply.body.toObject().value(QLatin1String("ok")), QJsonValue(true));
    }

    // The expired access token makes getMe refresh first, and the refresh is answered only after
    // 1500 ms. The receive limit has to end it at about 400 ms, and the caller then sees the 401
    // of its own request, not a timeout.
    void theRefreshHasTheSameTimeLimits()
    {
        ApiTestFixture f(shortTimeouts());
        f.signInOwner();
        f.service.expireAccessTokens();
        f.service.scriptReply(QStringLiteral("/api/auth/token/refresh/"), late(1500ms));

        try {
            // The wait is shorter than the 1500 ms delay, so a client that sat out the late
            // refresh would fail here instead of passing.
            waitTask(f.client->getMe(), 1300ms);
            QFAIL("the request succeeded");
        } catch (const ApiError &e) {
            QCOMPARE(e.status(), std::optional<int>(401));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // A refresh that is not answered may succeed later.
        QVERIFY(f.client->lastRefreshFailureTransient());
        // The refresh was given up at about 400 ms, so 1300 ms more passes the 1500 ms mark and
        // the late answer falls due while the client and service still exist.
        QTest::qWait(1300);
    }

    // A client closed while its requests wait for the service (the
    // service holds its answers) ends each of them as cancelled, on the
    // interface thread's network access and on the page reader's, so that
    // no waiting coroutine is left behind.
    void requestsLeftByAClosingClientEndCancelled_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("a request") << Operation([](ApiClient &c) {
            return dropResult(ApiClientTestAccess::send(c, request("GET", QStringLiteral("/api/held/"))));
        });
        QTest::newRow("a read on the page reader")
            << Operation([](ApiClient &c) { return dropResult(ApiClientTestAccess::call(c, "GET", QStringLiteral("/api/held/"))); });
        QTest::newRow("a list's pages")
            << Operation([](ApiClient &c) { return dropResult(ApiClientTestAccess::fetchAllPages(c, QStringLiteral("/api/held/"))); });
    }

    void requestsLeftByAClosingClientEndCancelled()
    {
        QFETCH(Operation, operation);
        ApiTimeouts timeouts;
        // Far longer than the test runs, so that a receive timeout cannot end the request before
        // the client is closed.
        timeouts.receive = 60s;
        ApiTestFixture f(timeouts);
        f.service.setAuthRequired(false);
        f.service.holdAnswers(QStringLiteral("/api/held/"));
        Abandoned outcome;
        // The returned task is dropped on purpose: the coroutine has already started and goes on
        // without it, reporting through `outcome`.
        awaitAbandoned(operation(*f.client), &outcome);
        // Closing must wait until the service has the request in hand; otherwise the test could
        // cancel something that was never sent.
        QTRY_COMPARE(f.service.heldAnswers(), 1);
        f.client.reset();
        // The frame may end only after control has returned to the event loop, so this polls
        // instead of checking once. The checks below rely on it, as the outcome is final only
        // then.
        QTRY_VERIFY(outcome.frameEnded);
        QVERIFY(!outcome.answered);
        QCOMPARE(outcome.failure, std::optional(ApiError::Kind::Cancelled));
        f.service.releaseAnswers();
    }

    void trustedRootsJoinTheDefaultStore()
    {
        const QList<QSslCertificate> roots = trustedRootCertificates();
        // Both the number and the order are fixed here: X2 comes first, then X1.
        QCOMPARE(roots.size(), 2);
        QCOMPARE(roots.at(0).subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("ISRG Root X2")});
        QCOMPARE(roots.at(1).subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("ISRG Root X1")});

        ApiTestFixture f;
        f.service.setAuthRequired(false);
        // The default configuration is read only after a client has been built and has sent a
        // request, so the roots must have been added by then.
        waitTask(ApiClientTestAccess::send(*f.client, request("GET", QStringLiteral("/"))));
        const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const QSslCertificate &root : roots)
            QVERIFY(trusted.contains(root));
        // The system's own roots stay trusted: once the default configuration
        // holds certificates of its own they are no longer looked up on
        // demand, so they must be in the list too.
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        for (const QSslCertificate &root : system)
            QVERIFY2(trusted.contains(root), qPrintable(root.subjectDisplayName()));
        // A system store may already hold these roots, and other tests in the same process build
        // clients too; neither may leave a root in the list twice.
        QCOMPARE(trusted.count(roots.at(0)), 1);
        QCOMPARE(trusted.count(roots.at(1)), 1);
    }
};

// Runs the slots under a QCoreApplication, which supplies the event loop the coroutines and
// sockets need without a display. The moc output is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
