#include "core/providers/cart.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/tovra_toast.h"
#include "features/profile/sync_card.h"
#include "features/restaurant/kitchen_tab.h"
#include "features/restaurant/table_orders_tab.h"
#include "features/restaurant/table_qr_sheet.h"
#include "features/sales/quick_sale_sheet.h"
#include "restaurant_setup.h"
#include "support/app_database_test_access.h"
#include "support/screen_shots.h"
#include "support/wait_task.h"
#include "support/wheel.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace restaurantsetup;

namespace {

const QString kTabs = QStringLiteral("/api/restaurant/tabs/");

QJsonObject orderItem(const QString &id, const QString &name, qint64 qty, double price)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("qty"), qty},
            {QStringLiteral("price"), price},
            {QStringLiteral("is_service"), false}};
}

QJsonObject orderRound(const QString &id, const QString &status, const QJsonArray &items,
                       const QString &customer = {})
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("items"), items},
            {QStringLiteral("customer_name"), customer},
            {QStringLiteral("note"), QString()},
            {QStringLiteral("status"), status},
            {QStringLiteral("rejection_reason"), QString()},
            {QStringLiteral("created_at"), QStringLiteral("2025-03-05T19:00:00.000")}};
}

// Table 5: two plates of Jollof at 1000, then two more at 1200 and a
// Chapman; table 9: a round awaiting an answer.
void seedTabs(FakeService &service)
{
    const QJsonObject five{
        {QStringLiteral("id"), QStringLiteral("tab-5")},
        {QStringLiteral("table_number"), QStringLiteral("5")},
        {QStringLiteral("status"), QStringLiteral("open")},
        {QStringLiteral("opened_at"), QStringLiteral("2025-03-05T18:30:00.000")},
        {QStringLiteral("rounds"),
         QJsonArray{orderRound(QStringLiteral("r-1"), QStringLiteral("accepted"),
                               QJsonArray{orderItem(kJollof, QStringLiteral("Jollof Rice"), 2, 1000)}),
                    orderRound(QStringLiteral("r-2"), QStringLiteral("accepted"),
                               QJsonArray{orderItem(kJollof, QStringLiteral("Jollof Rice"), 2, 1200),
                                          orderItem(kChapman, QStringLiteral("Chapman"), 1, 800)})}}};
    const QJsonObject nine{
        {QStringLiteral("id"), QStringLiteral("tab-9")},
        {QStringLiteral("table_number"), QStringLiteral("9")},
        {QStringLiteral("status"), QStringLiteral("open")},
        {QStringLiteral("opened_at"), QStringLiteral("2025-03-05T18:45:00.000")},
        {QStringLiteral("rounds"),
         QJsonArray{orderRound(QStringLiteral("r-3"), QStringLiteral("pending"),
                               QJsonArray{orderItem(kJollof, QStringLiteral("Jollof Rice"), 1, 1000)},
                               QStringLiteral("Amaka"))}}};
    service.setCollection(kTabs, {five, nine});
}

TableTabCard *cardOf(TableOrdersTab &tab, const QString &tabId)
{
    for (TableTabCard *card : tab.cards()) {
        if (card->tab().id == tabId)
            return card;
    }
    return nullptr;
}

// Checks out table `tabId` of `tab` in cash and closes "Sale Recorded".
void checkOutInCash(QWidget &window, TableOrdersTab &tab, const QString &tabId)
{
    QTest::mouseClick(cardOf(tab, tabId)->findChild<AppButton *>(QStringLiteral("tableCheckout")), Qt::LeftButton);
    QuickSaleSheet *sale = nullptr;
    QTRY_VERIFY((sale = window.findChild<QuickSaleSheet *>()) && sale->isOpen());
    QTest::mouseClick(sale->findChild<QWidget *>(QStringLiteral("payCashButton")), Qt::LeftButton);
    QWidget *done = nullptr;
    QTRY_VERIFY((done = window.findChild<QWidget *>(QStringLiteral("saleDone"))) && done->isVisible());
    QTest::mouseClick(done, Qt::LeftButton);
    QTRY_COMPARE(runningActions(), 0);
}

QString roundStatus(FakeService &service, const QString &tabId, int index)
{
    for (const QJsonObject &tab : service.collection(kTabs)) {
        if (tab.value(QStringLiteral("id")).toString() == tabId)
            return tab.value(QStringLiteral("rounds")).toArray().at(index).toObject().value(QStringLiteral("status")).toString();
    }
    return {};
}

