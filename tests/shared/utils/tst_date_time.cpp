#include "shared/utils/date_time.h"

#include <QTest>

class TestDateTime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesTheSystemForm_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        QTest::newRow("ms always") << "2025-03-05T09:07:00" << "2025-03-05T09:07:00.000";
        QTest::newRow("ms kept") << "2025-03-05T09:07:00.120" << "2025-03-05T09:07:00.120";
        QTest::newRow("micros kept") << "2025-03-05T09:07:00.000123" << "2025-03-05T09:07:00.000123";
        QTest::newRow("short fraction") << "2025-03-05T09:07:00.5" << "2025-03-05T09:07:00.500";
        QTest::newRow("nanos dropped") << "2025-03-05T09:07:00.123456789" << "2025-03-05T09:07:00.123456";
        QTest::newRow("date only is midnight") << "2025-03-05" << "2025-03-05T00:00:00.000";
        QTest::newRow("blank separator") << "2025-03-05 21:30:15" << "2025-03-05T21:30:15.000";
        QTest::newRow("no seconds") << "2025-03-05T21:30" << "2025-03-05T21:30:00.000";
    }
    void writesTheSystemForm()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        const auto parsed = DateTime::parse(input);
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->toIso(), written);
        QCOMPARE(DateTime::parse(parsed->toIso())->toUsecsSinceEpoch(), parsed->toUsecsSinceEpoch());
    }

    void zonesAreInstants()
    {
        const auto z = DateTime::parse(u"2025-03-05T08:00:00Z");
        const auto plus = DateTime::parse(u"2025-03-05T09:00:00+01:00");
        const auto minus = DateTime::parse(u"2025-03-05T03:30:00-0430");
        QVERIFY(z && plus && minus);
        QCOMPARE(*z, *plus);
        QCOMPARE(*z, *minus);
        QCOMPARE(z->toUsecsSinceEpoch(), QDateTime(QDate(2025, 3, 5), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch() * 1000);
    }

    void refusesUnreadableText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("month 13") << "2025-13-01";
        QTest::newRow("30 February") << "2025-02-30";
        QTest::newRow("hour 25") << "2025-03-05T25:00:00";
        QTest::newRow("trailing junk") << "2025-03-05T09:07:00xyz";
    }
    void refusesUnreadableText()
    {
        QFETCH(QString, input);
        QVERIFY(!DateTime::parse(input).has_value());
    }

    void comparesToTheMicrosecond()
    {
        const auto a = *DateTime::parse(u"2025-03-05T09:07:00.000001");
        const auto b = *DateTime::parse(u"2025-03-05T09:07:00.000002");
        QVERIFY(a < b);
        QCOMPARE(a.addUsecs(1), b);
        QCOMPARE(a.toIsoDate(), QStringLiteral("2025-03-05"));
    }

    void clockCanBeFixed()
    {
        const auto fixed = DateTime::fromLocal(2025, 1, 2, 3, 4, 5);
        setClockForTesting([fixed] { return fixed; });
        QCOMPARE(nowLocal(), fixed);
        setClockForTesting(nullptr);
        QVERIFY(nowLocal() != fixed);
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"
