#pragma once

// Opening a checkout sheet over a real window in a test: the answer is kept
// when it arrives, and the window can be photographed at the two sizes.

#include "core/widgets/tovra_toast.h"
#include "support/screen_shots.h"

#include <QCoro/QCoroTask>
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
    // The window at 1280x800 and at 1024x700 (the screenshot helper),
    // then back at 1280x800.
    void shoot(const QString &name)
    {
        shots::take(window, name, {QSize(1280, 800), QSize(1024, 700)}, 300); // animations settle
        window.resize(1280, 800);
    }
};

} // namespace sheettest
