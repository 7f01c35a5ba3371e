/*
 * Paints a row of dots from a count, a filled number and an error flag, shifted by an offset that
 * an animation drives. The setters ignore a value that changes nothing and otherwise schedule a
 * repaint. Turning the error on also starts the animation, whose ticks write m_offset for
 * paintEvent to add to the row's left edge.
 */
#include "core/widgets/pin_dots.h"

#include "core/theme/theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Sideways offsets of the shake at its eighths: out, across, back with less
// and less swing, and home.
constexpr qreal shakeSteps[][2] = {{0, 0}, {1.0 / 8, -8}, {3.0 / 8, 8}, {5.0 / 8, -6}, {7.0 / 8, 6}, {1, 0}};

int dotPitch()
{
    return theme::pinDotSize + 2 * theme::pinDotMargin;
}

} // namespace

// Members initialise in declaration order, so m_dotCount is ready when filled is clamped against
// it: 4 dots with filled 6 gives 4.
PinDots::PinDots(int dotCount, int filled, bool error, QWidget *parent)
    : QWidget(parent), m_dotCount(std::max(0, dotCount)), m_filled(std::clamp(filled, 0, m_dotCount)),
      m_error(error), m_shake(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pinDots"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_shake->setDuration(theme::pinShakeMs);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    // The curve eases the shake as a whole, not each step, so the key positions are fractions of
    // eased progress rather than of elapsed time.
    m_shake->setEasingCurve(easeInOut);
    for (const auto &step : shakeSteps)
        m_shake->setKeyValueAt(step[0], step[1]);
    connect(m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toReal();
        update();
    });
    connect(m_shake, &QVariantAnimation::finished, this, [this] {
        m_offset = 0;
        update();
    });
}

void PinDots::setFilled(int filled)
{
    filled = std::clamp(filled, 0, m_dotCount);
    if (filled == m_filled)
        return;
    m_filled = filled;
    update();
}

void PinDots::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    if (error) {
        // start() does nothing on a running animation, so stop() comes first to replay it from the
        // beginning. Clearing the error lets a running shake finish.
        m_shake->stop();
        m_shake->start();
    }
    update();
}

bool PinDots::isShaking() const
{
    return m_shake->state() == QAbstractAnimation::Running;
}

QSize PinDots::sizeHint() const
{
    // Room for the widest swing of the shake on both sides.
    const int swing = 8;
    return {m_dotCount * dotPitch() + 2 * swing, theme::pinDotSize + 4};
}

void PinDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal rowWidth = m_dotCount * dotPitch();
    const qreal left = (width() - rowWidth) / 2.0 + m_offset;
    const qreal top = (height() - theme::pinDotSize) / 2.0;
    // A pen stroke is centred on its outline; shrinking by half the border keeps the ring inside
    // the dot's square.
    const qreal inset = theme::pinDotBorder / 2.0;
    for (int i = 0; i < m_dotCount; ++i) {
        // Zero stands for no brush, which leaves a ring. With 2 of 4 filled and no error, dots 0
        // and 1 are solid.
        QRgb fill = 0;
        QRgb ring = theme::border;
        if (m_error) {
            fill = ring = theme::error;
        } else if (i < m_filled) {
            fill = ring = theme::brand;
        }
        const QRectF dot(left + i * dotPitch() + theme::pinDotMargin, top, theme::pinDotSize, theme::pinDotSize);
        painter.setPen(QPen(QColor::fromRgba(ring), theme::pinDotBorder));
        painter.setBrush(fill ? QBrush(QColor::fromRgba(fill)) : Qt::NoBrush);
        painter.drawEllipse(dot.adjusted(inset, inset, -inset, -inset));
    }
}
