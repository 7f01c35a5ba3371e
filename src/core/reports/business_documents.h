#pragma once

// The documents addressed to a customer, a receiver of goods or an
// employee: the invoice of a sale, the proforma invoice, the receipt of a
// credit payment, the waybill, the stock movement report, the payslip and
// the payroll report.
//
// Each comes in two steps. The gathering (`invoiceDocument(store, ...)`,
// ...) reads what the document shows from the store into a plain value on
// the interface thread; the layout (`invoicePdf(document)`, ...) only reads
// that value, so it runs on a worker and returns the PDF bytes:
//
//     const bizdocs::InvoiceDocument doc = bizdocs::invoiceDocument(store, business, sale);
//     const QByteArray pdf = co_await onWorker([doc] { return bizdocs::invoicePdf(doc); });
//
// Each ...Layout is the document before it is written (what ...Pdf saves),
// for the preview to keep and a printer to lay out again.
//     if (!self) co_return;
//     // open pdf in the preview with doc.title() and doc.fileName()
//
// Texts that may be absent are held as empty text: an empty address,
// phone, note or position prints no line.
//
// Each layout takes the sheet it is laid out on (A4 upright unless asked):
// on a turned or a Letter sheet the document runs across that sheet's
// width, never a shrunk upright page.

#include "core/reports/pdf_layout.h"
#include "shared/models/employee.h"
#include "shared/utils/date_time.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class AppDatabase;
struct Business;
struct Customer;
struct CustomerPayment;
struct Payslip;
struct ProformaInvoice;
struct Sale;
struct StockMovement;
struct Waybill;

namespace bizdocs {

// File names follow "Tovra_" + kind + "_" + key (pdf::fileName), so a
// name typed by someone (an item, an employee) cannot make a file name
// that a file system refuses.


// --- invoice ----------------------------------------------------------

struct InvoiceLine
{
    QString name;
    qint64 qty = 0;
    double price = 0;
    double total = 0;
    QString description;
    QString serialNo;
    QString modelNo;
    QString specsSummary;

    // "SN: 356A · X2 · 8GB/128GB": the device details present, in that
    // order; empty for a plain line.
    QString detailsLine() const;
};

struct InvoiceDocument
{
    QString businessName;
    QString address; // the business's own, never a branch's
    QString phone;   // the owner's
    std::optional<QString> customerName;
    DateTime time;
    QList<InvoiceLine> lines;
    QString paymentType;
    double total = 0;
    double discount = 0;
    double vatAmount = 0;
    double vatRate = 0; // the business's current rate
    QString ref;
    std::optional<QString> staffName;

    // What the lines come to before the discount and VAT.
    double subtotal() const { return total + discount - vatAmount; }
    // The subtotal, discount and VAT lines show when either is above 0.
    bool showsTotalsBlock() const { return discount > 0 || vatAmount > 0; }
    QString vatLabel() const; // "VAT (7.5%)", or "VAT" at a rate of 0
    QString title() const;    // "Invoice — ₦10,750"
    QString fileName() const; // "Tovra_Invoice_" + ref
};

InvoiceDocument invoiceDocument(AppDatabase &store, const Business &business, const Sale &sale);
QByteArray invoicePdf(const InvoiceDocument &doc, const pdf::PageShape &page = {});
pdf::Document invoiceLayout(const InvoiceDocument &doc, const pdf::PageShape &page = {});

// --- proforma invoice -------------------------------------------------

struct ProformaLine
{
    QString name;
    qint64 qty = 0;
    double price = 0;
    double total = 0; // qty x price
};

struct ProformaDocument
{
    QString businessName;
    QString address;
    QString phone; // the owner's
    QString customerName;
    QString customerPhone;
    DateTime createdAt;
    DateTime validUntil;
    QString ref;
    QList<ProformaLine> lines;
    double subtotal = 0;
    double discount = 0;
    double taxRate = 0; // percent, as stored: 7.5 stays 7.5
    double taxAmount = 0;
    double total = 0;

    // "Tax (7.5%)"; the tax line shows whenever the rate is above 0.
    QString taxLabel() const;
    QString validityNote() const;
    QString title() const;    // "Proforma — " + ref
    QString fileName() const; // "Tovra_Proforma_" + ref
};

ProformaDocument proformaDocument(AppDatabase &store, const Business &business, const ProformaInvoice &proforma);
QByteArray proformaPdf(const ProformaDocument &doc, const pdf::PageShape &page = {});
pdf::Document proformaLayout(const ProformaDocument &doc, const pdf::PageShape &page = {});

// --- receipt of a credit payment --------------------------------------

struct PaymentReceiptDocument
{
    QString businessName;
    QString address;
    QString phone; // the owner's
    QString customerName;
    DateTime time;
    QString invoiceRef; // empty: a payment not tied to an invoice
    QString mode;
    double amount = 0;
    QString number; // "PAY-" and the first 8 characters of the payment's id, upper case
    QString staffName;

