/*
 * Exercises the expense screen and the accounts screen the way a user meets them, with real clicks
 * and keys on widgets found by object name. A test builds a Books fixture first, seeds records
 * through its database, then makes the screen from the fixture's args(), so the fixture outlives
 * the screen. Results are read back from what shows (labels, toast, open sheets, ledger lines) and
 * often from the stored rows as well. Sheets, toasts and lists change as the event loop turns, so
 * checks on them wait with QTRY macros. Tests that start an action mostly wait for
 * runningActions() to reach 0 before they return.
 */
#include "core/api/api_call.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/tovra_toast.h"
#include "features/accounts/accounts_screen.h"
#include "features/accounts/expense_management_screen.h"
#include "features/accounts/accounts_style.h"
#include "features/accounts/ledger_line.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "support/record_rows.h"
#include "support/sale_rows.h"
#include "support/key_ring.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QPointer>
#include <QTest>
#include <QToolTip>

namespace {

// Wednesday 5 March 2025.
const char *const kScreensNow = "2025-03-05T10:00:00.000";

// A shop with a signed-in user and helpers that put money records straight into its database.
// Records seeded this way skip the sheets, so they raise no toast and need no permission of the
// user.
struct Books : ScreenFixture
{
    // The defaults give an owner, who may edit and void without any key listed. Tests about access
    // pass another role with just the keys under test.
    explicit Books(UserRole role = UserRole::owner, const QStringList &permissions = {},
                   const QStringList &modules = {QStringLiteral("inventory"), QStringLiteral("pos")})
    {
        // The business is saved before the user signs in, and start() comes last, when both are in
        // place.
        saveBusiness(QStringLiteral("retail"), modules, f.ownerId, at("2025-01-02T09:30:00.000"));
        signIn(role, permissions, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
        start();
    }

    // Stores one live expense. Fields not set here, such as the voided flag and the location, keep
    // the record's defaults; the category decides whether the card counts the amount as a cost.
    ExpenseRecord addExpense(const QString &id, const char *date, double amount, const QString &category,
                             const QString &description)
    {
        ExpenseRecord e;
        e.id = id;
        e.bizId = f.bizId;
        e.description = description;
        e.category = category;
        e.amount = amount;
        e.date = at(date);
        // Both times are the same, so a list sorted by either one comes out in the same order.
        e.createdAt = e.date;
        f.db->addExpense(e);
        return e;
    }

    // The income twin of addExpense. Here too the category matters: a training fee adds to Other
    // Income, while a refused payment is listed and left out of the figures.
    void addIncome(const QString &id, const char *date, double amount, const QString &category,
                   const QString &description)
    {
        IncomeRecord r;
        r.id = id;
        r.bizId = f.bizId;
        r.description = description;
        r.category = category;
        r.amount = amount;
        r.date = at(date);
        r.createdAt = r.date;
        f.db->addIncome(r);
    }
};

// Shows the screen and waits until the window system has exposed it, since visibility, geometry
// and clicks mean little before that. The size decides how many ledger lines fit in the view,
// which the long ledger test relies on. A failed QVERIFY returns from this helper only; the test
// is marked failed and its caller carries on.
void showAt(QWidget &screen, QSize size = QSize(1280, 800))
{
    screen.resize(size);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
}

// The widget of that name that shows (one of a rebuilt part lingers hidden
// until it goes).
template<typename W = QWidget>
W *shown(QWidget *root, const QString &name)
{
    // Searches all descendants in child order, which need not be the order on the page.
    // isVisible() is false too when a parent is hidden. The result is null when nothing of that
    // name shows, so callers check it or wait for it.
    for (W *widget : root->findChildren<W *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Clicks the middle of the visible widget of that name. The name doubles as the failure message,
// so a missing button is named in the test's output.
void click(QWidget *root, const QString &name)
{
    auto *widget = shown(root, name);
    QVERIFY2(widget, qPrintable(name));
    QVERIFY2(widget->isVisible(), qPrintable(name));
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The sheet or dialog of that kind that is open over `window`.
template<typename Sheet>
Sheet *openSheet(QWidget *window, const QString &name = {})
{
    // A sheet that has closed can still be a child of the window for a while, so isOpen() decides
    // and not mere existence. With no name given, any sheet of that type matches.
    for (Sheet *sheet : window->findChildren<Sheet *>(name)) {
        if (sheet->isOpen())
            return sheet;
    }
    return nullptr;
}

// Reads the message at this moment without waiting, so callers wrap it in QTRY_COMPARE.
QString toast(QWidget *window)
{
    return ToastHost::forWindow(window)->currentMessage();
}

// Waits for the question and answers yes. It does not wait for what the answer sets off; callers
// wait for the toast or the changed rows themselves.
void confirm(QWidget *window)
{
    ConfirmDialog *dialog = nullptr;
    // The assignment sits inside the macro so that every retry searches again and the pointer is
    // set once the dialog is found.
    QTRY_VERIFY((dialog = openSheet<ConfirmDialog>(window)));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
}

// The text of the label of that name that shows (labels of a rebuilt part
// linger hidden until they go).
QString textOf(QWidget *root, const QString &name)
{
    for (QLabel *label : root->findChildren<QLabel *>(name)) {
        if (label->isVisible())
            return label->text();
    }
    return QStringLiteral("<none>");
}

// Counts what shows, so parts of a rebuilt card or ledger that are hidden and waiting to be
// deleted do not count twice. 0 means the part is absent or hidden.
int visibleCount(QWidget *root, const QString &name)
{
    int n = 0;
    for (QWidget *w : root->findChildren<QWidget *>(name))
        n += w->isVisible() ? 1 : 0;
    return n;
}

// The ledger's lines that show, top to bottom.
QList<LedgerLine *> shownLines(QWidget *root)
{
    QList<LedgerLine *> lines;
    for (LedgerLine *line : root->findChildren<LedgerLine *>(QStringLiteral("ledgerLine")))
        if (line->isVisible())
            lines << line;
    // findChildren gives the order in which lines were made, which can differ from their place on
    // the page. Each line's top is therefore mapped into the root's coordinates and sorted by
    // that.
    std::sort(lines.begin(), lines.end(),
              [root](QWidget *a, QWidget *b) { return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y(); });
    return lines;
}

// Finds a line by the entry's id. Null can mean that the entry is not in the ledger, or that its
// line has not been made because it lies far outside the view.
LedgerLine *lineOf(QWidget *root, const QString &entryId)
{
    for (LedgerLine *line : shownLines(root))
        if (line->entryId() == entryId)
            return line;
    return nullptr;
}

// Counts the visible lines that offer "Void". The button is drawn by the line and is no child
// widget, so it can't be counted by object name.
int voidsOffered(QWidget *root)
{
    int n = 0;
    for (LedgerLine *line : shownLines(root))
        n += line->voidOffered() ? 1 : 0;
    return n;
}

// A click on the line's "Void".
void pressVoid(LedgerLine *line)
{
    // Callers pass the result of a search straight in, so a null line is caught here before it is
    // used.
    QVERIFY(line);
    QVERIFY(line->voidOffered());
    // The click goes to the line itself, at the middle of the rectangle where it draws the button;
    // voidRect() is in the line's own coordinates.
    QTest::mouseClick(line, Qt::LeftButton, {}, line->voidRect().center());
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills the rows for the
// test of the same name, which then runs once per row, with init() and cleanup() around each run.
class TestAccountsScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Applied once, before the first test, so that widgets draw with the theme's colours; the
    // refused payment test compares drawn pixels with them.
    void initTestCase() { theme::apply(*qApp); }
    // Stops the clock before each run, so "today" is 5 March 2025 and "this month" is March
    // whatever the real date. The period test depends on this: an entry of 2 March is in the month
    // but not in the day.
    void init() { fixClock(at(kScreensNow)); }
    // Runs after a failed test too, so the fixed clock does not outlast the test that used it.
    void cleanup() { setClockForTesting(nullptr); }

    // From the keyboard the sheet opens on its first category chip; Tab goes
    // down it (the chips, "+ New category", then Cancel), each stop with the
    // keyboard's ring and none with the style's square box.
    void theExpenseSheetOpensOnItsFirstChip()
    {
        Books s;
        ExpenseManagementScreen screen(s.args());
        showAt(screen);
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // screen must be active before any focus check.
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QWidget *add = shown(&screen, QStringLiteral("addExpenseButton"));
        QVERIFY(add);
        // Focus arrives with the Tab reason and Return presses the button, so the sheet is opened
        // from the keyboard with no mouse involved.
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Return);
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addExpenseSheet"))));
        // Picks the chip that comes first in reading order: the smallest y, then the smallest x.
        // With chips at (0, 0), (90, 0) and (0, 40), it is the one at (0, 0). Positions are
        // relative to the parent, so this compares chips laid out side by side.
        QWidget *first = nullptr;
        for (QWidget *chip : sheet->findChildren<QWidget *>())
            if (chip->objectName().startsWith(QLatin1String("headChip_")) && chip->isVisible() &&
                (!first || chip->y() < first->y() || (chip->y() == first->y() && chip->x() < first->x())))
                first = chip;
        QVERIFY(first);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QStringList names;
        // The round is expected to end on the chip it started from. With stops B, C,
        // "newHeadChip", "expenseCancel", A the size is 5, so the new category chip must be at 2,
        // Cancel at 3 and the first chip at 4. indexOf finds the earliest match, so a stop visited
        // twice would also fail.
        const QList<QWidget *> stops = keyring::tabRound(40);
        for (QWidget *stop : stops)
            names << stop->objectName();
        const QString order = names.join(QStringLiteral(", "));
        QVERIFY2(names.last() == first->objectName(), qPrintable(order));
        QVERIFY2(names.indexOf(QStringLiteral("newHeadChip")) == names.size() - 3, qPrintable(order));
        QVERIFY2(names.indexOf(QStringLiteral("expenseCancel")) == names.size() - 2, qPrintable(order));
        const QStringList faults = keyring::faults(stops);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // Closes the sheet without saving, so nothing is recorded and no form is open when the
        // fixture goes.
        sheet->finish(false);
    }

    // Record an expense through the sheet, find it in the list, void it.
    void recordFindAndVoidAnExpense()
    {
        Books s;
        ExpenseManagementScreen screen(s.args());
        showAt(screen);
        // The list does not have its rows the moment the screen shows, so the test waits for the
        // empty state before it reads the title.
        auto *state = screen.findChild<ListStateView *>();
        QTRY_COMPARE(state->state(), ListStateView::State::empty);
        QCOMPARE(state->emptyState()->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(),
                 QStringLiteral("No expenses yet"));
        shots::take(screen, QStringLiteral("expenses_empty"));

        click(&screen, QStringLiteral("addExpenseButton"));
        // A closed sheet may be deleted at any later turn of the event loop. QPointer becomes null
        // then, so the wait for closing below can accept either a deleted sheet or one that is no
        // longer open.
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addExpenseSheet"))));
        // Amount and description stay hidden until a category is chosen, so a new form shows the
        // chips first.
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("expenseDetails"))->isVisible());
        // A chosen chip is drawn bold and still shows its whole text.
        click(sheet, QStringLiteral("headChip_Transport"));
        auto *transport = sheet->findChild<QPushButton *>(QStringLiteral("headChip_Transport"));
        QTRY_VERIFY(transport->isChecked());
        // The text is measured with a bold copy of the chip's font, because bold letters run
        // wider. A chip sized for the regular weight could cut its text once chosen, so the width
        // must exceed the bold text by more than 16 pixels.
        QFont bold = transport->font();
        bold.setBold(true);
        QVERIFY2(transport->width() > QFontMetrics(bold).horizontalAdvance(transport->text()) + 16,
                 qPrintable(QString::number(transport->width())));
        // Saving without a category is refused.
        click(sheet, QStringLiteral("headChip_Rent"));
        auto *amount = sheet->findChild<QLineEdit *>(QStringLiteral("expenseAmount"));
        QVERIFY(amount->isVisible());
        // Hint and button text follow the chosen category, so they show that the move from
        // Transport to Rent reached the rest of the form.
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("expenseDescription"))->placeholderText(),
                 QStringLiteral("e.g. Monthly shop rent"));
        QCOMPARE(sheet->findChild<AppButton *>(QStringLiteral("expenseSave"))->text(),
                 QStringLiteral("Record Rent Expense"));
        // Rent is chosen and the amount is still blank, so it is the amount that is turned down.
        // The sheet stays open and the user can go on typing.
        click(sheet, QStringLiteral("expenseSave"));
        QTRY_COMPARE(toast(&screen), QStringLiteral("Enter a valid amount"));
        QVERIFY(sheet->isOpen());
        QTest::keyClicks(amount, QStringLiteral("25000"));
        shots::take(screen, QStringLiteral("expense_sheet"));
        QTest::keyClick(amount, Qt::Key_Return); // Enter saves
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(toast(&screen), QStringLiteral("Expense of ₦25,000 recorded"));

