/*
 * Runs the database's retry of unsent work against a fake service and compares three things: what
 * the service received, which rows became marked as synced, and what stayed in the outbox table.
 * Rows start out waiting either because a test writes them straight into their table, or because a
 * database method wrote them and its first push was made to fail. The run's result, the synced
 * columns and the fake's request log are then checked together. Tests that use database methods
 * wait for background work before they look at the log or clear it, since those methods push on
 * their own.
 */
#include "core/api/api_call.h"
#include "core/storage/pending_pin.h"
#include "core/storage/pin_hash.h"
#include "core/storage/sync_result.h"
#include "core/storage/sync_runs.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/payslip.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/student.h"
#include "shared/models/waybill.h"
#include "support/sale_rows.h"
#include "support/store_fixture.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QTest>

#include <functional>

// The retry queue: every pending row of the business goes to the service
// again, kind after kind, with its first push's map; rows that fail give
// failure lines and stay pending; the outbox is sent in order.
namespace {

using namespace stockrows;
using namespace salerows;

// One fixed moment for the stamped records and for the rows inserted by plain SQL, which bind it
// through toIso(). Both ways of seeding therefore carry the same time.
const DateTime kWhen = at("2025-03-05T09:07:00.000");

// A record with its id, business and times set, so that its row form reads
// back; the test sets what it is about.
template <typename Record>
Record stamped(Record r, const QString &id, const QString &bizId)
{
    // The record comes in by value, so callers can pass a fresh temporary such as Sale{} and keep
    // the returned copy. Fields that are not stamped here keep whatever the record came with.
    r.id = id;
    // The requires test depends on the template type, so a record without the member drops the
    // branch at compile time instead of failing to build. A model that later gains a field of one
    // of these names is stamped without a change here.
    if constexpr (requires { r.bizId; })
        r.bizId = bizId;
    if constexpr (requires { r.createdAt; })
        r.createdAt = kWhen;
    if constexpr (requires { r.updatedAt; })
        r.updatedAt = kWhen;
    if constexpr (requires { r.date; })
        r.date = kWhen;
    if constexpr (requires { r.dateJoined; })
        r.dateJoined = kWhen;
    // One test stands for three fields: a record type that has periodStart must also have
    // periodEnd and paidAt, or this template no longer compiles for it.
    if constexpr (requires { r.periodStart; }) {
        r.periodStart = kWhen;
        r.periodEnd = kWhen;
        r.paidAt = kWhen;
    }
    if constexpr (requires { r.validUntil; })
        r.validUntil = kWhen;
    if constexpr (requires { r.startDate; })
        r.startDate = kWhen;
    // As with the pay period, businessDate vouches for openedAt too, so a type with the first and
    // not the second would break the build.
    if constexpr (requires { r.businessDate; }) {
        r.businessDate = kWhen;
        r.openedAt = kWhen;
    }
    return r;
}

// Stores the record's row as it is, waiting for its push (no push is made).
template <typename Record>
void pending(StoreFixture &f, const QString &table, const Record &record)
{
    // toJson() is stored with its synced value untouched, and the tests rely on such a row
    // counting as pending. Seeds that must count as pushed put synced = 1 into the row themselves,
    // as seedEveryKind() does for its parents.
    f.sql().insertOrReplace(table, record.toJson());
}

// Gives the flag back as text, which is why the checks compare with "1" for delivered and "0" for
// still waiting, not with numbers.
QString lastSyncedValue(StoreFixture &f, const QString &table, const QString &id)
{
    return f.value(table, id, QStringLiteral("synced")).toString();
}

// Every POST gets `reply` in place of the service's answer.
void answerEveryPost(StoreFixture &f, const FakeService::Reply &reply)
{
    // A pattern matches by its number of path segments. The shortest push path, /api/pos/, has two
    // and the longest, /api/messaging/customers/cust-parent/credit/, has five, so patterns of two
    // to five segments cover the queue. A new kind with a longer path would need another pattern,
    // or it would get the service's normal answer. The handler keeps its own copy of the reply, so
    // it can outlive this call.
    for (const char *pattern : {"/{id}/{id}/", "/{id}/{id}/{id}/", "/{id}/{id}/{id}/{id}/", "/{id}/{id}/{id}/{id}/{id}/"})
        f.fake.setHandler("POST", QLatin1String(pattern), [reply](const FakeService::Request &) { return reply; });
}

// One pending row of each kind the queue pushes, in the queue's order: the
// table, the row's id, the start of its failure line and where it is sent.
struct KindCase
{
    QString table;
    QString id;
    // Ends with a colon and a space so that the reason can be appended. For the expense row,
    // `expense "Fuel": ` followed by `400 {detail: Invalid}` makes the complete line a refused
    // push must give.
    QString line;
    QString path;
};

// The order of the returned list is an expectation in itself: pushesEveryKindInOrder() compares it
// with the order in which paths were posted, and failureLinesFollowTheKinds() with the order of
// the failure lines. A new kind has to be added at its place in the queue. Row ids are the table
// name plus "-1", which unreadableRowDoesNotStopTheRun() uses to work out the row it spoils.
QList<KindCase> seedEveryKind(StoreFixture &f)
{
    const QString biz = f.bizId;
    // Parents the child rows reach the business through; already pushed.
    InventoryItem phone = stamped(InventoryItem{}, QStringLiteral("item-parent"), biz);
    phone.name = QStringLiteral("Phone");
    QJsonObject phoneRow = phone.toJson();
    // Marking the parents as synced keeps them out of the run. Left pending, they would add two
    // pushes and two to the pending count, and the comparisons with cases.size() would fail.
    phoneRow.insert(QStringLiteral("synced"), 1);
    f.sql().insertOrReplace(QStringLiteral("inventory"), phoneRow);
    Customer buyer = stamped(Customer{}, QStringLiteral("cust-parent"), biz);
    buyer.name = QStringLiteral("Ada");
    QJsonObject buyerRow = buyer.toJson();
    buyerRow.insert(QStringLiteral("synced"), 1);
    f.sql().insertOrReplace(QStringLiteral("customers"), buyerRow);

    QList<KindCase> cases;
    // Builds the case for kinds whose failure line quotes a name: table "expenses", label
    // "expense" and name "Fuel" give the id "expenses-1" and the line start `expense "Fuel": `. It
    // does not see the stored record, so the record's id and name must be given the same values by
    // hand.
    auto named = [&](const QString &table, const QString &label, const QString &name, const QString &path) {
        cases << KindCase{table, table + QStringLiteral("-1"), label + QStringLiteral(" \"") + name + QStringLiteral("\": "),
                          path};
    };

    ExpenseRecord expense = stamped(ExpenseRecord{}, QStringLiteral("expenses-1"), biz);
    expense.description = QStringLiteral("Fuel");
    pending(f, QStringLiteral("expenses"), expense);
    named(QStringLiteral("expenses"), QStringLiteral("expense"), QStringLiteral("Fuel"), QStringLiteral("/api/finance/expenses/"));

    IncomeRecord income = stamped(IncomeRecord{}, QStringLiteral("income-1"), biz);
    income.description = QStringLiteral("Tips");
    pending(f, QStringLiteral("income"), income);
    named(QStringLiteral("income"), QStringLiteral("income"), QStringLiteral("Tips"), QStringLiteral("/api/finance/income/"));

    Customer customer = stamped(Customer{}, QStringLiteral("customers-1"), biz);
    customer.name = QStringLiteral("Bisi");
    pending(f, QStringLiteral("customers"), customer);
    named(QStringLiteral("customers"), QStringLiteral("customer"), QStringLiteral("Bisi"),
          QStringLiteral("/api/messaging/customers/"));

    Sale sale = stamped(Sale{}, QStringLiteral("sales-1"), biz);
    sale.ref = QStringLiteral("QV-1");
    // One line of 1 at 500 agrees with the total of 500 below. It names the parent item that was
    // stored as already pushed, so the sale refers to nothing that still waits.
    sale.items = {stockLine(QStringLiteral("item-parent"), 1, 500, 300)};
    sale.total = 500;
    pending(f, QStringLiteral("sales"), sale);
    named(QStringLiteral("sales"), QStringLiteral("sale"), QStringLiteral("QV-1"), QStringLiteral("/api/sales/"));

    InventoryItem item = stamped(InventoryItem{}, QStringLiteral("inventory-1"), biz);
    item.name = QStringLiteral("Rice");
    pending(f, QStringLiteral("inventory"), item);
    named(QStringLiteral("inventory"), QStringLiteral("stock"), QStringLiteral("Rice"), QStringLiteral("/api/inventory/"));

    InventoryBatch batch = stamped(InventoryBatch{}, QStringLiteral("inventory_batches-1"), biz);
    // A batch has no name to quote, so its failure line names the item, and the same item id
    // becomes part of the path it is posted to. Both expectations below change if this id does.
    batch.itemId = QStringLiteral("item-parent");
    batch.qty = 4;
    pending(f, QStringLiteral("inventory_batches"), batch);
    cases << KindCase{QStringLiteral("inventory_batches"), batch.id, QStringLiteral("batch (item item-parent): "),
                      QStringLiteral("/api/inventory/item-parent/batches/")};

    DeviceUnit unit = stamped(DeviceUnit{}, QStringLiteral("device_units-1"), biz);
    unit.itemId = QStringLiteral("item-parent");
    unit.serialNo = QStringLiteral("SN-1");
    pending(f, QStringLiteral("device_units"), unit);
    // Device units and unit types both start their lines with the word "unit". What follows tells
    // them apart: `unit (item item-parent): ` here, and `unit "Bag": ` for the inventory_units row
    // further down.
    cases << KindCase{QStringLiteral("device_units"), unit.id, QStringLiteral("unit (item item-parent): "),
                      QStringLiteral("/api/inventory/item-parent/units/")};

    POSTransaction transaction = stamped(POSTransaction{}, QStringLiteral("pos_transactions-1"), biz);
    transaction.ref = QStringLiteral("POS-9");
    pending(f, QStringLiteral("pos_transactions"), transaction);
    named(QStringLiteral("pos_transactions"), QStringLiteral("POS"), QStringLiteral("POS-9"), QStringLiteral("/api/pos/"));

    Debtor debtor = stamped(Debtor{}, QStringLiteral("debtors-1"), biz);
    debtor.name = QStringLiteral("Tunde");
    pending(f, QStringLiteral("debtors"), debtor);
    named(QStringLiteral("debtors"), QStringLiteral("debtor"), QStringLiteral("Tunde"), QStringLiteral("/api/credit/"));

    Student student = stamped(Student{}, QStringLiteral("students-1"), biz);
    student.name = QStringLiteral("Kemi");
    pending(f, QStringLiteral("students"), student);
    named(QStringLiteral("students"), QStringLiteral("student"), QStringLiteral("Kemi"), QStringLiteral("/api/students/"));

    Service service = stamped(Service{}, QStringLiteral("services-1"), biz);
    service.name = QStringLiteral("Haircut");
    pending(f, QStringLiteral("services"), service);
    named(QStringLiteral("services"), QStringLiteral("service"), QStringLiteral("Haircut"),
          QStringLiteral("/api/inventory/services/"));

    Employee employee = stamped(Employee{}, QStringLiteral("employees-1"), biz);
    employee.name = QStringLiteral("Chinedu");
    pending(f, QStringLiteral("employees"), employee);
    named(QStringLiteral("employees"), QStringLiteral("employee"), QStringLiteral("Chinedu"),
          QStringLiteral("/api/payroll/employees/"));

    Payslip payslip = stamped(Payslip{}, QStringLiteral("payslips-1"), biz);
    // The payslip belongs to the employee stored just before it, and the employees kind comes
    // earlier in the queue, so the service gets the employee first.
    payslip.employeeId = employee.id;
    payslip.employeeName = QStringLiteral("Chinedu");
    pending(f, QStringLiteral("payslips"), payslip);
    named(QStringLiteral("payslips"), QStringLiteral("payslip"), QStringLiteral("Chinedu"),
          QStringLiteral("/api/payroll/payslips/"));

    AppUser user = stamped(AppUser{}, QStringLiteral("users-1"), biz);
    user.name = QStringLiteral("Bola");
    user.phone = QStringLiteral("08030000009");
    pending(f, QStringLiteral("users"), user);
    // A new account of this computer: its digits wait for the service.
    waitTask(keepPendingPin(*f.keys, user.id, QStringLiteral("4321")));
    // The add path is expected because digits were kept for this user just above. Without waiting
    // digits the account would go out as a PATCH to its own path, as
    // staffAccountCarriesOnlyAWaitingPin() shows, and would be absent from the list of posted
    // paths.
    named(QStringLiteral("users"), QStringLiteral("staff"), QStringLiteral("Bola"), QStringLiteral("/api/staff/members/add/"));

    AuditLogEntry entry = stamped(AuditLogEntry{}, QStringLiteral("audit_log-1"), biz);
    entry.action = QStringLiteral("sale_void");
    pending(f, QStringLiteral("audit_log"), entry);
    cases << KindCase{QStringLiteral("audit_log"), entry.id, QStringLiteral("activity log entry: "),
                      QStringLiteral("/api/audit/")};

    Waybill waybill = stamped(Waybill{}, QStringLiteral("waybills-1"), biz);
    waybill.ref = QStringLiteral("WB-1");
    pending(f, QStringLiteral("waybills"), waybill);
    named(QStringLiteral("waybills"), QStringLiteral("waybill"), QStringLiteral("WB-1"),
          QStringLiteral("/api/inventory/waybills/"));

    ProformaInvoice proforma = stamped(ProformaInvoice{}, QStringLiteral("proforma_invoices-1"), biz);
    proforma.ref = QStringLiteral("PF-1");
    pending(f, QStringLiteral("proforma_invoices"), proforma);
    named(QStringLiteral("proforma_invoices"), QStringLiteral("proforma"), QStringLiteral("PF-1"), QStringLiteral("/api/proforma/"));

    Location location = stamped(Location{}, QStringLiteral("locations-1"), biz);
    location.name = QStringLiteral("Annex");
    pending(f, QStringLiteral("locations"), location);
    named(QStringLiteral("locations"), QStringLiteral("location"), QStringLiteral("Annex"),
          QStringLiteral("/api/staff/locations/"));

    InventoryCategory category = stamped(InventoryCategory{}, QStringLiteral("inventory_categories-1"), biz);
    category.name = QStringLiteral("Grains");
    pending(f, QStringLiteral("inventory_categories"), category);
    named(QStringLiteral("inventory_categories"), QStringLiteral("category"), QStringLiteral("Grains"),
          QStringLiteral("/api/inventory/categories/"));

    InventoryUnit unitType = stamped(InventoryUnit{}, QStringLiteral("inventory_units-1"), biz);
    unitType.name = QStringLiteral("Bag");
    pending(f, QStringLiteral("inventory_units"), unitType);
    named(QStringLiteral("inventory_units"), QStringLiteral("unit"), QStringLiteral("Bag"),
          QStringLiteral("/api/inventory/unit-types/"));

    // This insert names no business: the credit reaches it through cust-parent, so that customer
    // has to be stored first. The amount has a fraction on purpose, since it appears in the
    // failure line as `credit of 1250.5: `.
    f.sql().exec(QStringLiteral("INSERT INTO customer_credits (id, customer_id, amount, synced, created_at) "
                                "VALUES ('customer_credits-1', 'cust-parent', 1250.5, 0, ?)"),
                 {kWhen.toIso()});
    cases << KindCase{QStringLiteral("customer_credits"), QStringLiteral("customer_credits-1"),
                      QStringLiteral("credit of 1250.5: "), QStringLiteral("/api/messaging/customers/cust-parent/credit/")};

    CustomerPayment payment = stamped(CustomerPayment{}, QStringLiteral("customer_payments-1"), biz);
    payment.customerId = QStringLiteral("cust-parent");
    payment.amount = 5000;
    pending(f, QStringLiteral("customer_payments"), payment);
    // The amount was set as 5000 but the failure line shows 5000.0: whole amounts keep one decimal
    // there. The sentence for a refused payment writes the same sum as ₦5,000, so the two texts
    // cannot be compared with each other.
    cases << KindCase{QStringLiteral("customer_payments"), payment.id, QStringLiteral("payment of 5000.0: "),
                      QStringLiteral("/api/messaging/customers/cust-parent/payment/")};

    ProductionBatch run = stamped(ProductionBatch{}, QStringLiteral("production_batches-1"), biz);
    run.finishedItemId = QStringLiteral("item-parent");
    run.finishedItemName = QStringLiteral("Bread");
    pending(f, QStringLiteral("production_batches"), run);
    named(QStringLiteral("production_batches"), QStringLiteral("production batch"), QStringLiteral("Bread"),
          QStringLiteral("/api/production/batches/"));

    Supplier supplier = stamped(Supplier{}, QStringLiteral("suppliers-1"), biz);
    supplier.name = QStringLiteral("Dangote");
    pending(f, QStringLiteral("suppliers"), supplier);
    named(QStringLiteral("suppliers"), QStringLiteral("supplier"), QStringLiteral("Dangote"),
          QStringLiteral("/api/finance/suppliers/"));

    Combo combo = stamped(Combo{}, QStringLiteral("combos-1"), biz);
    combo.name = QStringLiteral("Lunch");
    pending(f, QStringLiteral("combos"), combo);
    named(QStringLiteral("combos"), QStringLiteral("combo"), QStringLiteral("Lunch"), QStringLiteral("/api/restaurant/combos/"));

    DishRecipe recipe = stamped(DishRecipe{}, QStringLiteral("dish_recipes-1"), biz);
    recipe.finishedItemId = QStringLiteral("item-parent");
    recipe.finishedItemName = QStringLiteral("Jollof");
    pending(f, QStringLiteral("dish_recipes"), recipe);
    named(QStringLiteral("dish_recipes"), QStringLiteral("recipe"), QStringLiteral("Jollof"),
          QStringLiteral("/api/restaurant/dish-recipes/"));

    // Last in the queue, which makes this row the proof in unreadableKindDoesNotStopTheRun() that
    // a run went on to its end after a kind in the middle failed.
    DayLine line = stamped(DayLine{}, QStringLiteral("restaurant_day_lines-1"), biz);
    line.itemId = QStringLiteral("item-parent");
    line.itemName = QStringLiteral("Moi moi");
    pending(f, QStringLiteral("restaurant_day_lines"), line);
    named(QStringLiteral("restaurant_day_lines"), QStringLiteral("day line"), QStringLiteral("Moi moi"),
          QStringLiteral("/api/restaurant/day-lines/"));
    return cases;
}

// Blocks until the run has finished, so a test can read rows and requests straight after it. A run
// that must be caught halfway is started directly instead, as in secondRunIsSkipped().
SyncResult retry(StoreFixture &f)
{
    return waitTask(f.db->retryPendingSync(f.bizId));
}

// Keeps the order of arrival and leaves out other methods, so a session check by GET or a change
// by PATCH does not disturb the comparison of pushes.
QStringList postedPaths(StoreFixture &f)
{
    QStringList paths;
    for (const auto &request : f.fake.requests()) {
        if (request.method == "POST")
            paths << request.path;
    }
    return paths;
}

// Just the id and the description vary. Two versions of one row can therefore be told apart by
// description alone, as with "Fuel" and "Fuel and oil" under the id e-1 in
// rowEditedDuringItsPushStaysPending().
ExpenseRecord expense(StoreFixture &f, const QString &id, const QString &description)
{
    ExpenseRecord e = stamped(ExpenseRecord{}, id, f.bizId);
    e.description = description;
    e.category = QStringLiteral("Transport");
    e.amount = 2000;
    return e;
}

// The owner stored here is f.ownerId, the same id the tests hand to voidSale(), voidIncome() and
// the other voids as the person acting.
void seedBusiness(StoreFixture &f)
{
    f.sql().exec(QStringLiteral("INSERT INTO business (id, name, type, owner_user_id, created_at, updated_at) "
                                "VALUES (?, 'Demo Shop', 'other', ?, ?, ?)"),
                 {f.bizId, f.ownerId, kWhen.toIso(), kWhen.toIso()});
}

// Rice held here as synced, in batch b-1 of `qty` at the shop.
void seedSyncedRice(StoreFixture &f, int qty)
{
    // Item and batch both go in as synced, so whatever is waiting after a deduction or a run was
    // caused by the test's own step. The batch lies at kShop because the deductions ask for stock
    // at that location.
    f.sql().insertOrReplace(QStringLiteral("inventory"),
                            changedRow(item(f.bizId, kRice, QStringLiteral("Rice")).toJson(), {{"synced", 1}}));
    f.sql().insertOrReplace(QStringLiteral("inventory_batches"),
                            changedRow(batch(QStringLiteral("b-1"), kRice, qty, kShop).toJson(), {{"synced", 1}}));
}

// Lists calls in the order they were made. A call the service refused is still listed until it is
// dismissed, although it no longer counts as pending, so an empty list is a stronger result than a
// pending count of 0.
QStringList outboxKinds(StoreFixture &f)
{
    QStringList kinds;
    for (const QJsonObject &row : f.sql().select(QStringLiteral("SELECT kind FROM pending_calls ORDER BY seq")))
        kinds << row.value(QStringLiteral("kind")).toString();
    return kinds;
}

using StoreStep = std::function<void(StoreFixture &)>;

// The calls kept in the outbox, as "METHOD path".
QStringList outboxCalls(StoreFixture &f)
{
    // The format matches what firstRequest() builds from a received request, for example "PATCH
    // /api/payroll/payslips/<id>/". A line taken from the outbox can thus be looked up later in
    // the service's log without any change.
    QStringList calls;
    for (const QJsonObject &row : f.sql().select(QStringLiteral("SELECT method, path FROM pending_calls ORDER BY seq")))
        calls << row.value(QStringLiteral("method")).toString() + u' ' + row.value(QStringLiteral("path")).toString();
    return calls;
}

// Where the first request the service received goes ("METHOD path", or a
// POST under `pushPath`); -1 when none did.
qsizetype firstRequest(StoreFixture &f, const QString &call, const QString &pushPath = {})
{
    const QList<FakeService::Request> &requests = f.fake.requests();
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const FakeService::Request &r = requests.at(i);
        // With no pushPath the whole "METHOD path" text must be equal; with one, `call` is ignored
        // and any POST below that path counts. A sale's void also lies below /api/sales/, but if
        // it came before the sale both lookups would give the same index, and the caller's `sent >
        // pushed` would fail as it should.
        if (pushPath.isEmpty() ? QString::fromLatin1(r.method) + u' ' + r.path == call
                               : r.method == "POST" && r.path.startsWith(pushPath))
            return i;
    }
    // The value -1 also makes a missing call fail: `pushed` is checked to be 0 or more, so `sent >
    // pushed` cannot hold for a call that was not received.
    return -1;
}

