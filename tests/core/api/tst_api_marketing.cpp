/*
 * Checks the messaging, marketing and marketplace calls of ApiClient against a fake service.
 * Table-driven tests cover what the calls have in common: the request sent, the joining of pages
 * and the refusal of a reply of the wrong shape. The remaining tests cover calls with rules of
 * their own, such as the upload, the long time limits and the search query. A test scripts a reply
 * for a path, runs the call to its end with waitTask(), then compares the result or the recorded
 * request. Each test body builds its own ApiFixture, so neither scripted replies nor recorded
 * requests carry over between rows.
 */
#include "core/api/api_client.h"
#include "support/api_call_case.h"
#include "support/fake_service.h"

#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Adds one row to requestShapes(): the call to run and the method, path, body and query expected
// of it. An undefined body stands for a request without one. The reply defaults to an empty
// object, so a call that insists on a list or on a certain field needs a reply of its own here, or
// it would fail while reading the answer although its request was right.
void add(const char *name, std::function<void(ApiClient &)> run, const char *method, const QString &path,
         QJsonValue body = QJsonValue(QJsonValue::Undefined), const QString &query = QString(),
         QJsonValue reply = QJsonObject{})
{
    FakeService::Reply r;
    r.body = std::move(reply);
    QTest::newRow(name) << ApiCallCase{std::move(run), method, path, std::move(body), query, r};
}

// Wraps a body in a reply whose other settings keep their defaults.
FakeService::Reply replyWith(const QJsonValue &body)
{
    FakeService::Reply r;
    r.body = body;
    return r;
}

// The same value as the default body of add(), spelled out where a row has to pass the query or
// the reply that come after it.
const QJsonValue kNoBody = QJsonValue(QJsonValue::Undefined);

} // namespace

// Qt Test runs the private slots in the order of declaration and pairs a slot with the one of the
// same name ending in _data, calling the test once for each row added there. A renamed test
// therefore needs its _data slot renamed too, or QFETCH finds no data.
class TestApiMarketing : public QObject
{
    Q_OBJECT

private slots:
    void requestShapes_data();
    void requestShapes();
    void pagedFetches_data();
    void pagedFetches();
    void objectReplies_data();
    void objectReplies();
    void campaignsMustBeABareList();
    void previewCampaignReadsAWholeCount_data();
    void previewCampaignReadsAWholeCount();
    void readinessScore();
    void businessContext_data();
    void businessContext();
    void leadsReadOneReply();
    void generatedCalendarMustBeABareList();
    void uploadSendsOneFilePart();
    void addressesMustBeText_data();
    void addressesMustBeText();
    void generatedContentWaitsLonger();
    void searchListings_data();
    void searchListings();
    void connectChatAlwaysGivesBothEntries_data();
    void connectChatAlwaysGivesBothEntries();
};

