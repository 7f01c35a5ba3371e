#pragma once

// A sheet over the main window: the window dims behind it and a white body
// with rounded top corners and a small handle rises from the bottom, at most
// 680 wide, as tall as its content or a fixed share of the window's height.
// It answers the caller through open():
//
//     auto *sheet = new CustomerPickerSheet(this, 0.75);
//     const bool picked = co_await sheet->open();
//     ... read the sheet's choice when picked ...
//     sheet->deleteLater();
//
// Escape, a click outside the body and the destruction of the widget that
// opened it answer false; Enter clicks the primary button; Tab stays inside
// the body. Closed, it gives the keys back to the control that opened it
// (also when that control was busy with the action that opened the sheet,
// or was made anew meanwhile on its page). A sheet that says it holds unsaved changes asks "Discard
// changes?" before Escape, a click outside or its close button (dismiss())
// throws them away; an untouched one closes at once. The sheet never
// deletes itself: whoever made it deletes it after the answer. The caller
// is always resumed from the event loop, never inside a destructor, so a
// caller whose widget went meanwhile finds its QPointer empty. A sheet
// destroyed before its caller resumes (its window closed under it) throws
// SheetGone into the caller instead of an answer: the caller's code after
// the co_await, which reads the sheet, never runs, and its frame ends.
// runAction ends such work without a toast.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroFwd>

#include <exception>
#include <functional>

class QAbstractButton;
class QVBoxLayout;

// The fixed shares of the window's height that the larger sheets take;
// small sheets with typed input are as tall as their content (share 0).
namespace sheetShare {
inline constexpr double content = 0;
inline constexpr double customerPicker = 0.75;
inline constexpr double unitPicker = 0.75;
inline constexpr double saleLinePicker = 0.82;
inline constexpr double deviceCapture = 0.88;
inline constexpr double quickSale = 0.88;
inline constexpr double proforma = 0.90;
} // namespace sheetShare

// A sheet was destroyed before its caller could read its answer.
class SheetGone : public std::exception
{
public:
    const char *what() const noexcept override { return "the sheet was closed before it answered"; }
};

class BottomSheet : public QWidget
{
    Q_OBJECT
public:
    // Opens over the window of `from`. heightShare 0: as tall as the
    // content; otherwise that share of the window's height (0.75 for the
    // customer picker and so on).
    explicit BottomSheet(QWidget *from, double heightShare = 0);
    ~BottomSheet() override;

    // Where the sheet's own widgets go, under the handle.
    QVBoxLayout *contentLayout() const { return m_content; }
    QWidget *body() const { return m_body; }

    // The button that Enter clicks (when it is enabled). Enter on another
    // focused button clicks that one instead.
    void setPrimaryButton(QAbstractButton *button);
    // What has the focus when the sheet opens; else its first field or button.
    void setInitialFocus(QWidget *widget);
    // Enter in a one-line field moves the keys on to the next stop, as Tab
    // does, rather than clicking the primary button: a form of many fields
    // is not saved half filled by the Enter that ends its first one. Enter
    // on a button still clicks it.
    void setEnterMovesOn(bool on) { m_enterMovesOn = on; }
    // Enter in `field` clicks `button` (a line's "Add"), not the primary
    // button: the quantity just typed goes into the list being made, and
    // the list is not sent without it.
    void setEnterClicks(QWidget *field, QAbstractButton *button);
    // Enter in `field` asks `answer` first: true when it took the key (an
    // item search adding its one match), false to go on as above.
    void setEnterAnswers(QWidget *field, std::function<bool()> answer);

    // Shows the sheet and completes with its answer; throws SheetGone when
    // the sheet is destroyed first.
    QCoro::Task<bool> open();
    // Hides the sheet and answers; later calls do nothing until the next open().
    void finish(bool accepted);
    bool isOpen() const { return m_open; }
    // Escape, a click outside, a close button: closes without an answer at
    // once when nothing typed would be lost, else after "Discard changes?"
    // is answered yes (no keeps the sheet open as it was).
    void dismiss();
    // Compare the body's fields (text boxes, drop-downs, switches, chips,
    // segment toggles, and how many of them there are) with those at open()
    // to know whether closing would lose something. A part of the body
    // with the property savesItself=true (a panel whose own buttons store
    // what is typed in it at once) is left out.
    void watchFields(bool on) { m_watchFields = on; }
    // Whether dismiss() is waiting for the answer to its question.
    bool isAskingToDiscard() const { return m_askingToDiscard; }
    // Places the body again, for a sheet as tall as its content whose
    // content grew or shrank while open.
    void refit();

signals:
    void finished(bool accepted);

protected:
    enum class Placement { Bottom, Centre };
    BottomSheet(QWidget *from, Placement placement, double heightShare);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Whether closing the sheet now would lose what the user changed in
    // it. By default: false, or, after watchFields(true), whether a field
    // of the body differs from when the sheet opened. A sheet that knows
    // better answers itself.
    virtual bool hasUnsavedChanges() const;
    bool fieldsChanged() const;
    // The fields as they are now count as unchanged (a form filled after
    // it opened, from a read that finished later).
    void takeFieldsAsOpened();

private:
    void place();
    QList<QWidget *> focusables() const;
    // The keys stay in the open sheet: when they go to the page beneath it
    // or to nothing (the focused widget was deleted), they come back to
    // where they last were in the sheet, else to its first stop. What lies
    // over the sheet (a sheet or page opened from it) keeps them.
    void followFocus(QWidget *now);
    void takeFocusBack();
    // On closing: the keys go back to the control that opened the sheet.
    void giveKeysBack();
    bool holdsOrCovers(const QWidget *widget) const;

    Placement m_placement;
    double m_heightShare;
    QWidget *m_body;
    QVBoxLayout *m_content;
    QPointer<QAbstractButton> m_primary;
    QPointer<QWidget> m_initialFocus;
    QPointer<QWidget> m_previousFocus; // the control that opened the sheet
    QString m_previousName;            // its names, to find it made anew
    QPointer<QWidget> m_from; // gets the keyboard back when nothing had it
    // Given the keys while the window had none (a dialog over it was just
    // closed): given them again, with the ring, once the window has them.
    QPointer<QWidget> m_focusOnActivate;
    // The last widget in the sheet that had the keys.
    QPointer<QWidget> m_lastInside;
    bool m_open = false;
    bool m_watchFields = false;
    bool m_enterMovesOn = false;
    struct EnterAnswer
    {
        QPointer<QWidget> field;
        std::function<bool()> answer;
    };
    QList<EnterAnswer> m_enterAnswers;
    bool m_askingToDiscard = false;
    QStringList m_openedFields;
    // Connections to objects outside the sheet whose slots use its members;
    // cut in the destructor (see there).
    QMetaObject::Connection m_followFocus;
    QMetaObject::Connection m_fromGone;
};
