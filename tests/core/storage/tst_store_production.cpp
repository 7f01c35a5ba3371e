/*
 * Takes production runs through the store from start to void or delete, and checks the stock, the
 * costs and what the fake service was told. Starting a run takes its materials at once, in whole
 * pieces, and stocks the product if an output quantity is given. A run without one stays pending
 * until it is completed or deleted, and a completed run is undone by a void. Requests go out in
 * the background, so a test waits for them before it clears or reads the fake's list.
 */
#include "shared/models/production_batch.h"
#include "support/stock_rows.h"
#include "support/wait_task.h"

#include "core/storage/insufficient_material.h"
#include "core/storage/sync_result.h"

#include <QJsonArray>
#include <QTest>

using namespace stockrows;

namespace {

// Runs take their materials and put their output at kLoc. Materials given back by a void or a
// delete turn up at kMain instead, which is why tests look there for them.
const QString kLoc = QStringLiteral("loc-bakery");
const QString kMain = QStringLiteral("loc-main");
const std::optional<QString> kStaff = QStringLiteral("staff-1");
const std::optional<QString> kStaffName = QStringLiteral("Bola");

// Copies made before the batches are added, so their quantity and cost do not follow the store.
// Tests read current figures through itemQty or getInventoryItemById.
struct Bakery
{
    InventoryItem bread;
    InventoryItem flour;
    InventoryItem sugar;
};

// Flour 60 at 100 and sugar 10 at 50 in the bakery; bread has no stock.
Bakery seedBakery(StoreFixture &f)
{
    addLocation(f, kMain, true);
    Bakery b{item(f.bizId, QStringLiteral("bread"), QStringLiteral("Bread")),
             item(f.bizId, QStringLiteral("flour"), QStringLiteral("Flour"), 100),
             item(f.bizId, QStringLiteral("sugar"), QStringLiteral("Sugar"), 50)};
    // The items go in before the batches that refer to them by id.
    for (const InventoryItem &i : {b.bread, b.flour, b.sugar})
        f.db->upsertInventoryItem(i);
    f.db->addBatch(batch(QStringLiteral("b-flour"), b.flour.id, 60, kLoc, nullptr, 100.0));
    f.db->addBatch(batch(QStringLiteral("b-sugar"), b.sugar.id, 10, kLoc, nullptr, 50.0));
    return b;
}

// What the service's batch of the item holds (-1 when it has none).
int serviceBatchQty(StoreFixture &f, const QString &itemId, const QString &batchId)
{
    // An emptied batch reads 0 and a missing one -1, so a test can tell a batch the service holds
    // at nothing from one it does not hold.
    for (const QJsonObject &held : f.fake.collection(QStringLiteral("/api/inventory/"))) {
        if (held.value(QLatin1String("id")).toString() != itemId)
            continue;
        for (const QJsonValue &b : held.value(QLatin1String("batches")).toArray()) {
            if (b.toObject().value(QLatin1String("id")).toString() == batchId)
                return b.toObject().value(QLatin1String("qty")).toInt();
        }
    }
    return -1;
}

// Returns an empty string when the operation goes through, so comparing with an expected message
// also fails if nothing was refused. Exceptions other than AppError pass on to the caller.
QString refusalOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const AppError &error) {
        return error.message();
    }
    return QString();
}

// Uses up all 60 flour, so the materials cost 60 x 100 = 6,000. With the default other cost of
// 1,500 the run costs 7,500, or 150 each for 50 loaves. Without a produced quantity the run is
// left pending.
ProductionBatch startRun(StoreFixture &f, const Bakery &b, std::optional<int> produced = std::nullopt,
                         double otherCost = 1500)
{
    return f.db->produceBatch(b.bread, kLoc, {{b.flour, 60.0}}, QStringLiteral("Morning bake"), kStaff, otherCost,
                              kStaffName, produced);
}

} // namespace

