/*
 * Turns stored records such as sales, waybills and payslips into document values that carry their
 * own titles, file names and label texts. Each builder copies what it needs from the records, and
 * absent optional texts mostly become empty strings. The store serves only for lookups, of the
 * owner's phone and of location names, so the payslip builder does without it. The two reports,
 * stock movement and payroll, put their rows newest first and keep the incoming order of rows with
 * equal times.
 */
#include "core/reports/business_documents.h"
#include "core/reports/document_sources.h"
#include "core/reports/report_blocks.h"

#include "core/storage/app_database.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/payslip.h"
#include "shared/models/sale.h"
#include "shared/models/waybill.h"
#include "shared/utils/helpers.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

QString bizAddress(const Business &business)
{
    return business.address.value_or(QString());
}

QString dayTag(QDate day)
{
    // Year first and zero-padded, so tags have the same width and sort by date as plain text.
    return day.toString(QStringLiteral("yyyyMMdd"));
}

// The payroll report's texts of a period.
QString payrollPeriodWord(const QString &period)
{
    if (period == u"today")
        return QStringLiteral("Daily");
    if (period == u"week")
        return QStringLiteral("Weekly");
    if (period == u"month")
        return QStringLiteral("Monthly");
    if (period == u"year")
        return QStringLiteral("Yearly");
    // Any key not matched above ends here, so an unknown period reads as a custom one.
    return QStringLiteral("Custom");
}

QString payrollPeriodLabel(const QString &period)
{
    // The clock is read once, so the day, the week's start and its end in one label belong
    // together even around midnight.
    const DateTime now = nowLocal();
    const QDate today = now.date();
    if (period == u"today")
        return QStringLiteral("Date: ") + formatDate(now);
    if (period == u"week") {
        // Qt numbers the days from Monday as 1 to Sunday as 7, so the remainder is the days since
        // Sunday: a Wednesday gives 3 and goes back three days, a Sunday gives 0 and stays.
        const DateTime sunday = DateTime::fromDate(today.addDays(-(today.dayOfWeek() % 7)));
        return QStringLiteral("Week of ") + formatDate(sunday) + QStringLiteral(" — ") + formatDate(now);
    }
    // The C locale keeps the month name in English whatever the system language is.
    if (period == u"month")
        return QStringLiteral("Month: ") + QLocale::c().monthName(today.month(), QLocale::ShortFormat) +
               QLatin1Char(' ') + QString::number(today.year());
    if (period == u"year")
        return QStringLiteral("Year: ") + QString::number(today.year());
    return QStringLiteral("Custom Range");
}

} // namespace

