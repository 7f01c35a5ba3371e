/*
 * Drives a real Router over a store and a state holder, and checks what the window shows after
 * each navigation. RouterFixture builds the three together. A test usually signs a user in through
 * the store, moves with go, push, open, back or pop, and then compares location, depth, shell and
 * current screen. Changes written to the store reach the router once the state holder is told to
 * init or refresh. Pages that answer their caller are awaited in small coroutines that leave the
 * answer in a shared PageOutcome. Tests about keys and focus show the window first and wait for
 * it, since hidden or inactive widgets do not hold the keyboard focus.
 */
#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/router/app_shell.h"
#include "core/router/router.h"
#include "core/router/stock_or_menu_gate.h"
#include "core/theme/theme.h"
#include "shared/models/location.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/placeholder_screen.h"
#include "core/reports/pdf_layout.h"
#include "core/widgets/report_preview.h"
#include "support/screen_shots.h"
#include "support/account_rows.h"
#include "support/key_ring.h"
#include "support/store_fixture.h"
#include "support/wait_task.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

Business businessOfType(const QString &type)
{
    return accounts::business(type);
}

AppUser userWith(const QString &id, UserRole role)
{
    return accounts::user(id, role);
}

// A store, its state holder and a router over them.
struct RouterFixture
{
    // The order of these members matters. Each is built from the one before it, and they are
    // destroyed in reverse, so the view goes first and the store last.
    StoreFixture f;
    AppStateNotifier appState{*f.db};
    Router router{appState};
    // Takes ownership of the widget that the router hands out, so the fixture deletes it while the
    // router is still there.
    std::unique_ptr<QWidget> view{router.view()};

    // A signed-in user of a business of `type`.
    void signedIn(UserRole role, const QString &type = QStringLiteral("pharmacy"))
    {
        // Business, user and session are stored before init, which loads the state from them. It
        // makes no navigation of its own, so a test calls go for its first screen.
        f.db->saveBusiness(businessOfType(type));
        f.db->saveUser(userWith(QStringLiteral("u-1"), role));
        f.db->setSession(QStringLiteral("u-1"));
        appState.init();
    }
};

// What an opened page answered, once it did.
struct PageOutcome
{
    // Kept apart from the answer because a page that is left without answering gives an invalid
    // QVariant, the same value the field starts with. Only done tells the two cases apart.
    bool done = false;
    QVariant answer;
};

// A coroutine that outlives its caller. Its parameters are passed by value, so the task and the
// shared outcome live in the coroutine's frame after openAndKeep has returned.
QCoro::Task<> keepAnswer(QCoro::Task<QVariant> opened, std::shared_ptr<PageOutcome> outcome)
{
    outcome->answer = co_await opened;
    // Set last, so a test that sees done can already read the answer.
    outcome->done = true;
}

std::shared_ptr<PageOutcome> openAndKeep(Router &router, QWidget *page)
{
    auto outcome = std::make_shared<PageOutcome>();
    // The returned task is dropped on purpose. A QCoro task starts at once and runs to its first
    // suspension, so the page is already open when this returns, and the coroutine goes on without
    // its task object.
    keepAnswer(router.open(page), outcome);
    return outcome;
}

// Saves what `widget` shows at `size` under build/tests/shots.
void shootAt(QWidget *widget, const QString &name, QSize size)
{
    widget->resize(size);
    // Runs the event loop for a moment, so the new size is laid out and painted before the picture
    // is taken.
    QTest::qWait(50);
    // A picture that cannot be saved gives a warning and does not fail the test. The file name
    // carries the size, as in preview_in_sales_tab_1280x800.
    if (!shots::save(*widget, QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height())))
        qWarning("the picture was not saved");
}

// A screen with the footer tab bar of screens outside the shell.
QWidget *screenWithFooter(const ScreenArgs &)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("footed"));
    auto *footer = new AppFooterNav(w);
    // The bar gets the inputs of a signed-in owner. The same screen shows it when it is opened
    // outside the shell, so a hidden bar inside a tab is the work of the shell.
    FooterNavInputs inputs;
    inputs.signedIn = true;
    inputs.role = UserRole::owner;
    footer->setInputs(inputs);
    return w;
}

// A screen that keeps what its route handed it.
QWidget *recordingScreen(const ScreenArgs &args)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("recorded"));
    // Dynamic properties let the test read the arguments after the screen is built, without a
    // class of its own. An invalid extra sets no property, so reading it back gives an invalid
    // QVariant again.
    w->setProperty("extra", args.extra);
    w->setProperty("path", args.path);
    return w;
}

} // namespace