// This id is spelled out in the paths of the two phone rows of
// aCallFollowsItsRecordsFirstPush_data(), /api/inventory/item-phone/units/, and has to stay in
// step with them.
const QString kFirstPushItem = QStringLiteral("item-phone");

// Goes through the database method, unlike the SQL seeds, so the item also has a first push of its
// own that can fail while the service is away.
void storePhoneItem(StoreFixture &f)
{
    InventoryItem phone = stamped(InventoryItem{}, kFirstPushItem, f.bizId);
    phone.name = QStringLiteral("Tecno Spark");
    phone.isSerialized = true;
    f.db->upsertInventoryItem(phone);
}

// The item is stored before its unit because the unit is posted to a path below the item. With the
// service away both are left waiting, and the sale or write-off of the phone comes behind them.
void receivePhone(StoreFixture &f)
{
    storePhoneItem(f);
    DeviceUnit unit = stamped(DeviceUnit{}, QStringLiteral("unit-1"), f.bizId);
    unit.itemId = kFirstPushItem;
    unit.serialNo = QStringLiteral("SN-000817");
    unit.costPrice = 90000;
    // The two empty arguments take the place of the staff id and name, which another test fills
    // with "staff-1" and "Bola".
    f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
}

// Makes three dependent writes in order: the employee, the payslip, and the payment of that
// payslip. The payslip's id is made by the database, so it is returned for callers that need to
// build the payment's path. The payment is a call about the payslip, not part of its first push.
Payslip payEmployee(StoreFixture &f)
{
    Employee employee = stamped(Employee{}, QStringLiteral("emp-1"), f.bizId);
    employee.name = QStringLiteral("Chinedu");
    employee.basicSalary = 50000;
    f.db->upsertEmployee(employee);
    const Payslip payslip = f.db->generatePayslip(employee, f.bizId);
    f.db->confirmPayslipPaid(payslip, employee);
    return payslip;
}

} // namespace

