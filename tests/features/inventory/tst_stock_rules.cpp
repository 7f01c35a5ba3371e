/*
 * Pins down the rules of stock, expiry, filtering, barcodes, services, the product form,
 * restocking, the stock table and the CSV export. Most tests build records in memory, pass them to
 * the free functions of stockrules, productform and inventoryexport, and compare the result with
 * literal values. Where a product list is involved, the records usually go through an Overview
 * first, whose rows, counts, options and banners are then checked. The clock is fixed to kNow
 * before each test function and data row, which the expected expiry texts and creation times
 * depend on. The last test also writes a file and has a Python process read it back.
 */
#include "features/inventory/inventory_export.h"
#include "features/inventory/product_form_rules.h"
#include "features/inventory/stock_rules.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "support/record_rows.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QDate>

#include <algorithm>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The clock of every status test: 10 March 2025, 14:00.
const char *const kNow = "2025-03-10T14:00:00.000";

// Fields not set here keep the model's defaults, and some tests rely on them: in exportText a
// product without a category exports as "Other" and one without a cost as 0.0.
InventoryItem product(const QString &id, const QString &name, int qty, int lowAlert = 5)
{
    InventoryItem i;
    i.id = id;
    i.bizId = QStringLiteral("biz");
    i.name = name;
    i.unit = QStringLiteral("Piece");
    i.qty = qty;
    i.lowAlert = lowAlert;
    i.sellingPrice = 100;
    return i;
}

// A null expiry gives a batch with no expiry date. The id is built from the item and the date, so
// two batches of one item with the same date would share an id; a test that needs several must set
// the ids itself.
InventoryBatch dated(const QString &itemId, const char *expiry, int qty = 1)
{
    InventoryBatch b;
    b.id = itemId + QStringLiteral("-b-") + QString::fromLatin1(expiry ? expiry : "none");
    b.itemId = itemId;
    b.qty = qty;
    if (expiry)
        b.expiryDate = at(expiry);
    return b;
}

// Callers such as stockLevels pass a temporary list and read the rows in a later statement, so the
// overview has to keep what its rows refer to alive beyond this call.
stockrules::Overview overviewOf(const QList<InventoryItem> &items, const QList<InventoryBatch> &batches = {})
{
    return stockrules::overview(stockrules::stockData(items, batches));
}

