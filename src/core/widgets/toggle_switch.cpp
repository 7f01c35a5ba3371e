/*
 * Paints a checkable button as a track with a knob, while the base class keeps the on/off state
 * and flips it on a click.
 */
#include "core/widgets/toggle_switch.h"

#include "core/theme/theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const
{
    return {theme::switchWidth, theme::switchHeight};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in the height but held to the left edge: a switch 24 high in a widget 40 high has
    // its track start at 8.5.
    const QRectF track(0.5, (height() - theme::switchHeight) / 2.0 + 0.5, theme::switchWidth - 1.0,
                       theme::switchHeight - 1.0);
    QColor fill = QColor::fromRgba(isChecked() ? theme::accent : theme::border);
    if (!isEnabled())
        fill.setAlpha(theme::fadedAlpha);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // Three pixels stay free around the knob, so a track 23 high gets a knob of 17, placed 3 from
    // the left end when off and 3 from the right when on.
    const qreal knob = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    // The keyboard's ring, as every control has it (not after a click).
    theme::paintKeyRing(this, p, track, track.height() / 2, fill.rgba());
}
