/*
 * Checks that the store's reads over a span of time return the rows of one business created within
 * it, newest first. Each test builds its own fixture, writes rows inside March 2025 and rows
 * beyond it, then compares the size and order of what is read back. Agent transactions go in
 * through the store's own add call, while returns, runs and customer payments are inserted
 * straight into their tables, which lets a test choose the creation time and skip the stock
 * changes.
 */
#include "core/storage/transaction.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "support/sale_rows.h"

#include <QJsonArray>
#include <QTest>

using salerows::customer;
using salerows::kPhone;
using salerows::kRice;
using salerows::phoneUnit;
using stockrows::item;

namespace {

// The window every read below is asked for: the whole of March 2025.
const DateTime kFrom = at("2025-03-01T00:00:00.000");
// Written to the microsecond, so a row stamped 23:59:59.999 still comes before the end of the
// window.
const DateTime kTo = at("2025-03-31T23:59:59.999999");

// Times at and just outside both ends of the window, and one inside.
const char *const kInside[] = {"2025-03-01T00:00:00.000", "2025-03-15T12:00:00.000", "2025-03-31T23:59:59.999"};
// The nearest misses: one millisecond before the start, and the midnight that opens April. A bound
// that slips by one step lets one of them in.
const char *const kOutside[] = {"2025-02-28T23:59:59.999", "2025-04-01T00:00:00.000"};

// Business, creation time and voided flag are what the tests vary. The id is generated per call,
// so rows that are otherwise alike stay distinct.
POSTransaction periodTxn(const QString &bizId, const char *created, bool voided = false)
{
    POSTransaction t;
    t.id = generateId();
    t.bizId = bizId;
    t.ref = t.id.left(8);
    t.type = POSTransaction::typeWithdrawal;
    t.amount = 1000;
    t.commission = 50;
    t.staffId = QStringLiteral("staff-1");
    t.voided = voided;
    t.createdAt = at(created);
    return t;
}

// Writes the table row itself, so createdAt is the caller's and no stock has to exist for the
// item.
void insertProductReturn(StoreFixture &f, const DateTime &created)
{
    ProductReturn r;
    r.id = generateId();
    r.bizId = f.bizId;
    r.itemId = kRice;
    r.itemName = QStringLiteral("Rice");
    r.costReversed = 100;
    r.reason = QStringLiteral("Torn bag");
    r.createdAt = created;
    f.sql().insert(QStringLiteral("product_returns"), r.toJson());
}

void insertRun(StoreFixture &f, const DateTime &created)
{
    ProductionBatch run;
    run.id = generateId();
    run.bizId = f.bizId;
    run.batchNo = run.id.left(6);
    run.finishedItemId = kRice;
    run.finishedItemName = QStringLiteral("Rice");
    run.qtyProduced = 10;
    run.createdAt = created;
    QJsonObject row = run.toJson();
    // QJsonObject::insert replaces an existing key, so whatever toJson gave for the materials goes
    // in as the text of an empty list.
    row.insert(QStringLiteral("materials"), QStringLiteral("[]"));
    f.sql().insert(QStringLiteral("production_batches"), row);
}

} // namespace

