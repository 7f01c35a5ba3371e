#include "core/providers/shared_value.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/confirm_dialog.h"
#include "features/inventory/stock_count_screen.h"
#include "features/screens.h"
#include "shared/models/audit_log_entry.h"
#include "stock_sheet_setup.h"

#include <QApplication>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace stocksheets;

namespace {

QLineEdit *countFieldOf(QWidget &screen, const QString &itemId)
{
    for (QLineEdit *field : screen.findChildren<QLineEdit *>(QStringLiteral("countField"))) {
        if (field->property("itemId").toString() == itemId && field->isVisible())
            return field;
    }
    return nullptr;
}

QPushButton *chipOf(QWidget &screen, const QString &locationId)
{
    for (QPushButton *chip : screen.findChildren<QPushButton *>(QStringLiteral("locationChip"))) {
        if (chip->property("locationId").toString() == locationId && chip->isVisible())
            return chip;
    }
    return nullptr;
}

QStringList auditOf(Setup &s, const QString &action)
{
    QStringList out;
    for (const AuditLogEntry &e : s.f.db->getAuditLog(s.f.bizId)) {
        if (e.action == action)
            out << e.detail.value_or(QString()) + QLatin1Char('@') + e.locationId.value_or(QString());
    }
    return out;
}

struct CountSetup : Setup
{
    CountSetup()
    {
        f.db->upsertInventoryItem(stockrows::item(f.bizId, QStringLiteral("item-beans"), QStringLiteral("Beans"), 50));
        f.db->upsertInventoryItem(stockrows::item(f.bizId, QStringLiteral("item-soap"), QStringLiteral("Soap"), 20));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-ra"), kRice, 5, kA));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-rb"), kRice, 4, kB));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-bb"), QStringLiteral("item-beans"), 2, kB));
        // The application works at branch A.
        data->activeLocationProvider().set(kA);
    }
};

// A long list: 300 more items, "Item 000" to "Item 299", none held at A.
struct LongCountSetup : CountSetup
{
    LongCountSetup()
    {
        for (int i = 0; i < 300; ++i)
            f.db->upsertInventoryItem(stockrows::item(f.bizId, idOf(i), QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0'))));
    }
    static QString idOf(int i) { return QStringLiteral("item-%1").arg(i, 3, 10, QLatin1Char('0')); }
};

// The count fields alive (made and not deleted yet).
int fieldsMade(QWidget &screen)
{
    return int(screen.findChildren<QLineEdit *>(QStringLiteral("countField")).size());
}

// The item whose count has the keyboard.
QString focusedItem()
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->objectName() == QLatin1String("countField") ? focus->property("itemId").toString() : QString();
}

// Whether the whole of the widget shows in the list's viewport.
bool inView(QWidget &screen, QWidget *widget)
{
    auto *list = screen.findChild<QScrollArea *>(QStringLiteral("countList"));
    const QRect shown(widget->mapTo(list->viewport(), QPoint(0, 0)), widget->size());
    return list->viewport()->rect().contains(shown);
}

} // namespace

