#include "core/theme/text_picture_style.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStringBuilder>
#include <QStyleFactory>

#include <cmath>

namespace theme {

namespace {

TextPictureStyle::Counts &countsHere()
{
    static TextPictureStyle::Counts counts;
    return counts;
}

QStyle *styleNamed(const QString &key)
{
    return key.isEmpty() ? nullptr : QStyleFactory::create(key);
}

} // namespace

TextPictureStyle::TextPictureStyle(const QString &baseKey) : QProxyStyle(styleNamed(baseKey))
{
    setObjectName(QStringLiteral("tovraTextPictureStyle"));
}

TextPictureStyle::Counts TextPictureStyle::counts()
{
    return countsHere();
}

bool TextPictureStyle::holdsEmoji(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFE0F || u == 0x20E3 || (u >= 0x2300 && u <= 0x23FF)
            || (u >= 0x2600 && u <= 0x27BF) || (u >= 0x2B00 && u <= 0x2BFF))
            return true;
    }
    return false;
}

void TextPictureStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                                    bool enabled, const QString &text, QPalette::ColorRole textRole) const
{
    const auto direct = [&] { QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole); };
    // A picture stands for the text only where it is drawn the same: a
    // whole-pixel shift, drawn over what is there, clipped to its box, and
    // enabled (a disabled text may be etched or dithered on the painter's
    // background).
    if (!painter || !painter->device() || text.isEmpty() || rect.isEmpty() || !enabled
        || (flags & Qt::TextDontClip) || painter->transform().type() > QTransform::TxTranslate
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver || !holdsEmoji(text)) {
        direct();
        return;
    }
    const QTransform &shift = painter->transform();
    if (shift.dx() != std::round(shift.dx()) || shift.dy() != std::round(shift.dy())) {
        direct();
        return;
    }
    const QBrush brush = textRole == QPalette::NoRole ? painter->pen().brush() : palette.brush(textRole);
    if (brush.style() != Qt::SolidPattern) {
        direct();
        return;
    }
    QPaintDevice *device = painter->device();
    const qreal ratio = device->devicePixelRatio();
    const QFont font = painter->font();
    const QString key = QStringLiteral("tovra.text\x1f") % text % QChar(0x1f) % QString::number(rect.width())
                        % QLatin1Char('x') % QString::number(rect.height()) % QChar(0x1f) % QString::number(flags)
                        % QChar(0x1f) % font.key() % QChar(0x1f) % QString::number(brush.color().rgba(), 16)
                        % QChar(0x1f) % QString::number(ratio) % QChar(0x1f)
                        % QString::number(int(painter->layoutDirection())) % QChar(0x1f)
                        % QString::number(int(painter->renderHints())) % QChar(0x1f)
                        % QString::number(device->logicalDpiY());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) {
        ++countsHere().reused;
    } else {
        picture = QPixmap(QSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio))));
        picture.setDevicePixelRatio(ratio);
        // The picture's fonts measured as on the device drawn on.
        if (picture.logicalDpiY() != device->logicalDpiY()) {
            direct();
            return;
        }
        picture.fill(Qt::transparent);
        QPainter inside(&picture);
        inside.setRenderHints(painter->renderHints());
        inside.setLayoutDirection(painter->layoutDirection());
        inside.setFont(font);
        inside.setPen(QPen(brush, painter->pen().widthF()));
        QProxyStyle::drawItemText(&inside, QRect(QPoint(0, 0), rect.size()), flags, palette, enabled, text, textRole);
        inside.end();
        QPixmapCache::insert(key, picture);
        ++countsHere().made;
    }
    painter->drawPixmap(rect.topLeft(), picture);
}

} // namespace theme
