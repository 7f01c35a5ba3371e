#pragma once

// Printing a finished PDF through the system print dialog. The pages are
// rendered from the document as it was built, never laid out again.

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <functional>

class QBuffer;
class QPdfDocument;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace pdf {

// The answer to a cancelled print dialog, as the error the action shows.
QString printingCancelledText(); // "Printing was cancelled."

// Shows the print dialog for `layout` and prints every chosen page of `pdf`.
// Throws AppError("Printing was cancelled.") when the dialog is cancelled,
// and an AppError when the document cannot be read or printed.
void printDocument(QWidget *parent, const QByteArray &pdf, const QString &jobName, const QPageLayout &layout);

// Where the dialog's "print to file" starts once it shows: the user's
// documents folder and the job's name (the platform's dialog would suggest
// the working folder or home). Nothing changes in a dialog without that field.
void suggestPrintFile(QPrintDialog &dialog, const QString &jobName);

// The same for a roll receipt: the page format `widthMm` wide, as tall as
// the document's page, no margins.
void printRollDocument(QWidget *parent, const QByteArray &pdf, const QString &jobName, int widthMm);

// A4 portrait with 2 cm margins, and Letter with 1 inch margins.
QPageLayout a4PrintLayout(QPageLayout::Orientation orientation = QPageLayout::Portrait);
QPageLayout letterPrintLayout(QPageLayout::Orientation orientation = QPageLayout::Portrait);
// A roll `widthMm` wide and as tall as the document's page, no margins.
QPageLayout rollPrintLayout(int widthMm, double heightPt);

// Loads `pdf` into `document`, waiting for it where loading runs on; the
// buffer holding the bytes must outlive the document's use. False when the
// bytes are no readable PDF.
bool loadPdf(QPdfDocument &document, QBuffer &buffer);

// Tests answer the dialog here: the hook gets the printer as the dialog
// would leave it and answers whether to print. Empty: the real dialog.
void setPrintDialogHook(std::function<bool(QPrinter &)> hook);

} // namespace pdf
