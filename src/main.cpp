#include "core/api/api_client.h"
#include "core/api/push_sync.h"
#include "core/reports/report_fonts.h"
#include "core/storage/app_database.h"
#include "features/start/app_window.h"

#include <QApplication>
#include <QCoro/QCoroTask>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    prepareApplication(app);
    pdf::loadFonts();

    // The trusted roots are read on a worker from now on, while the window
    // is made, not by the first store operation that tells the service.
    ApiClient::instance().prepare();
    QCoro::waitFor(initPushSync());

    const auto window = startApplication(AppDatabase::instance());
    return app.exec();
}
