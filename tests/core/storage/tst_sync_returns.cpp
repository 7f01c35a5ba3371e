#include "core/storage/app_database.h"
#include "core/storage/money_books.h"
#include "core/storage/sync_result.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/models/sale.h"
#include "support/demo_records.h"
#include "support/store_fixture.h"

#include <QTest>

#include <memory>

// A return taken on one computer of a business is held once on every
// computer, whatever id the service gives its copy: the computer that took
// it does not add the service's copy beside its own, and the refund and the
// cost reversed count once in the period's figures, alike everywhere.

namespace {

// The lists read every few pulls come within this many.
constexpr int kPullsForEveryList = 3;

const QString kPhoneUnit = QStringLiteral("demo-device-unit-r-1");
const QString kPhoneSale = QStringLiteral("demo-sale-r-1");
const QString kCashSale = QStringLiteral("demo-sale-1");

struct Computers
{
    StoreFixture f;
    QTemporaryDir secondDir;
    QTemporaryDir thirdDir;
    std::unique_ptr<AppDatabase> second;

    Computers()
    {
        seedDemoRecords(f.fake, f.ownerId);
        second = std::make_unique<AppDatabase>(secondDir.filePath(QStringLiteral("tovra.db")));
        second->setApiClient(f.api.get());
    }

    AppDatabase &first() { return *f.db; }

    bool restore(AppDatabase &db)
    {
        return waitTask(db.restoreFromCloud(Business::fromJson(f.fake.business()), f.restoringOwner())).isEmpty();
    }

    bool pulls(AppDatabase &db)
    {
        for (int pull = 0; pull < kPullsForEveryList; ++pull) {
            if (!waitTask(db.pullRecentChanges(f.bizId)).complete)
                return false;
        }
        return true;
    }

    bool firstSent()
    {
        return f.waitForBackground() && waitTask(first().retryPendingSync(f.bizId)).errors.isEmpty()
            && first().getPendingSyncCount(f.bizId) == 0;
    }
};

// What a period's profit takes from one return: the refunds (paid back or
// taken off a debt) and the cost that went back into stock.
struct ReturnFigures
{
    int returns = 0;
    double refunds = 0;
    double costReversed = 0;
};

ReturnFigures todaysReturnFigures(AppDatabase &db, const QString &bizId)
{
    const DateTime now = nowLocal();
    const MoneyBooks books = waitTask(db.getMoneyBooksOffThread(bizId, now.startOfDay(), now.addSecs(3600)));
    ReturnFigures figures;
    for (const DeviceReturn &r : books.deviceReturns) {
        ++figures.returns;
        figures.costReversed += r.costReversed;
    }
    for (const ProductReturn &r : books.productReturns) {
        ++figures.returns;
        figures.costReversed += r.costReversed;
    }
    for (const ExpenseRecord &e : books.expenses + books.refundsOffDebts) {
        if (e.category == ExpenseRecord::categoryCustomerRefunds)
            figures.refunds += e.amount;
    }
    return figures;
}

int rowsOf(AppDatabase &db, const QString &table)
{
    const DateTime now = nowLocal();
    return AppDatabaseTestAccess(db)
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE created_at >= ?").arg(table), {now.startOfDay().toIso()})
        .toInt();
}

} // namespace

class TestSyncReturns : public QObject
{
    Q_OBJECT

private slots:
    void aReturnIsHeldOnceEverywhere_data()
    {
        QTest::addColumn<bool>("unit");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("servicePath");
        QTest::addColumn<double>("refund");
        QTest::addColumn<double>("costReversed");
        QTest::newRow("a phone refunded") << true << "device_returns" << "/api/inventory/returns/" << 215000.0
                                          << 185000.0;
        QTest::newRow("goods by quantity") << false << "product_returns" << "/api/inventory/product-returns/"
                                           << 0.0 << 0.0;
    }

