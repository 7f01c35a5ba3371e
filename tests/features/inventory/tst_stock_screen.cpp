/*
 * Drives the stock screen, the stock table and the sheets opened from them as a user would, with
 * clicks and keys against a filled database. A test builds a StockSetup, makes a screen or a
 * router from it, shows it and, where products matter, waits with readDone() before looking at
 * rows. It then acts and checks three places: the toast, what the screen lists, and the rows
 * stored in the database. The clock, the toast time and the styles are set once for the whole run,
 * and the dates in the rows are chosen against that clock. Sheets run inside actions, so many
 * tests wait for runningActions() to reach 0 before they act again or end.
 */
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/expiry_alert_dialog.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/tovra_toast.h"
#include "features/inventory/edit_item_sheet.h"
#include "features/inventory/inventory_export.h"
#include "features/inventory/new_product_sheet.h"
#include "features/inventory/product_form_controls.h"
#include "features/inventory/restock_sheet.h"
#include "features/inventory/service_form_sheet.h"
#include "features/inventory/stock_reader.h"
#include "features/inventory/stock_rules.h"
#include "features/inventory/stock_screen.h"
#include "features/inventory/stock_table_screen.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "support/focus_frame.h"
#include "support/platform_answers.h"
#include "support/record_rows.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QPointer>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// The first location made by StockSetup and the default one: the setup's batches lie here, and a
// restock that names no location lands here too.
const QString kShop = QStringLiteral("loc-shop");
// The second location. StockSetup puts no stock here, so whatever a test finds at the main branch
// it has added itself.
const QString kMain = QStringLiteral("loc-main");
// The modules of a shop whose branches keep their stock apart.
const QStringList kBranches{QStringLiteral("inventory"), QStringLiteral("services"), QStringLiteral("warehouse")};

// A shop with stock and services, its owner (or another role) signed in.
struct StockSetup : ScreenFixture
{
    // Writes the business, the locations, the items and the signed-in user, in that order, and
    // calls start() last, so the data a test reaches through args() or `data` starts with all the
    // rows and the session in place. The locations come before the items because addItem() puts
    // its batches at kShop. A test that needs further rows adds them after this and before it
    // builds its screen, or refreshes the data itself.
    explicit StockSetup(UserRole role = UserRole::owner, const QStringList &modules = {QStringLiteral("inventory"),
                                                                                       QStringLiteral("services")})
    {
        Business b;
        b.id = f.bizId;
        b.name = QStringLiteral("Ada Stores");
        b.type = QStringLiteral("retail");
        b.modules = modules;
        b.ownerUserId = f.ownerId;
        b.createdAt = at("2025-01-02T09:30:00.000");
        b.updatedAt = b.createdAt;
        f.db->saveBusiness(b);
        stockrows::addLocation(f, kShop, true);
        stockrows::addLocation(f, kMain);
        // The four items give one case each: Rice 5kg is well stocked with 20, Basmati RICE has
        // none, Beans has 2 and counts as low, and Cough Syrup expires on 12 March 2025, two days
        // after the fixed clock. The banner texts, the summaries and the barcode count in the
        // tests rest on these numbers.
        addItem(QStringLiteral("i-rice"), QStringLiteral("Rice 5kg"), 20, QStringLiteral("Grains"));
        addItem(QStringLiteral("i-basmati"), QStringLiteral("Basmati RICE"), 0, QStringLiteral("Grains"));
        addItem(QStringLiteral("i-beans"), QStringLiteral("Beans"), 2, QStringLiteral("Grains"));
        addItem(QStringLiteral("i-syrup"), QStringLiteral("Cough Syrup"), 10, QStringLiteral("Pharmacy"), "2025-03-12T00:00:00.000");

        AppUser u;
        u.id = QStringLiteral("u-1");
        u.bizId = f.bizId;
        u.name = QStringLiteral("Bola");
        u.phone = QStringLiteral("08030000009");
        u.role = role;
        u.createdAt = at("2025-01-02T09:30:00.000");
        f.db->saveUser(u);
        f.db->setSession(u.id);
        start();
    }

    // Stores an item and, for a quantity above 0, one batch at kShop with a cost of 100. The
    // quantity is never set on the item itself, so 0 means an item without a batch. The batch's id
    // is the item's id with "-b" added, so a second call for the same item would use the same
    // batch id again.
    void addItem(const QString &id, const QString &name, int qty, const QString &category, const char *expiry = nullptr)
    {
        InventoryItem item = stockrows::item(f.bizId, id, name, 100);
        item.category = category;
        f.db->upsertInventoryItem(item);
        if (qty > 0)
            f.db->addBatch(stockrows::batch(id + QStringLiteral("-b"), id, qty, kShop, expiry, 100));
    }
};

// Both halves are needed: before the first read there is no value, and after reload() a value from
// the earlier read may still be held while the new one runs.
bool readDone(StockReader &reader)
{
    return reader.hasValue() && !reader.reading();
}

// Keeps the order of the screen's own list, so a comparison with it checks the sorting as well as
// the filtering.
QStringList shownNames(const StockScreen &screen)
{
    QStringList out;
    for (const stockrules::ProductRow &row : screen.shownProducts())
        out << row.item->name;
    return out;
}

// Takes any widget, since it goes up to the top-level window whose host holds the message. With a
// display time of 200 ms a message is soon gone, which is why callers poll for it right after the
// step that raises it.
QString toastOn(QWidget *window)
{
    return ToastHost::forWindow(window->window())->currentMessage();
}

// Polls up to 15 seconds for a visible sheet of this type and gives null when none comes, so the
// caller has to check the result. findChild() gives the first match only: a hidden sheet of the
// same type still parented to `window` could be found in place of the new one, so there should be
// just one at a time.
template<typename Sheet>
Sheet *openSheet(QWidget *window)
{
    Sheet *sheet = nullptr;
    if (!QTest::qWaitFor([&] { return (sheet = window->findChild<Sheet *>()) && sheet->isVisible(); }, 15000))
        return nullptr;
    return sheet;
}

// The check leaves only this helper when `widget` is null: the test is marked as failed, but the
// caller's next lines still run.
void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// The application's window over `router`, every screen registered, shown
// at 1280x800 and active (null when it could not be made active).
std::unique_ptr<QWidget> shownWindow(Router &router)
{
    registerScreens(router);
    std::unique_ptr<QWidget> view(router.view());
    view->resize(1280, 800);
    view->show();
    // Keyboard focus belongs to the active window, so without this the focus and ring checks would
    // have nothing to look at. The caller must check for null before it uses the window.
    QApplication::setActiveWindow(view.get());
    if (!QTest::qWaitForWindowActive(view.get()))
        return nullptr;
    return view;
}

// The shown widgets of `window` that draw the keyboard's focus ring.
QStringList ringed(QWidget *window)
{
    // Goes by the "keyboardFocus" property; a widget that never had it set reads as false. A
    // ringed widget is listed by its object name, with a slash and the accessible name if it has
    // one, and by its class name when both are empty, so that a failing test can say where the
    // ring was.
    QStringList names;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->property("keyboardFocus").toBool())
            continue;
        QString name = w->objectName();
        if (!w->accessibleName().isEmpty())
            name += QLatin1Char('/') + w->accessibleName();
        names << (name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name);
    }
    return names;
}

// The shown widget of `window` named `name` (or with that accessible name).
QWidget *shown(QWidget *window, const QString &name)
{
    // Hidden widgets are passed over, so a closed sheet that still exists does not hide an open
    // one with the same names. The first match wins when several are visible.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isVisible() && (w->objectName() == name || w->accessibleName() == name))
            return w;
    }
    return nullptr;
}

