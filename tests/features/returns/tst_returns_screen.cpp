/*
 * Drives the returns screen and the exchange screen with simulated keys and clicks, then checks
 * both what the widgets show and what the database holds. A test builds its own ReturnsSetup
 * first, which stores the shop's stock, one sale and one earlier return, signs somebody in and
 * starts the fixture; the screen is then made from its args() or reached through a router. Small
 * helpers find widgets by object name and type as a user would. Messages are collected through
 * watchToasts, which has to be called once the window exists and before the action whose message
 * matters.
 */
#include "features/returns/exchange_screen.h"
#include "features/returns/return_forms.h"
#include "features/returns/return_widgets.h"
#include "features/returns/returns_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/screen_page.h"
#include "core/widgets/tovra_toast.h"
#include "features/checkout/checkout_fields.h"
#include "features/screens.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "support/record_rows.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/screen_shots.h"
#include "support/stock_rows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace salerows;

namespace {

// A phone shop: a sale of unit u1 (200,000) and 3 bags of rice (1,500 each),
// one bag of which already came back; u2 and u3 in stock; 3 bags on the
// shelf. Rice carries the barcode "RICE-ABC".
struct ReturnsSetup : ScreenFixture
{
    // The stored sale, kept so tests can ask the database about it by id. Its line order is fixed:
    // index 0 is the phone unit, index 1 the rice.
    Sale sold;
    // Messages shown since watchToasts was called. Tests take each one out after checking it, so a
    // size of 1 after the next click proves that a new message came.
    QStringList toasts;

    // Signs in as an owner unless told otherwise. A cashier gets the screen only with the
    // processReturns permission passed in here, which is how two of the tests tell the lock from
    // the open screen.
    explicit ReturnsSetup(UserRole role = UserRole::owner, const QStringList &permissions = {})
    {
        saveBusiness(QStringLiteral("devices"), {QStringLiteral("inventory")}, f.ownerId, at("2025-01-02T09:30:00.000"));
        stockrows::addLocation(f, kMain, true);
        InventoryItem phone = stockrows::item(f.bizId, kPhone, QStringLiteral("Galaxy A15"), 150000);
        // Makes the phone one that is tracked by its units, so the returns search offers its
        // serials and not the phone itself.
        phone.isSerialized = true;
        phone.sellingPrice = 200000;
        phone.unit = QStringLiteral("Piece");
        f.db->upsertInventoryItem(phone);
        // The tests find these units by the serials SN-u1, SN-u2 and SN-u3. Only u1 is sold below,
        // which leaves u2 and u3 as the two possible replacements in a swap.
        for (const char *id : {"u1", "u2", "u3"})
            f.db->addDeviceUnit(phoneUnit(QString::fromLatin1(id)), {}, {});
        InventoryItem rice = stockrows::item(f.bizId, kRice, QStringLiteral("Rice 50kg"), 400);
        rice.sellingPrice = 1500;
        // In capitals on purpose: "rice-abc" is neither this barcode as typed nor a part of the
        // name "Rice 50kg", so a search for it has to come back empty.
        rice.barcode = QStringLiteral("RICE-ABC");
        rice.unit = QStringLiteral("Bag");
        f.db->upsertInventoryItem(rice);
        // The rice still counts 3 in stock once the sale and the return below are stored. Other
        // figures start from that: 3 + 2 restocked = 5, 3 - 3 given in exchange = 0, and 3 + 20 in
        // a warehouse = 23.
        f.db->addBatch(stockrows::batch(QStringLiteral("b-rice"), kRice, 3, kMain, nullptr, 400));

        // Keep this order of lines: pickLine, the lineIndex of the return below and
        // getReturnedQtyForSaleItem all address a line by its position.
        sold = sale(f.bizId, QStringLiteral("5a1e0000-0000-4000-8000-0000000000a1"),
                    {unitLine(kPhone, QStringLiteral("u1"), 200000, 140000), stockLine(kRice, 3, 1500, 400)});
        sold.items[1].name = QStringLiteral("Rice 50kg");
        sold.customerName = QStringLiteral("Mama Chidi");
        sold.createdAt = nowLocal();
        f.db->addSale(sold);
        // Names the sale on the unit itself, so u1 reads "sold" and can be returned whether it is
        // found by serial or through the sale.
        f.db->sellDeviceUnit(QStringLiteral("u1"), kPhone, sold.id, {}, {});
        AppDatabase::ProductReturnRequest back;
        back.bizId = f.bizId;
        back.itemId = kRice;
        back.itemName = QStringLiteral("Rice 50kg");
        back.saleId = sold.id;
        back.lineIndex = 1;
        back.qty = 1;
        back.reason = QStringLiteral("Torn bag");
        back.staffName = QStringLiteral("Bola");
        f.db->recordProductReturn(back);

        // The rows above are in the database before the sign-in and the start. A test that adds
        // goods afterwards may need to announce them, as the replacement phone test does with
        // refreshChanged().
        signIn(role, permissions, QStringLiteral("08030000009"), at("2025-01-02T09:30:00.000"));
        start();
    }

