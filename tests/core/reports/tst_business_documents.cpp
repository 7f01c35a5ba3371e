/*
 * Builds each kind of business document from sample records and checks it twice: first as a plain
 * value with its texts and sums, then as a finished PDF read back by other tools. The path is the
 * same throughout: seedBusiness fills a fresh store, a helper makes the sale, quotation, payslip
 * or movement, a bizdocs builder gathers it into a document value, and the matching Pdf function
 * turns that into bytes. The expected texts in the tables are worked out from the helpers' fixed
 * figures, so a changed sample means changed rows. Documents that depend on today's date need
 * fixClock before they are built, and cleanup clears that clock afterwards.
 */
#include "core/reports/business_documents.h"
#include "core/reports/pdf_layout.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/payslip.h"
#include "shared/models/sale.h"
#include "shared/models/waybill.h"
#include "support/record_rows.h"
#include "support/store_fixture.h"

#include "pdf_read.h"

#include <QRegularExpression>

#include <QTest>

namespace {

// Joins the business to its owner's account: the business carries this id and the stored user has
// it, which is how a document arrives at the owner's phone.
const QString kOwnerId = QStringLiteral("owner-1");
// Differs from the Ikeja branch's own number, so a test can tell whose phone was printed.
const QString kOwnerPhone = QStringLiteral("08031112222");

// The business of the documents, its owner's account stored, and two
// branches: one with its own address and phone, one with neither.
Business seedBusiness(StoreFixture &f, bool ownerStored = true)
{
    // The same value is saved and returned. Tests hand the returned one to the builders and may
    // alter a copy of it without touching the stored row.
    Business b;
    b.id = f.bizId;
    b.name = QStringLiteral("Ada Stores");
    b.type = QStringLiteral("devices");
    // Set even when ownerStored is false. The business then names an owner whose account is not in
    // the store, the case ownerNotStoredLeavesThePhoneOut needs.
    b.ownerUserId = kOwnerId;
    b.address = QStringLiteral("12 Marina, Lagos");
    b.vatEnabled = true;
    // Gives the rate in the invoice's VAT label and nothing more here: the amount of VAT is stored
    // on the sale, and a proforma carries a rate of its own.
    b.vatRate = 7.5;
    b.createdAt = at("2025-01-01T08:00:00.000");
    b.updatedAt = b.createdAt;
    f.db->saveBusiness(b);
    if (ownerStored) {
        AppUser owner;
        owner.id = kOwnerId;
        owner.bizId = f.bizId;
        owner.name = QStringLiteral("Ada Obi");
        owner.phone = kOwnerPhone;
        owner.role = UserRole::owner;
        owner.createdAt = b.createdAt;
        f.db->saveUser(owner);
    }
    // The entries must share one tuple type for the braced list to compile, so the warehouse
    // passes empty QStrings where it has no address or phone.
    for (const auto &[id, name, address, phone] :
         {std::tuple{QStringLiteral("br-ikeja"), QStringLiteral("Ikeja Branch"), QStringLiteral("4 Allen Ave"),
                     QStringLiteral("0709999")},
          std::tuple{QStringLiteral("wh-apapa"), QStringLiteral("Apapa Warehouse"), QString(), QString()}}) {
        Location l;
        l.id = id;
        l.bizId = f.bizId;
        l.name = name;
        // Empty values are not assigned, so the warehouse row keeps the state a new Location
        // starts with instead of being given an empty text.
        if (!address.isEmpty())
            l.address = address;
        if (!phone.isEmpty())
            l.phone = phone;
        l.createdAt = b.createdAt;
        l.updatedAt = b.createdAt;
        f.db->upsertLocation(l);
    }
    return b;
}

// A sale line whose total always agrees with its quantity and price. The id comes from the name,
// so two lines of the same name would share an id.
SaleItem saleLine(const QString &name, qint64 qty, double price)
{
    SaleItem line;
    line.id = QStringLiteral("item-") + name;
    line.name = name;
    line.qty = qty;
    line.price = price;
    // The quantity is a 64-bit integer and is turned into a double before multiplying, for example
    // 2 x 4500 = 9000.
    line.total = double(qty) * price;
    return line;
}

// Two phones with their details and a case, 10,000 less 500 discount plus
// 712.5 VAT, sold at the Ikeja branch.
Sale discountedSale()
{
    Sale sale;
    sale.id = QStringLiteral("sale-1");
    sale.ref = QStringLiteral("QV12345678ABC");
    // 2 x 4500 = 9000, and the case adds 1 x 1000, which makes the subtotal of 10,000 that the
    // invoice tests expect.
    SaleItem phone = saleLine(QStringLiteral("Tecno Spark"), 2, 4500);
    phone.serialNo = QStringLiteral("356A");
    phone.modelNo = QStringLiteral("X2");
    phone.specsSummary = QStringLiteral("8GB/128GB");
    phone.description = QStringLiteral("Blue, boxed");
    // The case carries no serial, model or specs, so the sample also covers a line whose details
    // text is empty.
    sale.items = {phone, saleLine(QStringLiteral("Phone Case"), 1, 1000)};
    sale.discount = 500;
    // 7.5 % of the discounted amount: (10,000 - 500) x 0.075 = 712.5. It is stored as an amount,
    // so changing the business's rate later does not change it.
    sale.vatAmount = 712.5;
    // Comes to 10,212.5. The half is deliberate material for the printed figures, which show whole
    // amounts: 10,213 for the total and 713 for the VAT.
    sale.total = 10000 - 500 + 712.5;
    sale.type = PaymentMode::transfer;
    sale.customerName = QStringLiteral("Chidi Eze");
    // The branch with its own address and phone. The read-back table checks that neither of them,
    // nor the branch's name, reaches the invoice.
    sale.locationId = QStringLiteral("br-ikeja");
    sale.staffName = QStringLiteral("Bola");
    sale.createdAt = at("2025-03-05T14:07:00.000");
    return sale;
}

// A quotation whose lines are fixed, so rate and discount alone decide the result. The total is
// not stored here; the builder has to work it out from the lines.
ProformaInvoice quotation(double taxRate, double discount)
{
    ProformaInvoice p;
    p.id = QStringLiteral("pf-1");
    p.ref = QStringLiteral("QV-PF-001");
    p.customerName = QStringLiteral("Kemi Ade");
    p.items = {ProformaItem{QStringLiteral("Rice 50kg"), 3, 40000}, ProformaItem{QStringLiteral("Oil 5L"), 2, 9500}};
    p.discount = discount;
    p.taxRate = taxRate;
    p.createdAt = at("2025-03-05T09:00:00.000");
    // The last day of validity, at midnight. Both the "Valid until" line and the closing note are
    // expected to print it as 12 Mar 2025.
    p.validUntil = at("2025-03-12T00:00:00.000");
    return p;
}

// A payslip with fixed earnings and deductions. The net pay is taken as given and not worked out,
// so the figures add up only when 95725 is passed; other values serve tests that look at order,
// period or sign.
Payslip payslip(const QString &name, const char *paidAt, double net, bool paid = true)
{
    Payslip s;
    s.id = QStringLiteral("ps-") + name;
    s.employeeName = name;
    s.position = QStringLiteral("Cashier");
    s.periodStart = at("2025-02-01T00:00:00.000");
    s.periodEnd = at("2025-02-28T00:00:00.000");
    s.basicSalary = 80000;
    s.allowances = {PayComponent{QStringLiteral("Transport"), 10000}, PayComponent{QStringLiteral("Housing"), 15000}};
    s.commissionEarned = 2500;
    // 80000 basic + 10000 transport + 15000 housing + 2500 commission = 107500. Stored as a figure
    // of its own, so it stays the same when a test clears the allowances.
    s.grossPay = 107500;
    s.deductions = {PayComponent{QStringLiteral("Pension"), 6400}};
    s.taxAmount = 5375;
    // 6400 pension + 5375 tax = 11775, and 107500 - 11775 = 95725 is the net pay that matches.
    s.totalDeductions = 11775;
    s.netPay = net;
    s.paid = paid;
    // Set for unpaid slips too. The payroll report sorts and selects by this date, so a pending
    // slip needs one to appear in a period.
    s.paidAt = at(paidAt);
    s.createdAt = s.paidAt;
    return s;
}

// A movement of one fixed item. The kind stays a text, so a test can also pass one the report has
// no label for.
StockMovement movement(const QString &kind, int qty, const QString &note = {}, const char *when = "2025-03-01T10:00:00.000")
{
    StockMovement m;
    // Stays the same even where a test changes the item's name afterwards, which shows that the
    // report's count of items goes by name and not by id.
    m.itemId = QStringLiteral("item-rice");
    m.itemName = QStringLiteral("Rice");
    m.kind = kind;
    m.qty = qty;
    m.note = note;
    m.createdAt = at(when);
    return m;
}

// What a PDF reader finds in a document: the text of each page, its
// blanks run together, and the page sizes. Each page is also saved as a
// picture to look at, under `pngName`.
struct PdfReadBack
{
    // Runs in step with sizes: the same index means the same page.
    QStringList pages;
    QList<QSizeF> sizes;
    // One blank between pages keeps the last word of a page apart from the first word of the next,
    // so searches for a name followed by a blank also work at a page's end.
    QString all() const { return pages.join(QLatin1Char(' ')); }
};

// Reads the text through QtPdf and draws the pictures through pdftoppm. The drawn image is not
// looked at, so a picture that could not be made does not fail a test; bytes that are no PDF give
// an empty list of pages.
PdfReadBack readBack(const QByteArray &bytes, const QString &pngName)
{
    PdfReadBack out;
    const QList<pdfread::Page> pages = pdfread::pages(bytes);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Runs of blanks and line breaks become one space, so expected texts can be written on one
        // line whatever the layout.
        out.pages << pages[i].text.simplified();
        out.sizes << pages[i].size;
        // At 72 dpi one pixel is one point. render counts pages from 0 while the picture names
        // count from 1, so a document of two pages gives _p1 and _p2; a single page keeps the
        // plain name.
        pdfread::render(bytes, int(i), 72,
                        pages.size() > 1 ? pngName + QStringLiteral("_p%1").arg(i + 1) : pngName);
    }
    return out;
}

