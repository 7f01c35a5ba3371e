#include "shared/utils/number_text.h"

#include <QTest>

#include <limits>

class TestNumberText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shortestWithAPoint_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole gets .0") << 5000.0 << "5000.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("half") << 99.5 << "99.5";
        QTest::newRow("tenth is not 0.1000000000000000055") << 0.1 << "0.1";
        QTest::newRow("sum keeps its error") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("third") << 1.0 / 3.0 << "0.3333333333333333";
        QTest::newRow("negative") << -1234.25 << "-1234.25";
        QTest::newRow("large whole stays plain") << 1e20 << "100000000000000000000.0";
        QTest::newRow("one millionth stays plain") << 1e-6 << "0.000001";
        QTest::newRow("below a millionth") << 1e-7 << "1e-7";
        QTest::newRow("small with digits") << -1.5e-7 << "-1.5e-7";
        QTest::newRow("from 1e21") << 1e21 << "1e+21";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NaN";
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << "-Infinity";
    }
    void shortestWithAPoint()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(decimalText(value), text);
    }

    void readsBackTheSameValue()
    {
        for (double v : {0.1, 2.0 / 3.0, 123456.789, 1e-300, 5e-324, 1.7976931348623157e308, 7.5}) {
            bool ok = false;
            QCOMPARE(decimalText(v).toDouble(&ok), v);
            QVERIFY(ok);
        }
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
