#include "core/widgets/app_button.h"

#include "core/theme/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVariantAnimation>

AppButton::AppButton(const QString &label, AppButtonVariant variant, QWidget *parent)
    : QPushButton(label, parent), m_variant(variant), m_spin(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a click leaves the focus where it was (the field
    // being typed in), so the focus ring shows only for the keyboard.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(theme::buttonMinHeight);
    setFullWidth(true);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toInt();
        update();
    });
}

QString AppButton::variantName() const
{
    switch (m_variant) {
    case AppButtonVariant::primary: return QStringLiteral("primary");
    case AppButtonVariant::accent: return QStringLiteral("accent");
    case AppButtonVariant::ghost: return QStringLiteral("ghost");
    case AppButtonVariant::danger: return QStringLiteral("danger");
    }
    return QStringLiteral("primary");
}

void AppButton::setVariant(AppButtonVariant variant)
{
    m_variant = variant;
    repolish();
}

void AppButton::setFullWidth(bool on)
{
    m_fullWidth = on;
    setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void AppButton::setButtonHeight(int height)
{
    setFixedHeight(height);
}

void AppButton::setEnabled(bool on)
{
    m_enabled = on;
    QPushButton::setEnabled(m_enabled && !m_loading);
}

void AppButton::setLoading(bool on)
{
    m_loading = on;
    QPushButton::setEnabled(m_enabled && !m_loading);
    updateSpin();
    update();
}

QColor AppButton::captionColour() const
{
    return QColor::fromRgba(m_variant == AppButtonVariant::ghost ? theme::ghostText : theme::white);
}

void AppButton::repolish()
{
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void AppButton::updateSpin()
{
    if (m_loading && isVisible()) {
        if (m_spin->state() != QAbstractAnimation::Running)
            m_spin->start();
    } else {
        m_spin->stop();
    }
}

void AppButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    updateSpin();
}

void AppButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    updateSpin();
}

bool AppButton::hitButton(const QPoint &pos) const
{
    // Presses during loading are ignored even if something re-enabled the
    // widget behind the button's back.
    return !m_loading && QPushButton::hitButton(pos);
}

bool AppButton::focusNextPrevChild(bool next)
{
    // Qt moves the keys of a control switched off on as by Tab: loading,
    // they wait on what holds the button instead, where they move nothing
    // into view (the ring follows Tab, a scrolled page its focus).
    QWidget *holder = parentWidget();
    if (m_loading && !isEnabled() && hasFocus() && holder && !holder->focusProxy()) {
        holder->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QPushButton::focusNextPrevChild(next);
}

void AppButton::keyPressEvent(QKeyEvent *event)
{
    if (m_loading) {
        event->ignore();
        return;
    }
    // Enter presses the focused button, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        if (isEnabled())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void AppButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    if (m_loading)
        option.text.clear();
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_PushButton, option);
    // On an amber or red fill (the accent and danger variants, or a fill an
    // area gives) the keyboard's amber ring is parted from it, so that it shows.
    if (const QRgb fill = palette().color(QPalette::Button).rgba(); theme::keyRingParted(fill))
        theme::paintKeyRing(this, painter, QRectF(rect()), theme::radiusButton, fill);
    if (!m_loading)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(captionColour(), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal size = std::min<qreal>(20, height() - 12);
    const QRectF ring(width() / 2.0 - size / 2, height() / 2.0 - size / 2, size, size);
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}
