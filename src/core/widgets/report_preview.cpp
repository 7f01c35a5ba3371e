#include "core/widgets/report_preview.h"

#include "core/router/router.h"
#include "core/theme/theme.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/screen_page.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

ReportPreviewPage::ReportPreviewPage(const QString &title, const QString &fileName, const QString &text,
                                     QWidget *parent)
    : QWidget(parent), m_title(title), m_fileName(fileName), m_text(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("reportPreview"));
    auto *page = new ScreenPage(title, this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);
    auto *fileLabel = new QLabel(fileName + QStringLiteral(".pdf"));
    fileLabel->setObjectName(QStringLiteral("previewNote"));
    m_text->setObjectName(QStringLiteral("previewText"));
    m_text->setReadOnly(true);
    m_text->setPlainText(text);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    m_text->setFont(mono);
    auto *note = new QLabel(laterNote());
    note->setObjectName(QStringLiteral("previewNote"));
    note->setWordWrap(true);
    column->addWidget(fileLabel);
    column->addWidget(m_text, 1);
    column->addWidget(note);
    // A document reads at the width of a sheet, also on a wide window.
    page->setBody(new DesktopMaxWidth(body, theme::sheetMaxWidth));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

QString ReportPreviewPage::text() const
{
    return m_text->toPlainText();
}

QString ReportPreviewPage::laterNote()
{
    return QStringLiteral("Printing, sharing and the PDF document come in a later version.");
}

QCoro::Task<void> showReportPreview(QWidget *from, const QString &title, const QString &fileName,
                                    const QString &text)
{
    if (!from)
        co_return;
    co_await Router::openPage(from, new ReportPreviewPage(title, fileName, text));
}
