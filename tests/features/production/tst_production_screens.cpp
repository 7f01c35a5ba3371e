/*
 * Drives the production screens and their sheets the way a user does, with typing, clicks and
 * keys, and checks the results in the database as well as on screen. ProducerSetup builds a
 * producer with known stock, signs a user in and records the toasts of its window. Sheets and
 * pages are coroutines: the helpers start them and let them run while the test carries on, so most
 * steps wait for a widget, a toast or runningActions() to reach 0. That last wait matters before a
 * new tap, because one made during a running action is dropped. Quantities and costs follow from
 * 10 Kg of flour at 250 and 2 Kg of sugar at 50.
 */
#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/app_button.h"
#include "core/widgets/card_list.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/segment_toggle.h"
#include "core/widgets/tovra_toast.h"
#include "features/checkout/checkout_fields.h"
#include "features/production/produce_sheets.h"
#include "features/production/production_history.h"
#include "features/production/production_pages.h"
#include "features/production/production_screen.h"
#include "features/production/raw_materials_screen.h"
#include "features/production/suppliers_screen.h"
#include "features/screens.h"
#include "shared/models/finance.h"
#include "shared/models/location.h"
#include "shared/models/production_batch.h"
#include "support/discard_question.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The words a button shows: an ampersand of the label must not turn into a
// keyboard mnemonic that swallows it.
QString productionButtonShows(QWidget *within, const QString &name)
{
    // "&&" in a label is drawn as one ampersand, so that text comes back as the user reads it. A
    // label that still holds a mnemonic comes back with a prefix, which makes the caller's
    // comparison fail and print the reason. A button that is not found gives an empty string.
    auto *button = within->findChild<QAbstractButton *>(name);
    if (!button)
        return QString();
    if (!QKeySequence::mnemonic(button->text()).isEmpty())
        return QStringLiteral("(mnemonic) ") + button->text();
    return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Fixed ids let a test read the stored row of an item directly, whatever the screen shows.
const QString kFlour = QStringLiteral("item-flour");
const QString kSugar = QStringLiteral("item-sugar");
const QString kChips = QStringLiteral("item-chips");
const QString kShop = QStringLiteral("loc-shop");

// Sets no quantity: the stock comes from the batches added in ProducerSetup.
InventoryItem rawMaterial(const QString &bizId, const QString &id, const QString &name, double cost)
{
    InventoryItem m = stockrows::item(bizId, id, name, cost);
    m.unit = QStringLiteral("Kg");
    m.category = QStringLiteral("Raw Material");
    m.isRawMaterial = true;
    m.sellingPrice = 0;
    return m;
}

// A producer with a shop, flour (10 Kg at ₦250) and sugar (2 Kg at ₦50),
// and Plantain Chips to make; a supplier; the user of `role`.
struct ProducerSetup : ScreenFixture
{
    // Parent of the sheets and pages under test. Dialogs and toasts are looked for in this window,
    // so a screen a test creates itself must be placed inside it.
    QWidget window;
    // Messages in the order shown, kept after the toast itself has gone. Clear it before checking
    // a message that may already have been shown earlier in the same test.
    QStringList toasts;

    // The business, shop, items, batches and supplier are written first, then the user is signed
    // in, and start() comes last, so the data layer begins with everything in place.
    explicit ProducerSetup(UserRole role = UserRole::owner, const QStringList &permissions = {})
    {
        saveBusiness(QStringLiteral("producer"), {QStringLiteral("inventory"), QStringLiteral("production")}, f.ownerId,
                     at("2025-01-02T09:30:00.000"));
        stockrows::addLocation(f, kShop, true);
        f.db->upsertInventoryItem(rawMaterial(f.bizId, kFlour, QStringLiteral("Flour"), 250));
        f.db->upsertInventoryItem(rawMaterial(f.bizId, kSugar, QStringLiteral("Sugar"), 50));
        // Plantain Chips gets a selling price and no batch, so its stock stays at 0 until a run's
        // output is recorded.
        InventoryItem chips = stockrows::item(f.bizId, kChips, QStringLiteral("Plantain Chips"), 0);
        chips.sellingPrice = 500;
        f.db->upsertInventoryItem(chips);
        f.db->addBatch(stockrows::batch(QStringLiteral("b-flour"), kFlour, 10, kShop, nullptr, 250.0));
        f.db->addBatch(stockrows::batch(QStringLiteral("b-sugar"), kSugar, 2, kShop, nullptr, 50.0));
        Supplier mill;
        mill.id = QStringLiteral("sup-mill");
        mill.bizId = f.bizId;
        mill.name = QStringLiteral("Kano Mills");
        mill.items = QStringLiteral("Flour, sugar");
        mill.phone = QStringLiteral("08031112222");
        mill.createdAt = at("2025-01-02T09:30:00.000");
        f.db->upsertSupplier(mill);
        signIn(role, permissions, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
        start();
        window.resize(1280, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // Connected at the end of the setup, so only messages from the test itself are recorded.
        QObject::connect(ToastHost::forWindow(&window), &ToastHost::shown, &window,
                         [this](const QString &message) { toasts << message; });
    }


    // The sheets' answers reach their callers before the window goes.
    ~ProducerSetup() { (void)QTest::qWaitFor([] { return runningActions() == 0; }, 5000); }

    // Reads the database and not a screen's list. The item must exist, since the result is used
    // without a check.
    int stockOf(const QString &item) { return f.db->getInventoryItemById(item)->qty; }

    // Polls for up to a second, running the event loop, and returns null if no visible widget of
    // the type turns up. An empty name matches any. A sheet that is closing may still be visible,
    // so callers that expect a new one repeat the call until isOpen() holds as well.
    template<typename T>
    T *waitFor(const QString &name = {})
    {
        T *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // The loop does not stop at the first match, so with several visible candidates
                // the last one in the child order is returned.
                for (T *candidate : window.findChildren<T *>(name)) {
                    if (candidate->isVisible())
                        found = candidate;
                }
                return found != nullptr;
            },
            1000);
        return found;
    }

    // Compares whole messages and succeeds at once when the message was recorded earlier, so it
    // shows that something was said, not when. The wait of up to 10 seconds leaves time for work
    // done in the background.
    bool toastSaid(const QString &message)
    {
        return QTest::qWaitFor([&] { return toasts.contains(message); }, 10000);
    }
};

// Starts a page and lets it run. The task is moved into this coroutine, which keeps it alive, and
// a QCoro coroutine goes on running after the Task it returned has been dropped, so the test can
// use the page meanwhile.
QCoro::Task<> runPage(QCoro::Task<> task)
{
    co_await std::move(task);
}

// The same for sheets that answer with a value, when the test checks the effect in the store and
// has no use for the answer.
template<typename T>
QCoro::Task<> runAnswer(QCoro::Task<T> task)
{
    (void)co_await std::move(task);
}

// The material a receive sheet answers with, once it has closed; held
// apart from the test's frame, which a failing check may leave first.
struct Received
{
    // Empty until the sheet closes, and also empty when it is closed without saving; `done` tells
    // the two apart.
    std::optional<InventoryItem> item;
    bool done = false;
};

// The shared pointer is taken by value, so the coroutine holds its own share until it ends, even
// if the test has returned by then. The item is stored before `done` is set, so whoever waits for
// `done` finds the answer in place.
QCoro::Task<> keepReceived(QCoro::Task<std::optional<InventoryItem>> task, std::shared_ptr<Received> into)
{
    into->item = co_await std::move(task);
    into->done = true;
}

// Hidden buttons of the same name are passed over. The text is compared only from its start, and
// an empty text accepts the first visible button.
QAbstractButton *visibleButton(QWidget *root, const QString &name, const QString &text = {})
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>(name)) {
        if (b->isVisible() && (text.isEmpty() || b->text().startsWith(text)))
            return b;
    }
    return nullptr;
}

