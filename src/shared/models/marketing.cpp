/*
 * Builds the marketing values from objects in a service reply, and writes the profile and the
 * storefront product back as JSON. A reader starts from a default-constructed value and fills it
 * key by key, often passing a member's own initial value as the fallback, so that default is set
 * in one place, the struct. Flags and times go through the local helpers, which tell a missing
 * value from one of the wrong kind. A wrong kind leaves through fail, so the caller gets a
 * complete value or none at all.
 */
#include "shared/models/marketing.h"

#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace jsonread;

namespace {

// A flag that must be true or false.
bool marketingFlag(const QJsonObject &json, const char *key, bool fallback)
{
    const Value v = Value::fromJson(json.value(QLatin1String(key)));
    if (v.isMissing())
        return fallback;
    // Only a JSON true or false passes: 1, 0 and "true" are refused, not converted. The missing
    // case has to be settled before this test, or an absent key would fail instead of giving the
    // fallback.
    if (!v.isBool())
        fail({key}, "true or false");
    return v.toBool();
}

// A time from text; missing, empty or unreadable text is none.
std::optional<DateTime> marketingTime(const QJsonObject &json, const char *key)
{
    const Value v = Value::fromJson(json.value(QLatin1String(key)));
    if (v.isMissing())
        return std::nullopt;
    // A number, such as a count of seconds, fails the whole read, while text that cannot be parsed
    // only yields no time. Callers therefore cannot tell an absent time from an unreadable one.
    if (!v.isString())
        fail({key}, "a date-time text");
    return DateTime::parse(v.toString());
}

// For times the model must have. The fallback is the clock at the moment of the call, so reading
// the same object twice can give two different times, and the two results then compare unequal.
DateTime marketingTimeOrNow(const QJsonObject &json, const char *key)
{
    const auto t = marketingTime(json, key);
    return t ? *t : nowLocal();
}

} // namespace

MarketingProfile MarketingProfile::fromJson(const QJsonObject &json)
{
    MarketingProfile p;
    p.displayName = string(json, {"display_name"});
    // p.category still holds its initial value here and serves as its own fallback, as p.country
    // does below: a reply without these keys leaves "other" and "Nigeria". Changing the default in
    // the struct changes it here too.
    p.category = string(json, {"category"}, p.category);
    p.description = string(json, {"description"});
    p.address = string(json, {"address"});
    p.phone = string(json, {"phone"});
    p.whatsappNumber = string(json, {"whatsapp_number"});
    p.businessHours = string(json, {"business_hours"});
    p.logoUrl = string(json, {"logo_url"});
    p.coverImageUrl = string(json, {"cover_image_url"});
    p.city = string(json, {"city"});
    p.state = string(json, {"state"});
    p.country = string(json, {"country"}, p.country);
    p.publicSlug = optString(json, {"public_slug"});
    p.isPublic = marketingFlag(json, "is_public", false);
    p.isVerified = marketingFlag(json, "is_verified", false);
    p.isFeatured = marketingFlag(json, "is_featured", false);
    return p;
}

// Not a full copy of the profile: passing the result to fromJson gives one with no slug and all
// three flags false, whatever they were before.
QJsonObject MarketingProfile::toJson() const
{
    return QJsonObject{{QStringLiteral("display_name"), displayName},
                       {QStringLiteral("category"), category},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("address"), address},
                       {QStringLiteral("phone"), phone},
                       {QStringLiteral("whatsapp_number"), whatsappNumber},
                       {QStringLiteral("business_hours"), businessHours},
                       {QStringLiteral("logo_url"), logoUrl},
                       {QStringLiteral("cover_image_url"), coverImageUrl},
                       {QStringLiteral("city"), city},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("country"), country}};
}

SocialAccount SocialAccount::fromJson(const QJsonObject &json)
{
    SocialAccount a;
    a.id = string(json, {"id"});
    a.platform = string(json, {"platform"});
    a.handleOrUrl = string(json, {"handle_or_url"});
    a.isConnected = marketingFlag(json, "is_connected", false);
    return a;
}

StorefrontProductModel StorefrontProductModel::fromJson(const QJsonObject &json)
{
    StorefrontProductModel p;
    p.id = string(json, {"id"});
    p.name = string(json, {"name"});
    p.category = string(json, {"category"});
    p.description = string(json, {"description"});
    p.photoUrl = string(json, {"photo_url"});
    p.availability = string(json, {"availability"}, p.availability);
    p.price = number(json, {"price"});
    // A product that does not say is public, the opposite of the profile, whose flag falls back to
    // false.
    p.isPublic = marketingFlag(json, "is_public", true);
    // A whole number only: a fraction fails the read. (Qt's JSON reader
    // keeps 2.0 as the integer 2, so that one reads as 2.)
    p.displayOrder = exactInteger(json, {"display_order"});
    return p;
}

