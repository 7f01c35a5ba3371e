/*
 * Checks how the marketing records are read from JSON and, for two of them, written back. Each
 * test feeds a small object to a record's fromJson and compares the fields, or expects a ReadError
 * when a value has the wrong type. Data-driven tests split into a _data function that fills rows
 * and a function of the same name that runs once for each row. A fixed clock is set before and
 * cleared after each run, because missing or unreadable dates in some records fall back to the
 * current time.
 */
#include "shared/models/json_read.h"
#include "shared/models/marketing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

namespace {

// Stands in for the current time, so a date that falls back to the clock can be compared exactly.
const DateTime fixedNow = DateTime::fromLocal(2025, 6, 1, 10, 30);

// Malformed text gives a null document and so an empty object, not an error. A typo in a literal
// would therefore test the defaults instead of the intended fields.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

using Reader = std::function<void(const QJsonObject &)>;

// Lets the data rows name a record type by text. An unknown name gives an empty std::function, and
// calling that throws std::bad_function_call, which the ReadError check does not accept. The
// lambdas drop the record because only the throwing matters.
Reader readerOf(const QString &record)
{
    static const QHash<QString, Reader> readers{
        {"profile", [](const QJsonObject &o) { MarketingProfile::fromJson(o); }},
        {"social", [](const QJsonObject &o) { SocialAccount::fromJson(o); }},
        {"product", [](const QJsonObject &o) { StorefrontProductModel::fromJson(o); }},
        {"template", [](const QJsonObject &o) { MarketingTemplateModel::fromJson(o); }},
        {"post", [](const QJsonObject &o) { MarketingPostModel::fromJson(o); }},
        {"calendar", [](const QJsonObject &o) { MarketingCalendarEntry::fromJson(o); }},
        {"stats", [](const QJsonObject &o) { MarketingStats::fromJson(o); }},
        {"lead", [](const QJsonObject &o) { Lead::fromJson(o); }},
        {"request", [](const QJsonObject &o) { MarketingServiceRequestModel::fromJson(o); }},
    };
    return readers.value(record);
}

} // namespace

class TestMarketingRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls init and cleanup around each test function and each data row, so no test sees a
    // clock left by another.
    void init() { setClockForTesting([] { return fixedNow; }); }
    void cleanup() { setClockForTesting(nullptr); }

    void emptyObjectsGiveDefaults()
    {
        const MarketingProfile p = MarketingProfile::fromJson({});
        QCOMPARE(p.category, QStringLiteral("other"));
        QCOMPARE(p.country, QStringLiteral("Nigeria"));
        QVERIFY(!p.publicSlug);
        QVERIFY(!p.isPublic && !p.isVerified && !p.isFeatured);
        QVERIFY(p.displayName.isEmpty() && p.logoUrl.isEmpty() && p.city.isEmpty());

        const StorefrontProductModel product = StorefrontProductModel::fromJson({});
        // Products are public unless told otherwise, the reverse of the profile default above.
        QVERIFY(product.isPublic);
        QCOMPARE(product.availability, QStringLiteral("available"));

        const Lead lead = Lead::fromJson({});
        QCOMPARE(lead.status, QStringLiteral("new"));
        // With no created_at the reader takes the clock's time, which init fixed.
        QCOMPARE(lead.createdAt, fixedNow);

        const MarketingCalendarEntry entry = MarketingCalendarEntry::fromJson({});
        QVERIFY(!entry.completed);
        QCOMPARE(entry.suggestionType, QStringLiteral("custom"));
        QCOMPARE(entry.date, fixedNow);

        const MarketingServiceRequestModel request = MarketingServiceRequestModel::fromJson({});
        QCOMPARE(request.status, QStringLiteral("pending"));
        QCOMPARE(request.paymentStatus, QStringLiteral("unpaid"));
        QVERIFY(!request.completionDate);

        QCOMPARE(MarketingTemplateModel::fromJson({}).category, QStringLiteral("custom"));
        QCOMPARE(MarketingPostModel::fromJson({}).status, QStringLiteral("draft"));
    }

    void nullIsMissing()
    {
        // The keys are present but hold null, and the results must match those of an empty object
        // rather than raise ReadError.
        const MarketingProfile p = MarketingProfile::fromJson(parsed(R"({"category": null, "public_slug": null,
                                                                         "is_public": null, "country": null})"));
        QCOMPARE(p.category, QStringLiteral("other"));
        QCOMPARE(p.country, QStringLiteral("Nigeria"));
        QVERIFY(!p.publicSlug);
        QVERIFY(!p.isPublic);
    }

    // Each row pairs a record name with an object holding one field of the wrong type, so a
    // failure points at that field's check.
    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::newRow("profile flag as 1") << "profile" << R"({"is_public": 1})";
        QTest::newRow("profile name as number") << "profile" << R"({"display_name": 5})";
        QTest::newRow("social handle as list") << "social" << R"({"handle_or_url": []})";
        QTest::newRow("product price as text") << "product" << R"({"price": "1500"})";
        QTest::newRow("product order as fraction") << "product" << R"({"display_order": 2.5})";
        QTest::newRow("product order as text") << "product" << R"({"display_order": "2"})";
        QTest::newRow("template body as map") << "template" << R"({"body": {}})";
        // The first entry is a valid string, so this passes only if the reader checks the list
        // past its first element.
        QTest::newRow("post shared_to holds a number") << "post" << R"({"shared_to": ["copy_text", 3]})";
        QTest::newRow("post created_at as number") << "post" << R"({"created_at": 17})";
        QTest::newRow("calendar completed as 1") << "calendar" << R"({"completed": 1})";
        QTest::newRow("stats views as text") << "stats" << R"({"page_views": "12"})";
        QTest::newRow("lead name as flag") << "lead" << R"({"name": true})";
        QTest::newRow("request notes as number") << "request" << R"({"notes": 1})";
    }
    void wrongTypesFail()
    {
        QFETCH(QString, record);
        QFETCH(QString, json);
        const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
        // Catches a malformed literal here, before its empty object reaches the reader.
        QVERIFY(!object.isEmpty());
        QVERIFY_THROWS_EXCEPTION(ReadError, readerOf(record)(object));
    }

    void numbers()
    {
        const StorefrontProductModel product =
            StorefrontProductModel::fromJson(parsed(R"({"price": 1500, "display_order": 2})"));
        QCOMPARE(product.price, 1500.0);
        QCOMPARE(product.displayOrder, 2);
        QCOMPARE(StorefrontProductModel::fromJson(parsed(R"({"price": 1499.5})")).price, 1499.5);

        // Stats counts drop the fraction towards zero: 12.9 gives 12 and -3.7 gives -3, where
        // rounding down would give -4. display_order is stricter and refuses 2.5.
        const MarketingStats stats = MarketingStats::fromJson(parsed(R"({"page_views": 12.9, "leads_7d": -3.7})"));
        QCOMPARE(stats.pageViews, 12);
        QCOMPARE(stats.leads7d, -3);
        QCOMPARE(stats.whatsappClicks, 0);
    }

    // The id is turned into text whatever its type here, so 42 becomes "42" and true becomes
    // "true", while a missing id gives empty text.
    void leadIdTakesAnyValue_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::newRow("number") << R"({"id": 42})" << "42";
        QTest::newRow("text") << R"({"id": "ld-7"})" << "ld-7";
        QTest::newRow("flag") << R"({"id": true})" << "true";
        QTest::newRow("missing") << R"({})" << "";
    }
    void leadIdTakesAnyValue()
    {
        QFETCH(QString, json);
        QFETCH(QString, id);
        QCOMPARE(Lead::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()).id, id);
    }

    void times()
    {
        const MarketingCalendarEntry dateOnly =
            MarketingCalendarEntry::fromJson(parsed(R"({"date": "2025-03-05", "completed": true})"));
        QCOMPARE(dateOnly.date, DateTime::fromLocal(2025, 3, 5));
        QVERIFY(dateOnly.completed);
        // An empty or unreadable calendar date falls back to the clock instead of raising
        // ReadError.
        QCOMPARE(MarketingCalendarEntry::fromJson(parsed(R"({"date": ""})")).date, fixedNow);
        QCOMPARE(MarketingCalendarEntry::fromJson(parsed(R"({"date": "next week"})")).date, fixedNow);

        // completion_date is optional, so the same kinds of bad text leave it unset rather than
        // filling in the current time.
        QVERIFY(!MarketingServiceRequestModel::fromJson(parsed(R"({"completion_date": ""})")).completionDate);
        QVERIFY(!MarketingServiceRequestModel::fromJson(parsed(R"({"completion_date": "soon"})")).completionDate);
        QCOMPARE(MarketingServiceRequestModel::fromJson(parsed(R"({"completion_date": "2025-04-01T09:00:00"})"))
                     .completionDate,
                 DateTime::fromLocal(2025, 4, 1, 9));
    }

    void writers()
    {
        MarketingProfile p;
        // The slug and public flag are set on purpose: their absence from the output then shows
        // that toJson leaves them out, not that they were empty.
        p.displayName = QStringLiteral("Ada Stores");
        p.publicSlug = QStringLiteral("ada");
        p.isPublic = true;
        const QJsonObject profile = p.toJson();
        QCOMPARE(profile.keys().size(), 12);
        QCOMPARE(profile.value("display_name").toString(), QStringLiteral("Ada Stores"));
        QCOMPARE(profile.value("country").toString(), QStringLiteral("Nigeria"));
        QVERIFY(!profile.contains("public_slug") && !profile.contains("is_public"));

        const StorefrontProductModel product = StorefrontProductModel::fromJson(
            parsed(R"({"id": "sp-1", "name": "Rice", "price": 1500, "is_public": false, "display_order": 3})"));
        const QJsonObject written = product.toJson();
        // The product was read with an id, yet the writer omits it. Unlike the profile, it does
        // write is_public.
        QVERIFY(!written.contains("id"));
        QCOMPARE(written.value("price").toDouble(), 1500.0);
        QCOMPARE(written.value("is_public").toBool(), false);
        QCOMPARE(written.value("display_order").toInteger(), 3);
        // The written object has no id and still reads back, since the product reader does not
        // require one.
        QCOMPARE(StorefrontProductModel::fromJson(written).name, QStringLiteral("Rice"));
    }

    void postLists()
    {
        const MarketingPostModel post = MarketingPostModel::fromJson(
            parsed(R"({"shared_to": ["copy_text", "saved"], "template_id": "t1", "ai_generated": true})"));
        QCOMPARE(post.sharedTo, QStringList({"copy_text", "saved"}));
        QCOMPARE(post.templateId, QStringLiteral("t1"));
        // campaignId is optional and stays unset when the key is missing.
        QVERIFY(!post.campaignId);
        QVERIFY(post.aiGenerated);
    }
};

// Runs without a GUI application. The Q_OBJECT class is defined in this .cpp, so the moc output
// has to be included after it.
QTEST_GUILESS_MAIN(TestMarketingRecords)
#include "tst_marketing_records.moc"