class TestStockCount : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { styleScreens(); }
    void cleanup() { QTRY_COMPARE(runningActions(), 0); }

    // Counting branch B while the application is scoped to A: B's own
    // figures, every typed count submitted (also one the search hides),
    // the corrections and the summary written, the accuracy reported.
    void countAnotherBranch()
    {
        CountSetup s;
        StockCountScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.selectedLocation(), std::optional<QString>(kA));
        QVERIFY(!countFieldOf(screen, kPhone)); // serialized: counted elsewhere
        QTest::mouseClick(chipOf(screen, kB), Qt::LeftButton);
        QTRY_VERIFY(countFieldOf(screen, kRice)); // the rows of B
        QCOMPARE(screen.systemFigure(kRice), 4);
        QCOMPARE(screen.systemFigure(QStringLiteral("item-beans")), 2);
        auto *submit = screen.findChild<AppButton *>(QStringLiteral("countSubmit"));
        QVERIFY(submit->isVisible());
        QVERIFY(!submit->isEnabledByCaller());

        QTest::keyClicks(countFieldOf(screen, kRice), QStringLiteral("4"));
        QTest::keyClicks(countFieldOf(screen, QStringLiteral("item-beans")), QStringLiteral("1"));
        QTest::keyClicks(countFieldOf(screen, QStringLiteral("item-soap")), QStringLiteral("3"));
        QVERIFY(submit->isEnabledByCaller());
        QStringList verdicts;
        for (QLabel *l : screen.findChildren<QLabel *>(QStringLiteral("countVerdict"))) {
            if (l->isVisible())
                verdicts << l->text();
        }
        verdicts.sort();
        QCOMPARE(verdicts, (QStringList{QStringLiteral("+3 extra"), QStringLiteral("1 missing"), QStringLiteral("Matches")}));
        shots::take(screen, QStringLiteral("stock_count"));
        screen.resize(1280, 800);

        // The search hides two of them; their counts stay and go too.
        QTest::keyClicks(screen.findChild<QLineEdit *>(QStringLiteral("countSearch")), QStringLiteral("ric"));
        QVERIFY(!countFieldOf(screen, QStringLiteral("item-beans")));
        QTest::mouseClick(submit, Qt::LeftButton);
        auto *confirm = waitFor<ConfirmDialog>(screen);
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("3 items counted — 1 matched, 2 will be corrected to match what you counted."));
        SharedList &items = s.data->scopedInventoryProvider();
        QSignalSpy itemsTold(&items, &SharedValue::changed);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        ConfirmDialog *result = nullptr;
        QTRY_VERIFY((result = screen.findChild<ConfirmDialog *>(QStringLiteral("countCompleteDialog"))) && result->isOpen());
        QCOMPARE(result->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("1 of 3 items matched — 33% accurate this count."));
        // One row per item, once the items the count wrote have been read
        // again and their rows shown anew.
        QTRY_VERIFY(!itemsTold.isEmpty() && items.status() == LoadStatus::loaded && !items.isStale());
        int riceRows = 0;
        for (QFrame *row : screen.findChildren<QFrame *>(QStringLiteral("countRow")))
            riceRows += row->isVisible() ? 1 : 0;
        QCOMPARE(riceRows, 1);
        shots::take(screen, QStringLiteral("stock_count_done"));
        QTest::mouseClick(result->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);

        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, kB), 4);
        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, kA), 5);
        QCOMPARE(s.f.db->availableQtyAtLocation(QStringLiteral("item-beans"), kB), 1);
        QCOMPARE(s.f.db->availableQtyAtLocation(QStringLiteral("item-soap"), kB), 3);
        QStringList corrections = auditOf(s, QStringLiteral("stock_count_correction"));
        corrections.sort();
        QCOMPARE(corrections, (QStringList{QStringLiteral("Stock count: 0 → 3@loc-b"), QStringLiteral("Stock count: 2 → 1@loc-b")}));
        QCOMPARE(auditOf(s, QStringLiteral("stock_count")),
                 QStringList{QStringLiteral("3 item(s) counted, 2 variance(s) corrected@loc-b")});
        QVERIFY(screen.counts().isEmpty() || std::all_of(screen.counts().cbegin(), screen.counts().cend(),
                                                         [](const QString &t) { return t.isEmpty(); }));
        QCOMPARE(screen.systemFigure(QStringLiteral("item-beans")), 1);
    }

    // A count that cannot be written: an error, nothing half written, the
    // typed counts kept and the screen usable.
    void failedCountKeepsTheCounts()
    {
        CountSetup s;
        StockCountScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::keyClicks(countFieldOf(screen, kRice), QStringLiteral("2"));
        s.f.sql().exec(QStringLiteral("CREATE TRIGGER no_counts BEFORE INSERT ON audit_log WHEN NEW.action = 'stock_count' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        auto *submit = screen.findChild<AppButton *>(QStringLiteral("countSubmit"));
        QTest::mouseClick(submit, Qt::LeftButton);
        auto *confirm = waitFor<ConfirmDialog>(screen);
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(ToastHost::forWindow(&screen)->currentMessage(), QStringLiteral("Failed."));
        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, kA), 5); // the correction rolled back with the summary
        QCOMPARE(countFieldOf(screen, kRice)->text(), QStringLiteral("2"));
        QVERIFY(submit->isEnabledByCaller());
        QCOMPARE(submit->text(), QStringLiteral("Submit Count"));
    }

    // Several branches and none in scope: the branch is asked for before
    // any row shows a figure; its chip brings that branch's rows.
    void asksForTheBranchFirst()
    {
        CountSetup s;
        s.data->activeLocationProvider().set(std::nullopt);
        StockCountScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(!screen.selectedLocation());
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("countChooseBranch"))->isVisible());
        QVERIFY(!countFieldOf(screen, kRice));
        QVERIFY(!screen.findChild<AppButton *>(QStringLiteral("countSubmit"))->isVisible());
        shots::take(screen, QStringLiteral("stock_count_choose_branch"));
        QTest::mouseClick(chipOf(screen, kB), Qt::LeftButton);
        QTRY_VERIFY(countFieldOf(screen, kRice));
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("countChooseBranch"))->isVisible());
        QCOMPARE(screen.systemFigure(kRice), 4);
    }

    // A long list makes the rows in and near the view only, however far it
    // is scrolled; a count typed stays with its item when its row goes and
    // comes back, through a search, and every typed count is submitted.
    void aLongListMakesTheRowsInView()
    {
        LongCountSetup s;
        StockCountScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(countFieldOf(screen, LongCountSetup::idOf(0)));
        QVERIFY2(fieldsMade(screen) < 40, qPrintable(QString::number(fieldsMade(screen))));
        QTest::keyClicks(countFieldOf(screen, LongCountSetup::idOf(0)), QStringLiteral("7"));

        // To the end, a screen at a time.
        QScrollBar *bar = screen.findChild<QScrollArea *>(QStringLiteral("countList"))->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        while (bar->value() < bar->maximum())
            bar->setValue(bar->value() + bar->pageStep());
        QLineEdit *last = nullptr;
        QTRY_VERIFY((last = countFieldOf(screen, LongCountSetup::idOf(299))));
        QVERIFY(inView(screen, last));
        QTest::keyClicks(last, QStringLiteral("3"));
        QTRY_VERIFY2(fieldsMade(screen) < 60, qPrintable(QString::number(fieldsMade(screen))));
        shots::take(screen, QStringLiteral("stock_count_long_end"));
        screen.resize(1024, 700);

        // Back at the top the first row is made again with its count.
        bar->setValue(0);
        QLineEdit *first = nullptr;
        QTRY_VERIFY((first = countFieldOf(screen, LongCountSetup::idOf(0))));
        QCOMPARE(first->text(), QStringLiteral("7"));
        auto *verdict = first->parentWidget()->findChild<QLabel *>(QStringLiteral("countVerdict"));
        QCOMPARE(verdict->text(), QStringLiteral("+7 extra"));
        QVERIFY(verdict->isVisible());
        // The row has the room its three lines need.
        QVERIFY(first->parentWidget()->minimumSizeHint().height() <= first->parentWidget()->height());

        // A search shows the last rows with their count; cleared, the first.
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("countSearch"));
        QTest::keyClicks(search, QStringLiteral("item 29"));
        QTRY_VERIFY(countFieldOf(screen, LongCountSetup::idOf(299)));
        QCOMPARE(countFieldOf(screen, LongCountSetup::idOf(299))->text(), QStringLiteral("3"));
        QVERIFY(!countFieldOf(screen, LongCountSetup::idOf(0)));
        search->clear();
        QTRY_VERIFY(countFieldOf(screen, LongCountSetup::idOf(0)));
        QCOMPARE(countFieldOf(screen, LongCountSetup::idOf(0))->text(), QStringLiteral("7"));

        // Both counts go, the one whose row is not made too.
        QVERIFY(!countFieldOf(screen, LongCountSetup::idOf(299)));
        QTest::mouseClick(screen.findChild<AppButton *>(QStringLiteral("countSubmit")), Qt::LeftButton);
        auto *confirm = waitFor<ConfirmDialog>(screen);
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("2 items counted — 0 matched, 2 will be corrected to match what you counted."));
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        ConfirmDialog *result = nullptr;
        QTRY_VERIFY((result = screen.findChild<ConfirmDialog *>(QStringLiteral("countCompleteDialog"))) && result->isOpen());
        QTest::mouseClick(result->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(s.f.db->availableQtyAtLocation(LongCountSetup::idOf(0), kA), 7);
        QCOMPARE(s.f.db->availableQtyAtLocation(LongCountSetup::idOf(299), kA), 3);
        QCOMPARE(countFieldOf(screen, LongCountSetup::idOf(0))->text(), QString());
    }

    // The keyboard goes from the search to the first count, then Tab and
    // Enter from count to count down the list, each made and scrolled into
    // view; Shift+Tab goes back; Tab from the last count reaches the button
    // (and Shift+Tab from it the last count) and Shift+Tab from the first
    // the search.
    void theKeyboardGoesFromCountToCount()
    {
        LongCountSetup s;
        StockCountScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QApplication::setActiveWindow(&screen);
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("countSearch"));
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClick(search, Qt::Key_Tab);
        QTRY_COMPARE(focusedItem(), QStringLiteral("item-beans")); // "Beans" sorts first
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focusedItem(), LongCountSetup::idOf(0));
        for (int i = 0; i < 40; ++i) {
            QTest::keyClicks(QApplication::focusWidget(), QString::number(i % 10));
            QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Tab : Qt::Key_Return);
            QCOMPARE(focusedItem(), LongCountSetup::idOf(i + 1));
            QVERIFY2(inView(screen, QApplication::focusWidget()), qPrintable(QString::number(i)));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedItem(), LongCountSetup::idOf(39));
        QCOMPARE(static_cast<QLineEdit *>(QApplication::focusWidget())->text(), QStringLiteral("9"));
        QCOMPARE(screen.counts().value(QStringLiteral("item-beans")), QStringLiteral("2"));
        QCOMPARE(screen.counts().value(LongCountSetup::idOf(25)), QStringLiteral("5"));
        QTRY_VERIFY2(fieldsMade(screen) < 60, qPrintable(QString::number(fieldsMade(screen))));

        // The ends of a short list.
        QTest::keyClicks(search, QStringLiteral("Item 00"));
        QTRY_VERIFY(!countFieldOf(screen, QStringLiteral("item-beans")));
        QVERIFY(screen.rowOf(LongCountSetup::idOf(9)));
        countFieldOf(screen, LongCountSetup::idOf(9))->setFocus();
        QTRY_COMPARE(focusedItem(), LongCountSetup::idOf(9));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen.findChild<AppButton *>(QStringLiteral("countSubmit"))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedItem(), LongCountSetup::idOf(9));
        QVERIFY(countFieldOf(screen, LongCountSetup::idOf(0))); // a new search starts at the top
        countFieldOf(screen, LongCountSetup::idOf(0))->setFocus();
        QTRY_COMPARE(focusedItem(), LongCountSetup::idOf(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
    }

    // No branch at all: the empty state and no submit button.
    void noBranchToCount()
    {
        Setup s;
        s.f.sql().exec(QStringLiteral("UPDATE locations SET type = 'warehouse' WHERE 1"));
        s.data->refreshAll();
        StockCountScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(!screen.selectedLocation());
        QVERIFY(!screen.findChild<AppButton *>(QStringLiteral("countSubmit"))->isVisible());
        bool shown = false;
        for (QLabel *l : screen.findChildren<QLabel *>(QStringLiteral("emptyTitle")))
            shown = shown || (l->isVisible() && l->text() == QStringLiteral("No location to count"));
        QVERIFY(shown);
    }
};

QTEST_MAIN(TestStockCount)
#include "tst_stock_count.moc"