class TestRouter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test, so the windows of all tests are built with the
    // theme applied.
    void initTestCase() { theme::apply(*qApp); }

    void startsOnTheSplashAndFollowsEveryNewState()
    {
        RouterFixture r;
        r.router.start();
        QCOMPARE(r.router.location(), QStringLiteral("/splash"));
        // An empty computer: the first load sends the window to the mode choice.
        r.appState.init();
        QCOMPARE(r.router.location(), QStringLiteral("/mode-choice"));
        // Choosing a mode publishes a new state, but /mode-choice stays allowed with a mode set,
        // so the window does not move until someone navigates.
        r.appState.setAppModeChoice(QStringLiteral("business"));
        QCOMPARE(r.router.location(), QStringLiteral("/mode-choice"));
        // The query does not disturb the rules: /home?tab=1 is sent to /landing just as /home is
        // for a computer with a mode and no business.
        r.router.go(QStringLiteral("/home?tab=1"));
        QCOMPARE(r.router.location(), QStringLiteral("/landing"));
    }

    void signInOnTheLoginScreenMovesByItself_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("expected");
        // The role travels as an int and is cast back in the test, so the column needs no metatype
        // for the enum.
        QTest::newRow("owner") << int(UserRole::owner) << "/home";
        QTest::newRow("cashier") << int(UserRole::cashier) << "/counter";
    }

    void signInOnTheLoginScreenMovesByItself()
    {
        QFETCH(int, role);
        QFETCH(QString, expected);
        RouterFixture r;
        r.f.db->saveBusiness(businessOfType(QStringLiteral("pharmacy")));
        const AppUser user = userWith(r.f.ownerId, UserRole(role));
        r.f.db->saveUser(user);
        // The user is stored but no session is set, unlike in signedIn, so the state is signed out
        // and both /landing and /login are open.
        r.appState.init();
        r.router.go(QStringLiteral("/landing"));
        r.router.push(QStringLiteral("/login"));
        QCOMPARE(r.router.location(), QStringLiteral("/login"));
        QCOMPARE(r.router.depth(), 2);

        // waitTask lets the sign-in finish. The test makes no navigation after it: the new state
        // alone must take the router off /login.
        waitTask(r.appState.signIn(user, businessOfType(QStringLiteral("pharmacy"))));
        QCOMPARE(r.router.location(), expected);
        // The move replaced the whole stack. Login had been pushed over the landing, and neither
        // of them is left to go back to.
        QCOMPARE(r.router.depth(), 1);
    }

    void shellBranchesKeepTheirScreensUnderPushedPages()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.router.go(QStringLiteral("/home"));
        AppShell *shell = r.router.shell();
        QVERIFY(shell);
        // Kept as a pointer so that later checks can tell the same screen from a new one built for
        // the same path.
        QWidget *home = r.router.currentScreen();
        QVERIFY(home);

        r.router.go(QStringLiteral("/sales"));
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));
        QCOMPARE(r.router.shell(), shell);
        // Home is no longer shown, but its branch still holds the very same widget.
        QCOMPARE(shell->branchScreen(0), home);

        r.router.push(QStringLiteral("/credit"));
        QCOMPARE(r.router.location(), QStringLiteral("/credit"));
        QCOMPARE(r.router.depth(), 2);
        QCOMPARE(r.router.shell(), shell);
        // No screen was set for /credit, so the router shows a placeholder that carries the title
        // of the route.
        auto *credit = qobject_cast<PlaceholderScreen *>(r.router.currentScreen());
        QVERIFY(credit);
        QCOMPARE(credit->title(), QStringLiteral("Credit"));

        r.router.pop(QStringLiteral("done"));
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));

        r.router.push(QStringLiteral("/customers"));
        // go from a pushed page ends on the first screen of the target tab, so the depth is 1
        // again although /customers had been pushed on the Sales tab. The shell and the home
        // screen are the old objects.
        r.router.go(QStringLiteral("/home"));
        QCOMPARE(r.router.depth(), 1);
        QCOMPARE(r.router.shell(), shell);
        QCOMPARE(r.router.currentScreen(), home);

        // A path outside the shell removes it.
        r.router.go(QStringLiteral("/profile"));
        QVERIFY(!r.router.shell());
        QCOMPARE(r.router.depth(), 1);
        // The last screen cannot be popped: the call leaves /profile in place instead of emptying
        // the window.
        r.router.pop();
        QCOMPARE(r.router.location(), QStringLiteral("/profile"));
    }

    // A page without a path of its own goes onto the current tab's stack
    // and answers what it pops with; every other way it goes (back, Escape,
    // a re-tap of its tab, a navigation) answers nothing, so its caller ends.
    void aPageWithoutARouteAnswersWhenItGoes_data()
    {
        // Names the way of leaving, which the test picks with a chain of comparisons. Its last
        // branch takes whatever is left over, so a new row needs a comparison of its own.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("pops with an answer") << "pop" << QVariant(QStringLiteral("exchanged"));
        QTest::newRow("back") << "back" << QVariant();
        QTest::newRow("escape") << "escape" << QVariant();
        QTest::newRow("tab re-tap") << "retap" << QVariant();
        QTest::newRow("going to its tab") << "go tab" << QVariant();
        QTest::newRow("going outside the shell") << "go away" << QVariant();
    }

    void aPageWithoutARouteAnswersWhenItGoes()
    {
        QFETCH(QString, how);
        QFETCH(QVariant, expected);
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.view->resize(1024, 700);
        r.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.view.get()));
        // Home is visited first so that its branch has a screen, which the last check compares to
        // see that the other tab was left alone.
        r.router.go(QStringLiteral("/home"));
        r.router.go(QStringLiteral("/sales"));
        AppShell *shell = r.router.shell();
        QWidget *sales = r.router.currentScreen();
        QWidget *home = shell->branchScreen(0);

        // QPointer turns null when the widget is deleted, and that is how the test sees that the
        // router disposes of a page that has gone.
        QPointer<QWidget> page = new QWidget;
        const auto outcome = openAndKeep(r.router, page);
        QCOMPARE(r.router.shell(), shell);
        QCOMPARE(r.router.currentScreen(), page.data());
        QVERIFY(page->isVisible());
        // Branch 2 is Sales and branch 0 is Home. The page deepens the stack of its own tab only,
        // and the router's depth is that of the tab in front.
        QCOMPARE(shell->branchDepth(2), 2);
        QCOMPARE(shell->branchDepth(0), 1);
        QCOMPARE(r.router.depth(), 2);
        // It shows where the screen beneath it is.
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));
        QVERIFY(!outcome->done);

        // After any of these ways the same checks follow. A re-tap selects the position that is
        // already highlighted, and Escape is sent to the page itself.
        if (how == QLatin1String("pop"))
            r.router.pop(QStringLiteral("exchanged"));
        else if (how == QLatin1String("back"))
            QVERIFY(r.router.back());
        else if (how == QLatin1String("escape"))
            QTest::keyClick(page, Qt::Key_Escape);
        else if (how == QLatin1String("retap"))
            shell->selectTab(shell->highlightedPosition());
        else if (how == QLatin1String("go tab"))
            r.router.go(QStringLiteral("/sales"));
        else
            r.router.go(QStringLiteral("/profile"));

        // The caller may resume and the page may be deleted only on a later turn of the event
        // loop, so both checks keep trying instead of looking once.
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->answer, expected);
        QTRY_VERIFY(!page);
        // Going outside the shell removes it, and its tab screens with it, so the pointers taken
        // above must not be used after this.
        if (how == QLatin1String("go away")) {
            QVERIFY(!r.router.shell());
            return;
        }
        QCOMPARE(r.router.shell(), shell);
        // The same widget as before the page was opened, so the screen beneath was kept and not
        // built again.
        QCOMPARE(r.router.currentScreen(), sales);
        QCOMPARE(r.router.depth(), 1);
        QCOMPARE(shell->branchScreen(0), home);
    }

    // Switching tabs keeps an open page; outside the shell a page stacks
    // on the window's pages.
    void anOpenPageStaysOnItsTabAndOutsideTheShellOnTheWindow()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.view->resize(1280, 800);
        r.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.view.get()));
        r.router.go(QStringLiteral("/sales"));
        AppShell *shell = r.router.shell();
        // A real report preview serves as the page, so the pictures show how it looks inside a
        // tab.
        pdf::Document doc(pdf::PageFormat::a4(40));
        doc.add(pdf::text(QStringLiteral("Ada Stores\nRice 50kg  x1  ₦10,000")));
        auto *page = new ReportPreviewPage(pdf::layOut(doc), QStringLiteral("Receipt — ₦10,000"),
                                           QStringLiteral("Tovra_Receipt_QV-1"));
        const auto inTab = openAndKeep(r.router, page);
        shootAt(r.view.get(), QStringLiteral("preview_in_sales_tab"), {1280, 800});
        shootAt(r.view.get(), QStringLiteral("preview_in_sales_tab"), {780, 700});
        // At a width of 780 the shell has dropped its side rail, and the page has to stay open
        // through that change of layout.
        QVERIFY(!shell->usesRail());
        r.router.go(QStringLiteral("/menu"));
        // The Menu tab counts its own stack, so the depth is 1 while the Sales tab still holds
        // two.
        QCOMPARE(r.router.depth(), 1);
        shell->selectTab(2);
        QCOMPARE(r.router.currentScreen(), page);
        QCOMPARE(r.router.depth(), 2);
        // The answer can be of any type that fits a QVariant: a number here, a bool further down,
        // a string in the test above.
        r.router.pop(7);
        QTRY_VERIFY(inTab->done);
        QCOMPARE(inTab->answer, QVariant(7));

        r.router.go(QStringLiteral("/profile"));
        auto *over = new QWidget;
        // With no shell the page goes onto the window's own stack. It has no path, so the location
        // stays that of /profile beneath it.
        const auto onWindow = openAndKeep(r.router, over);
        QVERIFY(!r.router.shell());
        QCOMPARE(r.router.depth(), 2);
        QCOMPARE(r.router.currentScreen(), over);
        QCOMPARE(r.router.location(), QStringLiteral("/profile"));
        r.router.pop(true);
        QTRY_VERIFY(onWindow->done);
        QCOMPARE(onWindow->answer, QVariant(true));
        QCOMPARE(r.router.location(), QStringLiteral("/profile"));
        QCOMPARE(r.router.depth(), 1);
    }

    // A path pushed from a tab goes onto that tab's stack, under the
    // shell's tabs (so a footer tab bar of its screen stays hidden); the
    // tab keeps it while another shows, and a re-tap returns to the first.
    void aRoutedPushInsideTheShellStaysInItsTab()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.router.setScreen(QStringLiteral("/notifications"), screenWithFooter);
        r.view->resize(1280, 800);
        r.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.view.get()));
        r.router.go(QStringLiteral("/menu"));
        AppShell *shell = r.router.shell();
        QWidget *menu = r.router.currentScreen();
        r.router.push(QStringLiteral("/notifications"));
        QWidget *pushed = r.router.currentScreen();
        QCOMPARE(pushed->objectName(), QStringLiteral("footed"));
        QCOMPARE(r.router.shell(), shell);
        QVERIFY(shell->isVisible());
        // Branch 3 is the Menu tab, which now holds its first screen and the pushed one.
        QCOMPARE(shell->branchDepth(3), 2);
        QCOMPARE(r.router.location(), QStringLiteral("/notifications"));
        // isHidden asks whether the bar itself was hidden. isVisible would also be false because
        // of a hidden parent and would prove less.
        QVERIFY(pushed->findChild<AppFooterNav *>()->isHidden());
        // Also one the screen makes afresh (a rebuilt page).
        auto *late = new AppFooterNav(pushed);
        FooterNavInputs signedIn;
        signedIn.signedIn = true;
        late->setInputs(signedIn);
        // This bar did not exist when the screen was pushed, so hiding the bars once at that
        // moment would have missed it.
        QVERIFY(late->isHidden());
        // And one the screen shows again itself (Returns & Damages hides
        // its bar over a form and shows it back on its search): the shell's
        // tabs stay the one bar, at every width.
        for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
            r.view->resize(size);
            for (AppFooterNav *footer : pushed->findChildren<AppFooterNav *>()) {
                footer->setVisible(false);
                footer->setVisible(true);
                footer->show();
                QVERIFY(footer->isHidden());
            }
        }
        r.view->resize(1280, 800);

        // selectTab takes a position in the row of tabs and not a branch number, so this looks up
        // where a branch stands. It gives -1 when no tab shows the branch.
        const auto position = [shell](int branch) {
            for (int i = 0; i < shell->tabs().size(); ++i)
                if (shell->tabs().at(i).branch == branch)
                    return i;
            return -1;
        };
        shell->selectTab(position(2));
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));
        shell->selectTab(position(3));
        QCOMPARE(r.router.location(), QStringLiteral("/notifications"));
        QCOMPARE(r.router.currentScreen(), pushed);
        // The tab is already in front, so this is a re-tap and drops the pushed screen. The menu
        // beneath is the same widget as before.
        shell->selectTab(position(3));
        QCOMPARE(r.router.location(), QStringLiteral("/menu"));
        QCOMPARE(r.router.currentScreen(), menu);

        // Gone to directly, outside the shell, the screen keeps its footer.
        r.router.go(QStringLiteral("/notifications"));
        QVERIFY(!r.router.shell());
        QVERIFY(!r.router.currentScreen()->findChild<AppFooterNav *>()->isHidden());
    }

    // Escape goes back on a pushed screen (through its own back arrow)
    // unless a sheet is open, which answers Escape itself; on a first
    // screen it does nothing.
    void escapeGoesBackUnlessASheetIsOpen()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.view->resize(1280, 800);
        r.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.view.get()));
        r.router.go(QStringLiteral("/sales"));
        QWidget *sales = r.router.currentScreen();
        // Nothing lies beneath the first screen of the tab, so Escape must leave the location as
        // it is.
        QTest::keyClick(sales, Qt::Key_Escape);
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));

        r.router.push(QStringLiteral("/credit"));
        QWidget *credit = r.router.currentScreen();
        auto *sheet = new BottomSheet(credit);
        sheet->contentLayout()->addWidget(new QPushButton(QStringLiteral("Choose")));
        auto opened = std::make_shared<PageOutcome>();
        // The lambda captures nothing and takes what it needs as parameters. Captures would live
        // in the lambda object, which is gone after this statement, while parameters are copied
        // into the frame of the coroutine that is still waiting for the sheet.
        [](BottomSheet *s, std::shared_ptr<PageOutcome> out) -> QCoro::Task<> {
            out->answer = co_await s->open();
            out->done = true;
        }(sheet, opened);
        QVERIFY(sheet->isOpen());
        // Escape goes to the screen behind the sheet, and the open sheet must keep the router from
        // going back.
        QTest::keyClick(credit, Qt::Key_Escape);
        QCOMPARE(r.router.location(), QStringLiteral("/credit"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(opened->done);
        // A sheet closed with Escape answers false, and the same key press does not also close the
        // screen beneath it.
        QCOMPARE(opened->answer, QVariant(false));
        QCOMPARE(r.router.location(), QStringLiteral("/credit"));
        // Deleted only once the coroutine has ended, since until then it still waits on the sheet.
        delete sheet;

        // The same key on the same screen goes back now that no sheet is open.
        QTest::keyClick(credit, Qt::Key_Escape);
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));
        QCOMPARE(r.router.currentScreen(), sales);

        // Outside the shell too, and from a widget inside the screen.
        r.router.go(QStringLiteral("/profile"));
        r.router.push(QStringLiteral("/customers"));
        QCOMPARE(r.router.depth(), 2);
        // The key is sent to a child of the screen, so Escape has to be noticed from inside the
        // screen and not just on its outermost widget.
        QWidget *line = r.router.currentScreen()->findChild<QWidget *>(QStringLiteral("placeholderLine"));
        QVERIFY(line);
        QTest::keyClick(line, Qt::Key_Escape);
        QCOMPARE(r.router.location(), QStringLiteral("/profile"));
    }

    // A page closed by a click on the side rail hides the widget that had
    // the focus; the focus Qt moves on from it carries no ring.
    void aClickThatClosesAPageLeavesNoRing_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("lands");
        // The row gives the accessible name of the tab button and the path it leads to. The page
        // is pushed over /home, so Home is a re-tap and Sales a change of tab.
        QTest::newRow("the tab beneath") << "Home" << "/home";
        QTest::newRow("another tab") << "Sales" << "/sales";
    }

    void aClickThatClosesAPageLeavesNoRing()
    {
        QFETCH(QString, tab);
        QFETCH(QString, lands);
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.view->resize(1280, 800);
        r.view->show();
        // A window must be active for its widgets to get the keyboard focus; being shown is not
        // enough.
        QApplication::setActiveWindow(r.view.get());
        QVERIFY(QTest::qWaitForWindowActive(r.view.get()));
        r.router.go(QStringLiteral("/home"));
        r.router.push(QStringLiteral("/customers"));
        QCOMPARE(r.router.depth(), 2);
        // The field sits in the pushed screen and is focused with a click, so the widget that
        // holds the focus is hidden when the page closes.
        auto *field = new QLineEdit(r.router.currentScreen());
        field->show();
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QPushButton *tabButton = nullptr;
        for (QPushButton *button : r.router.shell()->findChildren<QPushButton *>()) {
            // Tab buttons are known by their shellTab property. Hidden ones are passed over, since
            // a click has to land on a button that is on the screen.
            if (button->property("shellTab").toBool() && button->isVisible() && button->accessibleName() == tab)
                tabButton = button;
        }
        QVERIFY(tabButton);
        QTest::mouseClick(tabButton, Qt::LeftButton);
        QTRY_COMPARE(r.router.location(), lands);
        // Gathers the names of the ringed widgets, so a failure says which one has the ring. The
        // accessible name stands in for a missing object name.
        QStringList ringed;
        for (QWidget *w : r.view->findChildren<QWidget *>()) {
            if (w->property("keyboardFocus").toBool())
                ringed << (w->objectName().isEmpty() ? w->accessibleName() : w->objectName());
        }
        QVERIFY2(ringed.isEmpty(), qPrintable(ringed.join(QStringLiteral(", "))));
        // The keyboard still brings the ring.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : r.view.get(), Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->property("keyboardFocus").toBool());
    }

    // The keyboard stays with the screen: a tab chosen with the mouse takes
    // the focus and its ring off the side rail, and Escape back from a
    // pushed screen or a closed sheet leaves it on the screen beneath.
    void theKeyboardStaysWithTheScreen()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.view->resize(1280, 800);
        r.view->show();
        QApplication::setActiveWindow(r.view.get());
        QVERIFY(QTest::qWaitForWindowActive(r.view.get()));
        r.router.go(QStringLiteral("/home"));
        QPushButton *homeTab = nullptr;
        QPushButton *salesTab = nullptr;
        for (QPushButton *tab : r.router.shell()->findChildren<QPushButton *>()) {
            if (!tab->property("shellTab").toBool() || !tab->isVisible())
                continue;
            if (tab->accessibleName() == QLatin1String("Home"))
                homeTab = tab;
            else if (tab->accessibleName() == QLatin1String("Sales"))
                salesTab = tab;
        }
        QVERIFY(homeTab && salesTab);
        // The tab reason makes the focus count as coming from the keyboard, which gives the button
        // its ring. The click below then has a ring to take away.
        homeTab->setFocus(Qt::TabFocusReason);
        QVERIFY(homeTab->property("keyboardFocus").toBool());
        QTest::mouseClick(salesTab, Qt::LeftButton);
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));
        QVERIFY(!homeTab->property("keyboardFocus").toBool());
        QWidget *sales = r.router.currentScreen();
        // True when the focus is on the Sales screen or on something inside it. No focus at all
        // counts as false.
        const auto onSales = [sales] {
            QWidget *focused = QApplication::focusWidget();
            return focused && (focused == sales || sales->isAncestorOf(focused));
        };
        QVERIFY(onSales());

        r.router.push(QStringLiteral("/credit"));
        // Sent to whatever has the focus, so this also needs the pushed screen to have taken it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(r.router.location(), QStringLiteral("/sales"));
        QVERIFY(onSales());

        // With the focus cleared before the sheet opens there is no old focus to give back, so the
        // screen itself must get it when the sheet closes.
        QApplication::focusWidget()->clearFocus();
        auto *sheet = new BottomSheet(sales);
        sheet->contentLayout()->addWidget(new QPushButton(QStringLiteral("Choose")));
        auto opened = std::make_shared<PageOutcome>();
        [](BottomSheet *s, std::shared_ptr<PageOutcome> out) -> QCoro::Task<> {
            out->answer = co_await s->open();
            out->done = true;
        }(sheet, opened);
        // The focus was cleared above, so a focused widget here means that the open sheet took the
        // keys.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(opened->done);
        QVERIFY(onSales());
        delete sheet;
    }

    // A page opened from a sheet (a document preview from an item's sheet)
    // shows over that sheet, and the sheet is still open after it, with the
    // keys back on the button that opened the page (ringed: Escape closed
    // it), not on the side rail behind the sheet.
    void aPageFromASheetShowsOverIt()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.view->resize(1024, 700);
        r.view->show();
        QApplication::setActiveWindow(r.view.get());
        QVERIFY(QTest::qWaitForWindowActive(r.view.get()));
        r.router.go(QStringLiteral("/sales"));
        QWidget *sales = r.router.currentScreen();
        auto *sheet = new BottomSheet(sales, 0.75);
        auto *button = new QPushButton(QStringLiteral("Preview"));
        sheet->contentLayout()->addWidget(button);
        auto opened = std::make_shared<PageOutcome>();
        [](BottomSheet *s, std::shared_ptr<PageOutcome> out) -> QCoro::Task<> {
            out->answer = co_await s->open();
            out->done = true;
        }(sheet, opened);
        QVERIFY(sheet->isOpen());
        // Focused as if by the keyboard, so the ring can be looked for again after the page has
        // closed.
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), button);

        QPointer<QWidget> page = new QWidget;
        page->setObjectName(QStringLiteral("previewPage"));
        auto outcome = std::make_shared<PageOutcome>();
        // openPage gets the button and no router: it has to find the router from a widget that
        // sits inside the sheet.
        keepAnswer(Router::openPage(button, page), outcome);
        QVERIFY(page->isVisible());
        // childAt gives the topmost widget at the middle of the window. It must be the page or a
        // part of it, which shows that the page lies over the sheet; isVisible alone would be true
        // for a covered page as well.
        QWidget *atCentre = r.view->childAt(r.view->rect().center());
        QVERIFY(atCentre == page || page->isAncestorOf(atCentre));
        // One Escape closes the page and nothing more, so the sheet is still open afterwards.
        QTest::keyClick(page, Qt::Key_Escape);
        QTRY_VERIFY(outcome->done);
        QVERIFY(sheet->isOpen());
        QCOMPARE(r.router.currentScreen(), sales);
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY(button->property("keyboardFocus").toBool());
        // Ends the open call, so that its coroutine has finished before the sheet is deleted.
        sheet->finish(false);
        QTRY_VERIFY(opened->done);
        delete sheet;
    }

    // A page opened from a screen's control (a sales card's Receipt), or a
    // route pushed from it (the menu's "Profile & Settings"), and closed
    // with Escape gives the keys back to that control, ringed, not to the
    // screen as a whole (the next Tab went to the side rail). In a tab and
    // on a page outside the shell.
    void aPageGivesTheKeysBackToItsOpener_data()
    {
        // The path is used twice: the test puts its own screen there and then goes to it. The rows
        // cross the two ways of opening with the two places, in a tab and outside the shell.
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("a page over a tab") << "/sales" << false;
        QTest::newRow("a page outside the shell") << "/counter" << false;
        QTest::newRow("a route pushed over a tab") << "/menu" << true;
        QTest::newRow("a route pushed outside the shell") << "/counter" << true;
    }

    void aPageGivesTheKeysBackToItsOpener()
    {
        QFETCH(QString, from);
        QFETCH(bool, pushed);
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.router.setScreen(QStringLiteral("/profile"), [](const ScreenArgs &) {
            auto *profile = new QWidget;
            profile->setObjectName(QStringLiteral("profilePage"));
            // The pushed screen can take the focus itself, so the focus really leaves the opener
            // and its return can be seen.
            profile->setFocusPolicy(Qt::StrongFocus);
            return profile;
        });
        r.router.setScreen(from, [](const ScreenArgs &) {
            auto *screen = new QWidget;
            auto *column = new QVBoxLayout(screen);
            // The opener stands between two other buttons, so giving the focus to the first or
            // last control of the screen would not pass for giving it back.
            for (const char *name : {"first", "opener", "last"}) {
                auto *button = new QPushButton(QString::fromLatin1(name));
                button->setObjectName(QString::fromLatin1(name));
                column->addWidget(button);
            }
            return screen;
        });
        r.view->resize(1024, 700);
        r.view->show();
        QApplication::setActiveWindow(r.view.get());
        QVERIFY(QTest::qWaitForWindowActive(r.view.get()));
        r.router.go(from);
        QWidget *screen = r.router.currentScreen();
        auto *opener = screen->findChild<QPushButton *>(QStringLiteral("opener"));
        QVERIFY(opener);
        // Waits until the button is shown, because a hidden widget cannot take the focus.
        QTRY_VERIFY(opener->isVisible());
        opener->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), opener);

        if (pushed) {
            r.router.push(QStringLiteral("/profile"));
            QCOMPARE(r.router.location(), QStringLiteral("/profile"));
            QTRY_VERIFY(r.router.currentScreen()->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_COMPARE(r.router.location(), from);
        } else {
            QPointer<QWidget> page = new QWidget;
            page->setFocusPolicy(Qt::StrongFocus);
            auto outcome = std::make_shared<PageOutcome>();
            // The opener is handed over as the widget that asks for the page, and the keys must
            // come back to it.
            keepAnswer(Router::openPage(opener, page), outcome);
            QTRY_VERIFY(page && page->isVisible());
            QCOMPARE(r.router.depth(), 2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(outcome->done);
        }
        // The screen must be the same widget, since the opener found above belongs to it and would
        // not exist on one built anew.
        QCOMPARE(r.router.currentScreen(), screen);
        QCOMPARE(keyring::nameOf(QApplication::focusWidget()), keyring::nameOf(opener));
        QVERIFY(opener->property("keyboardFocus").toBool());
    }

    // A screen reading depth() as it shows counts itself: the first push
    // over another screen already shows a back arrow.
    void aPushedScreenCountsItselfAsItShows_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("from a tab") << "/menu";
        QTest::newRow("outside the shell") << "/counter";
    }

    void aPushedScreenCountsItselfAsItShows()
    {
        QFETCH(QString, from);
        RouterFixture r;
        r.signedIn(UserRole::owner);
        // Stays at -1 if the screen is never shown, so a missing show event fails the test too.
        int depthAtShow = -1;
        // Reads the depth at the very moment Qt shows it. The router must therefore count the new
        // screen before showing it; counting it afterwards would give 1 here.
        struct DepthReader : QWidget
        {
            Router *router;
            int *seen;
            DepthReader(Router *r, int *s) : router(r), seen(s) {}
            void showEvent(QShowEvent *) override { *seen = router->depth(); }
        };
        r.router.setScreen(QStringLiteral("/profile"),
                           [&](const ScreenArgs &args) { return new DepthReader(args.router, &depthAtShow); });
        r.view->resize(1280, 800);
        r.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.view.get()));
        r.router.go(from);
        r.router.push(QStringLiteral("/profile"));
        QCOMPARE(depthAtShow, 2);
    }

    void aRedirectedPushGoesInstead()
    {
        // A cashier without permissions may open /sales but not /expenses, which is redirected to
        // /counter. The redirect replaces the stack instead of pushing onto it, so there is no
        // /sales to go back to.
        RouterFixture r;
        r.signedIn(UserRole::cashier);
        r.router.go(QStringLiteral("/sales"));
        r.router.push(QStringLiteral("/expenses"));
        QCOMPARE(r.router.location(), QStringLiteral("/counter"));
        QCOMPARE(r.router.depth(), 1);
    }

    void theExtraValueReachesOnlyItsKind_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<bool>("kept");
        Location shop;
        shop.id = QStringLiteral("loc-1");
        shop.name = QStringLiteral("Main shop");
        // Each route takes one kind of value: text for /reports and /waybills, a Location for
        // /audit-log and nothing for /credit. The rows marked false pass a value of another kind.
        QTest::newRow("reports: a location id") << "/reports" << QVariant(QStringLiteral("loc-1")) << true;
        QTest::newRow("reports: a number") << "/reports" << QVariant(7) << false;
        QTest::newRow("waybills: a location id") << "/waybills" << QVariant(QStringLiteral("loc-1")) << true;
        // A Location has to be wrapped with fromValue, while its bare id is text and is dropped in
        // the next row.
        QTest::newRow("audit log: a location") << "/audit-log" << QVariant::fromValue(shop) << true;
        QTest::newRow("audit log: a location id") << "/audit-log" << QVariant(QStringLiteral("loc-1")) << false;
        QTest::newRow("credit takes none") << "/credit" << QVariant(QStringLiteral("loc-1")) << false;
    }

    void theExtraValueReachesOnlyItsKind()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, extra);
        QFETCH(bool, kept);
        RouterFixture r;
        r.signedIn(UserRole::owner);
        // Set before the push, so that the recording screen is built in place of the route's own.
        r.router.setScreen(path, recordingScreen);
        r.router.go(QStringLiteral("/home"));
        r.router.push(path, extra);
        QWidget *screen = r.router.currentScreen();
        // Holds in the rows that drop the value as well: a wrong extra does not stop the
        // navigation, the screen just gets none.
        QCOMPARE(screen->objectName(), QStringLiteral("recorded"));
        QCOMPARE(screen->property("path").toString(), path);
        const QVariant got = screen->property("extra");
        QCOMPARE(got.isValid(), kept);
        if (kept && path == QLatin1String("/audit-log"))
            QCOMPARE(got.value<Location>().id, QStringLiteral("loc-1"));
        else if (kept)
            QCOMPARE(got.toString(), QStringLiteral("loc-1"));
        // From a screen alone, Router::of finds the router that holds it.
        QCOMPARE(Router::of(screen), &r.router);
    }

    // The services the window gives the router reach every screen it
    // builds, a tab's first screen and a screen pushed over it alike, with
    // the router and the state its own and the path the route's.
    void everyScreenGetsTheWindowsServices()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        SharedData data(*r.f.db, *r.f.api);
        ScreenArgs services;
        services.data = &data;
        services.store = r.f.db.get();
        services.api = r.f.api.get();
        // A path no screen should see: each must get the path of its own route instead.
        services.path = QStringLiteral("/elsewhere");
        // Given before the first navigation, because screens receive the services when they are
        // built.
        r.router.setServices(services);
        QList<ScreenArgs> seen;
        const auto keep = [&seen](const ScreenArgs &args) {
            seen << args;
            return new QWidget;
        };
        r.router.setScreen(QStringLiteral("/home"), keep);
        r.router.setScreen(QStringLiteral("/credit"), keep);
        r.view->resize(1280, 800);
        r.view->show();
        r.router.go(QStringLiteral("/home"));
        r.router.push(QStringLiteral("/credit"));
        // Exactly two calls, in the order of the navigations, so the indexes below can stand for
        // /home and /credit.
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).path, QStringLiteral("/home"));
        QCOMPARE(seen.at(1).path, QStringLiteral("/credit"));
        for (const ScreenArgs &args : std::as_const(seen)) {
            QCOMPARE(args.data, &data);
            QCOMPARE(args.store, r.f.db.get());
            QCOMPARE(args.api, r.f.api.get());
            // The router and the state were left out of the services above, so these values are
            // filled in by the router itself.
            QCOMPARE(args.router, &r.router);
            QCOMPARE(args.appState, &r.appState);
        }
    }

    void anUnknownPathShowsThePageNotFound()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        // A signed-in owner passes the access rules with any path, so it is the missing route and
        // not a redirect that brings up the error page.
        r.router.go(QStringLiteral("/nowhere"));
        QVERIFY(r.router.showsErrorPage());
        QCOMPARE(r.router.currentScreen()->objectName(), QStringLiteral("routerErrorPage"));
        r.router.go(QStringLiteral("/home"));
        QVERIFY(!r.router.showsErrorPage());
        QCOMPARE(r.router.location(), QStringLiteral("/home"));

        // A new state still moves the window off the page.
        r.router.go(QStringLiteral("/nowhere"));
        // The user is still signed in, so the refreshed state calls for no move and the error page
        // stays.
        r.appState.refreshUser();
        QVERIFY(r.router.showsErrorPage());
        // Clearing the session changes the store only. The refresh after it publishes the
        // signed-out state, which sends the window to /landing.
        r.f.db->clearSession();
        r.appState.refresh();
        QVERIFY(!r.router.showsErrorPage());
        QCOMPARE(r.router.location(), QStringLiteral("/landing"));
    }

    void thePinnedWarehouseKeepsTheUserFromSales()
    {
        RouterFixture r;
        r.signedIn(UserRole::manager);
        // The router asks this function whether a warehouse is pinned, so the test needs no real
        // pin. The role matters for the end: a manager stays on /home, while a cashier would be
        // sent on to /counter.
        r.router.setPinnedWarehouseQuery([] { return true; });
        r.router.go(QStringLiteral("/sales"));
        QCOMPARE(r.router.location(), QStringLiteral("/home"));
    }

    void theStockBranchFollowsTheBusinessType()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner, QStringLiteral("restaurant"));
        r.router.go(QStringLiteral("/stock"));
        // The screen of the stock branch is a gate that holds one of two screens, picked by the
        // type of the business.
        auto *gate = qobject_cast<StockOrMenuGate *>(r.router.currentScreen());
        QVERIFY(gate);
        QVERIFY(gate->showsRestaurantMenu());
        QCOMPARE(qobject_cast<PlaceholderScreen *>(gate->screen())->title(), QStringLiteral("Restaurant Menu"));

        // The business is stored again with another type, and the refresh makes the gate swap its
        // inner screen. The gate stays the same object, but its screen has to be asked for again.
        r.f.db->saveBusiness(businessOfType(QStringLiteral("pharmacy")));
        r.appState.refresh();
        QVERIFY(!gate->showsRestaurantMenu());
        QCOMPARE(qobject_cast<PlaceholderScreen *>(gate->screen())->title(), QStringLiteral("Stock"));
    }

    void signingOutOfTheShellGoesToTheLanding()
    {
        RouterFixture r;
        r.signedIn(UserRole::owner);
        r.router.go(QStringLiteral("/menu"));
        r.f.db->clearSession();
        r.appState.refresh();
        QCOMPARE(r.router.location(), QStringLiteral("/landing"));
        // The landing lies outside the shell, so signing out takes the shell down along with its
        // tabs.
        QVERIFY(!r.router.shell());
    }
};

// Unlike the guiless variant this creates a QApplication, which the widgets here and the call to
// theme::apply need.
QTEST_MAIN(TestRouter)
#include "tst_router.moc"
