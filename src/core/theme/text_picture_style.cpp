#include "core/theme/text_picture_style.h"

#include "core/theme/theme.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStringBuilder>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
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

void TextPictureStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    if (element == PE_FrameFocusRect && widget) {
        // The one keyboard mark in place of the style's square box: the
        // ring along the control's edge, only while the keyboard gave it
        // the keys (the focus marker's mark; a click takes it back). A
        // list or table rings its current cell, painted on its viewport.
        const bool onItself = painter->device() == widget;
        const QRectF rect = onItself ? QRectF(widget->rect()) : QRectF(option->rect);
        const qreal radius = std::min<qreal>(radiusField, rect.height() / 2);
        paintKeyRing(widget, *painter, rect, radius, option->palette.color(QPalette::Button).rgba());
        return;
    }
    // Nor a second mark on a check box's or radio button's box.
    if ((element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) &&
        (option->state & State_KeyboardFocusChange)) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            QStyleOptionButton plain = *button;
            plain.state &= ~State_KeyboardFocusChange;
            QProxyStyle::drawPrimitive(element, &plain, painter, widget);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

TextPictureStyle::Counts TextPictureStyle::counts()
{
    return countsHere();
}

bool TextPictureStyle::onlyEmoji(QStringView text)
{
    bool emoji = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            if (code < 0x1F000 || code > 0x1FAFF)
                return false;
            emoji = true;
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        if (!(c.isSpace() || u == 0xFE0E || u == 0xFE0F || u == 0x200D || u == 0x20E3))
            return false;
    }
    return emoji;
}

void TextPictureStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                                    bool enabled, const QString &text, QPalette::ColorRole textRole) const
{
    const auto direct = [&] { QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole); };
    // A picture stands for the text only where it is drawn the same: colour
    // emoji alone (other text is blended with the colour under it, which a
    // picture cannot know), a whole-pixel shift, drawn over what is there,
    // clipped to its box, and enabled (a disabled text may be etched or
    // dithered on the painter's background).
    if (!painter || !painter->device() || text.isEmpty() || rect.isEmpty() || !enabled
        || (flags & Qt::TextDontClip) || painter->transform().type() > QTransform::TxTranslate
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver || !onlyEmoji(text)) {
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
    const QChar gap(0x1f);
    const QString key = QStringLiteral("tovra.text") % gap % text % gap % QString::number(rect.width())
                        % QLatin1Char('x') % QString::number(rect.height()) % gap % QString::number(flags) % gap
                        % font.key() % gap % font.families().join(QLatin1Char(',')) % gap
                        % QString::number(brush.color().rgba(), 16) % gap % QString::number(ratio) % gap
                        % QString::number(int(painter->layoutDirection())) % gap
                        % QString::number(int(painter->renderHints())) % gap % QString::number(device->logicalDpiY());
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
