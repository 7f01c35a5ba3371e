#include "core/reports/barcode_labels.h"
#include "core/reports/ean13.h"
#include "core/reports/report_blocks.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"
#include "features/inventory/inventory_pages.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

namespace inventory {

QCoro::Task<> printBarcodeLabels(QWidget *from, const ScreenArgs &, const QList<InventoryItem> &items)
{
    QPointer<QWidget> self(from);
    if (!self)
        co_return;
    if (items.isEmpty()) {
        TovraToast::show(self, QStringLiteral("No items with a barcode to print."), ToastType::Error);
        co_return;
    }
    QList<pdf::LabelItem> labels;
    labels.reserve(items.size());
    for (const InventoryItem &item : items) {
        // Labels carry EAN-13 bars: a code typed in another form (a shop's
        // own code, a 12-digit one) cannot be drawn, so say which item.
        if (!pdf::isEan13(item.barcode)) {
            TovraToast::show(self,
                             QStringLiteral("\"%1\" has the barcode %2, which is not a 13-digit EAN code, so its label "
                                            "can't be printed.")
                                 .arg(item.name, item.barcode),
                             ToastType::Error);
            co_return;
        }
        labels.append({item.name, item.barcode, item.sellingPrice});
    }
    pdf::LaidOut bytes;
    try {
        auto layout = [labels] { return pdf::layOut(pdf::barcodeLabelsLayout(labels)); };
        bytes = co_await onWorker(std::move(layout));
    } catch (...) {
        // A barcode that is no EAN-13 number, or a document that cannot be written.
        if (self)
            TovraToast::show(self, QStringLiteral("Could not generate labels."), ToastType::Error);
        co_return;
    }
    if (!self)
        co_return;
    const QString title = QStringLiteral("Barcode Labels");
    const QString file = pdf::barcodeLabelsFileName(nowLocal().toMSecsSinceEpoch());
    co_await showPdfPreview(self, bytes, title, file);
}

} // namespace inventory