void TestApiMarketing::requestShapes_data()
{
    // The column name must equal the variable name given to QFETCH in requestShapes().
    QTest::addColumn<ApiCallCase>("c");
    // Serves both as the argument and as the expected body in several rows below, which thereby
    // check that the client passes the caller's object on unchanged.
    const QJsonObject map{{"display_name", "Mama Put"}, {"phone", "08030000000"}};

    // Messaging.
    add("sendSms",
        [](ApiClient &c) {
            waitTask(c.sendSms(QStringLiteral("08031112222"), QStringLiteral("Your order is ready"),
                                QStringLiteral("cus-1")));
        },
        "POST", "/api/messaging/send-sms/",
        QJsonObject{{"phone", "08031112222"}, {"message", "Your order is ready"}, {"customer_id", "cus-1"}});
    add("getSmsUsage", [](ApiClient &c) { waitTask(c.getSmsUsage()); }, "GET", "/api/messaging/sms-usage/");
    // The reply is an empty list because getCampaigns() refuses an object, as
    // campaignsMustBeABareList() shows.
    add("getCampaigns", [](ApiClient &c) { waitTask(c.getCampaigns()); }, "GET", "/api/messaging/campaigns/", kNoBody,
        QString(), QJsonArray{});
    // Empty parameters are still sent, as an empty segment_params object; leaving the key out
    // would fail this row.
    add("createCampaign for everyone",
        [](ApiClient &c) { waitTask(c.createCampaign(QStringLiteral("Sale today"), QStringLiteral("all"), {})); },
        "POST", "/api/messaging/campaigns/",
        QJsonObject{{"message", "Sale today"}, {"segment", "all"}, {"segment_params", QJsonObject{}}});
    add("createCampaign for buyers of an item",
        [](ApiClient &c) {
            const QJsonObject params{{"item_name", "Peak Milk"}};
            waitTask(c.createCampaign(QStringLiteral("Restocked"), QStringLiteral("item"), params));
        },
        "POST", "/api/messaging/campaigns/",
        QJsonObject{{"message", "Restocked"}, {"segment", "item"}, {"segment_params", QJsonObject{{"item_name", "Peak Milk"}}}});
    // The number stays a JSON number inside segment_params, so the text "30" would not match.
    add("createCampaign for quiet customers",
        [](ApiClient &c) {
            const QJsonObject params{{"days", 30}};
            waitTask(c.createCampaign(QStringLiteral("We miss you"), QStringLiteral("inactive"), params));
        },
        "POST", "/api/messaging/campaigns/",
        QJsonObject{{"message", "We miss you"}, {"segment", "inactive"}, {"segment_params", QJsonObject{{"days", 30}}}});
    // The preview needs a count in its reply. With empty parameters the query holds the segment
    // alone.
    add("previewCampaign for everyone", [](ApiClient &c) { waitTask(c.previewCampaign(QStringLiteral("all"), {})); },
        "GET", "/api/messaging/campaigns/preview/", kNoBody, "segment=all", QJsonObject{{"count", 0}});
    // Here the parameters become query items after the segment, {"days": 30} giving "&days=30",
    // whereas createCampaign() nests the same object in its body.
    add("previewCampaign for quiet customers",
        [](ApiClient &c) {
            const QJsonObject params{{"days", 30}};
            waitTask(c.previewCampaign(QStringLiteral("inactive"), params));
        },
        "GET", "/api/messaging/campaigns/preview/", kNoBody, "segment=inactive&days=30", QJsonObject{{"count", 4}});
    // The ampersand in the value has to be sent as %26; left as it is, it would end item_name
    // after "Peak Milk " and start another query item.
    add("previewCampaign for buyers of an item",
        [](ApiClient &c) {
            const QJsonObject params{{"item_name", "Peak Milk & Co"}};
            waitTask(c.previewCampaign(QStringLiteral("item"), params));
        },
        "GET", "/api/messaging/campaigns/preview/", kNoBody, "segment=item&item_name=Peak%20Milk%20%26%20Co",
        QJsonObject{{"count", 4}});

    // Marketing.
    add("fetchMarketingProfile", [](ApiClient &c) { waitTask(c.fetchMarketingProfile()); }, "GET",
        "/api/marketing/profile/");
    // Captured by value, because the row's function runs in requestShapes(), after this function
    // and its local map are gone.
    add("updateMarketingProfile", [=](ApiClient &c) { waitTask(c.updateMarketingProfile(map)); }, "POST",
        "/api/marketing/profile/", map);
    // One method serves publishing and unpublishing; this row and the next check that the flag
    // reaches the body in both directions and that the path stays the same.
    add("publishBusinessPage", [](ApiClient &c) { waitTask(c.publishBusinessPage(true)); }, "POST",
        "/api/marketing/profile/publish/", QJsonObject{{"is_public", true}});
    add("unpublishBusinessPage", [](ApiClient &c) { waitTask(c.publishBusinessPage(false)); }, "POST",
        "/api/marketing/profile/publish/", QJsonObject{{"is_public", false}});
    add("setBusinessSlug", [](ApiClient &c) { waitTask(c.setBusinessSlug(QStringLiteral("mama-put"))); }, "POST",
        "/api/marketing/profile/slug/", QJsonObject{{"slug", "mama-put"}});
    add("upsertSocialAccount", [=](ApiClient &c) { waitTask(c.upsertSocialAccount(map)); }, "POST",
        "/api/marketing/social-accounts/", map);
    add("createMarketingPost", [=](ApiClient &c) { waitTask(c.createMarketingPost(map)); }, "POST",
        "/api/marketing/posts/", map);
    // The id goes into the path and the body carries just the changed field, so the entry's other
    // fields are not overwritten by stale copies.
    add("patchCalendarEntry",
        [](ApiClient &c) {
            const QJsonObject changes{{"completed", true}};
            waitTask(c.patchCalendarEntry(QStringLiteral("42"), changes));
        },
        "PATCH", "/api/marketing/calendar/42/", QJsonObject{{"completed", true}});
    // A POST without a body. The reply must be a bare list, as generatedCalendarMustBeABareList()
    // checks.
    add("generateMarketingCalendar", [](ApiClient &c) { waitTask(c.generateMarketingCalendar()); }, "POST",
        "/api/marketing/calendar/generate/", kNoBody, QString(), QJsonArray{});
    add("fetchLeads", [](ApiClient &c) { waitTask(c.fetchLeads()); }, "GET", "/api/marketing/leads/", kNoBody,
        QString(), QJsonArray{});
    // The lead's id is part of the path and is not repeated in the body.
    add("updateLeadStatusRemote",
        [](ApiClient &c) { waitTask(c.updateLeadStatusRemote(QStringLiteral("9"), QStringLiteral("contacted"))); },
        "POST", "/api/marketing/leads/9/status/", QJsonObject{{"status", "contacted"}});
    add("fetchMarketingStats", [](ApiClient &c) { waitTask(c.fetchMarketingStats()); }, "GET",
        "/api/marketing/stats/");
    add("fetchReadinessScore", [](ApiClient &c) { waitTask(c.fetchReadinessScore()); }, "GET",
        "/api/marketing/readiness-score/");
    add("fetchMarketingBusinessContext", [](ApiClient &c) { waitTask(c.fetchMarketingBusinessContext()); }, "GET",
        "/api/marketing/business-context/");
    add("fetchAiUsage", [](ApiClient &c) { waitTask(c.fetchAiUsage()); }, "GET", "/api/marketing/ai-usage/");
    add("createMarketingServiceRequest",
        [](ApiClient &c) {
            const QJsonObject request{{"notes", "Need a logo"}};
            waitTask(c.createMarketingServiceRequest(request));
        },
        "POST", "/api/marketing/service-requests/", QJsonObject{{"notes", "Need a logo"}});
    add("generateCaption", [](ApiClient &c) { waitTask(c.generateCaption(QStringLiteral("fresh bread"))); }, "POST",
        "/api/marketing/generate-caption/", QJsonObject{{"draft", "fresh bread"}});
    // Arguments left out must be absent from the body, not sent as empty strings; the next row
    // gives them all and expects all four keys.
    add("generateFlyer with only a caption",
        [](ApiClient &c) { waitTask(c.generateFlyer(QStringLiteral("Fresh bread daily"))); }, "POST",
        "/api/marketing/generate-flyer/", QJsonObject{{"caption", "Fresh bread daily"}});
    add("generateFlyer with everything",
        [](ApiClient &c) {
            waitTask(c.generateFlyer(QStringLiteral("Fresh bread daily"), QStringLiteral("20% off"),
                                      QStringLiteral("https://img.example/bread.jpg"), QStringLiteral("bread")));
        },
        "POST", "/api/marketing/generate-flyer/",
        QJsonObject{{"caption", "Fresh bread daily"},
                    {"badge_text", "20% off"},
                    {"product_photo_url", "https://img.example/bread.jpg"},
                    {"subject", "bread"}});
    // The reply has to carry video_url as text, since the call returns that address and fails
    // without it.
    add("generateVideo",
        [](ApiClient &c) {
            waitTask(c.generateVideo(QStringLiteral("https://img.example/f.png"), QStringLiteral("New menu")));
        },
        "POST", "/api/marketing/generate-video/",
        QJsonObject{{"image_url", "https://img.example/f.png"}, {"caption", "New menu"}}, QString(),
        QJsonObject{{"video_url", "https://vid.example/v.mp4"}});

    // Marketplace.
    add("createStorefrontProduct", [=](ApiClient &c) { waitTask(c.createStorefrontProduct(map)); }, "POST",
        "/api/discover/products/", map);
    // As with the calendar entry, a partial change: the id in the path, the changed field alone in
    // the body.
    add("updateStorefrontProduct",
        [](ApiClient &c) {
            const QJsonObject changes{{"is_public", false}};
            waitTask(c.updateStorefrontProduct(QStringLiteral("p-5"), changes));
        },
        "PATCH", "/api/discover/products/p-5/", QJsonObject{{"is_public", false}});
    // The default empty object is answer enough here, and no request body is expected.
    add("deleteStorefrontProduct", [](ApiClient &c) { waitTask(c.deleteStorefrontProduct(QStringLiteral("p-5"))); },
        "DELETE", "/api/discover/products/p-5/");
}