// The version in pdfread keeps the line breaks; here they become blanks as well, so the text has
// the same form as the pages from readBack.
QString popplerText(const QByteArray &bytes)
{
    return pdfread::popplerText(bytes).simplified();
}

// A text compared without its blanks and with ligatures as their letters:
// readers split letter-spaced titles ("W A Y B I L L") and poppler reads
// "ff" as one glyph.
QString compact(const QString &text)
{
    // Has to come before the blanks are removed: this normalization also turns no-break spaces
    // into ordinary ones, which the pattern below then takes out.
    QString out = text.normalized(QString::NormalizationForm_KC);
    out.remove(QRegularExpression(QStringLiteral("\\s+")));
    return out;
}

// Appends numbered lines. The numbers are padded to three digits, as in "Line item 007", so no
// name is the beginning of another, and the long-document test can count them by text. Quantities
// rise by ten, and odd lines are cartons, even ones units.
void addLines(Waybill &w, int count)
{
    for (int i = 1; i <= count; ++i)
        w.items << WaybillItem{std::nullopt, QStringLiteral("Line item %1").arg(i, 3, 10, QLatin1Char('0')), i * 10,
                               i % 2 ? QStringLiteral("Carton") : QStringLiteral("Unit"), std::nullopt};
}

// A waybill with three lines of its own plus the given number of numbered ones: 0 gives a one-page
// document, 70 gives 73 lines.
Waybill sampleWaybill(int lines)
{
    Waybill w;
    w.id = QStringLiteral("wb-1");
    w.ref = QStringLiteral("WB-95600000");
    w.fromLocationId = QStringLiteral("wh-apapa");
    w.toLocationId = QStringLiteral("br-ikeja");
    w.note = QStringLiteral("weekly restock");
    w.staffName = QStringLiteral("Bola");
    w.createdAt = at("2025-03-05T14:07:00.000");
    // The three quantities cover the printing of units: 1200 becomes "1200 Bags" without a
    // thousands comma, 4 becomes "4 Tins", and 1 stays "1 Unit".
    w.items = {WaybillItem{std::nullopt, QStringLiteral("Rice 50kg"), 1200, QStringLiteral("Bag"), 900.0},
               WaybillItem{std::nullopt, QStringLiteral("Palm Oil"), 4, QStringLiteral("Tin"), std::nullopt},
               WaybillItem{std::nullopt, QStringLiteral("Tecno Spark 10"), 1, QStringLiteral("Unit"), std::nullopt}};
    // Must follow the assignment above, which replaces the whole list and would drop lines added
    // earlier.
    addLines(w, lines);
    return w;
}

// The documents the read-back table builds, by name.
QByteArray sampleDocument(const QString &which, StoreFixture &f, const Business &business,
                          const pdf::PageShape &page = {})
{
    // The names compared here are the ones the data tables use as `which`; a new sample needs its
    // name in both places.
    if (which == u"invoice")
        return bizdocs::invoicePdf(bizdocs::invoiceDocument(*f.db, business, discountedSale()), page);
    // The total is stored on the sale, so taking away discount and VAT means setting it back to
    // 10,000 by hand. Customer and staff are unset, since the table expects their rows to be
    // missing altogether.
    if (which == u"plain invoice") {
        Sale sale = discountedSale();
        sale.discount = 0;
        sale.vatAmount = 0;
        sale.total = 10000;
        sale.customerName.reset();
        sale.staffName.reset();
        sale.type = PaymentMode::cash;
        return bizdocs::invoicePdf(bizdocs::invoiceDocument(*f.db, business, sale), page);
    }
    // 139,000 at 7.5 % is 10,425 of tax, for a total of 149,425.
    if (which == u"proforma")
        return bizdocs::proformaPdf(bizdocs::proformaDocument(*f.db, business, quotation(7.5, 0)), page);
    if (which == u"proforma with discount") {
        // A rate of 0 with a discount: 139,000 - 1,500 = 137,500. The table expects a discount row
        // and no tax row, the reverse of the sample before it.
        ProformaInvoice p = quotation(0, 1500);
        p.customerPhone = QStringLiteral("08055556666");
        return bizdocs::proformaPdf(bizdocs::proformaDocument(*f.db, business, p), page);
    }
    // Two samples share this block. The full one has a staff name and an invoice reference; the
    // bare one leaves both empty, and the table expects their labels to go with them.
    if (which == u"payment receipt" || which == u"bare payment receipt") {
        Customer customer;
        customer.name = QStringLiteral("Chidi Eze");
        CustomerPayment payment;
        // The receipt number is made from the beginning of this id: 9f3a0c1e gives PAY-9F3A0C1E.
        payment.id = QStringLiteral("9f3a0c1e-77aa-4b2c-8d3e-0123456789ab");
        payment.amount = 25000;
        payment.mode = QStringLiteral("transfer");
        payment.createdAt = at("2025-03-05T14:07:00.000");
        QString invoiceRef;
        if (which == u"payment receipt") {
            payment.staffName = QStringLiteral("Bola");
            invoiceRef = QStringLiteral("INV-7");
        } else {
            // The table expects this mode to be printed as Cash, so the row covers a stored mode
            // other than the transfer of the full receipt.
            payment.mode = QStringLiteral("cheque");
        }
        return bizdocs::paymentReceiptPdf(
            bizdocs::paymentReceiptDocument(*f.db, business, customer, invoiceRef, payment), page);
    }
    if (which == u"waybill")
        return bizdocs::waybillPdf(bizdocs::waybillDocument(*f.db, business, sampleWaybill(0)), page);
    // The payslip's builder takes no store, unlike the other documents' builders. That fits the
    // page: it shows the business's name and address but no owner's phone.
    if (which == u"payslip")
        return bizdocs::payslipPdf(
            bizdocs::payslipDocument(business, payslip(QStringLiteral("Tunde Bakare"), "2025-03-05T09:00:00.000", 95725)), page);
    // A negative net pay, which is expected in brackets as (5,000). Gross pay and total deductions
    // keep their stored figures even though their parts are cleared below.
    if (which == u"payslip in debt") {
        Payslip slip = payslip(QStringLiteral("Sade Ojo"), "2025-03-05T09:00:00.000", -5000);
        slip.position.clear();
        // With neither allowances nor commission, the gross pay must follow straight after the
        // basic salary; the table looks for exactly that run of text.
        slip.allowances.clear();
        slip.commissionEarned = 0;
        slip.taxAmount = 0;
        return bizdocs::payslipPdf(bizdocs::payslipDocument(business, slip), page);
    }
    // Read with the clock at 5 March 2025 and the period "month". The two March slips make 95,725
    // + 60,000 = 155,725; the February one has a net pay of 1, so letting it in would show as
    // 155,726.
    if (which == u"payroll") {
        const QList<Payslip> slips{payslip(QStringLiteral("Tunde Bakare"), "2025-03-04T09:00:00.000", 95725),
                                   payslip(QStringLiteral("Sade Ojo"), "2025-03-05T09:00:00.000", 60000, false),
                                   payslip(QStringLiteral("Old"), "2025-02-05T09:00:00.000", 1)};
        return bizdocs::payrollReportPdf(
            bizdocs::payrollReportDocument(*f.db, business, slips, QStringLiteral("month")), page);
    }
    // With no slips the document still has its heading and its two zero figures, while the ledger
    // and the pending figure are expected to be absent.
    if (which == u"empty payroll")
        return bizdocs::payrollReportPdf(bizdocs::payrollReportDocument(*f.db, business, {}, QStringLiteral("week")), page);
    if (which == u"stock movements" || which == u"item ledger") {
        // The one movement with a staff name; the others are expected to show a dash in the user
        // column.
        StockMovement sold = movement(QStringLiteral("sold"), 3, {}, "2025-03-04T10:00:00.000");
        sold.staffName = QStringLiteral("Bola");
        // Given as 1, 4 and 3 March, so the printed order of 4, 3 and 1 comes from the builder's
        // sorting. The adjustment from 4 to 4 covers a change of zero, which is printed as 0
        // without a sign.
        const QList<bizdocs::StockMovementLine> lines{
            bizdocs::stockMovementLine(movement(QStringLiteral("received"), 5, {}, "2025-03-01T10:00:00.000"),
                                       std::nullopt),
            bizdocs::stockMovementLine(sold, std::nullopt),
            bizdocs::stockMovementLine(movement(QStringLiteral("adjusted"), 0, QStringLiteral("4 → 4"),
                                                "2025-03-03T10:00:00.000"),
                                       std::nullopt)};
        // The three numbers are the balance, the quantity sold and the total stock, in that order.
        // They all differ, so a mix-up would show in the card, which expects TOTAL STOCK 5, TOTAL
        // SOLD 3 and BALANCE 2.
        if (which == u"item ledger")
            return bizdocs::stockMovementPdf(bizdocs::stockMovementDocument(
                *f.db, business, lines, QStringLiteral("All Time"), QStringLiteral("Rice"), 2, 3, 5), page);
        return bizdocs::stockMovementPdf(
            bizdocs::stockMovementDocument(*f.db, business, lines, QStringLiteral("All Time"), std::nullopt), page);
    }
    // An empty list gives the heading and zero figures but no ledger table.
    if (which == u"no movements")
        return bizdocs::stockMovementPdf(
            bizdocs::stockMovementDocument(*f.db, business, {}, QStringLiteral("All Time"), std::nullopt), page);
    // A name not listed above gives no bytes. Reading those back gives no pages, so a misspelt
    // table row fails at the page count and does not pass unnoticed.
    return {};
}

} // namespace

