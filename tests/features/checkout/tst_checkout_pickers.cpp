/*
 * Tests the customer, device unit and sale line pickers and the missing-specs sheet, both their
 * rules on plain values and the sheets themselves over a shown window. A sheet test fills a store
 * through Setup, starts the sheet through keep(), acts with clicks and keys, and waits until the
 * done flag is set. A picker's answer is an optional inside an optional: the outer one is set once
 * the sheet has finished, the inner one is empty when nothing was picked. The answer and the flag
 * must live as long as the sheet can still finish, because keep() writes to them through pointers.
 */
#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "core/theme/theme.h"
#include "features/checkout/checkout_fields.h"
#include "features/checkout/customer_picker_sheet.h"
#include "features/checkout/device_unit_picker_sheet.h"
#include "features/checkout/sale_picker_sheet.h"
#include "features/customers/add_edit_customer_sheet.h"
#include "features/checkout/sheet_test_support.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "core/widgets/app_button.h"
#include "support/key_ring.h"
#include "support/sale_rows.h"
#include "support/screen_fixture.h"
#include "support/stock_rows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using sheettest::keep;

// The phone is optional because a customer without one must still be found by name; the filter
// test passes no value for that case.
Customer person(const QString &id, const QString &name, const std::optional<QString> &phone, double owed = 0,
                const QString &type = Customer::typeRetail)
{
    Customer c;
    c.id = id;
    c.name = name;
    c.phone = phone;
    c.totalOwed = owed;
    c.customerType = type;
    return c;
}

// Builds on the shared phone unit and replaces its serial and model. The specs stay as phoneUnit
// leaves them, and the missing-specs tests need them to be empty.
DeviceUnit unitOf(const QString &id, const QString &serial, const QString &model,
                  DeviceUnitStatus status = DeviceUnitStatus::inStock)
{
    DeviceUnit u = salerows::phoneUnit(id, status);
    u.serialNo = serial;
    u.modelNo = model;
    return u;
}

// A business with a signed-in owner, two customers, phone units in stock and
// elsewhere, and a few sales; the shared state over it is the one the
// sheets use.
struct Setup : ScreenFixture
{
    // The order matters: the store is filled and the session set first, then background work is
    // waited for, and start() comes last so that the shared state begins over complete data.
    Setup()
    {
        Business b;
        b.id = f.bizId;
        b.name = QStringLiteral("Ada Stores");
        b.type = QStringLiteral("electronics");
        b.ownerUserId = QStringLiteral("u-1");
        b.createdAt = at("2025-01-02T09:30:00.000");
        b.updatedAt = b.createdAt;
        f.db->saveBusiness(b);
        AppUser owner;
        owner.id = QStringLiteral("u-1");
        owner.bizId = f.bizId;
        owner.name = QStringLiteral("Ada");
        owner.phone = QStringLiteral("08030000001");
        owner.role = UserRole::owner;
        owner.createdAt = b.createdAt;
        f.db->saveUser(owner);
        f.db->setSession(owner.id);
        stockrows::addLocation(f, salerows::kShop, true);
        stockrows::addLocation(f, salerows::kMain);
        // The phone is the serialized item, sold by unit, and the rice is a plain one sold by
        // quantity. The sale line tests need both kinds.
        InventoryItem phone = stockrows::item(f.bizId, salerows::kPhone, QStringLiteral("Phone"), 1000);
        phone.isSerialized = true;
        f.db->upsertInventoryItem(phone);
        f.db->upsertInventoryItem(stockrows::item(f.bizId, salerows::kRice, QStringLiteral("Rice"), 100));
        QVERIFY(f.waitForBackground());
        start();
    }
};

} // namespace

