#pragma once

// Records are declared below, not included: a declaration may name an
// incomplete type. Only what a member or a default argument here holds by
// value is included (InventoryBatch, DateTime).
#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorofwd.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ApiClient;
class QJsonObject;
class PeriodBounds;
class QSqlDatabase;
enum class MoneyTable;
enum class UserRole;

struct AppNotification;
struct Combo;
struct DayLine;
struct DayLineSales;
struct DeviceReturn;
struct DoubledSale;
struct DeviceUnit;
struct DeviceUnitEvent;
struct DishRecipe;
struct Employee;
struct Payslip;
struct ProductReturn;
struct ProductionBatch;
struct ProformaInvoice;
struct MoneyFigure;
struct Sale;
struct SaleFigures;
struct SaleItem;
struct SaleRecording;
struct Service;
struct Student;
struct WarehouseCartLine;
struct WarehouseDispatchLine;
struct Waybill;
enum class DeviceUnitStatus;
struct AppUser;
struct AuditLogEntry;
struct Business;
struct Customer;
struct CustomerPayment;
struct PaymentRefusal;
struct DashboardRecords;
struct DashboardRequest;
struct Debtor;
struct ExpenseHead;
struct ExpenseRecord;
struct IncomeRecord;
struct InventoryBatch;
struct InventoryCategory;
struct InventoryItem;
struct InventoryUnit;
struct Invoice;
struct Location;
struct MoneyBooks;
struct POSSettings;
struct POSTransaction;
struct PosDaySession;
struct PosOption;
struct Position;
struct Supplier;
struct SyncResult;
struct SyncState;
class SyncRunSlot;

namespace sql {
class Statement;
class RawRows;
}

// The local store: every record of the business on this computer lives in
// one SQLite file, reached only through this class. Operations are
// synchronous calls on the caller's thread (the interface thread); each area
// of operations is implemented in its own source file (app_database_<area>.cpp).
class AppDatabase
{
public:
    // ---------------------------------------------------------------------
    // File and transactions (app_database.cpp)
    // ---------------------------------------------------------------------

    // The process-wide store: "tovra.db" in the per-user application data
    // directory. Made on first access; its file opens on the first db().
    static AppDatabase &instance();

    // A store on a file of its own (tests, tools). Each instance has its own
    // connection.
    explicit AppDatabase(const QString &filePath);
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    const QString &filePath() const { return m_filePath; }

    bool isOpen() const { return m_open; }

    // Work that must wait until the data it depends on is committed (server
    // calls): with a Transaction open it runs after the outermost commit and
    // is dropped when the innermost open one rolls back, as
    // Transaction::afterCommit; with none open it runs at once. Like
    // afterCommit callbacks it must not throw (a throw is logged).
    void runAfterCommit(std::function<void()> callback);

    // Whether a Transaction is open on this store.
    bool inTransaction() const { return m_txDepth > 0; }

    // The service client that background pushes and the outbox use: the one
    // set here (the application sets its client up at start; tests point it
    // at their fake service), else the process-wide one. Only background
    // work calls it, from the event loop: a store call never does, so no
    // store call creates the network client.
    ApiClient &api();
    void setApiClient(ApiClient *client) { m_api = client; }

    // Change generations: every write of a row of a table (insert, update,
    // delete) gives that table the next value of one counter, so "changed
    // since" is one comparison. Marking rows synced is no change. Counted in
    // memory from when this store was made; a table not written since has
    // generation 0. A write that is later rolled back still counts (a reader
    // reads once more for nothing). A DELETE without WHERE is not seen row by
    // row: it moves every table at once, so the store's own deletes of a
    // whole table say WHERE 1. Writes by another program on the same file
    // are not seen.
    quint64 changeCounter() const;
    quint64 tableGeneration(const QString &table) const;
    // The tables written since `generation` (changeCounter() at the time),
    // by name; "*" when every table counts as written.
    QStringList tablesChangedSince(quint64 generation) const;
    // The ids of the rows of `table` written since `generation` that are
    // there now (each once, in no order), so that a list current at
    // `generation` reads again only those; nothing when that cannot be told:
    // a row was deleted, rows changed that the update hook did not see, or
    // more rows were written since than the store remembers (a few
    // thousand). `table` has an `id` column.
    std::optional<QStringList> rowsWrittenSince(const QString &table, quint64 generation);
    // The rows with these ids of the lists getInventory, getAllBatches (and
    // the batches of the items `itemIds`) and getCustomers read, kept to what those lists hold, in their order
    // (app_database_rows.cpp).
    QList<InventoryItem> getInventoryRows(const QString &bizId, const QStringList &ids);
    QList<InventoryBatch> getBatchRows(const QString &bizId, const QStringList &ids, const QStringList &itemIds);
    QList<Customer> getCustomerRows(const QString &bizId, const QStringList &ids);
    // The sales with these ids, whatever their business or state, in no
    // order.
    QList<Sale> getSaleRows(const QStringList &ids);
    // The stored time of the sale at `offset` in getSalesPage's order
    // (0: the newest), nothing when there are not that many.
    std::optional<QString> saleTimeAt(const QString &bizId, int offset);

    // What the background work of this store keeps in memory (background.h).
    const std::shared_ptr<SyncState> &syncState() const { return m_sync; }

    // ---------------------------------------------------------------------
    // Device settings, session and business (app_database_settings.cpp)
    // ---------------------------------------------------------------------

    // A device setting of app_meta; nothing when the key has no row. The
    // empty text is a value of its own (e.g. "all locations").
    std::optional<QString> getMeta(const QString &key);
    void setMeta(const QString &key, const QString &value);

    // The user signed in on this computer, if any.
    std::optional<QString> getSessionUserId();
    void setSession(const QString &userId);
    void clearSession();

    // The one business of this computer, if any.
    std::optional<Business> getBusiness();
    // Replaces whatever business was stored.
    void saveBusiness(const Business &business);
    // The stored row of a business (its modules as JSON text).
    static QJsonObject businessRow(const Business &business);
    // These three save locally together with the call that tells the
    // service (kept in the outbox), then wait while the outbox is sent; a
    // failed call stays there for a later run, the local change stands.
    // Each, like the two after them, writes its setting over the business as
    // stored then (`business` stands in when none is), so a copy a screen
    // held never puts back another setting changed meanwhile.
    QCoro::Task<void> saveBusinessInfo(Business business, QString address);
    QCoro::Task<void> saveAllowPriceOverride(Business business, bool allow);
    QCoro::Task<void> saveStockFieldConfig(Business business, QMap<QString, bool> config);
    // Local only; return what was stored. saveModule adds the module `key`
    // to the stored list, or takes it out.
    // Writes only what the card changed (an empty value keeps the stored
    // one, which another computer may have changed meanwhile).
    Business saveVatSettings(const Business &business, std::optional<bool> enabled, std::optional<double> rate);
    Business saveModule(const Business &business, const QString &key, bool enabled);

    // ---------------------------------------------------------------------
    // Audit log and notifications (app_database_audit.cpp)
    // ---------------------------------------------------------------------

    // Writes one audit entry (id and time made here) and pushes it in the
    // background; returns after the local insert. Call it inside the
    // transaction of the change it records.
    void addAuditLog(const QString &action, const QString &actorId, const QString &actorName, const QString &bizId,
                     const QString &detail, const QString &entityType,
                     const std::optional<QString> &entityName = std::nullopt,
                     const std::optional<QString> &locationId = std::nullopt);
    // The newest 500 entries of the business, newest first.
    QList<AuditLogEntry> getAuditLog(const QString &bizId);
    // Kept local; a second notification with the same id changes nothing.
    void addNotification(const AppNotification &notification);
    // The newest 50, newest first.
    QList<AppNotification> getNotifications(const QString &bizId);
    void markAllNotifsRead(const QString &bizId);

    // --- users, positions and locations (app_database_staff.cpp) ---

    // The accounts of the stored business, by stored role text (descending:
    // "stockController", "owner", "manager", "cashier"), then by name.
    QList<AppUser> getUsers();
    std::optional<AppUser> getUserById(const QString &id);
    // Stores the account whole (pending for the retry queue again; no audit,
    // nothing sent). `users.pin` never holds digits: typed digits are stored
    // as their hash and wait in the secure key store until the service has
    // them; a stored hash is kept as it is; an empty PIN stays empty.
    void saveUser(const AppUser &user);
    // An account as the service has just confirmed it at a sign-in, with the
    // PIN it accepted: stored with that PIN's hash and as already pushed.
    // Local work only: nothing is sent, and no digits wait for the service.
    void saveConfirmedUser(const AppUser &user);
    // A new member of staff in one transaction: the sign-in account, the
    // payroll record (linked to the account when both are given), or both.
    // The account's PIN is stored as its hash only; its digits wait in the
    // secure key store, and after the commit the account goes to the service
    // with the digits read from there (the retry queue sends it again when
    // that fails). The ids are the caller's, so adding the same member again
    // (a retry after a failure) writes the same rows: never a second account.
    // A number another account of the business holds is refused (AppError
    // naming that account), compared in its normalised form.
    void addStaffMember(const std::optional<AppUser> &user, const std::optional<Employee> &employee);
    // Whether `pin` is the account's PIN. A plain PIN kept by an older
    // version is accepted and replaced by its hash on the spot.
    bool verifyUserPin(const QString &id, const QString &pin);
    // Writes the hash of a new PIN; nothing else changes, nothing is sent.
    void updateUserPin(const QString &id, const QString &pin);
    // The signed-in user's own new PIN: audited, then sent to the service
    // through the outbox; the push state is left as it was.
    void changeMyPin(const QString &id, const QString &pin, const QString &name);

    // Changes to an account by another user (the actor). Each writes the row
    // and its audit entry together (no entry when the id has no row), then
    // tells the service in the background; on success the row is marked
    // synced, except after a PIN reset, which leaves the push state alone.
    void resetUserPin(const QString &id, const QString &pin, const QString &actorId, const QString &actorName);
    void updateUserLocation(const QString &id, const std::optional<QString> &locationId, const QString &actorId,
                            const QString &actorName);
    // The stored permissions become the position's set when one is given,
    // otherwise the role's default set.
    void updateUserPosition(const QString &id, const std::optional<QString> &positionId,
                            const std::optional<QStringList> &positionPermissions, const QString &actorId,
                            const QString &actorName);
    void setUserActive(const QString &id, bool active, const QString &actorId, const QString &actorName);
    // An account without a position takes the new role's default set; one
    // with a position keeps the position's set. Audited only when the stored
    // role text changes.
    void updateUserRole(const QString &id, UserRole role, const QString &actorId, const QString &actorName);

    QList<Position> getPositions(const QString &bizId);
    // Saves the position and rewrites the permission copy of every account
    // that holds it; the service gets a create (new: no `opened` copy) or
    // an update. An edit writes the fields (name, permissions) the form
    // changed from `opened` over the position as stored now. Audited as the
    // actor's.
    void upsertPosition(const std::optional<Position> &opened, const Position &position, const QString &actorId,
                        const QString &actorName);
    // Holders fall back to their role's default set; the position is gone
    // locally even when the service call fails. Audited when it was here.
    void deletePosition(const QString &id, const QString &actorId, const QString &actorName);

    // Active locations only / all of them; by name.
    QList<Location> getLocations(const QString &bizId);
    QList<Location> getAllLocations(const QString &bizId);
    std::optional<Location> getLocationById(const QString &id);
    void upsertLocation(const Location &location);
    // What the location form saves: those of its fields (name, address,
    // phone, type, active) that it changed from `opened` (all of them
    // without one) over the location as stored now, whose other fields,
    // default mark and creation stay (a default location stays active). A
    // location not stored here is stored as given. Returns what was stored.
    Location saveLocationDetails(const std::optional<Location> &opened, const Location &edited);

    // --- inventory (app_database_inventory.cpp) ---

