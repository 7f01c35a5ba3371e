#include "shared/utils/helpers.h"
#include "shared/utils/money_file_text.h"
#include "core/widgets/report_preview.h"

#include "core/reports/pdf_layout.h"
#include "core/reports/pdf_print.h"
#include "core/reports/report_blocks.h"
#include "core/router/router.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/on_worker.h"
#include "core/widgets/platform_services.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "shared/utils/app_error.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfSelection>
#include <QPdfView>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The save dialog's title, and the bar button's tip.
QString saveDialogTitle()
{
    return QStringLiteral("Save as PDF");
}

// How far a double-click zooms in.
constexpr double previewZoomIn = 2.0;
// Ctrl and the wheel: each notch zooms by this much, within these bounds.
constexpr double previewZoomStep = 1.15;
constexpr double previewZoomMin = 0.5;
constexpr double previewZoomMax = 4.0;
// Pages fitted to the width are at most this wide, as in a document reader.
constexpr int previewPageMaxWidth = 860;

// A drop-down at the foot of the window: its list opens above it when it
// would run past the window's bottom edge.
class FootComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        QComboBox::showPopup();
        QWidget *popup = view()->window();
        if (!popup || popup == window())
            return;
        const int windowBottom = window()->mapToGlobal(QPoint(0, window()->height())).y();
        if (popup->frameGeometry().bottom() >= windowBottom)
            popup->move(popup->x(), mapToGlobal(QPoint(0, 0)).y() - popup->frameGeometry().height());
    }
};

} // namespace

// The document and, its child, the buffer it reads its bytes from. Made and
// read on one thread and handed to `to`; what no page takes over goes on
// the thread it belongs to.
struct ReportPreviewPage::ReadPdf
{
    QPdfDocument *document = nullptr;

    ReadPdf(const QByteArray &bytes, QThread *to) : document(new QPdfDocument)
    {
        auto *buffer = new QBuffer(document);
        buffer->setData(bytes);
        pdf::loadPdf(*document, *buffer);
        document->moveToThread(to);
    }
    ReadPdf(const ReadPdf &) = delete;
    ReadPdf &operator=(const ReadPdf &) = delete;
    ~ReadPdf()
    {
        if (document)
            document->deleteLater();
    }
};

QCoro::Task<std::shared_ptr<ReportPreviewPage::ReadPdf>> ReportPreviewPage::readOnWorker(QByteArray pdf)
{
    QThread *here = QThread::currentThread();
    auto read = [pdf = std::move(pdf), here] { return std::make_shared<ReadPdf>(pdf, here); };
    co_return co_await onWorker(std::move(read));
}

ReportPreviewPage::ReportPreviewPage(const pdf::LaidOut &document, const QString &title, const QString &fileName,
                                     Relayout layOutAgain, QWidget *parent)
    : ReportPreviewPage(document, std::make_shared<ReadPdf>(document.pdf, QThread::currentThread()), title,
                        fileName, std::move(layOutAgain), parent)
{
}

