/*
 * Sends the messaging, marketing and marketplace requests and checks the replies before handing
 * them to the caller. Simple requests go through call, while the image upload and the slow flyer
 * and video jobs fill in an ApiRequest and use send. Replies pass through helpers such as
 * requireObject and requireText, so a value of the wrong kind ends in an exception where these
 * methods check for it. Methods returning an empty task drop the reply body. No state is kept
 * between calls, which is why a chat must bring its whole conversation each time.
 */
#include "core/api/api_client.h"

#include "shared/models/marketing_business_context.h"
#include "shared/models/server_records.h"
#include "shared/utils/number_text.h"

#include <QJsonDocument>

#include <cmath>

// Online-only features: text messages and campaigns (/api/messaging/), the
// marketing hub (/api/marketing/) and the marketplace (/api/discover/).
// Nothing here has a local copy; screens wait for the outcome.

namespace {

// The id goes in unescaped and must fit as one path segment: "/api/marketing/leads/", "ab12" and
// "/status/" give "/api/marketing/leads/ab12/status/".
QString idPath(const char *prefix, const QString &id, const char *suffix)
{
    return QLatin1String(prefix) + id + QLatin1String(suffix);
}

// QJsonObject::value gives Undefined for an absent key and Null for an explicit null. Both count
// as missing, so a caller can treat an omitted entry and an empty one alike.
bool isMissing(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

// A value of the reply that must be text.
QString requireText(const QJsonValue &value, const QString &key, const QString &what)
{
    // The type is tested first because toString would turn an absent or non-text value into an
    // empty string and hide the problem. Text that is really empty passes. The two-argument form
    // of arg fills both places in one pass, so a percent sign inside the path is not taken for a
    // placeholder.
    if (!value.isString())
        throw ApiReplyError(QStringLiteral("The reply to %1 has a \"%2\" that is not text.").arg(what, key));
    return value.toString();
}

// A query parameter's text: whole numbers without a decimal point, so that
// "days" goes out as 30 rather than 30.0.
QString queryText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below this limit, which lies under 2^53, a double holds whole numbers exactly and the
        // cast to qint64 cannot overflow. So 30.0 becomes "30", while 2.5 and larger values go to
        // decimalText.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        return decimalText(d);
    }
    // A null parameter is still sent, as the word "null"; it is not left out of the query.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    // Lists and objects become one parameter holding compact JSON, so a list of 1 and 2 goes out
    // as "[1,2]".
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    // The cases above cover the JSON types, so this is only a fallback that gives the function a
    // result on every path.
    return QString();
}

} // namespace

// --- messaging ---

QCoro::Task<QJsonObject> ApiClient::sendSms(QString phone, QString message, QString customerId)
{
    const QString path = QStringLiteral("/api/messaging/send-sms/");
    // The customer id is always included, even when it is empty; there is no test here that leaves
    // it out.
    const QJsonObject body{{QStringLiteral("phone"), phone},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("customer_id"), customerId}};
    co_return requireObject(co_await call("POST", path, body), path);
}

