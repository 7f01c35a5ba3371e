#include "core/api/api_client.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));

    // The service's client, its network access and the trusted roots are
    // made now, before the window shows, not by the first store operation
    // that tells the service.
    ApiClient::instance().prepare();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tovra"));
    window.setMinimumSize(1024, 700);
    window.resize(1280, 800);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.setCentralWidget(new QWidget(&window));

    // Prepared at its normal size and centred first, so that leaving the
    // maximised state returns to a sensible window.
    QTimer::singleShot(0, &window, [&window] {
        window.showMaximized();
        window.raise();
        window.activateWindow();
    });
    return app.exec();
}
