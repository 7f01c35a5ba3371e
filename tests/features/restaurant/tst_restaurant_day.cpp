#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/tovra_toast.h"
#include "features/checkout/checkout_fields.h"
#include "features/restaurant/day_banner.h"
#include "features/restaurant/day_rules.h"
#include "features/restaurant/day_sheets.h"
#include "restaurant_setup.h"
#include "support/discard_question.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace restaurantsetup;

namespace {

DayLine dayLineOf(const QString &bizId, const QString &id, const QString &itemId, const QString &name, qint64 qty,
                  const DateTime &openedAt)
{
    DayLine line;
    line.id = id;
    line.bizId = bizId;
    line.itemId = itemId;
    line.itemName = name;
    line.businessDate = openedAt.startOfDay();
    line.openedQty = qty;
    line.openedAt = openedAt;
    return line;
}

template<typename Sheet>
Sheet *sheetIn(QWidget &window)
{
    Sheet *sheet = nullptr;
    if (!QTest::qWaitFor([&] { return (sheet = window.findChild<Sheet *>()) && sheet->isOpen(); }, 5000))
        return nullptr;
    return sheet;
}

// `window` shown at `size` with a new `Sheet` of the restaurant opening
// over it; none when the window was not shown.
template<typename Sheet>
Sheet *sheetOver(QWidget &window, Restaurant &r, QSize size = QSize(1280, 800))
{
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    auto *sheet = new Sheet(&window, *r.data);
    [](Sheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
    return sheet;
}

void clickButton(QWidget *button)
{
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestRestaurantDay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A sheet or page a test left open answers from the event loop once its
    // window goes: let it, so that no task waiting on it outlives the test.
    void cleanup()
    {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::sendPostedEvents();
    }

    void initTestCase()
    {
        theme::apply(*qApp);
    }

    // A day another computer opens, then closes, shows on this one's banner
    // after the pulls that bring its lines (and the refresh that follows
    // each pull), with nothing done here.
    void aDayOpenedElsewhereShowsAfterThePull()
    {
        Restaurant r;
        auto *banner = new DayBanner(r.args());
        Holder window(banner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!banner->isLoading());
        QCOMPARE(banner->textLabel()->text(), QStringLiteral("Today's stock hasn't been opened yet"));

        DayLine line = dayLineOf(r.f.bizId, QStringLiteral("line-elsewhere"), kJollof, QStringLiteral("Jollof Rice"), 7,
                                 nowLocal());
        r.f.fake.addToCollection(QStringLiteral("/api/restaurant/day-lines/"), line.toJson());
        QVERIFY(waitTask(r.f.db->pullRecentChanges(r.f.bizId)).complete);
        r.data->refreshChanged();
        QTRY_COMPARE(banner->textLabel()->text(), QStringLiteral("Today's stock is open — 1 item"));
        QCOMPARE(banner->button()->text(), QStringLiteral("Close Day"));
        shots::take(window, QStringLiteral("restaurant_day_banner_pulled"));

        line.status = DayLine::statusClosed;
        line.closedQty = 0;
        line.closedAt = nowLocal();
        r.f.fake.addToCollection(QStringLiteral("/api/restaurant/day-lines/"), line.toJson());
        for (int pull = 0; pull < 3 && r.f.db->getOpenDayLines(r.f.bizId).size() == 1; ++pull)
            QVERIFY(waitTask(r.f.db->pullRecentChanges(r.f.bizId)).complete);
        r.data->refreshChanged();
        QTRY_COMPARE(banner->textLabel()->text(), QStringLiteral("Today's stock hasn't been opened yet"));
        QCOMPARE(banner->button()->text(), QStringLiteral("Open Day"));
    }

    // The morning and the night of one day through the banner: open with
    // the stock as typed and a pot dish's cost, sell, close with a count
    // and a carry-over, read the summary, and the banner offers a new day.
    void openThenCloseTheDay()
    {
        Restaurant r;
        auto *banner = new DayBanner(r.args());
        Holder window(banner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!banner->isLoading());
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->textLabel()->text(), QStringLiteral("Today's stock hasn't been opened yet"));
        QCOMPARE(banner->button()->text(), QStringLiteral("Open Day"));
        shots::take(window, QStringLiteral("restaurant_day_banner_closed"));

        clickButton(banner->button());
        auto *open = sheetIn<RestaurantOpenDaySheet>(window);
        QVERIFY(open);
        QTRY_VERIFY(!open->isLoading());
        // Every field starts blank, a counted item's as a pot dish's: what
        // was prepped today is typed, not yesterday's stock (Jollof holds 12).
        for (QLineEdit *field : {open->qtyField(kJollof), open->qtyField(kChapman), open->costField(kJollof),
                                 open->dishCostField(kEgusi)}) {
            QVERIFY(field);
            QCOMPARE(field->text(), QString());
        }
        QCOMPARE(open->qtyField(kJollof)->placeholderText(), QStringLiteral("0"));
        QTest::keyClicks(open->qtyField(kJollof), QStringLiteral("12"));
        QTest::keyClicks(open->costField(kJollof), QStringLiteral("6000"));
        QTest::keyClicks(open->dishCostField(kEgusi), QStringLiteral("3000"));
        // Costs are grouped as they are typed, as every amount field is.
        QCOMPARE(open->costField(kJollof)->text(), QStringLiteral("6,000"));
        QCOMPARE(open->dishCostField(kEgusi)->text(), QStringLiteral("3,000"));
        shots::take(window, QStringLiteral("restaurant_open_day"));
        clickButton(open->openButton());
        QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(), QStringLiteral("Day opened — 2 items"));
        QTRY_COMPARE(banner->textLabel()->text(), QStringLiteral("Today's stock is open — 2 items"));
        QCOMPARE(banner->button()->text(), QStringLiteral("Close Day"));
        shots::take(window, QStringLiteral("restaurant_day_banner_open"));

        const QList<DayLine> lines = r.f.db->getDayLines(r.f.bizId, dayrules::todayKey());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().openedQty, qint64(12));
        QCOMPARE(r.f.db->getInventoryItemById(kJollof)->costPrice, 500.0); // 6000 for 12 plates
        const QList<QJsonObject> batches = r.f.fake.collection(QStringLiteral("/api/restaurant/menu-batches/"));
        QCOMPARE(batches.size(), 1);
        QCOMPARE(batches.first().value(QStringLiteral("total_cost")).toDouble(), 3000.0);

