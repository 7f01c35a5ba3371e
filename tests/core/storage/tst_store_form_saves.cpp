/*
 * Runs one stale-edit scenario over a table of record kinds, then plays it out between two stores
 * that share one fake service. Each table row fills a FormKind with functions for one record type,
 * and staleForm turns that into a StaleForm, whose closure hides the type so that different
 * records fit one test column. The closure seeds a row, reads it as a form would, writes a newer
 * row straight into the table, saves the stale edit, and compares the stored row and then the push
 * with the newer row plus the edit. Background work has to finish before requests are cleared or
 * searched.
 */
#include "core/api/push_payloads.h"
#include "core/storage/menu_item_save.h"
#include "core/storage/transaction.h"
#include "shared/models/app_user.h"
#include "shared/models/customer.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/student.h"
#include "support/record_rows.h"
#include "support/store_fixture.h"

#include <QTest>

#include <functional>

// Every form that edits a stored record saves through one of the store's
// save operations. A form opened before another computer's change (pulled
// meanwhile) must write only the field it changed: every other field keeps
// the newer stored value, and the push sends the fields it changed (the
// service keeps the rest), or the merged row where the call takes a whole
// one.

namespace {

// Fixed times keep the JSON comparisons repeatable. kSaved is later than kCreated, so an edit that
// stamps updatedAt with it really changes that field, and it shows up as a changed field wherever
// the payload carries it.
const DateTime kCreated = DateTime::fromLocal(2025, 2, 3, 8, 30);
const DateTime kSaved = DateTime::fromLocal(2025, 3, 6, 14, 0);

// One form kind: its record, how the store holds it, what another computer
// changes meanwhile, the one field the form changes, and how it saves.
template <class Record>
struct FormKind
{
    // Has to be the table that read looks in, because the meanwhile change is written to it by
    // name and not through the store's own calls.
    QString table;
    std::function<Record(const QString &bizId)> record;
    std::function<void(AppDatabase &, const Record &)> store;
    // The record passed in serves as a key only (its id, bizId or item id). It runs once before
    // the save for the opened form and once after it for the result.
    std::function<Record(AppDatabase &, const Record &)> read;
    // Should touch other fields than edit does. If both set the same field, the edit would win in
    // the expected record and the row would prove nothing about that field.
    std::function<void(Record &)> meanwhile;
    // Runs twice, on the opened record and on the newer one, so it has to set fixed values and not
    // compute them from what the record holds. Otherwise the saved edit and the expected result
    // would drift apart.
    std::function<void(Record &)> edit;
    // Gets the record both as opened and as edited: the difference between the two is what tells
    // the store which fields the form changed.
    std::function<void(AppDatabase &, const Record &opened, const Record &edited)> save;
    // The push of the saved row; none for a form whose row waits for the
    // retry queue.
    std::function<QJsonObject(const Record &)> payload;
    // Which of the requests carries the row's push.
    std::function<bool(const FakeService::Request &, const Record &)> carries;
    // What the pull writes besides the record (no push state for settings).
    QJsonObject pulledMarks{{"synced", 1}};
    // Whether the push carries the changed fields only (else the whole map).
    bool changedOnly = true;
};

// A map's id and the keys whose value differs from `before`'s.
QJsonObject changedFields(const QJsonObject &before, const QJsonObject &after)
{
    // The id goes in up front because it is the same on both sides, so the loop below would leave
    // it out, while a push still needs it to name its row.
    QJsonObject changed{{QStringLiteral("id"), after.value(QStringLiteral("id"))}};
    for (auto it = after.begin(); it != after.end(); ++it) {
        // A key missing from `before` reads as undefined, which differs from any real value, JSON
        // null included, so a newly added key counts as changed. A key that is only in `before` is
        // not reported, since the loop walks `after`.
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    return changed;
}

// A body without an id yields an empty string here, which matches none of the seeded ids, so
// unrelated requests are passed over.
bool carriesId(const FakeService::Request &request, const QString &id)
{
    return request.jsonObject().value(QStringLiteral("id")).toString() == id;
}

// The stale-form story of one kind, on a fresh store.
struct StaleForm
{
    // Checks made inside return from this function only, not from the test that calls it.
    std::function<void(StoreFixture &)> run;
};

// Builds the closure that plays the scenario for one kind. The expected result is the meanwhile
// change with the edit applied on top. With a location whose address moved to 12 Ojuelegba Road
// while the form set the phone to 08091112222, the stored row must show both; a save of the whole
// edited record would bring 4 Herbert Macaulay Way back and fail.
template <class Record>
StaleForm staleForm(FormKind<Record> kind)
{
    // The kind is captured by value because the closure runs in the test function, after the data
    // function that built the kind has returned.
    return {[kind](StoreFixture &f) {
        const Record seeded = kind.record(f.bizId);
        kind.store(*f.db, seeded);
        // Lets the work started by the seeding finish, so that its push cannot arrive after
        // clearRequests and be taken for the push of the save.
        QVERIFY(f.waitForBackground());
        // Read back instead of reusing the seeded record, so whatever the store itself set while
        // writing is part of the opened, newer and expected records alike.
        const Record opened = kind.read(*f.db, seeded); // the form opens with the row

        // Another computer's change, written as the pull writes it.
        Record newer = opened;
        kind.meanwhile(newer);
        // Writing the row directly puts the newer values in place without going through the save
        // operation under test. The marks are added on top of the record's own JSON because they
        // are columns of the table and not fields of the record.
        f.sql().insertOrReplace(kind.table, changedRow(newer.toJson(), kind.pulledMarks));
        f.fake.clearRequests();

        // Starts from the opened record and not from the newer one: this is what makes the form
        // stale, as it still holds the old value of the field changed meanwhile.
        Record edited = opened;
        kind.edit(edited);
        kind.save(*f.db, opened, edited);

        Record expected = newer;
        kind.edit(expected);
        // Read before waiting for background work, so the merged row has to be in the store as
        // soon as the save call returns.
        const Record stored = kind.read(*f.db, seeded);
        QCOMPARE(stored.toJson(), expected.toJson());
        QVERIFY(f.waitForBackground());
        // A kind without a payload also leaves carries empty, and calling an empty std::function
        // throws, so this return has to come before the search.
        if (!kind.payload)
            return;
        const QList<FakeService::Request> &requests = f.fake.requests();
        // Searches from the newest request backwards, so if several requests carry the row, the
        // last one sent is compared.
        const auto sent = std::find_if(requests.crbegin(), requests.crend(),
                                       [&](const FakeService::Request &r) { return kind.carries(r, seeded); });
        // Guards the dereference below: with no matching request the iterator is the end and must
        // not be read.
        QVERIFY(sent != requests.crend());
        // Both branches compare the entire body, so an extra key fails as surely as a missing one.
        // In the first, the difference is taken from the newer record and not from the opened one,
        // so the field changed meanwhile is equal on both sides and must not appear in the push.
        if (kind.changedOnly)
            QCOMPARE(sent->jsonObject(), changedFields(kind.payload(newer), kind.payload(expected)));
        else
            QCOMPARE(sent->jsonObject(), kind.payload(expected));
    }};
}

// Fills in carries for kinds whose push has the record's id in its body. Kinds that are recognised
// in another way, by path or by a certain key, set carries themselves and skip this wrapper.
template <class Record>
FormKind<Record> withId(FormKind<Record> kind)
{
    kind.carries = [](const FakeService::Request &r, const Record &record) { return carriesId(r, record.id); };
    return kind;
}

// Fields not named here keep the defaults of Location. The row that switches the location off
// depends on isActive being true, as otherwise its edit would change nothing but the time.
Location aLocation(const QString &bizId)
{
    return Location{.id = QStringLiteral("l-yaba"),
                    .bizId = bizId,
                    .name = QStringLiteral("Yaba"),
                    .address = QStringLiteral("4 Herbert Macaulay Way"),
                    .phone = QStringLiteral("08030000001"),
                    .type = Location::typeBranch,
                    .isDefault = false,
                    .isActive = true,
                    .createdAt = kCreated,
                    .updatedAt = kCreated};
}

// No updatedAt is set here, and the service edits below stamp none either, so price or name is the
// only field the form changes.
Service aService(const QString &bizId)
{
    Service s;
    s.id = QStringLiteral("svc-soup");
    s.bizId = bizId;
    s.name = QStringLiteral("Pepper Soup");
    s.emoji = QStringLiteral("🍲");
    s.category = QStringLiteral("Plate");
    s.price = 2800;
    s.costPrice = 900;
    s.createdAt = kCreated;
    return s;
}

// The components name items by id, but the combo row's store step adds no such items: the combo is
// saved and compared by itself.
Combo aCombo(const QString &bizId)
{
    Combo c;
    c.id = QStringLiteral("combo-rw");
    c.bizId = bizId;
    c.name = QStringLiteral("Rice & Water");
    c.price = 2100;
    c.components = {ComboComponent{.itemId = QStringLiteral("rice"), .name = QStringLiteral("Jollof"), .qty = 1},
                    ComboComponent{.itemId = QStringLiteral("water"), .name = QStringLiteral("Water"), .qty = 1}};
    c.createdAt = kCreated;
    return c;
}

Supplier aSupplier(const QString &bizId)
{
    Supplier s;
    s.id = QStringLiteral("sup-1");
    s.bizId = bizId;
    s.name = QStringLiteral("Dangote Depot");
    s.contact = QStringLiteral("Musa");
    s.phone = QStringLiteral("08035550000");
    s.createdAt = kCreated;
    return s;
}

Employee anEmployee(const QString &bizId)
{
    Employee e;
    e.id = QStringLiteral("emp-emeka");
    e.bizId = bizId;
    e.name = QStringLiteral("Emeka");
    e.position = QStringLiteral("Cashier");
    e.dateJoined = kCreated;
    e.basicSalary = 47000;
    e.createdAt = kCreated;
    e.updatedAt = kCreated;
    return e;
}

Student aStudent(const QString &bizId)
{
    Student s;
    s.id = QStringLiteral("stu-1");
    s.bizId = bizId;
    s.name = QStringLiteral("Chioma");
    s.program = QStringLiteral("Fashion Design");
    s.totalFee = 120000;
    s.startDate = kCreated;
    s.createdAt = kCreated;
    s.updatedAt = kCreated;
    return s;
}

// The e-mail is left unset on purpose for the row below in which another computer adds one.
Customer aCustomer(const QString &bizId)
{
    Customer c;
    c.id = QStringLiteral("cust-1");
    c.bizId = bizId;
    c.name = QStringLiteral("Mama Chidi");
    c.phone = QStringLiteral("08031234567");
    c.createdAt = kCreated;
    c.updatedAt = kCreated;
    return c;
}

// Also used by the batch and dish recipe rows, whose records point to the id item-coke. Changing
// the id here means changing it there too.
InventoryItem anItem(const QString &bizId)
{
    InventoryItem i;
    i.id = QStringLiteral("item-coke");
    i.bizId = bizId;
    i.name = QStringLiteral("Coca-Cola 50cl");
    i.category = QStringLiteral("Drinks");
    i.sellingPrice = 300;
    i.costPrice = 220;
    i.createdAt = kCreated;
    i.updatedAt = kCreated;
    return i;
}

Position aPosition(const QString &bizId)
{
    return Position{.id = QStringLiteral("pos-1"),
                    .bizId = bizId,
                    .name = QStringLiteral("Supervisor"),
                    .permissions = {PermissionKey::voidSale},
                    .createdAt = kCreated,
                    .updatedAt = kCreated};
}

ExpenseRecord anExpense(const QString &bizId)
{
    ExpenseRecord e;
    e.id = QStringLiteral("exp-1");
    e.bizId = bizId;
    e.description = QStringLiteral("Diesel");
    e.category = QStringLiteral("Transport");
    e.amount = 15000;
    e.date = kCreated;
    e.createdAt = kCreated;
    return e;
}

// Suits kinds that are read as a list, and relies on the seeded row being the first one. For an
// empty list, value(0) gives a default-built record instead of reading out of bounds, so a lost
// row shows up as a failed comparison.
template <class Record>
Record firstOf(const QList<Record> &records)
{
    return records.value(0);
}

} // namespace

// Lets QTest keep a StaleForm in a data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(StaleForm)

class TestStoreFormSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before the test of the same name and then runs that test once per row. Rows
    // only build closures here; no store is touched until a closure runs. Members a row leaves out
    // keep their FormKind defaults: marked as synced, and a push of changed fields only.
    void aStaleFormWritesOnlyWhatItChanged_data()
    {
        QTest::addColumn<StaleForm>("form");

        QTest::newRow("location: phone changed, address moved meanwhile") << staleForm(withId(FormKind<Location>{
            .table = QStringLiteral("locations"),
            .record = aLocation,
            .store = [](AppDatabase &db, const Location &l) { db.upsertLocation(l); },
            .read = [](AppDatabase &db, const Location &l) { return *db.getLocationById(l.id); },
            .meanwhile = [](Location &l) { l.address = QStringLiteral("12 Ojuelegba Road"); },
            .edit = [](Location &l) { l.phone = QStringLiteral("08091112222"); l.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const Location &o, const Location &e) { db.saveLocationDetails(o, e); },
            .payload = locationPushPayload,
        }));
        // Shows that a switch turned from true to false counts as a change like any other: the
        // name becomes Yaba Central from the pull, isActive becomes false from the form, and the
        // push must not carry the name.
        QTest::newRow("location: switched off, renamed meanwhile") << staleForm(withId(FormKind<Location>{
            .table = QStringLiteral("locations"),
            .record = aLocation,
            .store = [](AppDatabase &db, const Location &l) { db.upsertLocation(l); },
            .read = [](AppDatabase &db, const Location &l) { return *db.getLocationById(l.id); },
            .meanwhile = [](Location &l) { l.name = QStringLiteral("Yaba Central"); },
            .edit = [](Location &l) { l.isActive = false; l.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const Location &o, const Location &e) { db.saveLocationDetails(o, e); },
            .payload = locationPushPayload,
        }));
        // Shared by the three service rows, which differ only in the form, the meanwhile change
        // and the edit. The form is captured by value since the save runs long after this call has
        // returned.
        const auto serviceKind = [](AppDatabase::ServiceForm form, std::function<void(Service &)> meanwhile,
                                    std::function<void(Service &)> edit) {
            return withId(FormKind<Service>{
                .table = QStringLiteral("services"),
                .record = aService,
                .store = [](AppDatabase &db, const Service &s) { db.upsertService(s); },
                .read = [](AppDatabase &db, const Service &s) { return firstOf(db.getServices(s.bizId)); },
                .meanwhile = std::move(meanwhile),
                .edit = std::move(edit),
                .save = [form](AppDatabase &db, const Service &o, const Service &e) { db.saveServiceDetails(o, e, form); },
                .payload = servicePushPayload,
            });
        };
        // The edited record still says active, so a whole-record save would bring the removed
        // service back. Expected are price 3200 and active false, with only id and price in the
        // push. The row also counts on getServices listing inactive services; if it did not,
        // firstOf would return a default Service and the comparison would fail.
        QTest::newRow("service: price set, removed meanwhile") << staleForm(serviceKind(
            AppDatabase::ServiceForm::service, [](Service &s) { s.active = false; },
            [](Service &s) { s.price = 3200; }));
        QTest::newRow("pot dish: price set, removed meanwhile") << staleForm(serviceKind(
            AppDatabase::ServiceForm::potDish, [](Service &s) { s.active = false; },
            [](Service &s) { s.price = 3200; }));
        // The reverse of the rows above: here the price moves from 2800 to 3000 behind the form,
        // and the name is what the form changes. The push must carry the new name and leave the
        // price out.
        QTest::newRow("pot dish: renamed, repriced meanwhile") << staleForm(serviceKind(
            AppDatabase::ServiceForm::potDish, [](Service &s) { s.price = 3000; },
            [](Service &s) { s.name = QStringLiteral("Goat Pepper Soup"); }));
        QTest::newRow("combo: renamed, repriced meanwhile") << staleForm(withId(FormKind<Combo>{
            .table = QStringLiteral("combos"),
            .record = aCombo,
            .store = [](AppDatabase &db, const Combo &c) { db.upsertCombo(c); },
            .read = [](AppDatabase &db, const Combo &c) { return firstOf(db.getCombos(c.bizId)); },
            .meanwhile = [](Combo &c) { c.price = 2300; },
            .edit = [](Combo &c) { c.name = QStringLiteral("Rice & Table Water"); },
            .save = [](AppDatabase &db, const Combo &o, const Combo &e) { db.saveComboDetails(o, e); },
            .payload = comboPushPayload,
        }));
        // The note is unset when the form opens, so this covers a field going from nothing to a
        // value, next to a phone number the form still shows as 08035550000.
        QTest::newRow("supplier: note added, phone changed meanwhile") << staleForm(withId(FormKind<Supplier>{
            .table = QStringLiteral("suppliers"),
            .record = aSupplier,
            .store = [](AppDatabase &db, const Supplier &s) { db.upsertSupplier(s); },
            .read = [](AppDatabase &db, const Supplier &s) { return firstOf(db.getSuppliers(s.bizId)); },
            .meanwhile = [](Supplier &s) { s.phone = QStringLiteral("08036660000"); },
            .edit = [](Supplier &s) { s.note = QStringLiteral("Delivers on Mondays"); },
            .save = [](AppDatabase &db, const Supplier &o, const Supplier &e) { db.saveSupplierDetails(o, e); },
            .payload = supplierPushPayload,
        }));
        // The form still holds a salary of 47000. The stored row must end with 52000 and the
        // position Supervisor, and the push must not mention the salary.
        QTest::newRow("employee: position changed, salary raised meanwhile") << staleForm(withId(FormKind<Employee>{
            .table = QStringLiteral("employees"),
            .record = anEmployee,
            .store = [](AppDatabase &db, const Employee &e) { db.upsertEmployee(e); },
            .read = [](AppDatabase &db, const Employee &e) { return firstOf(db.getEmployees(e.bizId)); },
            .meanwhile = [](Employee &e) { e.basicSalary = 52000; },
            .edit = [](Employee &e) { e.position = QStringLiteral("Supervisor"); e.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const Employee &o, const Employee &e) { db.saveEmployeeDetails(o, e); },
            .payload = employeePushPayload,
        }));
        QTest::newRow("student: fee changed, programme changed meanwhile") << staleForm(withId(FormKind<Student>{
            .table = QStringLiteral("students"),
            .record = aStudent,
            .store = [](AppDatabase &db, const Student &s) { db.upsertStudent(s); },
            .read = [](AppDatabase &db, const Student &s) { return firstOf(db.getStudents(s.bizId)); },
            .meanwhile = [](Student &s) { s.program = QStringLiteral("Tailoring"); },
            .edit = [](Student &s) { s.totalFee = 150000; s.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const Student &o, const Student &e) { db.saveStudentDetails(o, e); },
            .payload = studentPushPayload,
        }));
        // The opened and the edited record both lack the e-mail, so its absence is not a change
        // made by the form. A save that took the missing value for a cleared field would wipe the
        // address that was just pulled.
        QTest::newRow("customer: phone changed, e-mail added meanwhile") << staleForm(withId(FormKind<Customer>{
            .table = QStringLiteral("customers"),
            .record = aCustomer,
            .store = [](AppDatabase &db, const Customer &c) { db.upsertCustomer(c); },
            .read = [](AppDatabase &db, const Customer &c) { return firstOf(db.getCustomers(c.bizId)); },
            .meanwhile = [](Customer &c) { c.email = QStringLiteral("chidi@example.com"); },
            .edit = [](Customer &c) { c.phone = QStringLiteral("08097778888"); c.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const Customer &o, const Customer &e) { db.saveCustomerDetails(o, e); },
            .payload = customerPushPayload,
        }));
        // Two fields move behind the form here: the price goes from 300 to 350 and the quantity
        // becomes 40. Saving the new name must leave both as they are and keep both out of the
        // push.
        QTest::newRow("item: renamed, repriced meanwhile") << staleForm(withId(FormKind<InventoryItem>{
            .table = QStringLiteral("inventory"),
            .record = anItem,
            .store = [](AppDatabase &db, const InventoryItem &i) { db.upsertInventoryItem(i); },
            .read = [](AppDatabase &db, const InventoryItem &i) { return *db.getInventoryItemById(i.id); },
            .meanwhile = [](InventoryItem &i) { i.sellingPrice = 350; i.qty = 40; },
            .edit = [](InventoryItem &i) { i.name = QStringLiteral("Coke 50cl"); i.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const InventoryItem &o, const InventoryItem &e) {
                db.saveItemDetails(o, e, QStringLiteral("u-1"), QStringLiteral("Ada"));
            },
            .payload = inventoryItemPushPayload,
        }));
        QTest::newRow("menu item: repriced, renamed meanwhile") << staleForm(withId(FormKind<InventoryItem>{
            .table = QStringLiteral("inventory"),
            .record = anItem,
            .store = [](AppDatabase &db, const InventoryItem &i) { db.upsertInventoryItem(i); },
            .read = [](AppDatabase &db, const InventoryItem &i) { return *db.getInventoryItemById(i.id); },
            .meanwhile = [](InventoryItem &i) { i.name = QStringLiteral("Coke"); i.lowAlert = 12; },
            .edit = [](InventoryItem &i) { i.sellingPrice = 400; i.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const InventoryItem &o, const InventoryItem &e) {
                // Only the item pair is given. The recipe pair, which the dish recipe row fills
                // in, and the last two arguments stay empty, so this save is about the item's own
                // fields.
                menustore::saveMenuItem(db, o, e, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
            },
            .payload = inventoryItemPushPayload,
        }));
        // Cannot use withId, as the push is recognised by the batch id in the request path. The
        // payload function is told to include expiry_date, so it is already narrowed to the
        // change; changedOnly is therefore off and the body is compared with that payload as it
        // is. The quantity must stay 17 in the store and not return to 24.
        QTest::newRow("batch: expiry set, quantity sold meanwhile") << staleForm(FormKind<InventoryBatch>{
            .table = QStringLiteral("inventory_batches"),
            .record = [](const QString &) {
                InventoryBatch b;
                b.id = QStringLiteral("batch-1");
                b.itemId = QStringLiteral("item-coke");
                b.qty = 24;
                b.costPrice = 220;
                b.createdAt = kCreated;
                b.updatedAt = kCreated;
                return b;
            },
            .store = [](AppDatabase &db, const InventoryBatch &b) {
                // The batch belongs to the item that anItem builds, so that item is stored first.
                db.upsertInventoryItem(anItem(QString()));
                db.addBatch(b);
            },
            .read = [](AppDatabase &db, const InventoryBatch &b) { return db.getBatchesForItem(b.itemId).value(0); },
            .meanwhile = [](InventoryBatch &b) { b.qty = 17; },
            .edit = [](InventoryBatch &b) { b.expiryDate = DateTime::fromLocal(2026, 1, 31); b.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const InventoryBatch &o, const InventoryBatch &e) {
                db.updateBatch(o, e, QStringLiteral("u-1"), QStringLiteral("Ada"), QStringLiteral("biz-1"),
                               QStringLiteral("Coke"));
            },
            .payload = [](const InventoryBatch &b) { return batchUpdatePayload(b, {QStringLiteral("expiry_date")}); },
            .carries = [](const FakeService::Request &r, const InventoryBatch &b) { return r.path.contains(b.id); },
            .changedOnly = false,
        });
        // The lines are one list-valued field: the pull makes it syrup and ice, while the form
        // still holds syrup alone. The expected recipe has both lines and the name Coke. The push
        // is found by the recipe's id, so a request carrying the item's id cannot be mistaken for
        // it.
        QTest::newRow("dish recipe: dish renamed, ingredient added meanwhile") << staleForm(withId(FormKind<DishRecipe>{
            .table = QStringLiteral("dish_recipes"),
            .record = [](const QString &bizId) {
                DishRecipe r;
                r.id = QStringLiteral("recipe-1");
                r.bizId = bizId;
                r.finishedItemId = QStringLiteral("item-coke");
                r.finishedItemName = QStringLiteral("Coca-Cola 50cl");
                r.lines = {DishRecipeLine{.itemId = QStringLiteral("syrup"), .name = QStringLiteral("Syrup"), .qty = 1}};
                r.createdAt = kCreated;
                r.updatedAt = kCreated;
                return r;
            },
            .store = [](AppDatabase &db, const DishRecipe &r) {
                db.upsertInventoryItem(anItem(r.bizId));
                db.upsertDishRecipe(r);
            },
            .read = [](AppDatabase &db, const DishRecipe &r) { return *db.getDishRecipeForItem(r.finishedItemId); },
            .meanwhile = [](DishRecipe &r) {
                r.lines << DishRecipeLine{.itemId = QStringLiteral("ice"), .name = QStringLiteral("Ice"), .qty = 2};
            },
            .edit = [](DishRecipe &r) { r.finishedItemName = QStringLiteral("Coke"); r.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const DishRecipe &o, const DishRecipe &e) {
                // The item is read fresh and passed as both opened and edited, so it shows no
                // change of its own and the recipe pair is the only difference to save.
                const InventoryItem item = *db.getInventoryItemById(e.finishedItemId);
                menustore::saveMenuItem(db, item, item, o, e, std::nullopt, std::nullopt);
            },
            .payload = dishRecipePushPayload,
        }));
        // The same call creates and edits: an empty first argument stands for a position with no
        // opened version, as in the store step, and the save step passes the opened record
        // instead. The permissions grow from one to two behind the form and must survive the
        // renaming.
        QTest::newRow("position: renamed, permission granted meanwhile") << staleForm(withId(FormKind<Position>{
            .table = QStringLiteral("positions"),
            .record = aPosition,
            .store = [](AppDatabase &db, const Position &p) { db.upsertPosition(std::nullopt, p, "u-1", "Ada"); },
            .read = [](AppDatabase &db, const Position &p) { return firstOf(db.getPositions(p.bizId)); },
            .meanwhile = [](Position &p) { p.permissions << PermissionKey::viewReports; },
            .edit = [](Position &p) { p.name = QStringLiteral("Floor Supervisor"); p.updatedAt = kSaved; },
            .save = [](AppDatabase &db, const Position &o, const Position &e) { db.upsertPosition(o, e, "u-1", "Ada"); },
            .payload = positionPushPayload,
        }));
        // The form changes only the commission rate, so the stored settings must keep the pulled
        // fee of 200 and the float of 61000, not the 50000 it was opened with. The marks are
        // emptied explicitly, because leaving them out would bring in the synced default.
        QTest::newRow("agent settings: rate changed, fee changed meanwhile") << staleForm(FormKind<POSSettings>{
            .table = QStringLiteral("pos_settings"),
            .record = [](const QString &bizId) { return POSSettings{.bizId = bizId, .currentFloat = 50000}; },
            .store = [](AppDatabase &db, const POSSettings &s) { db.savePOSSettings(s); },
            .read = [](AppDatabase &db, const POSSettings &s) { return db.getPOSSettings(s.bizId); },
            .meanwhile = [](POSSettings &s) { s.flatWithdrawal = 200; s.currentFloat = 61000; },
            .edit = [](POSSettings &s) { s.commissionRate = 2; },
            .save = [](AppDatabase &db, const POSSettings &o, const POSSettings &e) { db.savePOSSettingsDetails(o, e); },
            // The rate alone: the fee and the float stay as the service has them.
            .payload = [](const POSSettings &s) { return posSettingsPayload(s, {QStringLiteral("commission_rate")}); },
            .carries = [](const FakeService::Request &r, const POSSettings &) {
                // Settings are recognised by this key in the body and not by an id. It differs
                // from commission_rate, the field name given to the payload function, so the two
                // have to be kept in step separately.
                return r.jsonObject().contains(QStringLiteral("pos_commission"));
            },
            .pulledMarks = {},
            .changedOnly = false,
        });
        // With neither payload nor carries set, the scenario ends after the stored row is
        // compared: amount 18000 from the pull, the new description from the form.
        QTest::newRow("expense: described, amount corrected meanwhile") << staleForm(FormKind<ExpenseRecord>{
            .table = QStringLiteral("expenses"),
            .record = anExpense,
            .store = [](AppDatabase &db, const ExpenseRecord &e) { db.addExpense(e); },
            .read = [](AppDatabase &db, const ExpenseRecord &e) { return firstOf(db.getAllExpenses(e.bizId)); },
            .meanwhile = [](ExpenseRecord &e) { e.amount = 18000; },
            .edit = [](ExpenseRecord &e) { e.description = QStringLiteral("Diesel for the generator"); },
            .save = [](AppDatabase &db, const ExpenseRecord &o, const ExpenseRecord &e) { db.updateExpense(o, e); },
        });
    }

    void aStaleFormWritesOnlyWhatItChanged()
    {
        QFETCH(StaleForm, form);
        // Each row gets its own fixture, so list reads that take the first record do not meet rows
        // left by another kind.
        StoreFixture f;
        // Kept as the last step: a failed check inside run returns only from the closure, so
        // anything placed after it would still execute.
        form.run(f);
    }

    // Two computers on one service. Computer 1 opens Edit Location;
    // computer 2 changes the address; computer 1's pull brings the new
    // address in behind the open form, whose fields still show the old one;
    // computer 1 changes only the phone and saves. The new address stays on
    // both computers and at the service, with the new phone.
    void twoComputersEditOneLocation()
    {
        StoreFixture f;
        // Declared before the database that lives in it, so the database is destroyed first and
        // its file is no longer in use when the directory is removed.
        QTemporaryDir otherDir;
        AppDatabase other(otherDir.filePath(QStringLiteral("tovra.db")));
        // Both stores talk through the same client, which is how a change pushed by one can be
        // pulled by the other.
        other.setApiClient(f.api.get());
        const Location yaba = aLocation(f.bizId);
        f.db->upsertLocation(yaba);
        // The location has to reach the service before the second store pulls, or there would be
        // nothing for it to fetch.
        QVERIFY(f.waitForBackground());
        QVERIFY(waitTask(other.pullRecentChanges(f.bizId)).complete);
        // Checks that the row arrived, because the lines below dereference the result of the same
        // lookup.
        QVERIFY(other.getLocationById(yaba.id));

        // Both copies are taken before either side saves, so each computer starts from the
        // original address and phone.
        const Location openedHere = *f.db->getLocationById(yaba.id);
        const Location openedThere = *other.getLocationById(yaba.id);
        Location moved = openedThere;
        moved.address = QStringLiteral("12 Ojuelegba Road");
        // One hour before kSaved, so the address change is the older of the two edits and the
        // phone change the newer.
        moved.updatedAt = DateTime::fromLocal(2025, 3, 6, 13, 0);
        other.saveLocationDetails(openedThere, moved);
        // The address has to be at the service before the first store pulls it.
        QVERIFY(f.waitForBackground());
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        // Confirms the premise of the test: the newer address is already in the first store, while
        // openedHere still holds the old one. Without this, the save below would not be tried
        // against a newer row.
        QCOMPARE(f.db->getLocationById(yaba.id)->address, moved.address);

        Location edited = openedHere;
        edited.phone = QStringLiteral("08091112222");
        edited.updatedAt = kSaved;
        // Only phone and updatedAt differ between the two records. Both still carry the old
        // address, which is therefore no change and must not be written or sent.
        f.db->saveLocationDetails(openedHere, edited);
        QVERIFY(f.waitForBackground());
        QVERIFY(waitTask(other.pullRecentChanges(f.bizId)).complete);

        const QList<QJsonObject> atService = f.fake.collection(QStringLiteral("/api/staff/locations/"));
        // One entry means the two saves updated the same location and did not create a second one.
        QCOMPARE(atService.size(), 1);
        QCOMPARE(atService.first().value(QStringLiteral("address")).toString(), *moved.address);
        QCOMPARE(atService.first().value(QStringLiteral("phone")).toString(), *edited.phone);
        // The first store shows that its local merge held, the second that the phone came through
        // the service without undoing its own address change.
        for (AppDatabase *computer : {f.db.get(), &other}) {
            const Location stored = *computer->getLocationById(yaba.id);
            QCOMPARE(stored.address, moved.address);
            QCOMPARE(stored.phone, edited.phone);
        }
    }
};

// The moc include after this line supplies the meta-object code for the class; it is needed here
// because the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(TestStoreFormSaves)
#include "tst_store_form_saves.moc"
