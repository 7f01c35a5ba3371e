// Long lists read page by page: "results", "next" and the since filter.

#include "core/api/api_client.h"
#include "support/api_test_fixture.h"
#include "support/wait_task.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <ctime>

namespace {

const QString kSales = QStringLiteral("/api/sales/");

// The ids run from "s0" upward and "n" repeats the position, so comparing a fetched list with this
// one checks its order as well as its completeness.
QList<QJsonObject> numberedSales(int count)
{
    QList<QJsonObject> sales;
    for (int i = 0; i < count; ++i)
        sales.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1").arg(i)}, {QStringLiteral("n"), i}});
    return sales;
}

// Without a second argument this is a last page, since a null "next" ends the list. There is no
// "count" in it; tests that need one add it to the body.
FakeService::Reply page(const QJsonArray &results, const QJsonValue &next = QJsonValue(QJsonValue::Null))
{
    FakeService::Reply r;
    r.body = QJsonObject{{QStringLiteral("results"), results}, {QStringLiteral("next"), next}};
    return r;
}

// One exchange with the service straight through the network stack: the
// reply's body as it came.
QByteArray rawExchange(const QUrl &url, const QByteArray &method = "GET", const QByteArray &body = {})
{
    // Goes round ApiClient on purpose, so the bytes the service wrote can be compared without any
    // decoding. No token is sent, so the caller has to switch off the service's demand for one.
    QNetworkAccessManager http;
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    QNetworkReply *reply = http.sendCustomRequest(request, method, body);
    QEventLoop loop;
    // Connected before the loop starts, so the signal that ends the loop cannot be missed. The
    // status is not looked at: the body comes back whatever it was.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray bytes = reply->readAll();
    delete reply;
    return bytes;
}

// Sales large enough that a page of 50 is decoded off the page thread.
QList<QJsonObject> largeSales(int count)
{
    QList<QJsonObject> sales;
    // Fifty of these notes alone come to 20000 characters, which is what makes a page count as
    // large. Shortening the note could move the decoding back to the page thread, and the tests
    // would no longer cover the other route.
    const QString note(400, u'x');
    for (int i = 0; i < count; ++i)
        sales.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1").arg(i)}, {QStringLiteral("note"), note}});
    return sales;
}

// Page `number` (from 1) of `all` by 50, with its count and numbered link.
FakeService::Reply numberedPage(const QList<QJsonObject> &all, int number, const QString &base)
{
    QJsonArray results;
    // Pages count from 1 and positions from 0: page 2 covers positions 50 to 99. The second bound
    // stops a short last page, such as page 11 of 520 sales, after its 20 objects.
    for (qsizetype i = qsizetype(number - 1) * 50; i < all.size() && i < qsizetype(number) * 50; ++i)
        results.append(all.at(i));
    // Strictly less, so a list that ends exactly on a page boundary gets no link to an empty page.
    // For 520 sales, page 10 reaches 500 and links on; page 11 reaches 550 and does not.
    const bool more = qsizetype(number) * 50 < all.size();
    FakeService::Reply r = page(results, more ? QJsonValue(base + QStringLiteral("/api/sales/?page=%1").arg(number + 1))
                                              : QJsonValue(QJsonValue::Null));
    // toObject() returns a copy, so the changed object has to be put back into the reply. The
    // count is that of the whole list, not of this page.
    QJsonObject body = r.body.toObject();
    body.insert(QStringLiteral("count"), all.size());
    r.body = body;
    return r;
}

} // namespace

