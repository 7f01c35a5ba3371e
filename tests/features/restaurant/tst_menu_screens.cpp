/*
 * Drives the restaurant menu screen, the menu item form, the cook and restock sheets, and the
 * combos tab and form through simulated typing and clicks, then checks toasts, labels and the rows
 * left in the database. Most tests build a RestaurantSetup, which stores a business with its
 * stock, signs a user in and shows a host window. Forms and sheets open on that window as
 * coroutines that set a caller's `done` flag when they end, so a test drives the widget first and
 * waits for the flag before its locals go away. Free helpers find widgets by object name and
 * visibility. A fake service stands behind the batch and recipe requests, and tests that depend on
 * its answers prepare it before the step that asks for them.
 */
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "features/restaurant/combo_form.h"
#include "features/restaurant/day_rules.h"
#include "features/restaurant/menu_ingredients.h"
#include "features/restaurant/menu_item_form.h"
#include "features/restaurant/menu_screen.h"
#include "features/menu/menu_rules.h"
#include "features/restaurant/menu_sheets.h"
#include "features/sales/counter_sale_cart.h"
#include "shared/models/business.h"
#include "shared/models/location.h"
#include "shared/models/production_batch.h"
#include "support/app_database_test_access.h"
#include "support/demo_records.h"
#include "support/record_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"
#include "support/wait_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QLabel>
#include <algorithm>
#include <utility>
#include <QLineEdit>
#include <QMap>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace {

// Ids are fixed so that tests can look rows up directly and build widget names from them, such as
// "pick_" + kCola for a row of the component picker.
const QString kKitchen = QStringLiteral("loc-kitchen");
const QString kAnnex = QStringLiteral("loc-annex");
const QString kRice = QStringLiteral("item-rice");
const QString kJollof = QStringLiteral("item-jollof");
const QString kCola = QStringLiteral("item-cola");
const QString kSoup = QStringLiteral("svc-soup");
// The fake service files its collection under this path, and the open and close endpoints are made
// by appending to it, so the trailing slash has to stay.
const QString kBatchesPath = QStringLiteral("/api/restaurant/menu-batches/");

// A restaurant in the advanced menu mode with its kitchen (the default
// location) and an annex: rice (raw, 1 Kg at the kitchen, 5 Kg at the
// annex), Jollof (a dish cooked from 0.5 Kg of rice a plate, 5 plates in two
// batches), Coca-Cola (bought, 4 bottles) and Egusi Soup (not counted).
struct RestaurantSetup : ScreenFixture
{
    // Host of the forms and sheets, and the widget whose toasts the tests read. As a member of the
    // derived struct it is destroyed before the ScreenFixture base, so its child widgets go while
    // the database and providers they use still exist.
    QWidget window;

    // Rows are stored first, then the user signs in and start() runs. Tests that store further
    // rows for a screen or picker to list call data->refreshAll() afterwards. The defaults give an
    // owner in the advanced mode; `permissions` matters for other roles.
    explicit RestaurantSetup(bool advanced = true, UserRole role = UserRole::owner, QStringList permissions = {})
    {
        Business b;
        b.id = f.bizId;
        b.name = QStringLiteral("Mama Put");
        b.type = QStringLiteral("restaurant");
        b.modules = {QStringLiteral("inventory")};
        b.ownerUserId = f.ownerId;
        // This switch decides whether the screen has a Kitchen tab and whether a recipe dish
        // offers "cook" or "restock"; menuRowsOfferCookRestockAndRemove checks both settings.
        b.stockFieldConfig.insert(QStringLiteral("restaurantAdvanced"), advanced);
        b.createdAt = at("2025-01-02T09:30:00.000");
        b.updatedAt = b.createdAt;
        f.db->saveBusiness(b);
        stockrows::addLocation(f, kKitchen, true);
        stockrows::addLocation(f, kAnnex);

        InventoryItem rice = stockrows::item(f.bizId, kRice, QStringLiteral("Rice"), 1000);
        rice.unit = QStringLiteral("Kg");
        // Being a raw material keeps rice off the menu rows and out of the combo picker, while
        // recipes can still use it.
        rice.isRawMaterial = true;
        f.db->upsertInventoryItem(rice);
        // The 1 and 5 Kg split lets the same order fail at one place and pass at the other: 3
        // plates need 2 whole Kg, which the kitchen lacks and the annex has, although 6 Kg are in
        // stock altogether.
        f.db->addBatch(stockrows::batch(QStringLiteral("b-rice-k"), kRice, 1, kKitchen, nullptr, 1000.0));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-rice-a"), kRice, 5, kAnnex, nullptr, 1000.0));

        InventoryItem jollof = stockrows::item(f.bizId, kJollof, QStringLiteral("Jollof"), 600);
        jollof.unit = QStringLiteral("Plate");
        jollof.category = QStringLiteral("Menu");
        jollof.sellingPrice = 2000;
        f.db->upsertInventoryItem(jollof);
        InventoryBatch first = stockrows::batch(QStringLiteral("b-jollof-1"), kJollof, 2, kKitchen, nullptr, 600.0);
        // renameKeepsBatches expects the form to show this number for Jollof, whose stock is
        // spread over two batches.
        first.batchNo = QStringLiteral("J-1");
        f.db->addBatch(first);
        f.db->addBatch(stockrows::batch(QStringLiteral("b-jollof-2"), kJollof, 3, kAnnex, nullptr, 600.0));
        DishRecipe recipe;
        recipe.id = QStringLiteral("recipe-jollof");
        recipe.bizId = f.bizId;
        recipe.finishedItemId = kJollof;
        recipe.finishedItemName = QStringLiteral("Jollof");
        // Half a Kg a plate makes the plate count decide whether rounding is tested: 2 plates take
        // exactly 1 Kg, while 3 plates need 1.5 Kg and take 2.
        recipe.lines = {{kRice, QStringLiteral("Rice"), 0.5, QStringLiteral("Kg")}};
        recipe.createdAt = at("2025-01-02T09:30:00.000");
        recipe.updatedAt = recipe.createdAt;
        f.db->upsertDishRecipe(recipe);

        InventoryItem cola = stockrows::item(f.bizId, kCola, QStringLiteral("Coca-Cola"), 300);
        cola.unit = QStringLiteral("Bottle");
        cola.category = QStringLiteral("Menu");
        cola.sellingPrice = 500;
        f.db->upsertInventoryItem(cola);
        f.db->addBatch(stockrows::batch(QStringLiteral("b-cola"), kCola, 4, kKitchen, nullptr, 300.0));

        // A service has no stock rows, so it offers neither cooking nor restocking. Its category
        // doubles as its unit: the form shows "Bowl" for this one, and a new pot dish saved with
        // the unit "Piece" gets that as its category.
        Service soup;
        soup.id = kSoup;
        soup.bizId = f.bizId;
        soup.name = QStringLiteral("Egusi Soup");
        soup.category = QStringLiteral("Bowl");
        soup.price = 2500;
        soup.createdAt = at("2025-01-02T09:30:00.000");
        f.db->upsertService(soup);

        // Signing in comes before start(), so the fixture starts with a user in place;
        // restaurantDemoRestores keeps the same order with setSession().
        signIn(role, permissions, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
        start();
        // shoot() returns a window to this same size after its pictures, so steps after a picture
        // meet the layout they started with.
        window.resize(1280, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // Reads the toasts of the host window. A screen shown as a window of its own has to be asked
    // for separately, as removingEntries does.
    QString toast() { return ToastHost::forWindow(&window)->currentMessage(); }
    // Toasts queue, each shown 3 s: waits until `message` is the one shown.
    bool toastShows(const QString &message)
    {
        // Ten seconds leave room for a message queued behind three others at 3 s each. The wait
        // ends as soon as the text matches, and callers print toast() on failure to show what was
        // there instead.
        return QTest::qWaitFor([&] { return toast() == message; }, 10000);
    }

    // QCoro tasks start at once, so calling this without awaiting it opens the sheet and returns
    // while the coroutine waits for it to close. The flag is written through a plain pointer, so
    // the caller's `done` must outlive the coroutine; tests wait for it before they return.
    static QCoro::Task<> run(QCoro::Task<> task, bool *done)
    {
        // The task is taken by value and moved into the await, which keeps it alive in this
        // coroutine's frame after the caller's temporary is gone.
        co_await std::move(task);
        *done = true;
    }

    // Runs the event loop until a visible T stands somewhere under the window. With several
    // visible, the last one findChildren() lists is returned. After the default timeout of 5 s the
    // result is null, so callers check it before use.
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

    // Builds the menu rows afresh from the providers' current values, so it can be polled for a
    // change. An unknown id gives a default MenuRow, which shows up as a failed comparison in the
    // test rather than here.
    MenuRow rowOf(const QString &id)
    {
        for (const MenuRow &row : menurules::rows(data->servicesProvider().value(), data->inventoryProvider().value(), {}))
            if (row.id == id)
                return row;
        return {};
    }

    // An empty `row` opens the form for a new entry, a filled one for editing. `done` has to be
    // false beforehand: a test that opens a second form resets it, or the later wait would pass at
    // once on the first form's result.
    MenuItemForm *openForm(const std::optional<MenuRow> &row, bool *done)
    {
        run(restaurant::openMenuItemForm(&window, args(), row), done);
        return waitFor<MenuItemForm>();
    }

    // Reads the database directly, so a write is seen without waiting for the providers. The
    // optional is dereferenced unchecked: `id` must be a stored item.
    InventoryItem item(const QString &id) { return *f.db->getInventoryItemById(id); }

    // Sheets of one type are told apart by object name, which waitFor() can't do. On timeout the
    // last lookup's result is returned: null, or a sheet that exists but isn't visible.
    BottomSheet *sheetNamed(const QString &name)
    {
        BottomSheet *found = nullptr;
        (void)QTest::qWaitFor([&] {
            found = window.findChild<BottomSheet *>(name);
            return found && found->isVisible();
        });
        return found;
    }
};

// Object names can occur more than once under a root, hidden buttons included, so the first
// visible one is taken. Passing the form or sheet as `root` instead of the window narrows the
// search to it.
QAbstractButton *visibleButton(QWidget *root, const QString &name)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>(name)) {
        if (b->isVisible())
            return b;
    }
    return nullptr;
}

// QVERIFY2 returns from this helper only: a missing button marks the test as failed and prints its
// name, but the calling test function goes on to its next line.
void click(QWidget *root, const QString &name)
{
    QAbstractButton *b = visibleButton(root, name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces a field's text the way a user does, by selecting, deleting and pressing keys, so what
// the form does on typing also happens: "pepper soup" comes out as "Pepper Soup". An empty `text`
// just clears the field. Hidden fields don't count, so the section holding the field must be
// showing first.
void type(QWidget *root, const QString &name, const QString &text)
{
    QLineEdit *field = nullptr;
    for (QLineEdit *candidate : root->findChildren<QLineEdit *>(name)) {
        if (candidate->isVisible())
            field = candidate;
    }
    QVERIFY2(field, qPrintable(name));
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
}

// The caption over a field (the label whose buddy it is), "(none)" without.
QString captionOf(QWidget *root, const QString &field)
{
    // The null check on `widget` in the loop matters: a label without a buddy returns null, which
    // would otherwise match a field that was not found and give a wrong caption.
    auto *widget = root->findChild<QWidget *>(field);
    for (const QLabel *label : root->findChildren<QLabel *>(QStringLiteral("fieldLabel")))
        if (widget && label->buddy() == widget)
            return label->text();
    return QStringLiteral("(none)");
}

// Joins the texts with '|' so that contains() can look for part of one label, such as "(6 in
// stock)", without matching text that runs across two neighbouring labels.
QString visibleLabels(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    }
    return texts.join(QLatin1Char('|'));
}

// Gives each batch as "id:quantity", for example "b-jollof-1:2". Sorting makes two lists
// comparable whatever order the database returns, and a batch that was replaced, added or changed
// in quantity makes them differ.
QStringList batchIds(RestaurantSetup &s, const QString &itemId)
{
    QStringList ids;
    for (const InventoryBatch &b : s.f.db->getBatchesForItem(itemId))
        ids << b.id + QLatin1Char(':') + QString::number(b.qty);
    ids.sort();
    return ids;
}

// Pictures are taken at two sizes, so the window has to be put back and the event loop run
// briefly; otherwise the next click could meet a layout that is still moving.
void shoot(QWidget &window, const QString &name)
{
    shots::take(window, name, {QSize(1280, 800), QSize(1024, 700)}, 300);
    window.resize(1280, 800);
    QTest::qWait(50);
}

// Builds a menu batch as the service would list it, for Egusi Soup whatever the other arguments. A
// starting value of 0 makes the total equal to the cost added. Passing `valueLeft` also adds the
// closing time, but the status is given separately, so a closed batch needs both "closed" and a
// value.
QJsonObject menuBatch(const QString &id, int number, double cost, const QString &status,
                      std::optional<double> valueLeft = std::nullopt)
{
    QJsonObject batch{{"id", id},           {"item_id", kSoup},     {"item_name", "Egusi Soup"},
                      {"batch_no", number}, {"starting_value", 0},  {"cost_added", cost},
                      {"total_cost", cost}, {"status", status},     {"opened_at", "2025-03-01T10:00:00.000"}};
    if (valueLeft) {
        batch.insert("value_left", *valueLeft);
        batch.insert("closed_at", "2025-03-02T10:00:00.000");
    }
    return batch;
}

} // namespace

// Each test slot builds its own fixture and widgets on the stack, so the class has no fields and a
// slot can run alone. The fixture is declared before a screen that uses it, so the screen is
// destroyed first. A slot ending in _data supplies the rows for the slot of the same name, which
// runs once per row.
class TestMenuScreens : public QObject
{
    Q_OBJECT

private slots:
    // Applied once before the first test, since the pictures and the two pixel checks (the restock
    // date and the picker's "+ New") depend on the theme's colours.
    void initTestCase() { theme::apply(*qApp); }
    // Runs after each test and waits until no action is still running, so that work one test
    // started doesn't reach into the next.
    void cleanup() { QTRY_COMPARE(runningActions(), 0); }

