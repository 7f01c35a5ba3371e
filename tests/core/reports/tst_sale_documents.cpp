// The documents of a sale and of the stock: the A4 receipt, the roll
// receipt and its printing, and the barcode label sheet, read back as a
// reader would (QtPdf, poppler, zbar) from a real store.

#include "core/reports/barcode_labels.h"
#include "core/reports/pdf_print.h"
#include "core/reports/receipt_document.h"
#include "core/reports/thermal_printer.h"
#include "core/storage/device_settings.h"
#include "pdf_read.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "support/account_rows.h"
#include "support/sale_rows.h"
#include "support/store_fixture.h"
#include "support/wait_task.h"

#include <QPageLayout>
#include <QPrinter>
#include <QWidget>
#include <QtTest>

namespace {

const QString kOwnerPhone = QStringLiteral("08031110001");
const QString kBranchPhone = QStringLiteral("08099990000");

// The rate here only labels the VAT line, since the amount printed comes from the sale. The owner
// id is a parameter so that a case can name an owner who has no row in the store.
Business shop(const QString &ownerId, double vatRate = 7.5)
{
    Business b = accounts::business();
    b.address = QStringLiteral("12 Broad Street, Lagos");
    b.ownerUserId = ownerId;
    b.vatRate = vatRate;
    return b;
}

// An empty address or phone is stored as given, which lets a case have a branch with one and not
// the other. That is how the separate fallback of the two is tested.
Location branch(const QString &id, const QString &address, const QString &phone)
{
    Location l;
    l.id = id;
    l.bizId = accounts::kBiz;
    l.name = QStringLiteral("Yaba Branch");
    l.address = address;
    l.phone = phone;
    l.createdAt = at("2025-01-02T09:00:00.000");
    l.updatedAt = l.createdAt;
    return l;
}

SaleItem named(const QString &name, qint64 qty, double price)
{
    // The first argument is made from the name, so "Palm Oil" gives "palm-oil", and lines with
    // different names get different ones. The shown name is set afterwards in its original
    // spelling.
    SaleItem line = salerows::stockLine(name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')), qty, price, price / 2);
    line.name = name;
    return line;
}

// A sale of 10,000 of goods, then shaped by each case.
Sale tenThousand()
{
    // 2 × 4,000 + 1 × 2,000 = 10,000. Cases that add VAT or a discount must set the total
    // themselves, because nothing here works it out again.
    Sale s = salerows::sale(accounts::kBiz, QStringLiteral("r1"), {named(QStringLiteral("Rice 50kg"), 2, 4000),
                                                          named(QStringLiteral("Palm Oil"), 1, 2000)});
    s.ref = QStringLiteral("QV12345678ABC");
    return s;
}

// The text of a document with runs of blanks made one, as poppler reads it.
QString readBack(const QByteArray &bytes)
{
    // Since blanks are joined, a whole table row can be looked for as one string, such as "Rice
    // 50kg 2 4,000 8,000". Column positions do not matter to the checks.
    return pdfread::popplerText(bytes);
}

// Holds one owner, a branch with a phone but no address, and a branch with both. The ids
// "loc-gone" and "u-nobody" used by the cases are deliberately absent, so looking them up finds
// nothing.
struct ReceiptStore
{
    StoreFixture f;
    ReceiptStore()
    {
        AppUser owner = accounts::user(QStringLiteral("u-owner"), UserRole::owner);
        owner.phone = kOwnerPhone;
        f.db->saveUser(owner);
        f.db->upsertLocation(branch(QStringLiteral("loc-phone-only"), QString(), kBranchPhone));
        f.db->upsertLocation(branch(QStringLiteral("loc-full"), QStringLiteral("3 Herbert Macaulay Way"), kBranchPhone));
        // The writes above may leave work running in the background; it has to end before a test
        // reads the store.
        f.waitForBackground();
    }
};

} // namespace

class TestSaleDocuments : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and data row, also when a check failed and
    // returned early. The hook set in rollPrinting holds references to that test's locals, so it
    // must not outlive them.
    void cleanup() { pdf::setPrintDialogHook({}); }

