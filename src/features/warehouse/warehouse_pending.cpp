/*
 * Shows a titled placeholder page with a back button where the stock page would open, and returns
 * once that page closes.
 */
#include "features/warehouse/warehouse_pages.h"

#include "core/router/router.h"
#include "core/widgets/placeholder_screen.h"
#include "shared/models/location.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace warehouse {

QCoro::Task<void> openWarehouseInventory(QWidget *from, SharedData &, const Location &)
{
    auto *page = new PlaceholderScreen(QObject::tr("Manage Stock"));
    page->setObjectName(QStringLiteral("warehouseStock"));
    page->setBackVisible(true);
    QPointer<PlaceholderScreen> guard(page);
    // Back answers the page, which ends the wait below; the guard is null once the page is gone.
    QObject::connect(page, &PlaceholderScreen::backRequested, page, [guard] {
        if (guard)
            Router::answer(guard);
    });
    co_await Router::openPage(from, page);
}

} // namespace warehouse