        // The day's sales leave 6 plates; the price goes up after them.
        salerows::sellNow(r.f, kJollof, 6, 1000, salerows::kMain);
        InventoryItem dearer = *r.f.db->getInventoryItemById(kJollof);
        dearer.sellingPrice = 1500;
        r.f.db->upsertInventoryItem(dearer);
        r.data->refreshChanged();

        clickButton(banner->button());
        auto *close = sheetIn<RestaurantCloseDaySheet>(window);
        QVERIFY(close);
        QTRY_VERIFY(close->hasLoaded());
        QTRY_VERIFY(close->closeButton()->isEnabled());
        QLineEdit *count = close->countField(lines.first().id);
        QVERIFY(count);
        QCOMPARE(count->placeholderText(), QStringLiteral("Expected 6"));
        QTest::keyClicks(count, QStringLiteral("4"));
        close->carryBox(lines.first().id)->setChecked(true);
        QTest::keyClicks(close->valueLeftField(batches.first().value(QStringLiteral("id")).toString()),
                         QStringLiteral("1000"));
        shots::take(window, QStringLiteral("restaurant_close_day"));
        clickButton(close->closeButton());
        QTRY_VERIFY(close->showsSummary());
        QCOMPARE(close->summaryLines().size(), 1);
        const dayrules::DaySummaryLine &line = close->summaryLines().first();
        QCOMPARE(line.sold, qint64(6));
        QCOMPARE(line.wasted, qint64(2));
        QCOMPARE(line.revenue, 6000.0);
        QCOMPARE(line.wasteValue, 1000.0); // 2 plates at the cost of 500
        QCOMPARE(close->batchSummaryLines().size(), 1);
        QCOMPARE(close->batchSummaryLines().first().used(), 2000.0);
        QCOMPARE(stockrows::itemQty(r.f, kJollof), 4); // carried over
        QVERIFY(close->findChild<QLabel *>(QStringLiteral("dayLost")));
        shots::take(window, QStringLiteral("restaurant_day_summary"));