    // Items of the business that are not archived, by name.
    QList<InventoryItem> getInventory(const QString &bizId);
    // The item, archived or not.
    std::optional<InventoryItem> getInventoryItemById(const QString &id);
    // The first item of the business that is not archived and whose name,
    // trimmed, equals `name` trimmed, ignoring the case of A to Z. A blank
    // name finds nothing.
    std::optional<InventoryItem> findItemByName(const QString &bizId, const QString &name);
    // The same among the business's raw materials only.
    std::optional<InventoryItem> findRawMaterialByName(const QString &bizId, const QString &name);
    // Creates the item or rewrites the fields of its form on the stored row;
    // the row's archive state and booked cost stay. When both actor values
    // are given and the item existed, an edit of its name, category, unit,
    // prices or low-stock alert is audited. Pushes the item in the background.
    void upsertInventoryItem(const InventoryItem &item, const std::optional<QString> &actorId = std::nullopt,
                             const std::optional<QString> &actorName = std::nullopt);
    // What the edit item form saves: those of its fields (name, category,
    // brand, type, size, colour, barcode, description, pieces per carton,
    // unit, prices, low-stock alert) that it changed from `opened` over the
    // item as stored now, whose stock and other fields stay; then as
    // upsertInventoryItem (audited with the actor). An item not stored here
    // is stored as given. Returns what was stored.
    InventoryItem saveItemDetails(const InventoryItem &opened, const InventoryItem &edited,
                                  const std::optional<QString> &actorId, const std::optional<QString> &actorName);
    // Hides the item from the lists (never deleted) and audits it; an
    // unknown id does nothing.
    void archiveInventoryItem(const QString &id, const QString &actorId, const QString &actorName);
    QList<InventoryCategory> getInventoryCategories(const QString &bizId);
    // Adds or replaces (by id) and pushes in the background.
    void addInventoryCategory(const InventoryCategory &category);
    // Items keep their category text.
    void deleteInventoryCategory(const QString &id);
    QList<InventoryUnit> getInventoryUnits(const QString &bizId);
    void addInventoryUnit(const InventoryUnit &unit);
    void deleteInventoryUnit(const QString &id);

    // --- finance (app_database_finance.cpp) ---

    // Income that is not voided, newest date first.
    QList<IncomeRecord> getIncome(const QString &bizId);
    // The same, dated from `from` to `to` (both included): a day or a
    // period without reading the whole history.
    QList<IncomeRecord> getIncome(const QString &bizId, const DateTime &from, const DateTime &to);
    // The one way money in is recorded, also for the bookings other
    // operations cause. A plain insert: an id already used fails with the
    // database's error. Pushes the row in the background.
    void addIncome(const IncomeRecord &record);
    // The income a customer payment books: its push waits until the service
    // has taken payment `paymentId` and goes as the row stands then (a
    // refused payment's income goes as such), never as money collected
    // before the payment is.
    void addIncomeOfPayment(const IncomeRecord &record, const QString &paymentId);
    // Marks the income voided (again, when it already was), audits it and
    // tells the service in the background. An unknown id does nothing.
    void voidIncome(const QString &id, const QString &actorId, const QString &actorName);
    // Expenses that are not voided, newest date first.
    QList<ExpenseRecord> getExpenses(const QString &bizId);
    QList<ExpenseRecord> getExpenses(const QString &bizId, const DateTime &from, const DateTime &to);
    // Voided ones included.
    QList<ExpenseRecord> getAllExpenses(const QString &bizId);
    QList<ExpenseRecord> getAllExpenses(const QString &bizId, const DateTime &from, const DateTime &to);
    // Whether the business has any expense at all, voided ones included.
    bool hasExpenses(const QString &bizId);
    // Reads for the interface thread, on a read-only connection of their own
    // on a worker thread (as getSalesOffThread), dated from `from` to `to`:
    // every expense, voided ones included; and the books a period's profit
    // and loss is worked out from (see MoneyBooks). Fail with the read's
    // error.
    QCoro::Task<QList<ExpenseRecord>> getAllExpensesOffThread(QString bizId, DateTime from, DateTime to);
    QCoro::Task<MoneyBooks> getMoneyBooksOffThread(QString bizId, DateTime from, DateTime to);
    // The one way money out is recorded (a plain insert, as addIncome).
    // Returns after the insert; `onSynced`, when given, later hears whether
    // the background push reached the service and the row was marked synced.
    void addExpense(const ExpenseRecord &record, std::function<void(bool)> onSynced = {});
    // Rewrites those of description, category, amount and date that the
    // form changed from `opened` (all four without one) over the stored row
    // and leaves it for the retry queue; nothing is sent at once. An expense
    // that another record booked (ExpenseRecord::bookedBySystem of its
    // stored category) no longer matches that record once edited: the edit
    // is audited ("expense_edit") with the actor. An unknown id changes
    // nothing; a voided expense is refused (AppError) and stays as it was.
    void updateExpense(const std::optional<ExpenseRecord> &opened, const ExpenseRecord &record,
                       const QString &actorId = {}, const QString &actorName = {});
    void voidExpense(const QString &id, const QString &actorId, const QString &actorName);
    // The service refused this computer's edit of expense `expenseId`
    // because it holds the expense voided (`held`, its copy, read after the
    // refusal): the edit is undone here (the service's copy is written over
    // it, voided) and kept with the refused calls (refusedCallLines), naming
    // the expense and what the edit changed, until the user dismisses it.
    void settleRefusedExpenseEdit(const QString &expenseId, const QJsonObject &held);
    // Expense heads stay on this computer.
    QList<ExpenseHead> getExpenseHeads(const QString &bizId);
    void addExpenseHead(const ExpenseHead &head);
    void deleteExpenseHead(const QString &id);
    QList<Supplier> getSuppliers(const QString &bizId);
    // Replaces the whole row (pending again) and pushes it in the background.
    void upsertSupplier(const Supplier &supplier);
    // What the supplier form saves: those of its fields it changed from
    // `opened` (all of them without one) over the stored supplier, whose
    // other fields and last order stay as stored (a delivery recorded
    // meanwhile stays). A new supplier is stored as given. Returns what was
    // stored.
    Supplier saveSupplierDetails(const std::optional<Supplier> &opened, const Supplier &edited);
    // A delivery from the supplier: the stored supplier's last order becomes
    // `when`, and it is pushed. Nothing for a supplier not stored here.
    void markSupplierOrdered(const QString &supplierId, const DateTime &when);
    void deleteSupplier(const QString &id);

    // --- customers (app_database_customers.cpp) ---
    // Customers of the business, by name.
    QList<Customer> getCustomers(const QString &bizId);
    // Writes the whole row from the record (balance and debt start included,
    // pending again) and pushes the customer's own fields in the background.
    void upsertCustomer(const Customer &customer);
    // The customer form's save: those of the customer's own fields (name,
    // phone, e-mail, note, type, consent, updated_at) that the form changed
    // from `opened` (all of them without one) over the stored row, whose
    // other fields, balance and debt start stay as stored; a customer not
    // stored yet is written whole. Returns the row as stored and pushes it
    // in the background.
    Customer saveCustomerDetails(const std::optional<Customer> &opened, const Customer &customer);
    // Removes the customer only; its credits, invoices and payments stay.
    // Nothing is sent. A customer who still owes is refused (AppError
    // naming what is owed).
    void deleteCustomer(const QString &id);
    // The refusal deleteCustomer would give now, without removing anything:
    // AppError naming what the stored customer owes.
    void checkCustomerRemovable(const QString &id);
    // Moves the customer's balance by a signed amount (never below 0) and
    // logs the movement. A positive amount opens an invoice with the
    // movement's id; a negative one lowers the total of the sale's invoice
    // (not below what was paid on it). All of it is applied at once, then
    // pushed in the background. An unknown customer changes and sends nothing.
    void addCustomerCredit(const QString &customerId, const std::optional<QString> &saleId, double amount,
                           const std::optional<QString> &saleRef = std::nullopt);
    // Stores the payment, lowers the customer's balance by its full amount
    // (never below 0) and, when `invoiceId` names an invoice, adds it to what
    // was paid there. Applied at once, then pushed in the background.
    // Refused (AppError) for a voided invoice and for more than is owed (the
    // invoice's balance, or without one the customer's). A payment whose id
    // is already stored changes nothing and returns false. `takenAtService`:
    // the service took it already (takePaymentAtService): it is stored as
    // delivered, nothing is sent, and what is owed here no longer bounds it.
    bool recordCustomerPayment(const CustomerPayment &payment,
                               const std::optional<QString> &invoiceId = std::nullopt,
                               bool takenAtService = false);
    // The refusal recordCustomerPayment would give now, writing nothing.
    void checkCustomerPayment(const CustomerPayment &payment, const std::optional<QString> &invoiceId);
    // A payment received from a customer (against payment.invoiceId, when
    // set) with its income, in one transaction: both or nothing. The income
    // is stored under the payment's linked id (deriveRelatedId) when the
    // payment's id has one, so that a refusal of the payment finds its own
    // income. A retry with the payment's id already stored changes nothing
    // and returns false. `takenAtService` as for recordCustomerPayment.
    bool receiveCustomerPayment(const CustomerPayment &payment, const IncomeRecord &income,
                                bool takenAtService = false);
    // Takes a payment against an invoice at the service before it is
    // recorded here, so that an invoice paid meanwhile on another computer
    // is not paid twice: true when the service took it (record it and
    // `income` with receiveCustomerPayment and `takenAtService`); false when
    // it was not reached or cannot take it yet (the invoice's own push still
    // on its way): record it as usual, its push goes with the same id. A
    // refusal throws AppError with the service's sentence, its amounts in
    // naira; so does a payment on the invoice left asked as the program
    // ended that could not be settled (refuseOverUnsettledAct). Only the intent is written here, committed before the ask (the
    // payment and its income, see keepSaleIntent), until the payment is
    // recorded or refused: one left by a program that ended in between is
    // settled by settleIntents.
    QCoro::Task<bool> takePaymentAtService(CustomerPayment payment, IncomeRecord income);
    // The payments the service holds on invoice `invoiceId` made since
    // `since` (another computer's, which the pull has not brought yet), as
    // it says them: amount, staff name and time. Empty when it could not
    // be read. Writes nothing here; never throws.
    QCoro::Task<QList<CustomerPayment>> invoicePaymentsAtService(QString invoiceId, DateTime since);
    // A payment whose push the service refused as it stands (more than its
    // invoice still owes there: paid meanwhile on another computer), with
    // the service's sentence and what it held when it refused it
    // (PaymentRefusal). It leaves this computer's books: the payment goes,
    // and the invoice and the balance show the service's figures (when they
    // could not be read, they lose what it took off them here until the
    // next pull, which reads the service's lists whole). Its income stays
    // (the money was taken) but no longer counts as debt collected: its
    // linked income line becomes a "Refused Payment" that says what to do
    // with the money (pushed too). The refusal is kept with the refused calls
    // (refusedCallLines), naming the amount, the customer, the invoice, who
    // paid it meanwhile and when, and what to do with the money, until the
    // user dismisses it. A payment no longer stored changes nothing.
    void settleRefusedPayment(const QString &paymentId, const PaymentRefusal &refusal);
    // A try of `payment` (the same customer, invoice and amount) that a
    // program left asked of the service when it ended: every act left asked
    // is settled first, and the try, when the service took it, is returned
    // as it is stored here now. Done again before the settling, the payment
    // is that try: it is not asked or recorded a second time.
    QCoro::Task<std::optional<CustomerPayment>> settleEarlierTry(CustomerPayment payment);
    // Newest first.
    QList<CustomerPayment> getCustomerPayments(const QString &customerId);
    // The payments of all the business's customers made from `from` to `to`
    // (both included), newest first, in one read.
    QList<CustomerPayment> getCustomerPayments(const QString &bizId, const DateTime &from, const DateTime &to);
    // Oldest first.
    QList<CustomerPayment> getPaymentsForInvoice(const QString &invoiceId);
    // Newest first.
    QList<Invoice> getInvoices(const QString &bizId);
    // Largest debt first.
    QList<Debtor> getDebtors(const QString &bizId);

