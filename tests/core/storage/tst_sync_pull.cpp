#include "core/storage/app_database.h"
#include "core/storage/sync_result.h"
#include "core/storage/sync_runs.h"
#include "shared/models/app_user.h"
#include "shared/models/inventory_item.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/waybill.h"
#include "support/record_rows.h"
#include "support/stock_rows.h"
#include "support/store_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

// JSON written with single quotes, to keep the tables readable.
QJsonObject obj(QByteArray json)
{
    json.replace('\'', '"');
    return QJsonDocument::fromJson(json).object();
}

// The fourteen lists the pull reads first, in its order, with the table each fills
// (the lists read whole after them: tst_sync_pull_lists.cpp).
struct Step
{
    const char *path;
    const char *table;
    bool since;
};
const QList<Step> kSteps{
    {"/api/sales/", "sales", true},
    {"/api/inventory/", "inventory", false},
    {"/api/inventory/categories/", "inventory_categories", false},
    {"/api/inventory/unit-types/", "inventory_units", false},
    {"/api/staff/members/", "users", false},
    {"/api/business/settings/", "pos_settings", false},
    {"/api/staff/locations/", "locations", false},
    {"/api/staff/positions/", "positions", false},
    {"/api/finance/income/", "income", true},
    {"/api/finance/expenses/", "expenses", true},
    {"/api/pos/", "pos_transactions", true},
    {"/api/messaging/customers/", "customers", true},
    {"/api/messaging/invoices/", "invoices", true},
    {"/api/messaging/payments/", "customer_payments", true},
};

const char *kT = "2025-03-05T09:07:00.000";

} // namespace

