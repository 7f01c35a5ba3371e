#include "core/widgets/desktop_max_width.h"

#include "core/theme/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>

#include <algorithm>

DesktopMaxWidth::DesktopMaxWidth(QWidget *child, int maxWidth, QWidget *parent)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth)
{
    // Whether the child's height follows its width is asked when this is
    // polished (before it is first shown), not here: asking lays the whole
    // column out, and a column laid out (and so polished) before it reaches
    // its page has its style sheet matched again for every widget it holds
    // each time it is given a new parent.
    if (m_child)
        m_child->setParent(this);
}

void DesktopMaxWidth::followChildHeightForWidth()
{
    if (!m_child)
        return;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_child->hasHeightForWidth());
    setSizePolicy(policy);
}

bool DesktopMaxWidth::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int DesktopMaxWidth::heightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return QWidget::heightForWidth(width);
    return m_child->heightForWidth(std::min(width, m_maxWidth));
}

QSize DesktopMaxWidth::sizeHint() const
{
    if (!m_child)
        return QWidget::sizeHint();
    const QSize hint = m_child->sizeHint();
    return {std::min(hint.width(), m_maxWidth), hint.height()};
}

QSize DesktopMaxWidth::minimumSizeHint() const
{
    if (!m_child)
        return QWidget::minimumSizeHint();
    const QSize hint = m_child->minimumSizeHint();
    return {std::min(hint.width(), m_maxWidth), hint.height()};
}

bool DesktopMaxWidth::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        followChildHeightForWidth();
    if (event->type() == QEvent::LayoutRequest) {
        followChildHeightForWidth();
        updateGeometry();
        place();
        // The page of a scroll area: its area resizes it only when asked.
        QWidget *viewport = parentWidget();
        if (auto *area = qobject_cast<QScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
            area && area->widget() == this)
            QCoreApplication::postEvent(area, new QEvent(QEvent::LayoutRequest));
    }
    return QWidget::event(event);
}

void DesktopMaxWidth::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DesktopMaxWidth::place()
{
    if (!m_child)
        return;
    const int w = std::min(width(), m_maxWidth);
    m_child->setGeometry((width() - w) / 2, 0, w, height());
}

bool isDesktopWidth(int windowWidth)
{
    return windowWidth >= theme::desktopWidth;
}

bool isDesktopWidth(const QWidget *context)
{
    return context && isDesktopWidth(context->window()->width());
}
