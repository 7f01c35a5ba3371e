/*
 * Paints a rounded tile with a glow and a letter around the widget's centre, so an animation can
 * change its scale and opacity without a new layout. Both setters just store their value and ask
 * for a repaint, and paintEvent() reads it then.
 */
#include "features/start/logo_tile.h"

#include "core/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Room around the tile for its soft shadow.
constexpr int shadowRoom = 14;
} // namespace

LogoTile::LogoTile(int size, int radius, int letterSize, QWidget *parent)
    : QWidget(parent), m_size(size), m_radius(radius), m_letterSize(letterSize)
{
    setObjectName(QStringLiteral("logoTile"));
    // Leaves the glow its room inside the widget: a 96 tile gives a 124 by 124 widget.
    setFixedSize(size + 2 * shadowRoom, size + 2 * shadowRoom);
    setAttribute(Qt::WA_TranslucentBackground);
}

void LogoTile::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

void LogoTile::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void LogoTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(qBound<qreal>(0.0, m_opacity, 1.0));
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(m_scale, m_scale);
    const QRectF tile(-m_size / 2.0, -m_size / 2.0, m_size, m_size);

    // A soft amber glow below the tile.
    QColor glow = QColor::fromRgba(theme::accent);
    // Six overlapping shapes build up the glow, each moved down by 6: the widest starts level with
    // the tile's top and ends 12 below it.
    for (int i = 6; i >= 1; --i) {
        glow.setAlphaF(0.035);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRoundedRect(tile.adjusted(-i, -i + 6, i, i + 6), m_radius + i, m_radius + i);
    }

    p.setBrush(QColor::fromRgba(theme::accent));
    p.drawRoundedRect(tile, m_radius, m_radius);

    QFont font = this->font();
    font.setPixelSize(m_letterSize);
    font.setWeight(QFont::Black);
    p.setFont(font);
    p.setPen(QColor::fromRgba(theme::white));
    p.drawText(tile, Qt::AlignCenter, QStringLiteral("T"));
}