class TestSyncPull : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreFixture> f;

    AppDatabase::PullResult pull() { return waitTask(f->db->pullRecentChanges(f->bizId)); }
    int count(const QString &table)
    {
        return f->sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    QVariant lastPullAt() { return f->sql().scalar("SELECT value FROM app_meta WHERE key = 'last_pull_at'"); }

    // One object in every list of the service.
    void seedService()
    {
        auto set = [this](const char *path, const QByteArray &json) {
            QByteArray text = json;
            text.replace("$T", kT);
            f->fake.setCollection(QLatin1String(path), {obj(text)});
        };
        set("/api/sales/",
            "{'id':'s1','ref':'QV1','items':[],'total':500,'type':'cash','staff':'u1','created_at':'$T'}");
        set("/api/inventory/",
            "{'id':'it1','name':'Rice','category':'Food','unit':'Bag','qty':5,'cost_price':10,'selling_price':12,"
            "'low_alert':2,'created_at':'$T','updated_at':'$T','batches':[{'id':'b1','qty':5,'created_at':'$T',"
            "'updated_at':'$T','events':[{'id':1,'kind':'received','qty':5,'created_at':'$T'}]}],"
            "'units':[{'id':'du1','created_at':'$T','updated_at':'$T','events':[{'id':2,'kind':'received',"
            "'created_at':'$T'}]}]}");
        set("/api/inventory/categories/", "{'id':'cat1','name':'Food','created_at':'$T'}");
        set("/api/inventory/unit-types/", "{'id':'ut1','name':'Bag','created_at':'$T'}");
        set("/api/staff/locations/", "{'id':'loc1','name':'Main','is_active':true,'created_at':'$T','updated_at':'$T'}");
        set("/api/staff/positions/",
            "{'id':'pos1','name':'Lead','permissions':['void_sale'],'created_at':'$T','updated_at':'$T'}");
        set("/api/finance/income/",
            "{'id':'in1','description':'Sales','category':'Sales','amount':5,'date':'$T','created_at':'$T'}");
        set("/api/finance/expenses/",
            "{'id':'ex1','description':'Fuel','category':'Transport','amount':5,'date':'$T','created_at':'$T'}");
        set("/api/pos/", "{'id':'pt1','ref':'P1','type':'withdrawal','amount':5000,'commission':100,"
                         "'float_before':0,'float_after':0,'staff':'u1','created_at':'$T'}");
        set("/api/messaging/customers/", "{'id':'c1','name':'Ada','created_at':'$T','updated_at':'$T'}");
        set("/api/messaging/invoices/", "{'id':'iv1','customer':'c1','created_at':'$T','updated_at':'$T'}");
        set("/api/messaging/payments/", "{'id':'cp1','customer':'c1','amount':100,'created_at':'$T'}");
    }

    // The service's copy of item it1 with its batches.
    static QJsonObject stockBatch(const QString &id, const QString &location, int qty)
    {
        return QJsonObject{{"id", id}, {"location", location}, {"qty", qty}, {"cost_price", 100},
                           {"created_at", kT}, {"updated_at", kT}};
    }
    static QJsonObject stockItem(int qty, const QList<QJsonObject> &batches)
    {
        QJsonArray list;
        for (const QJsonObject &b : batches)
            list.append(b);
        return QJsonObject{{"id", "it1"}, {"name", "Rice"}, {"category", "Food"}, {"unit", "Bag"}, {"qty", qty},
                           {"cost_price", 100}, {"selling_price", 150}, {"low_alert", 2}, {"created_at", kT},
                           {"updated_at", kT}, {"batches", list}};
    }
    // Item it1 with batch b1 of `qty` at L1, here and on the service, synced.
    void seedStock(int qty)
    {
        f->sql().exec("INSERT INTO inventory (id, biz_id, name, category, unit, qty, cost_price, selling_price, "
                      "low_alert, synced, created_at, updated_at) VALUES ('it1', ?, 'Rice', 'Food', 'Bag', ?, 100, "
                      "150, 2, 1, ?, ?)",
                      {f->bizId, qty, kT, kT});
        f->sql().exec("INSERT INTO inventory_batches (id, item_id, location_id, qty, cost_price, synced, created_at, "
                      "updated_at) VALUES ('b1', 'it1', 'L1', ?, 100, 1, ?, ?)",
                      {qty, kT, kT});
        f->fake.setCollection("/api/inventory/", {stockItem(qty, {stockBatch("b1", "L1", qty)})});
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<StoreFixture>();
        QVERIFY(f->dir.isValid());
    }
    void cleanup()
    {
        f.reset();
        setClockForTesting(nullptr);
    }

    // A failing step ends the pull: earlier steps stay written, later ones
    // do not run, and "last_pull_at" is not written.
    void failingStepEndsThePull_data()
    {
        QTest::addColumn<int>("failing"); // index into kSteps, -1 for none
        QTest::newRow("none fails") << -1;
        for (int i = 0; i < kSteps.size(); ++i)
            QTest::newRow(kSteps.at(i).path) << i;
    }
    void failingStepEndsThePull()
    {
        QFETCH(int, failing);
        seedService();
        if (failing >= 0)
            f->fake.scriptReply(QLatin1String(kSteps.at(failing).path), FakeService::Reply{503, QJsonObject{}}, -1,
                                "GET");
        const AppDatabase::PullResult result = pull();
        QVERIFY(result.ran);
        QCOMPARE(result.complete, failing < 0);
        for (int i = 0; i < kSteps.size(); ++i) {
            const bool written = failing < 0 || i < failing;
            QVERIFY2((count(QLatin1String(kSteps.at(i).table)) > 0) == written, kSteps.at(i).table);
        }
        QCOMPARE(lastPullAt().isValid(), failing < 0);
        // A step after the failing one never asked the service.
        if (failing >= 0 && failing + 1 < kSteps.size())
            QVERIFY(f->fake.requestsTo(QLatin1String(kSteps.at(failing + 1).path)).isEmpty());
    }

    // A page of the wrong shape ends its step at once, and the log line of
    // the stopped pull says what was wrong with it.
    void aMalformedPageEndsItsStepWithTheReason_data()
    {
        QTest::addColumn<QByteArray>("page"); // $BASE: the service's address
        QTest::addColumn<QString>("reason");
        QTest::newRow("not an object") << QByteArray("[{'id':'in9'}]") << "did not come as pages";
        QTest::newRow("results not a list") << QByteArray("{'results':{'id':'in9'}}") << "has no \"results\" list";
        QTest::newRow("an element not an object") << QByteArray("{'results':[7]}") << "element that is not an object";
        QTest::newRow("next not text") << QByteArray("{'results':[],'next':7}") << "\"next\" that is not text";
        QTest::newRow("next elsewhere") << QByteArray("{'results':[],'next':'http://elsewhere.example/api/finance/income/'}")
                                        << "not on the service's address";
        QTest::newRow("next back to itself") << QByteArray("{'results':[],'next':'$BASE/api/finance/income/'}")
                                             << "leads back to a page already read";
    }
    void aMalformedPageEndsItsStepWithTheReason()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, reason);
        seedService();
        page.replace("$BASE", f->fake.baseUrl().toString().toUtf8());
        page.replace('\'', '"');
        FakeService::Reply reply;
        reply.body = QJsonDocument::fromJson("[" + page + "]").array().at(0);
        f->fake.scriptReply(QStringLiteral("/api/finance/income/"), reply, -1, "GET");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(reason)));

        const auto result = pull();
        QVERIFY(!result.complete);
        QCOMPARE(count("positions"), 1);
        QCOMPARE(count("income"), 0);
        QCOMPARE(f->fake.requestsTo(QStringLiteral("/api/finance/income/")).size(), 1);
        QVERIFY(f->fake.requestsTo(QStringLiteral("/api/finance/expenses/")).isEmpty());
    }

    // One object that cannot be stored (a value the table needs is
    // missing, a list is none, a value is of a kind the app's own reader
    // refuses) is left out and reported with its kind and id; the rest of
    // its list and the later steps are stored, so the list still reads.
    void oneBadObjectIsLeftOut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("failure"); // the start of its line
        QTest::newRow("income without an amount")
            << "/api/finance/income/" << "income"
            << QByteArray("{'id':'bad1','description':'x','category':'x','date':'d','created_at':'c'}")
            << "income bad1: ";
        QTest::newRow("sale whose total is text")
            << "/api/sales/" << "sales"
            << QByteArray("{'id':'bad1','ref':'QV2','items':[],'total':'abc','type':'cash','staff':'u1',"
                          "'created_at':'$T'}")
            << "sales bad1: ";
        QTest::newRow("sale whose items are no list")
            << "/api/sales/" << "sales"
            << QByteArray("{'id':'bad1','ref':'QV2','items':'abc','total':5,'type':'cash','staff':'u1',"
                          "'created_at':'$T'}")
            << "sales bad1: ";
        QTest::newRow("item whose batches are no list")
            << "/api/inventory/" << "inventory"
            << QByteArray("{'id':'bad1','name':'Oil','qty':1,'batches':'none','created_at':'$T','updated_at':'$T'}")
            << "inventory bad1: ";
        QTest::newRow("item with a batch whose quantity is text")
            << "/api/inventory/" << "inventory"
            << QByteArray("{'id':'bad1','name':'Oil','category':'Food','unit':'Bag','qty':1,'cost_price':1,'selling_price':2,"
                          "'low_alert':0,'created_at':'$T','updated_at':'$T','batches':[{'id':'bb1','qty':'two',"
                          "'created_at':'$T','updated_at':'$T'}]}")
            << "inventory bad1: ";
    }
    void oneBadObjectIsLeftOut()
    {
        QFETCH(QString, path);
        QFETCH(QString, table);
        QFETCH(QByteArray, bad);
        QFETCH(QString, failure);
        seedService();
        bad.replace("$T", kT);
        f->fake.addToCollection(path, obj(bad));
        const auto result = pull();
        QVERIFY(result.complete);
        QCOMPARE(result.failures.size(), 1);
        QVERIFY2(result.failures.first().startsWith(failure), qPrintable(result.failures.first()));
        QCOMPARE(count(table), 1);
        QCOMPARE(f->sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = 'bad1'").arg(table)).toInt(), 0);
        QCOMPARE(count("inventory_batches"), 1);
        QCOMPARE(count("customer_payments"), 1);
        QVERIFY(lastPullAt().isValid());
        // What was stored reads back whole.
        QCOMPARE(f->db->getSalesPage(f->bizId, 100).size(), 1);
    }

    // A waybill the store could not read back (lines that are no list, or
    // no lines of goods, a receipt time that is no time) is left out and
    // named; the waybills list still reads. Two objects under one id leave
    // the last readable one.
    void oneBadWaybillIsLeftOut_data()
    {
        QTest::addColumn<QByteArray>("listed"); // the service's waybills
        QTest::addColumn<QStringList>("failures"); // the start of each line
        QTest::addColumn<QStringList>("kept");     // "id ref" of each waybill read here
        const QByteArray good = "{'id':'w1','ref':'WB-1','to_location':'loc1','status':'in_transit','created_at':'$T',"
                                "'items':[{'item_id':'it1','name':'Rice','qty':2,'unit':'Bag'}]}";
        QTest::newRow("lines that are no list")
            << "[" + good + ",{'id':'bad1','ref':'WB-9','items':'two bags','created_at':'$T'}]"
            << QStringList{"waybills bad1: "} << QStringList{"w1 WB-1"};
        QTest::newRow("a line that is no map")
            << "[" + good + ",{'id':'bad1','ref':'WB-9','items':[7],'created_at':'$T'}]"
            << QStringList{"waybills bad1: "} << QStringList{"w1 WB-1"};
        QTest::newRow("a receipt time that is no time")
            << "[" + good + ",{'id':'bad1','ref':'WB-9','items':[],'status':'received','received_at':'soon',"
                            "'created_at':'$T'}]"
            << QStringList{"waybills bad1: "} << QStringList{"w1 WB-1"};
        QTest::newRow("one id twice, the second unreadable")
            << "[" + good + ",{'id':'w1','ref':'WB-9','items':'two bags','created_at':'$T'}]"
            << QStringList{"waybills w1: "} << QStringList{"w1 WB-1"};
        QTest::newRow("one id twice, the first unreadable")
            << "[{'id':'w1','ref':'WB-9','items':'two bags','created_at':'$T'}," + good + "]"
            << QStringList{"waybills w1: "} << QStringList{"w1 WB-1"};
        QByteArray again = good;
        again.replace("WB-1", "WB-2");
        QTest::newRow("one id twice, both readable")
            << "[" + good + "," + again + "]" << QStringList{} << QStringList{"w1 WB-2"};
    }
    void oneBadWaybillIsLeftOut()
    {
        QFETCH(QByteArray, listed);
        QFETCH(QStringList, failures);
        QFETCH(QStringList, kept);
        seedService();
        listed.replace("$T", kT);
        listed.replace('\'', '"');
        QList<QJsonObject> waybills;
        for (const QJsonValue &waybill : QJsonDocument::fromJson(listed).array())
            waybills << waybill.toObject();
        QCOMPARE(waybills.size(), 2);
        f->fake.setCollection(QStringLiteral("/api/inventory/waybills/"), waybills);

        const auto result = pull();
        QVERIFY(result.complete);
        QCOMPARE(result.failures.size(), failures.size());
        for (int i = 0; i < failures.size(); ++i)
            QVERIFY2(result.failures.at(i).startsWith(failures.at(i)), qPrintable(result.failures.at(i)));
        QStringList read;
        for (const Waybill &waybill : f->db->getWaybills(f->bizId))
            read << waybill.id + QLatin1Char(' ') + waybill.ref;
        QCOMPARE(read, kept);
        QCOMPARE(count("sales"), 1);
    }

    // Stock moved between locations: the service keeps its own batch at
    // the target. After the pull each location holds what the service
    // holds and the moved stock is there once; while the move still waits
    // for the service, the local figures stay.
    void transferThenPullHoldsTheStockOnce_data()
    {
        QTest::addColumn<bool>("delivered");
        QTest::newRow("the service took the move") << true;
        QTest::newRow("the move still waits") << false;
    }
    void transferThenPullHoldsTheStockOnce()
    {
        QFETCH(bool, delivered);
        seedStock(10);
        FakeService *service = &f->fake;
        if (delivered) {
            f->fake.setHandler("POST", "/api/inventory/batches/{id}/transfer/", [service](const FakeService::Request &r) {
                const int qty = r.jsonObject().value("qty").toInt();
                service->setCollection("/api/inventory/",
                                       {stockItem(10, {stockBatch("b1", "L1", 10 - qty),
                                                       stockBatch("srv-b2", r.jsonObject().value("to_location_id")
                                                                                    .toString(), qty)})});
                return FakeService::Reply{.status = 200, .body = QJsonObject{{"ok", true}}};
            });
        } else {
            f->fake.scriptReply("/api/inventory/batches/b1/transfer/", {.status = 503}, -1);
        }
        f->db->transferBatch("b1", "L2", 4, "to the store");
        QVERIFY(f->waitForBackground());
        QCOMPARE(f->sql().scalar("SELECT COUNT(*) FROM pending_calls").toInt(), delivered ? 0 : 1);

        QVERIFY(pull().complete);
        QCOMPARE(f->db->availableQtyAtLocation("it1", QStringLiteral("L1")), 6);
        QCOMPARE(f->db->availableQtyAtLocation("it1", QStringLiteral("L2")), 4);
        QCOMPARE(f->db->availableQtyAtLocation("it1", std::nullopt), 10);
        QCOMPARE(f->value("inventory", "it1", "qty").toInt(), 10);
        if (delivered)
            QCOMPARE(f->value("inventory_batches", "srv-b2", "qty").toInt(), 4);
        // A second pull changes nothing.
        QVERIFY(pull().complete);
        QCOMPARE(f->db->availableQtyAtLocation("it1", QStringLiteral("L2")), 4);
    }

    // Only an item that lists its batches says what it holds: one sent
    // without the list leaves the stored batches as they are, and one with
    // an empty list empties them.
    void itemWithoutItsBatchListKeepsTheStock_data()
    {
        QTest::addColumn<bool>("listSent");
        QTest::newRow("no list") << false;
        QTest::newRow("empty list") << true;
    }
    void itemWithoutItsBatchListKeepsTheStock()
    {
        QFETCH(bool, listSent);
        seedStock(5);
        QJsonObject item = stockItem(5, {});
        if (!listSent)
            item.remove("batches");
        f->fake.setCollection("/api/inventory/", {item});
        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory_batches", "b1", "qty").toInt(), listSent ? 0 : 5);
    }

    // A loss recorded while the service was away: the pull that still lists
    // the batch at its old quantity does not undo it, since the loss call
    // that waits changes that batch.
    void waitingLossIsNotUndoneByAPull()
    {
        seedStock(5);
        f->fake.scriptReply("/api/inventory/it1/record-loss/", {.status = 503}, -1);
        QCOMPARE(f->db->recordInventoryLoss("it1", 3, f->ownerId, "Ada", f->bizId, 100, "Rice", QString(),
                                            "Damaged"),
                 300.0);
        QVERIFY(f->waitForBackground());
        QCOMPARE(f->value("inventory_batches", "b1", "qty").toInt(), 2);

        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory_batches", "b1", "qty").toInt(), 2);
        QCOMPARE(f->value("inventory", "it1", "qty").toInt(), 2);
    }

    // A delivery to an item whose own push reached the service while the
    // new batch's did not: the service's item still holds the stock before
    // the delivery, and a pull must keep the local figures (quantity, cost,
    // low-stock level) and the batch until the batch is there too. Then the
    // service's copy is taken again.
    void deliveryWaitingForItsBatchKeepsTheItem()
    {
        seedStock(10);
        f->fake.scriptReply("/api/inventory/it1/batches/", {.status = 503}, -1);
        InventoryItem item = *f->db->getInventoryItemById("it1");
        item.lowAlert = 4;
        f->db->upsertInventoryItem(item, f->ownerId, QStringLiteral("Ada"));
        InventoryBatch delivered;
        delivered.id = QStringLiteral("b2");
        delivered.itemId = QStringLiteral("it1");
        delivered.qty = 5;
        delivered.costPrice = 130;
        delivered.createdAt = delivered.updatedAt = nowLocal();
        f->db->addBatch(delivered);
        QVERIFY(f->waitForBackground());
        // The retry sends the item (the service takes it) and fails the batch.
        waitTask(f->db->retryPendingSync(f->bizId));
        QCOMPARE(f->value("inventory", "it1", "synced").toInt(), 1);
        QCOMPARE(f->value("inventory_batches", "b2", "synced").toInt(), 0);
        f->fake.setCollection("/api/inventory/", {stockItem(10, {stockBatch("b1", "L1", 10)})});

        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory", "it1", "qty").toInt(), 15);
        QCOMPARE(f->value("inventory", "it1", "cost_price").toDouble(), 110.0);
        QCOMPARE(f->value("inventory", "it1", "low_alert").toInt(), 4);
        QCOMPARE(f->value("inventory_batches", "b2", "qty").toInt(), 5);
        QCOMPARE(f->value("inventory_batches", "b1", "qty").toInt(), 10);

        // The batch reaches the service; its copy comes back as it holds it.
        f->fake.clearScripts();
        waitTask(f->db->retryPendingSync(f->bizId));
        QCOMPARE(f->value("inventory_batches", "b2", "synced").toInt(), 1);
        QJsonObject served = stockItem(15, {stockBatch("b1", "L1", 10), stockBatch("b2", "L1", 5)});
        served.insert("name", "Long grain rice");
        served.insert("low_alert", 4);
        f->fake.setCollection("/api/inventory/", {served});
        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory", "it1", "name").toString(), QStringLiteral("Long grain rice"));
        QCOMPARE(f->value("inventory", "it1", "qty").toInt(), 15);
        QCOMPARE(f->value("inventory", "it1", "cost_price").toDouble(), 100.0);
    }

    void firstPullFetchesAllThenSinceTheStart()
    {
        seedService();
        const DateTime start = at("2026-01-02T10:00:00.000");
        fixClock(start);
        QVERIFY(pull().complete);
        QCOMPARE(lastPullAt().toString(), start.toIso());
        for (const Step &step : kSteps)
            QVERIFY2(!f->fake.requestsTo(QLatin1String(step.path)).constLast().queryValue("since"), step.path);

        fixClock(at("2026-01-02T10:00:15.000"));
        f->fake.clearRequests();
        QVERIFY(pull().complete);
        for (const Step &step : kSteps) {
            const auto since = f->fake.requestsTo(QLatin1String(step.path)).constLast().queryValue("since");
            QCOMPARE(bool(since), step.since);
            if (since)
                QCOMPARE(DateTime::parse(*since)->toUsecsSinceEpoch(), start.toUsecsSinceEpoch());
        }
        QCOMPARE(lastPullAt().toString(), QStringLiteral("2026-01-02T10:00:15.000"));
    }

    void skippedWhilePausedOrRunning()
    {
        seedService();
        {
            SyncPause pause(*f->db);
            QVERIFY(pause);
            const auto result = pull();
            QVERIFY(!result.ran);
            QVERIFY(f->fake.requestsTo("/api/sales/").isEmpty());
        }
        // Two pulls started together: the second one does not run.
        auto first = f->db->pullRecentChanges(f->bizId);
        const auto second = pull();
        QVERIFY(!second.ran);
        QVERIFY(waitTask(std::move(first)).complete);
        QCOMPARE(f->fake.requestsTo("/api/sales/").size(), 1);
    }

    // The service's batch events replace local ones that stand for the same
    // stock movement.
    void batchEventDeduplication_data()
    {
        QTest::addColumn<QString>("localKind");
        QTest::addColumn<int>("localQty");
        QTest::addColumn<int>("secondsBefore"); // local event's time before the service's
        QTest::addColumn<QString>("serviceKind");
        QTest::addColumn<bool>("localKept");
        QTest::newRow("received: the service's wins") << "received" << 5 << 300 << "received" << false;
        QTest::newRow("transferred 9 s before") << "transferred" << 5 << 9 << "transferred" << false;
        QTest::newRow("transferred 9 s after") << "transferred" << 5 << -9 << "transferred" << false;
        QTest::newRow("transferred 10 s before") << "transferred" << 5 << 10 << "transferred" << true;
        QTest::newRow("transferred other qty") << "transferred" << 4 << 1 << "transferred" << true;
        QTest::newRow("other kind") << "adjusted" << 5 << 0 << "adjusted" << true;
        QTest::newRow("received vs transferred") << "received" << 5 << 0 << "transferred" << true;
    }
    void batchEventDeduplication()
    {
        QFETCH(QString, localKind);
        QFETCH(int, localQty);
        QFETCH(int, secondsBefore);
        QFETCH(QString, serviceKind);
        QFETCH(bool, localKept);
        const DateTime serviceAt = at("2026-01-02T10:00:00.000");
        f->sql().exec("INSERT INTO inventory_batch_events (id, batch_id, kind, qty, created_at) VALUES ('A', 'b1', ?, ?, ?)",
                      {localKind, localQty, DateTime::fromUsecsSinceEpoch(serviceAt.toUsecsSinceEpoch()
                                                                          - qint64(secondsBefore) * 1000000)
                                                .toIso()});
        QJsonObject event{{"id", "B"}, {"kind", serviceKind}, {"qty", 5}, {"created_at", serviceAt.toIso()}};
        QJsonObject batch{{"id", "b1"}, {"qty", 5}, {"created_at", kT}, {"updated_at", kT},
                          {"events", QJsonArray{event}}};
        QJsonObject item = obj("{'id':'it1','name':'Rice','category':'Food','unit':'Bag','qty':5,'cost_price':1,"
                               "'selling_price':2,'low_alert':1}");
        item.insert("created_at", kT);
        item.insert("updated_at", kT);
        item.insert("batches", QJsonArray{batch});
        f->fake.setCollection("/api/inventory/", {item});
        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory_batch_events", "A", "id").isValid(), localKept);
        QCOMPARE(f->value("inventory_batch_events", "B", "kind").toString(), serviceKind);
    }

    // The service's received event is already stored unchanged (a restore
    // wrote two): the pull still leaves the batch with the service's one.
    void storedReceivedEventStillReplacesAnother()
    {
        seedService();
        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory_batch_events", "1", "kind").toString(), QStringLiteral("received"));
        f->sql().exec("INSERT INTO inventory_batch_events (id, batch_id, kind, qty, created_at) "
                      "VALUES ('A', 'b1', 'received', 5, 'x')");
        const auto result = pull();
        QVERIFY(result.complete);
        QCOMPARE(result.changedTables, QStringList{"inventory_batch_events"});
        QVERIFY(!f->value("inventory_batch_events", "A", "id").isValid());
        QVERIFY(f->value("inventory_batch_events", "1", "id").isValid());
    }

    // A local change still waiting for its push wins over the service's copy.
    void pendingLocalRowsSurvive_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("localValue");
        QTest::addColumn<QString>("outboxPath");
        QTest::newRow("sale not pushed")
            << "sales"
            << "INSERT INTO sales (id, biz_id, ref, total, staff_id, synced, created_at) "
               "VALUES ('s1', 'b', 'QV1', 777, 'u1', 0, 'x')"
            << "total" << "777" << "";
        QTest::newRow("item not pushed")
            << "inventory"
            << "INSERT INTO inventory (id, biz_id, name, synced, created_at, updated_at) "
               "VALUES ('it1', 'b', 'Local rice', 0, 'x', 'x')"
            << "name" << "Local rice" << "";
        QTest::newRow("customer not pushed")
            << "customers"
            << "INSERT INTO customers (id, biz_id, name, synced, created_at, updated_at) "
               "VALUES ('c1', 'b', 'Ada Local', 0, 'x', 'x')"
            << "name" << "Ada Local" << "";
        QTest::newRow("income pushed, its void waiting")
            << "income"
            << "INSERT INTO income (id, biz_id, description, amount, date, voided, synced, created_at) "
               "VALUES ('in1', 'b', 'Sales', 5, 'd', 1, 1, 'x')"
            << "voided" << "1" << "/api/finance/income/in1/void/";
    }
    void pendingLocalRowsSurvive()
    {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        QFETCH(QString, column);
        QFETCH(QString, localValue);
        QFETCH(QString, outboxPath);
        seedService();
        f->sql().exec(insert);
        if (!outboxPath.isEmpty())
            f->sql().exec("INSERT INTO pending_calls (biz_id, kind, method, path, label, created_at) "
                          "VALUES (?, 'void', 'POST', ?, 'void', 'x')",
                          {f->bizId, outboxPath});
        const qint64 syncedBefore = f->sql().scalar(QStringLiteral("SELECT synced FROM %1").arg(table)).toLongLong();
        QVERIFY(pull().complete);
        QCOMPARE(f->sql().scalar(QStringLiteral("SELECT %1 FROM %2").arg(column, table)).toString(), localValue);
        QCOMPARE(f->sql().scalar(QStringLiteral("SELECT synced FROM %1").arg(table)).toLongLong(), syncedBefore);
    }

    void staffMerge_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("synced");
        // "known" is on the device with PIN hash "h" and synced 1.
        QTest::newRow("known, stock controller, now inactive")
            << QByteArray("{'id':'known','biz_id':'B','name':'Bola','phone':'1','role':'stock_controller',"
                          "'is_active':false}")
            << "stockController" << 0 << "h" << 1;
        QTest::newRow("known, manager") << QByteArray("{'id':'known','biz_id':'B','name':'Bola','phone':'1',"
                                                      "'role':'manager','is_active':true}")
                                        << "manager" << 1 << "h" << 1;
        QTest::newRow("new, without role or flag")
            << QByteArray("{'id':'new','biz_id':'B','name':'Chi','phone':'2','created_at':'x'}") << "cashier" << 1
            << "" << 1;
    }
    void staffMerge()
    {
        QFETCH(QByteArray, member);
        QFETCH(QString, role);
        QFETCH(int, active);
        QFETCH(QString, pin);
        QFETCH(int, synced);
        f->sql().exec("INSERT INTO users (id, biz_id, name, phone, pin, role, synced, created_at) VALUES "
                      "('known', 'B', 'Bola', '1', 'h', 'cashier', 1, 'x'), "
                      "('unlisted', 'B', 'Dayo', '3', 'h2', 'manager', 1, 'x')");
        const QJsonObject m = obj(member);
        f->fake.setHandler("GET", "/api/staff/members/", [m](const FakeService::Request &) {
            return FakeService::Reply{200, QJsonArray{m}};
        });
        QVERIFY(pull().complete);
        const QString id = m.value("id").toString();
        QCOMPARE(f->value("users", id, "role").toString(), role);
        QCOMPARE(f->value("users", id, "is_active").toInt(), active);
        QCOMPARE(f->value("users", id, "pin").toString(), pin);
        QCOMPARE(f->value("users", id, "synced").toInt(), synced);
        QCOMPARE(f->value("users", id, "biz_id").toString(), QStringLiteral("B"));
        // An account the service no longer lists is left alone.
        QCOMPARE(f->value("users", "unlisted", "is_active").toInt(), 1);
        QCOMPARE(f->value("users", "unlisted", "role").toString(), QStringLiteral("manager"));
    }

    // A change to an account whose push reaches the service while the staff
    // list is on its way (the list was read before it) keeps the change:
    // the list is older. The next pull brings the same from the service.
    void staffChangedWhileTheListComesIsKept()
    {
        // The owner's account as the service has it, not yet pulled here.
        f->sql().exec("INSERT INTO users (id, biz_id, name, phone, pin, role, synced, created_at) "
                      "VALUES (?, ?, 'Ada', ?, 'h', 'owner', 1, ?)",
                      {f->ownerId, f->bizId, StoreFixture::ownerPhone, kT});

        f->fake.holdAnswers("/api/staff/members/");
        auto running = f->db->pullRecentChanges(f->bizId);
        QTRY_COMPARE(f->fake.heldAnswers(), 1);
        f->db->updateUserRole(f->ownerId, UserRole::manager, f->ownerId, QStringLiteral("Ada"));
        QVERIFY(f->waitForBackground());
        QCOMPARE(f->value("users", f->ownerId, "synced").toInt(), 1);
        f->fake.releaseAnswers();
        QVERIFY(waitTask(std::move(running)).complete);
        QCOMPARE(f->value("users", f->ownerId, "role").toString(), QStringLiteral("manager"));

        QVERIFY(pull().complete);
        QCOMPARE(f->value("users", f->ownerId, "role").toString(), QStringLiteral("manager"));
    }

    void settingsWithoutValuesTakeDefaults()
    {
        const auto result = pull();
        QVERIFY(result.complete);
        const auto row = f->sql().selectOne("SELECT * FROM pos_settings WHERE biz_id = ?", {f->bizId});
        QVERIFY(row);
        QCOMPARE(row->value("commission_rate").toDouble(), 1.5);
        QCOMPARE(row->value("flat_withdrawal").toDouble(), 100.0);
        QCOMPARE(row->value("flat_airtime").toDouble(), 50.0);
        QCOMPARE(row->value("flat_bills").toDouble(), 150.0);
        QCOMPARE(row->value("flat_atm").toDouble(), 100.0);
        QCOMPARE(row->value("current_float").toDouble(), 0.0);
        QCOMPARE(row->value("accounts").toString(), QStringLiteral("[\"Cash Float\"]"));
    }

    // A pull that brings nothing new writes no row: only "last_pull_at" and
    // "last_sync_at" (the Cloud Sync card's "Last synced") move.
    void nothingNewWritesNothing()
    {
        seedService();
        const auto first = pull();
        QVERIFY(first.complete);
        QVERIFY(first.changedTables.contains("inventory_batch_events"));
        const qint64 before = f->sql().scalar("SELECT total_changes()").toLongLong();
        const auto second = pull();
        QVERIFY(second.complete);
        QCOMPARE(second.changedTables, QStringList());
        QCOMPARE(f->sql().scalar("SELECT total_changes()").toLongLong() - before, 2);
        QVERIFY(f->db->getMeta(QStringLiteral("last_sync_at")).has_value());

        // One changed object is the one row written.
        QJsonObject customer = f->fake.collection("/api/messaging/customers/").first();
        customer.insert("name", "Ada B");
        customer.insert("updated_at", "2099-01-01T00:00:00.000"); // changed after the last pull
        f->fake.setCollection("/api/messaging/customers/", {customer});
        const qint64 again = f->sql().scalar("SELECT total_changes()").toLongLong();
        const auto third = pull();
        QCOMPARE(third.changedTables, QStringList{"customers"});
        QCOMPARE(f->sql().scalar("SELECT total_changes()").toLongLong() - again, 3);
    }

    // The time of the pull is written without waiting for the disk, and the
    // connection's flush level comes back after it, whatever it was.
    void thePullTimeLeavesTheFlushLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("full") << 2;
        QTest::newRow("extra") << 3;
        QTest::newRow("normal") << 1;
    }
    void thePullTimeLeavesTheFlushLevel()
    {
        QFETCH(int, level);
        seedService();
        f->sql().exec(QStringLiteral("PRAGMA synchronous = %1").arg(level));
        QVERIFY(pull().complete);
        QVERIFY(lastPullAt().isValid());
        QCOMPARE(f->sql().scalar("PRAGMA synchronous").toInt(), level);
    }

    // A list that comes again as the last pull stored it is not compared
    // again while nothing here wrote its tables: a change another program
    // made to the file stays. A write here to one of its tables, or a
    // change at the service, has it compared and written again.
    void unchangedListIsPassedOver_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("nothing written here") << "other program" << "Elsewhere";
        QTest::newRow("its table written here") << "here" << "Rice";
        QTest::newRow("changed at the service") << "service" << "Brown Rice";
    }
    void unchangedListIsPassedOver()
    {
        QFETCH(QString, change);
        QFETCH(QString, expectedName);
        seedService();
        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory", "it1", "name").toString(), QStringLiteral("Rice"));
        if (change == QLatin1String("other program")) {
            const QString name = QStringLiteral("other-program");
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                other.setDatabaseName(f->db->filePath());
                QVERIFY(other.open());
                QSqlQuery query(other);
                QVERIFY(query.exec("UPDATE inventory SET name = 'Elsewhere' WHERE id = 'it1'"));
            }
            QSqlDatabase::removeDatabase(name);
        } else if (change == QLatin1String("here")) {
            f->sql().exec("UPDATE inventory SET name = 'Elsewhere' WHERE id = 'it1'");
        } else {
            QJsonObject item = f->fake.collection("/api/inventory/").first();
            item.insert("name", "Brown Rice");
            f->fake.setCollection("/api/inventory/", {item});
        }
        const auto result = pull();
        QVERIFY(result.complete);
        QCOMPARE(f->value("inventory", "it1", "name").toString(), expectedName);
        QCOMPARE(result.changedTables.contains("inventory"), change != QLatin1String("other program"));
    }

    // A list passed over while it came again the same is written again when
    // anything in it changes at the service, however deep: a batch's
    // quantity inside its item, a key the service adds, a whole number that
    // becomes a fraction, an event of a unit.
    void aChangeAnywhereInAListIsWritten_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("a batch's quantity") << "batch qty" << "inventory_batches" << "b1" << "qty" << QVariant(4);
        QTest::newRow("a key added") << "description" << "inventory" << "it1" << "description"
                                     << QVariant(QStringLiteral("Long grain"));
        QTest::newRow("a fraction") << "price" << "inventory" << "it1" << "selling_price" << QVariant(12.5);
        QTest::newRow("a unit's event") << "unit event" << "device_unit_events" << "3" << "kind"
                                        << QVariant(QStringLiteral("sold"));
    }
    void aChangeAnywhereInAListIsWritten()
    {
        QFETCH(QString, change);
        QFETCH(QString, table);
        QFETCH(QString, id);
        QFETCH(QString, column);
        QFETCH(QVariant, expected);
        seedService();
        QVERIFY(pull().complete);
        // Passed over: nothing of the list is written.
        QVERIFY(!pull().changedTables.contains("inventory"));

        QJsonObject item = f->fake.collection("/api/inventory/").first();
        if (change == QLatin1String("batch qty")) {
            QJsonArray batches = item.value("batches").toArray();
            QJsonObject batch = batches.at(0).toObject();
            batch.insert("qty", 4);
            batches.replace(0, batch);
            item.insert("batches", batches);
        } else if (change == QLatin1String("description")) {
            item.insert("description", "Long grain");
        } else if (change == QLatin1String("price")) {
            item.insert("selling_price", 12.5);
        } else {
            QJsonArray units = item.value("units").toArray();
            QJsonObject unit = units.at(0).toObject();
            QJsonArray events = unit.value("events").toArray();
            events.append(QJsonObject{{"id", 3}, {"kind", "sold"}, {"created_at", kT}});
            unit.insert("events", events);
            units.replace(0, unit);
            item.insert("units", units);
        }
        f->fake.setCollection("/api/inventory/", {item});
        QVERIFY(pull().complete);
        QCOMPARE(f->value(table, id, column), expected);
    }

    // A list that comes again as the last pull stored it, after writes here
    // to some of its rows: the rows written are compared with the service's
    // copy (only they can differ), and what a whole comparison would do
    // still happens: a deleted batch comes back, a batch held as synced that
    // the service does not name is emptied, a local stock event that the
    // service's copy replaces goes. The rows not written here stay as the
    // service has them.
    void rowsWrittenHereAreComparedAgain_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("an item edited") << "edit";
        QTest::newRow("a batch deleted") << "delete";
        QTest::newRow("a batch the service does not name") << "unnamed";
        QTest::newRow("a local received event") << "event";
    }
    void rowsWrittenHereAreComparedAgain()
    {
        QFETCH(QString, write);
        seedService();
        QJsonObject second = f->fake.collection("/api/inventory/").first();
        second.insert("id", "it2");
        second.insert("name", "Beans");
        QJsonArray batches = second.value("batches").toArray();
        QJsonObject batch = batches.at(0).toObject();
        batch.insert("id", "b2");
        batch.insert("events", QJsonArray());
        batches.replace(0, batch);
        second.insert("batches", batches);
        second.insert("units", QJsonArray());
        f->fake.setCollection("/api/inventory/", {f->fake.collection("/api/inventory/").first(), second});
        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory_batches", "b2", "qty").toInt(), 5);

        if (write == QLatin1String("edit")) {
            f->sql().exec("UPDATE inventory SET name = 'Local', qty = 9 WHERE id = 'it1'");
        } else if (write == QLatin1String("delete")) {
            f->sql().exec("DELETE FROM inventory_batches WHERE id = 'b1'");
        } else if (write == QLatin1String("unnamed")) {
            f->sql().exec("INSERT INTO inventory_batches (id, item_id, location_id, qty, cost_price, synced, "
                          "created_at, updated_at) VALUES ('b3', 'it1', 'L1', 2, 100, 1, ?, ?)",
                          {kT, kT});
        } else {
            f->sql().exec("INSERT INTO inventory_batch_events (id, batch_id, kind, qty, created_at) VALUES "
                          "('local-ev', 'b1', 'received', 5, ?)",
                          {kT});
        }
        // Another row of the list, changed by another program: not a
        // write here, so it stays unless the whole list is compared.
        const QString name = QStringLiteral("other-program-rows");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(f->db->filePath());
            QVERIFY(other.open());
            QSqlQuery query(other);
            QVERIFY(query.exec("UPDATE inventory SET name = 'Elsewhere' WHERE id = 'it2'"));
        }
        QSqlDatabase::removeDatabase(name);

        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory", "it1", "name").toString(), QStringLiteral("Rice"));
        QCOMPARE(f->value("inventory", "it1", "qty").toInt(), 5);
        QCOMPARE(f->value("inventory_batches", "b1", "qty").toInt(), 5);
        QCOMPARE(f->value("inventory_batches", "b2", "qty").toInt(), 5);
        if (write == QLatin1String("unnamed"))
            QCOMPARE(f->value("inventory_batches", "b3", "qty").toInt(), 0);
        QCOMPARE(f->sql().scalar("SELECT COUNT(*) FROM inventory_batch_events WHERE batch_id = 'b1'").toInt(), 1);
        // Only a whole comparison (after a delete or an event) puts back the
        // row another program changed.
        const bool whole = write == QLatin1String("delete") || write == QLatin1String("event");
        QCOMPARE(f->value("inventory", "it2", "name").toString(),
                 whole ? QStringLiteral("Beans") : QStringLiteral("Elsewhere"));
    }

    // The batches the stock list's leaving out empties are those held as
    // synced before the list was asked for: one marked synced while the
    // list is on its way (its push has just reached the service, which the
    // list does not show yet) keeps its stock, while one synced before is
    // emptied. The same holds when the list comes again the same.
    void batchSyncedWhileTheListComesKeepsItsStock()
    {
        seedStock(5);
        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory_batches", "b1", "qty").toInt(), 5);
        const QJsonObject page{{"count", 1}, {"next", QJsonValue()}, {"previous", QJsonValue()},
                               {"results", QJsonArray{stockItem(5, {})}}};
        int asked = 0;
        f->fake.setHandler("GET", "/api/inventory/", [this, page, &asked](const FakeService::Request &) {
            ++asked;
            f->sql().exec("INSERT OR REPLACE INTO inventory_batches (id, item_id, location_id, qty, cost_price, "
                          "synced, created_at, updated_at) VALUES ('b2', 'it1', 'L1', 3, 100, 1, ?, ?)",
                          {kT, kT});
            return FakeService::Reply{.status = 200, .body = page};
        });
        QVERIFY(pull().complete);
        QCOMPARE(asked, 1);
        QCOMPARE(f->value("inventory_batches", "b1", "qty").toInt(), 0);
        QCOMPARE(f->value("inventory_batches", "b2", "qty").toInt(), 3);
    }

    // A stock list the service read before a restock, a cooking or a
    // delivery reached it comes back after that change's pushes and calls
    // have gone: the pull keeps the new figure. The service keeps an item's
    // stock as its batches change, so the next pull brings the same. The
    // quantity only ever moves to the new figure.
    void stockOnlyMovesToTheNewFigureWhilePullsRun_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<int>("expected");
        QTest::newRow("restock") << "restock" << "water" << 72;
        QTest::newRow("cooking: the dish") << "cook" << "jollof" << 15;
        QTest::newRow("cooking: its rice") << "cook" << "rice" << 20;
        QTest::newRow("raw material delivery") << "delivery" << "rice" << 42;
    }
    void stockOnlyMovesToTheNewFigureWhilePullsRun()
    {
        QFETCH(QString, change);
        QFETCH(QString, itemId);
        QFETCH(int, expected);
        const auto batchSum = [this](const QString &id) {
            return f->sql().scalar("SELECT SUM(qty) FROM inventory_batches WHERE item_id = ?", {id}).toInt();
        };
        const auto servedQty = [this](const QString &id) {
            for (const QJsonObject &item : f->fake.collection("/api/inventory/")) {
                if (item.value("id").toString() == id)
                    return item.value("qty").toInt();
            }
            return -1;
        };
        // Both sides hold the stock, through the real pushes.
        const auto stocked = [this](const QString &id, const QString &name, int qty) {
            f->db->upsertInventoryItem(stockrows::item(f->bizId, id, name, 100));
            f->db->addBatch(stockrows::batch(id + "-b1", id, qty, std::nullopt, nullptr, 100.0));
        };
        stocked("water", "Eva Water", 60);
        stocked("rice", "Rice", 30);
        stocked("jollof", "Jollof Rice", 10);
        stocked("zobo", "Zobo", 4);
        QVERIFY(f->waitForBackground());
        waitTask(f->db->retryPendingSync(f->bizId));
        QCOMPARE(f->db->getPendingSyncCount(f->bizId), 0);
        QVERIFY(pull().complete);
        QCOMPARE(stockrows::itemQty(*f, "water"), 60);
        // Another computer renames an item meanwhile: the next list is new.
        QList<QJsonObject> served = f->fake.collection("/api/inventory/");
        for (QJsonObject &item : served) {
            if (item.value("id").toString() == "zobo")
                item.insert("name", "Zobo Drink");
        }
        f->fake.setCollection("/api/inventory/", served);

        // The next pull's stock list is read now and answered after the change.
        f->fake.holdAnswers("/api/inventory/");
        auto running = f->db->pullRecentChanges(f->bizId);
        QTRY_COMPARE(f->fake.heldAnswers(), 1);
        if (change == "restock") {
            f->db->addBatch(stockrows::batch("water-b2", "water", 12, std::nullopt, nullptr, 100.0));
        } else if (change == "cook") {
            const InventoryItem jollof = *f->db->getInventoryItemById("jollof");
            const InventoryItem rice = *f->db->getInventoryItemById("rice");
            f->db->produceBatch(jollof, std::nullopt, {{rice, 10.0}}, "Cooked — Jollof Rice", f->ownerId, 0,
                                QStringLiteral("Ada"), 5);
        } else {
            InventoryItem rice = *f->db->getInventoryItemById("rice");
            rice.lowAlert = 5;
            f->db->upsertInventoryItem(rice, f->ownerId, QStringLiteral("Ada"));
            f->db->addBatch(stockrows::batch("rice-b2", "rice", 12, std::nullopt, nullptr, 100.0));
        }
        QVERIFY(f->waitForBackground());
        // The service follows the batches it was given.
        QCOMPARE(servedQty(itemId), expected);
        // The item's own push goes with the retry queue.
        const SyncResult pushed = waitTask(f->db->retryPendingSync(f->bizId));
        QVERIFY2(pushed.errors.isEmpty(), qPrintable(pushed.errors.join(u'|')));
        QCOMPARE(f->db->getPendingSyncCount(f->bizId), 0);
        QCOMPARE(stockrows::itemQty(*f, itemId), expected);

        f->fake.releaseAnswers();
        QVERIFY(waitTask(std::move(running)).complete);
        QCOMPARE(stockrows::itemQty(*f, itemId), expected);
        QCOMPARE(batchSum(itemId), expected);

        QCOMPARE(f->value("inventory", "zobo", "name").toString(), QStringLiteral("Zobo Drink"));

        QVERIFY(pull().complete);
        QCOMPARE(stockrows::itemQty(*f, itemId), expected);
        QCOMPARE(batchSum(itemId), expected);
    }

    // A write here lands after the pull compared the stock list with the
    // file and before it stored that list: the batch it read as the service
    // holds it (and so left alone) holds another figure by then. The pull
    // does not remember the list as stored whole from after that write: the
    // next pull, which gets the same list, compares the batch again and
    // brings the service's figure back, instead of passing it over.
    void aWriteBetweenAListsReadAndItsRecordIsComparedAgain()
    {
        seedStock(300);
        QVERIFY(pull().complete);
        // The service takes 30 (a dispatch); this computer holds that
        // figure already, as a pull brought it, and its item's old one.
        f->fake.setCollection("/api/inventory/", {stockItem(270, {stockBatch("b1", "L1", 270)})});
        f->sql().exec("UPDATE inventory_batches SET qty = 270 WHERE id = 'b1'");
        // The list after the stock list is asked for once the stock list has
        // come: its comparison is let finish, then the write lands.
        const QJsonObject none{{"count", 0}, {"next", QJsonValue()}, {"previous", QJsonValue()},
                               {"results", QJsonArray()}};
        bool written = false;
        f->fake.setHandler("GET", "/api/inventory/categories/", [this, none, &written](const FakeService::Request &) {
            if (!written) {
                QThreadPool::globalInstance()->waitForDone();
                f->sql().exec("UPDATE inventory_batches SET qty = 240 WHERE id = 'b1'");
                written = true;
            }
            return FakeService::Reply{.status = 200, .body = none};
        });
        QVERIFY(pull().complete);
        QVERIFY(written);
        QCOMPARE(f->value("inventory", "it1", "qty").toInt(), 270);
        QCOMPARE(f->value("inventory_batches", "b1", "qty").toInt(), 240);

        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory_batches", "b1", "qty").toInt(), 270);
        QCOMPARE(f->value("inventory", "it1", "qty").toInt(), 270);
    }

    // An item edited here while the stock list is on its way (the list is
    // then compared and written off the interface thread's read) keeps the
    // edit; so does a list passed over before, once the edit is made.
    void rowEditedWhileThePullRunsIsKept()
    {
        seedService();
        QVERIFY(pull().complete);
        QJsonObject item = f->fake.collection("/api/inventory/").first();
        item.insert("name", "Brown Rice");
        const QJsonObject page{{"count", 1}, {"next", QJsonValue()}, {"previous", QJsonValue()},
                               {"results", QJsonArray{item}}};
        bool edited = false;
        f->fake.setHandler("GET", "/api/inventory/", [this, page, &edited](const FakeService::Request &) {
            if (!edited) {
                f->sql().exec("UPDATE inventory SET name = 'Local', synced = 0 WHERE id = 'it1'");
                edited = true;
            }
            return FakeService::Reply{.status = 200, .body = page};
        });
        QVERIFY(pull().complete);
        QVERIFY(edited);
        QCOMPARE(f->value("inventory", "it1", "name").toString(), QStringLiteral("Local"));
        QCOMPARE(f->value("inventory", "it1", "synced").toInt(), 0);
        // The list kept a row back: it is compared again the next time.
        f->sql().exec("UPDATE inventory SET synced = 1 WHERE id = 'it1'");
        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory", "it1", "name").toString(), QStringLiteral("Brown Rice"));
    }

    // Pages large enough to be decoded on a worker arrive whole and in order.
    void largePagesArriveWhole()
    {
        QList<QJsonObject> customers;
        for (int i = 0; i < 400; ++i)
            customers << QJsonObject{{"id", QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'))},
                                     {"name", QStringLiteral("Customer %1 with a long enough name").arg(i)},
                                     {"created_at", kT},
                                     {"updated_at", kT}};
        f->fake.setCollection("/api/messaging/customers/", customers);
        f->fake.setPageSize(250);
        QVERIFY(pull().complete);
        QCOMPARE(count("customers"), 400);
        QCOMPARE(f->value("customers", "c399", "name").toString(),
                 QStringLiteral("Customer 399 with a long enough name"));
    }

    void itemDescriptionAndEntryLocationKept()
    {
        seedService();
        f->sql().exec("INSERT INTO inventory (id, biz_id, name, description, synced, created_at, updated_at) "
                      "VALUES ('it1', 'b', 'Rice', 'Long grain', 1, 'x', 'x')");
        f->sql().exec("INSERT INTO expenses (id, biz_id, location_id, description, amount, date, synced, created_at) "
                      "VALUES ('ex1', 'b', 'loc-9', 'Fuel', 1, 'd', 1, 'x')");
        QVERIFY(pull().complete);
        QCOMPARE(f->value("inventory", "it1", "description").toString(), QStringLiteral("Long grain"));
        QCOMPARE(f->value("inventory", "it1", "qty").toInt(), 5);
        QCOMPARE(f->value("expenses", "ex1", "location_id").toString(), QStringLiteral("loc-9"));
        QCOMPARE(f->value("expenses", "ex1", "amount").toDouble(), 5.0);
    }
};

QTEST_GUILESS_MAIN(TestSyncPull)
#include "tst_sync_pull.moc"