// Asks isVisible about one row at a time and keeps the order of the rows, so a comparison with the
// result checks both the filter and the order.
QStringList namesOf(const QList<stockrules::ProductRow> &rows, const stockrules::Filters &filters)
{
    QStringList out;
    for (const stockrules::ProductRow &row : rows) {
        if (stockrules::isVisible(row, filters))
            out << row.item->name;
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared, except init, cleanup and
// the _data slots. A _data slot is tied to its test by name alone, so the two must be renamed
// together.
class TestStockRules : public QObject
{
    Q_OBJECT

private slots:
    // Runs again for each data row, not just once per test function.
    void init() { fixClock(at(kNow)); }
    // Done here rather than at the end of a test because a failed QCOMPARE returns from the test
    // function at once, while cleanup is still called.
    void cleanup() { setClockForTesting(nullptr); }

    void stockLevels_data()
    {
        QTest::addColumn<int>("qty");
        QTest::addColumn<int>("lowAlert");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("status");
        using L = stockrules::StockLevel;
        QTest::newRow("zero is out") << 0 << 5 << int(L::out) << QStringLiteral("🔴 Out of stock");
        QTest::newRow("one under the alert") << 1 << 5 << int(L::low) << QStringLiteral("⚠️ 1 Piece — low");
        // The alert value itself is still low: 5 against an alert of 5 is low, 6 is not.
        QTest::newRow("at the alert") << 5 << 5 << int(L::low) << QStringLiteral("⚠️ 5 Pieces — low");
        QTest::newRow("one above") << 6 << 5 << int(L::inStock) << QStringLiteral("6 Pieces in stock");
        // Out of stock means exactly 0 and low does not include negative numbers, so -2 is
        // reported as in stock. The plural is used for it too; 1 alone takes the singular.
        QTest::newRow("negative") << -2 << 5 << int(L::inStock) << QStringLiteral("-2 Pieces in stock");
        // With the alert at 0, a single piece is already above it and no longer low.
        QTest::newRow("alert 0, one left") << 1 << 0 << int(L::inStock) << QStringLiteral("1 Piece in stock");
    }
    void stockLevels()
    {
        QFETCH(int, qty);
        QFETCH(int, lowAlert);
        QFETCH(int, level);
        QFETCH(QString, status);
        const InventoryItem item = product(QStringLiteral("p"), QStringLiteral("Rice"), qty, lowAlert);
        QCOMPARE(int(stockrules::stockLevel(item)), level);
        // The status text is taken from an overview row, so the row's quantity and unit are
        // checked along with the level.
        const stockrules::Overview o = overviewOf({item});
        QCOMPARE(stockrules::statusText(o.rows.first()), status);
        // The stock table counts the same way.
        QCOMPARE(stockrules::tableSummary({item}),
                 QStringLiteral("1 product · %1 out of stock · %2 low stock")
                     .arg(level == int(stockrules::StockLevel::out))
                     .arg(level == int(stockrules::StockLevel::low)));
    }

    // Whole days are counted on time, not calendar dates; expired is
    // tested first.
    void expiryStatuses_data()
    {
        // One string per batch; an empty string stands for a batch without an expiry date.
        QTest::addColumn<QStringList>("expiries");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mark");
        QTest::newRow("no batch") << QStringList{} << QStringLiteral("OK") << QString();
        QTest::newRow("undated") << QStringList{QString()} << QStringLiteral("OK") << QString();
        // Midnight of 10 March lies 14 hours before the fixed clock, so a product dated today has
        // already expired.
        QTest::newRow("dated today") << QStringList{QStringLiteral("2025-03-10T00:00:00.000")}
                                     << QStringLiteral("Expired") << QStringLiteral("Expired");
        QTest::newRow("yesterday") << QStringList{QStringLiteral("2025-03-09T00:00:00.000")}
                                   << QStringLiteral("Expired") << QStringLiteral("Expired");
        // From 10 March 14:00 to 11 March 00:00 is 10 hours, which is 0 whole days but not yet
        // past.
        QTest::newRow("tomorrow is 0 whole days") << QStringList{QStringLiteral("2025-03-11T00:00:00.000")}
                                                  << QStringLiteral("Expiring") << QStringLiteral("Expires in 0d");
        // The distance is 7 days and 10 hours. It is cut down to 7, the last value that still
        // counts as expiring.
        QTest::newRow("eight days on is 7 whole days") << QStringList{QStringLiteral("2025-03-18T00:00:00.000")}
                                                       << QStringLiteral("Expiring") << QStringLiteral("Expires in 7d");
        // At 8 days and 10 hours the whole-day count is 8, which is outside the window, so there
        // is neither a status nor a mark.
        QTest::newRow("nine days on") << QStringList{QStringLiteral("2025-03-19T00:00:00.000")} << QStringLiteral("OK")
                                      << QString();
        // The batch of 13 March is 2 days and 10 hours away and the one of 16 March 5 days and 10
        // hours. The nearer one sets the mark, wherever it stands in the list, and the undated
        // batch has no say.
        QTest::newRow("soonest of two") << QStringList{QStringLiteral("2025-03-16T00:00:00.000"),
                                                       QStringLiteral("2025-03-13T00:00:00.000"), QString()}
                                        << QStringLiteral("Expiring") << QStringLiteral("Expires in 2d");
        QTest::newRow("expired wins") << QStringList{QStringLiteral("2025-03-13T00:00:00.000"),
                                                     QStringLiteral("2025-03-01T00:00:00.000")}
                                      << QStringLiteral("Expired") << QStringLiteral("Expired");
    }
    void expiryStatuses()
    {
        QFETCH(QStringList, expiries);
        QFETCH(QString, status);
        QFETCH(QString, mark);
        QList<InventoryBatch> batches;
        int n = 0;
        for (const QString &expiry : expiries) {
            // Starts undated because dated() would give each of these batches the same id; the id
            // and the date are filled in per batch.
            InventoryBatch b = dated(QStringLiteral("p"), nullptr);
            b.id = QStringLiteral("b%1").arg(++n);
            if (!expiry.isEmpty())
                b.expiryDate = *DateTime::parse(expiry);
            batches << b;
        }
        // The same batches are judged twice, directly here and through the overview below, so the
        // two paths cannot drift apart unnoticed.
        QCOMPARE(stockrules::expiryStatusName(stockrules::expiryStatus(batches)), status);
        const stockrules::Overview o = overviewOf({product(QStringLiteral("p"), QStringLiteral("Syrup"), 20)}, batches);
        QCOMPARE(stockrules::expiryMark(o.rows.first()), mark);
        // One dated batch is enough for expiry data, even when its date is too far off to matter,
        // as in the "nine days on" row.
        QCOMPARE(o.expiryData, std::any_of(expiries.begin(), expiries.end(), [](const QString &e) { return !e.isEmpty(); }));
        // The counts are of products, not batches, and expired excludes expiring: the "expired
        // wins" row has one batch of each kind and gives 1 and 0.
        QCOMPARE(o.expired, int(status == QStringLiteral("Expired")));
        QCOMPARE(o.expiring, int(status == QStringLiteral("Expiring")));
    }

    void bannersNameTheFirstThree()
    {
        QList<InventoryItem> items;
        // The id equals the name here, which lets the batch further down refer to "Bee" directly.
        for (const char *name : {"Ant", "Bee", "Cat", "Dog"})
            items << product(QString::fromLatin1(name), QString::fromLatin1(name), 0);
        items << product(QStringLiteral("low"), QStringLiteral("Eel"), 2);
        items << product(QStringLiteral("raw"), QStringLiteral("Flour"), 0);
        // At quantity 0 the flour would raise the out count from 4 to 5 if raw materials were
        // included.
        items.last().isRawMaterial = true;
        // Bee's batch is past and Eel's is 1 day and 10 hours away, so both kinds of expiry
        // compete for the one expiry banner.
        QList<InventoryBatch> batches{dated(QStringLiteral("Bee"), "2025-03-01T00:00:00.000"),
                                      dated(QStringLiteral("low"), "2025-03-12T00:00:00.000")};
        stockrules::Overview o = overviewOf(items, batches);
        QCOMPARE(o.rows.size(), 5); // the raw material is no product
        QCOMPARE(o.out, 4);
        QCOMPARE(o.low, 1);
        QVERIFY(o.stockBanner && o.stockBanner->critical);
        // Dog, the fourth product that is out, is dropped without a trailing count. Eel is not
        // named either, because the low banner gives way as soon as something is out.
        QCOMPARE(o.stockBanner->text, QStringLiteral("🔴 Out of stock: Ant, Bee, Cat"));
        QVERIFY(o.expiryBanner && o.expiryBanner->critical);
        // Eel's batch is expiring but goes unmentioned while anything has expired.
        QCOMPARE(o.expiryBanner->text, QStringLiteral("⏰ Expired: Bee"));

        // Nothing out: the low banner with quantities; nothing expired: the
        // expiring one.
        items = {product(QStringLiteral("a"), QStringLiteral("Eel"), 2), product(QStringLiteral("b"), QStringLiteral("Fig"), 5),
                 product(QStringLiteral("c"), QStringLiteral("Gum"), 9)};
        o = overviewOf(items, {dated(QStringLiteral("c"), "2025-03-12T00:00:00.000")});
        QVERIFY(o.stockBanner && !o.stockBanner->critical);
        // Fig stands exactly at its alert of 5 and is therefore listed, while Gum with 9 is not.
        QCOMPARE(o.stockBanner->text, QStringLiteral("⚠️ Running low: Eel (2), Fig (5)"));
        QVERIFY(o.expiryBanner && !o.expiryBanner->critical);
        QCOMPARE(o.expiryBanner->text, QStringLiteral("⏳ Expiring soon: Gum"));

        // Enough stock and no batches leave both banners unset rather than set with an empty text.
        o = overviewOf({product(QStringLiteral("c"), QStringLiteral("Gum"), 9)});
        QVERIFY(!o.stockBanner);
        QVERIFY(!o.expiryBanner);
    }

    // Options in first-seen order; an empty category counts, empty sizes
    // and colours do not; the pill shows for expiry data alone.
    void optionsAndChipRow()
    {
        QList<InventoryItem> items{product(QStringLiteral("a"), QStringLiteral("Shirt"), 9),
                                   product(QStringLiteral("b"), QStringLiteral("Cap"), 9),
                                   product(QStringLiteral("c"), QStringLiteral("Sock"), 9)};
        // Replaces the model's default category by an empty one. The three equal empty categories
        // then collapse into the single empty option after "All".
        for (InventoryItem &item : items)
            item.category = QString();
        stockrules::Overview o = overviewOf(items);
        QCOMPARE(o.categories, (QStringList{QStringLiteral("All"), QString()}));
        QVERIFY(o.showsChipRow());
        QVERIFY(!o.showsFilterPill());

        items[0].category = QStringLiteral("Tops");
        items[1].category = QStringLiteral("Hats");
        items[2].category = QStringLiteral("Tops");
        items[0].size = QStringLiteral("M");
        items[2].size = QStringLiteral("L");
        items[1].color = QStringLiteral("Red");
        o = overviewOf(items);
        QCOMPARE(o.categories, (QStringList{QStringLiteral("All"), QStringLiteral("Tops"), QStringLiteral("Hats")}));
        // The cap has no size and adds no option, and the shirt and the sock have no colour, so
        // neither list gets an empty entry.
        QCOMPARE(o.sizes, (QStringList{QStringLiteral("All"), QStringLiteral("M"), QStringLiteral("L")}));
        QCOMPARE(o.colors, (QStringList{QStringLiteral("All"), QStringLiteral("Red")}));
        // No batches were passed, so the sizes and colours alone bring up the pill here.
        QVERIFY(o.showsFilterPill());

        // Any product gives a category option (its own, empty or not);
        // without products the row shows only for expiry data.
        QVERIFY(!overviewOf({}).showsChipRow());
        // The batch belongs to no product in the list and expires far beyond the window, yet it
        // still counts as expiry data. That shows the flag is taken from the batches and not from
        // the product rows.
        o = overviewOf({}, {dated(QStringLiteral("other"), "2026-01-01T00:00:00.000")});
        QVERIFY(o.showsFilterPill());
        QVERIFY(o.showsChipRow());
    }

    void visibleProducts()
    {
        QList<InventoryItem> items{product(QStringLiteral("a"), QStringLiteral("Rice 5kg"), 9),
                                   product(QStringLiteral("b"), QStringLiteral("Basmati RICE"), 0),
                                   product(QStringLiteral("c"), QStringLiteral("Beans"), 9),
                                   product(QStringLiteral("d"), QStringLiteral("Oil"), 9)};
        items[0].category = QStringLiteral("Grains");
        items[1].category = QStringLiteral("Grains");
        items[2].category = QStringLiteral("ric");     // a category is not searched
        items[3].barcode = QStringLiteral("ric1234"); // nor a barcode
        items[0].size = QStringLiteral("5kg");
        // The batch of 12 March is 1 day and 10 hours away and makes product "b" the one expiring
        // row.
        const stockrules::Overview o = overviewOf(items, {dated(QStringLiteral("b"), "2025-03-12T00:00:00.000")});

        stockrules::Filters f;
        f.search = QStringLiteral("ric");
        QCOMPARE(namesOf(o.rows, f), (QStringList{QStringLiteral("Rice 5kg"), QStringLiteral("Basmati RICE")}));
        // The space is searched for like any other character, and in neither name does one follow
        // directly after "ric".
        f.search = QStringLiteral("ric "); // no trimming
        QCOMPARE(namesOf(o.rows, f), QStringList{});
        f = {};
        f.category = QStringLiteral("Grains");
        // Filters must all hold: two products are in Grains, but just "b" is also expiring. The
        // active count is 1 because the category is not part of it.
        f.expiry = stockrules::expiring;
        QCOMPARE(namesOf(o.rows, f), QStringList{QStringLiteral("Basmati RICE")});
        QCOMPARE(f.active(), 1);
        // The size belongs to "a" and the expiring batch to "b", so no product meets both
        // conditions.
        f.size = QStringLiteral("5kg");
        QCOMPARE(namesOf(o.rows, f), QStringList{});
        QCOMPARE(f.active(), 2);
        f.clear();
        QCOMPARE(f.active(), 0);
        QCOMPARE(f.category, QStringLiteral("Grains")); // "Clear all" keeps the category
        QCOMPARE(namesOf(o.rows, f), (QStringList{QStringLiteral("Rice 5kg"), QStringLiteral("Basmati RICE")}));
    }

    void missingBarcodes()
    {
        QList<InventoryItem> items{product(QStringLiteral("a"), QStringLiteral("A"), 1),
                                   product(QStringLiteral("b"), QStringLiteral("B"), 1),
                                   product(QStringLiteral("c"), QStringLiteral("C"), 1)};
        items[1].barcode = QStringLiteral("2000000000015");
        // Products "a" and "c" have no barcode, "b" has one.
        QCOMPARE(stockrules::missingBarcodes(items).size(), 2);
        // A draw that first repeats taken codes: each code is new and unique.
        QStringList draws{QStringLiteral("2000000000015"), QStringLiteral("2000000000022"),
                          QStringLiteral("2000000000022"), QStringLiteral("2000000000039")};
        int next = 0;
        // The first draw is in the taken set, the second is accepted, the third repeats the code
        // just accepted and the fourth is accepted. The list holds just the four draws this needs,
        // so a function that drew more often would run past its end.
        const QList<QString> codes = stockrules::drawBarcodes(2, {QStringLiteral("2000000000015")},
                                                              [&] { return draws.at(next++); });
        QCOMPARE(codes, (QList<QString>{QStringLiteral("2000000000022"), QStringLiteral("2000000000039")}));
        QCOMPARE(stockrules::generatedToast(2), QStringLiteral("Generated 2 barcodes!"));
        QCOMPARE(stockrules::generatedToast(1), QStringLiteral("Generated 1 barcode!"));
        QCOMPARE(stockrules::generateQuestion(1),
                 QStringLiteral("1 product don't have a barcode yet. Generate one for each, then print labels for them?"));
        QCOMPARE(stockrules::printQuestion(2), QStringLiteral("Print 2 barcode labels for the products just generated."));
    }

    void services()
    {
        Service hair;
        hair.id = QStringLiteral("s1");
        hair.name = QStringLiteral("Haircut");
        hair.category = QStringLiteral("Hair");
        // Copies of the first service keep its category unless it is overwritten, so "Hair dye" is
        // in Hair while "Nails" has none.
        Service nails = hair;
        nails.id = QStringLiteral("s2");
        nails.name = QStringLiteral("Nails");
        nails.category = QString();
        Service dye = hair;
        dye.id = QStringLiteral("s3");
        dye.name = QStringLiteral("Hair dye");
        const QList<Service> all{hair, nails, dye};
        // Unlike with products, an empty service category does not become an option.
        QCOMPARE(stockrules::serviceCategoryOptions(all), (QStringList{QStringLiteral("All"), QStringLiteral("Hair")}));
        QCOMPARE(stockrules::visibleServices(all, QStringLiteral("Hair"), QString()).size(), 2);
        // "All" also lets through a service without a category, and the search ignores case.
        QCOMPARE(stockrules::visibleServices(all, QStringLiteral("All"), QStringLiteral("NAIL")).size(), 1);
        QCOMPARE(stockrules::visibleServices(all, QStringLiteral("All"), QStringLiteral("zzz")).size(), 0);

        stockrules::ServiceInput in;
        in.name = QStringLiteral("  Shave ");
        in.emoji = QStringLiteral("  ");
        in.price = 0;
        in.active = false; // a new service is active whatever the switch says
        // Without a stored service a new one is made: it gets its own id, a default colour and the
        // current time, which equals kNow because the clock is fixed. The name is trimmed, and an
        // emoji of nothing but spaces falls back to the wrench.
        const Service made = stockrules::serviceFrom(in, std::nullopt, QStringLiteral("biz"));
        QCOMPARE(made.name, QStringLiteral("Shave"));
        QCOMPARE(made.emoji, QStringLiteral("🔧"));
        QCOMPARE(made.color, QStringLiteral("#1E1B4B"));
        QCOMPARE(made.costPrice, 0.0);
        QVERIFY(made.active);
        QCOMPARE(made.createdAt, at(kNow));
        QVERIFY(!made.id.isEmpty());

        Service stored = hair;
        stored.color = QStringLiteral("#FF0000");
        stored.costPrice = 300;
        stored.createdAt = at("2024-01-01T09:00:00.000");
        in.emoji = QStringLiteral(" ✂️ ");
        // With a stored service, the id, colour, cost price and creation time come from that
        // record. The input's switch now counts: it is still false from above, so the edited
        // service becomes inactive.
        const Service edited = stockrules::serviceFrom(in, stored, QStringLiteral("biz"));
        QCOMPARE(edited.id, stored.id);
        QCOMPARE(edited.color, stored.color);
        QCOMPARE(edited.costPrice, 300.0);
        QCOMPARE(edited.createdAt, stored.createdAt);
        QCOMPARE(edited.emoji, QStringLiteral("✂️"));
        QVERIFY(!edited.active);
        // The toast trims the name itself, so it can be given the text as typed.
        QCOMPARE(stockrules::serviceSavedToast(QStringLiteral(" Shave "), false), QStringLiteral("\"Shave\" added!"));
        QCOMPARE(stockrules::serviceSavedToast(QStringLiteral("Shave"), true), QStringLiteral("\"Shave\" updated!"));
    }

    // The upFront column lists the keys expected to be true; the test expects false for the rest
    // of the config.
    void fieldConfigByBusinessType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("stored"); // "key=1" / "key=0"
        QTest::addColumn<QStringList>("upFront");
        QTest::newRow("no business") << QString() << QStringList{} << QStringList{};
        QTest::newRow("devices") << QStringLiteral("devices") << QStringList{} << QStringList{QStringLiteral("type")};
        QTest::newRow("boutique") << QStringLiteral("boutique") << QStringList{} << QStringList{QStringLiteral("sizeColor")};
        QTest::newRow("wholesale") << QStringLiteral("wholesale_retail") << QStringList{}
                                   << QStringList{QStringLiteral("wholesale")};
        QTest::newRow("pharmacy") << QStringLiteral("pharmacy") << QStringList{} << QStringList{QStringLiteral("expiry")};
        // A stored value beats the default of the business type: pharmacy alone turns expiry on,
        // and the stored 0 turns it off again.
        QTest::newRow("pharmacy, expiry stored off") << QStringLiteral("pharmacy") << QStringList{QStringLiteral("expiry=0")}
                                                     << QStringList{};
        // A stored key outside the five of the config neither shows up in the result nor changes
        // the defaults.
        QTest::newRow("only another key stored") << QStringLiteral("retail")
                                                 << QStringList{QStringLiteral("restaurantAdvanced=1")} << QStringList{};
        QTest::newRow("cartons stored on") << QStringLiteral("retail") << QStringList{QStringLiteral("piecesPerCarton=1")}
                                           << QStringList{QStringLiteral("piecesPerCarton")};
    }
    void fieldConfigByBusinessType()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, upFront);
        std::optional<Business> business;
        // An empty type stands for having no business at all, which is tested as an empty optional
        // and not as a business with an empty type.
        if (!type.isEmpty()) {
            business.emplace();
            business->type = type;
            // The part before "=" is the key and a final "1" means true, so "expiry=0" stores
            // false under "expiry".
            for (const QString &pair : stored)
                business->stockFieldConfig.insert(pair.section(QLatin1Char('='), 0, 0), pair.endsWith(QLatin1Char('1')));
        }
        const QMap<QString, bool> config = productform::fieldConfig(business);
        // QMap returns its keys sorted, hence the alphabetical list. All five keys are expected in
        // each case, so a caller can tell "off" from the value alone.
        QCOMPARE(config.keys(), (QStringList{QStringLiteral("expiry"), QStringLiteral("piecesPerCarton"),
                                             QStringLiteral("sizeColor"), QStringLiteral("type"),
                                             QStringLiteral("wholesale")}));
        for (auto it = config.begin(); it != config.end(); ++it)
            QCOMPARE(it.value(), upFront.contains(it.key()));
    }

    // The pickers' chips: fixed, custom, then the current value, each once.
    void chipOrder()
    {
        // The repeated "Crate" becomes one chip, and "Sachet", which neither list contains, is
        // added at the end so that the current value can still be shown as selected.
        QCOMPARE(productform::chipNames(productform::defaultUnits(), {QStringLiteral("Crate"), QStringLiteral("Crate")},
                                        QStringLiteral("Sachet")),
                 (QStringList{QStringLiteral("Piece"), QStringLiteral("Pack"), QStringLiteral("Carton"),
                              QStringLiteral("Kg"), QStringLiteral("Litre"), QStringLiteral("Dozen"),
                              QStringLiteral("Bag"), QStringLiteral("Box"), QStringLiteral("Crate"),
                              QStringLiteral("Sachet")}));
        QCOMPARE(productform::chipNames({QStringLiteral("Uncategorized")}, {QStringLiteral("Drinks")},
                                        QStringLiteral("Drinks")),
                 (QStringList{QStringLiteral("Uncategorized"), QStringLiteral("Drinks")}));
        // An empty current value adds no blank chip.
        QCOMPARE(productform::chipNames({QStringLiteral("Uncategorized")}, {}, QString()),
                 QStringList{QStringLiteral("Uncategorized")});
        // A name typed in another case is the same chip, not a second one.
        QCOMPARE(productform::chipNames({QStringLiteral("Piece"), QStringLiteral("Pack"), QStringLiteral("Carton")},
                                        {QStringLiteral("pack"), QStringLiteral("carton "), QStringLiteral("Crate")},
                                        QStringLiteral("CRATE")),
                 (QStringList{QStringLiteral("Piece"), QStringLiteral("Pack"), QStringLiteral("Carton"),
                              QStringLiteral("Crate")}));

        QList<InventoryItem> items{product(QStringLiteral("a"), QStringLiteral("A"), 1),
                                   product(QStringLiteral("b"), QStringLiteral("B"), 1),
                                   product(QStringLiteral("c"), QStringLiteral("C"), 1)};
        items[0].color = QStringLiteral("Red");
        items[1].color = QStringLiteral("red");
        items[0].type = QStringLiteral("Laptop");
        items[2].type = QStringLiteral("Laptop");
        // Suggestions differ from chips in that case matters: "Red" and "red" both stay.
        QCOMPARE(productform::colorSuggestions(items), (QStringList{QStringLiteral("Red"), QStringLiteral("red")}));
        // Equal types are listed once, and the product without a type adds no empty entry.
        QCOMPARE(productform::typeSuggestions(items), QStringList{QStringLiteral("Laptop")});
        QCOMPARE(productform::sizeSuggestions(items), QStringList{});
    }

    // Each text goes through three readers with different fallbacks: a whole number and an amount
    // fall back to 0, pieces per carton to 1.
    void formNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("whole");
        QTest::addColumn<int>("perCarton");
        QTest::addColumn<double>("amount");
        QTest::newRow("blank") << QString() << 0 << 1 << 0.0;
        // A carton holds at least one piece, so a typed 0 becomes 1.
        QTest::newRow("zero") << QStringLiteral("0") << 0 << 1 << 0.0;
        QTest::newRow("twenty-four") << QStringLiteral("24") << 24 << 24 << 24.0;
        // Pieces per carton are capped at 999999, while the plain whole number is left as typed.
        QTest::newRow("a million") << QStringLiteral("1000000") << 1000000 << 999999 << 1000000.0;
        QTest::newRow("not a number") << QStringLiteral("abc") << 0 << 1 << 0.0;
        // A decimal is not cut down to 1250 for the whole-number readers; it is treated like text
        // that is no number.
        QTest::newRow("decimal amount") << QStringLiteral("1250.40") << 0 << 1 << 1250.40;
    }
    void formNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, whole);
        QFETCH(int, perCarton);
        QFETCH(double, amount);
        QCOMPARE(productform::wholeNumber(text), whole);
        QCOMPARE(productform::piecesPerCarton(text), perCarton);
        // QCOMPARE compares doubles with a small relative tolerance, so 1250.40 does not depend on
        // its last binary digits.
        QCOMPARE(productform::amount(text), amount);
    }

    void newItemBySerialMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("requireSwitch");
        QTest::addColumn<bool>("serialized");
        QTest::addColumn<bool>("capture");
        QTest::addColumn<bool>("require");
        QTest::addColumn<bool>("batch");
        using M = productform::SerialMode;
        // Without serial tracking the require switch has no effect, although it is on in this row.
        QTest::newRow("none") << int(M::none) << true << false << false << false << true;
        QTest::newRow("quick, switch on") << int(M::quick) << true << false << true << true << true;
        QTest::newRow("quick, switch off") << int(M::quick) << false << false << true << false << true;
        // Full mode marks the item as serialized, leaves both at-sale flags off despite the
        // switch, and yields no opening batch.
        QTest::newRow("full") << int(M::full) << true << true << false << false << false;
    }
    void newItemBySerialMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, requireSwitch);
        QFETCH(bool, serialized);
        QFETCH(bool, capture);
        QFETCH(bool, require);
        QFETCH(bool, batch);
        productform::NewProductInput in;
        in.name = QStringLiteral("  Phone X ");
        in.brand = QStringLiteral(" Tecno ");
        // The opening quantity does not end up in the new item, whose qty is checked to be 0
        // below; it is carried by the opening batch instead.
        in.openingQty = QStringLiteral("10");
        in.costPrice = QStringLiteral("500");
        in.sellingPrice = QString();
        // Raised to 1 by the same floor as in formNumbers.
        in.piecesPerCarton = QStringLiteral("0");
        in.serialMode = productform::SerialMode(mode);
        in.requireSerial = requireSwitch;
        const InventoryItem item = productform::newItem(in, QStringLiteral("id"), QStringLiteral("biz"), at(kNow));
        QCOMPARE(item.name, QStringLiteral("Phone X"));
        QCOMPARE(item.brand, QStringLiteral("Tecno"));
        QCOMPARE(item.qty, 0);
        // The input does not set a low alert, category or unit, so this value and the two names
        // further down are the form's own defaults.
        QCOMPARE(item.lowAlert, 5);
        QCOMPARE(item.piecesPerCarton, 1);
        QCOMPARE(item.sellingPrice, 0.0);
        QCOMPARE(item.category, QStringLiteral("Uncategorized"));
        QCOMPARE(item.unit, QStringLiteral("Piece"));
        QCOMPARE(item.isSerialized, serialized);
        QCOMPARE(item.captureSerialAtSale, capture);
        QCOMPARE(item.requireSerialAtSale, require);
        QVERIFY(!item.isRawMaterial);
        // The item's cost price, read from the typed "500", becomes the cost of the batch. Only
        // the serial mode differs between the rows, so it alone decides whether there is a batch.
        const auto opening = productform::openingBatch(item.id, 10, in.serialMode, item.costPrice, std::nullopt,
                                                       std::nullopt, at(kNow));
        QCOMPARE(opening.has_value(), batch);
        if (opening) {
            QCOMPARE(opening->qty, 10);
            QCOMPARE(opening->costPrice, std::optional<double>(500));
        }
        // A quantity of 0 gives no batch even in the mode that otherwise creates one.
        QVERIFY(!productform::openingBatch(item.id, 0, productform::SerialMode::none, 0, std::nullopt, std::nullopt,
                                           at(kNow)));
    }

    // 3 cartons of 12 at 600 a carton are 36 pieces at 50.
    void cartonConversion_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<int>("perCarton");
        QTest::addColumn<bool>("cartons");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("pieceCost"); // empty: none
        QTest::newRow("cartons") << 3 << QStringLiteral("600") << 12 << true << 36 << QStringLiteral("50");
        // The same figures typed as pieces pass through unchanged, although the product has 12 to
        // a carton.
        QTest::newRow("pieces") << 3 << QStringLiteral("600") << 12 << false << 3 << QStringLiteral("600");
        // With one piece to a carton, multiplying and dividing would change nothing, so the carton
        // switch makes no difference.
        QTest::newRow("one a carton ignores the mode") << 3 << QStringLiteral("600") << 1 << true << 3
                                                       << QStringLiteral("600");
        // The quantity is still converted, 2 times 12 being 24, while the missing cost stays
        // missing.
        QTest::newRow("no cost") << 2 << QString() << 12 << true << 24 << QString();
        // The cost travels through this column as text, and 17 significant digits are enough to
        // get the same double back.
        QTest::newRow("a fraction a piece") << 1 << QStringLiteral("100") << 3 << true << 3
                                            << QString::number(100.0 / 3, 'g', 17);
    }
    void cartonConversion()
    {
        QFETCH(int, typed);
        QFETCH(QString, cost);
        QFETCH(int, perCarton);
        QFETCH(bool, cartons);
        QFETCH(int, qty);
        QFETCH(QString, pieceCost);
        // optionalAmount turns a blank text into no cost at all, which keeps "not given" apart
        // from a cost of 0.
        const auto entry = stockrules::restockEntry(typed, productform::optionalAmount(cost), perCarton, cartons);
        QCOMPARE(entry.qty, qty);
        QCOMPARE(entry.cost.has_value(), !pieceCost.isEmpty());
        if (entry.cost)
            QCOMPARE(*entry.cost, pieceCost.toDouble());
        QCOMPARE(stockrules::restockToast(36, QStringLiteral("Piece"), QStringLiteral("Malt")),
                 QStringLiteral("36 Pieces added to Malt!"));
    }

    void restockPickerAndLocation()
    {
        InventoryItem malt = product(QStringLiteral("m"), QStringLiteral("Malt Drink"), 1);
        malt.category = QStringLiteral("Beverages");
        malt.barcode = QStringLiteral("2012345678903");
        // The picker searches more widely than the product list in visibleProducts: it trims the
        // query and also looks in the category and inside the barcode. An empty query matches. The
        // query is passed as the message so that a failure names it.
        for (const char *q : {"", "malt", " MALT ", "bever", "345678"})
            QVERIFY2(stockrules::restockMatches(malt, QString::fromLatin1(q)), q);
        QVERIFY(!stockrules::restockMatches(malt, QStringLiteral("rice")));
        // With the barcode gone the digits match nothing, which proves that the match above came
        // from it.
        malt.barcode.clear();
        QVERIFY(!stockrules::restockMatches(malt, QStringLiteral("345")));

        Location shop;
        shop.id = QStringLiteral("shop");
        Location store;
        store.id = QStringLiteral("wh");
        store.type = Location::typeWarehouse;
        const QList<Location> places{shop, store};
        QCOMPARE(stockrules::defaultRestockLocationId(QStringLiteral("shop"), places), std::optional<QString>(QStringLiteral("shop")));
        // A warehouse is not preselected, even when it is the current location.
        QCOMPARE(stockrules::defaultRestockLocationId(QStringLiteral("wh"), places), std::nullopt);
        QCOMPARE(stockrules::defaultRestockLocationId(std::nullopt, places), std::nullopt);
        // An id that is not in the list is returned as it is; it is dropped only when it is known
        // to be a warehouse.
        QCOMPARE(stockrules::defaultRestockLocationId(QStringLiteral("gone"), places),
                 std::optional<QString>(QStringLiteral("gone")));
    }

    void tableRowsAndSummary()
    {
        QList<InventoryItem> items{product(QStringLiteral("1"), QStringLiteral("beans"), 0),
                                   product(QStringLiteral("2"), QStringLiteral("Zobo"), 3),
                                   product(QStringLiteral("3"), QStringLiteral("Akara"), -1),
                                   product(QStringLiteral("4"), QStringLiteral("Flour"), 0)};
        items[3].isRawMaterial = true;
        // Copies the records out of their references, because tableSummary takes a list of items.
        const auto records = [](const QList<RecordRef<InventoryItem>> &refs) {
            QList<InventoryItem> out;
            for (const RecordRef<InventoryItem> &ref : refs)
                out << *ref;
            return out;
        };
        QList<InventoryItem> rows = records(stockrules::tableRows(items, QString()));
        QStringList names;
        for (const InventoryItem &item : rows)
            names << item.name;
        // Names are sorted by character code, so capitals come before small letters and "beans"
        // ends up last. The raw material is left out.
        QCOMPARE(names, (QStringList{QStringLiteral("Akara"), QStringLiteral("Zobo"), QStringLiteral("beans")}));
        // "beans" with 0 is out and "Zobo" with 3 is low; "Akara" with -1 is in neither count but
        // still among the 3 products.
        QCOMPARE(stockrules::tableSummary(rows), QStringLiteral("3 products · 1 out of stock · 1 low stock"));
        // The summary covers the rows it is given, so after a search it counts just the matches.
        rows = records(stockrules::tableRows(items, QStringLiteral("ZO")));
        QCOMPARE(stockrules::tableSummary(rows), QStringLiteral("1 product · 0 out of stock · 1 low stock"));
        // A raw material stays hidden even when it is searched for by name.
        QVERIFY(stockrules::tableRows(items, QStringLiteral("flour")).isEmpty());
    }

    void exportText()
    {
        InventoryItem a = product(QStringLiteral("a"), QStringLiteral("Rice, long grain"), 12);
        a.category = QStringLiteral("Grains");
        a.piecesPerCarton = 24;
        a.costPrice = 1500;
        a.sellingPrice = 99.5;
        a.unit = QStringLiteral("Bag, 50kg");
        InventoryItem b = product(QStringLiteral("b"), QStringLiteral("12\" Pan"), -3);
        b.piecesPerCarton = 1;
        b.costPrice = 0;
        b.sellingPrice = 1250.4;
        b.lowAlert = 0;
        QCOMPARE(inventoryexport::csvText({}),
                 QStringLiteral("Name,Category,Brand,Type,Size,Color,Barcode,Pieces Per Carton,Unit,Qty,Cost Price,"
                                "Selling Price,Low Alert\n"));
        // The pieces are the header, two rows and the empty rest after the final line break.
        const QStringList lines = inventoryexport::csvText({a, b}).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4); // the last line ends in "\n" too
        // Quotes are put around the fields that contain a comma and not around the others. A whole
        // amount keeps one decimal, 1500.0.
        QCOMPARE(lines.at(1), QStringLiteral("\"Rice, long grain\",Grains,,,,,,24,\"Bag, 50kg\",12,1500.0,99.5,5"));
        // A quote inside a field is doubled. One piece per carton is written as an empty field,
        // and the negative quantity stays a plain number, unlike the barcode text "-12" below,
        // which gets an apostrophe.
        QCOMPARE(lines.at(2), QStringLiteral("\"12\"\" Pan\",Other,,,,,,,Piece,-3,0.0,1250.4,0"));
        // The export starts directly with the header, without a UTF-8 byte order mark.
        QVERIFY(!inventoryexport::csvBytes({a}).startsWith("\xEF\xBB\xBF"));
        // A text a spreadsheet would run as a formula is written as text.
        InventoryItem c = product(QStringLiteral("c"), QStringLiteral("=HYPERLINK(\"http://x\",\"Rice\")"), 1);
        c.brand = QStringLiteral("@brand");
        c.barcode = QStringLiteral("-12");
        c.unit = QStringLiteral("+Bag");
        // A text that already begins with an apostrophe gets a second one, so taking one away
        // restores the original.
        c.category = QStringLiteral("'=kept");
        // The apostrophe is put in front first and the CSV quoting is applied to the result, which
        // is why it stands inside the outer quotes in the name field.
        QCOMPARE(inventoryexport::csvText({c}).split(QLatin1Char('\n')).at(1),
                 QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"Rice\"\")\",''=kept,'@brand,,,,'-12,,'+Bag,1,0.0,100.0,5"));
        // Month and day are padded to two digits, so 9 March is written as 03-09.
        QCOMPARE(inventoryexport::fileName(QDate(2025, 3, 9)), QStringLiteral("Tovra_Inventory_2025-03-09.csv"));
        QCOMPARE(inventoryexport::subject(QStringLiteral("Ada Stores")), QStringLiteral("Ada Stores — Inventory Export"));
    }

    // A standard CSV reader (Python's csv module) reads back the same rows
    // and fields: quotes, commas, line breaks and non-ASCII text intact.
    void exportReadBackByPython()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed");
        QList<InventoryItem> items;
        const QStringList names{QStringLiteral("Rice, long grain"), QStringLiteral("12\" Pan \"Pro\""),
                                QStringLiteral("Two\nlines"), QStringLiteral("Crème ₦ brûlée"), QStringLiteral("Plain")};
        for (int i = 0; i < names.size(); ++i) {
            InventoryItem item = product(QString::number(i), names.at(i), i * 7);
            // One brand mixes a comma with quotes; the others are empty and must read back as
            // empty fields.
            item.brand = i == 1 ? QStringLiteral("A,B \"C\"") : QString();
            // The description has no column, and the checks for 13 fields below would notice one
            // being added.
            item.description = QStringLiteral("never exported");
            item.costPrice = i * 100.25;
            items << item;
        }
        // The directory and the file in it are removed when this object goes out of scope, also
        // when a check fails early.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QFile file(path);
        // Opened without the Text flag so that line breaks reach the disk exactly as exported, on
        // any platform.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(inventoryexport::csvBytes(items));
        // Closing flushes the buffer; Python could otherwise find the file incomplete.
        file.close();
        QProcess python;
        // newline='' leaves line breaks inside quoted fields to the csv module. json.dumps escapes
        // non-ASCII characters by default, so the console encoding cannot alter the names on the
        // way back.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv, json, sys\n"
                                     "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                     "    print(json.dumps(list(csv.reader(f))))\n"),
                      path});
        // Also false when the process could not start or takes longer than 30 seconds.
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // One row more than there are items, for the header. The name with a line break would add
        // another if its quoting were lost.
        QCOMPARE(rows.size(), items.size() + 1);
        QCOMPARE(rows.at(0).toArray().size(), 13);
        for (int i = 0; i < items.size(); ++i) {
            const QJsonArray row = rows.at(i + 1).toArray();
            QCOMPARE(row.size(), 13);
            QCOMPARE(row.at(0).toString(), items.at(i).name);
            // The fixed positions 0, 2, 9 and 10 follow the header order checked in exportText:
            // name, brand, quantity and cost price.
            QCOMPARE(row.at(2).toString(), items.at(i).brand);
            QCOMPARE(row.at(9).toString(), QString::number(items.at(i).qty));
            QCOMPARE(row.at(10).toString().toDouble(), items.at(i).costPrice);
        }
    }
};

// Provides a main with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestStockRules)
#include "tst_stock_rules.moc"
