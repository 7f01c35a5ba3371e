/*
 * Gives the fake service ready answers for the marketing and discovery screens. Single answers are
 * set as objects and lists as collections, each under the path it is asked for, and lambdas shape
 * the rows of the longer lists. Nothing is calculated between them: the score, the lead counts and
 * the best seller's name are written out to agree with the other records, so a change to one may
 * call for a change to another. Dates are counted from the moment of seeding.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The online side of the demo shop: a marketing profile with a public page,
// two social accounts, caption templates in every category, this week's
// posting plan, leads in each status, the page's figures and readiness,
// storefront products, a setup request, and businesses near Lagos for the
// marketplace search and its chat.
void seedDemoMarketing(FakeService &service, const QString &ownerId)
{
    (void)ownerId;
    const DateTime now = nowLocal();
    service.setObject(QStringLiteral("/api/marketing/profile/"),
                      {{"display_name", "Demo Shop"},
                       {"category", "supermarket"},
                       {"description", "Groceries, drinks and household goods at fair prices."},
                       {"address", "12 Allen Avenue, Ikeja"},
                       {"phone", "08012345678"},
                       {"whatsapp_number", "08012345678"},
                       {"business_hours", "Mon–Sat 8am–8pm"},
                       {"city", "Lagos"},
                       {"public_slug", "demo-shop"},
                       {"is_public", true}});
    // The second account has no is_connected key, so readers also meet an account where it is
    // absent.
    service.setCollection(QStringLiteral("/api/marketing/social-accounts/"),
                          {{{"id", "demo-social-1"}, {"platform", "facebook"},
                            {"handle_or_url", "https://facebook.com/demoshop"}, {"is_connected", true}},
                           {{"id", "demo-social-2"}, {"platform", "whatsapp"}, {"handle_or_url", "08012345678"}}});
    // Four of the six points are met, and 4 / 6 rounds to 67 percent. Changing a point means
    // changing the score as well.
    service.setObject(QStringLiteral("/api/marketing/readiness-score/"),
                      {{"score", 67},
                       {"breakdown", QJsonObject{{"business_info_complete", true}, {"logo_uploaded", false},
                                                 {"whatsapp_connected", true}, {"facebook_page", true},
                                                 {"products_available", true}, {"promotional_post_created", false}}}});
    // The lead figures describe the leads set below: four within the last seven days, two of them
    // still "new".
    service.setObject(QStringLiteral("/api/marketing/stats/"),
                      {{"page_views", 148}, {"whatsapp_clicks", 23}, {"phone_clicks", 9}, {"leads_7d", 4},
                       {"leads_new", 2}});
    // The best seller is one object, while low stock is a list of objects. The best seller's name
    // returns in a calendar entry below.
    service.setObject(QStringLiteral("/api/marketing/business-context/"),
                      {{"best_seller", QJsonObject{{"name", "Indomie Noodles"}, {"qty", 84}}},
                       {"low_stock_items", QJsonArray{QJsonObject{{"name", "Peak Milk"}}}}});
    service.setObject(QStringLiteral("/api/marketing/ai-usage/"), {{"images_used", 3}, {"images_limit", 10}});

    // Plain literals are read as UTF-8 when they become JSON text, which keeps the emoji whole.
    // Every template made here is marked as a system one.
    const auto tmpl = [](const char *id, const char *name, const char *category, const char *body) {
        return QJsonObject{{"id", id}, {"name", name}, {"category", category}, {"body", body}, {"is_system", true}};
    };
    // The names in braces are stored as they stand, to be filled in by whoever uses the template.
    // The rows differ in what they need: the last uses only the business name, the festive one
    // also a festival and a discount.
    service.setCollection(
        QStringLiteral("/api/marketing/templates/"),
        {tmpl("demo-tpl-1", "Just arrived", "new_product",
              "🆕 Just in at {business_name}: {product_name}! Come and get yours while it's fresh."),
         tmpl("demo-tpl-2", "Price drop", "discount",
              "🏷️ {discount_percent}% off {product_name} at {business_name} this week only!"),
         tmpl("demo-tpl-3", "Back in stock", "restock", "📦 {product_name} is back in stock at {business_name}."),
         tmpl("demo-tpl-4", "Festive greetings", "festival",
              "🎉 Happy {festival_name} from all of us at {business_name}! Enjoy {discount_percent}% off {product_name}."),
         tmpl("demo-tpl-5", "Weekend special", "weekend",
              "🌤️ Weekend special at {business_name}: {product_name} at a price you'll love."),
         tmpl("demo-tpl-6", "Thank you", "appreciation",
              "🙏 Thank you for shopping with {business_name}. We appreciate you!")});

    // Here day counts forward from today, the opposite of daysAgo in the leads, and only the date
    // is kept, without a time.
    const auto entry = [&](const char *id, const char *type, const char *text, int day, bool done) {
        return QJsonObject{{"id", id}, {"suggestion_type", type}, {"suggestion_text", text},
                           {"date", now.addDays(day).toIsoDate()}, {"completed", done}};
    };
    // The rows are not in order of date: they lie 3, 0 and 5 days ahead. Seeded on a Friday, the
    // last falls in the following week.
    service.setCollection(
        QStringLiteral("/api/marketing/calendar/"),
        {entry("demo-cal-2", "promo", "Run a weekend offer on drinks.", 3, false),
         entry("demo-cal-1", "best_seller", "Post a photo of Indomie Noodles, your best seller this month.", 0, true),
         entry("demo-cal-3", "appreciation", "Thank your regular customers by name.", 5, false)});

    // An empty interest or message is sent as an empty text with its key present, unlike the empty
    // fields of a place further down.
    const auto lead = [&](const char *id, const char *name, const char *phone, const char *status, const char *interest,
                          const char *message, int daysAgo) {
        return QJsonObject{{"id", id},         {"name", name},         {"phone", phone},
                           {"status", status}, {"product_interest", interest}, {"message", message},
                           {"created_at", now.addDays(-daysAgo).toIso()}};
    };
    // Ages of 0, 1, 3 and 6 days keep all four leads within the seven days that the page's figures
    // count. An older lead, or another status, would put those figures out.
    service.setCollection(
        QStringLiteral("/api/marketing/leads/"),
        {lead("demo-lead-1", "Chidi Okafor", "0803 555 1212", "new", "Rice 50kg", "Do you deliver to Ikeja GRA?", 0),
         lead("demo-lead-2", "Amaka Eze", "0816 222 3434", "new", "", "What time do you open on Sunday?", 1),
         lead("demo-lead-3", "Tunde Bello", "0705 777 8899", "contacted", "Peak Milk", "", 3),
         lead("demo-lead-4", "Ngozi Obi", "0909 121 3141", "converted", "", "", 6)});

    // One product for each availability used here, and the one out of stock is also the one not
    // public, so a public list should show two of the three.
    service.setCollection(
        QStringLiteral("/api/discover/products/"),
        {{{"id", "demo-sf-1"}, {"name", "Indomie Noodles (carton)"}, {"category", "Food"}, {"price", 9800},
          {"availability", "available"}, {"is_public", true}, {"display_order", 1}},
         {{"id", "demo-sf-2"}, {"name", "Peak Milk 400g"}, {"category", "Drinks"}, {"price", 2750},
          {"availability", "limited"}, {"is_public", true}, {"display_order", 2}},
         {{"id", "demo-sf-3"}, {"name", "Golden Penny Semovita 2kg"}, {"category", "Food"}, {"price", 3600},
          {"availability", "out_of_stock"}, {"is_public", false}, {"display_order", 3}}});
    // A request already under way, with a staff member assigned.
    service.setCollection(QStringLiteral("/api/marketing/service-requests/"),
                          {{{"id", "demo-req-1"}, {"status", "in_progress"},
                            {"notes", "Please set up our Instagram page and first three posts."},
                            {"assigned_staff_name", "Tola"}, {"created_at", now.addDays(-4).toIso()}}});

    // Most parameters are texts of the same type, so two swapped arguments still compile; keep to
    // the order of name, category, tag, city, then after the distance phone, WhatsApp number and
    // website.
    const auto place = [](const char *name, const char *category, const char *tag, const char *city, double km,
                          const char *phone, const char *whatsapp, const char *website, bool claimed, bool verified) {
        QJsonObject o{{"name", name}, {"category", category}, {"city", city}, {"distance_km", km},
                      {"is_claimed", claimed}, {"is_verified", verified}};
        // An empty text leaves its key out, so the result reads as a business that never gave that
        // detail. The texts must not be null, as their first character is read.
        if (*tag)
            o.insert("trade_tag", tag);
        if (*phone)
            o.insert("phone", phone);
        if (*whatsapp)
            o.insert("whatsapp_number", whatsapp);
        if (*website)
            o.insert("website", website);
        return o;
    };
    // The places run from nearest to farthest, and 1.46 and 2.36 have a second decimal for the
    // display to deal with. Between them they cover every mix of claimed and verified, and of
    // contacts: both numbers, only WhatsApp or only a phone.
    service.setCollection(
        QStringLiteral("/api/discover/search/"),
        {place("HealthPlus Pharmacy", "Pharmacy", "24 hours", "Ikeja", 0.8, "08031234567", "08031234567",
               "https://healthplus.example", true, true),
         place("Mama Put Kitchen", "Restaurant & Food", "Local dishes", "Ikeja", 1.46, "08025550000", "08025550000", "",
               false, true),
         place("Gadget Fix Hub", "Electronics & Gadgets", "Phone repair", "Computer Village", 2.36, "", "08097771111",
               "", true, false),
         place("Sharp Cuts Barbers", "Beauty & Wellness", "Barber", "Allen", 3.1, "07012223333", "", "", false, false),
         place("Adire Tailoring", "Fashion & Tailoring", "", "Opebi", 4.7, "", "08123334444", "", false, false)});
}