    // The connection has no context object to end it, so this setup must outlive the window's
    // toasts. Tests declare the setup before the screen, and locals are destroyed in reverse
    // order.
    void watchToasts(QWidget &window)
    {
        QObject::connect(ToastHost::forWindow(&window), &ToastHost::shown, [this](const QString &m) { toasts << m; });
    }

    // Reads the status column straight from the database, so a check shows what was stored and not
    // what a widget displays.
    QString unitStatus(const QString &id)
    {
        return f.value(QStringLiteral("device_units"), id, QStringLiteral("status")).toString();
    }
};

template<typename T>
T *child(QWidget &w, const char *name)
{
    // Searches the whole tree below w and gives null when nothing has both that name and that
    // type. Some tests count on the null to prove that a widget was never built; the others use
    // the result at once and need it to be there.
    return w.findChild<T *>(QString::fromLatin1(name));
}

void typeInto(QLineEdit *field, const QString &text)
{
    // Replaces the text by key events, as setText would not count as typing: QLineEdit emits
    // textEdited only for the user's edits. With an empty text the field is just cleared.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The rows shown (rows added to a shown list appear, and are laid out, a
// turn of the event loop later).
QList<TapRow *> rows(QWidget &w, const char *name)
{
    // The second pass takes care of events that were posted while the first one ran, such as the
    // layout of rows just added.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QList<TapRow *> out;
    // isVisibleTo leaves out a row that is hidden itself or sits in a hidden parent below w, so
    // rows of a list put away are not counted.
    for (TapRow *row : w.findChildren<TapRow *>(QString::fromLatin1(name)))
        if (row->isVisibleTo(&w))
            out << row;
    return out;
}

// The first label of that name not taken away (rebuilt lists hide theirs).
QLabel *shownLabel(QWidget &w, const char *name)
{
    // Looks only at the label's own hidden flag: a label inside a hidden parent still counts here,
    // unlike in rows(). Gives null when no such label is left, which tests use to prove that a
    // message is absent.
    QCoreApplication::processEvents();
    for (QLabel *label : w.findChildren<QLabel *>(QString::fromLatin1(name)))
        if (!label->isHidden())
            return label;
    return nullptr;
}

KindTile *tile(QWidget &w, const QString &kind)
{
    // Tiles share no distinct name, so they are told apart by kind(). A hidden tile is passed
    // over, and null means that the kind is not on offer.
    for (KindTile *t : w.findChildren<KindTile *>())
        if (t->kind() == kind && t->isVisibleTo(&w))
            return t;
    return nullptr;
}

// Opens the sale picker, opens the sale and picks its line `line`.
void pickLine(QWidget &screen, int line)
{
    // A failed check in this helper returns from the helper alone and the test runs on, so callers
    // check the screen's view right after it.
    QTest::mouseClick(child<AppButton>(screen, "findSaleButton"), Qt::LeftButton);
    QWidget *header = nullptr;
    // The macro evaluates its expression again and again until it holds, so the assignment inside
    // it picks up the header as soon as the picker has built it.
    QTRY_VERIFY((header = screen.findChild<QWidget *>(QStringLiteral("saleCardHeader"))));
    // The open picker is what answers the tap: no ring spins behind it.
    QVERIFY(!child<AppButton>(screen, "findSaleButton")->isLoading());
    QTest::mouseClick(header, Qt::LeftButton);
    // The sale has two lines, so both must exist before one is picked by index. The list follows
    // the order in which the lines were added to their parent.
    QTRY_COMPARE(screen.findChildren<QWidget *>(QStringLiteral("saleLine")).size(), 2);
    QTest::mouseClick(screen.findChildren<QWidget *>(QStringLiteral("saleLine"))[line], Qt::LeftButton);
}

// From the returns screen shown: finds the unit by its serial, chooses
// Exchange and goes on to the exchange screen; null when it did not open.
ExchangeScreen *exchangeFromUnit(QWidget &screen, const char *serial)
{
    // Types without clearing first, so the search field must be empty. The serial must match at
    // least one unit that may be exchanged, as first() needs a list with something in it.
    QTest::keyClicks(child<QLineEdit>(screen, "returnsSearch"), serial);
    QTest::mouseClick(rows(screen, "unitResult").first(), Qt::LeftButton);
    QTest::mouseClick(tile(screen, QStringLiteral("exchange")), Qt::LeftButton);
    QTest::mouseClick(child<AppButton>(screen, "confirmReturn"), Qt::LeftButton);
    ExchangeScreen *exchange = nullptr;
    // Waits by qWaitFor because the QTRY macros leave with a plain return, which a function
    // returning a pointer cannot use. The screen must also be visible, not merely created, before
    // keys are sent to it.
    if (!QTest::qWaitFor([&] { return (exchange = screen.findChild<ExchangeScreen *>()) && exchange->isVisible(); }))
        return nullptr;
    return exchange;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase once before the
// others. The tests do not build on each other, since each makes its own setup.
class TestReturnsScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        registerAreaStyles();
        theme::apply(*qApp);
        // A message is gone after 30 ms, so the tests read it from the list filled by the shown
        // signal and do not look for it on the screen. The setting belongs to the class and holds
        // for every window of the run.
        ToastHost::setDisplayTime(std::chrono::milliseconds(30));
    }

    void withoutTheReturnsPermissionOnlyTheLockShows()
    {
        ReturnsSetup s(UserRole::cashier);
        // Unit u1 is handed over as if the screen were opened from its detail: the lock has to win
        // over a direct way in, too.
        DeviceReturnScreen screen(s.args(nullptr, QStringLiteral("/returns"), QStringLiteral("u1")));
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.view(), DeviceReturnScreen::View::restricted);
        QVERIFY(child<EmptyState>(screen, "returnsRestricted")->isVisible());
        // The field must not exist at all; merely hiding it would make this check fail.
        QVERIFY(!child<QLineEdit>(screen, "returnsSearch"));
        QVERIFY(!screen.findChild<UnitOutcomeForm *>());
    }

