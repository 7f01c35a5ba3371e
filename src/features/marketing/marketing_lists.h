#pragma once

// The marketing data lists: cached reads of the service, kept in the shared
// data container as the area's own lists (refreshAll leaves them alone;
// refreshMarketing is their one refresh), and the one sentence a failed
// marketing call shows.

#include "core/providers/shared_data.h"

#include <QJsonObject>
#include <QString>

#include <exception>

struct Lead;
struct MarketingBusinessContext;
struct MarketingCalendarEntry;
struct MarketingPostModel;
struct MarketingProfile;
struct MarketingServiceRequestModel;
struct MarketingStats;
struct MarketingTemplateModel;
struct ReadinessScoreResult;
struct SocialAccount;
struct StorefrontProductModel;

namespace marketing {

AsyncList<MarketingProfile> &profileList(SharedData &data);
SharedRecords<SocialAccount> &socialAccountsList(SharedData &data);
SharedRecords<StorefrontProductModel> &storefrontProductsList(SharedData &data);
SharedRecords<MarketingTemplateModel> &templatesList(SharedData &data);
// Newest first.
SharedRecords<MarketingPostModel> &postsList(SharedData &data);
// Earliest date first.
SharedRecords<MarketingCalendarEntry> &calendarList(SharedData &data);
AsyncList<ReadinessScoreResult> &readinessScoreList(SharedData &data);
AsyncList<MarketingBusinessContext> &businessContextList(SharedData &data);
// Newest first.
SharedRecords<MarketingServiceRequestModel> &serviceRequestsList(SharedData &data);
AsyncList<QJsonObject> &aiUsageList(SharedData &data);
SharedRecords<Lead> &leadsList(SharedData &data);
AsyncList<MarketingStats> &statsList(SharedData &data);

// Invalidates the twelve lists (those on screen read again at once).
void refreshMarketing(SharedData &data);

// A failed server call in words: a time-out, no connection, or anything
// else ("Something went wrong. Tap to retry.").
QString friendlyNetworkError(std::exception_ptr error);
// The same, for a failure caught in the running handler.
QString friendlyNetworkError();

// The text a list's failed state shows with its retry: `sentence` and
// " Tap to retry." unless the sentence already ends so.
QString withTapToRetry(const QString &sentence);

// The profile the onboarding form sends: each of its fields as the user
// left it where it was changed from `opened` (what the form was filled
// with), else as the service holds it now (`stored`, read again just before
// the save; another computer may have changed it), else as opened.
QJsonObject profileToSave(const QJsonObject &opened, const QJsonObject &edited, const QJsonObject &stored);

} // namespace marketing