// A function ending in _data fills the table for the test of the same name, which Qt Test runs
// once per row. Every run builds its own fixture, so no stock carries over from one row to the
// next.
class TestStoreProduction : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, so a time pinned with
    // fixClock does not reach the next one, even when a check fails halfway.
    void cleanup() { setClockForTesting(nullptr); }

    void refusedRunsChangeNothing_data()
    {
        QTest::addColumn<double>("flour");
        QTest::addColumn<double>("sugar"); // 0: not listed
        QTest::addColumn<int>("produced"); // -99: not given
        QTest::addColumn<bool>("noMaterials");
        QTest::addColumn<QString>("message");

        QTest::newRow("zero output") << 1.0 << 0.0 << 0 << false
                                     << QStringLiteral("Quantity produced must be greater than 0");
        QTest::newRow("negative output") << 1.0 << 0.0 << -5 << false
                                         << QStringLiteral("Quantity produced must be greater than 0");
        QTest::newRow("no materials") << 0.0 << 0.0 << -99 << true << QStringLiteral("Add at least one raw material used.");
        // One piece more than the 60 held. The quantity produced is not given here, so the refusal
        // comes from the stock check and not from the output check.
        QTest::newRow("flour short") << 61.0 << 0.0 << -99 << false << QStringLiteral("Flour: need 61, only 60 in stock");
        // Stock leaves in whole pieces: 60.2 needs 61, and the message names the rounded figure.
        QTest::newRow("a fraction rounds up past the stock")
            << 60.2 << 0.0 << -99 << false << QStringLiteral("Flour: need 61, only 60 in stock");
        // The 12 flour are covered and the 11 sugar are not. The flour has to be back at 60
        // afterwards, so a run is taken whole or not at all.
        QTest::newRow("second material short, first taken back")
            << 12.0 << 11.0 << 5 << false << QStringLiteral("Sugar: need 11, only 10 in stock");
    }

    void refusedRunsChangeNothing()
    {
        QFETCH(double, flour);
        QFETCH(double, sugar);
        QFETCH(int, produced);
        QFETCH(bool, noMaterials);
        QFETCH(QString, message);
        StoreFixture f;
        const Bakery b = seedBakery(f);
        // The seeding sends requests of its own. They have to finish before the list is cleared,
        // or a late one would fail the check for no requests at the end.
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        QList<std::pair<InventoryItem, double>> materials;
        if (!noMaterials)
            materials.append({b.flour, flour});
        if (sugar > 0)
            materials.append({b.sugar, sugar});
        // 0 and -5 are real inputs of this table, so -99 stands for a quantity that is not given.
        const std::optional<int> output = produced == -99 ? std::nullopt : std::optional<int>(produced);
        QCOMPARE(refusalOf([&] { f.db->produceBatch(b.bread, kLoc, materials, QString(), kStaff, 0, kStaffName, output); }),
                 message);
        QVERIFY(f.waitForBackground());
        QCOMPARE(batchQty(f, QStringLiteral("b-flour")), 60);
        QCOMPARE(batchQty(f, QStringLiteral("b-sugar")), 10);
        QCOMPARE(itemQty(f, b.bread.id), 0);
        // No run row may stay behind, whichever check refused the run.
        QCOMPARE(count(f, QStringLiteral("production_batches")), 0);
        // Nothing reaches the service either, not even in the row whose first material was in
        // stock.
        QVERIFY(f.fake.requests().isEmpty());
    }

    void shortfallCarriesItsFields()
    {
        StoreFixture f;
        const Bakery b = seedBakery(f);
        // Caught by its own type, since refusalOf keeps the message alone and the fields are what
        // is checked here.
        try {
            f.db->produceBatch(b.bread, kLoc, {{b.flour, 72.0}}, QString(), kStaff, 0, kStaffName);
            QFAIL("not refused");
        } catch (const InsufficientMaterialException &error) {
            QCOMPARE(error.materialName(), QStringLiteral("Flour"));
            QCOMPARE(error.needed(), 72);
            QCOMPARE(error.available(), 60);
        }
        // Lets the background work of the seeding end before the fixture goes out of scope.
        QVERIFY(f.waitForBackground());
    }

    void pendingRunTakesWholePieces()
    {
        StoreFixture f;
        const Bakery b = seedBakery(f);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        // 2.5 flour takes 3 pieces and 1 sugar takes 1, leaving 57 and 9.
        const ProductionBatch run = f.db->produceBatch(b.bread, kLoc, {{b.flour, 2.5}, {b.sugar, 1.0}},
                                                       QStringLiteral("Morning bake"), kStaff, 0, kStaffName);
        QVERIFY(f.waitForBackground());
        QCOMPARE(batchQty(f, QStringLiteral("b-flour")), 57);
        QCOMPARE(batchQty(f, QStringLiteral("b-sugar")), 9);
        QVERIFY(!run.qtyProduced);
        QCOMPARE(run.materials.size(), 2);
        // The line keeps the 2.5 that was asked for but is priced by the 3 pieces taken: 3 x 100 =
        // 300. With 1 sugar at 50 the materials come to 350.
        QCOMPARE(run.materials.first().qty, 2.5);
        QCOMPARE(run.materials.first().totalCost, 300.0);
        QCOMPARE(run.materialsCost, 350.0);
        QVERIFY(run.batchNo.startsWith(QStringLiteral("QV")));
        // The run is pending: its materials have gone, but no bread is in stock until an output is
        // recorded.
        QCOMPARE(itemQty(f, b.bread.id), 0);

        const auto stored = f.db->getProductionBatches(f.bizId);
        QCOMPARE(stored.size(), 1);
        // What the call returned and what a later read gives must match in every field that toJson
        // writes, the materials included.
        QCOMPARE(stored.first().toJson(), run.toJson());
        QCOMPARE(f.value(QStringLiteral("production_batches"), run.id, QStringLiteral("synced")).toInt(), 1);
        // The service is told the whole pieces taken, 3, and not the 2.5 of the recipe, so its
        // stock stays equal to the file's.
        const auto deducted = bodiesTo(f, QStringLiteral("/api/inventory/flour/deduct/"));
        QCOMPARE(deducted.first(), (QJsonObject{{"qty", 3}, {"kind", "adjusted"}, {"note", "Production — Bread"},
                                                {"location_id", kLoc}}));
        const QJsonObject sent = bodiesTo(f, QStringLiteral("/api/production/batches/")).first();
        // Pins the exact set of fields sent: adding, dropping or renaming one in the request fails
        // here.
        QStringList keys = sent.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({"batch_no", "created_at", "finished_item", "id", "materials", "materials_cost", "note",
                                    "other_cost", "qty_produced", "staff", "staff_name"}));
        // The key is present, as the list above shows, and holds null, which is how a pending run
        // is told to the service.
        QVERIFY(sent.value("qty_produced").isNull());
        // The product and the staff member go out as ids, not as names.
        QCOMPARE(sent.value("finished_item").toString(), b.bread.id);
        QCOMPARE(sent.value("staff").toString(), *kStaff);
        QCOMPARE(sent.value("materials").toArray().size(), 2);
    }

    void runWithOutputStocksIt()
    {
        StoreFixture f;
        const Bakery b = seedBakery(f);
        // Materials 6,000 and other cost 1,500 over 50 loaves give 150 each.
        const ProductionBatch run = startRun(f, b, 50);
        QVERIFY(f.waitForBackground());
        QCOMPARE(run.qtyProduced, std::optional<int>(50));
        const auto output = f.db->getBatchesForItem(b.bread.id, kLoc);
        QCOMPARE(output.size(), 1);
        QCOMPARE(output.first().qty, 50);
        QCOMPARE(output.first().costPrice, std::optional<double>(150.0));
        QCOMPARE(itemQty(f, b.bread.id), 50);
        // There was no bread before, so the item's cost is that of its one batch.
        QCOMPARE(f.db->getInventoryItemById(b.bread.id)->costPrice, 150.0);
    }

    // Each row completes a run with materials of 6,000 and an other cost of 1,500, producing 50.
    // Either the cost per unit is derived from the other cost, or the other cost from a given cost
    // per unit.
    void completion_data()
    {
        QTest::addColumn<double>("costPerUnit"); // below 0: not given
        QTest::addColumn<double>("otherCost");   // below 0: not given
        QTest::addColumn<double>("unitCost");
        QTest::addColumn<double>("storedOther");

        // 200 x 50 = 10,000, less the 6,000 of materials, leaves 4,000 as the other cost.
        QTest::newRow("cost per unit given") << 200.0 << -1.0 << 200.0 << 4000.0;
        // With neither given, the run's own figure stands: (6,000 + 1,500) / 50 = 150.
        QTest::newRow("the run's other cost") << -1.0 << -1.0 << 150.0 << 1500.0;
        // The new figure replaces the 1,500: (6,000 + 4,000) / 50 = 200.
        QTest::newRow("a new other cost") << -1.0 << 4000.0 << 200.0 << 4000.0;
        // A given cost per unit wins over a given other cost: 100 x 50 - 6,000 = -1,000 is stored
        // and the 900 is ignored. The result may be negative.
        QTest::newRow("cost per unit below the materials") << 100.0 << 900.0 << 100.0 << -1000.0;
    }

    void completion()
    {
        QFETCH(double, costPerUnit);
        QFETCH(double, otherCost);
        QFETCH(double, unitCost);
        QFETCH(double, storedOther);
        StoreFixture f;
        const Bakery b = seedBakery(f);
        const ProductionBatch pending = startRun(f, b);
        QVERIFY(f.waitForBackground());

        // Both costs stay unset unless the row gives them, so the store can tell a cost that is
        // not given from a cost of 0.
        AppDatabase::ProductionOutput output;
        if (costPerUnit >= 0)
            output.costPerUnit = costPerUnit;
        if (otherCost >= 0)
            output.otherCost = otherCost;
        output.locationId = kLoc;
        output.manufactureDate = at("2025-05-01T06:00:00.000");
        output.expiryDate = at("2025-05-08");
        output.qtyProduced = 50;
        output.sellingPrice = 350;
        const ProductionBatch done = f.db->completeProductionBatch(pending.id, output);
        QVERIFY(f.waitForBackground());

        QCOMPARE(done.qtyProduced, std::optional<int>(50));
        QCOMPARE(done.otherCost, storedOther);
        const auto stored = f.db->getProductionBatches(f.bizId).first();
        // The stored run must equal the returned one, so a screen that shows the result and one
        // that reads it again agree.
        QCOMPARE(stored.toJson(), done.toJson());
        QCOMPARE(f.value(QStringLiteral("production_batches"), pending.id, QStringLiteral("synced")).toInt(), 1);
        const auto made = f.db->getBatchesForItem(b.bread.id, kLoc);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().qty, 50);
        QCOMPARE(made.first().costPrice, std::optional<double>(unitCost));
        // The manufacture date becomes the creation time of the output's batch, not the moment the
        // output was recorded.
        QCOMPARE(made.first().createdAt, at("2025-05-01T06:00:00.000"));
        QCOMPARE(made.first().expiryDate->toIsoDate(), QStringLiteral("2025-05-08"));
        const auto bread = f.db->getInventoryItemById(b.bread.id);
        // The selling price goes to the item itself, while the unit cost above goes to the batch.
        QCOMPARE(bread->sellingPrice, 350.0);
        QCOMPARE(bread->qty, 50);
        // The service gets the quantity and the resulting other cost. A cost per unit that was
        // typed in is not sent as such.
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/production/batches/%1/complete/").arg(pending.id)).first(),
                 (QJsonObject{{"qty_produced", 50}, {"other_cost", storedOther}}));
    }

    void completionRefusals()
    {
        // One output form is reused throughout. The first two refusals must leave the run pending,
        // or the real completion further down would be refused as well.
        StoreFixture f;
        const Bakery b = seedBakery(f);
        const ProductionBatch pending = startRun(f, b);
        AppDatabase::ProductionOutput output;
        output.manufactureDate = at("2025-05-01T06:00:00.000");
        output.qtyProduced = 0;
        QCOMPARE(refusalOf([&] { f.db->completeProductionBatch(pending.id, output); }),
                 QStringLiteral("Quantity produced must be greater than 0"));
        output.qtyProduced = 10;
        QCOMPARE(refusalOf([&] { f.db->completeProductionBatch(QStringLiteral("nope"), output); }),
                 QStringLiteral("Production run not found."));
        f.db->completeProductionBatch(pending.id, output);
        QCOMPARE(refusalOf([&] { f.db->completeProductionBatch(pending.id, output); }),
                 QStringLiteral("This run has already been completed."));
        // 10 and not 20: the refused second completion stocked nothing.
        QCOMPARE(itemQty(f, b.bread.id), 10);
        QVERIFY(f.waitForBackground());
    }

    // The service took this computer's completion and a pull brought the
    // run completed before the output was stored here (the answer was on
    // its way): the output is still stored here, once, and not told again.
    void aCompletionThePullBroughtFirstIsStillStored()
    {
        StoreFixture f;
        const Bakery b = seedBakery(f);
        const ProductionBatch pending = startRun(f, b);
        QVERIFY(f.waitForBackground());
        // Leaves the row as a pull would: a quantity is recorded on the run, but no batch has been
        // stored for it here.
        f.sql().exec(QStringLiteral("UPDATE production_batches SET qty_produced = 10, other_cost = 0 WHERE id = ?"),
                     {pending.id});
        AppDatabase::ProductionOutput output;
        output.locationId = kLoc;
        output.manufactureDate = at("2025-05-01T06:00:00.000");
        output.qtyProduced = 10;
        f.fake.clearRequests();
        // With RunAsked::Taken, a quantity already on the row does not refuse the output. What
        // counts is whether the output was stored here, as the second call below shows by being
        // refused.
        f.db->completeProductionBatch(pending.id, output, AppDatabase::RunAsked::Taken);
        QVERIFY(f.waitForBackground());
        QCOMPARE(itemQty(f, b.bread.id), 10);
        QCOMPARE(f.db->getBatchesForItem(b.bread.id, kLoc).size(), 1);
        // The service already has this completion, so sending it again would be a repeat.
        QVERIFY(bodiesTo(f, QStringLiteral("/api/production/batches/%1/complete/").arg(pending.id)).isEmpty());
        // Stored now, a second completion is refused as before.
        QCOMPARE(refusalOf([&] { f.db->completeProductionBatch(pending.id, output, AppDatabase::RunAsked::Taken); }),
                 QStringLiteral("This run has already been completed."));
        QCOMPARE(itemQty(f, b.bread.id), 10);
    }

    // A pull brought another computer's completion while the form was open:
    // Record Output says so, in the sentence of a completion refused there.
    void anOutputRecordedElsewhereMeanwhileIsNamed()
    {
        StoreFixture f;
        const Bakery b = seedBakery(f);
        const ProductionBatch pending = startRun(f, b);
        QVERIFY(f.waitForBackground());
        // The same row state as in the test above, but here the quantity came from another
        // computer, so the output must not be stocked.
        f.sql().exec(QStringLiteral("UPDATE production_batches SET qty_produced = 10, other_cost = 0 WHERE id = ?"),
                     {pending.id});
        AppDatabase::ProductionOutput output;
        output.locationId = kLoc;
        output.manufactureDate = at("2025-05-01T06:00:00.000");
        output.qtyProduced = 10;
        QString refusal;
        // The refusal comes out of waitTask as an exception. If none comes, the string stays empty
        // and the comparison below fails.
        try {
            waitTask(f.db->recordProductionOutput(pending.id, output));
        } catch (const AppError &error) {
            refusal = error.message();
        }
        QCOMPARE(refusal, QStringLiteral("This run's output was already recorded on another computer, so nothing was "
                                         "added here."));
        // The run's row says 10 were made, yet none are in stock here: the refusal came before a
        // batch was added.
        QCOMPARE(itemQty(f, b.bread.id), 0);
    }

    void voidTakesOutputBackAndReturnsMaterials()
    {
        StoreFixture f;
        const Bakery b = seedBakery(f);
        // 2.5 flour takes 3 of the 60, and the run stocks 20 loaves at once.
        const ProductionBatch run =
            f.db->produceBatch(b.bread, kLoc, {{b.flour, 2.5}}, QString(), kStaff, 0, kStaffName, 20);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        f.db->voidProductionBatch(run.id, f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(itemQty(f, b.bread.id), 0);
        // The 3 pieces come back at the main location, not at the bakery they left. The item's
        // total is 60 again.
        QCOMPARE(f.db->availableQtyAtLocation(b.flour.id, kMain), 3);
        QCOMPARE(itemQty(f, b.flour.id), 60);
        QCOMPARE(f.value(QStringLiteral("production_batches"), run.id, QStringLiteral("voided")).toInt(), 1);
        QCOMPARE(lastAuditDetail(f, QStringLiteral("production_void")), QStringLiteral("Voided production of 20 unit(s)"));
        // The log is read newest first, so the entry of the void comes first.
        const auto entry = f.db->getAuditLog(f.bizId).first();
        QCOMPARE(entry.entityType, QStringLiteral("production_batch"));
        QCOMPARE(entry.entityName, std::optional<QString>(QStringLiteral("Bread")));
        QVERIFY(!entry.locationId);
        // All 20 leave the batch the run made; the service is told what that
        // batch holds, and nothing is deducted elsewhere.
        const QString output = f.value(QStringLiteral("production_batches"), run.id, QStringLiteral("output_batch_id")).toString();
        QVERIFY(!output.isEmpty());
        QCOMPARE(batchQty(f, output), 0);
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/inventory/batches/%1/").arg(output), "PATCH"),
                 (QList<QJsonObject>{QJsonObject{{"qty", 0}}}));
        QVERIFY(bodiesTo(f, QStringLiteral("/api/inventory/bread/deduct/")).isEmpty());
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/production/batches/%1/void/").arg(run.id), "POST").size(), 1);

        // A second void changes nothing.
        f.fake.clearRequests();
        // A repeated void returns without an exception. Doing the work twice would give the flour
        // back again and write a second log entry.
        f.db->voidProductionBatch(run.id, f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(itemQty(f, b.flour.id), 60);
        QCOMPARE(count(f, QStringLiteral("audit_log"), QStringLiteral("action = 'production_void'")), 1);
        QVERIFY(f.fake.requests().isEmpty());
    }

    void voidAndDeleteRefusals_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("sold");
        QTest::addColumn<bool>("voiding");
        QTest::addColumn<QString>("message");

        // 50 made less 12 sold leaves 38. A void needs the whole output still in stock, because
        // sold pieces cannot be taken back.
        QTest::newRow("void a partly sold run")
            << true << 12 << true
            << QStringLiteral("Only 38 of 50 Bread left in stock — the rest has already been sold, so this run can't be "
                              "auto-voided.");
        // A pending run has no output to take back, so it is deleted; a completed one has stocked
        // goods, so it is voided. Each call refuses the other's case.
        QTest::newRow("void a pending run") << false << 0 << true
                                            << QStringLiteral("This run has not recorded output yet — delete it instead.");
        QTest::newRow("delete a completed run") << true << 0 << false
                                                << QStringLiteral("This run has already been completed — void it instead.");
    }

    void voidAndDeleteRefusals()
    {
        QFETCH(bool, complete);
        QFETCH(int, sold);
        QFETCH(bool, voiding);
        QFETCH(QString, message);
        StoreFixture f;
        const Bakery b = seedBakery(f);
        const ProductionBatch run = startRun(f, b, complete ? std::optional<int>(50) : std::nullopt);
        // With 0 sold this takes nothing, so the rows without a sale start from the full output,
        // or from none when the run is pending.
        f.db->deductFefo(b.bread.id, sold, QStringLiteral("sold"), QStringLiteral("Sale QV3"));
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        QCOMPARE(refusalOf([&] {
                     if (voiding)
                         f.db->voidProductionBatch(run.id, f.ownerId, QStringLiteral("Ada"));
                     else
                         f.db->deletePendingProductionBatch(run.id);
                 }),
                 message);
        QVERIFY(f.waitForBackground());
        // 38, 0 and 50 for the three rows: a refusal leaves the bread as it was.
        QCOMPARE(itemQty(f, b.bread.id), (complete ? 50 : 0) - sold);
        // startRun used all 60 flour, so 0 shows that none was given back by the refused call.
        QCOMPARE(itemQty(f, b.flour.id), 0);
        QCOMPARE(f.value(QStringLiteral("production_batches"), run.id, QStringLiteral("voided")).toInt(), 0);
        QCOMPARE(count(f, QStringLiteral("audit_log")), 0);
        QVERIFY(f.fake.requests().isEmpty());
    }

    void deletingAPendingRunReturnsItsMaterials()
    {
        StoreFixture f;
        const Bakery b = seedBakery(f);
        // 7.2 flour takes 8 pieces. A delete has to give back those 8 and not the 7.2 of the
        // recipe.
        const ProductionBatch run = f.db->produceBatch(b.bread, kLoc, {{b.flour, 7.2}, {b.sugar, 2.0}}, QString(), kStaff,
                                                       0, kStaffName);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        f.db->deletePendingProductionBatch(run.id);
        // An unknown id is passed over: no exception, and the single DELETE counted below belongs
        // to the real run.
        f.db->deletePendingProductionBatch(QStringLiteral("nope"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(count(f, QStringLiteral("production_batches")), 0);
        QCOMPARE(f.db->availableQtyAtLocation(b.flour.id, kMain), 8);
        QCOMPARE(f.db->availableQtyAtLocation(b.sugar.id, kMain), 2);
        QCOMPARE(itemQty(f, b.flour.id), 60);
        // Unlike a void, deleting a pending run writes no log entry.
        QCOMPARE(count(f, QStringLiteral("audit_log")), 0);
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/production/batches/%1/").arg(run.id), "DELETE").size(), 1);
    }

    // Rice holds 10 at 1,200 (used first: it expires) and 5 at 1,600, a cost
    // of 1,333.33. A run of 4.2 takes 5 of the first batch: its line costs
    // what those held, and a void or a delete puts that value back, so the
    // cost is what it was.
    void materialsGoBackAtTheCostTheyLeftAt_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::newRow("void a completed run") << true;
        QTest::newRow("delete a pending run") << false;
    }

    void materialsGoBackAtTheCostTheyLeftAt()
    {
        QFETCH(bool, complete);
        StoreFixture f;
        addLocation(f, kMain, true);
        InventoryItem rice = item(f.bizId, QStringLiteral("rice"), QStringLiteral("Rice"), 1200);
        const InventoryItem jollof = item(f.bizId, QStringLiteral("jollof"), QStringLiteral("Jollof"));
        f.db->upsertInventoryItem(rice);
        f.db->upsertInventoryItem(jollof);
        f.db->addBatch(batch(QStringLiteral("b-early"), rice.id, 10, kLoc, "2030-01-01", 1200.0));
        // Without an expiry date this batch is used after the one that has a date, so the run
        // draws on the rice at 1,200 first.
        f.db->addBatch(batch(QStringLiteral("b-late"), rice.id, 5, kLoc, nullptr, 1600.0));
        const auto riceCost = [&f] { return f.db->getInventoryItemById(QStringLiteral("rice"))->costPrice; };
        // (10 x 1,200 + 5 x 1,600) / 15 = 20,000 / 15, the average over both batches.
        QCOMPARE(riceCost(), 20000.0 / 15);
        rice.costPrice = 999; // the copy a sheet held: the stored batches price the run

        const ProductionBatch run =
            f.db->produceBatch(jollof, kLoc, {{rice, 4.2}}, QString(), kStaff, 0, kStaffName,
                               complete ? std::optional<int>(10) : std::nullopt);
        // 4.2 is rounded up to 5 pieces at 1,200, which makes 6,000. Neither the average of
        // 1,333.33 nor the 999 of the copy is used.
        QCOMPARE(run.materials.first().totalCost, 6000.0);
        QCOMPARE(run.materials.first().costPrice, 1200.0);
        QCOMPARE(run.materialsCost, 6000.0);
        // 5 at 1,200 and 5 at 1,600 are left: 14,000 / 10 = 1,400.
        QCOMPARE(riceCost(), 1400.0);
        if (complete) {
            // 6,000 of materials over 10 portions, with no other cost.
            QCOMPARE(f.db->getInventoryItemById(jollof.id)->costPrice, 600.0);
            f.db->voidProductionBatch(run.id, f.ownerId, QStringLiteral("Ada"));
        } else {
            f.db->deletePendingProductionBatch(run.id);
        }
        QCOMPARE(itemQty(f, rice.id), 15);
        // Had the 5 pieces gone back at the current average of 1,400, the cost would stay at
        // 1,400. At the 1,200 they left at, 14,000 + 6,000 over 15 gives the first figure again.
        QVERIFY(qAbs(riceCost() - 20000.0 / 15) < 1e-9);
        QVERIFY(f.waitForBackground());
    }

    // Jollof carried over as one figure, 10 at 900 in the main room (08:00),
    // then 6 portions made at 1,200 in the kitchen (noon): 1,012.50. A void
    // takes the portions back out of the batch they made, and what that
    // batch no longer holds first expiry first. Taken from the older carried
    // portions instead, the cost would stay near, not at, 900 (1,080 when
    // nothing was sold, 1,050 after 2 sold in the kitchen).
    void voidTakesTheOutputFromTheBatchItMade_data()
    {
        QTest::addColumn<bool>("recordedLater");  // a run completed afterwards, not cooked at once
        QTest::addColumn<int>("sold");            // sold in the kitchen before the void
        QTest::addColumn<bool>("counted");        // the stock set as one figure (16) before the void
        QTest::addColumn<bool>("batchForgotten"); // a run that names no batch (older file, or pulled)
        QTest::addColumn<int>("carriedLeft");
        QTest::addColumn<int>("outputLeft");
        QTest::addColumn<int>("qtyLeft");
        QTest::addColumn<double>("cost");
        // The service is told the output's batch is empty (a batch it holds
        // as the file did), and asked to take the rest first expiry first.
        QTest::addColumn<bool>("patched");
        QTest::addColumn<int>("deducted");

        // The 6 portions leave the batch they made, so the 10 carried ones remain at 900.
        QTest::newRow("cooked, nothing sold")
            << false << 0 << false << false << 10 << 0 << 10 << 900.0 << true << 0;
        // The same figures as above: when the output was recorded must make no difference to the
        // void.
        QTest::newRow("output recorded later, nothing sold")
            << true << 0 << false << false << 10 << 0 << 10 << 900.0 << true << 0;
        // The sale's take waited for the output's first push (on its way
        // as it was made): the service holds the batch, and is told it is
        // empty once the take of 2 has reached it.
        QTest::newRow("cooked, 2 sold from the output")
            << false << 2 << false << false << 8 << 0 << 8 << 900.0 << true << 2;
        // The count replaced every batch with one at the item's cost: the
        // output's batch holds nothing, so all 6 come out of the new one.
        QTest::newRow("stock counted since")
            << false << 0 << true << false << 0 << 0 << 10 << 1012.5 << false << 6;
        // None of the batches expires, so the 6 come out of the older, carried one: (4 x 900 + 6 x
        // 1,200) / 10 = 1,080.
        QTest::newRow("a run that names no batch")
            << false << 0 << false << true << 4 << 6 << 10 << 1080.0 << false << 6;
    }

    void voidTakesTheOutputFromTheBatchItMade()
    {
        QFETCH(bool, recordedLater);
        QFETCH(int, sold);
        QFETCH(bool, counted);
        QFETCH(bool, batchForgotten);
        QFETCH(int, carriedLeft);
        QFETCH(int, outputLeft);
        QFETCH(int, qtyLeft);
        QFETCH(double, cost);
        QFETCH(bool, patched);
        QFETCH(int, deducted);
        StoreFixture f;
        addLocation(f, kMain, true);
        const InventoryItem rice = item(f.bizId, QStringLiteral("rice"), QStringLiteral("Rice"), 1200);
        const InventoryItem jollof = item(f.bizId, QStringLiteral("jollof"), QStringLiteral("Jollof"), 900);
        f.db->upsertInventoryItem(rice);
        f.db->upsertInventoryItem(jollof);
        QVERIFY(f.waitForBackground()); // the service holds the items before their batches come
        f.db->addBatch(batch(QStringLiteral("b-rice"), rice.id, 60, kLoc, nullptr, 1200.0));
        const auto jollofCost = [&f] { return f.db->getInventoryItemById(QStringLiteral("jollof"))->costPrice; };

        // The pinned times make the carried batch older than the output's batch, so the two differ
        // in age however fast the test runs.
        fixClock(at("2025-03-05T08:00:00.000"));
        // Setting a figure with no batches present makes one batch at the item's own cost of 900.
        f.db->setItemQty(jollof.id, 10);
        const auto carried = f.db->getBatchesForItem(jollof.id);
        QCOMPARE(carried.size(), 1);
        QCOMPARE(carried.first().costPrice, std::optional<double>(900.0));

        fixClock(at("2025-03-05T12:00:00.000"));
        // 6 rice at 1,200 make 6 portions, so each portion costs 1,200 as well.
        ProductionBatch run = f.db->produceBatch(jollof, kLoc, {{rice, 6.0}}, QStringLiteral("Cooked — Jollof"), kStaff,
                                                 0, kStaffName, recordedLater ? std::nullopt : std::optional<int>(6));
        // Completing with the same place, time and quantity has to end in the same batch and cost
        // as cooking at once, so the checks below serve both.
        if (recordedLater) {
            AppDatabase::ProductionOutput output;
            output.locationId = kLoc;
            output.manufactureDate = at("2025-03-05T12:00:00.000");
            output.qtyProduced = 6;
            run = f.db->completeProductionBatch(run.id, output);
        }
        // The run's row names the batch its output went into. The void relies on this link to take
        // from the right batch.
        const QString output =
            f.value(QStringLiteral("production_batches"), run.id, QStringLiteral("output_batch_id")).toString();
        const auto made = f.db->getBatchesForItem(jollof.id, kLoc);
        QCOMPARE(made.size(), 1);
        QCOMPARE(output, made.first().id);
        QCOMPARE(made.first().costPrice, std::optional<double>(1200.0));
        QCOMPARE(jollofCost(), 1012.5);

        fixClock(at("2025-03-05T13:00:00.000"));
        // Asked for at kLoc, the sale can draw on the kitchen batch and not on the carried
        // portions. The call returns how many it took.
        if (sold > 0)
            QCOMPARE(f.db->deductFefo(jollof.id, sold, QStringLiteral("sold"), QStringLiteral("Sale QV1"), kLoc), sold);
        // 16 is the total already held, so the quantity does not change, but the batches behind it
        // are replaced.
        if (counted)
            f.db->setItemQty(jollof.id, 16);
        if (batchForgotten)
            f.sql().exec(QStringLiteral("UPDATE production_batches SET output_batch_id = NULL WHERE id = ?"), {run.id});
        // The requests of the sale or the count have to be done and cleared, so that what is read
        // below comes from the void.
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        f.db->voidProductionBatch(run.id, f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(itemQty(f, jollof.id), qtyLeft);
        QCOMPARE(batchQty(f, carried.first().id), carriedLeft);
        QCOMPARE(batchQty(f, output), outputLeft);
        QCOMPARE(jollofCost(), cost);
        QCOMPARE(f.value(QStringLiteral("production_batches"), run.id, QStringLiteral("voided")).toInt(), 1);

        const QList<QJsonObject> patches = bodiesTo(f, QStringLiteral("/api/inventory/batches/%1/").arg(output), "PATCH");
        // An unpatched row expects no request at all to the output's batch, not one that repeats
        // its quantity.
        QCOMPARE(patches, (patched ? QList<QJsonObject>{QJsonObject{{"qty", 0}}} : QList<QJsonObject>()));
        const QList<QJsonObject> deductions = bodiesTo(f, QStringLiteral("/api/inventory/jollof/deduct/"));
        // When the output's batch covered everything, no deduction may be sent, not even one of 0.
        if (deducted > 0)
            QCOMPARE(deductions, (QList<QJsonObject>{QJsonObject{{"qty", deducted}, {"kind", "adjusted"},
                                                                 {"note", "Production run voided"}}}));
        else
            QVERIFY(deductions.isEmpty());

        // Once the rows still waiting have gone, the service's batches hold
        // what the file's do.
        {
            const SyncResult retried = waitTask(f.db->retryPendingSync(f.bizId));
            // The joined errors become the failure message, so a failed retry shows which rows
            // were refused.
            QVERIFY2(retried.errors.isEmpty(), qPrintable(retried.errors.join(u'\n')));
        }
        QVERIFY(f.waitForBackground());
        for (const InventoryBatch &held : f.db->getBatchesForItem(jollof.id))
            QCOMPARE(serviceBatchQty(f, jollof.id, held.id), held.qty);
        // Checked by id as well, since the loop covers just the batches the read returns. An
        // emptied batch must still be held by the service at 0; a missing one would read -1 and
        // fail.
        QCOMPARE(serviceBatchQty(f, jollof.id, output), outputLeft);
        QCOMPARE(serviceBatchQty(f, jollof.id, carried.first().id), carriedLeft);
    }

    // The run history reads a page of the newest runs and, beside it, every
    // run still waiting, however old.
    void pendingRunsWhateverTheirAge()
    {
        StoreFixture f;
        const Bakery b = seedBakery(f);
        // The four runs are made at rising times: pending in January 2024, then voided, completed
        // and pending on the first three days of March 2025.
        fixClock(at("2024-01-05T08:00:00.000"));
        const ProductionBatch oldPending =
            f.db->produceBatch(b.bread, kLoc, {{b.flour, 1.0}}, QString(), kStaff, 0, kStaffName);
        fixClock(at("2025-03-01T08:00:00.000"));
        const ProductionBatch voided =
            f.db->produceBatch(b.bread, kLoc, {{b.flour, 1.0}}, QString(), kStaff, 0, kStaffName, 5);
        f.db->voidProductionBatch(voided.id, f.ownerId, QStringLiteral("Ada"));
        fixClock(at("2025-03-02T08:00:00.000"));
        const ProductionBatch done =
            f.db->produceBatch(b.bread, kLoc, {{b.flour, 1.0}}, QString(), kStaff, 0, kStaffName, 5);
        fixClock(at("2025-03-03T08:00:00.000"));
        const ProductionBatch newPending =
            f.db->produceBatch(b.bread, kLoc, {{b.sugar, 1.0}}, QString(), kStaff, 0, kStaffName);
        const auto pending = f.db->getPendingProductionBatches(f.bizId);
        // The voided and the completed run both have an output, so neither is waiting.
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(0).id, newPending.id);
        QCOMPARE(pending.at(1).id, oldPending.id);
        // The waiting runs come with their material lines, not just their headings.
        QCOMPARE(pending.at(1).materials.size(), 1);
        // A page of 2 holds the runs of 3 and 2 March. The old pending run is not on it and would
        // be missed without the read above.
        const auto page = f.db->getProductionBatches(f.bizId, 2);
        QCOMPARE(page.size(), 2);
        QCOMPARE(page.at(0).id, newPending.id);
        QCOMPARE(page.at(1).id, done.id);
        QVERIFY(f.db->getPendingProductionBatches(QStringLiteral("another-business")).isEmpty());
        QVERIFY(f.waitForBackground());
    }
};

QTEST_GUILESS_MAIN(TestStoreProduction)
#include "tst_store_production.moc"
