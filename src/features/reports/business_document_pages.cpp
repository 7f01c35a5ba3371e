/*
 * Opens business documents as PDFs in the shared preview. Most calls wrap their data lookup in a
 * gather function and hand it, with a layout function and a failure sentence, to one template.
 * That template gathers first, lays out on a worker, and then opens the preview with a callback
 * that can repeat the layout for another sheet. The proforma that arrives already laid out skips
 * the first two steps and supplies only the callback. Document, layout function and failure
 * sentence travel by value, because the callback runs long after the opening call has set them.
 */
#include "features/reports/business_document_pages.h"

#include "core/reports/business_documents.h"
#include "core/reports/report_fonts.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/report_preview.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/payslip.h"
#include "shared/models/sale.h"
#include "shared/models/waybill.h"
#include "shared/utils/app_error.h"

#include <QPointer>
#include <optional>
#include <QWidget>

namespace {

// `document` laid out on a worker on the sheet `page`; a layout that fails
// becomes `failure`.
template<typename Document, typename Layout>
QCoro::Task<pdf::LaidOut> layOutOnSheet(Document document, Layout layout, pdf::PageShape page, QString failure)
{
    // Declared outside the try block so that the result outlives it and can be returned after the
    // failure check.
    pdf::LaidOut pdf;
    bool failed = false;
    try {
        // The job captures copies, so the worker shares no local of this coroutine while it runs.
        const std::function<pdf::LaidOut()> job = [document, layout, page] { return pdf::layOut(layout(document, page)); };
        pdf = co_await bizdocs::layOutOnWorker(job);
    } catch (...) {
        // Only noted here and thrown below, so whatever went wrong on the worker leaves as one
        // AppError with the caller's sentence.
        failed = true;
    }
    if (failed)
        throw AppError(failure);
    co_return pdf;
}

// Lays `document` out on a worker and opens it in the preview over `from`,
// whose sheet choice (A4 or Letter, upright or turned) lays it out again.
// A document that cannot be gathered or laid out becomes `failure`.
// `laidOut`, when given, is called once the document is laid out and its
// PDF read, as the preview opens.
template<typename Document, typename Gather, typename Layout>
QCoro::Task<void> openBusinessDocument(QWidget *from, Gather gather, Layout layout, QString failure,
                                       std::function<void()> laidOut = {})
{
    QPointer<QWidget> self(from);
    std::optional<Document> document;
    try {
        // Runs before the first co_await. The gather functions hold references to their callers'
        // arguments, so the call must stay ahead of any suspension.
        document = gather();
    } catch (...) {
        throw AppError(failure);
    }
    const Document copy = *document;
    const pdf::LaidOut pdf = co_await layOutOnSheet(copy, layout, pdf::PageShape{}, failure);
    // The widget may have been destroyed while the worker ran. The coroutine then ends quietly,
    // without a preview and without calling `laidOut`.
    if (!self)
        co_return;
    const QString title = document->title();
    const QString fileName = document->fileName();
    // A plain lambda that passes its captures by value to the coroutine, so a running layout does
    // not depend on the lambda staying alive. The second argument is ignored: the layout is the
    // same whatever its value.
    ReportPreviewPage::Relayout relayout = [copy, layout, failure](pdf::PageShape page, bool) {
        return layOutOnSheet(copy, layout, page, failure);
    };
    co_await showPdfPreview(self, pdf, title, fileName, std::move(relayout), std::move(laidOut));
}

} // namespace

namespace bizdocs {

QCoro::Task<pdf::LaidOut> layOutOnWorker(std::function<pdf::LaidOut()> layout)
{
    // Must stay ahead of the co_await, while execution is still on the calling thread.
    pdf::loadFonts();
    co_return co_await onWorker(std::move(layout));
}

// Texts and functions go into locals before the co_await (GCC 12).

QCoro::Task<void> showInvoice(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale)
{
    const QString failure = QStringLiteral("Could not generate invoice.");
    const auto gather = [&] { return invoiceDocument(store, business, sale); };
    // The document type is spelled out because it appears in no parameter of the template and
    // cannot be deduced.
    co_await openBusinessDocument<InvoiceDocument>(from, gather, &invoiceLayout, failure);
}

QCoro::Task<void> showProforma(QWidget *from, AppDatabase &store, const Business &business,
                               const ProformaInvoice &proforma, const QString &failure)
{
    const auto gather = [&] { return proformaDocument(store, business, proforma); };
    co_await openBusinessDocument<ProformaDocument>(from, gather, &proformaLayout, failure);
}

QCoro::Task<void> showLaidOutProforma(QWidget *from, ProformaDocument document, pdf::LaidOut laid, QString title,
                                      QString fileName)
{
    const QString failure = QStringLiteral("Failed to generate proforma. Try again.");
    const auto layout = &proformaLayout;
    // Keeps its own copy of the document, so another sheet needs neither the store nor a new
    // gathering.
    ReportPreviewPage::Relayout relayout = [document, layout, failure](pdf::PageShape page, bool) {
        return layOutOnSheet(document, layout, page, failure);
    };
    co_await showPdfPreview(from, laid, title, fileName, std::move(relayout));
}

QCoro::Task<void> showPaymentReceipt(QWidget *from, AppDatabase &store, const Business &business,
                                     const Customer &customer, const QString &invoiceRef,
                                     const CustomerPayment &payment)
{
    const QString failure = QStringLiteral("Could not generate receipt.");
    const auto gather = [&] { return paymentReceiptDocument(store, business, customer, invoiceRef, payment); };
    co_await openBusinessDocument<PaymentReceiptDocument>(from, gather, &paymentReceiptLayout, failure);
}

QCoro::Task<void> showWaybill(QWidget *from, AppDatabase &store, const Business &business, const Waybill &waybill,
                              const QString &failure)
{
    const auto gather = [&] { return waybillDocument(store, business, waybill); };
    co_await openBusinessDocument<WaybillDocument>(from, gather, &waybillLayout, failure);
}

QCoro::Task<void> showStockMovementReport(QWidget *from, const StockMovementDocument &document,
                                          std::function<void()> laidOut)
{
    const QString failure = QStringLiteral("Export failed. Try again.");
    // Nothing to look up: gathering just copies the finished document, so the caller's reference
    // is not needed during the layout.
    const auto gather = [&] { return document; };
    co_await openBusinessDocument<StockMovementDocument>(from, gather, &stockMovementLayout, failure,
                                                         std::move(laidOut));
}

QCoro::Task<void> showPayslip(QWidget *from, const Business &business, const Payslip &payslip)
{
    const QString failure = QStringLiteral("Could not generate payslip.");
    const auto gather = [&] { return payslipDocument(business, payslip); };
    co_await openBusinessDocument<PayslipDocument>(from, gather, &payslipLayout, failure);
}

QCoro::Task<void> showPayrollReport(QWidget *from, AppDatabase &store, const Business &business,
                                    const QList<Payslip> &payslips, const QString &period)
{
    const QString failure = QStringLiteral("Could not generate report.");
    const auto gather = [&] { return payrollReportDocument(store, business, payslips, period); };
    co_await openBusinessDocument<PayrollReportDocument>(from, gather, &payrollReportLayout, failure);
}

} // namespace bizdocs