    // The search: two characters at least, units of every status by serial,
    // goods by name or by barcode as typed; the log shows while the field
    // is empty.
    void theSearchFindsUnitsAndGoods()
    {
        // The same role that met the lock above, now with the one permission: it is the permission
        // that opens the screen, not the role.
        ReturnsSetup s(UserRole::cashier, {PermissionKey::processReturns});
        DeviceReturnScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(child<QLineEdit>(screen, "returnsSearch")->hasFocus());
        // The single entry is the return stored by the setup, and its title is put together from
        // quantity, name and reason.
        QCOMPARE(screen.logRows().size(), 1);
        QCOMPARE(screen.logRows().first().title, QStringLiteral("1 × Rice 50kg — Torn bag"));
        shots::take(screen, QStringLiteral("returns_search"));
        // Back to the size the test began with once the picture is taken, so later clicks meet the
        // same layout.
        screen.resize(1280, 800);

        auto *search = child<QLineEdit>(screen, "returnsSearch");
        auto *log = child<QWidget>(screen, "returnsLogState");
        QVERIFY(log->isVisible());
        // One character is a state of its own: the log gives way, yet nothing is searched, so
        // there are neither results nor the message that there are none.
        QTest::keyClicks(search, "S");
        QVERIFY(!log->isVisible());
        QVERIFY(rows(screen, "unitResult").isEmpty());
        QVERIFY(!shownLabel(screen, "noResults"));
        typeInto(search, QString());
        QVERIFY(log->isVisible());

        // Matches the start of all three serials: u1, which is sold, is listed along with u2 and
        // u3, which are in stock.
        QTest::keyClicks(search, "SN-u");
        QCOMPARE(rows(screen, "unitResult").size(), 3);
        QVERIFY(rows(screen, "productResult").isEmpty()); // the phone is found by its units only
        typeInto(search, QStringLiteral("RICE-ABC"));
        QCOMPARE(rows(screen, "productResult").size(), 1);
        typeInto(search, QStringLiteral("rice-abc"));
        QVERIFY(rows(screen, "productResult").isEmpty());
        QVERIFY(shownLabel(screen, "noResults"));

        typeInto(search, QStringLiteral("SN-u2"));
        QCOMPARE(rows(screen, "unitResult").size(), 1);
        // A unit that is in stock opens like any other, but gets a sentence in place of a form, as
        // there is no sale to undo.
        QTest::mouseClick(rows(screen, "unitResult").first(), Qt::LeftButton);
        QCOMPARE(screen.view(), DeviceReturnScreen::View::unit);
        QTRY_COMPARE(shownLabel(screen, "nothingText")->text(),
                     QStringLiteral("SN-u2 is currently \"In Stock\" — nothing to return."));
        // Going back from a unit returns to the search within the same screen, and what was typed
        // is still there for another try.
        screen.findChild<ScreenPage *>()->backButton()->click();
        QCOMPARE(screen.view(), DeviceReturnScreen::View::search);
        QCOMPARE(search->text(), QStringLiteral("SN-u2"));
    }