// A phone counted by its units: three in stock at the main branch.
void addPhoneWithUnitsAtMain(StockSetup &s)
{
    // The quantity comes from the three device units, all placed at kMain, and not from a batch: 3
    // at the main branch, 0 at the shop. isSerialized is what marks the item as counted in this
    // way.
    InventoryItem phone = stockrows::item(s.f.bizId, salerows::kPhone, QStringLiteral("Samsung A15"), 150000);
    phone.isSerialized = true;
    s.f.db->upsertInventoryItem(phone);
    for (const char *id : {"u-1", "u-2", "u-3"}) {
        DeviceUnit unit = salerows::phoneUnit(QString::fromLatin1(id));
        unit.locationId = kMain;
        s.f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() first and
// cleanupTestCase() last; a slot ending in _data supplies the rows for the slot of the same name.
// Each test makes its own StockSetup, so no stock or session passes from one to the next.
class TestStockScreen : public QObject
{
    Q_OBJECT

private slots:
    // The clock stands at 14:00 on 10 March 2025. The syrup's expiry on 12 March counts as soon
    // only against this date, and the date in the suggested export name comes from it too, so
    // moving the clock means changing both.
    void initTestCase()
    {
        registerAreaStyles();
        theme::apply(*qApp);
        ToastHost::setDisplayTime(std::chrono::milliseconds(200));
        fixClock(at("2025-03-10T14:00:00.000"));
    }
    // Ends the fixed clock set in initTestCase().
    void cleanupTestCase() { setClockForTesting(nullptr); }

    // The list, its banners, search and chips, and the switch to the
    // services and back keeping the search.
    void productsView()
    {
        StockSetup s;
        StockScreen screen(s.args());
        screen.show();
        QTRY_VERIFY(readDone(screen.reader()));
        shots::take(screen, QStringLiteral("stock"));
        // The rows were stored with Rice 5kg first, so this order comes from sorting by name and
        // not from the order of writing.
        QCOMPARE(shownNames(screen), (QStringList{QStringLiteral("Basmati RICE"), QStringLiteral("Beans"),
                                                  QStringLiteral("Cough Syrup"), QStringLiteral("Rice 5kg")}));
        // The banners share one object name and are told apart by their accessible name. A hidden
        // banner and a missing one both give an empty string, so either fails a comparison with an
        // expected text.
        const auto banner = [&screen](const QString &name) {
            for (QLabel *label : screen.findChildren<QLabel *>(QStringLiteral("stockBanner")))
                if (label->accessibleName() == name)
                    return label->isVisible() ? label->text() : QString();
            return QString();
        };
        // Only the item with nothing left is named. Beans, with 2 left, is low but does not appear
        // in this text.
        QCOMPARE(banner(QStringLiteral("stockLevelBanner")), QStringLiteral("🔴 Out of stock: Basmati RICE"));
        QCOMPARE(banner(QStringLiteral("expiryBanner")), QStringLiteral("⏳ Expiring soon: Cough Syrup"));
        auto *pill = screen.findChild<QPushButton *>(QStringLiteral("filterPill"));
        QVERIFY(pill && pill->isVisible()); // a batch has an expiry date

        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("stockSearch"));
        // "ric" has to match in any case and anywhere in the name: it finds the RICE at the end of
        // "Basmati RICE" and the start of "Rice 5kg".
        QTest::keyClicks(search, QStringLiteral("ric"));
        QCOMPARE(shownNames(screen), (QStringList{QStringLiteral("Basmati RICE"), QStringLiteral("Rice 5kg")}));
        // Search and category apply together. Cough Syrup is the one item in Pharmacy and does not
        // contain "ric", so nothing is left.
        click(screen.findChild<QPushButton *>(QStringLiteral("category_Pharmacy")));
        QVERIFY(shownNames(screen).isEmpty());
        auto *state = screen.findChild<ListStateView *>();
        QCOMPARE(state->state(), ListStateView::State::empty);
        // Products exist: no import link under the empty state.
        QVERIFY(!screen.findChild<QPushButton *>(QStringLiteral("importLink"))->isVisible());
        click(screen.findChild<QPushButton *>(QStringLiteral("category_All")));
        // The producer's strip shows its ampersand rather than making it a
        // keyboard mnemonic that swallows it.
        const QString strip = screen.findChild<QPushButton *>(QStringLiteral("productionStrip"))->text();
        // In a button's text a single ampersand marks the next letter as a shortcut and is not
        // drawn, while a doubled one is drawn as one ampersand. So the raw text must hold "&&" and
        // mnemonic() must find no shortcut.
        QVERIFY2(QKeySequence::mnemonic(strip).isEmpty(), qPrintable(strip));
        QVERIFY(strip.contains(QStringLiteral("raw materials && production runs")));

        // The search still holds "ric" and the category is back on All, so the two rice rows are
        // what must return once the products are shown again.
        screen.setView(StockScreen::servicesView);
        QCOMPARE(screen.findChild<ScreenPage *>()->title(), QStringLiteral("Service Menu"));
        shots::take(screen, QStringLiteral("stock_services"));
        screen.setView(StockScreen::productsView);
        QCOMPARE(screen.filters().search, QStringLiteral("ric"));
        QCOMPARE(shownNames(screen).size(), 2);
        QVERIFY(screen.findChild<QAction *>(QStringLiteral("stockCountAction"))->isVisible());
    }

    // "+ Add" opens its menu under the button, right edges aligned, inside
    // the window (a bar button sits at the window's right).
    void addMenuStaysInsideTheWindow()
    {
        StockSetup s;
        StockScreen screen(s.args());
        screen.resize(760, 560);
        screen.move(0, 0);
        screen.show();
        // Positions on the screen are only dependable once the window is exposed, and the check
        // below compares global coordinates.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(readDone(screen.reader()));
        screen.findChild<QAction *>(QStringLiteral("addMenuAction"))->trigger();
        auto *menu = screen.findChild<QMenu *>(QStringLiteral("stockAddMenu"));
        QTRY_VERIFY(menu->isVisible());
        // A popup menu is a window of its own and its geometry is in global coordinates, so the
        // screen's rectangle is mapped to them before the two are compared.
        const QRect window(screen.mapToGlobal(QPoint(0, 0)), screen.size());
        QVERIFY2(window.contains(menu->geometry()),
                 qPrintable(QStringLiteral("menu %1,%2 %3x%4")
                                .arg(menu->x())
                                .arg(menu->y())
                                .arg(menu->width())
                                .arg(menu->height())));
        // Closed here so that no popup is still open when the screen goes out of scope.
        menu->close();
    }

    // The main road: add a product, restock it by the carton, see it in
    // the stock list with its new quantity.
    void addProductRestockAndSee()
    {
        StockSetup s;
        StockScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(readDone(screen.reader()));

        screen.findChild<QAction *>(QStringLiteral("newProductAction"))->trigger();
        // The pointer stays in use after the sheet closes, to check that it is hidden, so
        // openSheet() is called once and its result kept.
        NewProductSheet *sheet = openSheet<NewProductSheet>(&screen);
        QVERIFY(sheet);
        shots::save(screen, QStringLiteral("stock_new_product_1280x800"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("productName")), QStringLiteral("Malt"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("costPrice")), QStringLiteral("50"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("sellingPrice")), QStringLiteral("80"));
        // The pieces per carton belong to the further options, so the fold is opened before that
        // field is typed into.
        click(sheet->findChild<QPushButton *>(QStringLiteral("foldToggle")));
        QVERIFY(sheet->moreOptionsOpen());
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("piecesPerCarton")), QStringLiteral("12"));
        shots::save(screen, QStringLiteral("stock_new_product_open_1280x800"));
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("\"Malt\" added!"));
        QVERIFY(!sheet->isVisible());
        // Looked up as "malt" although "Malt" was typed: the lookup by name ignores case.
        const auto malt = s.f.db->findItemByName(s.f.bizId, QStringLiteral("malt"));
        QVERIFY(malt);
        QCOMPARE(malt->piecesPerCarton, 12);
        // No alert level was entered, so 5 is the value a new product gets by default.
        QCOMPARE(malt->lowAlert, 5);
        // The list is read again after the write and not at once, hence a wait longer than the
        // usual one.
        QTRY_VERIFY_WITH_TIMEOUT(shownNames(screen).contains(QStringLiteral("Malt")), 15000);

        // The add's action ends after its sheet closes; a tap before is refused.
        QTRY_VERIFY(!actionRunning(&screen));
        // Triggering the action while the add's action is still running would be refused and no
        // restock sheet would open, so the wait above has to stay before this.
        screen.findChild<QAction *>(QStringLiteral("restockAction"))->trigger();
        RestockSheet *restock = openSheet<RestockSheet>(&screen);
        QVERIFY(restock);
        QTest::keyClicks(restock->findChild<QLineEdit *>(QStringLiteral("restockSearch")), QStringLiteral("malt"));
        QCOMPARE(restock->listed().size(), 1);
        shots::save(screen, QStringLiteral("stock_restock_picker_1280x800"));
        // Each row of the picker is named after its item's id, so the row is found whatever its
        // place in the list.
        click(restock->findChild<QWidget *>(QStringLiteral("restockItem_") + malt->id));
        QVERIFY(restock->selected());
        // An item with more than one piece per carton (12 here) opens with cartons as the unit of
        // entry.
        QCOMPARE(restock->entryMode(), RestockSheet::cartons);
        // No quantity: refused, nothing written.
        click(restock->findChild<AppButton *>(QStringLiteral("addToStock")));
        // The refusal must leave the sheet open with its item still selected, since the quantity
        // is typed into the same sheet next.
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("Select an item and enter a quantity"));
        // The entry is in cartons and the stock in pieces: 3 cartons of 12 make 36 pieces, and 600
        // per carton makes 600 / 12 = 50 per piece. The toast and the batch below are checked
        // against these two results.
        QTest::keyClicks(restock->findChild<QLineEdit *>(QStringLiteral("restockQty")), QStringLiteral("3"));
        QTest::keyClicks(restock->findChild<QLineEdit *>(QStringLiteral("restockCost")), QStringLiteral("600"));
        // Both fields keep their captions once filled.
        for (const auto &[field, caption] : {std::pair{"restockQty", "Cartons"}, std::pair{"restockCost", "Cost per carton"}}) {
            // A caption belongs to a field through its buddy. Starting from "(none)" makes a field
            // without a caption fail with a readable text instead of an empty one.
            QString shown = QStringLiteral("(none)");
            for (const QLabel *label : restock->findChildren<QLabel *>(QStringLiteral("fieldLabel")))
                if (label->buddy() == restock->findChild<QWidget *>(QLatin1String(field)))
                    shown = label->text();
            QCOMPARE(shown, QLatin1String(caption));
        }
        shots::save(screen, QStringLiteral("stock_restock_form_1280x800"));
        click(restock->findChild<AppButton *>(QStringLiteral("addToStock")));
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("36 Pieces added to Malt!"));
        const QList<InventoryBatch> batches = s.f.db->getBatchesForItem(malt->id);
        // The product was added without an opening quantity, so the restock's batch is the only
        // one. This also shows that the refused try above wrote nothing.
        QCOMPARE(batches.size(), 1);
        QCOMPARE(batches.first().qty, 36);
        QCOMPARE(batches.first().costPrice, std::optional<double>(50));
        QCOMPARE(batches.first().locationId, std::optional<QString>(kShop)); // the default location
        // Asks the screen for its rows anew at each poll and keeps them in a variable, so that
        // begin() and end() belong to the same list.
        const auto maltShows36 = [&screen] {
            const QList<stockrules::ProductRow> rows = screen.shownProducts();
            return std::any_of(rows.begin(), rows.end(), [](const stockrules::ProductRow &row) {
                return row.item->name == QStringLiteral("Malt") && row.item->qty == 36;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(maltShows36(), 15000);
        shots::take(screen, QStringLiteral("stock_after_restock"));
    }

    // The restock picker reads down by Tab: from the search through the
    // rows a search leaves, in their order, and only then to Cancel.
    void restockPickerTabsThroughTheRows()
    {
        StockSetup s;
        StockScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Tab moves the focus only in the active window, so the screen is made active before the
        // sheet opens.
        QApplication::setActiveWindow(&screen);
        QTRY_VERIFY(readDone(screen.reader()));
        screen.findChild<QAction *>(QStringLiteral("restockAction"))->trigger();
        RestockSheet *restock = openSheet<RestockSheet>(&screen);
        QVERIFY(restock);
        auto *search = restock->findChild<QLineEdit *>(QStringLiteral("restockSearch"));
        // The sheet puts the focus in its search when it opens, and the Tab order below is counted
        // from there.
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QTest::keyClicks(search, QStringLiteral("ric"));
        // The two rice items. Basmati RICE is listed although it has no stock, since an item that
        // ran out is just what one restocks.
        QCOMPARE(restock->listed().size(), 2);
        // The rows replaced go and the new ones show, as between keystrokes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Counts the visible row widgets by the prefix of their names. Rows left over from an
        // earlier search may still exist, so the number of listed items alone would not show that
        // the widgets have caught up.
        const auto shownRows = [restock] {
            int n = 0;
            for (QWidget *w : restock->findChildren<QWidget *>())
                n += w->objectName().startsWith(QStringLiteral("restockItem_")) && w->isVisible();
            return n;
        };
        QTRY_COMPARE(shownRows(), 2);
        // Presses Tab up to six times and notes only rows and Cancel, so another stop in between
        // does no harm. Cancel coming before a row still fails, because the order of the noted
        // names is compared.
        QStringList order;
        for (int i = 0; i < 6 && order.size() < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString name = QApplication::focusWidget()->objectName();
            if (name.startsWith(QStringLiteral("restockItem_")) || name == QStringLiteral("restockCancel"))
                order << name;
        }
        QCOMPARE(order, (QStringList{QStringLiteral("restockItem_") + restock->listed().at(0).id,
                                     QStringLiteral("restockItem_") + restock->listed().at(1).id,
                                     QStringLiteral("restockCancel")}));
        // Return on a row picks it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // Shift+Tab has just taken the focus from Cancel back to the last row, so Return picks the
        // second item listed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(restock->selected());
        QCOMPARE(restock->selected()->id, restock->listed().at(1).id);
        click(restock->findChild<AppButton *>(QStringLiteral("restockCancel")));
        // The action that opened the sheet ends only after the sheet has closed. It is waited for
        // so that it does not outlive the screen and the setup.
        QTRY_COMPARE(runningActions(), 0);
    }

    // A name in use asks first; "Add to Existing" without a quantity is
    // refused, for a serialized item it goes on to its units; "Create
    // Separate" makes a second item.
    void existingName()
    {
        StockSetup s;
        // Serialized but without units, so a batch found for it later could only have come from
        // the quantity typed in the sheet.
        InventoryItem phone = stockrows::item(s.f.bizId, QStringLiteral("i-phone"), QStringLiteral("Phone X"), 100);
        phone.isSerialized = true;
        s.f.db->upsertInventoryItem(phone);
        StockScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(readDone(screen.reader()));

        // Answers the question about a name in use by pressing the button with the given name. A
        // failed check leaves only the lambda, so the test would go on with the dialog unanswered.
        const auto answer = [&screen](const QString &button) {
            QWidget *dialog = nullptr;
            QTRY_VERIFY((dialog = screen.findChild<QWidget *>(QStringLiteral("existingItemDialog")))
                        && dialog->isVisible());
            click(dialog->findChild<AppButton *>(button));
        };
        // Counted after the setup, where Rice 5kg, Beans and Cough Syrup have a batch and Basmati
        // RICE and the phone have none. The checks below look at the change from this number.
        const int batchesBefore = stockrows::count(s.f, QStringLiteral("inventory_batches"));

        // Made here and not through the screen's action, so the test holds the sheet over several
        // tries and deletes it itself.
        auto *sheet = new NewProductSheet(&screen, s.args());
        sheet->open();
        // The spaces around the name and its different case must still match "Rice 5kg".
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("productName")), QStringLiteral("  rice 5KG "));
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        answer(QStringLiteral("existingAdd"));
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("Enter the opening quantity to add"));
        // A refused add keeps the sheet open with what was typed, so the next try only has to fill
        // in the missing fields.
        QVERIFY(sheet->isVisible());
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory_batches")), batchesBefore);

        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("openingQty")), QStringLiteral("4"));
        // A price is given so that the question about a product without a price does not come
        // between the answer and the toast.
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("sellingPrice")), QStringLiteral("500"));
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        answer(QStringLiteral("existingSeparate"));
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("\"rice 5KG\" added!"));
        // The setup's "Rice 5kg" and the new "rice 5KG" are the two. The new one keeps the case as
        // typed and loses the spaces around it, as the toast shows.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory"), QStringLiteral("LOWER(name) = 'rice 5kg'")), 2);
        // The opening quantity of 4 makes exactly one batch, which belongs to the new item.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory_batches")), batchesBefore + 1);
        delete sheet;

        sheet = new NewProductSheet(&screen, s.args());
        sheet->open();
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("productName")), QStringLiteral("phone x"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("openingQty")), QStringLiteral("5"));
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        answer(QStringLiteral("existingAdd"));
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        // For a serialized item the sheet closes and hands over the item's id, so that its units
        // can be entered next. It is read from the closed sheet, so it has to come before the
        // delete.
        QCOMPARE(sheet->addUnitsFor(), std::optional<QString>(phone.id));
        // The 5 that was typed must not become a batch, since a serialized item is counted by its
        // units.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory_batches"), QStringLiteral("item_id = ?"), {phone.id}), 0);
        delete sheet;

        // A blank name asks nothing.
        sheet = new NewProductSheet(&screen, s.args());
        sheet->open();
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("productName")), QStringLiteral("   "));
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("Enter product name"));
        // Dialogs from the earlier answers may still exist but hidden, so a missing dialog and a
        // hidden one both pass.
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("existingItemDialog")) ||
                !screen.findChild<QWidget *>(QStringLiteral("existingItemDialog"))->isVisible());
        delete sheet;
    }

    // A new product with no selling price would sell for ₦0: the import's
    // question is asked first, Cancel first; Cancel (as Enter) makes
    // nothing, the answer makes it at ₦0.
    void aProductWithoutAPriceIsAsked()
    {
        StockSetup s;
        StockScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(readDone(screen.reader()));
        // Looks for the dialog that is open and not just for the first one, since one that has
        // been answered may still exist when the question comes a second time.
        const auto question = [&screen]() -> ConfirmDialog * {
            for (ConfirmDialog *dialog : screen.findChildren<ConfirmDialog *>())
                if (dialog->isOpen())
                    return dialog;
            return nullptr;
        };
        // Compared after Cancel, to show that no item at all was made, under this name or another.
        const int itemsBefore = stockrows::count(s.f, QStringLiteral("inventory"));

        auto *sheet = new NewProductSheet(&screen, s.args());
        sheet->open();
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("productName")), QStringLiteral("Zobo 50cl"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("openingQty")), QStringLiteral("6"));
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        QTRY_VERIFY(question());
        ConfirmDialog *ask = question();
        QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Save without a price?"));
        QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("\"Zobo 50cl\" has no selling price. It would be made at ₦0 and sell for ₦0 until you "
                                "set a price. Cancel to enter its price first."));
        QCOMPARE(ask->confirmButton()->text(), QStringLiteral("Save at ₦0"));
        shots::save(screen, QStringLiteral("stock_new_product_no_price_1024x700"));
        // Waits until the focus is on Cancel, because the Return below goes to whichever child of
        // the dialog has it. Sent too early, the key could miss the button.
        QTRY_COMPARE(ask->focusWidget(), static_cast<QWidget *>(ask->cancelButton()));
        QTest::keyClick(ask->focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!question());
        // The add that was cancelled still has to end. A click on the add button while it runs
        // would be refused, and the second question would never come.
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(sheet->isVisible());
        QVERIFY(!s.f.db->findItemByName(s.f.bizId, QStringLiteral("Zobo 50cl")));
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory")), itemsBefore);

        // Asked again and answered: made at ₦0, its opening stock with it.
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        QTRY_VERIFY(question());
        click(question()->confirmButton());
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("\"Zobo 50cl\" added!"));
        const std::optional<InventoryItem> zobo = s.f.db->findItemByName(s.f.bizId, QStringLiteral("Zobo 50cl"));
        QVERIFY(zobo);
        // The price is stored as 0 and the opening quantity of 6 is booked with it, so the answer
        // completes the same add that Cancel had stopped.
        QCOMPARE(zobo->sellingPrice, 0.0);
        QCOMPARE(stockrows::itemQty(s.f, zobo->id), 6);
        delete sheet;

        // A price typed: nothing asked.
        sheet = new NewProductSheet(&screen, s.args());
        sheet->open();
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("productName")), QStringLiteral("Kunu"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("sellingPrice")), QStringLiteral("300"));
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("\"Kunu\" added!"));
        // Checked after the success toast: had the question been asked, the add would still be
        // waiting for its answer and no toast would have come.
        QVERIFY(!question());
        delete sheet;
        QTRY_COMPARE(runningActions(), 0);
    }

    // A cost left blank is no cost: stock added to an item of that name, or
    // a new product's opening batch, never brings the item's average cost
    // down as if it had cost nothing.
    void aBlankCostIsNoCost()
    {
        StockSetup s;
        StockScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(readDone(screen.reader()));
        // Reads the stored column and not a model object, so the check sees what the write left in
        // the database.
        const auto costOf = [&s](const QString &id) {
            return s.f.value(QStringLiteral("inventory"), id, QStringLiteral("cost_price")).toDouble();
        };
        QCOMPARE(costOf(QStringLiteral("i-rice")), 100.0);

        auto *sheet = new NewProductSheet(&screen, s.args());
        sheet->open();
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("productName")), QStringLiteral("Rice 5kg"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("openingQty")), QStringLiteral("20"));
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = screen.findChild<QWidget *>(QStringLiteral("existingItemDialog"))) && dialog->isVisible());
        click(dialog->findChild<AppButton *>(QStringLiteral("existingAdd")));
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("Added stock to \"Rice 5kg\""));
        QCOMPARE(stockrows::itemQty(s.f, QStringLiteral("i-rice")), 40);
        // 20 pieces at 100 and 20 without a cost keep the cost at 100. If the blank counted as 0,
        // the average would be (20 × 100 + 20 × 0) / 40 = 50.
        QCOMPARE(costOf(QStringLiteral("i-rice")), 100.0);
        delete sheet;

        sheet = new NewProductSheet(&screen, s.args());
        sheet->open();
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("productName")), QStringLiteral("Garri"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("openingQty")), QStringLiteral("10"));
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("sellingPrice")), QStringLiteral("700"));
        click(sheet->findChild<AppButton *>(QStringLiteral("addProductButton")));
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("\"Garri\" added!"));
        delete sheet;
        const std::optional<InventoryItem> garri = s.f.db->findItemByName(s.f.bizId, QStringLiteral("Garri"));
        QVERIFY(garri);
        // The blank has to reach the table as NULL, because a stored 0 could no longer be told
        // apart from goods that really cost nothing.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory_batches"), QStringLiteral("item_id = ? AND cost_price IS NULL"),
                                  {garri->id}),
                 1);
        // Restocked at 400: the item costs 400, not half of it.
        s.f.db->addBatch(stockrows::batch(QStringLiteral("garri-2"), garri->id, 10, kShop, nullptr, 400));
        // Only the batch with a cost counts. Taking the opening 10 as free would give (10 × 0 + 10
        // × 400) / 20 = 200.
        QCOMPARE(costOf(garri->id), 400.0);
        QTRY_COMPARE(runningActions(), 0);
    }

    // The service form: a blank name is refused; a new service is added;
    // an edit that leaves the price untouched keeps its kobo, and saves over
    // the service as stored then (a cost and a colour written meanwhile stay).
    void serviceForm()
    {
        // The stored price has kobo in it on purpose: the form's field shows whole naira, so
        // saving the field's own text would turn 1250.40 into 1250.
        StockSetup s;
        Service stored;
        stored.id = QStringLiteral("svc-1");
        stored.bizId = s.f.bizId;
        stored.name = QStringLiteral("Braids");
        stored.category = QStringLiteral("Hair");
        stored.price = 1250.40;
        stored.costPrice = 300;
        stored.color = QStringLiteral("#FF0000");
        stored.createdAt = at("2024-05-01T10:00:00.000");
        s.f.db->upsertService(stored);
        StockScreen screen(s.args());
        screen.setView(StockScreen::servicesView);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Checked without waiting for the product reader, which the services view does not need.
        QCOMPARE(screen.shownServices().size(), 1);

        screen.findChild<QAction *>(QStringLiteral("addServiceAction"))->trigger();
        ServiceFormSheet *sheet = openSheet<ServiceFormSheet>(&screen);
        QVERIFY(sheet);
        // The switch for active belongs to editing. A form that adds a service has none, so code
        // using activeSwitch() must allow for null.
        QVERIFY(!sheet->activeSwitch());
        shots::save(screen, QStringLiteral("stock_service_form_1280x800"));
        QTest::keyClicks(sheet->nameField(), QStringLiteral("   "));
        click(sheet->saveButton());
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("Enter service name"));
        QVERIFY(sheet->isVisible());
        // Replaces the three spaces typed before; typing the name would have added it behind them.
        sheet->nameField()->setText(QStringLiteral("Haircut"));
        // A category already used by a stored service is offered as a chip, and choosing the chip
        // fills the category field.
        click(sheet->findChild<QPushButton *>(QStringLiteral("serviceCategory_Hair")));
        QCOMPARE(sheet->categoryField()->text(), QStringLiteral("Hair"));
        QTest::keyClicks(sheet->priceField(), QStringLiteral("1500"));
        click(sheet->saveButton());
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("\"Haircut\" added!"));
        QTRY_COMPARE(screen.shownServices().size(), 2);

        // The form starts from `stored` as it is now. The row is then changed in the database
        // behind it, so saving the form's own copy whole would undo that change.
        auto *edit = new ServiceFormSheet(&screen, *s.data, stored);
        edit->open();
        // The field leaves out the 40 kobo. Because it is not touched, the stored price has to
        // survive the save, which is checked below.
        QCOMPARE(edit->priceField()->text(), QStringLiteral("1,250"));
        edit->activeSwitch()->click();
        // Only the cost and the colour differ from what the form was opened with, and the form
        // changes only the active switch. A correct save holds both sets of changes.
        Service meanwhile = stored;
        meanwhile.costPrice = 450;
        meanwhile.color = QStringLiteral("#00AA00");
        s.f.db->upsertService(meanwhile);
        click(edit->saveButton());
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("\"Braids\" updated!"));
        // There are two services by now, so the edited one is picked by its id. If it were not
        // found, `saved` would stay a default service and the price check would fail.
        Service saved;
        for (const Service &service : s.f.db->getServices(s.f.bizId))
            if (service.id == stored.id)
                saved = service;
        QCOMPARE(saved.price, 1250.40);
        QCOMPARE(saved.costPrice, 450.0);
        QCOMPARE(saved.color, QStringLiteral("#00AA00"));
        QCOMPARE(saved.createdAt, stored.createdAt);
        QVERIFY(!saved.active);
        delete edit;
        QTRY_COMPARE(screen.shownServices().size(), 2); // an inactive service stays, dimmed
        shots::take(screen, QStringLiteral("stock_services_filled"));
    }

    // Another computer removes the service and renames it while this form
    // is open (pulled); this form sets only the price: the service stays
    // removed and keeps the new name.
    void serviceFormKeepsARemovalMadeElsewhere()
    {
        StockSetup s;
        Service stored;
        stored.id = QStringLiteral("svc-1");
        stored.bizId = s.f.bizId;
        stored.name = QStringLiteral("Pepper Soup");
        stored.category = QStringLiteral("Food");
        stored.price = 2800;
        stored.createdAt = at("2024-05-01T10:00:00.000");
        s.f.db->upsertService(stored);
        StockScreen screen(s.args());
        screen.setView(StockScreen::servicesView);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        auto *edit = new ServiceFormSheet(&screen, *s.data, stored);
        edit->open();
        Service meanwhile = stored;
        meanwhile.active = false;
        meanwhile.name = QStringLiteral("Goat Pepper Soup");
        // Written straight to the table with `synced` set, as a row that was pulled, and not
        // through upsertService(), which stands for a change made on this computer.
        s.f.sql().insertOrReplace(QStringLiteral("services"), changedRow(meanwhile.toJson(), {{"synced", 1}}));
        QVERIFY(edit->activeSwitch()->isChecked()); // as the form opened
        // Only the price is changed. The switch still shows the service as active, as it was on
        // opening, so saving the switch's state would bring the removed service back.
        edit->priceField()->setText(QStringLiteral("3200"));
        click(edit->saveButton());
        // Any toast ends the wait. The stored row is compared first and the wording last, so a
        // wrong save shows up as the wrong field.
        QTRY_VERIFY(!toastOn(&screen).isEmpty());
        // The only service in the setup. value(0) gives a default service for an empty list, so a
        // lost row fails the comparisons instead of crashing.
        const Service saved = s.f.db->getServices(s.f.bizId).value(0);
        QCOMPARE(saved.price, 3200.0);
        QCOMPARE(saved.name, meanwhile.name);
        QVERIFY(!saved.active);
        QCOMPARE(toastOn(&screen), QStringLiteral("\"Goat Pepper Soup\" updated!"));
        delete edit;
    }

    // The form's category chips are pills, chosen or not: a corner of each
    // shows the sheet behind it, not the chip's fill (a rounding larger than
    // half the chip's height is drawn square).
    void serviceCategoryChipsAreRounded()
    {
        StockSetup s;
        Service stored;
        stored.id = QStringLiteral("svc-1");
        stored.bizId = s.f.bizId;
        stored.name = QStringLiteral("Braids");
        stored.category = QStringLiteral("Hair");
        stored.price = 1500;
        stored.createdAt = at("2024-05-01T10:00:00.000");
        s.f.db->upsertService(stored);
        // A second category, so the form of the first service shows a chip that is not chosen
        // beside the chosen one.
        Service other = stored;
        other.id = QStringLiteral("svc-2");
        other.name = QStringLiteral("Manicure");
        other.category = QStringLiteral("Nails");
        s.f.db->upsertService(other);
        StockScreen screen(s.args());
        screen.setView(StockScreen::servicesView);
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        auto *edit = new ServiceFormSheet(&screen, *s.data, stored);
        edit->open();
        const QList<QPushButton *> chips = {edit->findChild<QPushButton *>(QStringLiteral("serviceCategory_Hair")),
                                            edit->findChild<QPushButton *>(QStringLiteral("serviceCategory_Nails"))};
        for (QPushButton *chip : chips) {
            QVERIFY(chip);
            // A widget can count as visible while it is scrolled out or not yet laid out. Its
            // visible region has to hold something before its pixels mean anything.
            QTRY_VERIFY(chip->isVisible() && !chip->visibleRegion().isEmpty());
        }
        QVERIFY(chips[0]->isChecked() && !chips[1]->isChecked());
        const QImage shot = screen.grab().toImage();
        for (QPushButton *chip : chips) {
            const QPoint at = chip->mapTo(&screen, QPoint(0, 0));
            // The fill is taken at the middle of the upper edge, two pixels down, and compared
            // with the pixel at (1, 1). For a chip 80 wide these are (40, 2) and (1, 1): on a
            // rounded chip the second lies outside the curve, on a square one both have the fill's
            // colour.
            const QColor fill = shot.pixelColor(at + QPoint(chip->width() / 2, 2));
            const QColor corner = shot.pixelColor(at + QPoint(1, 1));
            QVERIFY2(corner != fill, qPrintable(chip->text() + QStringLiteral(": a square corner of ") + fill.name()));
        }
        delete edit;
    }

    // A phone's stock in a location scope is its units in stock there: all
    // three at the main branch, none at the shop, three over all places.
    void aPhoneCountsItsUnitsInTheScope_data()
    {
        // An empty scope stands for all locations. The expected quantities follow from
        // addPhoneWithUnitsAtMain(), and the test of the shared lists takes the same rows.
        QTest::addColumn<std::optional<QString>>("scope");
        QTest::addColumn<int>("qty");
        QTest::addColumn<bool>("out");
        QTest::newRow("the shop") << std::optional<QString>(kShop) << 0 << true;
        QTest::newRow("the main branch") << std::optional<QString>(kMain) << 3 << false;
        QTest::newRow("all locations") << std::optional<QString>() << 3 << false;
    }

    void aPhoneCountsItsUnitsInTheScope()
    {
        QFETCH(std::optional<QString>, scope);
        QFETCH(int, qty);
        QFETCH(bool, out);
        // Uses the modules with the warehouse in them, under which the branches keep their stock
        // apart; the quantity by location depends on that.
        StockSetup s(UserRole::owner, kBranches);
        addPhoneWithUnitsAtMain(s);
        // Set before the screen is built, so its first read already runs in this scope.
        s.data->activeLocationProvider().set(scope);
        StockScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(readDone(screen.reader()));
        // Holds the phone's row, and stays empty if the screen does not list it. An item with
        // nothing in scope must still be listed, shown as out of stock.
        std::optional<stockrules::ProductRow> shown;
        for (const stockrules::ProductRow &row : screen.shownProducts())
            if (row.item->id == salerows::kPhone)
                shown = row;
        QVERIFY(shown);
        QCOMPARE(shown->item->qty, qty);
        QCOMPARE(stockrules::statusText(*shown) == QStringLiteral("🔴 Out of stock"), out);
        // The item's own figure stays every unit it holds.
        QCOMPARE(stockrows::itemQty(s.f, salerows::kPhone), 3);
    }

    // With the shared lists holding the stock in scope as stored, the stock
    // screen takes their records (one copy of the year's items and batches
    // for both) and shows what a read of its own shows; once the stock is
    // written behind the lists' back, it reads for itself and shows the write.
    void theStockScreenTakesTheSharedListsStock_data() { aPhoneCountsItsUnitsInTheScope_data(); }
    // Compares two screens over the same data: the first shows what it read itself, the second
    // must show the same rows while sharing the providers' lists. The order matters: the first is
    // finished and gone before the providers are asked for their values, and the write that puts
    // the lists out of date comes last.
    void theStockScreenTakesTheSharedListsStock()
    {
        QFETCH(std::optional<QString>, scope);
        QFETCH(int, qty);
        StockSetup s(UserRole::owner, kBranches);
        addPhoneWithUnitsAtMain(s);
        s.data->activeLocationProvider().set(scope);
        // Puts name, quantity and status into one text per row, such as "Samsung A15 3" and then
        // its status, so two screens can be compared in one step.
        const auto rows = [](const StockScreen &screen) {
            QStringList out;
            for (const stockrules::ProductRow &row : screen.shownProducts())
                out << row.item->name + QLatin1Char(' ') + QString::number(row.item->qty) + QLatin1Char(' ')
                           + stockrules::statusText(row);
            return out;
        };
        QStringList ownRead;
        {
            StockScreen first(s.args());
            first.show();
            QTRY_VERIFY(readDone(first.reader()));
            ownRead = rows(first);
        }
        // The space after the number is part of what is matched, so a count of 3 does not also
        // accept 30.
        const auto shows = [](const QStringList &shown, const QString &name, int count) {
            const QString start = name + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ');
            return std::any_of(shown.begin(), shown.end(), [&start](const QString &row) { return row.startsWith(start); });
        };
        QVERIFY2(shows(ownRead, QStringLiteral("Samsung A15"), qty), qPrintable(ownRead.join(QLatin1Char('|'))));
        // Holding these copies keeps the lists' data alive. QList shares its data between copies
        // until one is changed, so isSharedWith() below tells one list used twice from two equal
        // lists.
        const QList<InventoryItem> scoped = s.data->scopedInventoryProvider().value();
        const QList<InventoryBatch> batches = s.data->allBatchesProvider().value();
        StockScreen screen(s.args());
        screen.show();
        QTRY_VERIFY(readDone(screen.reader()));
        QVERIFY(screen.reader().view().scoped.isSharedWith(scoped));
        QVERIFY(screen.reader().view().batches.isSharedWith(batches));
        QCOMPARE(rows(screen), ownRead);

        // Written to the database without refreshing the providers, so their lists now hold the
        // old name. reload() has to notice this and not take them again.
        InventoryItem renamed = *s.f.db->getInventoryItemById(salerows::kPhone);
        renamed.name = QStringLiteral("Samsung A16");
        s.f.db->upsertInventoryItem(renamed);
        screen.reader().reload();
        QTRY_VERIFY(readDone(screen.reader()));
        // The new value must come from a read of its own. The name check after it shows that the
        // write was seen, and the quantity shows that the scope still holds.
        QVERIFY(!screen.reader().view().scoped.isSharedWith(scoped));
        QVERIFY2(shows(rows(screen), QStringLiteral("Samsung A16"), qty), qPrintable(rows(screen).join(QLatin1Char('|'))));
    }

    // Filling in barcodes under a location scope: two different new codes,
    // and each item keeps its stored quantity of all locations.
    void generateMissingBarcodes()
    {
        StockSetup s;
        // Rice 5kg now has 20 at the shop and 7 at the main branch, 27 in all, while the scope set
        // below sees only 20. Saving the item as the screen sees it would store 20.
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-main"), QStringLiteral("i-rice"), 7, kMain));
        // Already has a barcode and has no stock: it must keep its code, and its quantity must
        // stay 0.
        InventoryItem coded = stockrows::item(s.f.bizId, QStringLiteral("i-coded"), QStringLiteral("Coded"), 10);
        coded.barcode = QStringLiteral("2000000000015");
        s.f.db->upsertInventoryItem(coded);
        s.data->activeLocationProvider().set(kShop);
        StockScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(readDone(screen.reader()));
        QCOMPARE(stockrows::itemQty(s.f, QStringLiteral("i-rice")), 27);

        screen.findChild<QAction *>(QStringLiteral("generateBarcodesAction"))->trigger();
        ConfirmDialog *ask = nullptr;
        QTRY_VERIFY((ask = screen.findChild<ConfirmDialog *>()) && ask->isVisible());
        click(ask->confirmButton());
        // The setup's four items get a code; "Coded" is left out because it has one.
        QTRY_COMPARE(toastOn(&screen), QStringLiteral("Generated 4 barcodes!"));
        ConfirmDialog *print = nullptr;
        // The first question may still exist when the second one opens, so the pointers are
        // compared to be sure that the dialog found is the new one.
        QTRY_VERIFY((print = screen.findChild<ConfirmDialog *>()) && print != ask && print->isVisible());
        QCOMPARE(print->cancelButton()->text(), QStringLiteral("Later"));
        click(print->cancelButton());
        QTRY_COMPARE(runningActions(), 0);

        QSet<QString> codes;
        for (const InventoryItem &item : s.f.db->getInventory(s.f.bizId)) {
            QVERIFY2(!item.barcode.isEmpty(), qPrintable(item.name));
            codes.insert(item.barcode);
        }
        // Four new codes and the one there before. Two equal codes would fall together in the set
        // and give fewer than 5.
        QCOMPARE(codes.size(), 5);
        // Still the total of both locations, though the codes were filled in while the scope was
        // the shop alone.
        QCOMPARE(stockrows::itemQty(s.f, QStringLiteral("i-rice")), 27);
        QCOMPARE(stockrows::itemQty(s.f, QStringLiteral("i-coded")), 0);
        // No audit entry for a barcode alone.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("audit_log"), QStringLiteral("action = 'inventory_edit'")), 0);
    }

    // The unit picker: removing a custom unit deletes its first record; the
    // selected one falls back to "Piece" once no record carries it.
    void unitPicker()
    {
        StockSetup s;
        const auto addUnit = [&s](const QString &id, const QString &name) {
            InventoryUnit unit;
            unit.id = id;
            unit.bizId = s.f.bizId;
            unit.name = name;
            unit.createdAt = at("2025-01-02T09:30:00.000");
            s.f.db->addInventoryUnit(unit);
        };
        // Two records with the same name, as may come from two computers. The picker shows one
        // chip for both, and each removal takes away one record.
        addUnit(QStringLiteral("u1"), QStringLiteral("Crate"));
        addUnit(QStringLiteral("u2"), QStringLiteral("Crate"));
        // The picker is tested in a bare window. Since the window is declared after the setup it
        // is destroyed first, together with the picker, which uses the setup's data.
        QWidget window;
        window.resize(1024, 700);
        auto *picker = new NamePicker(NamePicker::Kind::unit, *s.data, {}, &window);
        picker->setGeometry(10, 10, 900, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // No record and no default has this name. A value set from outside is shown all the same,
        // as the last chip, so an item's unit is not lost from view.
        picker->setValue(QStringLiteral("Sachet"));
        QCOMPARE(picker->names().last(), QStringLiteral("Sachet"));
        QCOMPARE(picker->names().count(QStringLiteral("Crate")), 1);
        click(picker->chip(QStringLiteral("Crate")));
        QCOMPARE(picker->value(), QStringLiteral("Crate"));

        // Sends the context menu event straight to the chip and answers the question. It waits
        // until the dialog is really gone, because the next findChild() would otherwise find the
        // old one.
        const auto removeCrate = [&] {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5));
            QApplication::sendEvent(picker->chip(QStringLiteral("Crate")), &menu);
            ConfirmDialog *ask = nullptr;
            QTRY_VERIFY((ask = window.findChild<ConfirmDialog *>()) && ask->isVisible());
            QCOMPARE(ask->confirmButton()->text(), QStringLiteral("Remove"));
            click(ask->confirmButton());
            QTRY_COMPARE(runningActions(), 0);
            QTRY_VERIFY(!window.findChild<ConfirmDialog *>()); // gone once answered
        };
        removeCrate();
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory_units")), 1);
        QVERIFY(picker->chip(QStringLiteral("Crate")));
        // The value is "Piece" after the first removal already, although the second record keeps
        // the chip in place.
        QCOMPARE(picker->value(), QStringLiteral("Piece"));
        // Chosen again, so that the second removal also starts with the removed unit selected.
        click(picker->chip(QStringLiteral("Crate")));
        removeCrate();
        QCOMPARE(stockrows::count(s.f, QStringLiteral("inventory_units")), 0);
        QVERIFY(!picker->chip(QStringLiteral("Crate")));
        QCOMPARE(picker->value(), QStringLiteral("Piece"));
        // A default unit has no long press.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5));
        QApplication::sendEvent(picker->chip(QStringLiteral("Kg")), &menu);
        // There is nothing to wait for when no dialog is expected, so the event gets a short time
        // to have an effect before the check.
        QTest::qWait(50);
        QVERIFY(!window.findChild<ConfirmDialog *>());
    }

    // A plain click leaves no focus ring anywhere, nor the style's own box
    // on what it gave the focus to, though Tab was used in the window
    // before: on a category chip, a list row (and on the sheet it opens,
    // closed by a click), the waybills' truck and the back arrow from them,
    // "More options" and "Hide more options" of the product sheets and a
    // suggestion chip in them, "Clear all" of the filters, a cell of the
    // stock table. Tab afterwards brings the ring where the keys are.
    void clicksLeaveNoRing_data()
    {
        // Names the branch of the test to run. A new row needs a branch of the same name, or it
        // would check nothing but the common part at the end.
        QTest::addColumn<QString>("road");
        QTest::newRow("a chip") << "chip";
        QTest::newRow("a list row, its sheet closed by a click") << "row";
        QTest::newRow("the truck, then the back arrow") << "truck";
        QTest::newRow("hide more options, new product") << "foldNew";
        QTest::newRow("hide more options and a chip, edit item") << "foldEdit";
        QTest::newRow("clear all in the filters") << "filters";
        QTest::newRow("a cell of the stock table") << "table";
    }
    void clicksLeaveNoRing()
    {
        QFETCH(QString, road);
        // The waybills' truck shows with the warehouse module.
        StockSetup s(UserRole::owner, {QStringLiteral("inventory"), QStringLiteral("services"), QStringLiteral("warehouse")});
        // An item with a type, for the road that clicks a chip among the type suggestions of the
        // edit sheet.
        InventoryItem typed = stockrows::item(s.f.bizId, QStringLiteral("i-garri"), QStringLiteral("Garri"), 100);
        typed.type = QStringLiteral("Bag");
        s.f.db->upsertInventoryItem(typed);
        auto router = s.makeRouter();
        std::unique_ptr<QWidget> view = shownWindow(*router);
        QVERIFY(view);
        router->go(QStringLiteral("/stock"));
        QTRY_VERIFY(router->currentScreen() && router->currentScreen()->isVisible());
        // The syrup about to expire brings up this alert over the screen. It has to go first, or
        // it would stand between the clicks and what they are meant for.
        ExpiryAlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = view->findChild<ExpiryAlertDialog *>()) && alert->isOpen());
        click(alert->findChild<QPushButton *>(QStringLiteral("expiryDismiss")));
        QTRY_VERIFY(!alert->isOpen());
        StockScreen *stock = nullptr;
        QTRY_VERIFY((stock = view->findChild<StockScreen *>()) && stock->isVisible());
        QTRY_VERIFY(readDone(stock->reader()));
        // The keyboard was used in the window first, as a keyboard-first
        // user does.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Tab);
        // Qt sets this attribute on a window once Tab is used in it. Without it no mark would be
        // drawn in any case, and the test would pass without showing anything.
        QTRY_VERIFY(view->testAttribute(Qt::WA_KeyboardFocusChange));
        int step = 0;
        // What shows a ring, or the style's box, after a click on `name`.
        const auto marksAfterClickOn = [&](const QString &name) -> QString {
            // Looks for two kinds of mark: the application's own ring, found by ringed(), and the
            // box a style draws inside the focused widget, found by drawnInside().
            QStringList marks = ringed(view.get());
            if (QWidget *focused = QApplication::focusWidget(); focused && focusframe::drawnInside(focused))
                marks << focused->objectName() + QStringLiteral(" boxed");
            return marks.isEmpty() ? QString()
                                   : QStringLiteral("after a click on %1: %2").arg(name, marks.join(QStringLiteral(", ")));
        };
        // Clicks the shown widget named `name`: what fails, or nothing.
        const auto clickAndCheck = [&](const QString &name) -> QString {
            // Reports a failure as text, because the checking macros leave a function without a
            // value and cannot be used in a lambda that returns one. The caller checks that the
            // text is empty.
            QWidget *target = nullptr;
            if (!QTest::qWaitFor([&] { return (target = shown(view.get(), name)) != nullptr; }))
                return name + QStringLiteral(" is not shown");
            QTest::mouseClick(target, Qt::LeftButton);
            // Lets the events posted by the click run, so that a mark which comes late is seen
            // too.
            QCoreApplication::processEvents();
            shots::save(*view, QStringLiteral("no_ring_%1_%2").arg(road).arg(++step));
            return marksAfterClickOn(name);
        };
        // Filled inside the conditions below and used again as the message, so each click is made
        // once and its result shown if it fails.
        QString failed;
        if (road == QLatin1String("chip")) {
            QVERIFY2((failed = clickAndCheck(QStringLiteral("category_Grains"))).isEmpty(), qPrintable(failed));
            QCOMPARE(stock->filters().category, QStringLiteral("Grains"));
            QVERIFY2((failed = clickAndCheck(QStringLiteral("category_All"))).isEmpty(), qPrintable(failed));
        } else if (road == QLatin1String("row") || road == QLatin1String("foldEdit")) {
            auto *list = stock->findChild<CardList *>(QStringLiteral("stockList"));
            QVERIFY(list);
            // The rows are drawn by the list and are not widgets, so shown() cannot find them. The
            // click goes to the middle of the first row in the viewport.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            // A guarded pointer, since the sheet may be deleted on closing; it then turns null,
            // which counts as closed.
            QPointer<QWidget> sheet;
            QTRY_VERIFY((sheet = shown(view.get(), QStringLiteral("itemDetailSheet"))));
            QVERIFY2((failed = marksAfterClickOn(QStringLiteral("a row"))).isEmpty(), qPrintable(failed));
            if (road == QLatin1String("row")) {
                QVERIFY2((failed = clickAndCheck(QStringLiteral("detailClose"))).isEmpty(), qPrintable(failed));
                QTRY_VERIFY(!sheet || !sheet->isVisible());
            } else {
                QVERIFY2((failed = clickAndCheck(QStringLiteral("detailEditItem"))).isEmpty(), qPrintable(failed));
                EditItemSheet *edit = nullptr;
                QTRY_VERIFY((edit = view->findChild<EditItemSheet *>()) && edit->isVisible());
                QVERIFY2((failed = clickAndCheck(QStringLiteral("editFold"))).isEmpty(), qPrintable(failed));
                QVERIFY(edit->foldOpen());
                // The chips have no name of their own, so the first is given one here for
                // clickAndCheck() to find.
                auto *chips = edit->findChild<QWidget *>(QStringLiteral("typeSuggestions"));
                QVERIFY(chips && chips->isVisible() && !chips->findChildren<QPushButton *>().isEmpty());
                chips->findChildren<QPushButton *>().first()->setObjectName(QStringLiteral("typeChip"));
                QVERIFY2((failed = clickAndCheck(QStringLiteral("typeChip"))).isEmpty(), qPrintable(failed));
                QVERIFY2((failed = clickAndCheck(QStringLiteral("editFold"))).isEmpty(), qPrintable(failed));
                QVERIFY(!edit->foldOpen());
            }
        } else if (road == QLatin1String("truck")) {
            auto *page = stock->findChild<ScreenPage *>();
            // The truck is an action in the page's bar. The button that shows it is asked for and
            // given a name, so it can be clicked like the others.
            QToolButton *truck = page->barButton(stock->findChild<QAction *>(QStringLiteral("waybillsAction")));
            QVERIFY(truck);
            truck->setObjectName(QStringLiteral("truckButton"));
            QVERIFY2((failed = clickAndCheck(QStringLiteral("truckButton"))).isEmpty(), qPrintable(failed));
            QTRY_COMPARE(router->location(), QStringLiteral("/waybills"));
            // Checked again once the new screen has arrived, since changing screens moves the
            // focus and could bring up a ring that was not there right after the click.
            QVERIFY2(ringed(view.get()).isEmpty(), qPrintable(ringed(view.get()).join(QStringLiteral(", "))));
            QWidget *back = nullptr;
            QTRY_VERIFY((back = router->currentScreen()->findChild<QWidget *>(QStringLiteral("titleBarBack"))) &&
                        back->isVisible());
            QTest::mouseClick(back, Qt::LeftButton);
            QTRY_COMPARE(router->location(), QStringLiteral("/stock"));
            QCoreApplication::processEvents();
            shots::save(*view, QStringLiteral("no_ring_%1_back").arg(road));
            QVERIFY2(ringed(view.get()).isEmpty(), qPrintable(ringed(view.get()).join(QStringLiteral(", "))));
        } else if (road == QLatin1String("foldNew")) {
            // Opened through the action, because only the clicks inside the sheet matter on this
            // road.
            stock->findChild<QAction *>(QStringLiteral("newProductAction"))->trigger();
            NewProductSheet *sheet = nullptr;
            QTRY_VERIFY((sheet = view->findChild<NewProductSheet *>()) && sheet->isVisible());
            QVERIFY2((failed = clickAndCheck(QStringLiteral("foldToggle"))).isEmpty(), qPrintable(failed));
            QVERIFY(sheet->moreOptionsOpen());
            // The same button opens and closes the further options. Closing hides fields, so the
            // focus could be moved on from there, and that must not bring a ring either.
            QVERIFY2((failed = clickAndCheck(QStringLiteral("foldToggle"))).isEmpty(), qPrintable(failed));
            QVERIFY(!sheet->moreOptionsOpen());
        } else if (road == QLatin1String("filters")) {
            QVERIFY2((failed = clickAndCheck(QStringLiteral("filterPill"))).isEmpty(), qPrintable(failed));
            QTRY_VERIFY(shown(view.get(), QStringLiteral("stockFiltersSheet")));
            QVERIFY2((failed = clickAndCheck(QStringLiteral("clearFilters"))).isEmpty(), qPrintable(failed));
        } else if (road == QLatin1String("table")) {
            router->push(QStringLiteral("/stock-table"));
            StockTableScreen *tableScreen = nullptr;
            QTRY_VERIFY((tableScreen = qobject_cast<StockTableScreen *>(router->currentScreen())) &&
                        tableScreen->isVisible());
            // The table screen has a reader of its own, and a cell can be clicked only once the
            // rows are there.
            QTRY_VERIFY(readDone(tableScreen->reader()));
            auto *table = tableScreen->findChild<QTableView *>(QStringLiteral("stockTable"));
            QTRY_VERIFY(table->model()->rowCount() > 0);
            // Tab is used again on this screen, so the click on the cell comes right after a key
            // and has a keyboard mark to take away.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
            QTRY_COMPARE(QApplication::focusWidget(), table);
            QCOMPARE(table->currentIndex(), table->model()->index(0, 1));
            QVERIFY2((failed = marksAfterClickOn(QStringLiteral("a cell"))).isEmpty(), qPrintable(failed));
            // The clicked cell looks as it does when it is not the current one.
            const QImage clicked = table->grab().toImage();
            // NoUpdate leaves the selection as it is, so the two pictures can differ only in what
            // marks the current cell.
            table->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            QVERIFY2(table->grab().toImage() == clicked, "the clicked cell is boxed");
            table->selectionModel()->setCurrentIndex(table->model()->index(0, 1), QItemSelectionModel::NoUpdate);
            // Moved to with the arrow keys, the current cell shows its box.
            QTest::keyClick(table, Qt::Key_Down);
            // Down and then Up ends on the same cell, so a difference from the earlier picture can
            // only be the mark that the keys brought.
            QTest::keyClick(table, Qt::Key_Up);
            QCOMPARE(table->currentIndex(), table->model()->index(0, 1));
            QVERIFY2(table->grab().toImage() != clicked, "the cell the keys moved to is not marked");
            QVERIFY(table->property("keyboardFocus").toBool());
            // A click takes the mark back again.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
            // The click on the same cell changes no index. The mark must go because the mouse was
            // used, not because the cell changed.
            QTRY_VERIFY(!table->property("keyboardFocus").toBool());
            QVERIFY2(table->grab().toImage() == clicked, "the clicked cell is still marked");
        }
        shots::take(*view, QStringLiteral("no_ring_") + road);
        QVERIFY2(ringed(view.get()).isEmpty(), qPrintable(ringed(view.get()).join(QStringLiteral(", "))));
        // The keyboard still brings the ring (in the table Tab goes from
        // cell to cell).
        if (road != QLatin1String("table")) {
            // A click may leave the focus nowhere, for example when its sheet has closed; the key
            // then goes to the window itself.
            QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : view.get();
            QTest::keyClick(from, Qt::Key_Tab);
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->property("keyboardFocus").toBool());
            QCOMPARE(ringed(view.get()).size(), 1);
        }
        // Closes the sheets this road left open, so that the actions waiting on them can end
        // before the window and the setup are destroyed.
        for (BottomSheet *sheet : view->findChildren<BottomSheet *>())
            sheet->finish(false);
        QTRY_COMPARE(runningActions(), 0);
    }

    // Opened from the Menu, the stock table's search has the keys: what is
    // typed at once filters the table.
    void theStockTableOpensWithItsSearchFocused()
    {
        StockSetup s;
        auto router = s.makeRouter();
        std::unique_ptr<QWidget> view = shownWindow(*router);
        QVERIFY(view);
        router->go(QStringLiteral("/menu"));
        QTRY_VERIFY(router->currentScreen() && router->currentScreen()->isVisible());
        // The expiry alert of the items about to expire goes first.
        ExpiryAlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = view->findChild<ExpiryAlertDialog *>()) && alert->isOpen());
        // Closed by key, so the mouse has no part in where the focus goes afterwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!alert->isOpen());
        router->push(QStringLiteral("/stock-table"));
        StockTableScreen *table = nullptr;
        QTRY_VERIFY((table = qobject_cast<StockTableScreen *>(router->currentScreen())) && table->isVisible());
        auto *search = table->findChild<QLineEdit *>(QStringLiteral("stockTableSearch"));
        // The focus has to be there without waiting for the rows, since a user may type before the
        // table is filled.
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QTRY_VERIFY(readDone(table->reader()));
        // Sent to whatever has the focus and not to the search directly, so the filtered summary
        // shows where the keys really went.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("beans"));
        QCOMPARE(table->summary(), QStringLiteral("1 product · 0 out of stock · 1 low stock"));
    }

    void stockTable_data()
    {
        // The role travels as a number and is turned back into a UserRole in the test. The owner
        // sees two columns more than a manager or a cashier; the rows are the same for all three.
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("columns");
        QTest::newRow("owner") << int(UserRole::owner) << 12;
        QTest::newRow("manager") << int(UserRole::manager) << 10;
        QTest::newRow("cashier") << int(UserRole::cashier) << 10;
    }
    void stockTable()
    {
        QFETCH(int, role);
        QFETCH(int, columns);
        StockSetup s{UserRole(role)};
        StockTableScreen screen(s.args());
        if (role == int(UserRole::owner))
            shots::take(screen, QStringLiteral("stock_table"));
        else
            screen.show();
        QTRY_VERIFY(readDone(screen.reader()));
        QCOMPARE(screen.model()->columnCount(), columns);
        QCOMPARE(screen.model()->rowCount(), 4);
        // Basmati RICE, with none, counts as out of stock and not also as low; Beans, with 2, is
        // the one that is low.
        QCOMPARE(screen.summary(), QStringLiteral("4 products · 1 out of stock · 1 low stock"));
        QTest::keyClicks(screen.findChild<QLineEdit *>(QStringLiteral("stockTableSearch")), QStringLiteral("beans"));
        QCOMPARE(screen.summary(), QStringLiteral("1 product · 0 out of stock · 1 low stock"));
        // The other roles stop here. The pictures and the export are checked for the owner only.
        if (role != int(UserRole::owner))
            return;
        shots::take(screen, QStringLiteral("stock_table_search"));

        // The export writes the listed rows where the user chose.
        QTemporaryDir dir;
        // Stands in for the save dialog: it answers with the path set here and records the name
        // and the title it was offered. It has to exist before the action is triggered.
        PlatformAnswers answers;
        answers.savePath = dir.filePath(QStringLiteral("stock.csv"));
        screen.findChild<QAction *>(QStringLiteral("exportAction"))->trigger();
        QTRY_COMPARE(runningActions(), 0);
        // The date in the suggested name is that of the fixed clock, and the title carries the
        // business name from the setup.
        QCOMPARE(answers.suggestedPaths, QStringList{QStringLiteral("Tovra_Inventory_2025-03-10.csv")});
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Ada Stores — Inventory Export")});
        QFile file(answers.savePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The search still holds "beans", so the file must contain that one row and not all four
        // products.
        QCOMPARE(file.readAll(), inventoryexport::csvBytes(screen.model()->rows()));

        // Typed behind "beans", so the search becomes "beanszzz" and matches nothing. The summary
        // is then empty and does not read "0 products".
        QTest::keyClicks(screen.findChild<QLineEdit *>(QStringLiteral("stockTableSearch")), QStringLiteral("zzz"));
        QCOMPARE(screen.model()->rowCount(), 0);
        QCOMPARE(screen.summary(), QString());
    }

    // The search filters the rows already read, in place: whatever was
    // typed and taken back, the table lists what a fresh open with the same
    // search lists; the current cell follows its row (or is cleared when
    // the row goes); a product written while the search is on shows its
    // new figures.
    void stockTableSearchInPlace_data()
    {
        // `typed` is sent key by key and `search` is the text it must leave: "ric" and two
        // backspaces leave "r". `current` is empty where the row was filtered out on the way, even
        // if it came back later, because the current cell is not restored.
        QTest::addColumn<QString>("typed"); // \b: a backspace
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("current"); // the current row's product after, or empty
        // From "Rice 5kg" (current): narrowing and widening in scattered runs.
        QTest::newRow("narrowed") << "ri" << "ri" << "Rice 5kg";
        QTest::newRow("narrowed, then widened") << "ric\b\b" << "r" << "Rice 5kg";
        QTest::newRow("emptied, then widened") << "zz\b\b" << "" << "";
        QTest::newRow("to the current row alone") << "rice 5" << "rice 5" << "Rice 5kg";
        QTest::newRow("current row filtered out") << "be" << "be" << "";
        QTest::newRow("filtered out, then back") << "be\b\b" << "" << "";
    }
    void stockTableSearchInPlace()
    {
        QFETCH(QString, typed);
        QFETCH(QString, search);
        QFETCH(QString, current);
        StockSetup s;
        // With the setup's four these make nine products, and names that match stand among names
        // that do not. "ri", for one, is found in Basmati RICE, Orange Drink and Rice 5kg, so rows
        // have to go from several places at once.
        for (const char *name : {"Rope", "Apple", "Brown Sugar", "Carrot", "Orange Drink"})
            s.addItem(QStringLiteral("i-") + QString::fromLatin1(name).toLower(), QString::fromLatin1(name), 9,
                      QStringLiteral("Other"));
        const auto names = [](const StockTableModel &model) {
            QStringList out;
            for (int row = 0; row < model.rowCount(); ++row)
                out << model.data(model.index(row, 0)).toString();
            return out;
        };

        StockTableScreen screen(s.args());
        screen.resize(1024, 700);
        screen.show();
        QTRY_VERIFY(readDone(screen.reader()));
        auto *table = screen.findChild<QTableView *>(QStringLiteral("stockTable"));
        auto *field = screen.findChild<QLineEdit *>(QStringLiteral("stockTableSearch"));
        const int riceRow = int(names(*screen.model()).indexOf(QStringLiteral("Rice 5kg")));
        QVERIFY(riceRow >= 0);
        // Starts in a column other than the first, so the check below also shows that the column
        // is kept when the rows around the cell go.
        table->setCurrentIndex(screen.model()->index(riceRow, 7)); // its quantity
        // Key by key, so the table is filtered at each step. Setting the text at once would skip
        // the narrowing and widening being tested.
        for (const QChar c : typed) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(field, Qt::Key_Backspace);
            else
                QTest::keyClick(field, c.toLatin1());
        }
        QCOMPARE(field->text(), search);

        // The measure for the filtered table: its search is set before it is shown, so its rows
        // never went through the steps in between.
        StockTableScreen fresh(s.args());
        fresh.findChild<QLineEdit *>(QStringLiteral("stockTableSearch"))->setText(search);
        fresh.show();
        QTRY_VERIFY(readDone(fresh.reader()));
        QCOMPARE(names(*screen.model()), names(*fresh.model()));
        QCOMPARE(screen.summary(), fresh.summary());
        // Two empty tables would be equal as well, and the first row is needed further down.
        QVERIFY(!names(*screen.model()).isEmpty());
        const QModelIndex at = table->currentIndex();
        // An invalid index is asked for and not just another row: the cell must not slide to a
        // neighbour when its own row goes.
        if (current.isEmpty()) {
            QVERIFY(!at.isValid());
        } else {
            QVERIFY(at.isValid());
            QCOMPARE(at.column(), 7);
            QCOMPARE(screen.model()->data(screen.model()->index(at.row(), 0)).toString(), current);
        }

        // A restock of a listed product while the search is on.
        const QString first = names(*screen.model()).constFirst();
        // A copy, since the model's rows are replaced by the refresh, and the quantity before it
        // is needed for the comparison.
        const InventoryItem listed = screen.model()->rows().constFirst();
        const QString firstId = listed.id;
        const int before = listed.qty;
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-more"), firstId, 40, kShop));
        // The batch was written directly, so the data has to be told to look for changes; the open
        // table follows from there. With "be" in the search, Beans goes from 2 to 42.
        s.data->refreshChanged();
        QTRY_COMPARE(screen.model()->data(screen.model()->index(0, 7)).toString(), QString::number(before + 40));
        QCOMPARE(names(*screen.model()).constFirst(), first);
        // A new quantity must change neither the order nor the choice of rows under the search.
        QCOMPARE(names(*screen.model()), names(*fresh.model()));
        QTRY_VERIFY(readDone(screen.reader()));
        // The refresh must keep the current cell on the same product too, or leave it cleared; it
        // may not pick a row by itself.
        if (current.isEmpty())
            QVERIFY(!table->currentIndex().isValid());
        else
            QCOMPARE(screen.model()->data(screen.model()->index(table->currentIndex().row(), 0)).toString(), current);
    }
};

// Makes the application object and runs the slots. The moc file is included below because the test
// class is declared in this source file and has Q_OBJECT.
QTEST_MAIN(TestStockScreen)
#include "tst_stock_screen.moc"
