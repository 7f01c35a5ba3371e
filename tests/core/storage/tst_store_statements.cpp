// The store's statements: prepared once per connection, never left holding
// the file, safe to run again while their own rows are read; and list reads
// that build records straight from a query's rows read exactly what the row
// maps read.

#include "core/storage/app_database.h"
#include "core/storage/sql_query.h"
#include "core/storage/transaction.h"
#include "shared/models/customer.h"
#include "shared/models/json_read.h"
#include "shared/models/location.h"
#include "shared/models/pos_transaction.h"
#include "support/app_database_test_access.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString kBiz = QStringLiteral("biz-1");

// A record's row form, or the text of the error that stopped its reading.
using Outcome = std::pair<QJsonObject, QString>;

Outcome outcomeOf(const std::function<QJsonObject()> &read)
{
    try {
        return {read(), QString()};
    } catch (const ReadError &error) {
        return {QJsonObject(), QString::fromUtf8(error.what())};
    }
}

} // namespace

class TestStoreStatements : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_store;
    int m_files = 0;

    AppDatabaseTestAccess sql() { return AppDatabaseTestAccess(*m_store); }

    void addLocation(const QString &id, const QString &name)
    {
        sql().exec(QStringLiteral("INSERT INTO locations (id, biz_id, name, type, is_default, is_active, created_at, "
                                  "updated_at) VALUES (?, ?, ?, 'branch', 0, 1, '2025-01-02T08:00:00.000', "
                                  "'2025-01-02T08:00:00.000')"),
                   {id, kBiz, name});
    }

