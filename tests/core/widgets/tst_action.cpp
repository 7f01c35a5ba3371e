/*
 * Checks how a coroutine action started from a screen behaves: it counts as running until it ends,
 * keeps its button loading and disabled meanwhile, and turns a failure into an error toast on the
 * screen's window. A test starts an action on a Screen, may hold it at a Gate, inspects the state,
 * opens the gate and polls until the count of running actions is back to zero. That count is
 * shared by all the tests, so a test lets its action finish before the locals that the action
 * captured by reference go away.
 */
#include "core/api/api_error.h"
#include "core/theme/theme.h"
#include "shared/utils/app_error.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/tovra_toast.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Something an action waits for (a store call, a sheet), opened by the test.
class Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

ToastHost *hostOf(QWidget *window)
{
    // The host is looked for among the window's direct children only, so one nested deeper would
    // give null here.
    return window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly);
}

QString toastOf(QWidget *window)
{
    ToastHost *host = hostOf(window);
    // A window without a host gives an empty string, so a test that expects no toast need not care
    // whether a host was made.
    return host ? host->currentMessage() : QString();
}

// A window holding one screen with one button.
struct Screen
{
    QWidget window;
    // Tracked by QPointer because a test may delete the screen, which takes its child button
    // along; both pointers then read null instead of dangling. The window is declared first since
    // the screen needs it as its parent.
    QPointer<QWidget> screen = new QWidget(&window);
    QPointer<AppButton> button = new AppButton(QStringLiteral("Pay"), AppButtonVariant::primary, screen);

    Screen()
    {
        (new QVBoxLayout(&window))->addWidget(screen);
        (new QVBoxLayout(screen))->addWidget(button);
        window.resize(1024, 700);
        window.show();
    }
};

using Thrower = std::function<void()>;

} // namespace

