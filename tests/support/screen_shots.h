#pragma once

// The one way a screen test saves pictures of what it shows, in every run,
// for a person to look at: into the folder TOVRA_SHOTS_DIR names, else
// "shots" beside the test programs (build/tests/shots).
//
//     shots::take(screen, QStringLiteral("sales"));   // sales_1280x800.png, sales_1024x700.png
//     shots::save(window, QStringLiteral("quick_sale_done"));   // at its present size

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QTest>
#include <QWidget>

namespace shots {

inline QString folder()
{
    QString dir = qEnvironmentVariable("TOVRA_SHOTS_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/shots");
    QDir().mkpath(dir);
    return dir;
}

// `widget`'s window as it is now, saved as <name>.png. True when written.
inline bool save(QWidget &widget, const QString &name)
{
    QCoreApplication::processEvents();
    return widget.grab().save(QDir(folder()).filePath(name + QStringLiteral(".png")));
}

// `window` with a popup of its own (a drop-down's open list) drawn where
// it shows, saved as <name>.png: a grab of the window alone leaves it out.
inline bool saveWithPopup(QWidget &window, QWidget &popup, const QString &name)
{
    QCoreApplication::processEvents();
    QPixmap picture = window.grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(window.mapFromGlobal(popup.mapToGlobal(QPoint(0, 0))), popup.grab());
    }
    return picture.save(QDir(folder()).filePath(name + QStringLiteral(".png")));
}

// `widget` shown at 1280x800 and at 1024x700 (animations given time to
// settle), saved as <name>_<w>x<h>.png; it stays at the last size.
inline void take(QWidget &widget, const QString &name,
                 const QList<QSize> &sizes = {QSize(1280, 800), QSize(1024, 700)}, int settleMs = 50)
{
    for (const QSize size : sizes) {
        widget.resize(size);
        widget.show();
        (void)QTest::qWaitForWindowExposed(&widget);
        QTest::qWait(settleMs);
        save(widget, QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
    }
}

} // namespace shots