    // --- agent desk (app_database_agent.cpp) ---
    // The stored settings, or the defaults (not stored) for a business
    // without a row, with the float on hand (floatNow): the float as last
    // counted moved, by POSTransaction::applyFloatRule in the order they
    // were made, by every transaction not voided made since that count, on
    // this computer or pulled from another.
    POSSettings getPOSSettings(const QString &bizId);
    // Replaces the business's settings as given (the float and when it was
    // counted included; a float without a time counts as of now) and tells
    // the service the whole map in the background, through the outbox.
    void savePOSSettings(const POSSettings &settings);
    // What the settings screen saves: those of its rates and accounts it
    // changed from `opened` (all of them without one) over the stored
    // settings, whose other values and float stay as stored. Only the
    // changed values are sent. Returns what was stored.
    POSSettings savePOSSettingsDetails(const std::optional<POSSettings> &opened, const POSSettings &edited);
    // Newest first, voided ones included.
    QList<POSTransaction> getPOSTransactions(const QString &bizId);
    // The same, created from `from` to `to` (both included), with no limit:
    // every transaction of a report's period.
    QList<POSTransaction> getPOSTransactions(const QString &bizId, const DateTime &from, const DateTime &to);
    // Inserts the transaction (an id already used fails) and pushes it in the
    // background. Float and commission income are the caller's.
    void addPOSTransaction(const POSTransaction &transaction);
    // Records an agent transaction with what it causes, all at once: the
    // row, its commission booked as "POS Commission" income under the
    // linked id (deriveRelatedId; also a commission of 0) with
    // `incomeDescription`. Its floatBefore is the float on hand now and its
    // floatAfter that float moved by POSTransaction::applyFloatRule; the
    // settings are neither written nor sent (the float on hand follows from
    // the transaction itself). A failing step leaves none of it. A
    // transaction whose id is already stored (a repeated attempt) is
    // returned as stored and nothing more is written. Returns the stored row.
    POSTransaction recordPOSTransaction(const POSTransaction &transaction, const QString &incomeDescription);
    // Voids the transaction (the float on hand no longer counts it), voids
    // its commission income and audits it, all at once; then tells the
    // service. An unknown or already voided transaction does nothing.
    void voidPOSTransaction(const QString &id, const QString &actorId, const QString &actorName);
    // The newest open day of the business, if any.
    std::optional<PosDaySession> getOpenDaySession(const QString &bizId);
    // Closed days, newest closing first, at most 200.
    QList<PosDaySession> getDaySessions(const QString &bizId);
    // Opens a day: the opening amount is the float counted now (sent alone,
    // with its time); audited. Refused with AppError while a day of the
    // business is open.
    void startPosDay(const QString &bizId, const QString &actorId, const QString &actorName, double openingFloat);
    // Closes an open day against the float on hand: the count becomes the
    // float counted now (sent alone, with its time); audited. An unknown
    // session does nothing; a day that is already closed is refused with
    // AppError, its figures kept. Returns the closed day as stored (its
    // expected amount and variance), none for an unknown session.
    std::optional<PosDaySession> closePosDay(const QString &sessionId, const QString &actorId, const QString &actorName,
                     const std::optional<QString> &note, double counted);

private:
    // The settings row as stored (its float as last counted), or the defaults.
    POSSettings storedPOSSettings(const QString &bizId);
    // The float counted now: stored with its time and sent alone.
    void countPosFloat(const QString &bizId, double counted);

public:
    // The networks or billers of the business, by name. A kind with none
    // gets its starting list first.
    QList<PosOption> getPosOptions(const QString &bizId, const QString &kind);
    // Both stay on this computer.
    void addPosOption(const PosOption &option);
    void deletePosOption(const QString &id);

    // ---------------------------------------------------------------------
    // Stock: batches, movements, device units, waybills, combos, recipes,
    // day lines and production runs (app_database_stock.cpp,
    // app_database_units.cpp, app_database_waybills.cpp,
    // app_database_menu.cpp, app_database_production.cpp)
    // ---------------------------------------------------------------------
    // Each operation below is one transaction: its rows, the item's derived
    // figures (qty, weighted cost_price), its bookings and audit entries are
    // written together or not at all, and the service is told after the
    // commit. Errors the user should see are AppError.

    // --- batches (app_database_stock.cpp) ---

    // Batches holding stock, of the business's items that are not archived.
    QList<InventoryBatch> getAllBatches(const QString &bizId);
    // The same, of one location only (in the same order).
    QList<InventoryBatch> getBatchesAt(const QString &bizId, const QString &locationId);
    // getInventory and getAllBatches (in their orders) for the interface thread, read together
    // on a read-only connection of its own on a worker thread
    // (app_database_stock_reads.cpp), so the stock screens never hold the
    // screen for thousands of rows. With `unitsAt`, each serialized item
    // carries as its quantity its units in stock there (see inStockUnitsAt).
    // Fails with the read's error.
    QCoro::Task<std::pair<QList<InventoryItem>, QList<InventoryBatch>>>
    getStockOffThread(QString bizId, std::optional<QString> unitsAt = std::nullopt);
    // The units in stock at the location, counted by item id (items without
    // one there are left out): a serialized item's stock at one location.
    QMap<QString, int> inStockUnitsAt(const QString &bizId, const QString &locationId);
    // The same of the named items only (app_database_rows.cpp).
    QMap<QString, int> inStockUnitsAt(const QString &bizId, const QString &locationId, const QStringList &itemIds);
    // The items of the device units with these ids, each once, in no order.
    QStringList getItemIdsOfUnits(const QStringList &unitIds);
    // The item's batches holding stock (of that location only, when given),
    // first expiry first, undated ones last, then oldest first.
    // The stored batch with this id, empty or not.
    std::optional<InventoryBatch> getBatchById(const QString &batchId);
    QList<InventoryBatch> getBatchesForItem(const QString &itemId,
                                            const std::optional<QString> &locationId = std::nullopt);
    // The stock of the item at the location (everywhere when absent).
    int availableQtyAtLocation(const QString &itemId, const std::optional<QString> &locationId);
    // Stores the batch (replacing one with its id); a batch without a
    // location goes to the business's default location, if any. Pushed in
    // the background; `supplierName` travels with the push when not empty.
    void addBatch(const InventoryBatch &batch, const std::optional<QString> &supplierName = std::nullopt);
    // Takes up to `qty` out of the item's batches, first expiry first (at the
    // location only, when given) and returns what it took: a shortfall is no
    // error, so callers that must refuse check availableQtyAtLocation first.
    // The kind ("sold", "adjusted", "transferred") and note go to the
    // service, which logs the movement. `takes`, when given, receives what
    // came out of which batch at which cost.
    struct FefoTake
    {
        QString batchId;
        std::optional<double> costPrice;
        int taken = 0;
    };
    int deductFefo(const QString &itemId, int qty, const QString &kind, const QString &note,
                   const std::optional<QString> &locationId = std::nullopt, QList<FefoTake> *takes = nullptr);
    // Writes the item's qty (and marks it pending); its figures are normally
    // derived, see recomputeItemQty.
    void updateInventoryQty(const QString &itemId, int qty);
    // Replaces the item's stock by one figure: every batch is emptied
    // (unaudited) and, for a quantity above 0, one new batch holds it. The
    // item's cost becomes `costPrice` when one is given and stays otherwise:
    // the new batch then carries the item's cost (none when it has none).
    void setItemQty(const QString &itemId, int qty, const std::optional<double> &costPrice = std::nullopt,
                    const std::optional<QString> &batchNo = std::nullopt,
                    const std::optional<DateTime> &batchDate = std::nullopt);
    // Rewrites the fields of the batch that the form changed from `opened`
    // (all of them without one) over the batch as stored now, so a sale or
    // a pull that moved its quantity meanwhile stays when only the expiry
    // was changed; a changed quantity is audited.
    void updateBatch(const std::optional<InventoryBatch> &opened, const InventoryBatch &batch, const QString &actorId,
                     const QString &actorName, const QString &bizId, const QString &itemName);
    // Empties the batch (the row stays). Audited when actor, name and
    // business are all given.
    void deleteBatch(const QString &batchId, const QString &itemId,
                     const std::optional<QString> &actorId = std::nullopt,
                     const std::optional<QString> &actorName = std::nullopt,
                     const std::optional<QString> &bizId = std::nullopt,
                     const std::optional<QString> &itemName = std::nullopt);
    // Moves part of a batch to a new batch at another location. Nothing
    // happens for a missing batch, a quantity below 1 or above the batch's,
    // or the batch's own location; the answer says whether stock moved.
    // `movedAtService`: the service moved it already (transferBatchAtService)
    // and is not told again (a batch that holds less by now moves what it
    // holds: the next pull brings the service's figures); else the move is
    // queued, with `requestKey` when an earlier attempt went with one. The
    // batch made at the destination takes `requestKey` as its id when one
    // is given, as the service's own batch there does.
    bool transferBatch(const QString &batchId, const QString &toLocationId, int qty, const QString &note,
                       bool movedAtService = false, const QString &requestKey = {});
    // Asks the service to move part of a batch it holds before the move is
    // made here, so that stock another computer sold meanwhile is not moved:
    // true when the service moved it; false when it was not reached or does
    // not hold the batch yet (transferBatch then queues it). A refusal
    // throws AppError naming the item, the quantity, both places and what
    // the source holds at the service now. `requestKey` as for
    // closeTabAtService. Writes only the move's intent here (see
    // keepSaleIntent), which transferBatch removes; intents a program left
    // are settled first.
    QCoro::Task<bool> transferBatchAtService(QString batchId, QString toLocationId, int qty, QString note,
                                             QString requestKey);
    // The stock items a refused move, dispatch or receipt touched, as the
    // service holds them now (readStockForUndo), for its undo. While it is
    // kept, no pull begins (one going already goes on).
    struct StockAtService
    {
        QString bizId;
        QMap<QString, QJsonObject> items; // by item id, with their batches
        std::shared_ptr<SyncRunSlot> pullSlot;
    };
    // Reads `itemIds` from the service now, before the refusal is recorded
    // here; none when one of them could not be read, or the sync is held
    // back.
    QCoro::Task<std::optional<StockAtService>> readStockForUndo(QString bizId, QStringList itemIds);
    // Undoes here what a call the service refused for good had done (its
    // pending_calls row): a refused batch transfer drops its row at the
    // destination and cancels its waybill; a refused dispatch cancels its
    // waybill; a refused receipt takes the batches it added back out. The
    // stock they touched then holds `stock`, the service's figures, written
    // as the pull writes them (a row waiting for a push or a call of its
    // own keeps its figure) and kept so by a pull going; without them
    // nothing is put back on this computer's older copy, which would show
    // more than there is once a pull adds what the act that won made: the
    // figures stay as the act left them, and the next pull brings the
    // service's. Other kinds keep what they did. The caller's transaction.
    void undoRefusedCall(const QJsonObject &row, const std::optional<StockAtService> &stock = std::nullopt);
    // The waybills a refused call names among the rows it touches (a
    // dispatch's, a transfer's) marked cancelled here, and the service told.
    void cancelWaybillsOf(const QJsonObject &row);
    // Sets the item's stock at the location (everywhere when absent) to a
    // counted figure: the difference is taken first expiry first or added as
    // a new batch. Audited when actor and name are given.
    void adjustWarehouseStock(const std::optional<QString> &actorId, const std::optional<QString> &actorName,
                              const QString &bizId, const QString &itemId, const QString &itemName,
                              const std::optional<QString> &locationId, int newQty,
                              const QString &auditAction = QStringLiteral("warehouse_stock_adjust"),
                              const QString &auditDetailPrefix = QStringLiteral("Warehouse quantity"));
    // Writes off up to `qty` first expiry first from the batches at
    // `locationId` (at every location without one), books its cost (batches
    // without a cost count at `fallbackCost`) as an "Inventory Loss" expense
    // of that location and audits it. Returns the cost; 0 and nothing booked
    // when no stock was taken. `lostQty`, when given, receives the quantity
    // really taken.
    double recordInventoryLoss(const QString &itemId, int qty, const QString &actorId, const QString &actorName,
                               const QString &bizId, double fallbackCost, const QString &itemName,
                               const QString &note, const QString &reason, int *lostQty = nullptr,
                               const std::optional<QString> &locationId = std::nullopt);

