/*
 * Checks the sales list on two levels: the plain functions of saleslist, called with sales
 * directly, and the built screens, driven by typing, clicks and key presses. Tests that need a
 * database make their own Setup, write sales dated around a clock fixed at kNow, and only then
 * build the screen, whose first read has to find them. Reads finish asynchronously, so a test
 * waits until reading() is false before it looks at the cards and sums. Sales are told apart by
 * the last digit of their id, and expected lists run from newest to oldest.
 */
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/storage/sale_recording.h"
#include "features/sales/day_book_screen.h"
#include "features/sales/sales_list_rules.h"
#include "features/sales/sales_list_screen.h"
#include "sales_screen_setup.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/report_preview.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <tuple>

using namespace salesscreens;

namespace {

// Wednesday 5 March 2025.
const char *const kNow = "2025-03-05T10:00:00.000";

// Pads n with zeros to twelve digits, so uuid(7) ends in 000000000007 and uuid(20) in
// 000000000020. The same n gives the same id, which lets a test name a sale it stored earlier.
QString uuid(int n)
{
    return QStringLiteral("5a1e0000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Today: a cash sale of rice and a split sale to Rice World Stores; a voided
// one; yesterday a credit sale; Sunday a POS sale; Saturday (last week) a
// transfer; last month and tomorrow one each; one at the other branch.
void seedSales(Setup &s)
{
    // The times sit on the edges of the periods, so moving one by a millisecond can change which
    // tests list it. The amounts differ as well, so a wrong sum hints at the sale that was wrongly
    // counted or left out.
    const QString biz = s.f.bizId;
    s.f.db->addSale(sale(biz, uuid(1), "2025-03-05T08:00:00.000", "cash", 1000, "Rice 50kg"));
    // The parts add up to the sale's total, 6,000 in cash and 4,000 on credit making 10,000. The
    // word Rice is only in the customer's name here, while sale 1 has it in the line's name, so
    // one search can prove both places are looked in.
    Sale split = sale(biz, uuid(2), "2025-03-05T09:30:00.000", "split", 10000, "Beans",
                      QStringLiteral("Rice World Stores"));
    split.payments = {part("cash", 6000), part("credit", 4000)};
    s.f.db->addSale(split);
    s.f.db->addSale(sale(biz, uuid(3), "2025-03-05T09:00:00.000", "cash", 777, "Voided"));
    // Stored first and voided afterwards, so the row is still in the table and a read has to leave
    // it out by its voided mark. Its 777 would show in any sum that let it through.
    s.f.db->voidSale(uuid(3), QStringLiteral("u-1"), QStringLiteral("Bola"));
    s.f.db->addSale(sale(biz, uuid(4), "2025-03-04T17:00:00.000", "credit", 5000, "Soap", QStringLiteral("Ada")));
    // The first millisecond of Sunday 2 March, which still belongs to the week of kNow; sale 6
    // comes one millisecond earlier and belongs to the month but not to the week.
    s.f.db->addSale(sale(biz, uuid(5), "2025-03-02T00:00:00.000", "pos", 2000, "Oil"));
    s.f.db->addSale(sale(biz, uuid(6), "2025-03-01T23:59:59.999", "transfer", 3000, "Salt"));
    s.f.db->addSale(sale(biz, uuid(7), "2025-02-28T12:00:00.000", "cash", 400, "Sugar"));
    // Midnight at the end of today is already tomorrow, so a period that included its upper end
    // would wrongly list this sale.
    s.f.db->addSale(sale(biz, uuid(8), "2025-03-06T00:00:00.000", "cash", 999, "Future"));
    Sale elsewhere = sale(biz, uuid(9), "2025-03-05T07:00:00.000", "cash", 50, "Elsewhere");
    // Replaces the location the sale() helper gives, which is the shop: the other seeded sales are
    // listed when reading for kShop, this one is not.
    elsewhere.locationId = salerows::kMain;
    s.f.db->addSale(elsewhere);
}

// Shortens each id to its last character and keeps the order, so one comparison checks both which
// sales are listed and how they are sorted. It is unambiguous only while the numbers in a test
// differ in their last digit: 1 and 11 would both give "1".
QStringList refs(const QList<Sale> &sales)
{
    QStringList ids;
    for (const Sale &sale : sales)
        ids << sale.id.right(1);
    return ids;
}

// Finds the list by its object name, and gives null when the widget has no such child. Callers use
// the result without a check, so they must pass a screen that has one.
CardList *cards(QWidget *screen)
{
    return screen->findChild<CardList *>(QStringLiteral("salesList"));
}

// Takes the first ListStateView below the widget and dereferences it at once, so the screen must
// contain one.
ListStateView::State listState(QWidget *screen)
{
    return screen->findChild<ListStateView *>()->state();
}

// The rows whose card paints the action.
QList<int> rowsWith(QWidget *screen, const QString &action)
{
    // Asks about each row of the model. An action the card does not offer has an empty rectangle,
    // which is how the permission tests see that a button is missing.
    CardList *list = cards(screen);
    QList<int> rows;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (!list->actionRect(row, action).isEmpty())
            rows << row;
    }
    return rows;
}

// A click on the action painted in the card of `row`.
void clickAction(QWidget *screen, int row, const QString &action)
{
    CardList *list = cards(screen);
    const QRect at = list->actionRect(row, action);
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
    // carries on without the click having been sent.
    QVERIFY(!at.isEmpty());
    // The actions are painted and are no widgets of their own, so the click goes to the viewport,
    // at the middle of the action's rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
}

// The figures share one object name and are told apart by their accessible name. With no match the
// result is a null string, which differs from each figure expected here, even from "₦0" and "—".
QString sumValue(QWidget *screen, const QString &name)
{
    for (QLabel *l : screen->findChildren<QLabel *>(QStringLiteral("sumValue"))) {
        if (l->accessibleName() == name)
            return l->text();
    }
    return QString();
}

} // namespace

// Qt Test calls each private slot by itself, and a slot ending in _data first supplies the rows
// its namesake runs through. The slots share only the application with its theme and the clock;
// sales stored by one test are not there for the next, because each Setup is local to its slot.
class TestSalesList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }
    // Runs before each test and each data row. The clock has to stand still before any sale is
    // read, since "today", "week" and "month" are reckoned from it and the seeded dates would
    // otherwise drift out of them.
    void init() { fixClock(at(kNow)); }
    // Qt Test calls this after a failed test too, so a fixed clock does not leak into what
    // follows.
    void cleanup() { setClockForTesting(nullptr); }

    void periodsReadTheirOwnSales_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<std::optional<QString>>("location");
        QTest::addColumn<QStringList>("shown");
        // Holds no value, which means no filter by location; that is why sale 9 of the other
        // branch appears in the rows that use it.
        const std::optional<QString> all;
        // Newest first: 09:30, 08:00, 07:00. Sale 3 is missing because it is voided, sale 8
        // because it is dated tomorrow.
        QTest::newRow("today") << "today" << all << QStringList{"2", "1", "9"};
        // The week of Wednesday 5 March begins on Sunday 2 March at 00:00, not on Monday: sale 5
        // at exactly that instant is in, sale 6 a millisecond before is out.
        QTest::newRow("week from Sunday") << "week" << all << QStringList{"2", "1", "9", "4", "5"};
        // Begins on 1 March, so sale 6 comes in while sale 7 of 28 February stays out. The month,
        // like the other periods, ends with today and leaves sale 8 out.
        QTest::newRow("month") << "month" << all << QStringList{"2", "1", "9", "4", "5", "6"};
        QTest::newRow("today at the shop") << "today" << std::optional<QString>(salerows::kShop)
                                           << QStringList{"2", "1"};
    }
    void periodsReadTheirOwnSales()
    {
        QFETCH(QString, period);
        QFETCH(std::optional<QString>, location);
        Setup s;
        seedSales(s);
        QTEST(refs(saleslist::readPeriod(*s.f.db, s.f.bizId, location, period)), "shown");
    }

    void searchAndTotals()
    {
        Setup s;
        seedSales(s);
        // Read for the shop only, so the 50 of sale 9 is not in the totals below: 11,000 here
        // against 11,050 on the screen that lists all locations.
        const QList<Sale> today = saleslist::readPeriod(*s.f.db, s.f.bizId, salerows::kShop, QStringLiteral("today"));
        // Any case; the customer's name or a line's name.
        QCOMPARE(refs(saleslist::matching(today, QStringLiteral("RICE"))), (QStringList{"2", "1"}));
        QCOMPARE(refs(saleslist::matching(today, QStringLiteral("world"))), QStringList{"2"});
        // One space: names with a space only (not trimmed).
        QCOMPARE(refs(saleslist::matching(today, QStringLiteral(" "))), (QStringList{"2", "1"}));
        // The search text is not trimmed either: "beans " with its trailing space is not part of
        // "Beans", so nothing matches.
        QCOMPARE(refs(saleslist::matching(today, QStringLiteral("beans "))), QStringList());

        const saleslist::Totals t = saleslist::totals(today);
        QCOMPARE(t.received, 7000.0); // 1,000 cash + 6,000 of the split
        QCOMPARE(t.credit, 4000.0);
        QCOMPARE(t.total, 11000.0);
        QCOMPARE(t.count, 2);
        // The split sale counts on both sides, as received for its cash part and as credit for the
        // rest. The two counts therefore add up to 3 for 2 sales, and must not be summed to get
        // the number of sales.
        QCOMPARE(t.receivedCount, 2);
        QCOMPARE(t.creditCount, 1);
        QCOMPARE(saleslist::countText(1), QStringLiteral("1 sale"));
        QCOMPARE(saleslist::countText(0), QStringLiteral("0 sales"));
        // The hint names the 🛒 the bar shows a cashier; others' bar opens proformas.
        QCOMPARE(saleslist::emptyMessage(QStringLiteral("week"), true),
                 QStringLiteral("No sales recorded this week. Click 🛒 to record one."));
        QCOMPARE(saleslist::emptyMessage(QStringLiteral("today"), true),
                 QStringLiteral("No sales recorded today. Click 🛒 to record one."));
        QCOMPARE(saleslist::emptyMessage(QStringLiteral("today"), false), QStringLiteral("No sales recorded today."));
    }

    // The Credit column counts the sales that owe something: a credit sale,
    // and a split sale only when a part of it went on credit.
    void theCreditCountIsOfSalesThatOwe_data()
    {
        QTest::addColumn<QStringList>("splitModes"); // the parts of a 700 split, 350 each
        QTest::addColumn<double>("credit");
        QTest::addColumn<int>("creditCount");
        QTest::addColumn<int>("receivedCount");
        // No part of the 700 is owed, so the credit is just the 500 of the plain credit sale
        // beside it, and the split counts as received only.
        QTest::newRow("cash and POS") << QStringList{"cash", "pos"} << 500.0 << 1 << 1;
        // Half of the split is owed: 350 + 500 = 850 from two sales. Its cash half still makes it
        // the one sale that received money.
        QTest::newRow("cash and credit") << QStringList{"cash", "credit"} << 850.0 << 2 << 1;
    }
    void theCreditCountIsOfSalesThatOwe()
    {
        QFETCH(QStringList, splitModes);
        Sale split = sale(QStringLiteral("biz"), uuid(1), kNow, "split", 700, "Beans");
        for (const QString &mode : splitModes)
            split.payments << part(mode, 350);
        // The plain credit sale is there in both rows, so the credit count starts from 1 and the
        // split alone decides whether it becomes 2.
        const QList<Sale> shown{split, sale(QStringLiteral("biz"), uuid(2), kNow, "credit", 500, "Soap")};
        const saleslist::Totals t = saleslist::totals(shown);
        QTEST(t.credit, "credit");
        QTEST(t.creditCount, "creditCount");
        QTEST(t.receivedCount, "receivedCount");
    }

    void cardTexts()
    {
        Sale credit = sale(QStringLiteral("biz"), uuid(1), kNow, "credit", 5000, "Soap", QStringLiteral("Ada"));
        // A second line of 2 at 250 each, shown in the summary as ₦500. The sale's own total stays
        // at 5,000, and that stored total, not the 5,500 of the lines, is what the void message
        // quotes.
        credit.items << salerows::stockLine(salerows::kRice, 2, 250, 100);
        credit.items.last().name = QStringLiteral("Rice");
        QCOMPARE(saleslist::badgeText(credit), QStringLiteral("📋 Credit — Ada"));
        QCOMPARE(saleslist::lineSummary(credit), QStringLiteral("Soap ×1 = ₦5,000 · Rice ×2 = ₦500"));
        Sale odd = credit;
        // A type that is not known falls back to cash, both in the badge's text and in its kind.
        // The customer's name then goes from the badge as well, although the sale still has one.
        odd.type = QStringLiteral("voucher");
        QCOMPARE(saleslist::badgeText(odd), QStringLiteral("💵 Cash"));
        QCOMPARE(saleslist::badgeKind(odd.type), QStringLiteral("cash"));
        QCOMPARE(saleslist::voidMessage(credit),
                 QStringLiteral("This marks the ₦5,000 sale as voided. It will no longer count toward totals."));
        QCOMPARE(saleslist::withoutExceptionPrefix(QStringLiteral("Exception: disk full")), QStringLiteral("disk full"));
    }

    void theScreenShowsThePeriodAndSearch()
    {
        Setup s;
        seedSales(s);
        // Declared after the Setup whose database and state it uses, so it is destroyed first. The
        // other tests keep the same order.
        SalesScreen screen(s.args());
        // Stays attached for the whole test and reports a broken index or signal of the model as a
        // test failure, through each change of period and search below.
        QAbstractItemModelTester tester(cards(&screen)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(!screen.reading());
        QCOMPARE(screen.period(), QStringLiteral("today"));
        QCOMPARE(refs(screen.shownSales()), (QStringList{"2", "1", "9"}));
        // Here 11,050 is 1,000 + 10,000 + 50. Received is 1,000 + 6,000 + 50 = 7,050, and the
        // missing 4,000 is the credit part of the split.
        QCOMPARE(sumValue(&screen, "totalValue"), QStringLiteral("₦11,050"));
        QCOMPARE(sumValue(&screen, "receivedValue"), QStringLiteral("₦7,050"));
        QCOMPARE(sumValue(&screen, "creditValue"), QStringLiteral("₦4,000"));
        QCOMPARE(listState(&screen), ListStateView::State::list);
        QCOMPARE(cards(&screen)->model()->rowCount(), 3);
        // An owner may void and sees the proforma action.
        QCOMPARE(rowsWith(&screen, "void").size(), 3);
        QCOMPARE(rowsWith(&screen, "receipt").size(), 3);
        QCOMPARE(screen.findChild<QToolButton *>(QStringLiteral("titleBarAction"))->toolTip(),
                 QStringLiteral("Proforma Invoices"));
        shots::save(screen, QStringLiteral("sales_1280x800"));

        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("salesSearch"));
        salesscreens::verifySearchMagnifier(search);
        QTest::keyClicks(search, QStringLiteral("world"));
        // No wait is needed after typing: the search filters the sales already read, and cards and
        // sums follow within the same call. Only a change of period starts a new read.
        QCOMPARE(refs(screen.shownSales()), QStringList{"2"});
        QCOMPARE(cards(&screen)->model()->rowCount(), 1);
        QCOMPARE(sumValue(&screen, "totalValue"), QStringLiteral("₦10,000"));

        screen.setPeriod(QStringLiteral("month"));
        QTRY_VERIFY(!screen.reading());
        // The search text outlives the change of period and is applied to the new sales as well.
        // Clearing it then brings back the six sales of the month without another wait.
        QCOMPARE(refs(screen.shownSales()), QStringList{"2"});
        search->clear();
        QCOMPARE(screen.shownSales().size(), 6);
        QCOMPARE(cards(&screen)->model()->rowCount(), 6);

        QTest::keyClicks(search, QStringLiteral("nothing like it"));
        QCOMPARE(listState(&screen), ListStateView::State::empty);
        QCOMPARE(screen.findChild<ListStateView *>()->emptyState()->objectName(), QStringLiteral("salesEmpty"));
        // An empty result has a sum of zero, while a failed read shows a dash, because then the
        // sum is not known.
        QCOMPARE(sumValue(&screen, "totalValue"), QStringLiteral("₦0"));
        QCoreApplication::processEvents();
        screen.grab().save(QDir(shots::folder()).filePath(QStringLiteral("sales_empty_1280x800.png")));
        screen.resize(1024, 700);
        // Cleared before the period changes, since the old text would still filter the week down
        // to nothing.
        search->clear();
        screen.setPeriod(QStringLiteral("week"));
        QTRY_VERIFY(!screen.reading());
        QCOMPARE(cards(&screen)->model()->rowCount(), 5);
        // The column grows and stays grown once the layout requests have
        // settled, no card squeezed.
        auto *column = screen.findChild<QWidget *>(QStringLiteral("salesColumn"));
        QTest::qWait(100);
        QVERIFY(column->height() >= column->minimumSizeHint().height());
        shots::save(screen, QStringLiteral("sales_1024x700"));
    }

    // Tab goes from a card to its actions (print, receipt, ...) and on;
    // Shift+Tab from what follows comes back through the same actions, last
    // first, to the card, and Enter on one runs it.
    void shiftTabReachesTheCardsActions()
    {
        Setup s;
        seedSales(s);
        SalesScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        // A widget gets the keyboard focus only in the active window; without this, focusWidget()
        // could be null and the key presses would prove nothing.
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTRY_VERIFY(!screen.reading());
        CardList *list = cards(&screen);
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->currentIndex().isValid());
        QStringList actions;
        // The expected order is taken from the content of the current card, so the test follows
        // when a card gains or loses an action. The check below sees to it that the loops have at
        // least two steps to walk.
        for (const CardAction &action : list->cardDelegate()->contentOf(list->currentIndex()).actions)
            actions << action.name;
        QVERIFY2(actions.size() >= 2 && actions.contains(QStringLiteral("print")) && actions.contains(QStringLiteral("receipt")),
                 qPrintable(actions.join(QLatin1Char(','))));
        QStringList forward;
        for (int press = 0; press < actions.size(); ++press) {
            QTest::keyClick(list, Qt::Key_Tab);
            // The focus stays with the list while Tab moves from action to action; only
            // keyAction() tells which one is current.
            QCOMPARE(QApplication::focusWidget(), list);
            forward << list->keyAction();
        }
        QCOMPARE(forward, actions);
        QTest::keyClick(list, Qt::Key_Tab);
        QWidget *after = QApplication::focusWidget();
        // After the last action Tab leaves the list altogether and does not go on to the next
        // card.
        QVERIFY(after && after != list);
        QStringList backward;
        for (int press = 0; press < actions.size(); ++press) {
            // Sent to whichever widget has the focus: the first press goes to the widget after the
            // list and enters the list at its last action, the later ones go to the list itself.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), list);
            QVERIFY(list->property("keyboardFocus").toBool());
            // Put in front, because the actions come back last first; the finished list can then
            // be compared with the forward order.
            backward.prepend(list->keyAction());
        }
        QCOMPARE(backward, actions);
        QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), list);
        // One more step back goes from the first action to the card itself: the list keeps the
        // focus and no action is current.
        QCOMPARE(list->keyAction(), QString());
    }

    // A read that fails shows why and "Try again", never "No sales yet"; the
    // retry reads again.
    void aFailedReadShowsTheFailedState()
    {
        Setup s;
        seedSales(s);
        // Renaming makes the read fail with SQLite's own message and still keeps the rows, so that
        // the retry can find the same sales once the name is put back. It has to happen before the
        // screen is built, as the screen starts reading by itself.
        s.f.sql().exec(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
        SalesScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(!screen.reading());
        auto *state = screen.findChild<ListStateView *>();
        QCOMPARE(state->state(), ListStateView::State::failed);
        QVERIFY2(state->failure().contains(QStringLiteral("no such table")), qPrintable(state->failure()));
        QVERIFY(screen.shownSales().isEmpty());
        // A dash and not ₦0, so that a failed read is not taken for a day without sales.
        QCOMPARE(sumValue(&screen, "totalValue"), QStringLiteral("—"));
        auto *retry = screen.findChild<QPushButton *>(QStringLiteral("listRetry"));
        QVERIFY(retry && retry->isVisible());
        QCoreApplication::processEvents();
        screen.grab().save(QDir(shots::folder()).filePath(QStringLiteral("sales_failed_1024x700.png")));
        screen.resize(1280, 800);
        QCoreApplication::processEvents();
        screen.grab().save(QDir(shots::folder()).filePath(QStringLiteral("sales_failed_1280x800.png")));

        // The name is put back before the click, so this one retry must bring the list, its sales
        // and the sums back without a new screen.
        s.f.sql().exec(QStringLiteral("ALTER TABLE sales_away RENAME TO sales"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(state->state(), ListStateView::State::list);
        QCOMPARE(refs(screen.shownSales()), (QStringList{"2", "1", "9"}));
        QCOMPARE(sumValue(&screen, "totalValue"), QStringLiteral("₦11,050"));
    }

    // Only the read that was asked last is shown, whatever order the reads
    // come back in.
    void aLaterReadWins()
    {
        Setup s;
        seedSales(s);
        SalesScreen screen(s.args());
        // Until the first read is back: "Loading…", not "No sales yet" (a
        // read that the worker finished before the screen waited for it
        // shows its cards at once).
        QCOMPARE(listState(&screen), screen.reading() ? ListStateView::State::loading : ListStateView::State::list);
        screen.resize(1280, 800);
        screen.grab().save(QDir(shots::folder()).filePath(QStringLiteral("sales_loading_1280x800.png")));
        screen.resize(1024, 700);
        screen.grab().save(QDir(shots::folder()).filePath(QStringLiteral("sales_loading_1024x700.png")));
        // Three reads are asked for without waiting, with perhaps the screen's first one still
        // under way. The periods differ in their sales (six, three and five), so an older answer
        // shown last would be noticed.
        screen.setPeriod(QStringLiteral("month"));
        screen.setPeriod(QStringLiteral("today"));
        screen.setPeriod(QStringLiteral("week"));
        QTRY_VERIFY(!screen.reading());
        QTest::qWait(50); // any earlier read still on its way has come back
        QCOMPARE(refs(screen.shownSales()), (QStringList{"2", "1", "9", "4", "5"}));
    }

    // The sales of the location in scope, and the period's figures with
    // them. A business without the warehouse module books its sales with no
    // location: a cashier bound to a place (a restaurant's kitchen) sees
    // them all, and a place the computer was once set to keeps nothing out.
    // With warehouses a sale is listed where it was booked, and a computer
    // operating as all locations lists every sale, as Home counts them.
    void theSalesOfTheLocationInScope_data()
    {
        QTest::addColumn<bool>("warehouses");
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<std::optional<QString>>("userLocation");
        QTest::addColumn<std::optional<QString>>("active");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("month");
        const std::optional<QString> none;
        const std::optional<QString> shop(salerows::kShop);
        const std::optional<QString> main(salerows::kMain);
        // The five sales of today, newest first, from 09:45 back to 08:00. Together they are 1,000
        // + 2,000 + 3,000 + 4,000 + 5,000 = 15,000.
        const QStringList all{"5", "4", "3", "2", "1"};
        QTest::newRow("cashier of the shop, no warehouses")
            << false << UserRole::cashier << shop << none << all << "₦15,000" << "₦15,400";
        QTest::newRow("owner once operating as Main, no warehouses")
            << false << UserRole::owner << none << main << all << "₦15,000" << "₦15,400";
        // Only the sale booked at the shop. Sales with no location are not counted for a place
        // once there are warehouses, so the month adds nothing and stays at ₦4,000.
        QTest::newRow("cashier of the shop, with warehouses")
            << true << UserRole::cashier << shop << none << QStringList{"4"} << "₦4,000" << "₦4,000";
        QTest::newRow("owner on all locations, with warehouses")
            << true << UserRole::owner << none << none << all << "₦15,000" << "₦15,400";
        QTest::newRow("owner operating as Main, with warehouses")
            << true << UserRole::owner << none << main << QStringList{"5"} << "₦5,000" << "₦5,000";
    }
    void theSalesOfTheLocationInScope()
    {
        QFETCH(bool, warehouses);
        QFETCH(UserRole, role);
        QFETCH(std::optional<QString>, userLocation);
        QFETCH(std::optional<QString>, active);
        QFETCH(QStringList, shown);
        Setup s(role);
        QStringList modules{QStringLiteral("inventory"), QStringLiteral("services")};
        if (warehouses)
            modules << QStringLiteral("warehouse");
        s.saveBusiness(QStringLiteral("restaurant"), modules, s.f.ownerId, at("2025-01-02T09:30:00.000"));
        s.f.db->updateUserLocation(QStringLiteral("u-1"), userLocation, QStringLiteral("u-1"), QStringLiteral("Bola"));
        // The business with its modules and the user's location are stored before the state is
        // initialised, and the active location is set after it. The screen is built last, when all
        // that decides its scope is in place.
        s.state->init();
        s.data->activeLocationProvider().set(active);
        // Three sales booked with no location (as a business without
        // warehouses books them), one at each branch; one last month.
        const QString biz = s.f.bizId;
        // The totals are written as 1000.0 because the tuples in the list must all have the same
        // type; a plain 1000 in one of them would not compile.
        for (const auto &[n, when, total] : {std::tuple{1, "2025-03-05T08:00:00.000", 1000.0},
                                            std::tuple{2, "2025-03-05T08:30:00.000", 2000.0},
                                            std::tuple{3, "2025-03-05T09:00:00.000", 3000.0}}) {
            Sale booked = sale(biz, uuid(n), when, "cash", total, "Jollof rice");
            // The location has to be taken away, since the sale() helper books at the shop. Sale 4
            // below keeps that default and is the one the shop's cashier sees.
            booked.locationId = std::nullopt;
            s.f.db->addSale(booked);
        }
        s.f.db->addSale(sale(biz, uuid(4), "2025-03-05T09:30:00.000", "cash", 4000, "Shop"));
        Sale atMain = sale(biz, uuid(5), "2025-03-05T09:45:00.000", "cash", 5000, "Main");
        atMain.locationId = salerows::kMain;
        s.f.db->addSale(atMain);
        // Dated 1 March, so it lies outside today but inside the month of the fixed clock. Its 400
        // is what turns ₦15,000 into ₦15,400 where sales without a location are listed.
        Sale earlier = sale(biz, uuid(6), "2025-03-01T12:00:00.000", "cash", 400, "Earlier");
        earlier.locationId = std::nullopt;
        s.f.db->addSale(earlier);

        SalesScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(!screen.reading());
        QCOMPARE(refs(screen.shownSales()), shown);
        QCOMPARE(listState(&screen), ListStateView::State::list);
        QTEST(sumValue(&screen, "totalValue"), "today");
        // The picture is taken for one row only, as each row would write to the same file name.
        if (QTest::currentDataTag() == QLatin1String("cashier of the shop, no warehouses"))
            shots::save(screen, QStringLiteral("sales_cashier_no_warehouses_1024x700"));
        screen.setPeriod(QStringLiteral("month"));
        QTRY_VERIFY(!screen.reading());
        QTEST(sumValue(&screen, "totalValue"), "month");
        // A receipt of one of them opens from the list.
        QCOMPARE(rowsWith(&screen, "receipt").size(), cards(&screen)->model()->rowCount());
    }

    void whoSeesWhat_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("mayVoid");
        QTest::addColumn<QString>("action");
        // The roles differ in two independent ways: the void action depends on the owner's role or
        // the void_sale permission, the title bar's action on being a cashier or not.
        QTest::newRow("cashier") << UserRole::cashier << QStringList() << false << "Counter Sale";
        QTest::newRow("manager without void_sale") << UserRole::manager << QStringList() << false
                                                   << "Proforma Invoices";
        QTest::newRow("manager with void_sale") << UserRole::manager << QStringList{"void_sale"} << true
                                                << "Proforma Invoices";
    }
    void whoSeesWhat()
    {
        QFETCH(UserRole, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, mayVoid);
        Setup s(role, permissions);
        seedSales(s);
        SalesScreen screen(s.args());
        QTRY_VERIFY(!screen.reading());
        QCOMPARE(cards(&screen)->model()->rowCount(), 3);
        // The same three sales are listed for each role; only the void action may be missing,
        // while print stays on all three cards.
        QCOMPARE(rowsWith(&screen, "void").isEmpty(), !mayVoid);
        QCOMPARE(rowsWith(&screen, "print").size(), 3);
        QTEST(screen.findChild<QToolButton *>(QStringLiteral("titleBarAction"))->toolTip(), "action");
        // The staff name is for owners only.
        for (int row = 0; row < 3; ++row)
            QVERIFY(cards(&screen)->cardDelegate()->contentOf(cards(&screen)->model()->index(row, 0)).side.isEmpty());
    }

    void aVoidThroughTheListReversesEverything()
    {
        Setup s;
        // A split sale of 3 bags: 2,000 in cash, 1,000 on the customer's credit.
        Sale sold = sale(s.f.bizId, uuid(20), "2025-03-05T09:00:00.000", "split", 3000, "Rice 50kg",
                         QStringLiteral("Mama Chidi"));
        sold.items.first().qty = 3;
        sold.items.first().price = 1000;
        sold.customerId = salerows::kCustomer;
        sold.payments = {part("cash", 2000), part("credit", 1000)};
        // What goes with the sale is stated beside it and must agree with it: 2,000 received and
        // 1,000 owed make up the 3,000, and the 3 bags match the line's quantity. The void is
        // later checked against each of these.
        SaleRecording recording;
        recording.sale = sold;
        recording.received = 2000;
        recording.incomeDescription = QStringLiteral("Sale ") + sold.ref;
        recording.stock = {{salerows::kRice, 3}};
        recording.owed = 1000;
        s.f.db->recordSale(recording);
        // The shop starts with 10 bags, so 7 are left after the sale. The void must bring back
        // exactly 10.
        QCOMPARE(s.f.db->availableQtyAtLocation(salerows::kRice, salerows::kShop), 7);
        QCOMPARE(salerows::customerOwed(s.f, salerows::kCustomer), 1000.0);

        SalesScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(!screen.reading());
        QCOMPARE(rowsWith(&screen, "void"), QList<int>{0});

        // "Cancel" changes nothing.
        clickAction(&screen, 0, "void");
        ConfirmDialog *dialog = nullptr;
        // Looks the dialog up anew at each try and asks that it be visible, so that a dialog
        // already closed by "Cancel" is not taken for the one of the second click.
        QTRY_VERIFY((dialog = screen.findChild<ConfirmDialog *>()) && dialog->isVisible());
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Void"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // The first action must have ended before the next click, or two voids of one card could
        // overlap.
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(screen.shownSales().size(), 1);

        clickAction(&screen, 0, "void");
        QTRY_VERIFY((dialog = screen.findChild<ConfirmDialog *>()) && dialog->isVisible());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);

        QTRY_VERIFY(screen.shownSales().isEmpty());
        QCOMPARE(listState(&screen), ListStateView::State::empty);
        QCOMPARE(s.f.value(QStringLiteral("sales"), sold.id, QStringLiteral("voided")).toInt(), 1);
        // The income row has an id derived from the sale's id, so it can be found without
        // searching, and it is kept and marked as voided like the sale itself.
        QCOMPARE(s.f.value(QStringLiteral("income"), deriveRelatedId(sold.id), QStringLiteral("voided")).toInt(), 1);
        QCOMPARE(salerows::customerOwed(s.f, salerows::kCustomer), 0.0);
        QCOMPARE(s.f.db->availableQtyAtLocation(salerows::kRice, salerows::kShop), 10);
        // Exactly one entry: the confirmed void wrote it, and the cancelled one left no trace.
        QCOMPARE(salerows::auditCount(s.f, QStringLiteral("sale_void")), 1);
    }

    // A phone sold on two computers out of reach of the service: both
    // sales hold it, and its unit names the sale the service kept. Each
    // card says so and names the other sale, until one is voided (the
    // phone stays the kept sale's); a phone brought back and sold again
    // is no double.
    void aPhoneSoldTwiceIsMarkedUntilOneIsVoided()
    {
        Setup s;
        InventoryItem phone = stockrows::item(s.f.bizId, salerows::kPhone, QStringLiteral("iPhone 12"), 150000);
        phone.isSerialized = true;
        s.f.db->upsertInventoryItem(phone);
        for (const char *id : {"u-817", "u-900"})
            s.f.db->addDeviceUnit(salerows::phoneUnit(QString::fromLatin1(id)), std::nullopt, std::nullopt);
        // Stores a sale of one phone unit at the shop and returns it, so that its id and reference
        // can be used below. The reference is set by hand because the mark quotes it.
        const auto phoneSale = [&s](int n, const char *ref, const char *unit, const char *created) {
            Sale sold = salerows::sale(s.f.bizId, uuid(n),
                                       {salerows::unitLine(salerows::kPhone, QString::fromLatin1(unit), 300000, 150000)},
                                       PaymentMode::cash, created);
            sold.ref = QString::fromLatin1(ref);
            sold.locationId = salerows::kShop;
            s.f.db->addSale(sold);
            return sold;
        };
        const Sale here = phoneSale(30, "QV287338991QGYB", "u-817", "2025-03-05T09:00:00.000");
        const Sale kept = phoneSale(31, "QV287338950KEPT", "u-817", "2025-03-05T09:00:01.000");
        // Sold, brought back, sold again.
        const Sale first = phoneSale(32, "QV100", "u-900", "2025-03-05T08:00:00.000");
        const Sale again = phoneSale(33, "QV101", "u-900", "2025-03-05T08:30:00.000");
        // Says which sale each unit belongs to: the kept one for u-817, the later one for u-900.
        // Up to here both phones look alike, each held by two sales and naming the second.
        s.f.sql().exec(QStringLiteral("UPDATE device_units SET status = 'sold', sale_id = ? WHERE id = ?"),
                       {kept.id, QStringLiteral("u-817")});
        s.f.sql().exec(QStringLiteral("UPDATE device_units SET status = 'sold', sale_id = ? WHERE id = ?"),
                       {again.id, QStringLiteral("u-900")});
        // The return is what tells the two phones apart. At 08:10 it lies between the sales of
        // u-900 at 08:00 and 08:30 and ends the first of them, so the second is an ordinary
        // resale; u-817 has no such row.
        s.f.sql().exec(QStringLiteral("INSERT INTO device_returns (id, original_unit_id, original_sale_id, kind, "
                                      "created_at) VALUES ('ret-1', 'u-900', ?, 'refund', ?)"),
                       {first.id, QStringLiteral("2025-03-05T08:10:00.000")});

        // The rules: each of the two names the other; none else is marked.
        const QList<Sale> all{here, kept, first, again};
        const QHash<QString, DoubledSale> doubled = s.f.db->doubledSales(saleslist::saleUnits(all));
        // Two entries from four sales: the pair of u-817. The pair of u-900 adds none.
        QCOMPARE(doubled.size(), 2);
        QCOMPARE(saleslist::doubleSaleMark(here, doubled),
                 std::optional<QString>(QStringLiteral("⚠️ Possible double sale: phone …817 is also in sale "
                                                       "QV287338950KEPT. Void one if the customer paid only once.")));
        QCOMPARE(saleslist::doubleSaleMark(kept, doubled),
                 std::optional<QString>(QStringLiteral("⚠️ Possible double sale: phone …817 is also in sale "
                                                       "QV287338991QGYB. Void one if the customer paid only once.")));
        for (const Sale &sale : {first, again})
            QVERIFY(!saleslist::doubleSaleMark(sale, doubled));

        // The list and the day's book: both cards of the phone carry the mark.
        const auto markedIn = [](CardList *list, const QList<Sale> &shown) {
            QStringList refs;
            for (int row = 0; row < shown.size(); ++row) {
                const CardContent card = list->cardDelegate()->contentOf(list->model()->index(row, 0));
                for (const CardLine &line : card.below) {
                    if (line.text.startsWith(QStringLiteral("⚠️ Possible double sale")))
                        refs << shown.at(row).ref;
                }
            }
            refs.sort();
            return refs;
        };
        {
            // In a block of its own, so that the day book is gone before the sales screen is built
            // on the same data.
            DailySalesBookScreen book(s.args());
            book.resize(1024, 700);
            book.show();
            QVERIFY(QTest::qWaitForWindowExposed(&book));
            QTRY_VERIFY(!book.reading());
            QTRY_COMPARE(book.daySales().size(), 4);
            QCOMPARE(markedIn(book.findChild<CardList *>(), book.daySales()),
                     (QStringList{QStringLiteral("QV287338950KEPT"), QStringLiteral("QV287338991QGYB")}));
        }
        SalesScreen screen(s.args());
        const auto marked = [&] { return markedIn(cards(&screen), screen.shownSales()); };
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            screen.resize(size);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen));
            QTRY_VERIFY(!screen.reading());
            QTRY_COMPARE(screen.shownSales().size(), 4);
            QCOMPARE(marked(), (QStringList{QStringLiteral("QV287338950KEPT"), QStringLiteral("QV287338991QGYB")}));
            shots::save(screen, QStringLiteral("sales_list_double_sale_%1x%2").arg(size.width()).arg(size.height()));
        }

        // One voided: the other stands alone, unmarked, and the phone
        // stays sold with the sale the service kept.
        s.f.db->voidSale(here.id, s.f.ownerId, QStringLiteral("Owner"));
        // The void was written straight to the database and not through the screen's own action,
        // so the change has to be announced before the list can be expected to drop the sale.
        s.data->refreshChanged();
        QTRY_COMPARE(screen.shownSales().size(), 3);
        QTRY_VERIFY(marked().isEmpty());
        QCOMPARE(s.f.value(QStringLiteral("device_units"), QStringLiteral("u-817"), QStringLiteral("status")).toString(),
                 QStringLiteral("sold"));
        QCOMPARE(s.f.value(QStringLiteral("device_units"), QStringLiteral("u-817"), QStringLiteral("sale_id")).toString(),
                 kept.id);
    }

    void theReceiptOpensInThePreview()
    {
        Setup s;
        seedSales(s);
        SalesScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(!screen.reading());
        // Row 0 is the newest sale, number 2 at 09:30, hence the ₦10,000 in the title and its id
        // in the file name.
        clickAction(&screen, 0, "receipt");
        ReportPreviewPage *preview = nullptr;
        QTRY_VERIFY((preview = screen.findChild<ReportPreviewPage *>()) && preview->isVisible());
        QCOMPARE(preview->title(), QStringLiteral("Receipt — ₦10,000"));
        QCOMPARE(preview->fileName(), QStringLiteral("Tovra_Receipt_QV-") + uuid(2));
        QVERIFY(preview->text().contains(QStringLiteral("Ada Stores")));
        // The A4 receipt itself, not a page of text.
        QVERIFY(preview->text().contains(QStringLiteral("Thank you for your business!")));
        QCOMPARE(preview->pageCount(), 1);
        QTest::mouseClick(preview->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        // Waits until the receipt's action has ended, so that none is still running when the
        // screen on the stack is destroyed.
        QTRY_COMPARE(runningActions(), 0);
    }
};

// Supplies main() with the application object that initTestCase() gives its theme to. The moc file
// is included after it because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestSalesList)
#include "tst_sales_list.moc"
