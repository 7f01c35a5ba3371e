#include "core/api/api_call.h"
#include "core/api/api_client.h"
#include "core/providers/shared_data.h"
#include "core/reports/pdf_read.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/card_list.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/report_preview.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/tovra_toast.h"
#include "features/screens.h"
#include "features/warehouse/stock_movement_screen.h"
#include "features/warehouse/warehouse_inventory_screen.h"
#include "features/warehouse/warehouse_pages.h"
#include "features/warehouse/warehouse_sheets.h"
#include "features/warehouse/waybills_screen.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/location.h"
#include "shared/models/waybill.h"
#include "support/platform_answers.h"
#include "support/discard_question.h"
#include "support/screen_fixture.h"
#include "support/sale_rows.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"
#include "support/wait_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

const QString kShop = QStringLiteral("loc-shop");
const QString kWh = QStringLiteral("loc-wh");
const QString kWh2 = QStringLiteral("loc-wh2");
const QString kOld = QStringLiteral("loc-old");
const QString kRice = QStringLiteral("item-rice");
const QString kBeans = QStringLiteral("item-beans");

Location place(const QString &bizId, const QString &id, const QString &name, const QString &type, bool active = true,
               bool isDefault = false)
{
    Location l;
    l.bizId = bizId;
    l.id = id;
    l.name = name;
    l.type = type;
    l.isActive = active;
    l.isDefault = isDefault;
    l.createdAt = at("2025-01-02T09:30:00.000");
    l.updatedAt = l.createdAt;
    return l;
}

// A shop, two warehouses and a closed branch; rice held at the warehouse
// (10 bags in two batches), beans at the shop only.
struct WarehouseSetup : ScreenFixture
{
    // Set when the page openWarehouse opened has closed. The fixture holds
    // it, declared before the window: a test may end with the page open, and
    // the window's end then closes the page and sets it.
    bool pageClosed = false;
    QWidget window;
    Location warehouse;

    WarehouseSetup()
    {
        saveBusiness(QStringLiteral("retail"), {QStringLiteral("inventory"), QStringLiteral("warehouse")}, f.ownerId,
                     at("2025-01-02T09:30:00.000"));
        warehouse = place(f.bizId, kWh, QStringLiteral("Apapa Warehouse"), Location::typeWarehouse);
        f.db->upsertLocation(place(f.bizId, kShop, QStringLiteral("Main Shop"), Location::typeBranch, true, true));
        f.db->upsertLocation(warehouse);
        f.db->upsertLocation(place(f.bizId, kWh2, QStringLiteral("Ikeja Depot"), Location::typeWarehouse));
        f.db->upsertLocation(place(f.bizId, kOld, QStringLiteral("Old Branch"), Location::typeBranch, false));
        InventoryItem rice = stockrows::item(f.bizId, kRice, QStringLiteral("Rice 50kg"), 100);
        rice.unit = QStringLiteral("Bag");
        f.db->upsertInventoryItem(rice);
        f.db->upsertInventoryItem(stockrows::item(f.bizId, kBeans, QStringLiteral("Beans"), 50));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-mar"), kRice, 3, kWh, "2030-03-10", 100.0));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-jun"), kRice, 7, kWh, "2030-06-10", 120.0));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-beans"), kBeans, 20, kShop));
        signIn(UserRole::owner, {}, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
        start();
        window.resize(1280, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    QString toast() { return ToastHost::forWindow(&window)->currentMessage(); }

    WarehouseInventoryScreen *openWarehouse()
    {
        pageClosed = false;
        run(warehouse::openWarehouseInventory(&window, *data, warehouse), &pageClosed);
        return waitFor<WarehouseInventoryScreen>();
    }

    static QCoro::Task<> run(QCoro::Task<> task, bool *done)
    {
        co_await std::move(task);
        *done = true;
    }

    template<typename T>
    T *waitFor()
    {
        T *found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (T *candidate : window.findChildren<T *>()) {
                if (candidate->isVisible())
                    found = candidate;
            }
            return found != nullptr;
        });
        return found;
    }

    int heldAt(const QString &location, const QString &item = kRice) { return f.db->availableQtyAtLocation(item, location); }
};

QAbstractButton *button(QWidget *root, const QString &name, const QString &text = {})
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>(name)) {
        if (b->isVisible() && (text.isEmpty() || b->text() == text || b->text().endsWith(text)))
            return b;
    }
    return nullptr;
}

