/*
 * Fetches pictures from web addresses, decodes them on a worker and shows them in a label. The
 * label first asks the cache directly, so a known picture appears at once, and otherwise starts
 * load, which downloads, decodes and fills the cache. The client and the cache are shared statics
 * without a lock, so these functions belong on the interface thread; only the decoding leaves it.
 */
#include "features/marketing/web_image.h"

#include "core/widgets/on_worker.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPointer>

#include <memory>
#include <stdexcept>

namespace webimage {

namespace {

QNetworkAccessManager &plainClient()
{
    // Made on first use and never deleted, so no destructor runs after the application object is
    // gone.
    static QNetworkAccessManager *client = [] {
        auto *m = new QNetworkAccessManager;
        m->setTransferTimeout(30000);
        return m;
    }();
    return *client;
}

QHash<QUrl, QImage> &imageCache()
{
    static QHash<QUrl, QImage> cache;
    return cache;
}

} // namespace

QCoro::Task<QByteArray> download(QUrl url)
{
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(plainClient().get(request));
    co_await qCoro(reply.get()).waitForFinished();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    co_return reply->readAll();
}

QCoro::Task<QImage> load(QUrl url)
{
    if (!url.isValid() || url.isEmpty())
        co_return QImage();
    // Nothing is awaited between the lookup and the return: another load could insert meanwhile
    // and invalidate the iterator.
    const auto found = imageCache().constFind(url);
    if (found != imageCache().constEnd())
        co_return *found;
    QByteArray bytes;
    try {
        bytes = co_await download(url);
    } catch (...) {
        co_return QImage();
    }
    // The lambda holds its own copy of the bytes, so the worker shares no variable with this
    // coroutine.
    auto decode = [bytes] { return QImage::fromData(bytes); };
    QImage image = co_await onWorker(std::move(decode));
    // A failed decode is not cached, so a later load of the same address tries again.
    if (!image.isNull())
        imageCache().insert(url, image);
    co_return image;
}

QImage cached(const QUrl &url)
{
    return imageCache().value(url);
}

} // namespace webimage

WebImageLabel::WebImageLabel(const QString &fallback, QWidget *parent) : QLabel(fallback, parent), m_fallback(fallback)
{
    setAlignment(Qt::AlignCenter);
    // Without this minimum the label could not shrink below the pixmap it currently shows.
    setMinimumSize(1, 1);
}

void WebImageLabel::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    m_image = webimage::cached(QUrl(address));
    showImage();
    if (address.isEmpty() || !m_image.isNull())
        return;
    QPointer<WebImageLabel> self(this);
    QCoro::connect(webimage::load(QUrl(address)), this, [self, address](const QImage &image) {
        // The address may have changed while the load ran; a late picture must not replace the
        // newer one.
        if (!self || self->m_address != address)
            return;
        self->m_image = image;
        self->showImage();
    });
}

void WebImageLabel::setWhole(bool whole)
{
    m_whole = whole;
    showImage();
}

void WebImageLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showImage();
}

void WebImageLabel::showImage()
{
    if (m_image.isNull()) {
        setPixmap(QPixmap());
        setText(m_fallback);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The box is in device pixels. A 100x80 label at ratio 2 gives 200x160; a 400x400 picture is
    // scaled to 200x200 and keeps its top 160 rows, or to 160x160 when shown whole.
    const QSize box = size() * ratio;
    QPixmap pixmap = QPixmap::fromImage(
        m_whole ? m_image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : m_image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                      .copy(QRect(QPoint(0, 0), box)));
    pixmap.setDevicePixelRatio(ratio);
    setPixmap(pixmap);
}
