#include "support/sale_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

using namespace stockrows;
using namespace salerows;

namespace {

// The program that records sales until it is killed, built beside the tests.
QString writerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/crash_sale_writer");
}

const QStringList kItems{QStringLiteral("item-rice"), QStringLiteral("item-oil"), QStringLiteral("item-milk")};
// Each item holds two batches of this many, so sales take from both in turn.
constexpr int kBatchQty = 200000;

// Stock for far more sales than the loop can record, and the customer.
void seedShop(StoreFixture &f)
{
    addLocation(f, kShop, true);
    for (const QString &id : kItems) {
        f.db->upsertInventoryItem(item(f.bizId, id, id, 300));
        f.db->addBatch(batch(id + QStringLiteral("-early"), id, kBatchQty, kShop, "2026-01-01T00:00:00.000", 300));
        f.db->addBatch(batch(id + QStringLiteral("-late"), id, kBatchQty, kShop, "2027-01-01T00:00:00.000", 300));
    }
    f.db->upsertCustomer(customer(f.bizId, kCustomer));
}

// What one look at the file after a kill found.
struct Found
{
    int sales = 0;
};

// Opens the file the killed child left and checks that it is sound and that
// every sale in it is whole: its income, the stock its lines took, its
// credit, and nothing of a sale that is not there. Every sale the child
// reported as recorded must be there.
Found checkFile(StoreFixture &f, const QSet<QString> &reported)
{
    Found found;
    AppDatabase db(f.dir.filePath(QStringLiteral("tovra.db")));
    db.setApiClient(f.api.get());
    AppDatabaseTestAccess sql(db);
    const QString integrity = sql.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (integrity != QStringLiteral("ok"))
        throw std::runtime_error("integrity_check: " + integrity.toStdString());

    const QList<Sale> sales = db.getSalesPage(f.bizId, 1000000);
    found.sales = int(sales.size());
    QSet<QString> stored;
    QHash<QString, qint64> sold;
    double owed = 0;
    int creditSales = 0;
    for (const Sale &s : sales) {
        stored.insert(s.id);
        for (const SaleItem &line : s.items)
            sold[line.id] += line.qty;
        const auto income = sql.scalar(QStringLiteral("SELECT amount FROM income WHERE id = ?"), {deriveRelatedId(s.id)});
        double credit = 0;
        for (const SalePayment &part : s.payments) {
            if (part.mode == PaymentMode::credit)
                credit += part.amount;
        }
        if (!income.isValid() || income.toDouble() != s.total - credit)
            throw std::runtime_error("sale " + s.id.toStdString() + " has no income of its cash part");
        if (credit > 0) {
            ++creditSales;
            owed += credit;
            const auto invoice = sql.scalar(QStringLiteral("SELECT total FROM invoices WHERE sale_id = ?"), {s.id});
            if (!invoice.isValid() || invoice.toDouble() != credit)
                throw std::runtime_error("sale " + s.id.toStdString() + " has no invoice of its credit part");
        }
    }
    for (const QString &id : reported) {
        if (!stored.contains(id))
            throw std::runtime_error("a sale reported as recorded is gone: " + id.toStdString());
    }
    // Nothing of a sale that is not there: no stray income, credit or invoice.
    if (sql.scalar(QStringLiteral("SELECT COUNT(*) FROM income")).toInt() != found.sales)
        throw std::runtime_error("income rows without their sale");
    if (sql.scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).toInt() != creditSales
        || sql.scalar(QStringLiteral("SELECT COUNT(*) FROM customer_credits")).toInt() != creditSales)
        throw std::runtime_error("credit without its sale");
    const double balance =
        sql.scalar(QStringLiteral("SELECT total_owed FROM customers WHERE id = ?"), {kCustomer}).toDouble();
    if (qAbs(balance - owed) > 0.001)
        throw std::runtime_error("the customer's balance is not the credit of the stored sales");
    for (const QString &id : kItems) {
        const qint64 left =
            sql.scalar(QStringLiteral("SELECT SUM(qty) FROM inventory_batches WHERE item_id = ?"), {id}).toLongLong();
        if (2 * kBatchQty - left != sold.value(id))
            throw std::runtime_error("the stock of " + id.toStdString() + " does not match the stored sales");
        if (sql.scalar(QStringLiteral("SELECT qty FROM inventory WHERE id = ?"), {id}).toLongLong() != left)
            throw std::runtime_error("the item's quantity is not the sum of its batches");
    }
    return found;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A writer is killed (SIGKILL) at random points, many times, on the same
    // file; after every kill the file must open, pass SQLite's own check and
    // hold only whole sales, every reported one among them.
    void killedWriterLeavesOnlyWholeSales()
    {
        constexpr int kMaxKills = 40;
        constexpr qint64 kTimeCapMs = 20000;
        StoreFixture f;
        seedShop(f);
        QVERIFY(f.waitForBackground());
        f.db.reset();

        QSet<QString> reported;
        QElapsedTimer elapsed;
        elapsed.start();
        int kills = 0;
        int lastSales = 0;
        while (kills < kMaxKills && elapsed.elapsed() < kTimeCapMs) {
            QProcess child;
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start(writerProgram(), QStringList{f.dir.filePath(QStringLiteral("tovra.db")), f.bizId, kCustomer} + kItems);
            QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
            QVERIFY2(child.waitForReadyRead(10000), child.readAllStandardError().constData());
            QVERIFY(child.canReadLine());
            QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));

            // Anywhere from before the first sale to some dozens of sales in.
            QThread::msleep(QRandomGenerator::global()->bounded(1, 120));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            ++kills;
            // Only whole lines: a line cut by the kill was never reported.
            const QByteArray out = child.readAllStandardOutput();
            const QList<QByteArray> lines = out.split('\n');
            for (qsizetype i = 0; i + 1 < lines.size(); ++i)
                reported.insert(QString::fromLatin1(lines.at(i)));

            try {
                const Found found = checkFile(f, reported);
                QVERIFY(found.sales >= lastSales);
                lastSales = found.sales;
            } catch (const std::exception &error) {
                QFAIL(qPrintable(QStringLiteral("after kill %1: %2").arg(kills).arg(QString::fromStdString(error.what()))));
            }
        }
        // The loop must have done real work: kills and recorded sales.
        QVERIFY(kills >= 5);
        QVERIFY(lastSales > 0);
        qInfo("%d kills, %d sales stored, %lld ms", kills, lastSales, elapsed.elapsed());
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
