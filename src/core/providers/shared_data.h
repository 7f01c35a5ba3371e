#pragma once

// The container of shared state: the business and the signed-in user of the
// application state, the location scope, one cached list per kind of
// business record read from the local store, three lists read from the
// service, a few lists made from others, and the plain values screens set.
// Screens get it through their ScreenArgs and watch these instead of
// reading the store:
//
//     auto &sales = args.data->salesProvider();
//     connect(&sales, &SharedValue::changed, this, [this, &sales] { m_model.apply(sales.current()); });
//     m_model.apply(sales.value());   // loads on first use
//
// refreshChanged() is the refresh step after a change screens must see: a
// list loads again only when a table it reads was written since its last
// load, so a refresh with nothing new reads nothing, and the larger lists
// read only the rows written. refreshAll() reads such lists whole.

#include "core/providers/shared_value.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroFwd>

#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class AppDatabase;
class AppStateNotifier;
class CartNotifier;

struct AppNotification;
struct AppUser;
struct AuditLogEntry;
struct Business;
struct Combo;
struct Customer;
struct Debtor;
struct DeviceReturn;
struct DishRecipe;
struct Employee;
struct ExpenseHead;
struct ExpenseRecord;
struct IncomeRecord;
struct InventoryBatch;
struct InventoryCategory;
struct InventoryItem;
struct InventoryUnit;
struct Invoice;
struct Location;
struct MenuBatchValue;
struct POSSettings;
struct POSTransaction;
struct Payslip;
struct PosDaySession;
struct PosOption;
struct Position;
struct ProductReturn;
struct ProductionBatch;
struct ProformaInvoice;
struct Sale;
struct Service;
struct Student;
struct Supplier;
struct TableTab;
struct Waybill;

template<typename T>
using SharedRecords = AsyncList<QList<T>>;

class SharedData : public QObject
{
    Q_OBJECT
public:
    SharedData(AppDatabase &store, ApiClient &api, QObject *parent = nullptr);
    ~SharedData() override;

    // The one start-up set with setInstance(), else one made on first use
    // over the process-wide store and client. Screens, common controls and
    // the router never ask for it: theirs comes through ScreenArgs.
    static SharedData &instance();
    // The caller keeps ownership; nullptr goes back to the default.
    static void setInstance(SharedData *data);

    AppDatabase &store() const { return m_store; }

    // --- state holders ---

    // The application state holder: its business and user feed
    // businessProvider() and currentUserProvider(), and refreshAll() reloads
    // it. Not owned.
    void setAppState(AppStateNotifier *state);
    AppStateNotifier *appStateProvider() const;
    // The one shared cart, made empty on first use and kept for the whole
    // run; never touched by refreshAll().
    CartNotifier &cartProvider();

    // --- derived values ---

    // The business of the application state, if any.
    const std::optional<Business> &businessProvider() const;
    // The signed-in user, if any.
    const std::optional<AppUser> &currentUserProvider() const;
    // The signed-in user's own location, else the active location; none
    // means all locations, as it does always for a business without the
    // "warehouse" module (its records carry no location).
    std::optional<QString> effectiveLocationIdProvider() const;
    // The signed-in user's own location when it is an active warehouse.
    std::optional<Location> pinnedWarehouseProvider();

    // --- plain values ---

    // The location this device operates as (its id); none at start.
    PlainValue &activeLocationProvider() { return m_activeLocation; }
    // Reads the location this device was last set to operate as (an empty
    // setting, all locations, leaves the value as it is). A user who signs
    // in gets it whatever page shows first.
    void loadActiveLocation();
    // The location picked in a checkout's location selector; none at start.
    PlainValue &selectedLocationProvider() { return m_selectedLocation; }

    // --- business lists, read from the store (empty without a business) ---

