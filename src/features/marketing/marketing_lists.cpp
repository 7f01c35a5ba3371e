/*
 * Gives the marketing screens their cached lists and the helpers for failed calls and for saving
 * the profile. Each accessor looks its list up in the shared container under a fixed key and
 * supplies the API call that fills it, so callers with the same container share one list and its
 * change signal. Where order matters, the rows are sorted as they are read. A failed read becomes
 * a sentence through the same function that the screens use for their own failed calls.
 */
#include "features/marketing/marketing_lists.h"

#include "core/api/api_client.h"
#include "core/api/api_error.h"
#include "core/providers/service_list.h"
#include "shared/models/marketing.h"
#include "shared/models/marketing_business_context.h"
#include "shared/models/field_patch.h"
#include "shared/models/server_records.h"

#include <algorithm>

namespace marketing {

namespace {

// The lists need a single function to call, and friendlyNetworkError is overloaded, so its bare
// name could not be passed on.
QString describeFailure(std::exception_ptr error)
{
    return friendlyNetworkError(error);
}

// The area's list `key`, reading `fetch`.
template<typename V>
AsyncList<V> &marketingList(SharedData &data, const char *key, std::function<QCoro::Task<V>()> fetch)
{
    // The container key gets the area's prefix, so "posts" is kept as "marketing.posts"; the list
    // itself is given the short name.
    const QString name = QString::fromLatin1(key);
    return data.areaList<ServiceList<V>>(QStringLiteral("marketing.") + name, [&] {
        return std::make_unique<ServiceList<V>>(name, nullptr, std::move(fetch), describeFailure);
    });
}

// `answer` and `less` are taken by value so that the coroutine owns them while it is suspended.
// The stable sort leaves rows that compare equal in the order the service sent them.
template<typename T, typename Less>
QCoro::Task<QList<T>> sortedRecords(QCoro::Task<QList<QJsonObject>> answer, Less less)
{
    QList<T> rows = co_await servicelist::readRecords<T>(std::move(answer));
    std::stable_sort(rows.begin(), rows.end(), less);
    co_return rows;
}

// The accessors below pick their key by position, for example 4 for "posts". Add new keys at the
// end, or the later numbers all shift.
const char *const listKeys[] = {"profile",         "socialAccounts",  "storefrontProducts", "templates",
                                "posts",           "calendar",        "readinessScore",     "businessContext",
                                "serviceRequests", "aiUsage",         "leads",              "stats"};

} // namespace

AsyncList<MarketingProfile> &profileList(SharedData &data)
{
    // `api` is a reference, so the callback's capture refers to the client itself and not to a
    // local that ends with this function. The client must therefore outlive the list.
    ApiClient &api = data.api();
    return marketingList<MarketingProfile>(data, listKeys[0],
                                           recordOf<MarketingProfile>([&api] { return api.fetchMarketingProfile(); }));
}

SharedRecords<SocialAccount> &socialAccountsList(SharedData &data)
{
    ApiClient &api = data.api();
    return marketingList<QList<SocialAccount>>(data, listKeys[1],
                                               recordsOf<SocialAccount>([&api] { return api.fetchSocialAccounts(); }));
}

SharedRecords<StorefrontProductModel> &storefrontProductsList(SharedData &data)
{
    ApiClient &api = data.api();
    return marketingList<QList<StorefrontProductModel>>(
        data, listKeys[2], recordsOf<StorefrontProductModel>([&api] { return api.fetchStorefrontProducts(); }));
}

SharedRecords<MarketingTemplateModel> &templatesList(SharedData &data)
{
    ApiClient &api = data.api();
    return marketingList<QList<MarketingTemplateModel>>(
        data, listKeys[3], recordsOf<MarketingTemplateModel>([&api] { return api.fetchMarketingTemplates(); }));
}

SharedRecords<MarketingPostModel> &postsList(SharedData &data)
{
    ApiClient &api = data.api();
    return marketingList<QList<MarketingPostModel>>(data, listKeys[4], [&api] {
        return sortedRecords<MarketingPostModel>(api.fetchMarketingPosts(),
                                                 [](const MarketingPostModel &a, const MarketingPostModel &b) {
                                                     // "Greater" in the place of "less" puts the newest
                                                     // post first.
                                                     return a.createdAt > b.createdAt;
                                                 });
    });
}

SharedRecords<MarketingCalendarEntry> &calendarList(SharedData &data)
{
    ApiClient &api = data.api();
    return marketingList<QList<MarketingCalendarEntry>>(data, listKeys[5], [&api] {
        return sortedRecords<MarketingCalendarEntry>(
            api.fetchMarketingCalendar(),
            [](const MarketingCalendarEntry &a, const MarketingCalendarEntry &b) { return a.date < b.date; });
    });
}

AsyncList<ReadinessScoreResult> &readinessScoreList(SharedData &data)
{
    ApiClient &api = data.api();
    // This call already yields the finished type, so it needs no conversion through recordOf.
    return marketingList<ReadinessScoreResult>(data, listKeys[6], [&api] { return api.fetchReadinessScore(); });
}

AsyncList<MarketingBusinessContext> &businessContextList(SharedData &data)
{
    ApiClient &api = data.api();
    return marketingList<MarketingBusinessContext>(data, listKeys[7],
                                                   [&api] { return api.fetchMarketingBusinessContext(); });
}

SharedRecords<MarketingServiceRequestModel> &serviceRequestsList(SharedData &data)
{
    ApiClient &api = data.api();
    return marketingList<QList<MarketingServiceRequestModel>>(data, listKeys[8], [&api] {
        return sortedRecords<MarketingServiceRequestModel>(
            api.fetchMarketingServiceRequests(),
            [](const MarketingServiceRequestModel &a, const MarketingServiceRequestModel &b) {
                return a.createdAt > b.createdAt;
            });
    });
}

AsyncList<QJsonObject> &aiUsageList(SharedData &data)
{
    ApiClient &api = data.api();
    return marketingList<QJsonObject>(data, listKeys[9], [&api] { return api.fetchAiUsage(); });
}

SharedRecords<Lead> &leadsList(SharedData &data)
{
    ApiClient &api = data.api();
    // Leads are not sorted here; they keep the order in which they were read.
    return marketingList<QList<Lead>>(data, listKeys[10], recordsOf<Lead>([&api] { return api.fetchLeads(); }));
}

AsyncList<MarketingStats> &statsList(SharedData &data)
{
    ApiClient &api = data.api();
    return marketingList<MarketingStats>(data, listKeys[11],
                                         recordOf<MarketingStats>([&api] { return api.fetchMarketingStats(); }));
}

// Also run after the profile is saved, since that one save can change several lists, such as the
// profile, the accounts and the readiness score. A new list has to be added here too, or a refresh
// will pass it by.
void refreshMarketing(SharedData &data)
{
    profileList(data).invalidate();
    socialAccountsList(data).invalidate();
    storefrontProductsList(data).invalidate();
    templatesList(data).invalidate();
    postsList(data).invalidate();
    calendarList(data).invalidate();
    readinessScoreList(data).invalidate();
    businessContextList(data).invalidate();
    serviceRequestsList(data).invalidate();
    aiUsageList(data).invalidate();
    leadsList(data).invalidate();
    statsList(data).invalidate();
}

QString friendlyNetworkError(std::exception_ptr error)
{
    try {
        // Rethrowing is the way to learn the type of a stored exception. A null pointer must not
        // be rethrown, so it skips to the general sentence at the end.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiError &failure) {
        switch (failure.kind()) {
        case ApiError::Kind::ConnectTimeout:
        case ApiError::Kind::SendTimeout:
        case ApiError::Kind::ReceiveTimeout:
            return QStringLiteral("Your connection is too slow right now. Try again on better signal.");
        case ApiError::Kind::ConnectionError:
            return QStringLiteral("No internet connection. Check your signal and try again.");
        // Other kinds of API error leave the switch and get the general sentence, as do exceptions
        // of other types.
        default:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("Something went wrong. Tap to retry.");
}

// Call it inside a catch block: outside one there is no current exception, and the general
// sentence comes back whatever happened.
QString friendlyNetworkError()
{
    return friendlyNetworkError(std::current_exception());
}

// "No internet connection. Check your signal and try again." gains the tail; "Something went
// wrong. Tap to retry." comes back unchanged, so the tail is not doubled.
QString withTapToRetry(const QString &sentence)
{
    const QString tail = QStringLiteral("Tap to retry.");
    return sentence.endsWith(tail) ? sentence : sentence + QLatin1Char(' ') + tail;
}

// Say the form opened with phone "1" and address "A", the user typed phone "2", and the service
// now holds phone "1" and address "B". The base becomes phone "1" and address "B", and the edit
// goes on top: phone "2", address "B".
QJsonObject profileToSave(const QJsonObject &opened, const QJsonObject &edited, const QJsonObject &stored)
{
    QJsonObject base = opened;
    // Only the form's own keys are walked, so other fields of the stored profile are not sent
    // back. A key that is missing from `stored`, or whose value is neither a string nor null,
    // keeps its opened value.
    for (auto it = opened.begin(); it != opened.end(); ++it) {
        const QJsonValue now = stored.value(it.key());
        if (now.isString())
            base.insert(it.key(), now);
        else if (now.isNull() && stored.contains(it.key()))
            base.insert(it.key(), QString()); // cleared at the service: sent as the form sends an empty field
    }
    // The user's changes go on last, so they win over what the service holds now.
    return FieldPatch::between(opened, edited).over(base);
}

} // namespace marketing
