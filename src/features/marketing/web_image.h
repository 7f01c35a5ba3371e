#pragma once

// Pictures and files at web addresses (a logo, a flyer, a listing's photo, a
// generated video), fetched by a plain network client of this area: never
// the service's signed-in client, so no token leaves with them. Pictures
// are decoded off the interface thread and kept in one cache by address.

#include <QImage>
#include <QLabel>
#include <QUrl>

#include <QCoro/QCoroFwd>

namespace webimage {

// The bytes at `url` by a plain GET (30 s at most); throws on failure.
QCoro::Task<QByteArray> download(QUrl url);
// The picture at `url`, from the cache or fetched and decoded; a null image
// when it cannot be had.
QCoro::Task<QImage> load(QUrl url);
// A picture already in the cache.
QImage cached(const QUrl &url);

} // namespace webimage

// A label that shows the picture at an address, scaled to fill its box, or
// its fallback text (an emoji) while loading or when there is none.
class WebImageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WebImageLabel(const QString &fallback, QWidget *parent = nullptr);

    void setAddress(const QString &address);
    // The whole picture, as large as fits and centred (a flyer), instead of
    // the box filled and the rest cut off (a thumbnail).
    void setWhole(bool whole);
    QString address() const { return m_address; }
    bool hasPicture() const { return !m_image.isNull(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showImage();

    QString m_fallback;
    QString m_address;
    QImage m_image;
    bool m_whole = false;
};