    SharedRecords<InventoryItem> &inventoryProvider();
    // Batches holding stock, in the location scope (see the .cpp).
    SharedRecords<InventoryBatch> &allBatchesProvider();
    SharedRecords<Service> &servicesProvider();
    // Sales, income, expenses and agent transactions hold the rows of the
    // effective location only (all of them without one).
    // The sales are the newest `recentSalesLimit` of the business (then
    // kept to the location), for a glance at what sold last: a screen that
    // lists sales reads its own period or search through the store
    // (AppDatabase::getSalesOffThread, findSalesOffThread), never the whole
    // history here on the interface thread.
    static constexpr int recentSalesLimit = 200;
    SharedRecords<Sale> &salesProvider();
    SharedRecords<DeviceReturn> &deviceReturnsProvider();
    SharedRecords<ProductReturn> &productReturnsProvider();
    SharedRecords<POSTransaction> &posTransactionsProvider();
    AsyncList<std::optional<POSSettings>> &posSettingsProvider();
    AsyncList<std::optional<PosDaySession>> &openPosDaySessionProvider();
    SharedRecords<PosDaySession> &posDaySessionsProvider();
    // One list per kind ("network", "biller", ...).
    SharedRecords<PosOption> &posOptionsProvider(const QString &kind);
    SharedRecords<ProformaInvoice> &proformaInvoicesProvider();
    SharedRecords<Debtor> &debtorsProvider();
    SharedRecords<Customer> &customersProvider();
    SharedRecords<Location> &locationsProvider();
    SharedRecords<Location> &allLocationsProvider();
    SharedRecords<Position> &positionsProvider();
    SharedRecords<Student> &studentsProvider();
    SharedRecords<Employee> &employeesProvider();
    SharedRecords<Payslip> &payslipsProvider();
    SharedRecords<Supplier> &suppliersProvider();
    SharedRecords<IncomeRecord> &incomeProvider();
    SharedRecords<ExpenseRecord> &expensesProvider();
    SharedRecords<ExpenseRecord> &allExpensesProvider();
    SharedRecords<ExpenseHead> &expenseHeadsProvider();
    SharedRecords<InventoryCategory> &inventoryCategoriesProvider();
    SharedRecords<AuditLogEntry> &auditLogProvider();
    SharedRecords<Waybill> &waybillsProvider();
    SharedRecords<AppNotification> &notificationsProvider();
    SharedRecords<ProductionBatch> &productionBatchesProvider();
    SharedRecords<Combo> &combosProvider();
    SharedRecords<DishRecipe> &dishRecipesProvider();
    // Not refreshed by refreshAll(): their screens invalidate them.
    SharedRecords<Invoice> &invoicesProvider();
    SharedRecords<InventoryUnit> &inventoryUnitsProvider();
    // The accounts of the device's business; does not follow the business.
    SharedRecords<AppUser> &usersProvider();

    // --- lists made from others ---

    // The items with their stock counted from the batches in scope
    // (serialized items keep their stored quantity).
    SharedRecords<InventoryItem> &scopedInventoryProvider();
    // Scoped items without raw materials / all raw materials (not scoped),
    // each sorted by name.
    SharedRecords<InventoryItem> &finishedProductsProvider();
    SharedRecords<InventoryItem> &rawMaterialsProvider();
    // Unread among the newest 50 notifications; loading and failure pass
    // through from notificationsProvider().
    AsyncList<int> &unreadNotifCountProvider();

    // --- lists read from the service ---

    SharedRecords<TableTab> &openTabsProvider();
    // All menu batches, for a restaurant; empty for any other business.
    SharedRecords<MenuBatchValue> &allMenuBatchesProvider();
    // The batches of one menu item. Not refreshed by refreshAll().
    SharedRecords<MenuBatchValue> &menuBatchesProvider(const QString &itemId);

    // --- lists an area adds (core/providers/service_list.h) ---

    // The area's list kept under `key` (name it by its area:
    // "marketing.leads"), made by `make` on first use and kept for the run.
    // refreshAll() and refreshChanged() leave it alone: its area refreshes it.
    template<typename L>
    L &areaList(const QString &key, const std::function<std::unique_ptr<L>()> &make)
    {
        return static_cast<L &>(areaListSlot(key, [&make]() -> std::unique_ptr<SharedList> { return make(); }));
    }
    // The client such a list reads through.
    ApiClient &api() const { return m_api; }

