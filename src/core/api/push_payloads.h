#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

struct AuditLogEntry;
struct Customer;
struct CustomerPayment;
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

QJsonObject incomePushPayload(const IncomeRecord &income);
QJsonObject expensePushPayload(const ExpenseRecord &expense);
// Contact, phone, items and note only when present; last_order always, as
// null when there was none.
QJsonObject supplierPushPayload(const Supplier &supplier);

// The network or biller, the float account and the void state are not sent;
// location, staff name and commission route only when present.
QJsonObject posTransactionPushPayload(const POSTransaction &transaction);
// The agent desk's settings as the service names them (a business-settings map).
QJsonObject posSettingsPayload(const POSSettings &settings);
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

// The one-field changes of a staff account (each a PATCH of the member).
QJsonObject staffLocationPayload(const std::optional<QString> &locationId);
QJsonObject staffPositionPayload(const std::optional<QString> &positionId);
QJsonObject staffActivePayload(bool active);
QJsonObject staffRolePayload(UserRole role);