QCoro::Task<QJsonObject> ApiClient::getSmsUsage()
{
    const QString path = QStringLiteral("/api/messaging/sms-usage/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<QJsonArray> ApiClient::getCampaigns()
{
    const QString path = QStringLiteral("/api/messaging/campaigns/");
    const QJsonValue reply = co_await call("GET", path);
    // This is a single request, not fetchAllPages, and the reply must be a bare array. An object
    // that wraps the list is rejected, but the entries inside the array are not checked.
    if (!reply.isArray())
        throw ApiReplyError(QStringLiteral("The reply to %1 is not a list.").arg(path));
    co_return reply.toArray();
}

QCoro::Task<QJsonObject> ApiClient::createCampaign(QString message, QString segment,
                                                   QJsonObject segmentParams)
{
    const QString path = QStringLiteral("/api/messaging/campaigns/");
    // The segment's parameters are nested as one object here, whereas previewCampaign spreads them
    // over the query. A new parameter therefore has to work in both forms.
    const QJsonObject body{{QStringLiteral("message"), message},
                           {QStringLiteral("segment"), segment},
                           {QStringLiteral("segment_params"), segmentParams}};
    co_return requireObject(co_await call("POST", path, body), path);
}

// Asks for the size of a segment without creating a campaign. The parameters are flattened beside
// the segment's name: with {"days": 30} the query holds segment and days=30.
QCoro::Task<qint64> ApiClient::previewCampaign(QString segment, QJsonObject segmentParams)
{
    const QString path = QStringLiteral("/api/messaging/campaigns/preview/");
    QList<std::pair<QString, QString>> query{{QStringLiteral("segment"), segment}};
    // Entries are appended, not replaced, so a parameter that is itself called "segment" would
    // appear as a second entry with that name.
    for (auto it = segmentParams.begin(); it != segmentParams.end(); ++it)
        query.append({it.key(), queryText(it.value())});
    const QJsonObject reply = requireObject(co_await call("GET", path, std::nullopt, query), path);
    const QJsonValue count = reply.value(QLatin1String("count"));
    const double d = count.toDouble();
    if (!count.isDouble() || !std::isfinite(d) || d != std::trunc(d))
        throw ApiReplyError(QStringLiteral("The reply to %1 has a \"count\" that is not a whole number.").arg(path));
    co_return qint64(d);
}

// --- marketing: profile, page, accounts, templates and posts ---

QCoro::Task<QJsonObject> ApiClient::fetchMarketingProfile()
{
    const QString path = QStringLiteral("/api/marketing/profile/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<QJsonObject> ApiClient::updateMarketingProfile(QJsonObject profile)
{
    const QString path = QStringLiteral("/api/marketing/profile/");
    co_return requireObject(co_await call("POST", path, profile), path);
}

QCoro::Task<QJsonObject> ApiClient::publishBusinessPage(bool isPublic)
{
    const QString path = QStringLiteral("/api/marketing/profile/publish/");
    // One method serves both directions: true publishes the page and false withdraws it.
    const QJsonObject body{{QStringLiteral("is_public"), isPublic}};
    co_return requireObject(co_await call("POST", path, body), path);
}

QCoro::Task<QJsonObject> ApiClient::setBusinessSlug(QString slug)
{
    const QString path = QStringLiteral("/api/marketing/profile/slug/");
    const QJsonObject body{{QStringLiteral("slug"), slug}};
    co_return requireObject(co_await call("POST", path, body), path);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchSocialAccounts()
{
    return fetchAllPages(QStringLiteral("/api/marketing/social-accounts/"));
}

QCoro::Task<> ApiClient::upsertSocialAccount(QJsonObject account)
{
    // The reply is dropped, so a caller that wants the stored account has to fetch the list again.
    co_await call("POST", QStringLiteral("/api/marketing/social-accounts/"), account);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchMarketingTemplates()
{
    return fetchAllPages(QStringLiteral("/api/marketing/templates/"));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchMarketingPosts()
{
    return fetchAllPages(QStringLiteral("/api/marketing/posts/"));
}

QCoro::Task<QJsonObject> ApiClient::createMarketingPost(QJsonObject post)
{
    const QString path = QStringLiteral("/api/marketing/posts/");
    co_return requireObject(co_await call("POST", path, post), path);
}

// --- marketing: calendar, leads and figures ---

QCoro::Task<QList<QJsonObject>> ApiClient::fetchMarketingCalendar()
{
    return fetchAllPages(QStringLiteral("/api/marketing/calendar/"));
}

QCoro::Task<> ApiClient::patchCalendarEntry(QString entryId, QJsonObject changes)
{
    // The changes go out as given, with PATCH, and the updated entry is not returned.
    co_await call("PATCH", idPath("/api/marketing/calendar/", entryId, "/"), changes);
}

QCoro::Task<QList<QJsonObject>> ApiClient::generateMarketingCalendar()
{
    const QString path = QStringLiteral("/api/marketing/calendar/generate/");
    // The POST has no body, and its reply is taken directly as the list of entries, so no separate
    // fetch follows.
    co_return requireObjectList(co_await call("POST", path), path);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchLeads()
{
    const QString path = QStringLiteral("/api/marketing/leads/");
    // One GET is made and its body goes to listOrResults. Unlike the methods built on
    // fetchAllPages, this one asks for no further pages itself.
    co_return listOrResults(co_await call("GET", path), path);
}

QCoro::Task<> ApiClient::updateLeadStatusRemote(QString leadId, QString status)
{
    const QJsonObject body{{QStringLiteral("status"), status}};
    co_await call("POST", idPath("/api/marketing/leads/", leadId, "/status/"), body);
}

QCoro::Task<QJsonObject> ApiClient::fetchMarketingStats()
{
    const QString path = QStringLiteral("/api/marketing/stats/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<ReadinessScoreResult> ApiClient::fetchReadinessScore()
{
    // The reply is checked twice: requireObject looks at the outer value, then fromJson reads the
    // parts. Callers must be ready for a failure from either step.
    const QString path = QStringLiteral("/api/marketing/readiness-score/");
    const QJsonObject reply = requireObject(co_await call("GET", path), path);
    // A checklist of the wrong kind fails here with the reader's ReadError.
    co_return ReadinessScoreResult::fromJson(reply);
}

QCoro::Task<MarketingBusinessContext> ApiClient::fetchMarketingBusinessContext()
{
    const QString path = QStringLiteral("/api/marketing/business-context/");
    const QJsonObject reply = requireObject(co_await call("GET", path), path);
    // Parts of the wrong kind fail here with the reader's ReadError.
    co_return MarketingBusinessContext::fromJson(reply);
}

QCoro::Task<QJsonObject> ApiClient::fetchAiUsage()
{
    const QString path = QStringLiteral("/api/marketing/ai-usage/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchMarketingServiceRequests()
{
    return fetchAllPages(QStringLiteral("/api/marketing/service-requests/"));
}

QCoro::Task<> ApiClient::createMarketingServiceRequest(QJsonObject request)
{
    co_await call("POST", QStringLiteral("/api/marketing/service-requests/"), request);
}

// --- marketing: images and generated content ---

QCoro::Task<QString> ApiClient::uploadMarketingImage(QByteArray bytes, QString fileName)
{
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/api/marketing/upload-image/");
    request.file = ApiFilePart{QStringLiteral("file"), fileName, bytes};
    // Copied before the move below, because the path in a moved-from request can no longer be
    // relied on and the reply checks still need it.
    const QString path = request.path;
    const ApiReply reply = co_await send(std::move(request));
    // Two checks in order: the body must be an object, and its "url" must be text. An absent "url"
    // is Undefined and throws.
    co_return requireText(requireObject(reply.body, path).value(QLatin1String("url")), QStringLiteral("url"), path);
}

QCoro::Task<QJsonObject> ApiClient::generateCaption(QString draft)
{
    const QString path = QStringLiteral("/api/marketing/generate-caption/");
    const QJsonObject body{{QStringLiteral("draft"), draft}};
    co_return requireObject(co_await call("POST", path, body), path);
}

QCoro::Task<QJsonObject> ApiClient::generateFlyer(QString caption, std::optional<QString> badgeText,
                                                  std::optional<QString> productPhotoUrl,
                                                  std::optional<QString> subject)
{
    QJsonObject body{{QStringLiteral("caption"), caption}};
    // The test is for presence, not content: an absent option leaves its key out of the body,
    // while an empty text that was supplied is still sent. The next two options follow the same
    // rule.
    if (badgeText)
        body.insert(QStringLiteral("badge_text"), *badgeText);
    if (productPhotoUrl)
        body.insert(QStringLiteral("product_photo_url"), *productPhotoUrl);
    if (subject)
        body.insert(QStringLiteral("subject"), *subject);
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/api/marketing/generate-flyer/");
    request.json = body;
    // The flag is a field of ApiRequest, so the request is filled in here and given to send.
    // Generating a video sets it as well; the caption request goes through call without it.
    request.slowGeneration = true;
    const QString path = request.path;
    const ApiReply reply = co_await send(std::move(request));
    co_return requireObject(reply.body, path);
}

QCoro::Task<QString> ApiClient::generateVideo(QString imageUrl, QString caption)
{
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/api/marketing/generate-video/");
    const QJsonObject body{{QStringLiteral("image_url"), imageUrl}, {QStringLiteral("caption"), caption}};
    request.json = body;
    request.slowGeneration = true;
    const QString path = request.path;
    const ApiReply reply = co_await send(std::move(request));
    // Of the whole reply only "video_url" is handed back, and it must be text. Other entries are
    // dropped.
    co_return requireText(requireObject(reply.body, path).value(QLatin1String("video_url")), QStringLiteral("video_url"),
                          path);
}

// --- marketplace ---

QCoro::Task<QList<QJsonObject>> ApiClient::fetchStorefrontProducts()
{
    return fetchAllPages(QStringLiteral("/api/discover/products/"));
}

QCoro::Task<QJsonObject> ApiClient::createStorefrontProduct(QJsonObject product)
{
    const QString path = QStringLiteral("/api/discover/products/");
    co_return requireObject(co_await call("POST", path, product), path);
}

QCoro::Task<> ApiClient::updateStorefrontProduct(QString productId, QJsonObject changes)
{
    // Only the product's id is in the path; the fields to alter are whatever the caller put into
    // the changes.
    co_await call("PATCH", idPath("/api/discover/products/", productId, "/"), changes);
}

QCoro::Task<> ApiClient::deleteStorefrontProduct(QString productId)
{
    co_await call("DELETE", idPath("/api/discover/products/", productId, "/"));
}

// Searches around a position within a fixed radius of 15 km. The position is always sent, and the
// two text filters only when they are not empty. With the category "food" and no search text, the
// query holds lat, lon, radius_km and category, but no q.
QCoro::Task<QList<QJsonObject>> ApiClient::searchConnectListings(QString category, QString searchText,
                                                                 double latitude, double longitude)
{
    const QString path = QStringLiteral("/api/discover/search/");
    QList<std::pair<QString, QString>> query{{QStringLiteral("lat"), decimalText(latitude)},
                                             {QStringLiteral("lon"), decimalText(longitude)},
                                             {QStringLiteral("radius_km"), decimalText(15.0)}};
    if (!category.isEmpty())
        query.append({QStringLiteral("category"), category});
    if (!searchText.isEmpty())
        query.append({QStringLiteral("q"), searchText});
    const QJsonObject reply = requireObject(co_await call("GET", path, std::nullopt, query), path);
    // An absent "results" reaches requireObjectList as Undefined, not as an empty list, so
    // "nothing found" has to arrive as an empty array.
    co_return requireObjectList(reply.value(QLatin1String("results")), path);
}

QCoro::Task<ApiClient::ConnectChatResult> ApiClient::connectChat(QList<QJsonObject> messages,
                                                                 std::optional<double> latitude,
                                                                 std::optional<double> longitude)
{
    const QString path = QStringLiteral("/api/discover/chat/");
    // The messages keep the caller's order. Nothing from earlier calls is added, so the list must
    // already hold all the turns the service should see.
    QJsonArray conversation;
    for (const QJsonObject &message : messages)
        conversation.append(message);
    QJsonObject body{{QStringLiteral("messages"), conversation}};
    // Each coordinate is tested on its own and for presence, so a latitude of 0 is still sent. A
    // caller that has a position should supply both.
    if (latitude)
        body.insert(QStringLiteral("lat"), *latitude);
    if (longitude)
        body.insert(QStringLiteral("lon"), *longitude);
    const QJsonObject reply = requireObject(co_await call("POST", path, body), path);

    // Both entries are always there, whatever the service left out.
    ConnectChatResult result;
    // Missing and wrong are treated differently: an absent or null entry leaves the result's
    // initial value, while one of the wrong kind throws. A reply of {"reply": "Hi", "listings":
    // null} therefore gives the text and leaves the listings untouched.
    const QJsonValue text = reply.value(QLatin1String("reply"));
    if (!isMissing(text))
        result.reply = requireText(text, QStringLiteral("reply"), path);
    const QJsonValue listings = reply.value(QLatin1String("listings"));
    if (!isMissing(listings))
        result.listings = requireObjectList(listings, path);
    co_return result;
}
