#include "core/reports/pdf_print.h"

#include "core/reports/pdf_layout.h"

#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QEventLoop>
#include <QPageSize>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace pdf {

namespace {

// Fills the dialog's output file field each time it shows (the dialog fills
// it itself just before).
class PrintFileSuggestion : public QObject
{
public:
    PrintFileSuggestion(QPrintDialog &dialog, const QString &path)
        : QObject(&dialog), m_path(path)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *field = watched->findChild<QLineEdit *>(QStringLiteral("filename")))
                field->setText(m_path);
        }
        return false;
    }

private:
    QString m_path;
};

std::function<bool(QPrinter &)> &printDialogHook()
{
    static std::function<bool(QPrinter &)> hook;
    return hook;
}

// How wide the print dialog opens where the window has the room.
constexpr int printDialogWidth = 640;

} // namespace

QString printingCancelledText()
{
    return QStringLiteral("Printing was cancelled.");
}

bool loadPdf(QPdfDocument &document, QBuffer &buffer)
{
    if (!buffer.isOpen())
        buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    if (document.status() == QPdfDocument::Status::Loading) {
        QEventLoop loop;
        QObject::connect(&document, &QPdfDocument::statusChanged, &loop, [&loop](QPdfDocument::Status status) {
            if (status != QPdfDocument::Status::Loading)
                loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (document.status() == QPdfDocument::Status::Loading)
            loop.exec();
    }
    return document.status() == QPdfDocument::Status::Ready && document.pageCount() > 0;
}

void suggestPrintFile(QPrintDialog &dialog, const QString &jobName)
{
    QString name = jobName.trimmed().isEmpty() ? QStringLiteral("Document") : jobName.trimmed();
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    auto *suggestion = new PrintFileSuggestion(dialog, QDir(documentsFolder()).filePath(name));
    dialog.installEventFilter(suggestion);
}

PrintJob askToPrint(QWidget *parent, const Document &document, const QString &jobName,
                    const std::optional<QPageLayout> &sheet)
{
    PrintJob job{std::make_shared<QPrinter>(QPrinter::HighResolution)};
    QPrinter &printer = *job.printer;
    printer.setDocName(jobName);
    printer.setPageLayout(sheet ? *sheet : document.printLayout());
    // The document's pages hold their own margins: the printer paints from
    // the sheet's corner.
    printer.setFullPage(true);
    const int pages = std::max(1, document.pageCount());
    printer.setFromTo(1, pages);
    bool accepted = false;
    if (printDialogHook()) {
        accepted = printDialogHook()(printer);
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, pages);
        suggestPrintFile(dialog, jobName);
        // The platform's dialog opens at its own small width, which shows
        // only the end of the output file's path: wide enough for a whole
        // path, within the window.
        const int room = parent ? parent->window()->width() - 32 : printDialogWidth;
        const int width = std::max(dialog.sizeHint().width(), std::min(printDialogWidth, room));
        dialog.resize(width, dialog.sizeHint().height());
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // The dialog had the keys; they go back to the window it came from, so
    // whatever that shows next (a box asking again) takes them.
    if (parent && parent->window()->isVisible())
        parent->window()->activateWindow();
    if (!accepted)
        throw AppError(printingCancelledText());

    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        job.first = printer.fromPage();
        job.last = std::max(job.first, printer.toPage());
    }
    return job;
}

void paintPrintJob(const PrintJob &job, const Document &document)
{
    try {
        document.print(*job.printer, job.first, job.last);
    } catch (const std::exception &) {
        throw AppError(QStringLiteral("The document could not be printed."));
    }
}

void printDocument(QWidget *parent, const Document &document, const QString &jobName,
                   const std::optional<QPageLayout> &sheet)
{
    paintPrintJob(askToPrint(parent, document, jobName, sheet), document);
}

QPageLayout sheetPrintLayout(const PageShape &shape)
{
    return QPageLayout(QPageSize(shape.letter ? QPageSize::Letter : QPageSize::A4),
                       shape.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

void setPrintDialogHook(std::function<bool(QPrinter &)> hook)
{
    printDialogHook() = std::move(hook);
}

} // namespace pdf
