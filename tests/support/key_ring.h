#pragma once

// What the keyboard's focus looks like on a control, and where Tab goes.
//
//     const QList<QWidget *> stops = keyring::tabRound(firstStop);
//     for (QWidget *stop : stops) { ... keyring::shown(stop) ... }
//
// Header-only.

#include "support/focus_frame.h"

#include <QApplication>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QStyle>
#include <QTest>
#include <QWidget>

namespace keyring {

inline void setMarked(QWidget *widget, bool marked)
{
    widget->setProperty("keyboardFocus", marked);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Whether `widget`, holding the keys from the keyboard, is drawn otherwise
// than with its keyboard mark taken away: its ring shows.
inline bool shown(QWidget *widget)
{
    const bool was = widget->property("keyboardFocus").toBool();
    setMarked(widget, true);
    const QImage ringed = widget->grab().toImage();
    setMarked(widget, false);
    const QImage plain = widget->grab().toImage();
    setMarked(widget, was);
    return ringed != plain;
}

// Presses Tab from the focused widget until the keys come back to it (at
// most `most` presses): the stops in the order Tab reached them, the first
// one last.
inline QList<QWidget *> tabRound(int most = 80)
{
    QList<QWidget *> stops;
    QWidget *start = QApplication::focusWidget();
    if (!start)
        return stops;
    for (int press = 0; press < most; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now)
            break;
        stops << now;
        if (now == start)
            break;
    }
    return stops;
}

// A stop's name for a message: its object name, or its accessible name.
inline QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    return widget->objectName() + QLatin1Char('/') + widget->accessibleName();
}

// Each stop given the keys as Tab gives them: what does not show the
// keyboard's ring, or shows the style's square box, by name.
inline QStringList faults(const QList<QWidget *> &stops)
{
    QStringList out;
    QWidget *any = stops.isEmpty() ? nullptr : stops.first();
    if (any)
        QTest::keyClick(any, Qt::Key_Shift); // the keyboard, not the mouse, was used last
    for (QWidget *stop : stops) {
        if (!stop || !stop->isVisible())
            continue;
        stop->setFocus(Qt::TabFocusReason);
        QWidget *focused = QApplication::focusWidget();
        if (focused != stop) {
            out << nameOf(stop) + QStringLiteral(": the keys went to ") + nameOf(focused);
            continue;
        }
        if (!QTest::qWaitFor([stop] { return stop->property("keyboardFocus").toBool(); }, 1000)) {
            out << nameOf(stop) + QStringLiteral(": not marked as reached by the keys");
            continue;
        }
        if (!shown(stop))
            out << nameOf(stop) + QStringLiteral(": no ring");
        if (focusframe::drawnInside(stop))
            out << nameOf(stop) + QStringLiteral(": the style's box");
    }
    return out;
}

} // namespace keyring
