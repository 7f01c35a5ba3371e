#include "core/reports/pdf_print.h"
#include "core/providers/cart.h"
#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "features/checkout/customer_picker_sheet.h"
#include "features/inventory/barcode_prompt.h"
#include "features/profile/sync_card.h"
#include "features/sales/quick_sale_sheet.h"
#include "features/sales/receipt_offer.h"
#include "shared/models/menu.h"
#include "shared/utils/helpers.h"
#include "core/widgets/action.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/product_grid.h"
#include "core/widgets/tovra_toast.h"
#include "core/widgets/report_preview.h"
#include "core/router/router.h"
#include "support/key_ring.h"
#include "support/screen_shots.h"
#include "support/till_fixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QStyle>
#include <QJsonArray>
#include <QTest>

using namespace stockrows;
using namespace salerows;

namespace {

// Rice (one bag) and a service of a shop with VAT on.
struct Shop : TillFixture
{
    Shop() : TillFixture({QStringLiteral("inventory"), QStringLiteral("services")}, true)
    {
        InventoryItem rice = item(f.bizId, kRice, QStringLiteral("Rice"), 5000);
        rice.barcode = QStringLiteral("123");
        f.db->upsertInventoryItem(rice);
        f.db->addBatch(batch(QStringLiteral("b-rice"), kRice, 1, kMain, nullptr, 5000));
        Service braids;
        braids.id = QStringLiteral("svc-braids");
        braids.bizId = f.bizId;
        braids.name = QStringLiteral("Braids");
        braids.price = 4000;
        braids.createdAt = at("2025-01-02T09:30:00.000");
        f.db->upsertService(braids);
        f.waitForBackground();
    }
};

// Presses Tab until the focused widget is named `name` (40 presses at
// most); every widget the keys reach outside `sheet` is kept in `outside`.
bool tabTo(QWidget *sheet, const QString &name, QStringList &outside)
{
    for (int press = 0; press < 40; ++press) {
        QWidget *focused = QApplication::focusWidget();
        if (focused && focused->objectName() == name)
            return true;
        if (!focused || !sheet->isAncestorOf(focused))
            outside << (focused ? focused->objectName() : QStringLiteral("(none)"));
        QTest::keyClick(focused ? focused : sheet->window(), Qt::Key_Tab);
    }
    return false;
}

// The quick sale opened over `window`, shown active at 1280x800.
QuickSaleSheet *openedOver(QWidget &window, Shop &shop)
{
    window.resize(1280, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    (void)QTest::qWaitForWindowActive(&window);
    auto *sheet = new QuickSaleSheet(&window, *shop.data, [](const Sale &) {});
    [](QuickSaleSheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
    QCoreApplication::processEvents();
    return sheet;
}

const QString kPhone = QStringLiteral("item-phone");

// A serialized phone with two units in stock at the branch, both held at
// the service: "356789012345809" (u-809) and "356789012345123" (u-123).
void stockPhones(TillFixture &till)
{
    InventoryItem phone = item(till.f.bizId, kPhone, QStringLiteral("Tecno Spark"), 90000);
    phone.isSerialized = true;
    till.f.db->upsertInventoryItem(phone);
    for (const char *tail : {"809", "123"}) {
        DeviceUnit unit;
        unit.id = QStringLiteral("u-") + QLatin1String(tail);
        unit.itemId = kPhone;
        unit.locationId = kMain;
        unit.serialNo = QStringLiteral("356789012345") + QLatin1String(tail);
        unit.createdAt = at("2025-03-05T09:07:00.000");
        unit.updatedAt = unit.createdAt;
        till.f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
    }
    till.f.waitForBackground();
    till.data->refreshChanged();
}

// The cart line of a phone picked from stock.
CartItem phoneLine(const QString &unitId, const QString &serial)
{
    CartItem line;
    line.productId = kPhone;
    line.name = QStringLiteral("Tecno Spark (") + serial + u')';
    line.price = 90000;
    line.fromInv = true;
    line.unitId = unitId;
    line.serialNo = serial;
    return line;
}

QString unitPath(const QString &unitId, const char *action)
{
    return QStringLiteral("/api/inventory/units/") + unitId + u'/' + QLatin1String(action) + u'/';
}

// The unit as the service holds it.
QJsonObject unitAtService(TillFixture &till, const QString &unitId)
{
    for (const QJsonObject &item : till.f.fake.collection(QStringLiteral("/api/inventory/"))) {
        for (const QJsonValue &unit : item.value(QStringLiteral("units")).toArray()) {
            if (unit.toObject().value(QStringLiteral("id")).toString() == unitId)
                return unit.toObject();
        }
    }
    return {};
}

void click(QWidget *root, const QString &name)
{
    QWidget *target = root->findChild<QWidget *>(name);
    QVERIFY2(target, qPrintable(name));
    QVERIFY2(target->isVisible(), qPrintable(name));
    QTest::mouseClick(target, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Cash, then "Done" on what the sale recorded offers, until the action ends.
void cashAndDone(QWidget &window, QWidget *sheet)
{
    click(sheet, QStringLiteral("payCashButton"));
    QWidget *done = nullptr;
    QTRY_VERIFY((done = window.findChild<QWidget *>(QStringLiteral("saleDone"))) && done->isVisible());
    QTest::mouseClick(done, Qt::LeftButton);
    QTRY_COMPARE(runningActions(), 0);
}

} // namespace

class TestQuickSale : public QObject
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

    void texts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withCustomer");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("success");
        QTest::newRow("cash") << PaymentMode::cash << false << "₦1,076 Cash recorded!" << "₦1,076 cash recorded.";
        QTest::newRow("credit") << PaymentMode::credit << true << "₦1,076 credit to Mama Chidi recorded!"
                                << "₦1,076 credit to Mama Chidi recorded.";
        QTest::newRow("split") << PaymentMode::split << true << "₦600 paid + ₦476 credit to Mama Chidi recorded!"
                               << "₦600 paid + ₦476 credit to Mama Chidi recorded.";
        QTest::newRow("split without a customer")
            << PaymentMode::split << false << "₦600 paid + ₦476 credit to walk-in customer recorded!"
            << "₦600 paid + ₦476 credit to walk-in customer recorded.";
        QTest::newRow("split without credit")
            << "split-paid" << false << "₦1,076 split payment recorded!" << "₦1,076 split payment recorded.";
    }
    void texts()
    {
        QFETCH(QString, type);
        QFETCH(bool, withCustomer);
        QFETCH(QString, offer);
        QFETCH(QString, success);
        const bool paidInFull = type == QStringLiteral("split-paid");
        if (paidInFull)
            type = PaymentMode::split;
        Sale sale = salerows::sale(QStringLiteral("biz"), QStringLiteral("s1"), {stockLine(kRice, 1, 1001, 500)}, type);
        sale.total = 1076.075; // VAT at 7.5 % on 1,001, never rounded
        if (paidInFull) // a credit part of kobo only shows as "₦0": there is none
            sale.payments = {{PaymentMode::cash, 600}, {PaymentMode::pos, 476}, {PaymentMode::credit, 0.075}};
        else if (type == PaymentMode::split)
            sale.payments = {{PaymentMode::cash, 600}, {PaymentMode::credit, 476.075}};
        if (withCustomer)
            sale.customerName = QStringLiteral("Mama Chidi");
        QCOMPARE(receipt::offerText(sale), offer);
        QCOMPARE(receipt::successText(sale), success);
        QVERIFY(!receipt::hasSerials(sale));
        sale.items.first().serialNo = QStringLiteral("SN1");
        QVERIFY(receipt::hasSerials(sale));
    }

    void tabs()
    {
        Business b;
        b.modules = {QStringLiteral("inventory"), QStringLiteral("services")};
        QCOMPARE(quicksale::tabs(b, {}), QStringList({"Products", "Services"}));
        b.modules = {QStringLiteral("services")};
        QCOMPARE(quicksale::tabs(b, {}), QStringList({"Services"}));
        Combo meal;
        meal.active = true;
        QCOMPARE(quicksale::tabs(b, {meal}), QStringList({"Services", "Combos"}));
        QCOMPARE(quicksale::shownTab({"Services", "Combos"}, QStringLiteral("Products")), QStringLiteral("Services"));
        QCOMPARE(quicksale::shownTab({}, QStringLiteral("Combos")), QStringLiteral("Products"));
    }

    // Rice and a service, paid in cash: one sale, its income, the cart
    // emptied, "Done" closes the sheet with its toast.
    void payCashThenDone()
    {
        Shop shop;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<Sale> told;
        auto *sheet = new QuickSaleSheet(&window, *shop.data, [&told](const Sale &sale) { told = sale; });
        bool closed = false;
        connect(sheet, &BottomSheet::finished, this, [&closed] { closed = true; });
        [](QuickSaleSheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
        QCoreApplication::processEvents();

        // No stock limit here: the one bag of rice is tapped twice.
        click(sheet, QStringLiteral("tile_") + kRice);
        click(sheet, QStringLiteral("tile_") + kRice);
        auto *tabs = sheet->findChild<QWidget *>(QStringLiteral("catalogueTabs"));
        QVERIFY(tabs && tabs->isVisible());
        click(sheet, QStringLiteral("segment_Services"));
        click(sheet, QStringLiteral("tile_svc-braids"));
        QCOMPARE(shop.data->cartProvider().count(), 3);
        QTest::qWait(200); // the cart's new rows are laid out, the segment has moved
        shots::save(window, QStringLiteral("quick_sale_1280x800"));

        click(sheet, QStringLiteral("payCashButton"));
        QWidget *done = nullptr;
        QTRY_VERIFY((done = window.findChild<QWidget *>(QStringLiteral("saleDone"))) && done->isVisible());
        shots::save(window, QStringLiteral("quick_sale_done"));
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_VERIFY(closed);
        QTRY_COMPARE(runningActions(), 0);

        const auto sales = shop.f.db->getSalesPage(shop.f.bizId, 10, 0);
        QCOMPARE(sales.size(), 1);
        // 2 x 10,000 + 4,000 with VAT at 7.5 %.
        QCOMPARE(sales.first().total, 25800.0);
        QVERIFY(told && told->id == sales.first().id);
        QCOMPARE(count(shop.f, QStringLiteral("income")), 1);
        QCOMPARE(shop.f.value(QStringLiteral("income"), deriveRelatedId(sales.first().id), QStringLiteral("description"))
                     .toString(),
                 QStringLiteral("Cash sale"));
        QVERIFY(shop.data->cartProvider().isEmpty());
        QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(), QStringLiteral("₦25,800 sale recorded!"));
        sheet->deleteLater();
    }

    // On a 1040-wide window the cart beside the grid leaves it three
    // columns of tiles, as many as before the first line came.
    void theCartLeavesTheGridThreeColumns()
    {
        Shop shop;
        for (int i = 1; i <= 4; ++i) {
            const QString id = QStringLiteral("dish-%1").arg(i);
            shop.f.db->upsertInventoryItem(item(shop.f.bizId, id, QStringLiteral("Dish %1").arg(i), 1000));
            shop.f.db->addBatch(batch(QStringLiteral("b-") + id, id, 5, kMain, nullptr, 1000));
        }
        shop.data->refreshChanged();
        QWidget window;
        window.resize(1040, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new QuickSaleSheet(&window, *shop.data, [](const Sale &) {});
        [](QuickSaleSheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
        QCoreApplication::processEvents();
        auto *grid = sheet->findChild<ProductGrid *>(QStringLiteral("catalogueGrid"));
        QVERIFY(grid);
        QTRY_COMPARE(grid->count(), 5);
        click(sheet, QStringLiteral("tile_") + kRice);
        QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("cartScroll"))->isVisible());
        QTRY_COMPARE(grid->delegate().columns(grid->width()), 3);
        shots::save(window, QStringLiteral("quick_sale_cart_1040x700"));
        shop.data->cartProvider().clear();
        sheet->finish(false);
        sheet->deleteLater();
    }

    // A phone's line names its serial number: in the narrow cart beside the
    // grid the number breaks where it must, so the line's price and its
    // remove button stay in view rather than past a sideways scroll.
    void aPhoneLineFitsTheCart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    void aPhoneLineFitsTheCart()
    {
        QFETCH(QSize, size);
        Shop shop;
        stockPhones(shop);
        shop.data->cartProvider().addPriced(phoneLine(QStringLiteral("u-809"), QStringLiteral("356789012345809")));
        QWidget window;
        QuickSaleSheet *sheet = openedOver(window, shop);
        window.resize(size);
        auto *cart = sheet->findChild<QScrollArea *>(QStringLiteral("cartScroll"));
        QVERIFY(cart);
        QTRY_VERIFY(cart->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(cart->horizontalScrollBar()->maximum(), 0);
        auto *name = sheet->findChild<QLabel *>(QStringLiteral("cartLineName"));
        QVERIFY(name);
        QVERIFY(name->text().remove(QChar(0x200B)).startsWith(QStringLiteral("Tecno Spark (356789012345809)")));
        shots::save(window, QStringLiteral("quick_sale_phone_line_%1x%2").arg(size.width()).arg(size.height()));
        shop.data->cartProvider().clear();
        sheet->finish(false);
        sheet->deleteLater();
    }

    // One phone picked on two tills: online, the phone is sold at the
    // service before the sale is recorded. Sold there already by the other
    // till, nothing is recorded or charged here and the cashier is told in
    // a sentence; the units the service sold for this try are put back
    // there. A phone the service holds in stock is sold there once, with
    // the sale recorded here, and is not told again.
    void aPhoneSoldOnAnotherComputerIsNotChargedAgain_data()
    {
        QTest::addColumn<bool>("soldElsewhere");
        QTest::addColumn<bool>("withSecondPhone"); // u-123 first in the cart, free at the service
        QTest::newRow("sold elsewhere") << true << false;
        QTest::newRow("sold elsewhere, another phone before it") << true << true;
        QTest::newRow("in stock at the service") << false << true;
    }
    void aPhoneSoldOnAnotherComputerIsNotChargedAgain()
    {
        QFETCH(bool, soldElsewhere);
        QFETCH(bool, withSecondPhone);
        Shop shop;
        stockPhones(shop);
        if (soldElsewhere)
            waitTask(shop.f.api->sellDeviceUnitRemote(QStringLiteral("u-809"), QStringLiteral("sale-on-computer-1")));
        if (withSecondPhone)
            shop.data->cartProvider().addPriced(phoneLine(QStringLiteral("u-123"), QStringLiteral("356789012345123")));
        shop.data->cartProvider().addPriced(phoneLine(QStringLiteral("u-809"), QStringLiteral("356789012345809")));
        shop.f.fake.clearRequests();
        QWidget window;
        QuickSaleSheet *sheet = openedOver(window, shop);
        click(sheet, QStringLiteral("payCashButton"));

        if (soldElsewhere) {
            QTRY_COMPARE(ToastHost::forWindow(&window)->currentMessage(),
                         QStringLiteral("This phone (…809) was already sold on another computer, so nothing was "
                                        "charged here. The Cloud Sync card names that sale once it reaches this "
                                        "computer."));
            QTRY_COMPARE(runningActions(), 0);
            QVERIFY(!window.findChild<QWidget *>(QStringLiteral("saleDone")));
            QVERIFY(shop.f.waitForBackground());
            waitTask(background::drainPendingCalls(*shop.f.db));
            QVERIFY(shop.f.db->getSalesPage(shop.f.bizId, 10, 0).isEmpty());
            QCOMPARE(count(shop.f, QStringLiteral("income")), 0);
            // The phone sold there shows sold here at once; the card names
            // it (and its sale, once the pull brings that); nothing is sent.
            QCOMPARE(count(shop.f, QStringLiteral("device_units"), QStringLiteral("status = 'in_stock'")), 1);
            QCOMPARE(count(shop.f, QStringLiteral("pending_calls"), QStringLiteral("refused_at IS NULL")), 0);
            QCOMPARE(shop.f.db->soldElsewhereLines(shop.f.bizId).size(), 1);
            QCOMPARE(unitAtService(shop, QStringLiteral("u-809")).value(QStringLiteral("sale")).toString(),
                     QStringLiteral("sale-on-computer-1"));
            // The phone sold there for this try is back in stock there.
            QCOMPARE(shop.f.fake.requestsTo(unitPath(QStringLiteral("u-123"), "sell"), "POST").size(),
                     withSecondPhone ? 1 : 0);
            QCOMPARE(shop.f.fake.requestsTo(unitPath(QStringLiteral("u-123"), "restock"), "POST").size(),
                     withSecondPhone ? 1 : 0);
            if (withSecondPhone)
                QCOMPARE(unitAtService(shop, QStringLiteral("u-123")).value(QStringLiteral("status")).toString(),
                         QStringLiteral("in_stock"));
            // The phone sold there leaves the cart; the rest stays.
            QCOMPARE(shop.data->cartProvider().count(), withSecondPhone ? 1 : 0);
            QVERIFY(!shop.data->cartProvider().find(QStringLiteral("u-809")));
            if (withSecondPhone)
                QVERIFY(shop.data->cartProvider().find(QStringLiteral("u-123")));
            sheet->deleteLater();
            return;
        }
        QWidget *done = nullptr;
        QTRY_VERIFY((done = window.findChild<QWidget *>(QStringLiteral("saleDone"))) && done->isVisible());
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(shop.f.waitForBackground());
        waitTask(background::drainPendingCalls(*shop.f.db));
        const QList<Sale> sold = shop.f.db->getSalesPage(shop.f.bizId, 10, 0);
        QCOMPARE(sold.size(), 1);
        QCOMPARE(count(shop.f, QStringLiteral("device_units"), QStringLiteral("status = 'sold'")), 2);
        for (const QString &unitId : {QStringLiteral("u-809"), QStringLiteral("u-123")}) {
            QCOMPARE(unitAtService(shop, unitId).value(QStringLiteral("sale")).toString(), sold.first().id);
            QCOMPARE(shop.f.fake.requestsTo(unitPath(unitId, "sell"), "POST").size(), 1);
        }
        sheet->deleteLater();
    }

    // With branches, the grid counts the stock of the place the sale is
    // booked at, which "Selling from" names with the cart empty too: the
    // computer's branch, then the one chosen there.
    void theGridCountsWhereTheSaleIsBooked()
    {
        Shop shop;
        Business business = *shop.data->businessProvider();
        business.modules << QStringLiteral("warehouse");
        shop.f.db->saveBusiness(business);
        for (const auto &[id, name] : {std::pair{kMain, QStringLiteral("Main Shop")}, {kShop, QStringLiteral("Lekki")}}) {
            Location l;
            l.id = id;
            l.bizId = shop.f.bizId;
            l.name = name;
            l.type = Location::typeBranch;
            l.isDefault = id == kMain;
            l.createdAt = at("2025-01-01T08:00:00.000");
            l.updatedAt = l.createdAt;
            shop.f.db->upsertLocation(l);
        }
        shop.f.db->addBatch(batch(QStringLiteral("b-rice-lekki"), kRice, 6, kShop, nullptr, 5000));
        shop.state->init();
        shop.data->activeLocationProvider().set(kShop);
        shop.data->refreshChanged();

        QWidget window;
        QuickSaleSheet *sheet = openedOver(window, shop);
        auto *place = sheet->findChild<QPushButton *>(QStringLiteral("locationButton"));
        QVERIFY(place);
        QTRY_VERIFY(place->isVisible());
        QVERIFY2(place->text().contains(QStringLiteral("Selling from: Lekki")), qPrintable(place->text()));
        const auto riceStock = [sheet] {
            QWidget *tile = sheet->findChild<QWidget *>(QStringLiteral("tile_") + kRice);
            QStringList texts;
            if (tile)
                for (const QLabel *label : tile->findChildren<QLabel *>())
                    texts << label->text();
            return texts.join(u'|');
        };
        QTRY_VERIFY2(riceStock().contains(QStringLiteral("6 ")), qPrintable(riceStock()));
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            window.resize(size);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            shots::save(window, QStringLiteral("quick_sale_selling_from_%1x%2").arg(size.width()).arg(size.height()));
        }

        QTest::mouseClick(place, Qt::LeftButton);
        QPushButton *main = nullptr;
        QTRY_VERIFY((main = window.findChild<QPushButton *>(QStringLiteral("branch_") + kMain)));
        QTest::mouseClick(main, Qt::LeftButton);
        QTRY_VERIFY2(place->text().contains(QStringLiteral("Selling from: Main Shop")), qPrintable(place->text()));
        QTRY_VERIFY2(riceStock().contains(QStringLiteral("1 ")) && !riceStock().contains(QStringLiteral("6 ")),
                     qPrintable(riceStock()));

        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("tile_") + kRice), Qt::LeftButton);
        QTRY_COMPARE(shop.data->cartProvider().count(), 1);
        cashAndDone(window, sheet);
        const QList<Sale> sold = shop.f.db->getSalesPage(shop.f.bizId, 10, 0);
        QCOMPARE(sold.size(), 1);
        QCOMPARE(sold.first().locationId.value_or(QString()), kMain);
        QCOMPARE(stockrows::itemQty(shop.f, kRice), 6);
        sheet->deleteLater();
    }

