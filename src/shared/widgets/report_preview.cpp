/*
 * Shows a document's text in a read-only bottom sheet and lets the caller wait for it to close.
 * showReportPreview() builds the sheet, suspends on open() and disposes of it afterwards; the
 * Close button ends the wait through finish().
 */
#include "shared/widgets/report_preview.h"

#include "shared/widgets/app_button.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

ReportPreviewSheet::ReportPreviewSheet(QWidget *from, const QString &title, const QString &fileName,
                                       const QString &text)
    : BottomSheet(from, 0.9),
      m_title(title),
      m_fileName(fileName),
      m_text(new QPlainTextEdit),
      m_close(new AppButton(QStringLiteral("Close"), AppButtonVariant::primary))
{
    setObjectName(QStringLiteral("reportPreview"));
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setWordWrap(true);
    auto *fileLabel = new QLabel(fileName + QStringLiteral(".pdf"));
    fileLabel->setObjectName(QStringLiteral("previewNote"));
    m_text->setObjectName(QStringLiteral("previewText"));
    m_text->setReadOnly(true);
    m_text->setPlainText(text);
    QFont mono(QStringLiteral("monospace"));
    // The family name may match no installed font; the hint then makes Qt pick a fixed-pitch one,
    // so text lined up with spaces stays lined up.
    mono.setStyleHint(QFont::Monospace);
    m_text->setFont(mono);
    auto *note = new QLabel(laterNote());
    note->setObjectName(QStringLiteral("previewNote"));
    note->setWordWrap(true);
    m_close->setObjectName(QStringLiteral("previewClose"));

    contentLayout()->addWidget(titleLabel);
    contentLayout()->addWidget(fileLabel);
    contentLayout()->addWidget(m_text, 1);
    contentLayout()->addWidget(note);
    contentLayout()->addWidget(m_close);
    setPrimaryButton(m_close);
    setInitialFocus(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { finish(true); });
}

QString ReportPreviewSheet::text() const
{
    return m_text->toPlainText();
}

QString ReportPreviewSheet::laterNote()
{
    return QStringLiteral("Printing, sharing and the PDF document come in a later version.");
}

// The string references are read before the first suspension, so the caller's strings need not
// outlive the wait.
QCoro::Task<void> showReportPreview(QWidget *from, const QString &title, const QString &fileName,
                                    const QString &text)
{
    if (!from)
        co_return;
    auto *sheet = new ReportPreviewSheet(from, title, fileName, text);
    co_await sheet->open();
    // Deletion waits for the event loop, because the coroutine may be resumed from inside one of
    // the sheet's own calls.
    sheet->deleteLater();
}
