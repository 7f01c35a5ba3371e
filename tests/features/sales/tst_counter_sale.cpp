/*
 * Checks the counter sale at two depths: the cart's sums, limits and wording on values built in
 * memory, and the screen itself, worked with mouse, typed barcodes and keys. A screen test writes
 * its rows to the fixture's database, lets background work end, refreshes the shared lists where
 * rows came late, and only then builds the screen. Widgets are found by object name, a tile as
 * "tile_" plus the id of what it sells. Paying runs as an action, so a test waits until no action
 * is running before it reads sales and stock back. The clock, the print dialog hook and the
 * receipt bar's display time outlive a test, so each is put back after use.
 */
#include "core/api/push_payloads.h"
#include "core/providers/shared_data.h"
#include "core/reports/pdf_print.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_fields.h"
#include "features/checkout/device_unit_picker_sheet.h"
#include "features/sales/checkout_widgets.h"
#include "features/sales/counter_sale_cart.h"
#include "features/sales/counter_sale_screen.h"
#include "features/sales/quick_sale_sheet.h"
#include "features/sales/sales_list_screen.h"
#include "features/screens.h"
#include "core/router/router.h"
#include "shared/models/location.h"
#include "core/providers/cart.h"
#include "features/sales/receipt_offer.h"
#include "core/widgets/report_preview.h"
#include "shared/models/business.h"
#include "shared/models/employee.h"
#include "shared/models/menu.h"
#include "shared/models/sale.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/report_preview.h"
#include "core/storage/transaction.h"
#include "core/widgets/product_grid.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/tovra_toast.h"
#include "support/focus_frame.h"
#include "support/key_ring.h"
#include "support/screen_shots.h"
#include "support/till_fixture.h"
#include "support/wheel.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace stockrows;
using namespace salerows;

namespace {

// Used both as the row's id and in the name of its tile, "tile_item-soap", so the two cannot drift
// apart between the database and the lookups on the screen.
const QString kSoap = QStringLiteral("item-soap");

// An item for the cart tests that never touches the database; the caller gives the stock figure
// the cart is to respect. A `wholesale` of 0 stands for having no wholesale price, and the cart
// then goes on charging `price`.
InventoryItem stocked(const QString &id, const QString &name, int qty, double price, double wholesale = 0)
{
    InventoryItem i;
    i.id = id;
    i.name = name;
    i.qty = qty;
    i.sellingPrice = price;
    i.wholesalePrice = wholesale;
    // unitsServicesAndCombos counts on this half: rice at 1000 costs 500, so a combo with two of
    // them is expected to cost 1000.
    i.costPrice = price / 2;
    i.unit = QStringLiteral("Piece");
    return i;
}

// The rate is filled in whether VAT is on or off, so a test that passes false shows that the
// switch alone decides, not a rate of zero.
Business vatBusiness(bool vat)
{
    Business b;
    b.id = QStringLiteral("biz");
    b.vatEnabled = vat;
    b.vatRate = 7.5;
    return b;
}

// Rice (10) and soap (2) in stock at the one branch of a shop.
struct Till : TillFixture
{
    // Only the inventory module is on. Tests that need services or branches take the plain
    // TillFixture with other modules, or add a module to the business and load the state again.
    Till() : TillFixture({QStringLiteral("inventory")})
    {
        // The last figure is not what the customer pays: the tests below expect rice at ₦800 for
        // this 400 and soap at ₦300 for its 150, twice the figure given.
        InventoryItem rice = item(f.bizId, kRice, QStringLiteral("Rice"), 400);
        rice.category = QStringLiteral("Food");
        // The scanner tests type exactly this code into the search field and expect one rice in
        // the cart. Soap has no barcode, so it can be reached by name or tile only.
        rice.barcode = QStringLiteral("2012345678903");
        f.db->upsertInventoryItem(rice);
        InventoryItem soap = item(f.bizId, kSoap, QStringLiteral("Soap"), 150);
        soap.category = QStringLiteral("Toiletries");
        f.db->upsertInventoryItem(soap);
        // The item rows are given no quantity; the 10 and the 2 that the tests count down from are
        // these batches. A sale of two rice is later checked as 10 − 2 = 8.
        f.db->addBatch(batch(QStringLiteral("b-rice"), kRice, 10, kMain, nullptr, 400));
        f.db->addBatch(batch(QStringLiteral("b-soap"), kSoap, 2, kMain, nullptr, 150));
        // The writes are followed by work in the background. It has to end here, before a test
        // builds a screen on these rows.
        f.waitForBackground();
    }
};

// The shown one of the widgets named `name` (a rebuilt cart holds the old
// ones until they go).
QWidget *visibleChild(QWidget &root, const QString &name)
{
    // A plain findChild gives the first match whether it is shown or not, which may be one of the
    // old widgets. Here hidden matches are passed over.
    for (QWidget *w : root.findChildren<QWidget *>(name))
        if (w->isVisible())
            return w;
    // Null is an expected answer: a test polls this until the widget appears, or checks for null
    // to show that a product is not offered.
    return nullptr;
}

// Clicks the first widget of that name below `screen`, without asking whether it is visible. When
// there is none the test is marked failed, but the check returns from this helper only, so the
// calling test still runs its next line.
void tap(QWidget *screen, const QString &name)
{
    QWidget *target = screen->findChild<QWidget *>(name);
    QVERIFY2(target, qPrintable(name));
    QTest::mouseClick(target, Qt::LeftButton);
    // Handles what the click has posted, so that a caller can read the cart on its next line.
    // Anything that takes longer, such as a payment or a sheet opening, still has to be waited for
    // by the caller.
    QCoreApplication::processEvents();
}

// An active service of the business at `price`.
Service serviceRow(const QString &bizId, const QString &id, const QString &name, double price)
{
    Service service;
    service.id = id;
    service.bizId = bizId;
    service.name = name;
    service.price = price;
    // A fixed time, so the row is the same in every run and does not depend on the computer's
    // clock.
    service.createdAt = at("2025-01-02T09:30:00.000");
    return service;
}

// An active combo of the business at `price`: one bag of rice.
Combo comboRow(const QString &bizId, const QString &id, const QString &name, double price)
{
    Combo combo;
    combo.id = id;
    combo.bizId = bizId;
    combo.name = name;
    combo.price = price;
    // One rice per combo, drawn from the same item the tills stock, so the combo rests on a
    // product that exists in those tests.
    combo.components = {ComboComponent{kRice, QStringLiteral("Rice"), 1}};
    combo.createdAt = at("2025-01-02T09:30:00.000");
    return combo;
}

// `screen` shown and active at `size`, the rice's tile made, then its
// catalogue tab `tab` chosen with Space on the tab's segment, which keeps
// the keys. False when that could not be done.
bool chooseTabFromTheKeyboard(CounterSaleScreen &screen, const QSize &size, const QString &tab)
{
    // The size is set before the window shows, so the first layout is already the one under test
    // and no second layout replaces the tiles afterwards.
    screen.resize(size);
    screen.show();
    // Key focus belongs to the active window. Without this the later setFocus would not make the
    // segment the application's focus widget, and the key presses would have no defined target.
    QApplication::setActiveWindow(&screen);
    if (!QTest::qWaitForWindowActive(&screen))
        return false;
    QWidget *segment = nullptr;
    // Two things are awaited: the segment on show, and the rice tile. The tile proves that the
    // products tab has been filled before another tab is chosen. `segment` is caught by reference,
    // so the widget found last is still there after the wait.
    const bool shown = QTest::qWaitFor([&] {
        segment = screen.findChild<QWidget *>(QStringLiteral("segment_") + tab);
        return segment && segment->isVisible() && screen.findChild<QWidget *>(QStringLiteral("tile_") + kRice);
    });
    if (!shown)
        return false;
    // Focus is given with the Tab reason, as if the user had arrived by key. The tests that follow
    // read the `keyboardFocus` mark, which is about keys and not about clicks.
    segment->setFocus(Qt::TabFocusReason);
    QTest::keyClick(segment, Qt::Key_Space);
    return true;
}

// Leaves the widget at `size`. A test that goes on at another size has to resize it back, as
// tapItemsPayCashSeeTheReceiptOffer does after its 1024x700 picture.
void shoot(QWidget &widget, const QSize &size, const QString &name)
{
    widget.resize(size);
    QTest::qWait(150); // rows replaced by the last rebuild are gone
    shots::save(widget, name);
}

} // namespace