// Waits for the button, so it can follow directly on a step that opens a sheet. When it never
// appears, the macro records the failure and returns from this helper only, so the calling test
// runs on to its next check.
void click(QWidget *root, const QString &name, const QString &text = {})
{
    QAbstractButton *b = nullptr;
    QTRY_VERIFY2((b = visibleButton(root, name, text)), qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the visible picker row `name` whose title reads `title`.
void pickRow(QWidget *root, const QString &name, const QString &title)
{
    // The rows of a picker share one object name, so the title tells them apart. The whole text of
    // a label must match.
    const auto find = [&]() -> RowTile * {
        for (RowTile *tile : root->findChildren<RowTile *>(name)) {
            if (!tile->isVisible())
                continue;
            for (QLabel *label : tile->findChildren<QLabel *>()) {
                if (label->text() == title)
                    return tile;
            }
        }
        return nullptr;
    };
    RowTile *tile = nullptr;
    // The search is repeated on each poll, because the picker may still be opening when this is
    // called.
    QTRY_VERIFY2((tile = find()), qPrintable(title));
    QTest::mouseClick(tile, Qt::LeftButton);
}

// Does not wait: the field must be visible already. The old text is cleared and the new one
// arrives as key presses, so the field's own input handling applies to it. An empty text just
// clears the field.
void type(QWidget *root, const QString &name, const QString &text)
{
    QLineEdit *field = nullptr;
    for (QLineEdit *candidate : root->findChildren<QLineEdit *>(name)) {
        if (candidate->isVisible())
            field = candidate;
    }
    QVERIFY2(field, qPrintable(name));
    field->clear();
    QTest::keyClicks(field, text);
}

// A tap while the last one's action still runs is dropped: the row is
// clicked once that has ended.
void clickRow(CardList *list, int row)
{
    QTRY_COMPARE(runningActions(), 0);
    QTRY_VERIFY(list->model()->rowCount() > row);
    // The rectangle is empty when the row is not laid out, and a click computed from it would land
    // on something else.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QVERIFY(!rect.isEmpty());
    // The click lands near the card's top left corner, 30 pixels in and 12 down. For a button on
    // the card use clickAction(), which asks the list where that button is.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 30, rect.top() + 12));
}

// Actions are found by their rectangle in the list, not as child widgets, so the click goes to the
// viewport. The rectangle stays empty until the card offers that action, hence the polling.
void clickAction(CardList *list, int row, const QString &action)
{
    QRect rect;
    QTRY_VERIFY2(!(rect = list->actionRect(row, action)).isEmpty(), qPrintable(action));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Asks the delegate for the card's content, so it needs no laid out list and works on a screen
// that was never shown.
bool hasAction(CardList *list, int row, const QString &action)
{
    const CardContent card = list->cardDelegate()->contentOf(list->model()->index(row, 0));
    for (const CardAction &a : card.actions) {
        if (a.name == action)
            return true;
    }
    return false;
}

// Waits for an open dialog in this window and presses one of its buttons. Dialogs that were
// answered but not yet deleted fail isOpen() and are passed over, which matters when a test
// answers two in a row.
void answerConfirm(QWidget &window, bool yes)
{
    ConfirmDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = [&]() -> ConfirmDialog * {
        for (ConfirmDialog *d : window.findChildren<ConfirmDialog *>()) {
            if (d->isOpen())
                return d;
        }
        return nullptr;
    }()));
    QTest::mouseClick(yes ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
}

// Matches the whole display text and returns -1 when no row has it.
int rowOf(CardList *list, const QString &text)
{
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (list->model()->index(row, 0).data().toString() == text)
            return row;
    }
    return -1;
}

} // namespace

class TestProductionScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        theme::apply(*qApp);
        registerAreaStyles();
        // Toasts go after 30 ms, so they do not slow the tests or cover the next step. The checks
        // do not suffer, as ProducerSetup records the message when it is shown.
        ToastHost::setDisplayTime(30ms);
    }

    // Runs after each test and each data row, and keeps an action left running from reaching into
    // the next one.
    void cleanup() { QTRY_COMPARE(runningActions(), 0); }

    // A picker's rows from the keyboard: the first row has the keys, Down
    // moves them row by row, and the row that has them shows it (drawn
    // differently from the same row without them) and is in view; Enter
    // picks that row.
    void pickerRowsShowWhichHasTheKeys()
    {
        QWidget window;
        window.resize(1024, 700);
        window.show();
        // Keyboard focus is only given within an active window, so the test waits for that before
        // it opens the picker.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QList<InventoryItem> materials;
        for (int i = 0; i < 12; ++i) {
            InventoryItem m;
            m.id = QStringLiteral("m%1").arg(i);
            m.name = QStringLiteral("Material %1").arg(i);
            m.qty = 5;
            m.unit = QStringLiteral("Kg");
            materials << m;
        }
        auto *picker = new MaterialPickerSheet(&window, materials);
        std::optional<bool> picked;
        // The lambda captures nothing and takes pointers as parameters. Parameters are copied into
        // the coroutine's frame, while captures would belong to the temporary lambda, which is
        // gone before open() answers.
        [](MaterialPickerSheet *sheet, std::optional<bool> *out) -> QCoro::Task<> {
            *out = co_await sheet->open();
        }(picker, &picked);
        const QList<RowTile *> rows = picker->findChildren<RowTile *>(QStringLiteral("materialChoice"));
        QCOMPARE(rows.size(), 12);
        QTRY_COMPARE(QApplication::focusWidget(), rows.at(0));
        for (int down = 1; down <= 9; ++down) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            RowTile *row = rows.at(down);
            QCOMPARE(QApplication::focusWidget(), row);
            // The same row is drawn with and without focus, so the only thing that can differ is
            // the focus mark. The focus is then put back with the Tab reason, since the next Down
            // has to start from this row.
            const QImage marked = row->grab().toImage();
            row->clearFocus();
            const QImage plain = row->grab().toImage();
            row->setFocus(Qt::TabFocusReason);
            QVERIFY2(marked != plain, qPrintable(QStringLiteral("row %1 shows the keys").arg(down)));
            // The visible region shrinks when a scroll area clips the row, so equal heights mean
            // that the row is fully in view.
            QVERIFY2(row->visibleRegion().boundingRect().height() == row->height(),
                     qPrintable(QStringLiteral("row %1 is in view").arg(down)));
        }
        shots::take(window, QStringLiteral("picker_row_focus"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(picked.has_value());
        // Nine presses of Down from "m0" lead to "m9".
        QCOMPARE(picker->chosen().value().id, QStringLiteral("m9"));
        delete picker;
    }

    // A new material, a delivery from a supplier, a save with no quantity and
    // a receipt that fails in the store.
    void receiveRawMaterial()
    {
        ProducerSetup s;
        runPage(production::openRawMaterials(&s.window, s.args()));
        auto *screen = s.waitFor<RawMaterialsScreen>();
        QVERIFY(screen);
        // Flour and Sugar. Plantain Chips is in the inventory too, but it is not a raw material.
        QCOMPARE(screen->shown().size(), 2);
        shots::take(s.window, QStringLiteral("production_raw_materials"));

        screen->findChild<QAction *>(QStringLiteral("receiveMaterialAction"))->trigger();
        auto *sheet = s.waitFor<ReceiveRawMaterialSheet>();
        QVERIFY(sheet);
        // The hints' examples are what this business takes in (a food maker).
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("materialName"))->placeholderText(),
                 QStringLiteral("Material name (e.g. Flour)"));
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("materialUnit"))->placeholderText(),
                 QStringLiteral("Unit (e.g. Kg, Bag, Litre)"));
        shots::take(s.window, QStringLiteral("production_receive_hints"));
        type(sheet, QStringLiteral("materialName"), QStringLiteral("Palm Oil"));
        type(sheet, QStringLiteral("materialUnit"), QStringLiteral("Litre"));
        // The quantity is still empty, so the save is refused. The sheet stays open with the name
        // and unit typed so far, and the steps below complete the same form.
        click(sheet, QStringLiteral("materialSave"));
        QVERIFY(s.toastSaid(QStringLiteral("Enter the quantity received")));
        type(sheet, QStringLiteral("materialQty"), QStringLiteral("20"));
        type(sheet, QStringLiteral("materialCost"), QStringLiteral("1200"));
        shots::take(s.window, QStringLiteral("production_receive_new"));
        click(sheet, QStringLiteral("materialSave"));
        QVERIFY(s.toastSaid(QStringLiteral("Raw material added!")));
        QTRY_COMPARE(screen->shown().size(), 3);
        // The list is sorted by name: Flour, Palm Oil, Sugar. The clicks on row 1 further down
        // depend on this.
        const InventoryItem oil = screen->shown().at(1);
        QCOMPARE(oil.name, QStringLiteral("Palm Oil"));
        QCOMPARE(oil.qty, 20);
        QCOMPARE(oil.costPrice, 1200.0);
        QVERIFY(oil.isRawMaterial);
        QCOMPARE(oil.category, QStringLiteral("Raw Material"));

        // A delivery from the supplier: stock, the weighted cost and its last order.
        auto *list = screen->findChild<CardList *>(QStringLiteral("rawMaterialList"));
        clickRow(list, 1);
        QTRY_VERIFY((sheet = s.waitFor<ReceiveRawMaterialSheet>()) && sheet->isOpen());
        // The name of a material already kept cannot be edited on this sheet.
        QVERIFY(!sheet->findChild<QLineEdit *>(QStringLiteral("materialName"))->isEnabled());
        auto *supplier = sheet->findChild<QComboBox *>(QStringLiteral("materialSupplier"));
        // The box holds the suppliers only, with no empty entry, so index 0 below is Kano Mills.
        QCOMPARE(supplier->count(), 1);
        type(sheet, QStringLiteral("materialQty"), QStringLiteral("10"));
        type(sheet, QStringLiteral("materialCost"), QStringLiteral("1500"));
        supplier->setCurrentIndex(0);
        click(sheet, QStringLiteral("materialSave"));
        QVERIFY(s.toastSaid(QStringLiteral("Stock received!")));
        QCOMPARE(s.stockOf(oil.id), 30);
        // Weighted by quantity: (20 × 1200 + 10 × 1500) / 30 = 1300.
        QCOMPARE(s.f.db->getInventoryItemById(oil.id)->costPrice, 1300.0);
        QVERIFY(s.f.db->getSuppliers(s.f.bizId).first().lastOrder.has_value());

        // No quantity: only the unit and alert change, and no stock is announced.
        clickRow(list, 1);
        QTRY_VERIFY((sheet = s.waitFor<ReceiveRawMaterialSheet>()) && sheet->isOpen());
        type(sheet, QStringLiteral("materialLowAlert"), QStringLiteral("8"));
        // "Stock received!" is still recorded from the delivery above and would spoil the check
        // that it is not said this time.
        s.toasts.clear();
        click(sheet, QStringLiteral("materialSave"));
        QVERIFY(s.toastSaid(QStringLiteral("\"Palm Oil\" updated")));
        QVERIFY(!s.toasts.contains(QStringLiteral("Stock received!")));
        QCOMPARE(s.stockOf(oil.id), 30);
        QCOMPARE(s.f.db->getInventoryItemById(oil.id)->lowAlert, 8);

        // A store that fails: "Failed.", and the sheet stays open.
        clickRow(list, 1);
        QTRY_VERIFY((sheet = s.waitFor<ReceiveRawMaterialSheet>()) && sheet->isOpen());
        type(sheet, QStringLiteral("materialQty"), QStringLiteral("5"));
        // Without the batches table the receipt cannot be stored. Nothing puts the table back, so
        // this has to be the last case of the test.
        s.f.sql().exec(QStringLiteral("DROP TABLE inventory_batches"));
        click(sheet, QStringLiteral("materialSave"));
        QVERIFY(s.toastSaid(QStringLiteral("Failed.")));
        QVERIFY(sheet->isOpen());
        // Closes the sheet so that its coroutine ends; otherwise the fixture's destructor would
        // wait out its five seconds.
        sheet->finish(false);
    }

    // The sheet opened with the row's copy of Flour (10 Kg at 250). A
    // delivery (10 at 350) and the supplier's new number reach the store
    // while it is open: saving the alert alone keeps the quantity and cost
    // (and audits no cost change), and the next delivery from the supplier
    // keeps its number.
    void aMaterialSavesOverWhatChangedMeanwhile()
    {
        ProducerSetup s;
        // The sheet a tap on Flour's row opens, with the row's copy.
        const InventoryItem opened = *s.f.db->getInventoryItemById(kFlour);
        runAnswer(production::openReceiveRawMaterial(&s.window, *s.data, opened));
        ReceiveRawMaterialSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = s.waitFor<ReceiveRawMaterialSheet>()) && sheet->isOpen());
        QCOMPARE(sheet->findChild<QComboBox *>(QStringLiteral("materialSupplier"))->count(), 1);

        // Written straight to the store, behind the open sheet. Flour now stands at 20 Kg and (10
        // × 250 + 10 × 350) / 20 = 300, while the sheet still holds the copy with 10 Kg at 250.
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-flour-2"), kFlour, 10, kShop, nullptr, 350.0));

        type(sheet, QStringLiteral("materialLowAlert"), QStringLiteral("8"));
        click(sheet, QStringLiteral("materialSave"));
        QVERIFY(s.toastSaid(QStringLiteral("\"Flour\" updated")));
        std::optional<InventoryItem> flour = s.f.db->getInventoryItemById(kFlour);
        QCOMPARE(flour->qty, 20);
        QCOMPARE(flour->costPrice, 300.0);
        QCOMPARE(flour->lowAlert, 8);
        // Writing the sheet's old 250 over the stored 300 would leave such an entry.
        QCOMPARE(s.f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE detail LIKE '%Cost:%'")).toInt(),
                 0);

        runAnswer(production::openReceiveRawMaterial(&s.window, *s.data, *s.f.db->getInventoryItemById(kFlour)));
        QTRY_VERIFY((sheet = s.waitFor<ReceiveRawMaterialSheet>()) && sheet->isOpen());
        // The supplier changes after the sheet has opened. The save then has to put its last order
        // on the supplier as stored now; writing back an earlier copy would restore the old
        // number.
        Supplier mill = s.f.db->getSuppliers(s.f.bizId).first();
        mill.phone = QStringLiteral("08039998888");
        s.f.db->upsertSupplier(mill);
        type(sheet, QStringLiteral("materialQty"), QStringLiteral("5"));
        sheet->findChild<QComboBox *>(QStringLiteral("materialSupplier"))->setCurrentIndex(0);
        click(sheet, QStringLiteral("materialSave"));
        QVERIFY(s.toastSaid(QStringLiteral("Stock received!")));
        // The 20 Kg from before plus the 5 received.
        QCOMPARE(s.stockOf(kFlour), 25);
        const Supplier ordered = s.f.db->getSuppliers(s.f.bizId).first();
        QVERIFY(ordered.lastOrder.has_value());
        QCOMPARE(ordered.phone, std::optional<QString>(QStringLiteral("08039998888")));
    }

    // A new material named as one already kept (Flour, 10 Kg at 250) asks
    // first: its delivery goes to that material (recipes and runs use it),
    // or a separate one is made, or nothing is written.
    void aNameInUseOffersTheMaterial_data()
    {
        // `answer` is the object name of the dialog's button, and `flours` is how many items carry
        // the name afterwards. The stock and cost columns describe the original Flour, not the
        // separate one.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("flours");
        QTest::addColumn<int>("flourStock");
        QTest::addColumn<double>("flourCost");
        QTest::addColumn<QString>("toast"); // empty: the sheet stays open

        // Adding 5 at 80 to the stored 10 at 250 gives 15 Kg worth 2500 + 400 = 2900. In the other
        // two cases the original keeps its 10 Kg at 250.
        QTest::newRow("add to existing") << "existingAdd" << 1 << 15 << 2900.0 / 15 << "Stock received!";
        QTest::newRow("create separate") << "existingSeparate" << 2 << 10 << 250.0 << "Raw material added!";
        QTest::newRow("cancel") << "existingCancel" << 1 << 10 << 250.0 << "";
    }

    void aNameInUseOffersTheMaterial()
    {
        QFETCH(QString, answer);
        QFETCH(int, flours);
        QFETCH(int, flourStock);
        QFETCH(double, flourCost);
        QFETCH(QString, toast);
        ProducerSetup s;
        const auto received = std::make_shared<Received>();
        keepReceived(production::openReceiveRawMaterial(&s.window, *s.data, std::nullopt), received);
        ReceiveRawMaterialSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = s.waitFor<ReceiveRawMaterialSheet>()) && sheet->isOpen());
        // Small letters and a trailing blank: the name is still taken to be "Flour".
        type(sheet, QStringLiteral("materialName"), QStringLiteral("flour "));
        // A different unit from the stored "Kg". The check at the end shows that adding to the
        // existing material does not change its unit.
        type(sheet, QStringLiteral("materialUnit"), QStringLiteral("Bag"));
        type(sheet, QStringLiteral("materialQty"), QStringLiteral("5"));
        type(sheet, QStringLiteral("materialCost"), QStringLiteral("80"));
        click(sheet, QStringLiteral("materialSave"));
        // The dialog may be deleted once it is answered, and the QPointer then turns null instead
        // of dangling.
        QPointer<QWidget> dialog;
        QTRY_VERIFY((dialog = s.waitFor<QWidget>(QStringLiteral("existingItemDialog"))));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))
                    ->text()
                    .startsWith(QStringLiteral("An item named \"Flour\" already exists (10 Kg")));
        shots::take(s.window, QStringLiteral("production_receive_name_in_use"));
        click(dialog, answer);
        // Cancelling closes the question only. The sheet stays open and has not answered its
        // caller, so it is closed by hand to let the coroutine end.
        if (toast.isEmpty()) {
            QTRY_VERIFY(!dialog || !dialog->isVisible());
            QVERIFY(sheet->isOpen());
            QVERIFY(!received->done);
            sheet->finish(false);
        } else {
            QVERIFY(s.toastSaid(toast));
            QTRY_VERIFY(received->done);
            QVERIFY(received->item);
            // The caller gets the original item when the delivery was added to it, and a different
            // one when a separate material was made.
            QCOMPARE(received->item->id == kFlour, answer == u"existingAdd");
        }
        QTRY_VERIFY(received->done);
        // Names are trimmed and put in small letters for the count, so a second flour is found
        // however its name was stored.
        QCOMPARE(s.f.sql()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM inventory WHERE LOWER(TRIM(name)) = 'flour'"))
                     .toInt(),
                 flours);
        const InventoryItem flour = *s.f.db->getInventoryItemById(kFlour);
        QCOMPARE(flour.qty, flourStock);
        QCOMPARE(flour.costPrice, flourCost);
        QCOMPARE(flour.unit, QStringLiteral("Kg"));
    }

    void removeRawMaterial()
    {
        ProducerSetup s;
        // The screen lives on the stack but is a child of the fixture's window, so its dialog and
        // toasts turn up there. Being declared after `s` it is destroyed first, and a Qt child
        // removes itself from its parent when that happens.
        RawMaterialsScreen screen(*s.data);
        screen.setParent(&s.window);
        screen.resize(s.window.size());
        screen.show();
        auto *list = screen.findChild<CardList *>(QStringLiteral("rawMaterialList"));
        QTRY_COMPARE(list->model()->rowCount(), 2);
        const int sugar = rowOf(list, QStringLiteral("Sugar"));
        QCOMPARE(list->cardDelegate()->contentOf(list->model()->index(sugar, 0)).side.value(1).text,
                 QStringLiteral("LOW STOCK"));
        // Dismissed: nothing changes.
        clickAction(list, sugar, QStringLiteral("delete"));
        answerConfirm(s.window, false);
        // The dismissed delete must have ended before the next click, which would otherwise be
        // dropped.
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(list->model()->rowCount(), 2);
        clickAction(list, sugar, QStringLiteral("delete"));
        answerConfirm(s.window, true);
        QVERIFY(s.toastSaid(QStringLiteral("\"Sugar\" removed")));
        QTRY_COMPARE(list->model()->rowCount(), 1);
        // Removing takes the material off the list; its inventory row stays, still with 2 Kg.
        QCOMPARE(s.f.db->getInventoryItemById(kSugar)->qty, 2);
        // Searching: a term that matches nothing shows its own empty state.
        type(&screen, QStringLiteral("rawMaterialSearch"), QStringLiteral("zzz"));
        auto *state = screen.findChild<ListStateView *>();
        QCOMPARE(state->state(), ListStateView::State::empty);
        QCOMPARE(state->emptyState()->findChild<QLabel *>(QStringLiteral("emptyTitle"))->text(),
                 QStringLiteral("No matches"));
    }

    void permissions_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("manage");
        QTest::newRow("owner") << int(UserRole::owner) << QStringList() << true;
        QTest::newRow("cashier") << int(UserRole::cashier) << QStringList() << false;
        // Each permission opens one of the checks below: deleting materials, deleting suppliers,
        // and deleting or voiding runs.
        QTest::newRow("cashier allowed")
            << int(UserRole::cashier)
            << QStringList{QStringLiteral("delete_raw_material"), QStringLiteral("delete_supplier"),
                           QStringLiteral("manage_production_batches")}
            << true;
    }
    void permissions()
    {
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, manage);
        ProducerSetup s(UserRole(role), permissions);
        const InventoryItem chips = *s.f.db->getInventoryItemById(kChips);
        const InventoryItem flour = *s.f.db->getInventoryItemById(kFlour);
        // The first run has no output and the second, through the last argument, has 5 produced. A
        // run awaiting output is listed first, so it is row 0 and the finished one is row 1.
        s.f.db->produceBatch(chips, std::nullopt, {{flour, 1}}, QString(), std::nullopt, 0, std::nullopt);
        s.f.db->produceBatch(chips, std::nullopt, {{flour, 1}}, QString(), std::nullopt, 0, std::nullopt, 5);

        // None of the three screens is shown; hasAction() reads the cards' content directly.
        RawMaterialsScreen materials(*s.data);
        auto *materialList = materials.findChild<CardList *>(QStringLiteral("rawMaterialList"));
        QTRY_COMPARE(materialList->model()->rowCount(), 2);
        QCOMPARE(hasAction(materialList, 0, QStringLiteral("delete")), manage);

        SuppliersScreen suppliers(*s.data);
        auto *supplierList = suppliers.findChild<CardList *>(QStringLiteral("producerSupplierList"));
        QTRY_COMPARE(supplierList->model()->rowCount(), 1);
        QCOMPARE(hasAction(supplierList, 0, QStringLiteral("delete")), manage);

        ProductionHistoryList history(*s.data);
        auto *runs = history.list();
        QCOMPARE(runs->model()->rowCount(), 2);
        // Record Output needs no permission; Delete and Void do.
        QVERIFY(hasAction(runs, 0, QStringLiteral("record")));
        // Delete is the action of a run awaiting output and Void that of a finished one, so the
        // two are checked on different rows.
        QCOMPARE(hasAction(runs, 0, QStringLiteral("delete")), manage);
        QCOMPARE(hasAction(runs, 1, QStringLiteral("void")), manage);
        QVERIFY(!hasAction(runs, 1, QStringLiteral("record")));
    }

    void suppliers()
    {
        ProducerSetup s;
        Supplier bare;
        // This supplier has no phone and no items. Its card must then have a single line and
        // nothing at the side, without blank lines for what is missing.
        bare.id = QStringLiteral("sup-bare");
        bare.bizId = s.f.bizId;
        bare.name = QStringLiteral("Ade Packaging");
        bare.createdAt = at("2025-01-02T09:30:00.000");
        s.f.db->upsertSupplier(bare);
        runPage(production::openSuppliers(&s.window, s.args()));
        auto *screen = s.waitFor<SuppliersScreen>();
        QVERIFY(screen);
        QTRY_COMPARE(screen->shown().size(), 2);
        auto *list = screen->findChild<CardList *>(QStringLiteral("producerSupplierList"));
        // Ade Packaging sorts before Kano Mills and so is row 0, here and for the deletes below.
        const CardContent plain = list->cardDelegate()->contentOf(list->model()->index(0, 0));
        QCOMPARE(plain.lines.size(), 1);
        QVERIFY(plain.side.isEmpty());
        shots::take(s.window, QStringLiteral("production_suppliers"));
        type(screen, QStringLiteral("producerSupplierSearch"), QStringLiteral("flour"));
        QCOMPARE(screen->shown().size(), 1);
        QCOMPARE(screen->shown().first().name, QStringLiteral("Kano Mills"));
        // Clearing the search brings both suppliers back, so row 0 is Ade Packaging again and not
        // the Kano Mills that the search had left there.
        type(screen, QStringLiteral("producerSupplierSearch"), QString());

        // A delete that the store cannot make says so.
        s.f.sql().exec(QStringLiteral("ALTER TABLE suppliers RENAME TO suppliers_gone"));
        clickAction(list, 0, QStringLiteral("delete"));
        answerConfirm(s.window, true);
        QVERIFY(s.toastSaid(QStringLiteral("Failed.")));
        s.f.sql().exec(QStringLiteral("ALTER TABLE suppliers_gone RENAME TO suppliers"));

        clickAction(list, 0, QStringLiteral("delete"));
        answerConfirm(s.window, true);
        QVERIFY(s.toastSaid(QStringLiteral("\"Ade Packaging\" removed")));
        QTRY_COMPARE(screen->shown().size(), 1);
        QCOMPARE(s.f.db->getSuppliers(s.f.bizId).size(), 1);
    }

    // Produce a run, record its output, refuse the void of a partly sold run,
    // then void it.
    void produceCompleteAndVoid()
    {
        ProducerSetup s;
        // Created on the heap with the window as its parent, which deletes it.
        auto *screen = new ProduceScreen(*s.data, &s.window);
        screen->resize(s.window.size());
        screen->show();
        auto *products = screen->findChild<CardList *>(QStringLiteral("finishedProductList"));
        QTRY_COMPARE(products->model()->rowCount(), 1);
        shots::take(s.window, QStringLiteral("production_produce"));

        clickRow(products, 0);
        // The sheet may be deleted after it closes, so the later wait accepts either a null
        // pointer or a sheet that is no longer open.
        QPointer<ProduceSheet> sheet = s.waitFor<ProduceSheet>();
        QVERIFY(sheet);
        // A run without materials is refused and the sheet stays open for the next steps.
        click(sheet, QStringLiteral("startProduction"));
        QVERIFY(s.toastSaid(QStringLiteral("Add at least one raw material used")));
        click(sheet, QStringLiteral("addMaterialButton"));
        auto *picker = s.waitFor<MaterialPickerSheet>();
        QVERIFY(picker);
        shots::take(s.window, QStringLiteral("production_material_picker"));
        pickRow(picker, QStringLiteral("materialChoice"), QStringLiteral("Flour"));
        QTRY_COMPARE(sheet->lineCount(), 1);
        // The line reads in the material's unit, plural as the count needs.
        auto *lineQty = sheet->findChild<AffixField *>(QStringLiteral("materialLineQty"));
        QVERIFY(lineQty);
        // The field has more than one label, and the first one visible within it is the unit.
        // isVisibleTo() looks only at the path up to the field, not at whether the window is on
        // screen.
        const auto unitShown = [lineQty] {
            for (QLabel *label : lineQty->findChildren<QLabel *>())
                if (label->isVisibleTo(lineQty))
                    return label->text();
            return QString();
        };
        // Before a quantity is typed the unit is singular, and 3.5 turns it into "Kgs". The stock
        // line is plural from the start because it speaks of 10.
        QCOMPARE(unitShown(), QStringLiteral("Kg"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("materialLineStock"))->text(),
                 QStringLiteral("10 Kgs in stock"));
        type(sheet, QStringLiteral("materialLineQty"), QStringLiteral("3.5"));
        QCOMPARE(unitShown(), QStringLiteral("Kgs"));
        type(sheet, QStringLiteral("produceOtherCost"), QStringLiteral("0"));
        shots::take(s.window, QStringLiteral("production_produce_sheet"));
        click(sheet, QStringLiteral("startProduction"));
        QTRY_VERIFY(!sheet || !sheet->isOpen());
        // Read back from the store, because the toast checked below contains the batch number
        // given to the run on saving.
        QList<ProductionBatch> runs = s.f.db->getProductionBatches(s.f.bizId);
        QCOMPARE(runs.size(), 1);
        const ProductionBatch run = runs.first();
        QVERIFY(s.toastSaid(QStringLiteral("Batch ") + run.batchNo
                            + QStringLiteral(" started! Record the quantity from History once Plantain Chips is ready.")));
        // The run keeps the 3.5 as typed, but stock leaves in whole units: 4 of the 10 Kg go,
        // costed at 4 × 250 = 1000. No chips are in stock yet, as the output is recorded later.
        QCOMPARE(run.materials.first().qty, 3.5);
        QCOMPARE(run.materialsCost, 1000.0);
        QCOMPARE(s.stockOf(kFlour), 6);
        QCOMPARE(s.stockOf(kChips), 0);

        // The history: the pending run and its output.
        screen->selectTab(QStringLiteral("History"));
        ProductionHistoryList *history = screen->history();
        QTRY_COMPARE(history->shown().size(), 1);
        shots::take(s.window, QStringLiteral("production_history_pending"));
        clickAction(history->list(), 0, QStringLiteral("record"));
        auto *output = s.waitFor<RecordOutputSheet>();
        QVERIFY(output);
        // The price starts as the product's selling price.
        QCOMPARE(output->findChild<QLineEdit *>(QStringLiteral("outputPrice"))->text(), QStringLiteral("500"));
        QCOMPARE(productionButtonShows(output, QStringLiteral("outputSave")), QStringLiteral("Save & Update Stock"));
        click(output, QStringLiteral("outputSave"));
        QVERIFY(s.toastSaid(QStringLiteral("Enter how many were produced")));
        type(output, QStringLiteral("outputQty"), QStringLiteral("3"));
        // The unit cost is worked out as the quantity is typed: 1000 / 3 = 333.33.
        QCOMPARE(output->findChild<QLineEdit *>(QStringLiteral("outputUnitCost"))->text(), QStringLiteral("333.33"));
        // Amounts show in the money form: grouped, no ".00" on a whole cost.
        type(output, QStringLiteral("outputOtherCost"), QStringLiteral("11490"));
        QCOMPARE(output->findChild<QLineEdit *>(QStringLiteral("outputOtherCost"))->text(), QStringLiteral("11,490"));
        QCOMPARE(output->findChild<QLineEdit *>(QStringLiteral("outputUnitCost"))->text(), QStringLiteral("4,163.33"));
        type(output, QStringLiteral("outputOtherCost"), QStringLiteral("10490"));
        QCOMPARE(output->findChild<QLineEdit *>(QStringLiteral("outputUnitCost"))->text(), QStringLiteral("3,830"));
        shots::take(s.window, QStringLiteral("production_record_output"));
        // An empty other cost counts as none, so the unit cost goes back to 333.33.
        type(output, QStringLiteral("outputOtherCost"), QString());
        QCOMPARE(output->findChild<QLineEdit *>(QStringLiteral("outputUnitCost"))->text(), QStringLiteral("333.33"));
        // At the smallest window the form scrolls and its buttons stay in sight.
        for (const QString &name : {QStringLiteral("outputSave"), QStringLiteral("sheetCancel")}) {
            auto *button = output->findChild<QWidget *>(name);
            QVERIFY(button && button->isVisible());
            // The button's corner is mapped into window coordinates, as its own position is
            // relative to its parent. The whole rectangle must fit, so a button that is partly cut
            // off fails too.
            QVERIFY2(s.window.rect().contains(QRect(button->mapTo(&s.window, QPoint()), button->size())),
                     qPrintable(name));
        }
        click(output, QStringLiteral("outputSave"));
        QVERIFY(s.toastSaid(QStringLiteral("Plantain Chips stock updated!")));
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(s.stockOf(kChips), 3);
        QTRY_COMPARE(history->shown().first().qtyProduced, std::optional<int>(3));
        // The unit cost of 333.33 for 3 units makes 999.99, which is 0.01 less than the materials,
        // and the difference is kept as a negative other cost.
        QVERIFY(history->shown().first().otherCost < 0);

        // One sold: the void is refused and changes nothing.
        s.f.db->deductFefo(kChips, 1, QStringLiteral("sold"), QStringLiteral("Sale"));
        clickAction(history->list(), 0, QStringLiteral("void"));
        answerConfirm(s.window, true);
        QVERIFY(s.toastSaid(QStringLiteral("Only 2 of 3 Plantain Chips left in stock — the rest has already been sold, "
                                           "so this run can't be auto-voided.")));
        QTRY_COMPARE(runningActions(), 0);
        // The refusal leaves both sides alone: the chips are not taken out and the flour is not
        // given back.
        QCOMPARE(s.stockOf(kChips), 2);
        QCOMPARE(s.stockOf(kFlour), 6);

        // One more from another batch brings the stock to 3 and the void goes through. What counts
        // is how many are in stock, not whether they came from this run.
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-chips"), kChips, 1, kShop));
        clickAction(history->list(), 0, QStringLiteral("void"));
        answerConfirm(s.window, true);
        QTRY_VERIFY(history->shown().first().voided);
        QCOMPARE(s.stockOf(kChips), 0);
        // The 4 Kg that were taken come back, not the 3.5 that were typed.
        QCOMPARE(s.stockOf(kFlour), 10);
        // A voided run can't be voided again.
        QVERIFY(!hasAction(history->list(), 0, QStringLiteral("void")));
        shots::take(s.window, QStringLiteral("production_history_voided"));
    }

    // A material short at the run's location: its toast, and nothing written.
    void shortageChangesNothing()
    {
        ProducerSetup s;
        const InventoryItem chips = *s.f.db->getInventoryItemById(kChips);
        auto *screen = new ProduceScreen(*s.data, &s.window);
        screen->resize(s.window.size());
        screen->show();
        // Opens the sheet directly for the product, without the click on its row.
        runAnswer(production::openProduce(screen, *s.data, chips));
        auto *sheet = s.waitFor<ProduceSheet>();
        QVERIFY(sheet);
        for (const QString &name : {QStringLiteral("Flour"), QStringLiteral("Sugar")}) {
            click(sheet, QStringLiteral("addMaterialButton"));
            auto *picker = s.waitFor<MaterialPickerSheet>();
            QVERIFY(picker);
            pickRow(picker, QStringLiteral("materialChoice"), name);
            // The choice made in the picker has to be finished before the next tap on the add
            // button, or that tap would be dropped.
            QTRY_COMPARE(runningActions(), 0);
        }
        QTRY_COMPARE(sheet->lineCount(), 2);
        // With both on the sheet none is left to offer.
        click(sheet, QStringLiteral("addMaterialButton"));
        QVERIFY(s.toastSaid(QStringLiteral("No more raw materials to add (or none set up yet)")));
        QList<QLineEdit *> quantities;
        // The quantity fields of the lines share one name, so they are told apart by position:
        // Flour was added first and Sugar second.
        for (QLineEdit *field : sheet->findChildren<QLineEdit *>(QStringLiteral("materialLineQty")))
            quantities << field;
        QCOMPARE(quantities.size(), 2);
        quantities[1]->clear();
        // 2.5 takes 3 whole units and only 2 Kg of Sugar are there.
        QTest::keyClicks(quantities[1], QStringLiteral("2.5"));
        // The short line is marked while typing, through the `kind` property of the widget around
        // its field. The Flour line stays unmarked.
        QCOMPARE(quantities[1]->parentWidget()->property("kind").toString(), QStringLiteral("short"));
        QCOMPARE(quantities[0]->parentWidget()->property("kind").toString(), QString());
        click(sheet, QStringLiteral("startProduction"));
        QVERIFY(s.toastSaid(QStringLiteral("Not enough Sugar — need 3, only 2 in stock")));
        QVERIFY(sheet->isOpen());
        // The run is refused as a whole: Flour has enough, and still none of it is taken.
        QCOMPARE(s.stockOf(kFlour), 10);
        QCOMPARE(s.stockOf(kSugar), 2);
        QVERIFY(s.f.db->getProductionBatches(s.f.bizId).isEmpty());
        sheet->finish(false);
    }

    // A run being put together (a material added, a note typed) or an
    // output typed is not thrown away by Escape without "Discard
    // changes?"; a sheet left as it opened closes at once.
    void aStartedFormAsksBeforeItCloses_data()
    {
        QTest::addColumn<QString>("sheet");  // produce, output
        QTest::addColumn<QString>("change"); // none, material, note, qty
        // The untouched cases are the counterpart of the others: a sheet that asked every time
        // would pass the rest and fail here.
        QTest::newRow("produce, untouched") << "produce" << "none";
        QTest::newRow("produce, a material added") << "produce" << "material";
        QTest::newRow("produce, a note typed") << "produce" << "note";
        QTest::newRow("record output, untouched") << "output" << "none";
        QTest::newRow("record output, a quantity typed") << "output" << "qty";
    }
    void aStartedFormAsksBeforeItCloses()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, change);
        ProducerSetup s;
        const InventoryItem chips = *s.f.db->getInventoryItemById(kChips);
        // Both sheets are handled through their common base, so the Escape checks below are
        // written once.
        BottomSheet *open = nullptr;
        if (sheet == QLatin1String("produce")) {
            auto *produce = new ProduceSheet(&s.window, *s.data, chips);
            runAnswer(produce->open());
            open = produce;
            // Adds the material without going through the picker, whose own steps are covered
            // elsewhere.
            if (change == QLatin1String("material"))
                produce->addLine(*s.f.db->getInventoryItemById(kFlour));
            if (change == QLatin1String("note"))
                type(produce, QStringLiteral("produceNote"), QStringLiteral("Morning batch"));
        } else {
            // An output can only be recorded for a run that exists, so this one is stored first
            // and uses 4 Kg of Flour.
            const ProductionBatch run = s.f.db->produceBatch(chips, kShop, {{*s.f.db->getInventoryItemById(kFlour), 4}},
                                                             QString(), QStringLiteral("u-1"), 0, QStringLiteral("Bola"));
            auto *output = new RecordOutputSheet(&s.window, *s.data, run);
            runAnswer(output->open());
            open = output;
            if (change == QLatin1String("qty"))
                type(output, QStringLiteral("outputQty"), QStringLiteral("3"));
        }
        QVERIFY(open->isOpen());
        if (change == QLatin1String("none")) {
            QCOMPARE(discardask::afterEscape(open), discardask::closed);
        } else {
            QCOMPARE(discardask::afterEscape(open), discardask::asked);
            if (change == QLatin1String("material"))
                shots::take(s.window, QStringLiteral("production_produce_discard"));
            // Answers the question so that the sheet closes and its coroutine can end.
            QVERIFY(discardask::discard(open));
        }
        // The produce sheet must leave no run behind. In the output cases the one stored above
        // remains, and the 0 chips show that its typed quantity was not recorded.
        QCOMPARE(s.f.db->getProductionBatches(s.f.bizId).size(), sheet == QLatin1String("output") ? 1 : 0);
        QCOMPARE(s.stockOf(kChips), 0);
        open->deleteLater();
    }

    void deletePendingRun()
    {
        ProducerSetup s;
        const InventoryItem chips = *s.f.db->getInventoryItemById(kChips);
        const InventoryItem flour = *s.f.db->getInventoryItemById(kFlour);
        // Takes 4 Kg of Flour from the shop, worth 4 × 250 = 1000, with another 300 of other cost.
        // These are the amounts on the card below.
        s.f.db->produceBatch(chips, kShop, {{flour, 4}}, QStringLiteral("Morning batch"), QStringLiteral("u-1"), 300,
                             QStringLiteral("Bola"));
        QCOMPARE(s.stockOf(kFlour), 6);
        runPage(production::openProductionHistory(&s.window, s.args()));
        auto *screen = s.waitFor<ProductionHistoryScreen>();
        QVERIFY(screen);
        CardList *list = screen->history()->list();
        QTRY_COMPARE(list->model()->rowCount(), 1);
        const CardContent card = list->cardDelegate()->contentOf(list->model()->index(0, 0));
        QCOMPARE(card.pill->text, QStringLiteral("AWAITING OUTPUT"));
        // No total and no cost per unit, since the run has no quantity to divide by yet.
        QCOMPARE(card.lines.at(2).text, QStringLiteral("Materials ₦1,000 + Other ₦300"));
        shots::take(s.window, QStringLiteral("production_history_screen"));
        clickAction(list, 0, QStringLiteral("delete"));
        // Dismissing the question must leave the run in place; the same delete is then confirmed.
        answerConfirm(s.window, false);
        QTRY_COMPARE(runningActions(), 0);
        QCOMPARE(list->model()->rowCount(), 1);
        clickAction(list, 0, QStringLiteral("delete"));
        answerConfirm(s.window, true);
        QTRY_COMPARE(list->model()->rowCount(), 0);
        // Deleting the run gives its 4 Kg back: 6 + 4 = 10.
        QCOMPARE(s.stockOf(kFlour), 10);
        QVERIFY(s.f.db->getProductionBatches(s.f.bizId).isEmpty());
        QCOMPARE(screen->findChild<ListStateView *>()->state(), ListStateView::State::empty);
    }

    // A run the service holds completed (its output recorded on another
    // computer): Record Output and Delete are asked of the service first,
    // refused with their sentences, and change nothing here.
    void aRunCompletedElsewhereIsRefused()
    {
        ProducerSetup s;
        const InventoryItem chips = *s.f.db->getInventoryItemById(kChips);
        const InventoryItem flour = *s.f.db->getInventoryItemById(kFlour);
        const ProductionBatch run = s.f.db->produceBatch(chips, kShop, {{flour, 4}}, QStringLiteral("Morning batch"),
                                                         QStringLiteral("u-1"), 0, QStringLiteral("Bola"));
        // The run has to reach the service before the replies are set up, as the test is about a
        // run the service already knows. The synced flag confirms that it did.
        QVERIFY(s.f.waitForBackground());
        QCOMPARE(s.f.value(QStringLiteral("production_batches"), run.id, QStringLiteral("synced")).toInt(), 1);
        const QString runPath = QStringLiteral("/api/production/batches/") + run.id + u'/';
        const FakeService::Reply held{400, QJsonObject{{QStringLiteral("detail"),
                                                        QStringLiteral("This batch has already been completed.")}}};
        // Recording an output is a POST to the run's "complete/" path and deleting it is a DELETE
        // on the run itself. Both get the same refusal.
        s.f.fake.scriptReply(runPath + QStringLiteral("complete/"), held, 1, "POST");
        s.f.fake.scriptReply(runPath, held, 1, "DELETE");

        runPage(production::openProductionHistory(&s.window, s.args()));
        auto *screen = s.waitFor<ProductionHistoryScreen>();
        QVERIFY(screen);
        CardList *list = screen->history()->list();
        QTRY_COMPARE(list->model()->rowCount(), 1);
        clickAction(list, 0, QStringLiteral("record"));
        auto *output = s.waitFor<RecordOutputSheet>();
        QVERIFY(output);
        type(output, QStringLiteral("outputQty"), QStringLiteral("3"));
        click(output, QStringLiteral("outputSave"));
        // The user sees the app's own sentence, worded for the action tried, and not the text sent
        // by the service.
        QVERIFY(s.toastSaid(QStringLiteral("This run's output was already recorded on another computer, so nothing "
                                           "was added here.")));
        QCOMPARE(s.stockOf(kChips), 0);
        // The refused quantity is still in the form, so Escape asks before throwing it away.
        QCOMPARE(discardask::afterEscape(output), discardask::asked);
        QVERIFY(discardask::discard(output));
        QTRY_COMPARE(runningActions(), 0);

        clickAction(list, 0, QStringLiteral("delete"));
        answerConfirm(s.window, true);
        QVERIFY(s.toastSaid(
            QStringLiteral("This run's output was already recorded on another computer, so it was not deleted.")));
        QTRY_COMPARE(runningActions(), 0);
        // The local delete did not happen either: the 4 Kg were not given back and the run is
        // still listed.
        QCOMPARE(s.stockOf(kFlour), 6);
        QCOMPARE(s.stockOf(kChips), 0);
        QCOMPARE(list->model()->rowCount(), 1);
        // The local copy still awaits output. The refusal does not copy the other computer's
        // result into it.
        QVERIFY(s.f.db->getProductionBatches(s.f.bizId).first().qtyProduced == std::nullopt);
    }

    void newFinishedProduct()
    {
        ProducerSetup s;
        auto *screen = new ProduceScreen(*s.data, &s.window);
        screen->resize(s.window.size());
        screen->show();
        click(screen, QStringLiteral("newProductTile"));
        auto *sheet = s.waitFor<FinishedProductSheet>();
        QVERIFY(sheet);
        // Without a name the save is refused and the sheet stays open.
        click(sheet, QStringLiteral("productSave"));
        QVERIFY(s.toastSaid(QStringLiteral("Enter the product's name")));
        type(sheet, QStringLiteral("productName"), QStringLiteral("Zobo Drink"));
        type(sheet, QStringLiteral("productOpeningQty"), QStringLiteral("12"));
        type(sheet, QStringLiteral("productCost"), QStringLiteral("300"));
        click(sheet, QStringLiteral("generateBarcode"));
        // The generated barcode has 13 characters.
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("productBarcode"))->text().size(), 13);
        shots::take(s.window, QStringLiteral("production_new_product"));
        QCOMPARE(productionButtonShows(sheet, QStringLiteral("productSaveAndProduce")),
                 QStringLiteral("Save & Start Producing"));
        click(sheet, QStringLiteral("productSaveAndProduce"));
        // Saving leads straight into producing it.
        ProduceSheet *produce = nullptr;
        QTRY_VERIFY((produce = s.waitFor<ProduceSheet>()) && produce->isOpen());
        QTRY_COMPARE(screen->shownProducts().size(), 2);
        // Sorted by name, Zobo Drink comes after Plantain Chips, so it is the last one.
        const InventoryItem zobo = screen->shownProducts().last();
        QCOMPARE(zobo.name, QStringLiteral("Zobo Drink"));
        // The opening quantity became stock, and the unit left empty became "Unit".
        QCOMPARE(zobo.qty, 12);
        QCOMPARE(zobo.unit, QStringLiteral("Unit"));
        QCOMPARE(zobo.category, QStringLiteral("Finished Product"));
        // Closed without starting a run, so that the sheet's coroutine ends before the fixture
        // goes.
        produce->finish(false);
    }

    void pipeline()
    {
        ProducerSetup s;
        const InventoryItem chips = *s.f.db->getInventoryItemById(kChips);
        const InventoryItem flour = *s.f.db->getInventoryItemById(kFlour);
        // A run with no output: it counts for this week and as awaiting output, and it takes 1 Kg
        // of Flour.
        s.f.db->produceBatch(chips, std::nullopt, {{flour, 1}}, QString(), std::nullopt, 0, std::nullopt);
        auto router = s.makeRouter();
        // The router is declared before the screen and so outlives it.
        ProductionScreen screen(s.args(router.get(), QStringLiteral("/production")));
        screen.setParent(&s.window);
        screen.resize(s.window.size());
        screen.show();
        QCOMPARE(screen.card(QStringLiteral("suppliers"))->figure(), QStringLiteral("1 supplier"));
        // Flour is left with 9 Kg and is not low. The one low item is Sugar with 2 Kg.
        QCOMPARE(screen.card(QStringLiteral("materials"))->figure(), QStringLiteral("2 items · 1 low stock"));
        QCOMPARE(screen.card(QStringLiteral("produce"))->figure(),
                 QStringLiteral("1 run this week · 1 awaiting output"));
        // The product is counted even with nothing in stock.
        QCOMPARE(screen.card(QStringLiteral("finished"))->figure(), QStringLiteral("1 item · 0 units in stock"));
        QCOMPARE(screen.card(QStringLiteral("sales"))->figure(), QStringLiteral("₦0 · 0 sales"));
        shots::take(s.window, QStringLiteral("production_pipeline"));

        // A run recorded elsewhere reaches the figures on the next refresh.
        s.f.db->produceBatch(chips, std::nullopt, {{flour, 1}}, QString(), std::nullopt, 0, std::nullopt, 4);
        // The run was written behind the screen's back, and this has the shared data read what
        // changed.
        s.data->refreshChanged();
        QTRY_COMPARE(screen.card(QStringLiteral("produce"))->figure(),
                     QStringLiteral("2 runs this week · 1 awaiting output"));
        QTRY_COMPARE(screen.card(QStringLiteral("finished"))->figure(), QStringLiteral("1 item · 4 units in stock"));

        QTest::mouseClick(screen.card(QStringLiteral("materials")), Qt::LeftButton);
        QVERIFY(s.waitFor<RawMaterialsScreen>());
    }

    // Tab goes down the page as it reads, each stop with its ring: from the
    // back arrow to Suppliers, Raw Materials, then Produce, which Enter opens.
    void pipelineByKeyboard()
    {
        ProducerSetup s;
        auto router = s.makeRouter();
        // The router needs the screens registered, as this test goes through real routes and does
        // not build the page itself.
        registerScreens(*router);
        // The test owns the view. It is declared after the router and is therefore deleted before
        // it.
        const std::unique_ptr<QWidget> view(router->view());
        view->resize(1280, 800);
        view->show();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // The menu goes underneath first, so the production page is pushed on top of something and
        // has a back arrow to start from.
        router->go(QStringLiteral("/menu"));
        router->push(QStringLiteral("/production"));
        ProductionScreen *screen = nullptr;
        QTRY_VERIFY((screen = qobject_cast<ProductionScreen *>(router->currentScreen())) && screen->isVisible());
        QWidget *back = screen->findChild<QWidget *>(QStringLiteral("titleBarBack"));
        QVERIFY(back && back->isVisible());
        // Focus is given with the Tab reason, as if the user had reached the arrow by keyboard.
        back->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), back);
        // Each Tab is sent to whatever has the focus at that moment, so one wrong stop shows up at
        // once. `stage` tells which card it is and `keyboardFocus` that it is marked as reached by
        // keyboard.
        for (const char *stage : {"suppliers", "materials", "produce"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(focused->property("stage").toString(), QLatin1String(stage));
            QVERIFY(focused->property("keyboardFocus").toBool());
        }
        shots::take(*view, QStringLiteral("production_pipeline_keyboard"));
        // The loop ended on the Produce card, so Enter acts on that one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<ProduceScreen *>(router->currentScreen()));
    }
};

// Creates a full application object, which the widgets here need.
QTEST_MAIN(TestProductionScreens)
#include "tst_production_screens.moc"
