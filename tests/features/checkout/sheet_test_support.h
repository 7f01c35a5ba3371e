#pragma once

// Opening a checkout sheet over a real window in a test: the answer is kept
// when it arrives, and the window can be photographed at the two sizes.

#include "shared/widgets/tovra_toast.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <optional>

namespace sheettest {

// Awaits `task` and stores its answer in `*answer` (set once it arrives).
template<typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T> *answer, bool *done)
{
    *answer = co_await std::move(task);
    *done = true;
}

struct Window
{
    QWidget window;
    Window()
    {
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QString toast() { return ToastHost::forWindow(&window)->currentMessage(); }
    // The window at 1280x800 and at 1024x700, saved under the test
    // program's folder as shots/<name>_<w>x<h>.png.
    void shoot(const QString &name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/shots");
        QDir().mkpath(dir);
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            window.resize(size);
            QCoreApplication::processEvents();
            QTest::qWait(300); // animations settle
            window.grab().save(QStringLiteral("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height()));
        }
        window.resize(1280, 800);
    }
};

} // namespace sheettest
