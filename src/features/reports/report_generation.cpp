#include "features/reports/report_generation.h"

#include "core/storage/app_database.h"
#include "core/widgets/report_preview.h"
#include "shared/utils/app_error.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>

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

QString reportSummaryText(AppDatabase &store, const ReportJob &job)
{
    const ReportRequest &r = job.request;
    ReportHeader header;
    if (job.cascaded) {
        switch (job.type) {
        case ReportType::salesReport:
            header = gatherCascadedSales(store, r).header;
            break;
        case ReportType::profitLoss:
            header = gatherCascadedProfitLoss(store, r).header;
            break;
        case ReportType::cashFlow:
            header = gatherCascadedCashFlow(store, r).header;
            break;
        default:
            header = gatherCascadedStock(store, r).header;
            break;
        }
    } else {
        switch (job.type) {
        case ReportType::salesReport:
            header = gatherSalesReport(store, r).header;
            break;
        case ReportType::profitLoss:
            header = gatherProfitLoss(store, r).header;
            break;
        case ReportType::cashFlow:
            header = gatherCashFlow(store, r).header;
            break;
        case ReportType::customerReport:
            header = gatherCustomerReport(store, r).header;
            break;
        case ReportType::stockReport:
            header = gatherStockReport(store, r).header;
            break;
        case ReportType::expenseReport:
            header = gatherExpenseReport(store, r).header;
            break;
        case ReportType::productionReport:
            header = gatherProductionReport(store, r).header;
            break;
        case ReportType::posReport:
            header = gatherPosReport(store, r).header;
            break;
        }
    }
    return header.title + QLatin1Char('\n') + header.periodText;
}

} // namespace

QCoro::Task<void> generateReport(QWidget *from, AppDatabase &store, ReportJob job)
{
    QPointer<QWidget> self(from);
    const QString title = job.title();
    const QString fileName = job.fileName();
    QString text;
    try {
        text = reportSummaryText(store, job);
    } catch (const std::exception &) {
        throw AppError(QStringLiteral("Failed to generate report. Try again."));
    }
    if (!self)
        co_return;
    co_await showReportPreview(from, title, fileName, text);
}