class TestCheckoutPickers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the first test, so all sheets below are built and
    // photographed with the theme in place.
    void initTestCase() { theme::apply(*qApp); }

    // --- customer picker ---

    void customerFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << "" << QStringList{"Ada Obi", "bola ade", "Chike"};
        QTest::newRow("spaces only") << "   " << QStringList{"Ada Obi", "bola ade", "Chike"};
        // Digits are looked up in the phone: "080" is in both 08031234567 and "0802 555", while
        // the customer without a phone drops out.
        QTest::newRow("phone digits") << "080" << QStringList{"Ada Obi", "Chike"};
        QTest::newRow("capitals") << "BOLA" << QStringList{"bola ade"};
        // The spaces around the word are removed before matching. "ade" is then found in "bola
        // ade" but not in "Ada Obi".
        QTest::newRow("trimmed") << "  ade " << QStringList{"bola ade"};
        QTest::newRow("no phone, by name only") << "chi" << QStringList{"Chike"};
        QTest::newRow("no match") << "zz" << QStringList{};
    }
    void customerFilter()
    {
        QFETCH(QString, search);
        const QList<Customer> all{person("1", "Ada Obi", QStringLiteral("08031234567")),
                                  person("2", "bola ade", std::nullopt),
                                  person("3", "Chike", QStringLiteral("0802 555"))};
        QStringList names;
        for (const Customer &c : CustomerFilter::apply(all, search))
            names.append(c.name);
        // The whole list is compared, so the order of the names counts as well as which ones are
        // left.
        QTEST(names, "names");
    }

    // The flag given to title() tells whether a customer is required, and the one given to
    // emptyText() whether a search is active. A customer who owes 0 gets an empty text, not "Owes
    // ₦0".
    void customerTexts()
    {
        QCOMPARE(CustomerFilter::emptyText(false), QStringLiteral("No customers yet."));
        QCOMPARE(CustomerFilter::emptyText(true), QStringLiteral("No match."));
        QCOMPARE(CustomerFilter::title(true), QStringLiteral("Who is this sale for?"));
        QCOMPARE(CustomerFilter::title(false), QStringLiteral("Select customer (optional)"));
        QCOMPARE(CustomerFilter::owesText(person("1", "A", std::nullopt, 0)), QString());
        QCOMPARE(CustomerFilter::owesText(person("1", "A", std::nullopt, 12500)), QStringLiteral("Owes ₦12,500"));
    }

    void customerFormRules()
    {
        CustomerFormRules::Input input;
        // A name of spaces is trimmed to nothing, so it is refused like an empty one, with an
        // error instead of a customer.
        input.name = QStringLiteral("   ");
        QVERIFY_THROWS_EXCEPTION(AppError, CustomerFormRules::build(input, "biz", nullptr));
        input.name = QStringLiteral("  Ngozi  ");
        input.phone = QStringLiteral(" 0803 ");
        input.customerType = Customer::typeWholesale;
        // The null last argument means there is no existing customer to edit, so the result must
        // get an id of its own and start with nothing owed. The untouched email becomes no value
        // rather than an empty text.
        const Customer c = CustomerFormRules::build(input, QStringLiteral("biz"), nullptr);
        QCOMPARE(c.name, QStringLiteral("Ngozi"));
        QCOMPARE(c.phone, std::optional<QString>(QStringLiteral("0803")));
        QCOMPARE(c.email, std::nullopt);
        QCOMPARE(c.bizId, QStringLiteral("biz"));
        QCOMPARE(c.totalOwed, 0.0);
        QCOMPARE(c.customerType, Customer::typeWholesale);
        QVERIFY(!c.id.isEmpty());
        QCOMPARE(CustomerFormRules::savedText(c.name), QStringLiteral("\"Ngozi\" saved!"));
    }

    void customerPickerRun()
    {
        Setup s;
        s.f.db->upsertCustomer(salerows::customer(s.f.bizId, salerows::kCustomer, 12500));
        sheettest::Window w;
        // QApplication reports a focus widget only while one of its windows is active, so the
        // window is activated before the check that the search has the focus.
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        std::optional<std::optional<Customer>> answer;
        bool done = false;
        // The customer is not marked as required here, which is why the sheet offers a skip
        // button. keep() runs up to the first wait at once, so the button can be looked up on the
        // next line.
        keep(pickCustomer(&w.window, *s.data), &answer, &done);
        QVERIFY(w.window.findChild<QPushButton *>("skipButton"));
        // The keys open in the search.
        QTRY_COMPARE(QApplication::focusWidget(), w.window.findChild<QLineEdit *>("customerSearch"));
        // The rows can arrive a little after the sheet opens, so the count is retried instead of
        // read once.
        QTRY_COMPARE(w.window.findChildren<RowTile *>().size(), 1);
        w.shoot(QStringLiteral("customer_picker_sheet"));
        QTest::mouseClick(w.window.findChildren<RowTile *>()[0], Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(answer->value().id, salerows::kCustomer);
    }

    // Finished from the keyboard: Enter in the search picks the one match.
    void customerPickerByKeyboard()
    {
        Setup s;
        s.f.db->upsertCustomer(salerows::customer(s.f.bizId, salerows::kCustomer, 12500));
        // Both names contain "ada", which makes the first search ambiguous. Only "Adamu Bello" is
        // left once the search reads "adamu".
        for (const auto &[id, name] : {std::pair{"c-2", "Ada Obi"}, std::pair{"c-3", "Adamu Bello"}}) {
            Customer c = salerows::customer(s.f.bizId, QString::fromLatin1(id));
            c.name = QString::fromLatin1(name);
            s.f.db->upsertCustomer(c);
        }
        sheettest::Window w;
        std::optional<std::optional<Customer>> answer;
        bool done = false;
        keep(pickCustomer(&w.window, *s.data, true), &answer, &done);
        auto *search = w.window.findChild<QLineEdit *>("customerSearch");
        QTest::keyClicks(search, QStringLiteral("ada"));
        QTest::keyClick(search, Qt::Key_Return); // two match: nothing picked
        QVERIFY(!done);
        // The keys are added to what is already typed, so the search becomes "adamu" and has one
        // match for Enter to pick.
        QTest::keyClicks(search, QStringLiteral("mu"));
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(done);
        QCOMPARE(answer->value().id, QStringLiteral("c-3"));
    }

    // Required mode has no skip; "+ Add New Customer" saves through the
    // store and is the picker's answer at once.
    void customerPickerAddsNew()
    {
        Setup s;
        sheettest::Window w;
        std::optional<std::optional<Customer>> answer;
        bool done = false;
        keep(pickCustomer(&w.window, *s.data, true), &answer, &done);
        QVERIFY(!w.window.findChild<QPushButton *>("skipButton"));
        QCOMPARE(w.window.findChild<QLabel *>("emptyLine")->text(), QStringLiteral("No customers yet."));
        QTest::mouseClick(w.window.findChild<AppButton *>("addNewCustomer"), Qt::LeftButton);
        QLineEdit *name = nullptr;
        // The form opens after the click, so the field is looked up afresh on each retry until it
        // exists and is visible. The pointer is then used for typing below.
        QTRY_VERIFY((name = w.window.findChild<QLineEdit *>("customerName")) && name->isVisible());
        w.shoot(QStringLiteral("add_customer_sheet"));
        // The first save is tried with an empty name. It must only show the message and leave the
        // form open, since the same fields are filled in afterwards.
        QTest::mouseClick(w.window.findChild<AppButton *>("saveCustomer"), Qt::LeftButton);
        QCOMPARE(w.toast(), QStringLiteral("Enter a name"));
        QTest::keyClicks(name, "  Ngozi Eze ");
        QTest::keyClicks(w.window.findChild<QLineEdit *>("customerPhone"), "08099998888");
        QTest::mouseClick(w.window.findChild<AppButton *>("saveCustomer"), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(answer->value().name, QStringLiteral("Ngozi Eze"));
        const QList<Customer> stored = s.f.db->getCustomers(s.f.bizId);
        // Exactly one row shows that the refused first save wrote nothing. The stored id must also
        // be the one in the answer, so the caller gets the saved customer and not a copy with
        // another id.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].id, answer->value().id);
        QCOMPARE(stored[0].phone, std::optional<QString>(QStringLiteral("08099998888")));
        // The shared customer list has to know the new customer too, or other screens would still
        // show an empty list.
        QCOMPARE(s.data->customersProvider().value().size(), 1);
    }

    // Escape ends the sheet with an answer that holds no customer, even in required mode. A caller
    // therefore has to check the inner optional before using it.
    void customerPickerDismissed()
    {
        Setup s;
        sheettest::Window w;
        std::optional<std::optional<Customer>> answer;
        bool done = false;
        keep(pickCustomer(&w.window, *s.data, true), &answer, &done);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(done);
        QVERIFY(!answer->has_value());
    }

    // --- device unit picker and missing specs ---

    void unitRules()
    {
        // The second unit has neither serial nor model and serves as the bare case for the row
        // texts and the missing-specs rules.
        const QList<DeviceUnit> units{unitOf("u1", "IMEI-0001234", "galaxy a14"), unitOf("u2", "", ""),
                                      unitOf("u3", "XYZ", "iPhone")};
        QCOMPARE(UnitPickerRules::filter(units, "1234").size(), 1);
        QCOMPARE(UnitPickerRules::filter(units, " GALAXY ").first().id, QStringLiteral("u1"));
        QCOMPARE(UnitPickerRules::filter(units, "").size(), 3);
        QCOMPARE(UnitPickerRules::rowTitle(units[1]), QStringLiteral("(no serial)"));
        // Without a model the separator goes as well, leaving "new" instead of " · new".
        QCOMPARE(UnitPickerRules::rowSub(units[1]), QStringLiteral("new"));
        QCOMPARE(UnitPickerRules::rowSub(units[0]), QStringLiteral("galaxy a14 · new"));
        QCOMPARE(UnitPickerRules::emptyText(false), QStringLiteral("No units in stock."));
        QCOMPARE(UnitPickerRules::emptyText(true), QStringLiteral("No match."));
        QCOMPARE(UnitPickerRules::statusLabel(DeviceUnitStatus::swappedOut), QStringLiteral("Swapped Out"));

        // The sheet is needed only when both the model and the specs are missing. Either one is
        // enough to pass over it, as the next two checks show with a model alone and with specs
        // alone.
        QVERIFY(MissingSpecRules::needsSheet(units[1]));
        QVERIFY(!MissingSpecRules::needsSheet(units[0]));
        DeviceUnit specsOnly = units[1];
        specsOnly.specs = {{QStringLiteral("RAM"), QStringLiteral("8GB")}};
        QVERIFY(!MissingSpecRules::needsSheet(specsOnly));
        // Keys are compared without surrounding spaces and without regard to case, and a row
        // counts even while its value is empty. This is what keeps a second row for the same key
        // from being added.
        QVERIFY(specrows::hasKey({{QStringLiteral(" ram "), QString()}}, QStringLiteral("RAM")));
        QVERIFY(!specrows::hasKey({{QStringLiteral("Storage"), QString()}}, QStringLiteral("RAM")));
    }

    // Only units in stock, at every location; a tap answers the unit.
    void unitPickerRun()
    {
        Setup s;
        s.f.db->addDeviceUnit(unitOf("u1", "IMEI-111", "A14"), std::nullopt, std::nullopt);
        DeviceUnit atMain = unitOf("u2", "IMEI-222", "");
        atMain.locationId = salerows::kMain;
        s.f.db->addDeviceUnit(atMain, std::nullopt, std::nullopt);
        s.f.db->addDeviceUnit(unitOf("u3", "IMEI-333", "", DeviceUnitStatus::sold), std::nullopt, std::nullopt);
        // The picker gets an item with just an id and a name, so the units it lists must come from
        // the store and not from the item passed in.
        InventoryItem phone;
        phone.id = salerows::kPhone;
        phone.name = QStringLiteral("Phone");
        sheettest::Window w;
        std::optional<std::optional<DeviceUnit>> answer;
        bool done = false;
        keep(pickDeviceUnit(&w.window, *s.data, phone), &answer, &done);
        // Three units were added, but the sold one must not be listed. The unit at the second
        // location must be, which leaves two.
        QTRY_COMPARE(w.window.findChildren<RowTile *>().size(), 2);
        w.shoot(QStringLiteral("device_unit_picker_sheet"));
        QTest::keyClicks(w.window.findChild<QLineEdit *>("unitSearch"), "222");
        QTRY_COMPARE(w.window.findChildren<RowTile *>().size(), 1);
        // The search now reads "222x", which matches no unit, so the rows give way to the text for
        // a failed search.
        QTest::keyClicks(w.window.findChild<QLineEdit *>("unitSearch"), "x");
        QTRY_COMPARE(w.window.findChild<QLabel *>("emptyLine")->text(), QStringLiteral("No match."));
        // setText replaces the whole search, unlike the typed keys, which would only add to
        // "222x".
        w.window.findChild<QLineEdit *>("unitSearch")->setText(QStringLiteral("222"));
        QTRY_COMPARE(w.window.findChildren<RowTile *>().size(), 1);
        QTest::mouseClick(w.window.findChildren<RowTile *>()[0], Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(answer->value().id, QStringLiteral("u2"));
    }

    // What is typed must end up in two places: the unit handed back to the caller and the row in
    // the store. Both are compared at the end.
    void missingSpecsSaved()
    {
        Setup s;
        const DeviceUnit bare = unitOf("u1", "IMEI-111", "");
        s.f.db->addDeviceUnit(bare, std::nullopt, std::nullopt);
        sheettest::Window w;
        std::optional<DeviceUnit> answer;
        bool done = false;
        keep(maybeCaptureMissingSpecs(&w.window, *s.data, bare), &answer, &done);
        QVERIFY(!done);
        QTest::keyClicks(w.window.findChild<QLineEdit *>("specModel"), " A14 ");
        QPushButton *ram = nullptr;
        // The chips share one object name, so the right one is found by the word it carries in a
        // property.
        for (auto *chip : w.window.findChildren<QPushButton *>("chip"))
            if (chip->property("word").toString() == QStringLiteral("RAM"))
                ram = chip;
        QTest::mouseClick(ram, Qt::LeftButton);
        QTest::mouseClick(ram, Qt::LeftButton); // one row only
        QCOMPARE(w.window.findChildren<QLineEdit *>("specKey").size(), 1);
        auto *sheet = w.window.findChild<MissingSpecSheet *>();
        // The layout follows the added row with a delay, so the height is retried. A body shorter
        // than its size hint would cut off the row just added.
        QTRY_VERIFY(sheet->body()->height() >= sheet->body()->sizeHint().height()); // grown with the row
        QTest::keyClicks(w.window.findChild<QLineEdit *>("specValue"), "4GB");
        w.shoot(QStringLiteral("missing_spec_sheet"));
        QTest::mouseClick(w.window.findChild<AppButton *>("specSave"), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(answer->modelNo, QStringLiteral("A14"));
        QCOMPARE(answer->specs, (DeviceSpecs{{"RAM", "4GB"}}));
        // The unit is read back from the store, because a correct answer alone would not prove
        // that the save took place.
        const DeviceUnit stored = *s.f.db->getDeviceUnitById(QStringLiteral("u1"));
        QCOMPARE(stored.modelNo, QStringLiteral("A14"));
        QCOMPARE(stored.specs, (DeviceSpecs{{"RAM", "4GB"}}));
    }

    // A save that fails is said and nothing unsaved reaches the caller:
    // the sheet stays, and Skip answers the unit as it was.
    void missingSpecsSaveFails()
    {
        Setup s;
        const DeviceUnit bare = unitOf("u1", "IMEI-111", "");
        s.f.db->addDeviceUnit(bare, std::nullopt, std::nullopt);
        // The unit is stored first and only then are updates to its table made to fail, so the
        // failure hits the save from the sheet and not the preparation.
        salerows::breakWrites(s.f, QStringLiteral("device_units"), QStringLiteral("UPDATE"));
        sheettest::Window w;
        std::optional<DeviceUnit> answer;
        bool done = false;
        keep(maybeCaptureMissingSpecs(&w.window, *s.data, bare), &answer, &done);
        QTest::keyClicks(w.window.findChild<QLineEdit *>("specModel"), "A14");
        QTest::mouseClick(w.window.findChild<AppButton *>("specSave"), Qt::LeftButton);
        QCOMPARE(w.toast(), QStringLiteral("Could not save the unit's details. Try again, or Skip."));
        QVERIFY(!done);
        QTest::mouseClick(w.window.findChild<AppButton *>("specSkip"), Qt::LeftButton);
        QTRY_VERIFY(done);
        // The typed "A14" must not show up here. Handing it back would let the caller use a model
        // that the store does not have.
        QCOMPARE(answer->modelNo, QString());
    }

    // There is nothing to ask for, so the answer is ready as soon as the call returns and no
    // waiting is needed. The unit is not in the store either, which shows that this path works
    // from the unit passed in.
    void unitWithModelSkipsTheSheet()
    {
        Setup s;
        sheettest::Window w;
        std::optional<DeviceUnit> answer;
        bool done = false;
        keep(maybeCaptureMissingSpecs(&w.window, *s.data, unitOf("u1", "S", "M")), &answer, &done);
        QVERIFY(done);
        QCOMPARE(answer->modelNo, QStringLiteral("M"));
    }

    // --- sale line picker ---

    void saleLineStates_data()
    {
        QTest::addColumn<qint64>("qty");
        QTest::addColumn<int>("returned");
        QTest::addColumn<bool>("unit");
        QTest::addColumn<bool>("pickable");
        QTest::addColumn<QString>("side");
        // The quantity column is qint64, so the number is wrapped: a bare 5 would be an int and
        // would not match the column.
        QTest::newRow("untouched") << qint64(5) << 0 << false << true << "";
        QTest::newRow("2 of 5 back") << qint64(5) << 2 << false << true << "3 of 5 left";
        QTest::newRow("all back") << qint64(5) << 5 << false << false << "Fully returned";
        // A line for a single unit stays pickable with 1 of 1 returned and shows no count, unlike
        // the quantity line above it, which is closed at 5 of 5.
        QTest::newRow("unit line") << qint64(1) << 1 << true << true << "";
        // The -1 is a marker that makes the lookup throw. A failed lookup must leave the line
        // pickable and without a side text, not block it.
        QTest::newRow("lookup fails") << qint64(2) << -1 << false << true << "";
    }
    void saleLineStates()
    {
        QFETCH(qint64, qty);
        QFETCH(int, returned);
        QFETCH(bool, unit);
        SaleItem line = salerows::stockLine(salerows::kRice, qty, 100, 50);
        if (unit)
            line.unitId = QStringLiteral("u1");
        // The returned quantity is passed as a function and not as a number, so lineState itself
        // has to catch the error when the lookup throws.
        const auto state = SalePickerRules::lineState(line, [returned]() -> int {
            if (returned < 0)
                throw std::runtime_error("disk I/O error");
            return returned;
        });
        QTEST(state.pickable, "pickable");
        QTEST(state.side, "side");
    }

    void saleFilter()
    {
        QList<Sale> sales;
        for (int i = 0; i < 35; ++i) {
            Sale sale = salerows::sale("biz", QStringLiteral("s%1").arg(i), {salerows::stockLine("rice", 1, 10, 5)});
            // The sales are one minute apart, s0 at 09:00 and s34 at 09:34, so their numbers also
            // give their order in time.
            sale.createdAt = at("2025-03-05T09:00:00.000").addSecs(i * 60);
            sales.append(sale);
        }
        sales[3].customerName = QStringLiteral("Mama Chidi");
        sales[4].items[0].name = QStringLiteral("Golden Penny Spaghetti");
        sales[5].voided = true;
        sales[5].ref = QStringLiteral("QV-VOID");
        const QList<Sale> all = SalePickerRules::shown(sales, "");
        // Of 35 sales one is voided, and 30 of the other 34 are shown. The voided s5 would be the
        // 30th newest, so limiting the list before dropping it would leave only 29.
        QCOMPARE(all.size(), 30);
        QCOMPARE(all.first().id, QStringLiteral("s34")); // newest first
        QCOMPARE(SalePickerRules::shown(sales, "qv-s17").first().id, QStringLiteral("s17"));
        // s3 is older than the 30 sales shown without a search, which end at s4. Finding it proves
        // that the search covers all sales and the limit is applied afterwards.
        QCOMPARE(SalePickerRules::shown(sales, "CHIDI").first().id, QStringLiteral("s3"));
        QCOMPARE(SalePickerRules::shown(sales, "spaghetti").first().id, QStringLiteral("s4"));
        // The reference matches, but a voided sale must stay hidden from a search too.
        QVERIFY(SalePickerRules::shown(sales, "qv-void").isEmpty());
        QVERIFY(SalePickerRules::cardSub(sales[0]).startsWith(QStringLiteral("Walk-in · ")));
        QCOMPARE(SalePickerRules::emptyText(false), QStringLiteral("No sales yet."));
    }

    // Remaining quantities come from the store's returns of each line.
    void salePickerRun()
    {
        Setup s;
        const QString saleId = QStringLiteral("5a1e0000-0000-4000-8000-0000000000a1");
        // Two lines hold the same product on purpose: returns must be counted by line, and
        // counting them by product would mix up the two rice lines.
        Sale sale = salerows::sale(s.f.bizId, saleId,
                                   {salerows::stockLine(salerows::kRice, 5, 200, 100),
                                    salerows::stockLine(salerows::kRice, 2, 200, 100),
                                    salerows::unitLine(salerows::kPhone, QStringLiteral("u1"), 90000, 70000)});
        sale.customerName = QStringLiteral("Mama Chidi");
        s.f.db->addSale(sale);
        for (const auto &[line, qty] : {std::pair{0, 2}, std::pair{1, 2}}) {
            AppDatabase::ProductReturnRequest request;
            request.bizId = s.f.bizId;
            request.itemId = salerows::kRice;
            request.itemName = QStringLiteral("Rice");
            request.saleId = saleId;
            request.lineIndex = line;
            request.qty = qty;
            request.reason = QStringLiteral("Damaged");
            s.f.db->recordProductReturn(request);
        }
        QCOMPARE(s.f.db->getReturnedQtyForSaleItem(saleId, 0), 2);
        // The sale and its returns were written straight to the store, so the shared sales are
        // invalidated before the sheet reads them.
        s.data->salesProvider().invalidate();

        sheettest::Window w;
        std::optional<std::optional<SaleLinePick>> answer;
        bool done = false;
        keep(pickSaleItem(&w.window, *s.data), &answer, &done);
        QVERIFY(w.window.findChild<QLineEdit *>("saleSearch")->hasFocus());
        QTest::keyClicks(w.window.findChild<QLineEdit *>("saleSearch"), "chidi");
        // The search has to finish before a card is looked up, so that the header clicked belongs
        // to the filtered list.
        QTRY_VERIFY(!w.window.findChild<SaleItemPickerSheet *>()->searching());
        QWidget *header = nullptr;
        QTRY_VERIFY((header = w.window.findChild<QWidget *>("saleCardHeader")));
        QTest::mouseClick(header, Qt::LeftButton);
        QTRY_COMPARE(w.window.findChildren<RowTile *>("saleLine").size(), 3);
        const QList<RowTile *> lines = w.window.findChildren<RowTile *>("saleLine");
        QCOMPARE(lines[0]->findChild<QLabel *>("rowSide")->text(), QStringLiteral("3 of 5 left"));
        QCOMPARE(lines[1]->findChild<QLabel *>("rowSide")->text(), QStringLiteral("Fully returned"));
        QVERIFY(!lines[1]->isPickable());
        QVERIFY(lines[2]->isPickable());
        w.shoot(QStringLiteral("sale_picker_sheet"));
        QTest::mouseClick(lines[1], Qt::LeftButton); // fully returned: nothing
        QVERIFY(!done);
        QTest::mouseClick(lines[0], Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(answer->value().sale.id, saleId);
        // The answer gives the line by its index in the sale, the same index the returns were
        // recorded under.
        QCOMPARE(answer->value().line, 0);
    }

    // From the keyboard alone: Tab from the search reaches the first sale
    // with its focus mark, Enter opens it and keeps the focus on it, the
    // arrows walk its lines (a fully returned one picks nothing) and Enter
    // picks; a sale opened and closed again keeps the keyboard too.
    void salePickerByKeyboard()
    {
        Setup s;
        const QString older = QStringLiteral("5a1e0000-0000-4000-8000-0000000000b1");
        const QString newer = QStringLiteral("5a1e0000-0000-4000-8000-0000000000b2");
        Sale first = salerows::sale(s.f.bizId, older, {salerows::stockLine(salerows::kRice, 1, 200, 100)});
        first.createdAt = at("2025-03-01T09:00:00.000");
        s.f.db->addSale(first);
        Sale second = salerows::sale(s.f.bizId, newer,
                                     {salerows::stockLine(salerows::kRice, 2, 200, 100),
                                      salerows::unitLine(salerows::kPhone, QStringLiteral("u1"), 90000, 70000)});
        second.createdAt = at("2025-03-02T09:00:00.000");
        s.f.db->addSale(second);
        // Both pieces of rice on the newer sale go back, so its first line cannot be picked and
        // the keyboard has to get past it to reach the phone.
        AppDatabase::ProductReturnRequest request;
        request.bizId = s.f.bizId;
        request.itemId = salerows::kRice;
        request.itemName = QStringLiteral("Rice");
        request.saleId = newer;
        request.lineIndex = 0;
        request.qty = 2;
        request.reason = QStringLiteral("Damaged");
        s.f.db->recordProductReturn(request);
        s.data->salesProvider().invalidate();

        sheettest::Window w;
        std::optional<std::optional<SaleLinePick>> answer;
        bool done = false;
        keep(pickSaleItem(&w.window, *s.data), &answer, &done);
        auto *search = w.window.findChild<QLineEdit *>("saleSearch");
        QTRY_VERIFY(search->hasFocus());
        // Both cards must exist and be visible before Tab is pressed, because a header not yet
        // shown cannot take the focus.
        const auto headersShown = [&w] {
            const QList<QWidget *> headers = w.window.findChildren<QWidget *>("saleCardHeader");
            return headers.size() == 2 && std::all_of(headers.begin(), headers.end(), [](QWidget *h) { return h->isVisible(); });
        };
        QTRY_VERIFY(headersShown());
        // Climbs from a widget to the card around it and reads which sale that card shows. Outside
        // a card it answers an empty text, which fails the comparisons below.
        const auto cardOf = [](QWidget *w) {
            for (; w; w = w->parentWidget()) {
                if (w->objectName() == QLatin1String("saleCard"))
                    return w->property("saleId").toString();
            }
            return QString();
        };
        // The focus widget is asked for again on each use, so no pointer to a header is kept while
        // a card opens or closes.
        const auto focused = [] { return QApplication::focusWidget(); };

        // The newer sale was stored second but comes first in the list, so Tab from the search
        // must land on it.
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), QStringLiteral("saleCardHeader"));
        QCOMPARE(cardOf(focused()), newer);
        QVERIFY(focused()->property("keyboardFocus").toBool());
        QVERIFY(keyring::shown(focused()));
        QTest::keyClick(focused(), Qt::Key_Down);
        QCOMPARE(cardOf(focused()), older);
        QTest::keyClick(focused(), Qt::Key_Up);
        QCOMPARE(cardOf(focused()), newer);

        // Open and close it: the focus stays on its header each time.
        for (const int lines : {2, 0}) {
            QTest::keyClick(focused(), Qt::Key_Return);
            QTRY_COMPARE(w.window.findChildren<RowTile *>("saleLine").size(), lines);
            QTRY_VERIFY(focused() && focused()->objectName() == QLatin1String("saleCardHeader") &&
                        focused()->isVisible());
            QCOMPARE(cardOf(focused()), newer);
            QVERIFY(focused()->property("keyboardFocus").toBool());
        }
        // Space opens a card just as Enter does, which leaves the 2 lines in place for the walk
        // that follows.
        QTest::keyClick(focused(), Qt::Key_Space);
        QTRY_COMPARE(w.window.findChildren<RowTile *>("saleLine").size(), 2);
        QTRY_VERIFY(focused() && focused()->objectName() == QLatin1String("saleCardHeader"));

        QTest::keyClick(focused(), Qt::Key_Down);
        // The cast tells a line from a header: it gives null if Down moved to the other card
        // instead of into the open one.
        auto *line = qobject_cast<RowTile *>(focused());
        QVERIFY(line);
        QVERIFY(!line->isPickable()); // the rice, all returned
        w.shoot(QStringLiteral("sale_picker_keyboard"));
        // A line that cannot be picked still takes the focus, but Enter on it must leave the sheet
        // open.
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(!done);
        QTest::keyClick(line, Qt::Key_Tab);
        QVERIFY(qobject_cast<RowTile *>(focused()));
        QVERIFY(qobject_cast<RowTile *>(focused())->isPickable());
        QTest::keyClick(focused(), Qt::Key_Return);
        QTRY_VERIFY(done);
        QCOMPARE(answer->value().sale.id, newer);
        // The phone is the second line of the sale, so its index is 1. The returned rice before it
        // still counts.
        QCOMPARE(answer->value().line, 1);
    }
};

// The sheets are real widgets, so these tests need a full application object, which initTestCase
// also passes to the theme.
QTEST_MAIN(TestCheckoutPickers)
#include "tst_checkout_pickers.moc"
