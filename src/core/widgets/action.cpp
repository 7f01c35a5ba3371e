#include "core/widgets/action.h"

#include "core/api/api_error.h"
#include "core/api/secure_store.h"
#include "shared/utils/app_error.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/ui_helpers.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QTimer>

#include <memory>

namespace {

int g_running = 0;
const char *const busyProperty = "tovraActionRunning";

// The control that held the keys as an action began (the one pressed), and
// where they went when the action made it inactive (a busy button, a bar
// button switched off while an export runs): Qt hands them on to the next
// control, or round to the page's first.
struct KeysHandedOn
{
    QPointer<QWidget> holder;
    QPointer<QWidget> went;
    bool handedOn = false;
    QMetaObject::Connection watch;
    // Where the holder stood, and its window.
    ui::KeysPlace place;
    QPointer<QWidget> window;
};

// Whether the keys of `window` wait rather than rest on a control: nowhere,
// or on a page as a whole (given them while what held them was busy or
// gone), where Tab would go on from the page's start.
bool keysWaiting(const QWidget *window)
{
    const QWidget *focused = window->focusWidget();
    return !focused || !(focused->focusPolicy() & Qt::TabFocus) || !focused->isVisible();
}

// A control with the keys deleted as its page is made anew (a grid's tiles
// drawn again after a save) leaves them nowhere, and the next Tab starts
// from the window's first stop: once that turn is over, they go to its like
// made anew, else to what stands in its place, ringed as it was.
void followKeysOfRemadeControls()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *old, QWidget *now) {
        if (!old || now)
            return;
        QWidget *window = old->window();
        if (!window || window == old || !window->isActiveWindow())
            return;
        const bool ringed = old->property("keyboardFocus").toBool();
        auto place = std::make_shared<ui::KeysPlace>(ui::keysPlaceOf(old));
        QTimer::singleShot(0, window, [window, place, ringed] {
            if (!window->isActiveWindow() || QApplication::focusWidget() || !keysWaiting(window))
                return;
            if (QWidget *target = ui::keysPlaceNow(*place))
                target->setFocus(ringed ? Qt::TabFocusReason : Qt::OtherFocusReason);
        });
    });
}

// `keys`: the control that had the keys and where they went meanwhile.
QCoro::Task<> runGuarded(QPointer<QWidget> self, std::function<QCoro::Task<>(QPointer<QWidget>)> work,
                         QPointer<AppButton> busy, std::shared_ptr<KeysHandedOn> keys)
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
        if (busy)
            busy->setLoading(false);
        // The keys the pressed control handed on come back to it, active
        // again (with their ring when the keyboard pressed it), unless they
        // were moved meanwhile.
        QObject::disconnect(keys->watch);
        QWidget *holder = keys->holder;
        if (holder && keys->handedOn && QApplication::focusWidget() == keys->went && holder->isEnabled() &&
            holder->isVisible()) {
            holder->setFocus(Qt::PopupFocusReason);
        } else if (keys->window && keysWaiting(keys->window)) {
            // Left waiting on the page (the holder was busy as a sheet or
            // page it opened closed) or nowhere: back to the holder, or to
            // what now stands in its place (the list that replaced an empty
            // page's button).
            if (QWidget *place = ui::keysPlaceNow(keys->place))
                place->setFocus(Qt::PopupFocusReason);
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
    // A busy button with the keys hands them on: a sheet or page the work
    // opens gives them back to it.
    ui::followKeysHandedOn();
    followKeysOfRemadeControls();
    auto keys = std::make_shared<KeysHandedOn>();
    keys->holder = QApplication::focusWidget();
    if (keys->holder) {
        keys->place = ui::keysPlaceOf(keys->holder);
        keys->window = keys->holder->window();
        const std::weak_ptr<KeysHandedOn> watched = keys;
        keys->watch = QObject::connect(qApp, &QApplication::focusChanged, keys->holder,
                                       [watched](QWidget *old, QWidget *now) {
                                           const std::shared_ptr<KeysHandedOn> kept = watched.lock();
                                           if (kept && old && old == kept->holder && !old->isEnabled()) {
                                               kept->handedOn = true;
                                               kept->went = now;
                                           }
                                       });
    }
    if (busy)
        busy->setLoading(true);
    runGuarded(QPointer<QWidget>(widget), std::move(work), QPointer<AppButton>(busy), std::move(keys));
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