    // The sheet closed while the service sells the phone: the service has
    // it sold to this sale, so the sale is recorded here all the same.
    void aPhoneSoldWhileItsSheetWentIsStillRecorded()
    {
        Shop shop;
        stockPhones(shop);
        shop.data->cartProvider().addPriced(phoneLine(QStringLiteral("u-809"), QStringLiteral("356789012345809")));
        shop.f.fake.holdAnswers(unitPath(QStringLiteral("u-809"), "sell"), "POST");
        {
            QWidget window;
            QuickSaleSheet *sheet = openedOver(window, shop);
            click(sheet, QStringLiteral("payCashButton"));
            QTRY_COMPARE(shop.f.fake.heldAnswers(), 1);
            QVERIFY(shop.f.db->getSalesPage(shop.f.bizId, 10, 0).isEmpty());
        }
        shop.f.fake.releaseAnswers();
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(shop.f.waitForBackground());
        waitTask(background::drainPendingCalls(*shop.f.db));
        const QList<Sale> sold = shop.f.db->getSalesPage(shop.f.bizId, 10, 0);
        QCOMPARE(sold.size(), 1);
        QCOMPARE(count(shop.f, QStringLiteral("device_units"), QStringLiteral("status = 'sold'")), 1);
        QCOMPARE(unitAtService(shop, QStringLiteral("u-809")).value(QStringLiteral("sale")).toString(),
                 sold.first().id);
        QCOMPARE(shop.f.fake.requestsTo(unitPath(QStringLiteral("u-809"), "sell"), "POST").size(), 1);
        QCOMPARE(shop.data->cartProvider().count(), 0);
    }