private slots:
    void init()
    {
        m_store = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("tovra-%1.db").arg(++m_files)));
    }

    void cleanup() { m_store.reset(); }

    void eachStatementIsPreparedOnce()
    {
        addLocation(QStringLiteral("l-1"), QStringLiteral("Ikeja"));
        const auto round = [this] {
            Transaction outer(*m_store);
            {
                Transaction inner(*m_store);
                m_store->getAllLocations(kBiz);
                inner.commit();
            }
            m_store->getLocationById(QStringLiteral("l-1"));
            outer.commit();
            Transaction undone(*m_store);
            m_store->getAllLocations(kBiz);
        };
        round();
        const int kept = sql().cachedStatements();
        QVERIFY(kept > 0);
        for (int i = 0; i < 5; ++i)
            round();
        QCOMPARE(sql().cachedStatements(), kept);
    }

    // A statement left mid-rows would keep a read snapshot open: a second
    // connection could then not checkpoint the write-ahead log to its end.
    void aReadLeavesNoSnapshotOpen_data()
    {
        QTest::addColumn<int>("read");
        QTest::newRow("list of records") << 0;
        QTest::newRow("one record") << 1;
        QTest::newRow("row maps") << 2;
        QTest::newRow("one row map") << 3;
        QTest::newRow("one value") << 4;
    }

    void aReadLeavesNoSnapshotOpen()
    {
        QFETCH(int, read);
        addLocation(QStringLiteral("l-1"), QStringLiteral("Ikeja"));
        addLocation(QStringLiteral("l-2"), QStringLiteral("Yaba"));
        switch (read) {
        case 0: QCOMPARE(m_store->getAllLocations(kBiz).size(), 2); break;
        case 1: QVERIFY(m_store->getLocationById(QStringLiteral("l-1"))); break;
        case 2: QCOMPARE(sql().select(QStringLiteral("SELECT * FROM locations")).size(), 2); break;
        case 3: QVERIFY(sql().selectOne(QStringLiteral("SELECT * FROM locations"))); break;
        case 4: QCOMPARE(sql().scalar(QStringLiteral("SELECT name FROM locations ORDER BY name")).toString(),
                         QStringLiteral("Ikeja")); break;
        }

        const QString name = QStringLiteral("checkpoint-%1").arg(m_files);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(m_store->filePath());
            QVERIFY(other.open());
            QSqlQuery checkpoint(other);
            QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            QVERIFY(checkpoint.next());
            QCOMPARE(checkpoint.value(0).toInt(), 0); // 1: blocked by a reader
        }
        QSqlDatabase::removeDatabase(name);
    }

    void aStatementRunAgainWhileItsRowsAreReadLeavesThemAlone()
    {
        const QStringList ids{QStringLiteral("l-1"), QStringLiteral("l-2"), QStringLiteral("l-3")};
        for (const QString &id : ids)
            addLocation(id, id.toUpper());
        const QString text = QStringLiteral("SELECT * FROM locations WHERE biz_id = ? ORDER BY name ASC");

        QStringList seen;
        sql::Statement outer = sql().query(text, {kBiz});
        while (outer.next() && seen.size() < 10) {
            seen << outer.query().value(QStringLiteral("id")).toString();
            // The same text, run and read whole inside the outer loop.
            QCOMPARE(sql::records<Location>(sql().query(text, {kBiz})).size(), 3);
            QCOMPARE(m_store->getAllLocations(kBiz).size(), 3);
        }
        QCOMPARE(seen, ids);
    }

    void valuesOfAnEarlierRunNeverStayBound()
    {
        QCOMPARE(sql().scalar(QStringLiteral("SELECT ? + 1"), {41}).toInt(), 42);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sql().scalar(QStringLiteral("SELECT ? + 1")));
        QCOMPARE(sql().scalar(QStringLiteral("SELECT ? + 1"), {1}).toInt(), 2);
        QCOMPARE(sql().scalar(QStringLiteral("SELECT :a + 1"), {}).isValid(), true); // unbound named: NULL
    }

    void theStatementsGoBeforeTheirConnection()
    {
        addLocation(QStringLiteral("l-1"), QStringLiteral("Ikeja"));
        m_store->getAllLocations(kBiz);
        QVERIFY(sql().cachedStatements() > 0);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use")));
        m_store.reset();
    }

    // ---- the row reader against the row maps ---------------------------------

    void customerReadsAsItsRowMap_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");

        QTest::newRow("plain row") << "note" << QVariant(QStringLiteral("Pays on Fridays"));
        QTest::newRow("null text") << "phone" << QVariant();
        QTest::newRow("number-like text") << "phone" << QVariant(QStringLiteral("08030000001"));
        QTest::newRow("number into a text column") << "note" << QVariant(qint64(12));
        QTest::newRow("real amount") << "total_owed" << QVariant(1500.75);
        QTest::newRow("whole amount") << "total_owed" << QVariant(qint64(1500));
        QTest::newRow("text amount") << "total_owed" << QVariant(QStringLiteral("a lot"));
        QTest::newRow("flag 1") << "marketing_consent" << QVariant(qint64(1));
        QTest::newRow("flag 2") << "marketing_consent" << QVariant(qint64(2));
        QTest::newRow("flag as text") << "marketing_consent" << QVariant(QStringLiteral("yes"));
        QTest::newRow("flag as real 1.0") << "marketing_consent" << QVariant(1.0);
        QTest::newRow("debt since") << "debt_since" << QVariant(QStringLiteral("2025-03-05"));
        QTest::newRow("unreadable date") << "debt_since" << QVariant(QStringLiteral("soon"));
        QTest::newRow("number as date") << "updated_at" << QVariant(qint64(20250305));
        QTest::newRow("bytes as text") << "customer_type" << QVariant(QByteArray("wholesale"));
        QTest::newRow("no name") << "name" << QVariant(QStringLiteral(""));
    }

    void customerReadsAsItsRowMap()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        sql().exec(QStringLiteral("INSERT INTO customers (id, biz_id, name, created_at, updated_at) VALUES "
                                  "('c-1', ?, 'Ada', '2025-01-02T08:00:00.000', '2025-01-02T08:00:00.000')"),
                   {kBiz});
        sql().exec(QStringLiteral("UPDATE customers SET %1 = ?").arg(column), {value});

        const Outcome rows = outcomeOf([this] {
            const QList<Customer> all = m_store->getCustomers(kBiz);
            return all.size() == 1 ? all.first().toJson() : QJsonObject();
        });
        const Outcome maps = outcomeOf([this] {
            return Customer::fromJson(*sql().selectOne(QStringLiteral("SELECT * FROM customers"))).toJson();
        });
        QCOMPARE(rows, maps);
    }

    void jsonTextColumnsReadAsTheStoreDecodesThem_data()
    {
        QTest::addColumn<QVariant>("text");

        QTest::newRow("list") << QVariant(QStringLiteral("[{\"amount\":500,\"date\":\"2025-01-03T10:00:00.000\"}]"));
        QTest::newRow("empty list") << QVariant(QStringLiteral("[]"));
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("null") << QVariant();
        QTest::newRow("a map") << QVariant(QStringLiteral("{\"amount\":500}"));
        QTest::newRow("no JSON") << QVariant(QStringLiteral("not json"));
        QTest::newRow("a number") << QVariant(qint64(5));
        QTest::newRow("texts") << QVariant(QStringLiteral("[\"Opay\",\"Moniepoint\"]"));
    }

    void jsonTextColumnsReadAsTheStoreDecodesThem()
    {
        QFETCH(QVariant, text);

        // A debtor's payments (a list of maps, read on every list read).
        sql().exec(QStringLiteral("INSERT INTO debtors (id, biz_id, name, total_owed, created_at, updated_at) VALUES "
                                  "('d-1', ?, 'Ada', 500, '2025-01-02T08:00:00.000', '2025-01-02T08:00:00.000')"),
                   {kBiz});
        // The column refuses NULL: a null case stands for a missing value.
        if (!text.isNull())
            sql().exec(QStringLiteral("UPDATE debtors SET payments = ?"), {text});
        const Outcome debtorRows = outcomeOf([this] {
            const QList<Debtor> all = m_store->getDebtors(kBiz);
            return all.size() == 1 ? all.first().toJson() : QJsonObject();
        });
        const Outcome debtorMaps = outcomeOf([this] {
            QJsonObject row = *sql().selectOne(QStringLiteral("SELECT * FROM debtors"));
            if (row.value(QStringLiteral("payments")).isNull())
                row.remove(QStringLiteral("payments"));
            row.insert(QStringLiteral("payments"), jsonread::arrayOrJsonText(row, {"payments"}));
            return Debtor::fromJson(row).toJson();
        });
        QCOMPARE(debtorRows, debtorMaps);

        // The desk's accounts (a list of texts; missing keeps the defaults,
        // an empty list stays empty).
        sql().exec(QStringLiteral("INSERT INTO pos_settings (biz_id) VALUES (?)"), {kBiz});
        if (!text.isNull())
            sql().exec(QStringLiteral("UPDATE pos_settings SET accounts = ?"), {text});
        const Outcome settingsRows = outcomeOf([this] { return m_store->getPOSSettings(kBiz).toJson(); });
        const Outcome settingsMaps = outcomeOf([this] {
            QJsonObject row = *sql().selectOne(QStringLiteral("SELECT * FROM pos_settings"));
            if (row.value(QStringLiteral("accounts")).isString())
                row.insert(QStringLiteral("accounts"), jsonread::arrayOrJsonText(row, {"accounts"}));
            return POSSettings::fromJson(row).toJson();
        });
        QCOMPARE(settingsRows, settingsMaps);
    }
};

QTEST_GUILESS_MAIN(TestStoreStatements)
#include "tst_store_statements.moc"
