/*
 * Checks the day book: first the rules that turn a list of sales into takings lines and row texts,
 * then the screen that shows one day of them. The rule tests build their sales in memory, while
 * the screen tests write them to a fixture database, open the screen on it and look its parts up
 * by object name or type. The screen reads its sales in the background, so a test waits for the
 * read to end, or for the expected state to appear, before it compares the sales. The clock is
 * fixed to the evening of 5 March 2025 before each test, and that decides which day the screen
 * opens on.
 */
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/sales/day_book_rules.h"
#include "features/sales/day_book_screen.h"
#include "features/sales/sales_list_rules.h"
#include "sales_screen_setup.h"
#include "core/widgets/card_list.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/list_state_view.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace salesscreens;

namespace {

// Pads n with zeros to 12 decimal digits, so 3 ends in "000000000003". For n below 10 the last
// character is n itself, which the order check further down relies on.
QString uuid(int n)
{
    return QStringLiteral("da1e0000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Copies each line into a pair, which has the equality that the test macros need. The order is
// kept, so a comparison also fails when the right lines come in the wrong order.
QList<std::pair<QString, double>> pairs(const QList<daybook::TakingsLine> &lines)
{
    QList<std::pair<QString, double>> out;
    for (const daybook::TakingsLine &line : lines)
        out << std::pair{line.label, line.amount};
    return out;
}

// The amount labels share one object name and are told apart by their accessible name, which is
// the line's label. Hidden labels are passed over. With no match the result is a null string, so a
// polling comparison can simply go on trying until the label is laid out.
QString takingsShown(QWidget *screen, const QString &label)
{
    for (QLabel *l : screen->findChildren<QLabel *>(QStringLiteral("takingsAmount"))) {
        if (l->accessibleName() == label && l->isVisible())
            return l->text();
    }
    return QString();
}

// Gives null when the screen has no such list; the callers use the result without checking it.
CardList *dayList(QWidget *screen)
{
    return screen->findChild<CardList *>(QStringLiteral("dayBookList"));
}

} // namespace

class TestDayBook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }
    // Runs before each test function and each data row, so the opening day does not depend on the
    // date of the machine. cleanup() takes the fixed clock away again, also after a failed test.
    void init() { fixClock(at("2025-03-05T20:00:00.000")); }
    void cleanup() { setClockForTesting(nullptr); }

    // Each row expects the complete list of lines, so it also pins their order and which modes are
    // left out when nothing was taken.
    void takings_data()
    {
        QTest::addColumn<QList<Sale>>("sales");
        QTest::addColumn<QList<std::pair<QString, double>>>("lines");
        const QString biz = QStringLiteral("biz");
        const char *when = "2025-03-05T09:00:00.000";
        // The parts add up to the total here: 4,000 + 3,000 + 3,000 = 10,000. Each part counts
        // under its own mode, and Cash Sales is still listed with 0.
        Sale split = sale(biz, uuid(1), when, "split", 10000, "Phone");
        split.payments = {part("pos", 4000), part("transfer", 3000), part("credit", 3000)};
        QTest::newRow("a split over three modes")
            << QList<Sale>{split}
            << QList<std::pair<QString, double>>{{"Cash Sales", 0}, {"POS Sales", 4000}, {"Transfer Sales", 3000},
                                                 {"Credit Sales", 3000}, {"Total for the Day", 10000}};
        // The type "voucher" is none of the listed modes and counts as cash: 1,500 + 200 = 1,700.
        // With the 500 on credit the day comes to 2,200. POS and transfer have no line because
        // nothing was taken that way.
        QTest::newRow("cash and credit only")
            << QList<Sale>{sale(biz, uuid(2), when, "cash", 1500, "Rice"), sale(biz, uuid(3), when, "credit", 500, "Soap"),
                           sale(biz, uuid(4), when, "voucher", 200, "Odd")}
            << QList<std::pair<QString, double>>{{"Cash Sales", 1700}, {"Credit Sales", 500},
                                                 {"Total for the Day", 2200}};
        // The parts come to 2,000 + 1,000 = 3,000, although the sale says 10,000. The total for
        // the day is the sum of the lines and not of the sale totals, so it is 3,000.
        Sale shortSplit = sale(biz, uuid(5), when, "split", 10000, "Phone");
        shortSplit.payments = {part("cash", 2000), part("credit", 1000)};
        QTest::newRow("a split short of its total counts its parts")
            << QList<Sale>{shortSplit}
            << QList<std::pair<QString, double>>{{"Cash Sales", 2000}, {"Credit Sales", 1000},
                                                 {"Total for the Day", 3000}};
        // Cash and credit keep their lines at 0, whereas the transfer line is absent.
        QTest::newRow("no cash still shows Cash Sales")
            << QList<Sale>{sale(biz, uuid(6), when, "pos", 800, "Oil")}
            << QList<std::pair<QString, double>>{{"Cash Sales", 0}, {"POS Sales", 800}, {"Credit Sales", 0},
                                                 {"Total for the Day", 800}};
    }
    void takings()
    {
        QFETCH(QList<Sale>, sales);
        // Compares with the "lines" column of the current data row.
        QTEST(pairs(daybook::takings(sales)), "lines");
    }