    // The service down when the phone was sold: the sale is recorded and
    // its unit's sale queued with the key of the first try. The service
    // later refuses it (the other till sold the phone meanwhile): the Cloud
    // Sync card names the sale as a possible double sale, with its
    // reference and the phone, and what to do.
    void aPhoneSaleRefusedLaterIsNamedAsAPossibleDoubleSale()
    {
        Shop shop;
        stockPhones(shop);
        shop.data->cartProvider().addPriced(phoneLine(QStringLiteral("u-809"), QStringLiteral("356789012345809")));
        const QString sellPath = unitPath(QStringLiteral("u-809"), "sell");
        shop.f.fake.scriptReply(sellPath, {.status = 503}, 2, "POST");
        QWidget window;
        QuickSaleSheet *sheet = openedOver(window, shop);
        cashAndDone(window, sheet);
        const QList<Sale> sold = shop.f.db->getSalesPage(shop.f.bizId, 10, 0);
        QCOMPARE(sold.size(), 1);
        QTRY_COMPARE(shop.f.fake.requestsTo(sellPath, "POST").size(), 2);
        QVERIFY(shop.f.waitForBackground());

        waitTask(shop.f.api->sellDeviceUnitRemote(QStringLiteral("u-809"), QStringLiteral("sale-on-computer-1")));
        waitTask(background::drainPendingCalls(*shop.f.db));
        const QList<FakeService::Request> tries = shop.f.fake.requestsTo(sellPath, "POST");
        QCOMPARE(tries.size(), 4);
        QCOMPARE(tries.at(1).header("Idempotency-Key"), tries.at(0).header("Idempotency-Key"));
        QCOMPARE(tries.at(3).header("Idempotency-Key"), tries.at(0).header("Idempotency-Key"));
        const QString line = QStringLiteral("Possible double sale: sale ") + sold.first().ref +
                             QStringLiteral(" (phone …809) was recorded on this computer, but the service had "
                                            "already sold that phone, probably on another computer. Compare the "
                                            "phone's sales and void one if the customer paid only once.");
        QCOMPARE(shop.f.db->refusedCallLines(shop.f.bizId), QStringList{line});
        QCOMPARE(shop.f.db->possibleDoubleSaleLines(shop.f.bizId), QStringList{line});

        auto *card = new SyncCard(*shop.data, *shop.engine, &window);
        card->setGeometry(0, 0, 560, 420);
        card->show();
        card->load();
        QVERIFY(card->findChild<QLabel *>(QStringLiteral("syncStatus"))->text() != QLatin1String("All synced"));
        auto *named = card->findChild<QLabel *>(QStringLiteral("syncDoubleSales"));
        QVERIFY(named && named->isVisibleTo(card));
        QCOMPARE(named->text(), line);
        shots::save(window, QStringLiteral("sync_card_phone_double_sale"));

        // The pull brings the sale the service kept: the card names it too.
        shop.f.fake.addToCollection(
            QStringLiteral("/api/sales/"),
            QJsonObject{{QStringLiteral("id"), QStringLiteral("sale-on-computer-1")},
                        {QStringLiteral("ref"), QStringLiteral("QV287338950KEPT")},
                        {QStringLiteral("items"), QJsonArray{}},
                        {QStringLiteral("total"), 90000},
                        {QStringLiteral("type"), QStringLiteral("cash")},
                        {QStringLiteral("staff"), QStringLiteral("staff-2")},
                        {QStringLiteral("created_at"), FakeService::now()}});
        QVERIFY(waitTask(shop.f.db->pullRecentChanges(shop.f.bizId)).complete);
        const QString both = QStringLiteral("Possible double sale: sale ") + sold.first().ref +
                             QStringLiteral(" (phone …809) was recorded on this computer, but the service had "
                                            "already sold that phone in sale QV287338950KEPT, probably on another "
                                            "computer. Compare the phone's sales and void one if the customer paid "
                                            "only once.");
        QCOMPARE(shop.f.db->refusedCallLines(shop.f.bizId), QStringList{both});
        card->load();
        QTRY_COMPARE(named->text(), both);
        sheet->deleteLater();
    }