    // One counted figure of a stock count.
    struct CountedItem
    {
        QString itemId;
        QString itemName;
        int counted = 0;
    };
    struct StockCountOutcome
    {
        int matched = 0;
        int corrected = 0;
        int counted() const { return matched + corrected; }
    };
    // A stock count at one location, in one transaction: each item whose
    // stock there differs from its count is set to the count (audited
    // "stock_count_correction", "Stock count: old → new"), then one summary
    // entry "stock_count" ("<n> item(s) counted, <c> variance(s)
    // corrected"). Compares with what is stored at the location, whatever
    // the application's scope.
    StockCountOutcome submitStockCount(const QString &actorId, const QString &actorName, const QString &bizId,
                                       const QString &locationId, const QList<CountedItem> &items);

    // --- stock movement log (app_database_stock.cpp) ---

    // The business's movements, newest first; with a location, those of
    // batches held there and the moves into it from another location (a
    // dispatch aside: its receipt is the location's side).
    QList<StockMovement> getStockMovements(const QString &bizId, const std::optional<QString> &locationId,
                                           int limit = 300);
    // The same, of the times from `from` up to (not including) `until`.
    QList<StockMovement> getStockMovementsBetween(const QString &bizId, const std::optional<QString> &locationId,
                                                  const DateTime &from, const DateTime &until, int limit = 300);
    // Every movement of the item, oldest first, at the location as above.
    QList<StockMovement> getStockMovementsForItem(const QString &itemId, const std::optional<QString> &locationId);

    // --- device units (app_database_units.cpp) ---

    // Oldest received first, units without a receipt time last.
    QList<DeviceUnit> getUnitsForItem(const QString &itemId,
                                      const std::optional<DeviceUnitStatus> &status = std::nullopt);
    // Up to 25 units of the business whose serial contains the text (any
    // case of A to Z), most recently changed first.
    QList<DeviceUnit> searchUnitsBySerial(const QString &bizId, const QString &text);
    std::optional<DeviceUnit> getDeviceUnitById(const QString &id);
    // Newest first (the later written first within one time).
    QList<DeviceUnitEvent> getUnitEvents(const QString &unitId);
    // Receives the unit into stock (the default location when it has none).
    void addDeviceUnit(const DeviceUnit &unit, const std::optional<QString> &staffId,
                       const std::optional<QString> &staffName);
    // Rewrites the unit as edited.
    void updateDeviceUnit(const DeviceUnit &unit, const std::optional<QString> &staffId,
                          const std::optional<QString> &staffName);
    // A serial captured at the till for a unit that was never in stock:
    // stored as sold with the sale.
    void addSoldDeviceUnit(const DeviceUnit &unit, const QString &saleId, const std::optional<QString> &staffId,
                           const std::optional<QString> &staffName);
    // Sells a unit that is in stock or reserved; any other unit is refused
    // with AppError. `soldAtService`: the service sold it for this sale
    // already (sellUnitAtService), and is not told again; else its sale is
    // queued, with `requestKey` when an earlier attempt went with one.
    void sellDeviceUnit(const QString &unitId, const QString &itemId, const QString &saleId,
                        const std::optional<QString> &staffId, const std::optional<QString> &staffName,
                        bool soldAtService = false, const QString &requestKey = {});
    // What the service answered a unit's sale asked of it first.
    enum class UnitSale {
        Sold,          // the service sold it for this sale
        SoldElsewhere, // the service holds it sold already (another computer's sale)
        Refused,       // refused for another reason (logged with the service's reason)
        NotReached,    // no answer (offline, service down, a unit it does not hold yet)
    };
    // Sells the unit at the service for `saleId` before the sale is
    // recorded, so that a phone sold on another computer is not sold twice.
    // `requestKey` is the request's Idempotency-Key (see closeTabAtService).
    // Not a transaction; writes nothing here.
    QCoro::Task<UnitSale> sellUnitAtService(QString unitId, QString saleId, QString requestKey);
    // Tells the service (through the outbox) that units it sold for a sale
    // that was then not recorded are back in stock. Unit id and item id.
    void putUnitsBackAtService(const QList<std::pair<QString, QString>> &units);
    // Names on the Cloud Sync card phone `unitId`, which the service
    // refused to sell here as another computer had sold it (nothing was
    // charged here): its line names that computer's sale once the pull
    // brings it (soldElsewhereLines). Commits at once.
    void nameUnitSoldElsewhere(const QString &bizId, const QString &unitId);
    // A phone sold twice (each of two computers sold it out of reach of the
    // service). Of the sales named in `saleUnits` (a sale's id and a unit one of its
    // lines holds), those whose phone is held by another sale that is not
    // voided (the one its unit names here, as the service sold it), the
    // phone not brought back from this one; and that other sale too, when
    // it is among them. Until one of the two is voided. By sale id.
    QHash<QString, DoubledSale> doubledSales(const QList<std::pair<QString, QString>> &saleUnits);
    // Back in stock (a voided sale, a unit the customer brought back); the
    // sale is cleared, the sale time kept. A unit already in stock, held
    // for repair, damaged or written off is refused with AppError; an
    // unknown unit does nothing.
    void restockUnit(const QString &unitId, const QString &itemId, const std::optional<QString> &staffId,
                     const std::optional<QString> &staffName);
    // Both book the unit's cost (else the item's) as an "Inventory Loss"
    // expense, once per unit. A unit that is not the business's stock (sold,
    // returned, swapped out, held for repair) or one already in that state
    // is refused with AppError; a damaged unit can still be written off,
    // without a second expense.
    void writeOffUnit(const QString &unitId, const QString &itemId, const std::optional<QString> &staffId,
                      const std::optional<QString> &staffName);
    void markUnitDamaged(const QString &unitId, const QString &itemId, const std::optional<QString> &staffId,
                         const std::optional<QString> &staffName);
    // Moves the unit; a sold or written-off unit is refused with AppError,
    // an unknown unit does nothing (the answer says whether it moved).
    bool transferUnit(const QString &unitId, const QString &toLocationId, const QString &note,
                      const std::optional<QString> &staffId, const std::optional<QString> &staffName);

    // --- waybills (app_database_waybills.cpp) ---

    // Newest first, at most 500.
    QList<Waybill> getWaybills(const QString &bizId);
    // A plain insert (an id already used fails), pushed in the background.
    void addWaybill(const Waybill &waybill);
    // "WB-" and the milliseconds since 1970 without their first five digits.
    static QString generateWaybillRef(const DateTime &time);
    // Goods from a supplier into the warehouse: one batch per line (new
    // products created on the way) and one waybill stored "received".
    Waybill receiveGoodsAtWarehouse(const QString &bizId, const QList<WarehouseCartLine> &lines,
                                    const QString &warehouseId, const QString &note,
                                    const std::optional<QString> &staffId, const std::optional<QString> &staffName,
                                    const QString &supplierName);
    // Takes the lines out of the warehouse and stores a waybill "in_transit"
    // to the destination. A line the warehouse cannot cover in full is
    // refused (InsufficientMaterialException naming the item) before
    // anything moves; so is a quantity below 1 (AppError). The same as
    // prepareDispatch, then recordDispatch.
    Waybill dispatchWaybillFromWarehouse(const QString &bizId, const QString &warehouseId,
                                         const QList<WarehouseDispatchLine> &lines, const QString &note,
                                         const std::optional<QString> &staffId,
                                         const std::optional<QString> &staffName, const QString &toLocationId);
    // The waybill a dispatch would store (new id, reference, each line
    // costed at the batch that leaves first), after the checks above;
    // writes nothing.
    Waybill prepareDispatch(const QString &bizId, const QString &warehouseId,
                            const QList<WarehouseDispatchLine> &lines, const QString &note,
                            const std::optional<QString> &staffId, const std::optional<QString> &staffName,
                            const QString &toLocationId);
    // Asks the service to take the prepared dispatch out of the warehouse
    // before it is recorded here, so that stock another computer sent or
    // sold meanwhile is not sent twice: true when the service took it;
    // false when it was not reached or may not hold this computer's stock
    // yet (recordDispatch then queues it). A refusal throws AppError naming
    // the item, what the warehouse holds at the service now and both
    // places. Writes nothing here.
    QCoro::Task<bool> dispatchAtService(Waybill waybill, QString requestKey);
    // Takes the prepared dispatch's lines out of the warehouse and stores
    // its waybill. `atService`: the service took it already (a line the
    // warehouse holds less of by now takes what it holds); otherwise a
    // line it cannot cover is refused as above and the dispatch is queued
    // (with `requestKey`) for the service, which refuses it whole when its
    // warehouse holds less: undoRefusedCall then cancels the waybill and
    // writes the warehouse's stock as the service holds it.
    void recordDispatch(const Waybill &waybill, bool atService = false, const QString &requestKey = {});
    // Adds the stored waybill's lines at its destination and marks it
    // received. A waybill already received, or without a destination, adds
    // nothing; one not stored here is refused with AppError, and so is a
    // cancelled one. The batches it adds are the service's too (their ids
    // go with the receipt); `atService`: the service took the receipt
    // already (receiveAtService, with the same `requestKey`), else it is
    // queued.
    void receiveWaybillAtBranch(const Waybill &waybill, const std::optional<QString> &staffId,
                                const std::optional<QString> &staffName, bool atService = false,
                                const QString &requestKey = {});
    // Asks the service to mark the waybill received before the goods are
    // added here: true when it did; false when it was not reached or does
    // not hold the waybill yet. A waybill received on another computer, or
    // cancelled (there or here), is refused with its sentence (AppError).
    // Writes nothing.
    QCoro::Task<bool> receiveAtService(Waybill waybill, std::optional<QString> staffId,
                                       std::optional<QString> staffName, QString requestKey);
    // A transfer's waybill: stored as addWaybill does and tied to the
    // transfer queued under `transferKey`, if it still waits, so that a
    // refusal of the transfer cancels it too; stored cancelled when the
    // service refused that transfer already.
    void addTransferWaybill(Waybill waybill, const QString &transferKey);

    // --- combos, dish recipes and day lines (app_database_menu.cpp) ---