class TestStorePeriodReads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Voided transactions come too (the reports decide); both ends are in.
    void agentTransactionsOfAWindow()
    {
        StoreFixture f;
        for (const char *t : kInside)
            f.db->addPOSTransaction(periodTxn(f.bizId, t));
        f.db->addPOSTransaction(periodTxn(f.bizId, "2025-03-10T10:00:00.000", true));
        for (const char *t : kOutside)
            f.db->addPOSTransaction(periodTxn(f.bizId, t));
        const QList<POSTransaction> read = f.db->getPOSTransactions(f.bizId, kFrom, kTo);
        // Three inside rows and the voided one of 10 March; the two outside rows are dropped.
        QCOMPARE(read.size(), 4);
        // The ids are random, so the order is checked by time. The last row sits exactly on kFrom,
        // which shows that the start is included.
        QCOMPARE(read.first().createdAt, at("2025-03-31T23:59:59.999"));
        QCOMPARE(read.last().createdAt, at("2025-03-01T00:00:00.000"));
        QVERIFY(f.db->getPOSTransactions(QStringLiteral("other-biz"), kFrom, kTo).isEmpty());
    }

    // A busy month has more returns and runs than the newest-first lists
    // hold (100 returns); a window reads every one of them.
    void everyReturnAndRunOfAWindow()
    {
        StoreFixture f;
        {
            // The 2,254 inserts share one transaction, committed before the reads below run.
            Transaction tx(*f.db);
            // Ten minutes apart, the last return falls on 2 March at 00:50; the runs, a minute
            // apart, end on 2 March at 10:59. Both stay well inside the window.
            for (int i = 0; i < 150; ++i)
                insertProductReturn(f, kFrom.addSecs(i * 600));
            for (int i = 0; i < 2100; ++i)
                insertRun(f, kFrom.addSecs(i * 60));
            for (const char *t : kOutside) {
                insertProductReturn(f, at(t));
                insertRun(f, at(t));
            }
            tx.commit();
        }
        // 152 returns are stored, yet the read without a window stops at 100. The 150 below show
        // that the window read does not share that limit.
        QCOMPARE(f.db->getProductReturns(f.bizId).size(), 100);
        const QList<ProductReturn> returns = f.db->getProductReturns(f.bizId, kFrom, kTo);
        QCOMPARE(returns.size(), 150);
        QVERIFY(returns.first().createdAt > returns.last().createdAt);
        const QList<ProductionBatch> runs = f.db->getProductionBatches(f.bizId, kFrom, kTo);
        QCOMPARE(runs.size(), 2100);
        QCOMPARE(runs.last().createdAt, kFrom);
    }

    void deviceReturnsOfAWindow()
    {
        StoreFixture f;
        InventoryItem phone = item(f.bizId, kPhone, QStringLiteral("Galaxy A15"), 150000);
        phone.isSerialized = true;
        f.db->upsertInventoryItem(phone);
        f.db->addDeviceUnit(phoneUnit(QStringLiteral("u1")), std::nullopt, std::nullopt);
        int n = 0;
        // The start itself, a time inside, and the first instant after the end, numbered r1 to r3
        // in that order. r3 is left out, so r2 is the newest read.
        for (const char *t : {"2025-03-01T00:00:00.000", "2025-03-20T08:00:00.000", "2025-04-01T00:00:00.000"}) {
            DeviceReturn r;
            r.id = QStringLiteral("r%1").arg(++n);
            r.originalUnitId = QStringLiteral("u1");
            r.kind = QStringLiteral("refund");
            r.costReversed = 140000;
            r.createdAt = at(t);
            f.sql().insert(QStringLiteral("device_returns"), r.toJson());
        }
        const QList<DeviceReturn> read = f.db->getDeviceReturns(f.bizId, kFrom, kTo);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.first().id, QStringLiteral("r2"));
    }

    // All the customers' payments of a window come in one read, newest
    // first; another business's customer's payment does not.
    void customerPaymentsOfAWindow()
    {
        StoreFixture f;
        f.db->upsertCustomer(customer(f.bizId, QStringLiteral("c1"), 0));
        f.db->upsertCustomer(customer(f.bizId, QStringLiteral("c2"), 0));
        f.db->upsertCustomer(customer(QStringLiteral("other-biz"), QStringLiteral("c3"), 0));
        int n = 0;
        // A payment names its customer and no business, so the read has to find the business
        // through the customer. Ids follow the order of the calls, p1 to p4.
        auto pay = [&](const QString &customerId, const char *created) {
            CustomerPayment p;
            p.id = QStringLiteral("p%1").arg(++n);
            p.customerId = customerId;
            p.amount = 500;
            p.createdAt = at(created);
            f.sql().insert(QStringLiteral("customer_payments"), p.toJson());
        };
        pay(QStringLiteral("c1"), "2025-03-02T10:00:00.000");
        pay(QStringLiteral("c2"), "2025-03-31T23:59:59.999");
        pay(QStringLiteral("c1"), "2025-02-27T10:00:00.000");
        // The date is inside the window; the customer's business alone keeps this payment out.
        pay(QStringLiteral("c3"), "2025-03-05T10:00:00.000");
        const QList<CustomerPayment> read = f.db->getCustomerPayments(f.bizId, kFrom, kTo);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].id, QStringLiteral("p2"));
        QCOMPARE(read[1].id, QStringLiteral("p1"));
    }
};

QTEST_GUILESS_MAIN(TestStorePeriodReads)
#include "tst_store_period_reads.moc"
