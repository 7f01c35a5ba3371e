#pragma once
// Stand-in until the reconnect dialog arrives; removed then.
#include <QCoro/QCoroFwd>
class QWidget;
QCoro::Task<bool> askToReconnect(QWidget *from);
