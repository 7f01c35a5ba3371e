#include "features/reports/report_generation.h"

#include "core/reports/period_report_documents.h"
#include "core/storage/app_database.h"
#include "core/storage/store_reader.h"
#include "core/widgets/report_preview.h"
#include "shared/utils/app_error.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

QString ReportJob::title() const
{
    return reportPreviewTitle(type, request.period, request.rangeInUse(), cascaded);
}

QString ReportJob::fileName() const
{
    return reportFilename(type, request.period, request.rangeInUse())
           + (cascaded ? QStringLiteral("_Cascaded") : QString());
}

namespace {

// Reads the report's figures now (on the reader's worker) and answers the
// layout of its document, which owns a copy of them.
std::function<pdf::Document()> gatherReportLayout(AppDatabase &store, const ReportJob &job)
{
    const ReportRequest &r = job.request;
    if (job.cascaded) {
        CascadedReportData data;
        switch (job.type) {
        case ReportType::profitLoss:
            data = gatherCascadedProfitLoss(store, r);
            break;
        case ReportType::cashFlow:
            data = gatherCascadedCashFlow(store, r);
            break;
        case ReportType::stockReport:
            data = gatherCascadedStock(store, r);
            break;
        default:
            data = gatherCascadedSales(store, r);
            break;
        }
        return [data] { return cascadedReportLayout(data); };
    }
    switch (job.type) {
    case ReportType::salesReport:
        return [data = gatherSalesReport(store, r)] { return salesReportLayout(data); };
    case ReportType::profitLoss:
        return [data = gatherProfitLoss(store, r)] { return profitLossLayout(data); };
    case ReportType::cashFlow:
        return [data = gatherCashFlow(store, r)] { return cashFlowLayout(data); };
    case ReportType::customerReport:
        return [data = gatherCustomerReport(store, r)] { return customerReportLayout(data); };
    case ReportType::stockReport:
        return [data = gatherStockReport(store, r)] { return stockReportLayout(data); };
    case ReportType::expenseReport:
        return [data = gatherExpenseReport(store, r)] { return expenseReportLayout(data); };
    case ReportType::productionReport:
        return [data = gatherProductionReport(store, r)] { return productionReportLayout(data); };
    case ReportType::posReport:
        break;
    }
    return [data = gatherPosReport(store, r)] { return posReportLayout(data); };
}

} // namespace

QCoro::Task<pdf::LaidOut> buildReport(AppDatabase &store, ReportJob job, bool toPrint)
{
    // Read and laid out on the reader's worker: the records read are freed
    // once the figures are taken, and the figures once the document is
    // written, all on that thread, which then hands the memory back.
    auto laid = std::make_shared<pdf::LaidOut>();
    std::function<void(AppDatabase &)> make = [laid, job, toPrint](AppDatabase &reader) {
        const std::function<pdf::Document()> layout = gatherReportLayout(reader, job);
        if (toPrint)
            laid->document = std::make_shared<const pdf::Document>(layout());
        else
            laid->pdf = layout().save();
    };
    co_await readOffThread(store, std::move(make));
    co_return std::move(*laid);
}

QCoro::Task<QByteArray> buildReportPdf(AppDatabase &store, ReportJob job)
{
    const pdf::LaidOut laid = co_await buildReport(store, std::move(job), false);
    co_return laid.pdf;
}

namespace {

// The report laid out again (its own frame: the preview may go meanwhile).
QCoro::Task<pdf::LaidOut> reportPdfOnSheet(AppDatabase &store, ReportJob job, bool toPrint)
{
    pdf::LaidOut bytes;
    try {
        bytes = co_await buildReport(store, std::move(job), toPrint);
    } catch (const std::exception &) {
        throw AppError(QStringLiteral("Failed to generate report. Try again."));
    }
    co_return bytes;
}

} // namespace

QCoro::Task<void> generateReport(QWidget *from, AppDatabase &store, ReportJob job)
{
    QPointer<QWidget> self(from);
    const QString title = job.title();
    const QString fileName = job.fileName();
    pdf::LaidOut pdf;
    try {
        pdf = co_await buildReport(store, job, false);
    } catch (const std::exception &) {
        throw AppError(QStringLiteral("Failed to generate report. Try again."));
    }
    if (!self)
        co_return;
    // The preview's sheet choice lays the report out again on that sheet.
    // A print lays it out again from the store, on the sheet shown.
    ReportPreviewPage::Relayout relayout = [store = &store, job](pdf::PageShape shape, bool toPrint) {
        ReportJob turned = job;
        turned.request.page = shape;
        return reportPdfOnSheet(*store, std::move(turned), toPrint);
    };
    co_await showPdfPreview(from, pdf, title, fileName, std::move(relayout));
}
