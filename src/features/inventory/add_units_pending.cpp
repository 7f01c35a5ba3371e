/*
 * Opens a placeholder page titled "Add Units" and completes when openPage() does; the screen
 * arguments and the item id are not used.
 */
#include "core/router/router.h"

#include <QCoro/QCoroTask>
#include "core/widgets/placeholder_screen.h"
#include "features/inventory/stock_sheets.h"

#include <QPointer>

namespace inventory {

QCoro::Task<> openAddUnits(QWidget *from, const ScreenArgs &, QString)
{
    auto *page = new PlaceholderScreen(QStringLiteral("Add Units"));
    page->setObjectName(QStringLiteral("addUnitsPage"));
    page->setBackVisible(true);
    QPointer<PlaceholderScreen> guard(page);
    // The guard turns null if the page is destroyed.
    QObject::connect(page, &PlaceholderScreen::backRequested, page, [guard] {
        if (guard)
            Router::answer(guard);
    });
    co_await Router::openPage(from, page);
}

} // namespace inventory
