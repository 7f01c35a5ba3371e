#include "core/providers/app_state.h"
#include "core/providers/shared_data.h"
#include "shared/models/app_notification.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/sale.h"
#include "shared/models/server_records.h"
#include "support/demo_records.h"
#include "support/sale_rows.h"
#include "support/stock_rows.h"
#include "support/wait_task.h"
#include "support/worker_hold.h"
#include "core/storage/sale_recording.h"
#include "core/storage/transaction.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QTest>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

namespace {

using Operation = std::function<void(StoreFixture &)>;

const QString kBranch = QStringLiteral("loc-branch");
const QString kStore = QStringLiteral("loc-store");   // a warehouse
const QString kDepot = QStringLiteral("loc-depot");   // an inactive warehouse
const QString kOther = QStringLiteral("loc-other");   // a second branch
const QString kSaleBranch = QStringLiteral("5a1e0000-0000-4000-8000-000000000001");
const QString kSaleOther = QStringLiteral("5a1e0000-0000-4000-8000-000000000002");
const QString kSaleNone = QStringLiteral("5a1e0000-0000-4000-8000-000000000003");
const QString kSaleNew = QStringLiteral("5a1e0000-0000-4000-8000-000000000004");

Business business(const QString &id, const QString &type = QStringLiteral("pharmacy"))
{
    Business b;
    b.id = id;
    b.name = QStringLiteral("Ada Stores");
    b.type = type;
    b.ownerUserId = QStringLiteral("u-owner");
    // Its places kept apart: the branches and the warehouses.
    b.modules = {QStringLiteral("inventory"), QStringLiteral("warehouse")};
    b.createdAt = at("2025-01-02T09:30:00.000");
    b.updatedAt = b.createdAt;
    return b;
}

AppUser user(const QString &bizId, const QString &id, UserRole role, const std::optional<QString> &locationId)
{
    AppUser u;
    u.id = id;
    u.bizId = bizId;
    u.name = QStringLiteral("User ") + id;
    u.phone = QStringLiteral("0803") + id;
    u.role = role;
    u.locationId = locationId;
    u.createdAt = at("2025-01-02T09:30:00.000");
    return u;
}

void addLocation(StoreFixture &f, const QString &id, const QString &type, bool active = true)
{
    Location l;
    l.id = id;
    l.bizId = f.bizId;
    l.name = id;
    l.type = type;
    l.isDefault = id == kBranch;
    l.isActive = active;
    l.createdAt = at("2025-01-01T08:00:00.000");
    l.updatedAt = l.createdAt;
    f.db->upsertLocation(l);
}

Sale saleAt(const QString &bizId, const QString &id, const std::optional<QString> &locationId)
{
    Sale s = salerows::sale(bizId, id, {salerows::stockLine(salerows::kRice, 1, 200, 100)});
    s.locationId = locationId;
    return s;
}

// A business with a branch, a second branch, an active and an inactive
// warehouse; rice (batches everywhere and one without a location), a
// serialized phone with a stored quantity, a raw material; sales at each
// place; the owner signed in.
void seed(StoreFixture &f, const std::optional<QString> &userLocation = std::nullopt,
          UserRole role = UserRole::owner)
{
    f.db->saveBusiness(business(f.bizId));
    // The service's copy has the same modules, which a pull brings back.
    QJsonObject atService = f.fake.business();
    atService.insert(QStringLiteral("modules"), QJsonArray::fromStringList(business(f.bizId).modules));
    f.fake.setBusiness(atService);
    addLocation(f, kBranch, Location::typeBranch);
    addLocation(f, kOther, Location::typeBranch);
    addLocation(f, kStore, Location::typeWarehouse);
    addLocation(f, kDepot, Location::typeWarehouse, false);

    f.db->upsertInventoryItem(stockrows::item(f.bizId, salerows::kRice, QStringLiteral("Rice"), 100));
    InventoryItem phone = stockrows::item(f.bizId, salerows::kPhone, QStringLiteral("Phone"), 1000);
    phone.isSerialized = true;
    f.db->upsertInventoryItem(phone);
    InventoryItem flour = stockrows::item(f.bizId, QStringLiteral("item-flour"), QStringLiteral("flour"), 10);
    flour.isRawMaterial = true;
    f.db->upsertInventoryItem(flour);
    f.db->addBatch(stockrows::batch(QStringLiteral("b-branch"), salerows::kRice, 5, kBranch));
    f.db->addBatch(stockrows::batch(QStringLiteral("b-other"), salerows::kRice, 7, kOther));
    f.db->addBatch(stockrows::batch(QStringLiteral("b-store"), salerows::kRice, 100, kStore));
    f.db->addBatch(stockrows::batch(QStringLiteral("b-depot"), salerows::kRice, 1000, kDepot));
    f.db->addBatch(stockrows::batch(QStringLiteral("b-flour"), QStringLiteral("item-flour"), 3, kBranch));
    // A batch without a location (written past addBatch, which would give
    // it the default branch).
    f.sql().exec(QStringLiteral("INSERT INTO inventory_batches (id, item_id, qty, synced, created_at, updated_at) "
                                "VALUES (?, ?, ?, 1, ?, ?)"),
                 {QStringLiteral("b-none"), salerows::kRice, 2, QStringLiteral("2025-01-02T08:00:00.000"),
                  QStringLiteral("2025-01-02T08:00:00.000")});
    f.db->addBatch(stockrows::batch(QStringLiteral("b-phone"), salerows::kPhone, 9, kBranch));
    f.sql().exec(QStringLiteral("UPDATE inventory SET qty = 2 WHERE id = ?"), {salerows::kPhone});

    f.db->addSale(saleAt(f.bizId, kSaleBranch, kBranch));
    f.db->addSale(saleAt(f.bizId, kSaleOther, kOther));
    f.db->addSale(saleAt(f.bizId, kSaleNone, std::nullopt));
    f.db->upsertCustomer(salerows::customer(f.bizId, salerows::kCustomer));

    const AppUser signedIn = user(f.bizId, QStringLiteral("u-1"), role, userLocation);
    f.db->saveUser(signedIn);
    f.db->setSession(signedIn.id);
}

// The phone's units: two in stock at the branch and one sold there, one in
// stock in the warehouse.
void addPhoneUnits(StoreFixture &f)
{
    for (const auto &[id, place, status] :
         {std::tuple{"u-1", kBranch, DeviceUnitStatus::inStock}, std::tuple{"u-2", kBranch, DeviceUnitStatus::inStock},
          std::tuple{"u-3", kBranch, DeviceUnitStatus::sold}, std::tuple{"u-4", kStore, DeviceUnitStatus::inStock}}) {
        DeviceUnit unit = salerows::phoneUnit(QString::fromLatin1(id), status);
        unit.locationId = place;
        f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
    }
}

// The store, the application state and the shared lists over them.
struct Setup
{
    StoreFixture f;
    std::unique_ptr<AppStateNotifier> state;
    std::unique_ptr<SharedData> data;

    explicit Setup(const std::optional<QString> &userLocation = std::nullopt)
    {
        seed(f, userLocation);
        QVERIFY(f.waitForBackground());
        state = std::make_unique<AppStateNotifier>(*f.db);
        state->init();
        data = std::make_unique<SharedData>(*f.db, *f.api);
        data->setAppState(state.get());
    }

    ~Setup() { f.waitForBackground(); }
};

// Lists over the same file and state that read it here when asked, not
// ahead: what a fresh read of the store holds.
struct FreshLists
{
    explicit FreshLists(Setup &s) : data(*s.f.db, *s.f.api)
    {
        data.setAppState(s.state.get());
        for (SharedList *list : data.lists())
            list->invalidate();
    }
    SharedData data;
};

// Reads every list refreshAll covers (and the two it leaves alone), so each
// holds a value.
void readAll(SharedData &d)
{
    d.usersProvider().value();
    d.scopedInventoryProvider().value();
    d.finishedProductsProvider().value();
    d.rawMaterialsProvider().value();
    d.servicesProvider().value();
    d.salesProvider().value();
    d.deviceReturnsProvider().value();
    d.productReturnsProvider().value();
    d.posTransactionsProvider().value();
    d.posSettingsProvider().value();
    d.openPosDaySessionProvider().value();
    d.posDaySessionsProvider().value();
    d.posOptionsProvider(QStringLiteral("network")).value();
    d.posOptionsProvider(QStringLiteral("biller")).value();
    d.proformaInvoicesProvider().value();
    d.debtorsProvider().value();
    d.customersProvider().value();
    d.locationsProvider().value();
    d.allLocationsProvider().value();
    d.positionsProvider().value();
    d.studentsProvider().value();
    d.employeesProvider().value();
    d.payslipsProvider().value();
    d.suppliersProvider().value();
    d.incomeProvider().value();
    d.expensesProvider().value();
    d.allExpensesProvider().value();
    d.expenseHeadsProvider().value();
    d.inventoryCategoriesProvider().value();
    d.auditLogProvider().value();
    d.waybillsProvider().value();
    d.unreadNotifCountProvider().value();
    d.productionBatchesProvider().value();
    d.combosProvider().value();
    d.dishRecipesProvider().value();
    d.invoicesProvider().value();
    d.inventoryUnitsProvider().value();
}

QStringList staleLists(const SharedData &d)
{
    QStringList names;
    for (SharedList *list : d.lists()) {
        if (list->isStale())
            names.append(list->name());
    }
    names.sort();
    return names;
}

// The id of the n-th of many seeded sales.
QString seededSaleId(int n)
{
    return QStringLiteral("5a1e0000-0000-4000-8000-%1").arg(n + 1000, 12, 10, QLatin1Char('0'));
}

// The row of the list with that id (a default row when there is none).
template<typename T>
T byId(const QList<T> &rows, const QString &id)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&id](const T &row) { return row.id == id; });
    return it == rows.end() ? T() : *it;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Store writes of the kinds screens and the pull make.