    // --- the refresh step ---

    // Marks out of date every list refreshAll covers whose tables were
    // written since its last load (the lists read from the service always),
    // and reloads the application state when its tables were written;
    // returns at once. Watched lists load again on the event loop, the
    // others on their next read. Never throws. For a new start of the data
    // (signing in, a restore, another business): each list reads whole.
    void refreshAll();
    // The same after a write of the store (a sale, an edit, a pull): the
    // lists that can (items, batches, the items in scope, finished products
    // and raw materials, customers, the newest sales) read again only the rows written since
    // their last load and put them into place, so one sale does not read
    // every item and batch again; the others read whole. A patched list
    // holds what a whole read would, and says nothing when nothing of it
    // changed. When more rows were written than a patch takes (an import),
    // the items with their batches and the customers are read again on a
    // worker, the lists made from them waiting with them; a list wanted
    // meanwhile is still read at once.
    void refreshChanged();

    // Every list made so far, in refresh order (tests, diagnostics).
    QList<SharedList *> lists() const;

Q_SIGNALS:
    // The business of the application state changed (any field).
    void businessChanged();
    // The signed-in user changed (another user, or the same one changed).
    void currentUserChanged();
    // effectiveLocationIdProvider() has a new value.
    void effectiveLocationChanged();
    // Sales list and day book: refreshAll() or refreshChanged() ran (lists that read the store
    // by period check tablesChangedSince themselves).
    void refreshed();

private:
    struct Lists;

    SharedList &areaListSlot(const QString &key, const std::function<std::unique_ptr<SharedList>()> &make);
    void onStateChanged();
    void applyScope();
    // At sign-in: the items, their batches and the customers read on
    // workers; each list waits for its read (AsyncList::arrive).
    void readAhead();
    QCoro::Task<void> readStockAhead(quint64 itemsAt, quint64 batchesAt, quint64 readAt, QString bizId,
                                     std::optional<QString> location, QSet<QString> warehouses);
    QCoro::Task<void> readCustomersAhead(quint64 customersAt, quint64 readAt, QString bizId);
    void refresh(bool rowsOnly);
    bool patchRecentSales(QList<Sale> &rows, quint64 since, QSet<QString> &touched);
    std::optional<QString> businessId() const;
    // With a location in scope, the units in stock there by item (what a
    // serialized item holds in the scope), of the items named when given;
    // none for all locations.
    std::optional<QMap<QString, int>> unitsInScope(const QStringList *itemIds = nullptr);
    bool changedSince(const QStringList &tables, quint64 generation) const;
    // changedSince, for a list that takes a value read elsewhere.
    std::function<bool(const QStringList &, quint64)> changeCheck() const;
    // The warehouses whose stock the location scope leaves out: every one
    // for all locations, none with a location in scope.
    QSet<QString> warehousesLeftOut();
    // In the refresh step: a list read on a worker (the items with their
    // batches, the customers) with more of its rows written since its load
    // than it puts in place by itself is read again there, not read whole
    // here; the lists made from it wait with it.
    void readChangedAhead();
    // Makes `list` wait for a value read elsewhere (returning the generation
    // to arrive with), the lists made from it that hold a value first.
    quint64 awaitWithFollowers(SharedList &list);

    AppDatabase &m_store;
    ApiClient &m_api;
    QPointer<AppStateNotifier> m_appState;
    CartNotifier *m_cart = nullptr;
    std::unique_ptr<std::optional<Business>> m_business;
    std::unique_ptr<std::optional<AppUser>> m_user;
    std::optional<QString> m_effectiveLocation;
    quint64 m_stateLoadedAt = 0;
    bool m_stateRefreshQueued = false;
    PlainValue m_activeLocation;
    PlainValue m_selectedLocation;
    std::unique_ptr<Lists> m_lists;
};
