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
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        ConfirmDialog *result = nullptr;
        QTRY_VERIFY((result = screen.findChild<ConfirmDialog *>(QStringLiteral("countCompleteDialog"))) && result->isOpen());
        QCOMPARE(result->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("1 of 3 items matched — 33% accurate this count."));
        // One row per item, however many lists reloaded after the count.
        QTest::qWait(50);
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
