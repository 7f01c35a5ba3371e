#include "core/widgets/tappable_frame.h"

#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/product_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

TappableFrame::TappableFrame(std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), m_onTap(std::move(onTap)), m_radius(theme::radiusCard)
{
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void TappableFrame::setRing(qreal radius, QRgb around)
{
    m_radius = radius;
    m_around = around;
    update();
}

void TappableFrame::tap()
{
    // The action may take this frame away (a list made again): a copy of
    // it is called.
    const QPointer<TappableFrame> self(this);
    const std::function<void()> onTap = m_onTap;
    callSafely(onTap);
    if (self)
        emit tapped();
}

void TappableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TappableFrame::keyPressEvent(QKeyEvent *event)
{
    // A key a control inside it passed on (Enter on its own button) is
    // not the frame's.
    const QWidget *focused = window()->focusWidget();
    if (!m_onTap || (focused && focused != this && isAncestorOf(focused))) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        if (!event->isAutoRepeat())
            tap();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // A grid's tiles move by rows: the grid answers the arrows.
        if (qobject_cast<ProductGrid *>(parentWidget()) || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            break;
        event->accept();
        if (event->key() == Qt::Key_Down)
            focusNextChild();
        else
            focusPreviousChild();
        return;
    default:
        break;
    }
    QFrame::keyPressEvent(event);
}

void TappableFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    theme::paintKeyRing(this, painter, QRectF(rect()), m_radius, m_around);
}
