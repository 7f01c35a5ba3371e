// The yardstick of the start-up benchmark: a bare Qt window, started the
// same way as Tovra (a QApplication, one window shown maximised from the
// event loop), that says "bare ready after N ms" and ends once it is
// exposed and the event loop waits for input.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1280, 800);
    QTimer::singleShot(0, &window, [&window] { window.showMaximized(); });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &window,
                     [&window, &sinceStart] {
                         const QWindow *handle = window.windowHandle();
                         if (!handle || !handle->isExposed())
                             return;
                         std::printf("bare ready after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
                         std::fflush(stdout);
                         QObject::disconnect(QAbstractEventDispatcher::instance(), nullptr, &window, nullptr);
                         QCoreApplication::exit(0);
                     });
    return app.exec();
}
