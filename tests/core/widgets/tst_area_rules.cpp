#include "core/theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// A label styled only by a rule of a made-up area.
QColor textColourOf(QLabel &label)
{
    label.ensurePolished();
    return label.palette().color(QPalette::WindowText);
}

} // namespace

class TestAreaRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    // An area's rules join the sheet the application already has, after the
    // shared ones; adding them again neither repeats them nor loses them,
    // and new rules of the same area replace the old.
    void anAreasRulesJoinTheBuiltSheetOnce()
    {
        const QString area = QStringLiteral("testArea");
        const QString red = QStringLiteral("QLabel#areaRulesProbe { color: #FF0000; }\n");
        const QString blue = QStringLiteral("QLabel#areaRulesProbe { color: #0000FF; }\n");
        const QString shared = theme::styleSheet();

        theme::addAreaRules(area, red);
        QCOMPARE(qApp->styleSheet(), shared + red);
        theme::addAreaRules(area, red);
        QCOMPARE(qApp->styleSheet().count(red), 1);

        QLabel probe;
        probe.setObjectName(QStringLiteral("areaRulesProbe"));
        QCOMPARE(textColourOf(probe), QColor(Qt::red));

        theme::addAreaRules(area, blue);
        QCOMPARE(qApp->styleSheet(), shared + blue);
        QLabel again;
        again.setObjectName(QStringLiteral("areaRulesProbe"));
        QCOMPARE(textColourOf(again), QColor(Qt::blue));

        // A second area comes after the first.
        const QString other = QStringLiteral("QLabel#otherProbe { color: #00FF00; }\n");
        theme::addAreaRules(QStringLiteral("testOtherArea"), other);
        QCOMPARE(qApp->styleSheet(), shared + blue + other);
    }
};

QTEST_MAIN(TestAreaRules)
#include "tst_area_rules.moc"
