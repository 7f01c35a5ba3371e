#pragma once

// The agent desk pages other screens open.

#include <QCoro/QCoroFwd>

class QWidget;
class SharedData;

namespace agentdesk {

// The agent transaction entry sheet over the screen holding `from`;
// returns when it closes (the sheet refreshes the shared lists itself).
QCoro::Task<void> openTransactionEntry(QWidget *from, SharedData &data);

} // namespace agentdesk