QList<std::pair<const char *, Operation>> storeWrites()
{
    return {
        {"sale", [](StoreFixture &f) { f.db->addSale(saleAt(f.bizId, kSaleNew, kBranch)); }},
        {"sale voided", [](StoreFixture &f) {
             f.db->voidSale(kSaleBranch, QStringLiteral("u-1"), QStringLiteral("User"));
         }},
        {"stock deducted", [](StoreFixture &f) {
             f.db->deductFefo(salerows::kRice, 2, QStringLiteral("sold"), QString(), kBranch);
         }},
        {"customer credit", [](StoreFixture &f) {
             f.db->addCustomerCredit(salerows::kCustomer, kSaleBranch, 300,
                                     QStringLiteral("QV-1"));
         }},
        {"location deactivated", [](StoreFixture &f) {
             Location l = *f.db->getLocationById(kOther);
             l.isActive = false;
             f.db->upsertLocation(l);
         }},
        {"notification", [](StoreFixture &f) {
             AppNotification n;
             n.id = QStringLiteral("n-1");
             n.bizId = f.bizId;
             n.title = QStringLiteral("Stock expired");
             n.body = QStringLiteral("Rice");
             n.createdAt = at("2025-03-05T09:00:00.000");
             f.db->addNotification(n);
         }},
        {"income", [](StoreFixture &f) {
             IncomeRecord income;
             income.id = QStringLiteral("i-1");
             income.bizId = f.bizId;
             income.locationId = kBranch;
             income.description = QStringLiteral("Sale");
             income.category = QStringLiteral("Sales");
             income.amount = 200;
             income.date = at("2025-03-05T09:00:00.000");
             income.createdAt = income.date;
             f.db->addIncome(income);
         }},
        {"item archived", [](StoreFixture &f) {
             f.db->archiveInventoryItem(salerows::kRice, QStringLiteral("u-1"), QStringLiteral("User"));
         }},
        {"whole tables emptied", [](StoreFixture &f) {
             f.sql().exec(QStringLiteral("DELETE FROM sales"));
             f.sql().exec(QStringLiteral("DELETE FROM inventory_batches"));
         }},
        {"counter sale", [](StoreFixture &f) {
             SaleRecording recording;
             recording.sale = saleAt(f.bizId, kSaleNew, kBranch);
             recording.sale.customerId = salerows::kCustomer;
             recording.received = 100;
             recording.incomeDescription = QStringLiteral("Sale");
             recording.stock = {{salerows::kRice, 6}}; // empties the branch's batch, takes from none
             recording.owed = 100;
             f.db->recordSale(recording);
         }},
        {"restock", [](StoreFixture &f) {
             f.db->addBatch(stockrows::batch(QStringLiteral("b-new"), QStringLiteral("item-flour"), 4, kOther));
         }},
        {"new item", [](StoreFixture &f) {
             // Between the others by name, in stock at the branch.
             f.db->upsertInventoryItem(stockrows::item(f.bizId, QStringLiteral("item-oil"), QStringLiteral("Oil"), 50));
             f.db->addBatch(stockrows::batch(QStringLiteral("b-oil"), QStringLiteral("item-oil"), 2, kBranch));
         }},
        {"item renamed", [](StoreFixture &f) {
             InventoryItem rice = *f.db->getInventoryItemById(salerows::kRice);
             rice.name = QStringLiteral("Zobo rice");
             f.db->upsertInventoryItem(rice);
         }},
        {"item named as another", [](StoreFixture &f) {
             InventoryItem phone = *f.db->getInventoryItemById(salerows::kPhone);
             phone.name = QStringLiteral("Rice");
             f.db->upsertInventoryItem(phone);
         }},
        {"customer edited", [](StoreFixture &f) {
             f.db->upsertCustomer(salerows::customer(f.bizId, QStringLiteral("c-2")));
             Customer c = salerows::customer(f.bizId, salerows::kCustomer);
             c.name = QStringLiteral("Zainab");
             c.phone = QStringLiteral("08099999999");
             f.db->upsertCustomer(c);
         }},
        {"customer deleted", [](StoreFixture &f) { f.db->deleteCustomer(salerows::kCustomer); }},
        {"batch deleted", [](StoreFixture &f) {
             f.sql().exec(QStringLiteral("DELETE FROM inventory_batches WHERE id = ?"), {QStringLiteral("b-branch")});
         }},
        {"pull of other computers' rows", [](StoreFixture &f) {
             const QString t = QStringLiteral("2025-03-05T09:00:00.000");
             f.fake.setCollection(
                 QStringLiteral("/api/inventory/"),
                 {QJsonObject{{"id", "item-beans"}, {"name", "Beans"}, {"category", "Food"}, {"unit", "Bag"},
                              {"qty", 3}, {"cost_price", 10}, {"selling_price", 12}, {"low_alert", 1},
                              {"created_at", t}, {"updated_at", t},
                              {"batches", QJsonArray{QJsonObject{{"id", "b-beans"}, {"location", kBranch},
                                                                 {"qty", 3}, {"created_at", t}, {"updated_at", t}}}}}});
             f.fake.setCollection(QStringLiteral("/api/messaging/customers/"),
                                  {QJsonObject{{"id", "c-pulled"}, {"name", "Bola"}, {"created_at", t},
                                               {"updated_at", t}}});
             QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
         }},
    };
}

// Every SQL text the store's connection runs while it lives.
struct RunStatements
{
    explicit RunStatements(StoreFixture &f) : m_handle(handleOf(f))
    {
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &RunStatements::traced, this);
    }
    ~RunStatements() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }

    static sqlite3 *handleOf(StoreFixture &f)
    {
        const QVariant handle = f.sql().db().driver()->handle();
        return *static_cast<sqlite3 *const *>(handle.constData());
    }
    static int traced(unsigned, void *self, void *statement, void *)
    {
        static_cast<RunStatements *>(self)->texts.append(
            QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))));
        return 0;
    }
    // The statements run that read `table` without naming ids.
    QStringList wholeReadsOf(const QString &table) const
    {
        QStringList found;
        for (const QString &text : texts) {
            if (text.startsWith(QLatin1String("SELECT")) && text.contains(QStringLiteral(" FROM ") + table + u' ')
                && !text.contains(QLatin1String("json_each")) && !text.contains(QLatin1String("LIMIT")))
                found.append(text);
        }
        return found;
    }
    // Whole reads of the lists read ahead at sign-in: the items, their
    // batches and the customers.
    QStringList stockListsReadWhole() const
    {
        return wholeReadsOf(QStringLiteral("inventory")) + wholeReadsOf(QStringLiteral("inventory_batches"))
               + wholeReadsOf(QStringLiteral("customers"));
    }

    sqlite3 *m_handle;
    QStringList texts;
};

// `items` new items (every third a raw material) with a batch of 2 each at
// the branch, and `customers` new customers, written past the store's
// operations in one statement each (as an import's or a pull's parts
// write many rows); their ids and names carry `tag`.
void writeMany(StoreFixture &f, const QString &tag, int items, int customers)
{
    const QString when = QStringLiteral("2025-03-01T08:00:00.000");
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ");
    f.sql().exec(numbers
                     + QStringLiteral("INSERT INTO inventory (id, biz_id, name, qty, is_raw_material, created_at, "
                                      "updated_at) SELECT printf('item-%s-%03d', ?, i), ?, printf('%s %03d', ?, i), "
                                      "2, i % 3 = 0, ?, ? FROM n"),
                 {items, tag, f.bizId, tag, when, when});
    f.sql().exec(numbers
                     + QStringLiteral("INSERT INTO inventory_batches (id, item_id, location_id, qty, created_at, "
                                      "updated_at) SELECT printf('b-%s-%03d', ?, i), printf('item-%s-%03d', ?, i), ?, "
                                      "2, ?, ? FROM n"),
                 {items, tag, tag, kBranch, when, when});
    f.sql().exec(numbers
                     + QStringLiteral("INSERT INTO customers (id, biz_id, name, created_at, updated_at) "
                                      "SELECT printf('cust-%s-%03d', ?, i), ?, printf('Client %s %03d', ?, i), ?, ? "
                                      "FROM n"),
                 {customers, tag, f.bizId, tag, when, when});
}

using Pick = std::function<SharedList &(SharedData &)>;

// Collects the tables a statement reads while it is prepared.
struct ReadTables
{
    bool on = false;
    QSet<QString> tables;

    static int authorize(void *self, int action, const char *table, const char *, const char *, const char *)
    {
        auto *reads = static_cast<ReadTables *>(self);
        if (reads->on && action == SQLITE_READ && table)
            reads->tables.insert(QString::fromUtf8(table));
        return SQLITE_OK;
    }
};

} // namespace

Q_DECLARE_METATYPE(Pick)
Q_DECLARE_METATYPE(Operation)