    // Found through its sale, a unit is refunded; an amount that is not a
    // number of 0 or more is refused and nothing is recorded.
    void findTheSaleAndRefundTheUnit()
    {
        ReturnsSetup s;
        DeviceReturnScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        s.watchToasts(screen);
        pickLine(screen, 0);
        QTRY_COMPARE(screen.view(), DeviceReturnScreen::View::unit);
        QVERIFY(screen.findChild<UnitOutcomeForm *>());
        auto *refund = child<QLineEdit>(screen, "refundField");
        // The refund starts at the price the unit was sold for, written with thousands separators.
        QCOMPARE(refund->text(), QStringLiteral("200,000"));
        auto *confirm = child<AppButton>(screen, "confirmReturn");
        QCOMPARE(confirm->text(), QStringLiteral("Confirm Refund"));
        QTest::mouseClick(screen.findChildren<QPushButton *>(QStringLiteral("reasonChip"))[0], Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(screen, "reasonField")->text(), QStringLiteral("Defective"));
        shots::take(screen, QStringLiteral("returns_unit_form"));
        screen.resize(1280, 800);

        // One value for each way to be wrong: not a number, below zero, and empty. An empty field
        // is refused and not read as 0.
        for (const QString &bad : {QStringLiteral("abc"), QStringLiteral("-5"), QString()}) {
            typeInto(refund, bad);
            QTest::mouseClick(confirm, Qt::LeftButton);
            // Works on every round because takeFirst below empties the list again.
            QTRY_COMPARE(s.toasts.size(), 1);
            QCOMPARE(s.toasts.takeFirst(), QStringLiteral("Enter a refund amount of 0 or more"));
        }
        // Three refused attempts must leave no trace: no return stored, and the unit still sold.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("device_returns")), 0);
        QCOMPARE(s.unitStatus(QStringLiteral("u1")), QStringLiteral("sold"));

        // A swap needs its replacement.
        QTest::mouseClick(tile(screen, QStringLiteral("swap")), Qt::LeftButton);
        // The choices are u2 and u3; u1 is the sold unit being brought back.
        QCOMPARE(rows(screen, "replacementUnit").size(), 2);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(s.toasts.size(), 1);
        QCOMPARE(s.toasts.takeFirst(), QStringLiteral("Pick a replacement unit"));

        // The reason chosen earlier is not entered again, yet it is checked on the stored return
        // below: switching kinds must keep it. The refund field found before the switch is used
        // again as well, so the form has to keep that widget.
        QTest::mouseClick(tile(screen, QStringLiteral("refund")), Qt::LeftButton);
        typeInto(refund, QStringLiteral("50000"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(s.toasts.size(), 1);
        QCOMPARE(s.toasts.takeFirst(), QStringLiteral("Refund recorded"));
        const QList<DeviceReturn> returns = s.f.db->getDeviceReturns(s.f.bizId);
        QCOMPARE(returns.size(), 1);
        QCOMPARE(returns.first().refundAmount, 50000.0);
        QCOMPARE(returns.first().reason, QStringLiteral("Defective"));
        QCOMPARE(returns.first().staffName, std::optional<QString>(QStringLiteral("Bola")));
        QCOMPARE(s.unitStatus(QStringLiteral("u1")), QStringLiteral("returned"));
        // The refund is money going out, so it is also booked as an expense. The setup's own
        // return had no amount, so this is the only one.
        QCOMPARE(stockrows::count(s.f, QStringLiteral("expenses")), 1);
    }

    // The unit's form from the keyboard: Enter or Space on a reason chip
    // chooses it (a held key once, the chosen chip stays chosen), and Tab
    // walks the form top to bottom to the button, the replacement rows of
    // a swap in their place.
    void theUnitFormByKeyboard()
    {
        ReturnsSetup s;
        DeviceReturnScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        pickLine(screen, 0);
        QTRY_COMPARE(screen.view(), DeviceReturnScreen::View::unit);
        auto *reason = child<QLineEdit>(screen, "reasonField");
        const QList<QPushButton *> chips = screen.findChildren<QPushButton *>(QStringLiteral("reasonChip"));
        // The steps below use the chips at index 0, 1 and 2.
        QVERIFY(chips.size() >= 3);

        chips[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chips[1], Qt::Key_Return);
        QCOMPARE(reason->text(), chips[1]->text());
        QVERIFY(chips[1]->isChecked());
        // Key_Enter is the keypad's key, Key_Return the main one, and both must work. Pressed on
        // the chip already chosen, it must not switch the chip off as a plain toggle would.
        QTest::keyClick(chips[1], Qt::Key_Enter);
        QCOMPARE(reason->text(), chips[1]->text());
        QVERIFY(chips[1]->isChecked());
        QTest::keyClick(chips[2], Qt::Key_Space);
        QCOMPARE(reason->text(), chips[2]->text());
        QVERIFY(!chips[1]->isChecked() && chips[2]->isChecked());
        chips[0]->setFocus(Qt::TabFocusReason);
        // The last argument marks the event as an automatic repeat, which keyClick cannot send.
        // The repeat arrives at chip 0, but the reason must stay that of chip 2: a held key counts
        // only for its first press.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(chips[0], &held);
        QCOMPARE(reason->text(), chips[2]->text());

        // Puts the focus on a widget, presses Tab there (Shift+Tab with back set) and gives the
        // widget that has the focus afterwards. A chain such as reason to refund is thus checked
        // one step at a time.
        const auto tabFrom = [](QWidget *from, bool back = false) {
            from->setFocus(Qt::TabFocusReason);
            QTest::keyClick(from, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            return QApplication::focusWidget();
        };
        // From the tile "repair_hold" the focus goes on to the first reason chip, so the chips
        // come after the kinds and before the reason field.
        QCOMPARE(tabFrom(tile(screen, QStringLiteral("repair_hold"))), chips.first());
        QCOMPARE(tabFrom(chips.last()), reason);
        QCOMPARE(tabFrom(reason), child<QWidget>(screen, "refundField"));
        QCOMPARE(tabFrom(reason, true), chips.last());
        // The property tells that the chip was reached from the keyboard, which the picture taken
        // next is meant to show.
        QVERIFY(chips.last()->property("keyboardFocus").toBool());
        shots::take(screen, QStringLiteral("returns_reason_chip_focus"));
        screen.resize(1280, 800);
        QCOMPARE(tabFrom(child<QWidget>(screen, "noteField")), child<QWidget>(screen, "confirmReturn"));

        QTest::keyClick(tile(screen, QStringLiteral("swap")), Qt::Key_Return);
        QTRY_COMPARE(rows(screen, "replacementUnit").size(), 2);
        const QList<TapRow *> units = rows(screen, "replacementUnit");
        // In a swap the replacement rows stand between the reason and the note: Tab goes from the
        // reason to the first row, and from the second row to the note.
        QCOMPARE(tabFrom(reason), units[0]);
        QCOMPARE(tabFrom(units[1]), child<QWidget>(screen, "noteField"));
        // A row chosen by Enter keeps the keyboard on its redrawn self.
        const QVariant chosenId = units[1]->property("unitId");
        units[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(units[1], Qt::Key_Return); // the rows are drawn again
        // Compared by the unit's id and not by pointer, because choosing a row draws the list anew
        // and units[1] may be gone by then.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->property("chosen").toBool());
        QCOMPARE(QApplication::focusWidget()->property("unitId"), chosenId);
        shots::take(screen, QStringLiteral("returns_unit_form_keyboard"));
    }

    // Goods picked from their sale know what is left of the line as the
    // form opens; the refund follows the quantity until it is typed.
    void goodsFromTheSaleKnowWhatIsLeft()
    {
        ReturnsSetup s;
        DeviceReturnScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        s.watchToasts(screen);
        pickLine(screen, 1);
        QTRY_COMPARE(screen.view(), DeviceReturnScreen::View::product);
        // Known before the form shows: no turn of the event loop needed.
        QCOMPARE(child<QLabel>(screen, "qtyLeft")->text(), QStringLiteral("2 left on that sale"));
        auto *qty = child<QLineEdit>(screen, "qtyField");
        auto *refund = child<QLineEdit>(screen, "refundField");
        QCOMPARE(refund->text(), QStringLiteral("1,500"));
        // Tab leaves the reason for the refund below it, not a chip above.
        child<QLineEdit>(screen, "reasonField")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(child<QLineEdit>(screen, "reasonField"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), refund);
        typeInto(qty, QStringLiteral("2"));
        // The amount follows the count at the price of the line: 1 × 1,500 at first, then 2 ×
        // 1,500 = 3,000.
        QCOMPARE(refund->text(), QStringLiteral("3,000"));
        shots::take(screen, QStringLiteral("returns_product_form"));
        screen.resize(1280, 800);

        auto *confirm = child<AppButton>(screen, "confirmReturn");
        // 3 is what the line sold, but one of those bags is back, so the limit is the 2 left and
        // the message names that number.
        typeInto(qty, QStringLiteral("3"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(s.toasts.size(), 1);
        QCOMPARE(s.toasts.takeFirst(), QStringLiteral("Only 2 left on that sale"));
        // A part of a bag is refused with the message for a missing count; it is not cut down to
        // 2.
        typeInto(qty, QStringLiteral("2.5"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(s.toasts.size(), 1);
        QCOMPARE(s.toasts.takeFirst(), QStringLiteral("Enter how many came back"));

        // Typing an amount ends the link to the count. It stays at 2500, without separators, when
        // the count is set to 2 next, where the link would have made it 3,000.
        typeInto(refund, QStringLiteral("2500"));
        typeInto(qty, QStringLiteral("2"));
        QCOMPARE(refund->text(), QStringLiteral("2500")); // typed: no longer follows
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(s.toasts.size(), 1);
        QCOMPARE(s.toasts.takeFirst(), QStringLiteral("Return recorded"));
        // The 1 bag from the setup and the 2 from this return: the whole line is back.
        QCOMPARE(s.f.db->getReturnedQtyForSaleItem(s.sold.id, 1), 3);
        // Two returns are stored by now, and the list gives the new one ahead of the setup's.
        QCOMPARE(s.f.db->getProductReturns(s.f.bizId).first().refundAmount, 2500.0);
        QCOMPARE(stockrows::itemQty(s.f, kRice), 5); // restocked
    }

    // Goods count what the stock list counts: the stock in scope, not the
    // item's stored total with a warehouse's stock in it.
    void goodsShowTheStockInScope()
    {
        ReturnsSetup s;
        stockrows::addLocation(s.f, QStringLiteral("loc-depot"), false, Location::typeWarehouse);
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-depot"), kRice, 20, QStringLiteral("loc-depot"), nullptr, 400));
        // 3 bags on the shop's shelf and 20 in the warehouse. The screen must not show this
        // figure; the checks below expect 3.
        QCOMPARE(stockrows::itemQty(s.f, kRice), 23); // the item's stored total
        DeviceReturnScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        typeInto(child<QLineEdit>(screen, "returnsSearch"), QStringLiteral("Rice"));
        QCOMPARE(rows(screen, "productResult").size(), 1);
        QStringList texts;
        for (QLabel *label : rows(screen, "productResult").first()->findChildren<QLabel *>())
            texts << label->text();
        // The label is looked for by its text among all labels of the row, and a failure prints
        // every text found. "Bags" is the item's unit "Bag" made plural for a count of 3.
        QVERIFY2(texts.contains(QStringLiteral("3 Bags in stock")), qPrintable(texts.join(u'|')));
        QTest::mouseClick(rows(screen, "productResult").first(), Qt::LeftButton);
        QTRY_COMPARE(screen.view(), DeviceReturnScreen::View::product);
        QTRY_VERIFY(shownLabel(screen, "cardLine"));
        QCOMPARE(shownLabel(screen, "cardLine")->text(), QStringLiteral("3 Bags currently in stock"));
    }

    // A sold unit traded for goods: the exchange screen finds the
    // replacement by its barcode as typed, caps its quantity at the stock
    // and records everything once confirmed.
    void exchangeAUnitForGoods()
    {
        ReturnsSetup s;
        DeviceReturnScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        s.watchToasts(screen);
        ExchangeScreen *exchange = exchangeFromUnit(screen, "SN-u1");
        QVERIFY(exchange);
        QCOMPARE(child<AppButton>(screen, "confirmReturn")->text(), QStringLiteral("Choose the Replacement Item →"));
        auto *tradeIn = child<QLineEdit>(*exchange, "tradeInField");
        // The trade-in value is carried over from the unit's form, where it was the price paid.
        QCOMPARE(tradeIn->text(), QStringLiteral("200,000"));

        auto *search = child<QLineEdit>(*exchange, "replacementSearch");
        QTRY_VERIFY(search->hasFocus());
        // A part of the barcode "RICE-ABC" is enough here, as long as the letters are typed as
        // stored.
        QTest::keyClicks(search, "ABC");
        QCOMPARE(rows(*exchange, "replacementRow").size(), 1);
        QTest::mouseClick(rows(*exchange, "replacementRow").first(), Qt::LeftButton);
        QCOMPARE(exchange->quantityCap(), 3);
        auto *plus = child<QPushButton>(*exchange, "qtyPlus");
        // Four clicks ask for more than the 3 bags in stock: the count has to stop at the cap and
        // the button go dead there.
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(plus, Qt::LeftButton);
        QCOMPARE(exchange->replacementQty(), 3);
        QVERIFY(!plus->isEnabled());
        QCOMPARE(child<QLabel>(*exchange, "balanceLabel")->text(), QStringLiteral("Refund to customer"));
        // 200,000 for the phone less 3 × 1,500 = 4,500 for the rice leaves 195,500 to hand back.
        QCOMPARE(child<QLabel>(*exchange, "balanceValue")->text(), QStringLiteral("₦195,500"));
        typeInto(tradeIn, QStringLiteral("4000"));
        QCOMPARE(child<QLabel>(*exchange, "balanceLabel")->text(), QStringLiteral("Customer pays"));
        // With a trade-in of 4,000 against goods of 4,500 the balance turns round: the label
        // changes and the customer owes 500. The value shown is positive either way.
        QCOMPARE(child<QLabel>(*exchange, "balanceValue")->text(), QStringLiteral("₦500"));
        // The chip is picked by its mode property and not by its text, so the wording may change
        // without breaking the test.
        for (QPushButton *chip : exchange->findChildren<QPushButton *>(QStringLiteral("payChip")))
            if (chip->property("mode").toString() == PaymentMode::transfer)
                QTest::mouseClick(chip, Qt::LeftButton);
        shots::take(screen, QStringLiteral("exchange_screen"));
        screen.resize(1280, 800);

        QTest::mouseClick(child<AppButton>(*exchange, "confirmExchange"), Qt::LeftButton);
        // The exchange screen closes itself once the message is out, and the returns screen that
        // held it lives on.
        QTRY_VERIFY(s.toasts.contains(QStringLiteral("Exchange complete")));
        QTRY_VERIFY(!screen.findChild<ExchangeScreen *>());
        const QList<DeviceReturn> returns = s.f.db->getDeviceReturns(s.f.bizId);
        QCOMPARE(returns.size(), 1);
        QCOMPARE(returns.first().kind, QStringLiteral("exchange"));
        // The return names the sale made for the replacement, so the id must be set for an
        // exchange; it is read here without asking first.
        const std::optional<Sale> sale = s.f.db->findSale(*returns.first().exchangeSaleId);
        QVERIFY(sale);
        // The new sale carries the trade-in as a discount: 4,500 of rice less 4,000 leaves a total
        // of 500, paid the way the chip said.
        QCOMPARE(sale->total, 500.0);
        QCOMPARE(sale->type, PaymentMode::transfer);
        QCOMPARE(sale->discount, 4000.0);
        QCOMPARE(s.unitStatus(QStringLiteral("u1")), QStringLiteral("returned"));
        QCOMPARE(stockrows::itemQty(s.f, kRice), 0);
    }

    // A phone given in exchange is sold at the service before the exchange
    // is recorded, as at the counter: one another computer sold meanwhile
    // stops it with a sentence, and nothing is recorded.
    void aReplacementPhoneIsSoldAtTheServiceFirst_data()
    {
        // Feeds the test of the same name, which runs once per row: first with the phone free at
        // the service, then with it already sold there.
        QTest::addColumn<bool>("soldElsewhere");
        QTest::newRow("in stock there") << false;
        QTest::newRow("sold on another computer") << true;
    }
    void aReplacementPhoneIsSoldAtTheServiceFirst()
    {
        QFETCH(bool, soldElsewhere);
        ReturnsSetup s;
        InventoryItem tecno = stockrows::item(s.f.bizId, QStringLiteral("item-tecno"), QStringLiteral("Tecno Spark"), 0);
        // Tracked by units like the phone in the setup, so choosing this item leads on to a choice
        // of unit instead of a quantity.
        tecno.isSerialized = true;
        tecno.sellingPrice = 90000;
        s.f.db->upsertInventoryItem(tecno);
        DeviceUnit t1 = phoneUnit(QStringLiteral("t1"));
        // phoneUnit is used elsewhere for units of the setup's phone, so this one is moved to the
        // new item before it is stored.
        t1.itemId = tecno.id;
        s.f.db->addDeviceUnit(t1, {}, {});
        s.data->refreshChanged();
        // Background work has to be over before the other computer sells the phone and before the
        // list of requests is emptied, or leftovers of the setup could end up in the counts below.
        QVERIFY(s.f.waitForBackground());
        // Sells t1 at the service only. The local database is not told, so the unit is still
        // offered as a choice on the exchange screen and the clash shows up on confirming.
        if (soldElsewhere)
            waitTask(s.f.api->sellDeviceUnitRemote(QStringLiteral("t1"), QStringLiteral("sale-on-computer-2")));
        // Emptied after the other computer's sale, so that the requests counted at the end come
        // from the exchange alone.
        s.f.fake.clearRequests();
        DeviceReturnScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        s.watchToasts(screen);
        ExchangeScreen *exchange = exchangeFromUnit(screen, "SN-u1");
        QVERIFY(exchange);
        QTest::keyClicks(child<QLineEdit>(*exchange, "replacementSearch"), "Tecno");
        QTRY_COMPARE(rows(*exchange, "replacementRow").size(), 1);
        QTest::mouseClick(rows(*exchange, "replacementRow").first(), Qt::LeftButton);
        TapRow *u2 = nullptr;
        // The lambda is called on the spot inside the macro, so every try lists the rows afresh
        // until the one for t1 is there.
        QTRY_VERIFY([&] {
            for (TapRow *row : rows(*exchange, "unitChoice"))
                if (row->property("unitId").toString() == u"t1")
                    u2 = row;
            return u2 != nullptr;
        }());
        QTest::mouseClick(u2, Qt::LeftButton);
        QTest::mouseClick(child<AppButton>(*exchange, "confirmExchange"), Qt::LeftButton);
        const QString sellPath = QStringLiteral("/api/inventory/units/t1/sell/");

        if (soldElsewhere) {
            // The exchange stays open to pick another phone.
            QTRY_VERIFY2(s.toasts.contains(QStringLiteral("This phone (…-t1) was already sold on another computer, "
                                                          "so nothing was charged here. The Cloud Sync card names "
                                                          "that sale once it reaches this computer.")),
                         qPrintable(s.toasts.join(QStringLiteral(" | "))));
            // The button must be free again after the refusal; left loading, it would keep the
            // cashier from confirming another phone.
            QVERIFY(!child<AppButton>(*exchange, "confirmExchange")->isLoading());
            QVERIFY(s.f.waitForBackground());
            QVERIFY(screen.findChild<ExchangeScreen *>());
            QCOMPARE(stockrows::count(s.f, QStringLiteral("device_returns")), 0);
            // The one sale is the setup's. Together with u1 still being sold, it shows that
            // neither half of the exchange was stored.
            QCOMPARE(stockrows::count(s.f, QStringLiteral("sales")), 1);
            QCOMPARE(s.unitStatus(QStringLiteral("u1")), QStringLiteral("sold"));
            // Read from the service at once: it shows sold here too, and the
            // Cloud Sync card names it; nothing is sent.
            QCOMPARE(s.unitStatus(QStringLiteral("t1")), QStringLiteral("sold"));
            // Counts the calls still waiting to be sent; those marked as refused are left out by
            // the condition.
            QCOMPARE(stockrows::count(s.f, QStringLiteral("pending_calls"), QStringLiteral("refused_at IS NULL")), 0);
            QCOMPARE(s.f.db->soldElsewhereLines(s.f.bizId).size(), 1);
            return;
        }
        QTRY_VERIFY(s.toasts.contains(QStringLiteral("Exchange complete")));
        // Both the action and the background work have to end before the requests are counted, as
        // a second sell call sent late would otherwise be missed.
        QTRY_COMPARE(runningActions(), 0);
        QVERIFY(s.f.waitForBackground());
        const QList<DeviceReturn> returns = s.f.db->getDeviceReturns(s.f.bizId);
        QCOMPARE(returns.size(), 1);
        const QString saleId = *returns.first().exchangeSaleId;
        // Asked once, before the sale was stored, and not told again.
        const QList<FakeService::Request> asked = s.f.fake.requestsTo(sellPath, "POST");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(s.unitStatus(QStringLiteral("t1")), QStringLiteral("sold"));
        // The unit names the same sale as the return does, so either record leads to the other.
        QCOMPARE(s.f.value(QStringLiteral("device_units"), QStringLiteral("t1"), QStringLiteral("sale_id")).toString(),
                 saleId);
        QCOMPARE(stockrows::count(s.f, QStringLiteral("pending_calls")), 0);
    }

    // Leaving the exchange with its back arrow records nothing and keeps
    // the form as it was.
    void leavingTheExchangeRecordsNothing()
    {
        ReturnsSetup s;
        DeviceReturnScreen screen(s.args());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::keyClicks(child<QLineEdit>(screen, "returnsSearch"), "SN-u1");
        QTest::mouseClick(rows(screen, "unitResult").first(), Qt::LeftButton);
        // A typed amount other than the price paid, so the trade-in field below shows that the
        // form's value was carried over and not the sale's.
        typeInto(child<QLineEdit>(screen, "refundField"), QStringLiteral("150000"));
        QTest::mouseClick(tile(screen, QStringLiteral("exchange")), Qt::LeftButton);
        QTest::mouseClick(child<AppButton>(screen, "confirmReturn"), Qt::LeftButton);
        ExchangeScreen *exchange = nullptr;
        QTRY_VERIFY((exchange = screen.findChild<ExchangeScreen *>()));
        QCOMPARE(child<QLineEdit>(*exchange, "tradeInField")->text(), QStringLiteral("150,000"));
        exchange->findChild<ScreenPage *>()->backButton()->click();
        QTRY_VERIFY(!screen.findChild<ExchangeScreen *>());
        // The form behind the exchange is still there with Exchange chosen, so the user can go on
        // or pick another outcome.
        QCOMPARE(screen.findChild<UnitOutcomeForm *>()->kind(), QStringLiteral("exchange"));
        QCOMPARE(stockrows::count(s.f, QStringLiteral("device_returns")), 0);
        QCOMPARE(stockrows::count(s.f, QStringLiteral("sales")), 1);
    }

    // The menu's tile leads to the screen; from a unit's detail the screen
    // opens on that unit and its back arrow closes it; a unit reached by
    // search goes back to the search.
    void theMenuAndAUnitsDetailLeadHere()
    {
        ReturnsSetup s;
        const std::unique_ptr<Router> routerOwner = s.makeRouter();
        // The router and its view are held separately. The view is declared last and so destroyed
        // first, then the router, then the setup they were made from.
        Router &router = *routerOwner;
        // The routes have to be known before the first go().
        registerScreens(router);
        const std::unique_ptr<QWidget> viewOwner(router.view());
        viewOwner->resize(1280, 800);
        viewOwner->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewOwner.get()));
        router.go(QStringLiteral("/menu"));
        QWidget *tileWidget = nullptr;
        QTRY_VERIFY((tileWidget = viewOwner->findChild<QWidget *>(QStringLiteral("menuTile_returns"))));
        QTest::mouseClick(tileWidget, Qt::LeftButton, {}, tileWidget->rect().center());
        QTRY_COMPARE(router.location(), QStringLiteral("/returns"));
        auto *screen = qobject_cast<DeviceReturnScreen *>(router.currentScreen());
        QVERIFY(screen);
        QCOMPARE(screen->view(), DeviceReturnScreen::View::search);
        QTRY_VERIFY(child<QLineEdit>(*screen, "returnsSearch")->hasFocus());
        // Remembered to prove that going back from a unit found by search stays within the screen:
        // the view changes while the depth does not. Only the next press, from the search, leaves
        // for the menu.
        const int depth = router.depth();
        QTest::keyClicks(child<QLineEdit>(*screen, "returnsSearch"), "SN-u1");
        QTest::mouseClick(rows(*screen, "unitResult").first(), Qt::LeftButton);
        QCOMPARE(screen->view(), DeviceReturnScreen::View::unit);
        screen->findChild<ScreenPage *>()->backButton()->click();
        QCOMPARE(screen->view(), DeviceReturnScreen::View::search);
        QCOMPARE(router.depth(), depth);
        screen->findChild<ScreenPage *>()->backButton()->click();
        QTRY_COMPARE(router.location(), QStringLiteral("/menu"));

        // As the unit detail's "return" pushes it.
        router.push(QStringLiteral("/returns"), QStringLiteral("u1"));
        // Fetched again because the earlier pointer belongs to the screen that was left; the push
        // made a new one, which opens on u1 with no search before it.
        screen = qobject_cast<DeviceReturnScreen *>(router.currentScreen());
        QVERIFY(screen);
        QCOMPARE(screen->view(), DeviceReturnScreen::View::unit);
        QVERIFY(screen->findChild<UnitOutcomeForm *>());
        // One press is enough here: the unit was not reached by search, so there is no search to
        // return to and the screen closes.
        screen->findChild<ScreenPage *>()->backButton()->click();
        QTRY_COMPARE(router.location(), QStringLiteral("/menu"));
    }
};

// Provides main() with the application object and runs the class. The moc output is included below
// because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestReturnsScreen)
#include "tst_returns_screen.moc"
