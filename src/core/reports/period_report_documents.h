#pragma once

// The period reports as PDF documents, laid out on the report frame
// (report_blocks.h) from the figures gathered in period_report_data.h.
// Each takes its data by value and touches neither the store nor a widget,
// so it runs on a worker; each throws when the PDF cannot be written.
//
//     const SalesReportData data = gatherSalesReport(store, request);      // interface thread
//     const QByteArray pdf = co_await onWorker([data] { return salesReportPdf(data); });
//
// Each ...Layout is the document before it is written (what ...Pdf saves),
// for the preview to keep and a printer to lay out again.

#include <QByteArray>

namespace pdf {
class Document;
}

struct CascadedReportData;
struct CashFlowData;
struct CustomerReportData;
struct ExpenseReportData;
struct PosReportData;
struct ProductionReportData;
struct ProfitLossData;
struct SalesReportData;
struct StockReportData;

QByteArray salesReportPdf(const SalesReportData &data);
pdf::Document salesReportLayout(const SalesReportData &data);
QByteArray profitLossPdf(const ProfitLossData &data);
pdf::Document profitLossLayout(const ProfitLossData &data);
QByteArray cashFlowPdf(const CashFlowData &data);
pdf::Document cashFlowLayout(const CashFlowData &data);
QByteArray stockReportPdf(const StockReportData &data);
pdf::Document stockReportLayout(const StockReportData &data);
QByteArray cascadedReportPdf(const CascadedReportData &data);
pdf::Document cascadedReportLayout(const CascadedReportData &data);
QByteArray customerReportPdf(const CustomerReportData &data);
pdf::Document customerReportLayout(const CustomerReportData &data);
QByteArray expenseReportPdf(const ExpenseReportData &data);
pdf::Document expenseReportLayout(const ExpenseReportData &data);
QByteArray productionReportPdf(const ProductionReportData &data);
pdf::Document productionReportLayout(const ProductionReportData &data);
QByteArray posReportPdf(const PosReportData &data);
pdf::Document posReportLayout(const PosReportData &data);
