/*
 * Answers a request for barcode labels with a toast and completes at once, without reading the
 * items or the screen arguments.
 */
#include "core/router/router.h"
#include "core/widgets/tovra_toast.h"
#include "features/inventory/inventory_pages.h"
#include "shared/models/inventory_item.h"

#include <QCoro/QCoroTask>

namespace inventory {

QCoro::Task<> printBarcodeLabels(QWidget *from, const ScreenArgs &, const QList<InventoryItem> &)
{
    TovraToast::show(from, QStringLiteral("Label printing is not available yet."), ToastType::Info);
    co_return;
}

} // namespace inventory
