// The one document preview: every page shown, double-click zoom, print from
// the bar (A4, "Document") and from the page view's bar (the chosen
// format), share as a file with the document's name, and a cancelled print.

#include "core/reports/pdf_layout.h"
#include "core/reports/pdf_read.h"
#include "core/reports/pdf_print.h"
#include "core/reports/report_blocks.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"
#include "shared/utils/app_error.h"
#include "support/platform_answers.h"
#include "support/screen_shots.h"
#include "support/worker_hold.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfView>
#include <QPrintDialog>
#include <QTimer>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLabel>
#include <QWheelEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

pdf::Document threePages()
{
    pdf::Document doc(pdf::PageFormat::a4(40));
    for (int page = 1; page <= 3; ++page) {
        doc.add(pdf::text(QStringLiteral("Ada Stores — page body %1").arg(page), {.size = 16, .bold = true}));
        doc.add(pdf::text(QStringLiteral("Rice 50kg ×2 ₦8,000"), {.size = 11}));
        doc.add(pdf::pageBreak());
    }
    return doc;
}

pdf::LaidOut threePageDocument()
{
    return pdf::layOut(threePages());
}

// A report laid out on the sheet asked for: a wide table row shows whether
// the page is turned. As the period reports do, the PDF alone, or the
// document alone to print.
QCoro::Task<pdf::LaidOut> laidOutOn(pdf::PageShape shape, bool toPrint = false)
{
    pdf::Document doc(pdf::PageFormat::sheet(shape, QMarginsF(28, 28, 28, 28)));
    doc.add(pdf::text(QStringLiteral("Sales Report — the whole period"), {.size = 16, .bold = true}));
    doc.add(pdf::text(QStringLiteral("Date Ref Items Total Type"), {.size = 11}));
    if (toPrint)
        co_return pdf::LaidOut{{}, std::make_shared<const pdf::Document>(doc)};
    co_return pdf::LaidOut{doc.save(), nullptr};
}

