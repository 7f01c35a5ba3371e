#pragma once

// Turns the mouse wheel over a widget as the system would: the event goes
// to the widget under the middle of `over`, through the application's
// filters, and, while nothing takes it, on to that widget's parents up to
// the window, as the application passes a wheel event of the system on.
// (An event sent from a test is never the system's own, so Qt would not
// pass it on by itself.) `notches` up when positive (one notch is 120
// eighths of a degree).

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>

inline void turnWheel(QWidget *over, int notches)
{
    QWidget *window = over->window();
    const QPoint inWindow = over->mapTo(window, over->rect().center());
    QWidget *target = window->childAt(inWindow);
    if (!target || (target != over && !over->isAncestorOf(target)))
        target = over;
    for (QWidget *w = target; w; w = w->parentWidget()) {
        const QPoint local = w->mapFrom(window, inWindow);
        QWheelEvent event(QPointF(local), QPointF(window->mapToGlobal(inWindow)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setAccepted(true);
        const bool handled = QApplication::sendEvent(w, &event);
        if ((handled && event.isAccepted()) || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation))
            break;
    }
}