    // Where the address and phone come from: the branch where it has them,
    // each falling back on its own to the business and the owner.
    void addressAndPhone_data()
    {
        QTest::addColumn<QString>("locationId");
        QTest::addColumn<QString>("ownerId");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("phone");
        QTest::newRow("no location") << QString() << "u-owner" << "12 Broad Street, Lagos" << kOwnerPhone;
        // The branch's empty address gives way to the business's, while its own phone still wins
        // over the owner's.
        QTest::newRow("branch with a phone only") << "loc-phone-only" << "u-owner" << "12 Broad Street, Lagos"
                                                  << kBranchPhone;
        QTest::newRow("branch with both") << "loc-full" << "u-owner" << "3 Herbert Macaulay Way" << kBranchPhone;
        QTest::newRow("deleted location") << "loc-gone" << "u-owner" << "12 Broad Street, Lagos" << kOwnerPhone;
        // Without an owner row there is no phone to fall back on, but the address still comes from
        // the business.
        QTest::newRow("owner not stored here") << QString() << "u-nobody" << "12 Broad Street, Lagos" << QString();
    }
    void addressAndPhone()
    {
        QFETCH(QString, locationId);
        QFETCH(QString, ownerId);
        QFETCH(QString, address);
        QFETCH(QString, phone);
        ReceiptStore s;
        Sale sold = tenThousand();
        // The first and last rows leave the sale's location as it was built, rather than storing
        // an empty id in it.
        if (!locationId.isEmpty())
            sold.locationId = locationId;
        const pdf::ReceiptData data = pdf::gatherReceipt(*s.f.db, shop(ownerId), sold);
        // A missing value and an empty one count as the same here, so the rows can write "no
        // phone" as an empty string.
        QCOMPARE(data.address.value_or(QString()), address);
        QCOMPARE(data.phone.value_or(QString()), phone);
        const QString text = readBack(pdf::receiptPdf(data));
        QVERIFY(text.contains(address));
        // Every text contains the empty string, so looking for an empty phone would prove nothing.
        // The check is turned round instead: neither of the two phones in the store may appear.
        if (phone.isEmpty()) {
            QVERIFY(!text.contains(kOwnerPhone));
            QVERIFY(!text.contains(kBranchPhone));
        } else {
            QVERIFY(text.contains(phone));
        }
    }

