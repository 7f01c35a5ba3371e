/*
 * Draws a three-quarter arc whose angle a widget timer advances; show and hide events start and
 * stop that timer, so a hidden ring costs no ticks.
 */
#include "core/widgets/progress_ring.h"

#include "core/theme/theme.h"

#include <QPainter>
#include <QTimerEvent>

ProgressRing::ProgressRing(int size, QWidget *parent)
    : QWidget(parent), m_colour(qRgba(qRed(theme::accent), qGreen(theme::accent), qBlue(theme::accent), 0xB3))
{
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ProgressRing::setColour(QRgb colour)
{
    m_colour = colour;
    update();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(m_colour), width() >= 24 ? 2.5 : 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts arcs in sixteenths of a degree, anticlockwise; the negated start makes the ring
    // turn clockwise.
    p.drawArc(ring, -m_angle * 16, 270 * 16);
}

void ProgressRing::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return;
    // 12 degrees every 33 ms is 30 ticks, about one second, per turn.
    m_angle = (m_angle + 12) % 360;
    update();
}

void ProgressRing::showEvent(QShowEvent *)
{
    // Zero means no timer; a second one would overwrite the first's id.
    if (!m_timer)
        m_timer = startTimer(33);
}

void ProgressRing::hideEvent(QHideEvent *)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}
