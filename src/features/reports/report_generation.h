#pragma once

// Making a period report from the reports screen's choices: its figures are
// gathered and its document laid out and saved on a worker, through a store
// of its own on the file that refuses writes (readOffThread), and the preview
// opens over the screen; the interface thread only waits.

#include "core/reports/pdf_layout.h"
#include "core/reports/period_report_data.h"

#include <QCoro/QCoroFwd>

class QWidget;

struct ReportJob
{
    ReportRequest request;
    ReportType type = ReportType::salesReport;
    // A section per location with a grand total (all locations only).
    bool cascaded = false;

    QString title() const;
    // reportFilename, with "_Cascaded" for a report across locations.
    QString fileName() const;
};

// The document's bytes, made off the interface thread. Throws the read's or
// the layout's error.
QCoro::Task<QByteArray> buildReportPdf(AppDatabase &store, ReportJob job);
// The same as a laid-out document: `toPrint`, the document alone, to be
// painted on a printer; else its PDF alone (a year's report laid out holds
// tens of megabytes that a preview need not keep).
QCoro::Task<pdf::LaidOut> buildReport(AppDatabase &store, ReportJob job, bool toPrint);

// Completes when the preview is closed. Whatever fails (a store read, the
// layout, the saving) is thrown as the AppError "Failed to generate report.
// Try again.".
QCoro::Task<void> generateReport(QWidget *from, AppDatabase &store, ReportJob job);
