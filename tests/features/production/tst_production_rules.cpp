/*
 * Pins down the rules behind the production screens: stock labels, searches, the plan for
 * receiving a material, pipeline figures, run ordering, cost sums and the sentences shown to the
 * user. The functions take plain values and the current time as arguments, so no database or
 * window is needed. Small builders make the materials, runs and sales, and many tests compare the
 * final text, which covers the calculation and its wording together. Table-driven tests pair a
 * `_data` function, which lists the cases, with the function of the same name that runs once per
 * row.
 */
#include "features/production/production_rules.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/number_text.h"
#include "support/record_rows.h"

#include <QTest>

namespace {

// The id is derived from the name, so two materials in one test need different names to count as
// different items. Unless told otherwise the low stock alert is 5, which the pipeline test relies
// on.
InventoryItem material(const QString &name, int qty, int lowAlert = 5)
{
    InventoryItem m;
    m.id = QStringLiteral("m-") + name;
    m.name = name;
    m.unit = QStringLiteral("Kg");
    m.qty = qty;
    m.lowAlert = lowAlert;
    m.isRawMaterial = true;
    return m;
}

// A run without a produced quantity is one still awaiting its output. The batch number is "QV"
// plus the id, so a search for a batch number can be aimed at chosen ids.
ProductionBatch run(const QString &id, const char *created, std::optional<int> produced, bool voided = false)
{
    ProductionBatch r;
    r.id = id;
    r.batchNo = QStringLiteral("QV") + id;
    r.finishedItemName = QStringLiteral("Plantain Chips");
    r.qtyProduced = produced;
    r.voided = voided;
    r.createdAt = at(created);
    return r;
}

// The creation time doubles as the id, so sales in one list need different times.
Sale sale(const char *created, double total, bool voided = false)
{
    Sale s;
    s.id = QString::fromLatin1(created);
    s.total = total;
    s.voided = voided;
    s.createdAt = at(created);
    return s;
}

// Reduces runs to their ids in the order given, so one comparison checks both which runs came back
// and how they are sorted.
QStringList ids(const QList<ProductionBatch> &runs)
{
    QStringList out;
    for (const ProductionBatch &r : runs)
        out << r.id;
    return out;
}

} // namespace