// Runs the client's list reading against a local FakeService whose pages come either from a kept
// collection or from a handler written in the test. QtTest calls initTestCase first, then fills
// each table from the slot ending in "_data" and runs its partner once per row. Each test builds
// its own fixture, so scripted replies and recorded requests do not carry over from one to the
// next; the time zone is the one setting they share.
class TestPaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The since examples are written for a device at UTC+1.
        qputenv("TZ", "Africa/Lagos");
        // Makes the C library take up the zone just set; changing the variable alone need not
        // affect it. This zone has no summer time, so the offset of one hour holds for the January
        // and the March examples alike.
        tzset();
    }

    void gathersEveryPageInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("requests");
        // Even an empty list costs one request, since only the reply can say that it is empty.
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("one page, next null") << 7 << 1;
        // A full page whose "next" is null is the end. The client must not ask for a second page
        // merely because the first one was full.
        QTest::newRow("exactly one full page") << 50 << 1;
        // Three requests: two full pages of 50 and a last one with 7.
        QTest::newRow("50 + 50 + 7") << 107 << 3;
    }
    void gathersEveryPageInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, requests);
        ApiTestFixture f;
        f.signInOwner();
        f.service.setCollection(kSales, numberedSales(count));
        f.service.clearRequests();

        const QList<QJsonObject> sales = waitTask(f.client->fetchSales());

        QCOMPARE(sales, numberedSales(count));
        const auto sent = f.service.requestsTo(kSales);
        QCOMPARE(sent.size(), requests);
        // The first request names no page; numbers come in only with the links.
        QCOMPARE(sent.first().query, QString());
        // The pages after the first may be asked for at once: each once.
        QStringList queries;
        for (int i = 1; i < sent.size(); ++i) {
            queries << sent.at(i).query;
            // Every page carries the bearer token.
            QVERIFY(sent.at(i).header("Authorization").startsWith("Bearer "));
        }
        // Arrival order is not fixed, so the queries are sorted first. Sorting as text is enough
        // for the few pages here, but "page=10" would come before "page=2"; a longer list needs
        // the numeric sort used in the next test.
        queries.sort();
        for (int i = 1; i < sent.size(); ++i)
            QCOMPARE(queries.at(i - 1), QStringLiteral("page=%1").arg(i + 1));
    }

    // Pages after the first are asked for ahead, by the number in the
    // links, up to the last page of the list's count: the service is asked
    // for the pages the links lead to, each once.
    void pagesAreAskedForAheadWhereTheLinksLead()
    {
        ApiTestFixture f;
        f.signInOwner();
        // 430 sales make eight full pages and a ninth with 30.
        f.service.setCollection(kSales, numberedSales(430));
        f.service.clearRequests();

        QCOMPARE(waitTask(f.client->fetchSales()), numberedSales(430));

        QStringList queries;
        for (const FakeService::Request &request : f.service.requestsTo(kSales))
            queries << request.query;
        // Cuts off the five characters of "page=" and compares numbers. The first request has no
        // query, converts to 0 and therefore sorts to the front, where the expected list has its
        // empty entry.
        std::sort(queries.begin(), queries.end(), [](const QString &a, const QString &b) {
            return a.mid(5).toInt() < b.mid(5).toInt();
        });
        QStringList expected{QString()};
        for (int page = 2; page <= 9; ++page)
            expected << QStringLiteral("page=%1").arg(page);
        // Comparing the whole list rules out a page asked for twice as well as a tenth page beyond
        // the end.
        QCOMPARE(queries, expected);
    }

    // Links that do not go from one number to the next are followed as they
    // came; a page asked for ahead that no link names is not taken.
    void linksThatSkipNumbersAreFollowedAsTheyCame()
    {
        ApiTestFixture f;
        f.signInOwner();
        const QString base = f.service.baseUrl().toString();
        f.service.setHandler("GET", kSales, [&](const FakeService::Request &request) {
            const int number = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            // The links go from 1 to 3 to 6 and stop there; 0 stands for "no next page".
            const int next = number == 1 ? 3 : number == 3 ? 6 : 0;
            FakeService::Reply r = page(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1").arg(number)}}},
                                        next ? QJsonValue(base + QStringLiteral("/api/sales/?page=%1").arg(next))
                                             : QJsonValue(QJsonValue::Null));
            QJsonObject body = r.body.toObject();
            // With one object on each page, a count of 6 suggests six pages. That leaves the
            // client room to ask ahead for pages 2, 4 or 5, which this handler would answer
            // although no link names them.
            body.insert(QStringLiteral("count"), 6);
            r.body = body;
            return r;
        });

        QStringList ids;
        for (const QJsonObject &sale : waitTask(f.client->fetchSales()))
            ids << sale.value(QStringLiteral("id")).toString();
        // An "s2", "s4" or "s5" in the result would mean that a guessed page was taken. The number
        // of requests is left unchecked, because asking ahead in vain is allowed.
        QCOMPARE(ids, (QStringList{"s1", "s3", "s6"}));
    }

    void sinceIsSentAsAUtcInstant_data()
    {
        QTest::addColumn<QString>("since"); // local time
        QTest::addColumn<QString>("query");
        // 14:07:09 at UTC+1 is 13:07:09 UTC. The colons are percent-encoded, and three digits of
        // milliseconds are written even when they are zero.
        QTest::newRow("local 14:07:09 at UTC+1") << "2024-03-05T14:07:09" << "since=2024-03-05T13%3A07%3A09.000Z";
        QTest::newRow("milliseconds") << "2024-03-05T14:07:09.250" << "since=2024-03-05T13%3A07%3A09.250Z";
        // Six digits appear only when there are microseconds to keep; the row above stays at
        // three.
        QTest::newRow("microseconds") << "2024-03-05T14:07:09.250031" << "since=2024-03-05T13%3A07%3A09.250031Z";
        // Going back one hour from half past midnight changes the day, the month and the year
        // together.
        QTest::newRow("crosses midnight") << "2024-01-01T00:30:00" << "since=2023-12-31T23%3A30%3A00.000Z";
        // A zone given in the text wins over the device's: 14:07:09 at +03:00 is 11:07:09 UTC.
        QTest::newRow("given with a zone") << "2024-03-05T14:07:09+03:00" << "since=2024-03-05T11%3A07%3A09.000Z";
    }
    void sinceIsSentAsAUtcInstant()
    {
        QFETCH(QString, since);
        QFETCH(QString, query);
        ApiTestFixture f;
        f.signInOwner();
        f.service.clearRequests();

        waitTask(f.client->fetchCustomers(DateTime::parse(since).value()));

        QCOMPARE(f.service.lastRequest().path, QStringLiteral("/api/messaging/customers/"));
        // The query is compared as it was sent, so this covers the percent-encoding as well as the
        // time.
        QCOMPARE(f.service.lastRequest().query, query);
    }

    void sinceLeavesOutWhatDidNotChange()
    {
        ApiTestFixture f;
        f.signInOwner();
        // The two times lie on either side of the limit whichever way they are read: 10:00 is
        // before and 15:00 after both 14:00 local time and its UTC form, 13:00.
        f.service.setCollection(QStringLiteral("/api/finance/expenses/"),
                                {QJsonObject{{QStringLiteral("id"), QStringLiteral("old")},
                                             {QStringLiteral("updated_at"), QStringLiteral("2024-03-05T10:00:00.000")}},
                                 QJsonObject{{QStringLiteral("id"), QStringLiteral("new")},
                                             {QStringLiteral("updated_at"), QStringLiteral("2024-03-05T15:00:00.000")}}});
        const auto recent = waitTask(f.client->fetchExpenses(DateTime::fromLocal(2024, 3, 5, 14, 0)));
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent.first().value(QLatin1String("id")).toString(), QStringLiteral("new"));
        // Without a since time both records come back, so the shorter list above was the filter's
        // doing.
        QCOMPARE(waitTask(f.client->fetchExpenses()).size(), 2);
    }

    void nextIsFollowedAsItCame()
    {
        ApiTestFixture f;
        f.signInOwner();
        // The cursor contains an encoded colon and an encoded plus sign. Decoding and rebuilding
        // the query could change either, and a bare "+" may be read as a space, so the link has to
        // be used as it stands.
        const QString next = f.service.baseUrl().toString() + QStringLiteral("/api/sales/?cursor=a%3Ab%2Bc&page=2");
        // The two scripted replies are used up in this order: the first leads on through the link,
        // the second has a null "next" and ends the list.
        f.service.scriptReply(kSales, page(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("1")}}}, next));
        f.service.scriptReply(kSales, page(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("2")}}}));
        f.service.clearRequests();

        const auto sales = waitTask(f.client->fetchSales(DateTime::fromLocal(2024, 3, 5, 14, 7, 9)));

        QCOMPARE(sales.size(), 2);
        const auto sent = f.service.requestsTo(kSales);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).query, QStringLiteral("since=2024-03-05T13%3A07%3A09.000Z"));
        // Nothing is added to the link, not even the since parameter.
        QCOMPARE(sent.at(1).query, QStringLiteral("cursor=a%3Ab%2Bc&page=2"));
    }

    // Each page request carries the bearer token, so a link may be followed only if its scheme,
    // host and port are those of the service. Every row breaks this in a different way.
    void nextOnAnotherAddressIsRefused_data()
    {
        QTest::addColumn<QString>("next"); // %1: the service's port
        QTest::newRow("other host") << "http://evil.example:%1/api/sales/?page=2";
        QTest::newRow("other host name for loopback") << "http://localhost:%1/api/sales/?page=2";
        QTest::newRow("other port") << "http://127.0.0.1:1/api/sales/?page=2";
        QTest::newRow("other scheme") << "https://127.0.0.1:%1/api/sales/?page=2";
        // A relative link is refused too; it is not completed from the address of the page it came
        // with.
        QTest::newRow("relative") << "/api/sales/?page=2";
        QTest::newRow("no scheme") << "//evil.example/api/sales/?page=2";
    }
    void nextOnAnotherAddressIsRefused()
    {
        QFETCH(QString, next);
        ApiTestFixture f;
        f.signInOwner();
        // Only some rows have a place for the port. Calling arg() on the others would change
        // nothing and print a warning.
        const QString address = next.contains(QLatin1String("%1")) ? next.arg(f.service.port()) : next;
        f.service.scriptReply(kSales, page(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("1")}}}, address));
        f.service.clearRequests();

        QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->fetchSales()));
        // The one request is the first page. The link has to be refused before anything is sent to
        // it, not after a failed attempt.
        QCOMPARE(f.service.requests().size(), 1);
    }

    void pagesOfTheWrongShapeFail_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::newRow("bare list") << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("1")}}});
        QTest::newRow("no results") << QJsonValue(QJsonObject{{QStringLiteral("next"), QJsonValue(QJsonValue::Null)}});
        QTest::newRow("results not a list") << QJsonValue(QJsonObject{{QStringLiteral("results"), QJsonObject{}}});
        // One element that is not an object fails the page; it is not skipped, since the caller
        // would then get a shorter list without knowing.
        QTest::newRow("element not an object")
            << QJsonValue(QJsonObject{{QStringLiteral("results"), QJsonArray{QJsonObject{}, 5}}});
        QTest::newRow("next not text")
            << QJsonValue(QJsonObject{{QStringLiteral("results"), QJsonArray{}}, {QStringLiteral("next"), 2}});
        QTest::newRow("empty body") << QJsonValue(QJsonValue::Undefined);
    }
    void pagesOfTheWrongShapeFail()
    {
        QFETCH(QJsonValue, reply);
        ApiTestFixture f;
        f.signInOwner();
        FakeService::Reply r;
        r.body = reply;
        f.service.scriptReply(kSales, r);
        // The replies are not refusals by status, so the error is ApiReplyError: the exchange
        // worked but what came back is not a page.
        QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->fetchSales()));
    }

    void aFailingPageFailsTheWholeFetch()
    {
        ApiTestFixture f;
        f.signInOwner();
        f.service.setCollection(kSales, numberedSales(120));
        // The first page comes; the second is refused.
        f.service.setHandler("GET", kSales, [](const FakeService::Request &request) {
            FakeService::Reply r;
            if (request.queryValue(QStringLiteral("page")) == QStringLiteral("2")) {
                r.status = 503;
                r.body = QJsonObject{{QStringLiteral("detail"), QStringLiteral("busy")}};
            } else {
                // Any page other than the second links to page 2. The port is taken from the
                // request's Host header because this handler captures nothing from the test.
                r.body = QJsonObject{{QStringLiteral("results"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}}}},
                                     {QStringLiteral("next"), QStringLiteral("http://127.0.0.1:%1/api/sales/?page=2")
                                                                  .arg(request.header("Host").split(':').last().constData())}};
            }
            return r;
        });
        try {
            waitTask(f.client->fetchSales());
            QFAIL("the fetch succeeded");
        } catch (const ApiError &e) {
            // The caller sees the service's own refusal with its status and body. The object read
            // from the first page is not returned as a partial result.
            QCOMPARE(e.status(), std::optional<int>(503));
            QCOMPARE(e.body().toObject().value(QLatin1String("detail")).toString(), QStringLiteral("busy"));
        }
        // One request for each page: the 503 is not tried again.
        QCOMPARE(f.service.requestsTo(kSales).size(), 2);
    }

    // A "next" that leads back to a page already read would go round for
    // ever; the fetch stops at once and says why.
    void aNextThatLeadsBackStopsTheFetch_data()
    {
        QTest::addColumn<QStringList>("nexts"); // each page's next, relative to the base address
        QTest::addColumn<int>("pagesRead");
        // The number at the end of a row is how many pages may be requested before the repeat is
        // noticed. Here the first page's link already leads to itself, so it stays at one.
        QTest::newRow("the first page names itself") << QStringList{"/api/sales/"} << 1;
        QTest::newRow("a later page names itself") << QStringList{"/api/sales/?page=2", "/api/sales/?page=2"} << 2;
        QTest::newRow("back to the first page")
            << QStringList{"/api/sales/?page=2", "/api/sales/?page=3", "/api/sales/"} << 3;
    }
    void aNextThatLeadsBackStopsTheFetch()
    {
        QFETCH(QStringList, nexts);
        QFETCH(int, pagesRead);
        ApiTestFixture f;
        f.signInOwner();
        const QString base = f.service.baseUrl().toString();
        f.service.setHandler("GET", kSales, [&](const FakeService::Request &request) {
            const int number = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            // The clamp gives any page past the end of the list the last link again. A fetch that
            // went on would keep getting answers and fail on the request count, not on an index
            // out of range.
            const QString next = nexts.at(qMin(number, int(nexts.size())) - 1);
            return page(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1").arg(number)}}}, base + next);
        });
        f.service.clearRequests();

        try {
            // The limit turns an endless fetch into a failing test instead of one that hangs.
            waitTask(f.client->fetchSales(), std::chrono::seconds(5));
            QFAIL("the fetch succeeded");
        } catch (const ApiReplyError &e) {
            // Other faults in a page raise the same exception type, so the message is checked to
            // make sure it was the repeat that stopped the fetch.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("leads back to a page already read")), e.what());
        }
        // The link is compared with the pages already read before it is requested, so the repeated
        // page does not appear in the count.
        QCOMPARE(f.service.requestsTo(kSales).size(), pagesRead);
    }

    // A batch reads its lists one after another, each handed over whole and
    // in order off the caller's thread: a list refused for an expired token
    // is read again after the renewal and the batch goes on from it; a list
    // that fails ends the batch, and those after it are never asked for.
    void aBatchReadsItsListsInTurn_data()
    {
        QTest::addColumn<QString>("script"); // "", "401 at the object", "503 at the object"
        QTest::addColumn<QStringList>("arrived");
        QTest::addColumn<int>("failedStatus"); // 0: the batch ended well
        // Each entry is a list's name and the number of objects handed over. The settings are a
        // single object and arrive as a list of one.
        const QStringList all{"sales 107", "settings 1", "staff 2"};
        QTest::newRow("every list comes") << "" << all << 0;
        QTest::newRow("expired token at the second") << "401 at the object" << all << 0;
        QTest::newRow("the second fails") << "503 at the object" << QStringList{"sales 107"} << 503;
    }
    void aBatchReadsItsListsInTurn()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, arrived);
        QFETCH(int, failedStatus);
        ApiTestFixture f;
        f.signInOwner();
        const QString settings = QStringLiteral("/api/business/settings/");
        const QString staff = QStringLiteral("/api/batch-staff/");
        f.service.setCollection(kSales, numberedSales(107));
        f.service.setHandler("GET", staff, [](const FakeService::Request &) {
            FakeService::Reply r;
            r.body = QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}},
                                QJsonObject{{QStringLiteral("id"), QStringLiteral("u2")}}};
            return r;
        });
        // The 401 is scripted for one reply only, so the second reading, after the renewal, gets
        // the ordinary settings.
        if (script == QLatin1String("401 at the object"))
            f.service.scriptReply(settings, FakeService::Reply{401, QJsonObject{}}, 1);
        else if (script == QLatin1String("503 at the object"))
            f.service.scriptReply(settings, FakeService::Reply{503, QJsonObject{}}, -1);
        f.service.clearRequests();

        using Shape = ApiClient::ListRead::Shape;
        // One list of each shape: pages to be followed, a single object, and a bare array without
        // pages. The order matters, because the handler receives an index into this list and uses
        // it to find the name.
        const QList<ApiClient::ListRead> reads{{kSales, std::nullopt, Shape::Pages},
                                               {settings, std::nullopt, Shape::Object},
                                               {staff, std::nullopt, Shape::ObjectList}};
        QStringList got;
        QList<QJsonObject> sales;
        bool offThisThread = true;
        QThread *const here = QThread::currentThread();
        const auto names = QStringList{"sales", "settings", "staff"};
        try {
            // The handler runs on another thread and writes to locals of this function. That works
            // because the lists are handed over one at a time and the locals are read only after
            // the wait has ended.
            waitTask(f.client->readListsOffThread(reads, [&](qsizetype index, QList<QJsonObject> objects) {
                // Joined with its previous value, so a single call on the caller's thread leaves
                // it false however many others follow.
                offThisThread = offThisThread && QThread::currentThread() != here;
                got << names.at(index) + u' ' + QString::number(objects.size());
                if (index == 0)
                    sales = objects;
            }));
            // Reached only when the batch ended well, so a row that expects a failure fails here
            // if none came.
            QCOMPARE(failedStatus, 0);
        } catch (const ApiError &e) {
            // Also covers the opposite case: an unexpected error in a row with failedStatus 0 does
            // not match its status.
            QCOMPARE(e.status(), std::optional<int>(failedStatus));
        }
        QCOMPARE(got, arrived);
        QVERIFY(offThisThread);
        // True for the failing row as well: the sales were handed over whole before the second
        // list was refused, and they are not taken back.
        QCOMPARE(sales, numberedSales(107));
        // The sales were read once (three pages), even after a renewal.
        QCOMPARE(f.service.requestsTo(kSales).size(), 3);
        QCOMPARE(f.service.requestsTo(staff).size(), failedStatus == 0 ? 1 : 0);
    }

    // Pages that keep coming, each in good time: all of them together keep
    // the list's own limit.
    void aListThatNeverEndsIsEndedByItsDeadline()
    {
        using namespace std::chrono_literals;
        ApiTimeouts timeouts;
        // Each page takes 200 ms, far below the limit of 1000 ms for a single reply, so only the
        // list's limit of 1500 ms can end this fetch.
        timeouts.receive = 1000ms;
        timeouts.list = 1500ms;
        ApiTestFixture f(timeouts);
        f.signInOwner();
        const QString base = f.service.baseUrl().toString();
        f.service.setHandler("GET", kSales, [&](const FakeService::Request &request) {
            const int number = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            // Each link names a new number, so the check for links that lead back never applies.
            // The pages are empty and give no count, which leaves the client no end to work out.
            FakeService::Reply r = page(QJsonArray{}, base + QStringLiteral("/api/sales/?page=%1").arg(number + 1));
            r.delay = 200ms;
            return r;
        });

        QElapsedTimer clock;
        clock.start();
        try {
            waitTask(f.client->fetchSales(), 10s);
            QFAIL("the fetch succeeded");
        } catch (const ApiError &e) {
            // The list's limit is reported as a receive timeout, and without a response, although
            // each single answer came in good time.
            QCOMPARE(e.kind(), ApiError::Kind::ReceiveTimeout);
            QVERIFY(!e.hasResponse());
        }
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        // 1500 ms at 200 ms a page leaves room for about eight requests; the bound of nine allows
        // one more for timing.
        QVERIFY(f.service.requestsTo(kSales).size() <= 9);
        // Let the last late answer land before the service goes away.
        QTest::qWait(300);
    }


    // The service writes a page as the whole page written as JSON, and
    // writes it anew once a kept object has changed.
    void aPageIsWrittenAsTheWholePage()
    {
        ApiTestFixture f;
        // rawExchange sends no token, so the service must answer without one.
        f.service.setAuthRequired(false);
        // The texts hold an accented letter, quotes and a line break, and the records hold a
        // fraction, a null and a nested list, so the byte comparison covers escaping and number
        // formatting. The first 60 are older than the since time used below and the last 60 are
        // newer.
        QList<QJsonObject> sales;
        for (int i = 0; i < 120; ++i)
            sales.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1").arg(i)},
                                     {QStringLiteral("total"), 1500.25 + i},
                                     {QStringLiteral("note"), QStringLiteral("caf\u00e9 \"%1\"\n").arg(i)},
                                     {QStringLiteral("lines"), QJsonArray{QJsonObject{{QStringLiteral("qty"), i}}}},
                                     {QStringLiteral("voided_at"), QJsonValue(QJsonValue::Null)},
                                     {QStringLiteral("updated_at"), i < 60 ? QStringLiteral("2024-03-05T10:00:00.000")
                                                                           : QStringLiteral("2024-03-05T15:00:00.000")}});
        f.service.setCollection(kSales, sales);
        const QString base = f.service.baseUrl().toString();
        // Builds the expected bytes independently of the service. QJsonObject keeps its keys
        // sorted, so the order is fixed. The count is a parameter because it is that of the whole
        // list, while the results are at most 50 objects starting at "from".
        const auto written = [&](const QList<QJsonObject> &kept, qsizetype from, qsizetype count, const QJsonValue &next) {
            QJsonArray results;
            for (qsizetype i = from; i < kept.size() && i < from + 50; ++i)
                results.append(kept.at(i));
            return QJsonDocument(QJsonObject{{QStringLiteral("count"), count},
                                             {QStringLiteral("next"), next},
                                             {QStringLiteral("previous"), QJsonValue(QJsonValue::Null)},
                                             {QStringLiteral("results"), results}})
                .toJson(QJsonDocument::Compact);
        };

        QCOMPARE(rawExchange(QUrl(base + QStringLiteral("/api/sales/?page=2"))),
                 written(sales, 50, 120, base + QStringLiteral("/api/sales/?page=3")));
        // The last page starts at position 100, holds the remaining 20 and has a null link.
        QCOMPARE(rawExchange(QUrl(base + QStringLiteral("/api/sales/?page=3"))),
                 written(sales, 100, 120, QJsonValue(QJsonValue::Null)));
        // Only what changed since 14:00 local time (13:00 UTC): the last 60.
        QCOMPARE(rawExchange(QUrl(base + QStringLiteral("/api/sales/?since=2024-03-05T13%3A00%3A00.000Z"))),
                 written(sales.mid(60), 0, 60, base + QStringLiteral("/api/sales/?page=2&since=2024-03-05T13%3A00%3A00.000Z")));

        // A change made through the service, then one made to the kept list.
        rawExchange(QUrl(base + QStringLiteral("/api/sales/s51/")), "PATCH", R"({"total": 7})");
        // Read back from the service instead of changing the local copy, so that anything else a
        // PATCH alters in the record is part of the expected bytes too. Position 51 lies on page
        // 2, the page already written once above.
        const QJsonObject changed = f.service.collection(kSales).at(51);
        QCOMPARE(changed.value(QLatin1String("total")).toDouble(), 7.0);
        sales[51] = changed;
        QCOMPARE(rawExchange(QUrl(base + QStringLiteral("/api/sales/?page=2"))),
                 written(sales, 50, 120, base + QStringLiteral("/api/sales/?page=3")));
        // Removing the first sale moves all the others up by one, so page 2 now starts with "s51"
        // and the count falls to 119. Text kept from the earlier page 2 would be wrong in both.
        sales.removeAt(0);
        f.service.setCollection(kSales, sales);
        QCOMPARE(rawExchange(QUrl(base + QStringLiteral("/api/sales/?page=2"))),
                 written(sales, 50, 119, base + QStringLiteral("/api/sales/?page=3")));
    }

    // Six pages are on their way at once and each is decoded as it comes,
    // so later pages may be ready first: the objects are still handed on
    // in the service's order, in parts of at least the size asked for.
    void pagesOnTheirWayAreHandedOnInOrder_data()
    {
        QTest::addColumn<int>("slowPage"); // answered 300 ms late; 0: none
        QTest::newRow("every page at once") << 0;
        QTest::newRow("the second page late") << 2;
        QTest::newRow("the fifth page late") << 5;
    }
    void pagesOnTheirWayAreHandedOnInOrder()
    {
        using namespace std::chrono_literals;
        QFETCH(int, slowPage);
        ApiTestFixture f;
        f.signInOwner();
        const QString base = f.service.baseUrl().toString();
        // 520 sales make eleven pages, the last with 20, so there are more pages than the six that
        // may be on their way at once.
        const QList<QJsonObject> all = largeSales(520);
        f.service.setHandler("GET", kSales, [&](const FakeService::Request &request) {
            const int number = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            FakeService::Reply r = numberedPage(all, number, base);
            if (number == slowPage)
                r.delay = 300ms;
            return r;
        });
        f.service.clearRequests();
        // While the late page is held, the pages after it up to six on
        // their way have been asked for, and no more.
        qsizetype askedWhileHeld = -1;
        // Looks at 250 ms, shortly before the late page is answered at 300 ms. If the timer never
        // fired, the -1 would fail the comparison at the end.
        if (slowPage)
            QTimer::singleShot(250ms, [&] { askedWhileHeld = f.service.requestsTo(kSales).size(); });

        QList<QJsonObject> handed;
        QList<qsizetype> parts;
        // The size asked for is a lower limit. With pages of 50 it is first reached at the third
        // page, with 150 objects.
        waitTask(f.client->readPagesInParts(kSales, 120, [&](QList<QJsonObject> part) {
            parts << part.size();
            handed += part;
        }));

        QCOMPARE(handed, all);
        // Leaves out the last part, which holds whatever remains and may be smaller.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            QVERIFY2(parts.at(i) >= 120, qPrintable(QString::number(parts.at(i))));
        // Eleven pages, each asked for once, whichever of them came late.
        QCOMPARE(f.service.requestsTo(kSales).size(), 11);
        // The pages before the slow one have come, and six starting with it are on their way. With
        // page 2 slow that is page 1 and pages 2 to 7, seven in all; with page 5 slow it is pages
        // 1 to 10.
        if (slowPage)
            QCOMPARE(askedWhileHeld, qsizetype(slowPage + 5));
    }

    // A page that fails while later ones are on their way, or come first,
    // fails the whole list: only the pages before it were handed on.
    void aFailingPageAmongThoseOnTheirWayFailsTheList_data()
    {
        QTest::addColumn<QString>("failure"); // "refused" (503) or "not a page" (a long text)
        QTest::newRow("refused") << "refused";
        QTest::newRow("not a page") << "not a page";
    }
    void aFailingPageAmongThoseOnTheirWayFailsTheList()
    {
        using namespace std::chrono_literals;
        QFETCH(QString, failure);
        ApiTestFixture f;
        f.signInOwner();
        const QString base = f.service.baseUrl().toString();
        const QList<QJsonObject> all = largeSales(520);
        f.service.setHandler("GET", kSales, [&](const FakeService::Request &request) {
            const int number = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            FakeService::Reply r = numberedPage(all, number, base);
            if (number == 3) {
                // Late, so the pages after it come first.
                r.delay = 200ms;
                if (failure == QLatin1String("refused")) {
                    r.status = 503;
                    r.body = QJsonObject{{QStringLiteral("detail"), QStringLiteral("busy")}};
                } else {
                    // A JSON text where an object belongs, sent without an error status. At 30000
                    // characters it outweighs the 20000 of notes on an ordinary page here, so it
                    // counts as large too.
                    r.body = QString(30000, u'y');
                }
            }
            return r;
        });

        QList<QJsonObject> handed;
        try {
            // A size of 1 means nothing has to be saved up for a fuller part, so the pages before
            // the failing one must have been handed on by the time the error arrives.
            waitTask(f.client->readPagesInParts(kSales, 1, [&](QList<QJsonObject> part) { handed += part; }));
            QFAIL("the list was read");
        } catch (const ApiError &e) {
            // Each handler first checks that its exception type belongs to this row, so a refusal
            // reported as a malformed page, or the reverse, fails.
            QCOMPARE(failure, QStringLiteral("refused"));
            QCOMPARE(e.status(), std::optional<int>(503));
        } catch (const ApiReplyError &e) {
            QCOMPARE(failure, QStringLiteral("not a page"));
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("did not come as pages")), e.what());
        }
        // Pages 1 and 2 make the first 100 objects. Page 4 and those after it may have arrived
        // before the failure, but nothing from them may be handed on, as there would be a gap
        // where page 3 belongs.
        QCOMPARE(handed, all.mid(0, 100));
        // Let the answers still on their way land before the service goes.
        QTest::qWait(100);
    }
};

// The tests need an event loop for timers, replies and tasks but no window, so a QCoreApplication
// is enough.
QTEST_GUILESS_MAIN(TestPaging)
#include "tst_paging.moc"