    void menuRowsOfferCookRestockAndRemove_data()
    {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("owner");
        QTest::newRow("advanced, owner") << true << true;
        QTest::newRow("plain, owner") << false << true;
        // The cashier signs in with an empty permission list, so the `owner` column is at the same
        // time the expected answer for the "remove" action.
        QTest::newRow("advanced, cashier without removal") << true << false;
    }
    void menuRowsOfferCookRestockAndRemove()
    {
        QFETCH(bool, advanced);
        QFETCH(bool, owner);
        RestaurantSetup s(advanced, owner ? UserRole::owner : UserRole::cashier);
        RestaurantMenuScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QStringList names;
        for (const MenuRow &row : screen.shown())
            names << row.name;
        // Services and items together by name; raw materials never.
        QCOMPARE(names, QStringList({"Coca-Cola", "Egusi Soup", "Jollof"}));
        QCOMPARE(screen.tabs().contains(QStringLiteral("Kitchen")), advanced);
        CardList *list = screen.list();
        // Row numbers follow the name order checked above: 0 is Coca-Cola, 1 is Egusi Soup, 2 is
        // Jollof.
        const int jollof = 2;
        // An empty rectangle means the row doesn't offer the action. A recipe dish offers one of
        // the two, "cook" in the advanced mode and "restock" in the plain one.
        QCOMPARE(!list->actionRect(jollof, QStringLiteral("cook")).isEmpty(), advanced);
        QCOMPARE(!list->actionRect(jollof, QStringLiteral("restock")).isEmpty(), !advanced);
        // Cola is bought, so it can be restocked in both modes; the soup is not counted, so it
        // offers neither action.
        QVERIFY(!list->actionRect(0, QStringLiteral("restock")).isEmpty());
        QVERIFY(list->actionRect(1, QStringLiteral("restock")).isEmpty());
        QVERIFY(list->actionRect(1, QStringLiteral("cook")).isEmpty());
        for (int row = 0; row < 3; ++row)
            QCOMPARE(!list->actionRect(row, QStringLiteral("remove")).isEmpty(), owner);

        auto *search = screen.findChild<QLineEdit *>(QStringLiteral("menuSearch"));
        // Upper case shows that the search ignores case. The "x" typed next is appended, making
        // "SOUPx", which matches nothing and brings up the empty text.
        QTest::keyClicks(search, QStringLiteral("SOUP"));
        QCOMPARE(screen.shown().size(), 1);
        QTest::keyClicks(search, QStringLiteral("x"));
        QVERIFY(screen.shown().isEmpty());
        QVERIFY(visibleLabels(&screen).contains(QStringLiteral("No menu items yet")));
        search->clear();

        screen.selectTab(QStringLiteral("Orders"));
        QCOMPARE(screen.shownTab(), QStringLiteral("Orders"));
        // The button still exists while Orders is shown, so the check is on its visibility and not
        // on its presence.
        QVERIFY(!screen.findChild<QAbstractButton *>(QStringLiteral("menuAddButton"))->isVisible());
        // One data row takes the pictures, because the rows would all write under the same name.
        // The Kitchen tab is selected here because it exists in the advanced mode only.
        if (advanced && owner) {
            screen.selectTab(QStringLiteral("Menu"));
            shoot(screen, QStringLiteral("restaurant_menu"));
            screen.selectTab(QStringLiteral("Kitchen"));
            QCOMPARE(screen.shownTab(), QStringLiteral("Kitchen"));
        }
    }

    void removingEntries()
    {
        RestaurantSetup s;
        RestaurantMenuScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Starts the removal without waiting for it: nothing is removed until the confirm button,
        // which appears under the screen, is clicked.
        screen.removeRow(s.rowOf(kSoup));
        QTRY_VERIFY(visibleButton(&screen, QStringLiteral("confirmButton")));
        click(&screen, QStringLiteral("confirmButton"));
        QTRY_COMPARE(ToastHost::forWindow(&screen)->currentMessage(), QStringLiteral("\"Egusi Soup\" removed"));
        // Removal keeps the service's row and turns `active` off; the list then drops from three
        // entries to two. Index 0 is the soup, the one service stored.
        QCOMPARE(s.f.db->getServices(s.f.bizId).value(0).active, false);
        QTRY_COMPARE(screen.shown().size(), 2);
    }