// A home folder of the test's own without a documents folder, so that
// where the dialogs start can be seen (the user's documents, made when
// missing), and the machine's own home is left alone.
struct FreshHome
{
    QTemporaryDir dir;
    QByteArray home = qgetenv("HOME");
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    FreshHome()
    {
        qputenv("HOME", dir.path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~FreshHome()
    {
        qputenv("HOME", home);
        if (config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    }
    QString documents() const { return dir.filePath(QStringLiteral("Documents")); }
};

// A window with the preview laid over it, open until the test closes it.
struct PreviewWindow
{
    QWidget window;
    pdf::LaidOut laid = threePageDocument();
    QByteArray bytes = laid.pdf;
    std::optional<QCoro::Task<void>> shown;
    ReportPreviewPage *page = nullptr;

    PreviewWindow()
    {
        window.resize(1280, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        shown.emplace(showPdfPreview(&window, laid, QStringLiteral("Receipt — ₦10,000"),
                                     QStringLiteral("Tovra_Receipt_QV123")));
        // The page opens once its PDF is read (on a worker).
        (void)QTest::qWaitFor([this] { return (page = window.findChild<ReportPreviewPage *>()) != nullptr; });
    }
    ~PreviewWindow()
    {
        pdf::setPrintDialogHook({});
    }
    QString toast() { return ToastHost::forWindow(&window)->currentMessage(); }
};

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    // The platform's print dialog opens wide enough to show an output
    // file's whole path ("Print to File"), not only its end.
    void thePrintDialogShowsTheWholeFileName()
    {
        FreshHome home;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString file;
        int room = 0;
        int needed = 0;
        QTimer::singleShot(0, &window, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // "Print to File" is the only printer of a machine without any.
            if (auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("filename")); field && field->isVisible()) {
                file = field->text();
                room = field->width();
                // A usual path, and the field's padding.
                needed = field->fontMetrics().horizontalAdvance(
                             QStringLiteral("/home/someone/Documents/Tovra_Receipt_QV55501234XYZ.pdf")) + 28;
            }
            shots::save(*dialog, QStringLiteral("print_dialog"));
            dialog->reject();
        });
        QVERIFY_THROWS_EXCEPTION(AppError, pdf::printDocument(&window, threePages(),
                                                              QStringLiteral("Tovra_Receipt_QV55501234XYZ")));
        if (file.isEmpty())
            QSKIP("this machine's print dialog offers a printer first, not a file");
        // It offers the documents folder, not the working or home folder.
        QCOMPARE(file, home.documents() + QStringLiteral("/Tovra_Receipt_QV55501234XYZ.pdf"));
        QVERIFY2(room >= needed, qPrintable(QStringLiteral("%1 < %2 for %3").arg(room).arg(needed).arg(file)));
    }

    void showsEveryPageAndZoomsOnDoubleClick()
    {
        PreviewWindow w;
        QVERIFY(w.page);
        QTRY_VERIFY(w.page->isVisible());
        QCOMPARE(w.page->pageCount(), 3);
        for (int p = 1; p <= 3; ++p)
            QVERIFY(w.page->text().contains(QStringLiteral("page body %1").arg(p)));
        QCOMPARE(w.page->title(), QStringLiteral("Receipt — ₦10,000"));
        QPdfView *view = w.page->view();
        QCOMPARE(view->pageMode(), QPdfView::PageMode::MultiPage);
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().center());
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::Custom);
        QVERIFY(view->zoomFactor() > 1);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().center());
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        // A desktop user is told to double-click, and Ctrl with the wheel zooms in steps.
        QVERIFY(w.page->findChild<QLabel *>(QStringLiteral("previewHint"))->text().contains(QStringLiteral("Double-click")));
        const auto wheel = [view](int delta, Qt::KeyboardModifiers modifiers) {
            const QPointF at = view->viewport()->rect().center();
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view->viewport(), &event);
        };
        wheel(120, Qt::ControlModifier);
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::Custom);
        const double zoomedIn = view->zoomFactor();
        QVERIFY(zoomedIn > 1);
        wheel(-240, Qt::ControlModifier);
        QVERIFY(view->zoomFactor() < zoomedIn);
        wheel(-120, Qt::NoModifier); // the wheel alone scrolls and leaves the zoom
        QVERIFY(view->zoomFactor() < zoomedIn);
        // A double-click from a wheel zoom goes back to the page's width.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().center());
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        // The page view renders on its own threads: give it time.
        shots::take(w.window, QStringLiteral("report_preview"), {QSize(1280, 800), QSize(1024, 700)}, 800);

        QTest::mouseClick(w.page->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_VERIFY(w.shown->isReady());
        QVERIFY(!w.window.findChild<ReportPreviewPage *>() || !w.window.findChild<ReportPreviewPage *>()->isVisible());
    }

    // The PDF is read on a worker before the page opens (a year's log runs
    // to thousands of pages): the call hands the thread back at once, the
    // page opens with every page read, the caller told just before it opens.
    void readsThePdfOffTheInterfaceThreadBeforeItOpens()
    {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int opening = 0;
        bool openBeforeItsCall = false;
        std::function<void()> told = [&] {
            ++opening;
            openBeforeItsCall = window.findChild<ReportPreviewPage *>() != nullptr;
        };
        // The pool held: a worker fast enough would read three pages before
        // the call even waits for it.
        std::optional<WorkerHold> hold;
        hold.emplace();
        QVERIFY(hold->holding());
        auto shown = showPdfPreview(&window, threePageDocument(), QStringLiteral("Receipt"),
                                    QStringLiteral("Tovra_Receipt_1"), {}, told);
        QVERIFY(!window.findChild<ReportPreviewPage *>());
        QCOMPARE(opening, 0);
        hold.reset();
        ReportPreviewPage *page = nullptr;
        QTRY_VERIFY((page = window.findChild<ReportPreviewPage *>()) && page->isVisible());
        QCOMPARE(opening, 1);
        QVERIFY(!openBeforeItsCall);
        QCOMPARE(page->pageCount(), 3);
        QVERIFY(page->text().contains(QStringLiteral("page body 3")));
        QCOMPARE(page->view()->document()->pageCount(), 3);

        // Closed before its PDF is read: nothing opens.
        QWidget other;
        other.resize(800, 600);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        std::optional<QWidget> gone;
        gone.emplace();
        gone->setParent(&other);
        gone->show();
        hold.emplace();
        QVERIFY(hold->holding());
        auto never = showPdfPreview(&*gone, threePageDocument(), QStringLiteral("Receipt"),
                                    QStringLiteral("Tovra_Receipt_2"), {}, told);
        gone.reset();
        hold.reset();
        QTRY_VERIFY(never.isReady());
        QCOMPARE(opening, 1);
        QVERIFY(!other.findChild<ReportPreviewPage *>());
    }

    // The bar prints the document on its own sheet (A4, no margins of the
    // printer's: the page holds its own) as "Document"; the page view's own
    // bar prints in the format chosen there, as the file's name. The pages
    // printed are the document's, whatever the format: a fixed A4 page on
    // Letter is scaled down to fit, its words still text.
    void printsFromBothBars()
    {
        PreviewWindow w;
        QTRY_VERIFY(w.page && w.page->isVisible());
        QTemporaryDir out;
        QPageLayout offered;
        QString job;
        int prints = 0;
        pdf::setPrintDialogHook([&](QPrinter &printer) {
            offered = printer.pageLayout();
            job = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("print%1.pdf").arg(++prints)));
            return true;
        });
        w.page->findChild<QAction *>(QStringLiteral("previewPrint"))->trigger();
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(job, QStringLiteral("Document"));
        QCOMPARE(offered.pageSize().id(), QPageSize::A4);
        QCOMPARE(offered.orientation(), QPageLayout::Portrait);
        QCOMPARE(offered.margins(QPageLayout::Millimeter), QMarginsF(0, 0, 0, 0));
        QFile first(out.filePath(QStringLiteral("print1.pdf")));
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QList<pdfread::Page> printed = pdfread::pages(first.readAll());
        QCOMPARE(printed.size(), 3);
        QVERIFY2(printed[2].text.contains(QStringLiteral("page body 3")), qPrintable(printed[2].text));

        // A receipt keeps its upright layout: no sheet to turn, Letter takes its page.
        QVERIFY(!w.page->findChild<QPushButton *>(QStringLiteral("orientationToggle"))->isVisible());
        w.page->findChild<QComboBox *>(QStringLiteral("pageFormat"))->setCurrentIndex(1);
        QTest::mouseClick(w.page->findChild<QPushButton *>(QStringLiteral("viewPrint")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(job, QStringLiteral("Tovra_Receipt_QV123.pdf"));
        QCOMPARE(offered.pageSize().id(), QPageSize::Letter);
        QCOMPARE(offered.orientation(), QPageLayout::Portrait);
        QCOMPARE(prints, 2);
        QFile second(out.filePath(QStringLiteral("print2.pdf")));
        QVERIFY(second.open(QIODevice::ReadOnly));
        const QList<pdfread::Page> onLetter = pdfread::pages(second.readAll());
        QCOMPARE(onLetter.size(), 3);
        QCOMPARE(onLetter[0].size.toSize(), QSize(612, 792));
        QVERIFY(onLetter[0].text.contains(QStringLiteral("Rice 50kg")));
        // The preview itself keeps the document as it was built.
        QCOMPARE(w.page->pdf(), w.bytes);

        pdf::setPrintDialogHook([](QPrinter &) { return false; });
        w.page->findChild<QAction *>(QStringLiteral("previewPrint"))->trigger();
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(w.toast(), QStringLiteral("Printing was cancelled."));
        QTest::mouseClick(w.page->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_VERIFY(w.shown->isReady());
    }

    // The A4/Letter list opens with both sheets showing, beside the box
    // (not laid over it as a one-row menu with scroll arrows), inside the
    // window and the screen, whatever the window's size.
    void theSheetListShowsBothSheets_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    void theSheetListShowsBothSheets()
    {
        QFETCH(QSize, size);
        QWidget window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto shown = showPdfPreview(&window, threePageDocument(), QStringLiteral("Sales Report"),
                                    QStringLiteral("Tovra_Sales_Report"));
        ReportPreviewPage *page = nullptr;
        QTRY_VERIFY((page = window.findChild<ReportPreviewPage *>()) && page->isVisible());
        auto *format = page->findChild<QComboBox *>(QStringLiteral("pageFormat"));
        format->showPopup();
        QWidget *popup = format->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QAbstractItemView *list = format->view();
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        for (int row = 0; row < format->count(); ++row) {
            const QRect shownRow = list->visualRect(format->model()->index(row, 0));
            QVERIFY2(list->viewport()->rect().contains(shownRow),
                     qPrintable(QStringLiteral("row %1 at %2,%3 %4 high in a list %5 high").arg(row).arg(shownRow.x())
                                    .arg(shownRow.y()).arg(shownRow.height()).arg(list->viewport()->height())));
        }
        const QRect box(format->mapToGlobal(QPoint(0, 0)), format->size());
        const QRect listArea = popup->frameGeometry();
        // Beside the box: at most its edge under the list's edge.
        QVERIFY2(listArea.intersected(box).height() <= 2,
                 qPrintable(QStringLiteral("list %1..%2, box %3..%4").arg(listArea.top()).arg(listArea.bottom())
                                .arg(box.top()).arg(box.bottom())));
        QVERIFY(window.screen()->availableGeometry().contains(listArea));
        QVERIFY(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).contains(listArea));
        shots::saveWithPopup(window, *popup, QStringLiteral("report_preview_sheet_list_%1x%2").arg(size.width()).arg(size.height()));
        format->hidePopup();
        QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_VERIFY(shown.isReady());
    }

    // The preview's print paints the pages on a worker (a year's report
    // takes seconds), the window answering meanwhile.
    void aPrintIsPaintedOffTheInterfaceThread()
    {
        QWidget window;
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto painters = std::make_shared<QList<QThread *>>();
        pdf::Document doc(pdf::PageFormat::a4(40));
        doc.add(pdf::text(QStringLiteral("Ada Stores")));
        doc.add(pdf::custom([](const pdf::Canvas &, double) { return 20.0; },
                            [painters](const pdf::Canvas &canvas, const QRectF &) {
                                if (canvas.painter()->device()->devType() == QInternal::Printer)
                                    *painters << QThread::currentThread();
                            }));
        auto shown = showPdfPreview(&window, pdf::layOut(doc), QStringLiteral("Receipt"), QStringLiteral("Tovra_Receipt_1"));
        ReportPreviewPage *page = nullptr;
        QTRY_VERIFY((page = window.findChild<ReportPreviewPage *>()) && page->isVisible());
        QTemporaryDir out;
        pdf::setPrintDialogHook([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("printed.pdf")));
            return true;
        });
        page->findChild<QAction *>(QStringLiteral("previewPrint"))->trigger();
        QTRY_COMPARE(runningActions(), 0);
        pdf::setPrintDialogHook({});
        QCOMPARE(painters->size(), 1);
        QVERIFY(painters->first() != QThread::currentThread());
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("printed.pdf"))));
        QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_VERIFY(shown.isReady());
    }

    // A print is the document's layout painted on the printer: its words
    // are text a reader finds, each where the saved PDF has it, on sheets
    // of the saved pages' size, and the file is near the saved one's size
    // (pictures of the pages would hold no words and weigh a megabyte).
    void printsTheLayoutWhereTheSavedPdfHasIt_data()
    {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("A4 upright") << false << false;
        QTest::newRow("A4 turned") << false << true;
        QTest::newRow("Letter turned") << true << true;
    }
    void printsTheLayoutWhereTheSavedPdfHasIt()
    {
        QFETCH(bool, letter);
        QFETCH(bool, landscape);
        pdf::HeaderInfo info;
        info.businessName = QStringLiteral("Ada Stores");
        info.title = QStringLiteral("Sales Report");
        info.period = QStringLiteral("Month: Dec 2026");
        info.page = {.letter = letter, .landscape = landscape};
        pdf::Document doc = pdf::reportDocument(info);
        doc.add(pdf::sectionTitle(QStringLiteral("Sales Ledger")));
        pdf::Table table = pdf::reportTable({1.8, 1.2, 3, 1.4, 0.8}, {pdf::Align::left, pdf::Align::left, pdf::Align::left,
                                                                      pdf::Align::right, pdf::Align::centre},
                                            {QStringLiteral("Date"), QStringLiteral("Ref"), QStringLiteral("Items"),
                                             QStringLiteral("Total"), QStringLiteral("Type")});
        for (int i = 1; i <= 60; ++i)
            table.addTextRow({QStringLiteral("05/03/2025 09:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                              QStringLiteral("QV%1").arg(1000 + i), QStringLiteral("Rice 50kg ×%1, Beans").arg(i),
                              pdf::naira(i * 1250.0), QStringLiteral("Cash")});
        doc.add(table.block());
        const QByteArray saved = doc.save();

        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("printed.pdf"));
        QPageLayout offered;
        pdf::setPrintDialogHook([&](QPrinter &printer) {
            offered = printer.pageLayout();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            return true;
        });
        pdf::printDocument(nullptr, doc, QStringLiteral("Tovra_Sales_Report.pdf"));
        pdf::setPrintDialogHook({});
        QCOMPARE(offered.pageSize().id(), letter ? QPageSize::Letter : QPageSize::A4);
        QCOMPARE(offered.orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QFile printedFile(file);
        QVERIFY(printedFile.open(QIODevice::ReadOnly));
        const QByteArray printed = printedFile.readAll();

        const QList<pdfread::Page> savedPages = pdfread::pages(saved);
        const QList<pdfread::Page> printedPages = pdfread::pages(printed);
        QVERIFY(savedPages.size() >= 2);
        QCOMPARE(printedPages.size(), savedPages.size());
        for (qsizetype p = 0; p < savedPages.size(); ++p)
            QCOMPARE(printedPages[p].size.toSize(), savedPages[p].size.toSize());
        const QList<pdfread::Word> savedWords = pdfread::words(saved);
        const QList<pdfread::Word> printedWords = pdfread::words(printed);
        QVERIFY(savedWords.size() > 300);
        QCOMPARE(printedWords.size(), savedWords.size());
        for (qsizetype i = 0; i < savedWords.size(); ++i) {
            const pdfread::Word &a = savedWords[i];
            const pdfread::Word &b = printedWords[i];
            QCOMPARE(b.text, a.text);
            QCOMPARE(b.page, a.page);
            const QRectF gap(b.box.topLeft() - a.box.topLeft(), b.box.bottomRight() - a.box.bottomRight());
            QVERIFY2(qAbs(gap.left()) < 0.5 && qAbs(gap.top()) < 0.5 && qAbs(gap.width()) < 0.5 && qAbs(gap.height()) < 0.5,
                     qPrintable(QStringLiteral("%1 at %2,%3 printed at %4,%5").arg(a.text).arg(a.box.left())
                                    .arg(a.box.top()).arg(b.box.left()).arg(b.box.top())));
        }
        // The page's content spans the sheet as in the saved PDF: the
        // table's right-hand column ends at the right margin.
        double right = 0;
        for (const pdfread::Word &w : printedWords)
            right = std::max(right, w.box.right());
        QVERIFY2(right > printedPages[0].size.width() - 28 - 40, qPrintable(QString::number(right)));
        QVERIFY2(printed.size() < 2 * saved.size() + 20000,
                 qPrintable(QStringLiteral("%1 printed, %2 saved").arg(printed.size()).arg(saved.size())));
        const QString name = QStringLiteral("print_%1_%2").arg(letter ? QStringLiteral("letter") : QStringLiteral("a4"),
                                                              landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        pdfread::render(saved, 0, 60, name + QStringLiteral("_saved"));
        pdfread::render(printed, 0, 60, name + QStringLiteral("_printed"));
    }

    // Ctrl+= and Ctrl+- zoom as the wheel does and Ctrl+0 fits the page
    // again, as the banner says; the drop-down opens inside the window;
    // "Landscape" and "Letter" lay a report out again on that sheet, and
    // it prints on a turned sheet, page for page.
    void keysZoomAndTheSheetTurns()
    {
        QWidget window;
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QList<pdf::PageShape> asked;
        QList<pdf::PageShape> askedToPrint;
        ReportPreviewPage::Relayout relayout = [&asked, &askedToPrint](pdf::PageShape shape, bool toPrint) {
            (toPrint ? askedToPrint : asked) << shape;
            return laidOutOn(shape, toPrint);
        };
        const pdf::LaidOut upright = QCoro::waitFor(laidOutOn({}));
        auto shown = showPdfPreview(&window, upright, QStringLiteral("Sales Report"),
                                    QStringLiteral("Tovra_Sales_Report"), relayout);
        ReportPreviewPage *page = nullptr;
        QTRY_VERIFY((page = window.findChild<ReportPreviewPage *>()) && page->isVisible());
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("previewHint"))->text().contains(QStringLiteral("Ctrl+=")));

        QPdfView *view = page->view();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::Custom);
        const double zoomedIn = view->zoomFactor();
        QVERIFY(zoomedIn > 1);
        QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(view->zoomFactor() < zoomedIn);
        QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);

        // The A4/Letter list opens above the bar, not past the window's foot.
        auto *format = page->findChild<QComboBox *>(QStringLiteral("pageFormat"));
        format->showPopup();
        QWidget *popup = format->view()->window();
        QTRY_VERIFY(popup->isVisible());
        const int windowBottom = window.mapToGlobal(QPoint(0, window.height())).y();
        QVERIFY2(popup->frameGeometry().bottom() < windowBottom,
                 qPrintable(QStringLiteral("%1 >= %2").arg(popup->frameGeometry().bottom()).arg(windowBottom)));
        shots::save(window, QStringLiteral("report_preview_format_list_1024x700"));
        format->hidePopup();

        auto *turn = page->findChild<QPushButton *>(QStringLiteral("orientationToggle"));
        QVERIFY(turn->isVisible());
        QTest::mouseClick(turn, Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.last().landscape && !asked.last().letter);
        QCOMPARE(turn->text(), QStringLiteral("Landscape"));
        QCOMPARE(pdfread::pages(page->pdf()).value(0).size.toSize(), QSize(842, 595));
        QCOMPARE(view->document()->pagePointSize(0).toSize(), QSize(842, 595));
        shots::take(window, QStringLiteral("report_preview_landscape"), {QSize(1280, 800), QSize(1024, 700)}, 800);

        QTemporaryDir out;
        QPageLayout offered;
        pdf::setPrintDialogHook([&](QPrinter &printer) {
            offered = printer.pageLayout();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("landscape.pdf")));
            return true;
        });
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("viewPrint")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        pdf::setPrintDialogHook({});
        QCOMPARE(offered.orientation(), QPageLayout::Landscape);
        QFile printed(out.filePath(QStringLiteral("landscape.pdf")));
        QVERIFY(printed.open(QIODevice::ReadOnly));
        const QByteArray sheet = printed.readAll();
        // A turned A4 sheet whose page fills it, not an upright page shrunk
        // into half of it; the report laid out again for the printer, on the
        // sheet shown, its words text.
        QCOMPARE(askedToPrint.size(), 1);
        QVERIFY(askedToPrint.last().landscape && !askedToPrint.last().letter);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(pdfread::pages(sheet).value(0).size.toSize(), QSize(842, 595));
        QVERIFY(pdfread::pages(sheet).value(0).text.contains(QStringLiteral("Date Ref Items Total Type")));
        const QImage picture = pdfread::render(sheet, 0, 40, QStringLiteral("report_preview_landscape_print"));
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() > picture.height());

        format->setCurrentIndex(1);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked.last().landscape && asked.last().letter);
        QCOMPARE(view->document()->pagePointSize(0).toSize(), QSize(792, 612));

        QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_VERIFY(shown.isReady());
    }

    // 💾 in the bar, the page view's "💾 Save as PDF" (named for what it
    // opens: no share sheet on a computer) and "Share / WhatsApp" all save
    // the same bytes under the document's name, from a dialog that says it
    // saves, and a toast says where the file went; a cancelled dialog writes
    // nothing and says nothing.
    void sharesAsAFileWithTheDocumentsName_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("bar") << "bar";
        QTest::newRow("page view's save") << "viewSave";
        QTest::newRow("share / whatsapp") << "shareWhatsApp";
    }
    void sharesAsAFileWithTheDocumentsName()
    {
        QFETCH(QString, from);
        const bool fromBar = from == u"bar";
        FreshHome home;
        PreviewWindow w;
        QTRY_VERIFY(w.page && w.page->isVisible());
        auto *save = w.page->findChild<QPushButton *>(QStringLiteral("viewSave"));
        QVERIFY(save);
        QCOMPARE(save->text(), QStringLiteral("💾 Save as PDF"));
        QTemporaryDir out;
        PlatformAnswers answers;
        answers.savePath = out.filePath(QStringLiteral("chosen"));
        const auto share = [&] {
            if (fromBar)
                w.page->findChild<QAction *>(QStringLiteral("previewShare"))->trigger();
            else
                QTest::mouseClick(w.page->findChild<QPushButton *>(from), Qt::LeftButton);
            QTRY_COMPARE(runningActions(), 0);
        };
        share();
        QCOMPARE(answers.suggestedPaths, QStringList{home.documents() + QStringLiteral("/Tovra_Receipt_QV123.pdf")});
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Save as PDF")});
        QVERIFY(QFileInfo(home.documents()).isDir());
        QFile saved(out.filePath(QStringLiteral("chosen.pdf")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), w.bytes);
        QCOMPARE(w.toast(), QStringLiteral("PDF saved in ") + QDir::toNativeSeparators(out.path())
                                + QStringLiteral(" as chosen.pdf"));
        if (fromBar)
            shots::take(w.window, QStringLiteral("report_preview_saved"));

        QSignalSpy toasts(ToastHost::forWindow(&w.window), &ToastHost::shown);
        answers.savePath.clear();
        QVERIFY(QFile::remove(saved.fileName()));
        share();
        QVERIFY(!QFile::exists(saved.fileName()));
        QCOMPARE(toasts.count(), 0);
        QTest::mouseClick(w.page->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_VERIFY(w.shown->isReady());
    }
};

QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