class TestSharedData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The tables a list names are the tables its load reads (with the lists
    // it is made from), so no write that changes what it shows goes unseen.
    void declaredTablesAreTheTablesRead_data()
    {
        QTest::addColumn<Pick>("pick");
        const auto add = [](const char *name, Pick pick) { QTest::newRow(name) << pick; };
        add("users", [](SharedData &d) -> SharedList & { return d.usersProvider(); });
        add("inventory", [](SharedData &d) -> SharedList & { return d.inventoryProvider(); });
        add("allBatches", [](SharedData &d) -> SharedList & { return d.allBatchesProvider(); });
        add("scopedInventory", [](SharedData &d) -> SharedList & { return d.scopedInventoryProvider(); });
        add("finishedProducts", [](SharedData &d) -> SharedList & { return d.finishedProductsProvider(); });
        add("rawMaterials", [](SharedData &d) -> SharedList & { return d.rawMaterialsProvider(); });
        add("services", [](SharedData &d) -> SharedList & { return d.servicesProvider(); });
        add("sales", [](SharedData &d) -> SharedList & { return d.salesProvider(); });
        add("deviceReturns", [](SharedData &d) -> SharedList & { return d.deviceReturnsProvider(); });
        add("productReturns", [](SharedData &d) -> SharedList & { return d.productReturnsProvider(); });
        add("posTransactions", [](SharedData &d) -> SharedList & { return d.posTransactionsProvider(); });
        add("posSettings", [](SharedData &d) -> SharedList & { return d.posSettingsProvider(); });
        add("openPosDaySession", [](SharedData &d) -> SharedList & { return d.openPosDaySessionProvider(); });
        add("posDaySessions", [](SharedData &d) -> SharedList & { return d.posDaySessionsProvider(); });
        add("posOptions", [](SharedData &d) -> SharedList & { return d.posOptionsProvider(QStringLiteral("network")); });
        add("proformaInvoices", [](SharedData &d) -> SharedList & { return d.proformaInvoicesProvider(); });
        add("debtors", [](SharedData &d) -> SharedList & { return d.debtorsProvider(); });
        add("customers", [](SharedData &d) -> SharedList & { return d.customersProvider(); });
        add("locations", [](SharedData &d) -> SharedList & { return d.locationsProvider(); });
        add("allLocations", [](SharedData &d) -> SharedList & { return d.allLocationsProvider(); });
        add("positions", [](SharedData &d) -> SharedList & { return d.positionsProvider(); });
        add("students", [](SharedData &d) -> SharedList & { return d.studentsProvider(); });
        add("employees", [](SharedData &d) -> SharedList & { return d.employeesProvider(); });
        add("payslips", [](SharedData &d) -> SharedList & { return d.payslipsProvider(); });
        add("suppliers", [](SharedData &d) -> SharedList & { return d.suppliersProvider(); });
        add("income", [](SharedData &d) -> SharedList & { return d.incomeProvider(); });
        add("expenses", [](SharedData &d) -> SharedList & { return d.expensesProvider(); });
        add("allExpenses", [](SharedData &d) -> SharedList & { return d.allExpensesProvider(); });
        add("expenseHeads", [](SharedData &d) -> SharedList & { return d.expenseHeadsProvider(); });
        add("inventoryCategories", [](SharedData &d) -> SharedList & { return d.inventoryCategoriesProvider(); });
        add("auditLog", [](SharedData &d) -> SharedList & { return d.auditLogProvider(); });
        add("waybills", [](SharedData &d) -> SharedList & { return d.waybillsProvider(); });
        add("notifications", [](SharedData &d) -> SharedList & { return d.notificationsProvider(); });
        add("unreadNotifCount", [](SharedData &d) -> SharedList & { return d.unreadNotifCountProvider(); });
        add("productionBatches", [](SharedData &d) -> SharedList & { return d.productionBatchesProvider(); });
        add("combos", [](SharedData &d) -> SharedList & { return d.combosProvider(); });
        add("dishRecipes", [](SharedData &d) -> SharedList & { return d.dishRecipesProvider(); });
        add("invoices", [](SharedData &d) -> SharedList & { return d.invoicesProvider(); });
        add("inventoryUnits", [](SharedData &d) -> SharedList & { return d.inventoryUnitsProvider(); });
    }

    void declaredTablesAreTheTablesRead()
    {
        QFETCH(Pick, pick);
        Setup s;
        // A connection of its own, so every statement is prepared afresh
        // (the authorizer sees a statement when it is prepared).
        AppDatabase store(s.f.dir.filePath(QStringLiteral("tovra.db")));
        QSqlDatabase db = AppDatabaseTestAccess(store).db();
        sqlite3 *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
        ReadTables reads;
        sqlite3_set_authorizer(handle, &ReadTables::authorize, &reads);
        // The business without anyone signed in: nothing is read ahead (a
        // sign-in reads the stock and the customers on workers), so each
        // list loads here.
        store.clearSession();
        AppStateNotifier state(store);
        state.init();
        SharedData data(store, *s.f.api);
        data.setAppState(&state);

        reads.on = true;
        SharedList &list = pick(data);
        list.ensure();
        reads.on = false;
        QCOMPARE(list.status(), LoadStatus::loaded);
        // Some tables are read in one location scope only (the warehouses
        // over all locations, a place's units at one place): the list names
        // what it reads in either.
        SharedData located(store, *s.f.api);
        located.setAppState(&state);
        located.activeLocationProvider().set(kOther);
        reads.on = true;
        SharedList &again = pick(located);
        again.ensure();
        reads.on = false;
        QCOMPARE(again.status(), LoadStatus::loaded);
        QStringList read(reads.tables.begin(), reads.tables.end());
        QCOMPARE(sorted(read), sorted(list.tables()));
        sqlite3_set_authorizer(handle, nullptr, nullptr);
    }

    // A write to a table marks exactly the lists that read it (and those
    // made from them); the others keep their value without a read.
    void refreshMarksTheListsOfWrittenTables_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("stale");

        QTest::newRow("nothing written") << Operation([](StoreFixture &) {}) << QStringList();
        QTest::newRow("sale") << Operation([](StoreFixture &f) {
            f.db->addSale(saleAt(f.bizId, kSaleNew, kBranch));
        }) << QStringList{QStringLiteral("sales")};
        QTest::newRow("stock deducted") << Operation([](StoreFixture &f) {
            f.db->deductFefo(salerows::kRice, 2, QStringLiteral("sold"), QString(), kBranch);
        }) << QStringList{QStringLiteral("allBatches"), QStringLiteral("finishedProducts"),
                          QStringLiteral("inventory"), QStringLiteral("rawMaterials"),
                          QStringLiteral("scopedInventory"),
                          // its read finds the business through the items
                          QStringLiteral("deviceReturns")};
        QTest::newRow("location") << Operation([](StoreFixture &f) {
            addLocation(f, QStringLiteral("loc-new"), Location::typeBranch);
        }) << QStringList{QStringLiteral("allBatches"), QStringLiteral("allLocations"),
                          QStringLiteral("finishedProducts"), QStringLiteral("locations"),
                          QStringLiteral("scopedInventory")};
        QTest::newRow("notification") << Operation([](StoreFixture &f) {
            AppNotification n;
            n.id = QStringLiteral("n-1");
            n.bizId = f.bizId;
            n.title = QStringLiteral("Stock expired");
            n.createdAt = at("2025-03-05T09:00:00.000");
            f.db->addNotification(n);
        }) << QStringList{QStringLiteral("notifications"), QStringLiteral("unreadNotifCount")};
        QTest::newRow("account") << Operation([](StoreFixture &f) {
            f.db->saveUser(user(f.bizId, QStringLiteral("u-2"), UserRole::cashier, kBranch));
        }) << QStringList{QStringLiteral("users")};
        // Invoices are left to their own screens.
        QTest::newRow("customer credit") << Operation([](StoreFixture &f) {
            f.db->addCustomerCredit(salerows::kCustomer, kSaleBranch, 300,
                                    QStringLiteral("QV-1"));
        }) << QStringList{QStringLiteral("customers")};
        QTest::newRow("device setting") << Operation([](StoreFixture &f) {
            f.db->setMeta(QStringLiteral("thermal_printer_width_mm"), QStringLiteral("80"));
        }) << QStringList();
        QTest::newRow("rows marked synced") << Operation([](StoreFixture &f) {
            f.db->markSynced(QStringLiteral("sales"), QStringList{kSaleBranch, kSaleOther});
        }) << QStringList();
    }

    void refreshMarksTheListsOfWrittenTables()
    {
        QFETCH(Operation, operation);
        QFETCH(QStringList, stale);

        Setup s;
        readAll(*s.data);
        // The first read of the "biller" options stores their defaults,
        // which the "network" list (same table) reads again once.
        s.data->refreshAll();
        readAll(*s.data);
        QCOMPARE(staleLists(*s.data), QStringList());
        operation(s.f);
        s.data->refreshAll();
        QVERIFY2(staleLists(*s.data) == sorted(stale), qPrintable(staleLists(*s.data).join(',')));
        QVERIFY(s.f.waitForBackground());
    }

    // Records another computer made in the lists the pull reads whole show
    // in their lists after the pull and the refresh step that follows it.
    void pulledRecordsShowInTheirLists()
    {
        Setup s;
        seedDemoRecords(s.f.fake, s.f.ownerId);
        // The shop sells no combos and keeps no recipes of its own.
        const QString t = QStringLiteral("2025-03-05T09:00:00.000");
        s.f.fake.addToCollection(QStringLiteral("/api/restaurant/combos/"),
                                 {{"id", "combo-pulled"}, {"name", "Rice & Water"}, {"price", 2100}, {"active", true},
                                  {"components", QJsonArray()}, {"created_at", t}});
        s.f.fake.addToCollection(QStringLiteral("/api/restaurant/dish-recipes/"),
                                 {{"id", "recipe-pulled"}, {"finished_item", salerows::kRice}, {"finished_item_name", "Rice"},
                                  {"lines", QJsonArray()}, {"created_at", t}, {"updated_at", t}});
        readAll(*s.data);
        QVERIFY(waitTask(s.f.db->pullRecentChanges(s.f.bizId)).complete);
        s.data->refreshChanged();
        QCoreApplication::processEvents();
        readAll(*s.data);
        const QList<std::pair<const char *, SharedList *>> lists{
            {"/api/inventory/services/", &s.data->servicesProvider()},
            {"/api/restaurant/combos/", &s.data->combosProvider()},
            {"/api/restaurant/dish-recipes/", &s.data->dishRecipesProvider()},
            {"/api/finance/suppliers/", &s.data->suppliersProvider()},
            {"/api/payroll/employees/", &s.data->employeesProvider()},
            {"/api/payroll/payslips/", &s.data->payslipsProvider()},
            {"/api/students/", &s.data->studentsProvider()},
            {"/api/production/batches/", &s.data->productionBatchesProvider()},
        };
        for (const auto &[path, list] : lists) {
            const QList<QJsonObject> atService = s.f.fake.collection(QLatin1String(path));
            QVERIFY2(!atService.isEmpty(), path);
            const QString shown = QString::fromUtf8(QJsonDocument(QJsonObject{{"list", list->toJson()}}).toJson());
            for (const QJsonObject &record : atService) {
                const QString id = record.value(QStringLiteral("id")).toString();
                QVERIFY2(shown.contains(QLatin1Char('"') + id + QLatin1Char('"')), qPrintable(list->name() + u' ' + id));
            }
        }
    }

    // A refresh with nothing new reads nothing, watched or not, and the
    // application state is not loaded again either.
    void refreshWithNothingNewReadsNothing()
    {
        Setup s;
        readAll(*s.data);
        auto &sales = s.data->salesProvider();
        QSignalSpy salesChanged(&sales, &SharedValue::changed); // watched
        QSignalSpy stateChanged(s.state.get(), &AppStateNotifier::changed);
        // The first refresh catches up with the seeding's writes.
        s.data->refreshAll();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        stateChanged.clear();

        QHash<QString, int> loads;
        for (SharedList *list : s.data->lists())
            loads.insert(list->name(), list->loads());
        for (int i = 0; i < 3; ++i) {
            s.data->refreshAll();
            QCoreApplication::processEvents();
        }
        for (SharedList *list : s.data->lists())
            QCOMPARE(list->loads(), loads.value(list->name()));
        QCOMPARE(salesChanged.count(), 0);
        QCOMPARE(stateChanged.count(), 0);
    }

    // After any write through the store, what a refresh shows is what a
    // fresh container shows.
    // Both refresh steps: refreshChanged puts the rows written into the
    // lists that can take them, and what it shows must be the same.
    void refreshShowsWhatAFreshLoadShows_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<std::optional<QString>>("userLocation");
        QTest::addColumn<bool>("rowsOnly");
        for (const auto &[name, operation] : storeWrites()) {
            for (const bool rowsOnly : {false, true}) {
                const char *step = rowsOnly ? "rows written" : "whole lists";
                QTest::addRow("%s, all locations, %s", name, step) << operation << std::optional<QString>() << rowsOnly;
                QTest::addRow("%s, user at the branch, %s", name, step)
                    << operation << std::optional<QString>(kBranch) << rowsOnly;
            }
        }
    }

    void refreshShowsWhatAFreshLoadShows()
    {
        QFETCH(Operation, operation);
        QFETCH(std::optional<QString>, userLocation);
        QFETCH(bool, rowsOnly);

        Setup s(userLocation);
        readAll(*s.data);
        auto &watched = s.data->scopedInventoryProvider();
        QSignalSpy watching(&watched, &SharedValue::changed);
        operation(s.f);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(s.f.waitForBackground());
        rowsOnly ? s.data->refreshChanged() : s.data->refreshAll();
        QCoreApplication::processEvents();
        readAll(*s.data);

        SharedData fresh(*s.f.db, *s.f.api);
        AppStateNotifier freshState(*s.f.db);
        freshState.init();
        fresh.setAppState(&freshState);
        readAll(fresh);

        const QList<SharedList *> refreshed = s.data->lists();
        const QList<SharedList *> loaded = fresh.lists();
        QCOMPARE(refreshed.size(), loaded.size());
        for (int i = 0; i < refreshed.size(); ++i) {
            QCOMPARE(refreshed[i]->name(), loaded[i]->name());
            if (refreshed[i]->name() == QLatin1String("invoices"))
                continue; // left alone by the refresh
            QVERIFY2(refreshed[i]->toJson() == loaded[i]->toJson(), qPrintable(refreshed[i]->name()));
        }
    }

    // After a sale the lists of items and batches (watched, as the counter
    // watches them) take the rows written, never a read of every item and
    // batch; the lists made from them follow, and those the sale did not
    // touch say nothing.
    void refreshAfterASaleReadsOnlyTheRowsWritten()
    {
        Setup s;
        readAll(*s.data);
        s.data->refreshChanged();
        QCoreApplication::processEvents();
        auto &finished = s.data->finishedProductsProvider();
        auto &raw = s.data->rawMaterialsProvider();
        QSignalSpy finishedChanged(&finished, &SharedValue::changed);
        QSignalSpy rawChanged(&raw, &SharedValue::changed);
        const QJsonValue rawBefore = raw.toJson();

        SaleRecording recording;
        recording.sale = saleAt(s.f.bizId, kSaleNew, kBranch);
        recording.received = 200;
        recording.incomeDescription = QStringLiteral("Sale");
        recording.stock = {{salerows::kRice, 2}};
        s.f.db->recordSale(recording);
        QVERIFY(s.f.waitForBackground());

        RunStatements run(s.f);
        s.data->refreshChanged();
        QCoreApplication::processEvents();
        readAll(*s.data);
        QVERIFY2(run.wholeReadsOf(QStringLiteral("inventory")).isEmpty(),
                 qPrintable(run.wholeReadsOf(QStringLiteral("inventory")).join('\n')));
        QVERIFY2(run.wholeReadsOf(QStringLiteral("inventory_batches")).isEmpty(),
                 qPrintable(run.wholeReadsOf(QStringLiteral("inventory_batches")).join('\n')));

        QCOMPARE(finishedChanged.count(), 1);
        QCOMPARE(rawChanged.count(), 0);
        QCOMPARE(raw.toJson(), rawBefore);
        // The branch, the other branch and no location; not the warehouses.
        QCOMPARE(byId(finished.current(), salerows::kRice).qty, 5 - 2 + 7 + 2);
    }

    // A batch written alone, its item not written (emptied here), leaves
    // the batches and the items in scope as a whole read has them: the
    // patch cannot find it by the items written and looks at every row.
    void aBatchWrittenAloneLeavesTheList()
    {
        Setup s;
        readAll(*s.data);
        s.data->refreshChanged();
        QCoreApplication::processEvents();
        s.f.sql().exec(QStringLiteral("UPDATE inventory_batches SET qty = 0 WHERE id = ?"), {QStringLiteral("b-other")});
        s.data->refreshChanged();
        QCoreApplication::processEvents();
        readAll(*s.data);

        SharedData fresh(*s.f.db, *s.f.api);
        AppStateNotifier freshState(*s.f.db);
        freshState.init();
        fresh.setAppState(&freshState);
        readAll(fresh);
        QCOMPARE(s.data->allBatchesProvider().toJson(), fresh.allBatchesProvider().toJson());
        QCOMPARE(s.data->scopedInventoryProvider().toJson(), fresh.scopedInventoryProvider().toJson());
        const QList<InventoryBatch> &batches = s.data->allBatchesProvider().current();
        QVERIFY(std::none_of(batches.begin(), batches.end(),
                             [](const InventoryBatch &batch) { return batch.id == u"b-other"; }));
    }

    // A write rolled back leaves every list as it was, and the lists say
    // nothing; so does a write of another business's rows.
    void refreshAfterARollbackChangesNothing()
    {
        Setup s;
        readAll(*s.data);
        s.data->refreshChanged();
        QCoreApplication::processEvents();
        QHash<QString, QJsonValue> before;
        for (SharedList *list : s.data->lists())
            before.insert(list->name(), list->toJson());
        QSignalSpy itemsChanged(&s.data->inventoryProvider(), &SharedValue::changed);
        QSignalSpy batchesChanged(&s.data->allBatchesProvider(), &SharedValue::changed);
        QSignalSpy customersChanged(&s.data->customersProvider(), &SharedValue::changed);

        {
            Transaction tx(*s.f.db);
            InventoryItem rice = *s.f.db->getInventoryItemById(salerows::kRice);
            rice.name = QStringLiteral("Brown rice");
            s.f.db->upsertInventoryItem(rice);
            s.f.db->addBatch(stockrows::batch(QStringLiteral("b-gone"), salerows::kRice, 40, kBranch));
            s.f.db->upsertCustomer(salerows::customer(s.f.bizId, QStringLiteral("c-gone")));
            s.f.sql().exec(QStringLiteral("UPDATE inventory_batches SET qty = 0 WHERE id = ?"),
                           {QStringLiteral("b-other")});
        } // not committed
        s.f.db->upsertCustomer(salerows::customer(QStringLiteral("another-business"), QStringLiteral("c-else")));
        QVERIFY(s.f.waitForBackground());

        s.data->refreshChanged();
        QCoreApplication::processEvents();
        readAll(*s.data);
        for (SharedList *list : s.data->lists()) {
            if (list->name() == QLatin1String("invoices") || list->name() == QLatin1String("auditLog"))
                continue;
            QVERIFY2(list->toJson() == before.value(list->name()), qPrintable(list->name()));
        }
        QCOMPARE(itemsChanged.count(), 0);
        QCOMPARE(batchesChanged.count(), 0);
        QCOMPARE(customersChanged.count(), 0);
    }

    // The newest sales take a sale written at its place and let the oldest
    // go past the edge; a void, which lets an older sale in, reads whole.
    void newestSalesTakeTheRowsWritten_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("readsWhole");
        // The seeded sales are an hour apart; these come between or after.
        const auto saleOn = [](StoreFixture &f, const QString &id, int minutes) {
            Sale sale = saleAt(f.bizId, id, kBranch);
            sale.createdAt = DateTime::fromLocal(2025, 1, 1, 8, 0, 0, 0).addSecs(qint64(minutes) * 60);
            f.db->addSale(sale);
        };
        QTest::newRow("newest sale") << Operation([saleOn](StoreFixture &f) { saleOn(f, QStringLiteral("s-newest"), 300 * 60); })
                                     << false;
        QTest::newRow("sale between others") << Operation([saleOn](StoreFixture &f) {
            saleOn(f, QStringLiteral("s-between"), 150 * 60 + 30);
        }) << false;
        QTest::newRow("sale past the edge") << Operation([saleOn](StoreFixture &f) {
            saleOn(f, QStringLiteral("s-oldest"), 1);
        }) << false;
        QTest::newRow("sale voided") << Operation([](StoreFixture &f) {
            f.db->voidSale(seededSaleId(100), QStringLiteral("u-1"), QStringLiteral("User"));
        }) << true;
    }

    void newestSalesTakeTheRowsWritten()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, readsWhole);

        Setup s;
        // More sales than the list holds, each at a time of its own.
        for (int day = 0; day < SharedData::recentSalesLimit + 5; ++day) {
            Sale sale = saleAt(s.f.bizId, seededSaleId(day), day % 2 ? kBranch : kOther);
            sale.createdAt = DateTime::fromLocal(2025, 1, 1, 8, 0, 0, 0).addSecs(qint64(day) * 3600);
            s.f.db->addSale(sale);
        }
        QVERIFY(s.f.waitForBackground());
        auto &sales = s.data->salesProvider();
        QSignalSpy watching(&sales, &SharedValue::changed);
        s.data->refreshChanged();
        QCOMPARE(sales.value().size(), SharedData::recentSalesLimit);

        operation(s.f);
        QVERIFY(s.f.waitForBackground());
        RunStatements run(s.f);
        s.data->refreshChanged();
        sales.value();
        QStringList pageReads;
        for (const QString &text : run.texts) {
            // The page of the newest (its limit bound), not the edge's probe.
            if (text.contains(QLatin1String(" FROM sales ")) && text.contains(QLatin1String("LIMIT"))
                && !text.contains(QLatin1String("LIMIT 1")))
                pageReads << text;
        }
        QCOMPARE(!pageReads.isEmpty(), readsWhole);

        SharedData fresh(*s.f.db, *s.f.api);
        fresh.setAppState(s.state.get());
        QCOMPARE(sales.current().size(), SharedData::recentSalesLimit);
        fresh.salesProvider().value();
        QVERIFY(sales.toJson() == fresh.salesProvider().toJson());
    }

    // More rows written than the store remembers: the lists read whole and
    // still show what a fresh read shows.
    void refreshAfterManyWritesReadsWhole()
    {
        Setup s;
        readAll(*s.data);
        for (int i = 0; i < 300; ++i)
            s.f.sql().exec(QStringLiteral("UPDATE inventory SET low_alert = ? WHERE id = ?"), {i, salerows::kRice});
        for (int i = 0; i < 5000; ++i)
            s.f.sql().exec(QStringLiteral("UPDATE customers SET phone = ? WHERE id = ?"),
                           {QString::number(i), salerows::kCustomer});
        RunStatements run(s.f);
        s.data->refreshChanged();
        readAll(*s.data);
        QCOMPARE(run.wholeReadsOf(QStringLiteral("customers")).size(), 1);
        QCOMPARE(run.wholeReadsOf(QStringLiteral("inventory")).size(), 1);
        QCOMPARE(byId(s.data->inventoryProvider().current(), salerows::kRice).lowAlert, 299);
        QCOMPARE(byId(s.data->customersProvider().current(), salerows::kCustomer).phone, QStringLiteral("4999"));
    }

    // At sign-in the items, their batches and the customers are read on
    // workers, not on this thread. A write made while such a read is on its
    // way (after the worker read, before its answer is taken here; with or
    // without the refresh a screen runs after it), or after the answer but
    // before anyone read the list, is shown: what a watcher is first told
    // and what a first read gives are what a fresh read of the store holds.
    void listsReadAtSignInShowTheWritesMadeMeanwhile_data()
    {
        QTest::addColumn<bool>("afterArrival");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("written before the answer is taken, refreshed") << false << true;
        QTest::newRow("written before the answer is taken, not refreshed") << false << false;
        QTest::newRow("written after it came, before any read") << true << false;
    }

    void listsReadAtSignInShowTheWritesMadeMeanwhile()
    {
        QFETCH(bool, afterArrival);
        QFETCH(bool, refreshed);
        Setup s;
        SharedData &d = *s.data;
        auto &items = d.inventoryProvider();
        auto &batches = d.allBatchesProvider();
        auto &customers = d.customersProvider();
        QVERIFY(items.arriving() && batches.arriving() && customers.arriving());
        // What a watcher sees each time it is told.
        QList<QJsonValue> itemsTold, batchesTold, customersTold;
        connect(&items, &SharedValue::changed, this, [&] { itemsTold << items.toJson(); });
        connect(&batches, &SharedValue::changed, this, [&] { batchesTold << batches.toJson(); });
        connect(&customers, &SharedValue::changed, this, [&] { customersTold << customers.toJson(); });
        // The reads start on the next turn (held until all have started),
        // then run; their answers wait for this thread's event loop.
        {
            WorkerHold hold;
            QVERIFY(hold.holding());
            QCoreApplication::sendPostedEvents(&d, QEvent::MetaCall);
            QVERIFY(items.arriving() && batches.arriving() && customers.arriving());
        }
        QThreadPool::globalInstance()->waitForDone();
        RunStatements run(s.f);
        if (afterArrival)
            QTRY_VERIFY(!items.arriving() && !batches.arriving() && !customers.arriving());

        InventoryItem rice = stockrows::item(s.f.bizId, salerows::kRice, QStringLiteral("Rice"), 100);
        rice.sellingPrice = 950;
        s.f.db->upsertInventoryItem(rice);
        s.f.db->upsertInventoryItem(stockrows::item(s.f.bizId, QStringLiteral("item-beans"), QStringLiteral("Beans"), 40));
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-beans"), QStringLiteral("item-beans"), 6, kBranch));
        Customer bisi = salerows::customer(s.f.bizId, QStringLiteral("cust-bisi"), 300);
        bisi.name = QStringLiteral("Bisi");
        s.f.db->upsertCustomer(bisi);
        if (refreshed)
            d.refreshChanged();
        QTRY_VERIFY(!items.arriving() && !batches.arriving() && !customers.arriving());

        if (afterArrival) {
            // Nobody read them yet: the first read takes the writes in.
            items.value();
            batches.value();
            customers.value();
        }
        // Only the rows written were read here; the lists came from workers.
        const QStringList wholeReads = run.stockListsReadWhole();
        QVERIFY2(wholeReads.isEmpty(), qPrintable(wholeReads.join('\n')));

        FreshLists freshLists(s);
        SharedData &fresh = freshLists.data;
        if (afterArrival) {
            fresh.inventoryProvider().value();
            fresh.allBatchesProvider().value();
            fresh.customersProvider().value();
            QCOMPARE(items.toJson(), fresh.inventoryProvider().toJson());
            QCOMPARE(batches.toJson(), fresh.allBatchesProvider().toJson());
            QCOMPARE(customers.toJson(), fresh.customersProvider().toJson());
        } else {
            QVERIFY(!itemsTold.isEmpty() && !batchesTold.isEmpty() && !customersTold.isEmpty());
            fresh.inventoryProvider().value();
            QCOMPARE(itemsTold.first(), fresh.inventoryProvider().toJson());
            fresh.allBatchesProvider().value();
            QCOMPARE(batchesTold.first(), fresh.allBatchesProvider().toJson());
            fresh.customersProvider().value();
            QCOMPARE(customersTold.first(), fresh.customersProvider().toJson());
        }
        QCOMPARE(byId(d.scopedInventoryProvider().value(), QStringLiteral("item-beans")).qty, 6);
        QCOMPARE(byId(d.scopedInventoryProvider().value(), salerows::kRice).sellingPrice, 950.0);
    }

    // The stock read ahead leaves out the warehouses' batches as its scope
    // stood when it was asked for. A warehouse added before the read starts
    // (with stock in it) is not in that scope: the list looks again, and its
    // stock is not counted among the items in scope.
    void aWarehouseAddedBeforeTheReadAheadIsLeftOut()
    {
        Setup s;
        SharedData &d = *s.data;
        auto &scoped = d.scopedInventoryProvider();
        QVERIFY(d.inventoryProvider().arriving() && d.allBatchesProvider().arriving());
        addLocation(s.f, QStringLiteral("loc-new-store"), Location::typeWarehouse);
        s.f.db->addBatch(stockrows::batch(QStringLiteral("b-new-store"), salerows::kRice, 50,
                                          QStringLiteral("loc-new-store")));
        QTRY_VERIFY(!d.inventoryProvider().arriving() && !d.allBatchesProvider().arriving());
        // Branch 5, other branch 7, no location 2; the warehouses' not at all.
        QCOMPARE(byId(scoped.value(), salerows::kRice).qty, 14);
        FreshLists freshLists(s);
        SharedData &fresh = freshLists.data;
        fresh.allBatchesProvider().value();
        QCOMPARE(d.allBatchesProvider().toJson(), fresh.allBatchesProvider().toJson());
    }

    // More rows written while the lists read at sign-in are on their way
    // than a list puts in place by itself (an import's parts, a pull's
    // pages): the lists are read again on workers, never whole on this
    // thread, and the first value a watcher is told is what a fresh read of
    // the store holds. A list wanted meanwhile is read here at once, as
    // before its first answer came.
    void listsReadAtSignInAreReadAgainAfterManyWrites_data()
    {
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<bool>("wantedMeanwhile");
        QTest::newRow("refreshed after the writes") << true << false;
        QTest::newRow("not refreshed") << false << false;
        QTest::newRow("the items wanted before the second answer") << false << true;
    }

    void listsReadAtSignInAreReadAgainAfterManyWrites()
    {
        QFETCH(bool, refreshed);
        QFETCH(bool, wantedMeanwhile);
        Setup s;
        SharedData &d = *s.data;
        auto &items = d.inventoryProvider();
        auto &batches = d.allBatchesProvider();
        auto &customers = d.customersProvider();
        QList<QJsonValue> itemsTold, batchesTold, customersTold;
        connect(&items, &SharedValue::changed, this, [&] { itemsTold << items.toJson(); });
        connect(&batches, &SharedValue::changed, this, [&] { batchesTold << batches.toJson(); });
        connect(&customers, &SharedValue::changed, this, [&] { customersTold << customers.toJson(); });
        {
            WorkerHold hold;
            QVERIFY(hold.holding());
            QCoreApplication::sendPostedEvents(&d, QEvent::MetaCall);
        }
        // The first reads are done; their answers wait for this thread.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(items.arriving() && batches.arriving() && customers.arriving());

        writeMany(s.f, QStringLiteral("many"), 150, 300);
        if (refreshed)
            d.refreshChanged();

        RunStatements run(s.f);
        if (wantedMeanwhile) {
            // The first answers are taken; the reads they start again wait.
            WorkerHold hold;
            QVERIFY(hold.holding());
            QCoreApplication::sendPostedEvents();
            QVERIFY(items.arriving() && batches.arriving() && customers.arriving());
            QCOMPARE(items.value().size(), 3 + 150);
            QVERIFY(!items.arriving());
            QCOMPARE(run.wholeReadsOf(QStringLiteral("inventory")).size(), 1);
            run.texts.clear();
        }
        QTRY_VERIFY(!items.arriving() && !batches.arriving() && !customers.arriving());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        const QStringList wholeReads = run.stockListsReadWhole();
        QVERIFY2(wholeReads.isEmpty(), qPrintable(wholeReads.join('\n')));

        FreshLists freshLists(s);
        SharedData &fresh = freshLists.data;
        fresh.inventoryProvider().value();
        fresh.allBatchesProvider().value();
        fresh.customersProvider().value();
        QCOMPARE(items.toJson(), fresh.inventoryProvider().toJson());
        QCOMPARE(batches.toJson(), fresh.allBatchesProvider().toJson());
        QCOMPARE(customers.toJson(), fresh.customersProvider().toJson());
        QVERIFY(!batchesTold.isEmpty() && !customersTold.isEmpty());
        QCOMPARE(batchesTold.first(), fresh.allBatchesProvider().toJson());
        QCOMPARE(customersTold.first(), fresh.customersProvider().toJson());
        QCOMPARE(customers.value().size(), 1 + 300);
        if (!wantedMeanwhile) {
            QVERIFY(!itemsTold.isEmpty());
            QCOMPARE(itemsTold.first(), fresh.inventoryProvider().toJson());
        }
        QCOMPARE(byId(d.scopedInventoryProvider().value(), QStringLiteral("item-many-150")).qty, 2);
    }

    // After a refresh whose writes are more than a list puts in place by
    // itself (an import, a large pull), the items with their batches and
    // the customers are read again on workers, never whole on this thread,
    // and the lists made from the items (in scope, finished products, raw
    // materials) wait with them instead of reading them here. Writes made
    // while the read is on its way show: a few are put in place when it
    // comes, many send it back to read again there. A list wanted
    // meanwhile is read here at once, with what the store holds.
    void aLargeRefreshIsReadOnWorkers_data()
    {
        QTest::addColumn<int>("writtenMeanwhile");
        QTest::addColumn<bool>("wantedMeanwhile");
        QTest::newRow("nothing written meanwhile") << 0 << false;
        QTest::newRow("a few written meanwhile") << 2 << false;
        QTest::newRow("many written meanwhile") << 200 << false;
        QTest::newRow("the finished products wanted meanwhile") << 2 << true;
    }

    void aLargeRefreshIsReadOnWorkers()
    {
        QFETCH(int, writtenMeanwhile);
        QFETCH(bool, wantedMeanwhile);
        Setup s;
        SharedData &d = *s.data;
        readAll(d); // read here: the answers read ahead at sign-in are dropped
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        const QList<Pick> picks{
            [](SharedData &data) -> SharedList & { return data.inventoryProvider(); },
            [](SharedData &data) -> SharedList & { return data.allBatchesProvider(); },
            [](SharedData &data) -> SharedList & { return data.customersProvider(); },
            [](SharedData &data) -> SharedList & { return data.scopedInventoryProvider(); },
            [](SharedData &data) -> SharedList & { return data.finishedProductsProvider(); },
            [](SharedData &data) -> SharedList & { return data.rawMaterialsProvider(); },
        };
        // Watched as screens watch them; what each is told once it holds a
        // value again.
        QHash<QString, QList<QJsonValue>> told;
        for (const Pick &pick : picks) {
            SharedList &list = pick(d);
            QVERIFY(!list.arriving() && !list.isStale());
            connect(&list, &SharedValue::changed, this, [&list, &told] {
                if (list.status() == LoadStatus::loaded)
                    told[list.name()] << list.toJson();
            });
        }

        writeMany(s.f, QStringLiteral("import"), 300, 300);
        RunStatements run(s.f);
        {
            WorkerHold hold;
            QVERIFY(hold.holding());
            d.refreshChanged();
            for (const Pick &pick : picks)
                QVERIFY2(pick(d).arriving(), qPrintable(pick(d).name()));
            QCoreApplication::processEvents();
            if (writtenMeanwhile > 0) {
                writeMany(s.f, QStringLiteral("meanwhile"), writtenMeanwhile, writtenMeanwhile);
                d.refreshChanged();
                QCoreApplication::processEvents();
            }
            QCOMPARE(told.size(), 0);
            const QStringList readHere = run.stockListsReadWhole();
            QVERIFY2(readHere.isEmpty(), qPrintable(readHere.join('\n')));
            if (wantedMeanwhile) {
                // Read here at once, through the lists it is made from.
                const QList<InventoryItem> finished = d.finishedProductsProvider().value();
                QVERIFY(!d.inventoryProvider().arriving() && !d.scopedInventoryProvider().arriving());
                QCOMPARE(byId(finished, QStringLiteral("item-meanwhile-001")).qty, 2);
                QCOMPARE(byId(finished, QStringLiteral("item-import-300")).id, QString());   // a raw material
                QCOMPARE(byId(finished, QStringLiteral("item-import-299")).qty, 2);
                QCOMPARE(run.wholeReadsOf(QStringLiteral("inventory")).size(), 1);
                QCOMPARE(run.wholeReadsOf(QStringLiteral("inventory_batches")).size(), 1);
            }
        }
        QTRY_VERIFY(std::none_of(picks.begin(), picks.end(), [&d](const Pick &pick) { return pick(d).arriving(); }));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        if (!wantedMeanwhile) {
            const QStringList readHere = run.stockListsReadWhole();
            QVERIFY2(readHere.isEmpty(), qPrintable(readHere.join('\n')));
        } else {
            QCOMPARE(run.wholeReadsOf(QStringLiteral("inventory")).size(), 1);
            QCOMPARE(run.wholeReadsOf(QStringLiteral("inventory_batches")).size(), 1);
            QCOMPARE(run.wholeReadsOf(QStringLiteral("customers")).size(), 0);
        }
        // Every list is what a fresh read of the store holds, and so was the
        // first value each watcher was told.
        FreshLists freshLists(s);
        SharedData &fresh = freshLists.data;
        for (const Pick &pick : picks) {
            SharedList &ours = pick(d);
            SharedList &theirs = pick(fresh);
            theirs.ensure();
            ours.ensure();
            QCOMPARE(ours.status(), LoadStatus::loaded);
            QCOMPARE(ours.toJson(), theirs.toJson());
            if (!wantedMeanwhile) {
                QVERIFY2(!told.value(ours.name()).isEmpty(), qPrintable(ours.name()));
                QCOMPARE(told.value(ours.name()).first(), theirs.toJson());
            }
        }
        QCOMPARE(d.customersProvider().value().size(), 1 + 300 + writtenMeanwhile);
        QCOMPARE(byId(d.scopedInventoryProvider().value(), QStringLiteral("item-import-300")).qty, 2);
    }

    // A read ahead that fails (here the file cannot be opened by a second
    // connection) lets whoever waits go on; the list is read here when
    // wanted.
    void aFailedReadAheadLoadsWhenRead()
    {
        WorkerHold hold;
        QVERIFY(hold.holding());
        Setup s;
        auto &customers = s.data->customersProvider();
        QVERIFY(customers.arriving());
        QSignalSpy told(&customers, &SharedValue::changed);
        const QString file = s.f.dir.filePath(QStringLiteral("tovra.db"));
        QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
        hold.release();
        QTRY_VERIFY(!customers.arriving());
        QTRY_VERIFY(!s.data->inventoryProvider().arriving());
        QTRY_VERIFY(!s.data->scopedInventoryProvider().arriving());
        QVERIFY(told.count() >= 1);
        QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
        QCOMPARE(customers.value().size(), 1);
        QCOMPARE(customers.status(), LoadStatus::loaded);
        QCOMPARE(s.data->scopedInventoryProvider().value().size(), 3);
    }

    // A list wanted before its read ahead came is read here at once, and
    // the answer that comes later is dropped.
    void aListWantedBeforeItsReadAheadCameIsReadAtOnce()
    {
        WorkerHold hold;
        QVERIFY(hold.holding());
        Setup s;
        auto &items = s.data->inventoryProvider();
        QVERIFY(items.arriving());
        QCOMPARE(items.current().size(), 0);
        QCOMPARE(s.data->scopedInventoryProvider().valueOrHeld().size(), 0); // shows what it holds
        QCOMPARE(items.value().size(), 3);
        QVERIFY(!items.arriving());
        QSignalSpy told(&items, &SharedValue::changed);
        const QJsonValue read = items.toJson();
        s.f.sql().exec(QStringLiteral("UPDATE inventory SET name = 'Zobo' WHERE id = ?"), {salerows::kRice});
        hold.release();
        QTRY_VERIFY(!s.data->customersProvider().arriving());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(told.count(), 0);
        QCOMPARE(items.toJson(), read);
    }

    // The location scope of the lists: an owner on all locations leaves the
    // warehouses' stock out (also an inactive one's), a user bound to a
    // place sees only that place, and the active location counts only for a
    // user without one.
    void locationScope_data()
    {
        QTest::addColumn<std::optional<QString>>("userLocation");
        QTest::addColumn<std::optional<QString>>("active");
        QTest::addColumn<QStringList>("sales");
        QTest::addColumn<int>("riceQty");
        QTest::addColumn<int>("phoneQty");
        QTest::addColumn<int>("phoneQtyAfterMove"); // the warehouse's unit moved to the branch
        QTest::addColumn<QString>("pinned");

        // The phone's units in stock: 2 at the branch, 1 in the warehouse
        // (and one sold at the branch): 3 stored.
        QTest::newRow("owner, all locations")
            << std::optional<QString>() << std::optional<QString>()
            << QStringList{kSaleBranch, kSaleNone, kSaleOther}
            << 5 + 7 + 2 << 3 << 3 << QString();
        QTest::newRow("owner operating as the other branch")
            << std::optional<QString>() << std::optional<QString>(kOther) << QStringList{kSaleOther}
            << 7 << 0 << 0 << QString();
        QTest::newRow("user bound to the branch")
            << std::optional<QString>(kBranch) << std::optional<QString>(kOther)
            << QStringList{kSaleBranch} << 5 << 2 << 3 << QString();
        QTest::newRow("user pinned to the warehouse")
            << std::optional<QString>(kStore) << std::optional<QString>() << QStringList() << 100 << 1 << 0 << kStore;
        QTest::newRow("user bound to an inactive warehouse: not pinned")
            << std::optional<QString>(kDepot) << std::optional<QString>() << QStringList() << 1000 << 0 << 0 << QString();
    }

    void locationScope()
    {
        QFETCH(std::optional<QString>, userLocation);
        QFETCH(std::optional<QString>, active);
        QFETCH(QStringList, sales);
        QFETCH(int, riceQty);
        QFETCH(int, phoneQty);
        QFETCH(int, phoneQtyAfterMove);
        QFETCH(QString, pinned);

        Setup s(userLocation);
        addPhoneUnits(s.f);
        s.data->activeLocationProvider().set(active);
        QCOMPARE(s.data->effectiveLocationIdProvider(), userLocation ? userLocation : active);

        QStringList saleIds;
        for (const Sale &sale : s.data->salesProvider().value())
            saleIds.append(sale.id);
        QCOMPARE(sorted(saleIds), sorted(sales));

        QHash<QString, int> qty;
        for (const InventoryItem &item : s.data->scopedInventoryProvider().value())
            qty.insert(item.id, item.qty);
        QCOMPARE(qty.value(salerows::kRice), riceQty);
        // A serialized item counts its units in stock in the scope, whatever
        // its batches; over all locations, every unit it holds.
        QCOMPARE(qty.value(salerows::kPhone), phoneQty);
        // Raw materials are not scoped.
        QCOMPARE(s.data->rawMaterialsProvider().value().size(), 1);
        QCOMPARE(s.data->rawMaterialsProvider().value().first().qty, 3);
        QStringList finished;
        for (const InventoryItem &item : s.data->finishedProductsProvider().value())
            finished.append(item.name);
        QCOMPARE(finished, (QStringList{QStringLiteral("Phone"), QStringLiteral("Rice")}));

        const std::optional<Location> warehouse = s.data->pinnedWarehouseProvider();
        QCOMPARE(warehouse ? warehouse->id : QString(), pinned);

        // A unit moved writes no item row: the list follows it all the same.
        QVERIFY(s.f.db->transferUnit(QStringLiteral("u-4"), kBranch, QString(), std::nullopt, std::nullopt));
        s.data->refreshChanged();
        const auto phoneNow = [&s] {
            for (const InventoryItem &item : s.data->scopedInventoryProvider().value())
                if (item.id == salerows::kPhone)
                    return item.qty;
            return -1;
        };
        QCOMPARE(phoneNow(), phoneQtyAfterMove);
    }

    // With the branch in scope, a unit written counts again only its item's
    // units there: no item, batch or unit list is read again whole, the
    // phone's row follows (also among the finished products), and the
    // other rows stay as they were. A unit written elsewhere changes nothing.
    void aUnitWrittenCountsOnlyItsItem_data()
    {
        QTest::addColumn<Operation>("write");
        QTest::addColumn<int>("phoneQty");
        // The phone's units in stock: 2 at the branch, 1 in the warehouse
        // (and one sold at the branch).
        QTest::newRow("received at the branch") << Operation([](StoreFixture &f) {
            DeviceUnit unit = salerows::phoneUnit(QStringLiteral("u-new"));
            unit.locationId = kBranch;
            f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
        }) << 3;
        QTest::newRow("moved in from the warehouse") << Operation([](StoreFixture &f) {
            QVERIFY(f.db->transferUnit(QStringLiteral("u-4"), kBranch, QString(), std::nullopt, std::nullopt));
        }) << 3;
        QTest::newRow("moved out to the other branch") << Operation([](StoreFixture &f) {
            QVERIFY(f.db->transferUnit(QStringLiteral("u-1"), kOther, QString(), std::nullopt, std::nullopt));
        }) << 1;
        QTest::newRow("sold at the branch") << Operation([](StoreFixture &f) {
            f.db->sellDeviceUnit(QStringLiteral("u-2"), salerows::kPhone, kSaleBranch, std::nullopt, std::nullopt);
        }) << 1;
        QTest::newRow("received at the other branch") << Operation([](StoreFixture &f) {
            DeviceUnit unit = salerows::phoneUnit(QStringLiteral("u-new"));
            unit.locationId = kOther;
            f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
        }) << 2;
    }

    void aUnitWrittenCountsOnlyItsItem()
    {
        QFETCH(Operation, write);
        QFETCH(int, phoneQty);
        Setup s(kBranch);
        addPhoneUnits(s.f);
        QVERIFY(s.f.waitForBackground());
        readAll(*s.data);
        s.data->refreshChanged();
        QCoreApplication::processEvents();
        readAll(*s.data); // settled: nothing waits to load
        auto &scoped = s.data->scopedInventoryProvider();
        QCOMPARE(byId(scoped.current(), salerows::kPhone).qty, 2);
        const QList<InventoryItem> before = scoped.current();

        write(s.f);
        QVERIFY(s.f.waitForBackground());
        QVERIFY(!scoped.isStale()); // nothing reads before the refresh
        RunStatements run(s.f);
        s.data->refreshChanged();
        QCoreApplication::processEvents();
        readAll(*s.data);
        for (const char *table : {"device_units", "inventory", "inventory_batches"}) {
            const QStringList whole = run.wholeReadsOf(QString::fromLatin1(table));
            QVERIFY2(whole.isEmpty(), qPrintable(whole.join(u'\n')));
        }

        const QList<InventoryItem> &now = scoped.current();
        QCOMPARE(byId(now, salerows::kPhone).qty, phoneQty);
        QCOMPARE(byId(s.data->finishedProductsProvider().current(), salerows::kPhone).qty, phoneQty);
        QCOMPARE(now.size(), before.size());
        for (qsizetype i = 0; i < now.size(); ++i) {
            QCOMPARE(now.at(i).id, before.at(i).id);
            if (now.at(i).id != salerows::kPhone)
                QCOMPARE(now.at(i).toJson(), before.at(i).toJson());
        }

        // What a whole read over the same file shows.
        SharedData fresh(*s.f.db, *s.f.api);
        AppStateNotifier freshState(*s.f.db);
        freshState.init();
        fresh.setAppState(&freshState);
        const QList<InventoryItem> &whole = fresh.scopedInventoryProvider().value();
        QCOMPARE(now.size(), whole.size());
        for (qsizetype i = 0; i < now.size(); ++i)
            QCOMPARE(QJsonValue(now.at(i).toJson()), QJsonValue(whole.at(i).toJson()));
    }

    // A business without the warehouse module books its sales, their
    // income and their stock with no location: nothing is kept to a place,
    // neither for a user bound to one nor for a place the computer was set
    // to, so a cashier bound to the kitchen sees her own sales. Switching
    // the module on keeps her to her place again.
    void withoutWarehousesNothingIsKeptToAPlace()
    {
        Setup s(kBranch);
        s.data->activeLocationProvider().set(kOther);
        s.f.db->addIncome(salerows::saleIncome(saleAt(s.f.bizId, kSaleNone, std::nullopt), 200));
        ExpenseRecord spent;
        spent.id = QStringLiteral("e-other");
        spent.bizId = s.f.bizId;
        spent.locationId = kOther;
        spent.description = QStringLiteral("Gas");
        spent.amount = 900;
        spent.date = at("2025-01-03T09:00:00.000");
        spent.createdAt = spent.date;
        s.f.db->addExpense(spent);
        QVERIFY(s.f.waitForBackground());
        const auto ids = [](const auto &rows) {
            QStringList out;
            for (const auto &row : rows)
                out.append(row.id);
            return sorted(out);
        };
        const auto riceQty = [&s] { return byId(s.data->scopedInventoryProvider().value(), salerows::kRice).qty; };
        QCOMPARE(ids(s.data->salesProvider().value()), QStringList{kSaleBranch});
        QVERIFY(s.data->incomeProvider().value().isEmpty());
        QVERIFY(s.data->expensesProvider().value().isEmpty());
        QCOMPARE(riceQty(), 5);

        QSignalSpy scope(s.data.get(), &SharedData::effectiveLocationChanged);
        Business plain = business(s.f.bizId);
        plain.modules = {QStringLiteral("inventory"), QStringLiteral("pos")};
        s.f.db->saveBusiness(plain);
        s.state->init();
        QCOMPARE(scope.count(), 1);
        QCOMPARE(s.data->effectiveLocationIdProvider(), std::nullopt);
        QCOMPARE(ids(s.data->salesProvider().value()), sorted(QStringList{kSaleBranch, kSaleOther, kSaleNone}));
        QCOMPARE(s.data->incomeProvider().value().size(), 1);
        QCOMPARE(s.data->expensesProvider().value().size(), 1);
        // Stock of every place but the warehouses, as for all locations.
        QTRY_COMPARE(riceQty(), 5 + 7 + 2);

        s.f.db->saveBusiness(business(s.f.bizId));
        s.state->init();
        QCOMPARE(scope.count(), 2);
        QCOMPARE(s.data->effectiveLocationIdProvider(), std::optional<QString>(kBranch));
        QCOMPARE(ids(s.data->salesProvider().value()), QStringList{kSaleBranch});
        QTRY_COMPARE(riceQty(), 5);
    }

    // Switching the active location filters again at once and tells the
    // screens; a user bound to a location does not move with it.
    void activeLocationChangeRefilters()
    {
        Setup s;
        auto &sales = s.data->salesProvider();
        QCOMPARE(sales.value().size(), 3);
        QSignalSpy scope(s.data.get(), &SharedData::effectiveLocationChanged);
        QSignalSpy changed(&sales, &SharedValue::changed);
        s.data->activeLocationProvider().set(kBranch);
        QCOMPARE(scope.count(), 1);
        QTRY_COMPARE(changed.count(), 1); // watched: loaded again on the event loop
        QCOMPARE(sales.current().size(), 1);
        s.data->activeLocationProvider().set(kBranch);
        QCOMPARE(scope.count(), 1);
    }

    // The refresh reloads the application state when its tables were
    // written: a signed-in user now bound to a branch sees that branch only.
    void refreshFollowsTheSignedInUser()
    {
        Setup s;
        auto &sales = s.data->salesProvider();
        QCOMPARE(sales.value().size(), 3);
        QSignalSpy userChanged(s.data.get(), &SharedData::currentUserChanged);
        s.f.db->updateUserLocation(QStringLiteral("u-1"), kBranch, QStringLiteral("u-1"), QStringLiteral("User"));
        s.data->refreshAll();
        QCOMPARE(userChanged.count(), 0); // the state loads on the event loop
        QTRY_COMPARE(userChanged.count(), 1);
        QCOMPARE(s.data->currentUserProvider()->locationId, std::optional<QString>(kBranch));
        QCOMPARE(s.data->effectiveLocationIdProvider(), std::optional<QString>(kBranch));
        QStringList ids;
        for (const Sale &sale : sales.value())
            ids.append(sale.id);
        QCOMPARE(ids, QStringList{kSaleBranch});
    }

    // Without a business every business list is empty and the single
    // values none, without a read of the store; the accounts still read.
    void noBusinessReadsNothing()
    {
        StoreFixture f;
        AppStateNotifier state(*f.db);
        state.init();
        SharedData data(*f.db, *f.api);
        data.setAppState(&state);
        QVERIFY(!data.businessProvider());
        QVERIFY(data.salesProvider().value().isEmpty());
        QVERIFY(data.scopedInventoryProvider().value().isEmpty());
        QVERIFY(!data.posSettingsProvider().value());
        QVERIFY(!data.openPosDaySessionProvider().value());
        QVERIFY(data.posOptionsProvider(QStringLiteral("network")).value().isEmpty());
        QCOMPARE(data.salesProvider().status(), LoadStatus::loaded);
        QVERIFY(data.usersProvider().value().isEmpty());
        QCOMPARE(data.usersProvider().status(), LoadStatus::loaded);
    }

    // A failed read keeps the last value; the next refresh tries again.
    void failedReadKeepsTheLastValue()
    {
        Setup s;
        auto &customers = s.data->customersProvider();
        QCOMPARE(customers.value().size(), 1);
        s.f.sql().exec(QStringLiteral("ALTER TABLE customers RENAME TO customers_away"));
        customers.invalidate();
        QCOMPARE(customers.value().size(), 1);
        QCOMPARE(customers.status(), LoadStatus::failed);
        QVERIFY(!customers.error().isEmpty());

        s.f.sql().exec(QStringLiteral("ALTER TABLE customers_away RENAME TO customers"));
        s.data->refreshAll();
        QCOMPARE(customers.value().size(), 1);
        QCOMPARE(customers.status(), LoadStatus::loaded);
    }

    // A list read from the service: a newer load wins even when the older
    // answer arrives last; a failure keeps the last value.
    void olderServerLoadNeverOverwritesANewerOne()
    {
        Setup s;
        const QString path = QStringLiteral("/api/restaurant/tabs/");
        const QJsonObject tabA{{QStringLiteral("id"), QStringLiteral("tab-a")},
                               {QStringLiteral("status"), QStringLiteral("open")},
                               {QStringLiteral("opened_at"), QStringLiteral("2025-03-05T09:00:00.000")},
                               {QStringLiteral("table_number"), QStringLiteral("1")},
                               {QStringLiteral("rounds"), QJsonArray()}};
        const QJsonObject tabB{{QStringLiteral("id"), QStringLiteral("tab-b")},
                               {QStringLiteral("status"), QStringLiteral("open")},
                               {QStringLiteral("opened_at"), QStringLiteral("2025-03-05T09:00:00.000")},
                               {QStringLiteral("table_number"), QStringLiteral("2")},
                               {QStringLiteral("rounds"), QJsonArray()}};
        FakeService::Reply slow;
        slow.body = QJsonArray{tabA};
        slow.delay = std::chrono::milliseconds(600);
        s.f.fake.scriptReply(path, slow);
        FakeService::Reply quick;
        quick.body = QJsonArray{tabB};
        s.f.fake.scriptReply(path, quick);

        auto &tabs = s.data->openTabsProvider();
        QSignalSpy changed(&tabs, &SharedValue::changed);
        tabs.value();
        QCOMPARE(tabs.status(), LoadStatus::loading);
        QTRY_COMPARE(s.f.fake.requestsTo(path).size(), 1);
        s.data->refreshAll(); // watched: the newer load starts on the event loop
        QTRY_VERIFY2(tabs.status() == LoadStatus::loaded, qPrintable(tabs.error()));
        QCOMPARE(tabs.current().size(), 1);
        QCOMPARE(tabs.current().first().id, QStringLiteral("tab-b"));
        // The slow answer arrives and is dropped.
        QTest::qWait(900);
        QCOMPARE(tabs.current().first().id, QStringLiteral("tab-b"));
        QCOMPARE(tabs.status(), LoadStatus::loaded);

        FakeService::Reply refused;
        refused.status = 500;
        refused.body = QJsonObject{{QStringLiteral("detail"), QStringLiteral("down")}};
        s.f.fake.scriptReply(path, refused, -1);
        s.data->refreshAll();
        QTRY_COMPARE(tabs.status(), LoadStatus::failed);
        QCOMPARE(tabs.current().first().id, QStringLiteral("tab-b"));
    }
};

QTEST_GUILESS_MAIN(TestSharedData)
#include "tst_shared_data.moc"
