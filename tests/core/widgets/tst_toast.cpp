#include "core/theme/theme.h"
#include "core/widgets/tovra_toast.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "support/screen_shots.h"

using namespace std::chrono_literals;

namespace {

ToastHost *hostOf(QWidget *window)
{
    return window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly);
}

// The colour in the middle of the bar, left of the glyph.
QColor fillOf(ToastHost *host)
{
    const QImage image = host->grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

} // namespace

class TestToast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(ToastHost::displayTime(), 3000ms);
        theme::apply(*qApp);
        ToastHost::setDisplayTime(30s);
    }

    void init() { ToastHost::setDisplayTime(30s); }

    void kinds_data()
    {
        QTest::addColumn<ToastType>("type");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("success") << ToastType::Success << QStringLiteral("✓") << QStringLiteral("success")
                                 << QColor::fromRgba(0xFF059669);
        QTest::newRow("error") << ToastType::Error << QStringLiteral("✕") << QStringLiteral("error")
                               << QColor::fromRgba(0xFFEF4444);
        QTest::newRow("info") << ToastType::Info << QStringLiteral("ℹ") << QStringLiteral("info")
                              << QColor::fromRgba(0xFF1E1B4B);
    }

    void kinds()
    {
        QFETCH(ToastType, type);
        QFETCH(QString, glyph);
        QFETCH(QString, kind);
        QFETCH(QColor, fill);
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TovraToast::show(&window, QStringLiteral("Sale recorded"), type);
        ToastHost *host = hostOf(&window);
        QVERIFY(host);
        QVERIFY(host->isVisible());
        QCOMPARE(host->currentType(), type);
        QCOMPARE(host->property("kind").toString(), kind);
        QCOMPARE(host->findChild<QLabel *>(QStringLiteral("toastGlyph"))->text(), glyph);
        QCOMPARE(host->findChild<QLabel *>(QStringLiteral("toastText"))->text(), QStringLiteral("Sale recorded"));
        QCOMPARE(fillOf(host), fill);
        // It never takes a click from the screen beneath.
        QVERIFY(host->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // A success's own closing tick is left out: the bar's mark is the one
    // tick. Other kinds, and a tick inside the text, are shown as given.
    void oneTickOnASuccess_data()
    {
        QTest::addColumn<ToastType>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("day started") << ToastType::Success << QStringLiteral("Day started with ₦50,000 ✓")
                                     << QStringLiteral("Day started with ₦50,000");
        QTest::newRow("heavy tick") << ToastType::Success << QStringLiteral("Saved ✔") << QStringLiteral("Saved");
        QTest::newRow("two ticks") << ToastType::Success << QStringLiteral("Done ✓ ✅") << QStringLiteral("Done");
        QTest::newRow("tick inside") << ToastType::Success << QStringLiteral("All ✓ here")
                                     << QStringLiteral("All ✓ here");
        QTest::newRow("no tick") << ToastType::Success << QStringLiteral("Caption copied.")
                                 << QStringLiteral("Caption copied.");
        QTest::newRow("an error keeps its text") << ToastType::Error << QStringLiteral("Not balanced ✓")
                                                 << QStringLiteral("Not balanced ✓");
    }
    void oneTickOnASuccess()
    {
        QFETCH(ToastType, type);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QWidget window;
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TovraToast::show(&window, message, type);
        ToastHost *host = hostOf(&window);
        QVERIFY(host);
        QCOMPARE(host->findChild<QLabel *>(QStringLiteral("toastText"))->text(), shown);
        QCOMPARE(host->currentMessage(), shown);
        if (QLatin1String(QTest::currentDataTag()) == QLatin1String("day started"))
            shots::take(window, QStringLiteral("toast_one_tick"));
    }

    void queueShowsOneAtATime()
    {
        // Short, but each toast stays up across several turns of QTRY's loop.
        ToastHost::setDisplayTime(400ms);
        QWidget window;
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TovraToast::show(&window, QStringLiteral("first"), ToastType::Success);
        ToastHost *host = hostOf(&window);
        QSignalSpy shown(host, &ToastHost::shown);
        TovraToast::show(&window, QStringLiteral("second"), ToastType::Error);
        TovraToast::show(&window, QStringLiteral("third"), ToastType::Info);
        // Raised while the first is up, the others wait; turning the event
        // loop alone does not bring them up.
        QCoreApplication::processEvents();
        QCOMPARE(host->currentMessage(), QStringLiteral("first"));
        QCOMPARE(host->waiting(), 2);
        QTRY_COMPARE(host->currentMessage(), QStringLiteral("second"));
        QCOMPARE(host->currentType(), ToastType::Error);
        QTRY_COMPARE(host->currentMessage(), QStringLiteral("third"));
        QTRY_VERIFY(host->isHidden());
        QCOMPARE(host->currentMessage(), QString());
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("second"));
        QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("third"));
        // After the queue ran dry, a new toast comes up at once.
        TovraToast::show(&window, QStringLiteral("again"), ToastType::Info);
        QCOMPARE(host->currentMessage(), QStringLiteral("again"));
    }

    // A burst of failures while a toast is up leaves only the newest one
    // waiting, and a repeat of a waiting text is not queued again: what
    // comes after (a success) is not buried under minutes of old errors.
    void aBurstOfFailuresLeavesTheNewest()
    {
        ToastHost::setDisplayTime(300ms);
        QWidget window;
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TovraToast::show(&window, QStringLiteral("Sale recorded"), ToastType::Success);
        ToastHost *host = hostOf(&window);
        for (int i = 1; i <= 20; ++i)
            TovraToast::show(&window, QStringLiteral("Failed %1").arg(i), ToastType::Error);
        TovraToast::show(&window, QStringLiteral("Saved"), ToastType::Info);
        TovraToast::show(&window, QStringLiteral("Saved"), ToastType::Info);
        QCOMPARE(host->currentMessage(), QStringLiteral("Sale recorded"));
        QCOMPARE(host->waiting(), 2);
        QSignalSpy shown(host, &ToastHost::shown);
        QTRY_VERIFY(host->isHidden());
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Failed 20"));
        QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("Saved"));
    }

    // A refusal that must be read stays past its time, over what was raised
    // meanwhile, until the user clicks or presses a key; then the next one
    // comes up.
    void aToastToBeReadStaysUntilTheUserActs_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("a key") << true;
        QTest::newRow("a click") << false;
    }
    void aToastToBeReadStaysUntilTheUserActs()
    {
        QFETCH(bool, byKey);
        ToastHost::setDisplayTime(100ms);
        QWidget window;
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString refusal =
            QStringLiteral("This table was already checked out on another computer, so nothing was charged here.");
        TovraToast::showUntilRead(&window, refusal, ToastType::Error);
        ToastHost *host = hostOf(&window);
        QCOMPARE(host->currentMessage(), refusal);
        TovraToast::show(&window, QStringLiteral("Saved"), ToastType::Success);
        QTRY_VERIFY(host->waitsToBeRead());
        // Its time is up, and still nothing takes its place.
        QCoreApplication::processEvents();
        QCOMPARE(host->currentMessage(), refusal);
        QVERIFY(host->isVisible());
        QCOMPARE(host->waiting(), 1);
        if (byKey)
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE(host->currentMessage(), QStringLiteral("Saved"));
        QTRY_VERIFY(host->isHidden());
    }

    void oneHostPerWindowOutlivesTheScreen()
    {
        ToastHost::setDisplayTime(400ms);
        QWidget window;
        window.resize(1280, 800);
        auto *screen = new QWidget(&window);
        auto *inner = new QLabel(QStringLiteral("screen"), screen);
        (new QVBoxLayout(&window))->addWidget(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TovraToast::show(inner, QStringLiteral("Saved"), ToastType::Success);
        TovraToast::show(screen, QStringLiteral("Next"), ToastType::Info);
        QCOMPARE(window.findChildren<ToastHost *>().size(), 1);
        delete screen;
        QCOMPARE(hostOf(&window)->currentMessage(), QStringLiteral("Saved"));
        QTRY_COMPARE(hostOf(&window)->currentMessage(), QStringLiteral("Next"));

        QWidget other;
        other.resize(1024, 700);
        TovraToast::show(&other, QStringLiteral("elsewhere"), ToastType::Info);
        QVERIFY(hostOf(&other) != hostOf(&window));
        QCOMPARE(hostOf(&window)->currentMessage(), QStringLiteral("Next"));
    }

    void floatsBottomCentreAndFollowsTheWindow()
    {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString longText = QStringLiteral("A rather long message that has to wrap onto a second line "
                                                "because it does not fit in one bar of at most 480 pixels");
        TovraToast::show(&window, longText, ToastType::Error);
        ToastHost *host = hostOf(&window);
        QCOMPARE(host->width(), theme::toastMaxWidth);
        QCOMPARE(host->geometry().center().x(), window.rect().center().x());
        QCOMPARE(host->geometry().bottom() + 1, window.height() - theme::toastBottomMargin);
        QVERIFY(host->height() > 2 * host->findChild<QLabel *>(QStringLiteral("toastText"))->fontMetrics().height());
        window.resize(1024, 700);
        QTRY_COMPARE(host->geometry().bottom() + 1, 700 - theme::toastBottomMargin);
        QCOMPARE(host->geometry().center().x(), window.rect().center().x());
    }

    // A toast whose sentence changes while it waits (a lock's seconds) is
    // read when it comes up, not when it was raised.
    void aWaitingToastIsReadWhenItComesUp()
    {
        ToastHost::setDisplayTime(400ms);
        QWidget window;
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int secondsLeft = 30;
        TovraToast::show(&window, QStringLiteral("Wrong PIN. Try again."), ToastType::Error);
        TovraToast::show(
            &window, [&secondsLeft] { return QStringLiteral("Try again in %1s.").arg(secondsLeft); },
            ToastType::Error);
        secondsLeft = 27;
        QTRY_COMPARE(hostOf(&window)->currentMessage(), QStringLiteral("Try again in 27s."));
    }

    // The bar never covers what must stay in reach: a sheet's body (its
    // primary button at the bottom), a link low on a screen.
    void keepsClearOfMarkedWidgets_data()
    {
        QTest::addColumn<QRect>("marked");
        QTest::addColumn<QString>("where");
        QTest::newRow("nothing in the way") << QRect(0, 0, 1024, 100) << "bottom";
        // A sheet's body down to the window's bottom: above it.
        QTest::newRow("a sheet") << QRect(172, 400, 680, 300) << "above";
        // A link just above the bar's place: below it.
        QTest::newRow("a link") << QRect(430, 570, 160, 30) << "below";
        // A tall sheet: no room above or below, the bar stays where it was.
        QTest::newRow("no room") << QRect(0, 30, 1024, 670) << "bottom";
    }

    void keepsClearOfMarkedWidgets()
    {
        QFETCH(QRect, marked);
        QFETCH(QString, where);
        QWidget window;
        window.resize(1024, 700);
        auto *inTheWay = new QWidget(&window);
        inTheWay->setGeometry(marked);
        TovraToast::keepClear(inTheWay);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TovraToast::show(&window, QStringLiteral("Saved"), ToastType::Success);
        ToastHost *host = hostOf(&window);
        const int h = host->height();
        const int bottomPlace = 700 - theme::toastBottomMargin - h;
        const int top = where == QLatin1String("above")   ? marked.top() - theme::gap - h
                        : where == QLatin1String("below") ? marked.bottom() + 1 + theme::gap
                                                          : bottomPlace;
        QCOMPARE(host->y(), top);
        // A hidden widget is no obstacle.
        inTheWay->hide();
        host->refit();
        QCOMPARE(host->y(), bottomPlace);
    }

    void withoutContextNothingHappens()
    {
        TovraToast::show(nullptr, QStringLiteral("lost"), ToastType::Info);
        QVERIFY(true);
    }
};

QTEST_MAIN(TestToast)
#include "tst_toast.moc"