void TestApiMarketing::requestShapes()
{
    QFETCH(ApiCallCase, c);
    ApiFixture f;
    // The comparison is shared with the other API tests through the support header, so a change to
    // what counts as a match reaches beyond this file.
    verifyCall(f, c);
}

void TestApiMarketing::pagedFetches_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::function<QList<QJsonObject>(ApiClient &)>>("fetch");
    // Turns a pointer to a member into the one function type the column holds. Such a pointer
    // carries no default arguments, so the calls listed below have to work without any.
    const auto row = [](const char *name, const char *path, auto member) {
        QTest::newRow(name) << QString::fromLatin1(path)
                            << std::function<QList<QJsonObject>(ApiClient &)>(
                                   [member](ApiClient &c) { return waitTask((c.*member)()); });
    };
    // These paths answer in pages; the test hands the same path to the fake service as the
    // collection to serve.
    row("fetchSocialAccounts", "/api/marketing/social-accounts/", &ApiClient::fetchSocialAccounts);
    row("fetchMarketingTemplates", "/api/marketing/templates/", &ApiClient::fetchMarketingTemplates);
    row("fetchMarketingPosts", "/api/marketing/posts/", &ApiClient::fetchMarketingPosts);
    row("fetchMarketingCalendar", "/api/marketing/calendar/", &ApiClient::fetchMarketingCalendar);
    row("fetchMarketingServiceRequests", "/api/marketing/service-requests/",
        &ApiClient::fetchMarketingServiceRequests);
    row("fetchStorefrontProducts", "/api/discover/products/", &ApiClient::fetchStorefrontProducts);
}

void TestApiMarketing::pagedFetches()
{
    QFETCH(QString, path);
    QFETCH(std::function<QList<QJsonObject>(ApiClient &)>, fetch);
    ApiFixture f;
    // Three rows at two to a page make two pages, row-1 and row-2 on the first and row-3 on the
    // second. That is the smallest set that shows both a full page and a partly filled last one.
    f.service.setPageSize(2);
    QList<QJsonObject> kept;
    for (int i = 1; i <= 3; ++i)
        kept << QJsonObject{{"id", QStringLiteral("row-%1").arg(i)}, {"n", i}};
    f.service.setCollection(path, kept);

    // The joined list must keep the order of the pages, with no row lost or doubled where they
    // meet.
    QCOMPARE(fetch(*f.client), kept);
    const auto requests = f.service.requestsTo(path, "GET");
    // Two pages, two requests: no extra one is made after the last page to find out that it was
    // the last.
    QCOMPARE(requests.size(), 2);
    // The first request asks for no page by number or size; the client takes the service's own
    // paging.
    QCOMPARE(requests.first().query, QString());
}