    // Enter in the search adds the item a barcode names, or the one item a
    // name finds; a name that finds several or none adds nothing, and one
    // that finds none says that nothing matches.
    void enterInTheSearchAddsTheOneMatch()
    {
        Shop shop;
        const QString beans = QStringLiteral("item-beans");
        const QString bread = QStringLiteral("item-bread");
        shop.f.db->upsertInventoryItem(item(shop.f.bizId, beans, QStringLiteral("Beans"), 900));
        shop.f.db->addBatch(batch(QStringLiteral("b-beans"), beans, 3, kMain, nullptr, 900));
        shop.f.db->upsertInventoryItem(item(shop.f.bizId, bread, QStringLiteral("Bread"), 700));
        shop.f.db->addBatch(batch(QStringLiteral("b-bread"), bread, 3, kMain, nullptr, 700));
        shop.f.waitForBackground();
        shop.data->refreshAll();
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new QuickSaleSheet(&window, *shop.data, [](const Sale &) {});
        [](QuickSaleSheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
        QCoreApplication::processEvents();
        auto *search = sheet->findChild<QLineEdit *>(QStringLiteral("itemSearch"));
        QVERIFY(search);
        QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("tile_") + beans));

        QTest::keyClicks(search, QStringLiteral("b"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(shop.data->cartProvider().count(), 0);
        QCOMPARE(search->text(), QStringLiteral("b"));
        QTest::keyClicks(search, QStringLiteral("ea"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(shop.data->cartProvider().count(), 1);
        QCOMPARE(shop.data->cartProvider().items().first().productId, beans);
        QVERIFY(search->text().isEmpty());
        QTest::keyClicks(search, QStringLiteral("123"));
        QTest::keyClick(search, Qt::Key_Enter);
        QCOMPARE(shop.data->cartProvider().count(), 2);
        QCOMPARE(shop.data->cartProvider().items().last().productId, kRice);
        QTest::keyClicks(search, QStringLiteral("xyz"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(shop.data->cartProvider().count(), 2);
        // A name that finds nothing says so; the stock is not empty.
        QTRY_COMPARE(sheet->findChild<QLabel *>(QStringLiteral("catalogueEmpty"))->text(),
                     QStringLiteral("No items match \"xyz\""));
        // A name of the Services tab: the answer says where it is.
        search->clear();
        QTest::keyClicks(search, QStringLiteral("braid"));
        QTRY_COMPARE(sheet->findChild<QLabel *>(QStringLiteral("catalogueEmpty"))->text(),
                     QStringLiteral("No items match \"braid\" — 1 in Services"));
        shots::take(window, QStringLiteral("quick_sale_no_match"));
        // The answer wraps within the grid's column, at the smaller size too.
        QScrollArea *gridScroll = nullptr;
        for (QWidget *up = sheet->findChild<QLabel *>(QStringLiteral("catalogueEmpty")); up && !gridScroll;
             up = up->parentWidget())
            gridScroll = qobject_cast<QScrollArea *>(up);
        QVERIFY(gridScroll);
        QTRY_VERIFY(!gridScroll->horizontalScrollBar()->isVisible());
        shop.data->cartProvider().clear();
        sheet->deleteLater();
    }

    // "🖨️ Print" after the sale: the roll receipt goes to the print dialog.
    // Printed, the sheet closes on the recorded sale; a cancelled dialog says
    // so and offers the receipt again, which can then still be shared. The
    // dialog takes the window's keys; the box asking again has them back on
    // Print, with its ring, so Enter tries again.
    void payCashThenPrint_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<QString>("toast");
        QTest::newRow("printed") << true << "Printed!";
        QTest::newRow("cancelled") << false << "Printing was cancelled.";
    }
    void payCashThenPrint()
    {
        QFETCH(bool, print);
        QFETCH(QString, toast);
        Shop shop;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTemporaryDir out;
        QPageLayout offered;
        int dialogs = 0;
        pdf::setPrintDialogHook([&](QPrinter &printer) {
            ++dialogs;
            QWidget dialog;
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            offered = printer.pageLayout();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("roll.pdf")));
            return print;
        });
        QStringList toasts;
        connect(ToastHost::forWindow(&window), &ToastHost::shown, this,
                [&toasts](const QString &message) { toasts << message; });
        auto *sheet = new QuickSaleSheet(&window, *shop.data, [](const Sale &) {});
        bool closed = false;
        connect(sheet, &BottomSheet::finished, this, [&closed] { closed = true; });
        [](QuickSaleSheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
        QCoreApplication::processEvents();
        click(sheet, QStringLiteral("tile_") + kRice);
        click(sheet, QStringLiteral("payCashButton"));
        QPointer<QWidget> printButton;
        QTRY_VERIFY((printButton = window.findChild<QWidget *>(QStringLiteral("salePrint"))) && printButton->isVisible());
        // Pressed from the keyboard, as a cashier at the till does: the box
        // comes back ringed (after a click it would come back without it).
        printButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(printButton, Qt::Key_Return);
        QTRY_COMPARE(dialogs, 1);
        QTRY_VERIFY(toasts.contains(toast));
        QCOMPARE(shop.f.db->getSalesPage(shop.f.bizId, 10, 0).size(), 1);
        const double total = shop.f.db->getSalesPage(shop.f.bizId, 10, 0).first().total;
        if (print) {
            QTRY_VERIFY(closed);
            QTRY_COMPARE(runningActions(), 0);
            QTRY_VERIFY(toasts.contains(formatNaira(total) + QStringLiteral(" sale recorded!")));
        } else {
            // The box is back over the open sheet with its receipt.
            QWidget *share = nullptr;
            QTRY_VERIFY((share = window.findChild<QWidget *>(QStringLiteral("saleReceipt"))) && share->isVisible());
            QVERIFY(!closed);
            QWidget *again = window.findChild<QWidget *>(QStringLiteral("salePrint"));
            QTRY_COMPARE(QApplication::focusWidget(), again);
            QTRY_VERIFY(again->property("keyboardFocus").toBool());
            shots::take(window, QStringLiteral("quick_sale_print_cancelled"));
            QTest::keyClick(again, Qt::Key_Return);
            QTRY_COMPARE(dialogs, 2);
            QTRY_VERIFY((share = window.findChild<QWidget *>(QStringLiteral("saleReceipt"))) && share->isVisible());
            QTest::mouseClick(share, Qt::LeftButton);
            QTRY_VERIFY(closed);
            ReportPreviewPage *receipt = nullptr;
            QTRY_VERIFY((receipt = window.findChild<ReportPreviewPage *>()) != nullptr);
            QCOMPARE(receipt->title(), QStringLiteral("Receipt — ") + formatNaira(total));
            Router::answer(receipt);
            QTRY_COMPARE(runningActions(), 0);
        }
        pdf::setPrintDialogHook({});
        // The roll is 58 mm wide unless 80 mm is saved.
        QVERIFY(qAbs(offered.fullRect(QPageLayout::Millimeter).width() - 58) < 0.01);
        QCOMPARE(QFile::exists(out.filePath(QStringLiteral("roll.pdf"))), print);
        sheet->deleteLater();
    }

    // Tab follows the sheet down: from the search through the product
    // tiles, the cart's lines, the customer and the pay buttons to the ✕
    // and the catalogue's tabs, and back to the search; the scroll areas
    // are no stops, and the cart line's − shows its ring.
    void tabFollowsTheSheetDown()
    {
        Shop shop;
        QWidget window;
        QuickSaleSheet *sheet = openedOver(window, shop);
        QVERIFY(window.isActiveWindow());
        click(sheet, QStringLiteral("tile_") + kRice);
        QWidget *minus = nullptr;
        QTRY_VERIFY((minus = sheet->findChild<QWidget *>(QStringLiteral("lineMinus"))) && minus->isVisible());
        auto *search = sheet->findChild<QWidget *>(QStringLiteral("itemSearch"));
        search->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QStringList names;
        for (QWidget *stop : keyring::tabRound()) {
            QVERIFY(!qobject_cast<QAbstractScrollArea *>(stop));
            QVERIFY2(sheet->isAncestorOf(stop), qPrintable(keyring::nameOf(stop)));
            names << stop->objectName();
        }
        const QString order = names.join(QStringLiteral(", "));
        QCOMPARE(names.last(), QStringLiteral("itemSearch"));
        const auto at = [&names](const QString &name) { return names.indexOf(name); };
        const QStringList down{QStringLiteral("tile_") + kRice, QStringLiteral("lineMinus"),
                               QStringLiteral("customerButton"), QStringLiteral("payCashButton"),
                               QStringLiteral("payCreditButton"), QStringLiteral("splitButton"),
                               QStringLiteral("quickSaleClose"), QStringLiteral("segment_Products")};
        for (qsizetype i = 0; i < down.size(); ++i) {
            QVERIFY2(at(down.at(i)) >= 0, qPrintable(down.at(i) + QStringLiteral(" not reached: ") + order));
            if (i > 0)
                QVERIFY2(at(down.at(i - 1)) < at(down.at(i)),
                         qPrintable(down.at(i - 1) + QStringLiteral(" after ") + down.at(i) + QStringLiteral(": ") + order));
        }
        minus->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(minus->property("keyboardFocus").toBool());
        QVERIFY2(keyring::shown(minus), "the − shows its ring");
        shots::take(window, QStringLiteral("quick_sale_line_ring"));
        shop.data->cartProvider().clear();
        sheet->deleteLater();
    }

    // Every tab's tiles are sold from the keyboard: Tab from the search to
    // the tab's segment, Space chooses it, Tab on to the tile (ringed),
    // Enter sells it, and Enter again sells one more. The keys never leave
    // the sheet for the page behind it, also after a sale rebuilt the grid
    // and the cart.
    void everyTabSellsFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("tile");
        QTest::newRow("products") << "Products" << QString(QStringLiteral("tile_") + kRice);
        QTest::newRow("services") << "Services" << "tile_svc-braids";
        QTest::newRow("combos") << "Combos" << "tile_combo-meal";
    }
    void everyTabSellsFromTheKeyboard()
    {
        QFETCH(QString, tab);
        QFETCH(QString, tile);
        Shop shop;
        Combo meal;
        meal.id = QStringLiteral("combo-meal");
        meal.bizId = shop.f.bizId;
        meal.name = QStringLiteral("Rice and braids");
        meal.price = 6000;
        meal.components = {ComboComponent{kRice, QStringLiteral("Rice"), 1}};
        meal.createdAt = at("2025-01-02T09:30:00.000");
        shop.f.db->upsertCombo(meal);
        shop.f.waitForBackground();
        shop.data->refreshAll();
        QWidget window;
        auto *behind = new QPushButton(QStringLiteral("Behind"), &window);
        behind->setObjectName(QStringLiteral("behind"));
        window.resize(1280, 800);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *sheet = new QuickSaleSheet(&window, *shop.data, [](const Sale &) {});
        [](QuickSaleSheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
        QCoreApplication::processEvents();
        QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("segment_Combos")));
        QTRY_COMPARE(QApplication::focusWidget(), sheet->findChild<QWidget *>(QStringLiteral("itemSearch")));

        QStringList outside;
        QVERIFY(tabTo(sheet, QStringLiteral("segment_") + tab, outside));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // From the tab's segment Tab goes through the tab's own controls
        // (the other segments, the search and its scan button) to the tiles.
        QWidget *tabHolder = sheet->findChild<QWidget *>(QStringLiteral("catalogueTabs"));
        QWidget *productBar = sheet->findChild<QWidget *>(QStringLiteral("itemSearch"))->parentWidget();
        QStringList between;
        for (int press = 0; press < 20; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (focused->objectName() == tile)
                break;
            if (!tabHolder->isAncestorOf(focused) && !productBar->isAncestorOf(focused))
                between << focused->objectName();
        }
        QVERIFY2(between.isEmpty(), qPrintable(QStringLiteral("before the tiles: ") + between.join(QStringLiteral(", "))));
        QWidget *focused = QApplication::focusWidget();
        QCOMPARE(focused->objectName(), tile);
        QVERIFY(focused->property("keyboardFocus").toBool());
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_COMPARE(shop.data->cartProvider().count(), 1);
        // The tile keeps the keys through the rebuild: Enter sells one more.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == tile);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(shop.data->cartProvider().count(), 2);
        QCOMPARE(shop.data->cartProvider().items().first().productId, tile.mid(5));
        // Round the whole sheet and back to the tile.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(tabTo(sheet, tile, outside));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
        shots::take(window, QStringLiteral("quick_sale_keyboard_") + tab.toLower());
        shop.data->cartProvider().clear();
        sheet->finish(false);
        sheet->deleteLater();
    }

    // "Credit" needs a customer: with none chosen nothing is stored.
    // The ✕ beside the title is drawn, shows its ring when the keys reach
    // it, and throws a cart with lines away only after "Discard this
    // sale?" is answered yes; an empty cart closes at once. The blank
    // beside the title is not the ✕. Escape and a click outside close and
    // keep the lines for the next opening.
    void theCloseButtonAsksBeforeEmptyingTheCart_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QString>("how");    // "click", "space", "beside", "escape", "outside"
        QTest::addColumn<QString>("answer"); // "discard", "cancel", or "" (no question)
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("cartKept");
        QTest::newRow("empty cart, ✕ clicked") << false << "click" << "" << true << true;
        QTest::newRow("lines, ✕ clicked, discarded") << true << "click" << "discard" << true << false;
        QTest::newRow("lines, ✕ clicked, cancelled") << true << "click" << "cancel" << false << true;
        QTest::newRow("lines, Space on the ✕, discarded") << true << "space" << "discard" << true << false;
        QTest::newRow("lines, Space on the ✕, cancelled") << true << "space" << "cancel" << false << true;
        QTest::newRow("lines, a click beside the title") << true << "beside" << "" << false << true;
        QTest::newRow("lines, Escape") << true << "escape" << "" << true << true;
        QTest::newRow("lines, a click outside") << true << "outside" << "" << true << true;
    }
    void theCloseButtonAsksBeforeEmptyingTheCart()
    {
        QFETCH(bool, lines);
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(bool, cartKept);
        Shop shop;
        QWidget window;
        QuickSaleSheet *sheet = openedOver(window, shop);
        QVERIFY(window.isActiveWindow());
        if (lines) {
            click(sheet, QStringLiteral("tile_") + kRice);
            QTRY_COMPARE(shop.data->cartProvider().count(), 1);
        }
        auto *close = sheet->findChild<QPushButton *>(QStringLiteral("quickSaleClose"));
        QVERIFY(close && close->isVisible());
        // Drawn: the ✕ is dark on the white sheet, not white on it.
        const QImage drawn = close->grab().toImage();
        bool dark = false;
        for (int y = 0; y < drawn.height() && !dark; ++y)
            for (int x = 0; x < drawn.width() && !dark; ++x)
                dark = qGray(drawn.pixel(x, y)) < 128;
        QVERIFY2(dark, "the close button draws nothing to see");
        auto *title = sheet->findChild<QLabel *>(QStringLiteral("dialogTitle"));
        QVERIFY(title);
        if (how == QLatin1String("click")) {
            QTest::mouseClick(close, Qt::LeftButton);
        } else if (how == QLatin1String("space")) {
            QStringList outside;
            QVERIFY(tabTo(sheet, QStringLiteral("quickSaleClose"), outside));
            QVERIFY(close->property("keyboardFocus").toBool());
            const QImage ringed = close->grab().toImage();
            QVERIFY2(ringed != drawn, "the close button shows no ring");
            shots::take(window, QStringLiteral("quick_sale_close_ring"));
            QTest::keyClick(close, Qt::Key_Space);
        } else if (how == QLatin1String("beside")) {
            // A little left of the ✕ at the end of the title's row.
            const QRect body = sheet->body()->geometry();
            const QPoint beside(body.right() - 76, title->mapTo(sheet, title->rect().center()).y());
            QWidget *under = sheet->childAt(beside);
            QVERIFY(under);
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(sheet, beside));
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(window.width() / 2, 10));
        }
        ConfirmDialog *ask = nullptr;
        if (!answer.isEmpty()) {
            QTRY_VERIFY((ask = window.findChild<ConfirmDialog *>()) && ask->isVisible());
            QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Discard this sale?"));
            shots::take(window, QStringLiteral("quick_sale_discard_question"));
            QVERIFY(sheet->isOpen());
            QCOMPARE(shop.data->cartProvider().count(), 1);
            QTest::mouseClick(answer == QLatin1String("discard") ? static_cast<QWidget *>(ask->confirmButton())
                                                                  : static_cast<QWidget *>(ask->cancelButton()),
                              Qt::LeftButton);
            QTRY_VERIFY(!ask->isVisible());
        } else {
            QCoreApplication::processEvents();
            ask = window.findChild<ConfirmDialog *>();
            QVERIFY2(!ask || !ask->isVisible(), "a question was asked");
        }
        QTRY_COMPARE(!sheet->isOpen(), closed);
        QCOMPARE(shop.data->cartProvider().count(), lines && cartKept ? 1 : 0);
        sheet->finish(false);
        sheet->deleteLater();
        shop.data->cartProvider().clear();
    }

    // The first tap brings the cart in beside the grid: the grid keeps its
    // place, so a second tap at the same spot adds the same item again
    // (and opens no discount sheet), at both window sizes.
    void theGridKeepsItsPlaceWhenTheCartComesIn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    void theGridKeepsItsPlaceWhenTheCartComesIn()
    {
        QFETCH(QSize, size);
        Shop shop;
        // Enough items to fill the grid's first row.
        for (int i = 0; i < 12; ++i) {
            const QString id = QStringLiteral("item-%1").arg(i, 2, 10, QLatin1Char('0'));
            shop.f.db->upsertInventoryItem(item(shop.f.bizId, id, QStringLiteral("Item %1").arg(i), 1000));
            shop.f.db->addBatch(batch(QStringLiteral("b-") + id, id, 5, kMain, nullptr, 1000));
        }
        shop.f.waitForBackground();
        shop.data->refreshChanged();
        QWidget window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new QuickSaleSheet(&window, *shop.data);
        [](QuickSaleSheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
        QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("tile_item-11")));
        QCoreApplication::processEvents();

        // The last tile of the first row, where the cart would come in.
        QWidget *target = nullptr;
        QPoint spot;
        for (QWidget *tile : sheet->findChildren<QWidget *>()) {
            if (!tile->objectName().startsWith(QLatin1String("tile_")) || !tile->isVisible())
                continue;
            const QPoint centre = tile->mapTo(&window, tile->rect().center());
            if (!target || centre.y() < spot.y() - 5 || (qAbs(centre.y() - spot.y()) <= 5 && centre.x() > spot.x())) {
                target = tile;
                spot = centre;
            }
        }
        QVERIFY(target);
        const QString tapped = target->objectName().mid(5);
        shots::save(window, QStringLiteral("quick_sale_empty_%1x%2").arg(size.width()).arg(size.height()));
        const auto tapAt = [&window](QPoint at) {
            QWidget *under = window.childAt(at);
            QVERIFY(under);
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, at));
            QCoreApplication::processEvents();
        };
        tapAt(spot);
        QTRY_COMPARE(shop.data->cartProvider().count(), 1);
        QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("discountButton")));
        QCoreApplication::processEvents();
        shots::save(window, QStringLiteral("quick_sale_first_tap_%1x%2").arg(size.width()).arg(size.height()));
        tapAt(spot);
        QTRY_COMPARE(shop.data->cartProvider().count(), 2);
        QCOMPARE(shop.data->cartProvider().items().size(), 1);
        QCOMPARE(shop.data->cartProvider().items().first().productId, tapped);
        // A discount sheet opened would keep its action running.
        QVERIFY(!window.findChild<QWidget *>(QStringLiteral("discountField")));
        QTRY_COMPARE(runningActions(), 0);
        shop.data->cartProvider().clear();
        sheet->finish(false);
        QTRY_COMPARE(runningActions(), 0);
    }

    void creditWithoutACustomerStoresNothing()
    {
        Shop shop;
        QWidget window;
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *sheet = new QuickSaleSheet(&window, *shop.data);
        [](QuickSaleSheet *s) -> QCoro::Task<> { co_await s->open(); }(sheet);
        QCoreApplication::processEvents();
        click(sheet, QStringLiteral("tile_") + kRice);
        QTest::qWait(200);
        shots::save(window, QStringLiteral("quick_sale_1024x700"));
        click(sheet, QStringLiteral("payCreditButton"));
        // The customer picker asks for a customer; closing it stores nothing.
        CustomerPickerSheet *picker = nullptr;
        QTRY_VERIFY((picker = window.findChild<CustomerPickerSheet *>()) && picker->isVisible());
        picker->finish(false);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(count(shop.f, QStringLiteral("sales")), 0);
        QCOMPARE(shop.data->cartProvider().count(), 1);
        QVERIFY(!sheet->isBusy());
        sheet->finish(false);
        sheet->deleteLater();
        shop.data->cartProvider().clear();
    }
};

QTEST_MAIN(TestQuickSale)
#include "tst_quick_sale.moc"
