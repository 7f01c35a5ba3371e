// Stand-in until the reconnect dialog arrives; removed then.
#include "shared/widgets/reconnect_dialog.h"
#include <QCoro/QCoroTask>
QCoro::Task<bool> askToReconnect(QWidget *) { co_return false; }
