#pragma once

// Turns the mouse wheel over a widget as the system would: the event goes
// to the widget under the middle of `over` as a spontaneous one, so the
// application's filters, the focus a wheel may give and the passing on to
// parents happen as they do for a person. `notches` up when positive (one
// notch is 120 eighths of a degree).

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

inline void turnWheel(QWidget *over, int notches)
{
    QWidget *window = over->window();
    const QPoint inWindow = over->mapTo(window, over->rect().center());
    QWidget *target = window->childAt(inWindow);
    if (!target || (target != over && !over->isAncestorOf(target)))
        target = over;
    const QPoint local = target->mapFrom(window, inWindow);
    QWheelEvent event(QPointF(local), QPointF(window->mapToGlobal(inWindow)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(target, &event);
}
