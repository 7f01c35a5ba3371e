/*
 * Checks how a proforma invoice becomes a sale, with cash and credit, known and new customers, and
 * lines that do or do not match a stock item. A test stores a quote in a fixture store, takes a
 * ConversionContext from that store, calls convertProforma and then reads the sale, income,
 * customers, stock and quote back from the database. The context is a snapshot, so the store has
 * to be complete before it is taken. The remaining tests cover refusals and failures, which must
 * leave no sale behind, the branch a sale is booked at, and the voiding of a converted sale.
 */
#include "core/storage/app_database.h"
#include "features/sales/proforma_conversion.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/app_error.h"
#include "support/sale_rows.h"
#include "support/stock_rows.h"

#include <QTest>

#include <algorithm>

namespace {

const QString kWarehouse = QStringLiteral("loc-wh");
// Setup does not create this one. The location test adds it and then deactivates it.
const QString kClosedWarehouse = QStringLiteral("loc-wh-closed");

// A store with one branch, one warehouse, one stock item and one customer. Rice has 10 at the shop
// and 50 at the warehouse, and the stock checks below count from these numbers.
struct Setup
{
    StoreFixture f;
    Setup()
    {
        stockrows::addLocation(f, salerows::kShop, true);
        stockrows::addLocation(f, kWarehouse, false, Location::typeWarehouse);
        // The 100 is the cost price that outcomes() expects on the sale line, just as it expects
        // the description set below.
        InventoryItem rice = stockrows::item(f.bizId, salerows::kRice, QStringLiteral("Rice"), 100);
        rice.description = QStringLiteral("50kg bag");
        f.db->upsertInventoryItem(rice);
        f.db->addBatch(stockrows::batch(QStringLiteral("b-shop"), salerows::kRice, 10, salerows::kShop));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-wh"), salerows::kRice, 50, kWarehouse));
        f.db->upsertCustomer(salerows::customer(f.bizId, salerows::kCustomer)); // "Mama Chidi"
    }

    // Reads inventory, customers and locations at the moment of the call; whatever a test writes
    // afterwards is not in the lists. An empty effective location stands for all locations.
    ConversionContext context(const std::optional<QString> &effective = std::nullopt)
    {
        ConversionContext c;
        c.bizId = f.bizId;
        c.modules = {QStringLiteral("inventory"), QStringLiteral("warehouse")};
        c.staffId = f.ownerId;
        c.staffName = QStringLiteral("Owner");
        c.inventory = f.db->getInventory(f.bizId);
        c.customers = f.db->getCustomers(f.bizId);
        c.locations = f.db->getLocations(f.bizId);
        c.effectiveLocationId = effective;
        // One hour after the quote was created, so the sale's time cannot be mistaken for the
        // quote's.
        c.now = at("2025-03-05T11:00:00.000");
        return c;
    }

    int stockAt(const QString &locationId)
    {
        return f.db->availableQtyAtLocation(salerows::kRice, locationId);
    }
};

// The line carries a name but no item id, so the conversion has only the name to find the stock
// item by.
ProformaItem line(const QString &name, qint64 qty, double price)
{
    ProformaItem item;
    item.name = name;
    item.qty = qty;
    item.price = price;
    return item;
}

// The total is (subtotal − 1,000) plus 10 % of that. Lines worth less than 1,000 would make it
// negative, so a test with smaller lines has to change the discount on its copy.
ProformaInvoice proforma(const QString &bizId, const QString &customer, const QList<ProformaItem> &items)
{
    ProformaInvoice p;
    p.id = QStringLiteral("pf-1");
    p.bizId = bizId;
    p.ref = QStringLiteral("QV12345678ABC");
    p.customerName = customer;
    p.customerPhone = QStringLiteral("08031112222");
    p.items = items;
    p.discount = 1000;
    p.taxRate = 10;
    p.validUntil = at("2025-03-12T11:00:00.000");
    p.createdAt = at("2025-03-05T10:00:00.000");
    return p;
}

} // namespace