        QTRY_COMPARE(screen.shownExpenses().size(), 1);
        const ExpenseRecord recorded = screen.shownExpenses().first();
        // Nothing was typed as description, so the hint of the chosen category is stored in its
        // place, word for word.
        QCOMPARE(recorded.description, QStringLiteral("e.g. Monthly shop rent"));
        QCOMPARE(recorded.category, QStringLiteral("Rent"));
        QCOMPARE(recorded.amount, 25000.0);
        // No location was set for this expense, and the record holds none.
        QVERIFY(!recorded.locationId);
        QCOMPARE(textOf(&screen, QStringLiteral("expenseTotal")), QStringLiteral("Total: ₦25,000"));
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("expenseSearch"));
        // Capitals against "Rent" and "rent" in the record: the search takes no notice of case.
        QTest::keyClicks(search, QStringLiteral("RENT"));
        QCOMPARE(screen.shownExpenses().size(), 1);
        search->clear();
        shots::take(screen, QStringLiteral("expenses"));

        auto *list = screen.findChild<CardList *>(QStringLiteral("expenseList"));
        QRect voidAt;
        // The row's actions are drawn by the list, and actionRect() is empty for an action the row
        // does not offer. The test waits until the row is laid out, then clicks in the viewport,
        // whose coordinates the rectangle uses.
        QTRY_VERIFY(!(voidAt = list->actionRect(0, QStringLiteral("void"))).isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, voidAt.center());
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openSheet<ConfirmDialog>(&screen)));
        const QString question = dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text();
        QVERIFY2(question.contains(QStringLiteral("stays in this list")), qPrintable(question));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(toast(&screen), QStringLiteral("Expense removed"));
        // A void marks the expense and leaves its row in the list. The size is tested first so
        // that first() is never called on an empty list. The total drops from ₦25,000 to ₦0, as
        // voided rows are not added up.
        QTRY_VERIFY(screen.shownExpenses().size() == 1 && screen.shownExpenses().first().voided);
        QCOMPARE(textOf(&screen, QStringLiteral("expenseTotal")), QStringLiteral("Total: ₦0"));
        QTRY_VERIFY(list->actionRect(0, QStringLiteral("void")).isEmpty());
        // getAllExpenses() includes voided rows and getExpenses() leaves them out, so the pair
        // shows that the row was kept but no longer counts.
        QVERIFY(s.f.db->getAllExpenses(s.f.bizId).first().voided);
        QCOMPARE(s.f.db->getExpenses(s.f.bizId).size(), 0);
        shots::take(screen, QStringLiteral("expenses_voided"));
        QTRY_COMPARE(runningActions(), 0);
    }

    // An expense of ₦2,500.40 that another record booked: the form says
    // where it came from, shows "2500", and saving it untouched keeps
    // 2,500.40, audited and left for the retry queue.
    void bookedExpenseEditedUntouchedKeepsItsAmount()
    {
        Books s;
        s.addExpense(QStringLiteral("e-loss"), "2025-03-04T12:00:00.000", 2500.40, ExpenseRecord::categoryInventoryLoss,
                     QStringLiteral("Damaged: Rice ×2"));
        // Lets the work set off by the seeding finish first, so that what the row says later comes
        // from the edit.
        QVERIFY(s.f.waitForBackground());
        ExpenseManagementScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.shownExpenses().size(), 1);
        auto *list = screen.findChild<CardList *>(QStringLiteral("expenseList"));
        // A click on the row, away from its actions, opens the same sheet as adding does, filled
        // with the expense.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addExpenseSheet"))));
        QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("bookedNote"))->isVisible());
        // The field shows whole naira with a thousands comma, so the 40 kobo are not visible.
        // Saving must not read this text back as the new amount when the user has not touched it.
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("expenseAmount"))->text(), QStringLiteral("2,500"));
        QCOMPARE(sheet->findChild<AppButton *>(QStringLiteral("expenseSave"))->text(),
                 QStringLiteral("Update Inventory Loss Expense"));
        // Inventory loss is not one of the chips, so none may be checked. The category lives on in
        // the form all the same: the button names it, and the stored row still has it after
        // saving.
        for (auto *chip : sheet->findChildren<QPushButton *>()) {
            if (chip->objectName().startsWith(QLatin1String("headChip_")))
                QVERIFY2(!chip->isChecked(), qPrintable(chip->objectName()));
        }
        shots::take(screen, QStringLiteral("expense_edit_booked"));
        click(sheet, QStringLiteral("expenseSave"));
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        QTRY_COMPARE(toast(&screen), QStringLiteral("Expense updated"));
        const ExpenseRecord stored = s.f.db->getAllExpenses(s.f.bizId).first();
        // QCOMPARE allows doubles only a tiny relative difference, so 2,500.00 would fail here.
        // Category and date are checked as well, since a save from the form could replace them
        // too.
        QCOMPARE(stored.amount, 2500.40);
        QCOMPARE(stored.category, ExpenseRecord::categoryInventoryLoss);
        QCOMPARE(stored.date, at("2025-03-04T12:00:00.000"));
        // A synced value of 0 means that the edited row still has to be sent.
        QCOMPARE(s.f.value(QStringLiteral("expenses"), QStringLiteral("e-loss"), QStringLiteral("synced")).toInt(), 0);
        // Only "expense_edit" entries are counted, so other entries in the log don't matter. One
        // save must leave exactly one of them.
        int edits = 0;
        for (const AuditLogEntry &entry : s.f.db->getAuditLog(s.f.bizId))
            edits += entry.action == QLatin1String("expense_edit") ? 1 : 0;
        QCOMPARE(edits, 1);
        QTRY_COMPARE(runningActions(), 0);
    }

    // An expense voided while its form is open is not saved: the form says
    // why, the list shows it voided, and nothing about it changes, here or
    // at the service. Voided on another computer and pulled here, or only
    // at the service a moment ago (online, the save reads the expense from
    // the service first).
    void aVoidedExpenseIsNotSavedFromItsForm_data()
    {
        // The flag says where the void takes place while the form is open: in the local database,
        // or at the service with the local row still live.
        QTest::addColumn<bool>("atServiceOnly");
        QTest::newRow("voided and pulled here") << false;
        QTest::newRow("voided at the service, not pulled") << true;
    }
    void aVoidedExpenseIsNotSavedFromItsForm()
    {
        QFETCH(bool, atServiceOnly);
        Books s;
        s.addExpense(QStringLiteral("e-1"), "2025-03-05T08:00:00.000", 700, QStringLiteral("Fuel"), QStringLiteral("Gen"));
        QVERIFY(s.f.waitForBackground());
        ExpenseManagementScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.shownExpenses().size(), 1);
        auto *list = screen.findChild<CardList *>(QStringLiteral("expenseList"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addExpenseSheet"))));
        // The void comes after the form was filled, so the form holds an older copy that is not
        // voided. The service call goes round the local database, so only a fresh read from the
        // service can reveal that void; the other branch changes the local row directly.
        if (atServiceOnly)
            waitTask(s.f.api->perform(apicall::voidExpense(QStringLiteral("e-1"))));
        else
            s.f.db->voidExpense(QStringLiteral("e-1"), s.f.ownerId, QStringLiteral("Ada"));
        // The text is selected first so that the typed 900 replaces 700. A save that slipped
        // through would then show as a different amount here or at the service.
        auto *amount = sheet->findChild<QLineEdit *>(QStringLiteral("expenseAmount"));
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("900"));
        click(sheet, QStringLiteral("expenseSave"));
        QTRY_COMPARE(toast(&screen), QStringLiteral("This expense was voided, so it can no longer be edited."));
        const ExpenseRecord stored = s.f.db->getAllExpenses(s.f.bizId).first();
        QVERIFY(stored.voided);
        QCOMPARE(stored.amount, 700.0);
        // With synced at 1 nothing is waiting to be sent, so the refused edit can't go out later
        // either.
        QCOMPARE(s.f.value(QStringLiteral("expenses"), QStringLiteral("e-1"), QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(s.f.fake.collection(QStringLiteral("/api/finance/expenses/")).value(0).value("amount").toDouble(),
                 700.0);
        if (atServiceOnly)
            shots::take(screen, QStringLiteral("expense_edit_voided_elsewhere"));
        // The refusal may leave the form open or not; it is closed here only if it still exists.
        if (sheet)
            sheet->finish(false);
        QTRY_COMPARE(runningActions(), 0);
        // The list shows it voided, and a tap on it opens no form.
        QTRY_VERIFY(screen.shownExpenses().first().voided);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        // Gives a form that was wrongly asked for a turn of the event loop to open, since an
        // absence can't be waited for.
        QCoreApplication::processEvents();
        QVERIFY(!openSheet<BottomSheet>(&screen, QStringLiteral("addExpenseSheet")));
    }

    // Editing and voiding follow their permission keys.
    void listActionsFollowPermissions_data()
    {
        // Each row sets a role and its keys against what the list must offer. The two keys are
        // tried one at a time, to show that neither brings the other's action along, and a cashier
        // with no key gets neither.
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("edits");
        QTest::addColumn<bool>("voids");
        QTest::newRow("owner") << int(UserRole::owner) << QStringList{} << true << true;
        QTest::newRow("edit only") << int(UserRole::manager) << QStringList{PermissionKey::editExpense} << true << false;
        QTest::newRow("void only") << int(UserRole::manager) << QStringList{PermissionKey::voidExpense} << false << true;
        QTest::newRow("neither") << int(UserRole::cashier) << QStringList{} << false << false;
    }
    void listActionsFollowPermissions()
    {
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, edits);
        QFETCH(bool, voids);
        Books s(UserRole(role), permissions);
        s.addExpense(QStringLiteral("e-1"), "2025-03-05T08:00:00.000", 700, QStringLiteral("Fuel"), QStringLiteral("Gen"));
        ExpenseManagementScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(screen.shownExpenses().size(), 1);
        auto *list = screen.findChild<CardList *>(QStringLiteral("expenseList"));
        // An empty rectangle means that no void is offered, so its opposite must equal the
        // expected flag.
        QCOMPARE(!list->actionRect(0, QStringLiteral("void")).isEmpty(), voids);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QCoreApplication::processEvents();
        // A click on the row opens the form only for a user who may edit; for the others the row
        // stays inert.
        QCOMPARE(openSheet<BottomSheet>(&screen, QStringLiteral("addExpenseSheet")) != nullptr, edits);
        if (auto *sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addExpenseSheet")))
            sheet->finish(false);
        QTRY_COMPARE(runningActions(), 0);
    }

    // A custom head is added from the sheet (and selected), offered after
    // the built-in ones, and removed by a long press; the management sheet
    // adds and removes at once.
    void customHeads()
    {
        Books s;
        ExpenseManagementScreen screen(s.args());
        showAt(screen);
        click(&screen, QStringLiteral("addExpenseButton"));
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addExpenseSheet"))));
        click(sheet, QStringLiteral("newHeadChip"));
        BottomSheet *dialog = nullptr;
        QTRY_VERIFY((dialog = openSheet<BottomSheet>(&screen, QStringLiteral("addNameDialog"))));
        // Typed in small letters and stored with capitals: "delivery bikes" becomes "Delivery
        // Bikes", and the chip's object name is built from the stored form.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("addNameField")), QStringLiteral("delivery bikes"));
        click(dialog, QStringLiteral("addNameAdd"));
        // The chips are made anew when a category is added, so the new one is waited for and
        // looked up among those that show.
        QTRY_VERIFY(shown<QPushButton>(sheet, QStringLiteral("headChip_Delivery Bikes")));
        auto *chip = shown<QPushButton>(sheet, QStringLiteral("headChip_Delivery Bikes"));
        QTRY_VERIFY(chip->isChecked());
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("expenseDetails"))->isVisible());
        // The category is stored as soon as it is added, even though no expense has been saved
        // with it.
        QCOMPARE(s.f.db->getExpenseHeads(s.f.bizId).size(), 1);

        // A right click stands for the long press.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, chip->rect().center());
        QApplication::sendEvent(chip, &menu);
        confirm(&screen);
        QTRY_COMPARE(s.f.db->getExpenseHeads(s.f.bizId).size(), 0);
        // Removing the chosen category leaves none chosen, so the fields that depend on one hide
        // again.
        QTRY_VERIFY(!sheet->findChild<QWidget *>(QStringLiteral("expenseDetails"))->isVisible());
        // A built-in head is never offered for removal.
        QPushButton *rent = nullptr;
        QTRY_VERIFY((rent = shown<QPushButton>(sheet, QStringLiteral("headChip_Rent"))));
        QContextMenuEvent onRent(QContextMenuEvent::Mouse, QPoint(2, 2));
        QApplication::sendEvent(rent, &onRent);
        QCoreApplication::processEvents();
        QVERIFY(!openSheet<ConfirmDialog>(&screen));
        sheet->finish(false);
        QTRY_COMPARE(runningActions(), 0);

        screen.findChild<QAction *>(QStringLiteral("manageCategoriesAction"))->trigger();
        BottomSheet *manage = nullptr;
        QTRY_VERIFY((manage = openSheet<BottomSheet>(&screen, QStringLiteral("manageHeadsSheet"))));
        // The category made above is gone again, so the management sheet starts with its empty
        // note.
        QCOMPARE(visibleCount(manage, QStringLiteral("headsEmpty")), 1);
        auto *field = manage->findChild<QLineEdit *>(QStringLiteral("newHeadField"));
        QTest::keyClicks(field, QStringLiteral("generator oil"));
        // Return in the field adds the name, with the same capitals as in the other dialog. The
        // sheet stays open, ready for the next one.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(s.f.db->getExpenseHeads(s.f.bizId).size(), 1);
        QCOMPARE(s.f.db->getExpenseHeads(s.f.bizId).first().name, QStringLiteral("Generator Oil"));
        QVERIFY(manage->isOpen());
        QTRY_COMPARE(visibleCount(manage, QStringLiteral("headRow")), 1);
        shots::take(screen, QStringLiteral("expense_heads"));
        // Removal in this sheet takes effect without a question, unlike the long press on a chip,
        // which has to be confirmed.
        click(manage, QStringLiteral("removeHead_Generator Oil"));
        QTRY_COMPARE(s.f.db->getExpenseHeads(s.f.bizId).size(), 0);
        QVERIFY(manage->isOpen());
        manage->finish(false);
        QTRY_COMPARE(runningActions(), 0);
    }

    // The card leaves mirrored income out of other income and "POS Float"
    // out of the costs; the ledger lists them all with their signs; a void
    // does to the figures what its question says.
    void accountsCardLedgerAndVoid()
    {
        Books s;
        // Two units sold at 5,000 that cost 3,000 each: sales of 2 × 5,000 = 10,000 and a profit
        // of 2 × (5,000 − 3,000) = 4,000.
        Sale sale = salerows::sale(s.f.bizId, QStringLiteral("5a1e0000-0000-4000-8000-000000000001"),
                                   {salerows::stockLine(salerows::kRice, 2, 5000, 3000)}, PaymentMode::cash,
                                   "2025-03-05T08:30:00.000");
        sale.total = 10000;
        s.f.db->addSale(sale);
        // The sale's money is also booked as an income record. The card already counts it through
        // the sale, so adding this record to Other Income would give 13,000 instead of 3,000.
        s.f.db->addIncome(salerows::saleIncome(sale, 10000));
        s.addIncome(QStringLiteral("i-fees"), "2025-03-05T09:00:00.000", 3000, IncomeRecord::categoryTrainingFees,
                    QStringLiteral("Fees — Ada"));
        // Money put into the desk's float is listed in the ledger but is no cost. Counted, it
        // would raise the expenses from 2,000 to 52,000.
        s.addExpense(QStringLiteral("e-float"), "2025-03-05T07:00:00.000", 50000, ExpenseRecord::categoryPosFloat,
                     QStringLiteral("Float for the desk"));
        s.addExpense(QStringLiteral("e-rent"), "2025-03-05T07:30:00.000", 2000, QStringLiteral("Rent"),
                     QStringLiteral("Shop rent"));
        Supplier supplier;
        supplier.id = QStringLiteral("sup-1");
        supplier.bizId = s.f.bizId;
        supplier.name = QStringLiteral("Dangote Depot");
        supplier.contact = QStringLiteral("Musa");
        supplier.phone = QStringLiteral("08031234567");
        supplier.items = QStringLiteral("Cement, rods");
        supplier.createdAt = at("2025-01-05T10:00:00.000");
        s.f.db->upsertSupplier(supplier);
        QVERIFY(s.f.waitForBackground());

        AccountsScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(textOf(&screen, QStringLiteral("pnlTotalSales")), QStringLiteral("₦10,000"));
        QCOMPARE(textOf(&screen, QStringLiteral("pnlProfitFromSales")), QStringLiteral("₦4,000"));
        QCOMPARE(textOf(&screen, QStringLiteral("pnlPosCommission")), QStringLiteral("₦0"));
        QCOMPARE(textOf(&screen, QStringLiteral("pnlOtherIncome")), QStringLiteral("₦3,000"));
        QCOMPARE(textOf(&screen, QStringLiteral("pnlTotalExpenses")), QStringLiteral("₦2,000"));
        // Profit from sales 4,000, commission 0 and other income 3,000, less costs of 2,000, make
        // 5,000. Sales themselves are not added, only the profit on them.
        QCOMPARE(textOf(&screen, QStringLiteral("pnlNetProfit")), QStringLiteral("+₦5,000"));
        QCOMPARE(visibleCount(&screen, QStringLiteral("ledgerLine")), 4);
        QStringList amounts;
        for (LedgerLine *l : shownLines(&screen))
            amounts << l->amount();
        // Newest first: the fees of 9:00, the sale of 8:30, the rent of 7:30 and the float of
        // 7:00. Costs carry the true minus sign U+2212, so a plain hyphen would not match.
        QCOMPARE(amounts, QStringList({"+₦3,000", "+₦10,000", "\u2212₦2,000", "\u2212₦50,000"}));
        QCOMPARE(visibleCount(&screen, QStringLiteral("supplierCard")), 1);
        QCOMPARE(textOf(&screen, QStringLiteral("supplierContact")), QStringLiteral("Musa · 08031234567"));
        shots::take(screen, QStringLiteral("accounts"));

        // Two of the four entries are income: the fees and the sale's money. The filter goes back
        // to all before the search, because the rent is an expense.
        click(&screen, QStringLiteral("filter_income"));
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("ledgerLine")), 2);
        click(&screen, QStringLiteral("filter_all"));
        QTest::keyClicks(screen.findChild<QLineEdit *>(QStringLiteral("ledgerSearch")), QStringLiteral("rent"));
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("ledgerLine")), 1);

        // Voiding the rent takes it out of the costs: the net rises by ₦2,000.
        pressVoid(shown<LedgerLine>(&screen, QStringLiteral("ledgerLine")));
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openSheet<ConfirmDialog>(&screen)));
        // The question tells the user in advance what the void does to the net; the figure is
        // checked against that promise below.
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text().contains(
            QStringLiteral("Net Profit rises by ₦2,000")));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(toast(&screen), QStringLiteral("Record voided"));
        // Without the rent, 4,000 + 3,000 − 0 gives 7,000. The search for "rent" still stands, and
        // as a voided entry leaves this ledger, the empty note shows.
        QTRY_COMPARE(textOf(&screen, QStringLiteral("pnlNetProfit")), QStringLiteral("+₦7,000"));
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("ledgerEmpty")), 1);

        // Voiding the sale's income leaves the sale's figures as they were.
        screen.findChild<QLineEdit *>(QStringLiteral("ledgerSearch"))->clear();
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("ledgerLine")), 3);
        // The income record's id is derived from the sale's id, which is how its line is found
        // here.
        pressVoid(lineOf(&screen, deriveRelatedId(sale.id)));
        confirm(&screen);
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("ledgerLine")), 2);
        // The figures read again with the ledger; their new lines show on
        // the event loop's next turn.
        QTRY_COMPARE(textOf(&screen, QStringLiteral("pnlTotalSales")), QStringLiteral("₦10,000"));
        // Profit comes from the sale and not from its income record, so 4,000 + 3,000 still holds
        // after that record is voided.
        QCOMPARE(textOf(&screen, QStringLiteral("pnlNetProfit")), QStringLiteral("+₦7,000"));
        QTRY_COMPARE(runningActions(), 0);
    }

    // A payment the service refused stays in the ledger (the money was
    // taken) but is no income: its line says so, without income's plus and
    // green, and the figures leave it out.
    void aRefusedPaymentIsListedAsNoIncome()
    {
        Books s;
        // An ordinary fee beside the refused payment gives something to compare with: same page,
        // but with a plus and counted as income.
        s.addIncome(QStringLiteral("i-fees"), "2025-03-05T09:00:00.000", 3000, IncomeRecord::categoryTrainingFees,
                    QStringLiteral("Fees — Ada"));
        s.addIncome(QStringLiteral("i-refused"), "2025-03-05T10:00:00.000", 8000, IncomeRecord::categoryRefusedPayment,
                    QStringLiteral("Refused payment — Ada Obi: hand the ₦8,000 back or keep it as credit"));
        QVERIFY(s.f.waitForBackground());

        AccountsScreen screen(s.args());
        showAt(screen);
        LedgerLine *refused = nullptr;
        QTRY_VERIFY((refused = lineOf(&screen, QStringLiteral("i-refused"))));
        LedgerLine *fees = lineOf(&screen, QStringLiteral("i-fees"));
        QVERIFY(fees);
        // The word "refused" takes the place of a sign, so the amount reads neither as income nor
        // as a cost.
        QCOMPARE(refused->amount(), QStringLiteral("₦8,000 refused"));
        QCOMPARE(refused->subLine(), QStringLiteral("Refused Payment · not income · 5 Mar 2025"));
        QVERIFY(refused->refused());
        QCOMPARE(fees->amount(), QStringLiteral("+₦3,000"));
        QVERIFY(!fees->refused());
        // Had the refused 8,000 been counted, this would read ₦11,000.
        QTRY_COMPARE(textOf(&screen, QStringLiteral("pnlOtherIncome")), QStringLiteral("₦3,000"));
        // Drawn amber, neither income's green nor a cost's red.
        const QImage drawn = refused->grab().toImage();
        bool amber = false;
        bool green = false;
        for (int x = 0; x < drawn.width(); ++x) {
            for (int y = 0; y < drawn.height(); ++y) {
                // Sets the alpha to full, so that the comparison with the opaque theme colours
                // depends on the colour alone.
                const QRgb pixel = drawn.pixel(x, y) | 0xFF000000;
                amber = amber || pixel == accountsStyle::refusedMoney;
                green = green || pixel == theme::success;
            }
        }
        QVERIFY(amber);
        QVERIFY(!green);
        shots::take(screen, QStringLiteral("accounts_refused_payment"));
    }

    // A long ledger makes the lines in and near the view only, and more as
    // the page scrolls; a keystroke keeps the line of an entry it still
    // shows; a description wider than its line ends in "…" with the whole
    // text in its tip.
    void aLongLedgerMakesTheLinesInView()
    {
        Books s;
        // Numbers are padded to three digits so that no description is contained in another:
        // "Diesel run 1" would also match "Diesel run 10", while "Diesel run 001" finds one entry.
        // The search at the end of this test counts on that.
        for (int i = 0; i < 150; ++i)
            s.addExpense(QStringLiteral("e-%1").arg(i, 3, 10, QLatin1Char('0')), "2025-03-05T08:00:00.000", 100 + i,
                         QStringLiteral("Fuel"), QStringLiteral("Diesel run %1").arg(i, 3, 10, QLatin1Char('0')));
        const QString longText = QStringLiteral("Generator repairs and a new battery bank for the back room ").repeated(3);
        // Dated two hours before the others, so it comes last in a ledger that lists the newest
        // first.
        s.addExpense(QStringLiteral("e-long"), "2025-03-05T06:00:00.000", 5000, QStringLiteral("Repairs"), longText);
        QVERIFY(s.f.waitForBackground());
        AccountsScreen screen(s.args());
        showAt(screen);
        // ledgerCount() is the number of entries, 150 + 1, whether or not a line widget exists for
        // them.
        QTRY_COMPARE(screen.ledgerCount(), 151);
        // Counts hidden lines as well, because the point is how many widgets were made, not how
        // many show.
        const auto linesMade = [&screen] { return int(screen.findChildren<QWidget *>(QStringLiteral("ledgerLine")).size()); };
        QVERIFY2(linesMade() < 60, qPrintable(QString::number(linesMade())));
        QVERIFY(!lineOf(&screen, QStringLiteral("e-long")));

        // The oldest line, at the end of the page.
        QScrollBar *bar = screen.findChild<QScrollArea *>(QStringLiteral("accountsScroll"))->verticalScrollBar();
        LedgerLine *last = nullptr;
        // The comma expression scrolls to the end again on every retry, then looks for the line.
        // The page's length may change as lines are made, so a single jump to the maximum could
        // stop short.
        QTRY_VERIFY((bar->setValue(bar->maximum()), last = lineOf(&screen, QStringLiteral("e-long"))));
        QCOMPARE(last->description(), longText);
        QCOMPARE(last->tipAt(last->descriptionRect().center()), longText);
        const QString drawn = last->shownDescription();
        // The drawn text ends in the one-character ellipsis U+2026 and is shorter than the full
        // text, which the line still returns from description() and in its tip.
        QVERIFY2(drawn.endsWith(QChar(0x2026)) && drawn.size() < longText.size(), qPrintable(drawn));
        // The description must stay inside the line's height and end before the "Void" button
        // begins, however long it is.
        QVERIFY(last->descriptionRect().bottom() < last->height());
        QVERIFY(last->descriptionRect().right() < last->voidRect().left());
        shots::take(screen, QStringLiteral("accounts_long_ledger_end"));
        // Puts the window at the size showAt() gave it before the top of the page is looked at.
        screen.resize(1280, 800);

        // Back at the top: a search that still shows the first line keeps it.
        bar->setValue(0);
        LedgerLine *firstLine = nullptr;
        QTRY_VERIFY((firstLine = shown<LedgerLine>(&screen, QStringLiteral("ledgerLine"))));
        const QString firstId = firstLine->entryId();
        const QString firstText = firstLine->description();
        // The pointer clears itself if the line is deleted. Checking it before comparing addresses
        // rules out a new line that happens to sit at the old address.
        const QPointer<QWidget> kept = lineOf(&screen, firstId);
        QVERIFY(kept);
        QTest::keyClicks(screen.findChild<QLineEdit *>(QStringLiteral("ledgerSearch")), firstText);
        QTRY_COMPARE(screen.ledgerCount(), 1);
        QVERIFY(kept);
        QCOMPARE(lineOf(&screen, firstId), kept.data());
    }

    // A line is one drawn widget: it shows its entry's texts, Tab reaches
    // only the lines that offer "Void", and Enter, Return or Space there
    // ask as a click on the button does; a click beside the button asks
    // nothing.
    void ledgerLineKeysAndClicks_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void ledgerLineKeysAndClicks()
    {
        QFETCH(int, key);
        // This manager holds one key, for voiding expenses. That opens the screen, and of the two
        // lines it puts "Void" on the expense but not on the income.
        Books s(UserRole::manager, {PermissionKey::voidExpense});
        s.addExpense(QStringLiteral("e-1"), "2025-03-05T08:00:00.000", 700, QStringLiteral("Fuel"),
                     QStringLiteral("Generator diesel"));
        s.addIncome(QStringLiteral("i-1"), "2025-03-05T09:00:00.000", 900, QStringLiteral("Tips"), QStringLiteral("Tip"));
        AccountsScreen screen(s.args());
        showAt(screen);
        QApplication::setActiveWindow(&screen);
        QTRY_COMPARE(shownLines(&screen).size(), 2);
        LedgerLine *income = lineOf(&screen, QStringLiteral("i-1"));
        LedgerLine *expense = lineOf(&screen, QStringLiteral("e-1"));
        QVERIFY(income && expense);
        // The income of 9:00 stands above the expense of 8:00, so the line that Tab must skip
        // comes first on the page.
        QCOMPARE(shownLines(&screen).first(), income);
        QCOMPARE(expense->description(), QStringLiteral("Generator diesel"));
        QCOMPARE(expense->subLine(), QStringLiteral("Fuel · 5 Mar 2025"));
        QCOMPARE(expense->amount(), QStringLiteral("\u2212₦700"));
        QVERIFY(!expense->income());
        QCOMPARE(income->amount(), QStringLiteral("+₦900"));
        QVERIFY(!income->voidOffered());
        QVERIFY(income->voidRect().isEmpty());
        QCOMPARE(income->focusPolicy(), Qt::NoFocus);
        // The whole description is the tip over it, nothing over the button.
        QCOMPARE(expense->tipAt(expense->descriptionRect().center()), QStringLiteral("Generator diesel"));
        QCOMPARE(expense->tipAt(expense->voidRect().center()), QString());
        const QPoint over = expense->descriptionRect().center();
        // A tip normally waits for the mouse to rest, so the event is sent directly. It needs the
        // point twice: in the line's coordinates to choose the text, and on the screen to place
        // the tip.
        QHelpEvent help(QEvent::ToolTip, over, expense->mapToGlobal(over));
        QApplication::sendEvent(expense, &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Generator diesel"));
        QToolTip::hideText();

        // A click beside the button asks nothing.
        QTest::mouseClick(expense, Qt::LeftButton, {}, expense->descriptionRect().center());
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(!openSheet<ConfirmDialog>(&screen));

        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("ledgerSearch"));
        // Starts from the search field, so that a single Tab has to pass over the income line
        // above and land on the expense.
        search->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expense);
        shots::take(screen, QStringLiteral("accounts_ledger_line_focused"));
        QTest::keyClick(expense, Qt::Key(key));
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openSheet<ConfirmDialog>(&screen)));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text().contains(
            QStringLiteral("\"Generator diesel\"")));
        // Cancel leaves both entries in place, so each key's row ends with the ledger it began
        // with.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(shownLines(&screen).size(), 2);
    }

    // A change of period keeps the card's lines and the ledger's line of
    // an entry both periods list, showing the new figures.
    void aPeriodChangeKeepsWhatBothPeriodsShow()
    {
        Books s;
        // The screen opens on today's entries, so only this one shows at first. The one of 2 March
        // joins when the period becomes the month, and the costs go from 700 to 700 + 1,200 =
        // 1,900.
        s.addExpense(QStringLiteral("e-today"), "2025-03-05T08:00:00.000", 700, QStringLiteral("Fuel"),
                     QStringLiteral("Gen"));
        s.addExpense(QStringLiteral("e-earlier"), "2025-03-02T08:00:00.000", 1200, QStringLiteral("Rent"),
                     QStringLiteral("Shop rent"));
        AccountsScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(shownLines(&screen).size(), 1);
        QTRY_COMPARE(textOf(&screen, QStringLiteral("pnlTotalExpenses")), QStringLiteral("₦700"));
        // Both widgets are remembered before the change. If they were rebuilt, the pointers would
        // be null or differ from what shows afterwards, and a user would see the page flicker or
        // lose focus.
        const QPointer<QLabel> expenses = shown<QLabel>(&screen, QStringLiteral("pnlTotalExpenses"));
        const QPointer<LedgerLine> today = lineOf(&screen, QStringLiteral("e-today"));
        QVERIFY(expenses && today);

        screen.setPeriod(QStringLiteral("month"));
        QTRY_COMPARE(shownLines(&screen).size(), 2);
        QTRY_COMPARE(textOf(&screen, QStringLiteral("pnlTotalExpenses")), QStringLiteral("₦1,900"));
        QCOMPARE(shown<QLabel>(&screen, QStringLiteral("pnlTotalExpenses")), expenses.data());
        QCOMPARE(lineOf(&screen, QStringLiteral("e-today")), today.data());
        QCOMPARE(shownLines(&screen).last()->description(), QStringLiteral("Shop rent"));
    }

    // Either deleting suppliers or voiding expenses opens the accounts screen, and each key brings
    // its own action only. The right to edit expenses is not enough and leaves the screen locked.
    void accountsAccess_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("voids");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("manager without the keys")
            << int(UserRole::manager) << QStringList{PermissionKey::editExpense} << true << false << false;
        QTest::newRow("delete supplier only")
            << int(UserRole::manager) << QStringList{PermissionKey::deleteSupplier} << false << false << true;
        QTest::newRow("void expense only")
            << int(UserRole::manager) << QStringList{PermissionKey::voidExpense} << false << true << false;
    }
    void accountsAccess()
    {
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, locked);
        QFETCH(bool, voids);
        QFETCH(bool, deletes);
        Books s(UserRole(role), permissions);
        s.addExpense(QStringLiteral("e-1"), "2025-03-05T08:00:00.000", 700, QStringLiteral("Fuel"), QStringLiteral("Gen"));
        s.addIncome(QStringLiteral("i-1"), "2025-03-05T08:00:00.000", 900, QStringLiteral("Tips"), QStringLiteral("Tip"));
        Supplier supplier;
        supplier.id = QStringLiteral("sup-1");
        supplier.bizId = s.f.bizId;
        supplier.name = QStringLiteral("Dangote Depot");
        supplier.createdAt = at("2025-01-05T10:00:00.000");
        s.f.db->upsertSupplier(supplier);
        AccountsScreen screen(s.args());
        showAt(screen);
        // Whether the screen is locked is settled when it is built, so this needs no wait. A
        // locked screen has no ledger or suppliers to check, and the test ends there.
        QCOMPARE(screen.locked(), locked);
        QCOMPARE(visibleCount(&screen, QStringLiteral("accountsLocked")), locked ? 1 : 0);
        if (locked) {
            shots::take(screen, QStringLiteral("accounts_locked"));
            return;
        }
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("ledgerLine")), 2);
        // Only the expense line offers a void to a user who may void expenses.
        QCOMPARE(voidsOffered(&screen), voids ? 1 : 0);
        QCOMPARE(visibleCount(&screen, QStringLiteral("supplierDelete")), deletes ? 1 : 0);
        // Editing a supplier is offered in both rows that open the screen, with or without the
        // right to delete one.
        QCOMPARE(visibleCount(&screen, QStringLiteral("supplierEdit")), 1);
    }

    // The supplier form: a blank name is refused, a name alone adds a
    // supplier, an edit keeps what it does not show, a delete asks first.
    void supplierSheetAddEditDelete()
    {
        Books s;
        AccountsScreen screen(s.args());
        showAt(screen);
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("suppliersEmpty")), 1);
        // With no suppliers there is nothing to search, so the field exists but is hidden.
        QVERIFY(!screen.findChild<QLineEdit *>(QStringLiteral("supplierSearch"))->isVisible());

        click(&screen, QStringLiteral("addSupplierButton"));
        QPointer<BottomSheet> sheet;
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addSupplierSheet"))));
        auto *name = sheet->findChild<QLineEdit *>(QStringLiteral("supplierName"));
        // Spaces alone count as no name; the form stays open after the refusal.
        QTest::keyClicks(name, QStringLiteral("   "));
        click(sheet, QStringLiteral("supplierSave"));
        QTRY_COMPARE(toast(&screen), QStringLiteral("Enter supplier name"));
        QVERIFY(sheet->isOpen());
        name->clear();
        QTest::keyClicks(name, QStringLiteral("kano foodstuff"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("supplierPhone")), QStringLiteral("08011112222"));
        shots::take(screen, QStringLiteral("supplier_sheet"));
        click(sheet, QStringLiteral("supplierSave"));
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        // The name was typed in small letters; the toast shows it with the capitals it is stored
        // with.
        QTRY_COMPARE(toast(&screen), QStringLiteral("Kano Foodstuff added"));
        QList<Supplier> stored = s.f.db->getSuppliers(s.f.bizId);
        QCOMPARE(stored.size(), 1);
        // Fields left blank are stored as absent values, not as empty texts, so the card can leave
        // them out.
        QVERIFY(!stored.first().contact && !stored.first().items && !stored.first().note);
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("supplierCard")), 1);
        QCOMPARE(textOf(&screen, QStringLiteral("supplierPhone")), QStringLiteral("08011112222"));

        // Clearing the phone in an edit stores none; the card shows none.
        QTRY_COMPARE(runningActions(), 0);
        // The add has finished by now, so the sheet found next is the one for the edit. Both use
        // the same object name, and the button's text tells them apart.
        click(&screen, QStringLiteral("supplierEdit"));
        QTRY_VERIFY((sheet = openSheet<BottomSheet>(&screen, QStringLiteral("addSupplierSheet"))));
        QCOMPARE(sheet->findChild<AppButton *>(QStringLiteral("supplierSave"))->text(), QStringLiteral("Save Changes"));
        sheet->findChild<QLineEdit *>(QStringLiteral("supplierPhone"))->clear();
        // A delivery from them is recorded while the form is open: its date stays.
        Supplier delivered = s.f.db->getSuppliers(s.f.bizId).first();
        // The row changes behind the open form. Saving must apply just the fields the form shows
        // to the current row; writing back the copy it was filled from would lose the new order
        // date.
        delivered.lastOrder = at("2025-03-05T10:00:00.000");
        s.f.db->upsertSupplier(delivered);
        click(sheet, QStringLiteral("supplierSave"));
        QTRY_COMPARE(toast(&screen), QStringLiteral("Kano Foodstuff updated"));
        stored = s.f.db->getSuppliers(s.f.bizId);
        QVERIFY(!stored.first().phone);
        QCOMPARE(stored.first().lastOrder, std::optional<DateTime>(at("2025-03-05T10:00:00.000")));
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("supplierPhone")), 0);

        QTRY_COMPARE(runningActions(), 0);
        // The card is made again after the edit, so its delete button is waited for before the
        // click.
        QTRY_VERIFY(shown(&screen, QStringLiteral("supplierDelete")));
        click(&screen, QStringLiteral("supplierDelete"));
        confirm(&screen);
        QTRY_COMPARE(toast(&screen), QStringLiteral("\"Kano Foodstuff\" deleted"));
        QCOMPARE(s.f.db->getSuppliers(s.f.bizId).size(), 0);
        QTRY_COMPARE(visibleCount(&screen, QStringLiteral("suppliersEmpty")), 1);
        QTRY_COMPARE(runningActions(), 0);
    }
};

// Supplies main() with a QApplication and runs the slots above. The moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestAccountsScreens)
#include "tst_accounts_screens.moc"
