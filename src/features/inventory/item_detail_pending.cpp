/*
 * Tells the user in a toast that the item's details are not available yet, then completes at once
 * without opening a sheet.
 */
#include "core/router/router.h"
#include "core/widgets/tovra_toast.h"
#include "features/inventory/inventory_pages.h"
#include "shared/models/inventory_item.h"

#include <QCoro/QCoroTask>

namespace inventory {

QCoro::Task<> openItemDetail(QWidget *from, const ScreenArgs &, const InventoryItem &item)
{
    TovraToast::show(from, QStringLiteral("%1: details are not available yet.").arg(item.name), ToastType::Info);
    co_return;
}

} // namespace inventory
