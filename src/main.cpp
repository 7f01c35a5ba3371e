#include "core/api/api_client.h"
#include "core/api/push_sync.h"
#include "core/router/router.h"
#include "core/reports/report_fonts.h"
#include "core/storage/app_database.h"
#include "features/start/app_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QWindow>

#include <cstdio>

namespace {

// With TOVRA_QUIT_WHEN_READY set (the start-up benchmark), the process says
// "tovra ready after N ms" and ends as soon as the window shows its first
// screen and the event loop waits for input: the moment a person could use
// it.
void quitWhenReady(AppWindow &window, const QElapsedTimer &sinceStart)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &window, [&window, sinceStart] {
        const QWindow *handle = window.windowHandle();
        const bool shown = handle && handle->isExposed()
                           && (!window.router() || window.router()->currentScreen() != nullptr);
        if (!shown)
            return;
        std::printf("tovra ready after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
        std::fflush(stdout);
        QObject::disconnect(QAbstractEventDispatcher::instance(), nullptr, &window, nullptr);
        QCoreApplication::exit(0);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    prepareApplication(app);
    pdf::loadFonts();

    // The trusted roots are read on a worker from now on, while the window
    // is made, not by the first store operation that tells the service.
    ApiClient::instance().prepare();
    QCoro::waitFor(initPushSync());

    const auto window = startApplication(AppDatabase::instance());
    if (qEnvironmentVariableIsSet("TOVRA_QUIT_WHEN_READY"))
        quitWhenReady(*window, sinceStart);
    return app.exec();
}