class TestAction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        theme::apply(*qApp);
        // Long enough that a toast is still up when a test reads it.
        ToastHost::setDisplayTime(30s);
    }

    // Runs before each test function and data row, so an action left over from the one before
    // fails here rather than upsetting later counts.
    void init() { QCOMPARE(runningActions(), 0); }

    void tapsWhileRunningAreIgnored()
    {
        Screen s;
        Gate gate;
        int runs = 0;
        // Used by the click and called directly below: the direct call gets past the disabled
        // button and shows that runAction itself refuses a second start.
        const auto tap = [&] {
            runAction(
                s.screen,
                [&](QPointer<QWidget>) -> QCoro::Task<> {
                    ++runs;
                    co_await qCoro(&gate, &Gate::opened);
                },
                s.button);
        };
        QObject::connect(s.button, &QPushButton::clicked, tap);
        QTest::mouseClick(s.button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(s.button->isLoading());
        QVERIFY(!s.button->isEnabled());
        QVERIFY(actionRunning(s.screen));
        QCOMPARE(runningActions(), 1);

        QTest::mouseClick(s.button, Qt::LeftButton);   // the button ignores it
        tap();                                          // and so does the helper
        QCOMPARE(runs, 1);
        QCOMPARE(runningActions(), 1);

        emit gate.opened();
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(!s.button->isLoading());
        QVERIFY(s.button->isEnabled());
        QVERIFY(!actionRunning(s.screen));
        QCOMPARE(toastOf(&s.window), QString());

        QTest::mouseClick(s.button, Qt::LeftButton);
        QCOMPARE(runs, 2);
        emit gate.opened();
        QTRY_COMPARE(runningActions(), 0);
    }

    void screenGoneWhileWaiting()
    {
        Screen s;
        Gate gate;
        bool sawScreenGone = false;
        runAction(
            s.screen,
            [&](QPointer<QWidget> self) -> QCoro::Task<> {
                co_await qCoro(&gate, &Gate::opened);
                sawScreenGone = !self;
                // Thrown when the screen has already gone: the action must still end and be
                // counted off.
                throw AppError(QStringLiteral("Quantity must be greater than 0"));
            },
            s.button);
        delete s.screen;   // the button goes with it
        QVERIFY(s.button.isNull());
        emit gate.opened();
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(sawScreenGone);
        // No toast for a screen that is no longer there.
        QCOMPARE(toastOf(&s.window), QString());
    }

    void failuresBecomeToasts_data()
    {
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<bool>("afterWait");
        QTest::addColumn<QString>("toast");
        const Thrower appError = [] { throw AppError(QStringLiteral("Not enough stock for Milo 400g")); };
        const Thrower unreachable = [] {
            throw ApiError(ApiError::Kind::ConnectionError, QStringLiteral("connection refused"));
        };
        const Thrower refused = [] {
            throw ApiError(ApiError::Kind::BadResponse, QStringLiteral("server said no"), 500);
        };
        const Thrower badReply = [] { throw ApiReplyError(QStringLiteral("not a page")); };
        const Thrower other = [] { throw std::runtime_error("disk full"); };
        // An int is not a std::exception, so it takes a catch-all handler to turn it into a toast.
        const Thrower notAnException = [] { throw 42; };
        // Six throwers in two passes make twelve rows: the first pass throws before the coroutine
        // has waited for anything, the second after it has been suspended and resumed.
        for (const bool afterWait : {false, true}) {
            const char *when = afterWait ? "after a wait" : "at once";
            QTest::addRow("AppError %s", when) << appError << afterWait << QStringLiteral("Not enough stock for Milo 400g");
            QTest::addRow("unreachable service %s", when) << unreachable << afterWait << QStringLiteral("Failed. Try again.");
            QTest::addRow("service refusal %s", when) << refused << afterWait << QStringLiteral("Failed. Try again.");
            QTest::addRow("unreadable reply %s", when) << badReply << afterWait << QStringLiteral("Failed. Try again.");
            QTest::addRow("other error %s", when) << other << afterWait << QStringLiteral("Failed.");
            QTest::addRow("not an exception %s", when) << notAnException << afterWait << QStringLiteral("Failed.");
        }
    }

    void failuresBecomeToasts()
    {
        QFETCH(Thrower, thrower);
        QFETCH(bool, afterWait);
        QFETCH(QString, toast);
        Screen s;
        Gate gate;
        runAction(
            s.screen,
            [&](QPointer<QWidget>) -> QCoro::Task<> {
                if (afterWait)
                    co_await qCoro(&gate, &Gate::opened);
                thrower();
            },
            s.button);
        if (afterWait) {
            QCOMPARE(runningActions(), 1);
            emit gate.opened();
        }
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(toastOf(&s.window), toast);
        // The host cannot be null here: the comparison above leaves the test on a mismatch, and no
        // row expects an empty text.
        QCOMPARE(hostOf(&s.window)->currentType(), ToastType::Error);
        QVERIFY(!s.button->isLoading());
        QVERIFY(s.button->isEnabled());
        QVERIFY(!actionRunning(s.screen));
    }

    void workerRunsOffTheInterfaceThread()
    {
        Screen s;
        QThread *ranOn = nullptr;
        QThread *cameBackOn = nullptr;
        int answer = 0;
        runAction(s.screen, [&](QPointer<QWidget> self) -> QCoro::Task<> {
            const int seed = 6;
            // The seed is copied into the worker, while ranOn is written by reference from the
            // other thread; the test reads it once the action has ended.
            auto result = co_await onWorker([seed, &ranOn] {
                ranOn = QThread::currentThread();
                return seed * 7;
            });
            if (!self)
                co_return;
            cameBackOn = QThread::currentThread();
            answer = result;
        });
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(answer, 42);
        QVERIFY(ranOn && ranOn != qApp->thread());
        QCOMPARE(cameBackOn, qApp->thread());
        QCOMPARE(toastOf(&s.window), QString());
    }

    void workerErrorArrivesAsItself()
    {
        Screen s;
        runAction(s.screen, [](QPointer<QWidget>) -> QCoro::Task<> {
            // The AppError has to cross from the worker to the waiting coroutine with its type
            // kept; as some other error it would show the plain "Failed." instead of its own text.
            co_await onWorker([] { throw AppError(QStringLiteral("That PIN is not right")); });
        });
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(toastOf(&s.window), QStringLiteral("That PIN is not right"));
    }

    void callbacksNeverLetAnExceptionOut()
    {
        bool called = false;
        callSafely([&] {
            called = true;
            throw std::runtime_error("boom");
        });
        QVERIFY(called);
        // An empty callback has to be accepted too, and nothing may escape from it.
        callSafely({});
    }
};

QTEST_MAIN(TestAction)
#include "tst_action.moc"
