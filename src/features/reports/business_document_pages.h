#pragma once

// Opening the customer, transfer and payroll documents in the one preview:
// each call gathers what its document shows on the interface thread, lays
// it out on a worker and shows the PDF over `from`, completing when the
// preview is closed. Call them from an action (runAction): a document that
// cannot be made throws AppError with the caller's sentence ("Could not
// generate invoice."), which the action shows as its toast.
//
//     runAction(this, [this, waybill](QPointer<QWidget>) -> QCoro::Task<> {
//         co_await bizdocs::showWaybill(this, m_data.store(), *business, waybill);
//     });

#include "core/reports/pdf_layout.h"

#include <QByteArray>
#include <QCoro/QCoroFwd>
#include <QList>
#include <QString>

#include <functional>

class AppDatabase;
class QWidget;
struct Business;
struct Customer;
struct CustomerPayment;
struct Payslip;
struct ProformaInvoice;
struct Sale;
struct Waybill;

namespace bizdocs {

struct ProformaDocument;
struct StockMovementDocument;

// Runs a document's layout on a worker and returns its PDF with the
// document. The documents' font is registered first, here on the interface
// thread: a worker must not be the first to register it.
QCoro::Task<pdf::LaidOut> layOutOnWorker(std::function<pdf::LaidOut()> layout);

// "Invoice — ₦10,750", "Tovra_Invoice_" + ref.
QCoro::Task<void> showInvoice(QWidget *from, AppDatabase &store, const Business &business, const Sale &sale);
// "Proforma — " + ref, "Tovra_Proforma_" + ref.
QCoro::Task<void> showProforma(QWidget *from, AppDatabase &store, const Business &business,
                               const ProformaInvoice &proforma,
                               const QString &failure = QStringLiteral("Failed to generate proforma. Try again."));
// `document` laid out already as `laid` (on an upright A4 sheet) in the
// preview, titled `title` and saved as `fileName`; the preview's sheet
// choice lays it out again.
QCoro::Task<void> showLaidOutProforma(QWidget *from, ProformaDocument document, pdf::LaidOut laid, QString title,
                                      QString fileName);
// "Payment Receipt", "Tovra_Receipt_PAY-" + the payment id's first 8 characters.
QCoro::Task<void> showPaymentReceipt(QWidget *from, AppDatabase &store, const Business &business,
                                     const Customer &customer, const QString &invoiceRef,
                                     const CustomerPayment &payment);
// "Waybill — " + ref, "Tovra_Waybill_" + ref: the stored waybill from its
// origin to its destination. The transfer sheet, the dispatch and the
// waybill list each pass their own failure sentence.
QCoro::Task<void> showWaybill(QWidget *from, AppDatabase &store, const Business &business, const Waybill &waybill,
                              const QString &failure = QStringLiteral("Could not generate waybill."));
// "Stock Movement" (or " — " + item), "Tovra_StockMovement_" + item or "All";
// `laidOut`, when given, is called once the document is laid out and its
// PDF read, as the preview opens.
QCoro::Task<void> showStockMovementReport(QWidget *from, const StockMovementDocument &document,
                                          std::function<void()> laidOut = {});
// "Payslip — " + employee, "Tovra_Payslip_<name>_<yyyymmdd>".
QCoro::Task<void> showPayslip(QWidget *from, const Business &business, const Payslip &payslip);
// "Payroll Report — This Month", "Tovra_Payroll_Monthly_<today>"; the
// payslips paid in the period ("today", "week", "month", "year").
QCoro::Task<void> showPayrollReport(QWidget *from, AppDatabase &store, const Business &business,
                                    const QList<Payslip> &payslips, const QString &period);

} // namespace bizdocs