ReportPreviewPage::ReportPreviewPage(const pdf::LaidOut &document, std::shared_ptr<ReadPdf> read,
                                     const QString &title, const QString &fileName, Relayout layOutAgain,
                                     QWidget *parent)
    : QWidget(parent),
      m_laid(document),
      m_title(title),
      m_fileName(fileName),
      m_view(new QPdfView),
      m_format(new FootComboBox),
      m_orientation(new AppButton(QString(), AppButtonVariant::ghost)),
      m_relayout(std::move(layOutAgain))
{
    setObjectName(QStringLiteral("reportPreview"));
    auto *page = new ScreenPage(title, this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { Router::answer(this); });
    QAction *print = page->addBarAction(QStringLiteral("previewPrint"), QStringLiteral("🖨️"), QStringLiteral("Print"));
    QAction *shareAction =
        page->addBarAction(QStringLiteral("previewShare"), QStringLiteral("💾"), saveDialogTitle());
    connect(print, &QAction::triggered, this, [this] { printDocument(false); });
    connect(shareAction, &QAction::triggered, this, [this] { share(); });

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *hint = new QLabel(QStringLiteral("🔍 Double-click a page to zoom in — double-click again to zoom back out. "
                                             "Hold Ctrl and turn the mouse wheel, or press Ctrl+= and Ctrl+−, to "
                                             "zoom step by step; Ctrl+0 fits the page again."));
    hint->setObjectName(QStringLiteral("previewHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);

    m_view->setObjectName(QStringLiteral("previewView"));
    take(read);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);
    m_view->setDocumentMargins(QMargins(24, 16, 24, 16));
    m_view->viewport()->installEventFilter(this);
    column->addWidget(m_view, 1);
    // The keyboard zooms as Ctrl and the wheel do ("Ctrl+=" is the key a
    // user presses for "+" without Shift).
    const auto zoomKeys = [this](const QString &name, const QList<QKeySequence> &keys, int steps) {
        auto *action = new QAction(this);
        action->setObjectName(name);
        // The platform's zoom keys are often these same keys: each once, or
        // Qt finds the shortcut ambiguous and runs nothing.
        QList<QKeySequence> distinct;
        for (const QKeySequence &key : keys)
            if (!key.isEmpty() && !distinct.contains(key))
                distinct << key;
        action->setShortcuts(distinct);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, steps] { zoomBy(steps); });
        addAction(action);
    };
    zoomKeys(QStringLiteral("previewZoomIn"),
             {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence::ZoomIn}, 1);
    zoomKeys(QStringLiteral("previewZoomOut"), {QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence::ZoomOut}, -1);
    zoomKeys(QStringLiteral("previewZoomFit"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, 0);

    // The page view's own bar: print in the chosen format, save, the format, the orientation.
    auto *actions = new QFrame;
    actions->setObjectName(QStringLiteral("previewActions"));
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto *viewPrint = new AppButton(QStringLiteral("🖨️ Print"), AppButtonVariant::ghost);
    viewPrint->setObjectName(QStringLiteral("viewPrint"));
    // On a computer there is no share sheet: the file is saved, and the
    // button says so.
    auto *viewSave = new AppButton(QStringLiteral("💾 ") + saveDialogTitle(), AppButtonVariant::ghost);
    viewSave->setObjectName(QStringLiteral("viewSave"));
    for (AppButton *button : {viewPrint, viewSave, m_orientation}) {
        button->setFullWidth(false);
        button->setButtonHeight(40);
    }
    m_format->setObjectName(QStringLiteral("pageFormat"));
    m_format->addItems({QStringLiteral("A4"), QStringLiteral("Letter")});
    m_format->setMinimumHeight(40);
    m_orientation->setObjectName(QStringLiteral("orientationToggle"));
    m_orientation->setCheckable(true);
    m_orientation->setText(QStringLiteral("Portrait"));
    connect(m_orientation, &QPushButton::toggled, this, [this](bool landscape) {
        m_orientation->setText(landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"));
        relayout();
    });
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] { relayout(); });
    connect(viewPrint, &QPushButton::clicked, this, [this] { printDocument(true); });
    connect(viewSave, &QPushButton::clicked, this, [this] { share(); });
    row->addWidget(viewPrint);
    row->addWidget(viewSave);
    row->addWidget(m_format);
    row->addWidget(m_orientation);
    // A document with a fixed layout (a receipt, a label sheet) is printed
    // upright: turning the sheet would only shrink its page. Shown or hidden
    // once in its bar: shown before it had a parent, it would open as a
    // window of its own and take the keys from the app's window.
    m_orientation->setVisible(bool(m_relayout));
    row->addStretch(1);
    auto *whatsApp = new AppButton(QStringLiteral("💬 Share / WhatsApp"), AppButtonVariant::accent);
    whatsApp->setObjectName(QStringLiteral("shareWhatsApp"));
    whatsApp->setFullWidth(false);
    whatsApp->setButtonHeight(44);
    connect(whatsApp, &QPushButton::clicked, this, [this] { share(); });
    row->addWidget(whatsApp);
    column->addWidget(actions);
    page->setBody(body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

ReportPreviewPage::~ReportPreviewPage()
{
    // The view lets go of the document before the document goes.
    m_view->setDocument(nullptr);
    // The view draws its pages on a thread of its renderer, which Qt stops
    // but never frees when the renderer goes; going back to drawing on this
    // thread frees it.
    if (auto *renderer = m_view->findChild<QPdfPageRenderer *>())
        renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
}

int ReportPreviewPage::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

QString ReportPreviewPage::text() const
{
    QStringList pages;
    for (int p = 0; p < pageCount(); ++p)
        pages << m_document->getAllText(p).text();
    return pages.join(QLatin1Char('\n'));
}

bool ReportPreviewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        const int side = std::max(24, (m_view->viewport()->width() - previewPageMaxWidth) / 2);
        m_view->setDocumentMargins(QMargins(side, 16, side, 16));
    }
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        // Ctrl and the wheel zoom in steps from where the page is now; the
        // wheel alone scrolls as usual.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int steps = wheel->angleDelta().y() / 120;
            if (steps != 0)
                zoomBy(steps);
            return true;
        }
    }
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (m_view->zoomMode() == QPdfView::ZoomMode::FitToWidth) {
            m_view->setZoomMode(QPdfView::ZoomMode::Custom);
            m_view->setZoomFactor(previewZoomIn);
        } else {
            m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPreviewPage::take(const std::shared_ptr<ReadPdf> &read)
{
    QPdfDocument *shown = m_document;
    m_document = std::exchange(read->document, nullptr);
    m_document->setParent(this);
    m_view->setDocument(m_document);
    // The view has let go of the one shown before.
    delete shown;
}

void ReportPreviewPage::relayout()
{
    if (!m_relayout)
        return;
    const pdf::PageShape shape{.letter = m_format->currentIndex() == 1, .landscape = m_orientation->isChecked()};
    runAction(this, [this, shape](QPointer<QWidget> self) -> QCoro::Task<> {
        const pdf::LaidOut laidOut = co_await m_relayout(shape, false);
        if (!self)
            co_return;
        const std::shared_ptr<ReadPdf> read = co_await readOnWorker(laidOut.pdf);
        if (!self)
            co_return;
        m_laid = laidOut;
        take(read);
    });
}

void ReportPreviewPage::zoomBy(int steps)
{
    if (steps == 0) {
        m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        return;
    }
    const double now = m_view->zoomMode() == QPdfView::ZoomMode::Custom ? m_view->zoomFactor() : 1.0;
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::clamp(now * std::pow(previewZoomStep, steps), previewZoomMin, previewZoomMax));
}

