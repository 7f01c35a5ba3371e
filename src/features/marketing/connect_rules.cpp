/*
 * Turns listing objects from the service into the values a card shows, and holds the fixed tables
 * of categories and starter questions. listingView() reads the fields by key, treats a value of
 * the wrong kind as missing and picks the style through the category table. The tables are built
 * on first use and stay constant, so the references handed out remain valid and no other state is
 * kept between calls.
 */
#include "features/marketing/connect_rules.h"

#include "features/marketing/marketing_style.h"

#include <QJsonValue>

namespace connectrules {

namespace {

QString textOfListing(const QJsonObject &listing, const char *key)
{
    // A missing key yields an undefined value, which is no string either, so absent, null and
    // numeric fields all come out as an empty string.
    const QJsonValue v = listing.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

} // namespace

const QList<Category> &categories()
{
    static const QList<Category> list{
        {"Pharmacy", {"💊", 0xFF16A34A}},
        {"Grocery & Supermarket", {"🛒", 0xFFEA580C}},
        {"Restaurant & Food", {"🍴", 0xFFDC2626}},
        {"Fashion & Tailoring", {"👗", 0xFFDB2777}},
        {"Electronics & Gadgets", {"💻", 0xFF2563EB}},
        {"Hardware & Building Materials", {"🔨", 0xFF78716C}},
        {"Automotive & Fuel", {"⛽", 0xFF0891B2}},
        {"Beauty & Wellness", {"🌸", 0xFFC026D3}},
        {"Home & Repair Services", {"🧰", 0xFF7C3AED}},
        {"Professional & Personal Services", {"💼", 0xFF0D9488}},
        {"Other", {"🔷", 0xFF64748B}},
    };
    return list;
}

CategoryStyle styleForCategory(const QString &category)
{
    for (const Category &c : categories()) {
        // The match is exact and case-sensitive: "Pharmacy" gets its own style, while "pharmacy"
        // or an empty name runs through the whole list and ends at the storefront.
        if (c.name == category)
            return c.style;
    }
    return {QStringLiteral("🏪"), marketingStyle::indigo};
}

QStringList ListingView::actions() const
{
    QStringList list;
    if (!phone.isEmpty())
        list << QStringLiteral("call");
    if (!whatsapp.isEmpty())
        list << QStringLiteral("whatsapp");
    if (!website.isEmpty())
        list << QStringLiteral("website");
    return list;
}

QString ListingView::whatsappMessage() const
{
    return QStringLiteral("Hi ") + name + QStringLiteral(", I found you on Tovra Connect.");
}

ListingView listingView(const QJsonObject &listing)
{
    ListingView v;
    v.name = textOfListing(listing, "name");
    const QString category = textOfListing(listing, "category");
    const QString tag = textOfListing(listing, "trade_tag");
    v.categoryLine = tag.isEmpty() ? category : category + QStringLiteral(" · ") + tag;
    v.city = textOfListing(listing, "city");
    const QJsonValue distance = listing.value(QLatin1String("distance_km"));
    // Whole JSON numbers count as doubles too: 2.44 becomes "2.4 km" and 3 becomes "3.0 km".
    // Without a number the optional stays unset, which is distinct from "0.0 km".
    if (distance.isDouble())
        v.distance = QString::number(distance.toDouble(), 'f', 1) + QStringLiteral(" km");
    v.claimed = listing.value(QLatin1String("is_claimed")) == QJsonValue(true);
    v.verified = listing.value(QLatin1String("is_verified")) == QJsonValue(true);
    v.phone = textOfListing(listing, "phone");
    v.whatsapp = textOfListing(listing, "whatsapp_number");
    v.website = textOfListing(listing, "website");
    v.photoUrl = textOfListing(listing, "photo_url");
    // Looked up by the bare category, since categoryLine may carry the trade tag and would then
    // match no entry.
    v.style = styleForCategory(category);
    return v;
}

QString foundLine(int count)
{
    return QString::number(count) + QStringLiteral(" found nearby");
}

QList<QJsonObject> chatRequestMessages(const QList<ChatMessage> &conversation)
{
    QList<QJsonObject> messages;
    for (const ChatMessage &m : conversation)
        messages.append({{QStringLiteral("role"), m.role}, {QStringLiteral("content"), m.content}});
    return messages;
}

const QList<std::pair<QString, QString>> &starterQuestions()
{
    static const QList<std::pair<QString, QString>> list{{"💊", "Pharmacy near me"},
                                                         {"🍴", "Where can I eat?"},
                                                         {"💻", "Fix my phone"},
                                                         {"🌸", "Salon or barber"}};
    return list;
}

} // namespace connectrules
