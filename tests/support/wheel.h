#pragma once

// Turns the mouse wheel over a widget as the system would: the event comes
// through the window, so the application's filters and the passing on to
// parents happen as they do for a person. `notches` up when positive (one
// notch is 120 eighths of a degree).

#include <QPoint>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

inline void turnWheel(QWidget *over, int notches)
{
    QWidget *window = over->window();
    const QPoint local = over->mapTo(window, over->rect().center());
    QWindowSystemInterface::handleWheelEvent<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle(), QPointF(local), QPointF(window->mapToGlobal(local)), QPoint(),
        QPoint(0, 120 * notches));
}