        clickButton(close->findChild<AppButton *>(QStringLiteral("daySummaryDone")));
        QTRY_COMPARE(banner->textLabel()->text(), QStringLiteral("Today's stock hasn't been opened yet"));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(r.f.fake.collection(QStringLiteral("/api/restaurant/menu-batches/"))
                     .first()
                     .value(QStringLiteral("status"))
                     .toString(),
                 QStringLiteral("closed"));
        QVERIFY(r.f.waitForBackground());
        // The line's close reached the service through the outbox.
        QTRY_COMPARE(r.f.fake.requestsTo(QStringLiteral("/api/restaurant/day-lines/") + lines.first().id +
                                         QStringLiteral("/close/"))
                         .size(),
                     1);

        // The pull brings the closed line as the service keeps it, with
        // only what the close sent: the figures worked out here stay.
        QVERIFY(waitTask(r.f.db->pullRecentChanges(r.f.bizId)).complete);
        const auto stored = [&r, &lines](const char *column) {
            return r.f.sql().scalar(QStringLiteral("SELECT %1 FROM restaurant_day_lines WHERE id = ?")
                                        .arg(QLatin1String(column)),
                                    {lines.first().id});
        };
        QCOMPARE(stored("status").toString(), QStringLiteral("closed"));
        QCOMPARE(stored("closed_qty").toInt(), 4);
        QCOMPARE(stored("expected_qty").toInt(), 6);
        QCOMPARE(stored("sold_qty").toInt(), 6);
        QCOMPARE(stored("wastage_qty").toInt(), 2);
    }

    // 7 plates opened, 10 more cooked during the day, 9 sold at 1,000 and
    // the price raised to 2,500 before the close: the summary says Sold 9
    // and the 9,000 the plates took, where the opening less the stock left
    // gave -1 (shown 0) and the price of the close priced them.
    void cookedDuringTheDayShowsWhatSold_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    void cookedDuringTheDayShowsWhatSold()
    {
        QFETCH(QSize, size);
        Restaurant r;
        r.f.db->openDayItem(dayLineOf(r.f.bizId, QStringLiteral("line-jollof"), kJollof, QStringLiteral("Jollof Rice"),
                                      7, nowLocal()),
                            std::nullopt);
        r.f.db->addBatch(stockrows::batch(QStringLiteral("b-cooked"), kJollof, 10, salerows::kMain));
        salerows::sellNow(r.f, kJollof, 5, 1000, salerows::kMain);
        salerows::sellNow(r.f, kJollof, 4, 1000, salerows::kMain);
        InventoryItem dearer = *r.f.db->getInventoryItemById(kJollof);
        dearer.sellingPrice = 2500;
        r.f.db->upsertInventoryItem(dearer);
        r.data->refreshChanged();

        QWidget window;
        auto *close = sheetOver<RestaurantCloseDaySheet>(window, r, size);
        QVERIFY(close);
        QTRY_VERIFY(close->hasLoaded());
        QTRY_VERIFY(close->closeButton()->isEnabled());
        QCOMPARE(close->countField(QStringLiteral("line-jollof"))->placeholderText(), QStringLiteral("Expected 8"));
        shots::save(window, QStringLiteral("restaurant_close_day_cooked_%1x%2").arg(size.width()).arg(size.height()));
        clickButton(close->closeButton());
        QTRY_VERIFY(close->showsSummary());
        QCOMPARE(close->summaryLines().size(), 1);
        const dayrules::DaySummaryLine line = close->summaryLines().first();
        QCOMPARE(line.sold, qint64(9));
        QCOMPARE(line.wasted, qint64(0));
        QCOMPARE(line.revenue, 9000.0);
        QCOMPARE(r.f.value(QStringLiteral("restaurant_day_lines"), QStringLiteral("line-jollof"),
                           QStringLiteral("sold_qty"))
                     .toLongLong(),
                 qint64(9));
        QVERIFY(close->findChild<QLabel *>(QStringLiteral("daySummaryText")));
        QCOMPARE(close->findChild<QLabel *>(QStringLiteral("daySummaryText"))->text(),
                 QStringLiteral("Prepped 7 Plates · Sold 9 · No waste"));
        const auto *revenue = close->findChild<QWidget *>(QStringLiteral("dayRevenue"));
        QVERIFY(revenue);
        bool shown = false;
        for (const QLabel *label : revenue->findChildren<QLabel *>())
            shown = shown || label->text() == QStringLiteral("₦9,000");
        QVERIFY(shown);
        shots::save(window, QStringLiteral("restaurant_day_summary_cooked_%1x%2").arg(size.width()).arg(size.height()));
        clickButton(close->findChild<AppButton *>(QStringLiteral("daySummaryDone")));
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(r.f.waitForBackground());
    }

    // A long day (many dishes, several open pots) scrolls as one list inside
    // the sheet: the batches are rows of that list, not a box of their own,
    // and Close Day stays on screen under it.
    void aLongDayScrollsAsOneList_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    void aLongDayScrollsAsOneList()
    {
        QFETCH(QSize, size);
        Restaurant r;
        const DateTime opened = nowLocal();
        for (int i = 0; i < 6; ++i) {
            const QString itemId = QStringLiteral("item-dish-%1").arg(i);
            InventoryItem dish = stockrows::item(r.f.bizId, itemId, QStringLiteral("Dish %1").arg(i + 1), 300);
            dish.unit = QStringLiteral("Plate");
            dish.sellingPrice = 1000;
            r.f.db->upsertInventoryItem(dish);
            r.f.db->openDayItem(dayLineOf(r.f.bizId, QStringLiteral("line-%1").arg(i), itemId,
                                          QStringLiteral("Dish %1").arg(i + 1), 10, opened),
                                std::nullopt);
        }
        QList<QJsonObject> pots;
        for (int i = 0; i < 4; ++i)
            pots << QJsonObject{{QStringLiteral("id"), QStringLiteral("pot-%1").arg(i)},
                                {QStringLiteral("item_id"), QStringLiteral("svc-pot-%1").arg(i)},
                                {QStringLiteral("item_name"), QStringLiteral("Soup %1").arg(i + 1)},
                                {QStringLiteral("batch_no"), 1},
                                {QStringLiteral("starting_value"), 0},
                                {QStringLiteral("cost_added"), 5000},
                                {QStringLiteral("total_cost"), 5000},
                                {QStringLiteral("status"), QStringLiteral("open")},
                                {QStringLiteral("opened_at"), opened.toIso()}};
        r.f.fake.setCollection(QStringLiteral("/api/restaurant/menu-batches/"), pots);
        r.data->refreshChanged();

        QWidget window;
        auto *close = sheetOver<RestaurantCloseDaySheet>(window, r, size);
        QVERIFY(close);
        QTRY_VERIFY(close->hasLoaded());
        QTRY_VERIFY(close->closeButton()->isEnabled());
        QTRY_VERIFY(close->valueLeftField(QStringLiteral("pot-3")));

        const QList<QScrollArea *> scrolls = close->findChildren<QScrollArea *>();
        QCOMPARE(scrolls.size(), 1);
        QScrollArea *list = scrolls.first();
        QCOMPARE(list->objectName(), QStringLiteral("closeDayList"));
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        QVERIFY(close->geometry().bottom() <= window.height());
        const QRect button(close->closeButton()->mapTo(&window, QPoint(0, 0)), close->closeButton()->size());
        QVERIFY(window.rect().contains(button));
        for (int i = 0; i < 4; ++i)
            QVERIFY(list->widget()->isAncestorOf(close->valueLeftField(QStringLiteral("pot-%1").arg(i))));
        shots::save(window, QStringLiteral("restaurant_close_day_long_%1x%2").arg(size.width()).arg(size.height()));

        // Scrolled to its end, the list shows the last pot's field whole.
        QLineEdit *last = close->valueLeftField(QStringLiteral("pot-3"));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY(list->viewport()->rect().contains(
            QRect(last->mapTo(list->viewport(), QPoint(0, 0)), last->size())));
        shots::save(window,
                    QStringLiteral("restaurant_close_day_long_end_%1x%2").arg(size.width()).arg(size.height()));
    }

    // What was typed in a day sheet (a prep count, a batch cost, a physical
    // count, a carry-over ticked) is not thrown away by Escape without
    // "Discard changes?"; a sheet left as it was filled in when its lists
    // came closes at once, as does the summary of a closed day.
    void aTypedDaySheetAsksBeforeItCloses_data()
    {
        QTest::addColumn<QString>("sheet"); // open, close
        QTest::addColumn<QString>("change"); // none, qty, cost, count, carry
        QTest::addColumn<QSize>("size");
        QTest::newRow("Open Day, untouched") << "open" << "none" << QSize(1280, 800);
        QTest::newRow("Open Day, a prep count typed") << "open" << "qty" << QSize(1280, 800);
        QTest::newRow("Open Day, a batch cost typed") << "open" << "cost" << QSize(1024, 700);
        QTest::newRow("Close Day, untouched") << "close" << "none" << QSize(1280, 800);
        QTest::newRow("Close Day, a count typed") << "close" << "count" << QSize(1024, 700);
        QTest::newRow("Close Day, carried over") << "close" << "carry" << QSize(1280, 800);
    }
    void aTypedDaySheetAsksBeforeItCloses()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, change);
        QFETCH(QSize, size);
        Restaurant r;
        if (sheet == QLatin1String("close"))
            r.f.db->openDayItem(dayLineOf(r.f.bizId, QStringLiteral("line-1"), kJollof, QStringLiteral("Jollof Rice"), 12,
                                          nowLocal()),
                                std::nullopt);
        QWidget window;
        BottomSheet *open = nullptr;
        if (sheet == QLatin1String("open")) {
            auto *day = sheetOver<RestaurantOpenDaySheet>(window, r, size);
            QVERIFY(day);
            open = day;
            QTRY_VERIFY(!day->isLoading());
            QCOMPARE(day->qtyField(kJollof)->text(), QString()); // blank, typed when prepped
            if (change == QLatin1String("qty"))
                QTest::keyClicks(day->qtyField(kChapman), QStringLiteral("5"));
            if (change == QLatin1String("cost"))
                QTest::keyClicks(day->dishCostField(kEgusi), QStringLiteral("3000"));
        } else {
            auto *day = sheetOver<RestaurantCloseDaySheet>(window, r, size);
            QVERIFY(day);
            open = day;
            QTRY_VERIFY(day->hasLoaded());
            QVERIFY(day->countField(QStringLiteral("line-1")));
            if (change == QLatin1String("count"))
                QTest::keyClicks(day->countField(QStringLiteral("line-1")), QStringLiteral("4"));
            if (change == QLatin1String("carry"))
                day->carryBox(QStringLiteral("line-1"))->click();
        }
        if (change == QLatin1String("none")) {
            QCOMPARE(discardask::afterEscape(open), discardask::closed);
        } else {
            QCOMPARE(discardask::afterEscape(open), discardask::asked);
            if (change == QLatin1String("cost") || change == QLatin1String("count"))
                shots::take(window, QStringLiteral("restaurant_%1_day_discard").arg(sheet));
            QVERIFY(discardask::discard(open));
        }
        // Nothing was opened or closed.
        QCOMPARE(r.f.db->getOpenDayLines(r.f.bizId).size(), sheet == QLatin1String("close") ? 1 : 0);
        open->deleteLater();
        QVERIFY(r.f.waitForBackground());
    }

    // Nothing typed: the sheet closes, says so, and stores nothing.
    void nothingEnteredOpensNothing()
    {
        Restaurant r;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new RestaurantOpenDaySheet(&window, *r.data);
        bool answer = false;
        [](RestaurantOpenDaySheet *s, bool *out) -> QCoro::Task<> { *out = co_await s->open(); }(sheet, &answer);
        QTRY_VERIFY(!sheet->isLoading());
        sheet->qtyField(kJollof)->clear();
        clickButton(sheet->openButton());
        QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(), QStringLiteral("Nothing entered — day not opened"));
        QTRY_VERIFY(answer);
        QVERIFY(r.f.db->getOpenDayLines(r.f.bizId).isEmpty());
        QVERIFY(r.f.fake.collection(QStringLiteral("/api/restaurant/menu-batches/")).isEmpty());
        sheet->deleteLater();
    }

    // Opening again (after a failure part-way) leaves an item that already
    // has an open line as it is.
    void openingAgainSkipsOpenItems()
    {
        Restaurant r;
        r.f.db->openDayItem(
            dayLineOf(r.f.bizId, QStringLiteral("line-first"), kJollof, QStringLiteral("Jollof Rice"), 12, nowLocal()),
            std::nullopt);
        r.f.db->setItemQty(kJollof, 9); // three sold since
        r.data->refreshChanged();
        QWidget window;
        auto *sheet = sheetOver<RestaurantOpenDaySheet>(window, r, QSize(1024, 700));
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QTest::keyClicks(sheet->qtyField(kChapman), QStringLiteral("5"));
        clickButton(sheet->openButton());
        QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(), QStringLiteral("Day opened — 1 item"));
        const QList<DayLine> open = r.f.db->getOpenDayLines(r.f.bizId);
        QCOMPARE(open.size(), 2);
        QCOMPARE(stockrows::itemQty(r.f, kJollof), 9); // not set back to 12
        QCOMPARE(stockrows::itemQty(r.f, kChapman), 5);
        sheet->deleteLater();
        QVERIFY(r.f.waitForBackground());
    }

    // A day opened before midnight is still open after it: the banner
    // counts its line and the close sheet closes it.
    // The summary left by "Done" or dismissed: the day was closed either
    // way, and the banner says so.
    void closingAfterMidnight_data()
    {
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("done") << false;
        QTest::newRow("summary dismissed") << true;
    }
    void closingAfterMidnight()
    {
        QFETCH(bool, dismissed);
        Restaurant r;
        const DateTime lastNight = nowLocal().startOfDay().addSecs(-3 * 3600);
        r.f.db->openDayItem(
            dayLineOf(r.f.bizId, QStringLiteral("line-night"), kJollof, QStringLiteral("Jollof Rice"), 10, lastNight),
            std::nullopt);
        r.data->refreshChanged();
        auto *banner = new DayBanner(r.args());
        Holder window(banner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!banner->isLoading());
        QCOMPARE(banner->textLabel()->text(), QStringLiteral("Today's stock is open — 1 item"));

        clickButton(banner->button());
        auto *close = sheetIn<RestaurantCloseDaySheet>(window);
        QVERIFY(close);
        QTRY_VERIFY(close->hasLoaded());
        QVERIFY(close->countField(QStringLiteral("line-night")));
        QTRY_VERIFY(close->closeButton()->isEnabled());
        clickButton(close->closeButton());
        QTRY_VERIFY(close->showsSummary());
        QCOMPARE(close->summaryLines().size(), 1);
        QCOMPARE(close->summaryLines().first().wasted, qint64(0)); // blank: as expected
        QVERIFY(r.f.db->getOpenDayLines(r.f.bizId).isEmpty());
        if (dismissed)
            close->finish(false);
        else
            clickButton(close->findChild<AppButton *>(QStringLiteral("daySummaryDone")));
        QTRY_COMPARE(banner->textLabel()->text(), QStringLiteral("Today's stock hasn't been opened yet"));
        QVERIFY(r.f.waitForBackground());
    }

    // "Close Day" waits for the open lines: pressed early it does nothing
    // (never a summary of a close that did not happen).
    void closeWaitsForTheOpenLines()
    {
        Restaurant r;
        r.f.db->openDayItem(
            dayLineOf(r.f.bizId, QStringLiteral("line-1"), kJollof, QStringLiteral("Jollof Rice"), 12, nowLocal()),
            std::nullopt);
        // The menu batches' answer waits until the early press is made.
        FakeService::Reply batches;
        batches.body = QJsonArray{};
        r.f.fake.scriptReply(QStringLiteral("/api/restaurant/menu-batches/"), batches, 1, "GET");
        r.f.fake.holdAnswers(QStringLiteral("/api/restaurant/menu-batches/"));
        QWidget window;
        auto *sheet = sheetOver<RestaurantCloseDaySheet>(window, r);
        QVERIFY(sheet);
        QVERIFY(!sheet->hasLoaded());
        QVERIFY(!sheet->closeButton()->isEnabled());
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QVERIFY(!sheet->showsSummary());
        QTRY_VERIFY(r.f.fake.heldAnswers() >= 1);
        QVERIFY(!sheet->hasLoaded());
        r.f.fake.releaseAnswers();
        QTRY_VERIFY(sheet->hasLoaded());
        QVERIFY(sheet->closeButton()->isEnabled());
        // The fields came after the sheet was up: the keyboard starts on the first.
        QTRY_COMPARE(window.focusWidget(), static_cast<QWidget *>(sheet->countField(QStringLiteral("line-1"))));
        QCOMPARE(r.f.db->getOpenDayLines(r.f.bizId).size(), 1);
        sheet->deleteLater();
        QVERIFY(r.f.waitForBackground());
    }

    // Another computer closes the day while this one's Close Day sheet is
    // open: the close reads the day's lines from the service first, closes
    // nothing, says why and lists what is still open; the stock the other
    // computer carried over stays.
    void aDayClosedOnAnotherComputerIsNotClosedAgain()
    {
        Restaurant r;
        const DayLine line =
            dayLineOf(r.f.bizId, QStringLiteral("line-1"), kJollof, QStringLiteral("Jollof Rice"), 12, nowLocal());
        r.f.db->openDayItem(line, std::nullopt);
        QVERIFY(r.f.waitForBackground());
        r.data->refreshChanged();
        QWidget window;
        auto *sheet = sheetOver<RestaurantCloseDaySheet>(window, r);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->hasLoaded());
        QVERIFY(sheet->countField(line.id));

        const QString closePath = QStringLiteral("/api/restaurant/day-lines/line-1/close/");
        waitTask(r.f.api->closeDayLineRemote(line.id, true, 7));
        QTest::keyClicks(sheet->countField(line.id), QStringLiteral("3"));
        clickButton(sheet->closeButton());
        QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(),
                     QStringLiteral("This day was already closed on another computer, so nothing was closed here. "
                                    "The list now shows what is still open."));
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(!sheet->showsSummary());
        QVERIFY(!sheet->countField(line.id));
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("closeDayEmpty")));
        QVERIFY(!sheet->closeButton()->isEnabled());
        shots::take(window, QStringLiteral("restaurant_close_day_closed_elsewhere"));
        QCOMPARE(stockrows::itemQty(r.f, kJollof), 12);
        QVERIFY(r.f.waitForBackground());
        QCOMPARE(r.f.fake.requestsTo(closePath, "POST").size(), 1);
        QCOMPARE(r.f.fake.collection(QStringLiteral("/api/restaurant/day-lines/")).first().value("closed_qty").toInt(),
                 7);
        sheet->deleteLater();
    }
};

QTEST_MAIN(TestRestaurantDay)
#include "tst_restaurant_day.moc"