    // Active and inactive, by name ignoring case.
    QList<Combo> getCombos(const QString &bizId);
    void upsertCombo(const Combo &combo);
    // What the combo form saves: those of its fields (name, price, active,
    // components) that it changed from `opened` (all of them without one)
    // over the combo as stored now, whose other fields and creation stay. A
    // combo not stored here is stored as given. Returns what was stored.
    Combo saveComboDetails(const std::optional<Combo> &opened, const Combo &edited);
    void deleteCombo(const QString &id);
    // How many of the combo the stock at the location (everywhere when
    // absent) allows; 0 for a combo without components.
    int comboAvailableQty(const Combo &combo, const std::optional<QString> &locationId);
    // Takes every component of `qty` combos out of stock (whole units,
    // rounded up), all or nothing: a shortfall raises
    // InsufficientMaterialException and takes nothing.
    void sellComboItem(const Combo &combo, int qty, const std::optional<QString> &locationId, const QString &note);
    // By finished item name ignoring case.
    QList<DishRecipe> getDishRecipes(const QString &bizId);
    std::optional<DishRecipe> getDishRecipeForItem(const QString &finishedItemId);
    void upsertDishRecipe(const DishRecipe &recipe);
    // The open lines of the business's day ("2025-03-05"), by item name.
    QList<DayLine> getDayLines(const QString &bizId, const QString &businessDate);
    // Stores the line (replacing one with its id) and pushes it.
    void openDayLine(const DayLine &line);
    // Closes the line against the stock left and the counted leftover; the
    // item's stock becomes the count when carried over, else 0. Its sold
    // quantity is what daySalesOf gives at `locationId`. A line that is
    // already closed is refused with AppError, its figures kept.
    DayLine closeDayLine(const DayLine &line, bool carriedOver, qint64 counted,
                         const std::optional<QString> &locationId = std::nullopt);
    // --- the restaurant day and table tabs (app_database_restaurant_day.cpp) ---
    // Every open line of the business, whatever its date (a day opened
    // before midnight is closed after it), by item name.
    QList<DayLine> getOpenDayLines(const QString &bizId);
    // What the business's sales (voided ones left out) took of the line's
    // item since the line opened, at `locationId` (none: every location):
    // the quantity of their lines for the item and what those lines took:
    // what they came to at the prices they sold at, less each line's share
    // of its sale's discount. Combos and services are lines of their own.
    DayLineSales daySalesOf(const DayLine &line, const std::optional<QString> &locationId);
    // One item of an opening: its line and its stock of `line.openedQty`
    // (with the unit cost when given), in one transaction.
    void openDayItem(const DayLine &line, const std::optional<double> &unitCost);
    // What the service answered a table tab's close told to it at once.
    enum class TabClose {
        Closed,        // the service took it: the tab is closed with this sale
        ClosedAlready, // the service holds the tab closed (checked out elsewhere)
        Refused,       // refused for another reason (logged with the service's reason)
        NotReached,    // no answer (offline, service down, session expired)
    };
    // Closes the tab at the service for `saleId` before the sale is
    // recorded, so that a table checked out on another computer is not
    // charged twice. `requestKey` is the request's Idempotency-Key: the same
    // key given to queueTabClose after NotReached lets the outbox's send
    // count as this one when the service did take it. Not a transaction;
    // writes nothing here.
    QCoro::Task<TabClose> closeTabAtService(QString tabId, QString saleId, QString requestKey);
    // Queues the close of a table tab paid by `saleId` in the outbox (the
    // caller's transaction, e.g. the sale's), sent until the service takes it.
    // `tableNumber` names it to the user should the service refuse it (a
    // possible double sale); `requestKey`, when given, is the key an earlier
    // attempt of the same close was sent with.
    void queueTabClose(const QString &tabId, const QString &saleId, const QString &tableNumber = {},
                       const QString &requestKey = {});
    // The tabs whose close still waits in the outbox (one the service
    // refused waits no more).
    QStringList tabsAwaitingClose();

    // --- production runs (app_database_production.cpp) ---

    // Newest first, voided and pending runs included.
    QList<ProductionBatch> getProductionBatches(const QString &bizId, int limit = 50000);
    // Every run created from `from` to `to` (both included), newest first.
    QList<ProductionBatch> getProductionBatches(const QString &bizId, const DateTime &from, const DateTime &to);
    // Every run still waiting for its output (not voided), newest first, however old.
    QList<ProductionBatch> getPendingProductionBatches(const QString &bizId);
    // Starts a run: every material is checked at the location, then taken
    // (whole units, rounded up), all or nothing (InsufficientMaterialException
    // on a shortfall). With `qtyProduced` the output is stocked at once;
    // without, the run waits for completeProductionBatch.
    ProductionBatch produceBatch(const InventoryItem &finishedItem, const std::optional<QString> &locationId,
                                 const QList<std::pair<InventoryItem, double>> &materials, const QString &note,
                                 const std::optional<QString> &staffId, double otherCost,
                                 const std::optional<QString> &staffName,
                                 const std::optional<int> &qtyProduced = std::nullopt);
    // Records the output of a pending run as a new batch at the location.
    struct ProductionOutput
    {
        std::optional<double> costPerUnit;
        std::optional<DateTime> expiryDate;
        std::optional<QString> locationId;
        DateTime manufactureDate;
        std::optional<double> otherCost;
        int qtyProduced = 0;
        std::optional<double> sellingPrice;
    };
    // How a one-time act on a run reached the service before it is stored
    // here (recordProductionOutput, deleteProductionRun).
    enum class RunAsked {
        Not,        // not asked: a run the service holds is told through the outbox
        Taken,      // the service carried it out: nothing more is sent
        NotReached, // no answer: the outbox sends it with the key the attempt went with
    };
    ProductionBatch completeProductionBatch(const QString &runId, const ProductionOutput &output,
                                            RunAsked asked = RunAsked::Not, const QString &requestKey = {});
    // Records a run's output as completeProductionBatch does, asked of the
    // service first when it holds the run: a run whose output it already
    // holds, or that it no longer has (deleted elsewhere: removed here too),
    // is refused with a sentence (AppError) and nothing is added. Unreached,
    // the output is stored and its call waits in the outbox; a refusal that
    // comes later takes the output back out of stock here
    // (settleRefusedRunOutput) and is named on the sync card.
    QCoro::Task<ProductionBatch> recordProductionOutput(QString runId, ProductionOutput output);
    // What the outbox does with a run's output the service refused: the
    // output leaves stock here; a run the service no longer has (`gone`) is
    // removed, any other waits for the service's copy, which the outbox
    // reads at once (readRunFromServiceNow; else the next pull brings it).
    void settleRefusedRunOutput(const QString &runId, bool gone);
    // Takes the output back out of stock and returns the materials (to the
    // default location); refused while the item's stock everywhere is below
    // the output. The output leaves the batch it made (what that batch
    // still holds), the rest first expiry first from any location.
    void voidProductionBatch(const QString &runId, const QString &actorId, const QString &actorName);
    // Removes a run still waiting for its output and returns its materials.
    void deletePendingProductionBatch(const QString &runId, RunAsked asked = RunAsked::Not,
                                      const QString &requestKey = {});
    // The same, asked of the service first when it holds the run: a run
    // whose output it holds is not deleted (AppError with the sentence); one
    // it no longer has is removed here without putting its materials back
    // (the computer that deleted it put them back).
    QCoro::Task<void> deleteProductionRun(QString runId);

private:
    // Stock internals (same files as above).
    // Lowers the item's batches first expiry first by up to `qty`. The
    // lowered rows keep their mark: the caller tells the service what it
    // took as a call of its own, never by sending the batches' new figures.
    QList<FefoTake> takeFefo(const QString &itemId, int qty, const std::optional<QString> &locationId);
    // Takes up to `qty` out of that one batch (nothing when it is gone or
    // empty) and returns what it took; the item's figures follow. The
    // service is told the batch's new quantity, once it holds the batch
    // (the call waits for the batch's first push, which carries what the
    // batch received).
    int takeFromBatch(const QString &batchId, int qty);
    // What a refused move, dispatch or receipt did here, undone
    // (undoRefusedCall), but for its stock's figures; the items whose
    // figures it changed.
    QStringList undoRefusedTransfer(const QJsonObject &row);
    QStringList undoRefusedDispatch(const QJsonObject &row);
    QStringList undoRefusedReceipt(const QJsonObject &row);
    // Removes batch `batchId`, made here by an act the service refused (it
    // never held it); its item joins `items`.
    void dropBatchNeverHeld(const QString &batchId, QStringList &items);
    // Writes the items of `stock` as the pull writes them, in the caller's
    // transaction; a pull going keeps every row of them as written
    // (app_database_fresh_reads.cpp).
    void writeStockAtService(const StockAtService &stock);
    // Restores qty = the sum of the item's batches and cost_price = their
    // quantity-weighted cost (kept when no batch holding stock has a cost).
    // Only a changed cost marks the item for its push: the service adds up
    // its own batches, so the quantity is never sent as a number.
    void recomputeItemQty(const QString &itemId);
    // qty = the item's units in stock.
    void recomputeSerializedItemQty(const QString &itemId);
    std::optional<QString> bizIdForItem(const QString &itemId);
    std::optional<QString> defaultLocationId(const QString &bizId);
    void addUnitEvent(const QString &unitId, const QString &kind, const std::optional<QString> &staffId,
                      const std::optional<QString> &staffName, const std::optional<QString> &fromLocationId = {},
                      const std::optional<QString> &toLocationId = {}, const QString &note = QString());
    // Books lost stock as an "Inventory Loss" expense at the location and,
    // when an actor is given, audits it ("<description> (cost 400.00)").
    void bookInventoryLoss(const QString &bizId, const std::optional<QString> &locationId, const QString &description,
                           double cost, const std::optional<QString> &actorId, const std::optional<QString> &actorName,
                           const QString &entityType, const QString &entityName);
    void bookUnitLossExpense(const DeviceUnit &unit, const QString &label, const std::optional<QString> &actorId,
                             const std::optional<QString> &actorName);
    // Writes off or marks damaged, after refusing what makes no sense.
    void retireUnit(const QString &unitId, const QString &itemId, DeviceUnitStatus status,
                    const std::optional<QString> &staffId, const std::optional<QString> &staffName);

public:

    // ---------------------------------------------------------------------
    // Sales, proformas and services (app_database_sales.cpp), returns and
    // refunds (app_database_returns.cpp), employees, payslips and students
    // (app_database_payroll.cpp)
    // ---------------------------------------------------------------------
    // Each write is one transaction with its bookings and audit entries; the
    // service is told after the commit. Errors the user should see are
    // AppError.

    // --- sales (app_database_sales.cpp) ---

    // Sales that are not voided, created from `from` to `to` (both
    // included), newest first.
    QList<Sale> getSales(const QString &bizId, const DateTime &from, const DateTime &to);
    // One page of the sales that are not voided, newest first.
    QList<Sale> getSalesPage(const QString &bizId, int limit, int offset = 0);
    // The sales of one customer that are not voided, newest first.
    QList<Sale> getCustomerSales(const QString &bizId, const QString &customerId);
    // getSales for the interface thread: read on a read-only connection of
    // its own on a worker thread, so a period of thousands of sales never
    // holds the screen. Fails with the read's error.
    QCoro::Task<QList<Sale>> getSalesOffThread(QString bizId, DateTime from, DateTime to);
    // The sales getSales(bizId, from, to) reads, handed on one at a time in
    // its order, so a year's sales are never held together.
    void eachSale(const QString &bizId, const DateTime &from, const DateTime &to,
                  const std::function<void(const Sale &)> &each);
    // The figures of the sales getSales(bizId, from, to) reads, in its order,
    // of those whose time `in` holds (period_figures.h; app_database_period_figures.cpp).
    void eachSaleFigures(const QString &bizId, const DateTime &from, const DateTime &to, const PeriodBounds &in,
                         const std::function<void(const SaleFigures &)> &each);
    // The same for the income, expenses (as getIncome/getExpenses) or agent
    // transactions (as getPOSTransactions, voided ones included).
    void eachMoneyFigure(MoneyTable table, const QString &bizId, const DateTime &from, const DateTime &to,
                         const PeriodBounds &in, const std::function<void(const MoneyFigure &)> &each);
    // The refunds of the returns made in the period that came off what the
    // customer still owed instead of being paid back, as "Customer Refunds"
    // figures at their sale's location: what a return made here refunded
    // beyond the expense it booked, for a sale that still stands. Nothing
    // for a return from elsewhere (its refund was booked whole).
    void eachRefundOffDebt(const QString &bizId, const DateTime &from, const DateTime &to, const PeriodBounds &in,
                           const std::function<void(const MoneyFigure &)> &each);
    // The newest sales that are not voided and that `keep` accepts, at most
    // `limit`, read page by page on a worker thread (as getSalesOffThread);
    // `keep` runs there and must only look at the sale.
    QCoro::Task<QList<Sale>> findSalesOffThread(QString bizId, std::function<bool(const Sale &)> keep, int limit);
    // What the home dashboard and the analytics screen compute from, in one
    // read transaction (app_database_dashboard.cpp): the sales, income,
    // expenses, agent transactions and returns of the request's windows, when
    // line names and customers last sold, and with `rankings` the best
    // sellers, top customers and weekday takings over all time, all worked
    // out by the database. The ...OffThread form reads on a read-only
    // connection of its own on a worker thread (fails with the read's error).
    DashboardRecords getDashboardRecords(const DashboardRequest &request);
    QCoro::Task<DashboardRecords> getDashboardRecordsOffThread(DashboardRequest request);
    // Stores the sale row only (a plain insert: an id already used fails)
    // and pushes it. Income, stock, units and credit are the checkout's.
    void addSale(const Sale &sale);
    // Records the sale row, its income, stock, units, combos and credit in
    // one transaction: a failing step (a unit not in stock, a combo short of
    // a component, a database error) leaves none of it, and a crash leaves
    // the whole sale or nothing. The service hears of each part after the
    // commit, as from the single operations.
    void recordSale(const SaleRecording &recording);
    // Undoes the sale with everything it caused, all at once: the sale is
    // voided, its income voided, its credit part taken off the customer,
    // every line's stock given back (units back in stock, a combo's
    // components, a batch for a plain item line or for a serial written
    // down at the till for an item stocked by batch) and the void audited.
    // What the sale's returns took back stays theirs: the credit their
    // refunds took off is not taken again, and their refund expenses are
    // voided with the sale. An unknown or already voided sale does nothing;
    // a sale whose id cannot be linked to its income (not of the UUID form)
    // is refused with AppError before anything is written.
    void voidSale(const QString &saleId, const QString &actorId, const QString &actorName);

