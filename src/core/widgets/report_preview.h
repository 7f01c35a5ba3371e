#pragma once

// The one preview of every PDF document (receipts, invoices, reports, label
// sheets), shown from its PDF and printed from its layout (laid out again
// at the printer's resolution: text where the PDF has it, never a picture
// of the page): the pages one under the other, a double-click zooms in and
// back out, and so do Ctrl with the wheel and Ctrl+=, Ctrl+-, Ctrl+0;
// "Print" in the bar (the document's own sheet, job "Document"), 📤 in the bar and
// "💬 Share / WhatsApp" save the file under the document's name ("Save as
// PDF"; a toast says where it went), and the page
// view's own bar prints with the chosen page format. A document given a
// relayout (the period reports, invoices, waybills, payslips and the other
// business documents) is laid out again on the sheet chosen there (A4 or
// Letter, portrait or landscape); any other (a receipt, a label sheet) keeps
// its layout and has no orientation choice. A page without a route, stacked over the screen that
// asks for it; the call completes when the user goes back. The PDF is read
// (the PDF library goes through all its pages: seconds' worth of work for
// a year's log of thousands) on a worker before the page opens, and again
// when the sheet changes; the interface thread only shows it.
//
//     auto layout = [data] { return pdf::layOut(receiptLayout(data)); };
//     const pdf::LaidOut laid = co_await onWorker(std::move(layout));
//     if (!self) co_return;
//     co_await showPdfPreview(this, laid, title, pdf::receiptFileName(sale.ref));
//     if (!self) co_return;

#include "core/reports/pdf_layout.h"

#include <QByteArray>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <functional>
#include <memory>

class AppButton;
class QComboBox;
class QPdfDocument;
class QPdfView;
class QPushButton;

class ReportPreviewPage : public QWidget
{
    Q_OBJECT
public:
    // The document laid out again on another sheet (A4 or Letter, upright
    // or turned), for documents that can be; it throws what the preview
    // shows as the error. With `toPrint` only the document is wanted, not
    // its PDF: a preview given its PDF alone (a long report, whose layout
    // would hold much memory while it is shown) asks for it so to print.
    using Relayout = std::function<QCoro::Task<pdf::LaidOut>(pdf::PageShape, bool toPrint)>;

    // `fileName` without ".pdf". Without `relayout` the document keeps its
    // layout: there is no "Portrait"/"Landscape" choice, and a Letter sheet
    // takes the page as it is.
    ReportPreviewPage(const pdf::LaidOut &document, const QString &title, const QString &fileName,
                      Relayout relayout = {}, QWidget *parent = nullptr);
    // A PDF read by the PDF library (readOnWorker), which the page takes
    // over; the constructor above reads it on the calling thread.
    struct ReadPdf;
    static QCoro::Task<std::shared_ptr<ReadPdf>> readOnWorker(QByteArray pdf);
    ReportPreviewPage(const pdf::LaidOut &document, std::shared_ptr<ReadPdf> read, const QString &title,
                      const QString &fileName, Relayout relayout = {}, QWidget *parent = nullptr);
    ~ReportPreviewPage() override;

    QString title() const { return m_title; }
    QString fileName() const { return m_fileName; }
    QByteArray pdf() const { return m_laid.pdf; }
    int pageCount() const;
    // The document's text, page after page.
    QString text() const;
    QPdfView *view() const { return m_view; }


protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Steps of Ctrl and the wheel (in above 0, out below); 0 fits the width.
    void zoomBy(int steps);
    void printDocument(bool fromView);
    void share();
    // The chosen sheet, laid out again when the document can be.
    void relayout();
    // Shows `read` in place of the document shown so far.
    void take(const std::shared_ptr<ReadPdf> &read);

    pdf::LaidOut m_laid;
    QString m_title;
    QString m_fileName;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view;
    QComboBox *m_format;
    AppButton *m_orientation;
    Relayout m_relayout;
};

// Opens the preview of `document` over `from` once its PDF is read and
// completes when it is closed; `opening`, when given, is called just before
// it opens (a screen's progress shows until then).
QCoro::Task<void> showPdfPreview(QWidget *from, const pdf::LaidOut &document, const QString &title,
                                 const QString &fileName, ReportPreviewPage::Relayout relayout = {},
                                 std::function<void()> opening = {});

// A document that has no layout of its own yet: its text, line by line, on
// A4 pages in the same preview.
QCoro::Task<void> showReportPreview(QWidget *from, const QString &title, const QString &fileName,
                                    const QString &text);
