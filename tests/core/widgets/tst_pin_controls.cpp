/*
 * Works the number pad and the row of PIN dots by mouse, keys and setters, then reads back their
 * signals, geometry, focus and drawn pixels. Each test builds its own widgets; what they share is
 * the theme, applied once before the first test. Expected positions and colours come from the
 * theme's constants, so a change there moves the expectations with it. Colours are read from a
 * grabbed image through lookOf() and near(), and the shake is checked by setting its animation's
 * time by hand. The last test saves pictures of the controls together.
 */
#include "core/theme/theme.h"
#include "core/widgets/num_pad.h"
#include "core/widgets/pin_dots.h"
#include "support/key_ring.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The index is also the cell: entry i sits in column i % 3 and row i / 3, which padLayout() relies
// on.
const QStringList digitOrder{"1", "2", "3", "4", "5", "6", "7", "8", "9"};

// The colour in the middle of dot i and on its ring, as drawn.
struct DotLook
{
    QColor centre;
    QColor ring;
};

// Repeats the widget's own layout: equal pitches, centred in the width. If the size were 16 and
// the margin 8, the pitch would be 32, and four dots in a width of 200 would start at (200 - 128)
// / 2 = 36, so dot 0 has its left edge at 44 and dot 1 at 76. The ring is read 1.5 in from that
// edge.
DotLook lookOf(PinDots &dots, int i)
{
    const QImage image = dots.grab().toImage();
    const qreal pitch = theme::pinDotSize + 2 * theme::pinDotMargin;
    const qreal left = (dots.width() - dots.dotCount() * pitch) / 2.0 + i * pitch + theme::pinDotMargin;
    const int y = dots.height() / 2;
    return {image.pixelColor(int(left + theme::pinDotSize / 2.0), y), image.pixelColor(int(left + 1.5), y)};
}

// Allows 8 per channel, so 100 matches 108 but not 109. Alpha is not compared.
bool near(const QColor &a, QRgb b)
{
    const QColor c = QColor::fromRgba(b);
    return std::abs(a.red() - c.red()) <= 8 && std::abs(a.green() - c.green()) <= 8
           && std::abs(a.blue() - c.blue()) <= 8;
}

} // namespace

class TestPinControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    void padReportsEachKey_data()
    {
        QTest::addColumn<bool>("tripleZero");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("reported");
        for (const QString &digit : digitOrder)
            QTest::addRow("key %s", qPrintable(digit)) << false << "numpad_" + digit << digit;
        QTest::newRow("zero") << false << "numpad_0" << "0";
        QTest::newRow("delete reports backspace") << false << "numpad_backspace" << "backspace";
        QTest::newRow("triple zero") << true << "numpad_000" << "000";
        // With the extra key in place, the plain zero must still report a single "0".
        QTest::newRow("zero beside triple zero") << true << "numpad_0" << "0";
    }

    void padReportsEachKey()
    {
        QFETCH(bool, tripleZero);
        QFETCH(QString, object);
        QFETCH(QString, reported);
        NumPad pad(tripleZero);
        pad.resize(pad.sizeHint());
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        QSignalSpy keys(&pad, &NumPad::key);
        auto *key = pad.findChild<NumPadKey *>(object);
        QVERIFY(key);
        QTest::mouseClick(key, Qt::LeftButton);
        // Exactly one report for a click; a press and a release reported apart would give two.
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.at(0).at(0).toString(), reported);
        // The delete key shows its symbol but never reports it.
        if (reported == QLatin1String("backspace"))
            QCOMPARE(key->text(), QStringLiteral("⌫"));
    }

    void padLayout_data()
    {
        QTest::addColumn<bool>("tripleZero");
        QTest::addColumn<QSize>("size");
        // A default QSize is invalid, which padLayout() takes as a request for the size hint.
        QTest::newRow("natural size") << false << QSize();
        // Here the height is the limit: four rows in 260 leave at most 65 a key, so about 104 wide
        // at 1.6, and three columns fill only some 312 of the 900.
        QTest::newRow("wide and short") << false << QSize(900, 260);
        // Here the width is the limit: three columns in 330 leave at most 110 a key, so about 69
        // high, far less than 700 over four rows.
        QTest::newRow("narrow and tall, triple zero") << true << QSize(330, 700);
    }

    void padLayout()
    {
        QFETCH(bool, tripleZero);
        QFETCH(QSize, size);
        NumPad pad(tripleZero);
        pad.resize(size.isValid() ? size : pad.sizeHint());
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        QStringList order = digitOrder;
        // Without the triple zero an empty string holds its place, so "0" stays at index 10, which
        // is column 1 of row 3.
        order << (tripleZero ? QStringLiteral("000") : QString()) << QStringLiteral("0") << QStringLiteral("backspace");
        QCOMPARE(pad.findChildren<NumPadKey *>().size(), tripleZero ? 12 : 11);
        const QRect first = pad.keyButton(QStringLiteral("1"))->geometry();
        for (int i = 0; i < order.size(); ++i) {
            if (order.at(i).isEmpty())
                continue;
            const NumPadKey *key = pad.keyButton(order.at(i));
            QVERIFY2(key, qPrintable(order.at(i)));
            const QRect cell = key->geometry();
            // Three columns, four rows, in reading order, all the same size,
            // 1.6 times as wide as high, inside the pad.
            QCOMPARE(cell.size(), first.size());
            // Whole-pixel sizes can't keep the ratio exactly, hence the 2 pixels.
            QVERIFY(qAbs(cell.width() - cell.height() * theme::numPadKeyAspect) <= 2);
            // For example "6" is index 5: column 2, row 1, so two steps right and one down from
            // "1".
            QCOMPARE(cell.left(), first.left() + (i % 3) * (first.width() + theme::numPadGap));
            QCOMPARE(cell.top(), first.top() + (i / 3) * (first.height() + theme::numPadGap));
            QVERIFY(pad.rect().contains(cell));
        }
    }

    void emptyCellAndDisabledPadTakeNoTaps()
    {
        NumPad pad(false);
        pad.resize(pad.sizeHint());
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        QSignalSpy keys(&pad, &NumPad::key);
        const QRect zero = pad.keyButton(QStringLiteral("0"))->geometry();
        // One key and one gap to the left of "0", where the triple zero would be.
        const QPoint emptyCell(zero.center().x() - zero.width() - theme::numPadGap, zero.center().y());
        QTest::mouseClick(&pad, Qt::LeftButton, {}, emptyCell);
        // Not even a silent widget lies there, so the click above went to the pad itself.
        QVERIFY(pad.childAt(emptyCell) == nullptr);
        QCOMPARE(keys.size(), 0);
        pad.setEnabled(false);
        QTest::mouseClick(pad.keyButton(QStringLiteral("5")), Qt::LeftButton);
        QCOMPARE(keys.size(), 0);
        // The same click counts once the pad is enabled again, which shows that the silence before
        // came from the disabled state.
        pad.setEnabled(true);
        QTest::mouseClick(pad.keyButton(QStringLiteral("5")), Qt::LeftButton);
        QCOMPARE(keys.size(), 1);
    }

    void keyColours_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QRgb>("fill");
        QTest::newRow("digit") << "7" << theme::ghost;
        QTest::newRow("delete") << "backspace" << theme::errorSoft;
    }

    // Reads the drawn pixels, so a fill that is set but painted over would fail too.
    void keyColours()
    {
        QFETCH(QString, key);
        QFETCH(QRgb, fill);
        NumPad pad;
        pad.resize(pad.sizeHint());
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        NumPadKey *button = pad.keyButton(key);
        const QImage image = button->grab().toImage();
        // Just inside the rounded corner, on the middle row.
        QVERIFY(near(image.pixelColor(theme::radiusButton, button->height() / 2 - 12), fill));
    }

    void dotsFillAndError_data()
    {
        QTest::addColumn<int>("filled");
        QTest::addColumn<bool>("error");
        QTest::newRow("none filled") << 0 << false;
        QTest::newRow("two filled") << 2 << false;
        QTest::newRow("all filled") << 4 << false;
        QTest::newRow("error, none filled") << 0 << true;
        QTest::newRow("error, three filled") << 3 << true;
        // Nine becomes four, and the colour checks then expect all four dots filled.
        QTest::newRow("too many clamps") << 9 << false;
    }

    void dotsFillAndError()
    {
        QFETCH(int, filled);
        QFETCH(bool, error);
        PinDots dots(4, filled, error);
        // Never shown: grab() renders a hidden widget as well.
        dots.resize(dots.sizeHint());
        QCOMPARE(dots.filled(), std::min(filled, 4));
        for (int i = 0; i < 4; ++i) {
            const DotLook look = lookOf(dots, i);
            const QByteArray where = "dot " + QByteArray::number(i);
            // The error colour comes before the count: with three filled, the fourth dot is in the
            // error colour too, ring and centre.
            if (error) {
                QVERIFY2(near(look.centre, theme::error), where);
                QVERIFY2(near(look.ring, theme::error), where);
            } else if (i < filled) {
                QVERIFY2(near(look.centre, theme::brand), where);
                QVERIFY2(near(look.ring, theme::brand), where);
            } else {
                // An empty ring: the page shows through the middle.
                QVERIFY2(!near(look.centre, theme::brand) && !near(look.centre, theme::error), where);
                QVERIFY2(near(look.ring, theme::border), where);
            }
        }
    }

    void dotsShakeWhenErrorTurnsOn()
    {
        PinDots first(4, 0, true);
        // Made with the error look on: no shake.
        QVERIFY(!first.isShaking());

        PinDots dots(4, 4, false);
        // Only the change from off to on starts the shake, which the steps below take apart.
        dots.setError(true);
        QVERIFY(dots.isShaking());
        QTRY_VERIFY(!dots.isShaking());
        // The dots must come to rest exactly where they started, or they would stay drawn off
        // centre.
        QCOMPARE(dots.offset(), 0.0);
        // Kept on through further changes: no second shake.
        dots.setError(true);
        // The usual next step after a wrong PIN is to empty the dots; that must not restart the
        // shake.
        dots.setFilled(0);
        QVERIFY(!dots.isShaking());
        // Off and on again: it shakes again.
        dots.setError(false);
        QVERIFY(!dots.isShaking());
        dots.setError(true);
        QVERIFY(dots.isShaking());
    }

    void shakePath_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<qreal>("offset");
        // Eased in and out: halfway through the time is halfway through the
        // path, between the 8 of three eighths and the -6 of five eighths.
        QTest::newRow("start") << 0 << 0.0;
        // One half lies midway between three eighths and five eighths, so the offset is (8 + -6) /
        // 2 = 1.
        QTest::newRow("middle") << 200 << 1.0;
        QTest::newRow("end") << 400 << 0.0;
    }

    void shakePath()
    {
        QFETCH(int, ms);
        QFETCH(qreal, offset);
        PinDots dots;
        // Turning the error on starts the animation that is then looked up and driven by hand.
        dots.setError(true);
        auto *shake = dots.findChild<QVariantAnimation *>();
        QVERIFY(shake);
        QCOMPARE(shake->duration(), 400);
        // Paused so that the clock can't move the offset between setting a time and reading it.
        shake->pause();
        shake->setCurrentTime(ms);
        QVERIFY2(qAbs(dots.offset() - offset) < 0.05, qPrintable(QString::number(dots.offset())));
        // Never further than 8 either way.
        for (int t = 0; t <= 400; t += 5) {
            shake->setCurrentTime(t);
            // The tiny extra is for floating-point rounding at the peaks.
            QVERIFY(qAbs(dots.offset()) <= 8.0 + 1e-9);
        }
    }

    // Qt Test finds the data by name, so renderShots() need not follow directly.
    void renderShots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }

    // By keys alone: Tab goes through the keys in reading order, the one
    // holding the keys ringed (and sized as the others); Enter and Space
    // press it; a tap leaves the keys where they were.
    void thePadByKeys()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *field = new QLineEdit;
        column->addWidget(field);
        auto *pad = new NumPad(true);
        column->addWidget(pad);
        page.resize(360, 420);
        page.show();
        // Active, not just exposed: QApplication::focusWidget() is null while no window of the
        // application is active.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QSignalSpy keys(pad, &NumPad::key);

        field->setFocus(Qt::TabFocusReason);
        QStringList met;
        for (int i = 0; i < 12; ++i) {
            // Sent to whatever holds the focus now, so each Tab carries on from where the last one
            // landed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *key = qobject_cast<NumPadKey *>(QApplication::focusWidget());
            if (!key)
                break;
            // If the focus leaves the pad early, the list stays short and the comparison below
            // shows how far it got.
            met << key->key();
            QVERIFY2(keyring::shown(key), qPrintable(key->key()));
        }
        QCOMPARE(met, QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                   QStringLiteral("9"), QStringLiteral("000"), QStringLiteral("0"),
                                   QStringLiteral("backspace")}));

        NumPadKey *seven = pad->keyButton(QStringLiteral("7"));
        seven->setFocus(Qt::TabFocusReason);
        QTest::keyClick(seven, Qt::Key_Return);
        QTest::keyClick(seven, Qt::Key_Space);
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.at(0).at(0).toString(), QStringLiteral("7"));

        // The focus goes back to the field first, so that a key taking it on a click would be
        // noticed.
        field->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(pad->keyButton(QStringLiteral("2")), Qt::LeftButton);
        // The spy still holds the two key presses, so the tap is the third.
        QCOMPARE(keys.size(), 3);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    }

    void renderShots()
    {
        QFETCH(QSize, size);
        QWidget page;
        page.setObjectName(QStringLiteral("page"));
        // The id selector keeps the white background to the page; a bare rule would reach its
        // children as well.
        page.setStyleSheet(QStringLiteral("#page { background: white; }"));
        page.setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(&page);
        auto *holder = new QWidget;
        // Keeps the controls to a column in the middle, however wide the page is.
        holder->setMaximumWidth(480);
        auto *inner = new QVBoxLayout(holder);
        inner->addWidget(new QLabel(QStringLiteral("Enter your 4-digit PIN")), 0, Qt::AlignHCenter);
        inner->addWidget(new PinDots(4, 2, false));
        inner->addWidget(new PinDots(4, 3, true));
        inner->addWidget(new NumPad(false));
        auto *locked = new NumPad(true);
        // Puts the disabled look in the picture, next to a pad that can be used.
        locked->setEnabled(false);
        inner->addWidget(locked);
        column->addWidget(holder, 0, Qt::AlignHCenter);
        page.resize(size);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(shots::save(page, QStringLiteral("pin_pad_%1x%2").arg(size.width()).arg(size.height())));
    }
};

QTEST_MAIN(TestPinControls)
#include "tst_pin_controls.moc"