void ReportPreviewPage::printDocument(bool fromView)
{
    // The document prints on its own sheet; one with a fixed layout (a
    // receipt, a label sheet) goes on the sheet chosen in the view's bar,
    // scaled down where that sheet is smaller.
    std::optional<QPageLayout> sheet;
    if (fromView && !m_relayout && m_format->currentIndex() == 1)
        sheet = pdf::sheetPrintLayout(pdf::PageShape{.letter = true});
    const QString job = fromView ? m_fileName + QStringLiteral(".pdf") : QStringLiteral("Document");
    const pdf::PageShape shape{.letter = m_format->currentIndex() == 1, .landscape = m_orientation->isChecked()};
    runAction(this, [this, sheet, job, shape](QPointer<QWidget> self) -> QCoro::Task<> {
        std::shared_ptr<const pdf::Document> document = m_laid.document;
        if (!document && m_relayout) {
            const pdf::LaidOut again = co_await m_relayout(shape, true);
            if (!self)
                co_return;
            document = again.document;
        }
        if (!document)
            throw AppError(QStringLiteral("The document could not be printed."));
        // The dialog here; the pages painted on a worker (a long report
        // takes seconds), the window answering meanwhile.
        const pdf::PrintJob asked = pdf::askToPrint(this, *document, job, sheet);
        auto paint = [asked, document] { pdf::paintPrintJob(asked, *document); };
        co_await onWorker(std::move(paint));
    });
}

void ReportPreviewPage::share()
{
    runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
        const QString name = m_fileName + QStringLiteral(".pdf");
        const QString suggested = QDir(documentsFolder()).filePath(name);
        const QString title = saveDialogTitle();
        QString chosen =
            platform::fileDialogs().saveFile(this, title, suggested, QStringLiteral("PDF document (*.pdf)"));
        if (!self || chosen.isEmpty())
            co_return;
        if (!chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            chosen += QStringLiteral(".pdf");
        const QByteArray bytes = m_laid.pdf;
        auto write = [chosen, bytes] {
            QSaveFile file(chosen);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        };
        const bool saved = co_await onWorker(std::move(write));
        if (!saved)
            throw AppError(QStringLiteral("The file could not be saved."));
        if (self)
            TovraToast::show(this, savedInText(QStringLiteral("PDF"), chosen), ToastType::Success);
    });
}

QCoro::Task<void> showPdfPreview(QWidget *from, const pdf::LaidOut &document, const QString &title,
                                 const QString &fileName, ReportPreviewPage::Relayout relayout,
                                 std::function<void()> opening)
{
    QPointer<QWidget> self(from);
    if (!self)
        co_return;
    // Held here: the caller's may be gone once the PDF is read.
    const pdf::LaidOut laid = document;
    const QString heading = title;
    const QString name = fileName;
    const std::shared_ptr<ReportPreviewPage::ReadPdf> read = co_await ReportPreviewPage::readOnWorker(laid.pdf);
    if (!self)
        co_return;
    if (opening)
        opening();
    co_await Router::openPage(self, new ReportPreviewPage(laid, read, heading, name, std::move(relayout)));
}

QCoro::Task<void> showReportPreview(QWidget *from, const QString &title, const QString &fileName,
                                    const QString &text)
{
    QPointer<QWidget> self(from);
    auto layout = [title, text] {
        pdf::Document doc(pdf::PageFormat::a4(40));
        doc.add(pdf::text(title, {.size = 14, .bold = true, .colour = pdf::colour::primary}));
        doc.add(pdf::gap(8));
        QList<pdf::BlockPtr> lines;
        for (const QString &line : text.split(QLatin1Char('\n')))
            lines.append(pdf::text(line, {.size = 10}));
        doc.add(pdf::column(lines));
        return pdf::layOut(doc);
    };
    const pdf::LaidOut laid = co_await onWorker(std::move(layout));
    if (!self)
        co_return;
    co_await showPdfPreview(self, laid, title, fileName);
}
