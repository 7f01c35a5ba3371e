#pragma once

// The preview of a generated document (receipt, proforma invoice): for now
// a dialog with the document's title, its file name and its text, saying
// that printing, sharing and the PDF come later. Closing it answers.
//
//     co_await showReportPreview(this, title, fileName, text);
//     if (!self) co_return;

#include "shared/widgets/bottom_sheet.h"

#include <QCoro/QCoroFwd>

class AppButton;
class QPlainTextEdit;

class ReportPreviewSheet : public BottomSheet
{
    Q_OBJECT
public:
    ReportPreviewSheet(QWidget *from, const QString &title, const QString &fileName, const QString &text);
    QString title() const { return m_title; }
    QString fileName() const { return m_fileName; }
    QString text() const;
    // Named "previewClose".
    AppButton *closeButton() const { return m_close; }

    static QString laterNote();

private:
    QString m_title;
    QString m_fileName;
    QPlainTextEdit *m_text;
    AppButton *m_close;
};

QCoro::Task<void> showReportPreview(QWidget *from, const QString &title, const QString &fileName,
                                    const QString &text);