    // --- proforma invoices (app_database_sales.cpp) ---

    // Newest first, converted ones included.
    QList<ProformaInvoice> getProformas(const QString &bizId, int limit = 200);
    // Adds or replaces (by id) and pushes it.
    void addProforma(const ProformaInvoice &proforma);
    // The form's edit of a stored quotation: the fields it changed from
    // `opened` go over the quotation as stored now (its lines by
    // linesSavedOverBy, so a line another computer added stays), and the
    // service is told only those. Its converted state is never the form's:
    // a quotation already converted is refused (AppError), so an edit never
    // makes it active again. Returns what was stored.
    ProformaInvoice saveProformaEdit(const ProformaInvoice &opened, const ProformaInvoice &edited);
    // Whether the service holds the quotation (it reached it, or came from
    // it): its conversion is then asked of the service, one computer's only.
    bool proformaHeldByService(const QString &proformaId);
    // What the service answered a quotation's conversion asked at once.
    enum class ProformaConversionAnswer {
        Converted,        // the service took it: converted into this sale
        ConvertedAlready, // the service holds it converted into another sale
        Refused,          // refused for another reason (logged with the service's reason)
        NotReached,       // no answer (offline, service down, session expired)
    };
    // Asks the service to convert the quotation into `saleId` before the
    // sale is recorded. `requestKey` is the request's Idempotency-Key, given
    // again to markProformaConverted after NotReached. Writes nothing.
    QCoro::Task<ProformaConversionAnswer> convertProformaAtService(QString proformaId, QString saleId,
                                                                   QString proformaRef, QString requestKey);
    // Records the sale the quotation became (a later call records the newer
    // sale). A quotation the service holds is told so by a call in the
    // outbox (sent with `requestKey` when given), unless `takenByService`
    // (convertProformaAtService answered Converted); one it does not hold
    // yet is pushed whole. An unknown id does nothing.
    void markProformaConverted(const QString &proformaId, const QString &saleId, const QString &requestKey = {},
                               bool takenByService = false);

    // --- one-time acts asked of the service first (app_database_intents.cpp) ---

    // A one-time act asked of the service before it is stored here (a
    // phone's sale, a table's tab closed at checkout, an exchange's
    // replacement phone, a proforma's conversion, a run's output or delete, a
    // batch's move, an invoice's payment, a warehouse's dispatch, a
    // waybill's receipt) keeps its intent in a committed row first: what it
    // records here and the keys it is asked with. What stores the act
    // (recordSale, markProformaConverted, completeProductionBatch,
    // deletePendingProductionBatch, transferBatch, receiveCustomerPayment,
    // recordDispatch, receiveWaybillAtBranch) removes the intent in
    // its own transaction; an act given up removes it by dropIntent. Until
    // then the caller holds it, and settleIntents leaves it alone.
    // Keeps the intent of a sale whose phones from stock are asked first:
    // `recording` as it will be stored, its unitsAsked.keys holding each
    // unit's key. Commits at once: call it outside any transaction.
    void keepSaleIntent(const SaleRecording &recording);
    // The same of a quotation's conversion into `recording`'s sale, asked
    // with `requestKey`; `newCustomer` is made with it.
    void keepConversionIntent(const QString &proformaId, const QString &proformaRef, const QString &requestKey,
                              const SaleRecording &recording, const std::optional<Customer> &newCustomer);
    // Removes the intent about `targetId` (a sale id, a quotation id, a run
    // id): the act was stored or given up. Inside the caller's transaction.
    void dropIntent(const QString &targetId);
    // Gives up the act about `targetId` whose ask went unanswered (offline,
    // the service down, an answer that never came) and whose recording here
    // as an offline act then failed: the intent this program kept for it is
    // removed in a transaction of its own, so no settling asks the service
    // for it again. Should the service have taken it (its answer lost), the
    // pull brings its record. An intent left by an earlier program is kept.
    // Call it outside any transaction; never throws (a failure is logged),
    // so the caller's own error is the one told.
    void giveUpUnansweredAct(const QString &targetId) noexcept;
    // Whether the intent `intentId` is still open: its caller, or another
    // settling, may have stored its act meanwhile.
    bool intentOpen(const QString &intentId);
    // The intents no caller holds (left by a program that ended before the
    // answer came) are settled, oldest first: each is asked again with its
    // own keys (the service answers a repeated key as it did the first
    // time) and, taken, recorded here as its screen would have; one the
    // service refuses is dropped, and one that can no longer be recorded
    // here is undone at the service where it can be and named on the Cloud
    // Sync card. Unreached, an intent stays for the next settling. Run at
    // the start of every retry run and before any act is asked again; a
    // second settling waits for the one going. Never throws.
    QCoro::Task<void> settleIntents();
    // Refuses a new act on `recordId` (the invoice of a payment, the batch
    // of a move, the warehouse a dispatch leaves, the waybill of a receipt)
    // while an act of `kind` on it that a program left asked as it ended is
    // still open: the settling could not reach the service, which may have
    // taken it, so the new one, recorded here offline, could be taken there
    // as well (paid, moved or received twice). Throws AppError with the
    // kind's sentence; acts on other records are left alone. Call it after
    // settleIntents.
    void refuseOverUnsettledAct(const QString &kind, const QString &recordId);
    // Names on the Cloud Sync card, among the refused changes, an act that
    // could not be settled, in `line`'s words. Inside the caller's
    // transaction.
    void nameUnsettledAct(const QString &bizId, const QString &line);
    // Names an act a settling completed (asked as the program ended, taken
    // by the service and recorded here at the next start), in `line`'s
    // words ("Transfer of 4 Rice from Main Shop to Lekki, asked as Tovra
    // closed, was completed when it opened again."): kept among the
    // business's notifications, listed on the Cloud Sync card, and told once
    // by the window (takeActsToAnnounce). Inside the transaction that
    // records the act.
    void nameActCompletedAtStart(const QString &bizId, const QString &line);
    // The acts named so, of the last week, newest first.
    QStringList actsCompletedAtStart(const QString &bizId);
    // The acts this program named so and has not told yet; told once.
    QStringList takeActsToAnnounce();
    // The title their notifications carry.
    static QString completedAtStartTitle();

    // --- services (app_database_sales.cpp) ---

    // Active and inactive, by name.
    QList<Service> getServices(const QString &bizId);
    // Replaces the whole row (pending again) and pushes it.
    void upsertService(const Service &service);
    // The stored service switched on or off, pushed; nothing for one not
    // stored here.
    void setServiceActive(const QString &serviceId, bool active);
    // Which of a service's fields a form shows and so saves.
    enum class ServiceForm {
        service, // name, emoji, category, price and the active switch
        potDish, // name, category (the unit) and price
    };
    // What a form saves: those of the fields it shows that it changed from
    // `opened` (all of them without one) over the service as stored now, so
    // a cost, a colour, a price or a removal written meanwhile (here or by a
    // pull) and left alone in the form stays. A service not stored here is
    // stored as given. Returns what was stored.
    Service saveServiceDetails(const std::optional<Service> &opened, const Service &edited, ServiceForm form);

    // --- returns and refunds (app_database_returns.cpp) ---

    // Newest first, at most `limit`.
    QList<ProductReturn> getProductReturns(const QString &bizId, int limit = 100);
    // Returns of units of the business's items, newest first, at most `limit`.
    QList<DeviceReturn> getDeviceReturns(const QString &bizId, int limit = 100);
    // Every return created from `from` to `to` (both included), newest first.
    QList<ProductReturn> getProductReturns(const QString &bizId, const DateTime &from, const DateTime &to);
    QList<DeviceReturn> getDeviceReturns(const QString &bizId, const DateTime &from, const DateTime &to);
    // What was already brought back (returned or exchanged) from that line.
    int getReturnedQtyForSaleItem(const QString &saleId, int lineIndex);
    // A sold unit brought back: "refund", "swap", "repair_hold" or
    // "exchange". Stores the return, moves the unit (and a swap's
    // replacement), books a refund and audits it, all at once. A unit that
    // is not sold to a customer (never sold, already returned or swapped
    // out), a replacement that is not in stock, an unknown kind or a refund
    // beyond what the sale's refunds left of its total is refused with
    // AppError before anything is written. An exchange's refundAmount is the
    // excess trade-in value paid back: kept on the return and booked as its
    // refund, it counts among the sale's refunds as a refund does.
    struct DeviceReturnRequest
    {
        QString kind;
        QString itemId;
        std::optional<QString> saleId;
        QString unitId;
        QString reason;
        std::optional<QString> staffId;
        std::optional<QString> staffName;
        double refundAmount = 0;
        QString note;
        std::optional<QString> replacementUnitId;
        std::optional<QString> replacementItemId;
        std::optional<QString> exchangeSaleId;
    };
    // Returns what the refund took off the customer's debt instead of paying
    // it back (0 when all of it is money handed back).
    double processReturn(const DeviceReturnRequest &request);
    // Goods sold by quantity brought back ("return" or "exchange"): stores
    // the return, restocks them when asked, books a refund and audits it,
    // all at once. A quantity below 1, more than is left of the sale's
    // line, or a refund beyond what the sale's refunds left of its total is
    // refused with AppError. An exchange's refundAmount is its excess
    // trade-in value paid back, as for a unit.
    struct ProductReturnRequest
    {
        QString bizId;
        QString itemId;
        QString itemName;
        std::optional<QString> saleId;
        std::optional<int> lineIndex;
        int qty = 0;
        QString reason;
        bool restocked = false;
        std::optional<QString> staffId;
        std::optional<QString> staffName;
        QString kind = QStringLiteral("return");
        double refundAmount = 0;
        QString note;
        std::optional<QString> exchangeSaleId;
    };
    // Returns what the refund took off the customer's debt, as processReturn.
    double recordProductReturn(const ProductReturnRequest &request);
    // Keeps the intent of an exchange whose replacement phone is asked of the
    // service first (see keepSaleIntent): the replacement's sale and the
    // trade-in's return (a unit's or goods'), recorded together.
    void keepExchangeIntent(const SaleRecording &recording, const std::optional<DeviceReturnRequest> &unitReturn,
                            const std::optional<ProductReturnRequest> &goodsReturn);
    // A refund: for a sale whose customer still owes on it, what is owed
    // goes down first (by no more than is still owed on the sale); only the
    // rest is money paid back, booked as a "Customer Refunds" expense at the
    // sale's location. Nothing for an amount of 0 or less.
    void applyRefundEffects(const QString &bizId, const QString &itemName, const std::optional<QString> &saleId,
                            const QString &reason, double amount);