// Qt Test runs the private slots one by one; a slot ending in `_data` fills the table for the slot
// of the same name, which then runs once per row. Each screen test builds its own fixture and
// screen as local variables, so rows, cart and session end with it and the order of the tests does
// not matter.
class TestCounterSale : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test. The widths, wrapped lines and focus rings measured below
    // depend on the style, so it must be in place before a widget is made.
    void initTestCase() { theme::apply(*qApp); }
    // Runs after each test and each data row, also when a check has failed halfway. A clock frozen
    // by one test can therefore not reach the next.
    void cleanup() { setClockForTesting(nullptr); }

    // --- the rules ---

    void tapsStopAtTheStockFigure()
    {
        // tapItem answers with an empty string when the piece went in, and otherwise with the
        // sentence to show the user. The stock is compared with what the cart already holds: with
        // 2 soaps the third tap is refused and the line stays at 2.
        CounterSaleCart cart;
        const InventoryItem soap = stocked(kSoap, QStringLiteral("Soap"), 2, 300);
        QCOMPARE(cart.tapItem(soap), QString());
        QCOMPARE(cart.tapItem(soap), QString());
        QCOMPARE(cart.tapItem(soap), QStringLiteral("Only 2 in stock"));
        QCOMPARE(cart.line(kSoap)->qty, 2);
        // Nothing in stock has its own sentence, not "Only 0 in stock", and no line is left behind
        // for the refused item.
        QCOMPARE(cart.tapItem(stocked(kRice, QStringLiteral("Rice"), 0, 100)), QStringLiteral("Rice is out of stock"));
        QVERIFY(!cart.line(kRice));
        QCOMPARE(CounterSaleCart::countText(cart.count()), QStringLiteral("2 items"));
        // remove() takes one piece and not the line: 2 becomes 1, and the wording changes from
        // "items" to "item".
        cart.remove(kSoap);
        QCOMPARE(CounterSaleCart::countText(cart.count()), QStringLiteral("1 item"));
    }

    // The rows spell out the rule for units: a count of one drops a final s ("pcs" gives "1 pc"),
    // other counts add an s unless the unit already ends in one.
    void stockLine_data()
    {
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain unit") << 3 << "Piece" << "3 Pieces";
        QTest::newRow("one pack") << 1 << "Pack" << "1 Pack";
        QTest::newRow("one of a unit") << 1 << "Unit" << "1 Unit";
        QTest::newRow("one of a short form") << 1 << "pcs" << "1 pc";
        QTest::newRow("already ends in s") << 12 << "pcs" << "12 pcs";
        // The final letter is compared without regard to case; otherwise this row would come out
        // as "4 BAGSs".
        QTest::newRow("capital S") << 4 << "BAGS" << "4 BAGS";
        // Zero takes the plural, so only a count of exactly one is singular.
        QTest::newRow("none in stock") << 0 << "carton" << "0 cartons";
    }

    // Goes through a real tile and not a text helper, so the row also fails if the tile words its
    // label on its own.
    void stockLine()
    {
        QFETCH(int, qty);
        QFETCH(QString, unit);
        QFETCH(QString, line);
        // The tile's own stock line, as the grid shows it.
        InventoryItem item;
        item.id = QStringLiteral("juice");
        item.name = QStringLiteral("Pack Juice 1L");
        item.qty = qty;
        item.unit = unit;
        QObject context;
        // Declared after `context`, so the tile is destroyed first, while the object it was made
        // with still exists.
        const std::unique_ptr<CatalogueTile> tile(CatalogueTile::forItem(&context, item, 900, {}));
        QCOMPARE(tile->findChild<QLabel *>(QStringLiteral("tileStock"))->text(), line);
        // Giving the item to a tile that already exists must word the line as making the tile did.
        // Tiles are kept through a sale, so both ways are met on the screen.
        tile->showItem(item, 900);
        QCOMPARE(tile->findChild<QLabel *>(QStringLiteral("tileStock"))->text(), line);
    }

    // A search that finds no product says where it does find something:
    // the tabs shown beside Products, each with its count.
    void noMatchSaysWhereItIs_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("text");
        // The tabs on show are passed in by the caller, and only these may be named in the answer.
        // The last row leaves Services out and gets no pointer to it, although the dish is there.
        const QStringList all{CounterSaleCart::tabProducts, CounterSaleCart::tabServices, CounterSaleCart::tabCombos};
        QTest::newRow("a pot dish") << "egusi" << all << "No products match \"egusi\" — 1 in Services";
        QTest::newRow("any case") << "EGUSI" << all << "No products match \"EGUSI\" — 1 in Services";
        // The counts come from the rows built in the test: "rice" is in Fried Rice, and in two
        // combos that are active. A third combo, Rice Old, is inactive and must not make it 3.
        QTest::newRow("services and combos") << "rice" << all
                                             << "No products match \"rice\" — 1 in Services, 2 in Combos";
        // Pepper Soup exists but is switched off. Sending the cashier to Services for it would
        // lead to a tab that does not show it.
        QTest::newRow("a removed dish is not offered") << "pepper" << all << "No products match \"pepper\"";
        QTest::newRow("nowhere") << "xyz" << all << "No products match \"xyz\"";
        QTest::newRow("services tab not shown") << "egusi" << QStringList{CounterSaleCart::tabProducts}
                                                << "No products match \"egusi\"";
    }
    // The services and combos are the same for all rows; only the search and the tabs vary. The
    // text quotes the search as it was typed, "EGUSI" in capitals, while the matching ignores
    // case.
    void noMatchSaysWhereItIs()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, tabs);
        QFETCH(QString, text);
        Service egusi = serviceRow(QStringLiteral("biz"), QStringLiteral("s1"), QStringLiteral("Egusi Soup"), 2500);
        Service rice = serviceRow(QStringLiteral("biz"), QStringLiteral("s2"), QStringLiteral("Fried Rice"), 2000);
        Service pepper = serviceRow(QStringLiteral("biz"), QStringLiteral("s3"), QStringLiteral("Pepper Soup"), 3000);
        // Without this the "pepper" row would be told of one match in Services.
        pepper.active = false;
        Combo riceWater = comboRow(QStringLiteral("biz"), QStringLiteral("c1"), QStringLiteral("Rice & Water"), 2100);
        Combo riceChicken = comboRow(QStringLiteral("biz"), QStringLiteral("c2"), QStringLiteral("Rice + Chicken"), 4000);
        Combo oldCombo = comboRow(QStringLiteral("biz"), QStringLiteral("c3"), QStringLiteral("Rice Old"), 900);
        oldCombo.active = false;
        // The first argument names the tab being searched. Its own products are not handed over:
        // the question is only asked once they gave no match.
        QCOMPARE(CounterSaleCart::noMatchText(QStringLiteral("products"), search, tabs, {egusi, rice, pepper},
                                              {riceWater, riceChicken, oldCombo}),
                 text);
    }

    // A custom price survives "−" but not another tap; a tap after a switch
    // to wholesale reprices the whole line.
    void tapsReprice()
    {
        // Follows one line through its prices: three taps at 1000, set to 900 by hand, one piece
        // taken off, a tap back to 1000, then wholesale. The override flag is checked together
        // with the price at each step, because the two must change together.
        CounterSaleCart cart;
        const InventoryItem rice = stocked(kRice, QStringLiteral("Rice"), 10, 1000, 800);
        cart.tapItem(rice);
        cart.tapItem(rice);
        cart.tapItem(rice);
        cart.overridePrice(kRice, 900);
        QCOMPARE(cart.line(kRice)->price, 900.0);
        QVERIFY(cart.line(kRice)->priceOverridden);
        // Taking a piece off reads no price from the item, so the 900 and its flag both stay.
        cart.remove(kRice);
        QCOMPARE(cart.line(kRice)->qty, 2);
        QVERIFY(cart.line(kRice)->priceOverridden);
        // A tap reads the price from the item again: the line goes from 900 to 1000 for all its
        // pieces and is no longer marked as overridden. This is the third piece.
        cart.tapItem(rice);
        QCOMPARE(cart.line(kRice)->price, 1000.0);
        QVERIFY(!cart.line(kRice)->priceOverridden);
        // Only a field is set here. The line changes with the next tap, which makes it four
        // pieces, all at 800: 4 × 800 = 3200, not 3 × 1000 + 800.
        cart.wholesale = true;
        cart.tapItem(rice);
        QCOMPARE(cart.line(kRice)->qty, 4);
        QCOMPARE(cart.line(kRice)->price, 800.0);
        QCOMPARE(cart.subtotal(), 3200.0);
        // An item without a wholesale price keeps its selling price.
        cart.tapItem(stocked(kSoap, QStringLiteral("Soap"), 5, 300));
        // The soap is built without a wholesale figure, so its 0 is read as "none" and not as a
        // price of nothing, even with the cart set to wholesale.
        QCOMPARE(cart.line(kSoap)->price, 300.0);
    }

    // Puts one line of each special kind in a single cart, so the final count also shows that they
    // do not replace one another: one phone, one service and two combos make 4.
    void unitsServicesAndCombos()
    {
        CounterSaleCart cart;
        InventoryItem phone = stocked(kPhone, QStringLiteral("Phone"), 3, 100000);
        // A serialized item is sold by the single device. Its line goes in through addUnit with
        // the unit chosen, not through a tap that raises a quantity.
        phone.isSerialized = true;
        DeviceUnit unit;
        unit.id = QStringLiteral("u1");
        unit.serialNo = QStringLiteral("SN1");
        unit.specs = {{QStringLiteral("RAM"), QStringLiteral("4GB")}, {QStringLiteral("ROM"), QStringLiteral("64GB")}};
        // Differs from the item's 100000 on purpose: the line has to take the unit's own price,
        // 95000.
        unit.sellingPrice = 95000;
        QCOMPARE(cart.addUnit(phone, unit), QString());
        // The line is keyed by the unit's id. One device exists only once, so a second add is
        // refused where an ordinary item would go to a quantity of 2.
        QCOMPARE(cart.addUnit(phone, unit), QStringLiteral("That unit is already in the cart"));
        const CartItem line = *cart.line(QStringLiteral("u1"));
        QCOMPARE(line.name, QStringLiteral("Phone (SN1)"));
        QCOMPARE(line.price, 95000.0);
        QCOMPARE(line.specsSummary.value_or(QString()), QStringLiteral("RAM: 4GB · ROM: 64GB"));
        // The unit has no model number, and the line must leave it absent and not carry an empty
        // text.
        QVERIFY(!line.modelNo);
        // countOf goes by the product, although the line is found under the unit's id "u1". The
        // tile's count needs the product's view.
        QCOMPARE(cart.countOf(kPhone), 1);

        Service braid;
        braid.id = QStringLiteral("svc");
        braid.name = QStringLiteral("Braids");
        braid.price = 5000;
        Employee stylist;
        stylist.id = QStringLiteral("e1");
        stylist.name = QStringLiteral("Kemi");
        // The employee is passed by pointer, as a service may go in without one. Here the line
        // must carry the name, also after its price is changed by hand.
        cart.tapService(braid, &stylist);
        cart.overridePrice(QStringLiteral("svc"), 4500);
        QCOMPARE(cart.line(QStringLiteral("svc"))->staffName.value_or(QString()), QStringLiteral("Kemi"));

        Combo meal;
        meal.id = QStringLiteral("combo");
        meal.name = QStringLiteral("Meal");
        meal.price = 1500;
        // The second component is in no stock list. It stands for a product that was removed after
        // the combo was made.
        meal.components = {{kRice, QStringLiteral("Rice"), 2}, {QStringLiteral("gone"), QStringLiteral("Gone"), 1}};
        // The cost is summed from the items given: 2 rice × 500 = 1000. The component that is not
        // found adds nothing and does not stop the combo from being sold.
        cart.tapCombo(meal, {stocked(kRice, QStringLiteral("Rice"), 10, 1000)});
        cart.overridePrice(QStringLiteral("combo"), 1400);
        QVERIFY(cart.line(QStringLiteral("combo"))->isCombo);
        QCOMPARE(cart.line(QStringLiteral("combo"))->costPrice, 1000.0);
        // A second tap raises the quantity on the line that is there, even with no items to look
        // the components up in.
        cart.tapCombo(meal, {});
        QCOMPARE(cart.line(QStringLiteral("combo"))->qty, 2);
        QCOMPARE(cart.count(), 4);

        // "Clear all" keeps the discount and the customer.
        cart.discount = 500;
        cart.customer = customer(QStringLiteral("biz"), kCustomer);
        cart.clearLines();
        QCOMPARE(cart.discount, 500.0);
        QVERIFY(cart.customer);
        // After a sale the discount and the customer go as well. Left behind, they would apply to
        // the next person at the till.
        cart.resetAfterSale();
        QCOMPARE(cart.discount, 0.0);
        QVERIFY(!cart.customer);
    }

    // The subtotal is 10,000 in each row. VAT is taken on what is left after the discount, and the
    // line of figures stays empty when neither discount nor VAT changes the total.
    void figures_data()
    {
        QTest::addColumn<double>("discount");
        QTest::addColumn<bool>("vat");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << 0.0 << false << 10000.0 << "";
        // 10,000 − 1,000 = 9,000; 7.5 % of that is 675; together 9,675. VAT on the full subtotal
        // would have been 750.
        QTest::newRow("discount and VAT") << 1000.0 << true << 9675.0
                                          << "Subtotal ₦10,000 · Discount −₦1,000 · VAT +₦675";
        // The total stops at 0 and does not go to −2,000. No amount is left to tax, so the VAT
        // part is missing although VAT is on, while the discount is still shown as entered.
        QTest::newRow("discount above the subtotal") << 12000.0 << true << 0.0 << "Subtotal ₦10,000 · Discount −₦12,000";
    }
    // Both results are worked out from the cart and the business at the time of the call, so the
    // same cart can be asked with VAT on or off.
    void figures()
    {
        QFETCH(double, discount);
        QFETCH(bool, vat);
        QFETCH(double, total);
        QFETCH(QString, line);
        CounterSaleCart cart;
        // Ten taps at 1000 give the 10,000. The stock is 10 as well, just enough: a lower figure
        // would refuse the last taps and change each row.
        for (int i = 0; i < 10; ++i)
            cart.tapItem(stocked(kRice, QStringLiteral("Rice"), 10, 1000));
        cart.discount = discount;
        QCOMPARE(cart.total(vatBusiness(vat)), total);
        QCOMPARE(cart.figuresLine(vatBusiness(vat)), line);
    }

    // Three items: one sold out, one in lower case, each in or out of a category or barcode as a
    // later check needs it.
    void catalogue()
    {
        QList<InventoryItem> items{stocked(QStringLiteral("b"), QStringLiteral("beans"), 3, 10),
                                   stocked(QStringLiteral("a"), QStringLiteral("Apple"), 0, 10),
                                   stocked(QStringLiteral("c"), QStringLiteral("Amala"), 1, 10)};
        items[0].category = QStringLiteral("Food");
        items[2].category = QStringLiteral("Swallow");
        items[0].barcode = QStringLiteral("111");
        items[1].barcode = QStringLiteral("222");
        // Drops Apple, whose quantity is 0. The categories and the list below are built from this
        // result, so a sold-out item cannot bring in a category with nothing to sell.
        const auto inStock = CounterSaleCart::inStock(items);
        // "All" is not a category of any item; it is put first and means no filter in the call
        // below.
        QCOMPARE(CounterSaleCart::categories(inStock), QStringList({"All", "Food", "Swallow"}));
        const auto all = CounterSaleCart::shown(inStock, QStringLiteral("All"), QString());
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.first()->name, QStringLiteral("Amala")); // plain character order
        // The search ignores case: "BEA" finds "beans".
        QCOMPARE(CounterSaleCart::shown(inStock, QStringLiteral("All"), QStringLiteral("BEA")).size(), 1);
        // Here the full list goes in, not `inStock`, so byBarcode has to look at the stock itself.
        QVERIFY(CounterSaleCart::byBarcode(items, QStringLiteral("111")));
        QVERIFY(!CounterSaleCart::byBarcode(items, QStringLiteral("222"))); // out of stock
        // The whole code must match. "11" begins 111, and a half-read code must not sell the
        // beans.
        QVERIFY(!CounterSaleCart::byBarcode(items, QStringLiteral("11")));
    }

    // Two questions about branches: whether the place can be chosen at the till, and what the
    // button says about it.
    void sellingFrom()
    {
        Business b = vatBusiness(false);
        b.modules = {QStringLiteral("inventory"), QStringLiteral("warehouse")};
        AppUser u;
        u.id = QStringLiteral("u");
        Location one, two, store;
        one.id = QStringLiteral("one");
        one.name = QStringLiteral("Ikeja");
        two.id = QStringLiteral("two");
        two.name = QStringLiteral("Yaba");
        // Yaba is second in the list but the default, so the text below shows that the default
        // wins and not the first entry.
        two.isDefault = true;
        store.id = QStringLiteral("wh");
        store.type = Location::typeWarehouse;
        // One branch and one warehouse leave nothing to choose: a warehouse is not a place to sell
        // from, so it does not count towards the two that are needed.
        QVERIFY(!CounterSaleCart::showsLocationSelector(b, u, {one, store}));
        QVERIFY(CounterSaleCart::showsLocationSelector(b, u, {one, two, store}));
        // A user tied to a branch sells there, so the selector goes even though there are two
        // branches.
        u.locationId = QStringLiteral("one");
        QVERIFY(!CounterSaleCart::showsLocationSelector(b, u, {one, two, store}));
        QCOMPARE(CounterSaleCart::sellingFromText({one, two, store}, std::nullopt, std::nullopt),
                 QStringLiteral("Selling from: Yaba"));
        QCOMPARE(CounterSaleCart::sellingFromText({one, two, store}, QStringLiteral("one"), std::nullopt),
                 QStringLiteral("Selling from: Ikeja"));
        // The id exists but belongs to the warehouse. The text asks for a choice and neither names
        // the warehouse nor falls back on the default branch.
        QCOMPARE(CounterSaleCart::sellingFromText({one, two, store}, QStringLiteral("wh"), std::nullopt),
                 QStringLiteral("Selling from: Select location"));
    }

    // --- the screen ---

    void tapItemsPayCashSeeTheReceiptOffer()
    {
        // Holds the time still, so that the sale and the pictures do not change from run to run;
        // cleanup() lets it go again.
        setClockForTesting([] { return at("2025-03-05T09:07:00.000"); });
        Till till;
        CounterSaleScreen screen(till.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // With an empty cart there is nothing to pay, so the checkout is hidden until the first
        // tap.
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("checkoutPanel"))->isVisible());

        tap(&screen, QStringLiteral("tile_") + kRice);
        tap(&screen, QStringLiteral("tile_") + kRice);
        tap(&screen, QStringLiteral("tile_") + kSoap);
        tap(&screen, QStringLiteral("tile_") + kSoap);
        tap(&screen, QStringLiteral("tile_") + kSoap); // only 2 soaps
        QCOMPARE(screen.cart().count(), 4);
        // The toast is awaited, not read at once, as it may come a moment after the tap. The
        // refused third soap is why the cart holds 4 and not 5.
        QTRY_COMPARE(ToastHost::forWindow(&screen)->currentMessage(), QStringLiteral("Only 2 in stock"));
        // Rice at 800 twice, soap at 300 twice.
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("totalAmount"))->text(), QStringLiteral("₦2,200"));
        // The count badge sits in the tile's corner, beside the name, not on it.
        {
            auto *tile = screen.findChild<QWidget *>(QStringLiteral("tile_") + kRice);
            auto *badge = tile->findChild<QLabel *>(QStringLiteral("tileBadge"));
            auto *name = tile->findChild<QLabel *>(QStringLiteral("tileName"));
            QVERIFY(badge && badge->isVisible());
            QCOMPARE(badge->text(), QStringLiteral("2"));
            // The name's first line, the one beside the badge, ends before it.
            const QString firstLine = name->text().section(QLatin1Char('\n'), 0, 0);
            // Both positions are relative to the parent widget, so the comparison holds only while
            // the name and the badge share one. The text width is measured, as the label itself
            // may reach under the badge.
            const int lineEnd = name->geometry().x() + name->fontMetrics().horizontalAdvance(firstLine);
            QVERIFY2(lineEnd <= badge->geometry().x(), "the badge covers the name");
        }
        shoot(screen, QSize(1280, 800), QStringLiteral("counter_sale_1280x800"));
        shoot(screen, QSize(1024, 700), QStringLiteral("counter_sale_1024x700"));
        // shoot left the screen at 1024x700; the rest of the test is about the wide window.
        screen.resize(1280, 800);

        tap(&screen, QStringLiteral("payCashButton"));
        // The payment goes on after the click. Only when no action is left are the sale, the stock
        // and the bar in their final state to be read.
        QTRY_COMPARE(runningActions(), 0);
        const auto sales = till.f.db->getSalesPage(till.f.bizId, 10, 0);
        QCOMPARE(sales.size(), 1);
        QCOMPARE(sales.first().total, 2200.0);
        QCOMPARE(sales.first().type, PaymentMode::cash);
        // All the stock figures come from the batches: soap 2 − 2 = 0 and rice 10 − 2 = 8.
        QCOMPARE(itemQty(till.f, kSoap), 0);
        QCOMPARE(itemQty(till.f, kRice), 8);
        ReceiptOfferBar *offer = ReceiptOfferBar::current(screen.window());
        QVERIFY(offer);
        QCOMPARE(offer->text(), QStringLiteral("₦2,200 Cash recorded!"));
        // No line has a serial number, so the bar offers the receipt without an invoice;
        // theInvoiceOfASerialSaleOpensInThePreview has the other case.
        QVERIFY(!offer->findChild<QWidget *>(QStringLiteral("receiptInvoice")));
        QVERIFY(screen.cart().isEmpty());
        QVERIFY(!screen.isPaying());
        shoot(screen, QSize(1280, 800), QStringLiteral("counter_sale_after_sale"));
    }

    // A phone picked from stock that another computer sold meanwhile: the
    // service refuses it, nothing is charged, and the phone leaves the
    // cart (the rice stays), so the next tap on Cash does not offer it
    // again.
    void aPhoneSoldElsewhereLeavesTheCart()
    {
        Till till;
        InventoryItem phone = item(till.f.bizId, kPhone, QStringLiteral("Tecno Spark"), 90000);
        // Without this a tap on the tile would put a plain piece in the cart and not open the
        // picker for a device.
        phone.isSerialized = true;
        till.f.db->upsertInventoryItem(phone);
        DeviceUnit unit = phoneUnit(QStringLiteral("u-809"));
        // The unit stands at the till's own branch, so that the picker offers it.
        unit.locationId = kMain;
        unit.serialNo = QStringLiteral("356789012345809");
        unit.modelNo = QStringLiteral("KC8"); // nothing more is asked when it is picked
        till.f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
        // The rows came after Till had filled its lists, so both steps are needed in this order:
        // let the writes finish, then refresh what the screen will read.
        QVERIFY(till.f.waitForBackground());
        till.data->refreshChanged();
        // Sold on the server's side only, after the local write. This computer still believes the
        // phone is in stock, which is the conflict the test is about.
        waitTask(till.f.api->sellDeviceUnitRemote(unit.id, QStringLiteral("sale-on-computer-1")));

        CounterSaleScreen screen(till.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("tile_") + kPhone));
        tap(&screen, QStringLiteral("tile_") + kRice);
        tap(&screen, QStringLiteral("tile_") + kPhone);
        DeviceUnitPickerSheet *picker = nullptr;
        // The sheet appears first and fills its rows later, so the wait covers both. The
        // assignment inside the condition keeps the sheet found by the last try.
        QTRY_VERIFY((picker = screen.window()->findChild<DeviceUnitPickerSheet *>()) && !picker->isLoading());
        RowTile *row = nullptr;
        QTRY_VERIFY((row = picker->findChild<RowTile *>()));
        QTest::mouseClick(row, Qt::LeftButton);
        // One rice and one phone. The clash has not shown yet: picking a unit does not reveal it,
        // only the payment does.
        QTRY_COMPARE(screen.cart().count(), 2);
        QTRY_COMPARE(runningActions(), 0);

        tap(&screen, QStringLiteral("payCashButton"));
        // The sentence names the phone by the last three characters of its serial number, 809, as
        // the picture of a long number would not help at the till.
        QTRY_COMPARE(ToastHost::forWindow(&screen)->currentMessage(),
                     QStringLiteral("This phone (…809) was already sold on another computer, so nothing was "
                                    "charged here. The Cloud Sync card names that sale once it reaches this "
                                    "computer."));
        QTRY_COMPARE(runningActions(), 0);
        // No sale is recorded at all, not even one for the rice. The sale is taken whole or
        // refused whole.
        QVERIFY(till.f.db->getSalesPage(till.f.bizId, 10, 0).isEmpty());
        QCOMPARE(screen.cart().count(), 1);
        QVERIFY(!screen.cart().line(unit.id));
        QVERIFY(screen.cart().line(kRice));
        QVERIFY(!screen.isPaying());
        // The phone shows sold here at once, for the other computer's sale.
        const std::optional<DeviceUnit> sold = till.f.db->getDeviceUnitById(unit.id);
        // The refusal also corrects the local row: it is sold, and under the id of the other
        // computer's sale, not of one made here.
        QCOMPARE(sold->status, DeviceUnitStatus::sold);
        QCOMPARE(sold->saleId, std::optional<QString>(QStringLiteral("sale-on-computer-1")));
        // The sale's reference is not known on this computer yet, so the sentence says that it
        // will be named later.
        QCOMPARE(till.f.db->soldElsewhereLines(till.f.bizId),
                 QStringList{QStringLiteral("Phone …809 was already sold on another computer, so it was not sold "
                                            "here and nothing was charged. That sale is named here once it reaches "
                                            "this computer.")});

        // That computer's sale reaches this one with a pull: the card names it.
        Sale other = salerows::sale(till.f.bizId, QStringLiteral("sale-on-computer-1"),
                                    {salerows::stockLine(kPhone, 1, 200000, 90000)}, PaymentMode::cash,
                                    "2025-03-05T09:00:00.000");
        // The reference the card has to pick up. Until the pull brings this row, the card has only
        // the sale's id to go by.
        other.ref = QStringLiteral("TV-0817");
        // Pushed first as the other computer would, then pulled. The line is read again after
        // that, and the same entry now carries TV-0817 in its wording.
        waitTask(till.f.api->pushSale(salePushPayload(other)));
        waitTask(till.f.db->pullRecentChanges(till.f.bizId));
        QCOMPARE(till.f.db->soldElsewhereLines(till.f.bizId),
                 QStringList{QStringLiteral("Phone …809 was already sold on another computer, in sale TV-0817, so it "
                                            "was not sold here and nothing was charged.")});
    }

    // An open phone picker follows the pull: a phone the other computer
    // sold leaves the list once the pull has brought it and the shared
    // lists refresh (as the sync loop does after each pull), the picker
    // still open.
    void anOpenPickerDropsAPhoneSoldElsewhere()
    {
        // Two phones are needed: one is sold away, and the other shows that the open picker drops
        // a single row and does not simply become empty.
        Till till;
        InventoryItem phone = item(till.f.bizId, kPhone, QStringLiteral("Tecno Spark"), 90000);
        phone.isSerialized = true;
        till.f.db->upsertInventoryItem(phone);
        for (const char *tail : {"809", "123"}) {
            DeviceUnit unit = phoneUnit(QStringLiteral("u-") + QLatin1String(tail));
            unit.locationId = kMain;
            unit.serialNo = QStringLiteral("356789012345") + QLatin1String(tail);
            unit.modelNo = QStringLiteral("KC8");
            till.f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
        }
        QVERIFY(till.f.waitForBackground());
        till.data->refreshChanged();

        CounterSaleScreen screen(till.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("tile_") + kPhone));
        tap(&screen, QStringLiteral("tile_") + kPhone);
        DeviceUnitPickerSheet *picker = nullptr;
        QTRY_VERIFY((picker = screen.window()->findChild<DeviceUnitPickerSheet *>()) && !picker->isLoading());
        // Reads the serial numbers from the rows that exist at the time of the call. They are
        // sorted, so the test does not depend on the order in which the picker lists them.
        const auto listed = [picker] {
            QStringList serials;
            for (RowTile *row : picker->findChildren<RowTile *>())
                serials << row->findChild<QLabel *>(QStringLiteral("rowTitle"))->text();
            serials.sort();
            return serials;
        };
        QTRY_COMPARE(listed(), (QStringList{QStringLiteral("356789012345123"), QStringLiteral("356789012345809")}));

        // Three separate steps: the server learns of the sale, the pull brings it into the local
        // database, and the refresh below passes it to the open sheet. The status is checked
        // between the last two, so a failure shows which step it was.
        waitTask(till.f.api->sellDeviceUnitRemote(QStringLiteral("u-809"), QStringLiteral("sale-on-computer-1")));
        waitTask(till.f.db->pullRecentChanges(till.f.bizId));
        QCOMPARE(till.f.db->getDeviceUnitById(QStringLiteral("u-809"))->status, DeviceUnitStatus::sold);
        till.data->refreshChanged();
        QTRY_COMPARE(listed(), QStringList{QStringLiteral("356789012345123")});
        QVERIFY(picker->isOpen());
        // Closes the sheet without a choice, so the action that opened it can end. The screen must
        // not be destroyed while that action still waits on the sheet.
        picker->finish(false);
        QTRY_COMPARE(runningActions(), 0);
    }

    // A long catalogue makes the tiles on screen only; a tile far down,
    // made by scrolling, sells; the place in the list stays through the
    // rebuilds after a tap and after a sale.
    void aLongCatalogueMakesItsTilesAsItScrolls()
    {
        // The plain fixture is used, without the rice and soap of Till, so the grid's count is
        // exactly the 600 made here.
        TillFixture till({QStringLiteral("inventory")});
        const int count = 600;
        {
            // All 1200 writes go in as one transaction, which spares a commit for each. The block
            // ends it before anything waits for the background or reads the lists.
            Transaction tx(*till.f.db);
            for (int i = 0; i < count; ++i) {
                // Padded to four digits, so the order by name is the order by number: "Item 0002"
                // before "Item 0010". mid(5) takes the "item-" off again for the name.
                const QString id = QStringLiteral("item-%1").arg(i, 4, 10, QLatin1Char('0'));
                till.f.db->upsertInventoryItem(item(till.f.bizId, id, QStringLiteral("Item ") + id.mid(5), 100));
                till.f.db->addBatch(batch(QStringLiteral("b-") + id, id, 5, kMain, nullptr, 100));
            }
            tx.commit();
        }
        till.f.waitForBackground();
        CounterSaleScreen screen(till.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *grid = screen.findChild<ProductGrid *>(QStringLiteral("catalogueGrid"));
        QScrollBar *scroll = screen.findChild<QScrollArea *>(QStringLiteral("catalogueScroll"))->verticalScrollBar();
        // count() is the number of products in the grid, madeCount() the number of tiles that
        // exist as widgets. The first must be all 600 while the second stays near one screenful.
        QTRY_COMPARE(grid->count(), count);
        QTRY_VERIFY(scroll->maximum() > 0);
        const int screenful = grid->madeCount();
        QVERIFY2(screenful > 0 && screenful < 150, qPrintable(QString::number(screenful)));

        // Jumping to the end makes the last tiles without the ones between. Some from the top may
        // still exist, hence the limit of two screenfuls and a few more.
        scroll->setValue(scroll->maximum());
        QWidget *far = grid->tiles().last();
        QVERIFY(far);
        QVERIFY(grid->madeCount() < 2 * screenful + 20);
        // The test does not know beforehand which product is last, so it reads the id back from
        // the tile's name and uses it for the sale and the stock.
        const QString id = far->objectName().mid(QStringLiteral("tile_").size());
        QVERIFY(id.startsWith(QStringLiteral("item-")));
        const int end = scroll->value();
        tap(&screen, far->objectName());
        QCOMPARE(screen.cart().count(), 1);
        QCOMPARE(screen.cart().countOf(id), 1);
        // The tap redraws the catalogue. If the list jumped back to the top, the cashier would
        // lose the place after each item.
        QCOMPARE(scroll->value(), end);
        QVERIFY(grid->madeCount() < 2 * screenful + 20);
        // Looks the tile up afresh at each call. A pointer kept from before could belong to a
        // widget that a rebuild has replaced.
        const auto badgeOf = [&] {
            QWidget *tile = screen.findChild<QWidget *>(QStringLiteral("tile_") + id);
            return tile ? tile->findChild<QLabel *>(QStringLiteral("tileBadge")) : nullptr;
        };
        QVERIFY(badgeOf() && badgeOf()->isVisible());
        const auto stockOf = [&] {
            QWidget *tile = screen.findChild<QWidget *>(QStringLiteral("tile_") + id);
            auto *stock = tile ? tile->findChild<QLabel *>(QStringLiteral("tileStock")) : nullptr;
            return stock ? stock->text() : QString();
        };
        // The blank after the figure matters: "5 " would not accept a stock of 50.
        QVERIFY(stockOf().startsWith(QStringLiteral("5 ")));

        const int place = scroll->value();
        tap(&screen, QStringLiteral("payCashButton"));
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(screen.cart().isEmpty());
        // One piece of the batch of 5 is gone from the database. The tile is checked after this,
        // with a wait, because it learns of the change later.
        QCOMPARE(itemQty(till.f, id), 4);
        // The lists' news came and the catalogue shows the stock left.
        QTRY_VERIFY(stockOf().startsWith(QStringLiteral("4 ")));
        QCOMPARE(scroll->value(), place);
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("tile_") + id));
        // Either answer is right: no tile with a badge, or a badge that is hidden, since the cart
        // is empty after the sale.
        QVERIFY(!badgeOf() || !badgeOf()->isVisible());
        // Far down the list every row in view has its tiles, at both sizes.
        shoot(screen, QSize(1280, 800), QStringLiteral("counter_sale_long_catalogue_1280x800"));
        shoot(screen, QSize(1024, 700), QStringLiteral("counter_sale_long_catalogue_1024x700"));
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("tile_") + id));
    }

    // After a sale the tiles whose rows the lists still show stay the same
    // widgets with the new figures (here moved up a place, as the sold-out
    // first item left); nothing shows the old stock.
    void aSaleChangesOnlyTheTilesOfItsRows()
    {
        Till till;
        // Beans comes before Rice and Soap and has a single piece, so selling it empties the first
        // place and the other two have to move up.
        const QString beans = QStringLiteral("item-beans");
        till.f.db->upsertInventoryItem(item(till.f.bizId, beans, QStringLiteral("Beans"), 200));
        till.f.db->addBatch(batch(QStringLiteral("b-beans"), beans, 1, kMain, nullptr, 200));
        till.f.waitForBackground();
        CounterSaleScreen screen(till.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *grid = screen.findChild<ProductGrid *>(QStringLiteral("catalogueGrid"));
        QTRY_COMPARE(grid->count(), 3);
        // A QPointer turns null when its widget is deleted. That shows below that the beans tile
        // is truly gone, and that rice and soap are the same widgets as before and not new ones
        // with the same names.
        const QPointer<QWidget> beansTile = grid->tiles().at(0);
        const QPointer<QWidget> riceTile = grid->tiles().at(1);
        const QPointer<QWidget> soapTile = grid->tiles().at(2);
        QCOMPARE(soapTile->objectName(), QStringLiteral("tile_") + kSoap);
        const auto stockOf = [](QWidget *tile) { return tile->findChild<QLabel *>(QStringLiteral("tileStock"))->text(); };
        QCOMPARE(stockOf(riceTile), QStringLiteral("10 Packs"));

        tap(&screen, QStringLiteral("tile_") + beans);
        tap(&screen, QStringLiteral("tile_") + kRice);
        tap(&screen, QStringLiteral("tile_") + kRice);
        tap(&screen, QStringLiteral("payCashButton"));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(itemQty(till.f, kRice), 8);
        // From 3 to 2, as beans went from 1 to 0 and a sold-out product is not listed. This wait
        // also covers the time the lists need to hear of the sale.
        QTRY_COMPARE(grid->count(), 2);

        // The sold-out beans left; rice and soap kept their widgets.
        QVERIFY(!beansTile);
        QCOMPARE(grid->tiles().at(0), riceTile.data());
        QCOMPARE(grid->tiles().at(1), soapTile.data());
        // The widgets were kept, so their places have to be corrected: each must stand where the
        // grid's delegate puts its new index, 0 and 1 where it was 1 and 2.
        QCOMPARE(riceTile->geometry(), grid->delegate().tileRect(0, grid->width()));
        QCOMPARE(soapTile->geometry(), grid->delegate().tileRect(1, grid->width()));
        QCOMPARE(stockOf(riceTile), QStringLiteral("8 Packs"));
        QCOMPARE(stockOf(soapTile), QStringLiteral("2 Packs"));
        // A kept tile also keeps its old marks unless they are taken off: the badge and the
        // `inCart` property must both go with the emptied cart.
        QVERIFY(!riceTile->findChild<QLabel *>(QStringLiteral("tileBadge"))->isVisible());
        QVERIFY(!riceTile->property("inCart").toBool());
        shoot(screen, QSize(1280, 800), QStringLiteral("counter_sale_tiles_after_sale_1280x800"));
        shoot(screen, QSize(1024, 700), QStringLiteral("counter_sale_tiles_after_sale_1024x700"));

        // A new wholesale price comes to the same tile when the till sells
        // at wholesale prices.
        InventoryItem rice = item(till.f.bizId, kRice, QStringLiteral("Rice"), 400);
        rice.category = QStringLiteral("Food");
        // Retail stays at 800 for this item, so the ₦700 on the tile below can only come from the
        // wholesale price.
        rice.wholesalePrice = 700;
        till.f.db->upsertInventoryItem(rice);
        till.data->refreshChanged();
        auto *mode = screen.findChild<SegmentToggle *>(QStringLiteral("priceModeToggle"));
        // The toggle is waited for, as it follows the refresh that brings a product with a
        // wholesale price.
        QTRY_VERIFY(mode->isVisibleTo(&screen));
        QTest::mouseClick(mode->segment(QStringLiteral("Wholesale")), Qt::LeftButton);
        QTRY_COMPARE(riceTile->findChild<QLabel *>(QStringLiteral("tilePrice"))->text(), QStringLiteral("₦700"));
        // The price changed on the widget that was there; the tile was not replaced for it.
        QCOMPARE(grid->tiles().at(0), riceTile.data());
        QCOMPARE(grid->tiles().at(1), soapTile.data());
    }

    // A sale with a serial number offers its invoice: the PDF opens in the
    // preview with its title and file name, the device details and the
    // discount and VAT lines that bring the lines to the total.
    void theInvoiceOfASerialSaleOpensInThePreview()
    {
        // The sale is put together by hand and handed straight to the bar, without a payment. Only
        // the database and the business settings come from elsewhere.
        Till t;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Sale sale;
        sale.id = QStringLiteral("s-inv");
        sale.ref = QStringLiteral("QV-INV-1");
        SaleItem phone;
        phone.id = QStringLiteral("item-phone");
        phone.name = QStringLiteral("Tecno Spark");
        phone.qty = 1;
        phone.price = 100000;
        phone.total = 100000;
        // The serial number is what makes the bar offer an invoice; the model number joins it in
        // the printed line "SN: 356A · X2".
        phone.serialNo = QStringLiteral("356A");
        phone.modelNo = QStringLiteral("X2");
        sale.items = {phone};
        // The figures agree with one another: 100,000 − 5,000 = 95,000, 7.5 % VAT on it is 7,125,
        // and the total is 102,125. The preview has to show each of these steps.
        sale.discount = 5000;
        sale.vatAmount = 7125;
        sale.total = 102125;
        sale.createdAt = at("2025-03-05T14:07:00.000");
        ReceiptOfferBar *bar = ReceiptOfferBar::show(&window, *t.f.db, vatBusiness(true), sale);
        QVERIFY(bar);
        auto *invoice = bar->findChild<QPushButton *>(QStringLiteral("receiptInvoice"));
        QVERIFY(invoice);
        QTest::mouseClick(invoice, Qt::LeftButton);
        ReportPreviewPage *preview = nullptr;
        QTRY_VERIFY((preview = window.findChild<ReportPreviewPage *>()) && preview->isVisible());
        QCOMPARE(preview->title(), QStringLiteral("Invoice — ₦102,125"));
        QCOMPARE(preview->fileName(), QStringLiteral("Tovra_Invoice_QV-INV-1"));
        // simplified() turns line breaks and runs of blanks into single ones, so the search for a
        // phrase does not depend on how the page is laid out.
        const QString text = preview->text().simplified();
        for (const QString &line : {QStringLiteral("INVOICE"), QStringLiteral("SN: 356A · X2"),
                                    QStringLiteral("Subtotal: 100,000"), QStringLiteral("Discount: -5,000"),
                                    QStringLiteral("+7,125"), QStringLiteral("TOTAL: 102,125")})
            QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" in ") + text));
        shots::save(window, QStringLiteral("invoice_preview_1280x800"));
        // Going back ends the action that opened the preview, and the next line waits for that,
        // before `window` and its children are destroyed.
        QTest::mouseClick(preview->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
    }

    // The sentence of the receipt bar is never cut: a split sale to a
    // walk-in customer wraps onto a second line in a narrow window.
    void theReceiptBarShowsItsWholeSentence_data()
    {
        // Two widths at which the sentence must fit on one line, and one at which it has to wrap.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
        QTest::newRow("narrow") << QSize(560, 700);
    }

    // The label must hold the full sentence, and also be tall enough to show it: heightForWidth
    // gives the height the wrapped text needs at the label's present width.
    void theReceiptBarShowsItsWholeSentence()
    {
        QFETCH(QSize, size);
        Till till;
        QWidget window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Sale sale;
        sale.id = QStringLiteral("s-1");
        sale.type = PaymentMode::split;
        sale.total = 2000;
        // 1,500 in cash and 500 on credit make the 2,000. No customer is set on the sale, which is
        // why the sentence speaks of a walk-in customer.
        sale.payments = {SalePayment{PaymentMode::cash, 1500}, SalePayment{PaymentMode::credit, 500}};
        ReceiptOfferBar *bar = ReceiptOfferBar::show(&window, *till.f.db, vatBusiness(false), sale);
        QVERIFY(bar);
        const QString sentence = QStringLiteral("₦1,500 paid + ₦500 credit to walk-in customer recorded!");
        QCOMPARE(bar->text(), sentence);
        auto *text = bar->findChild<QLabel *>(QStringLiteral("receiptOfferText"));
        QCOMPARE(text->text(), sentence);
        QTRY_VERIFY(text->isVisible());
        // Every line of it has room, and the bar stays inside the window.
        QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));
        // A second line makes the bar higher, and it must grow without leaving the window.
        QVERIFY(window.rect().contains(bar->geometry()));
        if (size.width() >= 1024)
            QVERIFY(text->width() >= text->fontMetrics().horizontalAdvance(sentence));
        shots::save(window, QStringLiteral("receipt_bar_split_%1x%2").arg(size.width()).arg(size.height()));
    }

    // The box after a sale shows every button's whole caption, the invoice
    // of a phone sale's included.
    void theSaleRecordedBoxShowsWholeCaptions_data()
    {
        // Two sizes with and without a serial number make four rows, each named after its size.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("serial");
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            for (const bool serial : {false, true})
                QTest::addRow("%dx%d%s", size.width(), size.height(), serial ? ", with invoice" : "")
                    << size << serial;
        }
    }

    // Checks three things of the box in turn: that captions fit their buttons, that buttons lie
    // inside the box, and that a toast does not cover it.
    void theSaleRecordedBoxShowsWholeCaptions()
    {
        QFETCH(QSize, size);
        QFETCH(bool, serial);
        QWidget window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Sale sale;
        sale.id = QStringLiteral("s-box");
        sale.ref = QStringLiteral("QV-BOX-1");
        sale.total = 1500;
        SaleItem line;
        line.id = QStringLiteral("item-1");
        line.name = QStringLiteral("Indomie");
        line.qty = 1;
        line.price = 1500;
        line.total = 1500;
        if (serial)
            line.serialNo = QStringLiteral("356A");
        sale.items = {line};
        // Starts the question and returns while the box is still open. The result is kept so that
        // the end of the test can see it become ready.
        auto asked = receipt::askAfterSale(&window, sale);
        QWidget *box = nullptr;
        QTRY_VERIFY((box = window.findChild<QWidget *>(QStringLiteral("saleSuccessDialog"))) && box->isVisible());
        // Gives the layout time to settle; widths read from a box that has just appeared could
        // still change.
        QTest::qWait(50);
        const QList<AppButton *> buttons = box->findChildren<AppButton *>();
        // The invoice is the fourth button, and only a line with a serial number brings it.
        QCOMPARE(buttons.size(), serial ? 4 : 3);
        for (AppButton *button : buttons) {
            QVERIFY(button->isVisible());
            // The width of the bare text, without any padding, so this is the least a button must
            // have to show its caption uncut.
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(button->width() >= needed,
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(button->text()).arg(button->width()).arg(needed)));
            // Gives the button's rectangle in the box's coordinates. mapTo is needed because a
            // button may lie in a nested widget, where its own geometry is relative to that widget
            // and not to the box.
            QVERIFY(box->rect().contains(button->geometry().translated(button->mapTo(box, QPoint(0, 0))
                                                                       - button->geometry().topLeft())));
        }
        shots::save(window, QStringLiteral("sale_recorded_%1x%2%3")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(serial ? QStringLiteral("_invoice") : QString()));
        // A toast raised meanwhile (a failed print, the sync) keeps clear of
        // the box and its buttons.
        TovraToast::show(&window, QStringLiteral("Printing was cancelled."), ToastType::Error);
        ToastHost *toast = ToastHost::forWindow(&window);
        QTRY_VERIFY(toast->isVisible());
        const QRect bar(toast->mapTo(&window, QPoint(0, 0)), toast->size());
        // When the box is a BottomSheet, its body is the part to keep clear and is measured
        // instead of the whole sheet. Any other box is measured itself.
        QWidget *panel = qobject_cast<BottomSheet *>(box) ? qobject_cast<BottomSheet *>(box)->body() : box;
        QVERIFY(!bar.intersects(QRect(panel->mapTo(&window, QPoint(0, 0)), panel->size())));
        shots::save(window, QStringLiteral("sale_recorded_toast_%1x%2%3")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(serial ? QStringLiteral("_invoice") : QString()));
        // Done is the answer the question was waiting for; the task becomes ready only through it.
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("saleDone")), Qt::LeftButton);
        QTRY_VERIFY(asked.isReady());
    }

    // The bar's print goes to the roll printer through the print dialog
    // ("Printed!", or the cancel's own sentence); its receipt opens the A4
    // receipt in the preview.
    void theReceiptBarPrintsAndOpensTheReceipt()
    {
        Till till;
        QWidget window;
        window.resize(1024, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Sale sale;
        sale.id = QStringLiteral("s-2");
        sale.ref = QStringLiteral("QV55501234XYZ");
        sale.total = 2000;
        // One empty line to start with; its fields are set below, 5 × 400 = 2,000, the same as the
        // sale's total.
        sale.items = {SaleItem{}};
        sale.items[0].name = QStringLiteral("Rice");
        sale.items[0].qty = 5;
        sale.items[0].price = 400;
        sale.items[0].total = 2000;
        sale.createdAt = DateTime::fromLocal(2025, 3, 5, 9, 7);
        const auto toast = [&] { return ToastHost::forWindow(&window)->currentMessage(); };
        QTemporaryDir out;
        bool answer = true;
        // Stands in for the print dialog: the output goes to a PDF file, so no printer is needed,
        // and `answer` says whether the user accepted. It holds `answer` and `out` by reference
        // and must therefore be taken off before they go.
        pdf::setPrintDialogHook([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("roll.pdf")));
            return answer;
        });
        // The bar stays for as long as the test uses it, however slowly the
        // printing runs (it goes by itself after its display time).
        const std::chrono::milliseconds displayTime = ReceiptOfferBar::displayTime();
        // The display time is shared by all bars, also those of later tests. The guard below puts
        // it back, also when a check fails and returns early.
        ReceiptOfferBar::setDisplayTime(std::chrono::hours(1));
        const auto restore = qScopeGuard([displayTime] { ReceiptOfferBar::setDisplayTime(displayTime); });
        // The bar can delete itself, so a QPointer is held: if it had gone, the check before the
        // receipt is opened would see null and not a dangling pointer.
        QPointer<ReceiptOfferBar> bar = ReceiptOfferBar::show(&window, *till.f.db, vatBusiness(false), sale);
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("receiptPrint")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(toast(), QStringLiteral("Printed!"));
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("roll.pdf"))));
        // The hook reads this variable at each call, so the same hook now plays the user who
        // cancels.
        answer = false;
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("receiptPrint")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QTRY_COMPARE(toast(), QStringLiteral("Printing was cancelled."));
        // Taken off as soon as the printing part is over. What follows opens a preview and must
        // not depend on it.
        pdf::setPrintDialogHook({});

        // The bar has to outlast both prints, as the receipt may be wanted after a failed or
        // cancelled one.
        QVERIFY(bar);
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("receiptShare")), Qt::LeftButton);
        ReportPreviewPage *preview = nullptr;
        QTRY_VERIFY((preview = window.findChild<ReportPreviewPage *>()) && preview->isVisible());
        QCOMPARE(preview->title(), QStringLiteral("Receipt — ₦2,000"));
        QCOMPARE(preview->fileName(), QStringLiteral("Tovra_Receipt_QV55501234XYZ"));
        QVERIFY(preview->text().contains(QStringLiteral("Ref: QV55501234XYZ")));
        QVERIFY(preview->text().contains(QStringLiteral("Thank you for your business!")));
        QTest::mouseClick(preview->findChild<QToolButton *>(QStringLiteral("titleBarBack")), Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
    }

    // With warehouses a tap is limited by the stock of the branch the sale
    // will be booked at, not by the figure of all branches.
    // On a narrow window the cart is a bar action with the count on it; it
    // opens the cart in place of the catalogue, and goes on a wide one.
    void narrowWindowOpensTheCartFromTheBar()
    {
        Till till;
        CounterSaleScreen screen(till.args());
        // Too narrow for catalogue and cart side by side, so the cart is reached through an action
        // in the title bar.
        screen.resize(700, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *page = screen.findChild<ScreenPage *>();
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Counter Sale"));
        QVERIFY(page->backButton()->isVisible());
        auto *cart = screen.findChild<QAction *>(QStringLiteral("cartAction"));
        auto *signOut = screen.findChild<QAction *>(QStringLiteral("signOutAction"));
        QVERIFY(cart && signOut);
        QVERIFY(!page->barButton(signOut)->isVisible()); // an owner signs out from the profile
        // The action is what the screen owns; the page has a button for it, and only that button
        // can be asked whether it shows.
        QToolButton *cartButton = page->barButton(cart);
        QVERIFY(cartButton->isVisible());
        auto *badge = cartButton->findChild<QLabel *>(QStringLiteral("cartBadge"));
        // Nothing in the cart, so no "0" is shown; the badge comes with the first tap.
        QVERIFY(!badge->isVisible());

        tap(&screen, QStringLiteral("tile_") + kRice);
        tap(&screen, QStringLiteral("tile_") + kRice);
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("2"));
        QCOMPARE(cartButton->property("filled").toBool(), true);
        // Tapping tiles does not open the cart by itself. The cashier stays in the catalogue until
        // the button is pressed.
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("cartPanel"))->isVisible());
        QTest::mouseClick(cartButton, Qt::LeftButton);
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("cartPanel"))->isVisible());
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("catalogue"))->isVisible());
        shoot(screen, QSize(700, 700), QStringLiteral("counter_sale_narrow_cart"));

        // The cart is open in place of the catalogue at this moment. Widening must bring the
        // catalogue back, as the button that switches between them goes away.
        screen.resize(1280, 800);
        QTRY_VERIFY(!cartButton->isVisible());
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("catalogue"))->isVisible());
    }

    // Soap is at two branches, 2 at the main one and 1 at the shop. Sold from the shop, the limit
    // must be 1 and not the 3 of both together.
    void tapsAreLimitedAtTheSellingBranch()
    {
        Till till;
        addLocation(till.f, kShop);
        Business business = *till.data->businessProvider();
        // The business row in the database is changed, not the copy the till already holds. It
        // takes effect only with the init() below, which loads the state again.
        business.modules << QStringLiteral("warehouse");
        till.f.db->saveBusiness(business);
        till.f.db->addBatch(batch(QStringLiteral("b-soap-shop"), kSoap, 1, kShop, nullptr, 150));
        till.state->init();
        // Chosen after init(), which has just loaded the state, and before the screen is built, so
        // the screen starts at this branch.
        till.data->selectedLocationProvider().set(kShop);
        CounterSaleScreen screen(till.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        tap(&screen, QStringLiteral("tile_") + kSoap);
        tap(&screen, QStringLiteral("tile_") + kSoap);
        QCOMPARE(screen.cart().count(), 1);
        QTRY_COMPARE(ToastHost::forWindow(&screen)->currentMessage(), QStringLiteral("Only 1 in stock"));
        // Paid by calling the screen directly, as the button is not the subject here.
        screen.pay(PaymentMode::cash);
        QTRY_COMPARE(runningActions(), 0);
        // The piece comes from the shop's batch, 1 − 1 = 0, and the main batch keeps its 2. A
        // booking at the wrong branch would show in both figures.
        QCOMPARE(batchQty(till.f, QStringLiteral("b-soap-shop")), 0);
        QCOMPARE(batchQty(till.f, QStringLiteral("b-soap")), 2);
    }

    // The counter sells where it says. On a computer operating as Lekki,
    // the owner picks Main Shop at the till and signs out; Ada, a cashier
    // of no branch, signs in: the counter names Lekki, shows Lekki's stock,
    // limits taps to it and books there (the owner's pick went with the
    // owner); Sales lists her sale; back at the counter the products are
    // there and the place can be changed while the cart is empty, the grid
    // and the booking following it.
    void theCounterSellsWhereItSays_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    // Both sizes run the whole story: selection, sign-out, sale, the trip to Sales and back, and a
    // change of branch. The screen is reached through the router, since the shortcuts between
    // counter and Sales need it.
    void theCounterSellsWhereItSays()
    {
        QFETCH(QSize, size);
        Till till;
        Business business = *till.data->businessProvider();
        business.modules << QStringLiteral("warehouse");
        till.f.db->saveBusiness(business);
        // Writes the whole row for an id, so the name and the default mark are set by this test
        // for both branches and not left to the fixture.
        const auto branch = [&till](const QString &id, const QString &name, bool isDefault) {
            Location l;
            l.id = id;
            l.bizId = till.f.bizId;
            l.name = name;
            l.type = Location::typeBranch;
            l.isDefault = isDefault;
            l.createdAt = at("2025-01-01T08:00:00.000");
            l.updatedAt = l.createdAt;
            till.f.db->upsertLocation(l);
        };
        branch(kMain, QStringLiteral("Main Shop"), true);
        branch(kShop, QStringLiteral("Lekki"), false);
        // Lekki gets soap but no rice. So the missing rice tile tells the two branches apart, as
        // do the stock figures, 4 here and 2 at the main shop.
        till.f.db->addBatch(batch(QStringLiteral("b-soap-lekki"), kSoap, 4, kShop, nullptr, 150));
        AppUser ada;
        ada.id = QStringLiteral("u-ada");
        ada.bizId = till.f.bizId;
        ada.name = QStringLiteral("Ada");
        ada.phone = QStringLiteral("08030000002");
        // Ada gets no branch of her own. Where she sells then has to come from the computer's
        // setting, and she keeps the right to change it.
        ada.role = UserRole::cashier;
        ada.createdAt = at("2025-01-02T09:30:00.000");
        till.f.db->saveUser(ada);
        till.state->init();

        // The owner operates as Lekki and picks Main Shop at a till, then
        // signs out; Ada signs in.
        till.data->activeLocationProvider().set(kShop);
        // Two different settings: the place this computer operates as, and the pick made at the
        // till. The first has to outlive the change of user, the second must not.
        till.data->selectedLocationProvider().set(kMain);
        // Clearing the session and loading the state without one is the sign-out; setting Ada's id
        // and loading again is her sign-in. The pick is checked to be gone after that.
        till.f.db->clearSession();
        till.state->init();
        till.f.db->setSession(ada.id);
        till.state->init();
        QCOMPARE(till.data->currentUserProvider()->id, ada.id);
        QCOMPARE(till.data->selectedLocationProvider().value(), std::nullopt);

        // Declared before `view`, so the view is destroyed first and the router it came from last.
        const std::unique_ptr<Router> routerOwner = till.makeRouter();
        Router &router = *routerOwner;
        registerScreens(router);
        const std::unique_ptr<QWidget> view(router.view());
        view->resize(size);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        router.go(QStringLiteral("/counter"));
        auto *counter = qobject_cast<CounterSaleScreen *>(router.currentScreen());
        QVERIFY(counter);
        auto *place = counter->findChild<QPushButton *>(QStringLiteral("locationButton"));
        QVERIFY(place);
        QTRY_VERIFY(place->isVisible());
        // The cart is empty, so the place may be changed. Three taps later the same button must be
        // disabled.
        QVERIFY(place->isEnabled());
        QVERIFY2(place->text().contains(QStringLiteral("Selling from: Lekki")), qPrintable(place->text()));
        // The keys reach it where it shows, heading the catalogue: the
        // catalogue's own controls come next, not the title bar.
        place->setFocus(Qt::TabFocusReason);
        // Only the next stop is checked: it must be a different widget and lie inside the
        // catalogue. The name of the widget is given when it is not.
        QTest::keyClick(place, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != place
                     && counter->findChild<QWidget *>(QStringLiteral("catalogue"))->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(keyring::nameOf(QApplication::focusWidget())));
        // Lekki holds soap only, 4 of it (Main Shop 2).
        QTRY_VERIFY(visibleChild(*counter, QStringLiteral("tile_") + kSoap));
        // Rice is in stock, but only at the main shop. Showing it here would offer something this
        // branch cannot hand over.
        QVERIFY(!visibleChild(*counter, QStringLiteral("tile_") + kRice));
        for (int i = 0; i < 3; ++i)
            tap(counter, QStringLiteral("tile_") + kSoap);
        QCOMPARE(counter->cart().count(), 3);
        QVERIFY(place->isVisible());
        // The lines were limited by Lekki's stock. Another branch under the same cart would make
        // those limits wrong, so the button shows the place but cannot be used.
        QVERIFY(!place->isEnabled());
        shots::save(*view, QStringLiteral("counter_sale_selling_from_") + QString::number(size.width()));
        counter->pay(PaymentMode::cash);
        QTRY_COMPARE(runningActions(), 0);
        QList<Sale> sales = till.f.db->getSalesPage(till.f.bizId, 10, 0);
        QCOMPARE(sales.size(), 1);
        QCOMPARE(sales.first().locationId, std::optional<QString>(kShop));
        QCOMPARE(sales.first().locationName, std::optional<QString>(QStringLiteral("Lekki")));
        // Lekki's batch goes from 4 to 1, and the main shop keeps its 2.
        QCOMPARE(batchQty(till.f, QStringLiteral("b-soap-lekki")), 1);
        QCOMPARE(batchQty(till.f, QStringLiteral("b-soap")), 2);

        // Sales lists her sale; back at the counter, the products are there.
        counter->findChild<QAction *>(QStringLiteral("shortcutAction"))->trigger();
        QTRY_COMPARE(router.location(), QStringLiteral("/sales"));
        auto *salesScreen = qobject_cast<SalesScreen *>(router.currentScreen());
        QVERIFY(salesScreen);
        // The list has to be read from the database first; before that it could be empty for the
        // wrong reason.
        QTRY_VERIFY(!salesScreen->reading());
        QTRY_COMPARE(salesScreen->shownSales().size(), 1);
        QCOMPARE(salesScreen->shownSales().first().id, sales.first().id);
        salesScreen->findChild<QAction *>(QStringLiteral("salesShortcutAction"))->trigger();
        QTRY_COMPARE(router.location(), QStringLiteral("/counter"));
        // Fetched again from the router, as the screen after the way back need not be the one from
        // before. The place button is looked up anew for the same reason.
        QTRY_VERIFY((counter = qobject_cast<CounterSaleScreen *>(router.currentScreen())) != nullptr);
        place = counter->findChild<QPushButton *>(QStringLiteral("locationButton"));
        QTRY_VERIFY(place->isVisible() && place->isEnabled());
        QVERIFY2(place->text().contains(QStringLiteral("Selling from: Lekki")), qPrintable(place->text()));
        QTRY_VERIFY(visibleChild(*counter, QStringLiteral("tile_") + kSoap));
        QVERIFY(!visibleChild(*counter, QStringLiteral("tile_") + kRice));

        // With the cart empty the place changes, and with it the grid and
        // the booking.
        till.data->selectedLocationProvider().set(kMain);
        // The rice tile appears because the main shop has it, which shows that the open screen
        // follows the setting without being built again.
        QTRY_VERIFY(visibleChild(*counter, QStringLiteral("tile_") + kRice));
        QVERIFY(place->text().contains(QStringLiteral("Selling from: Main Shop")));
        tap(counter, QStringLiteral("tile_") + kSoap);
        QCOMPARE(counter->cart().count(), 1);
        counter->pay(PaymentMode::cash);
        QTRY_COMPARE(runningActions(), 0);
        sales = till.f.db->getSalesPage(till.f.bizId, 10, 0);
        QCOMPARE(sales.size(), 2);
        // The page comes with the newest sale first, so this is the second sale. The first one, at
        // Lekki, was checked above.
        QCOMPARE(sales.first().locationId, std::optional<QString>(kMain));
        // Main shop 2 − 1 = 1, and Lekki stays at the 1 that the first sale left.
        QCOMPARE(batchQty(till.f, QStringLiteral("b-soap")), 1);
        QCOMPARE(batchQty(till.f, QStringLiteral("b-soap-lekki")), 1);
    }

    // A split with a credit part goes on, within the one action that
    // opened the split sheet, to the customer and the recorded sale.
    void aSplitWithCreditAsksTheCustomerThenRecords()
    {
        Till till;
        till.f.db->upsertCustomer(customer(till.f.bizId, kCustomer));
        // The customer was written after the fixture had filled its lists; without the refresh the
        // sheet would have nobody to offer.
        till.data->refreshAll();
        CounterSaleScreen screen(till.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        tap(&screen, QStringLiteral("tile_") + kRice);
        tap(&screen, QStringLiteral("splitButton"));
        QLineEdit *cash = nullptr;
        QTRY_VERIFY((cash = screen.findChild<QLineEdit *>(QStringLiteral("split_cash"))) && cash->isVisible());
        // 500 in cash and 300 on credit cover the price of one rice, 800, so nothing is left open
        // when the split is applied.
        QTest::keyClicks(cash, QStringLiteral("500"));
        QTest::keyClicks(screen.findChild<QLineEdit *>(QStringLiteral("split_credit")), QStringLiteral("300"));
        tap(&screen, QStringLiteral("applySplit"));
        RowTile *row = nullptr;
        QTRY_VERIFY((row = screen.findChild<RowTile *>()) && row->isVisible());
        QVERIFY(actionRunning(&screen));
        // Exactly one: the customer is asked inside the action begun by the split button. A second
        // action would mean that the first had ended, and the pay buttons could be pressed in
        // between.
        QCOMPARE(runningActions(), 1);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);

        const auto sales = till.f.db->getSalesPage(till.f.bizId, 10, 0);
        QCOMPARE(sales.size(), 1);
        QCOMPARE(sales.first().type, PaymentMode::split);
        QCOMPARE(sales.first().total, 800.0);
        // Only the credit part is owed, not the whole 800.
        QCOMPARE(customerOwed(till.f, kCustomer), 300.0);
        QVERIFY(screen.cart().isEmpty());
        QVERIFY(!screen.isPaying());
    }

    // Credit asks the customer first: meanwhile the busy ring is on Credit,
    // the button pressed, and on no other.
    void theBusyRingIsOnThePayButtonPressed()
    {
        // The wait for the customer keeps the action open for as long as the test likes, so the
        // busy state can be looked at without racing against it.
        Till till;
        till.f.db->upsertCustomer(customer(till.f.bizId, kCustomer));
        till.data->refreshAll();
        CounterSaleScreen screen(till.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        tap(&screen, QStringLiteral("tile_") + kRice);
        tap(&screen, QStringLiteral("payCreditButton"));
        RowTile *row = nullptr;
        QTRY_VERIFY((row = screen.findChild<RowTile *>()) && row->isVisible());
        // All pay buttons belong to the same checkout. The ring must tell which one was pressed,
        // so the other three are checked to be without it.
        QVERIFY(screen.findChild<AppButton *>(QStringLiteral("payCreditButton"))->isLoading());
        for (const char *other : {"payCashButton", "payPosButton", "payTransferButton"})
            QVERIFY2(!screen.findChild<AppButton *>(QLatin1String(other))->isLoading(), other);
        shots::take(screen, QStringLiteral("counter_credit_asks_customer"));
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(till.f.db->getSalesPage(till.f.bizId, 10, 0).size(), 1);
        QVERIFY(customerOwed(till.f, kCustomer) > 0);
    }

    // Tab follows the screen: the search, its scan button, the category
    // chips, the tiles, the cart ("Clear all", each line's − and +), the
    // checkout's options, the pay buttons in order, then Split under them;
    // once the discount sheet closes, Cash is at most four presses on
    // (customer; "Selling from" heads the catalogue). At both window sizes, with the cart's lines made after
    // the checkout.
    void tabFollowsTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }
    // Collects the names of all stops in one round of Tab and then compares the order of groups,
    // so the test does not depend on the number of chips or tiles.
    void tabFollowsTheScreen()
    {
        QFETCH(QSize, size);
        Till till;
        CounterSaleScreen screen(till.args());
        screen.resize(size);
        screen.show();
        // Tab moves the focus only in the active window; the order cannot be read without this.
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // Filling the cart first makes its lines come into being after the checkout. The Tab order
        // must follow the screen and not the order in which the widgets were made.
        tap(&screen, QStringLiteral("tile_") + kRice);
        tap(&screen, QStringLiteral("tile_") + kSoap);
        QTRY_COMPARE(screen.cart().count(), 2);
        QTRY_VERIFY(visibleChild(screen, QStringLiteral("linePlus")));
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("productSearch"));
        search->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        // The round starts at the search, which is entered here once and left out in the loop
        // below.
        QStringList names{search->objectName()};
        for (QWidget *stop : keyring::tabRound(60))
            if (screen.isAncestorOf(stop) && stop != search)
                names << stop->objectName();
        const QString order = names.join(QStringLiteral(", "));
        // Position of the first stop whose name begins with `prefix`, or −1. A prefix stands for a
        // group: "chip_" for all chips, "line" for both lineMinus and linePlus.
        const auto first = [&](const QString &prefix) {
            for (qsizetype i = 0; i < names.size(); ++i)
                if (names.at(i).startsWith(prefix))
                    return i;
            return qsizetype(-1);
        };
        // The counterpart of `first`, searched from the end. Together they give the stretch a
        // group takes up in the order.
        const auto last = [&](const QString &prefix) {
            for (qsizetype i = names.size() - 1; i >= 0; --i)
                if (names.at(i).startsWith(prefix))
                    return i;
            return qsizetype(-1);
        };
        const QStringList wanted{QStringLiteral("productSearch"), QStringLiteral("scanButton"), QStringLiteral("chip_"),
                                 QStringLiteral("tile_"), QStringLiteral("clearAllButton"), QStringLiteral("line"),
                                 QStringLiteral("discountButton"), QStringLiteral("customerButton"),
                                 QStringLiteral("payCashButton"), QStringLiteral("payPosButton"),
                                 QStringLiteral("payTransferButton"), QStringLiteral("payCreditButton"),
                                 QStringLiteral("splitButton")};
        // Two products in the cart, so two of each button. Checked apart, because one prefix
        // covers both and would not miss either.
        QVERIFY2(names.count(QStringLiteral("lineMinus")) == 2 && names.count(QStringLiteral("linePlus")) == 2, qPrintable(order));
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            QVERIFY2(first(wanted.at(i)) >= 0, qPrintable(wanted.at(i) + QStringLiteral(" missing: ") + order));
            // The last stop of a group must come before the first of the next. This also catches a
            // single stray stop, such as one tile after the cart, which comparing only the first
            // ones would not.
            if (i > 0)
                QVERIFY2(last(wanted.at(i - 1)) < first(wanted.at(i)),
                         qPrintable(wanted.at(i - 1) + QStringLiteral(" before ") + wanted.at(i) + QStringLiteral(": ") + order));
        }

        // A discount, then on to Cash.
        QWidget *discount = screen.findChild<QWidget *>(QStringLiteral("discountButton"));
        discount->setFocus(Qt::TabFocusReason);
        QTest::keyClick(discount, Qt::Key_Return);
        BottomSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = screen.findChild<BottomSheet *>()) && sheet->isVisible());
        // Closes the sheet without a discount. The keys must be back on the button that opened it,
        // as the count of presses starts there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), discount);
        int presses = 0;
        // The limit of 30 only ends the loop when Cash is never reached; the check below asks for
        // 4 at most.
        while (QApplication::focusWidget()->objectName() != u"payCashButton" && presses < 30) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ++presses;
        }
        QVERIFY2(presses <= 4, qPrintable(QString::number(presses)));
    }

    // Paid from the keyboard, the keys are back in the search, and one Tab
    // reaches the sale bar's 🖨, the next its Receipt, each ringed; the bar
    // stays while the keys are on it, and goes its time after they leave.
    void theSaleBarIsReachedByTheKeys_data()
    {
        QTest::addColumn<bool>("madeAgain");
        QTest::newRow("as the sale is recorded") << false;
        // The sale's figures (or a pull's) come after the bar: the grid,
        // made again, orders its Tab stops again.
        QTest::newRow("the catalogue made again") << true;
    }
    // The bar lies over the screen but takes part in its Tab order, between the search and the
    // scan button. The second row rebuilds the catalogue at several points to see that this place
    // survives.
    void theSaleBarIsReachedByTheKeys()
    {
        QFETCH(bool, madeAgain);
        const std::chrono::milliseconds displayTime = ReceiptOfferBar::displayTime();
        // Short enough that the end of the test can wait for the bar to go. The second row needs
        // longer, as the catalogue is made again once before the keys reach the bar and hold it.
        ReceiptOfferBar::setDisplayTime(std::chrono::milliseconds(madeAgain ? 3000 : 300));
        const auto restore = qScopeGuard([displayTime] { ReceiptOfferBar::setDisplayTime(displayTime); });
        Till till;
        CounterSaleScreen screen(till.args());
        screen.resize(1024, 700);
        screen.show();
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("productSearch"));
        QTest::keyClicks(search, QStringLiteral("2012345678903"));
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(screen.cart().count(), 1);
        QWidget *cash = screen.findChild<QWidget *>(QStringLiteral("payCashButton"));
        cash->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cash, Qt::Key_Return);
        QTRY_COMPARE(runningActions(), 0);
        QPointer<ReceiptOfferBar> bar = ReceiptOfferBar::current(screen.window());
        QVERIFY(bar);
        // The keys were on Cash, which goes away with the emptied cart. They come back to the
        // search, ready for the next scan, and the Tab presses below start from there.
        QTRY_COMPARE(QApplication::focusWidget(), search);
        // A product the lists bring: the catalogue is made again, the keys
        // where they were.
        const auto makeAgain = [&](const QString &id) {
            // Remembered before the new product arrives and compared afterwards. Each call needs
            // an id not used before, since the appearance of its tile is the sign that the
            // catalogue has been made again.
            QWidget *focused = QApplication::focusWidget();
            till.f.db->upsertInventoryItem(item(till.f.bizId, id, id, 900));
            till.f.db->addBatch(batch(QStringLiteral("b-") + id, id, 3, kMain, nullptr, 900));
            till.f.waitForBackground();
            till.data->refreshAll();
            QTRY_VERIFY(visibleChild(screen, QStringLiteral("tile_") + id));
            // The bar must still be there after the rebuild; otherwise the focus check below would
            // say nothing about it.
            QVERIFY(bar);
            QCOMPARE(QApplication::focusWidget(), focused);
        };
        if (madeAgain)
            makeAgain(QStringLiteral("item-oil"));
        QWidget *print = bar->findChild<QWidget *>(QStringLiteral("receiptPrint"));
        QTest::keyClick(search, Qt::Key_Tab);
        // Compared by name and not by pointer, so that a failure tells which widget had the keys.
        QCOMPARE(keyring::nameOf(QApplication::focusWidget()), keyring::nameOf(print));
        QVERIFY(keyring::shown(QApplication::focusWidget()));
        QVERIFY(!focusframe::drawnInside(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *receipt = bar->findChild<QWidget *>(QStringLiteral("receiptShare"));
        QCOMPARE(QApplication::focusWidget(), receipt);
        QVERIFY(keyring::shown(receipt));
        if (madeAgain) {
            // Made again while the keys are on the bar: Shift+Tab leads back
            // to the search, Tab on to the scan button.
            makeAgain(QStringLiteral("item-salt"));
            QTest::keyClick(receipt, Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), print);
            // The keys are on the first of the bar's two buttons now, where Shift+Tab has to leave
            // the bar, back to the search.
            makeAgain(QStringLiteral("item-sugar"));
            QTest::keyClick(print, Qt::Key_Backtab);
            QCOMPARE(keyring::nameOf(QApplication::focusWidget()), keyring::nameOf(search));
            QTest::keyClick(search, Qt::Key_Tab);
            QTest::keyClick(print, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), receipt);
            // And here on the second, where Tab has to leave it forwards, to the scan button.
            // Shift+Tab from there must find the way back in.
            makeAgain(QStringLiteral("item-flour"));
            QTest::keyClick(receipt, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("scanButton"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), receipt);
        }
        shoot(screen, QSize(1024, 700), QStringLiteral("counter_sale_bar_by_keys"));
        // Held by the keys: its clock does not run while they are on it.
        auto *clock = bar->findChild<QTimer *>();
        QVERIFY(clock && !clock->isActive());
        QTest::keyClick(receipt, Qt::Key_Tab);
        // Leaving the bar starts the clock again. The QPointer then turns null by itself when the
        // bar has gone.
        QVERIFY(clock->isActive());
        QTRY_VERIFY(!bar);
    }

    // A scanner types the code and Enter: the item goes in once and the
    // field empties. A name the search finds once goes in the same way;
    // one that finds several or none stays as a filter.
    void aScannedBarcodeAddsTheItemOnce()
    {
        Till till;
        // A second product beginning with "Soap", so that "soa" finds two and "soap b" just one.
        const QString bar = QStringLiteral("item-soap-bar");
        till.f.db->upsertInventoryItem(item(till.f.bizId, bar, QStringLiteral("Soap Bar"), 200));
        till.f.db->addBatch(batch(QStringLiteral("b-bar"), bar, 4, kMain, nullptr, 200));
        till.f.waitForBackground();
        CounterSaleScreen screen(till.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("productSearch"));
        QTest::keyClicks(search, QStringLiteral("2012345678903"));
        // The code matches the rice's barcode, so Return puts it in the cart. The empty field
        // afterwards is what lets the next scan start clean.
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(screen.cart().count(), 1);
        QCOMPARE(screen.cart().lines().first().productId, kRice);
        QVERIFY(search->text().isEmpty());
        QTest::keyClicks(search, QStringLiteral("soa"));
        QTest::keyClick(search, Qt::Key_Enter);
        // Two matches: Return must not guess between them. The text stays and the grid shows soap
        // but no rice.
        QCOMPARE(screen.cart().count(), 1);
        QCOMPARE(search->text(), QStringLiteral("soa"));
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("tile_") + kSoap));
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("tile_") + kRice));
        // Typed after the "soa" that is still there, so the field now reads "soap b" and a single
        // product is left.
        QTest::keyClicks(search, QStringLiteral("p b"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(screen.cart().count(), 2);
        QCOMPARE(screen.cart().lines().last().productId, bar);
        QVERIFY(search->text().isEmpty());
        QTest::keyClicks(search, QStringLiteral("xyz"));
        QTest::keyClick(search, Qt::Key_Return);
        // No match leaves the cart as it was, and the text stays so that the cashier can correct
        // it.
        QCOMPARE(screen.cart().count(), 2);
        QCOMPARE(search->text(), QStringLiteral("xyz"));
    }

    // Without a mouse: Tab from the search reaches the tile, and Return and
    // Space put the item in the cart.
    void theKeyboardReachesATileAndSellsIt()
    {
        Till till;
        CounterSaleScreen screen(till.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QApplication::setActiveWindow(&screen);
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("productSearch"));
        search->setFocus();
        // Leaves the soap as the only tile, so Tab does not have to pass the rice on the way.
        QTest::keyClicks(search, QStringLiteral("soa"));
        QWidget *tile = screen.findChild<QWidget *>(QStringLiteral("tile_") + kSoap);
        QVERIFY(tile);
        // Goes on until the tile has the keys, 30 presses at most. The number of controls between
        // is not fixed here; tabFollowsTheScreen looks after the order.
        for (int i = 0; i < 30 && QApplication::focusWidget() != tile; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tile);
        QTest::keyClick(tile, Qt::Key_Return);
        QTRY_COMPARE(screen.cart().count(), 1);
        // The tile kept through the rebuild keeps the focus.
        QTRY_COMPARE(QApplication::focusWidget(), tile);
        // Space has to work as Return did, and on the same tile, which took part in a redraw in
        // between. Two soaps are also all there are.
        QTest::keyClick(tile, Qt::Key_Space);
        QTRY_COMPARE(screen.cart().count(), 2);
        QCOMPARE(screen.cart().lines().first().productId, kSoap);
    }

    // A control pressed from the keyboard keeps the keys, ringed, though
    // its row is drawn again: a category chip chosen with Space, a cart
    // line's + and − pressed again and again. The line's last − takes the
    // line away and the keys go to the search.
    void theKeysStayOnTheControlPressed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QList<int>>("counts"); // the cart's count after each Space; empty: a chip
        QTest::newRow("category chip") << "chip_Toiletries" << QList<int>{};
        // The cart starts with two rice, so + leads to 3 and 4, while − leads to 1 and then 0,
        // which removes the line.
        QTest::newRow("line's +") << "linePlus" << QList<int>{3, 4};
        QTest::newRow("line's −") << "lineMinus" << QList<int>{1, 0};
    }
    void theKeysStayOnTheControlPressed()
    {
        QFETCH(QString, control);
        QFETCH(QList<int>, counts);
        Till till;
        CounterSaleScreen screen(till.args());
        screen.resize(1024, 700);
        screen.show();
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("productSearch"));
        // The chip needs no cart. For + and − two pieces are put in first, and the line's buttons
        // are awaited, as they only exist once it is drawn.
        if (!counts.isEmpty()) {
            tap(&screen, QStringLiteral("tile_") + kRice);
            tap(&screen, QStringLiteral("tile_") + kRice);
            QTRY_COMPARE(screen.cart().count(), 2);
            QTRY_VERIFY(visibleChild(screen, control));
        }
        search->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        // Keeps the names of the stops passed, so that a control that was not reached is reported
        // with the way taken.
        QStringList passed;
        for (int i = 0; i < 40 && QApplication::focusWidget()->objectName() != control; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            passed << keyring::nameOf(QApplication::focusWidget());
        }
        QVERIFY2(QApplication::focusWidget()->objectName() == control, qPrintable(passed.join(QStringLiteral(", "))));

        if (counts.isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            // The soap's category is chosen, so the rice tile goes. That is the sign that the chip
            // has taken effect and its row has been drawn again.
            QTRY_VERIFY(!visibleChild(screen, QStringLiteral("tile_") + kRice));
            QWidget *chip = nullptr;
            // The chip is looked up again, as the one pressed may have been replaced. The focus
            // has to be on the one now shown and marked as chosen.
            QTRY_VERIFY((chip = visibleChild(screen, control)) && chip->property("chosen").toBool());
            QCOMPARE(keyring::nameOf(QApplication::focusWidget()), keyring::nameOf(chip));
            QCOMPARE(QApplication::focusWidget(), chip);
            QVERIFY(chip->property("keyboardFocus").toBool());
            QVERIFY(keyring::shown(chip));
            return;
        }
        for (const int count : counts) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTRY_COMPARE(screen.cart().count(), count);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            // At 0 the line and its buttons are gone. The keys must land in the search and not on
            // a widget about to disappear, or on none.
            QCOMPARE(focused->objectName(), count > 0 ? control : search->objectName());
            QVERIFY2(focused->isVisible(), qPrintable(keyring::nameOf(focused)));
            QVERIFY(focused->property("keyboardFocus").toBool());
        }
        shoot(screen, QSize(1024, 700), QStringLiteral("counter_sale_keys_stay_") + control);
    }

    // Each tab's tiles follow its controls in the Tab order: chosen with
    // Space on its segment, Tab goes on through the tab's own controls (the
    // other segments, the search, its scan button, the category chips) to
    // the first tile, never round the cart or the header first. Enter sells
    // it and the tile keeps the keys.
    void everyTabSellsFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("tile");
        QTest::newRow("products") << "Products" << QString(QStringLiteral("tile_") + kRice);
        QTest::newRow("services") << "Services" << "tile_svc-braids";
        QTest::newRow("combos") << "Combos" << "tile_combo-meal";
    }
    // The fixture has a product, a service and a combo, so all three tabs are there and the same
    // steps can run on each.
    void everyTabSellsFromTheKeyboard()
    {
        QFETCH(QString, tab);
        QFETCH(QString, tile);
        TillFixture till({QStringLiteral("inventory"), QStringLiteral("services")});
        till.f.db->upsertInventoryItem(item(till.f.bizId, kRice, QStringLiteral("Rice"), 400));
        till.f.db->addBatch(batch(QStringLiteral("b-rice"), kRice, 10, kMain, nullptr, 400));
        till.f.db->upsertService(
            serviceRow(till.f.bizId, QStringLiteral("svc-braids"), QStringLiteral("Braids"), 4000));
        till.f.db->upsertCombo(
            comboRow(till.f.bizId, QStringLiteral("combo-meal"), QStringLiteral("Rice and braids"), 6000));
        till.f.waitForBackground();
        till.data->refreshAll();
        CounterSaleScreen screen(till.args());
        QVERIFY(chooseTabFromTheKeyboard(screen, QSize(1280, 800), tab));
        QWidget *catalogue = screen.findChild<QWidget *>(QStringLiteral("catalogue"));
        // Collects stops outside the catalogue that come before the first tile. It must stay
        // empty; a name in it tells where Tab went astray.
        QStringList between;
        for (int press = 0; press < 20; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (focused->objectName() == tile)
                break;
            if (!catalogue->isAncestorOf(focused))
                between << (focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                                            : focused->objectName());
        }
        QVERIFY2(between.isEmpty(), qPrintable(QStringLiteral("before the tiles: ") + between.join(QStringLiteral(", "))));
        QWidget *focused = QApplication::focusWidget();
        QCOMPARE(focused->objectName(), tile);
        QVERIFY(focused->property("keyboardFocus").toBool());
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_COMPARE(screen.cart().count(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        // mid(5) takes "tile_" off the name and leaves the id the cart line has to carry.
        QCOMPARE(screen.cart().lines().first().productId, tile.mid(5));
    }

    // Tiles are made as a tab is first shown, so the Services tiles come
    // after the cart's line of a combo sold before: still Tab goes from the
    // tabs straight to the first service (ringed), never to the line's −,
    // and Enter adds the service beside the combo. At the counter and in
    // the quick sale sheet.
    void tilesMadeAfterTheCartComeBeforeItOnTab_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QSize>("size");
        QTest::newRow("counter, 1280x800") << false << QSize(1280, 800);
        QTest::newRow("counter, 1024x700") << false << QSize(1024, 700);
        QTest::newRow("quick sale, 1280x800") << true << QSize(1280, 800);
        QTest::newRow("quick sale, 1024x700") << true << QSize(1024, 700);
    }
    // The same steps run on two hosts, the counter and the quick sale sheet. `root` is the one in
    // use, and the small helpers below hide where the cart is kept.
    void tilesMadeAfterTheCartComeBeforeItOnTab()
    {
        QFETCH(bool, sheet);
        QFETCH(QSize, size);
        TillFixture till({QStringLiteral("inventory"), QStringLiteral("services")});
        till.f.db->upsertInventoryItem(item(till.f.bizId, kRice, QStringLiteral("Rice"), 400));
        till.f.db->addBatch(batch(QStringLiteral("b-rice"), kRice, 10, kMain, nullptr, 400));
        till.f.db->upsertService(serviceRow(till.f.bizId, QStringLiteral("svc-egusi"), QStringLiteral("Egusi Soup"), 2500));
        till.f.db->upsertService(serviceRow(till.f.bizId, QStringLiteral("svc-pepper"), QStringLiteral("Pepper Soup"), 3000));
        const Combo jumbo = comboRow(till.f.bizId, QStringLiteral("combo-jumbo"), QStringLiteral("Classic Jumbo"), 6000);
        till.f.db->upsertCombo(jumbo);
        till.f.waitForBackground();
        till.data->refreshAll();
        QWidget window;
        std::unique_ptr<CounterSaleScreen> counter;
        QWidget *root = &window;
        if (sheet) {
            window.resize(size);
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
            // The sheet opens on the till's cart, which holds the combo.
            till.data->cartProvider().add(CounterSaleCart::comboLine(jumbo, till.data->inventoryProvider().value()));
            // Created on the heap, since it is shown over `window` and closed by hand at the end;
            // a plain pointer is enough, as the test says itself when it goes.
            auto *quick = new QuickSaleSheet(&window, *till.data);
            // open() is awaited in a coroutine of its own so that the test can go on while the
            // sheet is up. The sheet is passed as an argument and not captured: the lambda is gone
            // after this statement, while arguments live on in the coroutine.
            [](QuickSaleSheet *s) -> QCoro::Task<> { co_await s->open(); }(quick);
            root = quick;
        } else {
            counter = std::make_unique<CounterSaleScreen>(till.args());
            counter->resize(size);
            counter->show();
            QApplication::setActiveWindow(counter.get());
            QVERIFY(QTest::qWaitForWindowActive(counter.get()));
            root = counter.get();
        }
        // The sheet sells from the shared cart of the till, the counter from a cart of its own, so
        // the ids are read from the one that belongs to the host.
        const auto cartIds = [&] {
            QStringList ids;
            for (const CartItem &line : sheet ? till.data->cartProvider().items() : counter->cart().lines())
                ids << line.productId;
            return ids;
        };
        const auto shown = [&](const QString &name) {
            QWidget *w = root->findChild<QWidget *>(name);
            return w && w->isVisible() ? w : nullptr;
        };
        // At the counter the combo goes into the cart from its tab.
        QTRY_VERIFY(shown(QStringLiteral("segment_Combos")));
        if (!sheet) {
            QTest::mouseClick(shown(QStringLiteral("segment_Combos")), Qt::LeftButton);
            QTRY_VERIFY(shown(QStringLiteral("tile_combo-jumbo")));
            QTest::mouseClick(shown(QStringLiteral("tile_combo-jumbo")), Qt::LeftButton);
        }
        QTRY_COMPARE(cartIds(), QStringList{QStringLiteral("combo-jumbo")});
        QTRY_VERIFY(root->findChild<QWidget *>(QStringLiteral("lineMinus")));
        // The ground the test stands on: the cart has its line, and no tile of a service has been
        // made yet. If it had, the order on Tab would be right by accident.
        QVERIFY(!root->findChild<QWidget *>(QStringLiteral("tile_svc-egusi")));
        // Then the Services tab, and Tab from its segment.
        QWidget *segment = shown(QStringLiteral("segment_Services"));
        QTest::mouseClick(segment, Qt::LeftButton);
        QTRY_VERIFY(shown(QStringLiteral("tile_svc-egusi")));
        segment->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), segment);
        QWidget *tabs = root->findChild<QWidget *>(QStringLiteral("catalogueTabs"));
        // Tab passes the segments that are left and stops at the first widget outside the tabs.
        // That one has to be the first service.
        for (int press = 0; press < 5 && tabs->isAncestorOf(QApplication::focusWidget()); ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QStringLiteral("tile_svc-egusi"));
        QVERIFY(focused->property("keyboardFocus").toBool());
        shots::take(*root->window(),
                    sheet ? QStringLiteral("quick_sale_tab_after_cart") : QStringLiteral("counter_sale_tab_after_cart"),
                    {size});
        // Tab goes on to the next service, Shift+Tab back.
        QTest::keyClick(focused, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("tile_svc-pepper"));
        // Shift+Tab has to lead back to the same tile, so the order holds in both directions.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), focused);
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_COMPARE(cartIds(), (QStringList{QStringLiteral("combo-jumbo"), QStringLiteral("svc-egusi")}));
        if (sheet) {
            // The sheet works on the shared cart, which is emptied before the sheet is closed
            // without a sale and handed to Qt for deletion. The cast holds because `root` was set
            // to the sheet in this case.
            till.data->cartProvider().clear();
            static_cast<QuickSaleSheet *>(root)->finish(false);
            root->deleteLater();
        }
    }

    // A cashier without a mouse sells every tile of the Services and the
    // Combos tab: from the tab's segment Tab goes through the tab's own
    // controls (the services' search once there are more than six) to the
    // first tile, then from tile to tile in the order they are shown, the
    // tiles below the fold included; Enter adds each once and leaves the
    // keys on it.
    void everyTileOfATabIsSoldFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("key"); // from tile to tile
        // Four services stay below the limit of six for the search field, forty go beyond it. The
        // last row walks the tiles with the right arrow and not with Tab.
        QTest::newRow("a few services") << "Services" << 4 << QSize(1280, 800) << int(Qt::Key_Tab);
        QTest::newRow("many services, 1024x700") << "Services" << 40 << QSize(1024, 700) << int(Qt::Key_Tab);
        QTest::newRow("many services, 1280x800") << "Services" << 40 << QSize(1280, 800) << int(Qt::Key_Tab);
        QTest::newRow("many combos, 1024x700") << "Combos" << 30 << QSize(1024, 700) << int(Qt::Key_Tab);
        QTest::newRow("many combos by the arrow") << "Combos" << 30 << QSize(1024, 700) << int(Qt::Key_Right);
    }
    void everyTileOfATabIsSoldFromTheKeyboard()
    {
        QFETCH(QString, tab);
        QFETCH(int, count);
        QFETCH(QSize, size);
        QFETCH(int, key);
        TillFixture till({QStringLiteral("inventory"), QStringLiteral("services")});
        till.f.db->upsertInventoryItem(item(till.f.bizId, kRice, QStringLiteral("Rice"), 400));
        till.f.db->addBatch(batch(QStringLiteral("b-rice"), kRice, 10, kMain, nullptr, 400));
        QStringList ids;
        const bool combos = tab == QLatin1String("Combos");
        for (int i = 1; i <= count; ++i) {
            // Two digits with a leading zero, so the order by name is the order of the loop:
            // "Service 02" before "Service 10". `ids` can then serve as the expected order on the
            // screen.
            const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            if (combos) {
                ids << QStringLiteral("combo-") + number;
                till.f.db->upsertCombo(comboRow(till.f.bizId, ids.last(), QStringLiteral("Combo ") + number, 1000 + i));
            } else {
                ids << QStringLiteral("svc-") + number;
                till.f.db->upsertService(
                    serviceRow(till.f.bizId, ids.last(), QStringLiteral("Service ") + number, 1000 + i));
            }
        }
        // A combo beside the services: all three tabs show.
        if (!combos)
            till.f.db->upsertCombo(comboRow(till.f.bizId, QStringLiteral("combo-other"), QStringLiteral("Other combo"), 900));
        till.f.waitForBackground();
        till.data->refreshAll();
        CounterSaleScreen screen(till.args());
        QVERIFY(chooseTabFromTheKeyboard(screen, size, tab));
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("tile_") + ids.first()));
        // The search is for services only and appears with more than six of them, so its presence
        // changes the number of stops before the first tile.
        QCOMPARE(screen.findChild<QWidget *>(QStringLiteral("serviceSearch"))->isVisible(), !combos && count > 6);
        QWidget *catalogue = screen.findChild<QWidget *>(QStringLiteral("catalogue"));
        // Each stop on the way must lie in the catalogue. Ten presses are more than its controls
        // need; when the first tile is not reached, the first check of the next loop reports it.
        for (int press = 0; press < 10; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused && catalogue->isAncestorOf(focused));
            if (focused->objectName() == QStringLiteral("tile_") + ids.first())
                break;
        }
        // Filled with what the cart really received, in order, and compared with the ids at the
        // end.
        QStringList sold;
        for (int i = 0; i < ids.size(); ++i) {
            QWidget *tile = QApplication::focusWidget();
            QVERIFY(tile);
            QVERIFY2(tile->objectName() == QStringLiteral("tile_") + ids.at(i),
                     qPrintable(QStringLiteral("tile %1 of %2: the keys are on %3")
                                    .arg(i + 1)
                                    .arg(ids.size())
                                    .arg(tile->objectName())));
            QVERIFY(tile->property("keyboardFocus").toBool());
            // The tile the keys are on is in view.
            const QRect shown(tile->mapTo(&screen, QPoint(0, 0)), tile->size());
            // Checks two things: the middle of the tile is inside the window, and some of it is
            // visible. The second is needed because a tile scrolled out of its area can still lie
            // within the window's rectangle.
            QVERIFY2(screen.rect().contains(shown.center()) && !tile->visibleRegion().isEmpty(),
                     qPrintable(tile->objectName()));
            QTest::keyClick(tile, Qt::Key_Return);
            QTRY_COMPARE(screen.cart().lines().size(), qsizetype(i + 1));
            // The sale redraws the tile's count. The keys must still be on the same widget, or the
            // next key would start from somewhere else.
            QTRY_COMPARE(QApplication::focusWidget(), tile);
            sold << screen.cart().lines().last().productId;
            // Not after the last tile, so the focus is still there for the arrow checks below.
            if (i + 1 < ids.size())
                QTest::keyClick(tile, Qt::Key(key));
        }
        QCOMPARE(sold, ids);
        if (key == Qt::Key_Right) {
            // Up and Down go to the tile above and below.
            QWidget *last = QApplication::focusWidget();
            QTest::keyClick(last, Qt::Key_Up);
            QWidget *above = QApplication::focusWidget();
            QVERIFY(above != last && above->objectName().startsWith(QLatin1String("tile_")));
            // Above means higher up and in the same column: the upper tile ends before the lower
            // one begins, and their left edges agree.
            QVERIFY(above->geometry().bottom() < last->geometry().top());
            QCOMPARE(above->geometry().left(), last->geometry().left());
            QTest::keyClick(above, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), last);
        }
        // One key press, one piece. A quantity of 2 would mean that a press had been counted
        // twice.
        for (const CartItem &line : screen.cart().lines())
            QCOMPARE(line.qty, 1);
        shoot(screen, size, QStringLiteral("counter_%1_by_keyboard_%2x%3").arg(tab.toLower()).arg(size.width()).arg(size.height()));
    }

    // Every stop the Tab key reaches on the counter shows that it has the
    // focus: drawn with its ring it differs from the same stop without it.
    // With an empty cart and with a line in it (the checkout's buttons and
    // the line's − and + show).
    void theTabStopsShowTheirRing_data()
    {
        QTest::addColumn<bool>("withLine");
        QTest::newRow("empty cart") << false;
        QTest::newRow("a line in the cart") << true;
    }

    // Goes round the Tab order once and takes two pictures of each stop, with and without the
    // keyboard mark. Equal pictures mean that the user could not see where the keys are.
    void theTabStopsShowTheirRing()
    {
        QFETCH(bool, withLine);
        Till till;
        CounterSaleScreen screen(till.args());
        screen.resize(1280, 800);
        screen.show();
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("productSearch"));
        if (withLine) {
            tap(&screen, QStringLiteral("tile_") + kRice);
            // The checkout and the line's buttons have to be on show before the round starts;
            // otherwise they would be missing from it.
            QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("checkoutPanel"))->isVisible());
            QTRY_VERIFY(visibleChild(screen, QStringLiteral("linePlus")));
        }
        search->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), search);

        QList<QWidget *> seen;
        QStringList unmarked;
        QStringList doubled; // the style's own frame inside the ring
        for (int stop = 0; stop < 40; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            // The round is over when it comes back to the search or to a stop seen before. The 40
            // in the loop is only an upper limit.
            if (focused == search || seen.contains(focused))
                break;
            seen << focused;
            const QString name = focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                                                 : focused->objectName();
            QTRY_VERIFY2(focused->property("keyboardFocus").toBool(), qPrintable(name));
            if (focusframe::drawnInside(focused))
                doubled << name;
            const QImage ringed = focused->grab().toImage();
            // As a click takes the ring away.
            focused->setProperty("keyboardFocus", false);
            // The style looks at such a property only when it is applied anew, so it is taken off
            // and put on again. Without this the second picture would still show the ring.
            focused->style()->unpolish(focused);
            focused->style()->polish(focused);
            if (focused->grab().toImage() == ringed)
                unmarked << name;
        }
        // Guards against a round that ends at once: with no stops, the two lists below would be
        // empty and the test would pass without having looked at anything.
        QVERIFY2(seen.size() >= 3, "Tab reaches the counter's controls");
        if (withLine) {
            QVERIFY(seen.contains(visibleChild(screen, QStringLiteral("lineMinus"))));
            QVERIFY(seen.contains(visibleChild(screen, QStringLiteral("linePlus"))));
        }
        QVERIFY2(unmarked.isEmpty(), qPrintable(QStringLiteral("no ring on ") + unmarked.join(QStringLiteral(", "))));
        QVERIFY2(doubled.isEmpty(),
                 qPrintable(QStringLiteral("a second focus mark inside the ring on ") + doubled.join(QStringLiteral(", "))));
        if (withLine) {
            screen.findChild<QWidget *>(QStringLiteral("customerButton"))->setFocus(Qt::TabFocusReason);
            shoot(screen, QSize(1280, 800), QStringLiteral("counter_sale_ring_1280x800"));
            shoot(screen, QSize(1024, 700), QStringLiteral("counter_sale_ring_1024x700"));
        }
    }

    // A name too long for the tile's two lines ends in "…" in full lines,
    // with or without the count badge beside it; the tooltip has it whole.
    void aLongNameFitsItsTile_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }

    // The name is fitted twice, for the whole width and then beside the count badge, and the same
    // measurements are made both times.
    void aLongNameFitsItsTile()
    {
        QFETCH(QSize, size);
        Till till;
        const QString id = QStringLiteral("item-semovita");
        const QString name = QStringLiteral("Dangote Semovita Family Pack 1kg");
        till.f.db->upsertInventoryItem(item(till.f.bizId, id, name, 1800));
        till.f.db->addBatch(batch(QStringLiteral("b-semo"), id, 5, kMain, nullptr, 1800));
        till.f.waitForBackground();
        CounterSaleScreen screen(till.args());
        screen.resize(size);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // `when` goes into the messages, so a failure says whether the tile had its badge. The
        // tile is looked up at each call, as a tap may have led to another one.
        const auto fits = [&](const char *when) {
            QWidget *tile = screen.findChild<QWidget *>(QStringLiteral("tile_") + id);
            QVERIFY2(tile, when);
            auto *label = tile->findChild<QLabel *>(QStringLiteral("tileName"));
            const QRect room = label->contentsRect();
            // Works out the room the wrapped text needs at the label's width, with a height far
            // beyond any tile, so that only the label can be too small. The text must fit both
            // ways.
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000),
                                                                   Qt::TextWordWrap, label->text());
            const QString shown = QString::fromLatin1(when) + QStringLiteral(": ") + label->text();
            QVERIFY2(needed.height() <= room.height(), qPrintable(shown));
            QVERIFY2(needed.width() <= room.width(), when);
            // The character for "…". It shows that the name was shortened, and the tooltip then
            // has to give the full one.
            QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
            QCOMPARE(label->toolTip(), name);
        };
        fits("alone");
        tap(&screen, QStringLiteral("tile_") + id);
        QTRY_COMPARE(screen.cart().count(), 1);
        // The name is fitted again after the badge appears; the pause lets that happen before it
        // is measured.
        QTest::qWait(50);
        fits("with its badge");
        // Only the first line keeps clear of the badge in the corner; the
        // second has the tile's whole width.
        QWidget *tile = screen.findChild<QWidget *>(QStringLiteral("tile_") + id);
        auto *label = tile->findChild<QLabel *>(QStringLiteral("tileName"));
        auto *badge = tile->findChild<QLabel *>(QStringLiteral("tileBadge"));
        QVERIFY(badge && badge->isVisible());
        // The tile puts the line break into the text itself, so the two lines can be taken apart
        // and measured one by one.
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        const QFontMetrics metrics = label->fontMetrics();
        // The end of the first line is turned into the tile's coordinates, where the badge's x is
        // counted too.
        QVERIFY2(label->mapTo(tile, QPoint(metrics.horizontalAdvance(lines.first()), 0)).x() <= badge->x(),
                 qPrintable(lines.first()));
        // The second line is wider than what would be left beside the badge. This fails if the
        // label as a whole had been made narrower for it.
        QVERIFY2(metrics.horizontalAdvance(lines.last()) > label->width() - badge->width(),
                 qPrintable(lines.last()));
        shots::save(screen, QStringLiteral("counter_sale_long_name_%1x%2").arg(size.width()).arg(size.height()));
    }

    // Categories wider than the row at 1024x700: no scroll bar covers the
    // chips, each shows whole in height, and the wheel moves the row along.
    void categoryChipsScrollWithoutABar()
    {
        Till till;
        // Eight categories, chosen to be wider together than the row at this size. Each has a
        // product in stock below, as only those bring a chip.
        const QStringList categories{"Beverages", "Electronics", "Household", "Phones", "Provisions",
                                     "Snacks",    "Stationery",  "Toiletries"};
        for (int i = 0; i < categories.size(); ++i) {
            const QString id = QStringLiteral("item-cat-%1").arg(i);
            InventoryItem product = item(till.f.bizId, id, categories.at(i) + QStringLiteral(" item"), 500);
            product.category = categories.at(i);
            till.f.db->upsertInventoryItem(product);
            till.f.db->addBatch(batch(QStringLiteral("b-cat-%1").arg(i), id, 3, kMain, nullptr, 500));
        }
        till.f.waitForBackground();
        CounterSaleScreen screen(till.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *row = screen.findChild<QScrollArea *>(QStringLiteral("chipScroll"));
        QVERIFY(row);
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("chip_Toiletries")));
        QScrollBar *bar = row->horizontalScrollBar();
        // A range above 0 means that the chips do overflow the row. Without it the missing scroll
        // bar would prove nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        QVERIFY(!bar->isVisible());
        for (QWidget *chip : row->widget()->findChildren<QPushButton *>()) {
            // Measured against the viewport, the part of the row one can see. Only top and bottom
            // are checked, since chips to the right may well be out of view.
            const QRect inView(chip->mapTo(row->viewport(), QPoint(0, 0)), chip->size());
            QVERIFY2(inView.top() >= 0 && inView.bottom() < row->viewport()->height(), qPrintable(chip->objectName()));
        }
        QCOMPARE(bar->value(), 0);
        // The wheel is turned up and down, not sideways, by two steps. The row has to turn that
        // into a movement to the right.
        turnWheel(row->viewport(), -2);
        QVERIFY(bar->value() > 0);
        shoot(screen, QSize(1024, 700), QStringLiteral("counter_sale_chips_1024x700"));
    }

    // At 1024x700 with the checkout showing, the catalogue's tabs, search,
    // chips and Retail/Wholesale toggle leave two whole rows of tiles in
    // view: the toggle ends the search row and a tile is as high as what
    // it holds.
    void twoRowsOfTilesShowAt1024x700()
    {
        TillFixture till({QStringLiteral("inventory"), QStringLiteral("services")});
        for (int i = 0; i < 10; ++i) {
            const QString id = QStringLiteral("item-row-%1").arg(i);
            InventoryItem product = item(till.f.bizId, id, QStringLiteral("Product %1").arg(i), 500);
            // Two categories, a wholesale price on each product and a service beside them bring up
            // all the controls that take height from the tiles: chips, toggle and tabs.
            product.category = i % 2 ? QStringLiteral("Drinks") : QStringLiteral("Food");
            product.wholesalePrice = 800;
            till.f.db->upsertInventoryItem(product);
            till.f.db->addBatch(batch(QStringLiteral("b-row-%1").arg(i), id, 3, kMain, nullptr, 500));
        }
        Service cut;
        cut.id = QStringLiteral("svc-cut");
        cut.bizId = till.f.bizId;
        cut.name = QStringLiteral("Haircut");
        cut.price = 1500;
        cut.createdAt = at("2025-01-02T09:30:00.000");
        till.f.db->upsertService(cut);
        till.f.waitForBackground();
        CounterSaleScreen screen(till.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *grid = screen.findChild<ProductGrid *>(QStringLiteral("catalogueGrid"));
        QTRY_COMPARE(grid->count(), 10);
        auto *toggle = screen.findChild<SegmentToggle *>(QStringLiteral("priceModeToggle"));
        QVERIFY(toggle->isVisible());
        for (const QString &option : toggle->options()) // each caption whole
            QVERIFY2(toggle->segment(option)->width() >= toggle->segment(option)->sizeHint().width(), qPrintable(option));
        // The checkout only appears with something in the cart, and it is the narrower case the
        // test is about.
        tap(&screen, QStringLiteral("tile_item-row-0"));
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("checkoutPanel"))->isVisible());
        auto *scroll = screen.findChild<QScrollArea *>(QStringLiteral("catalogueScroll"));
        QTRY_VERIFY(scroll->viewport()->height() > 0);
        int whole = 0;
        // The list may hold empty places for tiles that have not been made, so each entry is
        // checked before use.
        for (QWidget *tile : grid->tiles()) {
            if (!tile)
                continue;
            // The tile's place as seen through the scroll area. Only a tile that lies in it
            // completely is counted; one cut off at the bottom is not.
            const QRect inView(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size());
            whole += scroll->viewport()->rect().contains(inView) ? 1 : 0;
        }
        // There are ten products, so all of them have to be in view, whole and without scrolling.
        QVERIFY2(whole >= 10, qPrintable(QString::number(whole)));
        shoot(screen, QSize(1024, 700), QStringLiteral("counter_sale_rows_1024x700"));
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the class above. Because that
// class is declared in a source file and not a header, its generated code is included right after.
QTEST_MAIN(TestCounterSale)
#include "tst_counter_sale.moc"
