#include "core/reports/pdf_print.h"

#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QEventLoop>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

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

// Pages are rendered at the printer's resolution, at most this many dots per inch.
constexpr int printRenderDpi = 300;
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

void printDocument(QWidget *parent, const QByteArray &pdf, const QString &jobName, const QPageLayout &layout)
{
    QByteArray copy = pdf;
    QBuffer buffer(&copy);
    QPdfDocument document;
    if (!loadPdf(document, buffer))
        throw AppError(QStringLiteral("The document could not be read."));

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageLayout(layout);
    printer.setFromTo(1, document.pageCount());
    bool accepted = false;
    if (printDialogHook()) {
        accepted = printDialogHook()(printer);
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, document.pageCount());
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

    int first = 1;
    int last = document.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(document.pageCount(), std::max(first, printer.toPage()));
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw AppError(QStringLiteral("The printer could not be started."));
    const int dpi = std::min(printer.resolution(), printRenderDpi);
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        const QSizeF points = document.pagePointSize(page - 1);
        const QRectF target = painter.viewport();
        // The page at the largest size that fits the printable area, kept in proportion.
        const double fit = std::min(target.width() / points.width(), target.height() / points.height());
        const QSizeF drawn(points.width() * fit, points.height() * fit);
        const QSize pixels(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
        const QImage image = document.render(page - 1, pixels);
        if (image.isNull()) {
            painter.end();
            throw AppError(QStringLiteral("The document could not be printed."));
        }
        painter.drawImage(QRectF(target.topLeft(), drawn), image);
    }
    painter.end();
}

void printRollDocument(QWidget *parent, const QByteArray &pdf, const QString &jobName, int widthMm)
{
    QByteArray copy = pdf;
    QBuffer buffer(&copy);
    QPdfDocument document;
    if (!loadPdf(document, buffer))
        throw AppError(QStringLiteral("The document could not be read."));
    printDocument(parent, pdf, jobName, rollPrintLayout(widthMm, document.pagePointSize(0).height()));
}

QPageLayout a4PrintLayout(QPageLayout::Orientation orientation)
{
    const double margin = 56.6929;
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(margin, margin, margin, margin),
                       QPageLayout::Point);
}

QPageLayout letterPrintLayout(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::Letter), orientation, QMarginsF(72, 72, 72, 72), QPageLayout::Point);
}

QPageLayout rollPrintLayout(int widthMm, double heightPt)
{
    const QSizeF size(widthMm, heightPt * 25.4 / 72);
    return QPageLayout(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void setPrintDialogHook(std::function<bool(QPrinter &)> hook)
{
    printDialogHook() = std::move(hook);
}

} // namespace pdf