    void rowTexts()
    {
        Sale s = sale(QStringLiteral("biz"), uuid(1), "2025-03-05T09:00:00.000", "cash", 100, "Rice");
        // The second item is a copy of the first with another name and quantity, which spares the
        // test from filling in the other fields.
        s.items << s.items.first();
        s.items.last().name = QStringLiteral("Soap");
        s.items.last().qty = 2;
        QCOMPARE(daybook::itemsSummary(s), QStringLiteral("Rice ×1, Soap ×2"));
        s.items << s.items.first();
        // Two items are spelled out in full; a third one only adds the ellipsis.
        QCOMPARE(daybook::itemsSummary(s), QStringLiteral("Rice ×1, Soap ×2…"));
        QCOMPARE(daybook::customerLabel(s), QStringLiteral("Walk-in"));
        QCOMPARE(daybook::emptyMessage(QDate(2025, 3, 5)), QStringLiteral("No sales were recorded on 5 Mar 2025."));
        // The earliest day is three years back plus one day: from 5 March 2025 to 6 March 2022.
        QCOMPARE(daybook::earliestDay(QDate(2025, 3, 5)), QDate(2022, 3, 6));
    }

    // The sales are added out of order and at the edges of the day. The one at 23:59:59.999
    // belongs to 4 March, the one at 00:00:00.000 to 5 March, so a boundary that is off by a
    // millisecond changes the result.
    void theDayIsOneCalendarDayEarliestFirst()
    {
        Setup s;
        const QString biz = s.f.bizId;
        s.f.db->addSale(sale(biz, uuid(1), "2025-03-04T23:59:59.999", "cash", 100, "Late"));
        s.f.db->addSale(sale(biz, uuid(2), "2025-03-05T18:00:00.000", "credit", 2500, "Soap", QStringLiteral("Ada")));
        s.f.db->addSale(sale(biz, uuid(3), "2025-03-05T00:00:00.000", "cash", 1000, "Rice 50kg"));
        Sale split = sale(biz, uuid(4), "2025-03-05T12:00:00.000", "split", 10000, "Phone");
        split.payments = {part("pos", 4000), part("transfer", 3000), part("credit", 3000)};
        s.f.db->addSale(split);
        s.f.db->addSale(sale(biz, uuid(5), "2025-03-05T13:00:00.000", "cash", 999, "Voided"));
        // A voided sale must be missing from both the list and the takings; its odd amount of 999
        // would show up in the cash line.
        s.f.db->voidSale(uuid(5), QStringLiteral("u-1"), QStringLiteral("Bola"));

        DailySalesBookScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.day(), QDate(2025, 3, 5));
        QTRY_VERIFY(!screen.reading());
        QStringList order;
        for (const Sale &sale : screen.daySales())
            order << sale.id.right(1);
        // By time of day: midnight (3), noon (4), 18:00 (2).
        QCOMPARE(order, (QStringList{"3", "4", "2"}));
        QVERIFY(screen.findChild<QToolButton *>(QStringLiteral("dayChip"))->text().contains("5 Mar 2025"));
        QCOMPARE(takingsShown(&screen, "Cash Sales"), QStringLiteral("₦1,000"));
        QCOMPARE(takingsShown(&screen, "POS Sales"), QStringLiteral("₦4,000"));
        QCOMPARE(takingsShown(&screen, "Transfer Sales"), QStringLiteral("₦3,000"));
        // The credit line joins the whole credit sale and the credit part of the split: 2,500 +
        // 3,000 = 5,500. The total is then 1,000 + 4,000 + 3,000 + 5,500 = 13,500.
        QCOMPARE(takingsShown(&screen, "Credit Sales"), QStringLiteral("₦5,500"));
        QCOMPARE(takingsShown(&screen, "Total for the Day"), QStringLiteral("₦13,500"));
        QCOMPARE(dayList(&screen)->model()->rowCount(), 3);
        // Row 1 is the split sale at noon, which was recorded without a customer; the card's
        // second text line holds the customer label.
        QCOMPARE(dayList(&screen)->cardDelegate()->contentOf(dayList(&screen)->model()->index(1, 0)).lines.at(1).text,
                 QStringLiteral("Walk-in"));
        shots::save(screen, QStringLiteral("day_book_1280x800"));

        screen.setDay(QDate(2025, 3, 4));
        QTRY_VERIFY(!screen.reading());
        QCOMPARE(screen.daySales().size(), 1);
        // The takings card follows the sales' cards, laid out on a later
        // turn of the event loop when the machine is busy.
        QTRY_COMPARE(takingsShown(&screen, "Cash Sales"), QStringLiteral("₦100"));

