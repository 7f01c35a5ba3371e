#include "core/widgets/action.h"

#include "core/api/api_error.h"
#include "core/api/secure_store.h"
#include "shared/utils/app_error.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/tovra_toast.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDebug>

namespace {

int g_running = 0;
const char *const busyProperty = "tovraActionRunning";

// `keysWent`: where the keys went when `busy`, holding them, went inactive
// (null when it did not hold them).
QCoro::Task<> runGuarded(QPointer<QWidget> self, std::function<QCoro::Task<>(QPointer<QWidget>)> work,
                         QPointer<AppButton> busy, QPointer<QWidget> keysWent)
{
    std::exception_ptr error;
    try {
        co_await work(self);
    } catch (const SheetGone &) {
        // Its sheet went with the window: there is no one to tell.
    } catch (...) {
        error = std::current_exception();
    }
    try {
        --g_running;
        if (busy) {
            busy->setLoading(false);
            // The keys it handed on come back to it (with their ring when the
            // keyboard pressed it), unless they were moved meanwhile.
            if (keysWent && QApplication::focusWidget() == keysWent && busy->isEnabled() && busy->isVisible())
                busy->setFocus(Qt::PopupFocusReason);
        }
        if (self) {
            self->setProperty(busyProperty, false);
            if (error)
                TovraToast::show(self, failureText(error), ToastType::Error);
        }
    } catch (...) {
        qWarning("runAction: failed to report the end of an action");
    }
}

} // namespace

void runAction(QWidget *widget, std::function<QCoro::Task<>(QPointer<QWidget>)> work, AppButton *busy)
{
    if (!widget || !work || actionRunning(widget))
        return;
    widget->setProperty(busyProperty, true);
    ++g_running;
    // A busy button with the keys hands them on: a sheet the work opens
    // gives them back to it.
    BottomSheet::followKeysHandedOn();
    QPointer<QWidget> keysWent;
    if (busy) {
        const bool hadKeys = busy->hasFocus();
        busy->setLoading(true);
        if (hadKeys)
            keysWent = QApplication::focusWidget();
    }
    runGuarded(QPointer<QWidget>(widget), std::move(work), QPointer<AppButton>(busy), keysWent);
}

int runningActions()
{
    return g_running;
}

bool actionRunning(const QWidget *widget)
{
    return widget && widget->property(busyProperty).toBool();
}

QString failureText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.message();
    } catch (const ApiError &) {
        return QStringLiteral("Failed. Try again.");
    } catch (const ApiReplyError &) {
        return QStringLiteral("Failed. Try again.");
    } catch (const SecureStoreError &) {
        return keyStoreUnreachableText();
    } catch (...) {
    }
    return QStringLiteral("Failed.");
}

void callSafely(const std::function<void()> &callback) noexcept
{
    if (!callback)
        return;
    try {
        callback();
    } catch (const std::exception &e) {
        qWarning() << "A control's callback failed:" << e.what();
    } catch (...) {
        qWarning("A control's callback failed");
    }
}