// The caller has to keep the id and say by other means which product is meant. Availability goes
// out as it stands, without a check against the three known texts.
QJsonObject StorefrontProductModel::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("category"), category},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("photo_url"), photoUrl},
                       {QStringLiteral("availability"), availability},
                       {QStringLiteral("price"), price},
                       {QStringLiteral("is_public"), isPublic},
                       {QStringLiteral("display_order"), displayOrder}};
}

MarketingTemplateModel MarketingTemplateModel::fromJson(const QJsonObject &json)
{
    MarketingTemplateModel t;
    t.id = string(json, {"id"});
    t.name = string(json, {"name"});
    // A template with no category counts as "custom", the struct's initial value.
    t.category = string(json, {"category"}, t.category);
    t.body = string(json, {"body"});
    t.isSystem = marketingFlag(json, "is_system", false);
    return t;
}

MarketingPostModel MarketingPostModel::fromJson(const QJsonObject &json)
{
    MarketingPostModel p;
    p.id = string(json, {"id"});
    // These two stay optional, so a post made without a template or campaign holds no value there
    // instead of an empty text.
    p.templateId = optString(json, {"template_id"});
    p.campaignId = optString(json, {"campaign_id"});
    p.content = string(json, {"content"});
    p.imageUrl = string(json, {"image_url"});
    p.videoUrl = string(json, {"video_url"});
    p.status = string(json, {"status"}, p.status);
    p.aiGenerated = marketingFlag(json, "ai_generated", false);
    p.sharedTo = stringList(json, {"shared_to"});
    p.createdAt = marketingTimeOrNow(json, "created_at");
    return p;
}

MarketingCalendarEntry MarketingCalendarEntry::fromJson(const QJsonObject &json)
{
    MarketingCalendarEntry e;
    e.id = string(json, {"id"});
    e.suggestionType = string(json, {"suggestion_type"}, e.suggestionType);
    e.suggestionText = string(json, {"suggestion_text"});
    e.date = marketingTimeOrNow(json, "date");
    e.completed = marketingFlag(json, "completed", false);
    e.linkedPostId = optString(json, {"linked_post_id"});
    return e;
}

MarketingStats MarketingStats::fromJson(const QJsonObject &json)
{
    MarketingStats s;
    // The figures use integer, not the exactInteger of the display order, so a fraction loses its
    // decimals here where it would fail a product.
    s.pageViews = integer(json, {"page_views"});
    s.whatsappClicks = integer(json, {"whatsapp_clicks"});
    s.phoneClicks = integer(json, {"phone_clicks"});
    s.leads7d = integer(json, {"leads_7d"});
    s.leadsNew = integer(json, {"leads_new"});
    return s;
}

Lead Lead::fromJson(const QJsonObject &json)
{
    Lead l;
    // Any value: a list or a map as its compact JSON text.
    const QJsonValue id = json.value(QLatin1String("id"));
    // QJsonDocument can hold only an array or an object at its top, so these two kinds are written
    // out here and plain values are left to textOf. An id of [1, 2] becomes the text "[1,2]".
    if (id.isArray())
        l.id = QString::fromUtf8(QJsonDocument(id.toArray()).toJson(QJsonDocument::Compact));
    else if (id.isObject())
        l.id = QString::fromUtf8(QJsonDocument(id.toObject()).toJson(QJsonDocument::Compact));
    else
        l.id = textOf(json, {"id"});
    l.name = string(json, {"name"});
    l.phone = string(json, {"phone"});
    l.message = string(json, {"message"});
    l.productInterest = string(json, {"product_interest"});
    l.status = string(json, {"status"}, l.status);
    l.createdAt = marketingTimeOrNow(json, "created_at");
    return l;
}

MarketingServiceRequestModel MarketingServiceRequestModel::fromJson(const QJsonObject &json)
{
    MarketingServiceRequestModel r;
    r.id = string(json, {"id"});
    r.status = string(json, {"status"}, r.status);
    r.notes = string(json, {"notes"});
    r.paymentStatus = string(json, {"payment_status"}, r.paymentStatus);
    r.assignedStaffName = string(json, {"assigned_staff_name"});
    r.createdAt = marketingTimeOrNow(json, "created_at");
    // Read with marketingTime and not marketingTimeOrNow: a request that is still open must keep
    // no completion date, where the other helper would make it look finished just now.
    r.completionDate = marketingTime(json, "completion_date");
    return r;
}
