#include "core/theme/theme.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

namespace {

// A label styled only by a rule of a made-up area.
QColor textColourOf(QLabel &label)
{
    label.ensurePolished();
    return label.palette().color(QPalette::WindowText);
}

// The selectors of the application's sheet (comments taken out), each with
// the declarations of its rule.
QList<QPair<QString, QString>> sheetSelectors()
{
    QString sheet = theme::styleSheet();
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    QList<QPair<QString, QString>> out;
    for (const QString &rule : sheet.split(QLatin1Char('}'), Qt::SkipEmptyParts)) {
        const qsizetype open = rule.indexOf(QLatin1Char('{'));
        if (open < 0)
            continue;
        const QString declarations = rule.mid(open + 1).simplified();
        for (const QString &selector : rule.left(open).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.append({selector.simplified(), declarations});
    }
    return out;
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

    // A rule whose last part is a bare label under some ancestor is tried on
    // every label of every screen, each time walking up to the window; one
    // that only clears the background or border of labels that have none
    // costs that on every new label and changes nothing. Such a rule names
    // the labels that need it.
    void noRuleOnlyClearsEveryLabelUnderAnAncestor()
    {
        const QRegularExpression bareLabelLast(QStringLiteral("\\sQLabel$"));
        const QRegularExpression onlyClears(
            QStringLiteral("^((background: transparent|border: none);\\s*)+$"));
        QStringList found;
        for (const auto &[selector, declarations] : sheetSelectors()) {
            if (bareLabelLast.match(selector).hasMatch() && onlyClears.match(declarations).hasMatch())
                found << selector;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
    }

    // The labels that a container's rule keeps clear of their own fill.
    void aContainerKeepsItsLabelsClear_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("filled");

        QTest::newRow("badge on the home header") << "homeHeader" << "homeBadge" << QString() << false;
        QTest::newRow("badge alone") << QString() << "homeBadge" << QString() << true;
        QTest::newRow("tile on a location card") << "locationCard" << "locationTile" << QString() << false;
        QTest::newRow("tile alone") << QString() << "locationTile" << QString() << true;
        QTest::newRow("branch badge on a card") << "locationCard" << "locationBadge" << "branch" << false;
        QTest::newRow("warehouse badge on a card") << "locationCard" << "locationBadge" << "warehouse" << true;
        QTest::newRow("default badge on a card") << "locationCard" << "locationBadge" << "default" << true;
        QTest::newRow("branch badge alone") << QString() << "locationBadge" << "branch" << true;
    }

    void aContainerKeepsItsLabelsClear()
    {
        QFETCH(QString, container);
        QFETCH(QString, label);
        QFETCH(QString, kind);
        QFETCH(bool, filled);

        QFrame frame;
        frame.setObjectName(container);
        auto *probe = new QLabel(QStringLiteral("3"), &frame);
        probe->setObjectName(label);
        if (!kind.isEmpty())
            probe->setProperty("kind", kind);
        probe->ensurePolished();
        QCOMPARE(probe->palette().brush(QPalette::Window).color().alpha() > 0, filled);
    }
};

QTEST_MAIN(TestAreaRules)
#include "tst_area_rules.moc"