    // --- employees, payslips and students (app_database_payroll.cpp) ---

    // By name.
    QList<Employee> getEmployees(const QString &bizId);
    // Replaces the whole row (pending again) and pushes it.
    void upsertEmployee(const Employee &employee);
    // What the employee form saves: those of its fields it changed from
    // `opened` (all of them without one) over the stored employee, whose
    // other fields, login link (once it has one) and last paid time stay as
    // stored, so a form opened before a login was granted or a payslip
    // confirmed puts neither back. A new employee is stored as given.
    // Returns what was stored.
    Employee saveEmployeeDetails(const std::optional<Employee> &opened, const Employee &edited);
    // Newest first.
    QList<Payslip> getPayslips(const QString &bizId);
    // Works out the pay from the employee's last paid time (or joining date)
    // to now, stores the payslip unpaid and pushes it. The employee is read
    // afresh from the store (the given one stands in when none is stored) and
    // is not changed. While a payslip of the same employee and period waits
    // unpaid, another is refused with AppError.
    Payslip generatePayslip(const Employee &employee, const QString &bizId);
    // Makes the payslips of a payroll run, one employee after the other in
    // the order given, in one transaction. An employee whose payslip cannot
    // be made is passed over and named in failedNames; the others go on.
    QList<Payslip> runPayroll(const QList<Employee> &employees, const QString &bizId, QStringList &failedNames);
    // The money was sent: the payslip becomes paid, the net pay is booked as
    // a "Payroll" expense and the employee's next period starts at the
    // payslip's end (never earlier than a later payment already recorded),
    // all at once. The employee is read afresh from the store, the given one
    // standing in when none is stored. A payslip that is already paid, or not
    // on record, is refused with AppError.
    void confirmPayslipPaid(const Payslip &payslip, const Employee &employee);
    // Confirms the payslips of a run in the order given, all or none. One
    // already paid meanwhile is passed over (no second expense). Returns how
    // many were paid now.
    int confirmPayslipsPaid(const QList<Payslip> &payslips);
    // By name.
    QList<Student> getStudents(const QString &bizId);
    // Replaces the whole row (pending again) and pushes it.
    void upsertStudent(const Student &student);
    // What the student form saves: those of its fields it changed from
    // `opened` (all of them without one) over the stored student, whose
    // other fields, payments and attendance stay as stored, so a fee or a
    // day present recorded (or pulled) while the form was open stays. A new
    // student is stored as given. Returns what was stored.
    Student saveStudentDetails(const std::optional<Student> &opened, const Student &edited);
    // The stored student marked present on `when`'s day. False (nothing
    // written) when they already are; an unknown student is refused with
    // AppError.
    bool markStudentPresent(const QString &studentId, const DateTime &when);
    // Removes the student here and, in the background, at the service.
    void deleteStudent(const QString &id);
    // A fee paid: one more payment (income.amount at income.date) on the
    // stored student and its income, at once. The income's id names the
    // payment: when that income is already on record nothing is written
    // and false comes back, so a retried payment counts once. An unknown
    // student is refused with AppError. What a student has paid is the fee
    // income booked for them: a payment whose income is voided is left out
    // of the students read here, and a fee booked here stays in them even
    // when a list from elsewhere lacks it. The push of a fee or a day
    // present adds it to the student the service holds (student_push.h).
    bool recordStudentFee(const QString &studentId, const IncomeRecord &income);
    // The service no longer has the student whose change this computer
    // pushed (removed on another computer): the student goes here too, and
    // each fee taken here that the service's student never held is kept
    // with the refused calls (refusedCallLines), naming the amount, the
    // student and what to do with the money, until the user dismisses it.
    // Its income stays (the money was taken).
    void settleRemovedStudent(const QString &studentId);
    // Each fee booked here (not voided) and each day present marked here
    // that a student held as the service holds it (synced, as the last
    // pull wrote it) lacks: two computers that pushed the same student in
    // the same instant each read it before the other wrote, so the later
    // list dropped the earlier one's entry. The student is written with
    // them added and its lists pushed again (merged with the service's by
    // the payment's id and the date). True when one was sent again.
    bool sendStudentEntriesAgain(const QString &bizId);

private:
    // Writes `changed` (the stored student with a list changed) and pushes
    // it: to a student the service holds, the changed fields alone.
    void saveStudentLists(const Student &stored, const Student &changed);
    std::optional<Sale> getSaleById(const QString &saleId);
    // The cost of the sale's line that sold the unit, if any.
    std::optional<double> saleItemCostForUnit(const std::optional<QString> &saleId, const QString &unitId);
    // Gives back the stock one line of a voided sale took.
    void restoreSaleLineStock(const Sale &sale, const SaleItem &line, const QString &actorId,
                              const QString &actorName);
    // What the sale's returns refunded, but the return `exceptReturnId`.
    double refundedOnSale(const QString &saleId, const QString &exceptReturnId = QString());
    // What the sale's customer still owes on it now: its open invoice's
    // balance (else the sale's credit less what the refunds, but the return
    // `exceptReturnId`, took back), never more than the customer owes in all.
    double stillOwedOnSale(const Sale &sale, const QString &exceptReturnId = QString());
    // applyRefundEffects for the return `returnId` (empty: money paid back
    // without a return): the debt goes down first, and the expense of what
    // is paid back takes the id linked to the return. Returns what came off
    // the debt.
    double bookRefund(const QString &returnId, const QString &bizId, const QString &itemName,
                    const std::optional<QString> &saleId, const QString &reason, double amount);

public:

    // ---------------------------------------------------------------------
    // Sync bookkeeping (app_database_sync.cpp)
    // ---------------------------------------------------------------------

    // The tables whose rows carry a `synced` push state.
    static const QStringList &syncedTables();

    // The success step of every push: sets `synced` = 1 on the row `id` of
    // `table` and records the time in the device setting "last_sync_at"
    // (also when no row matched). `table` must be one of syncedTables();
    // any other name is refused with std::invalid_argument.
    // Both writes are one transaction (nested in the caller's, if any): a
    // failure leaves neither.
    void markSynced(const QString &table, const QString &id);
    // The same for many rows of one table at once, with one write of
    // "last_sync_at". An empty list writes nothing (after the name check).
    void markSynced(const QString &table, const QStringList &ids);
    // The open transaction records an act the service has taken (asked
    // first, or settled at a start) or undoes here one it refused: a pull
    // going, whose lists may have been read before that act or refusal,
    // keeps every row the outermost transaction writes as it is here (the
    // next pull brings the service's copy). Inside the caller's
    // transaction; outside one it does nothing.
    void keepFromPullGoing();

    // Rows of the business still waiting to be pushed, over the tables the
    // retry queue reads, plus the calls waiting in the outbox (those kept
    // before the business was stored, without a business, included).
    // Batches and device units count through their item, customer payments
    // and credits through their customer. Calls the service refused are
    // settled and not counted.
    int getPendingSyncCount(const QString &bizId);

    // The calls of the business the service refused for good (a 4xx), in
    // their order, each as the user reads it: a sentence naming the record
    // and what to do (background::refusedRowLine). They are sent no more
    // and hold nothing back; they stay until dismissRefusedCalls.
    QStringList refusedCallLines(const QString &bizId);
    // Of those, the table tab closes the service refused because the table
    // was already checked out, and the unit sales it refused because it held
    // the unit sold: each a sentence naming the sale recorded here (its
    // reference, the table or the phone) as a possible double sale.
    QStringList possibleDoubleSaleLines(const QString &bizId);
    // Of those, the customer payments the service refused (more than was
    // still owed there): each its sentence, with the amount and what to do.
    QStringList refusedPaymentLines(const QString &bizId);
    // Of those, the batch transfers, warehouse dispatches and waybill
    // receipts the service refused, undone here: each its sentence, with
    // the goods, both places and the waybill cancelled with it.
    QStringList refusedTransferLines(const QString &bizId);
    // Of those, the takes of stock (a sale's deduction, a loss) the service
    // refused: each its sentence, with what it was for, the item and the
    // quantity, asking for the stock to be counted.
    QStringList refusedStockLines(const QString &bizId);
    // Of those, the phones the service would not sell here as another
    // computer had sold them (nameUnitSoldElsewhere): each its sentence,
    // naming that sale once it is here.
    QStringList soldElsewhereLines(const QString &bizId);
    // Forgets the refused calls of the business; the number forgotten.
    int dismissRefusedCalls(const QString &bizId);

    // Pushes every pending row of the business again, one at a time, kind
    // after kind, each with the map and the server operation of its first
    // push, then sends the outbox until the service has taken each call.
    // A row that cannot be read or pushed, and a call that fails, gives one
    // failure line and the run goes on. Returns at once, skipped, while
    // another run is going or the sync is paused; stops before reading any
    // row when the cloud session is beyond repair.
    QCoro::Task<SyncResult> retryPendingSync(QString bizId);

    // ---------------------------------------------------------------------
    // Pull of recent changes (app_database_pull.cpp)
    // ---------------------------------------------------------------------

    struct PullResult
    {
        bool ran = false;          // false: another pull was going, or the sync is paused
        bool complete = false;     // every list it read was stored, and "last_pull_at" moved on
        QStringList changedTables; // the tables a row was written to, sorted
        // Objects of the service's lists that were not stored, each as its
        // kind, its id and why ("sales s9: Cannot read \"total\": ..."); the
        // rest of their lists was.
        QStringList failures;
        // The lists whose removals reach here that held an object this pull
        // could not read ("suppliers"): which row it stood for is unknown,
        // so nothing of them was removed and the pull is not complete. The
        // other lists were stored all the same.
        QStringList incompleteLists;
    };
    // Brings what other computers of the business recorded into this file:
    // the service's lists (service_lists.h) fetched one after another, the
    // busy ones as changes since the last complete pull, the others whole
    // (those that grow all year every few pulls), each written in a
    // transaction of its own. A row still waiting for its push keeps its
    // local values; rows the file already holds unchanged are not written;
    // a synced row of a list whose removals reach here goes when two whole
    // reads of the list in a row no longer name it (and none when the list
    // held an object that could not be read). A failing step ends the pull quietly
    // (earlier steps stay written; "last_pull_at" moves on only once every
    // list read since it is stored); only opening the file and reading the
    // setting throw.
    QCoro::Task<PullResult> pullRecentChanges(QString bizId);

private:
    // Merges the service's staff list into `users` (also the restore's):
    // known accounts take the service's business, name, phone, role, active
    // flag, location, position and permissions and keep their PIN; new ones
    // get an empty PIN. Accounts the list does not name stay as they are.
    // Returns the number of accounts written.
    int upsertStaffFromRemote(const QList<QJsonObject> &staff);

public:
    // ---------------------------------------------------------------------
    // Restore (app_database_restore.cpp)
    // ---------------------------------------------------------------------

