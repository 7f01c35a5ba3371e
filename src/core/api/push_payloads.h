#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct AppUser;
struct AuditLogEntry;
struct Customer;
struct CustomerPayment;
struct Debtor;
struct Employee;
struct ExpenseRecord;
struct IncomeRecord;
struct InventoryCategory;
struct InventoryItem;
struct InventoryUnit;
struct Location;
struct Payslip;
struct Position;
struct POSSettings;
struct POSTransaction;
struct ProformaInvoice;
struct Supplier;
struct Waybill;
enum class UserRole;

// Every map a record is pushed to the service with, one builder per kind,
// taking the record. The store operation's first push and the retry queue
// build them here, so both send the same keys by construction. Unlike the
// row forms, flags go out as JSON true/false, the lines as their own maps,
// and no map carries the business id (the service takes it from the token).

QJsonObject employeePushPayload(const Employee &employee);
QJsonObject payslipPushPayload(const Payslip &payslip);
QJsonObject proformaPushPayload(const ProformaInvoice &proforma);
// The direct push of a newly issued waybill; the retry queue sends a shorter
// map of its own.
QJsonObject waybillPushPayload(const Waybill &waybill);

// The customer's descriptive fields; phone, email and note are left out
// when absent. The balance travels only with credits and payments.
QJsonObject customerPushPayload(const Customer &customer);
// A movement of a customer's balance; the sale's id and reference only when
// the movement belongs to a sale.
QJsonObject customerCreditPushPayload(const QString &creditId, double amount,
                                      const std::optional<QString> &saleId = std::nullopt,
                                      const std::optional<QString> &saleRef = std::nullopt);
// A missing note is sent as an empty text; a missing invoice leaves
// "invoice_id" out.
QJsonObject customerPaymentPushPayload(const CustomerPayment &payment,
                                       const std::optional<QString> &invoiceId);
// A person who owes the business, with the payments made so far.
QJsonObject debtorPushPayload(const Debtor &debtor);

QJsonObject incomePushPayload(const IncomeRecord &income);
QJsonObject expensePushPayload(const ExpenseRecord &expense);
// Contact, phone, items and note only when present; last_order always, as
// null when there was none.
QJsonObject supplierPushPayload(const Supplier &supplier);

// The network or biller, the float account and the void state are not sent;
// location, staff name and commission route only when present.
QJsonObject posTransactionPushPayload(const POSTransaction &transaction);
// The agent desk's settings as the service names them (a business-settings
// map): the whole map, and the part of it a change of `rowFields` (the
// settings' row keys, as FieldPatch names them) sends.
QJsonObject posSettingsPayload(const POSSettings &settings);
QJsonObject posSettingsPayload(const POSSettings &settings, const QStringList &rowFields);
// A count of the float: the float and when it was counted, alone.
QJsonObject posFloatCountPayload(const POSSettings &settings);
// The two business settings saved on their own.
QJsonObject allowPriceOverrideSettings(bool allow);
QJsonObject stockFieldConfigSettings(const QMap<QString, bool> &config);

QJsonObject auditLogPushPayload(const AuditLogEntry &entry);

QJsonObject inventoryItemPushPayload(const InventoryItem &item);
QJsonObject inventoryCategoryPushPayload(const InventoryCategory &category);
QJsonObject inventoryUnitPushPayload(const InventoryUnit &unit);

// Address and phone go as empty texts when absent.
QJsonObject locationPushPayload(const Location &location);
QJsonObject positionPushPayload(const Position &position);

// A staff account as a whole. "pin" goes only with `pin`, the digits that
// wait for the service in the secure key store; the account's stored PIN
// (a hash) never leaves.
QJsonObject staffPushPayload(const AppUser &user, const std::optional<QString> &pin);
// The one-field changes of a staff account (each a PATCH of the member).
QJsonObject staffLocationPayload(const std::optional<QString> &locationId);
QJsonObject staffPositionPayload(const std::optional<QString> &positionId);
QJsonObject staffActivePayload(bool active);
QJsonObject staffRolePayload(UserRole role);

// --- stock, restaurant and production ---

struct Combo;
struct DayLine;
struct DeviceUnit;
struct DishRecipe;
struct InventoryBatch;
struct ProductionBatch;

// A new batch of an item (the item goes in the path). "supplier_name" is
// sent only when a supplier is named.
QJsonObject batchPushPayload(const InventoryBatch &batch, const std::optional<QString> &supplierName);
// The figures of a batch the service already has that an edit changed:
// of "qty", "expiry_date" and "cost_price", those named in `changed`.
QJsonObject batchUpdatePayload(const InventoryBatch &batch, const QStringList &changed);
// A batch emptied by its removal.
QJsonObject batchRemovedPayload();
// What a batch holds after stock was taken out of that batch itself.
QJsonObject batchQtyPayload(qint64 qty);
// Part of a batch moved to another location; the service keeps its own
// batch there, under `targetBatchId` when given (the id of the batch this
// computer keeps there, so that both hold one batch).
QJsonObject batchTransferPayload(const QString &toLocationId, qint64 qty, const QString &note,
                                 const QString &targetBatchId = {});
// A unit received or edited (the item goes in the path).
QJsonObject deviceUnitPushPayload(const DeviceUnit &unit);
// A unit captured at the till, sold with `saleId`.
QJsonObject soldDeviceUnitPushPayload(const DeviceUnit &unit, const QString &saleId);
QJsonObject comboPushPayload(const Combo &combo);
QJsonObject dishRecipePushPayload(const DishRecipe &recipe);
// The line's row form, as the service keeps it.
QJsonObject dayLinePushPayload(const DayLine &line);
QJsonObject productionBatchPushPayload(const ProductionBatch &run);
// The output recorded for a run started earlier.
QJsonObject productionCompletionPayload(qint64 qtyProduced, double otherCost);

// --- sales, services, returns and students ---

struct DeviceReturn;
struct ProductReturn;
struct Sale;
struct Service;
struct Student;

// The sale under the service's names ("customer", "location", "staff");
// neither the business, the void state nor the push state is sent.
QJsonObject salePushPayload(const Sale &sale);
// The same map with the void state, for a sale pushed again later: it may
// have been voided since its first push failed.
QJsonObject saleRetryPushPayload(const Sale &sale);
// "active" goes out as true/false.
QJsonObject servicePushPayload(const Service &service);
// Payments as {"amount", "date"} maps, attendance as year-month-day texts;
// neither the business nor the last change time is sent.
QJsonObject studentPushPayload(const Student &student);
// A unit brought back. The replacement unit, refund amount and exchange sale
// are the caller's values, whatever the kind.
QJsonObject deviceReturnPushPayload(const DeviceReturn &ret, const std::optional<QString> &replacementUnitId,
                                    double refundAmount, const std::optional<QString> &exchangeSaleId);
// Goods by quantity brought back; the exchange sale is the caller's value,
// whatever the kind.
QJsonObject productReturnPushPayload(const ProductReturn &ret, const std::optional<QString> &exchangeSaleId);