// Lets a StoreStep travel through the data columns of a test. The macro specialises a template of
// Qt's and has to stand at global scope, so it comes after the unnamed namespace closes, where
// StoreStep can still be named.
Q_DECLARE_METATYPE(StoreStep)

class TestSyncRetry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this after each test function and each data row, also when a check failed and
    // the function returned early, so a replaced clock does not carry over into the next test.
    void cleanup() { setClockForTesting(nullptr); }

    // Every kind is read, pushed and marked, in the queue's order, and the
    // pending count falls to 0.
    void pushesEveryKindInOrder()
    {
        StoreFixture f;
        const QList<KindCase> cases = seedEveryKind(f);
        // Checks the seed before the run: the count must equal the number of cases, which shows
        // that the parents are not counted and that each seeded row is. Without it, a final count
        // of 0 would prove little.
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), cases.size());
        f.fake.clearRequests();

        const SyncResult result = retry(f);
        QCOMPARE(result.errors, QStringList());
        QCOMPARE(result.pushed, cases.size());
        QVERIFY(!result.sessionExpired);
        QVERIFY(!result.skipped);

        QStringList expected;
        for (const KindCase &c : cases) {
            expected << c.path;
            QVERIFY2(lastSyncedValue(f, c.table, c.id) == QStringLiteral("1"), qPrintable(c.table));
        }
        // Compared as one text, so order, number and repeats must all agree: a row sent twice
        // fails here just as a row left out does.
        QCOMPARE(postedPaths(f).join(u'\n'), expected.join(u'\n'));
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        // A run without errors also leaves the time of the last sync in the store's meta data;
        // here it is enough that the value exists.
        QVERIFY(f.db->getMeta(QStringLiteral("last_sync_at")).has_value());
    }

    // A refusal gives one line per row, in the kinds' order, with the
    // status and reply; every row stays pending. A customer payment the
    // service refuses will not be taken on a retry either (the money is
    // with the shop): it is settled and named among the refused changes.
    void failureLinesFollowTheKinds()
    {
        StoreFixture f;
        const QList<KindCase> cases = seedEveryKind(f);
        // The seed rows were written by SQL and started no push, so the refusal can be set up
        // after seeding and still meets the first request of every kind.
        answerEveryPost(f, {.status = 400, .body = QJsonObject{{"detail", "Invalid"}}});

        const SyncResult result = retry(f);
        QStringList expected;
        for (const KindCase &c : cases) {
            // The payment is left out of the expected lines because it is settled rather than left
            // to wait. The expense, by contrast, is expected as `expense "Fuel": 400 {detail:
            // Invalid}`.
            if (c.table != QLatin1String("customer_payments"))
                expected << c.line + QStringLiteral("400 {detail: Invalid}");
        }
        QCOMPARE(result.errors, expected);
        QCOMPARE(result.pushed, 0);
        // One less than the number of cases: the refused payment no longer counts as pending,
        // while the other rows still do.
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), cases.size() - 1);
        const QStringList refused = f.db->refusedCallLines(f.bizId);
        QCOMPARE(refused.size(), 1);
        // The refusal sentence formats the 5000 of the payment as money and goes on with the
        // customer. The check stops before the name and picks up again at the service's reason, so
        // wording in between can change freely.
        QVERIFY2(refused.first().startsWith(QStringLiteral("Payment of ₦5,000 from ")), qPrintable(refused.first()));
        QVERIFY2(refused.first().contains(QStringLiteral("refused by the service: Invalid.")),
                 qPrintable(refused.first()));
    }

    // A session beyond repair: no row is read or pushed, nothing is sent.
    void deadSessionStopsBeforeAnyPush()
    {
        StoreFixture f;
        seedEveryKind(f);
        seedBusiness(f);
        IncomeRecord tips = stamped(IncomeRecord{}, QStringLiteral("i-9"), f.bizId);
        // The income counts as pushed, so its void is tried at once, and the single 503 leaves
        // that void in the outbox. The run then has both kinds of work in front of it, pending
        // rows and a kept call, and must leave both alone.
        f.sql().insertOrReplace(QStringLiteral("income"), changedRow(tips.toJson(), {{"synced", 1}}));
        f.fake.scriptReply(QStringLiteral("/api/finance/income/i-9/void/"), {.status = 503}, 1);
        f.db->voidIncome(QStringLiteral("i-9"), f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());
        // Read after the background work has ended, when the failed void is settled in the outbox.
        // Taken earlier, the number could still change without the run having done anything.
        const int before = f.db->getPendingSyncCount(f.bizId);
        // Both kinds of token have to go: with just the access token expired, the client could get
        // a new one with its refresh token and the run would carry on.
        f.fake.expireAccessTokens();
        f.fake.revokeRefreshTokens();
        f.fake.clearRequests();

        const SyncResult result = retry(f);
        QVERIFY(result.sessionExpired);
        QCOMPARE(result.pushed, 0);
        QCOMPARE(result.errors, QStringList());
        // Finding out that the session is dead takes requests of its own, to the profile path or
        // below /api/auth/. Anything else in the log would mean that data was sent before the
        // session was known to be good.
        for (const auto &request : f.fake.requests()) {
            QVERIFY2(request.path == QLatin1String("/api/staff/me/") || request.path.startsWith(QLatin1String("/api/auth/")),
                     qPrintable(request.path));
        }
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), before);
    }

    // A row its reader refuses gives its failure line; the rows around it
    // and every later kind are still pushed.
    void unreadableRowDoesNotStopTheRun_data()
    {
        QTest::addColumn<QString>("table");
        // Holds an UPDATE with one placeholder, which takes the row's id. It spoils the stored
        // value after seeding, since a record written through toJson() would always be readable.
        QTest::addColumn<QString>("poison");
        QTest::addColumn<QString>("lineStart");
        // The description is left alone, so the failure line can still name the row as "Fuel"
        // although the row no longer reads back as an expense.
        QTest::newRow("expense amount is text") << QStringLiteral("expenses")
                                                << QStringLiteral("UPDATE expenses SET amount = 'lots' WHERE id = ?")
                                                << QStringLiteral("expense \"Fuel\": ");
        QTest::newRow("sale lines are no JSON") << QStringLiteral("sales")
                                                << QStringLiteral("UPDATE sales SET items = 'not json' WHERE id = ?")
                                                << QStringLiteral("sale \"QV-1\": ");
        // The text `[1` is a list that is not closed, so it fails while being parsed, before its
        // kind of value matters.
        QTest::newRow("unit specs are no map") << QStringLiteral("device_units")
                                               << QStringLiteral("UPDATE device_units SET specs = '[1' WHERE id = ?")
                                               << QStringLiteral("unit (item item-parent): ");
    }
    void unreadableRowDoesNotStopTheRun()
    {
        QFETCH(QString, table);
        QFETCH(QString, poison);
        QFETCH(QString, lineStart);
        StoreFixture f;
        const QList<KindCase> cases = seedEveryKind(f);
        // Good rows on either side of the first kind's row.
        pending(f, QStringLiteral("expenses"), expense(f, QStringLiteral("expenses-0"), QStringLiteral("Fuel 0")));
        pending(f, QStringLiteral("expenses"), expense(f, QStringLiteral("expenses-2"), QStringLiteral("Fuel 2")));
        // Relies on the naming in seedEveryKind(): table "sales" gives the row "sales-1". The
        // extra rows expenses-0 and expenses-2 lie on either side of expenses-1, so the expense
        // case checks the neighbours within the same kind.
        const QString poisoned = table + QStringLiteral("-1");
        f.sql().exec(poison, {poisoned});

        const SyncResult result = retry(f);
        QCOMPARE(result.errors.size(), 1);
        QVERIFY2(result.errors.first().startsWith(lineStart), qPrintable(result.errors.first()));
        // The line must be longer than its fixed start, so some reason has to follow the colon,
        // whatever its wording.
        QVERIFY(result.errors.first().size() > lineStart.size());
        // One seeded row fails and two expenses were added, hence minus 1 plus 2.
        QCOMPARE(result.pushed, cases.size() - 1 + 2);
        QCOMPARE(lastSyncedValue(f, table, poisoned), QStringLiteral("0"));
        for (const KindCase &c : cases) {
            if (c.id != poisoned)
                QVERIFY2(lastSyncedValue(f, c.table, c.id) == QStringLiteral("1"), qPrintable(c.table));
        }
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);
    }

    // A kind whose rows cannot be read at all gives one line; the kinds
    // after it are still pushed.
    void unreadableKindDoesNotStopTheRun()
    {
        StoreFixture f;
        const QList<KindCase> cases = seedEveryKind(f);
        // Takes away a table from the middle of the queue, so there are kinds before it and after
        // it whose pushes must still happen.
        f.sql().exec(QStringLiteral("DROP TABLE debtors"));

        const SyncResult result = retry(f);
        // There is no row to name when the table itself cannot be read, so the one line starts
        // with the table's name instead of a label such as "debtor".
        QCOMPARE(result.errors.size(), 1);
        QVERIFY2(result.errors.first().startsWith(QStringLiteral("debtors could not be read: ")),
                 qPrintable(result.errors.first()));
        QCOMPARE(result.pushed, cases.size() - 1);
        // Day lines are pushed last, so this row being marked shows that the run got to the end.
        QCOMPARE(lastSyncedValue(f, QStringLiteral("restaurant_day_lines"), QStringLiteral("restaurant_day_lines-1")),
                 QStringLiteral("1"));
    }

    // What the first push sent, the retry sends again: the same map through
    // the same server operation, so no field is lost on the way.
    void retrySendsTheFirstPushMap_data()
    {
        QTest::addColumn<StoreStep>("write");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("table");
        // Left empty where the database makes the id itself, as for a credit; the test then takes
        // the id from the body of the first push.
        QTest::addColumn<QString>("id");

        // The lambdas are wrapped in StoreStep because a data row takes the type of a value from
        // the argument itself. A bare lambda would not match the type of the "write" column.
        QTest::newRow("item with its wholesale price and serial flags")
            << StoreStep([](StoreFixture &f) {
                   InventoryItem i = item(f.bizId, QStringLiteral("it-1"), QStringLiteral("Phone"), 90000);
                   i.description = QStringLiteral("Dual SIM");
                   i.wholesalePrice = 95000;
                   i.isSerialized = true;
                   f.db->upsertInventoryItem(i);
               })
            << QStringLiteral("/api/inventory/") << QStringLiteral("inventory") << QStringLiteral("it-1");
        QTest::newRow("batch with its number and time")
            << StoreStep([](StoreFixture &f) {
                   // The item is stored as synced, so the batch is the one thing this step leaves
                   // to be pushed, and its path below the item is the one that is made to fail.
                   f.sql().insertOrReplace(QStringLiteral("inventory"),
                                           changedRow(item(f.bizId, kRice, QStringLiteral("Rice")).toJson(), {{"synced", 1}}));
                   InventoryBatch b = batch(QStringLiteral("b-1"), kRice, 7, kShop, "2026-01-31", 400.0);
                   b.batchNo = QStringLiteral("LOT-7");
                   f.db->addBatch(b);
               })
            << QStringLiteral("/api/inventory/item-rice/batches/") << QStringLiteral("inventory_batches")
            << QStringLiteral("b-1");
        QTest::newRow("unit with its location")
            << StoreStep([](StoreFixture &f) {
                   f.sql().insertOrReplace(QStringLiteral("inventory"),
                                           changedRow(item(f.bizId, kPhone, QStringLiteral("Phone")).toJson(), {{"synced", 1}}));
                   f.db->addDeviceUnit(phoneUnit(QStringLiteral("u-1")), QStringLiteral("staff-1"), QStringLiteral("Bola"));
               })
            << QStringLiteral("/api/inventory/item-phone/units/") << QStringLiteral("device_units") << QStringLiteral("u-1");
        QTest::newRow("serial captured at the till, as sold")
            << StoreStep([](StoreFixture &f) {
                   f.sql().insertOrReplace(QStringLiteral("inventory"),
                                           changedRow(item(f.bizId, kPhone, QStringLiteral("Phone")).toJson(), {{"synced", 1}}));
                   // A unit captured as sold is posted to /units/sold/ and not to /units/,
                   // although both kinds end up in device_units. The retry must pick the same
                   // operation again, or the service would receive an unsold phone.
                   f.db->addSoldDeviceUnit(phoneUnit(QStringLiteral("u-2")), QStringLiteral("sale-7"),
                                           QStringLiteral("staff-1"), QStringLiteral("Bola"));
               })
            << QStringLiteral("/api/inventory/item-phone/units/sold/") << QStringLiteral("device_units")
            << QStringLiteral("u-2");
        QTest::newRow("service with its cost")
            << StoreStep([](StoreFixture &f) {
                   Service s = stamped(Service{}, QStringLiteral("sv-1"), f.bizId);
                   s.name = QStringLiteral("Braids");
                   s.price = 8000;
                   s.costPrice = 2500;
                   f.db->upsertService(s);
               })
            << QStringLiteral("/api/inventory/services/") << QStringLiteral("services") << QStringLiteral("sv-1");
        QTest::newRow("waybill with its status and receiver")
            << StoreStep([](StoreFixture &f) {
                   Waybill w = stamped(Waybill{}, QStringLiteral("wb-1"), f.bizId);
                   w.ref = QStringLiteral("WB-12345678");
                   w.fromSupplierName = QStringLiteral("Dangote");
                   w.toLocationId = kShop;
                   w.status = Waybill::statusReceived;
                   w.receivedByStaffName = QStringLiteral("Bola");
                   w.receivedAt = kWhen;
                   f.db->addWaybill(w);
               })
            << QStringLiteral("/api/inventory/waybills/") << QStringLiteral("waybills") << QStringLiteral("wb-1");
        QTest::newRow("credit with the sale it belongs to")
            << StoreStep([](StoreFixture &f) {
                   f.sql().insertOrReplace(QStringLiteral("customers"),
                                           changedRow(customer(f.bizId, kCustomer).toJson(), {{"synced", 1}}));
                   // No id is passed in, so the row's id is known just to the store and the
                   // service. That is why the id column of this data row is empty.
                   f.db->addCustomerCredit(kCustomer, QStringLiteral("sale-3"), 7500, QStringLiteral("QV-3"));
               })
            << QStringLiteral("/api/messaging/customers/c-1/credit/") << QStringLiteral("customer_credits") << QString();
        QTest::newRow("payment against an invoice")
            << StoreStep([](StoreFixture &f) {
                   f.sql().insertOrReplace(QStringLiteral("customers"),
                                           changedRow(customer(f.bizId, kCustomer, 9000).toJson(), {{"synced", 1}}));
                   CustomerPayment p = stamped(CustomerPayment{}, QStringLiteral("pay-1"), f.bizId);
                   p.customerId = kCustomer;
                   p.amount = 3000;
                   p.mode = QStringLiteral("transfer");
                   p.invoiceId = QStringLiteral("inv-1");
                   // The invoice is given twice, in the record and as an argument, and the retried
                   // body must equal the first one with whatever both contributed.
                   f.db->recordCustomerPayment(p, QStringLiteral("inv-1"));
               })
            << QStringLiteral("/api/messaging/customers/c-1/payment/") << QStringLiteral("customer_payments")
            << QStringLiteral("pay-1");
        QTest::newRow("day line")
            << StoreStep([](StoreFixture &f) {
                   DayLine l = stamped(DayLine{}, QStringLiteral("dl-1"), f.bizId);
                   l.itemId = kRice;
                   l.itemName = QStringLiteral("Rice");
                   l.openedQty = 12;
                   f.db->openDayLine(l);
               })
            << QStringLiteral("/api/restaurant/day-lines/") << QStringLiteral("restaurant_day_lines")
            << QStringLiteral("dl-1");
    }
    void retrySendsTheFirstPushMap()
    {
        QFETCH(StoreStep, write);
        QFETCH(QString, path);
        QFETCH(QString, table);
        QFETCH(QString, id);
        StoreFixture f;
        // Set up before the write, because the write starts its own push in the background. One
        // 503 uses up the script, so the retry then gets the service's normal answer.
        f.fake.scriptReply(path, {.status = 503, .body = QJsonObject{{"detail", "down"}}}, 1, "POST");
        write(f);
        QVERIFY(f.waitForBackground());
        const auto first = bodiesTo(f, path);
        QCOMPARE(first.size(), 1);
        // For the credit the id is read from the body just received; for the other rows the id
        // known in advance is used, which does not depend on the body being right.
        const QString rowId = id.isEmpty() ? first.first().value("id").toString() : id;
        QCOMPARE(lastSyncedValue(f, table, rowId), QStringLiteral("0"));
        // Clearing the log here means that `again` can hold nothing but what the retry sent. The
        // body kept in `first` is compared with it as a whole, so a field that is missing, added
        // or changed fails the test.
        f.fake.clearRequests();

        const SyncResult result = retry(f);
        QCOMPARE(result.errors, QStringList());
        const auto again = bodiesTo(f, path);
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first(), first.first());
        QCOMPARE(lastSyncedValue(f, table, rowId), QStringLiteral("1"));
    }

    // A sale voided after its first push failed goes out voided; its void
    // waits for that push and follows it.
    void voidedSaleGoesOutVoided()
    {
        StoreFixture f;
        seedBusiness(f);
        // The id is generated and not a fixed word, and the void path is built from it. The 503
        // below covers the POST to /api/sales/ alone, so a void sent too early would be seen at
        // its own path.
        const Sale s = sale(f.bizId, generateId(), {serviceLine(QStringLiteral("sv-1"), 1500)});
        const QString voidPath = QStringLiteral("/api/sales/%1/void/").arg(s.id);
        f.fake.scriptReply(QStringLiteral("/api/sales/"), {.status = 503}, 1, "POST");
        f.db->addSale(s);
        f.db->voidSale(s.id, f.ownerId, QStringLiteral("Ada"));
        QVERIFY(f.waitForBackground());
        const QJsonObject first = bodiesTo(f, QStringLiteral("/api/sales/")).value(0);
        // The first push had the sale as it was before the void, and the void was not sent while
        // the sale itself had not arrived.
        QVERIFY(!first.contains("voided"));
        QCOMPARE(f.fake.requestsTo(voidPath).size(), 0);
        f.fake.clearRequests();

        const SyncResult result = retry(f);
        QCOMPARE(result.errors, QStringList());
        const auto again = bodiesTo(f, QStringLiteral("/api/sales/"));
        QCOMPARE(again.size(), 1);
        // The second body must be the first plus `voided: true` and nothing else, so the void
        // changes no amount or line of the sale.
        QJsonObject expected = first;
        expected.insert(QStringLiteral("voided"), true);
        QCOMPARE(again.first(), expected);
        // The flag in the body does not replace the call: the void still goes out once on its own,
        // and the pending count then falls to 0.
        QCOMPARE(f.fake.requestsTo(voidPath).size(), 1);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    }

    // A payment marks the invoice it paid. The customer, written pending by
    // the payment and the credit, goes with its own push.
    void linkedRowsAreMarkedWithTheirRow()
    {
        StoreFixture f;
        f.fake.scriptReply(QStringLiteral("/api/messaging/customers/c-1/credit/"), {.status = 503}, 1, "POST");
        // The customer starts as synced, so its later "0" can be traced to the credit and the
        // payment, which write to it.
        f.sql().insertOrReplace(QStringLiteral("customers"), changedRow(customer(f.bizId, kCustomer).toJson(), {{"synced", 1}}));
        f.db->addCustomerCredit(kCustomer, QStringLiteral("sale-3"), 7500, QStringLiteral("QV-3"));
        QVERIFY(f.waitForBackground());
        // The credit makes the invoice, so its id has to be looked up through the sale. The credit
        // row turns out to carry the same id, which is why customer_credits is checked with
        // invoiceId further down.
        const QString invoiceId =
            f.sql().scalar(QStringLiteral("SELECT id FROM invoices WHERE sale_id = 'sale-3'")).toString();
        // Marked by hand so that the payment has something to undo: recording it puts the invoice
        // back to "0", and the later "1" can then be credited to the payment's own push.
        f.db->markSynced(QStringLiteral("invoices"), invoiceId);
        CustomerPayment p = stamped(CustomerPayment{}, QStringLiteral("pay-1"), f.bizId);
        p.customerId = kCustomer;
        p.amount = 3000;
        p.invoiceId = invoiceId;
        f.db->recordCustomerPayment(p, invoiceId);
        QVERIFY(f.waitForBackground());
        QCOMPARE(lastSyncedValue(f, QStringLiteral("customers"), kCustomer), QStringLiteral("0"));
        QCOMPARE(lastSyncedValue(f, QStringLiteral("invoices"), invoiceId), QStringLiteral("0"));
        // The credit that opens the invoice there did not go: neither did its payment.
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/messaging/customers/c-1/payment/")).size(), 0);

        // The customer's own push fails this time: the payment marks its
        // invoice, and the customer waits for its own push, which alone
        // carries what else of it may wait.
        f.fake.scriptReply(QStringLiteral("/api/messaging/customers/"), {.status = 503, .body = QJsonObject{{"detail", "Busy"}}},
                           1, "POST");
        const SyncResult result = retry(f);
        QCOMPARE(result.errors, QStringList{QStringLiteral("customer \"Mama Chidi\": 503 {detail: Busy}")});
        // The two are the credit and the payment. The customer's push fails before them in the
        // queue and does not hold them back.
        QCOMPARE(result.pushed, 2);
        QCOMPARE(lastSyncedValue(f, QStringLiteral("customer_payments"), QStringLiteral("pay-1")), QStringLiteral("1"));
        QCOMPARE(lastSyncedValue(f, QStringLiteral("customer_credits"), invoiceId), QStringLiteral("1"));
        QCOMPARE(lastSyncedValue(f, QStringLiteral("customers"), kCustomer), QStringLiteral("0"));
        QCOMPARE(lastSyncedValue(f, QStringLiteral("invoices"), invoiceId), QStringLiteral("1"));
        // The scripted 503 is used up, so the second run delivers the customer, which the payment
        // and the credit had deliberately left unmarked.
        QCOMPARE(retry(f).errors, QStringList());
        QCOMPARE(lastSyncedValue(f, QStringLiteral("customers"), kCustomer), QStringLiteral("1"));
    }

    // The service kept the row but its answer was lost: the retry sends the
    // row again under its own id, and the service still holds one record.
    void lostAnswerIsSentAgainAndKeptOnce_data()
    {
        QTest::addColumn<bool>("dropConnection");
        QTest::newRow("connection dropped") << true;
        QTest::newRow("server error after keeping it") << false;
    }
    void lostAnswerIsSentAgainAndKeptOnce()
    {
        QFETCH(bool, dropConnection);
        StoreFixture f;
        const QString path = QStringLiteral("/api/finance/expenses/");
        // Shared between the test and the handler: the handler captures by value, so a plain bool
        // would be a copy that the test could not read. It becomes true once the first answer has
        // been lost.
        auto lost = std::make_shared<bool>(false);
        FakeService *service = &f.fake;
        f.fake.setHandler("POST", path, [service, path, lost, dropConnection](const FakeService::Request &request) {
            // The record is kept before the answer is decided, which is the point of the test: in
            // both data rows the service holds the expense although this computer sees a failure.
            service->addToCollection(path, request.jsonObject());
            if (*lost)
                return FakeService::Reply{.status = 201, .body = request.json()};
            *lost = true;
            // Depending on the data row, the first request ends in a status 500 or in no answer at
            // all. The store must treat both alike and leave the row pending.
            FakeService::Reply reply{.status = 500};
            reply.dropConnection = dropConnection;
            return reply;
        });
        f.db->addExpense(expense(f, QStringLiteral("e-1"), QStringLiteral("Fuel")));
        QVERIFY(f.waitForBackground());
        QVERIFY(*lost);
        QCOMPARE(lastSyncedValue(f, QStringLiteral("expenses"), QStringLiteral("e-1")), QStringLiteral("0"));

        const SyncResult result = retry(f);
        QCOMPARE(result.errors, QStringList());
        QCOMPARE(result.pushed, 1);
        // The log was not cleared, so the two requests are the first push and its repeat. The
        // collection still has one record, as both carried the id e-1.
        QCOMPARE(f.fake.requestsTo(path, "POST").size(), 2);
        QCOMPARE(f.fake.collection(path).size(), 1);
        QCOMPARE(f.fake.collection(path).first().value("description").toString(), QStringLiteral("Fuel"));
        QCOMPARE(lastSyncedValue(f, QStringLiteral("expenses"), QStringLiteral("e-1")), QStringLiteral("1"));
    }

    // A staff account goes with the digits that wait for the service, and
    // only with them; once the service has them they are forgotten. The
    // stored hash never leaves. An account with no digits waiting is one the
    // service holds: it is sent as a change of that account, never added
    // again (which would clear its PIN there).
    void staffAccountCarriesOnlyAWaitingPin_data()
    {
        QTest::addColumn<bool>("digitsWait");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("new PIN taken") << true << true;
        QTest::newRow("new PIN refused") << true << false;
        QTest::newRow("no new PIN") << false << true;
    }
    void staffAccountCarriesOnlyAWaitingPin()
    {
        QFETCH(bool, digitsWait);
        QFETCH(bool, accepted);
        StoreFixture f;
        AppUser user = stamped(AppUser{}, QStringLiteral("u-7"), f.bizId);
        user.name = QStringLiteral("Bola");
        user.phone = QStringLiteral("08030000007");
        user.role = UserRole::stockController;
        user.locationId = kShop;
        // saveUser() gets either plain digits or a ready hash. The checks below show the
        // difference: digits are kept aside for the service and stored as a hash, while a hash
        // leaves nothing waiting.
        user.pin = digitsWait ? QStringLiteral("4321") : hashPin(QStringLiteral("4321"));
        f.db->saveUser(user);
        QVERIFY(f.waitForBackground());
        QCOMPARE(waitTask(pendingPin(*f.keys, user.id)).has_value(), digitsWait);
        const QString stored = f.value(QStringLiteral("users"), user.id, QStringLiteral("pin")).toString();
        QVERIFY(isPinHash(stored));
        // With no digits waiting the account must already exist on the service, since it will be
        // changed and not added. The fake is therefore given an account with the same id and a PIN
        // that can be looked at afterwards.
        if (!digitsWait) {
            FakeService::Account known;
            known.id = user.id;
            known.name = user.name;
            known.phone = user.phone;
            known.pin = QStringLiteral("4321");
            known.role = QStringLiteral("stock_controller");
            f.fake.addAccount(known);
        }
        const QString path = digitsWait ? QStringLiteral("/api/staff/members/add/")
                                        : QStringLiteral("/api/staff/members/u-7/");
        if (!accepted)
            f.fake.scriptReply(path, {.status = 400, .body = QJsonObject{{"detail", "Phone taken"}}}, 1);

        const SyncResult result = retry(f);
        // The log still includes whatever saveUser() sent, so a size of 1 means one add request in
        // all, counting both the saving and the run.
        QCOMPARE(bodiesTo(f, QStringLiteral("/api/staff/members/add/")).size(), digitsWait ? 1 : 0);
        const auto sent = bodiesTo(f, path, digitsWait ? "POST" : "PATCH");
        QCOMPARE(sent.size(), 1);
        // These fields are expected in both forms. An unset position is sent as an explicit null
        // and not left out, so a missing key would fail the comparison.
        QJsonObject expected{{"name", "Bola"}, {"phone", "08030000007"}, {"role", "stock_controller"},
                             {"location", kShop}, {"position", QJsonValue::Null}};
        // The id and the digits belong to the add request alone. A change has the id in its path,
        // and the PIN on the service must still be what it was before.
        if (digitsWait) {
            expected.insert(QStringLiteral("id"), QStringLiteral("u-7"));
            expected.insert(QStringLiteral("pin"), QStringLiteral("4321"));
        } else {
            QCOMPARE(f.fake.account(user.id)->pin, QStringLiteral("4321"));
        }
        QCOMPARE(sent.first(), expected);
        // Goes through the values one by one, so the stored hash would be found under any key and
        // not just under "pin".
        for (const QJsonValue &value : sent.first())
            QVERIFY(value.toString() != stored);

        if (accepted) {
            QCOMPARE(result.errors, QStringList());
            QCOMPARE(lastSyncedValue(f, QStringLiteral("users"), user.id), QStringLiteral("1"));
        } else {
            QCOMPARE(result.errors, QStringList{QStringLiteral("staff \"Bola\": 400 {detail: Phone taken}")});
            QCOMPARE(lastSyncedValue(f, QStringLiteral("users"), user.id), QStringLiteral("0"));
        }
        // The digits stay until the service has them.
        QCOMPARE(waitTask(pendingPin(*f.keys, user.id)).has_value(), digitsWait && !accepted);
    }

    // A row written again while its retry push is on the way keeps waiting
    // for its newer content, which the next run sends.
    void rowEditedDuringItsPushStaysPending()
    {
        StoreFixture f;
        const QString path = QStringLiteral("/api/finance/expenses/");
        pending(f, QStringLiteral("expenses"), expense(f, QStringLiteral("e-1"), QStringLiteral("Fuel")));
        // Makes the edit happen during the first request alone. Edited again on each push, the row
        // would go on waiting and the second run could not succeed.
        auto edited = std::make_shared<bool>(false);
        FakeService *service = &f.fake;
        AppDatabase *db = f.db.get();
        const ExpenseRecord newer = expense(f, QStringLiteral("e-1"), QStringLiteral("Fuel and oil"));
        f.fake.setHandler("POST", path, [service, db, path, edited, newer](const FakeService::Request &request) {
            if (!*edited) {
                *edited = true;
                db->updateExpense(std::nullopt, newer); // while the push waits for its answer
            }
            // The service keeps the body that was under way, which still says "Fuel", while the
            // store already has "Fuel and oil".
            service->addToCollection(path, request.jsonObject());
            return FakeService::Reply{.status = 201, .body = request.json()};
        });

        SyncResult result = retry(f);
        QVERIFY(*edited);
        QCOMPARE(result.errors, QStringList());
        // The push was accepted, yet it is not counted: what the service took is no longer what
        // the row says. Marking the row here would lose the newer description.
        QCOMPARE(result.pushed, 0);
        QCOMPARE(lastSyncedValue(f, QStringLiteral("expenses"), QStringLiteral("e-1")), QStringLiteral("0"));
        QCOMPARE(f.fake.collection(path).first().value("description").toString(), QStringLiteral("Fuel"));

        result = retry(f);
        QCOMPARE(result.pushed, 1);
        QCOMPARE(lastSyncedValue(f, QStringLiteral("expenses"), QStringLiteral("e-1")), QStringLiteral("1"));
        // Both pushes used the id e-1, so the second one replaced the record instead of adding
        // another.
        QCOMPARE(f.fake.collection(path).size(), 1);
        QCOMPARE(f.fake.collection(path).first().value("description").toString(), QStringLiteral("Fuel and oil"));
    }

    // One run at a time: a second request while one runs, or while the
    // sync is paused, returns at once with nothing done.
    void secondRunIsSkipped_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("a run is going") << false;
        QTest::newRow("sync paused") << true;
    }
    void secondRunIsSkipped()
    {
        QFETCH(bool, paused);
        StoreFixture f;
        for (const char *id : {"e-1", "e-2", "e-3"})
            pending(f, QStringLiteral("expenses"), expense(f, QLatin1String(id), QStringLiteral("Fuel")));

        // Both are optional because a data row needs one of them: a pause that lasts until it is
        // reset, or a run that has begun. Each has to stay alive while the second run is tried.
        std::optional<SyncPause> pause;
        std::optional<QCoro::Task<SyncResult>> first;
        if (paused)
            pause.emplace(*f.db);
        else
            first.emplace(f.db->retryPendingSync(f.bizId));
        // In the first data row the run has already started, as a QCoro task begins when it is
        // called, and it is waiting for an answer when this second one asks for the slot.
        const SyncResult second = retry(f);
        QVERIFY(second.skipped);
        QCOMPARE(second.pushed, 0);
        QCOMPARE(second.errors, QStringList());
        QVERIFY(!second.sessionExpired);

        if (paused) {
            QVERIFY(f.fake.requestsTo(QStringLiteral("/api/finance/expenses/")).isEmpty());
            // Ending the pause frees the sync at once, and the three rows skipped before are then
            // sent by an ordinary run.
            pause.reset();
            QCOMPARE(retry(f).pushed, 3);
        } else {
            // Moving the task hands it over to be waited for, as a QCoro task cannot be copied.
            // The refused second call must not have disturbed it: it still pushes all three rows.
            const SyncResult result = waitTask(std::move(*first));
            QVERIFY(!result.skipped);
            QCOMPARE(result.pushed, 3);
        }
        // Three requests for three rows in either case, so the skipped run did not send a row a
        // second time.
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/finance/expenses/")).size(), 3);
        // The slot is free again.
        QVERIFY(!retry(f).skipped);
    }

    // Calls kept in the outbox survive a restart and go out in the order
    // they were made; one the service does not take gives a failure line,
    // and the calls behind it wait.
    void outboxSurvivesARestartAndDrainsInOrder_data()
    {
        QTest::addColumn<bool>("stillDown");
        QTest::newRow("service back") << false;
        QTest::newRow("first call still failing") << true;
    }
    void outboxSurvivesARestartAndDrainsInOrder()
    {
        QFETCH(bool, stillDown);
        StoreFixture f;
        seedBusiness(f);
        // Both rows use the id m-1 and are stored as synced, so nothing is pushed for them and
        // their voids do not have to wait. The table name is put in as text because a placeholder
        // can stand for a value but not for a table.
        for (const char *table : {"income", "expenses"}) {
            f.sql().exec(QStringLiteral("INSERT INTO %1 (id, biz_id, description, category, amount, date, synced, created_at) "
                                        "VALUES ('m-1', ?, 'Fuel', 'Transport', 2000, ?, 1, ?)")
                             .arg(QLatin1String(table)),
                         {f.bizId, kWhen.toIso(), kWhen.toIso()});
        }
        const QString incomeVoid = QStringLiteral("/api/finance/income/m-1/void/");
        // A count of -1 repeats the reply for as long as the script stands, so the void fails now
        // and, in the second data row, after the restart as well.
        f.fake.scriptReply(incomeVoid, {.status = 503, .body = QJsonObject{{"detail", "down"}}}, -1);
        f.db->voidIncome(QStringLiteral("m-1"), f.ownerId, QStringLiteral("Ada"));
        f.db->voidExpense(QStringLiteral("m-1"), f.ownerId, QStringLiteral("Ada"));
        f.db->deleteSupplier(QStringLiteral("sup-1"));
        QVERIFY(f.waitForBackground());
        // The two later calls would have been accepted, but they stay behind the failing one: the
        // outbox keeps the order in which the calls were made.
        QCOMPARE(outboxKinds(f), (QStringList{"void_income", "void_expense", "delete_supplier"}));

        // Closed and opened again, as after a restart.
        f.db.reset();
        // Opens the same file again, so the three calls counted below can have come from disk
        // alone. The new database object has no client yet and must be given one before it can
        // send.
        f.db = std::make_unique<AppDatabase>(f.dir.filePath(QStringLiteral("tovra.db")));
        f.db->setApiClient(f.api.get());
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 3);
        if (!stillDown)
            f.fake.clearScripts();
        f.fake.clearRequests();

        const SyncResult result = retry(f);
        QStringList calls;
        for (const auto &request : f.fake.requests()) {
            // Looks at the finance paths alone, so that requests about the session do not mix with
            // the order being checked.
            if (request.path.startsWith(QLatin1String("/api/finance/")))
                calls << QString::fromLatin1(request.method) + u' ' + request.path;
        }
        if (stillDown) {
            QCOMPARE(result.errors, QStringList{QStringLiteral("income void: 503 {detail: down}")});
            QCOMPARE(outboxKinds(f), (QStringList{"void_income", "void_expense", "delete_supplier"}));
            // One run tries the failing call twice and still gives a single failure line. Neither
            // of the calls behind it is sent.
            QCOMPARE(calls, (QStringList{"POST " + incomeVoid, "POST " + incomeVoid}));
        } else {
            QCOMPARE(result.errors, QStringList());
            QCOMPARE(outboxKinds(f), QStringList());
            QCOMPARE(calls, (QStringList{"POST " + incomeVoid, QStringLiteral("POST /api/finance/expenses/m-1/void/"),
                                         QStringLiteral("DELETE /api/finance/suppliers/sup-1/")}));
            QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        }
    }

    // Stock taken while the service was away reaches it as the deduction
    // ("take 4") once it is back, and the lowered batch is never sent after
    // it with this computer's count: the service's batch moves by the call.
    void aDeductionIsNotFollowedByTheLoweredBatch()
    {
        StoreFixture f;
        seedBusiness(f);
        seedSyncedRice(f, 10);
        const QString deduct = QStringLiteral("/api/inventory/item-rice/deduct/");
        f.fake.scriptReply(deduct, {.status = 503}, 1);
        // The return value is the quantity taken: 4 of the 10 in batch b-1, which leaves 6 here.
        QCOMPARE(f.db->deductFefo(kRice, 4, QStringLiteral("sold"), QStringLiteral("Sale QV-1"), kShop), 4);
        QVERIFY(f.waitForBackground());
        QCOMPARE(outboxKinds(f), QStringList{QStringLiteral("deduct_fefo")});
        f.fake.clearRequests();

        const SyncResult result = retry(f);
        QCOMPARE(result.errors, QStringList());
        const QStringList paths = postedPaths(f);
        QCOMPARE(paths.count(deduct), 1);
        // Neither the batch nor the item may be posted. A batch sent with a count of 6 after the
        // deduction had gone would overwrite the service's figure, along with anything other
        // computers had taken from it.
        QVERIFY2(!paths.contains(QStringLiteral("/api/inventory/item-rice/batches/"))
                     && !paths.contains(QStringLiteral("/api/inventory/")),
                 qPrintable(paths.join(u',')));
        // The body says how much was taken, 4, and not how much is left, 6, so the service can
        // apply it to whatever count it holds.
        QCOMPARE(bodiesTo(f, deduct).first().value("qty").toInt(), 4);
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    }

    // A deduction that cannot reach the service waits in the outbox (the
    // run says so) and holds the batch it lowered back from any pull; once
    // it has gone, nothing else goes: neither the batch nor the item is
    // sent with this computer's figures.
    void aLoweredBatchWaitsOnlyForItsDeduction_data()
    {
        QTest::addColumn<int>("failures"); // answers 503 to the deduction; -1: every time
        // Of the two failures, the first meets the try made when the stock is taken and the second
        // meets the run's first try. The run's second try then gets through, so no error is left
        // to report.
        QTest::newRow("service heals during the run") << 2;
        QTest::newRow("service stays down") << -1;
    }
    void aLoweredBatchWaitsOnlyForItsDeduction()
    {
        QFETCH(int, failures);
        StoreFixture f;
        seedBusiness(f);
        seedSyncedRice(f, 5);
        const QString deduct = QStringLiteral("/api/inventory/item-rice/deduct/");
        const QString batches = QStringLiteral("/api/inventory/item-rice/batches/");
        f.fake.scriptReply(deduct, {.status = 503}, failures);
        QCOMPARE(f.db->deductFefo(kRice, 2, QStringLiteral("sold"), QStringLiteral("Sale QV-1"), kShop), 2);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        const SyncResult result = retry(f);
        const QStringList paths = postedPaths(f);
        QVERIFY2(!paths.contains(batches) && !paths.contains(QStringLiteral("/api/inventory/")),
                 qPrintable(paths.join(u',')));
        // The batch went from 5 to 3 here and is still marked as synced in both data rows: a
        // lowered count is not a change to push, since the deduction carries it.
        QCOMPARE(lastSyncedValue(f, QStringLiteral("inventory_batches"), QStringLiteral("b-1")), QStringLiteral("1"));
        if (failures >= 0) {
            QCOMPARE(result.errors, QStringList());
            QVERIFY(paths.contains(deduct));
            QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        } else {
            QCOMPARE(result.errors.size(), 1);
            QVERIFY2(result.errors.first().startsWith(QStringLiteral("stock deduction: 503")),
                     qPrintable(result.errors.join(u'|')));
            QCOMPARE(outboxKinds(f), QStringList{QStringLiteral("deduct_fefo")});
            // The 1 is the kept call itself. The batch and the item add nothing to the count.
            QCOMPARE(f.db->getPendingSyncCount(f.bizId), 1);
        }
    }

    // A deduction the service refuses (422) on every try is settled: it is
    // not sent again, holds back neither the batch it lowered nor the item,
    // which are not sent either (the service keeps its figures, and the
    // next pull brings them), no longer counts as waiting, and stays, with
    // a sentence naming the sale, the item and the quantity (never the
    // service's raw answer), until it is dismissed.
    void aRefusedDeductionIsSettled()
    {
        StoreFixture f;
        seedBusiness(f);
        seedSyncedRice(f, 5);
        const QJsonObject servedBatch{{"id", "b-1"}, {"location", kShop}, {"qty", 5}, {"created_at", kWhen.toIso()}};
        // The service is given its own figures, 5 in the item and 5 in the batch, so that the end
        // of the test can show they were not touched.
        f.fake.setCollection(QStringLiteral("/api/inventory/"),
                             {QJsonObject{{"id", kRice}, {"name", "Rice"}, {"unit", "Pack"}, {"qty", 5},
                                          {"batches", QJsonArray{servedBatch}}}});
        const QString deduct = QStringLiteral("/api/inventory/item-rice/deduct/");
        f.fake.scriptReply(deduct, {.status = 422, .body = QJsonObject{{"detail", "Not enough stock."}}}, -1);
        QCOMPARE(f.db->deductFefo(kRice, 2, QStringLiteral("sold"), QStringLiteral("Sale QV-1"), kShop), 2);
        QVERIFY(f.waitForBackground());
        // The sentence is put together from the deduction: the quantity 2, the item's name, and
        // the sale taken from the note "Sale QV-1". The reply "Not enough stock." does not appear
        // in it.
        const QString refusal = QStringLiteral("Stock count may be wrong: 2 x Rice went out for sale QV-1 on this "
                                               "computer, but the service refused to take them off its stock. Count "
                                               "the stock of Rice and set it.");

        // The refusal came with the first try in the background, so even the first of these runs
        // must send nothing. Repeating it shows that the call does not come back to life later.
        for (int run = 0; run < 3; ++run) {
            f.fake.clearRequests();
            const SyncResult result = retry(f);
            for (const QString &line : result.errors)
                QVERIFY2(!line.contains(QStringLiteral("waits until")), qPrintable(line));
            QCOMPARE(f.fake.requestsTo(deduct).size(), 0);
            QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        }
        QCOMPARE(lastSyncedValue(f, QStringLiteral("inventory_batches"), QStringLiteral("b-1")), QStringLiteral("1"));
        QCOMPARE(lastSyncedValue(f, QStringLiteral("inventory"), kRice), QStringLiteral("1"));
        // The service still says 5 while this computer counts 3. The difference is left for a
        // person to settle, which is what the refusal sentence asks for.
        const QJsonObject served = f.fake.collection(QStringLiteral("/api/inventory/")).first();
        QCOMPARE(served.value("batches").toArray().first().toObject().value("qty").toInt(), 5);
        QCOMPARE(served.value("qty").toInt(), 5);

        // Nothing is dropped unseen: the refusal is there until dismissed.
        QCOMPARE(outboxKinds(f), QStringList{QStringLiteral("deduct_fefo")});
        // The call is still in the outbox although the pending count is 0: a settled call is kept
        // for its message alone. Dismissing returns how many were removed and clears both lists.
        QCOMPARE(f.db->refusedCallLines(f.bizId), QStringList{refusal});
        QCOMPARE(f.db->dismissRefusedCalls(f.bizId), 1);
        QVERIFY(outboxKinds(f).isEmpty());
        QVERIFY(f.db->refusedCallLines(f.bizId).isEmpty());
    }

    // A batch recorded while the service was away goes out again with the
    // body of its first push, supplier included.
    void retriedBatchCarriesItsFirstBody()
    {
        StoreFixture f;
        seedBusiness(f);
        // The item goes through the database and its push succeeds, so the 503 below meets the
        // batch and nothing else.
        f.db->upsertInventoryItem(item(f.bizId, kRice, QStringLiteral("Rice")));
        const QString batches = QStringLiteral("/api/inventory/item-rice/batches/");
        f.fake.scriptReply(batches, {.status = 503}, 1, "POST");
        InventoryBatch received = batch(QStringLiteral("b-1"), kRice, 12, kShop, "2030-01-31", 450.0);
        received.batchNo = QStringLiteral("LOT-7");
        // The supplier is an argument and not a field of the batch, yet it is sent as
        // supplier_name. The retry can match the first body just if that name was stored with the
        // waiting push.
        f.db->addBatch(received, QStringLiteral("Dangote Depot"));
        QVERIFY(f.waitForBackground());
        const QList<QJsonObject> first = bodiesTo(f, batches);
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().value("supplier_name").toString(), QStringLiteral("Dangote Depot"));
        f.fake.clearRequests();

        const SyncResult result = retry(f);
        QCOMPARE(result.errors, QStringList());
        // Compares the whole lists, so exactly one body is sent again and its fields equal the
        // first, the supplier among them.
        QCOMPARE(bodiesTo(f, batches), first);
        QCOMPARE(lastSyncedValue(f, QStringLiteral("inventory_batches"), QStringLiteral("b-1")), QStringLiteral("1"));
    }

    // A push the service answers with 409 because it holds that id already
    // has reached it: the row is marked, not sent for ever.
    void rowTheServiceHoldsAlreadyCountsAsDelivered()
    {
        StoreFixture f;
        Sale sale = stamped(Sale{}, QStringLiteral("sale-9"), f.bizId);
        sale.ref = QStringLiteral("QV-9");
        sale.items = {stockLine(kRice, 1, 500, 300)};
        sale.total = 500;
        pending(f, QStringLiteral("sales"), sale);
        // The reply says that the id exists already, as happens when an earlier answer was lost.
        // Unlike the 400 in failureLinesFollowTheKinds(), this 409 counts as a push: no error
        // line, and the row is marked.
        f.fake.scriptReply(QStringLiteral("/api/sales/"),
                           {.status = 409, .body = QJsonObject{{"detail", "A sale with this id already exists."}}}, 1,
                           "POST");
        const SyncResult result = retry(f);
        QCOMPARE(result.errors, QStringList());
        QCOMPARE(result.pushed, 1);
        QCOMPARE(lastSyncedValue(f, QStringLiteral("sales"), QStringLiteral("sale-9")), QStringLiteral("1"));
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
    }

    // With the service down, a record is made here and a call about it
    // follows (a payslip paid, a sale voided, a phone sold, a tab closed on
    // a sale, ...). Once the service is back the call reaches it only after
    // the record's first push, and nothing is refused; an act on a record
    // the service does not hold yet that goes with the record's own push
    // (a fee on a new student, a payment of a new invoice, a proforma
    // converted) reaches it all the same. A "Not found" the service answers
    // while the record still waits here for its first push is no refusal:
    // the call waits for that push and goes after it.
    void aCallFollowsItsRecordsFirstPush_data()
    {
        QTest::addColumn<StoreStep>("act");
        QTest::addColumn<QString>("pushPath"); // where the record's first push goes (POST)
        QTest::addColumn<QString>("callPart"); // in the path of each call about it; empty: none is kept
        QTest::addColumn<bool>("notFoundFirst");

        const StoreStep payslip = [](StoreFixture &f) { payEmployee(f); };
        QTest::newRow("payslip payment") << payslip << QStringLiteral("/api/payroll/payslips/") << QStringLiteral("/payslips/") << false;
        QTest::newRow("payslip payment, not found first") << payslip << QStringLiteral("/api/payroll/payslips/")
                                                           << QStringLiteral("/payslips/") << true;
        // The text looked for starts with a space because outbox lines read "METHOD path": "
        // /api/sales/" can match just where the path begins. The sale's id is generated, so it
        // cannot be part of the text. The POS row does the same.
        QTest::newRow("sale void") << StoreStep([](StoreFixture &f) {
            const Sale s = sale(f.bizId, generateId(), {serviceLine(QStringLiteral("sv-1"), 1500)});
            f.db->addSale(s);
            f.db->voidSale(s.id, f.ownerId, QStringLiteral("Ada"));
        }) << QStringLiteral("/api/sales/") << QStringLiteral(" /api/sales/") << false;
        QTest::newRow("expense void") << StoreStep([](StoreFixture &f) {
            f.db->addExpense(expense(f, QStringLiteral("exp-1"), QStringLiteral("Fuel")));
            f.db->voidExpense(QStringLiteral("exp-1"), f.ownerId, QStringLiteral("Ada"));
        }) << QStringLiteral("/api/finance/expenses/") << QStringLiteral("/expenses/exp-1/") << false;
        QTest::newRow("income void") << StoreStep([](StoreFixture &f) {
            IncomeRecord income = stamped(IncomeRecord{}, QStringLiteral("inc-1"), f.bizId);
            income.description = QStringLiteral("Tips");
            income.category = QStringLiteral("Other");
            income.amount = 800;
            f.db->addIncome(income);
            f.db->voidIncome(income.id, f.ownerId, QStringLiteral("Ada"));
        }) << QStringLiteral("/api/finance/income/") << QStringLiteral("/income/inc-1/") << false;
        QTest::newRow("POS void") << StoreStep([](StoreFixture &f) {
            POSTransaction transaction = stamped(POSTransaction{}, generateId(), f.bizId);
            transaction.ref = QStringLiteral("POS-9");
            transaction.amount = 10000;
            transaction.staffId = f.ownerId;
            f.db->addPOSTransaction(transaction);
            f.db->voidPOSTransaction(transaction.id, f.ownerId, QStringLiteral("Ada"));
        }) << QStringLiteral("/api/pos/") << QStringLiteral(" /api/pos/") << false;
        QTest::newRow("phone sold") << StoreStep([](StoreFixture &f) {
            receivePhone(f);
            f.db->sellDeviceUnit(QStringLiteral("unit-1"), kFirstPushItem, QStringLiteral("sale-9"), std::nullopt,
                                 std::nullopt);
        }) << QStringLiteral("/api/inventory/item-phone/units/") << QStringLiteral("/units/unit-1/") << false;
        QTest::newRow("phone written off") << StoreStep([](StoreFixture &f) {
            receivePhone(f);
            f.db->writeOffUnit(QStringLiteral("unit-1"), kFirstPushItem, std::nullopt, std::nullopt);
        }) << QStringLiteral("/api/inventory/item-phone/units/") << QStringLiteral("/units/unit-1/") << false;
        QTest::newRow("tab closed by its sale") << StoreStep([](StoreFixture &f) {
            // The tab has to exist on the service, or closing it would be answered with "not
            // found". Setting the fake's collection needs no connection, so it can be done while
            // the store cannot reach the service.
            f.fake.setCollection(QStringLiteral("/api/restaurant/tabs/"),
                                 {QJsonObject{{"id", "tab-1"}, {"table_number", "4"}, {"status", "open"}}});
            const Sale s = sale(f.bizId, QStringLiteral("sale-tab"), {serviceLine(QStringLiteral("sv-1"), 4500)});
            f.db->addSale(s);
            // Here the call is about a tab, but the record it waits for is the sale that closed
            // it. That is why the push path of this row is /api/sales/.
            f.db->queueTabClose(QStringLiteral("tab-1"), s.id, QStringLiteral("4"));
        }) << QStringLiteral("/api/sales/") << QStringLiteral("/tabs/tab-1/") << false;
        QTest::newRow("fee of a new student") << StoreStep([](StoreFixture &f) {
            Student student = stamped(Student{}, QStringLiteral("stu-1"), f.bizId);
            student.name = QStringLiteral("Kemi");
            student.totalFee = 60000;
            f.db->upsertStudent(student);
            IncomeRecord fee = stamped(IncomeRecord{}, QStringLiteral("fee-1"), f.bizId);
            fee.description = QStringLiteral("Fee — Kemi");
            fee.category = IncomeRecord::categoryTrainingFees;
            fee.amount = 20000;
            // A failed QVERIFY leaves the lambda alone, not the test function around it, which
            // goes on with its later checks although the test is already marked as failed.
            QVERIFY(f.db->recordStudentFee(student.id, fee));
        }) << QStringLiteral("/api/students/") << QString() << false;
        QTest::newRow("payment of a new invoice") << StoreStep([](StoreFixture &f) {
            Customer buyer = stamped(Customer{}, QStringLiteral("cust-1"), f.bizId);
            buyer.name = QStringLiteral("Ada");
            f.db->upsertCustomer(buyer);
            // The credit is what opens the invoice on the service, so the push that must come
            // first is the credit's. The invoice id is made by the store and is read back before
            // the payment can name it.
            f.db->addCustomerCredit(buyer.id, QStringLiteral("sale-c"), 7500, QStringLiteral("QV-7"));
            const QString invoiceId =
                f.sql().scalar(QStringLiteral("SELECT id FROM invoices WHERE customer_id = ?"), {buyer.id}).toString();
            CustomerPayment payment;
            payment.id = QStringLiteral("pay-1");
            payment.customerId = buyer.id;
            payment.invoiceId = invoiceId;
            payment.amount = 5000;
            payment.createdAt = kWhen;
            QVERIFY(f.db->recordCustomerPayment(payment, invoiceId));
        }) << QStringLiteral("/api/messaging/customers/cust-1/credit/") << QString() << false;
        QTest::newRow("proforma converted") << StoreStep([](StoreFixture &f) {
            ProformaInvoice proforma = stamped(ProformaInvoice{}, QStringLiteral("pf-1"), f.bizId);
            proforma.ref = QStringLiteral("PF-1");
            proforma.customerName = QStringLiteral("Ada");
            f.db->addProforma(proforma);
            // No call is expected in the outbox for this, so the conversion has to travel with the
            // proforma's own first push.
            f.db->markProformaConverted(proforma.id, QStringLiteral("sale-pf"));
        }) << QStringLiteral("/api/proforma/") << QString() << false;
    }
    void aCallFollowsItsRecordsFirstPush()
    {
        QFETCH(StoreStep, act);
        QFETCH(QString, pushPath);
        QFETCH(QString, callPart);
        QFETCH(bool, notFoundFirst);
        StoreFixture f;
        seedBusiness(f);
        // Points the store at a place where no service answers, with short timeouts, so that first
        // pushes and calls fail quickly and the fake's log stays empty of them.
        ApiClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:1")), f.keys, StoreFixture::shortTimeouts());
        f.db->setApiClient(&unreachable);
        // Whatever happens, the store is left with a client that outlives it.
        const auto reachable = qScopeGuard([&f] { f.db->setApiClient(f.api.get()); });
        act(f);
        // The failed attempts must be over before the client is swapped, or one of them could
        // still end up using the new client and reach the service outside the runs being tested.
        QVERIFY(f.waitForBackground());
        QStringList calls;
        for (const QString &call : outboxCalls(f)) {
            if (!callPart.isEmpty() && call.contains(callPart))
                calls << call;
        }
        // Ties the data to what happened: a row with a callPart must have left a matching call,
        // and a row without one has an empty list, so the ordering loop at the end has nothing to
        // check for it.
        QCOMPARE(calls.isEmpty(), callPart.isEmpty());
        // The call kept here reads "PATCH /api/payroll/payslips/<id>/". The slash at its end makes
        // the last section empty, so the id is the one before it, section -2.
        if (notFoundFirst) {
            // The service answers "not found" to the payment's first try, as
            // this computer learns its payslip's push never reached it.
            const QString payslipId = calls.first().section(u'/', -2, -2);
            auto answered = std::make_shared<bool>(false);
            f.fake.setHandler("PATCH", QStringLiteral("/api/payroll/payslips/{id}/"),
                              [&f, payslipId, answered](const FakeService::Request &request) {
                                  if (*answered)
                                      return FakeService::Reply{.status = 200, .body = QJsonObject{{"id", payslipId},
                                                                                                   {"paid", true}}};
                                  *answered = true;
                                  // Puts the payslip back to waiting while the request is being
                                  // answered. When the 404 arrives, the store thus finds the
                                  // record still unsent here and must treat the answer as "too
                                  // early" and not as a refusal.
                                  f.sql().exec(QStringLiteral("UPDATE payslips SET synced = 0 WHERE id = ?"),
                                               {request.path.section(u'/', -2, -2)});
                                  return FakeService::Reply{.status = 404, .body = QJsonObject{{"detail", "Not found."}}};
                              });
            // Marked as though its push had gone: the call is sent at once.
            f.sql().exec(QStringLiteral("UPDATE payslips SET synced = 1"));
        }

        // The service is back.
        f.db->setApiClient(f.api.get());
        f.fake.clearRequests();
        // Two runs, since a call held back during the first may need the second: in the "not
        // found" case the payment fails, the payslip is pushed, and the payment is tried again
        // after it.
        for (int run = 0; run < 2; ++run)
            retry(f);
        QVERIFY(f.waitForBackground());

        // An empty list shows that a 404 on the way was not turned into a refusal, and the empty
        // outbox below shows that the call was really delivered and not just set aside.
        QCOMPARE(f.db->refusedCallLines(f.bizId), QStringList());
        QCOMPARE(outboxKinds(f), QStringList());
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        const qsizetype pushed = firstRequest(f, {}, pushPath);
        QVERIFY2(pushed >= 0, qPrintable(pushPath));
        for (const QString &call : calls) {
            const qsizetype sent = firstRequest(f, call);
            // The order is not checked in the "not found" case because its first try comes before
            // the push by design. The number of PATCH requests is checked instead: 2, one answered
            // with 404 and one with 200.
            QVERIFY2(notFoundFirst || sent > pushed, qPrintable(call));
            if (notFoundFirst)
                QCOMPARE(f.fake.requestsTo(call.section(u' ', 1), "PATCH").size(), 2);
        }
    }

    // A payslip paid while its first push is on its way: the payment waits
    // for that push's answer and follows it by itself.
    void aCallWaitsForItsRecordsPushOnItsWay()
    {
        StoreFixture f;
        seedBusiness(f);
        // The service receives the payslip but its answer is kept back, so the push stays on its
        // way for as long as the test needs.
        f.fake.holdAnswers(QStringLiteral("/api/payroll/payslips/"), "POST");
        const Payslip payslip = payEmployee(f);
        // Keeps the event loop going until the payslip's push has arrived. Without this wait, the
        // next check could pass simply because nothing had been sent yet.
        QTRY_COMPARE(f.fake.heldAnswers(), 1);
        const QString paymentPath = QStringLiteral("/api/payroll/payslips/%1/").arg(payslip.id);
        // Asks for the outbox to be sent while the push is open. The payment must stay where it
        // is, since the service has not yet confirmed the payslip it refers to.
        waitTask(background::drainPendingCalls(*f.db));
        QCOMPARE(f.fake.requestsTo(paymentPath, "PATCH").size(), 0);

        f.fake.releaseAnswers();
        QVERIFY(f.waitForBackground());
        // No retry run was started, so this one request comes from the store itself, once the
        // released answer had arrived.
        QCOMPARE(f.fake.requestsTo(paymentPath, "PATCH").size(), 1);
        QCOMPARE(outboxKinds(f), QStringList());
        QVERIFY(f.fake.collection(QStringLiteral("/api/payroll/payslips/")).value(0).value("paid").toBool());
    }

    // A transfer goes out as the move itself, never as a new batch; from a
    // batch still waiting for its first push, the move waits for that push,
    // which carries what the batch received.
    void transferIsNeverResentAsANewBatch_data()
    {
        QTest::addColumn<bool>("sourceOnService");
        QTest::newRow("source on the service") << true;
        QTest::newRow("source still pending") << false;
    }
    void transferIsNeverResentAsANewBatch()
    {
        QFETCH(bool, sourceOnService);
        StoreFixture f;
        seedBusiness(f);
        f.sql().insertOrReplace(QStringLiteral("inventory"),
                                changedRow(item(f.bizId, kRice, QStringLiteral("Rice")).toJson(), {{"synced", 1}}));
        // The data row decides whether the source batch counts as delivered. That is the one
        // difference between the two cases; quantity and locations are the same.
        f.sql().insertOrReplace(QStringLiteral("inventory_batches"),
                                changedRow(batch(QStringLiteral("b-1"), kRice, 10, kShop).toJson(),
                                           {{"synced", sourceOnService ? 1 : 0}}));
        const QString transfer = QStringLiteral("/api/inventory/batches/b-1/transfer/");
        const QString batches = QStringLiteral("/api/inventory/item-rice/batches/");
        // The move fails first; from a pending source it is not even tried.
        f.fake.scriptReply(transfer, {.status = 503}, 1);
        f.db->transferBatch(QStringLiteral("b-1"), kMain, 3, QStringLiteral("to the store"));
        QVERIFY(f.waitForBackground());
        const auto moved = f.db->getBatchesForItem(kRice, kMain);
        QCOMPARE(moved.size(), 1);
        // With the source on the service, the move is tried once and meets the 503. With a pending
        // source it is not sent at all.
        QCOMPARE(f.fake.requestsTo(transfer).size(), sourceOnService ? 1 : 0);
        // In the pending case the 503 has not been used and would otherwise meet the move during
        // the retry, so the scripts are cleared for both cases.
        f.fake.clearScripts();
        f.fake.clearRequests();

        const SyncResult result = retry(f);
        QCOMPARE(result.errors, QStringList());
        QCOMPARE(f.db->getPendingSyncCount(f.bizId), 0);
        QList<int> sentQty;
        QStringList sentIds;
        for (const QJsonObject &body : bodiesTo(f, batches)) {
            sentIds << body.value("id").toString();
            sentQty << body.value("qty").toInt();
        }
        // Exactly one move with exactly these fields. The target id is that of the batch already
        // created here at kMain, which lets both sides use one id for the moved stock.
        QCOMPARE(bodiesTo(f, transfer), (QList<QJsonObject>{QJsonObject{{"to_location_id", kMain},
                                                                        {"qty", 3},
                                                                        {"note", "to the store"},
                                                                        {"target_batch_id", moved.first().id}}}));
        if (sourceOnService) {
            QCOMPARE(sentIds, QStringList());
        } else {
            QCOMPARE(sentIds, QStringList{QStringLiteral("b-1")});
            // The batch holds 7 here after 3 of its 10 were moved, yet it goes out with 10, the
            // quantity received. The move that follows takes off the 3, so the service also
            // arrives at 7. Sending 7 first would take the 3 off twice.
            QCOMPARE(sentQty, QList<int>{10});
        }
    }
};

// Starts the tests with a QCoreApplication and no user interface, which gives the network code its
// event loop. The moc file has to be included below because the class with Q_OBJECT is defined in
// a source file and not in a header.
QTEST_GUILESS_MAIN(TestSyncRetry)
#include "tst_sync_retry.moc"
