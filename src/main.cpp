#include "core/api/api_client.h"
#include "core/api/push_sync.h"
#include "core/storage/app_database.h"
#include "features/start/app_window.h"

#include <QApplication>
#include <QCoro/QCoroTask>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    prepareApplication(app);

    // The service's client, its network access and the trusted roots are
    // made now, before the window shows, not by the first store operation
    // that tells the service.
    ApiClient::instance().prepare();
    QCoro::waitFor(initPushSync());

    const auto window = startApplication(AppDatabase::instance());
    return app.exec();
}
