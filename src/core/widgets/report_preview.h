#pragma once

// The preview of a generated document (receipt, invoice, proforma invoice):
// for now a page with the document's title, its file name and its text,
// saying that printing, sharing and the PDF come later. It is stacked over
// the screen that asked for it (on the current tab's stack) and the call
// completes when the user goes back.
//
//     co_await showReportPreview(this, title, fileName, text);
//     if (!self) co_return;

#include <QWidget>

#include <QCoro/QCoroFwd>

class QPlainTextEdit;
class ScreenPage;

class ReportPreviewPage : public QWidget
{
    Q_OBJECT
public:
    ReportPreviewPage(const QString &title, const QString &fileName, const QString &text, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QString fileName() const { return m_fileName; }
    QString text() const;

    static QString laterNote();

private:
    QString m_title;
    QString m_fileName;
    QPlainTextEdit *m_text;
};

QCoro::Task<void> showReportPreview(QWidget *from, const QString &title, const QString &fileName,
                                    const QString &text);