namespace bizdocs {

// --- invoice ----------------------------------------------------------

QString InvoiceLine::detailsLine() const
{
    // Only the filled parts are joined, so no stray separator appears: serial "A1", no model and
    // specs "8GB" give "SN: A1 · 8GB". With nothing filled the result is empty.
    QStringList parts;
    if (!serialNo.isEmpty())
        parts << QStringLiteral("SN: ") + serialNo;
    if (!modelNo.isEmpty())
        parts << modelNo;
    if (!specsSummary.isEmpty())
        parts << specsSummary;
    return parts.join(QStringLiteral(" · "));
}

QString InvoiceDocument::vatLabel() const
{
    // The rate is named only when it is above zero; otherwise the plain word stands alone.
    if (vatRate > 0)
        return QStringLiteral("VAT (") + pdf::rateText(vatRate) + QStringLiteral("%)");
    return QStringLiteral("VAT");
}

QString InvoiceDocument::title() const
{
    return QStringLiteral("Invoice — ") + formatNaira(total);
}

QString InvoiceDocument::fileName() const
{
    return pdf::fileName(QStringLiteral("Invoice"), ref);
}

InvoiceDocument invoiceDocument(AppDatabase &store, const Business &business, const Sale &sale)
{
    InvoiceDocument doc;
    doc.businessName = business.name;
    doc.address = bizAddress(business);
    doc.phone = pdf::ownerPhone(store, business).value_or(QString());
    doc.customerName = sale.customerName;
    doc.time = sale.createdAt;
    for (const SaleItem &item : sale.items) {
        InvoiceLine line;
        line.name = item.name;
        line.qty = item.qty;
        line.price = item.price;
        line.total = item.total;
        // An absent value and an empty one become the same here, which lets detailsLine() test
        // with isEmpty() alone.
        line.description = item.description.value_or(QString());
        line.serialNo = item.serialNo.value_or(QString());
        line.modelNo = item.modelNo.value_or(QString());
        line.specsSummary = item.specsSummary.value_or(QString());
        doc.lines << line;
    }
    doc.paymentType = sale.type;
    // The amounts are taken as the sale recorded them; nothing is added up again from the lines.
    doc.total = sale.total;
    doc.discount = sale.discount;
    doc.vatAmount = sale.vatAmount;
    doc.vatRate = business.vatRate;
    doc.ref = sale.ref;
    doc.staffName = sale.staffName;
    return doc;
}

// --- proforma invoice -------------------------------------------------

QString ProformaDocument::taxLabel() const
{
    // Unlike the invoice's VAT label, this one has no plain form for a zero rate.
    return QStringLiteral("Tax (") + pdf::rateText(taxRate) + QStringLiteral("%)");
}

QString ProformaDocument::validityNote() const
{
    return QStringLiteral("This is a price quotation, not a demand for payment. Prices are valid until ") +
           formatDate(validUntil) + QStringLiteral(". To proceed, please contact us to confirm your order.");
}

QString ProformaDocument::title() const
{
    return QStringLiteral("Proforma — ") + ref;
}

QString ProformaDocument::fileName() const
{
    return pdf::fileName(QStringLiteral("Proforma"), ref);
}

ProformaDocument proformaDocument(AppDatabase &store, const Business &business, const ProformaInvoice &proforma)
{
    ProformaDocument doc;
    doc.businessName = business.name;
    doc.address = bizAddress(business);
    doc.phone = pdf::ownerPhone(store, business).value_or(QString());
    doc.customerName = proforma.customerName;
    doc.customerPhone = proforma.customerPhone.value_or(QString());
    doc.createdAt = proforma.createdAt;
    doc.validUntil = proforma.validUntil;
    doc.ref = proforma.ref;
    for (const ProformaItem &item : proforma.items)
        doc.lines << ProformaLine{item.name, item.qty, item.price, item.total()};
    // The subtotal, tax and total are worked out by the proforma's own methods and kept as values,
    // so the document no longer depends on the proforma after this.
    doc.subtotal = proforma.subtotal();
    doc.discount = proforma.discount;
    doc.taxRate = proforma.taxRate;
    doc.taxAmount = proforma.taxAmount();
    doc.total = proforma.total();
    return doc;
}

// --- receipt of a credit payment --------------------------------------

QString PaymentReceiptDocument::title() const
{
    return QStringLiteral("Payment Receipt");
}

QString PaymentReceiptDocument::fileName() const
{
    return pdf::fileName(QStringLiteral("Receipt"), number);
}

PaymentReceiptDocument paymentReceiptDocument(AppDatabase &store, const Business &business, const Customer &customer,
                                              const QString &invoiceRef, const CustomerPayment &payment)
{
    PaymentReceiptDocument doc;
    doc.businessName = business.name;
    doc.address = bizAddress(business);
    doc.phone = pdf::ownerPhone(store, business).value_or(QString());
    doc.customerName = customer.name;
    doc.time = payment.createdAt;
    doc.invoiceRef = invoiceRef;
    doc.mode = payment.mode;
    doc.amount = payment.amount;
    // The receipt number comes from the start of the payment's id: an id beginning "3fa85f64-"
    // gives "PAY-3FA85F64", and an id shorter than eight characters is used whole. The same
    // payment therefore gets the same number each time, and fileName() uses it as its key.
    doc.number = QStringLiteral("PAY-") + payment.id.left(8).toUpper();
    doc.staffName = payment.staffName.value_or(QString());
    return doc;
}

// --- waybill ----------------------------------------------------------

QString WaybillDocument::title() const
{
    return QStringLiteral("Waybill — ") + ref;
}

QString WaybillDocument::fileName() const
{
    return pdf::fileName(QStringLiteral("Waybill"), ref);
}

WaybillDocument waybillDocument(AppDatabase &store, const Business &business, const Waybill &waybill)
{
    // An absent id skips the store and an id the store does not find yields no location; both read
    // "Unknown", so the document has a name to show in either case.
    const auto locationName = [&store](const std::optional<QString> &id) {
        const std::optional<Location> location = id ? store.getLocationById(*id) : std::nullopt;
        return location ? location->name : QStringLiteral("Unknown");
    };
    WaybillDocument doc;
    doc.businessName = business.name;
    doc.address = bizAddress(business);
    doc.phone = pdf::ownerPhone(store, business).value_or(QString());
    doc.time = waybill.createdAt;
    // A source location wins over a supplier's name. The supplier is used only when no location is
    // set and the name is more than blanks; with neither, locationName() answers "Unknown".
    if (waybill.fromLocationId || waybill.fromSupplierName.trimmed().isEmpty())
        doc.fromName = locationName(waybill.fromLocationId);
    else
        doc.fromName = waybill.fromSupplierName.trimmed();
    doc.toName = locationName(waybill.toLocationId);
    for (const WaybillItem &item : waybill.items)
        doc.lines << WaybillLine{item.name, item.qty, item.unit};
    // A note of blanks only becomes empty, so it can be treated like no note.
    doc.note = waybill.note.trimmed();
    doc.ref = waybill.ref;
    doc.staffName = waybill.staffName;
    return doc;
}

// --- stock movement report --------------------------------------------

QString movementLabel(const QString &kind)
{
    if (kind == u"received")
        return QStringLiteral("Stocked in");
    if (kind == u"transferred")
        return QStringLiteral("Transferred");
    if (kind == u"adjusted")
        return QStringLiteral("Adjusted");
    if (kind == u"damaged")
        return QStringLiteral("Damaged");
    if (kind == u"written_off")
        return QStringLiteral("Written off");
    if (kind == u"sold")
        return QStringLiteral("Sold");
    // A kind without a label of its own is shown as stored rather than hidden.
    return kind;
}

StockMovementLine stockMovementLine(const StockMovement &movement, const std::optional<QString> &place)
{
    StockMovementLine line;
    line.date = movement.createdAt;
    line.itemName = movement.itemName;
    line.movement = movementLabel(movement.kind);
    line.qty = movement.change(place);
    // Received rows get this fixed text even when the movement has a note; the other kinds show
    // their note, or a dash when it is empty.
    if (movement.kind == u"received")
        line.reference = QStringLiteral("Qty Added");
    else if (!movement.note.isEmpty())
        line.reference = movement.note;
    else
        line.reference = QStringLiteral("—");
    line.user = movement.staffName;
    return line;
}

QString signedText(qint64 change)
{
    // QString::number() writes the minus itself, so only an increase needs a sign added: 5 gives
    // "+5", 0 gives "0" and -3 gives "-3".
    return change > 0 ? QStringLiteral("+") + QString::number(change) : QString::number(change);
}

void sortNewestFirst(QList<StockMovementLine> &lines)
{
    // The log's reads come newest first already: nothing to move then.
    const auto newer = [](const StockMovementLine &a, const StockMovementLine &b) { return a.date > b.date; };
    // The comparison is strict, so rows with equal dates count as sorted, and the stable sort
    // leaves them in their incoming order. A plain sort could shuffle movements logged at the same
    // moment.
    if (!std::is_sorted(lines.cbegin(), lines.cend(), newer))
        std::stable_sort(lines.begin(), lines.end(), newer);
}

int StockMovementDocument::itemsInvolved() const
{
    // The set keeps each name once: five rows over two names give 2.
    QSet<QString> names;
    for (const StockMovementLine &line : lines)
        names.insert(line.itemName);
    return int(names.size());
}

QString StockMovementDocument::heading() const
{
    // Item and place are added independently: item "Rice" at place "Shop" gives "Stock Movement —
    // Rice — Shop", and the place alone gives "Stock Movement Report — Shop".
    const QString heading = itemName ? QStringLiteral("Stock Movement — ") + *itemName
                                     : QStringLiteral("Stock Movement Report");
    return placeName ? heading + QStringLiteral(" — ") + *placeName : heading;
}

QString StockMovementDocument::title() const
{
    return itemName ? QStringLiteral("Stock Movement — ") + *itemName : QStringLiteral("Stock Movement");
}

QString StockMovementDocument::fileName() const
{
    const QString key = itemName.value_or(QStringLiteral("All"));
    // The place goes into the key so that reports of one item for two places differ: "Rice_Shop"
    // against "Rice", or "All_Shop" when no item is chosen.
    return pdf::fileName(QStringLiteral("StockMovement"), placeName ? key + QLatin1Char('_') + *placeName : key);
}

// The caller chooses the rows and supplies the totals. The optional figures pass through as given,
// unset ones staying unset, and are not checked against the rows.
StockMovementDocument stockMovementDocument(AppDatabase &store, const Business &business,
                                            const QList<StockMovementLine> &lines, const QString &periodLabel,
                                            const std::optional<QString> &itemName, std::optional<qint64> currentQty,
                                            std::optional<qint64> totalSold, std::optional<qint64> totalStockedIn)
{
    StockMovementDocument doc;
    doc.businessName = business.name;
    doc.address = bizAddress(business);
    doc.phone = pdf::ownerPhone(store, business).value_or(QString());
    doc.periodLabel = periodLabel;
    doc.itemName = itemName;
    doc.currentQty = currentQty;
    doc.totalSold = totalSold;
    doc.totalStockedIn = totalStockedIn;
    doc.lines = lines;
    // Sorts the document's own list; the caller's list is const and keeps its order.
    sortNewestFirst(doc.lines);
    return doc;
}

// --- payslip ----------------------------------------------------------

QString PayslipDocument::title() const
{
    return QStringLiteral("Payslip — ") + employeeName;
}

QString PayslipDocument::fileName() const
{
    // Works on a copy, so employeeName and the title keep their spaces. Only the plain space is
    // replaced; other characters go on to pdf::fileName() as they are.
    QString name = employeeName;
    for (QChar &c : name)
        if (c == QLatin1Char(' '))
            c = QLatin1Char('_');
    return pdf::fileName(QStringLiteral("Payslip"), name + QLatin1Char('_') + dayTag(paidAt.date()));
}

PayslipDocument payslipDocument(const Business &business, const Payslip &payslip)
{
    PayslipDocument doc;
    doc.businessName = business.name;
    doc.address = bizAddress(business);
    doc.employeeName = payslip.employeeName;
    doc.position = payslip.position;
    doc.paidAt = payslip.paidAt;
    doc.periodStart = payslip.periodStart;
    doc.periodEnd = payslip.periodEnd;
    // Gross pay, deductions and net pay come from the payslip as stored. None is derived from the
    // others here, so the document shows the figures the payslip holds.
    doc.basicSalary = payslip.basicSalary;
    doc.allowances = payslip.allowances;
    doc.commission = payslip.commissionEarned;
    doc.grossPay = payslip.grossPay;
    doc.deductions = payslip.deductions;
    doc.tax = payslip.taxAmount;
    doc.totalDeductions = payslip.totalDeductions;
    doc.netPay = payslip.netPay;
    return doc;
}

// --- payroll report ---------------------------------------------------

double PayrollReportDocument::totalNetPay() const
{
    // Adds up the lines whether paid or not, so the pending ones are part of the total; without
    // lines it is 0.
    double sum = 0;
    for (const PayrollLine &line : lines)
        sum += line.netPay;
    return sum;
}

int PayrollReportDocument::pending() const
{
    return int(std::count_if(lines.begin(), lines.end(), [](const PayrollLine &line) { return !line.paid; }));
}

QString PayrollReportDocument::title() const
{
    QString when = QStringLiteral("Custom Range");
    if (period == u"today")
        when = QStringLiteral("Today");
    else if (period == u"week")
        when = QStringLiteral("This Week");
    else if (period == u"month")
        when = QStringLiteral("This Month");
    else if (period == u"year")
        when = QStringLiteral("This Year");
    return QStringLiteral("Payroll Report — ") + when;
}

QString PayrollReportDocument::fileName() const
{
    // The day is the one on which the name is asked for, not a date of the period, so a monthly
    // report made on two different days gets two different keys.
    return pdf::fileName(QStringLiteral("Payroll"), payrollPeriodWord(period) + QLatin1Char('_') + dayTag(nowLocal().date()));
}

PayrollReportDocument payrollReportDocument(AppDatabase &store, const Business &business,
                                            const QList<Payslip> &payslips, const QString &period)
{
    PayrollReportDocument doc;
    doc.businessName = business.name;
    doc.address = bizAddress(business);
    doc.phone = pdf::ownerPhone(store, business).value_or(QString());
    doc.period = period;
    // The label is fixed when the document is built, while fileName() reads the clock at each
    // call.
    doc.periodLabel = payrollPeriodLabel(period);
    // Slips are chosen by their pay time. Those outside the period never become lines, so
    // totalNetPay() and pending() cover the chosen period only.
    for (const Payslip &slip : payslips)
        if (isInPeriod(slip.paidAt, period))
            doc.lines << PayrollLine{slip.employeeName, slip.position, slip.paidAt, slip.grossPay,
                                     slip.totalDeductions, slip.netPay, slip.paid};
    // Latest payment first; slips paid at the same moment stay in the order in which they were
    // given.
    std::stable_sort(doc.lines.begin(), doc.lines.end(),
                     [](const PayrollLine &a, const PayrollLine &b) { return a.paidAt > b.paidAt; });
    return doc;
}

} // namespace bizdocs
