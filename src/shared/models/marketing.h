#pragma once

// The marketing service's data as the application sees it: values read from
// one object of a reply each, never stored locally. Readers are strict: a
// value of the wrong kind fails the read with ReadError (and with it the
// whole reply); a missing or null key takes its default. Numbers take
// integers and reals; whole-number fields keep the whole part. Times read
// ISO-8601 text; empty or unreadable text is the moment of reading.

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The business's marketing profile, one per business.
struct MarketingProfile
{
    QString displayName;
    QString category = QStringLiteral("other");
    QString description;
    QString address;
    QString phone;
    QString whatsappNumber;
    QString businessHours;
    QString logoUrl;
    QString coverImageUrl;
    QString city;
    QString state;
    QString country = QStringLiteral("Nigeria");
    std::optional<QString> publicSlug;
    bool isPublic = false;
    bool isVerified = false;
    bool isFeatured = false;

    static MarketingProfile fromJson(const QJsonObject &json);
    // The twelve text keys; the slug and the flags are the service's own.
    QJsonObject toJson() const;
    friend bool operator==(const MarketingProfile &, const MarketingProfile &) = default;
};

// One social presence of the business (facebook, instagram, tiktok, whatsapp).
struct SocialAccount
{
    QString id;
    QString platform;
    QString handleOrUrl;
    bool isConnected = false;

    static SocialAccount fromJson(const QJsonObject &json);
    friend bool operator==(const SocialAccount &, const SocialAccount &) = default;
};

// One product of the public storefront, independent of the stock records.
struct StorefrontProductModel
{
    static inline const QString available = QStringLiteral("available");
    static inline const QString limited = QStringLiteral("limited");
    static inline const QString outOfStock = QStringLiteral("out_of_stock");

    QString id;
    QString name;
    QString category;
    QString description;
    QString photoUrl;
    QString availability = available;
    double price = 0; // naira
    bool isPublic = true;
    qint64 displayOrder = 0; // a whole number; a fraction fails the read

    static StorefrontProductModel fromJson(const QJsonObject &json);
    // Everything but the id.
    QJsonObject toJson() const;
    friend bool operator==(const StorefrontProductModel &, const StorefrontProductModel &) = default;
};

// A caption template with the placeholders {business_name}, {product_name},
// {discount_percent} and {festival_name}.
struct MarketingTemplateModel
{
    QString id;
    QString name;
    QString category = QStringLiteral("custom");
    QString body;
    bool isSystem = false;

    static MarketingTemplateModel fromJson(const QJsonObject &json);
    friend bool operator==(const MarketingTemplateModel &, const MarketingTemplateModel &) = default;
};

// A post recorded on the service.
struct MarketingPostModel
{
    QString id;
    std::optional<QString> templateId;
    std::optional<QString> campaignId;
    QString content;
    QString imageUrl;
    QString videoUrl;
    QString status = QStringLiteral("draft");
    bool aiGenerated = false;
    QStringList sharedTo;
    DateTime createdAt;

    static MarketingPostModel fromJson(const QJsonObject &json);
    friend bool operator==(const MarketingPostModel &, const MarketingPostModel &) = default;
};

// One suggestion of the weekly posting plan.
struct MarketingCalendarEntry
{
    QString id;
    QString suggestionType = QStringLiteral("custom");
    QString suggestionText;
    DateTime date;
    bool completed = false;
    std::optional<QString> linkedPostId;

    static MarketingCalendarEntry fromJson(const QJsonObject &json);
    friend bool operator==(const MarketingCalendarEntry &, const MarketingCalendarEntry &) = default;
};

// The business page's figures of the last seven days.
struct MarketingStats
{
    qint64 pageViews = 0;
    qint64 whatsappClicks = 0;
    qint64 phoneClicks = 0;
    qint64 leads7d = 0;
    qint64 leadsNew = 0;

    static MarketingStats fromJson(const QJsonObject &json);
    friend bool operator==(const MarketingStats &, const MarketingStats &) = default;
};

// A person who wrote through the contact form of the public page.
struct Lead
{
    static inline const QString statusNew = QStringLiteral("new");

    QString id; // any value, as its text (42 gives "42")
    QString name;
    QString phone;
    QString message;
    QString productInterest;
    QString status = statusNew;
    DateTime createdAt;

    static Lead fromJson(const QJsonObject &json);
    friend bool operator==(const Lead &, const Lead &) = default;
};

// A request for help from the service's team.
struct MarketingServiceRequestModel
{
    QString id;
    QString status = QStringLiteral("pending");
    QString notes;
    QString paymentStatus = QStringLiteral("unpaid");
    QString assignedStaffName;
    DateTime createdAt;
    std::optional<DateTime> completionDate; // none when empty or unreadable

    static MarketingServiceRequestModel fromJson(const QJsonObject &json);
    friend bool operator==(const MarketingServiceRequestModel &, const MarketingServiceRequestModel &) = default;
};