// Qt Test runs the private slots one after another; a slot ending in _data fills the table for the
// test of the same name, which then runs once per row. Tests that need stored rows make their own
// StoreFixture and seed it anew, so the tests can run in any order.
class TestBusinessDocuments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed check.
    // Without it, a clock fixed for one payroll row would still hold in the tests that come later.
    void cleanup() { setClockForTesting(nullptr); }

    // The invoice prints the business's own address and the owner's phone,
    // even for a sale at a branch with its own, and its totals block adds
    // up: subtotal - discount + VAT = total.
    void invoiceGathersTheSaleTheBusinessAndTheOwner()
    {
        // The sale was made at Ikeja, which has an address and phone of its own, so the checks
        // below tell the business's details from the branch's.
        StoreFixture f;
        const Business business = seedBusiness(f);
        const bizdocs::InvoiceDocument doc = bizdocs::invoiceDocument(*f.db, business, discountedSale());
        QCOMPARE(doc.businessName, QStringLiteral("Ada Stores"));
        QCOMPARE(doc.address, QStringLiteral("12 Marina, Lagos"));
        QCOMPARE(doc.phone, kOwnerPhone);
        QCOMPARE(doc.customerName, std::optional<QString>(QStringLiteral("Chidi Eze")));
        QCOMPARE(doc.staffName, std::optional<QString>(QStringLiteral("Bola")));
        QCOMPARE(doc.paymentType, PaymentMode::transfer);
        QCOMPARE(doc.lines.size(), 2);
        QCOMPARE(doc.lines[0].description, QStringLiteral("Blue, boxed"));
        // The parts are joined with a middle dot, and "SN:" belongs to the serial number alone.
        QCOMPARE(doc.lines[0].detailsLine(), QStringLiteral("SN: 356A · X2 · 8GB/128GB"));
        QCOMPARE(doc.lines[1].detailsLine(), QString());
        QVERIFY(doc.showsTotalsBlock());
        QCOMPARE(doc.subtotal(), 10000.0);
        double lines = 0;
        for (const bizdocs::InvoiceLine &line : doc.lines)
            lines += line.total;
        // Adds the line totals separately, 9000 + 1000, to show that the subtotal printed in the
        // block is also the sum of the lines above it.
        QCOMPARE(lines, doc.subtotal());
        // 10,000 - 500 + 712.5 = 10,212.5, compared before any rounding.
        QCOMPARE(doc.subtotal() - doc.discount + doc.vatAmount, doc.total);
        QCOMPARE(doc.vatLabel(), QStringLiteral("VAT (7.5%)"));
        // The title shows whole naira: the stored 10,212.5 is rounded up to 10,213.
        QCOMPARE(doc.title(), QStringLiteral("Invoice — ₦10,213"));
        QCOMPARE(doc.fileName(), QStringLiteral("Tovra_Invoice_QV12345678ABC"));

        // A rate of 0 now still shows the stored VAT, without a rate.
        Business noVat = business;
        // Only the copy changes; the stored business still has 7.5. The label losing its rate
        // therefore shows that the builder reads the rate from the business it is given and not
        // from the store.
        noVat.vatRate = 0;
        QCOMPARE(bizdocs::invoiceDocument(*f.db, noVat, discountedSale()).vatLabel(), QStringLiteral("VAT"));
        // A plain sale has no totals block.
        Sale plain = discountedSale();
        // Both amounts have to be zero here: the block exists to explain how the subtotal leads to
        // the total, and with neither there is nothing to explain.
        plain.discount = 0;
        plain.vatAmount = 0;
        QVERIFY(!bizdocs::invoiceDocument(*f.db, business, plain).showsTotalsBlock());
    }

    // The business still has an owner id but no such user is stored. Both builders must cope with
    // the failed lookup and leave the phone empty, without falling back on the branch's number.
    void ownerNotStoredLeavesThePhoneOut()
    {
        StoreFixture f;
        const Business business = seedBusiness(f, false);
        QCOMPARE(bizdocs::invoiceDocument(*f.db, business, discountedSale()).phone, QString());
        QCOMPARE(bizdocs::proformaDocument(*f.db, business, quotation(0, 0)).phone, QString());
    }

    // The rows leave out different parts in turn, to show that a missing part takes its separator
    // with it and never leaves a dot at either end.
    void deviceDetailsLine_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("specs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all three") << "356A" << "X2" << "8GB/128GB" << "SN: 356A · X2 · 8GB/128GB";
        QTest::newRow("model alone") << "" << "X2" << "" << "X2";
        QTest::newRow("serial and specs") << "356A" << "" << "8GB" << "SN: 356A · 8GB";
        QTest::newRow("plain line") << "" << "" << "" << "";
    }
    // Fills an InvoiceLine by hand, as the text depends on these three fields and needs neither a
    // sale nor a store.
    void deviceDetailsLine()
    {
        QFETCH(QString, serial);
        QFETCH(QString, model);
        QFETCH(QString, specs);
        QFETCH(QString, expected);
        bizdocs::InvoiceLine line;
        line.serialNo = serial;
        line.modelNo = model;
        line.specsSummary = specs;
        QCOMPARE(line.detailsLine(), expected);
    }

    // The tax is worked out and labelled at the rate as stored.
    void proformaKeepsItsRateAsStored_data()
    {
        // The label is tested beside the amounts because both come from the rate: a rate rounded
        // for display would say 8 % over a tax worked out at 7.5 %.
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("total");
        // 3 x 40,000 + 2 x 9,500 = 139,000
        QTest::newRow("7.5 %") << 7.5 << 0.0 << "Tax (7.5%)" << 10425.0 << 149425.0;
        // The discount comes off before the tax: 139,000 - 9,000 = 130,000, of which 7.5 % is
        // 9,750, together 139,750. Taxing the full subtotal would give 10,425 instead.
        QTest::newRow("7.5 % after a discount") << 7.5 << 9000.0 << "Tax (7.5%)" << 9750.0 << 139750.0;
        QTest::newRow("whole rate") << 5.0 << 0.0 << "Tax (5%)" << 6950.0 << 145950.0;
        // The label exists at a rate of 0 too, though the PDF sample without tax expects no tax
        // row; leaving the row out is the page's decision, not the label's.
        QTest::newRow("no tax") << 0.0 << 0.0 << "Tax (0%)" << 0.0 << 139000.0;
    }
    void proformaKeepsItsRateAsStored()
    {
        QFETCH(double, rate);
        QFETCH(double, discount);
        QFETCH(QString, label);
        QFETCH(double, tax);
        QFETCH(double, total);
        StoreFixture f;
        const Business business = seedBusiness(f);
        const bizdocs::ProformaDocument doc = bizdocs::proformaDocument(*f.db, business, quotation(rate, discount));
        // The subtotal is the sum before the discount, so it is the same in every row of the
        // table.
        QCOMPARE(doc.subtotal, 139000.0);
        QCOMPARE(doc.discount, discount);
        QCOMPARE(doc.taxRate, rate);
        QCOMPARE(doc.taxLabel(), label);
        QCOMPARE(doc.taxAmount, tax);
        QCOMPARE(doc.total, total);
        QCOMPARE(doc.lines.size(), 2);
        QCOMPARE(doc.lines[0].total, 120000.0);
        QCOMPARE(doc.phone, kOwnerPhone);
        // The quotation sets no customer phone, and the document carries that as an empty text.
        QCOMPARE(doc.customerPhone, QString());
        QCOMPARE(doc.title(), QStringLiteral("Proforma — QV-PF-001"));
        QCOMPARE(doc.fileName(), QStringLiteral("Tovra_Proforma_QV-PF-001"));
        // Checks the date and the words around it; the remainder of the note is left open, so its
        // wording can change without breaking this test.
        QVERIFY(doc.validityNote().contains(QStringLiteral("Prices are valid until 12 Mar 2025. To proceed")));
    }

    // The number is derived from the payment's id, not stored: its first eight characters in
    // capitals after "PAY-". The file name then uses that number, so both change if the rule does.
    void paymentReceiptNumberAndName()
    {
        StoreFixture f;
        const Business business = seedBusiness(f);
        Customer customer;
        customer.id = QStringLiteral("c-1");
        customer.name = QStringLiteral("Chidi Eze");
        CustomerPayment payment;
        payment.id = QStringLiteral("9f3a0c1e-77aa-4b2c-8d3e-0123456789ab");
        payment.customerId = customer.id;
        payment.amount = 25000;
        payment.mode = QStringLiteral("transfer");
        payment.createdAt = at("2025-03-05T14:07:00.000");
        const bizdocs::PaymentReceiptDocument doc =
            bizdocs::paymentReceiptDocument(*f.db, business, customer, QStringLiteral("INV-7"), payment);
        QCOMPARE(doc.number, QStringLiteral("PAY-9F3A0C1E"));
        QCOMPARE(doc.fileName(), QStringLiteral("Tovra_Receipt_PAY-9F3A0C1E"));
        QCOMPARE(doc.customerName, QStringLiteral("Chidi Eze"));
        QCOMPARE(doc.invoiceRef, QStringLiteral("INV-7"));
        // The payment has no staff name set. The receipt carries that as an empty text, while the
        // invoice and the waybill hold their staff name as an optional.
        QCOMPARE(doc.staffName, QString());
        QCOMPARE(doc.phone, kOwnerPhone);
        QCOMPARE(doc.title(), QStringLiteral("Payment Receipt"));
    }

    // Locations are named from the store; one that is not stored is
    // "Unknown"; goods from a supplier come from the supplier's name.
    void waybillNamesItsEnds_data()
    {
        // An empty fromId means that no origin is set on the waybill, which is different from an
        // id the store does not know.
        QTest::addColumn<QString>("fromId");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("toId");
        QTest::addColumn<QString>("fromName");
        QTest::addColumn<QString>("toName");
        QTest::newRow("warehouse to branch") << "wh-apapa" << "" << "br-ikeja" << "Apapa Warehouse" << "Ikeja Branch";
        // Without an origin location the supplier's name is printed as it stands; there is no
        // lookup in the store.
        QTest::newRow("supplier to warehouse") << "" << "Dangote Foods" << "wh-apapa" << "Dangote Foods"
                                               << "Apapa Warehouse";
        // Neither id is among the two seedBusiness stores, as when a location was removed after
        // the waybill was written. The document must still be made.
        QTest::newRow("locations gone") << "br-gone" << "" << "wh-gone" << "Unknown" << "Unknown";
        // A supplier name of nothing but blanks counts as none, so the origin becomes "Unknown"
        // and not an empty space on the page.
        QTest::newRow("no origin at all") << "" << "  " << "br-ikeja" << "Unknown" << "Ikeja Branch";
    }
    void waybillNamesItsEnds()
    {
        QFETCH(QString, fromId);
        QFETCH(QString, supplier);
        QFETCH(QString, toId);
        QFETCH(QString, fromName);
        QFETCH(QString, toName);
        StoreFixture f;
        const Business business = seedBusiness(f);
        Waybill w;
        w.id = QStringLiteral("wb-1");
        w.ref = QStringLiteral("WB-95600000");
        // Left unset for an empty id, so the supplier's name gets its turn as the origin.
        if (!fromId.isEmpty())
            w.fromLocationId = fromId;
        w.fromSupplierName = supplier;
        w.toLocationId = toId;
        w.items = {WaybillItem{std::nullopt, QStringLiteral("Rice"), 1200, QStringLiteral("Bag"), 900.0}};
        // The blanks at both ends are there to be trimmed; the check below expects the bare words.
        w.note = QStringLiteral("  weekly restock ");
        w.staffName = QStringLiteral("Bola");
        w.createdAt = at("2025-03-05T14:07:00.000");
        const bizdocs::WaybillDocument doc = bizdocs::waybillDocument(*f.db, business, w);
        QCOMPARE(doc.fromName, fromName);
        QCOMPARE(doc.toName, toName);
        QCOMPARE(doc.note, QStringLiteral("weekly restock"));
        QCOMPARE(doc.lines.size(), 1);
        QCOMPARE(doc.lines[0].qty, 1200);
        // The document keeps the unit as stored, in the singular. The plural "Bags" appears only
        // on the printed page.
        QCOMPARE(doc.lines[0].unit, QStringLiteral("Bag"));
        QCOMPARE(doc.staffName, std::optional<QString>(QStringLiteral("Bola")));
        QCOMPARE(doc.phone, kOwnerPhone);
        QCOMPARE(doc.title(), QStringLiteral("Waybill — WB-95600000"));
        QCOMPARE(doc.fileName(), QStringLiteral("Tovra_Waybill_WB-95600000"));
    }

    // Names typed by people become file names every file system takes,
    // in the documents' own patterns.
    void fileNamesAreSafe_data()
    {
        // One typed name is tried in two patterns, which treat blanks differently: the payslip
        // turns them into underscores, the stock movement keeps them.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("payslip");
        QTest::addColumn<QString>("movement");
        QTest::newRow("plain") << "Ada Obi" << "Tovra_Payslip_Ada_Obi_20250305" << "Tovra_StockMovement_Ada Obi";
        // Each blank is replaced by itself: two blanks give two underscores, not one.
        QTest::newRow("two blanks") << "Ada  Obi" << "Tovra_Payslip_Ada__Obi_20250305"
                                    << "Tovra_StockMovement_Ada  Obi";
        // Slash, colon and backslash each become a dash, since they separate folders or drives on
        // some systems.
        QTest::newRow("slashes and colon") << "A/C 1:2\\3" << "Tovra_Payslip_A-C_1-2-3_20250305"
                                           << "Tovra_StockMovement_A-C 1-2-3";
        // Marks are replaced one for one and never merged. After "new" come >, ?, | and a quote,
        // hence four dashes, then x and a last dash for the closing quote.
        QTest::newRow("windows marks") << "Rice *50kg* <new>?|\"x\"" << "Tovra_Payslip_Rice_-50kg-_-new----x-_20250305"
                                       << "Tovra_StockMovement_Rice -50kg- -new----x-";
        // A tab is treated as a forbidden character and not as a blank, so the payslip's name has
        // a dash there and no underscore.
        QTest::newRow("control character") << "Tab\tName" << "Tovra_Payslip_Tab-Name_20250305"
                                           << "Tovra_StockMovement_Tab-Name";
    }
    void fileNamesAreSafe()
    {
        QFETCH(QString, name);
        QFETCH(QString, payslip);
        QFETCH(QString, movement);
        bizdocs::PayslipDocument slip;
        slip.employeeName = name;
        // Gives the date at the end of the payslip's file name, 20250305.
        slip.paidAt = at("2025-03-05T09:00:00.000");
        QCOMPARE(slip.fileName(), payslip);
        bizdocs::StockMovementDocument ledger;
        ledger.itemName = name;
        QCOMPARE(ledger.fileName(), movement);
        bizdocs::InvoiceDocument invoice;
        // An invoice reference is usually made by the program, but it goes through the same
        // replacement; just the two path marks are checked here.
        invoice.ref = name;
        QVERIFY(!invoice.fileName().contains(QLatin1Char('/')));
        QVERIFY(!invoice.fileName().contains(QLatin1Char(':')));
    }

    // The change is what the event did to the stock: of the whole business
    // (no place), or of the place of its batch ("at") or of the place it
    // moved into ("to").
    void movementChangeAndLine_data()
    {
        // The texts "at", "to" and "elsewhere" are the location ids themselves. Every movement
        // starts at "at"; the place column says from where the report looks.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("to"); // the destination, empty for none
        QTest::addColumn<QString>("place"); // empty: the whole business
        QTest::addColumn<qint64>("change");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("reference");
        // A receipt always refers to "Qty Added", even when it has a note such as "PO 1"; the
        // other kinds show their note, or a dash when it is empty.
        QTest::newRow("received") << "received" << 5 << "PO 1" << "" << "" << qint64(5) << "Stocked in" << "Qty Added";
        QTest::newRow("sold") << "sold" << 3 << "" << "" << "" << qint64(-3) << "Sold" << "—";
        QTest::newRow("damaged") << "damaged" << 2 << "wet" << "" << "" << qint64(-2) << "Damaged" << "wet";
        QTest::newRow("written off") << "written_off" << 1 << "" << "" << "at" << qint64(-1) << "Written off" << "—";
        // Goods moved between two of the business's own places leave its whole stock as it was, so
        // the change is 0. The next rows look at the same move from one place: -4 where it left,
        // +4 where it arrived, 0 anywhere else.
        QTest::newRow("transfer, all locations") << "transferred" << 4 << "" << "to" << "" << qint64(0)
                                                 << "Transferred" << "—";
        QTest::newRow("transfer, from the place") << "transferred" << 4 << "" << "to" << "at" << qint64(-4)
                                                  << "Transferred" << "—";
        QTest::newRow("transfer, into the place") << "transferred" << 4 << "" << "to" << "to" << qint64(4)
                                                  << "Transferred" << "—";
        QTest::newRow("transfer, a third place") << "transferred" << 4 << "" << "to" << "elsewhere" << qint64(0)
                                                 << "Transferred" << "—";
        // The note decides here: a transfer marked "Warehouse dispatch" counts as leaving the
        // stock, -4 even for the whole business, though it has a destination.
        QTest::newRow("dispatch, all locations") << "transferred" << 4 << "Warehouse dispatch" << "to" << ""
                                                 << qint64(-4) << "Transferred" << "Warehouse dispatch";
        QTest::newRow("dispatch, from the place") << "transferred" << 4 << "Warehouse dispatch" << "to" << "at"
                                                  << qint64(-4) << "Transferred" << "Warehouse dispatch";
        // A dispatch adds nothing at its destination, unlike the plain transfer into a place
        // above, which gives +4.
        QTest::newRow("dispatch, at its destination") << "transferred" << 4 << "Warehouse dispatch" << "to" << "to"
                                                      << qint64(0) << "Transferred" << "Warehouse dispatch";
        // With no destination there is no place to gain what left, so the whole business loses the
        // 4.
        QTest::newRow("a move without destination") << "transferred" << 4 << "" << "" << "" << qint64(-4)
                                                    << "Transferred" << "—";
        // An adjustment's quantity has no sign; the arrow in the note supplies it. From 10 to 7 is
        // downward, so 3 becomes -3.
        QTest::newRow("adjusted down") << "adjusted" << 3 << "Count: 10 → 7" << "" << "" << qint64(-3) << "Adjusted"
                                       << "Count: 10 → 7";
        QTest::newRow("adjusted, ascii arrow") << "adjusted" << 3 << "2->5" << "" << "" << qint64(3) << "Adjusted"
                                               << "2->5";
        // The arrow tells the direction and the quantity the size. The whole correction was 5,
        // from 40 to 35, but this movement took 2 from its batch, so it counts as -2; using the
        // difference would count the other batch's share as well.
        QTest::newRow("a correction taken from two batches") << "adjusted" << 2 << "Stock correction: 40 → 35" << ""
                                                             << "" << qint64(-2) << "Adjusted"
                                                             << "Stock correction: 40 → 35";
        // A note that names a production run has no arrow, yet the quantity is a take from stock:
        // 5 becomes -5.
        QTest::newRow("a run's take") << "adjusted" << 5 << "Production — Garri 1kg Pack" << "" << "at" << qint64(-5)
                                      << "Adjusted" << "Production — Garri 1kg Pack";
        // With a quantity of 0 the note's two numbers are all there is, so the change is their
        // difference: 5 - 8 = -3.
        QTest::newRow("adjusted without quantity") << "adjusted" << 0 << "8 → 5" << "" << "" << qint64(-3)
                                                   << "Adjusted" << "8 → 5";
        // With neither a quantity nor an arrow to go by, the change is 0 and the note is still
        // shown.
        QTest::newRow("adjusted, neither quantity nor arrow") << "adjusted" << 0 << "fixed" << "" << "" << qint64(0)
                                                              << "Adjusted" << "fixed";
        // A kind without a label of its own keeps its stored name and counts as no change, so it
        // stays visible in the report without altering any figure.
        QTest::newRow("other kind") << "returned" << 2 << "" << "" << "" << qint64(0) << "returned" << "—";
    }
    void movementChangeAndLine()
    {
        QFETCH(QString, kind);
        QFETCH(int, qty);
        QFETCH(QString, note);
        QFETCH(QString, to);
        QFETCH(QString, place);
        QFETCH(qint64, change);
        QFETCH(QString, label);
        QFETCH(QString, reference);
        StockMovement m = movement(kind, qty, note);
        // Batch and origin are the same place, so the sales, losses and adjustments of the batch
        // and the departures of a transfer are all seen from "at".
        m.batchLocationId = QStringLiteral("at");
        m.fromLocationId = QStringLiteral("at");
        if (!to.isEmpty())
            m.toLocationId = to;
        // The second arm is spelled out as an optional because nullopt and a QString have no
        // common type for the conditional.
        const std::optional<QString> scope = place.isEmpty() ? std::nullopt : std::optional<QString>(place);
        const bizdocs::StockMovementLine line = bizdocs::stockMovementLine(m, scope);
        QCOMPARE(line.qty, change);
        QCOMPARE(line.movement, label);
        QCOMPARE(line.reference, reference);
        QCOMPARE(line.itemName, QStringLiteral("Rice"));
    }

    // The movements are given as 1, 3 and 2 March, an order that is neither rising nor falling, so
    // the newest-first result cannot come about by leaving the list alone.
    void stockMovementReportOrdersAndCounts()
    {
        StoreFixture f;
        const Business business = seedBusiness(f);
        QList<bizdocs::StockMovementLine> lines;
        lines << bizdocs::stockMovementLine(movement(QStringLiteral("received"), 5, {}, "2025-03-01T10:00:00.000"),
                                            std::nullopt);
        StockMovement beans = movement(QStringLiteral("sold"), 2, {}, "2025-03-03T10:00:00.000");
        // Differs from the other rows in its capital letter alone, while the item id stays the
        // same.
        beans.itemName = QStringLiteral("rice");
        lines << bizdocs::stockMovementLine(beans, std::nullopt);
        lines << bizdocs::stockMovementLine(movement(QStringLiteral("sold"), 1, {}, "2025-03-02T10:00:00.000"),
                                            std::nullopt);
        const QList<bizdocs::StockMovementLine> given = lines;
        const bizdocs::StockMovementDocument doc =
            bizdocs::stockMovementDocument(*f.db, business, lines, QStringLiteral("All Time"), std::nullopt);
        QCOMPARE(doc.lines.size(), 3);
        QCOMPARE(doc.lines[0].date, at("2025-03-03T10:00:00.000"));
        QCOMPARE(doc.lines[2].date, at("2025-03-01T10:00:00.000"));
        QCOMPARE(lines[0].date, given[0].date); // the caller's list is unchanged
        QCOMPARE(doc.itemsInvolved(), 2);        // "Rice" and "rice" count apart
        QVERIFY(!doc.isItemLedger());
        QCOMPARE(doc.heading(), QStringLiteral("Stock Movement Report"));
        QCOMPARE(doc.title(), QStringLiteral("Stock Movement"));
        // Without an item name the file name ends in "All"; with one it ends in that name, as
        // fileNamesAreSafe shows.
        QCOMPARE(doc.fileName(), QStringLiteral("Tovra_StockMovement_All"));
        QCOMPARE(doc.phone, kOwnerPhone);

        // The same lines with an item name make a ledger. The name alone switches the heading.
        const bizdocs::StockMovementDocument ledger = bizdocs::stockMovementDocument(
            *f.db, business, lines, QStringLiteral("All Time"), QStringLiteral("Rice"), 12, 3, 15);
        QVERIFY(ledger.isItemLedger());
        QCOMPARE(ledger.heading(), QStringLiteral("Stock Movement — Rice"));
        // Gains get a plus so that they stand apart from losses in the quantity column; zero has
        // no sign.
        QCOMPARE(bizdocs::signedText(5), QStringLiteral("+5"));
        QCOMPARE(bizdocs::signedText(-3), QStringLiteral("-3"));
        QCOMPARE(bizdocs::signedText(0), QStringLiteral("0"));
    }

    // Each document read back by QPdfDocument and by poppler's pdftotext:
    // the texts it must show, those it must not, one A4 page each. Each
    // page is also saved as a picture to look at.
    void documentsReadBack_data()
    {
        // The present texts are looked for in both readers' output, the absent ones in QtPdf's.
        // Blanks are ignored but capitals are not, so "PENDING" does not match the "Pending" of a
        // status column.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The figures of a summary card, "LABEL=value": QtPdf reads each
        // label with its value, pdftotext the labels' line, then the values'.
        QTest::addColumn<QStringList>("card");
        // The heading shared by the documents that show the owner's phone. The payslip row lists
        // its texts singly, because the phone must not be there.
        const QStringList business{"Ada Stores", "12 Marina, Lagos", "08031112222"};
        QTest::newRow("invoice with discount and VAT")
            << "invoice"
            << (business + QStringList{"INVOICE", "Ref: QV12345678ABC", "Date: 5 Mar 2025 · 2:07 PM",
                                       "Customer: Chidi Eze", "ITEM QTY PRICE TOTAL", "Tecno Spark", "Blue, boxed",
                                       "SN: 356A · X2 · 8GB/128GB", "Phone Case", "4,500 9,000",
                                       "Subtotal: 10,000", "Discount: -500", "VAT (7.5%): +713", "TOTAL: 10,213",
                                       "Payment: Transfer", "Staff: Bola", "Thank you for your business!",
                                       "Generated by Tovra"})
            << QStringList{"4 Allen Ave", "0709999", "Ikeja Branch"} << QStringList{};
        // The labels themselves must be gone: an amount of zero or a missing name leaves no row
        // behind.
        QTest::newRow("plain invoice") << "plain invoice"
                                       << QStringList{"INVOICE", "TOTAL: 10,000", "Payment: Cash"}
                                       << QStringList{"Subtotal", "Discount", "VAT", "Customer:", "Staff:"} << QStringList{};
        // "Tax (8%)" is what a rate rounded to a whole number would print, so its absence guards
        // the half percent on the page as well.
        QTest::newRow("proforma at 7.5 %")
            << "proforma"
            << (business + QStringList{"PROFORMA INVOICE", "Ref: QV-PF-001", "Date: 5 Mar 2025",
                                       "Valid until: 12 Mar 2025", "QUOTE FOR", "Kemi Ade", "Rice 50kg 3 40,000 120,000",
                                       "Oil 5L 2 9,500 19,000", "Subtotal 139,000", "Tax (7.5%) 10,425",
                                       "TOTAL 149,425", "Prices are valid until 12 Mar 2025.", "Generated by Tovra"})
            << QStringList{"Tax (8%)", "Discount"} << QStringList{};
        QTest::newRow("proforma with a discount, no tax")
            << "proforma with discount"
            << QStringList{"08055556666", "Subtotal 139,000", "Discount -1,500", "TOTAL 137,500"}
            << QStringList{"Tax"} << QStringList{};
        QTest::newRow("payment receipt")
            << "payment receipt"
            << (business + QStringList{"PAYMENT RECEIPT", "Ref: PAY-9F3A0C1E", "5 Mar 2025 · 2:07 PM",
                                       "Received From", "Chidi Eze", "For Invoice: INV-7", "Payment Method Transfer",
                                       "Received By Bola", "AMOUNT PAID 25,000", "Generated by Tovra"})
            << QStringList{} << QStringList{};
        QTest::newRow("payment receipt without invoice or staff")
            << "bare payment receipt" << QStringList{"Payment Method Cash", "AMOUNT PAID 25,000"}
            << QStringList{"For Invoice", "Received By"} << QStringList{};
        // The absent "1,200" pins down that waybill quantities have no thousands comma, unlike the
        // amounts of money in other documents.
        QTest::newRow("waybill with several lines")
            << "waybill"
            << (business + QStringList{"WAYBILL", "Ref: WB-95600000", "5 Mar 2025 · 2:07 PM", "FROM", "TO",
                                       "Apapa Warehouse", "→", "Ikeja Branch", "ITEM QTY UNIT", "Rice 50kg 1200 Bags",
                                       "Palm Oil 4 Tins", "Tecno Spark 10 1 Unit", "Note: weekly restock",
                                       "Dispatched by: Bola", "Dispatched by (signature)", "Received by (signature)",
                                       "Generated by Tovra"})
            << QStringList{"1,200"} << QStringList{};
        QTest::newRow("payslip with allowances and deductions")
            << "payslip"
            << QStringList{"Ada Stores", "12 Marina, Lagos", "PAYSLIP", "Paid: 5 Mar 2025", "Tunde Bakare", "Cashier",
                           "Period: 1 Feb 2025 — 28 Feb 2025", "EARNINGS", "Basic Salary 80,000", "Transport 10,000",
                           "Housing 15,000", "Commission 2,500", "Gross Pay 107,500", "DEDUCTIONS", "Pension 6,400",
                           "Tax 5,375", "Total Deductions 11,775", "NET PAY 95,725", "Generated by Tovra"}
            << QStringList{"08031112222"} << QStringList{};
        QTest::newRow("payslip whose deductions pass the gross")
            << "payslip in debt" << QStringList{"Basic Salary 80,000 Gross Pay", "NET PAY (5,000)"}
            << QStringList{"Commission", "Tax ", "Cashier"} << QStringList{};
        // The ledger lists the later date first, although the slips were given the other way
        // round, and the unpaid slip counts in the total as well as in PENDING.
        QTest::newRow("payroll report")
            << "payroll"
            << (business + QStringList{"Payroll Report", "Month: Mar 2025", "PAYROLL LEDGER — MONTH: MAR 2025",
                                       "DATE EMPLOYEE POSITION GROSS DEDUCTIONS NET PAY STATUS",
                                       "5 Mar 2025 Sade Ojo Cashier 107,500 11,775 60,000 Pending",
                                       "4 Mar 2025 Tunde Bakare Cashier 107,500 11,775 95,725 Paid", "Page 1 of 1"})
            << QStringList{"Old"} << QStringList{"TOTAL NET PAY=155,725", "PAYSLIPS=2", "PENDING=1"};
        // The week runs from Sunday 2 March to the fixed today, not to the following Saturday.
        QTest::newRow("payroll report of an empty week")
            << "empty payroll" << QStringList{"Week of 2 Mar 2025 — 5 Mar 2025"}
            << QStringList{"PENDING", "PAYROLL LEDGER"} << QStringList{"TOTAL NET PAY=0", "PAYSLIPS=0"};
        QTest::newRow("stock movements of every item")
            << "stock movements"
            << (business + QStringList{"Stock Movement Report", "All Time", "MOVEMENT LEDGER — ALL TIME", "DATE ITEM MOVEMENT QTY REFERENCE USER",
                                       "4 Mar 2025 Rice Sold -3 — Bola", "3 Mar 2025 Rice Adjusted 0 4 → 4 —",
                                       "1 Mar 2025 Rice Stocked in +5 Qty Added —", "Page 1 of 1"})
            << QStringList{} << QStringList{"MOVEMENTS=3", "ITEMS INVOLVED=1"};
        // The item column is dropped since the heading already names the item, and the card shows
        // stock figures in place of counts.
        QTest::newRow("stock ledger of one item")
            << "item ledger"
            << QStringList{"Stock Movement — Rice", "DATE MOVEMENT QTY REFERENCE USER", "4 Mar 2025 Sold -3 — Bola"}
            << QStringList{"ITEMS INVOLVED"} << QStringList{"TOTAL STOCK=5", "TOTAL SOLD=3", "BALANCE=2"};
        QTest::newRow("no movements") << "no movements" << QStringList{"Stock Movement Report"}
                                      << QStringList{"MOVEMENT LEDGER"} << QStringList{"MOVEMENTS=0", "ITEMS INVOLVED=0"};
    }
    void documentsReadBack()
    {
        QFETCH(QString, which);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, card);
        // Before the document is built, because the payroll samples work out "month" and "week"
        // from the current date when they are gathered.
        fixClock(at("2025-03-05T15:00:00.000"));
        StoreFixture f;
        const Business business = seedBusiness(f);
        const QByteArray bytes = sampleDocument(which, f, business);
        // A copy of the name is changed, as replace works in place. The blanks become underscores,
        // giving for instance document_plain_invoice.png.
        const PdfReadBack pdf = readBack(bytes, QStringLiteral("document_") + QString(which).replace(QLatin1Char(' '), QLatin1Char('_')));
        QCOMPARE(pdf.pages.size(), 1);
        // A4 in points, rounded: 595.28 x 841.89 becomes 595 x 842.
        QCOMPARE(pdf.sizes[0].toSize(), QSize(595, 842));
        const QString poppler = popplerText(bytes);
        // Empty output means pdftotext did not run or failed. Checked first, so that a machine
        // without poppler's tools gives this failure and not one about a missing text.
        QVERIFY(!poppler.isEmpty());
        for (const QString &text : present) {
            if (!compact(pdf.all()).contains(compact(text)))
                QFAIL(qPrintable(QStringLiteral("missing \"%1\" in: %2").arg(text, pdf.all())));
            if (!compact(poppler).contains(compact(text)))
                QFAIL(qPrintable(QStringLiteral("pdftotext misses \"%1\" in: %2").arg(text, poppler)));
        }
        for (const QString &text : absent)
            if (compact(pdf.all()).contains(compact(text)))
                QFAIL(qPrintable(QStringLiteral("unexpected \"%1\" in: %2").arg(text, pdf.all())));
        // Builds the two orders in which readers give a card. For TOTAL STOCK=5, TOTAL SOLD=3 and
        // BALANCE=2, the pairs run label, 5, label, 3, label, 2, while the other form has the
        // three labels and then 532.
        QString labels;
        QString values;
        QString pairs;
        for (const QString &figure : card) {
            labels += figure.section(QLatin1Char('='), 0, 0);
            values += figure.section(QLatin1Char('='), 1);
            pairs += figure.section(QLatin1Char('='), 0, 0) + figure.section(QLatin1Char('='), 1);
        }
        // A row without a card leaves these strings empty, and every text contains the empty one,
        // so the two checks then pass by themselves.
        QVERIFY2(compact(pdf.all()).contains(compact(pairs)), qPrintable(pdf.all()));
        QVERIFY2(compact(poppler).contains(compact(labels) + compact(values)), qPrintable(poppler));
    }

    // A document asked for on a turned or a Letter sheet is laid out on
    // that sheet, not shrunk onto it: its one page is that sheet and its
    // right-hand texts end near the sheet's own right edge.
    void documentsLayOutOnTheSheetAsked_data()
    {
        // Size is the sheet in points as it should be reported, width first, so a turned A4 is 842
        // x 595.
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSize>("size");
        // One sample of each kind of document is enough here, as the sheet's shape and not the
        // content is being tested.
        for (const char *which :
             {"invoice", "proforma", "payment receipt", "waybill", "payslip", "payroll", "stock movements"}) {
            QTest::addRow("%s, A4 turned", which) << QString::fromLatin1(which) << false << true << QSize(842, 595);
            QTest::addRow("%s, Letter upright", which) << QString::fromLatin1(which) << true << false << QSize(612, 792);
        }
    }
    void documentsLayOutOnTheSheetAsked()
    {
        QFETCH(QString, which);
        QFETCH(bool, letter);
        QFETCH(bool, landscape);
        QFETCH(QSize, size);
        fixClock(at("2025-03-05T15:00:00.000"));
        StoreFixture f;
        const Business business = seedBusiness(f);
        const QByteArray bytes = sampleDocument(which, f, business, {.letter = letter, .landscape = landscape});
        const QList<pdfread::Page> pages = pdfread::pages(bytes);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().size.toSize(), size);
        // The right edge of the rightmost word, taken from poppler's word boxes. It stays 0 when
        // no words are found, which fails the check below.
        double right = 0;
        for (const pdfread::Word &word : pdfread::words(bytes))
            right = std::max(right, word.box.right());
        // On a turned A4 the last word must end between 742 and 842. A page laid out for the
        // upright 595 points and merely placed on the wide sheet would end well short of that.
        QVERIFY2(right > size.width() - 100 && right <= size.width(), qPrintable(QString::number(right)));
        if (landscape)
            pdfread::render(bytes, 0, 50, QStringLiteral("document_landscape_") + QString(which).replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    // More lines than a page holds continue on further pages: every line
    // once, the heading on the first page, the closing on the last.
    void longDocumentsContinueOnFurtherPages_data()
    {
        // The lines come on top of those the samples already have. The "%1" in the last column
        // stands for the page count, which is known only once the document has been read.
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("waybill") << "waybill" << 70 << "WAYBILL" << "Received by (signature)";
        QTest::newRow("proforma") << "proforma" << 70 << "PROFORMA INVOICE" << "Prices are valid until";
        QTest::newRow("invoice") << "invoice" << 70 << "INVOICE" << "Thank you for your business!";
        QTest::newRow("stock movements") << "stock movements" << 120 << "MOVEMENT LEDGER" << "Page %1 of %1";
    }
    void longDocumentsContinueOnFurtherPages()
    {
        QFETCH(QString, which);
        QFETCH(int, lines);
        QFETCH(QString, first);
        QFETCH(QString, last);
        StoreFixture f;
        const Business business = seedBusiness(f);
        QByteArray bytes;
        // The names must have the same form as those addLines writes, because the waybill's lines
        // are made there while the other documents take theirs from this list.
        QStringList names;
        for (int i = 1; i <= lines; ++i)
            names << QStringLiteral("Line item %1").arg(i, 3, 10, QLatin1Char('0'));
        if (which == u"waybill") {
            bytes = bizdocs::waybillPdf(bizdocs::waybillDocument(*f.db, business, sampleWaybill(lines)));
        } else if (which == u"proforma") {
            ProformaInvoice p = quotation(7.5, 0);
            for (const QString &name : names)
                p.items << ProformaItem{name, 1, 100};
            bytes = bizdocs::proformaPdf(bizdocs::proformaDocument(*f.db, business, p));
        } else if (which == u"invoice") {
            Sale sale = discountedSale();
            for (const QString &name : names)
                sale.items << saleLine(name, 1, 100);
            bytes = bizdocs::invoicePdf(bizdocs::invoiceDocument(*f.db, business, sale));
        } else {
            QList<bizdocs::StockMovementLine> rows;
            for (int i = 0; i < lines; ++i) {
                StockMovement m = movement(QStringLiteral("received"), 1, {}, "2025-03-01T10:00:00.000");
                m.itemName = names[i];
                // Each row is a minute older than the one before. The report puts the newest
                // first, so the rows keep the order of the names and the first and last stay where
                // they are expected.
                m.createdAt = m.createdAt.addSecs(-60 * i);
                rows << bizdocs::stockMovementLine(m, std::nullopt);
            }
            bytes = bizdocs::stockMovementPdf(
                bizdocs::stockMovementDocument(*f.db, business, rows, QStringLiteral("All Time"), std::nullopt));
        }
        const PdfReadBack pdf = readBack(bytes, QStringLiteral("document_long_") + which.split(QLatin1Char(' ')).first());
        // Guards the test itself: if the layout became so tight that everything fitted on one
        // page, the checks below would prove nothing about continuing.
        QVERIFY2(pdf.pages.size() > 1, qPrintable(QString::number(pdf.pages.size())));
        for (const QSizeF &size : pdf.sizes)
            QCOMPARE(size.toSize(), QSize(595, 842));
        QVERIFY(compact(pdf.pages.first()).contains(compact(first)));
        // The closing text must be on the last page, whatever its number. Both places of "%1" are
        // filled, so three pages give "Page 3 of 3".
        QVERIFY(compact(pdf.pages.last()).contains(compact(QString(last).replace(QStringLiteral("%1"), QString::number(pdf.pages.size())))));
        // Every page says which of how many it is.
        for (qsizetype i = 0; i < pdf.pages.size(); ++i)
            QVERIFY(compact(pdf.pages[i]).contains(compact(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pdf.pages.size()))));
        const QString all = pdf.all();
        // Exactly one: 0 would mean a line lost at a page break, 2 a line repeated after it. The
        // blank after the name is there because its next column follows it in the text.
        for (const QString &name : names)
            QCOMPARE(all.count(name + QLatin1Char(' ')), 1);
        const QString poppler = popplerText(bytes);
        QVERIFY(poppler.contains(names.first()) && poppler.contains(names.last()));
    }

    // Needs no store, since the payslip's builder works from the business and the slip. The sums
    // are checked on the document's own figures, so a part dropped on the way would break one of
    // them.
    void payslipCarriesEveryFigure()
    {
        Business business;
        business.name = QStringLiteral("Ada Stores");
        const bizdocs::PayslipDocument doc =
            bizdocs::payslipDocument(business, payslip(QStringLiteral("Tunde Bakare"), "2025-03-05T09:00:00.000", 95725));
        QCOMPARE(doc.address, QString());
        QCOMPARE(doc.allowances.size(), 2);
        QCOMPARE(doc.deductions.size(), 1);
        // 80000 + 25000 + 2500 = 107500. Below, 6400 + 5375 = 11775, and the difference is 95725.
        QCOMPARE(doc.basicSalary + PayComponent::sum(doc.allowances) + doc.commission, doc.grossPay);
        QCOMPARE(PayComponent::sum(doc.deductions) + doc.tax, doc.totalDeductions);
        QCOMPARE(doc.grossPay - doc.totalDeductions, doc.netPay);
        QCOMPARE(doc.title(), QStringLiteral("Payslip — Tunde Bakare"));
        // The date is the day of payment, not the end of the February period.
        QCOMPARE(doc.fileName(), QStringLiteral("Tovra_Payslip_Tunde_Bakare_20250305"));
    }

    // Only the period's payslips, newest paid first, with the pending count.
    void payrollReportKeepsThePeriod_data()
    {
        // The names are listed in the order expected in the report, so the comparison covers both
        // which slips are kept and how they are sorted.
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        // Today is Wednesday 5 March 2025; the week began on Sunday 2 March.
        QTest::newRow("today") << "today" << QStringList{"Today"} << "Date: 5 Mar 2025" << "Payroll Report — Today"
                               << "Tovra_Payroll_Daily_20250305";
        // The Sunday slip is paid at midnight exactly, the first moment of the week, so the start
        // of a period belongs to it.
        QTest::newRow("week") << "week" << QStringList{"Today", "Sunday"} << "Week of 2 Mar 2025 — 5 Mar 2025"
                              << "Payroll Report — This Week" << "Tovra_Payroll_Weekly_20250305";
        QTest::newRow("month") << "month" << QStringList{"Today", "Sunday", "First"} << "Month: Mar 2025"
                               << "Payroll Report — This Month" << "Tovra_Payroll_Monthly_20250305";
        // The slip paid one second before the new year stays out, although it is near the
        // boundary.
        QTest::newRow("year") << "year" << QStringList{"Today", "Sunday", "First", "January"} << "Year: 2025"
                              << "Payroll Report — This Year" << "Tovra_Payroll_Yearly_20250305";
        // A custom period comes without dates here, and the report is expected to keep no slips.
        // The date in the file name is today's, as for the other periods.
        QTest::newRow("custom") << "custom" << QStringList{} << "Custom Range" << "Payroll Report — Custom Range"
                                << "Tovra_Payroll_Custom_20250305";
    }
    void payrollReportKeepsThePeriod()
    {
        QFETCH(QString, period);
        QFETCH(QStringList, names);
        QFETCH(QString, label);
        QFETCH(QString, title);
        QFETCH(QString, file);
        // Fixed before the report is gathered, as "today" and the starts of week, month and year
        // all follow from it.
        fixClock(at("2025-03-05T15:00:00.000"));
        StoreFixture f;
        const Business business = seedBusiness(f);
        // Deliberately out of order, with slips on either side of the period boundaries. The net
        // pays all differ, so a wrong choice of slips also changes the total.
        const QList<Payslip> slips{payslip(QStringLiteral("January"), "2025-01-20T09:00:00.000", 1000),
                                   payslip(QStringLiteral("Sunday"), "2025-03-02T00:00:00.000", 2000, false),
                                   payslip(QStringLiteral("Last year"), "2024-12-31T23:59:59.000", 4000),
                                   payslip(QStringLiteral("Today"), "2025-03-05T08:00:00.000", 3000),
                                   payslip(QStringLiteral("First"), "2025-03-01T12:00:00.000", 500)};
        const bizdocs::PayrollReportDocument doc = bizdocs::payrollReportDocument(*f.db, business, slips, period);
        QStringList kept;
        double net = 0;
        for (const bizdocs::PayrollLine &line : doc.lines) {
            kept << line.employeeName;
            net += line.netPay;
        }
        QCOMPARE(kept, names);
        // The sum over the kept lines: for the month 3000 + 2000 + 500 = 5500.
        QCOMPARE(doc.totalNetPay(), net);
        // The Sunday slip is the one unpaid slip, so the count is 1 in the periods that reach back
        // to it and 0 for today or a custom period.
        QCOMPARE(doc.pending(), names.contains(QStringLiteral("Sunday")) ? 1 : 0);
        QCOMPARE(doc.periodLabel, label);
        QCOMPARE(doc.title(), title);
        QCOMPARE(doc.fileName(), file);
        QCOMPARE(doc.phone, kOwnerPhone);
    }
};

// QTEST_MAIN rather than the guiless form used by the sync tests, since pages and fonts need a GUI
// application. The moc file is included after the class because a Q_OBJECT class in a .cpp has no
// header for moc to work from.
QTEST_MAIN(TestBusinessDocuments)
#include "tst_business_documents.moc"