// Rows pair a path with a call that hands back the service's object as it came. The arguments are
// minimal, since requestShapes() already checks what is sent. The Call wrapper gives every lambda
// the column's exact type, which Qt Test insists on.
void TestApiMarketing::objectReplies_data()
{
    using Call = std::function<QJsonObject(ApiClient &)>;
    QTest::addColumn<QString>("path");
    QTest::addColumn<Call>("run");
    QTest::newRow("sendSms") << QStringLiteral("/api/messaging/send-sms/") << Call([](ApiClient &c) {
        return waitTask(c.sendSms(QStringLiteral("0803"), QStringLiteral("hi"), QStringLiteral("c")));
    });
    // The lambda returns the object itself, unlike the rows of requestShapes_data(), which drop
    // the result.
    QTest::newRow("getSmsUsage") << QStringLiteral("/api/messaging/sms-usage/")
                                 << Call([](ApiClient &c) { return waitTask(c.getSmsUsage()); });
    QTest::newRow("createCampaign") << QStringLiteral("/api/messaging/campaigns/") << Call([](ApiClient &c) {
        return waitTask(c.createCampaign(QStringLiteral("m"), QStringLiteral("all"), {}));
    });
    QTest::newRow("fetchMarketingProfile") << QStringLiteral("/api/marketing/profile/")
                                           << Call([](ApiClient &c) { return waitTask(c.fetchMarketingProfile()); });
    QTest::newRow("publishBusinessPage") << QStringLiteral("/api/marketing/profile/publish/")
                                         << Call([](ApiClient &c) { return waitTask(c.publishBusinessPage(true)); });
    // An empty object is enough as the argument, because the reply alone matters here.
    QTest::newRow("createMarketingPost") << QStringLiteral("/api/marketing/posts/") << Call([](ApiClient &c) {
        return waitTask(c.createMarketingPost(QJsonObject{}));
    });
    QTest::newRow("fetchAiUsage") << QStringLiteral("/api/marketing/ai-usage/")
                                  << Call([](ApiClient &c) { return waitTask(c.fetchAiUsage()); });
    QTest::newRow("generateCaption") << QStringLiteral("/api/marketing/generate-caption/") << Call([](ApiClient &c) {
        return waitTask(c.generateCaption(QStringLiteral("d")));
    });
    QTest::newRow("generateFlyer") << QStringLiteral("/api/marketing/generate-flyer/") << Call([](ApiClient &c) {
        return waitTask(c.generateFlyer(QStringLiteral("c")));
    });
    QTest::newRow("createStorefrontProduct") << QStringLiteral("/api/discover/products/") << Call([](ApiClient &c) {
        return waitTask(c.createStorefrontProduct(QJsonObject{}));
    });
}

void TestApiMarketing::objectReplies()
{
    using Call = std::function<QJsonObject(ApiClient &)>;
    QFETCH(QString, path);
    QFETCH(Call, run);
    ApiFixture f;
    // One answer serves all the rows although it fits few of the calls, which shows that the
    // object is passed through whole and that no field is picked out, renamed or required.
    const QJsonObject answer{{"sent", true}, {"quota", 100}, {"blocked", false}, {"sent_count", 12}};
    f.service.scriptReply(path, replyWith(answer));
    QCOMPARE(run(*f.client), answer);

    // The same object inside a list must be refused; the client may not unwrap it, even when the
    // list has a single entry.
    f.service.scriptReply(path, replyWith(QJsonArray{answer}));
    QVERIFY_THROWS_EXCEPTION(ApiReplyError, run(*f.client));
}

void TestApiMarketing::campaignsMustBeABareList()
{
    ApiFixture f;
    const QString path = QStringLiteral("/api/messaging/campaigns/");
    // Two entries, so that the comparison below covers their order as well as their fields.
    const QJsonArray history{QJsonObject{{"id", "1"}, {"message", "Sale"}, {"created_at", "2025-03-05T09:07:00"}},
                             QJsonObject{{"id", "2"}, {"message", "New stock"}, {"created_at", "2025-03-06T10:00:00"}}};
    f.service.scriptReply(path, replyWith(history), 1, "GET");
    QCOMPARE(waitTask(f.client->getCampaigns()), history);

    // A paged envelope around the same history is an error for this call, while fetchLeads()
    // accepts such an envelope. Treating the two alike would break one of the tests.
    f.service.scriptReply(path, replyWith(QJsonObject{{"results", history}, {"next", QJsonValue::Null}}), 1, "GET");
    QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->getCampaigns()));
}