    // Rebuilds this computer's data from the service: empties the local
    // tables (wipeAll), stores `business` and `user` (the account signed in,
    // with the PIN as typed, kept only as its hash) and signs that user in,
    // then reads the business's lists one after another. Each list is a
    // step of its own: a list that fails to arrive leaves nothing of it and
    // the next list still runs; an object of a list that cannot be stored
    // (a value missing or of a kind the app cannot read) is left out and
    // logged with its kind and id, and the rest of its list is stored.
    // Returns the kinds of records not fully restored ("sales", "stock"),
    // in the order read; empty when everything came.
    //
    // Before anything is emptied the background sync is held back (no retry
    // run, no pull, no push or call in flight) and what waits to be sent is
    // tried once. Records of this business that still have not reached the
    // service stop the restore with an AppError that says how many, unless
    // `discardPending` is set (the caller asked the user first). A second
    // restore while one runs fails at once with an AppError.
    //
    // A failure before the lists are read (opening the file, the wipe,
    // storing the business, the user or the session) ends the restore with
    // that error and leaves the file as it was. The arguments are copied: a
    // caller that stops waiting (a time limit) may go away, the restore runs
    // on to its end.
    //
    // `afterServerReset`: the service has just emptied the business's
    // records (a reset), so nothing waiting is sent first (it would come
    // back there) and what waits is dropped with the rest.
    //
    // A restore records that it has begun (committed before the wipe) and
    // forgets it when its last list has run, so a restore that the process
    // did not live to finish is found at the next start.
    QCoro::Task<QStringList> restoreFromCloud(Business business, AppUser user, bool discardPending = false,
                                              bool afterServerReset = false);
    // The business a restore that began and never reached its end was
    // restoring; none when there is no such restore.
    std::optional<QString> unfinishedRestoreBizId();
    // Runs that restore again from its start, with the business, account
    // and kind of restore it recorded, under the rules of restoreFromCloud
    // (`discardPending` as there); answers the kinds not fully restored.
    // Does nothing when there is none.
    QCoro::Task<QStringList> finishUnfinishedRestore(bool discardPending);

public:
    // ---------------------------------------------------------------------
    // Sign-in (app_database_signin.cpp)
    // ---------------------------------------------------------------------

    // verifyUserPin for the interface thread: the stored hash is read here
    // and recomputed on a thread of its own, so the screen stays live. An
    // older plain PIN goes through verifyUserPin itself (a text comparison,
    // then its hash replaces it).
    QCoro::Task<bool> verifyUserPinOffThread(QString id, QString pin);

private:
    // Empties every table a restore refills (and the outbox), in one
    // transaction; positions keep their rows, and restaurant day lines,
    // customer credits, customer payments and waybills keep those the
    // service has received (none after a reset of the service's copy).
    void wipeAll(bool afterServerReset);
    // The first part of a restore, in one transaction.
    void storeRestoredAccount(const Business &business, const AppUser &user, const QString &pinHash,
                              bool afterServerReset);
    // restoreFromCloud with the account's PIN already in its stored form.
    QCoro::Task<QStringList> restoreWithPinHash(Business business, AppUser user, QString pinHash,
                                                bool discardPending, bool afterServerReset);

public:
    // ---------------------------------------------------------------------
    // Lists read again before acting on them (app_database_fresh_reads.cpp)
    // ---------------------------------------------------------------------

    // Lists another computer may have moved on since this one last read
    // them: a day line closed there, an employee paid there, an ingredient
    // added to a recipe there.
    enum class FreshList { DayLines, Employees, Payslips, Combos, DishRecipes, Proformas, Waybills };
    // Reads `lists` from the service now and writes here what changed, as
    // the pull writes it: a row still waiting for its push, or changed by a
    // call still in the outbox, keeps its local values. The pages are read,
    // mapped and compared off the interface thread; only the rows that
    // differ are written here, each list in one transaction. False when a
    // list could not be read (the service is out of reach, or a restore
    // holds the sync back): the caller then acts on the copy it has. An
    // operation that must not act on a copy the service has moved past
    // (closing a day line, paying an employee) calls this first.
    QCoro::Task<bool> readFromServiceNow(QString bizId, QList<FreshList> lists);
    // Invoice `invoiceId` read from the service now and written here as the
    // pull writes it (kept when it waits for a push of its own), so that a
    // payment is held against what the service still has owing on it. False
    // when it could not be read (out of reach, not at the service yet, the
    // sync held back): the caller then acts on its own copy.
    QCoro::Task<bool> readInvoiceFromServiceNow(QString bizId, QString invoiceId);
    // Stock item `itemId` with its batches read from the service now and
    // written here as the pull writes them (a batch waiting for its push,
    // or changed by a call still in the outbox, keeps its local figure), so
    // that a batch's save sees what was sold from it on another computer.
    // False when it could not be read: the caller then acts on its own copy.
    QCoro::Task<bool> readItemFromServiceNow(QString bizId, QString itemId);
    // Production run `runId` and its finished item with the item's batches,
    // read from the service now and written here as the pull writes them:
    // a run whose output the service refused from this computer shows the
    // output recorded elsewhere, and its item the batch that output made.
    // False when they could not be read (the next pull brings them).
    QCoro::Task<bool> readRunFromServiceNow(QString bizId, QString runId);
    // What reading one student from the service found.
    enum class StudentAtService { Read, Removed, NotRead };
    // Student `studentId` read from the service now and written here as the
    // pull writes it (kept when it waits for a push of its own), so that a
    // fee or a day present is added to what the service holds. Removed when
    // the service no longer has a student it held (this computer's copy
    // came from it or reached it, or is gone too); NotRead when it could not
    // be read (out of reach, the sync held back, a student made here and not
    // sent yet): the caller then acts on its own copy.
    QCoro::Task<StudentAtService> readStudentFromServiceNow(QString bizId, QString studentId);
    // Expense `expenseId` read from the service now and written here as the
    // pull writes it, so that an edit is refused when another computer
    // voided it; its void is written even over an edit of it still waiting
    // here (the service will not take that edit). False when it could not
    // be read: the caller then acts on its own copy.
    QCoro::Task<bool> readExpenseFromServiceNow(QString bizId, QString expenseId);

public:
    // ---------------------------------------------------------------------
    // Till (app_database_till.cpp)
    // ---------------------------------------------------------------------

    // The stored sale with this id, voided or not: a payment that was
    // already recorded is found again rather than recorded twice.
    std::optional<Sale> findSale(const QString &saleId);
    // Shell: expiry check (app_database_expiry.cpp)
    // ---------------------------------------------------------------------

    // Batches already expired, and batches expiring within 7 whole days.
    struct ExpirySummary
    {
        int expired = 0;
        int expiring = 0;
    };
    // Scans the batches of the business that hold stock (every location,
    // items not archived) and writes one unread notification per batch that
    // has expired ("batch_<id>_expired") or expires within 7 whole days
    // ("batch_<id>_expiring"); an id already written is left as it is.
    // Returns the counts of this scan. An empty business id scans nothing.
    // A failing read or write throws and writes nothing.
    ExpirySummary checkExpiringBatches(const QString &bizId);
    // The scan alone at `now`, writing nothing: its counts, and the
    // notifications it would write in `notifications`. A store reader on a
    // worker runs it (readOffThread), so the year's batches are never read
    // on the interface thread; the store itself then writes what it found.
    ExpirySummary scanExpiringBatches(const QString &bizId, const DateTime &now,
                                      QList<AppNotification> &notifications);
    // Writes the scan's notifications in one transaction; an id already
    // written is left as it is.
    void addExpiryNotifications(const QList<AppNotification> &notifications);

public:
    // ---------------------------------------------------------------------
    // Profile and settings (app_database_profile.cpp)
    // ---------------------------------------------------------------------

    // Calls of `kind` (an ApiCall kind such as "business_settings") that
    // still wait in the outbox, of any business: zero once the service has
    // taken every one of them.
    int waitingCalls(const QString &kind);

private:
    // Screens never run SQL: the statements below are for the store's own
    // members, Transaction, StoreSql (storage code that is not a member)
    // and the tests' access.
    // Keeps one intent (see keepSaleIntent) and holds it for its caller;
    // its id.
    QString keepIntent(const QString &kind, const QString &targetId, const QString &bizId, const QJsonObject &record);
    // Settles one intent of a run, its output or its delete
    // (app_database_production.cpp): false when the service was not
    // reached.
    QCoro::Task<bool> settleRunOutputIntent(QJsonObject intent);
    // Settles the intent of a payment asked of the service
    // (takePaymentAtService, app_database_customers.cpp): asked again with
    // its id (the service answers as it did), taken it is recorded with its
    // income as it would have been, refused it is dropped; false when the
    // service was not reached.
    QCoro::Task<bool> settlePaymentIntent(QJsonObject intent);
    // Settles the intent of a warehouse's dispatch or a waybill's receipt
    // (app_database_waybills.cpp) the same way.
    QCoro::Task<bool> settleWaybillIntent(QJsonObject intent);
    // Stock item `item`, as read from the service (its batches with it),
    // written here as a pull writes it, inside the caller's transaction
    // (app_database_fresh_reads.cpp).
    void storeItemAsTheServiceHolds(const QString &bizId, const QJsonObject &item);
    friend class Transaction;
    friend class StoreSql;
    friend class AppDatabaseTestAccess;

    // The open connection. The first call opens the file, creating or
    // upgrading its schema to the current version in one exclusive
    // transaction; a failed open leaves the store closed and throws, and the
    // next call tries again. Only the thread that opened the file may use it.
    QSqlDatabase db();

    // Statements on db() with bound values, each prepared once and kept until
    // the file closes (see sql_query.h); each throws std::runtime_error with
    // SQLite's message on failure.
    void exec(const QString &statement, const QList<QVariant> &args = {});
    void execNamed(const QString &statement, const QMap<QString, QVariant> &args);
    QList<QJsonObject> select(const QString &statement, const QList<QVariant> &args = {});
    QList<QJsonObject> selectNamed(const QString &statement, const QMap<QString, QVariant> &args);
    std::optional<QJsonObject> selectOne(const QString &statement, const QList<QVariant> &args = {});
    QVariant scalar(const QString &statement, const QList<QVariant> &args = {});
    void insert(const QString &table, const QJsonObject &row);
    void insertOrReplace(const QString &table, const QJsonObject &row);
    void insertOrIgnore(const QString &table, const QJsonObject &row);
    // The executed statement, for reading its rows as records:
    //     return sql::records<Customer>(query(QStringLiteral("SELECT ..."), {bizId}));
    sql::Statement query(const QString &statement, const QList<QVariant> &args = {});
    // The same on SQLite's own statement, for the lists read most: records
    // come straight from its columns (sql::records), without the driver's
    // copy of each row.
    sql::RawRows rows(const QString &statement, const QList<QVariant> &args = {});

    // Statements kept prepared on the open connection (0 when closed).
    int cachedStatements() const;

    void open();
    void closeConnection() noexcept;
    // Moves every table when rows changed that the update hook missed.
    void catchUpUnseenChanges() const;

    struct Connection;

    ApiClient *m_api = nullptr;
    std::shared_ptr<SyncState> m_sync;
    QString m_filePath;
    QString m_connectionName;
    std::unique_ptr<Connection> m_connection;
    bool m_open = false;

    // Open Transaction objects (0 = none) and the callbacks waiting for the
    // outermost commit, each tagged with the depth it now belongs to.
    int m_txDepth = 0;
    std::vector<std::pair<int, std::function<void()>>> m_afterCommit;
};

// ---------------------------------------------------------------------------
// Failure lines of the retry queue (app_database_sync.cpp)
// ---------------------------------------------------------------------------

// The error text of a failed push: for a server failure with a reply, the
// status and the reply's body ("400 {detail: Invalid}"); without a reply, the
// client's message or else the name of the kind of failure; any other error,
// its own text.
QString describeSyncError(const std::exception &error);

// Why an act the service took could not be recorded here, in words for a
// sentence on the Cloud Sync card: the store's own refusal (an AppError)
// as it says it, without its closing full stop; any other failure (the
// database's own, as "UNIQUE constraint failed: ..." or "disk I/O error")
// only as what it means to the owner. The raw error goes to the log.
QString recordingFailureInWords(const std::exception &error);

// expense "Fuel": <error>   (an absent name is written as null)
QString syncFailureLine(const QString &label, const std::optional<QString> &name, const QString &errorText);
// batch (item <id>): <error>
QString syncItemFailureLine(const QString &label, const QString &itemId, const QString &errorText);
// payment of 5000.0: <error>
QString syncAmountFailureLine(const QString &label, double amount, const QString &errorText);
// activity log entry: <error>
QString syncAuditFailureLine(const QString &errorText);