    // The lines of both receipts, present or absent by case.
    void receiptLines_data()
    {
        // The kind picks the change that receiptLines makes to the sale, and "cash" matches none
        // of its branches, so that row prints the sale as built. The four lists are looked for in
        // the A4 and roll texts separately, since the two layouts differ.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("a4Present");
        QTest::addColumn<QStringList>("a4Absent");
        QTest::addColumn<QStringList>("rollPresent");
        QTest::addColumn<QStringList>("rollAbsent");
        const QStringList lines{"Rice 50kg", "Palm Oil", "Ref: QV12345678ABC", "5 Mar 2025 · 9:07 AM"};
        // The roll has no unit price column, so "4,000" must be missing there while the line total
        // 8,000 stays. No other amount on this receipt contains "4,000", so the check cannot trip
        // over one.
        QTest::newRow("cash, no discount or VAT")
            << "cash"
            << (lines + QStringList{"ITEM QTY PRICE TOTAL", "Rice 50kg 2 4,000 8,000", "TOTAL: ₦10,000",
                                    "Payment: Cash Staff: Bola", "Thank you for your business!",
                                    "Generated by Tovra"})
            << QStringList{"Subtotal", "Discount", "VAT", "Customer:"}
            << QStringList{"Ref: QV12345678ABC", "5 Mar 2025 9:07 AM", "ITEM QTY TOTAL", "Rice 50kg 2 8,000",
                           "TOTAL 10,000", "Payment: Cash", "Staff: Bola", "Powered by Tovra"}
            << QStringList{"Subtotal", "Discount", "VAT", "4,000", "Customer:"};
        // 7.5% of 10,000 is 750, which gives 10,750. The A4 receipt shows a subtotal as soon as
        // there is VAT, while the roll goes without one here and has it in the discount row below.
        QTest::newRow("VAT without discount")
            << "vat" << QStringList{"Subtotal: 10,000", "VAT (7.5%): +750", "TOTAL: ₦10,750"}
            << QStringList{"Discount"}
            << QStringList{"VAT (7.5%) +750", "TOTAL 10,750"} << QStringList{"Subtotal", "Discount"};
        // 10,000 - 500 + 750 = 10,250. The VAT stored with the sale is still printed after the
        // business's rate went to 0, but without a percentage, which is why "VAT (" must not
        // appear.
        QTest::newRow("discount and VAT at a rate now 0")
            << "discount-vat-rate-0" << QStringList{"Subtotal: 10,000", "Discount: -500", "VAT: +750", "TOTAL: ₦10,250"}
            << QStringList{"VAT ("}
            << QStringList{"Subtotal 10,000", "Discount -500", "VAT +750", "TOTAL 10,250"} << QStringList{"VAT ("};
        QTest::newRow("credit to a customer")
            << "credit" << QStringList{"Payment: Credit", "Customer: Mama Chidi"} << QStringList{}
            << QStringList{"Payment: Credit", "Customer: Mama Chidi"} << QStringList{};
        QTest::newRow("split with a credit part")
            << "split" << QStringList{"Payment: Split", "Cash: 5,000", "Credit: 5,000"} << QStringList{}
            << QStringList{"Payment: Split", "Cash: 5,000", "Credit: 5,000"} << QStringList{};
        // Names that are set but empty keep their labels on A4 and lose them on the roll.
        QTest::newRow("empty staff and customer names")
            << "empty-names" << QStringList{"Staff:", "Customer:"} << QStringList{"Bola"}
            << QStringList{} << QStringList{"Staff:", "Customer:"};
        QTest::newRow("no staff name, a described line")
            << "described" << QStringList{"Rice 50kg 2 4,000 8,000", "Long grain, parboiled"} << QStringList{"Staff:"}
            << QStringList{} << QStringList{"Long grain", "Staff:"};
    }
    void receiptLines()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, a4Present);
        QFETCH(QStringList, a4Absent);
        QFETCH(QStringList, rollPresent);
        QFETCH(QStringList, rollAbsent);
        ReceiptStore s;
        Business business = shop(QStringLiteral("u-owner"));
        Sale sold = tenThousand();
        // Totals and VAT are written in by hand, so the receipt has to print what the sale holds.
        if (kind == QLatin1String("vat")) {
            sold.vatAmount = 750;
            sold.total = 10750;
        } else if (kind == QLatin1String("discount-vat-rate-0")) {
            business.vatRate = 0;
            sold.discount = 500;
            sold.vatAmount = 750;
            sold.total = 10250;
        } else if (kind == QLatin1String("credit")) {
            sold.type = PaymentMode::credit;
            sold.customerName = QStringLiteral("Mama Chidi");
        } else if (kind == QLatin1String("split")) {
            sold.type = PaymentMode::split;
            sold.payments = {{PaymentMode::cash, 5000}, {PaymentMode::credit, 5000}};
        } else if (kind == QLatin1String("empty-names")) {
            // This leaves the optional holding an empty string, which is not the same as the reset
            // in the "described" case: A4 prints "Staff:" for the first and omits it for the
            // second.
            sold.staffName = QString();
            sold.customerName = QString();
        } else if (kind == QLatin1String("described")) {
            sold.staffName.reset();
            sold.items[0].description = QStringLiteral("Long grain, parboiled");
        }
        const pdf::ReceiptData data = pdf::gatherReceipt(*s.f.db, business, sold);
        const QByteArray a4 = pdf::receiptPdf(data);
        const QByteArray roll = pdf::narrowReceiptPdf(data, 58);
        const QString a4Text = readBack(a4);
        const QString rollText = readBack(roll);
        for (const QString &line : a4Present)
            QVERIFY2(a4Text.contains(line), qPrintable(line + QStringLiteral(" missing from:\n") + a4Text));
        for (const QString &line : a4Absent)
            QVERIFY2(!a4Text.contains(line), qPrintable(line + QStringLiteral(" shown in:\n") + a4Text));
        for (const QString &line : rollPresent)
            QVERIFY2(rollText.contains(line), qPrintable(line + QStringLiteral(" missing from:\n") + rollText));
        for (const QString &line : rollAbsent)
            QVERIFY2(!rollText.contains(line), qPrintable(line + QStringLiteral(" shown in:\n") + rollText));
        // QtPdf reads the same pages: one A4 page, one roll page.
        const QList<pdfread::Page> a4Pages = pdfread::pages(a4);
        QCOMPARE(a4Pages.size(), 1);
        // A4 is 210 × 297 mm. At 72 points to 25.4 mm that is 595.28 × 841.89, which rounds to 595
        // × 842.
        QCOMPARE(a4Pages.first().size.toSize(), QSize(595, 842));
        QVERIFY(a4Pages.first().text.contains(QStringLiteral("QV12345678ABC")));
        QCOMPARE(pdfread::pages(roll).size(), 1);
        // One row is enough for pictures of both layouts. The images returned are not checked.
        if (kind == QLatin1String("split")) {
            pdfread::render(a4, 0, 100, QStringLiteral("doc_receipt_a4"));
            pdfread::render(roll, 0, 200, QStringLiteral("doc_receipt_roll"));
        }
    }

    // A sale of many lines flows onto further pages instead of being cut.
    void longReceiptFlowsOntoMorePages()
    {
        ReceiptStore s;
        Sale sold = tenThousand();
        // The two stock lines and their total are dropped, and the loop builds both up again: 90
        // lines of 100 make 9,000.
        sold.items.clear();
        sold.total = 0;
        for (int i = 1; i <= 90; ++i) {
            // Numbers are padded to two digits so that no name is the start of another. With plain
            // numbers "Line item 1" would also be counted inside "Line item 10", and the count of
            // 1 below would fail.
            sold.items.append(named(QStringLiteral("Line item %1").arg(i, 2, 10, QLatin1Char('0')), 1, 100));
            sold.total += 100;
        }
        const QByteArray bytes = pdf::receiptPdf(pdf::gatherReceipt(*s.f.db, shop(QStringLiteral("u-owner")), sold));
        const QList<pdfread::Page> pages = pdfread::pages(bytes);
        QVERIFY(pages.size() >= 2);
        QString all;
        for (const pdfread::Page &page : pages)
            all += page.text;
        // A count of exactly 1 over all pages catches a line lost at a page break as well as one
        // repeated on both sides of it.
        for (int i = 1; i <= 90; ++i)
            QCOMPARE(all.count(QStringLiteral("Line item %1").arg(i, 2, 10, QLatin1Char('0'))), 1);
        QVERIFY(pages.last().text.contains(QStringLiteral("Thank you for your business!")));
    }

    // The saved width decides the roll page and the print format; a
    // cancelled dialog is an error with its own sentence, and nothing prints.
    void rollPrinting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mm");
        QTest::newRow("nothing saved") << QString() << 58;
        QTest::newRow("58") << "58" << 58;
        // The stored text has to be "80" itself to give the wide roll; the same number written
        // another way gets the 58 mm default.
        QTest::newRow("80.0 is not 80") << "80.0" << 58;
        QTest::newRow("80") << "80" << 80;
    }
    void rollPrinting()
    {
        QFETCH(QString, stored);
        QFETCH(int, mm);
        ReceiptStore s;
        // For "nothing saved" no setting is written at all, so the default is tested against a
        // missing setting and not an empty one.
        if (!stored.isEmpty())
            s.f.db->setMeta(DeviceSettings::thermalPrinterWidthMm, stored);
        QWidget parent;
        QTemporaryDir out;
        const QString printed = out.filePath(QStringLiteral("printed.pdf"));
        QPageLayout offered;
        QString job;
        // The hook takes the place of the print dialog. It notes the layout and job name first, as
        // the service prepared them, and then sends the output to a PDF file; returning true lets
        // the printing go on.
        pdf::setPrintDialogHook([&](QPrinter &printer) {
            offered = printer.pageLayout();
            job = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        const Business business = shop(QStringLiteral("u-owner"));
        const Sale sold = tenThousand();
        waitTask(ThermalPrinterService::printReceipt(&parent, *s.f.db, business, sold));
        QCOMPARE(job, QStringLiteral("Tovra_Receipt_QV12345678ABC"));
        QVERIFY(qAbs(offered.fullRect(QPageLayout::Millimeter).width() - mm) < 0.01);
        QCOMPARE(offered.margins(QPageLayout::Millimeter), QMarginsF(0, 0, 0, 0));
        QFile file(printed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<pdfread::Page> pages = pdfread::pages(file.readAll());
        QCOMPARE(pages.size(), 1);
        // 58 mm is 164.41 points and 80 mm is 226.77. Half a point of slack covers a page width
        // rounded to whole points.
        QVERIFY(qAbs(pages.first().size.width() - mm * 72 / 25.4) <= 0.5);
        // The height follows the receipt, not a sheet of paper.
        QVERIFY(pages.first().size.height() < 841);

        // Returning false stands for a cancelled dialog. It replaces the earlier hook, so this
        // second call has no output file set.
        pdf::setPrintDialogHook([](QPrinter &) { return false; });
        try {
            waitTask(ThermalPrinterService::printReceipt(&parent, *s.f.db, business, sold));
            // Reached only if the task ended without throwing.
            QFAIL("A cancelled print went on.");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("Printing was cancelled."));
        }
    }

    // Thirty labels: a full page of 24 in order, then 6; every label's bars
    // read back to its own digits.
    void labelSheet()
    {
        QList<pdf::LabelItem> labels;
        QStringList codes;
        for (int i = 0; i < 30; ++i) {
            // "20" and ten padded digits make the twelve that the check digit is worked out from.
            // For i = 0 they are 200123450000: the odd places add up to 8, the even ones to 9, and
            // 8 + 3 × 9 = 35 needs 5 to reach 40, so the code is 2001234500005. The step of 7919
            // keeps the thirty codes different.
            const QString twelve = QStringLiteral("20%1").arg(123450000 + i * 7919, 10, 10, QLatin1Char('0'));
            const QString code = twelve + QString::number(helpers_detail::ean13CheckDigit(twelve));
            codes << code;
            labels.append({QStringLiteral("Label %1").arg(i + 1, 2, 10, QLatin1Char('0')), code, 1499.6 + i});
        }
        // The first label loses its numbered name here, so the name checks below start at index 1.
        // Its barcode must still decode like the others.
        labels[0].name = QStringLiteral("A very long product name that cannot fit on one label line at all");
        const QByteArray bytes = pdf::barcodeLabelsPdf(labels);
        const QList<pdfread::Page> pages = pdfread::pages(bytes);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0].size.toSize(), QSize(595, 842));
        for (int i = 1; i < 30; ++i)
            QCOMPARE(pages[i < 24 ? 0 : 1].text.count(QStringLiteral("Label %1").arg(i + 1, 2, 10, QLatin1Char('0'))), 1);
        // Only the first label can give this price: 1499.6 rounds to 1,500, and the next one,
        // 1500.6, to 1,501.
        QVERIFY(pages[0].text.contains(QStringLiteral("₦1,500")));
        // The names come in the given order, three to a row.
        const QString first = pdfread::popplerText(bytes);
        // With three to a row, 02 and 05 are the middle labels of the first two rows and 24 ends
        // the eighth.
        QVERIFY(first.indexOf(QStringLiteral("Label 02")) < first.indexOf(QStringLiteral("Label 05")));
        QVERIFY(first.indexOf(QStringLiteral("Label 05")) < first.indexOf(QStringLiteral("Label 24")));

        for (int page = 0; page < 2; ++page) {
            const QImage image = pdfread::render(bytes, page, 200, QStringLiteral("doc_labels_page%1").arg(page + 1));
            QVERIFY(!image.isNull());
            QStringList decoded = pdfread::decodeEan13(image);
            decoded.sort();
            // The second slice starts at 24 and stops at the end of the list, so it has the last 6
            // codes. Both lists are sorted because the order in which a reader finds the bars does
            // not matter, while a missing or extra code still makes them differ.
            QStringList expected = codes.mid(page * 24, 24);
            expected.sort();
            QCOMPARE(decoded, expected);
        }
        // The second page's one label lies in its top-left corner.
        const QList<pdf::LabelItem> one = labels.mid(0, 25);
        // 25 labels fill the first page and leave just the label at index 24 for the second.
        const QImage second = pdfread::render(pdf::barcodeLabelsPdf(one), 1, 150, QString());
        QCOMPARE(pdfread::decodeEan13(second), QStringList{codes[24]});
        // At 150 dots per inch this corner is 2.8 × 1.6 inches, about 71 × 41 mm, or roughly a
        // third of the page's width. The label decodes from it only if its bars lie wholly inside.
        const QImage topLeft = second.copy(0, 0, 420, 240);
        QCOMPARE(pdfread::decodeEan13(topLeft), QStringList{codes[24]});
    }

    void labelSheetRefusesABarcodeThatIsNoEan13()
    {
        // Five digits cannot be an EAN-13 code. The sheet must refuse them with this exception
        // type; another type or a normal return fails the test.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 pdf::barcodeLabelsPdf({{QStringLiteral("Bad"), QStringLiteral("12345"), 100}}));
    }
};

QTEST_MAIN(TestSaleDocuments)
#include "tst_sale_documents.moc"