// The count must be a JSON number without a fraction: 2.5 is refused instead of cut to 2, and the
// text "17" is not converted. A wrongly named key or a bare list is refused as well, so a bad
// reply is not mistaken for a segment with nobody in it.
void TestApiMarketing::previewCampaignReadsAWholeCount_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<qint64>("count"); // -1: the reply is refused
    // The casts are needed: Qt Test stops with an error when the type of a value differs from that
    // of its column, and a plain 17 is an int.
    QTest::newRow("whole number") << QJsonValue(QJsonObject{{"count", 17}}) << qint64(17);
    // Zero is a valid answer and has to stay apart from a refused reply, hence -1 as the mark for
    // refusal.
    QTest::newRow("zero") << QJsonValue(QJsonObject{{"count", 0}}) << qint64(0);
    QTest::newRow("fraction") << QJsonValue(QJsonObject{{"count", 2.5}}) << qint64(-1);
    QTest::newRow("text") << QJsonValue(QJsonObject{{"count", "17"}}) << qint64(-1);
    QTest::newRow("missing") << QJsonValue(QJsonObject{{"total", 17}}) << qint64(-1);
    QTest::newRow("bare list") << QJsonValue(QJsonArray{17}) << qint64(-1);
}

void TestApiMarketing::previewCampaignReadsAWholeCount()
{
    QFETCH(QJsonValue, reply);
    QFETCH(qint64, count);
    ApiFixture f;
    f.service.scriptReply(QStringLiteral("/api/messaging/campaigns/preview/"), replyWith(reply));
    if (count < 0) {
        QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->previewCampaign(QStringLiteral("all"), {})));
        // A refused reply leaves no count to compare, so the row ends here.
        return;
    }
    QCOMPARE(waitTask(f.client->previewCampaign(QStringLiteral("all"), {})), count);
}

void TestApiMarketing::readinessScore()
{
    ApiFixture f;
    const QString path = QStringLiteral("/api/marketing/readiness-score/");
    // The score is fractional on purpose: 72.6 has to come out as 72, cut and not rounded, as
    // rounding would give 73.
    f.service.scriptReply(path, replyWith(QJsonObject{{"score", 72.6},
                                                      {"breakdown", QJsonObject{{"has_logo", true}, {"has_page", false}}}}));
    const ReadinessScoreResult result = waitTask(f.client->fetchReadinessScore());
    QCOMPARE(result.score, 72);
    // Size and values are checked together, because value() answers false for a key that is absent
    // as well as for has_page.
    QCOMPARE(result.breakdown.size(), 2);
    QCOMPARE(result.breakdown.value("has_logo"), true);
    QCOMPARE(result.breakdown.value("has_page"), false);

    // A checklist value that is not a flag fails the call.
    f.service.scriptReply(path, replyWith(QJsonObject{{"score", 10}, {"breakdown", QJsonObject{{"has_logo", 1}}}}));
    // The number 1 is not taken for true. The error is the reader's ReadError, not the
    // ApiReplyError that other tests here expect for a reply of the wrong shape.
    QVERIFY_THROWS_EXCEPTION(ReadError, waitTask(f.client->fetchReadinessScore()));
}

// The parts of the context may be missing or null, but a part that is present must have the right
// type. An undefined bestSeller means that none is expected; the failing rows carry it too, as
// they end before it is looked at.
void TestApiMarketing::businessContext_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QJsonValue>("bestSeller"); // undefined: none
    // Used both in the replies and as the expected value, so the object has to arrive with its
    // fields unchanged.
    const QJsonObject best{{"name", "Peak Milk"}, {"qty_sold", 40}};
    const QJsonValue none = QJsonValue(QJsonValue::Undefined);
    QTest::newRow("everything") << QJsonValue(QJsonObject{{"best_seller", best},
                                                          {"low_stock_items", QJsonArray{QJsonObject{{"name", "Milo"}}}},
                                                          {"recently_restocked", QJsonObject{{"name", "Sugar"}}}})
                                << false << QJsonValue(best);
    // An object without any of the three parts is a valid context, not an error.
    QTest::newRow("empty reply") << QJsonValue(QJsonObject{}) << false << none;
    QTest::newRow("null parts") << QJsonValue(QJsonObject{{"best_seller", QJsonValue::Null},
                                                          {"low_stock_items", QJsonValue::Null},
                                                          {"recently_restocked", QJsonValue::Null}})
                                << false << none;
    QTest::newRow("best seller is text") << QJsonValue(QJsonObject{{"best_seller", "Peak Milk"}}) << true << none;
    // The best seller is valid in this row, so the failure can come only from the low stock part:
    // one bad part fails the whole call instead of being skipped.
    QTest::newRow("low stock is an object")
        << QJsonValue(QJsonObject{{"best_seller", best}, {"low_stock_items", QJsonObject{{"name", "Milo"}}}}) << true
        << none;
    // The list itself is of the right type here; its entries are checked too, and text in place of
    // an object fails.
    QTest::newRow("low stock holds text")
        << QJsonValue(QJsonObject{{"low_stock_items", QJsonArray{"Milo"}}}) << true << none;
    QTest::newRow("recently restocked is a list")
        << QJsonValue(QJsonObject{{"recently_restocked", QJsonArray{QJsonObject{}}}}) << true << none;
}