QString zbarDecode(const QImage &image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(file))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<zbarimg did not finish>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class TestTableOrders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        theme::apply(*qApp);
    }

    // The open tabs with their rounds; accepting and rejecting a round.
    void answerRounds()
    {
        Restaurant r;
        seedTabs(r.f.fake);
        auto *tab = new TableOrdersTab(r.args());
        Holder window(tab, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(tab->cards().size(), 2);
        TableTabCard *nine = cardOf(*tab, QStringLiteral("tab-9"));
        QVERIFY(nine);
        shots::take(window, QStringLiteral("restaurant_orders_tab"));

        // Reject, cancelled: nothing is sent.
        QTest::mouseClick(nine->findChild<AppButton *>(QStringLiteral("rejectRound")), Qt::LeftButton);
        RejectReasonDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<RejectReasonDialog *>()) && dialog->isOpen());
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("rejectCancel")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(!nine->isBusy());
        QCOMPARE(r.f.fake.requestsTo(QStringLiteral("/api/restaurant/order-rounds/r-3/reject/")).size(), 0);

        // Accept: the round goes on the bill once the list comes back.
        QTest::mouseClick(nine->findChild<AppButton *>(QStringLiteral("acceptRound")), Qt::LeftButton);
        QTRY_COMPARE(roundStatus(r.f.fake, QStringLiteral("tab-9"), 0), QStringLiteral("accepted"));
        QTRY_COMPARE(cardOf(*tab, QStringLiteral("tab-9"))->tab().acceptedRounds().size(), 1);
        QTRY_COMPARE(runningActions(), 0);

        // A refused answer says what to do.
        r.f.fake.setCollection(kTabs, r.f.fake.collection(kTabs) << QJsonObject{
                                          {QStringLiteral("id"), QStringLiteral("tab-2")},
                                          {QStringLiteral("table_number"), QStringLiteral("2")},
                                          {QStringLiteral("status"), QStringLiteral("open")},
                                          {QStringLiteral("opened_at"), QStringLiteral("2025-03-05T18:45:00.000")},
                                          {QStringLiteral("rounds"),
                                           QJsonArray{orderRound(QStringLiteral("r-7"), QStringLiteral("pending"),
                                                                 QJsonArray{orderItem(kChapman, QStringLiteral("Chapman"), 2, 800)})}}});
        tab->reload();
        QTRY_VERIFY(cardOf(*tab, QStringLiteral("tab-2")));
        TableTabCard *two = cardOf(*tab, QStringLiteral("tab-2"));
        FakeService::Reply down;
        down.status = 503;
        r.f.fake.scriptReply(QStringLiteral("/api/restaurant/order-rounds/r-7/reject/"), down);
        QTest::mouseClick(two->findChild<AppButton *>(QStringLiteral("rejectRound")), Qt::LeftButton);
        QTRY_VERIFY((dialog = window.findChild<RejectReasonDialog *>()) && dialog->isOpen());
        QTest::keyClicks(dialog->field(), QStringLiteral("  Sold out  "));
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("rejectConfirm")), Qt::LeftButton);
        QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(), tableorders::kCallFailed);
        QTRY_VERIFY(!two->isBusy());
        QCOMPARE(roundStatus(r.f.fake, QStringLiteral("tab-2"), 0), QStringLiteral("pending"));
        // Again, taken: the trimmed reason reaches the service.
        QTest::mouseClick(two->findChild<AppButton *>(QStringLiteral("rejectRound")), Qt::LeftButton);
        QTRY_VERIFY((dialog = window.findChild<RejectReasonDialog *>()) && dialog->isOpen());
        QTest::keyClicks(dialog->field(), QStringLiteral("Sold out "));
        QTest::mouseClick(dialog->findChild<AppButton *>(QStringLiteral("rejectConfirm")), Qt::LeftButton);
        QTRY_COMPARE(roundStatus(r.f.fake, QStringLiteral("tab-2"), 0), QStringLiteral("rejected"));
        QCOMPARE(r.f.fake.requestsTo(QStringLiteral("/api/restaurant/order-rounds/r-7/reject/")).last().jsonObject(),
                 (QJsonObject{{QStringLiteral("reason"), QStringLiteral("Sold out")}}));
        QTRY_COMPARE(runningActions(), 0);
    }

    // Checkout of table 5 while the service is down (503): the cart bills
    // each round's price; the sale is recorded once; the tab's close, tried
    // first and again after the commit, waits in the outbox, the tab shows as
    // paid meanwhile and is never checked out again; once the service takes
    // the close (with the key of the first try) the tab leaves the list.
    void checkoutClosesTheTabOnce()
    {
        Restaurant r;
        seedTabs(r.f.fake);
        r.f.db->setItemQty(kChapman, 10);
        r.data->refreshChanged();
        const QString closePath = QStringLiteral("/api/restaurant/tabs/tab-5/close/");
        FakeService::Reply down;
        down.status = 503;
        r.f.fake.scriptReply(closePath, down, 2);

        auto *tab = new TableOrdersTab(r.args());
        Holder window(tab, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(cardOf(*tab, QStringLiteral("tab-5")));
        TableTabCard *five = cardOf(*tab, QStringLiteral("tab-5"));
        auto *checkout = five->findChild<AppButton *>(QStringLiteral("tableCheckout"));
        QVERIFY(checkout);
        QCOMPARE(checkout->text(), QStringLiteral("Checkout (₦5,200)"));
        QTest::mouseClick(checkout, Qt::LeftButton);

        QuickSaleSheet *sale = nullptr;
        QTRY_VERIFY((sale = window.findChild<QuickSaleSheet *>()) && sale->isOpen());
        const QList<CartItem> &cart = r.data->cartProvider().items();
        QCOMPARE(cart.size(), 3);
        QCOMPARE(cart.at(0).price, 1000.0);
        QCOMPARE(cart.at(1).price, 1200.0);
        QCOMPARE(r.data->cartProvider().total(), 5200.0);
        shots::take(window, QStringLiteral("restaurant_table_checkout"));
        QTest::mouseClick(sale->findChild<QWidget *>(QStringLiteral("payCashButton")), Qt::LeftButton);
        QWidget *done = nullptr;
        QTRY_VERIFY((done = window.findChild<QWidget *>(QStringLiteral("saleDone"))) && done->isVisible());
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);

        const auto sales = r.f.db->getSalesPage(r.f.bizId, 10, 0);
        QCOMPARE(sales.size(), 1);
        QCOMPARE(sales.first().total, 5200.0);
        QCOMPARE(stockrows::itemQty(r.f, kJollof), 8);
        // The close was tried before the sale and after the commit; it waits.
        QTRY_COMPARE(r.f.fake.requestsTo(closePath).size(), 2);
        QVERIFY(r.f.waitForBackground());
        QCOMPARE(r.f.db->tabsAwaitingClose(), QStringList{QStringLiteral("tab-5")});
        QTRY_VERIFY(five->findChild<QLabel *>(QStringLiteral("tablePaid")));
        QVERIFY(!five->findChild<AppButton *>(QStringLiteral("tableCheckout")));
        shots::take(window, QStringLiteral("restaurant_table_paid"));

        // The service still lists the tab: it stays paid, and a checkout
        // is refused.
        tab->reload();
        QTRY_VERIFY(!r.data->openTabsProvider().isStale() && r.data->openTabsProvider().status() == LoadStatus::loaded);
        five = cardOf(*tab, QStringLiteral("tab-5"));
        QVERIFY(five);
        QVERIFY(five->findChild<QLabel *>(QStringLiteral("tablePaid")));
        five->checkout();
        QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(), QStringLiteral("This tab is already paid."));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(r.f.db->getSalesPage(r.f.bizId, 10, 0).size(), 1);

        // The outbox sends it again: taken, with the sale's id, every try
        // with one key.
        waitTask(background::drainPendingCalls(*r.f.db));
        const QList<FakeService::Request> closes = r.f.fake.requestsTo(closePath);
        QCOMPARE(closes.size(), 3);
        for (const FakeService::Request &close : closes) {
            QCOMPARE(close.jsonObject(), (QJsonObject{{QStringLiteral("sale_id"), sales.first().id}}));
            QCOMPARE(close.header("Idempotency-Key"), closes.first().header("Idempotency-Key"));
        }
        QVERIFY(!closes.first().header("Idempotency-Key").isEmpty());
        QVERIFY(r.f.db->tabsAwaitingClose().isEmpty());
        tab->reload();
        QTRY_VERIFY(!cardOf(*tab, QStringLiteral("tab-5")));
        QCOMPARE(tab->cards().size(), 1);
    }

    // The program ends (a power cut) after the service closed table 5's tab
    // for its checkout and before the sale was recorded here: the next start
    // asks the close again with its key, the service answers as it did the
    // first time, and the sale is recorded once, with its stock, its income
    // and the tab's sale; nothing is refused, and pulls change nothing.
    void aCheckoutTakenAsItsProgramEndsIsRecordedAtTheNextStart()
    {
        Restaurant r;
        seedTabs(r.f.fake);
        r.f.db->setItemQty(kChapman, 10);
        r.data->refreshChanged();
        QVERIFY(r.f.waitForBackground());
        waitTask(background::sendPendingCalls(*r.f.db));
        const QString closePath = QStringLiteral("/api/restaurant/tabs/tab-5/close/");
        auto *tab = new TableOrdersTab(r.args());
        Holder window(tab, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(cardOf(*tab, QStringLiteral("tab-5")));

        // The service closes the tab; its answer never comes back.
        r.f.fake.holdAnswers(closePath, "POST");
        struct Ends
        {
            Restaurant &r;
            ~Ends()
            {
                r.f.fake.releaseAnswers();
                r.f.waitForBackground();
            }
        } ends{r};
        QTest::mouseClick(cardOf(*tab, QStringLiteral("tab-5"))->findChild<AppButton *>(QStringLiteral("tableCheckout")),
                          Qt::LeftButton);
        QuickSaleSheet *sale = nullptr;
        QTRY_VERIFY((sale = window.findChild<QuickSaleSheet *>()) && sale->isOpen());
        QTest::mouseClick(sale->findChild<QWidget *>(QStringLiteral("payCashButton")), Qt::LeftButton);
        QTRY_COMPARE(r.f.fake.heldAnswers(), 1);
        r.f.fake.stopHolding();
        QTemporaryDir disk;
        const std::unique_ptr<AppDatabase> reopened = r.f.reopenedAfterAKill(disk);
        const auto recorded = [&] {
            AppDatabaseTestAccess db(*reopened);
            QStringList facts;
            for (const char *table : {"sales", "income", "service_intents"})
                facts << QStringLiteral("%1 %2").arg(
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt()).arg(
                    QLatin1String(table));
            facts << QStringLiteral("₦%1 sold").arg(db.scalar(QStringLiteral("SELECT SUM(total) FROM sales")).toDouble());
            facts << QStringLiteral("%1 jollof").arg(reopened->getInventoryItemById(kJollof)->qty);
            const QString saleId = db.scalar(QStringLiteral("SELECT id FROM sales")).toString();
            for (const QJsonObject &held : r.f.fake.collection(kTabs)) {
                if (held.value(QStringLiteral("id")).toString() == QLatin1String("tab-5"))
                    facts << held.value(QStringLiteral("status")).toString()
                                 + (held.value(QStringLiteral("sale_id")).toString() == saleId
                                        ? QStringLiteral(" for its sale")
                                        : QStringLiteral(" for no sale held"));
            }
            return facts;
        };
        const QStringList once{"1 sales", "1 income", "0 service_intents", "₦5200 sold", "8 jollof",
                               "closed for its sale"};
        QVERIFY(recorded() != once);

        // The next start.
        waitTask(reopened->retryPendingSync(r.f.bizId));
        QCOMPARE(recorded(), once);
        QVERIFY(reopened->refusedCallLines(r.f.bizId).isEmpty());
        QVERIFY(reopened->tabsAwaitingClose().isEmpty());
        waitTask(background::sendPendingCalls(*reopened));
        for (int pull = 0; pull < 3; ++pull)
            waitTask(reopened->pullRecentChanges(r.f.bizId));
        QCOMPARE(recorded(), once);
        QVERIFY(reopened->refusedCallLines(r.f.bizId).isEmpty());

        // The program that ended gets its answer after all; its list, read
        // again, no longer holds the tab.
        r.f.fake.releaseAnswers();
        QWidget *done = nullptr;
        QTRY_VERIFY((done = window.findChild<QWidget *>(QStringLiteral("saleDone"))) && done->isVisible());
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        tab->reload();
        QTRY_VERIFY(!cardOf(*tab, QStringLiteral("tab-5")));
    }

    // The service takes the close while "Sale Recorded" is up: the list read
    // again drops the tab and deletes its card, and the box stays until it
    // is answered; its Share Receipt opens the receipt.
    void saleBoxOutlivesTheTabsCard()
    {
        Restaurant r;
        seedTabs(r.f.fake);
        r.f.db->setItemQty(kChapman, 10);
        r.data->refreshChanged();
        const QString closePath = QStringLiteral("/api/restaurant/tabs/tab-5/close/");
        auto *tab = new TableOrdersTab(r.args());
        Holder window(tab, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(cardOf(*tab, QStringLiteral("tab-5")));
        QPointer<TableTabCard> five = cardOf(*tab, QStringLiteral("tab-5"));
        QTest::mouseClick(five->findChild<AppButton *>(QStringLiteral("tableCheckout")), Qt::LeftButton);
        QuickSaleSheet *sale = nullptr;
        QTRY_VERIFY((sale = window.findChild<QuickSaleSheet *>()) && sale->isOpen());
        QTest::mouseClick(sale->findChild<QWidget *>(QStringLiteral("payCashButton")), Qt::LeftButton);
        QPointer<QWidget> share;
        QTRY_VERIFY((share = window.findChild<QWidget *>(QStringLiteral("saleReceipt"))) && share->isVisible());

        // Closed at the service before the sale was recorded, once.
        QCOMPARE(r.f.fake.requestsTo(closePath).size(), 1);
        QVERIFY(r.f.db->tabsAwaitingClose().isEmpty());
        QVERIFY(r.f.waitForBackground());
        tab->reload();
        QTRY_VERIFY(!five);
        QVERIFY(share && share->isVisible());
        shots::take(window, QStringLiteral("restaurant_table_sale_recorded"));
        QTest::mouseClick(share, Qt::LeftButton);
        ReportPreviewPage *receipt = nullptr;
        QTRY_VERIFY((receipt = window.findChild<ReportPreviewPage *>()) != nullptr);
        QCOMPARE(receipt->title(), QStringLiteral("Receipt — ₦5,200"));
        Router::answer(receipt);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(r.f.db->getSalesPage(r.f.bizId, 10, 0).size(), 1);
    }

    // One table, two tills: computer 2's Orders tab was read before
    // computer 1 checked table 5 out. Its checkout, online, is refused by
    // the service's close before anything is recorded: one sale, one income
    // and one deduction, in both files and at the service.
    void aTableCheckedOutOnAnotherComputerIsNotChargedAgain()
    {
        Restaurant r;
        seedTabs(r.f.fake);
        r.f.db->setItemQty(kChapman, 10);
        r.data->refreshChanged();
        SecondTill other(r);
        other.db->setItemQty(kChapman, 10);
        other.data->refreshChanged();
        QVERIFY(r.f.waitForBackground());
        const QString closePath = QStringLiteral("/api/restaurant/tabs/tab-5/close/");

        auto *there = new TableOrdersTab(other.args());
        Holder windowThere(there, true);
        windowThere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&windowThere));
        QTRY_VERIFY(cardOf(*there, QStringLiteral("tab-5")));

        // Computer 1 checks table 5 out.
        auto *here = new TableOrdersTab(r.args());
        Holder window(here, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(cardOf(*here, QStringLiteral("tab-5")));
        checkOutInCash(window, *here, QStringLiteral("tab-5"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(r.f.waitForBackground());
        waitTask(background::drainPendingCalls(*r.f.db));
        const QList<Sale> sold = r.f.db->getSalesPage(r.f.bizId, 10, 0);
        QCOMPARE(sold.size(), 1);
        QCOMPARE(stockrows::itemQty(r.f, kJollof), 8);
        // Computer 1's list no longer holds the table (the service closed it).
        here->reload();
        QTRY_VERIFY(!cardOf(*here, QStringLiteral("tab-5")));
        const QString jollofDeductions = QStringLiteral("/api/inventory/%1/deduct/").arg(kJollof);
        QCOMPARE(r.f.fake.collection(QStringLiteral("/api/sales/")).size(), 1);
        QCOMPARE(r.f.fake.collection(QStringLiteral("/api/finance/income/")).size(), 1);
        // Two lines of Jollof (two prices), each taken once.
        QCOMPARE(r.f.fake.requestsTo(jollofDeductions, "POST").size(), 2);

        // Computer 2, still showing table 5 open, checks it out too.
        TableTabCard *stale = cardOf(*there, QStringLiteral("tab-5"));
        QVERIFY(stale);
        QTest::mouseClick(stale->findChild<AppButton *>(QStringLiteral("tableCheckout")), Qt::LeftButton);
        QPointer<QuickSaleSheet> second;
        QTRY_VERIFY((second = windowThere.findChild<QuickSaleSheet *>()) && second->isOpen());
        QCOMPARE(other.data->cartProvider().total(), 5200.0);
        QTest::mouseClick(second->findChild<QWidget *>(QStringLiteral("payCashButton")), Qt::LeftButton);
        QTRY_COMPARE(ToastHost::forWindow(&windowThere)->currentMessage(),
                     QStringLiteral("This table was already checked out on another computer, so nothing was "
                                    "charged here."));
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(!second || !second->isOpen());
        QVERIFY(!windowThere.findChild<QWidget *>(QStringLiteral("saleDone")));
        QVERIFY(other.data->cartProvider().items().isEmpty());
        // The list is read again: table 5 is gone.
        QTRY_VERIFY(!cardOf(*there, QStringLiteral("tab-5")));
        shots::take(windowThere, QStringLiteral("restaurant_table_checked_out_elsewhere"));

        // Nothing charged in its file, nothing waits, nothing more at the service.
        QVERIFY(r.f.waitForBackground());
        waitTask(background::drainPendingCalls(*other.db));
        QVERIFY(other.db->getSalesPage(r.f.bizId, 10, 0).isEmpty());
        QCOMPARE(other.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM income")).toInt(), 0);
        QCOMPARE(other.sql()
                     .scalar(QStringLiteral("SELECT qty FROM inventory WHERE id = ?"), {kJollof})
                     .toInt(),
                 12);
        QVERIFY(other.db->tabsAwaitingClose().isEmpty());
        QVERIFY(other.db->refusedCallLines(r.f.bizId).isEmpty());
        QCOMPARE(r.f.fake.collection(QStringLiteral("/api/sales/")).size(), 1);
        QCOMPARE(r.f.fake.collection(QStringLiteral("/api/finance/income/")).size(), 1);
        QCOMPARE(r.f.fake.requestsTo(jollofDeductions, "POST").size(), 2);
        const QList<FakeService::Request> closes = r.f.fake.requestsTo(closePath, "POST");
        QCOMPARE(closes.size(), 2);
        QCOMPARE(closes.first().jsonObject().value(QStringLiteral("sale_id")).toString(), sold.first().id);
    }

    // How the service's refusal of a tab's close is read: a 400 or 409 for
    // a tab it no longer lists open is another computer's checkout; the
    // same for a tab it still lists open is a refusal of its own, and the
    // cashier is not told the table was checked out elsewhere.
    void aRefusedCloseIsReadFromTheOpenTabs_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("closedBefore");
        QTest::addColumn<bool>("tabsUnread"); // the open tabs cannot be read after the refusal
        QTest::addColumn<int>("answer");
        const int closed = int(AppDatabase::TabClose::Closed);
        const int already = int(AppDatabase::TabClose::ClosedAlready);
        const int refused = int(AppDatabase::TabClose::Refused);
        const int notReached = int(AppDatabase::TabClose::NotReached);
        QTest::newRow("open: closed now") << 200 << false << false << closed;
        QTest::newRow("closed elsewhere: 400") << 400 << true << false << already;
        QTest::newRow("closed elsewhere: 409") << 409 << true << false << already;
        QTest::newRow("still open: 400") << 400 << false << false << refused;
        QTest::newRow("still open: 409") << 409 << false << false << refused;
        QTest::newRow("gone: 404") << 404 << false << false << already;
        QTest::newRow("forbidden: 403") << 403 << false << false << refused;
        QTest::newRow("400, the open tabs unread") << 400 << true << true << refused;
        QTest::newRow("down: 503") << 503 << false << false << notReached;
    }
    void aRefusedCloseIsReadFromTheOpenTabs()
    {
        QFETCH(int, status);
        QFETCH(bool, closedBefore);
        QFETCH(bool, tabsUnread);
        QFETCH(int, answer);
        Restaurant r;
        seedTabs(r.f.fake);
        const QString closePath = QStringLiteral("/api/restaurant/tabs/tab-5/close/");
        if (closedBefore)
            waitTask(r.f.api->closeTabRemote(QStringLiteral("tab-5"), QStringLiteral("sale-on-computer-2")));
        if (status != 200 && !(closedBefore && status == 400)) {
            FakeService::Reply refusal;
            refusal.status = status;
            refusal.body = QJsonObject{{QStringLiteral("detail"), QStringLiteral("Refused.")}};
            r.f.fake.scriptReply(closePath, refusal, 2, "POST");
        }
        if (tabsUnread)
            r.f.fake.scriptReply(QStringLiteral("/api/restaurant/tabs/"), {503}, -1, "GET");
        const AppDatabase::TabClose got = waitTask(
            r.f.db->closeTabAtService(QStringLiteral("tab-5"), QStringLiteral("sale-here"), QStringLiteral("key-1")));
        QCOMPARE(int(got), answer);
    }

    // The service down when computer 2 checked table 5 out: the sale is
    // recorded there as before; when the service later refuses its tab's
    // close (computer 1 had it), the Cloud Sync card names the sale as a
    // possible double sale, with its reference and table, and does not
    // say "All synced".
    void aCloseRefusedLaterIsNamedAsAPossibleDoubleSale()
    {
        Restaurant r;
        seedTabs(r.f.fake);
        SecondTill other(r);
        other.db->setItemQty(kChapman, 10);
        other.data->refreshChanged();
        QVERIFY(r.f.waitForBackground());
        const QString closePath = QStringLiteral("/api/restaurant/tabs/tab-5/close/");

        auto *there = new TableOrdersTab(other.args());
        Holder windowThere(there, true);
        windowThere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&windowThere));
        QTRY_VERIFY(cardOf(*there, QStringLiteral("tab-5")));

        // The service cannot be reached when computer 2 asks it first.
        FakeService::Reply down;
        down.status = 503;
        r.f.fake.scriptReply(closePath, down, 2, "POST");
        checkOutInCash(windowThere, *there, QStringLiteral("tab-5"));
        if (QTest::currentTestFailed())
            return;
        const QList<Sale> sold = other.db->getSalesPage(r.f.bizId, 10, 0);
        QCOMPARE(sold.size(), 1);
        QTRY_COMPARE(r.f.fake.requestsTo(closePath, "POST").size(), 2);
        QVERIFY(r.f.waitForBackground());
        QCOMPARE(other.db->tabsAwaitingClose(), QStringList{QStringLiteral("tab-5")});

        // Computer 1 had checked it out meanwhile; the outbox's send is refused.
        waitTask(r.f.api->closeTabRemote(QStringLiteral("tab-5"), QStringLiteral("sale-on-computer-1")));
        waitTask(background::drainPendingCalls(*other.db));
        QVERIFY(other.db->tabsAwaitingClose().isEmpty());
        const QString line = QStringLiteral("Possible double sale: sale ") + sold.first().ref +
                             QStringLiteral(" (Table 5 checkout) was recorded on this computer, but the service had "
                                            "already closed that table, probably checked out on another computer. "
                                            "Compare the table's sales and void one if the customer paid only once.");
        QCOMPARE(other.db->refusedCallLines(r.f.bizId), QStringList{line});
        QCOMPARE(other.db->possibleDoubleSaleLines(r.f.bizId), QStringList{line});

        // The card: refused, never "All synced", the sale named on it.
        QWidget cardWindow;
        auto *card = new SyncCard(*other.data, *other.engine, &cardWindow);
        card->setGeometry(0, 0, 560, 420);
        cardWindow.resize(1280, 800);
        cardWindow.show();
        card->load();
        QVERIFY(card->pendingCount());
        QVERIFY(card->findChild<QLabel *>(QStringLiteral("syncStatus"))->text() != QLatin1String("All synced"));
        auto *named = card->findChild<QLabel *>(QStringLiteral("syncDoubleSales"));
        QVERIFY(named && named->isVisibleTo(card));
        QCOMPARE(named->text(), line);
        QVERIFY(!named->text().contains(QStringLiteral("400")));
    }

    // Nothing accepted: the checkout says so and leaves the cart alone;
    // closing without a sale sends an empty sale id.
    void nothingAcceptedAndCloseWithoutSale()
    {
        Restaurant r;
        seedTabs(r.f.fake);
        CartItem kept;
        kept.productId = kChapman;
        kept.name = QStringLiteral("Chapman");
        kept.price = 800;
        r.data->cartProvider().add(kept);
        auto *tab = new TableOrdersTab(r.args());
        Holder window(tab, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(cardOf(*tab, QStringLiteral("tab-9")));
        TableTabCard *nine = cardOf(*tab, QStringLiteral("tab-9"));
        QCOMPARE(nine->findChild<AppButton *>(QStringLiteral("tableCheckout"))->text(), QStringLiteral("Checkout (₦0)"));
        QTest::mouseClick(nine->findChild<AppButton *>(QStringLiteral("tableCheckout")), Qt::LeftButton);
        QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(), QStringLiteral("Nothing accepted on this tab yet"));
        QCOMPARE(r.data->cartProvider().items().size(), 1);

        QTest::mouseClick(nine->findChild<QToolButton *>(QStringLiteral("tableCloseWithoutSale")), Qt::LeftButton);
        QWidget *confirm = nullptr;
        QTRY_VERIFY((confirm = window.findChild<QWidget *>(QStringLiteral("confirmButton"))) && confirm->isVisible());
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(r.f.fake.requestsTo(QStringLiteral("/api/restaurant/tabs/tab-9/close/")).size(), 1);
        QCOMPARE(r.f.fake.requestsTo(QStringLiteral("/api/restaurant/tabs/tab-9/close/")).first().jsonObject(),
                 (QJsonObject{{QStringLiteral("sale_id"), QString()}}));
        QTRY_VERIFY(!cardOf(*tab, QStringLiteral("tab-9")));
        QTRY_COMPARE(runningActions(), 0);
    }

    // The list's failure is said, and a retry reads it again; no tab at
    // all shows the empty state.
    void failedThenEmpty()
    {
        Restaurant r;
        FakeService::Reply down;
        down.status = 503;
        r.f.fake.scriptReply(kTabs, down, 2, "GET");
        auto *tab = new TableOrdersTab(r.args());
        Holder window(tab, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(tab->stateView()->emptyState()
                    && tab->stateView()->emptyState()->objectName() == QLatin1String("tablesFailed"));
        QVERIFY(tab->stateView()->emptyState()->isVisible());
        // A computer has no pull-down: the words name the button under them.
        QStringList said;
        for (const QLabel *label : tab->stateView()->emptyState()->findChildren<QLabel *>())
            said << label->text();
        QVERIFY2(said.contains(QStringLiteral("Check your connection and click Try again.")), qPrintable(said.join('|')));
        QCOMPARE(tab->stateView()->emptyState()->actionButton()->text(), QStringLiteral("Try again"));
        r.f.fake.clearScripts();
        QTest::mouseClick(tab->stateView()->emptyState()->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(tab->stateView()->emptyState()->objectName() == QLatin1String("tablesEmpty"));
        QCOMPARE(tab->stateView()->state(), ListStateView::State::empty);
        shots::take(window, QStringLiteral("restaurant_orders_empty"));
    }

    // The service goes away after the tabs were read: the next read fails,
    // and the tabs stay shown under a note that they may be out of date, so
    // a table is still checked out offline (its close waits). The service
    // back, the note goes.
    void aFailedReadAgainKeepsTheTabsShown()
    {
        Restaurant r;
        seedTabs(r.f.fake);
        r.f.db->setItemQty(kChapman, 10);
        r.data->refreshChanged();
        auto *tab = new TableOrdersTab(r.args());
        Holder window(tab, true);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(tab->cards().size(), 2);
        QVERIFY(!tab->staleNote()->isVisible());

        FakeService::Reply down;
        down.status = 503;
        r.f.fake.scriptReply(kTabs, down, -1, "GET");
        r.f.fake.scriptReply(QStringLiteral("/api/restaurant/tabs/tab-5/close/"), down, -1);
        r.data->refreshAll();
        QTRY_COMPARE(r.data->openTabsProvider().status(), LoadStatus::failed);
        QCoreApplication::processEvents();
        QCOMPARE(tab->cards().size(), 2);
        QCOMPARE(tab->stateView()->state(), ListStateView::State::list);
        QVERIFY(tab->staleNote()->isVisible());
        QCOMPARE(tab->staleNote()->text(), QStringLiteral("Couldn't reach the service — these table orders may be "
                                                          "out of date. Refresh (F5) to try again."));
        QVERIFY(cardOf(*tab, QStringLiteral("tab-5"))->isVisible());
        shots::take(window, QStringLiteral("restaurant_orders_stale"));

        // Table 5 checked out with the service away.
        checkOutInCash(window, *tab, QStringLiteral("tab-5"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(r.f.db->getSalesPage(r.f.bizId, 10, 0).size(), 1);
        QVERIFY(r.f.waitForBackground());
        QCOMPARE(r.f.db->tabsAwaitingClose(), QStringList{QStringLiteral("tab-5")});
        // The list read again after the sale fails too: the tabs stay.
        QTRY_COMPARE(r.data->openTabsProvider().status(), LoadStatus::failed);
        QCOMPARE(tab->cards().size(), 2);
        QTRY_VERIFY(cardOf(*tab, QStringLiteral("tab-5"))->findChild<QLabel *>(QStringLiteral("tablePaid")));
        QVERIFY(tab->staleNote()->isVisible());

        r.f.fake.clearScripts();
        tab->reload();
        QTRY_COMPARE(r.data->openTabsProvider().status(), LoadStatus::loaded);
        QTRY_VERIFY(!tab->staleNote()->isVisible());
        QCOMPARE(tab->stateView()->state(), ListStateView::State::list);
    }

    // Pulling down asks the service again in the failed, empty and list
    // states alike (the wheel turned on up, F5, Ctrl+R); the ring ends at
    // once, without waiting for the new list.
    void pulledDownInEveryState()
    {
        Restaurant r;
        FakeService::Reply down;
        down.status = 503;
        r.f.fake.scriptReply(kTabs, down, -1, "GET");
        auto *tab = new TableOrdersTab(r.args());
        Holder window(tab, true);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ListStateView *state = tab->stateView();
        QTRY_VERIFY(state->emptyState() && state->emptyState()->objectName() == QLatin1String("tablesFailed"));
        auto *ring = tab->findChild<QWidget *>(QStringLiteral("pullIndicator"));
        QVERIFY(ring && ring->isHidden());
        const auto reads = [&r] { return r.f.fake.requestsTo(kTabs, "GET").size(); };

        // Failed: the wheel reads again, and nothing open shows as empty.
        r.f.fake.clearScripts();
        qsizetype before = reads();
        turnWheel(state, 3);
        QVERIFY(ring->isVisible());
        shots::take(window, QStringLiteral("restaurant_orders_pulled_failed"));
        QTRY_VERIFY(reads() > before);
        QTRY_COMPARE(state->state(), ListStateView::State::empty);
        QCOMPARE(state->emptyState()->objectName(), QStringLiteral("tablesEmpty"));

        // Empty: the wheel reads again and the tables come.
        seedTabs(r.f.fake);
        before = reads();
        turnWheel(state, 3);
        QTRY_VERIFY(reads() > before);
        QTRY_COMPARE(tab->cards().size(), 2);
        QCOMPARE(state->state(), ListStateView::State::list);

        // The list: the keys and the wheel; the ring ends while the answer
        // is still held back.
        QTRY_VERIFY(ring->isHidden());
        r.f.fake.holdAnswers(kTabs);
        before = reads();
        // (The window is made active again: on this platform it lost the
        // activation while the cards came; not traced.)
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F5);
        QVERIFY(ring->isVisible());
        shots::take(window, QStringLiteral("restaurant_orders_pulled_list"));
        QTRY_COMPARE(r.f.fake.heldAnswers(), 1);
        QTRY_VERIFY(ring->isHidden());
        QCOMPARE(r.f.fake.heldAnswers(), 1);
        r.f.fake.releaseAnswers();
        QTRY_COMPARE(reads(), before + 1);
        before = reads();
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY(reads() > before);
        before = reads();
        turnWheel(state, 3);
        QTRY_VERIFY(reads() > before);
        QTRY_VERIFY(ring->isHidden());
        QCOMPARE(tab->cards().size(), 2);
    }

    // The QR code carries the exact link, the table text percent-encoded;
    // a blank table shows no code.
    void qrCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query");
        QTest::newRow("5") << " 5 " << "?table=5";
        QTest::newRow("5A") << "5A" << "?table=5A";
        QTest::newRow("no extra parameter") << "5&x=1" << "?table=5%26x%3D1";
    }
    void qrCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, query);
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed");
        Restaurant r;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new TableQrSheet(&window, *r.data);
        [](TableQrSheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
        QCoreApplication::processEvents();
        QVERIFY(sheet->link().isEmpty());
        QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("tableQrPrompt"))->isVisible());
        QTest::keyClicks(sheet->tableField(), typed);
        QString base = r.f.fake.baseUrl().toString();
        while (base.endsWith(u'/'))
            base.chop(1);
        const QString link = base + QStringLiteral("/order/") + r.f.bizId + QStringLiteral("/") + query;
        QCOMPARE(sheet->link(), link);
        QCOMPARE(sheet->code().size(), QSize(200, 200));
        QCOMPARE(zbarDecode(sheet->code()), link);
        QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("tableQrLink"))->isVisible());
        if (QTest::currentDataTag() == QLatin1String("5A"))
            shots::take(window, QStringLiteral("restaurant_table_qr"));
        sheet->tableField()->setText(QStringLiteral("   "));
        QVERIFY(sheet->link().isEmpty());
        QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("tableQrPrompt"))->isVisible());
        sheet->finish(true);
        sheet->deleteLater();
    }

    // The Kitchen tab's figures follow the lists.
    void kitchenTab()
    {
        Restaurant r;
        InventoryItem rice = stockrows::item(r.f.bizId, QStringLiteral("raw-rice"), QStringLiteral("Rice"), 100);
        rice.isRawMaterial = true;
        r.f.db->upsertInventoryItem(rice);
        r.data->refreshChanged();
        auto *kitchen = new KitchenTab(r.args());
        Holder window(kitchen, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(kitchen->figureLines(),
                     (QStringList{"1 item · 1 out of stock", "0 suppliers", "0 batches this week"}));
        r.f.db->setItemQty(QStringLiteral("raw-rice"), 3);
        r.data->refreshChanged();
        QTRY_COMPARE(kitchen->figureLines().first(), QStringLiteral("1 item · 1 low stock"));
        shots::take(window, QStringLiteral("restaurant_kitchen_tab"));
    }
};

QTEST_MAIN(TestTableOrders)
#include "tst_table_orders.moc"
