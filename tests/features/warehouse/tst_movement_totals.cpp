#include "core/reports/business_documents.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/stock_lines.h"
#include "core/storage/sync_result.h"
#include "features/warehouse/stock_movement_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/production_batch.h"
#include "shared/models/waybill.h"
#include "shared/utils/helpers.h"
#include "support/store_fixture.h"
#include "support/wait_task.h"

#include <QTest>

// The stock movement log adds up: whatever happens to an item's stock,
// the changes its log, its ledger and their CSV exports give each event
// add up to what the item holds, for the whole business and at each place.
// The events are the service's (the fake service's log of each call), read
// back here by a pull, as the log reads them.

namespace {

const QString kCassava = QStringLiteral("item-cassava");
const QString kGarri = QStringLiteral("item-garri");
const QString kWarehouse = QStringLiteral("loc-apapa");
const QString kShop = QStringLiteral("loc-main-shop");

// What happens to the stock after the business is set up.
enum class Act {
    Sale,
    Restock,
    Damage,
    WriteOff,
    RunTake,     // a production run takes Cassava Flour and waits for its output
    CookTake,    // a cook takes Cassava Flour and stocks its portions at once
    RunOutput,   // a run's output stocked later
    Transfer,    // the shop moves Cassava Flour to the warehouse
    Dispatch,    // the warehouse dispatches to the shop (not received yet)
    Receipt,     // the same dispatch, received at the shop
    EditDown,    // a batch's quantity edited "old → new", down
    EditUp,      // and up
    CountDown,   // a count below the stock, taken from two batches
    CountUp,     // a count above the stock
};

void restoreOwner(StoreFixture &f)
{
    AppUser owner = f.restoringOwner();
    waitTask(f.db->restoreFromCloud(Business::fromJson(f.fake.business()), owner));
}

// Everything this computer holds for the service goes, then the service's
// stock (with its log) is read back.
void sendAndPull(StoreFixture &f)
{
    QVERIFY(f.waitForBackground());
    waitTask(background::sendPendingCalls(*f.db));
    waitTask(f.db->retryPendingSync(f.bizId));
    QVERIFY(f.waitForBackground());
    QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
}

InventoryItem stockItem(const QString &bizId, const QString &id, const QString &name)
{
    InventoryItem item;
    item.id = id;
    item.bizId = bizId;
    item.name = name;
    item.unit = QStringLiteral("Kg");
    item.costPrice = 100;
    item.sellingPrice = 300;
    item.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
    item.updatedAt = item.createdAt;
    return item;
}

InventoryBatch batch(const QString &id, const QString &itemId, const QString &locationId, int qty, int day)
{
    InventoryBatch b;
    b.id = id;
    b.itemId = itemId;
    b.locationId = locationId;
    b.qty = qty;
    b.costPrice = 100;
    b.expiryDate = DateTime::fromLocal(2030, 1, day);
    b.createdAt = DateTime::fromLocal(2025, 1, 3, 9, 0);
    b.updatedAt = b.createdAt;
    return b;
}

// Cassava Flour: 3 + 37 Kg at the shop and 30 at the warehouse; Garri
// (named `garriName`): 10 packs at the shop. All at the service, and its log read here.
void seedStock(StoreFixture &f, const QString &garriName)
{
    restoreOwner(f);
    for (const auto &[id, name, type] : {std::tuple{kWarehouse, "Apapa Warehouse", Location::typeWarehouse},
                                         std::tuple{kShop, "Main Shop", Location::typeBranch}}) {
        Location place;
        place.id = id;
        place.bizId = f.bizId;
        place.name = QString::fromUtf8(name);
        place.type = type;
        place.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        place.updatedAt = place.createdAt;
        f.db->upsertLocation(place);
    }
    f.db->upsertInventoryItem(stockItem(f.bizId, kCassava, QStringLiteral("Cassava Flour")));
    f.db->upsertInventoryItem(stockItem(f.bizId, kGarri, garriName));
    f.db->addBatch(batch(QStringLiteral("b-shop-1"), kCassava, kShop, 3, 1));
    f.db->addBatch(batch(QStringLiteral("b-shop-2"), kCassava, kShop, 37, 2));
    f.db->addBatch(batch(QStringLiteral("b-store"), kCassava, kWarehouse, 30, 3));
    f.db->addBatch(batch(QStringLiteral("b-garri"), kGarri, kShop, 10, 4));
    sendAndPull(f);
}

ProductionBatch garriRun(StoreFixture &f, const std::optional<int> &output)
{
    return f.db->produceBatch(*f.db->getInventoryItemById(kGarri), kShop,
                              {{*f.db->getInventoryItemById(kCassava), 5.0}}, QStringLiteral("Morning batch"),
                              QStringLiteral("staff-1"), 0, QStringLiteral("Bola"), output);
}

Waybill dispatchToShop(StoreFixture &f)
{
    return f.db->dispatchWaybillFromWarehouse(f.bizId, kWarehouse,
                                              {{kCassava, QStringLiteral("Cassava Flour"), QStringLiteral("Kg"), 7}},
                                              QString(), QStringLiteral("staff-1"), QStringLiteral("Bola"), kShop);
}

void editShopBatch(StoreFixture &f, int qty)
{
    const InventoryBatch opened = *f.db->getBatchById(QStringLiteral("b-shop-2"));
    InventoryBatch edited = opened;
    edited.qty = qty;
    f.db->updateBatch(opened, edited, f.ownerId, QStringLiteral("Demo Owner"), f.bizId, QStringLiteral("Cassava Flour"));
}

void act(StoreFixture &f, Act what)
{
    switch (what) {
    case Act::Sale:
        f.db->deductFefo(kCassava, 4, QStringLiteral("sold"), QStringLiteral("Sale QV-0001"), kShop);
        break;
    case Act::Restock:
        f.db->addBatch(batch(QStringLiteral("b-shop-3"), kCassava, kShop, 12, 5));
        break;
    case Act::Damage:
    case Act::WriteOff:
        f.db->recordInventoryLoss(kCassava, 6, f.ownerId, QStringLiteral("Demo Owner"), f.bizId, 100,
                                  QStringLiteral("Cassava Flour"), QStringLiteral("wet"),
                                  what == Act::Damage ? QStringLiteral("damaged") : QStringLiteral("expired"), nullptr,
                                  kShop);
        break;
    case Act::RunTake:
        garriRun(f, std::nullopt);
        break;
    case Act::CookTake:
        garriRun(f, 4);
        break;
    case Act::RunOutput: {
        const ProductionBatch run = garriRun(f, std::nullopt);
        sendAndPull(f);
        AppDatabase::ProductionOutput output;
        output.qtyProduced = 6;
        output.locationId = kShop;
        output.manufactureDate = nowLocal();
        f.db->completeProductionBatch(run.id, output);
        break;
    }
    case Act::Transfer:
        QVERIFY(f.db->transferBatch(QStringLiteral("b-shop-2"), kWarehouse, 9, QStringLiteral("to the back")));
        break;
    case Act::Dispatch:
        dispatchToShop(f);
        break;
    case Act::Receipt: {
        const Waybill waybill = dispatchToShop(f);
        sendAndPull(f);
        const QString key = generateId();
        const bool there = waitTask(f.db->receiveAtService(waybill, QStringLiteral("staff-2"), QStringLiteral("Chidi"), key));
        QVERIFY(there);
        f.db->receiveWaybillAtBranch(waybill, QStringLiteral("staff-2"), QStringLiteral("Chidi"), there, key);
        break;
    }
    case Act::EditDown:
        editShopBatch(f, 30);
        break;
    case Act::EditUp:
        editShopBatch(f, 45);
        break;
    case Act::CountDown:
        f.db->submitStockCount(f.ownerId, QStringLiteral("Demo Owner"), f.bizId, kShop,
                               {{kCassava, QStringLiteral("Cassava Flour"), 35}});
        break;
    case Act::CountUp:
        f.db->submitStockCount(f.ownerId, QStringLiteral("Demo Owner"), f.bizId, kShop,
                               {{kCassava, QStringLiteral("Cassava Flour"), 48}});
        break;
    }
}

// The sum of the Qty column of a CSV export ("+5", "0", "-3"), per item
// for the export of every item (the key "" for one item's).
QHash<QString, qint64> csvTotals(const QByteArray &csv, bool oneItem)
{
    QHash<QString, qint64> totals;
    QStringList records = QString::fromUtf8(csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    records.removeFirst(); // the header
    for (const QString &record : std::as_const(records)) {
        const QStringList fields = record.split(QLatin1Char(','));
        bool ok = false;
        const qint64 qty = fields.value(oneItem ? 2 : 3).toLongLong(&ok);
        if (!ok)
            qWarning() << "no quantity in" << record;
        totals[oneItem ? QString() : fields.value(1)] += qty;
    }
    return totals;
}

QString placeName(const std::optional<QString> &place)
{
    return place.value_or(QStringLiteral("the business"));
}

} // namespace

Q_DECLARE_METATYPE(Act)

class TestMovementTotals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changesAddUpToTheStock_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<QString>("event"); // "kind note" of an event the act leaves on Cassava Flour
        QTest::addColumn<QString>("garri"); // the name of the product the runs make
        const QString garri = QStringLiteral("Garri 1kg Pack");
        QTest::newRow("sale") << Act::Sale << "sold Sale QV-0001" << garri;
        QTest::newRow("restock") << Act::Restock << "received " << garri;
        QTest::newRow("damage") << Act::Damage << "damaged damaged — wet" << garri;
        QTest::newRow("write-off") << Act::WriteOff << "written_off expired — wet" << garri;
        QTest::newRow("a run's take") << Act::RunTake << "adjusted Production — Garri 1kg Pack" << garri;
        // The arrow in the product's name is no correction's "old → new".
        QTest::newRow("a run's take for a name with an arrow")
            << Act::RunTake << "adjusted Production — Garri Pack 1->2kg" << "Garri Pack 1->2kg";
        QTest::newRow("a run's take for a name ending in an arrow")
            << Act::RunTake << "adjusted Production — Garri: 1 → 2" << "Garri: 1 → 2";
        QTest::newRow("a cook's take") << Act::CookTake << "adjusted Production — Garri 1kg Pack" << garri;
        QTest::newRow("a run's output") << Act::RunOutput << "adjusted Production — Garri 1kg Pack" << garri;
        QTest::newRow("transfer out and in") << Act::Transfer << "transferred to the back" << garri;
        QTest::newRow("dispatch") << Act::Dispatch << "transferred Warehouse dispatch" << garri;
        QTest::newRow("dispatch and receipt") << Act::Receipt << "received Waybill " << garri;
        QTest::newRow("a batch edited down") << Act::EditDown << "adjusted Batch quantity: 37 → 30" << garri;
        QTest::newRow("a batch edited up") << Act::EditUp << "adjusted Batch quantity: 37 → 45" << garri;
        QTest::newRow("a count below the stock") << Act::CountDown << "adjusted Stock correction: 40 → 35" << garri;
        QTest::newRow("a count above the stock") << Act::CountUp << "received " << garri;
    }

    void changesAddUpToTheStock()
    {
        QFETCH(Act, act);
        QFETCH(QString, event);
        QFETCH(QString, garri);
        StoreFixture f;
        seedStock(f, garri);
        ::act(f, act);
        sendAndPull(f);

        QStringList events;
        for (const StockMovement &m : f.db->getStockMovementsForItem(kCassava, std::nullopt))
            events << m.kind + QLatin1Char(' ') + m.note;
        QVERIFY2(std::any_of(events.cbegin(), events.cend(), [&](const QString &e) { return e.startsWith(event); }),
                 qPrintable(events.join(QLatin1String(" | "))));

        for (const std::optional<QString> &place : {std::optional<QString>(), std::optional<QString>(kWarehouse),
                                                    std::optional<QString>(kShop)}) {
            QHash<QString, qint64> held; // item name -> what it holds there
            for (const QString &itemId : {kCassava, kGarri}) {
                const InventoryItem item = *f.db->getInventoryItemById(itemId);
                qint64 stock = 0;
                for (const InventoryBatch &b : f.db->getBatchesForItem(itemId, place))
                    stock += b.qty;
                held.insert(item.name, stock);
                const QString where = item.name + QStringLiteral(" at ") + placeName(place);

                // The ledger: no opening row, its last balance the stock.
                const QList<StockMovement> movements = f.db->getStockMovementsForItem(itemId, place);
                const QList<movementlog::LedgerRow> rows = movementlog::buildLedger(movements, stock, place);
                QVERIFY2(rows.isEmpty() || !rows.first().opening,
                         qPrintable(where + QStringLiteral(": an opening row of %1").arg(rows.value(0).change)));
                QCOMPARE(rows.isEmpty() ? 0 : rows.last().balance, stock);

                // The item's CSV export.
                QList<bizdocs::StockMovementLine> lines;
                for (const StockMovement &m : movements)
                    lines << bizdocs::stockMovementLine(m, place);
                QVERIFY2(csvTotals(movementlog::movementCsv(lines, true), true).value(QString()) == stock,
                         qPrintable(where + QStringLiteral(": ") + QString::fromUtf8(movementlog::movementCsv(lines, true))));
            }

            // The log's export of every item.
            QList<bizdocs::StockMovementLine> lines;
            for (const StockMovement &m : f.db->getStockMovements(f.bizId, place))
                lines << bizdocs::stockMovementLine(m, place);
            const QByteArray csv = movementlog::movementCsv(lines, false);
            const QHash<QString, qint64> totals = csvTotals(csv, false);
            for (auto it = held.cbegin(); it != held.cend(); ++it)
                QVERIFY2(totals.value(it.key()) == it.value(),
                         qPrintable(it.key() + QStringLiteral(" at ") + placeName(place) + QStringLiteral(": ")
                                    + QString::fromUtf8(csv)));
        }
    }
};

QTEST_GUILESS_MAIN(TestMovementTotals)
#include "tst_movement_totals.moc"
