/*
 * Drives bottom sheets and the confirm dialog with real clicks and keys in a shown window, and
 * checks the answer that reaches the waiting coroutine, where the keyboard focus goes, the sheet's
 * geometry and what happens when widgets are destroyed meanwhile. A test builds a window with a
 * screen and a sheet, opens the sheet through a small helper coroutine that stores the outcome in
 * a local, acts on it and polls for that outcome. Opening comes before acting, and the outcome
 * must be in before the locals go, since the helper writes through a pointer to them.
 */
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/tovra_toast.h"
#include "support/key_ring.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Waits for a task in the background so that the test can go on driving the sheet. The task is
// taken by value and so lives in this coroutine's frame; the answer stays empty until the task
// finishes, which is how a test tells "no answer yet" from "answered false".
QCoro::Task<> keepAnswer(QCoro::Task<bool> task, std::optional<bool> *answer)
{
    *answer = co_await std::move(task);
}

// How a caller that waited on a sheet ended: `frameEnded` is set by one of
// its locals as its frame goes.
struct CallerEnd
{
    bool frameEnded = false;
    // Set when the wait ended with SheetGone; the answer then stays empty, because the exception
    // leaves before the assignment.
    bool sheetGone = false;
    std::optional<bool> answer;
};

struct FrameMark
{
    // The mark is a local of the coroutine, so its destructor runs both when the body finishes and
    // when a suspended frame is destroyed. Either way the test can see that the caller did not
    // stay behind.
    bool *ended;
    ~FrameMark() { *ended = true; }
};

QCoro::Task<> awaitSheet(BottomSheet *sheet, CallerEnd *end)
{
    FrameMark mark{&end->frameEnded};
    try {
        // Should the sheet be destroyed during this wait, the exception must come from here: the
        // line that sets a property afterwards would otherwise write to a deleted sheet.
        end->answer = co_await sheet->open();
        // A caller reads its sheet after the answer.
        sheet->setProperty("answerRead", true);
    } catch (const SheetGone &) {
        end->sheetGone = true;
    }
}

// A window of its own, so that a test can close it under an open sheet.
struct ClosingWindow
{
    // Held by QPointer so that a test may delete the window itself; the destructor then deletes
    // null, which does nothing. The screen is a child of the window and goes with it.
    QPointer<QWidget> window = new QWidget;
    QPointer<QWidget> screen = new QWidget(window);

    ClosingWindow()
    {
        (new QVBoxLayout(window))->addWidget(screen);
        window->resize(1024, 700);
        window->show();
    }
    ~ClosingWindow() { delete window; }
};

// A window with a screen (that has a field of its own) and a small sheet
// with a field, "Cancel" and "Done".
struct Fixture
{
    // The window is a plain member and so outlives the test's own steps, while the screen can be
    // deleted on its own. After that `behind`, a child of the screen, must not be used; the tests
    // check `screen` first.
    QWidget window;
    QPointer<QWidget> screen = new QWidget(&window);
    QLineEdit *behind = new QLineEdit(screen);
    BottomSheet *sheet = nullptr;
    QLineEdit *field = nullptr;
    QLineEdit *second = nullptr;
    AppButton *cancel = nullptr;
    AppButton *done = nullptr;

    // A share above zero is the part of the window's height that the body takes, as bodyGeometry
    // works out; the size is that of the window.
    explicit Fixture(double share = 0, QSize size = {1280, 800})
    {
        (new QVBoxLayout(&window))->addWidget(screen);
        (new QVBoxLayout(screen))->addWidget(behind);
        window.resize(size);
        window.show();
        sheet = new BottomSheet(screen, share);
        field = new QLineEdit(sheet->body());
        field->setObjectName(QStringLiteral("sheetField"));
        second = new QLineEdit(sheet->body());
        cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::ghost, sheet->body());
        done = new AppButton(QStringLiteral("Done"), AppButtonVariant::primary, sheet->body());
        // The order matters: the first field gets the focus on opening, and tabStaysInside expects
        // field, second, Cancel and Done in this sequence.
        for (QWidget *w : std::initializer_list<QWidget *>{field, second, cancel, done})
            sheet->contentLayout()->addWidget(w);
        sheet->setPrimaryButton(done);
        // The sheet is the connection's context object and its pointer is copied into the lambda,
        // so the connection ends with the sheet and does not depend on the fixture's address.
        QObject::connect(done, &QPushButton::clicked, sheet, [s = sheet] { s->finish(true); });
        QObject::connect(cancel, &QPushButton::clicked, sheet, [s = sheet] { s->finish(false); });
    }
};

} // namespace

class TestBottomSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("primary button") << QStringLiteral("done") << true;
        QTest::newRow("Cancel") << QStringLiteral("cancel") << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << false;
        QTest::newRow("click outside") << QStringLiteral("outside") << false;
        QTest::newRow("Return") << QStringLiteral("return") << true;
        QTest::newRow("keypad Enter") << QStringLiteral("enter") << true;
        QTest::newRow("Enter on a focused Cancel") << QStringLiteral("enterOnCancel") << false;
        QTest::newRow("caller destroyed") << QStringLiteral("destroyed") << false;
    }

    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Gives the focus a known place on the page, so that the end of the test can check that it
        // returns there.
        f.behind->setFocus();
        std::optional<bool> answer;
        keepAnswer(f.sheet->open(), &answer);
        QVERIFY(f.sheet->isVisible());
        // The sheet itself covers the whole window and the body is only a part of it, which is why
        // a click on the sheet beside the body counts as a click outside.
        QCOMPARE(f.sheet->geometry(), f.window.rect());
        QCOMPARE(QApplication::focusWidget(), f.field);

        // A click on the body itself answers nothing.
        QTest::mouseClick(f.sheet->body(), Qt::LeftButton, {}, QPoint(5, 5));
        // Lets queued events run first, so that an answer sent by mistake would show up in the
        // next check.
        QCoreApplication::processEvents();
        QVERIFY(!answer);
        QVERIFY(f.sheet->isVisible());

        // The point for "outside" is in the sheet's coordinates: a body 680 wide, centred in a
        // window 1280 wide, starts at x = 300 and sits at the bottom, so (10, 10) is well clear of
        // it.
        if (how == QLatin1String("done"))
            QTest::mouseClick(f.done, Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(f.cancel, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(f.field, Qt::Key_Escape);
        else if (how == QLatin1String("outside"))
            QTest::mouseClick(f.sheet, Qt::LeftButton, {}, QPoint(10, 10));
        else if (how == QLatin1String("return"))
            QTest::keyClick(f.field, Qt::Key_Return);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(f.field, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == QLatin1String("enterOnCancel")) {
            // With the focus on Cancel, Return has to press that button and not the primary one,
            // so this row expects false where "return" from the field expects true.
            f.cancel->setFocus();
            QTest::keyClick(f.cancel, Qt::Key_Return);
        } else if (how == QLatin1String("destroyed"))
            delete f.screen;
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        // Answering hides the sheet but does not delete it, and a sheet whose screen was destroyed
        // is still there as well. That is why the test reads it here and deletes it at the end.
        QVERIFY(f.sheet->isHidden());
        QVERIFY(!f.sheet->isOpen());
        // The focus goes back where it was.
        if (f.screen)
            QCOMPARE(QApplication::focusWidget(), f.behind);
        delete f.sheet;
    }

    // A sheet that follows its fields asks "Discard changes?" before
    // Escape, a click outside or its close button throws a change away;
    // untouched (or changed back) it closes at once, as a sheet that does
    // not follow its fields always does.
    void unsavedChangesAreAskedAbout_data()
    {
        QTest::addColumn<QString>("change"); // none, typed, typedBack, switched, lineAdded, savesItself
        QTest::addColumn<QString>("how");    // escape, outside, dismiss
        QTest::addColumn<QString>("answer"); // "" (no question), discard, cancel
        QTest::addColumn<bool>("watched");
        QTest::newRow("untouched, Escape") << "none" << "escape" << "" << true;
        QTest::newRow("untouched, a click outside") << "none" << "outside" << "" << true;
        QTest::newRow("typed, Escape, discarded") << "typed" << "escape" << "discard" << true;
        QTest::newRow("typed, Escape, cancelled") << "typed" << "escape" << "cancel" << true;
        QTest::newRow("typed, a click outside, discarded") << "typed" << "outside" << "discard" << true;
        QTest::newRow("typed, a click outside, cancelled") << "typed" << "outside" << "cancel" << true;
        QTest::newRow("typed, the close button, cancelled") << "typed" << "dismiss" << "cancel" << true;
        QTest::newRow("typed and put back, Escape") << "typedBack" << "escape" << "" << true;
        QTest::newRow("a switch turned, Escape, discarded") << "switched" << "escape" << "discard" << true;
        QTest::newRow("a line added, Escape, discarded") << "lineAdded" << "escape" << "discard" << true;
        // The change is made in a field below a panel marked "savesItself", so it does not count
        // as unsaved and no question comes.
        QTest::newRow("typed where it saves itself, Escape") << "savesItself" << "escape" << "" << true;
        QTest::newRow("typed in a sheet that does not follow its fields") << "typed" << "escape" << "" << false;
    }
    void unsavedChangesAreAskedAbout()
    {
        QFETCH(QString, change);
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, watched);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        auto *toggle = new QCheckBox(QStringLiteral("Cook now"), f.sheet->body());
        auto *panel = new QWidget(f.sheet->body());
        // The mark sits on the panel and not on its field, so the sheet has to honour it for what
        // lies inside the marked widget.
        panel->setProperty("savesItself", true);
        auto *panelField = new QLineEdit(panel);
        for (QWidget *w : std::initializer_list<QWidget *>{toggle, panel})
            f.sheet->contentLayout()->addWidget(w);
        // Set before the sheet starts to follow its fields and before it opens, so "Jollof" is the
        // starting value and not a change.
        f.field->setText(QStringLiteral("Jollof"));
        f.sheet->watchFields(watched);
        std::optional<bool> closed;
        keepAnswer(f.sheet->open(), &closed);
        QCOMPARE(QApplication::focusWidget(), f.field);
        if (change == QLatin1String("typed") || change == QLatin1String("typedBack"))
            QTest::keyClicks(f.field, QStringLiteral(" Rice"));
        // " Rice" is five characters, so five presses of Backspace take the field back to
        // "Jollof". The comparison is with the starting value; having been edited is not enough to
        // ask.
        if (change == QLatin1String("typedBack"))
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(f.field, Qt::Key_Backspace);
        if (change == QLatin1String("switched"))
            toggle->click();
        // This field appears after the sheet has opened, so it has no starting value to compare
        // with; its mere arrival has to count as a change.
        if (change == QLatin1String("lineAdded"))
            f.sheet->contentLayout()->addWidget(new QLineEdit(QStringLiteral("1"), f.sheet->body()));
        if (change == QLatin1String("savesItself"))
            QTest::keyClicks(panelField, QStringLiteral("2500"));
        // Kept to check that a cancelled question leaves the typed text as it was.
        const QString typed = f.field->text();

        if (how == QLatin1String("escape"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == QLatin1String("outside"))
            QTest::mouseClick(f.sheet, Qt::LeftButton, {}, QPoint(10, 10));
        else
            f.sheet->dismiss();
        ConfirmDialog *ask = nullptr;
        // Rows without a question end here: the sheet closes with false, and no confirm dialog may
        // be found in the window.
        if (answer.isEmpty()) {
            QTRY_VERIFY(closed.has_value());
            QCOMPARE(*closed, false);
            QVERIFY(!f.window.findChild<ConfirmDialog *>());
            delete f.sheet;
            return;
        }
        // The lookup is part of the polled condition, so it is repeated until the dialog exists
        // and is visible; `ask` is then set for the checks below.
        QTRY_VERIFY((ask = f.window.findChild<ConfirmDialog *>()) && ask->isVisible());
        QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Discard changes?"));
        QVERIFY(f.sheet->isOpen() && f.sheet->isAskingToDiscard());
        // A second Escape or click while asked asks nothing more.
        f.sheet->dismiss();
        // The second dismiss() above must leave the one dialog in place and not stack another over
        // it.
        QCOMPARE(f.window.findChildren<ConfirmDialog *>().size(), 1);
        QTest::mouseClick(answer == QLatin1String("discard") ? static_cast<QWidget *>(ask->confirmButton())
                                                              : static_cast<QWidget *>(ask->cancelButton()),
                          Qt::LeftButton);
        if (answer == QLatin1String("discard")) {
            QTRY_VERIFY(closed.has_value());
            QCOMPARE(*closed, false);
        } else {
            // The dialog has to be hidden first, and then queued events get their turn, so that a
            // sheet closing late by mistake would be noticed by the checks that follow.
            QTRY_VERIFY(!ask->isVisible());
            QCoreApplication::processEvents();
            QVERIFY(!closed.has_value());
            QVERIFY(f.sheet->isOpen() && !f.sheet->isAskingToDiscard());
            QCOMPARE(f.field->text(), typed);
            // Asked again the next time.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(f.sheet->isAskingToDiscard());
            // Calling finish() directly closes the sheet even though the question is up; the
            // question guards dismissing, not finishing.
            f.sheet->finish(false);
        }
        delete f.sheet;
    }

    void withoutAWindowItAnswersNo()
    {
        BottomSheet sheet(nullptr, 0.75);
        std::optional<bool> answer;
        // With no parent widget there is no window to cover, so the answer is there as soon as
        // open() returns. The checks below therefore do not poll or run the event loop.
        keepAnswer(sheet.open(), &answer);
        QVERIFY(answer.has_value());
        QVERIFY(!*answer);
        QVERIFY(!sheet.isVisible());
    }

    void enterDoesNothingWhileThePrimaryIsInactive()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        std::optional<bool> answer;
        keepAnswer(f.sheet->open(), &answer);
        // A loading primary button must not be pressed through Enter. The key is dropped and not
        // kept for later: after loading ends, it takes a second Return to answer.
        f.done->setLoading(true);
        QTest::keyClick(f.field, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!answer);
        f.done->setLoading(false);
        QTest::keyClick(f.field, Qt::Key_Return);
        QTRY_VERIFY(answer.has_value());
        QVERIFY(*answer);
        delete f.sheet;
    }

    void tabStaysInside()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        std::optional<bool> answer;
        keepAnswer(f.sheet->open(), &answer);
        const QList<QWidget *> order{f.field, f.second, f.cancel, f.done};
        QCOMPARE(QApplication::focusWidget(), f.field);
        // Eight steps go round the four stops twice. Step 4 gives index 4 % 4 = 0, the wrap from
        // Done to the first field, and step 8 ends on the first field again.
        for (int step = 1; step <= 2 * order.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order.at(step % order.size()));
        }
        // From the first stop, Shift+Tab must wrap backwards to Done; Qt reports that key as
        // Backtab with the Shift modifier.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), f.done);
        QTest::keyClick(f.done, Qt::Key_Escape);
        QTRY_VERIFY(answer.has_value());
        delete f.sheet;
    }

    // The keys stay in the open sheet: a deleted widget that had them, or
    // the page beneath taking them, gives them back to the sheet (to where
    // they last were in it, else its first stop), and Tab then walks the
    // sheet; a sheet opened over it keeps them.
    void theKeysStayInTheOpenSheet_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("back");
        QTest::newRow("the focused widget deleted") << "delete" << "sheetField";
        QTest::newRow("the page beneath takes them") << "beneath" << "sheetSecond";
        QTest::newRow("a sheet over it") << "over" << "overField";
    }
    void theKeysStayInTheOpenSheet()
    {
        QFETCH(QString, change);
        QFETCH(QString, back);
        Fixture f;
        f.second->setObjectName(QStringLiteral("sheetSecond"));
        auto *extra = new QPushButton(QStringLiteral("Extra"), f.sheet->body());
        f.sheet->contentLayout()->addWidget(extra);
        // QApplication::focusWidget() follows the active window, so the window is activated and
        // waited for before the focus is compared.
        QApplication::setActiveWindow(&f.window);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        std::optional<bool> answer;
        keepAnswer(f.sheet->open(), &answer);
        QTRY_COMPARE(QApplication::focusWidget(), f.field);
        // Declared after the fixture and so destroyed before it: the upper sheet must go before
        // the window, which would otherwise delete it as its child and leave this pointer to
        // delete it again.
        std::unique_ptr<BottomSheet> over;
        if (change == QStringLiteral("delete")) {
            // The focus moves to the extra button before it is deleted, so the place where the
            // keys last were no longer exists and the sheet has to fall back to its first field.
            extra->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), extra);
            delete extra;
        } else if (change == QStringLiteral("beneath")) {
            // The second field has the focus last before the page takes it, so the keys must come
            // back there and not to the first field.
            f.second->setFocus(Qt::TabFocusReason);
            f.behind->setFocus(Qt::OtherFocusReason);
        } else {
            over = std::make_unique<BottomSheet>(f.screen);
            auto *overField = new QLineEdit(over->body());
            overField->setObjectName(QStringLiteral("overField"));
            over->contentLayout()->addWidget(overField);
            // The sheet is passed as an argument and not captured: arguments are copied into the
            // coroutine's frame, while captures would go with the temporary lambda at the end of
            // this statement.
            [](BottomSheet *s) -> QCoro::Task<> { co_await s->open(); }(over.get());
        }
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == back);
        QCoreApplication::processEvents(); // a put-back waiting on the loop has run
        // Checked a second time after the events have run, because a late put-back could still
        // move the focus away from the right widget, above all away from the upper sheet.
        QCOMPARE(QApplication::focusWidget()->objectName(), back);
        if (!over) {
            // The sheet has four stops left when the extra button was deleted and five when it was
            // not, so six presses pass the end and wrap in both cases.
            for (int press = 0; press < 6; ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY(f.sheet->isAncestorOf(QApplication::focusWidget()));
            }
        } else {
            over->finish(false);
        }
        f.sheet->finish(false);
        QTRY_VERIFY(answer.has_value());
        delete f.sheet;
    }

    // What gets the keys back when the sheet closes shows the ring only
    // when the sheet was closed from the keyboard: a click leaves none.
    void theKeysComeBackRingedOnlyAfterTheKeyboard_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("Escape") << false;
        QTest::newRow("a click on Cancel") << true;
    }
    void theKeysComeBackRingedOnlyAfterTheKeyboard()
    {
        QFETCH(bool, byClick);
        Fixture f;
        QApplication::setActiveWindow(&f.window);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Starts from a focus reached by the keyboard. In the click row the field must still come
        // back without the ring, so the way the sheet is closed decides and not the way the focus
        // first got there.
        f.behind->setFocus(Qt::TabFocusReason);
        std::optional<bool> answer;
        keepAnswer(f.sheet->open(), &answer);
        QTRY_COMPARE(QApplication::focusWidget(), f.field);
        if (byClick)
            QTest::mouseClick(f.cancel, Qt::LeftButton);
        else
            QTest::keyClick(f.field, Qt::Key_Escape);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(QApplication::focusWidget(), f.behind);
        // The "keyboardFocus" property tells whether the widget shows the ring: Escape expects
        // true, a click on Cancel expects false.
        QCOMPARE(f.behind->property("keyboardFocus").toBool(), !byClick);
        delete f.sheet;
    }

    // A closed sheet gives the keys back to the control that opened it:
    // also when that control was busy with the action that opened the
    // sheet (its keys went on to the next control, round to the page's
    // first when it is the last), and when its page made it anew while
    // the sheet was open.
    void theKeysGoBackToTheOpener_data()
    {
        QTest::addColumn<QString>("opener"); // "busy", "remade"
        QTest::addColumn<QString>("close");  // "escape", "done"
        QTest::newRow("busy, the page's last control; Escape") << "busy" << "escape";
        QTest::newRow("busy, the page's last control; Done") << "busy" << "done";
        QTest::newRow("made anew meanwhile; Escape") << "remade" << "escape";
    }
    void theKeysGoBackToTheOpener()
    {
        QFETCH(QString, opener);
        QFETCH(QString, close);
        QWidget window;
        auto *page = new QWidget(&window);
        (new QVBoxLayout(&window))->addWidget(page);
        auto *column = new QVBoxLayout(page);
        auto *first = new QPushButton(QStringLiteral("First"), page);
        first->setObjectName(QStringLiteral("first"));
        column->addWidget(first);
        column->addWidget(new QLineEdit(page));
        // The button is the last control of the page, so when it is disabled there is nothing
        // after it and the focus has to go round to the first. It is tracked by QPointer because
        // one row deletes it.
        QPointer<AppButton> open = new AppButton(QStringLiteral("Open"), AppButtonVariant::primary, page);
        open->setObjectName(QStringLiteral("openButton"));
        column->addWidget(open);
        window.resize(1280, 800);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Set from inside the action and cleared when the sheet is deleted, so the test can see
        // both that the sheet has been made and that it has gone.
        QPointer<BottomSheet> sheet;
        const auto connectOpen = [&](AppButton *button) {
            // The button is captured by value because it is a parameter of connectOpen, which has
            // returned long before the click. The rest are locals of the test and may be captured
            // by reference.
            QObject::connect(button, &QPushButton::clicked, page, [&, button] {
                // In the "busy" row the button is handed to runAction, which keeps it loading and
                // disabled while the sheet is open. In the other row null is passed and the button
                // stays usable.
                runAction(
                    page,
                    [&](QPointer<QWidget> self) -> QCoro::Task<> {
                        auto *made = new BottomSheet(page);
                        sheet = made;
                        auto *field = new QLineEdit(made->body());
                        auto *done = new AppButton(QStringLiteral("Done"), AppButtonVariant::primary, made->body());
                        made->contentLayout()->addWidget(field);
                        made->contentLayout()->addWidget(done);
                        made->setPrimaryButton(done);
                        QObject::connect(done, &QPushButton::clicked, made, [made] { made->finish(true); });
                        co_await made->open();
                        // Deleted through the event loop and not at once, since the coroutine may
                        // have been resumed from within the sheet's own work.
                        made->deleteLater();
                        if (!self)
                            co_return;
                    },
                    opener == QLatin1String("busy") ? button : nullptr);
            });
        };
        connectOpen(open);
        QTest::keyClick(first, Qt::Key_Shift); // the keyboard, not the mouse, was used last
        open->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(open->property("keyboardFocus").toBool());
        QTest::keyClick(open, Qt::Key_Space);
        // The sheet pointer is null until the action has made the sheet, so it is tested before it
        // is used.
        QTRY_VERIFY(sheet && sheet->isOpen());
        QWidget *inside = QApplication::focusWidget();
        QVERIFY(inside && sheet->isAncestorOf(inside));
        if (opener == QLatin1String("remade")) {
            // The page draws its button again while the sheet is open.
            auto *again = new AppButton(QStringLiteral("Open"), AppButtonVariant::primary, page);
            again->setObjectName(QStringLiteral("openButton"));
            // replaceWidget() hands back the old layout item, which the caller must delete. That
            // does not delete the old button, so the next line does.
            delete column->replaceWidget(open, again);
            delete open;
            QTRY_VERIFY(again->isVisible());
            // Redrawing the page beneath must not pull the focus out of the open sheet.
            QCOMPARE(QApplication::focusWidget(), inside);
        }
        if (close == QLatin1String("escape"))
            QTest::keyClick(inside, Qt::Key_Escape);
        else
            QTest::keyClick(inside, Qt::Key_Return);
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        // A busy button is enabled again when its action ends, and a disabled widget cannot take
        // the focus, so the action has to be over before the focus is checked.
        QTRY_COMPARE(runningActions(), 0);
        // Looked up by name because in the "remade" row the button that opened the sheet no longer
        // exists and a new one with the same name stands in its place.
        AppButton *now = page->findChild<AppButton *>(QStringLiteral("openButton"));
        QVERIFY(now && now->isVisible());
        QTRY_COMPARE(keyring::nameOf(QApplication::focusWidget()), keyring::nameOf(now));
        // The name is polled first; this then pins the very widget, since two widgets may share a
        // name.
        QCOMPARE(QApplication::focusWidget(), now);
        QVERIFY(now->property("keyboardFocus").toBool());
    }

    // The expected height is the window's height times the share: 600 of 800 and 525 of 700 are
    // both 0.75, and 656 of 800 is 0.82. The width is 680 unless the window is narrower, so a
    // window 600 wide gives 600.
    void bodyGeometry_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");   // -1: the content's own height
        QTest::newRow("customer picker, 1280x800") << sheetShare::customerPicker << QSize(1280, 800) << 680 << 600;
        QTest::newRow("unit picker, 1024x700") << sheetShare::unitPicker << QSize(1024, 700) << 680 << 525;
        QTest::newRow("sale line picker") << sheetShare::saleLinePicker << QSize(1280, 800) << 680 << 656;
        QTest::newRow("quick sale") << sheetShare::quickSale << QSize(1280, 800) << 680 << 704;
        QTest::newRow("device capture") << sheetShare::deviceCapture << QSize(1024, 700) << 680 << 616;
        QTest::newRow("proforma") << sheetShare::proforma << QSize(1024, 700) << 680 << 630;
        QTest::newRow("narrow window") << sheetShare::customerPicker << QSize(600, 700) << 600 << 525;
        QTest::newRow("content height") << sheetShare::content << QSize(1280, 800) << 680 << -1;
    }

    void bodyGeometry()
    {
        QFETCH(double, share);
        QFETCH(QSize, window);
        QFETCH(int, width);
        QFETCH(int, height);
        Fixture f(share, window);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        std::optional<bool> answer;
        keepAnswer(f.sheet->open(), &answer);
        const QRect body = f.sheet->body()->geometry();
        QCOMPARE(body.width(), width);
        // A sheet sized by its content has no exact height to expect, as that depends on fonts. It
        // must be at least the body's minimum and, with these few fields, under half of the
        // window.
        if (height < 0) {
            QVERIFY(body.height() >= f.sheet->body()->minimumSizeHint().height());
            QVERIFY(body.height() < window.height() / 2);
        } else {
            QCOMPARE(body.height(), height);
        }
        // QRect::bottom() is the last row inside the rectangle, one less than the edge: in a
        // window 800 high a body at the bottom gives 799, hence the + 1.
        QCOMPARE(body.bottom() + 1, window.height());
        QCOMPARE(body.center().x(), f.window.rect().center().x());

        // It follows the window.
        f.window.resize(window + QSize(100, 100));
        QTRY_COMPARE(f.sheet->geometry(), f.window.rect());
        QCOMPARE(f.sheet->body()->geometry().bottom() + 1, window.height() + 100);
        if (height >= 0)
            QCOMPARE(f.sheet->body()->height(), int(std::lround((window.height() + 100) * share)));
        f.sheet->finish(false);
        QTRY_VERIFY(answer.has_value());
        delete f.sheet;
    }

    // A failure that is up when a sheet opens stays readable above it; what
    // an earlier action said went well (shown or waiting, before the user's
    // click that opens the sheet) goes, so it never sits over what the sheet
    // shows next. A failure waiting still comes. What the action opening the
    // sheet says stays (it said it just before).
    void aToastStaysAboveTheSheet_data()
    {
        QTest::addColumn<ToastType>("type");
        QTest::addColumn<bool>("stays");
        QTest::newRow("failure") << ToastType::Error << true;
        QTest::newRow("success") << ToastType::Success << false;
        QTest::newRow("notice") << ToastType::Info << false;
    }
    void aToastStaysAboveTheSheet()
    {
        QFETCH(ToastType, type);
        QFETCH(bool, stays);
        // Long enough that no toast runs out during the test and changes the count of those
        // waiting.
        ToastHost::setDisplayTime(std::chrono::seconds(30));
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // One toast shows at a time, so the first is up and the other two wait behind it. Only the
        // type of the first differs between the rows.
        TovraToast::show(f.screen, QStringLiteral("Said first"), type);
        TovraToast::show(f.screen, QStringLiteral("Waiting"), ToastType::Info);
        TovraToast::show(f.screen, QStringLiteral("Failed waiting"), ToastType::Error);
        auto *host = f.window.findChild<ToastHost *>();
        QCOMPARE(host->currentMessage(), QStringLiteral("Said first"));
        // The user goes on: a click, then a sheet opens.
        QTest::mouseClick(f.behind, Qt::LeftButton);
        TovraToast::show(f.screen, QStringLiteral("Said by this action"), ToastType::Success);
        std::optional<bool> answer;
        keepAnswer(f.sheet->open(), &answer);
        // Qt draws later siblings over earlier ones, so a higher index among the window's children
        // means that the toast lies above the sheet.
        QVERIFY(f.window.children().indexOf(host) > f.window.children().indexOf(f.sheet));
        QCOMPARE(host->currentMessage(), stays ? QStringLiteral("Said first") : QStringLiteral("Failed waiting"));
        // Before the sheet opens, three toasts wait. "Waiting" is dropped in all the rows. If the
        // first one stays, the failure and this action's own message are left, which makes 2; if
        // it goes, the failure is shown in its place and 1 is left.
        QCOMPARE(host->waiting(), stays ? 2 : 1);
        // ... and above the sheet's body, never over its primary button.
        QVERIFY(host->isVisible());
        QVERIFY(!host->geometry().intersects(f.sheet->body()->geometry()));
        QVERIFY(host->geometry().bottom() < f.sheet->body()->geometry().top());
        f.sheet->finish(false);
        QTRY_VERIFY(answer.has_value());
        delete f.sheet;
    }

    void confirmAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << QStringLiteral("confirm") << false << true;
        QTest::newRow("confirm, danger") << QStringLiteral("confirm") << true << true;
        QTest::newRow("Cancel") << QStringLiteral("cancel") << true << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << false << false;
        QTest::newRow("Enter") << QStringLiteral("enter") << false << true;
        // The focus starts on "Cancel" when the answer does harm.
        QTest::newRow("Enter, danger") << QStringLiteral("enter") << true << false;
        QTest::newRow("click outside") << QStringLiteral("outside") << false << false;
        QTest::newRow("caller destroyed") << QStringLiteral("destroyed") << false << false;
    }

    void confirmAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, danger);
        QFETCH(bool, expected);
        QWidget window;
        QPointer<QWidget> screen = new QWidget(&window);
        (new QVBoxLayout(&window))->addWidget(screen);
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<bool> answer;
        keepAnswer(confirmAction(screen, QStringLiteral("Void sale?"), QStringLiteral("The stock goes back."),
                                 QStringLiteral("Void"), danger),
                   &answer);
        // Looked up without polling: confirmAction() has made and shown the dialog by the time it
        // returns its task.
        auto *dialog = window.findChild<ConfirmDialog *>(QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Void sale?"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("The stock goes back."));
        auto *confirm = dialog->findChild<AppButton *>(QStringLiteral("confirmButton"));
        auto *cancel = dialog->findChild<AppButton *>(QStringLiteral("confirmCancel"));
        QCOMPARE(confirm->text(), QStringLiteral("Void"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        // A harmful answer changes the look of the confirm button as well as the starting focus,
        // which the "Enter, danger" row relies on to get false.
        QCOMPARE(confirm->variant(), danger ? AppButtonVariant::danger : AppButtonVariant::primary);
        // Centred, not at the bottom.
        QCOMPARE(dialog->body()->geometry().center(), window.rect().center());

        // As with a sheet, the dialog widget covers the window and its body is the visible box in
        // the centre, so (5, 5) on the dialog is a click outside.
        if (how == QLatin1String("confirm"))
            QTest::mouseClick(confirm, Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else if (how == QLatin1String("outside"))
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == QLatin1String("destroyed"))
            delete screen;
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        // The dialog cleans up after itself once it has answered.
        QTRY_VERIFY(!window.findChild<ConfirmDialog *>());
    }

    // A sheet destroyed before its caller has its answer (its window closed
    // under it, or the sheet deleted) ends the caller with SheetGone: the
    // frame goes, and the caller never reads the destroyed sheet.
    void aSheetGoneBeforeItsCallerResumesEndsTheCaller_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window closed") << QStringLiteral("window");
        QTest::newRow("sheet deleted") << QStringLiteral("sheet");
        // The hardest order: the sheet has been given its answer, but its caller has not resumed
        // yet when the window goes.
        QTest::newRow("answered, then the window closed") << QStringLiteral("answeredThenWindow");
    }

    void aSheetGoneBeforeItsCallerResumesEndsTheCaller()
    {
        QFETCH(QString, how);
        ClosingWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        auto *sheet = new BottomSheet(w.screen, 0);
        auto *done = new AppButton(QStringLiteral("Done"), AppButtonVariant::primary, sheet->body());
        sheet->contentLayout()->addWidget(done);
        QObject::connect(done, &QPushButton::clicked, sheet, [sheet] { sheet->finish(true); });
        CallerEnd end;
        // `end` is written through a pointer from the coroutine, so the test waits for frameEnded
        // before it returns.
        awaitSheet(sheet, &end);
        QVERIFY(sheet->isVisible());

        if (how == QLatin1String("window")) {
            delete w.window;
        } else if (how == QLatin1String("sheet")) {
            delete sheet;
        } else {
            // The click calls finish(true), yet the caller resumes later through the event loop.
            // The window is deleted before the loop runs, so SheetGone must win over the true
            // already given and the answer stays empty.
            QTest::mouseClick(done, Qt::LeftButton);
            delete w.window;
        }
        QTRY_VERIFY(end.frameEnded);
        QVERIFY(end.sheetGone);
        QVERIFY(!end.answer);
    }

    // A sheet destroyed while a widget in it has the keys: the widget gives
    // them up from its destructor, when the sheet is no longer a sheet, and
    // the sheet must not follow that change (a sanitized build stops on it).
    void aSheetDestroyedWhileAChildHasTheKeys_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("sheet deleted") << QStringLiteral("sheet");
        QTest::newRow("window closed") << QStringLiteral("window");
    }

    void aSheetDestroyedWhileAChildHasTheKeys()
    {
        QFETCH(QString, how);
        ClosingWindow w;
        QApplication::setActiveWindow(w.window);
        QVERIFY(QTest::qWaitForWindowActive(w.window));
        auto *behind = new QLineEdit(w.screen);
        behind->setFocus();
        // A sheet of a screen, with state of its own, like the screens' sheets.
        struct FormSheet : BottomSheet
        {
            using BottomSheet::BottomSheet;
            // State that dies early: destruction goes from FormSheet to BottomSheet to QWidget,
            // and QWidget deletes the children last. A focus change caused by a child then reaches
            // an object whose sheet parts, this string included, are gone.
            QString typed = QStringLiteral("kept until the end");
        };
        auto *sheet = new FormSheet(w.screen);
        auto *field = new QLineEdit(sheet->body());
        auto *done = new AppButton(QStringLiteral("Done"), AppButtonVariant::primary, sheet->body());
        sheet->contentLayout()->addWidget(field);
        sheet->contentLayout()->addWidget(done);
        CallerEnd end;
        awaitSheet(sheet, &end);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Moves the keys off the field that got them on opening, so the sheet has already followed
        // one focus change before it is destroyed.
        done->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), done);

        if (how == QLatin1String("sheet")) {
            delete sheet;
            QCoreApplication::processEvents();
            // Where the focus lands after the sheet has gone is left open: nowhere, on the field
            // behind or elsewhere in the window. What matters is that it does not stay on
            // something deleted.
            QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == behind
                    || QApplication::focusWidget()->window() == w.window);
        } else {
            delete w.window;
            QCoreApplication::processEvents();
            // With its window deleted there is nothing left that could have the keys.
            QVERIFY(!QApplication::focusWidget());
        }
        QTRY_VERIFY(end.frameEnded);
        QVERIFY(end.sheetGone);
        QVERIFY(!end.answer);
    }

    // An action waiting on a sheet ends when its widget, its window or its
    // sheet goes meanwhile, never goes on to touch the widget, and says
    // nothing about a sheet that went.
    void anActionWaitingOnASheetEnds_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("its screen destroyed") << QStringLiteral("screen");
        QTest::newRow("its window closed") << QStringLiteral("window");
        QTest::newRow("its sheet deleted") << QStringLiteral("sheet");
    }

    void anActionWaitingOnASheetEnds()
    {
        QFETCH(QString, what);
        ClosingWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        // The count is compared with its value before the action, so the checks hold whatever was
        // running already.
        const int before = runningActions();
        // Shared between the test and the action, so the flag stays valid whichever of them ends
        // first.
        auto touched = std::make_shared<bool>(false);
        runAction(w.screen, [touched](QPointer<QWidget> self) -> QCoro::Task<> {
            auto *sheet = new BottomSheet(self, 0);
            // The rows part here. If the sheet is destroyed, this throws and nothing below runs.
            // If just the screen goes, the answer is false and the sheet still exists, so it is
            // deleted on the next line, before the check of `self` ends the action.
            const bool accepted = co_await sheet->open();
            sheet->deleteLater();
            if (!self)
                co_return;
            *touched = true;
            self->setProperty("accepted", accepted);
        });
        QCOMPARE(runningActions(), before + 1);
        auto *sheet = w.window->findChild<BottomSheet *>();
        QVERIFY(sheet && sheet->isVisible());

        if (what == QLatin1String("screen"))
            delete w.screen;
        else if (what == QLatin1String("window"))
            delete w.window;
        else
            delete sheet;
        QTRY_COMPARE(runningActions(), before);
        QVERIFY(!*touched);
        // When the window itself was closed there is no place left for a toast. In the other rows
        // the window must have no toast label, as a vanished sheet is not reported as a failure.
        if (w.window)
            QVERIFY(!w.window->findChild<QLabel *>(QStringLiteral("toastText")));
    }

    void aConfirmClosedWithItsWindowAnswersNo()
    {
        ClosingWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        std::optional<bool> answer;
        // A plain sheet ends its caller with SheetGone when the window goes, but confirmAction()
        // answers false instead, so its callers need not handle that exception and a harmful
        // action is not carried out.
        keepAnswer(confirmAction(w.screen, QStringLiteral("Void sale?"), QStringLiteral("The stock goes back."),
                                 QStringLiteral("Void"), true),
                   &answer);
        QVERIFY(w.window->findChild<ConfirmDialog *>());
        delete w.window;
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!*answer);
    }
};

QTEST_MAIN(TestBottomSheet)
#include "tst_bottom_sheet.moc"