void TestApiMarketing::businessContext()
{
    QFETCH(QJsonValue, reply);
    QFETCH(bool, fails);
    QFETCH(QJsonValue, bestSeller);
    ApiFixture f;
    f.service.scriptReply(QStringLiteral("/api/marketing/business-context/"), replyWith(reply));
    if (fails) {
        // The reader's type error reaches the caller as it is.
        QVERIFY_THROWS_EXCEPTION(ReadError, waitTask(f.client->fetchMarketingBusinessContext()));
        return;
    }
    const MarketingBusinessContext context = waitTask(f.client->fetchMarketingBusinessContext());
    // Presence is compared before the value, so the optional is not read when it is empty.
    QCOMPARE(context.bestSeller.has_value(), !bestSeller.isUndefined());
    if (context.bestSeller)
        QCOMPARE(*context.bestSeller, bestSeller.toObject());
}

void TestApiMarketing::leadsReadOneReply()
{
    ApiFixture f;
    const QString path = QStringLiteral("/api/marketing/leads/");
    const QJsonObject lead{{"id", 1}, {"name", "Chidi"}, {"status", "new"}};
    // The next address is a real one on the fake service. If the client followed it, the visit
    // would be recorded and the count of requests below would be 2.
    f.service.scriptReply(path, replyWith(QJsonObject{{"results", QJsonArray{lead}},
                                                      {"next", f.service.baseUrl().toString() + path + "?page=2"}}));
    // The leads are taken out of the envelope's results.
    QCOMPARE(waitTask(f.client->fetchLeads()), QList<QJsonObject>{lead});
    QCOMPARE(f.service.requests().size(), 1);

    // A bare list is accepted as well. The same lead stands in it twice and both stay, so the
    // client does not merge rows with equal ids.
    f.service.scriptReply(path, replyWith(QJsonArray{lead, lead}));
    QCOMPARE(waitTask(f.client->fetchLeads()).size(), 2);
}

void TestApiMarketing::generatedCalendarMustBeABareList()
{
    ApiFixture f;
    const QString path = QStringLiteral("/api/marketing/calendar/generate/");
    const QJsonObject day{{"id", 1}, {"date", "2025-03-10"}, {"idea", "Show the new stock"}};
    // A list of one day comes back as a list of one object.
    f.service.scriptReply(path, replyWith(QJsonArray{day}));
    QCOMPARE(waitTask(f.client->generateMarketingCalendar()), QList<QJsonObject>{day});

    // The same day inside a results envelope is refused, so the reader that fetchLeads() uses
    // would be too lenient for this call.
    f.service.scriptReply(path, replyWith(QJsonObject{{"results", QJsonArray{day}}}));
    QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->generateMarketingCalendar()));
}

void TestApiMarketing::uploadSendsOneFilePart()
{
    ApiFixture f;
    const QString path = QStringLiteral("/api/marketing/upload-image/");
    f.service.scriptReply(path, replyWith(QJsonObject{{"url", "https://img.example/logo.png"}}));
    // The length is given so that the array holds exactly these eight bytes. They include line
    // breaks and a byte outside ASCII, so a text conversion or a changed line ending on the way
    // would show in the comparison below.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    // Makes 308 bytes in all, checked as one run at the end of the test.
    bytes += QByteArray(300, '\x07');

    const QString url = waitTask(f.client->uploadMarketingImage(bytes, QStringLiteral("logo.png")));

    QCOMPARE(url, QStringLiteral("https://img.example/logo.png"));
    // The upload is a single request, so lastRequest() is the one to inspect.
    QCOMPARE(f.service.requests().size(), 1);
    const FakeService::Request &r = f.service.lastRequest();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, path);
    // The multipart type replaces the JSON one.
    const QByteArray type = r.header("Content-Type");
    QVERIFY2(type.startsWith("multipart/form-data; boundary="), type.constData());
    QVERIFY(!type.contains("application/json"));
    // Nine is the length of "boundary=", so what remains is the value as the header writes it.
    QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    // The header may put the boundary in quotes, which are not part of it and do not appear in the
    // body.
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    // In the body the boundary is preceded by two hyphens, and from here on the variable includes
    // them. The closing line has two more after it.
    boundary.prepend("--");
    QCOMPARE(r.body.count(boundary), 2); // one part and the closing line
    QVERIFY(r.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"logo.png\""));
    // One search covers the order of the end of the body: the blank line that closes the part's
    // headers, the untouched bytes, a line break and the closing boundary.
    QVERIFY(r.body.contains("\r\n\r\n" + bytes + "\r\n" + boundary + "--"));
}

// Both calls pick a single address out of the reply, under different keys, so the key is a column
// and the test builds its good and bad replies with it.
void TestApiMarketing::addressesMustBeText_data()
{
    using Call = std::function<QString(ApiClient &)>;
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Call>("run");
    QTest::newRow("upload") << QStringLiteral("/api/marketing/upload-image/") << QStringLiteral("url")
                            << Call([](ApiClient &c) {
                                   return waitTask(c.uploadMarketingImage("x", QStringLiteral("a.jpg")));
                               });
    QTest::newRow("video") << QStringLiteral("/api/marketing/generate-video/") << QStringLiteral("video_url")
                           << Call([](ApiClient &c) {
                                  return waitTask(c.generateVideo(QStringLiteral("i"), QStringLiteral("c")));
                              });
}

