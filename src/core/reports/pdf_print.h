#pragma once

// Printing a document through the system print dialog: its layout painted
// on the printer as it is painted into the saved PDF.

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QBuffer;
class QPdfDocument;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace pdf {

class Document;
struct PageShape;

// The answer to a cancelled print dialog, as the error the action shows.
QString printingCancelledText(); // "Printing was cancelled."

// A print the user asked for: the printer as the dialog left it, and the
// pages chosen (from 1; `last` 0: to the end).
struct PrintJob
{
    std::shared_ptr<QPrinter> printer;
    int first = 1;
    int last = 0;
};

// Shows the print dialog for `document` on `sheet` (the document's own
// page when none) and answers the job. Throws AppError("Printing was
// cancelled.") when the dialog is cancelled.
PrintJob askToPrint(QWidget *parent, const Document &document, const QString &jobName,
                    const std::optional<QPageLayout> &sheet = std::nullopt);
// Paints the job's pages of `document` on its printer, laid out again at
// the printer's resolution: text and lines as in the saved PDF, never a
// picture of the page. On any one thread (a worker, for a long document);
// throws AppError when the printer cannot be painted on.
void paintPrintJob(const PrintJob &job, const Document &document);
// Both, on the calling thread.
void printDocument(QWidget *parent, const Document &document, const QString &jobName,
                   const std::optional<QPageLayout> &sheet = std::nullopt);

// Where the dialog's "print to file" starts once it shows: the user's
// documents folder and the job's name (the platform's dialog would suggest
// the working folder or home). Nothing changes in a dialog without that field.
void suggestPrintFile(QPrintDialog &dialog, const QString &jobName);

// The sheet of `shape` (A4 or Letter, upright or turned) with no margins:
// a document's pages carry their own.
QPageLayout sheetPrintLayout(const PageShape &shape);

// Loads `pdf` into `document`, waiting for it where loading runs on; the
// buffer holding the bytes must outlive the document's use. False when the
// bytes are no readable PDF.
bool loadPdf(QPdfDocument &document, QBuffer &buffer);

// Tests answer the dialog here: the hook gets the printer as the dialog
// would leave it and answers whether to print. Empty: the real dialog.
void setPrintDialogHook(std::function<bool(QPrinter &)> hook);

} // namespace pdf