        // No sale was recorded on this day, so the read succeeds with nothing in it and the empty
        // state has to appear.
        screen.setDay(QDate(2025, 3, 3));
        QTRY_VERIFY(!screen.reading());
        QTRY_VERIFY(screen.findChild<EmptyState *>(QStringLiteral("dayBookEmpty"))->isVisible());
        shots::save(screen, QStringLiteral("day_book_empty_1280x800"));
        screen.resize(1024, 700);
        // Lets the new size reach the layout before the picture is saved.
        QCoreApplication::processEvents();
        shots::save(screen, QStringLiteral("day_book_empty_1024x700"));
        screen.setDay(QDate(2025, 3, 5));
        QTRY_VERIFY(!screen.reading());
        shots::save(screen, QStringLiteral("day_book_1024x700"));

        // A sale recorded elsewhere shows after the refresh step.
        s.f.db->addSale(sale(biz, uuid(6), "2025-03-05T19:00:00.000", "cash", 500, "More"));
        s.data->refreshAll();
        QTRY_COMPARE(screen.daySales().size(), 4);
        QCOMPARE(dayList(&screen)->model()->rowCount(), 4);
    }

    // A day that cannot be read says so, with "Try again", never "No sales
    // recorded"; the retry reads it again.
    void aFailedReadShowsTheFailedState()
    {
        Setup s;
        s.f.db->addSale(sale(s.f.bizId, uuid(1), "2025-03-05T09:00:00.000", "cash", 100, "Rice"));
        // With the table renamed, the read fails inside SQLite with "no such table", while the
        // rows stay intact for the retry.
        s.f.sql().exec(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
        DailySalesBookScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *state = screen.findChild<ListStateView *>();
        QTRY_COMPARE(state->state(), ListStateView::State::failed);
        QVERIFY2(state->failure().contains(QStringLiteral("no such table")), qPrintable(state->failure()));
        QVERIFY(!screen.findChild<EmptyState *>(QStringLiteral("dayBookEmpty"))->isVisible());
        QCoreApplication::processEvents();
        shots::save(screen, QStringLiteral("day_book_failed_1024x700"));
        screen.resize(1280, 800);
        QCoreApplication::processEvents();
        shots::save(screen, QStringLiteral("day_book_failed_1280x800"));

        // The table has to be back before the click, because the click starts the new read.
        s.f.sql().exec(QStringLiteral("ALTER TABLE sales_away RENAME TO sales"));
        QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("listRetry")), Qt::LeftButton);
        QTRY_COMPARE(state->state(), ListStateView::State::list);
        QCOMPARE(screen.daySales().size(), 1);
        QCOMPARE(dayList(&screen)->model()->rowCount(), 1);
    }

    // Only the day asked for last is shown, whatever order the reads come
    // back in; until the first read is back the book says "Loading…".
    void aLaterReadWins()
    {
        Setup s;
        const QString biz = s.f.bizId;
        s.f.db->addSale(sale(biz, uuid(1), "2025-03-03T09:00:00.000", "cash", 100, "Monday"));
        s.f.db->addSale(sale(biz, uuid(2), "2025-03-04T09:00:00.000", "pos", 200, "Tuesday"));
        s.f.db->addSale(sale(biz, uuid(3), "2025-03-05T09:00:00.000", "credit", 300, "Today"));
        s.f.db->addSale(sale(biz, uuid(4), "2025-03-05T10:00:00.000", "cash", 400, "Today too"));
        DailySalesBookScreen screen(s.args());
        // A read that the worker finished before the screen waited for it
        // shows its cards at once; otherwise "Loading…".
        QCOMPARE(screen.findChild<ListStateView *>()->state(),
                 screen.reading() ? ListStateView::State::loading : ListStateView::State::list);
        // The three requests are made without returning to the event loop, so their reads can
        // overlap. The last one asks for the middle day, so a screen that kept the first request
        // or the newest date would fail.
        screen.setDay(QDate(2025, 3, 3));
        screen.setDay(QDate(2025, 3, 5));
        screen.setDay(QDate(2025, 3, 4));
        QTRY_VERIFY(!screen.reading());
        QTest::qWait(50); // any earlier read still on its way has come back
        QCOMPARE(screen.daySales().size(), 1);
        // 3 March also has exactly one sale, so the count alone would not tell the two days apart;
        // the id does.
        QCOMPARE(screen.daySales().first().id, uuid(2));
        QCOMPARE(dayList(&screen)->model()->rowCount(), 1);
        QCOMPARE(screen.findChild<ListStateView *>()->state(), ListStateView::State::list);
    }
};

QTEST_MAIN(TestDayBook)
#include "tst_day_book.moc"
