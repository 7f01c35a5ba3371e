// Stand-in until the sign-in's off-thread check arrives; removed then.
#include "core/storage/app_database.h"
#include <QCoro/QCoroTask>
QCoro::Task<bool> AppDatabase::verifyUserPinOffThread(QString id, QString pin)
{
    co_return verifyUserPin(id, pin);
}
