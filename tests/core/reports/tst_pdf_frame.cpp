// The layout layer and the report frame, read back as a reader would:
// pages and sizes through QtPdf, text and fonts through poppler, bars
// through zbar.

#include "core/reports/ean13.h"
#include "core/reports/pdf_layout.h"
#include "core/reports/report_blocks.h"
#include "pdf_read.h"

#include <QThread>
#include <QtTest>

#include <memory>

namespace {

pdf::HeaderInfo frameHeader()
{
    pdf::HeaderInfo info;
    info.businessName = QStringLiteral("Ada Stores");
    info.address = QStringLiteral("12 Broad Street, Lagos");
    info.phone = QStringLiteral("08012345678");
    info.title = QStringLiteral("Monthly Sales Report");
    info.period = QStringLiteral("Month: Dec 2026");
    return info;
}

// Lines of `page` that hold `needle`.
int countIn(const QString &page, const QString &needle)
{
    return int(page.count(needle));
}

} // namespace

class TestPdfFrame : public QObject
{
    Q_OBJECT

private slots:
    void moneyAndRates_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("signedText");
        QTest::newRow("grouped and rounded") << 1234567.6 << "1,234,568" << "1,234,568";
        QTest::newRow("negative drops its sign") << -1234.4 << "1,234" << "(1,234)";
        QTest::newRow("rounds up a group") << 999999.7 << "1,000,000" << "1,000,000";
        QTest::newRow("zero") << 0.0 << "0" << "0";
        QTest::newRow("loss in brackets") << -2500.0 << "2,500" << "(2,500)";
    }
    void moneyAndRates()
    {
        QFETCH(double, amount);
        QFETCH(QString, plain);
        QFETCH(QString, signedText);
        QCOMPARE(pdf::naira(amount), plain);
        QCOMPARE(pdf::signedNaira(amount), signedText);
    }

    void rateText()
    {
        QCOMPARE(pdf::rateText(7.0), QStringLiteral("7"));
        QCOMPARE(pdf::rateText(7.5), QStringLiteral("7.5"));
        QCOMPARE(pdf::rateText(0.125), QStringLiteral("0.125"));
    }

    void fileNames()
    {
        QCOMPARE(pdf::receiptFileName(QStringLiteral("QV12345678ABC")), QStringLiteral("Tovra_Receipt_QV12345678ABC"));
        QCOMPARE(pdf::barcodeLabelsFileName(1765432100123), QStringLiteral("Tovra_Barcode_Labels_1765432100123"));
        // A reference a file name cannot hold stays readable.
        QCOMPARE(pdf::fileName(QStringLiteral("Waybill"), QStringLiteral("WB/12:3")), QStringLiteral("Tovra_Waybill_WB-12-3"));
    }

    void ean13CheckDigits_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("valid");
        QTest::newRow("known number") << "4006381333931" << true;
        QTest::newRow("another known number") << "5901234123457" << true;
        QTest::newRow("check digit of a lone 2") << "2000000000008" << true;
        QTest::newRow("in-store prefix") << "2012345678903" << true;
        QTest::newRow("wrong check digit") << "4006381333932" << false;
        QTest::newRow("twelve digits") << "400638133393" << false;
        QTest::newRow("a letter") << "40063813339A1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void ean13CheckDigits()
    {
        QFETCH(QString, digits);
        QFETCH(bool, valid);
        QCOMPARE(pdf::isEan13(digits), valid);
        if (!valid)
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pdf::ean13Modules(digits));
    }

    // The symbol of 5901234123457 as the standard's tables give it: first
    // digit 5 sets the left half to L G G L L G.
    void ean13ModulePattern()
    {
        const QString expected = QStringLiteral("101"
                                                "0001011" "0100111" "0110011" "0010011" "0111101" "0011101"
                                                "01010"
                                                "1100110" "1101100" "1000010" "1011100" "1001110" "1000100"
                                                "101");
        QCOMPARE(pdf::ean13Modules(QStringLiteral("5901234123457")), expected);
        // A first digit of 0 keeps every left digit in the L code.
        QVERIFY(pdf::ean13Modules(QStringLiteral("0012345678905")).startsWith(QStringLiteral("101" "0001101" "0011001" "0010011")));
    }

    // Drawn bars are read back by a scanner's decoder.
    void ean13BarsDecode()
    {
        const QStringList codes{QStringLiteral("4006381333931"), QStringLiteral("5901234123457"),
                                QStringLiteral("2012345678903")};
        pdf::Document doc(pdf::PageFormat::a4(40));
        for (const QString &code : codes)
            doc.add({pdf::aligned(pdf::box(pdf::ean13(code), {.width = 175}), pdf::Align::left), pdf::gap(60)});
        const QImage page = pdfread::render(doc.save(), 0, 150, QStringLiteral("doc_ean13"));
        QVERIFY(!page.isNull());
        QStringList decoded = pdfread::decodeEan13(page);
        decoded.sort();
        QStringList expected = codes;
        expected.sort();
        QCOMPARE(decoded, expected);
    }

    // The embedded font writes the signs the standard fonts lack as themselves.
    void embeddedFontHasTheSigns()
    {
        const QString signs = QStringLiteral("₦1,500 — Paid… ✓ ⚠");
        pdf::Document doc(pdf::PageFormat::a4(40));
        doc.add(pdf::text(signs, {.size = 12}));
        doc.add(pdf::text(QStringLiteral("Bold ✓"), {.size = 12, .bold = true}));
        doc.add(pdf::text(QStringLiteral("Italic —"), {.size = 12, .italic = true}));
        const QByteArray bytes = doc.save();
        QVERIFY(pdfread::popplerText(bytes).contains(signs));
        QVERIFY(pdfread::pages(bytes).value(0).text.contains(signs));
        const QString fonts = pdfread::fonts(bytes);
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans")), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans-Bold")), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans-Oblique")), qPrintable(fonts));
        // Every font is embedded (pdffonts' "emb" column).
        for (const QString &line : fonts.split(QLatin1Char('\n')).mid(2))
            if (!line.trimmed().isEmpty())
                QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
    }

    // A worker lets go of its document fonts after each document it writes
    // and makes them again for the next: its documents come out as one
    // written on the interface thread (whose fonts stay), the same words in
    // the same places, the same fonts embedded, the same pixels.
    void aWorkerWritesTheSameDocumentWithItsFontsMadeAgain()
    {
        const auto write = [] {
            pdf::Document doc(pdf::PageFormat::a4(40));
            doc.add(pdf::text(QStringLiteral("₦1,500 — Paid… ✓ ⚠"), {.size = 12}));
            doc.add(pdf::text(QStringLiteral("Bold ✓"), {.size = 12, .bold = true}));
            doc.add(pdf::text(QStringLiteral("Italic —"), {.size = 12, .italic = true}));
            pdf::Table table = pdf::reportTable({3, 1, 1.5}, {pdf::Align::left, pdf::Align::centre, pdf::Align::right},
                                                {QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Amount")});
            for (int i = 1; i <= 60; ++i)
                table.addTextRow({QStringLiteral("Row item %1, a name long enough to wrap in its cell").arg(i),
                                  QString::number(i), pdf::naira(i * 1000.0)});
            doc.add(table.block());
            return doc.save();
        };
        QList<QByteArray> written;
        std::unique_ptr<QThread> worker(QThread::create([&written, &write] {
            for (int i = 0; i < 2; ++i)
                written << write();
        }));
        worker->start();
        QVERIFY(worker->wait(120000));
        QCOMPARE(written.size(), 2);
        const QByteArray here = write();
        const QList<pdfread::Word> expected = pdfread::words(here);
        QVERIFY(expected.size() > 300);
        const QString fonts = pdfread::fonts(here);
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans-Oblique")), qPrintable(fonts));
        const QImage firstPage = pdfread::render(here, 0, 100, QString());
        QVERIFY(!firstPage.isNull());
        for (const QByteArray &bytes : std::as_const(written)) {
            const QList<pdfread::Word> words = pdfread::words(bytes);
            QCOMPARE(words.size(), expected.size());
            for (qsizetype i = 0; i < words.size(); ++i) {
                QCOMPARE(words.at(i).text, expected.at(i).text);
                QCOMPARE(words.at(i).page, expected.at(i).page);
                QCOMPARE(words.at(i).box, expected.at(i).box);
            }
            QCOMPARE(pdfread::fonts(bytes), fonts);
            QCOMPARE(pdfread::render(bytes, 0, 100, QString()), firstPage);
        }
    }

    // A long table flows over pages: the header and the footer on every
    // page, the table's header row at the top of the table on every page it
    // reaches (above that page's first row), the page numbers with the
    // count, every row once.
    void tableSplitsAcrossPagesInTheFrame()
    {
        pdf::Document doc = pdf::reportDocument(frameHeader());
        doc.add(pdf::summaryCard({{QStringLiteral("Total Sales"), QStringLiteral("1,500,000"), QStringLiteral("120 sales"), true},
                                  {QStringLiteral("Profit"), QStringLiteral("300,000"), std::nullopt, false}}));
        doc.add(pdf::sectionTitle(QStringLiteral("Sales ledger")));
        pdf::Table table = pdf::reportTable({3, 1, 1.5}, {pdf::Align::left, pdf::Align::centre, pdf::Align::right},
                                            {QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Amount")});
        const int rows = 120;
        for (int i = 1; i <= rows; ++i)
            table.addTextRow({QStringLiteral("Row item %1").arg(i, 3, 10, QLatin1Char('0')), QString::number(i),
                              pdf::naira(i * 1000.0)});
        doc.add(table.block());
        doc.add(pdf::plRow(QStringLiteral("Total"), pdf::naira(7260000), {.isTotal = true}));
        doc.add(pdf::netBar(QStringLiteral("NET PROFIT"), pdf::signedNaira(-2500), false));
        const QByteArray bytes = doc.save();
        const QList<pdfread::Page> pages = pdfread::pages(bytes);
        QVERIFY(pages.size() >= 3);
        QCOMPARE(doc.pageCount(), int(pages.size()));
        QString all;
        for (int p = 0; p < pages.size(); ++p) {
            const QString &text = pages[p].text;
            QCOMPARE(pages[p].size.toSize(), QSize(595, 842));
            QVERIFY(text.contains(QStringLiteral("Ada Stores")));
            QVERIFY(text.contains(QStringLiteral("Monthly Sales Report")));
            QVERIFY(text.contains(QStringLiteral("Generated: ")));
            QVERIFY(text.contains(QStringLiteral("Generated by Tovra · ")));
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())), qPrintable(text));
            QCOMPARE(countIn(text, QStringLiteral("ITEM")), 1);
            QCOMPARE(countIn(text, QStringLiteral("AMOUNT")), 1);
            QVERIFY2(text.indexOf(QStringLiteral("ITEM")) < text.indexOf(QStringLiteral("Row item")), qPrintable(text));
            all += text;
        }
        for (int i = 1; i <= rows; ++i)
            QCOMPARE(countIn(all, QStringLiteral("Row item %1").arg(i, 3, 10, QLatin1Char('0'))), 1);
        QVERIFY2(pdfread::popplerText(bytes).contains(QStringLiteral("SALES LEDGER")), qPrintable(pdfread::popplerText(bytes)));
        QVERIFY(pages.first().text.contains(QStringLiteral("TOTAL SALES")));
        QVERIFY(pages.last().text.contains(QStringLiteral("(2,500)")));
        pdfread::render(bytes, 0, 72, QStringLiteral("doc_frame_page1"));
        pdfread::render(bytes, 1, 72, QStringLiteral("doc_frame_page2"));
        pdfread::render(bytes, 2, 72, QStringLiteral("doc_frame_page3"));
    }

    // A heading never ends a page alone: wherever the page's foot falls
    // (the content above it grown step by step), "SALES LEDGER" is on the
    // page of the table's header row and first row; where they fit, all
    // stay on the first page.
    void aHeadingGoesWithTheStartOfItsTable_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("upright") << false;
        QTest::newRow("turned") << true;
    }
    void aHeadingGoesWithTheStartOfItsTable()
    {
        QFETCH(bool, landscape);
        pdf::HeaderInfo info = frameHeader();
        info.page = {.landscape = landscape};
        const double pageHeight = landscape ? pdf::a4Width : pdf::a4Height;
        int onFirstPage = 0;
        int moved = 0;
        QByteArray movedBytes;
        for (double above = pageHeight - 260; above < pageHeight - 120; above += 3) {
            pdf::Document doc = pdf::reportDocument(info);
            doc.add(pdf::text(QStringLiteral("Summary of the month")));
            doc.add(pdf::custom([above](const pdf::Canvas &, double) { return above; },
                                [](const pdf::Canvas &, const QRectF &) {}));
            doc.add(pdf::sectionTitle(QStringLiteral("Sales Ledger")));
            pdf::Table table = pdf::reportTable({1.8, 1.2, 3, 1.4, 0.8},
                                                {pdf::Align::left, pdf::Align::left, pdf::Align::left,
                                                 pdf::Align::right, pdf::Align::centre},
                                                {QStringLiteral("Date"), QStringLiteral("Ref"), QStringLiteral("Items"),
                                                 QStringLiteral("Total"), QStringLiteral("Type")});
            for (int i = 1; i <= 6; ++i)
                table.addTextRow({QStringLiteral("05/03/2025"), QStringLiteral("QV10%1").arg(i),
                                  QStringLiteral("Rice 50kg"), pdf::naira(i * 1000.0), QStringLiteral("Cash")});
            doc.add(table.block());
            const QByteArray bytes = doc.save();
            const QList<pdfread::Page> pages = pdfread::pages(bytes);
            qsizetype heading = -1;
            qsizetype firstRow = -1;
            for (qsizetype p = 0; p < pages.size(); ++p) {
                if (heading < 0 && pages[p].text.contains(QStringLiteral("SALES LEDGER")))
                    heading = p;
                if (firstRow < 0 && pages[p].text.contains(QStringLiteral("QV101")))
                    firstRow = p;
            }
            QVERIFY(heading >= 0 && firstRow >= 0);
            QVERIFY2(heading == firstRow,
                     qPrintable(QStringLiteral("%1 pt above: the heading on page %2, its first row on page %3")
                                    .arg(above).arg(heading + 1).arg(firstRow + 1)));
            QVERIFY(pages[firstRow].text.contains(QStringLiteral("DATE")));
            if (heading == 0) {
                ++onFirstPage;
            } else {
                ++moved;
                // The first one: the content above still on page 1.
                if (movedBytes.isEmpty())
                    movedBytes = bytes;
            }
        }
        QVERIFY(onFirstPage > 0);
        QVERIFY(moved > 0);
        pdfread::render(movedBytes, 0, 60,
                        QStringLiteral("doc_heading_moved_%1_page1").arg(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")));
        pdfread::render(movedBytes, 1, 60,
                        QStringLiteral("doc_heading_moved_%1_page2").arg(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")));
    }

    // A word too wide for its cell even when set smaller is broken inside
    // the cell: its pieces, in order, make the whole word, none outside the
    // cell. A single-line text too long for its width ends in "…" inside it.
    void tooWideTextIsBrokenOrShortenedInsideItsWidth()
    {
        const QString token = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJ");
        pdf::Document doc(pdf::PageFormat::a4(40));
        pdf::Table table({1, 3}, {pdf::Align::right, pdf::Align::left});
        table.addTextRow({token, QStringLiteral("beside")});
        doc.add(table.block());
        doc.add(pdf::gap(20));
        pdf::BoxStyle narrow;
        narrow.width = 80;
        doc.add(pdf::box(pdf::text(QStringLiteral("Premium Basmati Rice 50kg bag"), {.size = 10, .singleLine = true}),
                         narrow));
        const QByteArray bytes = doc.save();
        const double cellRight = 40 + (595.28 - 80) / 4;
        const QList<pdfread::Word> words = pdfread::words(bytes);
        double shortened = -1;
        double boxTop = 1e9;
        for (const pdfread::Word &w : words) {
            if (w.text.endsWith(QStringLiteral("…"))) {
                shortened = w.box.right();
                boxTop = w.box.top() - 1;
            }
        }
        QString joined;
        for (const pdfread::Word &w : words) {
            if (w.box.top() >= boxTop || w.text == u"beside")
                continue;
            QVERIFY2(w.box.left() >= 40 - 0.5 && w.box.right() <= cellRight + 0.5, qPrintable(w.text));
            joined += w.text;
        }
        QCOMPARE(joined, token);
        QVERIFY2(shortened > 0, "the single line is not shortened with …");
        QVERIFY(shortened <= 40 + 80 + 0.5);
        const QString text = pdfread::popplerText(bytes);
        QVERIFY2(text.contains(QStringLiteral("Premium")) && !text.contains(QStringLiteral("50kg bag")), qPrintable(text));
        pdfread::render(bytes, 0, 100, QStringLiteral("doc_too_wide_text"));
    }

    // One table block laid out in documents of two widths: each measures
    // its rows at its own width (a narrow page wraps more and takes more
    // pages), and every row is written once in each.
    void oneTableAtTwoWidths()
    {
        pdf::Table table = pdf::reportTable({3, 1}, {pdf::Align::left, pdf::Align::right},
                                            {QStringLiteral("Item"), QStringLiteral("Amount")});
        const int rows = 150;
        for (int i = 1; i <= rows; ++i)
            table.addTextRow({QStringLiteral("Row %1 with a name long enough to wrap on a narrow page").arg(i, 3, 10, QLatin1Char('0')),
                              pdf::naira(i * 100.0)});
        const pdf::BlockPtr block = table.block();
        const auto pagesAt = [&block, rows](double margin) {
            pdf::Document doc(pdf::PageFormat::a4(margin));
            doc.add(block);
            const QByteArray bytes = doc.save();
            QString all;
            for (const pdfread::Page &page : pdfread::pages(bytes))
                all += page.text;
            for (int i = 1; i <= rows; ++i)
                if (countIn(all, QStringLiteral("Row %1").arg(i, 3, 10, QLatin1Char('0'))) != 1)
                    return -1;
            return doc.pageCount();
        };
        const int wide = pagesAt(30);
        const int narrow = pagesAt(200);
        const int wideAgain = pagesAt(30);
        QVERIFY(wide > 0 && narrow > 0);
        QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 pages narrow, %2 wide").arg(narrow).arg(wide)));
        QCOMPARE(wideAgain, wide);
    }

    // Empty optional lines leave nothing; given location lines show.
    void headerLinesByCase()
    {
        pdf::HeaderInfo bare;
        bare.businessName = QStringLiteral("Bare Shop");
        bare.address = QString();
        bare.title = QStringLiteral("Cash Flow");
        bare.period = QStringLiteral("Date: 15 Dec 2026");
        bare.locationPhone = QStringLiteral("0809 999 0000");
        pdf::Document doc = pdf::reportDocument(bare);
        doc.add(pdf::text(QStringLiteral("Body")));
        const QStringList lines = pdfread::popplerLines(doc.save());
        const QString joined = lines.join(QLatin1Char('\n'));
        QVERIFY(joined.contains(QStringLiteral("Cash Flow")));
        QVERIFY(joined.contains(QStringLiteral("0809 999 0000")));
        QVERIFY(joined.contains(QStringLiteral("Date: 15 Dec 2026")));
        // The phone line of the location comes right under the title; the
        // business has no address or phone lines: only the name at the left.
        const int title = int(lines.indexOf(QRegularExpression(QStringLiteral(".*Cash Flow$"))));
        QVERIFY(title >= 0);
        QVERIFY(lines.value(title + 1).endsWith(QStringLiteral("0809 999 0000")));
        QVERIFY(lines.value(title + 1).startsWith(QStringLiteral("0809")));
    }

    // A title longer than its side wraps there; the business name keeps its room.
    void longTitleWrapsBesideTheName()
    {
        pdf::HeaderInfo info = frameHeader();
        info.businessName = QStringLiteral("Mama Chidi Provisions and Sons");
        info.title = QStringLiteral("POS Transaction Report — Monthly (1 Dec 2026 — 31 Dec 2026) for every branch");
        pdf::Document doc = pdf::reportDocument(info);
        doc.add(pdf::text(QStringLiteral("Body")));
        const QString text = pdfread::popplerText(doc.save());
        QVERIFY2(text.contains(QStringLiteral("Mama Chidi Provisions")), qPrintable(text));
        for (const QString &word : info.title.split(QLatin1Char(' ')))
            QVERIFY2(text.contains(word), qPrintable(word));
    }

    // A roll page is as wide as the paper (to the nearest point) and as tall as its content.
    void rollPageWidths_data()
    {
        QTest::addColumn<int>("mm");
        QTest::addColumn<double>("width");
        QTest::newRow("58 mm") << 58 << 164.41;
        QTest::newRow("80 mm") << 80 << 226.77;
    }
    void rollPageWidths()
    {
        QFETCH(int, mm);
        QFETCH(double, width);
        const auto build = [mm](int lines) {
            pdf::Document doc(pdf::PageFormat::roll(mm));
            for (int i = 0; i < lines; ++i)
                doc.add(pdf::text(QStringLiteral("Line %1").arg(i), {.size = 8}));
            return doc.save();
        };
        const QList<pdfread::Page> shortRoll = pdfread::pages(build(5));
        const QList<pdfread::Page> longRoll = pdfread::pages(build(200));
        QCOMPARE(shortRoll.size(), 1);
        QCOMPARE(longRoll.size(), 1);
        // Qt's PDF writer keeps page sizes in whole points.
        QVERIFY2(qAbs(shortRoll.first().size.width() - width) <= 0.5, qPrintable(QString::number(shortRoll.first().size.width())));
        QVERIFY(qAbs(longRoll.first().size.width() - width) <= 0.5);
        QVERIFY(longRoll.first().size.height() > shortRoll.first().size.height() * 10);
        QVERIFY(longRoll.first().size.height() > 841.89);
        QVERIFY(longRoll.first().text.contains(QStringLiteral("Line 199")));
    }
};

QTEST_MAIN(TestPdfFrame)
#include "tst_pdf_frame.moc"