class TestProformaConversion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Crosses two modes, two kinds of customer and two kinds of line into eight rows, and builds
    // the row name from the same flags.
    void outcomes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("customerKnown");
        QTest::addColumn<bool>("linesKnown");
        for (const QString mode : {QStringLiteral("cash"), QStringLiteral("credit")}) {
            for (const bool customerKnown : {true, false}) {
                for (const bool linesKnown : {true, false}) {
                    const QString name = mode + (customerKnown ? " / known customer" : " / new customer")
                                         + (linesKnown ? " / stock lines" : " / free lines");
                    QTest::newRow(qPrintable(name)) << mode << customerKnown << linesKnown;
                }
            }
        }
    }
    void outcomes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, customerKnown);
        QFETCH(bool, linesKnown);
        Setup s;
        // Lines worth 10,000, a discount of 1,000 and a tax of 10 %: 9,900.
        const QString customer = customerKnown ? QStringLiteral("MAMA chidi") : QStringLiteral("Ngozi Okafor");
        // Both variants are worth 10,000: 4 × 2,000 + 1 × 2,000, or 2 × 5,000. The stock names
        // differ from the stored "Rice" in case only, and two lines name the same item, so the
        // match must ignore case and the quantities must add up.
        const QList<ProformaItem> items = linesKnown
                                              ? QList<ProformaItem>{line("rice", 4, 2000), line("RICE", 1, 2000)}
                                              : QList<ProformaItem>{line("Delivery", 2, 5000)};
        const ProformaInvoice quote = proforma(s.f.bizId, customer, items);
        s.f.db->addProforma(quote);
        QCOMPARE(quote.total(), 9900.0);

        const Sale sale = convertProforma(*s.f.db, quote, mode, s.context(salerows::kShop));

        const QList<Sale> sales = s.f.db->getSalesPage(s.f.bizId, 10);
        QCOMPARE(sales.size(), 1);
        const Sale &stored = sales.first();
        QCOMPARE(stored.id, sale.id);
        // Discount and tax are already contained in the 9,900, so the sale stores both as 0.
        // Storing them again would count them twice for whoever works from the total.
        QCOMPARE(stored.total, 9900.0);
        QCOMPARE(stored.discount, 0.0);
        QCOMPARE(stored.vatAmount, 0.0);
        QCOMPARE(stored.type, mode);
        QCOMPARE(stored.customerName, std::optional<QString>(customer));
        QCOMPARE(stored.locationId, std::optional<QString>(salerows::kShop));
        QCOMPARE(stored.createdAt, at("2025-03-05T11:00:00.000"));
        QCOMPARE(stored.items.size(), items.size());
        // A matched line takes its id, cost price and description from the stock item. A free line
        // gets a new id of 36 characters, the length of a UUID with hyphens, with no cost and no
        // description. Neither kind is marked as a service.
        for (const SaleItem &saleLine : stored.items) {
            QVERIFY(!saleLine.isService);
            if (linesKnown) {
                QCOMPARE(saleLine.id, salerows::kRice);
                QCOMPARE(saleLine.costPrice, 100.0);
                QCOMPARE(saleLine.description, std::optional<QString>(QStringLiteral("50kg bag")));
            } else {
                QVERIFY(saleLine.id != salerows::kRice && saleLine.id.size() == 36);
                QCOMPARE(saleLine.costPrice, 0.0);
                QCOMPARE(saleLine.description, std::nullopt);
            }
        }

        // Money: income for cash, debt for credit.
        const QList<IncomeRecord> income = s.f.db->getIncome(s.f.bizId);
        const QList<Customer> customers = s.f.db->getCustomers(s.f.bizId);
        if (mode == QStringLiteral("cash")) {
            // A cash sale keeps the customer's name as text only. It links no customer, even when
            // the name is known, and creates none when it is new.
            QCOMPARE(stored.customerId, std::nullopt);
            QCOMPARE(income.size(), 1);
            // The income's id is derived from the sale's id, so the record can be found again from
            // the sale alone; the voiding test below does just that.
            QCOMPARE(income.first().id, deriveRelatedId(sale.id));
            QCOMPARE(income.first().amount, 9900.0);
            QCOMPARE(income.first().description, QStringLiteral("Cash sale — ") + customer);
            QCOMPARE(income.first().category, IncomeRecord::categorySales);
            QCOMPARE(customers.size(), 1);
            QCOMPARE(salerows::customerOwed(s.f, salerows::kCustomer), 0.0);
        } else {
            QVERIFY(income.isEmpty());
            QVERIFY(stored.customerId);
            if (customerKnown) {
                // "MAMA chidi" must find the stored "Mama Chidi" regardless of case; otherwise a
                // second customer would appear and the debt would be split between the two.
                QCOMPARE(*stored.customerId, salerows::kCustomer);
                QCOMPARE(customers.size(), 1);
            } else {
                QCOMPARE(customers.size(), 2);
                QVERIFY(*stored.customerId != salerows::kCustomer);
                const auto made = std::find_if(customers.begin(), customers.end(),
                                               [&](const Customer &c) { return c.id == *stored.customerId; });
                QVERIFY(made != customers.end());
                QCOMPARE(made->name, customer);
                QCOMPARE(made->customerType, Customer::typeRetail);
                QCOMPARE(made->phone, std::nullopt); // the quote's phone is not taken over
            }
            // The whole total becomes debt: 9,900 for the existing customer, who owed nothing
            // before, and for the new one alike.
            QCOMPARE(salerows::customerOwed(s.f, *stored.customerId), 9900.0);
        }

        // Stock: both lines matched the same item and left the shop only.
        QCOMPARE(s.stockAt(salerows::kShop), linesKnown ? 5 : 10);
        QCOMPARE(s.stockAt(kWarehouse), 50);

        const auto marked = s.f.db->getProformas(s.f.bizId).first();
        QCOMPARE(marked.id, quote.id);
        QVERIFY(marked.converted);
        // The quote points to its sale, which ties the two records together after the conversion.
        QCOMPARE(marked.convertedSaleId, std::optional<QString>(sale.id));
        QVERIFY(s.f.waitForBackground());
    }

    void aSecondConversionRecordsNothing()
    {
        Setup s;
        ProformaInvoice quote = proforma(s.f.bizId, QStringLiteral("Ada"), {line("Rice", 2, 500)});
        quote.discount = 0;
        s.f.db->addProforma(quote);
        // The local quote is const to the conversion and stays unconverted here; only the stored
        // row is marked.
        convertProforma(*s.f.db, quote, QStringLiteral("cash"), s.context(salerows::kShop));
        // The card still holds the copy read before the first conversion.
        QVERIFY_THROWS_EXCEPTION(AppError, convertProforma(*s.f.db, quote, QStringLiteral("cash"),
                                                           s.context(salerows::kShop)));
        // The second call gets a copy that still says "not converted", so the refusal must rest on
        // what is stored. One sale, one income and a stock of 10 − 2 = 8 show that nothing was
        // booked twice.
        QCOMPARE(s.f.db->getSalesPage(s.f.bizId, 10).size(), 1);
        QCOMPARE(s.f.db->getIncome(s.f.bizId).size(), 1);
        QCOMPARE(s.stockAt(salerows::kShop), 8);
        QVERIFY(s.f.waitForBackground());
    }

    void aFailureLeavesNothing()
    {
        Setup s;
        // Credit for an unknown name makes the conversion write as much as it can: a new customer,
        // a sale and a stock change, all of which have to be undone.
        const ProformaInvoice quote = proforma(s.f.bizId, QStringLiteral("New Person"), {line("Rice", 2, 500)});
        s.f.db->addProforma(quote);
        // Marking the quote converted is the last step; it fails.
        salerows::breakWrites(s.f, QStringLiteral("proforma_invoices"), QStringLiteral("UPDATE"));
        // The error comes from the failing write and is not one of the conversion's own refusals,
        // so the test asks for no particular type beyond std::exception.
        QVERIFY_THROWS_EXCEPTION(std::exception, convertProforma(*s.f.db, quote, QStringLiteral("credit"),
                                                                 s.context(salerows::kShop)));
        QVERIFY(s.f.db->getSalesPage(s.f.bizId, 10).isEmpty());
        // The one customer left is the fixture's own; "New Person" has gone together with the
        // sale.
        QCOMPARE(s.f.db->getCustomers(s.f.bizId).size(), 1);
        QCOMPARE(s.stockAt(salerows::kShop), 10);
        QVERIFY(!s.f.db->getProformas(s.f.bizId).first().converted);
        QVERIFY(s.f.waitForBackground());
    }

    // Each row gives the location in effect, the modules switched on and the location the sale
    // must carry. A branch is kept and a warehouse is replaced by the default branch, with or
    // without the module. The module matters only when no location is in effect.
    void neverBookedAtAWarehouse_data()
    {
        QTest::addColumn<std::optional<QString>>("effective");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<std::optional<QString>>("bookedAt");
        const QStringList withWarehouse{QStringLiteral("warehouse")};
        QTest::newRow("branch stays") << std::optional<QString>(salerows::kShop) << withWarehouse
                                      << std::optional<QString>(salerows::kShop);
        QTest::newRow("warehouse gives the default branch")
            << std::optional<QString>(kWarehouse) << withWarehouse << std::optional<QString>(salerows::kShop);
        QTest::newRow("all locations with warehouses gives the default branch")
            << std::optional<QString>() << withWarehouse << std::optional<QString>(salerows::kShop);
        // The counterpart of the row above: without the module, no location in effect means that
        // the sale carries none.
        QTest::newRow("all locations without the module stays unset")
            << std::optional<QString>() << QStringList() << std::optional<QString>();
        QTest::newRow("deactivated warehouse gives the default branch")
            << std::optional<QString>(kClosedWarehouse) << withWarehouse << std::optional<QString>(salerows::kShop);
        QTest::newRow("deactivated warehouse without the module gives the default branch")
            << std::optional<QString>(kClosedWarehouse) << QStringList() << std::optional<QString>(salerows::kShop);
        QTest::newRow("branch without the module stays")
            << std::optional<QString>(salerows::kShop) << QStringList() << std::optional<QString>(salerows::kShop);
        QTest::newRow("warehouse without the module gives the default branch")
            << std::optional<QString>(kWarehouse) << QStringList() << std::optional<QString>(salerows::kShop);
    }
    void neverBookedAtAWarehouse()
    {
        QFETCH(std::optional<QString>, effective);
        QFETCH(QStringList, modules);
        QFETCH(std::optional<QString>, bookedAt);
        Setup s;
        // A warehouse closed after its stock arrived: the scope may still
        // name it, the active locations no longer hold it.
        stockrows::addLocation(s.f, kClosedWarehouse, false, Location::typeWarehouse);
        // Gives the closed warehouse stock of its own, so that a sale wrongly taken from there
        // would show in the count.
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-closed"), salerows::kRice, 20, kClosedWarehouse));
        const QList<Location> all = s.f.db->getAllLocations(s.f.bizId);
        const auto closed = std::find_if(all.cbegin(), all.cend(),
                                         [](const Location &l) { return l.id == kClosedWarehouse; });
        QVERIFY(closed != all.cend());
        // Changes a copy of the stored location, so everything but the active flag is written back
        // as it was.
        Location deactivated = *closed;
        deactivated.isActive = false;
        s.f.db->upsertLocation(deactivated);
        const ProformaInvoice quote = proforma(s.f.bizId, QStringLiteral("Ada"), {line("Rice", 3, 500)});
        s.f.db->addProforma(quote);
        // Must come after the deactivation, since the context takes its list of locations from the
        // database at this point.
        ConversionContext context = s.context(effective);
        // Guards the premise of the test: if the closed warehouse were still listed, its rows
        // would only repeat the ordinary warehouse case.
        QVERIFY(std::none_of(context.locations.cbegin(), context.locations.cend(),
                             [](const Location &l) { return l.id == kClosedWarehouse; }));
        // Replaces the modules that Setup fills in with those of the row.
        context.modules = modules;
        const Sale sale = convertProforma(*s.f.db, quote, QStringLiteral("cash"), context);
        QCOMPARE(sale.locationId, bookedAt);
        // Holds in every row, including the one where the sale has no location.
        QCOMPARE(s.stockAt(kWarehouse), 50);
        // Booked at a branch, the stock leaves that branch alone (a sale
        // at no location takes the first batch to expire, wherever it is).
        if (bookedAt)
            QCOMPARE(s.stockAt(kClosedWarehouse), 20);
        QVERIFY(s.f.waitForBackground());
    }

    void refusedBeforeAnythingIsWritten()
    {
        Setup s;
        ProformaInvoice quote = proforma(s.f.bizId, QStringLiteral("Ada"), {line("Rice", 1, 500)});
        // One line of 500 less 600 leaves −100 before tax.
        quote.discount = 600; // above the subtotal: a negative sale
        s.f.db->addProforma(quote);
        QVERIFY_THROWS_EXCEPTION(AppError, convertProforma(*s.f.db, quote, QStringLiteral("cash"), s.context()));
        quote.discount = 0;
        // The copy passed in now comes to 500 plus 10 % tax, a valid 550, so this call puts the
        // mode to the test: "pos" is refused, while outcomes() converts with cash and credit.
        QVERIFY_THROWS_EXCEPTION(AppError, convertProforma(*s.f.db, quote, QStringLiteral("pos"), s.context()));
        QVERIFY(s.f.db->getSalesPage(s.f.bizId, 10).isEmpty());
        QVERIFY(s.f.waitForBackground());
    }

    // A serialized item's stock is its units: the conversion would take
    // batches it has not and count it to nothing while its units stay.
    void aSerializedItemIsSoldThroughTheTill_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("cash") << QStringLiteral("cash");
        QTest::newRow("credit for a new customer") << QStringLiteral("credit");
    }
    void aSerializedItemIsSoldThroughTheTill()
    {
        QFETCH(QString, mode);
        Setup s;
        InventoryItem phone = stockrows::item(s.f.bizId, salerows::kPhone, QStringLiteral("Galaxy A15"), 150000);
        phone.isSerialized = true;
        s.f.db->upsertInventoryItem(phone);
        s.f.db->addDeviceUnit(salerows::phoneUnit(QStringLiteral("u1")), std::nullopt, std::nullopt);
        // The ordinary line comes first on purpose for the check: rice must not leave the shop
        // before the phone further down is refused. The phone is written in lower case, so the
        // refusal also depends on the match that ignores case.
        const ProformaInvoice quote = proforma(s.f.bizId, QStringLiteral("New Person"),
                                               {line("Rice", 2, 500), line("galaxy a15", 1, 200000)});
        s.f.db->addProforma(quote);
        // Caught by hand because the message matters too. It names the item as it is stored,
        // "Galaxy A15", and not as the quote spells it.
        try {
            convertProforma(*s.f.db, quote, mode, s.context(salerows::kShop));
            QFAIL("a serialized item was sold from a proforma");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("\"Galaxy A15\" is sold by serial number — sell it through the till"));
        }
        QVERIFY(s.f.db->getSalesPage(s.f.bizId, 10).isEmpty());
        // In the credit row the refusal must also come before "New Person" is created.
        QCOMPARE(s.f.db->getCustomers(s.f.bizId).size(), 1);
        QCOMPARE(s.stockAt(salerows::kShop), 10);
        // The item's quantity and the status of its unit are checked together, because the two
        // must go on agreeing: one phone counted, one unit in stock.
        QCOMPARE(s.f.db->getInventoryItemById(salerows::kPhone)->qty, 1);
        QCOMPARE(s.f.db->getDeviceUnitById(QStringLiteral("u1"))->status, DeviceUnitStatus::inStock);
        QVERIFY(!s.f.db->getProformas(s.f.bizId).first().converted);
        QVERIFY(s.f.waitForBackground());
    }

    void voidingAConvertedSaleSkipsLinesWithoutAnItem_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("cash") << QStringLiteral("cash");
        QTest::newRow("credit") << QStringLiteral("credit");
    }
    // Converts a quote with one stock line and one free line, then voids the sale. Voiding has to
    // give back the stock and the debt, yet must not invent stock for the line that has no item
    // behind it.
    void voidingAConvertedSaleSkipsLinesWithoutAnItem()
    {
        QFETCH(QString, mode);
        Setup s;
        // Worth 3 × 2,000 + 4,000 = 10,000, so 9,900 after discount and tax. The name matches the
        // fixture's customer, who therefore carries the debt in the credit row.
        const ProformaInvoice quote = proforma(s.f.bizId, QStringLiteral("Mama Chidi"),
                                               {line("Rice", 3, 2000), line("Delivery", 1, 4000)});
        s.f.db->addProforma(quote);
        const Sale sale = convertProforma(*s.f.db, quote, mode, s.context(salerows::kShop));
        // Only the rice counts: 10 − 3 = 7.
        QCOMPARE(s.stockAt(salerows::kShop), 7);

        s.f.db->voidSale(sale.id, s.f.ownerId, QStringLiteral("Owner"));
        // A voided sale no longer appears in the page of sales.
        QVERIFY(s.f.db->getSalesPage(s.f.bizId, 10).isEmpty());
        QCOMPARE(s.stockAt(salerows::kShop), 10);
        QCOMPARE(salerows::customerOwed(s.f, salerows::kCustomer), 0.0);
        // The sale keeps the order of the quote's lines, so index 1 is the delivery. Its id
        // belongs to no stock item, and a batch under that id would be stock that nobody could
        // place.
        const QString deliveryId = sale.items.at(1).id;
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM inventory_batches WHERE item_id = ?"),
                                  {deliveryId}).toInt(),
                 0);
        // The income row stays in the table and is flagged as voided instead of being removed. The
        // credit row has no income to flag.
        if (mode == QStringLiteral("cash"))
            QCOMPARE(s.f.value(QStringLiteral("income"), deriveRelatedId(sale.id), QStringLiteral("voided")).toInt(), 1);
        QVERIFY(s.f.waitForBackground());
    }
};

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(TestProformaConversion)
#include "tst_proforma_conversion.moc"