bool click(QWidget *root, const QString &name, const QString &text = {})
{
    QAbstractButton *b = button(root, name, text);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

void type(QWidget *root, const QString &name, const QString &text)
{
    auto *field = root->findChild<QLineEdit *>(name);
    QVERIFY2(field, qPrintable(name));
    field->clear();
    QTest::keyClicks(field, text);
}

QString statValue(QWidget *root, const QString &name)
{
    auto *card = root->findChild<StatCard *>(name);
    if (!card)
        return {};
    QStringList texts;
    for (QLabel *l : card->findChildren<QLabel *>()) {
        if (l->isVisibleTo(card))
            texts << l->text();
    }
    return texts.join(QLatin1Char('|'));
}

void clickAction(CardList *list, int row, const QString &action)
{
    const QRect rect = list->actionRect(row, action);
    QVERIFY2(!rect.isEmpty(), qPrintable(action));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void shoot(QWidget &window, const QString &name)
{
    shots::take(window, name, {QSize(1280, 800), QSize(1024, 700)}, 300);
    window.resize(1280, 800);
    QTest::qWait(50);
}

// The newest stored waybill.
Waybill lastWaybill(WarehouseSetup &s)
{
    return s.f.db->getWaybills(s.f.bizId).value(0);
}

// Opens the warehouse's page and its dispatch sheet and submits 6 bags of
// rice to the shop; the sheet, or null when a step could not be taken.
DispatchSheet *dispatchSixBagsToTheShop(WarehouseSetup &s)
{
    WarehouseInventoryScreen *page = s.openWarehouse();
    if (!page || !QTest::qWaitFor([page] { return page->loaded(); }) || !click(page, "dispatchButton"))
        return nullptr;
    auto *sheet = s.waitFor<DispatchSheet>();
    if (!sheet)
        return nullptr;
    type(sheet, "dispatchSearch", "rice");
    if (!click(sheet, "pickCandidate"))
        return nullptr;
    type(sheet, "dispatchQty", "6");
    if (!click(sheet, "dispatchAddLine"))
        return nullptr;
    sheet->choose(kShop);
    return click(sheet, "dispatchSubmit", "Dispatch (1 item)") ? sheet : nullptr;
}

// The store as the next start opens it (in `disk`), its retry run done.
std::unique_ptr<AppDatabase> startAgain(WarehouseSetup &s, const QTemporaryDir &disk)
{
    std::unique_ptr<AppDatabase> reopened = s.f.reopenedAfterAKill(disk);
    waitTask(reopened->retryPendingSync(s.f.bizId));
    s.f.waitForBackground();
    return reopened;
}

int intentsKept(AppDatabase &db)
{
    return AppDatabaseTestAccess(db).scalar(QStringLiteral("SELECT COUNT(*) FROM service_intents")).toInt();
}

// A stock event on the service, inside its batch, as the pull reads it.
QJsonObject serviceEvent(const QString &id, const QString &kind, int qty, const QString &note, const QString &createdAt,
                         const QJsonValue &from = {}, const QJsonValue &to = {})
{
    return QJsonObject{{"id", id},     {"kind", kind},           {"qty", qty},
                       {"note", note}, {"staff_name", "Bola"},   {"created_at", createdAt},
                       {"from_location", from.isUndefined() ? QJsonValue() : from},
                       {"to_location", to.isUndefined() ? QJsonValue() : to}};
}

// Rice on the service: its two batches at the warehouse with their events.
QJsonObject riceOnTheService(QJsonObject rice)
{
    rice.insert("batches",
                QJsonArray{QJsonObject{{"id", "b-mar"}, {"location", kWh}, {"qty", 3}, {"cost_price", 100},
                                       {"created_at", "2025-01-05T09:00:00.000"},
                                       {"updated_at", "2025-01-05T09:00:00.000"},
                                       {"events", QJsonArray{serviceEvent("e1", "received", 5, "From Dangote, lot 7",
                                                                          "2025-01-05T09:00:00.000", {}, kWh),
                                                             serviceEvent("e2", "adjusted", 0, "Stock correction: 5 → 4",
                                                                          "2025-01-06T09:00:00.000", kWh),
                                                             serviceEvent("e3", "transferred", 1, "=SUM(A1:A9)",
                                                                          "2025-01-07T09:00:00.000", kWh, kShop)}}},
                           QJsonObject{{"id", "b-jun"}, {"location", kWh}, {"qty", 7}, {"cost_price", 120},
                                       {"created_at", "2025-01-08T09:00:00.000"},
                                       {"updated_at", "2025-01-08T09:00:00.000"},
                                       {"events", QJsonArray{serviceEvent("e4", "received", 7, "",
                                                                          "2025-01-08T09:00:00.000", {}, kWh)}}}});
    return rice;
}

// Rice on the service with 330 events at the warehouse: 400 bags received
// on 5 January 2025 and 7 on the 8th, then a bag sold every 12 hours from
// 1 February (328 sales, "Sale TV-0001" on); 79 bags held.
QJsonObject riceWithALongLog(QJsonObject rice)
{
    QJsonArray march{serviceEvent("e-in", "received", 400, "", "2025-01-05T09:00:00.000", {}, kWh)};
    DateTime when = DateTime::fromLocal(2025, 2, 1, 8, 0);
    for (int n = 1; n <= 328; ++n) {
        march.append(serviceEvent(QStringLiteral("e-sale-%1").arg(n), "sold", 1,
                                  QStringLiteral("Sale TV-%1").arg(n, 4, 10, QLatin1Char('0')), when.toIso(), kWh));
        when = when.addSecs(12 * 3600);
    }
    rice.insert("batches",
                QJsonArray{QJsonObject{{"id", "b-mar"}, {"location", kWh}, {"qty", 72}, {"cost_price", 100},
                                       {"created_at", "2025-01-05T09:00:00.000"},
                                       {"updated_at", "2025-01-05T09:00:00.000"}, {"events", march}},
                           QJsonObject{{"id", "b-jun"}, {"location", kWh}, {"qty", 7}, {"cost_price", 120},
                                       {"created_at", "2025-01-08T09:00:00.000"},
                                       {"updated_at", "2025-01-08T09:00:00.000"},
                                       {"events", QJsonArray{serviceEvent("e-jun", "received", 7, "",
                                                                          "2025-01-08T09:00:00.000", {}, kWh)}}}});
    return rice;
}

// The records of a CSV export (the header first) and the sum of its Qty
// column (`qtyColumn`).
std::pair<QStringList, qint64> csvRecords(const QString &path, int qtyColumn)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList records = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    qint64 sum = 0;
    for (const QString &record : records.mid(1))
        sum += record.split(u',').value(qtyColumn).toLongLong();
    return {records, sum};
}

} // namespace

class TestWarehouseScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerAreaStyles();
        theme::apply(*qApp);
    }
    void cleanup() { QTRY_COMPARE(runningActions(), 0); }

    // The page's figures, then a delivery of a known item and a new product.
    void receiveGoodsAtTheWarehouse()
    {
        WarehouseSetup s;
        WarehouseInventoryScreen *page = s.openWarehouse();
        QVERIFY(page);
        QTRY_VERIFY(page->loaded());
        QCOMPARE(statValue(page, "whStockValue"), QStringLiteral("STOCK VALUE|₦1,140"));
        QCOMPARE(statValue(page, "whTotalProducts"), QStringLiteral("TOTAL PRODUCTS|1"));
        QCOMPARE(statValue(page, "whOutOfStock"), QStringLiteral("OUT OF STOCK|1|Zero on hand"));
        QCOMPARE(statValue(page, "whLowStock"), QStringLiteral("LOW STOCK|0"));
        const auto shows = [page](const QString &name) {
            for (QWidget *w : page->findChildren<QWidget *>(name)) {
                if (w->isVisible())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(shows(QStringLiteral("whMovementsEmpty")));
        QVERIFY(shows(QStringLiteral("whLogEmpty")));
        shoot(s.window, QStringLiteral("warehouse_inventory"));

        QVERIFY(click(page, "receiveGoodsButton"));
        QPointer<ReceiveGoodsSheet> sheet = s.waitFor<ReceiveGoodsSheet>();
        QVERIFY(sheet);
        QVERIFY(click(sheet, "receiveSubmit", "Record Delivery (0 items)"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Add at least one item"));
        QVERIFY(click(sheet, "receiveAddLine"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter a valid quantity"));
        type(sheet, "receiveSearch", "RIC");
        QVERIFY(click(sheet, "pickCandidate"));
        type(sheet, "receiveQty", "5");
        type(sheet, "receiveCost", "130");
        QVERIFY(click(sheet, "receiveAddLine"));
        QVERIFY(click(sheet, "receiveNewProduct"));
        type(sheet, "receiveProductName", "Palm Oil");
        type(sheet, "receiveQty", "4");
        QVERIFY(click(sheet, "receiveAddLine"));
        QCOMPARE(sheet->lines().size(), 2);
        type(sheet, "supplierField", "Dangote");
        shoot(s.window, QStringLiteral("warehouse_receive"));
        QVERIFY(click(sheet, "receiveSubmit", "Record Delivery (2 items)"));
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QTRY_COMPARE(s.toast(), QStringLiteral("Delivery recorded!"));

        QCOMPARE(s.heldAt(kWh), 15);
        const auto oil = s.f.db->findItemByName(s.f.bizId, QStringLiteral("Palm Oil"));
        QVERIFY(oil);
        QCOMPARE(s.heldAt(kWh, oil->id), 4);
        const Waybill delivery = lastWaybill(s);
        QCOMPARE(delivery.status, Waybill::statusReceived);
        QCOMPARE(delivery.fromSupplierName, QStringLiteral("Dangote"));
        QTRY_COMPARE(page->logShown().size(), 1);
        QTRY_COMPARE(statValue(page, "whTotalProducts"), QStringLiteral("TOTAL PRODUCTS|2"));
        QVERIFY(page->logShown().first().isReceived());
        QVERIFY(page->findChild<CardList *>("whWaybillLog")->actionRect(0, "confirm").isEmpty());
        page->setDirection(QStringLiteral("Outgoing"));
        QCOMPARE(page->logShown().size(), 0);
        page->setDirection(QStringLiteral("All"));

        QVERIFY(click(page, "titleBarBack"));
        QTRY_VERIFY(s.pageClosed);
    }

    // The item search by keys, in both sheets: Down goes to the candidates
    // and through them (Up back to the search), never scrolling the sheet
    // away; Enter picks, handing the keys to the quantity. Enter with
    // nothing to pick never sends the sheet: with a line made and the search
    // empty it hands the keys to the sheet's button, which is not pressed.
    void theItemSearchByKeys_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("submit");
        QTest::addColumn<int>("candidates");
        QTest::newRow("receive") << "receiveGoodsButton" << "receiveSearch" << "receiveQty" << "receiveAddLine"
                                 << "receiveSubmit" << 2;
        QTest::newRow("dispatch") << "dispatchButton" << "dispatchSearch" << "dispatchQty" << "dispatchAddLine"
                                  << "dispatchSubmit" << 1;
    }
    void theItemSearchByKeys()
    {
        QFETCH(QString, opener);
        QFETCH(QString, search);
        QFETCH(QString, quantity);
        QFETCH(QString, add);
        QFETCH(QString, submit);
        QFETCH(int, candidates);
        WarehouseSetup s;
        s.window.activateWindow();
        QTRY_VERIFY(s.window.isActiveWindow());
        WarehouseInventoryScreen *page = s.openWarehouse();
        QVERIFY(page);
        QTRY_VERIFY(page->loaded());
        // The opener by keys, ringed (on the amber "+ Receive Goods" too);
        // the keyboard, not the mouse, was used last.
        QTest::keyClick(page, Qt::Key_Shift);
        button(page, opener)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button(page, opener)->property("keyboardFocus").toBool());
        shoot(s.window, QStringLiteral("warehouse_opener_ringed_") + QString::fromUtf8(QTest::currentDataTag()));
        QTest::keyClick(button(page, opener), Qt::Key_Return);
        QPointer<BottomSheet> sheet = s.waitFor<BottomSheet>();
        QVERIFY(sheet);
        auto *field = sheet->findChild<QLineEdit *>(search);
        QVERIFY(field);
        const auto keys = [] { return QApplication::focusWidget(); };
        auto *sender = sheet->findChild<QPushButton *>(submit);
        QVERIFY(sender);
        QSignalSpy sent(sender, &QPushButton::clicked);
        field->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys(), field);

        // Nothing typed: Enter and the arrows leave the keys and the sheet be.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down, Qt::Key_Up})
            QTest::keyClick(field, key);
        QCOMPARE(keys(), field);
        QVERIFY(sheet->isOpen());
        QCOMPARE(sent.size(), 0);

        // "e": Rice 50kg, and at the warehouse's receiving Beans too.
        QTest::keyClicks(field, QStringLiteral("e"));
        QList<QPushButton *> shown;
        QTRY_COMPARE((shown = sheet->findChildren<QPushButton *>("pickCandidate")).size(), candidates);
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(keys(), shown.first());
        QVERIFY(shown.first()->property("keyboardFocus").toBool());
        shoot(s.window, QStringLiteral("warehouse_candidate_by_keys_") + QString::fromUtf8(QTest::currentDataTag()));
        // Down to the next candidate; on the last it stays there.
        QTest::keyClick(keys(), Qt::Key_Down);
        QCOMPARE(keys(), shown.last());
        if (candidates > 1) {
            QTest::keyClick(keys(), Qt::Key_Up);
            QCOMPARE(keys(), shown.first());
        }
        QTest::keyClick(keys(), Qt::Key_Up);
        QCOMPARE(keys(), field);
        // Typing on a suggestion goes on with the search, the key included;
        // Backspace too.
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClicks(keys(), QStringLiteral("x"));
        QCOMPARE(keys(), field);
        QCOMPARE(field->text(), QStringLiteral("ex"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTRY_COMPARE((shown = sheet->findChildren<QPushButton *>("pickCandidate")).size(), candidates);
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(keys(), shown.first());
        QTest::keyClick(keys(), Qt::Key_Backspace);
        QCOMPARE(keys(), field);
        QCOMPARE(field->text(), QString());
        QTest::keyClicks(field, QStringLiteral("e"));
        QTRY_COMPARE((shown = sheet->findChildren<QPushButton *>("pickCandidate")).size(), candidates);
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(keys(), Qt::Key_Down);
        const QString chosen = shown.last()->property("itemId").toString();
        QTest::keyClick(keys(), Qt::Key_Return);
        QTRY_COMPARE(keys()->objectName(), quantity);
        QCOMPARE(sheet->findChild<WarehouseItemPicker *>()->picked().value_or(InventoryItem{}).id, chosen);

        // Enter in the search picks its first candidate.
        sheet->findChild<WarehouseItemPicker *>()->clear();
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, QStringLiteral("ric"));
        QTRY_VERIFY(sheet->findChild<QPushButton *>("pickCandidate"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(keys()->objectName(), quantity);
        QCOMPARE(sheet->findChild<WarehouseItemPicker *>()->picked().value_or(InventoryItem{}).id, kRice);
        QTest::keyClicks(keys(), QStringLiteral("2"));
        QVERIFY(click(sheet, add));
        QTRY_VERIFY(button(sheet, "lineRemove"));
        field->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys(), field);

        // A line made and the search empty: Enter hands the keys to the
        // sheet's button, ringed, and sends nothing.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(keys()->objectName(), submit);
        QVERIFY(keys()->property("keyboardFocus").toBool());
        shoot(s.window, QStringLiteral("warehouse_submit_by_keys_") + QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(sheet->isOpen());
        QCOMPARE(sent.size(), 0);
        QCOMPARE(s.f.db->getWaybills(s.f.bizId).size(), 0);
        sheet->finish(false);
    }

    // A delivery being put together (a line added, its fields cleared for
    // the next; a supplier typed) is not thrown away by Escape without
    // "Discard changes?"; an untouched sheet closes at once.
    void aDeliveryBeingEnteredAsksBeforeItCloses_data()
    {
        QTest::addColumn<QString>("change"); // none, line, supplier
        QTest::newRow("untouched") << "none";
        QTest::newRow("a line added") << "line";
        QTest::newRow("a supplier typed") << "supplier";
    }
    void aDeliveryBeingEnteredAsksBeforeItCloses()
    {
        QFETCH(QString, change);
        WarehouseSetup s;
        auto *sheet = new ReceiveGoodsSheet(&s.window, *s.data, s.warehouse);
        [](ReceiveGoodsSheet *open) -> QCoro::Task<> { (void)co_await open->open(); }(sheet);
        QVERIFY(sheet->isOpen());
        if (change == QLatin1String("line")) {
            type(sheet, "receiveSearch", "RIC");
            QVERIFY(click(sheet, "pickCandidate"));
            type(sheet, "receiveQty", "5");
            QVERIFY(click(sheet, "receiveAddLine"));
            QCOMPARE(sheet->lines().size(), 1);
            QCOMPARE(sheet->findChild<QLineEdit *>("receiveQty")->text(), QString());
        }
        if (change == QLatin1String("supplier"))
            type(sheet, "supplierField", "Dangote");
        if (change == QLatin1String("none")) {
            QCOMPARE(discardask::afterEscape(sheet), discardask::closed);
        } else {
            QCOMPARE(discardask::afterEscape(sheet), discardask::asked);
            if (change == QLatin1String("line"))
                shoot(s.window, QStringLiteral("warehouse_receive_discard"));
            QVERIFY(discardask::discard(sheet));
        }
        QCOMPARE(s.heldAt(kWh), 10);
        sheet->deleteLater();
    }

    // Enter in a line's quantity (or cost) adds that line, as its "Add"
    // does: it never sends the list without it (a delivery recorded a line
    // short, a dispatch refused for having none).
    void enterInAQuantityAddsTheLine_data()
    {
        QTest::addColumn<QString>("sheetKind"); // receive, dispatch
        QTest::addColumn<QString>("field");
        QTest::newRow("receive: quantity") << "receive" << "receiveQty";
        QTest::newRow("receive: cost") << "receive" << "receiveCost";
        QTest::newRow("dispatch: quantity") << "dispatch" << "dispatchQty";
    }
    void enterInAQuantityAddsTheLine()
    {
        QFETCH(QString, sheetKind);
        QFETCH(QString, field);
        WarehouseSetup s;
        const bool receiving = sheetKind == QLatin1String("receive");
        BottomSheet *sheet = nullptr;
        if (receiving)
            sheet = new ReceiveGoodsSheet(&s.window, *s.data, s.warehouse);
        else
            sheet = new DispatchSheet(&s.window, *s.data, s.warehouse, s.data->inventoryProvider().value());
        [](BottomSheet *open) -> QCoro::Task<> { (void)co_await open->open(); }(sheet);
        QVERIFY(sheet->isOpen());
        const auto lines = [&] {
            return receiving ? qobject_cast<ReceiveGoodsSheet *>(sheet)->lines().size()
                             : qobject_cast<DispatchSheet *>(sheet)->lines().size();
        };
        if (receiving) {
            // A delivery with a line already in it, as Enter would send.
            type(sheet, "receiveSearch", "RIC");
            QVERIFY(click(sheet, "pickCandidate"));
            type(sheet, "receiveQty", "5");
            QVERIFY(click(sheet, "receiveAddLine"));
            QVERIFY(click(sheet, "receiveNewProduct"));
            type(sheet, "receiveProductName", "Palm Oil");
            type(sheet, "receiveQty", "4");
        } else {
            qobject_cast<DispatchSheet *>(sheet)->choose(kShop);
            type(sheet, "dispatchSearch", "rice");
            QVERIFY(click(sheet, "pickCandidate"));
            type(sheet, "dispatchQty", "3");
        }
        const qsizetype before = lines();
        auto *edit = sheet->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        if (field == u"receiveCost")
            type(sheet, "receiveCost", "90");
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(lines(), before + 1);
        QVERIFY(sheet->isOpen());
        QCOMPARE(s.heldAt(kWh), 10);
        QCOMPARE(s.f.db->getWaybills(s.f.bizId).size(), 0);
        sheet->deleteLater();
    }

    // A dispatch to the shop: the sheet's refusals, the waybill document,
    // and the receipt at the shop on the waybills screen, booked once
    // however often it is confirmed.
    void dispatchThenConfirmAtTheShop()
    {
        WarehouseSetup s;
        WarehouseInventoryScreen *page = s.openWarehouse();
        QTRY_VERIFY(page->loaded());
        QVERIFY(click(page, "dispatchButton"));
        auto *sheet = s.waitFor<DispatchSheet>();
        QVERIFY(sheet);
        QStringList chips;
        for (QAbstractButton *chip : sheet->findChildren<QAbstractButton *>("destinationChip"))
            chips << chip->text();
        QCOMPARE(chips, QStringList({"🏭 Ikeja Depot", "🏬 Main Shop"}));

        QVERIFY(click(sheet, "dispatchSubmit", "Dispatch (0 items)"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Add at least one item"));
        QVERIFY(click(sheet, "dispatchAddLine"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Pick a product first"));
        type(sheet, "dispatchSearch", "rice");
        QVERIFY(click(sheet, "pickCandidate"));
        type(sheet, "dispatchQty", "11");
        QVERIFY(click(sheet, "dispatchAddLine"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter a valid quantity (max 10)"));
        type(sheet, "dispatchQty", "6");
        QVERIFY(click(sheet, "dispatchAddLine"));
        QVERIFY(click(sheet, "dispatchSubmit", "Dispatch (1 item)"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Choose a destination"));
        sheet->choose(kShop);
        type(sheet, "dispatchNote", "Weekly run");
        shoot(s.window, QStringLiteral("warehouse_dispatch"));
        QVERIFY(click(sheet, "dispatchSubmit"));

        auto *preview = s.waitFor<ReportPreviewPage>();
        QVERIFY(preview);
        const Waybill sent = lastWaybill(s);
        QCOMPARE(sent.status, Waybill::statusInTransit);
        QCOMPARE(preview->title(), QStringLiteral("Waybill — ") + sent.ref);
        const QString text = pdfread::popplerText(preview->pdf());
        QVERIFY2(text.contains(sent.ref), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Apapa Warehouse")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Main Shop")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Rice 50kg")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Weekly run")), qPrintable(text));
        // "Landscape" lays the waybill out again across a turned page.
        auto *turn = preview->findChild<QPushButton *>(QStringLiteral("orientationToggle"));
        QVERIFY(turn && turn->isVisible());
        QTest::mouseClick(turn, Qt::LeftButton);
        QTRY_COMPARE(pdfread::pages(preview->pdf()).value(0).size.toSize(), QSize(842, 595));
        QVERIFY(pdfread::popplerText(preview->pdf()).contains(sent.ref));
        shoot(s.window, QStringLiteral("waybill_landscape"));
        QCOMPARE(s.heldAt(kWh), 4);
        QCOMPARE(s.heldAt(kShop), 0);
        Router::answer(preview);
        QTRY_COMPARE(page->logShown().size(), 1);
        QVERIFY(page->findChild<CardList *>("whWaybillLog")->actionRect(0, "confirm").isEmpty()); // outgoing

        // At the shop.
        WaybillsScreen shop(s.args(nullptr, QStringLiteral("/waybills"), kShop));
        shop.resize(1024, 700);
        shop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shop));
        QTRY_COMPARE(shop.shown().size(), 1);
        shots::take(shop, QStringLiteral("waybills"));
        auto *list = shop.findChild<CardList *>("waybillList");
        clickAction(list, 0, "confirm");
        QTRY_COMPARE(ToastHost::forWindow(&shop)->currentMessage(), QStringLiteral("Shipment received!"));
        // A second tap, a stale screen still offering the button, another
        // caller with the old copy: nothing more is booked.
        shop.confirmReceipt(sent);
        QTRY_COMPARE(runningActions(), 0);
        s.f.db->receiveWaybillAtBranch(sent, std::nullopt, std::nullopt);
        QCOMPARE(s.heldAt(kShop), 6);
        QCOMPARE(s.f.db->getBatchesForItem(kRice, kShop).size(), 1);
        QTRY_VERIFY(list->actionRect(0, "confirm").isEmpty());
        QTRY_VERIFY(lastWaybill(s).isReceived());
        QCOMPARE(lastWaybill(s).receivedByStaffName, std::optional<QString>(QStringLiteral("Bola")));
    }

    // Another computer sent 8 of the warehouse's 10 bags meanwhile: the
    // dispatch, asked of the service first, is refused with its sentence,
    // the sheet stays open with its line and nothing leaves here.
    void aDispatchTheServiceRefusesLeavesTheStock()
    {
        WarehouseSetup s;
        QVERIFY(s.f.waitForBackground());
        waitTask(s.f.api->perform(apicall::deductInventoryFefo(kRice, 8, QStringLiteral("transferred"),
                                                               QStringLiteral("Warehouse dispatch"), kWh)));
        DispatchSheet *sheet = dispatchSixBagsToTheShop(s);
        QVERIFY(sheet);
        QTRY_COMPARE(s.toast(), QStringLiteral("The service refused to dispatch 6 Rice 50kg from Apapa Warehouse to "
                                               "Main Shop: Apapa Warehouse holds only 2 now, probably dispatched or "
                                               "sold on another computer. Nothing was dispatched; sync, then try "
                                               "again."));
        QVERIFY(sheet->isVisible());
        QVERIFY(button(sheet, "dispatchSubmit", "Dispatch (1 item)"));
        QCOMPARE(s.heldAt(kWh), 10);
        QVERIFY(s.f.db->getWaybills(s.f.bizId).isEmpty());
        shoot(s.window, QStringLiteral("warehouse_dispatch_refused"));
        sheet->finish(false);
    }

    // A dispatch asked while the service is down whose recording here then
    // fails (the disk refuses the write): the user is told, nothing leaves
    // the warehouse, and the next start does not ask the service for it
    // again — it is given up, its intent gone.
    void aDispatchNotRecordedHereIsNotAskedAgain()
    {
        WarehouseSetup s;
        QVERIFY(s.f.waitForBackground());
        const QString dispatchPath = QStringLiteral("/api/inventory/waybills/dispatch/");
        s.f.fake.scriptReply(dispatchPath, {503}, -1, "POST");
        salerows::breakWrites(s.f, QStringLiteral("waybills"), QStringLiteral("INSERT"));
        DispatchSheet *sheet = dispatchSixBagsToTheShop(s);
        QVERIFY(sheet);
        QTRY_COMPARE(s.toast(), QStringLiteral("Failed. Try again."));
        QTRY_VERIFY(button(sheet, "dispatchSubmit", "Dispatch (1 item)"));
        QCOMPARE(s.f.fake.requestsTo(dispatchPath, "POST").size(), 1);
        QVERIFY(sheet->isVisible());
        QCOMPARE(s.heldAt(kWh), 10);
        QVERIFY(s.f.db->getWaybills(s.f.bizId).isEmpty());
        QCOMPARE(intentsKept(*s.f.db), 0);
        sheet->finish(false);
        QTRY_COMPARE(runningActions(), 0);

        // The service back, the disk with room again: the next start.
        s.f.fake.clearScripts();
        s.f.sql().exec(QStringLiteral("DROP TRIGGER break_waybills_INSERT"));
        QTemporaryDir disk;
        const std::unique_ptr<AppDatabase> reopened = startAgain(s, disk);
        QCOMPARE(s.f.fake.requestsTo(dispatchPath, "POST").size(), 1);
        QVERIFY(s.f.fake.collection(QStringLiteral("/api/inventory/waybills/")).isEmpty());
        QVERIFY(reopened->getWaybills(s.f.bizId).isEmpty());
        QCOMPARE(reopened->availableQtyAtLocation(kRice, kWh), 10);
        QCOMPARE(intentsKept(*reopened), 0);
    }

    // The same of a shipment's receipt confirmed in the warehouse's log.
    void aReceiptNotRecordedHereIsNotAskedAgain()
    {
        WarehouseSetup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-depot"), kBeans, 9, kWh2));
        const Waybill toHere = s.f.db->dispatchWaybillFromWarehouse(
            s.f.bizId, kWh2, {{kBeans, QStringLiteral("Beans"), QStringLiteral("Pack"), 4}}, QString(), std::nullopt,
            std::nullopt, kWh);
        QVERIFY(s.f.waitForBackground());
        QTRY_COMPARE(stockrows::count(s.f, QStringLiteral("pending_calls")), 0);
        const QString receivedPath = apicall::markWaybillReceived(toHere.id, std::nullopt, std::nullopt).path;
        s.f.fake.scriptReply(receivedPath, {503}, -1, "POST");
        salerows::breakWrites(s.f, QStringLiteral("waybills"), QStringLiteral("UPDATE"));
        WarehouseInventoryScreen *page = s.openWarehouse();
        QTRY_VERIFY(page->loaded());
        QTRY_COMPARE(page->logShown().size(), 1);
        page->confirmReceipt(toHere);
        QTRY_COMPARE(s.toast(), QStringLiteral("Failed. Try again."));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(s.f.fake.requestsTo(receivedPath, "POST").size(), 1);
        QCOMPARE(s.heldAt(kWh, kBeans), 0);
        QVERIFY(!lastWaybill(s).isReceived());
        QCOMPARE(intentsKept(*s.f.db), 0);

        // The service back, the disk with room again: the next start.
        s.f.fake.clearScripts();
        s.f.sql().exec(QStringLiteral("DROP TRIGGER break_waybills_UPDATE"));
        QTemporaryDir disk;
        const std::unique_ptr<AppDatabase> reopened = startAgain(s, disk);
        QCOMPARE(s.f.fake.requestsTo(receivedPath, "POST").size(), 1);
        const QList<QJsonObject> there = s.f.fake.collection(QStringLiteral("/api/inventory/waybills/"));
        QCOMPARE(there.size(), 1);
        QCOMPARE(there.first().value(QStringLiteral("status")).toString(), Waybill::statusInTransit);
        QCOMPARE(reopened->availableQtyAtLocation(kBeans, kWh), 0);
        QCOMPARE(intentsKept(*reopened), 0);
    }

    // The shipment was received on another computer; this one, not yet
    // pulled, still shows it in transit with Confirm Receipt. The press is
    // refused with its sentence, and the waybill and the shop's stock as
    // the service holds them are read at once: the card shows it received,
    // with no Confirm Receipt, before any pull.
    void aReceiptRefusedAsReceivedElsewhereShowsItReceived()
    {
        WarehouseSetup s;
        const Waybill sent = s.f.db->dispatchWaybillFromWarehouse(
            s.f.bizId, kWh, {{kRice, QStringLiteral("Rice 50kg"), QStringLiteral("Bag"), 4}}, QString(), std::nullopt,
            std::nullopt, kShop);
        QVERIFY(s.f.waitForBackground());
        QTRY_COMPARE(stockrows::count(s.f, QStringLiteral("pending_calls")), 0);
        waitTask(s.f.api->perform(apicall::markWaybillReceived(sent.id, std::nullopt, QStringLiteral("Chidi"))));

        WaybillsScreen shop(s.args(nullptr, QStringLiteral("/waybills"), kShop));
        shop.resize(1280, 800);
        shop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shop));
        QTRY_COMPARE(shop.shown().size(), 1);
        auto *list = shop.findChild<CardList *>("waybillList");
        QTRY_VERIFY(!list->actionRect(0, "confirm").isEmpty());
        clickAction(list, 0, "confirm");
        QTRY_COMPARE(ToastHost::forWindow(&shop)->currentMessage(),
                     QStringLiteral("This shipment was already received on another computer, so nothing was added to "
                                    "the stock here."));
        QTRY_COMPARE(runningActions(), 0);
        QTRY_VERIFY(list->actionRect(0, "confirm").isEmpty());
        QVERIFY(shop.shown().first().isReceived());
        QVERIFY(lastWaybill(s).isReceived());
        QCOMPARE(lastWaybill(s).receivedByStaffName, std::optional<QString>(QStringLiteral("Chidi")));
        shots::take(shop, QStringLiteral("waybills_received_elsewhere"));
    }

    // Sent while the service was down, a dispatch of 6 is refused when it
    // comes back (another computer sent 8 of the 10 meanwhile) and undone
    // here with no pull after it: the page reads again at once and shows
    // what the service holds, the 2 the other computer left and their cost
    // (never this computer's older 10, nor the cost worked out from them).
    void aDispatchUndoneAfterARefusalIsReadAgain()
    {
        WarehouseSetup s;
        QVERIFY(s.f.waitForBackground());
        WarehouseInventoryScreen *page = s.openWarehouse();
        QTRY_VERIFY(page->loaded());
        const QString before = statValue(page, "whStockValue");
        const QString dispatchPath = QStringLiteral("/api/inventory/waybills/dispatch/");
        s.f.fake.scriptReply(dispatchPath, {503}, -1, "POST");
        s.f.db->dispatchWaybillFromWarehouse(s.f.bizId, kWh, {{kRice, QStringLiteral("Rice 50kg"), QStringLiteral("Bag"), 6}},
                                             QString(), std::nullopt, std::nullopt, kShop);
        s.data->refreshChanged();
        QTRY_COMPARE(s.heldAt(kWh), 4);
        QTRY_VERIFY(statValue(page, "whStockValue") != before);
        QVERIFY(s.f.waitForBackground());
        waitTask(s.f.api->perform(apicall::deductInventoryFefo(kRice, 8, QStringLiteral("transferred"),
                                                               QStringLiteral("Warehouse dispatch"), kWh)));
        s.f.fake.clearScripts();
        const background::OutboxRun run = waitTask(background::drainPendingCalls(*s.f.db));
        QCOMPARE(run.refused.size(), 1);
        QCOMPARE(s.heldAt(kWh), 2);
        // The 2 of the June batch, at its ₦120, as the service costs them.
        QTRY_COMPARE(statValue(page, "whStockValue"), QStringLiteral("STOCK VALUE|₦240"));
        QTRY_VERIFY(!page->logShown().isEmpty() && page->logShown().first().isCancelled());
        // Nor is that cost sent over the service's.
        QVERIFY(s.f.waitForBackground());
        for (const QJsonObject &item : s.f.fake.collection(QStringLiteral("/api/inventory/"))) {
            if (item.value(QStringLiteral("id")).toString() == kRice)
                QCOMPARE(item.value(QStringLiteral("cost_price")).toDouble(), 120.0);
        }
    }

    // A shipment sent here from another warehouse is confirmed in the log;
    // a failed confirmation says so and leaves the button.
    void confirmInTheWarehouseLog()
    {
        WarehouseSetup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-depot"), kBeans, 9, kWh2));
        const Waybill toHere = s.f.db->dispatchWaybillFromWarehouse(
            s.f.bizId, kWh2, {{kBeans, QStringLiteral("Beans"), QStringLiteral("Pack"), 4}}, QString(), std::nullopt,
            std::nullopt, kWh);
        Waybill ghost = toHere;
        ghost.id = QStringLiteral("wb-ghost");
        WarehouseInventoryScreen *page = s.openWarehouse();
        QTRY_VERIFY(page->loaded());
        QCOMPARE(page->logShown().size(), 1);
        auto *log = page->findChild<CardList *>("whWaybillLog");
        QVERIFY(!log->actionRect(0, "confirm").isEmpty());
        shoot(s.window, QStringLiteral("warehouse_log_incoming"));

        page->confirmReceipt(ghost); // not on record here: the store refuses
        QTRY_COMPARE(s.toast(), QStringLiteral("Failed. Try again."));
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(!log->actionRect(0, "confirm").isEmpty());

        // A double tap on the button.
        const QPoint button = log->actionRect(0, "confirm").center();
        QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, button);
        QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, button);
        QTRY_COMPARE(s.toast(), QStringLiteral("Shipment received!"));
        page->confirmReceipt(toHere);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(s.heldAt(kWh, kBeans), 4);
        QTRY_VERIFY(page->logShown().first().isReceived());
        QTRY_COMPARE(statValue(page, "whTotalProducts"), QStringLiteral("TOTAL PRODUCTS|2"));
    }

    // A shipment cancelled (its dispatch refused by the service) reads
    // "CANCELLED" in the log and offers no "Confirm Receipt".
    void aCancelledShipmentOffersNoReceipt()
    {
        WarehouseSetup s;
        Waybill cancelled;
        cancelled.id = QStringLiteral("wb-cancelled");
        cancelled.bizId = s.f.bizId;
        cancelled.ref = QStringLiteral("WB-00000042");
        cancelled.fromLocationId = kWh2;
        cancelled.toLocationId = kWh;
        cancelled.items = {WaybillItem{kBeans, QStringLiteral("Beans"), 4, QStringLiteral("Pack"), 50.0}};
        cancelled.status = Waybill::statusCancelled;
        cancelled.staffName = QStringLiteral("Ada");
        cancelled.createdAt = nowLocal();
        s.f.db->addWaybill(cancelled);
        WarehouseInventoryScreen *page = s.openWarehouse();
        QTRY_VERIFY(page->loaded());
        QTRY_COMPARE(page->logShown().size(), 1);
        QVERIFY(page->logShown().first().isCancelled());
        auto *log = page->findChild<CardList *>("whWaybillLog");
        QVERIFY(log->actionRect(0, "confirm").isEmpty());
        for (QScrollArea *scroll : page->findChildren<QScrollArea *>())
            scroll->ensureWidgetVisible(log, 50, 250);
        shoot(s.window, QStringLiteral("warehouse_log_cancelled"));
    }

    // Correcting an item's count; 0 takes it out of the warehouse only.
    void manageStock()
    {
        WarehouseSetup s;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-rice-shop"), kRice, 5, kShop));
        WarehouseInventoryScreen *page = s.openWarehouse();
        QTRY_VERIFY(page->loaded());
        page->manage(page->itemsHere().value(1).id == kRice ? page->itemsHere().value(1) : page->itemsHere().value(0));
        auto *sheet = s.waitFor<ManageStockSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLineEdit *>("manageQty")->text(), QStringLiteral("10"));
        shoot(s.window, QStringLiteral("warehouse_manage_stock"));
        type(sheet, "manageQty", "");
        QVERIFY(click(sheet, "manageSave"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Enter a valid quantity"));
        type(sheet, "manageQty", "0");
        QVERIFY(click(sheet, "manageSave"));
        QTRY_COMPARE(s.toast(), QStringLiteral("Removed from warehouse stock."));
        QCOMPARE(s.heldAt(kWh), 0);
        QCOMPARE(s.heldAt(kShop), 5);
        QCOMPARE(stockrows::lastAuditDetail(s.f, QStringLiteral("warehouse_stock_adjust")),
                 QStringLiteral("Warehouse quantity: 10 → 0"));
        QTRY_COMPARE(statValue(page, "whTotalProducts"), QStringLiteral("TOTAL PRODUCTS|0"));
        QTRY_VERIFY(page->findChild<QWidget *>("whStockEmpty"));
        QVERIFY(!page->findChild<QLineEdit *>("whStockSearch")->isVisible());
        QVERIFY(click(page, "dispatchButton"));
        QTRY_COMPARE(s.toast(), QStringLiteral("No stock here yet to dispatch."));
        QVERIFY(!s.window.findChild<DispatchSheet *>());
    }

    // Events pulled from the service: the warehouse's latest, the log's
    // rows at a location, an item's ledger with its running balance, and
    // the CSV of both views.
    // The page's recent movements follow the stock events a pull brings
    // (a dispatch or a delivery made here reaches the log that way) while
    // it stays open, even when no batch moved with them.
    void recentMovementsFollowThePull()
    {
        WarehouseSetup s;
        QVERIFY(s.f.waitForBackground());
        QVERIFY(waitTask(s.f.db->pullRecentChanges(s.f.bizId)).complete);
        s.data->refreshChanged();
        WarehouseInventoryScreen *page = s.openWarehouse();
        QTRY_VERIFY(page->loaded());
        const auto rowTexts = [page] {
            QStringList texts;
            for (QWidget *row : page->findChildren<QWidget *>("whMovementRow")) {
                for (QLabel *label : row->findChildren<QLabel *>())
                    texts << label->text();
            }
            return texts.join(u'|');
        };
        QTRY_VERIFY(!page->findChildren<QWidget *>("whMovementRow").isEmpty());
        QVERIFY(!rowTexts().contains(QStringLiteral("→ Main Shop")));

        // Another computer's dispatch of 2 from the March batch: its event
        // alone is new (this file's batch figures are the service's).
        QList<QJsonObject> stock = s.f.fake.collection(QStringLiteral("/api/inventory/"));
        for (QJsonObject &item : stock) {
            if (item.value("id").toString() != kRice)
                continue;
            QJsonArray batches = item.value("batches").toArray();
            QJsonObject march = batches.at(0).toObject();
            QJsonArray events = march.value("events").toArray();
            events.append(serviceEvent("e-dispatch", "transferred", 2, "Warehouse dispatch",
                                       "2030-01-01T09:00:00.000", kWh, kShop));
            march.insert("events", events);
            batches.replace(0, march);
            item.insert("batches", batches);
        }
        s.f.fake.setCollection(QStringLiteral("/api/inventory/"), stock);
        QVERIFY(waitTask(s.f.db->pullRecentChanges(s.f.bizId)).complete);
        s.data->refreshChanged();
        QTRY_VERIFY2(rowTexts().contains(QStringLiteral("Apapa Warehouse → Main Shop")), qPrintable(rowTexts()));
        shoot(s.window, QStringLiteral("warehouse_movements_followed"));
    }

    // A log longer than the overview lists: the list shows the newest 300
    // and says so; a period reads its own days, older ones included; and
    // an export holds every event of its scope and range, so that its
    // figures add up to the stock. A place's export names the place, and
    // an item renamed meanwhile is exported under its name now.
    void aLongLogExportsEveryEvent()
    {
        WarehouseSetup s;
        const QJsonObject rice = riceWithALongLog(s.f.db->getInventoryItemById(kRice)->toJson());
        QVERIFY(s.f.waitForBackground());
        s.f.fake.setCollection(QStringLiteral("/api/inventory/"), {rice});
        QVERIFY(waitTask(s.f.db->pullRecentChanges(s.f.bizId)).complete);
        s.data->refreshAll();
        QCOMPARE(s.heldAt(kWh), 79);

        StockMovementScreen screen(s.args(nullptr, QStringLiteral("/stock-movement"), kWh));
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_COMPARE(screen.shownMovements().size(), 300);
        auto *cap = screen.findChild<QLabel *>("movementCapLine");
        QVERIFY(cap && cap->isVisible());
        QCOMPARE(cap->text(), QStringLiteral("Showing the newest 300 of 330 movements: pick a period to see older ones."));

        // "All Time" as a CSV file: every event, adding up to the stock.
        PlatformAnswers answers;
        QTemporaryDir dir;
        answers.savePath = dir.filePath(QStringLiteral("all.csv"));
        fixClock(at("2025-08-01T10:00:00.000"));
        screen.exportLog(false);
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY2(answers.suggestedPaths.last().endsWith(
                     QStringLiteral("Tovra_StockMovement_All_Apapa_Warehouse_2025-08-01.csv")),
                 qPrintable(answers.suggestedPaths.last()));
        const auto [records, sum] = csvRecords(answers.savePath, 3);
        QCOMPARE(records.size(), 1 + 330);
        QCOMPARE(sum, qint64(79));
        QCOMPARE(records.last(), QStringLiteral("2025-01-05,Rice 50kg,Stocked in,+400,Qty Added,Bola"));
        QVERIFY(!screen.findChild<QProgressBar *>("exportProgress")->isVisible());

        // And as the report: every event, under the place's name.
        screen.exportLog(true);
        ReportPreviewPage *report = nullptr;
        QTRY_VERIFY((report = screen.findChild<ReportPreviewPage *>()) != nullptr);
        QVERIFY(!screen.findChild<QProgressBar *>("exportProgress")->isVisible());
        const QString text = pdfread::popplerText(report->pdf());
        // The heading ("Stock Movement Report — Apapa Warehouse") wraps beside the phone.
        QVERIFY2(text.simplified().contains(QStringLiteral("Stock Movement Report — Apapa 08030000001 Warehouse")),
                 qPrintable(text.left(400)));
        QCOMPARE(text.count(QStringLiteral("Sale TV-")), 328);
        QCOMPARE(text.count(QStringLiteral("Qty Added")), 2);
        QVERIFY(text.contains(QStringLiteral("330")));
        Router::answer(report);
        QTRY_COMPARE(runningActions(), 0);
        QTRY_VERIFY(!screen.findChild<ReportPreviewPage *>());

        // January: its two deliveries, older than the newest 300.
        screen.setRange(movementlog::DayRange{QDate(2025, 1, 1), QDate(2025, 1, 31)});
        QTRY_COMPARE(screen.shownMovements().size(), 2);
        QVERIFY(!cap->isVisible());
        for (const StockMovement &m : screen.shownMovements())
            QCOMPARE(m.kind, QStringLiteral("received"));
        QCOMPARE(screen.findChild<ListStateView *>()->state(), ListStateView::State::list);
        answers.savePath = dir.filePath(QStringLiteral("january.csv"));
        screen.exportLog(false);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(csvRecords(answers.savePath, 3).second, qint64(407));

        // The item renamed while its ledger is open: its export carries the
        // name it has now.
        screen.setRange(std::nullopt);
        QTRY_COMPARE(screen.shownMovements().size(), 300);
        type(&screen, "movementSearch", "rice");
        QVERIFY(click(&screen, "itemMatch"));
        QTRY_COMPARE(screen.shownLedger().size(), 330);
        InventoryItem renamed = *s.f.db->getInventoryItemById(kRice);
        renamed.name = QStringLiteral("Rice 25kg");
        s.f.db->upsertInventoryItem(renamed);
        s.data->refreshChanged();
        QTRY_COMPARE(screen.findChild<ScreenPage *>()->title(), QStringLiteral("Rice 25kg"));
        answers.savePath = dir.filePath(QStringLiteral("rice.csv"));
        screen.exportLog(false);
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY2(answers.suggestedPaths.last().endsWith(
                     QStringLiteral("Tovra_StockMovement_Rice_25kg_Apapa_Warehouse_2025-08-01.csv")),
                 qPrintable(answers.suggestedPaths.last()));
        QCOMPARE(csvRecords(answers.savePath, 2).first.size(), 1 + 330);
        QCOMPARE(csvRecords(answers.savePath, 2).second, qint64(79));
        screen.exportLog(true);
        QTRY_VERIFY((report = screen.findChild<ReportPreviewPage *>()) != nullptr);
        QCOMPARE(report->title(), QStringLiteral("Stock Movement — Rice 25kg"));
        QVERIFY2(pdfread::popplerText(report->pdf()).simplified().contains(QStringLiteral("Stock Movement — Rice 25kg — Apapa")),
                 qPrintable(pdfread::popplerText(report->pdf()).left(400)));
        Router::answer(report);
        QTRY_COMPARE(runningActions(), 0);
        setClockForTesting(nullptr);
    }

    void movementLogAndExport()
    {
        WarehouseSetup s;
        const QJsonObject rice = riceOnTheService(s.f.db->getInventoryItemById(kRice)->toJson());
        QVERIFY(s.f.waitForBackground());
        s.f.fake.setCollection(QStringLiteral("/api/inventory/"), {rice});
        QVERIFY(waitTask(s.f.db->pullRecentChanges(s.f.bizId)).complete);
        s.data->refreshAll();

        WarehouseInventoryScreen *page = s.openWarehouse();
        QTRY_VERIFY(page->loaded());
        QTRY_COMPARE(page->findChildren<QWidget *>("whMovementRow").size(), 4);
        QStringList rowTexts;
        for (QWidget *row : page->findChildren<QWidget *>("whMovementRow")) {
            for (QLabel *label : row->findChildren<QLabel *>())
                rowTexts << label->text();
        }
        QVERIFY2(rowTexts.join('|').contains(QStringLiteral("Apapa Warehouse → Main Shop")),
                 qPrintable(rowTexts.join('|')));
        shoot(s.window, QStringLiteral("warehouse_inventory_movements"));
        QVERIFY(click(page, "titleBarBack"));
        QTRY_VERIFY(s.pageClosed);

        StockMovementScreen screen(s.args(nullptr, QStringLiteral("/stock-movement"), kWh));
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_COMPARE(screen.shownMovements().size(), 4);
        QCOMPARE(screen.shownMovements().first().kind, QStringLiteral("received"));
        QCOMPARE(screen.shownMovements().first().qty, 7);
        shots::take(screen, QStringLiteral("stock_movement"));
        screen.setRange(movementlog::DayRange{QDate(2025, 1, 6), QDate(2025, 1, 7)});
        QCOMPARE(screen.shownMovements().size(), 2);
        screen.setRange(std::nullopt);

        PlatformAnswers answers;
        QTemporaryDir dir;
        answers.savePath = dir.filePath(QStringLiteral("all.csv"));
        // The file is named for the app's day, not the computer's.
        fixClock(at("2025-01-09T10:00:00.000"));
        screen.exportLog(false);
        QTRY_COMPARE(runningActions(), 0);
        setClockForTesting(nullptr);
        QVERIFY(answers.suggestedPaths.last().endsWith(
            QStringLiteral("Tovra_StockMovement_All_Apapa_Warehouse_2025-01-09.csv")));
        QFile all(answers.savePath);
        QVERIFY(all.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(all.readAll()).split('\n'),
                 (QStringList{"Date,Item,Movement,Qty,Reference,User",
                              "2025-01-08,Rice 50kg,Stocked in,+7,Qty Added,Bola",
                              "2025-01-07,Rice 50kg,Transferred,-1,'=SUM(A1:A9),Bola",
                              "2025-01-06,Rice 50kg,Adjusted,-1,Stock correction: 5 → 4,Bola",
                              "2025-01-05,Rice 50kg,Stocked in,+5,Qty Added,Bola", ""}));

        // The ledger: 11 stocked, 1 corrected away, 1 sent on; 10 held.
        type(&screen, "movementSearch", "rice");
        QVERIFY(click(&screen, "itemMatch"));
        QTRY_COMPARE(screen.shownLedger().size(), 4);
        QList<qint64> balances;
        QList<qint64> changes;
        for (const auto &row : screen.shownLedger()) {
            balances << row.balance;
            changes << row.change;
        }
        QCOMPARE(changes, (QList<qint64>{5, -1, -1, 7}));
        QCOMPARE(balances, (QList<qint64>{5, 4, 3, 10}));
        QCOMPARE(screen.findChild<QTableWidget *>("ledgerTable")->rowCount(), 4);
        shots::take(screen, QStringLiteral("stock_movement_ledger"));
        screen.setKindFilter(QStringLiteral("Adjusted"));
        QCOMPARE(screen.shownLedger().size(), 1);
        QCOMPARE(screen.shownLedger().first().balance, 4);

        answers.savePath = dir.filePath(QStringLiteral("rice.csv"));
        screen.exportLog(false);
        QTRY_COMPARE(runningActions(), 0);
        QFile one(answers.savePath);
        QVERIFY(one.open(QIODevice::ReadOnly));
        const QStringList records = QString::fromUtf8(one.readAll()).split('\n');
        QCOMPARE(records.first(), QStringLiteral("Date,Movement,Qty,Reference,User"));
        QCOMPARE(records.size(), 6);

        // The ledger's report, laid out on a worker.
        screen.exportLog(true);
        ReportPreviewPage *report = nullptr;
        QTRY_VERIFY((report = screen.findChild<ReportPreviewPage *>()) != nullptr);
        QCOMPARE(report->title(), QStringLiteral("Stock Movement — Rice 50kg"));
        QVERIFY(report->fileName().startsWith(QStringLiteral("Tovra_StockMovement_Rice")));
        QVERIFY2(pdfread::popplerText(report->pdf()).contains(QStringLiteral("Stock correction: 5 → 4")),
                 qPrintable(pdfread::popplerText(report->pdf())));
        Router::answer(report);
        QTRY_COMPARE(runningActions(), 0);

        // Nothing in the range: nothing is written.
        screen.setRange(movementlog::DayRange{QDate(2024, 1, 1), QDate(2024, 1, 2)});
        answers.savePath = dir.filePath(QStringLiteral("none.csv"));
        screen.exportLog(false);
        QTRY_COMPARE(ToastHost::forWindow(&screen)->currentMessage(), QStringLiteral("Nothing to export in this range"));
        QVERIFY(!QFile::exists(answers.savePath));

        screen.backToOverview();
        QCOMPARE(screen.selectedItem().has_value(), false);
    }
};

QTEST_MAIN(TestWarehouseScreens)
#include "tst_warehouse_screens.moc"