    QString title() const;    // "Payment Receipt"
    QString fileName() const; // "Tovra_Receipt_" + number
};

PaymentReceiptDocument paymentReceiptDocument(AppDatabase &store, const Business &business, const Customer &customer,
                                              const QString &invoiceRef, const CustomerPayment &payment);
QByteArray paymentReceiptPdf(const PaymentReceiptDocument &doc, const pdf::PageShape &page = {});
pdf::Document paymentReceiptLayout(const PaymentReceiptDocument &doc, const pdf::PageShape &page = {});

// --- waybill ----------------------------------------------------------

struct WaybillLine
{
    QString name;
    qint64 qty = 0;
    QString unit;
};

struct WaybillDocument
{
    QString businessName;
    QString address;
    QString phone; // the owner's
    DateTime time;
    QString fromName;
    QString toName;
    QList<WaybillLine> lines;
    QString note; // trimmed; empty prints no note line
    QString ref;
    std::optional<QString> staffName; // present but empty still prints "Dispatched by: "

    QString title() const;    // "Waybill — " + ref
    QString fileName() const; // "Tovra_Waybill_" + ref
};

// The waybill as stored: from its origin location (or supplier) to its
// destination, named from the store's locations ("Unknown" when a location
// is not stored), dispatched by its staff member.
WaybillDocument waybillDocument(AppDatabase &store, const Business &business, const Waybill &waybill);
QByteArray waybillPdf(const WaybillDocument &doc, const pdf::PageShape &page = {});
pdf::Document waybillLayout(const WaybillDocument &doc, const pdf::PageShape &page = {});

// --- stock movement report --------------------------------------------

struct StockMovementLine
{
    DateTime date;
    QString itemName;
    QString movement; // the kind's label
    qint64 qty = 0;   // the signed change
    QString reference;
    std::optional<QString> user;
};

// "Stocked in", "Transferred", "Adjusted", "Damaged", "Written off",
// "Sold", or the kind itself.
QString movementLabel(const QString &kind);
// The report's line of one movement ("Qty Added" as the reference of
// stock received, else its note, else "—"), with the change it made to
// the stock of the whole business (`place` none) or of that place.
StockMovementLine stockMovementLine(const StockMovement &movement, const std::optional<QString> &place);
// "+5", "-3", "0".
QString signedText(qint64 change);
// Newest first; lines of one moment keep their order.
void sortNewestFirst(QList<StockMovementLine> &lines);

struct StockMovementDocument
{
    QString businessName;
    QString address;
    QString phone; // the owner's
    QString periodLabel;
    std::optional<QString> itemName; // none: every item
    std::optional<QString> placeName; // none: every location
    std::optional<qint64> currentQty;
    std::optional<qint64> totalSold;
    std::optional<qint64> totalStockedIn;
    QList<StockMovementLine> lines; // newest first

    // The one-item report needs all three figures.
    bool isItemLedger() const { return currentQty && totalSold && totalStockedIn; }
    int itemsInvolved() const;
    // "Stock Movement Report" or "Stock Movement — " + item, then " — " + the place.
    QString heading() const;
    QString title() const;    // "Stock Movement" or "Stock Movement — " + item
    // "Tovra_StockMovement_" + item, or "All", then "_" + the place.
    QString fileName() const;
};

StockMovementDocument stockMovementDocument(AppDatabase &store, const Business &business,
                                            const QList<StockMovementLine> &lines, const QString &periodLabel,
                                            const std::optional<QString> &itemName,
                                            std::optional<qint64> currentQty = std::nullopt,
                                            std::optional<qint64> totalSold = std::nullopt,
                                            std::optional<qint64> totalStockedIn = std::nullopt);
QByteArray stockMovementPdf(const StockMovementDocument &doc, const pdf::PageShape &page = {});
pdf::Document stockMovementLayout(const StockMovementDocument &doc, const pdf::PageShape &page = {});

// --- payslip ----------------------------------------------------------

struct PayslipDocument
{
    QString businessName;
    QString address;
    QString employeeName;
    QString position;
    DateTime paidAt;
    DateTime periodStart;
    DateTime periodEnd;
    double basicSalary = 0;
    QList<PayComponent> allowances;
    double commission = 0;
    double grossPay = 0;
    QList<PayComponent> deductions;
    double tax = 0;
    double totalDeductions = 0;
    double netPay = 0;

    QString title() const;    // "Payslip — " + employee
    QString fileName() const; // "Tovra_Payslip_Ada_Obi_20250305"
};

PayslipDocument payslipDocument(const Business &business, const Payslip &payslip);
QByteArray payslipPdf(const PayslipDocument &doc, const pdf::PageShape &page = {});
pdf::Document payslipLayout(const PayslipDocument &doc, const pdf::PageShape &page = {});

// --- payroll report ---------------------------------------------------

struct PayrollLine
{
    QString employeeName;
    QString position;
    DateTime paidAt;
    double gross = 0;
    double deductions = 0;
    double netPay = 0;
    bool paid = true;
};

struct PayrollReportDocument
{
    QString businessName;
    QString address;
    QString phone; // the owner's
    QString period; // "today", "week", "month", "year" or "custom"
    QString periodLabel;
    QList<PayrollLine> lines; // newest paid first

    double totalNetPay() const;
    int pending() const;
    QString title() const;    // "Payroll Report — This Month"
    QString fileName() const; // "Tovra_Payroll_Monthly_" + today
};

// The payslips paid in the period ("today", "week", "month", "year"; any
// other period keeps none).
PayrollReportDocument payrollReportDocument(AppDatabase &store, const Business &business,
                                            const QList<Payslip> &payslips, const QString &period);
QByteArray payrollReportPdf(const PayrollReportDocument &doc, const pdf::PageShape &page = {});
pdf::Document payrollReportLayout(const PayrollReportDocument &doc, const pdf::PageShape &page = {});

} // namespace bizdocs
