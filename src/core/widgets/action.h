#pragma once

// The one way a screen starts work from a tap.
//
//     runAction(this, [this](QPointer<QWidget> self) -> QCoro::Task<> {
//         auto customer = co_await pickCustomer(this);
//         if (!self) co_return;          // the screen went away meanwhile
//         m_recorder.record(...);        // an AppError becomes its toast
//     }, m_payButton);
//
// While the work runs, further actions on the same widget are ignored (no
// double submit) and `busy`, when given, shows its loading ring. The control
// that held the keys as the action began (the one pressed), when the work
// made it inactive (`busy`, a bar button switched off while it runs) and Qt
// handed its keys on, gets them back at the end unless they were moved
// meanwhile; so it does when the keys were left waiting on its page or
// nowhere (a sheet or page it opened closed while it was busy), and then,
// when it went with the work, what stands in its place gets them. A
// control with the keys deleted as its page is made anew hands them to its
// like made anew. Whatever
// the work throws is caught and shown as an error toast on the widget's
// window, unless the widget is gone: an AppError's own sentence, "Failed.
// Try again." for a failure of the service, "Failed." for anything else;
// a sheet destroyed before it answered (SheetGone) ends the work quietly.
// Nothing escapes. After every co_await the work checks `self` before it
// touches the widget.

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <exception>
#include <functional>

class AppButton;

void runAction(QWidget *widget, std::function<QCoro::Task<void>(QPointer<QWidget>)> work, AppButton *busy = nullptr);

// Actions started and not yet finished, in the whole application.
int runningActions();

// Whether an action of `widget` is running (its taps are ignored meanwhile).
bool actionRunning(const QWidget *widget);

// What the user reads for a failure, as above.
QString failureText(std::exception_ptr error);

// Calls `callback` when it is set; whatever it throws is logged and dropped,
// so that a control's event handler never lets an exception out.
void callSafely(const std::function<void()> &callback) noexcept;
