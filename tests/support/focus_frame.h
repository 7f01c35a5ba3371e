#pragma once

// Whether a control the keyboard reached draws the style's own focus frame
// (a square box, faintly filled) besides the ring its style rules give it:
// its picture differs from the one drawn with that frame turned off for it
// alone. The application's style sheet is put back as it was.
//
//     QVERIFY(!focusframe::drawnInside(button));

#include <QApplication>
#include <QImage>
#include <QString>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace focusframe {

inline bool drawnInside(QWidget *widget)
{
    const QString sheet = qApp->styleSheet();
    const auto repolish = [widget] {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    };
    qApp->setStyleSheet(sheet + QStringLiteral("\n*[focusFrameOff=\"true\"] { outline: none; }\n"));
    const QImage asDrawn = widget->grab().toImage();
    widget->setProperty("focusFrameOff", true);
    repolish();
    const QImage withoutFrame = widget->grab().toImage();
    widget->setProperty("focusFrameOff", QVariant());
    qApp->setStyleSheet(sheet);
    return asDrawn != withoutFrame;
}

} // namespace focusframe
