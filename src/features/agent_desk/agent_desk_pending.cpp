#include "features/agent_desk/agent_desk_pages.h"

#include "core/router/router.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace agentdesk {

// Until the entry sheet exists, the desk's route.
QCoro::Task<void> openTransactionEntry(QWidget *from, SharedData &)
{
    if (Router *router = Router::of(from))
        router->push(QStringLiteral("/pos"));
    co_return;
}

} // namespace agentdesk
