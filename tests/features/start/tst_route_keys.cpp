// Every screen the router knows, walked with the Tab key on the demo
// business as its owner: each stop the keys reach shows the keyboard's ring,
// none the style's square box, and each is in view when the keys are on it.

#include "core/router/router.h"
#include "core/router/routes.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "features/screens.h"
#include "shared/models/business.h"
#include "support/demo_records.h"
#include "support/key_ring.h"
#include "support/screen_fixture.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

// The style's own box: drawn only while the window says its focus came
// from the keyboard, unlike the ring, which follows the control's own mark.
bool routeKeysBoxShown(QWidget *stop)
{
    QWidget *window = stop->window();
    const bool was = window->testAttribute(Qt::WA_KeyboardFocusChange);
    window->setAttribute(Qt::WA_KeyboardFocusChange, true);
    const QImage boxed = stop->grab().toImage();
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    const QImage plain = stop->grab().toImage();
    window->setAttribute(Qt::WA_KeyboardFocusChange, was);
    return boxed != plain;
}

// Whether the keys' stop can be seen: some of it lies inside every
// scrolled view that holds it and inside the window.
bool routeKeysInView(QWidget *stop)
{
    if (!stop->isVisible() || stop->visibleRegion().isEmpty())
        return false;
    const QRect onWindow(stop->mapTo(stop->window(), QPoint(0, 0)), stop->size());
    for (QWidget *up = stop->parentWidget(); up; up = up->parentWidget()) {
        auto *scroll = qobject_cast<QAbstractScrollArea *>(up);
        if (!scroll)
            continue;
        const QRect port(scroll->viewport()->mapTo(stop->window(), QPoint(0, 0)), scroll->viewport()->size());
        if (!port.intersects(onWindow))
            return false;
    }
    return stop->window()->rect().intersects(onWindow);
}

// A field shows it has the keys by its own amber edge (its focus state)
// and the caret, the same for a click: no keyboard ring is asked of it.
bool routeKeysIsField(const QWidget *stop)
{
    return qobject_cast<const QLineEdit *>(stop) || qobject_cast<const QAbstractSpinBox *>(stop) ||
           qobject_cast<const QTextEdit *>(stop) || qobject_cast<const QPlainTextEdit *>(stop) ||
           qobject_cast<const QComboBox *>(stop);
}

QString routeKeysName(const QWidget *stop)
{
    QString name = stop->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(stop->metaObject()->className());
    if (!stop->accessibleName().isEmpty())
        name += QLatin1Char('/') + stop->accessibleName();
    else if (const QVariant text = stop->property("text"); text.isValid() && !text.toString().isEmpty())
        name += QLatin1Char('/') + text.toString().left(24);
    return name;
}

} // namespace

class TstRouteKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    // The demo owner's every route, at 1024x700. A screen the redirect
    // sends elsewhere is walked where it lands, once.
    void everyStopOfEveryRouteShowsTheRing()
    {
        ScreenFixture s;
        seedDemoRecords(s.f.fake, s.f.ownerId);
        waitTask(s.f.db->restoreFromCloud(Business::fromJson(s.f.fake.business()), s.f.restoringOwner(), false));
        s.f.db->setSession(s.f.ownerId);
        s.start();
        auto router = s.makeRouter();
        registerScreens(*router);
        QWidget window;
        window.setObjectName(QStringLiteral("routeKeysWindow"));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(router->view());
        window.resize(1024, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        router->start();
        QTRY_VERIFY_WITH_TIMEOUT(router->location() == QStringLiteral("/home"), 20000);

        QStringList faults;
        QStringList walked;
        int checked = 0;
        QSet<QWidget *> shellStops; // the rail's tabs: checked once
        QElapsedTimer clock;
        clock.start();
        for (const routing::Route &route : routing::routes()) {
            if (route.path == u"/splash" || route.path == u"/mode-choice" || route.path == u"/landing" ||
                route.path == u"/login")
                continue; // the signed-out screens: their own tests walk them
            router->go(route.path);
            QTRY_VERIFY2_WITH_TIMEOUT(runningActions() == 0, qPrintable(route.path), 20000);
            QWidget *screen = router->currentScreen();
            if (!screen || walked.contains(router->location()))
                continue;
            walked << router->location();
            // What the screen reads arrives and its controls are made: the
            // walk starts at its first stop.
            const auto firstStop = [screen]() -> QWidget * {
                for (QWidget *w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain())
                    if (screen->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
                        w->isEnabled())
                        return w;
                return nullptr;
            };
            QTest::qWaitFor([&] { return firstStop() != nullptr && runningActions() == 0; }, 5000);
            QCoreApplication::processEvents();
            if (!window.isActiveWindow()) {
                QWidget *active = QApplication::activeWindow();
                window.activateWindow();
                QApplication::setActiveWindow(&window);
                QVERIFY2(QTest::qWaitForWindowActive(&window),
                         qPrintable(router->location() + QStringLiteral(": the window is not active; ") +
                                    (active ? routeKeysName(active) : QStringLiteral("none")) + QStringLiteral(" is")));
            }
            QWidget *start = firstStop();
            if (!start) {
                faults << router->location() + QStringLiteral(": no stop at all");
                continue;
            }
            start->setFocus(Qt::TabFocusReason);
            QList<QWidget *> seen;
            for (int press = 0; press < 70; ++press) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
                QWidget *stop = QApplication::focusWidget();
                if (!stop || seen.contains(stop))
                    break;
                seen << stop;
                if (!window.isAncestorOf(stop) || (!screen->isAncestorOf(stop) && shellStops.contains(stop)))
                    continue;
                if (!screen->isAncestorOf(stop))
                    shellStops.insert(stop);
                const QString where = router->location() + QStringLiteral(": ") + routeKeysName(stop);
                ++checked;
                if (!stop->property("keyboardFocus").toBool()) {
                    faults << where + QStringLiteral(" not marked as reached by the keys");
                    continue;
                }
                if (!routeKeysInView(stop))
                    faults << where + QStringLiteral(" out of view");
                if (!routeKeysIsField(stop) && !keyring::shown(stop))
                    faults << where + QStringLiteral(" shows no ring");
                if (routeKeysBoxShown(stop))
                    faults << where + QStringLiteral(" shows the style's box");
            }
        }
        qInfo("walked %lld screens, %d stops, in %lld ms", qlonglong(walked.size()), checked, qlonglong(clock.elapsed()));
        QVERIFY2(walked.size() > 20, qPrintable(walked.join(QStringLiteral(", "))));
        for (const QString &fault : std::as_const(faults))
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 stops show no ring, the style's box or lie out "
                                                             "of view (above)").arg(faults.size())));
    }
};

QTEST_MAIN(TstRouteKeys)
#include "tst_route_keys.moc"