    void formModes_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("countable");
        QTest::addColumn<bool>("recipe");
        QTest::addColumn<bool>("kindSwitch");
        QTest::addColumn<QString>("unit");
        // One row for each way the form opens: new, a service, a bought item and a recipe dish.
        // `row` is the entry's id, empty for a new one, and the other columns are what the form
        // should report. A dish with a recipe counts as countable too.
        QTest::newRow("new") << "" << "Add Menu Item" << false << false << true << "Piece";
        QTest::newRow("service") << kSoup << "Edit Menu Item" << false << false << false << "Bowl";
        QTest::newRow("bought item") << kCola << "Edit Menu Item" << true << false << false << "Bottle";
        QTest::newRow("recipe dish") << kJollof << "Edit Menu Item" << true << true << false << "Plate";
    }
    void formModes()
    {
        QFETCH(QString, row);
        QFETCH(QString, title);
        QFETCH(bool, countable);
        QFETCH(bool, recipe);
        QFETCH(bool, kindSwitch);
        QFETCH(QString, unit);
        RestaurantSetup s;
        bool done = false;
        MenuItemForm *form = s.openForm(row.isEmpty() ? std::nullopt : std::optional<MenuRow>(s.rowOf(row)), &done);
        QVERIFY(form);
        QVERIFY(visibleLabels(form).contains(title));
        QCOMPARE(form->isCountable(), countable);
        QCOMPARE(form->isRecipe(), recipe);
        QCOMPARE(form->unit(), unit);
        // The toggle shows for a new entry only. A recipe dish shows neither the toggle nor the
        // note checked next.
        QCOMPARE(form->findChild<SegmentToggle *>(QStringLiteral("menuKindToggle"))->isVisible(), kindSwitch);
        // A saved entry says why its kind stays.
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("menuKindFixed"))->isVisible(), !kindSwitch && !recipe);
        // The stored recipe has a single rice line, and its quantity must read "0.5" in the field,
        // without padding zeros.
        if (recipe) {
            auto *lines = form->findChild<IngredientLines *>(QStringLiteral("ingredientLines"));
            QCOMPARE(lines->count(), 1);
            QCOMPARE(lines->qtyField(0)->text(), QStringLiteral("0.5"));
        }
        if (row == kCola)
            QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("menuBatchNo"))->text(), QString());
        // A new entry has an empty `row`, so the title decides the picture's name.
        const QString name = title == u"Add Menu Item" ? QStringLiteral("new") : row;
        // The batch state is waited for so that the pictures show the form after loading.
        QTRY_COMPARE(form->batchState(), QStringLiteral("ready"));
        shoot(s.window, QStringLiteral("menu_item_form_") + name);
        // finish(false) closes the form directly, without saving and without the "Discard
        // changes?" question, so tests can use it whether or not something was typed.
        form->finish(false);
        QTRY_VERIFY(done);
    }

    // Keyboard: Tab from the price goes through the batch fields before the
    // save button, for a new dish and for a service's batch panel.
    void tabReachesBatchFieldsBeforeSave_data()
    {
        QTest::addColumn<QString>("row");
        // `stops` holds object names in the order Tab should reach them after the price. Its
        // length also ends the walk, so widgets after the save button don't matter.
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("new") << "" << QStringList{"newBatchCostField", "menuSaveButton"};
        QTest::newRow("service, no open batch")
            << kSoup << QStringList{"newBatchCostField", "startBatchButton", "menuSaveButton"};
    }
    void tabReachesBatchFieldsBeforeSave()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, stops);
        RestaurantSetup s;
        // The one batch is closed with 4,000 left, so the soup has no open batch and its panel
        // offers the fields for starting one.
        s.f.fake.setCollection(kBatchesPath, {menuBatch(QStringLiteral("mb-1"), 1, 15000, QStringLiteral("closed"),
                                                        4000)});
        bool done = false;
        MenuItemForm *form = s.openForm(row.isEmpty() ? std::nullopt : std::optional<MenuRow>(s.rowOf(row)), &done);
        QVERIFY(form);
        if (!row.isEmpty())
            QTRY_COMPARE(form->batchState(), QStringLiteral("ready"));
        auto *price = form->findChild<QLineEdit *>(QStringLiteral("menuPriceField"));
        // Follows the focus chain instead of pressing Tab, so the result doesn't depend on the
        // window being active. Widgets count when Tab could stop on them: visible, enabled,
        // accepting tab focus and inside the form. The walk ends when it is back at the price or
        // has enough names.
        const auto reached = [&] {
            QStringList out;
            for (QWidget *w = price->nextInFocusChain(); w != price && out.size() < stops.size();
                 w = w->nextInFocusChain()) {
                if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && form->isAncestorOf(w))
                    out << w->objectName();
            }
            return out;
        };
        // The batch panel's new fields show once the event loop has run
        // after they were laid out.
        QTRY_COMPARE(reached(), stops);
        form->finish(false);
        QTRY_VERIFY(done);
    }

    void formRefusals()
    {
        RestaurantSetup s;
        bool done = false;
        MenuItemForm *form = s.openForm(std::nullopt, &done);
        click(form, QStringLiteral("menuSaveButton"));
        QVERIFY2(s.toastShows(QStringLiteral("Enter the item name")), qPrintable(s.toast()));
        // The one service is the Egusi Soup of the setup, so the nameless entry was not stored.
        QCOMPARE(s.f.db->getServices(s.f.bizId).size(), 1);
        form->finish(false);
        QTRY_VERIFY(done);

        done = false;
        form = s.openForm(s.rowOf(kJollof), &done);
        // Removing the one line leaves the recipe empty. The name is changed as well, so the
        // checks below can show that the refusal stored neither the name nor the shortened recipe.
        form->findChild<IngredientLines *>(QStringLiteral("ingredientLines"))->removeAt(0);
        type(form, QStringLiteral("menuNameField"), QStringLiteral("Jollof Special"));
        click(form, QStringLiteral("menuSaveButton"));
        QVERIFY2(s.toastShows(QStringLiteral("Add at least one ingredient")), qPrintable(s.toast()));
        QCOMPARE(s.item(kJollof).name, QStringLiteral("Jollof"));
        QCOMPARE(s.f.db->getDishRecipeForItem(kJollof)->lines.size(), 1);
        // A refused save leaves the form open with what was typed, which is why it has to be
        // finished by hand.
        QVERIFY(form->isVisible());
        form->finish(false);
        QTRY_VERIFY(done);
    }

    void newEntriesOfEachKind()
    {
        RestaurantSetup s;
        // An empty batch list is set up front, so the open request checked below comes from this
        // save alone.
        s.f.fake.setCollection(kBatchesPath, {});
        bool done = false;
        MenuItemForm *form = s.openForm(std::nullopt, &done);
        type(form, QStringLiteral("menuNameField"), QStringLiteral("pepper soup"));
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("menuNameField"))->text(), QStringLiteral("Pepper Soup"));
        type(form, QStringLiteral("menuPriceField"), QStringLiteral("3000"));
        type(form, QStringLiteral("newBatchCostField"), QStringLiteral("0"));
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        QVERIFY2(s.toastShows(QStringLiteral("\"Pepper Soup\" added!")), qPrintable(s.toast()));
        // The new entry's id isn't known beforehand, so it is found by the name as the form
        // capitalised it.
        const QList<Service> services = s.f.db->getServices(s.f.bizId);
        const auto soup = std::find_if(services.cbegin(), services.cend(),
                                       [](const Service &x) { return x.name == u"Pepper Soup"; });
        QVERIFY(soup != services.cend());
        QCOMPARE(soup->category, QStringLiteral("Piece"));
        QCOMPARE(soup->price, 3000.0);
        // "0" opens a first batch costing nothing.
        const auto opened = s.f.fake.requestsTo(kBatchesPath + QStringLiteral("open/"), "POST");
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].jsonObject().value("cost_added").toDouble(), 0.0);
        // The first batch has to be opened for the id under which the service was stored, or it
        // would belong to no dish.
        QCOMPARE(opened[0].jsonObject().value("item_id").toString(), soup->id);

        done = false;
        form = s.openForm(std::nullopt, &done);
        // The kind is set before typing because type() finds visible fields only, and the quantity
        // and cost fields belong to the countable kind.
        form->setKind(QStringLiteral("Countable"));
        type(form, QStringLiteral("menuNameField"), QStringLiteral("Meat Pie"));
        type(form, QStringLiteral("menuQtyField"), QStringLiteral("10"));
        type(form, QStringLiteral("menuBatchCostField"), QStringLiteral("2500"));
        // The form takes the cost of the whole batch and divides it: 2500 over 10 pieces is 250
        // each, the value later expected as the stored batch's cost price.
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("menuUnitCostLine"))->text(),
                 QStringLiteral("Unit cost: ₦250.00"));
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        const auto pie = s.f.db->findItemByName(s.f.bizId, QStringLiteral("Meat Pie"));
        QVERIFY(pie);
        QCOMPARE(pie->qty, 10);
        QCOMPARE(pie->category, QStringLiteral("Menu"));
        QCOMPARE(s.f.db->getBatchesForItem(pie->id).value(0).costPrice, std::optional<double>(250));
        // Still the one request from the soup: a countable dish keeps its stock in inventory
        // batches and opens no menu batch.
        QCOMPARE(s.f.fake.requestsTo(kBatchesPath + QStringLiteral("open/"), "POST").size(), 1);
    }

    // Saving a counted entry without touching its stock fields keeps its
    // batches where they are; a changed quantity replaces them by one.
    void renameKeepsBatches()
    {
        RestaurantSetup s(false);
        // A counted dish without a recipe.
        AppDatabaseTestAccess(*s.f.db).exec(QStringLiteral("DELETE FROM dish_recipes"));
        // Holds "b-jollof-1:2" and "b-jollof-2:3"; the same list after the rename means that
        // neither batch was replaced or changed.
        const QStringList before = batchIds(s, kJollof);
        QCOMPARE(before.size(), 2);
        bool done = false;
        MenuItemForm *form = s.openForm(s.rowOf(kJollof), &done);
        QVERIFY(!form->isRecipe());
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("menuBatchNo"))->text(), QStringLiteral("J-1"));
        // Filled fields keep saying what they hold.
        QCOMPARE(captionOf(form, QStringLiteral("menuNameField")), QStringLiteral("Item Name"));
        QCOMPARE(captionOf(form, QStringLiteral("menuBatchNo")), QStringLiteral("Batch No (optional)"));
        type(form, QStringLiteral("menuNameField"), QStringLiteral("Jollof Rice"));
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        QVERIFY2(s.toastShows(QStringLiteral("\"Jollof Rice\" updated!")), qPrintable(s.toast()));
        QCOMPARE(batchIds(s, kJollof), before);
        QCOMPARE(s.item(kJollof).qty, 5);
        QCOMPARE(s.item(kJollof).name, QStringLiteral("Jollof Rice"));
        // The total of 5 alone would also hold if the stock had been moved to one place; 3 plates
        // still at the annex show it was not.
        QCOMPARE(s.f.db->availableQtyAtLocation(kJollof, kAnnex), 3);

        done = false;
        // The row is read again because the first save changed the name. The quantity is then
        // raised from 5 to 9, which leaves one batch in place of the two.
        form = s.openForm(s.rowOf(kJollof), &done);
        type(form, QStringLiteral("menuQtyField"), QStringLiteral("9"));
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        QCOMPARE(s.f.db->getBatchesForItem(kJollof).size(), 1);
        QCOMPARE(s.item(kJollof).qty, 9);
        // The item is kept as one entry of its kind.
        QCOMPARE(s.f.db->getServices(s.f.bizId).size(), 1);
    }

    // The form with something typed in it (an ingredient added, a "Cook
    // now" typed) asks "Discard changes?" before Escape or a click outside
    // throws it away; opened and left alone it closes at once, also an
    // existing dish whose recipe and stock were read when it opened.
    void aChangedFormAsksBeforeItCloses_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("change"); // none, ingredient, cookNow
        QTest::addColumn<QString>("how");    // escape, outside
        QTest::newRow("an existing dish, untouched, Escape") << true << "none" << "escape";
        QTest::newRow("a new dish, untouched, a click outside") << false << "none" << "outside";
        QTest::newRow("an ingredient added, Escape") << true << "ingredient" << "escape";
        QTest::newRow("Cook now typed, a click outside") << true << "cookNow" << "outside";
    }
    void aChangedFormAsksBeforeItCloses()
    {
        QFETCH(bool, existing);
        QFETCH(QString, change);
        QFETCH(QString, how);
        RestaurantSetup s;
        bool done = false;
        MenuItemForm *form = s.openForm(existing ? std::optional<MenuRow>(s.rowOf(kJollof)) : std::nullopt, &done);
        QVERIFY(form);
        if (existing)
            QTRY_VERIFY(form->isRecipe());
        // The change is made once the recipe and the batch state are in, so it is made to a loaded
        // form and not while its fields are still being filled.
        QTRY_COMPARE(form->batchState(), QStringLiteral("ready"));
        if (change == QLatin1String("ingredient"))
            form->findChild<IngredientLines *>()->add(s.item(kCola), 2);
        else if (change == QLatin1String("cookNow"))
            type(form, QStringLiteral("cookNowField"), QStringLiteral("3"));
        // Escape goes to whichever widget has the focus, as a real key press would. The click is
        // sent to the form widget itself, at the middle near the top edge, where it counts as
        // outside the form's content.
        if (how == QLatin1String("escape"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(s.window.width() / 2, 5));
        if (change == QLatin1String("none")) {
            QTRY_VERIFY(done);
            // Being closed is not enough for an untouched form: no question may have been put up
            // either.
            QVERIFY(!s.window.findChild<ConfirmDialog *>());
            return;
        }
        ConfirmDialog *ask = s.waitFor<ConfirmDialog>();
        QVERIFY(ask);
        QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Discard changes?"));
        shots::take(s.window, QStringLiteral("menu_form_discard_") + change);
        // While the question is up the form must still be there, since the user may choose to keep
        // editing.
        QVERIFY(!done && form->isVisible());
        QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        // Nothing was stored.
        QCOMPARE(s.item(kJollof).qty, 5);
        // In the "Cook now" case 3 plates had been typed, so a production batch here would mean
        // that discarding had cooked them.
        QCOMPARE(s.f.db->getProductionBatches(s.f.bizId).size(), 0);
    }

    void recipeDishSavedWithoutCookingKeepsItsStock()
    {
        RestaurantSetup s;
        bool done = false;
        // "Cook now" is left alone here, so the save may change the price but must not touch the 5
        // plates or their two batches.
        MenuItemForm *form = s.openForm(s.rowOf(kJollof), &done);
        QTRY_VERIFY(form->isRecipe());
        type(form, QStringLiteral("menuPriceField"), QStringLiteral("2200"));
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        const InventoryItem saved = s.item(kJollof);
        QCOMPARE(saved.sellingPrice, 2200.0);
        QCOMPARE(saved.qty, 5);
        QCOMPARE(batchIds(s, kJollof).size(), 2);
        // rowOf() reads the providers, which may follow the database a moment later, so this check
        // is retried while the ones above are not.
        QTRY_COMPARE(s.rowOf(kJollof).qty, 5);
    }

    void recipeSaveCooksOrChangesNothing()
    {
        RestaurantSetup s;
        // The selected location decides where the rice is taken from and where the cooked plates
        // go. The kitchen, with 1 Kg, makes the first save fail.
        s.data->selectedLocationProvider().set(kKitchen);
        bool done = false;
        MenuItemForm *form = s.openForm(s.rowOf(kJollof), &done);
        QTRY_VERIFY(form->isRecipe());
        // Each of the two fields under the recipe has a label of its own.
        for (const auto &[field, caption] : {std::pair{"cookNowField", "Cook now"},
                                             std::pair{"laborCostField", "Labor/other cost"}}) {
            QWidget *input = form->findChild<QWidget *>(QLatin1String(field));
            QVERIFY(input);
            const QList<QLabel *> labels = form->findChildren<QLabel *>();
            const auto labelled = std::find_if(labels.cbegin(), labels.cend(),
                                               [input](QLabel *label) { return label->buddy() == input; });
            QVERIFY2(labelled != labels.cend(), field);
            QCOMPARE((*labelled)->text(), QLatin1String(caption));
            QVERIFY((*labelled)->isVisible());
        }
        type(form, QStringLiteral("menuNameField"), QStringLiteral("Jollof Deluxe"));
        // 3 plates need 1.5 Kg, taken as 2; the kitchen holds 1.
        type(form, QStringLiteral("cookNowField"), QStringLiteral("3"));
        click(form, QStringLiteral("menuSaveButton"));
        QVERIFY2(s.toastShows(QStringLiteral("Not enough Rice — need 2, only 1 in stock")),
                 qPrintable(s.toast()));
        QVERIFY(form->isVisible());
        // The new name was typed before the failed save, so the old one in the database shows that
        // saving and cooking succeed or fail together.
        QCOMPARE(s.item(kJollof).name, QStringLiteral("Jollof"));
        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, kKitchen), 1);
        QCOMPARE(s.f.db->getProductionBatches(s.f.bizId).size(), 0);

        // The form keeps the typed name and the 3 plates, so changing the location and clicking
        // again is enough for the same save to pass.
        s.data->selectedLocationProvider().set(kAnnex);
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        QCOMPARE(s.item(kJollof).name, QStringLiteral("Jollof Deluxe"));
        // At the annex 5 Kg of rice less 2 leaves 3, and 3 plates plus the 3 cooked make 6. With
        // the 2 plates at the kitchen the dish has 8.
        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, kAnnex), 3);
        QCOMPARE(s.f.db->availableQtyAtLocation(kJollof, kAnnex), 6);
        QCOMPARE(s.item(kJollof).qty, 8);
        // The note takes the new name, and its "Menu" prefix tells this cooking from that of the
        // cook sheet, which writes "Cooked".
        QCOMPARE(s.f.db->getProductionBatches(s.f.bizId).value(0).note, QStringLiteral("Menu — Jollof Deluxe"));
    }

    void cookSheet_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("portions");
        QTest::addColumn<QString>("toast");
        // The first two rows are refusals and the last one cooks. At the kitchen 3 portions need 2
        // whole Kg of the 1 there; at the annex 2 portions need 1 Kg of 5.
        QTest::newRow("kitchen short") << kKitchen << "3" << "Not enough Rice — need 2, only 1 in stock";
        QTest::newRow("no portions") << kKitchen << "0" << "Enter how many you're cooking";
        QTest::newRow("annex") << kAnnex << "2" << "2 × Jollof added to stock!";
    }
    void cookSheet()
    {
        QFETCH(QString, location);
        QFETCH(QString, portions);
        QFETCH(QString, toast);
        RestaurantSetup s;
        s.data->selectedLocationProvider().set(location);
        bool done = false;
        s.run(restaurant::openCookSheet(&s.window, *s.data, *s.f.db->getDishRecipeForItem(kJollof), s.item(kJollof)),
              &done);
        BottomSheet *sheet = s.sheetNamed(QStringLiteral("cookSheet"));
        QVERIFY(sheet);
        type(sheet, QStringLiteral("cookPortions"), portions);
        // Every location's rice counts on the sheet: 6 in stock.
        QTRY_VERIFY(visibleLabels(sheet).contains(QStringLiteral("(6 in stock)")));
        if (portions == u"3") {
            // The sheet shows the exact need, 3 × 0.5 = 1.5, while the refusal speaks of 2, the
            // whole units that would be taken.
            QTRY_VERIFY(visibleLabels(sheet).contains(QStringLiteral("1.5 Kgs")));
            shoot(s.window, QStringLiteral("cook_sheet"));
        }
        click(sheet, QStringLiteral("cookNowButton"));
        QVERIFY2(s.toastShows(toast), qPrintable(s.toast()));
        // The expected toast also tells whether the row should cook, which saves a column. A row
        // added with another success text would need this line changed.
        const bool cooked = toast.endsWith(QStringLiteral("added to stock!"));
        if (cooked)
            QTRY_VERIFY(done);
        QCOMPARE(done, cooked);
        QCOMPARE(s.f.db->getProductionBatches(s.f.bizId).size(), cooked ? 1 : 0);
        // Two portions raise Jollof from 5 to 7 and take 1 Kg of rice, from 6 to 5; passing no
        // location adds up the stock of all of them. After a refusal both numbers stay.
        QCOMPARE(s.item(kJollof).qty, cooked ? 7 : 5);
        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, std::nullopt), cooked ? 5 : 6);
        if (cooked)
            QCOMPARE(s.f.db->getProductionBatches(s.f.bizId).value(0).note, QStringLiteral("Cooked — Jollof"));
        else
            sheet->finish(false);
        // A refused sheet stays open and was finished just above; a successful one closed by
        // itself.
        QTRY_VERIFY(done);
    }

    void cookStopsAtAnIngredientNoLongerStocked()
    {
        RestaurantSetup s;
        DishRecipe recipe = *s.f.db->getDishRecipeForItem(kJollof);
        // The extra line is added to a copy of the recipe handed to the sheet, not to the stored
        // one, and names an id that no inventory item has.
        recipe.lines << DishRecipeLine{QStringLiteral("gone"), QStringLiteral("Pepper"), 1, QStringLiteral("Kg")};
        bool done = false;
        s.run(restaurant::openCookSheet(&s.window, *s.data, recipe, s.item(kJollof)), &done);
        BottomSheet *sheet = s.sheetNamed(QStringLiteral("cookSheet"));
        click(sheet, QStringLiteral("cookNowButton"));
        const QString missing =
            QStringLiteral("\"Pepper\" is no longer in your Raw Materials — edit this dish's recipe first.");
        QVERIFY2(s.toastShows(missing), qPrintable(s.toast()));
        // Rice comes before the missing pepper in the recipe, so an untouched 6 Kg shows that
        // nothing is taken before the ingredients have been checked.
        QCOMPARE(s.f.db->availableQtyAtLocation(kRice, std::nullopt), 6);
        sheet->finish(false);
        QTRY_VERIFY(done);
    }

    void restockAddsABatchAtTheDefaultLocation()
    {
        RestaurantSetup s(false);
        // The annex is selected on purpose: the delivery must still land at the kitchen, the
        // default location, where the 10 bottles are counted below.
        s.data->selectedLocationProvider().set(kAnnex);
        bool done = false;
        s.run(restaurant::openRestockMenuItem(&s.window, *s.data, s.item(kCola)), &done);
        BottomSheet *sheet = s.sheetNamed(QStringLiteral("restockMenuSheet"));
        QVERIFY(sheet);
        QVERIFY(visibleLabels(sheet).contains(QStringLiteral("Currently 4 Bottles in stock")));
        shoot(s.window, QStringLiteral("restock_menu_item"));
        // The date reads as a field, white like the batch number beside it.
        auto *date = sheet->findChild<QPushButton *>(QStringLiteral("restockMenuDate"));
        QVERIFY(date);
        const QImage face = date->grab().toImage();
        QCOMPARE(face.pixelColor(face.width() - 12, face.height() / 2), QColor(Qt::white));
        // Clicked with no quantity entered, to get the refusal; the sheet stays open for the
        // proper entry that follows.
        click(sheet, QStringLiteral("restockMenuAdd"));
        QVERIFY2(s.toastShows(QStringLiteral("Enter how many you received")), qPrintable(s.toast()));
        QCOMPARE(captionOf(sheet, QStringLiteral("restockMenuCost")), QStringLiteral("Cost per Bottle (optional)"));
        type(sheet, QStringLiteral("restockMenuQty"), QStringLiteral("6"));
        // Leaves the cost empty, which the caption calls optional.
        type(sheet, QStringLiteral("restockMenuCost"), QString());
        click(sheet, QStringLiteral("restockMenuAdd"));
        QTRY_VERIFY(done);
        QVERIFY2(s.toastShows(QStringLiteral("6 Bottles added to \"Coca-Cola\"!")), qPrintable(s.toast()));
        QCOMPARE(s.item(kCola).qty, 10);
        QCOMPARE(s.f.db->availableQtyAtLocation(kCola, kKitchen), 10);
        // Counts batches that have no cost at all; a stored cost of 0 would not count. The seeded
        // batch has 300, so the one found is the new delivery, whose blank cost was not turned
        // into a number.
        int withoutCost = 0;
        for (const InventoryBatch &b : s.f.db->getBatchesForItem(kCola))
            withoutCost += b.costPrice ? 0 : 1;
        QCOMPARE(withoutCost, 1);
    }

    void combosTabShowsAvailability()
    {
        RestaurantSetup s;
        Combo combo;
        combo.id = QStringLiteral("combo-1");
        combo.bizId = s.f.bizId;
        combo.name = QStringLiteral("Classic Jumbo");
        combo.price = 4500;
        combo.components = {{kJollof, QStringLiteral("Jollof"), 1, QStringLiteral("Plate")},
                            {kCola, QStringLiteral("Coca-Cola"), 2, QStringLiteral("Bottle")}};
        combo.createdAt = at("2025-01-02T09:30:00.000");
        s.f.db->upsertCombo(combo);
        // The second combo is a copy that differs in being inactive and having no components,
        // which covers the "Hidden" pill and the empty text in one card.
        Combo hidden = combo;
        hidden.id = QStringLiteral("combo-2");
        hidden.name = QStringLiteral("Party Pack");
        hidden.active = false;
        hidden.components.clear();
        s.f.db->upsertCombo(hidden);
        // The combos were stored after the fixture started, so the providers are refreshed before
        // the screen is built.
        s.data->refreshAll();

        RestaurantMenuScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.selectTab(QStringLiteral("Combos"));
        CombosTab *tab = screen.combos();
        QTRY_COMPARE(tab->shown().size(), 2);
        // Two bottles a combo and four in stock: two combos.
        QCOMPARE(tab->available(QStringLiteral("combo-1")), 2);
        // A combo without components counts as none available, not as unlimited.
        QCOMPARE(tab->available(QStringLiteral("combo-2")), 0);
        // Asks the delegate for the card's content, so texts are compared without reading pixels.
        // The active combo is at row 0 and the hidden one at row 1.
        const CardContent card = tab->list()->cardDelegate()->contentOf(tab->list()->model()->index(0, 0));
        QCOMPARE(card.side.value(1).text, QStringLiteral("2 available"));
        QCOMPARE(card.side.value(0).text, QStringLiteral("₦4,500"));
        QCOMPARE(card.lines.value(1).text, QStringLiteral("Jollof + Coca-Cola"));
        const CardContent hiddenCard = tab->list()->cardDelegate()->contentOf(tab->list()->model()->index(1, 0));
        QCOMPARE(hiddenCard.pill->text, QStringLiteral("Hidden"));
        QCOMPARE(hiddenCard.lines.value(1).text, QStringLiteral("No components yet"));
        shoot(screen, QStringLiteral("restaurant_combos"));

        // Stock taken elsewhere shows on the tab after the refresh.
        s.f.db->deductFefo(kCola, 3, QStringLiteral("sold"), QStringLiteral("test"));
        s.data->refreshAll();
        // One of the four bottles is left and a combo needs two, so the count drops from 2 to 0
        // although Jollof is still there.
        QTRY_COMPARE(tab->available(QStringLiteral("combo-1")), 0);
    }

    void comboFormSavesAndRefuses()
    {
        RestaurantSetup s;
        bool done = false;
        s.run(restaurant::openComboForm(&s.window, *s.data, std::nullopt), &done);
        auto *form = s.waitFor<ComboFormSheet>();
        QVERIFY(form);
        // The refusals come in a fixed order, the name first and then the components, so each is
        // met by filling in what the one before asked for.
        click(form, QStringLiteral("comboSaveButton"));
        QVERIFY2(s.toastShows(QStringLiteral("Enter the combo's name")), qPrintable(s.toast()));
        type(form, QStringLiteral("comboNameField"), QStringLiteral("Rice & Drink"));
        QCOMPARE(captionOf(form, QStringLiteral("comboNameField")), QStringLiteral("Combo Name"));
        QCOMPARE(captionOf(form, QStringLiteral("comboPriceField")), QStringLiteral("Combo Price"));
        click(form, QStringLiteral("comboSaveButton"));
        QVERIFY2(s.toastShows(QStringLiteral("Add at least one component")), qPrintable(s.toast()));
        click(form, QStringLiteral("addComponentButton"));
        BottomSheet *picker = s.sheetNamed(QStringLiteral("ingredientPicker"));
        QVERIFY(picker);
        // Raw materials are never offered.
        QVERIFY(!picker->findChild<QWidget *>(QStringLiteral("pick_") + kRice));
        QTest::mouseClick(picker->findChild<QWidget *>(QStringLiteral("pick_") + kCola), Qt::LeftButton);
        QTRY_COMPARE(form->lines()->count(), 1);
        // The new line's widgets have to be visible before type() can find its quantity field.
        QTRY_VERIFY(visibleButton(form, QStringLiteral("menuLineRemove")));
        // Not a number on purpose: the save goes through and stores the quantity as 0, just as the
        // price that was never typed is stored as 0.
        type(form, QStringLiteral("menuLineQty"), QStringLiteral("1.2.3"));
        shoot(s.window, QStringLiteral("combo_form"));
        click(form, QStringLiteral("comboSaveButton"));
        QTRY_VERIFY(done);
        QVERIFY2(s.toastShows(QStringLiteral("\"Rice & Drink\" added!")), qPrintable(s.toast()));
        const Combo saved = s.f.db->getCombos(s.f.bizId).value(0);
        QCOMPARE(saved.price, 0.0);
        QCOMPARE(saved.components.value(0).qty, 0.0);
        QCOMPARE(saved.components.value(0).itemId, kCola);
    }

    // Edit Combo's quantity boxes stand one under the other, whatever the
    // units after them.
    void componentQuantitiesLineUp()
    {
        RestaurantSetup s;
        Combo opened;
        opened.id = QStringLiteral("combo-1");
        opened.bizId = s.f.bizId;
        opened.name = QStringLiteral("Classic Jumbo");
        opened.price = 4500;
        // Units of different length, Bottle, Plate and Kg, would push the boxes apart if their
        // position depended on the text after them.
        opened.components = {{kCola, QStringLiteral("Coca-Cola"), 2, QStringLiteral("Bottle")},
                             {kJollof, QStringLiteral("Jollof Rice"), 1, QStringLiteral("Plate")},
                             {kRice, QStringLiteral("Rice"), 0.5, QStringLiteral("Kg")}};
        opened.createdAt = at("2025-01-02T09:30:00.000");
        s.f.db->upsertCombo(opened);
        s.data->refreshAll();
        bool done = false;
        s.run(restaurant::openComboForm(&s.window, *s.data, opened), &done);
        auto *form = s.waitFor<ComboFormSheet>();
        QVERIFY(form);
        QTRY_COMPARE(form->lines()->count(), 3);
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700)}) {
            s.window.resize(size);
            // Resizing takes effect through events, so the window's size, the last line's box and
            // the pending layout events are waited for before positions are read.
            QTRY_COMPARE(s.window.size(), size);
            QTRY_VERIFY(form->lines()->qtyField(2)->isVisible());
            QCoreApplication::processEvents();
            QList<int> lefts;
            QStringList units;
            for (int i = 0; i < 3; ++i) {
                // Each box is measured in the window's coordinates, because a position relative to
                // its own parent could be equal even when the rows don't line up.
                lefts << form->lines()->qtyField(i)->mapTo(&s.window, QPoint(0, 0)).x();
                units << form->lines()->itemAt(i).unit;
            }
            // On failure the message gives the units and the three left edges, which shows the row
            // that is out of line.
            QVERIFY2(lefts.at(0) == lefts.at(1) && lefts.at(1) == lefts.at(2),
                     qPrintable(units.join(QLatin1Char(' ')) + QStringLiteral(": ")
                                + QString::number(lefts.at(0)) + QLatin1Char(' ') + QString::number(lefts.at(1))
                                + QLatin1Char(' ') + QString::number(lefts.at(2))));
            shots::save(s.window, QStringLiteral("combo_form_lines_%1x%2").arg(size.width()).arg(size.height()));
        }
        form->finish(false);
        QTRY_VERIFY(done);
    }

    // The component picker works from the keyboard: it opens on its first
    // row, Down moves to the next, Return picks it.
    void componentPickedFromTheKeyboard()
    {
        RestaurantSetup s;
        // The picker's focus is checked and keys are sent to the focused widget, so the window is
        // made active first.
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        bool done = false;
        s.run(restaurant::openComboForm(&s.window, *s.data, std::nullopt), &done);
        auto *form = s.waitFor<ComboFormSheet>();
        QVERIFY(form);
        click(form, QStringLiteral("addComponentButton"));
        BottomSheet *picker = s.sheetNamed(QStringLiteral("ingredientPicker"));
        QVERIFY(picker);
        QTRY_VERIFY(s.window.focusWidget());
        // The first row is Coca-Cola, so the focused row is already a pickable one and Down moves
        // on to Jollof.
        QCOMPARE(s.window.focusWidget()->objectName(), QStringLiteral("pick_") + kCola);
        QTest::keyClick(s.window.focusWidget(), Qt::Key_Down);
        QTRY_COMPARE(s.window.focusWidget()->objectName(), QStringLiteral("pick_") + kJollof);
        QTest::keyClick(s.window.focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(form->lines()->count(), 1);
        // Jollof and not Coca-Cola shows that Return took the row with the focus, not simply the
        // first one.
        QCOMPARE(form->lines()->itemAt(0).id, kJollof);
        form->finish(false);
        QTRY_VERIFY(done);
    }

    // The ingredient picker's "+ New" is drawn as the form's own
    // "+ Add Ingredient" link (it was a dark box of the default button).
    void ingredientPickerNewIsALink()
    {
        RestaurantSetup s;
        // Gives the picker a raw material that Jollof's recipe doesn't use yet; its row appearing
        // below also tells that the list has been filled.
        InventoryItem oil = stockrows::item(s.f.bizId, QStringLiteral("item-oil"), QStringLiteral("Oil"), 800);
        oil.isRawMaterial = true;
        s.f.db->upsertInventoryItem(oil);
        s.data->refreshAll();
        bool done = false;
        MenuItemForm *form = s.openForm(s.rowOf(kJollof), &done);
        QVERIFY(form);
        click(form, QStringLiteral("addIngredientButton"));
        BottomSheet *picker = s.sheetNamed(QStringLiteral("ingredientPicker"));
        QVERIFY(picker);
        QTRY_VERIFY(picker->findChild<QWidget *>(QStringLiteral("pick_item-oil")));
        auto *added = picker->findChild<QPushButton *>(QStringLiteral("pickerNew"));
        QVERIFY(added);
        QTRY_VERIFY(added->isVisible());
        // The picture is cut out of the window rather than taken of the button alone, so it
        // includes whatever shows behind a button that has no fill.
        const QImage drawn = s.window.grab(QRect(added->mapTo(&s.window, QPoint(0, 0)), added->size())).toImage();
        const QColor edge = drawn.pixelColor(2, drawn.height() / 2);
        // Lightness runs from 0 to 255. A point 2 pixels in from the left edge must be above 200,
        // which a dark button face would fail.
        QVERIFY2(edge.lightness() > 200, qPrintable(edge.name()));
        shoot(s.window, QStringLiteral("menu_ingredient_picker"));
        // The picker lies over the form, so it is closed first, and the form after it.
        picker->finish(false);
        QTRY_VERIFY(!picker->isOpen());
        form->finish(false);
        QTRY_VERIFY(done);
    }

    // The form opened on Egusi Soup. Meanwhile its cost and colour changed
    // and it was taken off the menu: saving its name and price keeps them,
    // and the dish stays off the menu.
    void aPotDishSavesOverTheStoredService()
    {
        RestaurantSetup s;
        bool done = false;
        MenuItemForm *form = s.openForm(s.rowOf(kSoup), &done);
        QVERIFY(form);
        // Reads the soup from the database at each call, so the same lambda serves for the change
        // made meanwhile and for the check after the save.
        const auto storedSoup = [&s] {
            for (const Service &service : s.f.db->getServices(s.f.bizId))
                if (service.id == kSoup)
                    return service;
            return Service{};
        };
        // The change starts from the stored service so that it differs only in fields the test
        // sets. The form was opened earlier and still holds the old values.
        Service meanwhile = storedSoup();
        meanwhile.costPrice = 800;
        meanwhile.color = QStringLiteral("#123456");
        meanwhile.emoji = QStringLiteral("🥣");
        s.f.db->upsertService(meanwhile);
        s.f.db->setServiceActive(kSoup, false);

        type(form, QStringLiteral("menuNameField"), QStringLiteral("Egusi Special"));
        type(form, QStringLiteral("menuPriceField"), QStringLiteral("2800"));
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        const Service saved = storedSoup();
        QCOMPARE(saved.name, QStringLiteral("Egusi Special"));
        QCOMPARE(saved.price, 2800.0);
        // The unit was not touched in the form, so the category it is stored in must stay "Bowl".
        QCOMPARE(saved.category, QStringLiteral("Bowl"));
        QCOMPARE(saved.costPrice, 800.0);
        QCOMPARE(saved.color, QStringLiteral("#123456"));
        QCOMPARE(saved.emoji, QStringLiteral("🥣"));
        QVERIFY(!saved.active);
    }

    // Another computer renames the dish and takes it off the menu while this
    // form is open; this form sets only the price: the dish keeps the new
    // name and stays off the menu.
    void aDishRepricedKeepsWhatAnotherComputerChanged()
    {
        RestaurantSetup s;
        bool done = false;
        MenuItemForm *form = s.openForm(s.rowOf(kSoup), &done);
        QVERIFY(form);
        Service meanwhile;
        for (const Service &service : s.f.db->getServices(s.f.bizId))
            if (service.id == kSoup)
                meanwhile = service;
        meanwhile.name = QStringLiteral("Goat Pepper Soup");
        meanwhile.active = false;
        // Written straight into the table and marked as synced, so the row looks like one received
        // from the service and not like a change this computer has yet to send.
        s.f.sql().insertOrReplace(QStringLiteral("services"), changedRow(meanwhile.toJson(), {{"synced", 1}}));

        type(form, QStringLiteral("menuPriceField"), QStringLiteral("3200"));
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        Service saved;
        for (const Service &service : s.f.db->getServices(s.f.bizId))
            if (service.id == kSoup)
                saved = service;
        // Only the price was typed. The form still holds the old name, so the new name surviving
        // shows that untouched fields are not written back.
        QCOMPARE(saved.price, 3200.0);
        QCOMPARE(saved.name, QStringLiteral("Goat Pepper Soup"));
        QVERIFY(!saved.active);
    }

    // Another computer added onions to Jollof's recipe while this form was
    // open, and this computer has not pulled since; this form changes the
    // rice. The save reads the recipe from the service first and writes its
    // change over it: the onions stay, at the service and here.
    void aRecipeSavedKeepsAnIngredientAddedElsewhere()
    {
        RestaurantSetup s;
        // The recipe stored by the setup has to reach the fake service first, because the test
        // takes it from there and extends it.
        QVERIFY(s.f.waitForBackground());
        bool done = false;
        MenuItemForm *form = s.openForm(s.rowOf(kJollof), &done);
        QVERIFY(form);
        const QString path = QStringLiteral("/api/restaurant/dish-recipes/");
        QJsonObject there = s.f.fake.collection(path).value(0);
        QCOMPARE(there.value(QStringLiteral("id")).toString(), QStringLiteral("recipe-jollof"));
        QJsonArray lines = there.value(QStringLiteral("lines")).toArray();
        lines.append(QJsonObject{{"item_id", "item-onions"}, {"name", "Onions"}, {"qty", 0.2}, {"unit", "Kg"}});
        there.insert(QStringLiteral("lines"), lines);
        // Later than the setup's recipe of 2 January, so the service's version is the newer one.
        // This computer's database is left without the onions.
        there.insert(QStringLiteral("updated_at"), QStringLiteral("2025-01-03T10:00:00.000"));
        s.f.fake.addToCollection(path, there);

        // The form was opened before the onions were added and shows the rice line alone, so this
        // goes into the rice quantity.
        type(form, QStringLiteral("menuLineQty"), QStringLiteral("0.75"));
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        QVERIFY(s.f.waitForBackground());
        // Reduces the recipe's lines to quantity by item id, so that neither the order of the
        // lines nor their names and units affect the comparison.
        const auto quantities = [](const QJsonArray &list) {
            QMap<QString, double> byItem;
            for (const QJsonValue &line : list)
                byItem.insert(line[QStringLiteral("item_id")].toString(), line[QStringLiteral("qty")].toDouble());
            return byItem;
        };
        // Rice has this form's 0.75 and the onions the other computer's 0.2; the same result is
        // expected at the service and in the local database.
        const QMap<QString, double> expected{{kRice, 0.75}, {QStringLiteral("item-onions"), 0.2}};
        QCOMPARE(quantities(s.f.fake.collection(path).value(0).value(QStringLiteral("lines")).toArray()), expected);
        QCOMPARE(quantities(s.f.db->getDishRecipeForItem(kJollof)->toJson().value(QStringLiteral("lines")).toArray()),
                 expected);
    }

    // The combo form writes the fields it changed over the combo as stored:
    // what it does not show (when the combo was made) and what it left alone
    // (a price another computer set meanwhile) stay as stored.
    void comboFormSavesOverTheStoredCombo()
    {
        RestaurantSetup s;
        Combo opened;
        opened.id = QStringLiteral("combo-1");
        opened.bizId = s.f.bizId;
        opened.name = QStringLiteral("Classic Jumbo");
        opened.price = 4500;
        opened.components = {{kCola, QStringLiteral("Coca-Cola"), 2, QStringLiteral("Bottle")}};
        opened.createdAt = at("2025-01-02T09:30:00.000");
        s.f.db->upsertCombo(opened);
        bool done = false;
        // The form is handed `opened` itself, so it goes on holding the price 4500 after the
        // stored one becomes 5000.
        s.run(restaurant::openComboForm(&s.window, *s.data, opened), &done);
        auto *form = s.waitFor<ComboFormSheet>();
        QVERIFY(form);
        Combo meanwhile = opened;
        meanwhile.createdAt = at("2025-01-01T07:00:00.000");
        meanwhile.price = 5000;
        s.f.db->upsertCombo(meanwhile);

        // The name is the one field typed in, so it is the one value that should differ from the
        // combo stored meanwhile.
        type(form, QStringLiteral("comboNameField"), QStringLiteral("Jumbo Deal"));
        click(form, QStringLiteral("comboSaveButton"));
        QTRY_VERIFY(done);
        const Combo saved = s.f.db->getCombos(s.f.bizId).value(0);
        QCOMPARE(saved.name, QStringLiteral("Jumbo Deal"));
        QCOMPARE(saved.price, 5000.0); // set meanwhile; the form left it alone
        QCOMPARE(saved.createdAt, meanwhile.createdAt);
        QCOMPARE(saved.components.size(), 1);
    }

    void failingComboDeleteShowsAnError()
    {
        RestaurantSetup s;
        Combo combo;
        combo.id = QStringLiteral("combo-1");
        combo.bizId = s.f.bizId;
        combo.name = QStringLiteral("Classic Jumbo");
        combo.createdAt = at("2025-01-02T09:30:00.000");
        s.f.db->upsertCombo(combo);
        s.data->refreshAll();
        // The tab is placed in the host window, so its confirmation and its toast can be found
        // through s.window.
        CombosTab tab(*s.data, true, &s.window);
        tab.resize(800, 600);
        tab.show();
        QTRY_COMPARE(tab.shown().size(), 1);
        AppDatabaseTestAccess(*s.f.db).exec(QStringLiteral("ALTER TABLE combos RENAME TO combos_away"));
        tab.remove(combo);
        QTRY_VERIFY(visibleButton(&s.window, QStringLiteral("confirmButton")));
        click(&s.window, QStringLiteral("confirmButton"));
        QVERIFY2(s.toastShows(QStringLiteral("Failed.")), qPrintable(s.toast()));
        // The table gets its name back before it is read, so the combo counted next is the one the
        // failed delete left behind.
        AppDatabaseTestAccess(*s.f.db).exec(QStringLiteral("ALTER TABLE combos_away RENAME TO combos"));
        QCOMPARE(s.f.db->getCombos(s.f.bizId).size(), 1);
    }

    void batchPanelOpensAndClosesOnTheService()
    {
        RestaurantSetup s;
        s.f.fake.setCollection(kBatchesPath, {menuBatch(QStringLiteral("mb-2"), 2, 18000, QStringLiteral("open")),
                                              menuBatch(QStringLiteral("mb-1"), 1, 15000, QStringLiteral("closed"),
                                                        2000)});
        // The handler changes the stored list as the real closing would, so that loading the list
        // again shows batch 2 closed with 5,000 left. Its reply holds just an "ok".
        s.f.fake.setHandler("POST", kBatchesPath + QStringLiteral("{id}/close/"), [&s](const FakeService::Request &) {
            s.f.fake.setCollection(kBatchesPath, {menuBatch(QStringLiteral("mb-2"), 2, 18000, QStringLiteral("closed"),
                                                            5000),
                                                  menuBatch(QStringLiteral("mb-1"), 1, 15000, QStringLiteral("closed"),
                                                            2000)});
            return FakeService::Reply{200, QJsonObject{{"ok", true}}};
        });
        // The new batch takes its cost from the request, so the number the form sends ends up in
        // the list it reads back.
        s.f.fake.setHandler("POST", kBatchesPath + QStringLiteral("open/"), [&s](const FakeService::Request &r) {
            s.f.fake.addToCollection(kBatchesPath, menuBatch(QStringLiteral("mb-3"), 3,
                                                             r.jsonObject().value("cost_added").toDouble(),
                                                             QStringLiteral("open")));
            return FakeService::Reply{200, QJsonObject{{"ok", true}}};
        });
        bool done = false;
        MenuItemForm *form = s.openForm(s.rowOf(kSoup), &done);
        QTRY_COMPARE(form->batchState(), QStringLiteral("ready"));
        QCOMPARE(form->batchHistory().size(), 2);
        QTRY_VERIFY(visibleLabels(form).contains(QStringLiteral("Batch #2 — open")));
        QVERIFY(visibleLabels(form).contains(QStringLiteral("Total cost so far: ₦18,000")));
        shoot(s.window, QStringLiteral("menu_item_form_batch_open"));

        click(form, QStringLiteral("closeBatchButton"));
        BottomSheet *dialog = s.sheetNamed(QStringLiteral("closeMenuBatchSheet"));
        QVERIFY(dialog);
        type(dialog, QStringLiteral("valueLeftField"), QStringLiteral("5000"));
        click(dialog, QStringLiteral("closeBatchConfirm"));
        // What was used is the batch's total less what is left: 18,000 − 5,000 = 13,000. The 5,000
        // then becomes the starting value offered for the next batch.
        QVERIFY2(s.toastShows(QStringLiteral("Batch closed — ₦13,000 used")), qPrintable(s.toast()));
        QCOMPARE(s.f.fake.requestsTo(kBatchesPath + QStringLiteral("mb-2/close/"), "POST")
                     .value(0)
                     .jsonObject()
                     .value("value_left")
                     .toDouble(),
                 5000.0);
        QTRY_VERIFY(visibleLabels(form).contains(QStringLiteral("Last batch closed — starting value for the next one: "
                                                                "₦5,000")));

        // Called directly with the cost field still empty, to get the refusal; the real start
        // below goes through the button.
        form->openNewBatch();
        QVERIFY2(s.toastShows(QStringLiteral("Enter a valid batch cost")), qPrintable(s.toast()));
        type(form, QStringLiteral("newBatchCostField"), QStringLiteral("12000"));
        click(form, QStringLiteral("startBatchButton"));
        QVERIFY2(s.toastShows(QStringLiteral("Batch started")), qPrintable(s.toast()));
        QTRY_VERIFY(visibleLabels(form).contains(QStringLiteral("Batch #3 — open")));
        form->finish(false);
        QTRY_VERIFY(done);
    }

    // The development service's restaurant demo arrives whole and opens on
    // the menu in the advanced mode, with what a restaurant uses: the pot
    // dishes on every sale screen (services), its combos, and the
    // production area with the market that supplies it.
    void restaurantDemoRestores()
    {
        // The plain fixture is used because the business, its items and its recipes are to come
        // from the restore, not from RestaurantSetup.
        ScreenFixture s;
        seedDemoRestaurantBusiness(s.f.fake, s.f.ownerId);
        const Business business = Business::fromJson(s.f.fake.business());
        AppUser owner;
        owner.id = s.f.ownerId;
        owner.bizId = s.f.bizId;
        owner.name = QStringLiteral("Demo Owner");
        owner.phone = StoreFixture::ownerPhone;
        owner.pin = StoreFixture::ownerPin;
        owner.role = UserRole::owner;
        owner.createdAt = DateTime::fromLocal(2025, 1, 2, 9, 0);
        // An empty list is the expected result of the restore; the counts below then check that
        // recipes and combos arrived.
        QCOMPARE(waitTask(s.f.db->restoreFromCloud(business, owner, false)), QStringList());
        QCOMPARE(s.f.db->getDishRecipes(s.f.bizId).size(), 2);
        QCOMPARE(s.f.db->getCombos(s.f.bizId).size(), 2);
        // The session is set once the restore has stored the owner, and before start(), so the
        // screen opens for that user.
        s.f.db->setSession(owner.id);
        s.start();
        RestaurantMenuScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QStringList names;
        for (const MenuRow &row : screen.shown())
            names << row.name + QLatin1Char('=') + QString::number(row.qty);
        // Each entry reads "name=quantity". The two soups are services without stock and therefore
        // show 0, in one name order with the counted items.
        QCOMPARE(names, QStringList({"Coca-Cola 50cl=48", "Dodo (Fried Plantain)=20", "Egusi Soup=0",
                                     "Eva Water 75cl=60", "Fried Chicken=10", "Jollof Rice=8", "Pepper Soup=0"}));
        const std::optional<Business> stored = s.f.db->getBusiness();
        QVERIFY(stored);
        QCOMPARE(CounterSaleCart::tabs(stored, s.f.db->getCombos(s.f.bizId)),
                 QStringList({CounterSaleCart::tabProducts, CounterSaleCart::tabServices, CounterSaleCart::tabCombos}));
        QStringList potDishes;
        for (const Service &dish : s.f.db->getServices(s.f.bizId))
            potDishes << dish.name;
        potDishes.sort();
        QCOMPARE(potDishes, QStringList({"Egusi Soup", "Pepper Soup"}));
        MenuInputs menu;
        menu.user = owner;
        menu.hasBusiness = true;
        menu.modules = stored->modules;
        QStringList routes;
        for (const MenuEntry &entry : menuEntries(menu))
            routes << entry.route;
        // Checks that these routes are among the menu's entries, not that they are the whole menu,
        // so other entries may be added without changing this list.
        for (const char *route : {"/production", "/accounts", "/reports", "/stock-table", "/returns", "/sales-book"})
            QVERIFY2(routes.contains(QLatin1String(route)), route);
        QCOMPARE(s.f.db->getSuppliers(s.f.bizId).size(), 1);
        // Today's day is open with the portioned dishes counted in, so
        // closing it counts what they sold.
        QStringList dayLines;
        for (const DayLine &line : s.f.db->getDayLines(s.f.bizId, dayrules::todayKey()))
            dayLines << line.itemName + QLatin1Char('=') + QString::number(line.openedQty);
        // The opened quantities equal the stock in the rows above. The bought drinks and the soups
        // have no line, as the day counts in the portioned dishes only.
        QCOMPARE(dayLines, QStringList({"Dodo (Fried Plantain)=20", "Fried Chicken=10", "Jollof Rice=8"}));
        QVERIFY(screen.hasRecipe(QStringLiteral("demo-r-item-5")));
        QVERIFY(screen.hasRecipe(QStringLiteral("demo-r-item-6")));
        QCOMPARE(screen.tabs(), QStringList({"Menu", "Combos", "Kitchen", "Orders"}));
        shoot(screen, QStringLiteral("restaurant_menu_demo"));
    }

    void batchPanelShowsAFailedLoad()
    {
        RestaurantSetup s;
        // GET requests for the batches are answered with 503 until clearScripts() is called, so
        // the panel's first load fails.
        s.f.fake.scriptReply(kBatchesPath, {.status = 503}, -1, "GET");
        bool done = false;
        MenuItemForm *form = s.openForm(s.rowOf(kSoup), &done);
        QTRY_COMPARE(form->batchState(), QStringLiteral("failed"));
        // The label may not exist yet when the first try runs, so it is looked up again each time
        // and tested for null before its visibility is asked.
        QTRY_VERIFY(form->findChild<QLabel *>(QStringLiteral("menuBatchFailed"))
                        && form->findChild<QLabel *>(QStringLiteral("menuBatchFailed"))->isVisible());
        QVERIFY(form->isVisible());
        // The rest of the form still saves.
        type(form, QStringLiteral("menuPriceField"), QStringLiteral("2700"));
        // The service recovers after the price was typed, so the retry reloads the batches while
        // the form holds an unsaved change; the 2700 checked at the end shows that the change
        // survived.
        s.f.fake.clearScripts();
        s.f.fake.setCollection(kBatchesPath, {});
        click(form, QStringLiteral("menuBatchRetry"));
        QTRY_COMPARE(form->batchState(), QStringLiteral("ready"));
        QTRY_VERIFY(visibleLabels(form).contains(QStringLiteral("No batch tracked yet for this item.")));
        click(form, QStringLiteral("menuSaveButton"));
        QTRY_VERIFY(done);
        QCOMPARE(s.f.db->getServices(s.f.bizId).value(0).price, 2700.0);
        // Still one service: the save updated the soup and did not add a second entry.
        QCOMPARE(s.f.db->getServices(s.f.bizId).size(), 1);
    }
};

// Supplies a main() with a QApplication, which the widgets need. The generated .moc is included
// below because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestMenuScreens)
#include "tst_menu_screens.moc"