void TestApiMarketing::addressesMustBeText()
{
    using Call = std::function<QString(ApiClient &)>;
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(Call, run);
    ApiFixture f;
    // The plain case comes first, so that the refusals below cannot be due to a wrong path or key.
    f.service.scriptReply(path, replyWith(QJsonObject{{key, "https://cdn.example/x"}}));
    QCOMPARE(run(*f.client), QStringLiteral("https://cdn.example/x"));

    // None of these may be turned into text: 12 must not become "12", and null must not become an
    // empty address.
    for (const QJsonValue &bad : {QJsonValue(QJsonValue::Null), QJsonValue(12), QJsonValue(QJsonArray{"x"})}) {
        f.service.scriptReply(path, replyWith(QJsonObject{{key, bad}}));
        QVERIFY_THROWS_EXCEPTION(ApiReplyError, run(*f.client));
    }
    // A good address under another key does not help; the missing key is an error.
    f.service.scriptReply(path, replyWith(QJsonObject{{"other", "https://cdn.example/x"}}));
    QVERIFY_THROWS_EXCEPTION(ApiReplyError, run(*f.client));
}

// The flyer and the video wait for the long limit; every other operation
// gives up after the ordinary receive limit. The limits are scaled down.
void TestApiMarketing::generatedContentWaitsLonger()
{
    // The values work by their order: the ordinary limit of 250 ms is below the slow reply's 700
    // ms, which is below the long limit of 2000 ms, which is below the silent reply's 4000 ms.
    // Bringing two neighbours close together would make the test depend on the speed of the
    // machine.
    ApiTimeouts limits;
    limits.connect = std::chrono::milliseconds(2000);
    limits.receive = std::chrono::milliseconds(250);
    limits.slowGeneration = std::chrono::milliseconds(2000);
    ApiFixture f(limits);

    FakeService::Reply slow;
    slow.delay = std::chrono::milliseconds(700);
    // The body has the keys of both the flyer and the video, so one reply serves the two calls.
    slow.body = QJsonObject{{"image_url", "https://img.example/flyer.png"}, {"video_url", "https://vid.example/v.mp4"}};
    f.service.scriptReply(QStringLiteral("/api/marketing/generate-flyer/"), slow);
    f.service.scriptReply(QStringLiteral("/api/marketing/generate-video/"), slow);
    f.service.scriptReply(QStringLiteral("/api/marketing/generate-caption/"), slow);

    // These two outlast the 250 ms limit by far and still succeed.
    const QJsonObject flyer = waitTask(f.client->generateFlyer(QStringLiteral("Fresh bread")));
    QCOMPARE(flyer.value("image_url").toString(), QStringLiteral("https://img.example/flyer.png"));
    QCOMPARE(waitTask(f.client->generateVideo(QStringLiteral("i"), QStringLiteral("c"))),
             QStringLiteral("https://vid.example/v.mp4"));
    // A try block instead of the throwing macro, since the kind of the error is examined. QFAIL is
    // reached only when the call returns normally.
    try {
        waitTask(f.client->generateCaption(QStringLiteral("bread")));
        QFAIL("the caption waited past the receive limit");
    } catch (const ApiError &e) {
        QCOMPARE(e.kind(), ApiError::Kind::ReceiveTimeout);
        // The time ran out before an answer arrived, so the error must not claim to hold one.
        QVERIFY(!e.hasResponse());
    }

    // The long limit still ends a wait.
    FakeService::Reply silent;
    // Twice the long limit, so the wait has to be ended by the client and not by the arriving
    // reply.
    silent.delay = std::chrono::milliseconds(4000);
    f.service.scriptReply(QStringLiteral("/api/marketing/generate-flyer/"), silent);
    try {
        waitTask(f.client->generateFlyer(QStringLiteral("Fresh bread")));
        QFAIL("the flyer waited past the long limit");
    } catch (const ApiError &e) {
        QCOMPARE(e.kind(), ApiError::Kind::ReceiveTimeout);
    }
}

// The query is compared as one string, so the order counts: position, radius, category, then text.
// The radius is expected in each row although no argument gives it.
void TestApiMarketing::searchListings_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("query");
    // With no category and no text, their items are left out of the query instead of being sent
    // empty.
    QTest::newRow("position only") << QString() << QString() << 6.5244 << 3.3792
                                   << "lat=6.5244&lon=3.3792&radius_km=15.0";
    // A whole number keeps its decimal, 7 being sent as "7.0", and the sign of a western longitude
    // is kept.
    QTest::newRow("whole degrees keep a decimal point")
        << QString() << QString() << 7.0 << -3.0 << "lat=7.0&lon=-3.0&radius_km=15.0";
    // The category's own ampersand is escaped, so it stays one value and does not split the query.
    QTest::newRow("category and text") << QStringLiteral("food & drinks") << QStringLiteral("suya")
                                       << 9.0765 << 7.3986
                                       << "lat=9.0765&lon=7.3986&radius_km=15.0&category=food%20%26%20drinks&q=suya";
    // Text without a category follows the radius directly and leaves no empty item between them.
    QTest::newRow("text without category") << QString() << QStringLiteral("phone repair") << 6.5 << 3.4
                                           << "lat=6.5&lon=3.4&radius_km=15.0&q=phone%20repair";
}