    // The return reaches the service, which lists it under an id of its
    // own; after the pulls, this computer, the other and a computer
    // restored afterwards each hold it once, with the same refund and cost.
    void aReturnIsHeldOnceEverywhere()
    {
        QFETCH(bool, unit);
        QFETCH(QString, table);
        QFETCH(QString, servicePath);
        QFETCH(double, refund);
        QFETCH(double, costReversed);

        Computers c;
        QVERIFY(c.restore(c.first()));
        QVERIFY(c.restore(*c.second));
        QVERIFY(c.pulls(*c.second));
        const ReturnFigures before = todaysReturnFigures(c.first(), c.f.bizId);

        if (unit) {
            AppDatabase::DeviceReturnRequest r;
            r.kind = QStringLiteral("refund");
            r.itemId = QStringLiteral("demo-item-9");
            r.saleId = kPhoneSale;
            r.unitId = kPhoneUnit;
            r.reason = QStringLiteral("Screen flickers");
            r.staffId = c.f.ownerId;
            r.staffName = QStringLiteral("Demo Owner");
            r.refundAmount = refund;
            c.first().processReturn(r);
        } else {
            const std::optional<Sale> sale = c.first().findSale(kCashSale);
            QVERIFY(sale && !sale->items.isEmpty());
            const SaleItem &line = sale->items.first();
            refund = line.price * 2;
            costReversed = line.costPrice * 2;
            AppDatabase::ProductReturnRequest r;
            r.bizId = c.f.bizId;
            r.itemId = line.id;
            r.itemName = line.name;
            r.saleId = kCashSale;
            r.lineIndex = 0;
            r.qty = 2;
            r.reason = QStringLiteral("Damaged pack");
            r.staffId = c.f.ownerId;
            r.staffName = QStringLiteral("Demo Owner");
            r.refundAmount = refund;
            c.first().recordProductReturn(r);
        }
        QCOMPARE(rowsOf(c.first(), table), 1);
        const QString localId = AppDatabaseTestAccess(c.first())
                                    .scalar(QStringLiteral("SELECT id FROM %1 ORDER BY created_at DESC LIMIT 1").arg(table))
                                    .toString();
        QVERIFY(c.firstSent());

        // The service keeps it under an id of its own.
        const QList<QJsonObject> atService = c.f.fake.collection(servicePath);
        QVERIFY(!atService.isEmpty());
        const QString serviceId = atService.constLast().value(QStringLiteral("id")).toString();
        QVERIFY(!serviceId.isEmpty());
        QVERIFY(serviceId != localId);

        const ReturnFigures expected{before.returns + 1, before.refunds + refund, before.costReversed + costReversed};
        const auto check = [&](AppDatabase &db, const char *which) {
            const ReturnFigures got = todaysReturnFigures(db, c.f.bizId);
            const QString seen = QStringLiteral("%1: %2 returns, refunds %3, cost reversed %4")
                                     .arg(QLatin1String(which))
                                     .arg(got.returns)
                                     .arg(got.refunds, 0, 'f', 2)
                                     .arg(got.costReversed, 0, 'f', 2);
            QVERIFY2(rowsOf(db, table) == 1, qPrintable(seen));
            QVERIFY2(got.returns == expected.returns, qPrintable(seen));
            QVERIFY2(qAbs(got.refunds - expected.refunds) < 0.005, qPrintable(seen));
            QVERIFY2(qAbs(got.costReversed - expected.costReversed) < 0.005, qPrintable(seen));
        };

        QVERIFY(c.pulls(c.first()));
        check(c.first(), "the computer that took it");
        QVERIFY(c.pulls(*c.second));
        check(*c.second, "the other computer");
        // Taken here again on the next pulls, it is still one.
        QVERIFY(c.pulls(c.first()));
        check(c.first(), "the computer that took it, pulled again");

        AppDatabase third(c.thirdDir.filePath(QStringLiteral("tovra.db")));
        third.setApiClient(c.f.api.get());
        QVERIFY(c.restore(third));
        check(third, "a computer restored afterwards");
        QVERIFY(c.pulls(third));
        check(third, "a computer restored afterwards, pulled");
        c.f.waitForBackground();
    }
};

QTEST_GUILESS_MAIN(TestSyncReturns)
#include "tst_sync_returns.moc"
