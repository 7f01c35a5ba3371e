/*
 * Stores a business and signs its owner in before starting the fixture, so a test only has to
 * build a screen, show it with showAt, and then find or click children that are really visible.
 */
#pragma once

// What the marketing screen tests share: a signed-in owner over the fake
// service, a window size, the toast shown, and clicks by object name.

#include "core/widgets/tovra_toast.h"
#include "shared/models/app_user.h"
#include "support/record_rows.h"
#include "support/screen_fixture.h"

#include <QAbstractButton>
#include <QTest>

struct MarketingSetup : ScreenFixture
{
    MarketingSetup()
    {
        saveBusiness(QStringLiteral("retail"), {QStringLiteral("inventory")}, f.ownerId, at("2025-01-02T09:30:00.000"));
        signIn(UserRole::owner, {}, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
        start();
    }
};

namespace marketingtest {

template<typename W>
void showAt(W &screen, int width = 1280, int height = 800)
{
    screen.resize(width, height);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
}

inline QString toastOf(QWidget *window)
{
    return ToastHost::forWindow(window)->currentMessage();
}

// Looks the child up afresh on each poll, so one created late is still found; null once qWaitFor's
// default timeout passes.
template<typename T>
T *visibleChild(QWidget *root, const QString &name)
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] {
        found = root->findChild<T *>(name);
        return found && found->isVisible();
    });
    return found && found->isVisible() ? found : nullptr;
}

inline void clickNamed(QWidget *root, const QString &name)
{
    auto *button = visibleChild<QAbstractButton>(root, name);
    // A failure returns only from this helper, so the calling test carries on.
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace marketingtest