void TestApiMarketing::searchListings()
{
    QFETCH(QString, category);
    QFETCH(QString, text);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, query);
    ApiFixture f;
    const QString path = QStringLiteral("/api/discover/search/");
    const QJsonObject listing{{"id", 3}, {"name", "Mama Put"}, {"distance_km", 1.2}};
    // The count beside the results is allowed and is not part of what the call returns.
    f.service.scriptReply(path, replyWith(QJsonObject{{"results", QJsonArray{listing}}, {"count", 1}}));

    const QList<QJsonObject> got = waitTask(f.client->searchConnectListings(category, text, lat, lon));

    QCOMPARE(got, QList<QJsonObject>{listing});
    QCOMPARE(f.service.requests().size(), 1);
    const FakeService::Request &r = f.service.lastRequest();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.path, path);
    QCOMPARE(r.query, query);
    QVERIFY(r.body.isEmpty());

    // "results" must be a list of objects.
    for (const QJsonValue &bad : {QJsonValue(QJsonArray{"x"}), QJsonValue(QJsonObject{}), QJsonValue(QJsonValue::Null)}) {
        f.service.scriptReply(path, replyWith(QJsonObject{{"results", bad}}));
        QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->searchConnectListings(category, text, lat, lon)));
    }
    // A bare list is refused here although fetchLeads() takes one: the search insists on the
    // envelope.
    f.service.scriptReply(path, replyWith(QJsonArray{listing}));
    QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->searchConnectListings(category, text, lat, lon)));
}

// Tells apart three states of the listings: entries, an empty list (0) and none at all (-1). A
// reply text that is missing or null comes out as an empty string, so a caller need not ask
// whether there is one.
void TestApiMarketing::connectChatAlwaysGivesBothEntries_data()
{
    QTest::addColumn<bool>("withPosition");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("listings"); // -1: none
    const QJsonObject listing{{"id", 1}, {"name", "Iya Basira"}};
    QTest::newRow("text and listings") << true << QJsonObject{{"reply", "Try these"}, {"listings", QJsonArray{listing, listing}}}
                                       << QStringLiteral("Try these") << 2;
    QTest::newRow("text only, no position") << false << QJsonObject{{"reply", "Where are you?"}}
                                            << QStringLiteral("Where are you?") << -1;
    // An empty list must stay a list. Were it read as none, "searched and found nothing" would
    // look like "did not search".
    QTest::newRow("listings only") << true << QJsonObject{{"listings", QJsonArray{}}} << QString() << 0;
    QTest::newRow("nothing") << false << QJsonObject{} << QString() << -1;
    QTest::newRow("null entries") << false << QJsonObject{{"reply", QJsonValue::Null}, {"listings", QJsonValue::Null}}
                                  << QString() << -1;
}

void TestApiMarketing::connectChatAlwaysGivesBothEntries()
{
    QFETCH(bool, withPosition);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, text);
    QFETCH(int, listings);
    ApiFixture f;
    const QString path = QStringLiteral("/api/discover/chat/");
    f.service.scriptReply(path, replyWith(reply));
    // Three turns with alternating roles, so that a lost or reordered message would change the
    // body that is compared below.
    const QList<QJsonObject> conversation{QJsonObject{{"role", "user"}, {"content", "Where can I fix my phone?"}},
                                          QJsonObject{{"role", "assistant"}, {"content", "Which area?"}},
                                          QJsonObject{{"role", "user"}, {"content", "Yaba"}}};

    const ApiClient::ConnectChatResult result =
        withPosition ? waitTask(f.client->connectChat(conversation, 6.5, 3.38))
                     : waitTask(f.client->connectChat(conversation));

    QCOMPARE(result.reply, text);
    // -1 in the table stands for no list, so presence is expected from 0 upwards; the size is then
    // compared only when there is a list.
    QCOMPARE(result.listings.has_value(), listings >= 0);
    if (result.listings)
        QCOMPARE(result.listings->size(), listings);

    const QJsonObject sent = f.service.lastRequest().jsonObject();
    QJsonArray messages;
    for (const QJsonObject &m : conversation)
        messages.append(m);
    QJsonObject expected{{"messages", messages}};
    // The whole body is compared, so in a call without a position a null or zero lat or lon would
    // fail the row just as a missing message would.
    if (withPosition) {
        expected.insert("lat", 6.5);
        expected.insert("lon", 3.38);
    }
    QCOMPARE(f.service.lastRequest().method, QByteArray("POST"));
    QCOMPARE(sent, expected);
}

// Runs the tests under a QCoreApplication: the calls need an event loop but no display. The moc
// file included next belongs to the class above, which is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestApiMarketing)
#include "tst_api_marketing.moc"