class TestProductionRules : public QObject
{
    Q_OBJECT
private slots:
    // The new material's hints follow the kind of business: no wood in a kitchen.
    void materialHintsFollowTheBusiness_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::newRow("kitchen") << "restaurant" << "Material name (e.g. Tomatoes)" << "Unit (e.g. Kg, Basket, Litre)";
        QTest::newRow("boutique") << "boutique" << "Material name (e.g. Ankara Fabric)" << "Unit (e.g. Yard, Roll)";
        QTest::newRow("maker") << "producer" << "Material name (e.g. Flour)" << "Unit (e.g. Kg, Bag, Litre)";
        QTest::newRow("unknown") << "" << "Material name (e.g. Flour)" << "Unit (e.g. Kg, Bag, Litre)";
    }
    void materialHintsFollowTheBusiness()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        const production::MaterialHints hints = production::materialHints(type);
        QCOMPARE(hints.name, name);
        QCOMPARE(hints.unit, unit);
    }

    // The alert itself belongs to the low range: with an alert of 5, quantities 1 to 5 are low and
    // 6 has no label. Zero has a label of its own, and a negative quantity gets none.
    void stockLevels_data()
    {
        QTest::addColumn<int>("qty");
        QTest::addColumn<int>("alert");
        QTest::addColumn<QString>("label");
        QTest::newRow("none left") << 0 << 5 << "OUT OF STOCK";
        QTest::newRow("one") << 1 << 5 << "LOW STOCK";
        QTest::newRow("at the alert") << 5 << 5 << "LOW STOCK";
        QTest::newRow("above the alert") << 6 << 5 << "";
        QTest::newRow("negative") << -2 << 5 << "";
    }
    void stockLevels()
    {
        QFETCH(int, qty);
        QFETCH(int, alert);
        QFETCH(QString, label);
        QCOMPARE(production::stockLabel(production::stockLevel(qty, alert)), label);
    }

    // Matching ignores case and finds the term anywhere in the name, and results keep the order of
    // the input. Suppliers are also found by what they supply: "FLOUR" is in the items of Kano
    // Mills and not in its name. An empty search returns every supplier, including one with no
    // items set.
    void searches()
    {
        const QList<InventoryItem> materials{material(QStringLiteral("Palm Oil"), 3), material(QStringLiteral("OIL DRUM"), 1),
                                             material(QStringLiteral("Flour"), 9)};
        QStringList names;
        for (const InventoryItem &m : production::matchingMaterials(materials, QStringLiteral("oil")))
            names << m.name;
        QCOMPARE(names, (QStringList{QStringLiteral("Palm Oil"), QStringLiteral("OIL DRUM")}));

        Supplier mill;
        mill.id = QStringLiteral("s1");
        mill.name = QStringLiteral("Kano Mills");
        mill.items = QStringLiteral("Flour, sugar");
        Supplier bare;
        bare.id = QStringLiteral("s2");
        bare.name = QStringLiteral("Ade Packaging");
        const QList<Supplier> found = production::matchingSuppliers({mill, bare}, QStringLiteral("FLOUR"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().id, QStringLiteral("s1"));
        QCOMPARE(production::matchingSuppliers({mill, bare}, QString()).size(), 2);
    }

    // An empty `error` means a plan is expected. In the refusal rows the columns after `error` are
    // only fillers, because the test never reads them once the exception is thrown.
    void receivePlans_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QStringList>("fields"); // name, unit, qty, cost, alert
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("qty");
        QTest::addColumn<double>("itemCost");
        QTest::addColumn<bool>("hasCost");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("alert");
        // The name loses its surrounding blanks, and an alert left empty becomes 5 for a new
        // material.
        QTest::newRow("new flour") << false << QStringList{"  Flour ", "Kg", "50", "1200", ""} << "" << 50 << 1200.0
                                   << true << "Kg" << 5;
        // A unit of blanks becomes "Unit". An empty cost gives a plan without a cost, which is
        // kept apart from a cost of 0, while the item itself starts at 0.
        QTest::newRow("new without cost or unit")
            << false << QStringList{"Flour", " ", "5", "", "8"} << "" << 5 << 0.0 << false << "Unit" << 8;
        QTest::newRow("new without a name") << false << QStringList{"  ", "Kg", "5", "", ""}
                                            << "Enter the material's name" << 0 << 0.0 << false << "" << 0;
        QTest::newRow("new without a quantity") << false << QStringList{"Flour", "Kg", "", "100", ""}
                                                << "Enter the quantity received" << 0 << 0.0 << false << "" << 0;
        QTest::newRow("new with quantity 0") << false << QStringList{"Flour", "Kg", "0", "100", ""}
                                             << "Enter the quantity received" << 0 << 0.0 << false << "" << 0;
        // The stored cost stays: the delivery's cost reaches it through the batch.
        QTest::newRow("delivery") << true << QStringList{"Flour", "Kg", "10", "1500", ""} << "" << 10 << 1200.0 << true
                                  << "Kg" << 3;
        // An existing material may be saved with no quantity, which a new one may not. The unit is
        // taken from the field even here: left empty it becomes "Unit" and the stored "Kg" is not
        // kept.
        QTest::newRow("existing without quantity")
            << true << QStringList{"Flour", "", "", "", "7"} << "" << 0 << 1200.0 << false << "Unit" << 7;
    }
    void receivePlans()
    {
        QFETCH(bool, existing);
        QFETCH(QStringList, fields);
        QFETCH(QString, error);
        // The stored Flour has 50 Kg, a cost of 1200, an alert of 3 and the category "Baking".
        // These differ from what a new material gets, so the checks can tell a kept value from a
        // default one.
        InventoryItem stored = material(QStringLiteral("Flour"), 50, 3);
        stored.category = QStringLiteral("Baking");
        stored.costPrice = 1200;
        const DateTime now = at("2025-03-05T10:00:00.000");
        const production::ReceiveFields typed{fields[0], fields[1], fields[2], fields[3], fields[4]};
        // Refusals arrive as AppError. A plan returned where a refusal was expected fails on the
        // QVERIFY2, and a refusal where a plan was expected fails in the catch, where its message
        // is compared with an empty string.
        try {
            const production::ReceivePlan plan = production::receivePlan(
                existing ? std::optional<InventoryItem>(stored) : std::nullopt, typed, QStringLiteral("biz"), now);
            QVERIFY2(error.isEmpty(), "a refusal was expected");
            QFETCH(int, qty);
            QFETCH(double, itemCost);
            QFETCH(bool, hasCost);
            QFETCH(QString, unit);
            QFETCH(int, alert);
            QCOMPARE(plan.qty, qty);
            QCOMPARE(plan.item.costPrice, itemCost);
            QCOMPARE(plan.cost.has_value(), hasCost);
            QCOMPARE(plan.item.unit, unit);
            QCOMPARE(plan.item.lowAlert, alert);
            // The category is set to "Raw Material" even for an existing item, so the stored
            // "Baking" does not survive.
            QCOMPARE(plan.item.category, QStringLiteral("Raw Material"));
            QVERIFY(plan.item.isRawMaterial);
            QCOMPARE(plan.item.name, QStringLiteral("Flour"));
            // The item keeps the quantity it had, 50 or 0 for a new one, and what arrives is
            // carried separately in plan.qty. Code using the plan must add that stock itself.
            QCOMPARE(plan.item.qty, existing ? 50 : 0);
            QCOMPARE(plan.item.id == stored.id, existing);
            // An existing item keeps its own business id, empty here because the builder sets
            // none; only a new item takes the id passed in.
            QCOMPARE(plan.item.bizId, existing ? QString() : QStringLiteral("biz"));
        } catch (const AppError &e) {
            QCOMPARE(e.message(), error);
        }
    }

    // The first argument says whether the material is new. For an existing one the quantity
    // decides between a stock message and a plain update message.
    void receivedMessages()
    {
        production::ReceivePlan plan;
        plan.item.name = QStringLiteral("Flour");
        plan.qty = 10;
        QCOMPARE(production::receivedMessage(true, plan), QStringLiteral("Raw material added!"));
        QCOMPARE(production::receivedMessage(false, plan), QStringLiteral("Stock received!"));
        // Nothing arrived: no stock was received, so the toast must not say so.
        plan.qty = 0;
        QCOMPARE(production::receivedMessage(false, plan), QStringLiteral("\"Flour\" updated"));
    }

    // With no data the low stock and awaiting output parts are left out entirely, while the main
    // counts still show as 0.
    void pipelineWithNothing()
    {
        const auto f = production::pipelineFigures(0, {}, {}, {}, {}, at("2025-03-10T12:00:00.000"));
        QCOMPARE(production::suppliersFigure(f), QStringLiteral("0 suppliers"));
        QCOMPARE(production::materialsFigure(f), QStringLiteral("0 items"));
        QCOMPARE(production::produceFigure(f), QStringLiteral("0 runs this week"));
        QCOMPARE(production::finishedFigure(f), QStringLiteral("0 items · 0 units in stock"));
        QCOMPARE(production::salesFigure(f), QStringLiteral("₦0 · 0 sales"));
    }

    void pipelineCounts()
    {
        const DateTime now = at("2025-03-10T12:00:00.000");
        // Against the alert of 5, `b` (5) and `c` (1) are low and `d` (6) is not. Material `a` is
        // at 0, which is out of stock, and so it is missing from "2 low stock".
        const QList<InventoryItem> materials{material(QStringLiteral("a"), 0), material(QStringLiteral("b"), 5),
                                             material(QStringLiteral("c"), 1), material(QStringLiteral("d"), 6)};
        InventoryItem chips = material(QStringLiteral("Chips"), 12);
        InventoryItem juice = material(QStringLiteral("Juice"), 1000);
        // The week reaches back seven days from `now`, to 3 March at 12:00, and that instant is
        // outside it. Runs 1 and 3 make the two of this week. Runs 1 and 2 are awaiting output,
        // since age does not matter there, and the voided run 4 counts for neither.
        const QList<ProductionBatch> runs{
            run(QStringLiteral("1"), "2025-03-09T12:00:00.000", std::nullopt),      // pending, this week
            run(QStringLiteral("2"), "2025-02-01T12:00:00.000", std::nullopt),      // pending, old
            run(QStringLiteral("3"), "2025-03-08T12:00:00.000", 10),                // done this week
            run(QStringLiteral("4"), "2025-03-08T12:00:00.000", std::nullopt, true), // voided
            run(QStringLiteral("5"), "2025-03-03T12:00:00.000", 4),                 // exactly at the week's start
        };
        // Only the first two sales count: 2500 + 1200.6 = 3700.6, shown as ₦3,701. The 999 lies
        // exactly on the start of the week and the 700 is voided.
        const QList<Sale> sales{sale("2025-03-10T09:00:00.000", 2500), sale("2025-03-04T09:00:00.000", 1200.6),
                                sale("2025-03-03T12:00:00.000", 999), sale("2025-03-09T09:00:00.000", 700, true)};
        const auto f = production::pipelineFigures(2, materials, {chips, juice}, runs, sales, now);
        QCOMPARE(production::suppliersFigure(f), QStringLiteral("2 suppliers"));
        QCOMPARE(production::materialsFigure(f), QStringLiteral("4 items · 2 low stock"));
        QCOMPARE(production::produceFigure(f), QStringLiteral("2 runs this week · 2 awaiting output"));
        // 12 + 1000 units, written without a thousands separator, unlike the money figure below.
        QCOMPARE(production::finishedFigure(f), QStringLiteral("2 items · 1012 units in stock"));
        QCOMPARE(production::salesFigure(f), QStringLiteral("₦3,701 · 2 sales"));
    }

    // Stock is held in whole units, so a typed 2.5 takes 3. A line is short when the units taken
    // exceed the stock: 3 against 2 is short, 3 against 3 is not. Empty or unreadable text counts
    // as 0 and is never short, even with nothing in stock.
    void materialLines_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("inStock");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<bool>("isShort");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.5 takes 3") << "2.5" << 2 << qint64(3) << true << "2.5";
        QTest::newRow("2.5 with 3 held") << "2.5" << 3 << qint64(3) << false << "2.5";
        QTest::newRow("whole") << "2" << 1 << qint64(2) << true << "2";
        QTest::newRow("blank") << "" << 0 << qint64(0) << false << "0";
        QTest::newRow("zero") << "0" << 0 << qint64(0) << false << "0";
        QTest::newRow("unreadable") << "1.2.3" << 0 << qint64(0) << false << "0";
    }
    void materialLines()
    {
        QFETCH(QString, typed);
        QFETCH(int, inStock);
        const double qty = production::lineQty(typed);
        QFETCH(qint64, units);
        QFETCH(bool, isShort);
        QFETCH(QString, shown);
        QCOMPARE(production::unitsTaken(qty), units);
        QCOMPARE(production::lineShort(material(QStringLiteral("Flour"), inStock), typed), isShort);
        // The quantity is shown as typed, 2.5, although 3 units leave the stock.
        QCOMPARE(quantityText(qty), shown);
    }

    // A name made of blanks gives no product at all, so callers must test the result before using
    // it. With only a name, the rest falls back to "Unit", zero prices, an alert of 5 and no
    // barcode.
    void newProducts()
    {
        const DateTime now = at("2025-03-05T10:00:00.000");
        QVERIFY(!production::finishedProduct({QStringLiteral("  ")}, QStringLiteral("biz"), now));
        const auto bare = production::finishedProduct({QStringLiteral(" Plantain Chips ")}, QStringLiteral("biz"), now);
        QVERIFY(bare);
        QCOMPARE(bare->name, QStringLiteral("Plantain Chips"));
        QCOMPARE(bare->unit, QStringLiteral("Unit"));
        QCOMPARE(bare->category, QStringLiteral("Finished Product"));
        QCOMPARE(bare->costPrice, 0.0);
        QCOMPARE(bare->sellingPrice, 0.0);
        QCOMPARE(bare->lowAlert, 5);
        QVERIFY(!bare->isRawMaterial);
        QCOMPARE(bare->barcode, QString());
        const production::ProductFields full{QStringLiteral("Juice"), QStringLiteral("Bottle"), QStringLiteral("12"),
                                             QStringLiteral("300"),  QStringLiteral("500"),   QStringLiteral(" 2001 ")};
        const auto juice = production::finishedProduct(full, QStringLiteral("biz"), now);
        QCOMPARE(juice->barcode, QStringLiteral("2001"));
        QCOMPARE(juice->costPrice, 300.0);
        QCOMPARE(juice->sellingPrice, 500.0);
        // The opening quantity is read from the fields by its own function and is not part of the
        // checks on the product; left empty it is 0.
        QCOMPARE(production::openingQty(full), 12);
        QCOMPARE(production::openingQty({QStringLiteral("Juice")}), 0);
    }

    // A run has two questions because undoing it differs. While it awaits output, deleting only
    // gives back its materials. Once it has a quantity, voiding must also take those products out
    // of stock.
    void messages()
    {
        QCOMPARE(production::shortageMessage(QStringLiteral("Flour"), 3, 2),
                 QStringLiteral("Not enough Flour — need 3, only 2 in stock"));
        ProductionBatch r = run(QStringLiteral("7"), "2025-03-05T10:00:00.000", std::nullopt);
        QCOMPARE(production::startedMessage(r),
                 QStringLiteral("Batch QV7 started! Record the quantity from History once Plantain Chips is ready."));
        // Two empty lines are enough, as the question only states how many materials the run used.
        r.materials = {ProductionMaterialLine(), ProductionMaterialLine()};
        QCOMPARE(production::deleteQuestion(r),
                 QStringLiteral("Entered by mistake? This removes it and restocks the 2 materials it used. No stock "
                                "was produced yet, so nothing else is affected."));
        r.qtyProduced = 12;
        QCOMPARE(production::voidQuestion(r),
                 QStringLiteral("This deducts the 12 Plantain Chips it produced back out of stock and restocks the "
                                "materials it used. It only works if none of the output has been sold yet."));
    }

    // Runs awaiting output come first however old they are, then the others, newest first within
    // each group. A voided run has no group of its own: it sits by date between the two finished
    // ones.
    void historyOrder()
    {
        const QList<ProductionBatch> runs{
            run(QStringLiteral("done-new"), "2025-03-09T12:00:00.000", 5),
            run(QStringLiteral("pending-old"), "2024-01-01T12:00:00.000", std::nullopt),
            run(QStringLiteral("void"), "2025-03-08T12:00:00.000", 5, true),
            run(QStringLiteral("pending-new"), "2025-03-07T12:00:00.000", std::nullopt),
            run(QStringLiteral("done-old"), "2025-03-01T12:00:00.000", 5),
        };
        QCOMPARE(ids(production::historyRows(runs, QString())),
                 (QStringList{"pending-new", "pending-old", "done-new", "void", "done-old"}));
        // This matches the batch numbers "QVdone-new" and "QVdone-old" without regard to case. The
        // next search matches the product name, which all five runs share.
        QCOMPARE(ids(production::historyRows(runs, QStringLiteral("qvDONE"))), (QStringList{"done-new", "done-old"}));
        QCOMPARE(ids(production::historyRows(runs, QStringLiteral("CHIPS"))).size(), 5);
        // Blanks filter too: no name or number here holds two spaces.
        QVERIFY(production::historyRows(runs, QStringLiteral("  ")).isEmpty());
        // A pending run older than the page is added once.
        QCOMPARE(ids(production::mergedRuns({runs[0], runs[1]}, {runs[1], runs[3]})),
                 (QStringList{"done-new", "pending-old", "pending-new"}));
    }

    // One run is changed step by step to show how its texts grow. Without output there is no
    // quantity in the title and no total in the cost line, and without a staff name the date line
    // ends in its separator.
    void rowTexts()
    {
        ProductionBatch r = run(QStringLiteral("1"), "2025-03-05T21:07:00.000", std::nullopt);
        r.materialsCost = 1000;
        QCOMPARE(production::runTitle(r), QStringLiteral("Plantain Chips"));
        QCOMPARE(production::costLine(r), QStringLiteral("Materials ₦1,000"));
        QCOMPARE(production::dateLine(r), QStringLiteral("5 Mar 2025 · 9:07 PM · "));
        r.qtyProduced = 4;
        r.otherCost = 200;
        r.staffName = QStringLiteral("Bola");
        QCOMPARE(production::runTitle(r), QStringLiteral("4 × Plantain Chips"));
        // (1000 + 200) / 4 = 300 per unit.
        QCOMPARE(production::costLine(r), QStringLiteral("Materials ₦1,000 + Other ₦200 = ₦1,200 (₦300/unit)"));
        QCOMPARE(production::dateLine(r), QStringLiteral("5 Mar 2025 · 9:07 PM · Bola"));
        // A cost per unit saved as 333.33 leaves a small negative other cost: no other part.
        r.qtyProduced = 3;
        // 333.33 × 3 is 999.99, so the other cost comes to -0.01. The total of 999.99 still shows
        // as ₦1,000 and the unit cost as ₦333, because this line shows whole naira.
        r.otherCost = 333.33 * 3 - 1000;
        QCOMPARE(production::costLine(r), QStringLiteral("Materials ₦1,000 = ₦1,000 (₦333/unit)"));
        ProductionMaterialLine line;
        line.name = QStringLiteral("Flour");
        line.qty = 2.5;
        line.unit = QStringLiteral("Kg");
        QCOMPARE(production::materialLineText(line), QStringLiteral("Flour — 2.5 Kgs"));
        // Three portions of 0.2 Litre show as typed, not with the binary rounding.
        line.name = QStringLiteral("Palm Oil");
        // In binary floating point 0.2 * 3 is slightly more than 0.6, and printing it at full
        // precision would give 0.6000000000000001.
        line.qty = 0.2 * 3;
        line.unit = QStringLiteral("Litre");
        QCOMPARE(production::materialLineText(line), QStringLiteral("Palm Oil — 0.6 Litres"));
    }

    // The materials cost is fixed at 1000 and the other cost is added before dividing: (1000 +
    // 10,000) / 3 gives 3,666.67. Whole results carry no decimals. The other cost may contain
    // thousands separators, since its field writes them. An empty or zero quantity gives an empty
    // text, so nothing is divided by zero.
    void costPerUnit_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a third") << "3" << "" << "333.33";
        QTest::newRow("with other cost") << "4" << "200" << "300";
        QTest::newRow("other cost as its field groups it") << "1" << "2,830" << "3,830";
        QTest::newRow("a half") << "8" << "" << "125";
        QTest::newRow("thousands with kobo") << "3" << "10,000" << "3,666.67";
        QTest::newRow("no quantity") << "" << "200" << "";
        QTest::newRow("zero") << "0" << "" << "";
    }
    void costPerUnit()
    {
        QFETCH(QString, qty);
        QFETCH(QString, other);
        QFETCH(QString, shown);
        QCOMPARE(production::costPerUnitText(1000, qty, other), shown);
    }
};

// Runs with a QCoreApplication and no GUI, so a test added here cannot create widgets.
QTEST_GUILESS_MAIN(TestProductionRules)
#include "tst_production_rules.moc"
